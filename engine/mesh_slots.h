// The static mesh slot table, by number (the table mechanics are in slots.h).
#pragma once

#include <cstdint>

class CPackFile;
class CXMesh;

CXMesh* GetXMesh(uint16_t slot);
// The lowest slot loaded from exactly this path, or -1.
int16_t FindXMesh(const char* path);
void ReleaseXMesh(uint16_t slot);
