// Until the texture, mesh and shader modules are linked in, these answer "nothing there".
#include "engine/effect_links.h"

__attribute__((weak)) uint32_t EffectMeshSubsetCount(uint16_t) { return 0; }
__attribute__((weak)) bool EffectTextureSize(uint16_t, uint32_t*, uint32_t*) { return false; }
__attribute__((weak)) void BindEffectTexture(uint16_t) {}
__attribute__((weak)) bool SetEffectShaderConstants() { return false; }
__attribute__((weak)) bool CreateBuiltinShader(int) { return true; }
