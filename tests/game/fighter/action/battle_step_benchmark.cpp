// Cost of one battle step of four sample fighters on the real skinned figure: the control's
// requests, the state machine, the timers, the move with the arena clamp and bone update, and
// the animation. Run by hand in a Release build:
//   build/release/tests/game/fighter/action/vorn_battle_step_benchmark
#include <benchmark/benchmark.h>

#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/fighter/support/fighter_fixture.h"

namespace {

// The fighter fixture outside a test run: its suite set-up loads the sample and the chara table.
class Bench : public fightertest::FighterTest {
 public:
  static void Up() { SetUpTestSuite(); }
  static void Down() { TearDownTestSuite(); }
  void Begin() { SetUp(); }
  void End() { TearDown(); }
  CChara* Add(uint8_t index, uint8_t team) { return NewFighter(index, team); }
  static void Tick() { Frame(); }
  void TestBody() override {}
};

// A small fixed routine per fighter, so every fighter walks, boosts, steps and attacks.
void Control(CChara* c, int frame) {
  int phase = (frame + 37 * c->GetCharaIndex()) % 150;
  CharaStatus& s = c->Status;
  if (s.ActionState == 6) s.NextAction = 6;
  if (!c->IsNeutralState()) return;
  if (phase < 50) {
    c->UpdateMovement(nullptr, float((phase * 7) % 360), phase > 25, 0);
  } else if (phase == 50) {
    c->StartStep(90);
  } else if (phase == 90) {
    c->StartAttack(0, 0);
  } else if (phase == 130 && s.Magic > 50) {
    c->StartBoostDash(nullptr, -1);
  }
  if (s.Magic < 30) s.Magic = 100;
}

void BM_BattleStep(benchmark::State& state) {
  Bench::Up();
  Bench bench;
  bench.Begin();
  CStage stage;
  stage.HalfExtents = CVector3(300, 20, 300);
  CChara* all[4];
  for (uint8_t i = 0; i < 4; ++i) {
    all[i] = bench.Add(uint8_t(i + 1), i);
    all[i]->CreateAnimInstances();
    all[i]->ChangeAnimation(all[i]->Motion[0], 1, 1);
    all[i]->Status.Position = CVector3(float(i % 2) * 30 - 15, -20, float(i / 2) * 30 - 15);
  }
  for (uint8_t i = 0; i < 4; ++i) {
    all[i]->Target = all[(i + 1) % 4];
    all[i]->SelectNearOpponent(all, 4);
  }
  int frame = 0;
  for (auto _ : state) {
    Bench::Tick();
    for (CChara* c : all) {
      Control(c, frame);
      c->RunAction(nullptr, all, 4);
      c->UpdateTimers();
      c->MoveAndClampToStage(all, 4, &stage);
      c->UpdateAnimation();
    }
    ++frame;
  }
  bench.End();
  Bench::Down();
}
BENCHMARK(BM_BattleStep)->Unit(benchmark::kMicrosecond);

}  // namespace
