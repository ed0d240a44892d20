// End to end on a flat arena: the sample fighter walks, boosts, brakes, steps, dashes and runs
// its three-hit combo back to neutral, driven the way the controls drive it. The checkpoints
// are worked out from the rules of each action and the sample's animation lengths.
#include <cmath>
#include <vector>

#include "action_support.h"
#include "game/battle/camera_rig.h"
#include "game/battle/stage.h"
#include "tools/sampledata/sample_fighter.h"

namespace {

using actiontest::ActionTest;

constexpr float kDt = 0.017f;

struct Sample {
  int frame;
  uint8_t state;
  uint8_t animation;
  CVector3 position;
  float magic;
};

class Journey : public ActionTest {
 protected:
  // One battle frame: the control's request, the state machine, the move with the arena clamp
  // and bone update, the animation.
  template <typename Control>
  void Run(int frames, Control control) {
    for (int i = 0; i < frames; ++i) {
      Frame();
      control();
      c_->RunAction(&rig_, &c_, 1);
      c_->MoveAndClampToStage(&c_, 1, &stage_);
      c_->UpdateAnimation();
      log_.push_back({int(log_.size()) + 1, c_->Status.ActionState, c_->Animation, c_->Status.Position,
                      c_->Status.Magic});
    }
  }
  // Runs until the fighter is neutral again (at most `limit` frames); the frames it took.
  template <typename Control>
  int RunToNeutral(int limit, Control control) {
    int n = 0;
    while (n < limit) {
      Run(1, control);
      ++n;
      if (c_->Status.ActionState == 0) break;
    }
    return n;
  }
  static int Frames(float seconds) { return int(std::ceil(seconds / kDt - 1e-3f)); }
  uint8_t Anim(uint8_t entry) const { return c_->Motion[entry]; }
  static float Seconds(uint8_t entry) { return sampledata::SampleFighterAnimationSeconds(entry); }

  CChara* c_ = nullptr;
  CameraRig rig_{};
  CStage stage_;
  std::vector<Sample> log_;
};

TEST_F(Journey, WalkBoostBrakeStepDashAndComboBackToNeutral) {
  stage_.HalfExtents = CVector3(300, 20, 300);
  c_ = Fighter(1);
  c_->Status.Position = CVector3(0, -20, 0);
  rig_.Direction = CVector3(0, 0, -1);
  rig_.Up = CVector3(0, 1, 0);
  auto none = [] {};

  // Walk ahead: the walk animation at once, speeding up with it to the walk speed.
  Run(30, [&] { c_->UpdateMovement(&rig_, 0, 0, 0); });
  EXPECT_EQ(log_[0].animation, Anim(1));
  EXPECT_EQ(log_[29].state, 0);
  float walked = log_[28].position.z - log_[29].position.z;
  EXPECT_NEAR(walked, c_->WalkSpeed * kDt, 1e-3f);  // 0.31 s of ramp are over
  EXPECT_NEAR(log_[29].position.x, 0.0f, 1e-3f);
  EXPECT_FLOAT_EQ(log_[29].position.y, -20.0f);

  // Boost: the boost animation, MP at 12 per second, the boost speed once the ramp is over.
  Run(30, [&] { c_->UpdateMovement(&rig_, 0, 1, 0); });
  EXPECT_EQ(log_[30].animation, Anim(7));
  EXPECT_NEAR(log_[59].magic, 100.0f - 30 * kDt * c_->BoostCost, 1e-3f);
  EXPECT_NEAR(log_[58].position.z - log_[59].position.z, c_->MoveSpeed * kDt, 1e-3f);

  // Let go of boost with the stick held: brake, standing still until 0.1 s before its end.
  size_t brakeStart = log_.size();
  Run(Frames(Seconds(8)) + 2, [&] { c_->UpdateMovement(&rig_, 0, 0, 0); });
  EXPECT_EQ(log_[brakeStart].animation, Anim(8));
  int still = 0;
  for (size_t i = brakeStart; i < log_.size() && log_[i].position.z == log_[brakeStart - 1].position.z; ++i) ++still;
  // The brake frame itself, then every frame whose brake time is below length - 0.1 s.
  EXPECT_NEAR(still, 1 + Frames(Seconds(8) - 0.1f), 1);
  EXPECT_EQ(log_.back().animation, Anim(1));

  // A side step right (90): the step animation, ends without a target when it has played.
  ASSERT_EQ(c_->StartStep(90), 1);
  EXPECT_EQ(c_->Animation, Anim(12));
  CVector3 before = c_->Status.Position;
  size_t stepStart = log_.size();
  int stepFrames = RunToNeutral(60, none);
  EXPECT_EQ(log_[stepStart].state, 2);
  EXPECT_NEAR(stepFrames, Frames(Seconds(12)) + 1, 1);
  CVector3 moved = c_->Status.Position - before;
  EXPECT_GT(std::fabs(moved.x), 1.0f);
  EXPECT_NEAR(moved.z, 0.0f, 1e-3f);
  // The side speed profile: 5 t below 0.2 s, 1 up to 0.3 s, (0.5 - t) x 5 after, times 90.
  float expectedSide = 0;
  for (int i = 1; i <= stepFrames - 1; ++i) {
    float t = i * kDt;
    float f = t < 0.2f ? 5 * t : (t > 0.3f ? (0.5f - t) * 5 : 1.0f);
    expectedSide += 90 * f * kDt;
  }
  EXPECT_NEAR(std::fabs(moved.x), expectedSide, 0.1f * expectedSide);

  // A boost dash straight ahead, released by the control after 0.5 s: dash start, dash end,
  // neutral once the end animation has played. MP pays 40, then 12 x 2.4 per second.
  float mpBefore = c_->Status.Magic;
  ASSERT_EQ(c_->StartBoostDash(&rig_, 0), 1);
  EXPECT_EQ(c_->Animation, Anim(9));
  size_t dashStart = log_.size();
  int dashFrames = RunToNeutral(200, [&] {
    if (c_->Status.StateTimer >= 0.5f && c_->Animation != Anim(10)) c_->ChangeAnimation(Anim(10), 1, 0);
  });
  EXPECT_EQ(log_[dashStart].state, 3);
  int released = Frames(0.5f) + 1;
  EXPECT_NEAR(dashFrames, released + Frames(Seconds(10)) + 1, 2);
  EXPECT_EQ(log_[dashStart + released].animation, Anim(10));
  EXPECT_NEAR(c_->Status.Magic, mpBefore - 40 - dashFrames * kDt * c_->BoostCost * 2.4f, 0.01f);
  EXPECT_LT(log_.back().position.z, log_[dashStart - 1].position.z - 5.0f);

  // The three-hit combo, the attack button pressed all along: each hit when the last one's
  // animation has played, the last one heavy, then 0.2 s of recovery back to neutral.
  ASSERT_EQ(c_->StartAttack(0, 0), 1);
  size_t comboStart = log_.size();
  int comboFrames = RunToNeutral(300, [&] {
    if (c_->Status.ActionState == 6) c_->Status.NextAction = 6;
  });
  std::vector<int> starts;
  std::vector<uint8_t> anims{Anim(51)};
  starts.push_back(0);
  for (size_t i = comboStart; i < log_.size(); ++i)
    if (log_[i].state == 6 && log_[i].animation != anims.back()) {
      anims.push_back(log_[i].animation);
      starts.push_back(int(i - comboStart) + 1);
    }
  ASSERT_EQ(anims.size(), 3u);
  EXPECT_EQ(anims[1], Anim(52));
  EXPECT_EQ(anims[2], Anim(53));
  EXPECT_NEAR(starts[1], Frames(Seconds(51)) + 1, 1);
  EXPECT_NEAR(starts[2] - starts[1], Frames(Seconds(52)), 1);
  EXPECT_EQ(c_->Status.AttackHitType, 5);
  EXPECT_NEAR(comboFrames - starts[2], Frames(Seconds(53)) + Frames(0.2f), 2);
  EXPECT_EQ(log_.back().state, 0);
  EXPECT_EQ(c_->Status.NextAction, 0);
}

}  // namespace
