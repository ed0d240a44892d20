// platform/gfx internals shared by the GL backend files (device, resources, effects).
// Nothing outside platform/gfx includes this.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/gfx/gfx.h"

namespace plat {
namespace gfx {

struct Texture {
  uint32_t width = 0, height = 0, levels = 1, usage = 0, format = kFmtUnknown, pool = 0;
  GLuint gl = 0;
  GLuint fbo = 0, depthStencil = 0;  // render targets only
  // CPU copies of the levels in the texture's own format, made on the first lock.
  std::vector<std::vector<uint8_t>> shadow;
  int lockedLevel = -1;
  Rect lockedRect{};
  uint64_t drawnInFrame = 0;  // the last frame (DrawnFrame) a draw read it in
};

struct VertexBuffer {
  GLuint gl = 0;
  std::vector<uint8_t> data;
  uint32_t fvf = 0, usage = 0, pool = 0;
  uint32_t lockOffset = 0, lockSize = 0;
  bool locked = false;
};

struct IndexBuffer {
  GLuint gl = 0;
  std::vector<uint8_t> data;
  uint32_t format = kFmtIndex16, usage = 0, pool = 0;
  // The largest index in the whole buffer, found at each unlock, so that draws whose
  // vertices reach past it need not look at their indices.
  uint32_t maxIndex = 0;
  uint32_t lockOffset = 0, lockSize = 0;
  bool locked = false;
};

// Called at the top of every call that touches GL: the device exists and this thread holds
// (or has just taken) the context. Draws waiting in the screen-space batch go to GL first.
bool Ready();
// Ready without sending the batch: for a texture write that the waiting draws cannot see.
bool ReadyKeepingBatch();
// Draws what waits in the screen-space batch, for code that is about to change GL state
// behind the device's back (effects bind their samplers and programs themselves).
void DrawBatchedDraws();
// Whether draws waiting in the batch may read texels of `tex` inside `r` (level 0).
bool BatchMayRead(const Texture* tex, const Rect& r);
void CountCall();
void CheckGl(const char* where);

// Bytes per texel of an uncompressed format, 0 for DXT and unknown formats.
uint32_t FormatBytes(uint32_t format);
bool IsDxt(uint32_t format);
// Converts `count` texels of `format` to R, G, B, A bytes.
void ConvertToRgba(uint32_t format, const uint8_t* src, uint32_t count, uint8_t* rgba);
void ConvertFromRgba(uint32_t format, const uint8_t* rgba, uint32_t count, uint8_t* dst);

// Gives a texture unit the device's own sampler back (none past the device's two stages),
// after an effect pass bound its own.
void BindDeviceSampler(uint32_t unit);
// Effects let go of a texture that is being released (they do not own their textures).
void ForgetTextureInEffects(Texture* tex);

// Resource side, implemented in resources_gl.cpp.
uint32_t LiveDefaultPoolTextures();
void DestroyAllResources();
// Binds the render target's framebuffer (0 for the back buffer) and returns its height.
GLuint TargetFramebuffer(Texture* target);
// Called after code outside the draw path changed texture, buffer or program bindings.
void ForgetGlBindings();
// The frame being drawn, counted by presents from 1; a texture whose drawnInFrame equals it
// may be read by draws the rasteriser has not finished.
uint64_t DrawnFrame();

}  // namespace gfx
}  // namespace plat
