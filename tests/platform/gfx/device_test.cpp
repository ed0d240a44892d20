// Device creation steps, capabilities, the simulated loss and reset.
#include <algorithm>
#include <vector>

#include "support/gfx_test_device.h"

namespace {

using namespace plat::gfx;
using gfxtest::FillQuad;
using gfxtest::Near;

class Device : public gfxtest::DeviceTest {};

TEST_F(Device, CapsReportShaderTwoUnlessOverridden) {
  Caps c{};
  ASSERT_TRUE(GetDeviceCaps(&c));
  EXPECT_EQ(c.vertexShaderVersion, 0xFFFE0200u);
  EXPECT_EQ(c.pixelShaderVersion, 0xFFFF0200u);
  SetShaderVersionOverride(VertexShaderVersion(1, 1), PixelShaderVersion(1, 4));
  ASSERT_TRUE(GetDeviceCaps(&c));
  EXPECT_EQ(c.vertexShaderVersion, 0xFFFE0101u);
  EXPECT_EQ(c.pixelShaderVersion, 0xFFFF0104u);
  FailureHooks h;
  h.failDeviceCapsQuery = true;
  SetFailureHooks(h);
  EXPECT_FALSE(GetDeviceCaps(&c));
}

TEST_F(Device, FormatQueries) {
  EXPECT_TRUE(CheckDeviceType(kDeviceHardware, kFmtX8R8G8B8, false));
  EXPECT_FALSE(CheckDeviceType(kDeviceHardware, kFmtR5G6B5, false));
  EXPECT_TRUE(CheckTextureFormat(kDeviceHardware, kFmtX8R8G8B8, 0, kFmtA4R4G4B4));
  EXPECT_TRUE(CheckTextureFormat(kDeviceHardware, kFmtX8R8G8B8, 0, kFmtDxt5));
  EXPECT_FALSE(CheckTextureFormat(kDeviceHardware, kFmtX8R8G8B8, 0, kFmtR32F));
  FailureHooks h;
  h.refuseBackBufferFormats = true;
  SetFailureHooks(h);
  EXPECT_FALSE(CheckDeviceType(kDeviceHardware, kFmtX8R8G8B8, false));
  PresentParams full;
  full.windowed = false;
  full.backBufferFormat = kFmtX8R8G8B8;
  full.backBufferWidth = 64;
  full.backBufferHeight = 48;
  EXPECT_NE(Reset(full), kOk);
}

TEST_F(Device, SimulatedLossFailsPresentUntilReset) {
  SimulateDeviceLoss(2);
  EXPECT_EQ(Present(), kDeviceLost);
  EXPECT_EQ(TestCooperativeLevel(), kDeviceLost);
  EXPECT_EQ(Reset(PresentParams{}), kDeviceLost) << "cannot reset while lost";
  EXPECT_EQ(TestCooperativeLevel(), kDeviceLost);
  EXPECT_EQ(TestCooperativeLevel(), kDeviceNotReset);
  EXPECT_EQ(Present(), kDeviceLost);
  EXPECT_EQ(Reset(PresentParams{}), kOk);
  EXPECT_EQ(TestCooperativeLevel(), kOk);
  EXPECT_EQ(Present(), kOk);
}

TEST_F(Device, ResetRefusesLiveDefaultPoolTexturesAndForgetsStates) {
  Texture* rt = CreateTexture(16, 16, 1, kUsageRenderTarget, kFmtA8R8G8B8, kPoolDefault);
  Texture* managed = CreateTexture(16, 16, 0, 0, kFmtA8R8G8B8, kPoolManaged);
  ASSERT_TRUE(rt && managed);
  EXPECT_EQ(TextureLevelCount(managed), 5u);
  SetRenderState(kRsAlphaBlendEnable, 1);
  SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
  EXPECT_EQ(Reset(PresentParams{}), kInvalidCall);
  ReleaseTexture(rt);
  ASSERT_EQ(Reset(PresentParams{}), kOk);
  EXPECT_EQ(GetRenderState(kRsAlphaBlendEnable), 0u);
  EXPECT_EQ(GetRenderState(kRsSrcBlend), uint32_t(kBlendOne));
  // Blending really is off again in GL: a half-transparent quad replaces the background.
  Clear(0xFF0000FF);
  FillQuad(0, 0, 8, 8, 0x80FF0000);
  EXPECT_TRUE(Near(Pixel(4, 4), 255, 0, 0)) << Pixel(4, 4);
  ReleaseTexture(managed);
}

TEST_F(Device, KeptPresentedFrameAndPng) {
  SetKeepPresentedFrame(true);
  Clear(0xFF000000);
  FillQuad(0, 0, 10, 10, 0xFF00FF00);
  ASSERT_EQ(Present(), kOk);
  gfxtest::Rgba p{};
  ASSERT_TRUE(ReadPresentedPixels(5, 5, 1, 1, &p.r));
  EXPECT_TRUE(Near(p, 0, 255, 0));
  ASSERT_TRUE(ReadPresentedPixels(20, 20, 1, 1, &p.r));
  EXPECT_TRUE(Near(p, 0, 0, 0));
  EXPECT_FALSE(ReadPresentedPixels(60, 40, 10, 10, &p.r)) << "outside the frame";
  SetKeepPresentedFrame(false);
  std::string png = ::testing::TempDir() + "gfx_device_test.png";
  ASSERT_TRUE(SaveScreenshotPng(png.c_str()));
  FILE* f = fopen(png.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char sig[8] = {};
  EXPECT_EQ(fread(sig, 1, 8, f), 8u);
  fclose(f);
  EXPECT_EQ(sig[1], 'P');
  remove(png.c_str());
}

// User-memory draws go through two streaming buffers that start again at the front when
// full. Many rounds of both, some frames holding more than a whole buffer, keep drawing what
// each draw gave, and the buffers keep their storage throughout.
TEST_F(Device, UserMemoryDrawsOverManyRoundsOfTheStreamingBuffers) {
  using gfxtest::ScreenVertex;
  // An indexed draw of about 0.75 MB of vertices and 0.5 MB of indices: degenerate triangles
  // off the screen, then one quad of the frame's colour at its place.
  constexpr uint32_t kVertices = 40000, kDegenerate = 40000;
  std::vector<ScreenVertex> v(kVertices, ScreenVertex{-100, -100, 0, 1, 0xFFFFFFFF});
  std::vector<uint32_t> idx(size_t(kDegenerate) * 3, 0);
  const uint64_t renames = GetStreamRenameCount();
  const uint32_t colours[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  int drawn = 0;
  for (int frame = 0; frame < 16; ++frame) {
    Clear(0xFF000000);
    // Every fourth frame sends six of them before its present: more than a whole buffer.
    const int draws = frame % 4 == 3 ? 6 : 1;
    for (int d = 0; d < draws; ++d, ++drawn) {
      const uint32_t c = colours[drawn % 3];
      const float l = float(4 * d), t = float(4 * (frame % 8));
      const uint32_t q = kVertices - 4 - uint32_t(drawn % 7) * 1000;  // where the quad sits varies
      ScreenVertex quad[4] = {{l, t, 0, 1, c}, {l + 4, t, 0, 1, c}, {l + 4, t + 4, 0, 1, c}, {l, t + 4, 0, 1, c}};
      std::copy(quad, quad + 4, v.begin() + q);
      const uint32_t tail[6] = {q, q + 1, q + 2, q, q + 2, q + 3};
      std::copy(tail, tail + 6, idx.end() - 6);
      SetFvf(gfxtest::kScreenFvf);
      ASSERT_TRUE(DrawIndexedPrimitiveUP(kPtTriangleList, 0, kVertices, kDegenerate, idx.data(), kFmtIndex32,
                                         v.data(), sizeof v[0]));
      std::fill(v.begin() + q, v.begin() + q + 4, ScreenVertex{-100, -100, 0, 1, 0xFFFFFFFF});
      std::fill(idx.end() - 6, idx.end(), 0u);
    }
    for (int d = 0; d < draws; ++d) {
      const uint32_t c = colours[(drawn - draws + d) % 3];
      gfxtest::Rgba p = Pixel(4 * d + 2, 4 * (frame % 8) + 2);
      EXPECT_TRUE(Near(p, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF)) << "frame " << frame << " draw " << d << " " << p;
    }
    ASSERT_EQ(Present(), kOk);
  }
  EXPECT_EQ(GetStreamRenameCount(), renames) << "a streaming buffer was given new storage";
}

TEST_F(Device, TextureLockKeepsUnlockedTexelsAndConvertsFormats) {
  Texture* t = CreateTexture(4, 4, 1, 0, kFmtA4R4G4B4, kPoolManaged);
  ASSERT_NE(t, nullptr);
  // Left half opaque blue, right half transparent, uploaded before any lock.
  uint8_t rgba[4 * 4 * 4] = {};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 2; ++x) {
      rgba[(y * 4 + x) * 4 + 2] = 255;
      rgba[(y * 4 + x) * 4 + 3] = 255;
    }
  ASSERT_TRUE(UpdateTextureLevelRgba(t, 0, rgba));
  LockedRect lr{};
  Rect r{2, 0, 4, 4};  // right half
  ASSERT_TRUE(LockTexture(t, 0, &lr, &r, 0));
  EXPECT_EQ(lr.pitch, 8);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 2; ++x)
      reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x] = 0xF0F0;  // opaque green
  ASSERT_TRUE(UnlockTexture(t, 0));
  EXPECT_FALSE(UnlockTexture(t, 0));
  // A whole-level lock that writes nothing changes nothing.
  ASSERT_TRUE(LockTexture(t, 0, &lr, nullptr, 0));
  ASSERT_TRUE(UnlockTexture(t, 0));
  struct V { float x, y, z, rhw; uint32_t c; float u, v; };
  V q[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0}, {15.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
            {15.5f, 15.5f, 0, 1, 0xFFFFFFFF, 1, 1}, {-0.5f, 15.5f, 0, 1, 0xFFFFFFFF, 0, 1}};
  Clear(0xFFFF0000);
  SetRenderState(kRsAlphaBlendEnable, 1);
  SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
  SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
  SetFvf(kFvfXyzRhw | kFvfDiffuse | kFvfTex1);
  SetTexture(0, t);
  SetTextureStageState(0, kTssAlphaOp, kTopModulate);
  ASSERT_TRUE(DrawPrimitiveUP(kPtTriangleFan, 2, q, sizeof q[0]));
  EXPECT_TRUE(Near(Pixel(12, 8), 0, 255, 0)) << Pixel(12, 8);
  EXPECT_TRUE(Near(Pixel(3, 8), 0, 0, 255)) << "the half outside the lock kept its texels " << Pixel(3, 8);
  ReleaseTexture(t);
}

// Decoded levels come from files: a chain whose sizes or texel counts do not fit its first
// level makes no texture (GL would read past a short level).
TEST_F(Device, TextureFromLevelsTakesOnlyAWholeChain) {
  auto level = [](uint32_t w, uint32_t h, size_t texels) {
    plat::ImageLevel l;
    l.width = w;
    l.height = h;
    l.texels.assign(texels, 0xFF00FF00u);
    return l;
  };
  struct Case {
    const char* what;
    std::vector<plat::ImageLevel> levels;
    bool made;
  };
  const Case cases[] = {
      {"no level", {}, false},
      {"one level", {level(4, 2, 8)}, true},
      {"the whole chain", {level(4, 2, 8), level(2, 1, 2), level(1, 1, 1)}, true},
      {"a short first level", {level(4, 2, 7)}, false},
      {"a short second level", {level(4, 2, 8), level(2, 1, 1)}, false},
      {"a second level of the wrong width", {level(4, 2, 8), level(3, 1, 3)}, false},
      {"a level past the chain's end", {level(2, 1, 2), level(1, 1, 1), level(1, 1, 1)}, false},
      {"an empty first level", {level(0, 0, 0)}, false},
  };
  for (const Case& c : cases) {
    Texture* t = CreateTextureFromLevels(c.levels, kPoolManaged);
    EXPECT_EQ(t != nullptr, c.made) << c.what;
    if (t) {
      EXPECT_EQ(TextureLevelCount(t), uint32_t(c.levels.size())) << c.what;
    }
    ReleaseTexture(t);
  }
}

class Creation : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(plat::CreateMainWindow("gfx test", 32, 32, true));
  }
  void TearDown() override {
    SetFailureHooks({});
    ReleaseObject();
    plat::DestroyMainWindow();
  }
};

TEST_F(Creation, EachAttemptCanFailOnItsOwn) {
  FailureHooks h;
  h.failCreateObject = true;
  SetFailureHooks(h);
  EXPECT_FALSE(CreateObject());
  h = {};
  h.failCreateDevice[0] = true;
  SetFailureHooks(h);
  ASSERT_TRUE(CreateObject());
  EXPECT_FALSE(CreateDevice(kDeviceHardware, kVpMixed, PresentParams{}));
  EXPECT_FALSE(HasDevice());
  ASSERT_TRUE(CreateDevice(kDeviceHardware, kVpHardware, PresentParams{}));
  EXPECT_EQ(GetBackBufferWidth(), 32u);
  EXPECT_EQ(GetBackBufferHeight(), 32u);
  EXPECT_NE(std::string(GetAdapterDescription()), "");
}

}  // namespace

namespace {

TEST(VertexFormats, SizesFollowTheComponents) {
  using namespace plat::gfx;
  struct Case { uint32_t fvf, bytes; } cases[] = {
      {kFvfXyzRhw | kFvfDiffuse, 20},
      {kFvfXyzRhw | kFvfTex1, 24},
      {kFvfXyzRhw | kFvfDiffuse | kFvfTex1, 28},
      {kFvfXyz | kFvfDiffuse | kFvfTex1, 24},
      {kFvfXyz | kFvfNormal | kFvfTex1, 32},
      {kFvfXyzB1 | kFvfNormal | kFvfTex1, 36},
      {kFvfXyzB4 | kFvfLastBetaUByte4 | kFvfNormal | kFvfTex1, 48},
      {kFvfXyz | kFvfTex2 | (1u << 18), 32},  // second set with three coordinates
      {kFvfDiffuse, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FvfSize(c.fvf), c.bytes) << std::hex << c.fvf;
}

}  // namespace
