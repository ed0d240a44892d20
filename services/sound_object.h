// The records behind the sound table: a loaded sound (CSound), its voices (SoundVoice) and
// the listener state. Callers use sound.h; these are for the sound module and its tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "engine/math.h"
#include "platform/audio/audio.h"
#include "platform/audio/ogg.h"
#include "platform/audio/riff.h"

// The format block every voice of a sound points to; its threads read the format here.
struct SoundFormatBlock {
  float duration = 0;        // seconds
  uint32_t dataSize = 0;     // bytes of PCM (a stream's whole source length)
  uint16_t channels = 0;
  uint16_t bytesPerSample = 0;
  uint32_t sampleRate = 0;
};

class CSound;

// Mode bits of a voice.
constexpr uint32_t kVoiceFadingUp = 1;
constexpr uint32_t kVoiceFadingDown = 2;
constexpr uint32_t kVoiceAttenuate = 4;

struct SoundVoice {
  plat::SoundBuffer* buffer = nullptr;    // duplicate of the master: shares its data
  plat::SoundBuffer* buffer3D = nullptr;
  plat::SoundBuffer* notify = nullptr;
  int32_t fadeStep = 0;
  uint32_t fadeClock = 0;
  uint32_t attenuationClock = 0;
  // Flags of the last successful play (1 = looping); 0 after a stop tells the thread to end.
  // Shared with the voice's thread, hence atomic.
  std::atomic<uint32_t> playFlags{0};
  float loopStart = 0;
  std::atomic<uint8_t> paused{0};
  int32_t targetVolume = 0;
  int32_t currentVolume = 0;
  uint32_t mode = 0;
  const CVector3* followed = nullptr;
  CVector3 position;
  plat::SoundEventSet* events = nullptr;  // replaced by each threaded play
  uint8_t eventCount = 0;
  const SoundFormatBlock* format = nullptr;
  CSound* owner = nullptr;  // its threads read the sound's source
  std::thread thread;       // joined before the events or the record go
};

enum SoundSourceKind : uint8_t { kSoundSourceWave = 0, kSoundSourceOgg = 1 };

class CSound {
 public:
  char fileName[260] = {};
  plat::SoundBuffer* master = nullptr;  // never played, only duplicated
  plat::SoundBuffer* master3D = nullptr;
  plat::SoundBuffer* masterNotify = nullptr;
  SoundFormatBlock format;
  uint8_t sourceKind = kSoundSourceWave;
  plat::RiffReader* wave = nullptr;     // streamed WAV source
  plat::OggDecoder* ogg = nullptr;      // streamed Ogg Vorbis source
  plat::RiffChunk dataChunk;            // its size counts the bytes still to stream
  plat::RiffChunk riffChunk;
  std::vector<uint8_t> formatRecord;    // WaveFormat and its extra bytes
  int32_t volumeOffset = 0;
  uint8_t voiceCount = 0;
  std::vector<std::unique_ptr<SoundVoice>> voices;  // records never move: threads hold them

  // Loaders (their failures show the module's message and leave an empty sound).
  bool LoadFile(const char* path, uint32_t bufferFlags);
  bool LoadMemory(const void* bytes, uint32_t size, uint32_t bufferFlags);
  bool LoadStreamFile(const char* path);
  bool LoadStreamMemory(const void* bytes, uint32_t size);

  bool SetVoiceCount(uint8_t n);
  bool PlayStream(uint8_t voice, float loopStart);
  bool PlayLooped(uint8_t voice, float loopStart);
  // Stops every voice, ends their threads, frees everything and the object itself.
  void Release();

  const plat::WaveFormat* Format() const {
    return formatRecord.size() >= sizeof(plat::WaveFormat)
               ? reinterpret_cast<const plat::WaveFormat*>(formatRecord.data())
               : nullptr;
  }

 private:
  bool CreateStaticBuffer(std::vector<uint8_t>* pcm, uint32_t bufferFlags);
  bool CreateStreamBuffer();
  void CloseSource();
};

struct SoundListenerRefs {
  const CVector3* refs[4] = {nullptr, nullptr, nullptr, nullptr};
  float doppler = 0;
  float rolloff = 0;
};

extern CSound** g_Sounds;
extern uint16_t g_SoundCount;
extern SoundListenerRefs g_ListenerRefs;
extern plat::SoundDevice* g_SoundDevice;

// Internal helpers shared by the module's files.
CSound* GetSoundSlot(uint16_t slot);
SoundVoice* GetSoundVoice(uint16_t slot, uint8_t voice);
// Stops the voice and waits for its thread to leave (before its events or record go).
void EndVoiceThread(SoundVoice* v);

// Source operations of the streaming threads.
uint32_t ReadWaveData(CSound* s, uint8_t* buffer, uint32_t n);
bool RewindWaveData(CSound* s);
// 1 = filled, 0 = failed; -1 = the data ended while playing once (the rest is silence).
int DecodeOggStream(uint8_t* buffer, uint32_t n, float loopStart, plat::OggDecoder* d);
bool RewindOggStream(plat::OggDecoder* d);
void CloseOggStream(plat::OggDecoder* d);
