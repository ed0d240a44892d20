// Tobble's moves 5-9 run through the real start operations against the dummy, on the
// runner's figure.
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "game/battle/shot.h"
#include "game/fighter/chara.h"
#include "game/moves/move_kit.h"
#include "moves_fixture.h"
#include "roster_figure.h"

namespace mk = movekit;
using movelab::RunOptions;
using movelab::Scenario;
using movelab::Trace;
using movetest::NearVec;
using movetest::TimeOf;

namespace {

const ::testing::Environment* const kWorld = ::testing::AddGlobalTestEnvironment(new movetest::MoveWorld());

class TobbleTest : public movetest::FigureMoveTest {
 protected:
  // The runner's figure with Tobble's slots as the roster has them (charged at 1 a second),
  // and a sphere of the grab's hand's attack group on the left forearm.
  const CCharaData* Tobble() {
    static CCharaData def;
    static std::vector<HitSphereDef> spheres;
    if (spheres.empty()) {
      def = *movetest::FigureWithMoves({5, 6, 7, 8, 9});
      MoveSlot* slots[3] = {&def.NormalSlot[0], &def.NormalSlot[1], &def.NormalSlot[2]};
      const uint8_t kinds[3] = {0, 2, 4};
      for (int i = 0; i < 3; ++i) slots[i]->ChargeKind = kinds[i];
      slots[2]->Variant = 2;  // the catching guard guards
      spheres.assign(def.HitSpheres, def.HitSpheres + def.HitSphereCount);
      spheres[4].Group = 0x40;
      def.HitSpheres = spheres.data();
    }
    return &def;
  }
  const CCharaData* Figure() override { return Tobble(); }
};

float Flat(const CVector3& a, const CVector3& b) {
  const CVector3 d = a - b;
  return std::sqrt(d.x * d.x + d.z * d.z);
}

// Move 5: the grab, two vanishes that leave 100 + the captive's radius + 2 between them and
// give the fighter its own radius back, two strikes of 26 and the finish of 28, the counter
// 0.6 s after the finish.
TEST_F(TobbleTest, Move5GrabCombo) {
  for (float radius : {3.0f, 1.7f}) {
    SCOPED_TRACE(testing::Message() << "radius " << radius);
    RunOptions o;
    o.moveId = 5;
    o.scenario = Scenario::kCaptured;
    setup_ = [&](CChara* m, CChara*) { m->Radius = radius; };
    std::vector<float> warps;
    std::vector<float> radii;
    float last = 0.0f;
    Trace t = Run(o, [&](int, CChara* m, CChara* d) {
      if (last >= 0.0f && m->Status.DashAngle < 0.0f && (m->Status.MovePhase == 3 || m->Status.MovePhase == 5)) {
        // Where the captive stood at the warp: it has slid on by one frame since.
        const CVector3 before = d->Status.Position - d->Status.Momentum * (d->Status.KnockSpeed * 0.017f);
        warps.push_back(Flat(m->Status.Position, before) - d->Radius);
        radii.push_back(m->Radius);
      }
      last = m->Status.DashAngle;
      if (m->Status.MovePhase >= 2 && m->Status.ActionState == 13) {
        EXPECT_EQ(m->Status.AttackSpheres, 0);
      }
    });
    setup_ = nullptr;
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    ASSERT_EQ(warps.size(), 2u) << t.Text();
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_NEAR(warps[i], 102.0f, 0.01f) << i;
      EXPECT_EQ(radii[i], radius) << i;
    }
    EXPECT_EQ(mover_->Radius, radius);
    EXPECT_EQ(dummy_->Status.Life, float(dummy_->MaxLife - 26 - 26 - 28));
    EXPECT_EQ(t.Count("counter", 0), 1);
    const movelab::Event* gone = nullptr;
    for (const movelab::Event& e : t.events)
      if (e.what == "link" && e.a == 0) gone = &e;
    ASSERT_TRUE(gone);
    EXPECT_NEAR(t.First("counter", 0)->time - gone->time, 0.6f, 0.02f);
    movelab::Teardown();
  }
}

// Move 5's lunge: a grab through the real melee test when the dummy meets the grabbing hand;
// none when it stays 30 away, and the move ends 0.6 s into the lunge without a counter. The lunge
// runs at the fighter's move speed, 1.8 times that awakened (with nobody locked on and the dummy
// far away, so that nothing is in reach).
TEST_F(TobbleTest, Move5Lunge) {
  struct Row {
    const char* name;
    bool contact;
    bool awake;
  } rows[] = {{"contact", true, false}, {"out of reach", false, false}, {"awakened, no target", false, true}};
  for (const Row& r : rows) {
    const bool contact = r.contact;
    SCOPED_TRACE(r.name);
    RunOptions o;
    o.moveId = 5;
    if (r.awake) {
      o.scenario = Scenario::kNone;
      o.distance = 400.0f;
    }
    setup_ = [&](CChara* m, CChara*) {
      m->Status.Awakened = r.awake ? 1 : 0;
      m->Status.AwakeningGauge = r.awake ? 100.0f : 0.0f;
    };
    bool armed = false;
    CVector3 lungeFrom, lastAt;
    float lungeAt = -1.0f;
    Trace t = Run(o, [&](int, CChara* m, CChara* d) {
      const CharaStatus& s = m->Status;
      lastAt = s.Position;
      if (s.MovePhase != 1 || s.ActionState != 13) return;
      if (lungeAt < 0.0f) {
        lungeAt = movelab::Now();
        lungeFrom = s.Position;
      }
      // The grab clears the sphere mask on the frame it takes: the mask shows only when none does.
      armed = armed || ((contact || s.AttackSpheres == 0x40) && s.AttackHitType == 15 && s.AttackDamage == 0 &&
                        s.AttackIndex == 14 && s.AttackHitsPerTarget == 1);
      if (!contact || d->Status.ActionState != 0) return;
      for (uint8_t i = 0; i < m->HitSphereCount; ++i)
        if (m->HitSpheres[i].Group & 0x40) {
          d->Status.Position += m->HitSpherePositions[i] - mk::HitSphere(d, 1);
          d->UpdateBoneFrames();
          d->UpdateBoneFrames();
        }
    });
    setup_ = nullptr;
    EXPECT_TRUE(armed);
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    EXPECT_EQ(t.Count("link", 1), contact ? 1 : 0);
    EXPECT_EQ(t.Count("counter"), contact ? 1 : 0);
    if (!contact) {
      EXPECT_NEAR(t.seconds - TimeOf(t, "phase", 1), 0.6f, 0.035f);
      ASSERT_GE(lungeAt, 0.0f);
      const float run = (lastAt - lungeFrom).Length();
      EXPECT_NEAR(run, mover_->MoveSpeed * (r.awake ? 1.8f : 1.0f) * (t.seconds - lungeAt), 1e-2f) << t.Text();
    }
    movelab::Teardown();
  }
}

// Move 6: 10 + trunc(10 x charge) shots of type 9; before each, a = rand() % 360 then
// b = rand() % 360, the direction turned further by pitch b, then yaw a.
TEST_F(TobbleTest, Move6Burst) {
  struct Row {
    float charge;
    int count;
  } rows[] = {{0.0f, 10}, {0.55f, 15}, {1.0f, 20}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.charge);
    RunOptions o;
    o.moveId = 6;
    o.holdSeconds = 1.0f;
    // The charge is what the test sets while the button is held.
    setup_ = [](CChara* m, CChara*) { m->NormalSlot[1].ChargeRate = 0.0f; };
    std::deque<int> script;
    for (int i = 0; i < 2 * r.count; ++i) script.push_back(i < 2 ? (i == 0 ? 450 : 0) : 37 * i);
    movelab::ScriptedRandom() = script;
    Trace t = Run(o, [&](int, CChara* m, CChara*) {
      if (m->Status.MoveHeld) m->Status.MoveChargeTime = r.charge;
    });
    setup_ = nullptr;
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    ASSERT_EQ(t.ShotCount(9), r.count);
    // The first: a = 450 % 360 = 90, b = 0: a quarter yaw alone.
    EXPECT_TRUE(NearVec(t.shots[0].direction, CVector3(-1, 0, 0), 1e-4f));
    CVector3 d(-1, 0, 0);
    for (int i = 1; i < r.count; ++i) {
      CMatrix m;
      m.SetRotationXYf(float((37 * (2 * i + 1)) % 360), float((37 * 2 * i) % 360));
      d = d.Transform(m);
      EXPECT_TRUE(NearVec(t.shots[size_t(i)].direction, d, 1e-3f)) << i;
      EXPECT_TRUE(t.shots[size_t(i)].hasTarget);
    }
    EXPECT_EQ(t.Count("sound", 24), 1);
    EXPECT_EQ(t.Count("counter", 1), 1);
    movelab::Teardown();
  }
}

// Move 7: the catching guard for 1 s; a catch spins the captive for 1.5 s, a combo count every
// 0.1 s; released with 80 uncharged, thrown up and struck for 105 charged.
TEST_F(TobbleTest, Move7Catch) {
  struct Row {
    float hold;
    Scenario scenario;
    int damage;  // -1: no catch
  } rows[] = {{0.3f, Scenario::kTarget, -1}, {0.3f, Scenario::kCaptured, 80}, {1.5f, Scenario::kCaptured, 105}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "held " << r.hold << ", " << movelab::ScenarioName(r.scenario));
    RunOptions o;
    o.moveId = 7;
    o.holdSeconds = r.hold;
    o.scenario = r.scenario;
    bool guard = false;
    int spinCombo = 0;
    Trace t = Run(o, [&](int, CChara* m, CChara*) {
      const CharaStatus& s = m->Status;
      if (s.MovePhase == 1 && s.ActionState == 13) {
        guard = s.Guard.Kind == 5 && s.Guard.Arc == 90.0f && s.Guard.Radius == 4.0f &&
                NearVec(s.Guard.Offset, CVector3(0, 5, -3)) && m->IsGuarding();
      }
      if (s.MovePhase == 2) spinCombo = s.ComboCount;
    });
    EXPECT_TRUE(guard);
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    if (r.damage < 0) {
      EXPECT_NEAR(t.seconds - TimeOf(t, "phase", 1), 1.0f, 0.035f);
      EXPECT_EQ(t.Count("counter"), 0);
      EXPECT_EQ(t.Count("link"), 0);
    } else {
      EXPECT_EQ(t.Count("link", 1), 1);
      EXPECT_NEAR(TimeOf(t, "phase", 3) - TimeOf(t, "phase", 2), 1.5f, 0.035f);
      EXPECT_GE(spinCombo, 14);
      EXPECT_LE(spinCombo, 15);
      EXPECT_EQ(dummy_->Status.Life, float(dummy_->MaxLife - r.damage));
      EXPECT_EQ(t.Count("counter", 2), 1);
      EXPECT_EQ(t.Count("phase", 4), r.damage == 105 ? 1 : 0);
    }
    movelab::Teardown();
  }
}

// Move 7 charged: a captive lost while spinning or before the throw ends it without the
// counter; lost once thrown, the move still counts.
TEST_F(TobbleTest, Move7CaptiveLost) {
  struct Row {
    uint8_t phase;
    int counter;
  } rows[] = {{2, 0}, {3, 0}, {4, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "phase " << int(r.phase));
    RunOptions o;
    o.moveId = 7;
    o.holdSeconds = 1.5f;
    o.scenario = Scenario::kCaptured;
    float lostAt = -1.0f;
    Trace t = Run(o, [&](int, CChara* m, CChara* d) {
      if (lostAt < 0.0f && m->Status.MovePhase == r.phase && m->Status.GrabPartner) {
        const CVector3 push(0, 0, -1);
        d->StartHitReaction(0, 10.0f, &push, 5, nullptr, 0);
        lostAt = movelab::Now();
      }
    });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    EXPECT_GE(lostAt, 0.0f);
    EXPECT_LE(t.seconds - lostAt, 0.035f);
    EXPECT_EQ(t.Count("counter", 2), r.counter);
    EXPECT_EQ(dummy_->Status.Life, float(dummy_->MaxLife));
    movelab::Teardown();
  }
}

// Move 8: shot k at 1 + 0.2 k s after the animation, one a frame at most, 6 ahead of the
// centre at 30 k degrees, its direction unturned; after two more animations every type-10
// entry is released (turned by the fighter) and all 20 entries are cleared.
TEST_F(TobbleTest, Move8Ring) {
  RunOptions o;
  o.moveId = 8;
  o.scenario = Scenario::kNone;
  std::vector<CShot*> kept(20, nullptr);
  CShot* foreign = nullptr;
  float animEnd = -1.0f;
  std::vector<int> framesOfShots;
  std::vector<CVector3> centres;
  CVector3 rotation;
  bool clearedAll = false;
  Trace t = Run(o, [&](int frame, CChara* m, CChara*) {
    CharaStatus& s = m->Status;
    if (animEnd < 0.0f && s.MovePhase == 0 && m->Animation == m->Motion[81] && m->IsAnimationFinished())
      animEnd = movelab::Now();
    if (s.MovePhase != 0) {
      if (!clearedAll) {
        clearedAll = true;
        for (CShot* h : s.HeldShots) clearedAll = clearedAll && h == nullptr;
      }
      return;
    }
    rotation = s.Rotation;
    for (int i = 0; i < 12; ++i)
      if (s.HeldShots[i] && s.HeldShots[i] != kept[size_t(i)]) {
        kept[size_t(i)] = s.HeldShots[i];
        framesOfShots.push_back(frame);
        CVector3 c;
        m->GetCenter(&c);
        centres.push_back(c);
      }
    // Something else held in entry 15 is cleared but not released.
    if (!foreign && s.MoveOnce == 12) {
      const CVector3 p, v(0, 0, -1);
      foreign = SpawnShot(&p, &v, 0.0f, 9, m, nullptr, -1);
      s.HeldShots[15] = foreign;
    }
  });
  EXPECT_TRUE(t.ended);
  EXPECT_TRUE(t.broken.empty()) << t.Text();
  ASSERT_EQ(t.ShotCount(10), 12);
  ASSERT_EQ(framesOfShots.size(), 12u);
  for (int k = 0; k < 12; ++k) {
    const movelab::ShotRecord& s = t.shots[size_t(k)];
    EXPECT_NEAR(s.time - animEnd, 1.0f + 0.2f * float(k), 0.035f) << k;
    const float a = 30.0f * float(k) * 3.14159265f / 180.0f;
    const CVector3 r(-std::sin(a), 0, -std::cos(a));
    EXPECT_TRUE(NearVec(s.direction, r, 1e-4f)) << k;
    EXPECT_TRUE(NearVec(s.position, centres[size_t(k)] + mk::Turned(mover_, r) * 6.0f, 1e-3f)) << k;
    // Released: turned by the fighter, at the type's release speed.
    ASSERT_TRUE(kept[size_t(k)]);
    EXPECT_EQ(kept[size_t(k)]->GetTypeEntry()->Speed, 200.0f) << k;
    CMatrix turn;
    turn.SetRotationXY(rotation);
    EXPECT_TRUE(NearVec(kept[size_t(k)]->Velocity, r.Transform(turn), 1e-3f)) << k;
  }
  ASSERT_TRUE(foreign);
  EXPECT_NE(foreign->GetTypeEntry()->Speed, 200.0f);
  // Each ring shot's release is told to the peers by its serial, all on the one frame; the
  // foreign shot's is not.
  std::vector<int> triggered, ring;
  float triggeredAt = -1.0f;
  for (const movelab::Event& e : t.events)
    if (e.what == "trigger") {
      triggered.push_back(e.a);
      if (triggeredAt < 0.0f) triggeredAt = e.time;
      EXPECT_EQ(e.time, triggeredAt) << e.a;
    }
  for (CShot* k : kept)
    if (k) ring.push_back(int(int16_t(k->Serial)));
  std::sort(triggered.begin(), triggered.end());
  std::sort(ring.begin(), ring.end());
  EXPECT_EQ(triggered, ring);
  EXPECT_TRUE(clearedAll);
  EXPECT_EQ(t.Count("counter", 3), 1);
}

// Move 8 with one 500 ms frame in the middle of the ring: still one shot a frame, all twelve.
TEST_F(TobbleTest, Move8OneShotAFrame) {
  // Where the ring starts at 17 ms frames: the spike goes on the frame after the third shot.
  RunOptions o;
  o.moveId = 8;
  o.scenario = Scenario::kNone;
  Trace plain = Run(o);
  ASSERT_EQ(plain.ShotCount(10), 12);
  const int spike = int(std::lround(plain.shots[2].time / 0.017f));
  movelab::Teardown();
  o.spikeFrame = spike;
  Trace t = Run(o);
  EXPECT_TRUE(t.ended);
  EXPECT_TRUE(t.broken.empty()) << t.Text();
  ASSERT_EQ(t.ShotCount(10), 12);
  std::set<float> times;
  for (const movelab::ShotRecord& s : t.shots) times.insert(s.time);
  EXPECT_EQ(times.size(), 12u);
  EXPECT_EQ(t.Count("counter", 3), 1);
}

// Move 9: the beating closes when the combo reaches 32, counting on from where it stands; a
// blow every 0.075 s, the recoil of 25, the closing 400 and the type-100 shot.
TEST_F(TobbleTest, Move9Beating) {
  struct Row {
    int from;
    uint32_t ms;
  } rows[] = {{0, 17}, {20, 17}, {0, 1}, {40, 17}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "from " << r.from << ", " << r.ms << " ms");
    RunOptions o;
    o.moveId = 9;
    o.frameMs = r.ms;
    o.scenario = Scenario::kCaptured;
    bool set = false, state14 = true;
    std::vector<float> blows;
    Trace t = Run(o, [&](int, CChara* m, CChara*) {
      CharaStatus& s = m->Status;
      if (s.MovePhase == 4 && !set) {
        set = true;
        s.ComboCount = uint8_t(r.from);
        s.ComboTimer = 60.0f;
      }
      if (s.MovePhase == 4 && (s.ActionState == 13 || s.ActionState == 14)) state14 = state14 && s.ActionState == 14;
    });
    for (const movelab::Event& e : t.events)
      if (e.what == "sound" && e.a == 22) blows.push_back(e.time);
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    EXPECT_TRUE(state14);
    const int expected = r.from >= 32 ? 0 : 32 - r.from;
    ASSERT_EQ(int(blows.size()), expected);
    if (r.ms == 1) {
      for (size_t i = 1; i < blows.size(); ++i) EXPECT_NEAR(blows[i] - blows[i - 1], 0.075f, 0.0015f) << i;
    }
    EXPECT_EQ(t.Count("counter", 4), 1);
    EXPECT_EQ(t.ShotCount(100), 1);
    EXPECT_EQ(dummy_->Status.Life, float(dummy_->MaxLife - 400));
    EXPECT_EQ(mover_->Status.Life, float(mover_->MaxLife - 25));
    movelab::Teardown();
  }
}

// Move 9 without a capture: over 3 s after the capturing shot, the shot destroyed, no counter.
TEST_F(TobbleTest, Move9WithoutCapture) {
  RunOptions o;
  o.moveId = 9;
  Trace t = Run(o);
  EXPECT_TRUE(t.ended);
  EXPECT_TRUE(t.broken.empty()) << t.Text();
  ASSERT_EQ(t.ShotCount(6), 1);
  EXPECT_NEAR(t.seconds - t.shots[0].time, 3.0f, 0.05f);
  EXPECT_EQ(t.Count("shotgone"), 1);
  EXPECT_EQ(t.Count("counter"), 0);
}

// Every move in every scenario at 1, 17 and 34 ms frames and with one 500 ms frame ends within
// 60 s of game time and leaves both fighters clean.
TEST_F(TobbleTest, EveryMoveEndsClean) {
  movetest::SweepColumn sweep;
  const Scenario scenarios[] = {Scenario::kNone, Scenario::kTarget, Scenario::kCaptured, Scenario::kCancelled};
  struct Timing {
    uint32_t ms;
    int spike;
  } timings[] = {{1, -1}, {17, -1}, {34, -1}, {17, 20}};
  for (uint8_t move = 5; move <= 9; ++move) {
    for (Scenario s : scenarios) {
      for (const Timing& tm : timings) {
        SCOPED_TRACE(testing::Message() << "move " << int(move) << ", " << movelab::ScenarioName(s) << ", " << tm.ms
                                        << " ms" << (tm.spike >= 0 ? " with a 500 ms frame" : ""));
        RunOptions o;
        o.moveId = move;
        o.scenario = s;
        o.frameMs = tm.ms;
        o.spikeFrame = tm.spike;
        o.holdSeconds = move == 6 || move == 7 ? 0.5f : 0.0f;
        o.cancelPhase = 1;
        Trace t = Run(o);
        sweep.Check(t, move);
        movelab::Teardown();
      }
    }
  }
  sweep.ExpectEachSucceeded({5, 6, 7, 8, 9});
}

}  // namespace
