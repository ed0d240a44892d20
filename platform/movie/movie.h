// platform/movie: plays a movie file the way the game's opening movie needs it.
//
// Does: open a movie by its game path (any container and codecs FFmpeg decodes; the game's is
// an MPEG-1 program stream), decode it on a thread of its own, and hand out the latest frame
// that is due as packed 24-bit pixels, B, G, R bytes per pixel, rows top to bottom with no
// padding (width x height x 3 bytes), at the movie's own size; play its sound track through
// the mixer of platform/audio; run, pause, stop, rewind to the start, report the position and
// the stop time (the length) in seconds, and set the sound volume in hundredths of a decibel.
// The position follows the millisecond clock of platform/os while the movie runs, so a
// clock override drives movies in tests; it stops at the stop time.
// Does not: show a window, seek anywhere but to the start, step frames, loop, or report
// events. A missing or unreadable file, or one without a picture, fails to open; damage
// further in is skipped over. Each movie is used from one thread at a time (its decoder
// thread is its own business).
#pragma once

#include <cstdint>

namespace plat {

// Process-wide start and end; harmless when repeated.
void InitMovieSystem();
void ShutdownMovieSystem();

struct MovieGraph;
class SoundDevice;

// An empty graph: nothing is open until RenderMovieFile succeeds.
MovieGraph* CreateMovieGraph();
// Stops the decoder and frees everything.
void ReleaseMovieGraph(MovieGraph* graph);

// Opens the file (code page 936 game path) and prepares its picture and sound; the graph
// stays stopped at the start until it is paused or run. False when the file is missing,
// cannot be read as a movie, has no picture or a picture larger than 4096 on a side.
// The sound track plays on `sound` (platform/audio); without one the movie is silent.
bool RenderMovieFile(MovieGraph* graph, const char* gamePath, SoundDevice* sound);

// False until a file has been rendered.
bool GetMovieVideoSize(MovieGraph* graph, uint32_t* width, uint32_t* height);
// Bytes of one frame (width x height x 3); 0 until a file has been rendered.
uint32_t GetMovieSampleSize(MovieGraph* graph);

// Run, pause (the clock holds; the next frame stays ready) and stop (the clock holds and the
// sound stops). False for a graph with nothing rendered.
bool RunMovie(MovieGraph* graph);
bool PauseMovie(MovieGraph* graph);
bool StopMovie(MovieGraph* graph);
// Back to position 0; the frames and sound already decoded are dropped.
bool RewindMovie(MovieGraph* graph);
double GetMoviePosition(MovieGraph* graph);
double GetMovieStopTime(MovieGraph* graph);
// Hundredths of a decibel, -10000 (silent) .. 0; false outside that range.
bool SetMovieVolume(MovieGraph* graph, int32_t volume);

// Frames are kept for GetMovieCurrentFrame only while buffering is on (off after rendering).
bool SetMovieBufferSamples(MovieGraph* graph, bool on);
// Copies the latest frame whose time has come into `out` (exactly GetMovieSampleSize bytes).
// False when `size` differs, buffering is off, or no frame has been due since the last run
// or rewind.
bool GetMovieCurrentFrame(MovieGraph* graph, uint8_t* out, uint32_t size);

// Tests: while held, decoder threads decode nothing more and give the mixer no more sound,
// so that "no frame yet" can be seen and a mix can be taken without a writer beside it.
void HoldMovieDecodingForTests(bool hold);
// Tests: waits (up to timeoutMs of real time) until every running or paused movie's decoder
// has caught up with its clock (the frames due now are decoded) or reached the end of its
// file. False on time-out, as while decoding is held.
bool WaitMoviesDecodedForTests(uint32_t timeoutMs);

}  // namespace plat
