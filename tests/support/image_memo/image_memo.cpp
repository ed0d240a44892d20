// A test program that starts the same scenes again and again in one process decodes the same
// pictures each time, and under the sanitizers decoding, stretching and building their mip
// levels was most of such a program's time. Linked into it (vorn_image_memo: the link wraps the
// load), the texture load keeps the levels of each picture it has made and hands out copies.
// Every byte of the file and every load setting is compared, so a damaged or different file is
// decoded as before; the decoder is tested on its own in the image tests.
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gfx/image.h"

// The load's own symbol and its stand-in, as the linker's wrapping names them.
#define VORN_LOAD_LEVELS _ZN4plat15LoadImageLevelsEPKvmRKNS_15ImageLoadParamsEPNS_9ImageInfoEPSt6vectorINS_10ImageLevelESaIS8_EE
#define VORN_JOIN2(a, b) a##b
#define VORN_JOIN(a, b) VORN_JOIN2(a, b)

extern "C" {
plat::ImageError VORN_JOIN(__real_, VORN_LOAD_LEVELS)(const void* data, size_t size, const plat::ImageLoadParams& params,
                                                      plat::ImageInfo* info, std::vector<plat::ImageLevel>* levels);
plat::ImageError VORN_JOIN(__wrap_, VORN_LOAD_LEVELS)(const void* data, size_t size, const plat::ImageLoadParams& params,
                                                      plat::ImageInfo* info, std::vector<plat::ImageLevel>* levels);
}

namespace {

struct Made {
  std::string bytes;
  plat::ImageLoadParams params;
  plat::ImageError error;
  plat::ImageInfo info;
  std::vector<plat::ImageLevel> levels;
};

bool SameParams(const plat::ImageLoadParams& a, const plat::ImageLoadParams& b) {
  return a.width == b.width && a.height == b.height && a.mipLevels == b.mipLevels && a.colorKey == b.colorKey;
}

struct Memo {
  std::mutex lock;  // the loading thread and the main thread both load textures
  std::unordered_multimap<size_t, Made> made;
};

// Copied with memcpy: under AddressSanitizer a vector's copy goes through the sanitizer's
// memmove, a byte at a time, and a sheet's chain is tens of megabytes.
void CopyLevels(const std::vector<plat::ImageLevel>& from, std::vector<plat::ImageLevel>* to) {
  to->resize(from.size());
  for (size_t i = 0; i < from.size(); ++i) {
    plat::ImageLevel& level = (*to)[i];
    level.width = from[i].width;
    level.height = from[i].height;
    level.texels.resize(from[i].texels.size());
    if (!level.texels.empty())
      std::memcpy(level.texels.data(), from[i].texels.data(), level.texels.size() * sizeof(level.texels[0]));
  }
}

Memo& TheMemo() {
  static Memo* memo = new Memo;  // kept to the end: a test may load during exit
  return *memo;
}

}  // namespace

plat::ImageError VORN_JOIN(__wrap_, VORN_LOAD_LEVELS)(const void* data, size_t size, const plat::ImageLoadParams& params,
                                                      plat::ImageInfo* info, std::vector<plat::ImageLevel>* levels) {
  const std::string_view bytes(static_cast<const char*>(data), data ? size : 0);
  const size_t key = std::hash<std::string_view>()(bytes);
  Memo& memo = TheMemo();
  {
    std::lock_guard<std::mutex> hold(memo.lock);
    auto [first, last] = memo.made.equal_range(key);
    for (auto it = first; it != last; ++it) {
      const Made& m = it->second;
      if (m.bytes.size() != bytes.size() || !SameParams(m.params, params) ||
          memcmp(m.bytes.data(), bytes.data(), bytes.size()) != 0)
        continue;
      *info = m.info;
      CopyLevels(m.levels, levels);
      return m.error;
    }
  }
  Made m{std::string(bytes), params, plat::ImageError::kNone, {}, {}};
  m.error = VORN_JOIN(__real_, VORN_LOAD_LEVELS)(data, size, params, &m.info, &m.levels);
  *info = m.info;
  CopyLevels(m.levels, levels);
  const plat::ImageError error = m.error;
  std::lock_guard<std::mutex> hold(memo.lock);
  memo.made.emplace(key, std::move(m));
  return error;
}
