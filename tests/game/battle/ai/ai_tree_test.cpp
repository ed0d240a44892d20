// The eight decision trees: for each, a table of situations and scripted rolls with the
// command set or the action started. Every row also checks that the path drew exactly the
// rolls scripted for it.
#include <cmath>
#include <string>
#include <vector>

#include "ai_fixture.h"

namespace {

using aitest::AiTest;
using aitest::TestStage;

// RunRow pushes this after a row's rolls. A tree that draws exactly the scripted rolls leaves only
// it, so Unread() is 1. One extra draw uses it up and leaves 0, and one draw too few leaves 2.
constexpr int kSentinel = 999999;

// What a row expects of the fighter after the tree ran.
struct Want {
  int command = -1;     // -1: unchanged from the row's starting command
  int state = 0;        // A's action state
  float angle = NAN;    // ActionAngle, when given
  int next = -1;        // NextAction, when given
  int attack = -1;      // AttackIndex, when given
};

// Cmd expects the command to change and no action to start, since state stays 0. St expects the
// command unchanged and the given action state.
Want Cmd(int c) { return Want{c, 0}; }
Want St(int s) { return Want{-1, s}; }
const Want kNothing = Want{-1, 0};
// Action state 6 with AttackIndex 0.
const Want kAttack0 = Want{-1, 6, NAN, -1, 0};
const Want kVolley = St(1);
const Want kDash = St(3);
const Want kBanish = St(4);
// Action state 4 as kBanish, with NextAction 6, the same number as kAttack0's state.
const Want kBanishQueued = Want{-1, 4, NAN, 6};
const Want kAwaken = St(5);
// The guard rows expect both the command and action state 23.
const Want kGuard = Want{kAiGuard, 23};
// Action state 2 with ActionAngle a, such as 90 or 270 for the side steps.
Want StepAt(float a) { return Want{-1, 2, a}; }

// Row names follow the fields: L is the computer's level, T the target's action state, K its
// reaction kind, and rN the first roll. The optional fields go positionally in declaration order.
// For example, {..., kAttack0, 0, 100, kAiGuard, 0, true} means C 0, magic 100, command kAiGuard,
// d 0 and comboDone true.
struct Row {
  std::string name;
  uint32_t L;
  bool open;
  bool behind;
  uint8_t T;
  uint8_t K;
  // Rolls are drawn in order, and each must be drawn for the row to pass.
  std::vector<int> rolls;
  Want want;
  // Optional details.
  uint8_t C = 0;          // own combo count
  float magic = 100.0f;
  uint32_t command = kAiStand;  // the command before the decision
  float d = 0.0f;         // 0: 20 near, 100 far
  bool comboDone = false; // the target's combo has run out and its animation finished
  float gauge = 0.0f;     // awakening gauge
  uint8_t move = 0;       // the target's running special move (state 13)
  bool wall = false;      // a wall between the fighters
};

class AiTreeTest : public AiTest {
 protected:
  // Runs one tree on one row.
  void RunRow(const Row& row, bool near, int profile, void (CComputerChara::*tree)(CStage*)) {
    // Failures inside the row carry its name.
    SCOPED_TRACE(row.name);
    // A fresh stage for each row, so a wall added by one row never reaches the next.
    TestStage stage;
    CComputerChara* a = NewComputer(0, 0);
    // The row's level, with the no-limit argument 0 and regeneration index 1.
    a->SetLevelAndHandicap(row.L, 0, 5, 1, 1);
    UseProfile(a, profile);
    a->Status.Magic = row.magic;
    a->Status.ComboCount = row.C;
    a->Status.AwakeningGauge = row.gauge;
    a->Command = row.command;
    // Near rows default to 20 and far rows to 100. A row's own d, such as 600 or 900, wins over
    // both.
    float d = row.d > 0.0f ? row.d : (near ? 20.0f : 100.0f);
    CChara* b = NewTarget(1, 1, CVector3(0, 0, -d));
    // A teammate of the computer, far off at (500, 0, 500), gives an open target someone else to
    // point at.
    CChara* other = NewTarget(2, 0, CVector3(500, 0, 500));
    a->Target = b;
    a->NearOpponent = near ? b : nullptr;
    // An open row is one where the target points at someone else and not at the computer.
    b->Target = row.open ? other : a;
    // With the target on -z and rotation 0 the computer counts as behind it, and 180 turns the
    // target to face the computer, as the assertion below checks.
    b->Status.Rotation.y = row.behind ? 0.0f : 180.0f;
    b->Status.ActionState = row.T;
    b->Status.ReactionKind = row.K;
    b->Status.MoveId = row.move;
    // A finished combo is modelled by setting Attack to ComboLength and AnimTime to 99.
    if (row.comboDone) {
      b->Status.Attack = b->ComboLength;
      b->AnimTime = 99.0f;
    }
    // The wall stands halfway between the fighters, at z = -d / 2.
    if (row.wall) stage.WallZ(-d / 2, 200, true);
    // HasOpening is also true for target states 11, 12 and 20 even when the target faces the
    // computer. A row whose situation isn't what its name says stops here before the tree runs.
    ASSERT_EQ(a->HasOpening(), row.open || row.T == 11 || row.T == 12 || row.T == 20) << "row set-up";
    ASSERT_EQ(a->IsBehindTarget(), row.behind);

    auto& q = fightertest::ScriptedRandom();
    q.assign(row.rolls.begin(), row.rolls.end());
    // A volley draws once more for its voice, so rows expecting state 1 need not list that roll.
    if (row.want.state == 1) q.push_back(0);  // a volley's start draws for its voice
    q.push_back(kSentinel);
    (a->*tree)(&stage.stage);
    EXPECT_EQ(Unread(), 1u) << "rolls drawn";
    // A negative command in the expectation means the row's starting command must be unchanged.
    EXPECT_EQ(a->Command, row.want.command < 0 ? row.command : uint32_t(row.want.command));
    EXPECT_EQ(a->Status.ActionState, row.want.state);
    if (!std::isnan(row.want.angle)) { EXPECT_EQ(a->Status.ActionAngle, row.want.angle); }
    if (row.want.next >= 0) { EXPECT_EQ(a->Status.NextAction, row.want.next); }
    if (row.want.attack >= 0) { EXPECT_EQ(a->Status.AttackIndex, row.want.attack); }
    // Every fighter is destroyed and deleted, so the next row can use indices 0, 1 and 2 again.
    for (CChara* f : fighters_) {
      f->Destroy();
      delete f;
    }
    fighters_.clear();
  }
  // Rows share the nearness, profile index and tree. RunRow sets everything else afresh for each
  // row.
  void RunTable(const std::vector<Row>& rows, bool near, int profile, void (CComputerChara::*tree)(CStage*)) {
    for (const Row& r : rows) RunRow(r, near, profile, tree);
  }
};

// Shared by both close-in trees.
std::vector<Row> NearRushCommon() {
  // Rows that both close-in rush trees must answer the same way. Each test appends its own rows,
  // where the two trees differ in thresholds. For example, in "not open T6 counter, guard done r3
  // 35" the level is 3, the target is in state 6 facing a computer already guarding, and its combo
  // has finished. The rolls 45, 0, 35 and 0 are drawn in that order, ending with command
  // kAiWindUp0 and action state 4.
  return {
      {"open T6: Sp(0,1) fails, Attack0", 3, true, false, 6, 0, {50, 0}, kAttack0},
      {"open T0 behind r50: Attack0", 3, true, true, 0, 0, {50}, kAttack0},
      {"open T0 front r10: SpAtk", 3, true, false, 0, 0, {10, 40}, Cmd(kAiWindUp0)},
      {"open T0 front r60: Attack0", 3, true, false, 0, 0, {60}, kAttack0},
      {"open T0 front r61 L1: SideStep", 1, true, false, 0, 0, {61, 51}, StepAt(270)},
      {"open T0 front r91: SideStep", 3, true, false, 0, 0, {91, 50}, StepAt(90)},
      {"open T0 front r90 L3: Banish", 3, true, false, 0, 0, {90}, kBanish},
      {"T11 K10 L0: SC(1) falls to App(0): volley", 0, true, false, 11, 10, {0}, kVolley},
      {"T11 K8: Shoot(0)", 0, true, false, 11, 8, {0}, kVolley},
      {"T12 K12: Attack0", 0, true, false, 12, 12, {0}, kAttack0},
      {"T11 K3: nothing", 3, true, false, 11, 3, {0}, kNothing},
      {"T11 K6 L3 r26: counter rule, Banish(180) queued", 3, true, false, 11, 6, {26}, kBanishQueued},
      {"T11 K6 L4 r61: counter rule, Step(0)", 4, true, false, 11, 6, {61}, StepAt(0)},
      {"T11 K5 L2 r51: Banish(0) queued", 2, true, false, 11, 5, {51}, kBanishQueued},
      {"T11 K7 L3: SC(1)", 3, true, false, 11, 7, {0, 0, 0}, kVolley},
      {"T11 K6 L1: SC(1)", 1, true, false, 11, 6, {0, 0, 0}, kVolley},
      {"not open T6 behind L0: Attack0", 0, false, true, 6, 0, {0}, kAttack0},
      {"not open T6 counter: class 3 fails, Guard", 3, false, false, 6, 0, {45, 0}, kGuard},
      {"not open T6 counter, guarding, combo not done: waits", 3, false, false, 6, 0, {45, 0}, kNothing, 0, 100,
       kAiGuard},
      {"not open T6 counter, guard done r3 35: SpAtk and Banish", 3, false, false, 6, 0, {45, 0, 35, 0},
       Want{kAiWindUp0, 4}, 0, 100, kAiGuard, 0, true},
      {"not open T6 counter, guard done r3 56: Attack0", 3, false, false, 6, 0, {45, 0, 56, 0}, kAttack0, 0, 100,
       kAiGuard, 0, true},
      {"not open T6 counter, guard done r3 81: SideStep", 3, false, false, 6, 0, {45, 0, 81, 0}, StepAt(90), 0, 100,
       kAiGuard, 0, true},
      {"not open T0 front r40 L1: SpAtk", 1, false, false, 0, 0, {40, 71}, Cmd(kAiWindUp1)},
      {"not open T0 front r40 L2: Banish", 2, false, false, 0, 0, {40}, kBanish},
      {"not open T0 front r70: Attack0", 2, false, false, 0, 0, {70}, kAttack0},
  };
}

// Near tree for profile 0. Its own rows move the thresholds. For example, behind an open target
// r51 already leads to a volley, and countering goes on up to combo count 11 but stops at 12.
TEST_F(AiTreeTest, NearRushA) {
  std::vector<Row> rows = NearRushCommon();
  std::vector<Row> own = {
      {"open T0 behind r51: SC(0) to a volley", 3, true, true, 0, 0, {51, 0, 0}, kVolley},
      {"T11 K6 L2 r50: guard command", 2, true, false, 11, 6, {50}, Cmd(kAiGuard)},
      {"T11 K5 L3 r25: guard command", 3, true, false, 11, 5, {25}, Cmd(kAiGuard)},
      {"T11 K6 C11 L3 r26: still countering", 3, true, false, 11, 6, {26}, kBanishQueued, 11},
      {"T11 K6 C12: SC(1)", 3, true, false, 11, 6, {0, 0, 0}, kVolley, 12},
      {"not open T6 r46 r2 30: SpAtk", 3, false, false, 6, 0, {46, 30, 41}, Cmd(kAiWindUp2)},
      {"not open T6 r46 r2 70: Attack0", 3, false, false, 6, 0, {46, 70, 0}, kAttack0},
      {"not open T6 r46 r2 71: SideStep", 3, false, false, 6, 0, {46, 71, 0}, StepAt(90)},
      {"not open T0 behind r50: Attack0", 3, false, true, 0, 0, {50}, kAttack0},
      {"not open T0 behind r51 L0: SC(0)", 0, false, true, 0, 0, {51}, kVolley},
      {"not open T0 front r91: SpAtk", 3, false, false, 0, 0, {91, 0}, Cmd(kAiWindUp0)},
      {"not open T0 front r80: Sp(0,0), Sp(1,0), nothing", 3, false, false, 0, 0, {80, 0, 0}, kNothing},
      {"not open T0 front r80 L0: no special rolls", 0, false, false, 0, 0, {80}, kNothing},
  };
  // The tree's own rows run after the shared ones.
  rows.insert(rows.end(), own.begin(), own.end());
  RunTable(rows, true, 0, &CComputerChara::DecideNearRushA);
}

// Near tree for profile 1. Compared with A, behind an open target r70 still attacks and only r71
// volleys, and countering stops at combo count 10 instead of 12.
TEST_F(AiTreeTest, NearRushB) {
  std::vector<Row> rows = NearRushCommon();
  std::vector<Row> own = {
      {"open T0 behind r70: Attack0", 3, true, true, 0, 0, {70}, kAttack0},
      {"open T0 behind r71: SC(0)", 3, true, true, 0, 0, {71, 0, 0}, kVolley},
      {"T11 K6 L2 r35: guard command", 2, true, false, 11, 6, {35}, Cmd(kAiGuard)},
      {"T11 K6 L2 r36: Banish(180) queued", 2, true, false, 11, 6, {36}, kBanishQueued},
      {"T11 K5 L3 r15: guard command", 3, true, false, 11, 5, {15}, Cmd(kAiGuard)},
      {"T11 K5 L3 r16: Banish(0) queued", 3, true, false, 11, 5, {16}, kBanishQueued},
      {"T11 K6 C9 L3: counter", 3, true, false, 11, 6, {16}, kBanishQueued, 9},
      {"T11 K6 C10: SC(1)", 3, true, false, 11, 6, {0, 0, 0}, kVolley, 10},
      {"not open T6 r2 20: SpAtk", 3, false, false, 6, 0, {46, 20, 41}, Cmd(kAiWindUp2)},
      {"not open T6 r2 60: Attack0", 3, false, false, 6, 0, {46, 60, 0}, kAttack0},
      {"not open T6 r2 61 L3: Banish", 3, false, false, 6, 0, {46, 61}, kBanish},
      {"not open T6 r2 86: SideStep", 3, false, false, 6, 0, {46, 86, 60}, StepAt(270)},
      {"not open T6 r2 61 L1: SideStep", 1, false, false, 6, 0, {46, 61, 60}, StepAt(270)},
      {"not open T0 behind r60: Attack0", 3, false, true, 0, 0, {60}, kAttack0},
      {"not open T0 behind r61: SC(0)", 3, false, true, 0, 0, {61, 0, 0}, kVolley},
      {"not open T0 front r90: SC(0)", 3, false, false, 0, 0, {90, 0, 0}, kVolley},
      {"not open T0 front r91: SpAtk", 3, false, false, 0, 0, {91, 0}, Cmd(kAiWindUp0)},
  };
  rows.insert(rows.end(), own.begin(), own.end());
  RunTable(rows, true, 1, &CComputerChara::DecideNearRushB);
}

// Near tree for profile 2, with a table of its own and no shared rows. For example, against an
// open target in front, r30 steps at 180, r50 shoots, r75 winds up and r76 attacks.
TEST_F(AiTreeTest, NearKeepA) {
  const std::vector<Row> rows = {
      {"open T6: Attack0", 3, true, false, 6, 0, {0}, kAttack0},
      {"open T11 K5 L0: Sp(0,0) fails, App(0)", 0, true, false, 11, 5, {0}, kVolley},
      {"open T11 K8: Shoot(0)", 0, true, false, 11, 8, {0}, kVolley},
      {"open T11 K10 L3: Sp(0,1) fails, App(1)", 3, true, false, 11, 10, {0, 0, 0}, kVolley},
      {"open T12 K3: nothing", 3, true, false, 12, 3, {0}, kNothing},
      {"open T0 front r30: Step(180)", 3, true, false, 0, 0, {30}, StepAt(180)},
      {"open T0 front r50: Shoot(0)", 3, true, false, 0, 0, {50}, kVolley},
      {"open T0 front r75: SpAtk", 3, true, false, 0, 0, {75, 71}, Cmd(kAiWindUp1)},
      {"open T0 front r76: Attack0", 3, true, false, 0, 0, {76}, kAttack0},
      {"open T0 behind r71: Step(180)", 3, true, true, 0, 0, {71}, StepAt(180)},
      {"open T0 behind r70: specials fail, Attack0", 3, true, true, 0, 0, {70, 0, 0}, kAttack0},
      {"not open T0 behind r51: SpAtk", 3, false, true, 0, 0, {51, 0}, Cmd(kAiWindUp0)},
      {"not open T0 behind r50: Attack0", 3, false, true, 0, 0, {50}, kAttack0},
      {"not open T0 front r20: SpAtk", 3, false, false, 0, 0, {20, 0}, Cmd(kAiWindUp0)},
      {"not open T0 front r60: Attack0", 3, false, false, 0, 0, {60}, kAttack0},
      {"not open T0 front r95 L2: Banish", 2, false, false, 0, 0, {95}, kBanish},
      {"not open T0 front r96: SideStep", 2, false, false, 0, 0, {96, 0}, StepAt(90)},
      {"not open T0 front r61 L1: SideStep", 1, false, false, 0, 0, {61, 99}, StepAt(270)},
      {"not open T6 behind: Attack0", 3, false, true, 6, 0, {0}, kAttack0},
      {"not open T6 counter: Guard", 3, false, false, 6, 0, {45}, kGuard},
      {"not open T6 counter, guarding, not done: waits", 3, false, false, 6, 0, {45}, kNothing, 0, 100, kAiGuard},
      {"not open T6 counter, guard done r2 35: SpAtk and Banish", 3, false, false, 6, 0, {45, 35, 0},
       Want{kAiWindUp0, 4}, 0, 100, kAiGuard, 0, true},
      {"not open T6 no counter r2 55: Banish", 3, false, false, 6, 0, {46, 55}, kBanish},
      {"not open T6 no counter r2 81: SideStep", 3, false, false, 6, 0, {46, 81, 0}, StepAt(90)},
      {"not open T6 no counter r2 56: Attack0", 3, false, false, 6, 0, {46, 56, 0}, kAttack0},
      {"not open T6 no counter L1 r2 40: Attack0", 1, false, false, 6, 0, {46, 40, 99}, kAttack0},
  };
  RunTable(rows, true, 2, &CComputerChara::DecideNearKeepA);
}

// Near tree for profile 3. Against an open target in front, r50 steps at 180, r85 winds up and r86
// attacks.
TEST_F(AiTreeTest, NearKeepB) {
  const std::vector<Row> rows = {
      {"open T6: Attack0", 3, true, false, 6, 0, {0}, kAttack0},
      {"open T0 behind r51: Step(180)", 3, true, true, 0, 0, {51}, StepAt(180)},
      {"open T0 behind r50: specials fail, Attack0", 3, true, true, 0, 0, {50, 0, 0}, kAttack0},
      {"open T0 front r50: Step(180)", 3, true, false, 0, 0, {50}, StepAt(180)},
      {"open T0 front r85: SpAtk", 3, true, false, 0, 0, {85, 0}, Cmd(kAiWindUp0)},
      {"open T0 front r86: Attack0", 3, true, false, 0, 0, {86}, kAttack0},
      {"open T11 K8: Shoot(0)", 3, true, false, 11, 8, {0}, kVolley},
      {"open T12 K12 L0: Sp(0,0) fails, App(0)", 0, true, false, 12, 12, {0}, kVolley},
      {"not open T6 behind: Attack0", 3, false, true, 6, 0, {0}, kAttack0},
      {"not open T6 r2 30: SpAtk", 3, false, false, 6, 0, {46, 30, 0}, Cmd(kAiWindUp0)},
      {"not open T6 r2 70: Attack0", 3, false, false, 6, 0, {46, 70, 0}, kAttack0},
      {"not open T6 r2 71: SideStep", 3, false, false, 6, 0, {46, 71, 0}, StepAt(90)},
      {"not open T6 counter, other command: Guard", 3, false, false, 6, 0, {45}, kGuard},
      {"not open T6 counter, guarding, not done: waits", 3, false, false, 6, 0, {45}, kNothing, 0, 100, kAiGuard},
      {"not open T6 guard done r3 35: SpAtk and Banish", 3, false, false, 6, 0, {45, 35, 0}, Want{kAiWindUp0, 4},
       0, 100, kAiGuard, 0, true},
      {"not open T6 guard done r3 56: Attack0", 3, false, false, 6, 0, {45, 56, 0}, kAttack0, 0, 100, kAiGuard, 0,
       true},
      {"not open T6 guard done r3 81: SideStep", 3, false, false, 6, 0, {45, 81, 0}, StepAt(90), 0, 100, kAiGuard,
       0, true},
      {"not open T0 behind r51: SpAtk", 3, false, true, 0, 0, {51, 0}, Cmd(kAiWindUp0)},
      {"not open T0 behind r50: Attack0", 3, false, true, 0, 0, {50}, kAttack0},
      {"not open T0 front r25: SpAtk", 3, false, false, 0, 0, {25, 0}, Cmd(kAiWindUp0)},
      {"not open T0 front r65: Attack0", 3, false, false, 0, 0, {65}, kAttack0},
      {"not open T0 front r90 L3: Banish", 3, false, false, 0, 0, {90}, kBanish},
      {"not open T0 front r91: SideStep", 3, false, false, 0, 0, {91, 0}, StepAt(90)},
      {"not open T0 front r66 L1: SideStep", 1, false, false, 0, 0, {66, 0}, StepAt(90)},
  };
  RunTable(rows, true, 3, &CComputerChara::DecideNearKeepB);
}

// Far tree for profile 0, with the target 100 away and no near opponent unless a row sets d. The
// rows with low magic test the reserves. For example, open T0 r30 at level 3 dashes with magic 100
// but only sets command kAiDashForward with magic 49. With magic 29 the target is open but the
// tree charges instead.
TEST_F(AiTreeTest, FarRushA) {
  const std::vector<Row> rows = {
      {"open T1 r91 L1: no awakening, App(0)", 1, true, false, 1, 0, {91, 0}, kVolley},
      {"open T1 r51 L0: App(0)", 0, true, false, 1, 0, {51}, kVolley},
      {"open T6 r30 L3: cheap dash", 3, true, false, 6, 0, {30}, kDash},
      {"open T6 r30 L3 short of the reserve: command 9", 3, true, false, 6, 0, {30}, Cmd(kAiDashForward), 0, 29},
      {"open T13 r31: command 9", 3, true, false, 13, 0, {31}, Cmd(kAiDashForward)},
      {"open T11 K5 L0: fallback", 0, true, false, 11, 5, {0}, kVolley},
      {"open T11 K8: command 9", 0, true, false, 11, 8, {0}, Cmd(kAiDashForward)},
      {"open T12 K11: command 9", 0, true, false, 12, 11, {0}, Cmd(kAiDashForward)},
      {"open T11 K4: nothing", 0, true, false, 11, 4, {0}, kNothing},
      {"open T20 r61 L0: fallback", 0, true, false, 20, 0, {61}, kVolley},
      {"open T20 r91 L3, gauge full: awakens", 3, true, false, 20, 0, {91, 0}, kAwaken, 0, 100, kAiStand, 0, false,
       100},
      {"open T21 r30 L3: cheap dash", 3, true, false, 21, 0, {30}, kDash},
      {"open T20 r31: command 9", 3, true, false, 20, 0, {31}, Cmd(kAiDashForward)},
      {"open T0 short of MP: charge", 3, true, false, 0, 0, {0}, Cmd(kAiChargeMagic), 0, 29},
      {"open T0 r71 L0: App(0)", 0, true, false, 0, 0, {71}, kVolley},
      {"open T0 r30 L3: cheap dash on the boost reserve", 3, true, false, 0, 0, {30}, kDash},
      {"open T0 r30 L3 below the boost reserve: command 9", 3, true, false, 0, 0, {30}, Cmd(kAiDashForward), 0,
       49},
      {"open T0 r30 L2: command 9", 2, true, false, 0, 0, {30}, Cmd(kAiDashForward)},
      {"not open T1 L2 r81: App(0)", 2, false, false, 1, 0, {81, 99}, kVolley},
      {"not open T1 L2 r40: command 7", 2, false, false, 1, 0, {40}, Cmd(kAiDashLeft)},
      {"not open T1 L2 r41: command 8", 2, false, false, 1, 0, {41}, Cmd(kAiDashRight)},
      {"not open T1 L3 r91: no gauge, App(0)", 3, false, false, 1, 0, {91, 99}, kVolley},
      {"not open T1 L3 r50: dash", 3, false, false, 1, 0, {50}, kDash},
      {"not open T1 L3 r50 below the boost reserve: fallback", 3, false, false, 1, 0, {50, 99}, kVolley, 0, 40},
      {"not open T13 harmless r50: command 7", 3, false, false, 13, 0, {50}, Cmd(kAiDashLeft)},
      {"not open T13 harmless r51: command 8", 3, false, false, 13, 0, {51}, Cmd(kAiDashRight)},
      {"not open T13 harmless, already dashing: kept", 3, false, false, 13, 0, {50}, kNothing, 0, 100, kAiDashRight},
      {"not open T13 harmful within 800: back off", 3, false, false, 13, 0, {50}, Cmd(kAiDashBack), 0, 100, kAiStand,
       0, false, 0, 6},
      {"not open T13 harmful beyond 800: retarget", 3, false, false, 13, 0, {50}, kNothing, 0, 100, kAiStand, 900,
       false, 0, 6},
      {"not open T0 behind r76 L0: fallback", 0, false, true, 0, 0, {76}, kVolley},
      {"not open T0 behind r30 L3: cheap dash", 3, false, true, 0, 0, {30}, kDash},
      {"not open T0 behind r31: command 9", 3, false, true, 0, 0, {31}, Cmd(kAiDashForward)},
      {"not open T0 front r76 L0: App(0)", 0, false, false, 0, 0, {76}, kVolley},
      {"not open T0 front r75: command 9", 0, false, false, 0, 0, {75}, Cmd(kAiDashForward)},
      {"beyond shot range L0: App(0) keeps the distance", 0, false, false, 0, 0, {76}, Cmd(kAiKeepDistance), 0, 100,
       kAiStand, 600},
      {"a wall in the way: rise", 0, false, false, 0, 0, {76}, Cmd(kAiRise), 0, 100, kAiStand, 0, false, 0, 0,
       true},
  };
  // Far rows run with near false, so NearOpponent stays null for every row.
  RunTable(rows, false, 0, &CComputerChara::DecideFarRushA);
}

// Far tree for profile 1. Charging starts at magic 34, and at level 3 a roll of 15 against a
// target in front still dashes where 16 only sets command kAiDashForward.
TEST_F(AiTreeTest, FarRushB) {
  const std::vector<Row> rows = {
      {"open T1 r36: App(0)", 0, true, false, 1, 0, {36}, kVolley},
      {"open T1 r35 L2: fallback 9", 2, true, false, 1, 0, {35}, Cmd(kAiDashForward)},
      {"open T1 r25 L3: cheap dash", 3, true, false, 1, 0, {25}, kDash},
      {"open T1 r91 L0: App(0)", 0, true, false, 1, 0, {91}, kVolley},
      {"open T11 K5: App(0)", 0, true, false, 11, 5, {0}, kVolley},
      {"open T11 K9: command 9", 0, true, false, 11, 9, {0}, Cmd(kAiDashForward)},
      {"open T12 K12: App(0)", 0, true, false, 12, 12, {0}, kVolley},
      {"open T20 r61: App(0)", 0, true, false, 20, 0, {61}, kVolley},
      {"open T20 r60: command 9", 0, true, false, 20, 0, {60}, Cmd(kAiDashForward)},
      {"open T0 short of MP: charge", 0, true, false, 0, 0, {0}, Cmd(kAiChargeMagic), 0, 34},
      {"open T0 r81 L0: App(0)", 0, true, false, 0, 0, {81}, kVolley},
      {"open T0 r51: App(0)", 0, true, false, 0, 0, {51}, kVolley},
      {"open T0 r30 L3: cheap dash on the boost reserve", 3, true, false, 0, 0, {30}, kDash},
      {"open T0 r50: command 9", 3, true, false, 0, 0, {50}, Cmd(kAiDashForward)},
      {"not open T1 L2 r40: command 7", 2, false, false, 1, 0, {40}, Cmd(kAiDashLeft)},
      {"not open T1 L2 r80: command 8", 2, false, false, 1, 0, {80}, Cmd(kAiDashRight)},
      {"not open T1 L2 r81: App(0)", 2, false, false, 1, 0, {81, 99}, kVolley},
      {"not open T1 L3 r50: dash", 3, false, false, 1, 0, {50}, kDash},
      {"not open T1 L3 r50 below the boost reserve: App(0)", 3, false, false, 1, 0, {50, 99}, kVolley, 0, 50},
      {"not open T13 harmless r51: command 8", 3, false, false, 13, 0, {51}, Cmd(kAiDashRight)},
      {"not open T13 harmless r50: command 7", 3, false, false, 13, 0, {50}, Cmd(kAiDashLeft)},
      {"not open T0 behind r86 L0: App(0)", 0, false, true, 0, 0, {86}, kVolley},
      {"not open T0 behind r50 L3: cheap dash", 3, false, true, 0, 0, {50}, kDash},
      {"not open T0 behind r51: command 9", 3, false, true, 0, 0, {51}, Cmd(kAiDashForward)},
      {"not open T0 front r66 L0: App(0)", 0, false, false, 0, 0, {66}, kVolley},
      {"not open T0 front r15 L3: cheap dash", 3, false, false, 0, 0, {15}, kDash},
      {"not open T0 front r16: command 9", 3, false, false, 0, 0, {16}, Cmd(kAiDashForward)},
  };
  RunTable(rows, false, 1, &CComputerChara::DecideFarRushB);
}

// Far tree for profile 2. Rows with d 150 put the target at the preferred distance, where the tree
// strafes or charges instead of keeping distance. Some rows expect both a new dash command and a
// volley, like "a new roll 51 -> 8, then Shoot(0)", which draws 50 and 51 plus the volley's voice
// roll.
TEST_F(AiTreeTest, FarKeepA) {
  const std::vector<Row> rows = {
      {"open T1 r20: Shoot(0)", 0, true, false, 1, 0, {20}, kVolley},
      {"open T1 r20 short of MP: charge", 0, true, false, 1, 0, {20}, Cmd(kAiChargeMagic), 0, 20},
      {"open T1 r40 below the boost reserve: charge", 0, true, false, 1, 0, {40}, Cmd(kAiChargeMagic), 0, 40},
      {"open T1 r90: App(0)", 0, true, false, 1, 0, {90}, kVolley},
      {"open T1 r91 L0: App(0)", 0, true, false, 1, 0, {91}, kVolley},
      {"open T11 K6: App(0)", 0, true, false, 11, 6, {0}, kVolley},
      {"open T11 K10: App(1)", 0, true, false, 11, 10, {0}, kVolley},
      {"open T11 K8: Shoot(0)", 0, true, false, 11, 8, {0}, kVolley},
      {"open T11 K2: nothing", 0, true, false, 11, 2, {0}, kNothing},
      {"open T20 r45: Shoot(0)", 0, true, false, 20, 0, {45}, kVolley},
      {"open T20 r70: Shoot(1)", 0, true, false, 20, 0, {70}, kVolley},
      {"open T20 r80: fallback", 0, true, false, 20, 0, {80}, kVolley},
      {"open T0 r35: Keep, too near: command 6", 0, true, false, 0, 0, {35}, Cmd(kAiKeepDistance)},
      {"open T0 r35 at the distance: strafe", 0, true, false, 0, 0, {35, 60}, Cmd(kAiStrafeRight), 0, 100,
       kAiStand, 150},
      {"open T0 r35 at the distance without MP: charge", 0, true, false, 0, 0, {35}, Cmd(kAiChargeMagic), 0, 45,
       kAiStand, 150},
      {"open T0 r50: Shoot(1)", 0, true, false, 0, 0, {50}, kVolley},
      {"open T0 r65 L3: cheap dash", 3, true, false, 0, 0, {65}, kDash},
      {"open T0 r65 L2: App(0)", 2, true, false, 0, 0, {65, 99}, kVolley},
      {"open T0 r81 L0: App(0)", 0, true, false, 0, 0, {81}, kVolley},
      {"not open T1 L3 r50: dash", 3, false, false, 1, 0, {50}, kDash},
      {"not open T1 L3 r50 without the reserve: App(0)", 3, false, false, 1, 0, {50, 99}, kVolley, 0, 40},
      {"not open T1 L3 r51: sidedash 7", 3, false, false, 1, 0, {51, 50}, Cmd(kAiDashLeft)},
      {"not open T1 L3 r70, already dashing: kept", 3, false, false, 1, 0, {70}, kNothing, 0, 100, kAiDashRight},
      {"not open T1 L3 r71: App(0)", 3, false, false, 1, 0, {71, 99}, kVolley},
      {"not open T1 L2 r50: a new roll 51 -> 8, then Shoot(0)", 2, false, false, 1, 0, {50, 51}, Want{kAiDashRight, 1}},
      {"not open T1 L2 r50 already dashing: Shoot(0)", 2, false, false, 1, 0, {50}, Want{kAiDashLeft, 1}, 0, 100,
       kAiDashLeft},
      {"not open T1 L2 r40 new roll 86: 8, then App(0)", 2, false, false, 1, 0, {40, 86, 99}, Want{kAiDashRight, 1}},
      {"not open T1 L2 r71: Shoot(1)", 2, false, false, 1, 0, {71}, kVolley},
      {"not open T13 harmless r51: command 8", 3, false, false, 13, 0, {51}, Cmd(kAiDashRight)},
      {"not open T0 behind r15: Shoot(1)", 0, false, true, 0, 0, {15}, kVolley},
      {"not open T0 behind r40: App(0)", 0, false, true, 0, 0, {40}, kVolley},
      {"not open T0 behind r60 L3: cheap dash", 3, false, true, 0, 0, {60}, kDash},
      {"not open T0 behind r91 L0: App(0)", 0, false, true, 0, 0, {91}, kVolley},
      {"not open T0 behind r61: Keep", 0, false, true, 0, 0, {61}, Cmd(kAiKeepDistance)},
      {"not open T0 front r50: Keep", 0, false, false, 0, 0, {50}, Cmd(kAiKeepDistance)},
      {"not open T0 front r70: sidedash 8", 0, false, false, 0, 0, {70, 51}, Cmd(kAiDashRight)},
      {"not open T0 front r80: App(0)", 0, false, false, 0, 0, {80}, kVolley},
      {"not open T0 front r90: Shoot(1)", 0, false, false, 0, 0, {90}, kVolley},
      {"not open T0 front r91: long shot, a volley", 0, false, false, 0, 0, {91}, kVolley},
      {"long shot beyond range L0: command 6", 0, false, false, 0, 0, {91}, Cmd(kAiKeepDistance), 0, 100, kAiStand,
       600},
      {"long shot blocked: rise", 0, false, false, 0, 0, {91}, Cmd(kAiRise), 0, 100, kAiStand, 0, false, 0, 0, true},
      {"long shot L2 gauge full: awakens", 2, false, false, 0, 0, {91, 0}, kAwaken, 0, 100, kAiStand, 0, false, 100},
  };
  // Like the other far tables, the rows run against the stage of their own RunRow call.
  RunTable(rows, false, 2, &CComputerChara::DecideFarKeepA);
}

// Far tree for profile 3. A target in state 13 running move 6 gets no special handling here: with
// roll 70 it ends at kAiKeepDistance like state 0.
TEST_F(AiTreeTest, FarKeepB) {
  const std::vector<Row> rows = {
      {"open T1 r30: Shoot(0)", 0, true, false, 1, 0, {30}, kVolley},
      {"open T1 r60: Shoot(1)", 0, true, false, 1, 0, {60}, kVolley},
      {"open T1 r60 below the boost reserve: charge", 0, true, false, 1, 0, {60}, Cmd(kAiChargeMagic), 0, 79},
      {"open T1 r90: App(0)", 0, true, false, 1, 0, {90}, kVolley},
      {"open T1 r91: App(0)", 0, true, false, 1, 0, {91}, kVolley},
      {"open T11 K10: App(1)", 0, true, false, 11, 10, {0}, kVolley},
      {"open T12 K9: Shoot(0)", 0, true, false, 12, 9, {0}, kVolley},
      {"open T20 r40: Shoot(0)", 0, true, false, 20, 0, {40}, kVolley},
      {"open T20 r75: Shoot(1)", 0, true, false, 20, 0, {75}, kVolley},
      {"open T21 r76: App(0)", 0, true, false, 21, 0, {76}, kVolley},
      {"open T0 r25: Keep", 0, true, false, 0, 0, {25}, Cmd(kAiKeepDistance)},
      {"open T0 r60: Shoot(1)", 0, true, false, 0, 0, {60}, kVolley},
      {"open T0 r61: App(0)", 0, true, false, 0, 0, {61}, kVolley},
      {"not open T1 L2 r40: Shoot(0)", 2, false, false, 1, 0, {40}, kVolley},
      {"not open T1 L2 r80: Shoot(1)", 2, false, false, 1, 0, {80}, kVolley},
      {"not open T1 L2 r81: App(0)", 2, false, false, 1, 0, {81, 99}, kVolley},
      {"not open T1 L3 r50: dash", 3, false, false, 1, 0, {50}, kDash},
      {"not open T1 L3 r50 below the boost reserve: App(0)", 3, false, false, 1, 0, {50, 99}, kVolley, 0, 79},
      {"not open T1 L3 r90: App(0)", 3, false, false, 1, 0, {90, 99}, kVolley},
      {"not open T1 L3 r91: no gauge, App(0)", 3, false, false, 1, 0, {91, 99}, kVolley},
      {"not open T13 falls to the other states: Keep", 0, false, false, 13, 0, {70}, Cmd(kAiKeepDistance), 0, 100,
       kAiStand, 0, false, 0, 6},
      {"not open T0 behind r20: Shoot(1)", 0, false, true, 0, 0, {20}, kVolley},
      {"not open T0 behind r40: App(0)", 0, false, true, 0, 0, {40}, kVolley},
      {"not open T0 behind r90: Keep", 0, false, true, 0, 0, {90}, Cmd(kAiKeepDistance)},
      {"not open T0 behind r91: App(0)", 0, false, true, 0, 0, {91}, kVolley},
      {"not open T0 front r70: Keep", 0, false, false, 0, 0, {70}, Cmd(kAiKeepDistance)},
      {"not open T0 front r80: App(0)", 0, false, false, 0, 0, {80}, kVolley},
      {"not open T0 front r90: Shoot(1)", 0, false, false, 0, 0, {90}, kVolley},
      {"not open T0 front r91: long shot", 0, false, false, 0, 0, {91}, kVolley},
  };
  // Far tree for profile 3, with the target 100 away.
  RunTable(rows, false, 3, &CComputerChara::DecideFarKeepB);
}

// Each far tree k runs with profile k. A shot from the target 30 away, heading for the computer,
// must turn roll 10 into kAiEvade with no action started. Once the shot is moved just outside the
// watch radius, roll 75 must lead to some other command.
TEST_F(AiTreeTest, FarTreesOnlyEvadeAnIncomingShot) {
  auto tree = [](CComputerChara* a, int k, CStage* stage) {
    switch (k) {
      case 0: a->DecideFarRushA(stage); break;
      case 1: a->DecideFarRushB(stage); break;
      case 2: a->DecideFarKeepA(stage); break;
      default: a->DecideFarKeepB(stage); break;
    }
  };
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    TestStage stage;
    CComputerChara* a = NewComputer(0, 0);
    UseProfile(a, k);
    CChara* b = NewTarget(1, 1, CVector3(0, 0, -100));
    a->Target = b;
    b->Target = a;
    CVector3 at(0, 1, -30), dir(0, 0, 1);
    CShot* shot = SpawnShot(&at, &dir, 0.0f, 0, b, a, -1);
    ASSERT_NE(shot, nullptr);
    // Sets the shot's step to +z, toward the computer at the origin.
    shot->Step = CVector3(0, 0, 1);
    Script({10, kSentinel});  // r 10 at level 0: straight away
    tree(a, k, &stage.stage);
    EXPECT_EQ(a->Command, kAiEvade);
    EXPECT_EQ(a->Status.ActionState, 0);
    EXPECT_EQ(Unread(), 1u);
    // Outside the watch radius the tree decides as usual.
    shot->Position = CVector3(0, 1, -(a->ShotWatchRadius + shot->GetRadius() + 5.0f));
    // The command is reset so an unchanged kAiEvade can't pass as a new decision.
    a->Command = kAiStand;
    Script({75, kSentinel});
    tree(a, k, &stage.stage);
    EXPECT_NE(a->Command, kAiEvade);
    EXPECT_EQ(Unread(), 1u);
    // Shots and fighters are cleared so the next tree starts from an empty scene.
    ClearShots();
    for (CChara* f : fighters_) {
      f->Destroy();
      delete f;
    }
    fighters_.clear();
  }
}

// ChooseCommand must pick the tree from NearOpponent and the profile. Each case places the target
// facing the computer and pointing at it, so the target isn't open. Each tree then gives a
// different answer to the same first roll. Here Unread is never checked, so the sentinel only caps
// the draws.
TEST_F(AiTreeTest, ChooseCommandPicksTheTreeByNearnessAndProfile) {
  // One situation that every tree answers differently enough: free fighters facing each other.
  struct Case {
    bool near;
    int profile;
    int roll;
    Want want;
  } cases[] = {
      {true, 0, 61, kAttack0},  // near rush A: not open, in front, r 61: Attack0
      {true, 2, 20, Cmd(kAiWindUp0)},  // near keep A: r 20, SpAtk (second roll 0)
      {false, 0, 50, Cmd(kAiDashForward)},  // far rush A: behind? no; r 50 -> command 9
      {false, 2, 50, Cmd(kAiKeepDistance)},  // far keep A: r 50 -> Keep, too near -> command 6
  };
  for (const Case& c : cases) {
    // The trace is profile plus 10 for near cases; for example, 12 is near keep A.
    SCOPED_TRACE(c.profile + (c.near ? 10 : 0));
    TestStage stage;
    CComputerChara* a = NewComputer(0, 0);
    a->SetLevelAndHandicap(2, 0, 5, 1, 1);
    UseProfile(a, c.profile);
    CChara* b = NewTarget(1, 1, CVector3(0, 0, c.near ? -20.0f : -100.0f));
    b->Status.Rotation.y = 180;
    a->Target = b;
    b->Target = a;
    a->NearOpponent = c.near ? b : nullptr;
    a->Command = kAiStand;
    Script({c.roll, 0, kSentinel});
    a->ChooseCommand(&stage.stage);
    // The command is checked only when the case gives one; kAttack0 carries -1 and is judged by
    // its action state.
    if (c.want.command >= 0) { EXPECT_EQ(a->Command, uint32_t(c.want.command)); }
    EXPECT_EQ(a->Status.ActionState, c.want.state);
    for (CChara* f : fighters_) {
      f->Destroy();
      delete f;
    }
    fighters_.clear();
  }
}

}  // namespace
