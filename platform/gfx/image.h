// platform/gfx image loading: turns image files into the texel levels of a texture, the way
// the game's texture loads expect.
//
// Does: read DDS (uncompressed 32-, 24- and 16-bit formats described by their bit masks, and
// DXT1, DXT3, DXT5), PNG, JPG and BMP from memory, the kind told by the content and never by
// the name; report the image's own size and format; apply a colour key (matching opaque
// texels become transparent black); stretch to the requested size with a triangle filter
// and mirrored edges; build the full mip chain.
// Does not: touch the device (the caller uploads the levels), keep DDS mip levels, cube or
// volume maps, palettes, or any size beyond kMaxImageSide on a side.
// Every level comes out as 32-bit ARGB texels (0xAARRGGBB, i.e. B, G, R, A bytes in memory),
// whatever the file held. Files are outside input: every size, count and length is checked
// against the bytes that are there. Thread-safe (no shared state).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {

// Texel format numbers as the device uses them (the same values as plat::gfx formats).
enum : uint32_t {
  kImageFmtUnknown = 0,
  kImageFmtR8G8B8 = 20,
  kImageFmtA8R8G8B8 = 21,
  kImageFmtX8R8G8B8 = 22,
  kImageFmtR5G6B5 = 23,
  kImageFmtX1R5G5B5 = 24,
  kImageFmtA1R5G5B5 = 25,
  kImageFmtA4R4G4B4 = 26,
  kImageFmtA8B8G8R8 = 32,
  kImageFmtX8B8G8R8 = 33,
  kImageFmtDxt1 = 0x31545844,  // 'DXT1'
  kImageFmtDxt3 = 0x33545844,
  kImageFmtDxt5 = 0x35545844,
};

enum class ImageFileFormat { kUnknown, kBmp, kJpg, kPng, kDds };

constexpr uint32_t kMaxImageSide = 8192;
// "Take the size from the image", rounded up to a power of two, and "the full mip chain".
constexpr uint32_t kImageDefault = 0xFFFFFFFFu;

struct ImageInfo {
  uint32_t width = 0;       // the image's own size
  uint32_t height = 0;
  uint32_t mipLevels = 1;   // as the file says (DDS), else 1
  uint32_t format = kImageFmtUnknown;  // the file's own texel format
  ImageFileFormat fileFormat = ImageFileFormat::kUnknown;
};

struct ImageLevel {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> texels;  // width * height ARGB values, rows top to bottom
};

struct ImageLoadParams {
  uint32_t width = kImageDefault;
  uint32_t height = kImageDefault;
  uint32_t mipLevels = kImageDefault;  // 0 is the full chain as well
  uint32_t colorKey = 0;               // 0: no key
};

enum class ImageError {
  kNone,
  kUnknownFormat,  // not one of the kinds above
  kTruncated,      // the header or the texel data runs past the bytes
  kBadHeader,      // sizes, counts or masks that make no sense
  kTooLarge,       // a side beyond kMaxImageSide
  kDecodeFailed,   // the PNG, JPG or BMP decoder refused the data
};

// Failure text of an error, for logs; the game shows its own message.
const char* ImageErrorText(ImageError e);

ImageFileFormat DetectImageFormat(const void* data, size_t size);

// Reads only the header: the image's own size and format.
ImageError ReadImageInfo(const void* data, size_t size, ImageInfo* info);

// Decodes level 0 at the image's own size, no key, no stretching.
ImageError DecodeImage(const void* data, size_t size, ImageInfo* info, ImageLevel* out);

// Decodes, keys, stretches and builds the mip levels as `params` ask (the texture load).
ImageError LoadImageLevels(const void* data, size_t size, const ImageLoadParams& params,
                           ImageInfo* info, std::vector<ImageLevel>* levels);

// Smallest power of two at or above n (n >= 1).
uint32_t NextPowerOfTwo(uint32_t n);
// Number of levels of the full chain down to 1 x 1.
uint32_t FullMipCount(uint32_t width, uint32_t height);

// Triangle-filtered stretch of `src` to w x h with mirrored edges.
ImageLevel ResizeImage(const ImageLevel& src, uint32_t w, uint32_t h);

// Decodes one 4 x 4 block of a DXT1/3/5 image into 16 ARGB texels, row by row.
void DecodeDxtBlock(uint32_t format, const uint8_t* block, uint32_t out[16]);

}  // namespace plat
