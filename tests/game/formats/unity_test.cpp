// The unity lists and the tables read from them, access by index, and the loading of a
// character's resources (with its companions) from its own pack.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/meshslots.h"
#include "engine/pack.h"
#include "engine/skinmesh.h"
#include "engine/textreader.h"
#include "game/battle/stage.h"
#include "game/fighter/chara_data.h"
#include "game/settings/settings.h"
#include "game/shell/unity.h"
#include "game/solo/mission_entry.h"
#include "platform/audio/audio.h"
#include "services/sound.h"
#include "tests/support/core_scratch.h"
#include "tests/support/mesh_fixtures.h"
#include "tools/sampledata/chara_writer.h"
#include "tools/sampledata/mission_writer.h"
#include "tools/sampledata/pack_writer.h"
#include "tools/sampledata/stage_writer.h"
#include "tools/sampledata/unity_writer.h"
#include "tools/sampledata/wav_writer.h"
#include "tools/sampledata/xfile_writer.h"

CPackFile* GetPackFiles();

namespace {

using vorn_test::ScratchFolder;

constexpr int kCharaData = 4, kExData01 = 6, kMissionData = 7, kExData02 = 9;

std::string Posix(std::string p) {
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

sampledata::CharaDesc SmallChara(int id) {
  sampledata::CharaDesc d;
  d.Name = "C" + std::to_string(id);
  d.BodyMeshFile = "Model\\Chara\\C" + std::to_string(id) + ".x";
  d.HitSpheres = {{"kosi", 0.5f, 0, {}}, {"mune", 0.4f, 0, {}}, {"r_ude02", 0.3f, 1, {}}};
  d.Sounds = {{"Sound\\C" + std::to_string(id) + ".wav", 1.0f, {}, 0}};
  return d;
}

// Writes 17 character files and the list naming them.
void WriteCharaTable(const std::vector<sampledata::CharaDesc>& charas, uint16_t version = 259) {
  sampledata::CharaUnityDesc list;
  list.Version = version;
  list.SelectableCount = 10;
  list.StoryCount = 8;
  for (size_t i = 0; i < charas.size(); ++i) {
    std::string path = "Data\\Chara\\Chara" + std::to_string(i) + ".dat";
    ScratchFolder::Write(Posix(path), sampledata::WriteCharaFile(charas[i]));
    list.Paths.push_back(path);
  }
  ScratchFolder::Write("Data/CharaUnity.dat", sampledata::WriteCharaUnity(list));
}

std::vector<sampledata::CharaDesc> SeventeenCharas() {
  std::vector<sampledata::CharaDesc> v;
  for (int i = 0; i < 17; ++i) v.push_back(SmallChara(i));
  return v;
}

void WriteStageTable(int count, uint16_t version = 259) {
  sampledata::StageUnityDesc list;
  list.Version = version;
  list.SelectableCount = 2;
  for (int i = 0; i < count; ++i) {
    sampledata::StageDesc s;
    s.MainModelPath = "Model\\Stage\\S" + std::to_string(i) + ".x";
    std::string path = "Data\\Stage\\Stage" + std::to_string(i) + ".dat";
    ScratchFolder::Write(Posix(path), sampledata::WriteStageFile(s));
    list.Paths.push_back(path);
  }
  ScratchFolder::Write("Data/StageUnity.dat", sampledata::WriteStageUnity(list));
}

class UnityTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories("Data"); }
  void TearDown() override {
    FreeCharaTable();
    FreeStageTable();
    FreeMissionTables();
    for (int i = 0; i < 10; ++i) GetPackFiles()[i].Close();
  }
  ScratchFolder dir_;
  std::string packError_;
};

TEST_F(UnityTest, ListVersions) {
  WriteStageTable(2);
  for (uint16_t version : {258, 259, 260}) {
    WriteCharaTable({SmallChara(0), SmallChara(1)}, version);
    WriteStageTable(2, version);
    EXPECT_EQ(LoadCharaUnity(), version == 259) << version;
    EXPECT_EQ(LoadStageUnity(), version == 259) << version;
  }
  ASSERT_TRUE(sampledata::WritePack("Data/MissionData.gdp",
                                    {{"Mission\\M0.txt", sampledata::WriteMissionText({})}}, &packError_));
  ASSERT_TRUE(GetPackFiles()[kMissionData].Open("Data\\MissionData.gdp"));
  for (uint16_t version : {257, 258, 259}) {
    sampledata::MissionUnityDesc list;
    list.Version = version;
    list.Names = {"Mission\\M0.txt"};
    ScratchFolder::Write("Data/MissionUnity.dat", sampledata::WriteMissionUnity(list));
    EXPECT_EQ(LoadMissionUnity(), version == 258) << version;
  }
  ScratchFolder::Write("Data/CharaUnity.dat", "");
  EXPECT_FALSE(LoadCharaUnity());
  std::remove("Data/StageUnity.dat");
  EXPECT_FALSE(LoadStageUnity());
}

TEST_F(UnityTest, TablesAndAccessByIndex) {
  WriteCharaTable({SmallChara(0), SmallChara(1), SmallChara(2)});
  WriteStageTable(2);
  ASSERT_TRUE(LoadCharaUnity());
  ASSERT_TRUE(LoadStageUnity());
  GameState* gs = GetGameState();
  EXPECT_EQ(gs->CharaCount, 3);
  EXPECT_EQ(gs->SelectableCharaCount, 10);
  EXPECT_EQ(gs->StoryCount, 8);
  EXPECT_EQ(gs->StageCount, 2);
  EXPECT_EQ(gs->SelectableStageCount, 2);
  for (uint8_t i = 0; i < 3; ++i) {
    ASSERT_NE(GetCharaData(i), nullptr);
    EXPECT_EQ(GetCharaData(i)->GetKind(), i);  // the index is the character id
    EXPECT_EQ(std::string(GetCharaData(i)->Name), "C" + std::to_string(i));
  }
  EXPECT_EQ(GetCharaData(3), nullptr);
  EXPECT_EQ(GetCharaData(255), nullptr);
  EXPECT_STREQ(GetStage(1)->MainModelPath, "Model\\Stage\\S1.x");
  EXPECT_EQ(GetStage(2), nullptr);
  EXPECT_EQ(GetStage(255), nullptr);
  EXPECT_FALSE(LoadStageResources(2));
  EXPECT_FALSE(LoadCharaResources(3));
}

TEST_F(UnityTest, AFailedListLeavesNoTable) {
  GameState* gs = GetGameState();
  // A character file that is refused.
  std::vector<sampledata::CharaDesc> charas = {SmallChara(0), SmallChara(1), SmallChara(2)};
  charas[2].MaxLife = 0;
  WriteCharaTable(charas);
  EXPECT_FALSE(LoadCharaUnity());
  EXPECT_EQ(gs->CharaTable, nullptr);
  EXPECT_EQ(gs->CharaCount, 0);
  // A count that runs past the paths.
  WriteCharaTable({SmallChara(0), SmallChara(1)});
  std::string list = vorn_test::ScratchFolder::Read("Data/CharaUnity.dat");
  list[2] = 3;
  ScratchFolder::Write("Data/CharaUnity.dat", list);
  EXPECT_FALSE(LoadCharaUnity());
  EXPECT_EQ(gs->CharaTable, nullptr);
  // A path without its terminator.
  list[2] = 2;
  list.replace(5 + 260, 260, std::string(260, 'x'));
  ScratchFolder::Write("Data/CharaUnity.dat", list);
  EXPECT_FALSE(LoadCharaUnity());
  EXPECT_EQ(gs->CharaCount, 0);
  // A stage file that is missing.
  WriteStageTable(2);
  std::remove("Data/Stage/Stage1.dat");
  EXPECT_FALSE(LoadStageUnity());
  EXPECT_EQ(gs->StageTable, nullptr);
  EXPECT_EQ(gs->StageCount, 0);
}

TEST_F(UnityTest, MissionEntriesFromThePack) {
  sampledata::MissionDesc a;
  a.Title = "First";
  a.Kind = 2;
  a.Texts = {"Break ten", "Anyone", "90 s", "None", "Time left"};
  sampledata::MissionDesc b;
  b.Title = "Second";
  b.Kind = 7;
  b.Texts = {"Reflect", "", "60 s", "Two", "Count"};
  b.Comment = "a comment before the title";
  ASSERT_TRUE(sampledata::WritePack("Data/MissionData.gdp",
                                    {{"Mission\\A.txt", sampledata::WriteMissionText(a)},
                                     {"Mission\\B.txt", sampledata::WriteMissionText(b)}},
                                    &packError_));
  ASSERT_TRUE(GetPackFiles()[kMissionData].Open("Data\\MissionData.gdp"));
  sampledata::MissionUnityDesc list;
  list.Names = {"Mission\\A.txt", "Mission\\B.txt", "Mission\\A.txt"};
  ScratchFolder::Write("Data/MissionUnity.dat", sampledata::WriteMissionUnity(list));
  ASSERT_TRUE(LoadMissionUnity());
  GameState* gs = GetGameState();
  ASSERT_EQ(gs->MissionCount, 3);
  ASSERT_NE(gs->MissionProgressTable, nullptr);
  EXPECT_EQ(gs->MissionProgressTable[2].Rating, 0);
  const MissionEntry& e1 = gs->MissionTable[1];
  EXPECT_STREQ(e1.FileName, "Mission\\B.txt");
  EXPECT_STREQ(e1.Title, "Second");
  EXPECT_EQ(e1.Kind, 7);
  EXPECT_STREQ(e1.Texts[kMissionGoal], "Reflect");
  EXPECT_EQ(e1.Texts[kMissionCharas], nullptr);  // an empty text
  EXPECT_STREQ(e1.Texts[kMissionRating], "Count");
  EXPECT_STREQ(gs->MissionTable[2].Texts[kMissionOpponents], "None");

  // A name the pack lacks stops the list and leaves no table.
  list.Names.push_back("Mission\\Absent.txt");
  ScratchFolder::Write("Data/MissionUnity.dat", sampledata::WriteMissionUnity(list));
  EXPECT_FALSE(LoadMissionUnity());
  EXPECT_EQ(gs->MissionTable, nullptr);
  EXPECT_EQ(gs->MissionProgressTable, nullptr);
  EXPECT_EQ(gs->MissionCount, 0);
}

std::string Wav() {
  sampledata::WavSpec format;
  format.channels = 1;
  format.rate = 22050;
  return sampledata::WriteWav(format, sampledata::Pcm16Bytes(sampledata::ToneSamples(2205, 1, 22050, 440, 0.3)));
}

// Characters 0, 1, 11 and 14 with their resources, each in its own pack: 0 and 1 share a
// skinned part and a sound, 14 has a static part, 0 has remote units on its body, on its
// part and nowhere.
class CharaResourcesTest : public UnityTest {
 protected:
  void SetUp() override {
    UnityTest::SetUp();
    plat::UseMemorySoundOutput(true);
    ASSERT_TRUE(InitSound(nullptr, false, 136));
    std::vector<sampledata::CharaDesc> charas = SeventeenCharas();
    charas[0].Parts = {{"Model\\Chara\\Sword.x", 2, {}, {}, {}, 1}};
    charas[1].Parts = charas[0].Parts;
    charas[14].Parts = {{"Model\\Chara\\Shield.x", 3, {}, {}, {}, 0}};
    charas[0].Sounds.push_back({"Sound\\Shared.wav", 2.0f, {}, 0});
    charas[1].Sounds.push_back({"Sound\\Shared.wav", 2.0f, {}, 0});
    charas[0].RemoteUnits = {{"blade"}, {"atama"}, {"nowhere"}, {""}};
    WriteCharaTable(charas);
    ASSERT_TRUE(LoadCharaUnity());

    const std::string figure = sampledata::WriteXBinary(vorn_test::MeshTestFigure());
    const std::string sword = sampledata::WriteXBinary(
        sampledata::MakeRiggedFigureX({{"hilt", -1, {0, 0, 0}}, {"blade", 0, {0, 1, 0}}}, {{"Swing", 1.0f, 20}}));
    const std::string shield = sampledata::WriteXText(sampledata::MakeBoxX({}));
    std::vector<sampledata::PackSource> chara, ex1, ex2;
    for (int id : {0, 1, 14}) {
      chara.push_back({"Model\\Chara\\C" + std::to_string(id) + ".x", figure});
      chara.push_back({"Sound\\C" + std::to_string(id) + ".wav", Wav()});
    }
    chara.push_back({"Model\\Chara\\Sword.x", sword});
    chara.push_back({"Model\\Chara\\Shield.x", shield});
    chara.push_back({"Sound\\Shared.wav", Wav()});
    ex2.push_back({"Model\\Chara\\C11.x", figure});
    ex2.push_back({"Sound\\C11.wav", Wav()});
    ex1.push_back({"Model\\Chara\\Other.x", figure});
    ASSERT_TRUE(sampledata::WritePack("Data/CharaData.gdp", chara, &packError_)) << packError_;
    ASSERT_TRUE(sampledata::WritePack("Data/ExData01.gdp", ex1, &packError_)) << packError_;
    ASSERT_TRUE(sampledata::WritePack("Data/ExData02.gdp", ex2, &packError_)) << packError_;
    ASSERT_TRUE(GetPackFiles()[kCharaData].Open("Data\\CharaData.gdp"));
    ASSERT_TRUE(GetPackFiles()[kExData01].Open("Data\\ExData01.gdp"));
    ASSERT_TRUE(GetPackFiles()[kExData02].Open("Data\\ExData02.gdp"));
    GameState* gs = GetGameState();
    gs->NextSkinMeshSlot = 2;
    gs->NextMeshSlot = 124;
    gs->NextSoundSlot = 136;
  }
  void TearDown() override {
    UnityTest::TearDown();  // unloads the definitions first
    ReleaseAllSkinMeshes();
    ReleaseAllXMeshes();
    ShutdownSound();
    plat::UseMemorySoundOutput(false);
  }
  vorn_test::MessageBoxCatcher boxes_;
};

TEST_F(CharaResourcesTest, CompanionsFromTheirOwnPacksAndSharedByName) {
  GameState* gs = GetGameState();
  ASSERT_TRUE(LoadCharaResources(11));
  for (uint8_t id = 0; id < 17; ++id)
    EXPECT_EQ(GetCharaData(id)->ResourcesLoaded, (id == 0 || id == 1 || id == 11 || id == 14) ? 1 : 0) << int(id);
  // Four bodies and one shared skinned part; one static part; four own sounds and one shared.
  EXPECT_EQ(gs->NextSkinMeshSlot, 2 + 5);
  EXPECT_EQ(gs->NextMeshSlot, 124 + 1);
  EXPECT_EQ(gs->NextSoundSlot, 136 + 5);
  EXPECT_EQ(GetCharaData(11)->BodyMesh, 2);  // the character itself first
  for (uint8_t id : {0, 1, 11, 14}) {
    CSkinMesh* body = GetCharaData(id)->GetMesh();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(std::string(body->GetPath()), "Model\\Chara\\C" + std::to_string(id) + ".x");
    EXPECT_EQ(body->GetAttachPointCount(), 3u);  // one per hit sphere
  }
  CCharaData* c0 = GetCharaData(0);
  CCharaData* c1 = GetCharaData(1);
  EXPECT_EQ(c0->Parts[0].MeshSlot, c1->Parts[0].MeshSlot);
  EXPECT_EQ(c0->Sounds[1].SoundSlot, c1->Sounds[1].SoundSlot);
  EXPECT_NE(c0->Sounds[0].SoundSlot, c1->Sounds[0].SoundSlot);
  EXPECT_EQ(GetCharaData(14)->Parts[0].MeshSlot, 124);
  EXPECT_NE(GetXMesh(124), nullptr);
  // Remote-unit frames: on the part, on the body, nowhere, none asked.
  CSkinMesh* sword = GetSkinMesh(uint16_t(c0->Parts[0].MeshSlot));
  EXPECT_EQ(c0->RemoteUnitDefs[0].FrameMesh, sword);
  ASSERT_NE(c0->RemoteUnitDefs[0].Frame, nullptr);
  EXPECT_STREQ(c0->RemoteUnitDefs[0].Frame->name, "blade");
  EXPECT_EQ(c0->Parts[0].HasUnitFrames, 1);
  EXPECT_EQ(c0->RemoteUnitDefs[1].FrameMesh, c0->GetMesh());
  EXPECT_EQ(c0->UnitFramesOnBody, 1);
  EXPECT_EQ(c0->RemoteUnitDefs[2].Frame, nullptr);
  EXPECT_EQ(c0->RemoteUnitDefs[3].Frame, nullptr);
  EXPECT_EQ(c1->Parts[0].HasUnitFrames, 0);

  // A second call, and a companion on its own, load nothing.
  ASSERT_TRUE(LoadCharaResources(11));
  ASSERT_TRUE(LoadCharaResources(1));
  EXPECT_EQ(c0->LoadResources(&GetPackFiles()[kCharaData], &gs->NextSkinMeshSlot, &gs->NextMeshSlot,
                              &gs->NextSoundSlot, 0),
            1);
  EXPECT_EQ(gs->NextSkinMeshSlot, 2 + 5);
  EXPECT_EQ(gs->NextMeshSlot, 124 + 1);
  EXPECT_EQ(gs->NextSoundSlot, 136 + 5);

  // Released and loaded again: new slots from the counters.
  GetCharaData(14)->ReleaseResources();
  EXPECT_EQ(GetCharaData(14)->ResourcesLoaded, 0);
  EXPECT_EQ(GetCharaData(14)->GetMesh(), nullptr);
  EXPECT_EQ(GetXMesh(124), nullptr);
  ASSERT_TRUE(LoadCharaResources(14));
  EXPECT_EQ(GetCharaData(14)->BodyMesh, 2 + 5);
}

TEST_F(CharaResourcesTest, AFailedLoadReportsFalse) {
  GameState* gs = GetGameState();
  // Character 5's body is not in its pack.
  EXPECT_FALSE(LoadCharaResources(5));
  EXPECT_EQ(gs->NextSkinMeshSlot, 2);
  EXPECT_EQ(GetCharaData(5)->ResourcesLoaded, 0);
  EXPECT_FALSE(LoadCharaResources(17));
  // A companion that fails makes the whole load fail: 3 and 4 are not in the pack.
  EXPECT_FALSE(LoadCharaResources(3));
}

TEST(MissionEntry, HeaderOfAText) {
  MissionEntry entry{};
  CTextReader reader;
  EXPECT_EQ(ReadMissionEntry(&reader, nullptr), 0);
  const std::string text =
      "// title first\r\n\"Hold on\"\r\n6,\r\n\"Keep your life\" \"Velvet\"\r\n\"120\";\"\"(\"Line one\r\nline two\")\r\n"
      "{ 2, 1, 3, 6; }";
  ASSERT_TRUE(reader.SetText(text.data(), int(text.size())));
  ASSERT_EQ(ReadMissionEntry(&reader, &entry), 1);
  EXPECT_STREQ(entry.Title, "Hold on");
  EXPECT_EQ(entry.Kind, 6);
  EXPECT_STREQ(entry.Texts[kMissionGoal], "Keep your life");
  EXPECT_STREQ(entry.Texts[kMissionCharas], "Velvet");
  EXPECT_STREQ(entry.Texts[kMissionTimeLimit], "120");
  EXPECT_EQ(entry.Texts[kMissionOpponents], nullptr);
  EXPECT_STREQ(entry.Texts[kMissionRating], "Line one\nline two");
  // Read again into the same entry: the old texts are freed (the leak checker sees it).
  ASSERT_TRUE(reader.SetText(text.data(), int(text.size())));
  ASSERT_EQ(ReadMissionEntry(&reader, &entry), 1);
  FreeMissionEntry(&entry);
  EXPECT_EQ(entry.Title, nullptr);
  EXPECT_EQ(entry.Texts[kMissionRating], nullptr);
}

TEST(VoiceVolume, FromTheSettingAndTheWindow) {
  struct Case {
    int32_t voice;
    int32_t keepRunning;
    uint8_t active;
    int expected;
  };
  const Case cases[] = {
      {-10000, 0, 1, -10000}, {-3000, 0, 1, -1500}, {-3001, 0, 1, -1500}, {0, 0, 0, 0},
      {-3000, 1, 0, -10000},  {-3000, 1, 1, -1500}, {-10000, 1, 1, -10000},
  };
  GameSettings saved = *GetSettings();
  uint8_t active = g_App.IsActive();
  for (const Case& c : cases) {
    GetSettings()->VoiceVolume = c.voice;
    GetSettings()->KeepRunning = c.keepRunning;
    g_App.SetActive(c.active);
    EXPECT_EQ(GetVoiceVolume(), c.expected) << c.voice << " " << c.keepRunning << " " << int(c.active);
  }
  *GetSettings() = saved;
  g_App.SetActive(active);
}

TEST(CharaPacks, PackAndCompanionTables) {
  for (uint8_t id = 0; id < 20; ++id) {
    int expected = (id == 5 || id == 6 || id == 7 || id == 15) ? kExData01
                   : (id == 11 || id == 12 || id == 13 || id == 16) ? kExData02
                                                                    : kCharaData;
    EXPECT_EQ(GetCharaPackId(id), expected) << int(id);
  }
  for (uint8_t id = 0; id < 12; ++id) {
    int expected = (id == 4 || id == 5 || id == 10) ? kExData01 : (id == 7 || id == 8) ? kExData02 : 3;
    EXPECT_EQ(GetStagePackId(id), expected) << int(id);
  }
  const std::vector<std::vector<uint8_t>> companions = {{}, {14}, {}, {4}, {3},  {},   {},   {15}, {},
                                                        {}, {},   {0, 1, 14}, {}, {16}, {1}, {7}, {13}};
  for (uint8_t id = 0; id < companions.size(); ++id) {
    const uint8_t* list = nullptr;
    int n = GetCharaCompanions(id, &list);
    EXPECT_EQ(std::vector<uint8_t>(list, list + n), companions[id]) << int(id);
  }
}

}  // namespace
