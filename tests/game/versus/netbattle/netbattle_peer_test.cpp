// The network battle's host behind the real transport on loopback, joined by the transport's
// own test peers: the host's wait for the loaded programs (a joiner whose connection breaks,
// a silent one, a Loaded that comes early at the start and at a rematch), the host's slot
// edits as the joiners receive them, and the snapshots that go by TCP. The frame clock is
// driven; the host's waits sleep through an override that moves it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/app.h"
#include "game/settings/settings.h"
#include "game/versus/net_battle.h"
#include "game/versus/net_scene_internal.h"
#include "platform/net/net.h"
#include "platform/os/os.h"
#include "services/input.h"
#include "services/net.h"
#include "support/input_events.h"
#include "test_peer.h"

using netpeer::Frame;
using netpeer::TestPeer;

namespace {

constexpr int kWaitMs = 3000;
std::atomic<uint32_t> g_now{90000};
std::atomic<uint32_t> g_sleepStep{1};

class NetBattlePeers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(vorn_test::OpenOffscreenWindow(), nullptr); }
  static void TearDownTestSuite() { vorn_test::CloseOffscreenWindow(); }
  void SetUp() override {
    plat::SetClockOverride([] { return g_now.load(); });
    // Each sleep of the host's waits moves the driven clock by the step; the real sleep is
    // short, so that the transport's threads get on meanwhile.
    plat::SetSleepOverride([](uint32_t ms) {
      g_now += ms * g_sleepStep.load();
      std::this_thread::sleep_for(std::chrono::microseconds(ms * 1000 / (g_sleepStep.load() > 1 ? 10 : 1)));
    });
    g_sleepStep = 1;
    g_App.StartFrameTimer(0);
    g_App.WaitNextFrame();
    ASSERT_TRUE(InitInput(static_cast<void*>(vorn_test::TestWindow())));
    vorn_test::PushFocus(true);
    SetPlayerKeyboardFlag(0, 1);
    saved_ = *GetGameState();
    GetGameState()->CharaCount = 0;
    GetGameState()->SelectableCharaCount = 2;
    ResetNetSceneData();
    g_NetIsHost = 1;
    g_NetOwnSlot = 0;
    for (int i = 0; i < kNetSlots; ++i) {
      PlayerSlot& s = g_NetRoom.Slots[i];
      s.Team = uint8_t(i);
      s.Handicap = 5;
    }
    g_NetRoom.Slots[0].Type = kNetSlotLocal;
    std::strcpy(g_NetRoom.Slots[0].Name, "Host");
    g_NetRoom.HumanCount = 1;
    g_NetRoom.Stocks = 3;
    g_NetRoom.TimeRule = 4;
    SetNetSceneState(kNetLobby);
    SetNetSubState(1);
    port_ = netpeer::FreePort();
    ASSERT_NE(port_, 0);
    ASSERT_TRUE(NetInit(kNetIdentity, &HandleNetMessage));
    ASSERT_TRUE(NetHost("Host.HOSTPLAYER", port_));
  }
  void TearDown() override {
    NetShutdown();
    plat::SetTestBindAddress(nullptr);
    *GetGameState() = saved_;
    ShutdownInput();
    plat::SetSleepOverride(nullptr);
    plat::SetClockOverride(nullptr);
  }
  static void Frame17() {
    g_now += 17;
    g_App.WaitNextFrame();
  }
  int Join(TestPeer& peer, const std::string& name) {
    if (!peer.Connect(port_) || !peer.AnswerHello(0, name, nullptr, nullptr)) return -1;
    Frame f;
    while (peer.ReadFrame(&f, kWaitMs))
      if (f.type == kNetMsgSlotAssign && f.payload.size() == 1) return uint8_t(f.payload[0]);
    return -1;
  }
  // The slot's ready field once the receive thread has set it, within a bounded wait.
  static bool WaitReady(int slot) {
    for (int i = 0; i < 300; ++i) {
      g_NetGameLock.Enter();
      const bool ready = g_NetRoom.Slots[slot].Ready != 0;
      g_NetGameLock.Leave();
      if (ready) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  static void SendLoaded(TestPeer& peer, uint8_t slot) { ASSERT_TRUE(peer.SendFrame(kNetMsgLoaded, std::string(1, char(slot)))); }
  // The driven milliseconds the host's wait took; the game lock it returns with is left.
  static uint32_t TimedWait() {
    const uint32_t start = g_now.load();
    WaitForNetPlayersLoaded();
    g_NetGameLock.Leave();
    return g_now.load() - start;
  }
  static std::vector<Frame> FramesOf(TestPeer& peer, int type, int ms) {
    std::vector<Frame> out;
    NetFlush();
    Frame f;
    while (peer.ReadFrame(&f, ms))
      if (f.type == type) out.push_back(f);
    return out;
  }
  GameState saved_;
  uint16_t port_ = 0;
};

TEST_F(NetBattlePeers, AJoinerWhoseConnectionBreaksWhileLoadingReleasesTheHostWithinHalfASecond) {
  TestPeer ann, bob;
  ASSERT_EQ(Join(ann, "Ann.127.0.0.1"), 1);
  ASSERT_EQ(Join(bob, "Bob.127.0.0.1"), 2);
  SetNetSceneState(kNetIntro);
  SendLoaded(bob, 2);
  ASSERT_TRUE(WaitReady(2));
  g_NetGameLock.Enter();
  PrepareNetLoadedFlags();
  ASSERT_EQ(g_NetRoom.HumanCount, 3);
  g_NetGameLock.Leave();
  ann.Close();
  const uint32_t took = TimedWait();
  EXPECT_LE(took, 500u);
  g_NetGameLock.Enter();
  EXPECT_EQ(g_NetRoom.Slots[1].Type, kSlotEmpty);
  EXPECT_EQ(g_NetRoom.HumanCount, 2);
  EXPECT_EQ(g_NetRoom.Slots[2].Type, kNetSlotRemote) << "the loaded joiner stays";
  g_NetGameLock.Leave();
}

TEST_F(NetBattlePeers, ASilentJoinerIsDroppedAndCutOffAtTheTimeOut) {
  TestPeer ann;
  ASSERT_EQ(Join(ann, "Ann.127.0.0.1"), 1);
  FramesOf(ann, kNetMsgRoom, 200);
  SetNetSceneState(kNetIntro);
  g_NetGameLock.Enter();
  PrepareNetLoadedFlags();
  g_NetGameLock.Leave();
  g_sleepStep = 100;
  const uint32_t took = TimedWait();
  g_sleepStep = 1;
  EXPECT_GE(took, kNetLoadWaitMs);
  EXPECT_LT(took, kNetLoadWaitMs + 1000);
  g_NetGameLock.Enter();
  EXPECT_EQ(g_NetRoom.Slots[1].Type, kSlotEmpty);
  EXPECT_EQ(g_NetRoom.HumanCount, 1);
  g_NetGameLock.Leave();
  EXPECT_TRUE(ann.WaitClosed(kWaitMs)) << "its link is closed";
}

TEST_F(NetBattlePeers, ALoadedThatComesEarlyCountsAtTheStartAndAtARematch) {
  TestPeer ann;
  ASSERT_EQ(Join(ann, "Ann.127.0.0.1"), 1);
  // The start from the rules: ready fields cleared as it is announced.
  SetNetSceneState(kNetSelect);
  SetNetSubState(kNetRulesInput);
  g_NetCursor = 10;
  Frame17();
  GetPlayerInput(0)->pressed = kInputButton1;
  UpdateNetRules();
  ASSERT_EQ(GetNetSceneState(1), kNetRulesStart);
  // The joiner loads faster than the host's passes reach the loading.
  SendLoaded(ann, 1);
  ASSERT_TRUE(WaitReady(1));
  g_sleepStep = 100;  // a wait that misses it would run into the time-out
  g_NetGameLock.Enter();
  PrepareNetLoadedFlags();
  g_NetGameLock.Leave();
  EXPECT_LT(TimedWait(), 1000u);

  // The rematch from the result: the previous battle's ready field does not count.
  SetNetSceneState(kNetResult);
  SetNetSubState(1);
  g_NetCursor = 0;
  g_NetBattleFade = 250;
  Frame17();
  ASSERT_EQ(NetResultState(), 0);
  ASSERT_EQ(GetNetSceneState(0), kNetLoading);
  g_NetGameLock.Enter();
  EXPECT_EQ(g_NetRoom.Slots[1].Ready, 0u) << "the joiner has not loaded this battle yet";
  g_NetGameLock.Leave();
  SendLoaded(ann, 1);
  ASSERT_TRUE(WaitReady(1));
  g_NetGameLock.Enter();
  PrepareNetLoadedFlags();
  g_NetGameLock.Leave();
  EXPECT_LT(TimedWait(), 1000u);
  g_sleepStep = 1;
}

TEST_F(NetBattlePeers, AComputerSlotSetAndEmptiedAgainIsSentEachTime) {
  TestPeer ann;
  ASSERT_EQ(Join(ann, "Ann.127.0.0.1"), 1);
  FramesOf(ann, kNetMsgRoom, 200);
  SetNetSceneState(kNetSelect);
  SetNetSubState(kNetSelectInput);
  auto pass = [](uint16_t pressed) {
    Frame17();
    GetPlayerInput(0)->pressed = pressed;
    return UpdateNetSelect();
  };
  pass(kInputButton1 << 7);  // button 8: the next empty or computer slot
  ASSERT_EQ(g_NetCursor, 2u);
  ASSERT_EQ(g_NetRow, 3u) << "an empty slot's only row";
  pass(kInputRight);
  pass(kInputLeft);
  std::vector<uint8_t> types;
  for (const Frame& f : FramesOf(ann, kNetMsgSlotSelect, 300)) {
    NetMessage m;
    ASSERT_TRUE(DecodeNetMessage(kNetMsgSlotSelect, f.payload.data(), int32_t(f.payload.size()), &m));
    if (m.SlotSelect.Slot == 2) types.push_back(m.SlotSelect.Type);
  }
  EXPECT_EQ(types, (std::vector<uint8_t>{kSlotComputer, kSlotEmpty}));
}

// The host's round ends: the joined programs are told at once, so that they end theirs at the
// same moment.
TEST_F(NetBattlePeers, TheHostAnnouncesTheEndOfItsRound) {
  TestPeer ann;
  ASSERT_EQ(Join(ann, "Ann.127.0.0.1"), 1);
  FramesOf(ann, kNetMsgRoom, 200);
  SetNetSceneState(kNetBattle);
  g_NetRoundTimer = 0;  // time up
  Frame17();
  NetBattleState();
  ASSERT_EQ(GetNetSceneState(0), kNetResult);
  const std::vector<Frame> states = FramesOf(ann, kNetMsgSceneState, 300);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].payload, std::string("\0\6", 2));
}

// A joiner whose connection breaks in the battle is dropped by the host's next snapshot, and
// the others are told as if it had left.
TEST_F(NetBattlePeers, AJoinerLostInTheBattleIsToldToTheOthers) {
  TestPeer ann, bob;
  ASSERT_EQ(Join(ann, "Ann.127.0.0.1"), 1);
  ASSERT_EQ(Join(bob, "Bob.127.0.0.1"), 2);
  FramesOf(ann, kNetMsgRoom, 200);
  SetNetSceneState(kNetBattle);
  g_NetRoundTimer = 100;
  bob.Close();
  bool gone = false;
  for (int i = 0; i < 300 && !gone; ++i) {
    LockPeers();
    const CPeer* p = GetPeerList()->FindById(int32_t(g_NetSlotPeerIds[1]));
    gone = !p || p->GetState() != 1;
    UnlockPeers();
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(gone);
  g_NetGameLock.Enter();
  SendSnapshots();
  EXPECT_EQ(g_NetRoom.Slots[2].Type, kSlotEmpty);
  g_NetGameLock.Leave();
  const std::vector<Frame> leaves = FramesOf(ann, kNetMsgLeave, 300);
  ASSERT_EQ(leaves.size(), 1u);
  EXPECT_EQ(leaves[0].payload, std::string(1, '\2'));
}

// Over 120 frame numbers: the multiples of 30 by TCP (and only so), the other multiples of 8
// not at all, the other 102 by datagram. Ann has an address of her own, so that she can take datagrams at the game's
// port beside the host, which binds 127.0.0.1.
TEST_F(NetBattlePeers, SnapshotsGoByTcpEveryThirtiethFrameAndByDatagramUnlessAMultipleOfEight) {
  NetShutdown();
  ASSERT_TRUE(plat::SetTestBindAddress("127.0.0.1"));
  ASSERT_TRUE(NetInit(kNetIdentity, &HandleNetMessage));
  ASSERT_TRUE(NetHost("Host.HOSTPLAYER", port_));
  TestPeer ann;
  ASSERT_TRUE(ann.SetOwnAddress("127.0.0.2"));
  ASSERT_TRUE(ann.OpenUdp(port_));
  ASSERT_EQ(Join(ann, "Ann.127.0.0.2"), 1);
  FramesOf(ann, kNetMsgRoom, 200);
  SetNetSceneState(kNetBattle);
  g_NetRoundTimer = 1000;
  g_NetTimedSeconds = 1000;
  g_NetGameLock.Enter();
  for (int i = 0; i < 120; ++i) SendSnapshots();
  g_NetGameLock.Leave();
  auto number = [](const std::string& payload) {
    uint32_t n = 0;
    std::memcpy(&n, payload.data(), 4);
    return n;
  };
  std::vector<uint32_t> tcp, udp, expectedUdp;
  NetFlush();
  Frame f;
  while (ann.ReadFrame(&f, 300)) {
    if (f.type != kNetMsgSnapshot && f.type != kNetMsgSnapshotTimed) continue;
    EXPECT_EQ(f.payload.size(), f.type == kNetMsgSnapshot ? 144u : 150u);
    tcp.push_back(number(f.payload));
  }
  std::string d;
  while (ann.ReadDatagram(&d, 300)) {
    std::vector<Frame> frames;
    ASSERT_TRUE(netpeer::DecodeAll(d, &frames));
    ASSERT_EQ(frames.size(), 1u) << "one snapshot per datagram";
    ASSERT_EQ(frames[0].type, kNetMsgSnapshot);
    udp.push_back(number(frames[0].payload));
  }
  for (uint32_t n = 1; n <= 120; ++n)
    if (n % 8 != 0 && n % 30 != 0) expectedUdp.push_back(n);
  EXPECT_EQ(tcp, (std::vector<uint32_t>{30, 60, 90, 120}));
  EXPECT_EQ(udp, expectedUdp) << "102 datagrams, in order";
  NetShutdown();
  plat::SetTestBindAddress(nullptr);
}

}  // namespace

namespace {

// A joining program of the real transport, its host a test peer that listens on loopback.
class NetBattleJoiner : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetClockOverride([] { return g_now.load(); });
    plat::SetSleepOverride([](uint32_t ms) {
      g_now += ms;
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    });
    ResetNetSceneData();
    g_NetIsHost = 0;
    g_NetOwnSlot = 1;
    port_ = netpeer::FreePort();
    ASSERT_NE(port_, 0);
    ASSERT_TRUE(host_.Listen(port_));
    ASSERT_TRUE(host_.OpenUdp(port_));
    ASSERT_TRUE(NetInit(kNetIdentity, &HandleNetMessage));
    ASSERT_TRUE(NetConnect("Ann.Guest", "127.0.0.1", port_, true));
    ASSERT_TRUE(host_.Accept(5000));
    uint8_t result = 0xFF;
    ASSERT_TRUE(host_.Greet("Host.HOSTPLAYER", kNetIdentity, &result, nullptr));
    ASSERT_EQ(result, 0);
    for (int i = 0; i < 300 && !HostConnected(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(HostConnected());
  }
  void TearDown() override {
    NetShutdown();
    plat::SetSleepOverride(nullptr);
    plat::SetClockOverride(nullptr);
  }
  static bool HostConnected() {
    LockPeers();
    const CPeer* p = GetPeerList()->FindHost();
    const bool ok = p && p->GetState() == 1;
    UnlockPeers();
    return ok;
  }
  // The joiner's wait on a thread of its own; `done` tells when it has returned.
  struct Waiter {
    std::atomic<bool> done{false};
    bool sent = false;
    std::thread thread;
    Waiter() : thread([this] {
        sent = WaitForNetHostRelease();
        done = true;
      }) {}
    ~Waiter() {
      if (thread.joinable()) thread.join();
    }
    bool Finish() {
      for (int i = 0; i < 300 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (thread.joinable() && done) thread.join();
      return done;
    }
  };
  uint16_t port_ = 0;
  TestPeer host_;
};

TEST_F(NetBattleJoiner, ALoadedJoinerWaitsForTheHostsReleaseAndSendsItsInputByDatagram) {
  // The loading has set the state to 4 itself before the wait.
  SetNetSceneState(kNetIntro);
  {
    Waiter w;
    Frame f;
    bool loaded = false;
    while (!loaded && host_.ReadFrame(&f, kWaitMs)) loaded = f.type == kNetMsgLoaded && f.payload == std::string(1, '\1');
    ASSERT_TRUE(loaded);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(w.done) << "the release has not come";
    ASSERT_TRUE(host_.SendFrame(kNetMsgSceneState, std::string("\1\1", 2)));
    ASSERT_TRUE(w.Finish());
    EXPECT_TRUE(w.sent);
  }
  EXPECT_EQ(GetNetSceneState(0), kNetIntro);
  EXPECT_EQ(GetNetSceneState(1), 1);

  // In the battle: the held bits, the stick in tenths and the raised sequence number.
  SetNetSceneState(kNetBattle);
  g_NetGameLock.Enter();
  g_NetInputLock.Enter();
  g_NetInputs[1].held = 0x0011;
  g_NetInputs[1].stickAngle = 45.5f;
  EXPECT_TRUE(SendInput());
  EXPECT_TRUE(SendInput());
  g_NetInputLock.Leave();
  g_NetGameLock.Leave();
  for (uint32_t sequence : {1u, 2u}) {
    std::string d;
    ASSERT_TRUE(host_.ReadDatagram(&d, kWaitMs));
    NetMessage m;
    ASSERT_EQ(d.size(), 4u + 12u);
    ASSERT_TRUE(DecodeNetMessage(kNetMsgInput, d.data() + 4, int32_t(d.size() - 4), &m));
    EXPECT_EQ(m.Input.Held, 0x0011);
    EXPECT_EQ(m.Input.Stick, 455);
    EXPECT_EQ(m.Input.Slot, 1);
    EXPECT_EQ(m.Input.Sequence, sequence);
  }
}

TEST_F(NetBattleJoiner, AJoinerWaitingForTheReleaseEndsWhenItsHostIsGone) {
  SetNetSceneState(kNetIntro);
  Waiter w;
  Frame f;
  bool loaded = false;
  while (!loaded && host_.ReadFrame(&f, kWaitMs)) loaded = f.type == kNetMsgLoaded;
  ASSERT_TRUE(loaded);
  host_.Close();
  ASSERT_TRUE(w.Finish());
  EXPECT_EQ(GetNetSceneState(0), kNetError);
  EXPECT_EQ(GetNetSceneState(1), kNetErrorHostLeft);
  g_NetGameLock.Enter();
  g_NetInputLock.Enter();
  EXPECT_FALSE(SendInput()) << "no host: the battle ends";
  g_NetInputLock.Leave();
  g_NetGameLock.Leave();
}

}  // namespace
