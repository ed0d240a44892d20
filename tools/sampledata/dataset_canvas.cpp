#include "tools/sampledata/dataset_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/text/text.h"

namespace sampledata {

namespace {

std::map<int, plat::Font*> g_fonts;
std::vector<LabelInk>* g_inkLog = nullptr;

plat::Font* FontOfHeight(int height) {
  auto it = g_fonts.find(height);
  if (it != g_fonts.end()) return it->second;
  plat::FontDesc desc;
  desc.height = height;
  desc.weight = 700;
  plat::Font* f = plat::CreateFont(desc);
  g_fonts[height] = f;
  return f;
}

uint32_t Blend(uint32_t dst, uint32_t src, uint32_t coverage /* 0..255 */) {
  uint32_t a = ((src >> 24) * coverage) / 255;
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    uint32_t d = (dst >> shift) & 0xFF, s = (src >> shift) & 0xFF;
    out |= ((d * (255 - a) + s * a) / 255) << shift;
  }
  uint32_t da = dst >> 24;
  out |= (da + ((255 - da) * a) / 255) << 24;
  return out;
}

void Clip(const Canvas* c, int* l, int* t, int* r, int* b) {
  *l = std::max(*l, 0);
  *t = std::max(*t, 0);
  *r = std::min(*r, int(c->width));
  *b = std::min(*b, int(c->height));
}

// Where the text's ink lies, from the pen's start: its leftmost and rightmost inked columns
// (right exclusive). Fitting and centring by the ink rather than by the advances matters in a
// narrow cell: a lone "1" has wide side bearings, and measured by its advance it would shrink
// to a speck before it fitted.
struct InkSpan {
  int left = 0, right = 0;
  int width() const { return right - left; }
};

InkSpan TextInk(plat::Font* f, const char* text) {
  InkSpan span;
  bool any = false;
  int pen = 0;
  for (const char* p = text; *p; ++p) {
    plat::GlyphMetrics gm;
    uint32_t size = plat::GetGlyphGray8(f, uint8_t(*p), &gm, nullptr, 0);
    if (size == plat::kGlyphError) continue;
    if (size) {
      int l = pen + gm.originX, r = l + int(gm.blackBoxX);
      span.left = any ? std::min(span.left, l) : l;
      span.right = any ? std::max(span.right, r) : r;
      any = true;
    }
    pen += gm.cellIncX;
  }
  return span;
}

}  // namespace

void FillRect(Canvas* c, int l, int t, int r, int b, uint32_t argb) {
  Clip(c, &l, &t, &r, &b);
  for (int y = t; y < b; ++y) std::fill(&c->argb[size_t(y) * c->width + l], &c->argb[size_t(y) * c->width + r], argb);
}

void FrameRect(Canvas* c, int l, int t, int r, int b, uint32_t argb) {
  FillRect(c, l, t, r, t + 1, argb);
  FillRect(c, l, b - 1, r, b, argb);
  FillRect(c, l, t, l + 1, b, argb);
  FillRect(c, r - 1, t, r, b, argb);
}

void FillDisc(Canvas* c, float cx, float cy, float outer, float inner, uint32_t argb) {
  int l = int(std::floor(cx - outer)), t = int(std::floor(cy - outer));
  int r = int(std::ceil(cx + outer)) + 1, b = int(std::ceil(cy + outer)) + 1;
  Clip(c, &l, &t, &r, &b);
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) {
      float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      float cover = std::min(1.0f, std::max(0.0f, outer - d));
      if (inner > 0) cover = std::min(cover, std::min(1.0f, std::max(0.0f, d - inner)));
      if (cover <= 0) continue;
      uint32_t& px = c->argb[size_t(y) * c->width + x];
      px = Blend(px, argb, uint32_t(cover * 255.0f));
    }
}

void DrawLabel(Canvas* c, int l, int t, int r, int b, const char* text, uint32_t argb) {
  if (!text || !*text || r - l < 4 || b - t < 4) return;
  // Heights in steps of 4 keep the number of open fonts small.
  int height = std::min(b - t - 2, 96) & ~3;
  plat::Font* f = nullptr;
  for (; height >= 6; height -= 4) {
    f = FontOfHeight(height);
    if (f && TextInk(f, text).width() <= r - l - 4) break;
  }
  if (height < 6) {
    height = 6;
    f = FontOfHeight(height);
  }
  if (!f) return;
  plat::TextMetrics tm;
  plat::GetTextMetrics(f, &tm);
  InkSpan ink = TextInk(f, text);
  int penX = l + std::max(2, (r - l - ink.width()) / 2) - ink.left;
  int baseline = t + (b - t - tm.height) / 2 + tm.ascent;
  LabelInk drawn{l, t, r, b, 0, 0, 0, 0, text};
  bool inked = false;
  std::vector<uint8_t> bits;
  for (const char* p = text; *p; ++p) {
    plat::GlyphMetrics gm;
    uint32_t size = plat::GetGlyphGray8(f, uint8_t(*p), &gm, nullptr, 0);
    if (size == plat::kGlyphError) continue;
    if (size) {
      bits.assign(size, 0);
      plat::GetGlyphGray8(f, uint8_t(*p), &gm, bits.data(), size);
      uint32_t pitch = (gm.blackBoxX + 3) & ~3u;
      for (uint32_t gy = 0; gy < gm.blackBoxY; ++gy)
        for (uint32_t gx = 0; gx < gm.blackBoxX; ++gx) {
          int x = penX + gm.originX + int(gx), y = baseline - gm.originY + int(gy);
          if (bits[gy * pitch + gx]) {
            drawn.inkLeft = inked ? std::min(drawn.inkLeft, x) : x;
            drawn.inkTop = inked ? std::min(drawn.inkTop, y) : y;
            drawn.inkRight = inked ? std::max(drawn.inkRight, x + 1) : x + 1;
            drawn.inkBottom = inked ? std::max(drawn.inkBottom, y + 1) : y + 1;
            inked = true;
          }
          if (x < std::max(l, 0) || x >= std::min(r, int(c->width)) || y < std::max(t, 0) ||
              y >= std::min(b, int(c->height)))
            continue;
          uint32_t level = bits[gy * pitch + gx];
          if (!level) continue;
          // A pixel half covered or more takes the full ink: a thin stroke (the "1" of a small
          // digit cell) then keeps a solid core instead of fading to a grey hairline.
          uint32_t& px = c->argb[size_t(y) * c->width + x];
          px = Blend(px, argb, std::min(255u, level * 8));
        }
    }
    penX += gm.cellIncX;
  }
  if (g_inkLog) g_inkLog->push_back(drawn);
}

void SetLabelInkLog(std::vector<LabelInk>* log) { g_inkLog = log; }

void DrawLabelledRects(Canvas* c, const LabelledRect* rects, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const LabelledRect& q = rects[i];
    FillRect(c, q.left, q.top, q.right, q.bottom, q.fill);
    const int l = q.left + q.wordsInset[0], t = q.top + q.wordsInset[1];
    const int r = q.right - q.wordsInset[2], b = q.bottom - q.wordsInset[3];
    if ((q.fill >> 24) == 0) {
      // A clear cell (digits drawn over other pictures): no frame, and white words ringed in
      // black so that they read on any ground.
      // (Inset across only: rows of cells of 47 and 48 pixels keep one font size.)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (dx || dy) DrawLabel(c, l + 1 + dx, t + dy, r - 1 + dx, b + dy, q.label, 0xFF000000);
      DrawLabel(c, l + 1, t, r - 1, b, q.label, 0xFFFFFFFF);
      continue;
    }
    uint32_t luma = ((q.fill >> 16) & 0xFF) * 3 + ((q.fill >> 8) & 0xFF) * 6 + (q.fill & 0xFF);
    uint32_t ink = luma > 1200 ? 0xFF000000u : 0xFFFFFFFFu;
    FrameRect(c, q.left, q.top, q.right, q.bottom, ink);
    DrawLabel(c, l, t, r, b, q.label, ink);
  }
}

void ReleaseLabelFonts() {
  for (auto& kv : g_fonts)
    if (kv.second) plat::DeleteFont(kv.second);
  g_fonts.clear();
}

}  // namespace sampledata
