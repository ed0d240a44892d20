/*
 * Turns a parsed .x model into a tree of frames and mesh containers that the caller's allocator
 * creates, plus an animation controller over the frames that animation channels name.
 * LoadMeshHierarchyFromX parses the bytes, then Loader::Frame walks each top-level frame depth
 * first. It creates each frame, attaches the containers that Container builds, and links children
 * and siblings through pointer-to-pointer slots. On failure, the part of the tree already linked
 * goes to DestroyFrameTree. CollectFrames and FindFrame walk the same sibling and firstChild links
 * depth first.
 */
#include "platform/gfx/meshhier.h"

#include <cstdlib>
#include <cstring>
#include <functional>

namespace plat {

// Diffuse is copied with its alpha, but only the three colour floats of specular and emissive;
// their alpha is then set to 1, and ambient keeps the zeros from the memset.
MeshMaterial MeshMaterialFromX(const XMaterial& x) {
  MeshMaterial m;
  memset(&m, 0, sizeof m);
  memcpy(m.diffuse, x.diffuse, sizeof m.diffuse);
  memcpy(m.specular, x.specular, 12);
  memcpy(m.emissive, x.emissive, 12);
  m.specular[3] = m.emissive[3] = 1;
  m.power = x.power;
  return m;
}

namespace {

// Holds the allocator and the error slot, so the recursive Frame and Container calls report the
// first failure through *err and stop.
struct Loader {
  AllocateHierarchy* alloc;
  std::string* err;

  bool Container(const XMesh& x, MeshFrame* frame) {
    auto mesh = std::make_shared<MeshData>();
    std::vector<uint32_t> source;
    // The mesh is built with the identity, so the frame's transform stays in
    // frame->transformation. `source` maps each built vertex to its file position, which
    // BuildSkinInfo uses to carry the file's weights onto split vertices.
    if (!BuildMeshFromX(x, xm::Identity(), mesh.get(), &source)) return *err = "bad mesh", false;
    // Checked after splitting, so a mesh with fewer file positions can still exceed the limit once
    // positions that carry several normals are copied.
    if (mesh->vertexCount > 65535) return *err = "more than 65535 vertices", false;
    std::shared_ptr<SkinInfo> skin;
    if (!x.skin.empty()) {
      skin = std::make_shared<SkinInfo>();
      if (!BuildSkinInfo(x, source, skin.get())) return *err = "bad skin weights", false;
    }
    std::vector<XMaterialRecord> mats(x.materials.size());
    for (size_t i = 0; i < mats.size(); ++i) {
      mats[i].mat = MeshMaterialFromX(x.materials[i]);
      // The pointer borrows the string storage of the parsed file, which is local to
      // LoadMeshHierarchyFromX and ends when it returns.
      mats[i].textureFilename = x.materials[i].hasTexture ? const_cast<char*>(x.materials[i].texture.c_str()) : nullptr;
    }
    // One slot per index, every one holding 0xFFFFFFFF as "no neighbour".
    std::vector<uint32_t> adjacency(mesh->indices.size(), 0xFFFFFFFFu);
    MeshContainerBase* c = nullptr;
    HResult hr = alloc->CreateMeshContainer(x.name.c_str(), mesh, mats.empty() ? nullptr : mats.data(),
                                            (uint32_t)mats.size(), adjacency.data(), skin, &c);
    if (hr != kS_OK || !c) return *err = "the allocator refused a mesh container", false;
    // The container is appended at the tail, so a frame's containers keep the file's mesh order.
    MeshContainerBase** tail = &frame->meshContainer;
    while (*tail) tail = &(*tail)->next;
    *tail = c;
    return true;
  }

  // Builds the frame and its subtree; *out is set as soon as the frame exists so that a
  // failure further down can still be destroyed from the root.
  bool Frame(const XFrame& x, MeshFrame** out) {
    MeshFrame* f = nullptr;
    if (alloc->CreateFrame(x.name.c_str(), &f) != kS_OK || !f)
      return *err = "the allocator refused a frame", false;
    *out = f;
    f->transformation = x.transform;
    for (auto& m : x.meshes)
      if (!Container(m, f)) return false;
    // `link` starts at firstChild and then moves to each new child's sibling slot, so children
    // keep file order; a child that fails midway is already linked and gets destroyed from the
    // root.
    MeshFrame** link = &f->firstChild;
    for (auto& c : x.children) {
      if (!Frame(*c, link)) return false;
      link = &(*link)->sibling;
    }
    return true;
  }
};

// Pre-order: it visits the frame, then its whole subtree, then the next sibling.
void CollectFrames(MeshFrame* f, const std::function<void(MeshFrame*)>& fn) {
  for (; f; f = f->sibling) {
    fn(f);
    CollectFrames(f->firstChild, fn);
  }
}

}  // namespace

bool LoadMeshHierarchyFromX(const void* data, size_t size, AllocateHierarchy* alloc,
                            MeshFrame** root, std::unique_ptr<AnimationController>* controller,
                            std::string* error) {
  std::string localErr;
  // `error` may be null; the local string takes the messages then.
  std::string* err = error ? error : &localErr;
  *root = nullptr;
  // Both outputs are cleared first, so every failure leaves a null root and no controller.
  controller->reset();
  XFile file;
  if (!ParseXFile(data, size, &file, err)) return false;
  if (file.frames.empty()) return *err = "the model has no frame", false;
  Loader l{alloc, err};
  MeshFrame* top = nullptr;
  MeshFrame** link = &top;
  for (auto& f : file.frames) {
    // `top` holds every frame linked so far, including one that failed partway, because Frame sets
    // *out as soon as the frame exists.
    if (!l.Frame(*f, link)) {
      DestroyFrameTree(top, alloc);
      return false;
    }
    link = &(*link)->sibling;
  }
  auto sets = AnimationSet::FromX(file);
  if (!sets.empty()) {
    std::vector<MeshFrame*> outputs;
    // This keeps the named frames that any channel targets, in depth-first order. If two frames
    // share a name, the first one visited stays, so each output name is registered once.
    CollectFrames(top, [&](MeshFrame* f) {
      if (!f->name || !*f->name) return;
      for (auto& s : sets)
        for (auto& c : s->Channels())
          if (c.output == f->name) {
            for (MeshFrame* o : outputs)
              if (strcmp(o->name, f->name) == 0) return;  // the first frame of a name wins
            outputs.push_back(f);
            return;
          }
    });
    auto ctl = std::make_unique<AnimationController>((uint32_t)outputs.size(), (uint32_t)sets.size(), 2, 30);
    // Each output is the frame's own transformation matrix, passed by address.
    for (MeshFrame* f : outputs) ctl->RegisterOutput(f->name, &f->transformation.m[0][0]);
    for (auto& s : sets) ctl->RegisterAnimationSet(s);
    *controller = std::move(ctl);
  }
  *root = top;
  return true;
}

// The sibling is saved before the frame is destroyed. Children go first, then the container chain,
// then the frame itself.
void DestroyFrameTree(MeshFrame* f, AllocateHierarchy* alloc) {
  while (f) {
    MeshFrame* next = f->sibling;
    DestroyFrameTree(f->firstChild, alloc);
    for (MeshContainerBase* c = f->meshContainer; c;) {
      MeshContainerBase* n = c->next;
      alloc->DestroyMeshContainer(c);
      c = n;
    }
    alloc->DestroyFrame(f);
    f = next;
  }
}

MeshFrame* FindFrame(MeshFrame* f, const char* name) {
  // A null name finds nothing, and frames without a name are skipped.
  if (!name) return nullptr;
  for (; f; f = f->sibling) {
    if (f->name && strcmp(f->name, name) == 0) return f;
    if (MeshFrame* r = FindFrame(f->firstChild, name)) return r;
  }
  return nullptr;
}

}  // namespace plat
