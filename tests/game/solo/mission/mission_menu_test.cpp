// The battle menu of the mission and survival scenes on values of the test's own: its lists,
// the pause button's shortcut, the yes/no box, "no" reopening the list, and the carrying out
// once the black cover is complete.
#include <gtest/gtest.h>

#include <vector>

#include "game/solo/mission_scene.h"
#include "game/solo/solo_menu.h"
#include "services/input.h"

// The fixture sets these to 17 ms per frame, and the ms figures in the messages below are built on
// that step: the pause test's "286 ms" is kSoloMenuOpenMs plus 8 × 17.
extern uint32_t g_FrameMs;
extern float g_FrameSeconds;

namespace {

// The menu's whole state, which kMenu points into so tests can read and set it directly; SetUp
// resets it to these values before each test.
struct Values {
  uint32_t menuOpen = 1;
  uint8_t subState = 0;
  uint32_t timer = 0, cursor = 0, confirm = 0, chosen = 0, made = 0;
  uint8_t fade = 0;
};

Values g_v;
std::vector<uint8_t> g_carried;
// Which list Items hands to the menu; the pause list by default, and swapped to the cleared or
// failed list by the result-list test.
int (*g_items)(const uint8_t**) = MissionPauseItems;

int Items(const uint8_t** items) { return g_items(items); }
// Records each item the menu carries out and returns -1 for kSoloQuit, which the menu passes back
// as its own result (the yes test expects -1).
int CarryOut(uint8_t item) {
  g_carried.push_back(item);
  return item == kSoloQuit ? -1 : 0;
}

// Aggregate order must follow SoloMenu's fields: eight state pointers into g_v, then the list and
// carry-out callbacks.
const SoloMenu kMenu = {&g_v.menuOpen, &g_v.subState, &g_v.timer, &g_v.cursor, &g_v.confirm,
                        &g_v.chosen,   &g_v.made,     &g_v.fade,  Items,        CarryOut};

class SoloMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_v = Values{};
    g_carried.clear();
    g_items = MissionPauseItems;
    g_FrameMs = 17;
    g_FrameSeconds = 0.017f;
  }
  // Clears the presses so a failing test cannot leave a held button for the next one.
  void TearDown() override { GetPlayerInput(0)->pressed = 0; }
  // One frame with these new presses; the menu's result.
  static int Frame(uint16_t pressed = 0) {
    // Presses are set for a single UpdateSoloMenu call and cleared after it, so each press counts
    // as new for one frame only.
    GetPlayerInput(0)->pressed = pressed;
    const int r = UpdateSoloMenu(kMenu);
    GetPlayerInput(0)->pressed = 0;
    return r;
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Frames until the list has unfolded.
  static void Open() {
    // Runs until the timer passes kSoloMenuOpenMs, capped at 20 frames so a timer that never moves
    // fails the test rather than hanging it.
    for (int i = 0; i < 20 && g_v.timer < kSoloMenuOpenMs + 1; ++i) Frame();
  }
  // Frames until the box takes answers.
  static void ToBox() {
    // Same idea for the yes/no box: frames until the timer is past kSoloConfirmOpenMs, at most 60.
    for (int i = 0; i < 60 && g_v.timer <= kSoloConfirmOpenMs; ++i) Frame();
  }
};

TEST_F(SoloMenuTest, TheFourLists) {
  const uint8_t* items = nullptr;
  ASSERT_EQ(MissionPauseItems(&items), 4);
  // The pause list's row 0 is the one the pause button jumps to and continues with, without a box.
  EXPECT_EQ(std::vector<uint8_t>(items, items + 4), (std::vector<uint8_t>{0, 4, 8, 6}));
  ASSERT_EQ(MissionClearedItems(&items), 2);
  EXPECT_EQ(std::vector<uint8_t>(items, items + 2), (std::vector<uint8_t>{8, 6}));
  ASSERT_EQ(MissionFailedItems(&items), 3);
  EXPECT_EQ(std::vector<uint8_t>(items, items + 3), (std::vector<uint8_t>{4, 8, 6}));
  ASSERT_EQ(SurvivalMenuItems(&items), 2);
  EXPECT_EQ(std::vector<uint8_t>(items, items + 2), (std::vector<uint8_t>{0, 6}));
  ASSERT_EQ(ConfirmItems(&items), 3);
  EXPECT_EQ(std::vector<uint8_t>(items, items + 3), (std::vector<uint8_t>{9, 10, 11}));
}

TEST_F(SoloMenuTest, NoInputWhileTheListUnfolds) {
  // Presses before the list has unfolded are dropped: neither cursor nor choice moves.
  Frame(kInputDown | kInputButton1);
  EXPECT_EQ(g_v.cursor, 0u);
  EXPECT_EQ(g_v.chosen, 0u);
  Open();
  // Four downs on the four-row pause list stop at row 3; this list clamps rather than wraps.
  Frame(kInputDown);
  Frame(kInputDown);
  Frame(kInputDown);
  Frame(kInputDown);
  EXPECT_EQ(g_v.cursor, 3u) << "not past the last row";
  // Up and down in the same frame cancel out, leaving the cursor where it was.
  Frame(kInputUp | kInputDown);
  EXPECT_EQ(g_v.cursor, 3u) << "both apply in one frame";
}

TEST_F(SoloMenuTest, PauseButtonContinuesWithoutAsking) {
  Open();
  Frame(kInputDown);
  // The pause button moves the cursor back to row 0, chooses it and sets the timer to
  // kSoloMenuOpenMs, so folding starts from the fully open point: 150 + 8 × 17 = 286 is still
  // open, and one more frame reaches 303, past 299.
  Frame(kInputButton10);
  EXPECT_EQ(g_v.cursor, 0u) << "the list's first row";
  EXPECT_EQ(g_v.chosen, 1u);
  EXPECT_EQ(g_v.timer, kSoloMenuOpenMs);
  Frames(8);
  EXPECT_EQ(g_v.menuOpen, 1u) << "still folding at 286 ms";
  Frame();
  EXPECT_EQ(g_v.menuOpen, 0u) << "closed once the timer passes 299";
  EXPECT_EQ(g_v.timer, 0u);
  EXPECT_EQ(g_v.chosen, 0u);
  EXPECT_EQ(g_v.confirm, 0u) << "no box for continue";
  EXPECT_TRUE(g_carried.empty());
}

TEST_F(SoloMenuTest, PauseButtonInTheResultListStillAsks) {
  // SetUp is called again by hand so each list starts from fresh values; in these lists the pause
  // button chooses row 0 too, but the box still opens.
  for (auto list : {MissionClearedItems, MissionFailedItems}) {
    SetUp();
    g_items = list;
    Open();
    Frame(kInputDown);
    Frame(kInputButton10);
    Frames(9);
    EXPECT_EQ(g_v.menuOpen, 1u);
    EXPECT_EQ(g_v.confirm, kSoloConfirmYesRow) << "the box opens on yes";
    ToBox();
    Frame(kInputButton1);
    // After yes, subState turns 1 while the choice is carried out; the next loop waits until
    // CarryOut has been called.
    for (int i = 0; i < 20 && g_v.subState == 0; ++i) Frame();
    ASSERT_EQ(g_v.subState, 1);
    for (int i = 0; i < 40 && g_carried.empty(); ++i) Frame();
    const uint8_t* items = nullptr;
    list(&items);
    EXPECT_EQ(g_carried, std::vector<uint8_t>{items[0]});
  }
}

TEST_F(SoloMenuTest, NoReopensTheListWithTheCursorKept) {
  Open();
  Frame(kInputDown);
  Frame(kInputDown);
  Frame(kInputButton1);
  ToBox();
  // The box's rows run from 1 (yes) to 2 (no) and clamp at both ends.
  Frame(kInputUp);
  EXPECT_EQ(g_v.confirm, 1u) << "not above yes";
  Frame(kInputDown);
  Frame(kInputDown);
  EXPECT_EQ(g_v.confirm, 2u) << "not below no";
  // Answering no sets the timer to kSoloConfirmOpenMs, and the box folds until chosen clears; the
  // list then unfolds from 0 with the cursor left on row 2.
  Frame(kInputButton1);
  EXPECT_EQ(g_v.timer, kSoloConfirmOpenMs);
  for (int i = 0; i < 20 && g_v.chosen; ++i) Frame();
  EXPECT_EQ(g_v.chosen, 0u);
  EXPECT_EQ(g_v.timer, 0u) << "the list unfolds again";
  EXPECT_EQ(g_v.confirm, 0u);
  EXPECT_EQ(g_v.made, 0u);
  EXPECT_EQ(g_v.cursor, 2u);
  EXPECT_EQ(g_v.subState, 0);
  EXPECT_EQ(g_v.menuOpen, 1u);
  EXPECT_TRUE(g_carried.empty());
}

TEST_F(SoloMenuTest, YesCarriesOutOnceTheCoverIsBlack) {
  Open();
  for (int i = 0; i < 3; ++i) Frame(kInputDown);  // quit
  Frame(kInputButton1);
  ToBox();
  Frame(kInputButton1);
  for (int i = 0; i < 20 && g_v.subState == 0; ++i) Frame();
  ASSERT_EQ(g_v.subState, 1);
  // Zeroing the timer leaves the fade as the only thing that counts the frames below.
  g_v.timer = 0;
  int frames = 0;
  int result = 0;
  while (g_carried.empty() && frames < 40) {
    result = Frame(kInputUp | kInputButton1);  // ignored while carrying out
    ++frames;
  }
  // The cover rises 15 a frame, so 17 frames bring it from 0 to 255, and CarryOut runs on the
  // frame it reaches 255; the presses made meanwhile leave the cursor on row 3.
  EXPECT_EQ(frames, 17) << "15 a step from 0 to 255";
  EXPECT_EQ(g_v.fade, 255);
  EXPECT_EQ(g_carried, std::vector<uint8_t>{kSoloQuit});
  EXPECT_EQ(result, -1);
  EXPECT_EQ(g_v.cursor, 3u);
}

TEST_F(SoloMenuTest, PanelLayout) {
  // Standing, three rows on 640 x 480: the box is centred, rows 23 apart.
  SoloPanelLayout p = LayoutSoloMenu(200, false, false, 3, 640, 480);
  ASSERT_TRUE(p.shown);
  EXPECT_FALSE(p.confirm);
  EXPECT_FLOAT_EQ(p.x, 232.0f);
  EXPECT_FLOAT_EQ(p.rowY0, 240.0f - 34.5f);
  EXPECT_FLOAT_EQ(p.pitch, 23.0f);
  EXPECT_FLOAT_EQ(p.topY, 240.0f - 8.0f - 34.5f);
  EXPECT_FLOAT_EQ(p.bottomY, 240.0f + 34.5f);
  // Two rows sit 11.5 px lower than three.
  EXPECT_FLOAT_EQ(LayoutSoloMenu(200, false, false, 2, 640, 480).rowY0 - p.rowY0, 11.5f);
  // Opening at 75 ms: x scale 1.5, y scale 0.5, and the rows drawn closer.
  p = LayoutSoloMenu(75, false, false, 4, 640, 480);
  EXPECT_FLOAT_EQ(p.scaleX, 1.5f);
  EXPECT_FLOAT_EQ(p.scaleY, 0.5f);
  EXPECT_FLOAT_EQ(p.pitch, 11.5f);
  EXPECT_FLOAT_EQ(p.topY, 240.0f - 4.0f - 23.0f);
  // Folding at 225 ms after a choice; the box from 300, folding after the answer.
  p = LayoutSoloMenu(225, true, false, 4, 640, 480);
  EXPECT_FLOAT_EQ(p.scaleX, 1.5f);
  EXPECT_FLOAT_EQ(p.scaleY, 0.5f);
  EXPECT_FALSE(p.confirm);
  p = LayoutSoloMenu(375, true, false, 3, 640, 480);
  EXPECT_TRUE(p.confirm);
  EXPECT_FLOAT_EQ(p.scaleY, 0.5f);
  p = LayoutSoloMenu(525, true, true, 3, 640, 480);
  EXPECT_FLOAT_EQ(p.scaleX, 1.5f);
  EXPECT_FALSE(LayoutSoloMenu(600, true, true, 3, 640, 480).shown);
}

}  // namespace
