// Velissex's moves 63-67 on the roster's own Velissex (chara-table entry 13, its finisher form
// 16), run through the real start operations against the dummy.
#include <cmath>
#include <set>
#include <vector>

#include "game/battle/shot.h"
#include "game/battle/stage.h"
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

constexpr int kVelissex = 13;

class VelissexTest : public movetest::FigureMoveTest {
 protected:
  void TearDown() override {
    SetCurrentStage(nullptr);
    FigureMoveTest::TearDown();
  }
  const CCharaData* Figure() override { return figure_ ? figure_ : movetest::LoadedRosterEntry(kVelissex); }
  // Entry 13 with `units` remote units (the first four's records repeated).
  const CCharaData* WithUnits(uint8_t units) {
    static CCharaData def;
    static std::vector<RemoteUnitDef> defs;
    const CCharaData* own = movetest::LoadedRosterEntry(kVelissex);
    def = *own;
    defs.assign(units, RemoteUnitDef{});
    for (uint8_t i = 0; i < units; ++i) defs[i] = own->RemoteUnitDefs[i % own->RemoteUnitCount];
    def.RemoteUnitCount = units;
    def.RemoteUnitDefs = defs.data();
    return &def;
  }
  static void Level(CChara* m, uint8_t level) {
    m->Status.PowerUpLevel = level;
    m->Status.PowerUpTime = level ? 100.0f : 0.0f;
  }
  const CCharaData* figure_ = nullptr;
};

int UnitsOrdered(const CChara* c, uint8_t order) {
  int n = 0;
  for (uint8_t i = 0; c->Status.RemoteUnits && i < c->RemoteUnitCount; ++i) n += c->Status.RemoteUnits[i].Order == order;
  return n;
}

// The unit orders of `order` the run echoed, in the order they went out.
std::vector<movelab::Event> Echoed(const Trace& t, int order) {
  std::vector<movelab::Event> out;
  for (const movelab::Event& e : t.events)
    if (e.what == "unitorder" && e.b == order) out.push_back(e);
  return out;
}

CVector3 AboutY(const CVector3& v, float degrees) {
  CMatrix m;
  m.SetRotationY(degrees);
  return v.Transform(m);
}

// Move 63: the cartridge vents first and only then does the held part become part 2; the dash
// hits the dummy once for 80 (damage scaled as the fighter's hits are); part 0 at the end.
TEST_F(VelissexTest, Move63CartridgeDashAndPartBack) {
  RunOptions o;
  o.moveId = 63;
  o.distance = 12.0f;
  bool partTwoWhileVenting = false;
  float ventedAt = -1.0f, partTwoAt = -1.0f;
  int partAfterDash = -1;
  std::set<uint8_t> masks;
  Trace t = Run(o, [&](int, CChara* m, CChara* d) {
    const CharaStatus& s = m->Status;
    if (s.PartAnimation == 1 && ventedAt < 0.0f) ventedAt = movelab::Now();
    if (s.HeldPart == 2 && partTwoAt < 0.0f) partTwoAt = movelab::Now();
    partTwoWhileVenting = partTwoWhileVenting || (s.HeldPart == 2 && s.PartAnimation == 1);
    if (s.MovePhase == 2 && s.ActionState == 13) partAfterDash = s.HeldPart;
    if (s.MovePhase != 1 || s.ActionState != 13 || s.MoveTimer <= 0.0f) return;
    masks.insert(s.AttackSpheres);
    // The dummy stays on the dashing hand for the whole dash: the attack hits it once.
    for (uint8_t i = 0; i < m->HitSphereCount; ++i)
      if (m->HitSpheres[i].Group & 7) {
        d->Status.Position += m->HitSpherePositions[i] - mk::HitSphere(d, 1);
        d->UpdateBoneFrames();
        d->UpdateBoneFrames();
        break;
      }
  });
  EXPECT_TRUE(t.ended);
  EXPECT_TRUE(t.broken.empty()) << t.Text();
  ASSERT_GT(ventedAt, 0.0f);
  ASSERT_GT(partTwoAt, ventedAt) << t.Text();
  EXPECT_FALSE(partTwoWhileVenting);
  EXPECT_EQ(partAfterDash, 0);
  EXPECT_EQ(masks, std::set<uint8_t>({7}));
  EXPECT_EQ(t.Count("hit", 1), 1) << t.Text();
  EXPECT_EQ(dummy_->Status.Life, float(dummy_->MaxLife - mk::ScaledDamage(dummy_, 80, mover_)));
  EXPECT_NEAR(TimeOf(t, "phase", 2) - TimeOf(t, "phase", 1), 1.0f, 0.02f);
  EXPECT_EQ(t.Count("counter", 0), 1);
}

// Move 64 by level: the wind-up of 0.9 s (1.4 s at level 3), the shot's speed 0.3 x level, the
// beam's 1.5, 3, 3.5 or 4 s, the level-3 voices and effects and more cartridges.
TEST_F(VelissexTest, Move64ByLevel) {
  const float beam[4] = {1.5f, 3.0f, 3.5f, 4.0f};
  for (uint8_t level = 0; level <= 3; ++level) {
    SCOPED_TRACE(testing::Message() << "level " << int(level));
    RunOptions o;
    o.moveId = 64;
    setup_ = [&](CChara* m, CChara*) { Level(m, level); };
    Trace t = Run(o);
    setup_ = nullptr;
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    ASSERT_EQ(t.ShotCount(93), 1);
    const bool full = level == 3;
    EXPECT_NEAR(t.shots[0].power, 0.3f * float(level), 1e-5f);
    EXPECT_NEAR(t.shots[0].time - TimeOf(t, "phase", 0), full ? 1.4f : 0.9f, 0.02f);
    EXPECT_NEAR(TimeOf(t, "phase", 2) - TimeOf(t, "phase", 1), beam[level], 0.02f);
    EXPECT_EQ(t.Count("voice", full ? 26 : 24), 1);
    EXPECT_EQ(t.Count("voice", full ? 27 : 25), 1);
    EXPECT_EQ(t.EffectCount(348) > 0, full);
    // Cartridges wait for the wind-up's motion to play through: one at most below level 3.
    const int cartridges = t.EffectCount(52);
    EXPECT_GE(cartridges, full ? 1 : 0);
    EXPECT_LE(cartridges, full ? 6 : 1);
    EXPECT_EQ(t.Count("counter", 1), 1);
    movelab::Teardown();
  }
}

// Move 65: level 3 ends on its first frame; levels 0-2 send unit 0, 1, or 2 and 3 to (0, 1, 0)
// turned about Z by 30, -30 or 60 degrees and scaled by 5, unit 3 mirrored; the level rises.
// A definition with two units deploys nothing at level 2 and still ends.
TEST_F(VelissexTest, Move65Deploys) {
  const float turn[3] = {30.0f, -30.0f, 60.0f};
  for (uint8_t units : {4, 2}) {
    for (uint8_t level = 0; level <= 3; ++level) {
      if (units == 2 && level != 2) continue;
      SCOPED_TRACE(testing::Message() << int(units) << " units, level " << int(level));
      figure_ = units == 4 ? nullptr : WithUnits(2);
      RunOptions o;
      o.moveId = 65;
      setup_ = [&](CChara* m, CChara*) {
        Level(m, level);
        // Away from the origin, so that a start point is never mistaken for an order point.
        m->Status.Position += CVector3(12, 0, -7);
      };
      Trace t = Run(o);
      setup_ = nullptr;
      figure_ = nullptr;
      EXPECT_TRUE(t.ended);
      EXPECT_TRUE(t.broken.empty()) << t.Text();
      if (level == 3) {
        EXPECT_EQ(t.frames, 2) << "the start's frame, then the first frame of the move";
        EXPECT_EQ(t.Count("counter"), 0);
        EXPECT_EQ(UnitsOrdered(mover_, 11), 0);
        EXPECT_EQ(t.Count("unitorder"), 0);
        movelab::Teardown();
        continue;
      }
      CMatrix z;
      z.SetRotationZ(turn[level]);
      const CVector3 d = CVector3(0, 1, 0).Transform(z) * 5.0f;
      const RemoteUnit* u = mover_->Status.RemoteUnits;
      // The peers are told each order with the unit's start point and its order point, in the
      // fighter's own frame as the unit keeps it.
      const std::vector<movelab::Event> echoed = Echoed(t, 11);
      EXPECT_EQ(t.Count("unitorder"), int(echoed.size()));
      if (units == 2) {
        EXPECT_TRUE(echoed.empty());
      } else {
        const std::vector<int> unitsSent = level < 2 ? std::vector<int>{level} : std::vector<int>{2, 3};
        ASSERT_EQ(echoed.size(), unitsSent.size()) << t.Text();
        for (size_t i = 0; i < echoed.size(); ++i) {
          SCOPED_TRACE(testing::Message() << "echo " << i);
          EXPECT_EQ(echoed[i].a, unitsSent[i]);
          ASSERT_TRUE(echoed[i].hasVector);
          const CVector3 sent = i == 0 ? d : CVector3(-d.x, d.y, d.z);
          EXPECT_TRUE(NearVec(echoed[i].vector, sent, 1e-4f));
          EXPECT_TRUE(NearVec(echoed[i].point, mover_->Status.Position + mk::Turned(mover_, sent), 1e-3f));
        }
      }
      if (units == 2) {
        EXPECT_EQ(UnitsOrdered(mover_, 11), 0);
        EXPECT_EQ(mover_->Status.PowerUpLevel, 2);
      } else if (level < 2) {
        EXPECT_EQ(u[level].Order, 11);
        EXPECT_TRUE(NearVec(u[level].TargetPoint, d));
        EXPECT_EQ(UnitsOrdered(mover_, 11), 1);
        EXPECT_EQ(mover_->Status.PowerUpLevel, level + 1);
      } else {
        EXPECT_EQ(u[2].Order, 11);
        EXPECT_EQ(u[3].Order, 11);
        EXPECT_TRUE(NearVec(u[2].TargetPoint, d));
        EXPECT_TRUE(NearVec(u[3].TargetPoint, CVector3(-d.x, d.y, d.z)));
        EXPECT_EQ(mover_->Status.PowerUpLevel, 3);
      }
      EXPECT_EQ(t.EffectCount(28), level == 2 ? 2 : 1);
      EXPECT_EQ(t.Count("counter", 2), 1);
      movelab::Teardown();
    }
  }
}

// Move 66 at levels 0 and 3: every unit to the target's body point + (80, 20, 80) turned 90
// degrees per unit, then in order 13 with a beam of its own beside the main beam; level 3 skips
// phases 0-1 and marks each unit's own place too. At the end the power-up is gone and no unit
// stays around the target.
TEST_F(VelissexTest, Move66Levels) {
  for (uint8_t level : {0, 3}) {
    SCOPED_TRACE(testing::Message() << "level " << int(level));
    RunOptions o;
    o.moveId = 66;
    setup_ = [&](CChara* m, CChara*) {
      Level(m, level);
      // At level 3 the units hover beside the fighter, as move 65 left them.
      if (level == 3)
        for (uint8_t i = 0; i < 4; ++i) {
          const CVector3 d(float(i), 5, 0);
          m->CommandRemoteUnit(nullptr, &d, nullptr, 11, i, 1);
        }
      m->Status.PowerUpLevel = level;
    };
    std::vector<CVector3> offsets;
    int ordered13 = 0;
    Trace t = Run(o, [&](int, CChara* m, CChara*) {
      if (offsets.empty() && UnitsOrdered(m, 12) == 4)
        for (uint8_t i = 0; i < 4; ++i) offsets.push_back(m->Status.RemoteUnits[i].TargetPoint);
      ordered13 = std::max(ordered13, UnitsOrdered(m, 13));
    });
    setup_ = nullptr;
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    ASSERT_EQ(offsets.size(), 4u) << t.Text();
    for (uint8_t i = 0; i < 4; ++i) EXPECT_TRUE(NearVec(offsets[i], AboutY(CVector3(80, 20, 80), 90.0f * i), 1e-3f)) << int(i);
    EXPECT_EQ(ordered13, 4);
    // Each order goes out to the peers: around the target, then firing, each unit with its own
    // offset; at the end every unit is sent home.
    for (int order : {12, 13}) {
      const std::vector<movelab::Event> echoed = Echoed(t, order);
      ASSERT_EQ(echoed.size(), 4u) << "order " << order << "\n" << t.Text();
      for (uint8_t i = 0; i < 4; ++i) {
        EXPECT_EQ(echoed[i].a, i) << "order " << order;
        EXPECT_TRUE(echoed[i].hasVector);
        EXPECT_TRUE(NearVec(echoed[i].vector, AboutY(CVector3(80, 20, 80), 90.0f * i), 1e-3f))
            << "order " << order << ", unit " << int(i);
      }
    }
    EXPECT_EQ(Echoed(t, 0).size(), 4u) << t.Text();
    EXPECT_EQ(t.ShotCount(94), 1);
    EXPECT_EQ(t.ShotCount(95), 4);
    EXPECT_EQ(t.ShotCount(108), 1);
    EXPECT_EQ(t.EffectCount(28), level == 3 ? 8 : 4);
    EXPECT_EQ(TimeOf(t, "phase", 1) >= 0.0f, level < 3);
    EXPECT_EQ(UnitsOrdered(mover_, 12) + UnitsOrdered(mover_, 13), 0);
    EXPECT_EQ(mover_->Status.PowerUpLevel, 0);
    EXPECT_EQ(t.Count("counter", 3), 1);
    movelab::Teardown();
  }
}

// Move 66's crossings: unit beams 1 and 3 meet at A, 2 and 4 at B; pairs are tested in the
// order (1, 2), (1, 3), (1, 4), (2, 3), (2, 4), (3, 4), so the crossing is B, the last. The main
// beam touching it is pulled onto it, blasts of type 107 go off there, and the closing blast
// too. Without crossings there is no 107 and the closing blast goes where the main beam is about
// to be, or to the origin when there is no main beam.
TEST_F(VelissexTest, Move66Crossings) {
  enum Kind { kCrossing, kApart, kNoMainBeam };
  const CVector3 a(100, 10, 0), b(-40, 12, 60);
  for (Kind kind : {kCrossing, kApart, kNoMainBeam}) {
    SCOPED_TRACE(kind == kCrossing ? "crossing" : kind == kApart ? "apart" : "no main beam");
    RunOptions o;
    o.moveId = 66;
    CVector3 mainAt, x;
    bool pulled = false;
    Trace t = Run(o, [&](int, CChara* m, CChara*) {
      CShot** shots = m->Status.HeldShots;
      if (m->Status.MovePhase != 4 && m->Status.MovePhase != 5) return;
      if (kind == kNoMainBeam) shots[0] = nullptr;
      if (CShot* main = shots[0]) {
        if (kind == kCrossing && !pulled && shots[2]->Type.Radius > 0.0f) pulled = NearVec(main->Step, x - main->Position);
        main->Type.Radius = 5.0f;
        main->Position = kind == kCrossing ? b + CVector3(0, 3, 0) : CVector3(0, 30, -300);
        main->Step = CVector3(0, 0, 5);
        mainAt = main->Position + main->Step;
      }
      const CVector3 at[4] = {a + CVector3(-2, 0, 0), b + CVector3(-2, 0, 0), a + CVector3(2, 0, 0),
                              b + CVector3(2, 0, 0)};
      for (int i = 1; i <= 4; ++i) {
        CShot* s = shots[i];
        ASSERT_TRUE(s);
        s->Type.Radius = 5.0f;
        s->Step = CVector3();
        s->Position = kind == kCrossing ? at[i - 1] : CVector3(300.0f * float(i), 0, 0);
      }
      // Where the shot code puts the contact of 2 and 4.
      if (kind == kCrossing) {
        ASSERT_TRUE(shots[2]->TestHitShot(shots[4], &x));
      }
    });
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    ASSERT_EQ(t.ShotCount(108), 1);
    const movelab::ShotRecord& closing = t.shots.back();
    EXPECT_EQ(closing.type, 108);
    std::vector<movelab::ShotRecord> blasts;
    for (const movelab::ShotRecord& s : t.shots)
      if (s.type == 107) blasts.push_back(s);
    if (kind == kCrossing) {
      EXPECT_TRUE(pulled);
      // 2 s at 0.3 s and 1.8 s at 0.5 s, the first blast a period after the firing.
      EXPECT_GE(blasts.size(), 8u);
      EXPECT_LE(blasts.size(), 10u);
      EXPECT_LT((x - b).Length(), 10.0f) << "the crossing of 2 and 4, far from that of 1 and 3";
      for (const movelab::ShotRecord& s : blasts) EXPECT_TRUE(NearVec(s.position, x, 1e-3f));
      EXPECT_TRUE(NearVec(closing.position, x, 1e-3f));
    } else {
      EXPECT_TRUE(blasts.empty());
      EXPECT_TRUE(NearVec(closing.position, kind == kApart ? mainAt : CVector3(), 1e-3f));
    }
    EXPECT_FALSE(closing.hasDirection);
    movelab::Teardown();
  }
}

// Move 66 losing its target before the firing step, after the units took their places around
// it: the move ends, and the units go home and the power-up with them, as at the normal end.
// A definition with 30 units keeps to its arrays: beams for 19 units, charge-up lights on four.
TEST_F(VelissexTest, Move66EarlyExitAndManyUnits) {
  for (uint8_t units : {4, 30}) {
    SCOPED_TRACE(testing::Message() << int(units) << " units");
    figure_ = units == 4 ? nullptr : WithUnits(units);
    RunOptions o;
    o.moveId = 66;
    int around = 0;
    Trace t = Run(o, [&](int, CChara* m, CChara*) {
      around = std::max(around, UnitsOrdered(m, 12));
      if (units == 4 && m->Status.MovePhase == 3) m->SetTarget(nullptr);
    });
    figure_ = nullptr;
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    EXPECT_EQ(around, units);
    EXPECT_EQ(UnitsOrdered(mover_, 12) + UnitsOrdered(mover_, 13), 0);
    EXPECT_EQ(mover_->Status.PowerUpLevel, 0);
    std::set<int> lit;
    for (const movelab::EffectRecord& e : t.effects)
      if (e.id == 63 && e.slot >= 8) lit.insert(e.slot);
    if (units == 4) {
      EXPECT_EQ(t.ShotCount(94), 0);
      EXPECT_EQ(t.Count("counter"), 0);
    } else {
      EXPECT_EQ(t.ShotCount(95), 19);
      EXPECT_EQ(lit, std::set<int>({8, 9, 10, 11}));
      EXPECT_EQ(t.Count("counter", 3), 1);
    }
    movelab::Teardown();
  }
}

// Move 67: caught, the fighter becomes definition 16 at 3.8 s into the transformation, keeping
// its motion and time, and 13 again at the end; voices 34 and 40 on frames of their own; six
// shots 96 and one 97; the closing hit of 400. A target guarding with kind 2 escapes the catch,
// and a stage wall between the two ends the move at the catch.
TEST_F(VelissexTest, Move67) {
  enum Kind { kCaught, kGuarding, kWall };
  std::vector<CVector3> wall = {CVector3(-60, -60, -15), CVector3(60, -60, -15), CVector3(60, 60, -15),
                                CVector3(-60, 60, -15)};
  std::vector<uint16_t> faces = {0, 1, 2, 0, 2, 3};
  CStage stage;
  stage.HalfExtents = CVector3(400, 200, 400);
  stage.CollisionVertices = MeshPositions{wall.data(), sizeof(CVector3), uint32_t(wall.size())};
  stage.CollisionTriangles = MeshIndices{faces.data(), 2};
  for (Kind kind : {kCaught, kGuarding, kWall}) {
    SCOPED_TRACE(kind == kCaught ? "caught" : kind == kGuarding ? "guarding kind 2" : "a wall between");
    stage.CollisionFlag = kind == kWall ? 1 : 0;
    SetCurrentStage(&stage);
    RunOptions o;
    o.moveId = 67;
    std::vector<int> forms;
    uint8_t motionBefore = 0, motionAfter = 1;
    float timeBefore = -1.0f, timeAfter = -2.0f, changedAt = -1.0f;
    Trace t = Run(o, [&](int, CChara* m, CChara* d) {
      if (kind == kGuarding) {
        d->Status.MoveHitPhase = 1;
        d->Status.Guard.WallDurability = 100;
        d->Status.Guard.Kind = 2;
      }
      if (forms.empty() || forms.back() != m->CharaKind) {
        forms.push_back(m->CharaKind);
        if (m->CharaKind == 16 && changedAt < 0.0f) {
          changedAt = m->Status.MoveTimer;
          motionAfter = m->Animation;
          timeAfter = m->AnimTime;
        }
      }
      if (m->CharaKind == 13 && changedAt < 0.0f) {
        motionBefore = m->Animation;
        timeBefore = m->AnimTime;
      }
    });
    SetCurrentStage(nullptr);
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    if (kind != kCaught) {
      EXPECT_EQ(t.Count("link", 1), 0);
      EXPECT_EQ(forms, std::vector<int>({13}));
      EXPECT_EQ(t.Count("form"), 0);
      EXPECT_EQ(t.Count("counter"), 0);
      // The wall ends the move on the frame the zone has finished, the guard too: either way
      // before the zone could catch.
      EXPECT_LT(t.seconds, 1.0f);
      movelab::Teardown();
      continue;
    }
    EXPECT_EQ(forms, std::vector<int>({13, 16, 13}));
    EXPECT_EQ(movetest::EchoedB(t, "form", mover_->GetCharaIndex()), std::vector<int>({16, 13}))
        << "each change told to the peers";
    EXPECT_NEAR(changedAt, 3.8f, 0.02f);
    EXPECT_EQ(motionAfter, motionBefore);
    // At most the one frame the motion played on between the two looks.
    EXPECT_NEAR(timeAfter, timeBefore, 0.018f);
    const float v34 = TimeOf(t, "voice", 34), v40 = TimeOf(t, "voice", 40);
    ASSERT_GT(v34, 0.0f);
    EXPECT_GT(v40, v34);
    EXPECT_NEAR(v40 - TimeOf(t, "phase", 1), 3.2f, 0.02f);
    EXPECT_EQ(t.ShotCount(96), 6);
    EXPECT_EQ(t.ShotCount(97), 1);
    EXPECT_EQ(t.ShotCount(100), 1);
    EXPECT_EQ(dummy_->Status.Life, float(dummy_->MaxLife - mk::ScaledDamage(dummy_, 400, mover_)));
    EXPECT_EQ(t.Count("counter", 4), 1);
    movelab::Teardown();
  }
}

// Every move in every scenario at 1, 17 and 34 ms frames and with one 500 ms frame, at
// power-up levels 0 and 3, ends within 60 s of game time, leaves both fighters clean and no unit
// around the target.
TEST_F(VelissexTest, EveryMoveEndsClean) {
  movetest::SweepColumn sweep;
  const Scenario scenarios[] = {Scenario::kNone, Scenario::kTarget, Scenario::kCaptured, Scenario::kCancelled};
  struct Timing {
    uint32_t ms;
    int spike;
  } timings[] = {{1, -1}, {17, -1}, {34, -1}, {17, 20}};
  for (uint8_t move = 63; move <= 67; ++move) {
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
          setup_ = [&](CChara* m, CChara*) { Level(m, level); };
          Trace t = Run(o);
          setup_ = nullptr;
          sweep.Check(t, move);
          EXPECT_EQ(UnitsOrdered(mover_, 12) + UnitsOrdered(mover_, 13), 0);
          movelab::Teardown();
        }
      }
    }
  }
  sweep.ExpectEachSucceeded({63, 64, 65, 66, 67});
}

}  // namespace
