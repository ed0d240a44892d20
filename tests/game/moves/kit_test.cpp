// The building blocks of the moves and the tick's clean-up around them.
#include <cmath>
#include <vector>

#include "engine/app.h"
#include "engine/effect.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/moves/move_kit.h"
#include "moves_fixture.h"
#include "services/sound.h"

namespace mk = movekit;
using movelab::Frame;
using movetest::MoveTest;
using movetest::NearVec;

namespace {

const ::testing::Environment* const kWorld = ::testing::AddGlobalTestEnvironment(new movetest::MoveWorld());

constexpr float kPi = 3.14159265f;
float Rad(float deg) { return deg * kPi / 180.0f; }

class KitTest : public MoveTest {
 protected:
  void SetUp() override {
    MoveTest::SetUp();
    movelab::RecordInto(&trace_);
  }
  void TearDown() override {
    movelab::RecordInto(nullptr);
    MoveTest::TearDown();
  }
  movelab::Trace trace_;
};

// A move that ends on its first frame (an id past the table counts as done) or is cancelled
// leaves nothing behind: each move slot removed and echoed once, the held loop stopped, the
// screen and camera back, the mover opaque, and a captive it still held let go, opaque, in
// state 0 (it was faded below the hittable opacity).
TEST_F(KitTest, TickAndCancelCleanUpEverything) {
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "returned");
    movelab::Fighters f = Fresh();
    CChara* c = f.mover;
    CChara* captive = f.dummy;
    for (uint8_t slot = 5; slot < 25; ++slot)
      ASSERT_TRUE(mk::FxSlot(c, slot, 14, c->Status.Position, nullptr, 255, 255, true));
    c->PlaySound(45, &c->Status.Position, 0, 1);
    c->Status.EventCamera.DarkenAlpha = 100;
    c->Status.EventCamera.Active = 1;
    c->Status.Opacity = 0.3f;
    c->Status.GrabPartner = captive;
    captive->Status.GrabPartner = c;
    captive->Status.ActionState = 15;
    captive->Status.Opacity = 0.05f;
    c->Status.ActionState = 13;
    c->Status.MoveId = 200;
    trace_ = movelab::Trace();

    if (cancel)
      c->CancelAction();
    else
      EXPECT_EQ(c->UpdateSpecialMove(nullptr, 0), 1);

    for (int slot = 5; slot < 25; ++slot) {
      EXPECT_EQ(mk::SlotEffect(c, uint8_t(slot)), nullptr) << slot;
      EXPECT_EQ(trace_.Count("remove", slot), 1) << slot;
    }
    EXPECT_EQ(trace_.Count("remove"), 20);
    EXPECT_EQ(trace_.Count("stoploop"), 1);
    std::vector<std::string> broken;
    c->Status.ActionState = 0;
    movelab::CheckAfterMove(c, "mover", &broken);
    movelab::CheckAfterMove(captive, "captive", &broken);
    EXPECT_TRUE(broken.empty()) << ::testing::PrintToString(broken);
    movelab::Teardown();
  }
}

// A failed spawn into a move slot: nothing stored or echoed; the slot counts as holding an
// effect that finished where it was asked, until it is removed or the move ends.
TEST_F(KitTest, FailedSpawnCountsAsFinishedAtItsPoint) {
  movelab::Fighters f = Fresh();
  CChara* c = f.mover;
  const CVector3 at(1, 2, 3);
  EXPECT_FALSE(mk::FxSlot(c, 6, 400, at, nullptr, 255, 255, false));  // past the table
  EXPECT_TRUE(trace_.effects.empty());
  EXPECT_EQ(mk::SlotEffect(c, 6), nullptr);
  EXPECT_FALSE(mk::SlotEmpty(c, 6));
  EXPECT_TRUE(mk::SlotFinished(c, 6));
  EXPECT_TRUE(NearVec(mk::SlotPoint(c, 6, CVector3()), at));
  EXPECT_EQ(mk::SlotAsked(c, 6), 400);
  // Asked once: a refresh to the same effect does not ask again.
  EXPECT_FALSE(mk::RefreshSlot(c, 6, 400, at, nullptr, 255, 255));
  mk::RemoveSlot(c, 6);
  EXPECT_TRUE(mk::SlotEmpty(c, 6));
  EXPECT_FALSE(mk::FxSlot(c, 7, 400, at, nullptr, 255, 255, false));
  c->Status.ActionState = 13;
  c->Status.MoveId = 200;
  c->UpdateSpecialMove(nullptr, 0);
  EXPECT_TRUE(mk::SlotEmpty(c, 7));
}

// Refresh: the opening stays until it finishes, then the loop replaces it once, echoed.
TEST_F(KitTest, RefreshReplacesAFinishedEffectOnce) {
  movelab::Fighters f = Fresh();
  CChara* c = f.mover;
  EXPECT_TRUE(mk::Circle(c));
  EXPECT_EQ(trace_.EffectCount(49), 1);
  int frames = 0;
  while (!mk::SlotFinished(c, 5) && frames < 200) {
    EXPECT_FALSE(mk::Circle(c));
    Frame(17);
    ++frames;
  }
  mk::KeepCircle(c);
  mk::KeepCircle(c);
  EXPECT_EQ(trace_.EffectCount(50), 1);
  EXPECT_EQ(trace_.effects.back().keep, 1);
  EXPECT_EQ(trace_.effects.back().slot, 5);
  mk::CloseCircle(c);
  mk::CloseCircle(c);
  EXPECT_EQ(trace_.EffectCount(51), 1);
  EXPECT_EQ(trace_.Count("remove", 5), 1);
}

// Charge block: rate x frame time while held, exactly 1 on the frame it gets there (effect 44
// once), nothing once full or released.
TEST_F(KitTest, ChargeBlock) {
  struct Row {
    uint32_t ms;
    float rate;
    int fullFrame;  // the frame (from 1) the charge reaches 1
  } rows[] = {{17, 1.0f, 59}, {34, 1.0f, 30}, {500, 1.0f, 2}, {3, 2.0f, 167}, {17, 0.5f, 118}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.ms << " ms, rate " << r.rate);
    movelab::Fighters f = Fresh();
    CChara* c = f.mover;
    c->NormalSlot[0].ChargeRate = r.rate;
    c->Status.MoveSlotIndex = 0;
    c->Status.MoveHeld = 1;
    c->Status.MoveChargeTime = 0.0f;
    trace_ = movelab::Trace();
    int full = 0;
    for (int frame = 1; frame <= r.fullFrame + 3; ++frame) {
      Frame(r.ms);
      if (mk::ChargeBlock(c)) {
        EXPECT_EQ(full, 0);
        full = frame;
      }
    }
    EXPECT_EQ(full, r.fullFrame);
    EXPECT_EQ(c->Status.MoveChargeTime, 1.0f);
    EXPECT_TRUE(mk::Charged(c));
    EXPECT_EQ(trace_.EffectCount(44), 1);
    c->Status.MoveHeld = 0;
    c->Status.MoveChargeTime = 0.5f;
    Frame(r.ms);
    EXPECT_FALSE(mk::ChargeBlock(c));
    EXPECT_EQ(c->Status.MoveChargeTime, 0.5f);
    EXPECT_FALSE(mk::Charged(c));
    movelab::Teardown();
  }
}

// Darken in reaches 192 in 12 steps of 17 ms, darken out 0 in 16; the wait for darken out is
// met once, also when the alpha was 0 already, and again only after a new darken in.
TEST_F(KitTest, DarkeningAndTheClosingStepOnce) {
  movelab::Fighters f = Fresh();
  CChara* c = f.mover;
  int frames = 0, reached = 0;
  while (c->Status.EventCamera.DarkenAlpha < 192 && frames < 100) {
    Frame(17);
    ++frames;
    reached += mk::DarkenIn(c) ? 1 : 0;
  }
  EXPECT_EQ(frames, 12);
  EXPECT_EQ(reached, 1);
  frames = 0;
  int closing = 0;
  for (int i = 0; i < 40; ++i) {
    Frame(17);
    if (c->Status.EventCamera.DarkenAlpha > 0) ++frames;
    closing += mk::DarkenOutReached(c) ? 1 : 0;
  }
  EXPECT_EQ(frames, 16);
  EXPECT_EQ(closing, 1);
  EXPECT_EQ(c->Status.EventCamera.DarkenAlpha, 0);

  // From 0: the first wait is met at once, and only once.
  movelab::Teardown();
  f = Fresh();
  c = f.mover;
  closing = 0;
  for (int i = 0; i < 5; ++i) closing += mk::Vent(c) ? 1 : 0;
  EXPECT_EQ(closing, 1);
  EXPECT_EQ(trace_.EffectCount(33), 1);
  EXPECT_EQ(trace_.Count("weapon"), 1);
  // A darken in between makes the next wait count again; an interrupted fade-in (not a
  // multiple of 12) still ends at 0.
  for (int i = 0; i < 3; ++i) {
    Frame(17);
    mk::DarkenIn(c);
  }
  EXPECT_EQ(c->Status.EventCamera.DarkenAlpha, 48);
  closing = 0;
  for (int i = 0; i < 10; ++i) {
    Frame(17);
    closing += mk::DarkenOutReached(c) ? 1 : 0;
  }
  EXPECT_EQ(closing, 1);
  EXPECT_EQ(c->Status.EventCamera.DarkenAlpha, 0);
}

// A held loop that found no free voice still names its sound; stopping it forgets it (and
// echoes the stop), so the move's end leaves no held loop and a later move can hold one again.
TEST_F(KitTest, AHeldLoopWithoutAVoiceIsForgotten) {
  movelab::Fighters f = Fresh();
  CChara* c = f.mover;
  int taken = 0;
  while (taken < 64 && PlaySoundOnFreeVoice(44, 0, true) != 255) ++taken;
  ASSERT_LT(taken, 64);
  mk::HeldSound(c, 44, &c->Status.Position);
  EXPECT_EQ(c->Status.HeldSound, 44);
  EXPECT_EQ(c->Status.HeldSoundChannel, 255);
  EXPECT_FALSE(mk::NoHeldSound(c));
  c->Status.ActionState = 13;
  c->Status.MoveId = 200;
  trace_ = movelab::Trace();
  c->UpdateSpecialMove(nullptr, 0);
  EXPECT_TRUE(mk::NoHeldSound(c));
  EXPECT_EQ(trace_.Count("stoploop"), 1) << trace_.Text();
  StopAllSounds(true);
}

// What the kit keeps for a fighter goes with it: a fighter made where a destroyed one lived,
// and the same fighter on a fresh start, meet the darken-out wait and see move slots as new.
TEST_F(KitTest, KitStateGoesWithTheFighterAndAFreshStart) {
  alignas(CChara) unsigned char place[sizeof(CChara)];
  CChara* c = new (place) CChara;
  EXPECT_TRUE(mk::DarkenOutReached(c));
  EXPECT_FALSE(mk::DarkenOutReached(c));
  c->Destroy();
  c->~CChara();
  c = new (place) CChara;
  EXPECT_TRUE(mk::DarkenOutReached(c)) << "the new fighter inherited the old one's met wait";
  c->Destroy();
  c->~CChara();

  movelab::Fighters f = Fresh();
  c = f.mover;
  EXPECT_TRUE(mk::DarkenOutReached(c));
  EXPECT_FALSE(mk::FxSlot(c, 9, 400, c->Status.Position, nullptr, 255, 255, false));
  EXPECT_TRUE(mk::SlotHolds(c, 9));
  ASSERT_TRUE(c->StartSpecialMove(0, 0, 1, 0));
  EXPECT_TRUE(mk::SlotEmpty(c, 9));
  EXPECT_TRUE(mk::DarkenOutReached(c));
}

// The period clock fires at most once a frame, on the frame it passes the period.
TEST_F(KitTest, EveryAtFrameTimes) {
  struct Row {
    uint32_t ms;
    int frames;
    int fired;
  } rows[] = {{1, 1600, 10}, {17, 90, 10}, {34, 45, 9}, {500, 3, 3}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.ms);
    movelab::Fighters f = Fresh();
    CChara* c = f.mover;
    c->Status.MoveTimer2 = 0.0f;
    int fired = 0;
    for (int i = 0; i < r.frames; ++i) {
      Frame(r.ms);
      fired += mk::Every(c, 0.15f) ? 1 : 0;
    }
    EXPECT_EQ(fired, r.fired);
    movelab::Teardown();
  }
}

// SetRotationZ turns (0, 1, 0) to (-sin a, cos a, 0); a ring's first shot is already turned,
// the rest follow 360/n apart, and the yaw turns them all.
TEST_F(KitTest, RingGeometry) {
  for (float a : {30.0f, 60.0f, 90.0f, 137.0f}) {
    CMatrix m;
    m.SetRotationZ(a);
    EXPECT_TRUE(NearVec(CVector3(0, 1, 0).Transform(m), CVector3(-std::sin(Rad(a)), std::cos(Rad(a)), 0)));
  }
  struct Row {
    int n;
    float yaw;
  } rows[] = {{6, 0.0f}, {12, 0.0f}, {6, 90.0f}, {12, -45.0f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.n << " at yaw " << r.yaw);
    CVector3 d[12];
    mk::RingDirections(CVector3(0, 1, 0), r.n, r.yaw, d);
    CMatrix yaw;
    yaw.SetRotationY(r.yaw);
    for (int i = 0; i < r.n; ++i) {
      const float a = Rad(360.0f / float(r.n) * float(i + 1));
      EXPECT_TRUE(NearVec(d[i], CVector3(-std::sin(a), std::cos(a), 0).Transform(yaw))) << i;
    }
  }
}

// Aimed within a: the target's body point when it lies less than a off the facing, else the
// facing; the facing without a target.
TEST_F(KitTest, AimWithinCone) {
  for (float a : {15.0f, 25.0f, 45.0f}) {
    for (float off : {-0.5f, 0.5f}) {
      SCOPED_TRACE(testing::Message() << a << " + " << off);
      movelab::Fighters f = Fresh();
      CChara* c = f.mover;
      const CVector3 from = c->Status.Position + CVector3(0, 1, 0);
      // The target's body point at a + off from the facing, 30 away, level with `from`.
      const float t = Rad(a + off);
      const CVector3 body = from + CVector3(std::sin(t), 0, -std::cos(t)) * 30.0f;
      f.dummy->Status.Position += body - mk::BodyPoint(f.dummy);
      f.dummy->UpdateBoneFrames();
      const CVector3 got = mk::AimWithin(c, from, a);
      const CVector3 want = off < 0 ? (mk::BodyPoint(f.dummy) - from).Normalized() : mk::Facing(c);
      EXPECT_TRUE(NearVec(got, want, 1e-3f));
      c->Target = nullptr;
      EXPECT_TRUE(NearVec(mk::AimWithin(c, from, a), mk::Facing(c)));
      movelab::Teardown();
    }
  }
}

// Key cameras: between keys the values are interpolated; two keys of one time cut.
TEST_F(KitTest, KeyCameraCutsOnEqualTimes) {
  movelab::Fighters f = Fresh();
  CChara* c = f.mover;
  CameraKey keys[4];
  const float dist[4] = {10, 20, 40, 50}, times[4] = {0, 0.5f, 0.5f, 1};
  for (int i = 0; i < 4; ++i) {
    keys[i].Distance = dist[i], keys[i].Pitch = 10, keys[i].Yaw = 30, keys[i].Offset = CVector3(0, 2, 0);
    keys[i].UpFollows = 1, keys[i].Time = times[i];
  }
  auto eyeAt = [&](float t) {
    mk::KeyCamera(c, keys, 4, t);
    return c->Status.EventCamera.Eye;
  };
  auto orbitEye = [&](float d) {
    mk::Orbit(c, d, 10, 30, CVector3(0, 2, 0), 1);
    return c->Status.EventCamera.Eye;
  };
  EXPECT_TRUE(NearVec(eyeAt(0.25f), orbitEye(15), 1e-3f));
  EXPECT_TRUE(NearVec(eyeAt(0.5f), orbitEye(20), 1e-3f));
  EXPECT_TRUE(NearVec(eyeAt(0.5001f), orbitEye(40.002f), 1e-2f));
  EXPECT_TRUE(NearVec(eyeAt(2.0f), orbitEye(50), 1e-3f));
  EXPECT_EQ(c->Status.EventCamera.Active, 1);
}

// Points past the definition fall back to hit sphere 1, then to the position.
TEST_F(KitTest, PointsPastTheDefinition) {
  movelab::Fighters f = Fresh();
  CChara* c = f.mover;
  c->Status.Position = CVector3(3, 0, 4);
  c->UpdateBoneFrames();
  const CVector3 sphere1 = c->HitSpherePositions[1];
  EXPECT_TRUE(NearVec(mk::BonePoint(c, 0), c->Status.BonePointPositions[0]));
  EXPECT_TRUE(NearVec(mk::BonePoint(c, 40), sphere1));
  EXPECT_TRUE(NearVec(mk::HitSphere(c, 200), sphere1));
  const uint8_t bones = c->BonePointCount;
  c->BonePointCount = 0;
  EXPECT_TRUE(NearVec(mk::BonePoint(c, 0), sphere1));
  c->BonePointCount = bones;
  const uint8_t spheres = c->HitSphereCount;
  c->HitSphereCount = 1;
  EXPECT_TRUE(NearVec(mk::BonePoint(c, 30), c->Status.Position));
  EXPECT_TRUE(NearVec(mk::HitSphere(c, 5), c->Status.Position));
  c->HitSphereCount = spheres;
}

// The unit count is a file byte: a loop over units stops at moveShots entry 19 and slot 24.
TEST_F(KitTest, ThirtyUnitDefinition) {
  movelab::Fighters f = Fresh();
  CChara* c = f.mover;
  std::vector<RemoteUnit> units(30);
  RemoteUnit* keep = c->Status.RemoteUnits;
  const uint8_t count = c->RemoteUnitCount;
  c->Status.RemoteUnits = units.data();
  c->RemoteUnitCount = 30;
  struct Row {
    uint8_t shot, slot, n;
  } rows[] = {{1, 7, 18}, {1, 5, 19}, {1, 8, 17}, {0, 5, 20}, {19, 5, 1}, {20, 5, 0}, {1, 25, 0}};
  for (const Row& r : rows) EXPECT_EQ(mk::UnitLoopCount(c, r.shot, r.slot), r.n) << int(r.shot) << " " << int(r.slot);
  c->RemoteUnitCount = 2;
  EXPECT_EQ(mk::UnitLoopCount(c, 1, 7), 2);
  c->Status.RemoteUnits = nullptr;
  EXPECT_EQ(mk::UnitLoopCount(c, 1, 7), 0);
  c->Status.RemoteUnits = keep;
  c->RemoteUnitCount = count;
}

// Recoil never heals and never takes the last life point, whatever the scaling.
TEST_F(KitTest, RecoilLeavesTheLastLifePoint) {
  struct Row {
    float life;
    uint8_t powerUp;
    float damageRate;
    float after;
  } rows[] = {{0.5f, 0, 1.0f, 0.5f}, {0.5f, 3, 1.0f, 0.5f}, {20.0f, 0, 1.0f, 1.0f}, {20.0f, 3, 1.0f, 1.0f},
              {20.0f, 0, 2.0f, 2.0f}, {100.0f, 0, 1.0f, 75.0f}, {100.0f, 3, 1.0f, 63.0f}, {1.0f, 3, 1.0f, 1.0f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.life << " life, power-up " << int(r.powerUp) << ", rate " << r.damageRate);
    movelab::Fighters f = Fresh();
    f.mover->Status.Life = r.life;
    f.mover->Status.DamageTakenRate = r.damageRate;
    f.dummy->Status.PowerUpLevel = r.powerUp;
    mk::Recoil(f.mover, 25, 40.0f, CVector3(0, 0, 1), 10, f.dummy);
    EXPECT_FLOAT_EQ(f.mover->Status.Life, r.after);
    EXPECT_GE(f.mover->Status.Life, r.life < 1.0f ? r.life : 1.0f);
    movelab::Teardown();
  }
}

}  // namespace
