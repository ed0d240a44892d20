#include "engine/effect_links.h"

#include "engine/mesh.h"
#include "engine/meshslots.h"
#include "engine/texture.h"
#include "engine/texture_slots.h"
#include "platform/gfx/gfx.h"

uint32_t EffectMeshSubsetCount(uint16_t slot) {
  CXMesh* mesh = GetXMesh(slot);
  return mesh ? mesh->GetMaterialCount() : 0;
}

bool EffectTextureSize(uint16_t slot, uint32_t* width, uint32_t* height) {
  CTexture* t = GetTexture(slot);
  if (!t) return false;
  *width = t->GetWidth();
  *height = t->GetHeight();
  return true;
}

void BindEffectTexture(uint16_t slot) {
  CTexture* t = GetTexture(slot);
  plat::gfx::SetTexture(0, t ? t->GetD3DTexture() : nullptr);
}
