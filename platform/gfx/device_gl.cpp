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

#include "platform/gfx/fixed_gl.h"
#include "platform/gfx/gl_internal.h"
#include "platform/os/os.h"
#include "platform/os/window.h"

namespace plat {
namespace gfx {

namespace {

// A streaming buffer is written front to back in parts and starts again at the front when
// full. A part the writes have left is fenced at the next present (a fence costs a software
// rasteriser a flush of the frame so far, which a present does anyway), and the writes wait
// for that fence before they come back to the part, so that its old data is never
// overwritten while draws may still read it. The storage itself is kept: new storage costs
// the driver an allocation, and on a software rasteriser the first touch of every page of it,
// in the middle of a frame.
constexpr uint32_t kStreamParts = 4;
struct StreamBuffer {
  GLuint name = 0;
  uint32_t offset = 0;            // where the next write may start
  uint32_t open = 0;              // parts being written, one bit each
  uint32_t left = 0;              // parts written and left, not fenced yet
  GLsync fence[kStreamParts] = {};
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

  GLuint vao = 0;
  // User-memory vertices and indices go through these two buffers in turn (see Stream).
  StreamBuffer vbo, ibo;
  uint64_t streamRenames = 0;
  uint64_t frame = 1;  // presents so far, plus one
  // What the attribute pointers and bindings were last set to, to skip repeats.
  GLuint attrBuffer = ~0u;
  uint32_t attrFvf = ~0u, attrStride = 0;
  uintptr_t attrBase = ~uintptr_t(0);
  GLuint boundTex[2] = {~0u, ~0u};
  GLuint usedProgram = ~0u;
  GLuint samplers[2] = {0, 0};
  bool blendOn = false;  // what GL has, which differs from the state for pass-through factors

  // simulated loss
  bool lost = false;
  uint32_t lostChecks = 0;

  std::vector<uint8_t> presented;
  uint32_t presentedW = 0, presentedH = 0;
  bool keepPresented = false;

  // Screen-space draws waiting to go to GL as one draw (see DrawPending).
  struct Batch {
    std::vector<uint8_t> bytes;
    uint32_t type = 0, primitives = 0, stride = 0, draws = 0;
  } batch;
  bool batching = true;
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
  TouchAllFixedGroups();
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
  TouchFixedGroup(kFixedViewport);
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
  TouchAllFixedGroups();
}

constexpr uint32_t kStreamPartBytes = kStreamBytes / kStreamParts;

void CreateStreamBuffer(GLenum target, StreamBuffer* s) {
  *s = StreamBuffer{};
  glGenBuffers(1, &s->name);
  glBindBuffer(target, s->name);
  glBufferData(target, kStreamBytes, nullptr, GL_STREAM_DRAW);
}

// After a present: the parts left during the frame get their fences.
void FenceLeftStreamParts(StreamBuffer* s) {
  for (uint32_t k = 0; k < kStreamParts; ++k)
    if (s->left & (1u << k)) s->fence[k] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  s->left = 0;
}

void DropStreamFences(StreamBuffer* s) {
  for (GLsync& f : s->fence) {
    if (f) glDeleteSync(f);
    f = nullptr;
  }
}

void ReleaseStreamBuffer(StreamBuffer* s) {
  DropStreamFences(s);
  glDeleteBuffers(1, &s->name);
}

// Copies `bytes` (1 to kStreamBytes) into a streaming buffer at a multiple of `align` and
// returns that offset.
uint32_t Stream(GLenum target, StreamBuffer* s, const void* data, uint32_t bytes, uint32_t align) {
  glBindBuffer(target, s->name);
  if (bytes == 0 || bytes > kStreamBytes) return 0;  // the callers' checks keep this from happening
  uint32_t at = (s->offset + align - 1) / align * align;
  bool wrapped = at + bytes > kStreamBytes;
  if (wrapped) at = 0;
  uint32_t first = at / kStreamPartBytes, last = (at + bytes - 1) / kStreamPartBytes;
  // The part the last write ended in stays open only when this write starts there too.
  uint32_t keep = 0;
  if (!wrapped && s->offset > 0 && (s->offset - 1) / kStreamPartBytes == first) keep = 1u << first;
  s->left |= s->open & ~keep;
  s->open &= keep;
  bool waited = true;
  for (uint32_t k = first; k <= last; ++k) {
    uint32_t bit = 1u << k;
    if (s->left & bit) {
      // Written since the last present (more than a whole buffer in one frame): the draws
      // reading it must finish now.
      s->fence[k] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
      s->left &= ~bit;
    }
    if (s->fence[k]) {
      GLenum r = glClientWaitSync(s->fence[k], GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
      waited = waited && (r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED);
      glDeleteSync(s->fence[k]);
      s->fence[k] = nullptr;
    }
    s->open |= bit;
  }
  if (!waited) {
    // The draws did not finish in time: new storage, whatever it costs, rather than wait on.
    glBufferData(target, kStreamBytes, nullptr, GL_STREAM_DRAW);
    DropStreamFences(s);
    s->left = 0;
    ++g.streamRenames;
  }
  void* dst = glMapBufferRange(target, at, bytes,
                               GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
  if (dst) {
    std::memcpy(dst, data, bytes);
    glUnmapBuffer(target);
  } else {
    glBufferSubData(target, at, bytes, data);
  }
  s->offset = at + bytes;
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
  for (uint32_t s = 0; s < 2; ++s) {
    if (g.textures[s]) g.textures[s]->drawnInFrame = g.frame;
    GLuint name = g.textures[s] ? g.textures[s]->gl : 0;
    if (g.boundTex[s] == name) continue;
    glActiveTexture(GL_TEXTURE0 + s);
    glBindTexture(GL_TEXTURE_2D, name);
    g.boundTex[s] = name;
  }
  glActiveTexture(GL_TEXTURE0);
  FixedInputs in;
  if (!g.program) {
    in = {g.rs, g.tss[0], &g.world, &g.view, &g.proj, g.lights, g.lightOn, &g.material,
          g.textures[0] != nullptr, g.fvf, g.vp, Flipped()};
  }
  GLuint program = g.program ? g.program : SelectFixedProgram(in);
  if (g.usedProgram != program) {
    glUseProgram(program);
    g.usedProgram = program;
  }
  if (!g.program) UploadFixedUniforms(in);
}

void AfterDraw(const char* where) {
  CountCall();
  CheckGl(where);
}

// ---- batched screen-space draws ----
// The 2D pass draws one quad at a time (sprites, text outlines, filled rectangles), each
// with the states already current. Such draws of pre-transformed vertices wait in g.batch
// and go to GL as one triangle list when something else comes: every call that changes a
// state for real or touches GL draws the batch first, so it is drawn with exactly the
// states its quads were made under, and in their order (GL rasterises the triangles of one
// draw in order). Setting a state to the value it has keeps the batch.

constexpr uint32_t kBatchBytes = 256u << 10;

// Sends the waiting draws to GL. The caller holds the context.
void DrawPending() {
  Device::Batch& b = g.batch;
  if (!b.draws) return;
  b.draws = 0;
  uint32_t n = VertexCount(b.type, b.primitives);
  uint32_t at = Stream(GL_ARRAY_BUFFER, &g.vbo, b.bytes.data(), n * b.stride, b.stride);
  if (BindAttributes(g.vbo.name, g.fvf, b.stride, 0)) {
    PrepareDraw();
    glDrawArrays(GlPrimitive(b.type), GLint(at / b.stride), GLsizei(n));
    AfterDraw("DrawPrimitiveUP");
  }
  b.bytes.clear();
}

// Appends the triangles of a fan (as a list: 0 i i+1) or of a list to `out`.
void AppendTriangles(std::vector<uint8_t>* out, uint32_t type, uint32_t count, const uint8_t* v,
                     uint32_t stride) {
  if (type == kPtTriangleList) {
    out->insert(out->end(), v, v + size_t(count) * 3 * stride);
    return;
  }
  for (uint32_t i = 0; i < count; ++i)
    for (uint32_t k : {0u, i + 1, i + 2}) out->insert(out->end(), v + size_t(k) * stride, v + size_t(k + 1) * stride);
}

// Whether a user-memory draw may wait in the batch: pre-transformed triangles through the
// fixed-function programs (an effect program reads what its caller set in GL itself).
bool Batchable(uint32_t type, uint32_t count, uint32_t stride) {
  return g.batching && !g.program && (g.fvf & kFvfPositionMask) == kFvfXyzRhw &&
         (type == kPtTriangleFan || type == kPtTriangleList) && uint64_t(count) * 3 * stride <= kBatchBytes;
}

// Adds the draw to the batch, drawing what waits first when the two cannot be one draw.
void AddToBatch(uint32_t type, uint32_t count, const void* vertices, uint32_t stride) {
  Device::Batch& b = g.batch;
  const uint8_t* v = static_cast<const uint8_t*>(vertices);
  if (b.draws && (b.stride != stride || b.bytes.size() + uint64_t(count) * 3 * stride > kBatchBytes))
    DrawPending();
  if (!b.draws) {
    // One draw alone goes to GL as it came.
    b.bytes.assign(v, v + size_t(VertexCount(type, count)) * stride);
    b.type = type;
    b.primitives = count;
    b.stride = stride;
    b.draws = 1;
    return;
  }
  if (b.type == kPtTriangleFan) {
    std::vector<uint8_t> fan;
    fan.swap(b.bytes);
    AppendTriangles(&b.bytes, kPtTriangleFan, b.primitives, fan.data(), stride);
    b.type = kPtTriangleList;
  }
  AppendTriangles(&b.bytes, type, count, v, stride);
  b.primitives += count;
  ++b.draws;
}

// True when this thread holds the context, taking it when it is free.
bool HoldContext() {
  if (!g.deviceUp) return false;
  if (g_owner.load() == std::this_thread::get_id()) return true;
  return AcquireContext();
}

// Called before a state that waiting draws read changes.
void DrawBatch() {
  if (g.batch.draws && HoldContext()) DrawPending();
}

}  // namespace

// ---- shared helpers -----------------------------------------------------------------------

bool Ready() {
  if (!HoldContext()) return false;
  DrawPending();
  return true;
}

bool ReadyKeepingBatch() { return HoldContext(); }

void DrawBatchedDraws() { DrawBatch(); }

// The texels along one axis that coordinates from c0 to c1 (within 0 to 1) may read with
// linear filtering: a range, and the texel at the far edge where the filter reaches one past
// an edge and the address mode wraps it round (clamping or mirroring reads the near edge,
// which is in the range already; reaching past both edges spans the whole axis).
struct TexelSpan {
  int64_t first, last, other;  // `other` is -1 for none
};
TexelSpan Span(float c0, float c1, uint32_t size) {
  const int64_t n = int64_t(size);
  int64_t first = int64_t(std::floor(c0 * float(size) - 0.5f));
  int64_t last = int64_t(std::floor(c1 * float(size) - 0.5f)) + 1;
  TexelSpan s{std::max<int64_t>(first, 0), std::min(last, n - 1), -1};
  if (first < 0) s.other = n - 1;
  else if (last > n - 1) s.other = 0;
  return s;
}

bool ReadsRect(const TexelSpan& x, const TexelSpan& y, const Rect& r) {
  auto meets = [](int64_t a, int64_t b, int32_t lo, int32_t hi) { return a < hi && b >= lo; };
  const bool xs = meets(x.first, x.last, r.left, r.right) || (x.other >= 0 && meets(x.other, x.other, r.left, r.right));
  const bool ys = meets(y.first, y.last, r.top, r.bottom) || (y.other >= 0 && meets(y.other, y.other, r.top, r.bottom));
  return xs && ys;
}

// The waiting quads are pre-transformed and drawn by the fixed-function program, which
// samples stage 0 at the first texture coordinates as they stand. A quad reads the texels
// its coordinates span and, with linear filtering, the ring around them. Coordinates
// outside the texture wrap, mirror or clamp to texels anywhere, so they count as reading
// all of it, as do formats whose coordinates this does not follow.
bool BatchMayRead(const Texture* tex, const Rect& r) {
  const Device::Batch& b = g.batch;
  if (!b.draws || !tex) return false;
  if (g.textures[1] == tex) return true;
  if (g.textures[0] != tex) return false;
  const uint32_t fvf = g.fvf;
  if ((fvf & kFvfTexCountMask) == 0 || ((fvf >> 16) & 3) != 0) return true;
  uint32_t at = 16;  // past x, y, z, rhw
  if (fvf & kFvfNormal) at += 12;
  if (fvf & kFvfPSize) at += 4;
  if (fvf & kFvfDiffuse) at += 4;
  if (fvf & kFvfSpecular) at += 4;
  if (at + 8 > b.stride) return true;
  const uint32_t vertices = VertexCount(b.type, b.primitives);
  // A fan is one polygon; a list is read three vertices at a time.
  const uint32_t group = b.type == kPtTriangleFan ? vertices : 3;
  for (uint32_t first = 0; first + group <= vertices; first += group) {
    float u0 = 2, u1 = -1, v0 = 2, v1 = -1;
    for (uint32_t k = first; k < first + group; ++k) {
      float uv[2];
      std::memcpy(uv, b.bytes.data() + size_t(k) * b.stride + at, sizeof uv);
      if (!(uv[0] >= 0 && uv[0] <= 1 && uv[1] >= 0 && uv[1] <= 1)) return true;
      u0 = std::min(u0, uv[0]), u1 = std::max(u1, uv[0]);
      v0 = std::min(v0, uv[1]), v1 = std::max(v1, uv[1]);
    }
    if (ReadsRect(Span(u0, u1, tex->width), Span(v0, v1, tex->height), r)) return true;
  }
  return false;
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
uint64_t DrawnFrame() { return g.frame; }

void BindDeviceSampler(uint32_t unit) { glBindSampler(unit, unit < 2 ? g.samplers[unit] : 0); }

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
void SetFixedFunctionSpecialisation(bool on) { SetFixedSpecialisation(on); }
void SetDrawBatching(bool on) {
  DrawBatch();
  g.batching = on;
}
uint32_t TakeGlError() {
  if (Ready()) CheckGl("a call");
  return g_glError.exchange(0);
}
uint64_t GetStreamRenameCount() { return g.streamRenames; }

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
  if (!SizeFromParams(params) || !CreateFixedPrograms()) {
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
  CreateStreamBuffer(GL_ARRAY_BUFFER, &g.vbo);
  CreateStreamBuffer(GL_ELEMENT_ARRAY_BUFFER, &g.ibo);
  g.batch.draws = 0;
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
    DestroyFixedPrograms();
    ReleaseStreamBuffer(&g.vbo);
    ReleaseStreamBuffer(&g.ibo);
    glDeleteVertexArrays(1, &g.vao);
    glDeleteSamplers(2, g.samplers);
  }
  g.batch.draws = 0;  // nothing waits for a context that is gone
  g.vao = 0;
  g.vbo = StreamBuffer{};
  g.ibo = StreamBuffer{};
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
  DrawBatch();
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
  FenceLeftStreamParts(&g.vbo);
  FenceLeftStreamParts(&g.ibo);
  ++g.frame;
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
  if (std::memcmp(&g.vp, &vp, sizeof vp) != 0) DrawBatch();
  g.vp = vp;
  if (HoldContext()) ApplyViewport();
  return true;
}

Viewport GetViewport() { return g.vp; }

// ---- states -------------------------------------------------------------------------------

void SetRenderState(uint32_t state, uint32_t value) {
  if (state >= kRsCount) return;
  if (g.rs[state] != value) {
    DrawBatch();
    g.rs[state] = value;
    switch (state) {
      case kRsAmbient: TouchFixedGroup(kFixedLights); break;
      case kRsFogStart:
      case kRsFogEnd:
      case kRsFogColor: TouchFixedGroup(kFixedFog); break;
      case kRsTextureFactor: TouchFixedGroup(kFixedFactor); break;
      default: break;  // the others choose the program, read at every draw
    }
  }
  // The same value again keeps waiting draws: GL already has it.
  if (HoldContext()) {
    ApplyGlState(state);
    CountCall();
  }
}

uint32_t GetRenderState(uint32_t state) { return state < kRsCount ? g.rs[state] : 0; }

void SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) {
  if (stage >= 2 || state >= 8) return;
  if (g.tss[stage][state] != value) DrawBatch();
  g.tss[stage][state] = value;
  CountCall();
}

uint32_t GetTextureStageState(uint32_t stage, uint32_t state) {
  return stage < 2 && state < 8 ? g.tss[stage][state] : 0;
}

void SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) {
  if (sampler >= 2 || state >= 8) return;
  if (g.samp[sampler][state] != value) DrawBatch();
  g.samp[sampler][state] = value;
  if (HoldContext()) ApplySampler(sampler);
  CountCall();
}

uint32_t GetSamplerState(uint32_t sampler, uint32_t state) {
  return sampler < 2 && state < 8 ? g.samp[sampler][state] : 0;
}

// Transforms are set again and again with the same values (every billboard sets its world,
// every frame its view); the uniforms are only sent again after a real change.
static void SetMatrixIfChanged(Matrix* slot, const Matrix& m) {
  if (std::memcmp(slot, &m, sizeof m) == 0) return;
  DrawBatch();
  *slot = m;
  TouchFixedGroup(kFixedTransforms);
}

void SetTransform(uint32_t type, const Matrix& m) {
  switch (type) {
    case kTsWorld: SetMatrixIfChanged(&g.world, m); break;
    case kTsView: SetMatrixIfChanged(&g.view, m); break;
    case kTsProjection: SetMatrixIfChanged(&g.proj, m); break;
    default: return;
  }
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
  if (std::memcmp(&g.lights[index], &light, sizeof light) != 0) DrawBatch();
  g.lights[index] = light;
  TouchFixedGroup(kFixedLights);
  CountCall();
  return true;
}

bool LightEnable(uint32_t index, bool enable) {
  if (index >= kMaxLights) return false;
  if (g.lightOn[index] != enable) {
    DrawBatch();
    TouchFixedGroup(kFixedLights);
  }
  g.lightOn[index] = enable;
  CountCall();
  return true;
}

bool GetLightEnable(uint32_t index) { return index < kMaxLights && g.lightOn[index]; }

void SetMaterial(const Material& m) {
  if (std::memcmp(&g.material, &m, sizeof m) != 0) {
    DrawBatch();
    TouchFixedGroup(kFixedMaterial);
  }
  g.material = m;
  CountCall();
}

Material GetMaterial() { return g.material; }

void SetTexture(uint32_t stage, Texture* tex) {
  if (stage >= 2) return;
  if (g.textures[stage] != tex) DrawBatch();
  g.textures[stage] = tex;
}

Texture* GetTexture(uint32_t stage) { return stage < 2 ? g.textures[stage] : nullptr; }

void SetFvf(uint32_t fvf) {
  if (g.fvf != fvf) DrawBatch();
  g.fvf = fvf;
}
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
  DrawBatch();  // even for the same program: the caller may have set GL state for it
  g.program = program;
  // The caller may have bound its program and set its uniforms itself.
  g.usedProgram = ~0u;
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
  if (!HoldContext() || !n || !vertices || !stride || GlPrimitive(type) == GL_INVALID_ENUM) return false;
  if (!FvfSize(g.fvf) || uint64_t(n) * stride > kStreamBytes) return false;
  if (Batchable(type, count, stride)) {
    AddToBatch(type, count, vertices, stride);
    g.stream = nullptr;
    return true;
  }
  DrawPending();
  uint32_t at = Stream(GL_ARRAY_BUFFER, &g.vbo, vertices, n * stride, stride);
  if (!BindAttributes(g.vbo.name, g.fvf, stride, 0)) return false;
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
  uint32_t at = Stream(GL_ARRAY_BUFFER, &g.vbo, vertices, uint32_t(vbytes), stride);
  uint32_t iat = Stream(GL_ELEMENT_ARRAY_BUFFER, &g.ibo, indices, n * isize, 4);
  if (!BindAttributes(g.vbo.name, g.fvf, stride, 0)) return false;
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
  // Index data comes from files: no draw may reach past its vertices. The buffer's largest
  // index settles it for most draws; the others look at their own range.
  if (baseVertex < 0 || int64_t(g.indices->maxIndex) + baseVertex >= int64_t(vertices)) {
    int64_t top = int64_t(MaxIndex(g.indices->data.data() + size_t(startIndex) * isize, n, isize)) + baseVertex;
    if (top < 0 || uint64_t(top) >= vertices) return false;
  }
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
  DrawBatch();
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
  if (g.deviceUp) DrawPending();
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
