#include "engine/meshtex.h"

#include <string>
#include <vector>

#include "platform/gfx/gfx.h"
#include "platform/gfx/image.h"
#include "platform/os/os.h"

namespace gfx = plat::gfx;

plat::gfx::Material ToDeviceMaterial(const plat::MeshMaterial& m) {
  gfx::Material g;
  g.diffuse = {m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3]};
  g.ambient = {m.ambient[0], m.ambient[1], m.ambient[2], m.ambient[3]};
  g.specular = {m.specular[0], m.specular[1], m.specular[2], m.specular[3]};
  g.emissive = {m.emissive[0], m.emissive[1], m.emissive[2], m.emissive[3]};
  g.power = m.power;
  return g;
}

plat::gfx::Texture* CreateMeshTextureFromMemory(const void* data, size_t size) {
  if (!data || !size) return nullptr;
  plat::ImageLoadParams params;
  params.colorKey = 0xFF00FF00u;
  plat::ImageInfo info;
  std::vector<plat::ImageLevel> levels;
  if (plat::LoadImageLevels(data, size, params, &info, &levels) != plat::ImageError::kNone) return nullptr;
  return gfx::CreateTextureFromLevels(levels, gfx::kPoolManaged);
}

plat::gfx::Texture* CreateMeshTextureFromFile(const char* path) {
  std::string bytes;
  if (!path || !plat::ReadWholeFile(path, &bytes)) return nullptr;
  return CreateMeshTextureFromMemory(bytes.data(), bytes.size());
}

void ReleaseMeshTexture(plat::gfx::Texture* texture) {
  if (texture) gfx::ReleaseTexture(texture);
}
