// The one application object: main window, single-instance guard, program folder, and the
// frame clock that every timer of the game counts with.
#pragma once

#include <cstdint>

#include "platform/os/window.h"

class CApplication {
 public:
  CApplication();

  // False when another copy runs (it has been asked to bring its window forward).
  bool CheckSingleInstance(const char* className);
  // Creates the window with the given client size and title (also its class name), makes
  // the program folder the current directory and hides the mouse cursor. The icon id is
  // kept for the window class; there are no icon resources here.
  bool CreateMainWindow(plat::InstanceHandle instance, const char* title, int width, int height,
                        int iconId, plat::WindowProc windowProc);
  // Used by the display-mode switch: windowed, the client area is centred on the screen;
  // full screen, it is the whole display at that size.
  void SetClientSize(int width, int height);
  void SetWindowed(uint8_t windowed);
  void SetActive(uint8_t state) { active_ = state; }
  uint8_t IsActive() const { return active_; }
  int32_t IsWindowed() const { return windowed_; }
  plat::InstanceHandle GetInstanceHandle() const { return instance_; }
  plat::WindowHandle GetWindowHandle() const { return window_; }
  int32_t GetWidth() const { return clientWidth_; }
  int32_t GetHeight() const { return clientHeight_; }
  const char* GetProgramFolder() const { return programFolder_; }
  void EnableIme(int32_t flag);
  void EnableScreenSaver(int32_t flag);

  // fps 0 means no minimum interval between passes.
  void StartFrameTimer(uint32_t fps);
  void EndFrameTimer();
  // Measures the time since the previous pass into the frame clock (waiting first, in 1 ms
  // sleeps, while the pass is shorter than the frame interval).
  void WaitNextFrame();

 private:
  plat::WindowHandle window_;
  plat::InstanceHandle instance_;
  uint8_t active_;
  int32_t windowed_;
  char className_[64];
  char programFolder_[4096];  // POSIX form, ending in '/'
  uint32_t lastFrameTime_;
  uint32_t frameInterval_;
  int32_t clientWidth_;
  int32_t clientHeight_;
};

extern CApplication g_App;

// Milliseconds and seconds measured by the last WaitNextFrame.
uint32_t GetFrameMs();
float GetFrameSeconds();
// Add the frame time to the one shared accumulator; true once it reaches 17 (34) ms, and
// the accumulator restarts at 0: the remainder is dropped, so a long pass gives one tick.
bool PollTick17ms();
bool PollTick34ms();
