/*
 * Tests the player-input service. Virtual controllers are attached and InitInput is started on an
 * offscreen SDL window; after that, each UpdateInput fills one PlayerInput record for each active
 * player with held, pressed, released and not-held bit masks, timers for each command in seconds,
 * a stick angle and the controller index. Player 0 reads the keyboard, and the players without a
 * keyboard take the controllers in order. Time comes from a fake clock that Pass moves forward,
 * and error boxes are caught by a hook. TearDown stops input, unplugs the pads and restores focus,
 * the injected fault, the hook and the clock, so each test starts clean.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app.h"
#include "platform/os/os.h"
#include "services/input.h"
#include "support/input_events.h"

namespace {

using vorn_test::PushFocus;
using vorn_test::PushKey;
using vorn_test::VirtualPad;

// The fake clock; only Pass moves it forward.
uint32_t g_now = 1000;
uint32_t TestClock() { return g_now; }

std::vector<std::string> g_boxes;
// Catches error boxes instead of showing them; every box must carry that fixed caption.
void CatchBox(const char* text, const char* caption) {
  g_boxes.push_back(text);
  EXPECT_STREQ(caption, "错误 ");
}

class PlayerInputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(vorn_test::OpenOffscreenWindow(), nullptr); }
  static void TearDownTestSuite() { vorn_test::CloseOffscreenWindow(); }

  void SetUp() override {
    plat::SetClockOverride(TestClock);
    plat::SetMessageBoxHook(CatchBox);
    g_boxes.clear();
    g_App.WaitNextFrame();
  }
  void TearDown() override {
    ShutdownInput();
    for (auto& p : pads_) p->Unplug();
    pads_.clear();
    PushFocus(true);
    plat::SetInputFaultForTests(plat::InputFault::kNone);
    plat::SetMessageBoxHook(nullptr);
    plat::SetClockOverride(nullptr);
  }

  // Attaches `count` virtual controllers, then starts input on the test window.
  bool Start(int count = 0) {
    // Controllers are attached before InitInput so that it finds and counts them; any failed
    // attach fails the start.
    for (int i = 0; i < count; ++i) {
      int index = vorn_test::AttachPad();
      if (index < 0) return false;
      pads_.push_back(std::make_unique<VirtualPad>(index));
    }
    return InitInput(static_cast<void*>(vorn_test::TestWindow()));
  }

  // One pass of `ms` milliseconds, then the poll.
  void Pass(uint32_t ms) {
    // Each pass moves time forward by ms, so 17 adds 0.017 s to each running timer.
    g_now += ms;
    g_App.WaitNextFrame();
    UpdateInput();
  }

  VirtualPad& Pad(int i) { return *pads_[i]; }
  std::vector<std::unique_ptr<VirtualPad>> pads_;
};

constexpr float kEps = 1e-4f;

TEST_F(PlayerInputTest, StartsWithClearedRecordsAndDefaults) {
  ASSERT_TRUE(Start(2));
  EXPECT_EQ(GetPadCount(), 2);
  // The keyboard player plus one player for each of the 2 controllers.
  EXPECT_EQ(g_ActivePlayerCount, 3);
  EXPECT_EQ(GetPlayerInput(15), &g_PlayerInputs[15]);
  EXPECT_EQ(GetPlayerInput(16), nullptr);
  for (int p = 0; p < kMaxPlayers; ++p) {
    EXPECT_EQ(g_PlayerInputs[p].stickAngle, -1.0f);
    EXPECT_EQ(g_PlayerInputs[p].held, 0);
    // By default only player 0 uses the keyboard, and each button map starts as the identity.
    EXPECT_EQ(g_PlayerUsesKeyboard[p], p == 0 ? 1 : 0);
    for (int i = 0; i < kPadCommands; ++i) EXPECT_EQ(g_PadButtonMaps[p][i], i);
  }
  EXPECT_TRUE(g_boxes.empty());
}

// Z is command bit 0x10, slot 4 of the timers. pressed is set on the first pass only; notHeld is
// the 16-bit complement of held, 0xFFFF ^ 0x10 = 0xFFEF; and heldTime grows by 0.017 each pass.
TEST_F(PlayerInputTest, HoldingZThreeUpdatesThenLettingGo) {
  ASSERT_TRUE(Start());
  PlayerInput& r = *GetPlayerInput(0);
  PushKey(SDL_SCANCODE_Z, true);
  const float held[] = {0.017f, 0.034f, 0.051f};
  for (int i = 0; i < 3; ++i) {
    Pass(17);
    EXPECT_EQ(r.pressed, i == 0 ? 0x10 : 0) << i;
    EXPECT_EQ(r.held, 0x10);
    EXPECT_EQ(r.released, 0);
    EXPECT_EQ(r.notHeld, 0xFFEF);
    EXPECT_NEAR(r.heldTime[4], held[i], kEps);
    EXPECT_EQ(r.sinceRelease[4], 0.0f);
    EXPECT_EQ(r.padIndex, kKeyboardPad);
  }
  // On release, released is set for one pass, heldTime drops to 0 and sinceRelease counts up from
  // the first pass.
  PushKey(SDL_SCANCODE_Z, false);
  Pass(17);
  EXPECT_EQ(r.released, 0x10);
  EXPECT_EQ(r.held, 0);
  EXPECT_EQ(r.heldTime[4], 0.0f);
  EXPECT_NEAR(r.sinceRelease[4], 0.017f, kEps);
  Pass(17);
  EXPECT_EQ(r.released, 0);
  EXPECT_NEAR(r.sinceRelease[4], 0.034f, kEps);
}

// sincePress reads 0 on the pass after a press and counts up from there. A pass with a new press
// shows the full interval: here 10 passes of 20 ms, 0.2 s.
TEST_F(PlayerInputTest, TimeSincePressShowsThePreviousIntervalOnTheNewPress) {
  ASSERT_TRUE(Start());
  PlayerInput& r = *GetPlayerInput(0);
  PushKey(SDL_SCANCODE_Z, true);
  Pass(20);  // first press
  PushKey(SDL_SCANCODE_Z, false);
  Pass(20);  // restarts from the press of the update before
  EXPECT_EQ(r.sincePress[4], 0.0f);
  for (int i = 0; i < 9; ++i) Pass(20);
  PushKey(SDL_SCANCODE_Z, true);
  Pass(20);  // second press, 0.2 s after the first
  EXPECT_EQ(r.pressed, 0x10);
  EXPECT_NEAR(r.sincePress[4], 0.2f, kEps);
  Pass(20);
  EXPECT_EQ(r.sincePress[4], 0.0f);
  Pass(20);
  EXPECT_NEAR(r.sincePress[4], 0.02f, kEps);
}

// Two passes of 400 s make 800 s, which stops at 600; slot 5 (X) still reads sincePress 0 on the
// pass after its press. After release, 700 s more stops at 600 again.
TEST_F(PlayerInputTest, EveryTimerStopsAtSixHundredSeconds) {
  ASSERT_TRUE(Start());
  PlayerInput& r = *GetPlayerInput(0);
  PushKey(SDL_SCANCODE_X, true);
  Pass(400000);
  Pass(400000);
  EXPECT_EQ(r.heldTime[5], 600.0f);
  EXPECT_EQ(r.sinceRelease[0], 600.0f);
  EXPECT_EQ(r.sincePress[0], 600.0f);
  EXPECT_EQ(r.sincePress[5], 0.0f);
  PushKey(SDL_SCANCODE_X, false);
  Pass(700000);
  EXPECT_EQ(r.sinceRelease[5], 600.0f);
  EXPECT_EQ(r.sincePress[5], 600.0f);
}

TEST_F(PlayerInputTest, KeyboardLayoutAndDigitalStickAngle) {
  ASSERT_TRUE(Start());
  PlayerInput& r = *GetPlayerInput(0);
  const SDL_Scancode layout[14] = {
      SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT,
      SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C, SDL_SCANCODE_A, SDL_SCANCODE_S,
      SDL_SCANCODE_D, SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E, SDL_SCANCODE_RETURN};
  // Key k sets bit 1 << k: the arrows are bits 0 to 3, Z is bit 4 (0x10) and Return is bit 13
  // (0x2000).
  for (int k = 0; k < 14; ++k) {
    PushKey(layout[k], true);
    Pass(17);
    EXPECT_EQ(r.held, 1u << k) << k;
    PushKey(layout[k], false);
  }
  struct Row { std::vector<SDL_Scancode> keys; float angle; };
  // Degrees clockwise from up, with -1 for no direction; the diagonal rules are tried first, so
  // Up+Down matches up and Left+Right+Down matches the left-down diagonal.
  const Row rows[] = {
      {{SDL_SCANCODE_LEFT, SDL_SCANCODE_UP}, 315}, {{SDL_SCANCODE_LEFT, SDL_SCANCODE_DOWN}, 225},
      {{SDL_SCANCODE_RIGHT, SDL_SCANCODE_UP}, 45}, {{SDL_SCANCODE_RIGHT, SDL_SCANCODE_DOWN}, 135},
      {{SDL_SCANCODE_LEFT}, 270}, {{SDL_SCANCODE_RIGHT}, 90}, {{SDL_SCANCODE_UP}, 0},
      {{SDL_SCANCODE_DOWN}, 180}, {{}, -1}, {{SDL_SCANCODE_Z}, -1},
      // Opposite keys can both be held; the first matching rule wins.
      {{SDL_SCANCODE_UP, SDL_SCANCODE_DOWN}, 0},
      {{SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_DOWN}, 225},
  };
  for (const Row& row : rows) {
    for (SDL_Scancode k : row.keys) PushKey(k, true);
    Pass(17);
    EXPECT_EQ(r.stickAngle, row.angle) << row.keys.size() << " keys, angle " << row.angle;
    for (SDL_Scancode k : row.keys) PushKey(k, false);
  }
}

TEST_F(PlayerInputTest, ControllerDirectionsAndAnalogueStickAngle) {
  ASSERT_TRUE(Start(1));
  PlayerInput& r = *GetPlayerInput(1);
  struct Row { int x, y; float angle; uint16_t bits; };
  // The axes run from -1000 to 1000. (200, -240) lies about 312 from the centre yet still reads as
  // nothing, so the dead zone is no circle of radius 250. Direction bits need more than 800 on an
  // axis.
  const Row rows[] = {
      {200, -240, -1, 0},          // dead zone
      {249, 249, -1, 0},
      {250, 0, 90, 0},             // the edge of the dead zone is outside it
      {0, -1000, 0, kInputUp},
      {1000, 0, 90, kInputRight},
      {0, 1000, 180, kInputDown},
      {-1000, 0, 270, kInputLeft},
      {-707, -707, 315, 0},        // diagonal: angle, but no direction past 800
      {-801, -801, 315, kInputUp | kInputLeft},
      {800, 800, 135, 0},          // 800 itself is not past the threshold
      {-1000, -1, 270.0573f, kInputLeft},  // just below 0 before the wrap into [0, 360)
  };
  for (const Row& row : rows) {
    Pad(0).Axis(0, row.x);
    Pad(0).Axis(1, row.y);
    Pass(17);
    EXPECT_NEAR(r.stickAngle, row.angle, 0.01f) << row.x << "," << row.y;
    EXPECT_EQ(r.held, row.bits) << row.x << "," << row.y;
    EXPECT_EQ(r.padIndex, 0);
  }
}

// With the identity map, button i gives command bit 1 << (i + 4): button 0 gives 0x10 and button 9
// gives 0x2000. The mouse bit reaches every active player, and player 3, beyond the active count,
// stays cleared.
TEST_F(PlayerInputTest, ControllersGoInOrderToThePlayersWithoutTheKeyboard) {
  ASSERT_TRUE(Start(2));
  Pad(0).Button(0, true);  // button 1 for whoever reads controller 0
  Pad(1).Button(9, true);  // button 10 for whoever reads controller 1
  PushKey(SDL_SCANCODE_C, true);
  vorn_test::PushMouseButton(SDL_BUTTON_RIGHT, true);
  Pass(17);
  EXPECT_EQ(GetPlayerInput(0)->held, 0x40 | kInputMouseRight);
  EXPECT_EQ(GetPlayerInput(1)->held, 0x10 | kInputMouseRight);
  EXPECT_EQ(GetPlayerInput(1)->padIndex, 0);
  EXPECT_EQ(GetPlayerInput(2)->held, 0x2000 | kInputMouseRight);
  EXPECT_EQ(GetPlayerInput(2)->padIndex, 1);
  EXPECT_EQ(GetPlayerInput(3)->held, 0) << "beyond the active players nothing is filled";
  EXPECT_EQ(GetPlayerInput(3)->stickAngle, -1.0f);

  // Player 1 on the keyboard as well: player 2 now reads controller 0 and nobody reads 1.
  SetPlayerKeyboardFlag(1, 1);
  SetPlayerKeyboardFlag(16, 1);  // ignored
  Pass(17);
  EXPECT_EQ(GetPlayerInput(1)->held, 0x40 | kInputMouseRight);
  EXPECT_EQ(GetPlayerInput(1)->padIndex, kKeyboardPad);
  EXPECT_EQ(GetPlayerInput(2)->held, 0x10 | kInputMouseRight);
  EXPECT_EQ(GetPlayerInput(2)->padIndex, 0);
  PushKey(SDL_SCANCODE_C, false);
  vorn_test::PushMouseButton(SDL_BUTTON_RIGHT, false);
}

TEST_F(PlayerInputTest, AssigningAButtonSwapsItWithTheCommandThatHadIt) {
  ASSERT_TRUE(Start(1));
  // The map slot is the command's bit index minus 4. Row 1: slot 0 takes 5, and slot 5, which held
  // 5, gets slot 0's old 0. Row 2: slot 2 takes 5, and slot 0, which held 5, gets slot 2's old 2.
  // A direction bit, two bits at once or button 128 change nothing.
  struct Row { InputBits command; uint8_t button; uint8_t expected[kPadCommands]; };
  const Row rows[] = {
      {0x10, 5, {5, 1, 2, 3, 4, 0, 6, 7, 8, 9}},    // 0x100 had 5, gets 0
      {0x40, 5, {2, 1, 5, 3, 4, 0, 6, 7, 8, 9}},    // 0x10 had 5, gets 0x40's old 2
      {0x2000, 20, {2, 1, 5, 3, 4, 0, 6, 7, 8, 20}},  // a free button: no swap
      {0x2000, 20, {2, 1, 5, 3, 4, 0, 6, 7, 8, 20}},  // the same button again
      {0x8, 7, {2, 1, 5, 3, 4, 0, 6, 7, 8, 20}},    // not a button command
      {0x30, 7, {2, 1, 5, 3, 4, 0, 6, 7, 8, 20}},   // two commands at once
      {0x10, 128, {2, 1, 5, 3, 4, 0, 6, 7, 8, 20}},  // no such button
  };
  for (const Row& row : rows) {
    AssignPadButton(1, row.command, row.button);
    for (int i = 0; i < kPadCommands; ++i)
      EXPECT_EQ(g_PadButtonMaps[1][i], row.expected[i]) << "command " << row.command << " slot " << i;
  }
  AssignPadButton(16, 0x10, 3);  // no such player: nothing moves
  for (int p = 0; p < kMaxPlayers; ++p)
    if (p != 1) {
      EXPECT_EQ(g_PadButtonMaps[p][0], 0);
    }
  // The map is what the poll reads: button 5 is now button 3's command, 0x40.
  Pad(0).Button(5, true);
  Pass(17);
  EXPECT_EQ(GetPlayerInput(1)->held, 0x40);
  EXPECT_EQ(IsPadButtonDown(0, 5), 1);
}

TEST_F(PlayerInputTest, AnInactiveWindowReadsAsNothingHeld) {
  ASSERT_TRUE(Start(1));
  PushKey(SDL_SCANCODE_Z, true);
  vorn_test::PushMouseButton(SDL_BUTTON_LEFT, true);
  Pad(0).Button(1, true);
  Pad(0).Axis(0, 1000);
  Pass(17);
  EXPECT_EQ(GetPlayerInput(0)->held, 0x10 | kInputMouseLeft);
  EXPECT_EQ(GetPlayerInput(1)->held, 0x20 | kInputRight | kInputMouseLeft);
  EXPECT_TRUE(IsKeyDown(0x2C));

  // While the window is unfocused every record reads empty, timers included. The first such pass
  // reports what was held as released, and the key and button queries read false.
  PushFocus(false);
  for (int i = 0; i < 2; ++i) {
    Pass(17);
    for (int p = 0; p < 2; ++p) {
      const PlayerInput& r = *GetPlayerInput(p);
      EXPECT_EQ(r.held, 0) << "pass " << i << " player " << p;
      EXPECT_EQ(r.pressed, 0);
      EXPECT_EQ(r.stickAngle, -1.0f);
      EXPECT_EQ(r.heldTime[4], 0.0f);
    }
    EXPECT_EQ(GetPlayerInput(0)->released, i == 0 ? (0x10 | kInputMouseLeft) : 0);
    EXPECT_FALSE(IsKeyDown(0x2C));
    EXPECT_FALSE(IsAnyKeyDown());
    EXPECT_EQ(IsPadButtonDown(0, 1), 0);
  }
  // Button 1 is command 0x20, slot 5, and its release timer runs through both unfocused passes:
  // 0.034.
  EXPECT_NEAR(GetPlayerInput(1)->sinceRelease[5], 0.034f, kEps);

  // Back in front: the first pass re-acquires and still reads nothing, then the controller
  // that is still held shows again; keys let go while away stay up until pressed again.
  PushFocus(true);
  Pass(17);
  EXPECT_EQ(GetPlayerInput(1)->held, 0);
  Pass(17);
  EXPECT_EQ(GetPlayerInput(1)->held, 0x20 | kInputRight);
  EXPECT_EQ(GetPlayerInput(1)->pressed, 0x20 | kInputRight);
  EXPECT_EQ(GetPlayerInput(0)->held, 0);
  PushKey(SDL_SCANCODE_Z, true);
  Pass(17);
  EXPECT_EQ(GetPlayerInput(0)->pressed, 0x10);
  PushKey(SDL_SCANCODE_Z, false);
}

// The player keeps controller number 0 but reads zeros, and the count stays at 2.
TEST_F(PlayerInputTest, AnUnpluggedControllerReadsAsZeros) {
  ASSERT_TRUE(Start(2));
  Pad(0).Button(2, true);
  Pad(0).Axis(1, -1000);
  Pad(1).Button(3, true);
  Pass(17);
  EXPECT_EQ(GetPlayerInput(1)->held, 0x40 | kInputUp);
  Pad(0).Unplug();
  for (int i = 0; i < 3; ++i) {
    Pass(17);
    EXPECT_EQ(GetPlayerInput(1)->held, 0);
    EXPECT_EQ(GetPlayerInput(1)->stickAngle, -1.0f);
    EXPECT_EQ(GetPlayerInput(1)->padIndex, 0) << "the player keeps its controller number";
    EXPECT_EQ(GetPlayerInput(2)->held, 0x80) << "the other controller is not affected";
    EXPECT_EQ(IsPadButtonDown(0, 2), 0);
  }
  EXPECT_EQ(GetPadCount(), 2);
}

TEST_F(PlayerInputTest, KeyAndButtonQueries) {
  ASSERT_TRUE(Start(1));
  Pass(17);
  EXPECT_FALSE(IsAnyKeyDown());
  // IsKeyDown takes these key codes; Media Select reads as 0xED, as the expectation below shows.
  PushKey(SDL_SCANCODE_MEDIASELECT, true);  // 0xED, high in the table
  Pad(0).Button(127, true);
  Pass(17);
  EXPECT_TRUE(IsAnyKeyDown());
  EXPECT_EQ(IsKeyDown(0xED), 1);
  EXPECT_EQ(IsKeyDown(0x01), 0);
  EXPECT_EQ(IsPadButtonDown(0, 127), 1);
  // Buttons run from 0 to 127. Button 128, a controller that is not attached, index 16 and
  // 0xFFFFFFFF all read 0.
  EXPECT_EQ(IsPadButtonDown(0, 128), 0);
  EXPECT_EQ(IsPadButtonDown(1, 127), 0) << "no second controller";
  EXPECT_EQ(IsPadButtonDown(16, 0), 0);
  EXPECT_EQ(IsPadButtonDown(0xFFFFFFFFu, 0), 0);
  PushKey(SDL_SCANCODE_MEDIASELECT, false);
  PushKey(SDL_SCANCODE_ESCAPE, true);
  Pass(17);
  EXPECT_EQ(IsKeyDown(0x01), 1);
  EXPECT_EQ(IsKeyDown(0xED), 0);
  PushKey(SDL_SCANCODE_ESCAPE, false);
}

TEST_F(PlayerInputTest, SixteenControllersFillSixteenRecords) {
  ASSERT_TRUE(Start(16));
  EXPECT_EQ(GetPadCount(), 16);
  // 16 controllers give 16 active players, not 17; player 15 reads controller 14, and controller
  // 15 goes unread.
  EXPECT_EQ(g_ActivePlayerCount, 16);
  Pad(14).Button(0, true);
  Pad(15).Button(0, true);
  Pass(17);
  EXPECT_EQ(GetPlayerInput(15)->padIndex, 14);
  EXPECT_EQ(GetPlayerInput(15)->held, 0x10);
}

TEST_F(PlayerInputTest, WithoutAWindowControllersReadWhateverHasTheFocus) {
  // The settings tool starts input without an SDL window of its own.
  int index = vorn_test::AttachPad();
  ASSERT_GE(index, 0);
  pads_.push_back(std::make_unique<VirtualPad>(index));
  // With no window, controllers are read even though focus is lost.
  ASSERT_TRUE(InitInput(nullptr));
  EXPECT_EQ(GetPadCount(), 1);
  PushFocus(false);
  Pad(0).Button(11, true);
  UpdateInput();
  EXPECT_EQ(IsPadButtonDown(0, 11), 1);
  // No frame clock runs in the tool: edges work, timers stay at zero.
  EXPECT_EQ(GetPlayerInput(1)->pressed, 0);
  Pad(0).Button(0, true);
  UpdateInput();
  EXPECT_EQ(GetPlayerInput(1)->pressed, 0x10);
  UpdateInput();
  EXPECT_EQ(GetPlayerInput(1)->heldTime[4], 0.0f);
}

TEST(InputMessages, TextsAreTheFixedOnes) {
  const char* utf8[kInputMessageCount] = {
      u8"DirectInput8オブジェクトの生成に失敗しました",
      u8"DirectInput8\nキーボードオブジェクトの生成に失敗しました",
      u8"DirectInput8\nキーボードのデータ設定に失敗しました",
      u8"DirectInput8\nキーボードの協調設定に失敗しました",
      u8"DirectInput8\nマウスオブジェクトの生成に失敗しました",
      u8"DirectInput8\nマウスのデータ設定に失敗しました",
      u8"DirectInput8\nマウスの協調設定に失敗しました",
  };
  for (int i = 0; i < kInputMessageCount; ++i)
    EXPECT_EQ(plat::Cp936ToUtf8(GetInputMessage(InputMessage(i))), utf8[i]) << i;
}

TEST_F(PlayerInputTest, SetUpFailures) {
  struct Row {
    plat::InputFault fault;
    bool result;
    int message;  // -1: none
    bool keyboard, mouse;
    int pads;     // controllers counted
    bool pad0;    // controller 0 usable
  };
  // Each row injects one fault. A system fault fails the start with no active players. A keyboard
  // or mouse fault shows its box and loses only that device. Joystick listing or creation faults
  // leave no controllers, with no box. A range fault keeps both controllers counted but leaves
  // controller 0 reading nothing.
  const Row rows[] = {
      {plat::InputFault::kInitSystem, false, kInputMsgSystem, false, false, 0, false},
      {plat::InputFault::kCreateKeyboard, true, kInputMsgKeyboardCreate, false, true, 2, true},
      {plat::InputFault::kFormatKeyboard, true, kInputMsgKeyboardFormat, false, true, 2, true},
      {plat::InputFault::kCoopKeyboard, true, kInputMsgKeyboardCoop, false, true, 2, true},
      {plat::InputFault::kCreateMouse, true, kInputMsgMouseCreate, true, false, 2, true},
      {plat::InputFault::kFormatMouse, true, kInputMsgMouseFormat, true, false, 2, true},
      {plat::InputFault::kCoopMouse, true, kInputMsgMouseCoop, true, false, 2, true},
      {plat::InputFault::kEnumJoysticks, true, -1, true, true, 0, false},
      {plat::InputFault::kCreateJoystick, true, -1, true, true, 0, false},
      {plat::InputFault::kRangeJoystick, true, -1, true, true, 2, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.fault));
    g_boxes.clear();
    // Stopping the input system takes SDL's controllers with it: attach them each time.
    for (auto& p : pads_) p->Unplug();
    pads_.clear();
    for (int i = 0; i < 2; ++i) {
      int index = vorn_test::AttachPad();
      ASSERT_GE(index, 0);
      pads_.push_back(std::make_unique<VirtualPad>(index));
    }
    plat::SetInputFaultForTests(row.fault);
    ASSERT_EQ(InitInput(static_cast<void*>(vorn_test::TestWindow())), row.result);
    if (row.message < 0) {
      EXPECT_TRUE(g_boxes.empty());
    } else {
      ASSERT_EQ(g_boxes.size(), 1u);
      EXPECT_EQ(g_boxes[0], GetInputMessage(InputMessage(row.message)));
    }
    EXPECT_EQ(GetPadCount(), row.pads);
    // On success the active count is the controllers plus the keyboard player; on failure it is 0.
    EXPECT_EQ(g_ActivePlayerCount, row.result ? row.pads + 1 : 0);
    PushKey(SDL_SCANCODE_Z, true);
    vorn_test::PushMouseButton(SDL_BUTTON_LEFT, true);
    Pad(0).Button(1, true);
    Pad(1).Button(1, true);
    Pass(17);
    PushKey(SDL_SCANCODE_Z, false);
    vorn_test::PushMouseButton(SDL_BUTTON_LEFT, false);
    Pad(0).Button(1, false);
    Pad(1).Button(1, false);
    if (!row.result) {
      EXPECT_EQ(GetPlayerInput(0)->held, 0);
      continue;
    }
    uint16_t mouse = row.mouse ? kInputMouseLeft : 0;
    EXPECT_EQ(GetPlayerInput(0)->held, (row.keyboard ? 0x10 : 0) | mouse);
    if (row.pads) {
      EXPECT_EQ(GetPlayerInput(1)->held, (row.pad0 ? 0x20 : 0) | mouse);
      // An entry that failed its set-up is still counted: player 2 keeps controller 1.
      EXPECT_EQ(GetPlayerInput(2)->padIndex, 1);
      EXPECT_EQ(GetPlayerInput(2)->held, (row.fault == plat::InputFault::kRangeJoystick ||
                                          row.pad0 ? 0x20 : 0) | mouse);
    }
    // Each row stops input so the next InitInput starts again.
    ShutdownInput();
  }
}

}  // namespace
