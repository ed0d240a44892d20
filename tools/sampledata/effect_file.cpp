// The sample effect file. Shading follows the built-in shaders: a directional light with
// the ambient and diffuse terms, the texture modulated by the lit colour.
#include "tools/sampledata/effect_file.h"

namespace sampledata {

const char* const kEffectFileName = "Shader\\VornEffects.fx";

namespace {

const char* kText = R"(// Vorn effect file.
// Skinned drawing: g_WorldMatrixArray holds the bone palette (offset x combined, so the
// world is already in it), g_CurBones the influence count - 1. The lit colour is what the
// fixed pipeline gives a material whose ambient equals its diffuse under a light with
// diffuse g_LightDiffuse and ambient g_MaterialAmbient:
//   emissive + (ambient + lightDiffuse * max(0, N . -L)) * diffuse, alpha = diffuse alpha.
param float4x4 g_WorldMatrix
param float4x4[40] g_WorldMatrixArray
param float4x4 g_ViewProj
param float3 g_LightDir = 0 -0.8 0.6
param float4 g_LightDiffuse = 1 1 1 1
param float4 g_MaterialAmbient = 0.3 0.3 0.3 1
param float4 g_MaterialDiffuse = 1 1 1 1
param float4 g_MaterialEmissive
param int g_CurBones = 2
param float g_FogStart
param float g_FogEnd = 1
param float3 g_CharaPos
param texture g_Texture
sampler g_Texture filter=linear mip=point

shared <<<
float Luma(vec3 c) { return 0.298912 * c.r + 0.586611 * c.g + 0.114478 * c.b; }
#ifdef VORN_VERTEX
vec4 Lit(vec3 n) {
  vec3 toLight = dot(g_LightDir, g_LightDir) > 0.0 ? normalize(-g_LightDir) : vec3(0.0);
  float l = max(0.0, dot(n, toLight));
  vec3 c = g_MaterialEmissive.rgb + (g_MaterialAmbient.rgb + g_LightDiffuse.rgb * l) * g_MaterialDiffuse.rgb;
  return clamp(vec4(c, g_MaterialDiffuse.a), 0.0, 1.0);
}
// Position and normal blended over k = g_CurBones + 1 bones: the first k - 1 weights as
// stored, the last one what is left to 1. Indices are the four bytes of the vertex.
void Skin(out vec4 clip, out vec3 normal) {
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
  clip = mul(vec4(pos, 1.0), g_ViewProj);
  normal = dot(nrm, nrm) > 0.0 ? normalize(nrm) : vec3(0.0);
}
#endif
>>>

technique Version_20
pass
vertex <<<
out vec4 v_Colour;
out vec2 v_Tex;
void main() {
  vec4 clip;
  vec3 n;
  Skin(clip, n);
  gl_Position = VornClip(clip);
  v_Colour = Lit(n);
  v_Tex = a_Tex0.xy;
  v_FogFactor = 1.0;
}
>>>
fragment <<<
in vec4 v_Colour;
in vec2 v_Tex;
void main() { o_Colour = texture(g_Texture, v_Tex) * v_Colour; }
>>>

technique Version_11
pass
vertex <<<
out vec4 v_Colour;
out vec2 v_Tex;
void main() {
  vec4 clip;
  vec3 n;
  Skin(clip, n);
  gl_Position = VornClip(clip);
  v_Colour = Lit(n);
  v_Tex = a_Tex0.xy;
  v_FogFactor = 1.0;
}
>>>
fragment <<<
in vec4 v_Colour;
in vec2 v_Tex;
void main() { o_Colour = texture(g_Texture, v_Tex) * v_Colour; }
>>>

technique VersionGray_20
pass
vertex <<<
out vec4 v_Colour;
out vec2 v_Tex;
void main() {
  vec4 clip;
  vec3 n;
  Skin(clip, n);
  gl_Position = VornClip(clip);
  v_Colour = Lit(n);
  v_Tex = a_Tex0.xy;
  v_FogFactor = 1.0;
}
>>>
fragment <<<
in vec4 v_Colour;
in vec2 v_Tex;
void main() {
  vec4 c = texture(g_Texture, v_Tex) * v_Colour;
  float y = Luma(c.rgb);
  o_Colour = vec4(y, y, y, c.a);
}
>>>

technique VersionGray_11
pass
vertex <<<
out vec4 v_Colour;
out vec2 v_Tex;
void main() {
  vec4 clip;
  vec3 n;
  Skin(clip, n);
  gl_Position = VornClip(clip);
  v_Colour = Lit(n);
  v_Tex = a_Tex0.xy;
  v_FogFactor = 1.0;
}
>>>
fragment <<<
in vec4 v_Colour;
in vec2 v_Tex;
void main() {
  vec4 c = texture(g_Texture, v_Tex) * v_Colour;
  float y = Luma(c.rgb);
  o_Colour = vec4(y, y, y, c.a);
}
>>>

// A fighter seen from very close: lit but without its texture.
technique NonTexture_Version_20
pass
vertex <<<
out vec4 v_Colour;
void main() {
  vec4 clip;
  vec3 n;
  Skin(clip, n);
  gl_Position = VornClip(clip);
  v_Colour = Lit(n);
  v_FogFactor = 1.0;
}
>>>
fragment <<<
in vec4 v_Colour;
void main() { o_Colour = v_Colour; }
>>>

technique NonTexture_Version_11
pass
vertex <<<
out vec4 v_Colour;
void main() {
  vec4 clip;
  vec3 n;
  Skin(clip, n);
  gl_Position = VornClip(clip);
  v_Colour = Lit(n);
  v_FogFactor = 1.0;
}
>>>
fragment <<<
in vec4 v_Colour;
void main() { o_Colour = v_Colour; }
>>>

// A stage's second model. g_FogStart is where the fog begins and g_FogEnd how long it
// runs (end - start) in clip-space w; the colour goes to the device's fog colour.
technique Stage
pass
vertex <<<
out vec4 v_Colour;
out vec2 v_Tex;
void main() {
  vec4 clip = mul(mul(vec4(a_Position.xyz, 1.0), g_WorldMatrix), g_ViewProj);
  gl_Position = VornClip(clip);
  v_Colour = Lit(normalize(mat3(g_WorldMatrix) * a_Normal));
  v_Tex = a_Tex0.xy;
  v_FogFactor = g_FogEnd > 0.0 ? clamp((g_FogStart + g_FogEnd - clip.w) / g_FogEnd, 0.0, 1.0)
                               : (clip.w < g_FogStart ? 1.0 : 0.0);
}
>>>
fragment <<<
in vec4 v_Colour;
in vec2 v_Tex;
void main() {
  vec4 c = texture(g_Texture, v_Tex) * v_Colour;
  o_Colour = vec4(mix(u_VornFogColor.rgb, c.rgb, clamp(v_FogFactor, 0.0, 1.0)), c.a);
}
>>>

// The arena's wall near a fighter: blended over the scene, each pixel once (the stencil
// states set at start-up keep a second layer of the box away), fully visible at the
// fighter's centre and gone 25 units from it.
technique StageBox
pass
state 27 1
state 19 5
state 20 6
state 14 0
state 22 1
state 52 1
vertex <<<
out vec4 v_Colour;
out vec2 v_Tex;
out vec3 v_World;
void main() {
  vec4 world = mul(vec4(a_Position.xyz, 1.0), g_WorldMatrix);
  gl_Position = VornClip(mul(world, g_ViewProj));
  v_World = world.xyz;
  v_Colour = g_MaterialDiffuse;
  v_Tex = a_Tex0.xy;
  v_FogFactor = 1.0;
}
>>>
fragment <<<
in vec4 v_Colour;
in vec2 v_Tex;
in vec3 v_World;
void main() {
  vec4 c = texture(g_Texture, v_Tex) * v_Colour;
  float fade = clamp(1.0 - distance(v_World, g_CharaPos) / 25.0, 0.0, 1.0);
  o_Colour = vec4(c.rgb, c.a * fade);
}
>>>
)";

}  // namespace

std::string EffectFileText() { return kText; }

}  // namespace sampledata
