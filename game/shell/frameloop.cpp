#include "game/shell/frameloop.h"

#include "engine/app.h"
#include "engine/task.h"
#include "platform/os/os.h"

static FrameLoopHooks g_Hooks;
static FrameLoopSettings g_LoopSettings;
int g_FrameTick = 0;

void SetFrameLoopHooks(const FrameLoopHooks& hooks) { g_Hooks = hooks; }

const FrameLoopHooks& GetFrameLoopHooks() { return g_Hooks; }

FrameLoopSettings& GetFrameLoopSettings() { return g_LoopSettings; }

int PollFrameTick() {
  g_FrameTick = g_LoopSettings.fps60 ? PollTick17ms() : PollTick34ms();
  return g_FrameTick;
}

int GetFrameTick() { return g_FrameTick; }

bool RunFramePass() {
  // Every queued message is handled before any game work.
  plat::Message msg;
  if (plat::PeekWindowMessage(&msg)) {
    if (msg.message == plat::WM_QUIT) return false;
    plat::DispatchWindowMessage(msg);
    return true;
  }

  if (!g_App.IsActive() && !g_LoopSettings.keepRunningInactive) {
    // Keep measuring, so that no time piles up for the first pass after reactivation.
    g_App.WaitNextFrame();
    plat::SleepMs(1);
    return true;
  }

  g_App.WaitNextFrame();
  int tick = PollFrameTick();
  uint32_t ms = GetFrameMs();
  if (ms >= 1) {
    if (g_Hooks.updateSounds) g_Hooks.updateSounds();
    RunTasks();
  } else if (!tick) {
    plat::SleepMs(1);
  }
  if (tick) {
    if (g_Hooks.beginFrame) g_Hooks.beginFrame();
    DrawTasks();
    if (g_Hooks.drawOverlay) g_Hooks.drawOverlay();
    if (g_Hooks.endFrame) g_Hooks.endFrame();
  }
  if (g_LoopSettings.loadReduction) plat::SleepMs(1);
  return true;
}

void RunFrameLoop() {
  while (RunFramePass()) {
  }
}
