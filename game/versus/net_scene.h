// The network versus scene (scene 4): its globals, its three locks, the state-byte accessors
// and the message handler that the transport calls on its receive threads.
//
// What a caller must know:
// - The state and sub-state bytes are written by the receive threads too (message 6, errors):
//   read and write them only through GetNetSceneState / SetNetSceneState / SetNetSubState,
//   which hold g_NetStateLock for the one access and nothing else.
// - g_NetGameLock guards every member below but the state bytes and the input records;
//   g_NetInputLock guards g_NetInputs, g_NetInputArrived and g_NetInputSequence.
// - Lock order: game, then input, then the transport's peer lock; game, then state. A receive
//   thread never holds two of the scene's locks at once.
// - The locks live as long as the program, so a receive thread that is still leaving one
//   when the scene ends cannot find it deleted.
#pragma once

#include <cstdint>

#include "game/battle/camera_rig.h"
#include "game/versus/net_messages.h"
#include "platform/os/os.h"
#include "services/input.h"

class CChara;
class CPeer;
class CStage;

enum NetSceneState : uint8_t {
  kNetEntry = 0,
  kNetLobby = 1,
  kNetSelect = 2,
  kNetLoading = 3,
  kNetIntro = 4,
  kNetBattle = 5,
  kNetResult = 6,
  kNetError = 7,
  kNetStateCount = 8,
};

// Sub-states of the error state: what went wrong.
enum NetErrorKind : uint8_t {
  kNetErrorHostLeft = 0,
  kNetErrorVersion = 253,
  kNetErrorRefused = 254,
  kNetErrorConnect = 255,
};

constexpr int kNetSlots = 4;

// ---- NetVersusScene: the scene's globals (static storage) -------------------------------

extern plat::CriticalSection g_NetGameLock;
extern plat::CriticalSection g_NetInputLock;
extern plat::CriticalSection g_NetStateLock;

extern uint8_t g_NetState;     // only through the accessors below
extern uint8_t g_NetSubState;

extern BattleSetup g_NetRoom;             // the host's copy is authoritative
extern uint8_t g_NetIsHost;
extern uint8_t g_NetOwnSlot;              // 0..3; the host is slot 0
extern uint8_t g_NetTargetAddress[4];
extern uint32_t g_NetSlotPeerIds[3];      // transport id of the peer in slot 1, 2, 3 (host)
extern uint32_t g_NetRandomChara[kNetSlots];
extern uint32_t g_NetRandomStage;
extern uint8_t g_NetWinCounts[kNetSlots];
extern NetMsgChat g_NetChatLines[kNetChatLines];  // newest first
extern uint8_t g_NetChatLineCount;
extern CChara* g_NetCharas[kNetSlots];
extern CStage* g_NetStage;
extern CameraRig g_NetCameraRigs[kNetSlots];
extern NetCamera g_NetCameras[kNetSlots];
extern NetMsgSnapshot g_NetSnapshot;
extern NetMsgCharaStatus g_NetCharaStatus[kNetSlots];
extern PlayerInput g_NetInputs[kNetSlots];
extern uint32_t g_NetInputArrived[kNetSlots];
extern uint32_t g_NetInputSequence[kNetSlots];
extern uint8_t g_NetTeamStocks[kNetSlots];
extern float g_NetRoundTimer;             // seconds left; the lobby's peer-check clock
extern uint16_t g_NetTimedMilliseconds;   // of the last timed snapshot sent or received
extern int16_t g_NetTimedSeconds;
extern uint8_t g_NetBattleFade;
extern uint8_t g_NetMenuFade;
extern uint32_t g_NetTimer;
extern uint32_t g_NetCursor;
extern uint32_t g_NetRow;
extern uint32_t g_NetKeyGuard;
extern uint32_t g_NetOutsideCamera;
extern uint32_t g_NetConfirmTimer;
extern uint32_t g_NetConfirmDecided;
extern uint32_t g_NetConfirmChoice;
extern uint32_t g_NetConfirmOpen;
extern float g_NetMacroCooldown;
extern uint32_t g_NetFramePending;
extern uint32_t g_NetSnapshotArrived;
extern float g_NetBackdropAngles[2];

// Every member above zeroed (the locks stay), pad index 255 in input records 1-3.
void ResetNetSceneData();

// ---- state bytes ------------------------------------------------------------------------

// The state (which = 0) or the sub-state (which = 1), under g_NetStateLock.
uint8_t GetNetSceneState(uint8_t which);
// The state, with the sub-state set to 0 in the same lock.
void SetNetSceneState(uint8_t state);
void SetNetSubState(uint8_t subState);
// State 7 with its error kind, in one hold: a reader must never see state 7 with the kind
// of another moment (sub-state 0 means the host left and ends the scene at once).
void SetNetError(uint8_t kind);

// ---- receiving ----------------------------------------------------------------------------

// The transport's message handler: type 0 (no payload) when a peer finished the hello, else
// one game message. Runs on the receive threads. Returns 0 only when the connection must
// close: the host refusing a joining program, or a joining program refused by its host.
int32_t HandleNetMessage(CPeer* peer, const void* payload, uint32_t type, int32_t length);

// The frame loop's draw decision in scene 4: a joining program in the intro, battle or
// result draws at most one frame per snapshot received. Main thread.
// Returns the tick unchanged everywhere else.
int GateNetClientFrame(int tick);

// ---- the scene task (net_scene.cpp) -------------------------------------------------------

struct TaskNode;

// Scene 4's start: the scene's values and room defaults, its textures, the transport with
// the game's identity, and the task.
void InitNetVersusScene();
int UpdateNetVersusScene(TaskNode* node);
// Tells the others this program leaves (the message goes out before the connections close),
// stops the transport and frees the battle and the textures.
int ReleaseNetVersusScene(TaskNode* node);
void DrawNetVersusScene(TaskNode* node);
// Frees one battle's fighters, stage, shots, effects and sounds; the state is the caller's.
void ClearNetBattle();

// One handler per state 0-6, each returning 0 to go on or -1 to end the scene. The error
// state 7 has none: the update never indexes the table with it or anything past it.
typedef int (*NetStateHandler)();
extern const NetStateHandler g_NetStateTable[kNetError];

int NetEntryState();
int NetLobbyState();
int NetSelectState();
int NetLoadingState();
int NetIntroState();
int NetBattleState();
int NetResultState();

// The F1-F8 chat macros of the battle states: each key down sends its macro on one pass,
// then every key waits out 1.5 s of cool-down. Call with g_NetGameLock held.
void UpdateChatMacroKeys();
