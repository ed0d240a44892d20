// End to end: the shot gallery under SDL's offscreen driver, its pictures kept in the test's
// build folder for a look. Each drawn kind shows in its own column in its own colour, the
// glowing shot's trail narrows away from its head, and in the split screen the lower player's
// threat arrow and radar mark lie inside the lower half.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/gfx/image.h"

namespace {

struct Rgb {
  int r, g, b;
};
using Colour = std::function<bool(const Rgb&)>;

struct Picture {
  plat::ImageInfo info;
  plat::ImageLevel image;
  Rgb At(int x, int y) const {
    uint32_t p = image.texels[size_t(y) * image.width + size_t(x)];
    return {int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
  }
  int Count(int x0, int y0, int x1, int y1, const Colour& test) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += test(At(x, y));
    return n;
  }
};

bool Read(const std::string& path, Picture* out) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return !bytes.empty() && plat::DecodeImage(bytes.data(), bytes.size(), &out->info, &out->image) == plat::ImageError::kNone;
}

class ShotGallery : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string cmd = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") + VORN_SHOT_GALLERY;
    ran_ = std::system(cmd.c_str()) == 0;
  }
  static bool ran_;
};
bool ShotGallery::ran_ = false;

// Meshes are lit in their own colours; trails and beams add theirs onto the blue-grey wall
// (about 90, 105, 160) and the grey floor (128).
const Colour kRed = [](const Rgb& c) { return c.r > 150 && c.g < 90 && c.b < 90; };
const Colour kGreenBeam = [](const Rgb& c) { return c.g > 245 && c.r < c.g - 30; };
const Colour kBlue = [](const Rgb& c) { return c.b > 140 && c.r < 60 && c.g < 80; };
const Colour kOrange = [](const Rgb& c) { return c.r > 180 && c.g > 70 && c.g < 170 && c.b < 60; };
const Colour kCyan = [](const Rgb& c) { return c.g > 180 && c.b > 180 && c.r < 60; };
const Colour kPurple = [](const Rgb& c) { return c.r > 110 && c.b > 150 && c.g < 90; };
const Colour kMagenta = [](const Rgb& c) { return c.r > 230 && c.b > 230 && c.g < c.r - 15; };
const Colour kYellowTrail = [](const Rgb& c) { return c.r > 240 && c.g > 240 && c.b < 235; };
const Colour kGreenTrail = [](const Rgb& c) { return c.g > 245 && c.b > 235 && c.r > 120 && c.r < 230; };
// The skinned figures are pale grey under the light.
const Colour kFigure = [](const Rgb& c) { return c.r > 150 && c.g > 150 && c.b > 150; };

TEST_F(ShotGallery, EveryKindInItsColumnAndTheTrailNarrows) {
  ASSERT_TRUE(ran_);
  Picture p;
  ASSERT_TRUE(Read("shot-gallery.png", &p));
  ASSERT_EQ(p.image.width, 640u);
  struct Column {
    const char* kind;
    Colour test;
    int least;
  } columns[] = {
      {"mesh (kind 0)", kRed, 200},        {"glow trail (kind 1)", kMagenta, 100},
      {"beam (kind 2)", kGreenBeam, 200},      {"spinner (kind 4)", kBlue, 150},
      {"held (kind 6)", kOrange, 200},     {"model (kind 7)", kFigure, 100},
      {"model (kind 8)", kFigure, 100},    {"mesh with trail (kind 9)", kCyan, 150},
      {"placed (kind 10)", kPurple, 300},
  };
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(columns[i].kind);
    int inside = p.Count(32 + 64 * i, 0, 96 + 64 * i, 480, columns[i].test);
    std::printf("%s: %d\n", columns[i].kind, inside);
    EXPECT_GE(inside, columns[i].least);
  }
  // The trails of the spinner and of the mesh with a trail.
  EXPECT_GT(p.Count(224, 0, 288, 480, kYellowTrail), 25);
  EXPECT_GT(p.Count(480, 0, 544, 480, kGreenTrail), 100);

  // The glowing trail rises from its head (lower) and narrows as it goes.
  int widest = 0, top = -1, bottom = -1;
  for (int y = 0; y < 480; ++y) {
    int w = p.Count(96, y, 160, y + 1, kMagenta);
    if (w > 0 && top < 0) top = y;
    if (w > 0) bottom = y;
    widest = std::max(widest, w);
  }
  ASSERT_GT(bottom - top, 20);
  const int span = bottom - top;
  int nearTail = p.Count(96, top, 160, top + span / 4, kMagenta);
  int nearHead = p.Count(96, bottom - span / 2, 160, bottom - span / 4, kMagenta);
  std::printf("trail: rows %d..%d, widest %d, tail quarter %d, by the head %d\n", top, bottom, widest, nearTail, nearHead);
  EXPECT_GT(nearHead, nearTail);
}

TEST_F(ShotGallery, SplitScreenMarksStayInTheLowerHalf) {
  ASSERT_TRUE(ran_);
  Picture p;
  ASSERT_TRUE(Read("shot-gallery-split.png", &p));
  const Colour arrow = [](const Rgb& c) { return c.r > 220 && c.g < 90 && c.b > 60 && c.b < 140; };
  // The left arrow of the lower viewport (0, 240)-(640, 480): at x 8, y 240 + 120 - 24.
  int lower = p.Count(8, 336, 72, 384, arrow);
  // Where an arrow measured from the screen's top would be, in the upper half.
  int upper = p.Count(8, 96, 72, 144, arrow);
  std::printf("arrow pixels: lower %d, upper %d\n", lower, upper);
  EXPECT_GT(lower, 1000);
  EXPECT_EQ(upper, 0);
  // No other side is lit.
  EXPECT_EQ(p.Count(568, 240, 640, 480, arrow), 0);
  // The placed object's radar mark, 200 to the left and 300 ahead at scale 1: an 8-pixel
  // square at (565.5, 371.75) in its solid colour.
  const Colour mark = [](const Rgb& c) { return c.r < 60 && c.g > 180 && c.b > 220; };
  EXPECT_GE(p.Count(560, 366, 576, 384, mark), 30);
}

}  // namespace
