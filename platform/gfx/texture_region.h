// platform/gfx texture regions: ends a texture lock by uploading only the locked rectangle.
//
// Does: what UnlockTexture does, for a lock taken with a rectangle, sending the device just
// that rectangle of the level (the glyph atlas adds a few rows per new text to a 4 MB level).
// Does not: anything for DXT formats beyond a whole-level upload, or render targets.
// Threads: as every device call, only the thread that holds the context.
#pragma once

#include <cstdint>

#include "platform/gfx/gfx.h"

namespace plat {
namespace gfx {

bool UnlockTextureRegion(Texture* tex, uint32_t level);

}  // namespace gfx
}  // namespace plat
