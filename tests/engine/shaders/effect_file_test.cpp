// The sample effect file: what the program names in it exists, and the stage techniques
// shade as documented, read back on a 3D quad.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/shaders.h"
#include "shaders_test_util.h"
#include "support/core_scratch.h"
#include "support/effect_file_fixture.h"
#include "support/gfx_test_device.h"

namespace {

using namespace plat::gfx;
using gfxtest::Rgba;
using shaderstest::Identity;
using shaderstest::LitVertex;
using shaderstest::kLitFvf;

class EffectFileTest : public gfxtest::DeviceTest {
 protected:
  void SetUp() override {
    gfxtest::DeviceTest::SetUp();
    ASSERT_TRUE(dir_.ok());
    fx_ = vorn_test::LoadSampleEffectFile(0);
    ASSERT_NE(fx_, nullptr);
    SetRenderState(kRsCullMode, kCullNone);
    // x and y as they are, w = z: the quad in the plane z = 10 fills the screen.
    Matrix viewProj = Identity();
    viewProj.m[2][3] = 1, viewProj.m[3][2] = -1, viewProj.m[3][3] = 0;
    ASSERT_TRUE(SetMatrix(fx_, "g_WorldMatrix", Identity()));
    // Lit head-on by white light, nothing ambient.
    const float toward[3] = {0, 0, 1}, white[4] = {1, 1, 1, 1}, none[4] = {0, 0, 0, 0};
    ASSERT_TRUE(SetMatrix(fx_, "g_ViewProj", viewProj));
    ASSERT_TRUE(SetFloatArray(fx_, "g_LightDir", toward, 3));
    ASSERT_TRUE(SetVector(fx_, "g_LightDiffuse", white));
    ASSERT_TRUE(SetVector(fx_, "g_MaterialAmbient", none));
    ASSERT_TRUE(BeginScene());
  }
  void TearDown() override {
    EndScene();
    ReleaseAllShaders();
    gfxtest::DeviceTest::TearDown();
  }

  void Draw(const char* technique) {
    ASSERT_TRUE(SetTechnique(fx_, technique));
    LitVertex v[4] = {{-10, 10, 10, 0, 0, -1, 0, 0}, {10, 10, 10, 0, 0, -1, 1, 0},
                      {10, -10, 10, 0, 0, -1, 1, 1}, {-10, -10, 10, 0, 0, -1, 0, 1}};
    uint32_t passes = 0;
    ASSERT_TRUE(Begin(fx_, &passes, 0));
    for (uint32_t p = 0; p < passes; ++p) {
      ASSERT_TRUE(BeginPass(fx_, p));
      SetFvf(kLitFvf);
      EXPECT_TRUE(DrawPrimitiveUP(kPtTriangleFan, 2, v, sizeof(LitVertex)));
      EndPass(fx_);
    }
    End(fx_);
  }

  vorn_test::ScratchFolder dir_;
  Effect* fx_ = nullptr;
};

TEST_F(EffectFileTest, HasEveryTechniqueAndParameterTheProgramNames) {
  for (const char* t : {"Version_20", "Version_11", "VersionGray_20", "VersionGray_11", "Stage", "StageBox"})
    EXPECT_TRUE(HasTechnique(fx_, t)) << t;
  for (const char* p : {"g_ViewProj", "g_LightDir", "g_LightDiffuse", "g_MaterialAmbient", "g_WorldMatrixArray",
                        "g_MaterialDiffuse", "g_MaterialEmissive", "g_Texture", "g_CurBones", "g_FogStart",
                        "g_FogEnd", "g_CharaPos", "g_WorldMatrix"})
    EXPECT_TRUE(HasParameter(fx_, p)) << p;
  EXPECT_TRUE(SetInt(fx_, "g_CurBones", 3));
}

TEST_F(EffectFileTest, StageFogsByStartAndLength) {
  const float diffuse[4] = {0.8f, 0.4f, 0.2f, 1};
  ASSERT_TRUE(SetVector(fx_, "g_MaterialDiffuse", diffuse));
  ASSERT_TRUE(SetTextureParam(fx_, "g_Texture", nullptr));  // reads as white
  SetRenderState(kRsFogColor, 0xFF0000FF);
  struct Case {
    float start, length, factor;  // clip w is 10
  } cases[] = {{0, 20, 0.5f}, {5, 10, 0.5f}, {20, 10, 1.0f}, {0, 5, 0.0f}, {8, 0, 0.0f}, {12, 0, 1.0f}};
  for (const Case& c : cases) {
    ASSERT_TRUE(SetFloat(fx_, "g_FogStart", c.start));
    ASSERT_TRUE(SetFloat(fx_, "g_FogEnd", c.length));
    Clear(0xFF000000);
    Draw("Stage");
    Rgba p = Pixel(20, 30);
    EXPECT_NEAR(p.r, 255 * 0.8f * c.factor, 1.5) << c.start << "+" << c.length << " " << p;
    EXPECT_NEAR(p.g, 255 * 0.4f * c.factor, 1.5) << c.start << "+" << c.length << " " << p;
    EXPECT_NEAR(p.b, 255 * (0.2f * c.factor + 1 - c.factor), 1.5) << c.start << "+" << c.length << " " << p;
  }
}

TEST_F(EffectFileTest, StageBoxFadesWithTheDistanceToTheFighter) {
  const float white[4] = {1, 1, 1, 1};
  ASSERT_TRUE(SetVector(fx_, "g_MaterialDiffuse", white));
  SetRenderState(kRsAlphaBlendEnable, 0);
  struct Case {
    float distance, alpha;  // from the fighter to the wall point at the centre of the screen
  } cases[] = {{0, 1}, {5, 0.8f}, {12.5f, 0.5f}, {25, 0}, {40, 0}};
  for (const Case& c : cases) {
    const float chara[3] = {0, 0, 10 - c.distance};
    ASSERT_TRUE(SetFloatArray(fx_, "g_CharaPos", chara, 3));
    Clear(0xFF000000);
    Draw("StageBox");
    Rgba p = Pixel(32, 24);
    EXPECT_NEAR(p.g, 255 * c.alpha, 4) << c.distance << " " << p;
  }
  EXPECT_EQ(GetRenderState(kRsAlphaBlendEnable), 0u) << "the pass's blending ends with it";
  // Farther along the wall from the fighter it fades: the corner is about 14 units away.
  const float chara[3] = {0, 0, 10};
  ASSERT_TRUE(SetFloatArray(fx_, "g_CharaPos", chara, 3));
  Clear(0xFF000000);
  Draw("StageBox");
  EXPECT_LT(Pixel(0, 0).g, Pixel(16, 12).g);
  EXPECT_LT(Pixel(16, 12).g, Pixel(32, 24).g);
}

// With the stencil states set at start-up, a second layer of the wall does not blend again.
TEST_F(EffectFileTest, StageBoxBlendsEachPixelOnce) {
  const float halfWhite[4] = {1, 1, 1, 0.5f};
  ASSERT_TRUE(SetVector(fx_, "g_MaterialDiffuse", halfWhite));
  const float chara[3] = {0, 0, 10};
  ASSERT_TRUE(SetFloatArray(fx_, "g_CharaPos", chara, 3));
  SetRenderState(kRsStencilFail, kStKeep);
  SetRenderState(kRsStencilZFail, kStKeep);
  SetRenderState(kRsStencilPass, kStReplace);
  SetRenderState(kRsStencilFunc, kCmpNotEqual);
  SetRenderState(kRsStencilRef, 1);
  Clear(0xFF000000);
  Draw("StageBox");
  Draw("StageBox");
  EXPECT_NEAR(Pixel(32, 24).g, 128, 3) << Pixel(32, 24);
  EXPECT_EQ(GetRenderState(kRsStencilEnable), 0u);
}

}  // namespace
