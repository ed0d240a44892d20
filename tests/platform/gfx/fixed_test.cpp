// The blend states whose GL blending is switched off.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support/gfx_test_device.h"

namespace {

using namespace plat::gfx;
using gfxtest::Rgba;

class Fixed : public gfxtest::DeviceTest {
 protected:
};

// Blending with the factors one and zero is switched off in GL; the switches in and out of it
// must still blend exactly as the states say.
TEST_F(Fixed, BlendStatesReadBackTheSamePixels) {
  struct Case { const char* name; uint32_t enable, src, dst, op; int r, g, b; };
  // Destination (80, 160, 40); source (200, 100, 0) with alpha 128 (0.502).
  const Case cases[] = {
      {"one zero", 1, kBlendOne, kBlendZero, kOpAdd, 200, 100, 0},
      {"alpha", 1, kBlendSrcAlpha, kBlendInvSrcAlpha, kOpAdd, 140, 130, 20},
      {"one zero subtract", 1, kBlendOne, kBlendZero, kOpSubtract, 200, 100, 0},
      {"add", 1, kBlendOne, kBlendOne, kOpAdd, 255, 255, 40},
      {"off", 0, kBlendSrcAlpha, kBlendInvSrcAlpha, kOpAdd, 200, 100, 0},
      {"on again", 1, kBlendSrcAlpha, kBlendInvSrcAlpha, kOpAdd, 140, 130, 20},
      {"one zero reverse subtract", 1, kBlendOne, kBlendZero, kOpRevSubtract, 0, 0, 0},
      {"one zero min", 1, kBlendOne, kBlendZero, kOpMin, 80, 100, 0},
      {"one zero max", 1, kBlendOne, kBlendZero, kOpMax, 200, 160, 40},
      {"one zero again", 1, kBlendOne, kBlendZero, kOpAdd, 200, 100, 0},
  };
  SetTextureStageState(0, kTssAlphaOp, kTopSelectArg2);  // the source alpha is the vertex's
  for (const Case& c : cases) {
    SetRenderState(kRsAlphaBlendEnable, c.enable);
    SetRenderState(kRsSrcBlend, c.src);
    SetRenderState(kRsDestBlend, c.dst);
    SetRenderState(kRsBlendOp, c.op);
    Clear(0xFF50A028);
    gfxtest::FillQuad(0, 0, 16, 16, 0x80C86400);
    Rgba p = Pixel(8, 8);
    EXPECT_TRUE(gfxtest::Near(p, c.r, c.g, c.b, 2)) << c.name << " " << p;
  }
  // A reset forgets the states: blending is off again, and turning it on blends.
  PresentParams pp;
  ASSERT_EQ(Reset(pp), kOk);
  SetTextureStageState(0, kTssAlphaOp, kTopSelectArg2);
  Clear(0xFF50A028);
  gfxtest::FillQuad(0, 0, 16, 16, 0x80C86400);
  EXPECT_TRUE(gfxtest::Near(Pixel(8, 8), 200, 100, 0, 2));
  SetRenderState(kRsAlphaBlendEnable, 1);
  SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
  SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
  Clear(0xFF50A028);
  gfxtest::FillQuad(0, 0, 16, 16, 0x80C86400);
  EXPECT_TRUE(gfxtest::Near(Pixel(8, 8), 140, 130, 20, 2)) << Pixel(8, 8);
}

}  // namespace
