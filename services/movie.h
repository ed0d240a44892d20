// The opening and demo movie: numbered movie slots, each a movie file decoded into 24-bit
// frames that the title scene copies into a texture each frame, with its own sound.
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/movie/movie.h"

class CApplication;

class CMovie {
 public:
  CMovie() = default;
  CMovie(const CMovie&) = delete;
  CMovie& operator=(const CMovie&) = delete;

  // Builds the decoding graph for the file; false when it cannot be played.
  bool Open(const char* path);
  // Allocates the frame buffer and runs the movie; false when nothing was opened.
  bool Start();
  // Stops, rewinds to the start and frees the frame buffer; true at once when not running.
  bool Stop();
  // Stops and frees everything, the object included.
  void Release();

  // The latest frame (width x height x 3 bytes, B, G, R per pixel, top row first), or null
  // before the first frame of a run has come or while the movie is not started.
  const uint8_t* GetFrame();
  uint32_t GetWidth() const { return width_; }
  uint32_t GetHeight() const { return height_; }
  double GetPosition();
  double GetStopTime();
  bool SetVolume(int32_t volume);
  const char* GetPath() const { return path_; }

  static constexpr uint32_t kRunning = 2;
  static constexpr uint32_t kStopped = 0;
  uint32_t GetState() const { return state_; }

 private:
  ~CMovie() = default;

  char path_[64] = {};
  plat::MovieGraph* graph_ = nullptr;
  uint32_t frameBufferSize_ = 0;
  uint8_t* frameBuffer_ = nullptr;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint32_t state_ = kStopped;
};

// Starts the movie system once for the program and sizes the table (count 0: on demand).
bool InitMovies(const CApplication& app, uint32_t slotCount);
// Opens the file into slot n, replacing what the slot held; a failed open still leaves its
// object in the slot (released by the next open there or at shutdown). Slots 0..254.
bool OpenMovie(const char* path, uint32_t n);
bool StartMovie(uint32_t n);
bool StopMovie(uint32_t n);
// Hundredths of a decibel, -10000..0.
bool SetMovieVolume(int32_t volume, uint32_t n);
CMovie* GetMovie(uint32_t n);
void ShutdownMovies();
