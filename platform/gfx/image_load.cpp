// Image loading: format detection, DDS reading, keying, stretching and mip levels.
// PNG, JPG and BMP go through stb_image (image_stb.cpp).
#include "platform/gfx/image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace plat {

// image_stb.cpp
ImageError StbReadInfo(const void* data, size_t size, ImageInfo* info);
ImageError StbDecode(const void* data, size_t size, ImageLevel* out);

// Each enumerator has its own case; the trailing return only serves a value cast into ImageError
// from outside the enumerators.
const char* ImageErrorText(ImageError e) {
  switch (e) {
    case ImageError::kNone: return "no error";
    case ImageError::kUnknownFormat: return "not a DDS, PNG, JPG or BMP image";
    case ImageError::kTruncated: return "the image data is cut short";
    case ImageError::kBadHeader: return "the image header is not valid";
    case ImageError::kTooLarge: return "the image is too large";
    case ImageError::kDecodeFailed: return "the image data cannot be decoded";
  }
  return "unknown error";
}

// The signatures are tested in the order DDS, PNG, JPG, BMP, and each test first checks that
// enough bytes are there, so a short buffer is never read past `size`. Null data gives kUnknown
// whatever `size` says, and a 1-byte buffer always gives kUnknown.
ImageFileFormat DetectImageFormat(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (!p) return ImageFileFormat::kUnknown;
  if (size >= 4 && memcmp(p, "DDS ", 4) == 0) return ImageFileFormat::kDds;
  if (size >= 8 && memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0) return ImageFileFormat::kPng;
  if (size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return ImageFileFormat::kJpg;
  if (size >= 2 && p[0] == 'B' && p[1] == 'M') return ImageFileFormat::kBmp;
  return ImageFileFormat::kUnknown;
}

// Doubles from 1 until it reaches n. It stops at 2^31 so it cannot wrap to 0, and n = 0 gives 1.
// Example: 300 goes 1, 2, ..., 256, 512 and gives 512.
uint32_t NextPowerOfTwo(uint32_t n) {
  uint32_t p = 1;
  while (p < n && p < 0x80000000u) p <<= 1;
  return p;
}

// Counts the halvings of the larger side down to 1, plus one. Example: 256 x 64 halves 8 times, so
// 9 levels. Zero sides give 1.
uint32_t FullMipCount(uint32_t width, uint32_t height) {
  uint32_t m = std::max(width, height), n = 1;
  while (m > 1) {
    m >>= 1;
    ++n;
  }
  return n;
}

// ---- DDS -------------------------------------------------------------------------------

namespace {

// The 4-byte magic plus the 124-byte header. All offsets in ParseDds count from the start of the
// file, magic included.
constexpr size_t kDdsHeaderSize = 128;
constexpr uint32_t kDdsdMipMapCount = 0x20000;
constexpr uint32_t kDdpfAlphaPixels = 0x1;
constexpr uint32_t kDdpfFourCC = 0x4;
constexpr uint32_t kDdpfRgb = 0x40;
constexpr uint32_t kDdsCaps2Cubemap = 0x200;
constexpr uint32_t kDdsCaps2Volume = 0x200000;

// Little-endian read. The top byte is widened first so the shift by 24 never reaches an int's sign
// bit.
uint32_t Rd32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Result of ParseDds. `compressed` decides whether DecodeDds uses `blockBytes` or `bitCount` with
// `mask`.
struct DdsLayout {
  ImageInfo info;
  bool compressed = false;
  uint32_t blockBytes = 0;  // DXT
  uint32_t bitCount = 0;    // uncompressed
  uint32_t mask[4] = {};    // r, g, b, a
};

// DXT rounds each side up to whole 4 x 4 blocks: a 5 x 3 DXT1 level is 2 * 1 * 8 = 16 bytes, while
// the same level at 24 bits is 45 bytes. The product is formed in 64 bits so ParseDds can sum a
// whole chain.
uint64_t DdsLevelBytes(const DdsLayout& d, uint32_t w, uint32_t h) {
  if (d.compressed) return uint64_t((w + 3) / 4) * ((h + 3) / 4) * d.blockBytes;
  return uint64_t(w) * h * (d.bitCount / 8);
}

// Only these exact mask sets get a format number. Any other masks give kImageFmtUnknown, yet
// ParseDds still accepts them and DecodeDds decodes them through the masks alone, so `info.format`
// can be unknown for a DDS that decodes.
uint32_t FormatFromMasks(uint32_t bits, const uint32_t m[4]) {
  if (bits == 32 && m[0] == 0xFF0000 && m[1] == 0xFF00 && m[2] == 0xFF)
    return m[3] == 0xFF000000u ? kImageFmtA8R8G8B8 : kImageFmtX8R8G8B8;
  if (bits == 32 && m[0] == 0xFF && m[1] == 0xFF00 && m[2] == 0xFF0000)
    return m[3] == 0xFF000000u ? kImageFmtA8B8G8R8 : kImageFmtX8B8G8R8;
  if (bits == 24 && m[0] == 0xFF0000 && m[1] == 0xFF00 && m[2] == 0xFF) return kImageFmtR8G8B8;
  if (bits == 16 && m[0] == 0xF800 && m[1] == 0x7E0 && m[2] == 0x1F) return kImageFmtR5G6B5;
  if (bits == 16 && m[0] == 0x7C00 && m[1] == 0x3E0 && m[2] == 0x1F)
    return m[3] == 0x8000 ? kImageFmtA1R5G5B5 : kImageFmtX1R5G5B5;
  if (bits == 16 && m[0] == 0xF00 && m[1] == 0xF0 && m[2] == 0xF && m[3] == 0xF000) return kImageFmtA4R4G4B4;
  return kImageFmtUnknown;
}

// Checks the header-size (124) and pixel-format-size (32) fields before trusting any other field.
// Cube and volume maps are refused.
ImageError ParseDds(const uint8_t* p, size_t size, DdsLayout* d) {
  if (size < kDdsHeaderSize) return ImageError::kTruncated;
  if (Rd32(p + 4) != 124 || Rd32(p + 76) != 32) return ImageError::kBadHeader;
  uint32_t flags = Rd32(p + 8);
  uint32_t h = Rd32(p + 12), w = Rd32(p + 16);
  uint32_t mips = Rd32(p + 28);
  uint32_t pfFlags = Rd32(p + 80), fourCC = Rd32(p + 84);
  uint32_t caps2 = Rd32(p + 112);
  if (w == 0 || h == 0) return ImageError::kBadHeader;
  if (w > kMaxImageSide || h > kMaxImageSide) return ImageError::kTooLarge;
  if (caps2 & (kDdsCaps2Cubemap | kDdsCaps2Volume)) return ImageError::kBadHeader;
  d->info.width = w;
  d->info.height = h;
  d->info.fileFormat = ImageFileFormat::kDds;
  // The count is taken only when the flag is set and the count is nonzero. Otherwise the file
  // counts as one level.
  d->info.mipLevels = (flags & kDdsdMipMapCount) && mips > 0 ? mips : 1;
  // A 4 x 4 image claiming 5 levels is refused, since its full chain is 3.
  if (d->info.mipLevels > FullMipCount(w, h)) return ImageError::kBadHeader;
  if (pfFlags & kDdpfFourCC) {
    if (fourCC == kImageFmtDxt1) {
      d->blockBytes = 8;
    } else if (fourCC == kImageFmtDxt3 || fourCC == kImageFmtDxt5 ||
               fourCC == 0x32545844 /*DXT2*/ || fourCC == 0x34545844 /*DXT4*/) {
      d->blockBytes = 16;
    } else {
      return ImageError::kBadHeader;
    }
    // Premultiplied DXT2/DXT4 share the block layouts of DXT3/DXT5.
    if (fourCC == 0x32545844) fourCC = kImageFmtDxt3;
    if (fourCC == 0x34545844) fourCC = kImageFmtDxt5;
    d->compressed = true;
    d->info.format = fourCC;
  } else if (pfFlags & kDdpfRgb) {
    uint32_t bits = Rd32(p + 88);
    if (bits != 16 && bits != 24 && bits != 32) return ImageError::kBadHeader;
    for (int i = 0; i < 4; ++i) d->mask[i] = Rd32(p + 92 + 4 * i);
    // Without the alpha flag the alpha mask is cleared, so DecodeDds makes every texel opaque.
    if (!(pfFlags & kDdpfAlphaPixels)) d->mask[3] = 0;
    // Every mask must fit in the texel's width: a 16-bit format allows masks up to 0xFFFF.
    uint64_t limit = bits == 32 ? 0xFFFFFFFFull : (1ull << bits) - 1;
    for (int i = 0; i < 4; ++i)
      if (d->mask[i] > limit) return ImageError::kBadHeader;
    // At least one colour channel must be masked.
    if (!d->mask[0] && !d->mask[1] && !d->mask[2]) return ImageError::kBadHeader;
    d->bitCount = bits;
    d->info.format = FormatFromMasks(bits, d->mask);
  } else {
    return ImageError::kBadHeader;
  }
  // Every level the header promises must be there.
  uint64_t need = kDdsHeaderSize;
  uint32_t lw = w, lh = h;
  for (uint32_t i = 0; i < d->info.mipLevels; ++i) {
    need += DdsLevelBytes(*d, lw, lh);
    lw = std::max(1u, lw / 2);
    lh = std::max(1u, lh / 2);
  }
  // The sum counts every promised level although only level 0 is decoded, so a file that drops its
  // smaller levels is refused as truncated.
  if (need > size) return ImageError::kTruncated;
  return ImageError::kNone;
}

// Replicates the top bits into the bottom so the full range maps to 0..255. Example: red 31 gives
// (31 << 3) | (31 >> 2) = 248 | 7 = 255, and green 63 gives 252 | 3 = 255.
uint32_t Expand565(uint16_t c) {
  uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  r = (r << 3) | (r >> 2);
  g = (g << 2) | (g >> 4);
  b = (b << 3) | (b >> 2);
  return r << 16 | g << 8 | b;
}

// Weighted average of the low three bytes (B, G, R). Alpha is dropped, so callers OR it back.
// Example: weights 2 and 1 over 3 on channels 255 and 0 give 510 / 3 = 170.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb, uint32_t div) {
  uint32_t out = 0;
  for (int s = 0; s < 24; s += 8)
    out |= (((a >> s & 255) * wa + (b >> s & 255) * wb) / div) << s;
  return out;
}

// Colour part of a block; `fourColour` forces the four-colour mode of DXT3 and DXT5.
void DecodeColourBlock(const uint8_t* b, bool fourColour, uint32_t out[16]) {
  uint16_t c0 = uint16_t(b[0] | b[1] << 8), c1 = uint16_t(b[2] | b[3] << 8);
  uint32_t pal[4];
  pal[0] = Expand565(c0) | 0xFF000000u;
  pal[1] = Expand565(c1) | 0xFF000000u;
  // c0 > c1 selects four opaque colours. Otherwise the block holds three colours, and index 3 is
  // transparent black (pal[3] = 0, alpha included).
  if (fourColour || c0 > c1) {
    pal[2] = Mix(pal[0], pal[1], 2, 1, 3) | 0xFF000000u;
    pal[3] = Mix(pal[0], pal[1], 1, 2, 3) | 0xFF000000u;
  } else {
    pal[2] = Mix(pal[0], pal[1], 1, 1, 2) | 0xFF000000u;
    pal[3] = 0;
  }
  // Sixteen 2-bit indices; texel 0 (top left) sits in the lowest bits, and the texels run row by
  // row.
  uint32_t idx = Rd32(b + 4);
  for (int i = 0; i < 16; ++i) out[i] = pal[(idx >> (2 * i)) & 3];
}

}  // namespace

// A DXT3 or DXT5 block is 8 alpha bytes followed by an 8-byte colour block that is always read in
// four-colour mode. Alpha then replaces the colour step's top byte.
void DecodeDxtBlock(uint32_t format, const uint8_t* block, uint32_t out[16]) {
  if (format == kImageFmtDxt1) {
    DecodeColourBlock(block, false, out);
    return;
  }
  DecodeColourBlock(block + 8, true, out);
  uint32_t alpha[16];
  if (format == kImageFmtDxt3) {
    for (int i = 0; i < 16; ++i) {
      // DXT3 stores 4-bit alphas, low nibble first. Multiplying by 17 maps 15 to 255.
      uint32_t nib = (block[i / 2] >> ((i & 1) * 4)) & 15;
      alpha[i] = nib * 17;
    }
  } else {
    uint32_t a0 = block[0], a1 = block[1], pal[8];
    pal[0] = a0;
    pal[1] = a1;
    // An eight-value ramp when a0 > a1, else six values plus fixed 0 and 255. Example: a0 = 255,
    // a1 = 0 gives pal[2] = 6 * 255 / 7 = 218.
    if (a0 > a1) {
      for (uint32_t k = 2; k < 8; ++k) pal[k] = ((8 - k) * a0 + (k - 1) * a1) / 7;
    } else {
      for (uint32_t k = 2; k < 6; ++k) pal[k] = ((6 - k) * a0 + (k - 1) * a1) / 5;
      pal[6] = 0;
      pal[7] = 255;
    }
    // The six index bytes form 48 bits of 3-bit indices, texel 0 in the lowest bits.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) alpha[i] = pal[(bits >> (3 * i)) & 7];
  }
  for (int i = 0; i < 16; ++i) out[i] = (out[i] & 0xFFFFFF) | alpha[i] << 24;
}

namespace {

// Shifts the masked field down and rescales its range to 0..255 with rounding. The zero-mask guard
// comes first because __builtin_ctz(0) is undefined. Example: mask 0x7E0 gives max 63, and a field
// of 32 gives (8160 + 31) / 63 = 130.
uint32_t ScaleChannel(uint32_t px, uint32_t mask) {
  if (!mask) return 0;
  int shift = __builtin_ctz(mask);
  uint32_t max = mask >> shift;
  uint32_t v = (px & mask) >> shift;
  return uint32_t((uint64_t(v) * 255 + max / 2) / max);
}

// Only level 0 is decoded, read right after the header. ParseDds has already proved that its bytes
// are present.
ImageError DecodeDds(const uint8_t* p, size_t size, ImageInfo* info, ImageLevel* out) {
  DdsLayout d;
  ImageError e = ParseDds(p, size, &d);
  if (e != ImageError::kNone) return e;
  *info = d.info;
  const uint32_t w = d.info.width, h = d.info.height;
  out->width = w;
  out->height = h;
  out->texels.assign(size_t(w) * h, 0);
  const uint8_t* src = p + kDdsHeaderSize;
  if (d.compressed) {
    uint32_t bw = (w + 3) / 4, bh = (h + 3) / 4, block[16];
    for (uint32_t by = 0; by < bh; ++by)
      for (uint32_t bx = 0; bx < bw; ++bx) {
        DecodeDxtBlock(d.info.format, src + (size_t(by) * bw + bx) * d.blockBytes, block);
        // Blocks on the right and bottom edges are clipped, so a 5-wide image keeps one column of
        // its second block column.
        for (uint32_t y = 0; y < 4 && by * 4 + y < h; ++y)
          for (uint32_t x = 0; x < 4 && bx * 4 + x < w; ++x)
            out->texels[size_t(by * 4 + y) * w + bx * 4 + x] = block[y * 4 + x];
      }
  } else {
    uint32_t bpp = d.bitCount / 8;
    for (size_t i = 0; i < size_t(w) * h; ++i) {
      const uint8_t* s = src + i * bpp;
      // bitCount is 16, 24 or 32, so at least two bytes are always there. The texel is assembled
      // little-endian from `bpp` bytes.
      uint32_t px = s[0] | s[1] << 8;
      if (bpp >= 3) px |= s[2] << 16;
      if (bpp == 4) px |= uint32_t(s[3]) << 24;
      uint32_t a = d.mask[3] ? ScaleChannel(px, d.mask[3]) : 255;
      out->texels[i] = a << 24 | ScaleChannel(px, d.mask[0]) << 16 |
                       ScaleChannel(px, d.mask[1]) << 8 | ScaleChannel(px, d.mask[2]);
    }
  }
  return ImageError::kNone;
}

}  // namespace

// The info is reset first, so a failed read leaves the defaults. The stb path writes only after
// its checks pass.
ImageError ReadImageInfo(const void* data, size_t size, ImageInfo* info) {
  *info = ImageInfo();
  switch (DetectImageFormat(data, size)) {
    case ImageFileFormat::kDds: {
      DdsLayout d;
      ImageError e = ParseDds(static_cast<const uint8_t*>(data), size, &d);
      if (e == ImageError::kNone) *info = d.info;
      return e;
    }
    case ImageFileFormat::kUnknown:
      return ImageError::kUnknownFormat;
    default:
      return StbReadInfo(data, size, info);
  }
}

// For PNG, JPG and BMP the header is read first, which applies the side limit and fills `info`. A
// failed decode resets `info`, so both outputs stay empty.
ImageError DecodeImage(const void* data, size_t size, ImageInfo* info, ImageLevel* out) {
  *info = ImageInfo();
  *out = ImageLevel();
  ImageFileFormat kind = DetectImageFormat(data, size);
  if (kind == ImageFileFormat::kUnknown) return ImageError::kUnknownFormat;
  if (kind == ImageFileFormat::kDds) return DecodeDds(static_cast<const uint8_t*>(data), size, info, out);
  ImageError e = StbReadInfo(data, size, info);
  if (e != ImageError::kNone) return e;
  e = StbDecode(data, size, out);
  if (e != ImageError::kNone) *info = ImageInfo();
  return e;
}

// ---- stretching ------------------------------------------------------------------------

namespace {

// Reflects with the edge texel repeated, period 2n. For n = 4: -1 maps to 0, 4 to 3 and 5 to 2. A
// single texel always maps to 0.
int Mirror(int i, int n) {
  if (n == 1) return 0;
  int period = 2 * n;
  i %= period;
  if (i < 0) i += period;
  return i < n ? i : period - 1 - i;
}

// One source texel of a filter: its index is already mirrored, and its weight is normalised.
struct Tap {
  int index;
  float weight;
};

// Triangle filter taps for every destination index along one axis.
std::vector<std::vector<Tap>> AxisTaps(uint32_t srcN, uint32_t dstN) {
  std::vector<std::vector<Tap>> taps(dstN);
  // When shrinking, the radius widens to the scale so every source texel counts. When enlarging,
  // radius 1 makes this linear interpolation.
  float scale = float(srcN) / float(dstN);
  float radius = std::max(1.0f, scale);
  for (uint32_t i = 0; i < dstN; ++i) {
    // Maps a destination texel centre into source coordinates. Halving 4 to 2 with i = 0 gives
    // centre 0.5 and radius 2: taps -1, 0, 1, 2 weigh 0.25, 0.75, 0.75, 0.25, which is 1, 3, 3, 1
    // over 8 after normalising.
    float centre = (i + 0.5f) * scale - 0.5f;
    int lo = int(std::floor(centre - radius)), hi = int(std::ceil(centre + radius));
    float sum = 0;
    for (int s = lo; s <= hi; ++s) {
      float wgt = 1.0f - std::fabs(s - centre) / radius;
      if (wgt <= 0) continue;
      taps[i].push_back({Mirror(s, int(srcN)), wgt});
      sum += wgt;
    }
    // The texel nearest the centre is within 0.5 and the radius is at least 1, so `sum` is at
    // least 0.5 and never zero.
    for (Tap& t : taps[i]) t.weight /= sum;
  }
  return taps;
}

// The four channels of a texel in four 16-bit lanes, so one addition sums all four.
uint64_t Spread(uint32_t p) {
  // B goes to lane 0, G to lane 1, R to lane 2 and A to lane 3.
  return uint64_t(p & 255) | uint64_t(p >> 8 & 255) << 16 | uint64_t(p >> 16 & 255) << 32 | uint64_t(p >> 24) << 48;
}

// Halving both sides, as every mip level does: the triangle filter's taps are then 1, 3, 3, 1
// (over 8) on each axis, so the sums are small integers and the result is exactly what the
// float path gives, several times faster (a 1024 x 1024 chain took a second in the checked build).
ImageLevel HalveImage(const ImageLevel& src) {
  ImageLevel out;
  // Callers pass only even sides, so these are exact halves.
  const uint32_t w = src.width / 2, h = src.height / 2;
  out.width = w;
  out.height = h;
  out.texels.resize(size_t(w) * h);
  const int sw = int(src.width), sh = int(src.height);
  // Lane sums stay below 8 x 255 here and 64 x 255 below: no lane overflows into the next.
  std::vector<uint64_t> mid(size_t(w) * src.height);
  for (int y = 0; y < sh; ++y) {
    const uint32_t* row = &src.texels[size_t(y) * src.width];
    uint64_t* m = &mid[size_t(y) * w];
    // Only the first and last texels reach past an edge: the rest skip the mirroring's division.
    for (uint32_t x = 0; x < w; ++x) {
      // Only x = 0 has a left neighbour outside the row; Mirror maps -1 to texel 0.
      const int left = x ? int(2 * x) - 1 : Mirror(-1, sw);
      const int right = int(2 * x) + 2 < sw ? int(2 * x) + 2 : Mirror(int(2 * x) + 2, sw);
      m[x] = Spread(row[left]) + 3 * (Spread(row[2 * x]) + Spread(row[2 * x + 1])) + Spread(row[right]);
    }
  }
  // kHalf adds 32 to every lane to round the division by 64. After the shift, bits of the lane
  // above land in a lane's bits 10 to 15, and kLane strips them.
  constexpr uint64_t kHalf = 0x0020002000200020ull, kLane = 0x00FF00FF00FF00FFull;
  for (uint32_t y = 0; y < h; ++y) {
    // The top and bottom neighbour rows are mirrored the same way the columns are.
    const uint64_t* r0 = &mid[size_t(Mirror(int(2 * y) - 1, sh)) * w];
    const uint64_t* r1 = &mid[size_t(2 * y) * w];
    const uint64_t* r2 = &mid[size_t(2 * y + 1) * w];
    const uint64_t* r3 = &mid[size_t(Mirror(int(2 * y) + 2, sh)) * w];
    uint32_t* o = &out.texels[size_t(y) * w];
    for (uint32_t x = 0; x < w; ++x) {
      // Rounded division by 64 in every lane; each result is at most 255.
      const uint64_t v = ((r0[x] + 3 * (r1[x] + r2[x]) + r3[x] + kHalf) >> 6) & kLane;
      o[x] = uint32_t(v & 255) | uint32_t(v >> 16 & 255) << 8 | uint32_t(v >> 32 & 255) << 16 |
             uint32_t(v >> 48 & 255) << 24;
    }
  }
  return out;
}

}  // namespace

// Equal sizes return a copy. An exact halving of both sides takes the integer path.
ImageLevel ResizeImage(const ImageLevel& src, uint32_t w, uint32_t h) {
  if (src.width == w && src.height == h) return src;
  if (src.width >= 2 && src.height >= 2 && src.width == 2 * w && src.height == 2 * h) return HalveImage(src);
  ImageLevel out;
  out.width = w;
  out.height = h;
  out.texels.resize(size_t(w) * h);
  // An empty source gives a level of the requested size filled with transparent black.
  if (src.width == 0 || src.height == 0) return out;
  auto xt = AxisTaps(src.width, w), yt = AxisTaps(src.height, h);
  // Horizontal pass into floats, then vertical.
  std::vector<float> mid(size_t(w) * src.height * 4);
  for (uint32_t y = 0; y < src.height; ++y) {
    const uint32_t* row = &src.texels[size_t(y) * src.width];
    for (uint32_t x = 0; x < w; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (const Tap& t : xt[x]) {
        uint32_t px = row[t.index];
        for (int c = 0; c < 4; ++c) acc[c] += float(px >> (8 * c) & 255) * t.weight;
      }
      memcpy(&mid[(size_t(y) * w + x) * 4], acc, sizeof acc);
    }
  }
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (const Tap& t : yt[y]) {
        const float* m = &mid[(size_t(t.index) * w + x) * 4];
        for (int c = 0; c < 4; ++c) acc[c] += m[c] * t.weight;
      }
      uint32_t px = 0;
      for (int c = 0; c < 4; ++c) {
        // Rounds to nearest; the clamp keeps float error from reaching 256 or going below 0.
        int v = int(acc[c] + 0.5f);
        px |= uint32_t(std::clamp(v, 0, 255)) << (8 * c);
      }
      out.texels[size_t(y) * w + x] = px;
    }
  return out;
}

ImageError LoadImageLevels(const void* data, size_t size, const ImageLoadParams& params,
                           ImageInfo* info, std::vector<ImageLevel>* levels) {
  levels->clear();
  ImageLevel base;
  ImageError e = DecodeImage(data, size, info, &base);
  if (e != ImageError::kNone) return e;
  // The key is compared with the whole ARGB value, alpha included, so only texels equal to it in
  // every byte become 0.
  if (params.colorKey) {
    for (uint32_t& t : base.texels)
      if (t == params.colorKey) t = 0;
  }
  // A default or zero side becomes its next power of two: 300 x 200 gives 512 x 256. An explicit
  // size is used as given, power of two or not.
  uint32_t w = params.width == kImageDefault || params.width == 0 ? NextPowerOfTwo(info->width) : params.width;
  uint32_t h = params.height == kImageDefault || params.height == 0 ? NextPowerOfTwo(info->height) : params.height;
  // NextPowerOfTwo of a side up to 8192 stays at or below 8192, so only explicit sizes reach this.
  // The info is reset on failure.
  if (w > kMaxImageSide || h > kMaxImageSide) {
    *info = ImageInfo();
    return ImageError::kTooLarge;
  }
  uint32_t full = FullMipCount(w, h);
  // Example: 512 x 256 has a full chain of 10, so a request of 20 gives 10 and a request of 3
  // gives 3.
  uint32_t count = params.mipLevels == kImageDefault || params.mipLevels == 0 ? full
                                                                               : std::min(params.mipLevels, full);
  // Reserving every level up front means the pushes below never reallocate.
  levels->reserve(count);
  // At its own size the decoded picture is the first level as it stands: moved, not copied.
  if (base.width == w && base.height == h)
    levels->push_back(std::move(base));
  else
    levels->push_back(ResizeImage(base, w, h));
  for (uint32_t i = 1; i < count; ++i) {
    const ImageLevel& prev = levels->back();
    // Each level is made from the one before it. While both sides are even this is the halving
    // path. Once a side stays at 1 (a 2 x 1 level becoming 1 x 1) the general float path is used.
    levels->push_back(ResizeImage(prev, std::max(1u, prev.width / 2), std::max(1u, prev.height / 2)));
  }
  return ImageError::kNone;
}

}  // namespace plat
