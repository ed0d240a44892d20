// STAND-IN until the start-up lands (it owns the pack set and the shader set-up): ten packs
// that tests open themselves, and a shader set-up that always succeeds.
#include "engine/pack.h"
#include "game/shell/standins_settings.h"

static CPackFile g_StandinPackFiles[10];

CPackFile* GetPackFiles() { return g_StandinPackFiles; }

bool InitShaders() { return true; }
