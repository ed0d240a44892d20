// Stand-ins for work of modules that are not in the engine yet: slot tables of textures,
// meshes and skinned meshes, the glyph text cache and the drawing
// of queued entries. Each is a weak no-op that the real module's definition replaces.
// Delete each line as its module lands.
#pragma once

#include <cstdint>

#include "engine/math.h"
#include "platform/gfx/gfx.h"

class CEffectInstance;

// Slot tables (texture, mesh, skinned mesh).
void ResizeTextureTable(uint16_t count);
void ResizeXMeshTable(uint16_t count);
void ResizeSkinMeshTable(uint16_t count);
void ReleaseAllTextures();
void ReleaseAllXMeshes();
void ReleaseAllSkinMeshes();
uint16_t GetTextureCount();
uint16_t GetXMeshCount();
// What the stand-in counts answer, so that queue tests can pass the slot check.
extern uint16_t g_StandinTextureCount;
extern uint16_t g_StandinXMeshCount;

// Device-pool objects around a reset, and the rest of the shutdown.
void ReleaseTextCacheInterfaces();
void RestoreTextCache();
void DeleteTextCache();
void FreeSkinMeshBonePalette();
// Tests watch the device-pool stand-ins through these; null does nothing.
struct StandinHooks {
  void (*releaseTextCache)() = nullptr;
  void (*restoreTextCache)() = nullptr;
};
extern StandinHooks g_StandinHooks;

// What the draw queue draws.
void DrawBillboard(const CMatrix* world, const plat::gfx::Rect* source, uint32_t color, uint16_t slot);
void DrawXMeshAlpha(const CMatrix* world, uint8_t alpha, uint16_t slot);
void DrawXMeshShaded(const CMatrix* world, uint32_t color, const uint8_t* remap, uint8_t remapCount,
                     const void* textureOffset, uint16_t slot);
void DrawQueuedEffectRibbon(CEffectInstance* instance, const CMatrix* world, uint8_t element,
                            uint16_t particle);
