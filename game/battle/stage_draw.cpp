// Drawing the arena: the models, the objects by kind, the sun with its lens flare, the
// darkening over everything, and the arena box.
#include <cmath>

#include "engine/camera.h"
#include "engine/dmfmodel.h"
#include "engine/drawqueue.h"
#include "engine/meshslots.h"
#include "engine/renderstate.h"
#include "engine/shaders.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/texture_slots.h"
#include "game/battle/stage.h"
#include "game/battle/stage_sun.h"
#include "platform/gfx/effect.h"
#include "platform/gfx/gfx.h"

namespace {

namespace gfx = plat::gfx;

struct FlareSprite {
  gfx::Rect source;
  float position;  // f: 0 at the sun, 0.5 at the centre of the view, 1 mirrored through it
  float scale;     // s, added to the sun's distance from the centre
  float alpha;     // a
};
const FlareSprite kFlares[] = {
    {{64, 128, 128, 192}, 0.18f, 0.5f, 0.8f},  {{192, 128, 255, 192}, 0.36f, 0.6f, 0.9f},
    {{128, 128, 192, 192}, 0.54f, 0.7f, 1.0f}, {{128, 128, 192, 192}, 0.72f, 0.6f, 0.9f},
    {{192, 128, 255, 192}, 0.9f, 0.5f, 0.8f},
};
const gfx::Rect kSunGlow = {0, 192, 64, 254};
const gfx::Rect kSunCore = {0, 128, 64, 192};
// Every stage's sun stands at the same place, far above and beyond the arena.
const CVector3 kSunPosition(200.0f, 3650.0f, 3600.0f);

uint32_t White(float alpha) { return uint32_t(int32_t(alpha)) << 24 | 0xFFFFFF; }

void DrawSun(uint16_t slot) {
  ::SetRenderState(gfx::kRsFogEnable, 0);
  ::SetRenderState(gfx::kRsZEnable, 0);
  CTexture* texture = GetTexture(slot);
  CCamera* camera = GetCurrentCamera();
  float x = 0, y = 0, z = -1;
  if (camera) camera->WorldToNdc(&kSunPosition, &x, &y, &z);
  if (std::fabs(x) < 2.5f && std::fabs(y) < 2.5f && z >= 0 && z < 1 && texture && texture->GetD3DTexture()) {
    const ViewInfo* vi = GetViewInfo();
    SunSprite sprites[kSunSpriteCount];
    PlaceSunSprites(x, y, float(vi->x), float(vi->y), float(vi->width), float(vi->height), sprites);
    for (const SunSprite& s : sprites) texture->DrawScaledAtDepth(s.x, s.y, z, &s.source, s.scale, s.colour, 0, 1);
  }
  ::SetRenderState(gfx::kRsFogEnable, 1);
  ::SetRenderState(gfx::kRsZEnable, 1);
}

void DrawObjects(const StageObject* objects, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const StageObject& o = objects[i];
    if (!o.Visible || o.Kind > kStageObjectSpinner) continue;
    CMatrix rotation, translation;
    rotation.SetRotationZXY(&o.Rotation);
    translation.SetTranslation(&o.Position);
    CMatrix world = rotation * translation;
    SetBlendMode(o.BlendMode);
    switch (o.Kind) {
      case kStageObjectQuad: DrawBillboard(&world, nullptr, o.Colour, o.Slot); break;
      case kStageObjectMesh:
      case kStageObjectSpinner: DrawXMeshShaded(&world, o.Colour, nullptr, 0, o.TextureOffset, o.Slot); break;
      case kStageObjectSun: DrawSun(o.Slot); break;
      default: break;  // an emitter's effects draw with the other effects
    }
  }
}

}  // namespace

void CStage::Draw(uint8_t alpha, uint8_t shaderLevel) {
  ::SetRenderState(gfx::kRsLighting, 0);
  CMatrix identity;
  identity.SetIdentity();
  if (Loaded && Scene) {
    Scene->Draw(identity, Clock);
  } else if (Loaded) {
    if (SecondModelPath[0]) {
      ShaderEffect* fx = GetShader(0);
      if (fx && shaderLevel != 2 && ShaderFogStart >= 0) {
        gfx::SetTechnique(fx, "Stage");
        gfx::SetFloat(fx, "g_FogStart", ShaderFogStart);
        gfx::SetFloat(fx, "g_FogEnd", ShaderFogEnd - ShaderFogStart);
        DrawXMeshWithShader(&identity, SecondModelSlot, 0);
      } else {
        DrawXMesh(&identity, SecondModelSlot);
      }
    }
    DrawXMesh(&identity, MainModelSlot);

    ::SetRenderState(gfx::kRsZWriteEnable, 0);
    DrawObjects(Objects, Objects ? ObjectCount : 0);
    FlushDrawQueue();
    SetBlendMode(kBlendAlpha);
    ::SetRenderState(gfx::kRsZWriteEnable, 1);
  }
  if (alpha) {
    Begin2D();
    FillRect(nullptr, uint32_t(alpha) << 24);
    Begin3D();
  }
  ::SetRenderState(gfx::kRsLighting, 1);
}

bool CStage::DrawBox() {
  ::SetRenderState(gfx::kRsZEnable, 1);
  CMatrix scale;
  scale.SetScaling(&HalfExtents);
  CXMesh* wall = GetXMesh(0);
  if (!wall) return false;
  wall->Draw(&scale);
  return true;
}

void PlaceSunSprites(float x, float y, float vx, float vy, float w, float h, SunSprite out[kSunSpriteCount]) {
  float k = std::sqrt(x * x + y * y) / std::sqrt(2.0f);
  float g = 1 - 0.3f * k;
  float sx = (x + 1) * w * 0.5f + vx, sy = (1 - y) * h * 0.5f + vy;
  out[0] = {kSunGlow, sx, sy, 20.0f, White(g * 0.7f * 255)};
  out[1] = {kSunCore, sx, sy, 1.0f, 0xFFFFFFFF};
  for (int i = 0; i < 5; ++i) {
    const FlareSprite& f = kFlares[i];
    // The flares lie on the line from the sun through the centre of the view.
    float m = 1 - 2 * f.position;
    out[2 + i] = {f.source, (m * x + 1) * w * 0.5f + vx, (1 - m * y) * h * 0.5f + vy, k + f.scale,
                  White(g * f.alpha * 255)};
  }
}
