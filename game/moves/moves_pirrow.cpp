// Pirrow's moves: 40 a device that streams shots for up to 10 s, 41 and 42 a released object
// each, 43 the rise into a ring of inward shots, 44 the finisher (a capturing shot, a leap over
// the captive, a long spell, the captive sinking away and the finishing hit) and 45 the mishap
// that 40-42 turn into one time in ten. Only SpecialMove40..45 and file-local helpers live here.
#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_util.h"
#include "game/moves/move_kit.h"

namespace mk = movekit;

namespace {

// Effect slot that holds the casting circle: CircleFx fills it, and moves 40-43 and 45 remove it
// when they end or, for 45, when it aborts. Move 44 refills it with effect 254 and removes it on
// success.
constexpr uint8_t kCircleSlot = 5;
// ActionState value written when move 44 moves from its spell phase 3 into phase 4.
constexpr uint8_t kFinisherState = 14;
constexpr uint8_t kMishapMove = 45;

// The orbit of the casting poses.
void SpellOrbit(CChara* c) { mk::Orbit(c, 14.5f, -20, -145, CVector3(2.3f, 11, 10.7f), 1); }

// Puts effect e into the circle slot at the fighter's current position and rotation.
void CircleFx(CChara* c, int16_t e) {
  CharaStatus& s = c->Status;
  mk::FxSlot(c, kCircleSlot, e, s.Position, &s.Rotation, 0, 0, false);
}

// The first frame of moves 40-42: the circle, then the one draw that may turn the move into
// the mishap from the next frame on. True when it did.
bool CircleAndDraw(CChara* c, int16_t circle) {
  CharaStatus& s = c->Status;
  CircleFx(c, circle);
  // Callers call this only while MoveOnce is 0, so setting 1 here makes the draw happen once per
  // move. Move 40 later reads the 1 to voice its first shot, and move 42 reads it to voice once.
  s.MoveOnce = 1;
  // Only one value in ten of GameRandom() % 10 is 0, so nine draws in ten keep the move. On true
  // the caller returns 0 at once, so no shot is spawned this frame.
  if (GameRandom() % 10 != 0) return false;
  // MovePhase is untouched and still 0, so move 45 starts at its phase 0. Its phase 0 then removes
  // the circle this call placed.
  s.MoveId = kMishapMove;
  return true;
}

// Ends a shot the move keeps and forgets it.
void StopShot(CShot*& shot) {
  if (!shot) return;
  // Nulling the caller's reference makes a second StopShot on the same slot return at once.
  shot->ResetTimer();
  shot = nullptr;
}

// What a phase clock counting down to 0 still allows this frame: a frame that carries the
// clock past 0 moves the fighter only for the time the phase had left.
float StepWithin(float left) {
  const float dt = mk::Dt();
  // Callers call this before they decrement MoveTimer. Example: left 0.05 and dt 0.1 give 0.05.
  // The rise of move 43 therefore totals exactly 10.6 x 2.5 = 26.5 whatever the frame rate. A
  // clock already at or below 0 gives 0.
  if (left <= 0.0f) return 0.0f;
  return dt < left ? dt : left;
}

// Moves 41 and 42 after the release: the fade, then the counter of `slot`.
int Fade(CChara* c, uint8_t slot) {
  CharaStatus& s = c->Status;
  SpellOrbit(c);
  // MoveTimer starts at 0.6 from moves 41 and 42. Darkening out is requested every frame from 0.3
  // down. The circle is removed and success reported on the frame the timer reaches 0, the only
  // frame that returns 1.
  s.MoveTimer -= mk::Dt();
  if (s.MoveTimer <= 0.3f) mk::DarkenOutReached(c);
  if (s.MoveTimer > 0.0f) return 0;
  mk::RemoveSlot(c, kCircleSlot);
  mk::SucceedNormal(c, slot);
  return 1;
}

}  // namespace

int CChara::SpecialMove40() {
  CharaStatus& s = Status;
  // Phase 0 casts and spawns the device, phase 1 waits 0.5 s, and every later phase streams shots
  // for up to 10 s.
  switch (s.MovePhase) {
    case 0: {
      mk::Anim(this, 66);
      SpellOrbit(this);
      mk::DarkenIn(this);
      if (s.MoveOnce == 0 && CircleAndDraw(this, 238)) return 0;
      if (!mk::AnimFinished(this)) return 0;
      s.MovePhase = 1;
      s.MoveTimer = 0.5f;
      mk::Voice(this, 24);
      const CVector3 at = mk::ShotStart(mk::HitSphere(this, 2));
      // The device is kept in HeldShots[0]. The streaming phase ends early once this reference is
      // null.
      s.HeldShots[0] = SpawnShot(&at, nullptr, 0.0f, 61, this, nullptr, -1);
      return 0;
    }
    case 1:
      SpellOrbit(this);
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      s.MovePhase = 2;
      s.MoveTimer = 10.0f;
      mk::CameraOff(this);
      mk::RemoveSlot(this, kCircleSlot);
      return 0;
    default: {
      s.MoveTimer -= mk::Dt();
      // Shots are fired only on frames where Every reports its 0.23 s period.
      if (mk::Every(this, 0.23f)) {
        // A kept draw leaves MoveOnce at 1, so voice 25 plays with the first shot only.
        if (s.MoveOnce == 1) {
          s.MoveOnce = 2;
          mk::Voice(this, 25);
        }
        const CVector3 forward = mk::Facing(this);
        CVector3 start = mk::HitSphere(this, 2) + forward * 4.0f;
        start.y -= 0.3f;
        start = mk::ShotStart(start);
        // Close to the line of sight the shot picks its own way to the target.
        bool own = false;
        if (Target) {
          const CVector3 to = mk::BodyPoint(Target) - start;
          if (to.Length() > 0.0f) {
            const CVector3 a = to.Normalized();
            // Example: a target 30 degrees off the facing gives own true, and the shot gets no
            // direction. At 60 degrees the shot gets the facing. Target is passed either way. A
            // zero-length offset leaves own false.
            own = a.AngleTo(&forward) < 45.0f;
          }
        }
        SpawnShot(&start, own ? nullptr : &forward, 0.0f, 62, this, Target, -1);
      }
      mk::DarkenOutReached(this);
      // The move ends when the 10 s run out or the device reference is gone, whichever comes
      // first.
      if (s.MoveTimer > 0.0f && s.HeldShots[0]) return 0;
      const CVector3 at = mk::HitSphere(this, 2);
      mk::FxAuto(this, 231, at);
      StopShot(s.HeldShots[0]);
      // The slot argument is 0 for move 40, 1 for move 41 and 2 for move 42.
      mk::SucceedNormal(this, 0);
      return 1;
    }
  }
}

int CChara::SpecialMove41() {
  CharaStatus& s = Status;
  if (s.MovePhase != 0) return Fade(this, 1);
  mk::Anim(this, 66);
  SpellOrbit(this);
  mk::DarkenIn(this);
  if (s.MoveOnce == 0 && CircleAndDraw(this, 240)) return 0;
  if (!mk::AnimFinished(this)) return 0;
  s.MovePhase = 1;
  s.MoveTimer = 0.6f;
  mk::CameraOff(this);
  mk::Voice(this, 24);
  // No reference is kept, so Fade ends move 41 on its timer alone.
  SpawnShot(&s.Position, nullptr, 0.0f, 63, this, nullptr, -1);
  return 0;
}

int CChara::SpecialMove42() {
  CharaStatus& s = Status;
  if (s.MovePhase != 0) return Fade(this, 2);
  mk::Anim(this, 66);
  SpellOrbit(this);
  mk::DarkenIn(this);
  if (s.MoveOnce == 0 && CircleAndDraw(this, 243)) return 0;
  if (!mk::AnimFinished(this)) return 0;
  if (s.MoveOnce == 1) {
    s.MoveOnce = 2;
    mk::Voice(this, 24);
  }
  // MoveTimer counts up here until it reaches 1.0. Phase 1 then reuses it as a 0.6 s countdown for
  // Fade.
  s.MoveTimer += mk::Dt();
  if (s.MoveTimer < 1.0f) return 0;
  s.MovePhase = 1;
  s.MoveTimer = 0.6f;
  mk::CameraOff(this);
  SpawnShot(&s.Position, nullptr, 0.0f, 64, this, nullptr, -1);
  return 0;
}

int CChara::SpecialMove43() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0:
      mk::Anim(this, 66);
      mk::Orbit(this, 24, 24, -170, CVector3(-0.6f, 3.6f, -0.4f), 1);
      mk::DarkenIn(this);
      if (s.MoveOnce == 0) {
        s.MoveOnce = 1;
        // Move 43 has no draw, so it never turns into the mishap.
        CircleFx(this, 246);
      }
      if (!mk::AnimFinished(this)) return 0;
      s.MovePhase = 1;
      s.MoveTimer = 2.5f;
      mk::CameraOff(this);
      mk::Voice(this, 24);
      // HeldShots[0] lives until phase 4 stops it. Phase 3 ends early if it or the first ring shot
      // is gone.
      s.HeldShots[0] = SpawnShot(&s.Position, nullptr, 0.0f, 65, this, nullptr, -1);
      // The circle slot now holds effect 248. Phase 4 takes its burst position from this slot and
      // then clears it.
      mk::FxSlot(this, kCircleSlot, 248, s.Position, &s.Rotation, mk::kNone, 0, true);
      mk::Shake(0.2f);
      mk::Orbit(this, 38.2f, 24, -165, CVector3(-1.1f, -13.8f, 3), 1);
      return 0;
    case 1: {
      const float step = StepWithin(s.MoveTimer);
      s.MoveTimer -= mk::Dt();
      s.Position.y += 10.6f * step;
      // The event camera's target rises by the same step, so the view follows the rise.
      s.EventCamera.Target.y += 10.6f * step;
      mk::Shake(0.2f);
      if (s.MoveTimer > 0.0f) return 0;
      s.MovePhase = 2;
      s.MoveTimer = 8.0f;
      // The ring: twelve shots 30 degrees apart on a circle of 15, the first 45 degrees off
      // the facing, each aimed at the centre.
      CMatrix first, step30;
      first.SetRotationY(s.Rotation.y + 15.0f);
      step30.SetRotationY(30.0f);
      CVector3 f = CVector3(0, 0, -1).Transform(first);
      const CVector3 centre = mk::HitSphere(this, 2);
      for (int i = 0; i < 12; ++i) {
        // Rotating before use puts shot i at 15 + 30(i+1) degrees from the facing: 45, 75 and so
        // on, ending at 375 = 15. Twelve steps cover the full circle.
        f = f.Transform(step30);
        CVector3 at = centre + f * 15.0f;
        at.y -= 3.0f;
        at = mk::ShotStart(at);
        const CVector3 inward = f * -1.0f;
        // Ring shots fill HeldShots[1..12], next to the rising shot in [0].
        s.HeldShots[1 + i] = SpawnShot(&at, &inward, 0.0f, 66, this, nullptr, -1);
      }
      mk::Sound(this, 71, s.Position);
      mk::Sound(this, 27, s.Position);
      mk::HeldSound(this, 29, &s.Position);
      return 0;
    }
    case 2:
      mk::Orbit(this, 32.6f, -20, 0, CVector3(0.4f, -7.6f, 7.1f), 1);
      mk::Shake(0.08f);
      s.MoveTimer -= mk::Dt();
      mk::Anim(this, 81);
      // Phase 2 covers MoveTimer 8 down to 4, and phase 3 uses the remaining 4 s.
      if (s.MoveTimer > 4.0f) return 0;
      s.MovePhase = 3;
      mk::Voice(this, 26);
      return 0;
    case 3:
      mk::Orbit(this, 26, 15, -140, CVector3(0.7f, 2.6f, -19), 1);
      mk::Shake(0.08f);
      s.MoveTimer -= mk::Dt();
      mk::Anim(this, 91);
      // The ring is dropped when time runs out, or earlier when the rising shot or the first ring
      // shot has ended.
      if (s.MoveTimer > 0.0f && s.HeldShots[0] && s.HeldShots[1]) return 0;
      s.MovePhase = 4;
      s.MoveTimer = 1.25f;
      for (int i = 1; i <= 12; ++i) StopShot(s.HeldShots[i]);
      StopLoopSound();
      mk::CameraOff(this);
      return 0;
    case 4: {
      const float step = StepWithin(s.MoveTimer);
      s.MoveTimer -= mk::Dt();
      // The rise of 2.5 s x 10.6 undone in 1.25 s.
      s.Position.y -= 21.2f * step;
      mk::Shake(0.2f);
      if (s.MoveTimer > 0.0f) return 0;
      s.MovePhase = 5;
      s.MoveTimer = 0.8f;
      // With the slot already empty there is no burst and nothing to remove.
      if (mk::SlotHolds(this, kCircleSlot)) {
        const CVector3 at = mk::SlotPoint(this, kCircleSlot, s.Position);
        mk::FxAuto(this, 249, at, &s.Rotation);
        mk::RemoveSlot(this, kCircleSlot);
      }
      StopShot(s.HeldShots[0]);
      return 0;
    }
    default:
      // A final 0.8 s for darkening out before success.
      mk::DarkenOutReached(this);
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      mk::SucceedSuper(this, 0);
      return 1;
  }
}

namespace {

// Effects 253 on the caster and 252 on the captive, each second of the period clock.
void SpellSparks(CChara* c, CChara* captive, bool onCaster) {
  if (!mk::Every(c, 1.0f)) return;
  if (onCaster) mk::FxAuto(c, 253, c->Status.Position);
  mk::FxAuto(c, 252, captive->Status.Position);
}

void SpellKeys(CChara* c) {
  CameraKey keys[2];
  keys[0].Distance = 17, keys[0].Pitch = 10, keys[0].Yaw = -123, keys[0].Offset = CVector3(0, 3.3f, -10.8f);
  keys[0].UpFollows = 1, keys[0].Time = 0;
  keys[1].Distance = 39.2f, keys[1].Pitch = 15, keys[1].Yaw = 43, keys[1].Offset = CVector3(1.9f, -6, 15.2f);
  keys[1].UpFollows = 1, keys[1].Time = 7;
  mk::KeyCamera(c, keys, 2, c->Status.MoveTimer);
}

}  // namespace

int CChara::SpecialMove44() {
  CharaStatus& s = Status;
  // The captive is looked up every frame. Phases 2-5 end the move with 1 as soon as there is none.
  CChara* captive = mk::Captive(this);
  switch (s.MovePhase) {
    case 0: {
      mk::Anim(this, 47);
      if (Target) {
        const CVector3 d = Target->Status.Position - s.Position;
        TurnYawToward(&d, 540.0f);
      }
      if (s.MoveOnce == 0) {
        s.MoveOnce = 1;
        mk::Voice(this, 27);
      }
      if (mk::DarkenIn(this)) {
        const CVector3 at = mk::HitSphere(this, 1);
        mk::FxAuto(this, 32, at);
        mk::Sound(this, 51, at);
      }
      s.MoveTimer += mk::Dt();
      mk::Orbit(this, 9, 12, -105, CVector3(3.2f, 3.4f, 4.5f), 1);
      // Phase 0 needs both the finished animation and 1 s of MoveTimer counting up.
      if (!mk::AnimFinished(this) || s.MoveTimer < 1.0f) return 0;
      s.MovePhase = 1;
      const CVector3 hand = mk::ShotStart(mk::BonePoint(this, 0));
      const CVector3 aim = mk::AimWithin(this, hand, 45.0f);
      // The capturing shot starts at bone 0 and is aimed toward the target within 45 degrees.
      s.HeldShots[0] = SpawnShot(&hand, &aim, 0.0f, 67, this, Target, -1);
      mk::Anim(this, 48);
      s.MoveTimer = 3.0f;
      // MoveOnce is reset so phase 1 can play its captive effect once.
      s.MoveOnce = 0;
      mk::CameraOff(this);
      return 0;
    }
    case 1:
      s.MoveTimer -= mk::Dt();
      if (!captive) {
        // Without a captive, the move waits while the shot lives and the 3 s remain, then destroys
        // any leftover shot and ends.
        if (s.HeldShots[0] && s.MoveTimer > 0.0f) return 0;
        if (CShot* shot = s.HeldShots[0]) {
          s.HeldShots[0] = nullptr;
          shot->Destroy();
        }
        StopVoice();
        return 1;
      }
      mk::Orbit(this, 9, -16, 150, CVector3(0.3f, 4, -1.2f), 1, captive);
      s.MoveTimer2 += mk::Dt();
      RaiseMagicWall();
      if (s.MoveOnce == 0) {
        s.MoveOnce = 1;
        mk::FxAuto(this, 252, captive->Status.Position);
      }
      // Once captured, the move waits for the captive's animation to finish and for MoveTimer2 to
      // exceed 0.8.
      if (!mk::AnimFinished(captive) || s.MoveTimer2 <= 0.8f) return 0;
      s.MovePhase = 2;
      s.MoveTimer = 0.0f;
      mk::CameraOff(this);
      return 0;
    case 2: {
      if (!captive) return 1;
      mk::Anim(this, 7);
      CVector3 goal = captive->Status.Position + CVector3(0, 30, 0);
      if (const CStage* stage = GetCurrentStage()) {
        // Under a low ceiling the captive goes down instead, so the leap stays inside.
        const float ceiling = stage->HalfExtents.y;
        // Example: ceiling 25, Height 2, captive at y 0 gives goal 30. Since 30 + 2 >= 25, goal
        // becomes 22.9 and the captive is moved to -7.1, which keeps the 30 gap.
        if (goal.y + Height >= ceiling) {
          goal.y = ceiling - Height - 0.1f;
          captive->Status.Position.y = goal.y - 30.0f;
        }
      }
      const CVector3 to = goal - s.Position;
      TurnYawToward(&to, 540.0f);
      const float reach = MoveSpeed * mk::Dt();
      const float left = to.Length();
      // When this frame's reach covers the distance left, the fighter lands 0.1 short along the
      // approach. A zero distance gives a zero approach and lands exactly on the goal.
      if (reach >= left) {
        const CVector3 approach = left > 0.0f ? to * (1.0f / left) : CVector3();
        s.Position = goal - approach * 0.1f;
        s.MovePhase = 3;
        s.MoveTimer = 0.0f;
        s.MoveOnce = 0;
        ChangeWeapon(255);
      } else {
        // to scaled by reach/left has length reach, so the fighter moves at MoveSpeed.
        s.Position += to * (reach / left);
      }
      SpellSparks(this, captive, false);
      return 0;
    }
    case 3:
      if (!captive) return 1;
      if (s.MoveOnce == 0) {
        mk::Orbit(this, 17, 10, -123, CVector3(0, 3.3f, -10.8f), 1);
        SpellSparks(this, captive, false);
        // The spell animation and voice wait for VoiceTime to run out. Until then the fighter
        // idles in animation 0 and MoveTimer stays at 0.
        if (s.VoiceTime <= 0.0f) {
          mk::Anim(this, 82);
          mk::Voice(this, 28);
          s.MoveOnce = 1;
        } else {
          mk::Anim(this, 0);
        }
        return 0;
      }
      SpellKeys(this);
      if (mk::AnimFinished(this)) mk::Anim(this, 92);
      s.MoveTimer += mk::Dt();
      SpellSparks(this, captive, true);
      // MoveTimer keeps counting through phase 4 up to 7, matching the last camera key time, so
      // SpellKeys runs one continuous path.
      if (s.MoveTimer < 3.0f) return 0;
      s.MovePhase = 4;
      s.ActionState = kFinisherState;
      CircleFx(this, 254);
      return 0;
    case 4:
      if (!captive) return 1;
      s.MoveTimer += mk::Dt();
      SpellSparks(this, captive, true);
      SpellKeys(this);
      if (s.MoveTimer < 7.0f) return 0;
      s.MovePhase = 5;
      s.MoveTimer = 1.5f;
      // Slot 6 marks the captive and is cleared when the finishing hit lands.
      mk::FxSlot(this, 6, 255, captive->Status.Position, nullptr, mk::kNone, mk::kNone, false);
      return 0;
    case 5: {
      if (!captive) return 1;
      SpellSparks(this, captive, true);
      s.MoveTimer -= mk::Dt();
      // For the first 1.0 s nothing happens. The captive then fades at 2 per second, so an opacity
      // of 1 is gone in 0.5 s, while sinking two of its heights per second.
      if (s.MoveTimer > 0.5f) return 0;
      mk::Anim(captive, 42);
      CharaStatus& p = captive->Status;
      if (p.Opacity > 0.0f) {
        const float dt = mk::Dt();
        p.Opacity -= 2.0f * dt;
        if (p.Opacity < 0.0f) p.Opacity = 0.0f;
        p.Position.y -= 2.0f * captive->Height * dt;
      }
      // Both conditions must hold: the captive is invisible and the timer has run out.
      if (p.Opacity > 0.0f || s.MoveTimer > 0.0f) return 0;
      s.MovePhase = 6;
      s.MoveTimer = 2.6f;
      return 0;
    }
    default: {
      s.MoveTimer -= mk::Dt();
      if (captive) {
        mk::Orbit(this, 34.4f, 6, 2, CVector3(0.7f, -16.8f, -0.4f), 1);
        // Shaking covers only the last 1.6 s of the 2.6 s.
        if (s.MoveTimer <= 1.6f) mk::Shake(0.2f);
        if (s.MoveTimer > 0.0f) return 0;
        mk::RemoveSlot(this, 6);
        SpawnShot(&captive->Status.Position, nullptr, 200.0f, 100, this, Target, -1);
        // Along the captive's own backward axis; the hit lets go of it.
        mk::DirectHit(captive, 400, 200.0f, mk::Turned(captive, CVector3(0, 0, 1)), 10, this);
        // A hit the captive did not take must not be dealt again every 0.6 s.
        mk::ReleaseCaptive(this);
        // After the release there is no captive on later frames, so the branch below waits these
        // 0.6 s and then darkens out.
        s.MoveTimer = 0.6f;
        return 0;
      }
      if (s.MoveTimer > 0.0f) return 0;
      // The move keeps returning 0 until darkening out reports it has been reached.
      if (!mk::DarkenOutReached(this)) return 0;
      mk::SucceedSuper(this, 1);
      mk::RemoveSlot(this, kCircleSlot);
      return 1;
    }
  }
}

int CChara::SpecialMove45() {
  CharaStatus& s = Status;
  if (s.MovePhase == 0) {
    SpellOrbit(this);
    mk::DarkenIn(this);
    mk::Anim(this, 67);
    // The circle is removed once, on a frame where AnimWithin reports 0.3 while the slot still
    // holds it.
    if (mk::SlotHolds(this, kCircleSlot) && mk::AnimWithin(this, 0.3f)) {
      mk::RemoveSlot(this, kCircleSlot);
      mk::Voice(this, 23);
    }
    if (!mk::AnimFinished(this)) return 0;
    s.MovePhase = 1;
    s.MoveTimer = 10.0f;
    // The dropped shot appears one Height ahead of the fighter, along its facing.
    const CVector3 at = mk::ShotStart(s.Position + mk::Facing(this) * Height);
    s.HeldShots[0] = SpawnShot(&at, nullptr, 0.0f, 60, this, nullptr, -1);
    mk::Anim(this, 70);
    return 0;
  }
  CShot* shot = s.HeldShots[0];
  // If the shot has ended early or the reference is gone, the move ends at once.
  if (!shot) return 1;
  if (mk::AnimFinished(this)) mk::Anim(this, 79);
  s.MoveTimer -= mk::Dt();
  // The camera circles the dropped shot at 60 degrees a second.
  struct EventCamera& cam = s.EventCamera;
  cam.Target = shot->Position + CVector3(0, 2, 0);
  CMatrix turn;
  // As MoveTimer falls from 10 to 0, the angle goes from rotation + 600 down to rotation. The eye
  // circles 5 units from the shot at 60 degrees per second.
  turn.SetRotationY(s.Rotation.y + 60.0f * s.MoveTimer);
  cam.Eye = cam.Target + CVector3(0, 0, -5).Transform(turn);
  cam.Up = CVector3(0, 1, 0);
  cam.Active = 1;
  if (s.MoveTimer > 0.0f) return 0;
  // The move ends after 10 s unless the shot reference was lost first.
  StopShot(s.HeldShots[0]);
  return 1;
}
