// The event runner over a stage's part of the command list, on real fighters of the fighter
// fixture and scripts read by the story reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/textreader.h"
#include "game/fighter/support/fighter_fixture.h"
#include "game/fighter/chara.h"
#include "game/solo/story_scene.h"
#include "services/input.h"

namespace {

using fightertest::FighterTest;

class StoryEventsTest : public FighterTest {
 protected:
  void SetUp() override {
    FighterTest::SetUp();
    FreeStoryData(&g_StoryData);
    g_StoryScene = StoryScene();
    g_PlayerInputs[0].pressed = 0;
  }
  void TearDown() override {
    FreeStoryData(&g_StoryData);
    g_StoryScene = StoryScene();
    FighterTest::TearDown();
  }

  // Stages whose scripts are the texts given, one after the other in the one list; the
  // first stage runs, with two cast entries on fighters, in `state`, sub-state 1.
  void Load(std::initializer_list<std::string> scripts, uint8_t state = kStoryEventsBefore) {
    g_StoryData.StageCount = uint8_t(scripts.size());
    g_StoryData.Stages = static_cast<StoryStage*>(std::calloc(scripts.size(), sizeof(StoryStage)));
    int i = 0;
    for (const std::string& text : scripts) {
      StoryStage& st = g_StoryData.Stages[i++];
      st.castCount = 2;
      st.fighterCount = 2;
      st.Cast = static_cast<StageCharaEntry*>(std::calloc(2, sizeof(StageCharaEntry)));
      st.FirstCommand = uint16_t(g_StoryData.CommandCount);
      // The reader leaves the last byte of an entry unread.
      const std::string entry = text + "\n";
      CTextReader reader;
      reader.SetText(entry.data(), int(entry.size()));
      ASSERT_TRUE(ReadStoryScript(&reader, &g_StoryData));
      st.CommandEnd = uint16_t(g_StoryData.CommandCount);
    }
    for (int c = 0; c < 2; ++c) g_StoryScene.Charas[c] = NewFighter(uint8_t(c), uint8_t(c));
    g_StoryData.CurrentStage = 0;
    EnterStoryStageCommands();
    g_StoryScene.State = state;
    g_StoryScene.SubState = kEventsRun;
  }

  static void Step(uint32_t ms = 17, uint16_t pressed = 0) {
    Frame(ms);
    g_PlayerInputs[0].pressed = pressed;
    StepStoryEvents();
    g_PlayerInputs[0].pressed = 0;
  }
  static int Index() { return g_StoryData.NextCommand - CurrentStoryStage()->FirstCommand; }
  // Frames until the cursor leaves command `index` (at most `limit`).
  static int FramesOf(int index, uint32_t ms = 17, int limit = 1000) {
    int frames = 0;
    while (Index() == index && frames < limit) {
      Step(ms);
      ++frames;
    }
    return frames;
  }
};

TEST_F(StoryEventsTest, ImmediateCommandsTakeOneFrameEach) {
  Load({"PlayVoice(0, 0) ChangeFace(0, 1, 2, 3) PlaySE(0, 1) StartQuake(0.5) EndFilter "
        "ChangeAnimation(1, 3) FilterSepia BattleStart"});
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(Index(), i);
    Step();
  }
  EXPECT_EQ(Index(), 7);
  EXPECT_EQ(CurrentStoryCommand()->Type, uint32_t(kStoryBattleStart));
  EXPECT_EQ(g_StoryScene.FilterMode, 1);
  const CharaStatus* face = g_StoryScene.Charas[0]->GetStatus();
  EXPECT_EQ(face->VariantChoice[1], 1);
  EXPECT_EQ(face->VariantChoice[2], 2);
  EXPECT_EQ(face->VariantChoice[5], 3);
  Step();
  EXPECT_EQ(g_StoryScene.SubState, kEventsRules);
}

TEST_F(StoryEventsTest, ColourFadesRunAtTheirRatesAndKeepTheColour) {
  Load({"ColorOut(2, 10, 20, 30) ColorIn(0.5) ColorIn(1) BattleStart"});
  // 17 ms frames: rate 2 passes 1 on frame 30 (0.51 s), rate 0.5 passes 0 on frame 118.
  EXPECT_EQ(FramesOf(0), 30);
  EXPECT_EQ(g_StoryScene.ColorLevel, 1.0f);
  EXPECT_EQ(FramesOf(1), 118);
  EXPECT_EQ(g_StoryScene.ColorLevel, 0.0f);
  EXPECT_EQ(g_StoryScene.Red, 10);
  EXPECT_EQ(g_StoryScene.Green, 20);
  EXPECT_EQ(g_StoryScene.Blue, 30);
  // Already clear: done on its first frame.
  EXPECT_EQ(FramesOf(2), 1);
}

TEST_F(StoryEventsTest, TextWaitsForDecideAndTimedCommandsForTheirTime) {
  Load({"TextOut(10, 20, 0, \"a\") TimeTextOut(0, 0, 1, 0.1, \"b\") Wait(0.25) Wait(0) BattleStart"});
  for (int i = 0; i < 5; ++i) Step(17, uint16_t(kInputButton1 << 1));
  EXPECT_EQ(Index(), 0);
  Step(17, kInputButton1);
  EXPECT_EQ(Index(), 1);
  EXPECT_EQ(FramesOf(1, 50), 2);   // 100 ms reached exactly
  EXPECT_EQ(FramesOf(2, 50), 5);
  EXPECT_EQ(g_StoryScene.PhaseMs, 0u);
  EXPECT_EQ(FramesOf(3, 50), 1);
}

// Music that cannot start streaming (a slot with no streamed sound in it) says so, and the
// script goes on.
TEST_F(StoryEventsTest, AMusicSlotThatDoesNotStreamIsReportedOnStandardError) {
  Load({"PlayBGM(5, 1.0) PlayBGMFade(30, 0) BattleStart"});
  testing::internal::CaptureStderr();
  EXPECT_EQ(FramesOf(0), 1);
  EXPECT_EQ(FramesOf(1), 1);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("music slot 5 did not start"), std::string::npos) << said;
  EXPECT_NE(said.find("music slot 30 did not start"), std::string::npos) << said;
}

// Cast indices that reach no chara: past the table, past the stage's cast, an empty entry.
// The command does nothing and moves on, walking and camera moves included.
TEST_F(StoryEventsTest, CommandsOnNoCharaMoveOn) {
  Load({"MoveChara(1, 5, 0, 0) MoveChara(2, 5, 0, 0) MoveChara(200, 5, 0, 0) "
        "SetCamera(31, 0, 1, 0, 10, 20, 30, 0, 1) MoveCharas(2, 3, 1, 1, 1, 40, 2, 2, 2) "
        "ChangeAnimation(5, 1) PlayVoice(32, 1) CreateEffect(9, 0) ChangeFace(1, 1, 1, 1) BattleStart"});
  g_StoryScene.Charas[1] = nullptr;  // an empty entry inside the cast
  g_StoryScene.Charas[2] = NewFighter(2);  // a table entry past the stage's cast
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(FramesOf(i), 1) << "command " << i;
  }
  EXPECT_EQ(g_StoryScene.LastCamera.Distance, 0.0f);
}

// Script numbers reach receivers that refuse what they do not hold.
TEST_F(StoryEventsTest, AScriptOfTopValuesRunsThrough) {
  Load({"PlayVoice(0, 255) PlaySE(0, 255) CreateEffect(0, 255) ChangeFace(0, 255, 255, 255) "
        "ChangeAnimation(0, 255) PlayBGM(255, 0) PlayBGMFade(255, 0) StopBGM(255) StopBGMFade(255) "
        "BattleStart"});
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(FramesOf(i), 1) << "command " << i;
  }
}

TEST_F(StoryEventsTest, WalkingLandsExactlyAndMoveCharasEndsWhenAllArrive) {
  CChara* a = nullptr;
  Load({"MoveChara(0, 0, 0, 0) MoveCharas(2, 0, 0, 0, 0, 1, 0, 0, 0) BattleStart"});
  a = g_StoryScene.Charas[0];
  CChara* b = g_StoryScene.Charas[1];
  const float step = a->WalkSpeed * 0.017f;
  ASSERT_GT(step, 0.0f);
  // 2.5 steps away: not there after two frames, exactly there on the third.
  CVector3 start(step * 2.5f, 0, 0);
  a->SetPosition(&start);
  EXPECT_EQ(FramesOf(0), 3);
  EXPECT_EQ(a->GetPosition()->x, 0.0f);
  EXPECT_EQ(a->GetPosition()->z, 0.0f);
  // One chara one step and a half away, the other four and a half: the command ends on the
  // frame the farther one arrives, the nearer one staying on its target meanwhile.
  CVector3 near(0, 0, step * 1.5f), far(0, 0, -step * 4.5f);
  a->SetPosition(&near);
  b->SetPosition(&far);
  EXPECT_EQ(FramesOf(1), 5);
  EXPECT_EQ(a->GetPosition()->z, 0.0f);
  EXPECT_EQ(b->GetPosition()->z, 0.0f);
}

float EyeDistance() {
  const CameraRig& r = g_StoryScene.Camera;
  const float dx = r.Eye.x - r.LookAt.x, dy = r.Eye.y - r.LookAt.y, dz = r.Eye.z - r.LookAt.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

TEST_F(StoryEventsTest, CameraMovesFromTheLastCameraAndEndsExactly) {
  Load({"MoveCamera(0, 0, 0, 0, 0, 0, 20, 0, 1) MoveCamera(0, 0, 0, 0, 0, 0, 40, 0, 0) BattleStart"});
  g_StoryScene.LastCamera.Distance = 10.0f;
  Step(250);  // t = 0
  EXPECT_NEAR(EyeDistance(), 10.0f, 1e-3f);
  Step(250);
  Step(250);  // t = 0.5
  EXPECT_NEAR(EyeDistance(), 15.0f, 1e-3f);
  EXPECT_EQ(Index(), 0);
  Step(250);  // the timer reaches the duration: placed exactly, done
  EXPECT_EQ(Index(), 1);
  EXPECT_NEAR(EyeDistance(), 20.0f, 1e-3f);
  EXPECT_EQ(g_StoryScene.LastCamera.Distance, 20.0f);
  // A duration of 0 is done in one frame and rests on the new camera.
  Step(17);
  EXPECT_EQ(Index(), 2);
  EXPECT_NEAR(EyeDistance(), 40.0f, 1e-3f);
  EXPECT_EQ(g_StoryScene.LastCamera.Distance, 40.0f);
}

TEST_F(StoryEventsTest, RulesPanelRefusesDecideUntilPastThresholdThenHandsOverToTheBattle) {
  Load({"BattleStart NextStage", "BattleStart NextStage"});
  g_StoryData.Stages[0].Cast[1].BattlePosition = CVector3(3, 0, 4);
  g_StoryScene.Charas[0]->GetStatus()->FaceFrozen = 1;
  Step();
  ASSERT_EQ(g_StoryScene.SubState, kEventsRules);
  while (g_StoryScene.PanelAlpha <= kRulesPanelReady) {
    Step(17, kInputButton1);
    if (g_StoryScene.PanelAlpha <= kRulesPanelReady) {
      ASSERT_EQ(g_StoryScene.SubState, kEventsRules);
    }
  }
  EXPECT_EQ(g_StoryScene.SubState, kEventsRules);  // the frame that passed 130 only faded
  Step(17, kInputButton1);
  ASSERT_EQ(g_StoryScene.SubState, kEventsLeaveForBattle);
  int frames = 0;
  while (g_StoryScene.State == kStoryEventsBefore && frames < 100) Step(), ++frames;
  EXPECT_EQ(frames, 17);  // 255 in steps of 15
  EXPECT_EQ(g_StoryScene.State, kStoryBattleIntro);
  EXPECT_EQ(g_StoryScene.SubState, kEventsFadeIn);
  EXPECT_EQ(g_StoryScene.PanelAlpha, 0);
  EXPECT_EQ(Index(), 1);  // past BattleStart: after the battle the script goes on there
  EXPECT_EQ(g_StoryScene.Charas[1]->GetPosition()->x, 3.0f);
  EXPECT_EQ(g_StoryScene.Charas[1]->GetPosition()->z, 4.0f);
  EXPECT_EQ(g_StoryScene.Charas[0]->GetStatus()->FaceFrozen, 0);
}

// The end of a stage's part acts as BattleStart before the battle and as NextStage after it;
// the runner never takes the next stage's commands.
TEST_F(StoryEventsTest, TheStagesPartEndHandsOver) {
  struct Row {
    const char* first;
    uint8_t state;
    uint8_t subState;
  } rows[] = {
      {"Wait(0)", kStoryEventsBefore, kEventsRules},
      {"", kStoryEventsBefore, kEventsRules},
      {"Wait(0)", kStoryEventsAfter, kEventsLeaveStage},
      {"", kStoryEventsAfter, kEventsLeaveStage},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.first) + " state " + std::to_string(row.state));
    TearDown();
    SetUp();
    Load({row.first, "TextOut(0, 0, 0, \"next\") BattleStart NextStage"}, row.state);
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(g_StoryScene.SubState, row.subState);
    EXPECT_EQ(g_StoryData.NextCommand, g_StoryData.Stages[0].CommandEnd);
    if (row.state != kStoryEventsBefore) continue;
    // Through the battle and back: after it the end still acts as NextStage.
    for (int i = 0; i < 100 && g_StoryScene.State == kStoryEventsBefore; ++i) Step(17, kInputButton1);
    ASSERT_EQ(g_StoryScene.State, kStoryBattleIntro);
    g_StoryScene.State = kStoryEventsAfter;
    g_StoryScene.SubState = kEventsRun;
    Step();
    EXPECT_EQ(g_StoryScene.SubState, kEventsLeaveStage);
    EXPECT_EQ(g_StoryData.NextCommand, g_StoryData.Stages[0].CommandEnd);
  }
}

TEST_F(StoryEventsTest, NextStageLoadsTheNextStageOrEndsTheStory) {
  for (int stages = 1; stages <= 2; ++stages) {
    SCOPED_TRACE(stages);
    TearDown();
    SetUp();
    if (stages == 1)
      Load({"NextStage"}, kStoryEventsAfter);
    else
      Load({"NextStage", "BattleStart NextStage"}, kStoryEventsAfter);
    // Leaving frees the stage's charas; these belong to the fixture.
    for (CChara*& c : g_StoryScene.Charas) c = nullptr;
    int frames = 0;
    while (g_StoryScene.State == kStoryEventsAfter && frames < 100) Step(), ++frames;
    EXPECT_EQ(frames, 18);  // the step onto NextStage, then 17 steps of the veil
    EXPECT_EQ(g_StoryData.CurrentStage, 1);
    EXPECT_EQ(g_StoryScene.State, stages == 2 ? kStoryLoad : kStoryEndingState);
    EXPECT_EQ(g_StoryScene.FadeAlpha, 0) << "the stage was freed";
    if (stages == 2) {
      EXPECT_EQ(g_StoryData.NextCommand, g_StoryData.Stages[1].FirstCommand) << "the next stage's first command";
      EXPECT_EQ(CurrentStoryCommand()->Type, uint32_t(kStoryBattleStart));
    }
  }
}

TEST_F(StoryEventsTest, TheVeilFadesOutBeforeAnyCommand) {
  Load({"PlayVoice(0, 0) BattleStart"});
  g_StoryScene.SubState = kEventsFadeIn;
  g_StoryScene.FadeAlpha = 255;
  int frames = 0;
  while (g_StoryScene.SubState == kEventsFadeIn && frames < 100) Step(), ++frames;
  EXPECT_EQ(frames, 17);
  EXPECT_EQ(Index(), 0);
  Step();
  EXPECT_EQ(Index(), 1);
}

}  // namespace
