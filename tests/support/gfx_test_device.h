// A hidden window with a device on SDL's offscreen driver, for pixel tests, and small
// helpers to draw pre-transformed shapes and read pixels back.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "platform/gfx/gfx.h"
#include "platform/os/window.h"

namespace gfxtest {

// A left-handed perspective for the 64x48 test window, depth 0..1 from `n` to `f`;
// `halfFovY` in radians.
inline plat::gfx::Matrix TestPerspective(float halfFovY, float n = 1, float f = 100) {
  plat::gfx::Matrix proj{};
  float cot = 1.0f / std::tan(halfFovY);
  proj.m[0][0] = cot * 48.0f / 64.0f;
  proj.m[1][1] = cot;
  proj.m[2][2] = f / (f - n);
  proj.m[2][3] = 1;
  proj.m[3][2] = -n * f / (f - n);
  return proj;
}

struct Rgba {
  uint8_t r, g, b, a;
};

// Opens the window and device once per test; the device starts with Direct3D's defaults.
class DeviceTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 64;
  static constexpr int kHeight = 48;

  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    plat::gfx::SetFailureHooks({});
    plat::gfx::SetShaderVersionOverride(0, 0);
    ASSERT_TRUE(plat::CreateMainWindow("gfx test", kWidth, kHeight, true));
    ASSERT_TRUE(plat::gfx::CreateObject());
    plat::gfx::PresentParams pp;
    ASSERT_TRUE(plat::gfx::CreateDevice(plat::gfx::kDeviceHardware, plat::gfx::kVpMixed, pp));
    plat::gfx::TakeGlError();
  }

  void TearDown() override {
    EXPECT_EQ(plat::gfx::TakeGlError(), 0u);
    plat::gfx::ReleaseObject();
    plat::DestroyMainWindow();
  }

  static void Clear(uint32_t argb) {
    plat::gfx::ClearTarget(0, nullptr, plat::gfx::kClearTarget | plat::gfx::kClearZBuffer |
                                           plat::gfx::kClearStencil, argb, 1.0f, 0);
  }

  static Rgba Pixel(int x, int y) {
    Rgba p{};
    EXPECT_TRUE(plat::gfx::ReadPixels(x, y, 1, 1, &p.r));
    return p;
  }
};

// A pre-transformed, coloured vertex (x, y, z, 1/w, ARGB).
struct ScreenVertex {
  float x, y, z, rhw;
  uint32_t color;
};
constexpr uint32_t kScreenFvf = plat::gfx::kFvfXyzRhw | plat::gfx::kFvfDiffuse;

// Fills [l, r) x [t, b) with a colour at depth z.
inline void FillQuad(float l, float t, float r, float b, uint32_t argb, float z = 0.0f) {
  ScreenVertex v[4] = {{l, t, z, 1, argb}, {r, t, z, 1, argb}, {r, b, z, 1, argb}, {l, b, z, 1, argb}};
  plat::gfx::SetFvf(kScreenFvf);
  plat::gfx::SetTexture(0, nullptr);
  EXPECT_TRUE(plat::gfx::DrawPrimitiveUP(plat::gfx::kPtTriangleFan, 2, v, sizeof(ScreenVertex)));
}

inline bool Near(Rgba p, int r, int g, int b, int tolerance = 2) {
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

inline std::ostream& operator<<(std::ostream& o, const Rgba& p) {
  return o << "(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << "," << int(p.a) << ")";
}

}  // namespace gfxtest
