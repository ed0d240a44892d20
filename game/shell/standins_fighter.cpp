// Stand-in from the fighter branch until the chara table lands: no table, no entries. Weak,
// so the real definition replaces it.
#include "game/shell/unity.h"

__attribute__((weak)) CCharaData* GetCharaData(uint8_t) { return nullptr; }
