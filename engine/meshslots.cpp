#include "engine/meshslots.h"

#include <cstring>

#include "engine/mesh.h"
#include "engine/graphics.h"
#include "engine/shaders.h"
#include "engine/meshtex.h"
#include "engine/skinmesh.h"
#include "platform/gfx/effect.h"
#include "platform/gfx/gfx.h"

namespace {

// One numbered table: zero-filled pointer arrays that grow only when a load names a slot
// past the end.
template <class T>
struct Table {
  T** slots = nullptr;
  uint16_t count = 0;

  void Resize(uint16_t n) {
    T** grown = n ? new T*[n]() : nullptr;
    for (uint32_t i = 0; i < count; ++i) {
      if (i < n) grown[i] = slots[i];
      else delete slots[i];
    }
    delete[] slots;
    slots = grown;
    count = n;
  }
  template <class LoadFn>
  bool Load(uint16_t n, LoadFn load) {
    if (n >= count) {
      if (n == 0xFFFF) return false;  // a u16 count cannot hold slot 65535
      Resize(uint16_t(n + 1));
    }
    delete slots[n];
    slots[n] = new T();
    return load(slots[n]);
  }
  T* Get(uint16_t n) const { return n < count ? slots[n] : nullptr; }
  int16_t Find(const char* path) const {
    if (!path) return -1;
    for (uint32_t i = 0; i < count && i <= 0x7FFF; ++i)
      if (slots[i] && strcmp(slots[i]->GetPath(), path) == 0) return int16_t(i);
    return -1;
  }
  void Release(uint16_t n) {
    if (n >= count || !slots[n]) return;
    delete slots[n];
    slots[n] = nullptr;
  }
  void ReleaseAll() {
    for (uint32_t i = 0; i < count; ++i) delete slots[i];
    delete[] slots;
    slots = nullptr;
    count = 0;
  }
};

namespace gfx = plat::gfx;

gfx::Matrix ToGfx(const CMatrix* world) {
  gfx::Matrix w{};
  if (world) memcpy(&w.m[0][0], &world->m[0][0], 64);
  else
    for (int k = 0; k < 4; ++k) w.m[k][k] = 1;
  return w;
}

Table<CXMesh> g_XMeshes;
Table<CSkinMesh> g_SkinMeshes;

}  // namespace

void ResizeXMeshTable(uint16_t count) { g_XMeshes.Resize(count); }
bool LoadXMeshFromFile(const char* path, uint16_t n) {
  return g_XMeshes.Load(n, [&](CXMesh* m) { return m->LoadFromFile(path); });
}
bool LoadXMeshFromPack(CPackFile* pack, const char* name, uint16_t n) {
  return g_XMeshes.Load(n, [&](CXMesh* m) { return m->LoadFromPack(pack, name); });
}
CXMesh* GetXMesh(uint16_t n) { return g_XMeshes.Get(n); }
int16_t FindXMesh(const char* path) { return g_XMeshes.Find(path); }
void ReleaseXMesh(uint16_t n) { g_XMeshes.Release(n); }
void ReleaseAllXMeshes() { g_XMeshes.ReleaseAll(); }
uint16_t GetXMeshCount() { return g_XMeshes.count; }

void ResizeSkinMeshTable(uint16_t count) { g_SkinMeshes.Resize(count); }
bool LoadSkinMeshFromFile(const char* path, uint16_t n) {
  return g_SkinMeshes.Load(n, [&](CSkinMesh* m) { return m->LoadFromFile(path); });
}
bool LoadSkinMeshFromPack(CPackFile* pack, const char* name, uint16_t n) {
  return g_SkinMeshes.Load(n, [&](CSkinMesh* m) { return m->LoadFromPack(pack, name); });
}
CSkinMesh* GetSkinMesh(uint16_t n) { return g_SkinMeshes.Get(n); }
int16_t FindSkinMesh(const char* path) { return g_SkinMeshes.Find(path); }
void ReleaseSkinMesh(uint16_t n) { g_SkinMeshes.Release(n); }
void ReleaseAllSkinMeshes() { g_SkinMeshes.ReleaseAll(); }
uint16_t GetSkinMeshCount() { return g_SkinMeshes.count; }

void FreeSkinMeshBonePalette() { FreeBoneMatrices(); }

void DrawXMesh(const CMatrix* world, uint16_t slot) {
  if (CXMesh* m = g_XMeshes.Get(slot)) m->Draw(world);
}
void DrawXMeshAlpha(const CMatrix* world, uint8_t alpha, uint16_t slot) {
  if (CXMesh* m = g_XMeshes.Get(slot)) m->DrawAlpha(world, alpha);
}
void DrawXMeshColor(const CMatrix* world, uint32_t argb, uint16_t slot) {
  if (CXMesh* m = g_XMeshes.Get(slot)) m->DrawColor(world, argb);
}

void DrawXMeshShaded(const CMatrix* world, uint32_t argb, const uint8_t* remap, uint8_t remapCount,
                     const void* textureOffset, uint16_t slot) {
  CXMesh* m = g_XMeshes.Get(slot);
  ShaderEffect* fx = GetBuiltinShader(0);
  if (!m || !m->GetD3DXMesh() || !fx) return;
  gfx::SetMatrix(fx, "g_WorldMatrix", ToGfx(world));
  const float r = ((argb >> 16) & 0xFF) / 255.0f, g = ((argb >> 8) & 0xFF) / 255.0f,
              b = (argb & 0xFF) / 255.0f, a = (argb >> 24) / 255.0f;
  for (uint32_t i = 0; i < remapCount && i < 12 && remap; ++i) m->SetSubsetTexture(remap[i], i);
  const bool fixedToo = g_DeviceInfo.vertexShaderVersion < gfx::VertexShaderVersion(1, 1) ||
                        g_DeviceInfo.pixelShaderVersion < gfx::PixelShaderVersion(1, 1);
  for (uint32_t i = 0; i < m->GetMaterialCount(); ++i) {
    const plat::MeshMaterial& mat = *m->GetMaterial(i);
    const float diffuse[4] = {mat.diffuse[0] * r, mat.diffuse[1] * g, mat.diffuse[2] * b, mat.diffuse[3] * a};
    gfx::Texture* tex = m->GetSubsetTexture(i);
    if (fixedToo) {
      plat::MeshMaterial scaled = mat;
      memcpy(scaled.diffuse, diffuse, sizeof diffuse);
      memcpy(scaled.ambient, diffuse, sizeof diffuse);
      gfx::SetMaterial(ToDeviceMaterial(scaled));
      gfx::SetTexture(0, tex);
    }
    gfx::SetVector(fx, "g_MaterialDiffuse", diffuse);
    gfx::SetVector(fx, "g_MaterialEmissive", mat.emissive);
    if (tex) {
      gfx::SetTextureParam(fx, "g_Texture", tex);
      float uv[2] = {0, 0};
      if (textureOffset) memcpy(uv, textureOffset, sizeof uv);
      gfx::SetFloatArray(fx, "g_AddUV", uv, 2);
      const bool glows = mat.emissive[0] >= 0.95f && mat.emissive[1] >= 0.95f && mat.emissive[2] >= 0.95f;
      gfx::SetTechnique(fx, glows ? "NonLighting_Version_11" : "Version_11");
    } else {
      // The untextured technique samples nothing, but the effect would otherwise keep
      // binding the last mesh's texture, which may have been released since.
      gfx::SetTextureParam(fx, "g_Texture", nullptr);
      gfx::SetTechnique(fx, "NonTexture_Version_11");
    }
    uint32_t passes = 0;
    if (!gfx::Begin(fx, &passes, 0)) continue;
    if (gfx::BeginPass(fx, 0)) {
      m->DrawSubset(i);
      gfx::EndPass(fx);
    }
    gfx::End(fx);
  }
  m->ResetTextures();
}

bool DrawXMeshWithShader(const CMatrix* world, uint16_t slot, uint32_t shader) {
  CXMesh* m = g_XMeshes.Get(slot);
  ShaderEffect* fx = GetShader(shader);
  if (!m || !fx) return false;
  gfx::SetMatrix(fx, "g_WorldMatrix", ToGfx(world));
  m->DrawWithShader(shader);
  return true;
}

bool DrawSkinMesh(const CMatrix* world, uint32_t instance, double dt, uint16_t slot) {
  CSkinMesh* m = g_SkinMeshes.Get(slot);
  return m && m->Draw(world, instance, dt);
}
int CreateSkinInstance(uint16_t slot) {
  CSkinMesh* m = g_SkinMeshes.Get(slot);
  return m ? m->CreateInstance() : -1;
}
int CreateSkinInstanceEx(int maxOutputs, int maxSets, int maxTracks, int maxEvents, uint16_t slot) {
  CSkinMesh* m = g_SkinMeshes.Get(slot);
  return m ? m->CreateInstanceEx(maxOutputs, maxSets, maxTracks, maxEvents) : -1;
}
bool SetSkinInstanceValue(uint32_t instance, uint32_t value, uint16_t slot) {
  CSkinMesh* m = g_SkinMeshes.Get(slot);
  return m && m->SetInstanceValue(value, instance);
}
int FindFreeSkinInstance(uint16_t slot) {
  CSkinMesh* m = g_SkinMeshes.Get(slot);
  return m ? m->FindFreeInstance() : -1;
}
bool ChangeSkinAnimation(uint32_t instance, uint32_t set, uint16_t slot) {
  CSkinMesh* m = g_SkinMeshes.Get(slot);
  return m && m->ChangeAnimation(instance, set);
}
bool ResetSkinAnimationTime(uint32_t instance, uint16_t slot) {
  CSkinMesh* m = g_SkinMeshes.Get(slot);
  return m && m->ResetTime(instance);
}
