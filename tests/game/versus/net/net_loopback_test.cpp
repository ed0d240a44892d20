// An in-process host (the game's handler behind the real transport) joined over loopback by
// the transport's independent test peer: the admission, the chat relay, a refused datagram,
// and the senders' rules (host only, full queue, empty texts). Then forged datagrams at a
// host and at a joining program, a joiner's flood of macros, and ready marks left over from
// the lobby.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/fighter/chara.h"
#include "game/settings/settings.h"
#include "game/versus/net_battle.h"
#include "game/versus/net_scene.h"
#include "game/versus/net_scene_internal.h"
#include "game/versus/net_senders.h"
#include "game/versus/text_input.h"
#include "net_bytes.h"
#include "net_scene_fixture.h"
#include "platform/net/net.h"
#include "platform/os/os.h"
#include "services/net.h"
#include "test_peer.h"

using namespace nettest;
using netpeer::Frame;
using netpeer::TestPeer;

namespace {

constexpr int kWaitMs = 3000;

// Frames the game's handler has been given, by channel: the tests wait on these rather than
// on time (frames of one socket are handled in the order they came).
std::atomic<int> g_handledDatagrams{0};
std::atomic<int> g_handledRelays{0};

int32_t CountingHandler(CPeer* peer, const void* payload, uint32_t type, int32_t length) {
  const int32_t r = HandleNetMessage(peer, payload, type, length);
  if (NetReceivingDatagram()) ++g_handledDatagrams;
  else if (type == kNetMsgChatMacro || type == kNetMsgChat) ++g_handledRelays;
  return r;
}

bool WaitCount(const std::atomic<int>& count, int atLeast) {
  for (int i = 0; i < kWaitMs / 5 && count.load() < atLeast; ++i) plat::SleepMs(5);
  return count.load() >= atLeast;
}

std::atomic<uint32_t> g_clock{50000};

// The host's room at the start of a lobby: itself in slot 0, the rest empty.
void HostLobby() {
  ResetNetSceneData();
  GameState* gs = GetGameState();
  gs->CharaCount = 3;
  gs->StageCount = 2;
  gs->PermittedOnly = 0;
  gs->PermittedList = nullptr;
  gs->PermittedCount = 0;
  gs->RefusedList = nullptr;
  gs->RefusedCount = 0;
  g_NetIsHost = 1;
  g_NetOwnSlot = 0;
  for (int i = 0; i < 4; ++i) FillRoomSlot(g_NetRoom.Slots[i], 0, uint8_t(i), "");
  FillRoomSlot(g_NetRoom.Slots[0], 1, 0, "Host");
  g_NetRoom.HumanCount = 1;
  g_NetRoom.StageCount = 2;
  g_NetRoom.Stocks = 3;
  SetNetSceneState(kNetLobby);
}

class LoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HostLobby();
    port_ = netpeer::FreePort();
    ASSERT_NE(port_, 0);
    ASSERT_TRUE(NetInit(kNetIdentity, &CountingHandler));
    ASSERT_TRUE(NetHost("Host.HOSTPLAYER", port_));
  }
  void TearDown() override {
    NetShutdown();
    plat::SetClockOverride(nullptr);
    GameState* gs = GetGameState();
    gs->PermittedList = nullptr;
    gs->RefusedList = nullptr;
    gs->PermittedOnly = 0;
  }

  // Joins under `name` and reads the admission's first frame: the slot (4 refused), or -1.
  int Join(TestPeer& peer, const std::string& name) {
    if (!peer.Connect(port_) || !peer.AnswerHello(0, name, nullptr, nullptr)) return -1;
    Frame f;
    if (!peer.ReadFrame(&f, kWaitMs)) return -1;
    if (f.type == kNetMsgVersion) {
      EXPECT_EQ(ToHex(f.payload), ToHex(Hex("11 01 03 01 03 01")));
      if (!peer.ReadFrame(&f, kWaitMs)) return -1;
    }
    if (f.type != kNetMsgSlotAssign || f.payload.size() != 1) return -1;
    return uint8_t(f.payload[0]);
  }

  // Flushes the host's queue and reads frames until one of `type` comes; flushes again
  // while waiting, as a receive thread may queue the frame only after the first flush.
  bool ReadQueued(TestPeer& peer, int type, Frame* out) {
    for (int i = 0; i < 60; ++i) {
      NetFlush();
      while (peer.ReadFrame(out, 50))
        if (out->type == type) return true;
    }
    return false;
  }

  uint16_t port_ = 0;
};

TEST_F(LoopbackTest, VersionSlotAndRoomInOrder) {
  TestPeer peer;
  ASSERT_TRUE(peer.Connect(port_));
  ASSERT_TRUE(peer.AnswerHello(0, "Ann.127.0.0.1", nullptr, nullptr));
  Frame f;
  ASSERT_TRUE(peer.ReadFrame(&f, kWaitMs));
  EXPECT_EQ(f.type, kNetMsgVersion);
  ASSERT_TRUE(peer.ReadFrame(&f, kWaitMs));
  EXPECT_EQ(f.type, kNetMsgSlotAssign);
  EXPECT_EQ(ToHex(f.payload), "01 ");
  NetFlush();
  ASSERT_TRUE(peer.ReadFrame(&f, kWaitMs));
  ASSERT_EQ(f.type, kNetMsgRoom);
  NetMessage room;
  ASSERT_TRUE(DecodeNetMessage(kNetMsgRoom, f.payload.data(), int32_t(f.payload.size()), &room));
  const PlayerSlot& s = room.Room.Room.Slots[1];
  EXPECT_STREQ(s.Name, "Ann");
  EXPECT_EQ(s.Type, 2);
  EXPECT_EQ(s.Address[0], 127);
  EXPECT_EQ(s.Address[3], 1);
  EXPECT_EQ(room.Room.Room.HumanCount, 2);
}

TEST_F(LoopbackTest, AdmissionTable) {
  IpRule allowLoopback = {{127, 0, 0, 256}};
  IpRule allowOther = {{10, 0, 0, 1}};
  IpRule anyone = {{256, 256, 256, 256}};
  IpRule none[1] = {};
  struct Row {
    const char* name;
    std::function<void()> arrange;
    int slot;  // expected slot, 4 refused
  } rows[] = {
      {"slot 1 empty before a computer in slot 2", [] { g_NetRoom.Slots[2].Type = 3; }, 1},
      {"a human in 1 and a computer in 2", [] {
         g_NetRoom.Slots[1].Type = 2;
         g_NetRoom.Slots[2].Type = 3;
       }, 2},
      {"full room", [] { g_NetRoom.Slots[1].Type = g_NetRoom.Slots[2].Type = g_NetRoom.Slots[3].Type = 2; }, 4},
      {"not in the lobby", [] { SetNetSceneState(kNetSelect); }, 4},
      {"allow list matches", [&] {
         GetGameState()->PermittedOnly = 1;
         GetGameState()->PermittedList = &allowLoopback;
         GetGameState()->PermittedCount = 1;
       }, 1},
      {"allow list does not", [&] {
         GetGameState()->PermittedOnly = 1;
         GetGameState()->PermittedList = &allowOther;
         GetGameState()->PermittedCount = 1;
       }, 4},
      {"allow list present but empty", [&] {
         GetGameState()->PermittedOnly = 1;
         GetGameState()->PermittedList = none;
         GetGameState()->PermittedCount = 0;
       }, 4},
      {"allow list without the flag", [&] {
         GetGameState()->PermittedList = &allowOther;
         GetGameState()->PermittedCount = 1;
       }, 1},
      {"refuse list for anyone", [&] {
         GetGameState()->RefusedList = &anyone;
         GetGameState()->RefusedCount = 1;
       }, 4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TearDown();
    SetUp();
    // A computer slot passes to the joining player with its choices.
    for (int i = 1; i < 4; ++i) g_NetRoom.Slots[i].Colour = uint8_t(i);
    r.arrange();
    BattleSetup before = g_NetRoom;
    TestPeer peer;
    int slot = Join(peer, "Ann.127.0.0.1");
    EXPECT_EQ(slot, r.slot);
    if (r.slot == 4) {
      EXPECT_TRUE(peer.WaitClosed(kWaitMs));
      g_NetGameLock.Enter();
      EXPECT_EQ(std::memcmp(&before, &g_NetRoom, sizeof before), 0) << "a refusal changes nothing";
      g_NetGameLock.Leave();
    } else if (slot >= 1 && slot <= 3) {
      g_NetGameLock.Enter();
      EXPECT_EQ(g_NetRoom.Slots[slot].Type, 2);
      EXPECT_EQ(g_NetRoom.Slots[slot].Colour, slot);
      EXPECT_EQ(g_NetRoom.HumanCount, before.HumanCount + 1);
      g_NetGameLock.Leave();
    }
  }
}

TEST_F(LoopbackTest, TwoJoinersOfOneNameGetTwoSlots) {
  TestPeer first, second;
  EXPECT_EQ(Join(first, ".127.0.0.1"), 1);
  EXPECT_EQ(Join(second, ".127.0.0.1"), 2) << "the second's version and slot reach the second";
  g_NetGameLock.Enter();
  EXPECT_NE(g_NetSlotPeerIds[0], g_NetSlotPeerIds[1]);
  g_NetGameLock.Leave();
}

TEST_F(LoopbackTest, ChatLineComesBackToItsSender) {
  TestPeer peer;
  ASSERT_EQ(Join(peer, "Ann.127.0.0.1"), 1);
  NetMessage m;
  m.Type = kNetMsgChat;
  m.Chat = {1, "hello", "Ann"};
  ASSERT_TRUE(peer.SendFrame(kNetMsgChat, Encode(m)));
  Frame f;
  ASSERT_TRUE(ReadQueued(peer, kNetMsgChat, &f));
  EXPECT_EQ(f.payload, Encode(m));
  g_NetGameLock.Enter();
  EXPECT_STREQ(g_NetChatLines[0].Text, "hello");
  g_NetGameLock.Leave();

  // The host's own line: shown in its ring at once and sent to the others.
  ASSERT_TRUE(g_TextInput.Init(kTextInputCapacity));
  for (char c : std::string("hi all")) g_TextInput.TypeChar(c);
  EXPECT_TRUE(SendChatLine());
  ASSERT_TRUE(ReadQueued(peer, kNetMsgChat, &f));
  NetMessage got;
  ASSERT_TRUE(DecodeNetMessage(kNetMsgChat, f.payload.data(), int32_t(f.payload.size()), &got));
  EXPECT_STREQ(got.Chat.Text, "hi all");
  EXPECT_STREQ(got.Chat.Name, "Host");
  EXPECT_STREQ(g_NetChatLines[0].Text, "hi all");
  // An empty line sends nothing and still reports true.
  EXPECT_TRUE(SendChatLine());
  EXPECT_EQ(NetFlush(), -1) << "the queue stayed empty";
  g_TextInput.Release();
}

TEST_F(LoopbackTest, RefusedDatagramKeepsTheUdpThread) {
  TestPeer peer;
  ASSERT_EQ(Join(peer, "Ann.127.0.0.1"), 1);
  SetNetSceneState(kNetBattle);
  ASSERT_TRUE(peer.OpenUdp(0));
  NetMessage refuse;
  refuse.Type = kNetMsgSlotAssign;
  refuse.SlotAssign.Slot = 4;
  ASSERT_TRUE(peer.SendDatagram(netpeer::Encode(kNetMsgSlotAssign, Encode(refuse)), port_));
  NetMessage input;
  input.Type = kNetMsgInput;
  input.Input = {0x10, 0, 1, 1};
  std::string datagram = netpeer::Encode(kNetMsgInput, Encode(input));
  bool arrived = false;
  for (int i = 0; i < 300 && !arrived; ++i) {  // UDP may drop one: send again
    if (i % 20 == 0) peer.SendDatagram(datagram, port_);
    plat::SleepMs(10);
    g_NetInputLock.Enter();
    arrived = g_NetInputs[1].held == 0x10;
    g_NetInputLock.Leave();
  }
  EXPECT_TRUE(arrived);
  EXPECT_EQ(GetNetSceneState(0), kNetBattle);
}

TEST_F(LoopbackTest, SenderRules) {
  TestPeer peer;
  ASSERT_EQ(Join(peer, "Ann.127.0.0.1"), 1);
  NetFlush();
  Frame f;
  ASSERT_TRUE(peer.ReadFrame(&f, kWaitMs));  // the room
  CVector3 at(1, 2, 3);
  CShot* shot = nullptr;

  // On a joining program every event sender refuses and queues nothing.
  g_NetIsHost = 0;
  EXPECT_EQ(BroadcastPlaySound(300, 0, &at, 0, 0), 0);
  EXPECT_EQ(BroadcastStopLoopSound(0), 0);
  EXPECT_EQ(BroadcastPlayVoice(0, 0, 0), 0);
  EXPECT_EQ(BroadcastPlayVoice(0, 0, 1), 0);
  EXPECT_EQ(BroadcastSpawnEffect(&at, nullptr, 1, 0, 5, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(BroadcastRemoveEffect(0, 0), 0);
  EXPECT_EQ(BroadcastSpawnShot(shot, &at, 1, 0, nullptr, nullptr, 0), 0);
  EXPECT_EQ(BroadcastTriggerShot(1), 0);
  EXPECT_EQ(BroadcastDestroyShot(1), 0);
  EXPECT_EQ(BroadcastChangeCharaData(0, 0), 0);
  EXPECT_EQ(BroadcastCommandRemoteUnit(nullptr, &at, nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(BroadcastChangeWeaponAnimation(0, 0, 0), 0);
  EXPECT_EQ(BroadcastSpawnSummon(nullptr, 0, &at, 0), 0);
  EXPECT_EQ(BroadcastReleaseSummons(nullptr), 0);
  EXPECT_FALSE(BroadcastRoom());
  EXPECT_EQ(NetFlush(), -1) << "nothing was queued";

  g_NetIsHost = 1;
  // Positions: 3199.9 goes, 3200 either way does not; a sound needs one, an effect not.
  CVector3 edge(3199.9f, 0, 0), over(3200.0f, 0, 0), under(0, 0, -3200.0f);
  EXPECT_EQ(BroadcastPlaySound(300, 1, &over, 0, 0), 0);
  EXPECT_EQ(BroadcastPlaySound(300, 1, &under, 0, 0), 0);
  EXPECT_EQ(BroadcastPlaySound(300, 1, nullptr, 0, 0), 0);
  EXPECT_EQ(BroadcastSpawnEffect(&over, nullptr, 1, 0, 5, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(NetFlush(), -1);
  EXPECT_EQ(BroadcastPlaySound(300, 1, &edge, 1, 0), 1);
  ASSERT_TRUE(ReadQueued(peer, kNetMsgPlaySound, &f));
  EXPECT_EQ(ToHex(f.payload), ToHex(Hex("01 00 2C 01 FF 7C 00 00 00 00 01 00")));
  CVector3 turn(0, -90.0f, 725.0f);
  EXPECT_EQ(BroadcastSpawnEffect(nullptr, &turn, 1, 0, 354, 0.5f, 5, 255, 25, 2), 1);
  ASSERT_TRUE(ReadQueued(peer, kNetMsgSpawnEffect, &f));
  EXPECT_EQ(ToHex(f.payload), ToHex(Hex("00*6 00 00 7C FC 32 00 01 00 62 01 00 00 00 3F 05 FF 19 02")));

  // Macros: empty or null texts refuse.
  EXPECT_FALSE(SendChatMacro("", 0, 0));
  EXPECT_FALSE(SendChatMacro(nullptr, 0, 0));
  EXPECT_EQ(NetFlush(), -1);

  // A full queue refuses: six-byte frames until the 4000 bytes would be reached.
  int taken = 0;
  for (int i = 0; i < 1000; ++i)
    if (BroadcastTriggerShot(int16_t(i))) ++taken;
    else break;
  EXPECT_EQ(taken, 666);
  EXPECT_EQ(BroadcastTriggerShot(1), 0);
  NetFlush();
  EXPECT_EQ(BroadcastTriggerShot(1), 1) << "the flush made room";
}

std::string Message(uint16_t type, const std::function<void(NetMessage&)>& fill) {
  NetMessage m;
  m.Type = type;
  fill(m);
  return netpeer::Encode(type, Encode(m));
}

// A datagram's source address can be forged: of what a joining program sends, the host takes
// by datagram its input only, whoever's address it bears.
TEST_F(LoopbackTest, AHostTakesOnlyInputByDatagram) {
  TestPeer ann, stranger;
  ASSERT_EQ(Join(ann, "Ann.127.0.0.1"), 1);
  ASSERT_TRUE(ann.OpenUdp(0));
  ASSERT_TRUE(stranger.SetOwnAddress("127.0.0.3"));
  ASSERT_TRUE(stranger.OpenUdp(0));
  NetFlush();
  // Handled, and changes nothing: another player's input.
  const std::string marker = Message(kNetMsgInput, [](NetMessage& m) { m.Input = {0x10, 0, 2, 1}; });
  struct Row {
    const char* name;
    uint8_t state;
    std::string datagram;
  } rows[] = {
      {"leave", kNetBattle, Message(kNetMsgLeave, [](NetMessage& m) { m.Leave.Slot = 1; })},
      {"loaded", kNetLoading, Message(kNetMsgLoaded, [](NetMessage& m) { m.Loaded.Slot = 1; })},
      {"chat", kNetLobby, Message(kNetMsgChat, [](NetMessage& m) { m.Chat = {1, "forged", "Ann"}; })},
      {"slot select", kNetSelect,
       Message(kNetMsgSlotSelect, [](NetMessage& m) { m.SlotSelect = {1, 0, 3, 1, 5, 1, 2, 2, {0, 1}}; })},
      {"macro", kNetBattle, Message(kNetMsgChatMacro, [](NetMessage& m) { m.ChatMacro = {1, 0, "gg"}; })},
  };
  for (const Row& r : rows) {
    for (TestPeer* from : {&ann, &stranger}) {
      SCOPED_TRACE(std::string(r.name) + (from == &ann ? " from the player's address" : " from a stranger's"));
      SetNetSceneState(r.state);
      const std::string before = SceneFingerprint();
      // The stranger's datagram never reaches the handler; Ann's marker comes after it.
      const int expected = g_handledDatagrams.load() + (from == &ann ? 2 : 1);
      bool handled = false;
      for (int attempt = 0; attempt < 5 && !handled; ++attempt) {  // UDP may drop one: send again
        from->SendDatagram(r.datagram, port_);
        ann.SendDatagram(marker, port_);
        handled = WaitCount(g_handledDatagrams, expected);
      }
      ASSERT_TRUE(handled);
      EXPECT_EQ(SceneFingerprint(), before);
      EXPECT_EQ(NetFlush(), -1) << "nothing relayed";
    }
  }
  // Input still goes by datagram.
  SetNetSceneState(kNetBattle);
  bool arrived = false;
  for (int i = 0; i < 300 && !arrived; ++i) {
    if (i % 20 == 0) ann.SendDatagram(Message(kNetMsgInput, [](NetMessage& m) { m.Input = {0x40, 0, 1, 1}; }), port_);
    plat::SleepMs(10);
    g_NetInputLock.Enter();
    arrived = g_NetInputs[1].held == 0x40;
    g_NetInputLock.Leave();
  }
  EXPECT_TRUE(arrived);
}

// A flood of macros from one joiner while the host moves everyone on: the others get a few
// of the macros and every one of the host's states.
TEST_F(LoopbackTest, AFloodOfMacrosIsCutToTheRelayBudgetAndTheHostsStatesAllGetThrough) {
  plat::SetClockOverride([] { return g_clock.load(); });
  TestPeer ann, bob;
  ASSERT_EQ(Join(ann, "Ann.127.0.0.1"), 1);
  ASSERT_EQ(Join(bob, "Bob.127.0.0.1"), 2);
  NetFlush();
  SetNetSceneState(kNetBattle);
  const int macrosBefore = g_handledRelays.load();
  std::string flood;
  constexpr int kFlood = 400;
  for (int i = 0; i < kFlood; ++i) flood += Message(kNetMsgChatMacro, [](NetMessage& m) { m.ChatMacro = {1, 0, "spam"}; });
  ASSERT_TRUE(ann.SendRaw(flood));
  // The host's passes go on meanwhile: a state each, then the flush.
  for (uint8_t step = 1; step <= 40; ++step) {
    EXPECT_TRUE(SendSceneState(1, step));
    NetFlush();
    plat::SleepMs(1);
  }
  ASSERT_TRUE(WaitCount(g_handledRelays, macrosBefore + kFlood));
  NetFlush();
  std::vector<int> states;
  int macros = 0;
  Frame f;
  while (bob.ReadFrame(&f, 300)) {
    if (f.type == kNetMsgChatMacro) ++macros;
    if (f.type == kNetMsgSceneState) states.push_back(uint8_t(f.payload[1]));
  }
  EXPECT_EQ(macros, 5) << "the burst, then nothing within the same second";
  ASSERT_EQ(states.size(), 40u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(states[size_t(i)], i + 1);
  // A second later three more may go; Ann's link stayed.
  g_clock += 1000;
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(ann.SendFrame(kNetMsgChatMacro, Encode([] {
      NetMessage m;
      m.Type = kNetMsgChatMacro;
      m.ChatMacro = {1, 0, "gg"};
      return m;
    }())));
  ASSERT_TRUE(WaitCount(g_handledRelays, macrosBefore + kFlood + 4));
  NetFlush();
  macros = 0;
  while (bob.ReadFrame(&f, 300)) macros += f.type == kNetMsgChatMacro;
  EXPECT_EQ(macros, 3);

  // Chat lines in the lobby draw on the same budget, full again a few seconds on.
  g_clock += 5000;
  SetNetSceneState(kNetLobby);
  std::string lines;
  for (int i = 0; i < 50; ++i) lines += Message(kNetMsgChat, [](NetMessage& m) { m.Chat = {1, "spam", "Ann"}; });
  ASSERT_TRUE(ann.SendRaw(lines));
  ASSERT_TRUE(WaitCount(g_handledRelays, macrosBefore + kFlood + 4 + 50));
  NetFlush();
  int chats = 0;
  while (bob.ReadFrame(&f, 300)) chats += f.type == kNetMsgChat;
  EXPECT_EQ(chats, 5);
  g_NetGameLock.Enter();
  EXPECT_EQ(g_NetChatLineCount, 5) << "the host shows what it relays";
  g_NetGameLock.Leave();
}

// Events of a busy frame have filled the queue: the host's own state still goes out.
TEST_F(LoopbackTest, AStateMessageFindsRoomInAFullQueue) {
  TestPeer ann;
  ASSERT_EQ(Join(ann, "Ann.127.0.0.1"), 1);
  NetFlush();
  Frame f;
  ASSERT_TRUE(ann.ReadFrame(&f, kWaitMs));  // the room
  while (BroadcastTriggerShot(7)) {
  }
  EXPECT_TRUE(SendSceneState(0, kNetResult));
  EXPECT_TRUE(BroadcastRoom());
  g_NetGameLock.Enter();
  g_NetRoom.Slots[1].Colour = 2;
  g_NetGameLock.Leave();
  EXPECT_TRUE(SendSlotSelect(1));
  NetFlush();
  std::vector<int> types;
  while (ann.ReadFrame(&f, 300))
    if (f.type != kNetMsgTriggerShot) types.push_back(f.type);
  EXPECT_EQ(types, (std::vector<int>{kNetMsgSceneState, kNetMsgRoom, kNetMsgSlotSelect}));
}

// Nothing loads in the lobby: a Loaded sent there marks nothing ready, and a slot filled at
// admission starts not ready whatever it held.
TEST_F(LoopbackTest, ReadyMarksFromTheLobbyAreRefusedAndClearedAtAdmission) {
  TestPeer ann;
  ASSERT_EQ(Join(ann, "A\x1bnn\n.127.0.0.1"), 1);
  g_NetGameLock.Enter();
  EXPECT_STREQ(g_NetRoom.Slots[1].Name, "A nn ") << "control bytes of the transport name";
  g_NetGameLock.Leave();
  // The Loaded, then a chat line: handled in that order, so once the line shows, the Loaded
  // has been handled.
  ASSERT_TRUE(ann.SendFrame(kNetMsgLoaded, std::string(1, '\1')));
  NetMessage line;
  line.Type = kNetMsgChat;
  line.Chat = {1, "after", "Ann"};
  ASSERT_TRUE(ann.SendFrame(kNetMsgChat, Encode(line)));
  bool shown = false;
  for (int i = 0; i < kWaitMs / 5 && !shown; ++i) {
    g_NetGameLock.Enter();
    shown = g_NetChatLineCount > 0;
    g_NetGameLock.Leave();
    if (!shown) plat::SleepMs(5);
  }
  ASSERT_TRUE(shown);
  g_NetGameLock.Enter();
  EXPECT_EQ(g_NetRoom.Slots[1].Ready, 0u) << "a Loaded in the lobby";
  // A mark left in the empty slot 2 (by whatever way) does not pass to the next player there.
  g_NetRoom.Slots[2].Ready = 1;
  g_NetGameLock.Leave();
  TestPeer bob;
  ASSERT_EQ(Join(bob, "Bob.127.0.0.1"), 2);
  g_NetGameLock.Enter();
  EXPECT_EQ(g_NetRoom.Slots[2].Ready, 0u) << "admitted not ready";
  g_NetGameLock.Leave();
}

// A joining program bound to 127.0.0.2, its host a test peer at 127.0.0.1 with the game's port
// for datagrams: what comes by datagram from the host's address, and from a stranger's.
class JoinerDatagramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpRoom(false, 1, kNetLobby);
    port_ = netpeer::FreePort();
    ASSERT_NE(port_, 0);
    ASSERT_TRUE(plat::SetTestBindAddress("127.0.0.2"));
    ASSERT_TRUE(host_.Listen(port_));
    ASSERT_TRUE(host_.OpenUdp(port_));
    ASSERT_TRUE(NetInit(kNetIdentity, &CountingHandler));
    ASSERT_TRUE(NetConnect("Ann.Guest", "127.0.0.1", port_, true));
    ASSERT_TRUE(host_.Accept(kWaitMs));
    uint8_t result = 0xFF;
    ASSERT_TRUE(host_.Greet("Host.HOSTPLAYER", kNetIdentity, &result, nullptr));
    ASSERT_EQ(result, 0);
    bool connected = false;
    for (int i = 0; i < kWaitMs / 5 && !connected; ++i) {
      LockPeers();
      const CPeer* p = GetPeerList()->FindHost();
      connected = p && p->GetState() == 1;
      UnlockPeers();
      if (!connected) plat::SleepMs(5);
    }
    ASSERT_TRUE(connected);
  }
  void TearDown() override {
    NetShutdown();
    plat::SetTestBindAddress(nullptr);
  }
  // Sends until the handler has seen `count` more datagrams.
  bool Deliver(TestPeer& from, const std::vector<std::string>& datagrams, int count) {
    const int expected = g_handledDatagrams.load() + count;
    for (int attempt = 0; attempt < 5; ++attempt) {  // UDP may drop one: send again
      for (const std::string& d : datagrams) from.SendDatagramTo(d, "127.0.0.2", port_);
      if (WaitCount(g_handledDatagrams, expected)) return true;
    }
    return false;
  }
  uint16_t port_ = 0;
  TestPeer host_;
};

TEST_F(JoinerDatagramTest, AJoinerTakesOnlySnapshotsByDatagram) {
  TestPeer stranger;
  ASSERT_TRUE(stranger.SetOwnAddress("127.0.0.3"));
  ASSERT_TRUE(stranger.OpenUdp(0));
  // Handled, and changes nothing: a snapshot older than the last one.
  g_NetGameLock.Enter();
  g_NetSnapshot.Frame = 100;
  g_NetGameLock.Leave();
  const std::string marker = Message(kNetMsgSnapshot, [](NetMessage& m) { m.Snapshot.Frame = 1; });
  struct Row {
    const char* name;
    uint8_t state;
    std::string datagram;
  } rows[] = {
      {"the host leaves", kNetBattle, Message(kNetMsgLeave, [](NetMessage& m) { m.Leave.Slot = 0; })},
      {"scene state", kNetBattle, Message(kNetMsgSceneState, [](NetMessage& m) { m.SceneState = {0, kNetLobby}; })},
      {"room", kNetLobby, Message(kNetMsgRoom, [](NetMessage& m) {
         m.Room.Room = g_NetRoom;
         m.Room.Room.Stocks = 5;
       })},
      {"slot select", kNetSelect,
       Message(kNetMsgSlotSelect, [](NetMessage& m) { m.SlotSelect = {2, 0, 3, 2, 5, 1, 2, 2, {0, 1}}; })},
      {"chat", kNetLobby, Message(kNetMsgChat, [](NetMessage& m) { m.Chat = {0, "forged", "Host"}; })},
  };
  for (const Row& r : rows) {
    for (TestPeer* from : {&host_, &stranger}) {
      SCOPED_TRACE(std::string(r.name) + (from == &host_ ? " from the host's address" : " from a stranger's"));
      SetNetSceneState(r.state);
      const std::string before = SceneFingerprint();
      if (from == &host_) {
        ASSERT_TRUE(Deliver(host_, {r.datagram, marker}, 2));
      } else {
        stranger.SendDatagramTo(r.datagram, "127.0.0.2", port_);
        ASSERT_TRUE(Deliver(host_, {marker}, 1));
      }
      EXPECT_EQ(SceneFingerprint(), before);
    }
  }
  // Snapshots, plain and timed, still go by datagram.
  SetNetSceneState(kNetBattle);
  ASSERT_TRUE(Deliver(host_, {Message(kNetMsgSnapshot, [](NetMessage& m) { m.Snapshot.Frame = 200; })}, 1));
  EXPECT_EQ(g_NetSnapshot.Frame, 200u);
  ASSERT_TRUE(Deliver(host_, {Message(kNetMsgSnapshotTimed, [](NetMessage& m) {
                        m.SnapshotTimed.Snapshot.Frame = 201;
                        m.SnapshotTimed.Seconds = 77;
                      })},
                      1));
  EXPECT_EQ(g_NetSnapshot.Frame, 201u);
  EXPECT_EQ(g_NetRoundTimer, 77.0f);
}

}  // namespace
