// Skrell's moves 51 and 52 on the roster's own Skrell (chara-table entry 10), run through the
// real start operations against the dummy.
#include <cmath>
#include <utility>
#include <vector>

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

// Skrell, Velissex and its finisher form.
const bool kWorld = movetest::UseRosterWorld({10, 13, 16});

constexpr int kSkrell = 10;

class SkrellTest : public movetest::FigureMoveTest {
 protected:
  const CCharaData* Figure() override { return movetest::LoadedRosterEntry(kSkrell); }
};

std::vector<float> SoundTimes(const Trace& t, int sound) {
  std::vector<float> out;
  for (const movelab::Event& e : t.events)
    if (e.what == "sound" && e.a == sound) out.push_back(e.time);
  return out;
}

// Puts the dummy's body point on the mover's grabbing hand (sphere group 4), still.
void IntoTheGrab(CChara* m, CChara* d) {
  for (uint8_t i = 0; i < m->HitSphereCount; ++i)
    if (m->HitSpheres[i].Group & 4) {
      d->Status.Position += m->HitSpherePositions[i] - mk::HitSphere(d, 1);
      d->UpdateBoneFrames();
      d->UpdateBoneFrames();
      return;
    }
}

// Move 51 grabbing half a second into the dash, through the melee test: six blows at motion
// times 0.8 to 2.05 s, the fighter held at the captive's radius - 0.8, no damage before the
// sixth, which hits for 50 with hit type 10 from the front and 11 from behind; the counter
// 0.6 s after the link is gone.
TEST_F(SkrellTest, Move51GrabAndBlows) {
  for (bool behind : {false, true}) {
    SCOPED_TRACE(behind ? "from behind" : "from the front");
    RunOptions o;
    o.moveId = 51;
    setup_ = [&](CChara*, CChara* d) {
      if (behind) d->Status.Rotation.y = 0.0f;
    };
    float grabbedAfter = -1.0f;
    float lifeWhileHeld = -1.0f;
    bool armed = false, heldOff = true;
    int reaction = -1;
    // The motion time on the frame before and the frame on which each blow fell.
    std::vector<std::pair<float, float>> blowAt;
    float motionBefore = 0.0f;
    Trace t = Run(o, [&](int, CChara* m, CChara* d) {
      const CharaStatus& s = m->Status;
      if (s.MovePhase == 2 && m->Animation == m->Motion[69])
        while (blowAt.size() < s.MoveOnce) blowAt.push_back({motionBefore, m->AnimTime});
      motionBefore = m->Animation == m->Motion[69] ? m->AnimTime : 0.0f;
      if (s.MovePhase == 1 && s.ActionState == 13 && !s.GrabPartner) {
        armed = armed || (s.AttackSpheres == 4 && s.AttackHitType == 15 && s.AttackDamage == 0 &&
                          s.AttackIndex == 14 && s.AttackKnock == 0.0f);
        if (s.MoveTimer >= 0.5f) IntoTheGrab(m, d);
      }
      if (s.GrabPartner && grabbedAfter < 0.0f) grabbedAfter = s.MoveTimer;
      if (s.MovePhase == 2 && s.GrabPartner) {
        lifeWhileHeld = d->Status.Life;
        const float apart = (d->Status.Position - s.Position).Length();
        // From the first combo frame on (the camera clock runs), not the frame of the grab.
        if (s.MoveTimer2 > 0.0f) heldOff = heldOff && std::fabs(apart - std::fabs(d->Radius - 0.8f)) < 1e-3f;
      }
      if (reaction < 0 && d->Status.Life < float(d->MaxLife)) reaction = d->Status.ReactionKind;
    });
    setup_ = nullptr;
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    EXPECT_TRUE(armed);
    EXPECT_NEAR(grabbedAfter, 0.5f, 0.035f) << t.Text();
    EXPECT_TRUE(heldOff);
    const float start = TimeOf(t, "phase", 2);
    ASSERT_GT(start, 0.0f) << t.Text();
    const std::vector<float> light = SoundTimes(t, 21), heavy = SoundTimes(t, 22);
    ASSERT_EQ(light.size(), 5u) << t.Text();
    ASSERT_EQ(heavy.size(), 1u) << t.Text();
    const float times[6] = {0.8f, 1.05f, 1.3f, 1.55f, 1.8f, 2.05f};
    for (int i = 0; i < 6; ++i) {
      const float at = (i < 5 ? light[size_t(i)] : heavy[0]) - start;
      EXPECT_GE(at, times[i] - 1e-3f) << "blow " << i + 1;
      EXPECT_LT(at, times[i] + 0.017f + 1e-3f) << "blow " << i + 1;
    }
    // Each blow on the frame on which the combo motion reaches its time.
    ASSERT_EQ(blowAt.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_LT(blowAt[i].first, times[i]) << "blow " << i + 1;
      EXPECT_GE(blowAt[i].second, times[i]) << "blow " << i + 1;
    }
    EXPECT_EQ(t.EffectCount(8), 6);
    EXPECT_EQ(lifeWhileHeld, float(dummy_->MaxLife)) << "blows 1-5 deal no damage";
    EXPECT_EQ(dummy_->Status.Life, float(dummy_->MaxLife - mk::ScaledDamage(dummy_, 50, mover_)));
    EXPECT_EQ(reaction, behind ? 11 : 10);
    const movelab::Event* counter = t.First("counter", 0);
    ASSERT_TRUE(counter);
    EXPECT_NEAR(counter->time - heavy[0], 0.6f, 0.02f);
    movelab::Teardown();
  }
}

// A grab on the frame the dash reaches 1 s is ignored: the move is over on the next frame,
// nothing counted, and the opponent is free (not held, no link) and can be hit again.
TEST_F(SkrellTest, Move51GrabOnTheLastDashFrameIsLetGo) {
  for (bool onTime : {true, false}) {
    SCOPED_TRACE(onTime ? "grab on the 1 s frame" : "grab one frame before");
    RunOptions o;
    o.moveId = 51;
    int grabFrame = -1;
    bool freeAfter = false;
    Trace t = Run(o, [&](int frame, CChara* m, CChara* d) {
      const CharaStatus& s = m->Status;
      const float limit = onTime ? 1.0f : 1.0f - 0.017f;
      if (grabFrame < 0 && s.MovePhase == 1 && s.MoveTimer >= limit - 1e-4f) {
        // As the battle's melee pass would on this frame.
        const CVector3 toward = (d->Status.Position - s.Position).Normalized();
        d->StartHitReaction(0, 0.0f, &toward, 15, m, 0);
        grabFrame = frame;
      } else if (grabFrame >= 0 && frame == grabFrame + 1) {
        freeAfter = s.ActionState == 0 && !s.GrabPartner && !d->Status.GrabPartner && d->Status.ActionState != 15 &&
                    d->IsHittable();
      }
    });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    ASSERT_GE(grabFrame, 0);
    if (onTime) {
      EXPECT_EQ(t.frames, grabFrame + 2) << "over on the next frame";
      EXPECT_TRUE(freeAfter);
      EXPECT_EQ(t.Count("counter"), 0);
      EXPECT_EQ(t.EffectCount(8), 0);
    } else {
      EXPECT_EQ(t.Count("counter", 0), 1);
      EXPECT_EQ(t.EffectCount(8), 6);
    }
    movelab::Teardown();
  }
}

// Move 52 released at once fires shot 4 with speed 0 and holds phase 3 for 1 s; at full charge
// speed 1 and 3 s. The shot leaves bone point 0 toward the target's body point.
TEST_F(SkrellTest, Move52ChargeSetsSpeedAndLength) {
  for (float hold : {0.0f, 2.0f}) {
    SCOPED_TRACE(testing::Message() << "held " << hold << " s");
    RunOptions o;
    o.moveId = 52;
    o.holdSeconds = hold;
    CVector3 body;
    Trace t = Run(o, [&](int, CChara*, CChara* d) { body = mk::BodyPoint(d); });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    ASSERT_EQ(t.ShotCount(4), 1) << t.Text();
    const float charge = hold > 0.0f ? 1.0f : 0.0f;
    EXPECT_EQ(t.shots[0].power, charge);
    EXPECT_FALSE(t.shots[0].hasTarget);
    EXPECT_TRUE(NearVec(t.shots[0].direction, (body - t.shots[0].position).Normalized(), 2e-2f));
    EXPECT_NEAR(TimeOf(t, "phase", 4) - TimeOf(t, "phase", 3), 2.0f * charge + 1.0f, 0.02f);
    EXPECT_NEAR(t.seconds - TimeOf(t, "phase", 4), 0.6f, 0.02f);
    EXPECT_EQ(t.Count("counter", 1), 1);
    movelab::Teardown();
  }
}

// Both moves in every scenario at 1, 17 and 34 ms frames and with one 500 ms frame, at
// power-up levels 0 and 3, end within 60 s of game time and leave both fighters clean.
TEST_F(SkrellTest, EveryMoveEndsClean) {
  movetest::SweepColumn sweep;
  const Scenario scenarios[] = {Scenario::kNone, Scenario::kTarget, Scenario::kCaptured, Scenario::kCancelled};
  struct Timing {
    uint32_t ms;
    int spike;
  } timings[] = {{1, -1}, {17, -1}, {34, -1}, {17, 20}};
  for (uint8_t move : {51, 52}) {
    for (Scenario s : scenarios) {
      for (const Timing& tm : timings) {
        for (uint8_t level : {0, 3}) {
          SCOPED_TRACE(testing::Message() << "move " << int(move) << ", " << movelab::ScenarioName(s) << ", " << tm.ms
                                          << " ms" << (tm.spike >= 0 ? " with a 500 ms frame" : "") << ", level "
                                          << int(level));
          RunOptions o;
          o.moveId = move;
          o.scenario = s;
          o.frameMs = tm.ms;
          o.spikeFrame = tm.spike;
          o.holdSeconds = move == 52 ? 0.5f : 0.0f;
          setup_ = [&](CChara* m, CChara*) {
            m->Status.PowerUpLevel = level;
            m->Status.PowerUpTime = level ? 100.0f : 0.0f;
          };
          Trace t = Run(o);
          setup_ = nullptr;
          sweep.Check(t, move);
          movelab::Teardown();
        }
      }
    }
  }
  sweep.ExpectEachSucceeded({51, 52});
}

}  // namespace
