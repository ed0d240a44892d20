// The mission scene (scene 6): the player picks a mission from the list, fights it as
// fighter 0 against the computer fighters the mission file places, and gets a rating. The
// first clear of a mission opens the next one and writes its illustration to disk; every
// cleared result is merged into the mission's record and saved. One task whose update runs
// one of five state handlers: select (0), loading (1), intro (2), battle (3), result (4).
//
// What a caller must know:
// - The globals below are the scene's whole state; InitMissionScene zeroes them, and the
//   drawing only reads them.
// - A mission that cannot be read, or is refused by its reader, sends the select state back
//   to choosing. A character or stage that fails to load ends the scene with the loading
//   indicator stopped; the destroy callback frees what was made.
// - The menus over the battle and the result are solo_menu's, on this scene's values.
// - Main thread only; the loading state's loads run inside the loader lock while the loading
//   indicator thread draws.
#pragma once

#include <cstdint>

#include "game/battle/camera_rig.h"
#include "game/solo/mission_data.h"
#include "game/solo/solo_menu.h"

class CChara;
class CStage;
struct TaskNode;

enum MissionState : uint8_t {
  kMissionSelect = 0,
  kMissionLoading = 1,
  kMissionIntro = 2,
  kMissionBattle = 3,
  kMissionResult = 4,
  kMissionStateCount = 5
};

// Sub-states of the select state.
enum MissionSelectSubState : uint8_t {
  kMissionFadeIn = 0,
  kMissionChoosing = 1,
  kMissionRead = 2,
  kMissionLeave = 3,
};

constexpr uint32_t kMissionListRows = 11;     // rows the select screen shows
constexpr uint16_t kMissionSelectTexture = 6; // "Texture\Battle\Select_07.dds" for the scene's life
constexpr float kMissionCircleRadius = 450.0f;
constexpr uint8_t kMissionCrowd = 30;         // on-field count from which the crowd rules apply
constexpr uint8_t kMissionObjectShot = 112;   // placed objects (112 and 113)
constexpr uint8_t kMissionSingleObject = 114; // kind 2 with placed-object rule 0

struct MissionScene {
  uint32_t Cursor;       // select: highlighted row; menus: the item; intro: the announcer index
  uint32_t ListTop;      // select: first row shown; menus: the yes/no box's row
  uint32_t Timer;        // ms, reused by each state
  uint8_t Fade;          // the black cover
  uint8_t MusicOn;       // non-zero once the select music was started; follows the fade down
  uint32_t ItemChosen;
  uint32_t ChoiceMade;
  uint32_t IntroCamera;  // 1 from the load until the intro's camera flight ends
  float TimeLeft;        // seconds
  CStage* Stage;         // the stage table's record, or null
  uint32_t MenuOpen;     // the pause (state 3) or result (state 4) menu is shown
};

extern MissionScene g_MissionScene;
extern CChara* g_MissionCharas[kMaxMissionCharas];  // fighter i of the mission, 0 the player
extern MissionData g_MissionData;
extern uint8_t g_MissionState;
extern uint8_t g_MissionSubState;
extern CameraRig g_MissionCamera;

// Started by the scene switch. Always 1.
int InitMissionScene();
int UpdateMissionScene(TaskNode* node);
int ReleaseMissionScene(TaskNode* node);
void DrawMissionScene(TaskNode* node);

// State handlers: 0 to go on, -1 to end the scene.
using MissionStateHandler = int (*)();
int MissionSelectState();
int MissionLoadingState();
int MissionIntroState();
int MissionBattleState();
int MissionResultState();
extern const MissionStateHandler g_MissionStateTable[kMissionStateCount];

// Frees the battle and resets the battle and menu values; the state is the caller's.
void ClearMissionBattle();

// The menu of states 3 and 4 on this scene's values.
const SoloMenu& MissionMenu();
int UpdateMissionMenu();
bool UpdateMissionConfirm();
void DrawMissionMenu();
void DrawMissionConfirm(const plat::gfx::Rect* screen);

// ---- the select list's arithmetic -------------------------------------------------------------
// The last row the player may choose: the cleared missions and the first uncleared one,
// min(cleared, count - 1); -1 when there are no missions.
int MissionLastRow(uint32_t cleared, uint32_t count);
// The cursor and list top after up or down with `last` the last selectable row (0 or more).
void MissionCursorUp(uint32_t* cursor, uint32_t* listTop, uint32_t last);
void MissionCursorDown(uint32_t* cursor, uint32_t* listTop, uint32_t last);

// Where fighter i stands on the crowd circle of `onField` fighters (on-field 30 or more,
// kind 0).
CVector3 MissionCirclePoint(int i, uint8_t onField);
