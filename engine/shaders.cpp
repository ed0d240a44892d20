// Built-in and user shader tables.
#include "engine/shaders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/pack.h"
#include "engine/shader_sources.h"
#include "platform/os/os.h"

ShaderEffect** g_BuiltinShaders = nullptr;
ShaderEffect** g_Shaders = nullptr;
uint8_t g_ShaderCount = 0;

bool CreateBuiltinShader(uint32_t n) {
  if (n >= kBuiltinShaderCount) return false;
  // The table is allocated zeroed on the first creation and kept until ReleaseAllShaders.
  if (!g_BuiltinShaders) g_BuiltinShaders = static_cast<ShaderEffect**>(calloc(kBuiltinShaderCount, sizeof(ShaderEffect*)));
  if (!g_BuiltinShaders) return false;
  // The old effect is released before the source is looked up, so asking for slot 2 or 4 leaves
  // that slot empty.
  if (g_BuiltinShaders[n]) {
    plat::gfx::ReleaseEffect(g_BuiltinShaders[n]);
    g_BuiltinShaders[n] = nullptr;
  }
  const char* source = GetBuiltinShaderSource(int(n));
  if (!source) return false;
  // Our own sources: a failure here is a defect of the program, so it is worth a line.
  std::string errors;
  // On failure the driver's messages are collected in errors and printed with the slot number.
  g_BuiltinShaders[n] = plat::gfx::CreateEffect(source, strlen(source), &errors);
  if (!g_BuiltinShaders[n]) {
    fprintf(stderr, "built-in shader %u: %s\n", n, errors.c_str());
    return false;
  }
  return true;
}

ShaderEffect* GetBuiltinShader(uint32_t n) {
  if (!g_BuiltinShaders || n >= kBuiltinShaderCount) return nullptr;
  return g_BuiltinShaders[n];
}

bool LoadShaderFromPack(CPackFile* pack, const char* name, uint32_t n) {
  if (!pack || !name || n >= 0xFF) return false;  // the count is a byte
  const PackEntry* entry = pack->FindEntry(name);
  if (!entry) return false;
  // The entry is read before the table grows, and every later failure path frees these bytes.
  uint8_t* bytes = pack->ReadEntry(entry);
  if (!bytes) return false;
  if (n >= g_ShaderCount) {
    auto** grown = static_cast<ShaderEffect**>(calloc(n + 1, sizeof(ShaderEffect*)));
    if (!grown) {
      free(bytes);
      return false;
    }
    for (uint32_t i = 0; i < g_ShaderCount; ++i) grown[i] = g_Shaders[i];
    free(g_Shaders);
    g_Shaders = grown;
    g_ShaderCount = uint8_t(n + 1);
  }
  // Emptying the slot first means a failed build leaves it null rather than holding the previous
  // effect.
  ReleaseShader(n);
  std::string errors;
  // The length comes from the entry's size, so the bytes need no terminator.
  g_Shaders[n] = plat::gfx::CreateEffect(reinterpret_cast<const char*>(bytes), entry->size, &errors);
  free(bytes);
  if (!g_Shaders[n]) {
    fprintf(stderr, "shader \"%s\" in %s: %s\n", plat::Cp936ToUtf8(name).c_str(),
            plat::Cp936ToUtf8(pack->GetPath()).c_str(), errors.c_str());
    return false;
  }
  return true;
}

ShaderEffect* GetShader(uint32_t n) { return n < g_ShaderCount ? g_Shaders[n] : nullptr; }

void ReleaseShader(uint32_t n) {
  if (n >= g_ShaderCount || !g_Shaders[n]) return;
  plat::gfx::ReleaseEffect(g_Shaders[n]);
  g_Shaders[n] = nullptr;
}

void ReleaseAllShaders() {
  // Slots are released while g_ShaderCount still holds the old count, because ReleaseShader checks
  // n against it; the count is cleared only afterwards.
  for (uint32_t i = 0; i < g_ShaderCount; ++i) ReleaseShader(i);
  free(g_Shaders);
  g_Shaders = nullptr;
  g_ShaderCount = 0;
  if (g_BuiltinShaders) {
    for (uint32_t i = 0; i < kBuiltinShaderCount; ++i)
      if (g_BuiltinShaders[i]) plat::gfx::ReleaseEffect(g_BuiltinShaders[i]);
    free(g_BuiltinShaders);
    g_BuiltinShaders = nullptr;
  }
}
