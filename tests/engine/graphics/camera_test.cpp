// The look-at camera, its derived matrices and the projection of world points.
#include <cmath>

#include "engine/camera.h"
#include "graphics_fixture.h"

namespace {

namespace gfx = plat::gfx;

// The fixture supplies a window and an initialised device.
class Cameras : public graphicstest::GraphicsTest {};

CVector3 Row(const CMatrix& m, int r) { return CVector3(m.m[r][0], m.m[r][1], m.m[r][2]); }

// A null eye makes the call a no-op; after the first valid call the current camera is
// g_Cameras[0], and a later call with 1 as its first argument changes neither the count, that
// camera's eye, nor the device's view transform.
TEST_F(Cameras, NoCameraUntilTheFirstValidSet) {
  EXPECT_EQ(GetCurrentCamera(), nullptr);
  EXPECT_EQ(GetViewMatrix(), nullptr);
  CVector3 at(0, 0, 0), up(0, 1, 0);
  SetCameraLookAt(0, 1, nullptr, &at, &up, 0);
  EXPECT_EQ(GetCurrentCamera(), nullptr) << "an ignored call leaves no half-made camera";
  CVector3 eye(0, 0, -10);
  SetCameraLookAt(0, 1, &eye, &at, &up, 0);
  ASSERT_NE(GetCurrentCamera(), nullptr);
  EXPECT_EQ(GetCurrentCamera(), &g_Cameras[0]);
  gfx::Matrix before = gfx::GetTransform(gfx::kTsView);
  CVector3 other(5, 5, 5);
  SetCameraLookAt(1, 1, &other, &at, &up, 0);
  EXPECT_EQ(g_CameraCount, 1u);
  EXPECT_FLOAT_EQ(GetCurrentCamera()->eye.z, -10.0f);
  gfx::Matrix after = gfx::GetTransform(gfx::kTsView);
  EXPECT_EQ(0, std::memcmp(before.m, after.m, sizeof before.m));
}

// The origin lies straight ahead of the eye, so for every viewport it must project to x + width/2,
// y + height/2, with a depth strictly between 0 and 1.
TEST_F(Cameras, OriginProjectsToTheViewportCentre) {
  CVector3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0), origin(0, 0, 0);
  SetCameraLookAt(0, 1, &eye, &at, &up, 0);
  struct Case { uint32_t x, y, w, h; } cases[] = {{0, 0, 0, 0}, {0, 0, 80, 120}, {80, 0, 80, 120}, {0, 60, 160, 60}};
  for (const Case& c : cases) {
    ASSERT_TRUE(SetViewport(c.x, c.y, c.w, c.h));
    const ViewInfo* vi = GetViewInfo();
    SetPerspective(60, float(vi->width) / float(vi->height), 0.1f, 20000, 0);
    float x = 0, y = 0, depth = 0;
    GetCurrentCamera()->WorldToScreen(&origin, &x, &y, &depth);
    EXPECT_FLOAT_EQ(x, float(vi->x) + float(vi->width) / 2) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(y, float(vi->y) + float(vi->height) / 2) << c.x << "," << c.y;
    EXPECT_GT(depth, 0.0f);
    EXPECT_LT(depth, 1.0f);
  }
  // Up on screen is up in the world; a point on the eye plane lands off screen.
  ASSERT_TRUE(SetViewport(0, 0, 0, 0));
  SetPerspective(60, -1, 0.1f, 20000, 0);
  CVector3 above(0, 1, 0), beside(3, 0, -10);
  float x, y, depth;
  GetCurrentCamera()->WorldToScreen(&above, &x, &y, &depth);
  // In the 120-pixel-high window the middle row is 60; a point above the origin lands on a smaller
  // y, so screen y grows downwards.
  EXPECT_LT(y, 60.0f);
  GetCurrentCamera()->WorldToScreen(&beside, &x, &y, &depth);
  // The point shares the eye's z, so its depth is negative, but the division must not yield NaN.
  EXPECT_LT(depth, 0.0f);
  EXPECT_FALSE(std::isnan(x));
  float nx, ny, nz;
  GetCurrentCamera()->WorldToNdc(&origin, &nx, &ny, &nz);
  EXPECT_NEAR(nx, 0, 1e-6f);
  EXPECT_NEAR(ny, 0, 1e-6f);
}

// What WorldToScreen predicts is where the device draws the point.
TEST_F(Cameras, DeviceDrawsWhereWorldToScreenSays) {
  // A 0.8-unit green quad is drawn unlit at p with an identity world matrix; pixels 2 away from
  // the predicted point must be green, pixels 12 away must keep the black BeginFrame cleared to.
  CVector3 eye(3, 4, -12), at(0, 0, 0), up(0, 1, 0), p(1.5f, 1.0f, 2.0f);
  SetCameraLookAt(0, 1, &eye, &at, &up, 0);
  SetPerspective(60, -1, 0.1f, 20000, 0);
  float sx, sy;
  GetCurrentCamera()->WorldToScreen(&p, &sx, &sy);
  BeginFrame();
  Begin3D();
  gfx::SetRenderState(gfx::kRsLighting, 0);
  CMatrix world;
  world.SetIdentity();
  SetWorldMatrix(&world);
  struct V { float x, y, z; uint32_t c; };
  float h = 0.4f;  // about six pixels across
  V v[4] = {{p.x - h, p.y + h, p.z, 0xFF00FF00}, {p.x + h, p.y + h, p.z, 0xFF00FF00},
            {p.x + h, p.y - h, p.z, 0xFF00FF00}, {p.x - h, p.y - h, p.z, 0xFF00FF00}};
  gfx::SetFvf(gfx::kFvfXyz | gfx::kFvfDiffuse);
  gfx::SetTexture(0, nullptr);
  gfx::SetRenderState(gfx::kRsCullMode, gfx::kCullNone);
  ASSERT_TRUE(gfx::DrawPrimitiveUP(gfx::kPtTriangleFan, 2, v, sizeof v[0]));
  // Rounded to the nearest pixel before sampling.
  int px = int(std::lround(sx)), py = int(std::lround(sy));
  EXPECT_TRUE(gfxtest::Near(Pixel(px + 2, py + 2), 0, 255, 0));
  EXPECT_TRUE(gfxtest::Near(Pixel(px - 2, py - 2), 0, 255, 0));
  EXPECT_TRUE(gfxtest::Near(Pixel(px, py), 0, 255, 0)) << sx << "," << sy;
  EXPECT_TRUE(gfxtest::Near(Pixel(px + 12, py), 0, 0, 0));
  EXPECT_TRUE(gfxtest::Near(Pixel(px, py - 12), 0, 0, 0));
  EndFrame();
}

TEST_F(Cameras, DerivedMatrices) {
  CVector3 eye(2, 3, -7), at(1, 0, 4), up(0, 1, 0);
  SetCameraLookAt(0, 1, &eye, &at, &up, 0);
  const CCamera* c = GetCurrentCamera();
  CMatrix inv;
  c->GetInverseView(&inv);
  // The inverse view carries the eye (2, 3, -7) in its translation row.
  EXPECT_NEAR(inv.m[3][0], 2, 1e-4f);
  EXPECT_NEAR(inv.m[3][1], 3, 1e-4f);
  EXPECT_NEAR(inv.m[3][2], -7, 1e-4f);
  // The billboard matrix undoes the view's rotation and has no translation.
  CMatrix rot = c->view;
  // Zeroing the view's translation leaves its rotation, whose product with the billboard must be
  // the identity.
  rot.m[3][0] = rot.m[3][1] = rot.m[3][2] = 0;
  CMatrix product = c->billboard * rot;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(product.m[i][j], i == j ? 1.0f : 0.0f, 1e-5f) << i << j;
  // Its z row is the viewing direction.
  CVector3 dir = (at - eye).Normalized();
  // Only the x and z components are compared against the viewing direction.
  CVector3 z = Row(c->billboard, 2);
  EXPECT_NEAR(z.x, dir.x, 1e-5f);
  EXPECT_NEAR(z.z, dir.z, 1e-5f);
}

// The expected angle is atan2(dx, dz) in degrees: (1, 0) gives 90, (1, -1) gives 135, (0, -1)
// gives 180. The target sits one unit below the eye, so the view tilts down, yet only the
// horizontal direction shows in the yaw.
TEST_F(Cameras, YawMatrixTurnsZTowardsTheViewingDirection) {
  struct Case { float dx, dz; float degrees; } cases[] = {
      {1, 0, 90}, {1, 1, 45}, {1, -1, 135}, {-1, 0, -90}, {-1, -1, -135}, {0, 1, 0},
      {0, -1, 180},  // straight down -z: turned round, not left as it is
  };
  CVector3 up(0, 1, 0);
  for (const Case& k : cases) {
    CVector3 eye(5, 1, 5), at(5 + k.dx, 0, 5 + k.dz);
    SetCameraLookAt(0, 1, &eye, &at, &up, 0);
    CMatrix yaw, expected;
    GetCurrentCamera()->GetYawMatrix(&yaw);
    expected.SetRotationY(k.degrees);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(yaw.m[i][j], expected.m[i][j], 1e-5f) << k.dx << "," << k.dz;
  }
  CVector3 same(5, 1, 5);
  SetCameraLookAt(0, 1, &same, &same, &up, 0);
  CMatrix yaw;
  GetCurrentCamera()->GetYawMatrix(&yaw);
  EXPECT_EQ(yaw.m[0][0], 1.0f) << "no direction: the identity";
}

}  // namespace
