// The offline versus scene (scenes 1 and 2): up to four fighters, each player 1, player 2 or
// the computer, in one stage under one set of rules. Scene 1 is variant 0, the ordinary
// battle; scene 2 is variant 1, practice against one computer fighter that never ends by
// itself. One task whose update runs one of five state handlers: select (0), loading (1),
// intro (2), battle (3) and result (4); the select screen, the rules menu and the menus over
// the battle are the input handlers at the bottom of this header (versus_select.cpp,
// versus_menu.cpp).
//
// Also the records other scenes share: BattleSetup and PlayerSlot (the network room sends a
// BattleSetup whole; the survival scene keeps its own), the intro camera keys and the loop
// starts of the battle music.
//
// What a caller must know:
// - The globals below are the scene's whole state; InitVersusScene zeroes them. The drawing
//   (DrawVersusScene and the screens) only reads them.
// - The fighters, the stage's resources, the shots and the effects live from the loading
//   state until ClearVersusBattle; a failed load ends the scene with the loading indicator
//   stopped and the loader lock free, and the destroy callback frees what was made.
// - The winner of a round is decided once, when the round ends, and kept in
//   g_VersusWinner: blows that still land in the result state never change it.
// - Main thread only; the loading state's loads run inside the loader lock while the loading
//   indicator thread draws.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/battle/camera_rig.h"
#include "game/fighter/chara.h"  // CameraKey

class CStage;
struct TaskNode;

// ---- shared records ------------------------------------------------------------------------

enum SlotType : uint8_t { kSlotEmpty = 0, kSlotPlayer1 = 1, kSlotPlayer2 = 2, kSlotComputer = 3 };

constexpr int kVersusSlots = 4;
constexpr int kVersusTeams = 4;
constexpr uint8_t kNoWinner = 4;          // a draw: no fighter takes the win pose
constexpr uint8_t kSlotCharaListSize = 14;

// One fighter slot of the set-up. 48 bytes; the network room sends it inside BattleSetup.
struct PlayerSlot {
  char Name[17];           // 0: player name (network room)
  uint8_t Address[4];      // 17: IPv4 address (network room)
  uint8_t Type;            // 21: SlotType (network room: 1 this machine, 2 another one)
  uint8_t CharaCount;      // 22: length of CharaList (network room)
  uint8_t CharaList[kSlotCharaListSize];  // 23: selectable ids, unused entries 0xFF
  uint8_t CharaChoice;     // 37: index into the selectable list; at or past its length = random
  uint8_t Colour;          // 38: costume 0..3
  uint8_t Team;            // 39: 0..3
  uint8_t Handicap;        // 40: damage-taken level 1..5 (5 normal, 1 three times the damage)
  uint8_t Padding[3];      // 41
  uint32_t Ready;          // 44: network room only; 0 offline
};
static_assert(sizeof(PlayerSlot) == 48, "the slot is 48 bytes");
static_assert(offsetof(PlayerSlot, Address) == 17 && offsetof(PlayerSlot, Type) == 21 &&
                  offsetof(PlayerSlot, CharaCount) == 22 && offsetof(PlayerSlot, CharaList) == 23 &&
                  offsetof(PlayerSlot, CharaChoice) == 37 && offsetof(PlayerSlot, Colour) == 38 &&
                  offsetof(PlayerSlot, Team) == 39 && offsetof(PlayerSlot, Handicap) == 40 &&
                  offsetof(PlayerSlot, Ready) == 44,
              "the slot's fields lie where the room message has them");

// Players and rules of a battle. 228 bytes, little-endian; the network room's message
// carries the same bytes (its own code reads and writes them field by field).
struct BattleSetup {
  uint8_t HumanCount;          // 0: offline the slots of type 1 or 2
  uint8_t Padding[3];          // 1
  PlayerSlot Slots[kVersusSlots];  // 4
  uint8_t TeamCount;           // 196: distinct teams among the occupied slots (set by the load)
  uint8_t TeamMembers[kVersusTeams];  // 197: occupied slots per team (set by the load)
  uint8_t TeamStocks[kVersusTeams];   // 201: stocks left per team in stock mode
  uint8_t StageChoice;         // 205: index into the selectable stages; the list length = random
  uint8_t StageList[9];        // 206: network room only
  uint8_t StageCount;          // 215: network room only
  uint8_t MusicChoice;         // 216: index into the selectable music; the list length = random
  uint8_t StockMode;           // 217: 1 = each team shares a number of stocks
  uint8_t PlacedItems;         // 218: 0..3 (0, 10, 15, 20 placed shots)
  uint8_t TimeRule;            // 219: 0..4 (100, 150, 200, 300 s, none)
  uint8_t ComputerLevel;       // 220: 0..4 from the rules; 5 by default in variant 1
  uint8_t MagicRegen;          // 221: 0..3; 4 in variant 1 (unused there)
  uint8_t AwakeningGain;       // 222: 0..4 (4 = gauge full, no gain)
  uint8_t Stocks;              // 223: 1..5 in stock mode
  uint8_t Variant;             // 224: g_VersusVariant; the fighters' no-limit option
  uint8_t Padding2[3];         // 225
};
static_assert(sizeof(BattleSetup) == 228, "the set-up is 228 bytes");
static_assert(offsetof(BattleSetup, Slots) == 4 && offsetof(BattleSetup, TeamCount) == 196 &&
                  offsetof(BattleSetup, TeamMembers) == 197 && offsetof(BattleSetup, TeamStocks) == 201 &&
                  offsetof(BattleSetup, StageChoice) == 205 && offsetof(BattleSetup, StageList) == 206 &&
                  offsetof(BattleSetup, StageCount) == 215 && offsetof(BattleSetup, MusicChoice) == 216 &&
                  offsetof(BattleSetup, StockMode) == 217 && offsetof(BattleSetup, PlacedItems) == 218 &&
                  offsetof(BattleSetup, TimeRule) == 219 && offsetof(BattleSetup, ComputerLevel) == 220 &&
                  offsetof(BattleSetup, MagicRegen) == 221 && offsetof(BattleSetup, AwakeningGain) == 222 &&
                  offsetof(BattleSetup, Stocks) == 223 && offsetof(BattleSetup, Variant) == 224,
              "the set-up's fields lie where the room message has them");

// What TallyVersusSlots counts: five 32-bit words.
struct SlotTally {
  uint8_t HumanCount;          // word 0
  uint8_t Padding[3];
  uint32_t Player1Present;     // word 1
  uint32_t Player2Present;     // word 2
  uint8_t OccupiedCount;       // word 3
  uint8_t TeamCount;
  uint8_t TeamMembers[kVersusTeams];  // running into word 4
  uint8_t Padding2[2];
};
static_assert(sizeof(SlotTally) == 20 && offsetof(SlotTally, OccupiedCount) == 12 &&
                  offsetof(SlotTally, TeamMembers) == 14,
              "the tally is five words");

// ---- shared data of every battle scene ----------------------------------------------------

// The intro camera flight: four keys, applied around the player's own fighter; it lasts the
// last key's time.
constexpr int kIntroCameraKeyCount = 4;
constexpr float kIntroFlightSeconds = 4.5f;
extern const CameraKey g_IntroCameraKeys[kIntroCameraKeyCount];

// Loop start in seconds of the built-in battle music 0..15 that PlaySelectableBgm returns;
// any other id (16, a user file) loops from 0.
extern const float kBattleBgmLoopStarts[16];
float BattleBgmLoopStart(uint8_t musicId);

// ---- the scene's values ---------------------------------------------------------------------

enum VersusState : uint8_t {
  kVersusSelect = 0,
  kVersusLoading = 1,
  kVersusIntro = 2,
  kVersusBattle = 3,
  kVersusResult = 4,
  kVersusStateCount = 5
};

// Sub-states of the select state.
enum VersusSelectSubState : uint8_t {
  kSelectFadeIn = 0,
  kSelectInput = 1,
  kSelectToRules = 2,
  kSelectLeave = 3,
  kRulesFadeIn = 4,
  kRulesInput = 5,
  kRulesStart = 6,
  kRulesBack = 7,
  kRulesLeave = 8,
};

// Panel animation values (select); in the loading and intro states 1 means the human
// cameras fly the intro.
enum VersusPanelAnimation : uint32_t {
  kPanelIdle = 0,
  kRingScrollRight = 1,
  kRingScrollLeft = 2,
  kPanelOpening = 3,
  kPanelClosing = 4,
};

// Select panel rows.
enum VersusPanelRow : uint32_t { kRowType = 0, kRowChara = 1, kRowTeam = 2, kRowHandicap = 3 };

// Sound slots of the scene.
constexpr uint16_t kSelectMusic = 2;
constexpr uint16_t kBattleMusic = 3;
constexpr uint16_t kVictoryMusic = 8;
constexpr uint16_t kDefeatMusic = 9;
constexpr uint16_t kSoundCursor = 10;
constexpr uint16_t kSoundDecide = 11;
constexpr uint16_t kSoundCancel = 12;
constexpr uint16_t kFirstReadyCall = 104;  // 104..119; the matching go call is 16 further
constexpr uint16_t kFirstGoCall = 120;

constexpr float kSelectMusicLoopStart = 6.217f;
constexpr float kVictoryLoopStart = 18.764f;
constexpr float kDefeatLoopStart = 13.818f;

// Timeline of the intro after the ready call, of the result, and of the menus (ms).
constexpr uint32_t kGoCallMs = 1960;
constexpr uint32_t kBattleStartMs = 2600;
constexpr uint32_t kResultPoseMs = 2000;
constexpr uint32_t kResultMenuMs = 6980;
constexpr uint32_t kPanelAnimMs = 150;      // select panel opening and closing
constexpr uint32_t kMenuOpenMs = 150;       // the menu's list has unfolded
constexpr uint32_t kMenuCloseMs = 300;      // the list has folded away
constexpr uint32_t kConfirmOpenMs = 450;    // the confirmation or level box has unfolded
constexpr uint32_t kConfirmCloseMs = 600;   // and folded away

constexpr float kNoTimeLimit = 1000.0f;     // any time left of 999 or more is never counted

// Menu item codes of the pause and result menus.
enum VersusMenuItem : uint8_t {
  kMenuResume = 0,
  kMenuComputerLevel = 1,
  kMenuRetry = 2,
  kMenuBackToSelect = 3,
  kMenuRematch = 4,
  kMenuLeave = 6,
};
// The item list of the open menu: the battle list of the variant in state 3, the result
// list in state 4. Returns the item count.
int GetVersusMenuItems(uint8_t state, uint8_t variant, const uint8_t** items);

// The scene's globals (static storage, zeroed by InitVersusScene).
extern CChara* g_VersusCharas[kVersusSlots];  // fighter of slot 0..3, or null
extern uint8_t g_VersusState;
extern uint8_t g_VersusSubState;
extern uint8_t g_VersusOverlayFade;     // black over the battle view (states 1-4); follows the select fade in 0
extern uint8_t g_VersusSelectFade;      // alpha of the select and rules screens
extern uint32_t g_VersusCursor;         // select position, rules item, menu item; the announcer index in the intro
extern uint32_t g_VersusRow;            // select: open panel's row; menus: the confirmation or level choice
extern uint32_t g_VersusItemChosen;     // select: the panel is open; menus: an item was chosen
extern uint32_t g_VersusChoiceMade;     // menus: the confirmation or level choice was made
extern BattleSetup g_VersusSetup;
extern uint8_t& g_VersusVariant;        // g_VersusSetup.Variant
extern uint32_t g_VersusPanelAnimation; // VersusPanelAnimation
extern CStage* g_VersusStage;           // the stage table's record, or null
extern float g_VersusTimeLeft;          // seconds; kNoTimeLimit = none
extern uint32_t g_VersusMenuOpen;       // the pause (state 3) or result (state 4) menu is shown
extern uint8_t g_VersusMenuOwner;       // player 0 or 1 whose input drives the menu
extern uint32_t g_VersusTimer;          // ms, reused by every state
extern CameraRig g_VersusCameras[2];    // player 1's and player 2's
extern uint8_t g_VersusWinner;          // the team that won the round (kNoWinner for a draw), kept from its end

// ---- the scene -----------------------------------------------------------------------------

// Started by the scene switch with 0 (scene 1) or 1 (scene 2).
void InitVersusScene(uint8_t variant);
// The task's callbacks. The draw callback belongs to the screens (versus_draw).
int UpdateVersusScene(TaskNode* node);
int ReleaseVersusScene(TaskNode* node);
void DrawVersusScene(TaskNode* node);

// State handlers: 0 to go on, -1 to end the scene.
using VersusStateHandler = int (*)();
int VersusSelectState();
int VersusLoadingState();
int VersusIntroState();
int VersusBattleState();
int VersusResultState();
extern const VersusStateHandler g_VersusStateTable[kVersusStateCount];

// Fills *tally (zeroed first) from g_VersusSetup's slots and returns it.
SlotTally* TallyVersusSlots(SlotTally* tally);
bool IsVersusRoundOver();
// The team 0..3 alone alive, the stock leader at a time-out in stock mode, else kNoWinner.
uint8_t GetVersusWinner();
// Frees the battle (fighters, stage resources, shots, effects, sounds stopped) and resets the
// battle and menu values; the state is the caller's.
void ClearVersusBattle();

// ---- select, rules and menus ----------------------------------------------------------------

// Sub-state 1 of state 0 (variant 0 and 1): always 0; move on to 2 (rules) or 3 (leave).
int UpdateVersusSelect();
int UpdatePracticeSelect();
// Sub-state 5 of state 0: always 0; moves on to 6 (start), 7 (back) or 8 (leave).
int UpdateVersusRules();
// While the menu is open in states 3 and 4: -1 when the scene must end, else 0.
int UpdateVersusMenu();
// The yes/no or level box under the menu: true once decided and folded away.
bool UpdateVersusConfirm();

// The arithmetic of the select and rules screens, which the screens draw from as well.
// Cursor of the select screen for one direction bit (kInputLeft ...); the same cursor when
// the move is not in the table.
uint32_t VersusSelectCursorMove(uint32_t cursor, uint16_t direction, uint8_t variant);
// The slot type that a right (or left) step on slot `slot` of `setup` gives; the current
// type when every step is refused.
uint8_t StepSlotType(const BattleSetup* setup, int slot, bool right);
// The rules cursor after up or down.
uint32_t RulesCursorUp(uint32_t cursor, uint8_t stockMode, uint8_t variant);
uint32_t RulesCursorDown(uint32_t cursor, uint8_t stockMode, uint8_t variant);
// The character ring: its turn in degrees after `timerMs` of a scroll, and one card's spacing
// for a list of `listLength` characters plus the random card.
float CharaRingTurn(uint32_t timerMs);
float CharaRingSpacing(uint8_t listLength);
