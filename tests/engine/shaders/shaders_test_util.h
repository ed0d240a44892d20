// Helpers shared by the shader tests: matrices, a lit vertex, solid textures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gfx/gfx.h"

namespace shaderstest {

inline plat::gfx::Matrix Identity() {
  plat::gfx::Matrix m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
  return m;
}

// Position, normal, one texture pair.
struct LitVertex {
  float x, y, z, nx, ny, nz, u, v;
};
constexpr uint32_t kLitFvf = plat::gfx::kFvfXyz | plat::gfx::kFvfNormal | plat::gfx::kFvfTex1;

// A managed texture whose left and right halves have one colour each.
inline plat::gfx::Texture* HalvesTexture(int w, int h, uint8_t r0, uint8_t g0, uint8_t b0, uint8_t r1, uint8_t g1,
                                         uint8_t b1) {
  plat::gfx::Texture* t =
      plat::gfx::CreateTexture(uint32_t(w), uint32_t(h), 1, 0, plat::gfx::kFmtA8R8G8B8, plat::gfx::kPoolManaged);
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
      bool right = x >= w / 2;
      p[0] = right ? r1 : r0, p[1] = right ? g1 : g0, p[2] = right ? b1 : b0, p[3] = 255;
    }
  EXPECT_TRUE(plat::gfx::UpdateTextureLevelRgba(t, 0, rgba.data()));
  return t;
}

inline plat::gfx::Texture* SolidTexture(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  return HalvesTexture(w, h, r, g, b, r, g, b);
}

}  // namespace shaderstest
