// End to end: the fighter sandbox under SDL's offscreen driver. Its frame from the middle of
// a combo hit shows the fighter, its weapon trail, its shadow on the floor and the arena wall.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/gfx/image.h"

namespace {

struct Counts {
  int wall = 0, body = 0, trail = 0, shadow = 0;
};

Counts Look(const plat::ImageLevel& im) {
  const int w = int(im.width), h = int(im.height);
  auto at = [&](int x, int y, int* r, int* g, int* b) {
    uint32_t p = im.texels[size_t(y) * w + x];
    *r = (p >> 16) & 255, *g = (p >> 8) & 255, *b = p & 255;
  };
  int r, g, b;
  at(20, h - 20, &r, &g, &b);
  const int floor = r + g + b;  // the lit floor far from the fighter
  Counts c;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      at(x, y, &r, &g, &b);
      int lo = std::min(r, std::min(g, b)), hi = std::max(r, std::max(g, b));
      if (y < h / 2 && b > r + 40 && g > r + 20) ++c.wall;             // the cyan wall
      if (lo > 170 && hi - lo < 12) ++c.body;                           // the pale body
      if (r >= 240 && r - b > 40) ++c.trail;                            // the orange ribbon, added
      if (y > h / 2 && r >= g && g >= b && r + g + b < floor * 7 / 10) ++c.shadow;  // darkened floor
    }
  return c;
}

TEST(FighterSandbox, DrawsTheFighterWithTrailShadowAndWall) {
  char tmpl[] = "/tmp/vorn_sandbox_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string cmd = std::string("cd ") + tmpl + " && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + VORN_SANDBOX;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  for (int n = 1; n <= 3; ++n) EXPECT_TRUE(std::filesystem::exists(std::string(tmpl) + "/fighter-sandbox-" + std::to_string(n) + ".png"));

  std::ifstream in(std::string(tmpl) + "/fighter-sandbox-2.png", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  plat::ImageInfo info;
  plat::ImageLevel image;
  ASSERT_EQ(plat::DecodeImage(bytes.data(), bytes.size(), &info, &image), plat::ImageError::kNone);
  Counts c = Look(image);
  std::printf("wall %d body %d trail %d shadow %d\n", c.wall, c.body, c.trail, c.shadow);
  EXPECT_GT(c.wall, 5000);
  EXPECT_GT(c.body, 1000);
  EXPECT_GT(c.trail, 300);
  EXPECT_GT(c.shadow, 1000);
  std::error_code ec;
  std::filesystem::remove_all(tmpl, ec);
}

}  // namespace
