// CameraRig: the battle camera of one viewport. The scenes own one per viewport (zeroed at
// construction, nothing to free), the fighter's chase camera steers it, and the stage turns
// it into the device view with the screen shake added.
#pragma once

#include "engine/math.h"

struct CameraRig {
  CVector3 Eye;
  CVector3 GoalEye;        // where the chase camera moves the eye toward; kept inside the arena
  CVector3 LookAt;
  CVector3 GoalLookAt;
  CVector3 Direction;      // view direction
  CVector3 Up;
  CVector3 Angles;         // pitch, yaw, roll in degrees (the y component is the yaw)
};
static_assert(sizeof(CameraRig) == 7 * sizeof(CVector3), "the rig is seven vectors");
