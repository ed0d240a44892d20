// The mixer's cost for 32 voices playing at once, per second of audio: argument 0 plays
// 44.1 kHz stereo (the direct path), 1 plays 22.05 kHz mono (converted and interpolated).
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/audio/audio.h"
#include "tools/sampledata/wav_writer.h"

static void BM_Mix32VoicesOneSecond(benchmark::State& state) {
  plat::UseMemorySoundOutput(true);
  plat::SoundDevice* dev = plat::SoundDevice::Create();
  const bool mono = state.range(0) == 1;
  const uint16_t ch = mono ? 1 : 2;
  const uint32_t rate = mono ? 22050 : 44100;
  plat::WaveFormat f{1, ch, rate, rate * ch * 2u, uint16_t(ch * 2), 16, 0};
  auto tone = sampledata::ToneSamples(rate, ch, rate, 440.0, 3000.0);
  std::vector<plat::SoundBuffer*> voices;
  plat::SoundBuffer* master = dev->CreateBuffer(0x18082, uint32_t(tone.size() * 2), &f);
  void* p;
  uint32_t n;
  master->Lock(0, 0, &p, &n, nullptr, nullptr, plat::kSoundLockEntireBuffer);
  std::copy(tone.begin(), tone.end(), static_cast<int16_t*>(p));
  master->Unlock(p, n, nullptr, 0);
  for (int i = 0; i < 32; ++i) {
    plat::SoundBuffer* v = dev->DuplicateBuffer(master);
    v->SetCurrentPosition(uint32_t(i * 500 * ch * 2));
    v->SetVolume(-100 * i);
    v->Play(plat::kSoundPlayLooping);
    voices.push_back(v);
  }
  std::vector<int16_t> out(1024 * 2);
  for (auto _ : state) {
    // One second of audio in device-sized blocks.
    for (int k = 0; k < 44100 / 1024 + 1; ++k) plat::MixSoundForBenchmark(out.data(), 1024);
    benchmark::DoNotOptimize(out.data());
  }
  for (auto* v : voices) v->Release();
  master->Release();
  dev->Release();
  plat::UseMemorySoundOutput(false);
}
BENCHMARK(BM_Mix32VoicesOneSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
