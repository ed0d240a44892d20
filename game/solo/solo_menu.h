// The menu over the battle of the mission and survival scenes: a small item list opened by
// the pause button (or, in the mission scene, as the result menu), a yes/no box for every
// item but continue, and the chosen item carried out once a black cover has faded in. Both
// scenes run the same routines on their own values, which a SoloMenu names; what an item
// does is the scene's hook.
//
// The menu's timeline (ms on the scene's timer): the list unfolds over 0-150, folds away
// over 150-300 once an item is chosen; the box unfolds over 300-450 and folds away over
// 450-600 once answered. Only player 1's new presses drive it. Main thread only.
#pragma once

#include <cstdint>

#include "platform/gfx/gfx.h"

// Menu item ids; each is also the number of its label picture.
enum SoloMenuItem : uint8_t {
  kSoloContinue = 0,
  kSoloRetry = 4,
  kSoloQuit = 6,
  kSoloMissionSelect = 8,
  kSoloQuestion = 9,
  kSoloYes = 10,
  kSoloNo = 11,
};

constexpr uint32_t kSoloMenuOpenMs = 150;
constexpr uint32_t kSoloMenuClosedMs = 300;
constexpr uint32_t kSoloConfirmOpenMs = 450;
constexpr uint32_t kSoloConfirmClosedMs = 600;
constexpr uint32_t kSoloConfirmYesRow = 1;

// The scene's values the menu works on, and its hooks.
struct SoloMenu {
  uint32_t* MenuOpen;
  uint8_t* SubState;        // non-zero: the chosen item is being carried out
  uint32_t* Timer;
  uint32_t* Cursor;         // the list's row
  uint32_t* ConfirmCursor;  // the box's row: 0 question, 1 yes, 2 no
  uint32_t* ItemChosen;
  uint32_t* ChoiceMade;
  uint8_t* Fade;            // the black cover while carrying out
  // The rows of the list open now; returns their count.
  int (*Items)(const uint8_t** items);
  // The chosen item, once the cover is black: 0 to go on, -1 to end the scene.
  int (*CarryOut)(uint8_t item);
};

// The four lists.
int MissionPauseItems(const uint8_t** items);           // continue, retry, mission select, quit
int MissionClearedItems(const uint8_t** items);         // mission select, quit
int MissionFailedItems(const uint8_t** items);          // retry, mission select, quit
int SurvivalMenuItems(const uint8_t** items);           // continue, quit
int ConfirmItems(const uint8_t** items);                // question, yes, no

// One frame of the open menu: 0, or -1 when the scene must end.
int UpdateSoloMenu(const SoloMenu& menu);
// One frame of the box: true once it has folded away after an answer.
bool UpdateSoloConfirm(const SoloMenu& menu);
// The menu layer, after the battle view: the list or the box, or only the black cover while
// an item is carried out. Nothing while the menu is closed.
void DrawSoloMenu(const SoloMenu& menu);
void DrawSoloConfirm(const SoloMenu& menu, const plat::gfx::Rect* screen);

// Where one panel stands at a moment: its scales and the unscaled top lefts of its pieces on
// a w x h screen (rows = row count). shown false when nothing is drawn.
struct SoloPanelLayout {
  bool shown;
  bool confirm;          // the yes/no box instead of the list
  float scaleX, scaleY;
  float x;               // frame and rows; labels at x + 10, the cursor at x + 4
  float topY, bottomY;
  float rowY0, pitch;    // row i at rowY0 + i x pitch
};
SoloPanelLayout LayoutSoloMenu(uint32_t timer, bool itemChosen, bool choiceMade, int rows, int32_t w, int32_t h);
