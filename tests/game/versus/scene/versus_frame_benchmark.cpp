// One battle frame of the versus scene (state 3) with four computer fighters on the largest
// sample stage and 200 live shots of mixed kinds, the list topped up between frames. Run by
// hand, from an optimised build for figures that mean anything: the frame must stay well
// under 1 ms of the 17 ms tick on one core.
//
// The finisher case: Zelphine, Quoma, Tamsel and Velissex (summons, units, the most shots)
// start their finishers again whenever they stand free, with the no-limit option on, on top
// of the same 200 shots; a capture cancels the captive's own. Each case reports the median and 95th percentile of its frames, in
// wall time and in the thread's processor time.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/percentile.h"
#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/settings/settings.h"
#include "game/shell/scene.h"
#include "game/versus/versus_scene.h"
#include "versus_world.h"

namespace {

using versustest::VersusWorld;

int LiveShots() {
  int n = 0;
  for (CShot* s = g_ShotListHead ? g_ShotListHead->GetNext() : nullptr; s && s != g_ShotListTail; s = s->GetNext())
    ++n;
  return n;
}

// Types that fly, glow, spin, carry effects or lie placed, and live a while.
std::vector<uint8_t> MixedShotTypes() {
  std::vector<uint8_t> ids;
  for (const ShotTypeEntry& e : g_ShotTypeTable)
    if ((e.Kind == kShotMesh || e.Kind == kShotGlow || e.Kind == kShotEffect || e.Kind == kShotSpinner ||
         e.Kind == kShotMeshTrail || e.Kind == kShotPlaced) &&
        e.Lifetime >= 2.0f && e.HitType != 15)
      ids.push_back(e.Id);
  return ids;
}

void TopUpShots(const std::vector<uint8_t>& ids, int want, int* next) {
  const float* h = g_VersusStage->GetHalfExtents();
  for (int n = LiveShots(); n < want; ++n) {
    int k = (*next)++;
    CChara* owner = g_VersusCharas[k % 4];
    CChara* target = g_VersusCharas[(k + 1) % 4];
    CVector3 p(float(rand() % 2000 - 1000) / 1000.0f * h[0] * 0.8f, 2.0f + float(rand() % 100) / 10.0f,
               float(rand() % 2000 - 1000) / 1000.0f * h[2] * 0.8f);
    CVector3 d(float(rand() % 200 - 100), float(rand() % 40 - 20), float(rand() % 200 - 100));
    d = d.Normalized();
    if (!SpawnShot(&p, &d, 1.0f, ids[size_t(k) % ids.size()], owner, target, -1)) break;
  }
}

// This thread's processor time in microseconds: on a shared machine the frame's own work,
// without the time other programs held the core.
double ThreadCpuUs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e6 + double(t.tv_nsec) * 1e-3;
}

// The character's place in the select list; one the fresh progress has not unlocked yet is
// unlocked here.
int ChoiceOf(uint8_t entry) {
  GameState* gs = GetGameState();
  for (uint8_t k = 0; k < gs->SelectableCharaCount; ++k)
    if (gs->CharaList[k] == entry) return k;
  if (gs->SelectableCharaCount >= sizeof gs->CharaList) return -1;
  gs->CharaList[gs->SelectableCharaCount] = entry;
  return gs->SelectableCharaCount++;
}

// `lineUp` the four fighters' chara-table entries (null: the first four of the select list);
// with `finishers` each starts its second super move again whenever it stands free.
void RunBattleFrames(benchmark::State& state, const uint8_t* lineUp, bool finishers) {
  static VersusWorld world;
  std::string error;
  if (!world.Start(kSceneVersus0, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  if (lineUp) {
    if (!VersusWorld::FramesUntil([] { return g_VersusSubState == kSelectInput; }, 100)) {
      state.SkipWithError("no select screen");
      return;
    }
    for (int i = 0; i < kVersusSlots; ++i) {
      const int choice = ChoiceOf(lineUp[i]);
      if (choice < 0) {
        state.SkipWithError("a fighter is not selectable");
        return;
      }
      g_VersusSetup.Slots[i].CharaChoice = uint8_t(choice);
    }
  }
  // Stock mode with stocks topped up keeps every team in the round: knocked-out fighters drop
  // back in, and the round never ends under the measured frames.
  if (!VersusWorld::StartComputerBattle(&error, lineUp != nullptr)) {
    state.SkipWithError(error.c_str());
    return;
  }
  BattleSetup& s = g_VersusSetup;
  const std::vector<uint8_t> ids = MixedShotTypes();
  int next = 0;
  int64_t shots = 0, starts = 0, running = 0;
  std::vector<double> us, cpuUs;
  us.reserve(size_t(state.max_iterations));
  cpuUs.reserve(size_t(state.max_iterations));
  for (auto _ : state) {
    state.PauseTiming();
    if (g_VersusState != kVersusBattle) {
      state.SkipWithError("the round ended");
      break;
    }
    for (uint8_t& stocks : s.TeamStocks) stocks = 200;
    for (int i = 0; finishers && i < kVersusSlots; ++i) {
      CChara* c = g_VersusCharas[i];
      const uint8_t st = c->Status.ActionState;
      c->Status.NoLimit = 1;
      if (st != 13 && st != 14 && !c->Status.MoveHeld && c->IsNeutralState() && c->StartSuperMove(1)) ++starts;
      if ((c->Status.ActionState == 13 || c->Status.ActionState == 14) && c->Status.MoveId == c->SuperSlot[1].MoveId)
        ++running;
    }
    TopUpShots(ids, 200, &next);
    shots += LiveShots();
    VersusWorld::Tick(17);
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = ThreadCpuUs();
    state.ResumeTiming();
    VersusBattleState();
    state.PauseTiming();
    cpuUs.push_back(ThreadCpuUs() - cpu0);
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    state.ResumeTiming();
  }
  state.counters["live_shots"] = benchmark::Counter(double(shots), benchmark::Counter::kAvgIterations);
  state.counters["median_us"] = Percentile(us, 0.5);
  state.counters["p95_us"] = Percentile(us, 0.95);
  state.counters["cpu_median_us"] = Percentile(cpuUs, 0.5);
  state.counters["cpu_p95_us"] = Percentile(cpuUs, 0.95);
  if (finishers) {
    state.counters["finishers_started"] = double(starts);
    state.counters["finishers_running"] = benchmark::Counter(double(running), benchmark::Counter::kAvgIterations);
  }
  world.Stop();
}

void BM_VersusBattleFrame(benchmark::State& state) { RunBattleFrames(state, nullptr, false); }
BENCHMARK(BM_VersusBattleFrame)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// Zelphine, Quoma, Tamsel and Velissex: finishers 34, 39, 57 and 67.
void BM_VersusBattleFrameFinishers(benchmark::State& state) {
  static const uint8_t kLineUp[kVersusSlots] = {3, 4, 11, 13};
  RunBattleFrames(state, kLineUp, true);
}
BENCHMARK(BM_VersusBattleFrameFinishers)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
