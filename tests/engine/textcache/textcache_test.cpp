#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/textcache.h"
#include "platform/text/text.h"
#include "support/image_gl_fixture.h"
#include "support/mutate.h"

namespace gfx = plat::gfx;

namespace {

class TextCacheTest : public vorn_test::ImageGlTest {
 protected:
  void SetUp() override {
    ImageGlTest::SetUp();
    ClearTo(0xFF102040u);
  }

  static std::unique_ptr<CTextCache> Make(uint32_t w, uint32_t h) {
    auto c = std::make_unique<CTextCache>();
    EXPECT_TRUE(c->Create(w, h, "黑体", 22));
    return c;
  }

  static plat::TextMetrics Metrics(const CTextCache& c) {
    plat::TextMetrics tm;
    EXPECT_TRUE(plat::GetTextMetrics(c.GetFont(), &tm));
    return tm;
  }

  static int32_t Extent(const CTextCache& c, const char* text) {
    int32_t cx = 0, cy = 0;
    EXPECT_TRUE(plat::GetTextExtent(c.GetFont(), text, strlen(text), &cx, &cy));
    return cx;
  }

  // Sum of the atlas alpha inside an entry's rectangle.
  static uint64_t AtlasAlpha(CTextCache& c, const TextCacheEntry* e) {
    gfx::LockedRect lr;
    EXPECT_TRUE(gfx::LockTexture(c.GetD3DTexture(), 0, &lr, nullptr, gfx::kLockReadOnly));
    uint64_t sum = 0;
    for (uint32_t y = e->y; y < e->y + e->height; ++y)
      for (uint32_t x = e->x; x < e->x + e->width; ++x)
        sum += reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x] >> 24;
    gfx::UnlockTexture(c.GetD3DTexture(), 0);
    return sum;
  }
};

struct GlyphBox {
  int x0, y0, x1, y1;
};

// Where each glyph of a single-line text lands when its entry is drawn unscaled at (x, y).
std::vector<GlyphBox> GlyphBoxes(const plat::Font* font, const char* text, int x, int y) {
  plat::TextMetrics tm;
  plat::GetTextMetrics(font, &tm);
  std::vector<GlyphBox> boxes;
  int pen = 0;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  for (size_t i = 0; p[i];) {
    uint32_t code = p[i++];
    if (plat::IsDbcsLeadByte(uint8_t(code))) code = code << 8 | p[i++];
    plat::GlyphMetrics gm;
    uint32_t size = plat::GetGlyphGray8(font, code, &gm, nullptr, 0);
    if (code == ' ') {
      pen += tm.maxCharWidth / 2;
      continue;
    }
    if (size > 0) {
      int gx = x + pen + gm.originX, gy = y + tm.ascent - gm.originY;
      boxes.push_back({gx, gy, gx + int(gm.blackBoxX), gy + int(gm.blackBoxY)});
    }
    pen += int(gm.blackBoxX) + gm.originX;
  }
  return boxes;
}

}  // namespace

TEST_F(TextCacheTest, OutlinedTextsCoverEachGlyphBox) {
  auto cache = Make(1024, 1024);
  ClearTo(0xFF3070B0u);  // light enough for the black outline to show in the picture
  EnableAlphaBlend();
  struct Line {
    const char* text;
    int x, y;
  } lines[] = {{"Ver1.51+", 20, 20}, {"进程无法启动游戏", 20, 70}};
  for (const Line& l : lines)
    ASSERT_TRUE(cache->DrawTextOutlined(float(l.x), float(l.y), 0xFFFFFFFFu, 0xFF000000u, 1.0f, 1.0f, 0, "%s", l.text));
  ASSERT_TRUE(gfx::SaveScreenshotPng("textcache_outlined.png"));

  std::vector<uint8_t> px = Read(0, 0, kWidth, kHeight);
  auto at = [&](int x, int y) { return &px[(size_t(y) * kWidth + x) * 4]; };
  auto white = [&](int x, int y) { const uint8_t* p = at(x, y); return p[0] > 200 && p[1] > 200 && p[2] > 200; };
  auto black = [&](int x, int y) { const uint8_t* p = at(x, y); return p[0] < 40 && p[1] < 40 && p[2] < 40; };
  for (const Line& l : lines) {
    std::vector<GlyphBox> boxes = GlyphBoxes(cache->GetFont(), l.text, l.x, l.y);
    ASSERT_EQ(boxes.size(), 8u) << l.text;  // eight glyphs in each line
    for (size_t g = 0; g < boxes.size(); ++g) {
      const GlyphBox& b = boxes[g];
      int area = (b.x1 - b.x0) * (b.y1 - b.y0), lit = 0, outline = 0;
      for (int y = b.y0 - 1; y <= b.y1; ++y)
        for (int x = b.x0 - 1; x <= b.x1; ++x) {
          bool inside = x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1;
          if (inside && white(x, y)) ++lit;
          if (black(x, y)) ++outline;
        }
      // Every glyph shows its strokes in the main colour with the outline around them.
      EXPECT_GE(lit * 100, area * 8) << l.text << " glyph " << g << " lit " << lit << " of " << area;
      EXPECT_GT(outline, 0) << l.text << " glyph " << g;
    }
    // Nothing lit outside the glyph boxes (the outline reaches one pixel beyond them).
    const TextCacheEntry* e = cache->Find(l.text);
    ASSERT_NE(e, nullptr);
    for (int y = l.y - 2; y < l.y + int(e->height) + 2; ++y)
      for (int x = l.x - 2; x < l.x + int(e->width) + 2; ++x) {
        bool near = std::any_of(boxes.begin(), boxes.end(), [&](const GlyphBox& b) {
          return x >= b.x0 - 1 && x <= b.x1 && y >= b.y0 - 1 && y <= b.y1;
        });
        if (!near) {
          EXPECT_FALSE(white(x, y) || black(x, y)) << l.text << " stray pixel at " << x << ", " << y;
        }
      }
  }
}

// A string cached in the middle of a frame must not cost the atlas what it held: a text drawn
// before it, and drawn again after it, looks the same both times.
TEST_F(TextCacheTest, ATextCachedMidFrameLeavesTheOthersDrawable) {
  auto cache = Make(128, 256);  // narrow: the second text goes to a row of its own
  EnableAlphaBlend();
  ASSERT_TRUE(cache->DrawText(10, 10, 0xFFFFFFFFu, 1.0f, 0, "%s", "Round 1"));
  // A state change sends the first text to GL before the next is cached, as in a HUD.
  gfx::SetRenderState(gfx::kRsAlphaBlendEnable, 0);
  EnableAlphaBlend();
  ASSERT_TRUE(cache->DrawText(10, 50, 0xFFFFFFFFu, 1.0f, 0, "%s", "Time 99"));
  ASSERT_TRUE(cache->DrawText(10, 90, 0xFFFFFFFFu, 1.0f, 0, "%s", "Round 1"));
  const TextCacheEntry* e = cache->Find("Round 1");
  ASSERT_NE(e, nullptr);
  const int w = int(e->width), h = int(e->height);
  std::vector<uint8_t> first = Read(10, 10, w, h), again = Read(10, 90, w, h), other = Read(10, 50, w, h);
  auto lit = [](const std::vector<uint8_t>& px) {
    int n = 0;
    for (size_t i = 0; i < px.size(); i += 4) n += px[i] > 200;
    return n;
  };
  EXPECT_GT(lit(first), 20);
  EXPECT_GT(lit(other), 20);
  EXPECT_TRUE(again == first) << "the first text drawn again after the second was cached differs";
}

// A HUD whose numbers all change at once caches its texts one after another in one 2D pass:
// they wait and go to GL together, as texts already cached do, and draw what they draw sent
// one by one.
TEST_F(TextCacheTest, TextsCachedInOnePassWaitTogetherAndDrawAsOneByOne) {
  const char* const texts[] = {"P1 00012", "P2 01246", "P3 02480", "P4 03714", "P5 04948", "P6 06182", "P7 07416"};
  struct Pass {
    uint64_t calls = 0;
    std::vector<uint8_t> px;
  };
  auto draw = [&](CTextCache* c) {
    ClearTo(0xFF3070B0u);
    EnableAlphaBlend();
    Pass out;
    const uint64_t before = gfx::GetStateCallCount();
    for (int i = 0; i < 7; ++i)
      EXPECT_TRUE(c->DrawTextOutlined(float(4 + (i % 2) * 120), float(4 + i * 32), 0xFFFFFFFFu, 0xFF000000u, 1.0f,
                                      1.0f, 0, "%s", texts[i]));
    gfx::TakeGlError();  // sends what waits
    out.calls = gfx::GetStateCallCount() - before;
    out.px = Read(0, 0, kWidth, kHeight);
    return out;
  };
  // Narrow: two texts to a row, so that rows start at the atlas's left edge, where linear
  // filtering reaches round to the right one.
  auto cache = Make(200, 256);
  Pass cached = draw(cache.get());
  // The whole atlas sent again: the texts must look as they did from the parts sent.
  gfx::LockedRect lr;
  ASSERT_TRUE(gfx::LockTexture(cache->GetD3DTexture(), 0, &lr, nullptr, 0));
  ASSERT_TRUE(gfx::UnlockTexture(cache->GetD3DTexture(), 0));
  Pass again = draw(cache.get());
  EXPECT_EQ(cache->GetEntryCount(), 7u);
  EXPECT_EQ(cached.calls, again.calls);
  EXPECT_TRUE(cached.px == again.px);
  gfx::SetDrawBatching(false);
  auto alone = Make(200, 256);
  Pass oneByOne = draw(alone.get());
  gfx::SetDrawBatching(true);
  EXPECT_GT(oneByOne.calls, cached.calls);
  EXPECT_TRUE(oneByOne.px == cached.px);
}

TEST_F(TextCacheTest, OneEntryPerTextWhateverTheColourOrScale) {
  auto cache = Make(1024, 1024);
  ASSERT_TRUE(cache->DrawText(0, 0, 0xFFFFFFFFu, 1.0f, 0, "HP %d", 42));
  ASSERT_TRUE(cache->DrawText(50, 50, 0xFFFF0000u, 2.0f, 1, "HP %d", 42));
  ASSERT_TRUE(cache->CacheText("HP 42"));
  EXPECT_EQ(cache->GetEntryCount(), 1u);
  ASSERT_TRUE(cache->DrawText(0, 0, 0xFFFFFFFFu, 1.0f, 0, "HP %d", 43));
  EXPECT_EQ(cache->GetEntryCount(), 2u);
  EXPECT_NE(cache->Find("HP 43"), nullptr);
  EXPECT_EQ(cache->Find("HP 4"), nullptr);
  EXPECT_EQ(cache->Find(nullptr), nullptr);
  EXPECT_FALSE(cache->CacheText(nullptr));
  // A data text that looks like a format is drawn as it stands through "%s".
  ASSERT_TRUE(cache->DrawText(0, 0, 0xFFFFFFFFu, 1.0f, 0, "%s", "50%s%n"));
  EXPECT_NE(cache->Find("50%s%n"), nullptr);
}

TEST_F(TextCacheTest, PlacementWrapsAtTheRightEdgeAndKeepsTheBottomFree) {
  struct Case {
    const char* what;
    int extraWidth, extraHeight;
    bool fits;
    uint32_t x, y;
  } cases[] = {
      {"ends exactly at the right edge: next row", 0, 1, true, 0, 2},
      {"one pixel short of the edge: same row", 1, 1, true, 0, 0},
      {"bottom at height - 100: refused", 1, 0, false, 0, 0},
  };
  auto probe = Make(64, 256);
  const int32_t cx = Extent(*probe, "AB");
  const int32_t cy = Metrics(*probe).height;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The text is placed at x = 0, so the atlas width decides the wrap; with the wrap the
    // row moves down by 2 (no text placed yet, line height 0).
    auto cache = Make(uint32_t(cx + c.extraWidth), uint32_t(100 + cy + c.extraHeight + (c.extraWidth ? 0 : 2)));
    EXPECT_EQ(cache->CacheText("AB"), c.fits);
    if (!c.fits) {
      EXPECT_EQ(cache->GetEntryCount(), 0u);
      continue;
    }
    const TextCacheEntry* e = cache->Find("AB");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->x, c.x);
    EXPECT_EQ(e->y, c.y);
  }
  // Two-pixel gaps along a row, and a new row below the tallest text so far.
  auto cache = Make(1024, 1024);
  ASSERT_TRUE(cache->CacheText("A"));
  ASSERT_TRUE(cache->CacheText("B"));
  const TextCacheEntry* a = cache->Find("A");
  const TextCacheEntry* b = cache->Find("B");
  EXPECT_EQ(b->x, a->x + a->width);
  EXPECT_EQ(a->height, uint32_t(cy + 2));
  // After a clear the next text starts at the top-left again.
  ASSERT_TRUE(cache->Clear());
  EXPECT_EQ(cache->GetEntryCount(), 0u);
  ASSERT_TRUE(cache->CacheText("C"));
  EXPECT_EQ(cache->Find("C")->x, 0u);
  EXPECT_EQ(cache->Find("C")->y, 0u);
}

TEST_F(TextCacheTest, LineFeedsBlanksAndBrokenBytes) {
  auto cache = Make(1024, 1024);
  const plat::TextMetrics tm = Metrics(*cache);
  auto advance = [&](uint32_t code) {
    plat::GlyphMetrics gm;
    plat::GetGlyphGray8(cache->GetFont(), code, &gm, nullptr, 0);
    return uint32_t(int32_t(gm.blackBoxX) + gm.originX);
  };
  struct Case {
    const char* text;
    uint32_t width, height;
    bool blank;
  } cases[] = {
      {"A\nW", std::max(advance('A'), advance('W')) + 2, uint32_t(2 * tm.height + 2), false},
      {"A\r\nW", std::max(advance('A'), advance('W')) + 2, uint32_t(2 * tm.height + 2), false},
      {" ", uint32_t(tm.maxCharWidth / 2 + 2), uint32_t(tm.height + 2), true},
      {"%", advance('%') + 2, uint32_t(tm.height + 2), false},
      {"\x81\x40", uint32_t(tm.maxCharWidth + 2), uint32_t(tm.height + 2), true},
      {"\xB9", 2, uint32_t(tm.height + 2), true},  // a lead byte with nothing after it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    ASSERT_TRUE(cache->CacheText("%s", c.text));
    const TextCacheEntry* e = cache->Find(c.text);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->width, c.width);
    EXPECT_EQ(e->height, c.height);
    EXPECT_EQ(AtlasAlpha(*cache, e) == 0, c.blank);
  }
}

TEST_F(TextCacheTest, LongAndManyLineTextsStayInsideTheAtlas) {
  auto cache = Make(256, 256);
  std::string longText(600, 'M');
  ASSERT_TRUE(cache->CacheText("%s", longText.c_str()));
  EXPECT_EQ(strlen(cache->GetEntry(0)->text), kTextCacheFormatBytes - 1);
  std::string lines;
  for (int i = 0; i < 40; ++i) lines += "Wj\n";
  EXPECT_TRUE(cache->CacheText("%s", lines.c_str()));
}

TEST_F(TextCacheTest, OutlineCopiesComeFirstAndTheMainColourLast) {
  auto cache = Make(1024, 1024);
  EnableAlphaBlend();
  const char* text = "H";
  std::vector<GlyphBox> box = GlyphBoxes(cache->GetFont(), text, 40, 40);
  ASSERT_EQ(box.size(), 1u);
  // Where the glyph is fully covered the last copy alone shows: count pure main-colour and
  // pure outline-colour pixels.
  auto count = [&](uint32_t rgb) {
    int n = 0;
    for (int y = box[0].y0; y < box[0].y1; ++y)
      for (int x = box[0].x0; x < box[0].x1; ++x) n += Rgb(x, y) == rgb;
    return n;
  };
  ASSERT_TRUE(cache->DrawTextOutlined(40, 40, 0xFF00FF00u, 0xFFFF0000u, 1.0f, 0.0f, 0, "%s", text));
  EXPECT_GT(count(0x00FF00u), 10);
  EXPECT_EQ(count(0xFF0000u), 0);

  // At depth each later copy is nearer, so with a strict depth test the main colour still
  // comes out on top.
  ClearTo(0xFF102040u);
  gfx::SetRenderState(gfx::kRsZEnable, 1);
  gfx::SetRenderState(gfx::kRsZFunc, gfx::kCmpLess);
  ASSERT_TRUE(cache->DrawTextOutlinedAtDepth(40, 40, 0.5f, 0xFF00FF00u, 0xFFFF0000u, 1.0f, 0.0f, 0, "%s", text));
  EXPECT_GT(count(0x00FF00u), 10);
  EXPECT_EQ(count(0xFF0000u), 0);
  EXPECT_EQ(cache->GetEntryCount(), 1u);
}

TEST_F(TextCacheTest, DeviceResetRemakesTheAtlasAndForgetsItsTexts) {
  auto cache = Make(512, 512);
  ASSERT_TRUE(cache->CacheText("before"));
  EXPECT_EQ(gfx::TexturePool(cache->GetD3DTexture()), uint32_t(gfx::kPoolDefault));
  // What the device code does around a reset: release, reset, restore, clear.
  ASSERT_TRUE(cache->ReleaseInterfaces());
  EXPECT_EQ(cache->GetD3DTexture(), nullptr);
  EXPECT_FALSE(cache->CacheText("while lost"));
  ASSERT_EQ(gfx::Reset(gfx::PresentParams{kWidth, kHeight}), gfx::kOk);
  ASSERT_TRUE(cache->Restore());
  ASSERT_TRUE(cache->Clear());
  ASSERT_NE(cache->GetD3DTexture(), nullptr);
  EXPECT_EQ(cache->GetEntryCount(), 0u);
  EXPECT_EQ(cache->Find("before"), nullptr);
  uint32_t w = 0, h = 0;
  gfx::TextureLevelSize(cache->GetD3DTexture(), 0, &w, &h);
  EXPECT_EQ(w, 512u);
  EXPECT_EQ(gfx::TextureUsage(cache->GetD3DTexture()), uint32_t(gfx::kUsageDynamic));
  ASSERT_TRUE(cache->DrawText(0, 0, 0xFFFFFFFFu, 1.0f, 0, "after"));
  EXPECT_EQ(cache->Find("after")->y, 0u);
  EXPECT_GT(AtlasAlpha(*cache, cache->Find("after")), 0u);
}

TEST_F(TextCacheTest, ArbitraryBytesFromOutsideNeverWritePastTheAtlas) {
  auto cache = Make(256, 256);
  const std::vector<std::string> seeds = {"Ver1.51+", "进程无法启动游戏", "a\r\nb\nc", "\x81\x40 %% \xFE",
                                          std::string(300, 'W')};
  int drawn = 0;
  vorn_test::RunMutations(seeds, 400, 0xC0FFEEu, [&](const std::string& s) {
    if (cache->GetEntryCount() > 40) {
      ASSERT_TRUE(cache->Clear());
    }
    std::string text = s.substr(0, s.find('\0'));
    drawn += cache->DrawText(0, 0, 0xFFFFFFFFu, 1.0f, 0, "%s", text.c_str());
  });
  EXPECT_GT(drawn, 0);
}
