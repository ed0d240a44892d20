// DDS writer for test fixtures and the sample pictures: uncompressed 32-, 24- and 16-bit
// texels and DXT1, with an optional box-filtered mip chain.
#pragma once

#include <cstdint>
#include <string>

namespace sampledata {

enum class DdsFormat { kA8R8G8B8, kX8R8G8B8, kR8G8B8, kR5G6B5, kA1R5G5B5, kA4R4G4B4, kDxt1 };

// `argb` holds width * height texels (0xAARRGGBB), rows top to bottom. mipLevels > 1 adds
// that many levels in all (each half the size of the one before, down to 1 x 1 at most).
std::string EncodeDds(uint32_t width, uint32_t height, DdsFormat format, const uint32_t* argb,
                      uint32_t mipLevels = 1);

// One DXT1 block of 16 texels: four colours, or three and transparent when any texel has
// alpha below 128.
void EncodeDxt1Block(const uint32_t texels[16], uint8_t out[8]);

}  // namespace sampledata
