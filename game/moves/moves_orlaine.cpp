// Orlaine's moves: 25 a chargeable volley of floating spheres, 26 a chargeable aimed shot as
// strong as its charge, 27 the change between her two forms, 28 a gathered beam, 29 the
// finisher (a capturing shot, a run in, the blade and the strike). Only SpecialMove25..29 and
// file-local helpers live here.
#include <cmath>

#include "game/battle/shot.h"
#include "game/fighter/chara.h"
#include "game/moves/move_kit.h"

namespace mk = movekit;

namespace {

// The circle's three effects travel together into Circle, KeepCircle and CloseCircle; move 28
// compares the loop member with what slot 5 last asked for.
constexpr mk::CircleFx kCircle{136, 137, 138};
constexpr uint8_t kCircleSlot = 5;
// Move 25 puts its spheres in pairs of slots from here. Four pairs fill slots 6..13 and eight
// pairs fill slots 6..21, which are the bounds its firing loop walks.
constexpr uint8_t kFirstSphereSlot = 6;
constexpr uint8_t kBone0Selector = 5;
constexpr uint8_t kWeaponSelector = 2;
constexpr uint8_t kTargetSphere1Selector = 42;
constexpr uint8_t kFinisherState = 14;
constexpr uint8_t kHeavyForm = 14, kLightForm = 1;
constexpr float kPeriod = 0.15f;
// Degrees per second for the yaw turns in moves 25 and 29; the run in move 29 turns at 540
// instead.
constexpr float kTurnRate = 300.0f;

CVector3 Toward(const CChara* from, const CChara* to) { return to->Status.Position - from->Status.Position; }

// A zero vector, as when two fighters share one spot, takes the fallback instead of being
// normalized.
CVector3 Unit(const CVector3& v, const CVector3& fallback) { return v.Length() > 0.0f ? v.Normalized() : fallback; }

CameraKey Key(float distance, float pitch, float yaw, const CVector3& offset, float time) {
  CameraKey k;
  k.Distance = distance;
  k.Pitch = pitch;
  k.Yaw = yaw;
  k.Offset = offset;
  k.UpFollows = 1;
  k.Time = time;
  return k;
}

// The cartridge: the held part's animation (echoed), and effect 142 at bone point `bone`
// facing the weapon with its pitch lowered by 90 degrees.
void Cartridge(CChara* c, uint8_t animation, uint8_t bone) {
  c->ChangeWeaponAnimation(animation, 1);
  // Works on a copy, so the held part's own rotation keeps its pitch.
  CVector3 r = c->Status.HeldPartRotation;
  r.x -= 90.0f;
  mk::FxAuto(c, 142, mk::BonePoint(c, bone), &r);
}

// The charge block; the first full charge loads a cartridge.
void Charge(CChara* c) {
  if (mk::ChargeBlock(c)) Cartridge(c, 1, 2);
}

// The hum and the sparks at the hand while a charge is held.
void ChargingGlow(CChara* c) {
  // The hum is kept every frame; only the sparks wait for the period clock.
  mk::HeldSound(c, 45, mk::BonePointRef(c, 0));
  if (!mk::Every(c, kPeriod)) return;
  const CVector3 hand = mk::BonePoint(c, 0);
  mk::FxFollow(c, 22, hand, nullptr, kBone0Selector, mk::kNone);
  mk::FxFollow(c, 37, hand, nullptr, kBone0Selector, mk::kNone);
}

void HandSpark(CChara* c, int16_t e) {
  mk::FxFollow(c, e, mk::BonePoint(c, 0), nullptr, kBone0Selector, mk::kNone);
}

// Effects 40 at the hand and 149 at the weapon, every 0.15 s of the period clock.
void BeamSparks(CChara* c) {
  if (!mk::Every(c, kPeriod)) return;
  HandSpark(c, 40);
  mk::FxFollow(c, 149, c->Status.HeldPartPoint, &c->Status.HeldPartRotation, kWeaponSelector, kWeaponSelector);
}

void Mark(CChara* c, CChara* p, const CVector3* rotation = nullptr) {
  mk::FxAuto(c, 158, p->Status.Position, rotation);
}

// The blade: its sound and its loop.
void DrawBlade(CChara* c) {
  mk::Voice(c, 31);
  c->ChangeWeaponAnimation(2, 1);
  mk::Sound(c, 59, mk::BonePoint(c, 0));
  mk::HeldSound(c, 60, mk::BonePointRef(c, 0));
}

// The pitch brought into -180..180, by magnitude.
float FoldedPitch(float pitch) {
  // fmod keeps the sign, so the two folds bring -360..360 into -180..180 before the magnitude is
  // taken. For example, 200 becomes -160 and returns 160, and -270 becomes 90.
  float p = std::fmod(pitch, 360.0f);
  if (p > 180.0f) p -= 360.0f;
  if (p < -180.0f) p += 360.0f;
  return std::fabs(p);
}

}  // namespace

// Phase 0 holds the circle and the charge until release lays out the spheres. Phase 1 runs a
// camera, then fires one shot from each sphere that exists. The last phase waits out the animation
// and 0.4 s.
int CChara::SpecialMove25() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0: {
      mk::Anim(this, 66);
      ChangeWeapon(0);
      // An empty slot means the first frame, or a circle that could not be made. The circle and
      // the voice come then; every later frame only keeps the circle.
      if (mk::SlotEmpty(this, kCircleSlot)) {
        mk::Circle(this, kCircle);
        mk::Voice(this, 23);
      } else {
        mk::KeepCircle(this, kCircle);
      }
      if (Target) {
        const CVector3 d = Toward(this, Target);
        TurnYawToward(&d, kTurnRate);
      }
      // The frame of release still runs Charge and ChargingGlow below before phase 1 takes over.
      if (mk::Released(this)) {
        s.MovePhase = 1;
        mk::Sound(this, 27, mk::BonePoint(this, 0));
        // The two ring centres sit to either side of her, behind her and raised half her height.
        // For example, Height 10 and Radius 2 give h 5, so the centres are (±7, 5, -2) in her
        // frame.
        const float h = 0.5f * Height, r = Radius;
        const CVector3 a = s.Position + mk::Turned(this, CVector3(h + r, h, -r));
        const CVector3 b = s.Position + mk::Turned(this, CVector3(-(h + r), h, -r));
        const bool full = mk::Charged(this);
        // Full charge puts 8 spheres 45 degrees apart; otherwise 4 spheres sit 90 degrees apart.
        // Either way the ring closes at 360 degrees.
        const int count = full ? 8 : 4;
        CMatrix step;
        step.SetRotationZ(full ? 45.0f : 90.0f);
        CVector3 v(0, h, 0);
        for (int i = 0; i < count; ++i) {
          // v is rotated before its first use, so the first sphere sits one step around from
          // straight up, not at the top.
          v = v.Transform(step);
          const CVector3 w = mk::Turned(this, v);
          // Each pair takes slots 6+2i and 7+2i, side a in the even slot and side b in the odd
          // one. For example, i = 3 gives slots 12 and 13.
          const uint8_t slot = uint8_t(kFirstSphereSlot + 2 * i);
          mk::FxSlot(this, slot, 144, a + w, &s.Rotation, mk::kNone, mk::kNone, true);
          mk::FxSlot(this, uint8_t(slot + 1), 144, b + w, &s.Rotation, mk::kNone, mk::kNone, true);
        }
      }
      Charge(this);
      if (mk::AnimFinished(this)) ChargingGlow(this);
      return 0;
    }
    case 1: {
      const CameraKey keys[2] = {Key(4.5f, 10, -162, CVector3(0, 4.8f, 0), 0),
                                 Key(19, 0, -180, CVector3(0, 4.8f, 0), 0.45f)};
      mk::KeyCamera(this, keys, 2, s.MoveTimer);
      s.MoveTimer += mk::Dt();
      mk::KeepCircle(this, kCircle);
      // The camera keys end at 0.45 s, and the firing animation starts only at 0.6 s.
      if (s.MoveTimer < 0.6f) return 0;
      mk::Anim(this, 69);
      if (!IsAnimationNearEnd(0.15f)) return 0;
      mk::CameraOff(this);
      mk::CloseCircle(this, kCircle);
      const CVector3 forward = mk::Facing(this);
      // Charged is read again here, and it picks the same 13 or 21 bound that the laid-out pairs
      // filled.
      const uint8_t last = mk::Charged(this) ? 21 : 13;
      for (uint8_t slot = kFirstSphereSlot; slot <= last; ++slot) {
        // A sphere that could not be made fires nothing.
        CEffectInstance* sphere = mk::SlotEffect(this, slot);
        if (!sphere) continue;
        const CVector3 from = mk::ShotStart(mk::SlotPoint(this, slot, s.Position));
        // Slots 6..21 map to HeldShots 1..16, which leaves HeldShots[0] untouched.
        s.HeldShots[1 + slot - kFirstSphereSlot] = SpawnShot(&from, &forward, 0.0f, 24, this, Target, -1);
      }
      StopLoopSound();
      s.MoveTimer = 0.4f;
      s.MovePhase = 2;
      mk::Sound(this, 25, mk::BonePoint(this, 0));
      mk::HeldSound(this, 29, mk::BonePointRef(this, 0));
      mk::Voice(this, 24);
      return 0;
    }
    default:
      // The sparks run from the phase's first frame, while the 0.4 s countdown starts only once
      // the animation has finished.
      if (mk::Every(this, kPeriod)) HandSpark(this, 38);
      if (!mk::AnimFinished(this)) return 0;
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      StopLoopSound();
      mk::SucceedNormal(this, 0);
      return 1;
  }
}

// Phase 0 charges, and it accepts a release only once animation 67 has finished. Phase 1 runs the
// camera for 0.4 s, then fires near the end of animation 70. The last phase winds down over 0.6 s.
int CChara::SpecialMove26() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0:
      mk::Anim(this, 67);
      ChangeWeapon(1);
      FaceTarget();
      Charge(this);
      if (mk::AnimFinished(this)) {
        ChargingGlow(this);
        if (mk::Released(this)) s.MovePhase = 1;
      }
      // The voice comes once, on the first frame of the move, whether or not the charge is
      // released.
      if (s.MoveOnce == 0) {
        s.MoveOnce = 1;
        mk::Voice(this, 26);
      }
      return 0;
    case 1: {
      FaceTarget();
      mk::DarkenIn(this);
      const CameraKey keys[2] = {Key(9, 5, -170, CVector3(0.9f, 4, -6.6f), 0),
                                 Key(9, 5, -144, CVector3(3.2f, 2.4f, 6), 0.3f)};
      mk::KeyCamera(this, keys, 2, s.MoveTimer);
      s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 0.4f) return 0;
      mk::Anim(this, 70);
      if (!IsAnimationNearEnd(0.1f)) return 0;
      StopLoopSound();
      mk::Voice(this, 27);
      const CVector3 muzzle = mk::BonePoint(this, 1);
      mk::Sound(this, 25, muzzle);
      const CVector3 from = mk::ShotStart(muzzle);
      const CVector3 aim = mk::AimWithin(this, mk::BonePoint(this, 0), 45.0f);
      // The held charge time goes in the slot where the other moves pass 0 or 200.
      SpawnShot(&from, &aim, s.MoveChargeTime, 25, this, Target, -1);
      s.MovePhase = 2;
      s.MoveTimer = 0.6f;
      return 0;
    }
    default:
      if (!mk::AnimFinished(this)) return 0;
      s.MoveTimer -= mk::Dt();
      // The camera is let go 0.1 s into the 0.6 s countdown. The call repeats on each frame after
      // that.
      if (s.MoveTimer <= 0.5f) mk::CameraOff(this);
      if (s.MoveTimer > 0.0f) return 0;
      StopLoopSound();
      mk::SucceedNormal(this, 1);
      return 1;
  }
}

// Phase 0 gives 0.8 s of darkened orbit and loads one cartridge, then changes form. The last phase
// gives 0.6 s, with the darkening fading in its final 0.3 s.
int CChara::SpecialMove27() {
  CharaStatus& s = Status;
  // The form whose weight class is nonzero changes to entry 14, the other to entry 1.
  const bool heavy = WeightClass != 0;
  switch (s.MovePhase) {
    case 0:
      mk::Anim(this, 0);
      ChangeWeapon(0);
      mk::Orbit(this, 9, -7, -170, CVector3(-0.6f, 3.6f, -0.4f), 1);
      if (s.MoveOnce == 0) {
        s.MoveOnce = 1;
        // Only the heavy form speaks, and `heavy` is read again each frame, so the form change
        // does not reach back into phase 0.
        if (heavy) mk::Voice(this, 28);
        s.MoveTimer = 0.8f;
        Cartridge(this, 1, 1);
      }
      mk::DarkenIn(this);
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      s.MovePhase = 1;
      mk::FxAuto(this, 148, s.Position);
      s.MoveTimer = 0.6f;
      mk::FormChange(this, heavy ? kHeavyForm : kLightForm, false);
      return 0;
    default:
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer <= 0.3f) FadeOutDarkening();
      if (s.MoveTimer > 0.0f) return 0;
      mk::SucceedNormal(this, 2);
      return 1;
  }
}

// Phase 0 gathers: it makes the circle, refreshes it once, and waits for slot 6 and 5.2 s. Phase 1
// fires the beam from bone point 3 after animation 83. Phase 2 shakes for 2.2 s and clears slots
// 5..7. The last phase fades for 1 s.
int CChara::SpecialMove28() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0: {
      ChangeWeapon(2);
      mk::Anim(this, 81);
      if (mk::SlotEmpty(this, kCircleSlot)) {
        mk::Sound(this, 44, s.Position);
        mk::Sound(this, 46, s.Position);
        mk::Circle(this, kCircle);
        mk::Voice(this, 29);
      } else if (mk::SlotFinished(this, kCircleSlot) && mk::SlotAsked(this, kCircleSlot) != kCircle.loop) {
        // The first refresh of the circle, once: the loop that replaces the opening never
        // finishes, and one that could not be made is not asked for again.
        mk::Sound(this, 27, s.Position);
        mk::HeldSound(this, 28, &s.Position);
        mk::KeepCircle(this, kCircle);
        mk::FxSlot(this, 6, 39, s.Position, &s.Rotation, 0, 0, true);
        HandSpark(this, 40);
      }
      FaceTarget();
      mk::DarkenIn(this);
      // The orbit widens 1.8 per second: it is 9 at the start and about 18.4 at 5.2 s.
      mk::Orbit(this, 9.0f + 1.8f * s.MoveTimer, -18, 150, CVector3(0, 4.4f, -0.7f), 1);
      s.MoveTimer += mk::Dt();
      // The sparks and the end wait for slot 6, however long the gathering has run.
      if (!mk::SlotHolds(this, 6)) return 0;
      BeamSparks(this);
      // The 5.2 s counts from the phase's start, so a slot 6 that arrives late ends the wait at
      // once.
      if (s.MoveTimer < 5.2f) return 0;
      s.MovePhase = 1;
      s.MoveTimer = 0.0f;
      mk::Voice(this, 30);
      return 0;
    }
    case 1: {
      FaceTarget();
      mk::Anim(this, 83);
      BeamSparks(this);
      mk::Orbit(this, 19, 15, 30, CVector3(-5.8f, 4.5f, -7), 1);
      if (!mk::AnimFinished(this)) return 0;
      mk::Sound(this, 25, s.Position);
      mk::Sound(this, 29, s.Position);
      const CVector3 tip = mk::BonePoint(this, 3);
      // Slot 7 carries the muzzle effect at the tip until phase 2 clears it with the circle and
      // slot 6.
      mk::FxSlot(this, 7, 150, tip, &s.Rotation, 8, 0, true);
      const CVector3 from = mk::ShotStart(tip);
      const CVector3 aim = mk::AimWithin(this, tip, 25.0f);
      // No target is passed, so the beam goes along `aim`, kept within 25 degrees.
      s.HeldShots[0] = SpawnShot(&from, &aim, 0.0f, 26, this, nullptr, -1);
      s.MovePhase = 2;
      s.MoveTimer = 2.2f;
      return 0;
    }
    case 2:
      mk::Shake(0.1f);
      if (mk::Every(this, kPeriod)) mk::FxAuto(this, 45, s.Position, &s.Rotation);
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      StopLoopSound();
      s.MoveTimer = 1.0f;
      for (uint8_t slot : {5, 6, 7}) mk::RemoveSlot(this, slot);
      mk::FxAuto(this, 138, s.Position, &s.Rotation);
      s.MovePhase = 3;
      return 0;
    default:
      FadeOutDarkening();
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      mk::SucceedSuper(this, 0);
      mk::CameraOff(this);
      return 1;
  }
}

// Phase 0 loads cartridges and fires the capturing shot. Phase 1 waits for a catch. A far captive
// is run to (phase 2) and stood before (phase 3); a near one goes straight to the blade (phase 4).
// Phase 5 strikes, and the last phase closes the move.
int CChara::SpecialMove29() {
  CharaStatus& s = Status;
  const float dt = mk::Dt();
  CChara* p = mk::Captive(this);
  switch (s.MovePhase) {
    case 0: {
      ChangeWeapon(2);
      mk::DarkenIn(this);
      mk::Orbit(this, 9, 0, 180, CVector3(0, 2.4f, 5.3f), 1);
      mk::Circle(this, kCircle);
      FaceTarget();
      // Up to three cartridges, one on each frame where PartAnimation reads 0. MoveOnce counts
      // them and is cleared when the shot fires, for phase 1's own use.
      if (s.MoveOnce < 3 && s.PartAnimation == 0) {
        Cartridge(this, 3, 2);
        s.MoveOnce += 1;
      }
      s.MoveTimer += dt;
      if (s.MoveTimer < 0.2f) {
        mk::Anim(this, 0);
        return 0;
      }
      // Slot 6 holds effect 156 until the shot fires; its voice comes only when the slot is found
      // empty.
      if (mk::SlotEmpty(this, 6)) {
        mk::FxSlot(this, 6, 156, s.Position, &s.Rotation, 0, 0, false);
        mk::Voice(this, 27);
      }
      mk::Anim(this, 82);
      if (!mk::AnimWithin(this, 0.6f)) return 0;
      const CVector3 hand = mk::BonePoint(this, 0);
      mk::Sound(this, 53, hand);
      const CVector3 from = mk::ShotStart(hand);
      const CVector3 aim = mk::AimWithin(this, hand, 45.0f);
      s.HeldShots[0] = SpawnShot(&from, &aim, 0.0f, 27, this, Target, -1);
      s.MovePhase = 1;
      // The capturing shot has 3 s to catch someone before phase 1 gives up.
      s.MoveTimer = 3.0f;
      s.MoveOnce = 0;
      s.MoveTimer2 = 0.0f;
      mk::RemoveSlot(this, 6);
      mk::CameraOff(this);
      return 0;
    }
    case 1: {
      s.MoveTimer -= dt;
      if (!p) {
        // With no captive, the move waits while the shot lives and time remains. After that it
        // closes the circle, destroys any shot still held, and ends.
        if (s.HeldShots[0] && s.MoveTimer > 0.0f) return 0;
        mk::CloseCircle(this, kCircle);
        if (CShot* shot = s.HeldShots[0]) {
          s.HeldShots[0] = nullptr;
          shot->Destroy();
        }
        return 1;
      }
      const CVector3 d = Toward(this, p);
      mk::TurnToward(this, d, kTurnRate);
      // The captive is turned the opposite way, so the two face each other.
      mk::TurnToward(p, d * -1.0f, kTurnRate);
      mk::Orbit(this, 9, -16, 150, CVector3(0.3f, 4, -1.2f), 1, p);
      s.MoveTimer2 += dt;
      RaiseMagicWall();
      // Nothing proceeds until the captive's animation has finished, and then the 0.8 s counted
      // since the catch must also pass.
      if (!mk::AnimFinished(p)) return 0;
      if (s.MoveTimer2 > 0.8f) {
        // A captive out at its radius + 85 or beyond is run to; a nearer one gets the blade.
        if (d.Length() >= p->Radius + 85.0f) {
          s.MovePhase = 2;
          mk::CloseCircle(this, kCircle);
          mk::Anim(this, 7);
        } else {
          s.MovePhase = 4;
          DrawBlade(this);
        }
        s.MoveTimer2 = 0.0f;
        Mark(this, p);
        s.MoveOnce = 0;
        s.MoveTimer = 0.0f;
        mk::CameraOff(this);
      } else if (s.MoveOnce == 0) {
        Mark(this, p);
        s.MoveOnce = 1;
      }
      return 0;
    }
    case 2: {
      if (!p) return 1;
      const CVector3 d = Toward(this, p);
      mk::TurnToward(this, d, 540.0f);
      const CVector3 n = Unit(d, mk::Facing(this));
      // She moves MoveSpeed × dt along the unit direction; d was taken before the move, and the
      // distance is measured again after it.
      s.Position += n * (MoveSpeed * dt);
      const float reach = p->Radius + 85.0f;
      if (Toward(this, p).Length() <= reach) {
        // She is set exactly at the reach on her own side, even when a long frame carried her
        // past.
        s.Position = p->Status.Position - n * reach;
        s.MovePhase = 3;
        s.MoveTimer = 0.0f;
      }
      if (mk::Every(this, 0.5f)) Mark(this, p);
      return 0;
    }
    case 3:
      mk::Anim(this, 0);
      // The run closed the circle, so it is made again here. While slot 5 holds it, it is kept and
      // the camera orbits.
      if (mk::SlotHolds(this, kCircleSlot)) {
        mk::Orbit(this, 9, -4, 165, CVector3(0.2f, 2.7f, 5.2f), 1);
        mk::KeepCircle(this, kCircle);
      } else {
        mk::Circle(this, kCircle);
      }
      // Unlike the other phases, a lost captive here does not end the move; it only stops the
      // marks.
      if (p && mk::Every(this, 0.5f)) Mark(this, p);
      s.MoveTimer += dt;
      if (s.MoveTimer < 0.7f) return 0;
      s.MovePhase = 4;
      s.MoveTimer = 0.0f;
      DrawBlade(this);
      return 0;
    case 4: {
      if (!p) return 1;
      // The camera holds still for 0.6 s, then pulls out to distance 17.8 by 1.6 s.
      const CameraKey keys[3] = {Key(9, -18, 162, CVector3(0.6f, 5.4f, -6.8f), 0),
                                 Key(9, -18, 162, CVector3(0.6f, 5.4f, -6.8f), 0.6f),
                                 Key(17.8f, -8, 158, CVector3(0.3f, 3.8f, -0.3f), 1.6f)};
      mk::KeyCamera(this, keys, 3, s.MoveTimer);
      const CVector3 d = Toward(this, p);
      mk::TurnToward(p, d * -1.0f, 0.0f);
      mk::TurnToward(this, d, 0.0f);
      mk::Anim(this, 84);
      // A held captive runs no move of its own: its period clock serves the marks.
      p->Status.MoveTimer2 += dt;
      if (p->Status.MoveTimer2 >= 0.5f) {
        p->Status.MoveTimer2 = 0.0f;
        Mark(this, p);
      }
      s.MoveTimer += dt;
      // At 1.5 s, once, comes the cartridge effect at bone point 2, without changing the weapon
      // animation.
      if (s.MoveTimer >= 1.5f && s.MoveOnce == 0) {
        s.MoveOnce = 1;
        CVector3 r = s.HeldPartRotation;
        r.x -= 90.0f;
        mk::FxAuto(this, 142, mk::BonePoint(this, 2), &r);
        mk::Voice(this, 32);
      }
      if (!mk::AnimFinished(this)) return 0;
      // The end at 2.4 s is also held back until animation 84 finishes; the sparks run only after
      // that.
      if (mk::Every(this, 0.16f)) HandSpark(this, 40);
      if (s.MoveTimer < 2.4f) return 0;
      s.MovePhase = 5;
      s.MoveTimer = 0.0f;
      s.ActionState = kFinisherState;
      s.MoveOnce = 0;
      StopLoopSound();
      mk::Voice(this, 27);
      // The pitch is folded to 0..180 and becomes 4 + 0.985 × pitch. For example, 370 folds to 10
      // and becomes 13.85, and -30 becomes 33.55.
      const float pitch = FoldedPitch(s.Rotation.x);
      s.Guard.Spin = -4.0f;
      s.Rotation.x = pitch + 4.0f - 0.015f * pitch;
      return 0;
    }
    case 5: {
      if (!p) return 1;
      mk::Anim(this, 86);
      // More than 0.55 s left gives the wide orbit with marks; 0.5..0.55 gives the close orbit
      // only; 0.5 or less starts the strike.
      const float left = GetAnimationLength() - AnimTime;
      if (left > 0.55f) {
        mk::Orbit(this, 17.8f, -4, 26, CVector3(-3, 4.5f, -9.1f), 1);
        if (mk::Every(this, 0.5f)) Mark(this, p, &p->Status.Rotation);
        return 0;
      }
      mk::Orbit(this, 9, -16, -150, CVector3(0.2f, 4.7f, -1.2f), 1, p);
      if (left > 0.5f) return 0;
      const CVector3 chest = mk::HitSphere(p, 1);
      // Sparks come every 0.08 s at the captive's hit sphere 1 and ride it through selector 42.
      if (mk::Every(this, 0.08f)) {
        mk::FxFollow(this, 36, chest, nullptr, kTargetSphere1Selector, mk::kNone);
        mk::FxFollow(this, 27, chest, nullptr, kTargetSphere1Selector, mk::kNone);
      }
      if (s.MoveOnce == 0) {
        s.MoveOnce = 1;
        mk::Sound(this, 25, chest);
        mk::FxAuto(this, 10, chest);
      }
      // The captive is held in pose 44 on every strike frame.
      mk::Anim(p, 44);
      mk::HoldCamera(this, 0.2f);
      // MoveTimer was zeroed on entering phase 5 and counts only from here, so the strike lasts 2
      // s after the 0.5 s mark.
      s.MoveTimer += dt;
      if (s.MoveTimer < 2.0f) return 0;
      s.MovePhase = 6;
      s.MoveTimer = 0.8f;
      SpawnShot(&chest, nullptr, 200.0f, 100, this, Target, -1);
      // The hit is pushed from her toward the captive; her facing stands in when the two share a
      // spot.
      mk::DirectHit(p, 400, 200.0f, Unit(Toward(this, p), mk::Facing(this)), 10, this);
      mk::Anim(this, 88);
      StopLoopSound();
      return 0;
    }
    default:
      mk::Orbit(this, 9, -20, -26, CVector3(1.6f, 5.2f, -3), 1);
      s.MoveTimer -= dt;
      // For the last 0.3 s, the circle is closed and the darkening faded on every frame.
      if (s.MoveTimer <= 0.3f) {
        mk::CloseCircle(this, kCircle);
        FadeOutDarkening();
      }
      if (s.MoveTimer > 0.0f) return 0;
      // The weapon goes back to animation 0 before the move reports success and lets the camera
      // go.
      ChangeWeaponAnimation(0, 1);
      mk::SucceedSuper(this, 1);
      mk::CameraOff(this);
      return 1;
  }
}
