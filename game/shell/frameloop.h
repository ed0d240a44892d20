// The program's spine: start-up, the frame loop that paces updating and drawing, the
// shutdown, and the main window procedure. Main thread only.
#pragma once

#include <cstdint>

#include "platform/os/window.h"

// Work of other modules that the loop and the window procedure call at fixed points. The
// program entry installs the real ones; tests install their own. A null entry does nothing.
struct FrameLoopHooks {
  void (*updateSounds)() = nullptr;  // before the tasks' update, on passes that measured time
  bool (*beginFrame)() = nullptr;    // before the tasks draw; its result is not used
  void (*drawOverlay)() = nullptr;   // after the tasks draw (the exit dialog when open)
  bool (*endFrame)() = nullptr;      // flushes queued drawing and presents the frame
  void (*reloadShaders)() = nullptr; // answers WM_USER + 12 after a device reset
};
void SetFrameLoopHooks(const FrameLoopHooks& hooks);
const FrameLoopHooks& GetFrameLoopHooks();
// What the program entry installs.
FrameLoopHooks GameFrameLoopHooks();

// The message the graphics device sends after a reset.
constexpr uint32_t kMsgReloadShaders = plat::WM_USER + 12;

// The program: start-up, loop, shutdown. 0 after a normal end, -1 after a failed start-up.
int WinMain(plat::InstanceHandle instance);

// One pass of the frame loop: either one queued message is handled, or the game's work of
// a pass runs. The 60 fps, load-reduction and keep-running settings are read on every pass.
// False once WM_QUIT was taken (the loop ends).
bool RunFramePass();
// Passes until WM_QUIT.
void RunFrameLoop();

intptr_t MainWndProc(plat::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// This pass's draw tick (17 or 34 ms by the setting), kept for GetFrameTick; in the network
// scene the result passes the client's frame gate.
int PollFrameTick();
int GetFrameTick();
