/*
 * Drives the platform input layer with synthetic SDL events sent to an offscreen window:
 * scancode-to-code mapping, keyboard and mouse state reads, virtual controllers, focus loss and
 * the set-up order a device needs. The fixture opens the window and the input system once per
 * suite and restores focus after each test. Open takes a device through create, data format,
 * cooperative level, axis range for joysticks, and acquire, in that order.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/input_events.h"
#include "platform/input/input.h"

namespace {

using plat::DeviceKind;
using plat::ReadResult;
using vorn_test::PushFocus;
using vorn_test::PushKey;

// Foreground devices stop reading when the window loses focus; background devices keep reading.
constexpr uint32_t kFg = plat::kCoopNonExclusive | plat::kCoopForeground;
constexpr uint32_t kBg = plat::kCoopNonExclusive | plat::kCoopBackground;

class InputDevices : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NE(vorn_test::OpenOffscreenWindow(), nullptr);
    ASSERT_TRUE(plat::InitInputSystem());
  }
  static void TearDownTestSuite() {
    plat::ShutdownInputSystem();
    vorn_test::CloseOffscreenWindow();
  }
  // A test that drops focus would otherwise leave the next test's foreground devices unable to
  // read.
  void TearDown() override { PushFocus(true); }

  // Set-up failures are recorded with EXPECT, so the device is still returned; joysticks get the
  // range -1000 to 1000.
  plat::InputDevice* Open(DeviceKind kind, uint32_t coop = kFg, int index = 0) {
    plat::InputDevice* d = plat::CreateInputDevice(kind, index);
    EXPECT_NE(d, nullptr);
    EXPECT_TRUE(plat::SetDeviceDataFormat(d, kind));
    EXPECT_TRUE(plat::SetDeviceCooperativeLevel(d, vorn_test::TestWindow(), coop));
    if (kind == DeviceKind::kJoystick) {
      EXPECT_TRUE(plat::SetDeviceAxisRange(d, -1000, 1000));
    }
    EXPECT_TRUE(plat::AcquireDevice(d));
    return d;
  }
};

// Each listed scancode must map to its code, and unknown, negative and past-the-end scancodes must
// all map to 0.
TEST(KeyCodes, EveryKeyTheGameNamesHasItsCode) {
  struct Row { SDL_Scancode sc; uint8_t code; };
  const Row rows[] = {
      // the fixed player layout
      {SDL_SCANCODE_UP, 0xC8}, {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_LEFT, 0xCB},
      {SDL_SCANCODE_RIGHT, 0xCD}, {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D},
      {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F},
      {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11},
      {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_RETURN, 0x1C},
      // menus, story and mission keys
      {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 2}, {SDL_SCANCODE_5, 6}, {SDL_SCANCODE_9, 10},
      {SDL_SCANCODE_0, 11}, {SDL_SCANCODE_LCTRL, 29}, {SDL_SCANCODE_F1, 59},
      {SDL_SCANCODE_F8, 66}, {SDL_SCANCODE_KP_7, 71}, {SDL_SCANCODE_KP_8, 72},
      {SDL_SCANCODE_KP_9, 73}, {SDL_SCANCODE_KP_4, 75}, {SDL_SCANCODE_KP_5, 76},
      {SDL_SCANCODE_KP_6, 77}, {SDL_SCANCODE_KP_1, 79}, {SDL_SCANCODE_KP_2, 80},
      {SDL_SCANCODE_KP_3, 81}, {SDL_SCANCODE_KP_0, 82},
      // keys sent with the extended prefix, and the ends of the table
      {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D}, {SDL_SCANCODE_RALT, 0xB8},
      {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_DELETE, 0xD3}, {SDL_SCANCODE_MEDIASELECT, 0xED},
  };
  for (const Row& r : rows)
    EXPECT_EQ(plat::KeyCodeFromScancode(r.sc), r.code) << SDL_GetScancodeName(r.sc);
  EXPECT_EQ(plat::KeyCodeFromScancode(SDL_SCANCODE_UNKNOWN), 0);
  EXPECT_EQ(plat::KeyCodeFromScancode(-1), 0);
  EXPECT_EQ(plat::KeyCodeFromScancode(SDL_NUM_SCANCODES), 0);
}

TEST_F(InputDevices, KeyboardFollowsKeyEvents) {
  plat::InputDevice* kb = Open(DeviceKind::kKeyboard);
  uint8_t keys[256];
  PushKey(SDL_SCANCODE_Z, true);
  PushKey(SDL_SCANCODE_UP, true);
  ASSERT_EQ(plat::GetDeviceState(kb, keys, sizeof keys), ReadResult::kOk);
  EXPECT_EQ(keys[0x2C], plat::kDown);
  EXPECT_EQ(keys[0xC8], plat::kDown);
  int down = 0;
  for (uint8_t k : keys) down += k != 0;
  // Exactly the two pressed keys are non-zero among the 256 codes.
  EXPECT_EQ(down, 2);
  PushKey(SDL_SCANCODE_Z, false);
  ASSERT_EQ(plat::GetDeviceState(kb, keys, sizeof keys), ReadResult::kOk);
  EXPECT_EQ(keys[0x2C], 0);
  EXPECT_EQ(keys[0xC8], plat::kDown);
  PushKey(SDL_SCANCODE_UP, false);
  // A buffer of the wrong size is refused and left alone.
  uint8_t small[16];
  memset(small, 0x55, sizeof small);
  EXPECT_EQ(plat::GetDeviceState(kb, small, sizeof small), ReadResult::kInvalid);
  EXPECT_EQ(small[0], 0x55);
  plat::ReleaseInputDevice(kb);
}

TEST_F(InputDevices, ForegroundDevicesStopWithTheFocusAndHealOnAcquire) {
  plat::InputDevice* kb = Open(DeviceKind::kKeyboard);
  plat::InputDevice* bg = Open(DeviceKind::kKeyboard, kBg);
  uint8_t keys[256];
  PushKey(SDL_SCANCODE_X, true);
  PushFocus(false);
  memset(keys, 0x55, sizeof keys);
  // The first read after focus loss reports kInputLost and drops the acquisition, so the second
  // read reports kNotAcquired and acquiring fails while unfocused.
  EXPECT_EQ(plat::GetDeviceState(kb, keys, sizeof keys), ReadResult::kInputLost);
  EXPECT_EQ(keys[0], 0x55) << "a failed read writes nothing";
  EXPECT_EQ(plat::GetDeviceState(kb, keys, sizeof keys), ReadResult::kNotAcquired);
  EXPECT_FALSE(plat::AcquireDevice(kb));
  // A background device keeps reading; what was held when the focus went counts as let go.
  ASSERT_EQ(plat::GetDeviceState(bg, keys, sizeof keys), ReadResult::kOk);
  EXPECT_EQ(keys[0x2D], 0);

  PushFocus(true);
  // Regaining focus does not reacquire the device by itself.
  EXPECT_EQ(plat::GetDeviceState(kb, keys, sizeof keys), ReadResult::kNotAcquired);
  ASSERT_TRUE(plat::AcquireDevice(kb));
  PushKey(SDL_SCANCODE_C, true);
  ASSERT_EQ(plat::GetDeviceState(kb, keys, sizeof keys), ReadResult::kOk);
  EXPECT_EQ(keys[0x2E], plat::kDown);
  // X stays released after reacquiring although no key-up event for it was sent.
  EXPECT_EQ(keys[0x2D], 0);
  PushKey(SDL_SCANCODE_C, false);
  plat::ReleaseInputDevice(kb);
  plat::ReleaseInputDevice(bg);
}

// x and y sum the motion since the last read, 5 + 2 = 7 and -3 + 1 = -2, and two wheel notches
// down read as -240. Right was pressed and let go before the read, so buttons[1] is 0; the second
// read resets motion but keeps held buttons.
TEST_F(InputDevices, MouseReportsButtonsAndMovementSinceTheLastRead) {
  plat::InputDevice* mouse = Open(DeviceKind::kMouse);
  vorn_test::PushMouseButton(SDL_BUTTON_LEFT, true);
  vorn_test::PushMouseButton(SDL_BUTTON_RIGHT, true);
  vorn_test::PushMouseButton(SDL_BUTTON_RIGHT, false);
  vorn_test::PushMouseButton(SDL_BUTTON_MIDDLE, true);
  vorn_test::PushMouseMotion(5, -3);
  vorn_test::PushMouseMotion(2, 1);
  vorn_test::PushMouseWheel(-2);
  plat::MouseState m;
  ASSERT_EQ(plat::GetDeviceState(mouse, &m, sizeof m), ReadResult::kOk);
  EXPECT_EQ(m.x, 7);
  EXPECT_EQ(m.y, -2);
  EXPECT_EQ(m.wheel, -240);
  EXPECT_EQ(m.buttons[0], plat::kDown);
  EXPECT_EQ(m.buttons[1], 0);
  EXPECT_EQ(m.buttons[2], plat::kDown);
  ASSERT_EQ(plat::GetDeviceState(mouse, &m, sizeof m), ReadResult::kOk);
  EXPECT_EQ(m.x, 0);
  EXPECT_EQ(m.wheel, 0);
  EXPECT_EQ(m.buttons[0], plat::kDown);
  vorn_test::PushMouseButton(SDL_BUTTON_LEFT, false);
  vorn_test::PushMouseButton(SDL_BUTTON_MIDDLE, false);
  plat::ReleaseInputDevice(mouse);
}

TEST_F(InputDevices, ControllerAxesButtonsAndHats) {
  int index = vorn_test::AttachPad(8, 130, 2);
  ASSERT_GE(index, 0);
  vorn_test::VirtualPad pad(index);
  ASSERT_TRUE(pad.ok());
  plat::InputDevice* joy = Open(DeviceKind::kJoystick, kFg, index);
  // Raw ends and the centre land on the ends and the centre of the range.
  pad.RawAxisValue(0, -32768);
  pad.RawAxisValue(1, 32767);
  pad.RawAxisValue(2, 0);
  pad.Axis(3, -240);
  pad.Axis(4, 707);
  pad.Axis(7, -1);
  pad.Button(0, true);
  pad.Button(127, true);
  pad.Button(128, true);  // beyond the 128 the state holds
  pad.Hat(0, SDL_HAT_LEFTDOWN);
  // The joystick takes the pad's new values only when polled, before GetDeviceState.
  ASSERT_TRUE(plat::PollDevice(joy));
  plat::JoyState s;
  ASSERT_EQ(plat::GetDeviceState(joy, &s, sizeof s), ReadResult::kOk);
  EXPECT_EQ(s.x, -1000);
  EXPECT_EQ(s.y, 1000);
  EXPECT_EQ(s.z, 0);
  EXPECT_EQ(s.rx, -240);
  EXPECT_EQ(s.ry, 707);
  EXPECT_EQ(s.sliders[1], -1);
  EXPECT_EQ(s.buttons[0], plat::kDown);
  EXPECT_EQ(s.buttons[1], 0);
  EXPECT_EQ(s.buttons[127], plat::kDown);
  EXPECT_EQ(s.pov[0], 22500u);
  EXPECT_EQ(s.pov[1], plat::kPovCentred);
  EXPECT_EQ(s.pov[2], plat::kPovCentred);

  // Unplugged: the read fails until the same controller is back and acquired again.
  pad.Unplug();
  plat::PollDevice(joy);
  EXPECT_EQ(plat::GetDeviceState(joy, &s, sizeof s), ReadResult::kInputLost);
  EXPECT_FALSE(plat::AcquireDevice(joy));
  int again = vorn_test::AttachPad(8, 130, 2);
  ASSERT_GE(again, 0);
  vorn_test::VirtualPad back(again);
  back.Axis(1, -500);
  // Acquiring succeeds only once a pad is attached again, even at a new index; button 0 held
  // before the unplug is not carried over.
  ASSERT_TRUE(plat::AcquireDevice(joy));
  ASSERT_TRUE(plat::PollDevice(joy));
  ASSERT_EQ(plat::GetDeviceState(joy, &s, sizeof s), ReadResult::kOk);
  EXPECT_EQ(s.y, -500);
  EXPECT_EQ(s.buttons[0], 0);
  plat::ReleaseInputDevice(joy);
  back.Unplug();
}

TEST_F(InputDevices, DefaultAxisRangeAndSetUpRules) {
  int index = vorn_test::AttachPad(2, 4, 0);
  ASSERT_GE(index, 0);
  vorn_test::VirtualPad pad(index);
  plat::InputDevice* joy = plat::CreateInputDevice(DeviceKind::kJoystick, index);
  ASSERT_NE(joy, nullptr);
  // A device needs a data format before it can be acquired, and the format must match its kind; a
  // cooperative level with neither foreground nor background is refused, as is an empty range
  // where min equals max.
  EXPECT_FALSE(plat::AcquireDevice(joy)) << "no data format yet";
  EXPECT_FALSE(plat::SetDeviceDataFormat(joy, DeviceKind::kKeyboard));
  ASSERT_TRUE(plat::SetDeviceDataFormat(joy, DeviceKind::kJoystick));
  EXPECT_FALSE(plat::SetDeviceCooperativeLevel(joy, vorn_test::TestWindow(), plat::kCoopNonExclusive));
  EXPECT_FALSE(plat::SetDeviceAxisRange(joy, 5, 5));
  ASSERT_TRUE(plat::AcquireDevice(joy));
  pad.RawAxisValue(0, -32768);
  pad.RawAxisValue(1, 32767);
  plat::PollDevice(joy);
  plat::JoyState s;
  ASSERT_EQ(plat::GetDeviceState(joy, &s, sizeof s), ReadResult::kOk);
  // With no range set, raw -32768 to 32767 maps onto 0 to 65535, so the centre is 32768.
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.y, 65535);
  EXPECT_EQ(s.z, 32768) << "an axis the controller lacks rests at the centre";
  plat::ReleaseInputDevice(joy);
  pad.Unplug();
}

}  // namespace
