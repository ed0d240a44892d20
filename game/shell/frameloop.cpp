#include "game/shell/frameloop.h"

#include <chrono>

#include "engine/app.h"
#include "engine/graphics.h"
#include "engine/task.h"
#include "game/settings/settings.h"
#include "game/shell/scene.h"
#include "engine/graphics.h"
#include "game/shell/exit_dialog.h"
#include "game/shell/frame_times.h"
#include "game/shell/title.h"
#include "game/versus/net_scene.h"
#include "game/shell/startup.h"
#include "platform/os/os.h"
#include "services/sound.h"

static FrameLoopHooks g_Hooks;
int g_FrameTick = 0;

void SetFrameLoopHooks(const FrameLoopHooks& hooks) { g_Hooks = hooks; }

const FrameLoopHooks& GetFrameLoopHooks() { return g_Hooks; }

FrameLoopHooks GameFrameLoopHooks() {
  FrameLoopHooks h;
  h.updateSounds = UpdateSounds;
  h.beginFrame = BeginFrame;
  h.drawOverlay = [] {
    if (IsExitDialogOpen()) DrawExitDialog();
  };
  h.endFrame = EndFrame;
  h.reloadShaders = [] { InitShaders(); };
  return h;
}

int PollFrameTick() {
  g_FrameTick = GetSettings()->Fps60 ? PollTick17ms() : PollTick34ms();
  if (g_SceneId == kSceneNetVersus) return GateNetClientFrame(g_FrameTick);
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

  const GameSettings* settings = GetSettings();
  if (!g_App.IsActive() && !settings->KeepRunning) {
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
    using Clock = std::chrono::steady_clock;
    static Clock::time_point lastEnd;
    Clock::time_point start = FrameTimesOn() ? Clock::now() : Clock::time_point();
    if (g_Hooks.beginFrame) g_Hooks.beginFrame();
    DrawTasks();
    if (g_Hooks.drawOverlay) g_Hooks.drawOverlay();
    if (g_Hooks.endFrame) g_Hooks.endFrame();
    if (FrameTimesOn()) {
      Clock::time_point end = Clock::now();
      auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
      NoteFrameTime(g_SceneId, ms(end - start), lastEnd == Clock::time_point() ? -1.0 : ms(end - lastEnd));
      lastEnd = end;
    }
  }
  if (settings->LoadReduction) plat::SleepMs(1);
  return true;
}

void RunFrameLoop() {
  while (RunFramePass()) {
  }
}
