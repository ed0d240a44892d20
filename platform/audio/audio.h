// platform/audio: the sound device the game plays through, under our own names.
//
// Does: one output at 44.1 kHz, stereo, 16-bit; secondary buffers (static or streamed) of
// PCM in 8 or 16 bits, mono or stereo, any rate; duplicates that share their master's data
// but play, stop, seek and set their volume on their own; locking the whole buffer or a
// part of it; play once or looping; the play cursor and status; volume in hundredths of a
// decibel (-10000 silent, 0 full, gain = 10^(v/2000)); position notifications that signal
// an event when the play cursor reaches an offset (an offset is reached when play starts on
// it) or when the buffer stops (by Stop or at the end of a one-shot play).
// Where no audio device opens (a server, CI) a null output consumes the mix at real-time
// rate, so opening the device never fails for want of hardware. Tests switch to a memory
// output and pull the mix themselves; there every notification is served before the mix
// goes on, which makes threaded playback deterministic.
// Does not: 3D sound (the 3D interface only stores a position), effects, hardware buffers,
// buffer loss (Restore is a no-op), more than one device at a time.
// Thread-safe: the mixer, streaming threads and the main thread call it concurrently.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <memory>
#include <vector>

namespace plat {

// Buffer capability bits, with the numbers stored data and callers use.
constexpr uint32_t kSoundBufPrimary = 0x1;
constexpr uint32_t kSoundBufStatic = 0x2;
constexpr uint32_t kSoundBufCtrl3D = 0x10;
constexpr uint32_t kSoundBufCtrlVolume = 0x80;
constexpr uint32_t kSoundBufCtrlPositionNotify = 0x100;
constexpr uint32_t kSoundBufGlobalFocus = 0x8000;
constexpr uint32_t kSoundBufGetCurrentPosition2 = 0x10000;

constexpr uint32_t kSoundPlayLooping = 1;      // play flag
constexpr uint32_t kSoundStatusPlaying = 1;    // status bits
constexpr uint32_t kSoundStatusLooping = 4;
constexpr uint32_t kSoundLockEntireBuffer = 2;  // lock flag
constexpr uint32_t kSoundNotifyOffsetStop = 0xFFFFFFFFu;

constexpr int32_t kSoundVolumeMin = -10000;
constexpr int32_t kSoundVolumeMax = 0;

constexpr uint32_t kSoundOutputRate = 44100;

// The wave format record as RIFF files store it (18 bytes; extra bytes follow it in memory).
#pragma pack(push, 1)
struct WaveFormat {
  uint16_t formatTag;
  uint16_t channels;
  uint32_t samplesPerSec;
  uint32_t avgBytesPerSec;
  uint16_t blockAlign;
  uint16_t bitsPerSample;
  uint16_t extraSize;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 18, "the format record is 18 bytes in files");

// Auto-reset events that a thread waits on together; position notifications signal them.
class SoundEventSet {
 public:
  explicit SoundEventSet(int count);
  ~SoundEventSet();
  SoundEventSet(const SoundEventSet&) = delete;
  SoundEventSet& operator=(const SoundEventSet&) = delete;

  int Count() const { return count_; }
  void Signal(int index);
  // Index of a signalled event (which is cleared again), lowest first; -1 on time-out.
  int WaitAny(uint32_t timeoutMs = 0xFFFFFFFFu);
  // The waiting thread has ended and will not wait again.
  void Leave();
  // Memory output only: true once the waiter is blocked with nothing pending, or has left.
  bool IsSettled();

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int count_;
  uint32_t pending_ = 0;  // bit per event
  bool waiting_ = false;
  bool left_ = false;
};

struct SoundNotifyPosition {
  uint32_t offset;         // bytes, or kSoundNotifyOffsetStop
  SoundEventSet* events;   // must outlive its use by the buffer
  int index;
};

class SoundDevice;
struct SoundBufferState;

// A secondary buffer, its duplicates and the "interfaces" queried from it share this type;
// each is reference-counted like the objects it stands in for.
class SoundBuffer {
 public:
  uint32_t AddRef();
  uint32_t Release();

  // Pointers into the data: the first region from offset, the second wrapped to the start.
  bool Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
            uint32_t* bytes2, uint32_t flags);
  bool Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2);
  bool Play(uint32_t flags);
  // Signals the stop notification whether or not the buffer was playing.
  bool Stop();
  bool SetCurrentPosition(uint32_t offset);
  bool GetCurrentPosition(uint32_t* play, uint32_t* write);
  bool GetStatus(uint32_t* status);
  // False for values outside -10000..0 (the volume stays as it was).
  bool SetVolume(int32_t volume);
  bool GetVolume(int32_t* volume);
  bool Restore() { return true; }
  // Replaces the notifications; false without position-notify control or while playing.
  bool SetNotificationPositions(uint32_t count, const SoundNotifyPosition* positions);
  bool SetFormat(const WaveFormat& format);  // primary buffer: accepted and ignored

  // The 3D and notify "interfaces": this same object with a new reference, or null when
  // the buffer was created without that control.
  SoundBuffer* Query3D();
  SoundBuffer* QueryNotify();
  bool Set3DPosition(float x, float y, float z);

  uint32_t Flags() const;
  uint32_t Size() const;

 private:
  friend class SoundDevice;
  friend struct SoundMixer;
  SoundBuffer() = default;
  ~SoundBuffer();
  std::atomic<uint32_t> refs_{1};
  SoundBufferState* s_ = nullptr;
};

class SoundDevice {
 public:
  // Opens the output: the audio device, else the null output (or the memory output when
  // tests asked for it). Null only when a device is already open.
  static SoundDevice* Create();
  uint32_t AddRef();
  uint32_t Release();  // the last reference closes the output

  // Primary buffer (kSoundBufPrimary) or a secondary buffer of `bytes` bytes of `format`
  // (extra format bytes are not needed). Null for unsupported formats or sizes.
  SoundBuffer* CreateBuffer(uint32_t flags, uint32_t bytes, const WaveFormat* format);
  // A new buffer over the same data, stopped at position 0, volume 0.
  SoundBuffer* DuplicateBuffer(SoundBuffer* master);

  // What kind of output is feeding: 0 memory, 1 null, 2 audio device.
  int OutputKind() const;

 private:
  SoundDevice() = default;
  std::atomic<uint32_t> refs_{1};
};

// ---- test hooks ------------------------------------------------------------------------

// The next SoundDevice::Create opens the memory output instead of a device.
void UseMemorySoundOutput(bool on);
// Memory output: mixes `frames` stereo frames into `out` (2 x frames samples) and advances
// every playing buffer; notifications raised on the way are served (their waiting threads
// have run and waited again, or ended) before the mix continues. False without a memory
// output.
bool MixSoundToMemory(int16_t* out, uint32_t frames);

// Mixes `frames` into `out` for the benchmark, exactly as an output would (no waiting).
bool MixSoundForBenchmark(int16_t* out, uint32_t frames);

}  // namespace plat
