// PNG, JPG and BMP through stb_image; only those three decoders are compiled in.
#include "platform/gfx/image.h"

#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_MAX_DIMENSIONS 8192
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <climits>

namespace plat {

static_assert(kMaxImageSide == 8192, "STBI_MAX_DIMENSIONS follows kMaxImageSide");

namespace {

// This stb_image release writes past its Huffman size table when a JPG's table lists more
// than 256 codes; such files are refused before they reach it.
bool JpgHuffmanTablesFit(const uint8_t* p, size_t size) {
  // Every FF C4 is checked wherever it stands: the decoder's idea of where segments start
  // may differ from ours on a damaged file, and valid entropy data never holds FF C4.
  for (size_t i = 0; i + 4 <= size; ++i) {
    if (p[i] != 0xFF || p[i + 1] != 0xC4) continue;
    size_t len = size_t(p[i + 2]) << 8 | p[i + 3];
    size_t end = std::min(size, i + 2 + len);
    size_t t = i + 4;
    while (t < end) {
      size_t sum = 0;
      for (size_t k = 1; k <= 16 && t + k < size; ++k) sum += p[t + k];
      if (sum > 256) return false;
      t += 17 + sum;
    }
  }
  return true;
}

bool Acceptable(const void* data, size_t size) {
  if (DetectImageFormat(data, size) != ImageFileFormat::kJpg) return true;
  return JpgHuffmanTablesFit(static_cast<const uint8_t*>(data), size);
}

}  // namespace

ImageError StbReadInfo(const void* data, size_t size, ImageInfo* info) {
  if (size > size_t(INT_MAX)) return ImageError::kTooLarge;
  if (!Acceptable(data, size)) return ImageError::kBadHeader;
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(static_cast<const stbi_uc*>(data), int(size), &w, &h, &comp))
    return ImageError::kDecodeFailed;
  if (w <= 0 || h <= 0) return ImageError::kBadHeader;
  if (uint32_t(w) > kMaxImageSide || uint32_t(h) > kMaxImageSide) return ImageError::kTooLarge;
  ImageFileFormat kind = DetectImageFormat(data, size);
  info->width = uint32_t(w);
  info->height = uint32_t(h);
  info->mipLevels = 1;
  info->fileFormat = kind;
  bool alpha = comp == 2 || comp == 4;
  if (alpha) info->format = kImageFmtA8R8G8B8;
  else info->format = kind == ImageFileFormat::kBmp ? kImageFmtR8G8B8 : kImageFmtX8R8G8B8;
  return ImageError::kNone;
}

ImageError StbDecode(const void* data, size_t size, ImageLevel* out) {
  if (size > size_t(INT_MAX)) return ImageError::kTooLarge;
  if (!Acceptable(data, size)) return ImageError::kBadHeader;
  int w = 0, h = 0, comp = 0;
  stbi_uc* px = stbi_load_from_memory(static_cast<const stbi_uc*>(data), int(size), &w, &h, &comp, 4);
  if (!px) return ImageError::kDecodeFailed;
  out->width = uint32_t(w);
  out->height = uint32_t(h);
  out->texels.resize(size_t(w) * h);
  for (size_t i = 0; i < out->texels.size(); ++i) {
    const stbi_uc* p = px + i * 4;
    out->texels[i] = uint32_t(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2];
  }
  stbi_image_free(px);
  return ImageError::kNone;
}

}  // namespace plat
