// What the developer tools that draw a 3D scene share: the effect file loaded as the
// skinned shader, and the scene globals it reads (view, projection and a fixed light).
#pragma once

#include <cstring>

#include "engine/effect.h"
#include "engine/pack.h"
#include "engine/shaders.h"
#include "engine/skinmesh.h"
#include "platform/gfx/effect.h"
#include "platform/gfx/gfx.h"
#include "tools/sampledata/effect_file.h"
#include "tools/sampledata/pack_writer.h"

namespace toolscene {

namespace gfx = plat::gfx;

// Writes the sample effect file into a pack in the current folder and loads it as shader 0,
// the one skinned meshes draw with.
inline bool LoadEffectFile() {
  if (!sampledata::WritePack("Shaders.gdp", {{sampledata::kEffectFileName, sampledata::EffectFileText()}}, nullptr))
    return false;
  CPackFile pack;
  if (!pack.Open("Shaders.gdp") || !LoadShaderFromPack(&pack, sampledata::kEffectFileName, 0)) return false;
  SelectSkinShader(0);
  SetSkinningMethod(4);
  return true;
}

// What each 3D scene gives the effect file: the view, the projection and the light, with a
// grey ambient of `ambient`.
inline void SetSceneShaderGlobals(const CVector3& lightDir, float ambient) {
  gfx::Effect* fx = GetShader(0);
  if (!fx) return;
  gfx::Matrix v = gfx::GetTransform(gfx::kTsView), p = gfx::GetTransform(gfx::kTsProjection);
  CMatrix view, proj;
  std::memcpy(&view.m[0][0], &v.m[0][0], 64);
  std::memcpy(&proj.m[0][0], &p.m[0][0], 64);
  CMatrix vp = view * proj;
  gfx::Matrix out;
  std::memcpy(&out.m[0][0], &vp.m[0][0], 64);
  gfx::SetMatrix(fx, "g_ViewProj", out);
  gfx::SetFloatArray(fx, "g_LightDir", &lightDir.x, 3);
  const float white[4] = {1, 1, 1, 1}, grey[4] = {ambient, ambient, ambient, 1};
  gfx::SetVector(fx, "g_LightDiffuse", white);
  gfx::SetVector(fx, "g_MaterialAmbient", grey);
}

}  // namespace toolscene
