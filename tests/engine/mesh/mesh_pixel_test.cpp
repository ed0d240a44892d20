// Meshes on the device, read back: a lit, textured three-material box with its draw
// variants, a posed rigged figure, and the software and shader skinning of one pose.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "engine/mesh.h"
#include "engine/meshslots.h"
#include "engine/pack.h"
#include "engine/shaders.h"
#include "engine/skinmesh.h"
#include "tests/support/image_gl_fixture.h"
#include "tests/support/mesh_fixtures.h"
#include "tools/sampledata/effect_file.h"
#include "tools/sampledata/pack_writer.h"
#include "tools/sampledata/png_writer.h"
#include "tools/sampledata/xfile_writer.h"

extern int32_t g_SkinShader;  // the render states' choice of user shader for method 4

namespace {

namespace gfx = plat::gfx;
namespace xm = plat::xm;
constexpr float kPi = 3.14159265f;

CMatrix FromX(const xm::Mat& x) {
  CMatrix m;
  memcpy(&m.m[0][0], &x.m[0][0], 64);
  return m;
}

class MeshPixelTest : public vorn_test::ImageGlTest {
 protected:
  void SetUp() override {
    ImageGlTest::SetUp();
    // Orthographic, 4 x 3 units over the 320 x 240 window, looking down +z.
    gfx::Matrix proj{};
    proj.m[0][0] = 2.0f / 4, proj.m[1][1] = 2.0f / 3, proj.m[2][2] = 1.0f / 100, proj.m[3][3] = 1;
    gfx::Matrix view{};
    for (int i = 0; i < 4; ++i) view.m[i][i] = 1;
    gfx::SetTransform(gfx::kTsProjection, proj);
    gfx::SetTransform(gfx::kTsView, view);
  }
  void TearDown() override {
    FreeBoneMatrices();
  }
  // Screen pixel of a world point (x, y).
  static int Sx(float x) { return (int)std::lround(160 + x * 80); }
  static int Sy(float y) { return (int)std::lround(120 - y * 80); }
  static void ExpectRgb(uint32_t got, uint32_t want, const char* what) {
    for (int s = 0; s < 24; s += 8) {
      int a = (got >> s) & 0xFF, b = (want >> s) & 0xFF;
      EXPECT_NEAR(a, b, 5) << what << std::hex << " got " << got << " want " << want;
    }
  }
  vorn_test::ScratchFolder dir_;
};

uint32_t Solid(uint32_t argb, std::vector<uint32_t>* px) {
  px->assign(64, argb);
  return argb;
}

TEST_F(MeshPixelTest, LitTexturedThreeMaterialBoxAndItsDrawVariants) {
  std::vector<uint32_t> px;
  Solid(0xFFFFFFFF, &px);
  dir_.Write("white.png", sampledata::EncodePng(8, 8, px.data()));
  Solid(0xFF00FFFF, &px);
  dir_.Write("cyan.png", sampledata::EncodePng(8, 8, px.data()));
  // Sides +x, -x, +y, -y, +z, -z use materials 0, 1, 2, 0, 1, 2: red with a white texture,
  // green naming a texture that is not there, white with a cyan texture.
  plat::XFile f = sampledata::MakeThreeMaterialBoxX("white.png", "missing.png", "cyan.png");
  auto& mats = f.frames[0]->meshes[0].materials;
  mats[2] = sampledata::MakeXMaterial(1, 1, 1, 1, "cyan.png");
  dir_.Write("box.x", sampledata::WriteXText(f));
  CXMesh mesh;
  ASSERT_TRUE(mesh.LoadFromFile("box.x"));
  EXPECT_EQ(mesh.GetMaterialCount(), 3u);
  EXPECT_EQ(mesh.GetLoadedTextureCount(), 2u);
  EXPECT_STREQ(mesh.GetLoadedTextureNames()[0], "white.png");
  EXPECT_STREQ(mesh.GetLoadedTextureNames()[1], "cyan.png");
  EXPECT_EQ(mesh.GetSubsetTexture(1), nullptr);
  EXPECT_EQ(mesh.GetMaterial(0)->ambient[0], 1.0f);  // ambient = diffuse

  // One white light shining along +z; the box turned to show its -x, -y and -z sides.
  gfx::Light light;
  light.diffuse = {1, 1, 1, 1};
  light.direction = {0, 0, 1};
  gfx::SetLight(0, light);
  gfx::LightEnable(0, true);
  gfx::SetRenderState(gfx::kRsLighting, 1);
  CMatrix world = FromX(xm::Mul(xm::Mul(xm::RotationY(-kPi / 6), xm::RotationX(kPi / 6)), xm::Translation(0, 0, 5)));
  // Face centres on screen and how much each faces the light (-normal.z).
  const int xs[3] = {Sx(0.0f), Sx(-0.866f), Sx(0.5f)}, ys[3] = {Sy(-0.866f), Sy(0.25f), Sy(0.433f)};
  const float lit[3] = {0.5f, 0.433f, 0.75f};  // -y (material 0), -x (1), -z (2)
  auto c = [&](int face, float r, float g, float b) {
    auto ch = [&](float v) { return (uint32_t)std::lround(std::min(1.0f, v * lit[face]) * 255); };
    return ch(r) << 16 | ch(g) << 8 | ch(b);
  };
  struct Case {
    const char* what;
    std::function<void()> draw;
    uint32_t want[3];
  } cases[] = {
      {"Draw", [&] { mesh.Draw(&world); }, {c(0, 1, 0, 0), c(1, 0, 1, 0), c(2, 0, 1, 1)}},
      {"DrawColor", [&] { mesh.DrawColor(&world, 0xFF0000FF); }, {0, 0, c(2, 0, 0, 1)}},
      // Subset 0 takes material 2 (the out-of-range 7 is skipped for subset 1).
      {"DrawRemapped", [&] {
         const uint8_t subsets[] = {1, 0, 0}, materials[] = {7, 2, 1};
         mesh.DrawRemapped(&world, subsets, materials, 3);
       }, {c(0, 0, 1, 1), c(1, 0, 1, 0), c(2, 0, 1, 1)}},
      // Subset 0 shows material 2's cyan texture with its own red: black.
      {"SetSubsetTexture", [&] {
         mesh.SetSubsetTexture(2, 0);
         mesh.Draw(&world);
         mesh.ResetTextures();
       }, {0, c(1, 0, 1, 0), c(2, 0, 1, 1)}},
      {"after ResetTextures", [&] { mesh.Draw(&world); }, {c(0, 1, 0, 0), c(1, 0, 1, 0), c(2, 0, 1, 1)}},
  };
  for (auto& k : cases) {
    ClearTo(0xFF000000u);
    k.draw();
    for (int face = 0; face < 3; ++face) ExpectRgb(Rgb(xs[face], ys[face]), k.want[face], k.what);
    EXPECT_EQ(Rgb(5, 5), 0u) << k.what;
  }
  // Through the slot table.
  ResizeXMeshTable(0);
  ASSERT_TRUE(LoadXMeshFromFile("box.x", 4));
  ClearTo(0xFF000000u);
  DrawXMesh(&world, 4);
  ExpectRgb(Rgb(xs[0], ys[0]), c(0, 1, 0, 0), "slot draw");
  // Alpha: the stored materials stay, the drawn one carries alpha x 128/255.
  DrawXMeshAlpha(&world, 128, 4);
  EXPECT_NEAR(gfx::GetMaterial().diffuse.a, 128 / 255.0f, 1e-6f);
  EXPECT_NEAR(gfx::GetMaterial().specular.a, 128 / 255.0f, 1e-6f);
  EXPECT_NEAR(gfx::GetMaterial().ambient.a, 128 / 255.0f, 1e-6f);
  EXPECT_EQ(GetXMesh(4)->GetMaterial(2)->diffuse[3], 1.0f);
  ReleaseAllXMeshes();

  // A subset past the material count draws nothing.
  ClearTo(0xFF000000u);
  gfx::SetTransform(gfx::kTsWorld, gfx::Matrix{});
  mesh.DrawSubset(3);
  EXPECT_EQ(Rgb(xs[2], ys[2]), 0u);
}

// A static mesh draws from buffers made once on the device; they outlive a device reset.
TEST_F(MeshPixelTest, StaticMeshDrawsTheSameAfterADeviceReset) {
  std::vector<uint32_t> px;
  Solid(0xFF00FFFF, &px);
  dir_.Write("cyan.png", sampledata::EncodePng(8, 8, px.data()));
  sampledata::BoxOptions o;
  o.materials = {sampledata::MakeXMaterial(1, 1, 1, 1, "cyan.png")};
  dir_.Write("box.x", sampledata::WriteXText(sampledata::MakeBoxX(o)));
  ResizeXMeshTable(0);
  ASSERT_TRUE(LoadXMeshFromFile("box.x", 0));
  CMatrix world = FromX(xm::Translation(0, 0, 5));
  uint32_t seen[2];
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) SetUp();  // resets the device, then sets the transforms again
    gfx::SetRenderState(gfx::kRsLighting, 0);
    ClearTo(0xFF000000u);
    DrawXMesh(&world, 0);
    seen[pass] = Rgb(Sx(0), Sy(0));
  }
  ExpectRgb(seen[0], 0x00FFFF, "before the reset");
  EXPECT_EQ(seen[1], seen[0]);
  ReleaseAllXMeshes();
}

TEST_F(MeshPixelTest, ShadedDrawPicksTheTechniqueRemapsTexturesAndMultipliesTheColour) {
  std::vector<uint32_t> px;
  Solid(0xFFFFFFFF, &px);
  dir_.Write("white.png", sampledata::EncodePng(8, 8, px.data()));
  Solid(0xFF00FFFF, &px);
  dir_.Write("cyan.png", sampledata::EncodePng(8, 8, px.data()));
  auto glow = [](plat::XMaterial m, float r, float g, float b) {
    m.emissive[0] = r, m.emissive[1] = g, m.emissive[2] = b;
    return m;
  };
  ASSERT_TRUE(CreateBuiltinShader(0));
  ShaderEffect* fx = GetBuiltinShader(0);
  gfx::SetMatrix(fx, "g_ViewProj", gfx::GetTransform(gfx::kTsProjection));
  CMatrix world = FromX(xm::Translation(0, 0, 5));  // the -z side faces the camera
  ResizeXMeshTable(0);
  struct {
    plat::XMaterial material;
    const char* technique;
  } cases[] = {
      {glow(sampledata::MakeXMaterial(1, 0, 0, 1, "white.png"), 0.95f, 0.95f, 0.95f), "NonLighting_Version_11"},
      {glow(sampledata::MakeXMaterial(1, 0, 0, 1, "white.png"), 0.95f, 0.94f, 0.95f), "Version_11"},
      {glow(sampledata::MakeXMaterial(1, 0, 0, 1), 1, 1, 1), "NonTexture_Version_11"},
  };
  for (auto& k : cases) {
    sampledata::BoxOptions o;
    o.materials = {k.material};
    dir_.Write("one.x", sampledata::WriteXText(sampledata::MakeBoxX(o)));
    ASSERT_TRUE(LoadXMeshFromFile("one.x", 0));
    ClearTo(0xFF000000u);
    DrawXMeshShaded(&world, 0xFF808080, nullptr, 0, nullptr, 0);
    EXPECT_STREQ(gfx::GetTechnique(fx), k.technique);
    if (&k == &cases[0]) ExpectRgb(Rgb(Sx(0), Sy(0)), 0x800000, "unlit: red x 0x80 x white texture");
    EXPECT_EQ(Rgb(Sx(0), Sy(0)) & 0x00FFFF, 0u) << k.technique;  // red material: no green, no blue
  }

  // Two materials; the -z side uses material 1 (cyan texture), and a remap shows material
  // 0's white texture there instead, for this draw only.
  sampledata::BoxOptions o;
  o.materials = {glow(sampledata::MakeXMaterial(1, 0, 0, 1, "white.png"), 1, 1, 1),
                 glow(sampledata::MakeXMaterial(1, 1, 1, 1, "cyan.png"), 1, 1, 1)};
  dir_.Write("two.x", sampledata::WriteXText(sampledata::MakeBoxX(o)));
  ASSERT_TRUE(LoadXMeshFromFile("two.x", 0));
  gfx::Texture* cyan = GetXMesh(0)->GetSubsetTexture(1);
  ASSERT_NE(cyan, nullptr);
  ClearTo(0xFF000000u);
  DrawXMeshShaded(&world, 0xFF808080, nullptr, 0, nullptr, 0);
  ExpectRgb(Rgb(Sx(0), Sy(0)), 0x008080, "own cyan texture, half colour");
  const uint8_t remap[] = {0, 0};
  ClearTo(0xFF000000u);
  DrawXMeshShaded(&world, 0xFF808080, remap, 2, nullptr, 0);
  ExpectRgb(Rgb(Sx(0), Sy(0)), 0x808080, "remapped to the white texture");
  EXPECT_EQ(GetXMesh(0)->GetSubsetTexture(1), cyan);
  EXPECT_TRUE(DrawXMeshWithShader(&world, 0, 0) == false);  // no user shader 0
  ReleaseAllXMeshes();
  ReleaseAllShaders();
}

TEST_F(MeshPixelTest, PosedFigureAndBothSkinningMethodsDrawTheSamePose) {
  dir_.Write("fig.x", sampledata::WriteXText(vorn_test::MeshTestFigure()));
  // Method 4 draws through the effect file's skinning technique, given its view here as the
  // game's caller does.
  std::string err;
  ASSERT_TRUE(sampledata::WritePack("fx.gdp", {{sampledata::kEffectFileName, sampledata::EffectFileText()}}, &err));
  CPackFile pack;
  ASSERT_TRUE(pack.Open("fx.gdp"));
  ASSERT_TRUE(LoadShaderFromPack(&pack, sampledata::kEffectFileName, 0));
  ShaderEffect* fx = GetShader(0);
  ASSERT_TRUE(gfx::SetTechnique(fx, "Version_20"));
  gfx::Matrix vp = gfx::GetTransform(gfx::kTsProjection);  // the view is the identity
  gfx::SetMatrix(fx, "g_ViewProj", vp);
  g_SkinShader = 0;
  gfx::SetRenderState(gfx::kRsLighting, 0);
  CMatrix world = FromX(xm::Translation(0, -1.5f, 5));
  std::vector<uint8_t> images[2];
  const uint32_t methods[2] = {2, 4};
  for (int m = 0; m < 2; ++m) {
    g_SkinningMethod = methods[m];
    CSkinMesh mesh;
    ASSERT_TRUE(mesh.LoadFromFile("fig.x"));
    ASSERT_EQ(mesh.GetMeshContainers()[0]->method, methods[m]);
    mesh.FindBone("mune")->boneMatrix = FromX(xm::RotationZ(kPi / 2));
    mesh.ChangeAnimation(0, 1);
    mesh.SetTime(0, 0.25);  // Walk: every bone turned 15 degrees
    ClearTo(0xFF000000u);
    ASSERT_TRUE(mesh.Draw(&world, 0, 0));
    images[m] = Read(0, 0, kWidth, kHeight);
    if (m == 0) {
      // The head follows the bent chest: its centre is left of the chest, not above it.
      xm::Mat pose = xm::Mul(xm::Mul(xm::RotationZ(15 * kPi / 180), xm::Translation(0, 0.5f, 0)),
                             xm::Mul(xm::Mul(xm::RotationZ(kPi / 2), xm::RotationZ(15 * kPi / 180)),
                                     xm::Mul(xm::Translation(0, 0.5f, 0),
                                             xm::Mul(xm::RotationZ(15 * kPi / 180), xm::Translation(0, 1 - 1.5f, 5)))));
      xm::Vec3 head = xm::TransformPoint({0, 0, 0}, pose);
      EXPECT_LT(head.x, -0.3f);
      EXPECT_NE(Rgb(Sx(head.x), Sy(head.y)), 0u) << "head";
      EXPECT_EQ(Rgb(Sx(0), Sy(0.5f)), 0u) << "where the unbent head would be";
      EXPECT_EQ(mesh.GetInstance(0)->time, 0.25);
    }
  }
  g_SkinningMethod = 2;
  g_SkinShader = -1;
  ReleaseAllShaders();
  // Same pose: every covered pixel of one image has a covered pixel within one pixel in the
  // other (the effect programs place vertices up to half a pixel from the fixed pipeline).
  auto on = [&](int m, int x, int y) {
    return x >= 0 && y >= 0 && x < kWidth && y < kHeight && images[m][4 * (y * kWidth + x)] > 20;
  };
  int covered = 0, differ = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int m = 0; m < 2; ++m) {
        if (!on(m, x, y)) continue;
        covered += m == 0;
        bool near = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) near |= on(1 - m, x + dx, y + dy);
        differ += !near;
      }
  EXPECT_GT(covered, 1000);
  EXPECT_LE(differ, 3) << "of " << covered;
}

TEST_F(MeshPixelTest, StaticContainersFollowTheirFrames) {
  // A hat (a static box) in a frame half a unit above the head.
  plat::XFile f = vorn_test::MeshTestFigure();
  sampledata::BoxOptions o;
  o.half[0] = o.half[1] = o.half[2] = 0.1f;
  plat::XFile hat = sampledata::MakeBoxX(o);
  auto frame = std::move(hat.frames[0]);
  frame->name = "Hat";
  frame->transform = xm::Translation(0, 0.5f, 0);
  plat::FindXFrame(f, "atama")->children.push_back(std::move(frame));
  dir_.Write("hat.x", sampledata::WriteXText(f));
  CSkinMesh mesh;
  ASSERT_TRUE(mesh.LoadFromFile("hat.x"));
  ASSERT_EQ(mesh.GetMeshContainerCount(), 2u);
  gfx::SetRenderState(gfx::kRsLighting, 0);
  CMatrix world = FromX(xm::Translation(0, -1.5f, 5));
  mesh.SetTime(0, 0);
  ClearTo(0xFF000000u);
  ASSERT_TRUE(mesh.Draw(&world, 0, 0));
  EXPECT_NE(Rgb(Sx(0), Sy(1.0f)), 0u) << "hat on the upright head";
  // Chest bent 90 degrees: the hat turns with it, to the left of the head.
  mesh.FindBone("mune")->boneMatrix = FromX(xm::RotationZ(kPi / 2));
  ClearTo(0xFF000000u);
  ASSERT_TRUE(mesh.Draw(&world, 0, 0));
  EXPECT_NE(Rgb(Sx(-1.0f), Sy(0)), 0u) << "hat";
  EXPECT_EQ(Rgb(Sx(0), Sy(1.0f)), 0u) << "nothing left where it was";
}

TEST_F(MeshPixelTest, DrawAdvancesTheInstanceByItsStep) {
  dir_.Write("fig.x", sampledata::WriteXText(vorn_test::MeshTestFigure()));
  CSkinMesh mesh;
  ASSERT_TRUE(mesh.LoadFromFile("fig.x"));
  CMatrix world = FromX(xm::Translation(0, -1.5f, 5));
  EXPECT_TRUE(mesh.Draw(&world, 0, 0.016));
  EXPECT_DOUBLE_EQ(mesh.GetInstance(0)->time, 0.016);
  EXPECT_DOUBLE_EQ(mesh.GetInstance(0)->controller->GetTime(), 0.016);
  EXPECT_TRUE(mesh.Draw(&world, 0, 0));
  EXPECT_DOUBLE_EQ(mesh.GetInstance(0)->time, 0.016);
  EXPECT_FALSE(mesh.Draw(&world, 1, 0));
}

}  // namespace
