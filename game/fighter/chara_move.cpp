// Locomotion: a movement request (stick angle, boost) becomes turning, frame motion, MP use
// and the movement animations. With a lock-on target the fighter moves along the line to it
// (far) or strafes around it at half speed (near); without one it moves where the camera
// looks. Allocates nothing: it runs every frame for every moving fighter.
#include "engine/app.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_action.h"
#include "game/fighter/chara_util.h"

using namespace chara_action;

namespace {

// The strafing animation of a stick angle; 0 for angles outside [0, 360).
uint8_t StrafeEntry(float angle) {
  if ((angle >= 0.0f && angle < 45.0f) || (angle >= 315.0f && angle < 360.0f)) return 1;
  if (angle >= 135.0f && angle < 225.0f) return 4;
  if (angle >= 225.0f && angle < 315.0f) return 3;
  if (angle >= 45.0f && angle < 135.0f) return 2;
  return 0;
}

struct MoveContext {
  float ramp;   // the acceleration ramp of the current animation
  float awake;  // 1.8 awakened
  float dt;
};

void Strafe(CChara* c, const CVector3& direction, float angle, int keepAnimation, const MoveContext& m) {
  CharaStatus& s = c->Status;
  s.Momentum = direction * (m.awake * m.ramp * c->WalkSpeed);
  s.FrameMotion += s.Momentum * (m.dt * 0.5f);
  if (keepAnimation) return;
  if (uint8_t entry = StrafeEntry(angle)) SwitchAtOnce(c, entry);
}

void Boost(CChara* c, const CVector3& direction, int keepAnimation, const MoveContext& m) {
  CharaStatus& s = c->Status;
  s.Momentum = direction * (m.awake * m.ramp * c->MoveSpeed);
  s.FrameMotion += s.Momentum * m.dt;
  s.Magic -= m.dt * c->BoostCost;
  if (s.Magic < 0.0f) s.Magic = 0.0f;
  if (s.HeldSound != 17 && c->IsAnimationNearEnd(0.3f)) {
    c->PlaySound(17, &s.Position, 0, 1);
    c->PlaySound(16, &s.Position, 0, 0);
  }
  s.StateTimer += m.dt;
  if (s.StateTimer >= 0.2f) {
    c->SpawnEffect(&s.Position, &s.Rotation, 1, 3, 0, 0.0f, 0, kNoSelector, kEffectSlotNone, 1);
    s.StateTimer = 0.0f;
  }
  if (!keepAnimation) SwitchAtOnce(c, 7);
}

void Walk(CChara* c, const CVector3& direction, int keepAnimation, const MoveContext& m) {
  CharaStatus& s = c->Status;
  if (c->Animation == c->Motion[7]) {
    // The boost has just stopped: brake first.
    SwitchAtOnce(c, 8);
    return;
  }
  s.Momentum = direction * (m.awake * m.ramp * c->WalkSpeed);
  s.FrameMotion += s.Momentum * m.dt;
  if (!keepAnimation) SwitchAtOnce(c, 1);
}

void BoostOrWalk(CChara* c, const CVector3& direction, int boost, float threshold, int keepAnimation,
                 const MoveContext& m) {
  if (boost && c->Status.Magic > threshold)
    Boost(c, direction, keepAnimation, m);
  else
    Walk(c, direction, keepAnimation, m);
}

}  // namespace

int CChara::UpdateMovement(const CameraRig* rig, float angle, int boost, int keepAnimation) {
  CharaStatus& s = Status;
  if (Animation == Motion[8]) {
    if (!GetMesh() || AnimTime < GetAnimationLength() - 0.1f) return 0;
  }
  MoveContext m;
  m.dt = GetFrameSeconds();
  m.ramp = (Animation == Motion[50] && CanAim != 0) ? 1.0f : AnimationRatio(AnimTime, GetAnimationLength());
  if (Animation != Motion[7] && s.Magic <= 10.0f) boost = 0;
  m.awake = AwakeFactor(this, 1.8f);
  const bool near = NearOpponent == Target;

  if (rig && Target) {
    CVector3 d = rig->Direction.LengthSquared() > 0.0f ? rig->Direction.Normalized() : Facing(this);
    CVector3 up = rig->Up.LengthSquared() > 0.0f ? rig->Up : CVector3(0, 1, 0);
    CVector3 direction = TurnedAbout(d, up, -angle);
    if (!near) {
      TurnYawToward(&direction, 540.0f);
      BoostOrWalk(this, direction, boost, 0.0f, keepAnimation, m);
      return 0;
    }
    if (s.ActionState == 24) s.ActionState = 0;
    if (Animation == Motion[7]) {
      TurnYawToward(&d, 360.0f);
      SwitchAtOnce(this, 8);
      return 0;
    }
    TurnYawToward(&d, 360.0f);
    Strafe(this, direction, angle, keepAnimation, m);
    return 0;
  }

  if (rig) {
    CVector3 wanted = TurnedAboutY(CVector3(0, 0, -1), angle + rig->Angles.y);
    TurnYawToward(&wanted, 360.0f);
    BoostOrWalk(this, Facing(this), boost, 1.0f, keepAnimation, m);
    return 0;
  }

  if (!Target) return 0;
  CVector3 q = DirectionToCentre(this, Target);
  CVector3 p = UpAcross(q);
  CVector3 direction = TurnedAbout(q, p, -angle);
  if (near) {
    TurnYawToward(&q, 360.0f);
    if (Animation == Motion[7]) {
      SwitchAtOnce(this, 8);
      return 0;
    }
    Strafe(this, direction, angle, keepAnimation, m);
    return 0;
  }
  TurnYawToward(&direction, 540.0f);
  BoostOrWalk(this, direction, boost, 0.0f, keepAnimation, m);
  return 0;
}
