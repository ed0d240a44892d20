// platform/gfx/skin.h: skin information of a skinned mesh and what is made from it.
//
// Does: bones (name, offset matrix, influenced vertices and weights) in the order the model
// file lists its skin weights; the largest influence count per vertex and per face; the
// conversion to an indexed blended mesh, cut into bone combinations whose palettes hold at
// most the asked number of bones (vertices used by several combinations are copied, each
// copy carrying palette indices of its own); software skinning of positions and normals.
// Does not: convert to non-indexed blending (a device feature GL does not have), keep more
// than four influences per blended vertex (the four largest are kept and renormalised), or
// touch the device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/meshutil.h"

namespace plat {

constexpr uint32_t kUnusedBone = 0xFFFFFFFFu;

struct SkinInfoBone {
  std::string name;
  xm::Mat offset = xm::Identity();
  std::vector<uint32_t> vertices;
  std::vector<float> weights;
};

struct SkinInfo {
  uint32_t vertexCount = 0;
  std::vector<SkinInfoBone> bones;

  uint32_t BoneCount() const { return (uint32_t)bones.size(); }
  uint32_t MaxVertexInfluences() const;
  uint32_t MaxFaceInfluences(const MeshData& mesh) const;
  // Rewrites the vertex numbers after the vertices were reordered or copied:
  // newToOld[n] is the old number of new vertex n.
  void Remap(const std::vector<uint32_t>& newToOld);
};

// The skin of a .x mesh, its weights moved onto the built vertices (vertexSource from
// BuildMeshFromX). False when a weight names a vertex past the mesh.
bool BuildSkinInfo(const XMesh& mesh, const std::vector<uint32_t>& vertexSource, SkinInfo* out);

struct BoneCombination {
  uint32_t attribId = 0;  // the material of its faces
  uint32_t faceStart = 0, faceCount = 0, vertexStart = 0, vertexCount = 0;
  std::vector<uint32_t> boneIds;  // palette slot -> bone, kUnusedBone where empty
};

// Builds the indexed blended mesh: format XYZB<k> with the last beta holding four byte
// palette indices (k - 1 weights precede it; the last weight is 1 minus their sum), plus the
// normals and texture coordinates of the source. Face attributes become the combination
// numbers, so subset g draws combination g. influences = k (at most 4). vertexRemap (may be
// null) receives the source vertex of each new vertex. False when one face needs more bones
// than the palette holds or the source has no faces.
bool ConvertToIndexedBlendedMesh(const SkinInfo& skin, const MeshData& source,
                                 uint32_t paletteSize, MeshData* out, uint32_t* influences,
                                 std::vector<BoneCombination>* combinations,
                                 std::vector<uint32_t>* vertexRemap);

// Software skinning: every vertex of dst = sum over its bones of weight * (source vertex
// transformed by that bone's matrix); normals likewise, then normalised. Vertices no bone
// touches keep their source values. src and dst share vertex count and format.
bool UpdateSkinnedMesh(const SkinInfo& skin, const xm::Mat* boneTransforms,
                       const MeshData& src, MeshData* dst);

}  // namespace plat
