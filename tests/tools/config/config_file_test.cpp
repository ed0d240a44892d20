// The settings tool without a window: the versions it reads, what a save gives back, the
// mission records it carries, a missing file and saves that fail at every step.
#include <filesystem>
#include <string>
#include <vector>

#include "config_fixture.h"
#include "platform/os/replace_file.h"

namespace {

using config_test::ConfigTool;
using config_test::FilePath;
using config_test::Messages;
using vorn_test::ScratchFolder;

std::string Current() { return ScratchFolder::Read(FilePath()); }

std::vector<std::string>& Asked() {
  static std::vector<std::string> asked;
  return asked;
}
DamagedFileChoice g_answer = kGoOnWithWhatWasRead;
DamagedFileChoice Answer(const std::string& text) {
  Asked().push_back(text);
  return g_answer;
}

TEST_F(ConfigTool, EveryVersionReadsIntoTheRecordAndNewerOnesAreRefused) {
  struct Row {
    uint16_t version;
    int blockBytes;
    bool rules;
    bool records;
  };
  const Row rows[] = {{259, 68, false, false}, {260, 76, true, false}, {261, 80, true, false},
                      {262, 84, true, false},  {272, 84, true, true},  {273, 84, true, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.version);
    Messages().clear();
    Asked().clear();
    WriteFile(row.version, 3);
    SetDamagedFileChoiceSink(Answer);
    ASSERT_TRUE(ReadConfigAtStart(&record_));
    SetDamagedFileChoiceSink(nullptr);
    EXPECT_TRUE(Messages().empty());
    // A good file of any version is no damage: nothing asked, nothing kept.
    EXPECT_TRUE(Asked().empty());
    EXPECT_FALSE(std::filesystem::exists("Data/GameConfig.dat.damaged"));
    const GameSettings& s = record_.settings;
    const GameState& st = record_.state;
    EXPECT_EQ(s.Resolution, 1);
    EXPECT_EQ(s.FullScreen, 1);
    EXPECT_EQ(s.Fps60, 0);
    EXPECT_EQ(s.BoundaryDisplay, 0);
    EXPECT_EQ(s.Reserved, 0x5A5A);
    EXPECT_EQ(s.BgmVolume, -500);
    EXPECT_EQ(s.VoiceVolume, -10000);
    EXPECT_EQ(s.UseKeyboard[0], 1);
    EXPECT_EQ(s.PadButtons[1][0], 3);
    // Fields the version does not have take the values the older tool gave them.
    EXPECT_EQ(s.Difficulty, row.blockBytes > 68 ? 2 : 1);
    EXPECT_EQ(s.OpeningMovie, row.blockBytes > 72 ? 0 : 1);
    EXPECT_EQ(s.KeepRunning, row.blockBytes > 76 ? 1 : 0);
    EXPECT_EQ(s.LoadingPictures, row.blockBytes > 80 ? 2 : 3);
    EXPECT_STREQ(st.PlayerName, "\xC3\xFB\xD7\xD6" "Ab");
    EXPECT_EQ(st.AddressHistory[4][3], 44);
    EXPECT_EQ(st.UnlockFlags, 0x80000105u);
    EXPECT_EQ(st.PermittedCount, row.rules ? 2 : 0);
    EXPECT_EQ(st.RefusedCount, row.rules ? 1 : 0);
    EXPECT_EQ(st.PermittedOnly, row.rules ? 1u : 0u);
    if (row.rules) {
      EXPECT_EQ(st.RefusedList[0].Octet[2], 256);
    }
    EXPECT_EQ(st.MissionProgressCount, row.records ? 3 : 0);
    EXPECT_EQ(st.SurvivalBest, row.records ? 0xDEADBEEFu : 0u);
    EXPECT_STREQ(st.ChatMacros[2].Text, row.records ? "macro 2" : "");
    EXPECT_EQ(st.ChatMacros[1].TeamOnly, row.records ? 1 : 0);
  }

  // 274: refused, then the start-up message; the file is left alone.
  Messages().clear();
  std::string newer = WriteFile(274, 3);
  EXPECT_FALSE(ReadConfigAtStart(&record_));
  EXPECT_EQ(Messages(), (std::vector<ConfigMessage>{kConfigMsgVersion, kConfigMsgStartFailed}));
  EXPECT_EQ(Current(), newer);
  EXPECT_STREQ(GetConfigMessage(kConfigMsgVersion), "设置档版本不符");
  // In the language of the tool's pages, like every other message.
  EXPECT_STREQ(GetConfigMessage(kConfigMsgStartFailed), "设置档读取失败");
}

TEST_F(ConfigTool, AnUnchangedSaveGivesBackTheFileAndAnOldFileIsSavedAsTheNewVersion) {
  const std::string original = WriteFile(273, 4);
  ASSERT_TRUE(ReadConfigFile(&record_));
  PageValues v = FillAll();
  ASSERT_TRUE(SaveConfigFromPages(v, &record_));
  EXPECT_EQ(Current(), original);
  ASSERT_TRUE(SaveConfigFromPages(v, &record_));
  EXPECT_EQ(Current(), original);
  EXPECT_TRUE(Messages().empty());

  // A 259 file: written as 273 with the fields it lacked at the older tool's values.
  WriteFile(259, 0);
  ASSERT_TRUE(ReadConfigFile(&record_));
  ASSERT_TRUE(SaveConfigFromPages(FillAll(), &record_));
  const std::string saved = Current();
  ASSERT_GE(saved.size(), 2u);
  EXPECT_EQ(uint8_t(saved[0]) | uint8_t(saved[1]) << 8, 273);
  GameSettings s{};
  GameState st{};
  ASSERT_EQ(ParseGameConfig(reinterpret_cast<const uint8_t*>(saved.data()), saved.size(), &s,
                            &st),
            kGameConfigRead);
  EXPECT_EQ(s.Difficulty, 1);
  EXPECT_EQ(s.OpeningMovie, 1);
  EXPECT_EQ(s.KeepRunning, 0);
  EXPECT_EQ(s.LoadingPictures, 3);
  EXPECT_EQ(s.BgmVolume, -500);
  EXPECT_EQ(st.RefusedCount, 0);
  ReleaseAddressRules(&st);
}

TEST_F(ConfigTool, EveryMissionRecordIsCarriedByteForByte) {
  for (int k : {0, 50, 51, 255}) {
    SCOPED_TRACE(k);
    const std::string original = WriteFile(273, uint8_t(k));
    ASSERT_TRUE(ReadConfigFile(&record_));
    ASSERT_EQ(record_.state.MissionProgressCount, k);
    // An edit elsewhere: the records still come back as they were.
    PageValues v = FillAll();
    v.fullScreen = 1;
    ASSERT_TRUE(SaveConfigFromPages(v, &record_));
    const std::string saved = Current();
    ASSERT_EQ(saved.size(), original.size());
    // Everything from the end of the address lists on is the records, counter and macros.
    const size_t tail = 1 + size_t(k) * 12 + 4 + 8 * 42;
    EXPECT_EQ(saved.substr(saved.size() - tail), original.substr(original.size() - tail));
    EXPECT_NE(saved, original);
  }
}

TEST_F(ConfigTool, AMissingFileIsToldAndWrittenWithTheToolsDefaults) {
  ASSERT_TRUE(ReadConfigAtStart(&record_));
  EXPECT_EQ(Messages(), std::vector<ConfigMessage>{kConfigMsgMissing});
  EXPECT_STREQ(GetConfigMessage(kConfigMsgMissing), "无法读取设置档\n将自动创建默认的设置档");
  const std::string written = Current();
  ASSERT_EQ(written.size(), kGameConfigBaseSize);

  GameSettings s{};
  GameState st{};
  ASSERT_EQ(ParseGameConfig(reinterpret_cast<const uint8_t*>(written.data()), written.size(), &s,
                            &st),
            kGameConfigRead);
  EXPECT_EQ(s.Resolution, 0);
  EXPECT_EQ(s.FullScreen, 0);
  EXPECT_EQ(s.Fps60, 1);
  EXPECT_EQ(s.BoundaryDisplay, 1);  // the game would ask its device; the tool has none
  EXPECT_EQ(s.LoadReduction, 0);
  EXPECT_EQ(s.ScreenShake, 1);
  EXPECT_EQ(s.Reserved, 0);
  EXPECT_EQ(s.BgmVolume, -1600);
  EXPECT_EQ(s.SeVolume, -1600);
  EXPECT_EQ(s.VoiceVolume, 0);
  EXPECT_EQ(s.UseKeyboard[0], 0);  // both players on the controller
  EXPECT_EQ(s.UseKeyboard[1], 0);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(s.PadButtons[0][i], i);
    EXPECT_EQ(s.PadButtons[1][i], i);
  }
  EXPECT_EQ(s.Difficulty, 1);
  EXPECT_EQ(s.OpeningMovie, 1);
  EXPECT_EQ(s.KeepRunning, 0);
  EXPECT_EQ(s.LoadingPictures, 3);
  EXPECT_EQ(record_.settings.BoundaryDisplay, 1);
  EXPECT_EQ(std::memcmp(&s, &record_.settings, sizeof s), 0);

  // Restoring page 0 leaves the +24 field and the keys as they are.
  GameSettings edited = config_test::FileSettings();
  RestoreBasicDefaults(&edited);
  EXPECT_EQ(edited.Reserved, 0x5A5A);
  EXPECT_EQ(edited.UseKeyboard[0], 1);
  EXPECT_EQ(edited.PadButtons[0][0], 9);
  EXPECT_EQ(edited.Resolution, 0);
  EXPECT_EQ(edited.BoundaryDisplay, 1);
  EXPECT_EQ(edited.LoadingPictures, 3);
}

// The replacement fails at one step, or succeeds when the hook names none.
plat::ReplaceStep g_failAt;
bool FailAtStep(plat::ReplaceStep step) { return step != g_failAt; }

TEST_F(ConfigTool, ASaveThatFailsAtAnyStepKeepsTheOldFileAndSaysSo) {
  const std::string original = WriteFile(273, 5);
  ASSERT_TRUE(ReadConfigFile(&record_));
  PageValues v = FillAll();
  v.resolution = 2;
  v.name = "changed";
  for (plat::ReplaceStep step :
       {plat::ReplaceStep::kOpenTemp, plat::ReplaceStep::kWrite, plat::ReplaceStep::kFlush,
        plat::ReplaceStep::kClose, plat::ReplaceStep::kRename}) {
    SCOPED_TRACE(int(step));
    Messages().clear();
    g_failAt = step;
    plat::SetReplaceFileHookForTests(FailAtStep);
    EXPECT_FALSE(SaveConfigFromPages(v, &record_));
    plat::SetReplaceFileHookForTests(nullptr);
    EXPECT_EQ(Messages(), std::vector<ConfigMessage>{kConfigMsgSaveFailed});
    EXPECT_EQ(Current(), original);
    EXPECT_FALSE(std::filesystem::exists("Data/GameConfig.dat.tmp"));
  }
  EXPECT_STREQ(GetConfigMessage(kConfigMsgSaveFailed), "设置档保存失败");

  // A default file that cannot be written ends the start-up with its own message first.
  std::filesystem::remove(FilePath());
  Messages().clear();
  g_failAt = plat::ReplaceStep::kRename;
  plat::SetReplaceFileHookForTests(FailAtStep);
  EXPECT_FALSE(ReadConfigAtStart(&record_));
  plat::SetReplaceFileHookForTests(nullptr);
  EXPECT_EQ(Messages(), (std::vector<ConfigMessage>{kConfigMsgMissing, kConfigMsgCreateFailed,
                                                    kConfigMsgStartFailed}));
  EXPECT_FALSE(std::filesystem::exists(FilePath()));
}

// ---- damaged files -----------------------------------------------------------------------

// Each damage is told with what could not be read and where the file was kept; the player
// goes on from what was read, from the defaults, or quits; the copy outlives the save.
TEST_F(ConfigTool, ADamagedFileIsToldKeptAndThePlayerChoosesHowToGoOn) {
  const std::string good = WriteFile(273, 5);
  std::string garbage;
  for (int i = 0; i < 600; ++i) garbage += char("Not a settings file; "[i % 21]);
  struct Row {
    const char* name;
    std::string bytes;
    const char* told;
    bool keys, named;  // what of the file is read before the damage
  };
  const Row rows[] = {
      {"ten bytes", good.substr(0, 10), "基本设置", false, false},
      {"cut in the settings block", good.substr(0, 60), "基本设置", true, false},
      {"cut in a rule list", good.substr(0, 217), "许可IP和拒绝IP列表", true, true},
      {"cut in the mission records", good.substr(0, 212 + 24 + 20), "任务记录", true, true},
      {"empty", std::string(), "版本号", false, false},
      {"garbage", garbage, "版本号", false, false},
  };
  SetDamagedFileChoiceSink(Answer);
  for (DamagedFileChoice choice : {kGoOnWithWhatWasRead, kGoOnWithDefaults, kQuitTool}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + " choice " + std::to_string(int(choice)));
      std::filesystem::remove_all("Data");
      std::filesystem::create_directories("Data");
      ASSERT_TRUE(ScratchFolder::Write(FilePath(), row.bytes));
      Messages().clear();
      Asked().clear();
      g_answer = choice;
      EXPECT_EQ(ReadConfigAtStart(&record_), choice != kQuitTool);
      // Quitting by choice is no failure to tell.
      EXPECT_TRUE(Messages().empty());
      ASSERT_EQ(Asked().size(), 1u);
      EXPECT_NE(Asked()[0].find(row.told), std::string::npos) << Asked()[0];
      EXPECT_NE(Asked()[0].find("Data\\GameConfig.dat.damaged"), std::string::npos);
      EXPECT_NE(Asked()[0].find(kDamagedQuestion), std::string::npos);
      EXPECT_EQ(ScratchFolder::Read("Data/GameConfig.dat.damaged"), row.bytes);
      if (choice == kQuitTool) {
        EXPECT_EQ(Current(), row.bytes);
        continue;
      }
      // What was read before the damage, or the tool's defaults (both players on the
      // controller, where the reading's own defaults follow the pads there are).
      const bool read = choice == kGoOnWithWhatWasRead;
      EXPECT_STREQ(record_.state.PlayerName, read && row.named ? "\xC3\xFB\xD7\xD6" "Ab" : "");
      EXPECT_EQ(record_.settings.PadButtons[0][0], read && row.keys ? 9 : 0);
      if (!read) {
        EXPECT_EQ(record_.settings.UseKeyboard[0], 0);
      }
      ASSERT_TRUE(WriteConfigFile(record_));
      EXPECT_EQ(CheckGameConfig(Current()).fault, kConfigFine);
      EXPECT_EQ(ScratchFolder::Read("Data/GameConfig.dat.damaged"), row.bytes);
    }
  }
  SetDamagedFileChoiceSink(nullptr);
}

// A newer program's file: told, kept, and never written over, not even by a save.
TEST_F(ConfigTool, ANewerFileIsKeptAndNeverWrittenOver) {
  std::string newer = WriteFile(273, 3);
  newer[0] = char(274 & 0xFF);
  newer[1] = char(274 >> 8);
  ASSERT_TRUE(ScratchFolder::Write(FilePath(), newer));
  SetDamagedFileChoiceSink(Answer);
  Asked().clear();
  EXPECT_FALSE(ReadConfigAtStart(&record_));
  SetDamagedFileChoiceSink(nullptr);
  EXPECT_TRUE(Asked().empty());
  EXPECT_EQ(Messages(), (std::vector<ConfigMessage>{kConfigMsgVersion, kConfigMsgStartFailed}));
  EXPECT_EQ(ScratchFolder::Read("Data/GameConfig.dat.damaged"), newer);
  ClearConfigRecord(&record_);
  SetToolDefaults(&record_);
  EXPECT_FALSE(WriteConfigFile(record_));
  EXPECT_EQ(Current(), newer);
}

}  // namespace
