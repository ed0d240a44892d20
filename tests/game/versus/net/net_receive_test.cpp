// The handler without fighters: the malformed-message table (nothing changes, the link
// stays), the snapshot order, the host's input acceptance and the joining program's frame
// gate.
#include <gtest/gtest.h>

#include <cstring>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "game/versus/net_battle.h"
#include "game/versus/net_scene.h"
#include "game/versus/net_scene_internal.h"
#include "net_scene_fixture.h"

using namespace nettest;

namespace {

constexpr int32_t kAnnPeer = 11;  // plays slot 1
constexpr int32_t kBobPeer = 12;  // plays slot 2

std::string Msg(uint16_t type, const std::function<void(NetMessage&)>& fill) {
  NetMessage m;
  m.Type = type;
  fill(m);
  return Encode(m);
}

// A message every handler would take as it stands, per type, for the length cases.
std::string ValidPayload(uint16_t type) {
  return Msg(type, [](NetMessage& m) {
    m.Chat = {1, "x", "Ann"};
    m.SlotAssign.Slot = 2;
    m.Version = {{273, 259, 259}};
    m.Room.Room = g_NetRoom;
    m.Loaded.Slot = 1;
    m.SceneState = {1, 3};
    m.SlotSelect = {1, 0, 1, 1, 5, 0, 2, 2, {0, 1}};
    m.Snapshot.Frame = 5;
    m.SnapshotTimed.Snapshot.Frame = 5;
    m.Input = {1, 0, 1, 1};
    m.Voice = {1, 0};
    m.TeamStocks = {{1, 1, 1, 1}};
    m.ChatMacro = {1, 0, "gg"};
    m.Leave.Slot = 1;
  });
}

struct Case {
  const char* name;
  bool host;          // the receiving program hosts
  uint8_t state;      // its scene state
  int32_t fromId;     // the sending peer's transport id
  bool fromHost;      // the sending peer is this program's host
  uint16_t type;
  std::string payload;
};

std::vector<Case> MalformedCases() {
  SetUpRoom(false, 1, kNetLobby);  // the room the valid payloads copy
  std::vector<Case> cases;
  // Each type one byte short and one byte long, from a sender that may send it.
  const uint16_t hostTypes[] = {1, 5, 7, 11, 28, 29};
  for (uint16_t t = 1; t < kNetMsgTypeCount; ++t) {
    bool hostTakes = false;
    for (uint16_t h : hostTypes) hostTakes = hostTakes || h == t;
    uint8_t state = t == 1 ? kNetLobby : t == 7 ? kNetSelect : kNetBattle;
    std::string p = ValidPayload(t);
    cases.push_back({"short", hostTakes, state, kAnnPeer, !hostTakes, t, p.substr(0, p.size() - 1)});
    cases.push_back({"long", hostTakes, state, kAnnPeer, !hostTakes, t, p + '\0'});
  }
  // Indices 4 and 255 where a slot or chara index travels.
  for (uint8_t bad : {uint8_t(4), uint8_t(255)}) {
    cases.push_back({"chat slot", true, kNetLobby, kAnnPeer, false, 1, Msg(1, [&](NetMessage& m) { m.Chat = {bad, "x", "n"}; })});
    cases.push_back({"chat slot (joiner)", false, kNetLobby, 1, true, 1, Msg(1, [&](NetMessage& m) { m.Chat = {bad, "x", "n"}; })});
    cases.push_back({"loaded", true, kNetLoading, kAnnPeer, false, 5, Msg(5, [&](NetMessage& m) { m.Loaded.Slot = bad; })});
    cases.push_back({"slot select", true, kNetSelect, kAnnPeer, false, 7,
                     Msg(7, [&](NetMessage& m) { m.SlotSelect = {bad, 0, 0, 0, 5, 0, 0, 2, {0, 1}}; })});
    cases.push_back({"slot select (joiner)", false, kNetSelect, 1, true, 7,
                     Msg(7, [&](NetMessage& m) { m.SlotSelect = {bad, 0, 0, 0, 5, 0, 0, 2, {0, 1}}; })});
    cases.push_back({"status", false, kNetBattle, 1, true, 10,
                     Msg(10, [&](NetMessage& m) { m.CharaStatus.Status.bytes[0] = bad; })});
    cases.push_back({"input", true, kNetBattle, kAnnPeer, false, 11, Msg(11, [&](NetMessage& m) { m.Input = {1, 0, bad, 9}; })});
    for (uint16_t t : {12, 13, 17, 21, 23, 26})
      cases.push_back({"chara", false, kNetBattle, 1, true, t, Msg(t, [&](NetMessage& m) {
                         m.PlaySound.Chara = m.StopLoopSound.Chara = m.RemoveEffect.Chara = bad;
                         m.ChangeCharaData.Chara = m.ChangeWeaponAnimation.Chara = m.ReleaseSummons.Chara = bad;
                       })});
    for (uint16_t t : {14, 15})
      cases.push_back({"voice chara", false, kNetBattle, 1, true, t, Msg(t, [&](NetMessage& m) { m.Voice = {0, bad}; })});
    cases.push_back({"effect owner", false, kNetBattle, 1, true, 16, Msg(16, [&](NetMessage& m) { m.SpawnEffect.Chara = bad; })});
    cases.push_back({"unit owner", false, kNetBattle, 1, true, 22, Msg(22, [&](NetMessage& m) { m.CommandRemoteUnit.Owner = bad; })});
    cases.push_back({"summon owner", false, kNetBattle, 1, true, 24, Msg(24, [&](NetMessage& m) { m.SpawnSummon.Owner = bad; })});
    cases.push_back({"summon state owner", false, kNetBattle, 1, true, 25,
                     Msg(25, [&](NetMessage& m) { m.SummonState.OwnerSlot = bad; })});
    cases.push_back({"macro", true, kNetBattle, kAnnPeer, false, 28, Msg(28, [&](NetMessage& m) { m.ChatMacro = {bad, 0, "gg"}; })});
    cases.push_back({"leave", true, kNetBattle, kAnnPeer, false, 29, Msg(29, [&](NetMessage& m) { m.Leave.Slot = bad; })});
    cases.push_back({"leave (joiner)", false, kNetBattle, 1, true, 29, Msg(29, [&](NetMessage& m) { m.Leave.Slot = bad; })});
  }
  // Rooms out of range: whole room dropped.
  auto room = [](const std::function<void(BattleSetup&)>& spoil) {
    return Msg(4, [&](NetMessage& m) {
      m.Room.Room = g_NetRoom;
      spoil(m.Room.Room);
    });
  };
  const std::pair<const char*, std::function<void(BattleSetup&)>> rooms[] = {
      {"chara count 15", [](BattleSetup& r) { r.Slots[1].CharaCount = 15; }},
      {"stage count 10", [](BattleSetup& r) { r.StageCount = 10; }},
      {"team 4", [](BattleSetup& r) { r.Slots[2].Team = 4; }},
      {"colour 4", [](BattleSetup& r) { r.Slots[2].Colour = 4; }},
      {"handicap 0", [](BattleSetup& r) { r.Slots[0].Handicap = 0; }},
      {"handicap 6", [](BattleSetup& r) { r.Slots[0].Handicap = 6; }},
      {"slot type 4", [](BattleSetup& r) { r.Slots[3].Type = 4; }},
      {"an empty character list", [](BattleSetup& r) { r.Slots[3].CharaCount = 0; }},
      {"chara id not in the table", [](BattleSetup& r) { r.Slots[1].CharaList[1] = 3; }},
      {"stage choice past the count", [](BattleSetup& r) { r.StageChoice = 3; }},
      {"stage id not in the table", [](BattleSetup& r) { r.StageList[0] = 2; }},
      {"name unterminated", [](BattleSetup& r) { std::memset(r.Slots[1].Name, 'A', 17); }},
      {"stocks 6", [](BattleSetup& r) { r.Stocks = 6; }},
      {"time rule 5", [](BattleSetup& r) { r.TimeRule = 5; }},
      {"placed items 4", [](BattleSetup& r) { r.PlacedItems = 4; }},
      {"human count 5", [](BattleSetup& r) { r.HumanCount = 5; }},
  };
  for (const auto& r : rooms) cases.push_back({r.first, false, kNetLobby, 1, true, 4, room(r.second)});
  // Scene states the handler table does not have.
  for (int v = 7; v <= 255; ++v)
    cases.push_back({"state", false, kNetLobby, 1, true, 6, Msg(6, [&](NetMessage& m) { m.SceneState = {0, uint8_t(v)}; })});
  cases.push_back({"scene-state kind 2", false, kNetLobby, 1, true, 6, Msg(6, [](NetMessage& m) { m.SceneState = {2, 1}; })});
  // Types only a host sends, arriving at the host from a joining program.
  for (uint16_t t : {2, 3, 4, 6, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27})
    cases.push_back({"host-only type at the host", true, kNetBattle, kAnnPeer, false, t,
                     t == 3 ? Msg(3, [](NetMessage& m) { m.Version = {{1, 2, 3}}; })
                     : t == 2 ? Msg(2, [](NetMessage& m) { m.SlotAssign.Slot = 4; })
                     : t == 6 ? Msg(6, [](NetMessage& m) { m.SceneState = {0, 1}; })
                     : t == 27 ? Msg(27, [](NetMessage& m) { m.TeamStocks = {{1, 1, 1, 1}}; })
                               : ValidPayload(t)});
  // ... and at a joining program from a peer that is not its host.
  for (uint16_t t : {2, 3, 4, 6, 8, 9, 27, 29})
    cases.push_back({"from a peer that is not the host", false, kNetBattle, 12, false, t,
                     t == 3 ? Msg(3, [](NetMessage& m) { m.Version = {{1, 2, 3}}; })
                     : t == 2 ? Msg(2, [](NetMessage& m) { m.SlotAssign.Slot = 4; })
                     : t == 6 ? Msg(6, [](NetMessage& m) { m.SceneState = {0, 1}; })
                     : t == 29 ? Msg(29, [](NetMessage& m) { m.Leave.Slot = 0; })
                               : ValidPayload(t)});
  // A joining program's messages for another player's slot, an empty or a computer slot.
  for (uint8_t slot : {uint8_t(0), uint8_t(2), uint8_t(3)}) {
    cases.push_back({"chat for another slot", true, kNetLobby, kAnnPeer, false, 1, Msg(1, [&](NetMessage& m) { m.Chat = {slot, "x", "n"}; })});
    cases.push_back({"loaded for another slot", true, kNetLoading, kAnnPeer, false, 5, Msg(5, [&](NetMessage& m) { m.Loaded.Slot = slot; })});
    cases.push_back({"select for another slot", true, kNetSelect, kAnnPeer, false, 7,
                     Msg(7, [&](NetMessage& m) { m.SlotSelect = {slot, 0, 1, 1, 5, 1, 0, 2, {0, 1}}; })});
    cases.push_back({"input for another slot", true, kNetBattle, kAnnPeer, false, 11, Msg(11, [&](NetMessage& m) { m.Input = {1, 0, slot, 9}; })});
    cases.push_back({"leave for another slot", true, kNetBattle, kAnnPeer, false, 29, Msg(29, [&](NetMessage& m) { m.Leave.Slot = slot; })});
  }
  // Slot 1 once its player left (empty), and messages in states where their type is not taken.
  cases.push_back({"chat outside the lobby", true, kNetSelect, kAnnPeer, false, 1, ValidPayload(1)});
  cases.push_back({"select outside the selection", true, kNetLobby, kAnnPeer, false, 7, ValidPayload(7)});
  cases.push_back({"input before the intro", true, kNetLoading, kAnnPeer, false, 11, ValidPayload(11)});
  cases.push_back({"snapshot before the intro", false, kNetLoading, 1, true, 8, ValidPayload(8)});
  cases.push_back({"stocks over five", false, kNetBattle, 1, true, 27, Msg(27, [](NetMessage& m) { m.TeamStocks = {{1, 6, 1, 1}}; })});
  cases.push_back({"select with team 4", true, kNetSelect, kAnnPeer, false, 7,
                   Msg(7, [](NetMessage& m) { m.SlotSelect = {1, 0, 1, 4, 5, 0, 2, 2, {0, 1}}; })});
  cases.push_back({"select with count 15", true, kNetSelect, kAnnPeer, false, 7,
                   Msg(7, [](NetMessage& m) { m.SlotSelect = {1, 0, 1, 1, 5, 0, 2, 15, {0, 1}}; })});
  // A list of none: every program's loading would fail on it.
  cases.push_back({"select with count 0", true, kNetSelect, kAnnPeer, false, 7,
                   Msg(7, [](NetMessage& m) { m.SlotSelect = {1, 0, 1, 1, 5, 0, 2, 0, {0, 1}}; })});
  cases.push_back({"select with count 0 (joiner)", false, kNetSelect, 1, true, 7,
                   Msg(7, [](NetMessage& m) { m.SlotSelect = {2, 0, 1, 1, 5, 0, 2, 0, {}}; })});
  cases.push_back({"snapshot with a camera at infinity", false, kNetBattle, 1, true, 8, Msg(8, [](NetMessage& m) {
                     m.Snapshot.Frame = 9;
                     m.Snapshot.Camera.Eye.x = 1.0f / 0.0f;
                   })});
  cases.push_back({"type past 29", true, kNetBattle, kAnnPeer, false, 30, ValidPayload(29)});
  cases.push_back({"type past 29 (joiner)", false, kNetBattle, 1, true, 0x8000, ValidPayload(29)});
  return cases;
}

TEST(NetReceiveTest, MalformedMessagesChangeNothingAndKeepTheLink) {
  for (const Case& c : MalformedCases()) {
    SCOPED_TRACE(std::string(c.name) + ", type " + std::to_string(c.type));
    SetUpRoom(c.host, c.host ? 0 : 1, c.state);
    FakePeer from(c.fromId, c.fromHost);
    std::string before = SceneFingerprint();
    EXPECT_EQ(Deliver(&from.peer, c.type, c.payload), 1);
    EXPECT_EQ(SceneFingerprint(), before);
  }
}

TEST(NetReceiveTest, EveryValidCaseOfTheTableIsTaken) {
  // The table's messages change the scene once the fault is gone: without this the table
  // could pass on messages that nothing would ever take.
  SetUpRoom(true, 0, kNetLobby);
  FakePeer ann(kAnnPeer, false);
  std::string before = SceneFingerprint();
  EXPECT_EQ(Deliver(&ann.peer, 1, ValidPayload(1)), 1);
  EXPECT_NE(SceneFingerprint(), before);

  SetUpRoom(false, 1, kNetLobby);
  FakePeer host(1, true);
  before = SceneFingerprint();
  Deliver(&host.peer, 4, Msg(4, [](NetMessage& m) {
    m.Room.Room = g_NetRoom;
    m.Room.Room.Stocks = 5;
  }));
  EXPECT_EQ(g_NetRoom.Stocks, 5);
  Deliver(&host.peer, 6, Msg(6, [](NetMessage& m) { m.SceneState = {0, 6}; }));
  EXPECT_EQ(GetNetSceneState(0), 6);
}

TEST(NetReceiveTest, TextsArriveTerminatedAndAsTheyStand) {
  SetUpRoom(false, 1, kNetLobby);
  std::memset(g_NetRoom.Slots[2].Name, 'B', 16);
  FakePeer host(1, true);
  std::string chat = Msg(1, [](NetMessage& m) {
    m.Chat.Slot = 2;
    std::memset(m.Chat.Text, 'A', sizeof m.Chat.Text);
    std::memset(m.Chat.Name, 'B', sizeof m.Chat.Name);
  });
  ASSERT_EQ(Deliver(&host.peer, 1, chat), 1);
  ASSERT_EQ(g_NetChatLineCount, 1);
  EXPECT_EQ(std::string(g_NetChatLines[0].Text), std::string(75, 'A'));
  EXPECT_EQ(std::string(g_NetChatLines[0].Name), std::string(16, 'B'));

  std::strcpy(g_NetRoom.Slots[2].Name, "%s");
  Deliver(&host.peer, 1, Msg(1, [](NetMessage& m) { m.Chat = {2, "%s%n%d", "x"}; }));
  ASSERT_EQ(g_NetChatLineCount, 2);
  EXPECT_STREQ(g_NetChatLines[0].Text, "%s%n%d");  // newest first, kept literally
  EXPECT_STREQ(g_NetChatLines[0].Name, "%s");
}

TEST(NetReceiveTest, ChatRingKeepsSixteenNewestFirst) {
  SetUpRoom(false, 1, kNetLobby);
  FakePeer host(1, true);
  for (int i = 0; i < 20; ++i)
    Deliver(&host.peer, 1, Msg(1, [&](NetMessage& m) {
      m.Chat.Slot = 0;
      snprintf(m.Chat.Text, sizeof m.Chat.Text, "%d", i);
    }));
  EXPECT_EQ(g_NetChatLineCount, 16);
  EXPECT_STREQ(g_NetChatLines[0].Text, "19");
  EXPECT_STREQ(g_NetChatLines[15].Text, "4");
}

TEST(NetReceiveTest, RefusalsOfTheHost) {
  struct Row {
    const char* name;
    uint16_t type;
    std::string payload;
    int32_t result;
    uint8_t state, sub;
  } rows[] = {
      {"slot 4 refuses and closes", 2, Msg(2, [](NetMessage& m) { m.SlotAssign.Slot = 4; }), 0, kNetError, kNetErrorRefused},
      {"slot 255 too", 2, Msg(2, [](NetMessage& m) { m.SlotAssign.Slot = 255; }), 0, kNetError, kNetErrorRefused},
      {"slot 3 is taken", 2, Msg(2, [](NetMessage& m) { m.SlotAssign.Slot = 3; }), 1, kNetLobby, 0},
      {"another version keeps the link", 3, Msg(3, [](NetMessage& m) { m.Version = {{273, 259, 258}}; }), 1, kNetError,
       kNetErrorVersion},
      {"the same version", 3, Msg(3, [](NetMessage& m) { m.Version = {{273, 259, 259}}; }), 1, kNetLobby, 0},
      {"the host leaves", 29, Msg(29, [](NetMessage& m) { m.Leave.Slot = 0; }), 1, kNetError, kNetErrorHostLeft},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SetUpRoom(false, 1, kNetLobby);
    FakePeer host(1, true);
    EXPECT_EQ(Deliver(&host.peer, r.type, r.payload), r.result);
    EXPECT_EQ(GetNetSceneState(0), r.state);
    EXPECT_EQ(GetNetSceneState(1), r.sub);
    EXPECT_LE(g_NetOwnSlot, 3) << "the own slot never holds a refusal";
  }
}

TEST(NetReceiveTest, RoomKeepsTheLocalMusicAndMarksTheSlots) {
  SetUpRoom(false, 2, kNetLobby);
  g_NetRoom.MusicChoice = 7;
  FakePeer host(1, true);
  BattleSetup sent = g_NetRoom;
  sent.MusicChoice = 1;
  sent.Slots[0].Type = 1;  // the host calls its own slot local
  sent.Slots[2].Type = 2;
  sent.Slots[1].Colour = 3;
  Deliver(&host.peer, 4, Msg(4, [&](NetMessage& m) { m.Room.Room = sent; }));
  EXPECT_EQ(g_NetRoom.MusicChoice, 7);
  EXPECT_EQ(g_NetRoom.Slots[0].Type, 2);
  EXPECT_EQ(g_NetRoom.Slots[2].Type, 1);
  EXPECT_EQ(g_NetRoom.Slots[1].Colour, 3);
}

TEST(NetReceiveTest, LeaveCountsDownOnceAndTheHostRelays) {
  SetUpRoom(true, 0, kNetBattle);
  FakePeer ann(kAnnPeer, false);
  std::string leave = Msg(29, [](NetMessage& m) { m.Leave.Slot = 1; });
  Deliver(&ann.peer, 29, leave);
  EXPECT_EQ(g_NetRoom.Slots[1].Type, 0);
  EXPECT_EQ(g_NetRoom.HumanCount, 2);
  EXPECT_EQ(g_NetRoom.TeamMembers[1], 0);
  EXPECT_EQ(g_NetRoom.TeamCount, 3);
  // Again: the slot is empty now and belongs to nobody.
  Deliver(&ann.peer, 29, leave);
  EXPECT_EQ(g_NetRoom.HumanCount, 2);
  EXPECT_EQ(g_NetRoom.TeamCount, 3);
}

TEST(NetReceiveTest, SnapshotsInOrder) {
  struct Row {
    std::vector<uint32_t> frames;
    std::vector<bool> applied;
  } rows[] = {
      {{101, 100}, {true, false}},
      {{101, 101}, {true, true}},
      {{1, 2, 3}, {true, true, true}},
      {{5, 4, 6}, {true, false, true}},
  };
  for (const Row& r : rows) {
    SetUpRoom(false, 1, kNetBattle);
    FakePeer host(1, true);
    for (size_t i = 0; i < r.frames.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(r.frames[i]));
      g_NetSnapshotArrived = 0;
      uint32_t frame = r.frames[i];
      Deliver(&host.peer, 8, Msg(8, [&](NetMessage& m) {
        m.Snapshot.Frame = frame;
        m.Snapshot.Camera.Eye = CVector3(float(frame), 0, 0);
      }));
      EXPECT_EQ(g_NetSnapshotArrived != 0, bool(r.applied[i]));
      if (r.applied[i]) {
        EXPECT_EQ(g_NetSnapshot.Frame, frame);
        EXPECT_EQ(g_NetCameras[1].Eye.x, float(frame)) << "the camera is the own slot's";
      }
    }
  }
  // A timed snapshot brings the scene's clocks and fades.
  SetUpRoom(false, 1, kNetIntro);
  FakePeer host(1, true);
  Deliver(&host.peer, 9, Msg(9, [](NetMessage& m) {
    m.SnapshotTimed.Snapshot.Frame = 3;
    m.SnapshotTimed.Milliseconds = 1234;
    m.SnapshotTimed.Seconds = 290;
    m.SnapshotTimed.BattleFade = 255;
    m.SnapshotTimed.MenuFade = 10;
  }));
  EXPECT_EQ(g_NetTimer, 1234u);
  EXPECT_EQ(g_NetRoundTimer, 290.0f);
  EXPECT_EQ(g_NetBattleFade, 255);
  EXPECT_EQ(g_NetMenuFade, 10);
  EXPECT_EQ(g_NetSnapshot.Frame, 3u);
}

TEST(NetReceiveTest, HostTakesInputInOrderOncePerStep) {
  struct Row {
    const char* name;
    uint32_t last;     // last accepted sequence
    uint32_t arrived;  // the flag before the message
    uint32_t sequence;
    bool taken;
  } rows[] = {
      {"older, flag clear", 8, 0, 7, false},
      {"equal, flag clear", 8, 0, 8, true},
      {"newer, flag clear", 8, 0, 9, true},
      {"older, flag set", 8, 1, 7, false},
      {"equal, flag set", 8, 1, 8, false},
      {"newer, flag set", 8, 1, 9, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SetUpRoom(true, 0, kNetBattle);
    g_NetInputSequence[1] = r.last;
    g_NetInputArrived[1] = r.arrived;
    g_NetInputs[1].held = 0x1;
    FakePeer ann(kAnnPeer, false);
    Deliver(&ann.peer, 11, Msg(11, [&](NetMessage& m) { m.Input = {0x3, -10, 1, r.sequence}; }));
    EXPECT_EQ(g_NetInputs[1].held == 0x3, r.taken);
    if (r.taken) {
      EXPECT_EQ(g_NetInputs[1].pressed, 0x2);
      EXPECT_EQ(g_NetInputs[1].released, 0);
      EXPECT_EQ(g_NetInputs[1].notHeld, 0xFFFC);
      EXPECT_FLOAT_EQ(g_NetInputs[1].stickAngle, -1.0f);
      EXPECT_EQ(g_NetInputSequence[1], r.sequence);
      EXPECT_EQ(g_NetInputArrived[1], 1u);
    }
  }
  // 8 then 7 (reordered): 7 is dropped even after the step used 8.
  SetUpRoom(true, 0, kNetBattle);
  FakePeer ann(kAnnPeer, false);
  Deliver(&ann.peer, 11, Msg(11, [](NetMessage& m) { m.Input = {0x10, 0, 1, 8}; }));
  g_NetInputArrived[1] = 0;  // the battle step used it
  Deliver(&ann.peer, 11, Msg(11, [](NetMessage& m) { m.Input = {0x20, 0, 1, 7}; }));
  EXPECT_EQ(g_NetInputs[1].held, 0x10);
  // Two within one host step: the first counts.
  SetUpRoom(true, 0, kNetBattle);
  Deliver(&ann.peer, 11, Msg(11, [](NetMessage& m) { m.Input = {0x10, 0, 1, 1}; }));
  Deliver(&ann.peer, 11, Msg(11, [](NetMessage& m) { m.Input = {0x20, 0, 1, 2}; }));
  EXPECT_EQ(g_NetInputs[1].held, 0x10);
  EXPECT_EQ(g_NetInputSequence[1], 1u);
  // Bob's input for Ann's slot goes nowhere; his own goes to slot 2.
  FakePeer bob(kBobPeer, false);
  SetUpRoom(true, 0, kNetBattle);
  Deliver(&bob.peer, 11, Msg(11, [](NetMessage& m) { m.Input = {0x40, 0, 2, 1}; }));
  EXPECT_EQ(g_NetInputs[2].held, 0x40);
  EXPECT_EQ(g_NetInputArrived[1], 0u);
}

TEST(NetReceiveTest, FrameGate) {
  // A joining program at 60 ticks per second with snapshots at 30 draws 30 frames.
  SetUpRoom(false, 1, kNetBattle);
  FakePeer host(1, true);
  int draws = 0;
  for (int tick = 0; tick < 60; ++tick) {
    draws += GateNetClientFrame(1);
    if (tick % 2 == 0)
      Deliver(&host.peer, 8, Msg(8, [&](NetMessage& m) { m.Snapshot.Frame = uint32_t(tick + 1); }));
    draws += GateNetClientFrame(0);  // a pass between two ticks
  }
  EXPECT_EQ(draws, 30);

  // No snapshot, no draw; a snapshot without a tick waits for the next tick.
  SetUpRoom(false, 1, kNetBattle);
  EXPECT_EQ(GateNetClientFrame(1), 0);
  EXPECT_EQ(GateNetClientFrame(1), 0);
  Deliver(&host.peer, 8, Msg(8, [](NetMessage& m) { m.Snapshot.Frame = 1; }));
  EXPECT_EQ(GateNetClientFrame(0), 1);
  EXPECT_EQ(GateNetClientFrame(0), 0);
  Deliver(&host.peer, 8, Msg(8, [](NetMessage& m) { m.Snapshot.Frame = 2; }));
  EXPECT_EQ(GateNetClientFrame(0), 0);
  EXPECT_EQ(GateNetClientFrame(1), 0);
  EXPECT_EQ(GateNetClientFrame(0), 1);

  // The tick passes unchanged on the host, below the intro and in an error state.
  struct Row {
    bool host;
    uint8_t state, sub;
  } rows[] = {{true, kNetBattle, 0}, {false, kNetEntry, 0}, {false, kNetLobby, 0}, {false, kNetLoading, 0},
              {false, kNetError, kNetErrorVersion}, {false, kNetError, kNetErrorConnect}};
  for (const Row& r : rows) {
    SetUpRoom(r.host, r.host ? 0 : 1, r.state);
    SetNetSubState(r.sub);
    for (int tick : {1, 0, 1}) EXPECT_EQ(GateNetClientFrame(tick), tick) << int(r.state);
  }
}

TEST(NetReceiveTest, AChoiceMadeWhileThisProgramStillFadesFromTheLobbyIsKept) {
  // Ann's program reached the selection first and she confirmed at once: her ready counts
  // once the host has started toward the selection, not before, and never when leaving.
  struct Row {
    uint8_t sub;
    bool taken;
  } rows[] = {{kLobbyFadeIn, false}, {kLobbyInput, false}, {kLobbyToSelect, true}, {kLobbyLeave, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(int(r.sub));
    SetUpRoom(true, 0, kNetLobby);
    SetNetSubState(r.sub);
    FakePeer ann(kAnnPeer, false);
    Deliver(&ann.peer, 7, Msg(7, [](NetMessage& m) { m.SlotSelect = {1, 1, 2, 1, 5, 1, 2, 2, {0, 1}}; }));
    EXPECT_EQ(g_NetRoom.Slots[1].Ready, r.taken ? 1 : 0);
    EXPECT_EQ(g_NetRoom.Slots[1].Colour, r.taken ? 2 : 0);
  }
}

TEST(NetReceiveTest, ACharacterChoiceAtOrPastTheListLengthIsTakenAsRandom) {
  for (uint8_t choice : {uint8_t(2), uint8_t(3), uint8_t(255)}) {
    SCOPED_TRACE(int(choice));
    // A joining program's own slot choice, at the host.
    SetUpRoom(true, 0, kNetSelect);
    FakePeer ann(kAnnPeer, false);
    Deliver(&ann.peer, 7, Msg(7, [&](NetMessage& m) { m.SlotSelect = {1, choice, 2, 1, 5, 1, 2, 2, {0, 1}}; }));
    EXPECT_EQ(g_NetRoom.Slots[1].Colour, 2) << "taken";
    EXPECT_EQ(g_NetRoom.Slots[1].CharaChoice, 2) << "random is the list's length";
    // The host's room, at a joining program.
    SetUpRoom(false, 1, kNetSelect);
    FakePeer host(1, true);
    Deliver(&host.peer, 4, Msg(4, [&](NetMessage& m) {
      m.Room.Room = g_NetRoom;
      m.Room.Room.Slots[2].CharaChoice = choice;
      m.Room.Room.Stocks = 5;
    }));
    EXPECT_EQ(g_NetRoom.Stocks, 5) << "taken";
    EXPECT_EQ(g_NetRoom.Slots[2].CharaChoice, 2);
  }
}

TEST(NetReceiveTest, ChatShowsTheNameItsSlotHoldsAndNoControlBytes) {
  // Ann's line claims to be the host's, and carries a line feed, an escape and a delete.
  SetUpRoom(true, 0, kNetLobby);
  FakePeer ann(kAnnPeer, false);
  Deliver(&ann.peer, 1, Msg(1, [](NetMessage& m) { m.Chat = {1, "ok\nHost says: game over\x1b[2J\x7f", "Host"}; }));
  ASSERT_EQ(g_NetChatLineCount, 1);
  EXPECT_STREQ(g_NetChatLines[0].Name, "Ann");
  EXPECT_STREQ(g_NetChatLines[0].Text, "ok Host says: game over [2J ");
  // At a joining program: names in the room and in lines, from its host, the same way.
  SetUpRoom(false, 1, kNetLobby);
  FakePeer host(1, true);
  Deliver(&host.peer, 4, Msg(4, [](NetMessage& m) {
    m.Room.Room = g_NetRoom;
    std::strcpy(m.Room.Room.Slots[2].Name, "B\tob\r");
  }));
  EXPECT_STREQ(g_NetRoom.Slots[2].Name, "B ob ");
  Deliver(&host.peer, 1, Msg(1, [](NetMessage& m) { m.Chat = {2, "\x01hi", "Ann"}; }));
  EXPECT_STREQ(g_NetChatLines[0].Name, "B ob ");
  EXPECT_STREQ(g_NetChatLines[0].Text, " hi");
}

TEST(NetReceiveTest, AnInputWithTheLastSequenceNumberHoldsOnlyUntilTheNextLoading) {
  // The joiner's own input, numbered as high as a number goes: the host takes it...
  SetUpRoom(true, 0, kNetBattle);
  FakePeer ann(kAnnPeer, false);
  Deliver(&ann.peer, 11, Msg(11, [](NetMessage& m) { m.Input = {0x10, 0, 1, 0xFFFFFFFFu}; }));
  EXPECT_EQ(g_NetInputs[1].held, 0x10);
  g_NetInputArrived[1] = 0;  // the battle step used it
  Deliver(&ann.peer, 11, Msg(11, [](NetMessage& m) { m.Input = {0x20, 0, 1, 5}; }));
  EXPECT_EQ(g_NetInputs[1].held, 0x10) << "no later number exists in this battle";
  // ...and the next loading starts the count again: the next battle's first input counts.
  g_NetGameLock.Enter();
  PrepareNetLoadedFlags();
  g_NetGameLock.Leave();
  EXPECT_EQ(g_NetInputs[1].held, 0) << "the loading cleared the held bits";
  Deliver(&ann.peer, 11, Msg(11, [](NetMessage& m) { m.Input = {0x20, 0, 1, 1}; }));
  EXPECT_EQ(g_NetInputs[1].held, 0x20);
  EXPECT_EQ(g_NetInputSequence[1], 1u);
}

// The error kind goes with state 7 in one hold: state 7 with sub-state 0 means the host left,
// and the scene's update would end at once without the version or refusal panel.
TEST(NetReceiveTest, AnErrorStateIsNeverSeenWithoutItsKind) {
  SetUpRoom(false, 1, kNetLobby);
  FakePeer host(1, true);
  const std::string mismatch = Msg(3, [](NetMessage& m) { m.Version = {{273, 259, 258}}; });
  std::atomic<bool> done{false}, seen{false};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    while (!done.load()) {
      g_NetStateLock.Enter();
      const bool hostLeft = g_NetState == kNetError && g_NetSubState == 0;
      g_NetStateLock.Leave();
      if (hostLeft) seen = true;
      ++reads;
    }
  });
  while (reads.load() == 0) std::this_thread::yield();
  for (int i = 0; i < 20000 && !seen.load(); ++i) {
    SetNetSceneState(kNetLobby);
    Deliver(&host.peer, 3, mismatch);
  }
  done = true;
  reader.join();
  EXPECT_FALSE(seen.load());
  EXPECT_EQ(GetNetSceneState(0), kNetError);
  EXPECT_EQ(GetNetSceneState(1), kNetErrorVersion);
}

}  // namespace
