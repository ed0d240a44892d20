// Drawing of skinned meshes: the pose of an instance, then every container of the tree.

#include <cstring>

#include "engine/renderstate.h"
#include "engine/shaders.h"
#include "engine/meshtex.h"
#include "engine/skinmesh.h"
#include "platform/gfx/effect.h"
#include "platform/gfx/gfx.h"

namespace gfx = plat::gfx;


namespace {

gfx::Matrix ToGfx(const CMatrix& m) {
  gfx::Matrix g;
  memcpy(&g.m[0][0], &m.m[0][0], 64);
  return g;
}
void SetMaterialAndTexture(SkinMeshContainer* c, uint32_t attrib) {
  if (attrib >= c->numMaterials) return;
  gfx::SetMaterial(ToDeviceMaterial(c->materials[attrib].mat));
  gfx::SetTexture(0, c->textures[attrib]);
}

// Method 3 draws through built-in shader 1, method 4 through the user shader chosen with
// SelectSkinShader; null when that shader does not exist.
ShaderEffect* SkinShaderFor(uint32_t method) {
  if (method == 3) return GetBuiltinShader(1);
  return g_SkinShader >= 0 ? GetShader(uint32_t(g_SkinShader)) : nullptr;
}

// Method 3's shader gets the view and the first directional light here; method 4's caller
// sets them on its own shader.
bool SetBuiltinSkinShaderGlobals() {
  ShaderEffect* fx = GetBuiltinShader(1);
  if (!fx) return false;
  gfx::Matrix view = gfx::GetTransform(gfx::kTsView), proj = gfx::GetTransform(gfx::kTsProjection);
  CMatrix v, p;
  memcpy(&v.m[0][0], &view.m[0][0], 64);
  memcpy(&p.m[0][0], &proj.m[0][0], 64);
  CMatrix vp = v * p;
  gfx::SetMatrix(fx, "g_ViewProj", ToGfx(vp));
  for (uint32_t i = 0; i < GetLightCount(); ++i) {
    const LightEntry* l = GetLight(i);
    if (!l || l->type != 3) continue;
    const float dir[4] = {l->direction.x, -l->direction.y, -l->direction.z, 1};
    const float diffuse[4] = {((l->diffuse >> 16) & 255) / 255.0f, ((l->diffuse >> 8) & 255) / 255.0f,
                              (l->diffuse & 255) / 255.0f, ((l->diffuse >> 24) & 255) / 255.0f};
    gfx::SetFloatArray(fx, "g_LightDir", dir, 3);
    gfx::SetVector(fx, "g_LightDiffuse", diffuse);
    break;
  }
  return true;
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
  if (g_SkinningMethod == 3 && !SetBuiltinSkinShaderGlobals()) return false;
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
  // Methods 3 and 4: one palette per bone combination, drawn through a shader that the
  // caller (method 4) or CSkinMesh::Draw (method 3) has given its view and lights.
  ShaderEffect* fx = SkinShaderFor(c->method);
  if (!fx || !g_BoneMatrices || c->paletteSize > g_BoneMatrixCapacity) return;
  for (uint32_t g = 0; g < c->attributeGroupCount; ++g) {
    const plat::BoneCombination& combo = c->boneCombinations[g];
    for (uint32_t j = 0; j < c->paletteSize; ++j) {
      uint32_t id = combo.boneIds[j];
      if (id != plat::kUnusedBone) g_BoneMatrices[j] = c->boneOffsets[id] * *c->boneMatrixPointers[id];
    }
    uint32_t attrib = combo.attribId < c->numMaterials ? combo.attribId : 0;
    const plat::MeshMaterial& mat = c->materials[attrib].mat;
    static_assert(sizeof(CMatrix) == sizeof(gfx::Matrix), "bone matrices pass as they are");
    gfx::SetMatrixArray(fx, "g_WorldMatrixArray", reinterpret_cast<const gfx::Matrix*>(g_BoneMatrices),
                        c->paletteSize);
    gfx::SetVector(fx, "g_MaterialDiffuse", mat.diffuse);
    gfx::SetVector(fx, "g_MaterialEmissive", mat.emissive);
    gfx::SetTextureParam(fx, "g_Texture", c->textures[attrib]);
    gfx::SetInt(fx, "g_CurBones", int32_t(c->influenceCount) - 1);
    uint32_t passes = 0;
    if (!gfx::Begin(fx, &passes, 0)) continue;
    for (uint32_t p = 0; p < passes; ++p) {
      if (!gfx::BeginPass(fx, p)) continue;
      plat::DrawMeshSubset(*c->mesh, g);
      gfx::EndPass(fx);
    }
    gfx::End(fx);
  }
}
