// The battle menu of the mission and survival scenes: input of the list and of the yes/no
// box on the menu's timeline, the carrying out behind a black cover, and the drawing.
#include "game/solo/solo_menu.h"

#include "engine/app.h"
#include "engine/geometry.h"
#include "engine/renderstate.h"
#include "engine/sprite.h"
#include "game/shell/settings_apply.h"
#include "game/versus/versus_layout.h"
#include "services/input.h"
#include "services/sound.h"

namespace vl = versus_layout;

namespace {

// Sound slots played once through PlayMenuSound: a cursor move, a decision, and the pause button's
// cancel.
constexpr uint16_t kSoundCursor = 10;
constexpr uint16_t kSoundDecide = 11;
constexpr uint16_t kSoundCancel = 12;
constexpr uint16_t kConsoleTexture = 19;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;
// Unscaled height of one list row. LayoutSoloMenu multiplies it by the vertical scale, so with
// scaleY 0.5 the rows stand 11.5 apart.
constexpr float kRowPitch = 23.0f;

// Row order of each list. ChosenItem maps the cursor row into whichever list the scene's Items
// hook returns, so Cursor 1 means retry in the pause list and quit in the cleared list.
const uint8_t kPauseItems[] = {kSoloContinue, kSoloRetry, kSoloMissionSelect, kSoloQuit};
const uint8_t kClearedItems[] = {kSoloMissionSelect, kSoloQuit};
const uint8_t kFailedItems[] = {kSoloRetry, kSoloMissionSelect, kSoloQuit};
const uint8_t kSurvivalItems[] = {kSoloContinue, kSoloQuit};
const uint8_t kConfirmItems[] = {kSoloQuestion, kSoloYes, kSoloNo};

// Hands out a fixed table and takes its length from the array type, so each count always matches
// its table.
template <size_t N>
int List(const uint8_t (&list)[N], const uint8_t** items) {
  *items = list;
  return int(N);
}

void PlayMenuSound(uint16_t slot) { PlaySoundVoice(slot, 0, 0, true); }

// Only player 1's new presses this frame count. With no input record for that player, nothing
// counts as pressed.
uint16_t Pressed() {
  const PlayerInput* in = GetPlayerInput(0);
  return in ? in->pressed : 0;
}

// The list's item under the cursor; continue when the cursor is past the list.
uint8_t ChosenItem(const SoloMenu& m) {
  const uint8_t* items = nullptr;
  const int n = m.Items(&items);
  // A cursor past a shorter list reads as continue instead of indexing past the table. In
  // UpdateSoloMenu that closes the menu.
  return *m.Cursor < uint32_t(n) ? items[*m.Cursor] : uint8_t(kSoloContinue);
}

// Rewinds the menu after a "no". Timer 0 replays the list's unfold, and both choice flags drop, so
// the next frame is back in the list-input branch of UpdateSoloMenu.
void Reopen(const SoloMenu& m) {
  *m.Timer = 0;
  *m.ConfirmCursor = 0;
  *m.ItemChosen = 0;
  *m.ChoiceMade = 0;
}

RECT Screen() {
  // The rect starts as 640x480 before it is handed to GetScreenRect to fill.
  RECT r{0, 0, 640, 480};
  GetScreenRect(&r);
  return r;
}

// Draws the top cap, then one row strip per item with its label 10 px in, a cursor mark 4 px in on
// the row equal to cursor, then the bottom cap, all at the layout's scales. A cursor past the rows
// draws no mark.
void DrawPanel(const SoloPanelLayout& p, const uint8_t* labels, int rows, uint32_t cursor) {
  auto piece = [&](float x, float y, const vl::Rect& src) {
    DrawSpriteScaledXY(x, y, &src, p.scaleX, p.scaleY, kOpaqueWhite, 0, 1, 1, kConsoleTexture);
  };
  piece(p.x, p.topY, vl::kPanelTop);
  for (int i = 0; i < rows; ++i) {
    const float y = p.rowY0 + float(i) * p.pitch;
    piece(p.x, y, vl::kPanelRow);
    piece(p.x + 10, y, vl::MenuLabel(labels[i]));
    if (uint32_t(i) == cursor) piece(p.x + 4, y, vl::kPanelCursor);
  }
  piece(p.x, p.bottomY, vl::kPanelBottom);
}

}  // namespace

// Each returns the row count and points items at a static table that outlives the call.
int MissionPauseItems(const uint8_t** items) { return List(kPauseItems, items); }
int MissionClearedItems(const uint8_t** items) { return List(kClearedItems, items); }
int MissionFailedItems(const uint8_t** items) { return List(kFailedItems, items); }
int SurvivalMenuItems(const uint8_t** items) { return List(kSurvivalItems, items); }
int ConfirmItems(const uint8_t** items) { return List(kConfirmItems, items); }

// Box timeline: up to 450 ms it only unfolds. After that, up and down move ConfirmCursor between
// yes (1) and no (2), never onto the question row 0. Button 1 sets Timer back to 450 and marks the
// answer. With 16 ms frames, an answer at 480 restarts at 450, and true comes on the tenth frame
// after, at 610.
bool UpdateSoloConfirm(const SoloMenu& m) {
  const uint32_t ms = GetFrameMs();
  // Checked first: once the box is answered, only the fold-away counts and input is ignored.
  if (*m.ChoiceMade) {
    *m.Timer += ms;
    return *m.Timer >= kSoloConfirmClosedMs;
  }
  if (*m.Timer <= kSoloConfirmOpenMs) {
    *m.Timer += ms;
    return false;
  }
  const uint16_t pressed = Pressed();
  if ((pressed & kInputUp) && *m.ConfirmCursor > 1) {
    --*m.ConfirmCursor;
    PlayMenuSound(kSoundCursor);
  }
  if ((pressed & kInputDown) && *m.ConfirmCursor < 2) {
    ++*m.ConfirmCursor;
    PlayMenuSound(kSoundCursor);
  }
  if (pressed & kInputButton1) {
    *m.Timer = kSoloConfirmOpenMs;
    *m.ChoiceMade = 1;
    PlayMenuSound(kSoundDecide);
  }
  return false;
}

// The phase comes from the state. SubState set means carrying out; no item chosen means list
// input; Timer below 301 means the list is folding away; otherwise the box runs. Only the
// carrying-out phase returns the CarryOut hook's result; every other frame returns 0.
int UpdateSoloMenu(const SoloMenu& m) {
  const uint32_t ms = GetFrameMs();
  if (*m.SubState != 0) {
    // The hook runs only on the frame FadeInStep reports the cover complete, so the item is
    // carried out behind a full cover.
    if (!FadeInStep(m.Fade, m.Timer, 15)) return 0;
    return m.CarryOut(ChosenItem(m));
  }

  if (!*m.ItemChosen) {
    // Input is taken only once Timer has passed 150. With 16 ms frames, Timer reaches 160 on the
    // tenth frame and input starts on the eleventh.
    if (*m.Timer < kSoloMenuOpenMs + 1) {
      *m.Timer += ms;
      return 0;
    }
    const uint8_t* items = nullptr;
    const int n = m.Items(&items);
    const uint16_t pressed = Pressed();
    if ((pressed & kInputUp) && *m.Cursor > 0) {
      --*m.Cursor;
      PlayMenuSound(kSoundCursor);
    }
    // Cursor + 1 < n keeps the cursor on the last row. With an empty list n is 0 and down does
    // nothing.
    if ((pressed & kInputDown) && *m.Cursor + 1 < uint32_t(n)) {
      ++*m.Cursor;
      PlayMenuSound(kSoundCursor);
    }
    // Timer restarts at 150, so the fold-away always runs its full length, whatever Timer had
    // reached.
    if (pressed & kInputButton1) {
      *m.Timer = kSoloMenuOpenMs;
      *m.ItemChosen = 1;
      PlayMenuSound(kSoundDecide);
    }
    // The pause button takes the list's first row: continue in the pause menu, which
    // closes it again at once.
    if (pressed & kInputButton10) {
      *m.Timer = kSoloMenuOpenMs;
      *m.ItemChosen = 1;
      *m.Cursor = 0;
      // This runs after button 1, so pressing both in one frame still forces row 0 with the cancel
      // sound.
      PlayMenuSound(kSoundCancel);
    }
    return 0;
  }

  // The frame whose Timer passes 299 decides. Continue closes the menu and resumes sound; any
  // other item opens the box. With 16 ms frames from 150, Timer reaches 310 on the tenth frame;
  // after that the box branch runs and counts on from 310.
  if (*m.Timer < kSoloMenuClosedMs + 1) {
    *m.Timer += ms;
    if (*m.Timer <= kSoloMenuClosedMs - 1) return 0;
    if (ChosenItem(m) == kSoloContinue) {
      *m.MenuOpen = 0;
      *m.Timer = 0;
      *m.ItemChosen = 0;
      ResumeAllSounds();
    } else {
      *m.ConfirmCursor = kSoloConfirmYesRow;
    }
    return 0;
  }

  if (!UpdateSoloConfirm(m)) return 0;
  const uint8_t* rows = nullptr;
  ConfirmItems(&rows);
  // Only row 1 starts the cover. No, or a cursor left on the question row, reopens the list.
  if (*m.ConfirmCursor < 3 && rows[*m.ConfirmCursor] == kSoloYes)
    *m.SubState = 1;
  else
    Reopen(m);  // the cursor stays where it was
  return 0;
}

// Centres the panel on the screen. The frame's left edge is 88 px left of centre; the rows span
// rows × 23 × scaleY around the vertical centre, with the top cap 8 scaled px above them. Example:
// 640x480, 4 rows, scaleY 1 gives half 46, rowY0 194, bottomY 286, topY 186 and x 232.
SoloPanelLayout LayoutSoloMenu(uint32_t t, bool itemChosen, bool choiceMade, int rows, int32_t w, int32_t h) {
  SoloPanelLayout p{};
  const vl::PanelPhase phase = vl::LayoutMenuPhase(t, itemChosen, choiceMade);
  p.shown = phase.shown;
  p.confirm = phase.confirm;
  p.scaleX = phase.scaleX;
  p.scaleY = phase.scaleY;
  const float s = phase.scaleY;
  const float cx = float(w) / 2, cy = float(h) / 2;
  const float half = kRowPitch * s * float(rows) / 2;
  p.x = cx - 88;
  p.topY = cy - 8 * s - half;
  p.bottomY = cy + half;
  p.rowY0 = cy - half;
  p.pitch = kRowPitch * s;
  return p;
}

void DrawSoloMenu(const SoloMenu& m) {
  if (!*m.MenuOpen) return;
  Begin2D();
  if (*m.SubState != 0) {
    // Carrying out: the growing black cover alone.
    FillRect(nullptr, uint32_t(*m.Fade) << 24);
    return;
  }
  const RECT screen = Screen();
  const uint8_t* items = nullptr;
  const int n = m.Items(&items);
  const SoloPanelLayout p = LayoutSoloMenu(*m.Timer, *m.ItemChosen != 0, *m.ChoiceMade != 0, n,
                                           screen.right - screen.left, screen.bottom - screen.top);
  if (!p.shown) return;
  if (p.confirm) {
    DrawSoloConfirm(m, &screen);
    return;
  }
  DrawPanel(p, items, n, *m.Cursor);
}

// Lays out the three-row box on its own. Timer is raised to at least 300, so a Timer still inside
// the list's fold-away is laid out as the box's first moment; itemChosen is always passed as true.
void DrawSoloConfirm(const SoloMenu& m, const plat::gfx::Rect* screen) {
  if (!screen) return;
  const uint8_t* rows = nullptr;
  const int n = ConfirmItems(&rows);
  const SoloPanelLayout p = LayoutSoloMenu(*m.Timer < kSoloMenuClosedMs ? kSoloMenuClosedMs : *m.Timer, true,
                                           *m.ChoiceMade != 0, n, screen->right - screen->left,
                                           screen->bottom - screen->top);
  if (!p.shown) return;
  Begin2D();
  DrawPanel(p, rows, n, *m.ConfirmCursor);
}
