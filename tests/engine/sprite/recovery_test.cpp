// The glyph cache through the engine's own loss recovery and shutdown.
#include <gtest/gtest.h>

#include "../graphics/graphics_fixture.h"
#include "engine/sprite.h"
#include "engine/textcache.h"
#include "engine/texture_slots.h"

namespace gfx = plat::gfx;

namespace {

class TextCacheRecovery : public graphicstest::GraphicsTest {};

}  // namespace

TEST_F(TextCacheRecovery, LostDeviceRemakesTheAtlasAndForgetsTheTexts) {
  ASSERT_TRUE(CreateTextCache(1024, 1024, "黑体", 22));
  ASSERT_TRUE(GetTextCache()->CacheText("Ver%s", "1.51+"));
  ASSERT_TRUE(LoadTextureFromFile("nothing here.png", 3) == false);
  gfx::SimulateDeviceLoss(0);
  // The reset only succeeds once the default-pool atlas has let go of its texture.
  ASSERT_TRUE(BeginFrame());
  ASSERT_TRUE(EndFrame());
  CTextCache* cache = GetTextCache();
  ASSERT_NE(cache, nullptr);
  ASSERT_NE(cache->GetD3DTexture(), nullptr);
  EXPECT_EQ(gfx::TexturePool(cache->GetD3DTexture()), uint32_t(gfx::kPoolDefault));
  EXPECT_EQ(cache->GetEntryCount(), 0u);
  EXPECT_EQ(cache->Find("Ver1.51+"), nullptr);
  ASSERT_TRUE(BeginFrame());
  EXPECT_TRUE(cache->DrawText(0, 0, 0xFFFFFFFFu, 1.0f, 0, "Ver%s", "1.51+"));
  EXPECT_EQ(cache->Find("Ver1.51+")->y, 0u);
  ASSERT_TRUE(EndFrame());
  // Shutdown deletes the cache and empties the texture table.
  ShutdownGraphics();
  EXPECT_EQ(GetTextCache(), nullptr);
  EXPECT_EQ(GetTextureCount(), 0);
}

TEST_F(TextCacheRecovery, NullRectanglesMeanTheApplicationClientArea) {
  ASSERT_TRUE(BeginFrame());
  FillRect(nullptr, 0xFF00FF00u);
  for (auto [x, y] : {std::pair{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}}) {
    gfxtest::Rgba p = Pixel(x, y);
    EXPECT_TRUE(p.r == 0 && p.g == 255 && p.b == 0) << x << ", " << y;
  }
  ASSERT_TRUE(EndFrame());
}
