// The network scene's host behind the real transport on loopback, joined by the transport's
// own test peers: a joined player whose connection broke leaves the room on the first check
// after 0.2 s and the room goes out again; the chat macros' keys and cool-down; the lobby's
// window/full-screen key; and the scene's end tells the joined programs before their
// connections close.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "engine/app.h"
#include "engine/task.h"
#include "game/settings/settings.h"
#include "game/shell/scene.h"
#include "game/versus/net_scene.h"
#include "game/versus/net_scene_internal.h"
#include "platform/os/os.h"
#include "services/input.h"
#include "services/net.h"
#include "support/input_events.h"
#include "test_peer.h"

using netpeer::Frame;
using netpeer::TestPeer;

namespace {

constexpr int kWaitMs = 3000;
uint32_t g_now = 90000;

class NetFrontPeers : public ::testing::Test {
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
    g_NetIsHost = 1;
    g_NetOwnSlot = 0;
    for (int i = 0; i < kNetSlots; ++i) {
      g_NetRoom.Slots[i].Team = uint8_t(i);
      g_NetRoom.Slots[i].Handicap = 5;
    }
    g_NetRoom.Slots[0].Type = kNetSlotLocal;
    std::strcpy(g_NetRoom.Slots[0].Name, "Host");
    g_NetRoom.HumanCount = 1;
    SetNetSceneState(kNetLobby);
    SetNetSubState(1);
    port_ = netpeer::FreePort();
    ASSERT_NE(port_, 0);
    ASSERT_TRUE(NetInit(kNetIdentity, &HandleNetMessage));
    ASSERT_TRUE(NetHost("Host.HOSTPLAYER", port_));
  }
  void TearDown() override {
    NetShutdown();
    *GetGameState() = saved_;
    ShutdownInput();
    plat::SetClockOverride(nullptr);
  }
  static void Frame17() {
    g_now += 17;
    g_App.WaitNextFrame();
  }
  // Joins and reads the admission: the slot, or -1.
  int Join(TestPeer& peer, const std::string& name) {
    if (!peer.Connect(port_) || !peer.AnswerHello(0, name, nullptr, nullptr)) return -1;
    Frame f;
    while (peer.ReadFrame(&f, kWaitMs))
      if (f.type == kNetMsgSlotAssign && f.payload.size() == 1) return uint8_t(f.payload[0]);
    return -1;
  }
  // Frames of `type` that reach the peer within `ms`, with the host's queue flushed.
  static int CountFrames(TestPeer& peer, int type, int ms) {
    int n = 0;
    Frame f;
    NetFlush();
    while (peer.ReadFrame(&f, ms))
      if (f.type == type) ++n;
    return n;
  }
  static bool PeerGone(uint32_t id) {
    LockPeers();
    const CPeer* p = GetPeerList()->FindById(int32_t(id));
    const bool gone = !p || p->GetState() != 1;
    UnlockPeers();
    return gone;
  }
  GameState saved_;
  uint16_t port_ = 0;
};

TEST_F(NetFrontPeers, ABrokenJoinerLeavesTheRoomOnTheFirstCheckAfter200msAndTheRoomIsResent) {
  TestPeer ann, bob;
  ASSERT_EQ(Join(ann, "Ann.127.0.0.1"), 1);
  ASSERT_EQ(Join(bob, "Bob.127.0.0.1"), 2);
  NetFlush();
  Frame f;
  while (bob.ReadFrame(&f, 200)) {
  }
  g_NetGameLock.Enter();
  ASSERT_EQ(g_NetRoom.HumanCount, 3);
  const uint32_t annId = g_NetSlotPeerIds[0];
  g_NetGameLock.Leave();

  ann.Close();
  // Bounded wait for the transport to see the closed connection.
  for (int i = 0; i < 300 && !PeerGone(annId); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(PeerGone(annId));

  g_NetRoundTimer = 0;
  int passes = 0;
  while (passes < 40) {
    Frame17();
    ASSERT_EQ(NetLobbyState(), 0);
    ++passes;
    g_NetGameLock.Enter();
    const bool removed = g_NetRoom.Slots[1].Type == kSlotEmpty;
    g_NetGameLock.Leave();
    if (removed) break;
  }
  // 11 passes make 0.187 s, the 12th 0.204 s.
  EXPECT_EQ(passes, 12);
  g_NetGameLock.Enter();
  EXPECT_EQ(g_NetRoom.HumanCount, 2);
  EXPECT_EQ(g_NetRoom.Slots[2].Type, kNetSlotRemote) << "the healthy joiner stays";
  g_NetGameLock.Leave();
  EXPECT_EQ(g_NetRoundTimer, 0.0f) << "the check's clock starts again";

  // The new room reaches the one left.
  NetMessage room;
  bool got = false;
  for (int i = 0; i < 20 && !got; ++i) {
    NetFlush();
    while (!got && bob.ReadFrame(&f, 50))
      got = f.type == kNetMsgRoom && DecodeNetMessage(kNetMsgRoom, f.payload.data(), int32_t(f.payload.size()), &room);
  }
  ASSERT_TRUE(got);
  EXPECT_EQ(room.Room.Room.Slots[1].Type, kSlotEmpty);
  EXPECT_EQ(room.Room.Room.HumanCount, 2);

  // With everyone healthy the check changes nothing and sends nothing.
  for (int i = 0; i < 30; ++i) {
    Frame17();
    NetLobbyState();
  }
  EXPECT_EQ(CountFrames(bob, kNetMsgRoom, 200), 0);
}

TEST_F(NetFrontPeers, MacroKeysSendOnOnePassThenWaitOutTheCoolDown) {
  TestPeer ann;
  ASSERT_EQ(Join(ann, "Ann.127.0.0.1"), 1);
  CountFrames(ann, kNetMsgRoom, 200);
  GameState* gs = GetGameState();
  for (int i = 0; i < 8; ++i) std::snprintf(gs->ChatMacros[i].Text, sizeof gs->ChatMacros[i].Text, "macro %d", i + 1);
  gs->ChatMacros[2].TeamOnly = 1;
  SetNetSceneState(kNetBattle);

  auto pass = [] {
    Frame17();
    UpdateInput();
    g_NetGameLock.Enter();
    UpdateChatMacroKeys();
    g_NetGameLock.Leave();
  };
  vorn_test::PushKey(SDL_SCANCODE_F1, true);
  vorn_test::PushKey(SDL_SCANCODE_F3, true);
  pass();
  // Both held keys sent on the one pass, each its own macro.
  std::string texts;
  int teamOnly = 0, n = 0;
  NetFlush();
  Frame f;
  while (ann.ReadFrame(&f, 300)) {
    if (f.type != kNetMsgChatMacro) continue;
    NetMessage m;
    ASSERT_TRUE(DecodeNetMessage(kNetMsgChatMacro, f.payload.data(), int32_t(f.payload.size()), &m));
    texts += std::string(m.ChatMacro.Text) + ";";
    teamOnly += m.ChatMacro.TeamOnly;
    EXPECT_EQ(m.ChatMacro.Slot, 0);
    ++n;
  }
  EXPECT_EQ(n, 2);
  EXPECT_EQ(texts, "macro 1;macro 3;");
  EXPECT_EQ(teamOnly, 1);
  // Held on: nothing for 1.5 s of passes (88 passes), then both again.
  for (int i = 0; i < 88; ++i) pass();
  EXPECT_EQ(CountFrames(ann, kNetMsgChatMacro, 200), 0);
  pass();
  pass();
  EXPECT_EQ(CountFrames(ann, kNetMsgChatMacro, 300), 2);
  vorn_test::PushKey(SDL_SCANCODE_F1, false);
  vorn_test::PushKey(SDL_SCANCODE_F3, false);
  // No key: the cool-down runs out and nothing is sent.
  for (int i = 0; i < 120; ++i) pass();
  EXPECT_EQ(CountFrames(ann, kNetMsgChatMacro, 200), 0);
  EXPECT_LE(g_NetMacroCooldown, 0.0f);
  vorn_test::PushKey(SDL_SCANCODE_F8, true);
  pass();
  vorn_test::PushKey(SDL_SCANCODE_F8, false);
  EXPECT_EQ(CountFrames(ann, kNetMsgChatMacro, 300), 1);
}

int g_displayBoxes = 0;

// Left Ctrl with Enter in the lobby switches between window and full screen, once per press
// however long the keys stay down. Without a graphics device here the switch shows its failure
// box, and the setting has turned all the same.
TEST_F(NetFrontPeers, CtrlEnterInTheLobbySwitchesTheDisplayModeOncePerPress) {
  g_displayBoxes = 0;
  plat::SetMessageBoxHook([](const char*, const char*) { ++g_displayBoxes; });
  GameSettings* s = GetSettings();
  const int32_t was = s->FullScreen ? 1 : 0;
  auto pass = [] {
    Frame17();
    UpdateInput();
    ASSERT_EQ(NetLobbyState(), 0);
  };
  vorn_test::PushKey(SDL_SCANCODE_RETURN, true);
  pass();
  EXPECT_EQ(s->FullScreen, was) << "Enter alone is the chat's";
  vorn_test::PushKey(SDL_SCANCODE_LCTRL, true);
  pass();
  EXPECT_EQ(s->FullScreen, 1 - was);
  EXPECT_EQ(g_displayBoxes, 1);
  for (int i = 0; i < 5; ++i) pass();
  EXPECT_EQ(s->FullScreen, 1 - was) << "held keys switch once";
  vorn_test::PushKey(SDL_SCANCODE_RETURN, false);
  pass();
  vorn_test::PushKey(SDL_SCANCODE_RETURN, true);
  pass();
  EXPECT_EQ(s->FullScreen, was);
  vorn_test::PushKey(SDL_SCANCODE_RETURN, false);
  vorn_test::PushKey(SDL_SCANCODE_LCTRL, false);
  pass();
  s->FullScreen = was;
  plat::SetMessageBoxHook(nullptr);
}

TEST_F(NetFrontPeers, TheScenesEndTellsTheJoinedProgramsBeforeTheConnectionsClose) {
  TestPeer ann, bob;
  ASSERT_EQ(Join(ann, "Ann.127.0.0.1"), 1);
  ASSERT_EQ(Join(bob, "Bob.127.0.0.1"), 2);
  NetFlush();
  InitTaskList();
  ReleaseNetVersusScene(nullptr);
  ClearTasks();
  for (TestPeer* peer : {&ann, &bob}) {
    Frame f;
    bool leave = false;
    while (!leave && peer->ReadFrame(&f, kWaitMs)) leave = f.type == kNetMsgLeave && f.payload == std::string(1, '\0');
    EXPECT_TRUE(leave) << "the host's leave, slot 0";
    EXPECT_TRUE(peer->WaitClosed(kWaitMs));
  }
}

}  // namespace
