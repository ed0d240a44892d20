// Feyla's moves: 20 a grab dash and a sixteen-hit combo, 21 an all-or-nothing charged shot,
// 22 the form change (her own form takes the target's for 15 s; a borrowed form goes back),
// 23 a rain of twenty shots around the target, 24 the finisher (a capturing shot, a sealing
// and the card). Only SpecialMove20..24 and file-local helpers live here.
#include <cmath>

#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_util.h"
#include "game/moves/move_kit.h"
#include "game/shell/unity.h"

namespace mk = movekit;

namespace {

constexpr mk::CircleFx kCircle{102, 103, 104};
constexpr uint8_t kCircleSlot = 5;
constexpr uint8_t kOwnKind = 2;        // her own definition's chara-table entry
constexpr uint8_t kSphere1Selector = 22;
constexpr uint8_t kFinisherState = 14;
constexpr uint8_t kLastCard = 13;      // cards exist for character numbers 0-13
constexpr int16_t kFirstCard = 119;
constexpr float kTurnRate = 300.0f;
constexpr float kFormSeconds = 15.0f;
constexpr float kFadeRate = 1.2f;

CVector3 Toward(const CChara* from, const CChara* to) { return to->Status.Position - from->Status.Position; }

CVector3 Unit(const CVector3& v, const CVector3& fallback) { return v.Length() > 0.0f ? v.Normalized() : fallback; }

// (0, 0, -1) turned by the yaw alone.
CVector3 YawFacing(const CChara* c) {
  CMatrix m;
  m.SetRotationY(c->Status.Rotation.y);
  return CVector3(0, 0, -1).Transform(m);
}

bool Plays(const CChara* c, uint8_t entry) { return c->Animation == c->Motion[entry]; }

void CastingOrbit(CChara* c) { mk::Orbit(c, 9, -7, -170, CVector3(-0.6f, 3.6f, -0.4f), 1); }

// The yaw toward the target at 300 degrees a second; nothing without one.
void FaceTargetYaw(CChara* c) {
  if (!c->Target) return;
  const CVector3 d = Unit(Toward(c, c->Target), YawFacing(c));
  c->TurnYawToward(&d, kTurnRate);
}

void Sparkle(CChara* c) { mk::FxFollow(c, 18, mk::HitSphere(c, 1), nullptr, kSphere1Selector, mk::kNone); }

// Effect 110 at the position facing the rotation, following by the given selectors.
void CastFlash(CChara* c, uint8_t posSel) {
  mk::FxFollow(c, 110, c->Status.Position, &c->Status.Rotation, posSel, 0);
}

// The wand drawn from 0.5 s into the motion; once the motion is over, the stance (entry 78)
// with the wand's own motion. True while the stance plays.
bool WandStance(CChara* c) {
  if (c->AnimTime >= 0.5f) c->ChangeWeapon(1);
  if (mk::AnimFinished(c)) {
    mk::Anim(c, 78);
    c->ChangeWeaponAnimation(1, 1);
  }
  return Plays(c, 78);
}

// The casting stance of `seconds` in entry 78. `aim` faces the target by yaw and pitch instead
// of the yaw alone. *dark is set on the frame the darkening fills. True when the stance is over.
bool CastingStance(CChara* c, float seconds, bool aim, bool* dark) {
  CastingOrbit(c);
  *dark = mk::DarkenIn(c);
  if (aim)
    c->FaceTarget();
  else
    FaceTargetYaw(c);
  if (!WandStance(c)) return false;
  c->Status.MoveTimer += mk::Dt();
  return c->Status.MoveTimer >= seconds;
}

// The start of moves 21, 22 and 24: effect 110 and the circle.
void OpenCast(CChara* c) {
  CastFlash(c, 0);
  mk::Circle(c, kCircle);
}

// ---- move 20 ----

struct ComboHit {
  float time;
  uint8_t sphere;
};
constexpr ComboHit kCombo[16] = {{0.4f, 3},  {0.75f, 6}, {1.2f, 3},  {1.4f, 4},  {1.46f, 3}, {1.52f, 4},
                                 {1.6f, 3},  {1.68f, 4}, {1.74f, 3}, {1.81f, 4}, {1.87f, 3}, {1.95f, 4},
                                 {2.02f, 3}, {2.2f, 4},  {2.4f, 3},  {2.98f, 6}};

void ComboCamera(CChara* c, float t) {
  if (t < 1.0f)
    mk::Orbit(c, 25, 8, -132, CVector3(1.8f, 4.1f, -17.7f), 1);
  else if (t < 2.7f)
    mk::Orbit(c, 25.0f + 2.0f * (t - 1.0f), -2, 87.0f - 40.0f * (t - 1.0f), CVector3(-1.5f, 4.1f, -20), 1);
  else
    mk::Orbit(c, 9, -16, -30, CVector3(0.3f, 3.9f, -3), 1);
}

// One frame of the combo on the held opponent g.
void Combo(CChara* c, CChara* g) {
  CharaStatus& s = c->Status;
  CharaStatus& gs = g->Status;
  const float dt = mk::Dt();
  const CVector3 d = Unit(Toward(c, g), YawFacing(c));
  if (s.MoveOnce >= 1) {
    gs.Position += gs.Momentum * dt;
    const float length = gs.Momentum.Length();
    if (length > 0.0f) {
      const float shorter = length - 20.0f * dt;
      gs.Momentum = shorter > 0.0f ? gs.Momentum * (shorter / length) : CVector3();
    }
  }
  s.Position = gs.Position - d * (g->Radius + c->Radius - 2.0f);
  c->TurnYawToward(&d, kTurnRate);
  ComboCamera(c, c->AnimTime);
  if (s.MoveOnce >= 16) return;
  // The times are those of a combo motion that lasts to the last hit. A shorter one (the
  // motion clamps at its end) has them squeezed into its length, or the combo would wait for
  // good on a time its motion never reaches.
  const float length = c->GetAnimationLength();
  const float last = kCombo[15].time;
  const float scale = length >= last ? 1.0f : (length > 0.0f ? length / last : 0.0f);
  if (c->AnimTime + 1e-4f < kCombo[s.MoveOnce].time * scale) return;
  const CVector3 forward = YawFacing(c);
  gs.Momentum = forward * 20.0f;
  s.MoveOnce += 1;
  const uint8_t k = s.MoveOnce;
  mk::HoldCamera(c, 0.12f);
  const CVector3 at = mk::HitSphere(c, kCombo[k - 1].sphere);
  if (k == 16) {
    mk::FxAuto(c, 8, at, &s.Rotation);
    mk::Sound(c, 22, at);
    g->StartHitReaction(5, 175.0f, &forward, g->GetHitDirection(&forward, 8), c, 0);
    return;
  }
  mk::FxAuto(c, 7, at, &s.Rotation);
  mk::Sound(c, 21, at);
  s.ComboCount = uint8_t(s.ComboCount + 1);
  s.ComboTimer = 1.2f;
  const uint8_t r = g->GetHitDirection(&forward, 4);
  g->ChangeAnimation(g->Motion[20 + r], 0, 1);
  g->ApplyDamage(5, 10, c);
}

// ---- move 24 ----

// Four effects 116 on the captive's spheres 3-6, the first two rolled by 90 degrees.
void Ring(CChara* c, CChara* p) {
  for (uint8_t i = 3; i <= 6; ++i) {
    CVector3 r = p->Status.Rotation;
    if (i <= 4) r.z += 90.0f;
    mk::FxAuto(c, 116, mk::HitSphere(p, i), &r);
  }
}

// The card of the captive's character; the number is a byte of its file, and past the last
// character the effects are other characters' own.
void Card(CChara* c, CChara* p) {
  const uint8_t number = p->PortraitIndex;
  if (number > kLastCard) return;
  mk::FxAuto(c, int16_t(kFirstCard + number), p->Status.Position, &p->Status.Rotation);
}

}  // namespace

int CChara::SpecialMove20() {
  CharaStatus& s = Status;
  const float dt = mk::Dt();
  CChara* g = mk::Captive(this);
  switch (s.MovePhase) {
    case 0: {
      if (!Plays(this, 66) && !Plays(this, 78)) {
        mk::Anim(this, 66);
        CastFlash(this, mk::kNone);
      }
      CastingOrbit(this);
      if (mk::DarkenIn(this)) {
        mk::HeldSound(this, 45, mk::BonePointRef(this, 0));
        mk::Voice(this, 25);
      }
      FaceTargetYaw(this);
      if (!WandStance(this)) return 0;
      s.MoveTimer += dt;
      if (s.MoveTimer < 0.2f) return 0;
      s.MovePhase = 1;
      s.MoveTimer = 0.0f;
      mk::CameraOff(this);
      StopLoopSound();
      ChangeWeapon(255);
      return 0;
    }
    case 1: {
      if (g) {
        mk::Anim(this, 67);
        s.MoveTimer = 0.0f;
        s.MoveOnce = 0;
        s.MovePhase = 2;
        return 0;
      }
      mk::Anim(this, 7);
      s.AttackSpheres = 2;
      s.AttackHitType = 15;
      s.AttackIndex = 14;
      s.AttackDamage = 0;
      s.AttackKnock = 0.0f;
      s.AttackGuardBreak = 0;
      s.AttackHitEffect = -1;
      s.AttackHitsPerTarget = 0;
      s.AttackRehitInterval = 0.0f;
      const float pace = MoveSpeed * (s.Awakened ? 1.8f : 1.0f);
      if (Target) {
        const CVector3 d = Unit(Toward(this, Target), YawFacing(this));
        TurnYawToward(&d, kTurnRate);
        s.FrameMotion.y += dt * pace * d.y;
      }
      s.Momentum = YawFacing(this) * pace;
      s.FrameMotion += s.Momentum * dt;
      s.MoveTimer += dt;
      return s.MoveTimer >= 0.6f ? 1 : 0;
    }
    default: {
      if (g) {
        Combo(this, g);
        return 0;
      }
      mk::Orbit(this, 9, -16, -30, CVector3(0.3f, 3.9f, -3), 1);
      FadeOutDarkening();
      s.MoveTimer += dt;
      if (s.MoveTimer < 0.6f) return 0;
      mk::SucceedNormal(this, 0);
      return 1;
    }
  }
}

int CChara::SpecialMove21() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0: {
      ChangeWeapon(0);
      mk::ChargeBlock(this);
      if (mk::Every(this, 0.15f)) Sparkle(this);
      if (mk::Released(this)) {
        if (!mk::Charged(this)) {
          StopVoice();
          return 1;
        }
        mk::Voice(this, 24);
        mk::Anim(this, 66);
        OpenCast(this);
        s.MovePhase = 1;
        return 0;
      }
      if (s.MoveOnce == 0) {
        s.MoveOnce = 1;
        mk::Voice(this, 23);
      }
      return 0;
    }
    case 1: {
      bool dark = false;
      const bool over = CastingStance(this, 0.4f, false, &dark);
      mk::KeepCircle(this, kCircle);
      if (!over) return 0;
      s.MovePhase = 2;
      StopLoopSound();
      const CVector3 hand = mk::BonePoint(this, 0);
      mk::Sound(this, 25, hand);
      const CVector3 from = mk::ShotStart(hand);
      const CVector3 facing = mk::Facing(this);
      SpawnShot(&from, &facing, 0.0f, 19, this, Target, -1);
      s.MoveTimer = 0.6f;
      mk::CameraOff(this);
      return 0;
    }
    default:
      FadeOutDarkening();
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      mk::CloseCircle(this, kCircle);
      mk::SucceedNormal(this, 1);
      return 1;
  }
}

int CChara::SpecialMove22() {
  CharaStatus& s = Status;
  const bool own = CharaKind == kOwnKind;
  // Only taking a form needs someone to take it from: the change back, which the form timer
  // starts whoever is around, runs without a target to its end (moveCounter marks it once
  // the form is her own again).
  if (own && !Target && s.MoveOnce == 0) return 1;
  switch (s.MovePhase) {
    case 0: {
      if (!own) {
        CastingOrbit(this);
        mk::Anim(this, 0);
        if (!mk::DarkenIn(this)) return 0;
        s.MovePhase = 1;
        s.MoveTimer = 0.0f;
        mk::FxAuto(this, 159, s.Position, &s.Rotation);
        return 0;
      }
      if (!Plays(this, 66) && !Plays(this, 78)) {
        ChangeWeapon(0);
        mk::Anim(this, 66);
        OpenCast(this);
      }
      bool dark = false;
      const bool over = CastingStance(this, 0.5f, false, &dark);
      mk::KeepCircle(this, kCircle);
      if (dark) mk::Voice(this, 26);
      if (!over) return 0;
      s.MovePhase = 1;
      s.MoveTimer = 0.0f;
      mk::FxFollow(this, 159, s.Position, &s.Rotation, 0, mk::kNone);
      return 0;
    }
    case 1: {
      s.Opacity -= kFadeRate * mk::Dt();
      if (s.Opacity > 0.0f) return 0;
      s.Opacity = 0.0f;
      if (!own) {
        mk::FormChange(this, kOwnKind, false);
        s.FormTime = 0.0f;
        s.MoveOnce = 1;
      } else if (Target && Target->CharaKind != kOwnKind) {
        // The target's character as the chara table holds it: the fighter's copy carries its
        // own per-battle arrays, and a joining program looks the form up by that entry.
        if (const CCharaData* def = GetCharaData(Target->CharaKind)) {
          ChangeCharaData(def, 1, 0);
          s.FormTime = kFormSeconds;
        }
      }
      s.MovePhase = 2;
      s.Opacity = 1.0f;
      s.MoveTimer = 0.6f;
      return 0;
    }
    default:
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer < 0.3f) FadeOutDarkening();
      if (s.MoveTimer > 0.0f) return 0;
      mk::CloseCircle(this, kCircle);
      mk::SucceedNormal(this, 2);
      return 1;
  }
}

int CChara::SpecialMove23() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0: {
      ChangeWeapon(0);
      mk::Anim(this, 17);
      if (mk::Every(this, 0.15f)) Sparkle(this);
      CastingOrbit(this);
      mk::DarkenIn(this);
      FaceTargetYaw(this);
      if (mk::SlotEmpty(this, kCircleSlot)) {
        mk::HeldSound(this, 45, mk::BonePointRef(this, 0));
        mk::Voice(this, 27);
        mk::Circle(this, kCircle);
      } else {
        mk::KeepCircle(this, kCircle);
      }
      s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 5.0f) return 0;
      s.MovePhase = 1;
      s.MoveTimer = 0.0f;
      StopLoopSound();
      mk::Voice(this, 28);
      mk::Anim(this, 66);
      CastFlash(this, 0);
      return 0;
    }
    case 1:
      FaceTargetYaw(this);
      if (!WandStance(this)) return 0;
      s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 0.5f) return 0;
      s.MovePhase = 2;
      s.MoveTimer = 0.0f;
      s.MoveOnce = 0;
      mk::CameraOff(this);
      return 0;
    case 2: {
      if (!Target) {
        s.MovePhase = 3;
        s.MoveTimer = 0.8f;
        return 0;
      }
      FaceTargetYaw(this);
      s.MoveTimer += mk::Dt();
      // One shot a frame at most: after a long frame the late ones follow on the next frames.
      if (s.MoveTimer >= float(s.MoveOnce) * 0.15f) {
        const int z = GameRandom() % 240 - 120;
        const int x = GameRandom() % 240 - 120;
        CVector3 at = Target->Status.Position + CVector3(float(x), 0, float(z));
        if (const CStage* stage = GetCurrentStage()) at.y = stage->HalfExtents.y + 20.0f;
        const CVector3 down(0, -1, 0);
        SpawnShot(&at, &down, 0.0f, 20, this, nullptr, -1);
        s.MoveOnce += 1;
      }
      if (s.MoveOnce > 19) {
        s.MovePhase = 3;
        s.MoveTimer = 0.8f;
      }
      return 0;
    }
    default:
      FadeOutDarkening();
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      mk::CloseCircle(this, kCircle);
      mk::SucceedSuper(this, 0);
      return 1;
  }
}

int CChara::SpecialMove24() {
  CharaStatus& s = Status;
  const float dt = mk::Dt();
  CChara* p = mk::Captive(this);
  switch (s.MovePhase) {
    case 0: {
      if (!Plays(this, 66) && !Plays(this, 78)) {
        mk::Anim(this, 66);
        OpenCast(this);
      }
      bool dark = false;
      const bool over = CastingStance(this, 0.5f, true, &dark);
      mk::KeepCircle(this, kCircle);
      if (dark) mk::Voice(this, 20);
      if (!over) return 0;
      s.MovePhase = 1;
      const CVector3 hand = mk::BonePoint(this, 0);
      mk::Sound(this, 53, hand);
      const CVector3 from = mk::ShotStart(hand);
      const CVector3 aim = mk::AimWithin(this, hand, 45.0f);
      s.HeldShots[0] = SpawnShot(&from, &aim, 0.0f, 21, this, Target, -1);
      s.MoveTimer = 3.0f;
      s.MoveOnce = 0;
      s.MoveTimer2 = 0.0f;
      mk::CameraOff(this);
      return 0;
    }
    case 1: {
      s.MoveTimer -= dt;
      if (p) {
        p->FaceTarget();
        FaceTarget();
        mk::Orbit(this, 9, -16, 150, CVector3(0.3f, 4, -1.2f), 1, p);
        s.MoveTimer2 += dt;
        RaiseMagicWall();
        if (!mk::AnimFinished(p)) return 0;
        if (s.MoveTimer2 > 0.8f) {
          s.MovePhase = 2;
          s.MoveTimer2 = 0.0f;
          s.MoveTimer = 0.0f;
          mk::CameraOff(this);
          mk::CloseCircle(this, kCircle);
          mk::Anim(this, 7);
          ChangeWeaponAnimation(0, 1);
        } else if (s.MoveOnce == 0) {
          Ring(this, p);
          s.MoveOnce = 1;
        }
        return 0;
      }
      if (s.HeldShots[0] && s.MoveTimer > 0.0f) return 0;
      if (CShot* shot = s.HeldShots[0]) {
        s.HeldShots[0] = nullptr;
        shot->Destroy();
      }
      return 1;
    }
    case 2: {
      if (!p) return 1;
      const CVector3 d = Toward(this, p);
      mk::TurnToward(this, d, 540.0f);
      const CVector3 n = Unit(d, mk::Facing(this));
      s.Position += n * (MoveSpeed * dt);
      const float reach = p->Radius + 10.2f;
      if (Toward(this, p).Length() <= reach) {
        s.Position = p->Status.Position - n * reach;
        s.MovePhase = 3;
        s.MoveTimer = 4.0f;
        mk::Voice(this, 29);
        mk::Circle(this, kCircle);
        mk::Anim(this, 0);
      }
      if (mk::Every(this, 0.5f)) Ring(this, p);
      return 0;
    }
    case 3:
      if (p) {
        mk::TurnToward(this, Toward(this, p), 0.0f);
        if (mk::Every(this, 0.5f)) Ring(this, p);
      }
      mk::KeepCircle(this, kCircle);
      s.MoveTimer -= dt;
      if (s.MoveTimer > 0.0f) return 0;
      mk::Voice(this, 30);
      mk::Anim(this, 82);
      s.MovePhase = 4;
      s.MoveTimer = 6.3f;
      return 0;
    case 4: {
      if (!p) return 1;
      s.MoveTimer -= dt;
      if (s.MoveTimer > 1.8f) {
        if (mk::AnimFinished(this)) mk::Anim(this, 91);
        mk::Orbit(this, 8.8f, -48, 98, CVector3(-1.8f, 7.4f, 6.5f), 1);
        if (mk::Every(this, 0.5f)) Ring(this, p);
        return 0;
      }
      if (!Plays(this, 92)) {
        mk::Anim(this, 84);
        ChangeWeaponAnimation(1, 1);
        if (mk::AnimFinished(this)) mk::Anim(this, 92);
      }
      mk::Orbit(this, 8.8f, 32, 180, CVector3(0, 3.8f, -2), 1);
      s.ActionState = kFinisherState;
      if (mk::Every(this, 0.3f)) mk::FxAuto(this, 117, p->Status.Position, &p->Status.Rotation);
      if (s.MoveTimer > 0.0f) return 0;
      mk::FxAuto(this, 159, p->Status.Position, &p->Status.Rotation);
      s.MovePhase = 5;
      s.MoveTimer = 0.0f;
      return 0;
    }
    default: {
      if (!p) {
        s.MoveTimer -= dt;
        if (s.MoveTimer < 0.3f) FadeOutDarkening();
        if (s.MoveTimer > 0.0f) return 0;
        mk::SucceedSuper(this, 1);
        return 1;
      }
      mk::Orbit(this, 8.8f, -7, 157, CVector3(-3, 4, 11.5f), 1);
      CharaStatus& ps = p->Status;
      if (ps.Opacity > 0.0f) {
        ps.Opacity -= kFadeRate * dt;
        if (ps.Opacity <= 0.0f) {
          ps.Opacity = 0.0f;
          Card(this, p);
        }
      }
      if (ps.Opacity > 0.0f) return 0;
      s.MoveTimer += dt;
      if (s.MoveTimer < 5.4f) return 0;
      mk::DirectHit(p, 400, 200.0f, Unit(Toward(this, p), mk::Facing(this)), 10, this);
      mk::CloseCircle(this, kCircle);
      s.MoveTimer = 0.6f;
      mk::CameraOff(this);
      return 0;
    }
  }
}
