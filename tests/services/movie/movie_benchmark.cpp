// Decoding cost of a 640 x 480 opening movie: each iteration moves the clock by one frame and
// takes the frame once the decoder thread has it, as the title scene does once per drawn frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "engine/app.h"
#include "platform/os/os.h"
#include "services/movie.h"
#include "tools/sampledata/mpeg_writer.h"
#include "tools/sampledata/png_writer.h"

namespace {

std::atomic<uint32_t> g_now{1000};
uint32_t TestClock() { return g_now.load(); }

void BM_MovieFrame640x480(benchmark::State& state) {
  char tmpl[] = "/tmp/vorn_movie_bench_XXXXXX";
  if (!mkdtemp(tmpl) || chdir(tmpl) != 0) return state.SkipWithError("no folder");
  sampledata::TestMovieParams params;
  params.width = 640;
  params.height = 480;
  params.frameCount = 150;
  if (!sampledata::WriteBytesToFile("Op.mpg", sampledata::WriteTestMovie(params)))
    return state.SkipWithError("no movie");
  plat::SetClockOverride(TestClock);
  InitMovies(g_App, 0);
  OpenMovie("Op.mpg", 0);
  StartMovie(0);
  CMovie* m = GetMovie(0);
  int frame = 0;
  for (auto _ : state) {
    if (++frame == params.frameCount) {
      state.PauseTiming();
      StopMovie(0);
      StartMovie(0);
      frame = 0;
      state.ResumeTiming();
    }
    g_now += 34;  // a frame of the 30 fps movie per drawn frame at the 30 fps setting
    plat::WaitMoviesDecodedForTests(10000);
    benchmark::DoNotOptimize(m->GetFrame());
  }
  ShutdownMovies();
  plat::SetClockOverride(nullptr);
}
BENCHMARK(BM_MovieFrame640x480)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
