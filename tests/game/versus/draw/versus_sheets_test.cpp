// The versus sheets carry every rectangle of the tables the screens read: each face, card,
// name plate, stage picture and music plate holds its own words. The sheets are kept in the
// build folder for a person to look at.
#include "tools/sampledata/versus_sheets.h"

#include <gtest/gtest.h>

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

}  // namespace
