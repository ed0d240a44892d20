/*
 * Checks the image decoder against files built by the sample-data writers, the JPG fixture and
 * hand-made DXT blocks. Lossless formats must round-trip exactly, JPG within a small tolerance,
 * and DXT blocks must decode to hand-computed colours. Damaged or lying headers must fail with a
 * specific error and empty outputs, without reading past the buffer. The load tests cover rounding
 * up to power-of-two sizes with a full mip chain, the 1-3-3-1 halving filter and the colour key.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gfx/image.h"
#include "tools/sampledata/dds_writer.h"
#include "tools/sampledata/png_writer.h"
#include "jpg_fixture.h"

using namespace plat;
using sampledata::DdsFormat;

namespace {

// Colours every writer stores exactly: full or empty channels.
const std::vector<uint32_t> kPicture = {
    0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu,
    0xFF000000u, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu,
};

// Stores v little-endian over the four bytes at offset at, so Put32(&s, 12, 9) writes 09 00 00 00
// there; at must not pass the end of s or replace throws.
void Put32(std::string* s, size_t at, uint32_t v) {
  char b[4];
  for (int i = 0; i < 4; ++i) b[i] = char(v >> (8 * i));
  s->replace(at, 4, b, 4);
}

// Encodes an all-black DXT1 picture only to borrow a valid header for w by h, writes fourCC into
// the format field at byte 84, cuts the file to its 128-byte header and appends the caller's block
// bytes verbatim, so the caller must supply every block the size needs.
std::string DxtFile(uint32_t fourCC, uint32_t w, uint32_t h, const std::string& blocks) {
  // Start from a real header and swap in the compressed format.
  std::vector<uint32_t> px(size_t(w) * h, 0xFF000000u);
  std::string s = sampledata::EncodeDds(w, h, DdsFormat::kDxt1, px.data());
  Put32(&s, 84, fourCC);
  s.resize(128);
  return s + blocks;
}

// Each int is truncated to one char, so values 0 to 255 become exactly the bytes listed.
std::string Block(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(char(b));
  return s;
}

}  // namespace

// Each case checks the detected container, the reported pixel format and every texel; cases
// flagged keepsAlpha compare against withAlpha, the rest against the all-opaque kPicture, so a
// format that drops or invents alpha fails.
TEST(ImageDecode, LosslessFormatsRoundTrip) {
  struct Case {
    const char* name;
    std::string bytes;
    ImageFileFormat kind;
    uint32_t format;
    bool keepsAlpha;
  };
  std::vector<uint32_t> withAlpha = kPicture;
  withAlpha[4] = 0x00000000u;  // a transparent texel for the formats that hold alpha
  const Case cases[] = {
      {"dds argb", sampledata::EncodeDds(4, 2, DdsFormat::kA8R8G8B8, withAlpha.data()), ImageFileFormat::kDds, kImageFmtA8R8G8B8, true},
      {"dds xrgb", sampledata::EncodeDds(4, 2, DdsFormat::kX8R8G8B8, kPicture.data()), ImageFileFormat::kDds, kImageFmtX8R8G8B8, false},
      {"dds rgb24", sampledata::EncodeDds(4, 2, DdsFormat::kR8G8B8, kPicture.data()), ImageFileFormat::kDds, kImageFmtR8G8B8, false},
      {"dds 565", sampledata::EncodeDds(4, 2, DdsFormat::kR5G6B5, kPicture.data()), ImageFileFormat::kDds, kImageFmtR5G6B5, false},
      {"dds 1555", sampledata::EncodeDds(4, 2, DdsFormat::kA1R5G5B5, withAlpha.data()), ImageFileFormat::kDds, kImageFmtA1R5G5B5, true},
      {"dds 4444", sampledata::EncodeDds(4, 2, DdsFormat::kA4R4G4B4, withAlpha.data()), ImageFileFormat::kDds, kImageFmtA4R4G4B4, true},
      {"png", sampledata::EncodePng(4, 2, withAlpha.data()), ImageFileFormat::kPng, kImageFmtA8R8G8B8, true},
      {"bmp", sampledata::EncodeBmp(4, 2, kPicture.data()), ImageFileFormat::kBmp, kImageFmtR8G8B8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    EXPECT_EQ(DetectImageFormat(c.bytes.data(), c.bytes.size()), c.kind);
    ImageInfo info;
    ImageLevel level;
    ASSERT_EQ(DecodeImage(c.bytes.data(), c.bytes.size(), &info, &level), ImageError::kNone);
    EXPECT_EQ(info.width, 4u);
    EXPECT_EQ(info.height, 2u);
    EXPECT_EQ(info.format, c.format);
    const std::vector<uint32_t>& want = c.keepsAlpha ? withAlpha : kPicture;
    ASSERT_EQ(level.texels.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(level.texels[i], want[i]) << "texel " << i;
  }
}

// A flat colour at quality 100 must come back within 3 per channel, and alpha must be 0xFF because
// the fixture writes only three channels.
TEST(ImageDecode, JpgDecodesCloseToTheSource) {
  std::vector<uint32_t> px(16 * 16, 0xFF2060C0u);
  std::string jpg = EncodeJpgFixture(16, 16, px.data(), 100);
  ImageInfo info;
  ImageLevel level;
  ASSERT_EQ(DecodeImage(jpg.data(), jpg.size(), &info, &level), ImageError::kNone);
  EXPECT_EQ(info.fileFormat, ImageFileFormat::kJpg);
  for (uint32_t t : level.texels) {
    EXPECT_EQ(t >> 24, 0xFFu);
    EXPECT_NEAR(int(t >> 16 & 255), 0x20, 3);
    EXPECT_NEAR(int(t >> 8 & 255), 0x60, 3);
    EXPECT_NEAR(int(t & 255), 0xC0, 3);
  }
}

// The kind is found from the bytes alone; text with no known signature and a null, zero-length
// buffer both give kUnknownFormat.
TEST(ImageDecode, ContentDecidesTheKindNotTheName) {
  std::string png = sampledata::EncodePng(4, 2, kPicture.data());
  ImageInfo info;
  ASSERT_EQ(ReadImageInfo(png.data(), png.size(), &info), ImageError::kNone);
  EXPECT_EQ(info.fileFormat, ImageFileFormat::kPng);
  const std::string junk = "not a picture at all";
  ImageLevel level;
  EXPECT_EQ(DecodeImage(junk.data(), junk.size(), &info, &level), ImageError::kUnknownFormat);
  EXPECT_EQ(DecodeImage(nullptr, 0, &info, &level), ImageError::kUnknownFormat);
}

TEST(ImageDecode, DxtBlocksGiveTheExpectedColours) {
  struct Case {
    const char* name;
    uint32_t fourCC;
    std::string block;
    uint32_t want[4];  // texels 0..3 of the first row
  };
  // Colour part: c0 red (F800), c1 blue (001F); row 0 indices 0, 1, 2, 3.
  const std::string fourColour = Block({0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4});
  // c0 < c1: the three-colour mode with transparent black at index 3.
  const std::string threeColour = Block({0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4});
  // In four-colour mode index 2 is (2·c0 + c1)/3 and index 3 is (c0 + 2·c1)/3: red 2·255/3 = 170
  // (0xAA) and blue 255/3 = 85 (0x55) give 0xFFAA0055, and 0xFF5500AA the other way; in
  // three-colour mode index 2 is the mean, 127 (0x7F). Each index byte 0xE4 holds 00, 01, 10, 11
  // from its lowest two bits up.
  const Case cases[] = {
      {"dxt1 four colours", kImageFmtDxt1, fourColour, {0xFFFF0000u, 0xFF0000FFu, 0xFFAA0055u, 0xFF5500AAu}},
      {"dxt1 three colours", kImageFmtDxt1, threeColour, {0xFF0000FFu, 0xFFFF0000u, 0xFF7F007Fu, 0x00000000u}},
      // DXT3: explicit 4-bit alpha 0, 5, 10, 15 on row 0; the colour part never has three colours.
      {"dxt3", kImageFmtDxt3, Block({0x50, 0xFA, 0, 0, 0, 0, 0, 0}) + threeColour,
       {0x000000FFu, 0x55FF0000u, 0xAA5500AAu, 0xFFAA0055u}},
      // DXT5, a0 = 255 > a1 = 0: codes 0, 1, 2, 7 on row 0 -> 255, 0, 218, 36.
      {"dxt5 eight alphas", kImageFmtDxt5, Block({255, 0, 0x88, 0x0E, 0, 0, 0, 0}) + fourColour,
       {0xFFFF0000u, 0x000000FFu, 0xDAAA0055u, 0x245500AAu}},
      // DXT5, a0 = 0 <= a1 = 200: codes 2, 5, 6, 7 -> 40, 160, 0, 255.
      {"dxt5 six alphas", kImageFmtDxt5, Block({0, 200, 0xAA, 0x0F, 0, 0, 0, 0}) + fourColour,
       {0x28FF0000u, 0xA00000FFu, 0x00AA0055u, 0xFF5500AAu}},
  };
  // In DXT3 the bytes 0x50, 0xFA give nibbles 0, 5, 10, 15 from the low end, each times 17 for
  // 0x00, 0x55, 0xAA, 0xFF, and the colour part reads blue c0 and red c1 in four-colour mode. In
  // DXT5 with a0 > a1, code 2 is (6·255 + 0)/7 = 218 and code 7 is 255/7 = 36, both rounded down;
  // with a0 <= a1, code 2 is 200/5 = 40, code 5 is 800/5 = 160, and codes 6 and 7 are fixed at 0
  // and 255.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each file is 4 by 4, so its single block is the whole image and texels 0 to 3 are that
    // block's top row.
    std::string file = DxtFile(c.fourCC, 4, 4, c.block);
    ImageInfo info;
    ImageLevel level;
    ASSERT_EQ(DecodeImage(file.data(), file.size(), &info, &level), ImageError::kNone);
    EXPECT_EQ(info.format, c.fourCC);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(level.texels[i], c.want[i]) << "texel " << i;
  }
}

TEST(ImageDecode, DxtEdgeBlocksAreClippedToTheImage) {
  // A 5 x 3 image needs 2 x 1 blocks; the right block's extra columns must not wrap around.
  std::vector<uint32_t> px(5 * 3, 0xFF0000FFu);
  for (int y = 0; y < 3; ++y) px[y * 5 + 4] = 0xFFFF0000u;
  std::string dds = sampledata::EncodeDds(5, 3, DdsFormat::kDxt1, px.data());
  // 5 by 3 rounds up to 2 by 1 blocks of 8 bytes after the 128-byte header; each block holds at
  // most two colours, so DXT1 keeps them exactly and a wrapped column shows up as a wrong texel.
  ASSERT_EQ(dds.size(), 128u + 2 * 8);
  ImageInfo info;
  ImageLevel level;
  ASSERT_EQ(DecodeImage(dds.data(), dds.size(), &info, &level), ImageError::kNone);
  for (size_t i = 0; i < px.size(); ++i) EXPECT_EQ(level.texels[i], px[i]) << i;
}

TEST(ImageDecode, LyingHeadersFailWithoutReadingPastTheData) {
  std::vector<uint32_t> px(8 * 8, 0xFF808080u);
  const std::string argb = sampledata::EncodeDds(8, 8, DdsFormat::kA8R8G8B8, px.data());
  const std::string dxt = sampledata::EncodeDds(8, 8, DdsFormat::kDxt1, px.data());
  const std::string mips = sampledata::EncodeDds(8, 8, DdsFormat::kA8R8G8B8, px.data(), 4);
  struct Case {
    const char* name;
    std::string bytes;
    ImageError want;
  };
  // Takes the string by value, so each case patches its own copy of argb, dxt or mips.
  auto with = [](std::string s, size_t at, uint32_t v) { Put32(&s, at, v); return s; };
  const Case cases[] = {
      {"header cut", argb.substr(0, 100), ImageError::kTruncated},
      {"texels cut by one byte", argb.substr(0, argb.size() - 1), ImageError::kTruncated},
      {"dxt blocks cut", dxt.substr(0, dxt.size() - 8), ImageError::kTruncated},
      {"height larger than the data", with(argb, 12, 9), ImageError::kTruncated},
      {"dxt width larger than the data", with(dxt, 16, 16), ImageError::kTruncated},
      {"last mip level missing", mips.substr(0, mips.size() - 4), ImageError::kTruncated},
      {"more mips than the size allows", with(mips, 28, 5), ImageError::kBadHeader},
      {"zero width", with(argb, 16, 0), ImageError::kBadHeader},
      {"huge width", with(argb, 16, 0x40000000), ImageError::kTooLarge},
      {"header size wrong", with(argb, 4, 100), ImageError::kBadHeader},
      {"unknown four cc", with(dxt, 84, 0x12345678), ImageError::kBadHeader},
      {"12-bit texels", with(argb, 88, 12), ImageError::kBadHeader},
      {"mask beyond 16 bits", with(sampledata::EncodeDds(8, 8, DdsFormat::kR5G6B5, px.data()), 92, 0x10000), ImageError::kBadHeader},
      {"cube map", with(argb, 112, 0x200), ImageError::kBadHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageInfo info;
    ImageLevel level;
    // Copy into an exact-size heap buffer so that any read past it is caught.
    std::vector<char> buf(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(DecodeImage(buf.data(), buf.size(), &info, &level), c.want);
    // A failed decode must leave both outputs reset: no texels and a zero width.
    if (c.want != ImageError::kNone) {
      EXPECT_TRUE(level.texels.empty());
      EXPECT_EQ(info.width, 0u);
    }
  }
  // A mip count that the data cannot hold, set on a single-level file.
  std::string lying = with(with(argb, 8, 0x1007 | 0x20000), 28, 4);
  ImageInfo info;
  // ReadImageInfo produces no texels, yet it still checks the declared levels against the data
  // length.
  EXPECT_EQ(ReadImageInfo(lying.data(), lying.size(), &info), ImageError::kTruncated);
  // A PNG whose header claims a size beyond the limit.
  std::string png = sampledata::EncodePng(4, 2, kPicture.data());
  png[16] = 0x7F;  // width's high byte
  EXPECT_NE(ReadImageInfo(png.data(), png.size(), &info), ImageError::kNone);
  // A JPG Huffman table that lists more than 256 codes.
  std::vector<uint32_t> grey(8 * 8, 0xFF808080u);
  std::string jpg = EncodeJpgFixture(8, 8, grey.data(), 90);
  size_t dht = jpg.find("\xFF\xC4");
  ASSERT_NE(dht, std::string::npos);
  // dht + 5 skips the two marker bytes, the two length bytes and the table class byte, landing on
  // the sixteen per-length code counts; sixteen counts of 32 claim 512 codes.
  for (int k = 0; k < 16; ++k) jpg[dht + 5 + k] = char(0x20);
  ImageLevel level;
  EXPECT_EQ(DecodeImage(jpg.data(), jpg.size(), &info, &level), ImageError::kBadHeader);
}

TEST(ImageLoad, SizeRoundsUpToPowersOfTwoWithAFullChain) {
  std::vector<uint32_t> px(100 * 60);
  for (uint32_t y = 0; y < 60; ++y)
    for (uint32_t x = 0; x < 100; ++x) px[y * 100 + x] = x < 50 ? 0xFFFF0000u : 0xFF0000FFu;
  std::string png = sampledata::EncodePng(100, 60, px.data());
  ImageInfo info;
  std::vector<ImageLevel> levels;
  // 100 by 60 rounds up to 128 by 64, and each level halves both sides, a side staying at 1 once
  // it reaches 1, which makes eight levels; info keeps the source size.
  ASSERT_EQ(LoadImageLevels(png.data(), png.size(), ImageLoadParams(), &info, &levels), ImageError::kNone);
  EXPECT_EQ(info.width, 100u);
  EXPECT_EQ(info.height, 60u);
  ASSERT_EQ(levels.size(), 8u);  // 128x64 down to 1x1
  const uint32_t sizes[8][2] = {{128, 64}, {64, 32}, {32, 16}, {16, 8}, {8, 4}, {4, 2}, {2, 1}, {1, 1}};
  for (size_t i = 0; i < levels.size(); ++i) {
    EXPECT_EQ(levels[i].width, sizes[i][0]);
    EXPECT_EQ(levels[i].height, sizes[i][1]);
    EXPECT_EQ(levels[i].texels.size(), size_t(sizes[i][0]) * sizes[i][1]);
  }
  // The whole picture is stretched over the whole texture: the halves stay halves.
  const ImageLevel& top = levels[0];
  // 100 columns stretched over 128 put the red-blue edge, source column 50, near texel 64, so
  // texel 62 is still red and 65 already blue.
  EXPECT_EQ(top.texels[0], 0xFFFF0000u);
  EXPECT_EQ(top.texels[62], 0xFFFF0000u);
  EXPECT_EQ(top.texels[65], 0xFF0000FFu);
  EXPECT_EQ(top.texels[63 * 128 + 127], 0xFF0000FFu);
  // The last level is the mean of the two halves.
  uint32_t last = levels.back().texels[0];
  EXPECT_NEAR(int(last >> 16 & 255), 128, 2);
  EXPECT_NEAR(int(last & 255), 128, 2);
  EXPECT_EQ(last >> 24, 0xFFu);
}

// Each mip level weighs its sources 1, 3, 3, 1 (over 8) along each side, the outer ones mirrored
// at the edges, and rounds half up; full-range channels must not spill into their neighbours.
TEST(ImageLoad, HalvingWeighsOneThreeThreeOneAndRoundsPerChannel) {
  ImageLevel src;
  src.width = 4;
  src.height = 2;
  // Blue 255, 0, 0, 0; green 255 throughout; red 0, 80, 160, 255; alpha 255; both rows alike.
  const uint32_t row[4] = {0xFF00FFFFu, 0xFF50FF00u, 0xFFA0FF00u, 0xFFFFFF00u};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) src.texels.push_back(row[x]);
  // Output texel 0 reads source columns -1 to 2 and texel 1 columns 1 to 4, with -1 read as 0 and
  // 4 as 3; 197.5 rounds to 198 (0xC6), 127.5 to 128 (0x80), and green stays 0xFF.
  ImageLevel half = ResizeImage(src, 2, 1);
  ASSERT_EQ(half.texels.size(), 2u);
  // Red (0 + 0 + 240 + 160) / 8 = 50 and (80 + 480 + 765 + 255) / 8 = 197.5; blue 1020 / 8 = 127.5.
  EXPECT_EQ(half.texels[0], 0xFF32FF80u);
  EXPECT_EQ(half.texels[1], 0xFFC6FF00u);
  // Vertically the same weights: a 1 x 4 column halves like the row.
  ImageLevel col;
  col.width = 2;
  col.height = 4;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 2; ++x) col.texels.push_back(row[y]);
  // Both columns are alike, so only the vertical filter changes values and the 2 by 4 block halves
  // to the same two texels as the row.
  ImageLevel colHalf = ResizeImage(col, 1, 2);
  ASSERT_EQ(colHalf.texels.size(), 2u);
  EXPECT_EQ(colHalf.texels[0], 0xFF32FF80u);
  EXPECT_EQ(colHalf.texels[1], 0xFFC6FF00u);
}

TEST(ImageLoad, ColourKeyMakesOpaqueGreenTransparentBlack) {
  std::vector<uint32_t> px = {0xFF00FF00u, 0xFF00FE00u, 0x8000FF00u, 0xFFFF0000u,
                              0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u};
  ImageLoadParams params;
  params.colorKey = 0xFF00FF00u;
  params.mipLevels = 1;
  // Only texels equal to the key become 0; near green and half-transparent green are checked only
  // for A8R8G8B8, since 565 holds neither alpha nor the lowest two green bits. mipLevels = 1 keeps
  // a single level.
  for (DdsFormat f : {DdsFormat::kA8R8G8B8, DdsFormat::kR5G6B5}) {
    std::string dds = sampledata::EncodeDds(4, 2, f, px.data());
    ImageInfo info;
    std::vector<ImageLevel> levels;
    ASSERT_EQ(LoadImageLevels(dds.data(), dds.size(), params, &info, &levels), ImageError::kNone);
    ASSERT_EQ(levels.size(), 1u);
    const std::vector<uint32_t>& t = levels[0].texels;
    EXPECT_EQ(t[0], 0u);
    EXPECT_EQ(t[7], 0u);
    if (f == DdsFormat::kA8R8G8B8) {
      EXPECT_EQ(t[1], 0xFF00FE00u);  // near green stays
      EXPECT_EQ(t[2], 0x8000FF00u);  // half-transparent green stays
    }
    EXPECT_EQ(t[3], 0xFFFF0000u);
  }
}
