/*
 * Reads RIFF data from an open stdio file or from an owned copy of bytes, both bounded by size_.
 * Seek and Read keep pos_ themselves for either source, so Position is the same whichever backs
 * the reader. Descend walks chunk headers forward from pos_, bounded by the parent's data. Ascend
 * jumps past a chunk and its pad byte, so a caller can descend into a RIFF form, into one
 * sub-chunk, ascend, and descend again to reach the next sibling.
 */
#include "platform/audio/riff.h"

#include <algorithm>
#include <cstring>

#include "platform/os/os.h"

namespace plat {

RiffReader::~RiffReader() {
  if (file_) std::fclose(file_);
}

RiffReader* RiffReader::OpenFile(const char* gamePath) {
  if (!gamePath) return nullptr;
  FILE* f = plat::OpenFile(gamePath, "rb");
  if (!f) return nullptr;
  if (std::fseek(f, 0, SEEK_END) != 0) {
    std::fclose(f);
    return nullptr;
  }
  long end = std::ftell(f);
  // Caps the size at 0x7FFFFFFF so every offset fits both a uint32_t and the long that Seek passes
  // to fseek.
  if (end < 0 || end > 0x7FFFFFFFL || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    return nullptr;
  }
  auto* r = new RiffReader();
  r->file_ = f;
  r->size_ = uint32_t(end);
  return r;
}

RiffReader* RiffReader::OpenMemory(const void* bytes, size_t size) {
  if ((!bytes && size) || size > 0x7FFFFFFFu) return nullptr;
  auto* r = new RiffReader();
  r->mem_.assign(static_cast<const char*>(bytes), size);
  r->size_ = uint32_t(size);
  return r;
}

bool RiffReader::Seek(uint32_t offset) {
  if (offset > size_) return false;
  if (file_ && std::fseek(file_, long(offset), SEEK_SET) != 0) return false;
  pos_ = offset;
  return true;
}

uint32_t RiffReader::Read(void* buffer, uint32_t n) {
  if (!buffer || pos_ >= size_) return 0;
  // Clamped to what remains: at pos_ 90 of size_ 100, a request for 32 reads 10.
  if (n > size_ - pos_) n = size_ - pos_;
  uint32_t got;
  if (file_) {
    got = uint32_t(std::fread(buffer, 1, n, file_));
  } else {
    std::memcpy(buffer, mem_.data() + pos_, n);
    got = n;
  }
  pos_ += got;
  return got;
}

static uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool RiffReader::Descend(RiffChunk* chunk, const RiffChunk* parent, uint32_t id, bool findRiff) {
  if (!chunk) return false;
  uint64_t end = size_;
  // 64-bit sums keep a parent near the 4 GiB limit from wrapping its end offset.
  if (parent) end = std::min<uint64_t>(end, uint64_t(parent->dataOffset) + parent->size);
  uint64_t at = pos_;
  while (at + 8 <= end) {
    uint8_t h[12];
    if (!Seek(uint32_t(at)) || Read(h, 8) != 8) return false;
    uint32_t ckId = Le32(h), ckSize = Le32(h + 4);
    uint64_t dataAt = at + 8;
    uint64_t ckEnd = dataAt + ckSize;
    if (findRiff && ckId == RiffId('R', 'I', 'F', 'F')) {
      // Writers often get the outer size slightly wrong; the file end bounds it instead.
      if (ckEnd > end) ckSize = uint32_t(end - dataAt), ckEnd = end;
      // A RIFF chunk with another form type is skipped whole, and the search goes on to the next
      // top-level chunk.
      if (ckSize >= 4 && Read(h + 8, 4) == 4 && Le32(h + 8) == id) {
        chunk->id = ckId;
        chunk->size = ckSize;
        chunk->formType = id;
        chunk->dataOffset = uint32_t(dataAt);
        return true;
      }
    } else if (!findRiff && ckId == id) {
      if (ckEnd > end) return false;  // claims more than its parent holds
      chunk->id = ckId;
      chunk->size = ckSize;
      chunk->formType = 0;
      chunk->dataOffset = uint32_t(dataAt);
      return true;
    }
    // Chunk data is padded to an even length: a 5-byte chunk whose header is at 12 has data at 20,
    // and the next header is at 26.
    at = ckEnd + (ckSize & 1);
  }
  return false;
}

bool RiffReader::Ascend(const RiffChunk& chunk) {
  // Includes the pad byte but clamps to the data end, so a final odd-sized chunk stored without
  // its pad byte still ascends.
  uint64_t end = uint64_t(chunk.dataOffset) + chunk.size + (chunk.size & 1);
  if (end > size_) end = size_;
  return Seek(uint32_t(end));
}

}  // namespace plat
