// Gorrin's moves: 58 a swing and a grabbing dash that ends in a hammer blow, 59 a chargeable
// cross of four shots (two crosses at full charge), 60 a cast shot, 61 a three-stage melee super
// move, 62 the finisher (a capturing shot that makes the captive fire back, a dodge, the walk up
// to the captive's raised guard and the guard break). Only SpecialMove58..62 and file-local
// helpers live here.
#include <cmath>

#include "game/battle/shot.h"
#include "game/fighter/chara.h"
#include "game/moves/move_kit.h"

namespace mk = movekit;

namespace {

constexpr mk::CircleFx kStand{324, 325, 326};
constexpr uint8_t kStandSlot = 5;
constexpr uint8_t kWeaponSelector = 2;
constexpr uint8_t kBone2Selector = 7;
constexpr uint8_t kSphere10Selector = 31;
constexpr uint8_t kGuardPointSelector = 4;
constexpr uint8_t kTargetRotationSelector = 1;
constexpr uint8_t kFinisherState = 14;
constexpr uint8_t kNoKnockKind = 14;
constexpr uint8_t kGrabHitType = 15;
constexpr float kSparkPeriod = 0.08f;
// The hats follow the costume: one effect for each of the four entries of variant table 5.
constexpr int16_t kFirstHat = 335;
constexpr uint8_t kHatCount = 4;
constexpr uint8_t kHatSlot = 11;
constexpr uint8_t kNoPart = 255;

CVector3 Unit(const CVector3& v, const CVector3& fallback) { return v.Length() > 0.0f ? v.Normalized() : fallback; }

// (0, 0, -1) turned by the yaw alone: the facing in the ground plane.
CVector3 FlatFacing(const CChara* c) {
  CMatrix m;
  m.SetRotationY(c->Status.Rotation.y);
  return CVector3(0, 0, -1).Transform(m);
}

CVector3 AboutY(const CVector3& v, float degrees) {
  CMatrix m;
  m.SetRotationY(degrees);
  return v.Transform(m);
}

void TurnYaw(CChara* c, const CVector3& d, float rate) {
  if (d.x != 0.0f || d.z != 0.0f) c->TurnYawToward(&d, rate);
}

void TurnPitch(CChara* c, const CVector3& d, float rate) {
  if (d.Length() > 0.0f) c->TurnPitchToward(&d, rate);
}

void TurnYawToTarget(CChara* c, float rate) {
  if (c->Target) TurnYaw(c, c->Target->Status.Position - c->Status.Position, rate);
}

void AnimOf(CChara* who, uint8_t entry) {
  if (entry < kMotionCount) who->ChangeAnimation(who->Motion[entry], 0, 0);
}

CameraKey Key(float d, float p, float y, const CVector3& o, float t) {
  CameraKey k;
  k.Distance = d, k.Pitch = p, k.Yaw = y, k.Offset = o, k.UpFollows = 1, k.Time = t;
  return k;
}

void CastingOrbit(CChara* c) { mk::Orbit(c, 9, -7, -170, CVector3(-0.6f, 3.6f, -0.4f), 1); }

// The standing circle: true on the frame it opens (the move adds its own voice and weapon).
bool Stand(CChara* c) { return mk::Circle(c, kStand); }
void CloseStand(CChara* c) { mk::CloseCircle(c, kStand); }

void TrailSpark(CChara* c) {
  CharaStatus& s = c->Status;
  if (mk::Every(c, kSparkPeriod))
    mk::FxFollow(c, 327, mk::HitSphere(c, 10), &s.HeldPartRotation, kSphere10Selector, kWeaponSelector);
}

void HammerSpark(CChara* c) {
  if (mk::Every(c, kSparkPeriod)) mk::FxAuto(c, 36, mk::HitSphere(c, 9));
}

// The melee record the moves arm: no knock direction, the two further fields 0.
void Record(CChara* c, uint8_t mask, int16_t damage, float knock, uint8_t type, uint8_t guard, int16_t effect) {
  CharaStatus& s = c->Status;
  s.AttackSpheres = mask;
  s.AttackDamage = damage;
  s.AttackKnock = knock;
  s.AttackIndex = kNoKnockKind;
  s.AttackHitType = type;
  s.AttackGuardBreak = guard;
  s.AttackHitEffect = effect;
  s.AttackHitsPerTarget = 0;
  s.AttackRehitInterval = 0.0f;
}

// Every sphere starts fresh: no fighter counted as hit yet.
void FreshHits(CChara* c) {
  CharaStatus& s = c->Status;
  s.AttackHitMask = 0;
  for (uint8_t& n : s.AttackHitCount) n = 0;
  for (float& t : s.RehitTimer) t = 0.0f;
}

CShot* Fire(CChara* owner, uint8_t type, const CVector3& from, const CVector3* dir, CChara* target) {
  const CVector3 start = mk::ShotStart(from);
  return SpawnShot(&start, dir, 0.0f, type, owner, target, -1);
}

// ---- move 58 ----

// Phase 2: the dash, straight at the target (up or down with it), 1.8 times as fast awakened.
void Dash(CChara* c) {
  CharaStatus& s = c->Status;
  const float dt = mk::Dt();
  mk::Anim(c, 78);
  const float f = s.Awakened ? 1.8f : 1.0f;
  if (c->Target) {
    const CVector3 d = Unit(c->Target->Status.Position - s.Position, CVector3());
    TurnYaw(c, d, 0.0f);
    s.Position.y += dt * c->MoveSpeed * d.y * f;
  }
  s.Momentum = FlatFacing(c) * (c->MoveSpeed * f);
  s.Position += s.Momentum * dt;
  TrailSpark(c);
  s.MoveTimer += dt;
}

// Phase 3 while the captive is held: the fighter stands against it and swings; the blow from
// 0.9 s. The blow's hit cancels the captive's action and the link with it, so it lands once.
void Hammer(CChara* c, CChara* g) {
  CharaStatus& s = c->Status;
  mk::Orbit(c, 9, -16, -30, CVector3(0.3f, 3.9f, -3), 1);
  AnimOf(g, 26);
  const CVector3 p = Unit(g->Status.Position - s.Position, FlatFacing(c));
  s.Position = g->Status.Position - p * (g->Radius + c->Radius);
  TurnYaw(c, p, 300.0f);
  HammerSpark(c);
  s.MoveTimer += mk::Dt();
  if (s.MoveTimer < 0.9f) return;
  mk::Voice(c, 36);
  const CVector3 d = FlatFacing(c);
  mk::FxFollow(c, 328, mk::HitSphere(c, 10), &s.HeldPartRotation, kSphere10Selector, kWeaponSelector);
  mk::FxAuto(c, 10, mk::HitSphere(c, 9), &s.Rotation);
  mk::DirectHit(g, 80, 175.0f, d, g->GetHitDirection(&d, 8), c);
}

// ---- move 59 ----

// Four shots 87 from bone point 0, across the facing (45 degrees ahead of it without a target).
void Cross(CChara* c) {
  CharaStatus& s = c->Status;
  const CVector3 hand = mk::BonePoint(c, 0);
  const CVector3 start = c->Target ? CVector3(0, 1, 0) : CVector3(0, 1, -1).Normalized();
  CVector3 dirs[4];
  mk::RingDirections(start, 4, s.Rotation.y, dirs);
  for (const CVector3& d : dirs) Fire(c, 87, hand, &d, c->Target);
  mk::Sound(c, 24, hand);
  mk::Sound(c, 49, hand);
  mk::Voice(c, 26);
}

// ---- move 62 ----

// How close the fighter walks up to the captive: its guard radius, or for a frontal guard
// (kind 0) the depth of its guard offset.
float Reach(const CChara* p) { return p->GuardKind != 0 ? p->GuardRadius : std::fabs(p->GuardOffset.z); }

// The captive raises its guard; near the end of its guard pose its own guard effects appear
// over its guard point, the opening then the loop.
void GuardDisplay(CChara* c, CChara* p) {
  CharaStatus& ps = p->Status;
  AnimOf(p, 15);
  if (!mk::AnimWithin(p, 0.1f)) return;
  if (mk::SlotEmpty(c, 7))
    mk::FxSlot(c, 7, p->GuardAnimEffect, ps.GuardPoint, &ps.Rotation, kGuardPointSelector, kTargetRotationSelector,
               false);
  else
    mk::RefreshSlot(c, 7, p->GuardAnimEffect2, ps.GuardPoint, &ps.Rotation, kGuardPointSelector,
                    kTargetRotationSelector);
}

// The captive's own shot type for this move: its file's type, one up, two up for the weight
// classes that fire the heavy kind; -1 when that is past the shot table.
int ReturnShotType(const CChara* p) {
  const int type = int(p->ShotTypeId) + (p->WeightClass == 2 || p->WeightClass == 4 ? 2 : 1);
  return type < kShotTypeCount ? type : -1;
}

// Phase 2: the captive pushed away until its capture pose has played. 1 when the move ends.
int Capture(CChara* c, CChara* p) {
  CharaStatus& s = c->Status;
  s.MoveTimer -= mk::Dt();
  if (!p) {
    if (s.HeldShots[0] && s.MoveTimer > 0.0f) return 0;
    CloseStand(c);
    if (CShot* shot = s.HeldShots[0]) {
      s.HeldShots[0] = nullptr;
      shot->Destroy();
    }
    return 1;
  }
  CharaStatus& ps = p->Status;
  AnimOf(p, 22);
  ps.Position += Unit(ps.Position - s.Position, CVector3()) * (10.0f * mk::Dt());
  p->FaceTarget();
  c->FaceTarget();
  mk::Orbit(c, 9, 5, -160, CVector3(1.3f, 3.1f, 0.6f), 1, p);
  if (!mk::AnimFinished(p)) return 0;
  c->RaiseMagicWall();
  s.MovePhase = 3;
  s.MoveTimer = 0.0f;
  CloseStand(c);
  ps.VolleyTimer = 0.0f;
  ps.StateTimer = 0.0f;
  AnimOf(p, 47);
  // The shooting part comes from the captive's file: a part it does not have is not taken up.
  if (p->ShotPart != kNoPart && p->ShotPart < p->PartCount) p->ChangeWeapon(p->ShotPart);
  mk::Voice(p, 22);
  return 0;
}

// Phase 3: the captive turns on the fighter and fires its own shot at it. 1 when the move ends.
int ReturnShot(CChara* c, CChara* p) {
  CharaStatus& s = c->Status;
  mk::Anim(c, 0);
  // The link lost before the captive fires: nothing to wait for.
  if (!p) return 1;
  const CVector3 d = p->Status.Position - s.Position;
  TurnYaw(c, d, 500.0f);
  TurnPitch(c, d, 300.0f);
  TurnPitch(p, d * -1.0f, 300.0f);
  mk::Orbit(c, 9, 5, -160, CVector3(1.3f, 3.1f, 0.6f), 1, p);
  if (p->VolleyKind == 2 && p->Animation == p->Motion[47]) {
    if (mk::AnimFinished(p)) AnimOf(p, 48);
    return 0;
  }
  if (!mk::AnimWithin(p, p->VolleyInterval2)) return 0;
  const CVector3 back = d * -1.0f;
  if ((back.x != 0.0f || back.z != 0.0f) && !p->TurnYawToward(&back, 500.0f)) return 0;
  const CVector3 muzzle = mk::BonePoint(p, p->VolleyKind != 0 ? 1 : 0);
  mk::Sound(p, 24, muzzle);
  const int type = ReturnShotType(p);
  // A type past the table makes no shot: the dodge then has nothing to wait for.
  s.HeldShots[0] = type >= 0 ? Fire(p, uint8_t(type), muzzle, nullptr, c) : nullptr;
  if (p->VolleyKind == 0) p->ChangeAnimation(p->Motion[48], 0, 1);
  s.MovePhase = 4;
  s.MoveTimer = 0.0f;
  s.MoveOnce = 0;
  s.MoveTimer2 = 0.0f;
  return 0;
}

// Phase 4: a sidestep while the return shot is near, the shot removed once it has passed, a
// hat for the costume; 1.2 s after the shot is gone the fighter turns to its closing states.
void Dodge(CChara* c) {
  CharaStatus& s = c->Status;
  const float dt = mk::Dt();
  if (CShot* shot = s.HeldShots[0]) {
    s.MoveTimer2 += dt;
    if (s.MoveTimer2 >= 0.2f) mk::CameraOff(c);
    const CVector3 q = shot->Position + shot->Step;
    if ((q - s.Position).Length() <= 35.0f) {
      s.Position += AboutY(CVector3(1, 0, 0), s.Rotation.y) * (90.0f * dt);
      mk::Anim(c, 13);
    }
    const CVector3 fromShot = s.Position - q;
    if (shot->Step.Dot(&fromShot) < 0.0f) {
      s.HeldShots[0] = nullptr;
      shot->Destroy();
      const uint8_t hat = s.VariantChoice[5];
      // The costume index comes from the character file; past the hats the ids are other effects.
      if (hat < kHatCount && mk::SlotEmpty(c, kHatSlot))
        mk::FxSlot(c, kHatSlot, int16_t(kFirstHat + hat), mk::HitSphere(c, 0), &s.Rotation, mk::kNone, 0, false);
      mk::Anim(c, 86);
    }
    return;
  }
  s.MoveTimer += dt;
  if (s.MoveTimer <= 1.2f) {
    mk::Orbit(c, 9, -8, 135, CVector3(1.6f, 3, -1), 1);
  } else {
    mk::Orbit(c, 6, 24, 52, CVector3(-1.2f, 5.1f, -4.5f), 1);
    if (s.MoveOnce == 0) {
      s.MoveOnce = 1;
      mk::Voice(c, 4);
      s.ActionState = kFinisherState;
    }
  }
  if (s.MoveTimer < 2.2f) return;
  s.MovePhase = 5;
  s.MoveTimer = 0.0f;
  s.MoveTimer2 = 0.0f;
}

// Phase 7: the walk up to the captive's guard. 1 when the move ends.
int Approach(CChara* c, CChara* p) {
  CharaStatus& s = c->Status;
  TrailSpark(c);
  if (!p) return 1;
  GuardDisplay(c, p);
  CVector3 d = p->Status.Position - s.Position;
  mk::TurnToward(c, d, 300.0f);
  s.Position += Unit(d, CVector3()) * (c->MoveSpeed * mk::Dt());
  mk::TurnToward(p, d * -1.0f + AboutY(CVector3(-8, 0, 0), s.Rotation.y), 300.0f);
  const float r = Reach(p);
  d = p->Status.Position - s.Position;
  if (d.Length() > r + 5.3f) {
    if (d.Length() <= r + 155.8f) {
      mk::Anim(c, 76);
      if (s.MoveOnce == 0) {
        s.MoveOnce = 1;
        mk::Voice(c, 36);
      }
    }
    return 0;
  }
  mk::Anim(c, 76);
  s.Position = p->Status.Position - Unit(d, FlatFacing(c)) * (r + 5.3f);
  s.MovePhase = 8;
  s.MoveTimer = 0.0f;
  s.MoveTimer2 = 0.1f;
  s.MoveOnce = 0;
  mk::FxAuto(c, 36, mk::HitSphere(c, 9));
  mk::HeldSound(c, 28, &s.Position);
  mk::Sound(c, 27, s.Position);
  return 0;
}

// Phase 8: the guard held, broken at 3.5 s, the closing hit at 3.8 s; the move ends 0.6 s
// after the hit, which lets the captive go. 1 when the move ends.
int GuardBreak(CChara* c, CChara* p) {
  CharaStatus& s = c->Status;
  const float dt = mk::Dt();
  if (!p) {
    s.MoveTimer += dt;
    if (s.MoveTimer < 0.6f) return 0;
    mk::SucceedSuper(c, 1);
    return 1;
  }
  mk::Shake(0.1f);
  const CameraKey keys[6] = {Key(9, 45, -132, CVector3(5.6f, -2, 3), 0),
                             Key(9, 45, -132, CVector3(5.6f, -2, 3), 2.5f),
                             Key(13, -14, -166, CVector3(0.1f, 5, -2), 2.5f),
                             Key(4, -14, -166, CVector3(0.1f, 5, -2), 3),
                             Key(4, -14, -166, CVector3(0.1f, 5, -2), 3.5f),
                             Key(4, 5, -32, CVector3(2, 4, 0.2f), 3.5f)};
  mk::KeyCamera(c, keys, 6, s.MoveTimer);
  const CVector3 toward = p->Status.Position - s.Position;
  if (s.MoveTimer < 2.5f) {
    GuardDisplay(c, p);
    s.Position = p->Status.Position - Unit(toward, FlatFacing(c)) * (Reach(p) + 5.3f);
    if (!mk::AnimWithin(c, 0.5f)) return 0;
    s.MoveTimer += dt;
    HammerSpark(c);
    return 0;
  }
  s.MoveTimer += dt;
  const CVector3 n = Unit(toward, FlatFacing(c));
  if (s.MoveOnce == 0) {
    mk::Voice(c, 24);
    s.MoveOnce = 1;
  } else if (s.MoveOnce == 1 && s.MoveTimer >= 3.5f) {
    mk::Anim(c, 77);
    mk::Sound(c, 40, s.Position);
    if (mk::SlotHolds(c, 7)) {
      mk::FxAuto(c, 16, mk::SlotPoint(c, 7, p->Status.GuardPoint));
      mk::RemoveSlot(c, 7);
    }
    AnimOf(p, 26);
    mk::FxFollow(c, 328, mk::HitSphere(c, 10), &s.HeldPartRotation, kSphere10Selector, kWeaponSelector);
    s.MoveOnce = 2;
  } else if (s.MoveTimer >= 3.8f) {
    s.MoveTimer = 0.0f;
    mk::DirectHit(p, 400, 200.0f, n, 10, c);
    mk::FxAuto(c, 10, mk::HitSphere(c, 9));
  } else if (s.MoveTimer >= 3.5f) {
    s.Position += n * (6.3f * dt);
  }
  return 0;
}

}  // namespace

int CChara::SpecialMove58() {
  CharaStatus& s = Status;
  CChara* g = mk::Captive(this);
  switch (s.MovePhase) {
    case 0:
      mk::Anim(this, 66);
      if (Stand(this)) {
        mk::Voice(this, 25);
        ChangeWeapon(1);
      }
      CastingOrbit(this);
      mk::DarkenIn(this);
      TurnYawToTarget(this, 300.0f);
      if (mk::AnimFinished(this)) s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 0.2f) return 0;
      s.MovePhase = 1;
      s.MoveTimer = 0.0f;
      Record(this, 1, 20, 15.0f, 5, 0, -1);
      s.AttackHitSound = 22;
      s.AttackTrail = 1;
      mk::Voice(this, 23);
      mk::Sound(this, 53, mk::HitSphere(this, 7));
      return 0;
    case 1:
      mk::Anim(this, 69);
      TrailSpark(this);
      if (!mk::AnimFinished(this)) return 0;
      s.MovePhase = 2;
      s.MoveTimer = 0.0f;
      // The grab: whoever the grab spheres touch is held.
      Record(this, 64, 0, 0.0f, kGrabHitType, 0, -1);
      FreshHits(this);
      s.AttackTrail = 1;
      CloseStand(this);
      mk::CameraOff(this);
      return 0;
    case 2:
      if (!g) {
        Dash(this);
        // Nobody grabbed: the move ends uncounted.
        return s.MoveTimer >= 0.6f ? 1 : 0;
      }
      mk::Anim(this, 72);
      s.MoveTimer = 0.0f;
      s.MoveOnce = 0;
      s.MovePhase = 3;
      mk::FxAuto(this, 8, mk::HitSphere(this, 9), &s.Rotation);
      mk::Sound(this, 22, mk::HitSphere(this, 9));
      return 0;
    default:
      if (g) {
        Hammer(this, g);
        return 0;
      }
      // After the blow, or with the link lost: the hammer swing plays out first.
      if (!mk::AnimFinished(this)) return 0;
      FadeOutDarkening();
      s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 0.6f) return 0;
      mk::SucceedNormal(this, 0);
      return 1;
  }
}

int CChara::SpecialMove59() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0:
      mk::Anim(this, 67);
      if (mk::SlotEmpty(this, kStandSlot)) {
        Stand(this);
        mk::FxSlot(this, 6, 329, s.Position, &s.Rotation, 0, 0, false);
        mk::Voice(this, 27);
      } else {
        mk::KeepCircle(this, kStand);
        mk::RefreshSlot(this, 6, 331, s.Position, &s.Rotation, 0, 0);
        if (mk::SlotHolds(this, 7)) mk::RefreshSlot(this, 7, 332, s.Position, &s.Rotation, 0, 0);
      }
      TurnYawToTarget(this, 300.0f);
      // The release ends the charge whatever its level, once the raise has played.
      if (mk::Released(this) && mk::AnimFinished(this)) {
        s.MovePhase = 1;
        return 0;
      }
      if (mk::ChargeBlock(this)) {
        ChangeAnimation(Motion[67], 0, 1);
        mk::FxSlot(this, 7, 330, s.Position, &s.Rotation, 0, 0, false);
      }
      return 0;
    case 1: {
      const float t = s.MoveTimer;
      if (s.MoveOnce == 0) {
        const bool early = t < 0.3f;
        mk::CameraOffset(this, CVector3(0, 0, early ? -5.0f - 13.0f * t : -9.0f), 10.0f, s.Rotation.y + 15.0f,
                         early ? 0.5f - 1.7f * t : 0.0f, 0);
      }
      s.MoveTimer += mk::Dt();
      mk::KeepCircle(this, kStand);
      if (s.MoveTimer < 0.6f) return 0;
      mk::CameraOff(this);
      mk::Anim(this, s.MoveOnce == 0 ? 70 : 73);
      if (!mk::AnimWithin(this, 0.08f)) return 0;
      Cross(this);
      mk::RemoveSlot(this, 6);
      if (mk::Charged(this) && s.MoveOnce == 0) {
        // The second cross follows 0.4 s later.
        s.MoveTimer = 0.2f;
        s.MoveOnce = 1;
        return 0;
      }
      s.MovePhase = 2;
      s.MoveTimer = 0.3f;
      CloseStand(this);
      mk::RemoveSlot(this, 7);
      return 0;
    }
    default:
      if (mk::AnimFinished(this)) s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      mk::SucceedNormal(this, 1);
      return 1;
  }
}

int CChara::SpecialMove60() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0:
      mk::Anim(this, 68);
      mk::DarkenIn(this);
      if (mk::SlotEmpty(this, kStandSlot)) {
        Stand(this);
        mk::FxSlot(this, 6, 333, mk::BonePoint(this, 2), &s.Rotation, kBone2Selector, 0, true);
        mk::Voice(this, 28);
      } else {
        mk::KeepCircle(this, kStand);
      }
      CastingOrbit(this);
      if (mk::AnimFinished(this)) s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 0.6f) return 0;
      mk::Anim(this, 71);
      s.MovePhase = 1;
      s.MoveTimer = 0.0f;
      // Left where the hand was: the aim pose moves the hand away from it.
      mk::FxSlot(this, 6, 333, mk::BonePoint(this, 2), &s.Rotation, mk::kNone, mk::kNone, true);
      return 0;
    case 1: {
      CastingOrbit(this);
      s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 0.35f) return 0;
      s.MovePhase = 2;
      s.MoveTimer = 0.5f;
      mk::Voice(this, 29);
      Fire(this, 88, mk::BonePoint(this, 0), nullptr, Target);
      CloseStand(this);
      mk::RemoveSlot(this, 6);
      return 0;
    }
    default:
      if (!mk::AnimFinished(this)) {
        CastingOrbit(this);
        return 0;
      }
      mk::CameraOff(this);
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer <= 0.2f) FadeOutDarkening();
      if (s.MoveTimer > 0.0f) return 0;
      mk::SucceedNormal(this, 2);
      return 1;
  }
}

int CChara::SpecialMove61() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0:
      mk::Anim(this, 81);
      mk::DarkenIn(this);
      FaceTarget();
      if (Stand(this)) mk::Voice(this, 30);
      mk::Orbit(this, 12, 20, -165, CVector3(0.8f, 4.1f, -6.9f), 1);
      s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 2.8f) return 0;
      s.MovePhase = 1;
      s.MoveTimer = 0.0f;
      Record(this, 1, 40, 60.0f, 10, 8, 10);
      FreshHits(this);
      mk::Voice(this, 33);
      ChangeWeapon(2);
      return 0;
    case 1:
      CastingOrbit(this);
      s.MoveTimer += mk::Dt();
      FaceTarget();
      if (s.MoveTimer < 0.6f) return 0;
      mk::Anim(this, 83);
      s.MovePhase = 2;
      s.MoveTimer = 0.0f;
      Record(this, 6, 180, 60.0f, 10, 8, 11);
      FreshHits(this);
      mk::Voice(this, 31);
      ChangeWeaponAnimation(1, 1);
      return 0;
    case 2: {
      if (mk::AnimFinished(this)) mk::Anim(this, 85);
      const CameraKey keys[2] = {Key(9, -7, -170, CVector3(-0.6f, 3.6f, -0.4f), 0),
                                 Key(9, -35, -180, CVector3(0.3f, 11, 14.7f), 1.2f)};
      mk::KeyCamera(this, keys, 2, s.MoveTimer);
      s.MoveTimer += mk::Dt();
      FaceTarget();
      if (s.MoveTimer < 1.8f) return 0;
      s.MovePhase = 3;
      s.MoveTimer = 0.0f;
      s.MoveOnce = 0;
      mk::Voice(this, 32);
      return 0;
    }
    default: {
      s.MoveTimer += mk::Dt();
      const CameraKey keys[3] = {Key(7, -6, -180, CVector3(-0.4f, 4.8f, -6), 0),
                                 Key(7, -6, -180, CVector3(-0.4f, 4.8f, -6), 1),
                                 Key(156, 8, -45, CVector3(40, -20, 34.4f), 2.2f)};
      mk::KeyCamera(this, keys, 3, s.MoveTimer);
      if (s.MoveTimer < 1.2f) FaceTarget();
      if (s.MoveTimer >= 1.2f && s.MoveOnce == 0) {
        s.MoveOnce = 1;
        Record(this, 26, 250, 60.0f, 10, 8, 11);
        FreshHits(this);
        ChangeWeaponAnimation(2, 1);
        mk::Anim(this, 87);
      }
      if (s.MoveTimer < 4.8f) return 0;
      FadeOutDarkening();
      CloseStand(this);
      ChangeWeaponAnimation(0, 1);
      mk::SucceedSuper(this, 0);
      return 1;
    }
  }
}

int CChara::SpecialMove62() {
  CharaStatus& s = Status;
  CChara* p = mk::Captive(this);
  switch (s.MovePhase) {
    case 0:
      mk::Anim(this, 82);
      mk::DarkenIn(this);
      FaceTarget();
      if (mk::SlotEmpty(this, kStandSlot)) {
        Stand(this);
        mk::FxSlot(this, 6, 339, s.Position, &s.Rotation, 0, 0, true);
        mk::Voice(this, 26);
      } else {
        mk::KeepCircle(this, kStand);
      }
      mk::Orbit(this, 9, 12, -105, CVector3(3.2f, 3.4f, 4.5f), 1);
      s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 0.6f) return 0;
      s.MovePhase = 1;
      s.MoveTimer = 0.0f;
      return 0;
    case 1: {
      mk::Anim(this, 84);
      s.MoveTimer += mk::Dt();
      if (s.MoveTimer >= 0.3f) HammerSpark(this);
      if (s.MoveTimer < 0.5f) return 0;
      mk::RemoveSlot(this, 6);
      const CVector3 hand = mk::BonePoint(this, 0);
      const CVector3 aim = mk::AimWithin(this, mk::ShotStart(hand), 45.0f);
      s.HeldShots[0] = Fire(this, 89, hand, &aim, Target);
      mk::Sound(this, 24, hand);
      mk::Sound(this, 49, hand);
      mk::Voice(this, 22);
      s.MovePhase = 2;
      s.MoveTimer = 3.0f;
      mk::CameraOff(this);
      return 0;
    }
    case 2:
      return Capture(this, p);
    case 3:
      return ReturnShot(this, p);
    case 4:
      Dodge(this);
      return 0;
    case 5:
      if (Stand(this)) {
        mk::Voice(this, 34);
        ChangeWeapon(1);
      }
      mk::Anim(this, 88);
      CastingOrbit(this);
      TurnYawToTarget(this, 300.0f);
      if (mk::AnimFinished(this)) s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 0.3f) return 0;
      mk::Anim(this, 90);
      s.MovePhase = 6;
      s.MoveTimer = 0.0f;
      s.MoveTimer2 = 0.0f;
      mk::Sound(this, 53, mk::HitSphere(this, 9));
      mk::Voice(this, 35);
      return 0;
    case 6:
      s.MoveTimer += mk::Dt();
      if (s.MoveTimer >= 0.35f) {
        s.AttackTrail = 1;
        TrailSpark(this);
      }
      if (!mk::AnimFinished(this)) return 0;
      mk::Anim(this, 92);
      s.MovePhase = 7;
      s.MoveTimer = 0.0f;
      s.MoveTimer2 = 0.0f;
      s.MoveOnce = 0;
      mk::FxAuto(this, 340, s.Position);
      CloseStand(this);
      mk::CameraOff(this);
      return 0;
    case 7:
      return Approach(this, p);
    default:
      return GuardBreak(this, p);
  }
}
