// The sound table, start-up and shutdown, playing, pausing, volumes, fades and the distance
// attenuation of positioned voices.
#include <cmath>
#include <cstring>

#include "services/sound.h"
#include "services/sound_links.h"
#include "services/sound_messages.h"
#include "services/sound_object.h"
#include "services/sound_queue.h"

// Slot table of loaded sounds, g_SoundCount entries long; a null entry is an empty slot.
// ResizeSoundTable and FreeAllSounds release the entries with Release and free the array itself
// with delete[].
CSound** g_Sounds = nullptr;
uint16_t g_SoundCount = 0;
// Holds the reference positions for distance attenuation and the rolloff and doppler factors.
// InitSound resets them, and sets rolloff and doppler to 1 only when it creates a 3D listener.
SoundListenerRefs g_ListenerRefs;
plat::SoundDevice* g_SoundDevice = nullptr;

namespace {

// InitSound creates these and ShutdownSound releases them. The listener is queried from the
// primary buffer only when a 3D listener was asked for, so otherwise it stays null.
plat::SoundBuffer* g_PrimaryBuffer = nullptr;
plat::SoundBuffer* g_SoundListener = nullptr;
CApplication* g_SoundWindow = nullptr;

// A fade moves by at most one fadeStep per 17 ms of frame time.
constexpr uint32_t kFadeStepMs = 17;
// Once a voice's attenuation clock reaches 102 ms, its distance volume is reapplied. Only
// SetSoundVoicePosition resets that clock, so after the first 102 ms every update pass recomputes
// it.
constexpr uint32_t kAttenuationDelayMs = 102;

// Takes a 64-bit sum so that a volume plus a slot offset cannot overflow before it is held to the
// device's range.
int32_t ClampVolume(int64_t v) {
  return int32_t(v < plat::kSoundVolumeMin ? plat::kSoundVolumeMin
                                           : v > plat::kSoundVolumeMax ? plat::kSoundVolumeMax : v);
}

// Returns false when the voice has no buffer or the status query fails.
bool BufferIsPlaying(SoundVoice* v) {
  uint32_t status = 0;
  return v->buffer && v->buffer->GetStatus(&status) && (status & plat::kSoundStatusPlaying);
}

float Distance(const CVector3& a, const CVector3& b) {
  float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The volume loss of a positioned voice: rolloff x the distance to the nearest reference
// position (and the camera, when asked), at most 10000 / rolloff away.
int32_t Attenuation(const SoundVoice* v, bool withCamera) {
  // A rolloff of zero or less turns attenuation off. A followed position is read through its
  // pointer on each call, so it tracks the object as it moves.
  float rolloff = g_ListenerRefs.rolloff;
  if (rolloff <= 0.0f) return 0;
  const CVector3& at = v->followed ? *v->followed : v->position;
  // Starting from 10000 / rolloff caps the loss near 10000. With rolloff 1 and no reference set,
  // the loss is 10000. With rolloff 2 and the nearest reference 30 units off, it is trunc(2 × 30)
  // = 60.
  float best = std::fabs(10000.0f / rolloff);
  for (const CVector3* ref : g_ListenerRefs.refs) {
    if (ref) best = std::fmin(best, Distance(at, *ref));
  }
  CVector3 eye;
  if (withCamera && GetSoundCameraEye(&eye)) best = std::fmin(best, Distance(at, eye));
  return int32_t(std::trunc(rolloff * best));
}

// Far voices must go silent, not keep their last volume, so the result is clamped too.
void GiveVolume(SoundVoice* v, int64_t volume) { v->buffer->SetVolume(ClampVolume(volume)); }

// Advances a voice's fade and distance volume by ms of frame time. The fade changes only
// currentVolume. The buffer is written either by the attenuation step, which subtracts the
// distance loss from currentVolume, or by the plain write at the end when no attenuation ran.
void UpdateVoice(uint16_t slot, uint8_t index, SoundVoice* v, uint32_t ms) {
  bool stepped = false;
  if (v->mode & (kVoiceFadingUp | kVoiceFadingDown)) {
    v->fadeClock += ms;
    if (v->fadeClock >= kFadeStepMs) {
      v->fadeClock = 0;  // the excess is dropped: a long pass takes one step only
      stepped = true;
      if (v->mode & kVoiceFadingUp) {
        v->currentVolume += v->fadeStep;
        // A fade up ends on the step that passes the target or reaches 0, and then lands exactly
        // on the target. Example: from -3000 towards -1000 in steps of 500, the fourth step gives
        // -1000, which does not pass the target. The fifth gives -500, which is set back to -1000.
        if (v->currentVolume > v->targetVolume || v->currentVolume >= 0) {
          v->currentVolume = v->targetVolume;
          v->mode &= ~(kVoiceFadingUp | kVoiceFadingDown);
        }
      } else {
        v->currentVolume -= v->fadeStep;
        // A fade down ends once the volume is below the target or at the device minimum. It then
        // stops the voice with a rewind, and the volume rests at the target for the next play.
        if (v->currentVolume < v->targetVolume || v->currentVolume <= plat::kSoundVolumeMin) {
          v->mode &= ~(kVoiceFadingUp | kVoiceFadingDown);
          StopSoundVoice(slot, index, true);
          v->currentVolume = v->targetVolume;
        }
      }
    }
  }
  bool attenuated = false;
  if (v->mode & kVoiceAttenuate) {
    v->attenuationClock += ms;
    if (v->attenuationClock >= kAttenuationDelayMs) {
      // A paused voice counts as playing here, so it keeps its attenuation. A stopped voice, or a
      // rolloff of zero or less, drops the mode and the followed pointer.
      if (g_ListenerRefs.rolloff <= 0.0f || !IsSoundVoicePlaying(slot, index)) {
        v->mode &= ~kVoiceAttenuate;
        v->followed = nullptr;
      } else {
        GiveVolume(v, int64_t(v->currentVolume) - Attenuation(v, true));
        attenuated = true;
      }
    }
  }
  // Skipped after an attenuation write, which already used the new currentVolume; writing here
  // would drop its distance loss.
  if (stepped && !attenuated) GiveVolume(v, v->currentVolume);
}

// Voices that are neither playing nor already paused stay unmarked, so ResumeAllSounds will not
// start them.
void PauseVoice(SoundVoice* v) {
  if (!v->buffer) return;
  if (v->paused) {
    v->buffer->Stop();
  } else if (BufferIsPlaying(v)) {
    // The mark goes first: the voice's thread wakes on the stop and must see it.
    v->paused = 1;
    v->buffer->Stop();
  }
}

}  // namespace

// Returns null for an empty table, a slot past its end, or an empty slot.
CSound* GetSoundSlot(uint16_t slot) {
  if (!g_Sounds || slot >= g_SoundCount) return nullptr;
  return g_Sounds[slot];
}

// Also returns null when the voice has no buffer, so callers may use v->buffer without a check.
SoundVoice* GetSoundVoice(uint16_t slot, uint8_t voice) {
  CSound* s = GetSoundSlot(slot);
  if (!s || voice >= s->voices.size()) return nullptr;
  SoundVoice* v = s->voices[voice].get();
  return v && v->buffer ? v : nullptr;
}

// Any failure after the device exists goes through ShutdownSound, which copes with the half-built
// state because it checks each pointer before releasing it.
bool InitSound(CApplication* app, bool use3DListener, uint16_t slotCount) {
  g_SoundWindow = app;
  g_ListenerRefs = SoundListenerRefs();
  g_SoundDevice = plat::SoundDevice::Create();
  if (!g_SoundDevice) {
    ShowSoundError(kSoundErrCreateDevice);
    return false;
  }
  uint32_t primaryFlags = plat::kSoundBufPrimary | plat::kSoundBufCtrlVolume;
  if (use3DListener) primaryFlags |= plat::kSoundBufCtrl3D;
  g_PrimaryBuffer = g_SoundDevice->CreateBuffer(primaryFlags, 0, nullptr);
  if (!g_PrimaryBuffer) {
    ShowSoundError(kSoundErrPrimaryBuffer);
    ShutdownSound();
    return false;
  }
  // The fields hold consistent numbers: 44100 samples a second times a 4-byte block gives 176400
  // bytes a second, and a 4-byte block is 2 channels of 16 bits.
  plat::WaveFormat f{1, 2, 44100, 176400, 4, 16, 0};
  g_PrimaryBuffer->SetFormat(f);
  if (use3DListener) {
    g_SoundListener = g_PrimaryBuffer->Query3D();
    if (!g_SoundListener) {
      ShutdownSound();
      return false;
    }
    g_ListenerRefs.doppler = 1.0f;
    g_ListenerRefs.rolloff = 1.0f;
  }
  // A slot count of 0 leaves the table as it is. The owner thread is set last, and only on
  // success.
  if (slotCount != 0) ResizeSoundTable(slotCount);
  SetSoundOwnerThread();
  return true;
}

// Releases in reverse order of creation: first the sounds, then the listener before the primary
// buffer it was queried from, then the device.
void ShutdownSound() {
  ClearSoundOwnerThread();
  FreeAllSounds();
  if (g_SoundListener) g_SoundListener->Release();
  g_SoundListener = nullptr;
  if (g_PrimaryBuffer) g_PrimaryBuffer->Release();
  g_PrimaryBuffer = nullptr;
  if (g_SoundDevice) g_SoundDevice->Release();
  g_SoundDevice = nullptr;
  g_SoundWindow = nullptr;
}

// Keeps the slots that both sizes share. Going from 5 to 3 releases slots 3 and 4 and copies 0 to
// 2. Going from 3 to 5 adds two null slots. A count of 0 frees the array, as FreeAllSounds does.
void ResizeSoundTable(uint16_t count) {
  for (uint16_t i = count; i < g_SoundCount; ++i) {
    if (g_Sounds[i]) g_Sounds[i]->Release();
    g_Sounds[i] = nullptr;
  }
  // The trailing () value-initializes the array, so new slots start null.
  CSound** table = count ? new CSound*[count]() : nullptr;
  for (uint16_t i = 0; i < count && i < g_SoundCount; ++i) table[i] = g_Sounds[i];
  delete[] g_Sounds;
  g_Sounds = table;
  g_SoundCount = count;
}

bool FreeSound(uint16_t slot) {
  CSound* s = GetSoundSlot(slot);
  if (!s) return false;
  s->Release();
  g_Sounds[slot] = nullptr;
  return true;
}

void FreeAllSounds() {
  for (uint16_t i = 0; i < g_SoundCount; ++i) {
    if (g_Sounds[i]) g_Sounds[i]->Release();
  }
  delete[] g_Sounds;
  g_Sounds = nullptr;
  g_SoundCount = 0;
}

uint16_t GetSoundCount() { return g_SoundCount; }

// Returns the first slot whose file name matches exactly under strcmp, or -1 when none matches or
// the name is null.
int FindSoundByName(const char* name) {
  if (!name) return -1;
  for (uint16_t i = 0; i < g_SoundCount; ++i) {
    CSound* s = g_Sounds[i];
    // A failed load keeps an unnamed sound, which is no sound to look for.
    if (s && s->fileName[0] != '\0' && std::strcmp(s->fileName, name) == 0) return i;
  }
  return -1;
}

// Off the sound thread the call is queued, and its result is whatever the queue reports. A failed
// Play gets a Restore on the buffer and reports false without retrying. The flags are kept so that
// ResumeAllSounds can replay the voice.
bool PlaySoundVoice(uint16_t slot, uint8_t voice, uint32_t playFlags, bool rewind) {
  if (!IsSoundThread()) return DeferPlaySoundVoice(slot, voice, playFlags, rewind);
  SoundVoice* v = GetSoundVoice(slot, voice);
  if (!v) return false;
  if (rewind) v->buffer->SetCurrentPosition(0);
  if (!v->buffer->Play(playFlags)) {
    v->buffer->Restore();
    return false;
  }
  v->playFlags = playFlags;
  v->paused = 0;
  return true;
}

// Off the sound thread the play is queued and kNoFreeVoice is returned, since which voice will
// play is not yet known. A voice is free when it has a buffer and is neither paused nor playing.
// The loop stops below kNoFreeVoice, so a real index never equals the sentinel.
uint8_t PlaySoundOnFreeVoice(uint16_t slot, uint32_t playFlags, bool rewind) {
  if (!IsSoundThread()) return (DeferPlaySoundOnFreeVoice(slot, playFlags, rewind), kNoFreeVoice);
  CSound* s = GetSoundSlot(slot);
  if (!s) return kNoFreeVoice;
  for (size_t i = 0; i < s->voices.size() && i < kNoFreeVoice; ++i) {
    SoundVoice* v = s->voices[i].get();
    if (!v->buffer || v->paused || BufferIsPlaying(v)) continue;
    if (PlaySoundVoice(slot, uint8_t(i), playFlags, rewind)) return uint8_t(i);
  }
  return kNoFreeVoice;
}

bool StopSoundVoice(uint16_t slot, uint8_t voice, bool rewind) {
  if (!IsSoundThread()) return DeferStopSoundVoice(slot, voice, rewind);
  SoundVoice* v = GetSoundVoice(slot, voice);
  if (!v) return false;
  // Flags first: the voice's thread wakes on the stop and ends when it sees them cleared.
  v->paused = 0;
  v->playFlags = 0;
  v->mode = 0;
  v->followed = nullptr;
  v->buffer->Stop();
  if (rewind) v->buffer->SetCurrentPosition(0);
  return true;
}

bool StopSound(uint16_t slot) {
  if (!IsSoundThread()) return DeferStopSound(slot);
  CSound* s = GetSoundSlot(slot);
  if (!s) return false;
  for (size_t i = 0; i < s->voices.size(); ++i) StopSoundVoice(slot, uint8_t(i), true);
  return true;
}

// Each StopSoundVoice checks the thread itself, so off the sound thread every voice stop is queued
// separately.
void StopAllSounds(bool rewind) {
  for (uint16_t i = 0; i < g_SoundCount; ++i) {
    CSound* s = g_Sounds[i];
    if (!s) continue;
    for (size_t k = 0; k < s->voices.size(); ++k) StopSoundVoice(i, uint8_t(k), rewind);
  }
}

// end is held to the table size; a first at or past end pauses nothing.
void PauseSoundRange(uint16_t first, uint16_t end) {
  if (end > g_SoundCount) end = g_SoundCount;
  for (uint16_t i = first; i < end; ++i) {
    CSound* s = g_Sounds[i];
    if (!s) continue;
    for (auto& v : s->voices) PauseVoice(v.get());
  }
}

void PauseAllSounds() { PauseSoundRange(0, g_SoundCount); }

void ResumeAllSounds() {
  for (uint16_t i = 0; i < g_SoundCount; ++i) {
    CSound* s = g_Sounds[i];
    if (!s) continue;
    for (size_t k = 0; k < s->voices.size(); ++k) {
      SoundVoice* v = s->voices[k].get();
      // Replays from where the voice stopped, with the flags saved at its last play; a successful
      // play clears paused.
      if (v->buffer && v->paused) PlaySoundVoice(i, uint8_t(k), v->playFlags, false);
    }
  }
}

// Always false off the sound thread. A paused voice counts as playing, which keeps
// PlaySoundOnFreeVoice from taking it.
bool IsSoundVoicePlaying(uint16_t slot, uint8_t voice) {
  if (!IsSoundThread()) return false;
  SoundVoice* v = GetSoundVoice(slot, voice);
  if (!v) return false;
  return v->paused || BufferIsPlaying(v);
}

void UpdateSounds() {
  // Queued calls run first, so this pass's fades see their changes. Only voices with a buffer and
  // some mode bit set are advanced.
  DrainSoundQueue();
  uint32_t ms = GetFrameMs();
  for (uint16_t i = 0; i < g_SoundCount; ++i) {
    CSound* s = g_Sounds[i];
    if (!s) continue;
    for (size_t k = 0; k < s->voices.size(); ++k) {
      SoundVoice* v = s->voices[k].get();
      if (v->buffer && v->mode) UpdateVoice(i, uint8_t(k), v, ms);
    }
  }
}

bool SetSoundVoiceVolume(uint16_t slot, uint8_t voice, int32_t volume) {
  if (!IsSoundThread()) return DeferSetSoundVoiceVolume(slot, voice, volume);
  SoundVoice* v = GetSoundVoice(slot, voice);
  if (!v) return false;
  // The slot's offset is added before clamping. Both target and current are set, so a fade in
  // progress continues from here. Example: volume -500 with offset -2000 gives -2500.
  int32_t c = ClampVolume(int64_t(volume) + g_Sounds[slot]->volumeOffset);
  v->targetVolume = c;
  v->currentVolume = c;
  return v->buffer->SetVolume(c);
}

bool SetSoundVolumeOffset(uint16_t slot, int32_t offset) {
  CSound* s = GetSoundSlot(slot);
  if (!s) return false;
  s->volumeOffset = offset;
  // Each voice is set to 0 plus the new offset, so volumes set earlier for single voices are not
  // kept.
  for (size_t k = 0; k < s->voices.size(); ++k) SetSoundVoiceVolume(slot, uint8_t(k), 0);
  return true;
}

bool FadeSoundVoice(uint16_t slot, uint8_t voice, uint32_t mode, int32_t start, int32_t target,
                    int32_t step) {
  if (!IsSoundThread()) return DeferFadeSoundVoice(slot, voice, mode, start, target, step);
  SoundVoice* v = GetSoundVoice(slot, voice);
  if (!v) return false;
  int32_t offset = g_Sounds[slot]->volumeOffset;
  // Only the start is clamped; the target takes the offset unclamped. Example: start -4000, target
  // 0 and offset -500 give current -4500 and target -500.
  int32_t c = ClampVolume(int64_t(start) + offset);
  v->buffer->SetVolume(c);
  v->currentVolume = c;
  v->targetVolume = target + offset;
  v->fadeStep = step;
  // Only the fade bits are replaced; the attenuation bit and any other mode bits stay.
  v->mode = (v->mode & ~(kVoiceFadingUp | kVoiceFadingDown)) |
            (mode & (kVoiceFadingUp | kVoiceFadingDown));
  return true;
}

bool SetSoundVoicePosition(uint16_t slot, uint8_t voice, const CVector3* position, bool follow) {
  if (!IsSoundThread()) return DeferSetSoundVoicePosition(slot, voice, position, follow);
  SoundVoice* v = GetSoundVoice(slot, voice);
  if (!v || !position) return false;
  // With follow, the pointer itself is kept and read on later updates, so it must stay valid until
  // the voice stops or gets a new position. Otherwise the position is copied.
  if (follow) {
    v->followed = position;
  } else {
    v->position = *position;
    v->followed = nullptr;
  }
  // The clock restarts, so the next recompute, which also counts the camera, comes 102 ms later.
  // The volume set now leaves the camera out.
  v->mode |= kVoiceAttenuate;
  v->attenuationClock = 0;
  GiveVolume(v, int64_t(v->currentVolume) - Attenuation(v, false));
  return true;
}

// Only the pointer is stored in refs, and only for indices 0 to 3. A higher index moves the 3D
// listener alone, and a null position clears that reference.
void SetListenerPosition(const CVector3* position, uint8_t index) {
  if (g_SoundListener && position) g_SoundListener->Set3DPosition(position->x, position->y, position->z);
  if (index < 4) g_ListenerRefs.refs[index] = position;
}

// A factor of 0 or less turns distance attenuation off, and attenuating voices drop the mode on
// their next recompute.
void SetSoundRolloff(float factor) { g_ListenerRefs.rolloff = factor; }
