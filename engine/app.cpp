/*
 * Holds the global application object and the frame clock. CreateMainWindow stores the title as
 * the class name and the client size, creates the window and moves into the program folder.
 * SetClientSize and SetWindowed both pass the inverse of windowed_ as the full-screen flag.
 * StartFrameTimer sets the interval, WaitNextFrame waits for it and publishes the elapsed time in
 * g_FrameMs and g_FrameSeconds, and both tick functions add that time to one shared accumulator,
 * so every call of either one counts the frame again.
 */
#include "engine/app.h"

#include <cstring>

#include "platform/os/os.h"

uint32_t g_FrameMs = 0;
float g_FrameSeconds = 0.0f;
uint32_t g_TickAccumulator = 0;

CApplication g_App;

CApplication::CApplication()
    : window_(nullptr),
      instance_(nullptr),
      active_(1),
      windowed_(1),
      className_{},
      programFolder_{},
      lastFrameTime_(0),
      frameInterval_(0),
      clientWidth_(0),
      clientHeight_(0) {
  g_FrameMs = 0;
  g_FrameSeconds = 0.0f;
  g_TickAccumulator = 0;
}

bool CApplication::CheckSingleInstance(const char* className) {
  return plat::ClaimSingleInstance(className);
}

bool CApplication::CreateMainWindow(plat::InstanceHandle instance, const char* title, int width,
                                    int height, int /*iconId*/, plat::WindowProc windowProc) {
  instance_ = instance;
  // The title is cut to 63 characters and is always terminated.
  strncpy(className_, title ? title : "", sizeof className_ - 1);
  className_[sizeof className_ - 1] = 0;
  clientWidth_ = width;
  clientHeight_ = height;
  plat::SetMainWindowProc(windowProc);
  if (!plat::CreateMainWindow(className_, width, height)) return false;
  window_ = plat::GetMainWindow();
  // windowed_ starts at 1, so the window only goes full screen here when it was cleared before
  // creation.
  if (!windowed_) plat::SetMainWindowMode(true, width, height);

  // Every relative path of the game (packs, settings, loose assets) starts here, wherever
  // the program was started from.
  strncpy(programFolder_, plat::GetProgramFolder(), sizeof programFolder_ - 1);
  plat::EnterProgramFolder();
  plat::ShowMouseCursor(false);
  return true;
}

void CApplication::SetClientSize(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
  plat::SetMainWindowMode(!windowed_, width, height);
}

void CApplication::SetWindowed(uint8_t windowed) {
  windowed_ = windowed;
  plat::SetMainWindowMode(!windowed_, clientWidth_, clientHeight_);
}

void CApplication::EnableIme(int32_t flag) { plat::EnableIme(flag != 0); }

void CApplication::EnableScreenSaver(int32_t flag) { plat::EnableScreenSaver(flag != 0); }

void CApplication::StartFrameTimer(uint32_t fps) {
  // The 1 ms period sharpens both TimeGetTime and the 1 ms sleeps; EndFrameTimer undoes it. The
  // division is an integer one, so 60 fps gives a 16 ms interval.
  plat::TimeBeginPeriod(1);
  frameInterval_ = fps ? 1000 / fps : 0;
  lastFrameTime_ = plat::TimeGetTime();
}

void CApplication::EndFrameTimer() { plat::TimeEndPeriod(1); }

void CApplication::WaitNextFrame() {
  uint32_t now = plat::TimeGetTime();
  // Unsigned difference: right across the clock's wrap-around.
  g_FrameMs = now - lastFrameTime_;
  // With a 16 ms interval and a 10 ms pass, it sleeps in 1 ms steps until at least 16 ms have
  // passed. An interval of 0 never waits.
  while (g_FrameMs < frameInterval_) {
    plat::SleepMs(1);
    now = plat::TimeGetTime();
    g_FrameMs = now - lastFrameTime_;
  }
  // The last reading becomes the start of the next frame, so any sleep overshoot counts in this
  // frame.
  lastFrameTime_ = now;
  g_FrameSeconds = float(g_FrameMs) * 0.001f;
}

uint32_t GetFrameMs() { return g_FrameMs; }

float GetFrameSeconds() { return g_FrameSeconds; }

static bool PollTick(uint32_t threshold) {
  g_TickAccumulator += g_FrameMs;
  // With 10 ms frames and a threshold of 17, the sum goes 10, then 20, which fires and resets to
  // 0, so a tick comes every second frame.
  if (g_TickAccumulator < threshold) return false;
  g_TickAccumulator = 0;
  return true;
}

bool PollTick17ms() { return PollTick(17); }

bool PollTick34ms() { return PollTick(34); }
