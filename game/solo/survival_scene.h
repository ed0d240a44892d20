// The survival scene (scene 5): the player picks a character and costume and fights one stage
// after another against computer opponents drawn at random, more and stronger as the run goes
// on; the life left after a won stage, plus the seconds left, carries into the next. The run
// ends at the first stage not won; its totals are shown and the stages cleared become the
// survival best when higher, which is saved. One task whose update runs one of six state
// handlers: select (0), loading (1), intro (2), battle (3), stage end (4), result (5).
//
// What a caller must know:
// - The globals below are the scene's whole state; InitSurvivalScene zeroes them, and the
//   drawing only reads them.
// - A character or stage that fails to load ends the scene with the loading indicator
//   stopped; nothing is saved. Quitting from the pause menu saves nothing either.
// - Characters and stages stay loaded from stage to stage; the scene's end releases them.
// - The menu over the battle is solo_menu's, on this scene's values: the stage end opens it
//   already carrying out continue, which is the step to the next stage or to the result.
// - Main thread only; the loading state's loads run inside the loader lock while the loading
//   indicator thread draws.
#pragma once

#include <cstdint>

#include "game/battle/camera_rig.h"
#include "game/fighter/chara.h"
#include "game/solo/solo_menu.h"
#include "game/versus/versus_scene.h"

class CStage;
struct TaskNode;

enum SurvivalState : uint8_t {
  kSurvivalSelect = 0,
  kSurvivalLoading = 1,
  kSurvivalIntro = 2,
  kSurvivalBattle = 3,
  kSurvivalStageEnd = 4,
  kSurvivalResult = 5,
  kSurvivalStateCount = 6
};

// Sub-states of the select state.
enum SurvivalSelectSubState : uint8_t {
  kSurvivalFadeIn = 0,
  kSurvivalArriving = 1,   // the pieces slide in
  kSurvivalChoosing = 2,
  kSurvivalChosen = 3,     // the select voice plays, then 4 fades out to the load
  kSurvivalToLoad = 4,
  kSurvivalLeaving = 5,    // the exit dialog's quit: then 6 fades out to the title
  kSurvivalLeave = 6,
};

// Select slides.
enum SurvivalSlide : uint32_t { kSlideIdle = 0, kSlideNext = 1, kSlidePrevious = 2, kSlideSettleNext = 3, kSlideSettlePrevious = 4 };

constexpr int kSurvivalFighters = 4;
constexpr uint16_t kSurvivalFrameTexture = 8;   // "Texture\Story\StorySelect_00.dds"
constexpr uint16_t kSurvivalPictureTexture = 9; // the select picture under the cursor
constexpr uint16_t kSurvivalSheetTexture = 6;   // "Texture\Battle\Select_07.dds"
constexpr uint16_t kFirstSelectVoice = 90;      // 90 + character id
// The stage a best of more than nine opens, as its unlock text names it.
constexpr uint8_t kTrainingGroundStage = 8;
extern const char* const kTrainingGroundName;

// The run's totals: the battle statistics summed over the stages, and the battle time in
// seconds (the statistics' own time word is a count the fighters never fill).
struct SurvivalTotals {
  BattleStats Stats;
  float BattleTime;
};

struct SurvivalScene {
  uint8_t Fade;            // the select screen, the battle's black cover, the result's pictures
  uint8_t MusicOn;         // select music started; raised to the fade; the sliding pieces' alpha
  uint8_t ResultFade;      // the result's box and texts
  uint32_t Timer;          // ms, reused by each state
  uint32_t Cursor;         // select: index into the selectable list; menu: the row
  uint32_t ConfirmCursor;
  uint32_t Slide;          // select: SurvivalSlide; menu: an item was chosen
  uint32_t ChoiceMade;
  uint8_t OpponentHistory[32];
  SurvivalTotals Totals;
  uint32_t IntroCamera;    // 1 from the load until the intro's camera flight ends
  CStage* Stage;
  float TimeLeft;
  float TimeLimit;
  uint32_t MenuOpen;
  float SlideTimer;        // seconds
  int16_t CarriedLife;
  uint32_t StagesCleared;  // also the index of the current stage
};

extern SurvivalScene g_SurvivalScene;
extern CChara* g_SurvivalCharas[32];
extern BattleSetup g_SurvivalSetup;
extern uint8_t g_SurvivalState;
extern uint8_t g_SurvivalSubState;
extern CameraRig g_SurvivalCamera;

// Started by the scene switch. Always 1.
int InitSurvivalScene();
int UpdateSurvivalScene(TaskNode* node);
int ReleaseSurvivalScene(TaskNode* node);
void DrawSurvivalScene(TaskNode* node);

using SurvivalStateHandler = int (*)();
int SurvivalSelectState();
int SurvivalLoadingState();
int SurvivalIntroState();
int SurvivalBattleState();
int SurvivalStageEndState();
int SurvivalResultState();
extern const SurvivalStateHandler g_SurvivalStateTable[kSurvivalStateCount];

// Fewer than two of teams 0-3 stand, or the time is out.
bool IsSurvivalBattleOver();
// The only team 0-3 standing, else 4.
uint8_t GetSurvivalWinner();
// Frees the battle (fighters, stage, shots, effects, sounds) and resets the battle and menu
// values; the state is the caller's.
void ClearSurvivalBattle();
// The stage-end step: the next stage when the player's team won, else the result; the totals
// take this stage's statistics either way.
void SurvivalStageEndStep();

// The fighters of the current stage (the player first).
int SurvivalFighterCount();

// The menu on this scene's values.
const SoloMenu& SurvivalMenu();
int UpdateSurvivalMenu();
bool UpdateSurvivalConfirm();
void DrawSurvivalMenu();
void DrawSurvivalConfirm(const plat::gfx::Rect* screen);
