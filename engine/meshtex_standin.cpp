// Stand-in until the device and image loading are merged: no material gets a texture.
#include "engine/meshtex.h"

plat::gfx::Texture* CreateMeshTextureFromFile(const char*) { return nullptr; }
plat::gfx::Texture* CreateMeshTextureFromMemory(const void*, size_t) { return nullptr; }
void ReleaseMeshTexture(plat::gfx::Texture*) {}
