// The sample effect file as the game uses it for skinned drawing: loaded from a pack into a
// user shader slot, selected for skinning method 4, and given the device's view,
// projection and light as each 3D scene does.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/math.h"
#include "engine/pack.h"
#include "engine/shaders.h"
#include "platform/gfx/effect.h"
#include "tools/sampledata/effect_file.h"
#include "tools/sampledata/pack_writer.h"

// From engine/renderstate.h, whose device-wide names clash with the pixel fixtures'.
void SelectSkinShader(int32_t n);

namespace vorn_test {

// Writes "Data/Shaders.gdp" below the current folder with the effect file and loads it into
// user shader n. Null on failure.
inline plat::gfx::Effect* LoadSampleEffectFile(uint32_t n) {
  std::string pack, error;
  if (!sampledata::BuildPack({{sampledata::kEffectFileName, sampledata::EffectFileText()}}, &pack, &error))
    return nullptr;
  std::error_code ec;
  std::filesystem::create_directories("Data", ec);
  std::ofstream out("Data/Shaders.gdp", std::ios::binary | std::ios::trunc);
  out.write(pack.data(), std::streamsize(pack.size()));
  out.close();
  if (!out) return nullptr;
  CPackFile file;
  if (!file.Open("Data\\Shaders.gdp") || !LoadShaderFromPack(&file, sampledata::kEffectFileName, n)) return nullptr;
  return GetShader(n);
}

// "g_ViewProj" from the device's view and projection, and the light.
inline void SetEffectSceneGlobals(plat::gfx::Effect* fx, const float lightDir[3], const float lightDiffuse[4],
                                  const float ambient[4]) {
  plat::gfx::Matrix v = plat::gfx::GetTransform(plat::gfx::kTsView);
  plat::gfx::Matrix p = plat::gfx::GetTransform(plat::gfx::kTsProjection);
  CMatrix view, proj;
  memcpy(&view.m[0][0], &v.m[0][0], 64);
  memcpy(&proj.m[0][0], &p.m[0][0], 64);
  CMatrix vp = view * proj;
  plat::gfx::Matrix out;
  memcpy(&out.m[0][0], &vp.m[0][0], 64);
  EXPECT_TRUE(plat::gfx::SetMatrix(fx, "g_ViewProj", out));
  EXPECT_TRUE(plat::gfx::SetFloatArray(fx, "g_LightDir", lightDir, 3));
  EXPECT_TRUE(plat::gfx::SetVector(fx, "g_LightDiffuse", lightDiffuse));
  EXPECT_TRUE(plat::gfx::SetVector(fx, "g_MaterialAmbient", ambient));
}

// User shader 0 as the skinning shader of method 4, lit from above-front in white.
inline plat::gfx::Effect* UseSampleEffectFileForSkinning() {
  plat::gfx::Effect* fx = LoadSampleEffectFile(0);
  if (!fx) return nullptr;
  SelectSkinShader(0);
  const float dir[3] = {0, -0.6f, 0.8f}, white[4] = {1, 1, 1, 1}, ambient[4] = {0.3f, 0.3f, 0.3f, 1};
  SetEffectSceneGlobals(fx, dir, white, ambient);
  return fx;
}

}  // namespace vorn_test
