// An in-process host (the game's handler behind the real transport) joined over loopback by
// the transport's independent test peer: the admission, the chat relay, a refused datagram,
// and the senders' rules (host only, full queue, empty texts).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/fighter/chara.h"
#include "game/settings/settings.h"
#include "game/versus/net_scene.h"
#include "game/versus/net_senders.h"
#include "game/versus/text_input.h"
#include "net_bytes.h"
#include "net_scene_fixture.h"
#include "platform/os/os.h"
#include "services/net.h"
#include "test_peer.h"

using namespace nettest;
using netpeer::Frame;
using netpeer::TestPeer;

namespace {

constexpr int kWaitMs = 3000;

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
    ASSERT_TRUE(NetInit(kNetIdentity, &HandleNetMessage));
    ASSERT_TRUE(NetHost("Host.HOSTPLAYER", port_));
  }
  void TearDown() override {
    NetShutdown();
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

}  // namespace
