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
