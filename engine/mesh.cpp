#include "engine/mesh.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/mesherrors.h"
#include "engine/meshtex.h"
#include "engine/pack.h"
#include "engine/shaders.h"
#include "platform/gfx/effect.h"
#include "platform/gfx/gfx.h"
#include "platform/os/os.h"

namespace gfx = plat::gfx;

namespace {
gfx::Matrix ToGfx(const CMatrix* m) {
  gfx::Matrix g;
  if (m) {
    memcpy(&g.m[0][0], &m->m[0][0], 64);
  } else {
    memset(&g, 0, sizeof g);
    for (int i = 0; i < 4; ++i) g.m[i][i] = 1;
  }
  return g;
}
}  // namespace

CXMesh::CXMesh()
    : m_CurrentTextures(nullptr), m_LoadedTextures(nullptr), m_Materials(nullptr),
      m_MaterialCount(0), m_LoadedTextureCount(0), m_LoadedTextureNames(nullptr) {
  m_Path[0] = 0;
}

CXMesh::~CXMesh() { Release(); }

bool CXMesh::LoadFromFile(const char* path) {
  if (m_Mesh) Release();
  std::string bytes;
  if (!path || !plat::ReadWholeFile(path, &bytes)) {
    ShowMeshFailure(kMeshFailOpen);
    return false;
  }
  return LoadFromMemory(bytes.data(), bytes.size(), nullptr, path);
}

bool CXMesh::LoadFromPack(CPackFile* pack, const char* name) {
  if (!pack || !name) return false;
  const PackEntry* e = pack->FindEntry(name);
  uint8_t* bytes = e ? pack->ReadEntry(e) : nullptr;
  if (!bytes) return false;
  if (m_Mesh) Release();
  bool ok = LoadFromMemory(bytes, e->size, pack, name);
  free(bytes);
  return ok;
}

bool CXMesh::LoadFromMemory(const void* data, size_t size, CPackFile* pack, const char* name) {
  plat::XFile file;
  auto mesh = std::make_unique<plat::MeshData>();
  std::vector<plat::XMaterial> mats;
  if (!plat::ParseXFile(data, size, &file, nullptr) || !plat::LoadMeshFromX(file, mesh.get(), &mats, nullptr)) {
    ShowMeshFailure(kMeshFailOpen);
    return false;
  }
  m_MaterialCount = (uint32_t)mats.size();
  m_Materials = (plat::MeshMaterial*)calloc(m_MaterialCount, sizeof(plat::MeshMaterial));
  m_CurrentTextures = (gfx::Texture**)calloc(m_MaterialCount, sizeof(gfx::Texture*));
  m_LoadedTextures = (gfx::Texture**)calloc(m_MaterialCount, sizeof(gfx::Texture*));
  m_LoadedTextureCount = 0;
  for (uint32_t i = 0; i < m_MaterialCount; ++i) {
    m_Materials[i] = plat::MeshMaterialFromX(mats[i]);
    memcpy(m_Materials[i].ambient, m_Materials[i].diffuse, sizeof m_Materials[i].ambient);
    if (!mats[i].hasTexture) continue;
    gfx::Texture* tex = nullptr;
    if (pack) {
      const PackEntry* e = pack->FindEntry(mats[i].texture.c_str());
      uint8_t* bytes = e ? pack->ReadEntry(e) : nullptr;
      if (bytes) {
        tex = CreateMeshTextureFromMemory(bytes, e->size);
        free(bytes);
      }
    } else {
      tex = CreateMeshTextureFromFile(mats[i].texture.c_str());
    }
    m_CurrentTextures[i] = m_LoadedTextures[i] = tex;
    if (tex) ++m_LoadedTextureCount;
  }
  if (m_LoadedTextureCount) {
    m_LoadedTextureNames = (char**)calloc(m_LoadedTextureCount, sizeof(char*));
    uint32_t k = 0;
    for (uint32_t i = 0; i < m_MaterialCount; ++i)
      if (m_LoadedTextures[i]) m_LoadedTextureNames[k++] = strdup(mats[i].texture.c_str());
  }
  plat::AttributeSort(mesh.get());
  m_Mesh = std::move(mesh);
  CreateDeviceBuffers();
  strncpy(m_Path, name, 259);
  m_Path[259] = 0;
  return true;
}

void CXMesh::CreateDeviceBuffers() {
  const plat::MeshData& m = *m_Mesh;
  uint32_t vbytes = (uint32_t)m.vertices.size();
  // Loads refuse meshes beyond 65535 vertices, so 16-bit indices hold every mesh.
  uint32_t ibytes = (uint32_t)(m.indices.size() * 2);
  if (vbytes == 0 || ibytes == 0 || m.vertexCount > 65535) return;
  m_VertexBuffer = gfx::CreateVertexBuffer(vbytes, gfx::kUsageWriteOnly, m.fvf, gfx::kPoolManaged);
  m_IndexBuffer = gfx::CreateIndexBuffer(ibytes, gfx::kUsageWriteOnly, gfx::kFmtIndex16, gfx::kPoolManaged);
  void* v = m_VertexBuffer ? gfx::LockVertexBuffer(m_VertexBuffer, 0, 0, 0) : nullptr;
  void* i = m_IndexBuffer ? gfx::LockIndexBuffer(m_IndexBuffer, 0, 0, 0) : nullptr;
  if (v) {
    memcpy(v, m.vertices.data(), vbytes);
    gfx::UnlockVertexBuffer(m_VertexBuffer);
  }
  if (i) {
    uint16_t* out = static_cast<uint16_t*>(i);
    for (size_t k = 0; k < m.indices.size(); ++k) out[k] = (uint16_t)m.indices[k];
    gfx::UnlockIndexBuffer(m_IndexBuffer);
  }
  if (!v || !i) ReleaseDeviceBuffers();
}

void CXMesh::ReleaseDeviceBuffers() {
  gfx::ReleaseVertexBuffer(m_VertexBuffer);
  gfx::ReleaseIndexBuffer(m_IndexBuffer);
  m_VertexBuffer = nullptr;
  m_IndexBuffer = nullptr;
}

void CXMesh::Release() {
  ReleaseDeviceBuffers();
  free(m_Materials);
  m_Materials = nullptr;
  if (m_LoadedTextures) {
    for (uint32_t i = 0; i < m_MaterialCount; ++i) ReleaseMeshTexture(m_LoadedTextures[i]);
    free(m_LoadedTextures);
    free(m_CurrentTextures);
    m_LoadedTextures = m_CurrentTextures = nullptr;
  }
  for (uint32_t i = 0; i < m_LoadedTextureCount && m_LoadedTextureNames; ++i) free(m_LoadedTextureNames[i]);
  free(m_LoadedTextureNames);
  m_LoadedTextureNames = nullptr;
  m_LoadedTextureCount = 0;
  m_MaterialCount = 0;
  m_Mesh.reset();
  m_Path[0] = 0;
}

void CXMesh::Draw(const CMatrix* world) {
  gfx::SetTransform(gfx::kTsWorld, ToGfx(world));
  for (uint32_t i = 0; i < m_MaterialCount; ++i) {
    gfx::SetMaterial(ToDeviceMaterial(m_Materials[i]));
    gfx::SetTexture(0, m_CurrentTextures[i]);
    DrawSubset(i);
  }
}

void CXMesh::DrawAlpha(const CMatrix* world, uint8_t alpha) {
  gfx::SetTransform(gfx::kTsWorld, ToGfx(world));
  const float f = alpha / 255.0f;
  for (uint32_t i = 0; i < m_MaterialCount; ++i) {
    plat::MeshMaterial m = m_Materials[i];
    m.diffuse[3] *= f;
    m.specular[3] *= f;
    m.ambient[3] = m.diffuse[3];
    gfx::SetTexture(0, m_CurrentTextures[i]);
    gfx::SetMaterial(ToDeviceMaterial(m));
    DrawSubset(i);
  }
}

void CXMesh::DrawColor(const CMatrix* world, uint32_t argb) {
  gfx::SetTransform(gfx::kTsWorld, ToGfx(world));
  const float a = (argb >> 24) / 255.0f, r = ((argb >> 16) & 0xFF) / 255.0f,
              g = ((argb >> 8) & 0xFF) / 255.0f, b = (argb & 0xFF) / 255.0f;
  for (uint32_t i = 0; i < m_MaterialCount; ++i) {
    plat::MeshMaterial m = m_Materials[i];
    m.diffuse[0] *= r, m.diffuse[1] *= g, m.diffuse[2] *= b, m.diffuse[3] *= a;
    memcpy(m.ambient, m.diffuse, sizeof m.ambient);
    gfx::SetMaterial(ToDeviceMaterial(m));
    gfx::SetTexture(0, m_CurrentTextures[i]);
    DrawSubset(i);
  }
}

void CXMesh::DrawRemapped(const CMatrix* world, const uint8_t* subsets, const uint8_t* materials, uint32_t n) {
  gfx::SetTransform(gfx::kTsWorld, ToGfx(world));
  for (uint32_t i = 0; i < m_MaterialCount; ++i) {
    uint32_t use = i;
    for (uint32_t j = 0; j < n && subsets && materials; ++j)
      if (subsets[j] == i && materials[j] < m_MaterialCount) {
        use = materials[j];
        break;
      }
    gfx::SetMaterial(ToDeviceMaterial(m_Materials[use]));
    gfx::SetTexture(0, m_CurrentTextures[use]);
    DrawSubset(i);
  }
}

void CXMesh::DrawWithShader(uint32_t n) {
  ShaderEffect* fx = GetShader(n);
  if (!fx) return;
  for (uint32_t i = 0; i < m_MaterialCount; ++i) {
    gfx::SetMaterial(ToDeviceMaterial(m_Materials[i]));
    gfx::SetVector(fx, "g_MaterialDiffuse", m_Materials[i].diffuse);
    gfx::SetTexture(0, m_CurrentTextures[i]);
    gfx::SetTextureParam(fx, "g_Texture", m_CurrentTextures[i]);
    uint32_t passes = 0;
    if (!gfx::Begin(fx, &passes, 0)) continue;
    for (uint32_t p = 0; p < passes; ++p) {
      if (!gfx::BeginPass(fx, p)) continue;
      DrawSubset(i);
      gfx::EndPass(fx);
    }
    gfx::End(fx);
  }
}

void CXMesh::DrawSubset(uint32_t i) {
  if (!m_Mesh || i >= m_MaterialCount) return;
  if (!m_VertexBuffer) {
    plat::DrawMeshSubset(*m_Mesh, i);
    return;
  }
  for (const plat::AttributeRange& r : m_Mesh->attributeTable) {
    if (r.attribId != i) continue;
    if (r.faceCount == 0) return;
    gfx::SetFvf(m_Mesh->fvf);
    gfx::SetStreamSource(m_VertexBuffer, 0, m_Mesh->Stride());
    gfx::SetIndices(m_IndexBuffer);
    gfx::DrawIndexedPrimitive(gfx::kPtTriangleList, 0, r.vertexStart, r.vertexCount, r.faceStart * 3, r.faceCount);
    return;
  }
}

void CXMesh::SetSubsetTexture(uint32_t s, uint32_t t) {
  if (s < m_MaterialCount && t < m_MaterialCount) m_CurrentTextures[t] = m_LoadedTextures[s];
}

void CXMesh::ResetTextures() {
  for (uint32_t i = 0; i < m_MaterialCount; ++i) m_CurrentTextures[i] = m_LoadedTextures[i];
}

bool CXMesh::ComputeBoundingSphere(CVector3* centre, float* radius) const {
  if (!centre || !radius || !m_Mesh) return false;
  plat::xm::Vec3 c;
  plat::ComputeBoundingSphere(m_Mesh->vertices.data(), m_Mesh->vertexCount, m_Mesh->Stride(), &c, radius);
  *centre = CVector3(c.x, c.y, c.z);
  return true;
}

bool CXMesh::CopyPositions(MeshPositions* out) const {
  if (!out || !m_Mesh) return false;
  out->stride = m_Mesh->Stride();
  out->count = m_Mesh->vertexCount;
  out->positions = new CVector3[out->count ? out->count : 1];
  for (uint32_t v = 0; v < out->count; ++v) {
    plat::xm::Vec3 p = m_Mesh->Position(v);
    out->positions[v] = CVector3(p.x, p.y, p.z);
  }
  return true;
}

bool CXMesh::CopyIndices(MeshIndices* out) const {
  if (!out || !m_Mesh) return false;
  out->count = m_Mesh->FaceCount();
  out->indices = new uint16_t[3 * (size_t)out->count + 1]();
  // Loads refuse meshes beyond 65535 vertices, so every index fits 16 bits.
  for (size_t k = 0; k < 3 * (size_t)out->count; ++k) out->indices[k] = (uint16_t)m_Mesh->indices[k];
  return true;
}
