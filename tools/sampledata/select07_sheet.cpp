/*
 * Builds the texture sheet for the select07 screens by placing a labelled, filled rectangle at
 * each cell the shared layout defines. The cells live in one constant table plus a separate window
 * box. DrawSelect07Sheet paints the table onto a transparent canvas of the layout's sheet size,
 * then paints the window box and its border on top. Select07SheetDds wraps that canvas as an
 * uncompressed 32-bit DDS.
 */
#include "tools/sampledata/select07_sheet.h"

#include "game/shell/select07_layout.h"
#include "tools/sampledata/dds_writer.h"

namespace sampledata {

namespace {

namespace s7 = select07;

// Fill colours are ARGB with alpha 0xFF, so every cell that uses them is opaque.
constexpr uint32_t kTitle = 0xFF204080;
constexpr uint32_t kItem = 0xFF2050A0;
constexpr uint32_t kDigit = 0xFF403020;
constexpr uint32_t kMark = 0xFFE0C040;

}  // namespace

// Expands a layout rectangle into a LabelledRect initializer: its four edges, then the words
// (nullptr draws no label), then the fill. Any argument needs left, top, right and bottom members.
#define CELL(r, words, fill) {(r).left, (r).top, (r).right, (r).bottom, words, fill}
const LabelledRect kSelect07Rects[] = {
    // Network screens.
    CELL(s7::kEntryTitle, "Network", kTitle),
    CELL(s7::kHistoryTitle, "History", kTitle),
    CELL(s7::kLobbyTitle, "Lobby", kTitle),
    CELL(s7::kEntryItems[0], "Mode", kItem),
    CELL(s7::kEntryItems[1], "Address", kItem),
    CELL(s7::kEntryItems[2], "History", kItem),
    CELL(s7::kEntryItems[3], "Name", kItem),
    CELL(s7::kHostCell, "Host", kItem),
    CELL(s7::kJoinCell, "Join", kItem),
    CELL(s7::kFieldUnderline, nullptr, 0xFFFFFFFF),
    CELL(s7::kDigitCaret, nullptr, kMark),
    CELL(s7::kCursorMark, ">", kMark),
    CELL(s7::LargeDigit(0), "0", kDigit), CELL(s7::LargeDigit(1), "1", kDigit),
    CELL(s7::LargeDigit(2), "2", kDigit), CELL(s7::LargeDigit(3), "3", kDigit),
    CELL(s7::LargeDigit(4), "4", kDigit), CELL(s7::LargeDigit(5), "5", kDigit),
    CELL(s7::LargeDigit(6), "6", kDigit), CELL(s7::LargeDigit(7), "7", kDigit),
    CELL(s7::LargeDigit(8), "8", kDigit), CELL(s7::LargeDigit(9), "9", kDigit),
    CELL(s7::kLargeDot, ".", kDigit),
    CELL(s7::SmallDigit(0), "0", kDigit), CELL(s7::SmallDigit(1), "1", kDigit),
    CELL(s7::SmallDigit(2), "2", kDigit), CELL(s7::SmallDigit(3), "3", kDigit),
    CELL(s7::SmallDigit(4), "4", kDigit), CELL(s7::SmallDigit(5), "5", kDigit),
    CELL(s7::SmallDigit(6), "6", kDigit), CELL(s7::SmallDigit(7), "7", kDigit),
    CELL(s7::SmallDigit(8), "8", kDigit), CELL(s7::SmallDigit(9), "9", kDigit),
    CELL(s7::kSmallDot, ".", kDigit),
    CELL(s7::kStartButton, "Start", 0xFF20A040),
    CELL(s7::kWinsLabel, "Wins", kTitle),
    CELL(s7::kSeparator, ":", kDigit),
    CELL(s7::kArrow, ">", kMark),
    // Mission and survival screens.
    CELL(s7::kMissionTitle, "Mission", kTitle),
    CELL(s7::kSurvivalTitle, "Survival", kTitle),
    CELL(s7::ListGrade(0), "A", 0xFFC08020), CELL(s7::ListGrade(1), "B", 0xFF80A020),
    CELL(s7::ListGrade(2), "C", 0xFF2080A0), CELL(s7::ListGrade(3), "D", 0xFF6040A0),
    CELL(s7::ListGrade(4), "E", 0xFF606060),
    CELL(s7::kScrollThumb, nullptr, 0xFFFFFFFF),
    CELL(s7::kScrollUp, nullptr, kMark),
    CELL(s7::kScrollDown, nullptr, kMark),
    CELL(s7::kResultGrades[0], "Grade A", 0xFFC08020), CELL(s7::kResultGrades[1], "Grade B", 0xFF80A020),
    CELL(s7::kResultGrades[2], "Grade C", 0xFF2080A0), CELL(s7::kResultGrades[3], "Grade D", 0xFF6040A0),
    CELL(s7::kResultGrades[4], "Grade E", 0xFF606060),
    CELL(s7::kClearedBanner, "MISSION CLEAR", 0xFFE0A020),
    CELL(s7::kFailedBanner, "MISSION FAILED", 0xFF2040C0),
    CELL(s7::CounterDigit(0), "0", kDigit), CELL(s7::CounterDigit(1), "1", kDigit),
    CELL(s7::CounterDigit(2), "2", kDigit), CELL(s7::CounterDigit(3), "3", kDigit),
    CELL(s7::CounterDigit(4), "4", kDigit), CELL(s7::CounterDigit(5), "5", kDigit),
    CELL(s7::CounterDigit(6), "6", kDigit), CELL(s7::CounterDigit(7), "7", kDigit),
    CELL(s7::CounterDigit(8), "8", kDigit), CELL(s7::CounterDigit(9), "9", kDigit),
    CELL(s7::kDefeatedLabel, "Defeated", kTitle),
    CELL(s7::kLeftLabel, "Left", kTitle),
    CELL(s7::kTimesSuffix, "x", kTitle),
    CELL(s7::kSurvivalResultPicture, "Survival result", 0xFF803020),
};
// Derived from the array's size, so adding or removing a CELL keeps the count right without
// further edits.
const size_t kSelect07RectCount = sizeof(kSelect07Rects) / sizeof(kSelect07Rects[0]);
// Kept out of the table because DrawSelect07Sheet draws it separately with a border. Its fill has
// alpha 0xE0, so it stays slightly translucent.
const LabelledRect kSelect07FrameBox = CELL(s7::kFrameBox, nullptr, 0xE0182840);
#undef CELL

Canvas DrawSelect07Sheet() {
  // Starts with alpha 0, so any pixel no cell or box covers stays transparent in the sheet.
  Canvas c(s7::kSheetSize, s7::kSheetSize, 0x00000000);
  DrawLabelledRects(&c, kSelect07Rects, kSelect07RectCount);
  // The window box: a dark inside with a light border 6 pixels wide, so its corner pieces
  // hold the corners, its edge pieces the edges and its middle piece only the inside.
  const LabelledRect& b = kSelect07FrameBox;
  // Drawn before the border loop so the border rings overwrite the fill's outer edge.
  FillRect(&c, b.left, b.top, b.right, b.bottom, b.fill);
  // Each pass insets one pixel on every side. Passes 0 and 1 give a two-pixel white outer border,
  // and passes 2 to 5 give four blue-grey pixels inside it.
  for (int i = 0; i < 6; ++i) FrameRect(&c, b.left + i, b.top + i, b.right - i, b.bottom - i, i < 2 ? 0xFFFFFFFF : 0xFF8098C0);
  return c;
}

std::string Select07SheetDds() {
  Canvas c = DrawSelect07Sheet();
  // The canvas width and height are both s7::kSheetSize, so the DDS has the layout's sheet
  // dimensions.
  return EncodeDds(c.width, c.height, DdsFormat::kA8R8G8B8, c.argb.data());
}

}  // namespace sampledata
