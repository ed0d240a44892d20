// The event overlay drawn on the offscreen device with the sample console and shared sheets,
// read back: the text box with its face, plate and frame, a face past the table, the box kept
// while faces change, the rules panel, the colour fade, the filter and the veil. Pictures are
// kept in the build folder for a person to look at.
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
#include "engine/textreader.h"
#include "game/settings/settings.h"
#include "game/solo/story_scene.h"
#include "platform/gfx/gfx.h"
#include "platform/os/window.h"
#include "support/core_scratch.h"
#include "tools/sampledata/dataset/dataset.h"
#include "tools/sampledata/dataset_canvas.h"
#include "tools/sampledata/png_writer.h"

namespace {

struct Rgb {
  int r, g, b;
};

// True only when red, green and blue each lie strictly within tolerance of the packed colour; the
// alpha byte is ignored.
bool Near(Rgb p, uint32_t argb, int tolerance = 24) {
  const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return std::abs(p.r - r) < tolerance && std::abs(p.g - g) < tolerance && std::abs(p.b - b) < tolerance;
}

// Fills of the console sheet (tools/sampledata/console_sheet.cpp).
constexpr uint32_t kPortrait5 = 0xFFA06040;
constexpr uint32_t kFacePlate = 0xFF283040;
constexpr uint32_t kGround = 0xFF808080;
// The text band: black at alpha 0xC4 over the ground.
constexpr uint32_t kBandOverGround = 0xFF1F1F1F;

// The window, device, two sheets, glyph cache and render target 0 are made once for the whole
// suite; only the story globals are reset for each test.
class StoryOverlay : public ::testing::Test {
 protected:
  static constexpr int kW = 640, kH = 480;
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(app_.CreateMainWindow(nullptr, "story overlay test", kW, kH, 101, plat::DefaultWindowProc));
    ASSERT_TRUE(InitGraphics(&app_, 32, 1, 0));
    vorn_test::ScratchFolder scratch;
    const struct {
      uint16_t slot;
      const char* name;
    } sheets[] = {{19, "Console_01"}, {6, "Select_07"}};
    // Each sheet is written out as a .dds file, then loaded into slot 19 or 6.
    for (const auto& s : sheets) {
      const std::string file = std::string(s.name) + ".dds";
      ASSERT_TRUE(vorn_test::ScratchFolder::Write(
          file, sampledata::PictureForEntry(std::string("Texture\\Battle\\") + s.name + ".dds")));
      ASSERT_TRUE(LoadTextureFromFile(file.c_str(), s.slot)) << s.name;
    }
    sampledata::ReleaseLabelFonts();
    // The bool keeps only whether a cache came back; the text check in the first test runs only
    // when it did.
    textCache_ = CreateTextCache(1024, 1024, "黑体", 22);
    ASSERT_NE(CreateRenderTarget(1024, 1024, GetBackBufferFormat(), 0), nullptr);
    std::filesystem::create_directories(STORY_SHOT_DIR);
  }
  static void TearDownTestSuite() {
    ReleaseRenderTarget(0);
    ReleaseAllTextures();
    ShutdownGraphics();
    plat::DestroyMainWindow();
  }

  void SetUp() override {
    // Frees the previous test's story data and zeroes the scene, so no test sees another's script
    // or scene values.
    FreeStoryData(&g_StoryData);
    g_StoryScene = StoryScene{};
    GetSettings()->Resolution = 0;
  }
  void TearDown() override { FreeStoryData(&g_StoryData); }

  // One stage whose script is `text`, the cursor on command `index`.
  static void Script(const std::string& text, int index) {
    g_StoryData.StageCount = 1;
    g_StoryData.Stages = static_cast<StoryStage*>(std::calloc(1, sizeof(StoryStage)));
    StoryStage& st = g_StoryData.Stages[0];
    st.castCount = 1;
    st.Cast = static_cast<StageCharaEntry*>(std::calloc(1, sizeof(StageCharaEntry)));
    const std::string entry = text + "\n";
    CTextReader reader;
    reader.SetText(entry.data(), int(entry.size()));
    ASSERT_TRUE(ReadStoryScript(&reader, &g_StoryData));
    // The stage spans every command that was parsed, and the scene is put into the events run so
    // the overlay draws for command index.
    st.CommandEnd = uint16_t(g_StoryData.CommandCount);
    g_StoryData.NextCommand = uint16_t(index);
    g_StoryScene.State = kStoryEventsBefore;
    g_StoryScene.SubState = kEventsRun;
  }

  static void Draw(uint32_t ground = kGround) {
    // Clear to the ground, copy render target 0 over it, then draw the overlay last so it lies on
    // top.
    plat::gfx::ClearTarget(0, nullptr, plat::gfx::kClearTarget | plat::gfx::kClearZBuffer, ground, 1.0f, 0);
    BlitRenderTarget(nullptr, nullptr, 0);  // the battle view's copy of its frame
    DrawStoryEventOverlay();
  }
  static std::vector<Rgb> Read(int x, int y, int w, int h) {
    // ReadPixels fills four bytes per pixel; the first three become red, green and blue, and the
    // fourth is dropped.
    std::vector<uint8_t> p(size_t(w) * h * 4);
    EXPECT_TRUE(plat::gfx::ReadPixels(x, y, w, h, p.data()));
    std::vector<Rgb> out;
    for (size_t i = 0; i < p.size(); i += 4) out.push_back({p[i], p[i + 1], p[i + 2]});
    return out;
  }
  static Rgb At(int x, int y) { return Read(x, y, 1, 1)[0]; }
  // Counts matching pixels in the half-open rectangle [l, r) x [t, b); the arrow check's (568,
  // 440)-(600, 472) covers 32 x 32 = 1024 pixels.
  static int Count(int l, int t, int r, int b, uint32_t argb, int tolerance = 24) {
    int n = 0;
    for (const Rgb& p : Read(l, t, r - l, b - t)) n += Near(p, argb, tolerance);
    return n;
  }
  static void Save(const std::string& name) {
    std::vector<uint8_t> p(size_t(kW) * kH * 4);
    ASSERT_TRUE(plat::gfx::ReadPixels(0, 0, kW, kH, p.data()));
    std::vector<uint32_t> argb(size_t(kW) * kH);
    for (size_t i = 0; i < argb.size(); ++i)
      argb[i] = 0xFF000000u | uint32_t(p[i * 4]) << 16 | uint32_t(p[i * 4 + 1]) << 8 | p[i * 4 + 2];
    sampledata::WriteBytesToFile(std::string(STORY_SHOT_DIR) + "/" + name, sampledata::EncodePng(kW, kH, argb.data()));
  }

  // The face's 120-pixel square at (8, 352) on a 480-high screen.
  static int FaceCount(uint32_t argb) { return Count(14, 358, 122, 466, argb); }

  static CApplication app_;
  static bool textCache_;
};
CApplication StoryOverlay::app_;
bool StoryOverlay::textCache_ = false;

TEST_F(StoryOverlay, TextBoxShowsTheBandTheArrowAndTheFaceOnItsPlate) {
  Script("TextOut(300, 560, 5, \"Then come at me!\") BattleStart", 0);
  Draw();
  Save("text_box.png");
  // Row 476 lies in the band, row 300 above the box's gradient, and row 360 inside that gradient.
  EXPECT_TRUE(Near(At(320, 476), kBandOverGround)) << "the dark band along the bottom";
  EXPECT_TRUE(Near(At(320, 300), kGround)) << "above the gradient the view shows";
  const Rgb ramp = At(320, 360);
  EXPECT_GT(ramp.r, 0x40) << "the gradient starts clear";
  EXPECT_GT(Count(568, 440, 600, 472, 0xFFF0F0F0), 20) << "the continue arrow";
  // The inset square (14, 358)-(122, 466) holds 108 x 108 = 11664 pixels, so a count over 4000
  // means the cell fills much of it.
  EXPECT_GT(FaceCount(kPortrait5), 4000) << "face 5 is portrait cell 5";
  if (textCache_) {
    // The script's y of 560 scaled by 0.625 is 350, which falls inside rows 340 to 380.
    EXPECT_GT(Count(300, 340, 560, 380, 0xFFFFFFFF, 40), 20) << "white text at (x, y * s)";
  }
}

TEST_F(StoryOverlay, AFacePastTheTableShowsPlateAndFrameOnly) {
  // Face 17 lies past the portrait table, so no portrait-5 colour may appear, while the plate's
  // colour fills the square.
  Script("TextOut(300, 560, 17, \"(no face)\") BattleStart", 0);
  Draw();
  Save("no_face.png");
  EXPECT_EQ(FaceCount(kPortrait5), 0);
  EXPECT_GT(FaceCount(kFacePlate), 4000) << "the plate shows through";
}

TEST_F(StoryOverlay, TheTextBoxStaysWhileAFaceChangesAndGoesAfter) {
  // The cursor starts on ChangeFace (command 1), yet the box of the TextOut before it must still
  // be drawn.
  Script("TextOut(300, 560, 5, \"a\") ChangeFace(0, 1, 1, 1) Wait(1) BattleStart", 1);
  Draw();
  EXPECT_TRUE(Near(At(320, 476), kBandOverGround)) << "the text before the face change";
  EXPECT_GT(FaceCount(kPortrait5), 4000);
  // Moving the cursor to Wait(1) must remove the box, leaving the ground at row 476.
  g_StoryData.NextCommand = 2;
  Draw();
  EXPECT_TRUE(Near(At(320, 476), kGround)) << "a wait shows no box";
}

TEST_F(StoryOverlay, RulesPanelDarkensAndFramesVeilAndColourFadeCoverAll) {
  Script("BattleStart", 0);
  g_StoryScene.SubState = kEventsRules;
  g_StoryScene.PanelAlpha = 128;
  Draw();
  Save("rules_panel.png");
  const Rgb dark = At(20, 20);
  // With PanelAlpha 128 the view keeps (255 - 128) / 255 of itself: 0x80 x 127 / 255 = 63, allowed
  // within 6.
  EXPECT_NEAR(dark.r, 0x80 * 127 / 255, 6) << "black at the panel alpha over the view";
  // The frame box's pieces, fully opaque from alpha 128, about (374, 190)-(652, 580) x 0.625.
  int framed = 0;
  // Inside the scaled box of about (234, 119)-(408, 363), pixels unlike the darkened ground 0x40
  // are counted as frame.
  for (const Rgb& p : Read(240, 125, 160, 240)) framed += !Near(p, 0xFF404040, 10);
  EXPECT_GT(framed, 2000);

  g_StoryScene.PanelAlpha = 0;
  // Red 200 is 0xC8, and green and blue stay 0 from the reset scene, so the full level gives
  // 0xC80000.
  g_StoryScene.ColorLevel = 1.0f;
  g_StoryScene.Red = 200;
  Draw();
  EXPECT_TRUE(Near(At(320, 240), 0xFFC80000)) << "the fade colour at full level";
  g_StoryScene.ColorLevel = 0.0f;
  // With the colour level back at 0 and the veil fully opaque, both the centre and a corner must
  // read black.
  g_StoryScene.FadeAlpha = 255;
  Draw();
  EXPECT_TRUE(Near(At(320, 240), 0xFF000000));
  EXPECT_TRUE(Near(At(5, 475), 0xFF000000));
}

TEST_F(StoryOverlay, FiltersRedrawTheFrameFromTheRenderTarget) {
  // Wait(1) draws no text box, so with no filter the centre stays the blue ground.
  Script("Wait(1) BattleStart", 0);
  const uint32_t blue = 0xFF2040E0;
  Draw(blue);
  EXPECT_TRUE(Near(At(320, 240), blue));
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    g_StoryScene.FilterMode = mode;
    Draw(blue);
    const Rgb p = At(320, 240);
    // Mode 2 must keep red and blue within 12 of each other, mode 1 must keep red at least blue,
    // and both must move the pixel off the blue.
    if (mode == 2) {
      EXPECT_LT(std::abs(p.r - p.b), 12) << "grey";
    } else {
      EXPECT_GE(p.r, p.b) << "warm";
    }
    EXPECT_FALSE(Near(p, blue, 12));
  }
  Save("filter_monochrome.png");
}

}  // namespace
