// Where the sun and its lens flare land on the screen: kept apart from the drawing so that the
// placement can be checked without a device.
#pragma once

#include <cstdint>

#include "platform/gfx/gfx.h"

struct SunSprite {
  plat::gfx::Rect source;  // in texels of the sun texture
  float x, y;              // screen position of the sprite's centre
  float scale;
  uint32_t colour;         // white with the sprite's alpha
};

constexpr int kSunSpriteCount = 7;  // the glow, the core, then the five flares

// The sprites of a sun projected to device coordinates (x, y), in the viewport (vx, vy, w, h).
void PlaceSunSprites(float x, float y, float vx, float vy, float w, float h, SunSprite out[kSunSpriteCount]);
