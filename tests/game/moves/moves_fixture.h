// What the move tests share: the runner's world started once per test program, fresh
// fighters for each test, and small geometry checks.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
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

// The second arguments of the trace's `what` events, in order (the forms echoed, ...), each
// with its first argument (the fighter) checked to be `a`.
inline std::vector<int> EchoedB(const movelab::Trace& t, const char* what, int a) {
  std::vector<int> out;
  for (const movelab::Event& e : t.events)
    if (e.what == what) out.push_back(e.a == a ? e.b : -1000 - e.a);
  return out;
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

// ---- Skrell's and Velissex's tests: one roster world for the two files of one program ----
namespace movetest {

// Registers the roster world with `entries` once per test program, whichever of its files asks
// first (the first caller's entries count).
inline bool UseRosterWorld(std::vector<uint8_t> entries) {
  static const ::testing::Environment* const world =
      ::testing::AddGlobalTestEnvironment(new RosterWorld(std::move(entries)));
  return world != nullptr;
}

// Chara-table entry `entry` as the roster world loaded it.
inline const CCharaData* LoadedRosterEntry(int entry) {
  const CCharaData* def = GetCharaData(uint8_t(entry));
  EXPECT_TRUE(def && def->ResourcesLoaded) << "entry " << entry << " is not loaded";
  return def;
}

// Chara-table entry `entry` of the game's own table, its companions loaded with it (the roster
// shot world above).
inline const CCharaData* RosterEntry(int entry) {
  std::string error;
  const CCharaData* def = movelab::DataSetTableChara(entry, &error);
  EXPECT_NE(def, nullptr) << "entry " << entry << ": " << error;
  return def;
}

}  // namespace movetest

// ---- the data set's characters, summons and the control code of running moves ----

#include <map>
#include <vector>

#include "game/battle/computer_chara.h"
#include "game/settings/settings.h"
#include "services/input.h"

namespace movetest {

// The data set's entry `entry` as its writer builds it (at world scale 4), built alone from
// loose files without writing the whole data set, once per program.
inline const CCharaData* BuiltRosterEntry(int entry) {
  static std::map<int, const CCharaData*> loaded;
  auto it = loaded.find(entry);
  if (it != loaded.end()) return it->second;
  std::string error;
  const CCharaData* def = movelab::RosterChara(entry, &error);
  EXPECT_TRUE(def) << error;
  if (def) loaded[entry] = def;
  return def;
}

// While it lives, the chara table that summons are made from holds `defs` (entries 0..n-1).
class CharaTableScope {
 public:
  explicit CharaTableScope(const std::vector<const CCharaData*>& defs) {
    GameState* gs = GetGameState();
    oldTable_ = gs->CharaTable;
    oldCount_ = gs->CharaCount;
    for (const CCharaData* d : defs) table_.push_back(*d);
    gs->CharaTable = table_.data();
    gs->CharaCount = decltype(gs->CharaCount)(table_.size());
  }
  ~CharaTableScope() {
    GameState* gs = GetGameState();
    gs->CharaTable = oldTable_;
    gs->CharaCount = oldCount_;
  }
  CharaTableScope(const CharaTableScope&) = delete;
  CharaTableScope& operator=(const CharaTableScope&) = delete;

 private:
  std::vector<CCharaData> table_;
  CCharaData* oldTable_;
  decltype(GameState::CharaCount) oldCount_;
};

// The computer player's steering of a running move (the mover made with moverComputerLevel).
inline std::function<void(int, CChara*, CChara*)> ComputerSteering() {
  return [](int, CChara* m, CChara* d) {
    CChara* opponents[1] = {d};
    static_cast<CComputerChara*>(m)->SteerDuringMove(opponents, 1, nullptr);
  };
}

// A pad's steering of a running move: `bits(frame, mover)` are the commands held on that
// frame; presses and releases follow from the previous frame's.
inline std::function<void(int, CChara*, CChara*)> PadSteering(std::function<uint16_t(int, const CChara*)> bits) {
  auto last = std::make_shared<uint16_t>(0);
  return [bits, last](int frame, CChara* m, CChara* d) {
    PlayerInput in{};
    in.held = bits(frame, m);
    in.pressed = uint16_t(in.held & ~*last);
    in.released = uint16_t(*last & ~in.held);
    in.notHeld = uint16_t(~in.held);
    in.stickAngle = -1.0f;
    *last = in.held;
    CChara* all[2] = {m, d};
    m->SteerMoveFromPad(&in, nullptr, all, 2);
  };
}

}  // namespace movetest

// ---- the sweep: every harness row, and which success counter a run that succeeds raised ----
#include <initializer_list>

namespace movetest {

// The success counter each move raises when it succeeds, fixed by the move whatever slot
// started it: 0-2 the normal slots 1-3, 3-4 the super slots 1-2; -1 for a move that never
// counts (the barrier, the mishap).
constexpr int8_t kSuccessCounter[68] = {
    0, 1, -1, 3, 4,     // 0-4 Velisse
    0, 1, 2, 3, 4,      // 5-9 Tobble
    0, 1, 2, 3, 4,      // 10-14 Dravik
    0, 1, 2, 3, 4,      // 15-19 Caddrel
    0, 1, 2, 3, 4,      // 20-24 Feyla
    0, 1, 2, 3, 4,      // 25-29 Orlaine
    0, 1, 2, 3, 4,      // 30-34 Zelphine
    0, 1, 2, 3, 4,      // 35-39 Quoma
    0, 1, 2, 3, 4, -1,  // 40-44 Pirrow, 45 the mishap
    0, 1, 2, 3, 4,      // 46-50 Hestrel
    0, 1,               // 51-52 Skrell
    0, 1, 2, 3, 4,      // 53-57 Tamsel
    0, 1, 2, 3, 4,      // 58-62 Gorrin
    0, 1, 2, 3, 4,      // 63-67 Velissex
};

// The column every row of a harness table goes through. A row is one run from fresh fighters:
// it ends within 60 s of game time with both fighters clean, and when it succeeds exactly one
// counter rose, by one, and it is the move's own. The table then asks that every move of its
// own that can count succeeded in some row, so that the column is never met by runs that all
// fail.
class SweepColumn {
 public:
  void Check(const movelab::Trace& t, uint8_t move) {
    EXPECT_TRUE(t.ended);
    EXPECT_LE(t.seconds, 60.0f);
    EXPECT_TRUE(t.broken.empty()) << t.Text();
    ASSERT_LT(move, 68);
    const int want = kSuccessCounter[move];
    int rises = 0;
    for (const movelab::Event& e : t.events) {
      if (e.what != "counter") continue;
      ++rises;
      EXPECT_EQ(e.a, want) << "move " << int(move) << " raised success counter " << e.a;
      EXPECT_EQ(e.b, 1) << "counter " << e.a << " became " << e.b;
    }
    EXPECT_LE(rises, want < 0 ? 0 : 1) << "move " << int(move) << " counted " << rises << " times";
    if (rises > 0) succeeded_[move] = true;
  }
  void ExpectEachSucceeded(std::initializer_list<uint8_t> moves) const {
    for (uint8_t m : moves) {
      if (m >= 68 || kSuccessCounter[m] < 0) continue;
      EXPECT_TRUE(succeeded_[m]) << "no row of move " << int(m) << " succeeded";
    }
  }

 private:
  bool succeeded_[68] = {};
};

}  // namespace movetest
