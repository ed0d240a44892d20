// Fonts through fontconfig (finding) and FreeType (measuring and rasterising).
#include "platform/text/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/os/os.h"

namespace plat {

// Each font owns its own FreeType library and face, so different fonts share no FreeType state;
// DeleteFont releases both.
struct Font {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::string file;
  TextMetrics metrics;
  // Advances by Unicode code point, filled lazily by Advance through a const Font, so even
  // measuring writes to the font and one font must not be measured from two threads at once.
  mutable std::unordered_map<char32_t, int32_t> advances;
};

namespace {

std::mutex g_fcMutex;  // fontconfig's configuration is not safe to load from two threads

// Asks fontconfig for a font file; `needCjk` insists on one that covers Chinese text.
bool MatchFont(const std::string& familyUtf8, const FontDesc& desc, bool needCjk, std::string* file,
               int* index) {
  // Held through the whole query, since FcInit may load the configuration and every later call
  // reads it.
  std::lock_guard<std::mutex> lock(g_fcMutex);
  if (!FcInit()) return false;
  FcPattern* pat = FcPatternCreate();
  if (!pat) return false;
  if (!familyUtf8.empty()) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyUtf8.c_str()));
  // The game's text is simplified Chinese code page 936 whatever face it names.
  FcLangSet* langs = FcLangSetCreate();
  FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("zh-cn"));
  FcPatternAddLangSet(pat, FC_LANG, langs);
  FcLangSetDestroy(langs);
  if (desc.fixedPitch) FcPatternAddInteger(pat, FC_SPACING, FC_MONO);
  // Fontconfig wants its own weight scale; a weight of zero or below is read as 400, normal.
  FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(desc.weight > 0 ? desc.weight : 400));
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &res);
  FcPatternDestroy(pat);
  if (!match) return false;
  bool ok = false;
  FcChar8* path = nullptr;
  FcCharSet* cs = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
    // Coverage is judged by two sample ideographs, U+4E00 and U+6E38; a font lacking either is
    // refused when `needCjk` is set.
    bool covers = !needCjk || (FcPatternGetCharSet(match, FC_CHARSET, 0, &cs) == FcResultMatch &&
                               FcCharSetHasChar(cs, 0x4E00) && FcCharSetHasChar(cs, 0x6E38));
    if (covers) {
      *file = reinterpret_cast<const char*>(path);
      *index = 0;
      // When the match has no FC_INDEX, `index` keeps the 0 set above.
      FcPatternGetInteger(match, FC_INDEX, 0, index);
      ok = true;
    }
  }
  FcPatternDestroy(match);
  return ok;
}

// Turns a GetGlyphGray8 code back into bytes (0xB0A1 gives B0 then A1) and decodes them; bytes
// below 0x80 pass through, and anything not decoding to exactly one code point becomes '?'.
char32_t CodeToUnicode(uint32_t code) {
  char bytes[2];
  size_t n = 0;
  if (code > 0xFF) bytes[n++] = char(code >> 8);
  bytes[n++] = char(code & 0xFF);
  if (n == 1 && (code & 0xFF) < 0x80) return char32_t(code);
  std::u32string u = Cp936ToUtf32(bytes, n);
  return u.size() == 1 ? u[0] : U'?';
}

// FreeType sizes are 26.6 fixed point; adding half a pixel before the shift rounds to nearest: 416
// (6.5 px) gives (416 + 32) >> 6 = 7.
int32_t Round26(FT_Pos v) { return int32_t((v + 32) >> 6); }

int32_t Advance(const Font* f, char32_t ch) {
  auto it = f->advances.find(ch);
  if (it != f->advances.end()) return it->second;
  int32_t adv = 0;
  FT_UInt gi = FT_Get_Char_Index(f->face, ch);
  // Loaded without embedded bitmaps so advances match the outlines GetGlyphGray8 renders; a glyph
  // that fails to load is cached with advance 0.
  if (FT_Load_Glyph(f->face, gi, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0) adv = Round26(f->face->glyph->advance.x);
  f->advances.emplace(ch, adv);
  return adv;
}

}  // namespace

Font* CreateFont(const FontDesc& desc) {
  if (desc.height == 0) return nullptr;
  std::string family = desc.faceCp936 ? Cp936ToUtf8(desc.faceCp936) : std::string();
  std::string file;
  int index = 0;
  // Three tries in order: the named face covering Chinese, any face covering Chinese, then the
  // named face whatever it covers.
  if (!MatchFont(family, desc, true, &file, &index) && !MatchFont(std::string(), desc, true, &file, &index) &&
      !MatchFont(family, desc, false, &file, &index))
    return nullptr;
  Font* f = new Font;
  f->file = file;
  if (FT_Init_FreeType(&f->library) != 0) {
    delete f;
    return nullptr;
  }
  if (FT_New_Face(f->library, file.c_str(), index, &f->face) != 0) {
    FT_Done_FreeType(f->library);
    delete f;
    return nullptr;
  }
  FT_Error err;
  // Height 16 asks for a cell of 16 << 6 = 1024 in 26.6 units; a negative height is a plain pixel
  // size.
  if (desc.height > 0) {
    // A positive height is the whole cell, ascent plus descent, as GDI reads it.
    FT_Size_RequestRec req{FT_SIZE_REQUEST_TYPE_CELL, 0, FT_Long(desc.height) << 6, 0, 0};
    err = FT_Request_Size(f->face, &req);
  } else {
    err = FT_Set_Pixel_Sizes(f->face, 0, FT_UInt(-desc.height));
  }
  if (err != 0) {
    DeleteFont(f);
    return nullptr;
  }
  const FT_Size_Metrics& m = f->face->size->metrics;
  TextMetrics& tm = f->metrics;
  tm.ascent = Round26(m.ascender);
  tm.descent = std::max(0, Round26(-m.descender));
  // For a cell height the ascent is clamped and the descent takes the rest, so the reported height
  // equals the request: ascender 17 at height 16 gives ascent 16, descent 0.
  if (desc.height > 0) {
    tm.ascent = std::min(tm.ascent, desc.height);
    tm.descent = desc.height - tm.ascent;
  }
  tm.height = tm.ascent + tm.descent;
  tm.aveCharWidth = Advance(f, U'x');
  tm.maxCharWidth = 0;
  // Only these sample characters are measured; a wider glyph elsewhere in the font is not
  // reflected.
  for (char32_t c : {U'W', U'M', U'\u4E00', U'\u3000', U'\u6E38'}) tm.maxCharWidth = std::max(tm.maxCharWidth, Advance(f, c));
  return f;
}

void DeleteFont(Font* font) {
  if (!font) return;
  if (font->face) FT_Done_Face(font->face);
  if (font->library) FT_Done_FreeType(font->library);
  delete font;
}

const char* GetFontFilePath(const Font* font) { return font ? font->file.c_str() : ""; }

bool GetTextMetrics(const Font* font, TextMetrics* out) {
  if (!font || !out) return false;
  *out = font->metrics;
  return true;
}

bool GetTextExtent(const Font* font, const char* textCp936, size_t length, int32_t* cx, int32_t* cy) {
  // A null text with length 0 is accepted and measures width 0.
  if (!font || (!textCp936 && length)) return false;
  int32_t w = 0;
  if (length) {
    std::u32string u = Cp936ToUtf32(textCp936, length);
    for (char32_t c : u) w += Advance(font, c);
  }
  if (cx) *cx = w;
  if (cy) *cy = font->metrics.height;
  return true;
}

uint32_t GetGlyphGray8(const Font* font, uint32_t code, GlyphMetrics* metrics, uint8_t* buffer,
                       uint32_t bufferSize) {
  if (!font || !metrics || code > 0xFFFF) return kGlyphError;
  char32_t ch = CodeToUnicode(code);
  FT_UInt gi = FT_Get_Char_Index(font->face, ch);
  // Bitmap strikes are skipped, so every glyph is rendered from its outline.
  if (FT_Load_Glyph(font->face, gi, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0)
    return kGlyphError;
  FT_GlyphSlot slot = font->face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  *metrics = GlyphMetrics();
  metrics->cellIncX = int16_t(Round26(slot->advance.x));
  metrics->originX = slot->bitmap_left;
  metrics->originY = slot->bitmap_top;
  // Advance and origin are still filled in for a blank glyph.
  if (bm.width == 0 || bm.rows == 0) {
    // A blank glyph: GDI reports a 1 x 1 box and no bitmap.
    metrics->blackBoxX = metrics->blackBoxY = 1;
    return 0;
  }
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.pixel_mode != FT_PIXEL_MODE_MONO) return kGlyphError;
  metrics->blackBoxX = bm.width;
  metrics->blackBoxY = bm.rows;
  // Rows are padded to a multiple of 4 bytes: width 13 gives pitch 16, so 10 rows need 160 bytes.
  uint32_t pitch = (bm.width + 3) & ~3u;
  uint32_t size = pitch * bm.rows;
  // With no buffer the call only reports the size, letting the caller allocate and call again.
  if (!buffer) return size;
  if (bufferSize < size) return kGlyphError;
  // Clears the padding bytes past each row's width, which the copy below leaves untouched.
  memset(buffer, 0, size);
  for (uint32_t r = 0; r < bm.rows; ++r) {
    // FreeType's pitch can be negative for bottom-up bitmaps, hence the signed offset.
    const uint8_t* src = bm.buffer + ptrdiff_t(r) * bm.pitch;
    uint8_t* dst = buffer + size_t(r) * pitch;
    for (uint32_t c = 0; c < bm.width; ++c) {
      // Mono bitmaps hold 8 pixels per byte, leftmost in the high bit; each set bit becomes full
      // coverage 255.
      uint32_t v = bm.pixel_mode == FT_PIXEL_MODE_GRAY ? src[c] : ((src[c / 8] >> (7 - c % 8)) & 1) * 255;
      // Scales 0..255 to 0..64 rounding to nearest: 255 gives 64, 128 gives (8192 + 127) / 255 =
      // 32.
      dst[c] = uint8_t((v * 64 + 127) / 255);
    }
  }
  return size;
}

}  // namespace plat
