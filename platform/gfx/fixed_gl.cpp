// The fixed-function emulation: Direct3D's vertex lighting (directional lights, material
// sources), linear vertex fog, texture stage 0 and pre-transformed vertices, as one GLSL
// source. Every choice in it is a K_ name: the general program makes each a uniform, and a
// specialised program makes each a constant, so that the compiler drops what the state
// does not use. Alpha test is left to GL's own per-fragment alpha test so that effect
// programs get it as well.
#include "platform/gfx/fixed_gl.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

namespace plat {
namespace gfx {

namespace {

const char* kGeneralChoices = R"(
uniform int u_rhw;
uniform int u_hasDiffuse;
uniform int u_hasSpecular;
uniform int u_lighting;
uniform int u_lightCount;
uniform ivec4 u_matSource;
uniform int u_specularEnable;
uniform int u_normalize;
uniform int u_fog;
uniform int u_hasTex;
uniform ivec3 u_colorOp;
uniform ivec3 u_alphaOp;
#define K_RHW u_rhw
#define K_HAS_DIFFUSE u_hasDiffuse
#define K_HAS_SPECULAR u_hasSpecular
#define K_LIGHTING u_lighting
#define K_LIGHT_COUNT u_lightCount
#define K_MAT_SOURCE u_matSource
#define K_SPECULAR u_specularEnable
#define K_NORMALIZE u_normalize
#define K_FOG u_fog
#define K_HAS_TEX u_hasTex
#define K_COLOR_OP u_colorOp
#define K_ALPHA_OP u_alphaOp
)";

const char* kVertexBody = R"(
layout(location = 0) in vec4 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_diffuse;
layout(location = 3) in vec4 a_specular;
layout(location = 4) in vec4 a_tex0;
uniform mat4 u_wvp;
uniform mat4 u_world;
uniform mat4 u_worldView;
uniform vec4 u_vp;
uniform float u_flipY;
uniform vec4 u_ambient;
uniform vec3 u_lightDir[8];
uniform vec4 u_lightDiffuse[8];
uniform vec4 u_lightSpecular[8];
uniform vec4 u_lightAmbient[8];
uniform vec4 u_matDiffuse;
uniform vec4 u_matAmbient;
uniform vec4 u_matSpecular;
uniform vec4 u_matEmissive;
uniform float u_matPower;
uniform vec3 u_eye;
uniform vec2 u_fogRange;
out vec4 v_diffuse;
out vec4 v_specular;
out vec2 v_tex;
out float v_fog;

vec4 source(int which, vec4 material) {
  if (which == 1 && K_HAS_DIFFUSE != 0) return a_diffuse;
  if (which == 2 && K_HAS_SPECULAR != 0) return a_specular;
  return material;
}

void main() {
  v_tex = a_tex0.xy;
  v_fog = 1.0;
  if (K_RHW != 0) {
    // Screen pixels, y down, pixel centres on whole numbers; 1/w in the fourth component.
    // The y nudge makes a shape's top edge, not its bottom edge, take the pixels whose
    // centres lie exactly on it, as the original rasteriser does.
    float w = a_pos.w != 0.0 ? 1.0 / a_pos.w : 1.0;
    vec2 ndc = vec2(((a_pos.x + 0.5) - u_vp.x) / u_vp.z * 2.0 - 1.0,
                    1.0 - ((a_pos.y + 0.5 - 1.0 / 64.0) - u_vp.y) / u_vp.w * 2.0);
    gl_Position = vec4(ndc * w, a_pos.z * w, w);
    v_diffuse = a_diffuse;
    v_specular = a_specular;
  } else {
    vec4 p = vec4(a_pos.xyz, 1.0);
    gl_Position = u_wvp * p;
    // The original viewport puts clip-space -1 on the centre of the first pixel, half a
    // pixel up and left of where GL puts it; the same rule as for screen vertices.
    gl_Position.x += gl_Position.w / u_vp.z;
    gl_Position.y -= gl_Position.w * (1.0 - 1.0 / 32.0) / u_vp.w;
    if (K_LIGHTING != 0) {
      vec3 n = mat3(u_world) * a_normal;
      if (K_NORMALIZE != 0 && dot(n, n) > 0.0) n = normalize(n);
      vec3 wp = (u_world * p).xyz;
      vec4 md = source(K_MAT_SOURCE.x, u_matDiffuse);
      vec4 ms = source(K_MAT_SOURCE.y, u_matSpecular);
      vec4 ma = source(K_MAT_SOURCE.z, u_matAmbient);
      vec4 me = source(K_MAT_SOURCE.w, u_matEmissive);
      vec3 amb = u_ambient.rgb;
      vec3 dif = vec3(0.0);
      vec3 spe = vec3(0.0);
      vec3 toEye = normalize(u_eye - wp);
      for (int i = 0; i < K_LIGHT_COUNT; ++i) {
        vec3 l = -u_lightDir[i];
        amb += u_lightAmbient[i].rgb;
        float nl = dot(n, l);
        if (nl > 0.0) {
          dif += u_lightDiffuse[i].rgb * nl;
          if (K_SPECULAR != 0 && u_matPower > 0.0) {
            float nh = max(dot(n, normalize(toEye + l)), 0.0);
            spe += u_lightSpecular[i].rgb * pow(nh, u_matPower);
          }
        }
      }
      v_diffuse = vec4(clamp(me.rgb + ma.rgb * amb + md.rgb * dif, 0.0, 1.0), md.a);
      v_specular = vec4(clamp(ms.rgb * spe, 0.0, 1.0), 0.0);
    } else {
      v_diffuse = a_diffuse;
      v_specular = a_specular;
    }
    if (K_FOG != 0) {
      float z = (u_worldView * p).z;
      float span = u_fogRange.y - u_fogRange.x;
      v_fog = span != 0.0 ? clamp((u_fogRange.y - z) / span, 0.0, 1.0) : (z < u_fogRange.y ? 1.0 : 0.0);
    }
  }
  gl_Position.y *= u_flipY;
}
)";

const char* kFragmentBody = R"(
in vec4 v_diffuse;
in vec4 v_specular;
in vec2 v_tex;
in float v_fog;
uniform sampler2D u_tex;
uniform vec4 u_tfactor;
uniform vec4 u_fogColor;
out vec4 o_color;

vec4 arg(int a, vec4 t) {
  if (a == 2) return t;
  if (a == 3) return u_tfactor;
  if (a == 4) return v_specular;
  return v_diffuse;
}

vec4 combine(ivec3 op, vec4 t) {
  vec4 a1 = arg(op.y, t);
  vec4 a2 = arg(op.z, t);
  if (op.x == 2) return a1;
  if (op.x == 3) return a2;
  if (op.x == 4) return a1 * a2;
  if (op.x == 5) return min(a1 * a2 * 2.0, 1.0);
  if (op.x == 7) return min(a1 + a2, 1.0);
  return v_diffuse;
}

void main() {
  vec4 t = K_HAS_TEX != 0 ? texture(u_tex, v_tex) : vec4(1.0);
  vec4 c = vec4(combine(K_COLOR_OP, t).rgb, combine(K_ALPHA_OP, t).a);
  if (K_SPECULAR != 0) c.rgb = min(c.rgb + v_specular.rgb, 1.0);
  if (K_FOG != 0) c.rgb = mix(u_fogColor.rgb, c.rgb, v_fog);
  o_color = c;
}
)";

// The choices of one draw. The general program takes them as they are; a specialised
// program is keyed by their canonical form, in which every choice that cannot change a
// pixel is zero (see Canonical).
struct Choices {
  int rhw, hasDiffuse, hasSpecular, lighting, lightCount, normalize, specular, fog, hasTex;
  int matSource[4];
  int colorOp[3], alphaOp[3];
};

struct Uniforms {
  GLint wvp, world, worldView, vp, flipY, ambient, lightDir, lightDiffuse, lightSpecular,
      lightAmbient, matDiffuse, matAmbient, matSpecular, matEmissive, matPower, eye, fogRange,
      tex, tfactor, fogColor;
  // General program only.
  GLint rhw, hasDiffuse, hasSpecular, lighting, lightCount, matSource, specularEnable, normalize,
      fog, hasTex, colorOp, alphaOp;
};

struct Program {
  GLuint gl = 0;
  Uniforms u{};
  uint64_t seen[kFixedGroupCount] = {};
  Choices sent{};  // general program: the choices its uniforms hold
  bool sentValid = false;
};

// More distinct states than this in one run are rare ones: they share the general program
// rather than each costing a compile.
constexpr size_t kMaxSpecialised = 64;

Program g_general;
std::unordered_map<uint64_t, Program> g_specialised;
uint64_t g_generation[kFixedGroupCount] = {1, 1, 1, 1, 1, 1};
Program* g_selected = nullptr;
uint64_t g_selectedKey = ~uint64_t(0);
bool g_specialise = true;
Choices g_choices{};  // of the draw being prepared

GLuint Compile(GLenum type, const std::string& src) {
  GLuint s = glCreateShader(type);
  const char* text = src.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    fprintf(stderr, "gfx: fixed-function shader: %s\n", log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

bool Build(const std::string& choices, Program* out) {
  std::string head = "#version 330\n" + choices;
  GLuint vs = Compile(GL_VERTEX_SHADER, head + kVertexBody);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, head + kFragmentBody);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return false;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    fprintf(stderr, "gfx: fixed-function program: %s\n", log);
    glDeleteProgram(p);
    return false;
  }
  *out = Program{};
  out->gl = p;
  Uniforms& u = out->u;
#define U(name) u.name = glGetUniformLocation(p, "u_" #name)
  U(wvp); U(world); U(worldView); U(vp); U(flipY); U(ambient); U(lightDir); U(lightDiffuse);
  U(lightSpecular); U(lightAmbient); U(matDiffuse); U(matAmbient); U(matSpecular); U(matEmissive);
  U(matPower); U(eye); U(fogRange); U(tex); U(tfactor); U(fogColor);
  U(rhw); U(hasDiffuse); U(hasSpecular); U(lighting); U(lightCount); U(matSource);
  U(specularEnable); U(normalize); U(fog); U(hasTex); U(colorOp); U(alphaOp);
#undef U
  GLint previous = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
  glUseProgram(p);
  glUniform1i(u.tex, 0);
  glUseProgram(GLuint(previous));
  return true;
}

Choices ChoicesOf(const FixedInputs& in) {
  const uint32_t* rs = in.rs;
  Choices c{};
  c.rhw = (in.fvf & kFvfPositionMask) == kFvfXyzRhw;
  c.hasDiffuse = (in.fvf & kFvfDiffuse) != 0;
  c.hasSpecular = (in.fvf & kFvfSpecular) != 0;
  c.lighting = rs[kRsLighting] != 0;
  for (uint32_t i = 0; i < kMaxLights; ++i) c.lightCount += in.lightOn[i] ? 1 : 0;
  c.normalize = rs[kRsNormalizeNormals] != 0;
  c.specular = rs[kRsSpecularEnable] != 0;
  c.fog = rs[kRsFogEnable] && (rs[kRsFogVertexMode] == kFogLinear || rs[kRsFogTableMode] == kFogLinear);
  c.hasTex = in.hasTexture;
  if (rs[kRsColorVertex]) {
    c.matSource[0] = int(rs[kRsDiffuseMaterialSource]);
    c.matSource[1] = int(rs[kRsSpecularMaterialSource]);
    c.matSource[2] = int(rs[kRsAmbientMaterialSource]);
    c.matSource[3] = int(rs[kRsEmissiveMaterialSource]);
  }
  for (int i = 0; i < 3; ++i) {
    c.colorOp[i] = int(in.tss0[kTssColorOp + i]);
    c.alphaOp[i] = int(in.tss0[kTssAlphaOp + i]);
  }
  return c;
}

// The stage operation with unused arguments zeroed, and anything that reads as "diffuse"
// made operation 1.
void CanonicalOp(int op[3]) {
  auto arg = [](int a) { return a == 2 || a == 3 || a == 4 ? a : 0; };
  switch (op[0]) {
    case 2: op[1] = arg(op[1]), op[2] = 0; break;
    case 3: op[1] = 0, op[2] = arg(op[2]); break;
    case 4: case 5: case 7: op[1] = arg(op[1]), op[2] = arg(op[2]); break;
    default: op[0] = 1, op[1] = op[2] = 0; break;
  }
}

bool ReadsTexture(const int op[3]) { return op[1] == 2 || op[2] == 2; }
bool ReadsSpecular(const int op[3]) { return op[1] == 4 || op[2] == 4; }

// The choices with everything that cannot change the result zeroed, so that states which
// draw the same pixels share one program. Each rule keeps the general program's arithmetic:
// what is dropped only ever adds an exact zero, mixes with weight one, or is never read.
Choices Canonical(const FixedInputs& in, Choices c) {
  CanonicalOp(c.colorOp);
  CanonicalOp(c.alphaOp);
  c.hasTex = c.hasTex && (ReadsTexture(c.colorOp) || ReadsTexture(c.alphaOp));
  bool lit = !c.rhw && c.lighting;
  if (lit) {
    // Material sources resolved against the vertex format.
    for (int& s : c.matSource) s = s == 1 && c.hasDiffuse ? 1 : s == 2 && c.hasSpecular ? 2 : 0;
    if (c.lightCount == 0) c.normalize = 0;
    // No light or no power: the lit specular colour is zero.
    if (c.lightCount == 0 || !(in.material->power > 0)) c.specular = 0;
  } else {
    c.lighting = c.lightCount = c.normalize = 0;
    for (int& s : c.matSource) s = 0;
    // Unlit specular is the vertex's own, zero when the format has none.
    if (!c.hasSpecular) c.specular = 0;
  }
  if (c.rhw) c.fog = 0;  // screen vertices have fog weight one
  // Only the material sources read these, and they are resolved above.
  c.hasDiffuse = c.hasSpecular = 0;
  return c;
}

uint64_t KeyOf(const Choices& c) {
  uint64_t k = 0;
  auto put = [&k](int value, int bits) { k = k << bits | (uint64_t(value) & ((1u << bits) - 1)); };
  put(c.rhw, 1);
  put(c.lighting, 1);
  put(c.lightCount, 4);
  put(c.normalize, 1);
  put(c.specular, 1);
  put(c.fog, 1);
  put(c.hasTex, 1);
  for (int s : c.matSource) put(s, 2);
  for (int v : c.colorOp) put(v, 3);
  for (int v : c.alphaOp) put(v, 3);
  return k;
}

std::string Defines(const Choices& c) {
  char text[1024];
  snprintf(text, sizeof text,
           "#define K_RHW %d\n#define K_HAS_DIFFUSE 1\n#define K_HAS_SPECULAR 1\n#define K_LIGHTING %d\n"
           "#define K_LIGHT_COUNT %d\n#define K_MAT_SOURCE ivec4(%d, %d, %d, %d)\n#define K_SPECULAR %d\n"
           "#define K_NORMALIZE %d\n#define K_FOG %d\n#define K_HAS_TEX %d\n"
           "#define K_COLOR_OP ivec3(%d, %d, %d)\n#define K_ALPHA_OP ivec3(%d, %d, %d)\n",
           c.rhw, c.lighting, c.lightCount, c.matSource[0], c.matSource[1], c.matSource[2], c.matSource[3],
           c.specular, c.normalize, c.fog, c.hasTex, c.colorOp[0], c.colorOp[1], c.colorOp[2], c.alphaOp[0],
           c.alphaOp[1], c.alphaOp[2]);
  return text;
}

void ColorOf(uint32_t argb, float out[4]) {
  out[0] = ((argb >> 16) & 0xFF) / 255.0f;
  out[1] = ((argb >> 8) & 0xFF) / 255.0f;
  out[2] = (argb & 0xFF) / 255.0f;
  out[3] = ((argb >> 24) & 0xFF) / 255.0f;
}

float FloatOf(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

Matrix Mul(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                  a.m[i][3] * b.m[3][j];
  return r;
}

// The eye in world space: the translation of the inverse of a rigid view matrix.
Vec3 EyeFromView(const Matrix& v) {
  float tx = v.m[3][0], ty = v.m[3][1], tz = v.m[3][2];
  return {-(tx * v.m[0][0] + ty * v.m[0][1] + tz * v.m[0][2]),
          -(tx * v.m[1][0] + ty * v.m[1][1] + tz * v.m[1][2]),
          -(tx * v.m[2][0] + ty * v.m[2][1] + tz * v.m[2][2])};
}

void SendChoices(Program& p, const Choices& c) {
  if (p.sentValid && std::memcmp(&p.sent, &c, sizeof c) == 0) return;
  const Uniforms& u = p.u;
  glUniform1i(u.rhw, c.rhw);
  glUniform1i(u.hasDiffuse, c.hasDiffuse);
  glUniform1i(u.hasSpecular, c.hasSpecular);
  glUniform1i(u.lighting, c.lighting);
  glUniform1i(u.lightCount, c.lightCount);
  glUniform4i(u.matSource, c.matSource[0], c.matSource[1], c.matSource[2], c.matSource[3]);
  glUniform1i(u.specularEnable, c.specular);
  glUniform1i(u.normalize, c.normalize);
  glUniform1i(u.fog, c.fog);
  glUniform1i(u.hasTex, c.hasTex);
  glUniform3i(u.colorOp, c.colorOp[0], c.colorOp[1], c.colorOp[2]);
  glUniform3i(u.alphaOp, c.alphaOp[0], c.alphaOp[1], c.alphaOp[2]);
  p.sent = c;
  p.sentValid = true;
}

}  // namespace

void TouchFixedGroup(FixedGroup group) {
  if (group < kFixedGroupCount) ++g_generation[group];
}

void TouchAllFixedGroups() {
  for (uint64_t& gen : g_generation) ++gen;
  g_general.sentValid = false;
}

bool CreateFixedPrograms() {
  DestroyFixedPrograms();
  return Build(kGeneralChoices, &g_general);
}

void DestroyFixedPrograms() {
  if (g_general.gl) glDeleteProgram(g_general.gl);
  g_general = Program{};
  for (auto& entry : g_specialised) glDeleteProgram(entry.second.gl);
  g_specialised.clear();
  g_selected = nullptr;
  g_selectedKey = ~uint64_t(0);
}

GLuint SelectFixedProgram(const FixedInputs& in) {
  g_choices = ChoicesOf(in);
  if (!g_specialise) {
    g_selected = &g_general;
    g_selectedKey = ~uint64_t(0);
    return g_general.gl;
  }
  Choices c = Canonical(in, g_choices);
  uint64_t key = KeyOf(c);
  if (g_selected && key == g_selectedKey) return g_selected->gl;
  auto it = g_specialised.find(key);
  if (it == g_specialised.end()) {
    Program p;
    if (g_specialised.size() >= kMaxSpecialised || !Build(Defines(c), &p)) {
      g_selected = &g_general;
      g_selectedKey = ~uint64_t(0);
      return g_general.gl;
    }
    it = g_specialised.emplace(key, p).first;
  }
  g_selected = &it->second;
  g_selectedKey = key;
  return g_selected->gl;
}

void UploadFixedUniforms(const FixedInputs& in) {
  Program* p = g_selected ? g_selected : &g_general;
  const Uniforms& u = p->u;
  if (p == &g_general) SendChoices(*p, g_choices);
  uint64_t* seen = p->seen;
  const uint32_t* rs = in.rs;
  float c[4];
  if (seen[kFixedTransforms] != g_generation[kFixedTransforms]) {
    seen[kFixedTransforms] = g_generation[kFixedTransforms];
    Matrix wv = Mul(*in.world, *in.view);
    Matrix wvp = Mul(wv, *in.proj);
    glUniformMatrix4fv(u.wvp, 1, GL_FALSE, &wvp.m[0][0]);
    glUniformMatrix4fv(u.world, 1, GL_FALSE, &in.world->m[0][0]);
    glUniformMatrix4fv(u.worldView, 1, GL_FALSE, &wv.m[0][0]);
    Vec3 eye = EyeFromView(*in.view);
    glUniform3f(u.eye, eye.x, eye.y, eye.z);
  }
  if (seen[kFixedViewport] != g_generation[kFixedViewport]) {
    seen[kFixedViewport] = g_generation[kFixedViewport];
    glUniform4f(u.vp, float(in.vp.x), float(in.vp.y), float(in.vp.width), float(in.vp.height));
    glUniform1f(u.flipY, in.flipped ? -1.0f : 1.0f);
  }
  if (seen[kFixedLights] != g_generation[kFixedLights]) {
    seen[kFixedLights] = g_generation[kFixedLights];
    ColorOf(rs[kRsAmbient], c);
    glUniform4fv(u.ambient, 1, c);
    int n = 0;
    float dir[kMaxLights][3], dif[kMaxLights][4], spe[kMaxLights][4], amb[kMaxLights][4];
    for (uint32_t i = 0; i < kMaxLights; ++i) {
      if (!in.lightOn[i]) continue;
      const Light& l = in.lights[i];
      float len = std::sqrt(l.direction.x * l.direction.x + l.direction.y * l.direction.y +
                            l.direction.z * l.direction.z);
      if (len == 0) len = 1;
      dir[n][0] = l.direction.x / len;
      dir[n][1] = l.direction.y / len;
      dir[n][2] = l.direction.z / len;
      std::memcpy(dif[n], &l.diffuse, 16);
      std::memcpy(spe[n], &l.specular, 16);
      std::memcpy(amb[n], &l.ambient, 16);
      ++n;
    }
    if (n) {
      glUniform3fv(u.lightDir, n, &dir[0][0]);
      glUniform4fv(u.lightDiffuse, n, &dif[0][0]);
      glUniform4fv(u.lightSpecular, n, &spe[0][0]);
      glUniform4fv(u.lightAmbient, n, &amb[0][0]);
    }
  }
  if (seen[kFixedMaterial] != g_generation[kFixedMaterial]) {
    seen[kFixedMaterial] = g_generation[kFixedMaterial];
    const Material& m = *in.material;
    glUniform4fv(u.matDiffuse, 1, &m.diffuse.r);
    glUniform4fv(u.matAmbient, 1, &m.ambient.r);
    glUniform4fv(u.matSpecular, 1, &m.specular.r);
    glUniform4fv(u.matEmissive, 1, &m.emissive.r);
    glUniform1f(u.matPower, m.power);
  }
  if (seen[kFixedFog] != g_generation[kFixedFog]) {
    seen[kFixedFog] = g_generation[kFixedFog];
    glUniform2f(u.fogRange, FloatOf(rs[kRsFogStart]), FloatOf(rs[kRsFogEnd]));
    ColorOf(rs[kRsFogColor], c);
    glUniform4fv(u.fogColor, 1, c);
  }
  if (seen[kFixedFactor] != g_generation[kFixedFactor]) {
    seen[kFixedFactor] = g_generation[kFixedFactor];
    ColorOf(rs[kRsTextureFactor], c);
    glUniform4fv(u.tfactor, 1, c);
  }
}

void SetFixedSpecialisation(bool on) {
  g_specialise = on;
  g_selected = nullptr;
  g_selectedKey = ~uint64_t(0);
}

uint32_t FixedProgramCount() { return uint32_t(g_specialised.size()); }

}  // namespace gfx
}  // namespace plat
