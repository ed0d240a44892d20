// Where the network scene's own screens put their pieces, in the 1024 x 768 design space that
// the drawing multiplies by the screen scale: the entry menu, the address history, the lobby
// with its chat, the address in digit cells, and the host's confirmation dialog. Pure: the
// drawing and the tests read the same numbers. Sheet rectangles are select07's (texture 6)
// unless they say otherwise.
#pragma once

#include <cstdint>

#include "game/shell/select07_layout.h"

namespace net_layout {

using Rect = select07::Rect;

struct Point {
  float x, y;
};

// 0.625 at a screen width of 640, 0.78125 at 800, else 1.
constexpr float ScreenScale(int32_t screenWidth) {
  return screenWidth == 640 ? 0.625f : screenWidth == 800 ? 0.78125f : 1.0f;
}

constexpr uint16_t kTexSheet = select07::kTexture;
// The start item's label lies on "Texture\Battle\Select_05.dds".
constexpr uint16_t kTexSelect05 = 4;
constexpr Rect kStartItem{602, 899, 685, 943};

constexpr Point kTitleAt{30, 15};
inline constexpr Point kEntryItemAt[5] = {{144, 160}, {144, 280}, {568, 312}, {92, 400}, {184, 680}};
constexpr Point kHostAt{520, 160};
constexpr Point kJoinAt{680, 160};
constexpr Point kEntryAddressAt{552, 256};
constexpr float kCaretY = 296;
constexpr Point kHistoryMarkAt{848, 312};
constexpr Point kNameAt{592, 400};
constexpr Point kNameUnderlineAt{568, 432};
constexpr Point kNameBarAt{584, 400};
constexpr Point kNameMarkAt{332, 400};
// The entry cursor blinks on for the second half of its 0..509 ms period.
constexpr uint32_t kBlinkOnAfterMs = 254;

// The digit caret under address position 0..11.
constexpr float CaretX(uint32_t position) { return 548.0f + 96.0f * float(position / 3) + 24.0f * float(position % 3); }

// ---- the address in digit cells ----
// Up to 15 cells: each octet's digits (no leading zeros) and the three dots.
struct AddressCell {
  float x;  // design offset from the address's left edge, before the scale
  Rect rect;
};
struct AddressCells {
  int count;
  AddressCell cells[15];
};
constexpr AddressCells LayOutAddress(const uint8_t octets[4], bool wide) {
  AddressCells out{0, {}};
  const float octetStep = wide ? 128.0f : 96.0f, dotAt = wide ? 96.0f : 72.0f;
  const float unitsAt = wide ? 64.0f : 48.0f, digitStep = wide ? 32.0f : 24.0f;
  for (int i = 0; i < 4; ++i) {
    const float left = octetStep * float(i);
    int value = octets[i];
    float x = left + unitsAt;
    do {
      const int d = value % 10;
      out.cells[out.count++] = {x, wide ? select07::LargeDigit(d) : select07::SmallDigit(d)};
      value /= 10;
      x -= digitStep;
    } while (value > 0);
    if (i < 3) out.cells[out.count++] = {left + dotAt, wide ? select07::kLargeDot : select07::kSmallDot};
  }
  return out;
}

// ---- address history: two columns of 12 ----
constexpr float HistoryColumnX(uint32_t entry) { return entry < 12 ? 78.0f : 536.0f; }
constexpr float HistoryRowY(uint32_t entry) { return 120.0f + 48.0f * float(entry % 12); }

// ---- lobby ----
struct Frame {
  float x, y, w, h;
};
inline constexpr Frame kLobbyFrames[3] = {{52, 132, 920, 112}, {52, 300, 920, 4}, {52, 364, 920, 328}};
constexpr Point kStartButtonAt{432, 716};
constexpr Point kWinsLabelAt{552, 16};
// The n-th human player's row.
constexpr float PlayerRowY(int n) { return 124.0f + 32.0f * float(n); }
constexpr float kRowNumberX = 40, kRowSeparatorX = 72, kRowNameX = 120, kRowAddressX = 504;
inline constexpr Point kWinRowAt[4] = {{688, 16}, {688, 56}, {856, 16}, {856, 56}};
constexpr Point kChatBoxAt{44, 294};
constexpr float kChatNameX = 44, kChatArrowX = 228, kChatTextX = 250, kChatArrowScale = 0.7f;
// Where a chat line must end: the right edge of the chat frame.
constexpr float kChatTextRight = 52 + 920;
// Line i of n (0 the newest): the newest lowest.
constexpr float ChatLineY(int i, int n) { return 360.0f + 21.0f * float(n - 1 - i); }

// ---- the confirmation dialog (texture 19), in screen pixels ----
constexpr uint16_t kTexConsole = 19;
constexpr Rect kDialogTop{648, 512, 824, 520};
constexpr Rect kDialogMiddle{648, 521, 824, 544};
constexpr Rect kDialogBottom{648, 544, 824, 552};
constexpr Rect kDialogPointer{824, 512, 992, 536};
// The question, yes and no.
inline constexpr Rect kDialogLabels[3] = {{384, 888, 544, 912}, {832, 704, 992, 728}, {832, 728, 992, 752}};
constexpr float kDialogRowSpacing = 23;
constexpr float kDialogLabelX = 10, kDialogPointerX = 4;

// How far the dialog is open at `timer`: rows `spread` x 23 apart, drawn at scaleX by scaleY.
// It unfolds from 300 to 450 ms, stays open until a choice is made, and folds away from 450 to
// 600 ms after it; nothing shows before 300 or after 600.
struct DialogShape {
  bool visible;
  float spread, scaleX, scaleY;
};
constexpr DialogShape ShapeConfirmDialog(uint32_t timer, bool decided) {
  if (timer < 300 || timer > 600) return {false, 0, 0, 0};
  if (!decided || timer < 450) {
    if (timer > 450) timer = 450;
    const float m = float(timer - 300) / 150.0f;
    return {true, m, 2.0f - m, m};
  }
  const float m = float(timer - 450) / 150.0f;
  return {true, 1.0f - m, 1.0f + m, 1.0f - m};
}
// Row i's offset from the centre at full spread.
constexpr float DialogRowOffset(int row) { return (float(row) - 1.5f) * kDialogRowSpacing; }

}  // namespace net_layout
