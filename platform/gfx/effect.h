// platform/gfx effects: programs with named techniques, passes and parameters, standing in
// for the effect objects the game draws most geometry with.
//
// Does: create an effect from source text in memory (our own format, below); select a
// technique by name; begin, begin pass, end pass, end; set parameters by name (matrix,
// matrix array, vector, float, float array, integer, texture), applied at once inside a
// pass; sampler states declared per texture parameter; render states per pass, restored
// when the pass ends; linear fog and alpha test, blending, stencil and colour writes of
// the device keep working while an effect draws. A texture parameter left null reads as
// opaque white, as the device's own stage does without a texture.
// Does not: compile HLSL, share parameters between effects, annotations, state blocks.
// Threads: the thread that holds the device's context, like every gfx call.
//
// Source format (line based; "//" starts a comment line; blank lines are ignored):
//
//   param TYPE NAME [= v1 v2 ...]   TYPE: int, float, float2, float3, float4, float4x4,
//                                   float[N], float4[N], float4x4[N], texture
//   sampler NAME [filter=point|linear] [mip=none|point|linear] [address=wrap|clamp|mirror]
//                                   sampling of texture parameter NAME (default linear,
//                                   no mip filtering, wrap)
//   shared <<<                      GLSL added to both programs of every pass (VORN_VERTEX
//                                   or VORN_FRAGMENT is defined to tell them apart)
//   ...
//   >>>
//   technique NAME                  starts a technique; its passes follow
//   pass                            starts a pass of the current technique
//   state RS VALUE                  a render state (device number) set for the pass
//   vertex <<< ... >>>              the pass's vertex program (GLSL 3.30 body)
//   fragment <<< ... >>>            the pass's fragment program
//
// Every program begins with a generated prelude: "#version 330", the parameters as uniforms
// of the same names, and
//   vertex:   inputs a_Position (vec4), a_Normal (vec3), a_Diffuse, a_Specular, a_Tex0,
//             a_Tex1, a_BlendWeights, a_BlendIndices (vec4); output v_FogFactor (set it, 1 =
//             no fog); vec4 mul(vec4 v, mat4 m) multiplies a row vector as the device does;
//             vec4 VornClip(vec4 clip) turns a clip position into what gl_Position needs
//             (the device's pixel centres and its row order);
//             vec4 VornScreenToClip(vec4 p) does the same for a pre-transformed vertex in
//             pixels of the current viewport (y down, pixel centres on whole numbers);
//   fragment: input v_FogFactor; output o_Colour; vec4 VornFog(vec4 c) applies the
//             device's linear fog when its fog state is on.
// Matrices are row-major with row vectors (v' = v * M), as everywhere in the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gfx/gfx.h"

namespace plat {
namespace gfx {

struct Effect;

// Null when the text has a syntax error or a program does not compile or link; the reason
// (with the driver's log) goes into *errors when given.
Effect* CreateEffect(const char* source, size_t length, std::string* errors);
void ReleaseEffect(Effect* effect);

bool HasTechnique(const Effect* effect, const char* name);
// False (and the technique unchanged) for a name the effect does not have.
bool SetTechnique(Effect* effect, const char* name);
const char* GetTechnique(const Effect* effect);

// Begin reports the pass count of the current technique.
bool Begin(Effect* effect, uint32_t* passes, uint32_t flags);
bool BeginPass(Effect* effect, uint32_t pass);
// Parameters set inside a pass already reach the program; kept for callers that commit.
bool CommitChanges(Effect* effect);
bool EndPass(Effect* effect);
bool End(Effect* effect);

bool HasParameter(const Effect* effect, const char* name);
bool SetMatrix(Effect* effect, const char* name, const Matrix& m);
bool SetMatrixArray(Effect* effect, const char* name, const Matrix* m, uint32_t count);
bool SetVector(Effect* effect, const char* name, const float* xyzw);
bool SetFloat(Effect* effect, const char* name, float v);
bool SetFloatArray(Effect* effect, const char* name, const float* v, uint32_t count);
bool SetInt(Effect* effect, const char* name, int32_t v);
bool SetTextureParam(Effect* effect, const char* name, Texture* texture);

}  // namespace gfx
}  // namespace plat
