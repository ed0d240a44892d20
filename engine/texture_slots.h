// The texture slot table and the one glyph text cache, by number: loads into a given slot
// from a loose file or a pack entry, get, find by the stored path, release. A load into a
// slot at or past the end grows the table; a failed load leaves its empty texture in the
// slot. Out-of-range slots are ignored. Main thread, or a loading thread inside the loader
// lock.
#pragma once

#include <cstdint>

class CPackFile;
class CTexture;
class CTextCache;

void ResizeTextureTable(uint16_t count);
bool LoadTextureFromFile(const char* path, uint16_t slot);
bool LoadTextureFromPack(CPackFile* pack, const char* name, uint16_t slot);
CTexture* GetTexture(uint16_t slot);
// The lowest slot loaded from exactly this path, or -1.
int16_t FindTexture(const char* path);
void ReleaseTexture(uint16_t slot);
void ReleaseAllTextures();
uint16_t GetTextureCount();

// Deletes the cache there was and makes a new one; the result is the new cache's.
bool CreateTextCache(uint32_t width, uint32_t height, const char* face, int32_t fontHeight);
CTextCache* GetTextCache();
// Around a device reset: the atlas lives in the default pool, so it is released before
// and made again (and emptied of its texts) after.
void ReleaseTextCacheInterfaces();
void RestoreTextCache();
void DeleteTextCache();

extern CTextCache* g_TextCache;
