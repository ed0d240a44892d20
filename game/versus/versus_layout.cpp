/*
 * Turns timers, screen sizes, slot numbers and data indexes into sprite rectangles, positions,
 * scales and alphas for the versus screens, without drawing anything. The banner and panel
 * functions map a millisecond timer onto fixed phases, 320 or 150 ms long, in which scale and
 * alpha move linearly with a fraction u from 0 to 1. The viewport, viewer and stock-row functions
 * split the screen between up to two humans. The select-screen and ring functions pick table
 * rectangles and compute card angles and transforms, and the rules functions return option sprites
 * per item. No function keeps state, so each result depends only on its arguments.
 */
#include "game/versus/versus_layout.h"

#include <cmath>

namespace versus_layout {

namespace {

// Length in ms of one banner phase: the ready banner's opening and closing, each go copy's life
// and the result banner's opening.
constexpr float kBannerPhase = 320.0f;

BannerSprite Sprite(const Rect& src, float x, float y, float sx, float sy, float alpha01) {
  // Alpha is clamped to 0..1 before the conversion, so a fraction outside that range cannot wrap
  // the uint8_t.
  float a = alpha01 < 0.0f ? 0.0f : alpha01 > 1.0f ? 1.0f : alpha01;
  return BannerSprite{src, x, y, sx, sy, uint8_t(255.0f * a)};
}

}  // namespace

// ---- banners ----------------------------------------------------------------------------------

int LayoutIntroBanner(uint8_t subState, uint32_t t, int32_t w, int32_t h, BannerSprite out[6]) {
  if (subState != 4 && subState != 5) return 0;
  int n = 0;
  const float cx = float(w) / 2, cy = float(h) / 2;
  const float ft = float(t);
  const float rx = cx - 208, ry = cy - 64;
  // Ready banner, example t = 160: u = 0.5 gives scale 0.5 wide and 2.5 high at alpha 127; it
  // holds at full size from 320 to 1320 ms, then grows wide and flattens out by 1640 ms.
  if (t < 320) {
    float u = ft / kBannerPhase;
    out[n++] = Sprite(kReadyBanner, rx, ry, u, 4 - 3 * u, u);
  } else if (t < 1320) {
    out[n++] = Sprite(kReadyBanner, rx, ry, 1, 1, 1);
  } else if (t < 1640) {
    float u = (ft - 1320) / kBannerPhase;
    out[n++] = Sprite(kReadyBanner, rx, ry, 1 + 3 * u, 1 - u, 1 - u);
  }
  if (t >= 1961 && t <= 2600) {
    // Five go copies start 80 ms apart (1960 to 2280 ms), and each lives 320 ms while growing and
    // fading. At t = 2100 the copies from 1960 and 2040 show, so at most four overlap and out
    // never overflows.
    for (int k = 0; k < 5; ++k) {
      uint32_t start = 1960 + 80 * uint32_t(k);
      if (t < start || t - start >= 320) continue;
      float u = float(t - start) / kBannerPhase;
      out[n++] = Sprite(kGoBanner, cx - 144, cy - 64, 1 + 3 * u, 1 + 3 * u, 1 - u);
    }
  }
  return n;
}

ResultBanner ChooseResultBanner(uint8_t winner, uint8_t viewerTeam) {
  if (winner == 4) return kBannerDraw;
  return winner == viewerTeam ? kBannerWin : kBannerLose;
}

bool LayoutResultBanner(ResultBanner kind, uint32_t t, const Rect& viewport, BannerSprite* out) {
  // Example for t: at 4160 ms u = 0.5. A win banner is drawn at 2.5 in both axes. A draw or lose
  // banner is 2.5 wide and 0.5 high. Both are at alpha 127.
  if (t <= 4000 || t > 6340) return false;
  Rect src = kind == kBannerDraw ? kDrawBanner : kind == kBannerLose ? kLoseBanner : kWinBanner;
  // hw is half the banner rectangle's width (draw 400, lose 312, win 288), so x centres it across
  // the viewport. hh places it around the viewport's middle height.
  float hw = kind == kBannerDraw ? 200.0f : kind == kBannerLose ? 156.0f : 144.0f;
  float hh = kind == kBannerLose ? 56.0f : 64.0f;
  float vw = float(viewport.right - viewport.left), vh = float(viewport.bottom - viewport.top);
  float x = vw / 2 - hw;
  float y = float(viewport.top) + vh / 2 - hh;
  const float ft = float(t);
  if (t < 4320) {
    float u = (ft - 4000) / kBannerPhase;
    if (kind == kBannerWin)
      *out = Sprite(src, x, y, 4 - 3 * u, 4 - 3 * u, u);
    else
      *out = Sprite(src, x, y, 4 - 3 * u, u, u);
  } else if (t < 5820) {
    *out = Sprite(src, x, y, 1, 1, 1);
  } else {
    // The closing runs on a 640 ms scale but ends at 6340 ms, before it has faded fully.
    float u = (ft - 5820) / 640.0f;
    *out = Sprite(src, x, y, 1 + 3 * u, 1 - u, 1 - u);
  }
  return true;
}

// ---- panels -----------------------------------------------------------------------------------

PanelPhase LayoutMenuPhase(uint32_t t, bool itemChosen, bool choiceMade) {
  const float ft = float(t);
  // Opening of the item list, for example t = 75: u = 0.5 gives scale 1.5 wide, 0.5 high and rows
  // at half pitch.
  if (!itemChosen) {
    if (t < 150) {
      float u = ft / 150;
      return PanelPhase{true, false, 2 - u, u, u};
    }
    return PanelPhase{true, false, 1, 1, 1};
  }
  // After an item is chosen, the list squeezes out between 150 and 300 ms. u is clamped at 0 so
  // the list stays full before 150 ms.
  if (t < 300) {
    float u = (ft - 150) / 150;
    if (u < 0) u = 0;
    return PanelPhase{true, false, 1 + u, 1 - u, 1};
  }
  if (!choiceMade) {
    if (t < 450) {
      float u = (ft - 300) / 150;
      return PanelPhase{true, true, 2 - u, u, u};
    }
    return PanelPhase{true, true, 1, 1, 1};
  }
  // Once a choice is made, the confirmation panel is held until 450 ms and closes by 600 ms. From
  // then on nothing shows.
  if (t < 450) return PanelPhase{true, true, 1, 1, 1};
  if (t >= 600) return PanelPhase{false, true, 2, 0, 1};
  float u = (ft - 450) / 150;
  return PanelPhase{true, true, 1 + u, 1 - u, 1};
}

PanelPlace LayoutPanel(int rows, int32_t w, int32_t h, float spread) {
  PanelPlace p;
  const float cy = float(h) / 2;
  // The panel pieces are 176 wide and rows 23 high, so x = w / 2 - 88 centres it. The 8-high top
  // frame sits above the first row. Example: 3 rows on 480 high with spread 1 gives half 34.5,
  // rowY0 205.5, topY 197.5 and bottomY 274.5.
  const float half = 23.0f * float(rows) / 2 * spread;
  p.x = float(w) / 2 - 88;
  p.pitch = 23.0f * spread;
  p.topY = cy - 8 - half;
  p.bottomY = cy + half;
  p.rowY0 = cy - half;
  return p;
}

// ---- viewports --------------------------------------------------------------------------------

BattleViewport LayoutBattleViewport(uint8_t humanCount, uint8_t v, int32_t w, int32_t h) {
  BattleViewport b;
  if (humanCount >= 2) {
    // Example: 640 x 480 with v = 1 gives y 240, height 240, rect {0, 240, 640, 480} and aspect
    // 640 / 240, about 2.67. An odd h leaves its last row outside both halves.
    int32_t half = h / 2;
    b.x = 0;
    b.y = uint32_t(v) * uint32_t(half);
    b.width = uint32_t(w);
    b.height = uint32_t(half);
    b.rect = Rect{0, int32_t(v) * half, w, (int32_t(v) + 1) * half};
    b.aspect = float(w) / float(half);
  } else {
    b.x = 0;
    b.y = 0;
    b.width = uint32_t(w);
    b.height = uint32_t(h);
    b.rect = Rect{0, 0, w, h};
    b.aspect = float(w) / float(h);
  }
  return b;
}

ViewerChoice ChooseViewer(const uint8_t slotTypes[4], uint8_t humanCount, uint8_t v) {
  auto find = [&](uint8_t type) {
    for (int i = 0; i < 4; ++i)
      if (slotTypes[i] == type) return i;
    return -1;
  };
  // The first slot in slot order with type v + 1 is chosen.
  int slot = find(uint8_t(v + 1));
  // With a single human whose slot is not type 1, the type-2 slot is looked up instead and viewed
  // through rig 1. The slot can still be -1.
  if (humanCount == 1 && v == 0 && slot < 0) {
    slot = find(2);
    return ViewerChoice{slot, 1};
  }
  return ViewerChoice{slot, v};
}

Rect StockRowViewport(const Rect& last, uint8_t humanCount) {
  Rect r = last;
  if (humanCount >= 2) {
    r.top -= 12;
    r.bottom -= 12;
  }
  return r;
}

// ---- select screen ----------------------------------------------------------------------------

float ScreenScale(int32_t width) {
  // These are the width over the 1024 design width: 640 / 1024 = 0.625 and 800 / 1024 = 0.78125.
  if (width == 640) return 0.625f;
  if (width == 800) return 0.78125f;
  return 1.0f;
}

Flip SlotFlip(SlotElement element, int slot) {
  // Example: slot 3 flips both ways, and slot 2 only vertically.
  uint8_t h = uint8_t(slot & 1), v = uint8_t(slot >= 2);
  switch (element) {
    case kElemNameBar:
      return Flip{h, 0};
    case kElemLowerBar:
    case kElemCorner:
    case kElemCursorFrame:
    case kElemRow0:
    case kElemRow1:
    case kElemRow2:
    case kElemRow3:
      return Flip{h, v};
    default:
      return Flip{0, 0};
  }
}

Rect SlotFrameRect(uint8_t team, int slot) {
  // Masking keeps the index inside the four-entry tables.
  slot &= 3;
  return team >= 2 ? kFramesHighTeams[slot] : kFramesLowTeams[slot];
}

// Any type outside 1..3 shows the third mark.
Rect TypeMarkRect(uint8_t type) { return kTypeMarks[type >= 1 && type <= 3 ? type - 1 : 2]; }

// Rows wrap by masking, for example row 5 uses highlight 1.
Rect RowHighlightRect(int row) { return kRowHighlights[row & 3]; }

CharaArt LookUpCharaArt(bool definition, uint8_t faceIndex, uint8_t faceSheet, uint8_t weightClass) {
  CharaArt a;
  // Any of these conditions switches every piece to the random art together. Otherwise faceSheet 0
  // or 1 picks texture 12 or 13.
  a.random = !definition || faceIndex >= kFaceCount || faceSheet > 1;
  if (a.random) {
    a.faceTexture = kTexCharaFace01;
    a.face = kRandomFace;
    a.card = kRandomCard;
    a.namePlate = kRandomNamePlate;
    a.weightPlate = kRandomWeightPlate;
    return a;
  }
  a.faceTexture = uint16_t(kTexCharaFace01 + faceSheet);
  a.face = kFaceRects[faceIndex];
  a.card = kCardRects[faceIndex];
  a.namePlate = kNamePlateRects[faceIndex];
  // A weight class of 3 or more keeps the random weight plate even for a known character.
  a.weightPlate = weightClass < 3 ? kWeightPlates[weightClass] : kRandomWeightPlate;
  return a;
}

// ---- ring -------------------------------------------------------------------------------------

float RingTurn(uint32_t t) { return float(t / 17) * 8.0f; }

// Example: 8 characters give 40 degrees between cards. The extra place keeps n + 1 slots around
// the circle.
float RingSpacing(int n) { return 360.0f / float(n + 1); }

uint32_t RingStepTime(int n) {
  // The turn grows by 8 degrees every 17 ms: the first multiple of 17 whose turn reaches one
  // spacing.
  const float spacing = RingSpacing(n);
  // Example: n = 8 gives spacing 40, which needs 5 steps, so 85 ms; RingTurn(85) is then 40.
  uint32_t steps = 0;
  while (float(steps) * 8.0f < spacing) ++steps;
  return steps * 17;
}

float RingRadius(uint32_t panelAnimation, uint32_t t) {
  // Example: animation 3 at t = 75 gives -1.6. Timers past 150 ms stay at the end value.
  float u = float(t > 150 ? 150 : t) / 150.0f;
  if (panelAnimation == 3) return -3.2f * u;
  if (panelAnimation == 4) return -3.2f * (1 - u);
  return -3.2f;
}

float RingCardAngle(int j, int choice, int n, uint32_t scroll, float turn) {
  // The chosen card sits at angle 0 and card j sits at (choice - j) spacings. Example: n = 8,
  // choice 2, j 3 gives -40, and -24 during a right scroll with turn 16.
  float a = float(choice - j) * RingSpacing(n);
  if (scroll == 1) a += turn;
  if (scroll == 2) a -= turn;
  return a;
}

CMatrix RingCardWorld(float scale, float angle, float radius) {
  CMatrix s, ry, rx, m;
  s.SetScalingUniform(scale);
  ry.SetRotationY(angle);
  rx.SetRotationX(-90.0f);
  CVector3 p(0, 0, radius);
  // Only the card's position is rotated; the returned matrix holds scale and translation alone, so
  // the card keeps its own facing.
  p = p.Transform(ry * rx);
  p.z += 20.0f;
  CMatrix t;
  t.SetTranslation(&p);
  return s * t;
}

// ---- rules ------------------------------------------------------------------------------------

int RulesOptions(int item, RulesOption out[5]) {
  switch (item) {
    case 2:
      for (int i = 0; i < 2; ++i) out[i] = RulesOption{kStockModeOptions[i], kTexSelect06, {575, 326}};
      return 2;
    case 3:
    case 6: {
      // Items 3 and 6 share the five digit options at the same x places; only the row height
      // differs.
      const float xs[5] = {555, 615, 685, 760, 835};
      float y = item == 3 ? 377.0f : 516.0f;
      for (int i = 0; i < 5; ++i) out[i] = RulesOption{kRulesDigitRects[i], kTexSelect05, {xs[i], y}};
      return 5;
    }
    case 4: {
      const float xs[4] = {492, 604, 756, 868};
      for (int i = 0; i < 4; ++i) out[i] = RulesOption{kPlacedItemOptions[i], kTexSelect06, {xs[i], 428}};
      return 4;
    }
    case 5: {
      const float xs[5] = {496, 586, 676, 766, 856};
      for (int i = 0; i < 5; ++i) out[i] = RulesOption{kTimeOptions[i], kTexSelect05, {xs[i], 474}};
      return 5;
    }
    case 7: {
      const float xs[4] = {490, 595, 715, 825};
      for (int i = 0; i < 4; ++i) out[i] = RulesOption{kGainOptions[i], kTexSelect05, {xs[i], 562}};
      return 4;
    }
    case 8: {
      const float xs[5] = {455, 560, 680, 790, 910};
      // Item 8 shows the four gain options and then the fifth time option, five places in all.
      for (int i = 0; i < 4; ++i) out[i] = RulesOption{kGainOptions[i], kTexSelect05, {xs[i], 608}};
      out[4] = RulesOption{kTimeOptions[4], kTexSelect05, {xs[4], 608}};
      return 5;
    }
    default:
      return 0;
  }
}

bool RulesLabelLit(int item, int cursor, bool stockMode) {
  if (item != cursor) return false;
  // For item 3 the cursor alone is not enough; stock mode must also be on.
  return item != 3 || stockMode;
}

}  // namespace versus_layout
