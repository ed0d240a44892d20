// The game's effect file, "Shader\VornEffects.fx" in the GameData pack, in the effect format
// of platform/gfx/effect.h. It is an asset like any other of the sample data set: the
// program only relies on its technique and parameter names.
#pragma once

#include <string>

namespace sampledata {

// The pack entry name of the effect file.
extern const char* const kEffectFileName;

// The effect file's text. Techniques: "Version_20" and "Version_11" (skinned, lit),
// "VersionGray_20" and "VersionGray_11" (the same in grey), "NonTexture_Version_20" and
// "NonTexture_Version_11" (the same without the texture), "Stage" (a lit mesh with the
// shader fog) and "StageBox" (the arena wall, fading out with its distance to the fighter).
std::string EffectFileText();

// How far from "g_CharaPos" the "StageBox" wall still shows; it is fully there at the
// fighter and gone at this distance.
constexpr float kStageBoxFadeDistance = 25.0f;

}  // namespace sampledata
