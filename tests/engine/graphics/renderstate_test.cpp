// Blend modes, the 2D and 3D state sets, lights, projection, viewport and fog.
#include <cmath>

#include "graphics_fixture.h"

namespace {

namespace gfx = plat::gfx;
using gfxtest::Near;

class RenderStates : public graphicstest::GraphicsTest {};

// Each mode over a known background: destination (102, 153, 204), source (255, 128, 0)
// with alpha 128.
TEST_F(RenderStates, EachBlendModeOverAKnownBackground) {
  // Alpha 128 is about 0.502. For mode 1, red is 255*0.502 + 102*0.498, about 179, and blue is
  // 204*0.498, about 102. For mode 3, green is 153 - 128*0.502, about 89.
  struct Case { uint32_t mode; int r, g, b; } cases[] = {
      {0, 255, 128, 0},     // opaque replace
      {1, 178, 140, 102},   // s*a + d*(1-a)
      {2, 230, 217, 204},   // s*a + d
      {3, 0, 89, 204},      // d - s*a
      {4, 255, 255, 204},   // s + d
      {5, 204, 230, 204},   // d*(1+s)
      {6, 153, 51, 0},      // s*(1-d)
  };
  Begin2D();
  for (const Case& c : cases) {
    // Clearing for each case makes every mode blend over the same destination rather than over the
    // previous case's result.
    gfx::ClearTarget(0, nullptr, gfx::kClearTarget, 0xFF6699CC, 1, 0);
    SetBlendMode(c.mode);
    gfxtest::FillQuad(0, 0, 20, 20, 0x80FF8000);
    gfxtest::Rgba p = Pixel(10, 10);
    // The tolerance of 3 absorbs the rounding of 128/255 and the per-channel quantisation.
    EXPECT_TRUE(Near(p, c.r, c.g, c.b, 3)) << "mode " << c.mode << " " << p;
    EXPECT_EQ(gfx::TakeGlError(), 0u);
  }
}

// Selecting the current mode again is filtered out before any state is sent. Mode 7 sends nothing
// either, but it is recorded, so the next switch back to 2 can no longer be skipped and costs
// three state calls.
TEST_F(RenderStates, ReselectingAModeSendsNothingButModeSevenForgetsIt) {
  SetBlendMode(2);
  uint64_t before = gfx::GetStateCallCount();
  SetBlendMode(2);
  EXPECT_EQ(gfx::GetStateCallCount(), before);
  SetBlendMode(7);
  EXPECT_EQ(gfx::GetStateCallCount(), before) << "mode 7 sends no state";
  EXPECT_EQ(GetBlendMode(), 7u);
  SetBlendMode(2);
  EXPECT_EQ(gfx::GetStateCallCount(), before + 3);
  EXPECT_EQ(gfx::GetRenderState(gfx::kRsDestBlend), uint32_t(gfx::kBlendOne));
}

// Begin2D saves and turns off fog only when SetFog has recorded fog as enabled. A fog state set
// directly on the device is not seen. Begin3D then restores fog and sets its own cull mode,
// ambient and fog vertex mode.
TEST_F(RenderStates, Begin2DSuspendsFogOnlyWhenFogIsOn) {
  gfx::SetRenderState(gfx::kRsFogEnable, 1);  // raw, without SetFog
  Begin2D();
  EXPECT_EQ(gfx::GetRenderState(gfx::kRsFogEnable), 1u) << "fog was never set: left alone";
  gfx::SetRenderState(gfx::kRsFogEnable, 0);
  SetFog(0xFF808080, 10, 100);
  EXPECT_EQ(GetFog()->enabled, 1u);
  Begin2D();
  EXPECT_EQ(gfx::GetRenderState(gfx::kRsFogEnable), 0u);
  EXPECT_EQ(gfx::GetRenderState(gfx::kRsZEnable), 0u);
  EXPECT_EQ(gfx::GetRenderState(gfx::kRsLighting), 0u);
  EXPECT_EQ(gfx::GetRenderState(gfx::kRsAmbient), 0xFFFFFFFFu);
  Begin3D();
  EXPECT_EQ(gfx::GetRenderState(gfx::kRsFogEnable), 1u);
  EXPECT_EQ(gfx::GetRenderState(gfx::kRsCullMode), uint32_t(gfx::kCullCcw));
  EXPECT_EQ(gfx::GetRenderState(gfx::kRsAmbient), 0xFF404040u);
  EXPECT_EQ(gfx::GetRenderState(gfx::kRsFogVertexMode), uint32_t(gfx::kFogLinear));
}

// Aspect -1 takes the client size, 160/120 = 1.3333. Half of 60 degrees is 0.5236 rad, so m00 =
// cot/aspect and m11 = cot. Then m22 = far/(far-near) = 20000/19999.9 and m32 = -near*m22. With
// the last argument 1, the z terms turn negative: 11/(1-11) = -1.1, and m00 = cot(45)/2 = 0.5.
TEST_F(RenderStates, PerspectiveFromTheClientAspect) {
  SetPerspective(60, -1, 0.1f, 20000, 0);
  const ViewInfo* vi = GetViewInfo();
  EXPECT_NEAR(vi->aspect, 1.3333f, 1e-4f);
  float cot = std::cos(0.5235988f) / std::sin(0.5235988f);
  EXPECT_NEAR(vi->projection.m[0][0], cot / (160.0f / 120.0f), 1e-4f);
  EXPECT_NEAR(vi->projection.m[1][1], cot, 1e-4f);
  EXPECT_NEAR(vi->projection.m[2][2], 20000.0f / 19999.9f, 1e-5f);
  EXPECT_EQ(vi->projection.m[2][3], 1.0f);
  EXPECT_NEAR(vi->projection.m[3][2], -0.1f * 20000.0f / 19999.9f, 1e-5f);
  EXPECT_EQ(vi->projection.m[3][3], 0.0f);
  CMatrix copy;
  GetProjectionMatrix(&copy);
  // The getter and the device projection transform must hold exactly the bytes stored in the view
  // record.
  EXPECT_EQ(0, std::memcmp(copy.m, vi->projection.m, sizeof copy.m));
  gfx::Matrix device = gfx::GetTransform(gfx::kTsProjection);
  EXPECT_EQ(0, std::memcmp(device.m, vi->projection.m, sizeof device.m));
  SetPerspective(90, 2.0f, 1, 11, 1);
  EXPECT_NEAR(vi->projection.m[0][0], 0.5f, 1e-5f);
  EXPECT_NEAR(vi->projection.m[2][2], -1.1f, 1e-5f);
  EXPECT_EQ(vi->projection.m[2][3], -1.0f);
  EXPECT_NEAR(vi->projection.m[3][2], -1.1f, 1e-5f);
  SetPerspective(60, 0, 1, 10, 0);
  // Only -1 is replaced by the client aspect; 0 is kept.
  EXPECT_EQ(vi->aspect, 0.0f) << "0 is stored as it is";
}

// A non-zero rectangle is recorded as given, and all zeros expands to the full 160x120 back
// buffer. x 100 plus width 100 exceeds 160, so the call fails and the previous record stays.
TEST_F(RenderStates, ViewportZeroMeansTheWholeBackBuffer) {
  ASSERT_TRUE(SetViewport(80, 0, 80, 60));
  EXPECT_EQ(GetViewInfo()->x, 80u);
  EXPECT_EQ(GetViewInfo()->width, 80u);
  ASSERT_TRUE(SetViewport(0, 0, 0, 0));
  EXPECT_EQ(GetViewInfo()->width, 160u);
  EXPECT_EQ(GetViewInfo()->height, 120u);
  EXPECT_EQ(gfx::GetViewport().width, 160u);
  EXPECT_FALSE(SetViewport(100, 0, 100, 10)) << "past the back buffer";
  EXPECT_EQ(GetViewInfo()->width, 160u) << "nothing recorded";
}

// Lighting slot 2 on an empty table grows it to three entries, and 0 and 1 stay disabled. The
// direction (0,2,0) is stored normalised as y = 1, and the device light and the lighting state are
// switched on. A null direction stores the unit vector (0,-0.8,0.6). Slot 0 is already inside the
// table, so the count stays 3.
TEST_F(RenderStates, DirectionalLightGrowsTheTable) {
  ASSERT_EQ(GetLightCount(), 0u);
  EXPECT_EQ(GetLight(0), nullptr);
  CVector3 dir(0, 2, 0);
  SetDirectionalLight(50, &dir, 0xFF804020, 0xFF000000, 0xFF101010, 2);
  ASSERT_EQ(GetLightCount(), 3u);
  EXPECT_EQ(GetLight(0)->enabled, 0);
  EXPECT_EQ(GetLight(1)->enabled, 0);
  const LightEntry* l = GetLight(2);
  EXPECT_EQ(l->enabled, 1);
  EXPECT_EQ(l->type, 3);
  EXPECT_FLOAT_EQ(l->direction.y, 1.0f);
  EXPECT_TRUE(gfx::GetLightEnable(2));
  EXPECT_FALSE(gfx::GetLightEnable(0));
  EXPECT_EQ(gfx::GetRenderState(gfx::kRsLighting), 1u);
  SetDirectionalLight(50, nullptr, 0xFFFFFFFF, 0, 0, 0);
  EXPECT_NEAR(GetLight(0)->direction.y, -0.8f, 1e-6f);
  EXPECT_NEAR(GetLight(0)->direction.z, 0.6f, 1e-6f);
  EXPECT_EQ(GetLightCount(), 3u);
}

}  // namespace
