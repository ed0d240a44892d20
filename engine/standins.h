// Stand-ins for work of modules that are not in the engine yet: slot tables of meshes and
// skinned meshes, the bone palette and the drawing
// of queued entries. Each is a weak no-op that the real module's definition replaces.
// Delete each line as its module lands.
#pragma once

#include <cstdint>

#include "engine/math.h"
#include "platform/gfx/gfx.h"
// The texture table, the glyph cache and the sprite drawing are real now.
#include "engine/sprite.h"
#include "engine/texture_slots.h"

class CEffectInstance;

// Slot tables (texture, mesh, skinned mesh).
void ResizeXMeshTable(uint16_t count);
void ResizeSkinMeshTable(uint16_t count);
void ReleaseAllXMeshes();
void ReleaseAllSkinMeshes();
uint16_t GetXMeshCount();
// What the stand-in count answers, so that queue tests can pass the slot check.
extern uint16_t g_StandinXMeshCount;

// The rest of the shutdown.
void FreeSkinMeshBonePalette();

// What the draw queue draws.
void DrawXMeshAlpha(const CMatrix* world, uint8_t alpha, uint16_t slot);
void DrawXMeshShaded(const CMatrix* world, uint32_t color, const uint8_t* remap, uint8_t remapCount,
                     const void* textureOffset, uint16_t slot);
void DrawQueuedEffectRibbon(CEffectInstance* instance, const CMatrix* world, uint8_t element,
                            uint16_t particle);
