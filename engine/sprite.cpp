/*
 * Each sprite and billboard call looks up the texture in the given slot through GetTexture and
 * hands its arguments unchanged to that texture's matching draw method, so a slot with no texture
 * draws nothing. The untextured shapes build pre-transformed colour vertices and send them as a
 * triangle fan with texturing switched off on stage 0; that texture and vertex-format state stays
 * set for later draws.
 */
#include "engine/sprite.h"

#include <cmath>

#include "engine/texture_slots.h"
#include "engine/texture.h"

namespace gfx = plat::gfx;

void DrawSprite(float x, float y, const gfx::Rect* src, uint32_t color, uint8_t flip, uint16_t slot) {
  if (CTexture* t = GetTexture(slot)) t->Draw(x, y, src, color, flip);
}

void DrawSpriteStretched(const gfx::Rect* dest, const gfx::Rect* src, uint32_t color, uint8_t flip, uint16_t slot) {
  if (CTexture* t = GetTexture(slot)) t->DrawStretched(dest, src, color, flip);
}

void DrawSpriteScaled(float x, float y, const gfx::Rect* src, float scale, uint32_t color, uint8_t flip,
                      uint8_t centred, uint16_t slot) {
  if (CTexture* t = GetTexture(slot)) t->DrawScaled(x, y, src, scale, color, flip, centred);
}

void DrawSpriteScaledXY(float x, float y, const gfx::Rect* src, float scaleX, float scaleY, uint32_t color,
                        uint8_t flip, uint8_t centredX, uint8_t centredY, uint16_t slot) {
  if (CTexture* t = GetTexture(slot)) t->DrawScaledXY(x, y, src, scaleX, scaleY, color, flip, centredX, centredY);
}

void DrawSpriteRotated(float x, float y, const gfx::Rect* src, float angle, uint32_t color, uint8_t flip,
                       uint16_t slot) {
  if (CTexture* t = GetTexture(slot)) t->DrawRotated(x, y, src, angle, color, flip);
}

void DrawSpriteScaledRotated(float x, float y, const gfx::Rect* src, float scale, float angle, uint32_t color,
                             uint8_t flipH, uint8_t flipV, uint16_t slot) {
  if (CTexture* t = GetTexture(slot)) t->DrawScaledRotated(x, y, src, scale, angle, color, flipH, flipV);
}

void DrawBillboard(const CMatrix* world, const gfx::Rect* src, uint32_t color, uint16_t slot) {
  if (CTexture* t = GetTexture(slot)) t->DrawBillboard(world, src, color);
}

// A null rectangle stands for the whole client area; both fill functions go through here.
static gfx::Rect ClientRect(const gfx::Rect* rect) { return rect ? *rect : ClientAreaRect(); }

static void DrawFan(const ColorVertex* v, uint32_t triangles) {
  gfx::SetTexture(0, nullptr);
  gfx::SetFvf(kColorVertexFvf);
  gfx::DrawPrimitiveUP(gfx::kPtTriangleFan, triangles, v, sizeof(ColorVertex));
}

void FillRect(const gfx::Rect* rect, uint32_t color) {
  FillRectGradient(rect, color, color, 0);
}

void FillRectGradient(const gfx::Rect* rect, uint32_t colorA, uint32_t colorB, uint8_t vertical) {
  gfx::Rect r = ClientRect(rect);
  float l = float(r.left), t = float(r.top), rt = float(r.right), b = float(r.bottom);
  // Corners top-left, top-right, bottom-right, bottom-left.
  uint32_t c[4];
  if (vertical) {
    c[0] = c[1] = colorA;
    c[2] = c[3] = colorB;
  } else {
    c[0] = c[3] = colorA;
    c[1] = c[2] = colorB;
  }
  // Four fan vertices make two triangles, 0-1-2 and 0-2-3, so the corner colours blend across the
  // whole quad.
  const ColorVertex v[4] = {{l, t, 0, 1, c[0]}, {rt, t, 0, 1, c[1]}, {rt, b, 0, 1, c[2]}, {l, b, 0, 1, c[3]}};
  DrawFan(v, 2);
}

void DrawCircle(float cx, float cy, float radius, uint32_t color) {
  // One static buffer, as the callers draw one circle at a time.
  static ColorVertex v[26];
  v[0] = ColorVertex{cx, cy, 0, 1, color};
  // v[0] is the centre, then 25 rim points from 0 to 360 degrees in 15-degree steps; i = 24 lands
  // on the same point as i = 0, so the 24th triangle closes the ring. 0.017453292 turns degrees
  // into radians.
  for (int i = 0; i <= 24; ++i) {
    float a = float(i) * 15.0f * 0.017453292f;
    v[i + 1] = ColorVertex{cx + std::cos(a) * radius, cy + std::sin(a) * radius, 0, 1, color};
  }
  DrawFan(v, 24);
}

// Unlike DrawFan, this leaves the bound texture as it is; the caller chooses the vertex format,
// primitive type and stride.
void DrawUserPrimitives(uint32_t fvf, uint32_t primitiveType, uint32_t primitiveCount, const void* vertices,
                        uint32_t stride) {
  gfx::SetFvf(fvf);
  gfx::DrawPrimitiveUP(primitiveType, primitiveCount, vertices, stride);
}
