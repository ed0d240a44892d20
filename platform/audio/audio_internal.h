// Shared between the mixer and the outputs of platform/audio; not for callers.
#pragma once

#include "platform/audio/audio.h"

namespace plat {

struct SoundBufferState {
  std::shared_ptr<std::vector<uint8_t>> data;  // shared by a buffer and its duplicates
  uint32_t flags = 0;
  bool primary = false;
  uint16_t channels = 2, bits = 16, blockAlign = 4;
  uint32_t rate = kSoundOutputRate;
  uint32_t frames = 0;
  uint64_t step = uint64_t(1) << 32;  // source frames per output frame, 32.32
  // Play state, guarded by the mixer mutex.
  bool playing = false, looping = false;
  uint64_t pos = 0;         // source frame, 32.32
  uint32_t checkFrom = 0;   // first frame whose notifications have not fired yet
  int32_t volume = 0;
  float gain = 1.0f;
  std::vector<SoundNotifyPosition> notify;
  float pos3d[3] = {0, 0, 0};
};

struct SoundMixer {
  std::mutex mutex;
  std::vector<SoundBufferState*> buffers;
  std::vector<float> acc;
  bool deviceOpen = false;
  bool memoryRequested = false;
  int outputKind = 0;
};

SoundMixer& Mixer();
// Mixes `frames` stereo frames; with `serve`, stops at every notification until the
// threads it woke have settled (memory output only).
void MixBlock(int16_t* out, uint32_t frames, bool serve);
void MixSilent(SoundBufferState& b, uint32_t n, std::vector<SoundEventSet*>* fired);
void SettleAllEventSets();
// Starts feeding the mix: 0 memory, 1 null output, 2 audio device.
int OpenOutput(bool memory);
void CloseOutput();

}  // namespace plat
