// The chase camera, the orbit placement and the round-end camera.
#include <cmath>

#include "../action/action_support.h"

namespace {

using actiontest::ActionTest;

float Distance(const CVector3& a, const CVector3& b) { return (a - b).Length(); }

TEST_F(ActionTest, ChaseCameraLagLimitAndSmoothing) {
  CChara* c = Fighter(0);
  CChara* o = Opponent(c, 30, false);
  (void)o;
  CameraRig rig{};
  // Start the eye where the goal will be, then move the fighter 10 ahead.
  c->SnapChaseCamera(&rig, nullptr);
  CVector3 before = rig.Eye;
  c->Status.Position += CVector3(0, 0, -10);
  o->Status.Position += CVector3(0, 0, -10);
  Frame();
  c->UpdateChaseCamera(&rig, nullptr);
  EXPECT_NEAR(Distance(rig.GoalEye, before), 10.0f, 1e-3f);
  EXPECT_LE(Distance(rig.Eye, rig.GoalEye), 4.0f + 1e-4f) << "the lag limit";
  float lag = Distance(rig.Eye, rig.GoalEye);
  Frame();
  c->UpdateChaseCamera(&rig, nullptr);
  EXPECT_NEAR(Distance(rig.Eye, rig.GoalEye), lag * (1.0f - 5.0f * 0.017f), 1e-3f) << "eased at rate 5";
}

TEST_F(ActionTest, ChaseCameraGoals) {
  CChara* c = Fighter(0);
  CameraRig rig{};
  CVector3 centre;
  c->GetCenter(&centre);
  // Without a target: 12 behind by the player's angles.
  rig.Angles = CVector3(0, 90, 0);
  c->SnapChaseCamera(&rig, nullptr);
  EXPECT_NEAR(Distance(rig.GoalEye, centre), 12.0f, 1e-3f);
  EXPECT_NEAR(rig.GoalLookAt.x, centre.x, 1e-4f);
  // With a target straight above: the up vector falls back to (0, 0, 1).
  CChara* o = Fighter(1, 1);
  o->Status.Position = c->Status.Position + CVector3(0, 50, 0);
  c->Target = o;
  Frame();
  c->UpdateChaseCamera(&rig, nullptr);
  EXPECT_EQ(rig.Up.x, 0.0f);
  EXPECT_EQ(rig.Up.y, 0.0f);
  EXPECT_EQ(rig.Up.z, 1.0f);
  // The eye never goes below 3 above the fighter's feet.
  EXPECT_GE(rig.GoalEye.y, c->Status.Position.y + 3.0f - 1e-4f);
  // A target ahead on the level: up is world up, the yaw faces it.
  o->Status.Position = c->Status.Position + CVector3(0, 0, -30);
  Frame();
  c->UpdateChaseCamera(&rig, nullptr);
  EXPECT_NEAR(rig.Up.y, 1.0f, 1e-5f);
  EXPECT_NEAR(rig.Angles.y, 0.0f, 1e-3f);
}

TEST_F(ActionTest, OrbitPlacement) {
  CChara* c = Fighter(0);
  c->Status.Position = CVector3(10, 0, 0);
  CVector3 offset(0, 5, 0);
  struct Row {
    const char* name;
    float pitch, pitchOffset, angle;
    int roll;
    float upY;  // expected up.y
  } rows[] = {
      {"level, no roll", 0, 0, 180, 0, 1},
      {"level, roll", 0, 0, 0, 1, 1},
      {"over the top without roll stays up", 0, 120, 0, 0, 1},
      {"over the top with roll flips", 0, 120, 0, 1, -1},
      {"fighter pitched over with roll flips", 100, 0, 0, 1, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    c->Status.Rotation = CVector3(r.pitch, 0, 0);
    CameraRig rig{};
    c->PlaceCameraAround(&rig, 12, r.pitchOffset, r.angle, &offset, r.roll, nullptr);
    EXPECT_NEAR(Distance(rig.Eye, rig.LookAt), 12.0f, 1e-3f);
    // The fighter's own up when rolling: (0,1,0) turned by its pitch; flipped beyond 90.
    float ownUp = r.roll ? std::cos(r.pitch * 3.14159265f / 180.0f) : 1.0f;
    EXPECT_NEAR(rig.Up.y, r.upY * ownUp * (r.pitch > 90 ? -1.0f : 1.0f), 1e-3f);
    // The event camera gets the same placement, unflipped.
    c->Status.EventCamera.Active = 0;
    c->SetEventCameraOrbit(12, r.pitchOffset, r.angle, &offset, r.roll, nullptr);
    EXPECT_EQ(c->Status.EventCamera.Active, 1);
    EXPECT_NEAR(Distance(c->Status.EventCamera.Eye, rig.Eye), 0.0f, 1e-3f);
  }
  // Level and unrolled: the look-at is 5 above the position, the eye 12 away at that height.
  c->Status.Rotation = CVector3();
  CameraRig rig{};
  c->PlaceCameraAround(&rig, 12, 0, 180, &offset, 0, nullptr);
  EXPECT_NEAR(rig.LookAt.y, 5.0f, 1e-4f);
  EXPECT_NEAR(rig.Eye.y, 5.0f, 1e-3f);
}

TEST_F(ActionTest, RoundEndCameraClosesFrom12To9) {
  CChara* c = Fighter(0);
  struct EventCamera& cam = c->Status.EventCamera;
  c->Status.MoveTimer = 0;
  Frame();
  c->UpdateRoundEndCamera();
  EXPECT_NEAR(Distance(cam.Eye, cam.Target), 12.0f, 1e-3f);
  EXPECT_NEAR(cam.Target.y, c->Status.Position.y + 5.0f, 1e-4f);
  // In front of the fighter: it faces -z, so the eye lies at -z.
  EXPECT_LT(cam.Eye.z, c->Status.Position.z);
  for (int i = 0; i < 30; ++i) {
    Frame();
    c->UpdateRoundEndCamera();
  }
  EXPECT_NEAR(Distance(cam.Eye, cam.Target), 9.0f, 1e-3f);
  c->Status.MoveTimer = 1.0f;
  CVector3 keep = cam.Eye;
  c->Status.Position += CVector3(5, 0, 0);
  c->UpdateRoundEndCamera();
  EXPECT_EQ(Distance(cam.Eye, keep), 0.0f) << "from 1 s the camera stays";
}

}  // namespace
