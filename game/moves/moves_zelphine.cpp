// Zelphine's moves: 30 a grab dash that vanishes behind the captive for a flurry and a closing
// hit, 31 a charged shot (two at full charge), 32 a charged catching guard answered with a shot,
// 33 a summoning circle and a large shot, 34 the finisher (a companion, a capturing shot, a
// pincer, a beam through the captive and a reflected shot). Only SpecialMove30..34 and
// file-local helpers live here.
#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_util.h"
#include "game/moves/move_kit.h"

namespace mk = movekit;

namespace {

// Passed as the selector argument alongside bone point 0 in the FxSlot and FxFollow calls;
// kBone1Selector is the one passed alongside bone point 1.
constexpr uint8_t kBone0Selector = 5;
constexpr uint8_t kBone1Selector = 6;
// Written to ActionState when the finisher's gathering phase hands over to the pincer.
constexpr uint8_t kFlurryState = 14;
// The limit passed to every mk::AimWithin call in moves 31 to 34.
constexpr float kAimCone = 45.0f;
// The summon entry that the finisher's first phase passes to mk::Summon; the summoned fighter is
// then read back from Summon[0].
constexpr uint8_t kCompanionEntry = 4;
// The finisher's missed shot: the captive let go, no success counted.
constexpr uint8_t kMissed = 2;

// Normalizes d, or returns fallback when d has zero length, so two fighters on the same spot never
// give a zero-length normalize; callers pass the current facing as the fallback.
CVector3 Unit(const CVector3& d, const CVector3& fallback) { return d.Length() > 0.0f ? d.Normalized() : fallback; }

// Forward on the ground plane from yaw alone: (0,0,-1) turned about y, so pitch never tilts the
// dash momentum or the flurry slide; yaw 0 gives (0,0,-1).
CVector3 FlatFacing(const CChara* c) {
  CMatrix yaw;
  yaw.SetRotationY(c->Status.Rotation.y);
  return CVector3(0, 0, -1).Transform(yaw);
}

// Fixed orbit of move 30's casting phase.
void CastingOrbit(CChara* c) { mk::Orbit(c, 9, -7, -170, CVector3(-0.6f, 3.6f, -0.4f), 1); }

// Fixed orbit shared by the shot phases of moves 31 and 32.
void ShotOrbit(CChara* c) { mk::Orbit(c, 16, -20, 25, CVector3(-4.4f, 4.5f, -4.5f), 1); }

// The rising camera: it pulls back and drops over 0.3 s.
void RisingCamera(CChara* c, float t, int upFollows) {
  // Worked: t=0 gives offset z -5 and 0.5; t=0.2 gives -7.6 and 0.16; from t=0.3 on both hold at
  // -9 and 0, where the formulas would have reached -8.9 and -0.01, so the step there is small.
  const bool early = t < 0.3f;
  mk::CameraOffset(c, CVector3(0, 0, early ? -5.0f - 13.0f * t : -9.0f), 10.0f, c->Status.Rotation.y + 15.0f,
                   early ? 0.5f - 1.7f * t : 0.0f, upFollows);
}

// UpFollows is always 1 here; Time places the key on the timer later passed to KeysAround or
// mk::KeyCamera.
CameraKey Key(float d, float p, float y, const CVector3& o, float t) {
  CameraKey k;
  k.Distance = d, k.Pitch = p, k.Yaw = y, k.Offset = o, k.UpFollows = 1, k.Time = t;
  return k;
}

// The fields are zeroed first so k holds defined values whatever InterpolateCameraKeys writes; the
// result orbits around centre, which Flurry sets to the captive.
void KeysAround(CChara* c, const CameraKey* keys, uint32_t n, float t, CChara* centre) {
  CameraKey k;
  k.Distance = k.Pitch = k.Yaw = k.Time = 0.0f;
  k.UpFollows = 0;
  InterpolateCameraKeys(keys, n, t, &k);
  mk::Orbit(c, k.Distance, k.Pitch, k.Yaw, k.Offset, k.UpFollows, centre);
}

// The start point passes through mk::ShotStart first; the returned shot is what move 34 keeps in
// HeldShots to test hits and destroy later.
CShot* Fire(CChara* c, uint8_t type, const CVector3& from, const CVector3& dir, float value, CChara* target) {
  const CVector3 start = mk::ShotStart(from);
  return SpawnShot(&start, &dir, value, type, c, target, -1);
}

// Entries at or past kMotionCount are skipped and the current animation stays, so Motion is never
// read out of range.
void AnimOf(CChara* who, uint8_t entry) {
  if (entry < kMotionCount) who->ChangeAnimation(who->Motion[entry], 0, 0);
}

// ---- move 30 ----

void DisarmGrab(CChara* c) {
  // Clears the grab spheres and the momentum together, so neither a finished dash nor a catch
  // keeps grabbing or drifting.
  c->Status.AttackSpheres = 0;
  c->Status.Momentum = CVector3();
}

// The grab dash: 0.6 s with the grab spheres armed, curving up or down toward the target.
int GrabDash(CChara* c) {
  // Returns 0 while dashing and 1 after 0.6 s without a catch, which SpecialMove30 returns as the
  // move's end; the timer counts up from the 0 set on entering phase 1.
  CharaStatus& s = c->Status;
  const float dt = mk::Dt();
  mk::Anim(c, 7);
  // The grab spheres are re-armed every frame with no damage, knockback or guard break;
  // SpecialMove30 notices a catch through mk::Captive.
  s.AttackSpheres = 16;
  s.AttackHitType = 15;
  s.AttackIndex = 14;
  s.AttackDamage = 0;
  s.AttackKnock = 0.0f;
  s.AttackGuardBreak = 0;
  s.AttackHitEffect = -1;
  s.AttackHitsPerTarget = 0;
  s.AttackRehitInterval = 0.0f;
  // When awakened, both the climb and the forward speed run at 1.8 times MoveSpeed.
  const float f = s.Awakened ? 1.8f : 1.0f;
  if (c->Target) {
    const CVector3 d = Unit(c->Target->Status.Position - s.Position, mk::Facing(c));
    c->TurnYawToward(&d, 300.0f);
    // Only the vertical part of the aim goes into FrameMotion directly. With MoveSpeed 50, d.y 0.5
    // and awakened, the climb is 50*0.5*1.8 = 45 units per second.
    s.FrameMotion.y += dt * c->MoveSpeed * d.y * f;
  }
  // The horizontal speed follows the flat facing, which TurnYawToward steers above at rate 300.
  s.Momentum = FlatFacing(c) * (c->MoveSpeed * f);
  s.FrameMotion += s.Momentum * dt;
  s.MoveTimer += dt;
  if (s.MoveTimer < 0.6f) return 0;
  DisarmGrab(c);
  return 1;
}

// Phase 2: fading out against the captive, then the warp to its back.
void Vanish(CChara* c, CChara* p) {
  // Runs each frame of phase 2. The timer is left untouched, so Flurry starts from the 0 set when
  // phase 2 began.
  CharaStatus& s = c->Status;
  mk::Anim(c, 69);
  const CVector3 d = Unit(p->Status.Position - s.Position, mk::Facing(c));
  // Keeps the fighter pressed to the captive, radius plus radius plus 0.1 apart along the line
  // between them, so the fade happens in contact.
  s.Position = p->Status.Position - d * (p->Radius + c->Radius + 0.1f);
  // At 3 per second, a full fade from opacity 1 takes about 0.33 s before the warp.
  s.Opacity -= 3.0f * mk::Dt();
  if (s.Opacity > 0.0f) return;
  s.Opacity = 0.0f;
  s.DashAngle = 0.0f;
  c->WarpBesideTarget(p);
  // Facing away from the captive: rate 0 turns at once.
  const CVector3 away = s.Position - p->Status.Position;
  c->TurnYawToward(&away, 0.0f);
  mk::Anim(c, 66);
  // Phase 3 lands in SpecialMove30's default branch, which runs Flurry while the captive is held.
  s.MovePhase = 3;
}

// Phase 3 with the captive: the damage-free flurry, then the slide away and the closing hit.
void Flurry(CChara* c, CChara* p) {
  CharaStatus& s = c->Status;
  const float dt = mk::Dt();
  // Camera path around the captive from timer 0 to 0.8, driven by the same timer that bounds the
  // flurry.
  const CameraKey keys[2] = {Key(21, 15, -150, CVector3(0, 3.6f, 0), 0),
                             Key(33.2f, -8, -12, CVector3(-1.3f, 0, -0.2f), 0.8f)};
  KeysAround(c, keys, 2, s.MoveTimer, p);
  // The flurry lasts 0.96 s. There is a beat each time mk::Every reports 0.08 s, which gives up to
  // about twelve beats.
  if (s.MoveTimer <= 0.96f) {
    s.MoveTimer += dt;
    if (!mk::Every(c, 0.08f)) return;
    const CVector3 at = p->Status.Position;
    mk::Sound(c, 23, at);
    mk::FxAuto(c, 168, at);
    // Plays one of five consecutive reactions from Motion[20] at random. No damage is dealt; only
    // the combo count rises, kept alive for 1.2 s.
    p->ChangeAnimation(uint8_t(p->Motion[20] + GameRandom() % 5), 0, 1);
    s.ComboCount += 1;
    s.ComboTimer = 1.2f;
    return;
  }
  // Vanish left opacity at 0, so the slide and fade-in run. By the time opacity reaches 1, the hit
  // below has already released the captive.
  if (s.Opacity >= 1.0f) return;
  // Slides forward while fading in, fastest while invisible: 130 per second at opacity 0 and 65 at
  // 0.5. Fading in at 4 per second takes 0.25 s.
  s.Position += FlatFacing(c) * (130.0f * dt * (1.0f - s.Opacity));
  s.Opacity += 4.0f * dt;
  if (s.Opacity < 1.0f) return;
  s.Opacity = 1.0f;
  const CVector3 d = Unit(p->Status.Position - s.Position, mk::Facing(c));
  mk::Sound(c, 22, p->Status.Position);
  // The closing hit goes along the line from the fighter to the captive. Releasing the captive
  // then sends SpecialMove30 to its fade-out, whose 0.6 s count starts from the timer reset here.
  p->StartHitReaction(80, 50.0f, &d, p->GetHitDirection(&d, 10), c, 0);
  s.MoveTimer = 0.0f;
  mk::ReleaseCaptive(c);
}

// ---- move 34 ----

CChara* Companion(const CChara* c) { return c->Status.Summon[0]; }

// Ends the move with no success call, sending any summons away first.
int Abandon(CChara* c) {
  mk::ReleaseSummons(c);
  return 1;
}

// The staged camera of phases 0 and 1: beside the fighter, pushed 12 back from the target.
void StagedCamera(CChara* c) {
  // Without a target the event camera is left as it was.
  if (!c->Target) return;
  EventCamera& cam = c->Status.EventCamera;
  const CVector3 look = mk::BodyPoint(c->Target);
  CVector3 eye = c->Status.Position + mk::Turned(c, CVector3(-6, 4.6f, 0));
  // Pushes the eye 12 further out along the line from the target through the eye; +z is the
  // fallback when the two coincide.
  eye += Unit(eye - look, CVector3(0, 0, 1)) * 12.0f;
  cam.Eye = eye;
  cam.Target = look;
  cam.Up = CVector3(0, 1, 0);
  cam.Active = 1;
}

// Puts the eye 12 behind the captive on the side away from the beam tip and looks at the tip.
void CloseUpOn(CChara* c, CChara* p, const CVector3& tip, const CVector3& e) {
  EventCamera& cam = c->Status.EventCamera;
  cam.Eye = mk::BodyPoint(p) - Unit(e, CVector3(0, 0, 1)) * 12.0f;
  cam.Target = tip;
}

void PullToward(CChara* p, const CChara* c, float speed) {
  const CVector3 d = c->Status.Position - p->Status.Position;
  // Moves the captive straight toward the fighter at speed per second; a zero distance leaves it
  // still.
  if (d.Length() > 0.0f) p->Status.Position += d.Normalized() * (speed * mk::Dt());
}

// Phase 0: the companion appears, then fires the capturing shot. 1 when the move ends.
int CallCompanion(CChara* c) {
  CharaStatus& s = c->Status;
  mk::Anim(c, 0);
  mk::DarkenIn(c);
  StagedCamera(c);
  // MoveOnce 0 marks the first frame. The companion is summoned 10 units off to the fighter's side
  // and the frame ends, so Companion is read only from the next frame on.
  if (s.MoveOnce == 0) {
    mk::Summon(c, kCompanionEntry, s.Position + mk::Turned(c, CVector3(-10, 0, 0)), 0);
    s.MoveOnce = 1;
    return 0;
  }
  CChara* sc = Companion(c);
  // If the companion is already gone, the move ends at once.
  if (!sc) return Abandon(c);
  sc->Target = c->Target;
  sc->FaceTarget();
  AnimOf(sc, 47);
  // After 1 s of aiming, the capturing shot fires and is kept in HeldShots[0] for AwaitCapture.
  s.MoveTimer += mk::Dt();
  if (s.MoveTimer < 1.0f) return 0;
  s.MovePhase = 1;
  AnimOf(sc, 48);
  const CVector3 hand = mk::BonePoint(sc, 0);
  mk::Sound(c, 24, hand);
  mk::Voice(c, 38);
  s.HeldShots[0] = Fire(c, 45, hand, mk::AimWithin(sc, hand, kAimCone), 0.0f, c->Target);
  // Reused as a 3 s countdown that AwaitCapture runs down while nobody is caught; MoveOnce is
  // reset for later phases.
  s.MoveTimer = 3.0f;
  s.MoveOnce = 0;
  return 0;
}

// Phase 1: waiting for the capture. 1 when the move ends.
int AwaitCapture(CChara* c, CChara* p) {
  CharaStatus& s = c->Status;
  StagedCamera(c);
  s.MoveTimer -= mk::Dt();
  // A captive means the capturing shot caught someone; phase 2 starts once MoveTimer2 reaches 0.4
  // s.
  if (p) {
    mk::Orbit(c, 14, 12, 180, CVector3(5, 4.6f, 0), 1);
    s.MoveTimer2 += mk::Dt();
    if (s.MoveTimer2 < 0.4f) return 0;
    s.MovePhase = 2;
    // Zeroed for Gather's 2.8 s count.
    s.MoveTimer = 0.0f;
    c->RaiseMagicWall();
    mk::Voice(c, 34);
    mk::Anim(c, 0);
    return 0;
  }
  // With nobody caught, an empty shot slot ends the move at once. Otherwise the shot is destroyed
  // when the 3 s countdown runs out, and the move ends.
  if (!s.HeldShots[0]) return Abandon(c);
  if (s.MoveTimer > 0.0f) return 0;
  // The slot is cleared before Destroy, so HeldShots never points at the destroyed shot.
  CShot* shot = s.HeldShots[0];
  s.HeldShots[0] = nullptr;
  shot->Destroy();
  return Abandon(c);
}

// Phase 2: the companion turns with the fighter; the gathering effect, then the pincer.
void Gather(CChara* c, CChara* sc) {
  CharaStatus& s = c->Status;
  // Gather carries on without a companion; SpecialMove34 checks for both only from phase 3.
  if (sc) {
    AnimOf(sc, 0);
    mk::TurnToward(sc, mk::Facing(c), 360.0f);
  }
  mk::Orbit(c, 14, 12, 180, CVector3(5, 4.6f, 0), 1);
  s.MoveTimer += mk::Dt();
  // After 2.8 s, the effect in slot 5 is started once (SlotEmpty) and the phase waits for it to
  // finish.
  if (s.MoveTimer < 2.8f) return;
  if (mk::SlotEmpty(c, 5)) {
    mk::FxSlot(c, 5, 181, s.Position + mk::Turned(c, CVector3(-6, 4.6f, 0)), &s.Rotation, mk::kNone, mk::kNone,
               false);
    mk::Voice(c, 35);
  }
  if (!mk::SlotFinished(c, 5)) return;
  // The slot is freed before the pincer; the beam phase starts its own effect in slot 5 again.
  mk::RemoveSlot(c, 5);
  s.MovePhase = 3;
  s.MoveTimer = 0.0f;
  // MoveTimer is zeroed for Pincer, which advances it only while the companion stands in place.
  s.ActionState = kFlurryState;
  mk::CameraOff(c);
}

// Phase 3: the fighter and the companion take their places 100 either side of the captive
// along world x; both must be there on one frame.
void Pincer(CChara* c, CChara* p, CChara* sc) {
  CharaStatus& s = c->Status;
  const float dt = mk::Dt();
  CStage* stage = GetCurrentStage();
  // Both spots are fixed offsets on world x from the captive, recomputed each frame, so they
  // follow the captive when it is shoved.
  const CVector3 goal = p->Status.Position + CVector3(-100, 0, 0);
  const CVector3 other = p->Status.Position + CVector3(100, 0, 0);
  // Beyond 2 units the fighter walks at MoveSpeed; the stage sweep may shorten FrameMotion before
  // it is applied.
  if ((goal - s.Position).Length() >= 2.0f) {
    const CVector3 requested = (goal - s.Position).Normalized() * c->MoveSpeed;
    s.FrameMotion = requested;
    if (stage) c->SweepAgainstStage(stage);
    s.Position += s.FrameMotion * dt;
    // Worked: a requested (-50,0,0) cut by the stage to (-30,0,0) leaves lost (-20,0,0), so the
    // captive moves 20 toward +x. The shove is capped at requested.
    if (stage && c->ResolveStageContact(stage) && requested.Length() > s.FrameMotion.Length()) {
      // The captive gives way; the shove is a velocity taken as a distance, as it always was.
      const CVector3 lost = requested - s.FrameMotion;
      p->Status.Position -= lost.Length() < requested.Length() ? lost : requested;
    }
    s.FrameMotion = CVector3();
  }
  bool arrived = false;
  // Within 2 units the fighter snaps onto the goal and faces the target; the arrival effect in
  // slot 6 starts only once.
  if ((goal - s.Position).Length() < 2.0f) {
    s.Position = goal;
    c->FaceTarget();
    mk::Anim(c, 68);
    arrived = true;
    if (mk::SlotEmpty(c, 6)) mk::FxSlot(c, 6, 173, s.Position, nullptr, 0, mk::kNone, true);
  } else {
    mk::Anim(c, 7);
    mk::TurnToward(c, goal - s.Position, 360.0f);
    // While the fighter is still walking, any overlap of its circle past the stage half-extents
    // shifts the captive by that amount, pulling the goal back inside. For example, with
    // half-extent x 150 and the fighter at x -148 with radius 5, the overlap is 3, so captive x
    // +3.
    if (stage) {
      const CVector3& h = stage->HalfExtents;
      const float r = c->Radius;
      if (s.Position.x - r < -h.x) p->Status.Position.x += -h.x - (s.Position.x - r);
      if (s.Position.x + r > h.x) p->Status.Position.x -= s.Position.x + r - h.x;
      if (s.Position.z - r < -h.z) p->Status.Position.z += -h.z - (s.Position.z - r);
      if (s.Position.z + r > h.z) p->Status.Position.z -= s.Position.z + r - h.z;
    }
  }
  bool ready = false;
  // The companion steps at its own MoveSpeed and snaps onto its spot when one step would reach it.
  const float step = sc->MoveSpeed * dt;
  const CVector3 toOther = other - sc->Status.Position;
  if (step >= toOther.Length()) {
    sc->Status.Position = other;
    sc->FaceTarget();
    AnimOf(sc, 67);
    // MoveTimer runs only while the companion stands there, so ready means 1.2 s of standing in
    // total.
    s.MoveTimer += dt;
    ready = s.MoveTimer >= 1.2f;
  } else {
    sc->Status.Position += toOther.Normalized() * step;
    AnimOf(sc, 7);
    mk::TurnToward(sc, toOther, 540.0f);
  }
  // The phase moves on only on a frame when the fighter is at its goal and the companion is ready.
  if (!arrived || !ready) return;
  s.MovePhase = 4;
  s.MoveTimer = 0.0f;
  // Deploys the companion's units, which Pull reads from RemoteUnits.
  mk::UnitsRing(sc, 11.0f, -6.0f, 7);
}

// Phase 4: the captive drawn in; the beam from the companion and its units once it is near.
void Pull(CChara* c, CChara* p, CChara* sc) {
  CharaStatus& s = c->Status;
  p->FaceTarget();
  // The captive walks toward the fighter at 35 per second while the beam gathers at the
  // companion's hit sphere 9.
  PullToward(p, c, 35.0f);
  AnimOf(p, 7);
  const CVector3 orb = mk::HitSphere(sc, 9);
  // Started on the first frame and refreshed with a different effect on the frames after.
  if (mk::SlotEmpty(c, 5))
    mk::FxSlot(c, 5, 195, orb, &sc->Status.Rotation, mk::kNone, mk::kNone, false);
  else
    mk::RefreshSlot(c, 5, 196, orb, &sc->Status.Rotation, mk::kNone, mk::kNone);
  // Nothing fires until the captive is within 70 of the fighter. From the 100 the pincer leaves,
  // that is 30 units, about 0.86 s at 35 per second.
  if ((p->Status.Position - s.Position).Length() > 70.0f) return;
  mk::Sound(c, 25, sc->Status.Position);
  mk::HeldSound(c, 28, &sc->Status.Position);
  mk::Voice(c, 37);
  // The beam starts 8 ahead of the companion's bone point 0 and heads for the fighter's hit sphere
  // 1, passing the captive standing between them.
  const CVector3 start = mk::BonePoint(sc, 0) + mk::Turned(sc, CVector3(0, 0, -8));
  const CVector3 d = Unit(mk::HitSphere(c, 1) - start, mk::Facing(sc));
  s.HeldShots[0] = Fire(c, 34, start, d, 0.0f, nullptr);
  // Each unit whose order is 8 fires a parallel shot along d into HeldShots[1 + i], the slot
  // matching its index; other units leave their slot as it was.
  const uint8_t n = mk::UnitLoopCount(sc, 1, kEffectSlotMove);
  for (uint8_t i = 0; i < n; ++i) {
    const RemoteUnit& u = sc->Status.RemoteUnits[i];
    if (u.Order == 8) s.HeldShots[1 + i] = Fire(c, 35, u.MuzzlePoint, d, 0.0f, nullptr);
  }
  mk::Orbit(c, 19, 15, 30, CVector3(-5.8f, 4.5f, -7), 1, sc);
  // MoveOnce 0 tells Beam that the beam has not reached the captive yet.
  s.MovePhase = 5;
  s.MoveTimer = 0.0f;
  s.MoveOnce = 0;
}

// Phase 5: the beam runs through the captive toward the fighter.
void Beam(CChara* c, CChara* p, CChara* sc) {
  CharaStatus& s = c->Status;
  // A beam that has ended (its slot null) skips straight to the reflection.
  CShot* beam = s.HeldShots[0];
  if (!beam) {
    c->StopLoopSound();
    s.MovePhase = 6;
    s.MoveTimer = 0.0f;
    s.MoveOnce = 0;
    return;
  }
  // The tip is where the beam will be after one more step.
  const CVector3 tip = beam->Position + beam->Step;
  const CVector3 e = tip - p->Status.Position;
  // Within 35 of the tip, the captive is shoved sideways at 90 per second and MoveOnce latches.
  // Once the tip is past, the captive turns toward the companion. Before the tip arrives, the
  // captive keeps walking and the close-up starts within 55.
  if (e.Length() <= 35.0f) {
    p->Status.Position += mk::Turned(p, CVector3(1, 0, 0)) * (90.0f * mk::Dt());
    AnimOf(p, 13);
    s.MoveOnce = 1;
    CloseUpOn(c, p, tip, e);
  } else if (s.MoveOnce) {
    AnimOf(p, 0);
    mk::TurnToward(p, sc->Status.Position - p->Status.Position, 360.0f);
    CloseUpOn(c, p, tip, e);
  } else {
    PullToward(p, c, 35.0f);
    if (e.Length() <= 55.0f) CloseUpOn(c, p, tip, e);
  }
  // The phase ends when the beam reaches the fighter, not the captive.
  if (!beam->TestHitChara(c, 0)) return;
  s.MovePhase = 6;
  s.MoveTimer = 0.0f;
  s.MoveOnce = 0;
  mk::Voice(c, 36);
  mk::FxAuto(c, 181, mk::HitSphere(c, 1), &s.Rotation);
}

// Phase 6: the beam taken in and sent back as the finishing shot.
void Reflect(CChara* c, CChara* p, CChara* sc) {
  CharaStatus& s = c->Status;
  mk::TurnToward(p, sc->Status.Position - p->Status.Position, 360.0f);
  c->FaceTarget();
  s.MoveTimer += mk::Dt();
  const bool sparkle = mk::Every(c, 0.15f);
  const CVector3 o(-4.5f, 0, 5.2f);
  const CameraKey keys[4] = {Key(6, 25, 120, o, 0), Key(9, 25, 120, o, 0.4f), Key(9, 25, 120, o, 0.6f),
                             Key(9, -10, 36, CVector3(-1.6f, 3, -0.9f), 1.2f)};
  // Key camera over 1.2 s of the phase timer, also held during the first 0.2 s.
  mk::KeyCamera(c, keys, 4, s.MoveTimer);
  if (s.MoveTimer < 0.2f) {
    mk::HoldCamera(c, 0.2f);
    return;
  }
  // Once, at 0.2 s, the loop sound, both effect slots and every held shot in slots 0 to 12 (the
  // beam and the unit shots) are cleared, with each slot nulled before its Destroy.
  if (s.MoveOnce == 0) {
    s.MoveOnce = 1;
    c->StopLoopSound();
    mk::FxAuto(c, 197, mk::HitSphere(sc, 9), &sc->Status.Rotation);
    mk::RemoveSlot(c, 5);
    mk::RemoveSlot(c, 6);
    for (int i = 0; i <= 12; ++i)
      if (CShot* shot = s.HeldShots[i]) {
        s.HeldShots[i] = nullptr;
        shot->Destroy();
      }
  }
  if (sparkle) mk::FxFollow(c, 23, mk::BonePoint(c, 0), nullptr, kBone0Selector, mk::kNone);
  // From 0.6 s the throwing animation runs. When mk::AnimWithin(0.7) allows, the reflected shot
  // fires with the charge time into HeldShots[0] for Finish.
  if (s.MoveTimer < 0.6f) return;
  mk::Anim(c, 82);
  if (!mk::AnimWithin(c, 0.7f)) return;
  const CVector3 hand = mk::BonePoint(c, 1);
  mk::Sound(c, 53, hand);
  s.HeldShots[0] = Fire(c, 36, hand, Unit(mk::BodyPoint(p) - hand, mk::Facing(c)), s.MoveChargeTime, nullptr);
  s.MovePhase = 7;
  s.MoveTimer = 0.0f;
  // MoveOnce is zeroed here so that Finish uses it only for kMissed.
  s.MoveOnce = 0;
}

// Phase 7: the finishing hit, then the companion goes and the screen clears. 1 when it ends.
int Finish(CChara* c, CChara* p, CChara* sc) {
  CharaStatus& s = c->Status;
  // Shakes on every frame of the phase.
  mk::Shake(0.1f);
  if (p && sc) {
    CShot* shot = s.HeldShots[0];
    // A hit gives the captive the heavy reaction along the fighter's facing and releases it.
    if (shot && shot->TestHitChara(p, 0)) {
      const CVector3 fwd = mk::Facing(c);
      p->StartHitReaction(400, 200.0f, &fwd, 10, c, 0);
      // A hit refused would leave the captive held for good.
      mk::ReleaseCaptive(c);
    } else if (!shot) {
      // The shot ended without reaching the captive (a wall, a clash): it would wait for good
      // with the captive held. Let it go; the move ends as after the hit, without a success.
      mk::ReleaseCaptive(c);
      s.MoveOnce = kMissed;
    }
    // While the captive and the companion are both still there, the phase waits and the 0.6 s
    // count does not run.
    if (mk::Captive(c) && Companion(c)) return 0;
  }
  // Once the captive is gone (hit, missed or lost), the companion leaves after 0.6 s and the move
  // ends when the darkening has faded. Only kMissed skips the success call.
  s.MoveTimer += mk::Dt();
  if (s.MoveTimer < 0.6f) return 0;
  mk::ReleaseSummons(c);
  if (!mk::DarkenOutReached(c)) return 0;
  if (s.MoveOnce != kMissed) mk::SucceedSuper(c, 1);
  return 1;
}

}  // namespace

int CChara::SpecialMove30() {
  CharaStatus& s = Status;
  // Every phase returns 0 to keep the move running and 1 to end it; the captive is read once per
  // frame, before the phase runs.
  CChara* p = mk::Captive(this);
  switch (s.MovePhase) {
    case 0:
      mk::Anim(this, 66);
      CastingOrbit(this);
      // The sound and voice play when mk::DarkenIn reports true.
      if (mk::DarkenIn(this)) {
        mk::Sound(this, 51, s.Position);
        mk::Voice(this, 23);
      }
      if (Target) {
        const CVector3 d = Unit(Target->Status.Position - s.Position, mk::Facing(this));
        TurnYawToward(&d, 300.0f);
      }
      ChangeWeapon(0);
      // The dash waits for the casting animation to finish plus 0.2 s; the timer is then zeroed
      // for GrabDash's 0.6 s.
      if (!mk::AnimFinished(this)) return 0;
      s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 0.2f) return 0;
      s.MovePhase = 1;
      s.MoveTimer = 0.0f;
      mk::CameraOff(this);
      return 0;
    case 1:
      // Until someone is caught the dash runs, and its 1 ends the move with no success.
      if (!p) return GrabDash(this);
      // On the catch, the spheres are disarmed and the timer zeroed. The timer then stays 0
      // through Vanish, so Flurry's camera and count start from there.
      DisarmGrab(this);
      s.MoveTimer = 0.0f;
      s.MovePhase = 2;
      mk::Voice(this, 24);
      return 0;
    case 2:
      // The captive lost before the warp: nothing to reappear behind.
      if (!p) return 1;
      Vanish(this, p);
      return 0;
    default:
      if (p) {
        Flurry(this, p);
        return 0;
      }
      // Runs once the captive is released, after the closing hit or a lost hold; the move succeeds
      // 0.6 s later.
      FadeOutDarkening();
      s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 0.6f) return 0;
      mk::SucceedNormal(this, 0);
      return 1;
  }
}

int CChara::SpecialMove31() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0:
      mk::Anim(this, 67);
      mk::ChargeBlock(this);
      FaceTarget();
      // Leaves phase 0 once mk::AnimWithin(0.2) allows or the button is released; the charge
      // effect in slot 5 and the held sound start then.
      if (!mk::AnimWithin(this, 0.2f) && !mk::Released(this)) return 0;
      s.MovePhase = 1;
      mk::HeldSound(this, 15, mk::BonePointRef(this, 1));
      mk::FxSlot(this, 5, 171, mk::BonePoint(this, 1), nullptr, kBone1Selector, mk::kNone, true);
      mk::Voice(this, 14);
      return 0;
    case 1:
      mk::Anim(this, 67);
      mk::ChargeBlock(this);
      FaceTarget();
      if (mk::Every(this, 0.15f)) mk::FxFollow(this, 23, mk::BonePoint(this, 1), nullptr, kBone1Selector, mk::kNone);
      // Release starts the shot: slot 5's effect is replaced and the timer and MoveOnce are
      // zeroed.
      if (!mk::Released(this)) return 0;
      s.MovePhase = 2;
      s.MoveTimer = 0.0f;
      s.MoveOnce = 0;
      mk::FxSlot(this, 5, 172, mk::BonePoint(this, 1), nullptr, kBone1Selector, mk::kNone, true);
      return 0;
    case 2: {
      FaceTarget();
      mk::DarkenIn(this);
      // The camera rises over the first 0.3 s of the phase, and the shot pose starts at 0.6 s.
      RisingCamera(this, s.MoveTimer, 0);
      s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 0.6f) return 0;
      mk::Anim(this, 70);
      ShotOrbit(this);
      if (s.MoveOnce == 0) {
        s.MoveOnce = 1;
        // A full charge picks a different voice, played once.
        mk::Voice(this, mk::Charged(this) ? 26 : 25);
      }
      if (!mk::AnimWithin(this, 0.2f)) return 0;
      mk::RemoveSlot(this, 5);
      StopLoopSound();
      const CVector3 hand = mk::BonePoint(this, 1);
      mk::Sound(this, 53, hand);
      Fire(this, 30, hand, mk::AimWithin(this, hand, kAimCone), s.MoveChargeTime, nullptr);
      // A full charge goes on to a second shot from bone point 0 with a fresh timer; otherwise the
      // fade-out counts 0.6 s down.
      if (mk::Charged(this)) {
        s.MovePhase = 3;
        s.MoveTimer = 0.0f;
        s.MoveOnce = 0;
        mk::FxSlot(this, 5, 172, mk::BonePoint(this, 0), nullptr, kBone0Selector, mk::kNone, true);
      } else {
        s.MovePhase = 4;
        s.MoveTimer = 0.6f;
      }
      return 0;
    }
    case 3: {
      s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 0.4f) return 0;
      FaceTarget();
      mk::Anim(this, 73);
      ShotOrbit(this);
      // The second shot's voice waits for the first one's to fade.
      if (s.VoiceTime <= 0.0f && s.MoveOnce == 0) {
        mk::Voice(this, 25);
        s.MoveOnce = 1;
      }
      if (!mk::AnimWithin(this, 0.2f)) return 0;
      mk::RemoveSlot(this, 5);
      const CVector3 hand = mk::BonePoint(this, 0);
      mk::Sound(this, 53, hand);
      // If the first voice never faded before this shot, MoveOnce is still 0 and the voice plays
      // now, with the shot.
      if (s.MoveOnce == 0) mk::Voice(this, 25);
      Fire(this, 30, hand, mk::AimWithin(this, hand, kAimCone), s.MoveChargeTime, nullptr);
      s.MovePhase = 4;
      s.MoveTimer = 0.6f;
      return 0;
    }
    default:
      // Shared ending: the darkening fades while the timer counts from 0.6 to 0, then the move
      // succeeds.
      FadeOutDarkening();
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      mk::SucceedNormal(this, 1);
      return 1;
  }
}

int CChara::SpecialMove32() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0:
      mk::ChargeBlock(this);
      // The guard effect is chosen on release: one effect and voice for a full charge, another
      // turned with the fighter's rotation otherwise.
      if (!mk::Released(this)) return 0;
      s.MovePhase = 1;
      // The guard lasts 1 s of phase 1.
      s.MoveTimer = 1.0f;
      if (mk::Charged(this)) {
        mk::FxSlot(this, 5, 173, s.Position, nullptr, 0, mk::kNone, true);
        mk::Voice(this, 29);
      } else {
        mk::FxSlot(this, 5, 175, s.Position, &s.Rotation, 0, 0, true);
        mk::Voice(this, 27);
      }
      return 0;
    case 1: {
      mk::Anim(this, 68);
      s.MoveTimer -= mk::Dt();
      const bool full = mk::Charged(this);
      // Rewritten each frame: a full charge guards all round (360, offset 4 up); otherwise a 90
      // arc at offset (0,6,-4). The radius is 4 either way.
      s.Guard.Kind = full ? 7 : 6;
      s.Guard.Arc = full ? 360.0f : 90.0f;
      s.Guard.Offset = full ? CVector3(0, 4, 0) : CVector3(0, 6, -4);
      s.Guard.Radius = 4.0f;
      // A grab partner means the guard caught someone: the effect goes and the answering shot
      // follows. With none, the move ends after 1 s without a success call.
      if (s.GrabPartner) {
        s.MovePhase = 2;
        s.MoveTimer = 0.0f;
        mk::RemoveSlot(this, 5);
        return 0;
      }
      return s.MoveTimer > 0.0f ? 0 : 1;
    }
    case 2: {
      mk::DarkenIn(this);
      FaceTarget();
      mk::Anim(this, 71);
      ShotOrbit(this);
      if (s.MoveOnce == 0) {
        s.MoveOnce = 1;
        mk::Voice(this, mk::Charged(this) ? 30 : 28);
      }
      // At 0.45 of the animation, the shot leaves from bone point 1 but is aimed from bone point
      // 0.
      if (!mk::AnimWithin(this, 0.45f)) return 0;
      mk::Sound(this, 53, mk::BonePoint(this, 0));
      Fire(this, 31, mk::BonePoint(this, 1), mk::AimWithin(this, mk::BonePoint(this, 0), kAimCone),
           s.MoveChargeTime, nullptr);
      s.MovePhase = 3;
      s.MoveTimer = 0.6f;
      // The catch linked this side only.
      s.GrabPartner = nullptr;
      return 0;
    }
    default:
      s.MoveTimer -= mk::Dt();
      // The darkening fades only in the last 0.3 s of the 0.6 s countdown.
      if (s.MoveTimer <= 0.3f) FadeOutDarkening();
      if (s.MoveTimer > 0.0f) return 0;
      mk::SucceedNormal(this, 2);
      return 1;
  }
}

int CChara::SpecialMove33() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0:
      mk::Anim(this, 81);
      // Rising camera with UpFollows 1. The circle effect starts on the first frame and is
      // refreshed after; at 0.8 s the second effect starts in slot 6.
      RisingCamera(this, s.MoveTimer, 1);
      ChangeWeapon(0);
      if (mk::SlotEmpty(this, 5)) {
        mk::FxSlot(this, 5, 176, s.Position, &s.Rotation, 0, 0, false);
        mk::Voice(this, 31);
      } else {
        mk::RefreshSlot(this, 5, 177, s.Position, &s.Rotation, 0, 0);
      }
      FaceTarget();
      mk::DarkenIn(this);
      s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 0.8f) return 0;
      s.MovePhase = 1;
      s.MoveTimer = 0.0f;
      mk::FxSlot(this, 6, 178, s.Position, &s.Rotation, 0, 0, false);
      mk::Anim(this, 83);
      return 0;
    case 1:
      mk::Orbit(this, 17.5f, 0, 0, CVector3(0, 5, 0), 1);
      mk::Anim(this, 83);
      // The voice plays once after 1.2 s, counted only while slot 6 holds its effect. When that
      // effect finishes, it is replaced and the phase moves on.
      if (mk::SlotHolds(this, 6)) {
        s.MoveTimer += mk::Dt();
        if (s.MoveTimer >= 1.2f && s.MoveOnce == 0) {
          s.MoveOnce = 1;
          mk::Voice(this, 32);
        }
      }
      if (!mk::SlotFinished(this, 6)) return 0;
      mk::FxSlot(this, 6, 179, s.Position, &s.Rotation, 0, 0, true);
      s.MovePhase = 2;
      s.MoveTimer = 0.0f;
      mk::Voice(this, 33);
      return 0;
    case 2: {
      mk::Anim(this, 85);
      if (!mk::AnimWithin(this, 0.4f)) return 0;
      mk::Orbit(this, 19, 15, 30, CVector3(-5.8f, 4.5f, -7), 1);
      mk::Sound(this, 26, mk::BonePoint(this, 0));
      // The large shot starts 5 up and 7 along the turned -z from the fighter, aimed from bone
      // point 0; both effect slots are cleared once it fires.
      const CVector3 start = s.Position + mk::Turned(this, CVector3(0, 5, -7));
      Fire(this, 32, start, mk::AimWithin(this, mk::BonePoint(this, 0), kAimCone), s.MoveChargeTime, nullptr);
      mk::RemoveSlot(this, 5);
      mk::RemoveSlot(this, 6);
      s.MovePhase = 3;
      // A 2 s countdown; the darkening fades in its last 0.3 s, then SucceedSuper with 0.
      s.MoveTimer = 2.0f;
      return 0;
    }
    default:
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer <= 0.3f) FadeOutDarkening();
      if (s.MoveTimer > 0.0f) return 0;
      mk::SucceedSuper(this, 0);
      return 1;
  }
}

int CChara::SpecialMove34() {
  CharaStatus& s = Status;
  CChara* p = mk::Captive(this);
  CChara* sc = Companion(this);
  // The captive and companion are read once, before the phase runs. Phases 3 to 6 abandon the move
  // if either is gone, phase 2 carries on without them, and phase 7 checks for itself.
  const bool both = p && sc;
  switch (s.MovePhase) {
    case 0:
      return CallCompanion(this);
    case 1:
      return AwaitCapture(this, p);
    case 2:
      Gather(this, sc);
      return 0;
    case 3:
      if (!both) return Abandon(this);
      Pincer(this, p, sc);
      return 0;
    case 4:
      if (!both) return Abandon(this);
      Pull(this, p, sc);
      return 0;
    case 5:
      // Phase 5 shakes even on the frame it abandons.
      mk::Shake(0.1f);
      if (!both) return Abandon(this);
      Beam(this, p, sc);
      return 0;
    case 6:
      if (!both) return Abandon(this);
      Reflect(this, p, sc);
      return 0;
    default:
      return Finish(this, p, sc);
  }
}
