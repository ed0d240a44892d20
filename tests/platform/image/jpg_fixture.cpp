/*
 * Encodes ARGB texels as a JPG in memory with stb_image_write: alpha is dropped, each texel
 * becomes the bytes R, G, B, and the encoder's output is appended to a string that is returned
 * empty if encoding fails.
 */
#include "jpg_fixture.h"

#include <vector>

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

static void Append(void* ctx, void* data, int size) {
  static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size_t(size));
}

std::string EncodeJpgFixture(uint32_t width, uint32_t height, const uint32_t* argb, int quality) {
  std::vector<uint8_t> px(size_t(width) * height * 3);
  for (size_t i = 0; i < size_t(width) * height; ++i) {
    px[i * 3] = uint8_t(argb[i] >> 16);
    px[i * 3 + 1] = uint8_t(argb[i] >> 8);
    px[i * 3 + 2] = uint8_t(argb[i]);
  }
  std::string out;
  if (!stbi_write_jpg_to_func(Append, &out, int(width), int(height), 3, px.data(), quality)) out.clear();
  return out;
}
