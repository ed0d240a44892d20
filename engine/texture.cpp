/*
 * Wraps one graphics texture and remembers how it was made: either a loaded path, or the
 * kCreatedTexturePath marker with size, usage, format and pool. With that record, Restore can
 * rebuild the texture after ReleaseInterfaces has dropped it. Loading decodes an image with a
 * colour key into a managed texture, while Create makes an empty texture and then clears or fills
 * it. Every draw method turns its arguments into four corners and hands them to DrawCorners, which
 * maps the source rectangle to texture coordinates and draws a two-triangle fan. When loading,
 * creating or restoring fails, a message box tells the user.
 */
#include "engine/texture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/graphics.h"
#include "engine/math.h"
#include "engine/pack.h"
#include "platform/gfx/image.h"
#include "platform/os/os.h"

namespace gfx = plat::gfx;

namespace {

// Indexed by the kTexMsg codes; GetTextureMessage checks the index before reading.
const char* const kMessages[kTexMsgCount] = {
    "画像ファイルの読み込みに失敗しました",
    "テクスチャの作成に失敗しました",
    "テクスチャの復元に失敗しました",
    "テクスチャの復元作成に失敗しました",
};

void ShowTextureError(int code) { plat::ShowMessageBox(GetTextureMessage(code), kTextureErrorCaption); }

constexpr uint32_t kColorKey = 0xFF00FF00u;
constexpr float kDegToRad = 0.017453292f;

}  // namespace

const char* const kTextureErrorCaption = "错误 ";
const char* const kCreatedTexturePath = "Create";

// Gives the application's size when there is an application, otherwise the back buffer's size;
// DrawStretched uses it when the destination is null.
gfx::Rect ClientAreaRect() {
  if (CApplication* app = GetGraphicsApplication()) return gfx::Rect{0, 0, app->GetWidth(), app->GetHeight()};
  return gfx::Rect{0, 0, int32_t(gfx::GetBackBufferWidth()), int32_t(gfx::GetBackBufferHeight())};
}

const char* GetTextureMessage(int code) {
  // Codes outside 0..kTexMsgCount-1 give an empty message rather than reading past the table.
  return code >= 0 && code < kTexMsgCount ? kMessages[code] : "";
}

CTexture::CTexture()
    : texture_(nullptr), surface_(nullptr), width_(0), height_(0), usage_(0), format_(0), pool_(0) {
  memset(path_, 0, sizeof path_);
}

CTexture::~CTexture() { ReleaseTexture(); }

void CTexture::ReleaseTexture() {
  // The surface stands for the texture's top level and goes with it.
  surface_ = nullptr;
  if (texture_) gfx::ReleaseTexture(texture_);
  texture_ = nullptr;
}

gfx::Texture* CTexture::GetSurface() {
  // The surface is the texture itself, not a reference of its own, so it holds nothing that
  // ReleaseTexture has to free.
  if (!surface_) surface_ = texture_;
  return surface_;
}

// ---- loading and making ------------------------------------------------------------------

bool CTexture::LoadFromMemory(const void* data, size_t size) {
  plat::ImageLoadParams params;
  params.colorKey = kColorKey;
  plat::ImageInfo info;
  std::vector<plat::ImageLevel> levels;
  if (plat::LoadImageLevels(data, size, params, &info, &levels) != plat::ImageError::kNone) return false;
  // The new texture is always managed, whatever pool a created texture had used.
  gfx::Texture* tex = gfx::CreateTextureFromLevels(levels, gfx::kPoolManaged);
  // texture_ is assigned without releasing a previous texture; both callers release it first.
  if (!tex) return false;
  texture_ = tex;
  width_ = info.width;
  height_ = info.height;
  // format_ is left as it was; Restore reads it only for created textures.
  usage_ = 0;
  pool_ = gfx::kPoolManaged;
  return true;
}

static void CopyPath(char* dst, const char* src) {
  // At most 259 characters are kept, and index 259 always ends the string.
  strncpy(dst, src, 259);
  dst[259] = '\0';
}

bool CTexture::LoadFromFile(const char* path) {
  // The old texture is released before the file is read, so a failed load leaves no texture at
  // all.
  ReleaseTexture();
  std::string bytes;
  if (!path || !plat::ReadWholeFile(path, &bytes) || !LoadFromMemory(bytes.data(), bytes.size())) {
    ShowTextureError(kTexMsgLoadFailed);
    return false;
  }
  // Restore passes path_ itself, and strncpy onto its own source is undefined, so that case is
  // skipped.
  if (path != path_) CopyPath(path_, path);
  return true;
}

bool CTexture::LoadFromPack(CPackFile* pack, const char* name) {
  if (!pack || !name) return false;
  // A missing entry or unreadable bytes keep the old texture; it is released only once the bytes
  // are in hand.
  const PackEntry* entry = pack->FindEntry(name);
  if (!entry) return false;
  uint8_t* bytes = pack->ReadEntry(entry);
  if (!bytes) return false;
  ReleaseTexture();
  bool ok = LoadFromMemory(bytes, entry->size);
  free(bytes);
  if (!ok) {
    ShowTextureError(kTexMsgLoadFailed);
    return false;
  }
  // The entry name becomes path_, the path Restore later reloads through LoadFromFile.
  CopyPath(path_, name);
  return true;
}

bool CTexture::Create(uint32_t width, uint32_t height, uint32_t usage, uint32_t format, uint32_t pool) {
  ReleaseTexture();
  texture_ = gfx::CreateTexture(width, height, 0, usage, format, pool);
  if (!texture_) {
    ShowTextureError(kTexMsgCreateFailed);
    return false;
  }
  // path_ gets the marker text, which makes Restore call Create again with the saved settings.
  if (path_ != kCreatedTexturePath) CopyPath(path_, kCreatedTexturePath);
  width_ = width;
  height_ = height;
  usage_ = usage;
  format_ = format;
  pool_ = pool;
  // A render target is filled with 0 through Fill's target clear; any other texture is zeroed
  // through a lock in Clear.
  return usage == gfx::kUsageRenderTarget ? Fill(0) : Clear();
}

bool CTexture::Restore() {
  // An empty path means nothing was ever loaded or made, so there is nothing to restore.
  if (path_[0] == '\0') return true;
  if (strcmp(path_, kCreatedTexturePath) != 0) {
    // A failed reload shows two message boxes: the load message from LoadFromFile, then the
    // restore message.
    if (!LoadFromFile(path_)) {
      ShowTextureError(kTexMsgRestoreFailed);
      return false;
    }
    return true;
  }
  if (!Create(width_, height_, usage_, format_, pool_)) {
    ShowTextureError(kTexMsgRestoreCreateFailed);
    return false;
  }
  return true;
}

bool CTexture::ReleaseInterfaces() {
  ReleaseTexture();
  return true;
}

bool CTexture::Clear() {
  if (!texture_) return false;
  gfx::LockedRect lr;
  // A discard lock is tried first, and a lock without flags when that fails.
  if (!gfx::LockTexture(texture_, 0, &lr, nullptr, gfx::kLockDiscard) &&
      !gfx::LockTexture(texture_, 0, &lr, nullptr, 0))
    return false;
  uint32_t w = 0, h = 0;
  gfx::TextureLevelSize(texture_, 0, &w, &h);
  uint32_t bytes = gfx::TextureLevelBytes(texture_, 0, nullptr);
  (void)w;
  // The whole top level is zeroed, using its byte size when the device reports one and pitch times
  // height otherwise.
  memset(lr.bits, 0, bytes ? bytes : size_t(lr.pitch) * h);
  gfx::UnlockTexture(texture_, 0);
  return true;
}

bool CTexture::Fill(uint32_t argb) {
  if (!texture_) return false;
  if (gfx::TextureUsage(texture_) & gfx::kUsageRenderTarget) {
    // A render target cannot be written from memory: clear it as a drawing target.
    gfx::Texture* previous = gfx::GetRenderTarget();
    gfx::Viewport vp = gfx::GetViewport();
    bool ok = gfx::SetRenderTarget(texture_) &&
              gfx::ClearTarget(0, nullptr, gfx::kClearTarget, argb, 1.0f, 0);
    // The previous target and viewport are put back even when the clear failed, so the caller's
    // drawing state stays as it was.
    gfx::SetRenderTarget(previous);
    gfx::SetViewport(vp);
    return ok;
  }
  uint32_t format = gfx::TextureFormat(texture_);
  if (format != gfx::kFmtA8R8G8B8 && format != gfx::kFmtX8R8G8B8) {
    // Other formats take the colour as bytes in R, G, B, A order.
    uint8_t rgba[4] = {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)};
    // Every mip level is filled, each from a buffer of its own size.
    for (uint32_t level = 0; level < gfx::TextureLevelCount(texture_); ++level) {
      uint32_t w = 0, h = 0;
      if (!gfx::TextureLevelSize(texture_, level, &w, &h)) return false;
      std::vector<uint8_t> px(size_t(w) * h * 4);
      for (size_t i = 0; i < px.size(); i += 4) memcpy(&px[i], rgba, 4);
      if (!gfx::UpdateTextureLevelRgba(texture_, level, px.data())) return false;
    }
    return true;
  }
  for (uint32_t level = 0; level < gfx::TextureLevelCount(texture_); ++level) {
    uint32_t w = 0, h = 0;
    if (!gfx::TextureLevelSize(texture_, level, &w, &h)) return false;
    std::vector<uint32_t> px(size_t(w) * h, argb);
    // The buffer rows are packed, so the row pitch is the width times 4 bytes.
    if (!gfx::UpdateTextureLevel(texture_, level, px.data(), w * 4)) return false;
  }
  return true;
}

bool CTexture::WriteRGB(uint32_t pixelsPerRow, uint32_t rows, const uint8_t* data) {
  if (!texture_ || !data) return false;
  gfx::LockedRect lr;
  if (!gfx::LockTexture(texture_, 0, &lr, nullptr, gfx::kLockDiscard) &&
      !gfx::LockTexture(texture_, 0, &lr, nullptr, 0))
    return false;
  uint32_t w = 0, h = 0;
  gfx::TextureLevelSize(texture_, 0, &w, &h);
  // Rows past the texture's bottom are dropped rather than written past the lock.
  if (rows > h) rows = h;
  const uint8_t* src = data;
  // Only the top level is written; each destination texel takes the three source bytes in order,
  // plus an alpha of 255.
  for (uint32_t r = 0; r < rows; ++r) {
    uint8_t* dst = static_cast<uint8_t*>(lr.bits) + size_t(r) * lr.pitch;
    for (uint32_t j = 0; j < w; ++j, dst += 4) {
      // Example: with pixelsPerRow 2 on a texture 4 wide, texels 0 and 1 of each row are written
      // and texels 2 and 3 keep their content.
      if (j < pixelsPerRow) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = 255;
        src += 3;
      }
    }
  }
  gfx::UnlockTexture(texture_, 0);
  return true;
}

// ---- drawing -------------------------------------------------------------------------------

gfx::Rect CTexture::WholeRect() const { return gfx::Rect{0, 0, int32_t(width_), int32_t(height_)}; }

// Example: the rect 0,0,32,16 on a 64 by 64 texture gives u from 0 to 0.5 and v from 0 to 0.25; a
// flip swaps the two ends.
void CTexture::TexCoords(const gfx::Rect* rect, uint8_t flipH, uint8_t flipV, float uv[4]) const {
  gfx::Rect r = rect ? *rect : WholeRect();
  float w = float(width_), h = float(height_);
  uv[0] = float(r.left) / w;
  uv[1] = float(r.right) / w;
  uv[2] = float(r.top) / h;
  uv[3] = float(r.bottom) / h;
  if (flipH) std::swap(uv[0], uv[1]);
  if (flipV) std::swap(uv[2], uv[3]);
}

bool CTexture::DrawCorners(const float xy[4][2], float z, const gfx::Rect* rect, uint32_t color, uint8_t flipH,
                           uint8_t flipV) {
  // A zero size would divide by zero in TexCoords, so false comes back before that.
  if (!texture_ || width_ == 0 || height_ == 0) return false;
  float uv[4];
  TexCoords(rect, flipH, flipV, uv);
  // The corners run top-left, top-right, bottom-right, bottom-left, the order that Box and Turn
  // produce, and u and v follow the same order.
  const float u[4] = {uv[0], uv[1], uv[1], uv[0]};
  const float v[4] = {uv[2], uv[2], uv[3], uv[3]};
  SpriteVertex vx[4];
  for (int i = 0; i < 4; ++i) vx[i] = SpriteVertex{xy[i][0], xy[i][1], z, 1.0f, color, u[i], v[i]};
  gfx::SetTexture(0, texture_);
  gfx::SetFvf(kSpriteFvf);
  // Four vertices drawn as a fan make two triangles.
  return gfx::DrawPrimitiveUP(gfx::kPtTriangleFan, 2, vx, sizeof(SpriteVertex));
}

namespace {

void Box(float x0, float y0, float x1, float y1, float xy[4][2]) {
  xy[0][0] = x0; xy[0][1] = y0;
  xy[1][0] = x1; xy[1][1] = y0;
  xy[2][0] = x1; xy[2][1] = y1;
  xy[3][0] = x0; xy[3][1] = y1;
}

}  // namespace

bool CTexture::Draw(float x, float y, const gfx::Rect* rect, uint32_t color, uint8_t flip) {
  return DrawAtDepth(x, y, 0.0f, rect, color, flip);
}

bool CTexture::DrawAtDepth(float x, float y, float z, const gfx::Rect* rect, uint32_t color, uint8_t flip) {
  gfx::Rect r = rect ? *rect : WholeRect();
  float xy[4][2];
  Box(x, y, x + float(r.right - r.left), y + float(r.bottom - r.top), xy);
  // The sprite keeps the pixel size of the rect; flip mirrors it only horizontally.
  return DrawCorners(xy, z, &r, color, flip, 0);
}

bool CTexture::DrawStretched(const gfx::Rect* dest, const gfx::Rect* src, uint32_t color, uint8_t flip) {
  return DrawStretchedAtDepth(dest, src, 0.0f, color, flip);
}

bool CTexture::DrawStretchedAtDepth(const gfx::Rect* dest, const gfx::Rect* src, float z, uint32_t color,
                                    uint8_t flip) {
  // A null destination stretches the sprite over the whole client area.
  gfx::Rect d = dest ? *dest : ClientAreaRect();
  float xy[4][2];
  Box(float(d.left), float(d.top), float(d.right), float(d.bottom), xy);
  return DrawCorners(xy, z, src, color, flip, 0);
}

bool CTexture::DrawScaled(float x, float y, const gfx::Rect* rect, float scale, uint32_t color, uint8_t flip,
                          uint8_t centred) {
  return DrawScaledXY(x, y, rect, scale, scale, color, flip, centred, centred);
}

bool CTexture::DrawScaledAtDepth(float x, float y, float z, const gfx::Rect* rect, float scale, uint32_t color,
                                 uint8_t flip, uint8_t centred) {
  gfx::Rect r = rect ? *rect : WholeRect();
  float w = float(r.right - r.left), h = float(r.bottom - r.top);
  // Centring keeps the centre of the rect fixed: w 100, scale 2 and x 10 give left 10 + 50 - 100 =
  // -40 and right 160, with the centre still at 60.
  float left = centred ? x + w / 2 - scale * w / 2 : x;
  float top = centred ? y + h / 2 - scale * h / 2 : y;
  float xy[4][2];
  Box(left, top, left + w * scale, top + h * scale, xy);
  return DrawCorners(xy, z, &r, color, flip, 0);
}

bool CTexture::DrawScaledXY(float x, float y, const gfx::Rect* rect, float scaleX, float scaleY, uint32_t color,
                            uint8_t flip, uint8_t centredX, uint8_t centredY) {
  gfx::Rect r = rect ? *rect : WholeRect();
  float w = float(r.right - r.left), h = float(r.bottom - r.top);
  float left = centredX ? x + w / 2 - scaleX * w / 2 : x;
  float top = centredY ? y + h / 2 - scaleY * h / 2 : y;
  float xy[4][2];
  Box(left, top, left + w * scaleX, top + h * scaleY, xy);
  // Always drawn at depth 0, so DrawScaled draws at 0 too.
  return DrawCorners(xy, 0.0f, &r, color, flip, 0);
}

namespace {

void Turn(float cx, float cy, float hw, float hh, float angle, float xy[4][2]) {
  const float corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
  // Each corner turns about (cx, cy): at 90 degrees, (-hw, -hh) goes to (cx + hh, cy - hw).
  float a = angle * kDegToRad, c = std::cos(a), s = std::sin(a);
  for (int i = 0; i < 4; ++i) {
    xy[i][0] = cx + corners[i][0] * c - corners[i][1] * s;
    xy[i][1] = cy + corners[i][0] * s + corners[i][1] * c;
  }
}

}  // namespace

bool CTexture::DrawRotated(float x, float y, const gfx::Rect* rect, float angle, uint32_t color, uint8_t flip) {
  gfx::Rect r = rect ? *rect : WholeRect();
  // Integer halves: an odd-sized sprite turns about a whole pixel and loses half a pixel.
  float hw = float((r.right - r.left) / 2), hh = float((r.bottom - r.top) / 2);
  float xy[4][2];
  // The centre is x + hw, so the unrotated top-left corner of the sprite lies at (x, y).
  Turn(x + hw, y + hh, hw, hh, angle, xy);
  return DrawCorners(xy, 0.0f, &r, color, flip, 0);
}

bool CTexture::DrawScaledRotated(float x, float y, const gfx::Rect* rect, float scale, float angle, uint32_t color,
                                 uint8_t flipH, uint8_t flipV) {
  gfx::Rect r = rect ? *rect : WholeRect();
  // The halves are scaled and the centre moves with them, so the unrotated top-left corner stays
  // at (x, y) and the sprite grows away from it.
  float hw = float((r.right - r.left) / 2) * scale, hh = float((r.bottom - r.top) / 2) * scale;
  float xy[4][2];
  Turn(x + hw, y + hh, hw, hh, angle, xy);
  return DrawCorners(xy, 0.0f, &r, color, flipH, flipV);
}

bool CTexture::DrawBillboard(const CMatrix* world, const gfx::Rect* rect, uint32_t color) {
  if (!texture_ || !world || width_ == 0 || height_ == 0) return false;
  gfx::Matrix m;
  // The 16 floats are copied into the device matrix and set as the world transform, which places
  // and sizes the quad.
  memcpy(m.m, world->m, sizeof m.m);
  gfx::SetTransform(gfx::kTsWorld, m);
  uint32_t lighting = gfx::GetRenderState(gfx::kRsLighting);
  // Lighting is switched off for this draw, and switched back on afterwards only if it was on
  // before.
  if (lighting) gfx::SetRenderState(gfx::kRsLighting, 0);
  float uv[4];
  TexCoords(rect, 0, 0, uv);
  struct BillboardVertex {
    float x, y, z;
    uint32_t diffuse;
    float u, v;
  };
  static_assert(sizeof(BillboardVertex) == 24, "billboard vertices are 24 bytes");
  // A quad from -1 to 1 in x and y at z 0, so the world matrix sets its size; the top edge, at y
  // 1, takes the top v of the rect.
  const BillboardVertex vx[4] = {
      {-1, 1, 0, color, uv[0], uv[2]},
      {1, 1, 0, color, uv[1], uv[2]},
      {1, -1, 0, color, uv[1], uv[3]},
      {-1, -1, 0, color, uv[0], uv[3]},
  };
  gfx::SetTexture(0, texture_);
  gfx::SetFvf(0x142);
  bool ok = gfx::DrawPrimitiveUP(gfx::kPtTriangleFan, 2, vx, sizeof(BillboardVertex));
  if (lighting) gfx::SetRenderState(gfx::kRsLighting, lighting);
  return ok;
}
