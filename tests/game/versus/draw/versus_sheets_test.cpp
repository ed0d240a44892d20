// The versus sheets carry every rectangle of the tables the screens read: each face, card,
// name plate, stage picture and music plate holds its own words. The sheets are kept in the
// build folder for a person to look at.
#include "tools/sampledata/versus_sheets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "game/versus/versus_layout.h"
#include "tools/sampledata/console_sheet.h"
#include "tools/sampledata/png_writer.h"

namespace {

using namespace sampledata;
namespace vl = versus_layout;

// White or black word pixels inside the rectangle (not on its frame).
int Ink(const Canvas& c, const vl::Rect& r) {
  int n = 0;
  for (int y = r.top + 2; y < r.bottom - 2; ++y)
    for (int x = r.left + 2; x < r.right - 2; ++x) {
      uint32_t p = c.At(uint32_t(x), uint32_t(y));
      n += p == 0xFFFFFFFFu || p == 0xFF000000u;
    }
  return n;
}

// Height and width of the words' ink inside a dark rectangle (its frame left out): the pixels
// more than half way from the rectangle's darkest colour (its fill) to white. Zero when empty.
struct InkBox {
  int width = 0, height = 0;
};
int Brightness(uint32_t p) { return int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF); }
InkBox InkExtent(const Canvas& c, const vl::Rect& r) {
  int fill = 3 * 255;
  for (int y = r.top + 1; y < r.bottom - 1; ++y)
    for (int x = r.left + 1; x < r.right - 1; ++x) fill = std::min(fill, Brightness(c.At(uint32_t(x), uint32_t(y))));
  const int threshold = (fill + 3 * 255) / 2;
  int left = r.right, right = r.left - 1, top = r.bottom, bottom = r.top - 1;
  for (int y = r.top + 1; y < r.bottom - 1; ++y)
    for (int x = r.left + 1; x < r.right - 1; ++x) {
      if (Brightness(c.At(uint32_t(x), uint32_t(y))) <= threshold) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  if (right < left) return {};
  return {right - left + 1, bottom - top + 1};
}

std::string Tex(const char* file) { return std::string("Texture\\Battle\\") + file; }

TEST(VersusSheets, EveryTableRectangleHoldsItsWords) {
  std::filesystem::create_directories(VERSUS_SHEETS_DIR);
  const char* const files[] = {"Select_04.dds", "Select_05.dds", "Select_06.dds", "StencilMask_01.dds",
                               "CharaFace_01.dds", "CharaFace_02.dds", "StageSam_01.dds", "StageSam_02.dds",
                               "BgmName_01.dds", "Select_02.dds"};
  for (const char* f : files) {
    Canvas c = DrawVersusSheet(Tex(f));
    ASSERT_GT(c.width, 0u) << f;
    std::string png = std::string(VERSUS_SHEETS_DIR) + "/" + std::string(f, std::string(f).size() - 4) + ".png";
    EXPECT_TRUE(WriteBytesToFile(png, EncodePng(c.width, c.height, c.argb.data())));
  }
  EXPECT_EQ(DrawVersusSheet("Texture\\Battle\\Other.dds").width, 0u);
  EXPECT_TRUE(VersusSheetDds("Texture\\Battle\\Other.dds").empty());

  Canvas face1 = DrawVersusSheet(Tex("CharaFace_01.dds"));
  Canvas face2 = DrawVersusSheet(Tex("CharaFace_02.dds"));
  Canvas plates = DrawVersusSheet(Tex("Select_04.dds"));
  for (int i = 0; i < vl::kFaceCount; ++i) {
    EXPECT_GT(Ink(face1, vl::kFaceRects[i]), 40) << "face " << i;
    EXPECT_GT(Ink(face2, vl::kFaceRects[i]), 40) << "face " << i;
    EXPECT_GT(Ink(face1, vl::kCardRects[i]), 10) << "card " << i;
    EXPECT_GT(Ink(plates, vl::kNamePlateRects[i]), 10) << "name plate " << i;
  }
  EXPECT_GT(Ink(face1, vl::kRandomFace), 40);
  Canvas st1 = DrawVersusSheet(Tex("StageSam_01.dds"));
  Canvas st2 = DrawVersusSheet(Tex("StageSam_02.dds"));
  for (int id = 0; id < vl::kStagePictureCount; ++id)
    EXPECT_GT(Ink(id < vl::kStagesOnFirstSheet ? st1 : st2, vl::kStagePictureRects[id]), 40) << "stage " << id;
  Canvas bgm = DrawVersusSheet(Tex("BgmName_01.dds"));
  for (int id = 0; id < vl::kMusicPlateCount; ++id) EXPECT_GT(Ink(bgm, vl::kMusicPlateRects[id]), 10) << id;
  for (int d = 0; d < 10; ++d) EXPECT_GT(Ink(bgm, vl::kMusicDigitRects[d]), 0) << d;

  // The console sheet holds the banners and every menu label.
  Canvas console = DrawConsoleSheet();
  EXPECT_TRUE(WriteBytesToFile(std::string(VERSUS_SHEETS_DIR) + "/Console_01.png",
                               EncodePng(console.width, console.height, console.argb.data())));
  for (const vl::Rect& r : {vl::kReadyBanner, vl::kGoBanner, vl::kDrawBanner, vl::kLoseBanner, vl::kWinBanner})
    EXPECT_GT(Ink(console, r), 100) << r.left << "," << r.top;
  for (int k = 0; k < vl::kMenuLabelCount; ++k) EXPECT_GT(Ink(console, vl::MenuLabel(k)), 10) << "label " << k;
  ReleaseLabelFonts();
}

// Every digit of a digit row stands as tall as the row's tallest digit and is more than a
// sliver wide: a narrow cell (the "1") must not shrink its digit to a speck, nor be left empty.
TEST(VersusSheets, DigitCellsHoldFullSizeDigits) {
  Canvas rules = DrawVersusSheet(Tex("Select_05.dds"));
  Canvas bgm = DrawVersusSheet(Tex("BgmName_01.dds"));
  Canvas console = DrawConsoleSheet();
  std::vector<vl::Rect> small, large;
  for (int d = 0; d < 10; ++d) {
    small.push_back({24 * d, 482, 24 * d + 24, 510});
    large.push_back(d < 5 ? vl::Rect{304 + 40 * d, 240, 344 + 40 * d, 287}
                          : vl::Rect{304 + 40 * (d - 5), 288, 344 + 40 * (d - 5), 336});
  }
  struct Row {
    const char* name;
    const Canvas* sheet;
    std::vector<vl::Rect> cells;
    int first;  // the digit in the first cell
  };
  const Row rows[] = {
      {"rules 1-5", &rules, {std::begin(vl::kRulesDigitRects), std::end(vl::kRulesDigitRects)}, 1},
      {"music 0-9", &bgm, {std::begin(vl::kMusicDigitRects), std::end(vl::kMusicDigitRects)}, 0},
      {"console small 0-9", &console, small, 0},
      {"console large 0-9", &console, large, 0},
  };
  for (const Row& row : rows) {
    int tallest = 0;
    for (const vl::Rect& r : row.cells) tallest = std::max(tallest, InkExtent(*row.sheet, r).height);
    EXPECT_GE(tallest, (row.cells[0].bottom - row.cells[0].top) / 2) << row.name;
    for (size_t i = 0; i < row.cells.size(); ++i) {
      InkBox ink = InkExtent(*row.sheet, row.cells[i]);
      EXPECT_GE(ink.height, tallest - 2) << row.name << ", digit " << row.first + int(i);
      EXPECT_GE(ink.width, 3) << row.name << ", digit " << row.first + int(i);
    }
  }
  ReleaseLabelFonts();
}

}  // namespace
