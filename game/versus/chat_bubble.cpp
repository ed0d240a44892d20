#include "game/versus/chat_bubble.h"

#include <algorithm>

#include "engine/textcache.h"
#include "engine/texture.h"
#include "engine/texture_slots.h"
#include "game/shell/settings_apply.h"

namespace cb = chat_bubble;

namespace {

const TextCacheEntry* FindOrCache(CTextCache* cache, const char* text) {
  if (const TextCacheEntry* e = cache->Find(text)) return e;
  if (!cache->CacheText("%s", text)) return nullptr;
  return cache->Find(text);
}

plat::gfx::Rect EntryRect(const TextCacheEntry* e) {
  return {int32_t(e->x), int32_t(e->y), int32_t(e->x + e->width), int32_t(e->y + e->height)};
}

}  // namespace

void DrawChatBubble(float x, float y, float depth, float scale, uint8_t alpha, const char* name, const char* text,
                    uint8_t style) {
  CTextCache* cache = GetTextCache();
  if (!cache || !name || !text) return;
  // Caching the text may move the entries: both are looked up once both are in.
  const bool cached = FindOrCache(cache, name) && FindOrCache(cache, text);
  const TextCacheEntry* nameEntry = cached ? cache->Find(name) : nullptr;
  const TextCacheEntry* textEntry = cached ? cache->Find(text) : nullptr;
  if (!nameEntry || !textEntry) {
    cache->Clear();
    return;
  }
  const float w = float(std::max(nameEntry->width, textEntry->width)) * scale - 16;
  const float h = float(textEntry->height) * scale;
  const int k = cb::StyleOf(style);
  RECT screen{0, 0, 640, 480};
  GetScreenRect(&screen);
  const cb::Placement at =
      cb::Place(x, y, depth, w, h, k, float(screen.right - screen.left), float(screen.bottom - screen.top));

  CTexture* sheet = GetTexture(cb::kTexture);
  const uint32_t white = (uint32_t(alpha) << 24) | 0xFFFFFF;
  if (sheet) {
    const float xs[4] = {at.left - cb::kBorder, at.left, at.left + w, at.left + w + cb::kBorder};
    const float ys[4] = {at.top - cb::kBorder, at.top, at.top + h, at.top + h + cb::kBorder};
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) {
        const plat::gfx::Rect dest{int32_t(xs[col]), int32_t(ys[row]), int32_t(xs[col + 1]), int32_t(ys[row + 1])};
        const plat::gfx::Rect src = cb::FrameCell(k, row, col);
        sheet->DrawStretchedAtDepth(&dest, &src, at.depth, white, 0);
      }
    if (at.tail) sheet->DrawAtDepth(at.left + w / 2, at.top + h + 7, at.depth, &cb::kTails[k], white, 0);
  }
  const uint32_t black = uint32_t(alpha) << 24;
  const plat::gfx::Rect textRect = EntryRect(textEntry), nameRect = EntryRect(nameEntry);
  cache->DrawScaledAtDepth(at.left - 8, at.top + 8, at.depth, &textRect, scale, black, 0, 0);
  // Three times, a pixel apart, for a bold name.
  for (int dx = -1; dx <= 1; ++dx)
    cache->DrawScaledAtDepth(at.left - 8 + float(dx), at.top - 8, at.depth, &nameRect, scale, black, 0, 0);
}
