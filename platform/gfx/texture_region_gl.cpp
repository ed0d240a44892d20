#include "platform/gfx/texture_region.h"

#include <vector>

#include "platform/gfx/gl_internal.h"

namespace plat {
namespace gfx {

bool UnlockTextureRegion(Texture* t, uint32_t level) {
  if (!t || t->lockedLevel != int(level)) return false;
  if (IsDxt(t->format) || level >= t->shadow.size()) return UnlockTexture(t, level);
  const Rect r = t->lockedRect;
  t->lockedLevel = -1;
  if (!Ready()) return false;
  uint32_t pitch = 0;
  TextureLevelBytes(t, level, &pitch);
  const uint32_t bpp = FormatBytes(t->format);
  const uint32_t w = uint32_t(r.right - r.left), h = uint32_t(r.bottom - r.top);
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  const uint8_t* base = t->shadow[level].data();
  for (uint32_t y = 0; y < h; ++y)
    ConvertToRgba(t->format, base + size_t(r.top + y) * pitch + size_t(r.left) * bpp, w, &rgba[size_t(y) * w * 4]);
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
