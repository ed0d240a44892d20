// Effects over GLSL programs: the source reader, compilation and parameter upload.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gfx/effect.h"
#include "platform/gfx/gl_internal.h"

namespace plat {
namespace gfx {

namespace {

enum ParamType { kPInt, kPFloat, kPFloat2, kPFloat3, kPFloat4, kPMatrix, kPTexture };

struct Param {
  std::string name;
  ParamType type = kPFloat;
  uint32_t count = 1;  // array length; 1 for a single value
  std::vector<float> floats;
  int32_t integer = 0;
  Texture* texture = nullptr;
  uint32_t unit = 0;  // texture unit of a texture parameter
  GLuint sampler = 0;
};

struct Pass {
  std::string vertex, fragment;
  std::vector<std::pair<uint32_t, uint32_t>> states;
  GLuint program = 0;
  std::vector<GLint> locations;  // per parameter
  GLint clipYSign = -1, viewport = -1, fogEnable = -1, fogColor = -1;
};

struct Technique {
  std::string name;
  std::vector<Pass> passes;
};

uint32_t Components(ParamType t) {
  switch (t) {
    case kPFloat2: return 2;
    case kPFloat3: return 3;
    case kPFloat4: return 4;
    case kPMatrix: return 16;
    default: return 1;
  }
}

const char* GlslType(ParamType t) {
  switch (t) {
    case kPInt: return "int";
    case kPFloat: return "float";
    case kPFloat2: return "vec2";
    case kPFloat3: return "vec3";
    case kPFloat4: return "vec4";
    case kPMatrix: return "mat4";
    case kPTexture: return "sampler2D";
  }
  return "float";
}

bool ParseType(const std::string& word, Param* p) {
  std::string base = word;
  p->count = 1;
  size_t br = word.find('[');
  if (br != std::string::npos) {
    if (word.back() != ']') return false;
    long n = strtol(word.c_str() + br + 1, nullptr, 10);
    if (n < 1 || n > 256) return false;
    p->count = uint32_t(n);
    base = word.substr(0, br);
  }
  static const std::pair<const char*, ParamType> kTypes[] = {
      {"int", kPInt}, {"float", kPFloat}, {"float2", kPFloat2}, {"float3", kPFloat3},
      {"float4", kPFloat4}, {"float4x4", kPMatrix}, {"texture", kPTexture}};
  for (const auto& t : kTypes) {
    if (base == t.first) {
      p->type = t.second;
      if (t.second == kPTexture || t.second == kPInt) return p->count == 1;
      return true;
    }
  }
  return false;
}

const char* kVertexPrelude = R"(#version 330
#define VORN_VERTEX 1
layout(location = 0) in vec4 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec4 a_Diffuse;
layout(location = 3) in vec4 a_Specular;
layout(location = 4) in vec4 a_Tex0;
layout(location = 5) in vec4 a_Tex1;
layout(location = 6) in vec4 a_BlendWeights;
layout(location = 7) in vec4 a_BlendIndices;
uniform float u_VornClipYSign;
uniform vec4 u_VornViewport;
out float v_FogFactor;
vec4 mul(vec4 v, mat4 m) { return m * v; }
vec4 VornFlipY(vec4 p) { p.y *= u_VornClipYSign; return p; }
vec4 VornClip(vec4 p) {
  // The device's pixel-centre rule for 3D vertices, so that effects and the fixed
  // pipeline cover the same pixels.
  p.x += p.w / u_VornViewport.z;
  p.y -= p.w * (1.0 - 1.0 / 32.0) / u_VornViewport.w;
  return VornFlipY(p);
}
vec4 VornScreenToClip(vec4 p) {
  // Placed exactly as the device places its own pre-transformed vertices.
  vec2 ndc = vec2(((p.x + 0.5) - u_VornViewport.x) / u_VornViewport.z * 2.0 - 1.0,
                  1.0 - ((p.y + 0.5 - 1.0 / 64.0) - u_VornViewport.y) / u_VornViewport.w * 2.0);
  return VornFlipY(vec4(ndc, p.z, 1.0));
}
)";

const char* kFragmentPrelude = R"(#version 330
#define VORN_FRAGMENT 1
uniform int u_VornFogEnable;
uniform vec4 u_VornFogColor;
in float v_FogFactor;
out vec4 o_Colour;
vec4 VornFog(vec4 c) {
  if (u_VornFogEnable != 0) c.rgb = mix(u_VornFogColor.rgb, c.rgb, clamp(v_FogFactor, 0.0, 1.0));
  return c;
}
)";

bool ParseFilter(const std::string& v, GLint* out) {
  if (v == "point") *out = GL_NEAREST;
  else if (v == "linear") *out = GL_LINEAR;
  else return false;
  return true;
}

}  // namespace

struct Effect {
  std::vector<Param> params;
  std::vector<Technique> techniques;
  std::string shared;
  int current = 0;
  bool begun = false;
  int activePass = -1;
  std::vector<std::pair<uint32_t, uint32_t>> savedStates;
  uint32_t savedProgram = 0;
  // Bound where a texture parameter is null, so that it reads as opaque white, as the
  // device's own stage does without a texture.
  Texture* white = nullptr;
  Texture* savedTextures[8] = {};

  int Find(const char* name) const {
    for (size_t i = 0; i < params.size(); ++i)
      if (params[i].name == name) return int(i);
    return -1;
  }
};

namespace {

bool Fail(std::string* errors, int line, const std::string& why) {
  if (errors) {
    char b[64];
    snprintf(b, sizeof b, "line %d: ", line);
    *errors = b + why;
  }
  return false;
}

bool Parse(const char* source, size_t length, Effect* fx, std::string* errors) {
  std::string text(source, length);
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  Technique* tech = nullptr;
  Pass* pass = nullptr;
  uint32_t units = 0;
  auto block = [&](std::string* out) -> bool {
    std::string l;
    while (std::getline(in, l)) {
      ++lineNo;
      std::string t = l;
      while (!t.empty() && (t.back() == '\r' || t.back() == ' ' || t.back() == '\t')) t.pop_back();
      size_t s = t.find_first_not_of(" \t");
      if (s != std::string::npos && t.compare(s, std::string::npos, ">>>") == 0) return true;
      *out += l;
      *out += '\n';
    }
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    std::istringstream words(line);
    std::string w;
    if (!(words >> w) || w.compare(0, 2, "//") == 0) continue;
    if (w == "param") {
      Param p;
      std::string type;
      if (!(words >> type >> p.name) || !ParseType(type, &p)) return Fail(errors, lineNo, "bad parameter");
      if (fx->Find(p.name.c_str()) >= 0) return Fail(errors, lineNo, "parameter declared twice: " + p.name);
      p.floats.assign(Components(p.type) * p.count, 0.0f);
      std::string eq;
      if (words >> eq) {
        if (eq != "=" || p.type == kPTexture) return Fail(errors, lineNo, "bad default");
        if (p.type == kPInt) {
          if (!(words >> p.integer)) return Fail(errors, lineNo, "bad default");
        } else {
          for (size_t i = 0; i < p.floats.size(); ++i)
            if (!(words >> p.floats[i])) {
              if (i == 0) return Fail(errors, lineNo, "bad default");
              break;
            }
        }
      }
      if (p.type == kPTexture) {
        if (units >= 2) return Fail(errors, lineNo, "too many textures");
        p.unit = units++;
      }
      fx->params.push_back(p);
    } else if (w == "sampler") {
      std::string name;
      words >> name;
      int i = fx->Find(name.c_str());
      if (i < 0 || fx->params[i].type != kPTexture) return Fail(errors, lineNo, "sampler for unknown texture " + name);
      GLint filter = GL_LINEAR, mip = -1, address = GL_REPEAT;
      std::string opt;
      while (words >> opt) {
        size_t eqp = opt.find('=');
        std::string k = opt.substr(0, eqp), v = eqp == std::string::npos ? "" : opt.substr(eqp + 1);
        if (k == "filter" && ParseFilter(v, &filter)) continue;
        if (k == "mip" && v == "none") { mip = -1; continue; }
        if (k == "mip" && ParseFilter(v, &mip)) continue;
        if (k == "address" && v == "wrap") { address = GL_REPEAT; continue; }
        if (k == "address" && v == "clamp") { address = GL_CLAMP_TO_EDGE; continue; }
        if (k == "address" && v == "mirror") { address = GL_MIRRORED_REPEAT; continue; }
        return Fail(errors, lineNo, "bad sampler option " + opt);
      }
      GLint minFilter = filter;
      if (mip == GL_NEAREST) minFilter = filter == GL_LINEAR ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
      if (mip == GL_LINEAR) minFilter = filter == GL_LINEAR ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
      Param& p = fx->params[i];
      if (!p.sampler) glGenSamplers(1, &p.sampler);
      glSamplerParameteri(p.sampler, GL_TEXTURE_MIN_FILTER, minFilter);
      glSamplerParameteri(p.sampler, GL_TEXTURE_MAG_FILTER, filter);
      glSamplerParameteri(p.sampler, GL_TEXTURE_WRAP_S, address);
      glSamplerParameteri(p.sampler, GL_TEXTURE_WRAP_T, address);
    } else if (w == "shared") {
      std::string rest;
      if (!(words >> rest) || rest != "<<<" || !block(&fx->shared)) return Fail(errors, lineNo, "unterminated shared block");
    } else if (w == "technique") {
      Technique t;
      if (!(words >> t.name)) return Fail(errors, lineNo, "technique without a name");
      fx->techniques.push_back(t);
      tech = &fx->techniques.back();
      pass = nullptr;
    } else if (w == "pass") {
      if (!tech) return Fail(errors, lineNo, "pass outside a technique");
      tech->passes.emplace_back();
      pass = &tech->passes.back();
    } else if (w == "state") {
      std::string name;
      uint32_t value;
      if (!pass || !(words >> name >> value)) return Fail(errors, lineNo, "bad state");
      char* end = nullptr;
      unsigned long n = strtoul(name.c_str(), &end, 10);
      if (*end || n >= kRsCount) return Fail(errors, lineNo, "unknown render state " + name);
      pass->states.emplace_back(uint32_t(n), value);
    } else if (w == "vertex" || w == "fragment") {
      std::string rest;
      if (!pass) return Fail(errors, lineNo, "program outside a pass");
      if (!(words >> rest) || rest != "<<<" || !block(w == "vertex" ? &pass->vertex : &pass->fragment))
        return Fail(errors, lineNo, "unterminated program");
    } else {
      return Fail(errors, lineNo, "unknown keyword " + w);
    }
  }
  if (fx->techniques.empty()) return Fail(errors, lineNo, "no technique");
  for (const Technique& t : fx->techniques) {
    if (t.passes.empty()) return Fail(errors, lineNo, "technique without passes: " + t.name);
    for (const Pass& p : t.passes)
      if (p.vertex.empty() || p.fragment.empty()) return Fail(errors, lineNo, "pass without programs in " + t.name);
  }
  return true;
}

std::string Uniforms(const Effect* fx) {
  std::string u;
  for (const Param& p : fx->params) {
    u += "uniform ";
    u += GlslType(p.type);
    u += " " + p.name;
    if (p.count > 1) u += "[" + std::to_string(p.count) + "]";
    u += ";\n";
  }
  return u;
}

GLuint Compile(GLenum kind, const std::string& source, std::string* errors) {
  GLuint s = glCreateShader(kind);
  const char* src = source.c_str();
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    if (errors) *errors = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " program: " + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

bool Build(Effect* fx, std::string* errors) {
  std::string uniforms = Uniforms(fx);
  for (Technique& t : fx->techniques) {
    for (Pass& p : t.passes) {
      GLuint vs = Compile(GL_VERTEX_SHADER, kVertexPrelude + uniforms + fx->shared + p.vertex, errors);
      GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, kFragmentPrelude + uniforms + fx->shared + p.fragment, errors) : 0;
      if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (errors) *errors = "technique " + t.name + ": " + *errors;
        return false;
      }
      p.program = glCreateProgram();
      glAttachShader(p.program, vs);
      glAttachShader(p.program, fs);
      glLinkProgram(p.program);
      glDeleteShader(vs);
      glDeleteShader(fs);
      GLint ok = 0;
      glGetProgramiv(p.program, GL_LINK_STATUS, &ok);
      if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p.program, sizeof log, nullptr, log);
        if (errors) *errors = "technique " + t.name + ": link: " + log;
        return false;
      }
      for (const Param& prm : fx->params) p.locations.push_back(glGetUniformLocation(p.program, prm.name.c_str()));
      p.clipYSign = glGetUniformLocation(p.program, "u_VornClipYSign");
      p.viewport = glGetUniformLocation(p.program, "u_VornViewport");
      p.fogEnable = glGetUniformLocation(p.program, "u_VornFogEnable");
      p.fogColor = glGetUniformLocation(p.program, "u_VornFogColor");
    }
  }
  return true;
}

Pass* ActivePass(Effect* fx) {
  if (!fx || fx->activePass < 0) return nullptr;
  return &fx->techniques[fx->current].passes[fx->activePass];
}

// Sends one parameter to the running pass's program.
void Upload(Effect* fx, int index) {
  Pass* pass = ActivePass(fx);
  if (!pass) return;
  DrawBatchedDraws();
  GLint loc = pass->locations[index];
  Param& p = fx->params[index];
  if (p.type == kPTexture) {
    SetTexture(p.unit, p.texture ? p.texture : fx->white);
    glBindSampler(p.unit, p.sampler);
    if (loc >= 0) glProgramUniform1i(pass->program, loc, GLint(p.unit));
    return;
  }
  if (loc < 0) return;
  GLsizei n = GLsizei(p.count);
  switch (p.type) {
    case kPInt: glProgramUniform1i(pass->program, loc, p.integer); break;
    case kPFloat: glProgramUniform1fv(pass->program, loc, n, p.floats.data()); break;
    case kPFloat2: glProgramUniform2fv(pass->program, loc, n, p.floats.data()); break;
    case kPFloat3: glProgramUniform3fv(pass->program, loc, n, p.floats.data()); break;
    case kPFloat4: glProgramUniform4fv(pass->program, loc, n, p.floats.data()); break;
    // Row-major data read as GLSL's column-major gives the transpose, which is what a row
    // vector times the matrix needs (see mul in the prelude).
    case kPMatrix: glProgramUniformMatrix4fv(pass->program, loc, n, GL_FALSE, p.floats.data()); break;
    default: break;
  }
}

Param* FindParam(Effect* fx, const char* name, int* index) {
  if (!fx || !name) return nullptr;
  int i = fx->Find(name);
  if (i < 0) return nullptr;
  *index = i;
  return &fx->params[i];
}

}  // namespace

namespace {

std::set<Effect*>& LiveEffects() {
  static std::set<Effect*> live;
  return live;
}

}  // namespace

void ForgetTextureInEffects(Texture* tex) {
  for (Effect* fx : LiveEffects()) {
    if (fx->white == tex) fx->white = nullptr;
    for (Param& p : fx->params)
      if (p.texture == tex) p.texture = nullptr;
    for (Texture*& saved : fx->savedTextures)
      if (saved == tex) saved = nullptr;
  }
}

Effect* CreateEffect(const char* source, size_t length, std::string* errors) {
  if (!source || !Ready()) {
    if (errors) *errors = "no source or no device";
    return nullptr;
  }
  Effect* fx = new Effect;
  LiveEffects().insert(fx);
  if (!Parse(source, length, fx, errors) || !Build(fx, errors)) {
    ReleaseEffect(fx);
    return nullptr;
  }
  for (const Param& p : fx->params) {
    if (p.type != kPTexture) continue;
    static const uint8_t kWhite[4] = {255, 255, 255, 255};
    fx->white = CreateTexture(1, 1, 1, 0, kFmtA8R8G8B8, kPoolManaged);
    if (fx->white) UpdateTextureLevelRgba(fx->white, 0, kWhite);
    break;
  }
  return fx;
}

void ReleaseEffect(Effect* fx) {
  if (!fx) return;
  if (Ready()) {
    if (fx->begun) End(fx);
    for (Technique& t : fx->techniques)
      for (Pass& p : t.passes)
        if (p.program) glDeleteProgram(p.program);
    for (Param& p : fx->params)
      if (p.sampler) glDeleteSamplers(1, &p.sampler);
  }
  ReleaseTexture(fx->white);
  LiveEffects().erase(fx);
  delete fx;
}

bool HasTechnique(const Effect* fx, const char* name) {
  if (!fx || !name) return false;
  for (const Technique& t : fx->techniques)
    if (t.name == name) return true;
  return false;
}

bool SetTechnique(Effect* fx, const char* name) {
  if (!fx || !name) return false;
  for (size_t i = 0; i < fx->techniques.size(); ++i) {
    if (fx->techniques[i].name == name) {
      fx->current = int(i);
      return true;
    }
  }
  return false;
}

const char* GetTechnique(const Effect* fx) { return fx ? fx->techniques[fx->current].name.c_str() : ""; }

bool Begin(Effect* fx, uint32_t* passes, uint32_t) {
  if (!fx || fx->begun || !Ready()) return false;
  fx->begun = true;
  fx->savedProgram = GetProgram();
  for (uint32_t u = 0; u < 8; ++u) fx->savedTextures[u] = nullptr;
  for (const Param& p : fx->params)
    if (p.type == kPTexture) fx->savedTextures[p.unit] = GetTexture(p.unit);
  if (passes) *passes = uint32_t(fx->techniques[fx->current].passes.size());
  return true;
}

bool BeginPass(Effect* fx, uint32_t index) {
  if (!fx || !fx->begun || fx->activePass >= 0) return false;
  Technique& t = fx->techniques[fx->current];
  if (index >= t.passes.size()) return false;
  DrawBatchedDraws();
  fx->activePass = int(index);
  Pass& p = t.passes[index];
  fx->savedStates.clear();
  for (const auto& s : p.states) {
    fx->savedStates.emplace_back(s.first, GetRenderState(s.first));
    SetRenderState(s.first, s.second);
  }
  SetProgram(p.program);
  if (p.clipYSign >= 0) glProgramUniform1f(p.program, p.clipYSign, GetClipYSign());
  if (p.viewport >= 0) {
    Viewport vp = GetViewport();
    glProgramUniform4f(p.program, p.viewport, float(vp.x), float(vp.y), float(vp.width), float(vp.height));
  }
  if (p.fogEnable >= 0) glProgramUniform1i(p.program, p.fogEnable, GetRenderState(kRsFogEnable) ? 1 : 0);
  if (p.fogColor >= 0) {
    uint32_t c = GetRenderState(kRsFogColor);
    glProgramUniform4f(p.program, p.fogColor, ((c >> 16) & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, (c & 255) / 255.0f,
                ((c >> 24) & 255) / 255.0f);
  }
  for (size_t i = 0; i < fx->params.size(); ++i) Upload(fx, int(i));
  return true;
}

bool CommitChanges(Effect* fx) { return fx && fx->activePass >= 0; }

bool EndPass(Effect* fx) {
  if (!fx || fx->activePass < 0) return false;
  DrawBatchedDraws();
  for (auto it = fx->savedStates.rbegin(); it != fx->savedStates.rend(); ++it) SetRenderState(it->first, it->second);
  fx->savedStates.clear();
  for (const Param& p : fx->params)
    if (p.type == kPTexture) BindDeviceSampler(p.unit);
  fx->activePass = -1;
  return true;
}

bool End(Effect* fx) {
  if (!fx || !fx->begun) return false;
  if (fx->activePass >= 0) EndPass(fx);
  SetProgram(fx->savedProgram);
  for (const Param& p : fx->params)
    if (p.type == kPTexture) SetTexture(p.unit, fx->savedTextures[p.unit]);
  fx->begun = false;
  return true;
}

bool HasParameter(const Effect* fx, const char* name) { return fx && name && fx->Find(name) >= 0; }

bool SetMatrix(Effect* fx, const char* name, const Matrix& m) { return SetMatrixArray(fx, name, &m, 1); }

bool SetMatrixArray(Effect* fx, const char* name, const Matrix* m, uint32_t count) {
  int i;
  Param* p = FindParam(fx, name, &i);
  if (!p || p->type != kPMatrix || !m) return false;
  if (count > p->count) count = p->count;
  memcpy(p->floats.data(), m, count * sizeof(Matrix));
  Upload(fx, i);
  return true;
}

bool SetVector(Effect* fx, const char* name, const float* v) {
  int i;
  Param* p = FindParam(fx, name, &i);
  if (!p || !v || p->type == kPTexture || p->type == kPInt || p->type == kPMatrix) return false;
  uint32_t n = Components(p->type);
  memcpy(p->floats.data(), v, n * sizeof(float));
  Upload(fx, i);
  return true;
}

bool SetFloat(Effect* fx, const char* name, float v) {
  int i;
  Param* p = FindParam(fx, name, &i);
  if (!p || p->type == kPTexture) return false;
  if (p->type == kPInt) p->integer = int32_t(v);
  else p->floats[0] = v;
  Upload(fx, i);
  return true;
}

bool SetFloatArray(Effect* fx, const char* name, const float* v, uint32_t count) {
  int i;
  Param* p = FindParam(fx, name, &i);
  if (!p || !v || p->type == kPTexture || p->type == kPInt) return false;
  if (count > p->floats.size()) count = uint32_t(p->floats.size());
  memcpy(p->floats.data(), v, count * sizeof(float));
  Upload(fx, i);
  return true;
}

bool SetInt(Effect* fx, const char* name, int32_t v) {
  int i;
  Param* p = FindParam(fx, name, &i);
  if (!p || p->type == kPTexture) return false;
  if (p->type == kPInt) p->integer = v;
  else p->floats[0] = float(v);
  Upload(fx, i);
  return true;
}

bool SetTextureParam(Effect* fx, const char* name, Texture* texture) {
  int i;
  Param* p = FindParam(fx, name, &i);
  if (!p || p->type != kPTexture) return false;
  p->texture = texture;
  Upload(fx, i);
  return true;
}

}  // namespace gfx
}  // namespace plat
