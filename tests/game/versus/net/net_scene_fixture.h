// A network scene without fighters for the handler tests: a room of four (host in slot 0,
// two remote players in slots 1 and 2 with transport ids 11 and 12, a computer in slot 3),
// peers that stand for the host and for each joining program, and a fingerprint of every
// scene value a message may change.
#pragma once

#include <cstring>
#include <string>

#include "game/settings/settings.h"
#include "game/versus/net_scene.h"
#include "services/net.h"

namespace nettest {

// A peer as the transport hands it to the handler; never connected.
struct FakePeer {
  CPeer peer;
  FakePeer(int32_t id, bool host, const char* name = "Guest.127.0.0.1") {
    peer.id = id;
    peer.isHost = host ? 1 : 0;
    peer.state = 1;
    peer.name = const_cast<char*>(name);
    peer.address = const_cast<char*>("127.0.0.1");
  }
  ~FakePeer() {
    peer.name = nullptr;
    peer.address = nullptr;
  }
};

inline void FillRoomSlot(PlayerSlot& s, uint8_t type, uint8_t team, const char* name) {
  std::memset(&s, 0, sizeof s);
  std::strncpy(s.Name, name, 16);
  s.Type = type;
  s.Team = team;
  s.Handicap = 5;
  s.CharaCount = 2;
  std::memset(s.CharaList, 0xFF, sizeof s.CharaList);
  s.CharaList[0] = 0;
  s.CharaList[1] = 1;
}

// The room as the host keeps it: slot 0 the host (local), 1 and 2 remote, 3 a computer.
inline void SetUpRoom(bool host, uint8_t ownSlot, uint8_t state) {
  ResetNetSceneData();
  GameState* gs = GetGameState();
  gs->CharaCount = 3;
  gs->StageCount = 2;
  g_NetIsHost = host ? 1 : 0;
  g_NetOwnSlot = ownSlot;
  BattleSetup& r = g_NetRoom;
  FillRoomSlot(r.Slots[0], host ? 1 : 2, 0, "Host");
  FillRoomSlot(r.Slots[1], ownSlot == 1 ? 1 : 2, 1, "Ann");
  FillRoomSlot(r.Slots[2], ownSlot == 2 ? 1 : 2, 2, "Bob");
  FillRoomSlot(r.Slots[3], 3, 3, "");
  r.HumanCount = 3;
  r.TeamCount = 4;
  for (int t = 0; t < 4; ++t) r.TeamMembers[t] = 1;
  r.StageCount = 2;
  r.StageList[1] = 1;
  std::memset(r.StageList + 2, 0xFF, 7);
  r.Stocks = 3;
  r.TimeRule = 4;
  r.ComputerLevel = 2;
  r.MagicRegen = 1;
  r.AwakeningGain = 1;
  g_NetSlotPeerIds[0] = 11;
  g_NetSlotPeerIds[1] = 12;
  SetNetSceneState(state);
}

// Everything a received message may change, as bytes.
inline std::string SceneFingerprint() {
  std::string s;
  auto add = [&s](const void* p, size_t n) { s.append(static_cast<const char*>(p), n); };
  g_NetGameLock.Enter();
  add(&g_NetRoom, sizeof g_NetRoom);
  add(&g_NetOwnSlot, 1);
  add(g_NetChatLines, sizeof g_NetChatLines);
  add(&g_NetChatLineCount, 1);
  add(g_NetTeamStocks, sizeof g_NetTeamStocks);
  add(&g_NetSnapshot.Frame, 4);
  add(g_NetSnapshot.Charas, sizeof g_NetSnapshot.Charas);
  add(g_NetCharaStatus, sizeof g_NetCharaStatus);
  add(&g_NetSnapshotArrived, 4);
  add(&g_NetTimer, 4);
  add(&g_NetRoundTimer, 4);
  g_NetGameLock.Leave();
  g_NetInputLock.Enter();
  for (const PlayerInput& in : g_NetInputs) {
    add(&in.pressed, 8);
    add(&in.stickAngle, 4);
  }
  add(g_NetInputArrived, sizeof g_NetInputArrived);
  add(g_NetInputSequence, sizeof g_NetInputSequence);
  g_NetInputLock.Leave();
  uint8_t st[2] = {GetNetSceneState(0), GetNetSceneState(1)};
  add(st, 2);
  return s;
}

inline int32_t Deliver(CPeer* from, uint32_t type, const std::string& payload) {
  return HandleNetMessage(from, payload.data(), type, int32_t(payload.size()));
}

inline std::string Encode(const NetMessage& m) {
  uint8_t b[kNetMaxPayload];
  int n = EncodeNetMessage(m, b);
  return n < 0 ? std::string() : std::string(reinterpret_cast<char*>(b), size_t(n));
}

}  // namespace nettest
