// Zelphine's moves 30-34 on the data set's own entry (3), against the dummy, with the real shot
// list: the finisher's companion is entry 4 of the chara table.
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "game/battle/shot.h"
#include "game/fighter/chara.h"
#include "game/moves/move_kit.h"
#include "moves_fixture.h"
#include "game/shell/unity.h"
#include "support/test_stage.h"

namespace mk = movekit;
using movelab::RunOptions;
using movelab::Scenario;
using movelab::Trace;
using movetest::Near;
using movetest::NearVec;
using movetest::TimeOf;

namespace {

const bool kWorld = movetest::UseRosterShotWorld();

constexpr int kZelphine = 3;

class ZelphineTest : public movetest::RosterMoveTest {
 protected:
  const CCharaData* Figure() override { return movetest::RosterEntry(kZelphine); }
};

CVector3 TurnedY(const CVector3& v, float degrees) {
  CMatrix m;
  m.SetRotationY(degrees);
  return v.Transform(m);
}

// Move 30 caught at once: a reaction every 0.08 s until the phase clock passes 0.96 (11 at
// 17 ms), no damage before the closing hit of 80, whose type tells the side it came from:
// from behind (11) as the warp leaves it, from the front (10) when the captive turns round.
TEST_F(ZelphineTest, Move30FlurryAndClosingHit) {
  for (bool turned : {false, true}) {
    SCOPED_TRACE(turned ? "captive turned round" : "captive as warped");
    RunOptions o;
    o.moveId = 30;
    o.scenario = Scenario::kCaptured;
    float lifeInFlurry = -1.0f;
    int reaction = -1;
    bool turnedOnce = false;
    Trace t = Run(o, [&](int, CChara* m, CChara* d) {
      if (m->Status.MovePhase != 3) return;
      if (turned && !turnedOnce) {
        d->Status.Rotation.y += 180.0f;
        turnedOnce = true;
      }
      if (m->Status.GrabPartner) lifeInFlurry = d->Status.Life;
      if (reaction < 0 && d->Status.Life < float(d->MaxLife)) reaction = d->Status.ReactionKind;
    });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    EXPECT_EQ(t.EffectCount(168), 11);
    EXPECT_EQ(t.Count("sound", 23), 11);
    EXPECT_EQ(lifeInFlurry, float(dummy_->MaxLife)) << "the flurry deals no damage";
    EXPECT_EQ(dummy_->Status.Life, float(dummy_->MaxLife - 80));
    EXPECT_EQ(reaction, turned ? 10 : 11);
    EXPECT_EQ(t.Count("counter", 0), 1);
    movelab::Teardown();
  }
}

// Move 31: one shot 30 below full charge, two at full, each carrying the charge.
TEST_F(ZelphineTest, Move31ShotsByCharge) {
  for (float charge : {0.5f, 1.0f}) {
    SCOPED_TRACE(testing::Message() << "charge " << charge);
    RunOptions o;
    o.moveId = 31;
    o.holdSeconds = 1.5f;
    Trace t = Run(o, [&](int, CChara* m, CChara*) {
      if (m->Status.MoveHeld && m->Status.MoveChargeTime > charge) m->Status.MoveChargeTime = charge;
    });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    const bool full = charge >= 1.0f;
    ASSERT_EQ(t.ShotCount(30), full ? 2 : 1);
    for (const movelab::ShotRecord& r : t.shots) EXPECT_EQ(r.power, charge);
    EXPECT_EQ(t.Count("voice", 26), full ? 1 : 0);
    EXPECT_EQ(t.Count("voice", 25), 1);
    EXPECT_EQ(t.Count("counter", 1), 1);
    movelab::Teardown();
  }
}

// Move 32: a melee attacker is caught by either guard and staggered back (type 7, no damage)
// and answered with shot 31 carrying the charge; a shot is caught only by the full-charge
// guard of kind 7; nothing caught, the move ends 1 s after the release with no count.
TEST_F(ZelphineTest, Move32CatchByCharge) {
  enum Probe { kNothing, kMelee, kShot };
  for (bool full : {false, true}) {
    for (Probe probe : {kNothing, kMelee, kShot}) {
      SCOPED_TRACE(testing::Message() << (full ? "full" : "half") << " charge, "
                                      << (probe == kNothing ? "nothing" : probe == kMelee ? "melee" : "a shot"));
      RunOptions o;
      o.moveId = 32;
      o.holdSeconds = 1.5f;
      bool probed = false;
      int reaction = -1;
      float guardAt = -1.0f;
      Trace t = Run(o, [&](int, CChara* m, CChara* d) {
        if (!full && m->Status.MoveHeld && m->Status.MoveChargeTime > 0.5f) m->Status.MoveChargeTime = 0.5f;
        if (m->Status.MovePhase != 1 || m->Status.ActionState != 13) return;
        if (guardAt < 0.0f) guardAt = movelab::Now();
        if (probe == kNothing || probed || m->Status.Guard.Kind == 0) return;
        probed = true;
        EXPECT_EQ(m->Status.Guard.Kind, full ? 7 : 6);
        EXPECT_EQ(m->Status.Guard.Arc, full ? 360.0f : 90.0f);
        d->Status.Position = m->Status.Position + CVector3(0, 0, -10);
        d->UpdateBoneFrames();
        const CVector3 centre = m->Status.Position + TurnedY(m->Status.Guard.Offset, m->Status.Rotation.y);
        const CVector3 still;
        m->TestGuard(&centre, &still, 0.5f, 0, 14, d, probe == kMelee ? 255 : 30, 10, nullptr);
        reaction = d->Status.ActionState == 0 ? -1 : d->Status.ReactionKind;
      });
      EXPECT_TRUE(t.ended);
      EXPECT_TRUE(t.broken.empty()) << t.Text();
      const bool caught = probe == kMelee || (probe == kShot && full);
      EXPECT_EQ(t.ShotCount(31), caught ? 1 : 0);
      EXPECT_EQ(t.Count("counter", 2), caught ? 1 : 0);
      if (caught) {
        EXPECT_EQ(t.shots.back().power, full ? 1.0f : 0.5f);
      } else {
        EXPECT_NEAR(t.seconds - guardAt, 1.0f, 0.035f);
      }
      if (probe == kMelee) {
        EXPECT_EQ(reaction, 7);
      }
      EXPECT_EQ(dummy_->Status.Life, float(dummy_->MaxLife));
      movelab::Teardown();
    }
  }
}

// Move 34's early ends: the companion gone after its first frame, no capture within 3 s, the
// captive lost in each of phases 3 to 6. Each ends at once with the companion released (its
// vanish effect 159 twice: coming and going) and no count. The finishing shot gone before it
// reaches the captive lets the captive go, and the move ends as after a hit, uncounted.
TEST_F(ZelphineTest, Move34EarlyEnds) {
  struct Row {
    const char* what;
    Scenario scenario;
    int phase;  // the captive let go on the first frame of this phase; -1 the companion goes
  } rows[] = {{"companion gone", Scenario::kTarget, -1}, {"no capture", Scenario::kTarget, 99},
              {"lost in 3", Scenario::kCaptured, 3},      {"lost in 4", Scenario::kCaptured, 4},
              {"lost in 5", Scenario::kCaptured, 5},      {"lost in 6", Scenario::kCaptured, 6},
              {"finishing shot gone", Scenario::kCaptured, 7}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    RunOptions o;
    o.moveId = 34;
    o.scenario = r.scenario;
    float doneAt = -1.0f, missedAt = -1.0f;
    Trace t = Run(o, [&](int, CChara* m, CChara*) {
      if (doneAt >= 0.0f || missedAt >= 0.0f) return;
      if (r.phase < 0 && m->Status.Summon[0]) {
        m->ReleaseSummons(1, 1);
        doneAt = movelab::Now();
      } else if (r.phase >= 3 && r.phase <= 6 && m->Status.MovePhase == r.phase) {
        mk::ReleaseCaptive(m);
        doneAt = movelab::Now();
      } else if (r.phase == 7 && m->Status.MovePhase == 7 && m->Status.HeldShots[0]) {
        // Gone before it reached the captive (a wall, a clash): waiting on it would hold the
        // captive for good.
        m->Status.HeldShots[0]->Destroy();
        missedAt = movelab::Now();
      }
    });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    EXPECT_EQ(mover_->Status.Summon[0], nullptr);
    EXPECT_EQ(t.EffectCount(159), 2);
    EXPECT_EQ(t.Count("counter"), 0);
    if (missedAt >= 0.0f) {
      EXPECT_NEAR(TimeOf(t, "link", 0), missedAt + 0.017f, 1e-3f) << "the captive let go";
      EXPECT_EQ(dummy_->Status.Life, float(dummy_->MaxLife));
    } else if (doneAt >= 0.0f) {
      EXPECT_NEAR(t.seconds, doneAt + 0.017f, 1e-3f);
    } else {
      EXPECT_EQ(t.ShotCount(45), 1);
      EXPECT_NEAR(t.seconds - TimeOf(t, "phase", 1), 3.0f, 0.035f);
      EXPECT_GE(t.Count("shotgone"), 1);
    }
    movelab::Teardown();
  }
}

// Move 34's pincer: phase 4 starts on a frame where the fighter stands on its goal, 100 to the
// captive's -x, and the companion has stood 1.2 s on its own, 100 to +x; with a slow fighter
// the readiness waits for the arrival.
TEST_F(ZelphineTest, Move34ArrivalAndReadinessOnOneFrame) {
  for (float slow : {1.0f, 0.25f}) {
    SCOPED_TRACE(testing::Message() << "fighter at " << slow << " of its speed");
    RunOptions o;
    o.moveId = 34;
    o.scenario = Scenario::kCaptured;
    setup_ = [&](CChara* m, CChara*) { m->MoveSpeed *= slow; };
    float companionAt = -1.0f, arrivedAt = -1.0f;
    bool checked = false;
    Trace t = Run(o, [&](int, CChara* m, CChara* d) {
      CChara* sc = m->Status.Summon[0];
      if (m->Status.MovePhase == 3 && sc && companionAt < 0.0f &&
          Near(sc->Status.Position, d->Status.Position + CVector3(100, 0, 0), 1e-3f))
        companionAt = movelab::Now();
      if ((m->Status.MovePhase == 3 || m->Status.MovePhase == 4) && arrivedAt < 0.0f &&
          Near(m->Status.Position, d->Status.Position + CVector3(-100, 0, 0), 1e-3f))
        arrivedAt = movelab::Now();
      if (m->Status.MovePhase != 4 || checked) return;
      checked = true;
      EXPECT_TRUE(NearVec(m->Status.Position, d->Status.Position + CVector3(-100, 0, 0), 1e-3f));
      ASSERT_NE(sc, nullptr);
      EXPECT_TRUE(NearVec(sc->Status.Position, d->Status.Position + CVector3(100, 0, 0), 1e-3f));
      EXPECT_GE(movelab::Now() - companionAt, 1.2f - 0.018f);
      if (slow < 1.0f) {
        EXPECT_NEAR(movelab::Now(), arrivedAt, 1e-4f);
      }
      // The companion's units ordered out at 15 + 30 i degrees.
      for (uint8_t i = 0; i < sc->RemoteUnitCount; ++i) {
        CMatrix turn;
        turn.SetRotationZ(15.0f + 30.0f * float(i));
        EXPECT_TRUE(NearVec(sc->Status.RemoteUnits[i].TargetPoint,
                            CVector3(0, 1, 0).Transform(turn) * 11.0f + CVector3(0, 0, -6), 1e-3f));
        EXPECT_EQ(sc->Status.RemoteUnits[i].Order, 7);
      }
    });
    EXPECT_TRUE(checked);
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    EXPECT_EQ(t.Count("counter", 4), 1);
    movelab::Teardown();
  }
}

// A stage wall between the fighter and its goal: blocked, it shoves the captive away by a
// velocity taken as a distance each frame (so per second it grows as the frames shorten), the
// goal moves with the captive, and the pincer completes.
TEST_F(ZelphineTest, Move34WallBetweenFighterAndGoal) {
  for (uint32_t ms : {1u, 17u, 34u}) {
    SCOPED_TRACE(testing::Message() << ms << " ms");
    stagetest::TestStage wall;
    wall.WallX(-60.0f, 400.0f, true);
    SetCurrentStage(&wall.stage);
    RunOptions o;
    o.moveId = 34;
    o.scenario = Scenario::kCaptured;
    o.frameMs = ms;
    float shoved = 0.0f, blocked = 0.0f, lastX = 0.0f;
    bool inPincer = false;
    Trace t = Run(o, [&](int, CChara* m, CChara* d) {
      const bool pincer = m->Status.MovePhase == 3 && m->Status.ActionState == 14;
      if (pincer && inPincer && d->Status.Position.x > lastX + 1e-4f) {
        shoved += d->Status.Position.x - lastX;
        blocked += 0.001f * float(ms);
      }
      inPincer = pincer;
      lastX = d->Status.Position.x;
    });
    SetCurrentStage(nullptr);
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    // Blocked on one frame: the captive shoved by nearly the whole requested velocity, which put
    // the goal past the wall, whatever the frame's length.
    EXPECT_GT(shoved, 0.9f * mover_->MoveSpeed) << "the captive gave way";
    EXPECT_LE(shoved, mover_->MoveSpeed + 1e-3f);
    EXPECT_EQ(t.Count("counter", 4), 1) << "the pincer completed";
    std::printf("%u ms frames: the captive shoved %.1f in %.3f blocked s, %.1f per blocked second\n", ms,
                double(shoved), double(blocked), blocked > 0.0f ? double(shoved / blocked) : 0.0);
    movelab::Teardown();
  }
}

// A companion whose file names 30 units: the beams stop at moveShots entry 19.
TEST_F(ZelphineTest, Move34ThirtyUnitCompanion) {
  CCharaData* companion = GetCharaData(4);
  ASSERT_NE(companion, nullptr);
  const CCharaData keep = *companion;
  std::vector<RemoteUnitDef> defs(30);
  for (int i = 0; i < 30; ++i) defs[size_t(i)] = keep.RemoteUnitDefs[i % keep.RemoteUnitCount];
  companion->RemoteUnitCount = 30;
  companion->RemoteUnitDefs = defs.data();
  RunOptions o;
  o.moveId = 34;
  o.scenario = Scenario::kCaptured;
  int most = 0;
  Trace t = Run(o, [&](int, CChara* m, CChara*) {
    int held = 0;
    for (CShot* s : m->Status.HeldShots) held += s ? 1 : 0;
    most = held > most ? held : most;
  });
  *companion = keep;
  EXPECT_TRUE(t.ended);
  EXPECT_TRUE(t.broken.empty()) << t.Text();
  EXPECT_LE(t.ShotCount(35), 19);
  EXPECT_LE(most, 20);
  EXPECT_EQ(mover_->Status.Summon[0], nullptr);
  movelab::Teardown();
}

// Move 34 waits for the darkening to reach 0 after the hit: already 0, it ends 0.6 s after the
// hit; else the fade follows, and the success is counted either way.
TEST_F(ZelphineTest, Move34EndWithTheDarkeningAlreadyGone) {
  for (bool cleared : {false, true}) {
    SCOPED_TRACE(cleared ? "darkening already 0" : "darkening fades");
    RunOptions o;
    o.moveId = 34;
    o.scenario = Scenario::kCaptured;
    Trace t = Run(o, [&](int, CChara* m, CChara*) {
      if (cleared && m->Status.MovePhase == 7) m->Status.EventCamera.DarkenAlpha = 0;
    });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    EXPECT_EQ(t.Count("counter", 4), 1);
    const float hit = TimeOf(t, "link", 0);
    ASSERT_GT(hit, 0.0f);
    EXPECT_EQ(t.Count("hit", 1), 1);
    if (cleared) {
      EXPECT_NEAR(t.seconds - hit, 0.6f, 0.02f);
    } else {
      EXPECT_GT(t.seconds - hit, 0.8f);
    }
    movelab::Teardown();
  }
}

// Every move in every scenario at 1, 17 and 34 ms frames and with one 500 ms frame ends within
// 60 s of game time, leaves both fighters clean and no companion behind.
TEST_F(ZelphineTest, EveryMoveEndsClean) {
  movetest::SweepColumn sweep;
  const Scenario scenarios[] = {Scenario::kNone, Scenario::kTarget, Scenario::kCaptured, Scenario::kCancelled};
  struct Timing {
    uint32_t ms;
    int spike;
  } timings[] = {{1, -1}, {17, -1}, {34, -1}, {17, 20}};
  for (uint8_t move = 30; move <= 34; ++move) {
    for (Scenario sc : scenarios) {
      for (const Timing& tm : timings) {
        for (float hold : {0.5f, 1.5f}) {
          const bool charged = move == 31 || move == 32;
          if (!charged && hold > 1.0f) continue;
          SCOPED_TRACE(testing::Message() << "move " << int(move) << ", " << movelab::ScenarioName(sc) << ", "
                                          << tm.ms << " ms" << (tm.spike >= 0 ? " with a 500 ms frame" : "")
                                          << ", held " << hold);
          RunOptions o;
          o.moveId = move;
          o.scenario = sc;
          o.frameMs = tm.ms;
          o.spikeFrame = tm.spike;
          o.holdSeconds = charged ? hold : 0.0f;
          o.cancelPhase = move == 34 ? 3 : 1;
          Trace t = Run(o);
          sweep.Check(t, move);
          EXPECT_EQ(mover_->Status.Summon[0], nullptr);
          movelab::Teardown();
        }
      }
    }
  }
  sweep.ExpectEachSucceeded({30, 31, 32, 33, 34});
}

}  // namespace
