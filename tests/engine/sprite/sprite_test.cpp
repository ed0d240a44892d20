#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/drawqueue.h"
#include "engine/math.h"
#include "engine/sprite.h"
#include "engine/textcache.h"
#include "engine/texture.h"
#include "engine/texture_slots.h"
#include "platform/os/os.h"
#include "support/image_gl_fixture.h"
// After the fixture, whose helpers call the device's own SetRenderState.
#include "engine/renderstate.h"
#include "tools/sampledata/png_writer.h"

namespace gfx = plat::gfx;

namespace {

constexpr uint32_t kBackground = 0x204060;
constexpr uint32_t kSolid = 0xC0C040;

void QuietBox(const char*, const char*) {}

class SpriteTest : public vorn_test::ImageGlTest {
 protected:
  static void SetUpTestSuite() {
    ImageGlTest::SetUpTestSuite();
    EnterScratchFolder("vorn_sprite_");
    std::vector<uint32_t> solid(16 * 16, 0xFF000000u | kSolid);
    ASSERT_TRUE(sampledata::WriteBytesToFile("solid.png", sampledata::EncodePng(16, 16, solid.data())));
  }
  static void TearDownTestSuite() {
    ReleaseAllTextures();
    DeleteTextCache();
    ImageGlTest::TearDownTestSuite();
  }
  void SetUp() override {
    ImageGlTest::SetUp();
    ClearTo(0xFF000000u | kBackground);
    plat::SetMessageBoxHook(QuietBox);
    ReleaseAllTextures();
  }
  void TearDown() override { plat::SetMessageBoxHook(nullptr); }
};

}  // namespace

TEST_F(SpriteTest, SlotsOutOfRangeOrEmptyDrawNothing) {
  ResizeTextureTable(200);
  ASSERT_TRUE(LoadTextureFromFile("solid.png", 12));
  DrawSprite(10, 10, nullptr, 0xFFFFFFFFu, 0, 12);
  EXPECT_EQ(Rgb(12, 12), kSolid);
  ClearTo(0xFF000000u | kBackground);
  DrawSprite(10, 10, nullptr, 0xFFFFFFFFu, 0, 5000);
  DrawSprite(10, 10, nullptr, 0xFFFFFFFFu, 0, 13);
  DrawSpriteScaled(10, 10, nullptr, 2.0f, 0xFFFFFFFFu, 0, 0, 5000);
  DrawSpriteRotated(10, 10, nullptr, 30.0f, 0xFFFFFFFFu, 0, 199);
  EXPECT_EQ(Rgb(12, 12), kBackground);
  EXPECT_EQ(GetTextureCount(), 200);
}

TEST_F(SpriteTest, TableGrowsOnLoadAndKeepsFailedObjects) {
  ASSERT_TRUE(LoadTextureFromFile("solid.png", 200));
  EXPECT_EQ(GetTextureCount(), 201);
  for (uint16_t i : {0, 100, 199}) EXPECT_EQ(GetTexture(i), nullptr);
  // Into an occupied slot: the old object goes even when the new load fails.
  EXPECT_FALSE(LoadTextureFromFile("missing.png", 200));
  ASSERT_NE(GetTexture(200), nullptr);
  EXPECT_EQ(GetTexture(200)->GetD3DTexture(), nullptr);
  DrawSprite(0, 0, nullptr, 0xFFFFFFFFu, 0, 200);
  EXPECT_EQ(Rgb(2, 2), kBackground);
  // Find returns the lower of two slots with the same path.
  ASSERT_TRUE(LoadTextureFromFile("solid.png", 7));
  ASSERT_TRUE(LoadTextureFromFile("solid.png", 3));
  EXPECT_EQ(FindTexture("solid.png"), 3);
  EXPECT_EQ(FindTexture("Solid.png"), -1);
  ReleaseTexture(3);
  EXPECT_EQ(FindTexture("solid.png"), 7);
  ReleaseTexture(5000);
  EXPECT_EQ(GetTextureCount(), 201);
}

TEST_F(SpriteTest, EachVariantDrawsThroughItsSlot) {
  ASSERT_TRUE(LoadTextureFromFile("solid.png", 1));
  const gfx::Rect r10{0, 0, 10, 10};
  const gfx::Rect dest{200, 10, 240, 30};
  DrawSprite(10, 10, &r10, 0xFFFFFFFFu, 0, 1);
  DrawSpriteScaled(50, 50, &r10, 2.0f, 0xFFFFFFFFu, 0, 1, 1);       // 45..65
  DrawSpriteScaledXY(100, 10, &r10, 3.0f, 1.0f, 0xFFFFFFFFu, 0, 0, 0, 1);  // 100..130 x 10..20
  DrawSpriteRotated(150, 50, &r10, 45.0f, 0xFFFFFFFFu, 0, 1);       // a diamond about (155, 55)
  DrawSpriteScaledRotated(10, 100, &r10, 2.0f, 0.0f, 0xFFFFFFFFu, 0, 0, 1);  // 10..30
  DrawSpriteStretched(&dest, nullptr, 0xFF0000FFu, 0, 1);
  struct Probe {
    int x, y;
    uint32_t rgb;
  } probes[] = {
      {10, 10, kSolid}, {19, 19, kSolid}, {20, 15, kBackground},
      {45, 45, kSolid}, {64, 64, kSolid}, {44, 50, kBackground}, {65, 60, kBackground},
      {129, 19, kSolid}, {130, 15, kBackground}, {110, 20, kBackground},
      {155, 48, kSolid}, {161, 55, kSolid}, {150, 50, kBackground}, {160, 50, kBackground},
      {10, 100, kSolid}, {29, 119, kSolid}, {30, 110, kBackground},
      {200, 10, 0x0000FF & kSolid}, {239, 29, 0x0000FF & kSolid}, {240, 20, kBackground},
  };
  for (const Probe& p : probes) EXPECT_EQ(Rgb(p.x, p.y), p.rgb) << p.x << ", " << p.y;
}

TEST_F(SpriteTest, FillRectCoversTheClientAreaAtAnySize) {
  const uint32_t sizes[][2] = {{kWidth, kHeight}, {200, 150}};
  for (const auto& s : sizes) {
    ASSERT_EQ(gfx::Reset(gfx::PresentParams{s[0], s[1]}), gfx::kOk);
    ClearTo(0xFF000000u | kBackground);
    FillRect(nullptr, 0xFF00FF00u);
    int w = int(s[0]), h = int(s[1]);
    for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w / 2, h / 2}})
      EXPECT_EQ(Rgb(x, y), 0x00FF00u) << w << "x" << h << " at " << x << ", " << y;
  }
  ASSERT_EQ(gfx::Reset(gfx::PresentParams{kWidth, kHeight}), gfx::kOk);
  ClearTo(0xFF000000u | kBackground);
  const gfx::Rect r{10, 20, 30, 40};
  FillRect(&r, 0xFFFF0000u);
  EXPECT_EQ(Rgb(10, 20), 0xFF0000u);
  EXPECT_EQ(Rgb(29, 39), 0xFF0000u);
  EXPECT_EQ(Rgb(30, 30), kBackground);
  EXPECT_EQ(Rgb(20, 40), kBackground);
}

TEST_F(SpriteTest, GradientRunsAcrossOrDown) {
  const gfx::Rect r{0, 0, 101, 101};
  for (uint8_t vertical : {0, 1}) {
    ClearTo(0xFF000000u);
    FillRectGradient(&r, 0xFFFF0000u, 0xFF0000FFu, vertical);
    // Along the gradient red fades into blue; across it nothing changes.
    uint32_t start = Rgb(0, 0), end = vertical ? Rgb(0, 100) : Rgb(100, 0);
    uint32_t across = vertical ? Rgb(100, 0) : Rgb(0, 100);
    uint32_t mid = Rgb(50, 50);
    EXPECT_GE(start >> 16, 0xF0u) << int(vertical);
    EXPECT_GE(end & 0xFF, 0xF0u) << int(vertical);
    EXPECT_EQ(across, start) << int(vertical);
    EXPECT_NEAR(int(mid >> 16), 0x80, 4) << int(vertical);
    EXPECT_NEAR(int(mid & 0xFF), 0x80, 4) << int(vertical);
  }
}

TEST_F(SpriteTest, CirclesAreSeparateDiscsAroundTheirCentres) {
  DrawCircle(60, 60, 20, 0xFFFF0000u);
  DrawCircle(200, 120, 30, 0xFF00FF00u);
  struct Probe {
    int x, y;
    uint32_t rgb;
  } probes[] = {
      {60, 60, 0xFF0000}, {77, 60, 0xFF0000}, {43, 60, 0xFF0000}, {60, 43, 0xFF0000}, {60, 77, 0xFF0000},
      {82, 60, kBackground}, {60, 82, kBackground}, {76, 76, kBackground},
      {200, 120, 0x00FF00}, {227, 120, 0x00FF00}, {200, 93, 0x00FF00}, {173, 120, 0x00FF00},
      {232, 120, kBackground}, {200, 152, kBackground}, {130, 90, kBackground},
  };
  for (const Probe& p : probes) EXPECT_EQ(Rgb(p.x, p.y), p.rgb) << p.x << ", " << p.y;
}

TEST_F(SpriteTest, UserPrimitivesAndBillboardsGoThrough) {
  const ColorVertex tri[3] = {{10, 10, 0, 1, 0xFF0000FFu}, {60, 10, 0, 1, 0xFF0000FFu}, {10, 60, 0, 1, 0xFF0000FFu}};
  DrawUserPrimitives(kColorVertexFvf, gfx::kPtTriangleList, 1, tri, sizeof(ColorVertex));
  EXPECT_EQ(Rgb(15, 15), 0x0000FFu);
  EXPECT_EQ(Rgb(55, 55), kBackground);
  ASSERT_TRUE(LoadTextureFromFile("solid.png", 2));
  CMatrix world;
  world.SetScalingUniform(0.25f);
  DrawBillboard(&world, nullptr, 0xFFFFFFFFu, 2);
  EXPECT_EQ(Rgb(kWidth / 2, kHeight / 2), kSolid);
  DrawBillboard(&world, nullptr, 0xFFFFFFFFu, 3000);  // out of range: nothing, no crash
}

// Queued billboards of one texture and blend mode go out as one draw; what it draws is what
// drawing them one by one in the same order draws.
TEST_F(SpriteTest, QueuedBillboardsOfOneTextureDrawAsTheyDoOneByOne) {
  std::vector<uint32_t> grad(16 * 16);
  for (int i = 0; i < 256; ++i) grad[i] = 0xFF000000u | uint32_t(i % 16 * 16) << 16 | uint32_t(i / 16 * 16) << 8 | 0x80;
  ASSERT_TRUE(sampledata::WriteBytesToFile("grad.png", sampledata::EncodePng(16, 16, grad.data())));
  ResizeTextureTable(8);
  ASSERT_TRUE(LoadTextureFromFile("grad.png", 3));
  ASSERT_TRUE(LoadTextureFromFile("solid.png", 4));
  FreeCameras();  // no camera: the view is the identity, and world is clip space here
  g_ViewInfo.nearPlane = 0;
  SetBlendMode(kBlendAlpha);
  struct Board { float x, y, z, scale, turn; uint32_t color; uint16_t slot; bool rect; };
  const Board boards[] = {
      {-0.3f, 0.1f, 0.9f, 0.5f, 0, 0xC0FFFFFF, 3, false}, {0.1f, 0.0f, 0.7f, 0.45f, 30, 0x80FF8040, 3, true},
      {0.3f, -0.2f, 0.6f, 0.4f, 75, 0xA040FF80, 3, false}, {0.0f, 0.3f, 0.5f, 0.3f, 0, 0xFFFFFFFF, 4, false},
      {-0.2f, -0.3f, 0.4f, 0.35f, 10, 0x90FFFFFF, 3, true}, {0.2f, 0.2f, 0.3f, 0.25f, 50, 0x70FFFF00, 3, false},
  };
  std::vector<CMatrix> worlds;
  for (const Board& b : boards) {
    CMatrix scale, turn, world;
    scale.SetScalingUniform(b.scale);
    turn.SetRotationZ(b.turn);
    world = scale * turn;
    world.m[3][0] = b.x, world.m[3][1] = b.y, world.m[3][2] = b.z;
    worlds.push_back(world);
  }
  const RECT part{2, 3, 13, 11};
  std::vector<uint8_t> frames[2];
  for (int oneByOne = 0; oneByOne < 2; ++oneByOne) {
    ClearTo(0xFF000000u | kBackground);
    EnableAlphaBlend();
    for (size_t i = 0; i < worlds.size(); ++i) {
      const Board& b = boards[i];
      if (oneByOne) DrawBillboard(&worlds[i], b.rect ? &part : nullptr, b.color, b.slot);  // already far to near
      else QueueBillboard(&worlds[i], 0, b.rect ? &part : nullptr, b.color, kBlendAlpha, b.slot);
    }
    if (!oneByOne) FlushDrawQueue();
    frames[oneByOne] = Read(0, 0, kWidth, kHeight);
  }
  size_t drawn = 0, differ = 0;
  for (size_t i = 0; i < frames[0].size(); i += 4) {
    uint32_t back = uint32_t(frames[1][i]) << 16 | uint32_t(frames[1][i + 1]) << 8 | frames[1][i + 2];
    drawn += back != kBackground;
    for (int k = 0; k < 3; ++k)
      if (std::abs(int(frames[0][i + k]) - int(frames[1][i + k])) > 1) {
        ++differ;
        break;
      }
  }
  EXPECT_GT(drawn, size_t(kWidth * kHeight / 8));
  // The corners are placed on the CPU instead of by the device: an edge pixel may go the
  // other way, nothing more.
  EXPECT_LE(differ, drawn / 200) << differ << " of " << drawn << " pixels differ";
  ResizeTextureTable(0);
}

TEST_F(SpriteTest, TextCacheIsRemadeAndEmptiedAroundAReset) {
  ASSERT_TRUE(CreateTextCache(512, 512, "黑体", 22));
  CTextCache* first = GetTextCache();
  ASSERT_TRUE(first->CacheText("x"));
  ReleaseTextCacheInterfaces();
  ASSERT_EQ(gfx::Reset(gfx::PresentParams{kWidth, kHeight}), gfx::kOk);
  RestoreTextCache();
  ASSERT_NE(GetTextCache()->GetD3DTexture(), nullptr);
  EXPECT_EQ(GetTextCache()->GetEntryCount(), 0u);
  ASSERT_TRUE(CreateTextCache(256, 256, "黑体", 16));
  EXPECT_EQ(GetTextCache()->GetWidth(), 256u);
  DeleteTextCache();
  EXPECT_EQ(GetTextCache(), nullptr);
}
