// Tobble's moves: 5 a lunging grab and a vanishing three-hit combo, 6 a chargeable burst of
// shots in random directions, 7 a chargeable catching guard that spins its catch, 8 a ring of
// twelve held shots released together, 9 the finisher (a capturing shot, a dash and a 32-blow
// beating). Only SpecialMove05..09 and file-local helpers live here.
#include "engine/math.h"
#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_util.h"
#include "game/moves/move_kit.h"

namespace mk = movekit;

namespace {

// Selector passed with bone point 0 to mk::FxFollow, so the sparks in HandSparks follow the first
// bone.
constexpr uint8_t kBone0Selector = 5;
// SpecialMove09 sets ActionState to this value when the beating starts, and Beating reads it
// (together with 13) to choose its return value.
constexpr uint8_t kFinisherState = 14;
// Turning rate given to every TurnYawToward and mk::TurnToward call in this file.
constexpr float kTurnRate = 300.0f;
// Interval for the hand sparks and for the dash cues in Beating; in the beating itself the timer
// runs at double speed, so blows come every 0.075 s.
constexpr float kPeriod = 0.15f;

// Not normalized: its length is the distance between the two fighters, which the range checks
// below rely on.
CVector3 Toward(const CChara* from, const CChara* to) { return to->Status.Position - from->Status.Position; }

// Falls back when v has zero length, so a target standing exactly on the fighter never gets
// normalized.
CVector3 Unit(const CVector3& v, const CVector3& fallback) { return v.Length() > 0.0f ? v.Normalized() : fallback; }

// (0, 0, -1) turned by the yaw alone.
CVector3 YawFacing(const CChara* c) {
  // Only Rotation.y feeds the matrix, so pitch and roll never tilt the result.
  CMatrix m;
  m.SetRotationY(c->Status.Rotation.y);
  return CVector3(0, 0, -1).Transform(m);
}

// Turns a direction given in the fighter's yaw frame (forward is -z) into world space; pitch and
// roll are ignored.
CVector3 TurnedByYaw(const CChara* c, const CVector3& v) {
  CMatrix m;
  m.SetRotationY(c->Status.Rotation.y);
  return v.Transform(m);
}

// Turns the yaw only, so the body stays level; does nothing without a target.
void TurnYawTowardTarget(CChara* c) {
  if (!c->Target) return;
  const CVector3 d = Toward(c, c->Target);
  c->TurnYawToward(&d, kTurnRate);
}

// Unlike TurnYawTowardTarget, passes the whole offset to mk::TurnToward.
void TurnTowardTarget(CChara* c) {
  if (c->Target) mk::TurnToward(c, Toward(c, c->Target), kTurnRate);
}

// The spark effect e is spawned only when mk::Every reports that kPeriod has elapsed for this
// fighter.
void HandSparks(CChara* c, int16_t e) {
  if (mk::Every(c, kPeriod)) mk::FxFollow(c, e, mk::BonePoint(c, 0), nullptr, kBone0Selector, mk::kNone);
}

// The heavy blow's effects and sound at hit sphere 7.
void BlowCues(CChara* c) {
  const CVector3 fist = mk::HitSphere(c, 7);
  mk::FxAuto(c, 8, fist, &c->Status.Rotation);
  mk::FxAuto(c, 203, fist, &c->Status.Rotation);
  mk::Sound(c, 22, fist);
}

// ---- move 5 ----

void StrikeOrbit(CChara* c, bool second) {
  // The second camera frames the strike in phase 4 and the first fade-out of phase 3's warp; the
  // first frames phase 2.
  if (second)
    mk::Orbit(c, 9.5f, 9, -21, CVector3(2.8f, 3.4f, -0.2f), 1);
  else
    mk::Orbit(c, 9.5f, 3, 42, CVector3(-3, 3.2f, -4.2f), 1);
}

// The close-up around the captive; its yaw depends on which side the captive was struck from.
void CaptiveCloseUp(CChara* c, CChara* captive) {
  // Motion[25] is the reaction Strike picks when the hit comes from direction 8, so the two yaws,
  // 180 degrees apart, put the camera on opposite sides for the two reactions.
  const float a = captive->Animation == captive->Motion[25] ? 178.0f : -2.0f;
  mk::Orbit(c, 4, 0, a, CVector3(2.3f, 5, 0), 1, captive);
}

// Turns toward the captive and steps in while farther than arm's length.
void CloseIn(CChara* c, CChara* captive) {
  const CVector3 d = Toward(c, captive);
  mk::TurnToward(c, d, kTurnRate);
  // Threshold is both radii plus 1: with radii 2 and 3 the fighter steps while more than 6 away,
  // at 0.6 of MoveSpeed per second.
  if (d.Length() > captive->Radius + c->Radius + 1.0f)
    c->Status.FrameMotion += d.Normalized() * (c->MoveSpeed * 0.6f * mk::Dt());
}

// A blow of the combo: the captive is knocked along d and reels away from the side it was hit.
void Strike(CChara* c, CChara* captive) {
  CharaStatus& s = c->Status;
  CharaStatus& v = captive->Status;
  BlowCues(c);
  // The uint8_t cast wraps the count past 255; each blow also refreshes the combo timer to 1.2 s.
  s.ComboCount = uint8_t(s.ComboCount + 1);
  s.ComboTimer = 1.2f;
  // After phase 2 (animation 62) the y part is +0.3; after the warp of phase 3 (animation 63) it
  // is -0.3, so the two blows knock the captive along mirrored directions.
  const CVector3 d = TurnedByYaw(c, CVector3(0, c->Animation == c->Motion[63] ? -0.3f : 0.3f, -1));
  v.Momentum = d;
  const uint8_t h = captive->GetHitDirection(&d, 8);
  captive->ChangeAnimation(captive->Motion[h == 8 ? 25 : 26], 0, 1);
  // Any value of 0 or above makes the following Vanish phase start with its fade-out branch; only
  // the sign is read in this file.
  s.DashAngle = h == 8 ? 0.0f : 180.0f;
  v.KnockSpeed = 60.0f;
  v.ReactionKind = h;
  captive->ApplyDamage(26, 10, c);
  mk::HoldCamera(c, 0.3f);
}

// Phases 3 and 5: fade out, reappear on the side the captive reels toward, fade in.
int Vanish(CChara* c, CChara* captive) {
  CharaStatus& s = c->Status;
  const bool second = s.MovePhase == 5;
  // DashAngle is the stage flag: at 0 or above the fighter is still fading out, and -1 after the
  // warp means the fade-in half.
  if (s.DashAngle >= 0.0f) {
    StrikeOrbit(c, second);
    captive->UpdateKnockbackSlide();
    // At 4 per second a fully opaque fighter disappears in 0.25 s; the fade-in below at 8 per
    // second takes 0.125 s.
    s.Opacity -= 4.0f * mk::Dt();
    if (s.Opacity > 0.0f) return 0;
    s.EventCamera.Time = 0.0f;
    // The warp leaves 100 + the captive's radius + 2 between them; the body radius the
    // fighter had comes back at once, whatever it was.
    const float radius = c->Radius;
    c->Radius = 100.0f;
    c->WarpBesideTarget(captive);
    c->Radius = radius;
    // From the next frame the fade-in branch runs.
    s.DashAngle = -1.0f;
    s.Opacity = 0.0f;
    mk::Voice(c, second ? 25 : 24);
    mk::Anim(c, second ? 61 : 63);
    // The new strike animation starts 0.6 s in rather than from its beginning.
    c->AnimTime = 0.6f;
    return 0;
  }
  // After the warp the second vanish switches to the captive close-up, while the first keeps the
  // second strike's camera.
  if (second)
    CaptiveCloseUp(c, captive);
  else
    StrikeOrbit(c, true);
  CloseIn(c, captive);
  captive->UpdateKnockbackSlide();
  if (s.Opacity < 1.0f) {
    s.Opacity += 8.0f * mk::Dt();
    if (s.Opacity < 1.0f) return 0;
  }
  s.Opacity = 1.0f;
  // Phase 3 moves on to strike 4, phase 5 to the finishing phase handled by the default case.
  s.MovePhase += 1;
  return 0;
}

}  // namespace

// Returns 0 while the move runs and 1 when it ends; the captive is looked up each frame, so losing
// it in phases 2 to 5 ends the move at once.
int CChara::SpecialMove05() {
  CharaStatus& s = Status;
  CChara* captive = mk::Captive(this);
  const float dt = mk::Dt();
  switch (s.MovePhase) {
    case 0: {
      mk::Anim(this, 66);
      mk::Orbit(this, 9, -7, -170, CVector3(-0.6f, 3.6f, -0.4f), 1);
      // The sound and voice play only on frames where mk::DarkenIn reports true.
      if (mk::DarkenIn(this)) {
        mk::Sound(this, 51, s.Position);
        mk::Voice(this, 14);
      }
      TurnYawTowardTarget(this);
      if (!mk::AnimFinished(this)) return 0;
      // A 0.2 s hold after the wind-up animation before the lunge.
      s.MoveTimer += dt;
      if (s.MoveTimer < 0.2f) return 0;
      s.MoveTimer = 0.0f;
      mk::CameraOff(this);
      s.MovePhase = 1;
      return 0;
    }
    case 1: {
      mk::Anim(this, 69);
      // A zero-damage, zero-knock attack record on sphere bit 0x40; the phase itself only watches
      // mk::Captive to learn that the lunge caught someone.
      s.AttackSpheres = 0x40;
      s.AttackDamage = 0;
      s.AttackKnock = 0.0f;
      s.AttackIndex = 14;
      s.AttackHitType = 15;
      s.AttackGuardBreak = 0;
      s.AttackHitEffect = -1;
      // Once per fighter, as every move's melee record hits.
      s.AttackHitsPerTarget = 1;
      s.AttackRehitInterval = 0.0f;
      // Awakened fighters lunge 1.8 times faster: a MoveSpeed of 10 gives 18 units per second.
      const float pace = MoveSpeed * (s.Awakened ? 1.8f : 1.0f);
      if (Target) {
        const CVector3 u = Unit(Toward(this, Target), YawFacing(this));
        TurnYawToward(&u, kTurnRate);
        // Only the vertical part of the aim is added here; the horizontal travel comes from the
        // Momentum along the yaw facing below.
        s.FrameMotion.y += pace * u.y * dt;
      }
      s.Momentum = YawFacing(this) * pace;
      s.FrameMotion += s.Momentum * dt;
      s.MoveTimer += dt;
      if (captive) {
        s.MoveTimer = 0.0f;
        mk::Anim(this, 62);
        AnimTime = 0.6f;
        // Clearing the sphere mask keeps the lunge from hitting again once a captive is held.
        s.AttackSpheres = 0;
        mk::Voice(this, 23);
        s.MovePhase = 2;
        return 0;
      }
      // With no catch the lunge ends after 0.6 s.
      return s.MoveTimer >= 0.6f ? 1 : 0;
    }
    case 2:
    case 4: {
      StrikeOrbit(this, s.MovePhase == 4);
      if (!captive) return 1;
      const CVector3 d = Toward(this, captive);
      mk::TurnToward(this, d, kTurnRate);
      // No stepping while the catching animation 62 plays; in phase 4 the fighter may close in.
      if (Animation != Motion[62] && d.Length() > captive->Radius + Radius + 1.0f)
        s.FrameMotion += d.Normalized() * (MoveSpeed * 0.6f * dt);
      captive->UpdateKnockbackSlide();
      if (!mk::AnimFinished(this)) return 0;
      // The blow lands only when the current animation finishes, then the phase moves on to 3 or
      // 5.
      Strike(this, captive);
      s.MovePhase += 1;
      return 0;
    }
    case 3:
    case 5:
      if (!captive) return 1;
      return Vanish(this, captive);
    // Phase 6: closing in for the last blow, then the ending once the link is gone.
    default: {
      if (captive) {
        CloseIn(this, captive);
        captive->UpdateKnockbackSlide();
        // The captive's slide for this frame is added to its position here and its frame motion
        // cleared.
        captive->Status.Position += captive->Status.FrameMotion;
        captive->Status.FrameMotion = CVector3();
        // The camera stays on the captive close-up until mk::AnimWithin(this, 0.1f) holds, then
        // pulls back to the wide orbit.
        if (!mk::AnimWithin(this, 0.1f))
          CaptiveCloseUp(this, captive);
        else
          mk::Orbit(this, 28.4f, -20, -130, CVector3(3.7f, 4.3f, -19.3f), 1, captive);
        if (!mk::AnimFinished(this)) return 0;
        // The finishing blow cancels the captive's action, and with it the link: the next
        // frames run the ending below.
        const CVector3 d = YawFacing(this);
        mk::DirectHit(captive, 28, 175.0f, d, captive->GetHitDirection(&d, 8), this);
        BlowCues(this);
        mk::HoldCamera(this, 0.12f);
        return 0;
      }
      // Same wide orbit as the captive branch, so the camera does not jump when the link ends;
      // success comes after 0.6 s.
      mk::Orbit(this, 28.4f, -20, -130, CVector3(3.7f, 4.3f, -19.3f), 1);
      FadeOutDarkening();
      s.MoveTimer += dt;
      if (s.MoveTimer < 0.6f) return 0;
      mk::SucceedNormal(this, 0);
      return 1;
    }
  }
}

int CChara::SpecialMove06() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0:
      mk::Anim(this, 67);
      TurnYawTowardTarget(this);
      if (!mk::AnimFinished(this)) return 0;
      mk::Voice(this, 26);
      // The loop sound held at bone 0 runs through the charge and is stopped by StopLoopSound once
      // the burst fires.
      mk::HeldSound(this, 45, mk::BonePointRef(this, 0));
      s.MovePhase = 1;
      return 0;
    case 1: {
      mk::Anim(this, 79);
      TurnTowardTarget(this);
      HandSparks(this, 18);
      mk::ChargeBlock(this);
      if (!mk::Released(this)) return 0;
      // The burst: each shot's direction turned further by a random pitch, then a random yaw.
      const CVector3 hand = mk::BonePoint(this, 0);
      mk::FxAuto(this, 28, hand);
      const CVector3 from = mk::ShotStart(hand);
      // Truncating: a 0.55 s charge gives 10 + 5 = 15 shots, a 1 s charge 20.
      const int count = 10 + int(10.0f * s.MoveChargeTime);
      CVector3 direction(0, 0, -1);
      for (int i = 0; i < count; ++i) {
        // Each angle is GameRandom() modulo 360.
        const int a = GameRandom() % 360;
        const int b = GameRandom() % 360;
        CMatrix m;
        m.SetRotationXYf(float(b), float(a));
        direction = direction.Transform(m);
        SpawnShot(&from, &direction, 0.0f, 9, this, Target, -1);
      }
      StopLoopSound();
      mk::FreeVoiceSound(this, 24, &hand, true);
      s.MovePhase = 2;
      return 0;
    }
    case 2: {
      mk::Anim(this, 70);
      const float t = s.MoveTimer;
      // Distance grows from 18 by 10 per second until 0.5 s, reaching 23, then stays at 18 + 5, so
      // there is no jump.
      mk::Orbit(this, 18.0f + (t <= 0.5f ? 10.0f * t : 5.0f), 5, 180, CVector3(0, 3, 0), 1);
      TurnTowardTarget(this);
      s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 0.6f) return 0;
      mk::Voice(this, 27);
      // Reused as a countdown: phase 3 waits 0.5 s after its animation finishes.
      s.MoveTimer = 0.5f;
      mk::CameraOff(this);
      s.MovePhase = 3;
      return 0;
    }
    default:
      mk::Anim(this, 73);
      HandSparks(this, 25);
      if (!mk::AnimFinished(this)) return 0;
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      mk::SucceedNormal(this, 1);
      return 1;
  }
}

namespace {

// The captive held spinning at the catching hand, lowered by 2.
void HoldSpinning(CChara* c, CChara* captive, float rate) {
  mk::Anim(captive, 36);
  // At the 2700 degrees per second used while held, the captive turns about 7.5 times a second.
  captive->Status.Rotation.y += rate * mk::Dt();
  captive->Status.Position = mk::HitSphere(c, 12) - CVector3(0, 2, 0);
}

}  // namespace

int CChara::SpecialMove07() {
  CharaStatus& s = Status;
  CChara* captive = mk::Captive(this);
  const float dt = mk::Dt();
  // Read once per frame; it selects between the plain throw at the end of phase 2 and the
  // launch-and-strike of phases 3 and 4.
  const bool charged = mk::Charged(this);
  switch (s.MovePhase) {
    case 0:
      mk::ChargeBlock(this);
      HandSparks(this, 18);
      if (!mk::Released(this)) return 0;
      // The catching guard stays up for 1 s.
      s.MoveTimer = 1.0f;
      s.MovePhase = 1;
      return 0;
    case 1:
      mk::Anim(this, 68);
      s.MoveTimer -= dt;
      // The guard fields are written every frame of phase 1; a captive ends the window early, and
      // timing out ends the move.
      s.Guard.Kind = 5;
      s.Guard.Arc = 90.0f;
      s.Guard.Radius = 4.0f;
      s.Guard.Offset = CVector3(0, 5, -3);
      if (captive) {
        mk::Voice(this, 28);
        s.MoveTimer = 0.0f;
        s.MovePhase = 2;
        return 0;
      }
      return s.MoveTimer <= 0.0f ? 1 : 0;
    case 2: {
      mk::Orbit(this, 11, -30, -160, CVector3(0, 8.6f, -2.6f), 1);
      mk::Anim(this, 71);
      if (!captive) return 1;
      const CStage* stage = GetCurrentStage();
      if (stage && mk::AnimWithin(this, 0.15f)) {
        // Near the ceiling the spin comes down so that the captive stays inside the arena.
        const float ceiling = stage->HalfExtents.y;
        const float hand = mk::HitSphere(this, 12).y;
        // Example: ceiling 20, captive height 4, hand at 18: 20 <= 22, so the fighter drops by 18
        // - 16 = 2 and the hand ends at 16.
        if (ceiling <= captive->Height + hand) s.Position.y -= hand - (ceiling - captive->Height);
      }
      mk::Anim(captive, 36);
      mk::HoldCamera(this, 0.2f);
      // Each tick that mk::Every grants at 0.1 s adds one to the combo, with a hand effect and
      // sound.
      if (mk::Every(this, 0.1f)) {
        s.ComboCount = uint8_t(s.ComboCount + 1);
        s.ComboTimer = 1.2f;
        const CVector3 hand = mk::HitSphere(this, 12);
        mk::FxAuto(this, 7, hand, &s.Rotation);
        mk::Sound(this, 21, hand);
      }
      HoldSpinning(this, captive, 2700.0f);
      s.MoveTimer += dt;
      if (s.MoveTimer < 1.5f) return 0;
      s.MoveTimer = 0.0f;
      // Uncharged: after 1.5 s of spinning the captive is thrown diagonally forward-left by a
      // direct hit.
      if (!charged) {
        const CVector3 d = TurnedByYaw(this, CVector3(-1, 0, -1).Normalized());
        mk::DirectHit(captive, 80, 20.0f, d, 11, this);
      }
      s.MovePhase = 3;
      return 0;
    }
    case 3:
      if (!charged) {
        mk::Anim(this, 77);
        s.MoveTimer += dt;
        if (s.MoveTimer < 0.6f) return 0;
        mk::SucceedNormal(this, 2);
        return 1;
      }
      mk::Anim(this, 74);
      if (!captive) return 1;
      if (!mk::AnimWithin(this, 0.1f)) {
        HoldSpinning(this, captive, 1800.0f);
        return 0;
      }
      // Charged: the captive is launched upward at 30, and DashAngle at 90 arms the same fade-out
      // flag as Vanish.
      captive->Status.Momentum.y = 30.0f;
      s.DashAngle = 90.0f;
      mk::FxAuto(this, 6, s.Position, &s.Rotation);
      s.MovePhase = 4;
      return 0;
    default: {
      // The captive is thrown: losing it from here on still counts.
      if (!captive) {
        mk::SucceedNormal(this, 2);
        return 1;
      }
      mk::Orbit(this, 9, 0, 0, CVector3(0, 4.4f, 0), 1);
      CharaStatus& v = captive->Status;
      // The captive's height is integrated here with a fall rate of 15 per second squared; from 30
      // it rises for 2 s.
      v.Position.y += v.Momentum.y * dt;
      v.Momentum.y -= 15.0f * dt;
      if (s.DashAngle >= 0.0f) {
        s.Opacity -= 2.0f * dt;
        if (s.Opacity > 0.0f) return 0;
        // Unlike Vanish, no radius swap, so the warp keeps the fighter's own radius.
        WarpBesideTarget(captive);
        s.DashAngle = -1.0f;
        s.Opacity = 0.0f;
        mk::Anim(this, 63);
        AnimTime = 0.6f;
        mk::Voice(this, 24);
        return 0;
      }
      // The fighter is kept level with the airborne captive for the strike.
      s.Position.y = v.Position.y;
      if (s.Opacity < 1.0f) {
        s.Opacity += 8.0f * dt;
        if (s.Opacity < 1.0f) return 0;
        s.Opacity = 1.0f;
      }
      if (!mk::AnimFinished(this)) return 0;
      // The strike ends the link; the next frame ends the move with its counter.
      const CVector3 d = TurnedByYaw(this, CVector3(0, -1, -1).Normalized());
      mk::DirectHit(captive, 105, 175.0f, d, 11, this);
      BlowCues(this);
      return 0;
    }
  }
}

int CChara::SpecialMove08() {
  CharaStatus& s = Status;
  const float dt = mk::Dt();
  if (s.MovePhase == 0) {
    // MoveOnce counts shots spawned (0 to 12); the wind-up animation and orbit are reapplied only
    // until the ring is complete.
    if (s.MoveOnce < 12) {
      mk::Anim(this, 81);
      mk::Orbit(this, 19, 30, -155, CVector3(0, 3.4f, 0), 1);
    }
    if (mk::DarkenIn(this)) {
      mk::Sound(this, 51, s.Position);
      mk::Voice(this, 29);
    }
    FaceTarget();
    const bool finished = mk::AnimFinished(this);
    // Progress is keyed to the animation playing: 81 spawns the ring, 83 waits 0.6 s, 85 releases.
    if (finished && Animation == Motion[81]) {
      s.MoveTimer += dt;
      // One shot a frame at most, each on its own time after the animation.
      if (s.MoveOnce < 12 && s.MoveTimer >= 1.0f + 0.2f * float(s.MoveOnce)) {
        const uint8_t k = s.MoveOnce;
        CMatrix about;
        // Twelve steps of 30 degrees close a full circle.
        about.SetRotationY(30.0f * float(k));
        const CVector3 r = CVector3(0, 0, -1).Transform(about);
        CVector3 centre;
        GetCenter(&centre);
        // Placed 6 units from the centre along the turned ring direction.
        const CVector3 at = mk::ShotStart(centre + mk::Turned(this, r) * 6.0f);
        // Unturned: the release turns a held shot of this type by its owner.
        s.HeldShots[k] = SpawnShot(&at, &r, 0.0f, 10, this, Target, -1);
        mk::Sound(this, 58, at);
        mk::FxAuto(this, 28, at);
        s.MoveOnce = uint8_t(k + 1);
        if (s.MoveOnce == 12) {
          s.MoveTimer = 0.0f;
          mk::Anim(this, 83);
        }
      }
    } else if (finished && Animation == Motion[83]) {
      s.MoveTimer += dt;
      if (s.MoveTimer >= 0.6f) {
        mk::Voice(this, 30);
        mk::Anim(this, 85);
      }
    } else if (finished && Animation == Motion[85]) {
      // Phase 1 counts down from 1.4: nothing until 1.2, the orbit camera down to 0.4, then the
      // darkening fades.
      s.MoveTimer = 1.4f;
      mk::Sound(this, 53, s.Position);
      // Only slots still holding a type 10 shot are triggered; every slot is cleared, so no shot
      // can be triggered again.
      for (CShot*& shot : s.HeldShots) {
        if (shot && shot->GetTypeId() == 10) shot->Trigger();
        shot = nullptr;
      }
      s.MovePhase = 1;
    }
    return 0;
  }
  s.MoveTimer -= dt;
  if (s.MoveTimer <= 0.4f)
    FadeOutDarkening();
  else if (s.MoveTimer <= 1.2f)
    mk::Orbit(this, 11.5f, -10, -15, CVector3(2.2f, 6.2f, -3), 1);
  if (s.MoveTimer > 0.0f) return 0;
  mk::SucceedSuper(this, 0);
  return 1;
}

namespace {

const CameraKey* ChargeKeys() {
  // Built once on the first call and shared by every later call.
  static CameraKey keys[4];
  static bool made = false;
  if (!made) {
    // Columns: distance, pitch, yaw, offset x, y, z, and key time; the keys fall at 0, 0.5, 1.2
    // and 2 s.
    const float rows[4][7] = {{13, 18, 200, 0, 4.4f, 0, 0},
                              {15, 18, 200, 0, 4.4f, 0, 0.5f},
                              {15, 18, 200, 0, 4.4f, 0, 1.2f},
                              {23, -48, 195, -0.9f, 4.8f, -18, 2}};
    for (int i = 0; i < 4; ++i) {
      keys[i].Distance = rows[i][0];
      keys[i].Pitch = rows[i][1];
      keys[i].Yaw = rows[i][2];
      keys[i].Offset = CVector3(rows[i][3], rows[i][4], rows[i][5]);
      keys[i].UpFollows = 1;
      keys[i].Time = rows[i][6];
    }
    made = true;
  }
  return keys;
}

// Phase 4 of the finisher: the dash in, then a blow every 0.075 s up to 32 in the combo, then
// the closing.
int Beating(CChara* c, CChara* captive) {
  CharaStatus& s = c->Status;
  const float dt = mk::Dt();
  // Nothing happens until mk::AnimWithin(c, 0.4f) holds for the dash animation.
  if (!mk::AnimWithin(c, 0.4f)) return 0;
  mk::CameraOff(c);
  s.MoveTimer2 += dt;
  const float length = c->GetAnimationLength();
  // Dash speed scales with the animation's progress; a zero length gives full speed.
  const float k = length > 0.0f ? c->AnimTime / length : 1.0f;
  const CVector3 d = mk::HitSphere(captive, 1) - s.Position;
  // The dash stops inside captive radius + own height + 3.2; once the captive plays animation 43,
  // set on the first blow frame, the dash is not entered again.
  if (d.Length() > captive->Radius + c->Height + 3.2f && captive->Animation != captive->Motion[43]) {
    s.FrameMotion += d.Normalized() * (c->MoveSpeed * k * dt);
    if (s.MoveTimer2 >= kPeriod) {
      s.MoveTimer2 = 0.0f;
      mk::FxAuto(c, 45, s.Position, &s.Rotation);
      mk::Sound(c, 16, s.Position);
    }
    return 0;
  }
  if (!mk::AnimFinished(c)) return 0;
  // The camera moves through three framings as the combo passes 9 and 21.
  if (s.ComboCount <= 9)
    mk::Orbit(c, 25.8f, -71, -88, CVector3(4.3f, 8.3f, -16), 1);
  else if (s.ComboCount <= 21)
    mk::Orbit(c, 19.1f, 42, 34, CVector3(-4.6f, -7.4f, -15), 1);
  else
    mk::Orbit(c, 15.8f, 14, 180, CVector3(0, -4.4f, 3.2f), 1);
  const CVector3 p = mk::Turned(captive, CVector3(0, 0, -1));
  const CVector3 chest = mk::HitSphere(captive, 1);
  // Snapped to 3.0 from the chest, inside the 3.2 dash threshold, so the dash check stays false.
  s.Position = chest + p * (captive->Radius + c->Height + 3.0f);
  // A second increment this frame: MoveTimer2 already grew at the top, so it runs at double speed
  // and reaches kPeriod after 0.075 s.
  s.MoveTimer2 += dt;
  mk::Anim(captive, 43);
  mk::HoldCamera(c, 0.12f);
  if (s.MoveTimer2 < kPeriod) return 0;
  // ComboCount is not reset by this move, so any combo already standing counts toward the 32.
  if (s.ComboCount < 32) {
    s.MoveTimer2 = 0.0f;
    mk::Sound(c, 22, captive->Status.Position);
    mk::FxAuto(c, 8, chest);
    mk::FxAuto(c, 45, s.Position, &s.Rotation);
    s.ComboCount = uint8_t(s.ComboCount + 1);
    s.ComboTimer = 1.2f;
    return 0;
  }
  // The closing: the recoil first (its hit cancels this move and lets go of the captive), then
  // the blow on the captive.
  mk::Recoil(c, 25, 40.0f, p, 10, captive);
  mk::DirectHit(captive, 400, 200.0f, p * -1.0f, 10, c);
  const CVector3 at = mk::ShotStart(chest);
  // The shot gets no direction, a speed of 200 and type 100, and it aims at the fighter's target.
  SpawnShot(&at, nullptr, 200.0f, 100, c, c->Target, -1);
  mk::SucceedSuper(c, 1);
  mk::CameraOff(c);
  // Cancelled by the recoil, the move is over already; the state machine must not be told it
  // ended, or it would cut the knock-down short.
  return s.ActionState == 13 || s.ActionState == kFinisherState ? 1 : 0;
}

}  // namespace

int CChara::SpecialMove09() {
  CharaStatus& s = Status;
  CChara* captive = mk::Captive(this);
  const float dt = mk::Dt();
  switch (s.MovePhase) {
    case 0: {
      mk::Anim(this, 47);
      FaceTarget();
      if (mk::DarkenIn(this)) {
        mk::Voice(this, 31);
        mk::Sound(this, 51, s.Position);
      }
      mk::Orbit(this, 9, 12, -105, CVector3(3.2f, 3.4f, 4.5f), 1);
      s.MoveTimer += dt;
      // Waits for both the animation's end and at least 1 s of the move.
      if (!mk::AnimFinished(this) || s.MoveTimer < 1.0f) return 0;
      mk::FxFollow(this, 69, s.Position, &s.Rotation, 0, 0);
      const CVector3 hand = mk::ShotStart(mk::BonePoint(this, 0));
      // Aim limited to within 45 degrees of the fighter's facing.
      const CVector3 aim = mk::AimWithin(this, hand, 45.0f);
      // Kept so that a miss can destroy the shot when the 3 s window runs out.
      s.HeldShots[0] = SpawnShot(&hand, &aim, 0.0f, 6, this, Target, -1);
      mk::Anim(this, 48);
      // MoveTimer bounds the wait for a catch, and MoveTimer2 counts time held.
      s.MoveTimer = 3.0f;
      s.MoveTimer2 = 0.0f;
      mk::CameraOff(this);
      s.MovePhase = 1;
      return 0;
    }
    case 1: {
      s.MoveTimer -= dt;
      if (captive) {
        captive->FaceTarget();
        FaceTarget();
        mk::Orbit(this, 9, -16, 150, CVector3(0.3f, 4, -1.2f), 1, captive);
        s.MoveTimer2 += dt;
        RaiseMagicWall();
        // Both the captive's animation end and 0.8 s of hold are needed before phase 2.
        if (!mk::AnimFinished(captive) || s.MoveTimer2 <= 0.8f) return 0;
        s.MoveTimer = s.MoveTimer2 = 0.0f;
        s.MovePhase = 2;
        return 0;
      }
      // The move ends if the held shot slot is empty, and after 3 s with no catch the shot is
      // destroyed.
      if (!s.HeldShots[0]) return 1;
      if (s.MoveTimer > 0.0f) return 0;
      CShot* shot = s.HeldShots[0];
      s.HeldShots[0] = nullptr;
      shot->Destroy();
      return 1;
    }
    case 2: {
      mk::Anim(this, 82);
      s.MoveTimer += dt;
      const float t = s.MoveTimer;
      // Distance grows from 9 by 8 per second to 13 at 0.5 s, then holds at 9 + 4.
      mk::Orbit(this, 9.0f + (t <= 0.5f ? 8.0f * t : 4.0f), 18, 200, CVector3(0, 4.4f, 0), 1);
      if (!captive) return 1;
      FaceTarget();
      captive->FaceTarget();
      if (!mk::AnimFinished(this)) return 0;
      mk::Anim(this, 84);
      s.MoveTimer = 0.0f;
      // Weapon 255 here; phase 3 switches to 2 once mk::AnimWithin(this, 0.4f) holds.
      ChangeWeapon(255);
      mk::Sound(this, 58, s.Position);
      s.MovePhase = 3;
      return 0;
    }
    case 3: {
      s.MoveTimer += dt;
      // The four keys end at 2 s, and the phase holds on the last for the rest of its 3.5 s.
      mk::KeyCamera(this, ChargeKeys(), 4, s.MoveTimer);
      if (!captive) return 1;
      FaceTarget();
      captive->FaceTarget();
      // MoveOnce and the HeldPart check keep the switch and its cues to a single time.
      if (mk::AnimWithin(this, 0.4f) && s.MoveOnce == 0 && s.HeldPart != 2) {
        s.MoveOnce = 1;
        ChangeWeapon(2);
        mk::Voice(this, 32);
        mk::HeldSound(this, 45, &s.Position);
        mk::Sound(this, 54, s.Position);
      }
      if (s.MoveTimer < 3.5f) return 0;
      s.MoveTimer = 0.0f;
      // Beating reads this state on its last frame to decide whether to report the move as ended.
      s.ActionState = kFinisherState;
      mk::Anim(this, 86);
      mk::Voice(this, 33);
      s.MovePhase = 4;
      return 0;
    }
    default:
      if (!captive) return 1;
      return Beating(this, captive);
  }
}
