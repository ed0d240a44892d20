/*
 * Holds the texture slots in one function-local SlotTable created on first use, so every entry
 * point shares the same table; each load hands the table a lambda that calls the matching CTexture
 * loader on the texture for that slot. The one CTextCache lives in g_TextCache and is owned by
 * these functions.
 */
#include "engine/texture_slots.h"

#include "engine/slots.h"
#include "engine/textcache.h"
#include "engine/texture.h"

namespace {

SlotTable<CTexture>& Textures() {
  static SlotTable<CTexture> table;
  return table;
}

}  // namespace

CTextCache* g_TextCache = nullptr;

void ResizeTextureTable(uint16_t count) { Textures().Resize(count); }

bool LoadTextureFromFile(const char* path, uint16_t slot) {
  return Textures().Load(slot, [path](CTexture& t) { return t.LoadFromFile(path); });
}

bool LoadTextureFromPack(CPackFile* pack, const char* name, uint16_t slot) {
  return Textures().Load(slot, [pack, name](CTexture& t) { return t.LoadFromPack(pack, name); });
}

CTexture* GetTexture(uint16_t slot) { return Textures().Get(slot); }
int16_t FindTexture(const char* path) { return Textures().Find(path); }
void ReleaseTexture(uint16_t slot) { Textures().Release(slot); }
void ReleaseAllTextures() { Textures().ReleaseAll(); }
uint16_t GetTextureCount() { return Textures().GetCount(); }

bool CreateTextCache(uint32_t width, uint32_t height, const char* face, int32_t fontHeight) {
  // Deleting null does nothing, so the first call needs no check; a failed Create still leaves the
  // new cache in g_TextCache.
  delete g_TextCache;
  g_TextCache = new CTextCache();
  return g_TextCache->Create(width, height, face, fontHeight);
}

CTextCache* GetTextCache() { return g_TextCache; }

void ReleaseTextCacheInterfaces() {
  if (g_TextCache) g_TextCache->ReleaseInterfaces();
}

void RestoreTextCache() {
  if (!g_TextCache) return;
  // Clear runs only when Restore reports success, so a failed restore leaves the cache as Restore
  // left it.
  if (g_TextCache->Restore()) g_TextCache->Clear();
}

void DeleteTextCache() {
  // The pointer is nulled so the reset hooks and GetTextCache see no cache and a later
  // CreateTextCache deletes nothing twice.
  delete g_TextCache;
  g_TextCache = nullptr;
}
