#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/task.h"
#include "game/settings/settings.h"
#include "game/shell/frameloop.h"
#include "platform/os/os.h"

namespace {

void SetLoopSettings(int32_t fps60, int32_t loadReduction, int32_t keepRunning) {
  GetSettings()->Fps60 = fps60;
  GetSettings()->LoadReduction = loadReduction;
  GetSettings()->KeepRunning = keepRunning;
}

struct LoopSettings {
  int32_t fps60, loadReduction, keepRunning;
};

uint32_t g_now = 0;
std::string g_log;  // S sounds, u update, B begin, d draw, O overlay, E end, R reload, z sleep

int Update(TaskNode*) { g_log += 'u'; return 0; }
void Draw(TaskNode*) { g_log += 'd'; }

class FrameLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 5000;
    g_log.clear();
    plat::SetClockOverride([] { return g_now; });
    plat::SetSleepOverride([](uint32_t ms) {
      g_log += 'z';
      g_now += ms;
    });
    FrameLoopHooks hooks;
    hooks.updateSounds = [] { g_log += 'S'; };
    hooks.beginFrame = [] { g_log += 'B'; return true; };
    hooks.drawOverlay = [] { g_log += 'O'; };
    hooks.endFrame = [] { g_log += 'E'; return true; };
    hooks.reloadShaders = [] { g_log += 'R'; };
    SetFrameLoopHooks(hooks);
    SetLoopSettings(1, 0, 0);
    g_App = CApplication();
    g_App.StartFrameTimer(0);
    g_App.WaitNextFrame();
    InitTaskList();
    AddTask(1, Update, nullptr, Draw);
  }
  void TearDown() override {
    ClearTasks();
    SetFrameLoopHooks(FrameLoopHooks());
    plat::SetClockOverride(nullptr);
    plat::SetSleepOverride(nullptr);
    plat::Message m;
    while (plat::PeekWindowMessage(&m)) {
    }
  }
  // Runs one pass after `work` ms of game time and returns what it did.
  std::string Pass(uint32_t work) {
    g_log.clear();
    g_now += work;
    EXPECT_TRUE(RunFramePass());
    return g_log;
  }
};

TEST_F(FrameLoopTest, UpdatesOnMeasuredTimeAndDrawsOnTicks) {
  struct Case {
    const char* name;
    LoopSettings settings;
    std::vector<uint32_t> work;
    std::vector<std::string> passes;
  } cases[] = {
      // A pass in the same millisecond sleeps 1 ms; that millisecond is the next pass's time.
      {"60 fps", {1, 0, 0}, {0, 0, 15, 1, 17}, {"z", "Su", "Su", "SuBdOE", "SuBdOE"}},
      // The remainder above 17 is dropped: 30 + 4 gives no second tick.
      {"60 fps drops remainder", {1, 0, 0}, {30, 4, 13}, {"SuBdOE", "Su", "SuBdOE"}},
      {"30 fps", {0, 0, 0}, {17, 16, 1, 50}, {"Su", "Su", "SuBdOE", "SuBdOE"}},
      // Load reduction sleeps 1 ms more on every active pass, and that time is measured.
      {"load reduction", {1, 1, 0}, {0, 0, 15}, {"zz", "Suz", "SuBdOEz"}},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    SetLoopSettings(c.settings.fps60, c.settings.loadReduction, c.settings.keepRunning);
    for (size_t i = 0; i < c.work.size(); ++i)
      EXPECT_EQ(Pass(c.work[i]), c.passes[i]) << c.name << " pass " << i;
  }
}

TEST_F(FrameLoopTest, InactiveWindowOnlyMeasuresAndSleeps) {
  MainWndProc(nullptr, plat::WM_ACTIVATE, 0x0100, 0);  // only the low byte counts: inactive
  ASSERT_EQ(g_App.IsActive(), 0);
  EXPECT_EQ(Pass(500), "z");
  EXPECT_EQ(GetFrameMs(), 500u);
  EXPECT_EQ(Pass(40), "z");

  MainWndProc(nullptr, plat::WM_ACTIVATE, plat::WA_ACTIVE, 0);
  // The 540 ms spent inactive do not pile up: only the last sleep and this pass count.
  EXPECT_EQ(Pass(3), "Su");
  EXPECT_EQ(GetFrameMs(), 4u);
}

TEST_F(FrameLoopTest, KeepRunningWhileInactive) {
  GetSettings()->KeepRunning = 1;
  MainWndProc(nullptr, plat::WM_ACTIVATE, plat::WA_INACTIVE, 0);
  EXPECT_EQ(Pass(20), "SuBdOE");
}

TEST_F(FrameLoopTest, MessagesComeBeforeGameWorkAndQuitEndsTheLoop) {
  plat::PostWindowMessage(nullptr, plat::WM_USER + 1, 0, 0);
  plat::PostWindowMessage(nullptr, plat::WM_USER + 2, 0, 0);
  EXPECT_EQ(Pass(20), "");
  EXPECT_EQ(Pass(0), "");
  EXPECT_EQ(Pass(0), "SuBdOE");

  // Destroying the window posts the quit that ends the loop before any further game work.
  MainWndProc(nullptr, plat::WM_DESTROY, 0, 0);
  g_log.clear();
  g_now += 20;
  EXPECT_FALSE(RunFramePass());
  EXPECT_EQ(g_log, "");
}

TEST_F(FrameLoopTest, WindowProcedureAnswersTheShaderReload) {
  EXPECT_EQ(MainWndProc(nullptr, kMsgReloadShaders, 0, 0), 0);
  EXPECT_EQ(g_log, "R");
}

TEST_F(FrameLoopTest, EmptyHooksDoNothing) {
  SetFrameLoopHooks(FrameLoopHooks());
  EXPECT_EQ(Pass(20), "ud");
  EXPECT_EQ(MainWndProc(nullptr, kMsgReloadShaders, 0, 0), 0);
}

}  // namespace
