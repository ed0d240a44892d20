// The movie's sound as a looping buffer of the mixer that the decoder thread keeps filled
// ahead of the play cursor. Silence is kept written beyond the sound, so that a decoder
// that falls behind leaves a gap instead of repeating the last second.
#include "platform/movie/movie_audio.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/audio/audio.h"

namespace plat {

namespace {
constexpr uint32_t kFrameBytes = 4;
constexpr uint32_t kBufferBytes = MovieAudioOut::kRate * kFrameBytes;  // one second
constexpr uint32_t kSilenceBytes = kBufferBytes / 4;
}  // namespace

struct MovieAudioOut::Impl {
  SoundBuffer* buffer = nullptr;
  std::mutex lock;
  uint32_t writePos = 0;  // where the next sound goes

  // Copies into the ring at `at`, wrapping; `data` null writes silence.
  void Put(uint32_t at, const uint8_t* data, uint32_t bytes) {
    void *p1, *p2;
    uint32_t n1, n2;
    if (!buffer->Lock(at, bytes, &p1, &n1, &p2, &n2, 0)) return;
    if (data) {
      memcpy(p1, data, n1);
      if (p2) memcpy(p2, data + n1, n2);
    } else {
      memset(p1, 0, n1);
      if (p2) memset(p2, 0, n2);
    }
    buffer->Unlock(p1, n1, p2, n2);
  }
};

MovieAudioOut::MovieAudioOut() : impl_(new Impl) {}
MovieAudioOut::~MovieAudioOut() { Close(); }

bool MovieAudioOut::Open(SoundDevice* device) {
  Close();
  if (!device) return false;
  WaveFormat f{};
  f.formatTag = 1;
  f.channels = 2;
  f.samplesPerSec = kRate;
  f.bitsPerSample = 16;
  f.blockAlign = kFrameBytes;
  f.avgBytesPerSec = kRate * kFrameBytes;
  std::lock_guard<std::mutex> lk(impl_->lock);
  impl_->buffer = device->CreateBuffer(kSoundBufCtrlVolume | kSoundBufGlobalFocus |
                                           kSoundBufGetCurrentPosition2,
                                       kBufferBytes, &f);
  impl_->writePos = 0;
  return impl_->buffer != nullptr;
}

void MovieAudioOut::Close() {
  std::lock_guard<std::mutex> lk(impl_->lock);
  if (!impl_->buffer) return;
  impl_->buffer->Stop();
  impl_->buffer->Release();
  impl_->buffer = nullptr;
}

uint32_t MovieAudioOut::Queued() {
  std::lock_guard<std::mutex> lk(impl_->lock);
  Impl& m = *impl_;
  uint32_t play = 0, write = 0;
  if (!m.buffer || !m.buffer->GetCurrentPosition(&play, &write)) return 0;
  uint32_t ahead = (m.writePos + kBufferBytes - play) % kBufferBytes;
  return ahead > kBufferBytes - kSilenceBytes ? 0 : ahead;
}

bool MovieAudioOut::IsOpen() {
  std::lock_guard<std::mutex> lk(impl_->lock);
  return impl_->buffer != nullptr;
}

uint32_t MovieAudioOut::Write(const uint8_t* pcm, uint32_t bytes) {
  std::lock_guard<std::mutex> lk(impl_->lock);
  Impl& m = *impl_;
  bytes -= bytes % kFrameBytes;
  if (!m.buffer) return bytes;  // silent: taken and dropped
  uint32_t play = 0, write = 0;
  if (!m.buffer->GetCurrentPosition(&play, &write)) return 0;
  uint32_t ahead = (m.writePos + kBufferBytes - play) % kBufferBytes;
  // The cursor ran into the silence: start again right at it.
  if (ahead > kBufferBytes - kSilenceBytes) {
    m.writePos = play;
    ahead = 0;
  }
  uint32_t room = kBufferBytes - kSilenceBytes - kFrameBytes - ahead;
  uint32_t n = std::min(bytes, room);
  n -= n % kFrameBytes;
  if (n == 0) return 0;
  m.Put(m.writePos, pcm, n);
  m.writePos = (m.writePos + n) % kBufferBytes;
  m.Put(m.writePos, nullptr, kSilenceBytes);
  return n;
}

void MovieAudioOut::Play() {
  std::lock_guard<std::mutex> lk(impl_->lock);
  if (impl_->buffer) impl_->buffer->Play(kSoundPlayLooping);
}

void MovieAudioOut::Stop() {
  std::lock_guard<std::mutex> lk(impl_->lock);
  if (impl_->buffer) impl_->buffer->Stop();
}

void MovieAudioOut::Flush() {
  std::lock_guard<std::mutex> lk(impl_->lock);
  Impl& m = *impl_;
  if (!m.buffer) return;
  uint32_t status = 0;
  m.buffer->GetStatus(&status);
  m.buffer->Stop();
  m.Put(0, nullptr, kBufferBytes);
  m.buffer->SetCurrentPosition(0);
  m.writePos = 0;
  if (status & kSoundStatusPlaying) m.buffer->Play(kSoundPlayLooping);
}

void MovieAudioOut::SetVolume(int32_t volume) {
  std::lock_guard<std::mutex> lk(impl_->lock);
  if (impl_->buffer) impl_->buffer->SetVolume(volume);
}

}  // namespace plat
