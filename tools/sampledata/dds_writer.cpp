#include "tools/sampledata/dds_writer.h"

#include <algorithm>
#include <vector>

namespace sampledata {

namespace {

void Put32(std::string* s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s->push_back(char(v >> (8 * i)));
}

uint16_t To565(uint32_t c) {
  return uint16_t(((c >> 19) & 31) << 11 | ((c >> 10) & 63) << 5 | ((c >> 3) & 31));
}

uint32_t From565(uint16_t c) {
  uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  return ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
}

int Dist(uint32_t a, uint32_t b) {
  int d = 0;
  for (int s = 0; s < 24; s += 8) {
    int x = int(a >> s & 255) - int(b >> s & 255);
    d += x * x;
  }
  return d;
}

int Luma(uint32_t c) { return int(c >> 16 & 255) * 3 + int(c >> 8 & 255) * 6 + int(c & 255); }

std::vector<uint32_t> HalfSize(const std::vector<uint32_t>& src, uint32_t w, uint32_t h) {
  uint32_t nw = std::max(1u, w / 2), nh = std::max(1u, h / 2);
  std::vector<uint32_t> out(size_t(nw) * nh);
  for (uint32_t y = 0; y < nh; ++y)
    for (uint32_t x = 0; x < nw; ++x) {
      uint32_t sum[4] = {0, 0, 0, 0}, n = 0;
      for (uint32_t dy = 0; dy < 2; ++dy)
        for (uint32_t dx = 0; dx < 2; ++dx) {
          uint32_t sx = std::min(w - 1, x * 2 + dx), sy = std::min(h - 1, y * 2 + dy);
          uint32_t t = src[size_t(sy) * w + sx];
          for (int c = 0; c < 4; ++c) sum[c] += t >> (8 * c) & 255;
          ++n;
        }
      uint32_t t = 0;
      for (int c = 0; c < 4; ++c) t |= ((sum[c] + n / 2) / n) << (8 * c);
      out[size_t(y) * nw + x] = t;
    }
  return out;
}

void WriteLevel(std::string* s, DdsFormat f, uint32_t w, uint32_t h, const std::vector<uint32_t>& px) {
  if (f == DdsFormat::kDxt1) {
    for (uint32_t by = 0; by < (h + 3) / 4; ++by)
      for (uint32_t bx = 0; bx < (w + 3) / 4; ++bx) {
        uint32_t blk[16];
        for (uint32_t i = 0; i < 16; ++i) {
          uint32_t x = std::min(w - 1, bx * 4 + i % 4), y = std::min(h - 1, by * 4 + i / 4);
          blk[i] = px[size_t(y) * w + x];
        }
        uint8_t out[8];
        EncodeDxt1Block(blk, out);
        s->append(reinterpret_cast<char*>(out), 8);
      }
    return;
  }
  for (uint32_t t : px) {
    uint32_t a = t >> 24, r = t >> 16 & 255, g = t >> 8 & 255, b = t & 255;
    switch (f) {
      case DdsFormat::kA8R8G8B8: Put32(s, t); break;
      case DdsFormat::kX8R8G8B8: Put32(s, t | 0xFF000000u); break;
      case DdsFormat::kR8G8B8:
        s->push_back(char(b)); s->push_back(char(g)); s->push_back(char(r));
        break;
      case DdsFormat::kR5G6B5: {
        uint16_t v = To565(t);
        s->push_back(char(v)); s->push_back(char(v >> 8));
        break;
      }
      case DdsFormat::kA1R5G5B5: {
        uint16_t v = uint16_t((a >= 128) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
        s->push_back(char(v)); s->push_back(char(v >> 8));
        break;
      }
      case DdsFormat::kA4R4G4B4: {
        uint16_t v = uint16_t((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
        s->push_back(char(v)); s->push_back(char(v >> 8));
        break;
      }
      case DdsFormat::kDxt1: break;
    }
  }
}

}  // namespace

void EncodeDxt1Block(const uint32_t texels[16], uint8_t out[8]) {
  bool transparent = false;
  int lo = -1, hi = -1;
  for (int i = 0; i < 16; ++i) {
    if ((texels[i] >> 24) < 128) {
      transparent = true;
      continue;
    }
    if (lo < 0 || Luma(texels[i]) < Luma(texels[lo])) lo = i;
    if (hi < 0 || Luma(texels[i]) > Luma(texels[hi])) hi = i;
  }
  uint16_t cHi = lo < 0 ? 0 : To565(texels[hi]), cLo = lo < 0 ? 0 : To565(texels[lo]);
  uint16_t c0, c1;
  uint32_t pal[4];
  if (transparent) {  // three colours: c0 <= c1, index 3 is transparent
    c0 = std::min(cHi, cLo);
    c1 = std::max(cHi, cLo);
    pal[0] = From565(c0);
    pal[1] = From565(c1);
    uint32_t mid = 0;
    for (int s = 0; s < 24; s += 8) mid |= (((pal[0] >> s & 255) + (pal[1] >> s & 255)) / 2) << s;
    pal[2] = mid;
  } else {
    c0 = std::max(cHi, cLo);
    c1 = std::min(cHi, cLo);
    pal[0] = From565(c0);
    pal[1] = From565(c1);
    pal[2] = pal[3] = 0;
    for (int s = 0; s < 24; s += 8) {
      pal[2] |= ((2 * (pal[0] >> s & 255) + (pal[1] >> s & 255)) / 3) << s;
      pal[3] |= (((pal[0] >> s & 255) + 2 * (pal[1] >> s & 255)) / 3) << s;
    }
  }
  uint32_t idx = 0;
  for (int i = 0; i < 16; ++i) {
    uint32_t best = 0;
    if (transparent && (texels[i] >> 24) < 128) {
      best = 3;
    } else {
      int colours = transparent ? 3 : (c0 == c1 ? 1 : 4);
      int bestD = 1 << 30;
      for (int k = 0; k < colours; ++k) {
        int d = Dist(texels[i] & 0xFFFFFF, pal[k]);
        if (d < bestD) {
          bestD = d;
          best = uint32_t(k);
        }
      }
    }
    idx |= best << (2 * i);
  }
  out[0] = uint8_t(c0);
  out[1] = uint8_t(c0 >> 8);
  out[2] = uint8_t(c1);
  out[3] = uint8_t(c1 >> 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(idx >> (8 * i));
}

std::string EncodeDds(uint32_t width, uint32_t height, DdsFormat format, const uint32_t* argb,
                      uint32_t mipLevels) {
  if (width == 0 || height == 0 || !argb) return std::string();
  uint32_t full = 1;
  for (uint32_t m = std::max(width, height); m > 1; m >>= 1) ++full;
  mipLevels = std::clamp(mipLevels, 1u, full);
  uint32_t bits = 32, pfFlags = 0x40, fourCC = 0, mask[4] = {0xFF0000, 0xFF00, 0xFF, 0};
  switch (format) {
    case DdsFormat::kA8R8G8B8: mask[3] = 0xFF000000u; pfFlags |= 1; break;
    case DdsFormat::kX8R8G8B8: break;
    case DdsFormat::kR8G8B8: bits = 24; break;
    case DdsFormat::kR5G6B5: bits = 16; mask[0] = 0xF800; mask[1] = 0x7E0; mask[2] = 0x1F; break;
    case DdsFormat::kA1R5G5B5:
      bits = 16; mask[0] = 0x7C00; mask[1] = 0x3E0; mask[2] = 0x1F; mask[3] = 0x8000; pfFlags |= 1;
      break;
    case DdsFormat::kA4R4G4B4:
      bits = 16; mask[0] = 0xF00; mask[1] = 0xF0; mask[2] = 0xF; mask[3] = 0xF000; pfFlags |= 1;
      break;
    case DdsFormat::kDxt1:
      bits = 0; pfFlags = 0x4; fourCC = 0x31545844; mask[0] = mask[1] = mask[2] = 0;
      break;
  }
  std::string s = "DDS ";
  uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000;  // caps, height, width, pixel format
  flags |= format == DdsFormat::kDxt1 ? 0x80000 : 0x8;  // linear size or pitch
  if (mipLevels > 1) flags |= 0x20000;
  uint32_t pitch = format == DdsFormat::kDxt1 ? std::max(1u, (width + 3) / 4) * std::max(1u, (height + 3) / 4) * 8
                                              : width * (bits / 8);
  Put32(&s, 124);
  Put32(&s, flags);
  Put32(&s, height);
  Put32(&s, width);
  Put32(&s, pitch);
  Put32(&s, 0);
  Put32(&s, mipLevels > 1 ? mipLevels : 0);
  for (int i = 0; i < 11; ++i) Put32(&s, 0);
  Put32(&s, 32);
  Put32(&s, pfFlags);
  Put32(&s, fourCC);
  Put32(&s, bits);
  for (uint32_t m : mask) Put32(&s, m);
  Put32(&s, 0x1000 | (mipLevels > 1 ? 0x400008 : 0));  // texture (+ complex, mipmap)
  for (int i = 0; i < 4; ++i) Put32(&s, 0);
  std::vector<uint32_t> px(argb, argb + size_t(width) * height);
  uint32_t w = width, h = height;
  for (uint32_t level = 0; level < mipLevels; ++level) {
    WriteLevel(&s, format, w, h, px);
    if (level + 1 < mipLevels) {
      px = HalfSize(px, w, h);
      w = std::max(1u, w / 2);
      h = std::max(1u, h / 2);
    }
  }
  return s;
}

}  // namespace sampledata
