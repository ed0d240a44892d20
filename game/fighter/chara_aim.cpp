// The moving shot's start and steering, and the aim that follows the lock-on target.
#include <cmath>

#include "engine/app.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_action.h"
#include "game/fighter/chara_util.h"

using namespace chara_action;

bool CChara::StartChargedShot() {
  CharaStatus& s = Status;
  if (s.Magic < ShotCost || (s.DisabledActions & kDisableShots) || NearOpponent == Target) return false;
  if (Animation == Motion[50]) {
    if (s.VolleyShots >= VolleySize(this)) return false;
    s.ActionState = 24;
    return true;
  }
  s.VolleyTimer = 0.0f;
  s.StateTimer = 0.0f;
  s.NextAction = 0;
  s.VolleyShots = 0;
  ChangeAnimation(Motion[50], 1, 1);
  s.ActionState = 24;
  return true;
}

bool CChara::SteerChargedShot() {
  CharaStatus& s = Status;
  const float dt = GetFrameSeconds();
  if (Animation == Motion[50] && CanAim != 0 && Target) {
    CVector3 f = Facing(this);
    CVector3 d = DirectionToCentre(this, Target);
    float a = d.AngleTo(&f);
    if (a <= 0.1f) return true;
    if (a <= 100.0f) {
      CVector3 v = d.Cross(&f);
      s.AimAngle += dt * (-v.y * a - s.AimAngle) * 5.0f;
      return false;
    }
  }
  s.AimAngle -= dt * s.AimAngle * 5.0f;
  return true;
}

void CChara::UpdateAim() {
  CharaStatus& s = Status;
  const float dt = GetFrameSeconds();
  uint8_t st = s.ActionState;
  bool still = st == 5 || (st >= 11 && st <= 16) || st == 18 || s.MoveHeld || !Target;
  if (!still) {
    CVector3 f = TurnedAboutY(CVector3(0, 0, -1), s.Rotation.y + s.AimAngle);
    CVector3 d = DirectionToCentre(this, Target);
    float a = d.AngleTo(&f);
    if (a <= 85.0f) {
      CVector3 q = d.Cross(&f);
      q.x = std::fabs(q.x);
      if (d.y <= 0.0f) q.x = -q.x;
      q.y = -q.y;
      q.z = 0.0f;
      q = q * a;
      if (std::fabs(q.x) <= 25.0f && std::fabs(q.y) <= 80.0f) {
        s.AimVector += (q - s.AimVector) * (5.0f * dt);
        return;
      }
    }
  }
  s.AimVector -= s.AimVector * (5.0f * dt);
}
