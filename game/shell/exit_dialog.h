// The Esc dialog: a small box asking whether to quit, with two choices, drawn over the
// scene by the frame loop while it is open. A scene that sees Esc opens it and then runs
// UpdateExitDialog instead of its own input until the dialog has closed; -1 tells the
// scene to end itself. Main thread only.
#pragma once

#include <cstdint>

// 1 while the dialog exists.
extern int g_ExitDialogOpen;
// Milliseconds: 300 when opened, growing to 450 while the box unfolds, then, once a choice
// is made, on to 600 while it folds away.
extern uint32_t g_ExitDialogTimer;
// A choice was made and the box is folding away.
extern int g_ExitDialogDecided;
// 1 quit (preselected), 2 stay.
extern int g_ExitDialogChoice;

// Opens the dialog with the quit choice preselected. Always true.
bool OpenExitDialog();
int IsExitDialogOpen();
// Shuts the dialog at once, without a result (a scene change).
void CloseExitDialog();
// One pass of the dialog on player 0's new presses: -1 when it has just closed on the quit
// choice, else 0. Input is ignored while the box unfolds.
int UpdateExitDialog();
// Draws the box for the current resolution setting, in 2D.
void DrawExitDialog();

// The dialog's pieces on texture 19 (left, top, right, bottom).
struct ExitDialogPictures {
  int32_t topEdge[4];
  int32_t rowBackground[4];
  int32_t bottomEdge[4];
  int32_t cursor[4];
  int32_t rowLabels[3][4];  // the question, the quit choice, the stay choice
};
extern const ExitDialogPictures kExitDialogPictures;
constexpr uint16_t kExitDialogTexture = 19;

// Where the box's pieces lie for a timer value, before any drawing: the vertical and
// horizontal scale, and the y of the top edge, the three rows and the bottom edge, for a
// screen whose centre line is cy. False when nothing is drawn.
struct ExitDialogLayout {
  float scaleX, scaleY;
  float topY, rowY[3], bottomY;
};
bool LayoutExitDialog(uint32_t timer, int decided, float cy, ExitDialogLayout* out);
