// One battle frame of the versus scene (state 3) with four computer fighters on the largest
// sample stage and 200 live shots of mixed kinds, the list topped up between frames. Run by
// hand, from an optimised build for figures that mean anything: the frame must stay well
// under 1 ms of the 17 ms tick on one core.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/app.h"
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

void BM_VersusBattleFrame(benchmark::State& state) {
  static VersusWorld world;
  std::string error;
  if (!world.Start(kSceneVersus0, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  // Stock mode with stocks topped up keeps every team in the round: knocked-out fighters drop
  // back in, and the round never ends under the measured frames.
  if (!VersusWorld::StartComputerBattle(&error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  BattleSetup& s = g_VersusSetup;
  const std::vector<uint8_t> ids = MixedShotTypes();
  int next = 0;
  int64_t shots = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (g_VersusState != kVersusBattle) {
      state.SkipWithError("the round ended");
      break;
    }
    for (uint8_t& stocks : s.TeamStocks) stocks = 200;
    TopUpShots(ids, 200, &next);
    shots += LiveShots();
    VersusWorld::Tick(17);
    state.ResumeTiming();
    VersusBattleState();
  }
  state.counters["live_shots"] = benchmark::Counter(double(shots), benchmark::Counter::kAvgIterations);
  world.Stop();
}
BENCHMARK(BM_VersusBattleFrame)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
