// Progress turned into lists, the player's own music files, battle music routing and the
// choice of loading pictures.
#include <cstdlib>
#include <filesystem>
#include <set>
#include <vector>

#include "engine/pack.h"
#include "game/shell/progress.h"
#include "game/shell/settings_apply.h"
#include "game/shell/startup.h"
#include "platform/audio/audio.h"
#include "platform/os/os.h"
#include "services/sound.h"
#include "services/sound_object.h"
#include "settings_fixture.h"
#include "tools/sampledata/ogg_writer.h"
#include "tools/sampledata/pack_writer.h"
#include "tools/sampledata/wav_writer.h"

namespace {

using vorn_test::ScratchFolder;

std::vector<int> Ids(const uint8_t* list, int size, int count) {
  std::vector<int> ids(list, list + count);
  for (int i = count; i < size; ++i) EXPECT_EQ(list[i], 255) << "entry " << i;
  return ids;
}

std::vector<int> Range(int first, int last, std::vector<int> more = {}) {
  std::vector<int> v;
  for (int i = first; i <= last; ++i) v.push_back(i);
  v.insert(v.end(), more.begin(), more.end());
  return v;
}

TEST(Unlocks, ProgressOpensCharactersStagesMusicStoriesAndIllustrations) {
  struct Row {
    uint32_t flags;
    uint8_t k;
    uint32_t survival;
    std::vector<int> charas, stages, bgms;
    int stories, menu, illustrations;
  };
  const Row rows[] = {
      {0, 0, 0, Range(0, 7), Range(0, 5), Range(0, 10), 8, 6, 0},
      {0x100, 0, 0, Range(0, 9), Range(0, 6), Range(0, 12), 10, 8, 0},
      {0x001, 0, 0, Range(0, 8), Range(0, 5), Range(0, 11), 9, 8, 0},
      {0x200, 0, 0, Range(0, 8, {10}), Range(0, 5), Range(0, 11), 10, 8, 0},
      {0x400, 0, 0, Range(0, 7), Range(0, 5), Range(0, 10), 8, 6, 0},  // not a story
      {0, 9, 0, Range(0, 7), Range(0, 5), Range(0, 10), 8, 6, 5},
      {0, 10, 0, Range(0, 7, {11}), Range(0, 5), Range(0, 10, {13}), 8, 6, 5},
      {0, 19, 0, Range(0, 7, {11}), Range(0, 5), Range(0, 10, {13}), 8, 6, 10},
      {0, 20, 0, Range(0, 7, {11, 12}), Range(0, 5), Range(0, 10, {13, 14}), 8, 6, 10},
      {0, 30, 0, Range(0, 7, {11, 12, 13}), Range(0, 5), Range(0, 10, {13, 14, 15}), 8, 6, 15},
      {0, 33, 0, Range(0, 7, {11, 12, 13}), Range(0, 5), Range(0, 10, {13, 14, 15}), 8, 6, 18},
      {0, 40, 0, Range(0, 7, {11, 12, 13}), Range(0, 5), Range(0, 10, {13, 14, 15}), 8, 6, 18},
      {0, 0, 4, Range(0, 7), Range(0, 5), Range(0, 10), 8, 6, 0},
      {0, 0, 5, Range(0, 7), Range(0, 5, {7}), Range(0, 10), 8, 6, 0},
      {0, 0, 9, Range(0, 7), Range(0, 5, {7}), Range(0, 10), 8, 6, 0},
      {0, 0, 10, Range(0, 7), Range(0, 5, {7, 8}), Range(0, 10), 8, 6, 0},
      {0, 0, 0xFFFFFFFF, Range(0, 7), Range(0, 5, {7, 8}), Range(0, 10), 8, 6, 0},
      {0x3FF, 30, 10, Range(0, 13), Range(0, 8), Range(0, 15), 10, 8, 15},
  };
  settings_test::ResetRecords();
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.flags << std::dec << " k " << int(row.k)
                                    << " survival " << row.survival);
    GameState& st = g_GameState;
    st.UnlockFlags = row.flags;
    st.MissionProgressCount = row.k;
    st.SurvivalBest = row.survival;
    st.BuiltinBgmCount = 11;
    st.TotalBgmCount = 14;  // three user files
    EXPECT_EQ(RebuildUnlockLists(), 1);
    EXPECT_EQ(Ids(st.CharaList, 14, st.SelectableCharaCount), row.charas);
    EXPECT_EQ(Ids(st.StageList, 9, st.SelectableStageCount), row.stages);
    EXPECT_EQ(Ids(st.BgmList, 16, st.BuiltinBgmCount), row.bgms);
    EXPECT_EQ(st.TotalBgmCount, st.BuiltinBgmCount + 3);
    EXPECT_EQ(st.StoryCount, row.stories);
    EXPECT_EQ(st.TitleMenuSize, row.menu);
    EXPECT_EQ(UnlockedIllustrations(row.k), row.illustrations);
  }
  settings_test::ResetRecords();
}

TEST(LoadingPictures, TheSettingAndTheUnlockedIllustrationsDecideThePool) {
  struct Row {
    int32_t setting;
    int k;
    int first, last;  // every draw lands in first..last, and each of them is reached
  };
  const Row rows[] = {
      {1, 40, 0, 27}, {2, 0, 0, 27}, {2, 1, 28, 28}, {2, 4, 28, 29}, {2, 40, 28, 45},
      {3, 0, 0, 27},  {3, 4, 0, 29}, {3, 33, 0, 45}, {0, 10, 0, 27},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "setting " << row.setting << " k " << row.k);
    std::set<int> seen;
    for (int r = 0; r < 500; ++r) seen.insert(ChooseLoadingPicture(row.setting, row.k, r));
    EXPECT_EQ(*seen.begin(), row.first);
    EXPECT_EQ(*seen.rbegin(), row.last);
    EXPECT_EQ(int(seen.size()), row.last - row.first + 1);
  }
  EXPECT_STREQ(g_LoadingPictures[27], "Texture\\Loading\\Loading_28.dds");
  EXPECT_STREQ(g_LoadingPictures[28], "Illust\\Loading_Illust_01.dds");
  EXPECT_STREQ(g_LoadingPictures[45], "Illust\\Loading_Illust_18.dds");
}

// ---- music -------------------------------------------------------------------------------

class BattleMusic : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    plat::SetMessageBoxHook([](const char*, const char*) {});
    plat::UseMemorySoundOutput(true);
    ASSERT_TRUE(InitSound(nullptr, false, 136));
    settings_test::ResetRecords();
    g_Settings.BgmVolume = -2000;
    g_GameState.BuiltinBgmCount = 11;
    g_GameState.TotalBgmCount = 11;
  }
  void TearDown() override {
    ShutdownSound();
    for (int i = 0; i < 10; ++i) GetPackFiles()[i].Close();
    plat::UseMemorySoundOutput(false);
    plat::SetMessageBoxHook(nullptr);
    settings_test::ResetRecords();
  }
  static std::string Ogg(uint32_t rate) {
    return sampledata::WriteOgg(sampledata::ToneSamples(rate / 10, 1, rate, 440, 8000), 1, rate, 0.1f);
  }
  static std::string Wav(uint32_t rate) {
    sampledata::WavSpec format;
    format.channels = 1;
    format.rate = rate;
    return sampledata::WriteWav(format, std::string(rate / 5, '\0'));
  }
  // Every track in SoundData at 44.1 kHz; track 3 also in ExData02 at 22.05 kHz; user
  // files 1 and 2 at 11.025 kHz.
  void WriteMusic() {
    std::vector<sampledata::PackSource> sound, ex;
    const std::string main = Ogg(44100);
    for (const char* name : g_BattleBgmFiles) sound.push_back({name, main});
    ex.push_back({"Sound\\Battle\\BGM_Battle_01.ogg", Ogg(22050)});
    std::string error;
    std::filesystem::create_directories("Data");
    ASSERT_TRUE(sampledata::WritePack("Data/SoundData.gdp", sound, &error)) << error;
    ASSERT_TRUE(sampledata::WritePack("Data/ExData02.gdp", ex, &error)) << error;
    ASSERT_TRUE(GetPackFiles()[kPackSoundData].Open("Data\\SoundData.gdp"));
    ASSERT_TRUE(GetPackFiles()[kPackExData02].Open("Data\\ExData02.gdp"));
    std::filesystem::create_directories("BGM");
    ASSERT_TRUE(sampledata::SaveFile("BGM/Bgm01.wav", Wav(11025)));
    ASSERT_TRUE(sampledata::SaveFile("BGM/Bgm02.wav", Wav(11025)));
  }
  static uint32_t SlotRate() {
    CSound* s = GetSoundSlot(3);
    return s ? s->format.sampleRate : 0;
  }
  ScratchFolder scratch_;
};

TEST_F(BattleMusic, UserFilesAreCountedUpToTheFirstGap) {
  char path[32];
  UserBgmPath(9, path, sizeof path);
  EXPECT_STREQ(path, "BGM\\Bgm09.wav");
  UserBgmPath(21, path, sizeof path);
  EXPECT_STREQ(path, "BGM\\Bgm21.wav");

  std::filesystem::create_directories("BGM");
  for (const char* f : {"BGM/Bgm01.wav", "BGM/Bgm02.wav", "BGM/Bgm04.wav"})
    ASSERT_TRUE(sampledata::SaveFile(f, Wav(11025)));
  CountUserBgm();
  EXPECT_EQ(g_GameState.TotalBgmCount, 13);
}

TEST_F(BattleMusic, TracksComeFromTheExpansionFirstThenTheSoundPackThenUserFiles) {
  WriteMusic();
  CountUserBgm();
  ASSERT_EQ(g_GameState.TotalBgmCount, 13);

  EXPECT_EQ(PlayBattleBgm(3, 16), 3);
  EXPECT_EQ(SlotRate(), 22050u);  // ExData02's copy
  EXPECT_EQ(GetSoundSlot(3)->volumeOffset, -1000);
  EXPECT_EQ(PlayBattleBgm(0, 16), 0);
  EXPECT_EQ(SlotRate(), 44100u);
  EXPECT_EQ(PlayBattleBgm(12, 11), 16);  // user file 12 - 11 + 1
  EXPECT_EQ(SlotRate(), 11025u);
  EXPECT_STREQ(GetSoundSlot(3)->fileName, "BGM\\Bgm02.wav");

  // A choice past the total is random over built-in tracks and user files alike.
  std::set<uint8_t> results;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    srand(seed);
    const int r = rand() % 13;
    srand(seed);
    const uint8_t got = PlayBattleBgm(13, 11);
    EXPECT_EQ(got, r < 11 ? r : 16) << seed;
    EXPECT_EQ(SlotRate(), r >= 11 ? 11025u : r == 3 ? 22050u : 44100u) << seed;
    results.insert(got);
  }
  EXPECT_TRUE(results.count(16));
  EXPECT_GT(results.size(), 3u);

  // From the selectable list: choice j plays the list's track j.
  g_GameState.UnlockFlags = 0x1;
  g_GameState.MissionProgressCount = 10;
  RebuildUnlockLists();  // tracks 0-11 and 13
  ASSERT_EQ(g_GameState.BuiltinBgmCount, 13);
  ASSERT_EQ(g_GameState.TotalBgmCount, 15);
  EXPECT_EQ(PlaySelectableBgm(12, 13), 13);
  EXPECT_EQ(PlaySelectableBgm(14, 13), 16);  // user file 2
  EXPECT_STREQ(GetSoundSlot(3)->fileName, "BGM\\Bgm02.wav");
}

}  // namespace
