// The versus scene's rules without a device: the set-up's defaults, the slot tally, the end of
// a round and its winner, the select screen's and rules menu's tables, and the menus over a
// paused battle, driven through the handlers with the pressed bits and a driven clock.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/app.h"
#include "engine/task.h"
#include "game/battle/computer_chara.h"
#include "game/settings/settings.h"
#include "game/versus/versus_scene.h"
#include "platform/os/os.h"
#include "services/input.h"

namespace {

uint32_t g_now = 50000;

class VersusLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetClockOverride([] { return g_now; });
    g_App.StartFrameTimer(0);
    g_App.WaitNextFrame();
    InitTaskList();
    InitVersusScene(0);
    ClearTasks();
    GameState* gs = GetGameState();
    saved_ = *gs;
    gs->SelectableCharaCount = 14;
    gs->SelectableStageCount = 5;
    gs->TotalBgmCount = 12;
  }
  void TearDown() override {
    for (CChara*& c : g_VersusCharas) c = nullptr;
    fighters_.clear();
    *GetGameState() = saved_;
    plat::SetClockOverride(nullptr);
  }
  static void Frame(uint32_t ms = 17) {
    g_now += ms;
    g_App.WaitNextFrame();
  }
  // One select or rules frame with player 1's pressed bits.
  static void Press(int (*handler)(), uint16_t bits) {
    Frame();
    GetPlayerInput(0)->pressed = bits;
    handler();
    GetPlayerInput(0)->pressed = 0;
  }
  static void SetSlots(std::initializer_list<std::pair<uint8_t, uint8_t>> typeAndTeam) {
    int i = 0;
    for (auto [type, team] : typeAndTeam) {
      g_VersusSetup.Slots[i].Type = type;
      g_VersusSetup.Slots[i].Team = team;
      ++i;
    }
    for (; i < kVersusSlots; ++i) g_VersusSetup.Slots[i].Type = kSlotEmpty;
  }
  // A fighter in slot i, alive on `team`.
  CChara* Fighter(int i, uint8_t team, bool computer = false) {
    std::unique_ptr<CChara> c(computer ? static_cast<CChara*>(new CComputerChara) : new CPlayerChara);
    c->Team = team;
    c->Status.Life = 100;
    g_VersusCharas[i] = c.get();
    g_VersusSetup.Slots[i].Type = computer ? kSlotComputer : kSlotPlayer1;
    g_VersusSetup.Slots[i].Team = team;
    fighters_.push_back(std::move(c));
    return g_VersusCharas[i];
  }
  GameState saved_;
  std::vector<std::unique_ptr<CChara>> fighters_;
};

TEST_F(VersusLogicTest, EachVariantStartsWithItsDefaults) {
  struct Row {
    uint8_t variant, level, magic, awakening, stocks;
  } rows[] = {{0, 2, 1, 1, 3}, {1, 5, 4, 4, 0}};
  for (const Row& r : rows) {
    InitTaskList();
    InitVersusScene(r.variant);
    ClearTasks();
    const BattleSetup& s = g_VersusSetup;
    EXPECT_EQ(g_VersusVariant, r.variant);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&s)[224], r.variant) << "the variant's byte";
    EXPECT_EQ(s.HumanCount, 1);
    EXPECT_EQ(s.Slots[0].Type, kSlotPlayer1);
    EXPECT_EQ(s.Slots[1].Type, kSlotComputer);
    EXPECT_EQ(s.Slots[2].Type, kSlotEmpty);
    EXPECT_EQ(s.Slots[3].Type, kSlotEmpty);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(s.Slots[i].Team, i);
      EXPECT_EQ(s.Slots[i].Handicap, 5);
    }
    EXPECT_EQ(s.TimeRule, 4);
    EXPECT_EQ(s.PlacedItems, 0);
    EXPECT_EQ(s.StockMode, 0);
    EXPECT_EQ(s.ComputerLevel, r.level);
    EXPECT_EQ(s.MagicRegen, r.magic);
    EXPECT_EQ(s.AwakeningGain, r.awakening);
    EXPECT_EQ(s.Stocks, r.stocks);
    EXPECT_EQ(g_VersusState, kVersusSelect);
  }
}

TEST_F(VersusLogicTest, TallyCountsHumansOccupiedSlotsAndTeams) {
  SetSlots({{kSlotPlayer2, 1}, {kSlotComputer, 1}, {kSlotEmpty, 0}, {kSlotPlayer1, 3}});
  SlotTally t;
  TallyVersusSlots(&t);
  EXPECT_EQ(t.HumanCount, 2);
  EXPECT_EQ(t.Player1Present, 1u);
  EXPECT_EQ(t.Player2Present, 1u);
  EXPECT_EQ(t.OccupiedCount, 3);
  EXPECT_EQ(t.TeamCount, 2);
  EXPECT_EQ(t.TeamMembers[0], 0);
  EXPECT_EQ(t.TeamMembers[1], 2);
  EXPECT_EQ(t.TeamMembers[3], 1);
}

TEST_F(VersusLogicTest, RoundOverAndWinnerWithoutStocks) {
  CChara* a = Fighter(0, 0);
  CChara* b = Fighter(1, 1, true);
  CChara* c = Fighter(2, 2, true);
  g_VersusTimeLeft = 50;
  EXPECT_FALSE(IsVersusRoundOver()) << "three teams alive";
  b->Status.ActionState = 16;
  EXPECT_FALSE(IsVersusRoundOver()) << "two teams alive";
  c->Status.Life = 0;
  EXPECT_TRUE(IsVersusRoundOver());
  EXPECT_EQ(GetVersusWinner(), 0) << "one team alive";
  a->Status.Life = 0;
  EXPECT_EQ(GetVersusWinner(), kNoWinner) << "none alive";
  a->Status.Life = 1;
  c->Status.Life = 1;
  g_VersusTimeLeft = 0;
  EXPECT_TRUE(IsVersusRoundOver()) << "time-out";
  EXPECT_EQ(GetVersusWinner(), kNoWinner) << "two teams alive at the time-out: a draw";
}

TEST_F(VersusLogicTest, RoundOverAndWinnerInStockMode) {
  Fighter(0, 0);
  Fighter(1, 1, true);
  Fighter(2, 2, true);
  g_VersusSetup.StockMode = 1;
  g_VersusSetup.TeamMembers[0] = g_VersusSetup.TeamMembers[1] = g_VersusSetup.TeamMembers[2] = 1;
  struct Row {
    uint8_t stocks[3];
    uint8_t winner;
    const char* what;
  } rows[] = {{{3, 3, 0}, kNoWinner, "3 vs 3: a draw"},
              {{3, 2, 0}, 0, "3 vs 2: the team with 3"},
              {{1, 4, 0}, 1, "the most stocks wins"},
              {{2, 2, 2}, kNoWinner, "three-team tie"},
              {{2, 3, 3}, kNoWinner, "a tie for the most"}};
  g_VersusTimeLeft = 0;
  for (const Row& r : rows) {
    for (int t = 0; t < 3; ++t) g_VersusSetup.TeamStocks[t] = r.stocks[t];
    EXPECT_TRUE(IsVersusRoundOver()) << r.what;
    EXPECT_EQ(GetVersusWinner(), r.winner) << r.what;
  }
  // Before the time-out only the stocks count, not whether a fighter is standing.
  g_VersusTimeLeft = 30;
  g_VersusSetup.TeamStocks[0] = 1;
  g_VersusSetup.TeamStocks[1] = 1;
  g_VersusSetup.TeamStocks[2] = 0;
  g_VersusCharas[0]->Status.ActionState = 16;
  EXPECT_FALSE(IsVersusRoundOver());
  g_VersusSetup.TeamStocks[1] = 0;
  EXPECT_TRUE(IsVersusRoundOver());
  EXPECT_EQ(GetVersusWinner(), 0);
}

TEST_F(VersusLogicTest, SlotTypeStepsByOccupancy) {
  struct Row {
    std::vector<std::pair<uint8_t, uint8_t>> slots;
    int slot;
    uint8_t right, left;
    const char* what;
  } rows[] = {
      {{{kSlotPlayer1, 0}, {kSlotComputer, 1}}, 0, kSlotPlayer2, kSlotPlayer2, "player 1 alone stays human"},
      {{{kSlotPlayer1, 0}, {kSlotComputer, 1}}, 1, kSlotPlayer2, kSlotPlayer2, "two slots: never emptied"},
      {{{kSlotPlayer1, 0}, {kSlotPlayer2, 1}}, 1, kSlotComputer, kSlotComputer, "player 2 beside player 1"},
      {{{kSlotPlayer1, 0}, {kSlotPlayer2, 1}}, 0, kSlotComputer, kSlotComputer, "player 1 beside player 2"},
      {{{kSlotComputer, 0}, {kSlotPlayer2, 1}}, 1, kSlotPlayer1, kSlotPlayer1, "player 2 alone"},
      {{{kSlotPlayer1, 0}, {kSlotComputer, 1}, {kSlotComputer, 2}}, 1, kSlotEmpty, kSlotPlayer2, "three teams"},
      {{{kSlotPlayer1, 0}, {kSlotComputer, 1}, {kSlotComputer, 0}}, 1, kSlotPlayer2, kSlotPlayer2,
       "alone on its team, two teams"},
      {{{kSlotPlayer1, 0}, {kSlotComputer, 1}, {kSlotComputer, 0}}, 2, kSlotEmpty, kSlotPlayer2, "a team-mate stays"},
      {{{kSlotPlayer1, 0}, {kSlotPlayer2, 0}, {kSlotComputer, 1}}, 2, kSlotComputer, kSlotComputer,
       "every step refused"},
      {{{kSlotPlayer1, 0}, {kSlotPlayer2, 1}, {kSlotComputer, 2}}, 1, kSlotComputer, kSlotEmpty,
       "player 2 may go"},
      {{{kSlotPlayer1, 0}, {kSlotComputer, 1}, {kSlotEmpty, 2}}, 2, kSlotPlayer2, kSlotComputer, "empty"},
      {{{kSlotPlayer1, 0}, {kSlotPlayer2, 1}, {kSlotEmpty, 2}}, 2, kSlotComputer, kSlotComputer, "empty, no human free"},
      {{{kSlotComputer, 0}, {kSlotPlayer2, 1}, {kSlotEmpty, 2}}, 2, kSlotPlayer1, kSlotComputer, "empty, player 1 free"},
  };
  for (const Row& r : rows) {
    g_VersusSetup = BattleSetup{};
    int i = 0;
    for (auto [type, team] : r.slots) {
      g_VersusSetup.Slots[i].Type = type;
      g_VersusSetup.Slots[i++].Team = team;
    }
    EXPECT_EQ(StepSlotType(&g_VersusSetup, r.slot, true), r.right) << r.what << " (right)";
    EXPECT_EQ(StepSlotType(&g_VersusSetup, r.slot, false), r.left) << r.what << " (left)";
  }
}

TEST_F(VersusLogicTest, SelectCursorMovesOneDirectionPerFrame) {
  const uint32_t L = kInputLeft, R = kInputRight, U = kInputUp, D = kInputDown;
  struct Row {
    uint32_t from;
    uint16_t dir;
    uint32_t to0, to1;  // variant 0, variant 1
  } rows[] = {{0, R, 4, 4}, {0, D, 4, 4}, {0, L, 0, 0}, {0, U, 0, 0}, {1, L, 5, 5}, {1, D, 5, 5},
              {2, R, 6, 2}, {2, U, 6, 2}, {3, L, 7, 3}, {3, U, 7, 3}, {4, L, 0, 0}, {4, R, 1, 1},
              {4, U, 0, 0}, {4, D, 2, 4}, {5, L, 0, 0}, {5, R, 1, 1}, {5, U, 1, 1}, {5, D, 3, 5},
              {6, U, 0, 6}, {6, D, 2, 6}, {7, U, 1, 7}, {7, R, 3, 7}};
  for (const Row& r : rows) {
    EXPECT_EQ(VersusSelectCursorMove(r.from, r.dir, 0), r.to0) << r.from << " dir " << r.dir;
    EXPECT_EQ(VersusSelectCursorMove(r.from, r.dir, 1), r.to1) << r.from << " dir " << r.dir << " practice";
  }
  // Left wins over the others pressed on the same frame, then right, down, up.
  g_VersusCursor = 4;
  Press(UpdateVersusSelect, uint16_t(L | R | U | D));
  EXPECT_EQ(g_VersusCursor, 0u);
  g_VersusCursor = 4;
  Press(UpdateVersusSelect, uint16_t(R | U | D));
  EXPECT_EQ(g_VersusCursor, 1u);
  g_VersusCursor = 4;
  Press(UpdateVersusSelect, uint16_t(U | D));
  EXPECT_EQ(g_VersusCursor, 2u);
}

TEST_F(VersusLogicTest, PanelRowsAreFlippedForTheBottomSlotsAndNeedAnOccupiedSlot) {
  SetSlots({{kSlotPlayer1, 0}, {kSlotComputer, 1}, {kSlotComputer, 2}, {kSlotEmpty, 3}});
  struct Row {
    uint32_t slot;
    uint16_t dir;
    uint32_t from, to;
  } rows[] = {{0, kInputDown, 0, 1}, {0, kInputUp, 1, 0}, {1, kInputDown, 3, 3}, {2, kInputUp, 0, 1},
              {2, kInputDown, 1, 0}, {2, kInputUp, 3, 3}, {3, kInputUp, 0, 0}, {3, kInputDown, 0, 0}};
  for (const Row& r : rows) {
    g_VersusCursor = r.slot;
    g_VersusItemChosen = 1;
    g_VersusPanelAnimation = kPanelIdle;
    g_VersusRow = r.from;
    Press(UpdateVersusSelect, r.dir);
    EXPECT_EQ(g_VersusRow, r.to) << "slot " << r.slot << " from row " << r.from;
  }
}

TEST_F(VersusLogicTest, TeamStepSkipsATeamThatWouldLeaveOnlyOne) {
  SetSlots({{kSlotPlayer1, 0}, {kSlotComputer, 1}});
  g_VersusCursor = 1;
  g_VersusItemChosen = 1;
  g_VersusRow = kRowTeam;
  Press(UpdateVersusSelect, kInputLeft);
  EXPECT_EQ(g_VersusSetup.Slots[1].Team, 3) << "team 0 is player 1's: skipped";
  Press(UpdateVersusSelect, kInputRight);
  EXPECT_EQ(g_VersusSetup.Slots[1].Team, 1) << "3 wraps to 0, which is skipped";
  Press(UpdateVersusSelect, kInputRight);
  EXPECT_EQ(g_VersusSetup.Slots[1].Team, 2);
}

TEST_F(VersusLogicTest, RingScrollStepsTheChoiceAt51msAndWrapsThroughTheRandomCard) {
  SetSlots({{kSlotPlayer1, 0}, {kSlotComputer, 1}});
  EXPECT_FLOAT_EQ(CharaRingSpacing(14), 24.0f);
  EXPECT_FLOAT_EQ(CharaRingTurn(51), 24.0f);
  EXPECT_FLOAT_EQ(CharaRingTurn(50), 16.0f) << "the ring turns in whole 17 ms steps";
  EXPECT_LT(CharaRingTurn(55), CharaRingSpacing(13)) << "a spacing of 25.7 degrees needs 68 ms";
  struct Row {
    uint8_t from;
    uint16_t dir;
    uint8_t to;
  } rows[] = {{0, kInputRight, 1}, {13, kInputRight, 14}, {14, kInputRight, 0}, {0, kInputLeft, 14}, {14, kInputLeft, 13}};
  for (const Row& r : rows) {
    g_VersusCursor = 0;
    g_VersusItemChosen = 1;
    g_VersusRow = kRowChara;
    g_VersusPanelAnimation = kPanelIdle;
    g_VersusSetup.Slots[0].CharaChoice = r.from;
    Press(UpdateVersusSelect, r.dir);  // starts the scroll; 17 ms of it
    EXPECT_NE(g_VersusPanelAnimation, uint32_t(kPanelIdle));
    Press(UpdateVersusSelect, kInputButton1);  // 34 ms: no button is read while it runs
    EXPECT_EQ(g_VersusSetup.Slots[0].CharaChoice, r.from);
    EXPECT_EQ(g_VersusItemChosen, 1u);
    Press(UpdateVersusSelect, 0);  // 51 ms: one card's turn
    EXPECT_EQ(g_VersusTimer, 51u);
    EXPECT_EQ(g_VersusPanelAnimation, uint32_t(kPanelIdle));
    EXPECT_EQ(g_VersusSetup.Slots[0].CharaChoice, r.to) << int(r.from) << " dir " << r.dir;
  }
  // A colour button closes the panel and counts the humans again.
  g_VersusSetup.Slots[1].Type = kSlotPlayer2;
  Press(UpdateVersusSelect, kInputButton1 << 2);
  EXPECT_EQ(g_VersusSetup.Slots[0].Colour, 2);
  EXPECT_EQ(g_VersusSetup.HumanCount, 2);
  EXPECT_EQ(g_VersusPanelAnimation, uint32_t(kPanelClosing));
  for (int i = 0; i < 9; ++i) Press(UpdateVersusSelect, 0);
  EXPECT_EQ(g_VersusItemChosen, 0u);
  EXPECT_EQ(g_VersusPanelAnimation, uint32_t(kPanelIdle));
}

TEST_F(VersusLogicTest, PracticeSelectHasCharacterAndHandicapRowsOnly) {
  InitTaskList();
  InitVersusScene(1);
  ClearTasks();
  g_VersusSubState = kSelectInput;
  Press(UpdatePracticeSelect, kInputButton1);
  EXPECT_EQ(g_VersusRow, uint32_t(kRowChara)) << "the panel opens on the character row";
  for (int i = 0; i < 9; ++i) Press(UpdatePracticeSelect, 0);
  Press(UpdatePracticeSelect, kInputUp);
  EXPECT_EQ(g_VersusRow, uint32_t(kRowChara));
  Press(UpdatePracticeSelect, kInputDown);
  EXPECT_EQ(g_VersusRow, uint32_t(kRowHandicap));
  Press(UpdatePracticeSelect, kInputLeft);
  EXPECT_EQ(g_VersusSetup.Slots[0].Handicap, 4);
  Press(UpdatePracticeSelect, kInputDown);
  EXPECT_EQ(g_VersusRow, uint32_t(kRowHandicap));
  Press(UpdatePracticeSelect, kInputUp);
  EXPECT_EQ(g_VersusRow, uint32_t(kRowChara));
  EXPECT_EQ(g_VersusSetup.Slots[0].Type, kSlotPlayer1);
  EXPECT_EQ(g_VersusSetup.Slots[1].Type, kSlotComputer);
  EXPECT_EQ(g_VersusSetup.Slots[1].Team, 1);
}

TEST_F(VersusLogicTest, RulesCursorSkipsStocksWithoutStockModeAndKeepsToThreeItemsInPractice) {
  struct Row {
    uint32_t from;
    uint8_t stockMode, variant;
    uint32_t up, down;
  } rows[] = {{0, 0, 0, 10, 1}, {1, 0, 0, 0, 2},  {2, 0, 0, 1, 4},  {2, 1, 0, 1, 3},
              {4, 0, 0, 2, 5},  {4, 1, 0, 3, 5}, {9, 0, 0, 8, 10}, {10, 0, 0, 9, 0},
              {0, 0, 1, 10, 1}, {1, 0, 1, 0, 10}, {10, 0, 1, 1, 0}};
  for (const Row& r : rows) {
    EXPECT_EQ(RulesCursorUp(r.from, r.stockMode, r.variant), r.up) << r.from;
    EXPECT_EQ(RulesCursorDown(r.from, r.stockMode, r.variant), r.down) << r.from;
  }
}

TEST_F(VersusLogicTest, RulesValuesWrapOrStopAndTheDefaultsItemResetsTheRules) {
  g_VersusSubState = kRulesInput;
  BattleSetup& s = g_VersusSetup;
  g_VersusCursor = 0;
  s.StageChoice = 5;  // the random card of five stages
  Press(UpdateVersusRules, kInputRight);
  EXPECT_EQ(s.StageChoice, 0);
  Press(UpdateVersusRules, kInputLeft);
  EXPECT_EQ(s.StageChoice, 5);
  g_VersusCursor = 1;
  s.MusicChoice = 12;
  Press(UpdateVersusRules, kInputRight);
  EXPECT_EQ(s.MusicChoice, 0);
  g_VersusCursor = 5;
  s.TimeRule = 4;
  Press(UpdateVersusRules, kInputRight);
  EXPECT_EQ(s.TimeRule, 4) << "stops at the end";
  g_VersusCursor = 2;
  Press(UpdateVersusRules, kInputLeft);
  EXPECT_EQ(s.StockMode, 1);
  g_VersusCursor = 3;
  Press(UpdateVersusRules, kInputRight);
  Press(UpdateVersusRules, kInputRight);
  Press(UpdateVersusRules, kInputRight);
  EXPECT_EQ(s.Stocks, 5);
  s.MagicRegen = 3;
  s.AwakeningGain = 0;
  s.TimeRule = 0;
  s.ComputerLevel = 4;
  s.PlacedItems = 2;
  g_VersusCursor = 9;
  Press(UpdateVersusRules, kInputButton1);
  EXPECT_EQ(s.MagicRegen, 1);
  EXPECT_EQ(s.AwakeningGain, 1);
  EXPECT_EQ(s.TimeRule, 4);
  EXPECT_EQ(s.ComputerLevel, 2);
  EXPECT_EQ(s.Stocks, 3);
  EXPECT_EQ(s.StockMode, 0);
  EXPECT_EQ(s.PlacedItems, 2) << "placed items stay";
  EXPECT_EQ(s.StageChoice, 5);
  EXPECT_EQ(g_VersusSubState, kRulesInput);
  Press(UpdateVersusRules, kInputButton1 << 1);
  EXPECT_EQ(g_VersusSubState, kRulesBack);
  g_VersusSubState = kRulesInput;
  g_VersusCursor = 10;
  Press(UpdateVersusRules, kInputButton1);
  EXPECT_EQ(g_VersusSubState, kRulesStart);
}

// ---- the menus ------------------------------------------------------------------------------

class VersusMenuTest : public VersusLogicTest {
 protected:
  void OpenMenu(uint8_t variant) {
    g_VersusVariant = variant;
    g_VersusState = kVersusBattle;
    g_VersusSubState = 0;
    g_VersusMenuOpen = 1;
    g_VersusMenuOwner = 0;
    g_VersusTimer = 0;
    g_VersusCursor = 0;
    g_VersusItemChosen = 0;
    g_VersusChoiceMade = 0;
    g_VersusRow = 0;
  }
  // Menu frames with the owner's pressed bits on the first.
  static int MenuFrames(int n, uint16_t bits = 0) {
    int r = 0;
    for (int i = 0; i < n && r == 0; ++i) {
      Frame();
      GetPlayerInput(0)->pressed = i == 0 ? bits : 0;
      r = UpdateVersusMenu();
    }
    GetPlayerInput(0)->pressed = 0;
    return r;
  }
};

TEST_F(VersusMenuTest, Button10ResumesFromAnyItem) {
  for (uint8_t variant : {0, 1}) {
    const uint8_t* items;
    int n = GetVersusMenuItems(kVersusBattle, variant, &items);
    for (int item = 0; item < n; ++item) {
      OpenMenu(variant);
      MenuFrames(10);  // the list unfolds
      for (int k = 0; k < item; ++k) MenuFrames(1, kInputDown);
      EXPECT_EQ(g_VersusCursor, uint32_t(item));
      MenuFrames(1, kInputButton10);
      MenuFrames(12);
      EXPECT_EQ(g_VersusMenuOpen, 0u) << "variant " << int(variant) << " item " << item;
      EXPECT_EQ(g_VersusState, kVersusBattle);
      EXPECT_EQ(g_VersusCursor, 0u);
    }
  }
}

TEST_F(VersusMenuTest, NoReturnsToTheListWithTheBattleStillPaused) {
  OpenMenu(0);
  MenuFrames(10);
  MenuFrames(1, kInputDown);  // rematch
  MenuFrames(1, kInputButton1);
  MenuFrames(9);  // the list folds away at 300 ms
  EXPECT_EQ(g_VersusRow, 1u) << "yes preselected";
  MenuFrames(10);  // the box unfolds
  MenuFrames(1, kInputDown);
  EXPECT_EQ(g_VersusRow, 2u);
  MenuFrames(1, kInputButton1);
  MenuFrames(10);
  EXPECT_EQ(g_VersusMenuOpen, 1u);
  EXPECT_EQ(g_VersusItemChosen, 0u);
  EXPECT_EQ(g_VersusSubState, 0);
  EXPECT_EQ(g_VersusState, kVersusBattle);
  EXPECT_EQ(g_VersusCursor, 1u);
  // Button 2 on a question answers no as well.
  MenuFrames(10);
  MenuFrames(1, kInputButton1);
  MenuFrames(20);
  MenuFrames(1, kInputButton1 << 1);
  MenuFrames(10);
  EXPECT_EQ(g_VersusItemChosen, 0u);
  EXPECT_EQ(g_VersusSubState, 0);
}

TEST_F(VersusMenuTest, TheLevelChoiceSetsEveryComputerFighterAndButton2AppliesIt) {
  Fighter(0, 0);
  auto* b = static_cast<CComputerChara*>(Fighter(1, 1, true));
  auto* c = static_cast<CComputerChara*>(Fighter(2, 2, true));
  g_VersusSetup.ComputerLevel = 5;
  OpenMenu(1);
  MenuFrames(10);
  MenuFrames(1, kInputDown);
  MenuFrames(1, kInputDown);  // computer level
  MenuFrames(1, kInputButton1);
  MenuFrames(9);
  EXPECT_EQ(g_VersusRow, 6u) << "the current level preselected";
  MenuFrames(10);
  for (int i = 0; i < 3; ++i) MenuFrames(1, kInputUp);
  EXPECT_EQ(g_VersusRow, 3u);
  MenuFrames(1, kInputButton1 << 1);
  MenuFrames(10);
  EXPECT_EQ(g_VersusSetup.ComputerLevel, 2);
  EXPECT_EQ(b->AiLevel, 2u);
  EXPECT_EQ(c->AiLevel, 2u);
  EXPECT_EQ(g_VersusMenuOpen, 1u) << "back to the list";
  EXPECT_EQ(g_VersusItemChosen, 0u);
}

}  // namespace
