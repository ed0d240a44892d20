// Voices, and the threads behind streamed and looped plays: a streamed voice keeps a
// two-second buffer filled one half at a time from its source; a looped static voice jumps
// back to its loop point when it nears its end. Each thread waits on its voice's position
// notifications and ends on a stop that is not a pause.
#include <cmath>
#include <cstring>
#include <system_error>

#include "services/sound.h"
#include "services/sound_object.h"

namespace {

constexpr float kPlayOnceBelow = -0.1f;

uint32_t BytesPerSecond(const SoundFormatBlock* f) {
  return f->sampleRate * f->channels * f->bytesPerSample;
}

void ReleaseVoiceObjects(SoundVoice* v) {
  if (v->notify) v->notify->Release();
  if (v->buffer3D) v->buffer3D->Release();
  if (v->buffer) v->buffer->Release();
  v->notify = v->buffer3D = v->buffer = nullptr;
  delete v->events;
  v->events = nullptr;
  v->eventCount = 0;
}

// New events for a threaded play; the old ones go only after their thread has left.
bool ReplaceEvents(SoundVoice* v, int count, const uint32_t* offsets) {
  v->notify->SetNotificationPositions(0, nullptr);
  delete v->events;
  v->events = new plat::SoundEventSet(count);
  v->eventCount = uint8_t(count);
  plat::SoundNotifyPosition pos[3];
  for (int i = 0; i < count; ++i) pos[i] = {offsets[i], v->events, i};
  if (!v->notify->SetNotificationPositions(uint32_t(count), pos)) {
    v->events->Leave();
    return false;
  }
  return true;
}

// 1 filled, 0 failed, -1 a play-once source ended inside this half (the rest is silence).
int FillStreamHalf(SoundVoice* v, int h) {
  CSound* s = v->owner;
  uint32_t half = BytesPerSecond(v->format);
  void* p = nullptr;
  uint32_t n = 0;
  if (!v->buffer->Lock(uint32_t(h) * half, half, &p, &n, nullptr, nullptr, 0)) return 0;
  uint8_t* bytes = static_cast<uint8_t*>(p);
  int result = 1;
  if (s->sourceKind == kSoundSourceOgg && s->ogg) {
    result = DecodeOggStream(bytes, n, v->loopStart, s->ogg);
  } else if (s->sourceKind == kSoundSourceWave && s->wave) {
    // WAV streams always start over at the data's beginning, and do so inside the half,
    // so the loop is seamless.
    uint32_t at = 0;
    bool rewound = false;
    while (at < n) {
      uint32_t got = ReadWaveData(s, bytes + at, n - at);
      if (got == 0) {
        if (rewound || !RewindWaveData(s)) {
          result = 0;
          break;
        }
        rewound = true;
        continue;
      }
      rewound = false;
      at += got;
    }
  }
  v->buffer->Unlock(p, n, nullptr, 0);
  return result;
}

void SilenceStreamHalf(SoundVoice* v, int h) {
  uint32_t half = BytesPerSecond(v->format);
  void* p = nullptr;
  uint32_t n = 0;
  if (!v->buffer->Lock(uint32_t(h) * half, half, &p, &n, nullptr, nullptr, 0)) return;
  // 8-bit PCM rests at 128, 16-bit at 0.
  std::memset(p, v->format->bytesPerSample == 1 ? 0x80 : 0, n);
  v->buffer->Unlock(p, n, nullptr, 0);
}

void PlayBufferLooping(SoundVoice* v, bool* ok) {
  *ok = v->buffer->Play(plat::kSoundPlayLooping);
  if (!*ok) {
    v->buffer->Restore();
    *ok = v->buffer->Play(plat::kSoundPlayLooping);
  }
}

void SoundStreamThread(SoundVoice* v) {
  // After a play-once source has ended: 1 = the half holding its end is next to play,
  // 2 = it is playing; the notification after that stops the voice.
  int ending = FillStreamHalf(v, 0) < 0 ? 1 : 0;
  bool ok;
  PlayBufferLooping(v, &ok);
  while (ok) {
    int e = v->events->WaitAny();
    if (e < 0) break;
    if (e == 2) {
      if (v->paused) continue;
      break;
    }
    if (ending) {
      if (++ending == 2) {
        // The half holding the end now plays; the other one still holds old data. Silence
        // it, or the rate converter blends its first frame into the last one heard (and an
        // output running ahead of this thread would play it outright).
        SilenceStreamHalf(v, e == 0 ? 1 : 0);
        continue;
      }
      v->buffer->Stop();
      v->buffer->SetCurrentPosition(0);
      break;
    }
    int r = v->buffer ? FillStreamHalf(v, e == 0 ? 1 : 0) : 1;
    if (r < 0) {
      ending = 1;
    } else if (r == 0 && v->loopStart < kPlayOnceBelow) {
      v->buffer->Stop();
      v->buffer->SetCurrentPosition(0);
      break;
    }
  }
  v->events->Leave();
}

void SoundLoopThread(SoundVoice* v) {
  const SoundFormatBlock* f = v->format;
  for (;;) {
    int e = v->events->WaitAny();
    if (e == 0) {
      uint32_t play = 0;
      if (v->buffer && v->buffer->GetCurrentPosition(&play, nullptr) &&
          double(play) >= (double(f->duration) - 0.1) * BytesPerSecond(f)) {
        // The loop point is taken in whole seconds.
        double back = double(f->channels) * f->bytesPerSample * std::trunc(v->loopStart) *
                      f->sampleRate;
        if (back >= 0 && back < 4294967296.0) v->buffer->SetCurrentPosition(uint32_t(back));
      }
      continue;
    }
    if (v->playFlags == 0 && !v->paused) break;
  }
  v->events->Leave();
}

bool StartVoiceThread(SoundVoice* v, void (*proc)(SoundVoice*)) {
  try {
    v->thread = std::thread(proc, v);
  } catch (const std::system_error&) {
    v->events->Leave();
    return false;
  }
  return true;
}

}  // namespace

void EndVoiceThread(SoundVoice* v) {
  if (!v->buffer) return;
  v->paused = 0;
  v->playFlags = 0;
  v->buffer->Stop();  // wakes the thread, which now sees a stop that is no pause
  if (v->thread.joinable()) v->thread.join();
  // A thread caught between its first fill and its first play may have started the buffer.
  v->buffer->Stop();
}

bool CSound::SetVoiceCount(uint8_t n) {
  for (size_t i = n; i < voices.size(); ++i) {
    SoundVoice* v = voices[i].get();
    EndVoiceThread(v);
    ReleaseVoiceObjects(v);
  }
  if (voices.size() > n) voices.resize(n);
  while (voices.size() < n) voices.push_back(std::make_unique<SoundVoice>());
  voiceCount = n;
  bool ok = true;
  for (auto& vp : voices) {
    SoundVoice* v = vp.get();
    v->format = &format;
    v->owner = this;
    if (v->buffer) continue;
    if (!g_SoundDevice || !(v->buffer = g_SoundDevice->DuplicateBuffer(master))) {
      ok = false;
      continue;
    }
    if (master3D && (v->buffer3D = v->buffer->Query3D())) v->buffer3D->Set3DPosition(1, 1, 1);
    if (masterNotify) v->notify = v->buffer->QueryNotify();
  }
  return ok;
}

bool CSound::PlayStream(uint8_t index, float loopStart) {
  if (index >= voices.size()) return false;
  SoundVoice* v = voices[index].get();
  if (!v->buffer || !v->notify) return false;
  EndVoiceThread(v);
  v->buffer->SetCurrentPosition(0);
  bool rewound = sourceKind == kSoundSourceOgg ? (ogg && RewindOggStream(ogg))
                                               : (wave && RewindWaveData(this));
  if (!rewound) return false;
  v->loopStart = loopStart;
  v->playFlags = plat::kSoundPlayLooping;
  v->paused = 0;
  uint32_t half = BytesPerSecond(&format);
  const uint32_t offsets[3] = {0, half, plat::kSoundNotifyOffsetStop};
  if (!ReplaceEvents(v, 3, offsets)) return false;
  return StartVoiceThread(v, SoundStreamThread);
}

bool CSound::PlayLooped(uint8_t index, float loopStart) {
  if (index >= voices.size()) return false;
  SoundVoice* v = voices[index].get();
  if (!v->buffer || !v->notify) return false;
  EndVoiceThread(v);
  v->buffer->SetCurrentPosition(0);
  v->loopStart = loopStart;
  v->playFlags = plat::kSoundPlayLooping;
  v->paused = 0;
  double nearEnd = std::trunc((double(format.duration) - 0.02) * BytesPerSecond(&format));
  if (nearEnd < 0) nearEnd = 0;
  const uint32_t offsets[2] = {uint32_t(nearEnd), plat::kSoundNotifyOffsetStop};
  if (!ReplaceEvents(v, 2, offsets)) return false;
  if (!StartVoiceThread(v, SoundLoopThread)) return false;
  bool ok;
  PlayBufferLooping(v, &ok);
  return ok;
}

void CSound::Release() {
  for (auto& vp : voices) {
    SoundVoice* v = vp.get();
    v->mode = 0;
    v->followed = nullptr;
    EndVoiceThread(v);
    if (v->buffer) v->buffer->SetCurrentPosition(0);
    ReleaseVoiceObjects(v);
  }
  voices.clear();
  if (masterNotify) masterNotify->Release();
  if (master3D) master3D->Release();
  if (master) master->Release();
  masterNotify = master3D = master = nullptr;
  CloseSource();
  formatRecord.clear();
  delete this;
}

bool PlayStreamSound(uint16_t slot, uint8_t voice, float loopStart) {
  CSound* s = GetSoundSlot(slot);
  return s && s->PlayStream(voice, loopStart);
}

bool PlaySoundLooped(uint16_t slot, uint8_t voice, float loopStart) {
  CSound* s = GetSoundSlot(slot);
  return s && s->PlayLooped(voice, loopStart);
}
