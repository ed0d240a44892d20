/*
 * Gives each declared function a weak, empty definition, with GetXMeshCount answering
 * g_StandinXMeshCount; a normal definition of the same name elsewhere in the link takes its place.
 */
#include "engine/standins.h"

#define STANDIN __attribute__((weak))

STANDIN void ResizeXMeshTable(uint16_t) {}
STANDIN void ResizeSkinMeshTable(uint16_t) {}
STANDIN void ReleaseAllXMeshes() {}
STANDIN void ReleaseAllSkinMeshes() {}
uint16_t g_StandinXMeshCount = 0;
STANDIN uint16_t GetXMeshCount() { return g_StandinXMeshCount; }
STANDIN void FreeSkinMeshBonePalette() {}
STANDIN void DrawXMeshAlpha(const CMatrix*, uint8_t, uint16_t) {}
STANDIN void DrawXMeshShaded(const CMatrix*, uint32_t, const uint8_t*, uint8_t, const void*, uint16_t) {}
STANDIN void DrawQueuedEffectRibbon(CEffectInstance*, const CMatrix*, uint8_t, uint16_t) {}
