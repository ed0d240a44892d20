// platform/gfx texture regions: ends a texture lock by uploading only the locked rectangle.
//
// Does: what UnlockTexture does, for a lock taken with a rectangle, sending the device just
// that rectangle of the level, or the part of it the caller changed (the glyph atlas adds a
// few texels per new text to a 4 MB level, often while texts drawn before wait to go to GL).
// Does not: anything for DXT formats beyond a whole-level upload, or render targets.
// Threads: as every device call, only the thread that holds the context.
#pragma once

#include <cstdint>

#include "platform/gfx/gfx.h"

namespace plat {
namespace gfx {

// `written`, when given, is the part of the locked rectangle the caller changed, and only it
// is sent (empty: nothing). Draws still waiting to go to GL that cannot read it keep waiting.
bool UnlockTextureRegion(Texture* tex, uint32_t level, const Rect* written = nullptr);

}  // namespace gfx
}  // namespace plat
