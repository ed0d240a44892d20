// A framed box around one line of text, centred on a point of the 1024 x 768 design space:
// the network scene's error panel and the result texts of the story, mission and survival
// screens.
#pragma once

#include <cstdint>

// The box (the window box of texture 6) and the text at 1.5 times the glyph size, centred
// at (x, y) times scale, white at alpha. 0 when the text is null, there is no glyph cache, or
// the text cannot be cached (the cache is then emptied for the next frame); else 1.
int DrawCenteredTextPanel(float x, float y, float scale, uint8_t alpha, const char* text);
