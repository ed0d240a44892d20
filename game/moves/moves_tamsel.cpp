// Tamsel's moves: 53 four hovering bolts that fall on the opponent, 54 a battery of five beams
// fired one by one or all at once, 55 a spear of seven shots dropped from above the opponent,
// 56 a strike far ahead and 57 the finisher, in which two summoned companions capture the
// opponent and the three of them fire together. Moves 53-55 charge while their button is held
// and are all or nothing. Only SpecialMove53..57 and file-local helpers live here.
#include <cmath>

#include "engine/effect.h"
#include "game/battle/shot.h"
#include "game/fighter/chara.h"
#include "game/moves/move_kit.h"

namespace mk = movekit;

namespace {

constexpr uint8_t kBone0Selector = 5;
// Slot of the standing circle. An empty slot marks the first frame in moves 53 to 56.
constexpr uint8_t kCircleSlot = 5;
constexpr uint8_t kFinisherState = 14;
// Degrees per radian (180/π), applied to the atan2 results in Spear.
constexpr float kRadToDeg = 57.29577951f;
// The circle's three effect ids, shared by Circle, KeepCircle and CloseCircle. Move 56 plays 288
// itself when it removes the circle.
constexpr mk::CircleFx kStandingCircle{286, 287, 288};

CVector3 TurnedY(const CVector3& v, float degrees) {
  CMatrix m;
  m.SetRotationY(degrees);
  return v.Transform(m);
}

// The release test: released below full charge the move ends at once, its voice cut.
bool ReleasedShort(CChara* c) {
  if (!mk::ReleasedShort(c)) return false;
  c->StopVoice();
  return true;
}

// The charge pose, on every frame on which the body's animation has finished: the charging
// loop and the cartridge once no loop plays, and effect `spark` at the hand every 0.5 s.
void ChargePose(CChara* c, int16_t spark) {
  if (!mk::AnimFinished(c)) return;
  // The charging loop and weapon animation 2 start only while no held sound plays, so they start
  // once and again only if that loop stops.
  if (mk::NoHeldSound(c)) {
    mk::HeldSound(c, 45, mk::BonePointRef(c, 0));
    c->ChangeWeaponAnimation(2, 1);
  }
  if (mk::Every(c, 0.5f)) mk::FxFollow(c, spark, mk::BonePoint(c, 0), nullptr, kBone0Selector, mk::kNone);
}

// The charge of moves 54 and 55: no effect when it is full. True on the frame it gets there.
bool PlainCharge(CChara* c) {
  CharaStatus& s = c->Status;
  // Returns false when the button is not held or the charge is already full, so it returns true on
  // a single frame.
  if (!s.MoveHeld || s.MoveChargeTime >= 1.0f) return false;
  // A slot index past kNormalSlotCount falls back to slot 0.
  const uint8_t slot = s.MoveSlotIndex < kNormalSlotCount ? s.MoveSlotIndex : 0;
  // The charge rises by the slot's ChargeRate per second and is clamped at 1; a rate of 0.5 fills
  // it in 2 s.
  s.MoveChargeTime += mk::Dt() * c->NormalSlot[slot].ChargeRate;
  if (s.MoveChargeTime < 1.0f) return false;
  s.MoveChargeTime = 1.0f;
  return true;
}

void TurnYawToTarget(CChara* c) {
  // Without a target the fighter does not turn.
  if (!c->Target) return;
  const CVector3 d = c->Target->Status.Position - c->Status.Position;
  c->TurnYawToward(&d, 300.0f);
}

void SetKey(CameraKey& k, float distance, float pitch, float yaw, const CVector3& offset, float time) {
  k.Distance = distance, k.Pitch = pitch, k.Yaw = yaw, k.Offset = offset, k.UpFollows = 1, k.Time = time;
}

// The key camera of move 53.
void BoltCamera(CChara* c, float t) {
  CameraKey keys[2];
  // From time 0 to 1.1 the distance grows from 1 to 25 and the pitch goes from -24 to -48.
  SetKey(keys[0], 1, -24, -168, CVector3(-0.3f, 5, 0), 0);
  SetKey(keys[1], 25, -48, -155, CVector3(-3.8f, 14.2f, 14), 1.1f);
  mk::KeyCamera(c, keys, 2, t);
}

// ---- move 53 ----

// Bolt k: 30 to the front, right, back and left at height 30, turning with the yaw.
CVector3 BoltPoint(const CChara* c, int k) {
  // Each bolt spot is 30 from the fighter at an angle of 90·k plus her yaw, and 30 above her
  // position.
  return c->Status.Position + TurnedY(CVector3(0, 0, -30), 90.0f * float(k) + c->Status.Rotation.y) +
         CVector3(0, 30, 0);
}

// ---- move 54 ----

CVector3 BeamStart(const CChara* c, int i) {
  static const CVector3 kOffsets[5] = {CVector3(7, 12, -8.5f), CVector3(7, -2, -8.5f), CVector3(-7, 12, -8.5f),
                                       CVector3(-7, -2, -8.5f), CVector3(0, 5, -6.5f)};
  // i is clamped to the five offsets. An i of 0 or 1 uses the first, and 5 or more uses the last;
  // move 54 fires with i = 1..5.
  const int k = i < 1 ? 0 : (i > 5 ? 4 : i - 1);
  return mk::ShotStart(c->Status.Position + mk::Turned(c, kOffsets[k]));
}

CShot* Beam(CChara* c, int i) {
  const CVector3 from = BeamStart(c, i);
  const CVector3 fwd = mk::Facing(c);
  // Beams (type 78) fly straight along the facing with no target given.
  return SpawnShot(&from, &fwd, 0.0f, 78, c, nullptr, -1);
}

void BatteryCamera(CChara* c, float t) {
  CameraKey keys[2];
  SetKey(keys[0], 1, -12, 105, CVector3(0.2f, 5, 1.5f), 0);
  // From time 0 to 0.5 the distance grows from 1 to 32 and the yaw from 105 to 146.
  SetKey(keys[1], 32, -20, 146, CVector3(-4, 8.8f, 0), 0.5f);
  mk::KeyCamera(c, keys, 2, t);
}

// Slots 6 and 7 of the battery: each opening until it finishes, then its loop.
void BatteryGlow(CChara* c, uint8_t slot, int16_t opening, int16_t loop) {
  CharaStatus& s = c->Status;
  if (mk::SlotEmpty(c, slot))
    mk::FxSlot(c, slot, opening, s.Position, &s.Rotation, 0, 0, false);
  else
    mk::RefreshSlot(c, slot, loop, s.Position, &s.Rotation, 0, 0);
}

void CloseSlot(CChara* c, uint8_t slot, int16_t closing) {
  // An empty slot is skipped, so the closing effect plays once even if this is called every frame.
  if (mk::SlotEmpty(c, slot)) return;
  mk::RemoveSlot(c, slot);
  mk::FxAuto(c, closing, c->Status.Position, &c->Status.Rotation);
}

// ---- move 55 ----

// Spear shot `k` (0-6): a hexagon of radius 8 across the anchor's line of flight, then one on
// the line itself.
void Spear(CChara* c, CShot* anchor, int k) {
  const CVector3 v = *anchor->GetVelocity();
  CVector3 turn;
  // The pitch comes from the flight's y over |x| + |z|, and the yaw from atan2(x, z) plus 180,
  // both in degrees.
  turn.x = std::atan2(v.y, std::fabs(v.x) + std::fabs(v.z)) * kRadToDeg;
  turn.y = std::atan2(v.x, v.z) * kRadToDeg + 180.0f;
  CVector3 o;
  // Shot k < 6 sits 8 from the line at 60·k degrees around it, with k = 0 straight up before the
  // turn. Shot 6 keeps o at zero and flies on the anchor's line.
  if (k < 6) {
    CMatrix z;
    z.SetRotationZ(60.0f * float(k));
    o = CVector3(0, 8, 0).Transform(z);
  }
  CMatrix m;
  m.SetRotationXY(turn);
  o = o.Transform(m);
  const CVector3 at = anchor->Position + o;
  // Every spear shot copies the anchor's velocity and is given the fighter's target.
  SpawnShot(&at, &v, 0.0f, 80, c, c->Target, -1);
}

}  // namespace

int CChara::SpecialMove53() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0: {
      mk::Anim(this, 66);
      // The first frame opens the circle and bolt slots 6-9 with effect 289 at their spots.
      if (mk::SlotEmpty(this, kCircleSlot)) {
        mk::Circle(this, kStandingCircle);
        for (int k = 0; k < 4; ++k)
          mk::FxSlot(this, uint8_t(6 + k), 289, BoltPoint(this, k), nullptr, mk::kNone, mk::kNone, false);
        mk::Voice(this, 23);
        ChangeWeapon(1);
      } else {
        mk::KeepCircle(this, kStandingCircle);
        for (int k = 0; k < 4; ++k) {
          const uint8_t slot = uint8_t(6 + k);
          // A bolt slot found empty later reopens loop 290 with the keep flag. Filled slots are
          // refreshed at their effect's point.
          if (mk::SlotEmpty(this, slot))
            mk::FxSlot(this, slot, 290, BoltPoint(this, k), nullptr, mk::kNone, mk::kNone, true);
          else
            mk::RefreshSlot(this, slot, 290, mk::SlotPoint(this, slot, BoltPoint(this, k)), nullptr, mk::kNone,
                            mk::kNone);
        }
      }
      TurnYawToTarget(this);
      // A short release ends the move with 1 before ChargeBlock runs.
      if (ReleasedShort(this)) return 1;
      mk::ChargeBlock(this);
      ChargePose(this, 275);
      if (!mk::Released(this)) return 0;
      mk::Voice(this, 24);
      s.MovePhase = 1;
      s.MoveTimer = 0.0f;
      return 0;
    }
    case 1: {
      BoltCamera(this, s.MoveTimer);
      s.MoveTimer += mk::Dt();
      mk::DarkenIn(this);
      if (s.MoveTimer < 0.6f) return 0;
      mk::Anim(this, 69);
      // The bolts fall once animation 69 reaches 0.15, after the 0.6 s camera.
      if (!mk::AnimWithin(this, 0.15f)) return 0;
      // The bolts: from where each hovering effect is, or from its point when it is gone.
      StopLoopSound();
      mk::Sound(this, 25, s.Position);
      // Bolt k flies 45 degrees below the turned -z axis, turned by 90·k plus the yaw, the same
      // angle as its spot.
      const CVector3 d0 = CVector3(0, -1, -1).Normalized();
      for (int k = 0; k < 4; ++k) {
        const uint8_t slot = uint8_t(6 + k);
        const CVector3 d = TurnedY(d0, 90.0f * float(k) + s.Rotation.y);
        CEffectInstance* e = mk::SlotEffect(this, slot);
        const CVector3 at = mk::ShotStart(e ? *e->GetPosition() : BoltPoint(this, k));
        SpawnShot(&at, &d, 0.0f, 77, this, Target, -1);
        // Each bolt's slot is removed as its shot spawns.
        mk::RemoveSlot(this, slot);
      }
      s.MovePhase = 2;
      return 0;
    }
    default:
      // MoveTimer carries on from phase 1, so the camera keeps its place and the move ends at 1.4
      // s counted from the release.
      s.MoveTimer += mk::Dt();
      if (s.MoveTimer < 1.4f) {
        BoltCamera(this, s.MoveTimer);
        return 0;
      }
      // However far one frame carried the clock past 1.4 s, the move ends on it.
      mk::CameraOff(this);
      mk::CloseCircle(this, kStandingCircle);
      mk::DarkenOutReached(this);
      mk::SucceedNormal(this, 0);
      return 1;
  }
}

int CChara::SpecialMove54() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0: {
      mk::Anim(this, 66);
      if (mk::SlotEmpty(this, kCircleSlot)) {
        mk::Circle(this, kStandingCircle);
        // Slots 6 and 7 open effects 294 and 297. BatteryGlow later loops them as 295 and 298.
        mk::FxSlot(this, 6, 294, s.Position, &s.Rotation, 0, 0, false);
        mk::FxSlot(this, 7, 297, s.Position, &s.Rotation, 0, 0, false);
        mk::Voice(this, 25);
        ChangeWeapon(1);
      } else {
        mk::KeepCircle(this, kStandingCircle);
        BatteryGlow(this, 6, 294, 295);
        BatteryGlow(this, 7, 297, 298);
      }
      FaceTarget();
      // PlainCharge returns true only on the frame the charge reaches 1.
      if (PlainCharge(this)) {
        // At full charge the move releases itself, as the start operation does on a release.
        GetBattleStats()->SlotUses[1] += 1;
        s.ActionState = 13;
        s.SlotGauge[1] = 0.0f;
        s.MoveHeld = 0;
      }
      ChargePose(this, 276);
      if (ReleasedShort(this)) return 1;
      if (!mk::Released(this)) return 0;
      s.MovePhase = 1;
      s.MoveTimer = 0.0f;
      // MoveOnce restarts at 0. Phases 2 and 3 set it to 1 before the first beam, so the beams are
      // numbered 1 to 5.
      s.MoveOnce = 0;
      s.MoveTimer2 = 0.0f;
      StopLoopSound();
      return 0;
    }
    case 1:
      // The fighter's control code moves the battery on: one beam per press, or all of them.
      mk::DarkenIn(this);
      FaceTarget();
      mk::Anim(this, 66);
      return 0;
    case 2:
      // Phase 2 fires one beam per visit into entry 0. Its camera clock MoveTimer2 runs only while
      // MoveOnce is 1, that is, until the first beam.
      if (s.MoveOnce == 0) {
        mk::Voice(this, 37);
        s.MoveOnce = 1;
      }
      if (s.MoveOnce == 1) {
        s.MoveTimer2 += mk::Dt();
        BatteryCamera(this, s.MoveTimer2);
      }
      mk::DarkenIn(this);
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      mk::Anim(this, 67);
      if (!mk::AnimWithin(this, 0.15f)) return 0;
      mk::Sound(this, 25, mk::BonePoint(this, 0));
      mk::HeldSound(this, 28, mk::BonePointRef(this, 0));
      s.HeldShots[0] = Beam(this, s.MoveOnce);
      s.MoveOnce += 1;
      s.MoveTimer = 1.0f;
      // After each single beam, phase 4 holds it for 1 s.
      s.MovePhase = 4;
      return 0;
    case 3:
      s.MoveTimer2 += mk::Dt();
      BatteryCamera(this, s.MoveTimer2);
      if (s.MoveOnce == 0) {
        mk::Voice(this, 37);
        s.MoveOnce = 1;
      }
      // The screen shakes only while entry 0 holds a beam, which in this function only phase 2
      // sets.
      if (s.HeldShots[0]) mk::Shake(0.1f);
      mk::DarkenIn(this);
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      mk::Anim(this, 67);
      if (!mk::AnimWithin(this, 0.15f)) return 0;
      mk::HeldSound(this, 28, mk::BonePointRef(this, 0));
      // Here the beams land in entry MoveOnce, capped at 19, one every 0.16 s, until MoveOnce
      // reaches 6.
      s.HeldShots[s.MoveOnce < 20 ? s.MoveOnce : 19] = Beam(this, s.MoveOnce);
      mk::Sound(this, 25, mk::BonePoint(this, 0));
      s.MoveOnce += 1;
      s.MoveTimer = 0.16f;
      if (s.MoveOnce < 6) return 0;
      s.MovePhase = 4;
      s.MoveTimer = 1.0f;
      return 0;
    case 4:
      mk::Shake(0.1f);
      mk::Orbit(this, 19, 15, 30, CVector3(-5.8f, 4.5f, -7), 1);
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      StopLoopSound();
      // After 1 s the move returns to phase 1 while beams remain. After the fifth beam (MoveOnce
      // 6) it goes to the closing phase.
      if (s.MoveOnce < 6) {
        s.MovePhase = 1;
        s.MoveTimer = 0.0f;
        mk::CameraOff(this);
      } else {
        s.MovePhase = 5;
        s.MoveTimer = 1.0f;
      }
      return 0;
    default:
      s.MoveTimer -= mk::Dt();
      // The closing effects run during the last 0.4 s of the 1 s; CloseSlot makes each play once.
      if (s.MoveTimer <= 0.4f) {
        mk::CloseCircle(this, kStandingCircle);
        CloseSlot(this, 6, 296);
        CloseSlot(this, 7, 299);
        mk::DarkenOutReached(this);
      }
      if (s.MoveTimer > 0.0f) return 0;
      mk::SucceedNormal(this, 1);
      return 1;
  }
}

int CChara::SpecialMove55() {
  CharaStatus& s = Status;
  switch (s.MovePhase) {
    case 0: {
      mk::Anim(this, 68);
      if (mk::SlotEmpty(this, kCircleSlot)) {
        mk::Circle(this, kStandingCircle);
        mk::Voice(this, 26);
        ChangeWeapon(1);
      } else {
        mk::KeepCircle(this, kStandingCircle);
      }
      TurnYawToTarget(this);
      // The return value is not needed, since move 55 only charges.
      PlainCharge(this);
      ChargePose(this, 276);
      if (ReleasedShort(this)) return 1;
      if (!mk::Released(this)) return 0;
      s.MovePhase = 1;
      s.MoveTimer = 1.0f;
      s.MoveOnce = 0;
      mk::Voice(this, 27);
      // Without a target the move ends right after its voice.
      if (!Target) return 1;
      // The anchor drops from above and behind the target, in the target's own frame.
      const CVector3 o = TurnedY(CVector3(0, 25, -20), Target->Status.Rotation.y);
      const CVector3 at = Target->Status.Position + o;
      s.HeldShots[0] = SpawnShot(&at, &o, 0.0f, 79, this, Target, -1);
      StopLoopSound();
      return 0;
    }
    case 1:
      mk::DarkenIn(this);
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      mk::Anim(this, 71);
      if (!mk::AnimWithin(this, 0.15f)) return 0;
      // A vanished anchor ends the move.
      if (!s.HeldShots[0]) return 1;
      Spear(this, s.HeldShots[0], s.MoveOnce);
      mk::Sound(this, 25, mk::BonePoint(this, 0));
      s.MoveOnce += 1;
      s.MoveTimer = 0.2f;
      // Shots k = 0..6 fire 0.2 s apart, seven in all. Then the anchor's timer is reset and its
      // entry dropped.
      if (s.MoveOnce <= 6) return 0;
      s.MovePhase = 2;
      s.MoveTimer = 1.0f;
      if (CShot* anchor = s.HeldShots[0]) {
        s.HeldShots[0] = nullptr;
        anchor->ResetTimer();
      }
      return 0;
    default:
      s.MoveTimer -= mk::Dt();
      // The circle closes and the darkening fades during the last 0.4 s of the 1 s.
      if (s.MoveTimer <= 0.4f) {
        mk::CloseCircle(this, kStandingCircle);
        mk::DarkenOutReached(this);
      }
      if (s.MoveTimer > 0.0f) return 0;
      mk::SucceedNormal(this, 2);
      return 1;
  }
}

int CChara::SpecialMove56() {
  CharaStatus& s = Status;
  if (s.MovePhase == 0) {
    const float t = s.MoveTimer;
    // Three cameras run on MoveTimer: one orbit until 0.8 s, another until 2.8 s, then keys on
    // MoveTimer2 that take the distance from 50 to 550 over 3.4 s.
    if (t < 0.8f) {
      mk::Orbit(this, 15, -55, -140, CVector3(-1.6f, 6.8f, -0.7f), 1);
    } else if (t < 2.8f) {
      mk::Orbit(this, 9, -8, 25, CVector3(-6.3f, 7.3f, 6.6f), 1);
    } else {
      s.MoveTimer2 += mk::Dt();
      CameraKey keys[2];
      SetKey(keys[0], 50, 4, -90, CVector3(50, 5, 0), 0);
      SetKey(keys[1], 550, 4, -90, CVector3(50, 5, 0), 3.4f);
      mk::KeyCamera(this, keys, 2, s.MoveTimer2);
    }
    mk::DarkenIn(this);
    mk::Anim(this, 81);
    if (mk::SlotEmpty(this, kCircleSlot)) {
      mk::Circle(this, kStandingCircle);
      mk::FxSlot(this, 6, 305, s.Position, &s.Rotation, 0, 0, false);
      // Slot 7's effect sits 100 ahead of the fighter and 12 up.
      const CVector3 far = s.Position + mk::Turned(this, CVector3(0, 12, -100));
      mk::FxSlot(this, 7, 306, far, nullptr, mk::kNone, mk::kNone, false);
      mk::Voice(this, 28);
      ChangeWeapon(1);
    } else {
      mk::KeepCircle(this, kStandingCircle);
    }
    // The camera follows the time since the animation ended, not the move's start.
    if (mk::AnimFinished(this)) {
      s.MoveTimer += mk::Dt();
      // MoveOnce goes from 0 to 1 on the first finished frame, starting weapon animation 2. It
      // goes from 1 to 2 at 3 s, playing voice 29.
      if (s.MoveOnce == 0) {
        s.MoveOnce = 1;
        ChangeWeaponAnimation(2, 1);
      }
      if (s.MoveOnce == 1 && s.MoveTimer >= 3.0f) {
        s.MoveOnce = 2;
        mk::Voice(this, 29);
      }
    }
    // The strike waits for slot 7's effect to finish, not for a set time. Shot 81 then spawns
    // where that effect was.
    if (!mk::SlotFinished(this, 7)) return 0;
    const CVector3 at = mk::ShotStart(mk::SlotPoint(this, 7, s.Position));
    SpawnShot(&at, nullptr, 0.0f, 81, this, Target, -1);
    mk::RemoveSlot(this, 7);
    s.MovePhase = 1;
    // A 4.4 s countdown. With 0.4 s left the circle and slot 6 are removed with effect 288,
    // guarded by SlotHolds so it plays once.
    s.MoveTimer = 4.4f;
    return 0;
  }
  s.MoveTimer -= mk::Dt();
  if (s.MoveTimer <= 0.4f) {
    if (mk::SlotHolds(this, kCircleSlot)) {
      mk::RemoveSlot(this, kCircleSlot);
      mk::RemoveSlot(this, 6);
      mk::FxAuto(this, 288, s.Position, &s.Rotation);
    }
    mk::DarkenOutReached(this);
  }
  if (s.MoveTimer > 0.0f) return 0;
  mk::SucceedSuper(this, 0);
  return 1;
}

namespace {

// Selectors for effects that follow summon 0 and summon 1.
constexpr uint8_t kSummon0Selector = 61, kSummon1Selector = 62;

// Either companion's offset from the caster: summon 0 at +o, summon 1 at -o.
CVector3 SummonOffset(const CChara* c) { return mk::Turned(c, CVector3(25, 0, 0)); }

CVector3 FrontPoint(const CChara* summon) {
  // 4 up and 6 ahead, in the summon's own frame.
  return summon->Status.Position + mk::Turned(summon, CVector3(0, 4, -6));
}

// The summon's own orbit, copied onto the caster's camera.
void SummonCamera(CChara* c, CChara* summon, float yaw, float t) {
  // The orbit distance grows as 9 + 1.8t, so at t = 5 it is 18.
  mk::Orbit(summon, 9.0f + 1.8f * t, -18, yaw, CVector3(0, 4.4f, -0.7f), 1, summon);
  struct EventCamera& mine = c->Status.EventCamera;
  const struct EventCamera& its = summon->Status.EventCamera;
  mine.Eye = its.Eye;
  mine.Target = its.Target;
  mine.Up = its.Up;
  mine.Active = its.Active;
}

void SummonSlot(CChara* c, uint8_t slot, int16_t e, CChara* summon, uint8_t selector, bool keep) {
  // The same selector fills both selector arguments.
  mk::FxSlot(c, slot, e, summon->Status.Position, &summon->Status.Rotation, selector, selector, keep);
}

// Turns a slot's effect into its closing effect where it is, then empties the slot.
void CloseInto(CChara* c, uint8_t slot, int16_t closing, const CChara* owner) {
  if (mk::SlotEmpty(c, slot)) return;
  CEffectInstance* e = mk::SlotEffect(c, slot);
  const CVector3 at = mk::SlotPoint(c, slot, owner->Status.Position);
  // The direction comes from the effect when there is one, and otherwise from the owner's
  // rotation.
  mk::FxAuto(c, closing, at, e ? e->GetDirection() : &owner->Status.Rotation);
  mk::RemoveSlot(c, slot);
}

// A companion walks to its spot beside the caster; true once it stands there.
bool WalkTo(CChara* summon, const CVector3& spot, CChara* target) {
  summon->Target = target;
  summon->FaceTarget();
  const CVector3 to = spot - summon->Status.Position;
  const float reach = mk::Dt() * summon->MoveSpeed;
  // When this frame's step covers the rest of the way, the companion is snapped onto the spot. A
  // MoveSpeed of 30 at dt 1/60 steps 0.5 per frame.
  if (reach >= to.Length()) {
    summon->Status.Position = spot;
    summon->FaceTarget();
    mk::Anim(summon, 0);
    return true;
  }
  summon->Status.Position += to.Normalized() * reach;
  mk::Anim(summon, 7);
  mk::TurnToward(summon, to, 540.0f);
  return false;
}

// Where the blasts of the finisher land and what its beams are tested against: the lock-on
// target, else the captive; null with neither.
CChara* BlastVictim(const CChara* c) { return c->Target ? c->Target : mk::Captive(c); }

// Taken by reference, so the caller's HeldShots entry itself is nulled.
void EndBeam(CShot*& shot) {
  if (!shot) return;
  shot->ResetTimer();
  shot = nullptr;
}

}  // namespace

int CChara::SpecialMove57() {
  CharaStatus& s = Status;
  CChara* s0 = s.Summon[0];
  CChara* s1 = s.Summon[1];
  // Releases both companions and returns 1, so each phase can end the move with `return giveUp()`.
  auto giveUp = [&] {
    mk::ReleaseSummons(this);
    return 1;
  };
  switch (s.MovePhase) {
    case 0: {
      mk::Anim(this, 0);
      mk::DarkenIn(this);
      // The first frame summons both companions, at +o and -o, and returns.
      if (s.MoveOnce == 0) {
        const CVector3 o = SummonOffset(this);
        mk::Summon(this, 0, s.Position + o, 0);
        mk::Summon(this, 1, s.Position - o, 1);
        s.MoveOnce = 1;
        return 0;
      }
      if (!s0 || !s1) return giveUp();
      mk::Orbit(this, 46, 50, -128, CVector3(-8.8f, -0.6f, -15), 1);
      for (CChara* m : {s0, s1}) {
        m->Target = Target;
        m->FaceTarget();
        // Set directly: the companions' clients pose it from the summon message.
        m->Status.HeldPart = 2;
        mk::Anim(m, 82);
      }
      // Loops 50 and 137 play while slots 5 and 7 both hold. Otherwise all four slots are opened,
      // slot 6 with the keep flag, and both voices play.
      if (mk::SlotHolds(this, 5) && mk::SlotHolds(this, 7)) {
        mk::RefreshSlot(this, 5, 50, s0->Status.Position, &s0->Status.Rotation, kSummon0Selector, kSummon0Selector);
        mk::RefreshSlot(this, 7, 137, s1->Status.Position, &s1->Status.Rotation, kSummon1Selector, kSummon1Selector);
      } else {
        SummonSlot(this, 5, 49, s0, kSummon0Selector, false);
        SummonSlot(this, 6, 68, s0, kSummon0Selector, true);
        SummonSlot(this, 7, 136, s1, kSummon1Selector, false);
        SummonSlot(this, 8, 156, s1, kSummon1Selector, false);
        mk::Voice(this, 34);
        mk::Voice(this, 35);
      }
      // The shots wait on both companions' animation marks, 0.4 for s0 and 0.6 for s1.
      if (!mk::AnimWithin(s0, 0.4f) || !mk::AnimWithin(s1, 0.6f)) return 0;
      mk::RemoveSlot(this, 6);
      mk::RemoveSlot(this, 8);
      mk::Sound(this, 53, mk::BonePoint(this, 0));
      const CVector3 from0 = mk::ShotStart(mk::BonePoint(s0, 0));
      const CVector3 aim0 = mk::AimWithin(s0, from0, 45.0f);
      // Shot types 6 and 27 start at each companion's bone point 0 and are given the fighter's
      // target.
      s.HeldShots[0] = SpawnShot(&from0, &aim0, 0.0f, 6, this, Target, -1);
      const CVector3 from1 = mk::ShotStart(mk::BonePoint(s1, 0));
      const CVector3 aim1 = mk::AimWithin(s1, from1, 45.0f);
      s.HeldShots[1] = SpawnShot(&from1, &aim1, 0.0f, 27, this, Target, -1);
      s.MovePhase = 1;
      // Three seconds for the capture.
      s.MoveTimer = 3.0f;
      s.MoveTimer2 = 0.0f;
      return 0;
    }
    case 1: {
      CChara* q = mk::Captive(this);
      if (!q) {
        // Without a captive the 3 s run down, and the camera orbits only for the first 0.2 s,
        // while the timer is above 2.8.
        s.MoveTimer -= mk::Dt();
        if (s.MoveTimer >= 2.8f)
          mk::Orbit(this, 46, 50, -128, CVector3(-8.8f, -0.6f, -15), 1);
        else
          mk::CameraOff(this);
        if (s.MoveTimer > 0.0f) return 0;
        // At the time limit, both shots still held are destroyed and their entries nulled before
        // giving up.
        for (int i = 0; i < 2; ++i)
          if (CShot* shot = s.HeldShots[i]) {
            s.HeldShots[i] = nullptr;
            shot->Destroy();
          }
        return giveUp();
      }
      mk::TurnToward(this, q->Status.Position - s.Position, 360.0f);
      // back points from the captive to the fighter, so the captive is turned to face her.
      const CVector3 back = s.Position - q->Status.Position;
      q->TurnYawToward(&back, 300.0f);
      q->TurnPitchToward(&back, 300.0f);
      mk::Orbit(this, 9, -16, 150, CVector3(0.3f, 4, -1.2f), 1, q);
      s.MoveTimer2 += mk::Dt();
      RaiseMagicWall();
      // The move goes on once the captive's animation has ended and more than 0.8 s have passed on
      // MoveTimer2.
      if (!mk::AnimFinished(q) || s.MoveTimer2 <= 0.8f) return 0;
      s.MovePhase = 2;
      s.MoveTimer = 0.0f;
      s.MoveTimer2 = 0.0f;
      mk::CameraOff(this);
      // Slots 5 and 7 close into effects 51 and 138 where they stand.
      if (s0) CloseInto(this, 5, 51, s0);
      if (s1) CloseInto(this, 7, 138, s1);
      return 0;
    }
    case 2: {
      if (!s0 || !s1) return giveUp();
      FaceTarget();
      s.MoveTimer += mk::Dt();
      // The companions start walking 0.3 s into the phase.
      if (s.MoveTimer < 0.3f) return 0;
      const CVector3 o = SummonOffset(this);
      // Both WalkTo calls run every frame, so a companion that has arrived stays snapped while the
      // other walks. The phase ends on the frame both report arrival.
      const bool here0 = WalkTo(s0, s.Position + o, Target);
      const bool here1 = WalkTo(s1, s.Position - o, Target);
      if (!here0 || !here1) return 0;
      s.MovePhase = 3;
      s.MoveTimer = 0.0f;
      s.MoveOnce = 0;
      return 0;
    }
    case 3: {
      if (!s0 || !s1) return giveUp();
      mk::Anim(s0, 81);
      // On slot 5's first frame, sounds 44 and 46 play and the opening 49 follows s0.
      if (mk::SlotEmpty(this, 5)) {
        const CVector3 here = s.Position;
        mk::Sound(this, 44, here);
        mk::Sound(this, 46, here);
        SummonSlot(this, 5, 49, s0, kSummon0Selector, false);
      } else if (mk::RefreshSlot(this, 5, 50, s0->Status.Position, &s0->Status.Rotation, kSummon0Selector,
                                 kSummon0Selector) ||
                 (mk::SlotAsked(this, 5) == 50 && mk::SlotEmpty(this, 6))) {
        // Slot 6 opens effect 63 when RefreshSlot reports true, or when slot 5 was asked for
        // effect 50 and slot 6 is empty.
        SummonSlot(this, 6, 63, s0, kSummon0Selector, false);
      }
      s0->FaceTarget();
      // The caster's camera copies s0's orbit at yaw -160.
      SummonCamera(this, s0, -160, s.MoveTimer);
      s.MoveTimer += mk::Dt();
      // Up to six weapon animations play, each started while s0's body and part animations are
      // idle, with effect 52 at its hand. The voice comes only with the first.
      if (mk::AnimFinished(s0) && s0->Status.PartAnimation == 0 && s.MoveOnce < 6) {
        s0->ChangeWeaponAnimation(2, 0);
        mk::FxAuto(this, 52, mk::BonePoint(s0, 0), &s0->Status.Rotation);
        if (s.MoveOnce == 0) mk::Voice(this, 33);
        s.MoveOnce += 1;
      }
      // From 4.2 s, HeldSound 45 is called on every frame.
      if (s.MoveTimer >= 4.2f) mk::HeldSound(this, 45, &s.Position);
      if (mk::SlotHolds(this, 6) && mk::Every(this, 0.2f)) mk::FxAuto(this, 18, FrontPoint(s0));
      // The phase ends when slot 6's effect finishes. Slots 6 and 7 then reopen with effects 64
      // and 56, both kept.
      if (!mk::SlotFinished(this, 6)) return 0;
      SummonSlot(this, 6, 64, s0, kSummon0Selector, true);
      SummonSlot(this, 7, 56, s0, kSummon0Selector, true);
      s.MovePhase = 4;
      s.MoveOnce = 0;
      s.MoveTimer = 0.0f;
      return 0;
    }
    case 4: {
      if (!s0 || !s1) return giveUp();
      mk::Anim(s1, 81);
      // The same pattern as phase 3, for s1 with slots 8 and 9.
      if (mk::SlotEmpty(this, 8)) {
        mk::Sound(this, 44, s.Position);
        mk::Sound(this, 46, s.Position);
        SummonSlot(this, 8, 136, s1, kSummon1Selector, false);
        mk::Voice(this, 36);
      } else if (mk::RefreshSlot(this, 8, 137, s1->Status.Position, &s1->Status.Rotation, kSummon1Selector,
                                 kSummon1Selector) ||
                 (mk::SlotAsked(this, 8) == 137 && mk::SlotEmpty(this, 9))) {
        mk::Sound(this, 27, s.Position);
        SummonSlot(this, 9, 39, s1, kSummon1Selector, true);
      }
      s1->FaceTarget();
      SummonCamera(this, s1, 160, s.MoveTimer);
      s.MoveTimer += mk::Dt();
      if (mk::Every(this, 0.2f)) {
        if (mk::SlotHolds(this, 9)) {
          mk::FxAuto(this, 40, mk::BonePoint(s1, 0));
          mk::FxAuto(this, 149, s1->Status.HeldPartPoint, &s1->Status.HeldPartRotation);
        }
        mk::FxAuto(this, 18, FrontPoint(s0));
      }
      // The phase ends once slot 9 holds an effect and 5.2 s have passed; ActionState is set then.
      if (!mk::SlotHolds(this, 9) || s.MoveTimer < 5.2f) return 0;
      s.MovePhase = 5;
      s.ActionState = kFinisherState;
      s.MoveOnce = 0;
      s.MoveTimer = 0.0f;
      return 0;
    }
    case 5: {
      if (!s0 || !s1) return giveUp();
      mk::Anim(this, 82);
      if (mk::SlotEmpty(this, 10)) {
        mk::FxSlot(this, 10, 308, s.Position, &s.Rotation, 0, 0, false);
        mk::Voice(this, 30);
        ChangeWeapon(1);
      } else {
        mk::RefreshSlot(this, 10, 309, s.Position, &s.Rotation, 0, 0);
      }
      mk::Orbit(this, 9.0f + 1.8f * s.MoveTimer, -18, -180, CVector3(0, 4.4f, -0.7f), 1);
      // These effects are paced by s0's and s1's Every rather than the caster's.
      if (mk::Every(s0, 0.2f)) {
        mk::FxAuto(this, 40, mk::BonePoint(s1, 0));
        mk::FxAuto(this, 149, s1->Status.HeldPartPoint, &s1->Status.HeldPartRotation);
        mk::FxAuto(this, 18, FrontPoint(s0));
      }
      if (mk::Every(this, 0.5f)) mk::FxFollow(this, 316, mk::BonePoint(this, 0), nullptr, kBone0Selector, mk::kNone);
      if (!mk::AnimFinished(this)) return 0;
      s.MoveTimer += mk::Dt();
      // The else chain takes one step per frame: the weapon animation on the first finished frame,
      // the voice at 3 s, and from 5 s slot 11 opens 311 and then loops 312.
      if (s.MoveOnce == 0) {
        ChangeWeaponAnimation(2, 1);
        s.MoveOnce = 1;
      } else if (s.MoveOnce == 1 && s.MoveTimer >= 3.0f) {
        mk::Voice(this, 31);
        s.MoveOnce = 2;
      } else if (s.MoveOnce == 2 && s.MoveTimer >= 5.0f) {
        if (mk::SlotEmpty(this, 11)) {
          mk::FxSlot(this, 11, 311, s.Position, &s.Rotation, 0, 0, false);
          mk::Sound(this, 27, s.Position);
        } else {
          mk::RefreshSlot(this, 11, 312, s.Position, &s.Rotation, 0, 0);
          if (mk::Every(s1, 0.1f))
            mk::FxFollow(this, 314, mk::BonePoint(this, 0), nullptr, kBone0Selector, mk::kNone);
        }
      }
      // The phase is left after 6.5 s, once MoveOnce is 2 and slot 11 holds.
      if (s.MoveTimer < 6.5f || s.MoveOnce != 2 || mk::SlotEmpty(this, 11)) return 0;
      s.MovePhase = 6;
      s.MoveTimer = 0.0f;
      s.MoveOnce = 0;
      mk::Voice(this, 32);
      return 0;
    }
    case 6: {
      if (!s0 || !s1) return giveUp();
      mk::Anim(this, 84);
      mk::Anim(s0, 83);
      mk::Anim(s1, 83);
      mk::Orbit(this, 34, -30, 20, CVector3(-7, 9, 3), 1);
      // The volley waits for s0 at 0.93, the caster at 0.15 and s1's animation to finish, all on
      // the same frame.
      if (!mk::AnimWithin(s0, 0.93f) || !mk::AnimWithin(this, 0.15f) || !mk::AnimFinished(s1)) return 0;
      // The volley: summon 0's beam, summon 1's, and three from the caster.
      CChara* target = Target;
      const CVector3 from0 = mk::ShotStart(s0->Status.Position + mk::Turned(s0, CVector3(0, 4, -7)));
      const CVector3 aim0 = mk::AimWithin(s0, from0, 45.0f);
      s.HeldShots[0] = SpawnShot(&from0, &aim0, 0.0f, 82, this, target, -1);
      mk::FxSlot(this, 12, 150, mk::BonePoint(s1, 3), &s1->Status.Rotation, mk::kNone, mk::kNone, true);
      const CVector3 from1 = mk::ShotStart(mk::BonePoint(s1, 3));
      const CVector3 aim1 = mk::AimWithin(s1, from1, 45.0f);
      s.HeldShots[1] = SpawnShot(&from1, &aim1, 0.0f, 83, this, target, -1);
      // The caster's three shots start 15 ahead, at 10 to either side and at 16 up.
      const CVector3 offsets[3] = {CVector3(10, 0, -15), CVector3(-10, 0, -15), CVector3(0, 16, -15)};
      for (int i = 0; i < 3; ++i) {
        const CVector3 from = mk::ShotStart(s.Position + mk::Turned(this, offsets[i]));
        const CVector3 aim = mk::AimWithin(this, from, 45.0f);
        s.HeldShots[2 + i] = SpawnShot(&from, &aim, 0.0f, 84, this, target, -1);
      }
      mk::Sound(this, 25, s.Position);
      mk::Sound(this, 29, s.Position);
      mk::HeldSound(this, 28, &s.Position);
      s.MovePhase = 7;
      // The beams are held for 2.2 s.
      s.MoveTimer = 2.2f;
      s.MoveOnce = 0;
      return 0;
    }
    case 7: {
      mk::Shake(0.1f);
      CChara* victim = BlastVictim(this);
      // Each frame, every held beam is tested against the victim with flag 1.
      if (victim)
        for (int i = 0; i < 5; ++i)
          if (CShot* beam = s.HeldShots[i]) beam->TestHitChara(victim, 1);
      s.MoveTimer -= mk::Dt();
      if (s.MoveTimer > 0.0f) return 0;
      // One blast a step where its beam ends; without anyone to hit the beams still end.
      const CVector3* at = victim ? &victim->Status.Position : nullptr;
      // One step every 0.6 s. Step 0 at 2.2 s ends beam 0 with blast 101, step 1 at 2.8 s ends
      // beam 1 with blast 103, and step 2 at 3.4 s ends beams 2-4 with blast 105.
      switch (s.MoveOnce) {
        case 0:
          // Blast 101 spawns only when beam 0 still existed and there is a victim.
          if (s.HeldShots[0] && at) SpawnShot(at, nullptr, 0.0f, 101, this, nullptr, -1);
          EndBeam(s.HeldShots[0]);
          mk::RemoveSlot(this, 7);
          break;
        case 1:
          if (s.HeldShots[1] && at) SpawnShot(at, nullptr, 0.0f, 103, this, nullptr, -1);
          EndBeam(s.HeldShots[1]);
          mk::RemoveSlot(this, 9);
          mk::RemoveSlot(this, 12);
          break;
        default:
          for (int i = 2; i <= 4; ++i) EndBeam(s.HeldShots[i]);
          if (at) SpawnShot(at, nullptr, 0.0f, 105, this, nullptr, -1);
          s.MovePhase = 8;
          break;
      }
      s.MoveOnce += 1;
      s.MoveTimer = 0.6f;
      return 0;
    }
    default: {
      s.MoveTimer += mk::Dt();
      mk::DarkenOutReached(this);
      // The closing effects play only while both companions exist, and only for slots that still
      // hold an effect.
      if (s0 && s1) {
        if (mk::SlotHolds(this, 5)) mk::FxAuto(this, 51, s0->Status.Position, &s0->Status.Rotation);
        if (mk::SlotHolds(this, 8)) mk::FxAuto(this, 138, s1->Status.Position, &s1->Status.Rotation);
        if (mk::SlotHolds(this, 10)) mk::FxAuto(this, 310, s.Position, &s.Rotation);
        if (mk::SlotHolds(this, 11)) mk::FxAuto(this, 313, s.Position, &s.Rotation);
      }
      // The slots are removed whether or not the companions exist.
      for (uint8_t slot : {5, 6, 8, 10, 11}) mk::RemoveSlot(this, slot);
      if (CChara* q = mk::Captive(this)) {
        CVector3 d = q->Status.Position - s.Position;
        // The captive is hit along the line from the caster to it. If the two coincide, the
        // fighter's facing is used.
        d = d.Length() > 0.0f ? d.Normalized() : mk::Facing(this);
        mk::DirectHit(q, 300, 200.0f, d, 10, this);
      }
      mk::ReleaseSummons(this);
      // This phase runs for a single frame and ends the move.
      mk::SucceedSuper(this, 1);
      return 1;
    }
  }
}
