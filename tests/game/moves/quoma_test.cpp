// Quoma's moves 35-39 on the data set's own entry (4, six units), against the dummy, with the
// real shot list: the finisher's companion is entry 3 of the chara table.
#include <cmath>
#include <deque>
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

const bool kWorld = movetest::UseRosterShotWorld();

constexpr int kQuoma = 4;

class QuomaTest : public movetest::RosterMoveTest {
 protected:
  const CCharaData* Figure() override { return movetest::RosterEntry(kQuoma); }
};

CVector3 RingPoint(int i, float r, float z) {
  CMatrix turn;
  turn.SetRotationZ(15.0f + 30.0f * float(i));
  return CVector3(0, 1, 0).Transform(turn) * r + CVector3(0, 0, z);
}

// The live shots of a type, in the order they were made (serials count up from 0 per run).
std::vector<CShot*> ShotsOfType(uint8_t type) {
  std::vector<CShot*> out;
  for (int16_t serial = 0; serial < 200; ++serial)
    if (CShot* s = FindShotBySerial(serial))
      if (s->GetTypeId() == type) out.push_back(s);
  return out;
}

// Move 35: the units ordered out (type 3, no target) to 4 u + (0, 0, body radius) at 0.6 s, the
// end at 0.9.
TEST_F(QuomaTest, Move35OrderPoints) {
  RunOptions o;
  o.moveId = 35;
  float orderedAt = -1.0f;
  Trace t = Run(o, [&](int, CChara* m, CChara*) {
    if (orderedAt < 0.0f && m->Status.RemoteUnits[0].Order >= 3) orderedAt = movelab::Now();
  });
  EXPECT_TRUE(t.ended);
  EXPECT_TRUE(t.broken.empty()) << t.Text();
  ASSERT_EQ(mover_->RemoteUnitCount, 6);
  for (int i = 0; i < 6; ++i) {
    const RemoteUnit& u = mover_->Status.RemoteUnits[i];
    EXPECT_TRUE(NearVec(u.TargetPoint, RingPoint(i, 4.0f, mover_->Radius), 1e-3f)) << i;
    EXPECT_TRUE(u.Order == 3 || u.Order == 4) << i << ": " << int(u.Order);
    EXPECT_EQ(u.TargetChara, nullptr) << i << ": the ring names no target";
  }
  const float start = TimeOf(t, "phase", 0);
  EXPECT_NEAR(orderedAt - start, 0.6f, 0.018f);
  EXPECT_NEAR(t.seconds - start, 0.9f, 0.035f);
  EXPECT_EQ(t.EffectCount(28), 1);
  EXPECT_EQ(t.Count("voice", 23), 1);
  EXPECT_EQ(t.Count("counter", 0), 1);
}

// Move 36 released at once fires beam 41 with value 0 after 0.45 s and keeps it 1 s; at full
// charge after 0.6 s with value 1, kept 3 s.
TEST_F(QuomaTest, Move36ValueAndTimes) {
  for (bool full : {false, true}) {
    SCOPED_TRACE(full ? "full" : "released at once");
    RunOptions o;
    o.moveId = 36;
    o.holdSeconds = full ? 1.5f : 0.0f;
    Trace t = Run(o);
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    ASSERT_EQ(t.ShotCount(41), 1);
    EXPECT_EQ(t.shots[0].power, full ? 1.0f : 0.0f);
    EXPECT_NEAR(TimeOf(t, "phase", 3) - TimeOf(t, "phase", 2), full ? 0.6f : 0.45f, 0.018f);
    EXPECT_NEAR(TimeOf(t, "phase", 4) - TimeOf(t, "phase", 3), full ? 3.0f : 1.0f, 0.035f);
    EXPECT_EQ(t.Count("counter", 1), 1);
    movelab::Teardown();
  }
}

// Move 37 is all or nothing: at 0.99 it ends on the release frame with nothing; full, the
// barrier (guard kind 4, radius 10, offset (0, 5, -4.5)) holds 5 s, then the units go home.
TEST_F(QuomaTest, Move37AllOrNothing) {
  for (bool full : {false, true}) {
    SCOPED_TRACE(full ? "full" : "0.99");
    RunOptions o;
    o.moveId = 37;
    o.holdSeconds = 1.5f;
    float releasedAt = -1.0f, barrierAt = -1.0f;
    Trace t = Run(o, [&](int, CChara* m, CChara*) {
      if (!full && m->Status.MoveHeld && m->Status.MoveChargeTime > 0.99f) m->Status.MoveChargeTime = 0.99f;
      if (releasedAt < 0.0f && !m->Status.MoveHeld) releasedAt = movelab::Now();
      if (barrierAt < 0.0f && m->Status.MovePhase == 3) {
        barrierAt = movelab::Now();
        EXPECT_EQ(m->Status.Guard.Kind, 4);
        EXPECT_EQ(m->Status.Guard.Radius, 10.0f);
        EXPECT_TRUE(NearVec(m->Status.Guard.Offset, CVector3(0, 5, -4.5f)));
        EXPECT_TRUE(m->IsGuarding());
      }
    });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    EXPECT_EQ(t.Count("voice", 27), full ? 1 : 0);
    EXPECT_EQ(t.EffectCount(195), full ? 1 : 0);
    EXPECT_EQ(t.Count("counter", 2), full ? 1 : 0);
    if (full) {
      EXPECT_NEAR(t.seconds - barrierAt, 5.0f, 0.035f);
      for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(mover_->Status.RemoteUnits[i].Order, 2) << i;
        EXPECT_TRUE(NearVec(mover_->Status.RemoteUnits[i].TargetPoint, RingPoint(i, 10, -4), 1e-3f)) << i;
      }
    } else {
      EXPECT_NEAR(t.seconds, releasedAt + 0.017f, 1e-3f);
    }
    movelab::Teardown();
  }
}

// Move 38's burst, run from its last beam frame with the list as the control code gives it: no
// list or a list of count 0 leaves the shots without a target (no division by zero), a list
// of the caster alone aims every shot at the caster, and the draws turn a running vector and
// pick the targets in the order z, y, x, target.
TEST_F(QuomaTest, Move38BurstTargets) {
  enum List { kNoList, kCountZero, kCasterOnly, kBoth };
  for (List list : {kNoList, kCountZero, kCasterOnly, kBoth}) {
    SCOPED_TRACE(list == kNoList ? "no list" : list == kCountZero ? "count 0" : list == kCasterOnly ? "caster" : "both");
    RunOptions o;
    movelab::Fighters f = movelab::Setup(Figure(), o);
    CChara* m = f.mover;
    CChara* all[2] = {f.mover, f.dummy};
    CharaStatus& s = m->Status;
    s.ActionState = 13;
    s.MoveId = 38;
    s.MoveSlotIndex = 0;
    s.MovePhase = 2;
    s.MoveTimer = 0.001f;
    const CVector3 at(3, 4, -5), fwd(0, 0, -1);
    s.HeldShots[0] = SpawnShot(&at, &fwd, 0.0f, 42, m, nullptr, -1);
    ASSERT_NE(s.HeldShots[0], nullptr);
    std::deque<int>& draws = movelab::ScriptedRandom();
    for (int k = 0; k < 25; ++k) {
      draws.push_back(7 * k + 400);  // z: 400 % 360 = 40, ...
      draws.push_back(11 * k + 3);
      draws.push_back(13 * k + 5);
      if (list != kNoList && list != kCountZero) draws.push_back(k);
    }
    movelab::Frame(17);
    // The tip as the beam's last update left it.
    const CVector3 tip = at + s.HeldShots[0]->Step;
    EXPECT_GT(s.HeldShots[0]->Step.Length(), 0.0f);
    CChara* caster[1] = {m};
    if (list == kNoList) m->SpecialMove38(nullptr, 0);
    if (list == kCountZero) m->SpecialMove38(all, 0);
    if (list == kCasterOnly) m->SpecialMove38(caster, 1);
    if (list == kBoth) m->SpecialMove38(all, 2);
    EXPECT_TRUE(draws.empty()) << draws.size() << " draws left";
    draws.clear();
    const std::vector<CShot*> burst = ShotsOfType(44);
    ASSERT_EQ(burst.size(), 25u);
    CVector3 v(0, 1, 0);
    for (int k = 0; k < 25; ++k) {
      CMatrix turn;
      turn.SetRotationZXYf(float((13 * k + 5) % 360), float((11 * k + 3) % 360), float((7 * k + 400) % 360));
      v = v.Transform(turn);
      EXPECT_TRUE(NearVec(burst[size_t(k)]->Position, tip + v * 5.0f, 1e-3f)) << k;
      CChara* want = list == kCasterOnly ? m : list == kBoth ? all[k % 2] : nullptr;
      EXPECT_EQ(burst[size_t(k)]->GetTarget(), want) << k;
    }
    EXPECT_EQ(s.HeldShots[0], nullptr);
    movelab::Teardown();
  }
}

// Move 38 through the start: the units' beams beside the main one; with the main beam gone
// before the burst there is no burst, and the move still ends with its success.
TEST_F(QuomaTest, Move38MainBeamGoneEarly) {
  for (bool gone : {false, true}) {
    SCOPED_TRACE(gone ? "main beam gone" : "main beam lives");
    RunOptions o;
    o.moveId = 38;
    Trace t = Run(o, [&](int, CChara* m, CChara*) {
      if (gone && m->Status.MovePhase == 2 && m->Status.HeldShots[0]) m->Status.HeldShots[0]->Destroy();
    });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    EXPECT_EQ(t.ShotCount(42), 1);
    EXPECT_GE(t.ShotCount(43), 1);
    EXPECT_EQ(t.ShotCount(44), gone ? 0 : 25);
    EXPECT_EQ(t.EffectCount(202), gone ? 0 : 1);
    EXPECT_EQ(t.Count("counter", 3), 1);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(mover_->Status.RemoteUnits[i].Order <= 2) << i;
    movelab::Teardown();
  }
}

// Move 39 without a bind (the target already held by another, or the shot flying past): the
// move ends 3 s after the shot with the companion released and no count.
TEST_F(QuomaTest, Move39NoBind) {
  RunOptions o;
  o.moveId = 39;
  o.scenario = Scenario::kTarget;
  Trace t = Run(o);
  EXPECT_TRUE(t.ended);
  EXPECT_TRUE(t.broken.empty()) << t.Text();
  EXPECT_EQ(t.ShotCount(33), 1);
  EXPECT_NEAR(t.seconds - TimeOf(t, "phase", 1), 3.0f, 0.035f);
  EXPECT_EQ(mover_->Status.Summon[0], nullptr);
  EXPECT_EQ(t.EffectCount(159), 2);
  EXPECT_EQ(t.Count("counter"), 0);
}

// Move 39's combo: at most one hit per 0.12 s, on to comboCount 14 from where it stood, then
// shot 100 once; the closing hit 1 s after the combo. The main beam ending mid-combo stops it
// there: no shot 100, the closing hit 1 s after the beam ended.
TEST_F(QuomaTest, Move39Combo) {
  struct Row {
    uint8_t from;
    bool beamEnds;
  } rows[] = {{0, false}, {10, false}, {0, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "from " << int(r.from) << (r.beamEnds ? ", the beam ends after 2 hits" : ""));
    RunOptions o;
    o.moveId = 39;
    o.scenario = Scenario::kCaptured;
    bool set = false;
    std::vector<float> hits;
    float comboEnd = -1.0f, closing = -1.0f;
    Trace t = Run(o, [&](int, CChara* m, CChara* d) {
      CharaStatus& s = m->Status;
      if (s.MovePhase != 8) return;
      // The closing hit counts in the combo too: only the beams' hits before it are looked at.
      if (d->Status.Life < float(d->MaxLife) && closing < 0.0f) closing = movelab::Now();
      if (!set) {
        set = true;
        s.ComboCount = r.from;
      } else if (closing < 0.0f && s.ComboCount > r.from + hits.size()) {
        hits.push_back(movelab::Now());
      }
      if (r.beamEnds && hits.size() >= 2 && s.HeldShots[0]) {
        s.HeldShots[0]->Destroy();
        comboEnd = movelab::Now();
      }
      if (!r.beamEnds && comboEnd < 0.0f && s.ComboCount >= 14) comboEnd = movelab::Now();
    });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    EXPECT_EQ(int(hits.size()), r.beamEnds ? 2 : 14 - r.from);
    EXPECT_EQ(mover_->Status.ComboCount, r.beamEnds ? 3 : 15);
    for (size_t k = 1; k < hits.size(); ++k) EXPECT_GE(hits[k] - hits[k - 1], 0.12f - 1e-4f) << k;
    EXPECT_EQ(t.ShotCount(100), r.beamEnds ? 0 : 1);
    ASSERT_GT(comboEnd, 0.0f);
    EXPECT_NEAR(closing - comboEnd, 1.0f, 0.035f);
    EXPECT_EQ(dummy_->Status.Life, float(dummy_->MaxLife - 400));
    EXPECT_EQ(t.Count("counter", 4), 1);
    EXPECT_EQ(mover_->Status.Summon[0], nullptr);
    movelab::Teardown();
  }
}

// Every move in every scenario at 1, 17 and 34 ms frames and with one 500 ms frame ends within
// 60 s of game time, leaves both fighters clean and no companion behind; move 38 also without
// the battle's fighter list, as the versus battle's pass runs it.
TEST_F(QuomaTest, EveryMoveEndsClean) {
  movetest::SweepColumn sweep;
  const Scenario scenarios[] = {Scenario::kNone, Scenario::kTarget, Scenario::kCaptured, Scenario::kCancelled};
  struct Timing {
    uint32_t ms;
    int spike;
  } timings[] = {{1, -1}, {17, -1}, {34, -1}, {17, 20}};
  struct Start {
    uint8_t move;
    bool list;
  } starts[] = {{35, true}, {36, true}, {37, true}, {38, true}, {39, true}, {38, false}};
  for (const Start& st : starts) {
    const uint8_t move = st.move;
    for (Scenario sc : scenarios) {
      for (const Timing& tm : timings) {
        for (float hold : {0.5f, 1.5f}) {
          const bool charged = move == 36 || move == 37;
          if (!charged && hold > 1.0f) continue;
          SCOPED_TRACE(testing::Message() << "move " << int(move) << ", " << movelab::ScenarioName(sc) << ", "
                                          << tm.ms << " ms" << (tm.spike >= 0 ? " with a 500 ms frame" : "")
                                          << ", held " << hold << (st.list ? "" : ", no list"));
          RunOptions o;
          o.moveId = move;
          o.scenario = sc;
          o.frameMs = tm.ms;
          o.spikeFrame = tm.spike;
          o.holdSeconds = charged ? hold : 0.0f;
          o.cancelPhase = move == 39 ? 3 : 1;
          o.noCharaList = !st.list;
          Trace t = Run(o);
          sweep.Check(t, move);
          EXPECT_EQ(mover_->Status.Summon[0], nullptr);
          movelab::Teardown();
        }
      }
    }
  }
  sweep.ExpectEachSucceeded({35, 36, 37, 38, 39});
}

}  // namespace
