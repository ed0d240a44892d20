#include "game/versus/text_panel.h"

#include "engine/textcache.h"
#include "engine/texture_slots.h"
#include "game/shell/menu_draw.h"

namespace {

// The text's cache entry, caching it when it is new. The text may come from another player
// or a data file: it is only ever the argument of "%s".
const TextCacheEntry* FindOrCacheText(CTextCache* cache, const char* text) {
  if (const TextCacheEntry* e = cache->Find(text)) return e;
  if (cache->CacheText("%s", text))
    if (const TextCacheEntry* e = cache->Find(text)) return e;
  cache->Clear();
  return nullptr;
}

}  // namespace

int DrawCenteredTextPanel(float x, float y, float scale, uint8_t alpha, const char* text) {
  CTextCache* cache = GetTextCache();
  if (!text || !cache) return 0;
  const TextCacheEntry* e = FindOrCacheText(cache, text);
  if (!e) return 0;
  const float w = float(e->width) * 1.5f, h = float(e->height) * 1.5f;
  const float left = x - w / 2, top = y - h / 2;
  DrawFrameBox(left, top, w, h, scale, alpha);
  const plat::gfx::Rect r{int32_t(e->x), int32_t(e->y), int32_t(e->x + e->width), int32_t(e->y + e->height)};
  cache->DrawScaled(left * scale, top * scale, &r, scale * 1.5f, (uint32_t(alpha) << 24) | 0xFFFFFF, 0, 0);
  return 1;
}
