// The after-image trail on the offscreen device, read back: disabled it draws nothing but
// still copies the frame into render target 0; enabled it lays that copy over the next
// frame at alpha 180.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/app.h"
#include "engine/graphics.h"
#include "engine/renderstate.h"
#include "engine/shaders.h"
#include "game/shell/frameloop.h"
#include "game/shell/menu_draw.h"
#include "platform/gfx/gfx.h"
#include "platform/os/window.h"

namespace {

namespace gfx = plat::gfx;

class FrameTrailTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(g_App.CreateMainWindow(nullptr, "trail test", 64, 48, 101, MainWndProc));
    ASSERT_TRUE(InitGraphics(&g_App, 0, 0, 0));
    ASSERT_NE(CreateRenderTarget(64, 64, GetBackBufferFormat(), 0), nullptr);
  }
  static void TearDownTestSuite() {
    ReleaseAllRenderTargets();
    ShutdownGraphics();
    plat::DestroyMainWindow();
  }
  static void Clear(uint32_t argb) { gfx::ClearTarget(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, argb, 1.0f, 0); }
  static void Pixel(int x, int y, uint8_t out[4]) { ASSERT_TRUE(gfx::ReadPixels(x, y, 1, 1, out)); }
};

TEST_F(FrameTrailTest, DisabledCopiesOnlyAndEnabledBlendsTheCopyIn) {
  RECT screen{0, 0, 64, 48};
  ASSERT_TRUE(BeginFrame());
  Begin2D();
  SetBlendMode(kBlendAlpha);
  Clear(0xFFFF0000);
  ApplyFrameTrail(&screen, 0);
  uint8_t p[4];
  Pixel(10, 10, p);
  EXPECT_EQ(int(p[0]), 255) << "nothing drawn over the red frame";
  EXPECT_EQ(int(p[1]), 0);
  EXPECT_EQ(int(p[2]), 0);

  // The copy is red: shown alone on a blue frame it covers it.
  Clear(0xFF0000FF);
  DrawRenderTarget(&screen, &screen, 0xFFFFFFFF, 0);
  Pixel(10, 10, p);
  EXPECT_GT(int(p[0]), 240);
  EXPECT_LT(int(p[2]), 15);

  // Enabled on a green frame: red at 180/255 over green, then the mix becomes the copy.
  Clear(0xFF00FF00);
  ApplyFrameTrail(&screen, 1);
  Pixel(10, 10, p);
  EXPECT_NEAR(int(p[0]), 180, 4);
  EXPECT_NEAR(int(p[1]), 75, 4);
  Clear(0xFF000000);
  SetBlendMode(kBlendOpaque);  // the copy's colour, whatever alpha the frame kept
  DrawRenderTarget(&screen, &screen, 0xFFFFFFFF, 0);
  Pixel(10, 10, p);
  EXPECT_NEAR(int(p[0]), 180, 4);
  EXPECT_NEAR(int(p[1]), 75, 4);
  EndFrame();
}

}  // namespace
