// What the effect system uses of the texture, mesh and shader modules, in the form it needs.
#pragma once

#include <cstdint>

#include "engine/graphics.h"
#include "engine/math.h"

// Subsets of the mesh in a mesh slot; 0 for an empty or out-of-range slot.
uint32_t EffectMeshSubsetCount(uint16_t slot);
// The size of the texture in a texture slot; false for an empty or out-of-range slot.
bool EffectTextureSize(uint16_t slot, uint32_t* width, uint32_t* height);
// Binds the texture of a slot to stage 0; an empty slot draws untextured.
void BindEffectTexture(uint16_t slot);
// Feeds built-in shader 0 the view-projection, light 0 and fog; false without the shader.
bool SetEffectShaderConstants();
bool CreateBuiltinShader(int n);
void DrawBillboard(const CMatrix* world, const RECT* source, uint32_t color, uint16_t slot);
void DrawXMeshShaded(const CMatrix* world, uint32_t color, const uint8_t* remap, uint8_t remapCount,
                     const void* textureOffset, uint16_t slot);
