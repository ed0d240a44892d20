// Flat drawing by slot number: texture sprites and billboards (the texture object draws
// them), and the untextured 2D primitives (rectangles, gradients, the 24-segment circle,
// user vertices). A slot at or beyond its table, or an empty slot, draws nothing and fails
// nothing. Callers set up 2D or 3D drawing and the render states themselves.
// Main thread, or a loading thread inside the loader lock; DrawCircle is not re-entrant.
#pragma once

#include <cstdint>

#include "platform/gfx/gfx.h"

class CMatrix;

void DrawSprite(float x, float y, const plat::gfx::Rect* src, uint32_t color, uint8_t flip, uint16_t slot);
// A null destination is the whole client area.
void DrawSpriteStretched(const plat::gfx::Rect* dest, const plat::gfx::Rect* src, uint32_t color, uint8_t flip,
                         uint16_t slot);
void DrawSpriteScaled(float x, float y, const plat::gfx::Rect* src, float scale, uint32_t color, uint8_t flip,
                      uint8_t centred, uint16_t slot);
void DrawSpriteScaledXY(float x, float y, const plat::gfx::Rect* src, float scaleX, float scaleY, uint32_t color,
                        uint8_t flip, uint8_t centredX, uint8_t centredY, uint16_t slot);
void DrawSpriteRotated(float x, float y, const plat::gfx::Rect* src, float angle, uint32_t color, uint8_t flip,
                       uint16_t slot);
void DrawSpriteScaledRotated(float x, float y, const plat::gfx::Rect* src, float scale, float angle, uint32_t color,
                             uint8_t flipH, uint8_t flipV, uint16_t slot);
void DrawBillboard(const CMatrix* world, const plat::gfx::Rect* src, uint32_t color, uint16_t slot);

// Pre-transformed untextured vertex (position, 1/w, diffuse).
struct ColorVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
};
static_assert(sizeof(ColorVertex) == 20, "2D primitive vertices are 20 bytes");
constexpr uint32_t kColorVertexFvf = 0x44;

// A null rectangle is the whole client area.
void FillRect(const plat::gfx::Rect* rect, uint32_t color);
// vertical 0: colour A on the left edge, B on the right; otherwise A on top, B at the bottom.
void FillRectGradient(const plat::gfx::Rect* rect, uint32_t colorA, uint32_t colorB, uint8_t vertical);
void DrawCircle(float cx, float cy, float radius, uint32_t color);
void DrawUserPrimitives(uint32_t fvf, uint32_t primitiveType, uint32_t primitiveCount, const void* vertices,
                        uint32_t stride);
