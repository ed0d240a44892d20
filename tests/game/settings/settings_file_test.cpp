// The settings file: every version the game reads, the exact bytes it writes, what bad files
// turn into, and saves that fail or are cut short at every step.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/os/replace_file.h"
#include "settings_fixture.h"
#include "support/mutate.h"
#include "tools/sampledata/gameconfig_writer.h"

namespace {

using settings_test::FillPlayerData;
using settings_test::GiveMissionTable;
using settings_test::Parse;
using settings_test::Unusual;
using vorn_test::ScratchFolder;

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    settings_test::ResetRecords();
    settings_test::UseShaderModel2(true);
    std::filesystem::create_directories("Data");
  }
  void TearDown() override {
    plat::SetReplaceFileHookForTests(nullptr);
    SetGameConfigSavedHook(nullptr);
    ReleaseAddressRules(&source_);
    delete[] source_.MissionProgressTable;
    ReleaseAddressRules(&read_);
    delete[] read_.MissionProgressTable;
    settings_test::ResetRecords();
  }

  ScratchFolder scratch_;
  GameState source_{};
  GameState read_{};
  GameSettings settingsRead_{};
};

TEST_F(SettingsFile, EveryVersionReadsWithItsMissingFieldsAtTheirDefaults) {
  struct Row {
    uint16_t version;
    int blockBytes;
    bool rules;
    bool progress;
  };
  const Row rows[] = {{258, 68, false, false}, {259, 68, false, false}, {260, 76, true, false},
                      {261, 80, true, false},  {262, 84, true, false},  {271, 84, true, false},
                      {272, 84, true, true},   {273, 84, true, true}};
  GiveMissionTable(&source_, 4);
  FillPlayerData(&source_, 3);
  const GameSettings written = Unusual();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.version);
    std::string file = sampledata::WriteGameConfig(row.version, written, source_);
    GiveMissionTable(&read_, 4);
    ASSERT_TRUE(Parse(file, &settingsRead_, &read_));
    const GameSettings& s = settingsRead_;
    // The first 68 bytes are in every version.
    EXPECT_EQ(s.Resolution, 2);
    EXPECT_EQ(s.FullScreen, 1);
    EXPECT_EQ(s.Fps60, 0);
    EXPECT_EQ(s.Reserved, 0x5A5A);
    EXPECT_EQ(s.BgmVolume, -500);
    EXPECT_EQ(s.SeVolume, -2500);
    EXPECT_EQ(s.VoiceVolume, -700);
    EXPECT_EQ(s.UseKeyboard[1], 1);
    EXPECT_EQ(0, std::memcmp(s.PadButtons, written.PadButtons, 20));
    EXPECT_EQ(s.Difficulty, row.blockBytes > 68 ? 3 : 1);
    EXPECT_EQ(s.OpeningMovie, row.blockBytes > 72 ? 0 : 1);
    EXPECT_EQ(s.KeepRunning, row.blockBytes > 76 ? 1 : 0);
    EXPECT_EQ(s.LoadingPictures, row.blockBytes > 80 ? 2 : 3);
    EXPECT_STREQ(read_.PlayerName, "Player-One");
    EXPECT_EQ(read_.AddressHistory[23][3], 96);
    EXPECT_EQ(read_.UnlockFlags, 0x105u);
    if (row.rules) {
      EXPECT_EQ(read_.PermittedOnly, 1u);
      ASSERT_EQ(read_.PermittedCount, 2);
      EXPECT_EQ(read_.PermittedList[0].Octet[3], 256);
      EXPECT_EQ(read_.PermittedList[1].Octet[0], 10);
      ASSERT_EQ(read_.RefusedCount, 1);
      EXPECT_EQ(read_.RefusedList[0].Octet[2], 3);
    } else {
      EXPECT_EQ(read_.PermittedOnly, 0u);
      EXPECT_EQ(read_.PermittedCount, 0);
      EXPECT_EQ(read_.PermittedList, nullptr);
      EXPECT_EQ(read_.RefusedList, nullptr);
    }
    EXPECT_EQ(read_.MissionProgressCount, row.progress ? 3 : 0);
    EXPECT_EQ(read_.SurvivalBest, row.progress ? 7u : 0u);
    EXPECT_STREQ(read_.ChatMacros[5].Text, row.progress ? "macro 5" : "");
    EXPECT_EQ(read_.ChatMacros[5].TeamOnly, row.progress ? 1 : 0);
    if (row.progress) {
      EXPECT_EQ(read_.MissionProgressTable[2].Value, 1002u);
    }
  }
  // A newer file is refused.
  std::string newer = sampledata::WriteGameConfig(274, written, source_);
  EXPECT_EQ(ParseGameConfig(reinterpret_cast<const uint8_t*>(newer.data()), newer.size(),
                            &settingsRead_, &read_),
            kGameConfigRefused);
}

// A version-259 file saved again becomes a 273 file with empty lists and macros.
TEST_F(SettingsFile, AnOldFileIsRewrittenInTheCurrentVersion) {
  GiveMissionTable(&source_, 2);
  FillPlayerData(&source_, 0);
  ASSERT_TRUE(ScratchFolder::Write("Data/GameConfig.dat",
                                   sampledata::WriteGameConfig(259, Unusual(), source_)));
  GiveMissionTable(&g_GameState, 2);
  ASSERT_TRUE(ReadGameConfig());
  ASSERT_TRUE(SaveGameConfig());
  std::string saved = ScratchFolder::Read("Data/GameConfig.dat");
  ASSERT_EQ(saved.size(), kGameConfigBaseSize);
  EXPECT_EQ(uint8_t(saved[0]) | uint8_t(saved[1]) << 8, 273);
  EXPECT_EQ(saved.substr(207, 5), std::string(5, '\0'));  // n = 0, m = 0, k = 0
  EXPECT_EQ(saved.substr(216), std::string(336, '\0'));
}

uint32_t At(const std::string& b, size_t off, int size) {
  uint32_t v = 0;
  for (int i = 0; i < size; ++i) v |= uint32_t(uint8_t(b[off + i])) << (8 * i);
  return v;
}

TEST_F(SettingsFile, TheDefaultsAreWrittenAsTheLayoutsBytes) {
  SetDefaultSettings();
  SetDefaultKeyMap(0, 0);  // no pads: player 1 keyboard, player 2 pad
  SetDefaultKeyMap(1, 0);
  // Markers in the player data, so that each lands where the layout says.
  std::strcpy(g_GameState.PlayerName, "ABCDEFGHIJKLMNOP");
  g_GameState.AddressHistory[0][0] = 0x11;
  g_GameState.AddressHistory[23][3] = 0x22;
  g_GameState.UnlockFlags = 0x12345678;
  g_GameState.PermittedOnly = 0x9ABCDEF0;
  g_GameState.SurvivalBest = 0x55667788;
  g_GameState.ChatMacros[0].Text[0] = 'a';
  g_GameState.ChatMacros[0].TeamOnly = 1;
  g_GameState.ChatMacros[7].Text[39] = 'z';
  g_GameState.ChatMacros[7].TeamOnly = 1;
  const std::string b = BuildGameConfig(g_Settings, g_GameState);
  ASSERT_EQ(b.size(), 552u);
  struct Field {
    size_t offset;
    int size;
    uint32_t value;
  };
  const Field fields[] = {
      {0, 2, 273},          {2, 1, 0},           {3, 3, 0},           {6, 4, 0},
      {10, 4, 1},           {14, 4, 1},          {18, 4, 0},          {22, 4, 1},
      {26, 4, 0},           {30, 4, uint32_t(-1600)},                 {34, 4, uint32_t(-1600)},
      {38, 4, 0},           {42, 4, 1},          {46, 4, 0},          {50, 4, 0x03020100},
      {54, 4, 0x07060504},  {58, 4, 0x01000908}, {62, 4, 0x05040302}, {66, 4, 0x09080706},
      {70, 1, 1},           {71, 3, 0},          {74, 4, 1},          {78, 4, 0},
      {82, 4, 3},           {86, 1, 'A'},        {101, 1, 'P'},       {102, 1, 0},
      {103, 1, 0x11},       {198, 1, 0x22},      {199, 4, 0x12345678}, {203, 4, 0x9ABCDEF0},
      {207, 2, 0},          {209, 2, 0},         {211, 1, 0},         {212, 4, 0x55667788},
      {216, 1, 'a'},        {256, 1, 0},         {257, 1, 1},         {258, 1, 0},
      {549, 1, 'z'},        {551, 1, 1},
  };
  for (const Field& f : fields) EXPECT_EQ(At(b, f.offset, f.size), f.value) << "offset " << f.offset;
}

TEST_F(SettingsFile, RulesMissionRecordsSurvivalBestAndMacrosRoundTrip) {
  GiveMissionTable(&g_GameState, 5);
  g_Settings = Unusual();
  FillPlayerData(&g_GameState, 5);
  ASSERT_TRUE(SaveGameConfig());
  const std::string first = ScratchFolder::Read("Data/GameConfig.dat");
  EXPECT_EQ(first.size(), kGameConfigBaseSize + 8 * 3 + 12 * 5);

  settings_test::ResetRecords();
  GiveMissionTable(&g_GameState, 5);
  ASSERT_TRUE(ReadGameConfig());
  const GameSettings unusual = Unusual();
  EXPECT_EQ(0, std::memcmp(&g_Settings, &unusual, sizeof unusual));
  EXPECT_EQ(g_GameState.MissionProgressCount, 5);
  EXPECT_EQ(g_GameState.MissionProgressTable[4].Padding[0], 0xA4);
  EXPECT_EQ(g_GameState.MissionProgressTable[4].Time, 16.5f);
  EXPECT_EQ(g_GameState.PermittedList[0].Octet[3], 256);
  EXPECT_EQ(g_GameState.SurvivalBest, 7u);
  EXPECT_STREQ(g_GameState.ChatMacros[7].Text, "macro 7");
  EXPECT_EQ(BuildGameConfig(g_Settings, g_GameState), first);
}

// Bad values and bad counts in a file: each row changes one thing of a good 273 file.
TEST_F(SettingsFile, OutOfRangeValuesAndCountsAreBroughtBackIntoRange) {
  GiveMissionTable(&source_, 5);
  FillPlayerData(&source_, 5);
  const std::string good = sampledata::WriteGameConfig(273, Unusual(), source_);
  auto poke = [&](size_t off, std::initializer_list<uint8_t> bytes) {
    std::string b = good;
    for (uint8_t v : bytes) b[off++] = char(v);
    return b;
  };
  // Resolution 7 reads as 0; volumes above 0 or below -10000 are clamped.
  GiveMissionTable(&read_, 5);
  ASSERT_TRUE(Parse(poke(2, {7}), &settingsRead_, &read_));
  EXPECT_EQ(settingsRead_.Resolution, 0);
  ASSERT_TRUE(Parse(poke(30, {5, 0, 0, 0}), &settingsRead_, &read_));
  EXPECT_EQ(settingsRead_.BgmVolume, 0);
  ASSERT_TRUE(Parse(poke(34, {0, 0, 0, 0x80}), &settingsRead_, &read_));
  EXPECT_EQ(settingsRead_.SeVolume, -10000);
  ASSERT_TRUE(Parse(poke(70, {9}), &settingsRead_, &read_));
  EXPECT_EQ(settingsRead_.Difficulty, 3);
  // A pad button of 128 or more goes back alone: to its own default when no other command
  // has that button, else to the lowest button none has. The maps are 9..0 and 20..29.
  struct BadButton {
    size_t at;
    std::initializer_list<uint8_t> bytes;
    uint8_t player1[10], player2[10];
  };
  const BadButton badButtons[] = {
      {60 + 3, {200}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, {20, 21, 22, 3, 24, 25, 26, 27, 28, 29}},
      {50 + 0, {128}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, {20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
      {60 + 0, {200, 0}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, {1, 0, 22, 23, 24, 25, 26, 27, 28, 29}},
      {50 + 0, {255, 130}, {8, 9, 7, 6, 5, 4, 3, 2, 1, 0}, {20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
  };
  for (const BadButton& b : badButtons) {
    SCOPED_TRACE(b.at);
    ASSERT_TRUE(Parse(poke(b.at, b.bytes), &settingsRead_, &read_));
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(settingsRead_.PadButtons[0][i], b.player1[i]) << i;
      EXPECT_EQ(settingsRead_.PadButtons[1][i], b.player2[i]) << i;
    }
  }
  // An unterminated name and macro get their terminators.
  std::string open = good;
  for (int i = 86; i < 103; ++i) open[i] = 'x';
  const size_t macros = good.size() - 336;
  for (size_t i = macros; i < macros + 41; ++i) open[i] = 'y';
  ASSERT_TRUE(Parse(open, &settingsRead_, &read_));
  EXPECT_EQ(std::strlen(read_.PlayerName), 16u);
  EXPECT_EQ(std::strlen(read_.ChatMacros[0].Text), 40u);

  // More mission records than missions: the excess is skipped, what follows still lines up.
  GiveMissionTable(&read_, 3);
  ASSERT_TRUE(Parse(good, &settingsRead_, &read_));
  EXPECT_EQ(read_.MissionProgressCount, 3);
  EXPECT_EQ(read_.MissionProgressTable[2].Value, 1002u);
  EXPECT_EQ(read_.SurvivalBest, 7u);
  EXPECT_STREQ(read_.ChatMacros[7].Text, "macro 7");
  // Without a table nothing is stored.
  GiveMissionTable(&read_, 0);
  ASSERT_TRUE(Parse(good, &settingsRead_, &read_));
  EXPECT_EQ(read_.MissionProgressCount, 0);
  EXPECT_EQ(read_.SurvivalBest, 7u);

  // A rule count far beyond the file takes no more than the file holds.
  GiveMissionTable(&read_, 5);
  ASSERT_TRUE(Parse(poke(207, {0xFF, 0xFF}), &settingsRead_, &read_));
  EXPECT_LE(read_.PermittedCount, (good.size() - 209) / 8);
  EXPECT_EQ(read_.RefusedCount, 0);
}

// A file cut anywhere keeps what it holds and the defaults of what it lacks.
TEST_F(SettingsFile, ATruncatedFileKeepsTheDefaultsOfWhatItLacks) {
  GiveMissionTable(&source_, 2);
  FillPlayerData(&source_, 2);
  const std::string good = sampledata::WriteGameConfig(273, Unusual(), source_);
  struct Cut {
    size_t length;
    int32_t bgm;       // at 30
    uint8_t button9;   // player 2's last button, at 69
    bool name;
    uint8_t k;
  };
  const Cut cuts[] = {
      {0, -1600, 9, false, 0},  {1, -1600, 9, false, 0},  {32, -1600, 9, false, 0},
      {34, -500, 9, false, 0},  {68, -500, 9, false, 0},  {70, -500, 29, false, 0},
      {102, -500, 29, false, 0}, {103, -500, 29, true, 0}, {212 + 24 + 12, -500, 29, true, 1},
      {212 + 24 + 23, -500, 29, true, 1},
  };
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.length);
    GiveMissionTable(&read_, 2);
    ASSERT_TRUE(Parse(good.substr(0, c.length), &settingsRead_, &read_));
    EXPECT_EQ(settingsRead_.BgmVolume, c.bgm);
    EXPECT_EQ(settingsRead_.PadButtons[1][9], c.button9);
    EXPECT_EQ(settingsRead_.UseKeyboard[0], c.length >= 46 ? 0 : 1);
    EXPECT_EQ(settingsRead_.LoadingPictures, c.length >= 86 ? 2 : 3);
    EXPECT_STREQ(read_.PlayerName, c.name ? "Player-One" : "");
    EXPECT_EQ(read_.MissionProgressCount, c.k);
    EXPECT_EQ(read_.SurvivalBest, 0u);
  }
}

TEST_F(SettingsFile, AMissingFileIsCreatedWithTheDefaultsAndANewerOneIsLeftAlone) {
  ASSERT_TRUE(ReadGameConfig());
  EXPECT_EQ(ScratchFolder::Read("Data/GameConfig.dat").size(), kGameConfigBaseSize);
  EXPECT_EQ(g_Settings.BgmVolume, -1600);
  EXPECT_EQ(g_Settings.UseKeyboard[0], 1);  // no pads here
  EXPECT_EQ(g_Settings.UseKeyboard[1], 0);
  EXPECT_EQ(g_Settings.PadButtons[1][9], 9);
  EXPECT_EQ(g_Settings.BoundaryDisplay, 1);

  std::string newer = sampledata::WriteGameConfig(274, Unusual(), source_);
  ASSERT_TRUE(ScratchFolder::Write("Data/GameConfig.dat", newer));
  EXPECT_FALSE(ReadGameConfig());
  EXPECT_EQ(ScratchFolder::Read("Data/GameConfig.dat"), newer);
}

TEST_F(SettingsFile, TheReaderSurvivesMutatedFiles) {
  GiveMissionTable(&source_, 4);
  FillPlayerData(&source_, 4);
  std::vector<std::string> seeds;
  for (uint16_t v : {259, 261, 271, 273}) seeds.push_back(sampledata::WriteGameConfig(v, Unusual(), source_));
  GiveMissionTable(&read_, 3);
  vorn_test::RunMutations(seeds, 3000, 0x5E77, [&](const std::string& bytes) {
    GameConfigResult r = ParseGameConfig(reinterpret_cast<const uint8_t*>(bytes.data()),
                                         bytes.size(), &settingsRead_, &read_);
    if (r != kGameConfigRead) return;
    const GameSettings& s = settingsRead_;
    ASSERT_LE(s.Resolution, 2);
    ASSERT_LE(s.Difficulty, 3);
    ASSERT_TRUE(s.BgmVolume >= -10000 && s.BgmVolume <= 0);
    for (int p = 0; p < 2; ++p)
      for (int i = 0; i < 10; ++i) ASSERT_LT(s.PadButtons[p][i], 128);
    ASSERT_EQ(read_.PlayerName[16], 0);
    ASSERT_EQ(read_.ChatMacros[3].Text[40], 0);
    ASSERT_LE(read_.MissionProgressCount, 3);
    ASSERT_LE(size_t(read_.PermittedCount + read_.RefusedCount) * 8, bytes.size());
    // What was read saves again without touching memory it does not own.
    std::string again = BuildGameConfig(s, read_);
    ASSERT_GE(again.size(), kGameConfigBaseSize);
  });
}

// ---- saves that fail ---------------------------------------------------------------------

plat::ReplaceStep g_failAt;
bool FailAt(plat::ReplaceStep step) { return step != g_failAt; }
bool DieAt(plat::ReplaceStep step) {
  if (step == g_failAt) _exit(0);
  return true;
}
int g_rebuilds = 0;
int CountRebuild() { return ++g_rebuilds; }

const plat::ReplaceStep kSteps[] = {plat::ReplaceStep::kOpenTemp, plat::ReplaceStep::kWrite,
                                    plat::ReplaceStep::kFlush, plat::ReplaceStep::kClose,
                                    plat::ReplaceStep::kRename};

TEST_F(SettingsFile, AFailedSaveAtAnyStepLeavesTheOldFileWhole) {
  GiveMissionTable(&g_GameState, 2);
  FillPlayerData(&g_GameState, 2);
  ASSERT_TRUE(SaveGameConfig());
  const std::string old = ScratchFolder::Read("Data/GameConfig.dat");
  SetGameConfigSavedHook(CountRebuild);
  g_GameState.SurvivalBest = 99;  // the new file differs
  for (plat::ReplaceStep step : kSteps) {
    SCOPED_TRACE(int(step));
    g_failAt = step;
    g_rebuilds = 0;
    plat::SetReplaceFileHookForTests(FailAt);
    EXPECT_FALSE(SaveGameConfig());
    EXPECT_EQ(ScratchFolder::Read("Data/GameConfig.dat"), old);
    EXPECT_FALSE(std::filesystem::exists("Data/GameConfig.dat.tmp"));
    EXPECT_EQ(g_rebuilds, 0);
  }
  plat::SetReplaceFileHookForTests(nullptr);
  EXPECT_TRUE(SaveGameConfig());
  EXPECT_EQ(g_rebuilds, 1);
  EXPECT_NE(ScratchFolder::Read("Data/GameConfig.dat"), old);
}

// The process ends in the middle of a save (a crash, a power cut): the file on disk is the
// old one before the rename and the new one after it, never a mixture.
TEST_F(SettingsFile, ASaveCutShortAtAnyStepLeavesTheOldOrTheNewFile) {
  GiveMissionTable(&g_GameState, 2);
  FillPlayerData(&g_GameState, 2);
  ASSERT_TRUE(SaveGameConfig());
  const std::string old = ScratchFolder::Read("Data/GameConfig.dat");
  g_GameState.SurvivalBest = 99;
  const std::string fresh = BuildGameConfig(g_Settings, g_GameState);
  for (plat::ReplaceStep step : kSteps) {
    SCOPED_TRACE(int(step));
    g_failAt = step;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      plat::SetReplaceFileHookForTests(DieAt);
      SaveGameConfig();
      _exit(1);  // the hook never ended the save
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ScratchFolder::Read("Data/GameConfig.dat"), old);
  }
  ASSERT_TRUE(SaveGameConfig());
  EXPECT_EQ(ScratchFolder::Read("Data/GameConfig.dat"), fresh);
}

// ---- damaged files -----------------------------------------------------------------------

const char kDamagedCopy[] = "Data/GameConfig.dat.damaged";

// A good 273 file with rules and records, and the files made from it by damage. Each row
// names the part the player is told could not be read.
struct Damage {
  const char* name;
  std::string bytes;
  GameConfigFault fault;
  const char* toldPart;  // in the report the player reads
};

std::vector<Damage> Damages(const std::string& good) {
  // 2 + 84 + 17 + 96 + 4 = 203; permitted-only and count end at 209, the 2 rules at 225.
  const size_t missions = 212 + 8 * 3;  // the records start after the count byte
  std::string garbage;
  for (int i = 0; i < 600; ++i) garbage += char("Not a settings file; "[i % 21]);
  std::string newer = good;
  newer[0] = char(274 & 0xFF);
  newer[1] = char(274 >> 8);
  return {
      {"ten bytes", good.substr(0, 10), kConfigCut, "基本设置"},
      {"cut in the settings block", good.substr(0, 60), kConfigCut, "基本设置"},
      {"cut in a rule list", good.substr(0, 217), kConfigCut, "许可IP和拒绝IP列表"},
      {"cut in the mission records", good.substr(0, missions + 17), kConfigCut, "任务记录"},
      {"empty", std::string(), kConfigCut, "版本号"},
      {"garbage", garbage, kConfigBadVersion, "版本号"},
      {"bytes after the end", good + "xyz", kConfigTrailing, "多出"},
      {"version 274", newer, kConfigNewer, "274"},
  };
}

TEST_F(SettingsFile, ADamagedFileIsToldKeptOnceAndTheCopySurvivesTheSave) {
  GiveMissionTable(&source_, 5);
  FillPlayerData(&source_, 5);
  const std::string good = sampledata::WriteGameConfig(273, Unusual(), source_);
  for (const Damage& d : Damages(good)) {
    SCOPED_TRACE(d.name);
    std::filesystem::remove_all("Data");
    std::filesystem::create_directories("Data");
    ASSERT_TRUE(ScratchFolder::Write("Data/GameConfig.dat", d.bytes));
    EXPECT_EQ(CheckGameConfig(d.bytes).fault, d.fault);
    settings_test::ResetRecords();
    GiveMissionTable(&g_GameState, 5);
    // Only a newer program's file stops the start-up; the rest go on from what was read.
    EXPECT_EQ(ReadGameConfig(), d.fault != kConfigNewer);
    const std::string& report = GetGameConfigReport();
    EXPECT_NE(report.find(d.toldPart), std::string::npos) << report;
    EXPECT_NE(report.find("Data\\GameConfig.dat.damaged"), std::string::npos) << report;
    EXPECT_EQ(ScratchFolder::Read(kDamagedCopy), d.bytes);

    // The next save replaces a damaged file, never a newer one; the copy stays as it was.
    g_GameState.SurvivalBest = 4321;
    EXPECT_EQ(SaveGameConfig(), d.fault != kConfigNewer);
    EXPECT_EQ(GetLastSaveError(), d.fault == kConfigNewer ? kSaveNewerFile : kSaveOk);
    if (d.fault == kConfigNewer)
      EXPECT_EQ(ScratchFolder::Read("Data/GameConfig.dat"), d.bytes);
    else
      EXPECT_EQ(CheckGameConfig(ScratchFolder::Read("Data/GameConfig.dat")).fault, kConfigFine);
    EXPECT_EQ(ScratchFolder::Read(kDamagedCopy), d.bytes);
    ReleaseAddressRules(&g_GameState);
  }
}

// What was read before the damage is kept; the rest is at its defaults.
TEST_F(SettingsFile, ADamagedFileGivesWhatItHoldsBeforeTheDamage) {
  GiveMissionTable(&source_, 5);
  FillPlayerData(&source_, 5);
  const std::string good = sampledata::WriteGameConfig(273, Unusual(), source_);
  ASSERT_TRUE(ScratchFolder::Write("Data/GameConfig.dat", good.substr(0, 212 + 24 + 12 * 2 + 5)));
  GiveMissionTable(&g_GameState, 5);
  ASSERT_TRUE(ReadGameConfig());
  EXPECT_EQ(g_Settings.BgmVolume, -500);
  EXPECT_STREQ(g_GameState.PlayerName, "Player-One");
  EXPECT_EQ(g_GameState.PermittedCount, 2);
  EXPECT_EQ(g_GameState.MissionProgressCount, 2);
  EXPECT_EQ(g_GameState.SurvivalBest, 0u);
  // The report lists every part from the cut on.
  const std::string& report = GetGameConfigReport();
  for (const char* part : {"任务记录", "生存模式记录", "自定义消息"})
    EXPECT_NE(report.find(part), std::string::npos) << part;
  EXPECT_EQ(report.find("玩家名称"), std::string::npos);
}

// A second, different damage gets a copy of its own; the first copy is never overwritten,
// and the same damage read again is not kept twice.
TEST_F(SettingsFile, ASecondDamagedFileDoesNotOverwriteTheFirstCopy) {
  const std::string first(10, '\x11'), second(40, '\x22');
  ASSERT_TRUE(ScratchFolder::Write("Data/GameConfig.dat", first));
  ASSERT_TRUE(ReadGameConfig());
  ASSERT_TRUE(ReadGameConfig());
  ASSERT_TRUE(ScratchFolder::Write("Data/GameConfig.dat", second));
  ASSERT_TRUE(ReadGameConfig());
  EXPECT_NE(GetGameConfigReport().find("Data\\GameConfig.dat.damaged-2"), std::string::npos);
  ASSERT_TRUE(SaveGameConfig());
  EXPECT_EQ(ScratchFolder::Read(kDamagedCopy), first);
  EXPECT_EQ(ScratchFolder::Read("Data/GameConfig.dat.damaged-2"), second);
  EXPECT_FALSE(std::filesystem::exists("Data/GameConfig.dat.damaged-3"));
}

// A file damaged after the start (the settings tool, a disk fault) is kept too before the
// save replaces it.
TEST_F(SettingsFile, ASaveKeepsAFileThatWasDamagedSinceTheStart) {
  ASSERT_TRUE(ReadGameConfig());
  const std::string cut = ScratchFolder::Read("Data/GameConfig.dat").substr(0, 300);
  ASSERT_TRUE(ScratchFolder::Write("Data/GameConfig.dat", cut));
  ASSERT_TRUE(SaveGameConfig());
  EXPECT_EQ(ScratchFolder::Read(kDamagedCopy), cut);
  EXPECT_EQ(ScratchFolder::Read("Data/GameConfig.dat").size(), kGameConfigBaseSize);
}

// Good files of every version are read as they always were: nothing told, nothing kept.
TEST_F(SettingsFile, GoodFilesOfEveryVersionAreNotTakenForDamaged) {
  GiveMissionTable(&source_, 4);
  FillPlayerData(&source_, 4);
  for (uint16_t version : {259, 260, 261, 262, 271, 272, 273}) {
    SCOPED_TRACE(version);
    const std::string file = sampledata::WriteGameConfig(version, Unusual(), source_);
    ASSERT_TRUE(ScratchFolder::Write("Data/GameConfig.dat", file));
    settings_test::ResetRecords();
    GiveMissionTable(&g_GameState, 4);
    ASSERT_TRUE(ReadGameConfig());
    EXPECT_EQ(GetGameConfigReport(), "");
    EXPECT_EQ(CheckGameConfig(file).fault, kConfigFine);
    EXPECT_FALSE(std::filesystem::exists(kDamagedCopy));
    EXPECT_EQ(g_Settings.BgmVolume, -500);
    ReleaseAddressRules(&g_GameState);
  }
  // With no address rules and no records too (the counts alone).
  GameState empty{};
  const std::string bare = sampledata::WriteGameConfig(273, Unusual(), empty);
  EXPECT_EQ(bare.size(), kGameConfigBaseSize);
  EXPECT_EQ(CheckGameConfig(bare).fault, kConfigFine);
}

// ---- saves the player is told about ------------------------------------------------------

bool RefuseWrite(plat::ReplaceStep step) { return step != plat::ReplaceStep::kWrite; }

TEST_F(SettingsFile, AFailedSaveSaysWhy) {
  ASSERT_TRUE(ReadGameConfig());
  plat::SetReplaceFileHookForTests(RefuseWrite);  // a full disk stores half the bytes
  EXPECT_FALSE(SaveGameConfig());
  EXPECT_EQ(GetLastSaveError(), kSaveDiskFull);
  EXPECT_STREQ(DescribeSaveError(kSaveDiskFull), "磁盘空间不足");
  plat::SetReplaceFileHookForTests(nullptr);

  // A folder that may not be written: the save runs as a user without the right to it (the
  // tests may run as the superuser, whom no folder refuses).
  const std::string folder = std::filesystem::current_path().string();
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    chmod(folder.c_str(), 0755);
    chmod("Data", 0555);
    chmod("Data/GameConfig.dat", 0444);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    const char result = SaveGameConfig() ? 'S' : char('0' + GetLastSaveError());
    if (write(pipeFds[1], &result, 1) != 1) _exit(4);
    _exit(0);
  }
  close(pipeFds[1]);
  char result = 0;
  ASSERT_EQ(read(pipeFds[0], &result, 1), 1);
  close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  chmod("Data", 0755);
  chmod("Data/GameConfig.dat", 0644);
  EXPECT_EQ(result, char('0' + kSaveReadOnly));
  EXPECT_STREQ(DescribeSaveError(kSaveReadOnly), "文件夹或文件为只读，无法写入");
}

}  // namespace
