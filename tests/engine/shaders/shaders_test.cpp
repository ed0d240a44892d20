#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/pack.h"
#include "engine/shaders.h"
#include "support/core_scratch.h"
#include "support/gfx_test_device.h"
#include "shaders_test_util.h"
#include "tools/sampledata/pack_writer.h"

namespace {

using namespace plat::gfx;
using gfxtest::Rgba;
using shaderstest::Identity;
using shaderstest::LitVertex;
using shaderstest::kLitFvf;

class ShadersTest : public gfxtest::DeviceTest {
 protected:
  void TearDown() override {
    ReleaseAllShaders();
    gfxtest::DeviceTest::TearDown();
  }
};

// A full-screen quad in the plane z = 10 (clip w = 10) with one stored normal.
void DrawQuad(const Vec3& normal) {
  LitVertex v[4] = {{-10, 10, 10, normal.x, normal.y, normal.z, 0, 0},
                    {10, 10, 10, normal.x, normal.y, normal.z, 1, 0},
                    {10, -10, 10, normal.x, normal.y, normal.z, 1, 1},
                    {-10, -10, 10, normal.x, normal.y, normal.z, 0, 1}};
  SetFvf(kLitFvf);
  EXPECT_TRUE(DrawPrimitiveUP(kPtTriangleFan, 2, v, sizeof(LitVertex)));
}

void DrawWith(Effect* fx, const char* technique, const Vec3& normal) {
  ASSERT_TRUE(SetTechnique(fx, technique)) << technique;
  uint32_t passes = 0;
  ASSERT_TRUE(Begin(fx, &passes, 0));
  for (uint32_t p = 0; p < passes; ++p) {
    ASSERT_TRUE(BeginPass(fx, p));
    DrawQuad(normal);
    EndPass(fx);
  }
  End(fx);
}

TEST_F(ShadersTest, BuiltinSlotsOutsideTheSourcesStayEmpty) {
  EXPECT_FALSE(CreateBuiltinShader(5));
  EXPECT_EQ(g_BuiltinShaders, nullptr);  // the table is not even made
  EXPECT_EQ(GetBuiltinShader(0), nullptr);
  for (uint32_t n : {2u, 4u}) {
    EXPECT_FALSE(CreateBuiltinShader(n)) << n;
    EXPECT_EQ(GetBuiltinShader(n), nullptr) << n;
  }
  ASSERT_TRUE(CreateBuiltinShader(0));
  Effect* first = GetBuiltinShader(0);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(CreateBuiltinShader(0));  // replaces, as after a device reset
  EXPECT_NE(GetBuiltinShader(0), nullptr);
  EXPECT_TRUE(CreateBuiltinShader(1));
  EXPECT_TRUE(CreateBuiltinShader(3));
  EXPECT_EQ(GetBuiltinShader(5), nullptr);
  ReleaseAllShaders();
  EXPECT_EQ(GetBuiltinShader(0), nullptr);
}

// The built-in Effects shader on a 3D quad, against the colours worked out by hand.
class EffectsShaderTest : public ShadersTest {
 protected:
  void SetUp() override {
    ShadersTest::SetUp();
    ASSERT_TRUE(CreateBuiltinShader(0));
    fx_ = GetBuiltinShader(0);
    SetRenderState(kRsCullMode, kCullNone);
    // Turns the model a quarter about z: the stored normal (1, 0, 0) faces (0, 1, 0) in
    // the world, and the square quad still fills the screen.
    Matrix world = Identity();
    world.m[0][0] = 0, world.m[0][1] = 1, world.m[1][0] = -1, world.m[1][1] = 0;
    // x and y as they are, w = z, depth (z - 1) / z.
    Matrix viewProj = Identity();
    viewProj.m[2][3] = 1, viewProj.m[3][2] = -1, viewProj.m[3][3] = 0;
    ASSERT_TRUE(SetMatrix(fx_, "g_WorldMatrix", world));
    ASSERT_TRUE(SetMatrix(fx_, "g_ViewProj", viewProj));
    const float light[3] = {-0.6f, -0.8f, 0.0f};  // -light . stored normal 0.6, . world normal 0.8
    ASSERT_TRUE(SetFloatArray(fx_, "g_LightDir", light, 3));
    const float ambient[4] = {0.4f, 0.2f, 0.1f, 1};
    const float diffuse[4] = {1.0f, 0.5f, 0.8f, 1};
    const float emissive[4] = {0.5f, 0.1f, 0.0f, 0};
    ASSERT_TRUE(SetVector(fx_, "g_MaterialAmbient", ambient));
    ASSERT_TRUE(SetVector(fx_, "g_MaterialDiffuse", diffuse));
    ASSERT_TRUE(SetVector(fx_, "g_MaterialEmissive", emissive));
    texture_ = shaderstest::SolidTexture(4, 4, 100, 150, 200);
    ASSERT_TRUE(SetTextureParam(fx_, "g_Texture", texture_));
    ASSERT_TRUE(BeginScene());
  }
  void TearDown() override {
    EndScene();
    SetRenderState(kRsFogEnable, 0);
    ReleaseTexture(texture_);
    ShadersTest::TearDown();
  }

  Effect* fx_ = nullptr;
  Texture* texture_ = nullptr;
};

TEST_F(EffectsShaderTest, TechniquesLightAndTextureAsSpecified) {
  // (emissive + ambient + l) * diffuse, saturated as a vertex colour: red saturates, which
  // keeps the texture's red as it is.
  const float stored[3] = {1.0f, 0.9f * 0.5f, 0.7f * 0.8f};    // l = 0.6
  const float turned[3] = {1.0f, 1.1f * 0.5f, 0.9f * 0.8f};    // l = 0.8
  const float tex[3] = {100, 150, 200};
  struct Case {
    const char* technique;
    float r, g, b;
  } cases[] = {
      {"Version_11", tex[0] * stored[0], tex[1] * stored[1], tex[2] * stored[2]},
      {"Version_22", tex[0] * stored[0], tex[1] * stored[1], tex[2] * stored[2]},
      {"NonTexture_Version_11", 255 * stored[0], 255 * stored[1], 255 * stored[2]},
      {"NonLighting_Version_11", tex[0] * 1.0f, tex[1] * 0.5f, tex[2] * 0.8f},
      {"Fog_Version_11", tex[0] * turned[0], tex[1] * turned[1], tex[2] * turned[2]},
      {"NonTexture_Fog_Version_11", 255 * turned[0], 255 * turned[1], 255 * turned[2]},
  };
  for (const Case& c : cases) {
    Clear(0xFF000000);
    DrawWith(fx_, c.technique, Vec3{1, 0, 0});
    for (auto xy : {std::pair<int, int>{3, 3}, {32, 24}, {60, 44}}) {
      Rgba p = Pixel(xy.first, xy.second);
      EXPECT_NEAR(p.r, c.r, 1.5) << c.technique << " " << p;
      EXPECT_NEAR(p.g, c.g, 1.5) << c.technique << " " << p;
      EXPECT_NEAR(p.b, c.b, 1.5) << c.technique << " " << p;
    }
  }
}

TEST_F(EffectsShaderTest, FogVariantsUseTheirFactorAndOthersIgnoreTheDeviceFog) {
  SetRenderState(kRsFogEnable, 1);
  SetRenderState(kRsFogColor, 0xFF0000FF);
  const float turned[3] = {255 * 1.0f, 255 * 0.55f, 255 * 0.72f};
  struct Case {
    float start, end, factor;  // clip w is 10
  } cases[] = {
      {0, 20, 0.5f},
      {5, 100, 90.0f / 95.0f},
      {0, 11, 0.2f},   // 1/11 is below the floor
      {0, 5, 0.2f},    // beyond the end
      {15, 30, 1.0f},  // before the start the factor passes 1 and the colour stays
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetFloat(fx_, "g_FogStart", c.start));
    ASSERT_TRUE(SetFloat(fx_, "g_FogEnd", c.end));
    Clear(0xFF000000);
    DrawWith(fx_, "NonTexture_Fog_Version_11", Vec3{1, 0, 0});
    float f = std::min(c.factor, 1.0f);
    Rgba p = Pixel(20, 20);
    EXPECT_NEAR(p.r, turned[0] * f, 1.5) << c.start << ".." << c.end << " " << p;
    EXPECT_NEAR(p.g, turned[1] * f, 1.5) << c.start << ".." << c.end << " " << p;
    EXPECT_NEAR(p.b, turned[2] * f + 255 * (1 - f), 1.5) << c.start << ".." << c.end << " " << p;
  }
  // "Version_11" switches the device's fog off for its pass and leaves it on afterwards.
  Clear(0xFF000000);
  DrawWith(fx_, "NonTexture_Version_11", Vec3{1, 0, 0});
  EXPECT_TRUE(gfxtest::Near(Pixel(20, 20), 255, int(255 * 0.45f), int(255 * 0.56f), 2)) << Pixel(20, 20);
  EXPECT_EQ(GetRenderState(kRsFogEnable), 1u);
}

TEST_F(EffectsShaderTest, AddUvScrollsTheTextureExceptUnderFog) {
  // Left half red, right half green: a shift of half the width swaps the halves.
  Texture* halves = shaderstest::HalvesTexture(64, 4, 255, 0, 0, 0, 255, 0);
  ASSERT_TRUE(SetTextureParam(fx_, "g_Texture", halves));
  const float white[4] = {1, 1, 1, 1};
  ASSERT_TRUE(SetVector(fx_, "g_MaterialDiffuse", white));
  ASSERT_TRUE(SetMatrix(fx_, "g_WorldMatrix", Identity()));  // u runs left to right
  struct Case {
    const char* technique;
    float addU;
    bool swapped;
  } cases[] = {
      {"NonLighting_Version_11", 0.0f, false}, {"NonLighting_Version_11", 0.5f, true},
      {"NonLighting_Version_11", 1.5f, true},  // the texture wraps
      {"Version_11", 0.5f, true},              {"Fog_Version_11", 0.5f, false},
  };
  for (const Case& c : cases) {
    const float uv[2] = {c.addU, 0};
    ASSERT_TRUE(SetFloatArray(fx_, "g_AddUV", uv, 2));
    Clear(0xFF000000);
    DrawWith(fx_, c.technique, Vec3{1, 0, 0});
    Rgba left = Pixel(16, 24), right = Pixel(48, 24);
    EXPECT_EQ(left.r > 128, !c.swapped) << c.technique << " " << c.addU << " " << left;
    EXPECT_EQ(left.g > 64, c.swapped) << c.technique << " " << c.addU << " " << left;
    EXPECT_EQ(right.g > 64, !c.swapped) << c.technique << " " << c.addU << " " << right;
  }
  const float none[2] = {0, 0};
  SetFloatArray(fx_, "g_AddUV", none, 2);
  SetTextureParam(fx_, "g_Texture", texture_);
  ReleaseTexture(halves);
}

// Effects from a pack are outside input: broken ones fail without a crash and say why.
TEST_F(ShadersTest, BrokenPackShadersFailWithTheDriverLog) {
  vorn_test::ScratchFolder dir;
  ASSERT_TRUE(dir.ok());
  const std::string good =
      "technique T\npass\nvertex <<<\nvoid main() { gl_Position = vec4(0.0); v_FogFactor = 1.0; }\n>>>\n"
      "fragment <<<\nvoid main() { o_Colour = vec4(1.0); }\n>>>\n";
  std::string glslError = good;
  glslError.replace(glslError.find("vec4(1.0)"), 9, "vec3(1.0) +* 2");
  std::vector<sampledata::PackSource> entries = {
      {"Shader\\Good.fx", good},
      {"Shader\\Syntax.fx", "technique T\npass\nvertex <<<\nvoid main() {}\n"},
      {"Shader\\Glsl.fx", glslError},
      {"Shader\\Binary.fx", std::string("\0\xff\x01technique", 12)},
  };
  std::string pack, error;
  ASSERT_TRUE(sampledata::BuildPack(entries, &pack, &error)) << error;
  ASSERT_TRUE(vorn_test::ScratchFolder::Write("Data/GameData.gdp", pack));
  CPackFile file;
  ASSERT_TRUE(file.Open("Data\\GameData.gdp"));

  ASSERT_TRUE(LoadShaderFromPack(&file, "Shader\\Good.fx", 2));
  EXPECT_EQ(g_ShaderCount, 3);
  EXPECT_NE(GetShader(2), nullptr);

  struct Case {
    const char* entry;
    const char* log;  // what standard error must mention
  } cases[] = {
      {"Shader\\Syntax.fx", "unterminated"},
      {"Shader\\Glsl.fx", "fragment program"},
      {"Shader\\Binary.fx", "unknown keyword"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadShaderFromPack(&file, c.entry, 2)) << c.entry;
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(c.log), std::string::npos) << c.entry << ": " << log;
    EXPECT_NE(log.find(c.entry), std::string::npos) << log;
    EXPECT_EQ(GetShader(2), nullptr) << c.entry;  // the old effect is gone, the slot empty
  }
  // A missing entry or pack leaves the table as it was.
  EXPECT_FALSE(LoadShaderFromPack(&file, "Shader\\Missing.fx", 7));
  EXPECT_FALSE(LoadShaderFromPack(nullptr, "Shader\\Good.fx", 7));
  EXPECT_EQ(g_ShaderCount, 3);
  EXPECT_EQ(GetShader(7), nullptr);
}

}  // namespace
