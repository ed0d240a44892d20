// Helpers the loaders share: the name and extension parts of a game path, a zero-filling
// allocation, and MemoryStream, a read-only file-like view of a block of memory that lets the
// Ogg decoder and the effect reader consume a loose file and a pack entry the same way.
//
// Paths are the game's backslash paths. Memory from AllocZeroed and the block inside a
// MemoryStream are released with the C library's free (the stream with CloseMemoryStream).
#pragma once

#include <cstddef>
#include <cstdint>

// The text after the last backslash (the whole string when there is none). Points into `path`.
const char* GetFileName(const char* path);
// The text after the last dot ("x" for "Model\Stage\StageWall.x"); a name without a dot gives
// the empty string at its end. Points into `path`.
const char* GetFileExtension(const char* path);

// size bytes of zeroed memory, or null for size 0 or when the allocation fails.
void* AllocZeroed(size_t size);

struct MemoryStream {
  uint8_t* data;     // owned; null for an empty stream
  int32_t size;      // bytes
  int32_t position;  // 0..size
};

// Reads the whole file (game path) into a new stream at position 0; null when it cannot be
// opened or read. Callers pass "rb".
MemoryStream* LoadFileToMemoryStream(const char* path, const char* mode);
// A stream over a copy of the bytes; null for a null pointer with a non-zero size.
MemoryStream* CreateMemoryStream(const void* bytes, int32_t size);
// fread-like: whole items read, a partial last item copied but not counted; 0 at the end,
// -1 for a null buffer or stream.
int ReadMemoryStream(void* buffer, size_t itemSize, size_t itemCount, MemoryStream* stream);
// origin 0 start, 1 current, 2 end; the position is clamped to 0..size. -1 for a null
// stream or an unknown origin.
int SeekMemoryStream(MemoryStream* stream, int64_t offset, int origin);
// Frees the block and the stream; -1 for null.
int CloseMemoryStream(MemoryStream* stream);
