/*
 * Builds and queries CPU-side meshes whose vertices are raw bytes laid out by a flexible vertex
 * format code. GetFvfLayout is the one place that computes offsets; the position and normal
 * accessors, BuildMeshFromX and CloneMeshFvf all read through it. BuildMeshFromX turns one parsed
 * .x mesh into indexed triangles. LoadMeshFromX runs it for every mesh of the frame tree under
 * combined transforms, widens the parts to the union format and concatenates them, offsetting
 * indices and attributes. AttributeSort, ComputeNormals, ComputeBoundingSphere and IntersectMesh
 * then work on the finished record.
 */
#include "platform/gfx/meshutil.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace plat {

// Fields are laid out in a fixed order: position, blend weights, normal, point size, diffuse,
// specular, texture sets. For example, kFvfXyz|kFvfNormal|kFvfTex1 (0x112) gives the normal at 12,
// texture coordinates at 24 and a stride of 32.
FvfLayout GetFvfLayout(uint32_t fvf) {
  FvfLayout l;
  uint32_t off = 0;
  switch (fvf & kFvfPositionMask) {
    case 0x004: off = 16; break;  // pre-transformed
    case kFvfXyz: off = 12; break;
    case kFvfXyzB1: case kFvfXyzB2: case kFvfXyzB3: case kFvfXyzB4: case kFvfXyzB5:
      l.blendOffset = 12;
      // This gives one weight per step of two: XyzB1 (0x006) yields 1 and XyzB5 (0x00E) yields 5.
      l.blendCount = (int)(((fvf & kFvfPositionMask) - 0x004) / 2);
      l.lastBetaIndices = (fvf & kFvfLastBetaUByte4) != 0;
      off = 12 + 4 * l.blendCount;
      break;
    default: off = 0; break;
  }
  if (fvf & kFvfNormal) l.normalOffset = (int)off, off += 12;
  // Point size and specular colour take space but get no offset, because nothing here reads them.
  if (fvf & 0x020) off += 4;  // point size
  if (fvf & kFvfDiffuse) l.diffuseOffset = (int)off, off += 4;
  if (fvf & 0x080) off += 4;  // specular colour
  l.texCount = (int)((fvf & kFvfTexCountMask) >> 8);
  // At most eight texture sets, each two floats (8 bytes).
  if (l.texCount > 8) l.texCount = 8;
  if (l.texCount) l.texOffset = (int)off;
  off += 8 * l.texCount;
  l.stride = off;
  return l;
}

uint32_t FvfVertexSize(uint32_t fvf) { return GetFvfLayout(fvf).stride; }

xm::Vec3 MeshData::Position(uint32_t v) const {
  xm::Vec3 p;
  // The position is always the first 12 bytes of a vertex, whatever the format.
  memcpy(&p, &vertices[(size_t)v * Stride()], 12);
  return p;
}
void MeshData::SetPosition(uint32_t v, xm::Vec3 p) { memcpy(&vertices[(size_t)v * Stride()], &p, 12); }
xm::Vec3 MeshData::Normal(uint32_t v) const {
  xm::Vec3 n;
  FvfLayout l = GetFvfLayout(fvf);
  if (l.normalOffset >= 0) memcpy(&n, &vertices[(size_t)v * l.stride + l.normalOffset], 12);
  return n;
}
void MeshData::SetNormal(uint32_t v, xm::Vec3 n) {
  FvfLayout l = GetFvfLayout(fvf);
  if (l.normalOffset >= 0) memcpy(&vertices[(size_t)v * l.stride + l.normalOffset], &n, 12);
}

XMaterial DefaultXMaterial() {
  XMaterial m;
  m.diffuse[0] = m.diffuse[1] = m.diffuse[2] = 0.5f;
  m.specular[0] = m.specular[1] = m.specular[2] = 0.5f;
  return m;
}

bool BuildMeshFromX(const XMesh& x, const xm::Mat& transform, MeshData* out,
                    std::vector<uint32_t>* vertexSource) {
  // Normals are used only when every face has a matching normal face, and texture coordinates only
  // when there are exactly two floats per position.
  const bool normals = !x.normals.empty() && x.normalFaces.size() == x.faces.size();
  const bool tex = x.texcoords.size() == 2 * x.positions.size() && !x.positions.empty();
  MeshData m;
  m.fvf = kFvfXyz | (normals ? kFvfNormal : 0) | (tex ? kFvfTex1 : 0);
  const uint32_t nv = (uint32_t)x.positions.size();
  // Position i stays vertex i with the normal of its first use; a position used with
  // another normal gets a copy at the end, so file vertex numbers stay valid.
  std::vector<uint32_t> source(nv), normalOf(nv, UINT32_MAX);
  for (uint32_t i = 0; i < nv; ++i) source[i] = i;
  std::unordered_map<uint64_t, uint32_t> extra;
  std::vector<uint32_t> extraNormal;
  std::vector<uint32_t> corner;
  for (size_t f = 0; f < x.faces.size(); ++f) {
    const auto& poly = x.faces[f];
    corner.resize(poly.size());
    for (size_t k = 0; k < poly.size(); ++k) {
      uint32_t p = poly[k];
      // Any out-of-range position or normal index fails the whole build.
      if (p >= nv) return false;
      if (!normals) {
        corner[k] = p;
        continue;
      }
      uint32_t n = x.normalFaces[f][k];
      if (n >= x.normals.size()) return false;
      if (normalOf[p] == UINT32_MAX || normalOf[p] == n) {
        normalOf[p] = n;
        corner[k] = p;
      } else {
        // The key packs the position in the high 32 bits and the normal in the low 32. For
        // example, position 5 used first with normal 2, then with 7, gets a copy at index
        // source.size() with normal 7, and later (5, 7) corners reuse that copy.
        uint64_t key = ((uint64_t)p << 32) | n;
        auto it = extra.find(key);
        if (it == extra.end()) {
          it = extra.emplace(key, (uint32_t)source.size()).first;
          source.push_back(p);
          extraNormal.push_back(n);
        }
        corner[k] = it->second;
      }
    }
    // Faces beyond the material list get attribute 0.
    uint32_t attr = f < x.faceMaterials.size() ? x.faceMaterials[f] : 0;
    // Fans the polygon from its first corner: (a, b, c, d) becomes (a, b, c) and (a, c, d), each
    // with the face's attribute. Faces with fewer than three corners produce no triangle.
    for (size_t k = 1; k + 1 < poly.size(); ++k) {
      m.indices.insert(m.indices.end(), {corner[0], corner[k], corner[k + 1]});
      m.attributes.push_back(attr);
    }
  }
  m.vertexCount = (uint32_t)source.size();
  FvfLayout l = GetFvfLayout(m.fvf);
  // Zero-filled, so positions that no face uses keep a zero normal.
  m.vertices.assign((size_t)m.vertexCount * l.stride, 0);
  for (uint32_t v = 0; v < m.vertexCount; ++v) {
    uint32_t p = source[v];
    m.SetPosition(v, xm::TransformPoint(x.positions[p], transform));
    if (normals) {
      // Original positions read normalOf, where UINT32_MAX marks an unused position that is left
      // alone; copies read extraNormal in the order they were created.
      uint32_t n = v < nv ? normalOf[v] : extraNormal[v - nv];
      // Renormalized after the transform, because the matrix may scale.
      if (n != UINT32_MAX) m.SetNormal(v, xm::Normalize(xm::TransformNormal(x.normals[n], transform)));
    }
    // A copied vertex takes the texture coordinates of its source position.
    if (tex) memcpy(&m.vertices[(size_t)v * l.stride + l.texOffset], &x.texcoords[2 * (size_t)p], 8);
  }
  *out = std::move(m);
  if (vertexSource) *vertexSource = std::move(source);
  return true;
}

namespace {
void CollectMeshes(const XFrame& f, const xm::Mat& parent,
                   std::vector<std::pair<const XMesh*, xm::Mat>>* list) {
  // Row vectors: the frame's own transform comes first, then its parent's combined one.
  xm::Mat combined = xm::Mul(f.transform, parent);
  for (auto& m : f.meshes) list->push_back({&m, combined});
  for (auto& c : f.children) CollectMeshes(*c, combined, list);
}
}  // namespace

bool LoadMeshFromX(const XFile& file, MeshData* out, std::vector<XMaterial>* materials,
                   std::string* error) {
  std::vector<std::pair<const XMesh*, xm::Mat>> list;
  for (auto& f : file.frames) CollectMeshes(*f, xm::Identity(), &list);
  std::vector<MeshData> parts(list.size());
  uint32_t fvf = kFvfXyz;
  bool anyMaterials = false;
  for (size_t i = 0; i < list.size(); ++i) {
    if (!BuildMeshFromX(*list[i].first, list[i].second, &parts[i], nullptr)) {
      if (error) *error = "bad mesh";
      return false;
    }
    // The merged format is the union of every part's format.
    fvf |= parts[i].fvf;
    anyMaterials |= !list[i].first->materials.empty();
  }
  MeshData m;
  m.fvf = fvf;
  materials->clear();
  for (size_t i = 0; i < parts.size(); ++i) {
    MeshData p;
    CloneMeshFvf(parts[i], fvf, &p);
    // Parts widened to include normals they never had get computed normals instead of zeros.
    if ((fvf & kFvfNormal) && !(parts[i].fvf & kFvfNormal)) ComputeNormals(&p);
    uint32_t base = m.vertexCount, matBase = (uint32_t)materials->size();
    m.vertices.insert(m.vertices.end(), p.vertices.begin(), p.vertices.end());
    m.vertexCount += p.vertexCount;
    for (uint32_t idx : p.indices) m.indices.push_back(idx + base);
    const XMesh& x = *list[i].first;
    // When other meshes carry materials, a mesh without any gets one default material and all its
    // faces point at it, so attribute numbers stay aligned with the concatenated list.
    if (anyMaterials && x.materials.empty()) {
      materials->push_back(DefaultXMaterial());
      m.attributes.insert(m.attributes.end(), p.attributes.size(), matBase);
    } else {
      for (uint32_t a : p.attributes) m.attributes.push_back(a + matBase);
      materials->insert(materials->end(), x.materials.begin(), x.materials.end());
    }
  }
  if (!anyMaterials) materials->push_back(DefaultXMaterial());
  // These checks run on the merged result, after all splitting.
  if (m.vertexCount == 0 || m.indices.empty()) {
    if (error) *error = "the model holds no mesh";
    return false;
  }
  if (m.vertexCount > 65535) {
    if (error) *error = "more than 65535 vertices";
    return false;
  }
  *out = std::move(m);
  return true;
}

void AttributeSort(MeshData* m) {
  const uint32_t nf = m->FaceCount();
  std::vector<uint32_t> order(nf);
  for (uint32_t i = 0; i < nf; ++i) order[i] = i;
  // The stable sort keeps the original face order within each attribute.
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return m->attributes[a] < m->attributes[b]; });
  std::vector<uint32_t> idx(m->indices.size()), attr(nf);
  for (uint32_t i = 0; i < nf; ++i) {
    for (int k = 0; k < 3; ++k) idx[3 * i + k] = m->indices[3 * order[i] + k];
    attr[i] = m->attributes[order[i]];
  }
  m->indices.swap(idx);
  m->attributes.swap(attr);
  m->attributeTable.clear();
  // Each run of equal attributes becomes one range. Its vertex span grows to cover the smallest
  // through largest index used; for example, faces using 4, 9, 6 and 2, 3, 4 give start 2 and
  // count 8.
  for (uint32_t f = 0; f < nf; ++f) {
    if (m->attributeTable.empty() || m->attributeTable.back().attribId != m->attributes[f])
      m->attributeTable.push_back({m->attributes[f], f, 0, UINT32_MAX, 0});
    AttributeRange& r = m->attributeTable.back();
    ++r.faceCount;
    for (int k = 0; k < 3; ++k) {
      uint32_t v = m->indices[3 * f + k];
      // UINT32_MAX marks a range with no vertex yet; the end is computed from the old start before
      // the start moves down.
      uint32_t end = r.vertexStart == UINT32_MAX ? v + 1 : std::max(r.vertexStart + r.vertexCount, v + 1);
      r.vertexStart = r.vertexStart == UINT32_MAX ? v : std::min(r.vertexStart, v);
      r.vertexCount = end - r.vertexStart;
    }
  }
}

void CloneMeshFvf(const MeshData& src, uint32_t fvf, MeshData* out) {
  MeshData m;
  m.fvf = fvf;
  m.options = src.options;
  m.vertexCount = src.vertexCount;
  m.indices = src.indices;
  m.attributes = src.attributes;
  m.attributeTable = src.attributeTable;
  FvfLayout a = GetFvfLayout(src.fvf), b = GetFvfLayout(fvf);
  m.vertices.assign((size_t)m.vertexCount * b.stride, 0);
  for (uint32_t v = 0; v < m.vertexCount; ++v) {
    const uint8_t* s = &src.vertices[(size_t)v * a.stride];
    uint8_t* d = &m.vertices[(size_t)v * b.stride];
    // The 12-byte position is always copied. Blend weights and texture sets are copied only up to
    // the smaller count of the two formats.
    memcpy(d, s, 12);
    if (a.blendOffset >= 0 && b.blendOffset >= 0)
      memcpy(d + b.blendOffset, s + a.blendOffset, 4 * std::min(a.blendCount, b.blendCount));
    if (a.normalOffset >= 0 && b.normalOffset >= 0) memcpy(d + b.normalOffset, s + a.normalOffset, 12);
    if (a.diffuseOffset >= 0 && b.diffuseOffset >= 0) memcpy(d + b.diffuseOffset, s + a.diffuseOffset, 4);
    if (a.texOffset >= 0 && b.texOffset >= 0)
      memcpy(d + b.texOffset, s + a.texOffset, 8 * std::min(a.texCount, b.texCount));
  }
  *out = std::move(m);
}

void ComputeNormals(MeshData* m) {
  // Formats without normals are left as they are.
  if (!(m->fvf & kFvfNormal)) return;
  std::vector<xm::Vec3> sum(m->vertexCount);
  for (uint32_t f = 0; f < m->FaceCount(); ++f) {
    const uint32_t* t = &m->indices[3 * f];
    // Faces with out-of-range indices are skipped.
    if (t[0] >= m->vertexCount || t[1] >= m->vertexCount || t[2] >= m->vertexCount) continue;
    xm::Vec3 p0 = m->Position(t[0]), p1 = m->Position(t[1]), p2 = m->Position(t[2]);
    xm::Vec3 n = xm::Normalize(xm::Cross(p1 - p0, p2 - p0));
    // Each face adds its unit normal once to every corner, so all faces weigh the same whatever
    // their area.
    for (int k = 0; k < 3; ++k) sum[t[k]] = sum[t[k]] + n;
  }
  for (uint32_t v = 0; v < m->vertexCount; ++v) m->SetNormal(v, xm::Normalize(sum[v]));
}

void ComputeBoundingSphere(const void* data, uint32_t count, uint32_t stride, xm::Vec3* centre,
                           float* radius) {
  const uint8_t* p = (const uint8_t*)data;
  xm::Vec3 c;
  for (uint32_t i = 0; i < count; ++i) {
    xm::Vec3 v;
    memcpy(&v, p + (size_t)i * stride, 12);
    c = c + v;
  }
  // With no positions the division is skipped.
  if (count) c = c * (1.0f / count);
  float r2 = 0;
  for (uint32_t i = 0; i < count; ++i) {
    xm::Vec3 v;
    memcpy(&v, p + (size_t)i * stride, 12);
    r2 = std::max(r2, xm::Dot(v - c, v - c));
  }
  *centre = c;
  *radius = std::sqrt(r2);
}

// Ray-triangle test by the Möller–Trumbore method. Because the sign of det is never checked, faces
// hit from either side count.
bool IntersectMesh(const MeshData& m, xm::Vec3 o, xm::Vec3 d, uint32_t* face, float* u,
                   float* v, float* distance) {
  bool hit = false;
  float best = 0;
  for (uint32_t f = 0; f < m.FaceCount(); ++f) {
    xm::Vec3 p0 = m.Position(m.indices[3 * f]), p1 = m.Position(m.indices[3 * f + 1]),
             p2 = m.Position(m.indices[3 * f + 2]);
    xm::Vec3 e1 = p1 - p0, e2 = p2 - p0, pv = xm::Cross(d, e2);
    float det = xm::Dot(e1, pv);
    // Near-zero det means the ray runs parallel to the triangle's plane.
    if (std::fabs(det) < 1e-12f) continue;
    float inv = 1 / det;
    xm::Vec3 tv = o - p0;
    float uu = xm::Dot(tv, pv) * inv;
    if (uu < 0 || uu > 1) continue;
    xm::Vec3 qv = xm::Cross(tv, e1);
    float vv = xm::Dot(d, qv) * inv;
    if (vv < 0 || uu + vv > 1) continue;
    float t = xm::Dot(e2, qv) * inv;
    // Hits behind the origin are dropped. The strict comparison keeps the earlier face when two
    // hits share a distance.
    if (t < 0 || (hit && t >= best)) continue;
    hit = true, best = t;
    if (face) *face = f;
    if (u) *u = uu;
    if (v) *v = vv;
  }
  // face, u and v are written at each closer hit, while distance is written once at the end.
  if (hit && distance) *distance = best;
  return hit;
}

}  // namespace plat
