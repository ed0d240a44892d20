// Pirrow's moves 40-45 run through the real start operations against the dummy, on the data
// set's own Pirrow (entry 6, at world scale 4).
#include <cmath>
#include <vector>

#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/moves/move_kit.h"
#include "moves_fixture.h"

namespace mk = movekit;
using movelab::RunOptions;
using movelab::Scenario;
using movelab::Trace;
using movetest::NearVec;
using movetest::TimeOf;

namespace {

const ::testing::Environment* const kWorld = ::testing::AddGlobalTestEnvironment(new movetest::MoveWorld());

constexpr int kPirrow = 6;
constexpr float kPi = 3.14159265f;

class PirrowTest : public movetest::FigureMoveTest {
 protected:
  const CCharaData* Figure() override {
    static const CCharaData* def = movetest::BuiltRosterEntry(kPirrow);
    return def;
  }
  // Moves 40-42 draw once; a draw of `draw` is what they get.
  Trace RunDrawn(RunOptions o, int draw, std::function<void(int, CChara*, CChara*)> each = nullptr) {
    movelab::ScriptedRandom() = {draw};
    return Run(o, each);
  }
};

// Moves 40-42 draw once, on their first frame, after the circle: 0 turns the move into 45
// from the next frame (phase 0, counter 1, the circle still in slot 5), which drops shot 60,
// watches it and never counts; 1-9 leave the move as it is.
TEST_F(PirrowTest, MishapDrawnOnceAfterTheCircle) {
  struct Row {
    uint8_t move;
    int16_t circle;
    uint8_t shot;
  } rows[] = {{40, 238, 61}, {41, 240, 63}, {42, 243, 64}};
  for (const Row& r : rows) {
    for (int draw : {0, 1, 9}) {
      SCOPED_TRACE(testing::Message() << "move " << int(r.move) << ", draw " << draw);
      RunOptions o;
      o.moveId = r.move;
      movelab::ScriptedRandom() = {draw, 0, 0};
      int turnedAt = -1;
      bool circleThen = false;
      uint8_t phaseThen = 255, onceThen = 0;
      Trace t = Run(o, [&](int frame, CChara* m, CChara*) {
        if (turnedAt < 0 && m->Status.MoveId == 45) {
          turnedAt = frame;
          circleThen = mk::SlotEffect(m, 5) != nullptr;
          phaseThen = m->Status.MovePhase;
          onceThen = m->Status.MoveOnce;
        }
      });
      EXPECT_TRUE(t.ended);
      EXPECT_TRUE(t.broken.empty()) << t.Text();
      EXPECT_EQ(movelab::ScriptedRandom().size(), 2u) << "drawn more than once";
      ASSERT_FALSE(t.effects.empty());
      EXPECT_EQ(t.effects[0].id, r.circle);
      EXPECT_EQ(t.effects[0].slot, 5);
      if (draw == 0) {
        EXPECT_EQ(turnedAt, 1);
        EXPECT_TRUE(circleThen);
        EXPECT_EQ(phaseThen, 0);
        EXPECT_EQ(onceThen, 1);
        EXPECT_EQ(t.ShotCount(r.shot), 0);
        ASSERT_EQ(t.ShotCount(60), 1);
        EXPECT_EQ(t.Count("voice", 23), 1);
        EXPECT_EQ(t.Count("remove", 5), 1);
        EXPECT_EQ(t.Count("counter"), 0);
        // Watched for 10 s.
        EXPECT_NEAR(t.seconds - t.shots[0].time, 10.0f, 0.035f);
      } else {
        EXPECT_EQ(turnedAt, -1);
        EXPECT_EQ(t.ShotCount(r.shot), 1);
        EXPECT_EQ(t.ShotCount(60), 0);
        EXPECT_EQ(t.Count("counter", r.move - 40), 1);
      }
      movelab::Teardown();
    }
  }
}

// Move 45 ends at once when its dropped shot is gone.
TEST_F(PirrowTest, MishapEndsWithItsShot) {
  RunOptions o;
  o.moveId = 41;
  float gone = -1.0f;
  Trace t = RunDrawn(o, 0, [&](int, CChara* m, CChara*) {
    CShot* shot = m->Status.HeldShots[0];
    if (gone < 0.0f && m->Status.MoveId == 45 && m->Status.MovePhase == 1 && shot) {
      gone = movelab::Now();
      shot->Destroy();
    }
  });
  ASSERT_GE(gone, 0.0f);
  EXPECT_TRUE(t.ended);
  EXPECT_TRUE(t.broken.empty()) << t.Text();
  EXPECT_NEAR(t.seconds - gone, 0.017f, 0.001f);
  EXPECT_EQ(t.Count("counter"), 0);
}

// Move 40: the device (shot 61) at hit sphere 2, then a shot 62 every 0.23 s (14 frames of
// 17 ms) for 10 s: 42 of them. Near the line of sight they go without a direction, else along
// the facing; without a target along the facing and without one. Destroying the device ends
// the stream on the next frame, with its smoke and the counter.
TEST_F(PirrowTest, Move40Stream) {
  struct Row {
    Scenario scenario;
    float side;  // the dummy this far to the side, 30 ahead
    bool destroy;
    bool directed;
  } rows[] = {{Scenario::kTarget, 0.0f, false, false},
              {Scenario::kTarget, 60.0f, false, true},
              {Scenario::kNone, 0.0f, false, true},
              {Scenario::kTarget, 0.0f, true, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << movelab::ScenarioName(r.scenario) << ", side " << r.side
                                    << (r.destroy ? ", device destroyed" : ""));
    RunOptions o;
    o.moveId = 40;
    o.scenario = r.scenario;
    setup_ = [&](CChara*, CChara* d) {
      d->Status.Position.x = r.side;
      d->UpdateBoneFrames();
    };
    CVector3 sphere2, facing;
    float streamFrom = -1.0f, destroyedAt = -1.0f;
    Trace t = RunDrawn(o, 3, [&](int, CChara* m, CChara*) {
      if (m->Status.MovePhase == 0) sphere2 = mk::HitSphere(m, 2);
      if (m->Status.MovePhase == 2 && streamFrom < 0.0f) {
        streamFrom = movelab::Now();
        facing = mk::Facing(m);
      }
      if (r.destroy && destroyedAt < 0.0f && streamFrom >= 0.0f && movelab::Now() - streamFrom >= 2.0f &&
          m->Status.HeldShots[0]) {
        destroyedAt = movelab::Now();
        m->Status.HeldShots[0]->Destroy();
      }
    });
    setup_ = nullptr;
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    ASSERT_EQ(t.ShotCount(61), 1);
    EXPECT_TRUE(NearVec(t.shots[0].position, sphere2, 1e-3f));
    EXPECT_FALSE(t.shots[0].hasDirection);
    EXPECT_FALSE(t.shots[0].hasTarget);
    EXPECT_EQ(t.Count("voice", 25), 1);
    EXPECT_EQ(t.EffectCount(231), 1);
    EXPECT_EQ(t.Count("counter", 0), 1);
    if (r.destroy) {
      EXPECT_NEAR(t.seconds - destroyedAt, 0.017f, 0.001f);
      EXPECT_EQ(t.ShotCount(62), 8);
    } else {
      EXPECT_NEAR(t.seconds - streamFrom, 10.0f, 0.035f);
      EXPECT_EQ(t.ShotCount(62), 42);
    }
    for (const movelab::ShotRecord& s : t.shots) {
      if (s.type != 62) continue;
      EXPECT_EQ(s.hasDirection, r.directed);
      if (r.directed) {
        EXPECT_TRUE(NearVec(s.direction, facing, 1e-4f));
      }
      EXPECT_EQ(s.hasTarget, r.scenario != Scenario::kNone);
    }
    movelab::Teardown();
  }
}

// Move 43 rises 26.5 and comes back down by the same amount at any frame time, a 500 ms frame
// in the rise or the descent included; its 12 ring shots sit on a circle of 15, 3 below hit
// sphere 2, the first 45 degrees off the facing, 30 apart, each aimed at the centre. Phase 3
// ends early when the central shot or the first ring shot is gone.
TEST_F(PirrowTest, Move43RiseRingAndDescent) {
  // Where the rise and the descent begin at 17 ms, to put a long frame into each.
  int riseFrame = -1, descentFrame = -1;
  {
    RunOptions o;
    o.moveId = 43;
    Run(o, [&](int frame, CChara* m, CChara*) {
      if (riseFrame < 0 && m->Status.MovePhase == 1) riseFrame = frame;
      if (descentFrame < 0 && m->Status.MovePhase == 4) descentFrame = frame;
    });
    movelab::Teardown();
  }
  ASSERT_GT(riseFrame, 0);
  ASSERT_GT(descentFrame, riseFrame);
  struct Row {
    uint32_t ms;
    int spike;
    int gone;  // the moveShots entry destroyed in phase 3, -1 none
  } rows[] = {{1, -1, -1}, {17, -1, -1}, {34, -1, -1}, {17, riseFrame + 30, -1}, {17, descentFrame + 20, -1},
              {17, -1, 0}, {17, -1, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.ms << " ms, spike at " << r.spike << ", entry gone " << r.gone);
    RunOptions o;
    o.moveId = 43;
    o.frameMs = r.ms;
    o.spikeFrame = r.spike;
    float startY = 0.0f, peak = -1e9f, phase3 = -1.0f, phase4 = -1.0f;
    CVector3 centre, facing;
    bool seenRing = false;
    Trace t = Run(o, [&](int frame, CChara* m, CChara*) {
      const CharaStatus& s = m->Status;
      if (frame == 0) startY = s.Position.y;
      if (s.Position.y > peak) peak = s.Position.y;
      if (s.MovePhase == 1) {
        centre = mk::HitSphere(m, 2);
        facing = mk::Facing(m);
      }
      if (s.MovePhase == 2 && !seenRing) seenRing = true;
      if (s.MovePhase == 3 && phase3 < 0.0f) phase3 = movelab::Now();
      if (s.MovePhase == 4 && phase4 < 0.0f) phase4 = movelab::Now();
      if (r.gone >= 0 && s.MovePhase == 3 && movelab::Now() - phase3 >= 1.0f && s.HeldShots[r.gone])
        s.HeldShots[r.gone]->Destroy();
    });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    EXPECT_NEAR(peak - startY, 26.5f, 0.01f);
    EXPECT_NEAR(mover_->Status.Position.y, startY, 0.01f);
    EXPECT_EQ(t.Count("counter", 3), 1);
    if (r.gone >= 0) {
      EXPECT_NEAR(phase4 - phase3, 1.0f + 0.017f, 0.02f);
    } else if (r.spike < 0) {
      EXPECT_NEAR(phase4 - phase3, 4.0f, 0.04f);
    }
    if (r.ms != 17 || r.spike >= 0 || r.gone >= 0) {
      movelab::Teardown();
      continue;
    }
    // The ring, from the point of hit sphere 2 at the end of the rise.
    ASSERT_EQ(t.ShotCount(66), 12);
    ASSERT_EQ(t.ShotCount(65), 1);
    const float yaw = std::atan2(-facing.x, -facing.z);
    int i = 0;
    for (const movelab::ShotRecord& s : t.shots) {
      if (s.type != 66) continue;
      const float a = yaw + (45.0f + 30.0f * float(i)) * kPi / 180.0f;
      const CVector3 f(-std::sin(a), 0, -std::cos(a));
      EXPECT_TRUE(NearVec(s.position, centre + f * 15.0f + CVector3(0, -3, 0), 1e-2f)) << i;
      EXPECT_TRUE(NearVec(s.direction, f * -1.0f, 1e-4f)) << i;
      ++i;
    }
    movelab::Teardown();
  }
}

// Move 44 on a low arena: the leap's goal, 30 above the captive, stays below the ceiling by
// pushing the captive down; on a high one the captive stays where it was. Then the spell,
// the sinking and the hit of 400 along the captive's backward axis, a success.
TEST_F(PirrowTest, Move44CeilingAndFinish) {
  for (float ceiling : {30.0f, 500.0f}) {
    SCOPED_TRACE(testing::Message() << "arena half-height " << ceiling);
    CStage stage;
    stage.HalfExtents = CVector3(400, ceiling, 400);
    SetCurrentStage(&stage);
    RunOptions o;
    o.moveId = 44;
    o.scenario = Scenario::kCaptured;
    float captiveY = 0.0f, leapTop = -1.0f, captiveAtLeap = 0.0f, sunkFrom = 0.0f, sunk = 0.0f;
    bool leapt = false, knocked = false;
    CVector3 backward, knock;
    Trace t = Run(o, [&](int, CChara* m, CChara* d) {
      const CharaStatus& s = m->Status;
      if (s.MovePhase <= 1) captiveY = d->Status.Position.y;
      if (s.MovePhase == 3 && !leapt) {
        leapt = true;
        leapTop = s.Position.y;
        captiveAtLeap = d->Status.Position.y;
      }
      if (s.MovePhase == 5 && d->Status.Opacity == 1.0f) sunkFrom = d->Status.Position.y;
      if (s.MovePhase == 6 && s.GrabPartner) {
        sunk = d->Status.Position.y;
        backward = mk::Turned(d, CVector3(0, 0, 1));
      }
      if (!knocked && d->Status.Life < float(d->MaxLife)) {
        knocked = true;
        knock = d->Status.Momentum;
      }
    });
    SetCurrentStage(nullptr);
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    ASSERT_TRUE(leapt);
    if (ceiling < 100.0f) {
      EXPECT_NEAR(leapTop, ceiling - mover_->Height - 0.1f, 0.11f);
      EXPECT_LT(leapTop + mover_->Height, ceiling);
      EXPECT_NEAR(captiveAtLeap, ceiling - mover_->Height - 0.1f - 30.0f, 1e-3f);
    } else {
      EXPECT_NEAR(leapTop, captiveY + 30.0f, 0.11f);
      EXPECT_NEAR(captiveAtLeap, captiveY, 1e-3f);
    }
    // Sinking: opacity down at 2 a second, two body heights a second.
    EXPECT_NEAR(sunkFrom - sunk, dummy_->Height, 0.05f * dummy_->Height);
    EXPECT_EQ(t.ShotCount(67), 1);
    EXPECT_EQ(t.ShotCount(100), 1);
    EXPECT_EQ(dummy_->Status.Life, float(dummy_->MaxLife - 400));
    EXPECT_GT(knock.x * backward.x + knock.y * backward.y + knock.z * backward.z, 0.5f * knock.Length());
    EXPECT_EQ(t.Count("counter", 4), 1);
    EXPECT_EQ(t.Count("voice", 28), 1);
    movelab::Teardown();
  }
}

// Move 44 cancelled while the captive sinks, faded: the captive is let go visible and
// hittable; without a capture the shot goes, the voice stops and nothing counts.
TEST_F(PirrowTest, Move44CancelledOrMissed) {
  {
    RunOptions o;
    o.moveId = 44;
    o.scenario = Scenario::kCaptured;
    bool cancelled = false;
    Trace t = Run(o, [&](int, CChara* m, CChara* d) {
      if (!cancelled && m->Status.MovePhase == 5 && d->Status.Opacity < 0.1f) {
        cancelled = true;
        m->CancelAction();
      }
    });
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    EXPECT_EQ(dummy_->Status.Opacity, 1.0f);
    EXPECT_NE(dummy_->Status.ActionState, 15);
    EXPECT_TRUE(dummy_->IsHittable());
    EXPECT_EQ(t.Count("counter"), 0);
    movelab::Teardown();
  }
  RunOptions o;
  o.moveId = 44;
  Trace t = Run(o);
  EXPECT_TRUE(t.ended);
  EXPECT_TRUE(t.broken.empty()) << t.Text();
  EXPECT_EQ(t.Count("shotgone"), 1);
  EXPECT_EQ(t.Count("stopvoice"), 1);
  EXPECT_NEAR(t.seconds - t.shots[0].time, 3.0f, 0.035f);
  EXPECT_EQ(t.Count("counter"), 0);
}

// Every move (45 through 41's mishap) in every scenario at 1, 17 and 34 ms frames and with
// one 500 ms frame ends within 60 s of game time and leaves both fighters clean.
TEST_F(PirrowTest, EveryMoveEndsClean) {
  movetest::SweepColumn sweep;
  const Scenario scenarios[] = {Scenario::kNone, Scenario::kTarget, Scenario::kCaptured, Scenario::kCancelled};
  struct Timing {
    uint32_t ms;
    int spike;
  } timings[] = {{1, -1}, {17, -1}, {34, -1}, {17, 20}};
  for (uint8_t move = 40; move <= 45; ++move) {
    for (Scenario s : scenarios) {
      for (const Timing& tm : timings) {
        SCOPED_TRACE(testing::Message() << "move " << int(move) << ", " << movelab::ScenarioName(s) << ", " << tm.ms
                                        << " ms" << (tm.spike >= 0 ? " with a 500 ms frame" : ""));
        RunOptions o;
        o.moveId = move == 45 ? 41 : move;
        o.scenario = s;
        o.frameMs = tm.ms;
        o.spikeFrame = tm.spike;
        o.cancelPhase = 1;
        Trace t = RunDrawn(o, move == 45 ? 0 : 4);
        sweep.Check(t, move);
        movelab::Teardown();
      }
    }
  }
  sweep.ExpectEachSucceeded({40, 41, 42, 43, 44, 45});
}

}  // namespace
