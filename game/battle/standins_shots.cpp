// STAND-IN of the shots branch: the shot operations of the hit, drawing and stage modules,
// which land with their own issues. Weak, so the real ones replace them at link time; the
// lead removes this file when they are all in.
#include "game/battle/shot.h"

#define WEAK __attribute__((weak))

WEAK bool CShot::HitChara(CChara*) { return false; }
WEAK bool CShot::TestHitChara(CChara*, int) { return false; }
WEAK void CShot::ApplyToCharaMotion(CChara*) {}
WEAK void CShot::Draw() {}
WEAK void CShot::AddThreat(const CameraRig*, CChara*, float*, uint8_t*) {}
// Shots move in the stage pass: without it they would stand still.
WEAK void CShot::HitStage(CStage*) {
  if (FollowOwner()) return;
  if (Type.Kind != kShotBeam) Position += Step;
}
WEAK int CShot::HitShot(CShot*, bool) { return 0; }
WEAK bool CShot::TestHitShot(CShot*, CVector3*) { return false; }
WEAK bool CShot::HitShotByModel(CShot*, bool) { return false; }
WEAK void DrawShots() {}
WEAK void DrawThreatArrows(const CameraRig*, int32_t, int32_t, int32_t, int32_t, CChara*, CChara**, uint8_t,
                           uint16_t) {}
WEAK void DrawShotRadarMarks(CChara*, float, float, float) {}
