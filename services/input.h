// Player input: the keyboard, the mouse and up to sixteen game controllers, turned once per
// pass into one PlayerInput record per player. Game code reads the records; only the key
// configuration screens look at devices (IsKeyDown, IsAnyKeyDown, IsPadButtonDown).
// The settings tool is built from the same module: it never advances the frame clock, so its
// records keep their timers at zero.
#pragma once

#include <cstdint>

#include "platform/input/input.h"

class CApplication;

// Command bits.
using InputBits = uint16_t;
constexpr InputBits kInputUp = 0x1;
constexpr InputBits kInputDown = 0x2;
constexpr InputBits kInputLeft = 0x4;
constexpr InputBits kInputRight = 0x8;
constexpr InputBits kInputButton1 = 0x10;   // buttons 1..10 are 0x10 << i
constexpr InputBits kInputButton10 = 0x2000;
constexpr InputBits kInputMouseLeft = 0x4000;
constexpr InputBits kInputMouseRight = 0x8000;

constexpr int kMaxPlayers = 16;
constexpr int kMaxPads = 16;
constexpr int kPadCommands = 10;
constexpr uint8_t kKeyboardPad = 255;  // PlayerInput::padIndex of a keyboard player
constexpr float kInputTimerCap = 600.0f;

struct PlayerInput {
  uint16_t pressed;        // held now, not held at the previous update
  uint16_t held;
  uint16_t released;       // held at the previous update, not now
  uint16_t notHeld;        // ~held
  float stickAngle;        // degrees clockwise from up, [0, 360); -1 = no direction
  float sincePress[16];    // per bit k (1 << k): seconds since the previous press
  float heldTime[16];      // seconds held (0 while not held)
  float sinceRelease[16];  // seconds since last held (0 while held)
  uint8_t padIndex;        // controller read at the last update; 255 = keyboard
};

// The fixed keyboard layout: key codes of the fourteen commands 0x1 .. 0x2000, in bit order.
extern const uint8_t g_KeyboardKeys[14];
extern const uint8_t g_DefaultPadMap[kPadCommands];

extern PlayerInput g_PlayerInputs[kMaxPlayers];
extern uint8_t g_PadButtonMaps[kMaxPlayers][kPadCommands];  // controller button per command
extern int32_t g_PlayerUsesKeyboard[kMaxPlayers];
extern uint8_t g_ActivePlayerCount;  // records UpdateInput fills: controllers + 1

// The fixed failure texts of the module, by code; each is shown with the caption "错误 ".
enum InputMessage {
  kInputMsgSystem,
  kInputMsgKeyboardCreate,
  kInputMsgKeyboardFormat,
  kInputMsgKeyboardCoop,
  kInputMsgMouseCreate,
  kInputMsgMouseFormat,
  kInputMsgMouseCoop,
  kInputMessageCount
};
const char* GetInputMessage(InputMessage code);

// Starts input for the application's main window. False (after a message box) only when the
// input system itself cannot start; a keyboard, mouse or controller that cannot be set up is
// left out after its own message.
bool InitInput(const CApplication& app);
// The same for a program without a main window of its own (the settings tool) or a given
// native window of platform/os: devices bound to no window count as always in the foreground.
bool InitInput(void* nativeWindow);
void ShutdownInput();

// Polls every device and refreshes the active records; timers advance by the frame time.
void UpdateInput();
PlayerInput* GetPlayerInput(uint32_t player);
void SetPlayerKeyboardFlag(uint32_t player, int32_t flag);
// Binds a controller button to one of the ten button commands of a player; the command
// that had the button before gets this command's old button, so no button serves two.
void AssignPadButton(uint32_t player, InputBits command, uint8_t padButton);

uint8_t IsKeyDown(uint8_t keyCode);
bool IsAnyKeyDown();
uint8_t IsPadButtonDown(uint32_t pad, uint32_t button);
uint8_t GetPadCount();
