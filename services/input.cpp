// Player input records from the keyboard, the mouse and the game controllers.
#include "services/input.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/app.h"
#include "platform/os/os.h"
#include "platform/os/window.h"

const uint8_t g_KeyboardKeys[14] = {0xC8, 0xD0, 0xCB, 0xCD, 0x2C, 0x2D, 0x2E,
                                    0x1E, 0x1F, 0x20, 0x10, 0x11, 0x12, 0x1C};
const uint8_t g_DefaultPadMap[kPadCommands] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

PlayerInput g_PlayerInputs[kMaxPlayers];
uint8_t g_PadButtonMaps[kMaxPlayers][kPadCommands];
int32_t g_PlayerUsesKeyboard[kMaxPlayers];
uint8_t g_ActivePlayerCount;

namespace {

const char* const kMessages[kInputMessageCount] = {
    "DirectInput8オブジェクトの生成に失敗しました",
    "DirectInput8\nキーボードオブジェクトの生成に失敗しました",
    "DirectInput8\nキーボードのデータ設定に失敗しました",
    "DirectInput8\nキーボードの協調設定に失敗しました",
    "DirectInput8\nマウスオブジェクトの生成に失敗しました",
    "DirectInput8\nマウスのデータ設定に失敗しました",
    "DirectInput8\nマウスの協調設定に失敗しました",
};
const char kCaption[] = "错误 ";

constexpr uint32_t kCoop = plat::kCoopNonExclusive | plat::kCoopForeground;
constexpr int32_t kAxisRange = 1000;
constexpr int32_t kDirectionThreshold = 800;
constexpr int32_t kDeadZone = 250;

struct MouseReading {
  int32_t x, y, wheel;
  uint8_t buttons[8];  // 0/1
};

bool g_InputSystem = false;
void* g_Window = nullptr;
plat::InputDevice* g_KeyboardDevice = nullptr;
plat::InputDevice* g_MouseDevice = nullptr;
plat::InputDevice* g_PadDevices[kMaxPads];
uint8_t g_PadCount = 0;
uint8_t g_KeyState[plat::kKeyStateSize];  // 0/1 by key code
MouseReading g_MouseState;
plat::JoyState g_PadStates[kMaxPads];  // buttons 0/1, axes as read

void Fail(InputMessage code) { plat::ShowMessageBox(kMessages[code], kCaption); }

// Keyboard and mouse: create, give the format and the cooperation; a failed step shows its
// message and leaves the device out.
plat::InputDevice* SetUpSystemDevice(plat::DeviceKind kind, InputMessage create,
                                     InputMessage format, InputMessage coop) {
  plat::InputDevice* d = plat::CreateInputDevice(kind);
  if (!d) {
    Fail(create);
    return nullptr;
  }
  if (!plat::SetDeviceDataFormat(d, kind)) {
    Fail(format);
    plat::ReleaseInputDevice(d);
    return nullptr;
  }
  if (!plat::SetDeviceCooperativeLevel(d, g_Window, kCoop)) {
    Fail(coop);
    plat::ReleaseInputDevice(d);
    return nullptr;
  }
  // An acquire refused now (window in the background) is retried by the first failed read.
  plat::AcquireDevice(d);
  return d;
}

bool CreatePad(int index, void*) {
  uint32_t max = std::min<uint32_t>(plat::GetJoystickSlotCount(), kMaxPads);
  if (g_PadCount >= max) return false;
  plat::InputDevice* d = plat::CreateInputDevice(plat::DeviceKind::kJoystick, index);
  if (!d) return false;
  g_PadDevices[g_PadCount++] = d;
  return true;
}

void SetUpPads() {
  g_PadCount = 0;
  if (!plat::EnumAttachedJoysticks(CreatePad, nullptr)) {
    for (int i = 0; i < g_PadCount; ++i) {
      plat::ReleaseInputDevice(g_PadDevices[i]);
      g_PadDevices[i] = nullptr;
    }
    g_PadCount = 0;
    return;
  }
  for (int i = 0; i < g_PadCount; ++i) {
    plat::InputDevice* d = g_PadDevices[i];
    if (!plat::SetDeviceDataFormat(d, plat::DeviceKind::kJoystick) ||
        !plat::SetDeviceCooperativeLevel(d, g_Window, kCoop) ||
        !plat::SetDeviceAxisRange(d, -kAxisRange, kAxisRange)) {
      // Still counted: the controller numbers of the players after it stay the same.
      plat::ReleaseInputDevice(d);
      g_PadDevices[i] = nullptr;
      continue;
    }
    plat::AcquireDevice(d);
  }
}

void ClearRecords() {
  memset(g_PlayerInputs, 0, sizeof g_PlayerInputs);
  for (PlayerInput& r : g_PlayerInputs) r.stickAngle = -1.0f;
}

// Reads one device; a read that fails re-acquires it and reports nothing held this pass.
void ReadDevice(plat::InputDevice* d, void* state, size_t size) {
  if (d) {
    plat::PollDevice(d);  // controllers take their state here; a no-op for the others
    if (plat::GetDeviceState(d, state, size) == plat::ReadResult::kOk) return;
    plat::AcquireDevice(d);
  }
  memset(state, 0, size);
}

void PollDevices() {
  uint8_t keys[plat::kKeyStateSize];
  ReadDevice(g_KeyboardDevice, keys, sizeof keys);
  for (int i = 0; i < plat::kKeyStateSize; ++i) g_KeyState[i] = keys[i] >> 7;

  plat::MouseState mouse;
  ReadDevice(g_MouseDevice, &mouse, sizeof mouse);
  g_MouseState.x = mouse.x;
  g_MouseState.y = mouse.y;
  g_MouseState.wheel = mouse.wheel;
  for (int i = 0; i < 8; ++i) g_MouseState.buttons[i] = mouse.buttons[i] >> 7;

  for (int p = 0; p < g_PadCount; ++p) {
    ReadDevice(g_PadDevices[p], &g_PadStates[p], sizeof g_PadStates[p]);
    for (uint8_t& b : g_PadStates[p].buttons) b >>= 7;
  }
}

uint16_t KeyboardBits() {
  uint16_t bits = 0;
  for (int k = 0; k < 14; ++k)
    if (g_KeyState[g_KeyboardKeys[k]]) bits |= uint16_t(1u << k);
  return bits;
}

uint16_t PadBits(const plat::JoyState& s, const uint8_t* map) {
  uint16_t bits = 0;
  if (s.y < -kDirectionThreshold) bits |= kInputUp;
  if (s.y > kDirectionThreshold) bits |= kInputDown;
  if (s.x < -kDirectionThreshold) bits |= kInputLeft;
  if (s.x > kDirectionThreshold) bits |= kInputRight;
  for (int i = 0; i < kPadCommands; ++i)
    if (s.buttons[map[i] & 0x7F]) bits |= uint16_t(kInputButton1 << i);
  return bits;
}

float DigitalAngle(uint16_t held) {
  bool up = held & kInputUp, down = held & kInputDown;
  bool left = held & kInputLeft, right = held & kInputRight;
  if (left && up) return 315.0f;
  if (left && down) return 225.0f;
  if (right && up) return 45.0f;
  if (right && down) return 135.0f;
  if (left) return 270.0f;
  if (right) return 90.0f;
  if (up) return 0.0f;
  if (down) return 180.0f;
  return -1.0f;
}

float AnalogueAngle(int32_t x, int32_t y) {
  if (std::abs(x) < kDeadZone && std::abs(y) < kDeadZone) return -1.0f;
  float angle = float(std::atan2(y * 0.001f, x * 0.001f)) * 180.0f / 3.1415927f + 90.0f;
  if (angle < 0.0f) angle += 360.0f;
  else if (angle >= 360.0f) angle -= 360.0f;
  return angle;
}

float Advance(float value, float dt) { return std::min(value + dt, kInputTimerCap); }

}  // namespace

const char* GetInputMessage(InputMessage code) {
  return code >= 0 && code < kInputMessageCount ? kMessages[code] : "";
}

bool InitInput(const CApplication& app) {
  return InitInput(app.GetWindowHandle() ? plat::GetNativeWindow() : nullptr);
}

bool InitInput(void* nativeWindow) {
  if (g_InputSystem) ShutdownInput();
  if (!plat::InitInputSystem()) {
    Fail(kInputMsgSystem);
    return false;
  }
  g_InputSystem = true;
  g_Window = nativeWindow;
  g_KeyboardDevice = SetUpSystemDevice(plat::DeviceKind::kKeyboard, kInputMsgKeyboardCreate,
                                       kInputMsgKeyboardFormat, kInputMsgKeyboardCoop);
  g_MouseDevice = SetUpSystemDevice(plat::DeviceKind::kMouse, kInputMsgMouseCreate,
                                    kInputMsgMouseFormat, kInputMsgMouseCoop);
  SetUpPads();

  ClearRecords();
  for (int p = 0; p < kMaxPlayers; ++p) {
    memcpy(g_PadButtonMaps[p], g_DefaultPadMap, kPadCommands);
    g_PlayerUsesKeyboard[p] = p == 0 ? 1 : 0;
  }
  // Sixteen controllers would make seventeen players; there are sixteen records.
  g_ActivePlayerCount = uint8_t(std::min(g_PadCount + 1, kMaxPlayers));
  return true;
}

void ShutdownInput() {
  if (!g_InputSystem) return;
  for (plat::InputDevice** d : {&g_KeyboardDevice, &g_MouseDevice}) {
    plat::UnacquireDevice(*d);
    plat::ReleaseInputDevice(*d);
    *d = nullptr;
  }
  for (int p = 0; p < kMaxPads; ++p) {
    plat::UnacquireDevice(g_PadDevices[p]);
    plat::ReleaseInputDevice(g_PadDevices[p]);
    g_PadDevices[p] = nullptr;
  }
  plat::ShutdownInputSystem();
  g_InputSystem = false;
  g_Window = nullptr;
  g_PadCount = 0;
  g_ActivePlayerCount = 0;
  memset(g_KeyState, 0, sizeof g_KeyState);
  memset(&g_MouseState, 0, sizeof g_MouseState);
  memset(g_PadStates, 0, sizeof g_PadStates);
  ClearRecords();
}

void UpdateInput() {
  PollDevices();
  const float dt = GetFrameSeconds();
  uint16_t mouseBits = 0;
  if (g_MouseState.buttons[0]) mouseBits |= kInputMouseLeft;
  if (g_MouseState.buttons[1]) mouseBits |= kInputMouseRight;

  int pad = 0;
  for (int j = 0; j < g_ActivePlayerCount; ++j) {
    PlayerInput& r = g_PlayerInputs[j];
    uint16_t bits = mouseBits;
    const plat::JoyState* padState = nullptr;
    if (g_PlayerUsesKeyboard[j]) {
      bits |= KeyboardBits();
      r.padIndex = kKeyboardPad;
    } else {
      if (pad < g_PadCount && g_PadDevices[pad]) {
        padState = &g_PadStates[pad];
        bits |= PadBits(*padState, g_PadButtonMaps[j]);
      }
      r.padIndex = uint8_t(pad++);
    }

    const uint16_t prevHeld = r.held, prevPressed = r.pressed;
    r.pressed = bits & ~prevHeld;
    r.held = bits;
    r.released = prevHeld & ~bits;
    r.notHeld = uint16_t(~bits);

    for (int k = 0; k < 16; ++k) {
      const uint16_t bit = uint16_t(1u << k);
      // Restarts one update after the press, so the update that reports a press still
      // shows the time since the press before it (the double-tap tests read it there).
      r.sincePress[k] = (prevPressed & bit) ? 0.0f : Advance(r.sincePress[k], dt);
      if (bits & bit) {
        r.heldTime[k] = Advance(r.heldTime[k], dt);
        r.sinceRelease[k] = 0.0f;
      } else {
        r.sinceRelease[k] = Advance(r.sinceRelease[k], dt);
        r.heldTime[k] = 0.0f;
      }
    }
    r.stickAngle = padState ? AnalogueAngle(padState->x, padState->y) : DigitalAngle(bits);
  }
}

PlayerInput* GetPlayerInput(uint32_t player) {
  return player < kMaxPlayers ? &g_PlayerInputs[player] : nullptr;
}

void SetPlayerKeyboardFlag(uint32_t player, int32_t flag) {
  if (player < kMaxPlayers) g_PlayerUsesKeyboard[player] = flag;
}

void AssignPadButton(uint32_t player, InputBits command, uint8_t padButton) {
  // The button may come from the settings file: one beyond the 128 a controller reports is
  // refused rather than stored.
  if (player >= kMaxPlayers || padButton >= 128) return;
  int index = -1;
  for (int i = 0; i < kPadCommands; ++i)
    if (command == uint16_t(kInputButton1 << i)) index = i;
  if (index < 0) return;
  uint8_t* map = g_PadButtonMaps[player];
  for (int i = 0; i < kPadCommands; ++i)
    if (i != index && map[i] == padButton) map[i] = map[index];
  map[index] = padButton;
}

uint8_t IsKeyDown(uint8_t keyCode) { return g_KeyState[keyCode]; }

bool IsAnyKeyDown() {
  for (int k = 0; k < 255; ++k)
    if (g_KeyState[k]) return true;
  return false;
}

uint8_t IsPadButtonDown(uint32_t pad, uint32_t button) {
  if (pad >= kMaxPads || pad >= g_PadCount || !g_PadDevices[pad] || button >= 128) return 0;
  return g_PadStates[pad].buttons[button];
}

uint8_t GetPadCount() { return g_PadCount; }
