// Locomotion: the boost threshold and drain, the brake, strafing and its animations, the
// awakened speed.
#include <vector>

#include "action_support.h"
#include "engine/effect.h"
#include "game/battle/camera_rig.h"

namespace {

using actiontest::ActionTest;

class MoveTest : public ActionTest {
 protected:
  MoveTest() {
    rig_.Direction = CVector3(0, 0, -1);
    rig_.Up = CVector3(0, 1, 0);
  }
  // One frame of movement; the distance moved this frame.
  float Move(CChara* c, const CameraRig* rig, float angle, int boost) {
    Frame();
    c->UpdateAnimation();
    c->UpdateMovement(rig, angle, boost, 0);
    float d = c->Status.FrameMotion.Length();
    c->Status.Position += c->Status.FrameMotion;
    c->Status.FrameMotion = CVector3();
    return d;
  }
  // The animation of motion entry e, played through (the ramp at full speed).
  void Playing(CChara* c, uint8_t entry) {
    c->ChangeAnimation(c->Motion[entry], 1, 1);
    c->AnimTime = c->GetAnimationLength();
  }
  CameraRig rig_{};
};

TEST_F(MoveTest, BoostStartsOnlyAboveTenMPAndRunsDownToZero) {
  // A boost starts only above 10 MP; once running it goes on above 0 MP, or above 1 MP when
  // the camera steers and nothing is locked on.
  struct Row {
    bool rig, target, running;
    float magic;
    bool boosts;
  } rows[] = {{false, true, false, 10.0f, false}, {false, true, false, 10.5f, true},
              {true, true, false, 10.0f, false},  {true, true, false, 10.5f, true},
              {true, false, false, 10.0f, false}, {true, false, false, 10.5f, true},
              {false, true, true, 0.05f, true},   {true, true, true, 0.05f, true},
              {true, false, true, 1.0f, false},   {true, false, true, 1.05f, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "rig " << r.rig << " target " << r.target << " running " << r.running
                                      << " MP " << r.magic);
    CChara* c = Fighter(1);
    if (r.target) Opponent(c, 100, false);
    if (r.running) Playing(c, 7);
    c->Status.Magic = r.magic;
    Move(c, r.rig ? &rig_ : nullptr, 0, 1);
    EXPECT_EQ(c->Animation == c->Motion[7], r.boosts);
    EXPECT_EQ(c->Status.Magic < r.magic, r.boosts);
  }
  // A running boost drains to 0 (12 MP per second), then brakes.
  CChara* c = Fighter(3);
  Opponent(c, 1000, false);
  c->Status.Magic = 10.5f;
  int frames = 0;
  while (c->Animation == c->Motion[7] || frames == 0) {
    Move(c, nullptr, 0, 1);
    if (++frames > 100) break;
  }
  EXPECT_EQ(c->Status.Magic, 0.0f);
  EXPECT_EQ(frames, 53);  // 10.5 / (12 x 0.017) = 51.5: 52 frames of boost, then the brake
  EXPECT_EQ(c->Animation, c->Motion[8]);
}

// A boost leaves a trail effect every 0.2 s: the twelfth frame of 17 ms is the first past it.
TEST_F(MoveTest, BoostLeavesATrailEveryFifthOfASecond) {
  ASSERT_TRUE(LoadEffectFromFile("Effect\\test.efc", 3, false, ""));  // the fixture's placeholder
  CChara* c = Fighter(1);
  Opponent(c, 1000, false);
  std::vector<int> trailFrames;
  for (int f = 1; f <= 36; ++f) {
    size_t echoes = fightertest::Echoes().size();
    Move(c, nullptr, 0, 1);
    for (size_t i = echoes; i < fightertest::Echoes().size(); ++i) {
      const fightertest::Echo& e = fightertest::Echoes()[i];
      if (e.what == "SpawnEffect" && e.args[4] == 3) trailFrames.push_back(f);
    }
  }
  EXPECT_EQ(trailFrames, (std::vector<int>{12, 24, 36}));
  DestroyAllEffects();
  ReleaseEffect(3);
}

TEST_F(MoveTest, BrakeHoldsTheFighterUntilItsLastTenthOfASecond) {
  CChara* c = Fighter(1);
  Opponent(c, 100, false);
  c->ChangeAnimation(c->Motion[8], 1, 1);
  float brake = c->GetAnimationLength();
  float movedAt = -1;
  for (int f = 0; f < 40 && movedAt < 0; ++f) {
    Frame();
    c->UpdateAnimation();
    float t = c->AnimTime;
    c->UpdateMovement(nullptr, 0, 0, 0);
    if (c->Status.FrameMotion.Length() > 0) movedAt = t;
    c->Status.FrameMotion = CVector3();
  }
  // It moves (and walks on) from the first frame within 0.1 s of the brake's end.
  EXPECT_GE(movedAt, brake - 0.1f - 1e-4f);
  EXPECT_LT(movedAt, brake - 0.1f + 0.017f);
  EXPECT_EQ(c->Animation, c->Motion[1]);
}

TEST_F(MoveTest, StrafesAroundTheNearTargetAtHalfSpeed) {
  struct Row {
    float angle;
    int entry;
  } rows[] = {{0, 1}, {44.9f, 1}, {45, 2}, {90, 2}, {135, 4}, {180, 4}, {225, 3}, {270, 3}, {315, 1}, {359, 1}};
  for (const Row& r : rows) {
    CChara* c = Fighter(1);
    Opponent(c, 10, true);
    Playing(c, r.entry);
    float d = Move(c, &rig_, r.angle, 1);  // no boosting while near
    EXPECT_EQ(c->Animation, c->Motion[r.entry]) << r.angle;
    EXPECT_NEAR(d, c->WalkSpeed * 0.017f * 0.5f, 1e-4f) << r.angle;
  }
  // Case C (no rig) strafes the same way, and does nothing without a target.
  CChara* c = Fighter(3);
  Opponent(c, 10, true);
  Playing(c, 2);
  EXPECT_NEAR(Move(c, nullptr, 90, 0), c->WalkSpeed * 0.017f * 0.5f, 1e-4f);
  EXPECT_EQ(c->Animation, c->Motion[2]);
  CChara* alone = Fighter(5);
  EXPECT_EQ(Move(alone, nullptr, 0, 1), 0.0f);
  EXPECT_EQ(alone->Animation, alone->Motion[0]);
}

TEST_F(MoveTest, AwakenedWalksAndBoostsFasterAndTheRampStartsAtZero) {
  struct Row {
    bool awakened;
    int boost;
    uint8_t entry;
    float speed;  // per second, with the ramp at 1
  } rows[] = {{false, 0, 1, 12}, {true, 0, 1, 12 * 1.8f}, {false, 1, 7, 30}, {true, 1, 7, 30 * 1.8f}};
  for (const Row& r : rows) {
    CChara* c = Fighter(1);
    c->Status.Awakened = r.awakened;
    Playing(c, r.entry);
    c->AnimTime = c->GetAnimationLength() + 1;  // the clamp brings it back to the length
    float d = Move(c, &rig_, 0, r.boost);
    EXPECT_NEAR(d, r.speed * 0.017f, 1e-3f) << r.awakened << r.boost;
  }
  // From a standstill the walk ramps up with its animation.
  CChara* c = Fighter(3);
  Move(c, &rig_, 0, 0);
  EXPECT_EQ(c->Animation, c->Motion[1]);
  float first = Move(c, &rig_, 0, 0);
  float later = Move(c, &rig_, 0, 0);
  EXPECT_GT(later, first);
}

}  // namespace
