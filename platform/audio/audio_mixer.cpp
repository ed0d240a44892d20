// The mixer behind platform/audio: buffers, duplicates, notifications and the mix itself.
// One mutex guards every buffer's play state; the outputs (audio_output.cpp) call MixBlock.
#include "platform/audio/audio.h"
#include "platform/audio/audio_internal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace plat {

// ---- events ----------------------------------------------------------------------------

namespace {

// Every live set, for the memory output's settling. Like the mixer, never destroyed: sets
// and buffers that static objects hold are let go while the program ends, in an order the
// program does not choose, and the audio thread may mix until the very end.
struct EventSets {
  // Guards sets, which constructors, destructors and SettleAllEventSets all touch.
  std::mutex mutex;
  std::vector<SoundEventSet*> sets;
};

EventSets& Sets() {
  static EventSets* sets = new EventSets;
  return *sets;
}

}  // namespace

// Clamped to 1..32 because pending_ holds one bit per event: 40 becomes 32, and 0 becomes 1.
SoundEventSet::SoundEventSet(int count) : count_(std::clamp(count, 1, 32)) {
  std::lock_guard<std::mutex> l(Sets().mutex);
  Sets().sets.push_back(this);
}

// Removal under the registry lock keeps SettleAllEventSets from visiting a set being destroyed.
SoundEventSet::~SoundEventSet() {
  EventSets& all = Sets();
  std::lock_guard<std::mutex> l(all.mutex);
  all.sets.erase(std::remove(all.sets.begin(), all.sets.end(), this), all.sets.end());
}

// Out-of-range indexes are ignored. Signals that arrive before a wait merge into one bit, so the
// waiter sees them once.
void SoundEventSet::Signal(int index) {
  if (index < 0 || index >= count_) return;
  {
    std::lock_guard<std::mutex> l(m_);
    pending_ |= 1u << index;
  }
  cv_.notify_all();
}

// Returns only the lowest pending event and clears only its bit. With pending 0b110 it returns 1
// and leaves 0b100 for the next call.
int SoundEventSet::WaitAny(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> l(m_);
  waiting_ = true;
  cv_.notify_all();  // the memory output may be waiting for this thread to settle
  auto ready = [this] { return pending_ != 0; };
  bool got;
  // 0xFFFFFFFF means wait with no limit.
  if (timeoutMs == 0xFFFFFFFFu) {
    cv_.wait(l, ready);
    got = true;
  } else {
    got = cv_.wait_for(l, std::chrono::milliseconds(timeoutMs), ready);
  }
  // Cleared before returning, so IsSettled counts the thread as busy until it waits again.
  waiting_ = false;
  if (!got) return -1;
  for (int i = 0; i < count_; ++i) {
    if (pending_ & (1u << i)) {
      pending_ &= ~(1u << i);
      return i;
    }
  }
  return -1;
}

// Permanent: from now on IsSettled returns true at once for this set.
void SoundEventSet::Leave() {
  {
    std::lock_guard<std::mutex> l(m_);
    left_ = true;
  }
  cv_.notify_all();
}

// Settled means the thread has left, or it is blocked in WaitAny with nothing pending. A set whose
// thread has not yet waited holds the caller up to the limit, then yields false.
bool SoundEventSet::IsSettled() {
  std::unique_lock<std::mutex> l(m_);
  // Generous hang guard: a thread that never comes back must not stall a test forever.
  return cv_.wait_for(l, std::chrono::seconds(30),
                      [this] { return left_ || (waiting_ && pending_ == 0); });
}

// ---- mixer state -----------------------------------------------------------------------

SoundMixer& Mixer() {
  static SoundMixer* m = new SoundMixer;  // never destroyed: see Sets()
  return *m;
}

// -10000 and below are silent, and 0 and above are full. Otherwise, -2000 gives 0.1 and -6000
// gives 0.001.
static float GainOf(int32_t volume) {
  if (volume <= kSoundVolumeMin) return 0.0f;
  if (volume >= 0) return 1.0f;
  return static_cast<float>(std::pow(10.0, volume / 2000.0));
}

// Fires the notifications of `b` at frames [from, to] (inclusive, wrapping past the end).
static void FireRange(SoundBufferState& b, uint32_t from, uint32_t to,
                      std::vector<SoundEventSet*>* fired) {
  // Stop entries are skipped, and byte offsets become frames by blockAlign. When from > to, the
  // range wraps: from 90 to 10 in 100 frames hits 90..99 and 0..10. Each hit is signalled and its
  // set recorded for settling.
  for (const SoundNotifyPosition& n : b.notify) {
    if (n.offset == kSoundNotifyOffsetStop || !n.events) continue;
    uint32_t f = n.offset / b.blockAlign;
    bool hit = from <= to ? (f >= from && f <= to) : (f >= from || f <= to);
    if (hit) {
      n.events->Signal(n.index);
      if (fired) fired->push_back(n.events);
    }
  }
}

static void FireStop(SoundBufferState& b, std::vector<SoundEventSet*>* fired) {
  for (const SoundNotifyPosition& n : b.notify) {
    // Signals every stop entry on each call; the play position is not consulted.
    if (n.offset == kSoundNotifyOffsetStop && n.events) {
      n.events->Signal(n.index);
      if (fired) fired->push_back(n.events);
    }
  }
}

// Notifications the cursor has reached since the last check, the current frame included.
static void FireReached(SoundBufferState& b, std::vector<SoundEventSet*>* fired) {
  const uint64_t end = uint64_t(b.frames) << 32;
  // A looping mix that ended exactly at or past the end is wrapped first, so cur names a real
  // frame.
  if (b.looping && b.pos >= end) b.pos %= end;  // a mix that ended on the wrap point
  uint32_t cur = static_cast<uint32_t>(b.pos >> 32);
  // A one-shot resting at its end is clamped to the last frame.
  if (cur >= b.frames) cur = b.frames - 1;
  if (b.checkFrom == cur + 1) return;  // nothing new (also when resting on the last frame)
  // After a pass reached the last frame, checking restarts at 0. A later range can then wrap:
  // checkFrom 95 and cur 3 in 100 frames fires 95..99 and 0..3.
  if (b.checkFrom >= b.frames) b.checkFrom = 0;
  FireRange(b, b.checkFrom, cur, fired);
  // The next check starts after cur, so each offset fires once per pass over it.
  b.checkFrom = cur + 1;
}

// Output frames until the cursor of `b` reaches the next notification after its current
// frame; 0 when none lies ahead.
static uint64_t FramesToNextNotify(const SoundBufferState& b) {
  uint64_t best = 0;
  uint32_t cur = static_cast<uint32_t>(b.pos >> 32);
  for (const SoundNotifyPosition& n : b.notify) {
    if (n.offset == kSoundNotifyOffsetStop) continue;
    uint64_t f = n.offset / b.blockAlign;
    // An offset in a trailing partial frame can never be reached.
    if (f >= b.frames) continue;
    uint64_t target;
    // On a one-shot, offsets at or before the cursor lie behind it; a looping buffer reaches them
    // on the next pass.
    if (f > cur) {
      target = f << 32;
    } else if (b.looping) {
      target = (f + b.frames) << 32;
    } else {
      continue;
    }
    // Ceiling division into output frames: at step 0.5 (22050 Hz), going from frame 10.0 to frame
    // 12 takes 4 output frames.
    uint64_t dist = (target - b.pos + b.step - 1) / b.step;
    if (dist == 0) dist = 1;
    if (best == 0 || dist < best) best = dist;
  }
  return best;
}

static inline float SampleAt(const SoundBufferState& b, const uint8_t* d, uint32_t frame,
                             int ch) {
  const uint8_t* p = d + size_t(frame) * b.blockAlign;
  // 8-bit data is unsigned around 128 and widened to 16-bit range: byte 0 gives -32768, and 255
  // gives 32512.
  if (b.bits == 8) return float((int(p[ch]) - 128) * 256);
  int16_t v;
  // memcpy reads the 16-bit value whatever the alignment of p.
  std::memcpy(&v, p + 2 * ch, 2);
  return float(v);
}

// Mixes `n` output frames of `b` into acc; stops a one-shot play at the end of its data.
static void MixBuffer(SoundBufferState& b, float* acc, uint32_t n,
                      std::vector<SoundEventSet*>* fired) {
  const uint8_t* d = b.data->data();
  const uint64_t end = uint64_t(b.frames) << 32;
  const float g = b.gain;
  // Mono reads channel 0 for both sides.
  const int right = b.channels > 1 ? 1 : 0;
  const bool exact = b.step == (uint64_t(1) << 32);
  for (uint32_t i = 0; i < n; ++i) {
    // Looping subtracts the length and keeps the fraction. A one-shot stops at 0, fires its stop
    // notifications, and leaves the rest of acc untouched.
    if (b.pos >= end) {
      if (b.looping) {
        b.pos -= end;
      } else {
        b.playing = false;
        b.pos = 0;
        b.checkFrom = 0;
        FireStop(b, fired);
        return;
      }
    }
    uint32_t f = static_cast<uint32_t>(b.pos >> 32);
    float l, r;
    if (exact) {
      l = SampleAt(b, d, f, 0);
      r = SampleAt(b, d, f, right);
    } else {
      // Linear interpolation towards the next frame (the first again when looping).
      uint32_t f2 = f + 1 < b.frames ? f + 1 : (b.looping ? 0 : f);
      // The low 32 bits are the fraction: 0x80000000 gives t = 0.5.
      float t = float(uint32_t(b.pos)) * (1.0f / 4294967296.0f);
      float l0 = SampleAt(b, d, f, 0), l1 = SampleAt(b, d, f2, 0);
      float r0 = SampleAt(b, d, f, right), r1 = SampleAt(b, d, f2, right);
      l = l0 + (l1 - l0) * t;
      r = r0 + (r1 - r0) * t;
    }
    acc[2 * i] += l * g;
    acc[2 * i + 1] += r * g;
    b.pos += b.step;
  }
}

// Fast path for the common case: 16-bit stereo at the output rate.
static void MixBufferS16Stereo(SoundBufferState& b, float* acc, uint32_t n,
                               std::vector<SoundEventSet*>* fired) {
  const int16_t* d = reinterpret_cast<const int16_t*>(b.data->data());
  const float g = b.gain;
  uint32_t i = 0;
  while (i < n) {
    uint32_t f = static_cast<uint32_t>(b.pos >> 32);
    if (f >= b.frames) {
      if (b.looping) {
        // The step is exactly one frame here, so no fraction is lost by restarting at 0.
        f = 0;
        b.pos = 0;
      } else {
        b.playing = false;
        b.pos = 0;
        b.checkFrom = 0;
        FireStop(b, fired);
        return;
      }
    }
    // Copies straight runs up to the end of the data: with n 512, frames 1000 and f 900, it mixes
    // 100 frames and then wraps.
    uint32_t run = std::min(n - i, b.frames - f);
    const int16_t* s = d + size_t(f) * 2;
    float* a = acc + size_t(i) * 2;
    // Interleaved L/R samples are summed one by one.
    for (uint32_t k = 0; k < 2 * run; ++k) a[k] += float(s[k]) * g;
    i += run;
    b.pos += uint64_t(run) << 32;
  }
}

// Mixes up to n frames (with served notifications, no further than the next one) and
// returns how many it mixed. Called with the mixer mutex held.
static uint32_t MixStep(int16_t* out, uint32_t n, std::vector<SoundEventSet*>* fired) {
  SoundMixer& m = Mixer();
  // In served mode the step is cut to the nearest notification among playing buffers, so the mix
  // pauses exactly there.
  if (fired) {
    for (SoundBufferState* b : m.buffers) {
      if (!b->playing) continue;
      uint64_t k = FramesToNextNotify(*b);
      if (k != 0 && k < n) n = static_cast<uint32_t>(k);
    }
  }
  // acc only grows and is reused across calls.
  if (m.acc.size() < size_t(n) * 2) m.acc.resize(size_t(n) * 2);
  float* acc = m.acc.data();
  std::fill(acc, acc + size_t(n) * 2, 0.0f);
  for (SoundBufferState* b : m.buffers) {
    if (!b->playing) continue;
    if (b->gain == 0.0f)
      MixSilent(*b, n, fired);  // silent voices still move on and keep their notifications
    else if (b->bits == 16 && b->channels == 2 && b->step == (uint64_t(1) << 32))
      MixBufferS16Stereo(*b, acc, n, fired);
    else
      MixBuffer(*b, acc, n, fired);
  }
  for (uint32_t k = 0; k < 2 * n; ++k) {
    float v = acc[k];
    // Clamped to 16 bits, then rounded to the nearest integer.
    v = v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v);
    out[k] = static_cast<int16_t>(std::lrintf(v));
  }
  return n;
}

// Each pass first fires notifications reached since the last check. In served mode it mixes only
// when none fired. Then it settles outside the mixer lock, so woken threads can take that lock to
// fill, seek or stop. Unserved, the block mixes in one step, and notifications passed inside it
// fire at the next block's check.
void MixBlock(int16_t* out, uint32_t frames, bool serve) {
  SoundMixer& m = Mixer();
  std::vector<SoundEventSet*> fired;
  std::vector<SoundEventSet*>* firedOut = serve ? &fired : nullptr;
  // Lets threads woken by earlier blocks reach their wait before mixing resumes.
  if (serve) SettleAllEventSets();
  uint32_t done = 0;
  while (done < frames) {
    fired.clear();
    {
      std::lock_guard<std::mutex> l(m.mutex);
      for (SoundBufferState* b : m.buffers) {
        if (b->playing) FireReached(*b, firedOut);
      }
      // Served notifications are answered (fill, seek, stop) before their frame is mixed.
      if (fired.empty()) done += MixStep(out + size_t(done) * 2, frames - done, firedOut);
    }
    // After settling, the next pass re-checks, so any seeks the threads made are honoured before
    // mixing.
    if (!fired.empty()) SettleAllEventSets();
  }
}

void MixSilent(SoundBufferState& b, uint32_t n, std::vector<SoundEventSet*>* fired) {
  const uint64_t end = uint64_t(b.frames) << 32;
  // Moves the cursor without reading data. The modulo below handles several wraps at once.
  b.pos += uint64_t(n) * b.step;
  if (b.pos >= end) {
    if (b.looping) {
      b.pos %= end;
    } else {
      b.playing = false;
      b.pos = 0;
      b.checkFrom = 0;
      FireStop(b, fired);
    }
  }
}

void SettleAllEventSets() {
  // Sets are made and destroyed by the thread that pulls the memory mix (the test's), so
  // holding the registry lock here blocks nobody that must run meanwhile.
  EventSets& all = Sets();
  std::lock_guard<std::mutex> l(all.mutex);
  // Each set may block here for up to 30 s.
  for (SoundEventSet* s : all.sets) s->IsSettled();
}

// ---- buffers ---------------------------------------------------------------------------

SoundBuffer::~SoundBuffer() {
  // The state leaves the mixer list under its mutex before deletion, so the mixer never touches
  // freed state. The sample data lives on while duplicates hold it.
  if (!s_) return;
  SoundMixer& m = Mixer();
  std::lock_guard<std::mutex> l(m.mutex);
  m.buffers.erase(std::remove(m.buffers.begin(), m.buffers.end(), s_), m.buffers.end());
  delete s_;
}

uint32_t SoundBuffer::AddRef() { return ++refs_; }

uint32_t SoundBuffer::Release() {
  uint32_t r = --refs_;
  // Queries return this same object, so each query needs its own Release.
  if (r == 0) delete this;
  return r;
}

uint32_t SoundBuffer::Flags() const { return s_->flags; }
// Primary buffers report size 0.
uint32_t SoundBuffer::Size() const { return s_->primary ? 0 : uint32_t(s_->data->size()); }

bool SoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1,
                       void** part2, uint32_t* bytes2, uint32_t flags) {
  if (s_->primary || !part1 || !bytes1) return false;
  uint32_t size = uint32_t(s_->data->size());
  // The whole-buffer flag overrides offset and bytes.
  if (flags & kSoundLockEntireBuffer) {
    offset = 0;
    bytes = size;
  }
  if (offset >= size || bytes == 0 || bytes > size) return false;
  uint8_t* d = s_->data->data();
  // Region 1 runs to the end and the rest wraps to the start: size 1000, offset 800, bytes 300
  // give 200 at 800 and 100 at 0. Both point into the live data.
  uint32_t first = std::min(bytes, size - offset);
  *part1 = d + offset;
  *bytes1 = first;
  if (part2) *part2 = first < bytes ? d : nullptr;
  if (bytes2) *bytes2 = bytes - first;
  return true;
}

// Writes through Lock's pointers have already landed, so Unlock only validates.
bool SoundBuffer::Unlock(void* part1, uint32_t, void*, uint32_t) {
  return !s_->primary && part1 != nullptr;
}

bool SoundBuffer::Play(uint32_t flags) {
  if (s_->primary) return true;
  std::lock_guard<std::mutex> l(Mixer().mutex);
  if (s_->frames == 0) return false;
  // Starting from stopped checks from the current frame, so an offset there fires at once. Calling
  // Play while playing only changes looping.
  if (!s_->playing) s_->checkFrom = static_cast<uint32_t>(s_->pos >> 32);
  s_->playing = true;
  s_->looping = (flags & kSoundPlayLooping) != 0;
  return true;
}

bool SoundBuffer::Stop() {
  if (s_->primary) return true;
  std::lock_guard<std::mutex> l(Mixer().mutex);
  // The position is kept, so Play resumes from it. The stop notification is signalled but not
  // recorded for settling.
  s_->playing = false;
  FireStop(*s_, nullptr);
  return true;
}

bool SoundBuffer::SetCurrentPosition(uint32_t offset) {
  if (s_->primary) return false;
  std::lock_guard<std::mutex> l(Mixer().mutex);
  // The offset is rounded down to a frame and the fraction dropped; checking restarts at that
  // frame.
  uint32_t f = offset / s_->blockAlign;
  if (f >= s_->frames) return false;
  s_->pos = uint64_t(f) << 32;
  s_->checkFrom = f;
  return true;
}

bool SoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) {
  if (s_->primary) return false;
  std::lock_guard<std::mutex> l(Mixer().mutex);
  uint32_t f = static_cast<uint32_t>(s_->pos >> 32);
  // A position at or past the end reads as 0. Otherwise frame 250 at blockAlign 4 reports 1000 for
  // both cursors.
  if (f >= s_->frames) f = 0;
  if (play) *play = f * s_->blockAlign;
  if (write) *write = f * s_->blockAlign;
  return true;
}

bool SoundBuffer::GetStatus(uint32_t* status) {
  if (!status) return false;
  std::lock_guard<std::mutex> l(Mixer().mutex);
  *status = s_->playing ? (kSoundStatusPlaying | (s_->looping ? kSoundStatusLooping : 0)) : 0;
  return true;
}

bool SoundBuffer::SetVolume(int32_t volume) {
  // The range is checked first, then the capability; volume and gain are stored together.
  if (volume < kSoundVolumeMin || volume > kSoundVolumeMax) return false;
  if (!(s_->flags & kSoundBufCtrlVolume)) return false;
  std::lock_guard<std::mutex> l(Mixer().mutex);
  s_->volume = volume;
  s_->gain = GainOf(volume);
  return true;
}

bool SoundBuffer::GetVolume(int32_t* volume) {
  if (!volume) return false;
  std::lock_guard<std::mutex> l(Mixer().mutex);
  *volume = s_->volume;
  return true;
}

bool SoundBuffer::SetNotificationPositions(uint32_t count, const SoundNotifyPosition* p) {
  if (s_->primary || !(s_->flags & kSoundBufCtrlPositionNotify)) return false;
  if (count > 0 && !p) return false;
  std::lock_guard<std::mutex> l(Mixer().mutex);
  if (s_->playing) return false;
  for (uint32_t i = 0; i < count; ++i) {
    // Every offset is validated before anything is replaced, so a failing call keeps the old list.
    if (p[i].offset != kSoundNotifyOffsetStop && p[i].offset >= s_->data->size()) return false;
  }
  s_->notify.assign(p, p + count);
  return true;
}

bool SoundBuffer::SetFormat(const WaveFormat&) { return s_->primary; }

SoundBuffer* SoundBuffer::Query3D() {
  if (!(s_->flags & kSoundBufCtrl3D)) return nullptr;
  AddRef();
  return this;
}

SoundBuffer* SoundBuffer::QueryNotify() {
  if (!(s_->flags & kSoundBufCtrlPositionNotify)) return nullptr;
  AddRef();
  return this;
}

bool SoundBuffer::Set3DPosition(float x, float y, float z) {
  if (!(s_->flags & kSoundBufCtrl3D)) return false;
  std::lock_guard<std::mutex> l(Mixer().mutex);
  s_->pos3d[0] = x;
  s_->pos3d[1] = y;
  s_->pos3d[2] = z;
  return true;
}

// ---- device ----------------------------------------------------------------------------

SoundDevice* SoundDevice::Create() {
  SoundMixer& m = Mixer();
  {
    std::lock_guard<std::mutex> l(m.mutex);
    // The claim is made under the lock, so a second Create gets null; the output opens outside the
    // lock.
    if (m.deviceOpen) return nullptr;
    m.deviceOpen = true;
  }
  // memoryRequested is read here, so UseMemorySoundOutput must come before Create.
  m.outputKind = OpenOutput(m.memoryRequested);
  return new SoundDevice();
}

uint32_t SoundDevice::AddRef() { return ++refs_; }

uint32_t SoundDevice::Release() {
  uint32_t r = --refs_;
  if (r == 0) {
    // The output closes before deviceOpen clears, so a following Create opens a fresh one.
    CloseOutput();
    SoundMixer& m = Mixer();
    std::lock_guard<std::mutex> l(m.mutex);
    m.deviceOpen = false;
    delete this;
  }
  return r;
}

int SoundDevice::OutputKind() const { return Mixer().outputKind; }

SoundBuffer* SoundDevice::CreateBuffer(uint32_t flags, uint32_t bytes, const WaveFormat* f) {
  auto* s = new SoundBufferState();
  s->flags = flags;
  // A primary buffer gets empty data and zero frames.
  if (flags & kSoundBufPrimary) {
    s->primary = true;
    s->data = std::make_shared<std::vector<uint8_t>>();
  } else {
    // Accepted: PCM tag 1, 1 or 2 channels, 8 or 16 bits, 100..200000 Hz, 1 byte to 1 GiB.
    if (!f || f->formatTag != 1 || (f->channels != 1 && f->channels != 2) ||
        (f->bitsPerSample != 8 && f->bitsPerSample != 16) || f->samplesPerSec < 100 ||
        f->samplesPerSec > 200000 || bytes == 0 || bytes > 0x40000000u) {
      delete s;
      return nullptr;
    }
    s->channels = f->channels;
    s->bits = f->bitsPerSample;
    // blockAlign is computed from channels and bits; the record's own blockAlign is not used.
    s->blockAlign = uint16_t(f->channels * f->bitsPerSample / 8);
    if (bytes < s->blockAlign) {
      delete s;
      return nullptr;
    }
    s->rate = f->samplesPerSec;
    // rate / 44100 in 32.32: 22050 gives 2^31, which is 0.5, and 44100 gives exactly 2^32.
    s->step = (uint64_t(f->samplesPerSec) << 32) / kSoundOutputRate;
    // 0x80 is silence for unsigned 8-bit data; 16-bit data starts at zero.
    s->data = std::make_shared<std::vector<uint8_t>>(bytes, f->bitsPerSample == 8 ? 0x80 : 0);
    // Trailing bytes short of a frame are ignored: 1001 bytes at blockAlign 4 give 250 frames.
    s->frames = bytes / s->blockAlign;
  }
  auto* b = new SoundBuffer();
  b->s_ = s;
  std::lock_guard<std::mutex> l(Mixer().mutex);
  Mixer().buffers.push_back(s);
  return b;
}

SoundBuffer* SoundDevice::DuplicateBuffer(SoundBuffer* master) {
  if (!master || master->s_->primary) return nullptr;
  auto* s = new SoundBufferState();
  const SoundBufferState& from = *master->s_;
  // Play state, volume and notifications start fresh rather than copied.
  s->flags = from.flags;
  s->data = from.data;
  s->channels = from.channels;
  s->bits = from.bits;
  s->blockAlign = from.blockAlign;
  s->rate = from.rate;
  s->step = from.step;
  s->frames = from.frames;
  auto* b = new SoundBuffer();
  b->s_ = s;
  std::lock_guard<std::mutex> l(Mixer().mutex);
  Mixer().buffers.push_back(s);
  return b;
}

void UseMemorySoundOutput(bool on) { Mixer().memoryRequested = on; }

bool MixSoundToMemory(int16_t* out, uint32_t frames) {
  // Needs an open device whose output is memory; mixes in served mode.
  if (!out || Mixer().outputKind != 0 || !Mixer().deviceOpen) return false;
  MixBlock(out, frames, true);
  return true;
}

bool MixSoundForBenchmark(int16_t* out, uint32_t frames) {
  if (!out) return false;
  // Unserved: threads woken by notifications are not waited for.
  MixBlock(out, frames, false);
  return true;
}

}  // namespace plat
