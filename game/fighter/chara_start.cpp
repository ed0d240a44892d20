// The starts of a fighter's actions: each makes every refusal check first, so that a refused
// start leaves the fighter exactly as it was, then pays its MP, sets the action state and its
// animation and raises its sounds and effects.
#include "engine/app.h"
#include "engine/effect.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_action.h"
#include "game/fighter/chara_util.h"

using namespace chara_action;

int CChara::StartShotVolley(int keepMomentum) {
  CharaStatus& s = Status;
  if (s.Magic < ShotCost || (s.DisabledActions & kDisableShots)) return 0;
  s.ActionState = 1;
  s.NextAction = 0;
  s.Magic -= ShotCost;
  s.VolleyTimer = 0.0f;
  s.StateTimer = 0.0f;
  // A held shot input gives one charged shot: the volley starts as good as full.
  s.VolleyShots = s.ChargeTime >= 0.8f ? ShotsPerVolleyAwakened : 0;
  Stats.ReflectStreak = 0;
  SwitchAtOnce(this, 47);
  if (ShotPart != 255) ChangeWeapon(ShotPart);
  if (!keepMomentum) s.Momentum = CVector3();
  if (CharaKind == 12)
    SpawnEffect(&s.Position, &s.Rotation, 0, 320, 0, 0.0f, 0, 0, kEffectSlotMove, 1);
  if (GameRandom() % 100 <= 60) PlayVoice(22);
  return 1;
}

namespace {

// The step animation of an angle's sector; 0 for the gaps between sectors.
uint8_t StepEntry(float angle) {
  if ((angle >= 0.0f && angle < 30.0f) || (angle > 330.0f && angle < 360.0f)) return 7;
  if (angle > 150.0f && angle < 210.0f) return 11;
  if (angle > 240.0f && angle < 300.0f) return 13;
  if (angle > 60.0f && angle < 120.0f) return 12;
  return 0;
}

}  // namespace

int CChara::StartStep(float angle) {
  CharaStatus& s = Status;
  if (s.DisabledActions & kDisableSteps) return 0;
  uint8_t entry = StepEntry(angle);
  if (entry == 0) return 0;
  ChangeAnimation(Motion[entry], 0, 1);
  s.ActionAngle = angle;
  s.StateTimer = 0.0f;
  s.ActionState = 2;
  s.NextAction = 0;
  PlaySound(18, &s.Position, 0, 0);
  return 1;
}

int CChara::StartBoostDash(const CameraRig* rig, float angle) {
  CharaStatus& s = Status;
  if (s.DisabledActions & kDisableBoostDash) return 0;
  uint8_t cost = GetBoostDashCost();
  if (s.Magic < float(cost) || WeightClass == 4) return 0;
  if (angle >= 0.0f) {
    float yaw = rig ? rig->Angles.y : s.Rotation.y;
    s.Momentum = TurnedAboutY(CVector3(0, 0, -1), angle + yaw);
  }
  SwitchAtOnce(this, 9);
  s.Magic -= float(cost);
  s.ActionState = 3;
  s.DashAngle = angle;
  s.NextAction = 0;
  s.StateTimer = 0.0f;
  s.MoveTimer2 = 0.0f;
  s.AttackHitStart = 0.0f;
  SpawnEffect(&s.Position, &s.Rotation, 1, 4, 0, 0.0f, kNoSelector, kNoSelector, kEffectSlotNone, 1);
  PlaySound(16, &s.Position, 0, 0);
  return 1;
}

int CChara::StartBanishMove(float angle) {
  CharaStatus& s = Status;
  if ((s.DisabledActions & kDisableBanish) || s.Magic < 10.0f || !Target) return 0;
  s.Magic -= 10.0f;
  s.DashAngle = angle;
  SwitchAtOnce(this, 14);
  s.ActionState = 4;
  s.NextAction = 0;
  SpawnEffect(&s.Position, &s.Rotation, 1, 6, 0, 0.0f, 0, 0, kEffectSlotNone, 1);
  return 1;
}

int CChara::StartAttack(uint8_t index, int keepMomentum) {
  CharaStatus& s = Status;
  if (index >= kAttackCount) return 0;
  if (s.Magic < AttackCost[index]) return 0;
  if ((s.DisabledActions & kDisableCombo) && index < 10) return 0;
  if ((s.DisabledActions & kDisableSpecialAttacks) && index >= 10) return 0;
  // Checked with the others: a refused start changes nothing.
  if (index >= 10 && WeightClass == 4) return 0;

  s.AttackHitMask = 0;
  s.Attack = 0;
  for (uint8_t& n : s.AttackHitCount) n = 0;
  for (float& t : s.RehitTimer) t = 0.0f;
  s.StateTimer = 0.0f;
  s.ActionState = 6;
  s.NextAction = 0;
  if (s.TrailBase && s.TrailTip) {
    for (uint8_t i = 0; i < TrailLength; ++i) {
      s.TrailBase[i] = s.TrailBasePoint;
      s.TrailTip[i] = s.TrailTipPoint;
    }
  }
  if (!keepMomentum) s.Momentum = CVector3();

  if (index >= 10) {
    LoadAttackRow(this, index);
    s.AttackIndex = index;
    if (AttackPart[index] != 255) ChangeWeapon(AttackPart[index]);
    static const uint8_t kVoices[] = {20, 18, 19, 21};
    s.AttackHitType = index == 13 ? 5 : 8;
    PlayVoice(kVoices[index - 10]);
    // The dash attack begins in the swing.
    if (index == 13) s.Attack = 1;
    return 1;
  }

  s.AttackHoldTime = 0.0f;
  LoadAttackRow(this, s.Attack);
  s.AttackIndex = 0;
  s.AttackHitType = 4;
  if (AttackPart[s.Attack] != 255) {
    if ((CharaKind == 1 || CharaKind == 14) && s.Awakened) {
      ChangeWeapon(AwakenedPart);
      s.AttackSpheres |= 0x4;
    } else {
      ChangeWeapon(AttackPart[s.Attack]);
    }
  }
  if (Target) {
    SwitchAtOnce(this, 1);
    return 1;
  }
  SwitchAtOnce(this, uint8_t(51 + s.Attack));
  s.Attack += 1;
  if (GameRandom() % 100 <= 60) PlayVoice(17);
  return 1;
}

void CChara::ChargeMagic() {
  CharaStatus& s = Status;
  if (s.Awakened || s.Magic >= 100.0f || (s.DisabledActions & kDisableMagicCharge)) return;
  const float dt = GetFrameSeconds();
  if (AnimTime >= 0.2f) {
    s.Magic += dt * s.MagicRegenRate * 20.0f;
    if (s.Magic > 100.0f) s.Magic = 100.0f;
    s.StateTimer += dt;
    if (s.StateTimer >= 0.2f) {
      SpawnEffect(&s.Position, nullptr, 1, 2, 0, 0.0f, kNoSelector, kNoSelector, kEffectSlotNone, 1);
      s.StateTimer = 0.0f;
      if (s.HeldSound == -1 && s.HeldSoundChannel == 255) {
        PlaySound(15, &s.Position, 0, 1);
        PlayVoice(14);
      }
    }
  }
  SwitchAtOnce(this, Motion[17] != 0 ? 17 : 16);
  s.ActionState = 20;
}

void CChara::UpdateGuard(float tilt) {
  CharaStatus& s = Status;
  if (s.ActionState == 13 && s.Guard.Kind != GuardKind) return;
  if (s.DisabledActions & kDisableGuard) return;
  const float dt = GetFrameSeconds();

  float length = s.Momentum.Length();
  if (length > 1.0f) {
    s.FrameMotion += s.Momentum * dt;
    float shorter = length - dt * MoveSpeed;
    if (shorter < 0.0f) shorter = 0.0f;
    s.Momentum = s.Momentum * (shorter / length);
  }
  TurnYawToward(&s.Guard.Direction, 900.0f);
  SwitchAtOnce(this, 15);
  float step = 180.0f * dt;
  if (s.Guard.Spin < tilt)
    s.Guard.Spin = s.Guard.Spin + step > tilt ? tilt : s.Guard.Spin + step;
  else if (s.Guard.Spin > tilt)
    s.Guard.Spin = s.Guard.Spin - step < tilt ? tilt : s.Guard.Spin - step;

  if (dt * GuardCost + 1.0f > s.Magic) {
    s.StateTimer = 0.0f;
    s.ActionState = 0;
    s.Magic = 0.0f;
    if (s.GuardEffect) {
      const CVector3* at = s.Guard.Kind != 0 ? &s.Position : &s.GuardPoint;
      SpawnEffect(at, nullptr, 1, GuardEndEffect, 0, 0.0f, kNoSelector, kNoSelector, kEffectSlotNone, 1);
      RemoveEffect(kEffectSlotGuard);
    }
    return;
  }
  s.Guard.Kind = GuardKind;
  s.Guard.Arc = GuardArc;
  s.Guard.Radius = GuardRadius;
  s.Guard.Offset = GuardOffset;
  s.Magic -= dt * GuardCost;
  s.ActionState = 23;
  s.StateTimer += dt;
  if (!IsAnimationNearEnd(0.1f)) return;

  if (!s.GuardEffect) {
    s.Guard.Effect = GuardAnimEffect;
    int keep = GuardAnimEffect == GuardAnimEffect2 ? 1 : 0;
    if (s.Guard.Kind == 0)
      SpawnEffect(&s.GuardPoint, &s.GuardRotation, 0, GuardAnimEffect, keep, 0.0f, 3, 3, kEffectSlotGuard, 1);
    else
      SpawnEffect(&s.Position, &s.Rotation, 0, GuardAnimEffect, keep, 0.0f, 0, 0, kEffectSlotGuard, 1);
    bool voicePlaying = s.VoiceSound != -1 && s.VoiceTime > 0.0f && SoundCount > 11 && Sounds &&
                        s.VoiceSound == Sounds[11].SoundSlot;
    if (SoundCount > 11 && !voicePlaying) PlayVoice(11);
  } else if (s.Guard.Effect == GuardAnimEffect && GuardAnimEffect != GuardAnimEffect2 &&
             s.GuardEffect->IsFinished()) {
    s.Guard.Effect = GuardAnimEffect2;
    if (s.Guard.Kind == 0)
      SpawnEffect(&s.GuardPoint, &s.GuardRotation, 0, GuardAnimEffect2, 1, 0.0f, 3, 3, kEffectSlotGuard, 1);
    else
      SpawnEffect(&s.Position, &s.Rotation, 0, GuardAnimEffect2, 1, 0.0f, 0, 0, kEffectSlotGuard, 1);
  }
}
