// The movie's sound output inside platform/movie: a stream the decoder thread writes 16-bit
// stereo PCM at 44.1 kHz into, played by the mixer of platform/audio.
#pragma once

#include <cstdint>
#include <memory>

namespace plat {

class SoundDevice;

class MovieAudioOut {
 public:
  static constexpr uint32_t kRate = 44100;  // frames of 4 bytes (two 16-bit channels)

  MovieAudioOut();
  ~MovieAudioOut();
  MovieAudioOut(const MovieAudioOut&) = delete;
  MovieAudioOut& operator=(const MovieAudioOut&) = delete;

  // A streaming buffer on the device; false without a device or a buffer, and the movie
  // then runs silent.
  bool Open(SoundDevice* device);
  void Close();
  // Bytes written and not yet played (0 without a buffer).
  uint32_t Queued();
  bool IsOpen();
  // Takes as many bytes as fit now (whole frames) and returns how many it took.
  uint32_t Write(const uint8_t* pcm, uint32_t bytes);
  void Play();
  void Stop();
  // Drops what was written and not yet played.
  void Flush();
  // Hundredths of a decibel, -10000..0.
  void SetVolume(int32_t volume);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat
