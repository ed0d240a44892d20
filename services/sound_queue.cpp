// The queue of sound calls made off the thread that owns the sound table. The table has no
// lock: network receive threads replay fighters' sounds and free effects and shots whose
// voices stop, so those calls wait here, in order, for the owner's next UpdateSounds.
// Producers never wait for room: a call that does not fit is dropped.
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/math.h"
#include "services/sound.h"
#include "services/sound_queue.h"

namespace {

enum CallKind : uint8_t {
  kCallPlayVoice,
  kCallPlayFree,
  kCallStopVoice,
  kCallStopSound,
  kCallVolume,
  kCallFade,
  kCallPosition,
  kCallTask,
};

struct SoundCall {
  CallKind kind;
  uint16_t slot;
  uint8_t voice;
  bool flag;          // rewind, or follow
  uint32_t flags;     // play flags, fade mode
  int32_t a, b, c;    // volume; fade start, target, step
  CVector3 position;
  const CVector3* followed;
  SoundTask task;
  uint8_t args[kSoundTaskArgBytes];
};

constexpr int kQueueSize = 512;

std::mutex g_QueueLock;
SoundCall g_Queue[kQueueSize];
int g_QueueHead = 0;  // next to run
int g_QueueCount = 0;
std::atomic<bool> g_OwnerSet{false};
std::thread::id g_Owner;

bool Push(const SoundCall& call) {
  std::lock_guard<std::mutex> hold(g_QueueLock);
  if (g_QueueCount == kQueueSize) return false;
  g_Queue[(g_QueueHead + g_QueueCount) % kQueueSize] = call;
  ++g_QueueCount;
  return true;
}

SoundCall Call(CallKind kind, uint16_t slot, uint8_t voice) {
  SoundCall c{};
  c.kind = kind;
  c.slot = slot;
  c.voice = voice;
  return c;
}

void Run(const SoundCall& c) {
  switch (c.kind) {
    case kCallPlayVoice: PlaySoundVoice(c.slot, c.voice, c.flags, c.flag); break;
    case kCallPlayFree: PlaySoundOnFreeVoice(c.slot, c.flags, c.flag); break;
    case kCallStopVoice: StopSoundVoice(c.slot, c.voice, c.flag); break;
    case kCallStopSound: StopSound(c.slot); break;
    case kCallVolume: SetSoundVoiceVolume(c.slot, c.voice, c.a); break;
    case kCallFade: FadeSoundVoice(c.slot, c.voice, c.flags, c.a, c.b, c.c); break;
    case kCallPosition:
      SetSoundVoicePosition(c.slot, c.voice, c.followed ? c.followed : &c.position, c.followed != nullptr);
      break;
    case kCallTask: c.task(c.args); break;
  }
}

}  // namespace

void SetSoundOwnerThread() {
  g_Owner = std::this_thread::get_id();
  g_OwnerSet.store(true);
}

void ClearSoundOwnerThread() {
  g_OwnerSet.store(false);
  std::lock_guard<std::mutex> hold(g_QueueLock);
  g_QueueHead = g_QueueCount = 0;
}

bool IsSoundThread() {
  return !g_OwnerSet.load() || std::this_thread::get_id() == g_Owner;
}

void DrainSoundQueue() {
  if (!IsSoundThread()) return;
  // Calls are taken one at a time so that a task may queue more, and so that the lock is
  // never held while a call runs.
  for (int guard = 0; guard < kQueueSize; ++guard) {
    SoundCall c;
    {
      std::lock_guard<std::mutex> hold(g_QueueLock);
      if (g_QueueCount == 0) return;
      c = g_Queue[g_QueueHead];
      g_QueueHead = (g_QueueHead + 1) % kQueueSize;
      --g_QueueCount;
    }
    Run(c);
  }
}

bool PostSoundTask(SoundTask task, const void* args, size_t size) {
  if (!task || size > kSoundTaskArgBytes || (size && !args)) return false;
  if (IsSoundThread()) {
    uint8_t copy[kSoundTaskArgBytes] = {};
    if (size) std::memcpy(copy, args, size);
    task(copy);
    return true;
  }
  SoundCall c = Call(kCallTask, 0, 0);
  c.task = task;
  if (size) std::memcpy(c.args, args, size);
  return Push(c);
}

bool DeferPlaySoundVoice(uint16_t slot, uint8_t voice, uint32_t playFlags, bool rewind) {
  SoundCall c = Call(kCallPlayVoice, slot, voice);
  c.flags = playFlags;
  c.flag = rewind;
  return Push(c);
}

bool DeferPlaySoundOnFreeVoice(uint16_t slot, uint32_t playFlags, bool rewind) {
  SoundCall c = Call(kCallPlayFree, slot, 0);
  c.flags = playFlags;
  c.flag = rewind;
  return Push(c);
}

bool DeferStopSoundVoice(uint16_t slot, uint8_t voice, bool rewind) {
  SoundCall c = Call(kCallStopVoice, slot, voice);
  c.flag = rewind;
  return Push(c);
}

bool DeferStopSound(uint16_t slot) { return Push(Call(kCallStopSound, slot, 0)); }

bool DeferSetSoundVoiceVolume(uint16_t slot, uint8_t voice, int32_t volume) {
  SoundCall c = Call(kCallVolume, slot, voice);
  c.a = volume;
  return Push(c);
}

bool DeferFadeSoundVoice(uint16_t slot, uint8_t voice, uint32_t mode, int32_t start, int32_t target,
                         int32_t step) {
  SoundCall c = Call(kCallFade, slot, voice);
  c.flags = mode;
  c.a = start;
  c.b = target;
  c.c = step;
  return Push(c);
}

bool DeferSetSoundVoicePosition(uint16_t slot, uint8_t voice, const CVector3* position, bool follow) {
  if (!position) return false;
  SoundCall c = Call(kCallPosition, slot, voice);
  if (follow)
    c.followed = position;
  else
    c.position = *position;
  return Push(c);
}
