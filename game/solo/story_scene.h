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
  uint32_t PhaseMs;          // phase timer: text, waits and camera moves
  float ColorLevel;          // colour fade, 0..1
  uint8_t Red, Green, Blue;
  int32_t FilterMode;        // 0 none, 1 sepia, 2 monochrome
  uint8_t FadeAlpha;         // black veil
  uint8_t PanelAlpha;        // rules panel
  uint32_t FadeMs;           // the fade accumulator
  int32_t EventCamera;       // 1 while the scripts own the camera
  CChara* Charas[kMaxStoryCast];
  CStage* Stage;
  CameraArgs LastCamera;     // the camera the event camera rests on
  CameraRig Camera;
  uint8_t BattleMusicId;     // what PlayBattleBgm returned for the running stage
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
// The end test of the running stage's battle with `timeLeft` seconds left.
bool IsStoryBattleOver(float timeLeft);
// The winning team 0..3, or kNoStoryWinner.
uint8_t GetStoryWinner();
