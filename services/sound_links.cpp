#include "services/sound_links.h"

#include <cstdlib>
#include <cstring>

#include "platform/os/os.h"

#if __has_include("engine/pack.h")
#include "engine/pack.h"
#define VORN_SOUND_HAVE_PACK 1
#endif
#if __has_include("engine/camera.h")
#include "engine/camera.h"
#define VORN_SOUND_HAVE_CAMERA 1
#endif

#if !__has_include("engine/app.h")
uint32_t g_FrameMs = 0;
uint32_t GetFrameMs() { return g_FrameMs; }
#endif

#if !__has_include("engine/util.h")
MemoryStream* CreateMemoryStream(const void* bytes, int32_t size) {
  if (size < 0 || (!bytes && size > 0)) return nullptr;
  auto* s = static_cast<MemoryStream*>(std::malloc(sizeof(MemoryStream)));
  if (!s) return nullptr;
  s->data = static_cast<char*>(std::malloc(size_t(size) + 1));
  if (!s->data) {
    std::free(s);
    return nullptr;
  }
  if (size) std::memcpy(s->data, bytes, size_t(size));
  s->size = size;
  s->position = 0;
  return s;
}

MemoryStream* LoadFileToMemoryStream(const char* path, const char* mode) {
  (void)mode;
  std::string bytes;
  if (!plat::ReadWholeFile(path, &bytes) || bytes.size() > 0x7FFFFFFF) return nullptr;
  return CreateMemoryStream(bytes.data(), int32_t(bytes.size()));
}

int32_t ReadMemoryStream(void* buffer, int32_t itemSize, int32_t itemCount, MemoryStream* s) {
  if (!buffer || !s) return -1;
  if (itemSize <= 0 || itemCount <= 0 || s->position >= s->size) return 0;
  int64_t want = int64_t(itemSize) * itemCount;
  int64_t left = s->size - s->position;
  if (want < left) {
    std::memcpy(buffer, s->data + s->position, size_t(want));
    s->position += int32_t(want);
    return itemCount;
  }
  std::memcpy(buffer, s->data + s->position, size_t(left));
  s->position = s->size;
  return int32_t(left / itemSize);
}

int32_t SeekMemoryStream(MemoryStream* s, int32_t offset, int32_t origin) {
  if (!s) return -1;
  int64_t base = origin == 0 ? 0 : origin == 1 ? s->position : s->size;
  int64_t t = base + offset;
  s->position = int32_t(t < 0 ? 0 : t > s->size ? s->size : t);
  return 0;
}

int32_t CloseMemoryStream(MemoryStream* s) {
  if (!s) return -1;
  std::free(s->data);
  std::free(s);
  return 0;
}
#endif

bool ReadSoundPackEntry(CPackFile* pack, const char* name, std::string* bytes) {
#ifdef VORN_SOUND_HAVE_PACK
  if (!pack || !name) return false;
  const auto* entry = pack->FindEntry(name);
  if (!entry) return false;
  void* data = pack->ReadEntry(name);
  if (!data) return false;
  bytes->assign(static_cast<const char*>(data), entry->size);
  std::free(data);
  return true;
#else
  (void)pack;
  (void)name;
  (void)bytes;
  return false;
#endif
}

bool GetSoundCameraEye(CVector3* eye) {
#ifdef VORN_SOUND_HAVE_CAMERA
  const CCamera* c = GetCurrentCamera();
  if (!c) return false;
  *eye = c->eye;
  return true;
#else
  (void)eye;
  return false;
#endif
}
