// The running actions frame by frame: volley cadence and muzzles, the moving shot, the boost
// dash into its attack, the awakening timeline.
#include <algorithm>
#include <cmath>

#include "action_support.h"
#include "game/fighter/chara_util.h"

namespace {

using actiontest::ActionTest;
using actiontest::Shots;
using fightertest::Echoes;
using fightertest::ScriptedRandom;

struct Volley {
  std::vector<int> shotFrames;
  int endFrame = -1;
};

// Runs a volley with the shot input queued again and again until the fighter is neutral.
Volley RunVolley(CChara* c) {
  Volley v;
  size_t shots = Shots().size();
  for (int f = 1; f <= 400; ++f) {
    if (c->Status.ActionState == 1) c->Status.NextAction = 1;
    ActionTest::Frame();
    c->UpdateAnimation();
    c->RunAction(nullptr, &c, 1);
    c->UpdateBoneFrames();
    if (Shots().size() != shots) {
      shots = Shots().size();
      v.shotFrames.push_back(f);
    }
    if (c->Status.ActionState == 0) {
      v.endFrame = f;
      break;
    }
  }
  return v;
}

TEST_F(ActionTest, VolleyCadenceStopsAtTheVolleySizeWithMPLeft) {
  struct Row {
    bool awakened;
    size_t shots;
    int countdownFrames;  // frames of a 0.2 s pause at 17 ms (x 1.5 awakened)
    int finalFrames;      // the pause after the last shot, four times as long
  } rows[] = {{false, 3, 12, 48}, {true, 5, 8, 32}};
  for (const Row& r : rows) {
    CChara* c = Fighter(1);
    c->Status.Awakened = r.awakened;
    ScriptedRandom().assign(100, 4);
    ASSERT_EQ(c->StartShotVolley(0), 1);
    EXPECT_EQ(c->Animation, c->Motion[47]);
    Volley v = RunVolley(c);
    ASSERT_EQ(v.shotFrames.size(), r.shots) << r.awakened;
    // The first shot leaves at the fire margin: 0.1 s before the stance animation ends.
    float margin = Length(c, 47) - c->VolleyInterval2;
    EXPECT_NEAR(v.shotFrames[0] * 0.017f, margin, 0.018f);
    // The second waits for the same margin in the fire animation; the later ones follow the
    // pause at once (one frame for the chain).
    for (size_t i = 2; i < r.shots; ++i)
      EXPECT_NEAR(v.shotFrames[i] - v.shotFrames[i - 1], r.countdownFrames + 1, 1) << i;
    EXPECT_NEAR(v.endFrame - v.shotFrames.back(), r.finalFrames, 1);
    EXPECT_FLOAT_EQ(c->Status.Magic, 100.0f - float(r.shots) * c->ShotCost);
    EXPECT_EQ(c->Status.NextAction, 0);
  }
}

TEST_F(ActionTest, VolleyAimsTiltsAndAlternatesMuzzles) {
  // Without a target: (rand() % 8) - 4 degrees about each axis.
  struct Row {
    int x, y, z;
    float minAngle, maxAngle;
  } rows[] = {{4, 4, 4, 0, 1e-3f}, {0, 7, 0, 4.0f, 7.0f}, {7, 4, 4, 2.9f, 3.1f}};
  for (const Row& r : rows) {
    CChara* c = Fighter(1);
    Shots().clear();
    ScriptedRandom().assign({99, r.x, r.y, r.z});
    c->StartShotVolley(0);
    RunVolley(c);
    ASSERT_FALSE(Shots().empty());
    const auto& s = Shots()[0];
    ASSERT_TRUE(s.hasDirection);
    EXPECT_EQ(s.target, nullptr);
    CVector3 ahead(0, 0, -1);
    float a = s.direction.AngleTo(&ahead);
    EXPECT_GE(a, r.minAngle);
    EXPECT_LE(a, r.maxAngle);
  }

  // With a target the shot flies at it from bone point 0; the alternating kind switches
  // between the first two bone points, and a figure with one bone point shoots from its centre.
  struct Muzzle {
    uint8_t kind, bonePoints;
  } muzzles[] = {{0, 2}, {1, 2}, {1, 1}};
  for (const Muzzle& m : muzzles) {
    CChara* c = Fighter(3);
    Opponent(c, 30, false);
    c->VolleyKind = m.kind;
    c->BonePointCount = m.bonePoints;
    Shots().clear();
    ScriptedRandom().assign(100, 99);
    c->StartShotVolley(0);
    c->UpdateBoneFrames();
    // Hold the aim so the shots leave from one pose.
    c->Status.NextAction = 1;
    while (Shots().size() < 2 && c->Status.ActionState == 1) {
      c->Status.NextAction = 1;
      Frame();
      c->AnimTime = std::max(c->AnimTime, c->GetAnimationLength());
      c->RunAction(nullptr, &c, 1);
    }
    ASSERT_GE(Shots().size(), 2u);
    EXPECT_FALSE(Shots()[0].hasDirection);
    EXPECT_EQ(Shots()[0].target, c->Target);
    CVector3 p0 = GetBonePoint(c, 0), p1 = GetBonePoint(c, 1), centre = GetCharaCentre(c);
    auto same = [](const CVector3& a, const CVector3& b) { return (a - b).Length() < 1e-4f; };
    if (m.kind == 0) {
      EXPECT_TRUE(same(Shots()[0].position, p0));
      EXPECT_TRUE(same(Shots()[1].position, p0));
    } else if (m.bonePoints == 2) {
      EXPECT_TRUE(same(Shots()[0].position, p1));
      EXPECT_TRUE(same(Shots()[1].position, p0));
    } else {
      EXPECT_TRUE(same(Shots()[0].position, centre));
    }
  }
}

TEST_F(ActionTest, MovingShotFiresAtTheEndOfItsPoseAndRunsOn) {
  CChara* c = Fighter(1);
  Opponent(c, 60, false);
  ScriptedRandom().assign(10, 4);
  ASSERT_TRUE(c->StartChargedShot());
  EXPECT_EQ(c->Status.ActionState, 24);
  EXPECT_EQ(c->Animation, c->Motion[50]);
  float pose = c->GetAnimationLength();
  int shotFrame = -1, runFrame = -1;
  for (int f = 1; f <= 120 && runFrame < 0; ++f) {
    Frame();
    c->UpdateAnimation();
    c->UpdateMovingShot();
    if (shotFrame < 0 && !Shots().empty()) {
      shotFrame = f;
      EXPECT_EQ(c->Status.ActionState, 0);
      EXPECT_FLOAT_EQ(c->Status.Magic, 90.0f);
      EXPECT_EQ(c->Status.VolleyShots, 1);
    }
    if (c->Animation == c->Motion[1]) runFrame = f;
  }
  EXPECT_NEAR(shotFrame * 0.017f, pose, 0.018f);
  // 0.2 s after the shot the fighter runs on at full speed.
  EXPECT_NEAR(runFrame - shotFrame, 12, 1);
  EXPECT_FLOAT_EQ(c->AnimTime, c->GetAnimationLength());

  // Steering turns the aim toward a target off to the side, and lets go without one.
  CChara* s = Fighter(5);
  CChara* o = Opponent(s, 30, false);
  o->Status.Position = CVector3(15, 0, -26);
  ASSERT_TRUE(s->StartChargedShot());
  Frame();
  EXPECT_FALSE(s->SteerChargedShot());
  EXPECT_NE(s->Status.AimAngle, 0.0f);
  s->Target = nullptr;
  float before = std::fabs(s->Status.AimAngle);
  EXPECT_TRUE(s->SteerChargedShot());
  EXPECT_LT(std::fabs(s->Status.AimAngle), before);
}

TEST_F(ActionTest, AimFollowsATargetWithinLimitsAndDecaysOtherwise) {
  struct Row {
    const char* name;
    CVector3 target;  // position of the target; the fighter is at the origin facing -z
    uint8_t state;
    bool follows;
  } rows[] = {
      {"slightly up and right", CVector3(5, 6, -30), 0, true},
      {"behind", CVector3(0, 0, 30), 0, false},
      {"in a hit reaction", CVector3(5, 6, -30), 11, false},
  };
  for (const Row& r : rows) {
    CChara* c = Fighter(1);
    CChara* o = Opponent(c, 30, false);
    o->Status.Position = r.target;
    c->Status.ActionState = r.state;
    c->Status.AimVector = CVector3(1, 1, 0);
    for (int f = 0; f < 30; ++f) {
      Frame();
      c->UpdateAim();
    }
    if (r.follows)
      EXPECT_GT(c->Status.AimVector.Length(), 3.0f) << r.name;
    else
      EXPECT_LT(c->Status.AimVector.Length(), 0.2f) << r.name;
  }
}

TEST_F(ActionTest, HomingDashEndsInTheDashAttackOrWithoutIt) {
  for (bool disabled : {false, true}) {
    CChara* c = Fighter(1);
    Opponent(c, 10, false);
    c->Status.DisabledActions = disabled ? uint32_t(kDisableSpecialAttacks) : 0u;
    ASSERT_EQ(c->StartBoostDash(nullptr, -1), 1);
    EXPECT_FLOAT_EQ(c->Status.Magic, 60.0f);  // weight class 0 pays 40
    int f = 0;
    while (c->Status.ActionState == 3 && f < 200) {
      ++f;
      // The control turns the arrival into the dash-attack turn.
      if (c->Animation == c->Motion[10]) c->ChangeAnimation(c->Motion[64], 1, 0);
      c->Status.Position = CVector3();  // keep the gap: the dash flies on the spot
      Step(c);
    }
    if (disabled) {
      EXPECT_EQ(c->Status.ActionState, 0);
    } else {
      EXPECT_EQ(c->Status.ActionState, 6);
      EXPECT_EQ(c->Animation, c->Motion[65]);
      EXPECT_EQ(c->Status.AttackIndex, 13);
      EXPECT_EQ(c->Status.Attack, 1);
      EXPECT_EQ(c->Status.AttackHitType, 5);
    }
    // It ends once the turn has played and the arrival timer passed 0.15 s.
    EXPECT_NEAR(f * 0.017f, Length(c, 64) + 0.017f, 0.035f);
  }

  // A straight dash drains MP at BoostCost x 2.4 per second and moves along the facing.
  CChara* c = Fighter(3);
  ASSERT_EQ(c->StartBoostDash(nullptr, 0), 1);
  for (int f = 0; f < 10; ++f) Step(c);
  EXPECT_NEAR(c->Status.Magic, 60.0f - 10 * 0.017f * c->BoostCost * 2.4f, 1e-3f);
  EXPECT_LT(c->Status.Position.z, 0.0f);
  EXPECT_NEAR(c->Status.Position.x, 0.0f, 1e-3f);
}

TEST_F(ActionTest, AwakeningTimeline) {
  CChara* c = Fighter(1);
  c->Status.AwakeningGauge = 100;
  c->AwakenedFormChara = 1;
  std::vector<int> alpha;
  int formFrame = -1, doneFrame = -1, poseFrame = -1;
  for (int f = 1; f <= 200 && doneFrame < 0; ++f) {
    Frame();
    c->UpdateAnimation();
    size_t echoes = Echoes().size();
    int r = f == 1 ? c->UpdateAwakening() : c->RunAction(nullptr, &c, 1);
    if (f <= 13) alpha.push_back(c->Status.EventCamera.DarkenAlpha);
    if (poseFrame < 0 && c->Animation == c->Motion[18]) poseFrame = f;
    for (size_t i = echoes; i < Echoes().size(); ++i)
      if (Echoes()[i].what == "ChangeCharaData") formFrame = f;
    if (r) doneFrame = f;
  }
  for (int i = 0; i < 12; ++i) EXPECT_EQ(alpha[i], 16 * (i + 1)) << i;
  EXPECT_EQ(alpha[12], 192);
  EXPECT_EQ(poseFrame, 12);
  // The form changes when the awakening timer reaches 1 s (from the frame the darkening is full).
  EXPECT_NEAR((formFrame - 12 + 1) * 0.017f, 1.0f, 0.018f);
  // Done 1.5 s on the timer: the pose (0.48 s) has long finished, so about 0.5 s after.
  EXPECT_NEAR((doneFrame - formFrame) * 0.017f, 0.5f, 0.018f);
  EXPECT_EQ(c->Status.Awakened, 1);
  EXPECT_FLOAT_EQ(c->Status.InvincibleTime, 0.4f);
  EXPECT_EQ(c->Stats.Awakenings, 1u);
  EXPECT_EQ(c->Status.EventCamera.DarkenAlpha, 0);
  EXPECT_EQ(c->Status.EventCamera.Active, 0);
  EXPECT_EQ(c->Status.ActionState, 0);

  // A darkening left part-way by a fade-out (steps of 12) stops at 192 instead of wrapping.
  CChara* d = Fighter(3);
  d->Status.AwakeningGauge = 100;
  d->Status.EventCamera.DarkenAlpha = 180;
  Frame();
  d->UpdateAwakening();
  EXPECT_EQ(d->Status.EventCamera.DarkenAlpha, 192);
  EXPECT_EQ(d->Animation, d->Motion[18]);
}

}  // namespace
