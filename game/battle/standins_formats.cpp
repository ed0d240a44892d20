// STAND-IN (branch formats): the stage's resources, update and drawing belong to the stage
// code; these let the stage table build and be tested until it lands. Remove at merge.

#include "game/battle/stage.h"

bool CStage::LoadResources(CPackFile*, uint16_t*, uint16_t*, uint16_t*, uint32_t shakeEnabled) {
  if (Loaded) return true;
  ShakeEnabled = shakeEnabled;
  Loaded = 1;
  return true;
}

void CStage::ReleaseResources() { Loaded = 0; }

void CStage::Release() {
  ReleaseResources();
  delete[] Objects;
  Objects = nullptr;
  ObjectCount = 0;
}
