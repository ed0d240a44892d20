// Hestrel's moves: 46, 47 and 48 shots that fire only at full charge (a homing shot, a shot with
// a pull-back camera, a strike placed on the target), 49 a large shot launched from beside her
// under a long camera sequence, 50 the finisher (a capturing shot, a close-in, a series of
// blows and a closing hit). Only SpecialMove46..50 and file-local helpers live here.
#include "game/battle/shot.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_util.h"
#include "game/moves/move_kit.h"

namespace mk = movekit;

namespace {

constexpr uint8_t kBone0Selector = 5;
constexpr uint8_t kSphere1Selector = 22;
constexpr uint8_t kTargetSelector = 1;
constexpr uint8_t kBlowsState = 14;
constexpr float kPeriod = 0.15f;
constexpr float kAimCone = 45.0f;

// The charge glow: every 0.15 s effect 20 at hit sphere 1, riding it.
void ChargeGlow(CChara* c) {
  if (mk::Every(c, kPeriod)) mk::FxFollow(c, 20, mk::HitSphere(c, 1), nullptr, kSphere1Selector, mk::kNone);
}

enum class Release { kHolding, kFire, kEnd };

// The release test of the charged moves: in state 13 a charge below full ends the move with
// its voice cut; while held, the charging voice once.
Release ReleaseTest(CChara* c, uint8_t chargingVoice) {
  CharaStatus& s = c->Status;
  if (mk::Released(c)) {
    if (mk::Charged(c)) return Release::kFire;
    c->StopVoice();
    return Release::kEnd;
  }
  if (s.MoveOnce == 0) {
    mk::Voice(c, chargingVoice);
    s.MoveOnce = 1;
  }
  return Release::kHolding;
}

// The aimed direction from bone point 0.
CVector3 Aim(const CChara* c) { return mk::AimWithin(c, mk::BonePoint(c, 0), kAimCone); }

CVector3 Unit(const CVector3& d, const CVector3& fallback) { return d.Length() > 0.0f ? d.Normalized() : fallback; }

// The pull-back camera: lift 1 - 1.7 t and z -1 - 13 t over 0.6 s, then lift 0 and z -9.
void PullBack(CChara* c, float t) {
  const bool early = t < 0.6f;
  mk::CameraOffset(c, CVector3(0, 0, early ? -1.0f - 13.0f * t : -9.0f), 10.0f, c->Status.Rotation.y + 65.0f,
                   early ? 1.0f - 1.7f * t : 0.0f, 1);
}

CameraKey Key(float d, float p, float y, const CVector3& o, float t) {
  CameraKey k;
  k.Distance = d, k.Pitch = p, k.Yaw = y, k.Offset = o, k.UpFollows = 1, k.Time = t;
  return k;
}

}  // namespace

int CChara::SpecialMove46() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0: {
      mk::ChargeBlock(this);
      ChargeGlow(this);
      const Release r = ReleaseTest(this, 23);
      if (r == Release::kEnd) return 1;
      if (r == Release::kHolding) return 0;
      mk::Voice(this, 24);
      const CVector3 hand = mk::BonePoint(this, 0);
      mk::Sound(this, 58, hand);
      PlaySound(47, mk::BonePointRef(this, 0), 1, 1);
      mk::FxFollow(this, 259, hand, nullptr, kBone0Selector, mk::kNone);
      mk::FxSlot(this, 5, 260, hand, nullptr, kBone0Selector, mk::kNone, true);
      s.MovePhase = 1;
      return 0;
    }
    case 1: {
      mk::DarkenIn(this);
      const float t = s.MoveTimer;
      mk::Orbit(this, t < 0.3f ? 13.0f * t + 8.0f : 12.0f, 10, 140, CVector3(0, 4.5f, 4), 1);
      s.MoveTimer += mk::Dt();
      mk::Anim(this, 66);
      FaceTarget();
      if (!mk::AnimWithin(this, 0.25f)) return 0;
      // Fire.
      mk::RemoveSlot(this, 5);
      StopLoopSound();
      mk::Sound(this, 25, s.Position);
      const CVector3 aim = Aim(this);
      const CVector3 from = mk::ShotStart(mk::BonePoint(this, 0));
      s.HeldShots[0] = SpawnShot(&from, &aim, 0.0f, 70, this, Target, -1);
      s.MoveTimer = 0.4f;
      s.MovePhase = 2;
      return 0;
    }
    default:
      FadeOutDarkening();
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      mk::SucceedNormal(this, 0);
      return 1;
  }
}

int CChara::SpecialMove47() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0: {
      mk::ChargeBlock(this);
      ChargeGlow(this);
      const Release r = ReleaseTest(this, 25);
      if (r == Release::kEnd) return 1;
      if (r == Release::kHolding) return 0;
      mk::Voice(this, 26);
      const CVector3 hand = mk::BonePoint(this, 0);
      mk::Sound(this, 51, hand);
      PlaySound(47, mk::BonePointRef(this, 0), 1, 1);
      mk::FxSlot(this, 5, 264, hand, nullptr, kBone0Selector, mk::kNone, true);
      // The second trail starts 0.16 s later; the echo carries its start time.
      mk::FxStored(this, 6, 264, hand, nullptr, kBone0Selector, mk::kNone, true, -0.16f);
      s.MovePhase = 1;
      return 0;
    }
    case 1: {
      mk::Anim(this, 67);
      FaceTarget();
      mk::DarkenIn(this);
      PullBack(this, s.MoveTimer);
      s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 0.8f) return 0;
      // Fire.
      mk::RemoveSlot(this, 5);
      mk::RemoveSlot(this, 6);
      StopLoopSound();
      const CVector3 hand = mk::BonePoint(this, 0);
      mk::Sound(this, 25, hand);
      PlaySound(28, mk::BonePointRef(this, 0), 1, 1);
      const CVector3 aim = Aim(this);
      const CVector3 from = mk::ShotStart(hand);
      s.HeldShots[0] = SpawnShot(&from, &aim, 0.0f, 71, this, nullptr, -1);
      mk::Orbit(this, 16, -20, 25, CVector3(-4.4f, 4.5f, -4.5f), 1);
      s.MoveTimer = 1.0f;
      s.MovePhase = 2;
      return 0;
    }
    case 2:
      mk::Shake(0.08f);
      if (mk::Every(this, kPeriod)) mk::FxAuto(this, 45, s.Position, &s.Rotation);
      mk::Orbit(this, 16, -20, 25, CVector3(-4.4f, 4.5f, -4.5f), 1);
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      StopLoopSound();
      s.MoveTimer = 0.6f;
      s.HeldShots[0] = nullptr;
      s.MovePhase = 3;
      return 0;
    default:
      FadeOutDarkening();
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      mk::SucceedNormal(this, 1);
      return 1;
  }
}

int CChara::SpecialMove48() {
  CharaStatus& s = Status;
  // The strike lands where the target stands: without one there is nothing to place.
  if (!Target) return 1;
  switch (s.MovePhase) {
    case 0: {
      mk::ChargeBlock(this);
      ChargeGlow(this);
      const Release r = ReleaseTest(this, 27);
      if (r == Release::kEnd) return 1;
      if (r == Release::kHolding) return 0;
      mk::Voice(this, 28);
      s.MoveTimer = 0.0f;
      s.MovePhase = 1;
      return 0;
    }
    case 1: {
      mk::DarkenIn(this);
      mk::Anim(this, 68);
      FaceTarget();
      if (!IsAnimationNearEnd(0.4f)) return 0;
      // The target's position is passed as the direction too; the strike's type reads it.
      const CVector3 at = Target->Status.Position;
      SpawnShot(&at, &at, 0.0f, 72, this, nullptr, -1);
      s.MoveTimer = 1.0f;
      s.MovePhase = 2;
      return 0;
    }
    default:
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer <= 0.3f) FadeOutDarkening();
      if (s.MoveTimer > 0.0f) return 0;
      mk::SucceedNormal(this, 2);
      return 1;
  }
}

int CChara::SpecialMove49() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0: {
      const CameraKey keys[2] = {Key(29.4f, -20, -145, CVector3(-0.8f, 4.4f, -19.8f), 0),
                                 Key(42.8f, -30, -142, CVector3(-12.4f, 20, 14.3f), 1.8f)};
      mk::KeyCamera(this, keys, 2, s.MoveTimer);
      mk::Anim(this, 81);
      mk::DarkenIn(this);
      if (s.MoveOnce == 0) {
        s.MoveOnce = 1;
        mk::Voice(this, 29);
        mk::FxAuto(this, 271, s.Position, &s.Rotation);
      }
      s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 2.0f) return 0;
      // Launch, from beside and behind her.
      const CVector3 dir = mk::Facing(this);
      const CVector3 from = s.Position + mk::Turned(this, CVector3(-16, 0, 45));
      s.HeldShots[0] = SpawnShot(&from, &dir, 0.0f, 73, this, Target, -1);
      s.MoveTimer = 0.0f;
      s.MovePhase = 1;
      return 0;
    }
    case 1:
      s.MoveTimer += mk::Dt();
      mk::Shake(0.2f);
      if (s.MoveTimer < 3.6f) return 0;
      mk::Voice(this, 30);
      s.MoveTimer = 0.0f;
      s.MovePhase = 2;
      return 0;
    case 2:
      mk::Orbit(this, 30, -5, -150, CVector3(-0.4f, 4.4f, -20), 1);
      mk::Anim(this, 83);
      s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 4.6f) return 0;
      s.MoveTimer = 0.0f;
      mk::Voice(this, 31);
      mk::Anim(this, 85);
      mk::FxAuto(this, 273, s.Position, &s.Rotation);
      s.MovePhase = 3;
      return 0;
    default: {
      s.MoveTimer += mk::Dt();
      const float f = s.MoveTimer;
      if (f < 0.4f) {
        mk::Orbit(this, 30, -5, -150, CVector3(-0.4f, 4.4f, -20), 1);
      } else if (f < 2.2f) {
        mk::Anim(this, 91);
        mk::Orbit(this, 9, -45, 0, CVector3(0.1f, 0.2f, 2.2f), 1);
      } else {
        mk::CameraOff(this);
      }
      if (f >= 5.5f) {
        mk::Anim(this, 89);
        FadeOutDarkening();
      }
      if (f < 6.0f) return 0;
      mk::SucceedSuper(this, 0);
      return 1;
    }
  }
}

namespace {

// Phase 1 of the finisher: waiting for the capturing shot. 1 when the move ends.
int AwaitCatch(CChara* c) {
  CharaStatus& s = c->Status;
  const float dt = mk::Dt();
  s.MoveTimer2 += dt;
  s.MoveTimer -= dt;
  mk::DarkenIn(c);
  if (CChara* p = mk::Captive(c)) {
    if (mk::SlotEmpty(c, 5))
      mk::FxSlot(c, 5, 227, p->Status.Position, &p->Status.Rotation, kTargetSelector, mk::kNone, true);
    mk::Orbit(c, 9, -16, 150, CVector3(0.3f, 4, -1.2f), 1, p);
    // Held, the wait runs at twice the pace.
    s.MoveTimer2 += dt;
    c->RaiseMagicWall();
    if (!mk::AnimFinished(p) || s.MoveTimer2 <= 0.8f) return 0;
    s.MoveTimer = 0.0f;
    mk::CameraOff(c);
    s.MovePhase = 2;
    return 0;
  }
  if (s.HeldShots[0] && s.MoveTimer > 0.0f) return 0;
  if (CShot* shot = s.HeldShots[0]) {
    s.HeldShots[0] = nullptr;
    shot->Destroy();
  }
  return 1;
}

// Phase 2: closing in on the captive until the two stand radius to radius.
void CloseIn(CChara* c, CChara* p) {
  CharaStatus& s = c->Status;
  const CVector3 q = p->Status.Position - s.Position;
  mk::TurnToward(c, q, 540.0f);
  const CVector3 along = Unit(q, mk::Facing(c));
  s.Position += along * (c->MoveSpeed * mk::Dt());
  const float stand = p->Radius + c->Radius + 0.1f;
  if ((p->Status.Position - s.Position).Length() > stand) return;
  // A long frame may carry her past the captive: she stands on the side she came from.
  s.Position = p->Status.Position - along * stand;
  s.MoveTimer = 0.0f;
  mk::Anim(c, 82);
  s.MovePhase = 3;
}

// One damage-free blow: the captive's blow pose, its hit flash on one of its first seven hit
// spheres (the last one it has when the draw is past them), the combo.
void Blow(CChara* c, CChara* p) {
  CharaStatus& s = c->Status;
  p->ChangeAnimation(uint8_t(p->Motion[20] + GameRandom() % 5), 0, 1);
  mk::Sound(c, 21, p->Status.Position);
  const int draw = GameRandom() % 7;
  if (p->HitSphereCount > 0 && p->HitSpherePositions) {
    const int sphere = draw < p->HitSphereCount ? draw : p->HitSphereCount - 1;
    p->SpawnEffect(&p->HitSpherePositions[sphere], nullptr, 1, 7, 0, 0.0f, kNoSelector, kNoSelector,
                   kEffectSlotNone, 1);
  }
  s.ComboCount += 1;
  s.ComboTimer = 1.2f;
  if (s.ComboCount % 3 == 1) mk::FxAuto(c, 274, s.Position);
  mk::HoldCamera(c, 0.12f);
}

// Phase 4: the blows for 6.6 s, then the closing. 1 when the move ends.
void Blows(CChara* c, CChara* p) {
  CharaStatus& s = c->Status;
  c->FaceTarget();
  if (c->Animation == c->Motion[84] && mk::AnimFinished(c)) {
    mk::Anim(c, 86);
    mk::Voice(c, 34);
    s.MoveTimer = 6.6f;
    return;
  }
  if (s.MoveTimer <= 0.0f) return;
  s.MoveTimer -= mk::Dt();
  s.MoveTimer2 += mk::Dt();
  if (s.MoveTimer >= 4.6f)
    mk::Orbit(c, 28.7f, -26, -34, CVector3(0.8f, 4.5f, -19.8f), 1);
  else if (s.MoveTimer >= 2.6f)
    mk::Orbit(c, 35, 46, 156, CVector3(-3.4f, -0.1f, -12), 1);
  else
    mk::Orbit(c, 10, 8, -135, CVector3(3.8f, 4.5f, 0), 1);
  if (s.MoveTimer > 0.0f) {
    if (s.MoveTimer2 >= 0.2f) {
      s.MoveTimer2 = 0.0f;
      Blow(c, p);
    }
    return;
  }
  s.MoveTimer = 0.8f;
  s.MovePhase = 5;
  const CVector3 chest = mk::HitSphere(p, 1);
  SpawnShot(&chest, nullptr, 200.0f, 100, c, c->Target, -1);
  mk::RemoveSlot(c, 5);
  mk::FxAuto(c, 208, p->Status.Position, &p->Status.Rotation);
  const CVector3 n = Unit(p->Status.Position - s.Position, mk::Facing(c));
  p->StartHitReaction(400, 200.0f, &n, 10, c, 0);
}

}  // namespace

int CChara::SpecialMove50() {
  CharaStatus& s = Status;
  CChara* p = mk::Captive(this);
  switch (s.MovePhase) {
    case 0: {
      mk::Anim(this, 47);
      FaceTarget();
      // The flash comes with the frame the screen turns fully dark, never when it already was.
      if (mk::DarkenIn(this)) {
        const CVector3 chest = mk::HitSphere(this, 1);
        mk::FxAuto(this, 32, chest);
        mk::Sound(this, 51, chest);
      }
      mk::Orbit(this, 9, 12, -105, CVector3(3.2f, 3.4f, 4.5f), 1);
      s.MoveTimer += mk::Dt();
      if (!mk::AnimFinished(this) || s.MoveTimer < 1.0f) return 0;
      const CVector3 aim = Aim(this);
      const CVector3 from = mk::ShotStart(mk::BonePoint(this, 0));
      s.HeldShots[0] = SpawnShot(&from, &aim, 0.0f, 57, this, Target, -1);
      s.MoveTimer = 3.0f;
      mk::CameraOff(this);
      s.MoveTimer2 = 0.0f;
      mk::Voice(this, 32);
      mk::Anim(this, 48);
      s.MovePhase = 1;
      return 0;
    }
    case 1:
      return AwaitCatch(this);
    case 2:
      mk::Anim(this, 7);
      mk::DarkenIn(this);
      if (!p) return 1;
      CloseIn(this, p);
      return 0;
    case 3:
      mk::DarkenIn(this);
      if (!p) return 1;
      mk::Orbit(this, 9.5f, 6, -162, CVector3(0, 5.6f, 0), 1);
      FaceTarget();
      if (!mk::AnimFinished(this)) return 0;
      if (s.MoveTimer <= 0.0f) {
        mk::Voice(this, 33);
        s.MoveTimer = 3.0f;
        return 0;
      }
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      s.MoveTimer = 0.0f;
      mk::Anim(this, 84);
      s.ActionState = kBlowsState;
      s.MovePhase = 4;
      return 0;
    case 4:
      if (!p) return 1;
      Blows(this, p);
      return 0;
    default:
      FadeOutDarkening();
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      mk::SucceedSuper(this, 1);
      return 1;
  }
}
