// The network versus scene: its globals, its state bytes, the joining program's frame gate,
// and the task's start, update, destroy and draw dispatch. The entry and lobby states live in
// net_entry.cpp and net_lobby.cpp, the screens in net_screens.cpp.
#include "game/versus/net_scene.h"

#include <cstring>

#include "engine/app.h"
#include "engine/effect.h"
#include "engine/pack.h"
#include "engine/renderstate.h"
#include "engine/task.h"
#include "engine/texture_slots.h"
#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/settings/settings.h"
#include "game/shell/frameloop.h"
#include "game/shell/menu_draw.h"
#include "game/shell/scene.h"
#include "game/shell/settings_apply.h"
#include "game/shell/startup.h"
#include "game/versus/net_scene_internal.h"
#include "game/versus/net_screens.h"
#include "game/versus/net_senders.h"
#include "game/versus/text_panel.h"
#include "services/input.h"
#include "services/net.h"
#include "services/sound.h"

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
  ResetNetRelayBudgets();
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

void SetNetError(uint8_t kind) {
  g_NetStateLock.Enter();
  g_NetState = kNetError;
  g_NetSubState = kind;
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

// ---- the scene task -------------------------------------------------------------------------

namespace {

struct SceneTexture {
  uint16_t slot;
  const char* name;
};
const SceneTexture kSceneTextures[] = {
    {3, "Texture\\Battle\\Select_04.dds"},     {4, "Texture\\Battle\\Select_05.dds"},
    {5, "Texture\\Battle\\Select_06.dds"},     {6, "Texture\\Battle\\Select_07.dds"},
    {7, "Texture\\Battle\\StencilMask_01.dds"}, {12, "Texture\\Battle\\CharaFace_01.dds"},
    {13, "Texture\\Battle\\CharaFace_02.dds"}, {14, "Texture\\Battle\\StageSam_01.dds"},
    {15, "Texture\\Battle\\StageSam_02.dds"},  {16, "Texture\\Battle\\BgmName_01.dds"},
};

// The pad's bits and timers for the battle states: the own record is refreshed on a frame
// tick, and a record that got nothing new since the battle step used it keeps no press, so
// a press acts on one step only.
void UpdateBattleInputs() {
  g_NetInputLock.Enter();
  if (GetFrameTick()) {
    UpdateInput();
    const PlayerInput* pad = GetPlayerInput(0);
    uint8_t own = g_NetOwnSlot < kNetSlots ? g_NetOwnSlot : 0;
    if (pad) {
      PlayerInput& in = g_NetInputs[own];
      in.pressed = pad->pressed;
      in.held = pad->held;
      in.released = pad->released;
      in.notHeld = pad->notHeld;
      in.stickAngle = pad->stickAngle;
      in.padIndex = pad->padIndex;
      g_NetInputArrived[own] = 1;
    }
  }
  const float dt = GetFrameSeconds();
  for (int i = 0; i < kNetSlots; ++i) {
    PlayerInput& in = g_NetInputs[i];
    for (int b = 0; b < 16; ++b) {
      const uint16_t bit = uint16_t(1u << b);
      if (!(in.pressed & bit) && (in.sincePress[b] += dt) > kInputTimerCap) in.sincePress[b] = kInputTimerCap;
      if (in.held & bit) {
        if ((in.heldTime[b] += dt) > kInputTimerCap) in.heldTime[b] = kInputTimerCap;
        in.sinceRelease[b] = 0;
      } else {
        if ((in.sinceRelease[b] += dt) > kInputTimerCap) in.sinceRelease[b] = kInputTimerCap;
        in.heldTime[b] = 0;
      }
    }
    if (!g_NetInputArrived[i]) {
      for (int b = 0; b < 16; ++b)
        if (in.pressed & (1u << b)) in.sincePress[b] = 0;
      in.pressed = 0;
      in.released = 0;
    }
  }
  g_NetInputLock.Leave();
}

int EndScene(TaskNode* node) {
  // The destroy runs at the start of the next pass, before the title's first update.
  node->state = kTaskRemove;
  ChangeScene(kSceneTitle);
  return 0;
}

}  // namespace

const NetStateHandler g_NetStateTable[kNetError] = {
    NetEntryState, NetLobbyState, NetSelectState, NetLoadingState, NetIntroState, NetBattleState, NetResultState,
};

void InitNetVersusScene() {
  ResetNetSceneData();
  g_NetGameLock.Enter();
  const GameState* gs = GetGameState();
  BattleSetup& r = g_NetRoom;
  const uint8_t charaCount = gs->SelectableCharaCount <= kSlotCharaListSize ? gs->SelectableCharaCount
                                                                            : uint8_t(kSlotCharaListSize);
  for (int i = 0; i < kNetSlots; ++i) {
    PlayerSlot& s = r.Slots[i];
    s.Team = uint8_t(i);
    s.Handicap = 5;
    s.CharaCount = charaCount;
    std::memcpy(s.CharaList, gs->CharaList, kSlotCharaListSize);
  }
  r.MagicRegen = 1;
  r.AwakeningGain = 1;
  r.TimeRule = 4;
  r.ComputerLevel = 2;
  r.Stocks = 3;
  r.PlacedItems = 0;
  r.StockMode = 0;
  r.StageCount = gs->SelectableStageCount <= sizeof r.StageList ? gs->SelectableStageCount : uint8_t(sizeof r.StageList);
  std::memcpy(r.StageList, gs->StageList, sizeof r.StageList);
  g_NetGameLock.Leave();

  CPackFile* packs = GetPackFiles();
  for (const SceneTexture& t : kSceneTextures) LoadTextureFromPack(&packs[kPackGameData], t.name, t.slot);
  // Its result is not needed: a transport that did not start fails the host or dial later.
  NetInit(kNetIdentity, HandleNetMessage);
  AddTask(1, UpdateNetVersusScene, ReleaseNetVersusScene, DrawNetVersusScene);
}

namespace {

bool HostLinked() {
  LockPeers();
  const CPeer* host = GetPeerList()->FindHost();
  const bool linked = host && host->GetState() == 1;
  UnlockPeers();
  return linked;
}

}  // namespace

int UpdateNetVersusScene(TaskNode* node) {
  uint8_t state = GetNetSceneState(0);
  // A joining program whose host's link has closed without a Leave (the host's program was
  // killed) gets no more snapshots, so its frames would stop: whatever state of the battle it
  // is in, it shows the lost connection and leaves on the player's word.
  if (!g_NetIsHost && state >= kNetIntro && state <= kNetResult && !HostLinked()) {
    SetNetError(kNetErrorConnect);
    state = kNetError;
  }
  if (state == kNetError) {
    const uint8_t sub = GetNetSceneState(1);
    if (sub >= kNetErrorVersion) {
      UpdateInput();
      const PlayerInput* pad = GetPlayerInput(0);
      // Esc leaves too, as it leaves every other screen of the scene.
      if ((!pad || !pad->pressed) && !IsKeyDown(kKeyEscape)) return 0;
    }
    return EndScene(node);
  }
  if (state == kNetIntro || state == kNetBattle)
    UpdateBattleInputs();
  else
    UpdateInput();
  // A state byte that no handler owns (a fault) waits for the player rather than index past
  // the table.
  int result = state < kNetError ? g_NetStateTable[state]() : 0;
  NetFlush();
  return result == -1 ? EndScene(node) : 0;
}

int ReleaseNetVersusScene(TaskNode*) {
  NetMessage leave;
  leave.Type = kNetMsgLeave;
  g_NetGameLock.Enter();
  leave.Leave.Slot = g_NetOwnSlot;
  g_NetGameLock.Leave();
  QueueNetMessage(leave);
  NetFlush();
  NetShutdown();
  g_NetIsHost = 0;
  ClearNetBattle();
  EnableTextInput(0);
  ResetBattleResources();
  for (const SceneTexture& t : kSceneTextures) ReleaseTexture(t.slot);
  return 0;
}

void ClearNetBattle() {
  g_NetGameLock.Enter();
  StopAllSounds(true);
  ClearShots();
  DestroyAllEffects();
  for (int i = 0; i < kNetSlots; ++i) {
    SetListenerPosition(nullptr, uint8_t(i));
    if (CChara* c = g_NetCharas[i]) {
      c->Destroy();
      delete c;
      g_NetCharas[i] = nullptr;
    }
  }
  if (g_NetStage) g_NetStage->ReleaseResources();
  g_NetStage = nullptr;
  SetCurrentStage(nullptr);
  g_NetMacroCooldown = 0;
  SetNetSubState(0);
  g_NetBattleFade = 0;
  g_NetOutsideCamera = 0;
  g_NetGameLock.Leave();
}

void DrawNetVersusScene(TaskNode*) {
  const uint8_t state = GetNetSceneState(0);
  const uint8_t sub = GetNetSceneState(1);
  RECT screen{0, 0, 640, 480};
  GetScreenRect(&screen);
  const float scale = NetScreenScale(screen.right - screen.left);
  switch (state) {
    case kNetEntry:
      DrawNetSelectScreen();
      if (sub > 3)
        DrawAddressHistory();
      else
        DrawNetEntryMenu();
      break;
    case kNetLobby:
      DrawNetSelectScreen();
      DrawNetLobby();
      break;
    case kNetSelect:
      DrawNetSelectScreen();
      if (sub > 3)
        DrawNetRules();
      else
        DrawNetSlots();
      break;
    case kNetIntro:
    case kNetBattle:
    case kNetResult:
      DrawNetBattleView();
      break;
    case kNetError:
      if (const char* text = NetErrorText(sub)) {
        Begin2D();
        DrawCenteredTextPanel(512, 384, scale, 255, text);
      }
      break;
    default:  // the loading thread draws
      break;
  }
  if (g_NetConfirmOpen) DrawConfirmDialog();
}
