// Cost of one battle step of four sample fighters on the real skinned figure: the control's
// requests, the state machine, the timers, the move with its sweep against the arena's
// collision mesh, the clamp and bone update, the animation, and the battle's contact step
// (every pair once, then each fighter against the stage's triangles). Run by hand in a
// Release build:
//   build/release/tests/game/fighter/action/vorn_battle_step_benchmark
#include <benchmark/benchmark.h>

#include <vector>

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

// A flat room like the sample arenas: the floor at -hy facing up, four walls facing inward,
// two triangles each.
struct Room {
  std::vector<CVector3> vertices;
  std::vector<uint16_t> indices;
  void Quad(CVector3 a, CVector3 b, CVector3 c, CVector3 d) {  // wound so that the front faces in
    const uint16_t first = uint16_t(vertices.size());
    for (const CVector3& v : {a, b, c, d}) vertices.push_back(v);
    for (uint16_t i : {0, 1, 2, 0, 2, 3}) indices.push_back(uint16_t(first + i));
  }
  void Build(CStage* stage, float hx, float hy, float hz) {
    stage->HalfExtents = CVector3(hx, hy, hz);
    Quad({-hx, -hy, -hz}, {-hx, -hy, hz}, {hx, -hy, hz}, {hx, -hy, -hz});
    Quad({-hx, -hy, -hz}, {hx, -hy, -hz}, {hx, hy, -hz}, {-hx, hy, -hz});
    Quad({-hx, -hy, hz}, {-hx, hy, hz}, {hx, hy, hz}, {hx, -hy, hz});
    Quad({-hx, -hy, -hz}, {-hx, hy, -hz}, {-hx, hy, hz}, {-hx, -hy, hz});
    Quad({hx, -hy, -hz}, {hx, -hy, hz}, {hx, hy, hz}, {hx, hy, -hz});
    stage->CollisionFlag = 1;
    stage->CollisionVertices.positions = vertices.data();
    stage->CollisionVertices.stride = 12;
    stage->CollisionVertices.count = uint32_t(vertices.size());
    stage->CollisionTriangles.indices = indices.data();
    stage->CollisionTriangles.count = uint32_t(indices.size() / 3);
  }
  static void Forget(CStage* stage) {  // the room owns the arrays, not the stage
    stage->CollisionVertices.positions = nullptr;
    stage->CollisionTriangles.indices = nullptr;
  }
};

void BM_BattleStep(benchmark::State& state) {
  Bench::Up();
  Bench bench;
  bench.Begin();
  CStage stage;
  Room room;
  room.Build(&stage, 300, 20, 300);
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
    for (int i = 0; i < 4; ++i) {
      for (int k = i + 1; k < 4; ++k) all[i]->ResolveContact(all[k]);
      all[i]->ResolveStageContact(&stage);
    }
    ++frame;
  }
  Room::Forget(&stage);
  bench.End();
  Bench::Down();
}
BENCHMARK(BM_BattleStep)->Unit(benchmark::kMicrosecond);

}  // namespace
