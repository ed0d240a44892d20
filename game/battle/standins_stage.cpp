// STAND-IN (branch stage): the stage record's constructor belongs to the stage file code of
// the formats branch; this copy only lets the stage's own code and tests link until that
// lands. Remove it at merge.
#include <cstring>

#include "game/battle/stage.h"

__attribute__((weak)) CStage::CStage()
    : MainModelSlot(kNoStageSlot), Reserved2(0), Scene(nullptr), CollisionSlot(kNoStageSlot),
      SecondModelSlot(kNoStageSlot), CollisionFlag(0), ObjectCount(0), Objects(nullptr), Loaded(0),
      FogColour(0), FogStart(0), FogEnd(0), FogReserved(0), ShaderFogReserved(0), ShaderFogStart(-1),
      ShaderFogEnd(0), ShaderFogReserved2(0), LightDiffuse(0), LightSpecular(0), LightAmbient(0), ShakePhase(0),
      ShakeAmplitude(0), ShakeEnabled(0), Clock(0), CollisionVertices{}, CollisionTriangles{} {
  memset(Reserved, 0, sizeof Reserved);
  memset(MainModelPath, 0, sizeof MainModelPath);
  memset(CollisionModelPath, 0, sizeof CollisionModelPath);
  memset(SecondModelPath, 0, sizeof SecondModelPath);
}
