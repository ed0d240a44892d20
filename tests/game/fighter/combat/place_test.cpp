// The guard start's facing, turning toward the target, the flying fighter's slide, and the
// get-up and respawn-drop steps.
#include <cmath>

#include "combat_support.h"
#include "game/battle/camera_rig.h"
#include "game/fighter/chara_action.h"
#include "game/fighter/chara_util.h"

namespace {

using chara_action::TurnedAboutY;
using combattest::CombatTest;

constexpr float kDt = 0.017f;  // the fixture's frame

// The guard faces along the camera's yaw plus the stick angle when there is a camera and the
// angle is not negative; without a camera, along the fighter's yaw turned by the angle.
TEST_F(CombatTest, GuardFacesByCameraAndAngle) {
  CameraRig rig{};
  rig.Angles.y = 90;
  struct Row {
    const char* name;
    bool withRig;
    float angle, expectedYaw;
  } rows[] = {
      {"camera, angle 0", true, 0, 90},
      {"camera, angle 45", true, 45, 135},
      {"camera, negative angle: the fighter's yaw", true, -1, 30},
      {"no camera, angle 0: the fighter's yaw", false, 0, 30},
      {"no camera, angle 45", false, 45, 75},
      {"no camera, negative angle", false, -60, -30},
  };
  for (const Row& r : rows) {
    CChara* c = At(1, 0, CVector3());
    c->Status.Rotation.y = 30;
    c->Status.Momentum = CVector3(1, 0, 0);
    ASSERT_TRUE(c->StartGuard(r.withRig ? &rig : nullptr, 0, r.angle)) << r.name;
    CVector3 want = TurnedAboutY(CVector3(0, 0, -1), r.expectedYaw);
    EXPECT_NEAR((c->Status.Guard.Direction - want).Length(), 0, 1e-4f) << r.name;
    EXPECT_EQ(c->Status.ActionState, 23) << r.name;
    EXPECT_EQ(c->Status.Momentum.Length(), 0.0f) << r.name;
    Drop({c});
  }
  // Keep leaves the momentum; a move's own guard is not replaced.
  CChara* c = At(1, 0, CVector3());
  c->Status.Momentum = CVector3(1, 0, 0);
  ASSERT_TRUE(c->StartGuard(nullptr, 1, 0));
  EXPECT_EQ(c->Status.Momentum.x, 1.0f);
  c->Status.ActionState = 13;
  c->Status.Guard.Kind = uint8_t(c->GuardKind + 1);
  EXPECT_FALSE(c->StartGuard(nullptr, 0, 0));
  EXPECT_EQ(c->Status.ActionState, 13);
}

// Yaw and pitch turn toward the target at 300 degrees a second, and stop on it.
TEST_F(CombatTest, FaceTargetTurnsAtItsRate) {
  CChara* c = At(1, 0, CVector3());
  CChara* t = At(2, 1, CVector3(-10, 10, 0));  // left (yaw 90) and 45 degrees up
  c->FaceTarget();
  EXPECT_EQ(c->Status.Rotation.y, 0.0f) << "no target, no turn";
  c->Target = t;
  c->FaceTarget();
  EXPECT_NEAR(std::fabs(c->Status.Rotation.y), 300 * kDt, 1e-3f);
  EXPECT_NEAR(c->Status.Rotation.x, 300 * kDt, 1e-3f);
  for (int i = 0; i < 30; ++i) c->FaceTarget();
  CVector3 facing = TurnedAboutY(CVector3(0, 0, -1), c->Status.Rotation.y);
  EXPECT_NEAR(facing.x, -1, 1e-3f);
  EXPECT_NEAR(c->Status.Rotation.x, 45, 1e-3f);
}

// A blown-away fighter turns its back (kind 8) or its front (kind 9) into the flight at
// 500 degrees a second, pitches against its momentum and moves with it.
TEST_F(CombatTest, KnockbackSlideTurnsIntoTheFlight) {
  struct Row {
    const char* name;
    uint8_t kind;
    CVector3 momentum;
    CVector3 faced;      // the fighter's facing once turned
    float pitch;         // its pitch once turned, in [0, 360)
  } rows[] = {
      {"back first to +x", 8, {1, 0, 0}, {-1, 0, 0}, 0},
      {"front first to +x", 9, {1, 0, 0}, {1, 0, 0}, 0},
      {"back first to -z", 8, {0, 0, -1}, {0, 0, 1}, 0},
      {"back first, falling", 8, {0.6f, -0.8f, 0}, {-1, 0, 0}, 53.1301f},
      {"front first, rising", 9, {0, 0.6f, 0.8f}, {0, 0, 1}, 323.1301f},
  };
  for (const Row& r : rows) {
    CChara* c = At(1, 0, CVector3());
    c->Status.ReactionKind = r.kind;
    c->Status.Momentum = r.momentum;
    c->Status.KnockSpeed = 50;
    c->UpdateKnockbackSlide();
    EXPECT_LE(std::fabs(c->Status.Rotation.y), 500 * kDt + 1e-3f) << r.name;
    EXPECT_NEAR((c->Status.FrameMotion - r.momentum * (50 * kDt)).Length(), 0, 1e-4f) << r.name;
    float yaws[2];
    for (int i = 0; i < 60; ++i) {
      c->UpdateKnockbackSlide();
      yaws[i % 2] = c->Status.Rotation.y;
    }
    CVector3 facing = TurnedAboutY(CVector3(0, 0, -1), c->Status.Rotation.y);
    EXPECT_NEAR((facing - r.faced).Length(), 0, 0.01f) << r.name;
    EXPECT_NEAR(yaws[0], yaws[1], 0.01f) << r.name << ": the yaw settles";
    EXPECT_NEAR(c->Status.Rotation.x, r.pitch, 1e-2f) << r.name;
    Drop({c});
  }
}

// The get-up waits for its animation, then 0.05 s, and ends with 0.7 s of invincibility.
TEST_F(CombatTest, GetUpEndsAfterItsAnimationAndAMoment) {
  CChara* c = At(1, 0, CVector3());
  c->Status.ActionState = 10;
  c->ChangeAnimation(c->Motion[19], 1, 1);
  c->AnimTime = 0;
  EXPECT_FALSE(c->UpdateGetUp());
  EXPECT_EQ(c->Status.StateTimer, 0.0f);
  c->AnimTime = c->GetAnimationLength();
  EXPECT_FALSE(c->UpdateGetUp());  // 0.017
  EXPECT_FALSE(c->UpdateGetUp());  // 0.034
  EXPECT_EQ(c->Status.InvincibleTime, 0.0f);
  EXPECT_TRUE(c->UpdateGetUp());  // 0.051
  EXPECT_FLOAT_EQ(c->Status.InvincibleTime, 0.7f);
}

// The drop falls faster as its animation runs (1.8 times awakened) and ends at height 0.
TEST_F(CombatTest, RespawnDropFallsToTheFloor) {
  struct Row {
    const char* name;
    float y, ratio;
    uint8_t awakened;
    bool ends;
  } rows[] = {
      {"start of the animation", 30, 0, 0, false},
      {"half way", 30, 0.5f, 0, false},
      {"half way, awakened", 30, 0.5f, 1, false},
      {"at the floor", 0, 0.5f, 0, true},
      {"below the floor", -1, 1, 0, true},
  };
  for (const Row& r : rows) {
    CChara* c = At(1, 0, CVector3(0, r.y, 0));
    c->Status.ActionState = 17;
    c->Status.Awakened = r.awakened;
    c->ChangeAnimation(c->Motion[6], 1, 1);
    c->AnimTime = r.ratio * c->GetAnimationLength();
    EXPECT_EQ(c->UpdateRespawnDrop(), r.ends) << r.name;
    EXPECT_EQ(c->Animation, c->Motion[6]) << r.name;
    const float fall = kDt * r.ratio * c->WalkSpeed * (r.awakened ? 1.8f : 1.0f);
    EXPECT_NEAR(c->Status.FrameMotion.y, -fall, 1e-5f) << r.name;
    Drop({c});
  }
}

}  // namespace
