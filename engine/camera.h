// Cameras: one look-at camera whose view the device uses, the draw queue keys its depth on,
// billboards turn towards and the HUD projects world points through. Main thread.
#pragma once

#include <cstdint>

#include "engine/math.h"

class CCamera {
 public:
  CVector3 eye;
  CVector3 target;
  CVector3 up;
  CMatrix view;
  CMatrix billboard;  // the camera's orientation as a world transform

  // Sets the device's view transform to this camera's view.
  void ApplyView() const;
  const CMatrix* GetBillboardMatrix() const { return &billboard; }
  // The camera's world transform (translation included).
  void GetInverseView(CMatrix* out) const;
  // A rotation about Y that turns +z towards the camera's horizontal viewing direction.
  void GetYawMatrix(CMatrix* out) const;
  // Window pixels of the current viewport; depth 0..1 in front of the eye. Nothing when
  // point, x or y is null. Points on the eye plane (w = 0) land far off screen with
  // depth -1, so callers that test the depth skip them.
  void WorldToScreen(const CVector3* point, float* x, float* y, float* depth = nullptr) const;
  // Normalised device coordinates; the eye plane gives (-1e6, -1e6, -1) as above.
  void WorldToNdc(const CVector3* point, float* x, float* y, float* z) const;
};

extern CCamera* g_Cameras;
extern uint8_t g_CameraCount;
extern uint8_t g_CurrentCamera;

// Only index 0 exists; other indices are ignored, as are null eye or target.
void SetCameraLookAt(uint32_t index, uint32_t makeCurrent, const CVector3* eye,
                     const CVector3* target, const CVector3* up, int32_t rightHanded);
CCamera* GetCurrentCamera();
const CMatrix* GetViewMatrix();
// For ShutdownGraphics.
void FreeCameras();
