// The per-frame continuation of the running action: the shot volley, the moving shot, the
// boost dash, the awakening and the attack, with the warp of the banish move and the end of a
// bind reaction. Each update returns 1 when its action is over, 0 while it runs.
#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/effect.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_action.h"
#include "game/fighter/chara_util.h"
#include "game/shell/unity.h"

using namespace chara_action;

namespace {

// (rand() % 8) - 4 degrees about each axis: -4..+3.
CVector3 Tilted(const CVector3& v) {
  float x = float(GameRandom() % 8 - 4);
  float y = float(GameRandom() % 8 - 4);
  float z = float(GameRandom() % 8 - 4);
  CMatrix m;
  m.SetRotationZXYf(x, y, z);
  return v.Transform(m);
}

// The wait after a shot: four times as long once the volley is full.
float ShotInterval(const CChara* c) {
  return c->Status.VolleyShots >= VolleySize(c) ? 4.0f * c->VolleyInterval : c->VolleyInterval;
}

// A slide along the facing at the momentum's speed (scaled), the speed decaying as usual.
void SlideAlongFacing(CChara* c, float scale) {
  CharaStatus& s = c->Status;
  float length = s.Momentum.Length();
  if (length <= 1.0f) return;
  float dt = GetFrameSeconds();
  s.FrameMotion += Facing(c) * (length * scale * dt);
  float shorter = length - dt * c->MoveSpeed;
  if (shorter < 0.0f) shorter = 0.0f;
  s.Momentum = s.Momentum * (shorter / length);
}

}  // namespace

int CChara::UpdateShotVolley() {
  CharaStatus& s = Status;
  const float dt = GetFrameSeconds();
  bool aimed = true;
  if (Target) {
    s.StateTimer += dt;
    CVector3 d = DirectionToCentre(this, Target);
    aimed = TurnYawToward(&d, 500.0f);
    if (s.StateTimer >= 0.4f) {
      aimed = true;
      s.StateTimer = 0.0f;
    }
  }
  SlideMomentum(this);

  if (VolleyKind == 2 && Animation == Motion[47]) {
    if (IsAnimationFinished()) SwitchAtOnce(this, 48);
    return 0;
  }

  if (GetMesh() && AnimTime >= GetAnimationLength() - VolleyInterval2 && s.VolleyTimer <= 0.0f && aimed) {
    s.VolleyShots += 1;
    s.VolleyTimer = ShotInterval(this);
    if (CharaKind == 12) {
      RemoveEffect(kEffectSlotMove);
      CVector3 muzzle = GetBonePoint(this, 0);
      PlaySound(49, &muzzle, 0, 0);
    }
    // The muzzle: bone point 0, or the first two in turn for the alternating kinds.
    uint8_t muzzleIndex = VolleyKind == 0 ? 0 : uint8_t(s.VolleyShots % 2);
    CVector3 muzzle = GetBonePoint(this, muzzleIndex);
    bool charged = s.ChargeTime >= 0.8f;
    PlaySound(24, &muzzle, 0, 0);
    if (Target) {
      if (VolleyKind == 0) {
        if (CharaKind == 11 && charged)
          for (int k = 0; k < 3; ++k) SpawnShot(&muzzle, nullptr, 0.0f, uint8_t(ShotTypeId + 1), this, Target, -1);
        SpawnShot(&muzzle, nullptr, 0.0f, uint8_t(ShotTypeId + (charged ? 1 : 0)), this, Target, -1);
        s.ChargeTime = 0.0f;
      } else {
        SpawnShot(&muzzle, nullptr, 0.0f, ShotTypeId, this, Target, -1);
      }
    } else {
      CVector3 direction = Tilted(Facing(this));
      if (VolleyKind == 0) {
        SpawnShot(&muzzle, &direction, 0.0f, uint8_t(ShotTypeId + (charged ? 1 : 0)), this, nullptr, -1);
        s.ChargeTime = 0.0f;
      } else {
        SpawnShot(&muzzle, &direction, 0.0f, ShotTypeId, this, nullptr, -1);
      }
    }
    if (VolleyKind == 0) {
      SwitchAtOnce(this, 48);
      return 0;
    }
  }

  if (s.VolleyTimer > 0.0f) {
    s.VolleyTimer -= dt * AwakeFactor(this, 1.5f);
    if (s.VolleyTimer <= 0.0f) return 1;
  }
  return 0;
}

void CChara::UpdateMovingShot() {
  CharaStatus& s = Status;
  if (Animation != Motion[50] || CanAim == 0 || NearOpponent == Target) return;
  const float dt = GetFrameSeconds();
  if (IsAnimationFinished() && s.VolleyTimer <= 0.0f) {
    s.Magic -= ShotCost;
    if (s.VolleyShots == 0) PlayVoice(22);
    s.VolleyShots += 1;
    s.VolleyTimer = ShotInterval(this);
    CVector3 direction = Tilted(TurnedAboutY(CVector3(0, 0, -1), s.AimAngle + s.Rotation.y));
    CVector3 muzzle = GetBonePoint(this, 0);
    PlaySound(24, &muzzle, 0, 0);
    SpawnShot(&muzzle, &direction, 0.0f, ShotTypeId, this, Target, -1);
    if (s.ActionState == 24) s.ActionState = 0;
    return;
  }
  if (s.VolleyTimer > 0.0f) {
    s.VolleyTimer -= dt * AwakeFactor(this, 1.8f);
    if (s.VolleyTimer <= 0.0f && s.ActionState != 24) {
      // Back to full running speed at once.
      SwitchAtOnce(this, 1);
      AnimTime = GetAnimationLength();
    }
  }
}

int CChara::UpdateBoostDash(const CameraRig* rig) {
  CharaStatus& s = Status;
  const float dt = GetFrameSeconds();
  float ratio = AnimationRatio(AnimTime, GetAnimationLength());
  float factor = Animation == Motion[9] ? ratio : (Animation == Motion[64] ? 1.0f : 1.0f - ratio);
  float speed = AwakeFactor(this, 1.8f) * factor * MoveSpeed * 2.4f;

  if (s.DashAngle < 0.0f && Target) {
    if (rig && rig->Direction.LengthSquared() > 0.0f)
      s.Momentum = rig->Direction.Normalized();
    else
      s.Momentum = DirectionToCentre(this, Target);
    s.FrameMotion += s.Momentum * (speed * dt);
    CVector3 gap = GetCharaCentre(Target) - GetCharaCentre(this);
    if (gap.Length() <= Target->Radius + Radius + 12.0f) {
      TurnYawToward(&s.Momentum, 540.0f);
      s.AttackHitStart += dt;
      if (Animation == Motion[9]) {
        SwitchAtOnce(this, 10);
      } else if (Animation == Motion[64] && IsAnimationFinished() && s.AttackHitStart >= 0.15f) {
        if (s.DisabledActions & kDisableSpecialAttacks) return 1;
        s.Momentum = s.Momentum * (dt * speed);
        // A dash attack the fighter cannot pay for ends the dash instead.
        if (!StartAttack(13, 1)) return 1;
        SwitchAtOnce(this, 65);
        return 0;
      }
    } else {
      TurnYawToward(&s.Momentum, 1080.0f);
    }
  } else {
    TurnYawToward(&s.Momentum, 1080.0f);
    s.FrameMotion += Facing(this) * (speed * dt);
  }

  s.StateTimer += dt;
  s.MoveTimer2 += dt;
  if (s.MoveTimer2 >= 0.2f) {
    SpawnEffect(&s.Position, &s.Rotation, 1, 5, 0, 0.0f, 0, kNoSelector, kEffectSlotNone, 1);
    s.MoveTimer2 = 0.0f;
  }
  s.Magic -= dt * BoostCost * 2.4f;
  if (s.Magic <= 0.0f) {
    s.Magic = 0.0f;
    if (s.StateTimer >= 0.5f) SwitchAtOnce(this, 10);
  }
  return (Animation == Motion[10] && IsAnimationFinished()) ? 1 : 0;
}

void CChara::WarpBesideTarget(CChara* target) {
  if (!target) return;
  CharaStatus& s = Status;
  CVector3 offset(0.0f, 0.0f, target->Radius + Radius + 2.0f);
  s.Position = target->Status.Position + TurnedAboutY(offset, s.DashAngle + target->Status.Rotation.y);
  CVector3 toward = target->Status.Position - s.Position;
  TurnYawToward(&toward, 0.0f);
  SpawnEffect(&s.Position, &s.Rotation, 1, 6, 0, 0.0f, kNoSelector, kNoSelector, kEffectSlotNone, 1);
}

int CChara::UpdateAwakening() {
  CharaStatus& s = Status;
  if (s.AwakeningGauge < 100.0f || s.Awakened) return 1;
  if (s.DisabledActions & kDisableAwakening) return 0;
  const float dt = GetFrameSeconds();
  struct EventCamera& cam = s.EventCamera;

  s.ActionState = 5;
  s.StateTimer += dt;
  if (s.StateTimer >= 0.2f) {
    SpawnEffect(&s.Position, nullptr, 1, 1, 0, 0.0f, kNoSelector, kNoSelector, kEffectSlotNone, 1);
    s.StateTimer = 0.0f;
  }

  if (cam.DarkenAlpha < 192) {
    cam.DarkenClock += GetFrameMs();
    if (cam.DarkenClock > 16) {
      cam.DarkenAlpha = uint8_t(std::min(192, cam.DarkenAlpha + 16));
      cam.DarkenClock -= 17;
    }
    CVector3 eye(0.0f, 0.0f, -12.0f);
    SetEventCamera(&eye, 0.0f, s.Rotation.y, 0.0f, 0);
    SwitchAtOnce(this, 0);
    s.MoveTimer = 0.0f;
    if (cam.DarkenAlpha >= 192) {
      PlayVoice(13);
      SwitchAtOnce(this, 18);
      PlaySound(14, &s.Position, 0, 0);
    }
  }
  if (cam.DarkenAlpha < 192) return 0;

  float& t = s.MoveTimer;
  if (t < 1.0f) {
    CVector3 eye(0.0f, 0.0f, t < 0.3f ? 10.0f * t - 12.0f : -9.0f);
    SetEventCamera(&eye, 0.0f, s.Rotation.y, std::min(t, 0.3f), 0);
    t += dt;
    if (t >= 1.0f) {
      if (AwakeningEffect <= 368)
        SpawnEffect(&s.Position, &s.Rotation, 1, int16_t(AwakeningEffect), 0, 0.0f, kNoSelector, kNoSelector,
                    kEffectSlotNone, 1);
      if (AwakenedFormChara <= 16) {
        CVector3 body = GetHitSpherePoint(this, 1);
        SpawnEffect(&body, nullptr, 1, 44, 0, 0.0f, kNoSelector, kNoSelector, kEffectSlotNone, 1);
        ChangeCharaData(GetCharaData(AwakenedFormChara), 1, 1);
      }
    }
    return 0;
  }
  if (AwakenedPart < PartCount) ChangeWeapon(AwakenedPart);
  if (!IsAnimationFinished()) return 0;
  t += dt;
  if (t < 1.5f) return 0;
  Stats.Awakenings += 1;
  t = 0.0f;
  s.Awakened = 1;
  s.InvincibleTime = 0.4f;
  cam.DarkenClock = 0;
  cam.DarkenAlpha = 0;
  cam.Active = 0;
  return 1;
}

int CChara::UpdateAttack() {
  CharaStatus& s = Status;
  const float dt = GetFrameSeconds();
  const bool dashAttack = s.AttackIndex == 13;
  bool afterApproach = false;

  if (Target && s.Attack == 0) {
    s.StateTimer += dt;
    SlideAlongFacing(this, 1.0f);
    CVector3 d = DirectionToCentre(this, Target);
    bool aligned = TurnYawToward(&d, 500.0f);
    if (!aligned && s.StateTimer < 0.4f) return 0;
    if (s.AttackIndex < 10) {
      SwitchAtOnce(this, uint8_t(51 + s.Attack));
      if (GameRandom() % 100 <= 60) PlayVoice(17);
    }
    s.Attack = 1;
    s.StateTimer = 0.0f;
  }

  const bool running = !IsAnimationFinished();
  if (Target && s.Attack == 1) {
    afterApproach = true;
    if (running) {
      bool beforeHit = AnimTime <= s.AttackHitStart;
      if (dashAttack ? s.Momentum.Length() > 2.0f : beforeHit) SlideAlongFacing(this, 0.5f);
      if (beforeHit) {
        CVector3 d = DirectionToCentre(this, Target);
        TurnYawToward(&d, dashAttack ? 270.0f : 360.0f);
        s.FrameMotion += d * (MoveSpeed * (dashAttack ? 1.0f : 0.5f) * dt);
      } else {
        PlayAttackStartCues();
      }
    }
  } else if (running && AnimTime <= s.AttackHitStart) {
    if (Target) {
      CVector3 d = DirectionToCentre(this, Target);
      TurnYawToward(&d, 500.0f);
    }
    s.FrameMotion += Facing(this) * (WalkSpeed * dt);
  }

  if (running) return 0;
  s.AttackRecovery -= dt * AwakeFactor(this, 1.8f);
  uint8_t length = s.Awakened ? ComboLengthAwakened : ComboLength;
  bool comboMayChain = !afterApproach || s.AttackIndex < 10;
  if (s.NextAction == 6 && s.Attack < length && comboMayChain) return 1;
  if (s.NextAction >= 7 && s.NextAction <= 9) return 1;
  return s.AttackRecovery <= 0.0f ? 1 : 0;
}

void CChara::EndBindReaction() {
  CharaStatus& s = Status;
  if (!(s.ActionState == 11 || s.ActionState == 12) || s.ReactionKind < 12) return;
  switch (s.ReactionKind) {
    case 12:
      SpawnEffect(&s.Position, &s.Rotation, 1, 208, 0, 0.0f, kNoSelector, kNoSelector, kEffectSlotNone, 1);
      RemoveEffect(kEffectSlotBind);
      break;
    case 14:
      SpawnEffect(&s.Position, nullptr, 1, 304, 0, 0.0f, kNoSelector, kNoSelector, kEffectSlotNone, 1);
      break;
    case 13:
      for (uint8_t slot = kEffectSlotMove; slot < kEffectSlotMove + 4; ++slot) RemoveEffect(slot);
      break;
    default:
      return;
  }
  s.ReactionKind = 4;
}
