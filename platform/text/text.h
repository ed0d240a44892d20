// platform/text: fonts, text measurement and glyph bitmaps for code page 936 text, in the
// shape of the Windows GDI calls the game makes (font by face and cell height, text extent,
// text metrics, 65-level gray glyph outlines).
//
// Does: find a font for a face name through fontconfig (a face it does not know, such as
// "黑体", falls to the best font for simplified Chinese of the requested pitch); measure a
// code page 936 string (single and double-byte characters); give each character's black
// box, origin and advance, and its coverage as gray levels 0..64 in rows padded to 4 bytes,
// with the origin's y measured upwards from the baseline, as GDI gives them.
// Does not: draw, lay out lines, kern, rotate or transform glyphs (the identity transform
// only), synthesize bold or italic, or cache glyphs. Bytes that are not valid code page 936
// are measured and drawn as '?'.
// Threads: a font may be used by one thread at a time; different fonts are independent.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

struct Font;  // made by CreateFont, owned by the caller

struct FontDesc {
  int32_t height = 0;      // > 0: cell height (ascent + descent); < 0: character height
  int32_t weight = 400;    // 400 normal, 700 bold
  bool fixedPitch = false;
  const char* faceCp936 = "";  // face name in code page 936
};

// Null when no font can be found or opened.
Font* CreateFont(const FontDesc& desc);
void DeleteFont(Font* font);
// The file the font came from (for logs and tests).
const char* GetFontFilePath(const Font* font);

struct TextMetrics {
  int32_t height = 0;        // ascent + descent
  int32_t ascent = 0;        // above the baseline
  int32_t descent = 0;       // below the baseline
  int32_t aveCharWidth = 0;  // advance of 'x'
  int32_t maxCharWidth = 0;  // widest advance (a full-width character)
};
bool GetTextMetrics(const Font* font, TextMetrics* out);

// Width (sum of the characters' advances) and height (the font's height) of `length` bytes
// of code page 936 text. A line feed is measured like any other character, as GDI does.
bool GetTextExtent(const Font* font, const char* textCp936, size_t length, int32_t* cx, int32_t* cy);

struct GlyphMetrics {
  uint32_t blackBoxX = 0;  // bitmap width and height in pixels (at least 1 x 1)
  uint32_t blackBoxY = 0;
  int32_t originX = 0;     // left edge of the bitmap from the pen position
  int32_t originY = 0;     // top edge of the bitmap above the baseline
  int16_t cellIncX = 0;    // advance
  int16_t cellIncY = 0;
};

constexpr uint32_t kGlyphError = 0xFFFFFFFFu;

// The glyph of one character code: a single byte, or lead byte * 256 + trail byte for a
// double-byte character. Returns the bitmap size in bytes (rows of blackBoxX gray levels
// 0..64, each row padded to a multiple of 4 bytes); with a buffer of at least that size the
// bitmap is written too. A blank glyph (space) has size 0. kGlyphError on failure.
uint32_t GetGlyphGray8(const Font* font, uint32_t code, GlyphMetrics* metrics, uint8_t* buffer,
                       uint32_t bufferSize);

// True for the bytes that start a double-byte character in code page 936 (0x81..0xFE).
inline bool IsDbcsLeadByte(uint8_t b) { return b >= 0x81 && b <= 0xFE; }

}  // namespace plat
