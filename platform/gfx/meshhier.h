// platform/gfx/meshhier.h: loading a .x model as a frame hierarchy with mesh containers and
// an animation controller, through an allocator that the caller implements.
//
// Does: one frame per .x frame (name, transformation; first child and next sibling; several
// top-level frames become siblings), one mesh container per mesh in file order, chained on
// its frame, each built from the file's mesh as it stands (no frame transform applied) with
// its materials and, when the mesh has skin weights, its skin information; a controller
// whose outputs are the transformation matrices of the frames the animations name (an
// animation naming a frame that does not exist is ignored), holding the file's sets in file
// order with 2 tracks and room for 30 events. No sets: no controller.
// Does not: keep adjacency (filled with "none"), or merge meshes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gfx/animctl.h"
#include "platform/gfx/meshutil.h"
#include "platform/gfx/skin.h"

namespace plat {

// Colours in the order of the device's material record: diffuse, ambient, specular,
// emissive (r, g, b, a each), then the specular power.
struct MeshMaterial {
  float diffuse[4], ambient[4], specular[4], emissive[4];
  float power;
};
struct XMaterialRecord {
  MeshMaterial mat;
  char* textureFilename;  // null when the material names none
};

struct MeshFrame {
  char* name = nullptr;
  xm::Mat transformation = xm::Identity();
  struct MeshContainerBase* meshContainer = nullptr;
  MeshFrame* sibling = nullptr;
  MeshFrame* firstChild = nullptr;
};

struct MeshContainerBase {
  char* name = nullptr;
  std::shared_ptr<MeshData> mesh;
  XMaterialRecord* materials = nullptr;
  uint32_t numMaterials = 0;
  uint32_t* adjacency = nullptr;
  std::shared_ptr<SkinInfo> skinInfo;
  MeshContainerBase* next = nullptr;
};

// Results of the allocator's operations.
enum HResult : int32_t { kS_OK = 0, kE_FAIL = -1, kE_OUTOFMEMORY = -2, kE_INVALIDARG = -3 };

// The caller's allocator: it makes (and destroys) the frame and container records, which
// may be larger records that start with the ones above.
class AllocateHierarchy {
 public:
  virtual HResult CreateFrame(const char* name, MeshFrame** out) = 0;
  virtual HResult CreateMeshContainer(const char* name, const std::shared_ptr<MeshData>& mesh,
                                      const XMaterialRecord* materials, uint32_t numMaterials,
                                      const uint32_t* adjacency,
                                      const std::shared_ptr<SkinInfo>& skinInfo,
                                      MeshContainerBase** out) = 0;
  virtual HResult DestroyFrame(MeshFrame* frame) = 0;
  virtual HResult DestroyMeshContainer(MeshContainerBase* container) = 0;

 protected:
  ~AllocateHierarchy() = default;
};

// The loaded default material of a .x material: diffuse = the face colour, ambient 0,
// specular and emissive with alpha 1.
MeshMaterial MeshMaterialFromX(const XMaterial& m);

// False (with a reason, and nothing left allocated) when the bytes are no .x model, a mesh
// cannot be built or an allocator call fails.
bool LoadMeshHierarchyFromX(const void* data, size_t size, AllocateHierarchy* alloc,
                            MeshFrame** root, std::unique_ptr<AnimationController>* controller,
                            std::string* error);
// Destroys the tree (siblings and children, their containers) through the allocator.
void DestroyFrameTree(MeshFrame* root, AllocateHierarchy* alloc);
// Depth first from `root` (its siblings and children): the first frame with that name.
MeshFrame* FindFrame(MeshFrame* root, const char* name);

}  // namespace plat
