// A character's graphics and sounds in the resource slots, and the material setters that
// the fighter's drawing uses to show texture variants and colours.
//
// Texture ownership: once loaded, the variant tables own every texture they hold, entry 0
// included (entry 0 is the texture the mesh material came with). The materials only borrow
// them, so the textures are taken off the materials before the tables free them and before
// the meshes are released.

#include <cstdlib>
#include <cstring>

#include "engine/meshslots.h"
#include "engine/meshtex.h"
#include "engine/pack.h"
#include "engine/skinmesh.h"
#include "game/fighter/chara_data.h"
#include "platform/gfx/meshhier.h"
#include "services/sound.h"

namespace {

// Character sounds are voices placed at the fighter.
constexpr uint32_t kCharaSoundFlags = 0x10;
constexpr uint8_t kCharaSoundVoices = 4;
constexpr int kBodyVariantTables = 6;
constexpr int kPartVariantTable = 6;

// The material list of a skinned mesh: its first mesh container.
SkinMeshContainer* FirstContainer(CSkinMesh* mesh) {
  if (!mesh || mesh->GetMeshContainerCount() == 0 || !mesh->GetMeshContainers()) return nullptr;
  return mesh->GetMeshContainers()[0];
}

bool LoadSkin(CPackFile* pack, const char* name, uint16_t slot) {
  return pack ? LoadSkinMeshFromPack(pack, name, slot) : LoadSkinMeshFromFile(name, slot);
}
bool LoadStatic(CPackFile* pack, const char* name, uint16_t slot) {
  return pack ? LoadXMeshFromPack(pack, name, slot) : LoadXMeshFromFile(name, slot);
}

// Entries 1.. of a table. In a pack, an entry the pack lacks stays null but a texture that
// does not create fails the load; a loose file that does not load stays null.
bool LoadVariantTextures(CPackFile* pack, VariantEntry* table, uint8_t count) {
  for (int e = 1; e < count; ++e) {
    if (!pack) {
      table[e].Texture = CreateMeshTextureFromFile(table[e].FileName);
      continue;
    }
    const PackEntry* entry = pack->FindEntry(table[e].FileName);
    if (!entry) continue;
    uint8_t* bytes = pack->ReadEntry(entry);
    table[e].Texture = bytes ? CreateMeshTextureFromMemory(bytes, entry->size) : nullptr;
    free(bytes);
    if (!table[e].Texture) return false;
  }
  return true;
}

bool OwnedBy(const CCharaData& d, const plat::gfx::Texture* t) {
  if (!t) return false;
  for (int v = 0; v < kVariantTableCount; ++v)
    for (int e = 0; d.VariantTable[v] && e < d.VariantCount[v]; ++e)
      if (d.VariantTable[v][e].Texture == t) return true;
  return false;
}

void SetColour(plat::XMaterialRecord* m, float alpha, float red, float green, float blue) {
  const float c[4] = {red, green, blue, alpha};
  std::memcpy(m->mat.diffuse, c, sizeof c);
  std::memcpy(m->mat.ambient, c, sizeof c);
}

int SetVariant(SkinMeshContainer* c, uint32_t material, const VariantEntry* table, uint8_t count,
               uint8_t entry) {
  if (!c || !c->materials || !c->textures || !table || material >= c->numMaterials) return 0;
  plat::gfx::Texture* t = nullptr;
  if (entry < count) t = table[entry].Texture ? table[entry].Texture : table[0].Texture;
  c->textures[material] = t;
  return 1;
}

// After a failed load: the textures this load created go (nothing wears them yet), and
// entry 0 lets go of the mesh's texture, which the mesh keeps owning.
void DropVariantTextures(CCharaData* d) {
  for (int v = 0; v < kVariantTableCount; ++v)
    for (int e = 0; d->VariantTable[v] && e < d->VariantCount[v]; ++e) {
      if (e > 0) ReleaseMeshTexture(d->VariantTable[v][e].Texture);
      d->VariantTable[v][e].Texture = nullptr;
    }
}

}  // namespace

int CCharaData::LoadResources(CPackFile* pack, uint16_t* skinSlot, uint16_t* meshSlot, uint16_t* soundSlot,
                              int32_t voiceVolume) {
  if (ResourcesLoaded) return 1;
  if (!skinSlot || !meshSlot || !soundSlot) return 0;

  // The body, with one attach point per hit sphere for the spheres' world positions.
  if (!LoadSkin(pack, BodyMeshFile, *skinSlot)) return 0;
  BodyMesh = int16_t(*skinSlot);
  ++*skinSlot;
  CSkinMesh* body = GetMesh();
  body->CreateAttachPoints(HitSphereCount);
  for (int i = 0; i < HitSphereCount; ++i)
    body->SetAttachPoint(HitSpheres[i].FrameName, HitSpheres[i].Radius, 0, uint32_t(i));

  // Parts are shared by name with whatever loaded them first.
  bool loadedPart0 = false;
  for (int i = 0; i < PartCount; ++i) {
    PartDef& p = Parts[i];
    int16_t slot = p.Skinned ? FindSkinMesh(p.MeshFile) : FindXMesh(p.MeshFile);
    if (slot < 0) {
      uint16_t& next = p.Skinned ? *skinSlot : *meshSlot;
      if (!(p.Skinned ? LoadSkin(pack, p.MeshFile, next) : LoadStatic(pack, p.MeshFile, next))) return 0;
      slot = int16_t(next);
      ++next;
      if (i == 0) loadedPart0 = true;
    }
    p.MeshSlot = slot;
  }

  // Variant textures. Entry 0 takes the material's own texture.
  if (SkinMeshContainer* c = FirstContainer(body)) {
    uint32_t n = c->numMaterials < kBodyVariantTables ? c->numMaterials : kBodyVariantTables;
    for (uint32_t j = 0; j < n; ++j) {
      if (!VariantTable[j]) continue;
      VariantTable[j][0].Texture = c->textures ? c->textures[j] : nullptr;
      if (!LoadVariantTextures(pack, VariantTable[j], VariantCount[j])) return DropVariantTextures(this), 0;
    }
  }
  // The first part's variants: only from a part mesh this record loaded itself, so that a
  // part mesh shared with another character never has its texture owned by two tables.
  if (PartCount && Parts[0].Skinned && loadedPart0 && VariantTable[kPartVariantTable]) {
    SkinMeshContainer* c = FirstContainer(GetSkinMesh(uint16_t(Parts[0].MeshSlot)));
    if (c && c->numMaterials && c->textures) {
      VariantTable[kPartVariantTable][0].Texture = c->textures[0];
      if (!LoadVariantTextures(pack, VariantTable[kPartVariantTable], VariantCount[kPartVariantTable]))
        return DropVariantTextures(this), 0;
    }
  }

  // Remote-unit frames: on the body first, else on the first skinned part that has it.
  for (int i = 0; i < RemoteUnitCount; ++i) {
    RemoteUnitDef& u = RemoteUnitDefs[i];
    u.Frame = nullptr;
    u.FrameMesh = nullptr;
    if (!u.FrameName[0]) continue;
    if (auto* f = plat::FindFrame(body->GetRootFrame(), u.FrameName)) {
      u.Frame = static_cast<SkinFrame*>(f);
      u.FrameMesh = body;
      UnitFramesOnBody = 1;
      continue;
    }
    for (int k = 0; k < PartCount; ++k) {
      if (!Parts[k].Skinned) continue;
      CSkinMesh* m = GetSkinMesh(uint16_t(Parts[k].MeshSlot));
      auto* f = m ? plat::FindFrame(m->GetRootFrame(), u.FrameName) : nullptr;
      if (!f) continue;
      u.Frame = static_cast<SkinFrame*>(f);
      u.FrameMesh = m;
      Parts[k].HasUnitFrames = 1;
      break;
    }
  }

  // Sounds are shared by name too.
  for (int i = 0; i < SoundCount; ++i) {
    SoundDef& s = Sounds[i];
    int slot = FindSoundByName(s.FileName);
    if (slot < 0) {
      bool ok = pack ? LoadSoundFromPack(pack, s.FileName, kCharaSoundFlags, *soundSlot, kCharaSoundVoices)
                     : LoadSound(s.FileName, kCharaSoundFlags, *soundSlot, kCharaSoundVoices);
      if (!ok) return DropVariantTextures(this), 0;
      slot = *soundSlot;
      ++*soundSlot;
    }
    s.SoundSlot = int16_t(slot);
    SetSoundVolumeOffset(uint16_t(slot), voiceVolume);
  }

  ResourcesLoaded = 1;
  return 1;
}

void CCharaData::ReleaseResources() {
  if (!ResourcesLoaded) return;
  // Take the tables' textures off the materials so that releasing the meshes frees only the
  // textures the meshes own.
  if (SkinMeshContainer* c = FirstContainer(GetMesh())) {
    for (uint32_t j = 0; c->textures && j < c->numMaterials && j < uint32_t(kVariantTableCount); ++j)
      if (OwnedBy(*this, c->textures[j])) c->textures[j] = nullptr;
  }
  for (int i = 0; i < PartCount && Parts[i].Skinned; ++i) {
    SkinMeshContainer* c = FirstContainer(GetSkinMesh(uint16_t(Parts[i].MeshSlot)));
    if (c && c->textures && c->numMaterials && OwnedBy(*this, c->textures[0])) c->textures[0] = nullptr;
  }
  for (int v = 0; v < kVariantTableCount; ++v)
    for (int e = 0; VariantTable[v] && e < VariantCount[v]; ++e) {
      ReleaseMeshTexture(VariantTable[v][e].Texture);
      VariantTable[v][e].Texture = nullptr;
    }
  if (BodyMesh >= 0 && BodyMesh != 255) ReleaseSkinMesh(uint16_t(BodyMesh));
  BodyMesh = 255;
  for (int i = 0; i < PartCount; ++i) {
    if (Parts[i].MeshSlot < 0) continue;
    if (Parts[i].Skinned) ReleaseSkinMesh(uint16_t(Parts[i].MeshSlot));
    else ReleaseXMesh(uint16_t(Parts[i].MeshSlot));
    Parts[i].MeshSlot = -1;
    Parts[i].HasUnitFrames = 0;
  }
  for (int i = 0; i < RemoteUnitCount; ++i) RemoteUnitDefs[i].Frame = nullptr, RemoteUnitDefs[i].FrameMesh = nullptr;
  UnitFramesOnBody = 0;
  for (int i = 0; i < SoundCount; ++i) {
    if (Sounds[i].SoundSlot >= 0) FreeSound(uint16_t(Sounds[i].SoundSlot));
    Sounds[i].SoundSlot = -1;
  }
  ResourcesLoaded = 0;
}

int CCharaData::SetBodyVariant(uint8_t entry, uint8_t table) {
  if (table >= kVariantTableCount) return 0;
  return SetVariant(FirstContainer(GetMesh()), table, VariantTable[table], VariantCount[table], entry);
}

int CCharaData::SetPartVariant(uint8_t part, uint8_t entry, uint8_t table) {
  if (table >= kVariantTableCount || part >= PartCount || !Parts[part].Skinned || Parts[part].MeshSlot < 0)
    return 0;
  SkinMeshContainer* c = FirstContainer(GetSkinMesh(uint16_t(Parts[part].MeshSlot)));
  return SetVariant(c, 0, VariantTable[table], VariantCount[table], entry);
}

int CCharaData::SetBodyColour(float alpha, float red, float green, float blue) {
  SkinMeshContainer* c = FirstContainer(GetMesh());
  if (!c || !c->materials) return 0;
  for (uint32_t j = 0; j < c->numMaterials; ++j) SetColour(&c->materials[j], alpha, red, green, blue);
  return 1;
}

int CCharaData::SetPartColour(uint8_t part, float alpha, float red, float green, float blue) {
  if (part >= PartCount || !Parts[part].Skinned || Parts[part].MeshSlot < 0) return 0;
  SkinMeshContainer* c = FirstContainer(GetSkinMesh(uint16_t(Parts[part].MeshSlot)));
  if (!c || !c->materials) return 0;
  for (uint32_t j = 0; j < c->numMaterials; ++j) SetColour(&c->materials[j], alpha, red, green, blue);
  return 1;
}

int CCharaData::SetMaterialAlpha(float alpha, uint8_t material) {
  SkinMeshContainer* c = FirstContainer(GetMesh());
  if (!c || !c->materials || material >= c->numMaterials) return 0;
  plat::MeshMaterial& m = c->materials[material].mat;
  m.diffuse[3] = m.ambient[3] = m.specular[3] = alpha;
  return 1;
}
