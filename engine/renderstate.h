// Render states, lights, projection and fog: the small set of named configurations the
// drawing code switches between, and the values the device recovery applies again.
// Main thread, or a loading thread inside the loader lock.
#pragma once

#include <cstdint>

#include "engine/math.h"

struct LightEntry {
  CVector3 position;
  float range;
  CVector3 direction;  // normalised
  uint8_t type;        // 3 directional
  uint32_t diffuse, specular, ambient;  // ARGB
  uint8_t enabled;
};

struct ViewInfo {
  float fov;  // degrees
  float aspect;
  float nearPlane, farPlane;
  CMatrix projection;
  uint32_t x, y, width, height;  // viewport, pixels
};

struct FogParams {
  uint32_t color;  // ARGB
  float start, end;
  uint32_t enabled;
};

// Blend modes 0..6; see SetBlendMode.
enum BlendMode : uint32_t {
  kBlendOpaque = 0,
  kBlendAlpha = 1,
  kBlendAddAlpha = 2,
  kBlendSubtractAlpha = 3,
  kBlendAdd = 4,
  kBlendBrighten = 5,
  kBlendInvert = 6,
  kBlendModeCount = 7
};

extern uint32_t g_BlendMode;
extern uint32_t g_Ambient;
extern LightEntry* g_Lights;
extern uint8_t g_LightCount;
extern ViewInfo g_ViewInfo;
extern FogParams g_Fog;
extern uint32_t g_SkinningMethod;
// The user shader slot of skinning method 4 (the shader table belongs to the effect module).
extern int32_t g_SkinShader;

void SetRenderState(uint32_t state, uint32_t value);
void Begin2D();
void Begin3D();
// Selecting the current mode again sends nothing; a mode above 6 is recorded only.
void SetBlendMode(uint32_t mode);
uint32_t GetBlendMode();
// Defines and enables directional light `index` (growing the table); a null direction
// means (0, -0.8, 0.6). Colours are ARGB.
void SetDirectionalLight(float range, const CVector3* direction, uint32_t diffuse,
                         uint32_t specular, uint32_t ambient, uint32_t index);
LightEntry* GetLight(uint32_t index);
uint8_t GetLightCount();
// fovDegrees whole degrees; aspect < 0: client width / height; rightHanded 1 selects the
// right-handed form.
void SetPerspective(int32_t fovDegrees, float aspect, float nearPlane, float farPlane,
                    int32_t rightHanded);
// Width or height 0 means the back buffer's; false when the device refuses the viewport.
bool SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
void SetFog(uint32_t color, float start, float end);
void SetSkinningMethod(uint32_t method);
void SelectSkinShader(int32_t n);
void SetWorldMatrix(const CMatrix* matrix);
ViewInfo* GetViewInfo();
void GetProjectionMatrix(CMatrix* out);
FogParams* GetFog();

// For the device (graphics.cpp): the default render states of creation and reset, the
// reapplication after a reset, and the release of the light table at shutdown.
void ApplyDefaultRenderStates();
void ReapplyViewAfterReset();
void ClearFog();
void FreeLights();
