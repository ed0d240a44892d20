// Tamsel's moves 53-57 run through the real start operations against the dummy, on the data
// set's own Tamsel (entry 11, at world scale 4); move 57's companions are the data set's
// entries 0 and 1.
#include <cmath>
#include <vector>

#include "game/battle/shot.h"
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

constexpr int kTamsel = 11;
constexpr uint16_t kSpecialBit = 0x100, kShotBit = 0x10;

class TamselTest : public movetest::FigureMoveTest {
 protected:
  void SetUp() override {
    FigureMoveTest::SetUp();
    Figure();
    table_ = std::make_unique<movetest::CharaTableScope>(
        std::vector<const CCharaData*>{movetest::BuiltRosterEntry(0), movetest::BuiltRosterEntry(1)});
  }
  void TearDown() override {
    table_.reset();
    FigureMoveTest::TearDown();
  }
  const CCharaData* Figure() override {
    static const CCharaData* def = movetest::BuiltRosterEntry(kTamsel);
    return def;
  }
  std::unique_ptr<movetest::CharaTableScope> table_;
};

float Dot(const CVector3& a, const CVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Moves 53-55 released at 0.99 of a full charge: the voice stopped, the move over on the next
// frame, nothing fired or counted. At full charge they fire.
TEST_F(TamselTest, ReleasedShortOfFull) {
  struct Row {
    uint8_t move;
    uint8_t shot;
  } rows[] = {{53, 77}, {54, 78}, {55, 79}};
  for (const Row& r : rows) {
    for (bool full : {false, true}) {
      SCOPED_TRACE(testing::Message() << "move " << int(r.move) << (full ? ", full" : ", at 0.99"));
      RunOptions o;
      o.moveId = r.move;
      // 58 held frames of 17 ms: the charge reaches exactly 0.99, or 1 with a faster slot.
      o.holdSeconds = 58 * 0.017f + 0.001f;
      setup_ = [&](CChara* m, CChara*) { m->NormalSlot[r.move - 53].ChargeRate = (full ? 1.1f : 0.99f) / (58 * 0.017f); };
      if (r.move == 54) {
        o.moverComputerLevel = 4;
        o.control = movetest::ComputerSteering();
      }
      float released = -1.0f, charge = 0.0f;
      Trace t = Run(o, [&](int, CChara* m, CChara*) {
        if (released < 0.0f && m->Status.ActionState == 13) {
          released = movelab::Now();
          charge = m->Status.MoveChargeTime;
        }
      });
      setup_ = nullptr;
      EXPECT_TRUE(t.ended);
      EXPECT_TRUE(t.broken.empty()) << t.Text();
      if (!full) {
        EXPECT_NEAR(charge, 0.99f, 1e-4f);
        EXPECT_EQ(t.Count("stopvoice"), 1);
        EXPECT_NEAR(t.seconds - released, 0.017f, 0.001f);
        EXPECT_TRUE(t.shots.empty());
        EXPECT_EQ(t.Count("counter"), 0);
      } else {
        EXPECT_EQ(charge, 1.0f);
        EXPECT_GE(t.ShotCount(r.shot), 1);
        EXPECT_EQ(t.Count("counter", r.move - 53), 1);
      }
      movelab::Teardown();
    }
  }
}

// Move 53: four bolts from 30 ahead, right, behind and left at height 30, each falling along
// (0, -1, -1) turned by its quarter of the yaw; from the hovering effects' places, or from the
// points themselves when the effects are gone. A 500 ms frame in phase 2 ends it on that frame.
TEST_F(TamselTest, Move53Bolts) {
  int phase2Frame = -1;
  float phase2Clock = 0.0f;
  {
    RunOptions o;
    o.moveId = 53;
    o.holdSeconds = 1.6f;
    Run(o, [&](int frame, CChara* m, CChara*) {
      if (phase2Frame < 0 && m->Status.MovePhase == 2) {
        phase2Frame = frame;
        phase2Clock = m->Status.MoveTimer;
      }
    });
    movelab::Teardown();
  }
  ASSERT_GT(phase2Frame, 0);
  // The long frame carries the phase clock from below 1.4 s to past it.
  int spike = phase2Frame + 1;
  while (phase2Clock + 0.017f * float(spike - phase2Frame) + 0.5f < 1.4f) ++spike;
  struct Row {
    bool effectsGone;
    int spike;
  } rows[] = {{false, -1}, {true, -1}, {false, spike}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << (r.effectsGone ? "effects gone" : "effects kept") << ", spike " << r.spike);
    RunOptions o;
    o.moveId = 53;
    o.holdSeconds = 1.6f;
    o.spikeFrame = r.spike;
    CVector3 points[4], dirs[4];
    int lastFrame = -1;
    Trace t = Run(o, [&](int frame, CChara* m, CChara*) {
      lastFrame = frame;
      if (m->Status.MovePhase != 1) return;
      if (r.effectsGone)
        for (uint8_t slot = 6; slot <= 9; ++slot) mk::RemoveSlot(m, slot);
      for (int k = 0; k < 4; ++k) {
        CMatrix y;
        y.SetRotationY(90.0f * float(k) + m->Status.Rotation.y);
        points[k] = m->Status.Position + CVector3(0, 0, -30).Transform(y) + CVector3(0, 30, 0);
        dirs[k] = CVector3(0, -1, -1).Normalized().Transform(y);
      }
    });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    ASSERT_EQ(t.ShotCount(77), 4);
    std::vector<CVector3> hovering;
    for (const movelab::EffectRecord& e : t.effects)
      if (e.id == 289) hovering.push_back(e.position);
    ASSERT_EQ(hovering.size(), 4u);
    for (int k = 0; k < 4; ++k) {
      const movelab::ShotRecord& s = t.shots[size_t(k)];
      EXPECT_TRUE(s.hasTarget);
      EXPECT_TRUE(NearVec(s.direction, dirs[k], 1e-4f)) << k;
      EXPECT_TRUE(NearVec(s.position, r.effectsGone ? points[k] : hovering[size_t(k)], 1e-3f)) << k;
    }
    // The dummy stands ahead: the first point is 30 toward it.
    EXPECT_NEAR(hovering[0].z, mover_->Status.Position.z - 30.0f, 0.5f);
    EXPECT_EQ(t.Count("counter", 0), 1);
    if (r.spike >= 0) {
      EXPECT_EQ(lastFrame, r.spike);
    }
    movelab::Teardown();
  }
}

// Move 54: five single presses of the fire bit with the special bit held fire five beams, the
// voice once; releasing the special bit after two fires the other three 0.16 s apart (ten
// frames); a computer fires all five so. At full charge with the button still held the move
// releases itself: one start counted, none later, the gauge emptied.
TEST_F(TamselTest, Move54Battery) {
  enum Way { kPresses, kRelease, kComputer, kSelfRelease };
  for (Way way : {kPresses, kRelease, kComputer, kSelfRelease}) {
    SCOPED_TRACE(int(way));
    RunOptions o;
    o.moveId = 54;
    o.holdSeconds = way == kSelfRelease ? 5.0f : 1.6f;
    if (way == kComputer || way == kSelfRelease) {
      o.moverComputerLevel = 4;
      o.control = movetest::ComputerSteering();
    } else {
      o.control = movetest::PadSteering([way](int frame, const CChara* m) -> uint16_t {
        const int fired = m->Status.MoveOnce > 0 ? m->Status.MoveOnce - 1 : 0;
        if (way == kRelease && fired >= 2) return 0;
        return uint16_t(kSpecialBit | (frame % 2 ? kShotBit : 0));
      });
    }
    float selfReleased = -1.0f;
    uint32_t usesThen = 0;
    Trace t = Run(o, [&](int, CChara* m, CChara*) {
      if (selfReleased < 0.0f && m->Status.ActionState == 13) {
        selfReleased = movelab::Now();
        usesThen = m->GetBattleStats()->SlotUses[1];
        EXPECT_EQ(m->Status.MoveHeld, 0);
        EXPECT_EQ(m->Status.SlotGauge[1], 0.0f);
        EXPECT_EQ(m->Status.MoveChargeTime, 1.0f);
      }
    });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    ASSERT_EQ(t.ShotCount(78), 5);
    EXPECT_EQ(t.Count("voice", 37), 1);
    EXPECT_EQ(t.Count("counter", 1), 1);
    EXPECT_EQ(mover_->GetBattleStats()->SlotUses[1], 1u);
    std::vector<float> at;
    for (const movelab::ShotRecord& s : t.shots) at.push_back(s.time);
    const size_t firstQuick = way == kRelease ? 2 : (way == kPresses ? 5 : 0);
    for (size_t i = 1; i < at.size(); ++i) {
      if (i > firstQuick) {
        EXPECT_NEAR(at[i] - at[i - 1], 0.17f, 0.001f) << i;
      } else {
        EXPECT_GT(at[i] - at[i - 1], 1.0f) << i;
      }
    }
    if (way == kSelfRelease) {
      EXPECT_EQ(usesThen, 1u);
      EXPECT_LT(selfReleased, 1.6f);
    }
    movelab::Teardown();
  }
}

// Move 55: the anchor (shot 79) from the target + (0, 25, -20) turned by its yaw, its direction
// that offset unnormalised; seven spear shots along the anchor's velocity, six 8 from it on a
// ring across its flight, 60 degrees apart, the seventh on it. Without a target it ends at the
// release; with the anchor gone it ends when the next spear is due, uncounted.
TEST_F(TamselTest, Move55Spear) {
  enum Way { kFull, kNoTarget, kAnchorGone };
  for (Way way : {kFull, kNoTarget, kAnchorGone}) {
    SCOPED_TRACE(int(way));
    RunOptions o;
    o.moveId = 55;
    o.holdSeconds = 1.6f;
    o.scenario = way == kNoTarget ? Scenario::kNone : Scenario::kTarget;
    bool gone = false;
    Trace t = Run(o, [&](int, CChara* m, CChara*) {
      if (way == kAnchorGone && !gone && m->Status.MovePhase == 1 && m->Status.MoveOnce == 2 && m->Status.HeldShots[0]) {
        gone = true;
        m->Status.HeldShots[0]->Destroy();
      }
    });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    if (way == kNoTarget) {
      EXPECT_TRUE(t.shots.empty());
      EXPECT_EQ(t.Count("counter"), 0);
      movelab::Teardown();
      continue;
    }
    ASSERT_EQ(t.ShotCount(79), 1);
    const movelab::ShotRecord& anchor = t.shots[0];
    // The dummy faces the mover (yaw 180): the offset is (0, 25, 20).
    const CVector3 o55(0, 25, 20);
    EXPECT_TRUE(NearVec(anchor.position, dummy_->Status.Position + o55, 1e-3f));
    EXPECT_TRUE(NearVec(anchor.direction, o55, 1e-4f));
    std::vector<CVector3> ring;
    for (const movelab::ShotRecord& s : t.shots) {
      if (s.type != 80) continue;
      EXPECT_TRUE(NearVec(s.direction, o55, 1e-4f));
      EXPECT_TRUE(s.hasTarget);
      ring.push_back(s.position - anchor.position);
    }
    if (way == kAnchorGone) {
      EXPECT_EQ(ring.size(), 2u);
      EXPECT_EQ(t.Count("counter"), 0);
      movelab::Teardown();
      continue;
    }
    ASSERT_EQ(ring.size(), 7u);
    const CVector3 flight = o55.Normalized();
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_NEAR(ring[i].Length(), 8.0f, 1e-3f) << i;
      EXPECT_NEAR(Dot(ring[i], flight), 0.0f, 1e-3f) << i;
      EXPECT_NEAR(ring[i].AngleTo(&ring[(i + 1) % 6]), 60.0f, 0.01f) << i;
    }
    EXPECT_TRUE(NearVec(ring[6], CVector3(), 1e-4f));
    EXPECT_EQ(t.Count("counter", 2), 1);
    movelab::Teardown();
  }
}

// Move 56: effect 306 100 ahead and 12 up; shot 81 where it was, once it has finished.
TEST_F(TamselTest, Move56FarStrike) {
  RunOptions o;
  o.moveId = 56;
  CVector3 ahead;
  Trace t = Run(o, [&](int frame, CChara* m, CChara*) {
    if (frame == 0) ahead = m->Status.Position + mk::Facing(m) * 100.0f + CVector3(0, 12, 0);
  });
  EXPECT_TRUE(t.ended);
  EXPECT_TRUE(t.broken.empty()) << t.Text();
  const movelab::EffectRecord* far = nullptr;
  for (const movelab::EffectRecord& e : t.effects)
    if (e.id == 306) far = &e;
  ASSERT_TRUE(far);
  EXPECT_TRUE(NearVec(far->position, ahead, 1e-3f));
  ASSERT_EQ(t.ShotCount(81), 1);
  EXPECT_TRUE(NearVec(t.shots[0].position, ahead, 1e-3f));
  EXPECT_NEAR(t.shots[0].time - far->time, movelab::kEffectSeconds, 0.035f);
  EXPECT_EQ(t.Count("counter", 3), 1);
}

// Move 57: without a capture the summons go after 3 s, nothing counted; captured, the volley
// (82, 83 and three 84) and the blasts 101, 103, 105, the first 2.2 s after the volley then one
// each 0.6 s, at the lock-on target, else at the captive, else none; the closing hit of 300
// only while the captive is held; a success either way.
TEST_F(TamselTest, Move57Finisher) {
  enum Way { kMissed, kFull, kTargetCleared, kCaptiveLost, kNeither };
  for (Way way : {kMissed, kFull, kTargetCleared, kCaptiveLost, kNeither}) {
    SCOPED_TRACE(int(way));
    RunOptions o;
    o.moveId = 57;
    o.scenario = way == kMissed ? Scenario::kTarget : Scenario::kCaptured;
    float phase1 = -1.0f;
    bool summoned = false;
    CVector3 victimAt;
    Trace t = Run(o, [&](int, CChara* m, CChara* d) {
      CharaStatus& s = m->Status;
      if (s.MovePhase == 7) victimAt = d->Status.Position;
      if (s.Summon[0] && s.Summon[1]) summoned = true;
      if (phase1 < 0.0f && s.MovePhase == 1) phase1 = movelab::Now();
      if (s.MovePhase == 7) {
        if (way == kTargetCleared || way == kNeither) m->Target = nullptr;
        if (way == kCaptiveLost || way == kNeither) mk::ReleaseCaptive(m);
      }
    });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    EXPECT_TRUE(summoned);
    // Both summons and their going are told to the peers.
    std::vector<int> slots;
    for (const movelab::Event& e : t.events)
      if (e.what == "summon") slots.push_back(e.b);
    ASSERT_EQ(slots, std::vector<int>({0, 1})) << t.Text();
    ASSERT_GE(t.Count("releasesummons"), 1);
    EXPECT_GT(t.First("releasesummons")->time, t.First("summon")->time);
    EXPECT_EQ(t.ShotCount(6), 1);
    EXPECT_EQ(t.ShotCount(27), 1);
    if (way == kMissed) {
      EXPECT_NEAR(t.seconds - phase1, 3.0f, 0.035f);
      EXPECT_EQ(t.Count("counter"), 0);
      EXPECT_EQ(t.ShotCount(82), 0);
      movelab::Teardown();
      continue;
    }
    EXPECT_EQ(t.ShotCount(82), 1);
    EXPECT_EQ(t.ShotCount(83), 1);
    EXPECT_EQ(t.ShotCount(84), 3);
    const int blasts = way == kNeither ? 0 : 1;
    EXPECT_EQ(t.ShotCount(101), blasts);
    EXPECT_EQ(t.ShotCount(103), blasts);
    EXPECT_EQ(t.ShotCount(105), blasts);
    float volley = -1.0f;
    std::vector<float> at;
    for (const movelab::ShotRecord& s : t.shots) {
      if (s.type == 82) volley = s.time;
      if (s.type == 101 || s.type == 103 || s.type == 105) {
        at.push_back(s.time);
        EXPECT_TRUE(NearVec(s.position, victimAt, 1e-3f));
      }
    }
    if (blasts) {
      ASSERT_EQ(at.size(), 3u);
      EXPECT_NEAR(at[0] - volley, 2.2f, 0.035f);
      EXPECT_NEAR(at[1] - at[0], 0.6f, 0.035f);
      EXPECT_NEAR(at[2] - at[1], 0.6f, 0.035f);
    }
    const bool hit = way == kFull || way == kTargetCleared;
    EXPECT_EQ(dummy_->Status.Life, float(hit ? dummy_->MaxLife - 300 : dummy_->MaxLife)) << t.Text();
    EXPECT_EQ(t.Count("counter", 4), 1);
    movelab::Teardown();
  }
}

// Every move in every scenario at 1, 17 and 34 ms frames and with one 500 ms frame ends within
// 60 s of game time and leaves both fighters clean, no summon left; move 54 under the computer
// player's steering.
TEST_F(TamselTest, EveryMoveEndsClean) {
  movetest::SweepColumn sweep;
  const Scenario scenarios[] = {Scenario::kNone, Scenario::kTarget, Scenario::kCaptured, Scenario::kCancelled};
  struct Timing {
    uint32_t ms;
    int spike;
  } timings[] = {{1, -1}, {17, -1}, {34, -1}, {17, 20}};
  for (uint8_t move = 53; move <= 57; ++move) {
    for (Scenario s : scenarios) {
      for (const Timing& tm : timings) {
        SCOPED_TRACE(testing::Message() << "move " << int(move) << ", " << movelab::ScenarioName(s) << ", " << tm.ms
                                        << " ms" << (tm.spike >= 0 ? " with a 500 ms frame" : ""));
        RunOptions o;
        o.moveId = move;
        o.scenario = s;
        o.frameMs = tm.ms;
        o.spikeFrame = tm.spike;
        o.holdSeconds = move <= 55 ? 1.6f : 0.0f;
        o.cancelPhase = 1;
        if (move == 54) {
          o.moverComputerLevel = 4;
          o.control = movetest::ComputerSteering();
        }
        Trace t = Run(o);
        sweep.Check(t, move);
        movelab::Teardown();
      }
    }
  }
  sweep.ExpectEachSucceeded({53, 54, 55, 56, 57});
}

}  // namespace
