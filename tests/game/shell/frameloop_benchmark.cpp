// What the loop costs around the game's own work, per pass: the message peek runs about
// once a millisecond, the task walk on every pass that measured time.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include "engine/task.h"
#include "platform/os/window.h"

static void BM_PeekWindowMessageIdle(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (!plat::CreateMainWindow("bench", 640, 480, true)) {
    state.SkipWithError("no window");
    return;
  }
  plat::Message m;
  for (auto _ : state) benchmark::DoNotOptimize(plat::PeekWindowMessage(&m));
  plat::DestroyMainWindow();
}
BENCHMARK(BM_PeekWindowMessageIdle);

static int Noop(TaskNode*) { return 0; }
static void NoDraw(TaskNode*) {}

static void BM_RunAndDrawTasks(benchmark::State& state) {
  InitTaskList();
  for (int i = 0; i < state.range(0); ++i) AddTask(uint8_t(i % 10), Noop, nullptr, NoDraw);
  for (auto _ : state) {
    RunTasks();
    DrawTasks();
  }
  ClearTasks();
}
BENCHMARK(BM_RunAndDrawTasks)->Arg(1)->Arg(16);
