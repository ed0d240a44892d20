// Render targets: copies from the back buffer, sprites and screen filters drawn from them,
// and their survival across a lost device.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/graphics.h"
#include "engine/shaders.h"
#include "engine/texture.h"
#include "tests/engine/graphics/graphics_fixture.h"

namespace {

namespace gfx = plat::gfx;
using gfxtest::Rgba;
using graphicstest::Messages;

constexpr int kW = 160;  // the fixture's client area
constexpr int kH = 120;

void Clear(uint32_t argb) {
  gfx::ClearTarget(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer | gfx::kClearStencil, argb, 1.0f, 0);
}

class RenderTargetTest : public graphicstest::GraphicsTest {
 protected:
  // Four quadrants of the client area in four colours.
  static constexpr uint32_t kQuadrants[4] = {0xFFC86432, 0xFF20A040, 0xFF3060F0, 0xFFF0F0F0};
  static void FillQuadrants() {
    Clear(0xFF000000);
    gfxtest::FillQuad(0, 0, kW / 2, kH / 2, kQuadrants[0]);
    gfxtest::FillQuad(kW / 2, 0, kW, kH / 2, kQuadrants[1]);
    gfxtest::FillQuad(0, kH / 2, kW / 2, kH, kQuadrants[2]);
    gfxtest::FillQuad(kW / 2, kH / 2, kW, kH, kQuadrants[3]);
  }
  void SetUp() override {
    GraphicsTest::SetUp();
    ASSERT_EQ(app_.GetWidth(), kW);
    ASSERT_EQ(app_.GetHeight(), kH);
  }
  static Rgba Argb(uint32_t c) { return Rgba{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)}; }
  static void ExpectNear(Rgba got, Rgba want, int tolerance, const char* what) {
    EXPECT_TRUE(gfxtest::Near(got, want.r, want.g, want.b, tolerance)) << what << ": " << got << " want " << want;
  }
  // Reads render target n's texels.
  static Rgba TargetPixel(uint32_t n, int x, int y) {
    gfx::Texture* previous = gfx::GetRenderTarget();
    EXPECT_TRUE(gfx::SetRenderTarget(GetRenderTarget(n)->GetD3DTexture()));
    Rgba p = Pixel(x, y);
    gfx::SetRenderTarget(previous);
    return p;
  }
};

TEST_F(RenderTargetTest, BlitWithNullRectanglesCopiesTheClientAreaIntoTheTopLeft) {
  ASSERT_NE(CreateRenderTarget(256, 256, GetBackBufferFormat(), 1), nullptr);
  EXPECT_EQ(g_RenderTargetCount, 2);
  EXPECT_EQ(GetRenderTarget(0), nullptr);
  ASSERT_TRUE(gfx::BeginScene());
  FillQuadrants();
  ASSERT_TRUE(BlitRenderTarget(nullptr, nullptr, 1));
  const int probes[4][2] = {{2, 2}, {kW - 3, 2}, {2, kH - 3}, {kW - 3, kH - 3}};
  for (int q = 0; q < 4; ++q) ExpectNear(TargetPixel(1, probes[q][0], probes[q][1]), Argb(kQuadrants[q]), 0, "quadrant");
  ExpectNear(TargetPixel(1, kW + 10, 10), Rgba{0, 0, 0, 0}, 0, "right of the copy");
  ExpectNear(TargetPixel(1, 10, kH + 10), Rgba{0, 0, 0, 0}, 0, "below the copy");

  // A bad slot copies nothing; a rectangle copies into the one given.
  EXPECT_FALSE(BlitRenderTarget(nullptr, nullptr, 0));
  EXPECT_FALSE(BlitRenderTarget(nullptr, nullptr, 2));
  gfx::Rect src{kW / 2, kH / 2, kW, kH}, dst{150, 150, 150 + kW / 2, 150 + kH / 2};
  ASSERT_TRUE(BlitRenderTarget(&src, &dst, 1));
  ExpectNear(TargetPixel(1, 151, 151), Argb(kQuadrants[3]), 0, "copied rectangle");
  gfx::EndScene();
}

TEST_F(RenderTargetTest, DrawRenderTargetCoversTheWindowAndModulates) {
  ASSERT_NE(CreateRenderTarget(256, 256, GetBackBufferFormat(), 0), nullptr);
  ASSERT_TRUE(gfx::BeginScene());
  FillQuadrants();
  ASSERT_TRUE(BlitRenderTarget(nullptr, nullptr, 0));
  Clear(0xFF000000);
  DrawRenderTarget(nullptr, nullptr, 0xFFFFFFFF, 0);
  ExpectNear(Pixel(3, 3), Argb(kQuadrants[0]), 1, "top left");
  ExpectNear(Pixel(kW - 3, kH - 3), Argb(kQuadrants[3]), 1, "bottom right");
  Clear(0xFF000000);
  DrawRenderTarget(nullptr, nullptr, 0xFF808080, 0);
  Rgba half = Argb(kQuadrants[3]);
  half.r = uint8_t(half.r * 128 / 255), half.g = uint8_t(half.g * 128 / 255), half.b = uint8_t(half.b * 128 / 255);
  ExpectNear(Pixel(kW - 3, kH - 3), half, 2, "modulated");
  Clear(0xFF000000);
  DrawRenderTarget(nullptr, nullptr, 0xFFFFFFFF, 3);  // no such target: nothing drawn
  ExpectNear(Pixel(3, 3), Rgba{0, 0, 0, 255}, 0, "bad slot");
  gfx::EndScene();
}

TEST_F(RenderTargetTest, ScreenFiltersThroughTheEngine) {
  ASSERT_NE(CreateRenderTarget(256, 256, GetBackBufferFormat(), 1), nullptr);
  EXPECT_EQ(GetBuiltinShader(3), nullptr);  // made on first use
  ASSERT_TRUE(gfx::BeginScene());

  // Mid grey through the sepia filter.
  Clear(0xFF808080);
  ASSERT_TRUE(BlitRenderTarget(nullptr, nullptr, 1));
  Clear(0xFF000000);
  ApplySepiaFilter(nullptr, nullptr, 1);
  EXPECT_NE(GetBuiltinShader(3), nullptr);
  const float grey = 128.0f / 255.0f;
  const float y = 0.298912f * grey + 0.586611f * grey + 0.114478f * grey;
  for (auto xy : {std::pair<int, int>{0, 0}, {kW / 2, kH / 2}, {kW - 1, kH - 1}}) {
    Rgba p = Pixel(xy.first, xy.second);
    EXPECT_NEAR(p.r / 255.0, y + 0.14026, 1.0 / 255) << p;
    EXPECT_NEAR(p.g / 255.0, y - 0.01722 - 0.07114, 1.0 / 255) << p;
    EXPECT_NEAR(p.b / 255.0, y - 0.08665, 1.0 / 255) << p;
    EXPECT_NEAR(p.r / 255.0, 0.64, 2.0 / 255) << p;  // about (0.64, 0.41, 0.41)
    EXPECT_NEAR(p.g / 255.0, 0.41, 2.0 / 255) << p;
  }

  // Monochrome of each quadrant, drawn from the lower right quarter of the target into the
  // upper left of the screen: the source is in texels of the larger target.
  FillQuadrants();
  ASSERT_TRUE(BlitRenderTarget(nullptr, nullptr, 1));
  Clear(0xFF000000);
  ApplyMonochromeFilter(nullptr, nullptr, 1);
  for (int q = 0; q < 4; ++q) {
    Rgba c = Argb(kQuadrants[q]);
    float l = 0.298912f * c.r + 0.586611f * c.g + 0.114478f * c.b;
    Rgba p = Pixel(q % 2 ? kW - 4 : 3, q / 2 ? kH - 4 : 3);
    EXPECT_NEAR(p.r, l, 1.0) << q << " " << p;
    EXPECT_NEAR(p.g, l, 1.0) << q << " " << p;
    EXPECT_NEAR(p.b, l, 1.0) << q << " " << p;
  }
  Clear(0xFF000000);
  gfx::Rect dest{0, 0, kW / 2, kH / 2}, source{kW / 2, kH / 2, kW, kH};
  ApplyMonochromeFilter(&dest, &source, 1);
  Rgba white = Argb(kQuadrants[3]);
  float l = 0.298912f * white.r + 0.586611f * white.g + 0.114478f * white.b;
  EXPECT_NEAR(Pixel(2, 2).r, l, 1.0) << Pixel(2, 2);
  EXPECT_NEAR(Pixel(kW / 2 - 2, kH / 2 - 2).g, l, 1.0) << Pixel(kW / 2 - 2, kH / 2 - 2);
  ExpectNear(Pixel(kW / 2 + 2, 2), Rgba{0, 0, 0, 255}, 0, "outside the destination");

  // A missing target draws nothing.
  Clear(0xFF000000);
  ApplySepiaFilter(nullptr, nullptr, 0);
  ApplySepiaFilter(nullptr, nullptr, 9);
  ExpectNear(Pixel(10, 10), Rgba{0, 0, 0, 255}, 0, "missing target");
  gfx::EndScene();
}

TEST_F(RenderTargetTest, ReleaseEmptiesOneSlotAndIgnoresOthers) {
  ASSERT_NE(CreateRenderTarget(32, 32, GetBackBufferFormat(), 0), nullptr);
  ASSERT_NE(CreateRenderTarget(32, 32, GetBackBufferFormat(), 2), nullptr);
  ReleaseRenderTarget(7);
  ReleaseRenderTarget(1);
  ReleaseRenderTarget(0);
  EXPECT_EQ(g_RenderTargetCount, 3);
  EXPECT_EQ(GetRenderTarget(0), nullptr);
  EXPECT_NE(GetRenderTarget(2), nullptr);
  // Creating into a slot keeps the others.
  ASSERT_NE(CreateRenderTarget(16, 16, GetBackBufferFormat(), 4), nullptr);
  EXPECT_NE(GetRenderTarget(2), nullptr);
  EXPECT_EQ(g_RenderTargetCount, 5);
}

TEST_F(RenderTargetTest, TargetsSurviveALostDeviceWithSizesAndFormats) {
  struct Want {
    uint32_t n, w, h, format;
  } wants[] = {{0, 1024, 1024, GetBackBufferFormat()}, {1, 128, 64, gfx::kFmtA8R8G8B8}, {3, 64, 256, gfx::kFmtX8R8G8B8}};
  for (const Want& w : wants) ASSERT_NE(CreateRenderTarget(w.w, w.h, w.format, w.n), nullptr);
  ASSERT_TRUE(CreateBuiltinShader(3));
  gfx::SimulateDeviceLoss(1);
  ASSERT_TRUE(BeginFrame());
  EXPECT_FALSE(EndFrame());  // still lost: the targets are given up, the reset waits
  for (const Want& w : wants) EXPECT_EQ(GetRenderTarget(w.n)->GetD3DTexture(), nullptr) << w.n;
  ASSERT_TRUE(BeginFrame());
  ASSERT_TRUE(EndFrame());
  EXPECT_EQ(std::count(Messages().begin(), Messages().end(), kMsgDeviceRestored), 1);
  for (const Want& w : wants) {
    gfx::Texture* t = GetRenderTarget(w.n)->GetD3DTexture();
    ASSERT_NE(t, nullptr) << w.n;
    uint32_t tw = 0, th = 0;
    ASSERT_TRUE(gfx::TextureLevelSize(t, 0, &tw, &th));
    EXPECT_EQ(tw, w.w);
    EXPECT_EQ(th, w.h);
    EXPECT_EQ(gfx::TextureFormat(t), w.format);
    EXPECT_EQ(gfx::TextureUsage(t), uint32_t(gfx::kUsageRenderTarget));
    EXPECT_EQ(gfx::TexturePool(t), uint32_t(gfx::kPoolDefault));
  }
  EXPECT_EQ(GetRenderTarget(2), nullptr);
  // The restored target and the filter still work.
  ASSERT_TRUE(gfx::BeginScene());
  Clear(0xFF808080);
  ASSERT_TRUE(BlitRenderTarget(nullptr, nullptr, 0));
  Clear(0xFF000000);
  ApplySepiaFilter(nullptr, nullptr, 0);
  EXPECT_NEAR(Pixel(5, 5).r, 164, 2) << Pixel(5, 5);
  gfx::EndScene();
}

}  // namespace
