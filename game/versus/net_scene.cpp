// The network versus scene's globals, its state bytes and the joining program's frame gate.
#include "game/versus/net_scene.h"

#include <cstring>

plat::CriticalSection g_NetGameLock;
plat::CriticalSection g_NetInputLock;
plat::CriticalSection g_NetStateLock;

uint8_t g_NetState = 0;
uint8_t g_NetSubState = 0;

BattleSetup g_NetRoom;
uint8_t g_NetIsHost = 0;
uint8_t g_NetOwnSlot = 0;
uint8_t g_NetTargetAddress[4];
uint32_t g_NetSlotPeerIds[3];
uint32_t g_NetRandomChara[kNetSlots];
uint32_t g_NetRandomStage = 0;
uint8_t g_NetWinCounts[kNetSlots];
NetMsgChat g_NetChatLines[kNetChatLines];
uint8_t g_NetChatLineCount = 0;
CChara* g_NetCharas[kNetSlots];
CStage* g_NetStage = nullptr;
CameraRig g_NetCameraRigs[kNetSlots];
NetCamera g_NetCameras[kNetSlots];
NetMsgSnapshot g_NetSnapshot;
NetMsgCharaStatus g_NetCharaStatus[kNetSlots];
PlayerInput g_NetInputs[kNetSlots];
uint32_t g_NetInputArrived[kNetSlots];
uint32_t g_NetInputSequence[kNetSlots];
uint8_t g_NetTeamStocks[kNetSlots];
float g_NetRoundTimer = 0;
uint16_t g_NetTimedMilliseconds = 0;
int16_t g_NetTimedSeconds = 0;
uint8_t g_NetBattleFade = 0;
uint8_t g_NetMenuFade = 0;
uint32_t g_NetTimer = 0;
uint32_t g_NetCursor = 0;
uint32_t g_NetRow = 0;
uint32_t g_NetKeyGuard = 0;
uint32_t g_NetOutsideCamera = 0;
uint32_t g_NetConfirmTimer = 0;
uint32_t g_NetConfirmDecided = 0;
uint32_t g_NetConfirmChoice = 0;
uint32_t g_NetConfirmOpen = 0;
float g_NetMacroCooldown = 0;
uint32_t g_NetFramePending = 0;
uint32_t g_NetSnapshotArrived = 0;
float g_NetBackdropAngles[2];

void ResetNetSceneData() {
  g_NetGameLock.Enter();
  g_NetInputLock.Enter();
  std::memset(&g_NetRoom, 0, sizeof g_NetRoom);
  g_NetIsHost = 0;
  g_NetOwnSlot = 0;
  std::memset(g_NetTargetAddress, 0, sizeof g_NetTargetAddress);
  std::memset(g_NetSlotPeerIds, 0, sizeof g_NetSlotPeerIds);
  std::memset(g_NetRandomChara, 0, sizeof g_NetRandomChara);
  g_NetRandomStage = 0;
  std::memset(g_NetWinCounts, 0, sizeof g_NetWinCounts);
  std::memset(g_NetChatLines, 0, sizeof g_NetChatLines);
  g_NetChatLineCount = 0;
  for (int i = 0; i < kNetSlots; ++i) {
    g_NetCharas[i] = nullptr;
    g_NetCameraRigs[i] = CameraRig();
    g_NetCameras[i] = NetCamera();
    g_NetCharaStatus[i] = NetMsgCharaStatus();
    g_NetInputs[i] = PlayerInput();
    g_NetInputs[i].padIndex = i == 0 ? 0 : 255;
    g_NetInputArrived[i] = 0;
    g_NetInputSequence[i] = 0;
    g_NetTeamStocks[i] = 0;
  }
  g_NetStage = nullptr;
  g_NetSnapshot = NetMsgSnapshot();
  g_NetRoundTimer = 0;
  g_NetTimedMilliseconds = 0;
  g_NetTimedSeconds = 0;
  g_NetBattleFade = g_NetMenuFade = 0;
  g_NetTimer = g_NetCursor = g_NetRow = g_NetKeyGuard = g_NetOutsideCamera = 0;
  g_NetConfirmTimer = g_NetConfirmDecided = g_NetConfirmChoice = g_NetConfirmOpen = 0;
  g_NetMacroCooldown = 0;
  g_NetFramePending = g_NetSnapshotArrived = 0;
  g_NetBackdropAngles[0] = g_NetBackdropAngles[1] = 0;
  g_NetInputLock.Leave();
  g_NetGameLock.Leave();
  g_NetStateLock.Enter();
  g_NetState = 0;
  g_NetSubState = 0;
  g_NetStateLock.Leave();
}

uint8_t GetNetSceneState(uint8_t which) {
  g_NetStateLock.Enter();
  uint8_t v = which == 0 ? g_NetState : g_NetSubState;
  g_NetStateLock.Leave();
  return v;
}

void SetNetSceneState(uint8_t state) {
  g_NetStateLock.Enter();
  g_NetState = state;
  g_NetSubState = 0;
  g_NetStateLock.Leave();
}

void SetNetSubState(uint8_t subState) {
  g_NetStateLock.Enter();
  g_NetSubState = subState;
  g_NetStateLock.Leave();
}

// A joining program draws only once a snapshot has come since its last drawn frame and its
// own tick has come too, so it never shows a frame the host has not sent.
int GateNetClientFrame(int tick) {
  g_NetGameLock.Enter();
  g_NetStateLock.Enter();
  uint8_t state = g_NetState, sub = g_NetSubState;
  g_NetStateLock.Leave();
  int result;
  if (g_NetIsHost || state < kNetIntro || (state == kNetError && sub >= kNetErrorVersion)) {
    result = tick;
  } else if (g_NetSnapshotArrived && g_NetFramePending) {
    g_NetSnapshotArrived = 0;
    g_NetFramePending = 0;
    result = 1;
  } else {
    if (tick) g_NetFramePending = 1;
    result = 0;
  }
  g_NetGameLock.Leave();
  return result;
}
