// Velisse's moves 0-4 run through the real start operations against the dummy.
#include <cmath>
#include <vector>

#include "engine/effect.h"
#include "game/fighter/chara.h"
#include "game/moves/move_kit.h"
#include "moves_fixture.h"

namespace mk = movekit;
using movelab::RunOptions;
using movelab::Scenario;
using movelab::Trace;
using movetest::MoveTest;
using movetest::NearVec;

namespace {

const ::testing::Environment* const kWorld = ::testing::AddGlobalTestEnvironment(new movetest::MoveWorld());

constexpr float kPi = 3.14159265f;

class VelisseTest : public MoveTest {
 protected:
  // Runs a move on fresh fighters; `each` sees the fighters after every frame.
  Trace Run(RunOptions o, std::function<void(int, CChara*, CChara*)> each = nullptr) {
    movelab::Fighters f = movelab::Setup(movelab::VelisseDefinition(), o);
    if (setup_) setup_(f.mover, f.dummy);
    o.eachFrame = [&](int frame) {
      if (each) each(frame, f.mover, f.dummy);
      return true;
    };
    Trace t = movelab::Run(o);
    mover_ = f.mover;
    dummy_ = f.dummy;
    return t;
  }
  std::function<void(CChara*, CChara*)> setup_;
  CChara* mover_ = nullptr;
  CChara* dummy_ = nullptr;
};

float TimeOf(const Trace& t, const char* what, int a) {
  const movelab::Event* e = t.First(what, a);
  return e ? e->time : -1.0f;
}

// Move 0: 6 shots 60 degrees apart below full charge, 12 at 30 degrees when full; the first
// already turned; from (0, 1, 0) with a target, else from the normalised (0, 1, -1).
TEST_F(VelisseTest, Move0Ring) {
  struct Row {
    float hold;
    Scenario scenario;
    int count;
  } rows[] = {{0.5f, Scenario::kTarget, 6}, {1.5f, Scenario::kTarget, 12}, {0.5f, Scenario::kNone, 6},
              {1.5f, Scenario::kNone, 12}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "held " << r.hold << " s, " << movelab::ScenarioName(r.scenario));
    RunOptions o;
    o.moveId = 0;
    o.holdSeconds = r.hold;
    o.scenario = r.scenario;
    int firstState13 = -1, firstPhase1 = -1;
    Trace t = Run(o, [&](int frame, CChara* m, CChara*) {
      if (m->Status.MoveHeld) {
        EXPECT_NE(m->Status.ActionState, 13);
        EXPECT_EQ(m->Status.MovePhase, 0);
      }
      if (m->Status.ActionState == 13 && firstState13 < 0) firstState13 = frame;
      if (m->Status.MovePhase >= 1 && firstPhase1 < 0) firstPhase1 = frame;
    });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    // Released on one frame; the move sees state 13 on the next and leaves phase 0 at once.
    EXPECT_EQ(firstPhase1, firstState13 + 1);
    ASSERT_EQ(t.ShotCount(3), r.count);
    ASSERT_EQ(int(t.shots.size()), r.count);
    const CVector3 start = r.scenario == Scenario::kNone ? CVector3(0, 1, -1).Normalized() : CVector3(0, 1, 0);
    for (int i = 0; i < r.count; ++i) {
      const float a = 2.0f * kPi / float(r.count) * float(i + 1);
      EXPECT_TRUE(NearVec(t.shots[size_t(i)].direction,
                          CVector3(-std::sin(a) * start.y, std::cos(a) * start.y, start.z), 1e-3f))
          << i;
      EXPECT_EQ(t.shots[size_t(i)].hasTarget, r.scenario != Scenario::kNone);
    }
    // Sound 24 on a free voice, echoed as a plain sound (not followed, not looping).
    ASSERT_EQ(t.Count("sound", 24), 1);
    EXPECT_EQ(t.First("sound", 24)->b, 0);
    EXPECT_EQ(t.Count("counter", 0), 1);
    movelab::Teardown();
  }
}

// Move 0 turns toward its target while charging: the ring is turned by the yaw.
TEST_F(VelisseTest, Move0RingTurnsWithTheYaw) {
  RunOptions o;
  o.moveId = 0;
  o.holdSeconds = 1.5f;
  setup_ = [](CChara*, CChara* d) { d->Status.Position = CVector3(-30, 0, 0); };
  float yaw = 0.0f;
  Trace t = Run(o, [&](int, CChara* m, CChara*) {
    if (m->Status.MovePhase < 2) yaw = m->Status.Rotation.y;
  });
  setup_ = nullptr;
  ASSERT_EQ(t.ShotCount(3), 12);
  CMatrix turn;
  turn.SetRotationY(yaw);
  EXPECT_GT(std::fabs(yaw), 45.0f);
  const float a = 2.0f * kPi / 12.0f;
  EXPECT_TRUE(NearVec(t.shots[0].direction, CVector3(-std::sin(a), std::cos(a), 0).Transform(turn), 1e-3f));
}

// Move 1: the beam lasts 2 x charge + 1 s, with the charge as the shot's speed and no target; it
// fires 0.45 s after the release, 0.8 s at full charge.
TEST_F(VelisseTest, Move1BeamLength) {
  for (float hold : {0.0f, 0.5f, 1.5f}) {
    for (uint32_t ms : {1u, 17u, 34u}) {
      SCOPED_TRACE(testing::Message() << "held " << hold << " s, " << ms << " ms");
      RunOptions o;
      o.moveId = 1;
      o.holdSeconds = hold;
      o.frameMs = ms;
      Trace t = Run(o);
      EXPECT_TRUE(t.ended);
      EXPECT_TRUE(t.broken.empty()) << t.Text();
      ASSERT_EQ(t.ShotCount(4), 1);
      const movelab::ShotRecord& s = t.shots[0];
      EXPECT_FALSE(s.hasTarget);
      const float charge = s.power;
      if (hold == 0.0f) {
        EXPECT_EQ(charge, 0.0f);
      }
      if (hold > 1.0f) {
        EXPECT_EQ(charge, 1.0f);
      }
      const float beam = TimeOf(t, "phase", 4) - s.time;
      EXPECT_NEAR(beam, 2.0f * charge + 1.0f, 0.002f + 1e-3f * float(ms));
      const float windUp = s.time - TimeOf(t, "phase", 2), expected = hold > 1.0f ? 0.8f : 0.45f;
      EXPECT_GE(windUp, expected - 1e-3f);
      EXPECT_LT(windUp, expected + 1e-3f * float(ms) + 1e-3f);
      EXPECT_EQ(t.Count("counter", 1), 1);
      movelab::Teardown();
    }
  }
}

// Move 2: the barrier's guard record, for 2 s, guarding only in variant 2 or 3, no counter.
TEST_F(VelisseTest, Move2Barrier) {
  struct Row {
    float hold;
    uint8_t variant;
    uint8_t kind;
    float radius;
    int16_t opening;
  } rows[] = {{0.4f, 2, 2, 4.5f, 57}, {1.5f, 2, 3, 6.0f, 60}, {1.5f, 3, 3, 6.0f, 60}, {0.4f, 0, 2, 4.5f, 57}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "held " << r.hold << ", variant " << int(r.variant));
    RunOptions o;
    o.moveId = 2;
    o.holdSeconds = r.hold;
    setup_ = [&](CChara* m, CChara*) { m->NormalSlot[2].Variant = r.variant; };
    bool seen = false;
    Trace t = Run(o, [&](int, CChara* m, CChara*) {
      if (m->Status.MovePhase != 2 || m->Status.ActionState != 13) return;
      seen = true;
      EXPECT_EQ(m->Status.Guard.Kind, r.kind);
      EXPECT_EQ(m->Status.Guard.Radius, r.radius);
      EXPECT_EQ(m->Status.Guard.Arc, 95.0f);
      EXPECT_TRUE(NearVec(m->Status.Guard.Offset, CVector3(0, 4, 0)));
      EXPECT_EQ(m->IsGuarding(), r.variant == 2 || r.variant == 3);
    });
    setup_ = nullptr;
    EXPECT_TRUE(seen);
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    EXPECT_EQ(t.EffectCount(r.opening), 1);
    EXPECT_NEAR(t.seconds - TimeOf(t, "phase", 2), 2.0f, 0.05f);
    EXPECT_EQ(t.Count("counter"), 0);
    movelab::Teardown();
  }
}

// Move 3: a cartridge for each rest of the held part once the animation has played, at most
// six, voice 27 with the first.
TEST_F(VelisseTest, Move3SixCartridges) {
  for (bool rests : {true, false}) {
    SCOPED_TRACE(rests ? "the part rests every frame" : "the part never rests");
    RunOptions o;
    o.moveId = 3;
    Trace t = Run(o, [&](int, CChara* m, CChara*) {
      if (m->Status.MovePhase != 0) return;
      // Keep the charge-up going for 3 s, long enough for every cartridge.
      if (movelab::Now() < 3.0f && mk::SlotEffect(m, 6)) mk::SlotEffect(m, 6)->SetTime(0.0f);
      if (rests) m->Status.PartAnimation = 0;
    });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    int cartridges = 0;
    for (const movelab::Event& e : t.events) cartridges += e.what == "weapon" && e.b == 2 ? 1 : 0;
    EXPECT_EQ(cartridges, rests ? 6 : 1);
    EXPECT_EQ(t.Count("voice", 27), 1);
    EXPECT_EQ(t.ShotCount(5), 1);
    EXPECT_EQ(t.Count("counter", 3), 1);
    movelab::Teardown();
  }
}

// Move 4 without a capture: over 3 s after the capturing shot, the circle closed, the shot
// destroyed, no counter.
TEST_F(VelisseTest, Move4WithoutCapture) {
  for (Scenario s : {Scenario::kTarget, Scenario::kNone}) {
    SCOPED_TRACE(movelab::ScenarioName(s));
    RunOptions o;
    o.moveId = 4;
    o.scenario = s;
    Trace t = Run(o);
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    ASSERT_EQ(t.ShotCount(6), 1);
    EXPECT_EQ(t.shots[0].hasTarget, s != Scenario::kNone);
    EXPECT_NEAR(t.seconds - t.shots[0].time, 3.0f, 0.05f);
    EXPECT_EQ(t.EffectCount(51), 1);
    EXPECT_EQ(t.Count("shotgone"), 1);
    EXPECT_EQ(t.Count("counter"), 0);
    EXPECT_EQ(t.Count("hit"), 0);
    movelab::Teardown();
  }
}

// Move 4 with a capture: phases 0 to 9, the magic wall while waiting, state 14 from the dash,
// the stop at reach + 9.8, type 100 at phase 8's end and at the closing, the recoil, one hit
// of 400 and the success counter.
TEST_F(VelisseTest, Move4Captured) {
  for (uint32_t ms : {1u, 17u, 34u}) {
    SCOPED_TRACE(testing::Message() << ms << " ms");
    RunOptions o;
    o.moveId = 4;
    o.frameMs = ms;
    o.scenario = Scenario::kCaptured;
    bool wall = false, state14 = true;
    float standDistance = -1.0f;
    uint8_t last = 0;
    Trace t = Run(o, [&](int, CChara* m, CChara* d) {
      const uint8_t p = m->Status.MovePhase;
      if (p == 1 && m->Status.GrabPartner) wall = wall || m->Status.MoveHitPhase == 1;
      if (p >= 4 && p <= 9 && (m->Status.ActionState == 13 || m->Status.ActionState == 14))
        state14 = state14 && m->Status.ActionState == 14;
      if (p == 5 && last == 4) standDistance = (d->Status.Position - m->Status.Position).Length();
      last = p;
    });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    for (int p = 0; p <= 9; ++p) EXPECT_EQ(t.Count("phase", p), 1) << p;
    EXPECT_TRUE(wall);
    EXPECT_TRUE(state14);
    EXPECT_NEAR(standDistance, dummy_->GuardRadius + 9.8f, 0.01f);
    EXPECT_EQ(t.ShotCount(100), 2);
    EXPECT_EQ(t.Count("counter", 4), 1);
    EXPECT_EQ(dummy_->Status.Life, float(dummy_->MaxLife - 400));
    EXPECT_EQ(mover_->Status.Life, float(mover_->MaxLife - 25));
    movelab::Teardown();
  }
}

// Move 4 ends at once, without success, when the captive is lost in phases 4 to 9.
TEST_F(VelisseTest, Move4CaptiveLost) {
  for (uint8_t phase = 4; phase <= 9; ++phase) {
    SCOPED_TRACE(testing::Message() << "phase " << int(phase));
    RunOptions o;
    o.moveId = 4;
    o.scenario = Scenario::kCaptured;
    float lostAt = -1.0f;
    Trace t = Run(o, [&](int, CChara* m, CChara* d) {
      if (lostAt < 0.0f && m->Status.MovePhase == phase && m->Status.GrabPartner) {
        // A hit from elsewhere cancels the captive's action, which clears the link.
        const CVector3 push(0, 0, -1);
        d->StartHitReaction(0, 10.0f, &push, 5, nullptr, 0);
        lostAt = movelab::Now();
      }
    });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    EXPECT_GE(lostAt, 0.0f);
    EXPECT_LE(t.seconds - lostAt, 0.035f);
    EXPECT_EQ(t.Count("counter"), 0);
    EXPECT_EQ(dummy_->Status.Life, float(dummy_->MaxLife));
    movelab::Teardown();
  }
}

// The recoil with the captive powered up: never a heal, never the last life point.
TEST_F(VelisseTest, Move4RecoilCap) {
  struct Row {
    float life, after;
  } rows[] = {{0.5f, 0.5f}, {20.0f, 1.0f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.life);
    RunOptions o;
    o.moveId = 4;
    o.scenario = Scenario::kCaptured;
    // Low life from the start, as the second super slot asks, with nothing to regrow.
    setup_ = [&](CChara* m, CChara*) {
      m->Status.NoLimit = 0;
      m->Status.Life = m->Status.RedLife = r.life;
    };
    Trace t = Run(o, [&](int, CChara*, CChara* d) {
      d->Status.PowerUpLevel = 3;
      d->Status.PowerUpTime = 10.0f;
    });
    setup_ = nullptr;
    EXPECT_TRUE(t.ended);
    EXPECT_EQ(t.Count("counter", 4), 1);
    EXPECT_FLOAT_EQ(mover_->Status.Life, r.after);
    movelab::Teardown();
  }
}

// Every move in every scenario at 1, 17 and 34 ms frames and with one 500 ms frame ends within
// 60 s of game time and leaves both fighters clean.
TEST_F(VelisseTest, EveryMoveEndsClean) {
  movetest::SweepColumn sweep;
  const Scenario scenarios[] = {Scenario::kNone, Scenario::kTarget, Scenario::kCaptured, Scenario::kCancelled};
  struct Timing {
    uint32_t ms;
    int spike;
  } timings[] = {{1, -1}, {17, -1}, {34, -1}, {17, 20}};
  for (uint8_t move = 0; move <= 4; ++move) {
    for (Scenario s : scenarios) {
      for (const Timing& tm : timings) {
        SCOPED_TRACE(testing::Message() << "move " << int(move) << ", " << movelab::ScenarioName(s) << ", " << tm.ms
                                        << " ms" << (tm.spike >= 0 ? " with a 500 ms frame" : ""));
        RunOptions o;
        o.moveId = move;
        o.scenario = s;
        o.frameMs = tm.ms;
        o.spikeFrame = tm.spike;
        o.holdSeconds = move <= 2 ? 0.5f : 0.0f;
        o.cancelPhase = 1;
        Trace t = Run(o);
        sweep.Check(t, move);
        movelab::Teardown();
      }
    }
  }
  sweep.ExpectEachSucceeded({0, 1, 2, 3, 4});
}

}  // namespace
