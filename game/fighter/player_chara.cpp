// The human-controlled fighter: the player's command bits, their edges and hold timers turned
// into queued actions, action starts, movement, held-shot triggers and lock-on changes.
//
// Buttons 1-10 are the bits 0x10-0x2000 of the input record; up, down, left and right the
// bits 0x1-0x8. A hold time or press gap of bit 1 << k sits at index k of the record's arrays.
#include <cmath>
#include <cstdlib>

#include "engine/app.h"
#include "game/battle/shot.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_action.h"
#include "game/fighter/chara_util.h"
#include "services/input.h"

using chara_action::AwakeFactor;
using chara_action::DirectionToCentre;
using chara_action::SwitchAtOnce;

namespace {

constexpr uint16_t kUp = 0x1, kDown = 0x2, kLeft = 0x4, kRight = 0x8;
constexpr uint16_t kShot = 0x10, kGuard = 0x20, kDash = 0x40, kAttack = 0x80, kSpecial = 0x100,
                   kLock = 0x200, kDescend = 0x400, kRise = 0x800;

// Index of bit `bit` in the timer arrays.
int BitIndex(uint16_t bit) {
  int k = 0;
  while (bit > 1) {
    bit >>= 1;
    ++k;
  }
  return k;
}

bool Pressed(const PlayerInput* in, uint16_t b) { return (in->pressed & b) != 0; }
bool Held(const PlayerInput* in, uint16_t b) { return (in->held & b) != 0; }
bool Released(const PlayerInput* in, uint16_t b) { return (in->released & b) != 0; }
float HeldTime(const PlayerInput* in, uint16_t b) { return in->heldTime[BitIndex(b)]; }
float PressGap(const PlayerInput* in, uint16_t b) { return in->sincePress[BitIndex(b)]; }
bool HasStick(const PlayerInput* in) { return in->stickAngle >= 0.0f; }

constexpr float kTapTime = 0.4f;        // a shorter attack hold is a combo attack on release
constexpr float kSpecialAttackTime = 1.0f;
constexpr float kDoublePress = 0.24f;
constexpr float kBoostHold = 0.15f;
constexpr float kBanishWindow = 0.17f;  // up or down held less than this with a guard press
constexpr float kReleaseLockHold = 1.0f;
constexpr float kTriggerDoublePress = 0.17f;

bool TargetNear(const CChara* c) { return c->Target && c->NearOpponent == c->Target; }

// The charge pose by the up or down hold: 0 up, 1 down, 2 neither (Motion 62, 63, 61).
int PoseChoice(const CChara* c, const PlayerInput* in) {
  float k = c->Status.Awakened ? 1.8f : 1.0f;
  if (Held(in, kUp) && HeldTime(in, kUp) * k >= kTapTime) return 0;
  if (Held(in, kDown) && HeldTime(in, kDown) * k >= kTapTime) return 1;
  return 2;
}

void TurnToTarget(CChara* c, float rate) {
  if (!c->Target) return;
  CVector3 d = DirectionToCentre(c, c->Target);
  c->TurnYawToward(&d, rate);
}

bool Out(const CChara* c) { return c->Status.ActionState == 16 || c->Status.Life <= 0.0f; }

// Slot 0 also waits for its held shots and busy remote units to be done.
bool SlotZeroFree(const CChara* c) {
  const CharaStatus& s = c->Status;
  for (CShot* shot : s.HeldShots) {
    if (!shot) continue;
    uint8_t t = GetShotTypeOf(shot);
    if (t == 14 || t == 24 || t == 54) return false;
  }
  if (s.RemoteUnits)
    for (uint8_t i = 0; i < c->RemoteUnitCount; ++i)
      if (s.RemoteUnits[i].Order != 0 && s.RemoteUnits[i].Order != 11) return false;
  return true;
}

bool GaugeFull(const CChara* c, uint8_t slot) { return c->Status.SlotGauge[slot] >= 1.0f; }

// Button 5 combinations in neutral; true when one of them started something.
bool SpecialButtons(CChara* c, const PlayerInput* in, CameraRig*) {
  CharaStatus& s = c->Status;
  if (s.Awakened && Held(in, kDash)) {
    if (Pressed(in, kAttack) && c->StartSuperMove(0)) return true;
    if (Pressed(in, kShot) && c->StartSuperMove(1)) return true;
  }
  if (!s.Awakened && Pressed(in, kDash) && s.AwakeningGauge >= 100.0f &&
      !(s.DisabledActions & kDisableAwakening)) {
    // The awakening's update starts it (state 5) from neutral.
    c->UpdateAwakening();
    if (s.ActionState == 5) return true;
  }
  if (Pressed(in, kAttack) && GaugeFull(c, 0) && SlotZeroFree(c) && c->StartSpecialMove(0, 1, 1, 0))
    return true;
  if (Pressed(in, kShot) && GaugeFull(c, 1) && c->StartSpecialMove(1, 1, 1, 0)) return true;
  if (Pressed(in, kGuard) && GaugeFull(c, 2) && c->StartSpecialMove(2, 1, 1, 0)) return true;
  return false;
}

}  // namespace

CPlayerChara::CPlayerChara() : PadIndex(0) {}

void CPlayerChara::ControlFromPad(const PlayerInput* input, CameraRig* rig, CChara** charas,
                                  uint8_t count) {
  if (!input) input = &g_PlayerInputs[PadIndex < kMaxPlayers ? PadIndex : 0];
  CharaStatus& s = Status;
  if (s.HitStop > 0.0f) {
    s.HitStop -= GetFrameSeconds();
    return;
  }
  QueueFromPad(input, rig, charas, count);
  if (IsNeutralState() && !PadActions(input, rig)) MoveFromPad(input, rig);
  PadTriggerRemoteShots(input);
  UpdateTimers();
  UpdateLockOn(input, rig, charas, count, 0);
  SelectNearOpponent(charas, count);
  UpdateAnimation();
  UpdateAim();
  SteerChargedShot();
}

void CChara::QueueFromPad(const PlayerInput* in, CameraRig* rig, CChara** charas, uint8_t count) {
  CharaStatus& s = Status;
  if (!IsBusy()) return;
  const uint8_t state = s.ActionState;

  if (state == 3) {
    if (!Held(in, kDash) && s.StateTimer >= 0.5f && Animation != Motion[64]) {
      SwitchAtOnce(this, 10);
    } else if (Pressed(in, kAttack) && s.DashAngle < 0.0f && Target &&
               !(s.DisabledActions & kDisableSpecialAttacks)) {
      SwitchAtOnce(this, 64);
    }
  }
  if (state == 13) {
    if (s.MoveId == 2 || s.MoveId == 37) PadCatchMoveInput(in);
    SteerMoveFromPad(in, rig, charas, count);
  }
  if (state == 11 && s.ReactionKind < 10) {
    if (Pressed(in, kDash) && PressGap(in, kDash) <= kDoublePress &&
        s.Magic >= float(GetBoostDashCost())) {
      s.NextAction = 3;
      s.ActionAngle = in->stickAngle;
    } else if (Pressed(in, kDash) && s.StateTimer < 0.12f) {
      uint8_t r = s.ReactionKind;
      if ((r == 8 || r == 9) && s.KnockSpeed >= 150.0f) s.KnockSpeed = 150.0f;
      if (r == 7 && s.KnockSpeed >= 8.0f) s.KnockSpeed = 8.0f;
    }
  }
  if (state == 12 && (in->pressed & 0x3FF0)) s.StateTimer -= 3.0f;

  if (s.NextAction == 0) {
    if (Pressed(in, kDash) && TargetNear(this) && HasStick(in)) {
      s.NextAction = 2;
      s.ActionAngle = in->stickAngle;
    } else if (Pressed(in, kShot)) {
      s.NextAction = 1;
      s.ChargeTime = 0.0f;
    } else if (Pressed(in, kGuard) && TargetNear(this) && Held(in, kUp) &&
               HeldTime(in, kUp) < kBanishWindow) {
      s.NextAction = 4;
      s.ActionAngle = 180.0f;
    } else if (Pressed(in, kGuard) && TargetNear(this) && Held(in, kDown) &&
               HeldTime(in, kDown) < kBanishWindow) {
      s.NextAction = 4;
      s.ActionAngle = 0.0f;
    } else if (Pressed(in, kAttack)) {
      s.NextAction = 6;
    }
  }
  if (s.NextAction == 6 && s.ActionState == 6 && WeightClass <= 1) {
    uint8_t length = s.Awakened ? ComboLengthAwakened : ComboLength;
    if (s.Attack >= length && Held(in, kAttack) && HeldTime(in, kAttack) >= 0.2f)
      s.NextAction = Held(in, kUp) ? 8 : (Held(in, kDown) ? 9 : 7);
  }
  if (Held(in, kGuard) && Pressed(in, kDash)) StartBurst();
  RunAction(rig, charas, count);
}

int CChara::PadActions(const PlayerInput* in, CameraRig* rig) {
  CharaStatus& s = Status;
  if (!IsNeutralState()) return 0;
  const float dt = GetFrameSeconds();
  const float awake = s.Awakened ? 1.8f : 1.0f;

  if (s.MoveHeld) {
    if (StartSpecialMove(s.MoveSlotIndex, Held(in, kSpecial), 0, 0)) return 1;
    if (Pressed(in, kDash) && TargetNear(this) && HasStick(in) && Animation != Motion[8])
      StartStep(in->stickAngle);
    // A guard press keeps a full charge of a charge-kind-4 slot for its next start; the
    // framework checks the kind and the charge time.
    if (Pressed(in, kGuard)) StoreMoveCharge();
    return 0;
  }

  bool boosting = Animation == Motion[7] ||
                  (Animation == Motion[8] && !IsAnimationNearEnd(0.1f));
  if (boosting) {
    if (Released(in, kAttack) && !Held(in, kSpecial)) return StartAttack(0, 1) ? 1 : 0;
    if (Released(in, kShot)) return StartShotVolley(1) ? 1 : 0;
    if (Held(in, kSpecial)) {
      if (Pressed(in, kAttack) && GaugeFull(this, 0)) return StartSpecialMove(0, 1, 1, 1) ? 1 : 0;
      if (Pressed(in, kShot) && GaugeFull(this, 1)) return StartSpecialMove(1, 1, 1, 1) ? 1 : 0;
      if (Pressed(in, kGuard) && GaugeFull(this, 2)) return StartSpecialMove(2, 1, 1, 1) ? 1 : 0;
    }
    if (Pressed(in, kGuard)) return StartGuard(rig, 1, in->stickAngle) ? 1 : 0;
    return 0;
  }

  if (Animation == Motion[15] && s.ActionState != 22) {
    if (Held(in, kGuard)) {
      UpdateGuard(Held(in, kUp) ? -30.0f : (Held(in, kDown) ? 30.0f : 0.0f));
      if (Pressed(in, kDash)) StartBurst();
    } else if (!IsAnimationFinished()) {
      UpdateGuard(0.0f);
    }
    return 1;
  }

  if (s.ActionState == 22) {
    s.AttackHitStart += dt * awake;
    if (s.AttackHitStart >= 0.2f) {
      s.ActionState = 0;
      s.AttackHitStart = 0.0f;
      SwitchAtOnce(this, 0);
    }
    return 1;
  }

  if (Held(in, kAttack) && !Pressed(in, kAttack) && WeightClass != 4) {
    if (s.DisabledActions & kDisableSpecialAttacks) return 0;
    s.AttackHoldTime += dt * awake;
    if (s.AttackHoldTime < kTapTime) {
      SwitchAtOnce(this, 0);
      return 1;
    }
    int pose = PoseChoice(this, in);
    if (s.AttackHoldTime >= kSpecialAttackTime) {
      static const uint8_t kSpecialAttack[] = {11, 12, 10};
      s.AttackHoldTime = 0.0f;
      StartAttack(kSpecialAttack[pose], 0);
      return 1;
    }
    if (s.ActionState != 21 && CharaKind == 13) {
      static const int16_t kPoseEffect[] = {341, 342, 343};
      SpawnEffect(&s.Position, &s.Rotation, 1, kPoseEffect[pose], 0, 0.0f, kNoSelector,
                  kNoSelector, kEffectSlotNone, 1);
    }
    static const uint8_t kPoseEntry[] = {62, 63, 61};
    chara_action::BlendTo(this, kPoseEntry[pose]);
    s.ActionState = 21;
    TurnToTarget(this, 500.0f);
    return 1;
  }
  if (Released(in, kAttack)) {
    if (s.AttackHoldTime <= kTapTime && !Held(in, kSpecial)) {
      s.AttackHoldTime = 0.0f;
      if (StartAttack(0, 0)) return 1;
    } else if (s.AttackHoldTime >= kTapTime && s.AttackHitStart == 0.0f && s.ActionState == 21) {
      s.ActionState = 22;
      s.AttackHoldTime = 0.0f;
      return 1;
    }
  }
  if (Held(in, kSpecial)) {
    if (SpecialButtons(this, in, rig)) return 1;
    if (!Pressed(in, kAttack) || !s.HeldShots[0]) {
      ChargeMagic();
      return 1;
    }
  }

  if (Pressed(in, kAttack)) s.AttackHoldTime = 0.0f;
  if (Pressed(in, kShot)) s.ChargeTime = 0.0f;
  if (Pressed(in, kDash)) {
    if (PressGap(in, kDash) <= kDoublePress) {
      if (StartBoostDash(rig, in->stickAngle)) return 1;
    } else if (TargetNear(this) && Animation != Motion[8] && HasStick(in)) {
      if (StartStep(in->stickAngle)) return 1;
    }
  }
  if (Pressed(in, kGuard)) {
    if (TargetNear(this) && Held(in, kUp) && HeldTime(in, kUp) < kBanishWindow)
      return StartBanishMove(180.0f) ? 1 : 0;
    if (TargetNear(this) && Held(in, kDown) && HeldTime(in, kDown) < kBanishWindow)
      return StartBanishMove(0.0f) ? 1 : 0;
    return StartGuard(rig, 0, in->stickAngle) ? 1 : 0;
  }
  if (Held(in, kGuard)) return StartGuard(rig, 0, in->stickAngle) ? 1 : 0;
  if (Held(in, kShot) && (WeightClass == 2 || WeightClass == 4)) {
    s.ChargeTime += dt;
    if (s.ChargeTime >= 0.8f) {
      StartShotVolley(0);
      return 1;
    }
    if (s.ChargeTime >= kTapTime) {
      chara_action::BlendTo(this, 47);
      s.ActionState = 21;
      TurnToTarget(this, 500.0f);
      return 1;
    }
    return 0;
  }
  if (Released(in, kShot)) {
    bool moving = CanAim && ((Animation == Motion[1] && !TargetNear(this)) ||
                             (Animation == Motion[50] && s.ActionState == 0));
    if (moving) return StartChargedShot() ? 1 : 0;
    return StartShotVolley(0) ? 1 : 0;
  }
  return 0;
}

void CChara::MoveFromPad(const PlayerInput* in, CameraRig* rig) {
  CharaStatus& s = Status;
  const float dt = GetFrameSeconds();
  const float awake = s.Awakened ? 1.8f : 1.0f;
  const bool stick = HasStick(in);
  float length = GetAnimationLength();
  float climb = dt * AnimationRatio(AnimTime, length) * WalkSpeed * 1.5f * awake;

  bool boost = Held(in, kDash) && HeldTime(in, kDash) >= kBoostHold && stick && s.Magic > 1.0f &&
               !TargetNear(this) && !(CanAim && Animation == Motion[50]);
  if (boost) {
    if (Held(in, kRise)) s.FrameMotion.y += climb;
    if (Held(in, kDescend)) s.FrameMotion.y -= climb;
    UpdateMovement(rig, in->stickAngle, 1, 0);
    return;
  }
  if (Animation == Motion[7]) SwitchAtOnce(this, 8);
  bool braking = Animation == Motion[8] && !IsAnimationFinished();
  bool vertical = false;
  if (!braking) {
    if (Held(in, kRise)) {
      chara_action::BlendTo(this, 5);
      s.FrameMotion.y += climb;
      vertical = true;
    } else if (Held(in, kDescend)) {
      chara_action::BlendTo(this, 6);
      s.FrameMotion.y -= climb;
      vertical = true;
    }
  }
  if (stick) {
    UpdateMovement(rig, in->stickAngle, 0, vertical ? 1 : 0);
  } else if (s.ActionState == 24) {
    s.ActionState = 0;
  } else if (!vertical && !braking) {
    chara_action::BlendTo(this, 0);
  }
}

int CChara::PadTriggerRemoteShots(const PlayerInput* in) {
  CharaStatus& s = Status;
  if (!Held(in, kSpecial) || !Pressed(in, kAttack)) return 0;
  const bool doublePress = PressGap(in, kAttack) <= kTriggerDoublePress;
  CVector3 bone0 = GetBonePoint(this, 0);
  for (int i = 0; i < 20; ++i) {
    CShot* shot = s.HeldShots[i];
    if (!shot) continue;
    const uint8_t type = shot->GetTypeId();
    if (type == 14) {
      PlaySound(24, &bone0, 0, 0);
      const int last = doublePress ? 19 : i;
      for (int j = i; j <= last; ++j) {
        CShot* held = s.HeldShots[j];
        if (!held) continue;
        s.HeldShots[j] = nullptr;
        held->Trigger();
      }
      return 1;
    }
    if (type == 24) {
      PlaySound(25, &bone0, 0, 0);
      PlayVoice(25);
      for (int j = i; j < 20; ++j) {
        CShot* held = s.HeldShots[j];
        // A trigger that ends its shot clears the slot itself (the shot lets go of its owner).
        if (held && held->Trigger() && s.HeldShots[j] == held) s.HeldShots[j] = nullptr;
      }
      return 1;
    }
    if (type == 54) {
      PlayVoice(25);
      // The trigger fires the follow-up and ends this shot, which clears its slot.
      s.HeldShots[i] = nullptr;
      shot->Trigger();
      return 1;
    }
  }
  if (s.RemoteUnits && Target) {
    for (uint8_t i = 0; i < RemoteUnitCount; ++i) {
      if (s.RemoteUnits[i].Order != 4) continue;
      PlaySound(24, &bone0, 0, 0);
      PlayVoice(24);
      CVector3 body;
      Target->GetBodyPoint(&body);
      uint8_t last = doublePress ? uint8_t(RemoteUnitCount - 1) : i;
      for (uint8_t j = i; j <= last; ++j) {
        if (s.RemoteUnits[j].Order != 4) continue;
        CMatrix m;
        m.SetRotationZXYf(float(GameRandom() % 360), float(GameRandom() % 360),
                          float(GameRandom() % 360));
        CVector3 point = body + CVector3(0, 0, 20).Transform(m);
        CommandRemoteUnit(&point, nullptr, Target, 9, j, 1);
      }
      return 1;
    }
  }
  return 0;
}

void CChara::UpdateLockOn(const PlayerInput* in, CameraRig* rig, CChara** charas, uint8_t count,
                          int duringMove) {
  CharaStatus& s = Status;
  const uint8_t state = s.ActionState;
  if (!duringMove && IsBusy() && state != 11 && state != 12 && state != 16) return;

  bool pressedLock = Pressed(in, kLock);
  if (!Target) {
    if (pressedLock) {
      if (s.GrabPartner) Target = s.GrabPartner;
      else if (NearOpponent) Target = NearOpponent;
      else if (count > 0 && charas) Target = charas[0];
      pressedLock = false;  // the press that locked on does not also switch
    }
    if (rig && Held(in, kDescend) && Held(in, kRise)) rig->Angles = CVector3(0, s.Rotation.y, 0);
  } else if (Held(in, kLock) && HeldTime(in, kLock) >= kReleaseLockHold) {
    if (s.GrabPartner) {
      Target = s.GrabPartner;
    } else {
      Target = nullptr;
      if (rig) {
        rig->GoalLookAt = rig->LookAt = rig->Eye + rig->Direction.Normalized() * 20.0f;
        rig->Angles.x = 0.0f;
      }
    }
  }

  if (Target && (pressedLock || Target->Status.ActionState == 16 || Target->Status.Life <= 0.0f)) {
    s.ViewIndex = GetCharaIndex();
    if (s.GrabPartner) {
      Target = s.GrabPartner;
    } else if (count < 2 || !charas) {
      Target = (count > 0 && charas) ? charas[0] : Target;
    } else {
      int at = -1;
      for (uint8_t i = 0; i < count; ++i)
        if (charas[i] == Target) at = i;
      CChara* next = nullptr;
      for (uint8_t n = 1; n <= count && !next; ++n) {
        CChara* c = charas[(at + n + count) % count];
        if (c && c != this && !Out(c)) next = c;
      }
      // Only defeated fighters left: the lock stays where it was.
      if (next) Target = next;
    }
  }

  if (state == 16) {
    if (Held(in, kDescend)) s.ViewIndex = s.ViewIndex == 0 ? 3 : uint8_t(s.ViewIndex - 1);
    if (Held(in, kRise)) s.ViewIndex = s.ViewIndex >= 2 ? 0 : uint8_t(s.ViewIndex + 1);
  }
}

void CChara::SteerMoveFromPad(const PlayerInput* in, CameraRig* rig, CChara** charas, uint8_t count) {
  CharaStatus& s = Status;
  const float dt = GetFrameSeconds();
  uint8_t id = s.MoveId;
  if ((id == 1 || id == 16 || id == 36 || id == 52 || id == 64) && s.HeldShots[0]) {
    if (Held(in, kLeft)) s.Rotation.y -= 30.0f * dt;
    if (Held(in, kRight)) s.Rotation.y += 30.0f * dt;
  }
  if (id == 40 && s.MovePhase == 2 && s.HeldShots[0]) {
    MoveFromPad(in, rig);
    UpdateLockOn(in, rig, charas, count, 1);
  }
  if (id == 54 && s.MovePhase == 1) {
    UpdateLockOn(in, rig, charas, count, 1);
    if (Held(in, kSpecial) && Pressed(in, kShot)) {
      s.MovePhase += 1;
      s.MoveTimer = 0.6f;
    } else if (!Held(in, kSpecial)) {
      s.MovePhase += 2;
    }
  }
}

void CChara::PadCatchMoveInput(const PlayerInput* in) {
  CharaStatus& s = Status;
  if (!Held(in, kSpecial) || !Pressed(in, kGuard)) return;
  if ((s.MoveId == 2 && s.MovePhase == 2) || (s.MoveId == 37 && s.MovePhase == 3)) s.MoveTimer = 0.0f;
}
