// The two loading-screen threads as their loaders drive them: the battle indicator draws at
// once, then once per 1.8 s sleep, and EndLoadingScreen returns only after it has ended; the
// start-up screen draws its loading frame once even when the loads end before its first
// sleep does, then the key prompt, then fades out. The threads' sleeps are held by the test,
// so every frame can be looked at.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/app.h"
#include "engine/graphics.h"
#include "engine/texture_slots.h"
#include "engine/textcache.h"
#include "services/input.h"
#include "game/settings/settings.h"
#include "game/shell/frameloop.h"
#include "game/shell/loader.h"
#include "game/versus/loading_indicator.h"
#include "game/shell/minimal_game_data.h"
#include "platform/gfx/gfx.h"
#include "platform/os/os.h"
#include "support/core_scratch.h"

namespace {

std::mutex g_m;
std::condition_variable g_cv;
std::thread::id g_testThread;
std::vector<uint32_t> g_threadSleeps;  // every sleep of the indicator thread
int g_permits = 0;
bool g_freeRun = false;

void HeldSleep(uint32_t ms) {
  if (std::this_thread::get_id() == g_testThread) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return;
  }
  std::unique_lock<std::mutex> lock(g_m);
  g_threadSleeps.push_back(ms);
  g_cv.notify_all();
  g_cv.wait(lock, [] { return g_freeRun || g_permits > 0; });
  if (!g_freeRun) --g_permits;
}

void WaitForSleeps(size_t n) {
  std::unique_lock<std::mutex> lock(g_m);
  g_cv.wait(lock, [n] { return g_threadSleeps.size() >= n; });
}

void Permit() {
  std::lock_guard<std::mutex> lock(g_m);
  ++g_permits;
  g_cv.notify_all();
}

struct Rgb {
  int r, g, b;
};
// A pixel of the frame the thread drew last, read while its sleep is held.
Rgb PixelOfLastFrame(int x, int y) {
  uint8_t p[4] = {};
  LockLoader();
  plat::gfx::ReadPixels(x, y, 1, 1, p);
  UnlockLoader();
  return {p[0], p[1], p[2]};
}

bool Near(Rgb p, uint32_t argb) {
  int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return abs(p.r - r) < 8 && abs(p.g - g) < 8 && abs(p.b - b) < 8;
}

class LoadingThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(g_App.CreateMainWindow(nullptr, "loading test", 640, 480, 101, MainWndProc));
    ASSERT_TRUE(InitGraphics(&g_App, 0, 0, 0));
    {
      vorn_test::ScratchFolder scratch;
      ASSERT_TRUE(vorn_test::ScratchFolder::Write("Sheet.dds", vorn_test::LoadingSheetDds()));
      ASSERT_TRUE(LoadTextureFromFile("Sheet.dds", 0));
    }
    GetSettings()->Resolution = 0;
    g_testThread = std::this_thread::get_id();
    g_threadSleeps.clear();
    g_permits = 0;
    g_freeRun = false;
    plat::SetSleepOverride(HeldSleep);
    InitLoaderLock();
  }
  void TearDown() override {
    plat::SetSleepOverride(nullptr);
    ReleaseTexture(0);
    DeleteTextCache();
    ShutdownGraphics();
    DeleteLoaderLock();
    plat::DestroyMainWindow();
  }
};

void FreeRun() {
  std::lock_guard<std::mutex> lock(g_m);
  g_freeRun = true;
  g_cv.notify_all();
}

TEST_F(LoadingThreadTest, IndicatorDrawsAtOnceAndAfterEachSleepAndEndsBeforeEndLoadingScreenReturns) {
  const uint64_t before = plat::gfx::GetStateCallCount();
  ASSERT_TRUE(StartLoadingThread(LoadingScreenThread));
  WaitForSleeps(1);
  const uint64_t afterFirst = plat::gfx::GetStateCallCount();
  EXPECT_GT(afterFirst, before) << "no frame before the first sleep";
  EXPECT_EQ(GetLoadingState(), kLoadingRunning);
  // 640x480: the picture over the window, the caption at (10, 435), no dot yet.
  EXPECT_TRUE(Near(PixelOfLastFrame(320, 200), vorn_test::kSheetColor));
  EXPECT_TRUE(Near(PixelOfLastFrame(50, 450), vorn_test::kLabelColor));
  EXPECT_TRUE(Near(PixelOfLastFrame(178, 470), vorn_test::kSheetColor));

  Permit();
  WaitForSleeps(2);
  EXPECT_GT(plat::gfx::GetStateCallCount(), afterFirst) << "no frame after the sleep";
  EXPECT_TRUE(Near(PixelOfLastFrame(178, 470), vorn_test::kSheetColor));
  Permit();
  WaitForSleeps(3);
  // Third frame: the first dot, at (170, 460), beside the caption.
  EXPECT_TRUE(Near(PixelOfLastFrame(178, 470), vorn_test::kDotColor));
  EXPECT_TRUE(Near(PixelOfLastFrame(188, 470), vorn_test::kSheetColor));

  // A loader that failed gives up from inside the lock.
  LockLoader();
  FreeRun();
  EndLoadingScreen();
  EXPECT_EQ(GetLoadingState(), kLoadingEnded);
  {
    std::lock_guard<std::mutex> lock(g_m);
    for (uint32_t ms : g_threadSleeps) EXPECT_EQ(ms, 1800u);
  }
  // The lock is free for another thread.
  std::thread other([] {
    LockLoader();
    UnlockLoader();
  });
  other.join();

  // With no indicator running, giving up returns at once.
  LockLoader();
  EndLoadingScreen();
  EXPECT_EQ(GetLoadingState(), kLoadingEnded);
}

// True when some pixel of the rectangle is near white (the version text's fill).
bool HasWhitePixel(int left, int top, int right, int bottom) {
  std::vector<uint8_t> p(size_t(right - left) * size_t(bottom - top) * 4);
  LockLoader();
  plat::gfx::ReadPixels(left, top, right - left, bottom - top, p.data());
  UnlockLoader();
  for (size_t i = 0; i < p.size(); i += 4)
    if (p[i] > 240 && p[i + 1] > 240 && p[i + 2] > 240) return true;
  return false;
}

TEST_F(LoadingThreadTest, StartupScreenDrawsOnceWhenLoadingEndsEarlyThenWaitsForAKey) {
  ASSERT_TRUE(CreateTextCache(1024, 1024, "黑体", 22));
  ASSERT_TRUE(StartLoadingThread(StartupLoadingThread));
  WaitForSleeps(1);
  // All loads end before the first 1.2 s are over.
  SetLoadingState(kLoadingStopRequested);
  Permit();
  WaitForSleeps(2);
  // The loading frame: sheet, version text at (225, 100), the label; then the prompt.
  EXPECT_TRUE(Near(PixelOfLastFrame(320, 300), vorn_test::kSheetColor));
  EXPECT_TRUE(HasWhitePixel(225, 100, 300, 120));
  EXPECT_TRUE(Near(PixelOfLastFrame(50, 450), vorn_test::kLabelColor));
  for (int frame = 0; frame < 3; ++frame) {
    Permit();
    WaitForSleeps(3 + size_t(frame));
    // The prompt, blinking: its alpha falls by 5 per step from 255.
    Rgb p = PixelOfLastFrame(50, 450);
    EXPECT_TRUE(p.r > 180 && p.g > 180 && p.b < 80) << frame << ": " << p.r << "," << p.g << "," << p.b;
    EXPECT_TRUE(HasWhitePixel(225, 100, 300, 120));
  }
  EXPECT_EQ(GetLoadingState(), kLoadingStopRequested) << "ended without a key";
  // A key, while the thread's sleep is held; then the fade-out runs to its end.
  GetPlayerInput(0)->pressed = 0x10;
  FreeRun();
  WaitLoadingScreenEnded();
  GetPlayerInput(0)->pressed = 0;
  std::lock_guard<std::mutex> lock(g_m);
  ASSERT_GE(g_threadSleeps.size(), 50u);
  EXPECT_EQ(g_threadSleeps[0], 1200u);
  for (size_t i = 1; i < g_threadSleeps.size(); ++i) EXPECT_EQ(g_threadSleeps[i], 17u) << i;
}

TEST(LoadingScreen, ScaleFollowsTheScreenWidth) {
  EXPECT_EQ(LoadingScreenScale(640), 0.625f);
  EXPECT_EQ(LoadingScreenScale(800), 0.78125f);
  EXPECT_EQ(LoadingScreenScale(1024), 1.0f);
}

}  // namespace
