// Textures named by mesh materials, created with the parameters every image load uses
// (size rounded up to powers of two, full mip chain, colour key 0xFF00FF00, managed), and
// the device form of a mesh material.
#pragma once

#include <cstddef>

#include "platform/gfx/gfx.h"
#include "platform/gfx/meshhier.h"

plat::gfx::Material ToDeviceMaterial(const plat::MeshMaterial& m);

plat::gfx::Texture* CreateMeshTextureFromFile(const char* path);
plat::gfx::Texture* CreateMeshTextureFromMemory(const void* data, size_t size);
void ReleaseMeshTexture(plat::gfx::Texture* texture);
