// Caddrel's moves 15-19 run through the real start operations against the dummy.
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/moves/move_kit.h"
#include "moves_fixture.h"
#include "roster_figure.h"

namespace mk = movekit;
using movelab::RunOptions;
using movelab::Scenario;
using movelab::Trace;
using movetest::NearVec;

namespace {

const ::testing::Environment* const kWorld = ::testing::AddGlobalTestEnvironment(new movetest::MoveWorld());

constexpr float kPi = 3.14159265f;

class CaddrelTest : public movetest::MoveTest {
 protected:
  void TearDown() override {
    SetCurrentStage(nullptr);
    MoveTest::TearDown();
  }
  static const CCharaData* Caddrel() { return movetest::FigureWithMoves({15, 16, 17, 18, 19}); }
  // Runs a move on fresh fighters; `each` sees the fighters after every frame.
  Trace Run(RunOptions o, std::function<void(CChara*, CChara*)> each = nullptr) {
    movelab::Fighters f = movelab::Setup(Caddrel(), o);
    if (setup_) setup_(f.mover, f.dummy);
    o.eachFrame = [&](int) {
      if (each) each(f.mover, f.dummy);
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

std::vector<movelab::EffectRecord> Effects(const Trace& t, int16_t id) {
  std::vector<movelab::EffectRecord> out;
  for (const movelab::EffectRecord& e : t.effects)
    if (e.id == id) out.push_back(e);
  return out;
}

CVector3 TurnedY(const CVector3& v, float degrees) {
  CMatrix m;
  m.SetRotationY(degrees);
  return v.Transform(m);
}

// Move 15: 6 shots 60 degrees apart below full charge, 12 at 30 when full, the first already
// turned from (0, 1, 0), never turned by the yaw; kept in moveShots from entry 4 on.
TEST_F(CaddrelTest, Move15Ring) {
  for (float hold : {0.5f, 1.5f}) {
    SCOPED_TRACE(testing::Message() << "held " << hold << " s");
    const int count = hold > 1.0f ? 12 : 6;
    RunOptions o;
    o.moveId = 15;
    o.holdSeconds = hold;
    setup_ = [](CChara* m, CChara*) { m->Status.Rotation.y = 70.0f; };
    std::vector<bool> kept(20, false);
    Trace t = Run(o, [&](CChara* m, CChara*) {
      if (m->Status.MovePhase == 3)
        for (int i = 0; i < 20; ++i) kept[size_t(i)] = m->Status.HeldShots[i] != nullptr;
    });
    setup_ = nullptr;
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    ASSERT_EQ(t.ShotCount(14), count);
    for (int i = 0; i < count; ++i) {
      const float a = 2.0f * kPi / float(count) * float(i + 1);
      EXPECT_TRUE(NearVec(t.shots[size_t(i)].direction, CVector3(-std::sin(a), std::cos(a), 0), 1e-3f)) << i;
      EXPECT_FALSE(t.shots[size_t(i)].hasTarget);
      EXPECT_EQ(t.shots[size_t(i)].power, 0.0f);
    }
    for (int i = 0; i < 20; ++i) EXPECT_EQ(kept[size_t(i)], i >= 4 && i < 4 + count) << "entry " << i;
    EXPECT_EQ(t.Count("voice", 23), 1);
    EXPECT_EQ(t.Count("voice", 24), 1);
    EXPECT_EQ(t.EffectCount(79), 1);
    EXPECT_EQ(t.Count("counter", 0), 1);
    movelab::Teardown();
  }
}

// Move 15's wind-up ends 0.4 s before its motion does, though the button is still held.
TEST_F(CaddrelTest, Move15WindUpEndsBeforeItsMotion) {
  RunOptions o;
  o.moveId = 15;
  o.holdSeconds = 5.0f;
  float left = -1.0f, leftBefore = -1.0f;
  bool heldInPhase1 = false;
  Trace t = Run(o, [&](CChara* m, CChara*) {
    if (m->Status.MovePhase == 0) {
      leftBefore = left;
      left = m->GetAnimationLength() - m->AnimTime;
    } else if (m->Status.MovePhase == 1 && m->Status.MoveHeld) {
      heldInPhase1 = true;
    }
  });
  EXPECT_TRUE(t.ended);
  EXPECT_TRUE(heldInPhase1);
  // The move reads the motion time before the frame advances it: it left phase 0 on the first
  // frame that began with at most 0.4 s of motion left.
  EXPECT_LE(left, 0.4f + 1e-4f);
  EXPECT_GT(leftBefore, 0.4f);
  EXPECT_NEAR(TimeOf(t, "sound", 45), TimeOf(t, "phase", 1), 1e-4f);
}

// Move 16: the charge is the shot's speed, phase 3 lasts charge + 1 s; the shot goes at the
// target's body point only when it lies less than 15 degrees off the facing. It fires 0.45 s
// after the release, 0.6 s at full charge.
TEST_F(CaddrelTest, Move16ConeSpeedAndLength) {
  struct Row {
    float hold;
    float degrees;  // where the dummy's body point is placed, seen from the hand
    bool aimed;
  } rows[] = {{0.0f, 0.0f, true}, {1.5f, 0.0f, true}, {1.5f, 14.95f, true}, {1.5f, 15.05f, false},
              {0.0f, -14.95f, true}, {0.0f, -15.05f, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "held " << r.hold << " s, body point " << r.degrees << " degrees off");
    RunOptions o;
    o.moveId = 16;
    o.holdSeconds = r.hold;
    CVector3 hand, body;
    Trace t = Run(o, [&](CChara* m, CChara* d) {
      // The dummy stands dead ahead, so the fighter's turn leaves its facing alone; its body
      // point is moved to the angle under test until its next pass, after the move's.
      hand = mk::BonePoint(m, 0);
      body = hand + TurnedY(CVector3(0, 0, -20), r.degrees);
      d->HitSpherePositions[1] = body;
    });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    ASSERT_EQ(t.ShotCount(15), 1);
    const movelab::ShotRecord& s = t.shots[0];
    EXPECT_FALSE(s.hasTarget);
    EXPECT_EQ(s.power, r.hold > 1.0f ? 1.0f : 0.0f);
    const CVector3 expected = r.aimed ? TurnedY(CVector3(0, 0, -1), r.degrees) : CVector3(0, 0, -1);
    EXPECT_TRUE(NearVec(s.direction, expected, 1e-3f));
    EXPECT_NEAR(TimeOf(t, "phase", 4) - s.time, s.power + 1.0f, 0.018f);
    const float windUp = s.time - TimeOf(t, "phase", 2), windUpWanted = r.hold > 1.0f ? 0.6f : 0.45f;
    EXPECT_GE(windUp, windUpWanted - 1e-3f);
    EXPECT_LT(windUp, windUpWanted + 0.018f);
    // Its held sound is started whatever held before: the charge's sound 45, then 28.
    EXPECT_EQ(t.Count("sound", 28), 1);
    EXPECT_EQ(t.Count("counter", 1), 1);
    movelab::Teardown();
  }
}

// Move 17: all or nothing, a target within the reach, and the bind test's outcomes.
TEST_F(CaddrelTest, Move17Outcomes) {
  enum Kind { kEarly, kNoTarget, kBeyondReach, kGuarding, kInvincible, kAway, kBound };
  struct Row {
    const char* name;
    Kind kind;
  } rows[] = {{"early release", kEarly},         {"no target", kNoTarget},      {"beyond reach", kBeyondReach},
              {"guarding kind 2", kGuarding},    {"not vulnerable", kInvincible}, {"walked off the trap", kAway},
              {"bound", kBound}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    RunOptions o;
    o.moveId = 17;
    o.holdSeconds = r.kind == kEarly ? 0.9f : 1.5f;
    o.scenario = r.kind == kNoTarget ? Scenario::kNone : Scenario::kTarget;
    setup_ = [&](CChara* m, CChara*) {
      if (r.kind == kBeyondReach) m->NormalSlot[2].Reach = 29.5f;
    };
    bool reacted = false;
    Trace t = Run(o, [&](CChara* m, CChara* d) {
      if (r.kind == kGuarding) {
        d->Status.MoveHitPhase = 1;
        d->Status.Guard.WallDurability = 100;
        d->Status.Guard.Kind = 2;
      }
      if (r.kind == kInvincible) d->Status.InvincibleTime = 10.0f;
      if (r.kind == kAway && mk::SlotHolds(m, 6)) d->Status.Position = CVector3(0, 0, -36);
      reacted = reacted || d->Status.ActionState == 11;
    });
    setup_ = nullptr;
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    const bool trapped = r.kind >= kGuarding;
    EXPECT_EQ(t.EffectCount(85), trapped ? 1 : 0);
    EXPECT_EQ(t.Count("voice", 27), trapped ? 1 : 0);
    EXPECT_EQ(t.Count("counter", 2), r.kind == kBound ? 1 : 0);
    EXPECT_EQ(t.Count("sound", 32), r.kind == kBound ? 1 : 0);
    EXPECT_EQ(reacted, r.kind == kBound);
    EXPECT_EQ(t.Count("hit"), 0) << "the bind deals no damage";
    if (trapped) {
      // The trap's 79 at the trap and at the fighter's foothold.
      EXPECT_EQ(t.EffectCount(79), 2);
      EXPECT_NEAR(TimeOf(t, "phase", 3) - Effects(t, 85)[0].time, 0.4f, 0.018f);
    }
    if (r.kind == kEarly) {
      EXPECT_LT(t.seconds, 1.0f);
    }
    movelab::Teardown();
  }
}

// Move 18: pillar k at 1.0 + 0.6k s, 240 ahead turned by yaw + 90k, at the arena's half
// height + 21 (the fighter's own height without a stage); the shots from half height + 15.
TEST_F(CaddrelTest, Move18Pillars) {
  CStage stage;
  stage.HalfExtents = CVector3(300, 80, 300);
  for (bool withStage : {false, true}) {
    SCOPED_TRACE(withStage ? "a stage" : "no stage");
    SetCurrentStage(withStage ? &stage : nullptr);
    RunOptions o;
    o.moveId = 18;
    setup_ = [](CChara* m, CChara*) {
      m->Status.Rotation.y = 30.0f;
      m->Status.Position = CVector3(5, 0, 7);
    };
    Trace t = Run(o);
    setup_ = nullptr;
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    const std::vector<movelab::EffectRecord> pillars = Effects(t, 89), tops = Effects(t, 88);
    ASSERT_EQ(pillars.size(), 4u);
    ASSERT_EQ(tops.size(), 4u);
    ASSERT_EQ(t.ShotCount(16), 4);
    // The move's clock starts on the frame after the start's.
    const float start = TimeOf(t, "phase", 0);
    for (int k = 0; k < 4; ++k) {
      const CVector3 ahead = CVector3(5, 0, 7) + TurnedY(CVector3(0, 0, -240), 30.0f + 90.0f * float(k));
      const float high = withStage ? 80.0f + 21.0f : 0.0f;
      const float at = pillars[size_t(k)].time - start;
      EXPECT_GE(at, 1.0f + 0.6f * float(k) - 1e-3f) << k;
      EXPECT_LT(at, 1.0f + 0.6f * float(k) + 0.018f) << k;
      EXPECT_EQ(pillars[size_t(k)].slot, 6 + k);
      EXPECT_EQ(tops[size_t(k)].slot, 10 + k);
      EXPECT_TRUE(NearVec(pillars[size_t(k)].position, CVector3(ahead.x, high, ahead.z), 1e-3f)) << k;
      EXPECT_TRUE(NearVec(tops[size_t(k)].position, CVector3(ahead.x, high - 2.0f, ahead.z), 1e-3f)) << k;
      const movelab::ShotRecord& s = t.shots[size_t(k)];
      EXPECT_TRUE(NearVec(s.position, CVector3(ahead.x, withStage ? 80.0f + 15.0f : 0.0f, ahead.z), 1e-3f)) << k;
      EXPECT_TRUE(NearVec(s.direction, CVector3(0, -1, 0)));
      EXPECT_FALSE(s.hasTarget);
    }
    // The phase ends when the fourth pillar has turned into its 90.
    const std::vector<movelab::EffectRecord> lit = Effects(t, 90);
    ASSERT_EQ(lit.size(), 4u);
    EXPECT_NEAR(TimeOf(t, "phase", 1), lit[3].time, 1e-4f);
    EXPECT_EQ(t.Count("sound", 44), 1);
    EXPECT_EQ(t.Count("counter", 3), 1);
    movelab::Teardown();
  }
}

// Move 19: the catch and who escapes it.
TEST_F(CaddrelTest, Move19Catch) {
  enum Kind { kCaught, kGuarding, kAway, kNoTarget, kDown };
  struct Row {
    const char* name;
    Kind kind;
  } rows[] = {{"caught", kCaught}, {"guarding kind 2", kGuarding}, {"walked off the zone", kAway},
              {"no target", kNoTarget}, {"knocked out", kDown}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    RunOptions o;
    o.moveId = 19;
    o.scenario = r.kind == kNoTarget ? Scenario::kNone : Scenario::kTarget;
    o.distance = 20.0f;
    uint8_t lastPhase = 0;
    Trace t = Run(o, [&](CChara* m, CChara* d) {
      if (r.kind == kGuarding) {
        d->Status.MoveHitPhase = 1;
        d->Status.Guard.WallDurability = 100;
        d->Status.Guard.Kind = 2;
      }
      if (r.kind == kAway && mk::SlotHolds(m, 5)) d->Status.Position = CVector3(0, 0, -26);
      if (r.kind == kDown) d->Status.Life = 0.0f;
      lastPhase = m->Status.MovePhase;
    });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    EXPECT_EQ(t.EffectCount(93), 3);
    EXPECT_EQ(t.EffectCount(94), r.kind == kNoTarget ? 0 : 1);
    if (r.kind == kCaught) {
      EXPECT_EQ(t.Count("link", 1), 1);
      EXPECT_EQ(t.Count("counter", 4), 1);
      EXPECT_EQ(t.Count("sound", 32), 1);
    } else {
      EXPECT_EQ(lastPhase, 0);
      EXPECT_EQ(t.Count("link", 1), 0);
      EXPECT_EQ(t.Count("counter"), 0);
    }
    movelab::Teardown();
  }
}

// Move 19 caught: five cut reactions and four vanishes with no damage, the last reappearance at
// warp angle 0, the cut index in the hit mask with no melee spheres armed, and the closing hit
// of 400 when the phase clock reaches 2.4.
TEST_F(CaddrelTest, Move19Flurry) {
  for (uint32_t ms : {1u, 17u, 34u}) {
    SCOPED_TRACE(testing::Message() << ms << " ms");
    // Angles that are never 0, and blow poses 0..4.
    for (int i = 0; i < 200; ++i) movelab::ScriptedRandom().push_back(97 + i);
    RunOptions o;
    o.moveId = 19;
    o.frameMs = ms;
    o.distance = 20.0f;
    int warps = 0;
    float lastWarpAngle = -1.0f, clockAtHit = -1.0f, clock = 0.0f;
    bool spheres = false, state14 = false;
    float life = 0.0f, lifeBeforeClosing = -1.0f;
    uint8_t lastCounter = 0;
    // The motion time on the frame before and the frame on which each cut fell and each
    // vanish began to fade the fighter out.
    std::vector<std::pair<float, float>> cutAt, vanishAt;
    float motionBefore = 0.0f, opacityBefore = 1.0f;
    Trace t = Run(o, [&](CChara* m, CChara* d) {
      const CharaStatus& s = m->Status;
      if (s.MovePhase == 2 && m->Animation == m->Motion[88]) {
        while (cutAt.size() < s.AttackHitMask) cutAt.push_back({motionBefore, m->AnimTime});
        if (s.MoveOnce <= 3 && vanishAt.size() == s.MoveOnce && s.Opacity < opacityBefore &&
            s.Opacity > 0.0f)
          vanishAt.push_back({motionBefore, m->AnimTime});
      }
      motionBefore = m->Animation == m->Motion[88] ? m->AnimTime : 0.0f;
      opacityBefore = s.Opacity;
      spheres = spheres || s.AttackSpheres != 0;
      state14 = state14 || s.ActionState == 14;
      if (s.MovePhase == 2 && s.MoveOnce != lastCounter) {
        ++warps;
        lastWarpAngle = s.DashAngle;
      }
      lastCounter = s.MovePhase == 2 ? s.MoveOnce : 0;
      if (s.MovePhase == 3 && lifeBeforeClosing < 0.0f) lifeBeforeClosing = d->Status.Life;
      if (s.MovePhase == 3 && d->Status.Life == life) clock = s.MoveTimer;
      if (d->Status.Life != life && life > 0.0f && clockAtHit < 0.0f) clockAtHit = clock;
      life = d->Status.Life;
    });
    movelab::ScriptedRandom().clear();
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    EXPECT_FALSE(spheres);
    EXPECT_TRUE(state14);
    EXPECT_EQ(t.EffectCount(98), 5) << "five cuts";
    EXPECT_EQ(warps, 4) << "four vanishes";
    EXPECT_EQ(lastWarpAngle, 0.0f);
    EXPECT_EQ(lifeBeforeClosing, float(dummy_->MaxLife)) << "the cuts deal no damage";
    ASSERT_EQ(t.Count("hit", 1), 1);
    EXPECT_EQ(dummy_->Status.Life, float(dummy_->MaxLife - 400));
    // The last phase-3 clock seen before the hit was below 2.4, within a frame of it.
    EXPECT_LT(clockAtHit, 2.4f);
    EXPECT_GE(clockAtHit, 2.4f - 0.001f * float(ms) - 1e-4f);
    EXPECT_EQ(t.Count("counter", 4), 1);
    // Each cut and each vanish on the frame on which the flurry motion reaches its time.
    const float cuts[5] = {0.28f, 0.64f, 1.06f, 1.48f, 1.94f}, vanishes[4] = {0.4f, 0.8f, 1.2f, 1.6f};
    ASSERT_EQ(cutAt.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_LT(cutAt[i].first, cuts[i] - 1e-4f) << "cut " << i + 1;
      EXPECT_GE(cutAt[i].second, cuts[i] - 1e-4f) << "cut " << i + 1;
    }
    ASSERT_EQ(vanishAt.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_LT(vanishAt[i].first, vanishes[i] - 1e-4f) << "vanish " << i + 1;
      EXPECT_GE(vanishAt[i].second, vanishes[i] - 1e-4f) << "vanish " << i + 1;
    }
    movelab::Teardown();
  }
}

// Move 19 with its captive lost in the wind-up: the vanish completes, the move ends, the
// fighter opaque again.
TEST_F(CaddrelTest, Move19LinkLostInTheWindUp) {
  RunOptions o;
  o.moveId = 19;
  o.distance = 20.0f;
  bool cut = false;
  float faded = 1.0f;
  Trace t = Run(o, [&](CChara* m, CChara* d) {
    if (!cut && m->Status.MovePhase == 1 && m->Status.MoveTimer > 0.5f) {
      const CVector3 push(0, 0, -1);
      d->StartHitReaction(0, 10.0f, &push, 5, nullptr, 0);
      cut = true;
    }
    if (m->Status.MovePhase == 1) faded = std::fmin(faded, m->Status.Opacity);
  });
  EXPECT_TRUE(cut);
  EXPECT_TRUE(t.ended);
  EXPECT_TRUE(t.broken.empty()) << t.Text();
  EXPECT_LT(faded, 0.5f) << "it ended in the vanish";
  EXPECT_EQ(mover_->Status.Opacity, 1.0f);
  EXPECT_EQ(t.EffectCount(98), 0);
  EXPECT_EQ(t.Count("counter"), 0);
}

// Every move in every scenario at 1, 17 and 34 ms frames and with one 500 ms frame ends within
// 60 s of game time and leaves both fighters clean.
TEST_F(CaddrelTest, EveryMoveEndsClean) {
  movetest::SweepColumn sweep;
  const Scenario scenarios[] = {Scenario::kNone, Scenario::kTarget, Scenario::kCaptured, Scenario::kCancelled};
  struct Timing {
    uint32_t ms;
    int spike;
  } timings[] = {{1, -1}, {17, -1}, {34, -1}, {17, 20}};
  for (uint8_t move = 15; move <= 19; ++move) {
    for (Scenario s : scenarios) {
      for (const Timing& tm : timings) {
        for (float hold : {0.5f, 1.5f}) {
          if (move >= 18 && hold > 1.0f) continue;
          SCOPED_TRACE(testing::Message() << "move " << int(move) << ", " << movelab::ScenarioName(s) << ", "
                                          << tm.ms << " ms" << (tm.spike >= 0 ? " with a 500 ms frame" : "")
                                          << ", held " << hold);
          RunOptions o;
          o.moveId = move;
          o.scenario = s;
          o.frameMs = tm.ms;
          o.spikeFrame = tm.spike;
          o.holdSeconds = move <= 17 ? hold : 0.0f;
          o.distance = 20.0f;
          Trace t = Run(o);
          sweep.Check(t, move);
          movelab::Teardown();
        }
      }
    }
  }
  sweep.ExpectEachSucceeded({15, 16, 17, 18, 19});
}

}  // namespace
