// What the sample stages draw from the title camera, read back from the offscreen device:
// floor, walls and objects where they stand, the sun with its flares, the "Stage"
// technique's fog on the second model against the plain draw, a sun behind the camera, the
// darkening and the dmf route. The showcase frame is kept as stage_title.png in the build
// folder.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/camera.h"
#include "engine/drawqueue.h"
#include "engine/effect.h"
#include "tests/game/battle/stage/stage_fixture.h"
#include "tests/support/effect_file_fixture.h"
#include "tools/sampledata/dataset/dataset.h"
#include "tools/sampledata/sample_fighter.h"

namespace {

class StageDraw : public stagetest::StageDevice {
 protected:
  void SetUp() override {
    StageDevice::SetUp();
    // The effect file in user shader 0 with the scene's view and light, as a 3D scene sets it.
    ASSERT_NE(vorn_test::LoadSampleEffectFile(0), nullptr);
  }
  void TearDown() override {
    ReleaseAllShaders();
    StageDevice::TearDown();
  }
  // One frame of the stage from the title camera turned by `angle`.
  std::vector<uint8_t> DrawFrame(CStage* stage, float angle, uint8_t shaderLevel, uint8_t alpha = 0) {
    EXPECT_TRUE(BeginFrame());
    Begin3D();
    SetBlendMode(kBlendAlpha);
    TitleCamera(angle);
    SetEffectShaderGlobals();
    const float dir[3] = {0, -1, 0}, white[4] = {1, 1, 1, 1}, ambient[4] = {0.4f, 0.4f, 0.4f, 1};
    vorn_test::SetEffectSceneGlobals(GetShader(0), dir, white, ambient);
    stage->Draw(alpha, shaderLevel);
    std::vector<uint8_t> f = Frame();
    EndFrame();
    return f;
  }
  static int Distance(gfxtest::Rgba p, uint32_t argb) {
    return std::abs(p.r - int(argb >> 16 & 255)) + std::abs(p.g - int(argb >> 8 & 255)) + std::abs(p.b - int(argb & 255));
  }
  // Screen position of a world point under the current camera.
  static std::pair<int, int> Screen(const CVector3& p) {
    float x, y;
    Project(p, &x, &y);
    return {int(x), int(y)};
  }
};

// Colours of the sample's textures for stage 0 (Checker and Stripes pairs).
constexpr uint32_t kFloorA = 0xFF6A7F5A, kFloorB = 0xFF55684A, kWallA = 0xFF9A8A70, kWallB = 0xFF7A6A55;

TEST_F(StageDraw, ShowcaseFromTheTitleCamera) {
  sampledata::SampleStage desc;
  CStage* stage = Write(0, &desc);
  ASSERT_TRUE(Load(stage));
  const float hx = stage->HalfExtents.x, hy = stage->HalfExtents.y, hz = stage->HalfExtents.z;

  std::vector<uint8_t> withSun = DrawFrame(stage, 180, 0);  // facing +z, the sun's side
  TitleCamera(180);
#ifdef VORN_STAGE_PICTURE
  {
    std::vector<uint32_t> argb(size_t(kW) * kH);
    for (int i = 0; i < kW * kH; ++i)
      argb[i] = 0xFF000000u | uint32_t(withSun[4 * i]) << 16 | uint32_t(withSun[4 * i + 1]) << 8 | withSun[4 * i + 2];
    sampledata::WriteBytesToFile(VORN_STAGE_PICTURE, sampledata::EncodePng(kW, kH, argb.data()));
  }
#endif
  stage->Objects[6].Visible = 0;
  std::vector<uint8_t> noSun = DrawFrame(stage, 180, 0);

  // The floor right below the eye, unfogged: one of its two checker colours.
  auto floor = Screen(CVector3(2, -hy, 25));
  gfxtest::Rgba f = At(noSun, floor.first, floor.second);
  EXPECT_LT(std::min(Distance(f, kFloorA), Distance(f, kFloorB)), 40) << f;
  // The +z wall, away from the banner: its stripes, a little fogged.
  auto wall = Screen(CVector3(hx * 0.8f, -hy + 3, hz));
  gfxtest::Rgba w = At(noSun, wall.first, wall.second);
  EXPECT_LT(std::min(Distance(w, kWallA), Distance(w, kWallB)), 60) << w;
  // The banner quad (red and white) on that wall, three figure units up.
  const float kU = sampledata::kSampleWorldScale;
  auto banner = Screen(CVector3(0.25f, -hy + 3 * kU + 0.25f, hz - 0.5f));
  EXPECT_GT(At(noSun, banner.first, banner.second).r, 200) << At(noSun, banner.first, banner.second);
  // The scrolling pillar's blue stripes on its face towards the camera.
  auto pillar = Screen(CVector3(-hx * 0.3f, -hy + 3, hz * 0.6f - 1));
  gfxtest::Rgba p = At(noSun, pillar.first, pillar.second);
  EXPECT_GT(p.b, 150) << p;
  EXPECT_GT(p.b, p.r + 60) << p;

  // The sun: the glow brightens the top of the view, the blue flare (f = 0.36) lands where
  // its factor puts it, and far from every sprite nothing changes.
  float nx, ny, nz;
  CVector3 sun(200, 3650, 3600);
  GetCurrentCamera()->WorldToNdc(&sun, &nx, &ny, &nz);
  ASSERT_LT(std::fabs(ny), 2.5f);
  ASSERT_GT(std::fabs(ny), 1.0f) << "the sun itself is above the view; its flares are not";
  float m = 1 - 2 * 0.36f;
  int fx = int((m * nx + 1) * kW * 0.5f) + 32, fy = int((1 - m * ny) * kH * 0.5f) + 32;
  gfxtest::Rgba a = At(withSun, fx, fy), b = At(noSun, fx, fy);
  EXPECT_GT(a.b - b.b, 40) << "blue flare " << a << " over " << b;
  gfxtest::Rgba top = At(withSun, kW / 2, 2), top0 = At(noSun, kW / 2, 2);
  EXPECT_GT(top.r + top.g + top.b, top0.r + top0.g + top0.b + 60) << top << " over " << top0;
  stage->Objects[6].Visible = 1;

  // Facing -z the sun is behind the camera: it draws nothing, flares included.
  std::vector<uint8_t> behind = DrawFrame(stage, 0, 0);
  stage->Objects[6].Visible = 0;
  std::vector<uint8_t> behindNoSun = DrawFrame(stage, 0, 0);
  EXPECT_TRUE(behind == behindNoSun);
}

TEST_F(StageDraw, StageTechniqueFogsTheSecondModel) {
  CStage* stage = Write(0);
  ASSERT_TRUE(Load(stage));
  stage->Objects[6].Visible = 0;  // no sun glow over the towers
  ASSERT_GE(stage->ShaderFogStart, 0.0f);
  // Tower 8 stands straight ahead in -z, 3.2 times the arena's half-extent away, its front
  // face 8 figure units nearer and beyond the shader fog's end (3 times the half-extent): all
  // fog under the technique, only partly fogged by the device's own fog.
  const float kU = sampledata::kSampleWorldScale;
  const float face = 3.2f * stage->HalfExtents.z - 8 * kU;
  ASSERT_GT(face, stage->ShaderFogEnd);
  std::vector<uint8_t> shaded = DrawFrame(stage, 0, 0);
  std::vector<uint8_t> plain = DrawFrame(stage, 0, 2);
  TitleCamera(0);
  auto t = Screen(CVector3(0, -stage->HalfExtents.y + 10 * kU, -face));
  gfxtest::Rgba s = At(shaded, t.first, t.second), q = At(plain, t.first, t.second);
  uint32_t fog = stage->FogColour;
  EXPECT_LT(Distance(s, fog), 30) << s;
  EXPECT_GT(Distance(q, fog), 100) << q;

  // The shader fog switched off in the file: the plain draw at any level.
  stage->ShaderFogStart = -1;
  std::vector<uint8_t> off = DrawFrame(stage, 0, 0);
  int diff = 0, fx = -1, fy = -1;
  for (int i = 0; i < kW * kH; ++i)
    if (std::abs(off[4 * i] - plain[4 * i]) + std::abs(off[4 * i + 1] - plain[4 * i + 1]) + std::abs(off[4 * i + 2] - plain[4 * i + 2]) > 0) {
      if (!diff) fx = i % kW, fy = i / kW;
      ++diff;
    }
  EXPECT_EQ(diff, 0) << fx << "," << fy << " " << At(off, fx, fy) << " vs " << At(plain, fx, fy);
}

TEST_F(StageDraw, DarkeningFillsTheWindowAndDmfSceneDraws) {
  CStage* stage = Write(1);
  ASSERT_TRUE(Load(stage));
  std::vector<uint8_t> lit = DrawFrame(stage, 180, 0);
  TitleCamera(180);
  auto floor = Screen(CVector3(2, -stage->HalfExtents.y, 20));
  gfxtest::Rgba f = At(lit, floor.first, floor.second);
  EXPECT_GT(f.r + f.g + f.b, 90) << "the dmf floor's vertex colours " << f;

  std::vector<uint8_t> dark = DrawFrame(stage, 180, 0, 192);
  gfxtest::Rgba d = At(dark, floor.first, floor.second);
  EXPECT_NEAR(d.g, f.g * 63 / 255, 3) << d;
  EXPECT_NEAR(d.r, f.r * 63 / 255, 3) << d;
}

// The battle draws the arena's box translucently over the stage. Over every sample stage,
// from a fighter's height: the box leaves the floor as it was, and lays its tint over the
// whole of the stage's walls. A box face in the plane of the floor or of a wall would fight
// it for the depth buffer and come through in jagged patches and stripes.
TEST_F(StageDraw, ArenaBoxStaysClearOfTheFloorAndCoversTheWalls) {
  Save("Model\\Stage\\StageWall.x", sampledata::MeshForEntry("Model\\Stage\\StageWall.x"));
  ASSERT_TRUE(LoadXMeshFromFile("Model\\Stage\\StageWall.x", 0));
  for (int index = 0; index < sampledata::kSampleStageCount; ++index) {
    CStage* stage = Write(index);
    ASSERT_TRUE(Load(stage));
    // Only floor and walls: nothing standing in front of them.
    for (uint32_t i = 0; stage->Objects && i < stage->ObjectCount; ++i) stage->Objects[i].Visible = 0;
    const float hx = stage->HalfExtents.x, hy = stage->HalfExtents.y, hz = stage->HalfExtents.z;
    auto frame = [&](const CVector3& eye, const CVector3& at, bool box) {
      EXPECT_TRUE(BeginFrame());
      Begin3D();
      SetBlendMode(kBlendAlpha);
      SetViewport(0, 0, 0, 0);
      SetPerspective(60, -1, 0.1f, 20000, 0);
      CVector3 up(0, 1, 0);
      SetCameraLookAt(0, 1, &eye, &at, &up, 0);
      stage->Draw(0, 2);
      FlushDrawQueue();
      if (box) {
        SetBlendMode(kBlendAddAlpha);  // as the battle view draws it
        EXPECT_TRUE(stage->DrawBox());
        SetBlendMode(kBlendAlpha);
      }
      std::vector<uint8_t> f = Frame();
      EndFrame();
      return f;
    };
    // Of the world points, those on screen: how many the box changed and how many it left.
    auto changed = [&](const std::vector<uint8_t>& without, const std::vector<uint8_t>& with,
                       const std::vector<CVector3>& points, int* same) {
      int moved = 0;
      *same = 0;
      for (const CVector3& p : points) {
        auto s = Screen(p);
        if (s.first < 0 || s.first >= kW || s.second < 0 || s.second >= kH) continue;
        gfxtest::Rgba a = At(without, s.first, s.second), b = At(with, s.first, s.second);
        (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 6 ? moved : *same)++;
      }
      return moved;
    };

    // Looking down the arena from 4 figure units above the floor: the floor well inside the
    // walls.
    const float kU = sampledata::kSampleWorldScale;
    CVector3 eye(0, -hy + 4 * kU, hz * 0.5f), at(0, -hy, -hz * 0.2f);
    std::vector<uint8_t> plain = frame(eye, at, false), boxed = frame(eye, at, true);
    std::vector<CVector3> floor;
    for (int i = -10; i <= 10; ++i)
      for (int j = 0; j < 10; ++j) floor.push_back(CVector3(hx * 0.08f * i, -hy, hz * (0.4f - 0.12f * j)));
    int untouched = 0;
    EXPECT_EQ(changed(plain, boxed, floor, &untouched), 0) << "stage " << index;
    EXPECT_GT(untouched, 60) << "stage " << index;

    // Across the arena at the far wall, low and at a slant, where stripes showed.
    eye = CVector3(0.3f * hx, -hy + 6 * kU, 0.9f * hz), at = CVector3(-0.2f * hx, -hy + 2 * kU, -hz);
    plain = frame(eye, at, false), boxed = frame(eye, at, true);
    std::vector<CVector3> wall;
    for (int i = -18; i <= 6; ++i)
      for (int j = 1; j <= 7; ++j) wall.push_back(CVector3(hx * 0.05f * i, -hy + 0.5f * kU * j, -hz));
    int tinted = changed(plain, boxed, wall, &untouched);
    EXPECT_EQ(untouched, 0) << "stage " << index;
    EXPECT_GT(tinted, 100) << "stage " << index;
  }
}

}  // namespace
