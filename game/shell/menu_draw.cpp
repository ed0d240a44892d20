#include "game/shell/menu_draw.h"

#include <cstring>

#include "engine/camera.h"
#include "engine/renderstate.h"
#include "engine/shaders.h"
#include "engine/sprite.h"
#include "game/shell/select07_layout.h"
#include "game/shell/startup.h"

namespace {

// An ARGB colour as r, g, b, a in 0..1.
void ColourToFloats(uint32_t c, float out[4]) {
  out[0] = ((c >> 16) & 255) / 255.0f;
  out[1] = ((c >> 8) & 255) / 255.0f;
  out[2] = (c & 255) / 255.0f;
  out[3] = ((c >> 24) & 255) / 255.0f;
}

constexpr uint16_t kFrameBoxTexture = select07::kTexture;
using select07::kFrameBoxLeft;
using select07::kFrameBoxPiece;
using select07::kFrameBoxRowTop;

}  // namespace

float LayoutScale(int32_t screenWidth) {
  if (screenWidth == 640) return 0.625f;
  if (screenWidth == 800) return 0.78125f;
  return 1.0f;
}

void SetSceneShaderGlobals() {
  if (GetShaderLevel() == kShaderLevelNone) return;
  ShaderEffect* fx = GetShader(0);
  if (!fx) return;
  CMatrix proj;
  GetProjectionMatrix(&proj);
  const CMatrix* view = GetViewMatrix();
  CMatrix vp = view ? *view * proj : proj;
  plat::gfx::Matrix m;
  memcpy(&m, &vp, sizeof m);
  plat::gfx::SetMatrix(fx, "g_ViewProj", m);
  LightEntry* light = GetLightCount() ? GetLight(0) : nullptr;
  if (!light) return;
  const float dir[3] = {light->direction.x, light->direction.y, light->direction.z};
  plat::gfx::SetFloatArray(fx, "g_LightDir", dir, 3);
  float diffuse[4], second[4];
  ColourToFloats(light->diffuse, diffuse);
  ColourToFloats(light->specular, second);
  plat::gfx::SetVector(fx, "g_LightDiffuse", diffuse);
  plat::gfx::SetVector(fx, "g_MaterialAmbient", second);
}

void ApplyFrameTrail(RECT* rect, int32_t enabled) {
  if (enabled) {
    // Point filtering keeps the after-image as sharp as the frame it was copied from.
    plat::gfx::SetSamplerState(0, plat::gfx::kSampMagFilter, plat::gfx::kFilterPoint);
    plat::gfx::SetSamplerState(0, plat::gfx::kSampMinFilter, plat::gfx::kFilterPoint);
    DrawRenderTarget(rect, rect, 0xB4FFFFFF, 0);
    plat::gfx::SetSamplerState(0, plat::gfx::kSampMagFilter, plat::gfx::kFilterLinear);
    plat::gfx::SetSamplerState(0, plat::gfx::kSampMinFilter, plat::gfx::kFilterLinear);
  }
  BlitRenderTarget(rect, rect, 0);
}

void DrawFrameBox(float x, float y, float width, float height, float scale, uint8_t alpha) {
  const uint32_t colour = (uint32_t(alpha) << 24) | 0x00FFFFFF;
  // Column and row edges of the 3 x 3 grid on screen: outside, inner start, inner end,
  // outside.
  const float xs[4] = {x - kFrameBoxPiece, x, x + width, x + width + kFrameBoxPiece};
  const float ys[4] = {y - kFrameBoxPiece, y, y + height, y + height + kFrameBoxPiece};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      RECT src{kFrameBoxLeft + col * kFrameBoxPiece, kFrameBoxRowTop[row], kFrameBoxLeft + (col + 1) * kFrameBoxPiece,
               kFrameBoxRowTop[row] + kFrameBoxPiece};
      RECT dest{int32_t(xs[col] * scale), int32_t(ys[row] * scale), int32_t(xs[col + 1] * scale),
                int32_t(ys[row + 1] * scale)};
      DrawSpriteStretched(&dest, &src, colour, 0, kFrameBoxTexture);
    }
  }
}
