// The story screens' sprite rectangles: the select frame sheet (texture 8), a story's select
// sheet (texture 9) and the two intro-card sheets (textures 10 and 11). Read by the drawing
// and by the sample data writer, so the placeholder sheets hold every piece where the
// drawing looks. Rectangles are left, top, right, bottom with right and bottom exclusive.
//
// Below the tables, the screens' arithmetic apart from any drawing, so that it can be checked
// by itself: the select screen's slides and icon arc, the prologue's and the ending's text
// lines, the battle snapshots and the ending's slideshow. Everything here is pure.
#pragma once

#include <cstdint>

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

// The closing pictures of the title sheet (texture 1): the prologue's, and the ending's
// picture and caption.
constexpr Rect kPrologueClosing{0, 0, 760, 303};
constexpr Rect kEndingClosing{0, 344, 480, 576};
constexpr Rect kEndingCaption{112, 304, 352, 344};
// Render target 1: the battle snapshots, 400 x 300 each, two to a row.
constexpr int kSnapshotCells = 4;
constexpr Rect SnapshotCell(int n) {
  return {400 * (n % 2), 300 * (n / 2), 400 * (n % 2) + 400, 300 * (n / 2) + 300};
}

// Texture slots the screens draw from.
enum : uint16_t {
  kTexTitle = 1,
  kTexFrame = 8,
  kTexSelect = 9,
  kTexCard = 10,
  kTexCells = 11,
  kTexRing1 = 17,
  kTexRing2 = 18,
  kTexConsole = 19,
};

// ---- arithmetic ---------------------------------------------------------------------------------

// The 2D scale of a screen width: 0.625 at 640, 0.78125 at 800, else 1.
float ScreenScale(int32_t width);

// One sprite of a screen: its unscaled top left in screen pixels and its scale.
struct Sprite {
  uint16_t texture;
  Rect src;
  float x, y;
  float scale;
  uint8_t alpha;
};

// The select screen at one moment. The same screen picks the survival scene's character.
struct SelectView {
  uint8_t subState;   // 0 fading in, 1 the pieces arriving, 2 choosing, 3-6 leaving
  int32_t step;       // 0 idle, 1 next asked, 2 previous asked, 3 and 4 settling
  float timer;        // seconds
  uint8_t fadeAlpha;
  uint8_t panelAlpha;
  bool settleZoom;    // sub-states 3 and 4 pull the zoomed picture towards the prologue's
  bool narrowZoom;    // the zoomed picture at 2.4 instead of 3 (entry 7's picture)
};
// The slide of the plates, L: 0 at rest, 1 at the turn of a scroll.
float SelectSlide(uint8_t subState, float timer);
// The slide of the picture, D.
float SelectPictureSlide(uint8_t subState, float timer);
// The curve parameter of icon i (0..8) of the arc.
float IconArcParameter(int i, const SelectView& v);
// The arc's point at parameter u in the 1024 x 768 layout (unscaled).
struct Point {
  float x, y;
};
Point IconArcPoint(float u);
// Which of the two scroll arrows show: the one of a running scroll's own direction does not.
struct Arrows {
  bool left, right;
};
Arrows ScrollArrows(const SelectView& v);
constexpr int kSelectSpriteMax = 24;
// Every sprite of the select screen in drawing order, at scale s. portraits[i] is the
// portrait index of the entry at cursor - 4 + i; portraits[4] is also the name plate's. A
// portrait outside 0..13 has no icon and no plate. Returns the count written.
int LayoutSelect(const SelectView& v, const int portraits[9], float s, Sprite out[kSelectSpriteMax]);

// ---- prologue -----------------------------------------------------------------------------------
// The text window, in the layout (times s on the screen).
constexpr Rect kPrologueWindow{166, 174, 858, 592};
// Screen y of prologue line i after phaseMs of scrolling, for a glyph height of h pixels.
float PrologueLineY(int i, uint32_t phaseMs, int h, float s);
// Whether a line at screen y is drawn at all.
bool PrologueLineDrawn(float y, int h, float s);
// The line's alpha: the panel alpha less 15 per pixel above 179 s or below 567 s, not below 0.
uint8_t PrologueLineAlpha(float y, float s, uint8_t panelAlpha);

// ---- ending -------------------------------------------------------------------------------------
// The screen position of ending line i (width w, glyph height h) after phaseMs.
Point EndingLinePosition(int i, uint32_t phaseMs, int w, int h, float s);
bool EndingLineDrawn(float y, int h, float s);
// Whether the battle frame is copied into a snapshot cell: every second stage from its 20th
// second on, at most one per cell.
bool TakesSnapshot(int stageIndex, uint32_t counter, float timeLeft, float timeLimit);
// The snapshot cell the slideshow shows, and its alpha under the ending text's.
int SlideshowCell(uint32_t phaseMs);
uint8_t SlideshowAlpha(uint32_t phaseMs, uint8_t endingAlpha);

}  // namespace story_layout
