// The settings tool's page rules without a window: the add dialog's check, the address
// lists, names and macros cut at character boundaries, the radio and track bar rules, and
// the button capture on SDL's virtual controller.
#include "config_fixture.h"
#include "platform/os/os.h"
#include "services/input.h"
#include "support/input_events.h"

namespace {

using config_test::ConfigTool;
using config_test::Messages;

TEST_F(ConfigTool, TheAddDialogChecksEachFieldAsItsPageAllows) {
  struct Row {
    int page;
    const char* fields[4];
    const char* entry;  // null: refused
  };
  const Row rows[] = {
      {kPageRefused, {"192", "168", "*", "1"}, "192.168.*.1"},
      {kPagePermitted, {"*", "*", "*", "*"}, "*.*.*.*"},
      {kPageHistory, {"192", "168", "*", "1"}, nullptr},
      {kPageHistory, {"007", "0", "255", "10"}, "7.0.255.10"},
      {kPageRefused, {"256", "1", "1", "1"}, nullptr},
      {kPageRefused, {"1", "a", "1", "1"}, nullptr},
      {kPageRefused, {"1", "1", "", "1"}, nullptr},
      {kPageRefused, {"1", "1", "1", "-1"}, nullptr},
      {kPageRefused, {"1", "1", "1", "1*"}, nullptr},
      // The fields hold three characters: a longer text counts by its first three.
      {kPageRefused, {"1234", "1", "1", "1"}, "123.1.1.1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.fields[0]) + "." + row.fields[1] + "." + row.fields[2] + "." +
                 row.fields[3]);
    Messages().clear();
    const std::string fields[4] = {row.fields[0], row.fields[1], row.fields[2], row.fields[3]};
    std::string entry;
    const bool ok = ValidateAddressFields(row.page, fields, &entry);
    EXPECT_EQ(ok, row.entry != nullptr);
    if (row.entry) {
      EXPECT_EQ(entry, row.entry);
      EXPECT_TRUE(Messages().empty());
    } else {
      EXPECT_EQ(Messages(), std::vector<ConfigMessage>{kConfigMsgBadAddress});
    }
  }
  EXPECT_STREQ(GetConfigMessage(kConfigMsgBadAddress), "IP格式不正确");
}

TEST_F(ConfigTool, AddressListsKeepTheirLimitsAndStoreAnyAs256) {
  Messages().clear();
  EXPECT_TRUE(CanAddAddress(kPageHistory, 23));
  EXPECT_FALSE(CanAddAddress(kPageHistory, 24));  // the 25th history entry
  EXPECT_EQ(Messages(), std::vector<ConfigMessage>{kConfigMsgTooMany});
  EXPECT_TRUE(CanAddAddress(kPageRefused, 24));
  EXPECT_TRUE(CanAddAddress(kPagePermitted, 65534));
  EXPECT_FALSE(CanAddAddress(kPagePermitted, 65535));
  EXPECT_STREQ(GetConfigMessage(kConfigMsgTooMany), "超出最大允许数");

  WriteFile(273, 0);
  ASSERT_TRUE(ReadConfigFile(&record_));
  PageValues v = FillAll();
  EXPECT_EQ(v.refused, std::vector<std::string>{"1.2.*.4"});
  EXPECT_EQ(v.permitted, (std::vector<std::string>{"192.168.0.*", "10.0.0.1"}));
  ASSERT_EQ(v.history.size(), 5u);
  EXPECT_EQ(v.history[1], "11.12.13.14");
  v.refused.push_back("192.168.*.1");
  v.permitted.erase(v.permitted.begin());
  v.permittedOnly = false;
  v.history.erase(v.history.begin());
  v.history.push_back("7.0.255.10");
  ReadPagesIntoRecord(v, &record_);
  const GameState& st = record_.state;
  ASSERT_EQ(st.RefusedCount, 2);
  EXPECT_EQ(st.RefusedList[1].Octet[0], 192);
  EXPECT_EQ(st.RefusedList[1].Octet[2], 256);
  EXPECT_EQ(st.RefusedList[1].Octet[3], 1);
  ASSERT_EQ(st.PermittedCount, 1);
  EXPECT_EQ(st.PermittedList[0].Octet[0], 10);
  EXPECT_EQ(st.PermittedOnly, 0u);
  // The history is packed from the front; the rest is empty.
  EXPECT_EQ(st.AddressHistory[0][0], 11);
  EXPECT_EQ(st.AddressHistory[4][0], 7);
  EXPECT_EQ(st.AddressHistory[4][2], 255);
  EXPECT_EQ(st.AddressHistory[5][0], 0);
}

TEST_F(ConfigTool, NamesAndMacrosAreCutAtCharacterBoundaries) {
  const std::string wen = "\xCE\xC4";  // 文
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Row {
    bool macro;
    std::string typed;
    std::string kept;
  };
  const Row rows[] = {
      {false, repeat("a", 20), repeat("a", 15)},
      {false, repeat(wen, 20), repeat(wen, 8)},              // 16 bytes
      {false, "a" + repeat(wen, 10), "a" + repeat(wen, 7)},  // 15 bytes: the 8th would split
      {false, repeat("a", 15) + wen, repeat("a", 15)},
      {true, repeat("a", 40), repeat("a", 40)},
      {true, repeat("a", 41), repeat("a", 40)},
      {true, repeat(wen, 40), repeat(wen, 20)},  // 40 bytes
      {true, "a" + repeat(wen, 20), "a" + repeat(wen, 19)},
  };
  WriteFile(273, 0);
  ASSERT_TRUE(ReadConfigFile(&record_));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    PageValues v = FillAll();
    (row.macro ? v.macros[3] : v.name) = row.typed;
    ASSERT_TRUE(SaveConfigFromPages(v, &record_));
    ConfigRecord back{};
    ASSERT_TRUE(ReadConfigFile(&back));
    EXPECT_EQ(std::string(row.macro ? back.state.ChatMacros[3].Text : back.state.PlayerName),
              row.kept);
    ReleaseConfigRecord(&back);
  }

  // Texts the player left alone keep their bytes, even those a typed text could not have:
  // 16 single-byte characters in the name, 40 bytes ending in a double-byte character.
  ConfigRecord untouched{};
  ClearConfigRecord(&untouched);
  std::memcpy(untouched.state.PlayerName, "0123456789abcdef", 16);
  std::memcpy(untouched.state.ChatMacros[0].Text, (repeat("x", 39) + "\xCE").c_str(), 40);
  PageValues v;
  FillPage(kPageHistory, untouched, &v);
  FillPage(kPageMacros, untouched, &v);
  ReadPagesIntoRecord(v, &untouched);
  EXPECT_EQ(std::string(untouched.state.PlayerName), "0123456789abcdef");
  EXPECT_EQ(std::string(untouched.state.ChatMacros[0].Text), repeat("x", 39) + "\xCE");
  ReleaseConfigRecord(&untouched);
}

TEST_F(ConfigTool, RadioGroupsAndTrackBarsFollowTheirRules) {
  ClearConfigRecord(&record_);
  GameSettings& s = record_.settings;
  s.Resolution = 2;
  s.FullScreen = 5;  // any non-zero checks "on"
  s.Fps60 = 0;
  s.BoundaryDisplay = 1;
  s.BgmVolume = -10000;
  s.SeVolume = 0;
  s.VoiceVolume = -1600;
  s.Difficulty = 3;
  s.LoadingPictures = 0;  // neither 1 nor 2: the last button, "all"
  PageValues v = FillAll();
  EXPECT_EQ(v.resolution, 2);
  EXPECT_EQ(v.fullScreen, 0);
  EXPECT_EQ(v.fps, 1);
  EXPECT_EQ(v.boundary, 0);
  EXPECT_EQ(v.bgm, 0);
  EXPECT_EQ(v.se, 10000);
  EXPECT_EQ(v.voice, 8400);
  EXPECT_EQ(v.difficulty, 3);
  EXPECT_EQ(v.loadingPictures, 2);
  ReadPagesIntoRecord(v, &record_);
  EXPECT_EQ(s.FullScreen, 1);
  EXPECT_EQ(s.LoadingPictures, 3);
  EXPECT_EQ(s.VoiceVolume, -1600);
  EXPECT_EQ(s.BgmVolume, -10000);
  v.loadingPictures = 1;
  v.boundary = 1;
  v.bgm = 1234;
  ReadPagesIntoRecord(v, &record_);
  EXPECT_EQ(s.LoadingPictures, 2);
  EXPECT_EQ(s.BoundaryDisplay, 0);
  EXPECT_EQ(s.BgmVolume, 1234 - 10000);

  // The key page: the rows show their map entries as "键 n", for the player shown.
  for (int i = 0; i < 10; ++i) s.PadButtons[1][i] = uint8_t(10 + i);
  s.UseKeyboard[1] = 1;
  v.shownPlayer = 1;
  FillPage(kPageKeys, record_, &v);
  EXPECT_EQ(v.controlMode, 0);
  const int entries[kKeyRows] = {3, 0, 1, 2, 4, 5, 7, 6, 9};
  for (int r = 0; r < kKeyRows; ++r) EXPECT_EQ(v.keyLabels[r], KeyLabel(uint8_t(10 + entries[r])));
  EXPECT_EQ(KeyLabel(0), "键 1");
  SetControlMode(&s, 1, 1);
  EXPECT_EQ(s.UseKeyboard[1], 0);
}

// A clock the test moves.
uint32_t g_now = 0;
uint32_t TestClock() { return g_now; }

TEST_F(ConfigTool, TheCaptureTakesTheFirstButtonOfControllerZeroAndSwaps) {
  // No controller at all.
  ASSERT_TRUE(InitInput(nullptr));
  ButtonCapture capture;
  Messages().clear();
  EXPECT_FALSE(StartCapture(&capture, 3));
  EXPECT_EQ(Messages(), std::vector<ConfigMessage>{kConfigMsgNoPad});
  EXPECT_STREQ(GetConfigMessage(kConfigMsgNoPad), "没有发现游戏手柄");
  ShutdownInput();

  ASSERT_TRUE(SDL_Init(SDL_INIT_JOYSTICK) == 0);
  const int index = vorn_test::AttachPad(2, 16, 0);
  ASSERT_GE(index, 0);
  ASSERT_TRUE(InitInput(nullptr));
  ASSERT_EQ(GetPadCount(), 1);
  vorn_test::VirtualPad pad(index);
  ASSERT_TRUE(pad.ok());
  plat::SetClockOverride(TestClock);

  struct Row {
    int row;
    std::vector<int> held;  // buttons down when polled
    int expectEntry;        // the row's map entry
    int expectButton;
    int swappedEntry;       // the entry that had the button before, -1 for none
  };
  const Row rows[] = {
      {3, {5}, 2, 5, 5},         // "冲刺" takes button 5 from "目标切换", which gets 2
      {0, {7, 2}, 3, 2, 2},      // the lowest button held wins
      {8, {11}, 9, 11, -1},      // button 11 is the last one tested
      {6, {12}, 7, 7, -1},       // button 12 is not tested: the wait runs out
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.row);
    uint8_t map[10];
    for (int i = 0; i < 10; ++i) map[i] = uint8_t(i);
    GameSettings s{};
    std::memcpy(s.PadButtons[0], map, 10);
    g_now = 1000;
    ASSERT_TRUE(StartCapture(&capture, row.row));
    // Nothing held yet: the capture waits.
    EXPECT_EQ(PollCapture(&capture, &s, 0), CaptureResult::kWaiting);
    for (int b : row.held) pad.Button(b, true);
    g_now += 16;
    CaptureResult r = PollCapture(&capture, &s, 0);
    if (row.swappedEntry == -1 && row.held[0] >= 12) {
      EXPECT_EQ(r, CaptureResult::kWaiting);
      g_now = 1000 + 5999;
      EXPECT_EQ(PollCapture(&capture, &s, 0), CaptureResult::kWaiting);
      g_now = 1000 + 6000;
      EXPECT_EQ(PollCapture(&capture, &s, 0), CaptureResult::kTimedOut);
      EXPECT_EQ(0, std::memcmp(s.PadButtons[0], map, 10));
    } else {
      EXPECT_EQ(r, CaptureResult::kCaptured);
      EXPECT_EQ(s.PadButtons[0][row.expectEntry], row.expectButton);
      if (row.swappedEntry >= 0) {
        EXPECT_EQ(s.PadButtons[0][row.swappedEntry], map[row.expectEntry]);
      }
      EXPECT_EQ(s.PadButtons[1][0], 0);  // the other player's map is not touched
    }
    EXPECT_FALSE(capture.active);
    for (int b : row.held) pad.Button(b, false);
  }
  plat::SetClockOverride(nullptr);
  ShutdownInput();
  SDL_JoystickDetachVirtual(index);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

}  // namespace
