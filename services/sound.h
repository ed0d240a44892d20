// The sound table: every sound of the game lives in a numbered slot and is played through
// its voices (copies that sound at the same time). Slots are u16, voices u8; an invalid
// slot, an empty slot or an invalid voice makes a call do nothing and return false (0).
// Volumes are hundredths of a decibel, -10000 (silent) to 0 (full).
// The thread that calls InitSound owns the table (loads also run on the loading thread, under
// the loader lock); streamed and looped plays run a thread per voice, which these calls start
// and end. The play, stop, volume, fade and position calls may also come from other threads
// (the network receive threads replay sounds and free effects whose voices stop): there they
// are queued, in order, for the owner's next UpdateSounds and report only whether they were
// queued; PlaySoundOnFreeVoice then returns 255, as nobody there may address the voice.
#pragma once

#include <cstddef>
#include <cstdint>

class CApplication;
class CVector3;
class CPackFile;

constexpr uint32_t kSoundPlayLooping = 1;
constexpr uint8_t kNoFreeVoice = 255;
constexpr uint32_t kSoundFadeUp = 1;
constexpr uint32_t kSoundFadeDown = 2;

// ---- table, start-up and shutdown ----
bool InitSound(CApplication* app, bool use3DListener, uint16_t slotCount);
void ShutdownSound();
void ResizeSoundTable(uint16_t count);
bool FreeSound(uint16_t slot);
void FreeAllSounds();
uint16_t GetSoundCount();
// Lowest slot whose sound was loaded from exactly `name` (case-sensitive), or -1.
int FindSoundByName(const char* name);

// ---- loading (WAV, or Ogg Vorbis when the extension is exactly "ogg") ----
// bufferFlags: 0x10 asks for 3D control, 0x100 for position notification (looped plays).
bool LoadSound(const char* path, uint32_t bufferFlags, uint16_t slot, uint8_t voices);
bool LoadSoundFromPack(CPackFile* pack, const char* entryName, uint32_t bufferFlags,
                       uint16_t slot, uint8_t voices);
bool LoadStreamSound(const char* path, uint16_t slot, uint8_t voices);
bool LoadStreamSoundFromPack(CPackFile* pack, const char* entryName, uint16_t slot,
                             uint8_t voices);

// ---- playing ----
bool PlaySoundVoice(uint16_t slot, uint8_t voice, uint32_t playFlags, bool rewind);
// The voice that started, 255 when none was free (or the slot is invalid or empty).
uint8_t PlaySoundOnFreeVoice(uint16_t slot, uint32_t playFlags, bool rewind);
// A static sound loaded with position notification, looping back near its end to the loop
// start in whole seconds.
bool PlaySoundLooped(uint16_t slot, uint8_t voice, float loopStart);
// A streamed sound; a loop start below -0.1 plays once, else it loops from there.
bool PlayStreamSound(uint16_t slot, uint8_t voice, float loopStart);
bool StopSoundVoice(uint16_t slot, uint8_t voice, bool rewind);
bool StopSound(uint16_t slot);
void StopAllSounds(bool rewind);
void PauseAllSounds();
void PauseSoundRange(uint16_t first, uint16_t end);
void ResumeAllSounds();
bool IsSoundVoicePlaying(uint16_t slot, uint8_t voice);

// ---- calls from other threads ----
constexpr size_t kSoundTaskArgBytes = 64;
using SoundTask = void (*)(const void* args);
// Runs `task` with a copy of `size` argument bytes on the owner thread: at once when called
// there, else from the queue (the order of every queued call kept). For work that needs a
// voice back. False when the queue is full (nothing will run) or the arguments do not fit.
bool PostSoundTask(SoundTask task, const void* args, size_t size);
// Runs what other threads queued; UpdateSounds starts with it. Owner thread only.
void DrainSoundQueue();
// True on the owner thread, and on every thread while no table is started.
bool IsSoundThread();

// ---- volume, fades and distance ----
// Once per main-loop pass: queued calls first, then fades step every 17 ms of frame time and
// attenuation follows.
void UpdateSounds();
bool SetSoundVoiceVolume(uint16_t slot, uint8_t voice, int32_t volume);
bool SetSoundVolumeOffset(uint16_t slot, int32_t offset);
// Mode 1 fades up, mode 2 fades down and stops the voice at the end.
bool FadeSoundVoice(uint16_t slot, uint8_t voice, uint32_t mode, int32_t start,
                    int32_t target, int32_t step);
// The table keeps `position` when following: it must outlive its use.
bool SetSoundVoicePosition(uint16_t slot, uint8_t voice, const CVector3* position, bool follow);
// Reference positions 0-3 for the distance attenuation (kept as pointers).
void SetListenerPosition(const CVector3* position, uint8_t index);
// Hundredths of a decibel lost per world unit of distance.
void SetSoundRolloff(float factor);
