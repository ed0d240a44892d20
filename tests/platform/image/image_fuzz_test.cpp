/*
 * Builds one 12 by 10 seed picture in several DDS layouts and as PNG, BMP and JPG, adds a
 * hand-made DXT5 file, then passes mutated copies of them to LoadImageLevels through RunMutations.
 * Any mutation that decodes must give at least one level, a top level holding width times height
 * texels and a width within kMaxImageSide. At least one mutation must decode, so the checks cannot
 * pass vacuously.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gfx/image.h"
#include "support/mutate.h"
#include "tools/sampledata/dds_writer.h"
#include "tools/sampledata/png_writer.h"
#include "jpg_fixture.h"

using sampledata::DdsFormat;

TEST(ImageFuzz, ReadersSurviveMutatedFiles) {
  std::vector<uint32_t> px(12 * 10);
  for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
  std::vector<std::string> seeds = {
      sampledata::EncodeDds(12, 10, DdsFormat::kA8R8G8B8, px.data(), 3),
      sampledata::EncodeDds(12, 10, DdsFormat::kR8G8B8, px.data()),
      sampledata::EncodeDds(12, 10, DdsFormat::kR5G6B5, px.data()),
      sampledata::EncodeDds(12, 10, DdsFormat::kDxt1, px.data(), 2),
      sampledata::EncodePng(12, 10, px.data()),
      sampledata::EncodeBmp(12, 10, px.data()),
      EncodeJpgFixture(12, 10, px.data(), 90),
  };
  // DXT5 seed: a DXT1 header with the format swapped and 16-byte blocks.
  std::string dxt5 = seeds[3].substr(0, 128);
  dxt5[84 + 3] = '5';
  // Zeroing byte 28, the mip count, leaves a single level; 12 by 10 rounds up to 3 by 3 four-texel
  // blocks, so 3·3·16 = 144 bytes of block data follow.
  dxt5[28] = 0;
  dxt5 += std::string(3 * 3 * 16, '\x5A');
  seeds.push_back(dxt5);
  int decoded = 0;
  vorn_test::RunMutations(seeds, 20000, 0x1234567u, [&](const std::string& s) {
    std::vector<char> buf(s.begin(), s.end());  // exact size, so overreads are caught
    plat::ImageInfo info;
    std::vector<plat::ImageLevel> levels;
    plat::ImageLoadParams params;
    params.colorKey = 0xFF00FF00u;
    if (plat::LoadImageLevels(buf.data(), buf.size(), params, &info, &levels) == plat::ImageError::kNone) {
      ++decoded;
      ASSERT_FALSE(levels.empty());
      ASSERT_EQ(levels[0].texels.size(), size_t(levels[0].width) * levels[0].height);
      ASSERT_LE(info.width, plat::kMaxImageSide);
    }
  });
  EXPECT_GT(decoded, 0);
}
