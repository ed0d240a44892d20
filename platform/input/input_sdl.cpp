// SDL side of platform/input. The keyboard and mouse states are kept from the SDL events as
// they are queued (an event watch), which sees both the window system's events and events that
// tests push; controllers are read from SDL's joystick interface at each poll.
#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/input/input.h"

namespace plat {

struct InputDevice {
  DeviceKind kind = DeviceKind::kKeyboard;
  bool formatSet = false;
  uint32_t coop = 0;
  Uint32 windowId = 0;  // by id, so that a window gone by now is not touched
  bool acquired = false;
  // Controllers only.
  SDL_Joystick* joystick = nullptr;
  SDL_JoystickGUID guid{};
  int32_t rangeMin = 0;
  int32_t rangeMax = 65535;
};

namespace {

std::atomic<InputFault> g_fault{InputFault::kNone};

bool Fault(InputFault step) {
  InputFault expected = step;
  return g_fault.compare_exchange_strong(expected, InputFault::kNone);
}

bool g_started = false;
std::vector<InputDevice*> g_devices;  // every created device, for shutdown and re-plugging

// What the event watch keeps. Guarded by g_stateLock: the watch runs on the thread that queues
// events, reads may come from another.
std::mutex g_stateLock;
uint8_t g_keys[kKeyStateSize];
int32_t g_mouseX, g_mouseY, g_mouseWheel;
uint8_t g_mouseButtons[8];
struct FocusRecord {
  Uint32 windowId;
  bool focused;
};
FocusRecord g_focus[4];
int g_focusCount;

void ClearHeldLocked() {
  memset(g_keys, 0, sizeof g_keys);
  memset(g_mouseButtons, 0, sizeof g_mouseButtons);
}

void RecordFocusLocked(Uint32 windowId, bool focused) {
  for (int i = 0; i < g_focusCount; ++i) {
    if (g_focus[i].windowId == windowId) {
      g_focus[i].focused = focused;
      return;
    }
  }
  if (g_focusCount < int(sizeof g_focus / sizeof g_focus[0]))
    g_focus[g_focusCount++] = FocusRecord{windowId, focused};
}

// SDL numbers the buttons left 1, middle 2, right 3, side 4 and 5.
int MouseButtonIndex(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
  }
}

int SDLCALL WatchEvent(void*, SDL_Event* e) {
  std::lock_guard<std::mutex> lk(g_stateLock);
  switch (e->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      uint8_t code = KeyCodeFromScancode(e->key.keysym.scancode);
      if (code) g_keys[code] = e->type == SDL_KEYDOWN ? kDown : 0;
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int b = MouseButtonIndex(e->button.button);
      if (b >= 0) g_mouseButtons[b] = e->type == SDL_MOUSEBUTTONDOWN ? kDown : 0;
      break;
    }
    case SDL_MOUSEMOTION:
      g_mouseX += e->motion.xrel;
      g_mouseY += e->motion.yrel;
      break;
    case SDL_MOUSEWHEEL: {
      int32_t notches = e->wheel.y;
      if (e->wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      g_mouseWheel += notches * 120;
      break;
    }
    case SDL_WINDOWEVENT:
      if (e->window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        RecordFocusLocked(e->window.windowID, true);
      } else if (e->window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Whatever was held when the focus went is released as far as the game can tell,
        // as the window system does not tell us about keys let go elsewhere.
        RecordFocusLocked(e->window.windowID, false);
        ClearHeldLocked();
      }
      break;
    default:
      break;
  }
  return 0;
}

// Offscreen and dummy windows never receive the focus from a window system.
bool DriverHasNoFocus() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0);
}

bool IsForeground(const InputDevice* d) {
  if (!(d->coop & kCoopForeground) || !d->windowId) return true;
  const Uint32 id = d->windowId;
  {
    std::lock_guard<std::mutex> lk(g_stateLock);
    for (int i = 0; i < g_focusCount; ++i)
      if (g_focus[i].windowId == id) return g_focus[i].focused;
  }
  if (DriverHasNoFocus()) return true;
  SDL_Window* window = SDL_GetWindowFromID(id);
  return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

bool JoystickHeldByOther(SDL_JoystickID id, const InputDevice* self) {
  for (const InputDevice* d : g_devices)
    if (d != self && d->joystick && SDL_JoystickInstanceID(d->joystick) == id) return true;
  return false;
}

// A controller that was unplugged is found again by its identity when it comes back.
bool ReopenJoystick(InputDevice* d) {
  if (d->joystick && SDL_JoystickGetAttached(d->joystick)) return true;
  if (d->joystick) SDL_JoystickClose(d->joystick);
  d->joystick = nullptr;
  SDL_JoystickUpdate();
  int n = SDL_NumJoysticks();
  for (int i = 0; i < n; ++i) {
    SDL_JoystickGUID g = SDL_JoystickGetDeviceGUID(i);
    if (memcmp(&g, &d->guid, sizeof g) != 0) continue;
    if (JoystickHeldByOther(SDL_JoystickGetDeviceInstanceID(i), d)) continue;
    d->joystick = SDL_JoystickOpen(i);
    if (d->joystick) return true;
  }
  return false;
}

int32_t ScaleAxis(Sint16 raw, int32_t min, int32_t max) {
  double centre = (double(min) + double(max)) / 2.0;
  double half = (double(max) - double(min)) / 2.0;
  double v = std::floor(centre + double(raw) * half / 32767.0 + 0.5);
  return int32_t(std::clamp(v, double(min), double(max)));
}

uint32_t PovFromHat(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return kPovCentred;
  }
}

void ReadJoystick(InputDevice* d, JoyState* s) {
  memset(s, 0, sizeof *s);
  int32_t* axes[8] = {&s->x, &s->y, &s->z, &s->rx, &s->ry, &s->rz, &s->sliders[0], &s->sliders[1]};
  int axisCount = std::min(SDL_JoystickNumAxes(d->joystick), 8);
  for (int a = 0; a < 8; ++a)
    *axes[a] = a < axisCount ? ScaleAxis(SDL_JoystickGetAxis(d->joystick, a), d->rangeMin, d->rangeMax)
                             : ScaleAxis(0, d->rangeMin, d->rangeMax);
  int hatCount = std::min(SDL_JoystickNumHats(d->joystick), 4);
  for (int h = 0; h < 4; ++h)
    s->pov[h] = h < hatCount ? PovFromHat(SDL_JoystickGetHat(d->joystick, h)) : kPovCentred;
  int buttonCount = std::min(SDL_JoystickNumButtons(d->joystick), 128);
  for (int b = 0; b < buttonCount; ++b)
    s->buttons[b] = SDL_JoystickGetButton(d->joystick, b) ? kDown : 0;
}

size_t FormatSize(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::kKeyboard: return kKeyStateSize;
    case DeviceKind::kMouse: return sizeof(MouseState);
    case DeviceKind::kJoystick: return sizeof(JoyState);
  }
  return 0;
}

}  // namespace

void SetInputFaultForTests(InputFault fault) { g_fault.store(fault); }

bool InitInputSystem() {
  if (g_started) return true;
  if (Fault(InputFault::kInitSystem)) return false;
  // Foreground cooperation is done here, per device; SDL must not drop controller input
  // on its own while no window has the focus.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK) != 0) return false;
  // Controllers are read at each poll; their events would only fill a queue that a program
  // without an SDL window (the settings tool) never empties.
  SDL_JoystickEventState(SDL_IGNORE);
  {
    std::lock_guard<std::mutex> lk(g_stateLock);
    ClearHeldLocked();
    g_mouseX = g_mouseY = g_mouseWheel = 0;
    g_focusCount = 0;
  }
  SDL_AddEventWatch(WatchEvent, nullptr);
  g_started = true;
  return true;
}

void ShutdownInputSystem() {
  if (!g_started) return;
  while (!g_devices.empty()) ReleaseInputDevice(g_devices.back());
  SDL_DelEventWatch(WatchEvent, nullptr);
  SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK);
  g_started = false;
}

uint32_t GetJoystickSlotCount() { return 16; }

bool EnumAttachedJoysticks(bool (*found)(int index, void* context), void* context) {
  if (!g_started || Fault(InputFault::kEnumJoysticks)) return false;
  SDL_JoystickUpdate();  // picks up controllers plugged in since the last poll
  int n = SDL_NumJoysticks();
  for (int i = 0; i < n; ++i)
    if (!found(i, context)) break;
  return true;
}

InputDevice* CreateInputDevice(DeviceKind kind, int joystickIndex) {
  if (!g_started) return nullptr;
  switch (kind) {
    case DeviceKind::kKeyboard:
      if (Fault(InputFault::kCreateKeyboard)) return nullptr;
      break;
    case DeviceKind::kMouse:
      if (Fault(InputFault::kCreateMouse)) return nullptr;
      break;
    case DeviceKind::kJoystick:
      if (Fault(InputFault::kCreateJoystick)) return nullptr;
      break;
  }
  auto* d = new InputDevice;
  d->kind = kind;
  if (kind == DeviceKind::kJoystick) {
    d->joystick = SDL_JoystickOpen(joystickIndex);
    if (!d->joystick) {
      delete d;
      return nullptr;
    }
    d->guid = SDL_JoystickGetGUID(d->joystick);
  }
  g_devices.push_back(d);
  return d;
}

void ReleaseInputDevice(InputDevice* d) {
  if (!d) return;
  g_devices.erase(std::remove(g_devices.begin(), g_devices.end(), d), g_devices.end());
  if (d->joystick) SDL_JoystickClose(d->joystick);
  delete d;
}

bool SetDeviceDataFormat(InputDevice* d, DeviceKind format) {
  if (!d || d->acquired || format != d->kind) return false;
  if (format == DeviceKind::kKeyboard && Fault(InputFault::kFormatKeyboard)) return false;
  if (format == DeviceKind::kMouse && Fault(InputFault::kFormatMouse)) return false;
  d->formatSet = true;
  return true;
}

bool SetDeviceCooperativeLevel(InputDevice* d, void* window, uint32_t flags) {
  if (!d || d->acquired) return false;
  if (d->kind == DeviceKind::kKeyboard && Fault(InputFault::kCoopKeyboard)) return false;
  if (d->kind == DeviceKind::kMouse && Fault(InputFault::kCoopMouse)) return false;
  bool fg = flags & kCoopForeground, bg = flags & kCoopBackground;
  if (fg == bg || !(flags & kCoopNonExclusive)) return false;
  d->coop = flags;
  d->windowId = window ? SDL_GetWindowID(static_cast<SDL_Window*>(window)) : 0;
  return true;
}

bool SetDeviceAxisRange(InputDevice* d, int32_t min, int32_t max) {
  if (!d || d->kind != DeviceKind::kJoystick || min >= max || d->acquired) return false;
  if (Fault(InputFault::kRangeJoystick)) return false;
  d->rangeMin = min;
  d->rangeMax = max;
  return true;
}

bool AcquireDevice(InputDevice* d) {
  if (!d || !d->formatSet) return false;
  if (d->acquired) return true;
  if (!IsForeground(d)) return false;
  if (d->kind == DeviceKind::kJoystick && !ReopenJoystick(d)) return false;
  if (d->kind == DeviceKind::kMouse) {
    // Movement made before the device was ours is not reported.
    std::lock_guard<std::mutex> lk(g_stateLock);
    g_mouseX = g_mouseY = g_mouseWheel = 0;
  }
  d->acquired = true;
  return true;
}

void UnacquireDevice(InputDevice* d) {
  if (d) d->acquired = false;
}

bool PollDevice(InputDevice* d) {
  if (!d || !d->acquired) return false;
  if (d->kind == DeviceKind::kJoystick) SDL_JoystickUpdate();
  return true;
}

ReadResult GetDeviceState(InputDevice* d, void* data, size_t size) {
  if (!d || !data || !d->formatSet || size != FormatSize(d->kind)) return ReadResult::kInvalid;
  if (!d->acquired) return ReadResult::kNotAcquired;
  if (!IsForeground(d) ||
      (d->kind == DeviceKind::kJoystick && !SDL_JoystickGetAttached(d->joystick))) {
    d->acquired = false;
    return ReadResult::kInputLost;
  }
  switch (d->kind) {
    case DeviceKind::kKeyboard: {
      std::lock_guard<std::mutex> lk(g_stateLock);
      memcpy(data, g_keys, kKeyStateSize);
      break;
    }
    case DeviceKind::kMouse: {
      std::lock_guard<std::mutex> lk(g_stateLock);
      MouseState m{};
      m.x = g_mouseX;
      m.y = g_mouseY;
      m.wheel = g_mouseWheel;
      memcpy(m.buttons, g_mouseButtons, sizeof m.buttons);
      g_mouseX = g_mouseY = g_mouseWheel = 0;
      memcpy(data, &m, sizeof m);
      break;
    }
    case DeviceKind::kJoystick:
      ReadJoystick(d, static_cast<JoyState*>(data));
      break;
  }
  return ReadResult::kOk;
}

}  // namespace plat
