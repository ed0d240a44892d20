// The dmf model object: loading, device buffers, attached objects and drawing.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/camera.h"
#include "engine/dmfmodel.h"
#include "engine/effect.h"
#include "engine/graphics.h"
#include "engine/mesh.h"
#include "engine/meshslots.h"
#include "engine/shaders.h"
#include "engine/texture.h"
#include "engine/texture_slots.h"
#include "engine/pack.h"
#include "engine/renderstate.h"
#include "engine/textreader.h"
#include "platform/gfx/gfx.h"
#include "platform/os/os.h"

namespace {

// Each channel is scaled by 255 and truncated to its low byte. The input is r, g, b, a and the
// output is ARGB, so (1, 0.5, 0, 1) gives 0xFFFF7F00.
uint32_t PackColour(const float* c) {
  auto ch = [](float v) { return uint32_t(int32_t(v * 255.0f)) & 0xFF; };
  return ch(c[3]) << 24 | ch(c[0]) << 16 | ch(c[1]) << 8 | ch(c[2]);
}

// The device vertex in the order the format bits give: position, blend weights, bone
// indices, normal, colour, texture coordinates. Tangent and the O value are not sent.
uint32_t FvfFor(uint32_t format, uint32_t* weights) {
  // The weight count is the masked field divided by 0x10, so a masked value of 0x30 gives 3
  // weights. Counts above 4 become 0.
  uint32_t w = (format & kDmfWeightMask) / 0x10;
  if (w > 4) w = 0;
  *weights = w;
  // Bone indices take one more blend slot. For example, 3 weights plus indices select XyzB4, and 4
  // weights plus indices select XyzB5, the last table entry.
  uint32_t betas = w + ((format & kDmfIndices) ? 1 : 0);
  static const uint32_t kPositions[] = {plat::gfx::kFvfXyz, plat::gfx::kFvfXyzB1, plat::gfx::kFvfXyzB2,
                                        plat::gfx::kFvfXyzB3, plat::gfx::kFvfXyzB4, plat::gfx::kFvfXyzB5};
  uint32_t fvf = kPositions[betas];
  // The last blend slot is then read as four unsigned bytes instead of a float.
  if (format & kDmfIndices) fvf |= plat::gfx::kFvfLastBetaUByte4;
  if (format & kDmfNormal) fvf |= plat::gfx::kFvfNormal;
  if (format & kDmfColour) fvf |= plat::gfx::kFvfDiffuse;
  if (format & kDmfUV) fvf |= plat::gfx::kFvfTex1;
  return fvf;
}

uint32_t Argb(const CPlacement& s) { return PackColour(s.colour); }

void DeleteObject(uint8_t kind, void* object) {
  // An unknown kind deletes nothing.
  if (kind == kDmfObjectTexture) delete static_cast<CTexture*>(object);
  else if (kind == kDmfObjectMesh) delete static_cast<CXMesh*>(object);
  else if (kind == kDmfObjectEffect) delete static_cast<CEffectInstance*>(object);
}

// A material's own texture, from a loose file; a missing one leaves the part untextured.
CTexture* LoadPartTexture(const char* path) {
  // The file is checked first, so a missing one yields null without a load attempt. A texture
  // whose load fails is deleted.
  if (!plat::FileExists(path)) return nullptr;
  CTexture* t = new CTexture;
  if (!t->LoadFromFile(path)) {
    delete t;
    return nullptr;
  }
  return t;
}

// Each subset through built-in shader 0, its material tinted by the sampled colour.
bool DrawMeshShaded(CXMesh* mesh, const CMatrix* world, const float* colour) {
  ShaderEffect* fx = GetBuiltinShader(0);
  if (!fx) {
    // Without the built-in shader, the whole mesh is drawn in one colour packed from the same
    // RGBA.
    mesh->DrawColor(world, PackColour(colour));
    return true;
  }
  plat::gfx::Matrix w;
  memcpy(&w, world, sizeof w);
  plat::gfx::SetMatrix(fx, "g_WorldMatrix", w);
  const DeviceInfo* info = GetGraphicsDeviceInfo();
  // When the low 16 bits of either shader version are below 0x101, the fixed-function material and
  // stage-0 texture are also set per subset. Missing device info counts as new enough.
  bool oldShaders = info && ((info->vertexShaderVersion & 0xFFFF) < 0x101 || (info->pixelShaderVersion & 0xFFFF) < 0x101);
  for (uint32_t i = 0; i < mesh->GetMaterialCount(); ++i) {
    const plat::MeshMaterial* m = mesh->GetMaterial(i);
    float diffuse[4];
    // The material's diffuse is multiplied by the sampled colour channel by channel, so a colour
    // alpha of 0.5 halves the subset's alpha.
    for (int c = 0; c < 4; ++c) diffuse[c] = m->diffuse[c] * colour[c];
    plat::gfx::Texture* tex = mesh->GetSubsetTexture(i);
    if (oldShaders) {
      plat::gfx::Material mat;
      mat.diffuse = {diffuse[0], diffuse[1], diffuse[2], diffuse[3]};
      mat.ambient = mat.diffuse;
      mat.specular = {m->specular[0], m->specular[1], m->specular[2], m->specular[3]};
      mat.emissive = {m->emissive[0], m->emissive[1], m->emissive[2], m->emissive[3]};
      mat.power = m->power;
      plat::gfx::SetMaterial(mat);
      plat::gfx::SetTexture(0, tex);
    }
    plat::gfx::SetVector(fx, "g_MaterialDiffuse", diffuse);
    plat::gfx::SetVector(fx, "g_MaterialEmissive", m->emissive);
    if (tex) plat::gfx::SetTextureParam(fx, "g_Texture", tex);
    // The technique is chosen per subset by whether that subset has a texture.
    plat::gfx::SetTechnique(fx, tex ? "Fog_Version_11" : "NonTexture_Fog_Version_11");
    uint32_t passes = 0;
    plat::gfx::Begin(fx, &passes, 0);
    for (uint32_t p = 0; p < passes; ++p) {
      plat::gfx::BeginPass(fx, p);
      mesh->DrawSubset(i);
      plat::gfx::EndPass(fx);
    }
    plat::gfx::End(fx);
  }
  return true;
}

}  // namespace

CDmfModel::~CDmfModel() { Release(); }

bool CDmfModel::Parse(const char* text, int size) {
  // A failed parse clears whatever was partly read, leaving the model empty.
  if (!ParseDmf(text, size, this)) {
    ReleaseData();
    return false;
  }
  return true;
}

bool CDmfModel::LoadFromFile(const char* path) {
  std::string bytes;
  if (!path || !plat::ReadWholeFile(path, &bytes)) return false;
  // Read as text: CR LF becomes LF, as the loose-file reader of the tokenizer does.
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i)
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
  // The length is passed, so the text needs no terminator.
  return Parse(text.data(), int(text.size()));
}

bool CDmfModel::LoadFromPack(CPackFile* pack, const char* entryName) {
  if (!pack || !entryName) return false;
  const PackEntry* entry = pack->FindEntry(entryName);
  if (!entry) return false;
  uint8_t* bytes = pack->ReadEntry(entry);
  if (!bytes) return false;
  // The parser gets its length from entry->size, and the buffer from ReadEntry is freed with free
  // afterwards.
  bool ok = Parse(reinterpret_cast<const char*>(bytes), int(entry->size));
  free(bytes);
  return ok;
}

bool CDmfModel::SampleTrack(const DmfPlacement* placement, float t, CPlacement* out) {
  return SampleDmfTrack(placement, t, out);
}

void CDmfModel::DropObjects(int count) {
  // A negative count drops every attached object; otherwise only the first count entries are
  // dropped.
  size_t n = count < 0 ? attached_.size() : std::min(attached_.size(), size_t(count));
  for (size_t i = 0; i < n; ++i) {
    DmfAttachedObject& a = attached_[i];
    if (!a.object) continue;
    // Effect instances are created per model, so they are always deleted. Other kinds are only
    // deleted when they came from no slot (0xFFFF); objects taken from a slot are just forgotten.
    if (a.kind == kDmfObjectEffect) {
      delete static_cast<CEffectInstance*>(a.object);
    } else if (a.slot == 0xFFFF) {
      DeleteObject(a.kind, a.object);
    }
    a.object = nullptr;
  }
}

bool CDmfModel::ResolveObjects(char* message, int* outIndex, int count) {
  DropObjects(count);
  // One entry per model object, each starting as kind None, slot 0xFFFF and no object.
  attached_.assign(objects.size(), DmfAttachedObject{kDmfObjectNone, 0xFFFF, nullptr});
  for (size_t i = 0; i < objects.size(); ++i) {
    const std::string& name = objects[i].name;
    if (name.empty()) continue;
    // The extension is whatever follows the last dot and is compared case-sensitively, apart from
    // x and X. A name without a dot or with another extension stays kind None.
    size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    DmfAttachedObject& a = attached_[i];
    int slot = -1;
    if (ext == "bmp" || ext == "jpg" || ext == "png" || ext == "dds") {
      a.kind = kDmfObjectTexture;
      slot = FindTexture(name.c_str());
      if (slot >= 0) a.object = GetTexture(uint16_t(slot));
    } else if (ext == "x" || ext == "X") {
      a.kind = kDmfObjectMesh;
      slot = FindXMesh(name.c_str());
      if (slot >= 0) a.object = GetXMesh(uint16_t(slot));
    } else if (ext == "efc") {
      a.kind = kDmfObjectEffect;
      slot = FindEffect(name.c_str());
      if (slot >= 0)
        if (CEffectDefinition* def = GetEffectDefinition(uint16_t(slot))) a.object = def->CreateInstance(nullptr, nullptr, 0);
    } else {
      continue;
    }
    // A failed lookup returns -1, which narrows to 0xFFFF, the no-slot marker.
    a.slot = uint16_t(slot);
    // This is only reported when a message buffer is given. CreateBuffers passes null, so there a
    // missing object is skipped and the loop goes on. %.200s bounds the name's length in the
    // message.
    if (a.slot == 0xFFFF && message) {
      sprintf(message, "オブジェクト素材[%.200s]が見つかりません", name.c_str());
      if (outIndex) *outIndex = int(i);
      return false;
    }
  }
  return true;
}

bool CDmfModel::CreateBuffers() {
  // Draw list.
  for (DmfDrawPart& p : drawList_) delete p.texture;
  drawList_.clear();
  // first sums the face counts, so each part's firstFace is its offset into the shared index
  // buffer: materials of 4 and 6 faces start at 0 and 4.
  uint32_t first = 0;
  for (const DmfMaterial& m : materials) {
    DmfDrawPart p{};
    p.firstFace = first;
    p.faceCount = uint32_t(m.faces.size());
    first += p.faceCount;
    memcpy(p.diffuse, m.diffuse, sizeof p.diffuse);
    // Ambient is copied from the material's diffuse colour.
    memcpy(p.ambient, m.diffuse, sizeof p.ambient);
    memcpy(p.specular, m.specular, sizeof p.specular);
    memcpy(p.emissive, m.emissive, sizeof p.emissive);
    p.power = m.power;
    p.blendMode = m.blendMode;
    if (!m.textureName.empty()) {
      p.texture = LoadPartTexture(m.textureName.c_str());
    }
    drawList_.push_back(p);
  }
  ResolveObjects(nullptr, nullptr, -1);

  // Faces go to 16-bit indices: a model with more vertices, or a face naming a vertex it
  // does not have or holding fewer than three, cannot be drawn and is refused.
  if (vertices.size() > 65536) return false;
  for (const DmfMaterial& m : materials)
    for (const DmfFace& f : m.faces) {
      if (f.indices.size() < 3) return false;
      // Only the first three indices of a face are checked and written; any further ones are
      // ignored.
      for (int k = 0; k < 3; ++k)
        if (f.indices[k] < 0 || size_t(f.indices[k]) >= vertices.size()) return false;
    }

  // The old buffer is released before the rebuild so that calling CreateBuffers again does not
  // leak it.
  if (vertexBuffer_) plat::gfx::ReleaseVertexBuffer(vertexBuffer_);
  vertexBuffer_ = nullptr;
  uint32_t weights = 0;
  fvf_ = FvfFor(vertexFormat, &weights);
  // The stride comes from the FVF, and the bytes written below must follow it field by field.
  vertexStride = plat::gfx::FvfSize(fvf_);
  if (!vertices.empty()) {
    vertexBuffer_ = plat::gfx::CreateVertexBuffer(uint32_t(vertexStride * vertices.size()), 0, fvf_, plat::gfx::kPoolManaged);
    if (!vertexBuffer_) return false;
    auto* out = static_cast<uint8_t*>(plat::gfx::LockVertexBuffer(vertexBuffer_, 0, 0, 0));
    if (!out) return false;
    for (const DmfVertex& v : vertices) {
      uint8_t* p = out;
      // Fields are packed in FVF order. For example, 2 weights, indices, normal and UV give 12 + 8
      // + 4 + 12 + 8 = 44 bytes.
      memcpy(p, &v.position, 12);
      p += 12;
      memcpy(p, v.weights, weights * 4);
      p += weights * 4;
      if (vertexFormat & kDmfIndices) {
        memcpy(p, v.boneIndices, 4);
        p += 4;
      }
      if (vertexFormat & kDmfNormal) {
        memcpy(p, &v.normal, 12);
        p += 12;
      }
      if (vertexFormat & kDmfColour) {
        uint32_t c = PackColour(v.colour);
        memcpy(p, &c, 4);
        p += 4;
      }
      if (vertexFormat & kDmfUV) {
        memcpy(p, &v.u, 4);
        memcpy(p + 4, &v.v, 4);
      }
      // Each vertex starts one stride after the previous one, whatever the bytes actually written.
      out += vertexStride;
    }
    plat::gfx::UnlockVertexBuffer(vertexBuffer_);
  }

  if (indexBuffer_) plat::gfx::ReleaseIndexBuffer(indexBuffer_);
  indexBuffer_ = nullptr;
  if (first > 0) {
    // Each face takes three 2-byte indices, so 100 faces need 600 bytes.
    indexBuffer_ = plat::gfx::CreateIndexBuffer(first * 6, 0, plat::gfx::kFmtIndex16, plat::gfx::kPoolManaged);
    if (!indexBuffer_) return false;
    auto* idx = static_cast<uint16_t*>(plat::gfx::LockIndexBuffer(indexBuffer_, 0, 0, 0));
    if (!idx) return false;
    for (const DmfMaterial& m : materials)
      for (const DmfFace& f : m.faces)
        for (int k = 0; k < 3; ++k) *idx++ = uint16_t(f.indices[k]);
    plat::gfx::UnlockIndexBuffer(indexBuffer_);
  }
  // One default-constructed palette matrix per bone.
  bonePalette_.assign(bones.size(), CMatrix());
  return true;
}

// Scale, then rotation, then translation. Billboard modes 1, 2 and 3 multiply onto the rotation
// the inverse view, the camera's billboard matrix or its yaw matrix; any other value keeps the
// sampled rotation.
CMatrix CDmfModel::ObjectMatrix(const CPlacement& s, int32_t billboard) const {
  CMatrix t, r, sc;
  t.SetTranslation(&s.position);
  r.SetRotationZXY(s.angles);
  sc.SetScaling(&s.scale);
  // Without a camera the rotation stays as sampled.
  if (CCamera* cam = GetCurrentCamera()) {
    CMatrix f;
    if (billboard == 1) {
      cam->GetInverseView(&f);
      r = r * f;
    } else if (billboard == 2) {
      r = r * *cam->GetBillboardMatrix();
    } else if (billboard == 3) {
      cam->GetYawMatrix(&f);
      r = r * f;
    }
  }
  return sc * r * t;
}

bool CDmfModel::DrawObjectTexture(const CMatrix& world, const DmfPlacement& p, float seconds, CTexture* texture) {
  if (!texture) return false;
  CPlacement s{};
  // Tracks are keyed in key units: with a keyRate of 30, 2 s samples key 60.
  SampleTrack(&p, seconds * float(keyRate), &s);
  CMatrix m;
  if (p.billboard != 0) {
    // Turned by the world's rotation, then moved by its translation alone, so that the
    // picture keeps facing the camera whatever the world's rotation.
    CMatrix rot = world;
    rot.m[3][0] = rot.m[3][1] = rot.m[3][2] = 0;
    rot.m[3][3] = 1;
    s.position.TransformSelf(rot);
    CMatrix move;
    move.SetTranslationf(world.m[3][0], world.m[3][1], world.m[3][2]);
    m = ObjectMatrix(s, p.billboard) * move;
  } else {
    m = ObjectMatrix(s, 0) * world;
  }
  // The blend mode is only changed when the placement asks for a non-zero mode that is not already
  // set. Draw restores the mode it found on entry.
  if (p.blendMode != 0 && uint32_t(p.blendMode) != GetBlendMode()) SetBlendMode(uint32_t(p.blendMode));
  return texture->DrawBillboard(&m, nullptr, Argb(s));
}

bool CDmfModel::DrawObjectMesh(const CMatrix& world, const DmfPlacement& p, float seconds, void* mesh) {
  if (!mesh) return false;
  CPlacement s{};
  SampleTrack(&p, seconds * float(keyRate), &s);
  // Unlike textures, a mesh's object matrix, billboard mode included, is followed by the whole
  // world matrix.
  CMatrix m = ObjectMatrix(s, p.billboard) * world;
  if (p.blendMode != 0 && uint32_t(p.blendMode) != GetBlendMode()) SetBlendMode(uint32_t(p.blendMode));
  return DrawMeshShaded(static_cast<CXMesh*>(mesh), &m, s.colour);
}

bool CDmfModel::DrawObjectEffect(const CMatrix& world, const DmfPlacement& p, float seconds, CEffectInstance* fx) {
  if (!fx) return false;
  CPlacement s{};
  SampleTrack(&p, seconds * float(keyRate), &s);
  // Only the position goes through the world matrix; the angles are passed as sampled.
  CVector3 pos = s.position;
  pos.TransformSelf(world);
  fx->SetPosition(pos);
  fx->SetDirection(s.angles);
  // The effect's time is plain seconds, not scaled by keyRate.
  fx->SetTimeWrapped(seconds);
  fx->UpdateElements();
  fx->Draw();
  return true;
}

bool CDmfModel::Draw(const CMatrix& world, float seconds) {
  // The mode in force on entry is restored at the end, whatever the parts and objects set.
  uint32_t remembered = GetBlendMode();
  SetWorldMatrix(&world);
  if (vertexBuffer_ && indexBuffer_) {
    plat::gfx::SetFvf(fvf_);
    plat::gfx::SetStreamSource(vertexBuffer_, 0, vertexStride);
    plat::gfx::SetIndices(indexBuffer_);
    for (const DmfDrawPart& part : drawList_) {
      if (!part.faceCount) continue;
      plat::gfx::Material mat;
      mat.diffuse = {part.diffuse[0], part.diffuse[1], part.diffuse[2], part.diffuse[3]};
      mat.ambient = {part.ambient[0], part.ambient[1], part.ambient[2], part.ambient[3]};
      mat.specular = {part.specular[0], part.specular[1], part.specular[2], part.specular[3]};
      mat.emissive = {part.emissive[0], part.emissive[1], part.emissive[2], part.emissive[3]};
      mat.power = part.power;
      plat::gfx::SetMaterial(mat);
      plat::gfx::SetTexture(0, part.texture ? part.texture->GetD3DTexture() : nullptr);
      if (part.blendMode != 0 && uint32_t(part.blendMode) != GetBlendMode()) SetBlendMode(uint32_t(part.blendMode));
      // Each part draws faceCount triangles starting at index firstFace * 3, over the full vertex
      // range.
      plat::gfx::DrawIndexedPrimitive(plat::gfx::kPtTriangleList, 0, 0, uint32_t(vertices.size()), part.firstFace * 3,
                                      part.faceCount);
    }
  }
  // Bounded by both sizes, so only entries present in both lists are drawn.
  for (size_t k = 0; k < attached_.size() && k < objects.size(); ++k) {
    const DmfAttachedObject& a = attached_[k];
    if (!a.object) continue;
    // Each placement draws the object again, so one object can appear several times in a frame.
    for (const DmfPlacement& p : objects[k].placements) {
      if (a.kind == kDmfObjectTexture) DrawObjectTexture(world, p, seconds, static_cast<CTexture*>(a.object));
      else if (a.kind == kDmfObjectMesh) DrawObjectMesh(world, p, seconds, a.object);
      else if (a.kind == kDmfObjectEffect) DrawObjectEffect(world, p, seconds, static_cast<CEffectInstance*>(a.object));
    }
  }
  if (GetBlendMode() != remembered) SetBlendMode(remembered);
  return true;
}

void CDmfModel::ReleaseObjects() {
  for (DmfAttachedObject& a : attached_) {
    if (!a.object) continue;
    // Slotless objects are deleted here; objects taken from a slot are handed back through that
    // slot's release call.
    if (a.slot == 0xFFFF) {
      if (a.kind == kDmfObjectEffect) delete static_cast<CEffectInstance*>(a.object);
      else DeleteObject(a.kind, a.object);
    } else if (a.kind == kDmfObjectTexture) {
      ReleaseTexture(a.slot);
    } else if (a.kind == kDmfObjectMesh) {
      ReleaseXMesh(a.slot);
    } else if (a.kind == kDmfObjectEffect) {
      // The instance reads its definition while it goes: it is deleted before the slot.
      delete static_cast<CEffectInstance*>(a.object);
      ReleaseEffect(a.slot);
    }
    a.object = nullptr;
  }
}

void CDmfModel::ReleaseDeviceData() {
  for (DmfDrawPart& p : drawList_) delete p.texture;
  drawList_.clear();
  // DropObjects(-1) deletes effect instances and slotless objects; objects from a slot are
  // forgotten rather than released.
  DropObjects(-1);
  attached_.clear();
  bonePalette_.clear();
  if (vertexBuffer_) plat::gfx::ReleaseVertexBuffer(vertexBuffer_);
  if (indexBuffer_) plat::gfx::ReleaseIndexBuffer(indexBuffer_);
  vertexBuffer_ = nullptr;
  indexBuffer_ = nullptr;
}

// A fresh DmfModelData is assigned over the parsed part of the object; device buffers and attached
// objects are left as they are.
void CDmfModel::ReleaseData() { static_cast<DmfModelData&>(*this) = DmfModelData(); }

void CDmfModel::Release() {
  // Called by the destructor. Afterwards the object is empty and can be loaded again.
  ReleaseDeviceData();
  ReleaseData();
}
