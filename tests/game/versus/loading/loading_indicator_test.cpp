// The battle loading indicator started and stopped as a loader does it: it draws at once,
// then once per 1.8 s sleep, and EndLoadingScreen returns only after it has ended. The
// thread's sleeps are held by the test, so every frame can be looked at.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/app.h"
#include "engine/graphics.h"
#include "engine/texture_slots.h"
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

TEST(LoadingIndicator, DrawsAtOnceAndAfterEachSleepAndEndsBeforeEndLoadingScreenReturns) {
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
  plat::SetSleepOverride(HeldSleep);
  InitLoaderLock();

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
  {
    std::lock_guard<std::mutex> lock(g_m);
    g_freeRun = true;
    g_cv.notify_all();
  }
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

  plat::SetSleepOverride(nullptr);
  ReleaseTexture(0);
  ShutdownGraphics();
  DeleteLoaderLock();
  plat::DestroyMainWindow();
}

TEST(LoadingIndicator, ScaleFollowsTheScreenWidth) {
  EXPECT_EQ(LoadingScreenScale(640), 0.625f);
  EXPECT_EQ(LoadingScreenScale(800), 0.78125f);
  EXPECT_EQ(LoadingScreenScale(1024), 1.0f);
}

}  // namespace
