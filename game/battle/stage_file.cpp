// The stage file reader and the record's initial state.

#include <cstring>
#include <string>

#include "game/battle/stage.h"
#include "game/shell/le_bytes.h"
#include "platform/os/os.h"

namespace {

void ReadObject(LeBytes& in, StageObject* o) {
  in.Text(o->Path, sizeof o->Path);
  o->Kind = in.U8();
  in.Skip(1);
  in.Skip(2);  // slot: set by loading
  o->Slot = kNoStageSlot;
  o->Position = in.Vec3();
  o->Rotation = in.Vec3();
  o->BlendMode = in.U32();
  o->Colour = in.U32();
  in.Skip(8);  // texture offsets: set by loading
  o->TextureOffset[0] = o->TextureOffset[1] = 0;
  o->ScrollSpeed[0] = in.F32();
  o->ScrollSpeed[1] = in.F32();
  in.Skip(4);  // timer: set by loading
  o->Period = in.F32();
  o->Timer = o->Period;
  o->Visible = in.U32();
}

}  // namespace

CStage::CStage() {
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  MainModelSlot = CollisionSlot = SecondModelSlot = kNoStageSlot;
}

bool CStage::ReadFile(const char* path) {
  std::string bytes;
  if (!path || !plat::ReadWholeFile(path, &bytes)) return false;
  delete[] Objects;
  *this = CStage();
  LeBytes in(bytes.data(), bytes.size());

  // The header. The slots, the scene and the object table at 812..835 are run-time fields:
  // whatever the file holds there is never used (a scene "reference" would be dereferenced).
  in.Bytes(Reserved, sizeof Reserved);
  in.Text(MainModelPath, sizeof MainModelPath);
  in.Text(CollisionModelPath, sizeof CollisionModelPath);
  in.Text(SecondModelPath, sizeof SecondModelPath);
  in.Skip(2);
  Reserved2 = in.U16();
  in.Skip(4 + 2 + 2);
  CollisionFlag = in.U32();
  ObjectCount = in.U8();
  in.Skip(3 + 4);
  // The whole file is known from the count, so a short one is refused before anything is
  // allocated; bytes after the spawn rotations are padding another tool may have left.
  if (!in.ok() || bytes.size() < kStageHeaderSize + kStageObjectSize * ObjectCount + kStageTailSize) {
    *this = CStage();
    return false;
  }
  if (ObjectCount) {
    Objects = new StageObject[ObjectCount]();
    for (int i = 0; i < ObjectCount; ++i) ReadObject(in, &Objects[i]);
  }

  HalfExtents = in.Vec3();
  FogColour = in.U32();
  FogStart = in.F32();
  FogEnd = in.F32();
  FogReserved = in.U32();
  ShaderFogReserved = in.U32();
  ShaderFogStart = in.F32();
  ShaderFogEnd = in.F32();
  ShaderFogReserved2 = in.U32();
  LightDirection = in.Vec3();
  LightDiffuse = in.U32();
  LightSpecular = in.U32();
  LightAmbient = in.U32();
  for (CVector3& p : SpawnPositions) p = in.Vec3();
  for (CVector3& r : SpawnRotations) r = in.Vec3();
  if (!in.ok()) {  // an object path without its terminator
    delete[] Objects;
    *this = CStage();
    return false;
  }
  return true;
}
