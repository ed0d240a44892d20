// The action-state machine: one frame of the running state, and when it ends, the queued
// follow-up (chained volleys, the combo chain, poses) or neutral. Also the step and banish
// updates, the abort of a running action, knock-out and the match-end pose.
#include <cmath>

#include "engine/app.h"
#include "engine/effect.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_action.h"
#include "game/fighter/chara_util.h"
#include "game/moves/move_kit.h"
#include "game/shell/unity.h"
#include "game/versus/net_senders.h"

using namespace chara_action;

// ---- helpers shared by the action code ---------------------------------------------------

namespace chara_action {

CVector3 TurnedAboutY(const CVector3& v, float degrees) {
  CMatrix m;
  m.SetRotationY(degrees);
  return v.Transform(m);
}

CVector3 TurnedAbout(const CVector3& v, const CVector3& axis, float degrees) {
  CMatrix m;
  m.SetRotationAxis(degrees, &axis);
  return v.Transform(m);
}

CVector3 Facing(const CChara* c) { return TurnedAboutY(CVector3(0, 0, -1), c->Status.Rotation.y); }

CVector3 DirectionToCentre(const CChara* from, const CChara* to) {
  CVector3 d = GetCharaCentre(to) - GetCharaCentre(from);
  return d.LengthSquared() > 0.0f ? d.Normalized() : CVector3();
}

CVector3 UpAcross(const CVector3& q) {
  CVector3 up(0, 1, 0);
  CVector3 side = up.Cross(&q);
  CVector3 p = q.Cross(&side);
  // Straight up or down there is no perpendicular: keep world up.
  return p.LengthSquared() > 1e-12f ? p.Normalized() : up;
}

float AwakeFactor(const CChara* c, float awake) { return c->Status.Awakened ? awake : 1.0f; }

void SlideMomentum(CChara* c) {
  CharaStatus& s = c->Status;
  float length = s.Momentum.Length();
  if (length <= 1.0f) return;
  float dt = GetFrameSeconds();
  s.FrameMotion += s.Momentum * dt;
  float shorter = length - dt * c->MoveSpeed;
  if (shorter < 0.0f) shorter = 0.0f;
  s.Momentum = s.Momentum * (shorter / length);
}

void LoadAttackRow(CChara* c, uint8_t row) {
  if (row >= kAttackCount) return;
  CharaStatus& s = c->Status;
  s.AttackHitStart = c->AttackHitStart[row];
  s.AttackRecovery = c->AttackRecovery[row];
  s.AttackDamage = c->AttackDamage[row];
  s.AttackKnock = c->AttackKnock[row];
  s.AttackTrail = c->AttackTrail[row];
  s.AttackSpheres = c->AttackSpheres[row];
  s.AttackHitsPerTarget = c->AttackHitsPerTarget[row];
  s.AttackRehitInterval = c->AttackRehitInterval[row];
  s.AttackGuardBreak = c->AttackGuardBreak[row];
  s.AttackHitSound = c->AttackHitSound[row];
  s.AttackHitEffect = c->AttackHitEffect[row];
  s.AttackStartEffect = c->AttackStartEffect[row];
  s.AttackStartSound = c->AttackStartSound[row];
  float cost = c->AttackCost[row];
  s.Magic -= cost < 0.0f ? cost * s.MagicRegenRate : cost;
  s.AttackHitMask = 0;
  for (uint8_t& n : s.AttackHitCount) n = 0;
}

int16_t VolleySize(const CChara* c) {
  return c->Status.Awakened ? c->ShotsPerVolleyAwakened : c->ShotsPerVolley;
}

}  // namespace chara_action

namespace {

// The combo's part: 255 keeps the held part; characters 1 and 14 swing their awakened part
// while awakened and mark it in the sphere groups.
void TakeComboPart(CChara* c, uint8_t row) {
  if (row >= kAttackCount || c->AttackPart[row] == 255) return;
  if ((c->CharaKind == 1 || c->CharaKind == 14) && c->Status.Awakened) {
    c->ChangeWeapon(c->AwakenedPart);
    c->Status.AttackSpheres |= 0x4;
  } else {
    c->ChangeWeapon(c->AttackPart[row]);
  }
}

// ---- per-state updates, one entry per action state ----
using StateUpdate = int (*)(CChara*, CameraRig*, CChara**, uint8_t);

int Idle(CChara*, CameraRig*, CChara**, uint8_t) { return 0; }
int Volley(CChara* c, CameraRig*, CChara**, uint8_t) { return c->UpdateShotVolley(); }
int Step(CChara* c, CameraRig*, CChara**, uint8_t) { return c->UpdateStep(); }
int Dash(CChara* c, CameraRig* rig, CChara**, uint8_t) { return c->UpdateBoostDash(rig); }
int Banish(CChara* c, CameraRig* rig, CChara**, uint8_t) { return c->UpdateBanishMove(rig); }
int Awakening(CChara* c, CameraRig*, CChara**, uint8_t) { return c->UpdateAwakening(); }
int Attack(CChara* c, CameraRig*, CChara**, uint8_t) { return c->UpdateAttack(); }
int GetUp(CChara* c, CameraRig*, CChara**, uint8_t) { return c->UpdateGetUp() ? 1 : 0; }
int Reaction(CChara* c, CameraRig* rig, CChara**, uint8_t) { return c->UpdateHitReaction(rig); }
int Special(CChara* c, CameraRig*, CChara** all, uint8_t n) { return c->UpdateSpecialMove(all, n); }
int Drop(CChara* c, CameraRig*, CChara**, uint8_t) { return c->UpdateRespawnDrop() ? 1 : 0; }
int EndPose(CChara* c, CameraRig*, CChara**, uint8_t) {
  c->UpdateRoundEndCamera();
  return 0;
}

constexpr StateUpdate kStateUpdates[] = {
    Idle,      // 0 neutral
    Volley,    // 1 shot volley
    Step,      // 2 step
    Dash,      // 3 boost dash
    Banish,    // 4 banish move
    Awakening, // 5 awakening
    Attack,    // 6 attack
    Idle,      // 7 queued pose only
    Idle,      // 8 queued pose only
    Idle,      // 9 queued pose only
    GetUp,     // 10 burst recovery
    Reaction,  // 11 hit reaction
    Reaction,  // 12 knock-down reaction
    Special,   // 13 special move
    Special,   // 14 special move, no knock-back
    Idle,      // 15 grabbed
    Reaction,  // 16 defeated
    Drop,      // 17 respawn drop
    EndPose,   // 18 match-end pose
    Idle,      // 19 unused
    Idle,      // 20 magic charge (the control repeats it)
    Idle,      // 21 charge pose
    Idle,      // 22 pose recovery
    Idle,      // 23 guard (the control repeats it)
    Idle,      // 24 charged shot
};
static_assert(sizeof(kStateUpdates) / sizeof(kStateUpdates[0]) == 25, "one update per action state 0-24");

// A chained volley: the next shot of the running volley while MP and the volley size allow.
int ChainVolley(CChara* c) {
  CharaStatus& s = c->Status;
  if (!(s.Magic >= c->ShotCost && s.VolleyShots < VolleySize(c))) return 0;
  s.ActionState = 1;
  s.NextAction = 0;
  s.Magic -= c->ShotCost;
  if (c->CharaKind == 12)
    c->SpawnEffect(&s.Position, &s.Rotation, 0, 321, 0, 0.0f, kNoSelector, kNoSelector, kEffectSlotMove, 1);
  if (c->VolleyKind != 0) {
    if (c->Animation == c->Motion[47] || c->Animation == c->Motion[49])
      BlendTo(c, 48);
    else
      BlendTo(c, c->Motion[49] != 0 ? 49 : 47);
  }
  return 1;
}

// The next attack of a running combo; 0 when the combo is exhausted.
int ChainCombo(CChara* c) {
  CharaStatus& s = c->Status;
  uint8_t length = s.Awakened ? c->ComboLengthAwakened : c->ComboLength;
  if (s.Attack >= length || s.Attack >= 10) return 0;
  uint8_t row = s.Attack;
  BlendTo(c, uint8_t(51 + row));
  LoadAttackRow(c, row);
  s.AttackIndex = row;
  TakeComboPart(c, row);
  s.Attack += 1;
  if (s.Attack >= length) {
    if (s.AttackHitEffect == 7) s.AttackHitEffect = 8;
    if (s.AttackHitSound == 21) s.AttackHitSound = 22;
    s.AttackHitType = 5;
    s.AttackKnock *= 2.5f;
  } else {
    s.AttackHitType = 4;
  }
  s.ActionState = 6;
  s.NextAction = 0;
  return 1;
}

}  // namespace

int CChara::RunAction(CameraRig* rig, CChara** charas, uint8_t count) {
  CharaStatus& s = Status;
  const uint8_t ended = s.ActionState;
  if (ended >= sizeof(kStateUpdates) / sizeof(kStateUpdates[0])) return 0;
  int result = kStateUpdates[ended](this, rig, charas, count);
  if (result == 0) return 0;

  s.AttackHoldTime = 0.0f;
  if ((ended >= 11 && ended <= 14) || ended == 16 || ended == 17) {
    s.FaceTrack[0] = 0;
    s.FaceTrack[2] = 0;
    s.NextAction = 0;
    s.ActionState = 0;
    return result;
  }
  if (s.MoveHeld) {
    s.NextAction = 0;
    s.ActionState = 0;
    return result;
  }

  int started = 1;
  switch (s.NextAction) {
    case 0:
      s.ActionState = 0;
      break;
    case 1:
      started = ended != 1 ? StartShotVolley(0) : ChainVolley(this);
      break;
    case 2:
      started = IsTargetNear() ? StartStep(s.ActionAngle) : 0;
      break;
    case 3:
      started = StartBoostDash(rig, s.ActionAngle);
      break;
    case 4:
      started = (IsTargetNear() && ended != 4) ? StartBanishMove(s.ActionAngle) : 0;
      break;
    case 6:
      if (ended != 6 || s.AttackIndex > 10)
        started = StartAttack(0, 0);
      else
        started = ChainCombo(this);
      break;
    case 7:
    case 8:
    case 9: {
      uint8_t entry = uint8_t(61 + s.NextAction - 7);
      BlendTo(this, entry);
      if (CharaKind == 13 && s.RemoteUnits) {
        static const int16_t kUnitPoseEffects[] = {343, 341, 342};
        int16_t effect = kUnitPoseEffects[s.NextAction - 7];
        for (uint8_t i = 0; i < RemoteUnitCount; ++i)
          SpawnEffect(&s.RemoteUnits[i].Position, &s.RemoteUnits[i].Rotation, 1, effect, 0, 0.0f,
                      uint8_t(86 + i), uint8_t(66 + i), kEffectSlotNone, 1);
      }
      s.AttackHoldTime = 0.4f;
      s.ActionState = 21;
      s.NextAction = 0;
      break;
    }
    default:
      break;
  }
  if (!started) {
    s.NextAction = 0;
    s.ActionState = 0;
  }
  return result;
}

int CChara::UpdateStep() {
  CharaStatus& s = Status;
  const float dt = GetFrameSeconds();
  if (s.MoveHeld) StartSpecialMove(s.MoveSlotIndex, 1, 0, 0);

  CVector3 forward = Facing(this);
  CVector3 up(0, 1, 0);
  if (Target) {
    forward = DirectionToCentre(this, Target);
    up = UpAcross(forward);
    TurnYawToward(&forward, 600.0f);
  }
  CVector3 direction = TurnedAbout(forward, up, -s.ActionAngle);

  s.StateTimer += dt;
  const float t = s.StateTimer;
  float factor = t < 0.05f ? 20.0f * t : (t > 0.3f ? (0.5f - t) * 5.0f : 1.0f);
  bool attacked = false;
  if (s.ActionAngle > 150.0f && s.ActionAngle < 210.0f) {
    s.Momentum = direction * 260.0f;
  } else if (s.ActionAngle != 0.0f) {
    if (t < 0.2f) factor = 5.0f * t;
    s.Momentum = direction * 90.0f;
  } else {
    s.Momentum = direction * 110.0f;
    if (s.NextAction == 6 && !s.MoveHeld) attacked = StartAttack(0, 1) != 0;
  }
  s.FrameMotion += s.Momentum * (factor * dt);
  // The step has become an attack: the attack runs from the next frame.
  if (attacked) return 0;

  if (s.StateTimer >= 0.5f) {
    s.StateTimer = 0.0f;
    return 1;
  }
  if (!Target && IsAnimationFinished()) {
    s.StateTimer = 0.0f;
    return 1;
  }
  return 0;
}

int CChara::UpdateBanishMove(CameraRig* rig) {
  CharaStatus& s = Status;
  const float dt = GetFrameSeconds();
  if (Target && s.DashAngle >= 0.0f) {
    s.Opacity -= 8.0f * dt;
    if (s.Opacity > 0.0f) return 0;
    s.Opacity = 0.0f;
    WarpBesideTarget(Target);
    if (rig) {
      CVector3 own = GetCharaCentre(this);
      CVector3 target = GetCharaCentre(Target);
      CVector3 d = target - own;
      float yaw = RadToDeg(std::atan2(-d.x, -d.z));
      rig->Angles.y = yaw;
      CVector3 eye = own + TurnedAboutY(CVector3(2.6f, 1.0f, 0.0f), yaw);
      CVector3 view = target - eye;
      view = view.LengthSquared() > 0.0f ? view.Normalized() : Facing(this);
      // Pulled back behind the fighter, as the chase camera would place it.
      eye -= view * 10.0f;
      rig->Direction = view;
      rig->Eye = rig->GoalEye = eye;
      rig->LookAt = rig->GoalLookAt = target;
    }
    s.DashAngle = -1.0f;
    PlayVoice(12);
    return 0;
  }
  s.Opacity += (Target ? 10.0f : 8.0f) * dt;
  if (s.Opacity >= 1.0f) {
    s.Opacity = 1.0f;
    return 1;
  }
  return 0;
}

void CChara::CancelAction() {
  CharaStatus& s = Status;
  s.Opacity = 1.0f;
  s.EventCamera.Active = 0;
  s.EventCamera.DarkenClock = 0;
  s.EventCamera.DarkenAlpha = 0;
  if (s.MoveHeld) {
    s.MoveHeld = 0;
    if (s.MoveSlotIndex < 3) s.SlotGauge[s.MoveSlotIndex] = 0.0f;
  }
  for (uint8_t slot = kEffectSlotMove; slot < kEffectSlotNone; ++slot) RemoveEffect(slot);
  movekit::ForgetSlots(this);
  StopVoice();
  StopLoopSound();
  // A captive let go in state 15 is made opaque again: a move may have faded it, and below
  // opacity 0.1 it could not be hit.
  movekit::ReleaseCaptive(this);
  // A move's held shots end with it: their timers run out at the shot list's next pass, and
  // this fighter lets go of them.
  if (s.ActionState == 13)
    for (CShot*& shot : s.HeldShots) {
      if (shot) shot->ResetTimer();
      shot = nullptr;
    }

  for (uint8_t i = 0; i < RemoteUnitCount && s.RemoteUnits; ++i) {
    RemoteUnit& u = s.RemoteUnits[i];
    if (u.Order >= 5 && u.Order <= 8) {
      u.Order = 2;
    } else if (u.Order == 12 || u.Order == 13) {
      u.Order = 0;
      s.PowerUpTime = 0.0f;
      s.PowerUpLevel = 0;
      if (u.Effect)
        RemoveEffect(uint8_t(kEffectSlotRemoteUnit + i));
      else
        PlaySound(34, &u.Position, 0, 0);
    } else {
      continue;
    }
    BroadcastCommandRemoteUnit(&u, &u.TargetPoint, this, u.TargetChara, u.Order, i);
  }
  ReleaseSummons(1, 1);
  // A borrowed form's change back cut short would leave the form for good, its timer spent:
  // the timer asks again, as it does while the fighter is busy.
  constexpr uint8_t kFormMove = 22, kFormOwner = 2;
  constexpr float kFormRetry = 0.1f;
  if ((s.ActionState == 13 || s.ActionState == 14) && s.MoveId == kFormMove && CharaKind != kFormOwner &&
      !(s.FormTime > 0.0f))
    s.FormTime = kFormRetry;
}

void CChara::KnockOut() {
  CharaStatus& s = Status;
  EndBindReaction();
  BlendTo(this, 0);
  s.ActionState = 16;
  s.Life = 0.0f;
  s.NextAction = 0;
  s.Eliminated = 1;
  CancelAction();
}

namespace {

// A timed form or the running form-change move goes back to the base form at once.
void RevertForm(CChara* c) {
  CharaStatus& s = c->Status;
  bool formMove = (s.ActionState == 13 || s.ActionState == 14) && s.MoveId == 22 && c->CharaKind != 2;
  if (s.FormTime > 0.0f || formMove) {
    c->SpawnEffect(&s.Position, nullptr, 1, 159, 0, 0.0f, kNoSelector, kNoSelector, kEffectSlotNone, 1);
    c->ChangeCharaData(GetCharaData(2), 1, 0);
  }
  s.FormTime = 0.0f;
}

}  // namespace

int CChara::StartMatchEndPose(uint8_t winningTeam) {
  CharaStatus& s = Status;
  if ((s.ActionState == 16 || s.Life <= 0.0f) && !s.Eliminated) {
    RevertForm(this);
    return 0;
  }
  if (s.ActionState == 18) return 0;
  RevertForm(this);
  s.StateTimer = 0.0f;
  s.MoveTimer = 0.0f;
  EndBindReaction();
  CancelAction();
  s.ActionState = 18;
  s.NextAction = 0;
  if (winningTeam == 4) {
    BlendTo(this, 95);
  } else if (winningTeam == Team) {
    BlendTo(this, 96);
    PlayVoice(15);
  } else {
    BlendTo(this, 95);
    PlayVoice(16);
  }
  return 1;
}
