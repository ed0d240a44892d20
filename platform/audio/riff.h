// platform/audio: a RIFF chunk reader in place of the multimedia file I/O that WAV loading
// was written against.
//
// Does: open a file (a game path, through plat::OpenFile) or a copy of bytes in memory;
// descend into a chunk by id (or into a "RIFF" chunk by form type) inside a parent chunk,
// ascend out of it, read, seek. Chunk sizes are outside input: a chunk that claims to run
// past its parent, or a RIFF chunk past the end of the file, is not found; reads never go
// past the end of the data.
// Does not: write, create chunks, follow LIST sub-forms, or buffer beyond stdio's own.
// Not thread-safe: one reader belongs to one user at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace plat {

constexpr uint32_t RiffId(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
         uint32_t(uint8_t(d)) << 24;
}

struct RiffChunk {
  uint32_t id = 0;
  uint32_t size = 0;        // bytes of chunk data (as stored, or clamped for "RIFF")
  uint32_t formType = 0;    // "RIFF" chunks only
  uint32_t dataOffset = 0;  // absolute offset of the chunk data
};

class RiffReader {
 public:
  ~RiffReader();
  // Null when the file cannot be opened (or the path is refused).
  static RiffReader* OpenFile(const char* gamePath);
  static RiffReader* OpenMemory(const void* bytes, size_t size);

  // Finds the chunk `id` among the chunks inside `parent` (the whole data when null) from
  // the current position on, and leaves the position at its data. With `findRiff`, looks for
  // a "RIFF" chunk whose form type is `id` and leaves the position after the form type.
  bool Descend(RiffChunk* chunk, const RiffChunk* parent, uint32_t id, bool findRiff);
  // Moves to the end of `chunk` (past its pad byte).
  bool Ascend(const RiffChunk& chunk);
  // Bytes read, up to n; 0 at the end of the data or on an error.
  uint32_t Read(void* buffer, uint32_t n);
  bool Seek(uint32_t absoluteOffset);
  uint32_t Position() const { return pos_; }
  uint32_t DataSize() const { return size_; }

 private:
  RiffReader() = default;
  FILE* file_ = nullptr;
  std::string mem_;
  uint32_t size_ = 0;
  uint32_t pos_ = 0;
};

}  // namespace plat
