// A picture in memory for the sample data set's sheets: filled and framed rectangles with
// their words rendered through the platform's font rasteriser, so that every sprite rectangle
// a layout names can be read from the placeholder art alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sampledata {

struct Canvas {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> argb;  // rows top to bottom
  Canvas(uint32_t w, uint32_t h, uint32_t fill) : width(w), height(h), argb(size_t(w) * h, fill) {}
  uint32_t At(uint32_t x, uint32_t y) const { return argb[size_t(y) * width + x]; }
};

// A rectangle of a sheet: left, top, right, bottom in the picture's pixels (right and bottom
// exclusive, as the game's source rectangles are), the words shown in it and its colour.
struct LabelledRect {
  int left, top, right, bottom;
  const char* label;  // ASCII; null or empty: no words
  uint32_t fill;      // 0xAARRGGBB
  // The words keep this far from the left, top, right and bottom edges: the part of the
  // rectangle that the game draws other pictures over (a cursor, a number) stays free of them.
  int wordsInset[4] = {0, 0, 0, 0};
};

void FillRect(Canvas* c, int left, int top, int right, int bottom, uint32_t argb);
// A one-pixel frame just inside the rectangle.
void FrameRect(Canvas* c, int left, int top, int right, int bottom, uint32_t argb);
// A disc (or a ring when inner > 0) with a soft edge, for particles and markers.
void FillDisc(Canvas* c, float cx, float cy, float outer, float inner, uint32_t argb);
// The words centred in the rectangle, as large as fits its height and width (at least 6
// pixels high); the text's coverage blends `argb` over what is there.
void DrawLabel(Canvas* c, int left, int top, int right, int bottom, const char* text, uint32_t argb);
// Fill, frame and words of each rectangle, in order (later ones cover earlier ones). The words
// are black on light fills and white on dark ones; a clear rectangle (alpha 0) has no frame and
// white words ringed in black.
void DrawLabelledRects(Canvas* c, const LabelledRect* rects, size_t count);

// What one DrawLabel call inked, before clipping to its rectangle, so that a check can tell
// that no sheet's words are cut off: inkRight and inkBottom exclusive, all zero for no ink.
struct LabelInk {
  int left, top, right, bottom;
  int inkLeft, inkTop, inkRight, inkBottom;
  std::string text;
};
// While a log is set, every DrawLabel appends to it; null stops the logging.
void SetLabelInkLog(std::vector<LabelInk>* log);

// Fonts stay open between pictures; the writer releases them when it is done.
void ReleaseLabelFonts();

}  // namespace sampledata
