// Screen-space draws that wait and go to GL together draw the same pixels as draws sent one
// by one, whatever comes between them.
#include <cstring>
#include <string>
#include <vector>

#include "platform/gfx/effect.h"
#include "platform/gfx/texture_region.h"
#include "support/gfx_test_device.h"

namespace {

using namespace plat::gfx;

class Batching : public gfxtest::DeviceTest {
 protected:
  void TearDown() override {
    SetDrawBatching(true);
    SetKeepPresentedFrame(false);
    DeviceTest::TearDown();
  }
};

struct SpriteVertex {
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};
constexpr uint32_t kSpriteFvf = kFvfXyzRhw | kFvfDiffuse | kFvfTex1;

// A textured quad as the engine's sprites draw it: texture and format set every time.
void Sprite(Texture* tex, float l, float t, float w, float h, uint32_t color, float u1 = 1, float v1 = 1) {
  SpriteVertex v[4] = {{l, t, 0, 1, color, 0, 0}, {l + w, t, 0, 1, color, u1, 0},
                       {l + w, t + h, 0, 1, color, u1, v1}, {l, t + h, 0, 1, color, 0, v1}};
  SetTexture(0, tex);
  SetFvf(kSpriteFvf);
  EXPECT_TRUE(DrawPrimitiveUP(kPtTriangleFan, 2, v, sizeof v[0]));
}

// The same quad as a triangle list.
void SpriteAsList(Texture* tex, float l, float t, float w, float h, uint32_t color) {
  SpriteVertex a{l, t, 0, 1, color, 0, 0}, b{l + w, t, 0, 1, color, 1, 0};
  SpriteVertex c{l + w, t + h, 0, 1, color, 1, 1}, d{l, t + h, 0, 1, color, 0, 1};
  SpriteVertex v[6] = {a, b, c, a, c, d};
  SetTexture(0, tex);
  SetFvf(kSpriteFvf);
  EXPECT_TRUE(DrawPrimitiveUP(kPtTriangleList, 2, v, sizeof v[0]));
}

// A sprite of part of its texture, (u0, v0) to (u1, v1).
void SpritePart(Texture* tex, float l, float t, float w, float h, float u0, float v0, float u1, float v1) {
  SpriteVertex v[4] = {{l, t, 0, 1, 0xFFFFFFFF, u0, v0}, {l + w, t, 0, 1, 0xFFFFFFFF, u1, v0},
                       {l + w, t + h, 0, 1, 0xFFFFFFFF, u1, v1}, {l, t + h, 0, 1, 0xFFFFFFFF, u0, v1}};
  SetTexture(0, tex);
  SetFvf(kSpriteFvf);
  EXPECT_TRUE(DrawPrimitiveUP(kPtTriangleFan, 2, v, sizeof v[0]));
}

// Writes `value` into a rectangle of an 8 x 8 texture as a region the sprites waiting may or
// may not read.
void WriteRegion(Texture* tex, Rect r, uint8_t value) {
  LockedRect lr;
  ASSERT_TRUE(LockTexture(tex, 0, &lr, &r, 0));
  for (int y = 0; y < r.bottom - r.top; ++y)
    std::memset(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, value, size_t(r.right - r.left) * 4);
  EXPECT_TRUE(UnlockTextureRegion(tex, 0, &r));
}

// A sprite without vertex colours.
void PlainSprite(Texture* tex, float l, float t, float w, float h) {
  struct V { float x, y, z, rhw, u, v; } v[4] = {
      {l, t, 0, 1, 0, 0}, {l + w, t, 0, 1, 1, 0}, {l + w, t + h, 0, 1, 1, 1}, {l, t + h, 0, 1, 0, 1}};
  SetTexture(0, tex);
  SetFvf(kFvfXyzRhw | kFvfTex1);
  EXPECT_TRUE(DrawPrimitiveUP(kPtTriangleFan, 2, v, sizeof v[0]));
}

// A sprite whose vertices carry 4 bytes more than their format.
void PaddedSprite(Texture* tex, float l, float t, float w, float h, uint32_t color) {
  struct V { SpriteVertex v; float pad; } v[4] = {{{l, t, 0, 1, color, 0, 0}, 0},
                                                  {{l + w, t, 0, 1, color, 1, 0}, 0},
                                                  {{l + w, t + h, 0, 1, color, 1, 1}, 0},
                                                  {{l, t + h, 0, 1, color, 0, 1}, 0}};
  SetTexture(0, tex);
  SetFvf(kSpriteFvf);
  EXPECT_TRUE(DrawPrimitiveUP(kPtTriangleFan, 2, v, sizeof v[0]));
}

// An 8 x 8 texture whose texels all differ in colour and alpha.
Texture* Pattern(uint32_t seed) {
  Texture* t = CreateTexture(8, 8, 1, 0, kFmtA8R8G8B8, kPoolManaged);
  std::vector<uint8_t> px(8 * 8 * 4);
  for (uint32_t i = 0; i < 64; ++i) {
    px[i * 4 + 0] = uint8_t(seed * 37 + i * 13);
    px[i * 4 + 1] = uint8_t(seed * 91 + i * 7);
    px[i * 4 + 2] = uint8_t(255 - i * 3);
    px[i * 4 + 3] = uint8_t(60 + (i * 29 + seed * 11) % 196);
  }
  EXPECT_TRUE(UpdateTextureLevelRgba(t, 0, px.data()));
  return t;
}

// Draws its texture with linear filtering through its own sampler and program.
const char kEffect[] =
    "param texture g_Tex\n"
    "sampler g_Tex filter=linear address=clamp\n"
    "technique T\npass\n"
    "vertex <<<\nout vec2 v_Uv;\n"
    "void main() { gl_Position = VornScreenToClip(a_Position); v_Uv = a_Tex0.xy; v_FogFactor = 1.0; }\n>>>\n"
    "fragment <<<\nin vec2 v_Uv;\nvoid main() { o_Colour = texture(g_Tex, v_Uv).bgra; }\n>>>\n";

struct Frames {
  std::vector<uint8_t> middle, target, presented;
  uint64_t runCalls = 0;     // state and draw calls reaching GL for a run of five sprites
  uint64_t regionCalls = 0;  // and for the sprites with region writes between them
};

// Overlapping alpha-blended sprites with every kind of change between some of them.
Frames DrawScene(bool batching) {
  constexpr int kW = 64, kH = 48;  // the test window
  SetDrawBatching(batching);
  SetKeepPresentedFrame(true);
  Texture* a = Pattern(1);
  Texture* b = Pattern(2);
  Texture* rt = CreateTexture(32, 32, 1, kUsageRenderTarget, kFmtA8R8G8B8, kPoolDefault);
  std::string errors;
  Effect* fx = CreateEffect(kEffect, sizeof kEffect - 1, &errors);
  EXPECT_TRUE(a && b && rt && fx) << errors;
  EXPECT_TRUE(SetTextureParam(fx, "g_Tex", a));
  LockedRect lr;
  EXPECT_TRUE(LockTexture(b, 0, &lr, nullptr, 0));  // the first lock reads the level back
  EXPECT_TRUE(UnlockTexture(b, 0));
  Frames out;
  out.middle.resize(size_t(kW) * kH * 4);
  out.target.resize(32 * 32 * 4);
  out.presented.resize(size_t(kW) * kH * 4);

  EXPECT_TRUE(BeginScene());
  ClearTarget(0, nullptr, kClearTarget | kClearZBuffer, 0xFF406080, 1, 0);
  SetRenderState(kRsZEnable, 0);
  SetRenderState(kRsAlphaBlendEnable, 1);
  SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
  SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);

  // Setters with the values they have between sprites of one texture.
  uint64_t before = GetStateCallCount();
  Sprite(a, 2, 2, 20, 16, 0xC0FFFFFF);
  SetRenderState(kRsAlphaBlendEnable, 1);
  Sprite(a, 10, 6, 20, 16, 0xFFFFFFFF, 2, 1);
  SetSamplerState(0, kSampMagFilter, kFilterPoint);
  Sprite(a, 18, 10, 16, 16, 0x80FFFF80);
  SetTextureStageState(0, kTssColorOp, kTopModulate);
  SetTransform(kTsWorld, GetTransform(kTsWorld));
  SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
  SpriteAsList(a, 4, 20, 24, 12, 0xE0FFFFFF);
  SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
  Sprite(a, 0, 26, 18, 18, 0xFF80FFFF);
  TakeGlError();  // sends what waits
  out.runCalls = GetStateCallCount() - before;

  Sprite(b, 14, 4, 16, 16, 0xB0FFFFFF);  // another texture
  SetRenderState(kRsDestBlend, kBlendOne);  // another blend
  Sprite(b, 6, 14, 16, 16, 0x90FFFFFF);
  SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
  Sprite(a, 30, 2, 16, 16, 0xFFFFFFFF);
  std::vector<uint8_t> white(8 * 8 * 4, 255);
  for (size_t i = 3; i < white.size(); i += 8) white[i] = 40;
  EXPECT_TRUE(UpdateTextureLevelRgba(a, 0, white.data()));  // a texture updated between two sprites
  Sprite(a, 36, 8, 16, 16, 0xFFFFFFFF);
  Sprite(b, 40, 10, 16, 16, 0xC0FFFFFF);
  EXPECT_TRUE(LockTexture(b, 0, &lr, nullptr, 0));  // and one locked between two sprites
  std::memset(lr.bits, 0x33, 4 * 8 * 3);
  EXPECT_TRUE(UnlockTexture(b, 0));
  Sprite(b, 40, 14, 16, 16, 0xFFFFFFFF);
  PlainSprite(b, 46, 2, 12, 12);  // another vertex format
  Sprite(b, 52, 4, 10, 10, 0xC0FFFFFF);
  PaddedSprite(b, 48, 8, 12, 12, 0xC0FFFF00);  // the same format in longer vertices
  SetTextureStageState(0, kTssColorOp, kTopSelectArg2);  // the diffuse colour alone
  Sprite(b, 44, 20, 12, 12, 0xA0FF2020);
  SetTextureStageState(0, kTssColorOp, kTopModulate);
  SetSamplerState(0, kSampMagFilter, kFilterLinear);
  Sprite(b, 26, 20, 24, 20, 0xFFFFFFFF);
  SetSamplerState(0, kSampMagFilter, kFilterPoint);
  gfxtest::FillQuad(20, 14, 34, 30, 0x6000FF00);  // another vertex format, no texture
  Texture* c = Pattern(3);
  Sprite(c, 48, 30, 14, 14, 0xFFFFFFFF);
  ReleaseTexture(c);  // released while its sprite may wait
  Sprite(a, 50, 34, 10, 10, 0xFFFFFFFF);
  Sprite(a, 4, 4, 12, 12, 0xFFFFFFFF);
  // Region writes between sprites of their texture, magnified so that linear filtering
  // reads round the edges: into texels no waiting sprite reads, and then into texels the
  // first one reads only round the edge, which it must still draw as they were.
  SetSamplerState(0, kSampMagFilter, kFilterLinear);
  Texture* d = Pattern(4);
  EXPECT_TRUE(LockTexture(d, 0, &lr, nullptr, 0));
  EXPECT_TRUE(UnlockTexture(d, 0));
  before = GetStateCallCount();
  SpritePart(d, 2, 30, 16, 16, 0, 0, 0.5f, 0.5f);  // texels 0-4 and, round the edges, 7
  WriteRegion(d, Rect{5, 5, 7, 7}, 0x55);
  SpritePart(d, 20, 30, 16, 16, 0.625f, 0.625f, 0.875f, 0.875f);  // 4-7: the texels just written
  WriteRegion(d, Rect{7, 0, 8, 2}, 0x22);
  SpritePart(d, 38, 30, 16, 16, 0, 0, 0.5f, 0.5f);
  TakeGlError();
  out.regionCalls = GetStateCallCount() - before;
  SetSamplerState(0, kSampMagFilter, kFilterPoint);
  ReleaseTexture(d);
  Rect hole{8, 8, 20, 20};
  ClearTarget(1, &hole, kClearTarget, 0xFF000000, 1, 0);
  Sprite(b, 12, 12, 12, 12, 0xC0FFFFFF);
  EXPECT_TRUE(ReadPixels(0, 0, kW, kH, out.middle.data()));

  Sprite(a, 34, 26, 16, 16, 0xC0FFFFFF);
  Viewport vp{32, 24, 32, 24, 0, 1};
  EXPECT_TRUE(SetViewport(vp));
  Sprite(b, 24, 16, 24, 24, 0xFFFFFFFF);  // reaches out of the viewport
  EXPECT_TRUE(SetViewport(Viewport{0, 0, kW, kH, 0, 1}));
  Sprite(a, 24, 30, 12, 12, 0xFFFFFFFF);
  uint32_t passes = 0;  // an effect between two sprites of the texture it draws
  EXPECT_TRUE(Begin(fx, &passes, 0) && BeginPass(fx, 0));
  Sprite(a, 28, 34, 20, 12, 0xFFFFFFFF);
  EXPECT_TRUE(EndPass(fx) && End(fx));
  Sprite(a, 32, 36, 24, 10, 0xA0FFFFFF);
  EXPECT_TRUE(SetRenderTarget(rt));
  ClearTarget(0, nullptr, kClearTarget, 0xFF202020, 1, 0);
  Sprite(a, 2, 2, 20, 20, 0xFFFFFFFF);
  Sprite(b, 10, 10, 20, 20, 0xB0FFFFFF);
  EXPECT_TRUE(ReadPixels(0, 0, 32, 32, out.target.data()));
  Sprite(a, 20, 0, 12, 12, 0xFFFFFFFF);
  EXPECT_TRUE(SetRenderTarget(nullptr));
  Sprite(rt, 0, 16, 32, 32, 0xE0FFFFFF);
  Sprite(b, 40, 0, 24, 8, 0xFFFFFFFF);
  EXPECT_TRUE(EndScene());
  EXPECT_EQ(Present(), kOk);
  EXPECT_TRUE(ReadPresentedPixels(0, 0, kW, kH, out.presented.data()));

  ReleaseEffect(fx);
  ReleaseTexture(rt);
  ReleaseTexture(b);
  ReleaseTexture(a);
  SetKeepPresentedFrame(false);
  return out;
}

// Where two frames first differ, for the failure message.
std::string FirstDifference(const std::vector<uint8_t>& x, const std::vector<uint8_t>& y, int width) {
  for (size_t i = 0; i < x.size(); i += 4)
    if (std::memcmp(&x[i], &y[i], 4) != 0) {
      int p = int(i / 4);
      return "first at (" + std::to_string(p % width) + ", " + std::to_string(p / width) + ")";
    }
  return "none";
}

TEST_F(Batching, SpritesDrawTheSamePixelsWaitingTogetherAsOneByOne) {
  Frames one = DrawScene(false);
  Frames together = DrawScene(true);
  EXPECT_TRUE(one.middle == together.middle) << FirstDifference(one.middle, together.middle, kWidth);
  EXPECT_TRUE(one.target == together.target) << FirstDifference(one.target, together.target, 32);
  EXPECT_TRUE(one.presented == together.presented)
      << FirstDifference(one.presented, together.presented, kWidth);
  // The five sprites with unchanged states between them went to GL as one draw.
  EXPECT_EQ(together.runCalls + 4, one.runCalls);
  // The first write left the two sprites before it waiting; the second sent them.
  EXPECT_EQ(together.regionCalls + 1, one.regionCalls);
  // Something was drawn: the scene is not the clear colour.
  int drawn = 0;
  for (size_t i = 0; i < one.presented.size(); i += 4)
    if (one.presented[i] != 0x40 || one.presented[i + 1] != 0x60 || one.presented[i + 2] != 0x80) ++drawn;
  EXPECT_GT(drawn, kWidth * kHeight / 2);
}

}  // namespace
