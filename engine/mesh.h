// CXMesh: a static .x mesh (every mesh of the file merged, frame transforms applied), from a
// loose file or a pack entry, with one material and one texture per subset. Subset i uses
// material i (the faces are sorted by material at load). Draws subset by subset in several
// ways, lets callers show another material's texture on a subset, and hands out copies of
// its positions and triangle indices and its bounding sphere.
// Main thread, or a loading thread inside the loader lock.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/math.h"
#include "platform/gfx/meshhier.h"

class CPackFile;
namespace plat {
namespace gfx {
struct Texture;
struct VertexBuffer;
struct IndexBuffer;
}
}  // namespace plat

struct MeshPositions {
  CVector3* positions;  // new[]; the caller deletes it
  uint32_t stride;      // bytes per vertex of the mesh
  uint32_t count;
};
struct MeshIndices {
  uint16_t* indices;  // new[], three per face
  uint32_t count;     // faces
};

class CXMesh {
 public:
  CXMesh();
  ~CXMesh();
  CXMesh(const CXMesh&) = delete;
  CXMesh& operator=(const CXMesh&) = delete;

  bool LoadFromFile(const char* path);
  bool LoadFromPack(CPackFile* pack, const char* name);
  void Release();

  void Draw(const CMatrix* world);
  void DrawAlpha(const CMatrix* world, uint8_t alpha);
  void DrawColor(const CMatrix* world, uint32_t argb);
  void DrawRemapped(const CMatrix* world, const uint8_t* subsets, const uint8_t* materials, uint32_t n);
  // Through user shader n's passes; the caller has set its world matrix.
  void DrawWithShader(uint32_t n);
  void DrawSubset(uint32_t i);
  void SetSubsetTexture(uint32_t source, uint32_t target);
  void ResetTextures();

  bool ComputeBoundingSphere(CVector3* centre, float* radius) const;
  bool CopyPositions(MeshPositions* out) const;
  bool CopyIndices(MeshIndices* out) const;

  const char* GetPath() const { return m_Path; }
  plat::MeshData* GetD3DXMesh() const { return m_Mesh.get(); }
  uint32_t GetMaterialCount() const { return m_MaterialCount; }
  // No range checks, as callers index within GetMaterialCount.
  plat::gfx::Texture* GetSubsetTexture(uint32_t i) const { return m_CurrentTextures[i]; }
  const plat::MeshMaterial* GetMaterial(uint32_t i) const { return &m_Materials[i]; }
  uint32_t GetLoadedTextureCount() const { return m_LoadedTextureCount; }
  char** GetLoadedTextureNames() const { return m_LoadedTextureNames; }

 private:
  bool LoadFromMemory(const void* data, size_t size, CPackFile* pack, const char* name);
  void CreateDeviceBuffers();
  void ReleaseDeviceBuffers();

  std::unique_ptr<plat::MeshData> m_Mesh;
  // The mesh's vertices and indices on the device, made at load (managed: they outlive a
  // device reset), so that a draw does not copy them; null when the device refused them,
  // and the subsets are then drawn from the mesh's own memory.
  plat::gfx::VertexBuffer* m_VertexBuffer = nullptr;
  plat::gfx::IndexBuffer* m_IndexBuffer = nullptr;
  char m_Path[260];
  plat::gfx::Texture** m_CurrentTextures;
  plat::gfx::Texture** m_LoadedTextures;
  plat::MeshMaterial* m_Materials;
  uint32_t m_MaterialCount;
  uint32_t m_LoadedTextureCount;
  char** m_LoadedTextureNames;
};
