// The story screens drawn on the offscreen device with the labelled sample sheets and read
// back, at 640, 800 and 1024 wide where the layout scales. Every picture is kept in the build
// folder for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/graphics.h"
#include "engine/renderstate.h"
#include "engine/shaders.h"
#include "engine/texture_slots.h"
#include "game/versus/versus_layout.h"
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
        {1, sampledata::PictureForEntry("Texture\\Title\\Title_01.dds")},
        {10, sampledata::StorySheetDds(sampledata::DrawStoryCardSheet({"Stage one", "Stage two"}))},
        {11, sampledata::StorySheetDds(sampledata::DrawStoryCellSheet("Velisse", {}))},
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
    ASSERT_NE(CreateTextCache(1024, 1024, "黑体", 22), false);
    ASSERT_NE(CreateRenderTarget(1024, 1024, GetBackBufferFormat(), 0), nullptr);
    ASSERT_NE(CreateRenderTarget(1024, 1024, GetBackBufferFormat(), 1), nullptr);
    w_ = w;
  }
  static void Close() {
    ReleaseRenderTarget(0);
    ReleaseRenderTarget(1);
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
  void TearDown() override {
    *GetGameState() = saved_;
    FreeStoryData(&g_StoryData);
  }

  static char** Lines(std::initializer_list<const char*> lines) {
    char** out = static_cast<char**>(std::calloc(lines.size(), sizeof(char*)));
    int i = 0;
    for (const char* l : lines) out[i++] = strdup(l);
    return out;
  }
  // Pixels of two screens that differ inside a rectangle of the layout.
  int Differing(const std::vector<Rgb>& a, const std::vector<Rgb>& b, float l, float t, float r, float bt) const {
    const int h = w_ * 3 / 4;
    int n = 0;
    for (int y = int(t * s_); y < int(bt * s_) && y < h; ++y)
      for (int x = int(l * s_); x < int(r * s_) && x < w_; ++x) {
        const Rgb p = a[size_t(y) * w_ + x], q = b[size_t(y) * w_ + x];
        n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30;
      }
    return n;
  }
  std::vector<Rgb> Whole() const { return Read(0, 0, w_, w_ * 3 / 4); }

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

TEST_F(StoryDraw, PrologueLineOutsideTheWindowIsNotDrawn) {
  for (int w : {640, 800, 1024}) {
    SCOPED_TRACE(w);
    Width(w);
    g_StoryScene.State = kStoryPrologueState;
    g_StoryScene.SubState = 1;
    g_StoryScene.FadeAlpha = g_StoryScene.PanelAlpha = 255;
    // Line 0's top at 170: on the screen, and 4 layout pixels above the window's top (174).
    g_StoryScene.PhaseMs = 15357;
    auto draw = [] {
      Clear();
      DrawStoryBackground(255);
      DrawStoryPrologue();
    };
    draw();
    const std::vector<Rgb> bare = Whole();
    g_StoryData.PrologueCount = 2;
    g_StoryData.Prologue = Lines({"WWWWWWWWWWWWWWWWWWWW", "The second line"});
    draw();  // the lines are cached on this frame and drawn from the next
    draw();
    draw();
    Save("prologue");
    const std::vector<Rgb> lines = Whole();
    EXPECT_EQ(Differing(bare, lines, 300, 0, 724, 173.5f), 0) << "above the window";
    EXPECT_GT(Differing(bare, lines, 300, 176, 724, 192), 20) << "inside the window";
    EXPECT_GT(Differing(bare, lines, 300, 198, 724, 222), 20) << "the second line";
    FreeStoryData(&g_StoryData);
  }
}

TEST_F(StoryDraw, PrologueClosingPictureAndCaption) {
  g_StoryScene.State = kStoryPrologueState;
  g_StoryScene.SubState = 6;
  g_StoryScene.FadeAlpha = g_StoryScene.PanelAlpha = 255;
  Clear();
  DrawStoryBackground(255);
  DrawStoryPrologue();
  Save("prologue_closing");
  EXPECT_TRUE(Near(AtLayout(380, 700), 0xFF203060)) << "the prologue caption";
}

TEST_F(StoryDraw, IntroCardTitleCellAndCardCell) {
  for (int w : {640, 1024}) {
    SCOPED_TRACE(w);
    Width(w);
    g_StoryData.StageCount = 14;
    g_StoryData.Stages = static_cast<StoryStage*>(std::calloc(14, sizeof(StoryStage)));
    g_StoryData.Stages[1].cardCell = 2;
    g_StoryData.Stages[13].cardCell = 9;  // past the sheet's cells
    g_StoryData.CurrentStage = 1;
    g_StoryScene.State = kStoryIntroCard;
    g_StoryScene.PanelAlpha = 255;
    Clear();
    DrawStoryIntroCard();
    Save("intro_card");
    EXPECT_TRUE(Near(AtLayout(900, 100), 0xFF101828)) << "the card background";
    EXPECT_TRUE(Near(AtLayout(396, 262), 0xFF204050)) << "stage 1's title cell";
    EXPECT_TRUE(Near(AtLayout(8, 376), 0xFF205080)) << "card cell 2";
    EXPECT_TRUE(Near(AtLayout(1012, 470), 0xFF205080));
    // A fourteenth stage has no title cell, and a card cell past the sheet shows nothing.
    g_StoryData.CurrentStage = 13;
    Clear();
    DrawStoryIntroCard();
    // (The sheet's background holds cells 0-5 where the card's pieces go: a board of the
    // story's stage tiles.)
    EXPECT_TRUE(Near(AtLayout(396, 262), 0xFF402050));
    EXPECT_FALSE(Near(AtLayout(8, 376), 0xFF205080));
    FreeStoryData(&g_StoryData);
  }
}

// The first row from the top, in the box's middle column, that is not black.
int BoxTop(int x) {
  std::vector<uint8_t> p(size_t(480) * 4);
  EXPECT_TRUE(plat::gfx::ReadPixels(x, 0, 1, 480, p.data()));
  for (int y = 0; y < 480; ++y)
    if (p[size_t(y) * 4] + p[size_t(y) * 4 + 1] + p[size_t(y) * 4 + 2] > 30) return y;
  return -1;
}

TEST_F(StoryDraw, PauseAndContinueMenusAndTheConfirmation) {
  StoryScene& sc = g_StoryScene;
  sc.Paused = 1;
  sc.FadeMs = 200;
  sc.State = kStoryBattle;
  Clear();
  DrawStoryMenu();
  Save("menu_pause");
  const int three = BoxTop(320 - 88 + 40);
  sc.State = kStoryBattleEnd;
  Clear();
  DrawStoryMenu();
  Save("menu_continue");
  const int two = BoxTop(320 - 88 + 40);
  // 240 - 8 - 34.5 and 240 - 8 - 23: the two-row box's top sits 11.5 pixels lower.
  // (The top piece's first row is its dark edge.)
  EXPECT_NEAR(three, 198.5, 1.0);
  EXPECT_NEAR(two - three, 11.5, 1.0);
  // The confirmation from 300 ms on, its cursor on no (row 2).
  sc.SelectStep = 1;
  sc.ConfirmCursor = 2;
  sc.FadeMs = 460;
  Clear();
  DrawStoryMenu();
  Save("menu_confirm");
  EXPECT_EQ(BoxTop(320 - 88 + 40), three);
  const int row2 = 240 + 23 / 2 + 11;
  EXPECT_GT(CountLayout(232 / 0.625f, (row2 - 8) / 0.625f, 258 / 0.625f, (row2 + 8) / 0.625f, 0xFFFFE300, 30), 20);
  EXPECT_EQ(CountLayout(232 / 0.625f, (row2 - 31) / 0.625f, 258 / 0.625f, (row2 - 15) / 0.625f, 0xFFFFE300, 30), 0);
  // A confirmed action fades to black: the veil alone.
  sc.SubState = 1;
  sc.FadeAlpha = 128;
  Clear(0xFF808080);
  DrawStoryMenu();
  EXPECT_TRUE(Near(AtLayout(512, 384), 0xFF404040, 8));
  // Outside the battle states or unpaused, nothing.
  sc.SubState = 0;
  sc.Paused = 0;
  Clear(0xFF808080);
  DrawStoryMenu();
  EXPECT_TRUE(Near(AtLayout(512, 384), 0xFF808080, 4));
}

TEST_F(StoryDraw, EndingWithOneSnapshotAndTheUnlockNotice) {
  for (int w : {640, 1024}) {
    SCOPED_TRACE(w);
    Width(w);
    // The battle's snapshot: a red frame copied into cell 0.
    Clear(0xFFC02020);
    const sl::Rect cell0 = sl::SnapshotCell(0);
    ASSERT_TRUE(BlitRenderTarget(nullptr, &cell0, 1));
    StoryScene& sc = g_StoryScene;
    sc.State = kStoryEndingState;
    sc.SubState = 1;
    sc.FadeAlpha = sc.EndingAlpha = 255;
    sc.PhaseMs = 5000;
    g_StoryData.EndingCount = 2;
    g_StoryData.Ending = Lines({"The end of the story.", "全剧终"});
    auto draw = [] {
      Clear();
      DrawStoryBackground(g_StoryScene.FadeAlpha);
      DrawStoryEnding();
    };
    draw();
    draw();
    Save("ending_snapshot");
    EXPECT_TRUE(Near(AtLayout(60, 250), 0xFFC02020)) << "the snapshot";
    EXPECT_TRUE(Near(AtLayout(450, 540), 0xFFC02020));
    EXPECT_TRUE(Near(AtLayout(51, 400), 0xFFFFFFFF)) << "the white frame";
    // Half way into its fade: the snapshot over the white frame.
    sc.PhaseMs = 160;
    draw();
    EXPECT_TRUE(Near(AtLayout(60, 250), Over(0xFFC02020, 127, 0xFFFFFFFF), 16));

    // The notice after a first clear; none after a second clear of the same story.
    sc.SubState = 6;
    sc.PanelAlpha = 255;
    sc.EndingAlpha = 0;
    sc.StoryIndex = 1;
    GetGameState()->UnlockFlags = 0x2;
    draw();
    draw();
    const std::vector<Rgb> none = Whole();
    GetGameState()->UnlockFlags = 0;
    draw();
    draw();
    Save("ending_notice");
    EXPECT_GT(Differing(none, Whole(), 312, 300, 712, 468), 2000) << "the notice's panel in the middle";
    FreeStoryData(&g_StoryData);
  }
}

TEST(StoryUnlockNotice, TextByTheClearItFollows) {
  EXPECT_NE(std::strstr(StoryUnlockNotice(0, 3), "Tobble"), nullptr);
  EXPECT_NE(std::strstr(StoryUnlockNotice(0x1, 8), "Caddrel"), nullptr);
  EXPECT_NE(std::strstr(StoryUnlockNotice(0x101, 9), "Skrell"), nullptr);
  EXPECT_STREQ(StoryUnlockNotice(0x8, 3), "");
  EXPECT_STREQ(StoryUnlockNotice(0x101, 8), "");
}

}  // namespace
