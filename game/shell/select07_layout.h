// "Texture\Battle\Select_07.dds", texture slot 6: the sheet of the screens several scenes
// share. The window box every menu frames itself with, the network entry, history and lobby
// screens, the mission list, battle counters and result, and the survival result all cut
// their pieces from it. One table of rectangles, read by the drawing and by the sample data
// writer alike, so the placeholder sheet holds every piece where the drawing looks.
// Rectangles are left, top, right, bottom with right and bottom exclusive.
#pragma once

#include <cstdint>

#include "platform/gfx/gfx.h"

namespace select07 {

using Rect = plat::gfx::Rect;

constexpr uint16_t kTexture = 6;
constexpr const char* kSheetName = "Texture\\Battle\\Select_07.dds";
constexpr uint32_t kSheetSize = 1024;

// ---- the window box (DrawFrameBox): nine 20-pixel pieces, three per row from x 548; the
// rows start 10 pixels apart, so they share their middles ----
constexpr int32_t kFrameBoxPiece = 20;
constexpr int32_t kFrameBoxLeft = 548;
inline constexpr int32_t kFrameBoxRowTop[3] = {668, 678, 688};
constexpr Rect kFrameBox{548, 668, 608, 708};

// ---- network screens ----
constexpr Rect kEntryTitle{488, 512, 880, 596};
constexpr Rect kHistoryTitle{0, 712, 136, 780};
constexpr Rect kLobbyTitle{136, 712, 280, 796};
// Entry items 0-3; item 4 comes from another sheet.
inline constexpr Rect kEntryItems[4] = {{0, 624, 160, 664}, {528, 624, 688, 664}, {0, 668, 280, 708}, {280, 668, 520, 708}};
constexpr Rect kHostCell{160, 624, 280, 664};
constexpr Rect kJoinCell{280, 624, 520, 664};
constexpr Rect kFieldUnderline{0, 600, 300, 608};
constexpr Rect kDigitCaret{300, 600, 340, 608};
constexpr Rect kCursorMark{520, 668, 544, 708};
constexpr Rect LargeDigit(int d) { return {608 + 32 * d, 64, 640 + 32 * d, 96}; }
constexpr Rect kLargeDot{288, 64, 320, 96};
constexpr Rect SmallDigit(int d) { return {696 + 24 * d, 624, 720 + 24 * d, 664}; }
constexpr Rect kSmallDot{936, 624, 960, 664};
constexpr Rect kStartButton{612, 668, 772, 708};
constexpr Rect kWinsLabel{784, 672, 904, 704};
constexpr Rect kSeparator{480, 0, 512, 32};
constexpr Rect kArrow{192, 64, 224, 96};

// ---- mission and survival screens ----
constexpr Rect kMissionTitle{184, 104, 376, 176};
constexpr Rect kSurvivalTitle{8, 104, 176, 176};
constexpr Rect ListGrade(int grade) { return {8 + 96 * grade, 184, 96 + 96 * grade, 216}; }
constexpr Rect kScrollThumb{488, 184, 504, 216};
constexpr Rect kScrollUp{512, 184, 528, 200};
constexpr Rect kScrollDown{536, 184, 552, 200};
inline constexpr Rect kResultGrades[5] = {
    {0, 224, 176, 296}, {176, 224, 360, 296}, {360, 224, 536, 296}, {536, 224, 720, 296}, {720, 224, 904, 296}};
constexpr Rect kClearedBanner{0, 296, 872, 424};
constexpr Rect kFailedBanner{0, 896, 896, 1023};
constexpr Rect CounterDigit(int d) { return {520 + 48 * d, 96, 568 + 48 * d, 152}; }
constexpr Rect kDefeatedLabel{392, 96, 512, 136};
constexpr Rect kLeftLabel{392, 136, 472, 176};
constexpr Rect kTimesSuffix{472, 136, 520, 176};
constexpr Rect kSurvivalResultPicture{328, 712, 720, 832};

}  // namespace select07
