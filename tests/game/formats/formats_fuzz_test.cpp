// The four readers against mutants of files their writers made (the mission body's also of
// the sample missions): no crash, no leak, no sanitizer report, and a refused file leaves
// nothing behind.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/pack.h"
#include "engine/textreader.h"
#include "game/battle/stage.h"
#include "game/fighter/chara_data.h"
#include "game/settings/settings.h"
#include "game/shell/unity.h"
#include "game/solo/mission_data.h"
#include "game/solo/mission_entry.h"
#include "tests/game/formats/chara_fixture.h"
#include "tests/support/core_scratch.h"
#include "tests/support/mutate.h"
#include "tools/sampledata/dataset/dataset.h"
#include "tools/sampledata/mission_writer.h"
#include "tools/sampledata/pack_writer.h"
#include "tools/sampledata/stage_writer.h"
#include "tools/sampledata/unity_writer.h"

CPackFile* GetPackFiles();

namespace {

using vorn_test::ScratchFolder;

TEST(FormatsFuzz, CharacterFile) {
  ScratchFolder dir;
  sampledata::CharaDesc small = formats_test::FullChara();
  small.Variants = {};
  small.Parts.clear();
  small.KeyTracks[1].clear();
  small.SubTrackCount = 0;
  small.TrackRemap.clear();
  const std::vector<std::string> seeds = {sampledata::WriteCharaFile(formats_test::FullChara()),
                                          sampledata::WriteCharaFile(small)};
  CCharaData d;
  int loaded = 0;
  vorn_test::RunMutations(seeds, 1200, 0xC4A7Au, [&](const std::string& bytes) {
    ScratchFolder::Write("c.bin", bytes);
    if (!d.LoadFromFile("c.bin", 1)) {
      ASSERT_EQ(d.HitSpheres, nullptr);
      return;
    }
    ++loaded;
    ASSERT_GE(d.MaxLife, kMinMaxLife);
    ASSERT_GE(d.HitSphereCount, kMinHitSpheres);
    // Touch every table the counts promise.
    unsigned sum = 0;
    for (int t = 0; t < kVariantTableCount; ++t)
      for (int e = 0; e < d.VariantCount[t]; ++e) sum += unsigned(strlen(d.VariantTable[t][e].FileName));
    for (int i = 0; i < d.HitSphereCount; ++i) sum += unsigned(strlen(d.HitSpheres[i].FrameName));
    for (int i = 0; i < d.BonePointCount; ++i) sum += d.BonePoints[i].Frame;
    for (int i = 0; i < d.PartCount; ++i) sum += unsigned(strlen(d.Parts[i].MeshFile));
    for (int i = 0; i < d.RemoteUnitCount; ++i) sum += unsigned(strlen(d.RemoteUnitDefs[i].FrameName));
    for (int i = 0; i < d.SoundCount; ++i) sum += unsigned(strlen(d.Sounds[i].FileName));
    for (int r = 0; r < d.SubTrackCount; ++r)
      for (int c = 0; c < d.RemapAnimationCount; ++c) sum += d.TrackRemap[r][c];
    for (int ch = 0; ch < kKeyChannelCount; ++ch)
      for (int t = 0; t < d.KeyTrackCount[ch]; ++t) {
        uint8_t v = 0;
        SampleKeyTrack(&d.KeyTracks[ch][t], 1.5f, &v, 1);
        sum += v;
      }
    (void)sum;
  });
  d.Unload();
  EXPECT_GT(loaded, 0);
}

TEST(FormatsFuzz, StageFile) {
  ScratchFolder dir;
  sampledata::StageDesc three;
  three.MainModelPath = "Model\\Stage\\A.x";
  for (int i = 0; i < 3; ++i) three.Objects.push_back({"Texture\\O.png", uint8_t(i), {}, {}, 1, 0, {}, 1, 1});
  const std::vector<std::string> seeds = {sampledata::WriteStageFile({}), sampledata::WriteStageFile(three)};
  CStage s;
  vorn_test::RunMutations(seeds, 1200, 0x57A6Eu, [&](const std::string& bytes) {
    ScratchFolder::Write("s.bin", bytes);
    if (!s.ReadFile("s.bin")) {
      ASSERT_EQ(s.Objects, nullptr);
      return;
    }
    ASSERT_EQ(s.Scene, nullptr);
    unsigned sum = 0;
    for (int i = 0; i < s.ObjectCount; ++i) sum += unsigned(strlen(s.Objects[i].Path)) + s.Objects[i].Kind;
    sum += unsigned(strlen(s.MainModelPath) + strlen(s.CollisionModelPath) + strlen(s.SecondModelPath));
    (void)sum;
  });
  s.Release();
}

TEST(FormatsFuzz, UnityLists) {
  ScratchFolder dir;
  std::filesystem::create_directories("Data/Chara");
  sampledata::CharaUnityDesc charas;
  sampledata::StageUnityDesc stages;
  for (int i = 0; i < 3; ++i) {
    std::string name = "Chara" + std::to_string(i) + ".dat";
    sampledata::CharaDesc c = formats_test::FullChara();
    ScratchFolder::Write("Data/Chara/" + name, sampledata::WriteCharaFile(c));
    charas.Paths.push_back("Data\\Chara\\" + name);
    ScratchFolder::Write("Data/Stage" + std::to_string(i) + ".dat", sampledata::WriteStageFile({}));
    stages.Paths.push_back("Data\\Stage" + std::to_string(i) + ".dat");
  }
  std::string err;
  ASSERT_TRUE(sampledata::WritePack("Data/MissionData.gdp",
                                    {{"M0", sampledata::WriteMissionText({})}, {"M1", sampledata::WriteMissionText({})}},
                                    &err));
  ASSERT_TRUE(GetPackFiles()[7].Open("Data\\MissionData.gdp"));
  sampledata::MissionUnityDesc missions;
  missions.Names = {"M0", "M1", "M0"};
  GameState* gs = GetGameState();
  vorn_test::RunMutations({sampledata::WriteCharaUnity(charas)}, 200, 0x0C4Au, [&](const std::string& bytes) {
    ScratchFolder::Write("Data/CharaUnity.dat", bytes);
    if (!LoadCharaUnity()) {
      ASSERT_EQ(gs->CharaTable, nullptr);
    }
    for (int i = 0; i < gs->CharaCount; ++i) ASSERT_EQ(GetCharaData(uint8_t(i))->GetKind(), i);
  });
  vorn_test::RunMutations({sampledata::WriteStageUnity(stages)}, 300, 0x057Au, [&](const std::string& bytes) {
    ScratchFolder::Write("Data/StageUnity.dat", bytes);
    if (!LoadStageUnity()) {
      ASSERT_EQ(gs->StageTable, nullptr);
    }
  });
  vorn_test::RunMutations({sampledata::WriteMissionUnity(missions)}, 300, 0x3155u, [&](const std::string& bytes) {
    ScratchFolder::Write("Data/MissionUnity.dat", bytes);
    if (!LoadMissionUnity()) {
      ASSERT_EQ(gs->MissionTable, nullptr);
    }
  });
  FreeCharaTable();
  FreeStageTable();
  FreeMissionTables();
  GetPackFiles()[7].Close();
}

TEST(FormatsFuzz, MissionEntry) {
  sampledata::MissionDesc m;
  m.Title = "Title";
  m.Kind = 3;
  m.Texts = {"Goal", "Charas", "Time", "Opponents", "Rating"};
  m.Fighters.resize(2);
  m.Comment = "header and body";
  vorn_test::RunMutations({sampledata::WriteMissionText(m)}, 5000, 0x915u, [&](const std::string& text) {
    CTextReader reader;
    MissionEntry entry{};
    if (!reader.SetText(text.data(), int(text.size()))) return;
    ASSERT_EQ(ReadMissionEntry(&reader, &entry), 1);
    for (char* t : entry.Texts)
      if (t) {
        ASSERT_LE(strlen(t), size_t(CTextReader::kMaxQuotedString));
      }
    FreeMissionEntry(&entry);
  });
}

// The body reader on mutants of the sample missions and a few more: whatever it accepts holds
// a player, at most 32 fighters, an on-field count within them and teams that fit the end
// test's mask.
TEST(FormatsFuzz, MissionBody) {
  std::vector<std::string> seeds;
  for (int i = 0; i < sampledata::kMissionCount; ++i)
    seeds.push_back(sampledata::WriteMissionText(sampledata::SampleMission(i)));
  for (uint8_t kind : {0, 1, 2, 8, 12}) {
    sampledata::MissionDesc m;
    m.Title = "Mission";
    m.Kind = m.BodyKind = kind;
    m.Stage = 4;
    m.OnFieldCount = 3;
    m.TargetCount = 2;
    m.Thresholds = {50, 40, 30, 20, 10};
    m.Fighters.resize(kind == 8 ? 6 : 3);
    m.Fighters[1].Team = 1;
    m.Fighters[2].DisabledActions = 0x200000;
    seeds.push_back(sampledata::WriteMissionText(m));
  }
  vorn_test::RunMutations(seeds, 4000, 0x9105u, [&](const std::string& text) {
    CTextReader reader;
    if (!reader.SetText(text.data(), int(text.size()))) return;
    MissionData d{};
    d.MissionNumber = uint32_t(text.size() % 40);
    if (ReadMissionData(&reader, &d) == 1) {
      ASSERT_NE(d.Fighters, nullptr);
      ASSERT_GE(d.CharaCount, 1);
      ASSERT_LE(d.CharaCount, kMaxMissionCharas);
      ASSERT_LE(d.OnFieldCount, d.CharaCount);
      if (d.Kind == kMissionProtect) {
        ASSERT_GE(d.CharaCount, 2);
      }
      for (int i = 0; i < d.CharaCount; ++i) {
        ASSERT_LE(d.Fighters[i].Team, kMaxMissionTeam);
      }
    }
    FreeMissionData(&d);
  });
}

}  // namespace
