// The sources of the built-in shaders, in the effect format of platform/gfx/effect.h.
// Slots 2 and 4 are never created, so they have no source.
#include "engine/shader_sources.h"

namespace {

// Effect 0. LitColour adds emissive, ambient and the light term, multiplies by diffuse and clamps.
// With the default ambient 0.4, no emissive, diffuse 1 and a normal (0, 0.8, -0.6) facing straight
// into the light, the light term is 1 and 1.4 clamps to 1. The fog techniques light with the
// world-turned normal and use no scroll. Their fog factor is (g_FogEnd - w) / (g_FogEnd -
// g_FogStart) with a floor of 0.2: start 100, end 500 and w 300 give 0.5; w 480 gives 0.05, raised
// to 0.2.
const char* kEffects = R"(
param float4x4 g_WorldMatrix
param float4x4 g_ViewProj
param float3 g_LightDir = 0 -0.8 0.6
param float4 g_MaterialAmbient = 0.4 0.4 0.4 0.4
param float4 g_MaterialDiffuse = 1 1 1 1
param float4 g_MaterialEmissive
param float2 g_AddUV
param float g_FogStart
param float g_FogEnd
param texture g_Texture
sampler g_Texture filter=linear mip=none

shared <<<
#ifdef VORN_VERTEX
out vec4 v_Colour;
out vec2 v_Tex;
vec4 WorldViewProj(vec4 p) { return mul(mul(vec4(p.xyz, 1.0), g_WorldMatrix), g_ViewProj); }
// Lit colour for a normal; saturated, as every vertex colour is on its way to the pixels.
vec4 LitColour(vec3 n) {
  float l = max(0.0, dot(n, -g_LightDir));
  return clamp(vec4((g_MaterialEmissive.rgb + g_MaterialAmbient.rgb + l) * g_MaterialDiffuse.rgb,
                    g_MaterialDiffuse.a), 0.0, 1.0);
}
// The model-space normal as stored lights the vertex; the texture scrolls by g_AddUV.
void LitVertex() {
  gl_Position = VornClip(WorldViewProj(a_Position));
  v_Colour = LitColour(a_Normal);
  v_Tex = a_Tex0.xy + g_AddUV;
  v_FogFactor = 1.0;
}
void UnlitVertex() {
  gl_Position = VornClip(WorldViewProj(a_Position));
  v_Colour = g_MaterialDiffuse;
  v_Tex = a_Tex0.xy + g_AddUV;
  v_FogFactor = 1.0;
}
// The world-turned normal lights the vertex, and the fog factor follows the clip-space w.
void FogVertex() {
  vec4 p = WorldViewProj(a_Position);
  gl_Position = VornClip(p);
  v_Colour = LitColour(normalize(mat3(g_WorldMatrix) * a_Normal));
  v_Tex = a_Tex0.xy;
  v_FogFactor = max(0.2, (g_FogEnd - p.w) / (g_FogEnd - g_FogStart));
}
#else
in vec4 v_Colour;
in vec2 v_Tex;
vec4 Textured() { return texture(g_Texture, v_Tex) * v_Colour; }
#endif
>>>

technique Version_11
pass
state 28 0
vertex <<<
void main() { LitVertex(); }
>>>
fragment <<<
void main() { o_Colour = Textured(); }
>>>

technique NonLighting_Version_11
pass
state 28 0
vertex <<<
void main() { UnlitVertex(); }
>>>
fragment <<<
void main() { o_Colour = Textured(); }
>>>

technique NonTexture_Version_11
pass
state 28 0
vertex <<<
void main() { LitVertex(); }
>>>
fragment <<<
void main() { o_Colour = v_Colour; }
>>>

technique Fog_Version_11
pass
vertex <<<
void main() { FogVertex(); }
>>>
fragment <<<
void main() { o_Colour = VornFog(Textured()); }
>>>

technique NonTexture_Fog_Version_11
pass
vertex <<<
void main() { FogVertex(); }
>>>
fragment <<<
void main() { o_Colour = VornFog(v_Colour); }
>>>

technique Version_22
pass
state 28 0
vertex <<<
void main() { LitVertex(); }
>>>
fragment <<<
void main() { o_Colour = Textured(); }
>>>

technique NonTexture_Version_22
pass
state 28 0
vertex <<<
void main() { LitVertex(); }
>>>
fragment <<<
void main() { o_Colour = v_Colour; }
>>>
)";

// Skinning with k = g_CurBones + 1 influences: the first k - 1 weights as stored, the last
// one what is left to 1.
const char* kSkinMesh = R"(
param float4x4[40] g_WorldMatrixArray
param float4x4 g_ViewProj
param float3 g_LightDir = 0 -0.8 0.6
param float4 g_LightDiffuse = 1 1 1 1
param float4 g_MaterialAmbient = 0.3 0.3 0.3 0.3
param float4 g_MaterialDiffuse = 1 1 1 1
param int g_CurBones = 2
param texture g_Texture
sampler g_Texture filter=linear mip=point

shared <<<
#ifdef VORN_VERTEX
out vec4 v_Colour;
out vec2 v_Tex;
void Skin() {
  int k = clamp(g_CurBones, 0, 3) + 1;
  vec3 pos = vec3(0.0);
  vec3 nrm = vec3(0.0);
  float left = 1.0;
  for (int i = 0; i < k; ++i) {
    float w = i == k - 1 ? left : a_BlendWeights[i];
    left -= w;
    int b = clamp(int(a_BlendIndices[i] + 0.5), 0, 39);
    mat4 m = g_WorldMatrixArray[b];
    pos += mul(vec4(a_Position.xyz, 1.0), m).xyz * w;
    nrm += (mat3(m) * a_Normal) * w;
  }
  gl_Position = VornClip(mul(vec4(pos, 1.0), g_ViewProj));
  vec3 n = normalize(nrm);
  v_Colour = vec4(clamp(g_MaterialAmbient.rgb + clamp(dot(n, g_LightDir), 0.0, 1.0) * g_MaterialDiffuse.rgb, 0.0, 1.0),
                  1.0);
  v_Tex = a_Tex0.xy;
  v_FogFactor = 1.0;
}
#endif
>>>

technique Version_20
pass
vertex <<<
void main() { Skin(); }
>>>
fragment <<<
in vec4 v_Colour;
in vec2 v_Tex;
void main() { o_Colour = VornFog(texture(g_Texture, v_Tex) * v_Colour); }
>>>

technique Version_11
pass
vertex <<<
void main() { Skin(); }
>>>
fragment <<<
in vec4 v_Colour;
in vec2 v_Tex;
void main() { o_Colour = VornFog(texture(g_Texture, v_Tex) * v_Colour); }
>>>
)";

// Effect 3, used by the screen filters. Each technique passes the screen position and the texture
// pair straight through, sampling with point filtering and clamped addressing, and keeps alpha.
// Monochrome writes the weighted channel sum Luma to all three channels. Sepia adds a fixed offset
// per channel to that grey. The bright filter subtracts g_MinBright from each channel with a floor
// of 0: with g_MinBright 0.6, a channel of 0.8 becomes 0.2 and 0.5 becomes 0.
const char* kBasicFilter = R"(
param texture g_Texture
param float g_MinBright
sampler g_Texture filter=point mip=none address=clamp

shared <<<
float Luma(vec3 c) { return 0.298912 * c.r + 0.586611 * c.g + 0.114478 * c.b; }
>>>

technique BasicFilter
pass
vertex <<<
out vec2 v_Tex;
void main() { gl_Position = VornScreenToClip(a_Position); v_Tex = a_Tex0.xy; v_FogFactor = 1.0; }
>>>
fragment <<<
in vec2 v_Tex;
void main() { o_Colour = texture(g_Texture, v_Tex); }
>>>

technique MonochromeFilter
pass
vertex <<<
out vec2 v_Tex;
void main() { gl_Position = VornScreenToClip(a_Position); v_Tex = a_Tex0.xy; v_FogFactor = 1.0; }
>>>
fragment <<<
in vec2 v_Tex;
void main() {
  vec4 t = texture(g_Texture, v_Tex);
  float y = Luma(t.rgb);
  o_Colour = vec4(y, y, y, t.a);
}
>>>

technique SepiaFilter
pass
vertex <<<
out vec2 v_Tex;
void main() { gl_Position = VornScreenToClip(a_Position); v_Tex = a_Tex0.xy; v_FogFactor = 1.0; }
>>>
fragment <<<
in vec2 v_Tex;
void main() {
  vec4 t = texture(g_Texture, v_Tex);
  float y = Luma(t.rgb);
  o_Colour = vec4(y + 0.14026, y - 0.01722 - 0.07114, y - 0.08665, t.a);
}
>>>

technique BrightFilter
pass
vertex <<<
out vec2 v_Tex;
void main() { gl_Position = VornScreenToClip(a_Position); v_Tex = a_Tex0.xy; v_FogFactor = 1.0; }
>>>
fragment <<<
in vec2 v_Tex;
void main() {
  vec4 t = texture(g_Texture, v_Tex);
  o_Colour = vec4(max(vec3(0.0), t.rgb - g_MinBright), t.a);
}
>>>
)";

}  // namespace

// Maps a built-in slot to its source text, which lasts for the whole program; slots 2 and 4 and
// any other number give null.
const char* GetBuiltinShaderSource(int n) {
  switch (n) {
    case 0: return kEffects;
    // The skinning effect blends k = clamp(g_CurBones, 0, 3) + 1 bones, so 1 to 4. With the
    // default 2, k is 3, and stored weights 0.5 and 0.3 leave 0.2 for the third. Bone indices are
    // rounded and clamped to 0..39, the size of g_WorldMatrixArray, and the blended normal is
    // renormalised before lighting. Its two techniques have the same code under different names;
    // the skinning code picks one by the device's vertex shader version.
    case 1: return kSkinMesh;
    case 3: return kBasicFilter;
    default: return nullptr;
  }
}
