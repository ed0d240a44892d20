/*
 * Pure layout arithmetic for the story screens: the screen scale, the select screen's slide
 * factors, the icon arc, the scroll arrows and its full sprite list, the prologue's and ending's
 * scrolling text lines, the snapshot rule and the ending slideshow's cell and alpha. LayoutSelect
 * is the one function that combines the others. It turns a SelectView into L and D through
 * SelectSlide and SelectPictureSlide, places each icon with IconArcParameter then IconArcPoint,
 * and asks ScrollArrows which arrows to add. Nothing here keeps state, so callers pass the current
 * timers and phase times on every frame.
 */
#include "game/solo/story_layout.h"

#include <algorithm>
#include <cmath>

namespace story_layout {

namespace {

// The icon arc: a quadratic curve from its start through the pull of its control point.
constexpr Point kArcStart{-106, 260};
// With the start above, the Bernstein weights in IconArcPoint put u = 0 at (-106, 260) and u = 1
// at this end point.
constexpr Point kArcEnd{1214, 385};
constexpr Point kArcControl{528, 715};

// TakesSnapshot needs timeLeft below timeLimit minus this, so with a 99 second limit only frames
// after timeLeft drops under 79 qualify.
constexpr float kSnapshotAfter = 20.0f;     // seconds into a battle
// SlideshowCell divides phaseMs by this, so phaseMs 50000 falls in cell 2, which began at 43600.
constexpr uint32_t kSlideMs = 21800;        // each snapshot's time in the slideshow
// Length of the fade in at the start of a cell and of the fade out at its end.
constexpr uint32_t kSlideFadeMs = 320;
// Past this phase the last cell skips its fade out; because the cell index stops at 3, its t keeps
// growing beyond kSlideMs and the slide stays at full alpha.
constexpr uint32_t kLastSlideSteadyMs = 70000;

// Right is exclusive, so this is the pixel width; it right-aligns the name plate.
float Width(const Rect& r) { return float(r.right - r.left); }

// Clamping before the cast turns a negative alpha, such as PrologueLineAlpha's edge fade, into 0
// rather than a wrapped value.
uint8_t Byte(float v) { return uint8_t(std::clamp(v, 0.0f, 255.0f)); }

}  // namespace

// 640 / 1024 = 0.625 and 800 / 1024 = 0.78125, so the 1024-wide layout fits those widths; any
// other width draws unscaled.
float ScreenScale(int32_t width) {
  if (width == 640) return 0.625f;
  if (width == 800) return 0.78125f;
  return 1.0f;
}

// ---- select -------------------------------------------------------------------------------------

float SelectSlide(uint8_t subState, float t) {
  // In sub-state 1 the plates arrive: t = 0.1 gives 1 and t = 0.35 gives 0. Otherwise the value is
  // a V with its low point 0 at t = 0.25, the resting timer, and 1 at t = 0.5, the turn of a
  // scroll.
  if (subState == 1) return t < 0.35f ? 1.0f - (t - 0.1f) * 4.0f : 0.0f;
  return t < 0.25f ? 1.0f - 4.0f * t : 4.0f * t - 1.0f;
}

// The picture reaches 0 at t = 0.25. During arrival it then stays put; in the other sub-states it
// follows the same V as SelectSlide.
float SelectPictureSlide(uint8_t subState, float t) {
  if (t < 0.25f) return 1.0f - 4.0f * t;
  return subState == 1 ? 0.0f : 4.0f * t - 1.0f;
}

// u = i / 9, so icons 0..8 sit from 0 to 8/9 along the arc and the centre icon (i = 4) sits at
// 4/9.
float IconArcParameter(int i, const SelectView& v) {
  const float u = float(i) / 9.0f;
  // While fading in, every icon sits at the arc's start.
  if (v.subState == 0) return 0.0f;
  // During arrival, timer 0.35 gives factor 0 and timer 0.6 gives factor 1, fanning the icons out
  // from the start to their places.
  if (v.subState == 1) return u * (v.timer < 0.6f ? (v.timer - 0.35f) * 4.0f : 0.0f);
  if (v.subState == 2 && (v.step == 1 || v.step == 2)) {
    // The icons move one place towards where the cursor goes: the next entry comes in from
    // the right.
    const float shift = (4.0f * v.timer - 1.0f) / 9.0f;
    // At timer 0.5 the shift is 1/9, one whole place: for step 1, icon 4 goes from 4/9 to 3/9.
    // Steps 3 and 4 fall through to plain u once the cursor has moved.
    return v.step == 1 ? u - shift : u + shift;
  }
  return u;
}

// Quadratic Bezier with weights (1-u)^2, 2u(1-u) and u^2. At u = 0.5 the point is 0.25*start +
// 0.5*control + 0.25*end = (541, 518.75).
Point IconArcPoint(float u) {
  const float a = (1 - u) * (1 - u), b = 2 * u * (1 - u), c = u * u;
  return {a * kArcStart.x + b * kArcControl.x + c * kArcEnd.x, a * kArcStart.y + b * kArcControl.y + c * kArcEnd.y};
}

// Both arrows show except during a running scroll in sub-state 2: step 1 hides the left arrow and
// step 2 hides the right.
Arrows ScrollArrows(const SelectView& v) {
  const bool scrolling = v.subState == 2 && (v.step == 1 || v.step == 2);
  return {!(scrolling && v.step == 1), !(scrolling && v.step == 2)};
}

// The sprites are the zoomed picture, the picture, the title, the caption, an optional name plate,
// up to nine icons, the highlight and two arrows. That makes at most 16, so the kSelectSpriteMax
// guard in put never drops one.
int LayoutSelect(const SelectView& v, const int portraits[9], float s, Sprite out[kSelectSpriteMax]) {
  int n = 0;
  auto put = [&](uint16_t tex, const Rect& src, float x, float y, float scale, uint8_t alpha) {
    if (n < kSelectSpriteMax) out[n++] = Sprite{tex, src, x, y, scale, alpha};
  };
  const float L = SelectSlide(v.subState, v.timer);
  const float D = SelectPictureSlide(v.subState, v.timer);
  // When settling in sub-states 3 and 4, the zoomed picture fades with the screen rather than the
  // panel and slides at most 184 layout pixels instead of 1500.
  const bool settling = v.settleZoom && (v.subState == 3 || v.subState == 4);
  const uint8_t zoomAlpha = settling ? v.fadeAlpha : v.panelAlpha;
  const float reach = settling ? 184.0f : 1500.0f;
  // The zoomed copy is drawn at three quarters of its alpha: 255 gives uint8_t(191.25) = 191.
  put(kTexSelect, kSelectPicture, (-816.0f - L * reach) * s, -192.0f * s, (v.narrowZoom ? 2.4f : 3.0f) * s,
      uint8_t(0.75f * float(zoomAlpha)));
  put(kTexSelect, kSelectPicture, (354.0f + D * 700.0f) * s, 0.0f, s, v.fadeAlpha);
  // While choosing, the title plate stays still even though L changes during a scroll.
  const float titleX = v.subState == 2 ? 32.0f : 32.0f - L * 500.0f;
  put(kTexFrame, kSelectTitlePlate, titleX * s, 12.0f * s, s, v.panelAlpha);
  put(kTexSelect, kCaptionPlate, (32.0f - L * 500.0f) * s, 616.0f * s, s, v.panelAlpha);
  const int centre = portraits[4];
  // The range check guards NamePlate's index into kNamePlateWidths.
  if (centre >= 0 && centre < kPortraitCount) {
    const Rect plate = NamePlate(centre);
    // The right edge lands at 1008 plus the slide: portrait 0 is 256 wide, so at L = 0 its left
    // edge is 752.
    put(kTexSelect, plate, (1008.0f - Width(plate) + L * 500.0f) * s, 688.0f * s, s, v.panelAlpha);
  }
  for (int i = 0; i < 9; ++i) {
    const int p = portraits[i];
    const Point at = IconArcPoint(IconArcParameter(i, v));
    const float x = at.x * s, y = at.y * s;
    // An invalid portrait loses only its icon; the highlight and arrows below still follow the arc
    // point of slot 4.
    if (p >= 0 && p < kPortraitCount) put(kTexSelect, Icon(p), x, y, s, v.panelAlpha);
    if (i != 4) continue;
    put(kTexSelect, kIconHighlight, x - 8.0f * s, y - 8.0f * s, s, v.panelAlpha);
    const Arrows arrows = ScrollArrows(v);
    if (arrows.left) put(kTexSelect, kScrollArrows[0], x - 40.0f * s, y + 48.0f * s, s, v.panelAlpha);
    if (arrows.right) put(kTexSelect, kScrollArrows[1], x + 104.0f * s, y + 48.0f * s, s, v.panelAlpha);
  }
  return n;
}

// ---- prologue -----------------------------------------------------------------------------------

float PrologueLineY(int i, uint32_t phaseMs, int h, float s) {
  // Lines start at layout y 600 and rise 28 pixels per second, each h + 6 below the previous. For
  // example, i = 2, phaseMs = 10000 and h = 20 give 600 - 280 + 52 = 372, times s.
  return s * (600.0f - 0.028f * float(phaseMs) + float(i) * float(h + 6));
}

bool PrologueLineDrawn(float y, int h, float s) {
  // The bounds are the text window's top, widened by one glyph height so a line entering from
  // above is still drawn, and its bottom.
  return y >= (174.0f - float(h)) * s && y <= 592.0f * s;
}

uint8_t PrologueLineAlpha(float y, float s, uint8_t panelAlpha) {
  float a = float(panelAlpha);
  // At 15 alpha per pixel a line fades out within 17 pixels of an edge: with s = 1 and a panel at
  // 255, y = 170 gives 255 - 135 = 120.
  if (y < 179.0f * s) a -= 15.0f * (179.0f * s - y);
  if (y > 567.0f * s) a -= 15.0f * (y - 567.0f * s);
  return Byte(a);
}

// ---- ending -------------------------------------------------------------------------------------

Point EndingLinePosition(int i, uint32_t phaseMs, int w, int h, float s) {
  // Text is drawn at 1.5 times its size, so x centres the 1.5w-wide line on 782: w = 200 and s = 1
  // give 632. Lines start at 768 and rise 0.061 pixels per ms.
  return {s * 782.0f - s * (float(w) / 2.0f) * 1.5f,
          s * 768.0f - s * 0.061f * float(phaseMs) + s * float(i) * float(h + 6) * 1.5f};
}

bool EndingLineDrawn(float y, int h, float s) {
  // Drawn from one scaled glyph height above the top down to 768 * 1.5 * s.
  return y >= -(float(h) * 1.5f * s) && y <= 768.0f * 1.5f * s;
}

bool TakesSnapshot(int stageIndex, uint32_t counter, float timeLeft, float timeLimit) {
  // Four cells are all the slideshow shows, and past the sixth the cells leave the target.
  if (counter >= uint32_t(kSnapshotCells) || stageIndex < 0) return false;
  // Cell counter opens at stage 2 * counter: stages 0-1 may fill cell 0, stages 2-3 cell 1, and so
  // on, and only once 20 seconds of the limit have run.
  return uint32_t(stageIndex / 2) >= counter && timeLeft < timeLimit - kSnapshotAfter;
}

// The result stays on cell 3 once phaseMs passes 3 * 21800, so 100000 gives 3, not 4.
int SlideshowCell(uint32_t phaseMs) { return int(std::min<uint32_t>(phaseMs / kSlideMs, kSnapshotCells - 1)); }

uint8_t SlideshowAlpha(uint32_t phaseMs, uint8_t endingAlpha) {
  const int cell = SlideshowCell(phaseMs);
  // t is the time inside the current cell: phaseMs 43760 is cell 2 with t = 160, which fades in to
  // a = 127.5.
  const uint32_t t = phaseMs - uint32_t(cell) * kSlideMs;
  float a = 255.0f;
  if (t < kSlideFadeMs) a = 255.0f * float(t) / float(kSlideFadeMs);
  const bool last = cell == kSnapshotCells - 1;
  // The fade out covers the last 320 ms of a cell (t > 21480); the min with kSlideMs keeps the
  // subtraction from wrapping.
  if (!(last && phaseMs >= kLastSlideSteadyMs) && t + kSlideFadeMs > kSlideMs)
    a = std::min(a, 255.0f * float(kSlideMs - std::min(t, kSlideMs)) / float(kSlideFadeMs));
  // The slideshow is never brighter than the ending text.
  return std::min(Byte(a), endingAlpha);
}

}  // namespace story_layout
