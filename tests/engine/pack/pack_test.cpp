#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/pack.h"
#include "support/core_scratch.h"
#include "tools/sampledata/pack_writer.h"

namespace {

using sampledata::PackSource;
using vorn_test::ScratchFolder;

std::string Pattern(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char(i * 31 + seed);
  return s;
}

bool WritePack(const std::string& rel, const std::vector<PackSource>& entries) {
  std::string pack, error;
  return sampledata::BuildPack(entries, &pack, &error) && ScratchFolder::Write(rel, pack);
}

std::string ReadAll(const CPackFile& pack, const char* name) {
  const PackEntry* e = pack.FindEntry(name);
  uint8_t* bytes = pack.ReadEntry(name);
  if (!e || !bytes) return "<null>";
  std::string s(reinterpret_cast<char*>(bytes), e->size);
  std::free(bytes);
  return s;
}

TEST(PackFile, EmptyPackOpensAndFindsNothing) {
  ScratchFolder dir;
  ASSERT_TRUE(WritePack("Data/Empty.gdp", {}));
  CPackFile pack;
  EXPECT_EQ(pack.FindEntry("x"), nullptr);  // never opened
  ASSERT_TRUE(pack.Open("Data\\Empty.gdp"));
  EXPECT_EQ(pack.GetEntryCount(), 0u);
  EXPECT_EQ(pack.FindEntry(""), nullptr);
  EXPECT_EQ(pack.FindEntry("Shader\\VornEffects.fx"), nullptr);
  EXPECT_EQ(pack.ReadEntry("Shader\\VornEffects.fx"), nullptr);
}

TEST(PackFile, NamesAreExactAndBytesComeBack) {
  ScratchFolder dir;
  const std::string big = Pattern(5000, 3);
  ASSERT_TRUE(WritePack("Data/GameData.gdp", {{"Texture\\Title\\Title_01.dds", "upper"},
                                              {"texture\\title\\title_01.dds", "lower"},
                                              {"Empty.bin", ""},
                                              {"Model\\Big.x", big}}));
  CPackFile pack;
  ASSERT_TRUE(pack.Open("Data\\GameData.gdp"));
  EXPECT_STREQ(pack.GetPath(), "Data\\GameData.gdp");
  EXPECT_EQ(ReadAll(pack, "Texture\\Title\\Title_01.dds"), "upper");
  EXPECT_EQ(ReadAll(pack, "texture\\title\\title_01.dds"), "lower");
  EXPECT_EQ(pack.FindEntry("TEXTURE\\TITLE\\TITLE_01.DDS"), nullptr);
  EXPECT_EQ(pack.FindEntry("Texture/Title/Title_01.dds"), nullptr);
  EXPECT_EQ(ReadAll(pack, "Model\\Big.x"), big);

  const PackEntry* empty = pack.FindEntry("Empty.bin");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->size, 0u);
  EXPECT_EQ(pack.ReadEntry("Empty.bin"), nullptr);  // loaders treat this as a failed read
  EXPECT_EQ(pack.ReadEntry(static_cast<const PackEntry*>(nullptr)), nullptr);

  pack.Close();
  EXPECT_EQ(pack.GetEntryCount(), 0u);
  EXPECT_STREQ(pack.GetPath(), "");
  EXPECT_EQ(pack.FindEntry("Model\\Big.x"), nullptr);
}

TEST(PackFile, EntryRunningPastTheEndKeepsAZeroTail) {
  ScratchFolder dir;
  std::string raw;
  sampledata::AppendU32(&raw, 5);
  uint32_t data = 4 + 5 * 268;
  uint32_t fileSize = data + 4;
  sampledata::AppendEntryRecord(&raw, "Tail", 10, data);
  sampledata::AppendEntryRecord(&raw, "Beyond", 6, data + 1000);
  sampledata::AppendEntryRecord(&raw, "Whole", 2, data);
  sampledata::AppendEntryRecord(&raw, "AsLargeAsThePack", fileSize, 0);
  sampledata::AppendEntryRecord(&raw, "LargerThanThePack", fileSize + 1, data);
  raw += "abcd";
  ASSERT_TRUE(ScratchFolder::Write("p.gdp", raw));
  CPackFile pack;
  ASSERT_TRUE(pack.Open("p.gdp"));
  EXPECT_EQ(ReadAll(pack, "Tail"), std::string("abcd\0\0\0\0\0\0", 10));
  EXPECT_EQ(ReadAll(pack, "Beyond"), std::string(6, '\0'));
  EXPECT_EQ(ReadAll(pack, "Whole"), "ab");
  EXPECT_EQ(ReadAll(pack, "AsLargeAsThePack"), raw);
  // A size no tail can explain is a damaged record: no allocation of that size.
  EXPECT_EQ(pack.ReadEntry("LargerThanThePack"), nullptr);
}

// A pack is outside input: a directory that does not fit the file fails the open, and the
// pack is left empty but usable.
TEST(PackFile, DamagedDirectoriesFailTheOpen) {
  auto withCount = [](uint32_t count, int records, const std::string& name) {
    std::string raw;
    sampledata::AppendU32(&raw, count);
    for (int i = 0; i < records; ++i) sampledata::AppendEntryRecord(&raw, name, 0, 0);
    return raw;
  };
  std::string unterminated = withCount(1, 0, "");
  unterminated += std::string(260, 'A');
  sampledata::AppendU32(&unterminated, 0);
  sampledata::AppendU32(&unterminated, 0);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"count cut short", std::string("\1\0", 2)},
      {"count without records", withCount(1, 0, "a")},
      {"one record short", withCount(2, 1, "a")},
      {"half a record", withCount(1, 1, "a").substr(0, 4 + 134)},
      {"count of 2^32 - 1", withCount(0xFFFFFFFFu, 2, "a")},
      {"count whose size wraps 32 bits", withCount(0x0F489FFFu, 1, "a")},
      {"name without terminator", unterminated},
  };
  ScratchFolder dir;
  ASSERT_TRUE(WritePack("good.gdp", {{"a", "1"}}));
  for (const Case& c : cases) {
    ASSERT_TRUE(ScratchFolder::Write("bad.gdp", c.bytes));
    CPackFile pack;
    ASSERT_TRUE(pack.Open("good.gdp"));
    EXPECT_FALSE(pack.Open("bad.gdp")) << c.name;
    EXPECT_EQ(pack.GetEntryCount(), 0u) << c.name;
    EXPECT_EQ(pack.FindEntry("a"), nullptr) << c.name;
    EXPECT_TRUE(pack.Open("good.gdp")) << c.name;
    EXPECT_EQ(ReadAll(pack, "a"), "1") << c.name;
  }
  CPackFile pack;
  EXPECT_FALSE(pack.Open("Missing.gdp"));
  EXPECT_FALSE(pack.Open(nullptr));
  std::filesystem::create_directory("Folder.gdp");
  EXPECT_FALSE(pack.Open("Folder.gdp"));
  EXPECT_FALSE(pack.Open(std::string(300, 'p').c_str()));
}

TEST(PackFile, ReadsReopenTheFile) {
  ScratchFolder dir;
  ASSERT_TRUE(WritePack("p.gdp", {{"a", "1"}}));
  CPackFile pack;
  ASSERT_TRUE(pack.Open("p.gdp"));
  std::filesystem::remove("p.gdp");
  EXPECT_NE(pack.FindEntry("a"), nullptr);
  EXPECT_EQ(pack.ReadEntry("a"), nullptr);
}

TEST(PackFile, ExtractCreatesFoldersAndOverwrites) {
  ScratchFolder dir;
  const std::string picture = Pattern(3000, 9);  // several 1024-byte chunks
  ASSERT_TRUE(WritePack("Data/ExData01.gdp", {{"Illust\\Illust03.bmp", picture},
                                              {"Illust\\Deep\\Er\\x.txt", "deep"},
                                              {"Empty.txt", ""},
                                              {"..\\escape.txt", "no"},
                                              {"\\tmp\\vorn-absolute.txt", "no"}}));
  CPackFile pack;
  ASSERT_TRUE(pack.Open("Data\\ExData01.gdp"));

  EXPECT_TRUE(pack.ExtractEntry("Illust\\Illust03.bmp"));
  EXPECT_EQ(ScratchFolder::Read("Illust/Illust03.bmp"), picture);
  ASSERT_TRUE(ScratchFolder::Write("Illust/Illust03.bmp", picture + "a longer old file"));
  EXPECT_TRUE(pack.ExtractEntry("Illust\\Illust03.bmp"));
  EXPECT_EQ(ScratchFolder::Read("Illust/Illust03.bmp"), picture);

  EXPECT_TRUE(pack.ExtractEntry("Illust\\Deep\\Er\\x.txt"));
  EXPECT_EQ(ScratchFolder::Read("Illust/Deep/Er/x.txt"), "deep");

  EXPECT_FALSE(pack.ExtractEntry("Illust\\Missing.bmp"));
  EXPECT_FALSE(pack.ExtractEntry("Empty.txt"));  // an empty entry cannot be read
  EXPECT_FALSE(std::filesystem::exists("Empty.txt"));

  // Names that would leave the current folder are refused, not followed.
  EXPECT_FALSE(pack.ExtractEntry("..\\escape.txt"));
  EXPECT_FALSE(std::filesystem::exists("../escape.txt"));
  EXPECT_FALSE(pack.ExtractEntry("\\tmp\\vorn-absolute.txt"));
  EXPECT_FALSE(std::filesystem::exists("/tmp/vorn-absolute.txt"));
}

}  // namespace
