/*
 * Runs the pack tool as a child process and checks its exit codes, its listing and the bytes it
 * extracts, then opens the same pack with the game's reader. It also checks that BuildPack rejects
 * names that the reader's fixed entry cannot hold, and it checks the byte layout of a one-entry
 * pack. The round trip depends on order: create must fail before out/ exists and succeed after it,
 * and list and extract then read the pack that create wrote.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "engine/pack.h"
#include "platform/os/os.h"
#include "support/core_scratch.h"
#include "tools/sampledata/pack_writer.h"

namespace {

using vorn_test::ScratchFolder;

struct ToolRun {
  int status;
  std::string out;
};

// Quotes the executable path and discards stderr, so out holds only standard output. The status is
// -1 when popen fails or the child does not exit normally.
ToolRun VornPack(const std::string& args) {
  std::string cmd = std::string("'") + VORN_PACK_EXE + "' " + args + " 2>/dev/null";
  ToolRun r{-1, ""};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  // The bytes depend on both the index and its high bits, so a shifted or truncated chunk of the
  // 100000-byte file reads back different.
  for (size_t i = 0; i < n; ++i) s[i] = char(i * 131 + (i >> 8));
  return s;
}

TEST(VornPack, CreateListExtractRoundTrip) {
  ScratchFolder dir;
  ASSERT_TRUE(dir.ok());
  // POSIX name below the folder -> contents. Two names differ only in case.
  const std::map<std::string, std::string> files = {
      {"Empty.bin", ""},
      {"One.bin", "\x7f"},
      {"Texture/Title/Big.dds", Pattern(100000)},
      {"Texture/Title/case.txt", "lower"},
      {"Texture/Title/CASE.txt", "upper"},
      {u8"Illust/立绘03.bmp", "cp936 name"},  // u8: file names on disk are UTF-8
  };
  for (const auto& [name, bytes] : files) ASSERT_TRUE(ScratchFolder::Write("in/" + name, bytes));

  // Create exits 1 while out/ is missing, so the pack is written only after the folder is made.
  ASSERT_EQ(VornPack("create out/Test.gdp in").status, 1) << "no folder for the pack yet";
  std::filesystem::create_directory("out");
  ASSERT_EQ(VornPack("create out/Test.gdp in").status, 0);

  ToolRun list = VornPack("list out/Test.gdp");
  ASSERT_EQ(list.status, 0);
  std::string want;
  std::map<std::string, std::string> byEntry;  // listed (UTF-8, backslash) name -> contents
  for (const auto& [name, bytes] : files) {
    std::string entry = name;
    // Both the listing and extract use backslash separators, so in/Texture/Title/Big.dds becomes
    // the entry Texture\Title\Big.dds.
    for (char& c : entry) if (c == '/') c = '\\';
    byEntry[entry] = bytes;
  }
  // Listed in byte order of the stored code page 936 names; all but the CJK one are ASCII.
  std::vector<std::pair<std::string, std::string>> ordered(byEntry.begin(), byEntry.end());
  std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
    return plat::Utf8ToCp936(a.first.c_str()) < plat::Utf8ToCp936(b.first.c_str());
  });
  for (const auto& [entry, bytes] : ordered) want += entry + " " + std::to_string(bytes.size()) + "\n";
  EXPECT_EQ(list.out, want);

  int i = 0;
  for (const auto& [entry, bytes] : byEntry) {
    std::string out = "x/" + std::to_string(i++);
    std::filesystem::create_directories("x");
    // Single quotes carry the backslashes to the tool unchanged, and each extraction writes its
    // own numbered file under x/.
    ASSERT_EQ(VornPack("extract out/Test.gdp '" + entry + "' " + out).status, 0) << entry;
    EXPECT_EQ(ScratchFolder::Read(out), bytes) << entry;
    EXPECT_TRUE(std::filesystem::exists(out)) << entry;
  }

  // The game's reader sees the same pack, with the names in code page 936.
  CPackFile pack;
  ASSERT_TRUE(pack.Open("out\\Test.gdp"));
  EXPECT_EQ(pack.GetEntryCount(), files.size());
  const PackEntry* e = pack.FindEntry("Illust\\立绘03.bmp");  // a code page 936 literal
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->size, 10u);
  EXPECT_NE(pack.FindEntry("Texture\\Title\\CASE.txt"), nullptr);
  // Lookup is case-sensitive, so the lowercase name misses, and case.txt and CASE.txt stay two
  // separate entries.
  EXPECT_EQ(pack.FindEntry("texture\\title\\big.dds"), nullptr);

  EXPECT_EQ(VornPack("extract out/Test.gdp texture\\\\title\\\\big.dds x/none").status, 1);
  EXPECT_FALSE(std::filesystem::exists("x/none"));
  EXPECT_EQ(VornPack("list out/Missing.gdp").status, 1);
  // Exit code 2 is used for a missing argument or an unknown command.
  EXPECT_EQ(VornPack("list").status, 2);
  EXPECT_EQ(VornPack("frobnicate a b").status, 2);
}

TEST(PackWriter, RefusesNamesTheReaderCannotHold) {
  std::string pack, error;
  struct Case {
    const char* why;
    std::vector<sampledata::PackSource> entries;
  } cases[] = {
      {"empty name", {{"", "x"}}},
      {"260 bytes leave no room for the terminator", {{std::string(260, 'n'), "x"}}},
      {"NUL inside", {{std::string("a\0b", 3), "x"}}},
      {"duplicate", {{"a", "1"}, {"a", "2"}}},
  };
  for (const Case& c : cases) {
    error.clear();
    EXPECT_FALSE(sampledata::BuildPack(c.entries, &pack, &error)) << c.why;
    EXPECT_FALSE(error.empty()) << c.why;
  }
  ASSERT_TRUE(sampledata::BuildPack({{std::string(259, 'n'), "xy"}}, &pack, &error));
  // The pack is a 4-byte header, one 268-byte entry and then the 2 data bytes: 4 + 268 + 2 = 274.
  ASSERT_EQ(pack.size(), 4u + 268 + 2);
  EXPECT_EQ(pack.substr(pack.size() - 2), "xy");
  EXPECT_EQ(uint8_t(pack[0]), 1);
  // Only the low two bytes of the offset are compared, and 272 fits in them.
  EXPECT_EQ(uint8_t(pack[4 + 264]) | uint8_t(pack[4 + 265]) << 8, 4 + 268);  // absolute data offset
}

}  // namespace
