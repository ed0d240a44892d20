// The versus screens' arithmetic on its own: banner and panel timelines at their phase edges,
// the battle viewports, the slot table and the character ring.
#include "game/versus/versus_layout.h"
#include "game/versus/versus_scene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace versus_layout;

// One row of the intro table: sub-state, elapsed ms, expected sprite count, then the first
// sprite's expected scale and alpha; a negative readyScaleX makes the row check the count alone.
struct BannerCase {
  uint8_t subState;
  uint32_t t;
  int count;
  float readyScaleX, readyScaleY;  // first sprite; -1: no ready banner
  int readyAlpha;
};

// The ready rows trace its timeline: at 0 ms scale (0, 4) and alpha 0, at 160 ms half way at (0.5,
// 2.5, 127), settled at (1, 1, 255) from 320 ms until 1320, stretched to (2.5, 0.5) at 1480 and
// gone by 1640; sub-state 3 draws nothing.
TEST(IntroBanner, ReadyAndGoPhases) {
  const BannerCase cases[] = {
      {4, 0, 1, 0.0f, 4.0f, 0},      {4, 160, 1, 0.5f, 2.5f, 127},  {4, 320, 1, 1.0f, 1.0f, 255},
      {4, 1320, 1, 1.0f, 1.0f, 255}, {4, 1480, 1, 2.5f, 0.5f, 127}, {4, 1640, 0, -1, -1, 0},
      {5, 1960, 0, -1, -1, 0},       {3, 160, 0, -1, -1, 0},
  };
  for (const BannerCase& c : cases) {
    BannerSprite s[6];
    int n = LayoutIntroBanner(c.subState, c.t, 800, 600, s);
    ASSERT_EQ(n, c.count) << c.t;
    if (c.readyScaleX < 0) continue;
    EXPECT_EQ(s[0].src.top, kReadyBanner.top);
    // The unscaled top left stays 208 left of and 64 above the screen's centre (400, 300) in every
    // phase, so the scale must act about the banner's centre.
    EXPECT_FLOAT_EQ(s[0].x, 400 - 208);
    EXPECT_FLOAT_EQ(s[0].y, 300 - 64);
    EXPECT_NEAR(s[0].scaleX, c.readyScaleX, 1e-4) << c.t;
    EXPECT_NEAR(s[0].scaleY, c.readyScaleY, 1e-4) << c.t;
    // A tolerance of 1 lets the half-way alpha of 127.5 round either way.
    EXPECT_NEAR(s[0].alpha, c.readyAlpha, 1) << c.t;
  }
  // Go: five copies 80 ms apart from 1960 ms, each growing for 320 ms.
  BannerSprite s[6];
  // At 2040 ms copies from 1960 and 2040 are live: copy 0 has grown for 80 of its 320 ms, so its
  // scale is 1 + 3 * 80 / 320 = 1.75, while copy 1 starts at scale 1 and full alpha.
  ASSERT_EQ(LayoutIntroBanner(5, 2040, 800, 600, s), 2);
  EXPECT_EQ(s[0].src.top, kGoBanner.top);
  EXPECT_FLOAT_EQ(s[0].x, 400 - 144);
  EXPECT_NEAR(s[0].scaleX, 1.75f, 1e-4);
  EXPECT_NEAR(s[1].scaleX, 1.0f, 1e-4);
  EXPECT_EQ(s[1].alpha, 255);
  // Copies start at 1960, 2040, 2120, 2200 and 2280; the first has run its 320 ms, so s[0] is the
  // 2040 copy, 240 ms in.
  ASSERT_EQ(LayoutIntroBanner(5, 2280, 800, 600, s), 4);  // copy 0 is over, copy 4 starts
  EXPECT_NEAR(s[0].scaleY, 1 + 3 * 240.0f / 320, 1e-4);
  EXPECT_EQ(s[3].alpha, 255);
  // The last copy, started at 2280, ends at 2600, so nothing is drawn.
  EXPECT_EQ(LayoutIntroBanner(5, 2600, 800, 600, s), 0);
}

// The lower viewport's centre is (400, 450); the rows trace a 320 ms settle from 4000 ms, a hold
// until 5820 and a 640 ms exit, where at 6080 (260 ms in) alpha is 255 * (1 - 260 / 640) ≈ 151 and
// at 6340 about 47; one millisecond later it is gone.
TEST(ResultBanner, PhasesCentredInTheLowerViewport) {
  const Rect lower{0, 300, 800, 600};
  struct Case {
    uint32_t t;
    bool shown;
    float sx, sy;
    int alpha;
  } cases[] = {{4000, false, 0, 0, 0},          {4160, true, 2.5f, 0.5f, 127}, {4320, true, 1, 1, 255},
               {5820, true, 1, 1, 255},          {6080, true, 1 + 3 * 260.0f / 640, 1 - 260.0f / 640, 151},
               {6340, true, 1 + 3 * 520.0f / 640, 1 - 520.0f / 640, 47}, {6341, false, 0, 0, 0}};
  for (const Case& c : cases) {
    BannerSprite s;
    ASSERT_EQ(LayoutResultBanner(kBannerLose, c.t, lower, &s), c.shown) << c.t;
    if (!c.shown) continue;
    // Centred whatever the phase: the unscaled top left stays put and the scale is about the centre.
    EXPECT_FLOAT_EQ(s.x + 156, 400) << c.t;
    EXPECT_FLOAT_EQ(s.y + 56, 450) << c.t;
    EXPECT_NEAR(s.scaleX, c.sx, 1e-4) << c.t;
    EXPECT_NEAR(s.scaleY, c.sy, 1e-4) << c.t;
    EXPECT_NEAR(s.alpha, c.alpha, 1) << c.t;
  }
  BannerSprite s;
  ASSERT_TRUE(LayoutResultBanner(kBannerWin, 4160, lower, &s));
  // At the same instant the lose banner has scaleY 0.5, so the two banners enter differently.
  EXPECT_NEAR(s.scaleY, 2.5f, 1e-4) << "the win banner shrinks in both directions";
  EXPECT_EQ(ChooseResultBanner(4, 0), kBannerDraw);
  EXPECT_EQ(ChooseResultBanner(1, 1), kBannerWin);
  EXPECT_EQ(ChooseResultBanner(0, 1), kBannerLose);
}

// Each panel phase lasts 150 ms: opening takes scaleX 2 to 1, scaleY 0 to 1 and spread 0 to 1;
// choosing folds it again with spread held at 1; the confirmation panel then reopens from spread 0
// and, once made, folds until it is hidden at 600 ms.
TEST(MenuPanel, OpeningChoosingClosingAndConfirmation) {
  struct Case {
    uint32_t t;
    bool chosen, made;
    bool shown, confirm;
    float sx, sy, spread;
  } cases[] = {
      {0, false, false, true, false, 2, 0, 0},        {75, false, false, true, false, 1.5f, 0.5f, 0.5f},
      {150, false, false, true, false, 1, 1, 1},      {225, true, false, true, false, 1.5f, 0.5f, 1},
      {300, true, false, true, true, 2, 0, 0},        {450, true, false, true, true, 1, 1, 1},
      {525, true, true, true, true, 1.5f, 0.5f, 1},   {600, true, true, false, true, 2, 0, 1},
  };
  for (const Case& c : cases) {
    PanelPhase p = LayoutMenuPhase(c.t, c.chosen, c.made);
    EXPECT_EQ(p.shown, c.shown) << c.t;
    EXPECT_EQ(p.confirm, c.confirm) << c.t;
    if (!c.shown) continue;
    EXPECT_NEAR(p.scaleX, c.sx, 1e-4) << c.t;
    EXPECT_NEAR(p.scaleY, c.sy, 1e-4) << c.t;
    EXPECT_NEAR(p.spread, c.spread, 1e-4) << c.t;
  }
  // With 4 rows at 23 pixels the body spans 4 * 23 / 2 = 46 above and below the centre 240, the
  // top edge 8 higher; row 3 sits one pitch below the centre, at 263.
  PanelPlace place = LayoutPanel(4, 640, 480, 1);
  EXPECT_FLOAT_EQ(place.x, 320 - 88);
  EXPECT_FLOAT_EQ(place.topY, 240 - 8 - 46);
  EXPECT_FLOAT_EQ(place.bottomY, 240 + 46);
  EXPECT_FLOAT_EQ(place.rowY0 + 3 * place.pitch, 240 + (3 - 2) * 23);
  // Label table: codes 0..4 step by 24, 5 and 6 apart, 9..17 step by 24 from 680.
  EXPECT_EQ(MenuLabel(0).top, 536);
  // Label 4 starts at 536 + 4 * 24 = 632 and ends 24 lower at 656.
  EXPECT_EQ(MenuLabel(4).bottom, 656);
  EXPECT_EQ(MenuLabel(5).left, 384);
  EXPECT_EQ(MenuLabel(6).top, 656);
  EXPECT_EQ(MenuLabel(7).left, 854);
  EXPECT_EQ(MenuLabel(8).left, 856);
  EXPECT_EQ(MenuLabel(9).top, 680);
  // Label 17 starts at 680 + 8 * 24 = 872, ending at 896.
  EXPECT_EQ(MenuLabel(17).bottom, 896);
}

// One viewer takes the whole 640 x 480 screen; two split 800 x 600 into halves 300 high, viewer v
// starting at y = 300 * v.
TEST(BattleViewport, OneHumanPlayerTwoAloneAndSplit) {
  BattleViewport one = LayoutBattleViewport(1, 0, 640, 480);
  EXPECT_EQ(one.rect.bottom, 480);
  EXPECT_FLOAT_EQ(one.aspect, 640.0f / 480);
  for (uint8_t v = 0; v < 2; ++v) {
    BattleViewport b = LayoutBattleViewport(2, v, 800, 600);
    EXPECT_EQ(b.width, 800u);
    EXPECT_EQ(b.height, 300u);
    EXPECT_EQ(b.y, 300u * v);
    EXPECT_EQ(b.rect.top, 300 * v);
    EXPECT_EQ(b.rect.bottom, 300 * (v + 1));
    EXPECT_FLOAT_EQ(b.aspect, 800.0f / 300);
  }
  const uint8_t p2Alone[4] = {kSlotComputer, kSlotPlayer2, 0, 0};
  ViewerChoice c = ChooseViewer(p2Alone, 1, 0);
  EXPECT_EQ(c.slot, 1);
  EXPECT_EQ(c.rig, 1);
  // The viewer index selects by player rather than table order: viewer 0 finds player 1 in slot 2
  // and viewer 1 finds player 2 in slot 0.
  const uint8_t both[4] = {kSlotPlayer2, kSlotComputer, kSlotPlayer1, 0};
  EXPECT_EQ(ChooseViewer(both, 2, 0).slot, 2);
  EXPECT_EQ(ChooseViewer(both, 2, 1).slot, 0);
  EXPECT_EQ(ChooseViewer(both, 2, 1).rig, 1);
  // The threshold is inclusive: 6.0 takes the sorted path, anything above it does not.
  EXPECT_TRUE(UsesSortedPath(6.0f));
  EXPECT_FALSE(UsesSortedPath(6.01f));
  // With two viewers the row ends 12 pixels above the viewport's bottom (600 - 12 = 588); with one
  // it keeps the bottom edge.
  EXPECT_EQ(StockRowViewport(Rect{0, 300, 800, 600}, 2).bottom, 588);
  EXPECT_EQ(StockRowViewport(Rect{0, 0, 800, 600}, 1).bottom, 600);
}

TEST(SelectLayout, SlotTableFlipsAndCentreButton) {
  // Spot checks against the table, corner by corner: the sides are not mirror images.
  EXPECT_FLOAT_EQ(SlotPosition(kElemFace, 1).x, 624);
  EXPECT_FLOAT_EQ(SlotPosition(kElemNamePlate, 3).x, 965);
  EXPECT_FLOAT_EQ(SlotPosition(kElemNamePlate, 3).y, 694);
  EXPECT_FLOAT_EQ(SlotPosition(kElemRow1, 2).x, 24);
  EXPECT_FLOAT_EQ(SlotPosition(kElemRow1, 0).x, 23);
  EXPECT_FLOAT_EQ(SlotPosition(kElemCursorFrame, 3).y, 422);
  EXPECT_FLOAT_EQ(SlotPosition(kElemLowerBar, 2).y, 435);
  Flip f = SlotFlip(kElemLowerBar, 3);
  EXPECT_TRUE(f.h && f.v);
  f = SlotFlip(kElemNameBar, 3);
  EXPECT_TRUE(f.h && !f.v);
  f = SlotFlip(kElemCorner, 2);
  EXPECT_TRUE(!f.h && f.v);
  f = SlotFlip(kElemFace, 3);
  EXPECT_TRUE(!f.h && !f.v);
  // The scale is width / 1024: 640 gives 0.625, so the centre button's table position (416, 360)
  // lands at (260, 225).
  const float s = ScreenScale(640);
  EXPECT_FLOAT_EQ(kCentreButton.x * s, 260);
  EXPECT_FLOAT_EQ(kCentreButton.y * s, 225);
  EXPECT_FLOAT_EQ(ScreenScale(800), 0.78125f);
  EXPECT_FLOAT_EQ(ScreenScale(1024), 1.0f);
  EXPECT_EQ(SlotFrameRect(3, 1).top, 0);
  EXPECT_EQ(SlotFrameRect(1, 2).top, 640);
  EXPECT_EQ(SlotFrameTexture(2), kTexSelect05);
  EXPECT_EQ(SlotFrameTexture(3), kTexSelect06);
  // Bad definitions and indices from the data show the random art.
  EXPECT_TRUE(LookUpCharaArt(false, 0, 0, 0).random);
  EXPECT_TRUE(LookUpCharaArt(true, kFaceCount, 0, 0).random);
  EXPECT_TRUE(LookUpCharaArt(true, 0, 2, 0).random);
  CharaArt a = LookUpCharaArt(true, 0, 1, 2);
  EXPECT_FALSE(a.random);
  EXPECT_EQ(a.faceTexture, kTexCharaFace02);
  EXPECT_EQ(a.face.right, 400);
  EXPECT_EQ(a.card.left, 800);
  EXPECT_EQ(a.namePlate.top, 765);
  EXPECT_EQ(a.weightPlate.left, 648);
}

TEST(CharaRing, StepTimeSpacingRadiusAndTransform) {
  // RingTurn climbs in 8-degree steps, 16 degrees at 50 ms and 24 at 51, so the 24-degree spacing
  // for 14 cards is first reached at 51 ms.
  EXPECT_EQ(RingStepTime(14), 51u);  // 24 degrees apart: three 8-degree steps
  EXPECT_FLOAT_EQ(RingTurn(50), 16);
  EXPECT_FLOAT_EQ(RingTurn(51), 24);
  // The step time is the first instant at which the turn reaches the spacing, checked from both
  // sides.
  EXPECT_GE(RingTurn(RingStepTime(5)), RingSpacing(5));
  EXPECT_LT(RingTurn(RingStepTime(5) - 1), RingSpacing(5));
  // With first argument 3 the radius runs linearly from 0 to -3.2 over 150 ms, half way (-1.6) at
  // 75 ms.
  EXPECT_FLOAT_EQ(RingRadius(3, 0), 0);
  EXPECT_FLOAT_EQ(RingRadius(3, 75), -1.6f);
  EXPECT_FLOAT_EQ(RingRadius(3, 150), -3.2f);
  EXPECT_FLOAT_EQ(RingRadius(4, 150), 0);
  EXPECT_FLOAT_EQ(RingRadius(0, 999), -3.2f);
  EXPECT_FLOAT_EQ(RingCardAngle(2, 3, 14, 0, 16), 24);
  EXPECT_FLOAT_EQ(RingCardAngle(2, 3, 14, 1, 16), 40);
  EXPECT_FLOAT_EQ(RingCardAngle(2, 3, 14, 2, 16), 8);
  // The chosen card (angle 0) sits below the ring's centre at (0, r, 20); a quarter turn
  // puts a card beside it.
  CVector3 o(0, 0, 0);
  CVector3 front = o.Transform(RingCardWorld(1, 0, -3.2f));
  EXPECT_NEAR(front.x, 0, 1e-4);
  EXPECT_NEAR(front.y, -3.2f, 1e-4);
  EXPECT_NEAR(front.z, 20, 1e-4);
  CVector3 side = o.Transform(RingCardWorld(1, 90, -3.2f));
  EXPECT_NEAR(std::fabs(side.x), 3.2f, 1e-4);
  EXPECT_NEAR(side.y, 0, 1e-4);
  // The first argument scales the card's local coordinates: a corner at x = 1 moves to 1.4 at
  // scale 1.4 and collapses to 0 at scale 0.
  CVector3 corner(1, 1, 0);
  CVector3 big = corner.Transform(RingCardWorld(1.4f, 0, -3.2f));
  EXPECT_NEAR(big.x, 1.4f, 1e-4);
  CVector3 none = corner.Transform(RingCardWorld(0, 0, -3.2f));
  EXPECT_NEAR(none.x, 0, 1e-4);
}

TEST(RulesLayout, ItemThreeGreyOutsideStockModeAndOptionPlaces) {
  // Item 3 is lit only when the last argument is true, which item 2 does not need.
  EXPECT_TRUE(RulesLabelLit(3, 3, true));
  EXPECT_FALSE(RulesLabelLit(3, 3, false));
  EXPECT_TRUE(RulesLabelLit(2, 2, false));
  EXPECT_FALSE(RulesLabelLit(2, 5, true));
  RulesOption o[5];
  // The option count depends on the item code: 8 and 6 give five, 2 gives two and 9 none.
  ASSERT_EQ(RulesOptions(8, o), 5);
  EXPECT_EQ(o[4].src.left, 897);
  EXPECT_FLOAT_EQ(o[4].at.x, 910);
  ASSERT_EQ(RulesOptions(6, o), 5);
  EXPECT_FLOAT_EQ(o[0].at.y, 516);
  EXPECT_EQ(RulesOptions(2, o), 2);
  EXPECT_EQ(o[1].texture, kTexSelect06);
  EXPECT_EQ(RulesOptions(9, o), 0);
  EXPECT_EQ(RulesLabelTexture(4), kTexSelect06);
  EXPECT_EQ(RulesLabelTexture(0), kTexSelect05);
}

}  // namespace
