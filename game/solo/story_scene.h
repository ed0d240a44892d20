// The story scene (scene 3): the player picks a story, reads its prologue, then for each stage
// sees the stage load, its intro card, its event script, the battle and the script's
// after-battle part, and finally the ending.
//
// What a caller must know:
// - g_StoryScene is the scene's whole state beside g_StoryData (the story and its command
//   cursor). The drawing only reads them.
// - The chara table holds the current stage's cast by cast index; a script's cast index past
//   the table, past the stage's cast or naming an empty entry reaches no chara
//   (StoryCastChara gives null), and the command that names it does nothing.
// - The event runner keeps to its stage's part of the command list: EnterStoryStageCommands
//   puts the cursor on the stage's first command when a stage is entered (never on a retry,
//   so that a lost battle is fought again without the events before it). Past the part's end
//   the runner acts as if it met BattleStart (before the battle) or NextStage (after it).
// - Main thread only.
#pragma once

#include <cstdint>

#include "game/battle/camera_rig.h"
#include "game/solo/story_data.h"

class CChara;
class CStage;

enum StoryState : uint8_t {
  kStorySelect = 0,
  kStoryPrologueState = 1,
  kStoryLoad = 2,
  kStoryIntroCard = 3,
  kStoryEventsBefore = 4,
  kStoryBattleIntro = 5,
  kStoryBattle = 6,
  kStoryBattleEnd = 7,
  kStoryEventsAfter = 8,
  kStoryEndingState = 9,
};

// Sound and texture slots of the scene.
constexpr uint16_t kStorySelectMusic = 2;
constexpr uint16_t kStoryPrologueMusic = 4;
constexpr uint16_t kStoryVictoryMusic = 8;
constexpr uint16_t kStoryDefeatMusic = 9;
constexpr uint16_t kStoryCursorSound = 10;
constexpr uint16_t kStoryDecideSound = 11;
constexpr uint16_t kStoryCancelSound = 12;
constexpr uint16_t kStoryTitleVoices = 90;  // + story index
constexpr uint16_t kStoryLoadingTexture = 0;
constexpr uint16_t kStoryTitleTexture = 1;
constexpr uint16_t kStoryFrameTexture = 8;
constexpr uint16_t kStorySelectTexture = 9;
constexpr uint16_t kStorySharedTexture = 6;

constexpr uint32_t kPrologueMusicAfterMs = 20599;
constexpr uint32_t kPrologueLineMs = 588;
constexpr uint32_t kPrologueTailMs = 24675;
constexpr uint32_t kEndingTailMs = 29400;
constexpr uint32_t kIntroCardMs = 20000;
constexpr uint32_t kStoryResultMenuMs = 6980;
constexpr int kStoryLoadingPictureCount = 19;
extern const char* const g_StoryLoadingPictures[kStoryLoadingPictureCount];

// Sub-states of the event states 4 and 8.
enum StoryEventSubState : uint8_t {
  kEventsFadeIn = 0,
  kEventsRun = 1,
  kEventsLeaveStage = 2,
  kEventsRules = 3,
  kEventsLeaveForBattle = 4,
};

constexpr uint8_t kRulesPanelReady = 130;   // decide dismisses the rules panel only above this
constexpr float kEventTurnRate = 540.0f;    // degrees per second a walking chara turns
constexpr int kEventFadeStep = 15;
constexpr uint16_t kStoryBattleMusic = 3;   // stream 3

struct StoryScene {
  uint8_t State;
  uint8_t SubState;
  uint8_t FadeAlpha;         // screens: opacity over black; battle view: the black veil
  uint8_t PanelAlpha;        // select pictures, prologue and card texts, rules panel, menus
  uint8_t EndingAlpha;       // the ending's text
  uint32_t FadeMs;           // the fade accumulator; the clock of the battle states and menus
  uint32_t PhaseMs;          // phase timer: text, waits, camera moves, prologue, card, ending
  CChara* Charas[kMaxStoryCast];
  CStage* Stage;
  float TimeLeft;
  int32_t Paused;            // the pause or continue menu is open
  float ColorLevel;          // colour fade, 0..1
  uint8_t Red, Green, Blue;
  int32_t FilterMode;        // 0 none, 1 sepia, 2 monochrome
  float SelectTimer;         // seconds
  int32_t SelectStep;        // select: StorySelectStep; prologue: its music started; menus: phase
  int32_t Cursor;            // select: story; menus: item; battle intro: announcer index
  int32_t ConfirmCursor;     // 0 closed, 1 yes, 2 no
  int32_t ConfirmDecided;
  int32_t EventCamera;       // 1 while the scripts own the camera
  uint32_t SnapshotCount;    // battle snapshots taken in this story
  int32_t StoryIndex;
  CameraArgs LastCamera;     // the camera the event camera rests on
  CameraRig Camera;
  uint8_t BattleMusicId;     // what PlayBattleBgm returned for the running stage
  uint8_t Winner;            // the battle's winning team, decided when it ended
  uint8_t Retrying;          // the running load is a retry: it goes to the battle intro
  uint8_t CardMusic;         // the intro card's music was started
};

enum StorySelectStep : int32_t {
  kSelectIdle = 0,
  kSelectNextAsked = 1,
  kSelectPreviousAsked = 2,
  kSelectSettleNext = 3,
  kSelectSettlePrevious = 4,
};

extern StoryScene g_StoryScene;

// The running stage of g_StoryData, or null when there is none.
StoryStage* CurrentStoryStage();
// The chara of a cast index of the running stage, or null (see the top).
CChara* StoryCastChara(uint8_t cast);
// Puts the command cursor on the running stage's first command.
void EnterStoryStageCommands();
// The command under the cursor, or null past the running stage's part of the list.
const StoryCommand* CurrentStoryCommand();

// ---- the scene -------------------------------------------------------------------------------

struct TaskNode;

// Started by the scene switch: zeroes the scene, loads its shared resources and adds its task.
void InitStoryScene();
// The task's callbacks.
int UpdateStoryScene(TaskNode* node);
int DestroyStoryScene(TaskNode* node);
void DrawStoryScene(TaskNode* node);

// State handlers: 0 to stay, -1 to end the scene.
int UpdateStorySelect();
int UpdateStoryPrologue();
int LoadStoryStage();
int UpdateStoryIntroCard();
int UpdateStoryEnding();
int UpdateStoryBattleIntro();
int UpdateStoryBattle();
int UpdateStoryBattleEnd();
// The pause (state 6) and continue (state 7) menu, run while paused.
int UpdateStoryMenu();
// The yes/no box under the menu: true once it has closed.
bool UpdateStoryConfirm();

// The running stage loaded again after a won battle, without loading picture or thread;
// ends in state 8. 0 done, -1 a chara or the stage failed to load.
int ReloadStoryStage();
// Frees the running stage's fighters, shots, effects and stage (stopping every sound when
// asked) and resets the battle and menu values.
void FreeStoryStage(bool stopSounds);

// Draws what the event script shows over the battle view (states 4 and 8).
void DrawStoryEventOverlay();

// The state handler of states 4 and 8: the stage, effects and cast animate (nothing moves by
// itself, collides or takes control), then StepStoryEvents runs. Always 0.
int RunStoryEvents();
// One frame of the runner on the frame clock and player 1's pressed buttons: the veil, one
// step of the current command, or the hand-over to the battle or the next stage.
void StepStoryEvents();

// ---- the rules of the stage load, the ending and the battle ------------------------------

// The computer's level and handicap of one cast entry at a story difficulty (0..3): allies
// are those on entry 0's team.
struct StoryHandicap {
  uint8_t Level;
  uint8_t Damage;
  uint8_t Regen;
  uint8_t Awakening;
};
StoryHandicap AdjustStoryHandicap(uint8_t difficulty, bool ally, const StageCharaEntry& entry);

// Whether clearing story `story` with the progress flags as they were before shows the
// unlock notice: the first clear of any story, and the first clear of story 8 or 9.
bool ShowsStoryUnlockNotice(uint32_t progressFlags, uint8_t story);

constexpr uint8_t kActionOut = 16;
constexpr uint8_t kNoStoryWinner = 4;

// A team is alive while one of its fighters, on the field or still waiting, is not out and
// has life left. Fighters are the first fighterCount entries of the chara table.
bool IsStoryTeamAlive(uint8_t team);
// A stage's teams at the start of its battle: each team's member count (fighters only: a cast
// member who only acts is never knocked out, and alone on a team would keep a stock battle
// going to the end of the time) and its stocks.
void ResetStoryTeams(StoryStage* st);
// The end test of the running stage's battle with `timeLeft` seconds left.
bool IsStoryBattleOver(float timeLeft);
// The winning team 0..3, or kNoStoryWinner.
uint8_t GetStoryWinner();
