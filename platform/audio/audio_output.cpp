// The outputs that pull the mix: an SDL2 audio device, or a null output that consumes it at
// real-time rate where no device opens, or nothing (memory output: tests pull it).
#include "platform/audio/audio_internal.h"

#include <SDL.h>

#include <chrono>
#include <thread>

namespace plat {
namespace {

SDL_AudioDeviceID g_device = 0;
std::thread g_nullThread;
std::atomic<bool> g_nullRunning{false};

void SDLCALL FeedDevice(void*, Uint8* stream, int len) {
  MixBlock(reinterpret_cast<int16_t*>(stream), uint32_t(len) / 4, false);
}

void NullOutputLoop() {
  using clock = std::chrono::steady_clock;
  std::vector<int16_t> scratch;
  auto start = clock::now();
  uint64_t produced = 0;
  while (g_nullRunning.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(clock::now() - start).count();
    uint64_t due = uint64_t(us) * kSoundOutputRate / 1000000 - produced;
    if (due == 0) continue;
    if (due > kSoundOutputRate) due = kSoundOutputRate;  // after a stall, do not race ahead
    scratch.resize(size_t(due) * 2);
    MixBlock(scratch.data(), uint32_t(due), false);
    produced += due;
  }
}

bool OpenDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = int(kSoundOutputRate);
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  // Small blocks keep the play cursor close to what a thread woken by a notification reads
  // (a loop point sits 20 ms before the end of its buffer).
  want.samples = 512;
  want.callback = FeedDevice;
  g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (g_device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(g_device, 0);
  return true;
}

}  // namespace

int OpenOutput(bool memory) {
  if (memory) return 0;
  if (OpenDevice()) return 2;
  g_nullRunning = true;
  g_nullThread = std::thread(NullOutputLoop);
  return 1;
}

void CloseOutput() {
  if (g_device != 0) {
    SDL_CloseAudioDevice(g_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_device = 0;
  }
  if (g_nullRunning.exchange(false) && g_nullThread.joinable()) g_nullThread.join();
}

}  // namespace plat
