// STAND-IN of the anim branch: the shots' push on a fighter's frame motion, until the shot
// list lands. Weak, so the real one replaces it at link time.
class CChara;

__attribute__((weak)) void ApplyShotsToCharaMotion(CChara*) {}

// The weapon trails' shared ribbon buffers (40 vertices, 228 indices), with the start-up's
// names for making and freeing them, until the start-up's shot buffers land.
#include <cstdint>

#include "platform/gfx/gfx.h"

namespace {
plat::gfx::VertexBuffer* g_AnimRibbonVertices = nullptr;
plat::gfx::IndexBuffer* g_AnimRibbonIndices = nullptr;
}  // namespace

__attribute__((weak)) void ReleaseShots() {
  plat::gfx::ReleaseVertexBuffer(g_AnimRibbonVertices);
  plat::gfx::ReleaseIndexBuffer(g_AnimRibbonIndices);
  g_AnimRibbonVertices = nullptr;
  g_AnimRibbonIndices = nullptr;
}

__attribute__((weak)) bool InitShots() {
  namespace gfx = plat::gfx;
  ReleaseShots();
  g_AnimRibbonVertices = gfx::CreateVertexBuffer(40 * 24, 0, gfx::kFvfXyz | gfx::kFvfDiffuse | gfx::kFvfTex1,
                                                 gfx::kPoolManaged);
  g_AnimRibbonIndices = gfx::CreateIndexBuffer(228 * 2, 0, gfx::kFmtIndex16, gfx::kPoolManaged);
  auto* idx = g_AnimRibbonIndices ? static_cast<uint16_t*>(gfx::LockIndexBuffer(g_AnimRibbonIndices, 0, 0, 0)) : nullptr;
  if (!g_AnimRibbonVertices || !idx) {
    ReleaseShots();
    return false;
  }
  // Both windings of each quad between entries q and q + 1, so the ribbon shows from both sides.
  for (uint16_t q = 0; q < 19; ++q) {
    const uint16_t a = uint16_t(2 * q), b = uint16_t(a + 1), c = uint16_t(a + 2), d = uint16_t(a + 3);
    const uint16_t k[12] = {a, c, b, c, d, b, a, b, c, c, b, d};
    for (int i = 0; i < 12; ++i) *idx++ = k[i];
  }
  if (!gfx::UnlockIndexBuffer(g_AnimRibbonIndices)) {
    ReleaseShots();
    return false;
  }
  return true;
}

__attribute__((weak)) plat::gfx::VertexBuffer* GetRibbonVertices() { return g_AnimRibbonVertices; }
__attribute__((weak)) plat::gfx::IndexBuffer* GetRibbonIndices() { return g_AnimRibbonIndices; }
