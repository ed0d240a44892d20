// What the sound module takes from the engine core: the frame clock, the memory stream, the
// pack archive and the current camera. Each comes from its engine module when that module
// is present, else from the small stand-in in sound_links.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "engine/math.h"

#if __has_include("engine/app.h")
#include "engine/app.h"
#else
uint32_t GetFrameMs();
extern uint32_t g_FrameMs;
#endif

#if __has_include("engine/util.h")
#include "engine/util.h"
#else
struct MemoryStream {
  char* data;
  int32_t size;
  int32_t position;
};
MemoryStream* CreateMemoryStream(const void* bytes, int32_t size);
MemoryStream* LoadFileToMemoryStream(const char* path, const char* mode);
int32_t ReadMemoryStream(void* buffer, int32_t itemSize, int32_t itemCount, MemoryStream* s);
int32_t SeekMemoryStream(MemoryStream* s, int32_t offset, int32_t origin);
int32_t CloseMemoryStream(MemoryStream* s);
#endif

class CPackFile;

// The bytes of a pack entry (found by exact name); false when missing or unreadable.
bool ReadSoundPackEntry(CPackFile* pack, const char* name, std::string* bytes);
// The eye of the current camera; false while there is none.
bool GetSoundCameraEye(CVector3* eye);
