// Caddrel's moves: 15 a charged ring of held shots, 16 a charged shot with a pull-back camera,
// 17 a bind trap under the target (full charge only), 18 four pillars that strike down from
// above the arena, 19 the finisher (a catch zone, a flurry of cuts between vanishes and a
// closing blow). Only SpecialMove15..19 and file-local helpers live here.
#include <cmath>

#include "engine/effect.h"
#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_util.h"
#include "game/moves/move_kit.h"

namespace mk = movekit;

namespace {

// Selector codes passed with the point an effect tracks: bone point 0, hit sphere 1, the target
// and the held weapon.
constexpr uint8_t kBone0Selector = 5;
constexpr uint8_t kSphere1Selector = 22;
constexpr uint8_t kTargetSelector = 1;
constexpr uint8_t kWeaponSelector = 2;
// Slot 5 is reused by several effects: the foothold circle, move 17's trap opening, the finisher's
// catch zone and its weapon glow. The code tests SlotEmpty(5) to decide whether to spawn.
constexpr uint8_t kFootholdSlot = 5;
// Action states written by the finisher: 14 on the fighter once it vanishes into the flurry, 15 on
// a caught captive. A target already in 16 cannot be caught.
constexpr uint8_t kFlurryState = 14;
constexpr uint8_t kCaptiveState = 15;
constexpr uint8_t kKnockedOutState = 16;
constexpr float kPeriod = 0.15f;
// The foothold under Caddrel: its opening, its loop, its closing.
constexpr mk::CircleFx kFoothold{77, 78, 79};

// Every 0.15 s: effect 21 at bone point 0, following it.
void Sparkle(CChara* c) {
  if (mk::Every(c, kPeriod)) mk::FxFollow(c, 21, mk::BonePoint(c, 0), nullptr, kBone0Selector, mk::kNone);
}

// The foothold's opening, with `voice` when it appears; its loop once the opening has played.
void Foothold(CChara* c, uint8_t voice) {
  // While slot 5 is empty the opening is spawned. The voice plays only when Circle succeeds and
  // the slot then holds an effect, so it sounds once, on the frame the circle appears; after that
  // only the loop is kept.
  if (mk::SlotEmpty(c, kFootholdSlot)) {
    if (mk::Circle(c, kFoothold) && mk::SlotEffect(c, kFootholdSlot)) mk::Voice(c, voice);
  } else {
    mk::KeepCircle(c, kFoothold);
  }
}

// The charged moves' wind-up: it ends on the release, or 0.4 s before the motion's end.
bool WindUpOver(const CChara* c) { return mk::AnimWithin(c, 0.4f) || mk::Released(c); }

// Normalizes d, or returns fallback as given when d has zero length, so a zero vector is never
// normalized. Example: d (0,0,0) with fallback (0,0,-1) gives (0,0,-1).
CVector3 Unit(const CVector3& d, const CVector3& fallback) { return d.Length() > 0.0f ? d.Normalized() : fallback; }

// A pillar's point: 240 ahead of the fighter turned about Y by its yaw + 90k degrees, at the
// arena's half height + `above` when there is a stage, else at the fighter's height.
CVector3 PillarPoint(const CChara* c, int k, float above) {
  CMatrix turn;
  // Each k adds a quarter turn, so k 0..3 give four points 90 degrees apart around the fighter. k
  // 0 lies along (0,0,-1) turned by the yaw, the vector CutPose uses as facing.
  turn.SetRotationY(c->Status.Rotation.y + 90.0f * float(k));
  CVector3 p = c->Status.Position + CVector3(0, 0, -240).Transform(turn);
  // Only y is replaced; x and z keep the ring offset. Example: half height 100 with above 21 gives
  // y 121 for the pillar effects, while the strike uses 15, so its shots start 6 lower.
  if (const CStage* stage = GetCurrentStage()) p.y = stage->HalfExtents.y + above;
  return p;
}

// An effect at a captive's point, spawned and echoed as the captive's own.
void FxOn(CChara* who, int16_t e, const CVector3& p, const CVector3* dir) {
  // The captive spawns the effect, so it is the captive's own, not the fighter's.
  who->SpawnEffect(&p, dir, 1, e, 0, 0.0f, kNoSelector, kNoSelector, kEffectSlotNone, 1);
}

// Effect 79 where a stored effect is, along its direction, then the slot emptied.
void CloseAt(CChara* c, uint8_t slot) {
  // An empty slot spawns nothing. The closing effect falls back to the fighter's position when the
  // slot gives no point, and to no direction when it has no instance.
  if (mk::SlotEmpty(c, slot)) return;
  CEffectInstance* e = mk::SlotEffect(c, slot);
  mk::FxAuto(c, 79, mk::SlotPoint(c, slot, c->Status.Position), e ? e->GetDirection() : nullptr);
  mk::RemoveSlot(c, slot);
}

// The weapon's glow in slot 5, riding the weapon attach point.
void WeaponGlow(CChara* c) {
  CharaStatus& s = c->Status;
  // Filling slot 5 marks the glow as present: WindUp and Closing test SlotEmpty(5) to add it once,
  // and Flurry removes it before the closing phase.
  mk::FxSlot(c, kFootholdSlot, 96, s.HeldPartPoint, &s.HeldPartRotation, kWeaponSelector, kWeaponSelector, true);
}

// A catch or a bind needs a target that does not guard with kind 2 or more.
bool GuardsItOff(const CChara* t) { return t->IsGuarding() && t->Status.Guard.Kind >= 2; }

// The camera keys, interpolated at t, as an orbit around `centre`.
void KeysAround(CChara* c, const CameraKey* keys, uint32_t n, float t, CChara* centre) {
  // k starts zeroed and is filled from the keys at time t. The result goes to Orbit with `centre`
  // as pivot, so the same key lists can circle either the fighter or its captive.
  CameraKey k;
  k.Distance = k.Pitch = k.Yaw = k.Time = 0.0f;
  k.UpFollows = 0;
  InterpolateCameraKeys(keys, n, t, &k);
  mk::Orbit(c, k.Distance, k.Pitch, k.Yaw, k.Offset, k.UpFollows, centre);
}

// Builds one camera key; every key made here has UpFollows 1.
CameraKey Key(float d, float p, float y, const CVector3& o, float t) {
  CameraKey k;
  k.Distance = d, k.Pitch = p, k.Yaw = y, k.Offset = o, k.UpFollows = 1, k.Time = t;
  return k;
}

// The captive's hit pose for a cut from `c`: entries 20-23 by the side it is hit from, else 24.
void CutPose(CChara* c, CChara* g) {
  CMatrix yaw;
  yaw.SetRotationY(c->Status.Rotation.y);
  // The fighter's facing, (0,0,-1) turned by its yaw, is classified against the captive into one
  // of 4 sides.
  const CVector3 facing = CVector3(0, 0, -1).Transform(yaw);
  const uint8_t side = g->GetHitDirection(&facing, 4);
  // Sides 0..3 pick entries 20..23, and any other result picks 24. For example, side 2 plays
  // Motion[22].
  const uint8_t entry = side <= 3 ? uint8_t(20 + side) : 24;
  g->ChangeAnimation(g->Motion[entry], 0, 1);
}

// One blow of a series on the captive: the blow pose (entry 20 + 0..4), the combo.
void Blow(CChara* c, CChara* g, int16_t effect) {
  const CVector3 at = g->Status.Position;
  mk::Sound(c, 23, at);
  FxOn(g, effect, at, nullptr);
  // Adds 0..4 to the value stored in Motion[20], so the pose is one of five consecutive animation
  // values starting there.
  g->ChangeAnimation(uint8_t(g->Motion[20] + GameRandom() % 5), 0, 1);
  // Each blow adds one to the combo and restarts its timer at 1.2 s, so blows 0.08 s apart keep it
  // running.
  c->Status.ComboCount += 1;
  c->Status.ComboTimer = 1.2f;
  mk::HoldCamera(c, 0.12f);
}

}  // namespace

int CChara::SpecialMove15() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0:
      mk::Anim(this, 66);
      mk::ChargeBlock(this);
      Foothold(this, 23);
      // The held sound at bone point 0 starts when the wind-up ends, either by release or near the
      // motion's end.
      if (!WindUpOver(this)) return 0;
      mk::HeldSound(this, 45, mk::BonePointRef(this, 0));
      s.MovePhase = 1;
      return 0;
    case 1:
      mk::Anim(this, 66);
      Sparkle(this);
      mk::ChargeBlock(this);
      mk::KeepCircle(this, kFoothold);
      // Phase 1 holds the charge until the button is released. MoveTimer is then zeroed for the
      // next phase's 0.6 s delay.
      if (!mk::Released(this)) return 0;
      s.MoveTimer = 0.0f;
      s.MovePhase = 2;
      return 0;
    case 2: {
      mk::DarkenIn(this);
      mk::KeepCircle(this, kFoothold);
      Sparkle(this);
      s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 0.6f) return 0;
      // Fire: the ring stands about the hand as it is, not turned with the fighter.
      const CVector3 hand = mk::BonePoint(this, 0);
      mk::FxAuto(this, 28, hand);
      mk::Voice(this, 24);
      const CVector3 from = mk::ShotStart(hand);
      // Full charge fires 12 shots, otherwise 6. The array is sized for the larger count.
      const int count = mk::Charged(this) ? 12 : 6;
      CVector3 directions[12];
      mk::RingDirections(CVector3(0, 1, 0), count, 0.0f, directions);
      for (int i = 0; i < count; ++i)
        s.HeldShots[4 + i] = SpawnShot(&from, &directions[i], 0.0f, 14, this, nullptr, -1);
      StopLoopSound();
      s.MoveTimer = 0.4f;
      mk::Sound(this, 24, hand);
      mk::CloseCircle(this, kFoothold);
      s.MovePhase = 3;
      return 0;
    }
    default:
      // Closing phase: the darkening fades over the 0.4 s set at firing, then the move succeeds
      // with slot 0 and returns 1.
      FadeOutDarkening();
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      mk::SucceedNormal(this, 0);
      return 1;
  }
}

int CChara::SpecialMove16() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0:
      mk::Anim(this, 67);
      mk::ChargeBlock(this);
      Foothold(this, 25);
      // Unlike move 15, the fighter keeps turning to its target through phases 0 and 1.
      FaceTarget();
      if (!WindUpOver(this)) return 0;
      mk::HeldSound(this, 45, mk::BonePointRef(this, 0));
      s.MovePhase = 1;
      return 0;
    case 1:
      mk::Anim(this, 67);
      FaceTarget();
      Sparkle(this);
      mk::ChargeBlock(this);
      mk::KeepCircle(this, kFoothold);
      if (!mk::Released(this)) return 0;
      s.MoveTimer = 0.0f;
      s.MovePhase = 2;
      return 0;
    case 2: {
      const float t = s.MoveTimer;
      const bool charged = mk::Charged(this);
      if (Target) mk::TurnToward(this, Target->Status.Position - s.Position, 420.0f);
      float lift = 0.0f, z = -9.0f;
      // Camera lift and depth ramp from (1, -1) toward (0, -9): over 0.6 s when charged, twice as
      // fast over 0.3 s otherwise. Example: charged at t 0.3 gives lift 0.49 and z -4.9. Past the
      // ramp they stay at 0 and -9.
      if (charged && t < 0.6f) lift = 1.0f - 1.7f * t, z = -(13.0f * t) - 1.0f;
      if (!charged && t < 0.3f) lift = 1.0f - 3.4f * t, z = -(26.0f * t) - 1.0f;
      mk::CameraOffset(this, CVector3(0, 0, z), 10.0f, s.Rotation.y + 65.0f, lift, 1);
      mk::DarkenIn(this);
      mk::KeepCircle(this, kFoothold);
      Sparkle(this);
      s.MoveTimer += mk::Dt();
      // The charged pause is 0.6 s and the uncharged one 0.45 s, so an uncharged shot fires 0.15 s
      // after its camera ramp ends.
      if (s.MoveTimer < (charged ? 0.6f : 0.45f)) return 0;
      // Fire.
      mk::CameraOff(this);
      StopLoopSound();
      const CVector3 hand = mk::BonePoint(this, 0);
      mk::Sound(this, 25, hand);
      PlaySound(28, mk::BonePointRef(this, 0), 1, 1);
      mk::Voice(this, 26);
      const CVector3 aim = mk::AimWithin(this, hand, 15.0f);
      const CVector3 from = mk::ShotStart(hand);
      // The charge time goes into the shot and also sets the next phase's length, charge time + 1
      // s; a 0.5 s charge gives 1.5 s of shake and trail.
      s.HeldShots[0] = SpawnShot(&from, &aim, s.MoveChargeTime, 15, this, nullptr, -1);
      s.MoveTimer = s.MoveChargeTime + 1.0f;
      mk::Orbit(this, 16, -20, 25, CVector3(-4.4f, 4.5f, -4.5f), 1);
      s.MovePhase = 3;
      return 0;
    }
    case 3:
      mk::Shake(0.08f);
      if (mk::Every(this, kPeriod)) {
        mk::FxFollow(this, 26, mk::BonePoint(this, 0), nullptr, kBone0Selector, mk::kNone);
        mk::FxAuto(this, 45, s.Position, &s.Rotation);
      }
      mk::Orbit(this, 16, -20, 25, CVector3(-4.4f, 4.5f, -4.5f), 1);
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      mk::CloseCircle(this, kFoothold);
      StopLoopSound();
      s.MoveTimer = 0.6f;
      // The pointer is dropped when the trail phase ends; the shot itself is not destroyed here.
      s.HeldShots[0] = nullptr;
      s.MovePhase = 4;
      return 0;
    default:
      // Final 0.6 s: the darkening fades while the bone trail continues, then success with slot 1.
      FadeOutDarkening();
      if (mk::Every(this, kPeriod)) mk::FxFollow(this, 26, mk::BonePoint(this, 0), nullptr, kBone0Selector, mk::kNone);
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      mk::SucceedNormal(this, 1);
      return 1;
  }
}

int CChara::SpecialMove17() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0:
      mk::ChargeBlock(this);
      // Phase 0 is only the charge, with effect 21 at the fighter's position every 0.15 s. No
      // animation or foothold plays.
      if (mk::Every(this, kPeriod)) mk::FxFollow(this, 21, s.Position, nullptr, kSphere1Selector, mk::kNone);
      if (!mk::Released(this)) return 0;
      // The trap is all or nothing.
      if (!mk::Charged(this)) return 1;
      s.MovePhase = 1;
      return 0;
    case 1:
      mk::Anim(this, 68);
      // Phase 1 casts animation 68. 0.3 s before it ends, the move ends unless a target is within
      // NormalSlot[2].Reach.
      if (!mk::AnimWithin(this, 0.3f)) return 0;
      if (!Target) return 1;
      if ((Target->Status.Position - s.Position).Length() > NormalSlot[2].Reach) return 1;
      mk::Voice(this, 27);
      s.MovePhase = 2;
      return 0;
    case 2: {
      if (!Target) return 1;
      CharaStatus& ts = Target->Status;
      // On the first frame of phase 2, openings (77) go under the target in slot 5 and under the
      // fighter in slot 7.
      if (mk::SlotEmpty(this, 5)) {
        mk::FxSlot(this, 5, 77, ts.Position, &ts.Rotation, kTargetSelector, kTargetSelector, false);
        mk::FxSlot(this, 7, 77, s.Position, &s.Rotation, 0, 0, false);
      } else if (mk::SlotFinished(this, 5) && mk::SlotAsked(this, 5) != 78) {
        // The trap settles where the target stands now; the fighter's foothold keeps with it.
        mk::FxSlot(this, 5, 78, ts.Position, &ts.Rotation, mk::kNone, mk::kNone, true);
        mk::FxSlot(this, 7, 78, s.Position, &s.Rotation, 0, 0, true);
        // Trap 85 goes into slot 6 at the target's current spot. The test on SlotAsked(5) != 78
        // keeps this branch from running again once the loop is asked.
        mk::FxSlot(this, 6, 85, ts.Position, &ts.Rotation, mk::kNone, mk::kNone, false);
      }
      // Nothing more happens until slot 6 holds the trap. Then MoveTimer counts to 0.4 s before
      // the single test.
      if (!mk::SlotHolds(this, 6)) return 0;
      s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 0.4f) return 0;
      // The bind test, once.
      if (!GuardsItOff(Target)) {
        // d runs from the trap's point to the target. If the slot gives no point it falls back to
        // the target's own position, which makes d zero and passes the distance test.
        const CVector3 d = ts.Position - mk::SlotPoint(this, 6, ts.Position);
        if (d.Length() <= Target->Radius + 5.0f && Target->IsVulnerable()) {
          // A target standing right on the trap is pushed the way the fighter faces it.
          const CVector3 push = Unit(d, Unit(ts.Position - s.Position, mk::Facing(this)));
          // Success for slot 2 comes only with a bind; a miss or a guard still moves on to phase
          // 3.
          Target->StartHitReaction(0, 5.0f, &push, 13, this, 0);
          mk::SucceedNormal(this, 2);
          Target->PlaySound(32, &ts.Position, 0, 0);
        }
      }
      s.MovePhase = 3;
      return 0;
    }
    default: {
      // With no trap the move ends at once. Otherwise it waits for the trap to finish, plays 79 at
      // the trap and, if held, at the foothold, then empties slots 5..7.
      if (mk::SlotEmpty(this, 6)) return 1;
      if (!mk::SlotFinished(this, 6)) return 0;
      CEffectInstance* trap = mk::SlotEffect(this, 6);
      const CVector3* dir = trap ? trap->GetDirection() : nullptr;
      mk::FxAuto(this, 79, mk::SlotPoint(this, 6, s.Position), dir);
      if (mk::SlotHolds(this, 7)) {
        CEffectInstance* foot = mk::SlotEffect(this, 7);
        mk::FxAuto(this, 79, mk::SlotPoint(this, 7, s.Position), foot ? foot->GetDirection() : nullptr);
      }
      mk::RemoveSlot(this, 5);
      mk::RemoveSlot(this, 6);
      mk::RemoveSlot(this, 7);
      return 1;
    }
  }
}

int CChara::SpecialMove18() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0: {
      mk::Anim(this, 81);
      Foothold(this, 28);
      mk::DarkenIn(this);
      const float t = s.MoveTimer;
      // For the first 4 s the orbit distance grows from 9 to 16.2 (9 + 1.8 × 4); after that a
      // fixed view is used.
      if (t <= 4.0f)
        mk::Orbit(this, 9.0f + 1.8f * t, -18, 150, CVector3(0, 4.4f, -0.7f), 1);
      else
        mk::Orbit(this, 7.3f, 25, -180, CVector3(0, 3.7f, 0), 1);
      s.MoveTimer += mk::Dt();
      // Pillar k appears at 1.0 + 0.6k s: 1.0, 1.6, 2.2 and 2.8. The while loop catches up if one
      // frame crosses several of these times, and MoveOnce counts the pillars placed, up to 4.
      while (s.MoveOnce < 4 && s.MoveTimer >= 1.0f + 0.6f * float(s.MoveOnce)) {
        if (s.MoveOnce == 0) mk::Sound(this, 44, s.Position);
        CVector3 p = PillarPoint(this, s.MoveOnce, 21.0f);
        mk::FxAuto(this, 28, p);
        // Pillar k takes slot 6+k for effect 89 and slot 10+k for effect 88 placed 2 lower, so
        // slots 6..13 hold all eight.
        mk::FxSlot(this, uint8_t(6 + s.MoveOnce), 89, p, nullptr, mk::kNone, mk::kNone, false);
        p.y -= 2.0f;
        mk::FxSlot(this, uint8_t(10 + s.MoveOnce), 88, p, nullptr, mk::kNone, mk::kNone, true);
        s.MoveOnce += 1;
      }
      if (s.MoveTimer >= 5.7f) mk::HeldSound(this, 45, &s.Position);
      bool lit = false;
      for (uint8_t i = 1; i <= 4; ++i) {
        const uint8_t slot = uint8_t(5 + i);
        // Each of slots 6..9 switches once to effect 90 after its effect 89 finishes; a slot
        // already asked for 90 is skipped.
        if (!mk::SlotHolds(this, slot) || !mk::SlotFinished(this, slot) || mk::SlotAsked(this, slot) == 90) continue;
        mk::FxSlot(this, slot, 90, mk::SlotPoint(this, slot, s.Position), nullptr, mk::kNone, mk::kNone, true);
        // Only the fourth pillar's switch (slot 9) sets lit, so the phase ends on the frame that
        // pillar turns over.
        lit = lit || i == 4;
      }
      if (!lit) return 0;
      s.MoveTimer = 0.0f;
      mk::Voice(this, 29);
      s.MovePhase = 1;
      return 0;
    }
    case 1: {
      mk::Anim(this, 83);
      mk::Orbit(this, 11, -10, 75, CVector3(-1.2f, 3.4f, -3.2f), 1);
      // 0.2 s before animation 83 ends, four shots start above the pillar points and travel
      // straight down.
      if (!mk::AnimWithin(this, 0.2f)) return 0;
      // Strike.
      mk::Sound(this, 25, s.Position);
      PlaySound(28, &s.Position, 1, 1);
      const CVector3 down(0, -1, 0);
      for (int k = 0; k < 4; ++k) {
        // The points are recomputed from the current yaw, so they match the pillars' spots only
        // while the yaw is unchanged since phase 0.
        const CVector3 p = PillarPoint(this, k, 15.0f);
        mk::FxAuto(this, 28, p);
        s.HeldShots[k] = SpawnShot(&p, &down, 0.0f, 16, this, nullptr, -1);
      }
      s.MoveTimer = 1.5f;
      s.MovePhase = 2;
      return 0;
    }
    case 2:
      // For 1.5 s the screen shakes, and the camera switches to a distant orbit once animation 83
      // has finished.
      if (mk::AnimFinished(this))
        mk::Orbit(this, 380, 50, 105, CVector3(-10.4f, -3.8f, -18.3f), 1);
      else
        mk::Orbit(this, 11, -10, 75, CVector3(-1.2f, 3.4f, -3.2f), 1);
      mk::Shake(0.1f);
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      StopLoopSound();
      // Cleanup: the foothold in slot 5 is removed without its own closing, 79 plays at the
      // fighter, all eight pillar slots are emptied and the shot pointers are dropped.
      if (mk::SlotHolds(this, kFootholdSlot)) mk::RemoveSlot(this, kFootholdSlot);
      mk::FxAuto(this, 79, s.Position, &s.Rotation);
      for (uint8_t slot = 6; slot <= 13; ++slot) mk::RemoveSlot(this, slot);
      for (int k = 0; k < 4; ++k) s.HeldShots[k] = nullptr;
      s.MoveTimer = 1.6f;
      s.MovePhase = 3;
      return 0;
    default:
      // Final 1.6 s: a wide orbit while the darkening fades, then super success with slot 0.
      mk::Orbit(this, 340, 25, -145, CVector3(0, 3.4f, 0), 1);
      FadeOutDarkening();
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      mk::SucceedSuper(this, 0);
      return 1;
  }
}

namespace {

// Times in the fighter's AnimTime during animation 88. Cuts and vanishes interleave: cut 0.28,
// vanish 0.4, cut 0.64, vanish 0.8, and so on, ending with the fifth cut at 1.94.
constexpr float kCutTimes[5] = {0.28f, 0.64f, 1.06f, 1.48f, 1.94f};
constexpr float kVanishTimes[4] = {0.4f, 0.8f, 1.2f, 1.6f};

// Phase 0 of the finisher: the catch zone. 0 while it runs, 1 when the move ends.
int CatchZone(CChara* c) {
  CharaStatus& s = c->Status;
  mk::Anim(c, 82);
  mk::DarkenIn(c);
  // Slot 7 is the fighter's foothold: the opening on the first frame, then refreshed as the loop
  // at the current position every frame.
  if (mk::SlotEmpty(c, 7))
    mk::FxSlot(c, 7, 77, s.Position, &s.Rotation, 0, 0, false);
  else
    mk::RefreshSlot(c, 7, 78, s.Position, &s.Rotation, 0, 0);
  s.MoveTimer2 += mk::Dt();
  // Every 0.18 s while slot 5 is empty: three bursts of 93 (MoveOnce 0 to 3), then on the fourth
  // tick, about 0.72 s in, the catch zone 94 under the target. With no target at that tick the
  // move ends.
  if (mk::SlotEmpty(c, 5)) {
    if (s.MoveTimer2 < 0.18f) return 0;
    s.MoveTimer2 = 0.0f;
    if (s.MoveOnce < 3) {
      mk::FxAuto(c, 93, s.Position, &s.Rotation);
      s.MoveOnce += 1;
      return 0;
    }
    if (!c->Target) return 1;
    CharaStatus& ts = c->Target->Status;
    mk::FxSlot(c, 5, 94, ts.Position, &ts.Rotation, mk::kNone, mk::kNone, false);
    return 0;
  }
  if (!mk::SlotFinished(c, 5)) return 0;
  CChara* a = c->Target;
  // The target must not guard it off, must stand within its radius + 5 of the zone's point, must
  // be vulnerable, must not be knocked out, and must have life above zero.
  if (a && !GuardsItOff(a) && (a->Status.Position - mk::SlotPoint(c, 5, a->Status.Position)).Length() <= a->Radius + 5.0f &&
      a->IsVulnerable() && a->Status.ActionState != kKnockedOutState && a->Status.Life > 0.0f) {
    // On a catch, both fighters point at each other through GrabPartner, and the captive is put in
    // state 15 targeting the fighter. Effect 95 follows it in slot 6, and MoveTimer and MoveOnce
    // are zeroed for the wind-up.
    a->EndBindReaction();
    a->CancelAction();
    s.GrabPartner = a;
    a->Status.GrabPartner = c;
    a->Status.ActionState = kCaptiveState;
    a->SetTarget(c);
    mk::Anim(a, 45);
    c->RaiseMagicWall();
    mk::FxSlot(c, 6, 95, a->Status.Position, nullptr, kTargetSelector, mk::kNone, true);
    a->PlaySound(32, &a->Status.Position, 0, 0);
    mk::RemoveSlot(c, 5);
    s.MoveTimer = 0.0f;
    s.MoveOnce = 0;
    s.MovePhase = 1;
  }
  // Only a catch fills slot 6, so a missed zone ends the move on the frame it finishes, while a
  // caught one continues.
  return mk::SlotEmpty(c, 6) ? 1 : 0;
}

// Phase 1: the wind-up, ending in a vanish that puts the fighter beside its captive.
int WindUp(CChara* c, CChara* g) {
  CharaStatus& s = c->Status;
  s.MoveTimer += mk::Dt();
  const float t = s.MoveTimer;
  // For 0.8 s the camera orbits the captive; after that it follows keys around the fighter on the
  // same clock.
  if (t < 0.8f) {
    mk::Orbit(c, 9, -16, 150, CVector3(0.3f, 4, -1.2f), 1, g);
  } else {
    const CameraKey keys[3] = {Key(1.5f, 35, -150, CVector3(2.2f, 3.5f, 3.2f), 0),
                               Key(10, 10, -180, CVector3(0, 3.5f, -1.2f), 1.5f),
                               Key(10, 10, -180, CVector3(0, 3.5f, -1.2f), 5.0f)};
    KeysAround(c, keys, 3, t, c);
  }
  if (t < 2.0f) {
    // Comparing the current animation keeps voice 30 to the frame animation 84 starts.
    if (c->Animation != c->Motion[84]) {
      mk::Anim(c, 84);
      mk::Voice(c, 30);
    }
    return 0;
  }
  // From 2 s on, the glow fills slot 5, so the flash, sound and voice 31 happen on its first frame
  // only.
  if (mk::SlotEmpty(c, 5)) {
    WeaponGlow(c);
    mk::FxAuto(c, 32, s.HeldPartPoint);
    mk::Sound(c, 59, s.HeldPartPoint);
    mk::Voice(c, 31);
  }
  mk::Anim(c, 86);
  if (!mk::AnimFinished(c)) return 0;
  // After animation 86, the fighter takes the flurry state and fades at 2 per second, 0.5 s from
  // full.
  s.ActionState = kFlurryState;
  s.Opacity -= 2.0f * mk::Dt();
  if (s.Opacity > 0.0f) return 0;
  // Fully faded: the foothold in slot 7 closes, opacity is clamped to 0, and DashAngle gets a
  // random whole value 0..359.
  CloseAt(c, 7);
  s.MoveTimer = 0.0f;
  s.Opacity = 0.0f;
  s.DashAngle = float(GameRandom() % 360);
  s.MovePhase = 2;
  // Phase 2 is set before this check, so a missing captive ends the move. Otherwise the fighter
  // warps beside it.
  if (!g) return 1;
  c->WarpBesideTarget(g);
  return 0;
}

// Phase 2: five cuts, four vanishes, then the fighter stands behind its captive.
void Flurry(CChara* c, CChara* g) {
  CharaStatus& s = c->Status;
  const float dt = mk::Dt();
  mk::Anim(c, 88);
  mk::Orbit(c, 21, 15, -150, CVector3(0, 3.6f, 0), 1, g);
  // The cut index is kept in the hit mask; no melee record is armed, so nothing reads it.
  while (s.AttackHitMask < 5 && c->AnimTime + 1e-4f >= kCutTimes[s.AttackHitMask]) {
    // Every cut whose time has passed plays, several in one frame if needed. The 1e-4 margin lets
    // an AnimTime just under a listed time still count. Slot 6, the catch effect, is removed at
    // the cuts.
    mk::RemoveSlot(c, 6);
    mk::Sound(c, 23, g->Status.Position);
    FxOn(g, 98, g->Status.Position, nullptr);
    s.ComboCount += 1;
    s.AttackHitMask += 1;
    mk::HoldCamera(c, 0.12f);
    s.ComboTimer = 1.2f;
    CutPose(c, g);
  }
  // MoveOnce counts vanishes 0..4 and indexes kVanishTimes. Past the next time, the fighter fades
  // at 8 per second (0.125 s from full) and then warps; before it, the fighter fades back in at 10
  // per second.
  if (s.MoveOnce <= 3) {
    if (c->AnimTime + 1e-4f >= kVanishTimes[s.MoveOnce]) {
      s.Opacity -= 8.0f * dt;
      if (s.Opacity <= 0.0f) {
        s.Opacity = 0.0f;
        c->WarpBesideTarget(g);
        s.MoveOnce += 1;
      }
    } else if (s.Opacity < 1.0f) {
      s.Opacity += 10.0f * dt;
      if (s.Opacity >= 1.0f) {
        s.Opacity = 1.0f;
        // On full return a new random DashAngle is drawn, except before the fourth vanish, where
        // it is set to 0.
        s.DashAngle = s.MoveOnce == 3 ? 0.0f : float(GameRandom() % 360);
      }
    }
    return;
  }
  // After the fourth vanish the fighter fades in at 8 per second while animation 88 finishes, then
  // waits 0.8 s and fades out at 4 per second.
  if (!mk::AnimFinished(c)) {
    s.Opacity = s.Opacity + 8.0f * dt < 1.0f ? s.Opacity + 8.0f * dt : 1.0f;
    return;
  }
  s.MoveTimer += dt;
  if (s.MoveTimer < 0.8f) return;
  s.Opacity -= 4.0f * dt;
  if (s.Opacity > 0.0f) return;
  s.Opacity = 0.0f;
  s.MoveTimer = 0.0f;
  s.MoveOnce = 0;
  CMatrix turn;
  turn.SetRotationY(g->Status.Rotation.y + 180.0f);
  // Distance is captive radius + fighter radius + 2 along (0,0,1) turned by the captive's yaw +
  // 180. Example: radii 3 and 4 give 9.
  s.Position = g->Status.Position + CVector3(0, 0, g->Radius + c->Radius + 2.0f).Transform(turn);
  const CVector3 away = s.Position - g->Status.Position;
  // The turn is skipped when the two points coincide.
  if (away.Length() > 0.0f) c->TurnYawToward(&away, 0.0f);
  mk::RemoveSlot(c, 5);
  s.MovePhase = 3;
}

// Phase 3: the closing series, the fade-in and the closing blow. 1 when the move ends.
int Closing(CChara* c, CChara* g) {
  CharaStatus& s = c->Status;
  const float dt = mk::Dt();
  const CameraKey keys[2] = {Key(21, 15, -150, CVector3(0, 3.6f, 0), 0),
                             Key(15.6f, -5, -210, CVector3(-3.8f, 4.2f, -2), 0.8f)};
  // The camera glides by MoveTimer from the flurry's orbit to a closer view around the captive.
  KeysAround(c, keys, 2, s.MoveTimer, g);
  // First 1.2 s: a blow every 0.08 s on MoveTimer2, about fifteen in all.
  if (s.MoveTimer <= 1.2f) {
    s.MoveTimer += dt;
    s.MoveTimer2 += dt;
    if (s.MoveTimer2 >= 0.08f) {
      s.MoveTimer2 = 0.0f;
      Blow(c, g, 97);
    }
    return 0;
  }
  // Then the captive holds animation 44. The fighter fades in at 2 per second with its glow
  // restored; voice 32 and animation 90 start when it is fully visible.
  mk::Anim(g, 44);
  if (s.Opacity < 1.0f) {
    if (mk::SlotEmpty(c, 5)) WeaponGlow(c);
    s.Opacity += 2.0f * dt;
    if (s.Opacity >= 1.0f) {
      s.Opacity = 1.0f;
      mk::Voice(c, 32);
      mk::Anim(c, 90);
    }
  }
  // After animation 90, MoveTimer runs on from about 1.2 to 2.4 s, with effect 209 on the captive
  // every 0.1 s and sound 25 with the first.
  if (!mk::AnimFinished(c)) return 0;
  s.MoveTimer += dt;
  s.MoveTimer2 += dt;
  if (s.MoveTimer2 >= 0.1f) {
    s.MoveTimer2 = 0.0f;
    FxOn(g, 209, g->Status.Position, &g->Status.Rotation);
    if (s.MoveOnce == 0) {
      s.MoveOnce = 1;
      mk::Sound(c, 25, g->Status.Position);
    }
  }
  if (s.MoveTimer < 2.4f) return 0;
  // The closing blow pushes from the fighter toward the captive, or along the fighter's facing if
  // they share a point.
  const CVector3 n = Unit(g->Status.Position - s.Position, mk::Facing(c));
  g->StartHitReaction(400, 200.0f, &n, 10, c, 0);
  mk::SucceedSuper(c, 1);
  return 1;
}

}  // namespace

int CChara::SpecialMove19() {
  // The captive is looked up every frame and may be null. Phases 2 and 3 end the move without one,
  // WindUp checks it itself, and phase 0 does not use it.
  CChara* g = mk::Captive(this);
  switch (Status.MovePhase) {
    case 0:
      return CatchZone(this);
    case 1:
      return WindUp(this, g);
    case 2:
      if (!g) return 1;
      Flurry(this, g);
      return 0;
    default:
      if (!g) return 1;
      return Closing(this, g);
  }
}
