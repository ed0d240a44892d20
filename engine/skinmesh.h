// Skinned, animated .x models: the frame hierarchy with its mesh containers, the flat bone
// list, animation instances (each a clone of the model's controller with its own time) and
// attach points that follow bones. One model can be shown in several poses at once, one
// per instance; the frames are shared, so a pose is computed right before it is drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math.h"
#include "platform/gfx/meshhier.h"

class CPackFile;
namespace plat {
namespace gfx {
struct Texture;
}
}  // namespace plat

struct SkinBone;
struct SkinMeshContainer;

struct SkinFrame : plat::MeshFrame {
  CMatrix combined;            // world matrix after CSkinMesh::UpdateFrameMatrices
  SkinBone* boneLink = nullptr;
};

struct SkinMeshContainer : plat::MeshContainerBase {
  plat::gfx::Texture** textures = nullptr;  // one per material, owned
  std::shared_ptr<plat::MeshData> sourceMesh;  // the mesh as loaded (with normals)
  plat::AttributeRange* attributeTable = nullptr;  // software skinning only
  uint32_t attributeGroupCount = 0;
  uint32_t influenceCount = 0;
  std::vector<plat::BoneCombination> boneCombinations;
  CMatrix** boneMatrixPointers = nullptr;  // the combined matrix of each bone's frame
  CMatrix* boneOffsets = nullptr;
  uint32_t paletteSize = 0;
  uint8_t softwareProcessing = 0;
  uint32_t firstSoftwareGroup = 0;
  // The skinning method the mesh was converted for: later changes of g_SkinningMethod do
  // not reach meshes that are already loaded.
  uint32_t method = 0;
};

struct SkinBone {
  char* name;
  SkinFrame* frame;
  SkinMeshContainer* container;
  CMatrix* offset;
  CMatrix* combined;
  CMatrix boneMatrix;  // extra local transform that callers write to bend the bone
  plat::SkinInfo* skinInfo;
  uint32_t index;
};

struct SkinInstance {
  plat::AnimationController* controller;  // owned
  uint32_t userValue;  // 0 = free
  uint32_t currentSet;
  double time;
  uint32_t currentTrack;  // 0 or 1
};

struct SkinAttachPoint {
  CVector3 position;
  float radius;
  char* boneName;
  CMatrix* offset;
  CMatrix* combined;
  uint8_t flag;
};

class CHIERARCHY : public plat::AllocateHierarchy {
 public:
  CHIERARCHY();
  plat::HResult CreateFrame(const char* name, plat::MeshFrame** out) override;
  plat::HResult CreateMeshContainer(const char* name, const std::shared_ptr<plat::MeshData>& mesh,
                                    const plat::XMaterialRecord* materials, uint32_t numMaterials,
                                    const uint32_t* adjacency,
                                    const std::shared_ptr<plat::SkinInfo>& skinInfo,
                                    plat::MeshContainerBase** out) override;
  plat::HResult DestroyFrame(plat::MeshFrame* frame) override;
  plat::HResult DestroyMeshContainer(plat::MeshContainerBase* container) override;
  plat::HResult GenerateSkinnedMesh(SkinMeshContainer* container);

  void SetPack(CPackFile* pack) { m_Pack = pack; }
  uint32_t GetTextureNameCount() const { return m_TextureNameCount; }
  char** GetTextureNames() const { return m_TextureNames; }
  uint32_t GetMeshContainerCount() const { return m_ContainerCount; }
  SkinMeshContainer** GetMeshContainers() const { return m_Containers; }
  // The lists pass to the skinned mesh, which frees them.
  void ForgetLists();

 private:
  CPackFile* m_Pack;
  uint32_t m_TextureNameCount;
  char** m_TextureNames;
  uint32_t m_ContainerCount;
  SkinMeshContainer** m_Containers;
};

// g_SkinningMethod (engine/renderstate.h) picks the conversion at load. Methods 0 and 1
// (fixed-function blending, which the device does not have) are converted and drawn as 2;
// 3 and 4 convert to indexed blended meshes drawn through built-in shader 1 or the user
// shader chosen with SelectSkinShader.
extern uint32_t g_SkinningMethod;  // defined with the render states
extern CMatrix* g_BoneMatrices;
extern uint32_t g_BoneMatrixCapacity;
void FreeBoneMatrices();

class CSkinMesh {
 public:
  CSkinMesh();
  ~CSkinMesh();
  CSkinMesh(const CSkinMesh&) = delete;
  CSkinMesh& operator=(const CSkinMesh&) = delete;

  bool LoadFromFile(const char* path);
  bool LoadFromPack(CPackFile* pack, const char* name);
  void Release();

  int CreateInstance();
  int CreateInstanceEx(int maxOutputs, int maxSets, int maxTracks, int maxEvents);

  void UpdateFrameMatrices(SkinFrame* frame, const CMatrix* parent);
  SkinFrame* GetRootFrame() const { return m_Root; }
  SkinMeshContainer** GetMeshContainers() const { return m_Containers; }
  uint32_t GetMeshContainerCount() const { return m_ContainerCount; }

  bool Draw(const CMatrix* world, uint32_t i, double dt);
  void DrawFrame(SkinFrame* frame);
  void DrawMeshContainer(SkinMeshContainer* container, SkinFrame* frame);

  // Animation instances, bones and attach points.
  bool SetInstanceValue(uint32_t value, uint32_t i);
  int FindFreeInstance() const;
  SkinInstance* GetInstance(uint32_t i) const;
  uint32_t GetInstanceCount() const { return m_InstanceCount; }
  bool ChangeAnimation(uint32_t i, uint32_t set);
  bool BlendToAnimation(uint32_t i, uint32_t set);
  bool SetAnimation(uint32_t i, uint32_t track, uint32_t set);
  bool EnableTrack(uint32_t i, uint32_t track, bool enable);
  bool SetTrackPosition(uint32_t i, uint32_t track, float position);
  bool AdvanceTime(uint32_t i, double dt);
  bool SetTime(uint32_t i, double t);
  bool ResetTime(uint32_t i);
  double GetAnimationLength(uint32_t set) const;
  uint32_t GetAnimationSetCount() const { return m_SetCount; }

  void Update(const CMatrix* world, uint32_t i);
  SkinBone* GetBone(uint8_t i) const;
  uint32_t GetBoneCount() const { return m_BoneCount; }
  SkinBone* FindBone(const char* name) const;
  void CreateAttachPoints(uint32_t n);
  bool SetAttachPoint(const char* boneName, float radius, uint8_t flag, uint32_t k);
  SkinAttachPoint* GetAttachPoints() const { return m_AttachPoints; }
  uint32_t GetAttachPointCount() const { return m_AttachPointCount; }
  void GetAttachPositions(CVector3* out) const;

  const char* GetPath() const { return m_Path; }
  uint32_t GetTextureNameCount() const { return m_TextureNameCount; }
  char** GetTextureNames() const { return m_TextureNames; }

 private:
  bool LoadFromMemory(const void* data, size_t size, CHIERARCHY* alloc, const char* name);
  bool SetUpBones();

  char m_Path[260];
  SkinFrame* m_Root;
  uint32_t m_SetCount;
  std::shared_ptr<const plat::AnimationSet>* m_Sets;
  plat::AnimationController* m_Controller;
  uint32_t m_InstanceCount;
  SkinInstance* m_Instances;
  uint32_t m_BoneCount;
  SkinBone* m_Bones;
  uint32_t m_AttachPointCount;
  SkinAttachPoint* m_AttachPoints;
  uint32_t m_TextureNameCount;
  char** m_TextureNames;
  uint32_t m_ContainerCount;
  SkinMeshContainer** m_Containers;
};

// Software skinning of one container for the current frame matrices (the first half of
// the software draw): bone matrices into g_BoneMatrices, then the drawn mesh's vertices.
bool SkinContainerInSoftware(SkinMeshContainer* container);
