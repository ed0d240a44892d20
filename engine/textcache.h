// CTextCache: the glyph atlas all on-screen text is drawn from. A string is formatted
// printf-style (at most 511 characters), rasterised once in white with its coverage in
// alpha into free space of the atlas, and drawn from then on as a scaled sprite of its
// rectangle in any colour. Nothing evicts single strings: a full atlas refuses new ones
// until Clear (scenes clear it when they start; the device code after a reset).
//
// Texts that come from data files or the network are passed as the argument of "%s",
// never as the format. Main thread, or the loading thread inside the loader lock.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "engine/texture.h"

namespace plat {
struct Font;
}

struct TextCacheEntry {
  uint32_t x;
  uint32_t y;
  uint32_t width;
  uint32_t height;
  char* text;
};

constexpr size_t kTextCacheFormatBytes = 512;

class CTextCache : public CTexture {
 public:
  CTextCache();
  ~CTextCache();

  bool Create(uint32_t width, uint32_t height, const char* face, int32_t fontHeight);
  bool Clear();
  const TextCacheEntry* Find(const char* text) const;
  bool CacheText(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool DrawText(float x, float y, uint32_t color, float scale, uint8_t centred, const char* format, ...)
      __attribute__((format(printf, 7, 8)));
  bool DrawTextOutlined(float x, float y, uint32_t color, uint32_t outlineColor, float scale, float offset,
                        uint8_t centred, const char* format, ...) __attribute__((format(printf, 9, 10)));
  bool DrawTextOutlinedAtDepth(float x, float y, float z, uint32_t color, uint32_t outlineColor, float scale,
                               float offset, uint8_t centred, const char* format, ...)
      __attribute__((format(printf, 10, 11)));

  // The width an entry of this one-line text would have (CacheText's layout), without caching
  // it: for cutting a text to a column before it is cached. 0 without a font.
  uint32_t MeasureLine(const char* text, size_t length) const;

  uint32_t GetEntryCount() const { return entryCount_; }
  const TextCacheEntry* GetEntry(uint32_t i) const { return i < entryCount_ ? &entries_[i] : nullptr; }
  uint32_t GetCursorX() const { return cursorX_; }
  uint32_t GetCursorY() const { return cursorY_; }
  uint32_t GetLineHeight() const { return lineHeight_; }
  const plat::Font* GetFont() const { return font_; }

 private:
  bool CacheFormatted(const char* text);
  const TextCacheEntry* FindOrCache(const char* text);
  void FreeEntries();
  bool DrawOutlined(float x, float y, const float* z, uint32_t color, uint32_t outlineColor, float scale,
                    float offset, uint8_t centred, const char* text);

  uint32_t entryCount_;
  TextCacheEntry* entries_;
  plat::Font* font_;
  uint32_t cursorX_;
  uint32_t cursorY_;
  uint32_t lineHeight_;
};
