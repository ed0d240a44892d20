// CTexture: the one texture class. Loaded from an image file or a pack entry (stretched to
// powers of two, full mip chain, opaque pure green keyed out), or made empty for render
// targets, the movie frame and the glyph atlas. Draws itself as a 2D sprite in screen pixels
// (pre-transformed vertices, no half-pixel offset) or as a world billboard, and can bring
// itself back after a device reset.
//
// Width and height are the image's own size, not the texture's: texture coordinates are
// pixel positions divided by them, so source rectangles are in the image's own pixels and
// the whole image covers the whole texture. A null rectangle is the whole image.
// Draws leave render states to the caller. A texture without a device texture (empty, or a
// failed load) draws nothing and reports false.
// Main thread, or a loading thread inside the loader lock.
#pragma once

#include <cstdint>

#include "platform/gfx/gfx.h"

class CMatrix;
class CPackFile;

// Failure texts shown by the texture object (caption kTextureErrorCaption).
enum TextureMessage : int {
  kTexMsgLoadFailed = 0,
  kTexMsgCreateFailed = 1,
  kTexMsgRestoreFailed = 2,
  kTexMsgRestoreCreateFailed = 3,
  kTexMsgCount
};
const char* GetTextureMessage(int code);
extern const char* const kTextureErrorCaption;

// The path stored for a texture made by CTexture::Create.
extern const char* const kCreatedTexturePath;

// The whole client area (the application's client size; the back buffer's before the
// graphics start-up has an application).
plat::gfx::Rect ClientAreaRect();

// Pre-transformed sprite vertex (position, 1/w, diffuse, one texture pair).
struct SpriteVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(SpriteVertex) == 28, "sprite vertices are 28 bytes");
constexpr uint32_t kSpriteFvf = 0x144;

class CTexture {
 public:
  CTexture();
  ~CTexture();
  CTexture(const CTexture&) = delete;
  CTexture& operator=(const CTexture&) = delete;

  bool LoadFromFile(const char* path);
  bool LoadFromPack(CPackFile* pack, const char* name);
  bool Create(uint32_t width, uint32_t height, uint32_t usage, uint32_t format, uint32_t pool);
  bool Restore();
  bool ReleaseInterfaces();
  bool Clear();
  bool Fill(uint32_t argb);
  // Copies r rows of n 24-bit pixels (bytes kept in order, alpha 255) into level 0; texels
  // of a row beyond n keep their value.
  bool WriteRGB(uint32_t pixelsPerRow, uint32_t rows, const uint8_t* data);

  const char* GetPath() const { return path_; }
  uint32_t GetWidth() const { return width_; }
  uint32_t GetHeight() const { return height_; }
  plat::gfx::Texture* GetD3DTexture() const { return texture_; }
  // Level 0 as a drawing target; the texture itself stands for its top level here.
  plat::gfx::Texture* GetSurface();

  bool Draw(float x, float y, const plat::gfx::Rect* rect, uint32_t color, uint8_t flip);
  bool DrawAtDepth(float x, float y, float z, const plat::gfx::Rect* rect, uint32_t color, uint8_t flip);
  bool DrawStretched(const plat::gfx::Rect* dest, const plat::gfx::Rect* src, uint32_t color, uint8_t flip);
  bool DrawStretchedAtDepth(const plat::gfx::Rect* dest, const plat::gfx::Rect* src, float z, uint32_t color,
                            uint8_t flip);
  bool DrawScaled(float x, float y, const plat::gfx::Rect* rect, float scale, uint32_t color, uint8_t flip,
                  uint8_t centred);
  bool DrawScaledAtDepth(float x, float y, float z, const plat::gfx::Rect* rect, float scale, uint32_t color,
                         uint8_t flip, uint8_t centred);
  bool DrawScaledXY(float x, float y, const plat::gfx::Rect* rect, float scaleX, float scaleY, uint32_t color,
                    uint8_t flip, uint8_t centredX, uint8_t centredY);
  bool DrawRotated(float x, float y, const plat::gfx::Rect* rect, float angle, uint32_t color, uint8_t flip);
  bool DrawScaledRotated(float x, float y, const plat::gfx::Rect* rect, float scale, float angle,
                         uint32_t color, uint8_t flipH, uint8_t flipV);
  bool DrawBillboard(const CMatrix* world, const plat::gfx::Rect* rect, uint32_t color);


 protected:
  // Texture coordinates uL, uR, vT, vB of a source rectangle (null = whole image).
  void TexCoords(const plat::gfx::Rect* rect, uint8_t flipH, uint8_t flipV, float uv[4]) const;
  // Corners top-left, top-right, bottom-right, bottom-left with the rectangle's coordinates.
  bool DrawCorners(const float xy[4][2], float z, const plat::gfx::Rect* rect, uint32_t color,
                   uint8_t flipH, uint8_t flipV);
  void ReleaseTexture();
  bool LoadFromMemory(const void* data, size_t size);
  plat::gfx::Rect WholeRect() const;

  plat::gfx::Texture* texture_;
  plat::gfx::Texture* surface_;
  char path_[260];
  uint32_t width_;
  uint32_t height_;
  uint32_t usage_;
  uint32_t format_;
  uint32_t pool_;
};
