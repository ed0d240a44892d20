// Settings put to work: the players' keys by the pads there are, the options page accepted,
// and the volumes each sound slot gets.
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/app.h"
#include "game/shell/frameloop.h"
#include "game/shell/progress.h"
#include "game/shell/settings_apply.h"
#include "platform/audio/audio.h"
#include "services/input.h"
#include "services/sound.h"
#include "services/sound_object.h"
#include "settings_fixture.h"
#include "support/input_events.h"
#include "tools/sampledata/wav_writer.h"

namespace {

using vorn_test::ScratchFolder;
using vorn_test::VirtualPad;

class KeyConfig : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(vorn_test::OpenOffscreenWindow(), nullptr); }
  static void TearDownTestSuite() { vorn_test::CloseOffscreenWindow(); }
  void SetUp() override { settings_test::ResetRecords(); }
  void TearDown() override {
    Unplug();
    settings_test::ResetRecords();
  }
  void Unplug() {
    ShutdownInput();
    for (auto& p : pads_) p->Unplug();
    pads_.clear();
  }
  // Input started afresh with `count` controllers attached.
  void StartWithPads(int count) {
    Unplug();
    for (int i = 0; i < count; ++i) {
      int index = vorn_test::AttachPad();
      ASSERT_GE(index, 0);
      pads_.push_back(std::make_unique<VirtualPad>(index));
    }
    ASSERT_TRUE(InitInput(static_cast<void*>(vorn_test::TestWindow())));
    ASSERT_EQ(GetPadCount(), count);
  }
  std::vector<std::unique_ptr<VirtualPad>> pads_;
};

TEST_F(KeyConfig, DefaultsFollowThePadCount) {
  const int expected[3][2] = {{1, 0}, {0, 1}, {0, 0}};  // keyboard flags by 0, 1, 2 pads
  for (int pads = 0; pads <= 2; ++pads) {
    SCOPED_TRACE(pads);
    StartWithPads(pads);
    for (uint8_t p = 0; p < 2; ++p) {
      SetDefaultKeyMap(p, 0);
      SetDefaultKeyMap(p, 1);
    }
    SetDefaultKeyMap(2, 0);  // no third player: nothing happens
    for (int p = 0; p < 2; ++p) {
      EXPECT_EQ(g_Settings.UseKeyboard[p], expected[pads][p]);
      EXPECT_EQ(g_EditSettings.UseKeyboard[p], expected[pads][p]);
      EXPECT_EQ(g_Settings.PadButtons[p][7], 7);
    }
  }
}

// Players 0 then 1 applied; the keyboard ends with at most one player, player 1 first.
TEST_F(KeyConfig, TheKeyboardServesAtMostOnePlayerPlayerOneFirst) {
  struct Row {
    int pads;
    int fromEdit;
    int32_t live[2], edit[2];
    int32_t input[2];      // the input module's keyboard flags afterwards
    int32_t liveAfter[2];  // the live settings' flags afterwards
  };
  const Row rows[] = {
      {0, 0, {0, 0}, {0, 0}, {1, 0}, {1, 0}},  // no pad: player 1 always has the keyboard
      {0, 0, {0, 1}, {0, 0}, {1, 0}, {1, 0}},
      {1, 0, {0, 1}, {0, 0}, {0, 1}, {0, 1}},
      {1, 0, {1, 1}, {0, 0}, {1, 0}, {1, 0}},  // both asked for it: player 1 keeps it
      {2, 0, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
      {2, 0, {0, 1}, {0, 0}, {0, 1}, {0, 1}},
      {2, 0, {1, 1}, {0, 0}, {1, 0}, {1, 0}},
      {2, 1, {0, 0}, {1, 1}, {1, 0}, {1, 0}},  // accepted with both on keyboard: player 2 pads
      {0, 1, {0, 0}, {0, 1}, {1, 0}, {1, 0}},
      {1, 1, {1, 0}, {0, 1}, {0, 1}, {0, 1}},  // the keyboard moves to player 2
  };
  int lastPads = -1;
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "pads " << row.pads << " edit " << row.fromEdit << " live "
                                    << row.live[0] << row.live[1] << " edit " << row.edit[0]
                                    << row.edit[1]);
    if (row.pads != lastPads) StartWithPads(row.pads);
    lastPads = row.pads;
    for (int p = 0; p < 2; ++p) {
      g_Settings.UseKeyboard[p] = row.live[p];
      g_EditSettings.UseKeyboard[p] = row.edit[p];
      for (int i = 0; i < 10; ++i) {
        g_Settings.PadButtons[p][i] = uint8_t(i);
        g_EditSettings.PadButtons[p][i] = uint8_t(p == 0 ? 9 - i : (i + 3) % 10);
      }
    }
    SetPlayerKeyboardFlag(0, 7);
    SetPlayerKeyboardFlag(1, 7);
    ApplyKeyConfig(0, row.fromEdit);
    ApplyKeyConfig(1, row.fromEdit);
    EXPECT_EQ(g_PlayerUsesKeyboard[0], row.input[0]);
    EXPECT_EQ(g_PlayerUsesKeyboard[1], row.input[1]);
    EXPECT_EQ(g_Settings.UseKeyboard[0], row.liveAfter[0]);
    EXPECT_EQ(g_Settings.UseKeyboard[1], row.liveAfter[1]);
    const GameSettings& src = row.fromEdit ? g_EditSettings : g_Settings;
    for (int p = 0; p < 2; ++p)
      for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(g_PadButtonMaps[p][i], src.PadButtons[p][i]);
        if (row.fromEdit) {
          EXPECT_EQ(g_Settings.PadButtons[p][i], src.PadButtons[p][i]);
        }
      }
  }
}

// ---- the options page accepted -----------------------------------------------------------

class AcceptSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    std::filesystem::create_directories("Data");
    settings_test::ResetRecords();
    SetDefaultSettings();
    SetDefaultKeyMap(0, 0);
    SetDefaultKeyMap(1, 0);
    CopySettingsToEdit();
  }
  void TearDown() override { settings_test::ResetRecords(); }
  ScratchFolder scratch_;
};

TEST_F(AcceptSettings, WithTheSameModeTheEditCopyBecomesLiveAndIsSaved) {
  g_EditSettings.BgmVolume = -3000;
  g_EditSettings.Fps60 = 0;
  g_EditSettings.Difficulty = 2;
  ASSERT_TRUE(ApplySettings(1));
  EXPECT_EQ(g_Settings.BgmVolume, -3000);
  EXPECT_EQ(g_Settings.Difficulty, 2);
  EXPECT_EQ(g_Settings.Fps60, 0);
  const std::string file = ScratchFolder::Read("Data/GameConfig.dat");
  ASSERT_EQ(file.size(), kGameConfigBaseSize);
  EXPECT_EQ(uint8_t(file[30]) | uint8_t(file[31]) << 8, uint16_t(-3000));
}

// Without a device no display mode can be set: nothing is copied and nothing saved.
// The start-up's read: a missing file is made, and every save from then on rebuilds the
// unlock lists; a newer file fails the start-up.
TEST_F(AcceptSettings, TheStartUpReadAppliesTheFileAndEverySaveRebuildsTheLists) {
  ASSERT_TRUE(LoadGameConfig());
  EXPECT_EQ(ScratchFolder::Read("Data/GameConfig.dat").size(), kGameConfigBaseSize);
  EXPECT_EQ(g_PlayerUsesKeyboard[0], 1);
  g_GameState.UnlockFlags = 0x100;
  g_GameState.BuiltinBgmCount = g_GameState.TotalBgmCount = 11;
  ASSERT_TRUE(SaveGameConfig());
  EXPECT_EQ(g_GameState.TitleMenuSize, 8);
  EXPECT_EQ(g_GameState.BuiltinBgmCount, 13);

  std::string newer = ScratchFolder::Read("Data/GameConfig.dat");
  newer[0] = char(274 & 0xFF);
  newer[1] = char(274 >> 8);
  ASSERT_TRUE(ScratchFolder::Write("Data/GameConfig.dat", newer));
  EXPECT_FALSE(LoadGameConfig());
  EXPECT_EQ(ScratchFolder::Read("Data/GameConfig.dat"), newer);
  SetGameConfigSavedHook(nullptr);
}

TEST_F(AcceptSettings, AFailedModeChangeKeepsTheLiveSettings) {
  g_EditSettings.Resolution = 2;
  g_EditSettings.BgmVolume = -3000;
  EXPECT_FALSE(ApplySettings(1));
  EXPECT_EQ(g_Settings.Resolution, 0);
  EXPECT_EQ(g_Settings.BgmVolume, -1600);
  EXPECT_FALSE(std::filesystem::exists("Data/GameConfig.dat"));
  g_EditSettings.Resolution = 0;
  g_EditSettings.FullScreen = 1;
  EXPECT_FALSE(ApplySettings(1));
  EXPECT_EQ(g_Settings.FullScreen, 0);
}

TEST_F(AcceptSettings, TheEditDefaultsLeaveKeysMovieAndPicturesAlone) {
  g_EditSettings = settings_test::Unusual();
  SetDefaultEditSettings();
  EXPECT_EQ(g_EditSettings.Resolution, 0);
  EXPECT_EQ(g_EditSettings.BgmVolume, -1600);
  EXPECT_EQ(g_EditSettings.Difficulty, 1);
  EXPECT_EQ(g_EditSettings.ScreenShake, 1);
  EXPECT_EQ(g_EditSettings.Reserved, 0x5A5A);
  EXPECT_EQ(g_EditSettings.OpeningMovie, 0);
  EXPECT_EQ(g_EditSettings.KeepRunning, 1);
  EXPECT_EQ(g_EditSettings.LoadingPictures, 2);
  EXPECT_EQ(g_EditSettings.UseKeyboard[1], 1);
  EXPECT_EQ(g_EditSettings.PadButtons[0][0], 9);
  g_Settings.PadButtons[1][4] = 44;
  g_Settings.UseKeyboard[1] = 0;
  CopyKeyConfigToEdit(1);
  EXPECT_EQ(g_EditSettings.PadButtons[1][4], 44);
  EXPECT_EQ(g_EditSettings.UseKeyboard[1], 0);
  EXPECT_EQ(g_EditSettings.PadButtons[0][0], 9);  // player 1 untouched
}

TEST(ScreenRect, EachResolutionGivesItsSizeAndOthersLeaveItAlone) {
  const int32_t sizes[4][2] = {{640, 480}, {800, 600}, {1024, 768}, {-1, -1}};
  for (uint8_t res = 0; res < 4; ++res) {
    g_Settings.Resolution = res;
    RECT r{5, 5, -1, -1};
    EXPECT_EQ(GetScreenRect(&r), &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, sizes[res][0]);
    EXPECT_EQ(r.bottom, sizes[res][1]);
  }
  g_Settings.Resolution = 0;
}

// ---- volumes -----------------------------------------------------------------------------

class Volumes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    plat::UseMemorySoundOutput(true);
    ASSERT_TRUE(InitSound(nullptr, false, 136));
    ASSERT_TRUE(sampledata::SaveFile("tone.wav", sampledata::WriteWav(sampledata::WavSpec(),
                                                                      std::string(400, '\0'))));
    for (uint16_t slot : kProbes) ASSERT_TRUE(LoadSound("tone.wav", 0, slot, 1));
    settings_test::ResetRecords();
  }
  void TearDown() override {
    ShutdownSound();
    plat::UseMemorySoundOutput(false);
    settings_test::ResetRecords();
    g_App.SetActive(1);
  }
  static int32_t Offset(uint16_t slot) { return GetSoundSlot(slot)->volumeOffset; }
  // The first and last slot of each range.
  static constexpr uint16_t kProbes[6] = {0, 9, 10, 72, 73, 135};
  ScratchFolder scratch_;
};

TEST_F(Volumes, EachSlotGetsHalfItsRangesSetting) {
  const int32_t cases[][2] = {{-10000, -10000}, {-9999, -4999}, {-1600, -800}, {-1, 0}, {0, 0}};
  for (auto& c : cases) EXPECT_EQ(VolumeOffsetOf(c[0]), c[1]) << c[0];

  g_Settings.BgmVolume = -10000;
  g_Settings.SeVolume = -1600;
  g_Settings.VoiceVolume = -2001;
  ApplyVolumes();
  const int32_t expected[6] = {-10000, -10000, -800, -800, -1000, -1000};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Offset(kProbes[i]), expected[i]) << kProbes[i];

  SetAllSoundVolumeOffsets(-123);
  for (uint16_t slot : kProbes) EXPECT_EQ(Offset(slot), -123);
}

TEST_F(Volumes, TheMusicIsSilentWhileRunningOnInTheBackground) {
  g_Settings.BgmVolume = -1601;
  g_App.SetActive(1);
  EXPECT_EQ(GetBgmVolume(), -800);
  g_App.SetActive(0);
  EXPECT_EQ(GetBgmVolume(), -800);  // paused, not running on: the setting holds
  g_Settings.KeepRunning = 1;
  EXPECT_EQ(GetBgmVolume(), -10000);
  g_App.SetActive(1);
  g_Settings.BgmVolume = -10000;
  EXPECT_EQ(GetBgmVolume(), -10000);
}

}  // namespace
