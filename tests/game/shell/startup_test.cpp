// The start-up's pieces on the engine's device (offscreen): the shader decision, the reset
// of battle resources, the shot list's shared buffers and the scene switch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/graphics.h"
#include "engine/pack.h"
#include "engine/renderstate.h"
#include "engine/shaders.h"
#include "engine/task.h"
#include "game/battle/shot.h"
#include "game/settings/settings.h"
#include "game/shell/frameloop.h"
#include "game/shell/load_report.h"
#include "game/shell/loader.h"
#include "game/shell/scene.h"
#include "game/shell/startup.h"
#include "game/shell/unity.h"
#include "game/versus/text_input.h"
#include "platform/gfx/gfx.h"
#include "platform/os/os.h"
#include "platform/os/window.h"
#include "game/shell/minimal_game_data.h"
#include "support/core_scratch.h"

namespace {

namespace gfx = plat::gfx;

class StartupTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Set before the window is made, so the video layer picks the offscreen driver; the 1
    // overwrites any value already in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(g_App.CreateMainWindow(nullptr, "start-up test", 640, 480, 101, MainWndProc));
    ASSERT_TRUE(InitGraphics(&g_App, 0, 0, 0));
  }
  static void TearDownTestSuite() {
    ReleaseAllShaders();
    ShutdownGraphics();
    plat::DestroyMainWindow();
  }
  void SetUp() override {
    // The override goes back to 0, 0 on both sides of each test, so the versions the shader test
    // forces do not carry into the next test.
    gfx::SetShaderVersionOverride(0, 0);
    ASSERT_TRUE(scratch_.ok());
  }
  void TearDown() override {
    gfx::SetShaderVersionOverride(0, 0);
    // Every pack is closed after each test, because each test opens the packs written into its own
    // data.
    for (int i = 0; i < kPackFileCount; ++i) GetPackFiles()[i].Close();
  }
  vorn_test::ScratchFolder scratch_;
};

TEST_F(StartupTest, ShaderVersionsDecideSkinningShaderLevelAndBoundary) {
  ASSERT_TRUE(vorn_test::WriteMinimalGameData("."));
  ASSERT_TRUE(OpenPackFiles());
  struct Case {
    uint32_t vs, ps;  // major * 10 + minor
    uint32_t skinning;
    uint8_t level;
    int32_t boundary;  // after InitShaders, from 1
  } cases[] = {
      {20, 20, 4, kShaderLevelFull, 1},
      {30, 30, 4, kShaderLevelFull, 1},
      {11, 11, 4, kShaderLevelReduced, 0},
      {20, 11, 4, kShaderLevelReduced, 0},
      {11, 10, 2, kShaderLevelNone, 0},
      {0, 0, 2, kShaderLevelNone, 0},
  };
  // Both versions at 2.0 or above give skinning method 4 and the full level. A 1.1 shader on
  // either side gives the reduced level; {20, 11} is reduced only because the pixel shader is 1.1.
  // Below that the level is none and the method is 2.
  for (const Case& c : cases) {
    // The packed numbers split back into major and minor, so 20 becomes 2 and 0, and 11 becomes 1
    // and 1.
    gfx::SetShaderVersionOverride(gfx::VertexShaderVersion(c.vs / 10, c.vs % 10),
                                  gfx::PixelShaderVersion(c.ps / 10, c.ps % 10));
    GetSettings()->BoundaryDisplay = 1;
    g_SkinningMethod = 0;
    ASSERT_TRUE(InitShaders()) << c.vs << "/" << c.ps;
    EXPECT_EQ(g_SkinningMethod, c.skinning) << c.vs << "/" << c.ps;
    EXPECT_EQ(GetShaderLevel(), c.level) << c.vs << "/" << c.ps;
    EXPECT_EQ(GetSettings()->BoundaryDisplay, c.boundary) << c.vs << "/" << c.ps;
    EXPECT_NE(GetShader(0), nullptr);
    EXPECT_NE(GetBuiltinShader(0), nullptr);
    EXPECT_EQ(g_SkinShader, 0);
  }
}

TEST_F(StartupTest, ABrokenEffectFileFailsTheShaders) {
  const std::string broken = "technique Version_20 { this is not an effect";
  // The broken text is passed as the effect file's contents, so only the effect compile can fail
  // here.
  ASSERT_TRUE(vorn_test::WriteMinimalGameData(".", &broken));
  ASSERT_TRUE(OpenPackFiles());
  EXPECT_FALSE(InitShaders());
}

TEST_F(StartupTest, AMissingPackStopsOpeningAtIt) {
  ASSERT_TRUE(vorn_test::WriteMinimalGameData(".", nullptr, kPackExData02));
  EXPECT_FALSE(OpenPackFiles());
  EXPECT_EQ(GetPackFiles()[kPackLoading].GetEntryCount(), 0u);  // opened, empty
  EXPECT_STREQ(GetPackFiles()[kPackLoading].GetPath(), "Data\\Loading.gdp");
}

// A pack that does not open is named with what was wrong with it: missing, or cut short of
// its own directory. The start-up failure box and the standard error carry the same text.
TEST_F(StartupTest, APackThatDoesNotOpenIsNamedWithWhatWasWrong) {
  struct Row {
    const char* name;
    int skip;             // pack left out, or -1
    const char* cut;      // POSIX path cut to 1000 bytes, or null
    const char* told;
  } rows[] = {
      {"missing story pack", kPackStoryData, nullptr, "Data\\StoryData.gdp：找不到文件"},
      {"missing last pack", kPackExData02, nullptr, "Data\\ExData02.gdp：找不到文件"},
      {"cut game pack", -1, "Data/GameData.gdp", "Data\\GameData.gdp：文件不完整"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Packs left by the previous row are removed, so each row sees only its own missing or cut
    // file.
    std::filesystem::remove_all("Data");
    ASSERT_TRUE(vorn_test::WriteMinimalGameData(".", nullptr, r.skip));
    if (r.cut) {
      // Entries that make the directory larger than the cut file.
      std::vector<sampledata::PackSource> many;
      for (int i = 0; i < 8; ++i) many.push_back({"Entry" + std::to_string(i), std::string(300, 'x')});
      std::string error;
      ASSERT_TRUE(sampledata::WritePack(r.cut, many, &error)) << error;
      std::filesystem::resize_file(r.cut, 1000);
    }
    ClearLoadFailures();
    EXPECT_FALSE(OpenPackFiles());
    const std::string notes = GetLoadFailures();
    // An rfind from position 0 that returns 0 means the failure notes begin with the expected
    // text.
    EXPECT_EQ(notes.rfind(r.told, 0), 0u) << notes;

    // Static, so the hook's lambda can reach it without a capture.
    static std::vector<std::string> boxes;
    boxes.clear();
    plat::SetMessageBoxHook([](const char* text, const char*) { boxes.push_back(text); });
    testing::internal::CaptureStderr();
    ShowLoadFailures("进程无法启动游戏");
    const std::string console = testing::internal::GetCapturedStderr();
    plat::SetMessageBoxHook(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("进程无法启动游戏\n\n", 0), 0u);
    EXPECT_NE(boxes[0].find(r.told), std::string::npos) << boxes[0];
    // The box receives the text as written, while the standard error is matched against its UTF-8
    // conversion.
    EXPECT_NE(console.find(plat::Cp936ToUtf8(r.told)), std::string::npos) << console;
    // Showing the failures also empties the list.
    EXPECT_EQ(GetLoadFailures(), "");
  }
}

// A character file that does not load names itself and the list that named it.
TEST_F(StartupTest, ABrokenCharacterFileIsNamed) {
  std::filesystem::create_directories("Data/Chara");
  std::string list = std::string("\x03\x01\x01\x01\x01", 5);  // version 259, one character
  std::string path = "Data\\Chara\\Chara00.dat";
  // The character's path is padded with NULs to a fixed 260-byte field after the list header.
  path.resize(260, '\0');
  ASSERT_TRUE(vorn_test::ScratchFolder::Write("Data/CharaUnity.dat", list + path));
  ASSERT_TRUE(vorn_test::ScratchFolder::Write("Data/Chara/Chara00.dat", std::string(40, '\x07')));
  ClearLoadFailures();
  EXPECT_FALSE(LoadCharaUnity());
  EXPECT_EQ(GetLoadFailures(),
            "Data\\Chara\\Chara00.dat：文件不完整或已损坏（40 字节），无法载入\n"
            "Data\\CharaUnity.dat：其中的第 1 个角色无法载入\n");
  // A second run with the file gone checks that a missing file is told apart from a short one.
  std::filesystem::remove("Data/Chara/Chara00.dat");
  ClearLoadFailures();
  EXPECT_FALSE(LoadCharaUnity());
  EXPECT_EQ(GetLoadFailures().rfind("Data\\Chara\\Chara00.dat：找不到文件\n", 0), 0u);
  ClearLoadFailures();
}

TEST_F(StartupTest, ResetBattleResourcesSetsTheCountersBack) {
  GameState* gs = GetGameState();
  gs->NextTextureSlot = 150;
  gs->NextMeshSlot = 130;
  gs->NextSkinMeshSlot = 7;
  gs->NextEffectSlot = 400;
  gs->NextSoundSlot = 140;
  ASSERT_TRUE(g_TextInput.Init(kTextInputCapacity));
  // One typed character shows that the reset also empties the text input.
  g_TextInput.TypeChar('a');
  EXPECT_EQ(ResetBattleResources(), 2);
  EXPECT_EQ(gs->NextTextureSlot, 141);
  EXPECT_EQ(gs->NextMeshSlot, 124);
  EXPECT_EQ(gs->NextSkinMeshSlot, 2);
  EXPECT_EQ(gs->NextEffectSlot, 369);
  EXPECT_EQ(gs->NextSoundSlot, 136);
  EXPECT_STREQ(g_TextInput.GetText(), "");
  g_TextInput.Release();
}

TEST_F(StartupTest, ShotListStartsEmptyWithItsSharedBuffers) {
  ASSERT_TRUE(InitShots());
  EXPECT_EQ(g_ShotListHead->GetNext(), g_ShotListTail);
  EXPECT_EQ(g_ShotListTail->GetPrev(), g_ShotListHead);
  EXPECT_EQ(g_ShotListHead->GetPrev(), nullptr);
  EXPECT_EQ(g_ShotListTail->GetNext(), nullptr);
  EXPECT_EQ(g_NextShotSerial, 0);

  EXPECT_EQ(gfx::VertexBufferSize(GetShotTraceVertices()), 1600u);
  // 912 bytes of 16-bit indices make 456 indices, which is 19 ring pairs × 2 quads × 12. The
  // ribbon's 456 bytes make 228 indices, which is 19 × 1 × 12.
  EXPECT_EQ(gfx::IndexBufferSize(GetShotTraceIndices()), 912u);
  EXPECT_EQ(gfx::VertexBufferSize(GetRibbonVertices()), 960u);
  EXPECT_EQ(gfx::IndexBufferSize(GetRibbonIndices()), 456u);

  // Trace: ring pair k, corners from 4k + j (j = 0, 2); ribbon: corners from 2k.
  struct Check {
    gfx::IndexBuffer* buffer;
    uint32_t count, step;
  } checks[] = {{GetShotTraceIndices(), 456, 4}, {GetRibbonIndices(), 228, 2}};
  for (const Check& c : checks) {
    const uint16_t* idx = static_cast<const uint16_t*>(gfx::LockIndexBuffer(c.buffer, 0, 0, gfx::kLockReadOnly));
    ASSERT_NE(idx, nullptr);
    std::vector<uint16_t> got(idx, idx + c.count);
    gfx::UnlockIndexBuffer(c.buffer);
    std::vector<uint16_t> want;
    for (uint16_t k = 0; k < 19; ++k) {
      for (uint16_t j = 0; j < c.step; j += 2) {
        // The next ring's corners are one step further on.
        uint16_t a = uint16_t(c.step * k + j), b = uint16_t(a + 1), cc = uint16_t(a + c.step), d = uint16_t(cc + 1);
        // Twelve indices per quad: the triangles (a, cc, b) and (cc, d, b), then the same two
        // triangles with the opposite winding, so each quad is drawn from both sides.
        for (uint16_t v : {a, cc, b, cc, d, b, a, b, cc, cc, b, d}) want.push_back(v);
      }
    }
    EXPECT_EQ(got, want);
  }

  // h is 1/√2, so each diagonal is a unit vector in the xy plane.
  const float h = 0.70710678f;
  const CVector3 want[4] = {{h, h, 0}, {-h, -h, 0}, {-h, h, 0}, {h, -h, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(GetShotDiagonals()[i].x, want[i].x, 1e-6f) << i;
    EXPECT_NEAR(GetShotDiagonals()[i].y, want[i].y, 1e-6f) << i;
    EXPECT_EQ(GetShotDiagonals()[i].z, 0.0f) << i;
  }

  // Releasing the shots sets the list ends and the buffer getters back to null.
  ReleaseShots();
  EXPECT_EQ(g_ShotListHead, nullptr);
  EXPECT_EQ(g_ShotListTail, nullptr);
  EXPECT_EQ(GetShotTraceVertices(), nullptr);
  EXPECT_EQ(GetRibbonIndices(), nullptr);
}

// Counts the nodes after g_TaskHead, leaving out the last node, the one with no next.
int CountTasks() {
  int n = 0;
  for (TaskNode* t = g_TaskHead->next; t && t->next; t = t->next) ++n;
  return n;
}

TEST_F(StartupTest, SceneSwitchRecordsTheIdAfterTheStart) {
  // The task list starts empty, so the counts below are only the scene's own tasks.
  InitTaskList();
  g_SceneId = kSceneTitle;
  ChangeScene(kSceneSurvival);
  EXPECT_EQ(g_SceneId, kSceneSurvival);
  // Switching to a scene in the table starts exactly one task.
  EXPECT_EQ(CountTasks(), 1);

  // An id past the table starts nothing, yet is recorded.
  ChangeScene(7);
  EXPECT_EQ(g_SceneId, 7);
  EXPECT_EQ(CountTasks(), 1);
  // The tasks are cleared and the scene id is put back, so other tests see the title scene with no
  // tasks.
  ClearTasks();
  g_SceneId = kSceneTitle;
}

}  // namespace
