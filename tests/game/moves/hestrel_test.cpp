// Hestrel's moves 46-50 run through the real start operations against the dummy.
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

namespace {

const ::testing::Environment* const kWorld = ::testing::AddGlobalTestEnvironment(new movetest::MoveWorld());

class HestrelTest : public movetest::MoveTest {
 protected:
  static const CCharaData* Hestrel() { return movetest::FigureWithMoves({46, 47, 48, 49, 50}); }
  // Runs a move on fresh fighters; `each` sees the fighters after every frame.
  Trace Run(RunOptions o, std::function<void(CChara*, CChara*)> each = nullptr) {
    movelab::Fighters f = movelab::Setup(Hestrel(), o);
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

CVector3 TurnedY(const CVector3& v, float degrees) {
  CMatrix m;
  m.SetRotationY(degrees);
  return v.Transform(m);
}

const uint8_t kChargingVoice[3] = {23, 25, 27};
const uint8_t kShotType[3] = {70, 71, 72};

// Moves 46-48 fire only at full charge: released at 0.99 the voice is cut and the move ends on
// that frame with nothing fired and nothing counted; the charging voice plays once either way.
TEST_F(HestrelTest, ChargedOrNothing) {
  for (int slot = 0; slot < 3; ++slot) {
    for (bool full : {false, true}) {
      SCOPED_TRACE(testing::Message() << "move " << 46 + slot << (full ? ", full" : ", at 0.99"));
      RunOptions o;
      o.moveId = uint8_t(46 + slot);
      o.holdSeconds = 1.5f;
      float releasedAt = -1.0f;
      Trace t = Run(o, [&](CChara* m, CChara*) {
        if (!full && m->Status.MoveHeld && m->Status.MoveChargeTime > 0.99f) m->Status.MoveChargeTime = 0.99f;
        if (releasedAt < 0.0f && !m->Status.MoveHeld) releasedAt = movelab::Now();
      });
      EXPECT_TRUE(t.ended);
      EXPECT_TRUE(t.broken.empty()) << t.Text();
      EXPECT_EQ(t.Count("voice", kChargingVoice[slot]), 1);
      EXPECT_EQ(t.ShotCount(kShotType[slot]), full ? 1 : 0);
      EXPECT_EQ(t.Count("counter", slot), full ? 1 : 0);
      EXPECT_EQ(t.Count("stopvoice"), full ? 0 : 1);
      if (!full) {
        EXPECT_NEAR(t.seconds, releasedAt + 0.017f, 1e-3f) << "ends on the frame it sees the release";
      }
      movelab::Teardown();
    }
  }
}

// Moves 46, 47 and 50 aim at the target's body point, seen from bone point 0, when it lies
// less than 45 degrees off the facing, else along the facing.
TEST_F(HestrelTest, AimWithin45Degrees) {
  for (uint8_t move : {46, 47, 50}) {
    for (float degrees : {0.0f, 44.95f, 45.05f, -44.95f, -45.05f}) {
      SCOPED_TRACE(testing::Message() << "move " << int(move) << ", body point " << degrees << " degrees off");
      RunOptions o;
      o.moveId = move;
      o.holdSeconds = move == 50 ? 0.0f : 1.5f;
      Trace t = Run(o, [&](CChara* m, CChara* d) {
        // The dummy stands dead ahead, so facing it leaves the facing alone; its body point is
        // moved to the angle under test until its next pass, after the move's.
        d->HitSpherePositions[1] = mk::BonePoint(m, 0) + TurnedY(CVector3(0, 0, -20), degrees);
      });
      EXPECT_TRUE(t.ended);
      EXPECT_TRUE(t.broken.empty()) << t.Text();
      ASSERT_EQ(t.shots.size(), 1u);
      const bool aimed = std::fabs(degrees) < 45.0f;
      EXPECT_TRUE(NearVec(t.shots[0].direction, aimed ? TurnedY(CVector3(0, 0, -1), degrees) : CVector3(0, 0, -1),
                          1e-3f));
      EXPECT_EQ(t.shots[0].hasTarget, move != 47);
      movelab::Teardown();
    }
  }
}

// Move 47's trails: two effects 264, the second starting 0.16 s late, as the echo says.
TEST_F(HestrelTest, Move47SecondTrailStartsLate) {
  RunOptions o;
  o.moveId = 47;
  o.holdSeconds = 1.5f;
  Trace t = Run(o);
  EXPECT_TRUE(t.ended);
  std::vector<movelab::EffectRecord> trails;
  for (const movelab::EffectRecord& e : t.effects)
    if (e.id == 264) trails.push_back(e);
  ASSERT_EQ(trails.size(), 2u);
  EXPECT_EQ(trails[0].slot, 5);
  EXPECT_EQ(trails[0].startTime, 0.0f);
  EXPECT_EQ(trails[1].slot, 6);
  EXPECT_EQ(trails[1].startTime, -0.16f);
  EXPECT_EQ(trails[1].keep, 1);
}

// Move 48 needs its target on every frame: lost while charging or after the release, it ends
// with nothing fired; kept, the strike is placed on the target with its position as direction.
TEST_F(HestrelTest, Move48TargetLost) {
  enum Lost { kKept, kWhileCharging, kAfterRelease };
  for (Lost lost : {kKept, kWhileCharging, kAfterRelease}) {
    SCOPED_TRACE(lost == kKept ? "kept" : lost == kWhileCharging ? "lost while charging" : "lost after the release");
    RunOptions o;
    o.moveId = 48;
    o.holdSeconds = 1.5f;
    setup_ = [](CChara*, CChara* d) { d->Status.Position = CVector3(6, 0, -25); };
    float lostAt = -1.0f, releasedAt = -1.0f;
    Trace t = Run(o, [&](CChara* m, CChara*) {
      if (releasedAt < 0.0f && !m->Status.MoveHeld) releasedAt = movelab::Now();
      const bool now = (lost == kWhileCharging && m->Status.MoveHeld && movelab::Now() > 0.5f) ||
                       (lost == kAfterRelease && m->Status.MovePhase == 1);
      if (now && lostAt < 0.0f) {
        m->SetTarget(nullptr);
        lostAt = movelab::Now();
      }
    });
    setup_ = nullptr;
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    if (lost == kKept) {
      ASSERT_EQ(t.ShotCount(72), 1);
      EXPECT_TRUE(NearVec(t.shots[0].position, CVector3(6, 0, -25)));
      EXPECT_TRUE(NearVec(t.shots[0].direction, CVector3(6, 0, -25)));
      EXPECT_FALSE(t.shots[0].hasTarget);
      EXPECT_EQ(t.Count("counter", 2), 1);
    } else {
      EXPECT_EQ(t.ShotCount(72), 0);
      EXPECT_EQ(t.Count("counter"), 0);
      // Nothing more of the move after the loss: no glow, no voice, no darkening. The held
      // start runs the charge without ending it, so a loss while charging ends the move on
      // the release.
      for (const movelab::EffectRecord& e : t.effects) EXPECT_LT(e.time, lostAt + 1e-4f) << e.id;
      EXPECT_EQ(t.Count("voice", 28), lost == kWhileCharging ? 0 : 1);
      EXPECT_NEAR(t.seconds, (lost == kWhileCharging ? releasedAt : lostAt) + 0.017f, 1e-3f);
    }
    movelab::Teardown();
  }
}

// Move 49: phases of 2, 3.6, 4.6 and 6 s; the shot from the position + (-16, 0, 45) turned by
// pitch and yaw, along the facing, with the target.
TEST_F(HestrelTest, Move49PhaseTimes) {
  for (uint32_t ms : {1u, 17u, 34u}) {
    SCOPED_TRACE(testing::Message() << ms << " ms");
    RunOptions o;
    o.moveId = 49;
    o.frameMs = ms;
    setup_ = [](CChara* m, CChara*) {
      m->Status.Rotation = CVector3(10, 40, 0);
      m->Status.Position = CVector3(3, 0, 4);
    };
    Trace t = Run(o);
    setup_ = nullptr;
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    const float frame = 0.001f * float(ms) + 1e-3f;
    const float start = TimeOf(t, "phase", 0);
    float at = start;
    const float lengths[4] = {2.0f, 3.6f, 4.6f, 6.0f};
    for (int p = 1; p <= 4; ++p) {
      const float next = p < 4 ? TimeOf(t, "phase", p) : t.seconds;
      // A frame's rounding, and the phase clock's own float sum over up to 6000 frames.
      EXPECT_NEAR(next - at, lengths[p - 1], frame + 0.005f) << "phase " << p - 1;
      at = next;
    }
    ASSERT_EQ(t.ShotCount(73), 1);
    CMatrix turn;
    turn.SetRotationXY(CVector3(10, 40, 0));
    EXPECT_TRUE(NearVec(t.shots[0].position, CVector3(3, 0, 4) + CVector3(-16, 0, 45).Transform(turn), 1e-3f));
    EXPECT_TRUE(NearVec(t.shots[0].direction, CVector3(0, 0, -1).Transform(turn), 1e-3f));
    EXPECT_TRUE(t.shots[0].hasTarget);
    EXPECT_EQ(t.Count("counter", 3), 1);
    movelab::Teardown();
  }
}

// Move 50 caught on its first frame of waiting: held, its clock runs double, so the close-in
// starts 0.4 s after the catch (the partner's pose played through at once).
TEST_F(HestrelTest, Move50CaughtAtOnceMovesOnAfter04) {
  for (uint32_t ms : {1u, 17u}) {
    SCOPED_TRACE(testing::Message() << ms << " ms");
    RunOptions o;
    o.moveId = 50;
    o.frameMs = ms;
    o.scenario = Scenario::kCaptured;
    Trace t = Run(o, [&](CChara* m, CChara* d) {
      if (m->Status.GrabPartner) d->AnimTime = d->GetAnimationLength();
    });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    const float caught = TimeOf(t, "link", 1);
    ASSERT_GT(caught, 0.0f);
    // The shot is fired on phase 0's last frame and catches before phase 1's first.
    EXPECT_NEAR(caught, TimeOf(t, "phase", 1), 1e-4f) << "caught on the first wait frame";
    EXPECT_NEAR(TimeOf(t, "phase", 2) - caught, 0.4f, 0.001f * float(ms) + 1e-3f);
    EXPECT_EQ(t.Count("counter", 4), 1);
    movelab::Teardown();
  }
}

// Move 50's blows: damage-free, each flash on hit sphere draw % 7, the last sphere when the
// draw is past the partner's count, none at all for a partner without spheres; then shot 100
// at the partner's chest, the closing hit of 400, and the success 0.8 s later.
TEST_F(HestrelTest, Move50Blows) {
  for (uint8_t spheres : {0, 3, 7}) {
    SCOPED_TRACE(testing::Message() << int(spheres) << " hit spheres");
    RunOptions o;
    o.moveId = 50;
    o.scenario = Scenario::kCaptured;
    // Pairs of draws per blow: the pose, then the sphere (13 % 7 = 6, 9 % 7 = 2).
    for (int i = 0; i < 100; ++i) {
      movelab::ScriptedRandom().push_back(i);
      movelab::ScriptedRandom().push_back(i % 2 ? 9 : 13);
    }
    setup_ = [&](CChara*, CChara* d) { d->HitSphereCount = spheres; };
    float lifeInBlows = -1.0f;
    Trace t = Run(o, [&](CChara* m, CChara* d) {
      if (m->Status.MovePhase != 4) return;
      lifeInBlows = d->Status.Life;
      // Sphere i marked at (100 + i, 0, 0) until the dummy's next pass, after the move's.
      for (int i = 0; i < 7; ++i) d->HitSpherePositions[i] = CVector3(100.0f + float(i), 0, 0);
    });
    movelab::ScriptedRandom().clear();
    setup_ = nullptr;
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    std::vector<movelab::EffectRecord> flashes;
    for (const movelab::EffectRecord& e : t.effects)
      if (e.id == 7) flashes.push_back(e);
    const int blows = t.Count("sound", 21);
    EXPECT_GE(blows, 32);
    EXPECT_LE(blows, 34);
    EXPECT_EQ(int(flashes.size()), spheres ? blows : 0);
    // The first blow comes on phase 4's first frame, before the markers are set.
    for (size_t i = 1; i < flashes.size(); ++i) {
      const int draw = i % 2 ? 2 : 6;
      const int sphere = draw < spheres ? draw : spheres - 1;
      EXPECT_TRUE(NearVec(flashes[i].position, CVector3(100.0f + float(sphere), 0, 0))) << i;
    }
    EXPECT_EQ(lifeInBlows, float(dummy_->MaxLife)) << "the blows deal no damage";
    EXPECT_EQ(dummy_->Status.Life, float(dummy_->MaxLife - 400));
    EXPECT_EQ(t.ShotCount(100), 1);
    EXPECT_FALSE(t.shots.back().hasDirection);
    EXPECT_EQ(t.shots.back().power, 200.0f);
    EXPECT_NEAR(t.seconds - TimeOf(t, "phase", 5), 0.8f, 0.018f);
    EXPECT_EQ(t.Count("counter", 4), 1);
    movelab::Teardown();
  }
}

// Move 50's flash comes with the frame the screen turns fully dark, and never when it was
// dark already.
TEST_F(HestrelTest, Move50FlashOnlyWhenTheDarkeningFills) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "already dark" : "darkening");
    RunOptions o;
    o.moveId = 50;
    setup_ = [&](CChara* m, CChara*) {
      if (dark) m->Status.EventCamera.DarkenAlpha = 192;
    };
    float flashAt = -1.0f, darkAt = -1.0f;
    Trace t = Run(o, [&](CChara* m, CChara*) {
      if (darkAt < 0.0f && m->Status.EventCamera.DarkenAlpha == 192) darkAt = movelab::Now();
    });
    for (const movelab::EffectRecord& e : t.effects)
      if (e.id == 32 && flashAt < 0.0f) flashAt = e.time;
    setup_ = nullptr;
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    EXPECT_EQ(t.EffectCount(32), dark ? 0 : 1);
    EXPECT_EQ(t.Count("sound", 51), dark ? 0 : 1);
    if (!dark) {
      EXPECT_EQ(flashAt, darkAt);
    }
    movelab::Teardown();
  }
}

// Every move in every scenario at 1, 17 and 34 ms frames and with one 500 ms frame ends within
// 60 s of game time and leaves both fighters clean.
TEST_F(HestrelTest, EveryMoveEndsClean) {
  movetest::SweepColumn sweep;
  const Scenario scenarios[] = {Scenario::kNone, Scenario::kTarget, Scenario::kCaptured, Scenario::kCancelled};
  struct Timing {
    uint32_t ms;
    int spike;
  } timings[] = {{1, -1}, {17, -1}, {34, -1}, {17, 20}};
  for (uint8_t move = 46; move <= 50; ++move) {
    for (Scenario s : scenarios) {
      for (const Timing& tm : timings) {
        for (float hold : {0.5f, 1.5f}) {
          if (move >= 49 && hold > 1.0f) continue;
          SCOPED_TRACE(testing::Message() << "move " << int(move) << ", " << movelab::ScenarioName(s) << ", "
                                          << tm.ms << " ms" << (tm.spike >= 0 ? " with a 500 ms frame" : "")
                                          << ", held " << hold);
          RunOptions o;
          o.moveId = move;
          o.scenario = s;
          o.frameMs = tm.ms;
          o.spikeFrame = tm.spike;
          o.holdSeconds = move <= 48 ? hold : 0.0f;
          Trace t = Run(o);
          sweep.Check(t, move);
          movelab::Teardown();
        }
      }
    }
  }
  sweep.ExpectEachSucceeded({46, 47, 48, 49, 50});
}

}  // namespace
