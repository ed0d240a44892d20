// The special-move framework: slot starts, super starts, the tick's slide, dispatch and
// clean-up, the stored charge, the event camera and the darkening.
#include <cmath>

#include "moveslot_support.h"

using namespace specialtest;

namespace {

// MoveId for a slot with no move; the "empty slot" case expects StartSpecialMove to refuse it with
// result 0.
constexpr uint8_t kEmpty = 0xFF;

// A move in its charge phase while the special input is held; it ends once released.
int ChargingMove(CChara* c, int) { return c->Status.MoveHeld ? 0 : 1; }

}  // namespace

// Each case gives one slot a move, charge kind and variant with a full gauge, then calls
// StartSpecialMove once. A start must land in state 13, spend the gauge and count one use. A
// refusal or a charge must leave gauge and count as they were. With ChargingMove, a held charge
// runs the move's script once and stays in its charge phase; kinds 1, 3 and 4 differ only in what
// the call returns.
TEST_F(SpecialTest, NormalSlotStartsAndRefusals) {
  // result is StartSpecialMove's return, state the ActionState after the call, and tickRan whether
  // the move's script ran inside that same call.
  struct Case {
    const char* name;
    uint8_t slot;
    uint8_t moveId;
    uint8_t chargeKind;
    uint32_t disabled;
    int held;
    int result;
    uint8_t state;
    bool tickRan;
  };
  const Case cases[] = {
      {"slot 3 is no slot", 3, 5, 0, 0, 0, 0, 0, false},
      {"empty slot", 1, kEmpty, 0, 0, 0, 0, 0, false},
      {"sealed slot 1", 1, 5, 0, 0x2000, 0, 0, 0, false},
      {"seal of slot 0 leaves slot 1", 1, 5, 0, 0x1000, 0, 1, 13, false},
      {"kind 0 held starts at once", 0, 5, 0, 0, 1, 1, 13, false},
      {"kind 0 released", 0, 5, 0, 0, 0, 1, 13, false},
      {"kind 1 held charges, reports running", 0, 5, 1, 0, 1, 1, 0, true},
      {"kind 3 held charges, reports 0", 2, 5, 3, 0, 1, 0, 0, true},
      {"kind 3 released starts", 2, 5, 3, 0, 0, 1, 13, false},
      {"kind 4 held charges, reports 0", 1, 5, 4, 0, 1, 0, 0, true},
      {"kind 4 released starts", 1, 5, 4, 0, 0, 1, 13, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CChara* c = Fighter(0);
    Script() = ChargingMove;
    MoveCalls().clear();
    // Slot 3 is the "no slot" case, so nothing is set up for it and only the refusal and the state
    // are checked.
    if (k.slot < 3) {
      c->NormalSlot[k.slot].MoveId = k.moveId;
      c->NormalSlot[k.slot].ChargeKind = k.chargeKind;
      // Variant 2 is a marker that a start must copy into Status.MoveVariant.
      c->NormalSlot[k.slot].Variant = 2;
      c->Status.SlotGauge[k.slot] = 1.0f;
    }
    c->Status.DisabledActions = k.disabled;
    // The charge tests pass 1 as the third argument on the first call of a press and 0 on the
    // calls after it; every case here is a first call.
    EXPECT_EQ(c->StartSpecialMove(k.slot, k.held, 1, 0), k.result);
    EXPECT_EQ(c->Status.ActionState, k.state);
    EXPECT_EQ(MoveCalls().size(), k.tickRan ? 1u : 0u);
    if (k.state == 13) {
      EXPECT_EQ(c->Status.MoveId, k.moveId);
      EXPECT_EQ(c->Status.MoveVariant, 2);
      EXPECT_EQ(c->Status.SlotGauge[k.slot], 0.0f);
      EXPECT_EQ(c->GetBattleStats()->SlotUses[k.slot], 1u);
      // Even the cases started with the input held expect MoveHeld cleared once the move runs.
      EXPECT_EQ(c->Status.MoveHeld, 0);
    } else if (k.slot < 3) {
      EXPECT_EQ(c->Status.SlotGauge[k.slot], 1.0f);
      EXPECT_EQ(c->GetBattleStats()->SlotUses[k.slot], 0u);
    }
  }
}

// The charge phase adds each frame's seconds to MoveChargeTime while MoveHeld is set. The first
// call plus ten framed calls make 11 ticks, 11 x 0.017 = 0.187 s. The release must start the move
// without resetting that sum.
TEST_F(SpecialTest, ChargedSlotStartsOnRelease) {
  CChara* c = Fighter(0);
  c->NormalSlot[2].MoveId = 7;
  c->NormalSlot[2].ChargeKind = 3;
  // The move's charge phase counts the charge while the input is held.
  Script() = [](CChara* f, int) {
    if (!f->Status.MoveHeld) return 1;
    f->Status.MoveChargeTime += GetFrameSeconds();
    return 0;
  };
  EXPECT_EQ(c->StartSpecialMove(2, 1, 1, 0), 0);
  for (int i = 0; i < 10; ++i) {
    Frame();
    EXPECT_EQ(c->StartSpecialMove(2, 1, 0, 0), 0);
  }
  EXPECT_EQ(c->Status.ActionState, 0);
  EXPECT_NEAR(c->Status.MoveChargeTime, 11 * 0.017f, 1e-4f);
  // Released: the move starts with the charge it gathered.
  EXPECT_EQ(c->StartSpecialMove(2, 0, 0, 0), 1);
  EXPECT_EQ(c->Status.ActionState, 13);
  EXPECT_NEAR(c->Status.MoveChargeTime, 11 * 0.017f, 1e-4f);
}

// Runs twice, with the fourth argument 0 and then 1. Either way, every scratch field of the
// previous move, the attack spheres, hit mask, per-target hit count and rehit timer must be
// zeroed. Only Momentum depends on that argument.
TEST_F(SpecialTest, FreshStartClearsTheMoveAndKeepsMomentumOnRequest) {
  CChara* c = Fighter(0);
  CharaStatus& s = c->Status;
  for (int keep = 0; keep < 2; ++keep) {
    s.MoveTimer = s.MoveTimer2 = 3.0f;
    s.MovePhase = s.MoveOnce = 4;
    s.MoveHitPhase = 1;
    s.AttackSpheres = 3;
    s.AttackHitMask = 6;
    s.AttackHitCount[7] = 2;
    s.RehitTimer[7] = 1.0f;
    s.Momentum = CVector3(0, 0, -20);
    // Back to state 0 on each pass, so the second start begins from the same neutral state as the
    // first.
    s.ActionState = 0;
    ASSERT_EQ(c->StartSpecialMove(0, 0, 1, keep), 1);
    EXPECT_EQ(s.MoveTimer + s.MoveTimer2, 0.0f);
    EXPECT_EQ(s.MovePhase + s.MoveOnce, 0);
    EXPECT_EQ(s.MoveHitPhase, 0);
    EXPECT_EQ(s.AttackSpheres, 0);
    EXPECT_EQ(s.AttackHitMask, 0u);
    EXPECT_EQ(s.AttackHitCount[7], 0);
    EXPECT_EQ(s.RehitTimer[7], 0.0f);
    EXPECT_EQ(s.Momentum.z, keep ? -20.0f : 0.0f);
  }
}

// A super in slot 1 needs life below MaxLife / 6, taken as a whole number, unless NoLimit is set.
// 600 gives 100, so 99.9 passes and 100.0 fails; 605 also gives 100, so 100.5 fails. A start
// spends the awakening unless the handicap level is 5, and a refusal leaves both the awakening and
// state 0 alone.
TEST_F(SpecialTest, SuperStartsLifeSealAndAwakening) {
  struct Case {
    const char* name;
    uint8_t slot;
    float life;
    uint8_t noLimit;
    uint32_t disabled;
    uint8_t awakeningLevel;  // handicap level; 5 keeps the fighter awakened
    int result;
    bool awakeningSpent;
    int16_t maxLife;
  };
  const Case cases[] = {
      {"second super below a sixth of 600", 1, 99.9f, 0, 0, 2, 1, true, 600},
      {"second super at a sixth", 1, 100.0f, 0, 0, 2, 0, false, 600},
      {"a sixth is a whole number: 605 gives 100", 1, 100.5f, 0, 0, 2, 0, false, 605},
      {"no-limit lifts the life rule", 1, 600.0f, 1, 0, 2, 1, true, 600},
      {"first super at full life", 0, 600.0f, 0, 0, 2, 1, true, 600},
      {"sealed first super", 0, 600.0f, 0, 0x8000, 2, 0, false, 600},
      {"sealed second super", 1, 50.0f, 0, 0x10000, 2, 0, false, 600},
      {"slot 2 is no super slot", 2, 50.0f, 0, 0, 2, 0, false, 600},
      {"always awakened keeps the awakening", 0, 600.0f, 0, 0, 5, 1, false, 600},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CChara* c = Fighter(0);
    ASSERT_EQ(c->MaxLife, 600);
    c->MaxLife = k.maxLife;
    // The first field becomes MoveId (30 + slot), and the last is the durability the first super
    // hands to Guard.WallDurability; slot 1 has 0.
    c->SuperSlot[0] = {30, 0, 1, 0.0f, 0.0f, 250};
    c->SuperSlot[1] = {31, 0, 3, 0.0f, 0.0f, 0};
    c->SetBattleHandicap(0, 2, 2, k.awakeningLevel);
    c->Status.NoLimit = k.noLimit;
    c->Status.Life = k.life;
    c->Status.Awakened = 1;
    c->Status.AwakeningGauge = 100.0f;
    c->Status.DisabledActions = k.disabled;
    // Momentum and guard spin are set non-zero so the start's clearing of both can be seen.
    c->Status.Momentum = CVector3(5, 0, 0);
    c->Status.Guard.Spin = 30.0f;
    EXPECT_EQ(c->StartSuperMove(k.slot), k.result);
    EXPECT_EQ(c->Status.Awakened, k.awakeningSpent ? 0 : 1);
    if (!k.result) {
      EXPECT_EQ(c->Status.ActionState, 0);
      continue;
    }
    EXPECT_EQ(c->Status.ActionState, 13);
    EXPECT_EQ(c->Status.MoveId, 30 + k.slot);
    EXPECT_EQ(c->Status.MoveSlotIndex, k.slot);
    EXPECT_EQ(c->GetBattleStats()->SuperUses[k.slot], 1u);
    EXPECT_EQ(c->Status.Momentum.x, 0.0f);
    EXPECT_EQ(c->Status.Guard.Spin, 0.0f);
    // The first super raises the magic wall with the slot's durability.
    const bool wall = k.slot == 0;
    EXPECT_EQ(c->Status.MoveHitPhase, wall ? 1 : 0);
    EXPECT_EQ(c->Status.Guard.Kind, wall ? 8 : 0);
    EXPECT_EQ(c->Status.Guard.WallDurability, wall ? 250 : 0);
    EXPECT_EQ(c->Status.GuardEffect != nullptr, wall);
  }
}

// RaiseMagicWall refuses outside a move, and StartSuperMove(0) raises one wall. A second raise in
// the same move must refuse, leaving the durability and the single live effect as they were.
TEST_F(SpecialTest, MagicWallOncePerMoveAndOnlyInAMove) {
  CChara* c = Fighter(0);
  c->SuperSlot[0] = {30, 0, 0, 0.0f, 0.0f, 80};
  EXPECT_FALSE(c->RaiseMagicWall());
  EXPECT_EQ(c->Status.GuardEffect, nullptr);
  ASSERT_EQ(c->StartSuperMove(0), 1);
  EXPECT_EQ(LiveEffects(kMagicWallEffect), 1);
  EXPECT_EQ(EchoCount("SpawnEffect"), 1);
  const fightertest::Echo& e = fightertest::Echoes().back();
  // keep 1, effect 15, selectors 0 and 0, slot 0
  EXPECT_EQ(e.args[3], 1);
  EXPECT_EQ(e.args[4], kMagicWallEffect);
  EXPECT_EQ(e.args[5], 0);
  EXPECT_EQ(e.args[6], 0);
  EXPECT_EQ(e.args[7], 0);
  // A changed durability shows whether the refused raise touched the wall.
  c->Status.Guard.WallDurability = 10;
  EXPECT_FALSE(c->RaiseMagicWall());
  EXPECT_EQ(c->Status.Guard.WallDurability, 10);
  EXPECT_EQ(LiveEffects(kMagicWallEffect), 1);
}

// charge(n) makes n ticks of the charge phase: one in the starting call and n - 1 framed calls. At
// 50 ticks, 0.85 s, the store is refused; ten more make 60 ticks, 1.02 s, past the 1.0 the test
// requires. A stored charge starts its own slot at once, is dropped when another slot starts, and
// expires after about ten seconds.
TEST_F(SpecialTest, StoredChargeBelongsToOneSlotAndRunsOut) {
  CChara* c = Fighter(0);
  c->NormalSlot[0].MoveId = 9;
  c->NormalSlot[0].ChargeKind = 4;
  c->NormalSlot[1].MoveId = 10;
  Script() = [](CChara* f, int) {
    if (!f->Status.MoveHeld) return 1;
    f->Status.MoveChargeTime += GetFrameSeconds();
    return 0;
  };
  // Charges slot 0 for `frames` frames with the input held.
  auto charge = [&](int frames) {
    ASSERT_EQ(c->StartSpecialMove(0, 1, 1, 0), 0);
    for (int i = 1; i < frames; ++i) {
      Frame();
      c->StartSpecialMove(0, 1, 0, 0);
    }
  };
  charge(50);
  EXPECT_LT(c->Status.MoveChargeTime, 1.0f);
  EXPECT_FALSE(c->StoreMoveCharge());
  for (int i = 0; i < 10; ++i) {
    Frame();
    c->StartSpecialMove(0, 1, 0, 0);
  }
  ASSERT_GE(c->Status.MoveChargeTime, 1.0f);
  const float stored = c->Status.MoveChargeTime;
  fightertest::Echoes().clear();
  ASSERT_TRUE(c->StoreMoveCharge());
  EXPECT_EQ(c->Status.MoveCharged, 1);
  EXPECT_EQ(c->Status.MoveHeld, 0);
  EXPECT_EQ(c->Status.MoveCharge, 10.0f);
  EXPECT_EQ(EchoCount("SpawnEffect"), 1);
  EXPECT_EQ(fightertest::Echoes().back().args[4], 44);

  // The same slot runs at once with the stored charge, even with the input held.
  MoveCalls().clear();
  EXPECT_EQ(c->StartSpecialMove(0, 1, 1, 0), 1);
  EXPECT_EQ(c->Status.ActionState, 13);
  EXPECT_EQ(c->Status.MoveChargeTime, stored);
  EXPECT_EQ(c->Status.MoveCharged, 0);
  // An empty log means the stored start skipped the charge phase entirely.
  EXPECT_TRUE(MoveCalls().empty());

  // Another slot throws a stored charge away.
  c->Status.ActionState = 0;
  // 70 ticks are 1.19 s, enough to store again.
  charge(70);
  ASSERT_TRUE(c->StoreMoveCharge());
  EXPECT_EQ(c->StartSpecialMove(1, 0, 1, 0), 1);
  EXPECT_EQ(c->Status.MoveCharged, 0);
  c->Status.ActionState = 0;
  // With the charge thrown away, the same held start of slot 0 charges anew and returns 0.
  EXPECT_EQ(c->StartSpecialMove(0, 1, 1, 0), 0);
  EXPECT_EQ(c->Status.ActionState, 0);

  // Ten seconds after the store it is gone.
  c->Status.ActionState = 0;
  charge(70);
  ASSERT_TRUE(c->StoreMoveCharge());
  // 580 frames of 17 ms are 9.86 s, still inside the ten seconds; ten more reach 10.03 s and must
  // clear MoveCharged.
  RunTimers(c, 580);
  EXPECT_EQ(c->Status.MoveCharged, 1);
  RunTimers(c, 10);
  EXPECT_EQ(c->Status.MoveCharged, 0);
  EXPECT_EQ(c->StartSpecialMove(0, 1, 1, 0), 0);
}

// The script puts up everything a move can leave behind and ends on that same call: three kept
// effects in slots 5-7, a looping sound, the event camera and the darkening. UpdateSpecialMove
// must take all of it down before returning 1.
TEST_F(SpecialTest, MoveEndingOnItsFirstFrameIsCleanedUp) {
  CChara* c = Fighter(0);
  Script() = [](CChara* f, int) {
    for (uint8_t slot = 5; slot <= 7; ++slot)
      f->SpawnEffect(&f->Status.Position, nullptr, 0, 100, 1, 0.0f, 0, kNoSelector, slot, 1);
    f->PlaySound(20, &f->Status.Position, 0, 1);
    f->Status.EventCamera.Active = 1;
    f->Status.EventCamera.DarkenAlpha = 96;
    f->Status.EventCamera.DarkenClock = 5;
    return 1;
  };
  ASSERT_EQ(c->StartSpecialMove(0, 0, 1, 0), 1);
  // Cleared after the start so the counts below see only what the update did.
  fightertest::Echoes().clear();
  EXPECT_EQ(c->UpdateSpecialMove(&c, 1), 1);
  for (CEffectInstance* e : c->Status.MoveEffect) EXPECT_EQ(e, nullptr);
  EXPECT_EQ(LiveEffects(100), 0);
  EXPECT_EQ(c->Status.HeldSound, -1);
  EXPECT_EQ(c->Status.HeldSoundChannel, 255);
  for (int slot = 5; slot <= 7; ++slot) EXPECT_EQ(EchoCount("RemoveEffect", slot), 1) << slot;
  // Three in all: one per slot and no extra removal.
  EXPECT_EQ(EchoCount("RemoveEffect"), 3);
  EXPECT_EQ(EchoCount("StopLoopSound"), 1);
  EXPECT_EQ(c->Status.EventCamera.Active, 0);
  EXPECT_EQ(c->Status.EventCamera.DarkenAlpha, 0);
  EXPECT_EQ(c->Status.EventCamera.DarkenClock, 0u);
  // The state machine takes the fighter back to neutral.
  Script() = nullptr;
  // With no script each move returns 1 at once, so RunAction must carry the fighter from the move
  // back to state 0.
  ASSERT_EQ(c->StartSpecialMove(0, 0, 1, 0), 1);
  EXPECT_EQ(c->RunAction(nullptr, &c, 1), 1);
  EXPECT_EQ(c->Status.ActionState, 0);
}

// Each id from 0 to 67 must reach the SpecialMove of that number, and only move 38 gets the
// fighter list. The script's 0 keeps each move running, so UpdateSpecialMove returns 0.
TEST_F(SpecialTest, EveryMoveIdReachesItsOwnMove) {
  CChara* c = Fighter(0);
  CChara* list[2] = {c, Fighter(1, 1)};
  Script() = [](CChara*, int) { return 0; };
  for (int id = 0; id < 68; ++id) {
    MoveCalls().clear();
    c->Status.MoveId = uint8_t(id);
    EXPECT_EQ(c->UpdateSpecialMove(list, 2), 0);
    ASSERT_EQ(MoveCalls().size(), 1u);
    EXPECT_EQ(MoveCalls()[0].id, id);
    EXPECT_EQ(MoveCalls()[0].self, c);
    // Only move 38 sees the fighters.
    EXPECT_EQ(MoveCalls()[0].charas, id == 38 ? list : nullptr);
    EXPECT_EQ(MoveCalls()[0].count, id == 38 ? 2 : 0);
  }
  // Ids past 67 reach no move, and UpdateSpecialMove returns 1, as for a move that ended.
  for (int id : {68, 200, 255}) {
    MoveCalls().clear();
    c->Status.MoveId = uint8_t(id);
    EXPECT_EQ(c->UpdateSpecialMove(list, 2), 1) << id;
    EXPECT_TRUE(MoveCalls().empty());
  }
}

// Each tick shortens the momentum by frame seconds x MoveSpeed x factor before moving the fighter.
// Position and hit sphere 1 move by the shortened momentum x dt, so the expected z uses length,
// not 40. FrameMotion stays 0.
TEST_F(SpecialTest, SlideFrictionOfTheTick) {
  struct Case {
    const char* name;
    uint8_t moveId;
    uint8_t awakened;
    float factor;  // of frame seconds x MoveSpeed; 0 = no slide
  };
  const Case cases[] = {
      {"ordinary move", 3, 0, 1.5f},
      {"move 12", 12, 0, 2.3f},
      {"awakened", 3, 1, 1.8f * 1.5f},
      {"move 6 does not slide", 6, 0, 0.0f},
  };
  Script() = [](CChara*, int) { return 0; };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CChara* c = Fighter(0);
    // Bone frames give hit sphere 1 a position to compare against after the tick.
    c->UpdateBoneFrames();
    c->Status.ActionState = 13;
    c->Status.MoveId = k.moveId;
    c->Status.Awakened = k.awakened;
    c->Status.Momentum = CVector3(0, 0, -40);
    const CVector3 sphere = c->HitSpherePositions[1];
    const float dt = GetFrameSeconds();
    c->UpdateSpecialMove(nullptr, 0);
    if (k.factor == 0.0f) {
      EXPECT_EQ(c->Status.Momentum.z, -40.0f);
      EXPECT_EQ(c->Status.Position.z, 0.0f);
      continue;
    }
    const float length = 40.0f - dt * c->MoveSpeed * k.factor;
    EXPECT_NEAR(c->Status.Momentum.z, -length, 1e-4f);
    EXPECT_NEAR(c->Status.Position.z, -length * dt, 1e-5f);
    EXPECT_NEAR(c->HitSpherePositions[1].z - sphere.z, -length * dt, 1e-5f);
    EXPECT_EQ(c->Status.FrameMotion.z, 0.0f);
  }
  // A slide never turns round.
  CChara* c = Fighter(0);
  c->Status.ActionState = 13;
  c->Status.MoveId = 3;
  c->MoveSpeed = 100.0f;
  c->Status.Momentum = CVector3(1.2f, 0, 0);
  c->UpdateSpecialMove(nullptr, 0);
  EXPECT_EQ(c->Status.Momentum.x, 0.0f);
}

// The target is hit sphere 1 lifted by the fourth argument: (1, 2, 3) lifted by 1.5 gives (1, 3.5,
// 3). The eye is the target plus the offset turned by the yaw in the third argument.
TEST_F(SpecialTest, EventCameraFromHitSphereOne) {
  CChara* c = Fighter(0);
  c->HitSpherePositions[1] = CVector3(1, 2, 3);
  const CVector3 offset(0, 0, 10);
  c->SetEventCamera(&offset, 0.0f, 90.0f, 1.5f, 0);
  const EventCamera& cam = c->Status.EventCamera;
  EXPECT_EQ(cam.Active, 1);
  EXPECT_NEAR(cam.Target.x, 1.0f, 1e-5f);
  EXPECT_NEAR(cam.Target.y, 3.5f, 1e-5f);
  EXPECT_NEAR(cam.Target.z, 3.0f, 1e-5f);
  // (0, 0, 10) turned by yaw 90 is (10, 0, 0).
  EXPECT_NEAR(cam.Eye.x, 11.0f, 1e-4f);
  EXPECT_NEAR(cam.Eye.y, 3.5f, 1e-4f);
  EXPECT_NEAR(cam.Eye.z, 3.0f, 1e-4f);
  EXPECT_NEAR(cam.Up.y, 1.0f, 1e-6f);

  // Rolled with a fighter pitched by 90 degrees: up lies along the fighter's back.
  c->Status.Rotation = CVector3(90, 0, 0);
  // With the last argument 1 and the fighter pitched 90, the lift leaves the world y axis, so only
  // its length of 2 from hit sphere 1 is checked.
  c->SetEventCamera(&offset, 0.0f, 0.0f, 2.0f, 1);
  EXPECT_NEAR(cam.Up.y, 0.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(cam.Up.z), 1.0f, 1e-5f);
  EXPECT_NEAR((cam.Target - c->HitSpherePositions[1]).Length(), 2.0f, 1e-5f);
  // Without a second hit sphere the camera looks at the centre.
  c->HitSphereCount = 1;
  c->Status.Rotation = CVector3();
  // A null offset and zero lift put the eye on the target, which is at half the fighter's height.
  c->SetEventCamera(nullptr, 0.0f, 0.0f, 0.0f, 0);
  EXPECT_NEAR(cam.Target.y, c->Height * 0.5f, 1e-5f);
  EXPECT_NEAR((cam.Eye - cam.Target).Length(), 0.0f, 1e-6f);
}

// Fading in adds 16 per 17 ms step up to 192, which takes 12 steps; fading out removes 12 per step
// down to 0, which takes 16. Each returns true only on the call that reaches its end; a call after
// that returns false and leaves alpha unchanged.
TEST_F(SpecialTest, DarkeningStaysInsideItsRange) {
  CChara* c = Fighter(0);
  uint8_t& alpha = c->Status.EventCamera.DarkenAlpha;
  int reported = 0;
  for (int i = 0; i < 12; ++i) {
    Frame();
    reported += c->FadeInDarkening() ? 1 : 0;
    EXPECT_EQ(alpha, 16 * (i + 1));
  }
  EXPECT_EQ(reported, 1);
  Frame();
  EXPECT_FALSE(c->FadeInDarkening());
  EXPECT_EQ(alpha, 192);

  reported = 0;
  for (int i = 0; i < 16; ++i) {
    Frame();
    reported += c->FadeOutDarkening() ? 1 : 0;
    EXPECT_EQ(alpha, 192 - 12 * (i + 1));
  }
  EXPECT_EQ(reported, 1);
  Frame();
  EXPECT_FALSE(c->FadeOutDarkening());
  EXPECT_EQ(alpha, 0);

  // From a partial fade-in the fade-out stops at 0 instead of wrapping, and says so once.
  alpha = 40;
  const uint8_t expected[] = {28, 16, 4, 0, 0};
  reported = 0;
  for (uint8_t e : expected) {
    Frame();
    reported += c->FadeOutDarkening() ? 1 : 0;
    EXPECT_EQ(alpha, e);
  }
  EXPECT_EQ(reported, 1);
  // From a partial fade-out the fade-in stops at 192.
  alpha = 180;
  Frame();
  EXPECT_TRUE(c->FadeInDarkening());
  EXPECT_EQ(alpha, 192);
  // Short frames gather: two of 9 ms make one step.
  alpha = 0;
  // The clock is cleared so time left from earlier frames cannot add a step.
  c->Status.EventCamera.DarkenClock = 0;
  // 9 ms alone is short of a step and leaves alpha at 0; the clock keeps it, so the second 9 ms
  // frame completes one 16-point step.
  Frame(9);
  c->FadeInDarkening();
  EXPECT_EQ(alpha, 0);
  Frame(9);
  c->FadeInDarkening();
  EXPECT_EQ(alpha, 16);
}
