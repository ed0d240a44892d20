// The speech bubble over a fighter: a nine-piece frame of one of four styles around a chat
// line, the speaker's name in bold on its top edge, and a tail under it. A bubble whose
// fighter is off the screen or behind the camera is pinned to the left edge instead, one
// height per style, without a tail. The pieces lie on the console sheet (texture 19).
#pragma once

#include <cstdint>

#include "platform/gfx/gfx.h"

namespace chat_bubble {

using Rect = plat::gfx::Rect;

constexpr uint16_t kTexture = 19;
constexpr int kStyles = 4;
constexpr float kBorder = 16;

// The frame's 3 x 3 cells of style k (row by row) and its tail.
constexpr int kStyleLeft[kStyles] = {312, 368, 424, 8};
constexpr int kFrameTop = 968;
constexpr Rect FrameCell(int style, int row, int column) {
  return {kStyleLeft[style] + 16 * column, kFrameTop + 16 * row, kStyleLeft[style] + 16 * column + 16,
          kFrameTop + 16 * row + 16};
}
inline constexpr Rect kTails[kStyles] = {
    {480, 1000, 496, 1016}, {504, 1000, 520, 1016}, {526, 1000, 544, 1016}, {552, 1000, 568, 1016}};

// A style past the four is drawn as style 1.
constexpr int StyleOf(uint8_t style) { return style < kStyles ? style : 1; }

// Where the bubble goes: the inner rectangle's top left, its depth, and whether it has a tail.
struct Placement {
  float left, top, depth;
  bool tail;
};
// The inner top of a pinned bubble of style k. Four heights over the visible screen: 70,
// 135, 200 and 265 at a height of 480.
constexpr float PinnedTop(int style, float screenHeight) { return 70.0f + (screenHeight - 220.0f) / 4.0f * float(style); }
// The inner rectangle w x h wide sits centred over (x, y); on the screen and in depth 0..1 it
// stays there with its tail, otherwise it is pinned to the left edge at depth 0.
constexpr Placement Place(float x, float y, float depth, float w, float h, int style, float screenWidth,
                          float screenHeight) {
  const float left = x - w / 2, top = y - h;
  if (left >= 0 && left + w <= screenWidth && top >= 0 && top + h <= screenHeight && depth >= 0 && depth <= 1)
    return {left, top, depth, true};
  return {16, PinnedTop(style, screenHeight), 0, false};
}

}  // namespace chat_bubble

// One bubble at (x, y) (screen pixels, the fighter's projected head) and depth, texts at
// `scale`, white frame and black texts at `alpha`. The name and the text come from players:
// they are cached through "%s". Nothing is drawn when either cannot be cached (the glyph
// cache is then emptied for the next frame).
void DrawChatBubble(float x, float y, float depth, float scale, uint8_t alpha, const char* name, const char* text,
                    uint8_t style);
