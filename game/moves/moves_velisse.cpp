// Velisse's moves: 0 a chargeable ring of homing shots, 1 a chargeable steered beam, 2 a
// chargeable barrier, 3 the six-cartridge super beam, 4 the finisher (a capturing shot, a dash
// and a point-blank blast). Only SpecialMove00..04 and file-local helpers live here.
#include <cmath>

#include "game/battle/shot.h"
#include "game/fighter/chara.h"
#include "game/moves/move_kit.h"

namespace mk = movekit;

namespace {

// Selector passed with bone point 0 whenever an effect follows the hand; used the same way by
// every caller here.
constexpr uint8_t kBone0Selector = 5;
// Effect slot checked by moves 0, 3 and 4 to tell whether the circle is already open, and used by
// move 2 for its barrier effect.
constexpr uint8_t kCircleSlot = 5;
// Action state set at the end of the finisher's phase 3; Blast's final return compares ActionState
// against it to tell whether the recoil cancelled the move.
constexpr uint8_t kFinisherState = 14;
// Interval, in seconds, between the repeated spark and trail effects; every caller passes it to
// mk::Every.
constexpr float kPeriod = 0.15f;

// A point 4 up and 6 along -z in the fighter's turned frame. Muzzle below sits one unit further
// out along the same line.
CVector3 FrontPoint(const CChara* c) { return c->Status.Position + mk::Turned(c, CVector3(0, 4, -6)); }
CVector3 Muzzle(const CChara* c) { return c->Status.Position + mk::Turned(c, CVector3(0, 4, -7)); }

// Every 0.15 s: effect e at bone point 0, auto, following it.
void HandSparks(CChara* c, int16_t e) {
  if (mk::Every(c, kPeriod)) mk::FxFollow(c, e, mk::BonePoint(c, 0), nullptr, kBone0Selector, mk::kNone);
}

// The beam's glow: once slot 6's opening has finished, effect a in slot 6 and 56 in slot 7,
// both looping and following the fighter; asked for once.
void BeamGlow(CChara* c, int16_t a) {
  CharaStatus& s = c->Status;
  // Returns until slot 6's current effect has finished. After the first call, slot 6 already
  // carries effect a, so the later per-frame calls from move 1 start nothing new.
  if (!mk::SlotFinished(c, 6) || mk::SlotAsked(c, 6) == a) return;
  mk::FxSlot(c, 6, a, s.Position, &s.Rotation, 0, 0, true);
  mk::FxSlot(c, 7, 56, s.Position, &s.Rotation, 0, 0, true);
}

// How close the finisher stands to its captive: the captive's guard radius, or for a frontal
// guard (kind 0) the depth of its guard offset.
float Reach(const CChara* captive) {
  return captive->GuardKind != 0 ? captive->GuardRadius : std::fabs(captive->GuardOffset.z);
}

// Not normalized, and zero when both stand on the same spot, so callers that normalize check the
// length first.
CVector3 Toward(const CChara* from, const CChara* to) {
  return to->Status.Position - from->Status.Position;
}

}  // namespace

// Homing ring. Phase 0 charges until release, phase 1 winds up for 0.6 s and fires, the default
// phase recovers. Like the other moves, it returns 0 while running and 1 once done.
int CChara::SpecialMove00() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0: {
      mk::Anim(this, 66);
      ChangeWeapon(0);
      // The circle is opened only when slot 5 is empty; the voice plays only if both the circle
      // and its slot effect succeed. On later frames the open circle is just kept.
      if (mk::SlotEmpty(this, kCircleSlot)) {
        if (mk::Circle(this) && mk::SlotEffect(this, kCircleSlot)) mk::Voice(this, 23);
      } else {
        mk::KeepCircle(this);
      }
      if (Target) {
        const CVector3 d = Toward(this, Target);
        TurnYawToward(&d, 300.0f);
      }
      // MoveOnce latches, so charging spends at most one cartridge however long the charge block
      // lasts.
      if (mk::ChargeBlock(this) && s.MoveOnce == 0) {
        mk::Cartridge(this, false);
        s.MoveOnce = 1;
      }
      // Once the wind-up animation ends, the held sound and the hand sparks run every frame until
      // release.
      if (mk::AnimFinished(this)) {
        mk::HeldSound(this, 45, mk::BonePointRef(this, 0));
        HandSparks(this, 18);
      }
      if (mk::Released(this)) s.MovePhase = 1;
      return 0;
    }
    case 1: {
      const float t = s.MoveTimer;
      // The camera pulls back during the first 0.3 s, then holds. For example, at t = 0.1 the
      // depth is -6.3 and the last value is 0.33; from 0.3 on they stay at -9 and 0.
      mk::CameraOffset(this, CVector3(0, 0, t < 0.3f ? -5.0f - 13.0f * t : -9.0f), 10.0f, s.Rotation.y + 15.0f,
                       t < 0.3f ? 0.5f - 1.7f * t : 0.0f, 0);
      s.MoveTimer += mk::Dt();
      mk::KeepCircle(this);
      // MoveTimer is not reset on release, so the 0.6 s wind-up counts from whatever the timer
      // held on entering phase 1.
      if (s.MoveTimer < 0.6f) return 0;
      // Fire.
      mk::CameraOff(this);
      mk::Anim(this, 69);
      mk::CloseCircle(this);
      const CVector3 hand = mk::BonePoint(this, 0);
      mk::FxAuto(this, 28, hand);
      const CVector3 from = mk::ShotStart(hand);
      // With a target, the ring starts straight up and the shots can home in; without one, it
      // starts up and forward, (0, 0.707, -0.707).
      const CVector3 start = Target ? CVector3(0, 1, 0) : CVector3(0, 1, -1).Normalized();
      // A charged shot doubles the ring from 6 to 12 shots; the array is sized for the larger
      // count.
      const int count = mk::Charged(this) ? 12 : 6;
      CVector3 directions[12];
      mk::RingDirections(start, count, s.Rotation.y, directions);
      for (int i = 0; i < count; ++i) SpawnShot(&from, &directions[i], 0.0f, 3, this, Target, -1);
      StopLoopSound();
      mk::FreeVoiceSound(this, 24, &hand, true);
      mk::Voice(this, 24);
      // Recovery length, counted down in the default phase.
      s.MoveTimer = 0.3f;
      s.MovePhase = 2;
      return 0;
    }
    default: {
      HandSparks(this, 25);
      // The 0.3 s recovery only starts counting once the firing animation has finished.
      if (!mk::AnimFinished(this)) return 0;
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      mk::SucceedNormal(this, 0);
      return 1;
    }
  }
}

// Steered beam. Phase 0 winds up, phase 1 charges until release, phase 2 aims for 0.45 s (0.8 s
// charged) and fires, phase 3 holds the beam, the default phase vents.
int CChara::SpecialMove01() {
  CharaStatus& s = Status;
  // Read once per call, so one frame's branches all agree on the charge level.
  const bool charged = mk::Charged(this);
  switch (s.MovePhase) {
    case 0: {
      mk::Anim(this, 67);
      ChangeWeapon(1);
      if (mk::ChargeBlock(this) && s.MoveOnce == 0) {
        mk::Cartridge(this, false);
        s.MoveOnce = 1;
      }
      mk::Circle(this);
      FaceTarget();
      // Phase 0 ends at 80% of the animation or on release, whichever comes first; this cartridge
      // call is not gated by MoveOnce.
      if (mk::AnimWithin(this, 0.8f) || mk::Released(this)) {
        mk::Cartridge(this, false);
        s.MovePhase = 1;
      }
      return 0;
    }
    case 1: {
      mk::Anim(this, 67);
      FaceTarget();
      // The opening effect 53, the held sound and the voice start only while slot 6 is empty, so
      // they play once; the following frames spark and loop the glow.
      if (mk::SlotEmpty(this, 6)) {
        mk::FxSlot(this, 6, 53, s.Position, &s.Rotation, 0, 0, false);
        mk::HeldSound(this, 45, mk::BonePointRef(this, 0));
        mk::Voice(this, 25);
      } else {
        HandSparks(this, 18);
        if (mk::ChargeBlock(this) && s.MoveOnce == 0) {
          mk::Cartridge(this, false);
          s.MoveOnce = 1;
        }
        BeamGlow(this, 54);
      }
      mk::KeepCircle(this);
      if (!mk::Released(this)) return 0;
      s.MoveTimer = 0.0f;
      // A charged release adds the looping effect 281 at the hand in slot 8; it is removed when
      // the beam fires.
      if (mk::Charged(this))
        mk::FxSlot(this, 8, 281, mk::BonePoint(this, 0), &s.Rotation, kBone0Selector, 0, true);
      s.MovePhase = 2;
      return 0;
    }
    case 2: {
      if (Target) mk::TurnToward(this, Toward(this, Target), 420.0f);
      mk::DarkenIn(this);
      mk::KeepCircle(this);
      const float t = s.MoveTimer;
      if (charged) {
        CameraKey keys[2];
        // Charged aim: the camera is keyed from the first view to the second over 0.6 s of
        // MoveTimer.
        keys[0].Distance = 23, keys[0].Pitch = 30, keys[0].Yaw = 148, keys[0].Offset = CVector3(-2, 5, -18);
        keys[0].UpFollows = 1, keys[0].Time = 0;
        keys[1].Distance = 40, keys[1].Pitch = 45, keys[1].Yaw = 150, keys[1].Offset = CVector3(-7, -7, -10);
        keys[1].UpFollows = 1, keys[1].Time = 0.6f;
        mk::KeyCamera(this, keys, 2, t);
      } else {
        // Uncharged aim: the depth runs from -1 to -8.8 over 0.3 s, then holds at -9, with yaw 65
        // off the fighter's heading.
        mk::CameraOffset(this, CVector3(0, 0, t < 0.3f ? -1.0f - 26.0f * t : -9.0f), 10.0f, s.Rotation.y + 65.0f,
                         t < 0.3f ? 1.0f - 3.4f * t : 0.0f, 1);
      }
      // Trail sparks only while slot 6 holds an effect; the charged beam adds effect 282 beside
      // them.
      if (mk::SlotHolds(this, 6) && mk::Every(this, kPeriod)) {
        const CVector3 hand = mk::BonePoint(this, 0);
        mk::FxFollow(this, 18, hand, nullptr, kBone0Selector, mk::kNone);
        if (charged) mk::FxFollow(this, 282, hand, &s.Rotation, kBone0Selector, 0);
      }
      BeamGlow(this, 54);
      s.MoveTimer += mk::Dt();
      if (s.MoveTimer < (charged ? 0.8f : 0.45f)) return 0;
      // Fire.
      mk::CameraOff(this);
      if (charged) {
        // Slot 7's glow is replaced by the firing effect, 56 charged or 55 otherwise.
        mk::FxSlot(this, 7, 56, s.Position, &s.Rotation, 0, 0, true);
        mk::RemoveSlot(this, 8);
      } else {
        mk::FxSlot(this, 7, 55, s.Position, &s.Rotation, 0, 0, true);
      }
      StopLoopSound();
      const CVector3 hand = mk::BonePoint(this, 0);
      mk::Sound(this, 25, hand);
      mk::HeldSound(this, 28, mk::BonePointRef(this, 0));
      const CVector3 from = mk::ShotStart(hand);
      const CVector3 aim = mk::AimWithin(this, from, 15.0f);
      // The beam's power is the charge time, and the shot is kept in HeldShots[0] while the beam
      // lasts.
      s.HeldShots[0] = SpawnShot(&from, &aim, s.MoveChargeTime, 4, this, nullptr, -1);
      // The beam lasts longer the longer the charge. For example, a 0.5 s charge gives 2 × 0.5 + 1
      // = 2.0 s of phase 3.
      s.MoveTimer = 2.0f * s.MoveChargeTime + 1.0f;
      mk::Voice(this, 26);
      mk::Orbit(this, 16, -20, 25, CVector3(-4.4f, 4.5f, -4.5f), 1);
      s.MovePhase = 3;
      return 0;
    }
    case 3: {
      mk::Shake(0.08f);
      if (mk::Every(this, kPeriod)) {
        mk::FxFollow(this, 25, mk::BonePoint(this, 0), nullptr, kBone0Selector, mk::kNone);
        mk::FxAuto(this, 45, s.Position, &s.Rotation);
      }
      mk::Orbit(this, 16, -20, 25, CVector3(-4.4f, 4.5f, -4.5f), 1);
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      mk::CloseCircle(this);
      StopLoopSound();
      // Ending the beam clears slots 6 and 7 and the stored shot pointer before the 0.6 s vent.
      mk::RemoveSlot(this, 6);
      mk::RemoveSlot(this, 7);
      s.MoveTimer = 0.6f;
      s.HeldShots[0] = nullptr;
      s.MovePhase = 4;
      return 0;
    }
    default: {
      mk::Vent(this);
      HandSparks(this, 25);
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      mk::SucceedNormal(this, 1);
      return 1;
    }
  }
}

// Barrier. Phase 0 waits for release, phase 1 raises the guard in a single frame, and the default
// phase keeps the barrier effect up for 2 s.
int CChara::SpecialMove02() {
  CharaStatus& s = Status;
  const bool charged = mk::Charged(this);
  switch (s.MovePhase) {
    case 0:
      if (mk::ChargeBlock(this) && s.MoveOnce == 0) {
        // Unlike the other moves, this cartridge call passes true.
        mk::Cartridge(this, true);
        s.MoveOnce = 1;
      }
      if (mk::Released(this)) s.MovePhase = 1;
      return 0;
    case 1:
      mk::Anim(this, charged ? 71 : 68);
      mk::Voice(this, charged ? 36 : 35);
      mk::FxSlot(this, kCircleSlot, charged ? 60 : 57, s.Position, &s.Rotation, 0, 0, false);
      // Charged gives guard kind 3 with radius 6, uncharged kind 2 with radius 4.5; both use a 95
      // arc centred 4 units up.
      s.Guard.Kind = charged ? 3 : 2;
      s.Guard.Radius = charged ? 6.0f : 4.5f;
      s.Guard.Arc = 95.0f;
      s.Guard.Offset = CVector3(0, 4, 0);
      s.MoveTimer = 2.0f;
      s.StateTimer = 0.0f;
      s.MovePhase = 2;
      return 0;
    default:
      // The loop effect is refreshed every frame. After 2 s the slot is removed and the closing
      // effect plays, and the move ends without a Succeed call.
      mk::RefreshSlot(this, kCircleSlot, charged ? 61 : 58, s.Position, &s.Rotation, 0, 0);
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      mk::RemoveSlot(this, kCircleSlot);
      mk::FxAuto(this, charged ? 62 : 59, s.Position, &s.Rotation);
      return 1;
  }
}

// Super beam. Phase 0 loads up to six cartridges while the opening effects play, phase 1 fires
// once the animation is at 93%, phase 2 holds the beam for 2.2 s, the default phase vents for 1 s.
int CChara::SpecialMove03() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0: {
      mk::Anim(this, 81);
      // The first frame opens slot 5 with effect 49. Slot 6 gets effect 63 when RefreshSlot
      // reports true, or when slot 5 already carries 50 while slot 6 is still empty.
      if (mk::SlotEmpty(this, kCircleSlot)) {
        mk::Sound(this, 44, s.Position);
        mk::Sound(this, 46, s.Position);
        mk::FxSlot(this, kCircleSlot, 49, s.Position, &s.Rotation, 0, 0, false);
        mk::Voice(this, 37);
      } else if (mk::RefreshSlot(this, kCircleSlot, 50, s.Position, &s.Rotation, 0, 0) ||
                 (mk::SlotAsked(this, kCircleSlot) == 50 && mk::SlotEmpty(this, 6))) {
        mk::FxSlot(this, 6, 63, s.Position, &s.Rotation, 0, 0, false);
      }
      FaceTarget();
      mk::DarkenIn(this);
      // The camera drifts out as the charge goes on. For example, at 2 s the distance is 9 + 1.8 ×
      // 2 = 12.6.
      mk::Orbit(this, 9.0f + 1.8f * s.MoveTimer, -18, 150, CVector3(0, 4.4f, -0.7f), 1);
      s.MoveTimer += mk::Dt();
      // At most one cartridge per frame, only while no part animation plays, up to six; the voice
      // marks the first. The phase can still advance before all six are loaded.
      if (mk::AnimFinished(this) && s.MoveOnce < 6 && s.PartAnimation == 0) {
        mk::Cartridge(this, false);
        if (s.MoveOnce == 0) mk::Voice(this, 27);
        s.MoveOnce += 1;
      }
      // From 4.2 s on, the held sound is requested every frame.
      if (s.MoveTimer >= 4.2f) mk::HeldSound(this, 45, &s.Position);
      if (mk::SlotHolds(this, 6) && mk::Every(this, kPeriod)) mk::FxAuto(this, 18, FrontPoint(this));
      // The move leaves phase 0 only when slot 6's effect finishes; the looping beam effects then
      // replace it.
      if (!mk::SlotFinished(this, 6)) return 0;
      mk::FxSlot(this, 6, 64, s.Position, &s.Rotation, 0, 0, true);
      mk::FxSlot(this, 7, 56, s.Position, &s.Rotation, 0, 0, true);
      s.MoveTimer = 0.0f;
      mk::Voice(this, 28);
      s.MovePhase = 1;
      return 0;
    }
    case 1: {
      FaceTarget();
      if (mk::Every(this, kPeriod)) mk::FxAuto(this, 25, FrontPoint(this));
      mk::Anim(this, 83);
      mk::Orbit(this, 19, 15, 30, CVector3(-5.8f, 4.5f, -7), 1);
      if (!mk::AnimWithin(this, 0.93f)) return 0;
      // Fire.
      mk::Sound(this, 25, s.Position);
      mk::HeldSound(this, 28, &s.Position);
      const CVector3 muzzle = mk::ShotStart(Muzzle(this));
      const CVector3 aim = mk::AimWithin(this, muzzle, 25.0f);
      // Shot kind 5 from one unit past the front point, aimed within 25 of the target, with zero
      // charge power.
      s.HeldShots[0] = SpawnShot(&muzzle, &aim, 0.0f, 5, this, nullptr, -1);
      s.MoveTimer = 2.2f;
      s.MovePhase = 2;
      return 0;
    }
    case 2:
      mk::Shake(0.1f);
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      StopLoopSound();
      s.MoveTimer = 1.0f;
      mk::CloseCircle(this);
      mk::RemoveSlot(this, 6);
      mk::RemoveSlot(this, 7);
      // The pointer is only cleared here; the shot itself is left to its own lifetime.
      s.HeldShots[0] = nullptr;
      s.MovePhase = 3;
      return 0;
    default:
      mk::Vent(this);
      if (mk::Every(this, kPeriod)) mk::FxAuto(this, 25, FrontPoint(this));
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      mk::SucceedSuper(this, 0);
      mk::CameraOff(this);
      return 1;
  }
}

namespace {

// The captive's pose during the dash: from its capture pose (entry 40) to the held pose (41),
// and to entry 15 once that has played or the dash has.
void CaptivePose(CChara* c, CChara* captive) {
  // Compares against the captive's own Motion table; a captive already in pose 41 keeps it until
  // the dasher's animation ends.
  if (captive->Animation == captive->Motion[40])
    mk::Anim(captive, 41);
  else if (captive->Animation != captive->Motion[41] || mk::AnimFinished(c))
    mk::Anim(captive, 15);
}

// The captive's guard opening effect in slot 7 near the end of the dash, then its guard loop.
void CaptiveGuardEffects(CChara* c, CChara* captive) {
  CharaStatus& cs = captive->Status;
  // Slot 7 belongs to the dasher but shows the captive's guard effects at the captive's guard
  // point: the opening once, then the refreshed loop.
  if (mk::SlotEmpty(c, 7))
    mk::FxSlot(c, 7, captive->GuardAnimEffect, cs.GuardPoint, &cs.Rotation, 4, 1, false);
  else
    mk::RefreshSlot(c, 7, captive->GuardAnimEffect2, cs.GuardPoint, &cs.Rotation, 4, 1);
}

// Phases 5 to 9 of the finisher.
int Blast(CChara* c, CChara* captive) {
  CharaStatus& s = c->Status;
  // Phase 5 uses g = 0. Phase 6 uses 0 for its first second, then ramps 14 per second for 0.1 s
  // (t0 = 1.05 gives 0.7), then 1.2. Later phases use 1.2.
  const float t0 = s.MoveTimer;
  float g = 1.2f;
  if (s.MovePhase == 5) g = 0.0f;
  else if (s.MovePhase == 6) g = t0 < 1.0f ? 0.0f : (t0 - 1.0f < 0.1f ? 14.0f * (t0 - 1.0f) : 1.2f);
  // Losing the captive ends the move here, before any effect or repositioning.
  if (!captive) return 1;
  if (s.MovePhase == 9)
    mk::Shake(0.15f);
  else
    mk::HoldCamera(c, 0.1f);

  // g pulls the blast point back toward the hand, from 6.5 ahead of it to 5.3 at g = 1.2.
  const CVector3 x = mk::BonePoint(c, 0) + mk::Facing(c) * (6.5f - g);
  const CVector3 blastAt = mk::ShotStart(x);
  if (mk::Every(c, 0.2f)) {
    // Slot 8's stored effect starts once and then stays; the other bursts repeat every 0.2 s.
    if (mk::SlotEmpty(c, 8))
      mk::FxStored(c, 8, 14, x, &captive->Status.Rotation, mk::kNone, 1, true, 0.0f);
    mk::FxAuto(c, 31, x);
    mk::FxFollow(c, 72, mk::BonePoint(c, 0), nullptr, kBone0Selector, mk::kNone);
    mk::FxAuto(c, 36, x);
    mk::FxAuto(c, 36, x, nullptr, -0.1f);
    mk::FxAuto(c, 25, x);
    mk::FxAuto(c, 45, s.Position, &s.Rotation);
  }
  // Standing distance, shortened by g. For example, a reach of 3 with g = 1.2 gives 3 + 9.8 - 1.2
  // = 11.6.
  const float stand = Reach(captive) + 9.8f - g;
  CVector3 away = c->Status.Position - captive->Status.Position;
  // When both stand on the same spot, the fallback is the captive's facing, so the fighter still
  // lands in front of it.
  away = away.Length() > 0.0f ? away.Normalized() : mk::Facing(captive);
  s.Position = captive->Status.Position + away * stand;

  s.MoveTimer += mk::Dt();
  // Phase 8 lasts 1.5 s, phases 5 to 7 last 3.2 s and end on their voices, and phase 8 ends by
  // firing the blast shot. Phase 9 never reaches this, because it returns at 1 s.
  if (s.MoveTimer >= (s.MovePhase == 8 ? 1.5f : 3.2f)) {
    if (s.MovePhase == 5) mk::Voice(c, 32);
    else if (s.MovePhase == 6) mk::Voice(c, 33);
    else if (s.MovePhase == 7) mk::Voice(c, 34);
    else SpawnShot(&blastAt, nullptr, 200.0f, 100, c, c->Target, -1);
    // The phase advances before the switch, so the switch below sees the new phase at t = 0.
    s.MoveTimer = 0.0f;
    s.MovePhase += 1;
  }

  const float t = s.MoveTimer;
  switch (s.MovePhase) {
    case 5:
      mk::Orbit(c, 1, -37, -43, CVector3(0.6f, 5.8f, 5.6f), 1);
      break;
    case 6:
      if (t <= 1.0f) {
        mk::Orbit(c, 1, 15, -168, CVector3(1, 3.8f, 5.7f), 1);
      } else if (g == 1.2f && t >= 1.8f) {
        mk::Orbit(c, 2.5f, 20, -100, CVector3(6.1f, 2.5f, 2.7f), 1);
        // MoveOnce is shared: the sound branch below latches it at 1, and this branch counts
        // cartridges up to 5, each loaded at a point 2.5 ahead of the hand while no part animation
        // plays.
        if (s.MoveOnce < 5 && s.PartAnimation == 0) {
          const CVector3 at = mk::BonePoint(c, 0) + mk::Facing(c) * 2.5f;
          mk::Cartridge(c, false, &at);
          s.MoveOnce += 1;
        }
      } else {
        mk::Orbit(c, 1, -30, -38, CVector3(3, 7.6f, -0.6f), 1);
        if (s.MoveOnce == 0) {
          s.MoveOnce = 1;
          mk::Sound(c, 40, s.Position);
        }
      }
      break;
    case 7:
      if (t <= 1.4f) {
        mk::Orbit(c, 1, 15, -168, CVector3(1, 3.8f, 5.7f), 1);
      } else {
        if (mk::SlotEmpty(c, 6)) mk::FxSlot(c, 6, 71, s.Position, &s.Rotation, mk::kNone, mk::kNone, false);
        // After 1.4 s, slot 6 gets effect 71 once and the camera orbits the captive instead of the
        // fighter.
        mk::Orbit(c, 14, 0, 0, CVector3(0, 4, 0), 1, captive);
      }
      break;
    case 8: {
      // The camera closes in from 16 to 6 over 0.5 s; for example, t = 0.25 gives 16 - 5 = 11.
      const float d = t < 0.5f ? 20.0f * t : 10.0f;
      mk::Orbit(c, 16.0f - d, 2, -140, CVector3(2.3f, 4.6f, -1.3f), 1);
      break;
    }
    default: {
      // The camera pulls out from 27 to 36 over 0.5 s, and the closing fires at 1 s.
      const float d = t <= 0.5f ? 27.0f + 18.0f * t : 36.0f;
      mk::Orbit(c, d, -30, -125, CVector3(2.4f, 3.5f, 20), 1);
      if (t < 1.0f) break;
      // The closing: the recoil first (its hit cancels this move and lets go of the captive),
      // then the blow on the captive.
      CVector3 n = captive->Status.Position - s.Position;
      // n points from the fighter to the captive; the recoil pushes the fighter along -n, and the
      // captive is struck along n.
      n = n.Length() > 0.0f ? n.Normalized() : mk::Facing(c);
      mk::Recoil(c, 25, 40.0f, n * -1.0f, 10, captive);
      mk::DirectHit(captive, 400, 200.0f, n, 10, c);
      SpawnShot(&blastAt, nullptr, 200.0f, 100, c, c->Target, -1);
      mk::SucceedSuper(c, 1);
      mk::CameraOff(c);
      // Cancelled by the recoil, the move is over already; the state machine must not be
      // told it ended, or it would cut the knock-down short.
      return s.ActionState == 13 || s.ActionState == kFinisherState ? 1 : 0;
    }
  }
  return 0;
}

}  // namespace

// Finisher. Phase 0 fires the capturing shot, phase 1 waits up to 3 s for a catch and then holds
// the captive, phases 2 and 3 wind up and set the finisher state, phase 4 dashes to the captive,
// and Blast runs phases 5 to 9.
int CChara::SpecialMove04() {
  CharaStatus& s = Status;
  // Fetched on every call, so a captive lost in any phase is seen on that frame.
  CChara* captive = mk::Captive(this);
  switch (s.MovePhase) {
    case 0: {
      mk::Anim(this, 82);
      ChangeWeapon(3);
      if (mk::Every(this, kPeriod)) {
        mk::FxFollow(this, 67, s.Position, &s.Rotation, 0, 0);
        mk::FxFollow(this, 18, mk::BonePoint(this, 0), nullptr, kBone0Selector, mk::kNone);
      }
      FaceTarget();
      // The circle is opened together with slot 6's looping effect 68 and the voice only while
      // slot 5 is empty; after that it is only kept.
      if (mk::SlotEmpty(this, kCircleSlot)) {
        mk::Circle(this);
        mk::FxSlot(this, 6, 68, s.Position, &s.Rotation, mk::kNone, mk::kNone, true);
        mk::Voice(this, 38);
      } else {
        mk::KeepCircle(this);
      }
      mk::DarkenIn(this);
      mk::Orbit(this, 9, 12, -105, CVector3(3.2f, 3.4f, 4.5f), 1);
      s.MoveTimer += mk::Dt();
      if (!mk::AnimWithin(this, 0.4f)) return 0;
      mk::RemoveSlot(this, 6);
      mk::FxFollow(this, 69, s.Position, &s.Rotation, 0, 0);
      const CVector3 hand = mk::ShotStart(mk::BonePoint(this, 0));
      const CVector3 aim = mk::AimWithin(this, hand, 45.0f);
      // Capturing shot, kind 6, aimed within 45 of the target and kept in HeldShots[0]; MoveTimer
      // becomes the 3 s window for a catch.
      s.HeldShots[0] = SpawnShot(&hand, &aim, 0.0f, 6, this, Target, -1);
      s.MoveTimer = 3.0f;
      mk::CameraOff(this);
      s.MoveTimer2 = 0.0f;
      s.MovePhase = 1;
      return 0;
    }
    case 1: {
      s.MoveTimer -= mk::Dt();
      // With a captive, both turn to face each other and the wall is raised each frame. The move
      // goes on once the captive's animation has ended and it has been held for more than 0.8 s.
      if (captive) {
        mk::TurnToward(this, Toward(this, captive), 300.0f);
        mk::TurnToward(captive, Toward(captive, this), 300.0f);
        mk::Orbit(this, 9, -16, 150, CVector3(0.3f, 4, -1.2f), 1, captive);
        s.MoveTimer2 += mk::Dt();
        RaiseMagicWall();
        if (!mk::AnimFinished(captive) || s.MoveTimer2 <= 0.8f) return 0;
        s.MoveTimer = s.MoveTimer2 = 0.0f;
        mk::Voice(this, 29);
        s.MovePhase = 2;
        return 0;
      }
      HandSparks(this, 25);
      // Without a captive, the move waits while the shot is still stored and the window lasts. It
      // then closes the circle, destroys any stored shot after clearing its pointer, and ends with
      // no Succeed call.
      if (s.HeldShots[0] && s.MoveTimer > 0.0f) return 0;
      mk::CloseCircle(this);
      if (CShot* shot = s.HeldShots[0]) {
        s.HeldShots[0] = nullptr;
        shot->Destroy();
      }
      return 1;
    }
    case 2: {
      mk::Anim(this, 86);
      s.MoveTimer += mk::Dt();
      const float t = s.MoveTimer;
      // The camera swaps to the lower view at 2.7 s, shortly before the weapon change at 2.85 s.
      if (t < 2.7f)
        mk::Orbit(this, 9, 10, -140, CVector3(0.4f, 5, -3.8f), 1);
      else
        mk::Orbit(this, 9.5f, -43, -120, CVector3(-1, 5, -3), 1);
      // Gated on HeldPart, so the change and its sound repeat only while HeldPart isn't 4.
      if (t >= 2.85f && s.HeldPart != 4) {
        ChangeWeapon(4);
        mk::Sound(this, 54, s.Position);
      }
      if (t < 4.0f) return 0;
      mk::HeldSound(this, 44, mk::BonePointRef(this, 0));
      s.MoveTimer = 0.0f;
      mk::Voice(this, 30);
      s.MovePhase = 3;
      return 0;
    }
    case 3: {
      CameraKey keys[2];
      keys[0].Distance = 9.5f, keys[0].Pitch = -43, keys[0].Yaw = -120, keys[0].Offset = CVector3(-1, 5, -3);
      keys[0].UpFollows = 1, keys[0].Time = 0;
      keys[1].Distance = 9.5f, keys[1].Pitch = -32, keys[1].Yaw = -135, keys[1].Offset = CVector3(-0.6f, 5, 2.8f);
      keys[1].UpFollows = 1, keys[1].Time = 0.5f;
      // Over 0.5 s of MoveTimer, the keyed camera swings from the phase 2 end view to a closer
      // angle.
      mk::KeyCamera(this, keys, 2, s.MoveTimer);
      if (mk::Every(this, 0.2f))
        mk::FxFollow(this, 72, mk::BonePoint(this, 0), &s.Rotation, kBone0Selector, mk::kNone);
      s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 2.2f) return 0;
      s.MoveTimer = 0.0f;
      mk::Voice(this, 31);
      // Blast's final return checks this state to tell whether the recoil cancelled the move.
      s.ActionState = kFinisherState;
      s.MovePhase = 4;
      return 0;
    }
    case 4: {
      // Without the captive there is nothing to dash at.
      if (!captive) return 1;
      if (mk::Every(this, kPeriod)) {
        mk::FxFollow(this, 72, mk::BonePoint(this, 0), &s.Rotation, kBone0Selector, mk::kNone);
        mk::FxAuto(this, 3, s.Position, &s.Rotation);
      }
      CaptivePose(this, captive);
      // The captive's guard effects run only once the dash animation is at least 90% done.
      if (mk::AnimWithin(this, 0.1f)) CaptiveGuardEffects(this, captive);
      float t = s.MoveTimer;
      // The first second runs at normal speed and only moves the camera. The value comes from the
      // timer before it is incremented: t = 0.3 gives distance 9.48 and pitch about 10, and from
      // 0.6 on they stay at 16 and 20.
      if (t < 1.0f) {
        s.MoveTimer += mk::Dt();
        mk::Orbit(this, t <= 0.6f ? 3.0f + 21.6f * t : 16.0f, t <= 0.6f ? 33.3f * t : 20.0f, -180,
                  CVector3(0.3f, 1, 4.6f), 1);
      } else {
        // The circle is closed on the first dash frame that finds slot 5 still holding an effect.
        if (mk::SlotHolds(this, kCircleSlot)) {
          mk::Sound(this, 16, s.Position);
          mk::Sound(this, 25, mk::BonePoint(this, 0));
          StopLoopSound();
          mk::CloseCircle(this);
        }
        mk::Anim(this, 84);
        mk::TurnToward(this, Toward(this, captive), 300.0f);
        // The dash clock runs 1.6 times faster, and the camera is released once it reaches 1.8.
        s.MoveTimer += 1.6f * mk::Dt();
        t = s.MoveTimer;
        if (t >= 1.8f) mk::CameraOff(this);
        const CVector3 d = Toward(this, captive);
        if (d.Length() > 0.0f) {
          // Speed ramps in over one unit of the dash clock. For example, t = 1.4 moves at 0.4 ×
          // MoveSpeed.
          const float pace = t - 1.0f < 1.0f ? t - 1.0f : 1.0f;
          s.Position += d.Normalized() * (MoveSpeed * pace * mk::Dt());
        }
        mk::TurnToward(captive, Toward(captive, this), 300.0f);
      }
      const float stand = Reach(captive) + 9.8f;
      const CVector3 d = Toward(captive, this);
      // Arrival is being within the captive's reach plus 9.8. The fighter is then snapped to
      // exactly that distance, falling back to the captive's facing, and the blast starts at phase
      // 5 with a fresh timer.
      if (d.Length() > stand) return 0;
      s.Position = captive->Status.Position + (d.Length() > 0.0f ? d.Normalized() : mk::Facing(captive)) * stand;
      s.MoveTimer = 0.0f;
      // Sound 28 plays here only when no held sound is already running.
      if (mk::NoHeldSound(this)) PlaySound(28, &s.Position, 0, 1);
      mk::Sound(this, 27, s.Position);
      s.MovePhase = 5;
      return 0;
    }
    default:
      // Phases 5 to 9, including the cancel-aware return at the end.
      return Blast(this, captive);
  }
}
