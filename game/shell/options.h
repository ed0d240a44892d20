// The options page and the key configuration page: sub-scene 2 of the title, editing the
// settings' edit copy, with two slowly turning discs behind them. Runs on the title's
// globals (state, cursor, alphas, timer). Main thread only.
#pragma once

#include <cstdint>

#include "engine/math.h"

// The two turning discs behind the options page, shared by the select screens: a position
// and an angle triple each (pitch, yaw, and the turn in z).
struct BackdropDisc {
  CVector3 position;
  CVector3 angles;
};
extern BackdropDisc g_BackdropDiscs[2];

// Options sub-scene states.
enum OptionsState : uint8_t {
  kOptionsFadeIn = 0,
  kOptionsInput = 1,
  kOptionsToKeys = 2,
  kOptionsToMenu = 3,
  kKeysFadeIn = 4,
  kKeysInput = 5,
  kKeysToOptions = 6,
  kKeysToMenu = 7,
  kOptionsStateCount = 8
};

// Options rows; there is no row 13.
enum OptionsRow : uint8_t {
  kRowResolution = 0,
  kRowFullScreen = 1,
  kRowFps60 = 2,
  kRowBoundary = 3,
  kRowLoadReduction = 4,
  kRowScreenShake = 5,
  kRowBgmVolume = 6,
  kRowSeVolume = 7,
  kRowVoiceVolume = 8,
  kRowDifficulty = 9,
  kRowDefaults = 10,
  kRowKeys1 = 11,
  kRowKeys2 = 12,
  kRowAccept = 14,
};

// Key page rows: 0 pad or keyboard, 1-9 commands, 10 defaults, 11 accept.
constexpr uint8_t kKeyRowDevice = 0;
constexpr uint8_t kKeyRowDefaults = 10;
constexpr uint8_t kKeyRowAccept = 11;
// The command button index each of rows 1-9 sets.
extern const uint8_t kKeyRowCommand[10];

// The player whose keys the key page edits (0 or 1), and the key page's row.
extern uint8_t g_KeyConfigPlayer;
extern uint8_t g_KeyCursor;

// Cursor moves of the options page; the boundary row is skipped without shader model 2.0.
uint8_t OptionsRowUp(uint8_t row, bool shaderModel2);
uint8_t OptionsRowDown(uint8_t row, bool shaderModel2);
// Cursor moves of the key page; without a pad only rows 10 and 11 are reachable.
uint8_t KeyRowUp(uint8_t row, bool hasPad);
uint8_t KeyRowDown(uint8_t row, bool hasPad);
// How far a held volume moves per step, by how long the direction has been held.
int32_t VolumeHoldStep(float heldSeconds);
// One held step of a volume: left lowers, right raises, within -10000..0.
int32_t StepVolume(int32_t volume, bool left, float heldSeconds);
// Gives a command a pad button; the command that had the button takes the old one over.
void AssignCommandButton(uint8_t buttons[10], uint8_t command, uint8_t button);
