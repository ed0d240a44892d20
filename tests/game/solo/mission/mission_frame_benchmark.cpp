// One battle frame of the mission scene (state 3) with 32 fighters of a kind-0 mission on the
// crowd circle of the sample stage that holds it (the largest, at the world's scale): 31
// computer fighters against the player. Run by
// hand, from an optimised build for figures that mean anything, against the 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "game/fighter/chara.h"
#include "game/shell/scene.h"
#include "game/solo/mission_scene.h"
#include "mission_world.h"
#include "tools/sampledata/dataset/dataset.h"

namespace {

using missiontest::VersusWorld;

void Crowd() {
  MissionData& d = g_MissionData;
  auto* grown = static_cast<StageCharaEntry*>(calloc(kMaxMissionCharas, sizeof(StageCharaEntry)));
  memcpy(grown, d.Fighters, sizeof(StageCharaEntry) * d.CharaCount);
  for (int i = 1; i < kMaxMissionCharas; ++i) {
    grown[i] = d.Fighters[1];
    grown[i].CharaId = uint8_t(i % 14);
    grown[i].Team = 1;
  }
  free(d.Fighters);
  d.Fighters = grown;
  d.CharaCount = kMaxMissionCharas;
  d.OnFieldCount = kMaxMissionCharas;
  d.Kind = kMissionDefeatAll;
  d.Stage = uint8_t(sampledata::SampleCircleStage());
  d.TimeLimit = 100000.0f;
}

void BM_MissionBattleFrame32(benchmark::State& state) {
  static VersusWorld world;
  std::string error;
  if (!world.Start(kSceneTitle, &error) || !missiontest::StartMissionScene() ||
      !missiontest::PlayMission(0, Crowd, &error)) {
    state.SkipWithError(error.empty() ? "no mission scene" : error.c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    if (g_MissionState != kMissionBattle) {
      state.SkipWithError("the battle ended");
      break;
    }
    // Nobody may fall for good: the measured frames keep all 32 in the fight.
    for (CChara* c : g_MissionCharas)
      if (c && c->GetStatus()->Life < float(c->MaxLife) / 2) c->GetStatus()->Life = float(c->MaxLife);
    VersusWorld::Tick(17);
    state.ResumeTiming();
    MissionBattleState();
  }
  world.Stop();
}
BENCHMARK(BM_MissionBattleFrame32)->Unit(benchmark::kMicrosecond)->Iterations(1000);

}  // namespace
