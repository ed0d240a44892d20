/*
 * Loads a mesh hierarchy from X data into a tree of frames and mesh containers built through
 * CHIERARCHY's create methods. Those methods load material textures from the pack or from files,
 * give meshes normals, and prepare each skinned mesh for g_SkinningMethod; they also record
 * texture names and containers in lists that CSkinMesh takes over after a successful load.
 * CSkinMesh keeps the master animation controller, its animation sets, controller clones per
 * instance, and a flat bone table linked back to the frames. UpdateFrameMatrices composes combined
 * matrices down the tree. SkinContainerInSoftware then turns those into bone matrices in shared
 * scratch and deforms the source mesh.
 */
#include "engine/skinmesh.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/meshtex.h"
#include "engine/mesherrors.h"
#include "engine/pack.h"
#include "engine/shaders.h"
#include "platform/os/os.h"

static_assert(sizeof(CMatrix) == sizeof(plat::xm::Mat), "CMatrix and the layer's matrix share a layout");

// Shared scratch for software skinning. It holds one container's bone matrices at a time, and
// GenerateSkinnedMesh sizes it for the largest bone count it has seen.
CMatrix* g_BoneMatrices = nullptr;
uint32_t g_BoneMatrixCapacity = 0;

// Uses free to match the aligned_alloc in GenerateSkinnedMesh, and clears the capacity so the next
// skinned container allocates again.
void FreeBoneMatrices() {
  free(g_BoneMatrices);
  g_BoneMatrices = nullptr;
  g_BoneMatrixCapacity = 0;
}

namespace {

// Returns a heap copy of s cut to max characters, where a null s gives an empty string. It returns
// null only when allocation fails, and the caller frees the copy with free.
char* CopyText(const char* s, size_t max = SIZE_MAX) {
  if (!s) s = "";
  size_t n = strlen(s);
  if (n > max) n = max;
  char* c = (char*)malloc(n + 1);
  if (!c) return nullptr;
  memcpy(c, s, n);
  c[n] = 0;
  return c;
}

CMatrix Identity() {
  CMatrix m;
  m.SetIdentity();
  return m;
}

// A straight 64-byte copy, which the static_assert above keeps valid.
CMatrix ToCMatrix(const plat::xm::Mat& x) {
  CMatrix m;
  memcpy(&m.m[0][0], &x.m[0][0], 64);
  return m;
}

// Grows the list by one with realloc; if that fails, the list and count stay as they were and the
// item is not added.
template <class T>
void Append(T*** list, uint32_t* count, T* item) {
  T** grown = (T**)realloc(*list, sizeof(T*) * (*count + 1));
  if (!grown) return;
  grown[(*count)++] = item;
  *list = grown;
}

// Visits every mesh container in the walk order the bone list keeps: a frame's own
// containers, then the subtree of its next sibling, then its first child's subtree.
template <class F>
bool WalkContainers(SkinFrame* f, F&& fn) {
  // chain holds the frame and each next sibling. For frame A with sibling B, A's and B's
  // containers come first, then B's children, then A's. A false from fn ends the whole walk.
  std::vector<SkinFrame*> chain;
  for (; f; f = (SkinFrame*)f->sibling) chain.push_back(f);
  for (SkinFrame* s : chain)
    for (auto* c = s->meshContainer; c; c = c->next)
      if (!fn((SkinMeshContainer*)c)) return false;
  for (size_t i = chain.size(); i-- > 0;)
    if (!WalkContainers((SkinFrame*)chain[i]->firstChild, fn)) return false;
  return true;
}

}  // namespace

// ---- CHIERARCHY -----------------------------------------------------------------------

CHIERARCHY::CHIERARCHY()
    : m_Pack(nullptr), m_TextureNameCount(0), m_TextureNames(nullptr), m_ContainerCount(0),
      m_Containers(nullptr) {}

// Drops the list pointers without freeing them, once CSkinMesh or a failed load has taken charge
// of them.
void CHIERARCHY::ForgetLists() {
  m_TextureNameCount = 0, m_TextureNames = nullptr;
  m_ContainerCount = 0, m_Containers = nullptr;
}

// Makes a frame with a copied name and identity local and combined matrices; out stays null on
// either failure.
plat::HResult CHIERARCHY::CreateFrame(const char* name, plat::MeshFrame** out) {
  *out = nullptr;
  SkinFrame* f = new (std::nothrow) SkinFrame();
  if (!f) return plat::kE_OUTOFMEMORY;
  f->name = CopyText(name);
  if (!f->name) {
    delete f;
    return plat::kE_FAIL;
  }
  f->transformation = plat::xm::Identity();
  f->combined.SetIdentity();
  *out = f;
  return plat::kS_OK;
}

plat::HResult CHIERARCHY::CreateMeshContainer(const char* name,
                                              const std::shared_ptr<plat::MeshData>& mesh,
                                              const plat::XMaterialRecord* materials,
                                              uint32_t n, const uint32_t* adjacency,
                                              const std::shared_ptr<plat::SkinInfo>& skin,
                                              plat::MeshContainerBase** out) {
  *out = nullptr;
  SkinMeshContainer* c = new (std::nothrow) SkinMeshContainer();
  if (!c) return plat::kE_OUTOFMEMORY;
  c->name = CopyText(name);
  const uint32_t faces = mesh->FaceCount();
  // A mesh that already has normals is shared as given. Otherwise a clone gets a normal channel
  // and computed normals.
  if (mesh->fvf & plat::kFvfNormal) {
    c->mesh = mesh;
  } else {
    c->mesh = std::make_shared<plat::MeshData>();
    plat::CloneMeshFvf(*mesh, mesh->fvf | plat::kFvfNormal, c->mesh.get());
    plat::ComputeNormals(c->mesh.get());
  }
  // At least one material, so slot 0 exists for the grey default below.
  c->numMaterials = n > 0 ? n : 1;
  c->materials = (plat::XMaterialRecord*)calloc(c->numMaterials, sizeof(plat::XMaterialRecord));
  c->textures = (plat::gfx::Texture**)calloc(c->numMaterials, sizeof(plat::gfx::Texture*));
  // Three neighbours per face plus one spare entry, so a mesh with no faces still allocates.
  c->adjacency = (uint32_t*)calloc(3 * (size_t)faces + 1, sizeof(uint32_t));
  if (!c->name || !c->materials || !c->textures || !c->adjacency) {
    DestroyMeshContainer(c);
    return plat::kE_OUTOFMEMORY;
  }
  if (adjacency) memcpy(c->adjacency, adjacency, 3 * (size_t)faces * sizeof(uint32_t));
  if (n > 0) {
    for (uint32_t i = 0; i < n; ++i) {
      c->materials[i] = materials[i];
      // The copied record keeps no pointer into the loader's text; only the textures array carries
      // what the name loaded.
      c->materials[i].textureFilename = nullptr;
      const char* texName = materials[i].textureFilename;
      if (!texName) continue;
      char buf[260];
      // A name longer than 259 characters is cut.
      strncpy(buf, texName, 259);
      buf[259] = 0;
      // The texture comes from the pack when the allocator has one, and from a file otherwise. A
      // missing entry or failed load leaves textures[i] null, and the name is recorded either way.
      if (m_Pack) {
        const PackEntry* e = m_Pack->FindEntry(buf);
        uint8_t* bytes = e ? m_Pack->ReadEntry(e) : nullptr;
        if (bytes) {
          c->textures[i] = CreateMeshTextureFromMemory(bytes, e->size);
          free(bytes);
        }
      } else {
        c->textures[i] = CreateMeshTextureFromFile(buf);
      }
      Append(&m_TextureNames, &m_TextureNameCount, CopyText(buf));
    }
  } else {
    // With no materials, slot 0 becomes mid grey with the same specular, and everything else is
    // zero from calloc.
    plat::MeshMaterial& m = c->materials[0].mat;
    m.diffuse[0] = m.diffuse[1] = m.diffuse[2] = 0.5f;
    memcpy(m.specular, m.diffuse, sizeof m.specular);
  }
  // Static containers draw by subset: faces grouped by material.
  if (!skin) plat::AttributeSort(c->mesh.get());
  if (skin) {
    c->skinInfo = skin;
    // The source keeps the normals added above, so that skinning has normals to turn.
    c->sourceMesh = c->mesh;
    const uint32_t bones = skin->BoneCount();
    // At least one element, even for a bone count of 0.
    c->boneOffsets = new (std::nothrow) CMatrix[bones ? bones : 1];
    if (!c->boneOffsets) {
      DestroyMeshContainer(c);
      return plat::kE_OUTOFMEMORY;
    }
    for (uint32_t b = 0; b < bones; ++b) c->boneOffsets[b] = ToCMatrix(skin->bones[b].offset);
    // Builds the drawable mesh from sourceMesh now; a failure result is passed on after the
    // container is destroyed.
    plat::HResult hr = GenerateSkinnedMesh(c);
    if (hr != plat::kS_OK) {
      DestroyMeshContainer(c);
      return hr;
    }
  }
  *out = c;
  // Only a finished container joins the list that CSkinMesh takes over.
  Append(&m_Containers, &m_ContainerCount, c);
  return plat::kS_OK;
}

// Rebuilds c->mesh from sourceMesh for the current g_SkinningMethod. It first drops the previous
// mesh, bone combinations and attribute table, so it can run again after the method changes. A
// container without skin information is left alone.
plat::HResult CHIERARCHY::GenerateSkinnedMesh(SkinMeshContainer* c) {
  if (!c->skinInfo) return plat::kS_OK;
  c->mesh.reset();
  c->boneCombinations.clear();
  free(c->attributeTable);
  c->attributeTable = nullptr;
  const plat::SkinInfo& skin = *c->skinInfo;
  const uint32_t bones = skin.BoneCount();
  switch (g_SkinningMethod) {
    case 0:
    case 1:
    case 2: {
      // Methods 0, 1 and 2 all become 2: an attribute-sorted clone of the source, which
      // SkinContainerInSoftware overwrites. Its attribute table is copied with one spare entry.
      c->method = 2;
      auto m = std::make_shared<plat::MeshData>();
      plat::CloneMeshFvf(*c->sourceMesh, c->sourceMesh->fvf, m.get());
      plat::AttributeSort(m.get());
      c->attributeGroupCount = (uint32_t)m->attributeTable.size();
      c->attributeTable = (plat::AttributeRange*)calloc(c->attributeGroupCount + 1, sizeof(plat::AttributeRange));
      if (!c->attributeTable) return plat::kE_OUTOFMEMORY;
      memcpy(c->attributeTable, m->attributeTable.data(), c->attributeGroupCount * sizeof(plat::AttributeRange));
      c->mesh = m;
      break;
    }
    case 3:
    case 4: {
      c->method = g_SkinningMethod;
      // The palette is capped at 40, the size of the skin shader's matrix array, so 55 bones give
      // a palette of 40. attributeGroupCount follows the number of bone combinations the
      // conversion returns.
      c->paletteSize = bones < 40 ? bones : 40;
      auto m = std::make_shared<plat::MeshData>();
      uint32_t k = 0;
      if (!plat::ConvertToIndexedBlendedMesh(skin, *c->sourceMesh, c->paletteSize, m.get(), &k,
                                             &c->boneCombinations, nullptr))
        return plat::kE_FAIL;
      c->influenceCount = k;
      c->attributeGroupCount = (uint32_t)c->boneCombinations.size();
      c->softwareProcessing = 0;  // the device runs vertex programs of version 2.0
      c->mesh = m;
      // Shader 1 is made only for method 3 and only when it does not exist yet. Version_11 is
      // chosen below vertex shader 2.0, and Version_20 otherwise.
      if (g_SkinningMethod == 3 && !GetBuiltinShader(1) && CreateBuiltinShader(1)) {
        plat::gfx::Caps caps{};
        plat::gfx::GetDeviceCaps(&caps);
        plat::gfx::SetTechnique(GetBuiltinShader(1), caps.vertexShaderVersion < plat::gfx::VertexShaderVersion(2, 0)
                                                          ? "Version_11"
                                                          : "Version_20");
      }
      break;
    }
    default:
      // Any other method fails with the mesh left empty.
      return plat::kE_INVALIDARG;
  }
  // The scratch only grows: 30 bones then 50 reallocates to 50, and a later 20 keeps it. Old
  // contents are dropped, and each matrix is constructed in place.
  if (bones > g_BoneMatrixCapacity) {
    FreeBoneMatrices();
    g_BoneMatrices = (CMatrix*)aligned_alloc(16, sizeof(CMatrix) * bones);
    if (!g_BoneMatrices) return plat::kE_OUTOFMEMORY;
    for (uint32_t i = 0; i < bones; ++i) new (&g_BoneMatrices[i]) CMatrix();
    g_BoneMatrixCapacity = bones;
  }
  return plat::kS_OK;
}

plat::HResult CHIERARCHY::DestroyFrame(plat::MeshFrame* frame) {
  SkinFrame* f = (SkinFrame*)frame;
  free(f->name);
  delete f;
  return plat::kS_OK;
}

// Frees what CreateMeshContainer allocated, and CreateMeshContainer also calls it on partly built
// containers. Textures are released one by one only when the table exists.
plat::HResult CHIERARCHY::DestroyMeshContainer(plat::MeshContainerBase* base) {
  SkinMeshContainer* c = (SkinMeshContainer*)base;
  free(c->name);
  free(c->adjacency);
  free(c->materials);
  delete[] c->boneOffsets;
  free(c->boneMatrixPointers);
  free(c->attributeTable);
  if (c->textures)
    for (uint32_t i = 0; i < c->numMaterials; ++i) ReleaseMeshTexture(c->textures[i]);
  free(c->textures);
  delete c;  // the meshes and skin information go with their last holder
  return plat::kS_OK;
}

// ---- CSkinMesh: loading -----------------------------------------------------------------

CSkinMesh::CSkinMesh()
    : m_Root(nullptr), m_SetCount(0), m_Sets(nullptr), m_Controller(nullptr), m_InstanceCount(0),
      m_Instances(nullptr), m_BoneCount(0), m_Bones(nullptr), m_AttachPointCount(0),
      m_AttachPoints(nullptr), m_TextureNameCount(0), m_TextureNames(nullptr),
      m_ContainerCount(0), m_Containers(nullptr) {
  m_Path[0] = 0;
}

CSkinMesh::~CSkinMesh() { Release(); }

// No pack is set on the allocator, so material textures load from files by name. Any model already
// held is released first.
bool CSkinMesh::LoadFromFile(const char* path) {
  CHIERARCHY alloc;
  if (m_Root) Release();
  std::string bytes;
  if (!path || !plat::ReadWholeFile(path, &bytes)) {
    ShowMeshFailure(kMeshFailOpen);
    return false;
  }
  return LoadFromMemory(bytes.data(), bytes.size(), &alloc, path);
}

// A null pack returns false with no message, and the current model is kept.
bool CSkinMesh::LoadFromPack(CPackFile* pack, const char* name) {
  CHIERARCHY alloc;
  if (!pack) return false;
  alloc.SetPack(pack);
  if (m_Root) Release();
  const PackEntry* e = name ? pack->FindEntry(name) : nullptr;
  uint8_t* bytes = e ? pack->ReadEntry(e) : nullptr;
  if (!bytes) {
    ShowMeshFailure(kMeshFailOpen);
    return false;
  }
  bool ok = LoadFromMemory(bytes, e->size, &alloc, name);
  free(bytes);
  return ok;
}

// On success the model takes over the allocator's texture-name and container lists, and keeps
// name, cut to 259 characters, as its path.
bool CSkinMesh::LoadFromMemory(const void* data, size_t size, CHIERARCHY* alloc, const char* name) {
  plat::MeshFrame* root = nullptr;
  std::unique_ptr<plat::AnimationController> ctl;
  std::string err;
  if (!plat::LoadMeshHierarchyFromX(data, size, alloc, &root, &ctl, &err)) {
    // The allocator's lists name records the failed load already destroyed.
    for (uint32_t i = 0; i < alloc->GetTextureNameCount(); ++i) free(alloc->GetTextureNames()[i]);
    free(alloc->GetTextureNames());
    free(alloc->GetMeshContainers());
    alloc->ForgetLists();
    ShowMeshFailure(kMeshFailOpen);
    return false;
  }
  m_Root = (SkinFrame*)root;
  m_Controller = ctl.release();
  strncpy(m_Path, name, 259);
  m_Path[259] = 0;
  m_TextureNameCount = alloc->GetTextureNameCount();
  m_TextureNames = alloc->GetTextureNames();
  m_ContainerCount = alloc->GetMeshContainerCount();
  m_Containers = alloc->GetMeshContainers();
  alloc->ForgetLists();

  // A failed load leaves nothing behind, so that no half-built model can be drawn.
  if (!m_Controller) {  // a model without animation is not a skinned model: no message
    Release();
    return false;
  }
  // The sets are copied out of the controller; with zero sets, m_Sets stays null.
  m_SetCount = m_Controller->GetMaxNumAnimationSets();
  if (m_SetCount >= 1) {
    m_Sets = new std::shared_ptr<const plat::AnimationSet>[m_SetCount];
    for (uint32_t s = 0; s < m_SetCount; ++s) m_Sets[s] = m_Controller->GetAnimationSet(s);
  }
  if (!SetUpBones()) {
    ShowMeshFailure(kMeshFailBones);
    Release();
    return false;
  }
  m_InstanceCount = 0;
  // Instance 0 gets a clone with the controller's own limits, and its result is not checked.
  CreateInstance();
  return true;
}

// Makes two walks in the same order. The first counts bones and points each container's bone
// matrix pointers at the combined matrix of the frame named by that bone; it fails on a name with
// no frame. The second fills the flat table: with containers of 3 and 2 bones, the second
// container's bones sit at 3 and 4, with index 0 and 1.
bool CSkinMesh::SetUpBones() {
  m_BoneCount = 0;
  bool ok = WalkContainers(m_Root, [&](SkinMeshContainer* c) {
    if (!c->skinInfo) return true;
    const uint32_t n = c->skinInfo->BoneCount();
    m_BoneCount += n;
    c->boneMatrixPointers = (CMatrix**)calloc(n ? n : 1, sizeof(CMatrix*));
    if (!c->boneMatrixPointers) return false;
    for (uint32_t b = 0; b < n; ++b) {
      SkinFrame* f = (SkinFrame*)plat::FindFrame(m_Root, c->skinInfo->bones[b].name.c_str());
      if (!f) return false;
      c->boneMatrixPointers[b] = &f->combined;
    }
    return true;
  });
  if (!ok) return false;
  // At least one value-initialised entry, even when no container is skinned.
  m_Bones = new SkinBone[m_BoneCount ? m_BoneCount : 1]();
  uint32_t k = 0;
  WalkContainers(m_Root, [&](SkinMeshContainer* c) {
    if (!c->skinInfo) return true;
    for (uint32_t b = 0; b < c->skinInfo->BoneCount(); ++b, ++k) {
      SkinBone& bone = m_Bones[k];
      bone.name = CopyText(c->skinInfo->bones[b].name.c_str());
      // The frame is looked up again by name; the first walk has already failed the load for any
      // name without a frame.
      bone.frame = (SkinFrame*)plat::FindFrame(m_Root, bone.name);
      bone.container = c;
      bone.offset = &c->boneOffsets[b];
      bone.combined = c->boneMatrixPointers[b];
      bone.boneMatrix.SetIdentity();
      bone.skinInfo = c->skinInfo.get();
      bone.index = b;
      bone.frame->boneLink = &bone;  // a later container's bone takes the link over
    }
    return true;
  });
  return true;
}

int CSkinMesh::CreateInstance() { return CreateInstanceEx(-1, -1, -1, -1); }

int CSkinMesh::CreateInstanceEx(int maxOutputs, int maxSets, int maxTracks, int maxEvents) {
  if (!m_Controller) return -1;
  // A negative limit takes the master controller's value.
  auto pick = [](int v, uint32_t source) { return v < 0 ? source : (uint32_t)v; };
  std::unique_ptr<plat::AnimationController> clone = m_Controller->Clone(
      pick(maxOutputs, m_Controller->GetMaxNumOutputs()), pick(maxSets, m_Controller->GetMaxNumAnimationSets()),
      pick(maxTracks, m_Controller->GetMaxNumTracks()), pick(maxEvents, m_Controller->GetMaxNumEvents()));
  if (!clone) return -1;
  // The array grows by one and the existing entries are copied across, so their controller
  // pointers move into the new array. A failed clone returns before this, so the array is
  // unchanged. The first call returns 0.
  SkinInstance* grown = new SkinInstance[m_InstanceCount + 1]();
  for (uint32_t i = 0; i < m_InstanceCount; ++i) grown[i] = m_Instances[i];
  delete[] m_Instances;
  m_Instances = grown;
  m_Instances[m_InstanceCount].controller = clone.release();
  return (int)m_InstanceCount++;
}

// Tears down in order: instance controllers, master controller, sets, bone names, attach points,
// texture names and the container list. The containers themselves go with the frame tree through
// plat::DestroyFrameTree with a fresh CHIERARCHY. Every pointer and count is reset, so the object
// can load again.
void CSkinMesh::Release() {
  for (uint32_t i = 0; i < m_InstanceCount; ++i) delete m_Instances[i].controller;
  delete[] m_Instances;
  m_Instances = nullptr, m_InstanceCount = 0;
  delete m_Controller;
  m_Controller = nullptr;
  delete[] m_Sets;
  m_Sets = nullptr, m_SetCount = 0;
  for (uint32_t b = 0; b < m_BoneCount && m_Bones; ++b) free(m_Bones[b].name);
  delete[] m_Bones;
  m_Bones = nullptr, m_BoneCount = 0;
  CreateAttachPoints(0);
  for (uint32_t i = 0; i < m_TextureNameCount; ++i) free(m_TextureNames[i]);
  free(m_TextureNames);
  m_TextureNames = nullptr, m_TextureNameCount = 0;
  free(m_Containers);
  m_Containers = nullptr, m_ContainerCount = 0;
  CHIERARCHY alloc;
  plat::DestroyFrameTree(m_Root, &alloc);
  m_Root = nullptr;
  m_Path[0] = 0;
}

// ---- frames -----------------------------------------------------------------------------

void CSkinMesh::UpdateFrameMatrices(SkinFrame* f, const CMatrix* parent) {
  for (; f; f = (SkinFrame*)f->sibling) {
    CMatrix local = ToCMatrix(f->transformation);
    if (parent) {
      // The local matrix comes first, then the parent's: combined = local * parent. A bone-linked
      // frame then multiplies its boneMatrix in front of that.
      f->combined = local * *parent;
      if (f->boneLink) f->combined = f->boneLink->boneMatrix * f->combined;
    } else if (f->boneLink) {
      f->combined = f->boneLink->boneMatrix * local;
    }
    // Children take this frame's combined matrix as their parent, while siblings share the
    // caller's parent.
    UpdateFrameMatrices((SkinFrame*)f->firstChild, &f->combined);
  }
}

// Each bone's matrix is its offset times the combined matrix of its frame. These are written into
// the shared scratch and used at once by UpdateSkinnedMesh to deform sourceMesh into c->mesh.
// Returns false without skin information, either mesh or the scratch, or when the container has
// more bones than the scratch holds.
bool SkinContainerInSoftware(SkinMeshContainer* c) {
  if (!c || !c->skinInfo || !c->mesh || !c->sourceMesh || !g_BoneMatrices) return false;
  const uint32_t n = c->skinInfo->BoneCount();
  if (n > g_BoneMatrixCapacity) return false;
  for (uint32_t b = 0; b < n; ++b) g_BoneMatrices[b] = c->boneOffsets[b] * *c->boneMatrixPointers[b];
  return plat::UpdateSkinnedMesh(*c->skinInfo, reinterpret_cast<const plat::xm::Mat*>(g_BoneMatrices),
                                 *c->sourceMesh, c->mesh.get());
}
