// Quoma's moves: 35 the units sent out in a ring, 36 a charged beam the player steers, 37 a
// barrier (full charge only), 38 a beam with the units' beams and a burst of shots at its tip,
// 39 the finisher (a companion, a binding shot, a swap, two throws and a combo of beams). Only
// SpecialMove35..39 and file-local helpers live here.
#include "game/battle/shot.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_util.h"
#include "game/moves/move_kit.h"

namespace mk = movekit;

namespace {

// Selector handed to effects placed at bone point 0, the point the code calls the hand. Moves 36
// and 38 pass it with BonePoint(c, 0).
constexpr uint8_t kBone0Selector = 5;
// Selector for the charge flicker that move 37 places at hit sphere 1.
constexpr uint8_t kSphere1Selector = 22;
// Selector for the orb effect in slot 5, used only by Orb.
constexpr uint8_t kOrbSelector = 30;
// Unit i's charge effect uses selector 66 + i, so unit 0 gets 66 and unit 2 gets 68. It pairs with
// slot kFirstUnitSlot + i.
constexpr uint8_t kFirstMuzzleSelector = 66;
// Unit i's effect slot is 7 + i (unit 0 in slot 7, unit 3 in slot 10), while its beam sits in
// HeldShots[1 + i]. Slots 5 and 6 stay free for the orb and the hand glow.
constexpr uint8_t kFirstUnitSlot = 7;
// Written to ActionState when move 39 leaves phase 2 for the swap.
constexpr uint8_t kFinisherState = 14;
// Summon entry for move 39's companion, which is read back from Status.Summon[0].
constexpr uint8_t kCompanionEntry = 3;
// Combo hits that move 39's beams must land before the closing shot 100 is spawned.
constexpr uint8_t kComboLimit = 14;
// Pacing interval for the effects gated by mk::Every in this file.
constexpr float kPeriod = 0.15f;

// Normalizing a zero vector would divide by a zero length, so the fallback is returned instead.
// Unit((0,0,0), f) gives f, and Unit((3,0,4), f) gives (0.6, 0, 0.8).
CVector3 Unit(const CVector3& d, const CVector3& fallback) { return d.Length() > 0.0f ? d.Normalized() : fallback; }

// Entries at or past kMotionCount are ignored rather than indexing past Motion, so a bad entry
// leaves the current animation running.
void AnimOf(CChara* who, uint8_t entry) {
  if (entry < kMotionCount) who->ChangeAnimation(who->Motion[entry], 0, 0);
}

// Each shot here starts from mk::ShotStart of the given point. Callers keep the returned pointer
// in HeldShots so they can test or end the shot later.
CShot* Fire(CChara* c, uint8_t type, const CVector3& from, const CVector3* dir, float value, CChara* target) {
  const CVector3 start = mk::ShotStart(from);
  return SpawnShot(&start, dir, value, type, c, target, -1);
}

// The casting camera of moves 35 and 37: it pulls back and drops over 0.3 s.
void CastCamera(CChara* c, float t) {
  // At t = 0 the z offset is -5 and the fourth argument 0.5; at t = 0.2 they are -7.6 and 0.16.
  // From t = 0.3 they hold at -9 and 0, next to the -8.9 and -0.01 the ramp reaches, so the switch
  // barely jumps.
  const bool early = t < 0.3f;
  mk::CameraOffset(c, CVector3(0, 0, early ? -5.0f - 13.0f * t : -9.0f), 10.0f, c->Status.Rotation.y + 15.0f,
                   early ? 0.5f - 1.7f * t : 0.0f, 0);
}

// Camera for move 36's beam, used on the firing frame and on each frame of the hold so both views
// match.
void BeamOrbit(CChara* c) { mk::Orbit(c, 16, -20, 25, CVector3(-4.4f, 4.5f, -4.5f), 1); }

void Sparkle(CChara* c) {
  // Effect 24 follows bone point 0 through kBone0Selector and is started once per kPeriod while
  // this is called.
  if (mk::Every(c, kPeriod)) mk::FxFollow(c, 24, mk::BonePoint(c, 0), nullptr, kBone0Selector, mk::kNone);
}

void UnitsHome(CChara* c) {
  // With no RemoteUnits array no unit is commanded. Otherwise each index 0 .. RemoteUnitCount-1
  // gets command 2 with last argument 1.
  const uint8_t n = c->Status.RemoteUnits ? c->RemoteUnitCount : 0;
  for (uint8_t i = 0; i < n; ++i) c->CommandRemoteUnit(nullptr, nullptr, nullptr, 2, i, 1);
}

// The units a loop may visit that keeps unit i in moveShots entry 1 + i and slot 7 + i.
uint8_t Units(const CChara* c) { return mk::UnitLoopCount(c, 1, kFirstUnitSlot); }

// Ends the shots in entries 0 .. the unit count.
void EndBeams(CChara* c) {
  CharaStatus& s = c->Status;
  // The loop runs to n inclusive because entry 0 is the main beam and entries 1..n are the units'
  // beams. With 3 units, entries 0-3 are ended.
  const uint8_t n = Units(c);
  for (uint8_t k = 0; k <= n; ++k)
    if (CShot* shot = s.HeldShots[k]) {
      // The timer is reset and the entry nulled, so no later phase tests or ends the same shot
      // again.
      shot->ResetTimer();
      s.HeldShots[k] = nullptr;
    }
}

// The orb in slot 5 at hit sphere 9 (or bone point 25), its loop once the opening has played.
void Orb(CChara* c) {
  CharaStatus& s = c->Status;
  // The orb is placed at hit sphere 9 on every call, so it moves with the body.
  const CVector3 at = mk::HitSphere(c, 9);
  // The opening effect 195 plays on the first call, and later calls refresh loop 196 in the same
  // slot.
  if (mk::SlotEmpty(c, 5))
    mk::FxSlot(c, 5, 195, at, &s.Rotation, kOrbSelector, 0, false);
  else
    mk::RefreshSlot(c, 5, 196, at, &s.Rotation, kOrbSelector, 0);
}

// ---- move 36 ----

void KeepGlows(CChara* c) {
  // Keeps slot 6 (loop 191) and slot 5 (loop 185) alive at the hand through move 36's charge and
  // wind-up. FireBeam removes slot 6, and phase 3's end removes slot 5.
  CharaStatus& s = c->Status;
  const CVector3 hand = mk::BonePoint(c, 0);
  mk::RefreshSlot(c, 6, 191, hand, &s.Rotation, kBone0Selector, 0);
  mk::RefreshSlot(c, 5, 185, hand, &s.Rotation, kBone0Selector, 0);
}

void FireBeam(CChara* c) {
  CharaStatus& s = c->Status;
  // The charge loop is stopped before the firing sound and the held beam sound 28 start.
  c->StopLoopSound();
  mk::RemoveSlot(c, 6);
  const CVector3 hand = mk::BonePoint(c, 0);
  mk::Sound(c, 25, hand);
  mk::HeldSound(c, 28, mk::BonePointRef(c, 0));
  // The beam starts 8 along the fighter's turned -z axis, measured from the hand.
  const CVector3 from = mk::Turned(c, CVector3(0, 0, -8)) + hand;
  const CVector3 dir = mk::AimWithin(c, hand, 15.0f);
  // The charge time rides on the shot as its value. The pointer is kept so that phase 3 can drop
  // it.
  s.HeldShots[0] = Fire(c, 41, from, &dir, s.MoveChargeTime, nullptr);
  s.MovePhase = 3;
  // The hold lasts twice the charge plus one second: a full charge of 1 gives 3 s, and a charge of
  // 0.4 gives 1.8 s.
  s.MoveTimer = 2.0f * s.MoveChargeTime + 1.0f;
  BeamOrbit(c);
  mk::Voice(c, 26);
}

// ---- move 38 ----

void UnitCharges(CChara* c) {
  CharaStatus& s = c->Status;
  const uint8_t n = Units(c);
  for (uint8_t i = 0; i < n; ++i) {
    const RemoteUnit& u = s.RemoteUnits[i];
    // Only units whose Order is 8 show a charge. The others are skipped and get no slot.
    if (u.Order != 8) continue;
    const uint8_t slot = uint8_t(kFirstUnitSlot + i), sel = uint8_t(kFirstMuzzleSelector + i);
    // The first frame opens effect 198 at the unit's muzzle, and later frames refresh loop 200
    // there.
    if (mk::SlotEmpty(c, slot))
      mk::FxSlot(c, slot, 198, u.MuzzlePoint, &s.Rotation, sel, 0, false);
    else
      mk::RefreshSlot(c, slot, 200, u.MuzzlePoint, &s.Rotation, sel, 0);
  }
}

void FireBeams(CChara* c) {
  CharaStatus& s = c->Status;
  // Slot 6, the hand glow, goes first. Each firing unit's own slot is removed in the loop below.
  mk::RemoveSlot(c, 6);
  c->StopLoopSound();
  const CVector3 hand = mk::BonePoint(c, 0);
  mk::Sound(c, 25, hand);
  mk::HeldSound(c, 28, mk::BonePointRef(c, 0));
  const CVector3 fwd = mk::Facing(c);
  // The main beam (type 42) goes straight along the fighter's facing, not toward the target, and
  // carries no charge value.
  s.HeldShots[0] = Fire(c, 42, mk::Turned(c, CVector3(0, 0, -8)) + hand, &fwd, 0.0f, nullptr);
  const uint8_t n = Units(c);
  for (uint8_t i = 0; i < n; ++i) {
    const RemoteUnit& u = s.RemoteUnits[i];
    if (u.Order != 8) continue;
    mk::RemoveSlot(c, uint8_t(kFirstUnitSlot + i));
    // Unit beams (type 43) share the main beam's direction and land in entry 1 + i, the layout
    // EndBeams relies on. Units not at Order 8 leave their entry as it was.
    s.HeldShots[1 + i] = Fire(c, 43, u.MuzzlePoint, &fwd, 0.0f, nullptr);
  }
  mk::Orbit(c, 19, 15, 30, CVector3(-5.8f, 4.5f, -7), 1);
}

// The burst at the main beam's tip: 25 shots turned by three draws each, aimed at a fighter
// drawn from the list. A list of count 0 is no list (the draw would divide by zero).
void Burst(CChara* c, CChara** charas, uint8_t count) {
  CharaStatus& s = c->Status;
  c->StopLoopSound();
  // One second for move 38's closing phase to count down.
  s.MoveTimer = 1.0f;
  mk::RemoveSlot(c, 5);
  mk::FxAuto(c, 197, s.Position, &s.Rotation);
  // The units are sent home on the same frame as the burst.
  UnitsHome(c);
  // With no main beam kept there is no tip, so no burst shot spawns. The beams are still ended and
  // the voice still plays.
  if (CShot* beam = s.HeldShots[0]) {
    // The tip is the beam's position plus one Step.
    const CVector3 tip = beam->Position + beam->Step;
    mk::FxAuto(c, 202, tip);
    CVector3 v(0, 1, 0);
    CChara* target = nullptr;
    // v starts straight up, and each set of draws turns the previous v rather than a fresh one, so
    // the 25 directions compound. Each shot starts 5 along v from the tip and flies along v.
    for (int k = 0; k < 25; ++k) {
      const int z = GameRandom() % 360;
      const int y = GameRandom() % 360;
      const int x = GameRandom() % 360;
      CMatrix turn;
      turn.SetRotationZXYf(float(x), float(y), float(z));
      v = v.Transform(turn);
      // Without a list every shot has a null target. With one, each shot draws its own fighter.
      if (charas && count > 0) target = charas[GameRandom() % count];
      Fire(c, 44, tip + v * 5.0f, &v, 0.0f, target);
    }
  }
  // Runs after the burst has read HeldShots[0]'s tip. Ending the beams first would leave no beam
  // to burst from.
  EndBeams(c);
  mk::Voice(c, 30);
}

// ---- move 39 ----

CChara* Companion(const CChara* c) { return c->Status.Summon[0]; }

int Abandon(CChara* c) {
  // Returning 1 lets every caller end move 39 with `return Abandon(c)` once the companions are
  // released.
  mk::ReleaseSummons(c);
  return 1;
}

// The direct camera of phases 0 and 1: beside the fighter, pushed 12 back from the target.
void DirectCamera(CChara* c) {
  // Without a target the event camera is left as it is.
  if (!c->Target) return;
  EventCamera& cam = c->Status.EventCamera;
  const CVector3 look = mk::BodyPoint(c->Target);
  // The eye starts 6 to the side and 4.6 up, in the fighter's turned frame.
  CVector3 eye = c->Status.Position + mk::Turned(c, CVector3(6, 4.6f, 0));
  // The eye is pushed 12 further from the target along the target-to-eye line. If the eye sits on
  // the target point, the push falls back to +z.
  eye += Unit(eye - look, CVector3(0, 0, 1)) * 12.0f;
  cam.Eye = eye;
  cam.Target = look;
  cam.Up = CVector3(0, 1, 0);
  cam.Active = 1;
}

CameraKey Key(float d, float p, float y, const CVector3& o, float t) {
  CameraKey k;
  k.Distance = d, k.Pitch = p, k.Yaw = y, k.Offset = o, k.UpFollows = 1, k.Time = t;
  return k;
}

void KeyCamera(CChara* c, float t) {
  // From key time 0 to 1 the distance falls from 40 to 9 and the yaw swings from 20 to 135, with
  // the pitch held at 4.
  const CameraKey keys[2] = {Key(40, 4, 20, CVector3(-0.8f, 4, -16.7f), 0), Key(9, 4, 135, CVector3(-0.9f, 5, -5.8f), 1)};
  mk::KeyCamera(c, keys, 2, t);
}

// The thrown shots that reach the caster flash on her.
void ShotCheck(CChara* c) {
  CharaStatus& s = c->Status;
  // Entries 0 and 1 hold the two thrown shots of phases 4 and 5. This function only tests them and
  // never clears them.
  for (int k = 0; k < 2; ++k) {
    CShot* shot = s.HeldShots[k];
    if (!shot || !shot->TestHitChara(c, 0)) continue;
    // Each hit briefly holds the camera and flashes effect 181 at the fighter's hit sphere 1.
    mk::HoldCamera(c, 0.2f);
    mk::FxAuto(c, 181, mk::HitSphere(c, 1), &s.Rotation);
  }
}

// Phase 0: the companion appears and fires the binding shot. 1 when the move ends.
int CallCompanion(CChara* c) {
  CharaStatus& s = c->Status;
  mk::Anim(c, 0);
  mk::DarkenIn(c);
  DirectCamera(c);
  // The first frame only summons and returns, so the companion is read from Summon[0] from the
  // next frame on.
  if (s.MoveOnce == 0) {
    mk::Summon(c, kCompanionEntry, s.Position + mk::Turned(c, CVector3(10, 0, 0)), 0);
    s.MoveOnce = 1;
    return 0;
  }
  CChara* sc = Companion(c);
  // If the summon did not appear, the move ends.
  if (!sc) return Abandon(c);
  sc->Target = c->Target;
  sc->FaceTarget();
  // MoveTimer counts up from 0 here: motion 47 plays for the first second and motion 48 after it.
  s.MoveTimer += mk::Dt();
  AnimOf(sc, s.MoveTimer < 1.0f ? 47 : 48);
  // The shot fires on the first frame past 1 s on which AnimWithin(sc, 0.23f) holds.
  if (s.MoveTimer < 1.0f || !mk::AnimWithin(sc, 0.23f)) return 0;
  const CVector3 hand = mk::BonePoint(sc, 0);
  mk::Sound(c, 24, hand);
  mk::Voice(c, 34);
  const CVector3 dir = mk::AimWithin(sc, hand, 45.0f);
  // The binding shot (type 33) starts at the companion's hand and is given the fighter's target.
  s.HeldShots[0] = Fire(c, 33, hand, &dir, 0.0f, c->Target);
  s.MovePhase = 1;
  // Three seconds for the bind to take, counted down in AwaitBind.
  s.MoveTimer = 3.0f;
  return 0;
}

int AwaitBind(CChara* c) {
  CharaStatus& s = c->Status;
  DirectCamera(c);
  s.MoveTimer -= mk::Dt();
  // A captive means the binding shot took hold. The fighter then waits 0.4 s on MoveTimer2 before
  // raising the wall and moving to phase 2.
  if (mk::Captive(c)) {
    mk::Orbit(c, 14, 12, 180, CVector3(-6, 4.6f, 0), 1);
    s.MoveTimer2 += mk::Dt();
    mk::Anim(c, 0);
    if (s.MoveTimer2 < 0.4f) return 0;
    s.MovePhase = 2;
    // Prepare counts MoveTimer up from 0.
    s.MoveTimer = 0.0f;
    c->RaiseMagicWall();
    mk::Voice(c, 31);
    return 0;
  }
  // The move keeps waiting while the shot exists and time is left. A vanished shot, or a timer at
  // zero, ends the move.
  if (s.HeldShots[0] && s.MoveTimer > 0.0f) return 0;
  // A shot still flying at the time limit is destroyed and its entry nulled before giving up.
  if (CShot* shot = s.HeldShots[0]) {
    s.HeldShots[0] = nullptr;
    shot->Destroy();
  }
  return Abandon(c);
}

void Prepare(CChara* c, CChara* sc) {
  CharaStatus& s = c->Status;
  // The companion is optional here. It is turned toward the fighter's facing when present, and the
  // timing below runs either way.
  if (sc) {
    AnimOf(sc, 0);
    mk::TurnToward(sc, mk::Facing(c), 360.0f);
  }
  mk::Orbit(c, 14, 12, 180, CVector3(-6, 4.6f, 0), 1);
  s.MoveTimer += mk::Dt();
  // Nothing further happens for the first 2.5 s.
  if (s.MoveTimer < 2.5f) return;
  // Effect 181 opens once in slot 5 beside the fighter, together with the voice. The phase then
  // waits for that effect to finish.
  if (mk::SlotEmpty(c, 5)) {
    mk::FxSlot(c, 5, 181, s.Position + mk::Turned(c, CVector3(6, 4.6f, 0)), &s.Rotation, mk::kNone, mk::kNone,
               false);
    mk::Voice(c, 32);
  }
  if (!mk::SlotFinished(c, 5)) return;
  mk::RemoveSlot(c, 5);
  s.MovePhase = 3;
  s.MoveTimer = 0.0f;
  // ActionState becomes kFinisherState as the swap starts.
  s.ActionState = kFinisherState;
}

// Phase 3: the companion fades out and back in behind the fighter while she closes in.
void Swap(CChara* c, CChara* p, CChara* sc) {
  CharaStatus& s = c->Status;
  CharaStatus& v = sc->Status;
  const float dt = mk::Dt();
  p->FaceTarget();
  c->FaceTarget();
  mk::Orbit(c, 12, 15, 155, CVector3(0, 4.8f, -1.1f), 1);
  // DashAngle serves as a flag here. It is non-negative while the companion fades out and is set
  // to -1 once the companion has been moved, after which the fade-in below runs.
  if (v.Opacity > 0.0f && v.DashAngle >= 0.0f) {
    const CVector3 toward = p->Status.Position - s.Position;
    const CVector3 n = Unit(toward, mk::Facing(c));
    mk::Anim(c, 7);
    // The fighter steps toward the captive at MoveSpeed until she is within its Radius plus 10.2,
    // then stands.
    if (toward.Length() >= p->Radius + 10.2f) s.Position += n * (c->MoveSpeed * dt);
    // Opacity drops by 2.5 per second, so it goes from 1 to 0 in 0.4 s.
    v.Opacity -= 2.5f * dt;
    AnimOf(sc, 14);
    if (v.Opacity > 0.0f) return;
    v.Opacity = 0.0f;
    // Once invisible, the companion is placed 45 back from the fighter, on the side away from the
    // captive, with the fighter's rotation.
    v.Position = s.Position - n * 45.0f;
    v.Rotation = s.Rotation;
    v.DashAngle = -1.0f;
    mk::Anim(c, 67);
    mk::UnitsRing(c, 10, 4, 5);
    return;
  }
  // The fade-in also takes 0.4 s at 2.5 per second. At 1 the companion takes motion 67 and phase 4
  // begins.
  v.Opacity += 2.5f * dt;
  if (v.Opacity < 1.0f) return;
  v.Opacity = 1.0f;
  AnimOf(sc, 67);
  s.MovePhase = 4;
  s.MoveTimer = 0.0f;
}

// Phases 4 and 5: the companion throws a shot at the fighter each.
void Throw(CChara* c, CChara* sc) {
  CharaStatus& s = c->Status;
  const bool first = s.MovePhase == 4;
  Orb(c);
  s.MoveTimer += mk::Dt();
  // The throw motion (70 for the first throw, 73 for the second) starts after 1 s.
  if (s.MoveTimer >= 1.0f) {
    const uint8_t entry = first ? 70 : 73;
    // The voice plays only on the frame motion 70 replaces another animation.
    if (first && entry < kMotionCount && sc->Animation != sc->Motion[entry]) mk::Voice(c, 36);
    AnimOf(sc, entry);
  }
  mk::Orbit(c, 16, -20, 25, CVector3(-4.4f, 4.5f, -4.5f), 1, sc);
  ShotCheck(c);
  // The shot leaves once the motion reaches AnimWithin 0.2, after the 1 s wait.
  if (s.MoveTimer < 1.0f || !mk::AnimWithin(sc, 0.2f)) return;
  const CVector3 from = mk::BonePoint(sc, first ? 1 : 0);
  mk::Sound(c, 53, from);
  // Both throws aim at the fighter's own hit sphere 1, falling back to her facing if that point
  // coincides with the start.
  const CVector3 d = Unit(mk::HitSphere(c, 1) - from, mk::Facing(c));
  if (first) {
    s.HeldShots[0] = Fire(c, 46, from, &d, 0.0f, nullptr);
    mk::Voice(c, 35);
    // The clock is set to 0.6, so the second throw starts 0.4 s later rather than a full second.
    s.MoveTimer = 0.6f;
  } else {
    s.HeldShots[1] = Fire(c, 46, from, &d, 0.0f, nullptr);
    // Catch counts its key camera from 0.
    s.MoveTimer = 0.0f;
  }
  // Phase 4 goes to 5, and phase 5 goes to 6.
  s.MovePhase = uint8_t(s.MovePhase + 1);
}

// Phase 6: the thrown shots taken in, then the key camera.
void Catch(CChara* c) {
  CharaStatus& s = c->Status;
  bool flying = false;
  // Each entry that still holds a shot keeps the camera held and is tested against the fighter.
  // The phase waits while either entry holds one.
  for (int k = 0; k < 2; ++k) {
    CShot* shot = s.HeldShots[k];
    if (!shot) continue;
    mk::HoldCamera(c, 0.2f);
    if (shot->TestHitChara(c, 0)) mk::FxAuto(c, 181, mk::HitSphere(c, 1), &s.Rotation);
    flying = flying || s.HeldShots[k];
  }
  if (flying) return;
  // The key camera runs from 0 to 0.6 here, and FireCombo carries on from 0.6.
  KeyCamera(c, s.MoveTimer);
  s.MoveTimer += mk::Dt();
  if (s.MoveTimer < 0.6f) return;
  s.MovePhase = 7;
  // MoveTimer is left at 0.6 rather than 0, so FireCombo's wait to 2.1 adds 1.5 s more on the same
  // camera clock.
  s.MoveTimer = 0.6f;
  mk::Voice(c, 33);
  mk::UnitsRing(c, 11, -6, 7);
}

void FireCombo(CChara* c, CChara* p) {
  CharaStatus& s = c->Status;
  s.MoveTimer += mk::Dt();
  KeyCamera(c, s.MoveTimer);
  if (s.MoveTimer < 2.1f) return;
  const CVector3 hand = mk::BonePoint(c, 0);
  mk::Sound(c, 25, hand);
  mk::HeldSound(c, 28, mk::BonePointRef(c, 0));
  const CVector3 from = mk::Turned(c, CVector3(0, 0, -8)) + hand;
  // The main beam (type 47) aims at the captive's body point from 8 ahead of the hand.
  const CVector3 d = Unit(mk::BodyPoint(p) - from, mk::Facing(c));
  s.HeldShots[0] = Fire(c, 47, from, &d, 0.0f, nullptr);
  const uint8_t n = Units(c);
  for (uint8_t i = 0; i < n; ++i) {
    const RemoteUnit& u = s.RemoteUnits[i];
    // Units at Order 8 fire type 48 along the same direction d, so their beams run parallel to the
    // main one.
    if (u.Order == 8) s.HeldShots[1 + i] = Fire(c, 48, u.MuzzlePoint, &d, 0.0f, nullptr);
  }
  s.MovePhase = 8;
  // Combo's phase clock starts at 0.
  s.MoveTimer = 0.0f;
}

// Phase 8 with both present: the combo (the phase clock waits while it runs), shot 100 at 14,
// the closing hit a second later.
void Combo(CChara* c, CChara* p) {
  CharaStatus& s = c->Status;
  mk::Shake(0.12f);
  // While the main beam exists and fewer than 14 hits have landed, the phase clock waits.
  if (s.HeldShots[0] && s.ComboCount < kComboLimit) {
    mk::Orbit(c, 19, 15, 30, CVector3(-5.8f, 4.5f, -7), 1);
    s.MoveTimer2 += mk::Dt();
    // At most one combo hit lands per 0.12 s, so 14 hits take at least 1.68 s.
    if (s.MoveTimer2 < 0.12f) return;
    const uint8_t n = Units(c);
    // Entries 0 through the unit count are tested, and the first that touches the captive scores
    // the hit. MoveTimer2 restarts only on a hit, so after a miss the test repeats every frame.
    for (uint8_t k = 0; k <= n; ++k) {
      CShot* shot = s.HeldShots[k];
      if (!shot || !shot->TestHitChara(p, 0)) continue;
      s.ComboCount += 1;
      s.ComboTimer = 1.2f;
      s.MoveTimer2 = 0.0f;
      p->ChangeAnimation(p->Motion[23], 0, 1);
      mk::FxAuto(c, 10, p->Status.Position);
      break;
    }
    return;
  }
  // The beam is present here only once the limit is met. EndBeams nulls entry 0, so shot 100
  // spawns just once.
  if (s.HeldShots[0] && s.ComboCount >= kComboLimit) {
    EndBeams(c);
    const CVector3 at = p->Status.Position;
    SpawnShot(&at, nullptr, 200.0f, 100, c, c->Target, -1);
  }
  // This point is reached once the beam is gone, whether through the limit or not.
  const float t = s.MoveTimer += mk::Dt();
  // The orbit distance grows from 27 at t = 0 to 36 at t = 0.5 and holds there.
  mk::Orbit(c, t <= 0.5f ? 27.0f + 18.0f * t : 36.0f, -30, -125, CVector3(2.4f, 3.5f, 20), 1, p);
  if (t < 1.0f) return;
  const CVector3 fwd = mk::Facing(c);
  // At 1 s the captive takes the closing hit along the fighter's facing.
  p->StartHitReaction(400, 200.0f, &fwd, 10, c, 0);
  // A hit refused would leave the captive held for good.
  mk::ReleaseCaptive(c);
}

}  // namespace

int CChara::SpecialMove35() {
  CharaStatus& s = Status;
  mk::Anim(this, 66);
  s.MoveTimer += mk::Dt();
  CastCamera(this, s.MoveTimer);
  if (s.MoveOnce == 0) {
    mk::Voice(this, 23);
    s.MoveOnce = 1;
  }
  // At 0.6 s, once (MovePhase marks it), effect 28 and sound 24 play at the hand and UnitsRing
  // sends the units out at the fighter's Radius.
  if (s.MoveTimer >= 0.6f && s.MovePhase == 0) {
    const CVector3 hand = mk::BonePoint(this, 0);
    mk::FxAuto(this, 28, hand);
    mk::Sound(this, 24, hand);
    mk::UnitsRing(this, 4, Radius, 3);
    s.MovePhase = 1;
  } else if (s.MoveTimer >= 0.9f) {
    mk::SucceedNormal(this, 0);
    return 1;
  }
  return 0;
}

int CChara::SpecialMove36() {
  CharaStatus& s = Status;
  // The hand point is recomputed each frame and shared by every phase.
  const CVector3 hand = mk::BonePoint(this, 0);
  switch (s.MovePhase) {
    case 0:
      mk::Anim(this, 67);
      mk::ChargeBlock(this);
      // The first frame opens effect 184 and plays the voice, and later frames refresh loop 185.
      if (mk::SlotEmpty(this, 5)) {
        mk::FxSlot(this, 5, 184, hand, &s.Rotation, kBone0Selector, 0, false);
        mk::Voice(this, 25);
      } else {
        mk::RefreshSlot(this, 5, 185, hand, &s.Rotation, kBone0Selector, 0);
      }
      FaceTarget();
      // Phase 0 lasts until the animation finishes or the button is released, whichever comes
      // first.
      if (!mk::AnimFinished(this) && !mk::Released(this)) return 0;
      mk::HeldSound(this, 45, mk::BonePointRef(this, 0));
      // Slot 6 opens effect 190, which KeepGlows later keeps alive as loop 191.
      mk::FxSlot(this, 6, 190, hand, &s.Rotation, kBone0Selector, 0, false);
      s.MovePhase = 1;
      return 0;
    case 1:
      mk::Anim(this, 67);
      mk::ChargeBlock(this);
      KeepGlows(this);
      FaceTarget();
      Sparkle(this);
      if (!mk::Released(this)) return 0;
      s.MovePhase = 2;
      s.MoveTimer = 0.0f;
      return 0;
    case 2: {
      // Turns toward the target at a rate of 420.
      if (Target) mk::TurnToward(this, Target->Status.Position - s.Position, 420.0f);
      mk::DarkenIn(this);
      const float t = s.MoveTimer;
      const bool full = mk::Charged(this);
      // On a full charge the camera ramp runs 0.6 s at 13 and 1.7 per second; on a partial one it
      // runs 0.3 s at 26 and 3.4. Both reach z = -1 - 7.8 = -8.8 and about -0.02, then snap to -9
      // and 0.
      const float rise = full ? 13.0f : 26.0f, lift = full ? 1.7f : 3.4f, until = full ? 0.6f : 0.3f;
      const bool early = t < until;
      mk::CameraOffset(this, CVector3(0, 0, early ? -1.0f - rise * t : -9.0f), 10.0f, s.Rotation.y + 65.0f,
                       early ? 1.0f - lift * t : 0.0f, 1);
      Sparkle(this);
      KeepGlows(this);
      s.MoveTimer += mk::Dt();
      // A full charge fires at 0.6 s; a partial one fires at 0.45 s, 0.15 s after its camera has
      // settled.
      if (s.MoveTimer < (full ? 0.6f : 0.45f)) return 0;
      FireBeam(this);
      return 0;
    }
    case 3:
      mk::Shake(0.08f);
      if (mk::Every(this, kPeriod)) mk::FxAuto(this, 45, s.Position, &s.Rotation);
      BeamOrbit(this);
      s.MoveTimer -= mk::Dt();
      // Phase 3 holds for the time FireBeam set.
      if (s.MoveTimer > 0.0f) return 0;
      StopLoopSound();
      // The entry is only dropped here; this function does not end the shot itself.
      s.HeldShots[0] = nullptr;
      // Slot 5 closes with effect 186 at the hand if it still holds an effect.
      if (mk::SlotHolds(this, 5)) {
        mk::RemoveSlot(this, 5);
        mk::FxAuto(this, 186, hand, &s.Rotation);
      }
      s.MovePhase = 4;
      // A 0.6 s fade-out comes before success.
      s.MoveTimer = 0.6f;
      return 0;
    default:
      FadeOutDarkening();
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      mk::SucceedNormal(this, 1);
      return 1;
  }
}

int CChara::SpecialMove37() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0:
      mk::ChargeBlock(this);
      if (mk::Every(this, kPeriod))
        mk::FxFollow(this, 24, mk::HitSphere(this, 1), nullptr, kSphere1Selector, mk::kNone);
      if (!mk::Released(this)) return 0;
      // Released below full charge, the move ends with 1 at once, so only a full charge raises the
      // barrier.
      if (!mk::Charged(this)) return 1;
      mk::Voice(this, 27);
      s.MovePhase = 1;
      return 0;
    case 1:
      mk::Anim(this, 68);
      s.MoveTimer += mk::Dt();
      CastCamera(this, s.MoveTimer);
      if (s.MoveTimer < 0.3f) return 0;
      // At 0.3 s the units go out, and the camera holds still through phase 2.
      mk::UnitsRing(this, 10, -4, 5);
      s.MovePhase = 2;
      s.MoveTimer = 0.0f;
      return 0;
    case 2:
      s.MoveTimer += mk::Dt();
      mk::CameraOffset(this, CVector3(0, 0, -9), 10.0f, s.Rotation.y + 15.0f, 0.0f, 0);
      if (s.MoveTimer < 0.4f) return 0;
      // The barrier effect 195 opens in slot 5 after a further 0.4 s.
      mk::FxSlot(this, 5, 195, s.Position, &s.Rotation, 0, 0, false);
      // The guard record set here stays for the 5 s of the last phase. Nothing in this function
      // clears it.
      s.Guard.Kind = 4;
      s.Guard.Arc = 90.0f;
      s.Guard.Radius = 10.0f;
      s.Guard.Offset = CVector3(0, 5, -4.5f);
      s.MovePhase = 3;
      s.MoveTimer = 5.0f;
      mk::CameraOff(this);
      s.StateTimer = 0.0f;
      return 0;
    default:
      // Loop 196 plays each frame until the 5 s run out. Then closing effect 197 plays and the
      // units are called home.
      mk::RefreshSlot(this, 5, 196, s.Position, &s.Rotation, 0, 0);
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      mk::RemoveSlot(this, 5);
      mk::FxAuto(this, 197, s.Position, &s.Rotation);
      UnitsHome(this);
      mk::SucceedNormal(this, 2);
      return 1;
  }
}

int CChara::SpecialMove38(CChara** charas, uint8_t count) {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0:
      mk::Anim(this, 67);
      FaceTarget();
      mk::DarkenIn(this);
      // The ring and the voice happen once, on the first frame.
      if (s.MoveOnce == 0) {
        s.MoveOnce = 1;
        mk::UnitsRing(this, 11, -6, 7);
        mk::Voice(this, 28);
      }
      mk::Orbit(this, 37, -20, 150, CVector3(-0.5f, 4.8f, -10.5f), 1);
      // The orb starts only once the opening animation finishes, and 0.6 s then pass before phase
      // 1.
      if (!mk::AnimFinished(this)) return 0;
      Orb(this);
      s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 0.6f) return 0;
      s.MovePhase = 1;
      s.MoveTimer = 0.0f;
      mk::HeldSound(this, 45, mk::BonePointRef(this, 0));
      return 0;
    case 1: {
      FaceTarget();
      // The camera orbits for the first 0.8 s of the 4.2 s charge and is then turned off.
      if (s.MoveTimer < 0.8f)
        mk::Orbit(this, 37, -20, 150, CVector3(-0.5f, 4.8f, -10.5f), 1);
      else
        mk::CameraOff(this);
      const CVector3 hand = mk::BonePoint(this, 0);
      // Slot 6 opens glow 190, then loops 191.
      if (mk::SlotEmpty(this, 6))
        mk::FxSlot(this, 6, 190, hand, &s.Rotation, kBone0Selector, 0, false);
      else
        mk::RefreshSlot(this, 6, 191, hand, &s.Rotation, kBone0Selector, 0);
      UnitCharges(this);
      s.MoveTimer += mk::Dt();
      // The beams fire at 4.2 s, and the screen shakes for the following 1.5 s until the burst.
      if (s.MoveTimer < 4.2f) return 0;
      FireBeams(this);
      s.MovePhase = 2;
      s.MoveTimer = 1.5f;
      mk::Voice(this, 29);
      return 0;
    }
    case 2:
      mk::Shake(0.1f);
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      // Burst sets MoveTimer to 1 for the fade-out below.
      Burst(this, charas, count);
      s.MovePhase = 3;
      return 0;
    default:
      FadeOutDarkening();
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      mk::SucceedSuper(this, 0);
      return 1;
  }
}

int CChara::SpecialMove39() {
  CharaStatus& s = Status;
  // The captive and the companion are looked up each frame. Phases 3 to 7 end the move as soon as
  // either is missing.
  CChara* p = mk::Captive(this);
  CChara* sc = Companion(this);
  const bool both = p && sc;
  switch (s.MovePhase) {
    case 0:
      return CallCompanion(this);
    case 1:
      return AwaitBind(this);
    case 2:
      // Prepare's outcome never ends the move here, since phase 2 always returns 0.
      Prepare(this, sc);
      return 0;
    case 3:
      if (!both) return Abandon(this);
      Swap(this, p, sc);
      return 0;
    case 4:
    case 5:
      if (!both) return Abandon(this);
      Throw(this, sc);
      return 0;
    case 6:
      if (!both) return Abandon(this);
      Catch(this);
      return 0;
    case 7:
      if (!both) return Abandon(this);
      FireCombo(this, p);
      return 0;
    default:
      // Phase 8 runs Combo while both remain. After that the companions are released, and once the
      // darkening has faded the units are called home and the move succeeds.
      if (both) {
        Combo(this, p);
        return 0;
      }
      mk::ReleaseSummons(this);
      if (!mk::DarkenOutReached(this)) return 0;
      UnitsHome(this);
      mk::SucceedSuper(this, 1);
      return 1;
  }
}
