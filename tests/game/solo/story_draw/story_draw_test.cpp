// The story screens drawn on the offscreen device with the labelled sample sheets and read
// back, at 640, 800 and 1024 wide where the layout scales. Every picture is kept in the build
// folder for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/graphics.h"
#include "engine/renderstate.h"
#include "engine/shaders.h"
#include "engine/texture_slots.h"
#include "game/fighter/chara_data.h"
#include "game/settings/settings.h"
#include "game/shell/options.h"
#include "game/shell/unity.h"
#include "game/solo/story_draw.h"
#include "game/solo/story_layout.h"
#include "game/solo/story_scene.h"
#include "platform/gfx/gfx.h"
#include "platform/os/window.h"
#include "support/core_scratch.h"
#include "tools/sampledata/dataset/dataset.h"
#include "tools/sampledata/dataset_canvas.h"
#include "tools/sampledata/png_writer.h"
#include "tools/sampledata/story_sheets.h"

namespace {

namespace sl = story_layout;

struct Rgb {
  int r, g, b;
};

bool Near(Rgb p, uint32_t argb, int tolerance = 24) {
  const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return std::abs(p.r - r) < tolerance && std::abs(p.g - g) < tolerance && std::abs(p.b - b) < tolerance;
}

// Colour `top` at alpha a over `under`.
uint32_t Over(uint32_t top, int a, uint32_t under) {
  auto ch = [&](int shift) {
    const int t = (top >> shift) & 0xFF, u = (under >> shift) & 0xFF;
    return uint32_t((t * a + u * (255 - a)) / 255) << shift;
  };
  return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

// Fills of the story sheets (tools/sampledata/story_sheets.cpp).
constexpr uint32_t kFrameGround = 0xFF142038;
constexpr uint32_t kTitlePlate = 0xFF204080;
constexpr uint32_t kCaption = 0xFF304050;
constexpr uint32_t kNamePlate = 0xFF605020;
constexpr uint32_t kArrow = 0xFFE0C040;
constexpr uint32_t kIconFills[6] = {0xFF8040A0, 0xFF4080A0, 0xFFA06040, 0xFF40A060, 0xFF806020, 0xFF205080};
constexpr uint32_t kPicture0 = 0xFF101010 | (0xFF8040A0 & 0x007F7F7F);

class StoryDraw : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::vector<std::string> icons;
    for (int p = 0; p < sl::kPortraitCount; ++p) icons.push_back("P" + std::to_string(p));
    sheets_ = {
        {8, sampledata::StorySheetDds(sampledata::DrawStorySelectFrameSheet())},
        {9, sampledata::StorySheetDds(sampledata::DrawStorySelectSheet(0, "Velisse", icons))},
        {17, sampledata::PictureForEntry("Texture\\Battle\\Select_02.dds")},
        {18, sampledata::PictureForEntry("Texture\\Battle\\Select_03.dds")},
        {19, sampledata::PictureForEntry("Texture\\Battle\\Console_01.dds")},
        {6, sampledata::PictureForEntry("Texture\\Battle\\Select_07.dds")},
    };
    sampledata::ReleaseLabelFonts();
    std::filesystem::create_directories(STORY_SHOT_DIR);
    Open(640);
  }
  static void TearDownTestSuite() { Close(); }

  // The window and device at one width, with the sheets loaded. The offscreen driver keeps
  // a window's first size, so each width gets a window of its own.
  static void Open(int w) {
    ASSERT_TRUE(app_.CreateMainWindow(nullptr, "story draw test", w, w * 3 / 4, 101, plat::DefaultWindowProc));
    ASSERT_TRUE(InitGraphics(&app_, 32, 1, 0));
    vorn_test::ScratchFolder scratch;
    for (const auto& s : sheets_) {
      const std::string file = "sheet" + std::to_string(s.first) + ".dds";
      ASSERT_TRUE(vorn_test::ScratchFolder::Write(file, s.second));
      ASSERT_TRUE(LoadTextureFromFile(file.c_str(), s.first)) << s.first;
    }
    w_ = w;
  }
  static void Close() {
    ReleaseAllTextures();
    ShutdownGraphics();
    plat::DestroyMainWindow();
  }

  void SetUp() override {
    GameState* gs = GetGameState();
    saved_ = *gs;
    for (int i = 0; i < 10; ++i) defs_[i].PortraitIndex = uint8_t(i);
    gs->CharaTable = defs_;
    gs->CharaCount = 10;
    gs->StoryCount = 8;
    g_StoryScene = StoryScene{};
    Width(640);
  }
  void TearDown() override { *GetGameState() = saved_; }

  // The screen at one of the three widths the layout knows.
  void Width(int w) {
    if (w != w_) {
      Close();
      Open(w);
    }
    GetSettings()->Resolution = w == 640 ? 0 : w == 800 ? 1 : 2;
    s_ = sl::ScreenScale(w);
  }
  static void Clear(uint32_t argb = 0xFF000000) {
    plat::gfx::ClearTarget(0, nullptr, plat::gfx::kClearTarget | plat::gfx::kClearZBuffer | plat::gfx::kClearStencil,
                           argb, 1.0f, 0);
  }
  static std::vector<Rgb> Read(int x, int y, int w, int h) {
    std::vector<uint8_t> p(size_t(w) * h * 4);
    EXPECT_TRUE(plat::gfx::ReadPixels(x, y, w, h, p.data()));
    std::vector<Rgb> out;
    for (size_t i = 0; i < p.size(); i += 4) out.push_back({p[i], p[i + 1], p[i + 2]});
    return out;
  }
  // A point of the 1024 x 768 layout on the screen.
  Rgb AtLayout(float x, float y) const { return Read(int(x * s_), int(y * s_), 1, 1)[0]; }
  // Pixels near the colour inside a rectangle of the layout.
  int CountLayout(float l, float t, float r, float b, uint32_t argb, int tolerance = 24) const {
    const int x0 = int(l * s_), y0 = int(t * s_), x1 = int(r * s_), y1 = int(b * s_);
    int n = 0;
    for (const Rgb& p : Read(x0, y0, x1 - x0, y1 - y0)) n += Near(p, argb, tolerance);
    return n;
  }
  void Save(const std::string& name) const {
    const int h = w_ * 3 / 4;
    std::vector<uint8_t> p(size_t(w_) * h * 4);
    ASSERT_TRUE(plat::gfx::ReadPixels(0, 0, w_, h, p.data()));
    std::vector<uint32_t> argb(size_t(w_) * h);
    for (size_t i = 0; i < argb.size(); ++i)
      argb[i] = 0xFF000000u | uint32_t(p[i * 4]) << 16 | uint32_t(p[i * 4 + 1]) << 8 | p[i * 4 + 2];
    sampledata::WriteBytesToFile(std::string(STORY_SHOT_DIR) + "/" + name + "_" + std::to_string(w_) + ".png",
                                 sampledata::EncodePng(w_, h, argb.data()));
  }

  static void DrawSelect(uint8_t subState, int32_t step, float timer, int cursor) {
    static const uint8_t kIds[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    Clear();
    DrawStoryBackground(255);
    DrawStorySelect(sl::SelectView{subState, step, timer, 255, 255, true, false}, kIds, 8, cursor);
  }

  static CApplication app_;
  static int w_;
  static std::vector<std::pair<uint16_t, std::string>> sheets_;
  GameState saved_;
  CCharaData defs_[10];
  float s_ = 0.625f;
};
CApplication StoryDraw::app_;
int StoryDraw::w_ = 640;
std::vector<std::pair<uint16_t, std::string>> StoryDraw::sheets_;

TEST_F(StoryDraw, SelectAtRestAtEachWidth) {
  for (int w : {640, 800, 1024}) {
    SCOPED_TRACE(w);
    Width(w);
    DrawSelect(2, 0, 0.25f, 0);
    Save("select_rest");
    // The zoomed picture at three quarters over the frame sheet; the picture itself from 354.
    EXPECT_TRUE(Near(AtLayout(10, 200), Over(kPicture0, 191, kFrameGround)));
    EXPECT_TRUE(Near(AtLayout(362, 200), kPicture0));
    EXPECT_TRUE(Near(AtLayout(38, 84), kTitlePlate));
    EXPECT_TRUE(Near(AtLayout(38, 738), kCaption));
    // The name plate ends at 1008: 787.5 at 800 wide.
    EXPECT_TRUE(Near(AtLayout(1003, 738), kNamePlate));
    EXPECT_FALSE(Near(AtLayout(1013, 738), kNamePlate));
    // Story 0's icon in the centre (467.8, 509.4) with both arrows beside it; story 1's next.
    EXPECT_TRUE(Near(AtLayout(473, 635), kIconFills[0]));
    EXPECT_GT(CountLayout(430, 560, 458, 594, kArrow), 0);
    EXPECT_GT(CountLayout(574, 560, 602, 594, kArrow), 0);
    EXPECT_TRUE(Near(AtLayout(620, 648), kIconFills[1]));
    // The last story wraps round to the left of the first.
    EXPECT_TRUE(Near(AtLayout(328, 602), kIconFills[7 % 6]));
  }
}

TEST_F(StoryDraw, SelectMidScrollHidesTheScrollsOwnArrow) {
  for (int w : {640, 1024}) {
    SCOPED_TRACE(w);
    Width(w);
    DrawSelect(2, 1, 0.375f, 0);
    Save("select_scroll");
    // The centre icon half a place back along the arc (394.9, 495.2); left asked for the next
    // story, so only the right arrow shows.
    EXPECT_TRUE(Near(AtLayout(400, 622), kIconFills[0]));
    EXPECT_EQ(CountLayout(356, 545, 386, 582, kArrow), 0);
    EXPECT_GT(CountLayout(500, 545, 530, 582, kArrow), 0);
    // The caption half way out: its right edge at 424 - 250.
    EXPECT_TRUE(Near(AtLayout(166, 628), kCaption, 12));
    EXPECT_FALSE(Near(AtLayout(184, 628), kCaption, 12));
    // The title plate stays while choosing.
    EXPECT_TRUE(Near(AtLayout(38, 84), kTitlePlate));
  }
}

}  // namespace
