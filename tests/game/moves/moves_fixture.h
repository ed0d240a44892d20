// What the move tests share: the runner's world started once per test program, fresh
// fighters for each test, and small geometry checks.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "game/battle/shot.h"
#include "game/fighter/chara.h"
#include "game/shell/unity.h"
#include "move_runner.h"

namespace movetest {

// The world of a test program: effects, sounds, Velisse and the dummy.
class MoveWorld : public ::testing::Environment {
 public:
  explicit MoveWorld(std::set<uint16_t> missing = {}) : missing_(std::move(missing)) {}
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(movelab::StartWorld(&error, false, missing_)) << error;
  }
  void TearDown() override { movelab::StopWorld(); }

 private:
  std::set<uint16_t> missing_;
};

class MoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    movelab::ScriptedRandom().clear();
    movelab::SetHosting(true);
  }
  void TearDown() override { movelab::Teardown(); }
  // Velisse and the dummy 30 ahead of her, with or without a lock-on.
  movelab::Fighters Fresh(movelab::Scenario scenario = movelab::Scenario::kTarget) {
    movelab::RunOptions o;
    o.scenario = scenario;
    return movelab::Setup(movelab::VelisseDefinition(), o);
  }
};

// A character's moves on fresh fighters: the test names the figure, `setup_` prepares the
// fighters before the run, and `each` sees them after every frame.
class FigureMoveTest : public MoveTest {
 protected:
  virtual const CCharaData* Figure() = 0;
  movelab::Trace Run(movelab::RunOptions o, std::function<void(int, CChara*, CChara*)> each = nullptr) {
    movelab::Fighters f = movelab::Setup(Figure(), o);
    if (setup_) setup_(f.mover, f.dummy);
    o.eachFrame = [&](int frame) {
      if (each) each(frame, f.mover, f.dummy);
      return true;
    };
    movelab::Trace t = movelab::Run(o);
    mover_ = f.mover;
    dummy_ = f.dummy;
    return t;
  }
  std::function<void(CChara*, CChara*)> setup_;
  CChara* mover_ = nullptr;
  CChara* dummy_ = nullptr;
};

// When the trace first saw `what` with argument `a`; -1 when never.
inline float TimeOf(const movelab::Trace& t, const char* what, int a) {
  const movelab::Event* e = t.First(what, a);
  return e ? e->time : -1.0f;
}

inline bool Near(const CVector3& a, const CVector3& b, float eps = 1e-4f) {
  return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

inline ::testing::AssertionResult NearVec(const CVector3& a, const CVector3& b, float eps = 1e-4f) {
  if (Near(a, b, eps)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

// ---- a world with the roster's chara table only, for the characters of the roster ----
// The runner's world with only the sample data set's roster written in (far quicker than the
// whole data set), its chara list read into the chara table and `entries` loaded whole: the
// tests run the roster's own definitions of their characters (GetCharaData), and the form
// changes find their forms there.
class RosterWorld : public ::testing::Environment {
 public:
  explicit RosterWorld(std::vector<uint8_t> entries) : entries_(std::move(entries)) {}
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(movelab::StartWorld(&error)) << error;
    ASSERT_TRUE(movelab::WriteRoster(entries_, &error)) << error;
    ASSERT_TRUE(movelab::LoadCharaTable(entries_, &error)) << error;
  }
  void TearDown() override {
    movelab::Teardown();
    FreeCharaTable();
    movelab::StopWorld();
  }

 private:
  std::vector<uint8_t> entries_;
};

// ---- the roster's own entries, with the real shot list ----
// Characters whose moves summon a companion or go by what their shots touch run on the game's
// own chara table (RosterEntry below) with the real shot list.
class RosterShotWorld : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(movelab::StartWorld(&error, true, {}, true)) << error;
  }
  void TearDown() override { movelab::StopWorld(); }
};
// Writing the data set is the slow part of a roster test: the characters' tests share one
// program and one world, whichever of their files asks first.
inline bool UseRosterShotWorld() {
  static const bool added = ::testing::AddGlobalTestEnvironment(new RosterShotWorld()) != nullptr;
  return added;
}

// The runner has no stage, and the stage pass is where a shot moves: a roster test moves the
// shots after every frame as that pass would, so that what they touch decides the moves.
class RosterMoveTest : public FigureMoveTest {
 protected:
  movelab::Trace Run(movelab::RunOptions o, std::function<void(int, CChara*, CChara*)> each = nullptr) {
    return FigureMoveTest::Run(o, [&](int frame, CChara* m, CChara* d) {
      TestShotsAgainstStage(GetCurrentStage());
      if (each) each(frame, m, d);
    });
  }
  void TearDown() override {
    setup_ = nullptr;
    FigureMoveTest::TearDown();
  }
};

}  // namespace movetest

// ---- the roster's own characters ----
namespace movetest {

// The world with the sample data set written in: the moves run on the characters' own
// chara-table entries, figures at the data set's world scale.
class DataSetWorld : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(movelab::StartWorld(&error, false, {}, true)) << error;
  }
  void TearDown() override { movelab::StopWorld(); }
};

// Registers the data set's world once per test program, whichever of its files asks first.
inline bool UseDataSetWorld() {
  static const ::testing::Environment* const world = ::testing::AddGlobalTestEnvironment(new DataSetWorld());
  return world != nullptr;
}

// Chara-table entry `entry` of the game's own table, its companions loaded with it.
inline const CCharaData* RosterEntry(int entry) {
  std::string error;
  const CCharaData* def = movelab::DataSetTableChara(entry, &error);
  EXPECT_NE(def, nullptr) << "entry " << entry << ": " << error;
  return def;
}

}  // namespace movetest
