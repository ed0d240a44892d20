// Until the mesh slot table is linked in, it is empty.
#include "engine/mesh_slots.h"

__attribute__((weak)) CXMesh* GetXMesh(uint16_t) { return nullptr; }
__attribute__((weak)) int16_t FindXMesh(const char*) { return -1; }
__attribute__((weak)) void ReleaseXMesh(uint16_t) {}
