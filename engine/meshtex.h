// Textures named by mesh materials, created with the parameters every image load uses
// (size rounded up to powers of two, full mip chain, colour key 0xFF00FF00, managed).
#pragma once

#include <cstddef>

namespace plat {
namespace gfx {
struct Texture;
}
}  // namespace plat

plat::gfx::Texture* CreateMeshTextureFromFile(const char* path);
plat::gfx::Texture* CreateMeshTextureFromMemory(const void* data, size_t size);
void ReleaseMeshTexture(plat::gfx::Texture* texture);
