// Feyla's moves 20-24 run through the real start operations against the dummy, on the data
// set's own Feyla (chara-table entry 2), with the chara table her form change reads.
#include <cmath>
#include <functional>
#include <vector>

#include "game/battle/stage.h"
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

constexpr uint8_t kFeyla = 2, kOther = 0, kSmallest = 10, kLargest = 12;

const ::testing::Environment* const kWorld =
    ::testing::AddGlobalTestEnvironment(new movetest::RosterWorld({kOther, kFeyla, kSmallest, kLargest}));

class FeylaTest : public movetest::FigureMoveTest {
 protected:
  void TearDown() override {
    SetCurrentStage(nullptr);
    FigureMoveTest::TearDown();
  }
  const CCharaData* Figure() override { return GetCharaData(kFeyla); }
};

std::vector<movelab::EffectRecord> Effects(const Trace& t, int16_t id) {
  std::vector<movelab::EffectRecord> out;
  for (const movelab::EffectRecord& e : t.effects)
    if (e.id == id) out.push_back(e);
  return out;
}

CVector3 YawFacing(const CChara* c) {
  CMatrix m;
  m.SetRotationY(c->Status.Rotation.y);
  return CVector3(0, 0, -1).Transform(m);
}

constexpr float kComboTimes[16] = {0.4f, 0.75f, 1.2f, 1.4f, 1.46f, 1.52f, 1.6f,  1.68f,
                                   1.74f, 1.81f, 1.87f, 1.95f, 2.02f, 2.2f, 2.4f, 2.98f};
constexpr uint8_t kComboSpheres[16] = {3, 6, 3, 4, 3, 4, 3, 4, 3, 4, 3, 4, 3, 4, 3, 6};

// Move 20 caught at once: sixteen hits on the table's motion times (squeezed into a motion
// shorter than the last), each at its own hit sphere; 5 damage each, hits 1-15 in reaction
// entry 20 + the hit direction, the last a knock-down; the captive pushed on at 20 slowing by
// 20 a second, the fighter at the sum of radii - 2 behind it.
TEST_F(FeylaTest, Move20Combo) {
  RunOptions o;
  o.moveId = 20;
  o.scenario = Scenario::kCaptured;
  struct Seen {
    float animTime, prevAnimTime;
    CVector3 marker;
    int reaction;
  };
  std::vector<Seen> hits;
  float life = -1.0f, prevAnim = 0.0f, scale = 1.0f, gap = -1.0f, worstGap = 0.0f;
  bool placed = false;
  Trace t = Run(o, [&](int, CChara* m, CChara* d) {
    if (life < 0.0f) life = d->Status.Life;
    if (m->Status.MovePhase == 2 && d->Status.Life != life) {
      const uint8_t k = m->Status.MoveOnce;
      const uint8_t sphere = k >= 1 && k <= 16 ? kComboSpheres[k - 1] : 0;
      // The hit's forward: the yaw the fighter had turned to before striking, as now.
      const CVector3 f = YawFacing(m);
      const int r = d->GetHitDirection(&f, 4);
      hits.push_back({m->AnimTime, prevAnim, CVector3(100.0f + float(sphere), 0, 0),
                      k < 16 && d->Animation != d->Motion[20 + r] ? 1 : 0});
      life = d->Status.Life;
    }
    if (m->Status.MovePhase == 2 && m->Status.GrabPartner) {
      const float length = m->GetAnimationLength();
      scale = length >= 2.98f ? 1.0f : length / 2.98f;
      gap = (d->Status.Position - m->Status.Position).Length();
      // From the combo's first frame on (the frame of the grab only switches the motion).
      // (The runner's dummy is small: the sum of radii - 2 may be below 0, which puts the
      // fighter that far past the captive's centre.)
      if (placed) worstGap = std::fmax(worstGap, std::fabs(gap - std::fabs(d->Radius + m->Radius - 2.0f)));
      placed = true;
      // Sphere i marked at (100 + i, 0, 0) until the mover's next pass.
      for (int i = 0; i < m->HitSphereCount; ++i) m->HitSpherePositions[i] = CVector3(100.0f + float(i), 0, 0);
    }
    prevAnim = m->AnimTime;
  });
  EXPECT_TRUE(t.ended);
  EXPECT_TRUE(t.broken.empty()) << t.Text();
  ASSERT_EQ(hits.size(), 16u) << t.Text();
  const std::vector<movelab::EffectRecord> small = Effects(t, 7), big = Effects(t, 8);
  ASSERT_EQ(small.size(), 15u);
  ASSERT_EQ(big.size(), 1u);
  for (int k = 0; k < 16; ++k) {
    SCOPED_TRACE(testing::Message() << "hit " << k + 1);
    const float due = kComboTimes[k] * scale;
    EXPECT_GE(hits[size_t(k)].animTime + 1e-4f, due);
    EXPECT_LT(hits[size_t(k)].prevAnimTime, due + 1e-4f);
    const movelab::EffectRecord& e = k < 15 ? small[size_t(k)] : big[0];
    EXPECT_TRUE(NearVec(e.position, CVector3(100.0f + float(kComboSpheres[k]), 0, 0)));
    if (k < 15) {
      EXPECT_EQ(hits[size_t(k)].reaction, 0) << "reaction entry 20 + the hit direction";
    }
  }
  // Every hit takes 5: through ApplyDamage for 1-15, the last through the hit reaction.
  for (const movelab::Event& e : t.events)
    if (e.what == "hit" && e.a == 1) {
      EXPECT_EQ(e.b, 5);
    }
  EXPECT_EQ(t.Count("sound", 21), 15);
  EXPECT_EQ(t.Count("sound", 22), 1);
  EXPECT_LT(worstGap, 1e-3f) << "the fighter follows at the sum of radii - 2";
  EXPECT_EQ(t.Count("counter", 0), 1);
  EXPECT_NEAR(t.seconds - TimeOf(t, "link", 0), 0.6f, 0.02f) << "0.6 s after the grab is let go";
}

// The captive after a hit: pushed along the facing at 20 a second, slowing by 20 a second.
TEST_F(FeylaTest, Move20Push) {
  RunOptions o;
  o.moveId = 20;
  o.scenario = Scenario::kCaptured;
  std::vector<float> speeds;
  CVector3 last;
  bool have = false;
  Trace t = Run(o, [&](int, CChara* m, CChara* d) {
    if (m->Status.MovePhase == 2 && m->Status.MoveOnce >= 1 && m->Status.MoveOnce < 16 && m->Status.GrabPartner) {
      if (have) speeds.push_back((d->Status.Position - last).Length() / 0.017f);
      last = d->Status.Position;
      have = true;
    }
  });
  EXPECT_TRUE(t.ended);
  ASSERT_GT(speeds.size(), 3u);
  // A speed of at most 20 that never grows except at a hit (back to 20).
  for (float v : speeds) EXPECT_LE(v, 20.0f + 1e-2f);
  EXPECT_GT(speeds.front(), 19.0f);
}

// Move 20's dash grabs by contact, through the fighter's own melee test, with the bodies kept
// apart after each step as a battle keeps them: an opponent of the roster's sizes, facing her
// or side-on, from close by and from as far as the computer starts the dash, is taken and the
// combo runs.
TEST_F(FeylaTest, Move20GrabsOnContact) {
  struct Row {
    uint8_t entry;
    float yaw, distance;
  } rows[] = {{kOther, 180.0f, 8.0f}, {kOther, 90.0f, 30.0f}, {kSmallest, 270.0f, 8.0f}, {kLargest, 180.0f, 30.0f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "entry " << int(r.entry) << ", yaw " << r.yaw << ", " << r.distance << " ahead");
    RunOptions o;
    o.moveId = 20;
    o.distance = r.distance;
    // An opponent of the roster's own size: the runner's dummy is a quarter as tall, below the
    // reach of her arm.
    setup_ = [&](CChara*, CChara* d) {
      d->ChangeCharaData(GetCharaData(r.entry), 0, 0);
      d->Status.Rotation.y = r.yaw;
      d->UpdateBoneFrames();
    };
    Trace t = Run(o, [](int, CChara* m, CChara* d) { m->ResolveContact(d); });
    setup_ = nullptr;
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    EXPECT_EQ(t.Count("link", 1), 1) << t.Text();
    EXPECT_EQ(t.Count("counter", 0), 1);
  }
}

// Move 20 without anyone to grab: the dash ends 0.6 s into phase 1, uncounted; it runs at the
// fighter's move speed, 1.8 times that awakened.
TEST_F(FeylaTest, Move20DashGrabsNobody) {
  struct Row {
    Scenario scenario;
    bool awake;
  } rows[] = {{Scenario::kNone, false}, {Scenario::kTarget, false}, {Scenario::kNone, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << movelab::ScenarioName(r.scenario) << (r.awake ? ", awakened" : ""));
    RunOptions o;
    o.moveId = 20;
    o.scenario = r.scenario;
    o.distance = 2000.0f;
    setup_ = [&](CChara* m, CChara*) {
      m->Status.Awakened = r.awake ? 1 : 0;
      m->Status.AwakeningGauge = r.awake ? 100.0f : 0.0f;
    };
    CVector3 dashFrom, lastAt;
    float dashAt = -1.0f;
    Trace t = Run(o, [&](int, CChara* m, CChara*) {
      if (m->Status.MovePhase == 1 && dashAt < 0.0f) {
        dashAt = movelab::Now();
        dashFrom = m->Status.Position;
      }
      lastAt = m->Status.Position;
    });
    setup_ = nullptr;
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    EXPECT_NEAR(t.seconds - TimeOf(t, "phase", 1), 0.6f, 0.018f);
    EXPECT_EQ(t.Count("phase", 2), 0);
    EXPECT_EQ(t.Count("counter"), 0);
    ASSERT_GE(dashAt, 0.0f);
    if (r.scenario == Scenario::kNone) {
      const float run = (lastAt - dashFrom).Length();
      EXPECT_NEAR(run, mover_->MoveSpeed * (r.awake ? 1.8f : 1.0f) * (t.seconds - dashAt), 1e-2f);
    }
    movelab::Teardown();
  }
}

// Move 21 fires only at full charge: released at 0.99 the voice is cut and the move ends with
// nothing fired or counted; full, shot 19 along the facing with the target, 0.4 s of stance.
TEST_F(FeylaTest, Move21AllOrNothing) {
  for (bool full : {false, true}) {
    SCOPED_TRACE(full ? "full" : "at 0.99");
    RunOptions o;
    o.moveId = 21;
    o.holdSeconds = 1.5f;
    float releasedAt = -1.0f;
    CVector3 facing;
    Trace t = Run(o, [&](int, CChara* m, CChara*) {
      if (!full && m->Status.MoveHeld && m->Status.MoveChargeTime > 0.99f) m->Status.MoveChargeTime = 0.99f;
      if (releasedAt < 0.0f && !m->Status.MoveHeld) releasedAt = movelab::Now();
      if (m->Status.MovePhase == 1) facing = mk::Facing(m);
    });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    EXPECT_EQ(t.Count("voice", 23), 1);
    EXPECT_EQ(t.ShotCount(19), full ? 1 : 0);
    EXPECT_EQ(t.Count("counter", 1), full ? 1 : 0);
    EXPECT_EQ(t.Count("stopvoice"), full ? 0 : 1);
    if (full) {
      EXPECT_TRUE(NearVec(t.shots[0].direction, facing, 1e-3f));
      EXPECT_TRUE(t.shots[0].hasTarget);
      EXPECT_NEAR(t.seconds - t.shots[0].time, 0.6f, 0.018f);
    } else {
      EXPECT_NEAR(t.seconds, releasedAt + 0.017f, 1e-3f);
    }
    movelab::Teardown();
  }
}

// Move 22 from her own form and from a borrowed one (a figure of entry 0 holding move 22):
// her own takes the target's character for 15 s unless the target is of her kind (no swap,
// but the fade and the count all the same); a borrowed form goes back to entry 2 whatever the
// target, and without one. Her own form without a target ends at once.
TEST_F(FeylaTest, Move22Forms) {
  static CCharaData borrowed;
  borrowed = *GetCharaData(kOther);
  borrowed.NormalSlot[2] = GetCharaData(kFeyla)->NormalSlot[2];
  struct Row {
    const char* name;
    bool own;
    Scenario scenario;
    uint8_t targetKind;
    int kindAfter;  // -1: ends at once
    bool timed;
  } rows[] = {
      {"own, other target", true, Scenario::kTarget, kOther, kOther, true},
      {"own, kind-2 target", true, Scenario::kTarget, kFeyla, kFeyla, false},
      {"own, no target", true, Scenario::kNone, kOther, -1, false},
      {"borrowed, other target", false, Scenario::kTarget, kOther, kFeyla, false},
      {"borrowed, kind-2 target", false, Scenario::kTarget, kFeyla, kFeyla, false},
      {"borrowed, no target", false, Scenario::kNone, kOther, kFeyla, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    RunOptions o;
    o.moveId = 22;
    o.scenario = r.scenario;
    movelab::Fighters f = movelab::Setup(r.own ? GetCharaData(kFeyla) : &borrowed, o);
    f.dummy->CharaKind = r.targetKind;
    float faded = 2.0f, swapAt = -1.0f;
    o.eachFrame = [&](int) {
      faded = std::fmin(faded, f.mover->Status.Opacity);
      if (swapAt < 0.0f && f.mover->Status.MovePhase == 2) swapAt = movelab::Now();
      return true;
    };
    Trace t = movelab::Run(o);
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    // A change of form is told to the peers; no change, nothing.
    const bool changes = r.kindAfter >= 0 && (r.own ? r.kindAfter != kFeyla : true);
    EXPECT_EQ(movetest::EchoedB(t, "form", f.mover->GetCharaIndex()),
              changes ? std::vector<int>({r.kindAfter}) : std::vector<int>());
    if (r.kindAfter < 0) {
      EXPECT_LT(t.seconds, 0.035f) << "on its first frame";
      EXPECT_EQ(t.Count("counter"), 0);
      EXPECT_EQ(f.mover->CharaKind, kFeyla);
    } else {
      EXPECT_LT(faded, 0.03f) << "faded out and in";
      EXPECT_EQ(f.mover->CharaKind, r.kindAfter);
      EXPECT_EQ(t.Count("counter", 2), 1);
      EXPECT_NEAR(t.seconds - swapAt, 0.6f, 0.018f);
      if (r.timed) {
        EXPECT_NEAR(f.mover->Status.FormTime, 15.0f - (t.seconds - swapAt), 0.02f);
      } else {
        EXPECT_EQ(f.mover->Status.FormTime, 0.0f);
      }
      EXPECT_EQ(t.EffectCount(159), 1);
    }
    movelab::Teardown();
  }
}

// The borrowed form's timer: run out on a free fighter it starts move 22 (slot 2, variant 4,
// state 14), which changes back to entry 2 with or without a target; a knocked-out fighter
// changes back at once; a busy one is asked again 0.1 s later.
TEST_F(FeylaTest, Move22FormTimer) {
  enum Case { kWithTarget, kWithoutTarget, kKnockedOut, kBusy };
  for (Case c : {kWithTarget, kWithoutTarget, kKnockedOut, kBusy}) {
    SCOPED_TRACE(c == kWithTarget ? "with a target" : c == kWithoutTarget ? "without a target"
                 : c == kKnockedOut ? "knocked out" : "busy");
    RunOptions o;
    o.scenario = c == kWithoutTarget ? Scenario::kNone : Scenario::kTarget;
    movelab::Fighters f = movelab::Setup(GetCharaData(kFeyla), o);
    CChara* m = f.mover;
    CChara* all[2] = {m, f.dummy};
    m->ChangeCharaData(GetCharaData(kOther), 0, 0);
    ASSERT_EQ(m->CharaKind, kOther);
    m->Status.FormTime = 0.05f;
    if (c == kKnockedOut) m->Status.ActionState = 16;
    if (c == kBusy) m->Status.ActionState = 13;
    Trace t;
    movelab::RecordInto(&t);
    bool started = false, back = false;
    for (int frame = 0; frame < 600 && !back; ++frame) {
      movelab::Frame(17);
      if (c == kBusy) {
        // Busy: only the timers run, as for a fighter held in a move of its own.
        m->UpdateTimers();
        if (m->Status.FormTime <= 0.0f) break;
        if (frame == 3) {
          EXPECT_NEAR(m->Status.FormTime, 0.1f - 0.017f, 1e-4f) << "asked again 0.1 s later";
          EXPECT_NE(m->Status.MoveId, 22);
          break;
        }
        continue;
      }
      movelab::Pass(m, all, 2);
      movelab::Pass(f.dummy, all, 2);
      if (m->Status.ActionState == 14 && m->Status.MoveId == 22) {
        if (!started) {
          EXPECT_EQ(m->Status.MoveSlotIndex, 2);
          EXPECT_EQ(m->Status.MoveVariant, 4);
        }
        started = true;
      }
      back = m->CharaKind == kFeyla && (c == kKnockedOut || m->Status.ActionState == 0);
    }
    movelab::RecordInto(nullptr);
    if (c == kBusy) {
      EXPECT_EQ(m->CharaKind, kOther);
    } else {
      EXPECT_TRUE(back) << t.Text();
      EXPECT_EQ(started, c != kKnockedOut);
      EXPECT_EQ(t.EffectCount(159), 1);
      EXPECT_LE(m->Status.FormTime, 0.0f);
    }
    movelab::Teardown();
  }
}

// Move 23: twenty shots of type 20 straight down, the k-th once 0.15 k s of the rain have
// passed and never two in a frame (a 500 ms frame in the rain spreads the late ones over the
// next frames); z drawn before x; at the arena's ceiling + 20 with a stage.
TEST_F(FeylaTest, Move23Rain) {
  CStage stage;
  stage.HalfExtents = CVector3(300, 80, 300);
  // Where the rain starts at 17 ms frames: the frame of the spike below.
  int rainFrame = -1;
  for (bool spike : {false, true}) {
    SCOPED_TRACE(spike ? "a 500 ms frame in the rain" : "17 ms frames");
    SetCurrentStage(&stage);
    for (int i = 0; i < 40; ++i) movelab::ScriptedRandom().push_back(i % 2 ? 200 + i : 10 + i);
    RunOptions o;
    o.moveId = 23;
    o.spikeFrame = spike ? rainFrame + 3 : -1;
    setup_ = [](CChara*, CChara* d) { d->Status.Position = CVector3(4, 3, -30); };
    int frameOfRain = -1;
    Trace t = Run(o, [&](int frame, CChara* m, CChara*) {
      if (frameOfRain < 0 && m->Status.MovePhase == 2) frameOfRain = frame;
    });
    setup_ = nullptr;
    movelab::ScriptedRandom().clear();
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    ASSERT_EQ(t.ShotCount(20), 20);
    const float rain = TimeOf(t, "phase", 2);
    for (int k = 0; k < 20; ++k) {
      SCOPED_TRACE(k);
      const movelab::ShotRecord& s = t.shots[size_t(k)];
      const int z = 10 + 2 * k - 120, x = 200 + 2 * k + 1 - 120;
      EXPECT_TRUE(NearVec(s.position, CVector3(4.0f + float(x), 80.0f + 20.0f, -30.0f + float(z)), 1e-3f));
      EXPECT_TRUE(NearVec(s.direction, CVector3(0, -1, 0)));
      EXPECT_FALSE(s.hasTarget);
      if (k > 0) {
        EXPECT_GT(s.time, t.shots[size_t(k - 1)].time) << "one a frame";
      }
      if (!spike) {
        EXPECT_GE(s.time - rain + 0.017f + 1e-3f, 0.15f * float(k));
        EXPECT_LT(s.time - rain, 0.15f * float(k) + 0.018f);
      }
    }
    EXPECT_EQ(t.Count("counter", 3), 1);
    if (!spike) rainFrame = frameOfRain;
    movelab::Teardown();
  }
}

// Move 23 losing its target in the rain: the rain stops, the move closes 0.8 s later, counted.
TEST_F(FeylaTest, Move23TargetLost) {
  RunOptions o;
  o.moveId = 23;
  float lostAt = -1.0f;
  Trace t = Run(o, [&](int, CChara* m, CChara*) {
    if (lostAt < 0.0f && m->Status.MovePhase == 2 && m->Status.MoveOnce == 5) {
      m->SetTarget(nullptr);
      lostAt = movelab::Now();
    }
  });
  EXPECT_TRUE(t.ended);
  EXPECT_TRUE(t.broken.empty()) << t.Text();
  EXPECT_EQ(t.ShotCount(20), 5);
  EXPECT_NEAR(t.seconds - lostAt, 0.8f + 0.017f, 0.018f);
  EXPECT_EQ(t.Count("counter", 3), 1);
}

// Move 24 caught at once: the ring (four effects 116) once when the captive's capture pose
// has played, then every 0.5 s from the run in; the card of the captive's character number
// when it has faded out (none past 13); the hit of 400 5.4 s later and the count 0.6 s after.
TEST_F(FeylaTest, Move24RingAndCard) {
  for (int number : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 255}) {
    SCOPED_TRACE(testing::Message() << "character number " << number);
    RunOptions o;
    o.moveId = 24;
    o.scenario = Scenario::kCaptured;
    setup_ = [&](CChara*, CChara* d) { d->PortraitIndex = uint8_t(number); };
    float posed = -1.0f, faded = -1.0f, hit = -1.0f;
    Trace t = Run(o, [&](int, CChara* m, CChara* d) {
      if (posed < 0.0f && m->Status.GrabPartner && d->IsAnimationFinished()) posed = movelab::Now();
      if (faded < 0.0f && m->Status.MovePhase == 5 && d->Status.Opacity == 0.0f) faded = movelab::Now();
      if (hit < 0.0f && d->Status.Life < float(d->MaxLife)) hit = movelab::Now();
    });
    setup_ = nullptr;
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    for (int card = 119; card <= 132; ++card) EXPECT_EQ(t.EffectCount(int16_t(card)), card == 119 + number ? 1 : 0);
    // Past 13 the number would name another character's effect (133 on): none is shown.
    if (number > 13) {
      EXPECT_EQ(t.EffectCount(int16_t(119 + number)), 0);
    }
    if (number == 0) {
      const std::vector<movelab::EffectRecord> rings = Effects(t, 116);
      ASSERT_EQ(rings.size() % 4, 0u);
      std::vector<float> at;
      for (size_t i = 0; i < rings.size(); i += 4) at.push_back(rings[i].time);
      ASSERT_GE(at.size(), 3u);
      const float runIn = TimeOf(t, "phase", 2), sealing = TimeOf(t, "phase", 4);
      EXPECT_LT(at[0], runIn) << "once in the capture";
      EXPECT_NEAR(at[0], posed, 0.018f);
      EXPECT_GT(at[1], runIn);
      for (size_t i = 1; i < at.size(); ++i) {
        EXPECT_NEAR(at[i] - (i == 1 ? runIn : at[i - 1]), 0.5f, 0.018f) << i;
        EXPECT_LT(at[i], sealing + 6.3f - 1.8f + 0.018f);
      }
      // Each ring faces the captive, the effects at spheres 3 and 4 rolled a further 90
      // degrees, those at 5 and 6 not.
      for (size_t i = 0; i < rings.size(); i += 4) {
        SCOPED_TRACE(testing::Message() << "ring at " << rings[i].time << " s");
        const CVector3 facing = rings[i + 3].rotation;
        for (size_t k = 0; k < 4; ++k) {
          const CVector3 want(facing.x, facing.y, facing.z + (k < 2 ? 90.0f : 0.0f));
          EXPECT_TRUE(NearVec(rings[i + k].rotation, want)) << "sphere " << k + 3;
        }
      }
      EXPECT_TRUE(NearVec(rings.back().rotation, dummy_->Status.Rotation, 1.0f));
      EXPECT_NEAR(hit - faded, 5.4f, 0.035f);
      EXPECT_NEAR(t.seconds - hit, 0.6f, 0.035f);
      EXPECT_EQ(dummy_->Status.Life, float(dummy_->MaxLife - 400));
    }
    EXPECT_EQ(t.Count("counter", 4), 1);
    movelab::Teardown();
  }
}

// Every move in every scenario at 1, 17 and 34 ms frames and with one 500 ms frame ends within
// 60 s of game time and leaves both fighters clean; move 22 also as the form timer starts it on a
// borrowed form, after which she is herself again (a change back cut short by a hit is asked for
// again).
TEST_F(FeylaTest, EveryMoveEndsClean) {
  movetest::SweepColumn sweep;
  const Scenario scenarios[] = {Scenario::kNone, Scenario::kTarget, Scenario::kCaptured, Scenario::kCancelled};
  struct Timing {
    uint32_t ms;
    int spike;
  } timings[] = {{1, -1}, {17, -1}, {34, -1}, {17, 20}};
  struct Start {
    uint8_t move;
    bool byFormTimer;
  } starts[] = {{20, false}, {21, false}, {22, false}, {23, false}, {24, false}, {22, true}};
  for (const Start& st : starts) {
    const uint8_t move = st.move;
    for (Scenario s : scenarios) {
      for (const Timing& tm : timings) {
        SCOPED_TRACE(testing::Message() << "move " << int(move) << (st.byFormTimer ? " by the form timer" : "") << ", "
                                        << movelab::ScenarioName(s) << ", " << tm.ms << " ms"
                                        << (tm.spike >= 0 ? " with a 500 ms frame" : ""));
        RunOptions o;
        o.moveId = move;
        o.scenario = s;
        o.frameMs = tm.ms;
        o.spikeFrame = tm.spike;
        o.holdSeconds = move == 21 ? 1.6f : 0.0f;
        o.selfStarted = st.byFormTimer;
        if (st.byFormTimer) {
          // A borrowed form whose 15 s run out on the first frame.
          setup_ = [](CChara* m, CChara*) {
            m->ChangeCharaData(GetCharaData(kOther), 0, 0);
            m->Status.FormTime = 0.0005f;
          };
        }
        Trace t = Run(o);
        setup_ = nullptr;
        sweep.Check(t, move);
        if (st.byFormTimer) {
          EXPECT_GE(t.Count("phase"), 1) << "the timer started no move";
          // A change back cut short is asked for again: she is herself a few seconds on.
          CChara* all[2] = {mover_, dummy_};
          for (int frame = 0; frame < 600 && mover_->CharaKind != kFeyla; ++frame) {
            movelab::Frame(17);
            movelab::Pass(mover_, all, 2);
            movelab::Pass(dummy_, all, 2);
          }
          EXPECT_EQ(mover_->CharaKind, kFeyla) << "left in a borrowed form";
        }
        movelab::Teardown();
      }
    }
  }
  sweep.ExpectEachSucceeded({20, 21, 22, 23, 24});
}

}  // namespace
