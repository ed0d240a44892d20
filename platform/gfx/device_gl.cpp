// The device over an OpenGL compatibility context: object and adapter queries, device
// creation and reset, the simulated loss, states, the fixed-function emulation program and
// the draws. Textures, buffers and read back live in resources_gl.cpp.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/gfx/gl_internal.h"
#include "platform/os/os.h"
#include "platform/os/window.h"

namespace plat {
namespace gfx {

namespace {

// The fixed-function emulation: Direct3D's vertex lighting (directional lights, material
// sources), linear vertex fog, texture stage 0 and pre-transformed vertices. Alpha test is
// left to GL's own per-fragment alpha test so that effect programs get it as well.
const char* kFixedVs = R"(#version 330
layout(location = 0) in vec4 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_diffuse;
layout(location = 3) in vec4 a_specular;
layout(location = 4) in vec4 a_tex0;
uniform mat4 u_wvp;
uniform mat4 u_world;
uniform mat4 u_worldView;
uniform int u_rhw;
uniform vec4 u_vp;
uniform float u_flipY;
uniform int u_hasDiffuse;
uniform int u_hasSpecular;
uniform int u_lighting;
uniform vec4 u_ambient;
uniform int u_lightCount;
uniform vec3 u_lightDir[8];
uniform vec4 u_lightDiffuse[8];
uniform vec4 u_lightSpecular[8];
uniform vec4 u_lightAmbient[8];
uniform vec4 u_matDiffuse;
uniform vec4 u_matAmbient;
uniform vec4 u_matSpecular;
uniform vec4 u_matEmissive;
uniform float u_matPower;
uniform ivec4 u_matSource;
uniform int u_specularEnable;
uniform int u_normalize;
uniform vec3 u_eye;
uniform int u_fog;
uniform vec2 u_fogRange;
out vec4 v_diffuse;
out vec4 v_specular;
out vec2 v_tex;
out float v_fog;

vec4 source(int which, vec4 material) {
  if (which == 1 && u_hasDiffuse != 0) return a_diffuse;
  if (which == 2 && u_hasSpecular != 0) return a_specular;
  return material;
}

void main() {
  v_tex = a_tex0.xy;
  v_fog = 1.0;
  if (u_rhw != 0) {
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
    if (u_lighting != 0) {
      vec3 n = mat3(u_world) * a_normal;
      if (u_normalize != 0 && dot(n, n) > 0.0) n = normalize(n);
      vec3 wp = (u_world * p).xyz;
      vec4 md = source(u_matSource.x, u_matDiffuse);
      vec4 ms = source(u_matSource.y, u_matSpecular);
      vec4 ma = source(u_matSource.z, u_matAmbient);
      vec4 me = source(u_matSource.w, u_matEmissive);
      vec3 amb = u_ambient.rgb;
      vec3 dif = vec3(0.0);
      vec3 spe = vec3(0.0);
      vec3 toEye = normalize(u_eye - wp);
      for (int i = 0; i < u_lightCount; ++i) {
        vec3 l = -u_lightDir[i];
        amb += u_lightAmbient[i].rgb;
        float nl = dot(n, l);
        if (nl > 0.0) {
          dif += u_lightDiffuse[i].rgb * nl;
          if (u_specularEnable != 0 && u_matPower > 0.0) {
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
    if (u_fog != 0) {
      float z = (u_worldView * p).z;
      float span = u_fogRange.y - u_fogRange.x;
      v_fog = span != 0.0 ? clamp((u_fogRange.y - z) / span, 0.0, 1.0) : (z < u_fogRange.y ? 1.0 : 0.0);
    }
  }
  gl_Position.y *= u_flipY;
}
)";

const char* kFixedFs = R"(#version 330
in vec4 v_diffuse;
in vec4 v_specular;
in vec2 v_tex;
in float v_fog;
uniform sampler2D u_tex;
uniform int u_hasTex;
uniform ivec3 u_colorOp;
uniform ivec3 u_alphaOp;
uniform vec4 u_tfactor;
uniform int u_specularEnable;
uniform int u_fog;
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
  vec4 t = u_hasTex != 0 ? texture(u_tex, v_tex) : vec4(1.0);
  vec4 c = vec4(combine(u_colorOp, t).rgb, combine(u_alphaOp, t).a);
  if (u_specularEnable != 0) c.rgb = min(c.rgb + v_specular.rgb, 1.0);
  if (u_fog != 0) c.rgb = mix(u_fogColor.rgb, c.rgb, v_fog);
  o_color = c;
}
)";

struct Uniforms {
  GLint wvp, world, worldView, rhw, vp, flipY, hasDiffuse, hasSpecular, lighting, ambient,
      lightCount, lightDir, lightDiffuse, lightSpecular, lightAmbient, matDiffuse, matAmbient,
      matSpecular, matEmissive, matPower, matSource, specularEnable, normalize, eye, fog,
      fogRange, tex, hasTex, colorOp, alphaOp, tfactor, fogColor;
};

struct Device {
  bool objectUp = false;
  bool deviceUp = false;
  SDL_Window* window = nullptr;
  SDL_GLContext ctx = nullptr;
  std::string adapterName = "OpenGL";
  uint32_t type = kDeviceHardware;
  uint32_t vertexProcessing = kVpMixed;
  PresentParams pp;
  uint32_t bbWidth = 0, bbHeight = 0;
  bool inScene = false;

  uint32_t rs[kRsCount] = {};
  uint32_t tss[2][8] = {};
  uint32_t samp[2][8] = {};
  Matrix world{}, view{}, proj{};
  Light lights[kMaxLights];
  bool lightOn[kMaxLights] = {};
  Material material{};
  Texture* textures[2] = {nullptr, nullptr};
  uint32_t fvf = 0;
  Viewport vp{};
  Texture* target = nullptr;
  VertexBuffer* stream = nullptr;
  uint32_t streamOffset = 0, streamStride = 0;
  IndexBuffer* indices = nullptr;
  uint32_t program = 0;

  GLuint fixed = 0;
  Uniforms u{};
  GLuint vao = 0, streamVbo = 0, streamIbo = 0;
  // Where the next user-memory vertices and indices go in the two streaming buffers.
  uint32_t vboOffset = 0, iboOffset = 0;
  // What the attribute pointers and bindings were last set to, to skip repeats.
  GLuint attrBuffer = ~0u;
  uint32_t attrFvf = ~0u, attrStride = 0;
  uintptr_t attrBase = ~uintptr_t(0);
  GLuint boundTex[2] = {~0u, ~0u};
  GLuint usedProgram = ~0u;
  int lastRhw = -1, lastHasDiffuse = -1, lastHasSpecular = -1, lastHasTex = -1;
  GLuint samplers[2] = {0, 0};
  bool uniformsDirty = true;
  bool blendOn = false;  // what GL has, which differs from the state for pass-through factors

  // simulated loss
  bool lost = false;
  uint32_t lostChecks = 0;

  std::vector<uint8_t> presented;
  uint32_t presentedW = 0, presentedH = 0;
  bool keepPresented = false;
};

Device g;
FailureHooks g_hooks;
void ForgetBindings();
uint32_t g_vsOverride = 0, g_psOverride = 0;
std::atomic<uint64_t> g_calls{0};
std::atomic<uint32_t> g_glError{0};

std::mutex g_ownerMutex;
std::atomic<std::thread::id> g_owner{std::thread::id()};

Matrix Identity() {
  Matrix m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
  return m;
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

GLenum GlBlend(uint32_t b) {
  switch (b) {
    case kBlendZero: return GL_ZERO;
    case kBlendOne: return GL_ONE;
    case kBlendSrcColor: return GL_SRC_COLOR;
    case kBlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case kBlendSrcAlpha: return GL_SRC_ALPHA;
    case kBlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case kBlendDestAlpha: return GL_DST_ALPHA;
    case kBlendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case kBlendDestColor: return GL_DST_COLOR;
    case kBlendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case kBlendSrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

GLenum GlBlendOp(uint32_t op) {
  switch (op) {
    case kOpSubtract: return GL_FUNC_SUBTRACT;
    case kOpRevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case kOpMin: return GL_MIN;
    case kOpMax: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

GLenum GlCmp(uint32_t c) {
  switch (c) {
    case kCmpNever: return GL_NEVER;
    case kCmpLess: return GL_LESS;
    case kCmpEqual: return GL_EQUAL;
    case kCmpLessEqual: return GL_LEQUAL;
    case kCmpGreater: return GL_GREATER;
    case kCmpNotEqual: return GL_NOTEQUAL;
    case kCmpGreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

GLenum GlStencilOp(uint32_t op) {
  switch (op) {
    case kStZero: return GL_ZERO;
    case kStReplace: return GL_REPLACE;
    case kStIncrSat: return GL_INCR;
    case kStDecrSat: return GL_DECR;
    case kStInvert: return GL_INVERT;
    case kStIncr: return GL_INCR_WRAP;
    case kStDecr: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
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

bool Flipped() { return g.target != nullptr; }

uint32_t TargetWidth() { return g.target ? g.target->width : g.bbWidth; }
uint32_t TargetHeight() { return g.target ? g.target->height : g.bbHeight; }

// Front faces are clockwise on screen. Render targets are drawn upside down (so that
// their row 0 is the top), which turns the screen winding around.
void ApplyCull() {
  uint32_t mode = g.rs[kRsCullMode];
  if (mode != kCullCw && mode != kCullCcw) {
    glDisable(GL_CULL_FACE);
    return;
  }
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  bool cullClockwise = mode == kCullCw;
  if (Flipped()) cullClockwise = !cullClockwise;
  // GL's window y points up, so a face clockwise on screen is clockwise for GL too.
  glFrontFace(cullClockwise ? GL_CCW : GL_CW);
}

void ApplyStencil() {
  const uint32_t* rs = g.rs;
  glStencilFunc(GlCmp(rs[kRsStencilFunc]), GLint(rs[kRsStencilRef] & 0xFF), rs[kRsStencilMask]);
  glStencilOp(GlStencilOp(rs[kRsStencilFail]), GlStencilOp(rs[kRsStencilZFail]),
              GlStencilOp(rs[kRsStencilPass]));
  glStencilMask(rs[kRsStencilWriteMask]);
}

// Blending with the factors one and zero writes the source as it is (add or subtract), so
// GL blending goes off for it: the game leaves blending on for opaque geometry, and a
// software rasteriser then reads back every pixel it writes.
void ApplyBlend() {
  const uint32_t* rs = g.rs;
  uint32_t op = rs[kRsBlendOp];
  bool passThrough = rs[kRsSrcBlend] == kBlendOne && rs[kRsDestBlend] == kBlendZero &&
                     (op == kOpAdd || op == kOpSubtract);
  bool on = rs[kRsAlphaBlendEnable] && !passThrough;
  if (on != g.blendOn) {
    on ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    g.blendOn = on;
  }
  if (!on) return;
  glBlendFunc(GlBlend(rs[kRsSrcBlend]), GlBlend(rs[kRsDestBlend]));
  glBlendEquation(GlBlendOp(op));
}

void ApplyGlState(uint32_t state) {
  const uint32_t* rs = g.rs;
  switch (state) {
    case kRsZEnable:
      rs[state] ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
      break;
    case kRsZWriteEnable: glDepthMask(rs[state] ? GL_TRUE : GL_FALSE); break;
    case kRsZFunc: glDepthFunc(GlCmp(rs[state])); break;
    case kRsAlphaTestEnable:
      rs[state] ? glEnable(GL_ALPHA_TEST) : glDisable(GL_ALPHA_TEST);
      break;
    case kRsAlphaRef:
    case kRsAlphaFunc:
      glAlphaFunc(GlCmp(rs[kRsAlphaFunc]), (rs[kRsAlphaRef] & 0xFF) / 255.0f);
      break;
    case kRsAlphaBlendEnable:
    case kRsSrcBlend:
    case kRsDestBlend:
    case kRsBlendOp: ApplyBlend(); break;
    case kRsCullMode: ApplyCull(); break;
    case kRsStencilEnable:
      rs[state] ? glEnable(GL_STENCIL_TEST) : glDisable(GL_STENCIL_TEST);
      break;
    case kRsStencilFail:
    case kRsStencilZFail:
    case kRsStencilPass:
    case kRsStencilFunc:
    case kRsStencilRef:
    case kRsStencilMask:
    case kRsStencilWriteMask: ApplyStencil(); break;
    case kRsColorWriteEnable: {
      uint32_t v = rs[state];
      glColorMask((v & kWriteRed) != 0, (v & kWriteGreen) != 0, (v & kWriteBlue) != 0,
                  (v & kWriteAlpha) != 0);
      break;
    }
    case kRsDitherEnable: rs[state] ? glEnable(GL_DITHER) : glDisable(GL_DITHER); break;
    default: break;  // read by the emulation program at the next draw
  }
}

void DefaultStates() {
  std::memset(g.rs, 0, sizeof g.rs);
  uint32_t* rs = g.rs;
  rs[kRsZEnable] = g.pp.autoDepthStencil ? 1 : 0;
  rs[kRsFillMode] = 3;
  rs[kRsShadeMode] = kShadeGouraud;
  rs[kRsZWriteEnable] = 1;
  rs[kRsLastPixel] = 1;
  rs[kRsSrcBlend] = kBlendOne;
  rs[kRsDestBlend] = kBlendZero;
  rs[kRsCullMode] = kCullCcw;
  rs[kRsZFunc] = kCmpLessEqual;
  rs[kRsAlphaFunc] = kCmpAlways;
  rs[kRsFogEnd] = FloatBits(1.0f);
  rs[kRsFogDensity] = FloatBits(1.0f);
  rs[kRsStencilFail] = rs[kRsStencilZFail] = rs[kRsStencilPass] = kStKeep;
  rs[kRsStencilFunc] = kCmpAlways;
  rs[kRsStencilMask] = rs[kRsStencilWriteMask] = 0xFFFFFFFFu;
  rs[kRsTextureFactor] = 0xFFFFFFFFu;
  rs[kRsClipping] = 1;
  rs[kRsLighting] = 1;
  rs[kRsColorVertex] = 1;
  rs[kRsLocalViewer] = 1;
  rs[kRsDiffuseMaterialSource] = kMcsColor1;
  rs[kRsSpecularMaterialSource] = kMcsColor2;
  rs[kRsColorWriteEnable] = 0xF;
  rs[kRsBlendOp] = kOpAdd;
  std::memset(g.tss, 0, sizeof g.tss);
  g.tss[0][kTssColorOp] = kTopModulate;
  g.tss[0][kTssColorArg1] = kTaTexture;
  g.tss[0][kTssColorArg2] = kTaCurrent;
  g.tss[0][kTssAlphaOp] = kTopSelectArg1;
  g.tss[0][kTssAlphaArg1] = kTaTexture;
  g.tss[0][kTssAlphaArg2] = kTaCurrent;
  g.tss[1][kTssColorOp] = kTopDisable;
  g.tss[1][kTssAlphaOp] = kTopDisable;
  for (auto& s : g.samp) {
    std::memset(s, 0, sizeof s);
    s[kSampAddressU] = s[kSampAddressV] = kAddressWrap;
    s[kSampMagFilter] = s[kSampMinFilter] = kFilterPoint;
    s[kSampMipFilter] = kFilterNone;
  }
  g.world = g.view = g.proj = Identity();
  for (uint32_t i = 0; i < kMaxLights; ++i) {
    g.lights[i] = Light{};
    g.lightOn[i] = false;
  }
  g.material = Material{};
  g.textures[0] = g.textures[1] = nullptr;
  g.fvf = 0;
  g.target = nullptr;
  g.stream = nullptr;
  g.indices = nullptr;
  g.program = 0;
  g.vp = {0, 0, g.bbWidth, g.bbHeight, 0.0f, 1.0f};
  g.uniformsDirty = true;
}

void ApplySampler(uint32_t s) {
  GLuint sm = g.samplers[s];
  const uint32_t* st = g.samp[s];
  GLenum mag = st[kSampMagFilter] == kFilterLinear ? GL_LINEAR : GL_NEAREST;
  bool linMin = st[kSampMinFilter] == kFilterLinear;
  GLenum min;
  switch (st[kSampMipFilter]) {
    case kFilterPoint: min = linMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
    case kFilterLinear: min = linMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
    default: min = linMin ? GL_LINEAR : GL_NEAREST; break;
  }
  auto wrap = [](uint32_t a) -> GLint {
    return a == kAddressClamp ? GL_CLAMP_TO_EDGE : a == kAddressMirror ? GL_MIRRORED_REPEAT : GL_REPEAT;
  };
  glSamplerParameteri(sm, GL_TEXTURE_MAG_FILTER, GLint(mag));
  glSamplerParameteri(sm, GL_TEXTURE_MIN_FILTER, GLint(min));
  glSamplerParameteri(sm, GL_TEXTURE_WRAP_S, wrap(st[kSampAddressU]));
  glSamplerParameteri(sm, GL_TEXTURE_WRAP_T, wrap(st[kSampAddressV]));
}

void ApplyViewport() {
  GLint y = Flipped() ? GLint(g.vp.y) : GLint(TargetHeight()) - GLint(g.vp.y + g.vp.height);
  glViewport(GLint(g.vp.x), y, GLsizei(g.vp.width), GLsizei(g.vp.height));
  glDepthRange(g.vp.minZ, g.vp.maxZ);
  g.uniformsDirty = true;
}

// Sends the whole recorded state to GL: after creation, a reset and a target change.
void ApplyAllGl() {
  static const uint32_t kStates[] = {kRsZEnable, kRsZWriteEnable, kRsZFunc, kRsAlphaTestEnable,
                                     kRsAlphaRef, kRsAlphaBlendEnable, kRsSrcBlend, kRsBlendOp,
                                     kRsCullMode, kRsStencilEnable, kRsStencilFunc,
                                     kRsColorWriteEnable, kRsDitherEnable};
  glDisable(GL_BLEND);
  g.blendOn = false;
  for (uint32_t s : kStates) ApplyGlState(s);
  ApplySampler(0);
  ApplySampler(1);
  ApplyViewport();
  ForgetBindings();
}

GLuint Compile(GLenum type, const char* src) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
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

bool BuildFixedProgram() {
  GLuint vs = Compile(GL_VERTEX_SHADER, kFixedVs);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, kFixedFs);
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
  g.fixed = p;
  Uniforms& u = g.u;
#define U(name) u.name = glGetUniformLocation(p, "u_" #name)
  U(wvp); U(world); U(worldView); U(rhw); U(vp); U(flipY); U(hasDiffuse); U(hasSpecular);
  U(lighting); U(ambient); U(lightCount); U(lightDir); U(lightDiffuse); U(lightSpecular);
  U(lightAmbient); U(matDiffuse); U(matAmbient); U(matSpecular); U(matEmissive); U(matPower);
  U(matSource); U(specularEnable); U(normalize); U(eye); U(fog); U(fogRange); U(tex);
  U(hasTex); U(colorOp); U(alphaOp); U(tfactor); U(fogColor);
#undef U
  return true;
}

void UploadFixedUniforms(bool rhw) {
  const Uniforms& u = g.u;
  auto set = [](GLint loc, int* last, int value) {
    if (*last == value) return;
    glUniform1i(loc, value);
    *last = value;
  };
  set(u.rhw, &g.lastRhw, rhw ? 1 : 0);
  set(u.hasDiffuse, &g.lastHasDiffuse, (g.fvf & kFvfDiffuse) ? 1 : 0);
  set(u.hasSpecular, &g.lastHasSpecular, (g.fvf & kFvfSpecular) ? 1 : 0);
  set(u.hasTex, &g.lastHasTex, g.textures[0] ? 1 : 0);
  if (!g.uniformsDirty) return;
  g.uniformsDirty = false;
  Matrix wv = Mul(g.world, g.view);
  Matrix wvp = Mul(wv, g.proj);
  glUniformMatrix4fv(u.wvp, 1, GL_FALSE, &wvp.m[0][0]);
  glUniformMatrix4fv(u.world, 1, GL_FALSE, &g.world.m[0][0]);
  glUniformMatrix4fv(u.worldView, 1, GL_FALSE, &wv.m[0][0]);
  glUniform4f(u.vp, float(g.vp.x), float(g.vp.y), float(g.vp.width), float(g.vp.height));
  glUniform1f(u.flipY, Flipped() ? -1.0f : 1.0f);
  const uint32_t* rs = g.rs;
  glUniform1i(u.lighting, rs[kRsLighting] ? 1 : 0);
  float c[4];
  ColorOf(rs[kRsAmbient], c);
  glUniform4fv(u.ambient, 1, c);
  int n = 0;
  float dir[kMaxLights][3], dif[kMaxLights][4], spe[kMaxLights][4], amb[kMaxLights][4];
  for (uint32_t i = 0; i < kMaxLights; ++i) {
    if (!g.lightOn[i]) continue;
    const Light& l = g.lights[i];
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
  glUniform1i(u.lightCount, n);
  if (n) {
    glUniform3fv(u.lightDir, n, &dir[0][0]);
    glUniform4fv(u.lightDiffuse, n, &dif[0][0]);
    glUniform4fv(u.lightSpecular, n, &spe[0][0]);
    glUniform4fv(u.lightAmbient, n, &amb[0][0]);
  }
  glUniform4fv(u.matDiffuse, 1, &g.material.diffuse.r);
  glUniform4fv(u.matAmbient, 1, &g.material.ambient.r);
  glUniform4fv(u.matSpecular, 1, &g.material.specular.r);
  glUniform4fv(u.matEmissive, 1, &g.material.emissive.r);
  glUniform1f(u.matPower, g.material.power);
  if (rs[kRsColorVertex])
    glUniform4i(u.matSource, GLint(rs[kRsDiffuseMaterialSource]), GLint(rs[kRsSpecularMaterialSource]),
                GLint(rs[kRsAmbientMaterialSource]), GLint(rs[kRsEmissiveMaterialSource]));
  else
    glUniform4i(u.matSource, 0, 0, 0, 0);
  glUniform1i(u.specularEnable, rs[kRsSpecularEnable] ? 1 : 0);
  glUniform1i(u.normalize, rs[kRsNormalizeNormals] ? 1 : 0);
  Vec3 eye = EyeFromView(g.view);
  glUniform3f(u.eye, eye.x, eye.y, eye.z);
  bool fog = rs[kRsFogEnable] &&
             (rs[kRsFogVertexMode] == kFogLinear || rs[kRsFogTableMode] == kFogLinear);
  glUniform1i(u.fog, fog ? 1 : 0);
  glUniform2f(u.fogRange, FloatOf(rs[kRsFogStart]), FloatOf(rs[kRsFogEnd]));
  ColorOf(rs[kRsFogColor], c);
  glUniform4fv(u.fogColor, 1, c);
  glUniform1i(u.tex, 0);
  glUniform3i(u.colorOp, GLint(g.tss[0][kTssColorOp]), GLint(g.tss[0][kTssColorArg1]),
              GLint(g.tss[0][kTssColorArg2]));
  glUniform3i(u.alphaOp, GLint(g.tss[0][kTssAlphaOp]), GLint(g.tss[0][kTssAlphaArg1]),
              GLint(g.tss[0][kTssAlphaArg2]));
  ColorOf(rs[kRsTextureFactor], c);
  glUniform4fv(u.tfactor, 1, c);
}

// Points the attribute locations at the components of `fvf` laid out from `base` (an
// offset into the bound array buffer).
bool SetupAttributes(uint32_t fvf, uint32_t stride, uintptr_t base) {
  uint32_t pos = fvf & kFvfPositionMask;
  if (!pos) return false;
  uintptr_t off = base;
  for (GLuint i = 0; i < 8; ++i) glDisableVertexAttribArray(i);
  glEnableVertexAttribArray(kAttrPosition);
  if (pos == kFvfXyzRhw) {
    glVertexAttribPointer(kAttrPosition, 4, GL_FLOAT, GL_FALSE, GLsizei(stride), (const void*)off);
    off += 16;
  } else {
    glVertexAttribPointer(kAttrPosition, 3, GL_FLOAT, GL_FALSE, GLsizei(stride), (const void*)off);
    off += 12;
    int betas = pos == kFvfXyz ? 0 : int(pos - kFvfXyzRhw) / 2;  // XYZB1 (0x6) has one beta
    if (betas > 0) {
      bool ubyteIndices = (fvf & kFvfLastBetaUByte4) != 0;
      int weights = ubyteIndices ? betas - 1 : betas;
      if (weights > 0) {
        glEnableVertexAttribArray(kAttrBlendWeights);
        glVertexAttribPointer(kAttrBlendWeights, weights, GL_FLOAT, GL_FALSE, GLsizei(stride),
                              (const void*)off);
      }
      off += 4u * uint32_t(weights);
      if (ubyteIndices) {
        glEnableVertexAttribArray(kAttrBlendIndices);
        glVertexAttribPointer(kAttrBlendIndices, 4, GL_UNSIGNED_BYTE, GL_FALSE, GLsizei(stride),
                              (const void*)off);
        off += 4;
      }
    }
  }
  glVertexAttrib4f(kAttrPosition, 0, 0, 0, 1);
  if (fvf & kFvfNormal) {
    glEnableVertexAttribArray(kAttrNormal);
    glVertexAttribPointer(kAttrNormal, 3, GL_FLOAT, GL_FALSE, GLsizei(stride), (const void*)off);
    off += 12;
  } else {
    glVertexAttrib4f(kAttrNormal, 0, 0, 0, 0);
  }
  if (fvf & kFvfPSize) off += 4;
  if (fvf & kFvfDiffuse) {
    glEnableVertexAttribArray(kAttrDiffuse);
    glVertexAttribPointer(kAttrDiffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride),
                          (const void*)off);
    off += 4;
  } else {
    glVertexAttrib4f(kAttrDiffuse, 1, 1, 1, 1);
  }
  if (fvf & kFvfSpecular) {
    glEnableVertexAttribArray(kAttrSpecular);
    glVertexAttribPointer(kAttrSpecular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride),
                          (const void*)off);
    off += 4;
  } else {
    glVertexAttrib4f(kAttrSpecular, 0, 0, 0, 0);
  }
  uint32_t texCount = (fvf & kFvfTexCountMask) >> kFvfTexCountShift;
  glVertexAttrib4f(kAttrTex0, 0, 0, 0, 1);
  glVertexAttrib4f(kAttrTex1, 0, 0, 0, 1);
  for (uint32_t t = 0; t < texCount && t < 8; ++t) {
    uint32_t code = (fvf >> (16 + 2 * t)) & 3;
    int comps = code == 0 ? 2 : code == 1 ? 3 : code == 2 ? 4 : 1;
    if (t < 2) {
      GLuint loc = t == 0 ? kAttrTex0 : kAttrTex1;
      glEnableVertexAttribArray(loc);
      glVertexAttribPointer(loc, comps, GL_FLOAT, GL_FALSE, GLsizei(stride), (const void*)off);
    }
    off += 4u * uint32_t(comps);
  }
  return true;
}

// The largest of `count` 16- or 32-bit indices, so that no draw reads past its vertices
// (index data comes from files).
uint32_t MaxIndex(const void* indices, uint32_t count, uint32_t isize) {
  uint32_t m = 0;
  if (isize == 4) {
    const uint32_t* p = static_cast<const uint32_t*>(indices);
    for (uint32_t i = 0; i < count; ++i) m = std::max(m, p[i]);
  } else {
    const uint16_t* p = static_cast<const uint16_t*>(indices);
    for (uint32_t i = 0; i < count; ++i) m = std::max<uint32_t>(m, p[i]);
  }
  return m;
}

GLenum GlPrimitive(uint32_t type) {
  switch (type) {
    case kPtPointList: return GL_POINTS;
    case kPtLineList: return GL_LINES;
    case kPtLineStrip: return GL_LINE_STRIP;
    case kPtTriangleList: return GL_TRIANGLES;
    case kPtTriangleStrip: return GL_TRIANGLE_STRIP;
    case kPtTriangleFan: return GL_TRIANGLE_FAN;
    default: return GL_INVALID_ENUM;
  }
}

constexpr uint32_t kStreamBytes = 4u << 20;

void ForgetBindings() {
  g.attrBuffer = ~0u;
  g.attrFvf = ~0u;
  g.attrBase = ~uintptr_t(0);
  g.boundTex[0] = g.boundTex[1] = ~0u;
  g.usedProgram = ~0u;
  g.lastRhw = g.lastHasDiffuse = g.lastHasSpecular = g.lastHasTex = -1;
  g.uniformsDirty = true;
}

// Copies `bytes` into a streaming buffer at a multiple of `align` and returns that offset.
// Writes never wait for draws still using the buffer: the ranges do not overlap until the
// buffer is renamed when it wraps.
uint32_t Stream(GLenum target, GLuint buffer, uint32_t* offset, const void* data, uint32_t bytes,
                uint32_t align) {
  glBindBuffer(target, buffer);
  uint32_t at = (*offset + align - 1) / align * align;
  if (at + bytes > kStreamBytes) {
    glBufferData(target, kStreamBytes, nullptr, GL_STREAM_DRAW);
    at = 0;
  }
  void* dst = glMapBufferRange(target, at, bytes,
                               GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
  if (dst) {
    std::memcpy(dst, data, bytes);
    glUnmapBuffer(target);
  } else {
    glBufferSubData(target, at, bytes, data);
  }
  *offset = at + bytes;
  return at;
}

// Attribute pointers for `fvf` in `buffer` from `base`, unless they are already so.
bool BindAttributes(GLuint buffer, uint32_t fvf, uint32_t stride, uintptr_t base) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  if (g.attrBuffer == buffer && g.attrFvf == fvf && g.attrStride == stride && g.attrBase == base) return true;
  if (!SetupAttributes(fvf, stride, base)) {
    g.attrFvf = ~0u;
    return false;
  }
  g.attrBuffer = buffer;
  g.attrFvf = fvf;
  g.attrStride = stride;
  g.attrBase = base;
  return true;
}

// Binds the program and textures of the next draw.
void PrepareDraw() {
  bool rhw = (g.fvf & kFvfPositionMask) == kFvfXyzRhw;
  for (uint32_t s = 0; s < 2; ++s) {
    GLuint name = g.textures[s] ? g.textures[s]->gl : 0;
    if (g.boundTex[s] == name) continue;
    glActiveTexture(GL_TEXTURE0 + s);
    glBindTexture(GL_TEXTURE_2D, name);
    g.boundTex[s] = name;
  }
  glActiveTexture(GL_TEXTURE0);
  GLuint program = g.program ? g.program : g.fixed;
  if (g.usedProgram != program) {
    glUseProgram(program);
    g.usedProgram = program;
  }
  if (!g.program) UploadFixedUniforms(rhw);
}

void AfterDraw(const char* where) {
  CountCall();
  CheckGl(where);
}

}  // namespace

// ---- shared helpers -----------------------------------------------------------------------

bool Ready() {
  if (!g.deviceUp) return false;
  if (g_owner.load() == std::this_thread::get_id()) return true;
  return AcquireContext();
}

void CountCall() { g_calls.fetch_add(1, std::memory_order_relaxed); }

void CheckGl(const char* where) {
#ifndef NDEBUG
  GLenum e = glGetError();
  if (e != GL_NO_ERROR) {
    uint32_t expected = 0;
    if (g_glError.compare_exchange_strong(expected, e))
      fprintf(stderr, "gfx: GL error 0x%04X after %s\n", e, where);
  }
#else
  (void)where;
#endif
}

GLuint TargetFramebuffer(Texture* target) { return target ? target->fbo : 0; }

void ForgetGlBindings() { ForgetBindings(); }

// ---- test hooks ---------------------------------------------------------------------------

void SetFailureHooks(const FailureHooks& hooks) { g_hooks = hooks; }
void SetShaderVersionOverride(uint32_t vs, uint32_t ps) {
  g_vsOverride = vs;
  g_psOverride = ps;
}
void SimulateDeviceLoss(uint32_t lostChecks) {
  g.lost = true;
  g.lostChecks = lostChecks;
}
uint64_t GetStateCallCount() { return g_calls.load(); }
uint32_t TakeGlError() {
  if (Ready()) CheckGl("a call");
  return g_glError.exchange(0);
}
void SetKeepPresentedFrame(bool keep) {
  g.keepPresented = keep;
  if (!keep) g.presented.clear();
}
bool ReadPresentedPixels(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* rgba) {
  if (g.presented.empty() || x < 0 || y < 0 || w <= 0 || h <= 0 || uint32_t(x + w) > g.presentedW ||
      uint32_t(y + h) > g.presentedH || !rgba)
    return false;
  for (int32_t r = 0; r < h; ++r)
    std::memcpy(rgba + size_t(r) * w * 4, &g.presented[(size_t(y + r) * g.presentedW + x) * 4],
                size_t(w) * 4);
  return true;
}

// ---- object and adapter -------------------------------------------------------------------

bool CreateObject() {
  if (g_hooks.failCreateObject) return false;
  if (!InitVideo()) return false;
  // Keeps the GL driver loaded for the life of the program even when windows come and go,
  // so that the driver is never unloaded under its own allocations.
  static bool loaded = SDL_GL_LoadLibrary(nullptr) == 0;
  if (!loaded) return false;
  g.objectUp = true;
  return true;
}

void ReleaseObject() {
  ReleaseDevice();
  g.objectUp = false;
}

uint32_t GetAdapterCount() { return g.objectUp ? 1 : 0; }

const char* GetAdapterDescription() { return g.adapterName.c_str(); }

bool GetDesktopDisplayMode(DisplayMode* out) {
  if (!g.objectUp || !out) return false;
  SDL_DisplayMode m;
  if (SDL_GetDesktopDisplayMode(0, &m) != 0) {
    // The offscreen driver has no display modes; a 1024x768 desktop stands in.
    *out = {1024, 768, 60, kFmtX8R8G8B8};
    return true;
  }
  *out = {uint32_t(m.w), uint32_t(m.h), uint32_t(m.refresh_rate), kFmtX8R8G8B8};
  return true;
}

static Caps MakeCaps(uint32_t type) {
  Caps c{};
  c.deviceType = type;
  c.maxTextureWidth = c.maxTextureHeight = 8192;
  c.vertexShaderVersion = g_vsOverride ? g_vsOverride : VertexShaderVersion(2, 0);
  c.pixelShaderVersion = g_psOverride ? g_psOverride : PixelShaderVersion(2, 0);
  c.maxActiveLights = kMaxLights;
  return c;
}

bool GetDeviceCapsFor(DeviceType type, Caps* out) {
  if (!g.objectUp || !out) return false;
  if (type == kDeviceHardware && g_hooks.failCapsHardware) return false;
  if (type == kDeviceReference && g_hooks.failCapsReference) return false;
  if (type != kDeviceHardware && type != kDeviceReference) return false;
  *out = MakeCaps(type);
  return true;
}

bool CheckDeviceType(DeviceType, uint32_t format, bool windowed) {
  if (!g.objectUp) return false;
  if (windowed) return format == kFmtX8R8G8B8 || format == kFmtA8R8G8B8;
  if (g_hooks.refuseBackBufferFormats) return false;
  // Every frame is drawn into a 32-bit back buffer.
  return format == kFmtA8R8G8B8 || format == kFmtX8R8G8B8;
}

bool CheckTextureFormat(DeviceType, uint32_t, uint32_t usage, uint32_t format) {
  if (!g.objectUp) return false;
  if (usage & kUsageRenderTarget) return format == kFmtA8R8G8B8 || format == kFmtX8R8G8B8;
  return FormatBytes(format) != 0 || IsDxt(format);
}

// ---- device -------------------------------------------------------------------------------

static bool SizeFromParams(const PresentParams& pp) {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(g.window, &w, &h);
  if (!pp.windowed && pp.backBufferWidth && pp.backBufferHeight) {
    g.bbWidth = pp.backBufferWidth;
    g.bbHeight = pp.backBufferHeight;
  } else {
    g.bbWidth = uint32_t(w);
    g.bbHeight = uint32_t(h);
  }
  return g.bbWidth > 0 && g.bbHeight > 0;
}

bool CreateDevice(DeviceType type, uint32_t vp, const PresentParams& params) {
  if (!g.objectUp || g.deviceUp) return false;
  int attempt = type == kDeviceReference ? 3 : vp == kVpMixed ? 0 : vp == kVpHardware ? 1 : 2;
  if (g_hooks.failCreateDevice[attempt]) return false;
  if (!params.windowed && !CheckDeviceType(type, params.backBufferFormat, false)) return false;
  g.window = static_cast<SDL_Window*>(GetNativeWindow());
  if (!g.window) return false;
  g.ctx = SDL_GL_CreateContext(g.window);
  if (!g.ctx) {
    fprintf(stderr, "gfx: no GL context: %s\n", SDL_GetError());
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(g_ownerMutex);
    g_owner.store(std::this_thread::get_id());
  }
  SDL_GL_SetSwapInterval(params.vsync ? 1 : 0);
  g.pp = params;
  g.type = type;
  g.vertexProcessing = vp;
  if (!SizeFromParams(params) || !BuildFixedProgram()) {
    {
      std::lock_guard<std::mutex> lock(g_ownerMutex);
      g_owner.store(std::thread::id());
    }
    SDL_GL_MakeCurrent(g.window, nullptr);
    SDL_GL_DeleteContext(g.ctx);
    g.ctx = nullptr;
    return false;
  }
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  g.adapterName = renderer ? renderer : "OpenGL";
  // Direct3D's clip space: depth 0..1, y up, lower-left origin for the back buffer.
  glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.streamVbo);
  glGenBuffers(1, &g.streamIbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.streamVbo);
  glBufferData(GL_ARRAY_BUFFER, kStreamBytes, nullptr, GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.streamIbo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, kStreamBytes, nullptr, GL_STREAM_DRAW);
  g.vboOffset = g.iboOffset = 0;
  ForgetBindings();
  glGenSamplers(2, g.samplers);
  glBindSampler(0, g.samplers[0]);
  glBindSampler(1, g.samplers[1]);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  g.deviceUp = true;
  g.lost = false;
  DefaultStates();
  ApplyAllGl();
  glGetError();
  return true;
}

void ReleaseDevice() {
  if (!g.deviceUp) return;
  if (Ready()) {
    DestroyAllResources();
    glDeleteProgram(g.fixed);
    glDeleteBuffers(1, &g.streamVbo);
    glDeleteBuffers(1, &g.streamIbo);
    glDeleteVertexArrays(1, &g.vao);
    glDeleteSamplers(2, g.samplers);
  }
  g.fixed = g.vao = g.streamVbo = g.streamIbo = 0;
  g.samplers[0] = g.samplers[1] = 0;
  SDL_GL_MakeCurrent(g.window, nullptr);
  SDL_GL_DeleteContext(g.ctx);
  g.ctx = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_ownerMutex);
    g_owner.store(std::thread::id());
  }
  g.deviceUp = false;
  g.inScene = false;
  g.lost = false;
  g.presented.clear();
}

bool HasDevice() { return g.deviceUp; }
uint32_t GetVertexProcessing() { return g.vertexProcessing; }

bool GetDeviceCaps(Caps* out) {
  if (!g.deviceUp || !out || g_hooks.failDeviceCapsQuery) return false;
  *out = MakeCaps(g.type);
  return true;
}

uint32_t GetAvailableTextureMem() { return g.deviceUp ? 256u << 20 : 0; }

Result TestCooperativeLevel() {
  if (!g.deviceUp) return kInvalidCall;
  if (!g.lost) return kOk;
  if (g.lostChecks > 0) {
    --g.lostChecks;
    return kDeviceLost;
  }
  return kDeviceNotReset;
}

Result Reset(const PresentParams& params) {
  if (!Ready()) return kInvalidCall;
  if (g.lost && g.lostChecks > 0) return kDeviceLost;
  // As on the original platform, objects of the default pool must be gone first.
  if (LiveDefaultPoolTextures() > 0) return kInvalidCall;
  if (!params.windowed && !CheckDeviceType(DeviceType(g.type), params.backBufferFormat, false)) return kInvalidCall;
  if (!SizeFromParams(params)) return kInvalidCall;
  g.pp = params;
  SDL_GL_SetSwapInterval(params.vsync ? 1 : 0);
  g.lost = false;
  g.inScene = false;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  DefaultStates();
  ApplyAllGl();
  return kOk;
}

uint32_t GetBackBufferWidth() { return g.bbWidth; }
uint32_t GetBackBufferHeight() { return g.bbHeight; }

bool BeginScene() {
  if (!Ready() || g.inScene) return false;
  g.inScene = true;
  return true;
}

bool EndScene() {
  if (!g.deviceUp || !g.inScene) return false;
  g.inScene = false;
  return true;
}

Result Present() {
  if (!Ready()) return kInvalidCall;
  if (g.lost) return kDeviceLost;
  if (g.keepPresented) {
    g.presentedW = g.bbWidth;
    g.presentedH = g.bbHeight;
    g.presented.assign(size_t(g.bbWidth) * g.bbHeight * 4, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    std::vector<uint8_t> rows(g.presented.size());
    glReadPixels(0, 0, GLsizei(g.bbWidth), GLsizei(g.bbHeight), GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    size_t pitch = size_t(g.bbWidth) * 4;
    for (uint32_t r = 0; r < g.bbHeight; ++r)
      std::memcpy(&g.presented[r * pitch], &rows[(g.bbHeight - 1 - r) * pitch], pitch);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, TargetFramebuffer(g.target));
  }
  if (!g.target) SDL_GL_SwapWindow(g.window);
  else {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    SDL_GL_SwapWindow(g.window);
    glBindFramebuffer(GL_FRAMEBUFFER, g.target->fbo);
  }
  CheckGl("present");
  return kOk;
}

bool ClearTarget(uint32_t count, const Rect* rects, uint32_t flags, uint32_t argb, float z,
                 uint32_t stencil) {
  if (!Ready()) return false;
  GLbitfield bits = 0;
  if (flags & kClearTarget) {
    float c[4];
    ColorOf(argb, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & kClearZBuffer) {
    glClearDepth(z);
    glDepthMask(GL_TRUE);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & kClearStencil) {
    glClearStencil(GLint(stencil & 0xFF));
    glStencilMask(0xFF);
    bits |= GL_STENCIL_BUFFER_BIT;
  }
  if (!bits) return false;
  // Clears stop at the viewport, and at the given rectangles inside it.
  glEnable(GL_SCISSOR_TEST);
  auto scissor = [&](int32_t l, int32_t t, int32_t r, int32_t b) {
    l = std::max<int32_t>(l, int32_t(g.vp.x));
    t = std::max<int32_t>(t, int32_t(g.vp.y));
    r = std::min<int32_t>(r, int32_t(g.vp.x + g.vp.width));
    b = std::min<int32_t>(b, int32_t(g.vp.y + g.vp.height));
    if (r <= l || b <= t) return;
    GLint y = Flipped() ? t : GLint(TargetHeight()) - b;
    glScissor(l, y, r - l, b - t);
    glClear(bits);
  };
  if (count == 0 || !rects) {
    scissor(int32_t(g.vp.x), int32_t(g.vp.y), int32_t(g.vp.x + g.vp.width), int32_t(g.vp.y + g.vp.height));
  } else {
    for (uint32_t i = 0; i < count; ++i) scissor(rects[i].left, rects[i].top, rects[i].right, rects[i].bottom);
  }
  glDisable(GL_SCISSOR_TEST);
  ApplyGlState(kRsColorWriteEnable);
  ApplyGlState(kRsZWriteEnable);
  ApplyStencil();
  CountCall();
  CheckGl("clear");
  return true;
}

bool SetViewport(const Viewport& vp) {
  if (!g.deviceUp || g_hooks.failSetViewport) return false;
  if (vp.width == 0 || vp.height == 0 || uint64_t(vp.x) + vp.width > TargetWidth() ||
      uint64_t(vp.y) + vp.height > TargetHeight() || vp.minZ < 0 || vp.maxZ > 1 || vp.minZ > vp.maxZ)
    return false;
  g.vp = vp;
  if (Ready()) ApplyViewport();
  return true;
}

Viewport GetViewport() { return g.vp; }

// ---- states -------------------------------------------------------------------------------

void SetRenderState(uint32_t state, uint32_t value) {
  if (state >= kRsCount) return;
  g.rs[state] = value;
  g.uniformsDirty = true;
  if (Ready()) {
    ApplyGlState(state);
    CountCall();
  }
}

uint32_t GetRenderState(uint32_t state) { return state < kRsCount ? g.rs[state] : 0; }

void SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) {
  if (stage >= 2 || state >= 8) return;
  g.tss[stage][state] = value;
  g.uniformsDirty = true;
  CountCall();
}

uint32_t GetTextureStageState(uint32_t stage, uint32_t state) {
  return stage < 2 && state < 8 ? g.tss[stage][state] : 0;
}

void SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) {
  if (sampler >= 2 || state >= 8) return;
  g.samp[sampler][state] = value;
  if (Ready()) ApplySampler(sampler);
  CountCall();
}

uint32_t GetSamplerState(uint32_t sampler, uint32_t state) {
  return sampler < 2 && state < 8 ? g.samp[sampler][state] : 0;
}

void SetTransform(uint32_t type, const Matrix& m) {
  switch (type) {
    case kTsWorld: g.world = m; break;
    case kTsView: g.view = m; break;
    case kTsProjection: g.proj = m; break;
    default: return;
  }
  g.uniformsDirty = true;
  CountCall();
}

Matrix GetTransform(uint32_t type) {
  switch (type) {
    case kTsWorld: return g.world;
    case kTsView: return g.view;
    case kTsProjection: return g.proj;
    default: return Identity();
  }
}

bool SetLight(uint32_t index, const Light& light) {
  if (index >= kMaxLights) return false;
  g.lights[index] = light;
  g.uniformsDirty = true;
  CountCall();
  return true;
}

bool LightEnable(uint32_t index, bool enable) {
  if (index >= kMaxLights) return false;
  g.lightOn[index] = enable;
  g.uniformsDirty = true;
  CountCall();
  return true;
}

bool GetLightEnable(uint32_t index) { return index < kMaxLights && g.lightOn[index]; }

void SetMaterial(const Material& m) {
  g.material = m;
  g.uniformsDirty = true;
  CountCall();
}

Material GetMaterial() { return g.material; }

void SetTexture(uint32_t stage, Texture* tex) {
  if (stage < 2) g.textures[stage] = tex;
}

Texture* GetTexture(uint32_t stage) { return stage < 2 ? g.textures[stage] : nullptr; }

void SetFvf(uint32_t fvf) { g.fvf = fvf; }
uint32_t GetFvf() { return g.fvf; }

uint32_t FvfSize(uint32_t fvf) {
  uint32_t pos = fvf & kFvfPositionMask;
  if (!pos) return 0;
  uint32_t size = pos == kFvfXyzRhw ? 16 : pos == kFvfXyz ? 12 : 12 + 4 * ((pos - kFvfXyzRhw) / 2);
  if (fvf & kFvfNormal) size += 12;
  if (fvf & kFvfPSize) size += 4;
  if (fvf & kFvfDiffuse) size += 4;
  if (fvf & kFvfSpecular) size += 4;
  uint32_t texCount = (fvf & kFvfTexCountMask) >> kFvfTexCountShift;
  for (uint32_t t = 0; t < texCount && t < 8; ++t) {
    uint32_t code = (fvf >> (16 + 2 * t)) & 3;
    size += 4 * (code == 0 ? 2 : code == 1 ? 3 : code == 2 ? 4 : 1);
  }
  return size;
}

void SetProgram(uint32_t program) {
  g.program = program;
  // The caller may have bound its program and set its uniforms itself.
  g.usedProgram = ~0u;
  g.uniformsDirty = true;
}
uint32_t GetProgram() { return g.program; }
float GetClipYSign() { return Flipped() ? -1.0f : 1.0f; }

void GetClipSpaceAdjust(float adjust[3]) {
  adjust[0] = g.vp.width ? 1.0f / float(g.vp.width) : 0.0f;
  adjust[1] = g.vp.height ? -(1.0f - 1.0f / 32.0f) / float(g.vp.height) : 0.0f;
  adjust[2] = GetClipYSign();
}

// ---- drawing ------------------------------------------------------------------------------

uint32_t VertexCount(uint32_t type, uint32_t n) {
  switch (type) {
    case kPtPointList: return n;
    case kPtLineList: return n * 2;
    case kPtLineStrip: return n ? n + 1 : 0;
    case kPtTriangleList: return n * 3;
    case kPtTriangleStrip:
    case kPtTriangleFan: return n ? n + 2 : 0;
    default: return 0;
  }
}

bool DrawPrimitiveUP(uint32_t type, uint32_t count, const void* vertices, uint32_t stride) {
  uint32_t n = VertexCount(type, count);
  if (!Ready() || !n || !vertices || !stride || GlPrimitive(type) == GL_INVALID_ENUM) return false;
  if (!FvfSize(g.fvf) || uint64_t(n) * stride > kStreamBytes) return false;
  uint32_t at = Stream(GL_ARRAY_BUFFER, g.streamVbo, &g.vboOffset, vertices, n * stride, stride);
  if (!BindAttributes(g.streamVbo, g.fvf, stride, 0)) return false;
  g.stream = nullptr;  // the user-memory draw replaces the stream, as on the original
  PrepareDraw();
  glDrawArrays(GlPrimitive(type), GLint(at / stride), GLsizei(n));
  AfterDraw("DrawPrimitiveUP");
  return true;
}

bool DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices,
                            uint32_t count, const void* indices, uint32_t indexFormat,
                            const void* vertices, uint32_t stride) {
  uint32_t n = VertexCount(type, count);
  if (!Ready() || !n || !indices || !vertices || !stride || !numVertices ||
      GlPrimitive(type) == GL_INVALID_ENUM)
    return false;
  uint32_t isize = indexFormat == kFmtIndex32 ? 4 : 2;
  uint64_t vbytes = (uint64_t(minIndex) + numVertices) * stride;
  if (!FvfSize(g.fvf) || vbytes > kStreamBytes || uint64_t(n) * isize > kStreamBytes) return false;
  if (MaxIndex(indices, n, isize) >= uint64_t(minIndex) + numVertices) return false;
  uint32_t at = Stream(GL_ARRAY_BUFFER, g.streamVbo, &g.vboOffset, vertices, uint32_t(vbytes), stride);
  uint32_t iat = Stream(GL_ELEMENT_ARRAY_BUFFER, g.streamIbo, &g.iboOffset, indices, n * isize, 4);
  if (!BindAttributes(g.streamVbo, g.fvf, stride, 0)) return false;
  g.stream = nullptr;
  g.indices = nullptr;
  PrepareDraw();
  glDrawElementsBaseVertex(GlPrimitive(type), GLsizei(n), isize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                           (const void*)uintptr_t(iat), GLint(at / stride));
  AfterDraw("DrawIndexedPrimitiveUP");
  return true;
}

bool SetStreamSource(VertexBuffer* vb, uint32_t offset, uint32_t stride) {
  g.stream = vb;
  g.streamOffset = offset;
  g.streamStride = stride;
  return true;
}

bool SetIndices(IndexBuffer* ib) {
  g.indices = ib;
  return true;
}

bool DrawPrimitive(uint32_t type, uint32_t start, uint32_t count) {
  uint32_t n = VertexCount(type, count);
  if (!Ready() || !n || !g.stream || g.stream->locked || !g.streamStride ||
      GlPrimitive(type) == GL_INVALID_ENUM)
    return false;
  if (uint64_t(g.streamOffset) + (uint64_t(start) + n) * g.streamStride > g.stream->data.size()) return false;
  if (!BindAttributes(g.stream->gl, g.fvf, g.streamStride, g.streamOffset)) return false;
  PrepareDraw();
  glDrawArrays(GlPrimitive(type), GLint(start), GLsizei(n));
  AfterDraw("DrawPrimitive");
  return true;
}

bool DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex,
                          uint32_t numVertices, uint32_t startIndex, uint32_t count) {
  (void)minIndex;
  (void)numVertices;
  uint32_t n = VertexCount(type, count);
  if (!Ready() || !n || !g.stream || !g.indices || g.stream->locked || g.indices->locked ||
      !g.streamStride || GlPrimitive(type) == GL_INVALID_ENUM)
    return false;
  uint32_t isize = g.indices->format == kFmtIndex32 ? 4 : 2;
  if ((uint64_t(startIndex) + n) * isize > g.indices->data.size()) return false;
  uint64_t vertices = g.stream->data.size() > g.streamOffset
                          ? (g.stream->data.size() - g.streamOffset) / g.streamStride
                          : 0;
  int64_t top = int64_t(MaxIndex(g.indices->data.data() + size_t(startIndex) * isize, n, isize)) + baseVertex;
  if (top < 0 || uint64_t(top) >= vertices) return false;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices->gl);
  if (!BindAttributes(g.stream->gl, g.fvf, g.streamStride, g.streamOffset)) return false;
  PrepareDraw();
  glDrawElementsBaseVertex(GlPrimitive(type), GLsizei(n), isize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                           (const void*)(uintptr_t(startIndex) * isize), baseVertex);
  AfterDraw("DrawIndexedPrimitive");
  return true;
}

// ---- render targets -------------------------------------------------------------------------

bool SetRenderTarget(Texture* target) {
  if (!Ready()) return false;
  if (target && !(target->usage & kUsageRenderTarget)) return false;
  g.target = target;
  glBindFramebuffer(GL_FRAMEBUFFER, TargetFramebuffer(target));
  g.vp = {0, 0, TargetWidth(), TargetHeight(), 0.0f, 1.0f};
  ApplyViewport();
  ApplyCull();
  CheckGl("SetRenderTarget");
  return true;
}

Texture* GetRenderTarget() { return g.target; }

// Internal accessors for resources_gl.cpp.
Texture* CurrentTargetForResources() { return g.target; }
void ForgetTexture(Texture* tex) {
  for (auto& t : g.textures)
    if (t == tex) t = nullptr;
  if (g.target == tex) {
    g.target = nullptr;
    if (g.deviceUp) {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      g.vp = {0, 0, g.bbWidth, g.bbHeight, 0.0f, 1.0f};
      ApplyViewport();
      ApplyCull();
    }
  }
}
void ForgetBuffers(VertexBuffer* vb, IndexBuffer* ib) {
  if (vb && g.stream == vb) g.stream = nullptr;
  if (ib && g.indices == ib) g.indices = nullptr;
}
uint32_t BackBufferHeightForResources() { return g.bbHeight; }

// ---- threads --------------------------------------------------------------------------------

bool AcquireContext() {
  if (!g.deviceUp) return false;
  std::lock_guard<std::mutex> lock(g_ownerMutex);
  std::thread::id me = std::this_thread::get_id();
  std::thread::id owner = g_owner.load();
  if (owner == me) return true;
  if (owner != std::thread::id()) return false;
  if (SDL_GL_MakeCurrent(g.window, g.ctx) != 0) return false;
  g_owner.store(me);
  return true;
}

void ReleaseContext() {
  std::lock_guard<std::mutex> lock(g_ownerMutex);
  if (g_owner.load() != std::this_thread::get_id()) return;
  glFlush();
  SDL_GL_MakeCurrent(g.window, nullptr);
  g_owner.store(std::thread::id());
}

bool HoldsContext() { return g.deviceUp && g_owner.load() == std::this_thread::get_id(); }

void ContextLock::Enter() {
  mutex_.lock();
  if (depth_++ == 0 && g.deviceUp && !AcquireContext())
    ReportToConsole("gfx: the context is held outside the lock by another thread");
}

bool ContextLock::TryEnter() {
  if (!mutex_.try_lock()) return false;
  if (depth_++ == 0 && g.deviceUp && !AcquireContext())
    ReportToConsole("gfx: the context is held outside the lock by another thread");
  return true;
}

void ContextLock::Leave() {
  if (--depth_ == 0) ReleaseContext();
  mutex_.unlock();
}

}  // namespace gfx
}  // namespace plat
