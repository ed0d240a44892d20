// platform/input: the keyboard, the mouse and game controllers as the game reads them.
//
// Does: the system keyboard as 256 state bytes indexed by the classic PC key codes (0x01 Esc,
// 0x1C Return, 0xC8 cursor up, ...; 0x80 = down), the system mouse as relative motion, wheel
// (120 per notch) and eight buttons, and attached game controllers as one fixed 272-byte state
// (axes in a range the caller sets, four point-of-view hats in hundredths of a degree, 128
// buttons). Devices are created, given their format and cooperation, acquired, polled and read
// in the same steps as the game's original input library, so its failure paths still exist.
// Every device is non-exclusive; a foreground device cannot be acquired or read while the
// window it is bound to is not the focused window, and a read of a device that is not acquired
// (or of a controller that was unplugged) fails. Acquiring again heals it; an unplugged
// controller that comes back with the same identity is picked up again.
// Does not: exclusive access, buffered (event) reads, force feedback, or text input. Key and
// mouse state follows the SDL events as they are queued, so the thread that owns the window
// must keep pumping events for the keyboard and mouse to change; controllers are read
// directly at each poll. Reads may happen on another thread than the pump.
// Without a window (a program that shows no SDL window, such as the settings tool) a
// foreground device counts as always in the foreground. Under the offscreen and dummy video
// drivers, which have no focus of their own, the window starts out in the foreground and
// follows the focus events sent to it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// ---- states ------------------------------------------------------------------------------

constexpr int kKeyStateSize = 256;
constexpr uint8_t kDown = 0x80;  // the state byte of a key or button that is down

struct MouseState {
  int32_t x, y;        // movement since the previous read, in pixels
  int32_t wheel;       // 120 per notch, away from the user positive
  uint8_t buttons[8];  // 0 left, 1 right, 2 middle, 3 and 4 the side buttons
};
static_assert(sizeof(MouseState) == 20, "mouse state layout");

constexpr uint32_t kPovCentred = 0xFFFFFFFFu;

struct JoyState {
  int32_t x, y, z;          // axes 0, 1, 2 of the controller
  int32_t rx, ry, rz;       // axes 3, 4, 5
  int32_t sliders[2];       // axes 6, 7
  uint32_t pov[4];          // hundredths of a degree clockwise from up; kPovCentred at rest
  uint8_t buttons[128];
  // Velocity, acceleration and force views: never reported here, always zero.
  int32_t vx, vy, vz, vrx, vry, vrz, vsliders[2];
  int32_t ax, ay, az, arx, ary, arz, asliders[2];
  int32_t fx, fy, fz, frx, fry, frz, fsliders[2];
};
static_assert(sizeof(JoyState) == 272, "joystick state layout");

// ---- system ------------------------------------------------------------------------------

// Starts the input system (events and joysticks); false when SDL refuses. Harmless when
// already started.
bool InitInputSystem();
// Releases every device still open and stops the system.
void ShutdownInputSystem();
// How many controllers the system can serve at most (the multimedia joystick count).
uint32_t GetJoystickSlotCount();
// Calls `found` for each attached controller in order with its enumeration index, until it
// returns false. False when the system is not started.
bool EnumAttachedJoysticks(bool (*found)(int index, void* context), void* context);

// ---- devices -----------------------------------------------------------------------------

enum class DeviceKind { kKeyboard, kMouse, kJoystick };

// Cooperative level bits; exclusive access is not offered.
constexpr uint32_t kCoopNonExclusive = 0x2;
constexpr uint32_t kCoopForeground = 0x4;
constexpr uint32_t kCoopBackground = 0x8;

struct InputDevice;

// The system keyboard or mouse, or the controller of that enumeration index; null on failure.
InputDevice* CreateInputDevice(DeviceKind kind, int joystickIndex = 0);
void ReleaseInputDevice(InputDevice* device);
// The data format must be the device's own kind (keyboard bytes, mouse state, JoyState).
bool SetDeviceDataFormat(InputDevice* device, DeviceKind format);
// `window` is the native window of platform/os (null: none); flags are the kCoop bits with
// exactly one of foreground and background, and non-exclusive.
bool SetDeviceCooperativeLevel(InputDevice* device, void* window, uint32_t flags);
// Sets the range every axis of a controller reports in; false for other devices or min >= max.
bool SetDeviceAxisRange(InputDevice* device, int32_t min, int32_t max);
// False while the window is not in the foreground (foreground devices) or the controller is
// not attached; the data format must have been set.
bool AcquireDevice(InputDevice* device);
void UnacquireDevice(InputDevice* device);
// Refreshes a controller's state from the hardware; true for keyboard and mouse.
bool PollDevice(InputDevice* device);

enum class ReadResult { kOk, kNotAcquired, kInputLost, kInvalid };
// Copies the device's state (size must match its format: 256, sizeof(MouseState) or
// sizeof(JoyState)). On any result but kOk nothing is written. Losing the foreground or the
// controller unacquires the device and reports kInputLost once, then kNotAcquired.
ReadResult GetDeviceState(InputDevice* device, void* data, size_t size);

// ---- key codes ---------------------------------------------------------------------------

// The key code of an SDL scancode, 0 when the key has none.
uint8_t KeyCodeFromScancode(int sdlScancode);

// ---- test hooks --------------------------------------------------------------------------

// Makes the next call of one set-up step fail, so that callers' failure paths can be tested.
enum class InputFault { kNone, kInitSystem, kCreateKeyboard, kFormatKeyboard, kCoopKeyboard,
                        kCreateMouse, kFormatMouse, kCoopMouse, kEnumJoysticks, kCreateJoystick,
                        kRangeJoystick };
void SetInputFaultForTests(InputFault fault);

}  // namespace plat
