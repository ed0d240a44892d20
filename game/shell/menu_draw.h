// What the menus and scenes share for drawing: the per-frame constants of the effect file,
// the after-image trail over the last frame's copy, and the nine-piece window box. Also the
// fixed sound slots and key every menu answers with. Main thread only.
#pragma once

#include <cstdint>

#include "engine/graphics.h"

// Menus: a move, a decision, a cancel.
constexpr uint16_t kSoundMenuSelect = 10;
constexpr uint16_t kSoundMenuDecide = 11;
constexpr uint16_t kSoundMenuCancel = 12;
// Key code of Esc, which opens the exit dialog (and quits from the title menu).
constexpr uint8_t kKeyEscape = 0x01;
// The cancel command bit (the second button).
constexpr uint16_t kInputCancel = 0x20;

// Sets the effect file's view-projection, light direction, light colour and ambient colour
// from the current view, projection and light 0. Nothing without shaders or without the
// effect file.
void SetSceneShaderGlobals();

// With enabled, draws the last frame's copy (render target 0) over rect at alpha 180, point
// filtered, for a fading after-image. Always copies rect of the back buffer into render
// target 0 afterwards, so the copy stays current while the trail is off.
void ApplyFrameTrail(RECT* rect, int32_t enabled);

// The window box of texture 6 around the inner rectangle: 20-pixel corners outside it,
// edges stretched along it, the centre over it. Every coordinate is multiplied by scale and
// truncated. White with the given alpha.
void DrawFrameBox(float x, float y, float width, float height, float scale, uint8_t alpha);

// The 2D layout scale of a screen width: 0.625 for 640, 0.78125 for 800, else 1.
float LayoutScale(int32_t screenWidth);
