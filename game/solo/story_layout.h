// The story screens' sprite rectangles: the select frame sheet (texture 8), a story's select
// sheet (texture 9) and the two intro-card sheets (textures 10 and 11). Read by the drawing
// and by the sample data writer, so the placeholder sheets hold every piece where the
// drawing looks. Rectangles are left, top, right, bottom with right and bottom exclusive.
#pragma once

#include "platform/gfx/gfx.h"

namespace story_layout {

using Rect = plat::gfx::Rect;

constexpr int kSheetSize = 1024;

// The select picture of each story (story pack entries), by story index 0-16; the survival
// scene indexes it by character id.
inline constexpr const char* kStorySelectPictures[17] = {
    "Texture\\Story\\StorySelect_01.dds", "Texture\\Story\\StorySelect_04.dds", "Texture\\Story\\StorySelect_03.dds",
    "Texture\\Story\\StorySelect_06.dds", "Texture\\Story\\StorySelect_07.dds", "Texture\\Story\\StorySelect_02.dds",
    "Texture\\Story\\StorySelect_10.dds", "Texture\\Story\\StorySelect_09.dds", "Texture\\Story\\StorySelect_05.dds",
    "Texture\\Story\\StorySelect_08.dds", "Texture\\Story\\StorySelect_11.dds", "Texture\\Story\\StorySelect_12.dds",
    "Texture\\Story\\StorySelect_13.dds", "Texture\\Story\\StorySelect_14.dds", "Texture\\Story\\StorySelect_04.dds",
    "Texture\\Story\\StorySelect_09.dds", "Texture\\Story\\StorySelect_14.dds",
};
constexpr const char* kSelectFrameSheet = "Texture\\Story\\StorySelect_00.dds";

// Texture 8 (and the first intro-card sheet's background).
constexpr Rect kFullScreen{0, 0, 1023, 767};
constexpr Rect kSelectTitlePlate{0, 944, 440, 1022};

// Texture 9. The name plates' last rows are the caption plate's first (824-826).
constexpr Rect kSelectPicture{0, 0, 768, 768};
constexpr Rect kCaptionPlate{0, 824, 392, 952};
constexpr int kPortraitCount = 14;
inline constexpr int kNamePlateWidths[kPortraitCount] = {256, 408, 304, 456, 404, 256, 256, 456, 152, 306, 456, 256, 210, 456};
constexpr Rect NamePlate(int portrait) { return {0, 770, kNamePlateWidths[portrait], 826}; }
// Portrait icons, 100 x 132.
constexpr Rect Icon(int portrait) {
  return portrait < 10    ? Rect{776 + 104 * (portrait % 2), 136 * (portrait / 2), 876 + 104 * (portrait % 2),
                              136 * (portrait / 2) + 132}
         : portrait == 10 ? Rect{880, 680, 980, 812}
                          : Rect{464 + 104 * (portrait - 11), 816, 564 + 104 * (portrait - 11), 948};
}
constexpr Rect kIconHighlight{880, 816, 992, 960};
inline constexpr Rect kScrollArrows[2] = {{984, 0, 1016, 40}, {984, 40, 1016, 80}};
constexpr Rect kPrologueCaption{0, 952, 522, 1022};

// Texture 10: stage title cells over the card background. Cells 4 and 5 reach into the rows
// of cells 6-12.
constexpr int kStageTitleCells = 13;
constexpr Rect StageTitleCell(int k) {
  return k < 6    ? Rect{400 * (k % 2), 300 * (k / 2), 400 * (k % 2) + 400, 300 * (k / 2) + 300}
         : k < 10 ? Rect{240 * (k - 6), 778, 240 * (k - 6) + 240, 856}
                  : Rect{240 * (k - 10), 856, 240 * (k - 10) + 240, 936};
}
// Texture 11: the card cells a stage's cardCell picks.
constexpr int kCardCells = 9;
constexpr Rect CardCell(int c) { return {0, 112 * c, 1023, 112 * c + 112}; }

}  // namespace story_layout
