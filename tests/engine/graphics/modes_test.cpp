// Default states seen in pixels, and switches to full screen and back.
#include "graphics_fixture.h"

namespace {

namespace gfx = plat::gfx;

class Modes : public graphicstest::GraphicsTest {};

// The background is opaque blue (0xFF0000FF) and each quad is red. Alpha 5 leaves the pixel pure
// blue, so it is discarded. Alpha 6 blends to red 6 and blue 255-6 = 249, and alpha 128 gives
// about 128 and 127. So the default state drops fragments with alpha up to 5 and source-alpha
// blends the rest.
TEST_F(Modes, DefaultStatesDiscardAlphaUpToFiveAndBlend) {
  ASSERT_TRUE(BeginFrame());
  Begin2D();
  gfx::ClearTarget(0, nullptr, gfx::kClearTarget, 0xFF0000FF, 1, 0);
  gfxtest::FillQuad(0, 0, 10, 10, 0x05FF0000);
  gfxtest::FillQuad(10, 0, 20, 10, 0x06FF0000);
  gfxtest::FillQuad(20, 0, 30, 10, 0x80FF0000);
  EXPECT_TRUE(gfxtest::Near(Pixel(5, 5), 0, 0, 255)) << Pixel(5, 5);
  EXPECT_TRUE(gfxtest::Near(Pixel(15, 5), 6, 0, 249)) << Pixel(15, 5);
  EXPECT_TRUE(gfxtest::Near(Pixel(25, 5), 128, 0, 127)) << Pixel(25, 5);
  EXPECT_TRUE(EndFrame());
}

TEST_F(Modes, FullScreenAndBackKeepTheClientSize) {
  SetBlendMode(kBlendAdd);
  ASSERT_TRUE(ChangeDisplayMode(true, true, 160, 120));
  EXPECT_FALSE(g_PresentParams.windowed);
  EXPECT_EQ(g_PresentParams.backBufferFormat, GetBackBufferFormat());
  EXPECT_EQ(gfx::GetBackBufferWidth(), 160u);
  EXPECT_EQ(app_.IsWindowed(), 0);
  EXPECT_EQ(GetBlendMode(), 1u);
  // Going back with the second flag false restores windowed mode, and the view width still equals
  // the 160-pixel client width. A frame must then still begin and end on the reset device.
  ASSERT_TRUE(ChangeDisplayMode(true, false, 160, 120));
  EXPECT_TRUE(g_PresentParams.windowed);
  EXPECT_EQ(app_.IsWindowed(), 1);
  EXPECT_EQ(GetViewInfo()->width, 160u);
  ASSERT_TRUE(BeginFrame());
  EXPECT_TRUE(EndFrame());
}

}  // namespace
