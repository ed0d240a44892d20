#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/pack.h"
#include "engine/texture.h"
#include "platform/os/os.h"
#include "support/image_gl_fixture.h"
#include "tools/sampledata/dds_writer.h"
#include "tools/sampledata/pack_writer.h"
#include "tools/sampledata/png_writer.h"

namespace gfx = plat::gfx;

namespace {

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kYellow = 0xFFFF00, kBlack = 0;
constexpr uint32_t kBackground = 0x204060;
// One colour all over, for the tests of which pixels a sprite covers: its edges then do not
// depend on where the sampler lands.
constexpr uint32_t kSolid = 0xC0C040;

// 100 x 60: red top-left, blue top-right, white bottom-left, yellow bottom-right.
std::vector<uint32_t> Quadrants() {
  std::vector<uint32_t> px(100 * 60);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x)
      px[y * 100 + x] = 0xFF000000u | (y < 30 ? (x < 50 ? kRed : kBlue) : (x < 50 ? kWhite : kYellow));
  return px;
}

std::vector<std::string> g_boxes;
void CatchBox(const char* text, const char* caption) {
  g_boxes.push_back(std::string(text) + "|" + caption);
}

class TextureTest : public vorn_test::ImageGlTest {
 protected:
  static void SetUpTestSuite() {
    ImageGlTest::SetUpTestSuite();
    EnterScratchFolder("vorn_texture_");
    std::vector<uint32_t> q = Quadrants();
    ASSERT_TRUE(plat::CreateFolder("Pic"));
    ASSERT_TRUE(sampledata::WriteBytesToFile("Pic/quad.png", sampledata::EncodePng(100, 60, q.data())));
    std::vector<uint32_t> solid(20 * 10, 0xFF000000u | kSolid);
    ASSERT_TRUE(sampledata::WriteBytesToFile("Pic/solid.png", sampledata::EncodePng(20, 10, solid.data())));
  }

  void SetUp() override {
    ImageGlTest::SetUp();
    ClearTo(0xFF000000u | kBackground);
    g_boxes.clear();
    plat::SetMessageBoxHook(CatchBox);
  }
  void TearDown() override { plat::SetMessageBoxHook(nullptr); }

  // Checks a table of (x, y) -> colour on the back buffer.
  struct Probe {
    int x, y;
    uint32_t rgb;
  };
  static void Expect(std::initializer_list<Probe> probes, const char* what) {
    for (const Probe& p : probes) EXPECT_EQ(Rgb(p.x, p.y), p.rgb) << what << " at (" << p.x << ", " << p.y << ")";
  }
};

}  // namespace

TEST_F(TextureTest, OddPictureLoadsAsPowerOfTwoAndMapsWhole) {
  CTexture tex;
  ASSERT_TRUE(tex.LoadFromFile("pic\\QUAD.png"));  // any case, backslashes
  EXPECT_STREQ(tex.GetPath(), "pic\\QUAD.png");
  EXPECT_EQ(tex.GetWidth(), 100u);
  EXPECT_EQ(tex.GetHeight(), 60u);
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(gfx::TextureLevelSize(tex.GetD3DTexture(), 0, &w, &h));
  EXPECT_EQ(w, 128u);
  EXPECT_EQ(h, 64u);
  EXPECT_EQ(gfx::TextureLevelCount(tex.GetD3DTexture()), 8u);
  EXPECT_EQ(gfx::TexturePool(tex.GetD3DTexture()), uint32_t(gfx::kPoolManaged));

  // A null rectangle draws the whole picture as a 100 x 60 sprite.
  ASSERT_TRUE(tex.Draw(20, 30, nullptr, 0xFFFFFFFFu, 0));
  Expect({{23, 33, kRed}, {66, 56, kRed}, {74, 33, kBlue}, {117, 56, kBlue},
          {23, 64, kWhite}, {66, 87, kWhite}, {74, 64, kYellow}, {117, 87, kYellow},
          {19, 40, kBackground}, {120, 40, kBackground}, {40, 29, kBackground}, {40, 90, kBackground}},
         "plain");
  CTexture solid;
  ASSERT_TRUE(solid.LoadFromFile("Pic\\solid.png"));
  ASSERT_TRUE(solid.Draw(200, 100, nullptr, 0xFFFFFFFFu, 0));
  Expect({{200, 100, kSolid}, {219, 109, kSolid}, {199, 100, kBackground}, {220, 100, kBackground},
          {200, 99, kBackground}, {200, 110, kBackground}},
         "plain, edges");
}

TEST_F(TextureTest, PackEntriesLoadByContentAndFailuresAreQuietOrReported) {
  std::vector<uint32_t> q = Quadrants();
  std::vector<sampledata::PackSource> entries = {
      {"Texture\\Quad.dds", sampledata::EncodePng(100, 60, q.data())},  // a PNG under a .dds name
      {"Texture\\Broken.png", "\x89PNG\r\n\x1a\n and nothing else"},
  };
  std::string error;
  ASSERT_TRUE(sampledata::WritePack("Pic/test.gdp", entries, &error)) << error;
  CPackFile pack;
  ASSERT_TRUE(pack.Open("Pic\\test.gdp"));
  CTexture tex;
  ASSERT_TRUE(tex.LoadFromPack(&pack, "Texture\\Quad.dds"));
  EXPECT_STREQ(tex.GetPath(), "Texture\\Quad.dds");
  EXPECT_EQ(tex.GetWidth(), 100u);
  tex.Draw(0, 0, nullptr, 0xFFFFFFFFu, 0);
  Expect({{5, 5, kRed}, {95, 55, kYellow}}, "from the pack");
  // A missing entry (names are exact) fails without a message and keeps the texture.
  EXPECT_FALSE(tex.LoadFromPack(&pack, "texture\\quad.dds"));
  EXPECT_NE(tex.GetD3DTexture(), nullptr);
  EXPECT_TRUE(g_boxes.empty());
  // Bytes that do not decode: the load message, and an empty texture.
  EXPECT_FALSE(tex.LoadFromPack(&pack, "Texture\\Broken.png"));
  EXPECT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(tex.GetD3DTexture(), nullptr);
}

TEST_F(TextureTest, SourceRectanglesFlipsAndStretchesPickTheRightPixels) {
  CTexture tex;
  ASSERT_TRUE(tex.LoadFromFile("Pic\\quad.png"));
  const gfx::Rect top{0, 0, 100, 30}, blueQuarter{50, 0, 100, 30};
  // Flipped: blue on the left.
  tex.Draw(0, 0, &top, 0xFFFFFFFFu, 1);
  Expect({{3, 3, kBlue}, {46, 26, kBlue}, {54, 3, kRed}, {96, 26, kRed}, {100, 5, kBackground}, {5, 30, kBackground}},
         "flipped");
  // A part of the picture, 50 x 30 pixels.
  tex.Draw(150, 0, &blueQuarter, 0xFFFFFFFFu, 0);
  Expect({{153, 3, kBlue}, {196, 26, kBlue}, {200, 10, kBackground}, {160, 30, kBackground}}, "source rectangle");
  // Stretched into a destination rectangle; the source only gives the coordinates.
  const gfx::Rect dest{0, 100, 300, 220};
  tex.DrawStretched(&dest, nullptr, 0xFFFFFFFFu, 0);
  Expect({{5, 105, kRed}, {144, 154, kRed}, {156, 105, kBlue}, {294, 154, kBlue},
          {5, 165, kWhite}, {294, 214, kYellow}, {300, 150, kBackground}, {150, 220, kBackground}},
         "stretched");
}

TEST_F(TextureTest, NullDestinationStretchesOverTheClientArea) {
  CTexture tex;
  ASSERT_TRUE(tex.LoadFromFile("Pic\\solid.png"));
  tex.DrawStretched(nullptr, nullptr, 0xFFFFFFFFu, 0);
  Expect({{0, 0, kSolid}, {kWidth - 1, 0, kSolid}, {0, kHeight - 1, kSolid}, {kWidth - 1, kHeight - 1, kSolid}},
         "whole client");
}

TEST_F(TextureTest, ScaledVariantsKeepTheCentreWhenAsked) {
  CTexture tex;
  ASSERT_TRUE(tex.LoadFromFile("Pic\\solid.png"));
  const gfx::Rect red{0, 0, 10, 10};
  // Scale 2 centred at (100, 100) covers (95, 95) .. (115, 115).
  tex.DrawScaled(100, 100, &red, 2.0f, 0xFFFFFFFFu, 0, 1);
  Expect({{95, 95, kSolid}, {114, 114, kSolid}, {94, 100, kBackground}, {115, 100, kBackground},
          {100, 94, kBackground}, {100, 115, kBackground}},
         "scaled about the centre");
  // Not centred: the top-left stays at (20, 20).
  tex.DrawScaled(20, 20, &red, 3.0f, 0xFFFFFFFFu, 0, 0);
  Expect({{20, 20, kSolid}, {49, 49, kSolid}, {19, 20, kBackground}, {50, 49, kBackground}}, "scaled");
  // Per axis: x doubled about the centre, y halved from the top.
  tex.DrawScaledXY(200, 20, &red, 2.0f, 0.5f, 0xFFFFFFFFu, 0, 1, 0);
  Expect({{195, 20, kSolid}, {214, 24, kSolid}, {194, 22, kBackground}, {215, 22, kBackground}, {205, 25, kBackground}},
         "scaled per axis");
}

TEST_F(TextureTest, RotationTurnsClockwiseAboutTheIntegerCentre) {
  CTexture tex;
  ASSERT_TRUE(tex.LoadFromFile("Pic\\quad.png"));
  // The top half, 100 x 30, red left and blue right, turned a quarter about (100, 65):
  // red ends up above the centre, blue below.
  const gfx::Rect top{0, 0, 100, 30};
  tex.DrawRotated(50, 50, &top, 90.0f, 0xFFFFFFFFu, 0);
  Expect({{100, 20, kRed}, {88, 60, kRed}, {100, 70, kBlue}, {112, 110, kBlue},
          {80, 65, kBackground}, {120, 65, kBackground}, {100, 12, kBackground}, {100, 118, kBackground}},
         "rotated");
  ClearTo(0xFF000000u | kBackground);
  // A 5 x 5 rectangle at angle 0 turns about (2, 2) and covers (0, 0) .. (4, 4).
  CTexture solid;
  ASSERT_TRUE(solid.LoadFromFile("Pic\\solid.png"));
  const gfx::Rect five{0, 0, 5, 5};
  solid.DrawRotated(0, 0, &five, 0.0f, 0xFFFFFFFFu, 0);
  Expect({{0, 0, kSolid}, {3, 3, kSolid}, {4, 1, kBackground}, {1, 4, kBackground}}, "integer halves");
  ClearTo(0xFF000000u | kBackground);
  // Scaled by 2, turned half a turn and flipped both ways: the original corner colours
  // come back where they were, at twice the size.
  const gfx::Rect all{0, 0, 100, 60};
  tex.DrawScaledRotated(10, 10, &all, 2.0f, 180.0f, 0xFFFFFFFFu, 1, 1);
  Expect({{14, 14, kRed}, {205, 14, kBlue}, {14, 125, kWhite}, {205, 125, kYellow}, {211, 60, kBackground}},
         "scaled, rotated, flipped");
}

TEST_F(TextureTest, ColourTintsAndDepthDecides) {
  std::vector<uint32_t> white(8 * 8, 0xFFFFFFFFu);
  std::string png = sampledata::EncodePng(8, 8, white.data());
  ASSERT_TRUE(sampledata::WriteBytesToFile("Pic/white.png", png));
  CTexture tex;
  ASSERT_TRUE(tex.LoadFromFile("Pic\\white.png"));
  tex.Draw(0, 0, nullptr, 0xFF00FF00u, 0);
  tex.Draw(10, 0, nullptr, 0xFF808080u, 0);
  EXPECT_EQ(Rgb(4, 4), 0x00FF00u);
  uint32_t grey = Rgb(14, 4);
  EXPECT_NEAR(int(grey >> 16), 0x80, 1);
  EXPECT_NEAR(int(grey & 255), 0x80, 1);

  // Depth: the nearer of two overlapping sprites wins whatever the order.
  gfx::SetRenderState(gfx::kRsZEnable, 1);
  gfx::SetRenderState(gfx::kRsZFunc, gfx::kCmpLess);
  tex.DrawAtDepth(40, 40, 0.5f, nullptr, 0xFFFF0000u, 0);
  tex.DrawAtDepth(44, 44, 0.7f, nullptr, 0xFF0000FFu, 0);  // behind
  tex.DrawScaledAtDepth(60, 60, 0.6f, nullptr, 1.0f, 0xFFFF0000u, 0, 0);
  tex.DrawScaledAtDepth(64, 64, 0.3f, nullptr, 1.0f, 0xFF0000FFu, 0, 0);  // in front
  const gfx::Rect d{80, 80, 88, 88};
  tex.DrawStretchedAtDepth(&d, nullptr, 0.2f, 0xFF00FF00u, 0);
  tex.DrawStretchedAtDepth(&d, nullptr, 0.9f, 0xFFFF0000u, 0);
  Expect({{46, 46, kRed}, {50, 50, kBlue}, {66, 66, kBlue}, {61, 61, kRed}, {84, 84, 0x00FF00}}, "depth");
}

TEST_F(TextureTest, KeyedGreenIsTransparent) {
  std::vector<uint32_t> px(16 * 16, 0xFF0000FFu);
  for (int y = 4; y < 12; ++y)
    for (int x = 4; x < 12; ++x) px[y * 16 + x] = 0xFF00FF00u;
  ASSERT_TRUE(sampledata::WriteBytesToFile("Pic/key.dds", sampledata::EncodeDds(16, 16, sampledata::DdsFormat::kR5G6B5, px.data())));
  CTexture tex;
  ASSERT_TRUE(tex.LoadFromFile("Pic\\key.dds"));
  EnableAlphaBlend();
  ClearTo(0xFFFF0000u);
  tex.Draw(0, 0, nullptr, 0xFFFFFFFFu, 0);
  Expect({{1, 1, kBlue}, {14, 14, kBlue}, {5, 5, kRed}, {10, 10, kRed}}, "keyed");
  // Added onto black, keyed texels add nothing: they are transparent black, not green.
  gfx::SetRenderState(gfx::kRsSrcBlend, gfx::kBlendOne);
  gfx::SetRenderState(gfx::kRsDestBlend, gfx::kBlendOne);
  ClearTo(0xFF000000u);
  tex.Draw(0, 0, nullptr, 0xFFFFFFFFu, 0);
  Expect({{1, 1, kBlue}, {5, 5, kBlack}, {10, 10, kBlack}}, "keyed, added");
}

TEST_F(TextureTest, BillboardDrawsUnlitAndRestoresLighting) {
  CTexture tex;
  ASSERT_TRUE(tex.LoadFromFile("Pic\\quad.png"));
  // With identity view and projection the 2 x 2 quad scaled by 0.5 covers the middle half
  // of the screen, its top (v = 0) at the top.
  CMatrix world;
  world.SetScalingUniform(0.5f);
  gfx::SetRenderState(gfx::kRsLighting, 1);
  ASSERT_TRUE(tex.DrawBillboard(&world, nullptr, 0xFFFFFFFFu));
  EXPECT_EQ(gfx::GetRenderState(gfx::kRsLighting), 1u);
  Expect({{kWidth / 4 + 4, kHeight / 4 + 4, kRed}, {kWidth * 3 / 4 - 4, kHeight / 4 + 4, kBlue},
          {kWidth / 4 + 4, kHeight * 3 / 4 - 4, kWhite}, {kWidth * 3 / 4 - 4, kHeight * 3 / 4 - 4, kYellow},
          {kWidth / 4 - 4, kHeight / 2, kBackground}},
         "billboard");
}

TEST_F(TextureTest, FailedLoadsShowTheMessageAndLeaveAnEmptyTextureThatDrawsNothing) {
  ASSERT_TRUE(sampledata::WriteBytesToFile("Pic/bad.dds", std::string("DDS ") + std::string(60, '\x7F')));
  const char* paths[] = {"Pic\\missing.png", "Pic\\bad.dds", "..\\escape.png"};
  for (const char* path : paths) {
    g_boxes.clear();
    CTexture tex;
    ASSERT_TRUE(tex.LoadFromFile("Pic\\quad.png"));
    EXPECT_FALSE(tex.LoadFromFile(path)) << path;
    ASSERT_EQ(g_boxes.size(), 1u) << path;
    EXPECT_EQ(g_boxes[0], std::string("画像ファイルの読み込みに失敗しました|错误 "));
    EXPECT_EQ(tex.GetD3DTexture(), nullptr);
    EXPECT_FALSE(tex.Draw(0, 0, nullptr, 0xFFFFFFFFu, 0));
  }
  EXPECT_EQ(Rgb(5, 5), kBackground);
  // Pack loads fail silently without a pack or an entry.
  g_boxes.clear();
  CTexture tex;
  EXPECT_FALSE(tex.LoadFromPack(nullptr, "Pic\\quad.png"));
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(TextureTest, CreateClearsRestoreRemakesAndWriteRgbKeepsTheRowTail) {
  CTexture tex;
  ASSERT_TRUE(tex.Create(8, 4, 0, gfx::kFmtA8R8G8B8, gfx::kPoolManaged));
  EXPECT_STREQ(tex.GetPath(), "Create");
  ASSERT_TRUE(tex.Fill(0xFF112233u));
  // Three pixels a row into an 8-wide texture: the rest of each row keeps the fill.
  const uint8_t rgb[2 * 3 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  ASSERT_TRUE(tex.WriteRGB(3, 2, rgb));
  // More rows than the texture has are cut, not written past it.
  std::vector<uint8_t> tall(8 * 3 * 10, 0x44);
  ASSERT_TRUE(tex.WriteRGB(8, 10, tall.data()));
  ASSERT_TRUE(tex.WriteRGB(3, 2, rgb));
  gfx::LockedRect lr;
  ASSERT_TRUE(gfx::LockTexture(tex.GetD3DTexture(), 0, &lr, nullptr, 0));
  auto texel = [&](int x, int y) {
    return reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x];
  };
  EXPECT_EQ(texel(0, 0), 0xFF030201u);  // bytes kept in order, alpha 255
  EXPECT_EQ(texel(2, 1), 0xFF121110u);
  EXPECT_EQ(texel(3, 0), 0xFF444444u);
  EXPECT_EQ(texel(7, 3), 0xFF444444u);
  gfx::UnlockTexture(tex.GetD3DTexture(), 0);

  // Restore of a made texture makes it again, cleared.
  tex.ReleaseInterfaces();
  EXPECT_EQ(tex.GetD3DTexture(), nullptr);
  ASSERT_TRUE(tex.Restore());
  ASSERT_NE(tex.GetD3DTexture(), nullptr);
  ASSERT_TRUE(gfx::LockTexture(tex.GetD3DTexture(), 0, &lr, nullptr, 0));
  EXPECT_EQ(texel(0, 0), 0u);
  EXPECT_EQ(texel(7, 3), 0u);
  gfx::UnlockTexture(tex.GetD3DTexture(), 0);
  EXPECT_EQ(tex.GetWidth(), 8u);

  // Restore of a loaded texture reads the file again; of an empty one does nothing.
  CTexture loaded;
  ASSERT_TRUE(loaded.LoadFromFile("Pic\\quad.png"));
  loaded.ReleaseInterfaces();
  ASSERT_TRUE(loaded.Restore());
  EXPECT_NE(loaded.GetD3DTexture(), nullptr);
  CTexture empty;
  EXPECT_TRUE(empty.Restore());
  EXPECT_EQ(empty.GetD3DTexture(), nullptr);
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(TextureTest, RenderTargetIsFilledTransparentAndRestoreFailuresAreReported) {
  {
    CTexture rt;
    ASSERT_TRUE(rt.Create(64, 32, gfx::kUsageRenderTarget, gfx::kFmtA8R8G8B8, gfx::kPoolDefault));
    ASSERT_TRUE(rt.Fill(0xFF00FF00u));
    ASSERT_TRUE(rt.Fill(0));  // what Create did: transparent black
    ClearTo(0xFF000000u | kBackground);
    EnableAlphaBlend();
    rt.Draw(0, 0, nullptr, 0xFFFFFFFFu, 0);
    EXPECT_EQ(Rgb(10, 10), kBackground);
    EXPECT_EQ(gfx::GetRenderTarget(), nullptr);
  }
  // A file that has gone away: both messages, and false.
  ASSERT_TRUE(sampledata::WriteBytesToFile("Pic/gone.png", sampledata::EncodePng(100, 60, Quadrants().data())));
  CTexture tex;
  ASSERT_TRUE(tex.LoadFromFile("Pic\\gone.png"));
  ASSERT_EQ(unlink("Pic/gone.png"), 0);
  tex.ReleaseInterfaces();
  EXPECT_FALSE(tex.Restore());
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[1], std::string("テクスチャの復元に失敗しました|错误 "));
  // A texture that cannot be made: the create message.
  g_boxes.clear();
  CTexture huge;
  EXPECT_FALSE(huge.Create(100000, 4, 0, gfx::kFmtA8R8G8B8, gfx::kPoolManaged));
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], std::string("テクスチャの作成に失敗しました|错误 "));
}
