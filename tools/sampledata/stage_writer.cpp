#include "tools/sampledata/stage_writer.h"

#include "tools/sampledata/le_writer.h"

namespace sampledata {

std::string WriteStageFile(const StageDesc& d) {
  std::string o;
  PutZeros(&o, 32);
  PutText(&o, d.MainModelPath, 260);
  PutText(&o, d.CollisionModelPath, 260);
  PutText(&o, d.SecondModelPath, 260);
  PutZeros(&o, 2 + 2 + 4 + 2 + 2);  // run-time slots, reserved, scene
  PutU32(&o, d.CollisionFlag);
  PutU8(&o, uint8_t(d.Objects.size()));
  PutZeros(&o, 3 + 4);  // padding, object table
  for (const StageObjectDesc& ob : d.Objects) {
    PutText(&o, ob.Path, 260);
    PutU8(&o, ob.Kind);
    PutZeros(&o, 1 + 2);  // padding, slot
    PutVec3(&o, ob.Position);
    PutVec3(&o, ob.Rotation);
    PutU32(&o, ob.BlendMode);
    PutU32(&o, ob.Colour);
    PutZeros(&o, 8);  // texture offsets
    PutF32(&o, ob.ScrollSpeed[0]);
    PutF32(&o, ob.ScrollSpeed[1]);
    PutZeros(&o, 4);  // timer
    PutF32(&o, ob.Period);
    PutU32(&o, ob.Visible);
  }
  PutVec3(&o, d.HalfExtents);
  PutU32(&o, d.FogColour);
  PutF32(&o, d.FogStart);
  PutF32(&o, d.FogEnd);
  PutZeros(&o, 8);
  PutF32(&o, d.ShaderFogStart);
  PutF32(&o, d.ShaderFogEnd);
  PutZeros(&o, 4);
  PutVec3(&o, d.LightDirection);
  PutU32(&o, d.LightDiffuse);
  PutU32(&o, d.LightSpecular);
  PutU32(&o, d.LightAmbient);
  for (const auto& p : d.SpawnPositions) PutVec3(&o, p);
  for (const auto& r : d.SpawnRotations) PutVec3(&o, r);
  return o;
}

}  // namespace sampledata
