// Shots against an in-memory floor and wall: which side of a face stops a shot, where it stops,
// beams cut rather than moved, the hit effect's cooldown, the floor and arena-box ends without
// a collision mesh, and a held shot gliding out in front of its owner.
#include <cmath>

#include "contact_support.h"
#include "engine/app.h"

namespace {

using contacttest::ContactTest;
using contacttest::TestStage;

constexpr float kWallZ = -20.0f;

// Each row fires type 0 (radius 0.5) at the wall at z = -20, whose face turns back only shots
// moving in -z. Against it, from -15 with step -10, the shot would reach -25, so it stops at -20 +
// 0.5 = -19.5. Along it, from -25 with step +10, the shot passes to -15. A shot that falls short
// moves the full step, from -5 to -15.
TEST_F(ContactTest, AShotStopsInFrontOfAFaceItEntersAndPassesOneItLeaves) {
  TestStage t(CVector3(100, 100, 100));
  t.WallZ(kWallZ, 50, true);
  struct Row {
    const char* name;
    CVector3 from, step;
    bool stops;
    CVector3 expected;
  } rows[] = {
      {"against the normal: stops a radius in front", {0, 0, -15}, {0, 0, -10}, true, {0, 0, kWallZ + 0.5f}},
      {"along the normal: passes", {0, 0, -25}, {0, 0, 10}, false, {0, 0, -15}},
      {"short of the wall: moves", {0, 0, -5}, {0, 0, -10}, false, {0, 0, -15}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CShot* shot = Fire(0, r.from, r.step);  // radius 0.5, ends on contact
    ASSERT_NE(shot, nullptr);
    // With DestroyOnHit cleared, the shot survives HitStage, so its Position and Step can still be
    // read after the call.
    shot->Type.DestroyOnHit = 0;
    // Step is set explicitly so that HitStage moves the shot by exactly the row's step.
    shot->Step = r.step;
    EXPECT_EQ(shot->HitStage(&t.stage), r.stops);
    EXPECT_NEAR((shot->Position - r.expected).Length(), 0.0f, 1e-4f);
    // A moving shot keeps its step even when stopped; only its Position is pulled back. A beam
    // behaves differently in the next test.
    EXPECT_TRUE(contacttest::Same(shot->Step, r.step)) << "the step is kept";
    shot->Destroy();
  }
}

// Type 4 is a beam of radius 2. Its Step is a length from the root, not a move. A step of -40 from
// z 0 is cut to -20 + 2 = -18, and Position stays at the root.
TEST_F(ContactTest, ABeamIsCutAtTheWallNotMoved) {
  TestStage t(CVector3(100, 100, 100));
  t.WallZ(kWallZ, 50, true);
  const CVector3 root(0, 0, 0);
  CShot* beam = Fire(4, root, CVector3(0, 0, -1));  // radius 2, not attached to anyone
  ASSERT_NE(beam, nullptr);
  ASSERT_EQ(beam->Type.DestroyOnHit, 0);
  beam->Step = CVector3(0, 0, -40);
  EXPECT_TRUE(beam->HitStage(&t.stage));
  EXPECT_TRUE(contacttest::Same(beam->Position, root));
  EXPECT_NEAR(beam->Step.z, kWallZ + 2.0f, 1e-4f);
  EXPECT_TRUE(Alive(beam));
  beam->Destroy();
}

TEST_F(ContactTest, TheStageHitEffectRepeatsAtMostEveryInterval) {
  TestStage t(CVector3(100, 100, 100));
  t.WallZ(kWallZ, 50, true);
  struct Row {
    const char* name;
    float interval;
    int effects;  // over 30 passes of 17 ms
  } rows[] = {{"every pass without an interval", 0.0f, 30}, {"every 0.2 s", 0.2f, 3}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CShot* shot = Fire(0, CVector3(0, 0, -15), CVector3(0, 0, -1));
    ASSERT_NE(shot, nullptr);
    shot->Type.DestroyOnHit = 0;
    shot->Type.RehitInterval = r.interval;
    const int16_t effect = shot->Type.HitEffect;
    // LiveEffects takes an unsigned id, so a negative HitEffect is ruled out before the cast.
    ASSERT_GE(effect, 0);
    const int before = LiveEffects(uint16_t(effect));
    for (int pass = 0; pass < 30; ++pass) {
      Frame();
      // Slot 32 of RehitTimer is the one HitStage reads for the stage. The test ages it by one
      // frame's seconds itself, and only while it is still positive.
      if (shot->RehitTimer[32] > 0.0f) shot->RehitTimer[32] -= GetFrameSeconds();
      // Each pass steps 10 into the wall again from the stop point at -19.5.
      shot->Step = CVector3(0, 0, -10);
      EXPECT_TRUE(shot->HitStage(&t.stage));
      EXPECT_NEAR(shot->Position.z, kWallZ + 0.5f, 1e-4f) << "placed back at the wall every pass";
    }
    EXPECT_EQ(LiveEffects(uint16_t(effect)) - before, r.effects);
    shot->Destroy();
  }
}

// Without a mesh, the floor lies at -HalfExtents.y = -30 and the box at ±50 in x. Types 16 and 20
// end once they go below -30; type 32 ends once x passes 50, for example 45 + 10 = 55. Type 0
// ignores both rules.
TEST_F(ContactTest, WithoutACollisionMeshOnlyTheFloorAndBoxRulesEndShots) {
  CStage open;
  open.HalfExtents = CVector3(50, 30, 50);
  struct Row {
    const char* name;
    uint8_t id;
    CVector3 from, step;
    bool ends;
  } rows[] = {
      {"16 reaches the floor", 16, {0, -10, 0}, {0, -25, 0}, true},
      {"20 reaches the floor", 20, {0, -25, 0}, {0, -10, 0}, true},
      {"32 reaches the box", 32, {45, 0, 0}, {10, 0, 0}, true},
      {"0 flies through the floor", 0, {0, -25, 0}, {0, -10, 0}, false},
      {"32 inside the box", 32, {0, 0, 0}, {10, 0, 0}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CShot* shot = Fire(r.id, r.from, r.step);
    ASSERT_NE(shot, nullptr);
    shot->Step = r.step;
    EXPECT_EQ(shot->HitStage(&open), r.ends);
    // A shot that ends is gone after HitStage, so only the surviving ones are destroyed by hand.
    EXPECT_EQ(Alive(shot), !r.ends);
    if (Alive(shot)) shot->Destroy();
    ClearShots();  // the follow-up blasts
  }

  // The same shots against a real floor: 0 stops on it and ends, 32 ends at its first contact.
  TestStage t(CVector3(50, 30, 50));
  // With a real floor at y -30, both type 0 and type 32 end at -35. These shots are not destroyed
  // by hand, because HitStage has already ended them.
  t.Floor(-30, 60);
  for (uint8_t id : {0, 32}) {
    SCOPED_TRACE(int(id));
    CShot* shot = Fire(id, CVector3(0, -25, 0), CVector3(0, -1, 0));
    ASSERT_NE(shot, nullptr);
    shot->Step = CVector3(0, -10, 0);
    EXPECT_TRUE(shot->HitStage(&t.stage));
    EXPECT_FALSE(Alive(shot));
  }
}

// The held type 14 has radius 0 and never meets the stage. It sits at the owner's centre plus its
// velocity turned by the owner's yaw, pushed out 6 units per second of age and capped at 6. At age
// 0.5 it is 3 out; at age 2 it is still 6 out.
TEST_F(ContactTest, AHeldShotGlidesOutInFrontOfItsOwner) {
  CChara* owner = Standing(1, 0, CVector3(10, 0, 10));
  owner->Status.Rotation = CVector3(0, 90, 0);
  CShot* shot = Fire(14, CVector3(), CVector3(0, 0, -1), owner, nullptr);
  ASSERT_NE(shot, nullptr);
  ASSERT_EQ(shot->Type.Radius, 0.0f);
  CVector3 centre;
  owner->GetCenter(&centre);
  CMatrix turn;
  turn.SetRotationXY(owner->Status.Rotation);
  const CVector3 out = shot->Velocity.Transform(turn);
  for (float age : {0.0f, 0.5f, 1.0f, 2.0f}) {
    SCOPED_TRACE(age);
    // Age is expressed by lowering the remaining lifetime below the table value.
    shot->Type.Lifetime = g_ShotTypeTable[14].Lifetime - age;
    // With no stage, HitStage reports no hit but still places the held shot.
    EXPECT_FALSE(shot->HitStage(nullptr));
    float reach = std::fmin(age, 1.0f) * 6.0f;
    EXPECT_NEAR((shot->Position - (centre + out * reach)).Length(), 0.0f, 1e-4f);
  }
  shot->Destroy();
}

}  // namespace
