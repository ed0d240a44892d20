/*
 * Tests the engine's small utilities: the path helpers that point into the caller's string, a
 * zero-filled allocator, and a byte stream held in memory. The stream tests follow one order of
 * calls: create it from a buffer or a whole file, seek, read with fread-style item counts, then
 * close. Each case builds its own stream, and all of them read the same ten-byte data.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/core_scratch.h"
#include "engine/util.h"

namespace {

// The name is whatever follows the last backslash and the extension whatever follows the last dot,
// so "a.b.ogg" gives "ogg", a trailing backslash gives an empty name, and a path with no dot gives
// an empty extension.
TEST(PathParts, FileNameAndExtensionPointIntoThePath) {
  struct Case {
    const char* path;
    const char* name;
    const char* ext;
  } cases[] = {
      {"Texture\\Title\\Title_01.dds", "Title_01.dds", "dds"},
      {"Title_01.dds", "Title_01.dds", "dds"},
      {"Model\\Stage\\StageWall.x", "StageWall.x", "x"},
      {"Data\\", "", ""},
      {"Sound\\a.b.ogg", "a.b.ogg", "ogg"},
      {"Illust\\NoDot", "NoDot", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const char* name = GetFileName(c.path);
    const char* ext = GetFileExtension(c.path);
    EXPECT_STREQ(name, c.name) << c.path;
    EXPECT_STREQ(ext, c.ext) << c.path;
    // Both are pointers into the caller's string, never copies.
    EXPECT_TRUE(name >= c.path && name <= c.path + std::strlen(c.path)) << c.path;
    EXPECT_TRUE(ext >= c.path && ext <= c.path + std::strlen(c.path)) << c.path;
  }
}

// A zero-byte request yields null rather than a zero-length block, and the 4096-byte block is
// released with std::free, so the allocation must be compatible with it.
TEST(AllocZeroed, ZeroFilledAndNullForZero) {
  EXPECT_EQ(AllocZeroed(0), nullptr);
  unsigned char* p = static_cast<unsigned char*>(AllocZeroed(4096));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(p[i], 0) << i;
  std::free(p);
}

TEST(MemoryStream, ReadsLikeFread) {
  const char data[] = "0123456789";  // ten bytes
  struct Case {
    const char* name;
    int start;
    size_t itemSize, count;
    int result;
    int copied;
    int after;
  } cases[] = {
      {"4 x 3 with 10 left: partial item copied, not counted", 0, 4, 3, 2, 10, 10},
      {"3 x 4 with 10 left", 0, 3, 4, 3, 10, 10},
      {"exactly the rest", 0, 5, 2, 2, 10, 10},
      {"within", 2, 1, 4, 4, 4, 6},
      {"at the end", 10, 1, 1, 0, 0, 10},
      {"one byte left, bigger item", 9, 2, 1, 0, 1, 10},
  };
  for (const Case& c : cases) {
    MemoryStream* s = CreateMemoryStream(data, 10);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(SeekMemoryStream(s, c.start, 0), 0);
    char buf[32];
    // The '#' fill lets the check below catch any byte written past the copied count.
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(ReadMemoryStream(buf, c.itemSize, c.count, s), c.result) << c.name;
    EXPECT_EQ(std::string(buf, c.copied), std::string(data + c.start, c.copied)) << c.name;
    EXPECT_EQ(buf[c.copied], '#') << c.name << ": wrote past what it copied";
    EXPECT_EQ(s->position, c.after) << c.name;
    EXPECT_EQ(CloseMemoryStream(s), 0);
  }
  MemoryStream* s = CreateMemoryStream(data, 10);
  char buf[16];
  // The first read takes all ten bytes, so the second one, at the end, returns 0.
  EXPECT_EQ(ReadMemoryStream(buf, 4, 3, s), 2);
  EXPECT_EQ(ReadMemoryStream(buf, 4, 3, s), 0);
  // A null buffer or a null stream is refused with -1 and is not counted as an empty read.
  EXPECT_EQ(ReadMemoryStream(nullptr, 1, 1, s), -1);
  EXPECT_EQ(ReadMemoryStream(buf, 1, 1, nullptr), -1);
  // A count whose byte total overflows is a partial read, not a wrapped small one.
  ASSERT_EQ(SeekMemoryStream(s, 0, 0), 0);
  // 2 x (SIZE_MAX / 2 + 2) wraps to 2 bytes, which would read only one item, so getting 5 shows
  // the read is bounded by the 10 bytes left.
  EXPECT_EQ(ReadMemoryStream(buf, 2, SIZE_MAX / 2 + 2, s), 5);
  CloseMemoryStream(s);
}

// Origins 0, 1 and 2 count from the start, the current position (set to 4) and the end (10). {3,
// 1} gives 7, {-3, 2} gives 7, and any result outside 0..10 is clamped, including INT64_MAX and
// INT64_MIN with no overflow.
TEST(MemoryStream, SeekClampsToTheData) {
  struct Case {
    int64_t offset;
    int origin;
    int result;
    int position;
  } cases[] = {
      {-5, 0, 0, 0}, {3, 0, 0, 3}, {20, 0, 0, 10}, {3, 1, 0, 7}, {-100, 1, 0, 0},
      {10, 2, 0, 10}, {-3, 2, 0, 7}, {-20, 2, 0, 0}, {INT64_MAX, 1, 0, 10}, {INT64_MIN, 2, 0, 0},
      {1, 3, -1, 4},  // unknown origin: refused, position kept
  };
  for (const Case& c : cases) {
    MemoryStream* s = CreateMemoryStream("0123456789", 10);
    s->position = 4;
    EXPECT_EQ(SeekMemoryStream(s, c.offset, c.origin), c.result) << c.offset << " from " << c.origin;
    EXPECT_EQ(s->position, c.position) << c.offset << " from " << c.origin;
    CloseMemoryStream(s);
  }
  // A null stream makes both seek and close return -1.
  EXPECT_EQ(SeekMemoryStream(nullptr, 0, 0), -1);
  EXPECT_EQ(CloseMemoryStream(nullptr), -1);
}

TEST(MemoryStream, CreateCopiesAndLoadReadsWholeFiles) {
  char src[4] = {'a', 'b', 'c', 'd'};
  MemoryStream* s = CreateMemoryStream(src, 4);
  // Changing the source after creation must not show in the stream, which proves it holds its own
  // copy.
  src[0] = 'z';
  EXPECT_EQ(s->data[0], 'a');
  CloseMemoryStream(s);
  EXPECT_EQ(CreateMemoryStream(nullptr, 4), nullptr);

  vorn_test::ScratchFolder dir;
  ASSERT_TRUE(dir.ok());
  std::string big(70000, '\0');
  // Multiplying by 7 spreads the byte values so a shifted or truncated copy fails the memcmp, and
  // the 70000 bytes go past 65536.
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7);
  ASSERT_TRUE(dir.Write("Sound/Voice.ogg", big));
  ASSERT_TRUE(dir.Write("Sound/Empty.bin", ""));

  // Backslash separators and any letter case still find the file written with forward slashes.
  s = LoadFileToMemoryStream("sound\\VOICE.ogg", "rb");  // loose files match whatever the case
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->size, 70000);
  EXPECT_EQ(s->position, 0);
  EXPECT_EQ(std::memcmp(s->data, big.data(), big.size()), 0);
  CloseMemoryStream(s);

  s = LoadFileToMemoryStream("Sound\\Empty.bin", "rb");
  ASSERT_NE(s, nullptr);
  char b;
  // An empty file still gives a stream, and its first read returns 0 items.
  EXPECT_EQ(ReadMemoryStream(&b, 1, 1, s), 0);
  CloseMemoryStream(s);

  EXPECT_EQ(LoadFileToMemoryStream("Sound\\Missing.ogg", "rb"), nullptr);
  // A name that matches only a folder yields null.
  EXPECT_EQ(LoadFileToMemoryStream("Sound", "rb"), nullptr);
}

}  // namespace
