// Frame times of the versus battle as a player meets them: the whole game in this process,
// four computer fighters on the largest sample stage, 30 s of battle run by the game's own
// frame loop on the real clock, each frame updated, drawn and presented. Prints the median,
// 95th and 99th percentile and the worst of the frame's work (from the start of its update to
// the end of its present) and of the time between presents. Run by hand, from an optimised
// build, under an X display; LP_NUM_THREADS sets the software rasteriser's threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/graphics.h"
#include "engine/percentile.h"
#include "game/shell/frameloop.h"
#include "game/shell/scene.h"
#include "game/versus/versus_scene.h"
#include "platform/os/os.h"
#include "versus_world.h"

namespace {

using versustest::VersusWorld;
using Clock = std::chrono::steady_clock;

Clock::time_point g_passStart;
bool g_passStarted = false;
std::vector<double> g_work, g_between;
Clock::time_point g_lastPresent;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The game's own hooks, with a clock read where a pass's update starts and where its present
// ends.
FrameLoopHooks TimedHooks() {
  static FrameLoopHooks game = GameFrameLoopHooks();
  FrameLoopHooks h = game;
  h.updateSounds = [] {
    g_passStart = Clock::now();
    g_passStarted = true;
    if (game.updateSounds) game.updateSounds();
  };
  h.beginFrame = [] {
    if (!g_passStarted) g_passStart = Clock::now();  // a pass that draws without an update
    return game.beginFrame();
  };
  h.endFrame = [] {
    bool ok = game.endFrame();
    Clock::time_point now = Clock::now();
    g_work.push_back(Ms(g_passStart, now));
    if (g_lastPresent != Clock::time_point()) g_between.push_back(Ms(g_lastPresent, now));
    g_lastPresent = now;
    g_passStarted = false;
    return ok;
  };
  return h;
}

void BM_VersusBattleFrameTimes(benchmark::State& state) {
  static VersusWorld world;
  std::string error;
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("needs an X display (xvfb-run -a -s \"-screen 0 1280x1024x24\" ...)");
    return;
  }
  if (!world.Start(kSceneVersus0, &error, "x11") || !VersusWorld::StartComputerBattle(&error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  // The game's loop on the real clock from here.
  plat::SetClockOverride(nullptr);
  plat::SetSleepOverride(nullptr);
  SetFrameLoopHooks(TimedHooks());
  for (auto _ : state) {
    const Clock::time_point end = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < end) {
      // Knocked-out fighters drop back in, so the round lasts the whole run.
      for (uint8_t& stocks : g_VersusSetup.TeamStocks) stocks = 200;
      if (g_VersusState != kVersusBattle) {
        state.SkipWithError("the round ended");
        break;
      }
      if (!RunFramePass()) {
        state.SkipWithError("the game quit");
        break;
      }
    }
  }
  SetFrameLoopHooks(FrameLoopHooks());
  state.counters["frames"] = double(g_work.size());
  const struct {
    const char* name;
    const std::vector<double>* ms;
  } rows[2] = {{"work", &g_work}, {"between", &g_between}};
  for (const auto& r : rows) {
    state.counters[std::string(r.name) + "_median_ms"] = Percentile(*r.ms, 0.5);
    state.counters[std::string(r.name) + "_p95_ms"] = Percentile(*r.ms, 0.95);
    state.counters[std::string(r.name) + "_p99_ms"] = Percentile(*r.ms, 0.99);
    state.counters[std::string(r.name) + "_worst_ms"] = Percentile(*r.ms, 1.0);
  }
  world.Stop();
}
BENCHMARK(BM_VersusBattleFrameTimes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
