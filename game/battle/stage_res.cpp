// A stage's resources: the models, collision arrays and objects of a .x stage, or the dmf
// scene and the files its object list names, in the numbered slots; the fog and light of the
// file; and their release.
//
// The stage remembers which slots its own load filled. With a pack, an object whose file is
// already loaded (a preloaded mesh, or a file two objects share) reuses that slot; such a
// slot belongs to whoever loaded it, so the release leaves it alone. A load that fails half
// way gives back everything that call made, so the next try starts clean.
#include <cstring>

#include "engine/dmfmodel.h"
#include "engine/effect.h"
#include "engine/mesh.h"
#include "engine/meshslots.h"
#include "engine/pack.h"
#include "engine/renderstate.h"
#include "engine/texture_slots.h"
#include "game/battle/stage.h"

namespace {

// The text after the last dot; empty without a dot.
const char* Extension(const char* path) {
  const char* dot = strrchr(path, '.');
  return dot ? dot + 1 : "";
}

bool IsTextureExtension(const char* ext) {
  return !strcmp(ext, "bmp") || !strcmp(ext, "jpg") || !strcmp(ext, "png") || !strcmp(ext, "dds");
}

const char* const kEffectFolder = "Effect\\";

bool LoadMesh(CPackFile* pack, const char* path, uint16_t slot) {
  return pack ? LoadXMeshFromPack(pack, path, slot) : LoadXMeshFromFile(path, slot);
}
bool LoadTexture(CPackFile* pack, const char* path, uint16_t slot) {
  return pack ? LoadTextureFromPack(pack, path, slot) : LoadTextureFromFile(path, slot);
}
bool LoadEffect(CPackFile* pack, const char* path, uint16_t slot) {
  return pack ? LoadEffectFromPack(path, slot, true, kEffectFolder, pack)
              : LoadEffectFromFile(path, slot, true, kEffectFolder);
}

void ReleaseSlot(const StageFilledSlot& s) {
  switch (s.Kind) {
    case kStageSlotTexture: ReleaseTexture(s.Slot); break;
    case kStageSlotMesh: ReleaseXMesh(s.Slot); break;
    case kStageSlotEffect: ReleaseEffect(s.Slot); break;
  }
}

}  // namespace

uint16_t CStage::TakeSlot(uint8_t kind, uint16_t* counter) {
  uint16_t slot = (*counter)++;
  if (FilledSlotCount == FilledSlotCapacity) {
    uint32_t grown = FilledSlotCapacity ? 2 * FilledSlotCapacity : 16;
    StageFilledSlot* list = new StageFilledSlot[grown];
    for (uint32_t i = 0; i < FilledSlotCount; ++i) list[i] = FilledSlots[i];
    delete[] FilledSlots;
    FilledSlots = list;
    FilledSlotCapacity = grown;
  }
  FilledSlots[FilledSlotCount++] = {kind, slot};
  return slot;
}

// Loads a resource named by the stage (an object's file, or a name of the dmf object list)
// into the next slot of its kind, or with a pack reuses the slot that already holds that
// path. *slot gets the slot; false when the load failed.
bool CStage::LoadShared(CPackFile* pack, uint8_t kind, const char* path, uint16_t* textureSlot,
                        uint16_t* meshSlot, uint16_t* effectSlot, uint16_t* slot) {
  if (pack) {
    int found = kind == kStageSlotTexture ? FindTexture(path)
                : kind == kStageSlotMesh  ? FindXMesh(path)
                                          : FindEffect(path);
    if (found >= 0) {
      *slot = uint16_t(found);
      return true;
    }
  }
  switch (kind) {
    case kStageSlotTexture: *slot = TakeSlot(kind, textureSlot); return LoadTexture(pack, path, *slot);
    case kStageSlotMesh: *slot = TakeSlot(kind, meshSlot); return LoadMesh(pack, path, *slot);
    default: *slot = TakeSlot(kind, effectSlot); return LoadEffect(pack, path, *slot);
  }
}

bool CStage::LoadResources(CPackFile* pack, uint16_t* textureSlot, uint16_t* meshSlot, uint16_t* effectSlot,
                           uint32_t shakeEnabled) {
  if (Loaded) return true;
  if (!textureSlot || !meshSlot || !effectSlot) return false;
  FilledSlotCount = 0;
  bool ok = strcmp(Extension(MainModelPath), "dmf") == 0
                ? LoadScene(pack, textureSlot, meshSlot, effectSlot)
                : LoadMeshStage(pack, textureSlot, meshSlot, effectSlot);
  if (!ok) {
    DiscardResources();
    return false;
  }
  SetFog(FogColour, FogStart, FogEnd);
  SetDirectionalLight(1000.0f, &LightDirection, LightDiffuse, LightSpecular, LightAmbient, 0);
  ShakeAmplitude = 0;
  Clock = 0;
  ShakePhase = 0;
  ShakeEnabled = shakeEnabled;
  Loaded = 1;
  return true;
}

bool CStage::LoadMeshStage(CPackFile* pack, uint16_t* textureSlot, uint16_t* meshSlot, uint16_t* effectSlot) {
  MainModelSlot = TakeSlot(kStageSlotMesh, meshSlot);
  if (!LoadMesh(pack, MainModelPath, MainModelSlot)) return false;

  CollisionSlot = kNoStageSlot;
  if (CollisionFlag) {
    CollisionSlot = TakeSlot(kStageSlotMesh, meshSlot);
    if (!LoadMesh(pack, CollisionModelPath, CollisionSlot)) return false;
    CXMesh* mesh = GetXMesh(CollisionSlot);
    if (!mesh || !mesh->CopyPositions(&CollisionVertices) || !mesh->CopyIndices(&CollisionTriangles)) return false;
  }

  SecondModelSlot = kNoStageSlot;
  if (SecondModelPath[0]) {
    SecondModelSlot = TakeSlot(kStageSlotMesh, meshSlot);
    if (!LoadMesh(pack, SecondModelPath, SecondModelSlot)) return false;
  }

  for (uint32_t i = 0; i < ObjectCount && Objects; ++i) {
    StageObject& o = Objects[i];
    uint8_t kind;
    switch (o.Kind) {
      case kStageObjectMesh:
      case kStageObjectSpinner: kind = kStageSlotMesh; break;
      case kStageObjectEmitter: kind = kStageSlotEffect; break;
      case kStageObjectQuad:
      case kStageObjectSun: kind = kStageSlotTexture; break;
      default: kind = kStageSlotNone; break;
    }
    if (kind != kStageSlotNone && !LoadShared(pack, kind, o.Path, textureSlot, meshSlot, effectSlot, &o.Slot))
      return false;
    o.TextureOffset[0] = o.TextureOffset[1] = 0;
    o.Timer = o.Period;
  }
  return true;
}

bool CStage::LoadScene(CPackFile* pack, uint16_t* textureSlot, uint16_t* meshSlot, uint16_t* effectSlot) {
  Scene = new CDmfModel;
  if (!(pack ? Scene->LoadFromPack(pack, MainModelPath) : Scene->LoadFromFile(MainModelPath))) return false;
  for (const DmfObjectList& entry : Scene->GetObjectList()) {
    const char* name = entry.name.c_str();
    const char* ext = Extension(name);
    uint8_t kind = IsTextureExtension(ext)                     ? kStageSlotTexture
                   : !strcmp(ext, "x") || !strcmp(ext, "X")    ? kStageSlotMesh
                   : !strcmp(ext, "efc")                       ? kStageSlotEffect
                                                               : kStageSlotNone;
    uint16_t slot;
    if (kind != kStageSlotNone && !LoadShared(pack, kind, name, textureSlot, meshSlot, effectSlot, &slot))
      return false;
  }
  return Scene->CreateBuffers();
}

// Gives back what a load made: the scene with its device data and attached objects, the
// collision arrays, and the slots this stage filled (each once; never a slot it reused).
void CStage::DiscardResources() {
  if (Scene) {
    // The attached objects that sit in slots are left by the scene's release; the slots
    // this stage filled go below, and slots it found already loaded stay with their owner.
    Scene->ReleaseDeviceData();
    Scene->ReleaseData();
    delete Scene;
    Scene = nullptr;
  }
  delete[] CollisionVertices.positions;
  CollisionVertices = MeshPositions{};
  delete[] CollisionTriangles.indices;
  CollisionTriangles = MeshIndices{};
  for (uint32_t i = 0; i < FilledSlotCount; ++i) ReleaseSlot(FilledSlots[i]);
  delete[] FilledSlots;
  FilledSlots = nullptr;
  FilledSlotCount = FilledSlotCapacity = 0;
  MainModelSlot = 0;
  CollisionSlot = kNoStageSlot;
  SecondModelSlot = kNoStageSlot;
}

void CStage::ReleaseResources() {
  if (!Loaded) return;
  DiscardResources();
  ShakePhase = 0;
  ShakeAmplitude = 0;
  Clock = 0;
  Loaded = 0;
}

void CStage::Release() {
  ReleaseResources();
  delete[] Objects;
  Objects = nullptr;
  ObjectCount = 0;
}
