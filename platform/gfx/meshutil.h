// platform/gfx/meshutil.h: the CPU side of meshes, as the engine's mesh objects use it.
//
// Does: a mesh record (vertices in a flexible vertex format numbered as the game's data
// numbers it, triangles, one attribute per face, an attribute table), building meshes from a
// parsed .x model (vertices split where a position carries several normals, polygons fanned
// into triangles, every mesh of the file merged with its frame transforms applied), the
// attribute sort, cloning to another vertex format, normal computation, the bounding sphere
// (centre = mean of the positions, radius = farthest position), the nearest ray hit and the
// largest number of bones that touch one face.
// Draws a subset with the device's current states (meshutil_gl.cpp).
// Does not: optimise vertex caches or keep adjacency.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/xfile.h"
#include "platform/gfx/xmath.h"

namespace plat {

// Flexible vertex format bits (the numbers stored files and the game use).
constexpr uint32_t kFvfXyz = 0x002, kFvfXyzB1 = 0x006, kFvfXyzB2 = 0x008, kFvfXyzB3 = 0x00A,
                   kFvfXyzB4 = 0x00C, kFvfXyzB5 = 0x00E, kFvfPositionMask = 0x400E,
                   kFvfNormal = 0x010, kFvfDiffuse = 0x040, kFvfTex1 = 0x100,
                   kFvfTexCountMask = 0xF00, kFvfLastBetaUByte4 = 0x1000;
// Mesh option bits the game passes; kept on the mesh for the device part.
constexpr uint32_t kMeshManaged = 0x220, kMeshSoftwareProcessing = 0x18000;

// Byte offsets of the parts of a vertex; -1 where the format has none.
struct FvfLayout {
  uint32_t stride = 0;
  int blendOffset = -1;     // first blend weight
  int blendCount = 0;       // betas after the position (the last one may be byte indices)
  bool lastBetaIndices = false;
  int normalOffset = -1, diffuseOffset = -1, texOffset = -1;
  int texCount = 0;
};
FvfLayout GetFvfLayout(uint32_t fvf);
uint32_t FvfVertexSize(uint32_t fvf);

struct AttributeRange {
  uint32_t attribId, faceStart, faceCount, vertexStart, vertexCount;
};

struct MeshData {
  uint32_t fvf = 0;
  uint32_t options = kMeshManaged;
  uint32_t vertexCount = 0;
  std::vector<uint8_t> vertices;  // vertexCount * stride bytes
  std::vector<uint32_t> indices;  // three per face
  std::vector<uint32_t> attributes;  // one per face
  std::vector<AttributeRange> attributeTable;  // filled by AttributeSort

  uint32_t Stride() const { return FvfVertexSize(fvf); }
  uint32_t FaceCount() const { return (uint32_t)(indices.size() / 3); }
  xm::Vec3 Position(uint32_t v) const;
  void SetPosition(uint32_t v, xm::Vec3 p);
  xm::Vec3 Normal(uint32_t v) const;  // (0,0,0) without normals
  void SetNormal(uint32_t v, xm::Vec3 n);
};

// One mesh of a .x model, with `transform` applied to positions and normals. The format is
// positions, normals when the file has them, one texture coordinate pair when it has them.
// vertexSource (may be null) receives each built vertex's position index in the file.
bool BuildMeshFromX(const XMesh& mesh, const xm::Mat& transform, MeshData* out,
                    std::vector<uint32_t>* vertexSource);

// The static-mesh load: every mesh of every frame, transformed by its frame's combined
// matrix, merged into one mesh whose attributes index the concatenated materials. A model
// without any material list gets one grey material (diffuse 0.5, specular = diffuse), as the
// skinned loader gives. False (with a reason) when the model has no mesh or more than 65535
// vertices once split.
bool LoadMeshFromX(const XFile& file, MeshData* out, std::vector<XMaterial>* materials,
                   std::string* error);
XMaterial DefaultXMaterial();

// Sorts faces by attribute (stable) and rebuilds the attribute table, so that subset i
// holds the faces of attribute i.
void AttributeSort(MeshData* mesh);
// Copies what both formats share; parts new to the format are zero.
void CloneMeshFvf(const MeshData& src, uint32_t fvf, MeshData* out);
// Per-vertex normals: the mean of the unit normals of the faces that use the vertex.
void ComputeNormals(MeshData* mesh);
// Over `count` positions read from `data` with `stride` bytes between them.
void ComputeBoundingSphere(const void* data, uint32_t count, uint32_t stride, xm::Vec3* centre,
                           float* radius);
// Nearest triangle that the ray (origin, direction) crosses, both sides counting.
// False when none; otherwise face index, barycentric u, v and distance in direction units.
bool IntersectMesh(const MeshData& mesh, xm::Vec3 origin, xm::Vec3 direction, uint32_t* face,
                   float* u, float* v, float* distance);

// Draws the faces of attribute `attribId` (an attribute-sorted mesh: one range of the
// attribute table) as a triangle list in the mesh's vertex format, with whatever
// transforms, material, texture and program the device holds. True when something was drawn.
bool DrawMeshSubset(const MeshData& mesh, uint32_t attribId);

}  // namespace plat
