// A skinned figure drawn through the effect file (skinning method 4) against the same pose
// skinned in software and lit by the fixed pipeline (method 2).
// Its own program: the mesh fixtures bring their own scratch folder type.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/shaders.h"
#include "engine/skinmesh.h"
#include "tests/support/effect_file_fixture.h"
#include "tests/support/image_gl_fixture.h"
#include "tests/support/mesh_fixtures.h"
#include "tools/sampledata/xfile_writer.h"
// Last: its SetRenderState would make the fixtures' unqualified calls ambiguous.
#include "engine/renderstate.h"

namespace {

namespace gfx = plat::gfx;
namespace xm = plat::xm;
constexpr float kPi = 3.14159265f;

CMatrix FromX(const xm::Mat& x) {
  CMatrix m;
  memcpy(&m.m[0][0], &x.m[0][0], 64);
  return m;
}

// The test figure in an orange material that glows a little.
plat::XFile ColouredFigure() {
  plat::XFile file = vorn_test::MeshTestFigure();
  std::vector<plat::XFrame*> frames;
  for (auto& f : file.frames) frames.push_back(f.get());
  for (size_t i = 0; i < frames.size(); ++i) {
    for (auto& c : frames[i]->children) frames.push_back(c.get());
    for (plat::XMesh& m : frames[i]->meshes) {
      plat::XMaterial mat = sampledata::MakeXMaterial(0.9f, 0.5f, 0.2f);
      mat.emissive[0] = 0.08f, mat.emissive[2] = 0.04f;
      m.materials = {mat};
    }
  }
  return file;
}

class SkinnedEffectTest : public vorn_test::ImageGlTest {
 protected:
  void SetUp() override {
    ImageGlTest::SetUp();
    // Orthographic, 4 x 3 units over the window, looking down +z.
    gfx::Matrix proj{}, view{};
    proj.m[0][0] = 2.0f / 4, proj.m[1][1] = 2.0f / 3, proj.m[2][2] = 1.0f / 100, proj.m[3][3] = 1;
    for (int i = 0; i < 4; ++i) view.m[i][i] = 1;
    gfx::SetTransform(gfx::kTsProjection, proj);
    gfx::SetTransform(gfx::kTsView, view);
    dir_.Write("fig.x", sampledata::WriteXText(ColouredFigure()));
  }
  void TearDown() override {
    ReleaseAllShaders();
    SelectSkinShader(-1);
    FreeBoneMatrices();
  }

  // Draws the bent, walking figure skinned by `method` and reads the window back.
  std::vector<uint8_t> DrawFigure(uint32_t method) {
    g_SkinningMethod = method;
    CSkinMesh mesh;
    EXPECT_TRUE(mesh.LoadFromFile("fig.x"));
    mesh.FindBone("mune")->boneMatrix = FromX(xm::RotationZ(kPi / 2));
    mesh.ChangeAnimation(0, 1);
    mesh.SetTime(0, 0.25);
    ClearTo(0xFF000000u);
    CMatrix world = FromX(xm::Mul(xm::RotationY(0.6f), xm::Translation(0, -1.5f, 5)));
    EXPECT_TRUE(mesh.Draw(&world, 0, 0));
    g_SkinningMethod = 2;
    return Read(0, 0, kWidth, kHeight);
  }

  vorn_test::ScratchFolder dir_;
};

TEST_F(SkinnedEffectTest, Version20MatchesTheSoftwareSkinnedPoseAndGreyDrawsItGrey) {
  // Method 2: the fixed pipeline with one white directional light and nothing ambient.
  const float dir[3] = {0.3f, -0.5f, 0.81f};
  float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  gfx::Light light;
  light.type = gfx::kLightDirectional;
  light.diffuse = {1, 1, 1, 1};
  light.direction = {dir[0] / len, dir[1] / len, dir[2] / len};
  ASSERT_TRUE(gfx::SetLight(0, light));
  ASSERT_TRUE(gfx::LightEnable(0, true));
  gfx::SetRenderState(gfx::kRsLighting, 1);
  gfx::SetRenderState(gfx::kRsAmbient, 0);
  gfx::SetRenderState(gfx::kRsNormalizeNormals, 1);
  std::vector<uint8_t> software = DrawFigure(2);

  // Method 4: the effect file with the same light.
  gfx::Effect* fx = vorn_test::LoadSampleEffectFile(0);
  ASSERT_NE(fx, nullptr);
  SelectSkinShader(0);
  const float lightDir[3] = {light.direction.x, light.direction.y, light.direction.z};
  const float white[4] = {1, 1, 1, 1}, none[4] = {0, 0, 0, 0};
  vorn_test::SetEffectSceneGlobals(fx, lightDir, white, none);
  std::vector<uint8_t> images[3];
  const char* techniques[3] = {"Version_20", "Version_11", "VersionGray_20"};
  for (int t = 0; t < 3; ++t) {
    ASSERT_TRUE(gfx::SetTechnique(fx, techniques[t]));
    images[t] = DrawFigure(4);
  }

  int covered = 0, coverageDiffers = 0, colourDiffers = 0, maxDiff = 0;
  for (size_t p = 0; p < software.size(); p += 4) {
    bool a = software[p] > 8, b = images[0][p] > 8;
    covered += a;
    coverageDiffers += a != b;
    if (!a || !b) continue;
    int d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(software[p + c]) - int(images[0][p + c])));
    maxDiff = std::max(maxDiff, d);
    colourDiffers += d > 4;
  }
  EXPECT_GT(covered, 1000);
  EXPECT_LE(coverageDiffers, covered / 100) << "of " << covered;
  EXPECT_LE(colourDiffers, covered / 100) << "of " << covered << ", largest difference " << maxDiff;
  EXPECT_TRUE(images[1] == images[0]) << "Version_11 draws what Version_20 draws";

  // Grey: each pixel is the luminance of the coloured one.
  int notGrey = 0, shaded = 0;
  for (size_t p = 0; p < images[0].size(); p += 4) {
    const uint8_t* c = &images[0][p];
    const uint8_t* g = &images[2][p];
    if (c[0] <= 8) continue;
    float y = 0.298912f * c[0] + 0.586611f * c[1] + 0.114478f * c[2];
    notGrey += std::abs(g[0] - g[1]) > 1 || std::abs(g[1] - g[2]) > 1 || std::fabs(g[0] - y) > 3;
    shaded += std::abs(int(c[0]) - int(c[2])) > 40;  // the colour image really is coloured
  }
  EXPECT_GT(shaded, 1000);
  EXPECT_LE(notGrey, covered / 100);
}

// Method 3: the built-in skinning shader, lit by the first directional light of the light
// table. The pose covers what the software-skinned one covers; the colour is the material's,
// and it follows the light.
TEST_F(SkinnedEffectTest, MethodThreeDrawsThePoseThroughTheBuiltInShader) {
  std::vector<uint8_t> software = DrawFigure(2);
  const CVector3 down(0.3f, -0.5f, 0.81f), side(-0.9f, 0.1f, 0.2f);
  SetDirectionalLight(1000, &down, 0xFFFFFFFFu, 0, 0, 0);
  std::vector<uint8_t> lit = DrawFigure(3);
  ASSERT_NE(GetBuiltinShader(1), nullptr) << "made when a mesh loads for method 3";
  SetDirectionalLight(1000, &side, 0xFFFFFFFFu, 0, 0, 0);
  std::vector<uint8_t> turned = DrawFigure(3);
  FreeLights();

  int covered = 0, coverageDiffers = 0, orange = 0, follows = 0;
  for (size_t p = 0; p < software.size(); p += 4) {
    bool a = software[p] > 8, b = lit[p] > 8;
    covered += a;
    coverageDiffers += a != b;
    if (!b) continue;
    orange += lit[p] > lit[p + 2] + 20 && lit[p + 1] > lit[p + 2];
    follows += std::abs(int(lit[p]) - int(turned[p])) > 10;
  }
  EXPECT_GT(covered, 1000);
  EXPECT_LE(coverageDiffers, covered / 100) << "of " << covered;
  EXPECT_GE(orange, covered * 4 / 5) << "of " << covered;
  EXPECT_GT(follows, covered / 10) << "of " << covered;
}

// Without a skinning shader method 4 draws nothing.
TEST_F(SkinnedEffectTest, MethodFourWithoutItsShaderDrawsNothing) {
  SelectSkinShader(0);  // slot 0 never loaded
  std::vector<uint8_t> image = DrawFigure(4);
  int lit = 0;
  for (size_t p = 0; p < image.size(); p += 4) lit += image[p] > 0;
  EXPECT_EQ(lit, 0);
}

}  // namespace
