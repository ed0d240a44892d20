// The fighter's cameras: the chase camera of a human player's rig (behind the fighter toward
// its target, or orbiting by the player's angles without one), the orbit placement of the
// event camera and of intro rigs, and the round-end camera.
#include <cmath>

#include "engine/app.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"

namespace {

constexpr float kRadToDeg = 57.29577951308232f;
constexpr float kPullBack = 10.0f;
constexpr float kOrbitDistance = 12.0f;
constexpr float kMinEyeHeight = 3.0f;
constexpr float kRate = 5.0f;
constexpr float kLagLimit = 4.0f;
constexpr float kDegenerateUp = 0.01f;

// Up perpendicular to the view direction, in the plane of world up; without the fallback a
// view straight up or down gives a zero vector.
CVector3 UpFor(const CVector3& view, bool fallback) {
  CVector3 up(0, 1, 0);
  up = up.Cross(&view);
  up = view.Cross(&up);
  if (fallback && up.Length() <= kDegenerateUp) return CVector3(0, 0, 1);
  return up.Normalized();
}

// View direction as in the chase camera; with a target the rig's yaw follows it.
void ViewDirection(CChara* c, CameraRig* rig) {
  if (c->Target) {
    CVector3 own, other;
    c->GetCenter(&own);
    c->Target->GetCenter(&other);
    rig->Direction = other - own;
    rig->Angles.y = std::atan2(-rig->Direction.x, -rig->Direction.z) * kRadToDeg;
  } else {
    rig->Direction = rig->LookAt - rig->Eye;
  }
}

// Orbit placement around the subject: eye, look-at and up (before any flip).
void Orbit(CChara* subject, float distance, float pitchOffset, float angle, const CVector3* lookOffset,
           int roll, CVector3* eye, CVector3* lookAt, CVector3* up) {
  const CVector3& rot = subject->Status.Rotation;
  CMatrix m;
  m.SetRotationXYf(rot.x + pitchOffset, rot.y);
  CVector3 axis = CVector3(0, 1, 0).Transform(m);
  CMatrix turn;
  turn.SetRotationAxis(angle, &axis);
  m *= turn;
  CVector3 offset(lookOffset);
  *lookAt = subject->Status.Position + offset.Transform(m);
  *eye = CVector3(0, 0, distance).Transform(m) + *lookAt;
  if (roll) {
    CMatrix own;
    own.SetRotationXYf(rot.x, rot.y);
    *up = CVector3(0, 1, 0).Transform(own);
  } else {
    *up = CVector3(0, 1, 0);
  }
}

}  // namespace

void CChara::UpdateChaseCamera(CameraRig* rig, CStage* stage) {
  if (!rig) return;
  CVector3 c;
  GetCenter(&c);
  if (Target) {
    CMatrix yaw;
    yaw.SetRotationY(rig->Angles.y);
    rig->GoalEye = c + CVector3(2.6f, 1.0f, 0.0f).Transform(yaw);
    Target->GetCenter(&rig->GoalLookAt);
    rig->GoalEye += (rig->GoalEye - rig->GoalLookAt).Normalized() * kPullBack;
    if (rig->GoalEye.y < Status.Position.y + kMinEyeHeight) rig->GoalEye.y = Status.Position.y + kMinEyeHeight;
  } else {
    CMatrix orbit;
    orbit.SetRotationXYf(rig->Angles.x, rig->Angles.y);
    rig->GoalEye = c + CVector3(0, 0, kOrbitDistance).Transform(orbit);
    rig->GoalLookAt = c;
  }
  ViewDirection(this, rig);
  if (stage) stage->ClampCamera(rig);

  const float dt = GetFrameSeconds();
  if (rig->Eye != rig->GoalEye) rig->Eye += (rig->GoalEye - rig->Eye) * (kRate * dt);
  if (rig->LookAt != rig->GoalLookAt) rig->LookAt += (rig->GoalLookAt - rig->LookAt) * (kRate * dt);

  CVector3 e = rig->GoalEye - rig->Eye;
  float k = e.Length() - kLagLimit;
  if (k > 0.0f) {
    rig->Eye += e.Normalized() * k;
    if (Target) {
      CVector3 g = rig->GoalLookAt - rig->LookAt;
      if (g.Length() <= k) rig->LookAt = rig->GoalLookAt;
      else rig->LookAt += g.Normalized() * k;
    }
  }
  if (!Target) {
    CVector3 g = rig->GoalLookAt - rig->LookAt;
    float over = g.Length() - kLagLimit;
    if (over > 0.0f) rig->LookAt += g.Normalized() * over;
  }
  rig->Up = UpFor(rig->Direction, true);
}

void CChara::SnapChaseCamera(CameraRig* rig, CStage* stage) {
  if (!rig) return;
  UpdateChaseCamera(rig, stage);
  rig->Eye = rig->GoalEye;
  rig->LookAt = rig->GoalLookAt;
  ViewDirection(this, rig);
  rig->Up = UpFor(rig->Direction, false);
}

void CChara::SetEventCameraOrbit(float distance, float pitchOffset, float angle,
                                 const CVector3* lookOffset, int rollWithSubject, CChara* subject) {
  struct EventCamera& cam = Status.EventCamera;
  Orbit(subject ? subject : this, distance, pitchOffset, angle, lookOffset, rollWithSubject,
        &cam.Eye, &cam.Target, &cam.Up);
  cam.Active = 1;
}

void CChara::PlaceCameraAround(CameraRig* rig, float distance, float pitchOffset, float angle,
                               const CVector3* lookOffset, int rollWithSubject, CChara* subject) {
  if (!rig) return;
  Orbit(subject ? subject : this, distance, pitchOffset, angle, lookOffset, rollWithSubject,
        &rig->Eye, &rig->LookAt, &rig->Up);
  if (rollWithSubject) {
    // Over the top the picture would turn upside down: the up vector flips with it.
    float p = std::fmod(Status.Rotation.x + pitchOffset, 360.0f);
    if (p > 180.0f) p -= 360.0f;
    if (p <= -180.0f) p += 360.0f;
    if (p > 90.0f || p < -90.0f) rig->Up = rig->Up * -1.0f;
  }
}

void CChara::UpdateRoundEndCamera() {
  CharaStatus& s = Status;
  if (s.MoveTimer >= 1.0f) return;
  float distance = s.MoveTimer < 0.3f ? 12.0f - 10.0f * s.MoveTimer : 9.0f;
  CVector3 offset(0, 5, 0);
  SetEventCameraOrbit(distance, 0.0f, 180.0f, &offset, 0, this);
  s.MoveTimer += GetFrameSeconds();
}
