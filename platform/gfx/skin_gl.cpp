// The stand-in skinning program: a palette of bone matrices in a vertex program.

#include <cstdio>
#include <cstring>

#include "platform/gfx/gl_internal.h"
#include "platform/gfx/skin.h"

namespace plat {
namespace {

const char* kVertex = R"(#version 130
in vec4 aPos;
in vec4 aWeights;
in vec4 aIndices;
in vec2 aTex;
uniform mat4 uBones[40];
uniform mat4 uViewProj;
uniform int uInfluences;
uniform float uFlipY;
uniform vec2 uViewport;
out vec2 vTex;
void main() {
  vec4 p = vec4(aPos.xyz, 1.0);
  vec3 r = vec3(0.0);
  float used = 0.0;
  for (int i = 0; i < 4; ++i) {
    if (i >= uInfluences) break;
    float w = (i == uInfluences - 1) ? 1.0 - used : aWeights[i];
    used += w;
    r += w * (uBones[int(aIndices[i] + 0.5)] * p).xyz;
  }
  gl_Position = uViewProj * vec4(r, 1.0);
  // The device's pixel-centre rule for transformed vertices, so both skinning paths land
  // on the same pixels.
  gl_Position.x += gl_Position.w / uViewport.x;
  gl_Position.y -= gl_Position.w * (1.0 - 1.0 / 32.0) / uViewport.y;
  gl_Position.y *= uFlipY;
  vTex = aTex;
}
)";

// With uHasTex 0 the sample becomes white, so the output is just uDiffuse.
const char* kFragment = R"(#version 130
in vec2 vTex;
uniform sampler2D uTex;
uniform int uHasTex;
uniform vec4 uDiffuse;
void main() {
  vec4 t = uHasTex != 0 ? texture(uTex, vTex) : vec4(1.0);
  gl_FragColor = uDiffuse * t;
}
)";

// Uniform locations are looked up once per link. An id of 0 means no program has been built yet.
struct Program {
  GLuint id = 0;
  GLint bones, viewProj, influences, flipY, viewport, tex, hasTex, diffuse;
} g_prog;

// On a compile failure it prints the info log (at most 1024 bytes), deletes the shader and returns
// 0.
GLuint Compile(GLenum type, const char* src) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    fprintf(stderr, "skin program: %s\n", log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// The program is built on first use. glIsProgram also catches an id that no longer names a
// program, and then everything is rebuilt. Attribute locations are bound before linking so the
// mesh's vertex layout feeds the right inputs. The shaders are deleted right after linking because
// the linked program keeps what it needs.
bool EnsureProgram() {
  if (g_prog.id && glIsProgram(g_prog.id)) return true;
  g_prog = Program();
  GLuint vs = Compile(GL_VERTEX_SHADER, kVertex), fs = Compile(GL_FRAGMENT_SHADER, kFragment);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return false;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glBindAttribLocation(p, gfx::kAttrPosition, "aPos");
  glBindAttribLocation(p, gfx::kAttrBlendWeights, "aWeights");
  glBindAttribLocation(p, gfx::kAttrBlendIndices, "aIndices");
  glBindAttribLocation(p, gfx::kAttrTex0, "aTex");
  glLinkProgram(p);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    glDeleteProgram(p);
    return false;
  }
  g_prog.id = p;
  g_prog.bones = glGetUniformLocation(p, "uBones");
  g_prog.viewProj = glGetUniformLocation(p, "uViewProj");
  g_prog.influences = glGetUniformLocation(p, "uInfluences");
  g_prog.flipY = glGetUniformLocation(p, "uFlipY");
  g_prog.viewport = glGetUniformLocation(p, "uViewport");
  g_prog.tex = glGetUniformLocation(p, "uTex");
  g_prog.hasTex = glGetUniformLocation(p, "uHasTex");
  g_prog.diffuse = glGetUniformLocation(p, "uDiffuse");
  return true;
}

}  // namespace

// Returns false without drawing when the device is not ready, when the palette is null, empty or
// larger than kMaxPaletteBones, or when the program cannot be built.
bool DrawBlendedSubset(const MeshData& mesh, uint32_t subset, const xm::Mat* palette,
                       uint32_t paletteSize, uint32_t influences, const float diffuse[4]) {
  if (!gfx::Ready() || !palette || paletteSize == 0 || paletteSize > kMaxPaletteBones) return false;
  if (!EnsureProgram()) return false;
  gfx::Matrix v = gfx::GetTransform(gfx::kTsView), p = gfx::GetTransform(gfx::kTsProjection);
  xm::Mat view, proj;
  // The device's view and projection matrices are copied as 16 floats each and multiplied in the
  // order view, then projection.
  memcpy(&view.m[0][0], &v.m[0][0], 64);
  memcpy(&proj.m[0][0], &p.m[0][0], 64);
  xm::Mat vp = xm::Mul(view, proj);
  glUseProgram(g_prog.id);
  glUniformMatrix4fv(g_prog.bones, (GLsizei)paletteSize, GL_FALSE, &palette[0].m[0][0]);
  glUniformMatrix4fv(g_prog.viewProj, 1, GL_FALSE, &vp.m[0][0]);
  glUniform1i(g_prog.influences, (GLint)influences);
  glUniform1f(g_prog.flipY, gfx::GetClipYSign());
  gfx::Viewport port = gfx::GetViewport();
  // A zero viewport side is sent as 1, so the pixel-centre shift in the vertex program never
  // divides by zero.
  glUniform2f(g_prog.viewport, (float)(port.width ? port.width : 1), (float)(port.height ? port.height : 1));
  glUniform1i(g_prog.tex, 0);
  glUniform1i(g_prog.hasTex, gfx::GetTexture(0) ? 1 : 0);
  glUniform4fv(g_prog.diffuse, 1, diffuse);
  // The mesh draw takes the device's current program, so ours is set only for this draw and the
  // previous program is restored even when the draw fails.
  uint32_t previous = gfx::GetProgram();
  gfx::SetProgram(g_prog.id);
  bool ok = DrawMeshSubset(mesh, subset);
  gfx::SetProgram(previous);
  return ok;
}

// The program is deleted only while the device is ready and the id still names a program. The
// cached state is reset either way, so the next draw rebuilds it.
void ReleaseSkinProgram() {
  if (g_prog.id && gfx::Ready() && glIsProgram(g_prog.id)) glDeleteProgram(g_prog.id);
  g_prog = Program();
}

}  // namespace plat
