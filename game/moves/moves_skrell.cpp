// Skrell's moves: 51 a dash that grabs and six timed blows on the captive, 52 a charged shot
// with a pull-back camera. Only SpecialMove51 and SpecialMove52 and file-local helpers live here.
#include "game/battle/shot.h"
#include "game/fighter/chara.h"
#include "game/moves/move_kit.h"

namespace mk = movekit;

namespace {

// Selector paired with effects placed at bone point 0.
constexpr uint8_t kBone0Selector = 5;
// Turn rate passed to TurnYawToward by every turn in this file.
constexpr float kTurnRate = 300.0f;
constexpr float kPeriod = 0.15f;
// Dash time limit in seconds, checked at the start of each phase 1 frame.
constexpr float kDashSeconds = 1.0f;
constexpr uint8_t kBlowCount = 6;
// Animation times of the six blows, 0.25 s apart. The sixth, at 2.05, is the closing hit.
constexpr float kBlowTimes[kBlowCount] = {0.8f, 1.05f, 1.3f, 1.55f, 1.8f, 2.05f};

// Vector from one fighter's position to the other's, not normalized.
CVector3 Toward(const CChara* from, const CChara* to) { return to->Status.Position - from->Status.Position; }

// A zero-length vector returns the fallback. Every caller here passes YawFacing as that fallback.
CVector3 Unit(const CVector3& v, const CVector3& fallback) { return v.Length() > 0.0f ? v.Normalized() : fallback; }

// (0, 0, -1) turned by the yaw alone.
CVector3 YawFacing(const CChara* c) {
  CMatrix m;
  m.SetRotationY(c->Status.Rotation.y);
  return CVector3(0, 0, -1).Transform(m);
}

CameraKey Key(float distance, float pitch, float yaw, float time) {
  CameraKey k;
  k.Distance = distance;
  k.Pitch = pitch;
  k.Yaw = yaw;
  // Every key in this file looks at a point 4 above the fighter.
  k.Offset = CVector3(0, 4, 0);
  k.UpFollows = 1;
  k.Time = time;
  return k;
}

// Phase 1: the grab's record and the dash toward the target.
void Dash(CChara* c) {
  CharaStatus& s = c->Status;
  const float dt = mk::Dt();
  mk::Anim(c, 7);
  // The grab record carries no damage and no knock.
  s.AttackKnock = 0.0f;
  s.AttackDamage = 0;
  s.AttackSpheres = 4;
  s.AttackIndex = 14;
  s.AttackHitType = 15;
  s.AttackGuardBreak = 0;
  s.AttackHitEffect = -1;
  s.AttackHitSound = -1;
  // Once per fighter, as every move's melee record hits.
  s.AttackHitsPerTarget = 1;
  s.AttackRehitInterval = 0.0f;
  // Awakened, the dash runs 1.8 times as fast, so a MoveSpeed of 20 gives 36 per second.
  const float f = s.Awakened ? 1.8f : 1.0f;
  if (c->Target) {
    const CVector3 d = Unit(Toward(c, c->Target), YawFacing(c));
    c->TurnYawToward(&d, kTurnRate);
    // Only the vertical part of the aim is applied here. The horizontal push comes from Momentum
    // along the turned yaw.
    s.FrameMotion.y += dt * c->MoveSpeed * d.y * f;
  }
  s.Momentum = YawFacing(c) * (c->MoveSpeed * f);
  s.FrameMotion += s.Momentum * dt;
  // MoveTimer adds up the dash time that is checked against kDashSeconds.
  s.MoveTimer += dt;
}

// Phase 2 with the captive: the camera, the hold at arm's length and the blows.
void Combo(CChara* c, CChara* h) {
  CharaStatus& s = c->Status;
  // The yaw of 160 holds until 0.8 s on MoveTimer2, then swings to 30 by 1.8 s.
  const CameraKey keys[3] = {Key(12, 15, 160, 0.0f), Key(12, 15, 160, 0.8f), Key(12, 15, 30, 1.8f)};
  mk::KeyCamera(c, keys, 3, s.MoveTimer2);
  s.MoveTimer2 += mk::Dt();
  const CVector3 d = Unit(Toward(c, h), YawFacing(c));
  // The fighter is put on the line to the captive at Radius - 0.8 from its center; with a Radius
  // of 5 she stands 4.2 away.
  s.Position = h->Status.Position - d * (h->Radius - 0.8f);
  c->TurnYawToward(&d, kTurnRate);
  // A while loop lets one long frame land every blow time it passed. MoveOnce counts the blows, so
  // none lands twice.
  while (s.MoveOnce < kBlowCount && c->AnimTime >= kBlowTimes[s.MoveOnce]) {
    const CVector3 facing = YawFacing(c);
    s.MoveOnce += 1;
    const CVector3 at = mk::HitSphere(h, 1);
    mk::FxAuto(c, 8, at, &h->Status.Rotation);
    // Blows one to five stagger the captive with motion 46 and add to the combo.
    if (s.MoveOnce < kBlowCount) {
      h->ChangeAnimation(h->Motion[46], 1, 1);
      mk::Sound(c, 21, at);
      s.ComboCount = uint8_t(s.ComboCount + 1);
      s.ComboTimer = 1.2f;
      continue;
    }
    mk::Sound(c, 22, at);
    // The sixth blow takes its hit direction from the fighter's facing and deals the closing
    // direct hit.
    const uint8_t type = h->GetHitDirection(&facing, 10);
    mk::DirectHit(h, 50, 55.0f, facing, type, c);
    // The hit lets go of the captive: what follows is the closing countdown.
    break;
  }
}

}  // namespace

int CChara::SpecialMove51() {
  CharaStatus& s = Status;
  CChara* captive = mk::Captive(this);
  switch (s.MovePhase) {
    case 0:
      mk::Anim(this, 66);
      mk::Orbit(this, 9, -7, -170, CVector3(-0.6f, 3.6f, -0.4f), 1);
      mk::DarkenIn(this);
      if (Target) {
        const CVector3 d = Unit(Toward(this, Target), YawFacing(this));
        TurnYawToward(&d, kTurnRate);
      }
      // The 0.7 s count starts only after the opening animation ends.
      if (mk::AnimFinished(this)) s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 0.7f) return 0;
      s.MovePhase = 1;
      s.MoveTimer = 0.0f;
      mk::CameraOff(this);
      return 0;
    case 1:
      // The time limit is read before the grab: a grab on the frame the dash reaches 1 s is
      // ignored (the tick then lets go of the captive).
      if (s.MoveTimer >= kDashSeconds) {
        // On timeout AttackSpheres goes to 0, undoing the 4 that Dash sets each frame.
        s.AttackSpheres = 0;
        return 1;
      }
      if (!captive) {
        Dash(this);
        return 0;
      }
      // Entering the hold restarts both clocks and the blow counter.
      s.MovePhase = 2;
      s.MoveTimer = s.MoveTimer2 = 0.0f;
      s.MoveOnce = 0;
      mk::Anim(this, 69);
      mk::Anim(captive, 45);
      return 0;
    default:
      if (captive) {
        Combo(this, captive);
        return 0;
      }
      // Without a captive the move fades out for 0.6 s on MoveTimer, which stayed at 0 through the
      // blows.
      mk::DarkenOutReached(this);
      s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 0.6f) return 0;
      mk::SucceedNormal(this, 0);
      return 1;
  }
}

int CChara::SpecialMove52() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0:
      mk::Anim(this, 67);
      mk::ChargeBlock(this);
      FaceTarget();
      // Phase 0 waits for the animation to end or the button to be released.
      if (!mk::AnimFinished(this) && !mk::Released(this)) return 0;
      mk::HeldSound(this, 45, mk::BonePointRef(this, 0));
      s.MovePhase = 1;
      return 0;
    case 1:
      mk::Anim(this, 67);
      mk::ChargeBlock(this);
      FaceTarget();
      if (mk::Every(this, kPeriod)) mk::FxFollow(this, 18, mk::BonePoint(this, 0), nullptr, kBone0Selector, mk::kNone);
      if (!mk::Released(this)) return 0;
      s.MoveTimer = 0.0f;
      s.MovePhase = 2;
      return 0;
    case 2: {
      FaceTarget();
      mk::DarkenIn(this);
      const float t = s.MoveTimer;
      const bool pulling = t < 0.6f;
      // At t = 0.6 the z offset reaches -1 - 7.8 = -8.8 and the fourth argument about -0.02. After
      // that they hold at -9 and 0.
      mk::CameraOffset(this, CVector3(0, 0, pulling ? -1.0f - 13.0f * t : -9.0f), 10.0f, s.Rotation.y + 65.0f,
                       pulling ? 1.0f - 1.7f * t : 0.0f, 1);
      if (mk::Every(this, kPeriod)) mk::FxFollow(this, 18, mk::BonePoint(this, 0), nullptr, kBone0Selector, mk::kNone);
      s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 0.6f) return 0;
      // Fire.
      mk::Anim(this, 70);
      StopLoopSound();
      const CVector3 hand = mk::BonePoint(this, 0);
      mk::Sound(this, 25, hand);
      mk::HeldSound(this, 28, mk::BonePointRef(this, 0));
      const CVector3 from = mk::ShotStart(hand);
      const CVector3 aim = mk::AimWithin(this, from, 45.0f);
      // Shot type 4 carries the charge time. The hold set below is twice the charge plus one, so a
      // full charge gives 3 s.
      s.HeldShots[0] = SpawnShot(&from, &aim, s.MoveChargeTime, 4, this, nullptr, -1);
      s.MoveTimer = 2.0f * s.MoveChargeTime + 1.0f;
      mk::Orbit(this, 16, -20, 25, CVector3(-4.4f, 4.5f, -4.5f), 1);
      s.MovePhase = 3;
      return 0;
    }
    case 3:
      mk::Shake(0.08f);
      if (mk::Every(this, kPeriod)) {
        mk::FxFollow(this, 25, mk::BonePoint(this, 0), nullptr, kBone0Selector, mk::kNone);
        mk::FxAuto(this, 45, s.Position, &s.Rotation);
      }
      mk::Orbit(this, 16, -20, 25, CVector3(-4.4f, 4.5f, -4.5f), 1);
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      StopLoopSound();
      s.MoveTimer = 0.6f;
      // The entry is only dropped here, and the move fades out for 0.6 s.
      s.HeldShots[0] = nullptr;
      s.MovePhase = 4;
      return 0;
    default:
      mk::DarkenOutReached(this);
      if (mk::Every(this, kPeriod)) mk::FxFollow(this, 25, mk::BonePoint(this, 0), nullptr, kBone0Selector, mk::kNone);
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      mk::SucceedNormal(this, 1);
      return 1;
  }
}
