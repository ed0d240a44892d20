#include "platform/gfx/texture_region.h"

#include <algorithm>
#include <vector>

#include "platform/gfx/gl_internal.h"

namespace plat {
namespace gfx {

namespace {

// Writing into a texture that draws of this frame read makes the rasteriser finish the whole
// frame so far before the write (those draws must see the old texels), and the text atlas
// gets a new string in the middle of the 2D pass: a stall of a whole frame's rasterising.
// Such a texture moves to fresh storage instead, a copy made on the rasteriser's side; the
// draws already made keep the old storage, which GL frees once they are done.
void MoveToFreshStorage(Texture* t) {
  GLuint fresh = 0;
  glGenTextures(1, &fresh);
  glBindTexture(GL_TEXTURE_2D, fresh);
  for (GLenum p : {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B, GL_TEXTURE_SWIZZLE_A}) {
    GLint v = 0;
    glGetTextureParameteriv(t->gl, p, &v);
    glTexParameteri(GL_TEXTURE_2D, p, v);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(t->levels - 1));
  // Every level first: a copy needs both textures complete.
  for (uint32_t l = 0; l < t->levels; ++l)
    glTexImage2D(GL_TEXTURE_2D, GLint(l), GL_RGBA8, GLsizei(std::max(1u, t->width >> l)),
                 GLsizei(std::max(1u, t->height >> l)), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  for (uint32_t l = 0; l < t->levels; ++l)
    glCopyImageSubData(t->gl, GL_TEXTURE_2D, GLint(l), 0, 0, 0, fresh, GL_TEXTURE_2D, GLint(l), 0, 0, 0,
                       GLsizei(std::max(1u, t->width >> l)), GLsizei(std::max(1u, t->height >> l)), 1);
  glDeleteTextures(1, &t->gl);
  t->gl = fresh;
  t->drawnInFrame = 0;
}

}  // namespace

bool UnlockTextureRegion(Texture* t, uint32_t level, const Rect* written) {
  if (!t || t->lockedLevel != int(level)) return false;
  if (IsDxt(t->format) || level >= t->shadow.size()) return UnlockTexture(t, level);
  Rect r = t->lockedRect;
  t->lockedLevel = -1;
  if (written) {
    r = {std::max(r.left, written->left), std::max(r.top, written->top), std::min(r.right, written->right),
         std::min(r.bottom, written->bottom)};
    if (r.left >= r.right || r.top >= r.bottom) return ReadyKeepingBatch();
  }
  if (!ReadyKeepingBatch()) return false;
  // New glyphs go into the atlas between the texts of one 2D pass: the texts before them
  // wait in the batch and read other texels, so they stay there instead of going to GL and
  // making the write below move the atlas to fresh storage.
  if (level != 0 || BatchMayRead(t, r)) DrawBatchedDraws();
  uint32_t pitch = 0;
  TextureLevelBytes(t, level, &pitch);
  const uint32_t bpp = FormatBytes(t->format);
  const uint32_t w = uint32_t(r.right - r.left), h = uint32_t(r.bottom - r.top);
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  const uint8_t* base = t->shadow[level].data();
  for (uint32_t y = 0; y < h; ++y)
    ConvertToRgba(t->format, base + size_t(r.top + y) * pitch + size_t(r.left) * bpp, w, &rgba[size_t(y) * w * 4]);
  if (!t->fbo && t->drawnInFrame == DrawnFrame()) MoveToFreshStorage(t);
  glBindTexture(GL_TEXTURE_2D, t->gl);
  glTexSubImage2D(GL_TEXTURE_2D, GLint(level), r.left, r.top, GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE,
                  rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  ForgetGlBindings();  // the draw-time binding cache no longer knows what is bound
  CheckGl("texture region upload");
  return true;
}

}  // namespace gfx
}  // namespace plat
