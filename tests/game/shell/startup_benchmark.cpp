// The start-up on the sample data set: the time from InitGame to the end of all loads (the
// loading state 0, when the key prompt comes up), and where that time goes by kind of load.
// Run by hand from an optimised build: the data set is written into a temporary folder first.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

#include "engine/app.h"
#include "engine/effect.h"
#include "engine/graphics.h"
#include "engine/task.h"
#include "game/shell/frameloop.h"
#include "game/shell/loader.h"
#include "game/shell/preload.h"
#include "game/shell/startup.h"
#include "game/shell/unity.h"
#include "services/input.h"
#include "services/movie.h"
#include "services/sound.h"
#include "support/core_scratch.h"
#include "tools/sampledata/dataset/dataset.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

const char* KindName(PreloadKind k) {
  switch (k) {
    case kPreloadTexture: return "texture_ms";
    case kPreloadMesh: return "mesh_ms";
    case kPreloadSkinMesh: return "skinmesh_ms";
    case kPreloadSound: return "sound_ms";
    case kPreloadStreamSound: return "stream_ms";
    case kPreloadEffect: return "effect_ms";
    default: return "step_ms";
  }
}

void BM_StartupUntilAllLoadsDone(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  vorn_test::ScratchFolder scratch;
  std::string error;
  if (!sampledata::WriteDataSet(scratch.path(), &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  // The window makes the program's folder current; the data is in the scratch folder.
  if (!g_App.CreateMainWindow(nullptr, "start-up benchmark", 640, 480, 101, MainWndProc) ||
      chdir(scratch.path().c_str()) != 0 || !InitGraphics(&g_App, 0, 0, 0) || !InitSound(&g_App, false, 136) ||
      !InitMovies(g_App, 0) || !InitEffects()) {
    state.SkipWithError("engine start-up failed");
    return;
  }
  g_App.StartFrameTimer(0);
  InitTaskList();

  for (auto _ : state) {
    std::atomic<bool> done{false};
    Clock::time_point start = Clock::now(), loaded{};
    // Sees the loads end, then plays the key the prompt waits for.
    std::thread watcher([&] {
      while (!done) {
        if (GetLoadingState() == kLoadingStopRequested) {
          loaded = Clock::now();
          GetPlayerInput(0)->pressed = 0x10;
          return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    bool ok = InitGame(0, &g_App);
    done = true;
    watcher.join();
    GetPlayerInput(0)->pressed = 0;
    if (!ok) {
      state.SkipWithError("InitGame failed");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(loaded - start).count());
  }

  // Each row of both tables once more, grouped by kind, with the unity tables before them.
  std::map<std::string, double> byKind;
  Clock::time_point t = Clock::now();
  FreeCharaTable();
  FreeStageTable();
  LoadCharaUnity();
  LoadStageUnity();
  byKind["unity_ms"] = Ms(Clock::now() - t);
  t = Clock::now();
  InitShaders();
  byKind["shaders_ms"] = Ms(Clock::now() - t);
  for (const PreloadRow* rows : {kPreloadTable, kFixedLoadTable}) {
    size_t n = rows == kPreloadTable ? kPreloadTableSize : kFixedLoadTableSize;
    for (size_t i = 0; i < n; ++i) {
      t = Clock::now();
      LoadPreloadRow(rows[i], GetPackFiles());
      byKind[KindName(rows[i].kind)] += Ms(Clock::now() - t);
    }
  }
  for (const auto& [kind, ms] : byKind) state.counters[kind] = ms;

  ClearTasks();
  ShutdownGame();
  ShutdownEffects();
  ShutdownGraphics();
  ShutdownSound();
  ShutdownMovies();
  g_App.EndFrameTimer();
}
BENCHMARK(BM_StartupUntilAllLoadsDone)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
