/*
 * Implements the path helpers by scanning for the last backslash or dot, and MemoryStream as a
 * malloc'd header plus an owned malloc'd block. Both constructors go through NewStream, which
 * takes the block and frees it if the header allocation fails; ReadMemoryStream and
 * SeekMemoryStream move the position, and CloseMemoryStream frees both parts.
 */
#include "engine/util.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/os/os.h"

const char* GetFileName(const char* path) {
  if (!path) return nullptr;
  const char* slash = std::strrchr(path, '\\');
  return slash ? slash + 1 : path;
}

const char* GetFileExtension(const char* path) {
  if (!path) return nullptr;
  const char* dot = std::strrchr(path, '.');
  return dot ? dot + 1 : path + std::strlen(path);
}

void* AllocZeroed(size_t size) {
  if (size == 0) return nullptr;
  return std::calloc(1, size);
}

// Takes ownership of data in every outcome, so callers never free it after this call.
static MemoryStream* NewStream(uint8_t* data, int32_t size) {
  MemoryStream* s = static_cast<MemoryStream*>(std::malloc(sizeof(MemoryStream)));
  if (!s) {
    std::free(data);
    return nullptr;
  }
  s->data = data;
  s->size = size;
  s->position = 0;
  return s;
}

MemoryStream* LoadFileToMemoryStream(const char* path, const char* mode) {
  FILE* f = plat::OpenFile(path, mode ? mode : "rb");
  if (!f) return nullptr;
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  // ftell can report more than int32_t holds; such files are refused instead of being cut down to
  // fit in size.
  if (size < 0 || size > INT32_MAX || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    return nullptr;
  }
  uint8_t* data = nullptr;
  // An empty file gives a stream with null data and size 0, which ReadMemoryStream answers with 0
  // at once.
  if (size > 0) {
    data = static_cast<uint8_t*>(std::malloc(size_t(size)));
    if (!data || std::fread(data, 1, size_t(size), f) != size_t(size)) {
      std::free(data);
      std::fclose(f);
      return nullptr;
    }
  }
  std::fclose(f);
  return NewStream(data, int32_t(size));
}

MemoryStream* CreateMemoryStream(const void* bytes, int32_t size) {
  if (size < 0 || (!bytes && size > 0)) return nullptr;
  uint8_t* data = nullptr;
  if (size > 0) {
    data = static_cast<uint8_t*>(std::malloc(size_t(size)));
    if (!data) return nullptr;
    std::memcpy(data, bytes, size_t(size));
  }
  return NewStream(data, size);
}

int ReadMemoryStream(void* buffer, size_t itemSize, size_t itemCount, MemoryStream* stream) {
  if (!buffer || !stream) return -1;
  if (stream->position >= stream->size) return 0;
  size_t remaining = size_t(stream->size - stream->position);
  // Whole request fits (checked without forming a product that could overflow).
  if (itemSize == 0 || itemCount <= remaining / itemSize) {
    size_t n = itemSize * itemCount;
    if (n) std::memcpy(buffer, stream->data + stream->position, n);
    stream->position += int32_t(n);
    // Zero-size items report itemCount without moving, e.g. itemSize 0 and itemCount 5 returns 5.
    return itemCount > size_t(INT_MAX) ? INT_MAX : int(itemCount);
  }
  // Short read: every remaining byte is copied, e.g. 10 bytes left with itemSize 4 copies 10 and
  // returns 2, the last 2 bytes being a partial item.
  std::memcpy(buffer, stream->data + stream->position, remaining);
  stream->position = stream->size;
  return int(remaining / itemSize);
}

int SeekMemoryStream(MemoryStream* stream, int64_t offset, int origin) {
  if (!stream) return -1;
  int64_t base;
  switch (origin) {
    case 0: base = 0; break;
    case 1: base = stream->position; break;
    case 2: base = stream->size; break;
    default: return -1;
  }
  int64_t target;
  // On overflow the target saturates to the end the offset points to, e.g. offset INT64_MAX from
  // the current position lands on size.
  if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : stream->size;
  if (target < 0) target = 0;
  if (target > stream->size) target = stream->size;
  stream->position = int32_t(target);
  return 0;
}

int CloseMemoryStream(MemoryStream* stream) {
  if (!stream) return -1;
  std::free(stream->data);
  std::free(stream);
  return 0;
}
