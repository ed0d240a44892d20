// The survival scene as a player goes through it, headless on the whole game and the sample
// data: a character chosen with a costume button, stage 0 won (the test knocks the opponent
// out), its life carried into stage 1, stage 1 lost at the time limit with both teams
// standing, the result, and the best saved; a run quit from the pause leaves the settings
// file as it was, and a shorter run never lowers the best. The tests run in order on one
// game: the best builds up from one test to the next.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/task.h"
#include "game/fighter/chara.h"
#include "game/settings/settings.h"
#include "game/shell/scene.h"
#include "game/solo/survival_scene.h"
#include "game/versus/scene/versus_world.h"
#include "platform/audio/audio.h"

namespace {

using versustest::VersusWorld;

// Frames until `done`, with the memory sound output mixed alongside: it plays only as far as
// it is mixed, so a voice the select screen waits for ends.
template <class F>
bool MixedFramesUntil(F done, int maxFrames) {
  static std::vector<int16_t> mix;
  const uint32_t frames = plat::kSoundOutputRate * 17 / 1000;
  mix.resize(size_t(frames) * 2);
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    plat::MixSoundToMemory(mix.data(), frames);
    VersusWorld::Frame();
  }
  return done();
}

std::string ReadFile(const char* path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

uint32_t FileBest() {
  const std::string bytes = ReadFile("Data/GameConfig.dat");
  GameSettings settings;
  GameState state{};
  ParseGameConfig(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &settings, &state);
  ReleaseAddressRules(&state);
  return state.SurvivalBest;
}

class SurvivalFlowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    started_ = world_.Start(kSceneTitle, &error);
    if (!started_) ADD_FAILURE() << error;
  }
  static void TearDownTestSuite() { world_.Stop(); }
  void SetUp() override {
    ASSERT_TRUE(started_);
    // Whatever runs ends (its destroy runs), then the survival scene starts.
    for (TaskNode* t = g_TaskHead->next; t && t->next; t = t->next) t->state = kTaskRemove;
    VersusWorld::Frame();
    ASSERT_EQ(VersusWorld::TaskCount(), 0);
    ChangeScene(kSceneSurvival);
    VersusWorld::Frame();
    ASSERT_EQ(VersusWorld::TaskCount(), 1);
  }

  // From the select screen: one character to the side, costume button 2, on through the
  // load and the intro (skipped by a key) to the battle.
  static void ChooseAndFight() {
    ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_SurvivalSubState == kSurvivalChoosing; }, 200));
    VersusWorld::Press(SDL_SCANCODE_LEFT);
    ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_SurvivalScene.Slide == kSlideSettleNext; }, 60));
    VersusWorld::Release(SDL_SCANCODE_LEFT);
    ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_SurvivalScene.Slide == kSlideIdle; }, 60));
    EXPECT_EQ(g_SurvivalScene.Cursor, 1u) << "left asks for the next character";
    const uint8_t id = GetGameState()->CharaList[1];
    VersusWorld::Tap(SDL_SCANCODE_X);
    EXPECT_EQ(g_SurvivalSetup.Slots[0].CharaChoice, id);
    EXPECT_EQ(g_SurvivalSetup.Slots[0].Colour, 1) << "button 2 gives costume 1";
    ReachBattle();
  }
  static void ReachBattle() {
    ASSERT_TRUE(MixedFramesUntil(
        [] { return g_SurvivalState == kSurvivalIntro && g_SurvivalSubState == 1; }, 600))
        << "state " << int(g_SurvivalState) << " sub-state " << int(g_SurvivalSubState) << " scene " << int(g_SceneId);
    VersusWorld::Tap(SDL_SCANCODE_Z);
    ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_SurvivalState == kSurvivalBattle; }, 400));
  }
  // Frames until the battle is over, with `end` done to the fighters before each.
  template <class F>
  static bool EndStage(F end) {
    for (int i = 0; i < 200 && g_SurvivalState == kSurvivalBattle; ++i) {
      end();
      VersusWorld::Frame();
    }
    return g_SurvivalState == kSurvivalStageEnd;
  }

  static inline VersusWorld world_;
  static inline bool started_ = false;
};

TEST_F(SurvivalFlowTest, StageZeroWonStageOneLostAtTheTimeLimitSavesBestOne) {
  GetGameState()->SurvivalBest = 0;
  ChooseAndFight();
  CChara* player = g_SurvivalCharas[0];
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(SurvivalFighterCount(), 2);
  EXPECT_EQ(player->GetStatus()->Life, float(player->MaxLife)) << "a run starts with full life";
  EXPECT_EQ(g_SurvivalScene.TimeLimit, 200.0f);
  // The opponents take the stage's damage level (stage 0: level 1, three times the damage);
  // the player always the normal one.
  EXPECT_EQ(g_SurvivalCharas[1]->GetStatus()->DamageTakenRate, 3.0f);
  EXPECT_EQ(player->GetStatus()->DamageTakenRate, 1.0f);

  // Stage 0: the opponent falls with 300 life left to the player, who defeated one and took
  // 100 damage.
  ASSERT_TRUE(EndStage([] {
    g_SurvivalCharas[0]->GetStatus()->Life = 300.0f;
    g_SurvivalCharas[0]->GetBattleStats()->KnockOuts = 1;
    g_SurvivalCharas[0]->GetBattleStats()->DamageTaken = 100;
    g_SurvivalCharas[1]->GetStatus()->Life = 0.0f;
  }));
  EXPECT_EQ(GetSurvivalWinner(), 0);
  const float timeLeft = g_SurvivalScene.TimeLeft;
  // The stage end opens the menu already carrying out continue: no key is needed.
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_SurvivalState == kSurvivalLoading; }, 700));
  EXPECT_EQ(g_SurvivalScene.StagesCleared, 1u);
  EXPECT_EQ(g_SurvivalScene.CarriedLife, int16_t(300.0f + timeLeft));
  EXPECT_GT(g_SurvivalScene.Totals.BattleTime, 0.0f);
  ASSERT_NO_FATAL_FAILURE(ReachBattle());
  EXPECT_EQ(g_SurvivalCharas[0]->GetStatus()->Life, float(g_SurvivalScene.CarriedLife));

  // Stage 1: the time runs out with both standing: lost, after two more defeated and 50 more
  // damage. The totals add each stage's counts.
  ASSERT_TRUE(EndStage([] {
    g_SurvivalCharas[0]->GetBattleStats()->KnockOuts = 2;
    g_SurvivalCharas[0]->GetBattleStats()->DamageTaken = 50;
    g_SurvivalScene.TimeLeft = 0.001f;
  }));
  EXPECT_EQ(GetSurvivalWinner(), 4);
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_SurvivalState == kSurvivalResult; }, 700));
  EXPECT_EQ(g_SurvivalScene.Totals.Stats.KnockOuts, 3u);
  EXPECT_EQ(g_SurvivalScene.Totals.Stats.DamageTaken, 150u) << "damage received, added up";
  EXPECT_EQ(g_SurvivalScene.StagesCleared, 1u);
  EXPECT_EQ(FileBest(), 0u) << "nothing saved before the result closes";
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_SurvivalSubState == 1; }, 100));
  VersusWorld::Tap(SDL_SCANCODE_Z);
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_SceneId == kSceneTitle; }, 400));
  EXPECT_EQ(GetGameState()->SurvivalBest, 1u);
  EXPECT_EQ(FileBest(), 1u);
}

TEST_F(SurvivalFlowTest, AShorterRunKeepsTheBest) {
  ASSERT_EQ(GetGameState()->SurvivalBest, 1u);
  ChooseAndFight();
  ASSERT_TRUE(EndStage([] { g_SurvivalCharas[0]->GetStatus()->Life = 0.0f; }));
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_SurvivalState == kSurvivalResult; }, 700));
  EXPECT_EQ(g_SurvivalScene.StagesCleared, 0u);
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_SurvivalSubState == 1; }, 100));
  VersusWorld::Tap(SDL_SCANCODE_Z);
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_SceneId == kSceneTitle; }, 400));
  EXPECT_EQ(GetGameState()->SurvivalBest, 1u);
  EXPECT_EQ(FileBest(), 1u);
}

TEST_F(SurvivalFlowTest, QuitFromThePauseLeavesTheFile) {
  const std::string before = ReadFile("Data/GameConfig.dat");
  ChooseAndFight();
  VersusWorld::Tap(SDL_SCANCODE_RETURN);
  ASSERT_EQ(g_SurvivalScene.MenuOpen, 1u) << "button 10 pauses";
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_SurvivalScene.Timer > kSoloMenuOpenMs; }, 30));
  VersusWorld::Tap(SDL_SCANCODE_DOWN);  // quit
  VersusWorld::Tap(SDL_SCANCODE_Z);
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_SurvivalScene.Timer > kSoloConfirmOpenMs; }, 60));
  VersusWorld::Tap(SDL_SCANCODE_Z);  // yes
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_SceneId == kSceneTitle; }, 200));
  EXPECT_EQ(ReadFile("Data/GameConfig.dat"), before);
  EXPECT_EQ(GetGameState()->SurvivalBest, 1u);
}

}  // namespace
