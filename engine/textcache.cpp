/*
 * Keeps an atlas of rendered strings inside its own texture; Create makes the texture and the font
 * and must come first, since nothing is cached without a font. CacheText and the Draw methods
 * format their arguments, and FindOrCache looks the exact string up. When the string is absent,
 * CacheFormatted rasterises it at the packing cursor and appends an entry holding its rectangle.
 * From then on, drawing only copies that rectangle through the CTexture sprite methods, tinted by
 * the colour. Clear and Create drop every entry and return the cursor to the top-left corner.
 */
#include "engine/textcache.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gfx/texture_region.h"
#include "platform/text/text.h"

namespace gfx = plat::gfx;

CTextCache::CTextCache()
    : CTexture(), entryCount_(0), entries_(nullptr), font_(nullptr), cursorX_(0), cursorY_(0), lineHeight_(0) {}

// Only the entries and the font are freed here; the texture itself goes with the CTexture
// destructor, which runs after this one.
CTextCache::~CTextCache() {
  FreeEntries();
  plat::DeleteFont(font_);
}

// Each entry owns its own copy of the text, so the strings are freed one by one before the array;
// afterwards Find matches nothing.
void CTextCache::FreeEntries() {
  for (uint32_t i = 0; i < entryCount_; ++i) free(entries_[i].text);
  free(entries_);
  entries_ = nullptr;
  entryCount_ = 0;
}

bool CTextCache::Create(uint32_t width, uint32_t height, const char* face, int32_t fontHeight) {
  // A dynamic texture in the default pool is tried first, then a managed texture without usage
  // flags; false comes back only when both fail.
  if (!CTexture::Create(width, height, gfx::kUsageDynamic, gfx::kFmtA8R8G8B8, gfx::kPoolDefault) &&
      !CTexture::Create(width, height, 0, gfx::kFmtA8R8G8B8, gfx::kPoolManaged))
    return false;
  plat::DeleteFont(font_);
  plat::FontDesc desc;
  desc.height = fontHeight;
  desc.weight = 400;
  desc.fixedPitch = true;
  desc.faceCp936 = face ? face : "";
  // The font is replaced before the entries are dropped, so a failed font returns false with the
  // old entries still in place and font_ null; caching then fails until a later Create succeeds.
  font_ = plat::CreateFont(desc);
  if (!font_) return false;
  FreeEntries();
  cursorX_ = cursorY_ = lineHeight_ = 0;
  return true;
}

bool CTextCache::Clear() {
  // The texels are wiped first, and the entries and cursor are dropped only when that succeeds, so
  // a failed Clear keeps the entries matching the pixels.
  if (!CTexture::Clear()) return false;
  FreeEntries();
  cursorX_ = cursorY_ = lineHeight_ = 0;
  return true;
}

const TextCacheEntry* CTextCache::Find(const char* text) const {
  if (!text) return nullptr;
  // A linear search for an exact byte-for-byte match, so each lookup costs one comparison per
  // cached string.
  for (uint32_t i = 0; i < entryCount_; ++i)
    if (entries_[i].text && strcmp(entries_[i].text, text) == 0) return &entries_[i];
  return nullptr;
}

bool CTextCache::CacheText(const char* format, ...) {
  if (!format) return false;
  char text[kTextCacheFormatBytes];
  va_list ap;
  va_start(ap, format);
  // Output past 511 characters is cut off, and the cut text is what gets cached and matched: two
  // formats that agree on their first 511 characters share one entry.
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  return CacheFormatted(text);
}

uint32_t CTextCache::MeasureLine(const char* text, size_t length) const {
  plat::TextMetrics tm;
  if (!font_ || !text || !plat::GetTextMetrics(font_, &tm)) return 0;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  uint32_t w = 0;
  for (size_t i = 0; i < length;) {
    // A lead byte joins the next byte into one code, lead * 256 + trail, which is the same key
    // CacheFormatted uses.
    uint32_t code = p[i++];
    if (plat::IsDbcsLeadByte(uint8_t(code))) {
      if (i >= length) break;
      code = code << 8 | p[i++];
    }
    int32_t advance;
    // A space and 0x25 advance half of maxCharWidth and 0x8140 a whole one; every other code
    // advances by its box width plus originX, and a glyph the font cannot give counts as 0.
    if (code == 0x20 || code == 0x25) {
      advance = tm.maxCharWidth / 2;
    } else if (code == 0x8140) {
      advance = tm.maxCharWidth;
    } else {
      plat::GlyphMetrics gm;
      advance = plat::GetGlyphGray8(font_, code, &gm, nullptr, 0) == plat::kGlyphError
                    ? 0
                    : int32_t(gm.blackBoxX) + gm.originX;
    }
    if (advance > 0) w += uint32_t(advance);
  }
  // The 2 matches the padding CacheFormatted adds to the width of every entry.
  return w + 2;
}

bool CTextCache::CacheFormatted(const char* text) {
  // An existing entry counts as success, so caching the same text twice adds nothing.
  if (Find(text)) return true;
  if (!font_) return false;
  const size_t length = strlen(text);
  int32_t cx = 0, cy = 0;
  plat::TextMetrics tm;
  if (!plat::GetTextExtent(font_, text, length, &cx, &cy) || !plat::GetTextMetrics(font_, &tm)) return false;

  // Placement: a text that would reach the right edge starts a new row; the bottom 100 rows
  // are never used.
  if (int64_t(cursorX_) + cx >= int64_t(width_)) {
    // Example: with an atlas 1024 wide, the cursor at 1000 and a text 30 wide, 1030 >= 1024, so
    // the text moves to x 0 of a row lineHeight_ + 2 lower; lineHeight_ is the tallest line cached
    // since the last reset.
    cursorY_ += lineHeight_ + 2;
    cursorX_ = 0;
  }
  if (int64_t(cursorY_) + cy >= int64_t(height_) - 100) return false;

  // The array grows by exactly one into a fresh zeroed block; the zeroing gives the new entry a
  // width of 0, which the max in the glyph loop builds on.
  TextCacheEntry* grown = static_cast<TextCacheEntry*>(calloc(entryCount_ + 1, sizeof(TextCacheEntry)));
  char* copy = static_cast<char*>(malloc(length + 1));
  if (!grown || !copy) {
    free(grown);
    free(copy);
    return false;
  }
  memcpy(copy, text, length + 1);
  if (entryCount_) memcpy(grown, entries_, entryCount_ * sizeof(TextCacheEntry));
  free(entries_);
  entries_ = grown;
  TextCacheEntry& e = entries_[entryCount_++];
  e.text = copy;

  // Only the rows this text can reach are locked: its lines of cells from the cursor down.
  // Trail bytes of code page 936 are never 0x0A, so the line feeds count exactly.
  uint32_t texW = 0, texH = 0;
  if (!texture_ || !gfx::TextureLevelSize(texture_, 0, &texW, &texH)) return false;
  // Example: "a\nb" has one line feed, so two lines are locked: rows cursorY_ up to cursorY_ + 2 *
  // tm.height + 2, cut at the texture height.
  const uint64_t lines = 1 + std::count(text, text + length, '\n');
  const int64_t top = cursorY_;
  const int64_t bottom = std::min<int64_t>(texH, top + int64_t(lines) * tm.height + 2);
  gfx::LockedRect lr;
  const gfx::Rect lockRect{0, int32_t(top), int32_t(texW), int32_t(bottom)};
  if (top >= bottom || !gfx::LockTexture(texture_, 0, &lr, &lockRect, 0)) return false;

  e.x = cursorX_;
  e.y = cursorY_;
  e.height = uint32_t(tm.height);
  uint32_t w = 0;
  const uint32_t startX = e.x;
  std::vector<uint8_t> glyph;
  // Starts inverted (left at the right edge, right at 0), so the first changed texel sets every
  // side; when no texel changes it stays empty.
  gfx::Rect changed{int32_t(texW), int32_t(texH), 0, 0};  // the texels this text changed
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  for (size_t i = 0; i < length;) {
    uint32_t code = p[i++];
    if (plat::IsDbcsLeadByte(uint8_t(code))) {
      if (i >= length) break;  // a lead byte without its second byte ends the text
      code = code << 8 | p[i++];
    }
    // LF, or a CR directly followed by LF, starts the next line at this text's own left edge
    // startX; a lone CR goes down the glyph path.
    if (code == '\n' || (code == '\r' && i < length && p[i] == '\n')) {
      if (code == '\r') ++i;
      cursorY_ += uint32_t(tm.height);
      cursorX_ = startX;
      e.height += uint32_t(tm.height);
      // w restarts on each line, so e.width ends as the width of the widest line.
      w = 0;
      continue;
    }
    int32_t advance;
    // "%" is drawn like any glyph: a blank there would drop the sign from every percentage.
    if (code == 0x20) {
      advance = tm.maxCharWidth / 2;
    } else if (code == 0x8140) {
      advance = tm.maxCharWidth;
    } else {
      plat::GlyphMetrics gm;
      uint32_t size = plat::GetGlyphGray8(font_, code, &gm, nullptr, 0);
      if (size == plat::kGlyphError) size = 0;
      glyph.assign(size, 0);
      if (size && plat::GetGlyphGray8(font_, code, &gm, glyph.data(), size) == size) {
        // Glyph rows are padded to a multiple of 4 bytes, so a box 13 wide has a pitch of 16; rows
        // are read only while they lie wholly inside the returned size.
        const uint32_t pitch = (gm.blackBoxX + 3) & ~3u;
        for (uint32_t r = 0; r < gm.blackBoxY && size_t(r + 1) * pitch <= size; ++r) {
          // tm.ascent puts the baseline below the top of the cell, and originY lifts the glyph
          // above the baseline.
          int64_t ty = int64_t(tm.ascent) + r + cursorY_ - gm.originY;
          if (ty < top || ty >= bottom) continue;  // clipped to the locked rows
          uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + (ty - top) * lr.pitch);
          for (uint32_t c = 0; c < pitch; ++c) {
            int64_t tx = int64_t(cursorX_) + gm.originX + c;
            if (tx < 0 || tx >= int64_t(texW)) continue;
            // The coverage is scaled by 255 / 64: a value of 32 gives 127, so the texel becomes
            // 0x7FFFFFFF, white at about half alpha.
            uint32_t alpha = uint32_t(glyph[size_t(r) * pitch + c]) * 255 / 64;
            const uint32_t texel = alpha << 24 | 0xFFFFFFu;
            // Texels that already hold this value are skipped, which keeps them out of the changed
            // rectangle.
            if (row[tx] == texel) continue;
            row[tx] = texel;
            changed = {std::min(changed.left, int32_t(tx)), std::min(changed.top, int32_t(ty)),
                       std::max(changed.right, int32_t(tx + 1)), std::max(changed.bottom, int32_t(ty + 1))};
          }
        }
      }
      // The advance is the box width plus originX, so a negative originX narrows it; a result
      // below 0 is clamped just after.
      advance = int32_t(gm.blackBoxX) + gm.originX;
    }
    if (advance < 0) advance = 0;
    cursorX_ += uint32_t(advance);
    w += uint32_t(advance);
    e.width = std::max(e.width, w);
    lineHeight_ = std::max(lineHeight_, uint32_t(tm.height));
  }
  // Two texels of padding in each direction; MeasureLine adds the same 2 to its widths.
  e.width += 2;
  e.height += 2;
  // The next text starts to the right of this entry's padded width, on the row of this text's last
  // line.
  cursorX_ = startX + e.width;
  gfx::UnlockTextureRegion(texture_, 0, &changed);  // only the texels this text changed
  return true;
}

// Returns whatever Find gives after the caching attempt; the Draw methods turn a null into false.
const TextCacheEntry* CTextCache::FindOrCache(const char* text) {
  const TextCacheEntry* e = Find(text);
  if (e) return e;
  CacheFormatted(text);
  return Find(text);
}

bool CTextCache::DrawText(float x, float y, uint32_t color, float scale, uint8_t centred, const char* format, ...) {
  if (!format) return false;
  char text[kTextCacheFormatBytes];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  const TextCacheEntry* e = FindOrCache(text);
  if (!e) return false;
  // The source rectangle is the padded box of the entry, so the 2 extra texels on the right and at
  // the bottom are drawn too.
  gfx::Rect r{int32_t(e->x), int32_t(e->y), int32_t(e->x + e->width), int32_t(e->y + e->height)};
  // Drawn at depth 0; color tints the white glyphs.
  DrawScaled(x, y, &r, scale, color, 0, centred);
  return true;
}

bool CTextCache::DrawOutlined(float x, float y, const float* z, uint32_t color, uint32_t outlineColor, float scale,
                              float offset, uint8_t centred, const char* text) {
  const TextCacheEntry* e = FindOrCache(text);
  if (!e) return false;
  gfx::Rect r{int32_t(e->x), int32_t(e->y), int32_t(e->x + e->width), int32_t(e->y + e->height)};
  const float o = offset;
  // The eight neighbours at distance offset: four diagonals first, then the four axis directions.
  const float at[8][2] = {{o, o}, {o, -o}, {-o, o}, {-o, -o}, {o, 0}, {-o, 0}, {0, o}, {0, -o}};
  for (int k = 0; k < 8; ++k) {
    // Each outline copy sits 0.000001 below the previous one in z, running from z down to z -
    // 0.000007; the face then goes at z - 0.000008, below all of them.
    if (z) DrawScaledAtDepth(x + at[k][0], y + at[k][1], *z - float(k) * 0.000001f, &r, scale, outlineColor, 0, centred);
    else DrawScaled(x + at[k][0], y + at[k][1], &r, scale, outlineColor, 0, centred);
  }
  if (z) DrawScaledAtDepth(x, y, *z - 0.000008f, &r, scale, color, 0, centred);
  else DrawScaled(x, y, &r, scale, color, 0, centred);
  return true;
}

bool CTextCache::DrawTextOutlined(float x, float y, uint32_t color, uint32_t outlineColor, float scale, float offset,
                                  uint8_t centred, const char* format, ...) {
  if (!format) return false;
  char text[kTextCacheFormatBytes];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  // The already formatted text goes on as plain text, so no second formatting happens.
  return DrawOutlined(x, y, nullptr, color, outlineColor, scale, offset, centred, text);
}

bool CTextCache::DrawTextOutlinedAtDepth(float x, float y, float z, uint32_t color, uint32_t outlineColor, float scale,
                                         float offset, uint8_t centred, const char* format, ...) {
  if (!format) return false;
  char text[kTextCacheFormatBytes];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  return DrawOutlined(x, y, &z, color, outlineColor, scale, offset, centred, text);
}
