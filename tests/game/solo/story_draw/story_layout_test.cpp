// The story screens' arithmetic: the scale, the select screen's slides, icon arc and arrows,
// the prologue's and the ending's lines, the snapshot rule and the slideshow, and the menu
// box the story shares with the versus screens.
#include <gtest/gtest.h>

#include <cmath>

#include "game/solo/story_layout.h"
#include "game/versus/versus_layout.h"

namespace sl = story_layout;

namespace {

sl::SelectView View(uint8_t subState, int32_t step, float timer) {
  return sl::SelectView{subState, step, timer, 255, 200, true, false};
}

const sl::Sprite* Find(const sl::Sprite* s, int n, uint16_t texture, const sl::Rect& src) {
  for (int i = 0; i < n; ++i)
    if (s[i].texture == texture && s[i].src.left == src.left && s[i].src.top == src.top &&
        s[i].src.right == src.right && s[i].src.bottom == src.bottom)
      return &s[i];
  return nullptr;
}

}  // namespace

TEST(StoryLayout, ScaleAndTheRightAlignedNamePlate) {
  EXPECT_FLOAT_EQ(sl::ScreenScale(640), 0.625f);
  EXPECT_FLOAT_EQ(sl::ScreenScale(800), 0.78125f);
  EXPECT_FLOAT_EQ(sl::ScreenScale(1024), 1.0f);
  EXPECT_FLOAT_EQ(sl::ScreenScale(1280), 1.0f);
  // At rest the name plate's right edge sits at 1008 x s: 787.5 at 800 wide.
  const int portraits[9] = {0, 1, 2, 3, 3, 5, 6, 7, 8};
  sl::Sprite s[sl::kSelectSpriteMax];
  const float scale = sl::ScreenScale(800);
  const int n = sl::LayoutSelect(View(2, 0, 0.25f), portraits, scale, s);
  const sl::Sprite* plate = Find(s, n, sl::kTexSelect, sl::NamePlate(3));
  ASSERT_NE(plate, nullptr);
  EXPECT_FLOAT_EQ(plate->x + float(sl::NamePlate(3).right) * scale, 787.5f);
  EXPECT_FLOAT_EQ(plate->y, 688.0f * scale);
}

TEST(StoryLayout, SelectSlidesThroughEntryScrollAndChoice) {
  struct Row {
    uint8_t subState;
    float timer, slide, pictureSlide;
  } rows[] = {
      {0, 0.0f, 1.0f, 1.0f},     // fading in: everything off the screen
      {1, 0.0f, 1.4f, 1.0f},     // the plates start further out
      {1, 0.225f, 0.5f, 0.1f},
      {1, 0.35f, 0.0f, 0.0f},
      {1, 0.5f, 0.0f, 0.0f},
      {2, 0.25f, 0.0f, 0.0f},    // at rest
      {2, 0.375f, 0.5f, 0.5f},   // half way through a scroll
      {2, 0.5f, 1.0f, 1.0f},     // the turn
      {3, 0.5f, 1.0f, 1.0f},
  };
  for (const Row& r : rows) {
    EXPECT_NEAR(sl::SelectSlide(r.subState, r.timer), r.slide, 1e-5f) << int(r.subState) << " " << r.timer;
    EXPECT_NEAR(sl::SelectPictureSlide(r.subState, r.timer), r.pictureSlide, 1e-5f) << int(r.subState) << " " << r.timer;
  }
  // The title plate stays in place while choosing; the caption slides with a scroll.
  const int portraits[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  sl::Sprite s[sl::kSelectSpriteMax];
  int n = sl::LayoutSelect(View(2, 1, 0.5f), portraits, 1.0f, s);
  EXPECT_FLOAT_EQ(Find(s, n, sl::kTexFrame, sl::kSelectTitlePlate)->x, 32.0f);
  EXPECT_FLOAT_EQ(Find(s, n, sl::kTexSelect, sl::kCaptionPlate)->x, -468.0f);
  n = sl::LayoutSelect(View(3, 0, 0.5f), portraits, 1.0f, s);
  EXPECT_FLOAT_EQ(Find(s, n, sl::kTexFrame, sl::kSelectTitlePlate)->x, -468.0f);
}

TEST(StoryLayout, ZoomedPictureAndItsSettleVariant) {
  const int portraits[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  sl::Sprite s[sl::kSelectSpriteMax];
  struct Row {
    uint8_t subState;
    float timer;
    bool settle, narrow;
    float x, scale;
    uint8_t alpha;
  } rows[] = {
      {2, 0.25f, true, false, -816.0f, 3.0f, 150},   // at rest: panel 200 x 0.75
      {2, 0.5f, true, false, -2316.0f, 3.0f, 150},   // a scroll's turn
      {3, 0.5f, true, false, -1000.0f, 3.0f, 191},   // fade 255 x 0.75, pulled by 184 towards the prologue's
      {4, 0.5f, true, true, -1000.0f, 2.4f, 191},
      {3, 0.5f, false, false, -2316.0f, 3.0f, 150},  // the survival screen keeps the far slide and the panel
  };
  for (const Row& r : rows) {
    sl::SelectView v = View(r.subState, 0, r.timer);
    v.settleZoom = r.settle;
    v.narrowZoom = r.narrow;
    const int n = sl::LayoutSelect(v, portraits, 1.0f, s);
    ASSERT_GT(n, 1);
    EXPECT_FLOAT_EQ(s[0].x, r.x) << int(r.subState);
    EXPECT_FLOAT_EQ(s[0].y, -192.0f);
    EXPECT_FLOAT_EQ(s[0].scale, r.scale);
    EXPECT_EQ(s[0].alpha, r.alpha);
  }
}

TEST(StoryLayout, IconArcPointsAndParameters) {
  // The curve runs from its start through the pull of its control point to its end.
  struct Row {
    float u, x, y;
  } points[] = {
      {0.0f, -106.0f, 260.0f},
      {4.0f / 9, (25 * -106.0f + 40 * 528.0f + 16 * 1214.0f) / 81, (25 * 260.0f + 40 * 715.0f + 16 * 385.0f) / 81},
      {8.0f / 9, (-106.0f + 16 * 528.0f + 64 * 1214.0f) / 81, (260.0f + 16 * 715.0f + 64 * 385.0f) / 81},
      {1.0f, 1214.0f, 385.0f},
  };
  for (const Row& p : points) {
    const sl::Point at = sl::IconArcPoint(p.u);
    EXPECT_NEAR(at.x, p.x, 1e-3f) << p.u;
    EXPECT_NEAR(at.y, p.y, 1e-3f) << p.u;
  }
  struct Param {
    uint8_t subState;
    int32_t step;
    float timer;
    int icon;
    float u;
  } params[] = {
      {0, 0, 0.0f, 8, 0.0f},            // folded at the start
      {1, 0, 0.0f, 8, -1.4f * 8 / 9},   // unfolding from behind the start
      {1, 0, 0.475f, 4, 0.5f * 4 / 9},
      {2, 0, 0.25f, 4, 4.0f / 9},       // at rest
      {2, 1, 0.375f, 4, 3.5f / 9},      // half way to the next entry: one half place back
      {2, 2, 0.375f, 4, 4.5f / 9},      // and to the previous one
      {2, 1, 0.5f, 5, 4.0f / 9},        // at the turn icon 5 stands where the centre was
      {2, 3, 0.375f, 4, 4.0f / 9},      // settling: the cursor has moved, the arc is at rest
      {3, 0, 0.5f, 0, 0.0f},
  };
  for (const Param& p : params)
    EXPECT_NEAR(sl::IconArcParameter(p.icon, View(p.subState, p.step, p.timer)), p.u, 1e-5f)
        << int(p.subState) << " " << p.step << " " << p.timer;
}

TEST(StoryLayout, ArrowsHideTheScrollsOwnDirection) {
  struct Row {
    uint8_t subState;
    int32_t step;
    bool left, right;
  } rows[] = {{2, 0, true, true}, {2, 1, false, true}, {2, 2, true, false}, {2, 3, true, true}, {1, 0, true, true}};
  for (const Row& r : rows) {
    const sl::Arrows a = sl::ScrollArrows(View(r.subState, r.step, 0.4f));
    EXPECT_EQ(a.left, r.left) << r.step;
    EXPECT_EQ(a.right, r.right) << r.step;
  }
}

TEST(StoryLayout, PortraitsOutsideTheTablesShowNoIconAndNoPlate) {
  const int portraits[9] = {0, -1, 14, 255, 13, 1, 2, 3, 4};
  sl::Sprite s[sl::kSelectSpriteMax];
  int n = sl::LayoutSelect(View(2, 0, 0.25f), portraits, 1.0f, s);
  int icons = 0;
  for (int i = 0; i < n; ++i)
    for (int p = 0; p < sl::kPortraitCount; ++p)
      icons += Find(&s[i], 1, sl::kTexSelect, sl::Icon(p)) != nullptr;
  EXPECT_EQ(icons, 6);
  // Two pictures, title, caption, plate, six icons, highlight and two arrows: nothing more.
  EXPECT_EQ(n, 14);
  EXPECT_NE(Find(s, n, sl::kTexSelect, sl::NamePlate(13)), nullptr);
  const int none[9] = {0, 0, 0, 0, 14, 0, 0, 0, 0};
  n = sl::LayoutSelect(View(2, 0, 0.25f), none, 1.0f, s);
  for (int p = 0; p < sl::kPortraitCount; ++p) EXPECT_EQ(Find(s, n, sl::kTexSelect, sl::NamePlate(p)), nullptr);
  // The highlight and both arrows still mark the centre.
  EXPECT_NE(Find(s, n, sl::kTexSelect, sl::kIconHighlight), nullptr);
  EXPECT_NE(Find(s, n, sl::kTexSelect, sl::kScrollArrows[0]), nullptr);
  EXPECT_NE(Find(s, n, sl::kTexSelect, sl::kScrollArrows[1]), nullptr);
}

TEST(StoryLayout, PrologueLinesScrollAndFadeAtTheWindowsEdges) {
  const float s = 0.625f;
  EXPECT_FLOAT_EQ(sl::PrologueLineY(0, 0, 22, s), 600.0f * s);
  EXPECT_FLOAT_EQ(sl::PrologueLineY(2, 1000, 22, s), s * (600.0f - 28.0f + 56.0f));
  struct Row {
    float y;
    uint8_t alpha;
  } rows[] = {
      {179.0f * s, 255}, {179.0f * s - 2.0f, 225}, {179.0f * s - 17.0f, 0}, {179.0f * s - 100.0f, 0},
      {300.0f, 255},     {567.0f * s, 255},        {567.0f * s + 1.0f, 240}, {567.0f * s + 20.0f, 0},
  };
  for (const Row& r : rows) EXPECT_EQ(sl::PrologueLineAlpha(r.y, s, 255), r.alpha) << r.y;
  EXPECT_EQ(sl::PrologueLineAlpha(179.0f * s - 2.0f, s, 20), 0);
  // Lines are drawn from (174 - height) s to 592 s.
  EXPECT_TRUE(sl::PrologueLineDrawn((174.0f - 22.0f) * s, 22, s));
  EXPECT_FALSE(sl::PrologueLineDrawn((174.0f - 22.0f) * s - 0.5f, 22, s));
  EXPECT_TRUE(sl::PrologueLineDrawn(592.0f * s, 22, s));
  EXPECT_FALSE(sl::PrologueLineDrawn(592.0f * s + 0.5f, 22, s));
}

TEST(StoryLayout, EndingLines) {
  const sl::Point p = sl::EndingLinePosition(1, 10000, 200, 22, 1.0f);
  EXPECT_FLOAT_EQ(p.x, 782.0f - 150.0f);
  EXPECT_FLOAT_EQ(p.y, 768.0f - 610.0f + 42.0f);
  EXPECT_TRUE(sl::EndingLineDrawn(-33.0f, 22, 1.0f));
  EXPECT_FALSE(sl::EndingLineDrawn(-33.5f, 22, 1.0f));
}

TEST(StoryLayout, SnapshotsEverySecondStageAtMostFour) {
  struct Row {
    int stage;
    uint32_t counter;
    float left, limit;
    bool takes;
  } rows[] = {
      {0, 0, 79.0f, 100.0f, true},   {0, 0, 80.0f, 100.0f, false}, {0, 1, 10.0f, 100.0f, false},
      {1, 1, 10.0f, 100.0f, false},  {2, 1, 10.0f, 100.0f, true},  {6, 3, 10.0f, 100.0f, true},
      {8, 4, 10.0f, 100.0f, false},  // a fifth would fall outside the slideshow
      {12, 6, 10.0f, 100.0f, false}, // and a seventh outside the render target
      {0, 0, 5.0f, 20.0f, false},    // a battle of 20 s never reaches its 20th second
  };
  for (const Row& r : rows)
    EXPECT_EQ(sl::TakesSnapshot(r.stage, r.counter, r.left, r.limit), r.takes) << r.stage << " " << r.counter;
  for (int n = 0; n < sl::kSnapshotCells; ++n) EXPECT_LE(sl::SnapshotCell(n).bottom, 1024);
}

TEST(StoryLayout, SlideshowOfOneStageStory) {
  // One snapshot (cell 0) for 21.8 s, then the empty cells, each fading at its ends.
  struct Row {
    uint32_t ms;
    int cell;
    uint8_t alpha;
  } rows[] = {
      {0, 0, 0},         {160, 0, 127},     {320, 0, 255},     {10000, 0, 255},   {21640, 0, 127},
      {21800, 1, 0},     {22120, 1, 255},   {43600, 2, 0},     {65400, 3, 0},     {65720, 3, 255},
      {86000, 3, 255},   {87100, 3, 255},   {200000, 3, 255},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(sl::SlideshowCell(r.ms), r.cell) << r.ms;
    EXPECT_EQ(sl::SlideshowAlpha(r.ms, 255), r.alpha) << r.ms;
  }
  EXPECT_EQ(sl::SlideshowAlpha(10000, 40), 40);
}

TEST(StoryLayout, MenuBoxTwoRowsSitsLowerThanThree) {
  // The story's pause and continue menus are the versus panel's numbers.
  const versus_layout::PanelPlace three = versus_layout::LayoutPanel(3, 640, 480, 1.0f);
  const versus_layout::PanelPlace two = versus_layout::LayoutPanel(2, 640, 480, 1.0f);
  EXPECT_FLOAT_EQ(two.topY - three.topY, 11.5f);
  EXPECT_FLOAT_EQ(three.x, 320.0f - 88.0f);
  EXPECT_FLOAT_EQ(three.topY, 240.0f - 8.0f - 34.5f);
  EXPECT_FLOAT_EQ(two.rowY0, 240.0f - 23.0f);
  EXPECT_FLOAT_EQ(two.bottomY, 240.0f + 23.0f);
}
