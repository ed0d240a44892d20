// Dravik's moves 10-14 run through the real start operations against the dummy, on the
// runner's figure.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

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

class DravikTest : public movetest::FigureMoveTest {
 protected:
  // The runner's figure with Dravik's slots as the roster has them (charged at 1 a second),
  // and a sphere of the field's attack group on the left forearm.
  const CCharaData* Dravik() {
    static CCharaData def;
    static std::vector<HitSphereDef> spheres;
    if (spheres.empty()) {
      def = *movetest::FigureWithMoves({10, 11, 12, 13, 14});
      MoveSlot* slots[3] = {&def.NormalSlot[0], &def.NormalSlot[1], &def.NormalSlot[2]};
      const uint8_t kinds[3] = {2, 2, 4};
      for (int i = 0; i < 3; ++i) slots[i]->ChargeKind = kinds[i];
      spheres.assign(def.HitSpheres, def.HitSpheres + def.HitSphereCount);
      spheres[4].Group = 4;
      def.HitSpheres = spheres.data();
    }
    return &def;
  }
  const CCharaData* Figure() override { return Dravik(); }
};

// Moves 10-12 released below full charge: the voice stopped (echoed), the move over on the
// next frame, nothing cast, no counter; the charging voice once. At full charge: the cast.
TEST_F(DravikTest, AllOrNothing) {
  struct Row {
    uint8_t move;
    int16_t sparks;
    uint8_t chargingVoice, castVoice;
    int16_t castEffect;
  } rows[] = {{10, 19, 23, 24, 214}, {11, 19, 26, 27, 206}, {12, 20, 28, 29, 218}};
  for (const Row& r : rows) {
    for (float hold : {0.4f, 1.6f}) {
      SCOPED_TRACE(testing::Message() << "move " << int(r.move) << ", held " << hold);
      RunOptions o;
      o.moveId = r.move;
      o.holdSeconds = hold;
      float released = -1.0f;
      Trace t = Run(o, [&](int, CChara* m, CChara*) {
        if (released < 0.0f && m->Status.ActionState == 13) released = movelab::Now();
      });
      EXPECT_TRUE(t.ended);
      EXPECT_TRUE(t.broken.empty()) << t.Text();
      EXPECT_EQ(t.Count("voice", r.chargingVoice), 1);
      EXPECT_GT(t.EffectCount(r.sparks), 0);
      const bool full = hold > 1.2f;
      if (!full) {
        EXPECT_EQ(t.Count("stopvoice"), 1);
        EXPECT_NEAR(t.seconds - released, 0.017f, 0.001f);
        EXPECT_TRUE(t.shots.empty());
        EXPECT_EQ(t.Count("voice", r.castVoice), 0);
        EXPECT_EQ(t.EffectCount(r.castEffect), 0);
        EXPECT_EQ(t.Count("counter"), 0);
      } else {
        EXPECT_EQ(t.Count("voice", r.castVoice), 1);
        EXPECT_EQ(t.EffectCount(r.castEffect), r.move == 11 ? 3 : 1);
        EXPECT_EQ(t.Count("counter", r.move - 10), 1);
      }
      movelab::Teardown();
    }
  }
}

// Move 10: the bolt from bone point 1, aimed from there within 45 degrees, kept. Move 11: the
// three rings in slots 5-7 start 0, 0.15 and 0.3 s late (echoed with those start times); its
// shot flies along the facing and is not kept.
TEST_F(DravikTest, BoltAndBlast) {
  for (uint8_t move : {10, 11}) {
    SCOPED_TRACE(int(move));
    RunOptions o;
    o.moveId = move;
    o.holdSeconds = 1.6f;
    // Off to the side and above, but within the cone: the bolt is aimed at it, the blast not.
    setup_ = [](CChara*, CChara* d) { d->Status.Position = CVector3(6, 5, -30); };
    CVector3 hand, facing, body;
    bool kept = false;
    Trace t = Run(o, [&](int, CChara* m, CChara* d) {
      if (m->Status.MovePhase == 1) {
        hand = mk::BonePoint(m, 1);
        facing = mk::Facing(m);
        body = mk::BodyPoint(d);
      }
      if (m->Status.MovePhase == 2) kept = m->Status.HeldShots[0] != nullptr;
    });
    setup_ = nullptr;
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    ASSERT_EQ(t.shots.size(), 1u);
    const movelab::ShotRecord& s = t.shots[0];
    EXPECT_EQ(s.type, move == 10 ? 54 : 55);
    EXPECT_TRUE(s.hasTarget);
    EXPECT_EQ(kept, move == 10);
    if (move == 10) {
      EXPECT_TRUE(NearVec(s.position, hand, 1e-3f));
      EXPECT_TRUE(NearVec(s.direction, (body - hand).Normalized(), 1e-3f));
    } else {
      EXPECT_TRUE(NearVec(s.direction, facing, 1e-4f));
      std::vector<const movelab::EffectRecord*> rings;
      for (const movelab::EffectRecord& e : t.effects)
        if (e.id == 206) rings.push_back(&e);
      ASSERT_EQ(rings.size(), 3u);
      for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rings[i]->slot, 5 + i);
        EXPECT_FLOAT_EQ(rings[i]->startTime, -0.15f * float(i));
        EXPECT_EQ(rings[i]->keep, 1);
        EXPECT_EQ(rings[i]->positionSelector, 6);
      }
    }
    movelab::Teardown();
  }
}

// Moves the dummy so that its chest sphere sits on the field's sphere (group 4), still.
void IntoField(CChara* m, CChara* d) {
  for (uint8_t i = 0; i < m->HitSphereCount; ++i) {
    if (!(m->HitSpheres[i].Group & 4)) continue;
    d->Status.Position += m->HitSpherePositions[i] - mk::HitSphere(d, 1);
    d->UpdateBoneFrames();
    d->UpdateBoneFrames();
    return;
  }
  ADD_FAILURE() << "no sphere in group 4";
}

// Move 12: the field hits only in variant 0 and only while it lasts (1.2 s); a bind of 30,
// once. The tick slows a slide by 2.3 x the speed for it.
TEST_F(DravikTest, Move12Field) {
  struct Row {
    uint8_t variant;
    bool late;  // the dummy comes into the field only after it is over
    bool hit;
  } rows[] = {{0, false, true}, {1, false, false}, {0, true, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "variant " << int(r.variant) << (r.late ? ", late" : ""));
    RunOptions o;
    o.moveId = 12;
    o.holdSeconds = 1.6f;
    setup_ = [&](CChara* m, CChara*) { m->NormalSlot[2].Variant = r.variant; };
    float fieldFrom = -1.0f, fieldTo = -1.0f, hitAt = -1.0f;
    float slideBefore = -1.0f, slideAfter = -1.0f;
    Trace t = Run(o, [&](int, CChara* m, CChara* d) {
      const CharaStatus& s = m->Status;
      if (s.MovePhase == 2 && fieldFrom < 0.0f) fieldFrom = movelab::Now();
      if (s.MovePhase == 2 && s.ActionState == 13) fieldTo = movelab::Now();
      if (hitAt < 0.0f && d->Status.Life < float(d->MaxLife)) hitAt = movelab::Now();
      // The dummy stands in the field's sphere from the start, or comes only once it is over.
      if (!r.late && d->Status.ActionState == 0) IntoField(m, d);
      // A slide in the field's phase.
      if (s.MovePhase == 2 && s.ActionState == 13 && slideBefore < 0.0f) {
        m->Status.Momentum = CVector3(0, 0, 50);
        slideBefore = 50.0f;
      } else if (slideBefore > 0.0f && slideAfter < 0.0f) {
        slideAfter = m->Status.Momentum.Length();
      }
    });
    setup_ = nullptr;
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    EXPECT_NEAR(fieldTo - fieldFrom, 1.2f, 0.035f);
    if (r.hit) {
      ASSERT_GE(hitAt, 0.0f);
      EXPECT_GE(hitAt, fieldFrom);
      EXPECT_LE(hitAt, fieldTo + 0.001f);
      // Once: 30, halved as every hit on a bound fighter is, its own included.
      EXPECT_EQ(dummy_->Status.Life, float(dummy_->MaxLife - 15));
      EXPECT_EQ(dummy_->Status.ReactionKind, 12);
    } else {
      EXPECT_EQ(dummy_->Status.Life, float(dummy_->MaxLife));
    }
    if (r.late) {
      IntoField(mover_, dummy_);
      EXPECT_EQ(mover_->TestMeleeHit(dummy_), 0);
      EXPECT_EQ(dummy_->Status.Life, float(dummy_->MaxLife));
    }
    EXPECT_NEAR(slideBefore - slideAfter, mover_->MoveSpeed * 2.3f * 0.017f, 1e-3f);
    EXPECT_EQ(t.Count("counter", 2), 1);
    movelab::Teardown();
  }
}

// Move 13: 14.7 s of incantation whose camera cuts at 1.8 and 10.3 s, effect 220 from 2.5 s,
// then the beam (type 56, aimed, no target) and 1.7 s of shake.
TEST_F(DravikTest, Move13Incantation) {
  RunOptions o;
  o.moveId = 13;
  std::vector<std::pair<float, CVector3>> eyes;
  Trace t = Run(o, [&](int, CChara* m, CChara*) {
    if (m->Status.MovePhase == 0 && m->Status.EventCamera.Active)
      eyes.emplace_back(movelab::Now(), m->Status.EventCamera.Eye);
  });
  EXPECT_TRUE(t.ended);
  EXPECT_TRUE(t.broken.empty()) << t.Text();
  EXPECT_NEAR(TimeOf(t, "phase", 1) - TimeOf(t, "phase", 0), 14.7f, 0.035f);
  // The two largest steps of the eye are the cuts.
  std::vector<std::pair<float, float>> steps;
  for (size_t i = 1; i < eyes.size(); ++i)
    steps.emplace_back((eyes[i].second - eyes[i - 1].second).Length(), eyes[i].first);
  std::sort(steps.rbegin(), steps.rend());
  ASSERT_GE(steps.size(), 3u);
  std::vector<float> cuts = {steps[0].second - TimeOf(t, "phase", 0), steps[1].second - TimeOf(t, "phase", 0)};
  std::sort(cuts.begin(), cuts.end());
  EXPECT_NEAR(cuts[0], 1.8f, 0.035f);
  EXPECT_NEAR(cuts[1], 10.3f, 0.035f);
  EXPECT_GT(steps[1].first, 5.0f * steps[2].first);
  const movelab::EffectRecord* glow = nullptr;
  for (const movelab::EffectRecord& e : t.effects)
    if (e.id == 220 && e.slot == 6) glow = &e;
  ASSERT_TRUE(glow);
  EXPECT_NEAR(glow->time - TimeOf(t, "phase", 0), 2.5f, 0.035f);
  ASSERT_EQ(t.ShotCount(56), 1);
  EXPECT_FALSE(t.shots[0].hasTarget);
  EXPECT_NEAR(TimeOf(t, "phase", 3) - TimeOf(t, "phase", 2), 1.7f, 0.035f);
  EXPECT_EQ(t.Count("counter", 3), 1);
}

// Move 14: the captive fades out at 2/s, is set behind the fighter, fades in at 4/s; the
// closing hit of 400 with no recoil.
TEST_F(DravikTest, Move14Finisher) {
  RunOptions o;
  o.moveId = 14;
  o.scenario = Scenario::kCaptured;
  float fadeOutFrom = -1.0f, fadedOut = -1.0f, fadeInFrom = -1.0f, fadedIn = -1.0f;
  bool placed = false;
  uint8_t lastMotion = 255;
  Trace t = Run(o, [&](int, CChara* m, CChara* d) {
    const CharaStatus& s = m->Status;
    const float now = movelab::Now();
    if (s.MovePhase == 5) {
      const float op = d->Status.Opacity;
      if (fadeOutFrom < 0.0f && op < 1.0f) fadeOutFrom = now - (1.0f - op) / 2.0f;
      if (fadedOut < 0.0f && op == 0.0f) fadedOut = now;
      if (fadedOut >= 0.0f && fadeInFrom < 0.0f && op > 0.0f) fadeInFrom = now - op / 4.0f;
      if (fadeInFrom >= 0.0f && fadedIn < 0.0f && op == 1.0f) fadedIn = now;
      if (m->Animation == m->Motion[88] && lastMotion != m->Motion[88]) {
        const CVector3 behind =
            s.Position + mk::Turned(m, CVector3(1, 0, d->Radius + m->Radius + 2.0f));
        placed = NearVec(d->Status.Position, behind, 1e-3f);
      }
    }
    lastMotion = m->Animation;
  });
  EXPECT_TRUE(t.ended);
  EXPECT_TRUE(t.broken.empty()) << t.Text();
  for (int p = 0; p <= 7; ++p) EXPECT_EQ(t.Count("phase", p), 1) << p;
  EXPECT_NEAR(fadedOut - fadeOutFrom, 0.5f, 0.035f);
  EXPECT_NEAR(fadedIn - fadeInFrom, 0.25f, 0.035f);
  EXPECT_TRUE(placed);
  EXPECT_EQ(t.Count("counter", 4), 1);
  EXPECT_EQ(dummy_->Status.Life, float(dummy_->MaxLife - 400));
  EXPECT_EQ(mover_->Status.Life, float(mover_->MaxLife));
}

// Move 14 cancelled while its captive is faded out: the captive is let go visible and
// hittable.
TEST_F(DravikTest, Move14CancelledWhileFaded) {
  RunOptions o;
  o.moveId = 14;
  o.scenario = Scenario::kCaptured;
  bool cancelled = false;
  Trace t = Run(o, [&](int, CChara* m, CChara* d) {
    if (!cancelled && m->Status.MovePhase == 5 && d->Status.Opacity < 0.1f) {
      cancelled = true;
      const CVector3 back(0, 0, 1);
      m->StartHitReaction(10, 10.0f, &back, 5, nullptr, 0);
    }
  });
  ASSERT_TRUE(cancelled);
  EXPECT_TRUE(t.ended);
  EXPECT_TRUE(t.broken.empty()) << t.Text();
  EXPECT_EQ(dummy_->Status.Opacity, 1.0f);
  EXPECT_NE(dummy_->Status.ActionState, 15);
  EXPECT_TRUE(dummy_->IsVulnerable());
  EXPECT_EQ(t.Count("counter"), 0);
}

// Every move in every scenario at 1, 17 and 34 ms frames and with one 500 ms frame ends within
// 60 s of game time and leaves both fighters clean.
TEST_F(DravikTest, EveryMoveEndsClean) {
  movetest::SweepColumn sweep;
  const Scenario scenarios[] = {Scenario::kNone, Scenario::kTarget, Scenario::kCaptured, Scenario::kCancelled};
  struct Timing {
    uint32_t ms;
    int spike;
  } timings[] = {{1, -1}, {17, -1}, {34, -1}, {17, 20}};
  for (uint8_t move = 10; move <= 14; ++move) {
    for (Scenario s : scenarios) {
      for (const Timing& tm : timings) {
        SCOPED_TRACE(testing::Message() << "move " << int(move) << ", " << movelab::ScenarioName(s) << ", " << tm.ms
                                        << " ms" << (tm.spike >= 0 ? " with a 500 ms frame" : ""));
        RunOptions o;
        o.moveId = move;
        o.scenario = s;
        o.frameMs = tm.ms;
        o.spikeFrame = tm.spike;
        o.holdSeconds = move <= 12 ? 1.6f : 0.0f;
        o.cancelPhase = 1;
        Trace t = Run(o);
        sweep.Check(t, move);
        movelab::Teardown();
      }
    }
  }
  sweep.ExpectEachSucceeded({10, 11, 12, 13, 14});
}

}  // namespace
