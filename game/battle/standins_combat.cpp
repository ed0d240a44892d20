// STAND-IN of the combat branch: the shot type table's reflectable set, until the shot list
// lands. Weak, so the real one replaces it at link time; nothing is reflectable meanwhile.
#include <cstdint>

__attribute__((weak)) bool IsReflectableShotType(uint8_t) { return false; }
