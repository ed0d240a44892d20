// What the dmf model uses of the texture and mesh modules.
#pragma once

#include <cstdint>

#include "engine/math.h"

class CTexture;
namespace plat {
namespace gfx {
struct Texture;
}
}  // namespace plat

int DmfFindTexture(const char* name);
CTexture* DmfGetTexture(uint16_t slot);
void DmfReleaseTexture(uint16_t slot);
int DmfFindMesh(const char* name);
void* DmfGetMesh(uint16_t slot);
void DmfReleaseMesh(uint16_t slot);
// A texture of the model's own, from a loose file; null when it cannot be loaded.
CTexture* DmfLoadTexture(const char* path);
plat::gfx::Texture* DmfTextureHandle(CTexture* texture);
bool DmfDrawTextureBillboard(CTexture* texture, const CMatrix* world, uint32_t argb);
// Draws a mesh through built-in shader 0 with its materials tinted by the colour.
bool DmfDrawMeshShaded(void* mesh, const CMatrix* world, const float* colour);
// Deletes an attached object that is in no slot.
void DeleteDmfObject(uint8_t kind, void* object);
