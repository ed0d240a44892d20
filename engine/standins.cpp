#include "engine/standins.h"

#define STANDIN __attribute__((weak))

STANDIN void ResizeTextureTable(uint16_t) {}
STANDIN void ResizeXMeshTable(uint16_t) {}
STANDIN void ResizeSkinMeshTable(uint16_t) {}
STANDIN void ReleaseAllTextures() {}
STANDIN void ReleaseAllXMeshes() {}
STANDIN void ReleaseAllSkinMeshes() {}
uint16_t g_StandinTextureCount = 0;
uint16_t g_StandinXMeshCount = 0;
STANDIN uint16_t GetTextureCount() { return g_StandinTextureCount; }
STANDIN uint16_t GetXMeshCount() { return g_StandinXMeshCount; }
StandinHooks g_StandinHooks;
STANDIN void ReleaseTextCacheInterfaces() {
  if (g_StandinHooks.releaseTextCache) g_StandinHooks.releaseTextCache();
}
STANDIN void RestoreTextCache() {
  if (g_StandinHooks.restoreTextCache) g_StandinHooks.restoreTextCache();
}
STANDIN void DeleteTextCache() {}
STANDIN void FreeSkinMeshBonePalette() {}
STANDIN void DrawBillboard(const CMatrix*, const plat::gfx::Rect*, uint32_t, uint16_t) {}
STANDIN void DrawXMeshAlpha(const CMatrix*, uint8_t, uint16_t) {}
STANDIN void DrawXMeshShaded(const CMatrix*, uint32_t, const uint8_t*, uint8_t, const void*, uint16_t) {}
STANDIN void DrawQueuedEffectRibbon(CEffectInstance*, const CMatrix*, uint8_t, uint16_t) {}
