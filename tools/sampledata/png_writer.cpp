#include "tools/sampledata/png_writer.h"

#include <cstdio>
#include <vector>

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace sampledata {

namespace {

std::vector<uint8_t> ToRgba(uint32_t w, uint32_t h, const uint32_t* argb, int comp) {
  std::vector<uint8_t> px(size_t(w) * h * comp);
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    uint32_t t = argb[i];
    uint8_t* p = &px[i * comp];
    p[0] = uint8_t(t >> 16);
    p[1] = uint8_t(t >> 8);
    p[2] = uint8_t(t);
    if (comp == 4) p[3] = uint8_t(t >> 24);
  }
  return px;
}

void Append(void* ctx, void* data, int size) {
  static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size_t(size));
}

}  // namespace

std::string EncodePng(uint32_t width, uint32_t height, const uint32_t* argb) {
  std::string out;
  std::vector<uint8_t> px = ToRgba(width, height, argb, 4);
  if (!stbi_write_png_to_func(Append, &out, int(width), int(height), 4, px.data(), int(width * 4)))
    out.clear();
  return out;
}

std::string EncodeBmp(uint32_t width, uint32_t height, const uint32_t* argb) {
  std::string out;
  std::vector<uint8_t> px = ToRgba(width, height, argb, 3);
  if (!stbi_write_bmp_to_func(Append, &out, int(width), int(height), 3, px.data())) out.clear();
  return out;
}

bool WriteBytesToFile(const std::string& posixPath, const std::string& bytes) {
  FILE* f = fopen(posixPath.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = fclose(f) == 0 && ok;
  return ok;
}

}  // namespace sampledata
