// The story battle's end test and winner on real fighters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "game/fighter/chara.h"
#include "game/fighter/support/fighter_fixture.h"
#include "game/solo/story_scene.h"

namespace {

using fightertest::FighterTest;

class StoryBattleTest : public FighterTest {
 protected:
  void SetUp() override {
    FighterTest::SetUp();
    FreeStoryData(&g_StoryData);
    g_StoryScene = StoryScene();
  }
  void TearDown() override {
    FreeStoryData(&g_StoryData);
    g_StoryScene = StoryScene();
    FighterTest::TearDown();
  }
  // One stage with fighters on the given teams (all in the cast, all fighting).
  StoryStage& Stage(std::initializer_list<uint8_t> teams, uint8_t stockMode, uint8_t target) {
    g_StoryData.StageCount = 1;
    g_StoryData.Stages = static_cast<StoryStage*>(std::calloc(1, sizeof(StoryStage)));
    StoryStage& st = g_StoryData.Stages[0];
    st.castCount = st.fighterCount = uint8_t(teams.size());
    st.stockMode = stockMode;
    st.targetIndex = target;
    int i = 0;
    for (uint8_t t : teams) {
      g_StoryScene.Charas[i] = NewFighter(uint8_t(i), t);
      ++st.TeamMembers[t];
      st.TeamStocksLeft[t] = 2;
      ++i;
    }
    return st;
  }
  static void Down(int i) { g_StoryScene.Charas[i]->GetStatus()->Life = 0.0f; }
};

TEST_F(StoryBattleTest, StockBattleLooksAtAllFourTeams) {
  StoryStage& st = Stage({0, 2}, 1, 0);
  EXPECT_FALSE(IsStoryBattleOver(60.0f));
  EXPECT_EQ(GetStoryWinner(), kNoStoryWinner);
  EXPECT_TRUE(IsStoryBattleOver(0.0f));
  st.TeamStocksLeft[2] = 0;
  EXPECT_TRUE(IsStoryBattleOver(60.0f));
  EXPECT_EQ(GetStoryWinner(), 0);
}

// A stock battle's teams are made of its fighters: a cast member past the fighters who only
// acts, alone on team 2, is no team that keeps the battle going once team 1's stocks are gone.
TEST_F(StoryBattleTest, AStockBattleCountsFightersNotABystanderOnATeamOfItsOwn) {
  StoryStage& st = Stage({0, 1}, 1, 0);
  st.teamStocks = 2;
  st.castCount = 3;
  st.Cast = static_cast<StageCharaEntry*>(std::calloc(3, sizeof(StageCharaEntry)));
  st.Cast[1].Team = 1;
  st.Cast[2].Team = 2;
  g_StoryScene.Charas[2] = NewFighter(2, 2);
  ResetStoryTeams(&st);
  EXPECT_EQ(st.TeamMembers[0], 1);
  EXPECT_EQ(st.TeamMembers[1], 1);
  EXPECT_EQ(st.TeamMembers[2], 0) << "the bystander is no member";
  EXPECT_EQ(st.TeamStocksLeft[1], 2);
  EXPECT_FALSE(IsStoryBattleOver(60.0f));
  st.TeamStocksLeft[1] = 0;
  EXPECT_TRUE(IsStoryBattleOver(60.0f));
  EXPECT_EQ(GetStoryWinner(), 0);
}

TEST_F(StoryBattleTest, TargetBattleEndsOnTheTargetOnly) {
  Stage({0, 1, 1}, 0, 2);
  Down(1);  // every other opponent down: the target still stands
  EXPECT_FALSE(IsStoryBattleOver(60.0f));
  EXPECT_EQ(GetStoryWinner(), 1);
  // Time out with the target standing: the target's team wins, a loss.
  EXPECT_TRUE(IsStoryBattleOver(0.0f));
  EXPECT_EQ(GetStoryWinner(), 1);
  Down(2);
  EXPECT_TRUE(IsStoryBattleOver(60.0f));
  EXPECT_EQ(GetStoryWinner(), 0);
}

TEST_F(StoryBattleTest, TargetBattleEndsWhenThePlayersTeamFalls) {
  Stage({0, 1, 1}, 0, 2);
  Down(0);
  EXPECT_TRUE(IsStoryBattleOver(60.0f));
  EXPECT_EQ(GetStoryWinner(), 1);
}

TEST_F(StoryBattleTest, WaitingOpponentsKeepAKnockoutBattleGoing) {
  StoryStage& st = Stage({0, 1, 1, 1}, 0, 0);
  st.onFieldCount = 2;
  for (int i = 2; i < 4; ++i) g_StoryScene.Charas[i]->SetOnField(0);
  Down(1);
  EXPECT_FALSE(IsStoryBattleOver(60.0f));
  Down(2);
  g_StoryScene.Charas[3]->GetStatus()->ActionState = kActionOut;
  EXPECT_TRUE(IsStoryBattleOver(60.0f));
  EXPECT_EQ(GetStoryWinner(), 0);
}

// When the intro's fade-in ends: on the last stage chara 0 says voice 1 and each fighter with
// an intro entry 94 plays it; elsewhere voice 0 and entry 93. Only chara 0 speaks, and a
// fighter without the entry keeps its animation.
TEST_F(StoryBattleTest, TheIntroPlaysEntry94AndVoice1OnTheLastStageOnly) {
  sampledata::SampleFighterOptions plain;
  plain.name = "Plain";
  plain.introMotions = false;
  CCharaData* noIntro = LoadDefinition(plain, "Data\\Chara\\Plain.chr");
  ASSERT_NE(noIntro, nullptr);
  for (bool last : {false, true}) {
    SCOPED_TRACE(last ? "last stage" : "earlier stage");
    TearDown();
    SetUp();
    Stage({0, 1, 1}, 0, 0);
    if (!last) {
      // A second, empty stage after the running one.
      g_StoryData.Stages = static_cast<StoryStage*>(std::realloc(g_StoryData.Stages, 2 * sizeof(StoryStage)));
      std::memset(&g_StoryData.Stages[1], 0, sizeof(StoryStage));
      g_StoryData.StageCount = 2;
    }
    g_StoryScene.Charas[2] = NewFighter(2, 1, noIntro);
    CChara* lead = g_StoryScene.Charas[0];
    CChara* other = g_StoryScene.Charas[1];
    ASSERT_NE(lead->Motion[93], 0);
    ASSERT_NE(lead->Motion[94], 0);
    const uint8_t before = g_StoryScene.Charas[2]->Animation;
    g_StoryScene.State = kStoryBattleIntro;
    g_StoryScene.SubState = 0;
    g_StoryScene.FadeAlpha = 0;
    Frame();
    UpdateStoryBattleIntro();
    ASSERT_EQ(g_StoryScene.SubState, 1);
    EXPECT_EQ(lead->Animation, lead->Motion[last ? 94 : 93]);
    EXPECT_EQ(other->Animation, other->Motion[last ? 94 : 93]);
    EXPECT_EQ(g_StoryScene.Charas[2]->Animation, before);
    EXPECT_EQ(lead->GetStatus()->VoiceSound, lead->Sounds[last ? 1 : 0].SoundSlot);
    EXPECT_EQ(other->GetStatus()->VoiceSound, -1) << "only chara 0 speaks";
  }
  TearDown();  // the fighters go before the definition they copied
  SetUp();
  noIntro->Unload();
  delete noIntro;
}

}  // namespace
