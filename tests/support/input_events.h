// Synthetic input for the input tests: key, mouse and focus events pushed into SDL's queue
// (the input module sees them as the window system's own) and SDL's virtual controllers.
#pragma once

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdlib>


namespace vorn_test {

// A window without graphics for the foreground tests (the offscreen driver, no GL, so
// that no driver is loaded); the input devices bind to it.
inline SDL_Window*& TestWindow() {
  static SDL_Window* window = nullptr;
  return window;
}

inline SDL_Window* OpenOffscreenWindow() {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (!TestWindow() && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
    TestWindow() = SDL_CreateWindow("input test", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
  return TestWindow();
}

inline void CloseOffscreenWindow() {
  if (TestWindow()) SDL_DestroyWindow(TestWindow());
  TestWindow() = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

inline Uint32 MainWindowId() { return TestWindow() ? SDL_GetWindowID(TestWindow()) : 0; }

inline void PushKey(SDL_Scancode scancode, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = MainWindowId();
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = scancode;
  SDL_PushEvent(&e);
}

inline void PushMouseButton(Uint8 button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = MainWindowId();
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&e);
}

inline void PushMouseMotion(int dx, int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = MainWindowId();
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  SDL_PushEvent(&e);
}

inline void PushMouseWheel(int notches) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = MainWindowId();
  e.wheel.y = notches;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  SDL_PushEvent(&e);
}

inline void PushFocus(bool gained) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = MainWindowId();
  e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&e);
}

// The raw SDL axis value that reads back as `v` in the range -1000..1000.
inline Sint16 RawAxis(int v) { return Sint16(std::lround(v * 32767.0 / 1000.0)); }

// A virtual controller: its SDL device index, or -1.
inline int AttachPad(int axes = 6, int buttons = 128, int hats = 1) {
  return SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, hats);
}

// The open handle of a virtual controller, to set its axes, buttons and hats.
class VirtualPad {
 public:
  explicit VirtualPad(int deviceIndex) : joy_(SDL_JoystickOpen(deviceIndex)) {}
  ~VirtualPad() {
    if (joy_) SDL_JoystickClose(joy_);
  }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;
  bool ok() const { return joy_ != nullptr; }
  void Axis(int axis, int v) { SDL_JoystickSetVirtualAxis(joy_, axis, RawAxis(v)); }
  void RawAxisValue(int axis, Sint16 raw) { SDL_JoystickSetVirtualAxis(joy_, axis, raw); }
  void Button(int button, bool down) { SDL_JoystickSetVirtualButton(joy_, button, down ? 1 : 0); }
  void Hat(int hat, Uint8 value) { SDL_JoystickSetVirtualHat(joy_, hat, value); }
  // Detaches the controller as if it were unplugged.
  void Unplug() {
    SDL_JoystickDetachVirtual(SDL_JoystickInstanceID(joy_) >= 0 ? IndexOf() : -1);
  }

 private:
  int IndexOf() const {
    SDL_JoystickID id = SDL_JoystickInstanceID(joy_);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
    return -1;
  }
  SDL_Joystick* joy_;
};

}  // namespace vorn_test
