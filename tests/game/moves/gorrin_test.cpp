// Gorrin's moves 58-62 run through the real start operations against the dummy, on the data
// set's own Gorrin (entry 12, at world scale 4). The captive of move 62 is the dummy, given the
// shot, weight and guard values each row asks for.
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

constexpr int kGorrin = 12;

class GorrinTest : public movetest::FigureMoveTest {
 protected:
  const CCharaData* Figure() override {
    static const CCharaData* def = movetest::BuiltRosterEntry(kGorrin);
    return def;
  }
  void TearDown() override {
    setup_ = nullptr;
    FigureMoveTest::TearDown();
  }
};

CVector3 AboutY(const CVector3& v, float degrees) {
  CMatrix m;
  m.SetRotationY(degrees);
  return v.Transform(m);
}

// When the trace last saw `what`; -1 when never.
float LastTimeOf(const Trace& t, const char* what) {
  float last = -1.0f;
  for (const movelab::Event& e : t.events)
    if (e.what == what) last = e.time;
  return last;
}

int SlotEffects(const Trace& t, uint8_t slot) {
  int n = 0;
  for (const movelab::EffectRecord& e : t.effects) n += e.slot == slot ? 1 : 0;
  return n;
}

// Move 58 with a captive: the blow lands once (80 damage, a reaction by the side it comes from)
// and the success follows at once, the phase clock already past 0.6 s. With the link broken
// before the blow nothing lands, and the move still counts once the hammer swing has played.
TEST_F(GorrinTest, Move58BlowLandsOnceOrLinkBroken) {
  enum Case { kFacing, kTurnedAway, kBroken };
  for (Case c : {kFacing, kTurnedAway, kBroken}) {
    SCOPED_TRACE(c == kFacing ? "captive facing" : c == kTurnedAway ? "captive turned away" : "link broken");
    RunOptions o;
    o.moveId = 58;
    o.scenario = Scenario::kCaptured;
    int reaction = -1;
    bool acted = false;
    float hammerAt = -1.0f, swingDoneAt = -1.0f;
    Trace t = Run(o, [&](int, CChara* m, CChara* d) {
      if (m->Status.MovePhase == 3 && hammerAt < 0.0f) hammerAt = movelab::Now();
      if (m->Status.MovePhase == 3 && !m->Status.GrabPartner && swingDoneAt < 0.0f &&
          m->AnimTime >= m->GetAnimationLength() - 0.001f)
        swingDoneAt = movelab::Now();
      if (m->Status.MovePhase == 3 && !acted && m->Status.GrabPartner) {
        acted = true;
        if (c == kTurnedAway) d->Status.Rotation.y += 180.0f;
        if (c == kBroken) mk::ReleaseCaptive(m);
      }
      if (reaction < 0 && d->Status.Life < float(d->MaxLife)) reaction = d->Status.ReactionKind;
    });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    ASSERT_GT(hammerAt, 0.0f);
    EXPECT_EQ(t.Count("counter", 0), 1);
    EXPECT_EQ(t.Count("counter"), 1);
    if (c == kBroken) {
      EXPECT_EQ(dummy_->Status.Life, float(dummy_->MaxLife));
      EXPECT_EQ(t.Count("voice", 36), 0);
      // The swing plays out, then 0.6 s on the clock.
      ASSERT_GT(swingDoneAt, hammerAt);
      EXPECT_NEAR(t.seconds - swingDoneAt, 0.6f, 0.035f);
    } else {
      EXPECT_EQ(dummy_->Status.Life, float(dummy_->MaxLife - 80));
      EXPECT_EQ(t.Count("voice", 36), 1) << "the blow lands once";
      EXPECT_EQ(t.EffectCount(328), 1);
      EXPECT_EQ(reaction, c == kFacing ? 8 : 9);
      const float blow = TimeOf(t, "voice", 36);
      EXPECT_NEAR(blow - hammerAt, 0.9f, 0.035f);
      EXPECT_GT(TimeOf(t, "counter", 0), blow);
    }
    movelab::Teardown();
  }
}

// Move 58 without anybody to grab: the dash runs 0.6 s straight along the facing, 1.8 times as
// far awakened, turned at once toward a target off to the side, and the move ends uncounted.
TEST_F(GorrinTest, Move58DashEndsUncountedAfterSixTenths) {
  struct Row {
    const char* what;
    bool awake;
    bool sideTarget;
  } rows[] = {{"plain", false, false}, {"awakened", true, false}, {"target to the right", false, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    RunOptions o;
    o.moveId = 58;
    o.scenario = r.sideTarget ? Scenario::kTarget : Scenario::kNone;
    o.distance = 400.0f;
    setup_ = [&](CChara* m, CChara*) {
      m->Status.Awakened = r.awake ? 1 : 0;
      m->Status.AwakeningGauge = r.awake ? 100.0f : 0.0f;
    };
    CVector3 dashFrom, lastAt;
    float dashAt = -1.0f;
    float yawInDash = -1.0f;
    int dashFrames = 0;
    Trace t = Run(o, [&](int, CChara* m, CChara* d) {
      if (m->Status.MovePhase == 2 && dashAt < 0.0f) {
        dashAt = movelab::Now();
        dashFrom = m->Status.Position;
        // The target steps aside as the dash starts: the dash turns to it on its first frame.
        if (r.sideTarget) d->Status.Position = m->Status.Position + CVector3(400, 0, 0);
      } else if (dashAt >= 0.0f && ++dashFrames == 1) {
        yawInDash = m->Status.Rotation.y;
      }
      lastAt = m->Status.Position;
    });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    EXPECT_EQ(t.Count("counter"), 0);
    ASSERT_GT(dashAt, 0.0f);
    EXPECT_NEAR(t.seconds - dashAt, 0.6f, 0.035f);
    const float f = r.awake ? 1.8f : 1.0f;
    const float run = (lastAt - dashFrom).Length();
    EXPECT_NEAR(run, mover_->MoveSpeed * f * (t.seconds - dashAt), 1e-2f);
    if (r.sideTarget) {
      EXPECT_NEAR(yawInDash, 270.0f, 0.2f) << "turned at once";
      EXPECT_GT(lastAt.x, dashFrom.x);
    } else {
      EXPECT_LT(lastAt.z, dashFrom.z);
    }
    EXPECT_NEAR(lastAt.y, dashFrom.y, 1e-3f);
    movelab::Teardown();
  }
}

// Move 59: a cross of four shots 87 at right angles to the facing (45 degrees ahead of it
// without a target), turned by the yaw; one cross below full charge, two at full charge, 0.4 s
// apart in the phase clock. Slot 6 goes after the first cross, slot 7 (the full-charge glow)
// after the second. Every release counts.
TEST_F(GorrinTest, Move59CrossesByChargeAndTarget) {
  struct Row {
    const char* what;
    float charge;
    Scenario scenario;
    float yaw;
  } rows[] = {{"half charge, target", 0.5f, Scenario::kTarget, 0.0f},
              {"full charge, target", 1.0f, Scenario::kTarget, 0.0f},
              {"half charge, no target", 0.5f, Scenario::kNone, 0.0f},
              {"full charge, no target, turned", 1.0f, Scenario::kNone, 90.0f}};
  const float h = std::sqrt(0.5f);
  const CVector3 across[4] = {CVector3(-1, 0, 0), CVector3(0, -1, 0), CVector3(1, 0, 0), CVector3(0, 1, 0)};
  const CVector3 ahead[4] = {CVector3(-h, 0, -h), CVector3(0, -h, -h), CVector3(h, 0, -h), CVector3(0, h, -h)};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    RunOptions o;
    o.moveId = 59;
    o.scenario = r.scenario;
    o.holdSeconds = 1.5f;
    setup_ = [&](CChara* m, CChara*) { m->Status.Rotation.y = r.yaw; };
    Trace t = Run(o, [&](int, CChara* m, CChara*) {
      if (m->Status.MoveHeld && m->Status.MoveChargeTime > r.charge) m->Status.MoveChargeTime = r.charge;
    });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    const bool full = r.charge >= 1.0f;
    ASSERT_EQ(t.ShotCount(87), full ? 8 : 4);
    const CVector3* want = r.scenario == Scenario::kNone ? ahead : across;
    for (size_t i = 0; i < t.shots.size(); ++i) {
      EXPECT_TRUE(t.shots[i].hasDirection);
      EXPECT_TRUE(NearVec(t.shots[i].direction, AboutY(want[i % 4], r.yaw), 1e-3f)) << "shot " << i;
      EXPECT_EQ(t.shots[i].hasTarget, r.scenario != Scenario::kNone);
    }
    const float first = t.shots.front().time, last = t.shots.back().time;
    EXPECT_EQ(t.Count("voice", 26), full ? 2 : 1);
    EXPECT_EQ(t.Count("remove", 6), 1);
    EXPECT_NEAR(TimeOf(t, "remove", 6), first, 1e-4f);
    EXPECT_EQ(t.EffectCount(330), full ? 1 : 0);
    if (full) {
      EXPECT_GE(last - first, 0.4f);
      EXPECT_NEAR(TimeOf(t, "remove", 7), last, 1e-4f) << "slot 7 kept until the second cross";
    }
    EXPECT_EQ(t.Count("counter", 1), 1);
    EXPECT_EQ(t.Count("counter"), 1);
    movelab::Teardown();
  }
}

// Move 59 held on past full charge: the charge stops at 1, the raise restarts once, and the
// release still waits for the raise to play through before the cast.
TEST_F(GorrinTest, Move59ReleaseWaitsForTheRaise) {
  RunOptions o;
  o.moveId = 59;
  o.holdSeconds = 0.1f;
  float releasedAt = -1.0f, castAt = -1.0f;
  bool finishedAtCast = false;
  Trace t = Run(o, [&](int, CChara* m, CChara*) {
    if (releasedAt < 0.0f && m->Status.ActionState == 13) releasedAt = movelab::Now();
    if (castAt < 0.0f && m->Status.MovePhase == 1) {
      castAt = movelab::Now();
      finishedAtCast = m->AnimTime >= m->GetAnimationLength() - 0.02f;
    }
  });
  EXPECT_TRUE(t.ended);
  EXPECT_TRUE(t.broken.empty()) << t.Text();
  ASSERT_GT(castAt, 0.0f);
  EXPECT_GT(castAt - releasedAt, 0.1f) << "the raise was still playing at the release";
  EXPECT_TRUE(finishedAtCast);
  EXPECT_EQ(t.ShotCount(87), 4);
  movelab::Teardown();
}

// Move 60: shot 88 from bone point 0 with no direction, at the lock-on target; slot 6 holds the
// hand glow following bone point 2, refilled unattached at 0.6 s of the raise.
TEST_F(GorrinTest, Move60CastShot) {
  for (Scenario sc : {Scenario::kTarget, Scenario::kNone}) {
    SCOPED_TRACE(movelab::ScenarioName(sc));
    RunOptions o;
    o.moveId = 60;
    o.scenario = sc;
    Trace t = Run(o);
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    ASSERT_EQ(t.ShotCount(88), 1);
    EXPECT_FALSE(t.shots[0].hasDirection);
    EXPECT_EQ(t.shots[0].hasTarget, sc == Scenario::kTarget);
    std::vector<movelab::EffectRecord> glow;
    for (const movelab::EffectRecord& e : t.effects)
      if (e.id == 333) glow.push_back(e);
    ASSERT_EQ(glow.size(), 2u);
    EXPECT_EQ(glow[0].slot, 6);
    EXPECT_EQ(glow[0].positionSelector, 7);
    EXPECT_EQ(glow[1].slot, 6);
    EXPECT_EQ(glow[1].positionSelector, 255);
    EXPECT_EQ(glow[1].rotationSelector, 255);
    EXPECT_EQ(glow[1].keep, 1);
    EXPECT_EQ(TimeOf(t, "phase", 1), glow[1].time);
    EXPECT_EQ(t.Count("counter", 2), 1);
    movelab::Teardown();
  }
}

// Move 61 runs 2.8 + 0.6 + 1.8 + 4.8 s; its records grow 40 / 180 / 250 with effects 10, 11,
// 11, masks 1, 6, 26, each with no fighter counted as hit yet; the last is written once.
TEST_F(GorrinTest, Move61RecordsAndTenSeconds) {
  RunOptions o;
  o.moveId = 61;
  o.scenario = Scenario::kNone;
  struct Seen {
    uint8_t mask;
    int16_t damage;
    int16_t effect;
    float knock;
    uint8_t type, guard, knockKind;
    uint32_t hitMask;
  };
  std::vector<Seen> seen;
  std::vector<float> at;
  bool marked = false, kept = true;
  Trace t = Run(o, [&](int, CChara* m, CChara*) {
    CharaStatus& s = m->Status;
    if (s.AttackSpheres && (seen.empty() || seen.back().mask != s.AttackSpheres)) {
      seen.push_back({s.AttackSpheres, s.AttackDamage, s.AttackHitEffect, s.AttackKnock, s.AttackHitType,
                      s.AttackGuardBreak, s.AttackIndex, s.AttackHitMask});
      at.push_back(movelab::Now());
      // Something a second write would clear: a fighter counted as hit.
      s.AttackHitMask = 0x80;
      marked = s.AttackSpheres == 26;
    } else if (marked && (s.ActionState == 13 || s.ActionState == 14) && s.AttackHitMask != 0x80) {
      kept = false;
    }
  });
  EXPECT_TRUE(t.ended);
  EXPECT_TRUE(t.broken.empty()) << t.Text();
  EXPECT_NEAR(t.seconds, 10.0f, 0.07f);
  ASSERT_EQ(seen.size(), 3u);
  const uint8_t masks[3] = {1, 6, 26};
  const int16_t damage[3] = {40, 180, 250}, effect[3] = {10, 11, 11};
  const float when[3] = {2.8f, 3.4f, 6.4f};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[size_t(i)].mask, masks[i]);
    EXPECT_EQ(seen[size_t(i)].damage, damage[i]);
    EXPECT_EQ(seen[size_t(i)].effect, effect[i]);
    EXPECT_EQ(seen[size_t(i)].knock, 60.0f);
    EXPECT_EQ(seen[size_t(i)].type, 10);
    EXPECT_EQ(seen[size_t(i)].guard, 8);
    EXPECT_EQ(seen[size_t(i)].knockKind, 14);
    EXPECT_EQ(seen[size_t(i)].hitMask, 0u);
    EXPECT_NEAR(at[size_t(i)], when[i], 0.07f);
  }
  EXPECT_TRUE(kept) << "the last record was written again";
  // Held-part animations 1 and 2 on the strikes, back to rest at the end.
  std::vector<int> partAnimations;
  for (const movelab::Event& e : t.events)
    if (e.what == "weapon") partAnimations.push_back(e.b);
  ASSERT_GE(partAnimations.size(), 4u);
  EXPECT_EQ(std::vector<int>(partAnimations.begin(), partAnimations.begin() + 4), (std::vector<int>{0, 1, 2, 0}));
  EXPECT_EQ(mover_->Status.PartAnimation, 0);
  EXPECT_EQ(t.Count("counter", 3), 1);
  movelab::Teardown();
}

// ---- move 62 ----

// A stand-in for the shot pass: the captive's shot flies at 100 a second toward where the
// fighter stood when it was fired.
struct ReturnFlight {
  CShot* shot = nullptr;
  CVector3 dir;
  void Step(CChara* m, float dt) {
    CShot* s = m->Status.HeldShots[0];
    if (m->Status.MovePhase != 4 || !s) return;
    if (s != shot) {
      shot = s;
      dir = (m->Status.Position - s->Position).Normalized();
    }
    s->Position += s->Step;
    s->Step = dir * (100.0f * dt);
  }
};

// What the captive's file says, row by row, and what the move makes of it.
struct CaptiveRow {
  const char* what;
  uint8_t weight, style, type;
  uint8_t guardKind;
  uint8_t costume;         // the fighter's entry of variant table 5
  int shotPart;            // -1 the dummy's own; else the byte in the captive's file
  bool lostInPhase3;
};

// Move 62 over the captive's values: the return shot is its own type + 2 for weight classes 2
// and 4, else + 1, owned by it and aimed at the fighter, fired with its shooting animation 48
// (style 2 through 47 then 48); the fighter sidesteps while it is near and removes it once it
// has passed, with the hat of its costume (none past the four hats); 1.2 s later voice 4 and
// state 14, at 2.2 s the wind-up. It walks up to r + 5.3 from the captive (r the guard radius,
// or |z| of the guard offset for guard kind 0), breaks the guard at 3.5 s, hits for 400 at 3.8 s
// and ends 0.6 s later counted. A type past the shot table makes no shot and the move goes on;
// a shooting part the captive does not have is not taken up; the captive lost before it fires
// ends the move uncounted.
TEST_F(GorrinTest, Move62CaptiveValues) {
  std::vector<CaptiveRow> rows;
  for (uint8_t style : {0, 2})
    for (uint8_t w = 0; w <= 4; ++w)
      rows.push_back({"weight and style", w, style, 11, uint8_t(style == 0 ? 0 : 2), uint8_t((w + style) % 5), -1,
                      false});
  rows.push_back({"type + 2 past the table", 2, 0, kShotTypeCount - 2, 2, 0, -1, false});
  rows.push_back({"type + 2 past a byte", 4, 2, 254, 2, 0, -1, false});
  rows.push_back({"no shooting part", 0, 0, 11, 2, 0, 255, false});
  rows.push_back({"shooting part past its parts", 0, 0, 11, 2, 0, 200, false});
  rows.push_back({"shooting part 1 of its one part", 0, 0, 11, 2, 0, 1, false});
  rows.push_back({"shooting part 0", 0, 0, 11, 2, 0, 0, false});
  rows.push_back({"link lost in phase 3", 0, 0, 11, 2, 0, -1, true});
  for (const CaptiveRow& r : rows) {
    SCOPED_TRACE(testing::Message() << r.what << ": weight " << int(r.weight) << ", style " << int(r.style)
                                    << ", type " << int(r.type) << ", costume " << int(r.costume));
    RunOptions o;
    o.moveId = 62;
    o.scenario = Scenario::kCaptured;
    setup_ = [&](CChara* m, CChara* d) {
      d->WeightClass = r.weight;
      d->VolleyKind = r.style;
      d->ShotTypeId = r.type;
      d->GuardKind = r.guardKind;
      d->GuardRadius = 3.0f;
      d->GuardOffset = CVector3(0, 4, -7);
      if (r.shotPart >= 0) {
        d->ShotPart = uint8_t(r.shotPart);
        // The captive holds nothing of its own, so that taking up part 0 shows.
        d->NeutralPart = d->FarPart = 255;
      }
      m->Status.VariantChoice[5] = r.costume;
    };
    ReturnFlight flight;
    bool shotSeen = false, ownedRight = false, firingPose = false, lost = false, raisePlayed = false;
    float lostAt = -1.0f, gapAtContact = -1.0f, sidestep = 0.0f, stateAt14 = -1.0f;

    Trace t = Run(o, [&](int, CChara* m, CChara* d) {
      CharaStatus& s = m->Status;
      if (r.lostInPhase3 && !lost && s.MovePhase == 3) {
        lost = true;
        lostAt = movelab::Now();
        mk::ReleaseCaptive(m);
      }
      if (s.MovePhase == 3 && d->Animation == d->Motion[47] && d->AnimTime >= d->GetAnimationLength() - 0.02f)
        raisePlayed = true;
      if (s.MovePhase == 4 && s.HeldShots[0] && !shotSeen) {
        shotSeen = true;
        ownedRight = s.HeldShots[0]->Owner == d && s.HeldShots[0]->Target == m;
        firingPose = d->Animation == d->Motion[48];
      }
      if (s.MovePhase == 4 && s.HeldShots[0]) sidestep = s.Position.x;
      if (stateAt14 < 0.0f && s.ActionState == 14) stateAt14 = movelab::Now();
      if (s.MovePhase == 8 && gapAtContact < 0.0f) gapAtContact = (d->Status.Position - s.Position).Length();
      flight.Step(m, 0.017f);
    });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    EXPECT_EQ(t.ShotCount(89), 1);
    if (r.lostInPhase3) {
      EXPECT_NEAR(t.seconds, lostAt + 0.017f, 1e-3f);
      EXPECT_EQ(t.shots.size(), 1u);
      EXPECT_EQ(t.Count("counter"), 0);
      movelab::Teardown();
      continue;
    }
    const int type = int(r.type) + (r.weight == 2 || r.weight == 4 ? 2 : 1);
    const bool fires = type < kShotTypeCount;
    if (t.shots.size() != (fires ? 2u : 1u)) {
      ADD_FAILURE() << t.shots.size() << " shots\n" << t.Text();
      movelab::Teardown();
      continue;
    }
    if (fires) {
      EXPECT_EQ(t.shots[1].type, type);
      EXPECT_FALSE(t.shots[1].hasDirection);
      EXPECT_TRUE(t.shots[1].hasTarget);
      EXPECT_TRUE(ownedRight) << "owned by the captive, at the fighter";
      EXPECT_TRUE(firingPose);
      if (r.style == 2) {
        EXPECT_TRUE(raisePlayed) << "the two-part shooting pose: 47 played through, then 48";
      }
      EXPECT_GT(sidestep, 0.5f) << "sidestepped while the shot was near";
      const float gone = LastTimeOf(t, "shotgone");
      ASSERT_GT(gone, 0.0f);
      EXPECT_NEAR(TimeOf(t, "voice", 4) - gone, 1.2f, 0.035f);
      EXPECT_NEAR(stateAt14 - gone, 1.2f, 0.035f);
      EXPECT_NEAR(TimeOf(t, "phase", 5) - gone, 2.2f, 0.035f);
      EXPECT_EQ(SlotEffects(t, 11), r.costume < 4 ? 1 : 0);
      if (r.costume < 4) {
        EXPECT_EQ(t.EffectCount(int16_t(335 + r.costume)), 1);
      }
    } else {
      EXPECT_EQ(SlotEffects(t, 11), 0);
      EXPECT_NEAR(TimeOf(t, "phase", 5) - TimeOf(t, "phase", 4), 2.2f, 0.035f);
    }
    if (r.shotPart >= 0) {
      // The captive takes up its shooting part as it turns to fire, only a part it has.
      ASSERT_EQ(dummy_->PartCount, 1);
      const float turns = TimeOf(t, "phase", 3);
      std::vector<int> taken;
      for (const movelab::Event& e : t.events)
        if (e.what == "weapon" && e.time == turns && e.a != 255) taken.push_back(e.a);
      EXPECT_EQ(taken, r.shotPart == 0 ? std::vector<int>{0} : std::vector<int>{});
    }
    const float reach = r.guardKind != 0 ? 3.0f : 7.0f;
    EXPECT_NEAR(gapAtContact, reach + 5.3f, 0.05f);
    const float breakAt = TimeOf(t, "sound", 40);
    ASSERT_GT(breakAt, 0.0f);
    EXPECT_NEAR(TimeOf(t, "hit", 1) - breakAt, 0.3f, 0.035f);
    EXPECT_EQ(dummy_->Status.Life, float(dummy_->MaxLife - 400 > 0 ? dummy_->MaxLife - 400 : 0));
    EXPECT_NEAR(t.seconds - TimeOf(t, "hit", 1), 0.6f, 0.035f);
    EXPECT_EQ(t.Count("counter", 4), 1);
    EXPECT_EQ(t.Count("counter"), 1);
    movelab::Teardown();
  }
}

// Every move in every scenario at 1, 17 and 34 ms frames and with one 500 ms frame ends within
// 60 s of game time and leaves both fighters clean; a run that succeeds raised its own move's
// counter once, and each move succeeds in some run.
TEST_F(GorrinTest, EveryMoveEndsClean) {
  movetest::SweepColumn sweep;
  const Scenario scenarios[] = {Scenario::kNone, Scenario::kTarget, Scenario::kCaptured, Scenario::kCancelled};
  struct Timing {
    uint32_t ms;
    int spike;
  } timings[] = {{1, -1}, {17, -1}, {34, -1}, {17, 20}};
  for (uint8_t move = 58; move <= 62; ++move) {
    for (Scenario sc : scenarios) {
      for (const Timing& tm : timings) {
        SCOPED_TRACE(testing::Message() << "move " << int(move) << ", " << movelab::ScenarioName(sc) << ", " << tm.ms
                                        << " ms" << (tm.spike >= 0 ? " with a 500 ms frame" : ""));
        RunOptions o;
        o.moveId = move;
        o.scenario = sc;
        o.frameMs = tm.ms;
        o.spikeFrame = tm.spike;
        o.holdSeconds = move == 59 ? 1.5f : 0.0f;
        // The captive's return shot flies as the shot pass would fly it.
        ReturnFlight flight;
        Trace t = Run(o, [&](int frame, CChara* m, CChara*) {
          flight.Step(m, 0.001f * float(frame + 1 == tm.spike ? 500 : tm.ms));
        });
        sweep.Check(t, move);
        movelab::Teardown();
      }
    }
  }
  sweep.ExpectEachSucceeded({58, 59, 60, 61, 62});
}

}  // namespace
