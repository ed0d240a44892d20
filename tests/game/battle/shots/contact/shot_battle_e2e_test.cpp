// End to end, headless, in a walled box arena made in memory: fighters driven frame by frame the
// way the battle step drives them, with the shot walks of a battle pass after them. The sample
// fighter's volley homes onto a second fighter, a shot that misses stops at a wall, and an
// attack breaks a placed object lying in the fighter's way.
#include <cmath>

#include "contact_support.h"
#include "engine/app.h"

namespace {

using contacttest::ContactTest;
using contacttest::TestStage;

constexpr float kFloorY = -20.0f;

class BattleE2E : public ContactTest {
 protected:
  void SetUp() override {
    ContactTest::SetUp();
    arena_.Floor(kFloorY, 100);
    // Four walls facing in, 60 from the centre.
    auto wall = [&](CVector3 a, CVector3 b, CVector3 c, CVector3 d) {
      arena_.Triangle(a, b, c);
      arena_.Triangle(a, c, d);
    };
    const float w = 60, y0 = kFloorY, y1 = 20;
    wall({-w, y0, -w}, {w, y0, -w}, {w, y1, -w}, {-w, y1, -w});  // z = -w, facing +z
    wall({w, y0, w}, {-w, y0, w}, {-w, y1, w}, {w, y1, w});      // z = +w, facing -z
    wall({-w, y0, w}, {-w, y0, -w}, {-w, y1, -w}, {-w, y1, w});  // x = -w, facing +x
    wall({w, y0, -w}, {w, y0, w}, {w, y1, w}, {w, y1, -w});      // x = +w, facing -x
  }
  CChara* Live(uint8_t index, uint8_t team, CVector3 at, float yaw) {
    CChara* c = NewFighter(index, team);
    c->CreateAnimInstances();
    c->ChangeAnimation(c->Motion[0], 1, 1);
    c->Status.Position = at;
    c->Status.Rotation.y = yaw;
    c->SetOnField(1);
    c->UpdateBoneFrames();
    c->UpdateBoneFrames();
    return c;
  }
  // One battle pass: the fighters' steps, then the shots' walks in the battle frame's order.
  void Pass(CChara** all, uint8_t n) {
    Frame();
    for (uint8_t i = 0; i < n; ++i) all[i]->UpdateTimers();
    for (uint8_t i = 0; i < n; ++i)
      if (all[i]->Status.HitStop <= 0.0f) all[i]->RunAction(nullptr, all, n);
    UpdateShots();
    for (uint8_t i = 0; i < n; ++i) ApplyShotsToCharaMotion(all[i]);
    for (uint8_t i = 0; i < n; ++i) all[i]->MoveAndClampToStage(all, n, &arena_.stage);
    for (uint8_t i = 0; i < n; ++i) all[i]->UpdateAnimation();
    TestShotsAgainstShots(true);
    for (uint8_t i = 0; i < n; ++i) TestShotsAgainstChara(all[i]);
    TestShotsAgainstStage(&arena_.stage);
  }
  TestStage arena_{CVector3(60, 20, 60)};
};

TEST_F(BattleE2E, AVolleyHomesOntoItsTargetAndDamagesIt) {
  CChara* a = Live(1, 0, CVector3(0, kFloorY, 40), 0);
  CChara* b = Live(2, 1, CVector3(25, kFloorY, 0), 0);
  a->SetTarget(b);
  ASSERT_EQ(a->StartShotVolley(0), 1);
  CChara* all[] = {a, b};
  int fired = 0;
  bool stepped = false;
  for (int frame = 0; frame < 300; ++frame) {
    size_t before = Shots().size();
    Pass(all, 2);
    if (Shots().size() > before) fired += int(Shots().size() - before);
    if (fired > 0 && !stepped) {
      // Once the first shot is on its way the target steps aside: only homing finds it now.
      stepped = true;
      b->Status.Position += CVector3(0, 0, -12);
      b->UpdateBoneFrames();
      b->UpdateBoneFrames();
    }
    if (frame > 60 && Shots().empty()) break;
  }
  EXPECT_GT(fired, 0);
  EXPECT_TRUE(Shots().empty()) << "every shot ended on the target or the stage";
  ASSERT_GT(a->Stats.Hits, 0u);
  // Each hit of the row's damage 6 on a fighter taking full damage from an opponent.
  const int16_t row = g_ShotTypeTable[a->ShotTypeId].Damage;
  EXPECT_EQ(b->Stats.DamageTaken, uint32_t(row) * a->Stats.Hits);
  EXPECT_FLOAT_EQ(b->Status.Life, float(b->MaxLife) - float(row) * float(a->Stats.Hits));
}

TEST_F(BattleE2E, AShotThatMissesStopsAtAWall) {
  CChara* a = Live(1, 0, CVector3(0, kFloorY, 0), 0);
  CChara* all[] = {a};
  CVector3 from(0, -10, 0), toward(0, 0, -1);
  CShot* shot = SpawnShot(&from, &toward, 0.0f, a->ShotTypeId, a, nullptr, -1);
  ASSERT_NE(shot, nullptr);
  shot->Type.DestroyOnHit = 0;  // so that it can be seen standing at the wall
  for (int frame = 0; frame < 120; ++frame) Pass(all, 1);
  ASSERT_TRUE(Alive(shot));
  EXPECT_NEAR(shot->Position.z, -60.0f + shot->Type.Radius, 1e-3f);
  EXPECT_NEAR(shot->Position.x, 0.0f, 1e-3f);
}

TEST_F(BattleE2E, AnAttackBreaksAPlacedObjectInItsWay) {
  CChara* a = Live(1, 0, CVector3(0, kFloorY, 0), 0);
  // A small object scattered just in front of the fighter (it faces -z), within its swing.
  CVector3 at = a->Status.Position + CVector3(0, 1.0f, -1.5f), toward(0, 0, 1);
  CShot* object = SpawnShot(&at, &toward, 0.0f, 112, nullptr, nullptr, -1);
  ASSERT_NE(object, nullptr);
  object->Type.Radius = 1.0f;
  ASSERT_EQ(a->StartAttack(0, 0), 1);
  CChara* all[] = {a};
  for (int frame = 0; frame < 240 && Alive(object); ++frame) {
    if (a->Status.ActionState == 6) a->Status.NextAction = 6;
    if (a->Status.ActionState == 0) a->StartAttack(0, 0);
    Pass(all, 1);
  }
  EXPECT_FALSE(Alive(object));
  EXPECT_EQ(a->Stats.PlacedShotsBroken, 1u);
}

}  // namespace
