#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/shader_sources.h"
#include "platform/gfx/effect.h"
#include "tests/support/gfx_test_device.h"

namespace {

using namespace plat::gfx;
using gfxtest::Rgba;

class EffectTest : public gfxtest::DeviceTest {};

struct TexVertex {
  float x, y, z, rhw, u, v;
};

Effect* Create(const std::string& src, std::string* errors = nullptr) {
  return CreateEffect(src.data(), src.size(), errors);
}

Texture* SolidTexture(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  Texture* t = CreateTexture(uint32_t(w), uint32_t(h), 1, 0, kFmtA8R8G8B8, kPoolManaged);
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = r, rgba[i + 1] = g, rgba[i + 2] = b, rgba[i + 3] = a;
  EXPECT_TRUE(UpdateTextureLevelRgba(t, 0, rgba.data()));
  return t;
}

void DrawScreenQuad(Effect* fx, const char* technique, Texture* tex) {
  ASSERT_TRUE(SetTechnique(fx, technique));
  ASSERT_TRUE(SetTextureParam(fx, "g_Texture", tex));
  uint32_t passes = 0;
  ASSERT_TRUE(Begin(fx, &passes, 0));
  ASSERT_EQ(passes, 1u);
  ASSERT_TRUE(BeginPass(fx, 0));
  TexVertex v[4] = {{0, 0, 0, 1, 0, 0}, {64, 0, 0, 1, 1, 0}, {64, 48, 0, 1, 1, 1}, {0, 48, 0, 1, 0, 1}};
  SetFvf(kFvfXyzRhw | kFvfTex1);
  EXPECT_TRUE(DrawPrimitiveUP(kPtTriangleFan, 2, v, sizeof(TexVertex)));
  EndPass(fx);
  End(fx);
}

TEST_F(EffectTest, RefusesBadSourcesWithAReason) {
  struct Case {
    const char* src;
    const char* why;
  } cases[] = {
      {"param float4x9 g_X\ntechnique T\npass\nvertex <<<\n>>>\n", "bad parameter"},
      {"technique T\n", "without passes"},
      {"pass\n", "outside a technique"},
      {"technique T\npass\nvertex <<<\nvoid main() {}\n", "unterminated"},
      {"technique T\npass\nvertex <<<\nvoid main() { gl_Position = vec4(0.0); v_FogFactor = 1.0; }\n>>>\n"
       "fragment <<<\nvoid main() { o_Colour = undefined_thing; }\n>>>\n",
       "fragment program"},
      {"bogus line\n", "unknown keyword"},
  };
  for (const Case& c : cases) {
    std::string errors;
    EXPECT_EQ(Create(c.src, &errors), nullptr) << c.src;
    EXPECT_NE(errors.find(c.why), std::string::npos) << errors;
  }
}

TEST_F(EffectTest, BuiltinSourcesCompileWithTheirTechniques) {
  const std::pair<int, std::vector<const char*>> expected[] = {
      {0, {"Version_11", "NonLighting_Version_11", "NonTexture_Version_11", "Fog_Version_11",
           "NonTexture_Fog_Version_11", "Version_22", "NonTexture_Version_22"}},
      {1, {"Version_20", "Version_11"}},
      {3, {"BasicFilter", "MonochromeFilter", "SepiaFilter", "BrightFilter"}},
  };
  for (const auto& e : expected) {
    std::string errors;
    const char* src = GetBuiltinShaderSource(e.first);
    ASSERT_NE(src, nullptr);
    Effect* fx = CreateEffect(src, strlen(src), &errors);
    ASSERT_NE(fx, nullptr) << errors;
    for (const char* t : e.second) EXPECT_TRUE(HasTechnique(fx, t)) << t;
    EXPECT_FALSE(SetTechnique(fx, "Missing"));
    ReleaseEffect(fx);
  }
  EXPECT_EQ(GetBuiltinShaderSource(2), nullptr);
  EXPECT_EQ(GetBuiltinShaderSource(4), nullptr);
}

TEST_F(EffectTest, ScreenFiltersComputeTheirColours) {
  const char* src = GetBuiltinShaderSource(3);
  Effect* fx = CreateEffect(src, strlen(src), nullptr);
  ASSERT_NE(fx, nullptr);
  Texture* grey = SolidTexture(64, 48, 128, 128, 128);
  Texture* colour = SolidTexture(64, 48, 200, 100, 50);
  ASSERT_TRUE(BeginScene());

  Clear(0xFF000000);
  DrawScreenQuad(fx, "SepiaFilter", grey);
  float y = 0.298912f * 128 / 255 + 0.586611f * 128 / 255 + 0.114478f * 128 / 255;
  Rgba p = Pixel(32, 24);
  EXPECT_NEAR(p.r, (y + 0.14026f) * 255, 1.0) << p;
  EXPECT_NEAR(p.g, (y - 0.01722f - 0.07114f) * 255, 1.0) << p;
  EXPECT_NEAR(p.b, (y - 0.08665f) * 255, 1.0) << p;
  EXPECT_NEAR(p.r, 0.64 * 255, 2.0);
  EXPECT_NEAR(p.g, 0.41 * 255, 2.0);

  Clear(0xFF000000);
  DrawScreenQuad(fx, "MonochromeFilter", colour);
  float l = (0.298912f * 200 + 0.586611f * 100 + 0.114478f * 50);
  p = Pixel(5, 40);
  EXPECT_NEAR(p.r, l, 1.0) << p;
  EXPECT_NEAR(p.g, l, 1.0) << p;
  EXPECT_NEAR(p.b, l, 1.0) << p;

  Clear(0xFF000000);
  DrawScreenQuad(fx, "BasicFilter", colour);
  EXPECT_TRUE(gfxtest::Near(Pixel(63, 0), 200, 100, 50, 1)) << Pixel(63, 0);
  EndScene();
  ReleaseTexture(grey);
  ReleaseTexture(colour);
  ReleaseEffect(fx);
}

TEST_F(EffectTest, PassStatesAreRestoredAndDeviceFogApplies) {
  const char* src =
      "param float4 g_Colour = 1 0 0 1\n"
      "technique T\npass\nstate 27 1\nstate 19 2\nstate 20 2\n"
      "vertex <<<\nvoid main() { gl_Position = VornScreenToClip(a_Position); v_FogFactor = 0.25; }\n>>>\n"
      "fragment <<<\nvoid main() { o_Colour = VornFog(g_Colour); }\n>>>\n";
  Effect* fx = Create(src);
  ASSERT_NE(fx, nullptr);
  SetRenderState(kRsAlphaBlendEnable, 0);
  ASSERT_TRUE(BeginScene());
  Clear(0xFF000000);
  SetRenderState(kRsFogEnable, 1);
  SetRenderState(kRsFogColor, 0xFF0000FF);
  uint32_t passes;
  ASSERT_TRUE(Begin(fx, &passes, 0));
  ASSERT_TRUE(BeginPass(fx, 0));
  EXPECT_EQ(GetRenderState(kRsAlphaBlendEnable), 1u);
  const float green[4] = {0, 1, 0, 1};
  EXPECT_TRUE(SetVector(fx, "g_Colour", green));  // applies inside the pass
  TexVertex v[4] = {{0, 0, 0, 1, 0, 0}, {64, 0, 0, 1, 1, 0}, {64, 48, 0, 1, 1, 1}, {0, 48, 0, 1, 0, 1}};
  SetFvf(kFvfXyzRhw | kFvfTex1);
  EXPECT_TRUE(DrawPrimitiveUP(kPtTriangleFan, 2, v, sizeof(TexVertex)));
  EndPass(fx);
  End(fx);
  EXPECT_EQ(GetRenderState(kRsAlphaBlendEnable), 0u);
  EXPECT_EQ(GetProgram(), 0u);
  // A quarter green, three quarters the blue fog colour.
  EXPECT_TRUE(gfxtest::Near(Pixel(10, 10), 0, 64, 191, 2)) << Pixel(10, 10);
  SetRenderState(kRsFogEnable, 0);
  EndScene();
  ReleaseEffect(fx);
}

TEST_F(EffectTest, AReleasedTextureIsLetGoOfAndReadsWhite) {
  const char* src = GetBuiltinShaderSource(3);
  Effect* fx = CreateEffect(src, strlen(src), nullptr);
  ASSERT_NE(fx, nullptr);
  Texture* red = SolidTexture(64, 48, 255, 0, 0);
  ASSERT_TRUE(SetTextureParam(fx, "g_Texture", red));
  ReleaseTexture(red);  // the effect does not own it
  ASSERT_TRUE(BeginScene());
  Clear(0xFF000000);
  ASSERT_TRUE(SetTechnique(fx, "BasicFilter"));
  uint32_t passes = 0;
  ASSERT_TRUE(Begin(fx, &passes, 0));
  ASSERT_TRUE(BeginPass(fx, 0));
  TexVertex v[4] = {{0, 0, 0, 1, 0, 0}, {64, 0, 0, 1, 1, 0}, {64, 48, 0, 1, 1, 1}, {0, 48, 0, 1, 0, 1}};
  SetFvf(kFvfXyzRhw | kFvfTex1);
  EXPECT_TRUE(DrawPrimitiveUP(kPtTriangleFan, 2, v, sizeof(TexVertex)));
  EndPass(fx);
  End(fx);
  EXPECT_TRUE(gfxtest::Near(Pixel(32, 24), 255, 255, 255, 1)) << Pixel(32, 24);
  EndScene();
  ReleaseEffect(fx);
}

}  // namespace
