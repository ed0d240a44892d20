// Movie slots over the decoding graphs of platform/movie.
#include "services/movie.h"

#include <cstdlib>
#include <cstring>

#include "services/sound_object.h"  // the sound device the movie's sound plays on

namespace {

// Table of movie slots, grown with realloc. An unopened slot holds null, and g_MovieCount counts
// slots, not open movies.
CMovie** g_Movies = nullptr;
uint8_t g_MovieCount = 0;

// A u8 count holds at most 255 slots.
constexpr uint32_t kMaxMovies = 255;

// Never shrinks the table. If count already fits, it returns true. New entries are zeroed so that
// Slot and ShutdownMovies see them as empty; for example, growing from 1 to 3 slots clears entries
// 1 and 2.
bool GrowTable(uint32_t count) {
  if (count > kMaxMovies) return false;
  if (count <= g_MovieCount) return true;
  auto** grown = static_cast<CMovie**>(realloc(g_Movies, count * sizeof(CMovie*)));
  if (!grown) return false;
  memset(grown + g_MovieCount, 0, (count - g_MovieCount) * sizeof(CMovie*));
  g_Movies = grown;
  g_MovieCount = uint8_t(count);
  return true;
}

// An index past the table gives null, so each wrapper returns false instead of reading beyond it.
CMovie* Slot(uint32_t n) { return n < g_MovieCount ? g_Movies[n] : nullptr; }

}  // namespace

bool CMovie::Open(const char* path) {
  if (!path) return false;
  graph_ = plat::CreateMovieGraph();
  if (!graph_) return false;
  if (!plat::RenderMovieFile(graph_, path, g_SoundDevice)) return false;
  // Paths longer than 63 characters are cut short, and the copy always ends with a terminator.
  strncpy(path_, path, sizeof path_ - 1);
  path_[sizeof path_ - 1] = '\0';
  return true;
}

bool CMovie::Start() {
  // Starting twice must not lose the first buffer.
  free(frameBuffer_);
  frameBufferSize_ = plat::GetMovieSampleSize(graph_);
  frameBuffer_ = frameBufferSize_ ? static_cast<uint8_t*>(calloc(frameBufferSize_, 1)) : nullptr;
  // If any step from here fails, Start returns false and state_ keeps its old value. A buffer
  // already allocated stays until the next Start, Stop or Release.
  if (!plat::GetMovieVideoSize(graph_, &width_, &height_)) return false;
  if (!frameBuffer_) return false;
  if (!plat::SetMovieBufferSamples(graph_, true)) return false;
  if (!plat::RunMovie(graph_)) return false;
  state_ = kRunning;
  return true;
}

bool CMovie::Stop() {
  // A movie that is not running keeps its graph and buffer untouched.
  if (state_ != kRunning) return true;
  if (!plat::StopMovie(graph_)) return false;
  state_ = kStopped;
  plat::RewindMovie(graph_);
  // Paused, the first frame is decoded again and ready for the next start.
  plat::PauseMovie(graph_);
  free(frameBuffer_);
  frameBuffer_ = nullptr;
  frameBufferSize_ = 0;
  return true;
}

void CMovie::Release() {
  Stop();
  // Stop frees the buffer only for a running movie, so a stopped movie's buffer is freed here.
  free(frameBuffer_);
  frameBuffer_ = nullptr;
  plat::ReleaseMovieGraph(graph_);
  graph_ = nullptr;
  delete this;
}

const uint8_t* CMovie::GetFrame() {
  if (!frameBuffer_) return nullptr;
  return plat::GetMovieCurrentFrame(graph_, frameBuffer_, frameBufferSize_) ? frameBuffer_ : nullptr;
}

double CMovie::GetPosition() { return plat::GetMoviePosition(graph_); }
double CMovie::GetStopTime() { return plat::GetMovieStopTime(graph_); }
bool CMovie::SetVolume(int32_t volume) { return plat::SetMovieVolume(graph_, volume); }

bool InitMovies(const CApplication&, uint32_t slotCount) {
  plat::InitMovieSystem();
  // The result of GrowTable is ignored, so this returns true even when slotCount is over 255;
  // slots then grow on demand in OpenMovie.
  if (slotCount) GrowTable(slotCount);
  return true;
}

bool OpenMovie(const char* path, uint32_t n) {
  // Slot n needs n + 1 entries; n = 254 needs 255, the most allowed.
  if (!GrowTable(n + 1)) return false;
  if (g_Movies[n]) g_Movies[n]->Release();
  g_Movies[n] = new CMovie;
  return g_Movies[n]->Open(path);
}

bool StartMovie(uint32_t n) {
  CMovie* m = Slot(n);
  return m && m->Start();
}

bool StopMovie(uint32_t n) {
  CMovie* m = Slot(n);
  return m && m->Stop();
}

bool SetMovieVolume(int32_t volume, uint32_t n) {
  CMovie* m = Slot(n);
  return m && m->SetVolume(volume);
}

CMovie* GetMovie(uint32_t n) { return Slot(n); }

void ShutdownMovies() {
  for (uint32_t i = 0; i < g_MovieCount; ++i)
    if (g_Movies[i]) g_Movies[i]->Release();
  free(g_Movies);
  g_Movies = nullptr;
  // With the count reset, a later InitMovies or OpenMovie starts from an empty table.
  g_MovieCount = 0;
  plat::ShutdownMovieSystem();
}
