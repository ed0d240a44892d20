/*
 * Tests the font layer on a fixed-pitch, 22-pixel font chosen by a Chinese face name given in code
 * page 936: text metrics, text extents and 8-bit gray glyph bitmaps. The fixture creates the font
 * for each test and deletes it afterwards. Glyphs are asked for by code: a single byte's value, or
 * a lead byte shifted left 8 bits and ORed with its trail byte.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/text/text.h"

using namespace plat;

namespace {

struct FontFixture : ::testing::Test {
  void SetUp() override {
    FontDesc d;
    d.height = 22;
    d.fixedPitch = true;
    d.faceCp936 = "黑体";
    font = CreateFont(d);
    ASSERT_NE(font, nullptr);
  }
  void TearDown() override { DeleteFont(font); }

  // Two calls: one to learn the size, with a null buffer, and one to fill the buffer. A size of 0,
  // as for a space, skips the second call.
  std::vector<uint8_t> Glyph(uint32_t code, GlyphMetrics* gm) {
    uint32_t size = GetGlyphGray8(font, code, gm, nullptr, 0);
    EXPECT_NE(size, kGlyphError);
    std::vector<uint8_t> buf(size);
    if (size) {
      EXPECT_EQ(GetGlyphGray8(font, code, gm, buf.data(), size), size);
    }
    return buf;
  }

  Font* font = nullptr;
};

// For example, 'A' gives 0x41, while a double-byte character puts its lead byte in bits 8 to 15;
// only the first character of the string is read.
uint32_t Code(const char* cp936) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(cp936);
  return IsDbcsLeadByte(b[0]) ? uint32_t(b[0]) << 8 | b[1] : b[0];
}

}  // namespace

TEST_F(FontFixture, ChineseFaceComesFromACjkFontWithCellHeight) {
  TextMetrics tm;
  ASSERT_TRUE(GetTextMetrics(font, &tm));
  EXPECT_EQ(tm.height, 22);
  // Ascent and descent together fill the 22-pixel cell exactly.
  EXPECT_EQ(tm.ascent + tm.descent, 22);
  EXPECT_GT(tm.ascent, tm.descent);
  // The face has real Chinese glyphs, not empty boxes of a Latin-only font.
  GlyphMetrics gm;
  std::vector<uint8_t> you = Glyph(Code("游"), &gm);
  // A black box of at least 12 by 12 inside a 22-pixel cell shows a drawn character rather than an
  // empty one.
  EXPECT_GE(gm.blackBoxX, 12u);
  EXPECT_GE(gm.blackBoxY, 12u);
  EXPECT_GE(tm.maxCharWidth, gm.cellIncX);
  EXPECT_GT(tm.maxCharWidth, tm.aveCharWidth);
}

TEST_F(FontFixture, ExtentSumsSingleAndDoubleByteAdvances) {
  GlyphMetrics a, b, you, xi;
  Glyph('A', &a);
  Glyph('b', &b);
  Glyph(Code("游"), &you);
  Glyph(Code("戏"), &xi);
  struct Case {
    const char* text;
    int32_t width;
  } cases[] = {
      {"", 0},
      {"Ab", a.cellIncX + b.cellIncX},
      {"游戏", you.cellIncX + xi.cellIncX},
      {"A游b", a.cellIncX + you.cellIncX + b.cellIncX},
  };
  for (const Case& c : cases) {
    int32_t cx = -1, cy = -1;
    // The width is the sum of each character's cellIncX, and the height is always the cell height,
    // even for the empty string.
    ASSERT_TRUE(GetTextExtent(font, c.text, strlen(c.text), &cx, &cy));
    EXPECT_EQ(cx, c.width) << c.text;
    EXPECT_EQ(cy, 22);
  }
}

TEST_F(FontFixture, GlyphBitmapsHave65LevelsInPaddedRowsAndGdiOrigins) {
  GlyphMetrics gm;
  std::vector<uint8_t> h = Glyph('H', &gm);
  // Rows are padded to a multiple of 4 bytes; for example, a box 13 wide gives a pitch of 16.
  uint32_t pitch = (gm.blackBoxX + 3) & ~3u;
  ASSERT_EQ(h.size(), pitch * gm.blackBoxY);
  uint8_t top = *std::max_element(h.begin(), h.end());
  // Coverage runs from 0 to 64, which is 65 levels, and a pixel that is fully covered reads 64.
  EXPECT_EQ(top, 64);  // the stems are fully covered
  for (uint32_t r = 0; r < gm.blackBoxY; ++r)
    for (uint32_t c = gm.blackBoxX; c < pitch; ++c) EXPECT_EQ(h[r * pitch + c], 0) << "padding";
  // 'H' stands on the baseline: its top is its height above it.
  EXPECT_NEAR(gm.originY, int32_t(gm.blackBoxY), 1);
  GlyphMetrics g;
  Glyph('g', &g);
  // originY minus the height is the bottom edge, which for 'g' is more than 2 pixels below the
  // baseline.
  EXPECT_LT(g.originY - int32_t(g.blackBoxY), -2);  // the descender goes below
  // A space has no bitmap.
  GlyphMetrics sp;
  // No bitmap bytes, yet the advance is still filled in.
  EXPECT_EQ(GetGlyphGray8(font, ' ', &sp, nullptr, 0), 0u);
  EXPECT_GT(sp.cellIncX, 0);
  // A buffer that is too small is refused, not overrun.
  std::vector<uint8_t> small(h.size() - 1);
  // One byte short of the size that was reported gives kGlyphError.
  EXPECT_EQ(GetGlyphGray8(font, 'H', &gm, small.data(), uint32_t(small.size())), kGlyphError);
}

// A height of 0 is refused, every call with a null font fails, and DeleteFont accepts null.
TEST(Font, MissingHeightOrFontIsRefused) {
  FontDesc d;
  d.height = 0;
  EXPECT_EQ(CreateFont(d), nullptr);
  GlyphMetrics gm;
  EXPECT_EQ(GetGlyphGray8(nullptr, 'A', &gm, nullptr, 0), kGlyphError);
  int32_t cx;
  EXPECT_FALSE(GetTextExtent(nullptr, "A", 1, &cx, nullptr));
  DeleteFont(nullptr);
}
