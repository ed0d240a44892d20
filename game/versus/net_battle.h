// The network battle: selection with its rules screen (state 2), loading (3), intro (4),
// battle (5) and result (6) of the network versus scene, the snapshots and input that keep
// the programs in step, and the arithmetic those share with the screens and the tests.
//
// What a caller must know:
// - The host decides everything all programs must agree on and announces it: to announce
//   (kind, value) is to send the scene-state message and set the same value here.
// - Only the host simulates the intro, battle and result; a joining program animates the
//   fighters from the host's snapshots and status records, and each program ends its round
//   itself from its own timer and fighters.
// - Main thread only, except where a function says which lock it takes.
#pragma once

#include <cstdint>

#include "engine/graphics.h"
#include "game/versus/net_scene.h"
#include "game/versus/versus_layout.h"
#include "game/versus/versus_scene.h"

class CChara;

// ---- sub-states ---------------------------------------------------------------------------

enum NetSelectSubState : uint8_t {
  kNetSelectFadeIn = 0,
  kNetSelectInput = 1,
  kNetSelectToRules = 2,
  kNetSelectToLobby = 3,
  kNetRulesFadeIn = 4,
  kNetRulesInput = 5,
  kNetRulesStart = 6,
  kNetRulesToLobby = 7,
};

// The host's result menu, by cursor 0..3: rematch, back to the lobby, back to the selection,
// leave (the offline menu's codes).
inline constexpr uint8_t kNetResultMenuCodes[4] = {kMenuRematch, 5, kMenuBackToSelect, kMenuLeave};
// The result menu's timeline on the scene timer (ms): the list opens, is open, the yes/no box
// opens, is open, has closed.
constexpr uint32_t kNetResultMenuMs = 6340;
constexpr uint32_t kNetResultListOpenMs = 6490;
constexpr uint32_t kNetResultBoxFromMs = 6640;
constexpr uint32_t kNetResultBoxOpenMs = 6790;
constexpr uint32_t kNetResultDoneMs = 6940;
// Key guard values of the result menu: an item chosen, then the yes/no answered.
constexpr uint32_t kNetItemChosen = 1;
constexpr uint32_t kNetAnswerGiven = 2;

// How long a loading program waits for the others before it gives up on them (ms).
constexpr uint32_t kNetLoadWaitMs = 60000;

// ---- the states' extra values (net_battle.cpp) ----------------------------------------------

// The team that won the round (kNoWinner for a draw), decided once at the round's end.
extern uint8_t g_NetWinner;
// The slot whose camera each slot's player watches while its fighter is out; its own slot
// from each loading on.
extern uint8_t g_NetWatchSlots[kNetSlots];

// ---- announcing ----------------------------------------------------------------------------

// Sends (kind, value) and sets it here: kind 0 the state (sub-state 0), 1 the sub-state.
void AnnounceNetState(uint8_t kind, uint8_t value);

// ---- pure arithmetic ----------------------------------------------------------------------

enum NetSnapshotChannel : uint8_t { kSnapshotNotSent = 0, kSnapshotByUdp = 1, kSnapshotByTcp = 2 };
// How snapshot number `frame` travels: TCP on multiples of 30, not at all on the other
// multiples of 8, else UDP.
NetSnapshotChannel SnapshotChannel(uint32_t frame);
// Whether the snapshot of a drawn frame carries the timers: always in the intro and result;
// in the battle once the whole seconds left have fallen 10 below the last ones sent, while
// those were at most 998.
bool IsTimedSnapshot(uint8_t state, int16_t lastSentSeconds, float roundSecondsLeft);
// Ready occupied slots counted from slot 0, stopping at the first occupied slot not ready.
int CountReadyFromFirst(const BattleSetup& room);
int CountOccupied(const BattleSetup& room);
// Every occupied slot ready by that count (and at least one occupied).
bool AllNetSlotsReady(const BattleSetup& room);
// One team step of slot `slot` (left down, right up, wrapping over 0..3); a value that
// leaves the occupied slots on at most one team is stepped over once more. Returns the
// number of steps taken (1 or 2).
int StepNetTeam(BattleSetup* room, int slot, bool right);
// The slot whose camera slot `slot`'s player sees: the watched slot while its fighter is out
// and that slot is occupied, else its own.
int NetCameraSlot(const BattleSetup& room, int slot, bool fighterOut, uint8_t watchSlot);
// The slot a knocked-out player watches after a press of its lock-on control: the next occupied
// slot after the one watched now, its own left out; its own when no other is occupied.
uint8_t NextNetWatchSlot(const BattleSetup& room, int slot, uint8_t watching);
// The lock-on control's bit in an input record.
constexpr uint16_t kNetLockOnBit = 0x200;
// Host, each battle step, with g_NetGameLock and g_NetInputLock held: every human player whose
// fighter is out and who pressed its lock-on control watches the next slot.
void UpdateNetWatchSlots();
// The cursor after button 7 (lower) or 8 (higher) on the host: the nearest such slot that is
// empty or a computer; lower falls back to the own slot 0, higher stays.
uint32_t NetHostCursorStep(const BattleSetup& room, uint32_t cursor, bool higher);
// The result menu panel at the scene timer `t` with the key guard `guard` (what
// DrawNetResultMenu and DrawNetConfirm show): nothing before 6340 ms.
versus_layout::PanelPhase NetResultMenuPhase(uint32_t t, uint32_t guard);

// ---- the random choices, host side, with g_NetGameLock held --------------------------------

// At a start: every occupied slot whose choice is at or past its list's length gets a random
// entry and its flag; a random stage likewise.
void SettleNetRandomChoices();
// At a rematch: the flagged slots and stage get new random entries.
void RedrawNetRandomChoices();
// Back to the selection or lobby: the flagged choices show random again, flags cleared.
void RestoreNetRandomChoices();
// Every slot's ready field cleared: the remote players' Loaded is counted from here on.
void ClearNetReadyFields();

// ---- the states' pieces -----------------------------------------------------------------

// Sub-state 1 of the selection and 5 (rules): -1 when the scene ends, else 0.
int UpdateNetSelect();
int UpdateNetRules();
// The host's result menu once the timer passed 6340 ms; always 0.
int UpdateNetResultMenu();
// The host's abort confirmation: -1 once it closes with yes, else 0.
int UpdateNetConfirm();

// Fills *tally (zeroed first) from g_NetRoom under g_NetGameLock: every occupied slot counts
// as a human.
SlotTally* TallyNetSlots(SlotTally* tally);
bool IsNetRoundOver();
uint8_t GetNetWinner();

// Loading, step 9: ready for every slot not played on another program (those count from
// their Loaded), snapshot number 0, the input records and sequence numbers cleared, each
// player watching its own slot. With g_NetGameLock held.
void PrepareNetLoadedFlags();
// Loading, step 11 of the host: waits until every occupied slot is ready, checking the
// joined players every 0.2 s meanwhile and giving up on a slot neither loaded nor left after
// 60 s (it is emptied and its link closed). Returns with g_NetGameLock held. Window events
// are handled while it waits.
void WaitForNetPlayersLoaded();
// Loading, step 11 of a joining program: sends Loaded (false when it cannot) and waits for
// the host's release, its leaving, or 60 s (then the host counts as gone).
bool WaitForNetHostRelease();

// ---- synchronisation (net_sync.cpp) ----------------------------------------------------------

// Host, with g_NetGameLock held, at the start of every drawn frame of states 4-6.
void SendSnapshots();
// Joining program, with g_NetGameLock and g_NetInputLock held, on passes with a frame tick in
// the battle; false when the host is gone.
bool SendInput();
// Host: one companion's state to every program by datagram.
bool SendSummonState(CChara* companion, uint8_t ownerSlot, uint8_t companionSlot);

// ---- drawing (net_draw.cpp) ----------------------------------------------------------------

void DrawNetIntroBanner();
void DrawNetResultBanner(const RECT* viewport, CChara* viewer);
void DrawNetResultMenu();
void DrawNetConfirm(const RECT* screen);
