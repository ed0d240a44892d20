// Drawing of skinned meshes: the pose of an instance, then every container of the tree.

#include <cstring>

#include "engine/skinmesh.h"
#include "platform/gfx/gfx.h"

namespace gfx = plat::gfx;

static_assert(sizeof(gfx::Material) == sizeof(plat::MeshMaterial), "materials share a layout");

namespace {

gfx::Matrix ToGfx(const CMatrix& m) {
  gfx::Matrix g;
  memcpy(&g.m[0][0], &m.m[0][0], 64);
  return g;
}
gfx::Material ToGfx(const plat::MeshMaterial& m) {
  gfx::Material g;
  memcpy(&g, &m, sizeof g);
  return g;
}
void SetMaterialAndTexture(SkinMeshContainer* c, uint32_t attrib) {
  if (attrib >= c->numMaterials) return;
  gfx::SetMaterial(ToGfx(c->materials[attrib].mat));
  gfx::SetTexture(0, c->textures[attrib]);
}

}  // namespace

bool CSkinMesh::Draw(const CMatrix* world, uint32_t i, double dt) {
  if (i >= m_InstanceCount) return false;
  SkinInstance& in = m_Instances[i];
  if (dt == 0) {
    in.controller->AdvanceTime(0);
    in.controller->SetTrackPosition(in.currentTrack, in.time);
  } else {
    in.controller->AdvanceTime(dt);
    in.time += dt;
  }
  UpdateFrameMatrices(m_Root, world);
  DrawFrame(m_Root);
  return true;
}

void CSkinMesh::DrawFrame(SkinFrame* f) {
  for (; f; f = (SkinFrame*)f->sibling) {
    for (auto* c = f->meshContainer; c; c = c->next) DrawMeshContainer((SkinMeshContainer*)c, f);
    DrawFrame((SkinFrame*)f->firstChild);
  }
}

void CSkinMesh::DrawMeshContainer(SkinMeshContainer* c, SkinFrame* frame) {
  if (!c || !c->mesh) return;
  if (!c->skinInfo) {
    gfx::SetTransform(gfx::kTsWorld, ToGfx(frame->combined));
    for (uint32_t i = 0; i < c->numMaterials; ++i) {
      SetMaterialAndTexture(c, i);
      plat::DrawMeshSubset(*c->mesh, i);
    }
    return;
  }
  if (c->method == 2) {
    if (!SkinContainerInSoftware(c)) return;
    CMatrix id;
    id.SetIdentity();
    // The skinned vertices already hold the world through the combined matrices.
    gfx::SetTransform(gfx::kTsWorld, ToGfx(id));
    for (uint32_t r = 0; r < c->attributeGroupCount; ++r) {
      uint32_t attrib = c->attributeTable[r].attribId;
      SetMaterialAndTexture(c, attrib);
      plat::DrawMeshSubset(*c->mesh, attrib);
    }
    return;
  }
  // Methods 3 and 4: one palette per bone combination.
  if (!g_BoneMatrices || c->paletteSize > g_BoneMatrixCapacity) return;
  for (uint32_t g = 0; g < c->attributeGroupCount; ++g) {
    const plat::BoneCombination& combo = c->boneCombinations[g];
    for (uint32_t j = 0; j < c->paletteSize; ++j) {
      uint32_t id = combo.boneIds[j];
      if (id != plat::kUnusedBone) g_BoneMatrices[j] = c->boneOffsets[id] * *c->boneMatrixPointers[id];
    }
    uint32_t attrib = combo.attribId < c->numMaterials ? combo.attribId : 0;
    SetMaterialAndTexture(c, attrib);
    plat::DrawBlendedSubset(*c->mesh, g, reinterpret_cast<const plat::xm::Mat*>(g_BoneMatrices),
                            c->paletteSize, c->influenceCount, c->materials[attrib].mat.diffuse);
  }
}
