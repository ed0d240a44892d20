// Where the sun's glow, core and lens flare land, by the numbers: the pixel test of the stage
// only sees one flare, so a wrong factor in the others would pass it.
#include <gtest/gtest.h>

#include "game/battle/stage_sun.h"

namespace {

struct Expected {
  plat::gfx::Rect source;
  float x, y, scale;
  uint32_t alpha;
};

void ExpectSprites(const SunSprite* got, const Expected* want) {
  for (int i = 0; i < kSunSpriteCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].source.left, want[i].source.left);
    EXPECT_EQ(got[i].source.top, want[i].source.top);
    EXPECT_EQ(got[i].source.right, want[i].source.right);
    EXPECT_EQ(got[i].source.bottom, want[i].source.bottom);
    EXPECT_NEAR(got[i].x, want[i].x, 0.01f);
    EXPECT_NEAR(got[i].y, want[i].y, 0.01f);
    EXPECT_NEAR(got[i].scale, want[i].scale, 0.001f);
    EXPECT_EQ(got[i].colour, want[i].alpha << 24 | 0xFFFFFFu);
  }
}

TEST(SunSprites, OffCentreSunSpreadsTheFlaresThroughTheCentre) {
  // Sun at device (0.5, -0.3) in a 640 x 480 viewport at (10, 20): k = 0.41231, g = 0.87631.
  SunSprite got[kSunSpriteCount];
  PlaceSunSprites(0.5f, -0.3f, 10, 20, 640, 480, got);
  const Expected want[kSunSpriteCount] = {
      {{0, 192, 64, 254}, 490.0f, 332.0f, 20.0f, 156},
      {{0, 128, 64, 192}, 490.0f, 332.0f, 1.0f, 255},
      {{64, 128, 128, 192}, 432.4f, 306.08f, 0.9123f, 178},
      {{192, 128, 255, 192}, 374.8f, 280.16f, 1.0123f, 201},
      {{128, 128, 192, 192}, 317.2f, 254.24f, 1.1123f, 223},
      {{128, 128, 192, 192}, 259.6f, 228.32f, 1.0123f, 201},
      {{192, 128, 255, 192}, 202.0f, 202.4f, 0.9123f, 178},
  };
  ExpectSprites(got, want);
}

TEST(SunSprites, CentredSunStacksTheFlaresAtFullAlpha) {
  // k = 0: every flare on the sun, scaled by its addend alone; g = 1, alphas truncated.
  SunSprite got[kSunSpriteCount];
  PlaceSunSprites(0, 0, 0, 0, 1024, 768, got);
  const Expected want[kSunSpriteCount] = {
      {{0, 192, 64, 254}, 512, 384, 20.0f, 178},      {{0, 128, 64, 192}, 512, 384, 1.0f, 255},
      {{64, 128, 128, 192}, 512, 384, 0.5f, 204},     {{192, 128, 255, 192}, 512, 384, 0.6f, 229},
      {{128, 128, 192, 192}, 512, 384, 0.7f, 255},    {{128, 128, 192, 192}, 512, 384, 0.6f, 229},
      {{192, 128, 255, 192}, 512, 384, 0.5f, 204},
  };
  ExpectSprites(got, want);
}

}  // namespace
