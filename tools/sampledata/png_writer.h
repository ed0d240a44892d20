// PNG writer (with BMP beside it) for test fixtures and the sample pictures.
#pragma once

#include <cstdint>
#include <string>

namespace sampledata {

// `argb` holds width * height texels (0xAARRGGBB), rows top to bottom; empty on failure.
std::string EncodePng(uint32_t width, uint32_t height, const uint32_t* argb);
// 24-bit BMP (alpha dropped).
std::string EncodeBmp(uint32_t width, uint32_t height, const uint32_t* argb);

// Writes bytes to a POSIX path; false when the file cannot be written whole.
bool WriteBytesToFile(const std::string& posixPath, const std::string& bytes);

}  // namespace sampledata
