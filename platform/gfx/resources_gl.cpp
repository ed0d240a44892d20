// Textures, render targets, vertex and index buffers, and reading pixels back.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "platform/gfx/gl_internal.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace plat {
namespace gfx {

// In device_gl.cpp.
Texture* CurrentTargetForResources();
void ForgetTexture(Texture* tex);
void ForgetBuffers(VertexBuffer* vb, IndexBuffer* ib);
uint32_t BackBufferHeightForResources();

namespace {

// Registries of live objects. Release, lock and copy calls check membership first, so a pointer
// that is not registered here is ignored.
std::set<Texture*> g_textures;
std::set<VertexBuffer*> g_vertexBuffers;
std::set<IndexBuffer*> g_indexBuffers;

// The size shifted down by the level, floored at 1: 100 at level 3 gives 12, and at level 7 gives
// 1.
uint32_t LevelDim(uint32_t size, uint32_t level) { return std::max(1u, size >> level); }

// Counts levels until both sides reach 1; for example, 256x64 gives 9 levels (256 down to 1 along
// the longer side).
uint32_t FullChain(uint32_t w, uint32_t h) {
  uint32_t n = 1;
  while (w > 1 || h > 1) {
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
    ++n;
  }
  return n;
}

// DXT2 and DXT3 share one GL format; DXT4, DXT5 and anything else fall to DXT5.
GLenum DxtInternal(uint32_t format) {
  switch (format) {
    case kFmtDxt1: return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    case kFmtDxt2:
    case kFmtDxt3: return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    default: return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
  }
}

// Bytes per 4x4 block.
uint32_t DxtBlockBytes(uint32_t format) { return format == kFmtDxt1 ? 8 : 16; }

// Formats whose alpha is forced to one by a swizzle when the texture is made.
bool HasNoAlpha(uint32_t format) {
  return format == kFmtX8R8G8B8 || format == kFmtX8B8G8R8 || format == kFmtR8G8B8 ||
         format == kFmtR5G6B5 || format == kFmtX1R5G5B5 || format == kFmtX4R4G4B4 || format == kFmtL8;
}

// Scales with rounding, so the top value maps to 255: for 5 bits, 31 gives 255 and 16 gives
// (4080+15)/31 = 132.
uint8_t Expand(uint32_t v, int bits) {
  uint32_t max = (1u << bits) - 1;
  return uint8_t((v * 255 + max / 2) / max);
}

// The inverse with rounding: 255 gives 31 for 5 bits, and 128 gives (3968+127)/255 = 16.
uint32_t Shrink(uint8_t v, int bits) {
  uint32_t max = (1u << bits) - 1;
  return (uint32_t(v) * max + 127) / 255;
}

void UploadLevel(Texture* t, uint32_t level, const uint8_t* data, uint32_t pitch) {
  uint32_t w = LevelDim(t->width, level), h = LevelDim(t->height, level);
  glBindTexture(GL_TEXTURE_2D, t->gl);
  if (IsDxt(t->format)) {
    // Compressed data runs in block rows. A pitch of 0 means tightly packed; any other pitch is
    // repacked into a packed copy first.
    uint32_t bw = (w + 3) / 4, bh = (h + 3) / 4, rowBytes = bw * DxtBlockBytes(t->format);
    std::vector<uint8_t> packed;
    const uint8_t* src = data;
    if (pitch && pitch != rowBytes) {
      packed.resize(size_t(rowBytes) * bh);
      for (uint32_t r = 0; r < bh; ++r) std::memcpy(&packed[r * rowBytes], data + size_t(r) * pitch, rowBytes);
      src = packed.data();
    }
    glCompressedTexSubImage2D(GL_TEXTURE_2D, GLint(level), 0, 0, GLsizei(w), GLsizei(h),
                              DxtInternal(t->format), GLsizei(rowBytes * bh), src);
  } else if ((t->format == kFmtA8R8G8B8 || t->format == kFmtA8B8G8R8) && pitch % 4 == 0) {
    // Formats GL reads as they stand: no converted copy of the picture (every picture of a
    // scene's start passes here).
    if (pitch && pitch != w * 4) glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(pitch / 4));
    glTexSubImage2D(GL_TEXTURE_2D, GLint(level), 0, 0, GLsizei(w), GLsizei(h),
                    t->format == kFmtA8R8G8B8 ? GL_BGRA : GL_RGBA, GL_UNSIGNED_BYTE, data);
    // Reset so that later uploads are not read with this row length.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  } else {
    // Every other format is converted row by row into a packed RGBA copy; a pitch of 0 means
    // tightly packed.
    uint32_t bpp = FormatBytes(t->format);
    if (!pitch) pitch = w * bpp;
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (uint32_t r = 0; r < h; ++r)
      ConvertToRgba(t->format, data + size_t(r) * pitch, w, &rgba[size_t(r) * w * 4]);
    glTexSubImage2D(GL_TEXTURE_2D, GLint(level), 0, 0, GLsizei(w), GLsizei(h), GL_RGBA,
                    GL_UNSIGNED_BYTE, rgba.data());
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  // Every function here that binds GL objects directly ends with ForgetGlBindings.
  ForgetGlBindings();
  CheckGl("texture upload");
}

}  // namespace

// ---- formats ------------------------------------------------------------------------------

uint32_t FormatBytes(uint32_t f) {
  // Returns 0 for DXT and unknown formats, and MakeTexture treats 0 on a non-DXT format as
  // unsupported.
  switch (f) {
    case kFmtA8R8G8B8:
    case kFmtX8R8G8B8:
    case kFmtA8B8G8R8:
    case kFmtX8B8G8R8: return 4;
    case kFmtR8G8B8: return 3;
    case kFmtR5G6B5:
    case kFmtX1R5G5B5:
    case kFmtA1R5G5B5:
    case kFmtA4R4G4B4:
    case kFmtX4R4G4B4:
    case kFmtA8L8: return 2;
    case kFmtA8:
    case kFmtL8: return 1;
    default: return 0;
  }
}

bool IsDxt(uint32_t f) {
  return f == kFmtDxt1 || f == kFmtDxt2 || f == kFmtDxt3 || f == kFmtDxt4 || f == kFmtDxt5;
}

// Region updates and the formats GL cannot read as they stand pass through here: one loop per
// format, the 32-bit ones a word at a time.
void ConvertToRgba(uint32_t f, const uint8_t* s, uint32_t count, uint8_t* d) {
  // memcpy reads the word without needing aligned input.
  auto word = [](const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  };
  auto put = [](uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); };
  auto v16 = [](const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; };
  // Bytes B, G, R, A (or X) in memory become R, G, B, A.
  auto swapRb = [](uint32_t v) { return (v & 0xFF00FF00u) | (v >> 16 & 0xFFu) | (v & 0xFFu) << 16; };
  uint8_t* end = d + size_t(count) * 4;
  switch (f) {
    case kFmtA8R8G8B8:
      // On a little-endian host, bytes 10 20 30 40 (B, G, R, A) load as 0x40302010, swap to
      // 0x40102030 and store as 30 20 10 40, which is R, G, B, A.
      for (; d != end; d += 4, s += 4) put(d, swapRb(word(s)));
      break;
    case kFmtX8R8G8B8:
      for (; d != end; d += 4, s += 4) put(d, swapRb(word(s)) | 0xFF000000u);
      break;
    case kFmtA8B8G8R8:
      std::memcpy(d, s, size_t(count) * 4);
      break;
    case kFmtX8B8G8R8:
      // Only the X byte is replaced, with 255.
      for (; d != end; d += 4, s += 4) put(d, word(s) | 0xFF000000u);
      break;
    case kFmtR8G8B8:
      for (; d != end; d += 4, s += 3) {
        d[0] = s[2]; d[1] = s[1]; d[2] = s[0]; d[3] = 255;
      }
      break;
    case kFmtR5G6B5:
      for (; d != end; d += 4, s += 2) {
        uint32_t v = v16(s);
        // Red is in the top 5 bits, green in the middle 6 and blue in the low 5.
        d[0] = Expand(v >> 11, 5); d[1] = Expand((v >> 5) & 63, 6); d[2] = Expand(v & 31, 5); d[3] = 255;
      }
      break;
    case kFmtX1R5G5B5:
    case kFmtA1R5G5B5:
      for (; d != end; d += 4, s += 2) {
        uint32_t v = v16(s);
        d[0] = Expand((v >> 10) & 31, 5); d[1] = Expand((v >> 5) & 31, 5); d[2] = Expand(v & 31, 5);
        // The top bit is all-or-nothing alpha; X1R5G5B5 ignores it.
        d[3] = f == kFmtA1R5G5B5 ? ((v & 0x8000) ? 255 : 0) : 255;
      }
      break;
    case kFmtA4R4G4B4:
    case kFmtX4R4G4B4:
      for (; d != end; d += 4, s += 2) {
        uint32_t v = v16(s);
        d[0] = Expand((v >> 8) & 15, 4); d[1] = Expand((v >> 4) & 15, 4); d[2] = Expand(v & 15, 4);
        d[3] = f == kFmtA4R4G4B4 ? Expand(v >> 12, 4) : 255;
      }
      break;
    case kFmtA8L8:
      for (; d != end; d += 4, s += 2) {
        // The low byte is luminance and the high byte is alpha.
        d[0] = d[1] = d[2] = s[0]; d[3] = s[1];
      }
      break;
    case kFmtA8:
      for (; d != end; d += 4, ++s) {
        // Black with alpha, matching the swizzle that MakeTexture sets for A8.
        d[0] = d[1] = d[2] = 0; d[3] = s[0];
      }
      break;
    case kFmtL8:
      for (; d != end; d += 4, ++s) {
        d[0] = d[1] = d[2] = s[0]; d[3] = 255;
      }
      break;
    default:
      // Unknown formats give transparent black.
      std::memset(d, 0, size_t(count) * 4);
      break;
  }
}

// The reverse of ConvertToRgba. The 32-, 24- and 8-bit formats write their bytes in their own
// case. The 16-bit formats build v16, which the tail writes low byte first. An unknown format
// writes nothing and does not advance d.
void ConvertFromRgba(uint32_t f, const uint8_t* s, uint32_t count, uint8_t* d) {
  for (uint32_t i = 0; i < count; ++i, s += 4) {
    uint32_t v16 = 0;
    switch (f) {
      case kFmtA8R8G8B8:
      // X8R8G8B8 keeps the source alpha in its X byte.
      case kFmtX8R8G8B8: d[0] = s[2]; d[1] = s[1]; d[2] = s[0]; d[3] = s[3]; d += 4; break;
      case kFmtA8B8G8R8:
      case kFmtX8B8G8R8: std::memcpy(d, s, 4); d += 4; break;
      case kFmtR8G8B8: d[0] = s[2]; d[1] = s[1]; d[2] = s[0]; d += 3; break;
      case kFmtR5G6B5: v16 = Shrink(s[0], 5) << 11 | Shrink(s[1], 6) << 5 | Shrink(s[2], 5); break;
      case kFmtX1R5G5B5:
      case kFmtA1R5G5B5:
        // Alpha of 128 or more sets the one-bit alpha.
        v16 = (s[3] >= 128 ? 0x8000u : 0) | Shrink(s[0], 5) << 10 | Shrink(s[1], 5) << 5 | Shrink(s[2], 5);
        break;
      case kFmtA4R4G4B4:
      case kFmtX4R4G4B4:
        v16 = Shrink(s[3], 4) << 12 | Shrink(s[0], 4) << 8 | Shrink(s[1], 4) << 4 | Shrink(s[2], 4);
        break;
      case kFmtA8L8: d[0] = s[0]; d[1] = s[3]; d += 2; break;
      case kFmtA8: d[0] = s[3]; d += 1; break;
      // L8 takes the red channel as luminance, and A8L8 does the same above.
      case kFmtL8: d[0] = s[0]; d += 1; break;
      default: break;
    }
    if (FormatBytes(f) == 2 && f != kFmtA8L8) {
      d[0] = uint8_t(v16);
      d[1] = uint8_t(v16 >> 8);
      d += 2;
    }
  }
}

// ---- textures -----------------------------------------------------------------------------

namespace {

// A texture whose levels start as `pictures` (A8R8G8B8, tightly packed, one per level) or,
// without them, as zeros.
Texture* MakeTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                     uint32_t pool, const ImageLevel* pictures) {
  // Sizes run from 1 to 8192 on each side, and the device must be ready.
  if (!Ready() || width == 0 || height == 0 || width > 8192 || height > 8192) return nullptr;
  bool rt = (usage & kUsageRenderTarget) != 0;
  // Render targets must be in the default pool and use one of the two 32-bit colour formats.
  if (rt && pool != kPoolDefault) return nullptr;
  if (rt && format != kFmtA8R8G8B8 && format != kFmtX8R8G8B8) return nullptr;
  if (!IsDxt(format) && FormatBytes(format) == 0) return nullptr;
  uint32_t chain = FullChain(width, height);
  // A levels value of 0, or more than the full chain, means the full chain.
  if (levels == 0 || levels > chain) levels = chain;
  if (rt) levels = 1;
  // Without pictures every level starts from zeros taken from one block, the size of the first
  // level. A loaded picture goes to GL as its level is made: a sheet's chain is tens of
  // megabytes, and making it of zeros and then writing it over was much of a scene's start.
  size_t firstBytes = IsDxt(format) ? size_t((width + 3) / 4) * ((height + 3) / 4) * DxtBlockBytes(format)
                                    : size_t(width) * height * 4;
  std::unique_ptr<void, decltype(&std::free)> zero(pictures ? nullptr : std::calloc(firstBytes, 1), &std::free);
  // An allocation failure returns before any GL object exists.
  if (!pictures && !zero) return nullptr;
  auto* t = new Texture;
  t->width = width;
  t->height = height;
  t->levels = levels;
  t->usage = usage;
  t->format = format;
  t->pool = pool;
  glGenTextures(1, &t->gl);
  glBindTexture(GL_TEXTURE_2D, t->gl);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
  if (HasNoAlpha(format)) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
  if (format == kFmtA8) {
    // Alpha-only textures read as black with alpha, as the original platform gives them.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ZERO);
  }
  for (uint32_t l = 0; l < levels; ++l) {
    uint32_t w = LevelDim(width, l), h = LevelDim(height, l);
    if (IsDxt(format)) {
      uint32_t bytes = ((w + 3) / 4) * ((h + 3) / 4) * DxtBlockBytes(format);
      glCompressedTexImage2D(GL_TEXTURE_2D, GLint(l), DxtInternal(format), GLsizei(w), GLsizei(h), 0,
                             GLsizei(bytes), zero.get());
    } else if (pictures) {
      // The picture texels are packed A8R8G8B8, so GL reads them as BGRA bytes.
      glTexImage2D(GL_TEXTURE_2D, GLint(l), GL_RGBA8, GLsizei(w), GLsizei(h), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                   pictures[l].texels.data());
    } else {
      glTexImage2D(GL_TEXTURE_2D, GLint(l), GL_RGBA8, GLsizei(w), GLsizei(h), 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, zero.get());
    }
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  ForgetGlBindings();
  if (rt) {
    // The framebuffer uses level 0 as colour and a depth-stencil renderbuffer of the same size.
    glGenFramebuffers(1, &t->fbo);
    glGenRenderbuffers(1, &t->depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, t->depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(width), GLsizei(height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->gl, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t->depthStencil);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The framebuffer of the current target is bound again, so making a texture does not change
    // where drawing goes.
    glBindFramebuffer(GL_FRAMEBUFFER, TargetFramebuffer(CurrentTargetForResources()));
    // An incomplete framebuffer frees everything and returns null; the texture is never
    // registered.
    if (!complete) {
      glDeleteFramebuffers(1, &t->fbo);
      glDeleteRenderbuffers(1, &t->depthStencil);
      glDeleteTextures(1, &t->gl);
      delete t;
      return nullptr;
    }
  }
  CheckGl("CreateTexture");
  // The texture is registered only once every check has passed.
  g_textures.insert(t);
  return t;
}

}  // namespace

Texture* CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                       uint32_t format, uint32_t pool) {
  return MakeTexture(width, height, levels, usage, format, pool, nullptr);
}

Texture* CreateTextureFromLevels(const std::vector<ImageLevel>& levels, uint32_t pool) {
  if (levels.empty()) return nullptr;
  const uint32_t width = levels[0].width, height = levels[0].height;
  // Each level must match the chain exactly: for 256x64, level 2 must be 64x16 with 1024 texels.
  if (width == 0 || height == 0 || levels.size() > FullChain(width, height)) return nullptr;
  for (size_t l = 0; l < levels.size(); ++l) {
    const ImageLevel& level = levels[l];
    if (level.width != LevelDim(width, uint32_t(l)) || level.height != LevelDim(height, uint32_t(l)) ||
        level.texels.size() != size_t(level.width) * level.height)
      return nullptr;
  }
  return MakeTexture(width, height, uint32_t(levels.size()), 0, kFmtA8R8G8B8, pool, levels.data());
}

void ReleaseTexture(Texture* t) {
  // Unregistered or already released pointers are ignored. The device and the effects drop the
  // texture before it is freed.
  if (!t || !g_textures.count(t)) return;
  ForgetTexture(t);
  ForgetTextureInEffects(t);
  // Without a ready device only the record is freed, and no GL call is made.
  if (Ready()) {
    if (t->fbo) glDeleteFramebuffers(1, &t->fbo);
    if (t->depthStencil) glDeleteRenderbuffers(1, &t->depthStencil);
    glDeleteTextures(1, &t->gl);
    ForgetGlBindings();
  }
  g_textures.erase(t);
  delete t;
}

uint32_t TextureLevelCount(const Texture* t) { return t ? t->levels : 0; }

bool TextureLevelSize(const Texture* t, uint32_t level, uint32_t* w, uint32_t* h) {
  if (!t || level >= t->levels) return false;
  if (w) *w = LevelDim(t->width, level);
  if (h) *h = LevelDim(t->height, level);
  return true;
}

uint32_t TextureFormat(const Texture* t) { return t ? t->format : 0; }
uint32_t TextureUsage(const Texture* t) { return t ? t->usage : 0; }
uint32_t TexturePool(const Texture* t) { return t ? t->pool : 0; }
uint32_t TextureGlName(const Texture* t) { return t ? t->gl : 0; }

// Pitch is per row, or per block row for DXT. For 10x6 DXT1 that is 3 blocks × 8 = 24 bytes and 2
// rows, so 48; 10x6 R5G6B5 gives a pitch of 20 and 120 bytes.
uint32_t TextureLevelBytes(const Texture* t, uint32_t level, uint32_t* pitch) {
  if (!t || level >= t->levels) return 0;
  uint32_t w = LevelDim(t->width, level), h = LevelDim(t->height, level);
  uint32_t p, rows;
  if (IsDxt(t->format)) {
    p = ((w + 3) / 4) * DxtBlockBytes(t->format);
    rows = (h + 3) / 4;
  } else {
    p = w * FormatBytes(t->format);
    rows = h;
  }
  if (pitch) *pitch = p;
  return p * rows;
}

bool LockTexture(Texture* t, uint32_t level, LockedRect* out, const Rect* rect, uint32_t) {
  // One lock per texture at a time; render targets cannot be locked.
  if (!t || !out || level >= t->levels || t->lockedLevel >= 0 || (t->usage & kUsageRenderTarget))
    return false;
  uint32_t pitch = 0;
  uint32_t bytes = TextureLevelBytes(t, level, &pitch);
  // The shadow copies are kept per level in the texture's own format and live between locks.
  if (t->shadow.size() < t->levels) t->shadow.resize(t->levels);
  auto& s = t->shadow[level];
  // A size mismatch happens only on the first lock of a level; later locks reuse the shadow, which
  // UpdateTextureLevel keeps current.
  if (s.size() != bytes) {
    // The first lock starts from what the level holds, so that texels outside the locked
    // rectangle survive the upload at unlock.
    s.assign(bytes, 0);
    if (Ready()) {
      glBindTexture(GL_TEXTURE_2D, t->gl);
      if (IsDxt(t->format)) {
        glGetCompressedTexImage(GL_TEXTURE_2D, GLint(level), s.data());
      } else {
        uint32_t lw = LevelDim(t->width, level), lh = LevelDim(t->height, level);
        std::vector<uint8_t> rgba(size_t(lw) * lh * 4);
        glGetTexImage(GL_TEXTURE_2D, GLint(level), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        ConvertFromRgba(t->format, rgba.data(), lw * lh, s.data());
      }
      glBindTexture(GL_TEXTURE_2D, 0);
      ForgetGlBindings();
      CheckGl("texture lock");
    }
  }
  uint32_t w = LevelDim(t->width, level), h = LevelDim(t->height, level);
  // Rectangles are half-open: right and bottom are excluded.
  Rect r = rect ? *rect : Rect{0, 0, int32_t(w), int32_t(h)};
  if (r.left < 0 || r.top < 0 || r.right > int32_t(w) || r.bottom > int32_t(h) || r.left >= r.right ||
      r.top >= r.bottom)
    return false;
  size_t offset;
  if (IsDxt(t->format)) {
    // A DXT rectangle must start on a block boundary. For example, top 8 and left 12 in DXT5 give
    // 2 × pitch + 3 × 16.
    if ((r.left & 3) || (r.top & 3)) return false;
    offset = size_t(r.top / 4) * pitch + size_t(r.left / 4) * DxtBlockBytes(t->format);
  } else {
    offset = size_t(r.top) * pitch + size_t(r.left) * FormatBytes(t->format);
  }
  // The lock is recorded only after validation, so a bad rectangle leaves the texture unlocked.
  t->lockedLevel = int(level);
  t->lockedRect = r;
  out->pitch = int32_t(pitch);
  out->bits = s.data() + offset;
  return true;
}

bool UnlockTexture(Texture* t, uint32_t level) {
  if (!t || t->lockedLevel != int(level)) return false;
  // The lock is cleared even when there is no device; nothing is uploaded then and the call
  // returns false.
  t->lockedLevel = -1;
  if (!Ready()) return false;
  uint32_t pitch = 0;
  TextureLevelBytes(t, level, &pitch);
  if (IsDxt(t->format)) {
    // DXT uploads the whole level from the shadow.
    UploadLevel(t, level, t->shadow[level].data(), pitch);
    return true;
  }
  // Only the locked rectangle goes up: the glyph atlas locks small pieces of a large level.
  const Rect& r = t->lockedRect;
  // Only the locked rectangle is converted and sent.
  uint32_t w = uint32_t(r.right - r.left), h = uint32_t(r.bottom - r.top), bpp = FormatBytes(t->format);
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    ConvertToRgba(t->format, &t->shadow[level][size_t(r.top + y) * pitch + size_t(r.left) * bpp], w,
                  &rgba[size_t(y) * w * 4]);
  glBindTexture(GL_TEXTURE_2D, t->gl);
  glTexSubImage2D(GL_TEXTURE_2D, GLint(level), r.left, r.top, GLsizei(w), GLsizei(h), GL_RGBA,
                  GL_UNSIGNED_BYTE, rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  ForgetGlBindings();
  CheckGl("texture unlock");
  return true;
}

bool UpdateTextureLevel(Texture* t, uint32_t level, const void* data, uint32_t pitch) {
  if (!t || !data || level >= t->levels || (t->usage & kUsageRenderTarget) || !Ready()) return false;
  uint32_t tight = 0;
  uint32_t bytes = TextureLevelBytes(t, level, &tight);
  // A pitch of 0 means tightly packed.
  if (!pitch) pitch = tight;
  if (pitch < tight) return false;
  // A shadow exists only after a lock. It is refreshed here, so the next lock sees these texels
  // rather than older ones.
  if (level < t->shadow.size() && !t->shadow[level].empty()) {
    auto& s = t->shadow[level];
    // For DXT this counts block rows.
    uint32_t rows = bytes / tight;
    for (uint32_t r = 0; r < rows; ++r)
      std::memcpy(&s[size_t(r) * tight], static_cast<const uint8_t*>(data) + size_t(r) * pitch, tight);
  }
  UploadLevel(t, level, static_cast<const uint8_t*>(data), pitch);
  return true;
}

bool UpdateTextureLevelRgba(Texture* t, uint32_t level, const uint8_t* rgba) {
  // The data is converted to the native format and then goes through UpdateTextureLevel, which
  // keeps the shadow in step. DXT is refused.
  if (!t || !rgba || IsDxt(t->format) || level >= t->levels) return false;
  uint32_t w = LevelDim(t->width, level), h = LevelDim(t->height, level);
  std::vector<uint8_t> native(size_t(w) * h * FormatBytes(t->format));
  ConvertFromRgba(t->format, rgba, w * h, native.data());
  return UpdateTextureLevel(t, level, native.data(), 0);
}

uint32_t LiveDefaultPoolTextures() {
  uint32_t n = 0;
  for (Texture* t : g_textures)
    if (t->pool == kPoolDefault) ++n;
  return n;
}

void DestroyAllResources() {
  // Copies are iterated because each release erases from the set.
  for (Texture* t : std::set<Texture*>(g_textures)) ReleaseTexture(t);
  for (VertexBuffer* v : std::set<VertexBuffer*>(g_vertexBuffers)) ReleaseVertexBuffer(v);
  for (IndexBuffer* i : std::set<IndexBuffer*>(g_indexBuffers)) ReleaseIndexBuffer(i);
}

bool CopyBackBufferToTexture(const Rect* src, Texture* dst, const Rect* dstRect) {
  // The destination must be a registered render target; both rectangles are half-open and must lie
  // inside their surfaces.
  if (!Ready() || !dst || !g_textures.count(dst) || !(dst->usage & kUsageRenderTarget)) return false;
  int32_t bbw = int32_t(GetBackBufferWidth()), bbh = int32_t(GetBackBufferHeight());
  Rect s = src ? *src : Rect{0, 0, bbw, bbh};
  Rect d = dstRect ? *dstRect : Rect{0, 0, int32_t(dst->width), int32_t(dst->height)};
  // The source is flipped to GL's bottom-up rows: with a back buffer 600 high, top 0 and bottom
  // 100 read GL rows 500 to 600.
  if (s.left < 0 || s.top < 0 || s.right > bbw || s.bottom > bbh || s.left >= s.right || s.top >= s.bottom)
    return false;
  if (d.left < 0 || d.top < 0 || d.right > int32_t(dst->width) || d.bottom > int32_t(dst->height) ||
      d.left >= d.right || d.top >= d.bottom)
    return false;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst->fbo);
  // The back buffer's rows run bottom-up and a target's top-down: the copy turns them over.
  glBlitFramebuffer(s.left, bbh - s.bottom, s.right, bbh - s.top, d.left, d.bottom, d.right, d.top,
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // The current target's framebuffer is restored for drawing and reading.
  glBindFramebuffer(GL_FRAMEBUFFER, TargetFramebuffer(CurrentTargetForResources()));
  CountCall();
  CheckGl("CopyBackBufferToTexture");
  return true;
}

// ---- buffers ------------------------------------------------------------------------------

VertexBuffer* CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, uint32_t pool) {
  if (!Ready() || bytes == 0) return nullptr;
  auto* vb = new VertexBuffer;
  // The zeroed CPU copy stays with the buffer. Locks write into it, and unlock sends the locked
  // range to GL.
  vb->data.assign(bytes, 0);
  vb->fvf = fvf;
  vb->usage = usage;
  vb->pool = pool;
  glGenBuffers(1, &vb->gl);
  glBindBuffer(GL_ARRAY_BUFFER, vb->gl);
  glBufferData(GL_ARRAY_BUFFER, bytes, vb->data.data(),
               (usage & kUsageDynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  CheckGl("CreateVertexBuffer");
  g_vertexBuffers.insert(vb);
  return vb;
}

void ReleaseVertexBuffer(VertexBuffer* vb) {
  if (!vb || !g_vertexBuffers.count(vb)) return;
  ForgetBuffers(vb, nullptr);
  if (Ready()) glDeleteBuffers(1, &vb->gl);
  ForgetGlBindings();
  g_vertexBuffers.erase(vb);
  delete vb;
}

template <typename B>
static void* LockBuffer(B* b, uint32_t offset, uint32_t size) {
  // One lock at a time. A size of 0 means everything from the offset on: offset 40 in 100 bytes
  // gives 60. The 64-bit sum keeps a large size from wrapping past the check.
  if (!b || b->locked || offset > b->data.size()) return nullptr;
  if (size == 0) size = uint32_t(b->data.size()) - offset;
  if (uint64_t(offset) + size > b->data.size()) return nullptr;
  b->locked = true;
  b->lockOffset = offset;
  b->lockSize = size;
  return b->data.data() + offset;
}

template <typename B>
static bool UnlockBuffer(B* b, GLenum target) {
  if (!b || !b->locked) return false;
  // The lock is cleared even without a device, in which case nothing is uploaded.
  b->locked = false;
  if (!Ready()) return false;
  glBindBuffer(target, b->gl);
  // Only the locked range is sent.
  glBufferSubData(target, b->lockOffset, b->lockSize, b->data.data() + b->lockOffset);
  CheckGl("buffer unlock");
  return true;
}

void* LockVertexBuffer(VertexBuffer* vb, uint32_t offset, uint32_t size, uint32_t) {
  // Only registered buffers reach the shared lock.
  return g_vertexBuffers.count(vb) ? LockBuffer(vb, offset, size) : nullptr;
}
bool UnlockVertexBuffer(VertexBuffer* vb) {
  return g_vertexBuffers.count(vb) && UnlockBuffer(vb, GL_ARRAY_BUFFER);
}
uint32_t VertexBufferSize(const VertexBuffer* vb) { return vb ? uint32_t(vb->data.size()) : 0; }

IndexBuffer* CreateIndexBuffer(uint32_t bytes, uint32_t usage, uint32_t format, uint32_t pool) {
  if (!Ready() || bytes == 0 || (format != kFmtIndex16 && format != kFmtIndex32)) return nullptr;
  auto* ib = new IndexBuffer;
  ib->data.assign(bytes, 0);
  ib->format = format;
  ib->usage = usage;
  ib->pool = pool;
  glGenBuffers(1, &ib->gl);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->gl);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, ib->data.data(),
               (usage & kUsageDynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  CheckGl("CreateIndexBuffer");
  g_indexBuffers.insert(ib);
  return ib;
}

void ReleaseIndexBuffer(IndexBuffer* ib) {
  if (!ib || !g_indexBuffers.count(ib)) return;
  ForgetBuffers(nullptr, ib);
  if (Ready()) glDeleteBuffers(1, &ib->gl);
  ForgetGlBindings();
  g_indexBuffers.erase(ib);
  delete ib;
}

void* LockIndexBuffer(IndexBuffer* ib, uint32_t offset, uint32_t size, uint32_t) {
  return g_indexBuffers.count(ib) ? LockBuffer(ib, offset, size) : nullptr;
}
bool UnlockIndexBuffer(IndexBuffer* ib) {
  if (!g_indexBuffers.count(ib) || !ib->locked) return false;
  uint32_t top = 0;
  // Scans the whole buffer, not just the locked range, for the largest index, and stores it as
  // maxIndex.
  if (ib->format == kFmtIndex32) {
    for (size_t i = 0; i + 4 <= ib->data.size(); i += 4) {
      uint32_t v;
      std::memcpy(&v, &ib->data[i], 4);
      top = std::max(top, v);
    }
  } else {
    for (size_t i = 0; i + 2 <= ib->data.size(); i += 2) {
      uint16_t v;
      std::memcpy(&v, &ib->data[i], 2);
      top = std::max<uint32_t>(top, v);
    }
  }
  ib->maxIndex = top;
  return UnlockBuffer(ib, GL_ELEMENT_ARRAY_BUFFER);
}
uint32_t IndexBufferSize(const IndexBuffer* ib) { return ib ? uint32_t(ib->data.size()) : 0; }

// ---- read back ----------------------------------------------------------------------------

bool ReadPixels(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* rgba) {
  // Coordinates start at the top-left, and the rectangle must fit the current target or the back
  // buffer.
  if (!Ready() || !rgba || w <= 0 || h <= 0 || x < 0 || y < 0) return false;
  Texture* target = CurrentTargetForResources();
  int32_t tw = target ? int32_t(target->width) : int32_t(GetBackBufferWidth());
  int32_t th = target ? int32_t(target->height) : int32_t(GetBackBufferHeight());
  if (x + w > tw || y + h > th) return false;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, TargetFramebuffer(target));
  if (!target) glReadBuffer(GL_BACK);
  if (target) {
    // Render targets already keep their rows top first.
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  } else {
    std::vector<uint8_t> rows(size_t(w) * h * 4);
    // The back buffer's origin is at the bottom. With th = 600, y = 10 and h = 20, GL reads from
    // row 570, then the rows are reversed into `rgba`.
    glReadPixels(x, th - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    size_t pitch = size_t(w) * 4;
    for (int32_t r = 0; r < h; ++r) std::memcpy(rgba + r * pitch, &rows[(h - 1 - r) * pitch], pitch);
  }
  CheckGl("ReadPixels");
  return true;
}

// Captures the whole current target, or the back buffer when there is none.
bool SaveScreenshotPng(const char* path) {
  if (!path || !Ready()) return false;
  Texture* target = CurrentTargetForResources();
  int32_t w = target ? int32_t(target->width) : int32_t(GetBackBufferWidth());
  int32_t h = target ? int32_t(target->height) : int32_t(GetBackBufferHeight());
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  if (!ReadPixels(0, 0, w, h, rgba.data())) return false;
  // Rows are top first and packed RGBA, so the stride is w × 4.
  return stbi_write_png(path, w, h, 4, rgba.data(), w * 4) != 0;
}

}  // namespace gfx
}  // namespace plat
