#include "tools/sampledata/story_sheets.h"

#include <cstdio>

#include "game/solo/story_layout.h"
#include "tools/sampledata/dds_writer.h"

namespace sampledata {

namespace {

namespace sl = story_layout;

StorySheetCell C(const sl::Rect& r, std::string words, uint32_t fill) {
  return {r.left, r.top, r.right, r.bottom, std::move(words), fill};
}

uint32_t Shade(int i) {
  static const uint32_t kFills[] = {0xFF8040A0, 0xFF4080A0, 0xFFA06040, 0xFF40A060, 0xFF806020, 0xFF205080};
  return kFills[i % 6];
}

std::string Number(const char* format, int n) {
  char b[64];
  std::snprintf(b, sizeof b, format, n);
  return b;
}

Canvas Draw(const std::vector<StorySheetCell>& cells) {
  Canvas c(sl::kSheetSize, sl::kSheetSize, 0x00000000);
  std::vector<LabelledRect> rects = LabelledCells(cells);
  DrawLabelledRects(&c, rects.data(), rects.size());
  return c;
}

}  // namespace

std::vector<LabelledRect> LabelledCells(const std::vector<StorySheetCell>& cells) {
  std::vector<LabelledRect> r;
  for (const StorySheetCell& c : cells)
    r.push_back({c.left, c.top, c.right, c.bottom, c.words.empty() ? nullptr : c.words.c_str(), c.fill});
  return r;
}

std::vector<StorySheetCell> StorySelectFrameCells() {
  return {C(sl::kFullScreen, "", 0xFF142038), C(sl::kSelectTitlePlate, "Solo mode", 0xFF204080)};
}

std::vector<StorySheetCell> StorySelectCells(int portrait, const std::string& name,
                                             const std::vector<std::string>& iconWords) {
  std::vector<StorySheetCell> r;
  r.push_back(C(sl::kSelectPicture, name, 0xFF101010 | (Shade(portrait) & 0x007F7F7F)));
  r.push_back(C(sl::kCaptionPlate, "Play as " + name, 0xFF304050));
  // The name plate after the caption plate: the rows they share show the plate.
  if (portrait >= 0 && portrait < sl::kPortraitCount) r.push_back(C(sl::NamePlate(portrait), name, 0xFF605020));
  for (int p = 0; p < sl::kPortraitCount; ++p)
    r.push_back(C(sl::Icon(p), p < int(iconWords.size()) ? iconWords[p] : Number("P%d", p), Shade(p)));
  r.push_back(C(sl::kIconHighlight, "", 0x00000000));  // a bare frame: the icon under it shows
  r.push_back(C(sl::kScrollArrows[0], "<", 0xFFE0C040));
  r.push_back(C(sl::kScrollArrows[1], ">", 0xFFE0C040));
  r.push_back(C(sl::kPrologueCaption, "PROLOGUE", 0xFF203060));
  return r;
}

// The card screen shows the whole upper region of this sheet as its background, and the
// title cells of the first stages lie inside that region: so the background reads as a board
// of the story's stages, each cell a tile of the board, and cells the story has no stage for
// are bare ground. The intro card's strip crosses the middle of the title it picks out, so a
// title's words stand in the cell's top band.
std::vector<StorySheetCell> StoryCardCells(const std::vector<std::string>& titles) {
  constexpr uint32_t kGround = 0xFF101828;
  constexpr int kTitleBand = 100;
  std::vector<StorySheetCell> r;
  r.push_back(C(sl::kFullScreen, "", kGround));
  // Cells 6-12 first: cells 4 and 5 lie over them, as the table places them.
  for (int k = 6; k < sl::kStageTitleCells; ++k) r.push_back(C(sl::StageTitleCell(k), "", kGround));
  for (int k = 0; k < 6; ++k) {
    const sl::Rect cell = sl::StageTitleCell(k);
    if (k >= int(titles.size())) {
      r.push_back(C(cell, "", kGround));
      continue;
    }
    const uint32_t fill = 0xFF000000 | ((Shade(k) >> 1) & 0x007F7F7F);  // darker: white words read on it
    r.push_back(C(cell, "", fill));
    r.push_back(C(sl::Rect{cell.left + 8, cell.top + 8, cell.right - 8, cell.top + kTitleBand}, titles[k], fill));
  }
  return r;
}

std::vector<StorySheetCell> StoryCellCells(const std::string& story, const std::vector<std::string>& cards) {
  std::vector<StorySheetCell> r;
  for (int c = 0; c < sl::kCardCells; ++c)
    r.push_back(C(sl::CardCell(c), c < int(cards.size()) ? cards[c] : story + Number(" card %d", c), Shade(c + 3)));
  return r;
}

Canvas DrawStorySelectFrameSheet() { return Draw(StorySelectFrameCells()); }

Canvas DrawStorySelectSheet(int portrait, const std::string& name, const std::vector<std::string>& iconWords) {
  return Draw(StorySelectCells(portrait, name, iconWords));
}

Canvas DrawStoryCardSheet(const std::vector<std::string>& titles) { return Draw(StoryCardCells(titles)); }

Canvas DrawStoryCellSheet(const std::string& story, const std::vector<std::string>& cards) {
  return Draw(StoryCellCells(story, cards));
}

std::string StorySheetDds(const Canvas& c) { return EncodeDds(c.width, c.height, DdsFormat::kDxt1, c.argb.data()); }

}  // namespace sampledata
