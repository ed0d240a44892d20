// The network scene's entry and lobby rules without a transport: the address typed digit by
// digit, the entry and history cursors, the error state's exits, the host alone in its lobby,
// and the update's guard on the state byte. Keys go through the window system's queue to the
// input module, as a player's would.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "engine/app.h"
#include "engine/task.h"
#include "game/settings/settings.h"
#include "game/shell/exit_dialog.h"
#include "game/shell/scene.h"
#include "game/versus/net_scene.h"
#include "game/versus/net_scene_internal.h"
#include "game/versus/net_screens.h"
#include "platform/net/net.h"
#include "services/net.h"
#include "platform/os/os.h"
#include "services/input.h"
#include "support/input_events.h"

namespace {

uint32_t g_now = 80000;

class NetFrontLogic : public ::testing::Test {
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
    ResetNetSceneData();
    InitTaskList();
  }
  void TearDown() override {
    ClearTasks();
    CloseExitDialog();
    EnableTextInput(0);
    *GetGameState() = saved_;
    ShutdownInput();
    plat::SetClockOverride(nullptr);
    g_SceneId = kSceneTitle;
  }
  static void Frame(uint32_t ms = 17) {
    g_now += ms;
    g_App.WaitNextFrame();
  }
  // One pass of a state handler with these pressed bits (the keys as they are).
  static int Pass(int (*handler)(), uint16_t pressed = 0) {
    Frame();
    UpdateInput();
    GetPlayerInput(0)->pressed = pressed;
    return handler();
  }
  static void Key(SDL_Scancode key, bool down) { vorn_test::PushKey(key, down); }
  static void EntryInput(bool host, uint32_t cursor) {
    SetNetSceneState(kNetEntry);
    SetNetSubState(1);
    g_NetIsHost = host ? 1 : 0;
    g_NetCursor = cursor;
    g_NetRow = 0;
    g_NetKeyGuard = 0;
  }
  GameState saved_;
};

TEST_F(NetFrontLogic, AnOctetTakesADigitOnlyWhenItStaysAt255OrBelow) {
  const struct {
    uint8_t octet;
    uint32_t position;
    int digit;
    uint8_t after;
    bool kept;
  } rows[] = {
      {45, 0, 3, 45, false},   // 345
      {45, 0, 2, 245, true},   // 245
      {45, 1, 9, 95, true},    // tens
      {45, 2, 0, 40, true},    // units
      {255, 2, 6, 255, false}, // 256
      {250, 1, 5, 250, true},  // unchanged value, still fine
      {199, 0, 2, 199, false}, // 299
      {0, 0, 2, 200, true},
      {25, 0, 2, 225, true},
      {26, 0, 2, 226, true},
      {56, 0, 2, 56, false},   // 256
  };
  for (const auto& r : rows) {
    for (uint32_t octet = 0; octet < 4; ++octet) {
      uint8_t a[4] = {7, 7, 7, 7};
      a[octet] = r.octet;
      const uint32_t position = octet * 3 + r.position;
      EXPECT_EQ(TypeAddressDigit(a, position, r.digit), r.kept) << int(r.octet) << " pos " << position;
      EXPECT_EQ(a[octet], r.after) << int(r.octet) << " pos " << position << " digit " << r.digit;
      for (uint32_t other = 0; other < 4; ++other) {
        if (other == octet) continue;
        EXPECT_EQ(a[other], 7) << "only the octet of the position changes";
      }
    }
  }
  uint8_t a[4] = {1, 2, 3, 4};
  EXPECT_FALSE(TypeAddressDigit(a, 12, 1)) << "past the last position";
  EXPECT_EQ(std::memcmp(a, "\x01\x02\x03\x04", 4), 0);
}

TEST_F(NetFrontLogic, AHeldDigitTypesOnceAndReleasedKeysRearm) {
  EntryInput(false, 1);
  std::memcpy(g_NetTargetAddress, "\x2D\x00\x00\x00", 4);  // 45.0.0.0
  Key(SDL_SCANCODE_3, true);
  for (int i = 0; i < 5; ++i) Pass(NetEntryState);
  EXPECT_EQ(g_NetTargetAddress[0], 45) << "345 is refused";
  EXPECT_EQ(g_NetRow, 1u) << "the position moves on once for the held key";
  Key(SDL_SCANCODE_3, false);
  Pass(NetEntryState);
  // Back on the hundreds with the left arrow, then '2' on the keypad.
  Key(SDL_SCANCODE_LEFT, true);
  for (int i = 0; i < 4; ++i) Pass(NetEntryState);
  Key(SDL_SCANCODE_LEFT, false);
  EXPECT_EQ(g_NetRow, 0u);
  Key(SDL_SCANCODE_KP_2, true);
  Pass(NetEntryState);
  EXPECT_EQ(g_NetTargetAddress[0], 45) << "a key taken while the arrow was still down waits for a release";
  Key(SDL_SCANCODE_KP_2, false);
  Pass(NetEntryState);
  Key(SDL_SCANCODE_KP_2, true);
  for (int i = 0; i < 3; ++i) Pass(NetEntryState);
  Key(SDL_SCANCODE_KP_2, false);
  Pass(NetEntryState);
  EXPECT_EQ(g_NetTargetAddress[0], 245);
  EXPECT_EQ(g_NetRow, 1u);
  // Two more presses of the same key type twice; the last position does not move on.
  g_NetRow = 10;
  for (int k = 0; k < 2; ++k) {
    Key(SDL_SCANCODE_1, true);
    Pass(NetEntryState);
    Pass(NetEntryState);
    Key(SDL_SCANCODE_1, false);
    Pass(NetEntryState);
  }
  EXPECT_EQ(g_NetTargetAddress[3], 11);
  EXPECT_EQ(g_NetRow, 11u);
  // Digits are typed on the address item only.
  g_NetCursor = 3;
  Key(SDL_SCANCODE_9, true);
  Pass(NetEntryState);
  Key(SDL_SCANCODE_9, false);
  Pass(NetEntryState);
  EXPECT_EQ(g_NetTargetAddress[3], 11);
}

TEST_F(NetFrontLogic, EntryCursorSkipsTheJoinItemsWhenHostingAndTheNameItemTakesTheIme) {
  const struct {
    bool host;
    uint32_t from;
    uint32_t up, down;
  } rows[] = {
      {false, 0, 4, 1}, {false, 1, 0, 2}, {false, 2, 1, 3}, {false, 3, 2, 4}, {false, 4, 3, 0},
      {true, 0, 4, 3},  {true, 3, 0, 4},  {true, 4, 3, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.host ? "host" : "join") + " from " + std::to_string(r.from));
    EXPECT_EQ(MoveNetEntryCursor(r.from, true, r.host), r.up);
    EXPECT_EQ(MoveNetEntryCursor(r.from, false, r.host), r.down);
    // Through the menu: the text box is on exactly when the move lands on the name.
    for (bool up : {true, false}) {
      EntryInput(r.host, r.from);
      EnableTextInput(r.from == 3 ? 1 : 0);
      Pass(NetEntryState, up ? kInputUp : kInputDown);
      const uint32_t to = up ? r.up : r.down;
      EXPECT_EQ(g_NetCursor, to);
      EXPECT_EQ(GetGameState()->TextInputFlag, to == 3 ? 1 : 0);
    }
  }
  // Left chooses hosting, right joining, on the first item only.
  EntryInput(false, 0);
  Pass(NetEntryState, kInputLeft);
  EXPECT_EQ(g_NetIsHost, 1);
  Pass(NetEntryState, kInputRight);
  EXPECT_EQ(g_NetIsHost, 0);
  g_NetCursor = 4;
  Pass(NetEntryState, kInputLeft);
  EXPECT_EQ(g_NetIsHost, 0);
  // Decide on history or start fades out; on the mode item it does nothing; cancel leaves.
  for (uint32_t item : {0u, 2u, 4u}) {
    EntryInput(false, item);
    Pass(NetEntryState, kInputButton1);
    EXPECT_EQ(GetNetSceneState(1), item == 0 ? 1 : 2) << item;
  }
  EntryInput(false, 1);
  Pass(NetEntryState, 0x20);
  EXPECT_EQ(GetNetSceneState(1), 3);
}

TEST_F(NetFrontLogic, HistoryCursorStaysInItsColumnAndJumpsBetweenThem) {
  const struct {
    uint32_t from;
    uint16_t direction;
    uint32_t to;
  } rows[] = {
      {0, kInputUp, 0},     {0, kInputDown, 1},   {11, kInputDown, 11}, {12, kInputUp, 12},
      {13, kInputUp, 12},   {23, kInputDown, 23}, {22, kInputDown, 23}, {5, kInputRight, 17},
      {17, kInputLeft, 5},  {5, kInputLeft, 5},   {17, kInputRight, 17}, {11, kInputRight, 23},
  };
  for (const auto& r : rows) EXPECT_EQ(MoveHistoryCursor(r.from, r.direction), r.to) << r.from << " " << r.direction;

  // Decide copies the entry and goes back; the fade-out lands on the history item.
  GameState* gs = GetGameState();
  std::memcpy(gs->AddressHistory[17], "\x0A\x00\x00\x07", 4);
  SetNetSceneState(kNetEntry);
  SetNetSubState(5);
  g_NetCursor = 5;
  Pass(NetEntryState, kInputRight);
  EXPECT_EQ(g_NetCursor, 17u);
  Pass(NetEntryState, kInputButton1);
  EXPECT_EQ(std::memcmp(g_NetTargetAddress, "\x0A\x00\x00\x07", 4), 0);
  EXPECT_EQ(GetNetSceneState(1), 6);
  g_NetMenuFade = 255;
  for (int i = 0; i < 40 && GetNetSceneState(1) == 6; ++i) Pass(NetEntryState);
  EXPECT_EQ(GetNetSceneState(1), 0);
  EXPECT_EQ(g_NetCursor, 2u);
}

TEST_F(NetFrontLogic, TheErrorStateEndsAtOnceWhenTheHostLeftElseOnAPadButton) {
  const struct {
    uint8_t sub;
    bool waits;
  } rows[] = {{kNetErrorHostLeft, false}, {kNetErrorVersion, true}, {kNetErrorRefused, true}, {kNetErrorConnect, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(int(r.sub));
    ClearTasks();
    InitTaskList();
    g_SceneId = kSceneNetVersus;
    SetNetSceneState(kNetError);
    SetNetSubState(r.sub);
    TaskNode node{};
    for (int i = 0; i < 5; ++i) {
      Frame();
      EXPECT_EQ(UpdateNetVersusScene(&node), 0);
      if (node.state == kTaskRemove) break;
    }
    EXPECT_EQ(node.state == kTaskRemove, !r.waits);
    EXPECT_EQ(g_SceneId, r.waits ? kSceneNetVersus : kSceneTitle);
    if (!r.waits) continue;
    // A held key is no press; a new press of the decide key ends the scene.
    Key(SDL_SCANCODE_Z, true);
    Frame();
    UpdateNetVersusScene(&node);
    Key(SDL_SCANCODE_Z, false);
    Frame();
    UpdateNetVersusScene(&node);
    EXPECT_EQ(node.state, kTaskRemove);
    EXPECT_EQ(g_SceneId, kSceneTitle);
  }
}

// A joining program whose host's link is gone (no host peer: its program was killed without
// a Leave) shows the lost connection in the intro, the battle and the result, and Esc leaves.
// The host itself carries on.
TEST_F(NetFrontLogic, AJoinerWithoutItsHostShowsTheLostConnectionInEveryBattleStateAndEscLeaves) {
  for (uint8_t state : {kNetIntro, kNetBattle, kNetResult}) {
    SCOPED_TRACE(int(state));
    ClearTasks();
    InitTaskList();
    g_SceneId = kSceneNetVersus;
    g_NetIsHost = 1;
    SetNetSceneState(state);
    TaskNode node{};
    Frame();
    UpdateNetVersusScene(&node);
    EXPECT_NE(GetNetSceneState(0), kNetError) << "the host has no host to lose";
    g_NetIsHost = 0;
    SetNetSceneState(state);
    Frame();
    EXPECT_EQ(UpdateNetVersusScene(&node), 0);
    EXPECT_EQ(GetNetSceneState(0), kNetError);
    EXPECT_EQ(GetNetSceneState(1), kNetErrorConnect);
    EXPECT_NE(node.state, kTaskRemove) << "the panel waits for the player";
    Key(SDL_SCANCODE_ESCAPE, true);
    Frame();
    UpdateNetVersusScene(&node);
    Key(SDL_SCANCODE_ESCAPE, false);
    Frame();
    EXPECT_EQ(node.state, kTaskRemove);
    EXPECT_EQ(g_SceneId, kSceneTitle);
  }
}

// The address the hosting cases bind, at the game's fixed port: one of this process's own,
// so that neither the programs on 127.0.0.1 nor the same case of a second suite run beside
// this one hold that port there.
uint8_t OwnHostOctet() { return uint8_t(getpid() % 250 + 1); }
std::string OwnHostAddress() { return "127.65." + std::to_string(OwnHostOctet()) + ".9"; }

// Another program holds the game's port: hosting fails, and the panel says which port could
// not be opened rather than blaming a host's lobby.
TEST_F(NetFrontLogic, HostingOnATakenPortNamesThePort) {
  ASSERT_TRUE(plat::SetTestBindAddress(OwnHostAddress().c_str()));
  const plat::Socket holder = plat::OpenTcpListener(kNetPort);
  ASSERT_NE(holder, plat::kNoSocket);
  ASSERT_TRUE(NetInit(kNetIdentity, &HandleNetMessage));
  g_NetIsHost = 1;
  StartNetGame();
  NetShutdown();
  plat::CloseSocket(holder);
  plat::SetTestBindAddress(nullptr);
  EXPECT_EQ(GetNetSceneState(0), kNetError);
  EXPECT_EQ(GetNetSceneState(1), kNetErrorConnect);
  const char* text = NetErrorText(kNetErrorConnect);
  ASSERT_NE(text, nullptr);
  EXPECT_NE(std::strstr(text, "14500"), nullptr) << text;
  g_NetIsHost = 0;
  EXPECT_STREQ(NetErrorText(kNetErrorConnect), "连接失败\n主机大厅并非待机状态") << "a joiner's text stays";
}

// The host's own row shows the address a joiner would dial, not 0.0.0.0.
TEST_F(NetFrontLogic, TheHostsOwnRowHoldsTheAddressToDial) {
  ASSERT_TRUE(plat::SetTestBindAddress(OwnHostAddress().c_str()));
  ASSERT_TRUE(NetInit(kNetIdentity, &HandleNetMessage));
  g_NetIsHost = 1;
  StartNetGame();
  NetShutdown();
  plat::SetTestBindAddress(nullptr);
  g_NetIsHost = 0;
  ASSERT_EQ(GetNetSceneState(0), kNetLobby);
  const uint8_t expected[4] = {127, 65, OwnHostOctet(), 9};
  EXPECT_EQ(std::memcmp(g_NetRoom.Slots[0].Address, expected, 4), 0);
}

TEST_F(NetFrontLogic, AHostAloneCannotStartAndTheStartSendsTheSubState) {
  SetNetSceneState(kNetLobby);
  SetNetSubState(1);
  g_NetIsHost = 1;
  g_NetRoom.Slots[0].Type = kNetSlotLocal;
  g_NetRoom.HumanCount = 1;
  Pass(NetLobbyState, kInputDown);
  Pass(NetLobbyState, kInputButton1);
  EXPECT_EQ(g_NetCursor, 0u);
  EXPECT_EQ(GetNetSceneState(1), 1) << "alone in the lobby";
  // A joining program has no start either, whatever its room says.
  g_NetIsHost = 0;
  g_NetRoom.HumanCount = 2;
  Pass(NetLobbyState, kInputDown);
  Pass(NetLobbyState, kInputButton1);
  EXPECT_EQ(GetNetSceneState(1), 1);
  // With a guest (its peer is not checked before 0.2 s) the host starts, and the selection
  // begins with nobody ready, whatever the room held.
  g_NetIsHost = 1;
  g_NetRoundTimer = 0;
  g_NetRoom.Slots[1].Type = kNetSlotRemote;
  g_NetRoom.Slots[1].Ready = 1;
  Pass(NetLobbyState, kInputDown);
  EXPECT_EQ(g_NetCursor, 1u);
  Pass(NetLobbyState, kInputButton1);
  EXPECT_EQ(GetNetSceneState(1), 2);
  EXPECT_EQ(g_NetRoom.Slots[1].Ready, 0u);
  // The fade-out takes the scene to the selection.
  g_NetMenuFade = 255;
  for (int i = 0; i < 40 && GetNetSceneState(0) == kNetLobby; ++i) Pass(NetLobbyState);
  EXPECT_EQ(GetNetSceneState(0), kNetSelect);
  EXPECT_EQ(GetNetSceneState(1), 0);
}

TEST_F(NetFrontLogic, TheUpdateRunsNoHandlerForAStateByteBeyondTheTable) {
  g_SceneId = kSceneNetVersus;
  TaskNode node{};
  for (uint8_t state : {uint8_t(8), uint8_t(9), uint8_t(200), uint8_t(255)}) {
    g_NetStateLock.Enter();
    g_NetState = state;
    g_NetSubState = 1;
    g_NetStateLock.Leave();
    Frame();
    EXPECT_EQ(UpdateNetVersusScene(&node), 0) << int(state);
    EXPECT_NE(node.state, kTaskRemove) << int(state);
  }
}

}  // namespace
