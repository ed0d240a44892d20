// Dravik's moves: 10 a charged bolt, 11 a charged three-ring blast, 12 a charged binding field
// (the three all or nothing), 13 a long incantation ending in a great beam, 14 the finisher (a
// capturing shot, an incantation, a dash, the captive carried behind her, a blade strike).
// Only SpecialMove10..14 and file-local helpers live here.
#include "game/battle/shot.h"
#include "game/fighter/chara.h"
#include "game/moves/move_kit.h"

namespace mk = movekit;

namespace {

// Selector codes passed with the point an effect tracks: bone points 0..2, hit sphere 1, and the
// target's position, rotation and hit sphere 1.
constexpr uint8_t kBone0Selector = 5;
constexpr uint8_t kBone1Selector = 6;
constexpr uint8_t kBone2Selector = 7;
constexpr uint8_t kSphere1Selector = 22;
constexpr uint8_t kTargetPosition = 1;
constexpr uint8_t kTargetRotation = 1;
constexpr uint8_t kTargetSphere1 = 42;
// Set on the fighter when the finisher's incantation ends.
constexpr uint8_t kFinisherState = 14;
constexpr float kPeriod = 0.15f;

// Vector between the two fighters, not normalized; its length serves as their distance.
CVector3 Toward(const CChara* from, const CChara* to) { return to->Status.Position - from->Status.Position; }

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

// Phase 0 of the charged spells. 1 when the move ends there (released too soon), 2 on the
// release at full charge (the caller casts), 0 while the button is held.
int Hold(CChara* c, int16_t sparks, uint8_t chargingVoice) {
  CharaStatus& s = c->Status;
  mk::ChargeBlock(c);
  // While held, sparks appear at the fighter's hit sphere 1 every 0.15 s.
  if (mk::Every(c, kPeriod)) mk::FxFollow(c, sparks, mk::HitSphere(c, 1), nullptr, kSphere1Selector, mk::kNone);
  // The release is checked before the voice, so a release on the first frame plays no charging
  // voice. An early release stops the voice and returns 1, which the callers return as is to end
  // the move.
  if (mk::Released(c)) {
    if (mk::Charged(c)) return 2;
    c->StopVoice();
    return 1;
  }
  // MoveOnce goes from 0 to 1, so the charging voice starts once.
  if (s.MoveOnce == 0) {
    s.MoveOnce = 1;
    mk::Voice(c, chargingVoice);
  }
  return 0;
}

// The last phase of the normal spells: darken out, then the success when the clock runs down.
int Settle(CChara* c, uint8_t slot) {
  CharaStatus& s = c->Status;
  // Counts down the MoveTimer set by the caller's firing phase (0.4 s or 0.6 s), then reports
  // success for `slot`.
  c->FadeOutDarkening();
  s.MoveTimer -= mk::Dt();
  if (s.MoveTimer > 0.0f) return 0;
  mk::SucceedNormal(c, slot);
  return 1;
}

// The three rings at the captive's chest (slots 7, 8 and 5, the last starting 0.1 s later).
void CaptiveRings(CChara* c, CChara* captive) {
  const CVector3 chest = mk::HitSphere(captive, 1);
  // All three follow the captive's hit sphere 1. Slot 5 is reused for the third ring; phase 4
  // removes the capture effect that held it.
  mk::FxStored(c, 7, 228, chest, nullptr, kTargetSphere1, mk::kNone, true, 0.0f);
  mk::FxStored(c, 8, 26, chest, nullptr, kTargetSphere1, mk::kNone, true, 0.0f);
  mk::FxStored(c, 5, 26, chest, nullptr, kTargetSphere1, mk::kNone, true, -0.1f);
}

void RemoveIfHeld(CChara* c, uint8_t slot) {
  // Removes only a slot that holds something, so phase 6 can call it every frame.
  if (mk::SlotHolds(c, slot)) mk::RemoveSlot(c, slot);
}

}  // namespace

int CChara::SpecialMove10() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0: {
      // 0 or 1 from Hold is returned unchanged; only a full-charge release (2) continues.
      const int held = Hold(this, 19, 23);
      if (held != 2) return held;
      const CVector3 hand = mk::BonePoint(this, 1);
      mk::Voice(this, 24);
      mk::Sound(this, 58, hand);
      mk::HeldSound(this, 47, mk::BonePointRef(this, 1));
      mk::FxFollow(this, 213, hand, nullptr, kBone1Selector, mk::kNone);
      mk::FxSlot(this, 5, 214, hand, nullptr, kBone1Selector, mk::kNone, true);
      s.MovePhase = 1;
      return 0;
    }
    case 1: {
      mk::DarkenIn(this);
      const float t = s.MoveTimer;
      // The orbit distance grows as 8 + 13t for 0.3 s (8 to 11.9), then stays at 12.
      mk::Orbit(this, t < 0.3f ? 8.0f + 13.0f * t : 12.0f, 10, 140, CVector3(0, 4.5f, 4), 1);
      s.MoveTimer += mk::Dt();
      mk::Anim(this, 66);
      FaceTarget();
      // The shot fires 0.25 s before animation 66 ends. The hand glow in slot 5 and the held sound
      // stop at that moment.
      if (!mk::AnimWithin(this, 0.25f)) return 0;
      mk::RemoveSlot(this, 5);
      StopLoopSound();
      mk::Sound(this, 25, s.Position);
      const CVector3 hand = mk::ShotStart(mk::BonePoint(this, 1));
      const CVector3 aim = mk::AimWithin(this, hand, 45.0f);
      // Shot 54 is given the current Target and kept in HeldShots[0]; 0.4 s of settling follows.
      s.HeldShots[0] = SpawnShot(&hand, &aim, 0.0f, 54, this, Target, -1);
      s.MoveTimer = 0.4f;
      s.MovePhase = 2;
      return 0;
    }
    default:
      return Settle(this, 0);
  }
}

int CChara::SpecialMove11() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0: {
      const int held = Hold(this, 19, 26);
      if (held != 2) return held;
      const CVector3 hand = mk::BonePoint(this, 1);
      mk::Voice(this, 27);
      mk::Sound(this, 51, hand);
      mk::HeldSound(this, 47, mk::BonePointRef(this, 1));
      // Three rings, each starting 0.15 s after the one before.
      for (uint8_t i = 0; i < 3; ++i)
        mk::FxStored(this, uint8_t(5 + i), 206, hand, nullptr, kBone1Selector, mk::kNone, true, -0.15f * float(i));
      s.MovePhase = 1;
      return 0;
    }
    case 1: {
      const float t = s.MoveTimer;
      // u clamps MoveTimer to 1, so the orbit distance and offset grow from zero to full size over
      // the first second. At t 0.5 the distance is 8.
      const float u = t < 1.0f ? t : 1.0f;
      mk::Orbit(this, 16.0f * u, 10, -120, CVector3(10.0f * u, 4.5f, 12.0f * u), 1);
      s.MoveTimer += mk::Dt();
      mk::DarkenIn(this);
      mk::Anim(this, 67);
      FaceTarget();
      // Fires 0.15 s before animation 67 ends, removing the three rings in slots 5..7.
      if (!mk::AnimWithin(this, 0.15f)) return 0;
      for (uint8_t slot = 5; slot <= 7; ++slot) mk::RemoveSlot(this, slot);
      StopLoopSound();
      const CVector3 hand = mk::BonePoint(this, 1);
      mk::Sound(this, 25, hand);
      mk::Sound(this, 62, hand);
      const CVector3 from = mk::ShotStart(hand);
      const CVector3 facing = mk::Facing(this);
      // The blast goes straight along the facing instead of an aim, and the shot is not stored in
      // HeldShots.
      SpawnShot(&from, &facing, 0.0f, 55, this, Target, -1);
      s.MoveTimer = 0.6f;
      s.MovePhase = 2;
      return 0;
    }
    default:
      return Settle(this, 1);
  }
}

int CChara::SpecialMove12() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0: {
      const int held = Hold(this, 20, 28);
      if (held != 2) return held;
      mk::Voice(this, 29);
      s.MovePhase = 1;
      return 0;
    }
    case 1:
      mk::Anim(this, 68);
      FaceTarget();
      if (!mk::AnimFinished(this)) return 0;
      // Effect 218 follows the fighter, and the attack fields set next give the field's hits for
      // the 1.2 s countdown.
      mk::FxFollow(this, 218, s.Position, &s.Rotation, 0, mk::kNone);
      s.MoveTimer = 1.2f;
      s.AttackSpheres = 4;
      s.AttackDamage = 30;
      s.AttackKnock = 4.5f;
      s.AttackIndex = 14;
      s.AttackHitType = 12;
      s.AttackGuardBreak = 2;
      s.AttackHitEffect = -1;
      // Once per fighter, as every move's melee record hits.
      s.AttackHitsPerTarget = 1;
      s.AttackRehitInterval = 0.0f;
      s.MovePhase = 2;
      return 0;
    default:
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      // Zeroing AttackSpheres turns the field's hits off before success with slot 2. This move
      // neither darkens nor calls Settle.
      s.AttackSpheres = 0;
      mk::SucceedNormal(this, 2);
      return 1;
  }
}

int CChara::SpecialMove13() {
  CharaStatus& s = Status;
  const float dt = mk::Dt();
  switch (s.MovePhase) {
    case 0: {
      // Two pairs of keys share a time: the camera cuts there instead of gliding.
      const CameraKey keys[6] = {Key(5, 20, 180, CVector3(-0.2f, 2.2f, 0.2f), 0),
                                 Key(5, 20, 180, CVector3(-0.2f, 6.3f, -1.3f), 1.8f),
                                 Key(10, -15, 150, CVector3(0, 4.6f, -0.7f), 1.8f),
                                 Key(20, -15, 150, CVector3(0, 4.6f, -0.7f), 8.6f),
                                 Key(20, -15, 150, CVector3(0, 4.6f, -0.7f), 10.3f),
                                 Key(2, 22, 8, CVector3(-2.8f, 4.4f, 1.8f), 10.3f)};
      // Phase 0 lasts 14.7 s, while the camera follows the six keys by MoveTimer up to the last
      // one at 10.3 s.
      mk::KeyCamera(this, keys, 6, s.MoveTimer);
      mk::Anim(this, 81);
      FaceTarget();
      mk::DarkenIn(this);
      s.MoveTimer += dt;
      // One branch runs per frame: first aura 219 in slot 5 with voice 30, then from 2.5 s effect
      // 220 at bone point 2 in slot 6, then sparks there every 0.15 s.
      if (mk::SlotEmpty(this, 5)) {
        mk::FxSlot(this, 5, 219, s.Position, &s.Rotation, 0, 0, true);
        mk::Voice(this, 30);
      } else if (mk::SlotEmpty(this, 6)) {
        if (s.MoveTimer >= 2.5f)
          mk::FxSlot(this, 6, 220, mk::BonePoint(this, 2), nullptr, kBone2Selector, mk::kNone, true);
      } else if (mk::Every(this, kPeriod)) {
        mk::FxAuto(this, 19, mk::BonePoint(this, 2));
      }
      if (s.MoveTimer < 14.7f) return 0;
      // At 14.7 s both effects go, and 220 reappears in slot 5 at bone point 0, the point the beam
      // fires from.
      s.MoveTimer = 0.0f;
      mk::RemoveSlot(this, 5);
      mk::RemoveSlot(this, 6);
      mk::FxSlot(this, 5, 220, mk::BonePoint(this, 0), nullptr, kBone0Selector, mk::kNone, true);
      mk::Voice(this, 31);
      s.MovePhase = 1;
      return 0;
    }
    case 1: {
      const CameraKey keys[2] = {Key(8.8f, -32, 130, CVector3(1.9f, 4.6f, -8.5f), 0),
                                 Key(19, 15, 30, CVector3(-5.8f, 4.5f, -7), 0.7f)};
      mk::KeyCamera(this, keys, 2, s.MoveTimer);
      s.MoveTimer += dt;
      mk::Anim(this, 83);
      FaceTarget();
      // Fires when animation 83 finishes. Shot 56 is held without a target, then come 1.7 s of
      // shake and 1 s of fading.
      if (!mk::AnimFinished(this)) return 0;
      mk::Sound(this, 53, s.Position);
      const CVector3 hand = mk::ShotStart(mk::BonePoint(this, 0));
      const CVector3 aim = mk::AimWithin(this, hand, 45.0f);
      s.HeldShots[0] = SpawnShot(&hand, &aim, 0.0f, 56, this, nullptr, -1);
      s.MoveTimer = 1.7f;
      mk::RemoveSlot(this, 5);
      s.MovePhase = 2;
      return 0;
    }
    case 2:
      mk::Orbit(this, 19, 15, 30, CVector3(-5.8f, 4.5f, -7), 1);
      mk::Shake(0.2f);
      if (mk::Every(this, kPeriod)) mk::FxAuto(this, 45, s.Position, &s.Rotation);
      s.MoveTimer -= dt;
      if (s.MoveTimer > 0.0f) return 0;
      s.MoveTimer = 1.0f;
      s.HeldShots[0] = nullptr;
      s.MovePhase = 3;
      return 0;
    default:
      FadeOutDarkening();
      s.MoveTimer -= dt;
      if (s.MoveTimer > 0.0f) return 0;
      mk::SucceedSuper(this, 0);
      return 1;
  }
}

namespace {

// Phase 5 of the finisher: the captive fades out, is carried behind the fighter, fades in.
int CarryBehind(CChara* c, CChara* captive) {
  CharaStatus& s = c->Status;
  CharaStatus& v = captive->Status;
  const float dt = mk::Dt();
  // The captive fades at 2 per second. At zero, DashAngle is set to -1 so this branch does not run
  // again, and effect 6 follows the captive.
  if (v.DashAngle >= 0.0f) {
    v.Opacity -= 2.0f * dt;
    if (v.Opacity > 0.0f) return 0;
    v.DashAngle = -1.0f;
    v.Opacity = 0.0f;
    mk::FxFollow(c, 6, v.Position, &v.Rotation, kTargetPosition, kTargetRotation);
    return 0;
  }
  // After 0.5 s, the first frame not in animation 88 places the captive at (1, 0, both radii + 2)
  // turned by the fighter's yaw, faces it toward the fighter and starts 88. Later frames see 88
  // and skip this.
  s.MoveTimer += dt;
  if (s.MoveTimer < 0.5f) return 0;
  if (c->Animation == c->Motion[88]) {
    // Within 0.8 s of animation 88's end, the captive switches to animation 61.
    if (mk::AnimWithin(c, 0.8f)) mk::Anim(captive, 61);
  } else {
    v.Position = s.Position + mk::Turned(c, CVector3(1, 0, captive->Radius + c->Radius + 2.0f));
    const CVector3 back = s.Position - v.Position;
    captive->TurnYawToward(&back, 0.0f);
    captive->TurnPitchToward(&back, 0.0f);
    mk::Anim(c, 88);
  }
  // The captive fades in at 4 per second (0.25 s from zero) while the camera stays close.
  if (v.Opacity < 1.0f) {
    v.Opacity += 4.0f * dt;
    if (mk::AnimFinished(c)) mk::Anim(captive, 0);
    mk::Orbit(c, 1, 8, 175, CVector3(-1.2f, 5.2f, 5.5f), 1);
    return 0;
  }
  // Once opaque, the captive returns to animation 0 unless it is already in 61.
  if (captive->Animation != captive->Motion[61]) mk::Anim(captive, 0);
  v.Opacity = 1.0f;
  if (mk::AnimWithin(c, 0.3f)) mk::Orbit(c, 6.2f, 25, -160, CVector3(-3.4f, 4.5f, 7.2f), 1);
  // When 88 finishes, the rings are laid on the captive, which plays 43, and MoveTimer is zeroed
  // for phase 6.
  if (!mk::AnimFinished(c)) return 0;
  mk::Sound(c, 23, mk::BonePoint(c, 0));
  s.MoveTimer = 0.0f;
  mk::Anim(captive, 43);
  CaptiveRings(c, captive);
  s.MovePhase = 6;
  return 0;
}

// Phase 7: the blast around the captive, then the closing.
int Blast(CChara* c, CChara* captive) {
  CharaStatus& s = c->Status;
  const CharaStatus& v = captive->Status;
  mk::Anim(c, 85);
  // While AnimTime is at most 0.35, the rings are laid again once slot 7 is empty, as phase 6
  // leaves it, with sound 25.
  if (c->AnimTime <= 0.35f) {
    if (mk::SlotEmpty(c, 7)) {
      CaptiveRings(c, captive);
      mk::Sound(c, 25, mk::HitSphere(captive, 1));
    }
  } else {
    mk::HoldCamera(c, 0.15f);
  }
  // Everything after this waits until 0.5 s before animation 85 ends.
  if (!mk::AnimWithin(c, 0.5f)) return 0;
  mk::Orbit(c, 20, 28, -50, CVector3(-2.2f, 5.8f, -9.7f), 1);
  mk::HoldCamera(c, 0.15f);
  if (mk::Every(c, 0.1f)) mk::FxAuto(c, 209, v.Position, &v.Rotation);
  mk::Anim(captive, 44);
  // MoveTimer comes from phase 6 as 0, so effect 230 plays once. Adding 0.1 makes the timer
  // non-zero, and the blow lands about 1.5 s later at 1.6.
  if (s.MoveTimer == 0.0f) {
    mk::FxAuto(c, 230, v.Position, &v.Rotation);
    s.MoveTimer += 0.1f;
  }
  s.MoveTimer += mk::Dt();
  if (s.MoveTimer < 1.6f) return 0;
  const CVector3 d = Toward(c, captive);
  // The blow pushes from the fighter to the captive, or along the facing when they coincide; the
  // fighter then turns to its Target.
  mk::DirectHit(captive, 400, 200.0f, d.Length() > 0.0f ? d.Normalized() : mk::Facing(c), 10, c);
  if (c->Target) {
    const CVector3 t = Toward(c, c->Target);
    c->TurnYawToward(&t, 0.0f);
  }
  mk::SucceedSuper(c, 1);
  return 1;
}

}  // namespace

int CChara::SpecialMove14() {
  CharaStatus& s = Status;
  // The captive lookup runs every frame, and from phase 4 on the move ends if none is found.
  CChara* captive = mk::Captive(this);
  const float dt = mk::Dt();
  switch (s.MovePhase) {
    case 0: {
      FaceTarget();
      // The chest flash and sound play on the frames where DarkenIn returns true.
      if (mk::DarkenIn(this)) {
        const CVector3 chest = mk::HitSphere(this, 1);
        mk::FxAuto(this, 32, chest);
        mk::Sound(this, 51, chest);
      }
      mk::Orbit(this, 9, 12, -105, CVector3(3.2f, 3.4f, 4.5f), 1);
      s.MoveTimer += dt;
      // The fighter spends 0.8 s in animation 0, then plays animation 47; the capturing shot
      // leaves 0.2 s before its end, aimed and given the current Target.
      if (s.MoveTimer < 0.8f) {
        mk::Anim(this, 0);
        return 0;
      }
      mk::Anim(this, 47);
      if (!mk::AnimWithin(this, 0.2f)) return 0;
      const CVector3 hand = mk::ShotStart(mk::BonePoint(this, 0));
      const CVector3 aim = mk::AimWithin(this, hand, 45.0f);
      s.HeldShots[0] = SpawnShot(&hand, &aim, 0.0f, 57, this, Target, -1);
      // MoveTimer becomes a 3 s limit for phase 1, and MoveOnce and MoveTimer2 are zeroed.
      s.MoveTimer = 3.0f;
      s.MoveOnce = 0;
      s.MoveTimer2 = 0.0f;
      mk::CameraOff(this);
      mk::Voice(this, 32);
      s.MovePhase = 1;
      return 0;
    }
    case 1: {
      s.MoveTimer -= dt;
      // With a captive, effect 227 goes on it in slot 5 once, and the camera orbits it while the
      // magic wall is raised every frame. The phase ends when the animation has finished and more
      // than 0.8 s have passed.
      if (captive) {
        if (mk::SlotEmpty(this, 5))
          mk::FxSlot(this, 5, 227, captive->Status.Position, &captive->Status.Rotation, kTargetPosition, mk::kNone,
                     true);
        mk::Orbit(this, 9, -16, 150, CVector3(0.3f, 4, -1.2f), 1, captive);
        s.MoveTimer2 += dt;
        RaiseMagicWall();
        if (!mk::AnimFinished(this) || s.MoveTimer2 <= 0.8f) return 0;
        s.MoveTimer = 0.0f;
        s.MovePhase = 2;
        return 0;
      }
      // Without a captive, the phase waits while the shot is held and time remains. Then any held
      // shot is destroyed and the move ends, so a shot still flying at 3 s is destroyed then.
      if (s.HeldShots[0] && s.MoveTimer > 0.0f) return 0;
      if (CShot* shot = s.HeldShots[0]) {
        s.HeldShots[0] = nullptr;
        shot->Destroy();
      }
      return 1;
    }
    case 2: {
      s.MoveTimer += dt;
      // From 0.9 s the camera follows keys. Three effects go on bone point 0 in slots 6..8 (the
      // third 0.1 s later), with voice 33 and a held sound, only while slot 6 is empty.
      if (s.MoveTimer >= 0.9f) {
        const CameraKey keys[3] = {Key(1.5f, 35, -150, CVector3(2.2f, 3.5f, 3.2f), 0),
                                   Key(10, 10, -180, CVector3(0, 3.5f, -1.2f), 3.6f),
                                   Key(10, 10, -180, CVector3(0, 3.5f, -1.2f), 5.6f)};
        mk::KeyCamera(this, keys, 3, s.MoveTimer);
        if (mk::SlotEmpty(this, 6)) {
          const CVector3 hand = mk::BonePoint(this, 0);
          mk::FxSlot(this, 6, 228, hand, nullptr, kBone0Selector, mk::kNone, true);
          mk::FxSlot(this, 7, 26, hand, nullptr, kBone0Selector, mk::kNone, true);
          mk::FxStored(this, 8, 26, hand, nullptr, kBone0Selector, mk::kNone, true, -0.1f);
          mk::Voice(this, 33);
          mk::HeldSound(this, 29, mk::BonePointRef(this, 1));
        }
      }
      mk::Anim(this, 82);
      FaceTarget();
      // The incantation lasts 10.8 s, after which the fighter enters the finisher state.
      if (s.MoveTimer < 10.8f) return 0;
      s.MoveTimer = 0.0f;
      s.ActionState = kFinisherState;
      s.MovePhase = 3;
      return 0;
    }
    case 3: {
      const CameraKey keys[3] = {Key(1, 0, 105, CVector3(0, 3.5f, 6), 0), Key(1, 0, 105, CVector3(0, 3.5f, 6), 0.3f),
                                 Key(6, 26, 210, CVector3(4.2f, 3.2f, 5.3f), 1.4f)};
      // The first two keys match, so the camera holds still for 0.3 s, then moves to the third key
      // by 1.4 s.
      mk::KeyCamera(this, keys, 3, s.MoveTimer);
      s.MoveTimer += dt;
      mk::Anim(this, 84);
      FaceTarget();
      if (!mk::AnimFinished(this)) return 0;
      // When animation 84 ends, rings 7 and 8 go, slot 6 becomes the blade effect 229 on the held
      // part, and the weapon changes to 2.
      mk::RemoveSlot(this, 7);
      mk::RemoveSlot(this, 8);
      const CVector3 hand = mk::BonePoint(this, 0);
      mk::FxSlot(this, 6, 229, hand, &s.HeldPartRotation, kBone0Selector, 2, true);
      mk::FxAuto(this, 32, hand);
      mk::Sound(this, 59, hand);
      mk::HeldSound(this, 60, mk::BonePointRef(this, 0));
      mk::Voice(this, 34);
      ChangeWeapon(2);
      s.MoveTimer = 0.0f;
      s.MovePhase = 4;
      return 0;
    }
    case 4: {
      mk::Anim(this, 86);
      if (mk::AnimWithin(this, 0.2f)) mk::CameraOff(this);
      if (!captive) return 1;
      const CVector3 d = Toward(this, captive);
      // The dash turns at rate 300 and moves MoveSpeed × dt toward the captive until within its
      // radius + 15 (20 for a radius of 5).
      mk::TurnToward(this, d, 300.0f);
      if (d.Length() > 0.0f) s.Position += d.Normalized() * (MoveSpeed * dt);
      if (Toward(this, captive).Length() > captive->Radius + 15.0f) return 0;
      CharaStatus& v = captive->Status;
      s.MoveTimer = 0.0f;
      mk::RemoveSlot(this, 5);
      mk::FxAuto(this, 208, v.Position, &v.Rotation);
      mk::Anim(captive, 14);
      // CarryBehind reads a non-negative captive DashAngle as still fading out, so 180 starts that
      // stage.
      v.DashAngle = 180.0f;
      mk::FxFollow(this, 6, v.Position, &v.Rotation, kTargetPosition, kTargetRotation);
      mk::Voice(this, 35);
      s.MovePhase = 5;
      return 0;
    }
    case 5:
      if (!captive) return 1;
      return CarryBehind(this, captive);
    case 6: {
      if (!captive) return 1;
      s.MoveTimer += dt;
      // The camera holds for 1.2 s, then follows keys. The rings are cleared every frame, and the
      // phase needs both 1.2 s and a finished animation 90.
      if (s.MoveTimer < 1.2f) {
        mk::HoldCamera(this, 0.15f);
      } else {
        const CameraKey keys[2] = {Key(6.2f, -25, -160, CVector3(-3.4f, 4.5f, 7.2f), 0),
                                   Key(1, -38, -135, CVector3(-2.8f, 1.5f, 5.2f), 2.2f)};
        mk::KeyCamera(this, keys, 2, s.MoveTimer);
      }
      mk::Anim(this, 90);
      RemoveIfHeld(this, 5);
      RemoveIfHeld(this, 7);
      RemoveIfHeld(this, 8);
      if (s.MoveTimer < 1.2f || !mk::AnimFinished(this)) return 0;
      mk::Voice(this, 36);
      s.MoveTimer = 0.0f;
      s.MovePhase = 7;
      return 0;
    }
    default:
      if (!captive) return 1;
      return Blast(this, captive);
  }
}
