#include "game/fighter/chara_util.h"

#include <cstdlib>

#include "game/fighter/chara.h"

// Weak, so that tests can link a scripted sequence over it.
__attribute__((weak)) int GameRandom() { return rand(); }

float AnimationRatio(float time, float length) {
  if (!(length > 0.0f)) return 1.0f;
  return time / length;
}

CVector3 GetCharaCentre(const CChara* chara) {
  CVector3 c = chara->Status.Position;
  c.y += chara->Height * 0.5f;
  return c;
}

CVector3 GetHitSpherePoint(const CChara* chara, uint8_t i) {
  if (i < chara->HitSphereCount && chara->HitSpherePositions) return chara->HitSpherePositions[i];
  return GetCharaCentre(chara);
}

CVector3 GetBonePoint(const CChara* chara, uint8_t i) {
  if (i < chara->BonePointCount && chara->Status.BonePointPositions)
    return chara->Status.BonePointPositions[i];
  return GetCharaCentre(chara);
}
