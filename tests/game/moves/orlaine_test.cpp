// Orlaine's moves 25-29 run through the real start operations against the dummy, on the data
// set's own Orlaine in both her forms (chara-table entries 1 and 14).
#include <cmath>
#include <functional>
#include <vector>

#include "engine/effect.h"
#include "game/fighter/chara.h"
#include "game/moves/move_kit.h"
#include "game/shell/unity.h"
#include "moves_fixture.h"

namespace mk = movekit;
using movelab::RunOptions;
using movelab::Scenario;
using movelab::Trace;
using movetest::NearVec;
using movetest::TimeOf;

namespace {

constexpr uint8_t kHeavy = 1, kLight = 14;  // weight class nonzero in entry 1, zero in 14

const ::testing::Environment* const kWorld =
    ::testing::AddGlobalTestEnvironment(new movetest::RosterWorld({kHeavy, kLight}));

class OrlaineTest : public movetest::FigureMoveTest {
 protected:
  const CCharaData* Figure() override { return GetCharaData(kHeavy); }
};

CVector3 Turned(const CVector3& rotation, const CVector3& v) {
  CMatrix m;
  m.SetRotationXY(rotation);
  return v.Transform(m);
}

int WeaponEvents(const Trace& t, int animation) {
  int n = 0;
  for (const movelab::Event& e : t.events) n += e.what == "weapon" && e.b == animation ? 1 : 0;
  return n;
}

// Move 25: two rings of 4 spheres (8 at full charge) beside the fighter, v = (0, h, 0) turned
// 90 (45) degrees about z before each, so the last of each ring is on top; two spheres removed
// before the volley fire nothing, the others fire shot 24 along the facing from where they are,
// kept in moveShots 1 + (slot - 6).
TEST_F(OrlaineTest, Move25Volley) {
  for (float hold : {0.5f, 1.5f}) {
    SCOPED_TRACE(testing::Message() << "held " << hold << " s");
    const bool full = hold > 1.0f;
    const int perRing = full ? 8 : 4;
    RunOptions o;
    o.moveId = 25;
    o.holdSeconds = hold;
    setup_ = [](CChara* m, CChara*) { m->Status.Rotation = CVector3(0, 25, 0); };
    CVector3 at[16], position, rotation;
    float h = 0.0f, r = 0.0f;
    bool placed = false, fired = false;
    bool kept[17] = {};
    Trace t = Run(o, [&](int, CChara* m, CChara*) {
      if (!placed && m->Status.MovePhase == 1) {
        placed = true;
        position = m->Status.Position;
        rotation = m->Status.Rotation;
        h = 0.5f * m->Height;
        r = m->Radius;
        for (int i = 0; i < 2 * perRing; ++i) at[i] = mk::SlotPoint(m, uint8_t(6 + i), CVector3(-1, -1, -1));
        mk::RemoveSlot(m, 7);
        mk::RemoveSlot(m, 10);
      }
      if (!fired && m->Status.MovePhase == 2) {
        fired = true;
        for (int i = 1; i <= 16; ++i) kept[i] = m->Status.HeldShots[i] != nullptr;
      }
    });
    setup_ = nullptr;
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    ASSERT_TRUE(placed && fired);
    EXPECT_EQ(t.EffectCount(144), 2 * perRing);
    const CVector3 a = position + Turned(rotation, CVector3(h + r, h, -r));
    const CVector3 b = position + Turned(rotation, CVector3(-(h + r), h, -r));
    CMatrix step;
    step.SetRotationZ(full ? 45.0f : 90.0f);
    CVector3 v(0, h, 0);
    for (int i = 0; i < perRing; ++i) {
      v = v.Transform(step);
      EXPECT_TRUE(NearVec(at[2 * i], a + Turned(rotation, v), 1e-3f)) << i;
      EXPECT_TRUE(NearVec(at[2 * i + 1], b + Turned(rotation, v), 1e-3f)) << i;
    }
    EXPECT_TRUE(NearVec(at[2 * perRing - 2], a + Turned(rotation, CVector3(0, h, 0)), 1e-3f)) << "the last on top";
    ASSERT_EQ(t.ShotCount(24), 2 * perRing - 2);
    size_t shot = 0;
    for (int i = 0; i < 2 * perRing; ++i) {
      const bool removed = i == 1 || i == 4;
      EXPECT_EQ(kept[1 + i], !removed) << "slot " << 6 + i;
      if (removed) continue;
      EXPECT_TRUE(NearVec(t.shots[shot].position, at[i], 1e-3f)) << i;
      EXPECT_TRUE(NearVec(t.shots[shot].direction, Turned(rotation, CVector3(0, 0, -1)), 1e-3f)) << i;
      EXPECT_TRUE(t.shots[shot].hasTarget);
      ++shot;
    }
    for (int i = 2 * perRing + 1; i <= 16; ++i) EXPECT_FALSE(kept[i]);
    EXPECT_EQ(t.Count("counter", 0), 1);
    movelab::Teardown();
  }
}

// Move 26: shot 25 as strong as the charge when it fires.
TEST_F(OrlaineTest, Move26ShotStrengthIsTheCharge) {
  for (float hold : {0.5f, 1.5f}) {
    SCOPED_TRACE(testing::Message() << "held " << hold << " s");
    RunOptions o;
    o.moveId = 26;
    o.holdSeconds = hold;
    float charge = -1.0f;
    Trace t = Run(o, [&](int, CChara* m, CChara*) {
      if (charge < 0.0f && m->Status.MovePhase == 2) charge = m->Status.MoveChargeTime;
    });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    ASSERT_EQ(t.ShotCount(25), 1);
    EXPECT_EQ(t.shots[0].power, charge);
    if (hold > 1.0f) {
      EXPECT_EQ(charge, 1.0f);
    } else {
      EXPECT_GT(charge, 0.3f);
      EXPECT_LT(charge, 0.7f);
    }
    EXPECT_TRUE(t.shots[0].hasTarget);
    EXPECT_EQ(t.Count("counter", 1), 1);
    movelab::Teardown();
  }
}

// Move 27 toggles: from the form of nonzero weight class to entry 14 with voice 28, from the
// other to entry 1 without; twice each way on one fighter.
TEST_F(OrlaineTest, Move27TogglesBothWays) {
  RunOptions o;
  o.moveId = 27;
  movelab::Fighters f = movelab::Setup(GetCharaData(kHeavy), o);
  for (int i = 0; i < 4; ++i) {
    const bool heavy = i % 2 == 0;
    SCOPED_TRACE(testing::Message() << "change " << i + 1 << (heavy ? ", heavy to light" : ", light to heavy"));
    ASSERT_EQ(f.mover->CharaKind, heavy ? kHeavy : kLight);
    Trace t = movelab::Run(o);
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    EXPECT_EQ(f.mover->CharaKind, heavy ? kLight : kHeavy);
    EXPECT_EQ(movetest::EchoedB(t, "form", f.mover->GetCharaIndex()), std::vector<int>({heavy ? kLight : kHeavy}))
        << "the change told to the peers";
    EXPECT_EQ(t.Count("voice", 28), heavy ? 1 : 0);
    EXPECT_EQ(t.EffectCount(148), 1);
    EXPECT_EQ(f.mover->GetBattleStats()->SlotMoveScore[2], uint32_t(i + 1));
  }
}

// Move 28: the camera backs off from 9 by 1.8 a second of gathering from the first frame; held
// from finishing, the circle's opening keeps slot 6 empty, and with it the sparks and the end,
// whatever the gathering's clock says. The beam has no target.
TEST_F(OrlaineTest, Move28WaitsForSlot6) {
  RunOptions o;
  o.moveId = 28;
  constexpr float kHeld = 7.0f;
  float worst = 0.0f, filled = -1.0f;
  int sparksBefore = 0;
  Trace t = Run(o, [&](int, CChara* m, CChara*) {
    const CharaStatus& s = m->Status;
    if (s.MovePhase == 0 && s.EventCamera.Active) {
      const float distance = (s.EventCamera.Eye - s.EventCamera.Target).Length();
      worst = std::fmax(worst, std::fabs(distance - (9.0f + 1.8f * (s.MoveTimer - 0.017f))));
    }
    if (CEffectInstance* e = mk::SlotEffect(m, 5)) {
      if (movelab::Now() < kHeld && mk::SlotAsked(m, 5) == 136) e->SetTime(0.0f);
    }
    if (filled < 0.0f && mk::SlotHolds(m, 6)) filled = movelab::Now();
  });
  for (const movelab::EffectRecord& e : t.effects)
    if (e.id == 149 && e.time < filled) ++sparksBefore;
  EXPECT_TRUE(t.ended);
  EXPECT_TRUE(t.broken.empty()) << t.Text();
  EXPECT_LT(worst, 1e-3f);
  EXPECT_GE(filled, kHeld);
  EXPECT_EQ(sparksBefore, 0);
  EXPECT_GT(TimeOf(t, "phase", 1), filled - 1e-4f);
  EXPECT_LT(TimeOf(t, "phase", 1), filled + 0.2f) << "the gathering's 5.2 s are long over";
  EXPECT_EQ(t.EffectCount(39), 1);
  ASSERT_EQ(t.ShotCount(26), 1);
  EXPECT_FALSE(t.shots[0].hasTarget);
  EXPECT_EQ(t.Count("counter", 3), 1);
}

// Move 29: a captive at its radius + 86 is run to, stopping at exactly + 85; one at + 84 gets
// the blade at once. A cartridge loads only while the part rests, three at most: with the
// part made to rest on every frame of the loading there are three.
TEST_F(OrlaineTest, Move29RunInOrBlade) {
  for (float extra : {84.0f, 86.0f}) {
    for (bool rest : {false, true}) {
      SCOPED_TRACE(testing::Message() << "radius + " << extra << (rest ? ", the part resting" : ""));
      RunOptions o;
      o.moveId = 29;
      o.scenario = Scenario::kCaptured;
      o.distance = movelab::DummyDefinition()->Radius + extra;
      float stoodAt = -1.0f;
      Trace t = Run(o, [&](int, CChara* m, CChara* d) {
        if (rest && m->Status.MovePhase == 0) m->Status.PartAnimation = 0;
        if (stoodAt < 0.0f && m->Status.MovePhase == 3)
          stoodAt = (d->Status.Position - m->Status.Position).Length() - d->Radius;
      });
      EXPECT_TRUE(t.ended);
      EXPECT_TRUE(t.broken.empty()) << t.Text();
      const bool run = extra > 85.0f;
      EXPECT_EQ(t.Count("phase", 2), run ? 1 : 0);
      EXPECT_EQ(t.Count("phase", 3), run ? 1 : 0);
      EXPECT_EQ(t.Count("phase", 4), 1);
      if (run) {
        EXPECT_NEAR(stoodAt, 85.0f, 1e-3f);
      }
      if (rest) {
        EXPECT_EQ(WeaponEvents(t, 3), 3);
      } else {
        EXPECT_GE(WeaponEvents(t, 3), 1);
      }
      EXPECT_EQ(t.EffectCount(142), WeaponEvents(t, 3) + 1) << "the cartridges and the blade's";
      EXPECT_EQ(dummy_->Status.Life, float(dummy_->MaxLife - 400));
      EXPECT_EQ(t.ShotCount(100), 1);
      EXPECT_NEAR(t.seconds - t.shots.back().time, 0.8f, 0.018f);
      EXPECT_EQ(t.Count("counter", 4), 1);
      movelab::Teardown();
    }
  }
}

// Move 29's strike: the pitch p, brought into -180..180 and taken by magnitude, becomes
// p + 4 - 0.015 |p|, with the body leaning by -4.
TEST_F(OrlaineTest, Move29StrikePitch) {
  struct Row {
    float pitch, folded;
  } rows[] = {{-170.0f, 170.0f}, {10.0f, 10.0f}, {200.0f, 160.0f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "pitch " << r.pitch);
    RunOptions o;
    o.moveId = 29;
    o.scenario = Scenario::kCaptured;
    float pitch = -1000.0f, lean = 0.0f;
    Trace t = Run(o, [&](int, CChara* m, CChara* d) {
      if (m->Status.MovePhase == 4) {
        // The captive on the fighter itself leaves nothing to turn toward: the pitch stays.
        d->Status.Position = m->Status.Position;
        m->Status.Rotation.x = r.pitch;
      }
      if (pitch < -999.0f && m->Status.MovePhase == 5) {
        pitch = m->Status.Rotation.x;
        lean = m->Status.Guard.Spin;
      }
    });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    EXPECT_NEAR(pitch, r.folded + 4.0f - 0.015f * r.folded, 1e-3f);
    EXPECT_EQ(lean, -4.0f);
    movelab::Teardown();
  }
}

// Every move in every scenario (the form change from both forms) at 1, 17 and 34 ms frames and with one 500 ms
// frame ends within 60 s of game time and leaves both fighters clean.
TEST_F(OrlaineTest, EveryMoveEndsClean) {
  movetest::SweepColumn sweep;
  const Scenario scenarios[] = {Scenario::kNone, Scenario::kTarget, Scenario::kCaptured, Scenario::kCancelled};
  struct Timing {
    uint32_t ms;
    int spike;
  } timings[] = {{1, -1}, {17, -1}, {34, -1}, {17, 20}};
  for (uint8_t form : {kHeavy, kLight}) {
    for (uint8_t move = 25; move <= 29; ++move) {
      if (form == kLight && move != 27) continue;
      for (Scenario s : scenarios) {
        for (const Timing& tm : timings) {
          for (float hold : {0.5f, 1.6f}) {
            if (move >= 27 && hold > 1.0f) continue;
            SCOPED_TRACE(testing::Message() << "entry " << int(form) << ", move " << int(move) << ", "
                                            << movelab::ScenarioName(s) << ", " << tm.ms << " ms"
                                            << (tm.spike >= 0 ? " with a 500 ms frame" : "") << ", held " << hold);
            RunOptions o;
            o.moveId = move;
            o.scenario = s;
            o.frameMs = tm.ms;
            o.spikeFrame = tm.spike;
            o.holdSeconds = move <= 26 ? hold : 0.0f;
            Trace t = movelab::RunMove(GetCharaData(form), o);
            sweep.Check(t, move);
          }
        }
      }
    }
  }
  sweep.ExpectEachSucceeded({25, 26, 27, 28, 29});
}

}  // namespace
