// Velissex's moves: 63 a cartridge and a charging dash, 64 a beam that grows with the power-up
// level, 65 sending out the next remote unit, 66 every unit around the target with crossing
// beams, 67 the finisher (a catch zone, a form change, a retreat, seven shots and a closing hit).
// Only SpecialMove63..67 and file-local helpers live here.
#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/moves/move_kit.h"
#include "engine/geometry.h"

namespace mk = movekit;

namespace {

// Selector passed together with mk::BonePoint(c, 0) wherever an effect is tied to that bone point.
constexpr uint8_t kBone0Selector = 5;
// Selector for the catch effect laid on the captured target in CatchZone.
constexpr uint8_t kTargetSelector = 1;
// Unit i uses selector kFirstUnitSelector + i for its charge-up effects, so unit 2 gets 68.
constexpr uint8_t kFirstUnitSelector = 66;
// Set on the fighter in Transform, on the same frame as the form change.
constexpr uint8_t kFinisherState = 14;
// The captured target's ActionState while it is held in move 67.
constexpr uint8_t kCaptiveState = 15;
// A target already in this state is never caught by the catch zone.
constexpr uint8_t kKnockedOutState = 16;
// Interval in seconds handed to mk::Every for repeating sparks and flashes.
constexpr float kPeriod = 0.15f;
// Form ids for mk::FormChange: kVelissexForm is entered in Transform, and kVelissex is restored
// when move 67 ends.
constexpr uint8_t kVelissex = 13, kVelissexForm = 16;
// Slots 8 + i and 12 + i carry the charge-up of unit i: four units, or unit 4's would be unit 0's.
constexpr uint8_t kChargedUnits = 4;
constexpr uint8_t kBeamUnits = 4;  // the crossing tests moveShots 1-4

// Not normalized, and zero when both fighters share a position; callers that need a direction pass
// it through Unit.
CVector3 Toward(const CChara* from, const CChara* to) { return to->Status.Position - from->Status.Position; }

// Avoids normalizing a zero vector: if the fighter stands exactly on the target, the fallback
// (usually the yaw facing) is used instead.
CVector3 Unit(const CVector3& v, const CVector3& fallback) { return v.Length() > 0.0f ? v.Normalized() : fallback; }

// (0, 0, -1) turned by the yaw alone.
CVector3 YawFacing(const CChara* c) {
  // Pitch and roll are ignored, so the result stays horizontal even when the fighter is tilted.
  CMatrix m;
  m.SetRotationY(c->Status.Rotation.y);
  return CVector3(0, 0, -1).Transform(m);
}

// Only X and Z change, so every unit offset produced by repeated turns keeps the Y of 20 it
// started with.
CVector3 AboutY(const CVector3& v, float degrees) {
  CMatrix m;
  m.SetRotationY(degrees);
  return v.Transform(m);
}

// Time is the point on the caller's timer where this key applies; UpFollows is set to 1 for every
// key built here.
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

// One shared casting camera for the opening phases of moves 63, 65 and 66.
void CastingOrbit(CChara* c) { mk::Orbit(c, 9, -7, -170, CVector3(-0.6f, 3.6f, -0.4f), 1); }

// Rate-limited by mk::Every, so calling it each frame still gives one effect per kPeriod.
void Sparks(CChara* c, int16_t e) {
  if (mk::Every(c, kPeriod)) mk::FxFollow(c, e, mk::BonePoint(c, 0), nullptr, kBone0Selector, mk::kNone);
}

// Velissex's cartridge: the held part vents (animation 1) and the case flies from bone point 1.
void Cartridge(CChara* c) {
  // MoveOnce counts the cartridges used. Callers cap it (once in 63, up to six in 64 and ChargeUp)
  // and wait for PartAnimation to return to 0 between loads.
  c->ChangeWeaponAnimation(1, 1);
  mk::FxAuto(c, 52, mk::BonePoint(c, 1), &c->Status.Rotation);
  c->Status.MoveOnce += 1;
}

// The stand in slot s: its opening while the slot is empty (true on that frame), then its loop.
bool Stand(CChara* c, uint8_t slot) {
  // Callers use the true return, which comes only on a frame that spawns the opening, to play a
  // voice or held sound once.
  CharaStatus& s = c->Status;
  if (mk::SlotEmpty(c, slot)) {
    // Only a spawned opening is announced.
    return mk::FxSlot(c, slot, 49, s.Position, &s.Rotation, 0, 0, false);
  }
  // On every later frame the loop effect is refreshed in the same slot.
  mk::RefreshSlot(c, slot, 50, s.Position, &s.Rotation, 0, 0);
  return false;
}

// The stand in slot s closes: removed, and its closing effect where the fighter stands.
void CloseStand(CChara* c, uint8_t slot) {
  // Does nothing on an empty slot, so SpecialMove65 can call it every frame below 0.3 s and still
  // get a single closing effect.
  if (mk::SlotEmpty(c, slot)) return;
  mk::RemoveSlot(c, slot);
  mk::FxAuto(c, 51, c->Status.Position, &c->Status.Rotation);
}

// Once slot 6's opening has finished: effect a looping in slot 6 and 56 in slot 7, both
// following the fighter; asked for once.
void Glow(CChara* c, int16_t a) {
  CharaStatus& s = c->Status;
  // Called every frame from move 64. The SlotAsked check means effect a and effect 56 are
  // requested only on the first frame after the opening finishes.
  if (!mk::SlotFinished(c, 6) || mk::SlotAsked(c, 6) == a) return;
  mk::FxSlot(c, 6, a, s.Position, &s.Rotation, 0, 0, true);
  mk::FxSlot(c, 7, 56, s.Position, &s.Rotation, 0, 0, true);
}

// The offset (0, 4, -6) is turned with the fighter, so the point sits 4 up and 6 ahead in its own
// frame.
CVector3 FrontPoint(const CChara* c) { return c->Status.Position + mk::Turned(c, CVector3(0, 4, -6)); }

// Gives 0 when the unit array is null, so every unit loop here runs zero times for a fighter
// without units.
uint8_t UnitCount(const CChara* c) { return c->Status.RemoteUnits ? c->RemoteUnitCount : 0; }

// Units sent home from around the target, and the power-up they gave gone with them.
void Recall(CChara* c) {
  CharaStatus& s = c->Status;
  // Orders 12 (placed by Surround) and 13 (firing, set by FireBeams) are the only ones recalled; a
  // unit deployed with order 11 by move 65 is left alone.
  for (uint8_t i = 0; i < UnitCount(c); ++i) {
    const uint8_t order = s.RemoteUnits[i].Order;
    if (order == 12 || order == 13) c->CommandRemoteUnit(nullptr, nullptr, nullptr, 0, i, 1);
  }
  // The power-up is cleared even when no unit was around the target.
  s.PowerUpTime = 0.0f;
  s.PowerUpLevel = 0;
}

// True as soon as one unit carries order 12 or 13.
bool UnitsAroundTarget(const CChara* c) {
  for (uint8_t i = 0; i < UnitCount(c); ++i) {
    const uint8_t order = c->Status.RemoteUnits[i].Order;
    if (order == 12 || order == 13) return true;
  }
  return false;
}

// Move 66 over: once units stand around the target, every exit sends them home as the normal
// end does; orders 12 and 13 have no time-out of their own.
int EndSurround(CChara* c) {
  // Always returns 1, ending move 66 on the spot.
  if (UnitsAroundTarget(c)) Recall(c);
  return 1;
}

// Every unit to its place around the target: the offset starts at (80, 20, 80) and turns 90
// degrees about Y from unit to unit. With `atUnits`, effect 28 also where each unit is.
void Surround(CChara* c, bool atUnits) {
  CharaStatus& s = c->Status;
  // Unit 0 goes to the target's body point plus (80, 20, 80). Each later unit gets that offset
  // turned by another 90 degrees, so a fifth unit would share unit 0's place.
  CVector3 q(80, 20, 80);
  const CVector3 body = mk::BodyPoint(c->Target);
  for (uint8_t i = 0; i < UnitCount(c); ++i) {
    RemoteUnit& u = s.RemoteUnits[i];
    const CVector3 at = u.Position;
    // The unit's current position is passed as its start, and q as the offset from the target.
    c->CommandRemoteUnit(&at, &q, c->Target, 12, i, 1);
    // The arrival effect goes where the unit is headed, not where it stands.
    mk::FxAuto(c, 28, body + q);
    if (atUnits) mk::FxAuto(c, 28, at);
    q = AboutY(q, 90.0f);
  }
}

// The charge-up's light on each of the first four units standing around the target.
void UnitGlows(CChara* c) {
  CharaStatus& s = c->Status;
  // Clamped to kChargedUnits: with six units n is 4, using slots 8-11 and 12-15.
  const uint8_t n = UnitCount(c) < kChargedUnits ? UnitCount(c) : kChargedUnits;
  for (uint8_t i = 0; i < n; ++i) {
    const RemoteUnit& u = s.RemoteUnits[i];
    // Units already firing (order 13) or not around the target get no glow.
    if (u.Order != 12) continue;
    const uint8_t slot = uint8_t(8 + i), sel = uint8_t(kFirstUnitSelector + i);
    // First frame: opening 63 on the unit's muzzle. Once that finishes, loop 64 plus effect 56 in
    // slot 12 + i; the SlotAsked check asks for them once.
    if (mk::SlotEmpty(c, slot)) {
      mk::FxSlot(c, slot, 63, u.MuzzlePoint, &u.Rotation, sel, sel, false);
    } else if (mk::SlotFinished(c, slot) && mk::SlotAsked(c, slot) != 64) {
      mk::FxSlot(c, slot, 64, u.MuzzlePoint, &u.Rotation, sel, sel, true);
      mk::FxSlot(c, uint8_t(12 + i), 56, u.MuzzlePoint, &u.Rotation, sel, sel, true);
    }
  }
}

// touched tells whether any pair of unit beams met this frame; at holds the last contact found.
struct Crossing {
  bool touched = false;
  CVector3 at;
};

// The unit beams in moveShots 1-4 tested pair by pair; the last pair that touched gives the
// crossing, where the main beam is pulled to when its sweep meets it. A type-107 blast there
// every `period` s, on frames with a crossing only.
Crossing CrossBeams(CChara* c, float period) {
  CharaStatus& s = c->Status;
  Crossing x;
  // Tests the six pairs (1,2), (1,3), (1,4), (2,3), (2,4) and (3,4). A later pair overwrites an
  // earlier contact, so the last touching pair wins.
  for (uint8_t a = 1; a <= kBeamUnits; ++a)
    for (uint8_t b = uint8_t(a + 1); b <= kBeamUnits; ++b) {
      CShot* first = s.HeldShots[a];
      CShot* second = s.HeldShots[b];
      // A unit that did not fire leaves its held slot null, and that pair is skipped.
      if (!first || !second) continue;
      CVector3 contact;
      if (!first->TestHitShot(second, &contact)) continue;
      x.touched = true;
      x.at = contact;
    }
  if (x.touched) {
    if (CShot* main = s.HeldShots[0]) {
      CVector3 from = main->Position, to = x.at;
      // A zero vector serves as the crossing's own motion, so only the main beam's Step sweeps.
      const CVector3 still;
      // The main beam's sweep is tested against a sphere of radius 5 around the crossing. On
      // contact its Step is redirected to end exactly there, pulling the beam into the crossing.
      if (CollideSpheres(&from, main->GetRadius(), &main->Step, &to, 5.0f, &still, nullptr, 0))
        main->Step = x.at - main->Position;
    }
  }
  // The type-107 blast goes only where beams touched. A frame without a crossing spawns nothing
  // even when the period has come round.
  if (mk::Every(c, period) && x.touched) SpawnShot(&x.at, nullptr, 0.0f, 107, c, nullptr, -1);
  return x;
}

// Move 66's beams: the main beam from before the fighter, then one from each unit standing
// around the target, the order point turning 90 degrees from one to the next.
void FireBeams(CChara* c) {
  CharaStatus& s = c->Status;
  // The main beam starts 4 up and 7 ahead of the fighter, passed through mk::ShotStart.
  const CVector3 p = mk::ShotStart(s.Position + mk::Turned(c, CVector3(0, 4, -7)));
  mk::Sound(c, 25, s.Position);
  mk::HeldSound(c, 28, &s.Position);
  // Aim toward the target, limited to within 45 degrees as mk::AimWithin allows.
  const CVector3 aim = mk::AimWithin(c, p, 45.0f);
  s.HeldShots[0] = SpawnShot(&p, &aim, 0.0f, 94, c, nullptr, -1);
  CVector3 q(80, 20, 80);
  const uint8_t n = mk::UnitLoopCount(c, 1, kEffectSlotMove);
  for (uint8_t i = 0; i < n; ++i) {
    RemoteUnit& u = s.RemoteUnits[i];
    if (u.Order != 12) continue;
    CMatrix m;
    // The unit's beam direction is its rotation minus its def's FacingOffset. Without defs the
    // offset is zero and the plain rotation is used.
    m.SetRotationZXY(u.Rotation - (c->RemoteUnitDefs ? c->RemoteUnitDefs[i].FacingOffset : CVector3()));
    const CVector3 along = CVector3(0, 0, -1).Transform(m);
    const CVector3 from = mk::ShotStart(u.MuzzlePoint + CVector3(0, 4, -7).Transform(m));
    const CVector3 at = u.Position;
    // Order 13 marks the unit as firing, so UnitGlows skips it while Recall still sends it home.
    c->CommandRemoteUnit(&at, &q, c->Target, 13, i, 1);
    // Unit i's beam goes in held slot i + 1, leaving slot 0 for the main beam; units 0-3 fill the
    // slots 1-4 that CrossBeams reads.
    s.HeldShots[i + 1] = SpawnShot(&from, &along, 0.0f, 95, c, nullptr, -1);
    q = AboutY(q, 90.0f);
  }
}

// The end of the beams: the closing blast at the crossing, else where the main beam is about
// to be, else at the origin.
void CloseBeams(CChara* c, const Crossing& x) {
  CharaStatus& s = c->Status;
  mk::Anim(c, 85);
  c->StopLoopSound();
  // Stays the zero vector when there is neither a crossing nor a main beam, which is the origin
  // fallback.
  CVector3 at;
  if (x.touched)
    at = x.at;
  else if (const CShot* main = s.HeldShots[0])
    at = main->Position + main->Step;
  // Clears every effect slot from kEffectSlotMove up to kEffectSlotNone, including the per-unit
  // glow slots.
  for (uint8_t slot = kEffectSlotMove; slot < kEffectSlotNone; ++slot) mk::RemoveSlot(c, slot);
  // Each held shot has its timer reset and the slot is nulled, so later phases never touch a
  // finished beam.
  for (CShot*& shot : s.HeldShots) {
    if (shot) shot->ResetTimer();
    shot = nullptr;
  }
  mk::FxAuto(c, 51, s.Position, &s.Rotation);
  SpawnShot(&at, nullptr, 0.0f, 108, c, nullptr, -1);
}

// Phase 2 of move 66: the units light up, the cartridges load, the beam gathers. Straight from
// phase 0 at full power, it gives the surround order itself.
int ChargeUp(CChara* c) {
  CharaStatus& s = c->Status;
  mk::Anim(c, 81);
  UnitGlows(c);
  // Slot 5 is empty here only on the full-power path, because phase 0 otherwise opened it through
  // Stand; that path does the surround and sounds itself.
  if (mk::SlotEmpty(c, 5)) {
    // No target to surround: the move ends with 1.
    if (!c->Target) return 1;
    Surround(c, true);
    c->ChangeWeapon(1);
    mk::Sound(c, 44, s.Position);
    mk::Sound(c, 46, s.Position);
    mk::FxSlot(c, 5, 49, s.Position, &s.Rotation, 0, 0, false);
  } else if (mk::SlotFinished(c, 5) && mk::SlotAsked(c, 5) != 50) {
    mk::FxSlot(c, 5, 50, s.Position, &s.Rotation, 0, 0, true);
    mk::FxSlot(c, 6, 63, s.Position, &s.Rotation, 0, 0, false);
  }
  if (c->Target) mk::TurnToward(c, Toward(c, c->Target), 0.0f);
  mk::DarkenIn(c);
  // Keys are read against MoveTimer. Coming from phase 1 that timer starts at 1.0, so the camera
  // enters one second into the keys.
  const CameraKey keys[3] = {Key(6, -8, 144, CVector3(-2.4f, 4.3f, -0.7f), 0.0f),
                             Key(13, -8, 144, CVector3(-2.4f, 4.3f, -0.7f), 4.0f),
                             Key(9, 0, -20, CVector3(4, 3.5f, -1.4f), 4.0f)};
  mk::KeyCamera(c, keys, 3, s.MoveTimer);
  s.MoveTimer += mk::Dt();
  // Up to six cartridges, each after the previous one's venting; the first brings voice 31.
  if (mk::AnimFinished(c) && s.PartAnimation == 0 && s.MoveOnce < 6) {
    if (s.MoveOnce == 0) mk::Voice(c, 31);
    Cartridge(c);
  }
  // From 4.2 s the held sound is asked for on every frame.
  if (s.MoveTimer >= 4.2f) mk::HeldSound(c, 45, &s.Position);
  if (mk::SlotHolds(c, 6) && mk::Every(c, kPeriod)) mk::FxAuto(c, 18, FrontPoint(c));
  // The charge-up lasts until slot 6's opening has finished. Then the loop and effect 56 go in and
  // phase 3 begins.
  if (!mk::SlotFinished(c, 6)) return 0;
  mk::FxSlot(c, 6, 64, s.Position, &s.Rotation, 0, 0, true);
  mk::FxSlot(c, 7, 56, s.Position, &s.Rotation, 0, 0, true);
  s.MovePhase = 3;
  s.MoveTimer = 0.0f;
  mk::Voice(c, 32);
  return 0;
}

// ---- move 67 ----

bool GuardsItOff(const CChara* t) { return t->IsGuarding() && t->Status.Guard.Kind >= 2; }

// Phase 0: the catch zone on the target. 0 while it runs, 1 when the move ends.
int CatchZone(CChara* c) {
  CharaStatus& s = c->Status;
  mk::Anim(c, 82);
  mk::DarkenIn(c);
  // The stand in slot 7 stays up through the transformation and is closed in Transform at 4.8 s.
  Stand(c, 7);
  // MoveTimer2 keeps running from here and later limits hit flashes to one per 0.2 s.
  s.MoveTimer2 += mk::Dt();
  // First frame: the catch zone is laid at the target's position; with no target the move ends.
  if (mk::SlotEmpty(c, 5)) {
    if (!c->Target) return 1;
    mk::Voice(c, 39);
    const CharaStatus& ts = c->Target->Status;
    mk::FxSlot(c, 5, 360, ts.Position, &ts.Rotation, mk::kNone, mk::kNone, false);
  }
  if (!mk::SlotFinished(c, 5)) return 0;
  CChara* a = c->Target;
  if (a) {
    CVector3 line = a->Status.Position - s.Position;
    // A true result from TestStageMove for the line to the target ends the move before any catch
    // is tried.
    if (c->TestStageMove(&line, GetCurrentStage())) return 1;
  }
  if (a && !GuardsItOff(a) &&
      (a->Status.Position - mk::SlotPoint(c, 5, a->Status.Position)).Length() <= a->Radius + 5.0f &&
      a->IsVulnerable() && a->Status.ActionState != kKnockedOutState && a->Status.Life > 0.0f) {
    // The bind is made both ways: each fighter's GrabPartner points at the other, and the target
    // is set to face the fighter.
    a->EndBindReaction();
    a->CancelAction();
    s.GrabPartner = a;
    a->Status.GrabPartner = c;
    a->Status.ActionState = kCaptiveState;
    a->SetTarget(c);
    mk::Anim(a, 45);
    c->RaiseMagicWall();
    mk::FxSlot(c, 6, 361, a->Status.Position, &a->Status.Rotation, kTargetSelector, kTargetSelector, true);
    a->PlaySound(32, &a->Status.Position, 0, 0);
    // The zone is removed and the timers reset, so phase 1 starts its timeline from 0.
    mk::RemoveSlot(c, 5);
    s.MoveTimer = 0.0f;
    s.MoveOnce = 0;
    s.MovePhase = 1;
  }
  // After a successful catch slot 6 holds effect 361 and the move goes on. If the catch failed the
  // slot is empty and the move ends.
  return mk::SlotEmpty(c, 6) ? 1 : 0;
}

// Phase 1: the transformation, one step a frame in a fixed order.
void Transform(CChara* c, CChara* p) {
  CharaStatus& s = c->Status;
  c->FaceTarget();
  p->FaceTarget();
  mk::Anim(c, 84);
  s.MoveTimer += mk::Dt();
  const float h = s.MoveTimer;
  // Only one branch runs per frame. Up to 0.8 s orbit; the next frame voices; orbit until 3.2;
  // then the weapon change; at 3.8 the form change; at 4.8 the stand closes and phase 2 begins. A
  // frame that fires an event skips the camera.
  if (h < 0.8f) {
    mk::Orbit(c, 9, -16, 150, CVector3(0.3f, 4, -1.2f), 1, p);
  } else if (s.MoveOnce == 0) {
    mk::Voice(c, 34);
    s.MoveOnce = 1;
  } else if (h >= 3.2f && s.MoveOnce == 1) {
    mk::Voice(c, 40);
    c->ChangeWeapon(255);
    s.MoveOnce = 2;
  } else if (h < 3.2f) {
    // Reached only while MoveOnce is already 1 and h is below 3.2.
    mk::Orbit(c, 6, 20, -120, CVector3(2, 6.2f, -1.8f), 1);
  } else if (h >= 3.8f && s.MoveOnce == 2) {
    s.ActionState = kFinisherState;
    // ActionState is set before the form change, on the same frame.
    mk::FormChange(c, kVelissexForm, true);
    mk::FxFollow(c, 159, s.Position, nullptr, 0, mk::kNone);
    s.MoveOnce = 3;
  } else if (h >= 4.8f) {
    CloseStand(c, 7);
    s.MovePhase = 2;
    s.MoveTimer = 0.0f;
    s.MoveOnce = 0;
    mk::CameraOff(c);
  } else {
    // Covers the waits from 3.2 to 3.8 s and from 3.8 to 4.8 s.
    mk::Orbit(c, 16, 30, -148, CVector3(1.5f, 3.8f, -4.6f), 1);
  }
}

// Phase 2: back off to 40 from the captive.
void Retreat(CChara* c, CChara* p) {
  CharaStatus& s = c->Status;
  mk::Anim(c, 7);
  // Direction from the fighter to the captive, or the yaw facing when they share a position.
  const CVector3 n = Unit(Toward(c, p), YawFacing(c));
  // The goal lies 40 from the captive on the fighter's side of the line between them.
  const CVector3 goal = p->Status.Position - n * 40.0f;
  const CVector3 v = goal - s.Position;
  mk::TurnToward(c, v, 540.0f);
  const float step = mk::Dt() * c->MoveSpeed;
  // If this frame's step would reach or pass the goal, the fighter snaps onto it instead of
  // overshooting. For example, MoveSpeed 20 at 1/60 s gives a step of 0.33.
  if (step >= v.Length()) {
    s.Position = goal;
    s.MoveTimer = 0.0f;
    s.MovePhase = 3;
    return;
  }
  s.Position += v.Normalized() * step;
}

// Phase 3: the aim, then the opening of the volley.
void Aim(CChara* c, CChara* p) {
  CharaStatus& s = c->Status;
  c->FaceTarget();
  p->FaceTarget();
  // Slot 5 was emptied when the catch took hold, so a fresh stand opens here.
  Stand(c, 5);
  s.MoveTimer += mk::Dt();
  const float g = s.MoveTimer;
  // The volley's opening waits for 2.4 s and for voice 35 having played (MoveOnce 1).
  if (g >= 2.4f && s.MoveOnce == 1) {
    mk::Anim(c, 88);
    if (!mk::AnimFinished(c)) return;
    // Opening 362 first, then loop 363 once it finishes, which also moves to phase 4. The
    // SlotAsked check makes the switch happen once.
    if (mk::SlotEmpty(c, 7)) {
      mk::FxSlot(c, 7, 362, s.Position, &s.Rotation, 0, 0, false);
      mk::HeldSound(c, 45, mk::BonePointRef(c, 0));
    }
    if (mk::SlotFinished(c, 7) && mk::SlotAsked(c, 7) != 363) {
      mk::FxSlot(c, 7, 363, s.Position, &s.Rotation, 0, 0, true);
      s.MovePhase = 4;
      s.MoveTimer = 0.0f;
      s.MoveOnce = 0;
      mk::Voice(c, 36);
    }
    return;
  }
  // The camera moves only after 0.5 s; before that the catch's camera is left as it is.
  if (g >= 0.5f) mk::Orbit(c, 3, -10, -160, CVector3(1, 6.3f, -0.7f), 1);
  mk::Anim(c, 86);
  // Voice 35 plays on the first frame at or past 1.2 s, and MoveOnce = 1 opens the way to the
  // volley.
  if (s.MoveTimer >= 1.2f && s.MoveOnce == 0) {
    mk::Voice(c, 35);
    s.MoveOnce = 1;
  }
}

// (-0.75, 6, -4) in the fighter's turned frame; kVolley's six points average to this same point.
CVector3 Muzzle(const CChara* c) { return c->Status.Position + mk::Turned(c, CVector3(-0.75f, 6, -4)); }

// The shot's sounds: the report and the crackle as the new held loop.
void ShotSounds(CChara* c) {
  // The previous loop is stopped first, so only the crackle remains held.
  c->StopLoopSound();
  mk::Sound(c, 25, mk::BonePoint(c, 0));
  mk::HeldSound(c, 28, mk::BonePointRef(c, 0));
}

// Six points on a ring around the muzzle point (-0.75, 6, -4): x values average -0.75 and y values
// average 6.
const CVector3 kVolley[6] = {CVector3(1, 6, -4),       CVector3(0, 4.5f, -4),   CVector3(-1.5f, 4.5f, -4),
                             CVector3(-2.5f, 6, -4),   CVector3(-1.5f, 7.5f, -4), CVector3(0, 7.5f, -4)};

}  // namespace

// Three phases: the cast with cartridge and stand, a one-second charging dash with its attack
// record, and a 0.6 s recovery that ends the move with 1.
int CChara::SpecialMove63() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0: {
      mk::Anim(this, 66);
      CastingOrbit(this);
      mk::DarkenIn(this);
      // True only on the frame the stand's opening spawns, so the voice and held sound play once.
      if (Stand(this, 5)) {
        mk::Voice(this, 23);
        mk::HeldSound(this, 45, mk::BonePointRef(this, 0));
      }
      // The cartridge comes first (MoveOnce 0 to 1); the weapon change waits until PartAnimation
      // is back at 0 after the venting.
      if (s.MoveOnce == 0 && s.PartAnimation == 0) {
        Cartridge(this);
      } else if (s.MoveOnce == 1 && s.PartAnimation == 0) {
        // The second part only once the cartridge's venting is over.
        ChangeWeapon(2);
        s.MoveOnce = 2;
      }
      // Turns toward the target at rate 300, or toward its own facing when both fighters share a
      // position.
      if (Target) {
        const CVector3 d = Unit(Toward(this, Target), YawFacing(this));
        TurnYawToward(&d, 300.0f);
      }
      // The 0.2 s wait counts only after the casting animation has finished.
      if (mk::AnimFinished(this)) s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 0.2f) return 0;
      // Start.
      mk::FxSlot(this, 5, 346, s.Position, &s.Rotation, 0, 0, true);
      mk::FxAuto(this, 51, s.Position, &s.Rotation);
      mk::Voice(this, 38);
      StopLoopSound();
      mk::HeldSound(this, 17, &s.Position);
      mk::Sound(this, 53, s.Position);
      mk::CameraOff(this);
      s.MoveTimer = 0.0f;
      s.MovePhase = 1;
      return 0;
    }
    case 1: {
      const float dt = mk::Dt();
      mk::Anim(this, 69);
      // The attack record is rewritten every frame of the dash. It deals 80 damage with knock 50
      // through attack index 14.
      s.AttackKnock = 50.0f;
      s.AttackDamage = 80;
      s.AttackSpheres = 7;
      s.AttackIndex = 14;
      s.AttackHitType = 10;
      s.AttackGuardBreak = 0;
      s.AttackHitEffect = 10;
      s.AttackHitSound = -1;
      // Once per fighter, as every move's melee record hits.
      s.AttackHitsPerTarget = 1;
      s.AttackRehitInterval = 0.0f;
      // Awakened multiplies the dash speed by 1.8. For example, MoveSpeed 10 gives a forward speed
      // of 10 × 1.8 × 1.1 = 19.8.
      const float f = s.Awakened ? 1.8f : 1.0f;
      if (Target) {
        const CVector3 d = Unit(Toward(this, Target), YawFacing(this));
        TurnYawToward(&d, 120.0f);
        // Vertical motion follows the target direction's Y, so the dash climbs or drops toward the
        // target.
        s.FrameMotion.y += dt * MoveSpeed * d.y * f;
      }
      // Forward momentum always points along the yaw facing, whatever the target's direction.
      s.Momentum = YawFacing(this) * (MoveSpeed * f * 1.1f);
      s.FrameMotion += s.Momentum * dt;
      if (mk::Every(this, 0.2f)) mk::FxFollow(this, 72, mk::BonePoint(this, 0), &s.Rotation, kBone0Selector, mk::kNone);
      s.MoveTimer += dt;
      if (s.MoveTimer < 1.0f) return 0;
      s.MoveTimer = 0.0f;
      // Zero attack spheres switch the hit off before the recovery.
      s.AttackSpheres = 0;
      ChangeWeapon(0);
      StopLoopSound();
      mk::RemoveSlot(this, 5);
      s.MovePhase = 2;
      return 0;
    }
    default:
      mk::Anim(this, 0);
      mk::DarkenOutReached(this);
      s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 0.6f) return 0;
      mk::SucceedNormal(this, 0);
      return 1;
  }
}

int CChara::SpecialMove64() {
  CharaStatus& s = Status;
  // level 3 or more counts as full: a different animation, camera and voices, and up to six
  // cartridges.
  const uint8_t level = s.PowerUpLevel;
  const bool full = level >= 3;
  switch (s.MovePhase) {
    case 0: {
      mk::Anim(this, full ? 73 : 67);
      if (Target) mk::TurnToward(this, Toward(this, Target), 420.0f);
      mk::DarkenIn(this);
      s.MoveTimer += mk::Dt();
      const float v = s.MoveTimer;
      if (full) {
        const CameraKey keys[2] = {Key(23, 30, 148, CVector3(-2, 5, -18), 0.0f),
                                   Key(40, 45, 150, CVector3(-7, -7, -10), 1.0f)};
        mk::KeyCamera(this, keys, 2, v);
      } else {
        const bool pulling = v < 0.6f;
        // Below 0.6 s the offset's Z runs from -1 to -8.8 (-1 - 13 × 0.6) and the fifth argument
        // from 1 down to -0.02. After that they hold at -9 and 0.
        mk::CameraOffset(this, CVector3(0, 0, pulling ? -1.0f - 13.0f * v : -9.0f), 10.0f, s.Rotation.y + 65.0f,
                         pulling ? 1.0f - 1.7f * v : 0.0f, 1);
      }
      ChangeWeapon(1);
      // Below full power one cartridge; at full power up to six, each after the previous venting.
      if (mk::AnimFinished(this) && s.PartAnimation == 0 && (s.MoveOnce == 0 || (level > 2 && s.MoveOnce < 6)))
        Cartridge(this);
      // The else branch runs on the first frame, when slots 5 and 6 do not both hold yet, and
      // opens stand 49, effect 350 and the hand effect in slot 8.
      if (mk::SlotHolds(this, 5) && mk::SlotHolds(this, 6)) {
        if (mk::Every(this, kPeriod)) {
          const CVector3 hand = mk::BonePoint(this, 0);
          mk::FxFollow(this, 18, hand, nullptr, kBone0Selector, mk::kNone);
          mk::FxFollow(this, 282, hand, &s.Rotation, kBone0Selector, 0);
          if (level > 2) mk::FxAuto(this, 347, s.Position, &s.Rotation);
        }
        mk::RefreshSlot(this, 5, 50, s.Position, &s.Rotation, 0, 0);
        Glow(this, 351);
      } else {
        mk::FxSlot(this, 5, 49, s.Position, &s.Rotation, 0, 0, false);
        mk::FxSlot(this, 6, 350, s.Position, &s.Rotation, 0, 0, false);
        mk::FxSlot(this, 8, 281, mk::BonePoint(this, 0), &s.Rotation, kBone0Selector, 0, true);
        mk::HeldSound(this, 45, mk::BonePointRef(this, 0));
        mk::Voice(this, full ? 26 : 24);
      }
      // The charge lasts 1.4 s at full power, else 0.9 s.
      if (s.MoveTimer < (full ? 1.4f : 0.9f)) return 0;
      // Fire.
      mk::Voice(this, full ? 27 : 25);
      mk::Anim(this, full ? 76 : 70);
      mk::FxSlot(this, 7, 56, s.Position, &s.Rotation, 0, 0, true);
      mk::RemoveSlot(this, 8);
      StopLoopSound();
      const CVector3 hand = mk::BonePoint(this, 0);
      mk::Sound(this, 25, hand);
      mk::HeldSound(this, 28, mk::BonePointRef(this, 0));
      const CVector3 from = mk::ShotStart(hand);
      const CVector3 aim = mk::AimWithin(this, from, 15.0f);
      // The third argument grows by 0.3 per power-up level.
      s.HeldShots[0] = SpawnShot(&from, &aim, float(level) * 0.3f, 93, this, nullptr, -1);
      const float lengths[4] = {1.5f, 3.0f, 3.5f, 4.0f};
      // The beam lasts 1.5, 3.0 or 3.5 s at levels 0, 1 and 2, and 4.0 s at full power; MoveTimer
      // counts it down in phase 1.
      s.MoveTimer = lengths[full ? 3 : level];
      s.MovePhase = 1;
      return 0;
    }
    case 1:
      mk::Shake(0.08f);
      if (mk::Every(this, kPeriod)) {
        mk::FxFollow(this, 25, mk::BonePoint(this, 0), nullptr, kBone0Selector, mk::kNone);
        mk::FxAuto(this, 45, s.Position, &s.Rotation);
        if (level > 2) {
          mk::FxAuto(this, 347, s.Position, &s.Rotation);
          mk::FxAuto(this, 348, s.Position, &s.Rotation);
        }
      }
      Glow(this, 351);
      mk::Orbit(this, 16, -20, 25, CVector3(-4.4f, 4.5f, -4.5f), 1);
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      CloseStand(this, 5);
      StopLoopSound();
      mk::RemoveSlot(this, 6);
      mk::RemoveSlot(this, 7);
      // A 0.6 s recovery follows, counted down in the default phase.
      s.MoveTimer = 0.6f;
      // The held pointer is dropped here, so phase 2 no longer refers to the beam.
      s.HeldShots[0] = nullptr;
      s.MovePhase = 2;
      return 0;
    default:
      mk::DarkenOutReached(this);
      Sparks(this, 25);
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      mk::SucceedNormal(this, 1);
      return 1;
  }
}

int CChara::SpecialMove65() {
  CharaStatus& s = Status;
  const uint8_t level = s.PowerUpLevel;
  switch (s.MovePhase) {
    case 0:
      // At level 3 or more move 65 does nothing and ends at once.
      if (level > 2) return 1;
      mk::Anim(this, 0);
      mk::DarkenIn(this);
      s.MoveTimer += mk::Dt();
      CastingOrbit(this);
      // The voice rises with the level: 28, 29 or 30.
      if (Stand(this, 5)) mk::Voice(this, uint8_t(28 + level));
      if (s.MoveTimer < 1.0f) return 0;
      s.MovePhase = 1;
      s.MoveTimer = 0.0f;
      return 0;
    case 1: {
      mk::Anim(this, level < 2 ? 68 : 71);
      s.MoveTimer += mk::Dt();
      CastingOrbit(this);
      if (s.MoveTimer < 0.6f) return 0;
      // Deploy: the order point in the fighter's own frame, (0, 1, 0) turned about Z and
      // scaled by 5; at level 2 a second unit on the mirrored point.
      mk::FxAuto(this, level > 1 ? 353 : 352, s.Position);
      // level 0 turns by 30 degrees, level 1 by -30, and level 2 by 60.
      const float turns[3] = {30.0f, -30.0f, 60.0f};
      CMatrix z;
      z.SetRotationZ(turns[level < 2 ? level : 2]);
      // The point is (0, 1, 0) turned about Z and scaled to length 5. At 30 degrees that puts X at
      // ±2.5 and Y at about 4.33.
      CVector3 d = CVector3(0, 1, 0).Transform(z) * 5.0f;
      CVector3 from = s.Position + mk::Turned(this, d);
      mk::FxAuto(this, 28, from);
      // Each level sends out the next unit: level 0 unit 0, level 1 unit 1, and level 2 units 2
      // and 3.
      uint8_t unit = level;
      if (level == 2) {
        CommandRemoteUnit(&from, &d, nullptr, 11, 2, 1);
        // Mirroring X puts unit 3 on the opposite side of unit 2.
        d.x = -d.x;
        from = s.Position + mk::Turned(this, d);
        mk::FxAuto(this, 28, from);
        unit = 3;
      }
      CommandRemoteUnit(&from, &d, nullptr, 11, unit, 1);
      // MoveTimer restarts at 1.0 and counts down in the default phase; the stand closes from 0.3
      // on.
      s.MoveTimer = 1.0f;
      s.MovePhase = 2;
      return 0;
    }
    default:
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer <= 0.3f) {
        CloseStand(this, 5);
        mk::DarkenOutReached(this);
      }
      if (s.MoveTimer > 0.0f) return 0;
      mk::SucceedNormal(this, 2);
      return 1;
  }
}

int CChara::SpecialMove66() {
  CharaStatus& s = Status;
  const uint8_t level = s.PowerUpLevel;
  switch (s.MovePhase) {
    case 0:
      // ChargeUp runs on this same frame with MovePhase already at 2, so later frames go straight
      // to case 2.
      if (level >= 3) {
        // At full power the units are out already: straight to the charge-up.
        s.MovePhase = 2;
        return ChargeUp(this);
      }
      mk::Anim(this, 0);
      mk::DarkenIn(this);
      s.MoveTimer += mk::Dt();
      CastingOrbit(this);
      if (Stand(this, 5)) mk::Voice(this, 30);
      if (s.MoveTimer < 1.0f) return 0;
      s.MovePhase = 1;
      s.MoveTimer = 0.0f;
      return 0;
    case 1:
      mk::Anim(this, 71);
      s.MoveTimer += mk::Dt();
      CastingOrbit(this);
      if (s.MoveTimer < 0.6f) return 0;
      // Ending here happens before any unit is sent, so nothing needs recalling.
      if (!Target) return 1;
      // Deploy.
      mk::FxAuto(this, level > 1 ? 353 : 352, s.Position);
      // Surround without effects at the units; the arrival effects go only at their places around
      // the target.
      Surround(this, false);
      ChangeWeapon(1);
      mk::Sound(this, 44, s.Position);
      mk::Sound(this, 46, s.Position);
      mk::FxSlot(this, 6, 63, s.Position, &s.Rotation, 0, 0, false);
      s.MovePhase = 2;
      // ChargeUp's camera keys start from this 1.0 s.
      s.MoveTimer = 1.0f;
      return 0;
    case 2:
      return ChargeUp(this);
    case 3:
      mk::Orbit(this, 19, 15, 30, CVector3(-5.8f, 4.5f, -7), 1);
      if (Target) mk::TurnToward(this, Toward(this, Target), 0.0f);
      if (mk::Every(this, kPeriod)) mk::FxAuto(this, 25, FrontPoint(this));
      mk::Anim(this, 83);
      // The beams fire only when the animation is within 0.1 of its end.
      if (!IsAnimationNearEnd(0.1f)) return 0;
      // With units already around the target and no target left, EndSurround recalls them and ends
      // the move.
      if (!Target) return EndSurround(this);
      FireBeams(this);
      s.MovePhase = 4;
      // The beams run 2 s with a crossing blast every 0.3 s, then 1.8 s more at 0.5 s.
      s.MoveTimer = 2.0f;
      return 0;
    case 4:
      mk::Shake(0.1f);
      CrossBeams(this, 0.3f);
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      s.MovePhase = 5;
      s.MoveTimer = 1.8f;
      mk::Voice(this, 33);
      return 0;
    case 5: {
      mk::Orbit(this, 9, 18, 152, CVector3(-1.2f, 4.2f, -4.8f), 1);
      mk::Shake(0.1f);
      // The crossing from the last frame of this phase decides where CloseBeams puts its closing
      // blast.
      const Crossing x = CrossBeams(this, 0.5f);
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      CloseBeams(this, x);
      s.MovePhase = 6;
      s.MoveTimer = 0.0f;
      return 0;
    }
    default:
      mk::Orbit(this, 13, 28, 20, CVector3(-5.2f, -0.2f, -0.5f), 1);
      s.MoveTimer += mk::Dt();
      // Darkening out starts at 0.9 s; the move ends at 1.2 s.
      if (s.MoveTimer >= 0.9f) mk::DarkenOutReached(this);
      if (s.MoveTimer < 1.2f) return 0;
      mk::CameraOff(this);
      // Units are recalled and the power-up cleared before the success is reported.
      Recall(this);
      mk::SucceedSuper(this, 0);
      return 1;
  }
}

int CChara::SpecialMove67() {
  CharaStatus& s = Status;
  // Phases 1 onward end the move with 1 whenever mk::Captive gives no captive.
  CChara* p = mk::Captive(this);
  switch (s.MovePhase) {
    case 0:
      return CatchZone(this);
    case 1:
      if (!p) return 1;
      Transform(this, p);
      return 0;
    case 2:
      if (!p) return 1;
      Retreat(this, p);
      return 0;
    case 3:
      if (!p) return 1;
      Aim(this, p);
      return 0;
    case 4: {
      mk::Orbit(this, 6, -28, -142, CVector3(0, 5.8f, -0.2f), 1);
      s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 1.4f) return 0;
      mk::Anim(this, 90);
      mk::Voice(this, 37);
      const CVector3 muzzle = Muzzle(this);
      mk::FxAuto(this, 28, muzzle);
      if (!Target) return 1;
      // All six shots share one aim, taken from the muzzle point, so they converge toward the
      // target.
      const CVector3 aim = mk::AimWithin(this, muzzle, 45.0f);
      for (int i = 0; i < 6; ++i) {
        const CVector3 from = mk::ShotStart(s.Position + mk::Turned(this, kVolley[i]));
        // The six shots fill held slots 0 to 5, and phase 5 tests each of them against the
        // captive.
        s.HeldShots[i] = SpawnShot(&from, &aim, 0.0f, 96, this, Target, -1);
      }
      ShotSounds(this);
      s.MovePhase = 5;
      s.MoveTimer = 1.0f;
      s.MoveOnce = 0;
      return 0;
    }
    case 5: {
      mk::Orbit(this, 6, -18, -34, CVector3(2.6f, 5.8f, 1.2f), 1);
      if (!p) return 1;
      mk::Shake(0.1f);
      s.MoveTimer2 += mk::Dt();
      bool hit = false;
      for (int i = 0; i < 6; ++i)
        if (CShot* shot = s.HeldShots[i]) hit = shot->TestHitChara(p, 1) || hit;
      // A hit flash at most once per 0.2 s of MoveTimer2; at 60 frames a second that is every 12
      // frames.
      if (hit && s.MoveTimer2 >= 0.2f) {
        s.MoveTimer2 = 0.0f;
        mk::FxAuto(this, 10, mk::HitSphere(p, 1));
      }
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      // The volley's shots are reset when its 1.0 s ends; effects 358 and 11 then mark the
      // captive.
      for (int i = 0; i < 6; ++i)
        if (CShot* shot = s.HeldShots[i]) shot->ResetTimer();
      mk::FxAuto(this, 358, p->Status.Position, &p->Status.Rotation);
      mk::FxAuto(this, 11, p->Status.Position, &p->Status.Rotation);
      s.MovePhase = 6;
      s.MoveTimer = 0.0f;
      s.MoveOnce = 0;
      StopLoopSound();
      return 0;
    }
    case 6: {
      // The camera switches views once 1.2 s have passed.
      if (s.MoveTimer <= 1.2f)
        mk::Orbit(this, 6, -18, -34, CVector3(2.6f, 5.8f, 1.2f), 1);
      else
        mk::Orbit(this, 6, -28, -142, CVector3(0, 5.8f, -0.2f), 1);
      s.MoveTimer += mk::Dt();
      if (s.MoveTimer >= 1.8f) {
        // On the first frame at or past 1.8 s, MoveOnce is 0 after phase 5, so opening 364 plays
        // even while slot 7 still holds 363. Later frames refresh loop 365.
        if (mk::SlotEmpty(this, 7) || s.MoveOnce == 0) {
          mk::HeldSound(this, 45, mk::BonePointRef(this, 0));
          mk::FxSlot(this, 7, 364, s.Position, &s.Rotation, 0, 0, false);
          s.MoveOnce += 1;
          mk::Voice(this, 41);
        } else {
          mk::RefreshSlot(this, 7, 365, s.Position, &s.Rotation, 0, 0);
        }
      }
      // The final shot comes at 3.8 s, into held slot 0.
      if (s.MoveTimer < 3.8f) return 0;
      ChangeAnimation(Motion[90], 0, 1);
      const CVector3 muzzle = Muzzle(this);
      if (!Target) return 1;
      const CVector3 from = mk::ShotStart(muzzle);
      const CVector3 aim = mk::AimWithin(this, muzzle, 45.0f);
      s.HeldShots[0] = SpawnShot(&from, &aim, 0.0f, 97, this, Target, -1);
      ShotSounds(this);
      s.MovePhase = 7;
      s.MoveTimer = 1.6f;
      s.MoveOnce = 0;
      return 0;
    }
    default: {
      if (p) {
        mk::Orbit(this, 9, 8, -40, CVector3(4, 3.8f, -4), 1);
        s.MoveTimer2 += mk::Dt();
        mk::Shake(0.1f);
        CShot* beam = s.HeldShots[0];
        // The same 0.2 s limit on hit flashes as in the volley phase.
        if (beam && beam->TestHitChara(p, 0) && s.MoveTimer2 >= 0.2f) {
          s.MoveTimer2 = 0.0f;
          mk::FxAuto(this, 10, mk::HitSphere(p, 1));
        }
        s.MoveTimer -= mk::Dt();
        if (s.MoveTimer > 0.0f) return 0;
        // When the beam's 1.6 s ends: the last camera view, the beam's timer reset, and a type-100
        // shot and a direct hit at the captive's chest.
        mk::Orbit(this, 36, -30, -125, CVector3(2.4f, 3.5f, 20), 1, p);
        if (CShot* last = s.HeldShots[0]) last->ResetTimer();
        StopLoopSound();
        const CVector3 chest = mk::HitSphere(p, 1);
        SpawnShot(&chest, nullptr, 200.0f, 100, this, Target, -1);
        mk::DirectHit(p, 400, 200.0f, Unit(Toward(this, p), YawFacing(this)), 10, this);
        // MoveTimer restarts at 1.2. The lower branch, taken on frames when mk::Captive gives no
        // captive, counts it down, darkening out from 0.3.
        s.MoveTimer = 1.2f;
        mk::RemoveSlot(this, 5);
        mk::FxAuto(this, 51, s.Position, &s.Rotation);
        mk::RemoveSlot(this, 6);
        mk::RemoveSlot(this, 7);
        return 0;
      }
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer <= 0.3f) mk::DarkenOutReached(this);
      if (s.MoveTimer > 0.0f) return 0;
      // The base form comes back before the success is reported.
      mk::FormChange(this, kVelissex, false);
      mk::Anim(this, 0);
      mk::SucceedSuper(this, 1);
      return 1;
    }
  }
}
