#include "engine/renderstate.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/app.h"
#include "engine/graphics.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/matrix.h"

namespace gfx = plat::gfx;

uint32_t g_BlendMode = 0;
uint32_t g_Ambient = 0;
LightEntry* g_Lights = nullptr;
uint8_t g_LightCount = 0;
ViewInfo g_ViewInfo{};
FogParams g_Fog{};
uint32_t g_SkinningMethod = 0;
int32_t g_SkinShader = -1;

namespace {

struct BlendStates {
  uint32_t src, dst, op;
};
constexpr BlendStates kBlendStates[kBlendModeCount] = {
    {gfx::kBlendOne, gfx::kBlendZero, gfx::kOpAdd},
    {gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha, gfx::kOpAdd},
    {gfx::kBlendSrcAlpha, gfx::kBlendOne, gfx::kOpAdd},
    {gfx::kBlendSrcAlpha, gfx::kBlendOne, gfx::kOpRevSubtract},
    {gfx::kBlendOne, gfx::kBlendOne, gfx::kOpAdd},
    {gfx::kBlendDestColor, gfx::kBlendOne, gfx::kOpAdd},
    {gfx::kBlendInvDestColor, gfx::kBlendZero, gfx::kOpAdd},
};
static_assert(sizeof kBlendStates / sizeof kBlendStates[0] == kBlendModeCount, "one row per blend mode");

gfx::ColorValue FloatColor(uint32_t argb) {
  return {((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
          ((argb >> 24) & 0xFF) / 255.0f};
}

gfx::Matrix ToGfx(const CMatrix& m) {
  gfx::Matrix r;
  std::memcpy(r.m, m.m, sizeof r.m);
  return r;
}

}  // namespace

void SetRenderState(uint32_t state, uint32_t value) { gfx::SetRenderState(state, value); }

void Begin2D() {
  gfx::SetRenderState(gfx::kRsAmbient, 0xFFFFFFFF);
  gfx::SetRenderState(gfx::kRsZEnable, 0);
  gfx::SetRenderState(gfx::kRsZWriteEnable, 0);
  gfx::SetRenderState(gfx::kRsLighting, 0);
  gfx::SetRenderState(gfx::kRsCullMode, gfx::kCullNone);
  if (g_Fog.enabled) gfx::SetRenderState(gfx::kRsFogEnable, 0);
}

void Begin3D() {
  gfx::SetRenderState(gfx::kRsAmbient, g_Ambient);
  gfx::SetRenderState(gfx::kRsZEnable, 1);
  gfx::SetRenderState(gfx::kRsZWriteEnable, 1);
  gfx::SetRenderState(gfx::kRsLighting, 1);
  gfx::SetRenderState(gfx::kRsCullMode, gfx::kCullCcw);
  if (g_Fog.enabled) gfx::SetRenderState(gfx::kRsFogEnable, 1);
}

void SetBlendMode(uint32_t mode) {
  if (mode == g_BlendMode) return;
  if (mode < kBlendModeCount) {
    gfx::SetRenderState(gfx::kRsSrcBlend, kBlendStates[mode].src);
    gfx::SetRenderState(gfx::kRsDestBlend, kBlendStates[mode].dst);
    gfx::SetRenderState(gfx::kRsBlendOp, kBlendStates[mode].op);
  }
  g_BlendMode = mode;
}

uint32_t GetBlendMode() { return g_BlendMode; }

void SetDirectionalLight(float range, const CVector3* direction, uint32_t diffuse,
                         uint32_t specular, uint32_t ambient, uint32_t index) {
  if (index > 255) return;  // the table's count is a byte
  if (index >= g_LightCount) {
    auto* grown = static_cast<LightEntry*>(std::calloc(index + 1, sizeof(LightEntry)));
    if (!grown) return;
    if (g_Lights) std::memcpy(grown, g_Lights, g_LightCount * sizeof(LightEntry));
    std::free(g_Lights);
    g_Lights = grown;
    g_LightCount = uint8_t(index + 1);
  }
  CVector3 dir = direction ? *direction : CVector3(0.0f, -0.8f, 0.6f);
  dir = dir.Normalized();
  gfx::Light l;
  l.type = gfx::kLightDirectional;
  l.diffuse = FloatColor(diffuse);
  l.specular = FloatColor(specular);
  l.ambient = FloatColor(ambient);
  l.direction = {dir.x, dir.y, dir.z};
  l.range = range;
  gfx::SetLight(index, l);
  gfx::LightEnable(index, true);
  gfx::SetRenderState(gfx::kRsLighting, 1);
  LightEntry& e = g_Lights[index];
  e.position = CVector3(0, 0, 0);
  e.direction = dir;
  e.range = range;
  e.type = 3;
  e.diffuse = diffuse;
  e.specular = specular;
  e.ambient = ambient;
  e.enabled = 1;
}

LightEntry* GetLight(uint32_t index) { return index < g_LightCount ? &g_Lights[index] : nullptr; }
uint8_t GetLightCount() { return g_LightCount; }

void SetPerspective(int32_t fovDegrees, float aspect, float nearPlane, float farPlane,
                    int32_t rightHanded) {
  if (aspect < 0) {
    CApplication* app = GetGraphicsApplication();
    uint32_t w = app ? uint32_t(app->GetWidth()) : gfx::GetBackBufferWidth();
    uint32_t h = app ? uint32_t(app->GetHeight()) : gfx::GetBackBufferHeight();
    aspect = float(w) / float(h);
  }
  float h = float(fovDegrees) * 0.017453292f / 2.0f;
  float cot = std::cos(h) / std::sin(h);
  CMatrix m;  // all zero
  m.m[0][0] = cot / aspect;
  m.m[1][1] = cot;
  if (rightHanded == 1) {
    m.m[2][2] = farPlane / (nearPlane - farPlane);
    m.m[2][3] = -1;
    m.m[3][2] = nearPlane * farPlane / (nearPlane - farPlane);
  } else {
    m.m[2][2] = farPlane / (farPlane - nearPlane);
    m.m[2][3] = 1;
    m.m[3][2] = -nearPlane * farPlane / (farPlane - nearPlane);
  }
  g_ViewInfo.fov = float(fovDegrees);
  g_ViewInfo.aspect = aspect;
  g_ViewInfo.nearPlane = nearPlane;
  g_ViewInfo.farPlane = farPlane;
  g_ViewInfo.projection = m;
  gfx::SetTransform(gfx::kTsProjection, ToGfx(m));
}

bool SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  gfx::Viewport vp{x, y, width ? width : gfx::GetBackBufferWidth(),
                   height ? height : gfx::GetBackBufferHeight(), 0.0f, 1.0f};
  if (!gfx::SetViewport(vp)) return false;
  CApplication* app = GetGraphicsApplication();
  g_ViewInfo.x = x;
  g_ViewInfo.y = y;
  g_ViewInfo.width = width ? width : app ? uint32_t(app->GetWidth()) : vp.width;
  g_ViewInfo.height = height ? height : app ? uint32_t(app->GetHeight()) : vp.height;
  return true;
}

void SetFog(uint32_t color, float start, float end) {
  gfx::SetRenderState(gfx::kRsFogColor, color);
  gfx::SetRenderState(gfx::kRsFogStart, gfx::FloatBits(start));
  gfx::SetRenderState(gfx::kRsFogEnd, gfx::FloatBits(end));
  gfx::SetRenderState(gfx::kRsFogVertexMode, gfx::kFogLinear);
  gfx::SetRenderState(gfx::kRsFogEnable, 1);
  g_Fog.color = color;
  g_Fog.start = start;
  g_Fog.end = end;
  g_Fog.enabled = 1;
}

void SetSkinningMethod(uint32_t method) { g_SkinningMethod = method; }
void SelectSkinShader(int32_t n) { g_SkinShader = n; }

void SetWorldMatrix(const CMatrix* matrix) {
  if (matrix) gfx::SetTransform(gfx::kTsWorld, ToGfx(*matrix));
}

ViewInfo* GetViewInfo() { return &g_ViewInfo; }

void GetProjectionMatrix(CMatrix* out) {
  if (out) *out = g_ViewInfo.projection;
}

FogParams* GetFog() { return &g_Fog; }

void ApplyDefaultRenderStates() {
  gfx::SetTextureStageState(0, gfx::kTssColorOp, gfx::kTopModulate);
  gfx::SetTextureStageState(0, gfx::kTssColorArg1, gfx::kTaTexture);
  gfx::SetTextureStageState(0, gfx::kTssColorArg2, gfx::kTaDiffuse);
  gfx::SetTextureStageState(0, gfx::kTssAlphaOp, gfx::kTopModulate);
  gfx::SetTextureStageState(0, gfx::kTssAlphaArg1, gfx::kTaTexture);
  gfx::SetTextureStageState(0, gfx::kTssAlphaArg2, gfx::kTaDiffuse);
  gfx::SetSamplerState(0, gfx::kSampMinFilter, gfx::kFilterLinear);
  gfx::SetSamplerState(0, gfx::kSampMagFilter, gfx::kFilterLinear);
  gfx::SetRenderState(gfx::kRsAlphaBlendEnable, 1);
  gfx::SetRenderState(gfx::kRsAlphaTestEnable, 1);
  gfx::SetRenderState(gfx::kRsAlphaRef, 5);
  gfx::SetRenderState(gfx::kRsAlphaFunc, gfx::kCmpGreater);
  gfx::SetRenderState(gfx::kRsZEnable, 1);
  gfx::SetRenderState(gfx::kRsCullMode, gfx::kCullNone);
  gfx::SetRenderState(gfx::kRsDitherEnable, 1);
  gfx::SetRenderState(gfx::kRsSpecularEnable, 1);
  gfx::SetRenderState(gfx::kRsShadeMode, gfx::kShadeGouraud);
  gfx::SetRenderState(gfx::kRsNormalizeNormals, 1);
  g_Ambient = 0xFF404040;
}

void ReapplyViewAfterReset() {
  // The game only uses left-handed projections; the field of view is whole degrees.
  SetPerspective(int32_t(std::lround(g_ViewInfo.fov)), g_ViewInfo.aspect, g_ViewInfo.nearPlane,
                 g_ViewInfo.farPlane, 0);
  if (g_Fog.enabled) SetFog(g_Fog.color, g_Fog.start, g_Fog.end);
  for (uint32_t i = 0; i < g_LightCount; ++i) {
    const LightEntry& e = g_Lights[i];
    if (!e.enabled) continue;
    CVector3 dir = e.direction;
    SetDirectionalLight(e.range, &dir, e.diffuse, e.specular, e.ambient, i);
  }
}

void ClearFog() { g_Fog = FogParams{}; }

void FreeLights() {
  for (uint32_t i = 0; i < g_LightCount; ++i) gfx::LightEnable(i, false);
  std::free(g_Lights);
  g_Lights = nullptr;
  g_LightCount = 0;
}
