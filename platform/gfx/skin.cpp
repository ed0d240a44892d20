/*
 * Turns per-bone vertex lists into per-vertex influence lists sorted by weight; the influence
 * counts and the blended-mesh conversion read those lists. Remap and BuildSkinInfo keep the
 * per-bone lists in step with a rebuilt vertex set. ConvertToIndexedBlendedMesh sorts faces by
 * attribute and groups consecutive faces into bone combinations that fit the palette. It then
 * writes one vertex copy per source vertex per combination, with palette-relative indices.
 * UpdateSkinnedMesh blends positions and normals on the CPU straight from the per-bone lists,
 * reading vertices by the GetFvfLayout offsets with the position as the first 12 bytes.
 */
#include "platform/gfx/skin.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

namespace plat {

namespace {
// Influences of every vertex, largest weight first.
struct Influence {
  uint32_t bone;
  float weight;
};
// Entries naming a vertex at or past vertexCount, or carrying a zero weight, are dropped, so a
// listed vertex can end up with no influences.
std::vector<std::vector<Influence>> PerVertex(const SkinInfo& s) {
  std::vector<std::vector<Influence>> v(s.vertexCount);
  for (uint32_t b = 0; b < s.bones.size(); ++b)
    for (size_t i = 0; i < s.bones[b].vertices.size(); ++i) {
      uint32_t x = s.bones[b].vertices[i];
      if (x < s.vertexCount && s.bones[b].weights[i] != 0) v[x].push_back({b, s.bones[b].weights[i]});
    }
  for (auto& l : v)
    std::stable_sort(l.begin(), l.end(), [](const Influence& a, const Influence& b) { return a.weight > b.weight; });
  return v;
}
}  // namespace

uint32_t SkinInfo::MaxVertexInfluences() const {
  uint32_t best = 0;
  for (auto& l : PerVertex(*this)) best = std::max(best, (uint32_t)l.size());
  return best;
}

// Counts distinct bones across the three corners of each face: corners with bones {1,2}, {2,3} and
// {3} collect {1,2,2,3,3}, and unique leaves 3.
uint32_t SkinInfo::MaxFaceInfluences(const MeshData& mesh) const {
  auto per = PerVertex(*this);
  uint32_t best = 0;
  std::vector<uint32_t> bones;
  for (uint32_t f = 0; f < mesh.FaceCount(); ++f) {
    bones.clear();
    for (int k = 0; k < 3; ++k) {
      uint32_t v = mesh.indices[3 * f + k];
      if (v < per.size())
        for (auto& in : per[v]) bones.push_back(in.bone);
    }
    std::sort(bones.begin(), bones.end());
    best = std::max(best, (uint32_t)(std::unique(bones.begin(), bones.end()) - bones.begin()));
  }
  return best;
}

// Each old vertex collects all the new vertices made from it. With newToOld = {0,2,0}, old 0 maps
// to {0,2}, so a bone entry (0, 0.5) becomes (0, 0.5) and (2, 0.5). Old vertices no new vertex
// names lose their entries.
void SkinInfo::Remap(const std::vector<uint32_t>& newToOld) {
  std::vector<std::vector<uint32_t>> copies(vertexCount);
  for (uint32_t n = 0; n < newToOld.size(); ++n)
    if (newToOld[n] < vertexCount) copies[newToOld[n]].push_back(n);
  for (auto& b : bones) {
    std::vector<uint32_t> v;
    std::vector<float> w;
    for (size_t i = 0; i < b.vertices.size(); ++i)
      if (b.vertices[i] < vertexCount)
        for (uint32_t n : copies[b.vertices[i]]) v.push_back(n), w.push_back(b.weights[i]);
    b.vertices.swap(v);
    b.weights.swap(w);
  }
  vertexCount = (uint32_t)newToOld.size();
}

// vertexCount starts as the .x position count so the range check runs against the file's
// numbering. Remap then moves the weights onto the built vertices. out is written only on success.
bool BuildSkinInfo(const XMesh& mesh, const std::vector<uint32_t>& vertexSource, SkinInfo* out) {
  SkinInfo s;
  s.vertexCount = (uint32_t)mesh.positions.size();
  for (auto& w : mesh.skin) {
    SkinInfoBone b;
    b.name = w.bone;
    b.offset = w.offset;
    // Pairs stop at the shorter of the two lists.
    for (size_t i = 0; i < w.vertices.size() && i < w.weights.size(); ++i) {
      if (w.vertices[i] >= s.vertexCount) return false;
      b.vertices.push_back(w.vertices[i]);
      b.weights.push_back(w.weights[i]);
    }
    s.bones.push_back(std::move(b));
  }
  s.Remap(vertexSource);
  *out = std::move(s);
  return true;
}

bool ConvertToIndexedBlendedMesh(const SkinInfo& skin, const MeshData& source,
                                 uint32_t paletteSize, MeshData* out, uint32_t* influences,
                                 std::vector<BoneCombination>* combinations,
                                 std::vector<uint32_t>* vertexRemap) {
  if (paletteSize == 0 || source.FaceCount() == 0 || skin.vertexCount != source.vertexCount) return false;
  auto per = PerVertex(skin);
  // Starts at 1 so the format always has at least the index beta even when no vertex has
  // influences.
  uint32_t k = 1;
  for (auto& l : per) {
    // Lists are sorted largest first, so resizing keeps the four heaviest; weights 0.4, 0.3, 0.2,
    // 0.05, 0.05 keep a sum of 0.95 and become about 0.421, 0.316, 0.211, 0.053.
    if (l.size() > 4) {
      l.resize(4);
      float sum = 0;
      for (auto& in : l) sum += in.weight;
      for (auto& in : l) in.weight /= sum;
    }
    k = std::max(k, (uint32_t)l.size());
  }
  // Faces in attribute order, so each combination keeps one material.
  MeshData sorted = source;
  // comboFaces and the vertex loop below index faces of sorted, not of source.
  AttributeSort(&sorted);

  std::vector<BoneCombination> combos;
  std::vector<std::vector<uint32_t>> comboFaces;
  std::map<uint32_t, uint32_t> slot;  // bone -> palette slot of the open combination
  for (uint32_t f = 0; f < sorted.FaceCount(); ++f) {
    uint32_t attr = sorted.attributes[f];
    std::vector<uint32_t> need;
    for (int c = 0; c < 3; ++c)
      for (auto& in : per[sorted.indices[3 * f + c]]) need.push_back(in.bone);
    std::sort(need.begin(), need.end());
    need.erase(std::unique(need.begin(), need.end()), need.end());
    // Rejecting here means a face always fits an empty palette, so opening a new combination below
    // always succeeds.
    if (need.size() > paletteSize) return false;  // one face needs more bones than a palette
    size_t fresh = 0;
    for (uint32_t b : need) fresh += slot.count(b) ? 0 : 1;
    // Example with paletteSize 4: the open combination holds {1,2,3}, and a face needing {3,5,6}
    // brings 2 fresh bones; 3 + 2 > 4 opens a new combination, which then takes all three bones.
    if (combos.empty() || combos.back().attribId != attr || slot.size() + fresh > paletteSize) {
      combos.emplace_back();
      combos.back().attribId = attr;
      comboFaces.emplace_back();
      slot.clear();
    }
    for (uint32_t b : need)
      if (!slot.count(b)) {
        uint32_t s = (uint32_t)slot.size();
        slot[b] = s;
        combos.back().boneIds.push_back(b);
      }
    comboFaces.back().push_back(f);
  }

  MeshData m;
  m.fvf = (0x004 + 2 * k) | kFvfLastBetaUByte4 | (source.fvf & ~(kFvfPositionMask | kFvfLastBetaUByte4));
  m.options = source.options;
  FvfLayout src = GetFvfLayout(source.fvf), dst = GetFvfLayout(m.fvf);
  std::vector<uint32_t> remap;
  for (uint32_t g = 0; g < combos.size(); ++g) {
    BoneCombination& c = combos[g];
    std::unordered_map<uint32_t, uint32_t> local;  // palette slots of this combination
    for (uint32_t s = 0; s < c.boneIds.size(); ++s) local[c.boneIds[s]] = s;
    // Reset per combination, so a vertex shared by faces of one combination is written once, while
    // a vertex used by two combinations gets a copy in each.
    std::unordered_map<uint32_t, uint32_t> copyOf;  // source vertex -> new vertex
    c.faceStart = (uint32_t)m.attributes.size();
    c.vertexStart = m.vertexCount;
    for (uint32_t f : comboFaces[g]) {
      for (int corner = 0; corner < 3; ++corner) {
        uint32_t sv = sorted.indices[3 * f + corner];
        auto it = copyOf.find(sv);
        if (it == copyOf.end()) {
          uint32_t nv = m.vertexCount++;
          it = copyOf.emplace(sv, nv).first;
          remap.push_back(sv);
          // The resize zero-fills the new vertex, so weights past a vertex's influence count read
          // as 0.
          m.vertices.resize((size_t)m.vertexCount * dst.stride, 0);
          uint8_t* d = &m.vertices[(size_t)nv * dst.stride];
          const uint8_t* s = &source.vertices[(size_t)sv * src.stride];
          memcpy(d, s, 12);
          float* w = (float*)(d + dst.blendOffset);
          uint8_t idx[4] = {0, 0, 0, 0};
          float sum = 0;
          const auto& l = per[sv];
          for (uint32_t i = 0; i < l.size(); ++i) {
            // Every bone of this vertex was added to the combination when its face was placed, so
            // the lookup finds an existing slot.
            idx[i] = (uint8_t)local[l[i].bone];
            // Only the first k - 1 weights are stored; the weight of the last influence is left to
            // the implied remainder.
            if (i + 1 < k) w[i] = l[i].weight, sum += l[i].weight;
          }
          (void)sum;  // the last weight is implied: a vertex no bone touches follows slot 0
          memcpy(d + dst.blendOffset + 4 * (k - 1), idx, 4);
          if (src.normalOffset >= 0 && dst.normalOffset >= 0) memcpy(d + dst.normalOffset, s + src.normalOffset, 12);
          if (src.diffuseOffset >= 0 && dst.diffuseOffset >= 0) memcpy(d + dst.diffuseOffset, s + src.diffuseOffset, 4);
          if (src.texOffset >= 0 && dst.texOffset >= 0)
            memcpy(d + dst.texOffset, s + src.texOffset, 8 * std::min(src.texCount, dst.texCount));
        }
        m.indices.push_back(it->second);
      }
      // The face attribute becomes the combination number, replacing the material id kept in
      // attribId.
      m.attributes.push_back(g);
    }
    c.faceCount = (uint32_t)m.attributes.size() - c.faceStart;
    c.vertexCount = m.vertexCount - c.vertexStart;
    // Pads the palette to paletteSize so every combination has the same slot count.
    c.boneIds.resize(paletteSize, kUnusedBone);
  }
  AttributeSort(&m);  // already in order; builds the table
  *out = std::move(m);
  if (influences) *influences = k;
  if (combinations) *combinations = std::move(combos);
  if (vertexRemap) *vertexRemap = std::move(remap);
  return true;
}

// bt is indexed by bone number and must hold a matrix for each bone.
bool UpdateSkinnedMesh(const SkinInfo& skin, const xm::Mat* bt, const MeshData& src, MeshData* dst) {
  if (src.vertexCount != dst->vertexCount || src.fvf != dst->fvf || skin.vertexCount != src.vertexCount)
    return false;
  FvfLayout l = GetFvfLayout(src.fvf);
  const uint32_t n = src.vertexCount, stride = l.stride;
  const bool normals = l.normalOffset >= 0;
  // Six sums per vertex: weighted position, then weighted normal.
  std::vector<float> acc((size_t)n * 6, 0.0f);
  std::vector<uint8_t> touched(n, 0);
  for (uint32_t b = 0; b < skin.bones.size(); ++b) {
    const xm::Mat& M = bt[b];
    const SkinInfoBone& bone = skin.bones[b];
    for (size_t i = 0; i < bone.vertices.size(); ++i) {
      uint32_t v = bone.vertices[i];
      if (v >= n) continue;
      float w = bone.weights[i];
      const float* p = (const float*)&src.vertices[(size_t)v * stride];
      float* a = &acc[(size_t)v * 6];
      // Row vector times matrix: row 3 adds the translation to positions, while normals below skip
      // it.
      a[0] += w * (p[0] * M.m[0][0] + p[1] * M.m[1][0] + p[2] * M.m[2][0] + M.m[3][0]);
      a[1] += w * (p[0] * M.m[0][1] + p[1] * M.m[1][1] + p[2] * M.m[2][1] + M.m[3][1]);
      a[2] += w * (p[0] * M.m[0][2] + p[1] * M.m[1][2] + p[2] * M.m[2][2] + M.m[3][2]);
      if (normals) {
        const float* q = (const float*)&src.vertices[(size_t)v * stride + l.normalOffset];
        a[3] += w * (q[0] * M.m[0][0] + q[1] * M.m[1][0] + q[2] * M.m[2][0]);
        a[4] += w * (q[0] * M.m[0][1] + q[1] * M.m[1][1] + q[2] * M.m[2][1]);
        a[5] += w * (q[0] * M.m[0][2] + q[1] * M.m[1][2] + q[2] * M.m[2][2]);
      }
      // Any entry marks the vertex, even one with a zero weight.
      touched[v] = 1;
    }
  }
  // When sizes match, dst keeps its own non-position, non-normal data; otherwise it is refilled
  // from src first.
  if (dst->vertices.size() != src.vertices.size()) dst->vertices = src.vertices;
  for (uint32_t v = 0; v < n; ++v) {
    uint8_t* d = &dst->vertices[(size_t)v * stride];
    const uint8_t* s = &src.vertices[(size_t)v * stride];
    if (!touched[v]) {
      memcpy(d, s, 12);
      if (normals) memcpy(d + l.normalOffset, s + l.normalOffset, 12);
      continue;
    }
    const float* a = &acc[(size_t)v * 6];
    memcpy(d, a, 12);
    if (normals) {
      xm::Vec3 nn = xm::Normalize({a[3], a[4], a[5]});
      memcpy(d + l.normalOffset, &nn, 12);
    }
  }
  return true;
}

}  // namespace plat
