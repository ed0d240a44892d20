// The network battle's rules without a transport and without fighters: the snapshot cadence
// and its timed records through the host's own sender, the all-ready count, the team step, the
// watched camera, the random choices from start to rematch and back, the host's result menu
// on its timeline, and the host's abort that takes every program to the lobby without it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/app.h"
#include "engine/task.h"
#include "game/settings/settings.h"
#include "game/shell/exit_dialog.h"
#include "game/versus/net_battle.h"
#include "game/versus/net_scene_internal.h"
#include "platform/os/os.h"
#include "services/input.h"
#include "support/input_events.h"

namespace {

uint32_t g_now = 70000;

class NetBattleLogic : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(vorn_test::OpenOffscreenWindow(), nullptr); }
  static void TearDownTestSuite() { vorn_test::CloseOffscreenWindow(); }
  void SetUp() override {
    plat::SetClockOverride([] { return g_now; });
    g_App.StartFrameTimer(0);
    g_App.WaitNextFrame();
    ASSERT_TRUE(InitInput(static_cast<void*>(vorn_test::TestWindow())));
    vorn_test::PushFocus(true);
    SetPlayerKeyboardFlag(0, 1);
    saved_ = *GetGameState();
    GameState* gs = GetGameState();
    gs->CharaCount = 0;  // no table: the battle's release has nothing to free
    gs->StageCount = 0;
    gs->SelectableCharaCount = 3;
    ResetNetSceneData();
    SetUpRoom();
  }
  void TearDown() override {
    CloseExitDialog();
    *GetGameState() = saved_;
    ShutdownInput();
    plat::SetClockOverride(nullptr);
  }
  // Host in slot 0, a joiner in slot 1, a computer in slot 2, slot 3 empty; lists of three.
  static void SetUpRoom(bool host = true) {
    g_NetIsHost = host ? 1 : 0;
    g_NetOwnSlot = host ? 0 : 1;
    BattleSetup& r = g_NetRoom;
    const uint8_t types[4] = {uint8_t(host ? 1 : 2), uint8_t(host ? 2 : 1), kSlotComputer, kSlotEmpty};
    for (int i = 0; i < 4; ++i) {
      PlayerSlot& s = r.Slots[i];
      s.Type = types[i];
      s.Team = uint8_t(i);
      s.Handicap = 5;
      s.CharaCount = 3;
      for (int k = 0; k < 3; ++k) s.CharaList[k] = uint8_t(k);
    }
    r.HumanCount = 2;
    r.StageCount = 2;
    r.Stocks = 3;
    r.TimeRule = 4;
  }
  static void Frame(uint32_t ms = 17) {
    g_now += ms;
    g_App.WaitNextFrame();
  }
  static int Pass(int (*handler)(), uint16_t pressed = 0) {
    Frame();
    GetPlayerInput(0)->pressed = pressed;
    return handler();
  }
  GameState saved_;
};

TEST_F(NetBattleLogic, SnapshotsTravelByTheirFrameNumber) {
  struct Row {
    uint32_t frame;
    NetSnapshotChannel channel;
  };
  const Row rows[] = {{30, kSnapshotByTcp},  {60, kSnapshotByTcp},  {90, kSnapshotByTcp},  {120, kSnapshotByTcp},
                      {8, kSnapshotNotSent}, {16, kSnapshotNotSent}, {24, kSnapshotNotSent}, {1, kSnapshotByUdp},
                      {2, kSnapshotByUdp},   {3, kSnapshotByUdp},   {4, kSnapshotByUdp},   {5, kSnapshotByUdp},
                      {6, kSnapshotByUdp},   {7, kSnapshotByUdp}};
  for (const Row& r : rows) EXPECT_EQ(SnapshotChannel(r.frame), r.channel) << r.frame;
  int tcp = 0, none = 0, udp = 0;
  for (uint32_t f = 1; f <= 120; ++f) {
    const NetSnapshotChannel c = SnapshotChannel(f);
    tcp += c == kSnapshotByTcp;
    none += c == kSnapshotNotSent;
    udp += c == kSnapshotByUdp;
  }
  EXPECT_EQ(tcp, 4);
  EXPECT_EQ(none, 14);
  EXPECT_EQ(udp, 102);
}

// The seconds left at which the host's own sender made a timed snapshot, over an intro of
// a few frames and then a battle of `battleFrames` frames of 1/60 s.
std::vector<int> TimedSeconds(float roundSeconds, int battleFrames) {
  g_NetRoundTimer = roundSeconds;
  std::vector<int> timed;
  SetNetSceneState(kNetIntro);
  g_NetGameLock.Enter();
  for (int i = 0; i < 3; ++i) SendSnapshots();
  g_NetGameLock.Leave();
  SetNetSceneState(kNetBattle);
  for (int i = 0; i < battleFrames; ++i) {
    g_NetRoundTimer -= 1.0f / 60.0f;
    const int16_t before = g_NetTimedSeconds;
    g_NetGameLock.Enter();
    SendSnapshots();
    g_NetGameLock.Leave();
    if (g_NetTimedSeconds != before) timed.push_back(g_NetTimedSeconds);
  }
  return timed;
}

TEST_F(NetBattleLogic, TimedSnapshotsEveryTenSecondsOfALimitedRoundAndNoneWithoutALimit) {
  // 300 s round: 40 s of battle.
  EXPECT_EQ(TimedSeconds(300.0f, 60 * 40 + 5), (std::vector<int>{290, 280, 270, 260}));
  EXPECT_EQ(g_NetSnapshot.Frame, uint32_t(3 + 60 * 40 + 5)) << "one number per drawn frame";
  g_NetSnapshot.Frame = 0;
  EXPECT_TRUE(TimedSeconds(1000.0f, 60 * 30).empty());
  // The intro and the result always carry the timers.
  EXPECT_TRUE(IsTimedSnapshot(kNetIntro, 1000, 1000.0f));
  EXPECT_TRUE(IsTimedSnapshot(kNetResult, 1000, 1000.0f));
  EXPECT_FALSE(IsTimedSnapshot(kNetBattle, 1000, 990.0f));
}

TEST_F(NetBattleLogic, AllReadyCountsFromSlotZeroAndStopsAtTheFirstUnconfirmedSlot) {
  struct Row {
    const char* name;
    uint8_t types[4];
    uint32_t ready[4];
    int count;
    bool all;
  };
  const Row rows[] = {
      {"every occupied slot ready", {1, 2, 3, 0}, {1, 1, 1, 0}, 3, true},
      {"an unconfirmed computer stops the count", {1, 2, 3, 0}, {1, 1, 0, 0}, 2, false},
      {"a ready slot after it does not count", {1, 3, 2, 0}, {1, 0, 1, 0}, 1, false},
      {"empty slots are passed over", {1, 0, 2, 3}, {1, 0, 1, 1}, 3, true},
      {"the host not ready counts nothing", {1, 2, 0, 0}, {0, 1, 0, 0}, 0, false},
      {"a ready flag on an empty slot is no player", {1, 0, 0, 0}, {1, 1, 1, 1}, 1, true},
  };
  for (const Row& row : rows) {
    BattleSetup r{};
    for (int i = 0; i < 4; ++i) {
      r.Slots[i].Type = row.types[i];
      r.Slots[i].Ready = row.ready[i];
    }
    EXPECT_EQ(CountReadyFromFirst(r), row.count) << row.name;
    EXPECT_EQ(AllNetSlotsReady(r), row.all) << row.name;
  }
}

TEST_F(NetBattleLogic, TheHostsSelectionWaitsForItsComputerToBeConfirmed) {
  SetNetSceneState(kNetSelect);
  SetNetSubState(kNetSelectInput);
  g_NetRoom.Slots[0].Ready = 1;
  g_NetRoom.Slots[1].Ready = 1;
  EXPECT_EQ(Pass(NetSelectState), 0);
  EXPECT_EQ(GetNetSceneState(1), kNetSelectInput) << "the computer in slot 2 is not confirmed";
  // Button 8 takes the host's cursor to the computer; its colour button confirms it.
  Pass(NetSelectState, kInputButton1 << 7);
  EXPECT_EQ(g_NetCursor, 2u);
  Pass(NetSelectState, kInputButton1 << 2);
  EXPECT_EQ(g_NetRoom.Slots[2].Ready, 1u);
  EXPECT_EQ(g_NetRoom.Slots[2].Colour, 2);
  EXPECT_EQ(GetNetSceneState(1), kNetSelectToRules);
  EXPECT_EQ(g_NetCursor, 0u);
}

TEST_F(NetBattleLogic, TheTeamStepSkipsAValueThatLeavesOneTeam) {
  struct Row {
    const char* name;
    uint8_t teams[4];
    int slot;
    bool right;
    uint8_t team;
    int steps;
  };
  // Slots 0-2 occupied (slot 3 empty, on team 3).
  const Row rows[] = {
      {"right into the other two's team", {0, 1, 1, 3}, 0, true, 2, 2},
      {"left into the other two's team", {2, 1, 1, 3}, 0, false, 0, 2},
      {"wrapping right 3 -> 0, which is skipped", {3, 0, 0, 3}, 0, true, 1, 2},
      {"a free value is taken at once", {0, 1, 2, 3}, 1, true, 2, 1},
      {"the empty slot's team does not count", {0, 0, 1, 3}, 2, true, 2, 1},
  };
  for (const Row& row : rows) {
    BattleSetup r{};
    for (int i = 0; i < 4; ++i) {
      r.Slots[i].Type = i < 3 ? kSlotComputer : kSlotEmpty;
      r.Slots[i].Team = row.teams[i];
    }
    EXPECT_EQ(StepNetTeam(&r, row.slot, row.right), row.steps) << row.name;
    EXPECT_EQ(r.Slots[row.slot].Team, row.team) << row.name;
  }
}

TEST_F(NetBattleLogic, AKnockedOutPlayerSeesTheCameraOfTheSlotItWatches) {
  struct Row {
    const char* name;
    int slot;
    bool out;
    uint8_t watch;
    int camera;
  };
  const Row rows[] = {
      {"out, watching slot 2", 1, true, 2, 2},
      {"standing, watching slot 2", 1, false, 2, 1},
      {"out, watching the empty slot 3", 1, true, 3, 1},
      {"out, watching past the slots", 1, true, 9, 1},
      {"the host out, watching the computer", 0, true, 2, 2},
  };
  for (const Row& row : rows) EXPECT_EQ(NetCameraSlot(g_NetRoom, row.slot, row.out, row.watch), row.camera) << row.name;
}

// Each press of a knocked-out player's lock-on moves its watch to the next occupied slot, its
// own left out (room: slots 0, 1 and 2 occupied, 3 empty).
TEST_F(NetBattleLogic, LockOnStepsAKnockedOutPlayersWatchOverTheOccupiedSlots) {
  struct Row {
    int slot;
    uint8_t watching, next;
  } rows[] = {{1, 1, 2}, {1, 2, 0}, {1, 0, 2}, {0, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 3, 0}, {1, 200, 2}};
  for (const Row& r : rows)
    EXPECT_EQ(NextNetWatchSlot(g_NetRoom, r.slot, r.watching), r.next) << r.slot << " " << int(r.watching);
  g_NetRoom.Slots[0].Type = g_NetRoom.Slots[2].Type = kSlotEmpty;
  EXPECT_EQ(NextNetWatchSlot(g_NetRoom, 1, 1), 1) << "alone: its own";
}

TEST_F(NetBattleLogic, RandomChoicesSettleAtTheStartRedrawAtARematchAndShowRandomOnReturn) {
  BattleSetup& r = g_NetRoom;
  r.Slots[0].CharaChoice = 1;
  r.Slots[1].CharaChoice = 3;  // random: the list's length
  r.Slots[2].CharaChoice = 3;
  r.StageChoice = 2;  // random stage
  srand(11);
  g_NetGameLock.Enter();
  SettleNetRandomChoices();
  EXPECT_EQ(r.Slots[0].CharaChoice, 1);
  EXPECT_EQ(g_NetRandomChara[0], 0u);
  for (int i : {1, 2}) {
    EXPECT_LT(r.Slots[i].CharaChoice, 3) << i;
    EXPECT_EQ(g_NetRandomChara[i], 1u) << i;
  }
  EXPECT_LT(r.StageChoice, 2);
  EXPECT_EQ(g_NetRandomStage, 1u);

  // Rematches draw again: over a few, some other value comes up.
  bool charaChanged = false, stageChanged = false;
  const uint8_t first = r.Slots[1].CharaChoice, firstStage = r.StageChoice;
  for (int i = 0; i < 20; ++i) {
    RedrawNetRandomChoices();
    charaChanged |= r.Slots[1].CharaChoice != first;
    stageChanged |= r.StageChoice != firstStage;
    EXPECT_LT(r.Slots[1].CharaChoice, 3);
    EXPECT_EQ(r.Slots[0].CharaChoice, 1) << "a chosen character stays";
  }
  EXPECT_TRUE(charaChanged);
  EXPECT_TRUE(stageChanged);

  RestoreNetRandomChoices();
  EXPECT_EQ(r.Slots[1].CharaChoice, 3);
  EXPECT_EQ(r.Slots[2].CharaChoice, 3);
  EXPECT_EQ(r.Slots[0].CharaChoice, 1);
  EXPECT_EQ(r.StageChoice, 2);
  EXPECT_EQ(g_NetRandomChara[1] + g_NetRandomChara[2] + g_NetRandomStage, 0u);
  g_NetGameLock.Leave();
}

// The host's rules start settles the random choices and clears every ready field, so that
// a Loaded from now on counts; the result's rematch does the same after a redraw.
TEST_F(NetBattleLogic, TheStartAndTheRematchClearTheReadyFieldsTheyAnnounce) {
  SetNetSceneState(kNetSelect);
  SetNetSubState(kNetRulesInput);
  for (PlayerSlot& s : g_NetRoom.Slots) s.Ready = 1;
  g_NetRoom.Slots[1].CharaChoice = 3;
  g_NetCursor = 10;
  Pass(NetSelectState, kInputButton1);
  EXPECT_EQ(GetNetSceneState(1), kNetRulesStart);
  for (const PlayerSlot& s : g_NetRoom.Slots) EXPECT_EQ(s.Ready, 0u);
  EXPECT_EQ(g_NetRandomChara[1], 1u);

  // The rematch from the result: the menu's first item, the fade, the announcement.
  for (PlayerSlot& s : g_NetRoom.Slots) s.Ready = 1;
  SetNetSceneState(kNetResult);
  SetNetSubState(1);
  g_NetCursor = 0;
  g_NetBattleFade = 0;
  int passes = 0;
  while (GetNetSceneState(0) == kNetResult && passes < 40) {
    ASSERT_EQ(Pass(NetResultState), 0);
    ++passes;
  }
  EXPECT_EQ(GetNetSceneState(0), kNetLoading);
  EXPECT_LE(passes, 18) << "17 fade steps to black, then the choice";
  for (const PlayerSlot& s : g_NetRoom.Slots) EXPECT_EQ(s.Ready, 0u);
  EXPECT_EQ(g_NetRandomChara[1], 1u) << "kept for the rematch's redraw";
}

// The result menu by its timeline: opening from 6340, choosing once open at 6490, folding to
// 6640, the yes/no box open at 6790, folding to 6940, then the answer.
TEST_F(NetBattleLogic, TheResultMenuRunsOnItsTimeline) {
  SetNetSceneState(kNetResult);
  g_NetTimer = 6340;
  auto run = [](uint16_t pressed) {
    Frame(10);
    GetPlayerInput(0)->pressed = pressed;
    UpdateNetResultMenu();
  };
  EXPECT_FALSE(NetResultMenuPhase(6340, 0).shown);
  // Opening: a decide before 6490 is not taken.
  for (int i = 0; i < 14; ++i) run(kInputButton1);
  EXPECT_EQ(g_NetTimer, 6480u);
  EXPECT_EQ(g_NetKeyGuard, 0u);
  EXPECT_TRUE(NetResultMenuPhase(g_NetTimer, 0).shown);
  run(0);
  EXPECT_EQ(g_NetTimer, 6490u);
  // Open: down twice, no wrap past the last item, then decide.
  run(kInputDown);
  run(kInputDown);
  run(kInputDown);
  run(kInputDown);
  EXPECT_EQ(g_NetCursor, 3u);
  run(kInputUp);
  EXPECT_EQ(g_NetCursor, 2u);
  EXPECT_EQ(g_NetTimer, 6490u) << "the timer rests while the list is open";
  run(kInputButton1);
  EXPECT_EQ(g_NetKeyGuard, kNetItemChosen);
  // Folding the list: 15 passes of 10 ms, then the box row is yes.
  for (int i = 0; i < 15; ++i) run(kInputDown);
  EXPECT_EQ(g_NetTimer, 6640u);
  EXPECT_EQ(g_NetRow, 1u);
  EXPECT_TRUE(NetResultMenuPhase(6641, kNetItemChosen).confirm);
  EXPECT_FALSE(NetResultMenuPhase(6639, kNetItemChosen).confirm);
  for (int i = 0; i < 15; ++i) run(kInputButton1);
  EXPECT_EQ(g_NetTimer, 6790u);
  EXPECT_EQ(g_NetKeyGuard, kNetItemChosen) << "the box opened only now";
  // No: cancel fixes row 2; the box folds, and the menu opens again from 6340.
  run(kInputButton1 << 1);
  EXPECT_EQ(g_NetRow, 2u);
  EXPECT_EQ(g_NetKeyGuard, kNetAnswerGiven);
  for (int i = 0; i < 14; ++i) run(0);
  EXPECT_EQ(g_NetTimer, 6930u);
  run(0);
  EXPECT_EQ(g_NetTimer, 6340u);
  EXPECT_EQ(g_NetKeyGuard, 0u);
  EXPECT_EQ(g_NetRow, 0u);
  EXPECT_EQ(GetNetSceneState(1), 0);
  // Again, yes this time: the sub-state the result acts on.
  for (int i = 0; i < 15; ++i) run(0);
  run(kInputButton1);
  for (int i = 0; i < 30; ++i) run(0);
  run(kInputButton1);
  for (int i = 0; i < 15; ++i) run(0);
  EXPECT_EQ(GetNetSceneState(1), 1);
  EXPECT_EQ(g_NetCursor, 2u) << "back to the selection";
}

// The host's abort in the battle: everyone into the result, the host's result straight to the
// lobby without its menu, the joining programs after it.
TEST_F(NetBattleLogic, TheHostsAbortBringsEveryoneToTheLobbyWithoutTheMenu) {
  SetNetSceneState(kNetBattle);
  g_NetRoundTimer = 100;
  // Stock mode with stocks left: the round goes on without fighters.
  g_NetRoom.StockMode = 1;
  for (int t = 0; t < 3; ++t) {
    g_NetRoom.TeamMembers[t] = 1;
    g_NetTeamStocks[t] = 3;
  }
  g_NetRoom.Slots[1].CharaChoice = 3;
  g_NetGameLock.Enter();
  SettleNetRandomChoices();
  g_NetGameLock.Leave();
  // Button 10 opens the confirmation; it unfolds, yes is taken.
  Pass(NetBattleState, kInputButton10);
  ASSERT_EQ(g_NetConfirmOpen, 1u);
  for (int i = 0; i < 12; ++i) Pass(NetBattleState);
  Pass(NetBattleState, kInputButton1);
  for (int i = 0; i < 12 && GetNetSceneState(0) == kNetBattle; ++i) Pass(NetBattleState);
  ASSERT_EQ(GetNetSceneState(0), kNetResult);
  EXPECT_EQ(GetNetSceneState(1), 1);
  EXPECT_EQ(g_NetTimer, kNetResultDoneMs);
  int passes = 0;
  bool menuSeen = false;
  while (GetNetSceneState(0) == kNetResult && passes < 40) {
    ASSERT_EQ(Pass(NetResultState), 0);
    menuSeen |= g_NetKeyGuard != 0;
    ++passes;
  }
  EXPECT_EQ(GetNetSceneState(0), kNetLobby);
  EXPECT_FALSE(menuSeen);
  EXPECT_EQ(g_NetRoom.Slots[1].CharaChoice, 3) << "random again in the lobby";

  // A joining program follows the host's lobby choice from the result, and from the battle
  // when its own round has not ended yet.
  for (uint8_t from : {kNetResult, kNetBattle}) {
    ResetNetSceneData();
    SetUpRoom(false);
    SetNetSceneState(from);
    g_NetRoundTimer = 50;
    SetNetSubState(5);
    Pass(from == kNetResult ? NetResultState : NetBattleState);
    EXPECT_EQ(GetNetSceneState(0), kNetLobby) << int(from);
  }
  // Sub-states 3 and 4 lead to the selection and the loading.
  const uint8_t to[2][2] = {{3, kNetSelect}, {4, kNetLoading}};
  for (const auto& t : to) {
    SetNetSceneState(kNetResult);
    SetNetSubState(t[0]);
    Pass(NetResultState);
    EXPECT_EQ(GetNetSceneState(0), t[1]) << int(t[0]);
  }
}

// A joining program's round ends on the host's word: its own view of a round that is over
// (here: time up) keeps it in the battle, and the host's result state brings the round's end,
// kept once, with the winner its fighters show.
TEST_F(NetBattleLogic, AJoiningProgramEndsItsRoundOnTheHostsWord) {
  SetUpRoom(false);
  SetNetSceneState(kNetBattle);
  g_NetRoundTimer = 0;
  g_NetWinner = 99;
  for (int i = 0; i < 3; ++i) Pass(NetBattleState);
  EXPECT_EQ(GetNetSceneState(0), kNetBattle) << "not before the host";
  EXPECT_EQ(g_NetWinner, 99);
  SetNetSceneState(kNetResult);  // the host's message
  ASSERT_EQ(Pass(NetResultState), 0);
  EXPECT_EQ(g_NetWinner, kNoWinner) << "the round's end is kept: a draw without fighters";
  g_NetWinner = 99;
  Pass(NetResultState);
  EXPECT_EQ(g_NetWinner, 99) << "once";
}

}  // namespace
