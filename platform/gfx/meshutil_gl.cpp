// Subset draws straight from the mesh's own memory: static meshes are small and skinned ones
// change every frame, so the device copies what a draw needs.

#include "platform/gfx/gfx.h"
#include "platform/gfx/meshutil.h"

namespace plat {

bool DrawMeshSubset(const MeshData& m, uint32_t attribId) {
  for (const AttributeRange& r : m.attributeTable) {
    if (r.attribId != attribId) continue;
    if (r.faceCount == 0 || (uint64_t)(r.faceStart + r.faceCount) * 3 > m.indices.size()) return false;
    gfx::SetFvf(m.fvf);
    return gfx::DrawIndexedPrimitiveUP(gfx::kPtTriangleList, r.vertexStart, r.vertexCount, r.faceCount,
                                       &m.indices[3 * (size_t)r.faceStart], gfx::kFmtIndex32,
                                       m.vertices.data(), m.Stride());
  }
  return false;
}

}  // namespace plat
