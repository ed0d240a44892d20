/*
 * Tests the os layer: conversion between code page 936 and UTF-8 or UTF-32, file access by
 * case-insensitive paths with backslashes, confinement of paths to the working folder, the clock
 * override, and threads with events and a re-entrant lock. FilesTest changes into a fresh
 * directory from mkdtemp before each test, then returns to the old directory and deletes the fresh
 * one afterwards, so every relative path the tests use resolves inside a private folder. The
 * encoding tests pass their string literals straight to the Cp936 functions, so they need the
 * source to be compiled to code page 936.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/os/os.h"

namespace {

// The literals in this file must reach the program as code page 936 bytes; every other encoding
// expectation here rests on that.
TEST(Encoding, LiteralsAreCodePage936) {
  const unsigned char expected[] = {0xB4, 0xED, 0xCE, 0xF3, 0x20, 0x00};
  EXPECT_EQ(std::string("错误 "), std::string(reinterpret_cast<const char*>(expected)));
}

TEST(Encoding, RoundTrips) {
  // Mixes ASCII, double-byte text and the empty string; each one must survive the trip to UTF-8
  // and back byte for byte.
  const char* samples[] = {"Vorn -Quillmoot- ", "进程无法启动游戏", "黑体", "", "a错b"};
  for (const char* s : samples) {
    std::string utf8 = plat::Cp936ToUtf8(s);
    EXPECT_EQ(std::string(s), plat::Utf8ToCp936(utf8.c_str())) << s;
  }
  EXPECT_EQ(plat::Cp936ToUtf8("错"), std::string("\xE9\x94\x99"));
  // "a错" gives two code points, one for each character, not one per byte.
  std::u32string u = plat::Cp936ToUtf32("a错");
  ASSERT_EQ(u.size(), 2u);
  EXPECT_EQ(u[1], char32_t(0x9519));
}

// A lead byte that has only the terminator after it turns into one '?', and the 'a' before it is
// kept.
TEST(Encoding, TruncatedDoubleByteBecomesQuestionMark) {
  const char broken[] = {'a', char(0xB4), 0};
  EXPECT_EQ(plat::Cp936ToUtf8(broken), "a?");
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so tmpl names the directory it created.
    char tmpl[] = "/tmp/vorn-os-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // getcwd returns its buffer on success; the saved path lets TearDown leave the directory
    // before deleting it.
    ASSERT_EQ(getcwd(old_, sizeof old_), old_);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(old_), 0);
    std::string cmd = "rm -rf " + dir_;
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  std::string dir_;
  char old_[4096];
};

TEST_F(FilesTest, OpensLooseFilesWhateverTheCase) {
  // The folder is made with backslashes but appears on disk as Data/Sub, where fopen with slashes
  // then writes.
  ASSERT_TRUE(plat::CreateFolder("Data\\Sub"));
  FILE* f = fopen("Data/Sub/GameConfig.dat", "wb");
  ASSERT_NE(f, nullptr);
  fputs("hello", f);
  fclose(f);
  // Three spellings that differ in letter case and in separator must all reach the one file.
  for (const char* p : {"Data\\Sub\\GameConfig.dat", "data\\sub\\gameconfig.DAT", "DATA/SUB/GAMECONFIG.DAT"}) {
    std::string bytes;
    EXPECT_TRUE(plat::ReadWholeFile(p, &bytes)) << p;
    EXPECT_EQ(bytes, "hello") << p;
  }
  EXPECT_FALSE(plat::FileExists("Data\\Sub\\Missing.dat"));
  EXPECT_FALSE(plat::FileExists("Data\\Sub"));  // a folder is not a file
}

TEST_F(FilesTest, RefusesPathsLeavingTheProgramFolder) {
  std::string p;
  // Climbing above the working folder with "..", an absolute path and an empty path are all
  // refused; OpenFile refuses the same way and returns null.
  EXPECT_FALSE(plat::ResolvePath("..\\etc\\passwd", &p, false));
  EXPECT_FALSE(plat::ResolvePath("Data\\..\\..\\x", &p, false));
  EXPECT_FALSE(plat::ResolvePath("/etc/passwd", &p, false));
  EXPECT_FALSE(plat::ResolvePath("", &p, false));
  EXPECT_EQ(plat::OpenFile("..\\x", "wb"), nullptr);
}

TEST_F(FilesTest, WritesIntoExistingFolderOfOtherCase) {
  ASSERT_TRUE(plat::CreateFolder("Save"));
  // "SAVE" matches the existing folder "Save" without regard to case, so access finds the file
  // under Save.
  FILE* f = plat::OpenFile("SAVE\\New.bin", "wb");
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_EQ(access("Save/New.bin", F_OK), 0);
}

TEST(Clock, OverrideDrivesTheClock) {
  // Static so that the capture-less lambda can read it and still convert to a plain function. It
  // starts 0x10 below 2^32, so adding 0x20 wraps to 0x10, and the unsigned difference of the two
  // readings is still 0x20.
  static uint32_t fake = 0xFFFFFFF0u;
  plat::SetClockOverride([] { return fake; });
  uint32_t a = plat::TimeGetTime();
  fake += 0x20;  // wraps
  EXPECT_EQ(uint32_t(plat::TimeGetTime() - a), 0x20u);
  // Restores the real clock for the tests that follow.
  plat::SetClockOverride(nullptr);
}

// Shared by the test and the worker thread; counter is only touched while cs is held.
struct ThreadCtx {
  plat::Event started;
  plat::CriticalSection cs;
  int counter = 0;
};

TEST(Threads, EventWakesWaiterAndLockIsRecursive) {
  ThreadCtx ctx;
  // The worker enters the lock twice before leaving it twice, which a lock that cannot be
  // re-entered would deadlock on; only then does it set started.
  ASSERT_TRUE(plat::StartThread(
      [](void* p) -> uint32_t {
        auto* c = static_cast<ThreadCtx*>(p);
        c->cs.Enter();
        c->cs.Enter();
        c->counter++;
        c->cs.Leave();
        c->cs.Leave();
        c->started.Set();
        return 0;
      },
      &ctx));
  // Returns once the worker has set the event, or false after 5000.
  ASSERT_TRUE(ctx.started.Wait(5000));
  ctx.cs.Enter();
  EXPECT_EQ(ctx.counter, 1);
  ctx.cs.Leave();
  // Auto-reset: the first wait consumed the signal.
  EXPECT_FALSE(ctx.started.Wait(10));
}

TEST(Threads, ManualResetStaysSet) {
  plat::Event e(true, false);
  // A manual-reset event stays signalled through any number of waits until Reset clears it.
  e.Set();
  EXPECT_TRUE(e.Wait(0));
  EXPECT_TRUE(e.Wait(0));
  e.Reset();
  EXPECT_FALSE(e.Wait(1));
}

}  // namespace
