// The story scene's timed states on the frame clock: the prologue's length and music, the
// intro card's wait, the ending's pace and its unlock notice.
#include <gtest/gtest.h>

#include "game/fighter/support/fighter_fixture.h"
#include "game/settings/settings.h"
#include "game/solo/story_scene.h"
#include "services/input.h"

namespace {

using fightertest::FighterTest;

// Unlock flags and player 0's input are shared game state, so the fixture saves and restores the
// flags and clears the input at both ends.
class StoryStatesTest : public FighterTest {
 protected:
  void SetUp() override {
    FighterTest::SetUp();
    FreeStoryData(&g_StoryData);
    g_StoryScene = StoryScene();
    g_PlayerInputs[0].pressed = g_PlayerInputs[0].held = 0;
    flags_ = GetGameState()->UnlockFlags;
  }
  void TearDown() override {
    GetGameState()->UnlockFlags = flags_;
    g_PlayerInputs[0].pressed = g_PlayerInputs[0].held = 0;
    g_StoryScene = StoryScene();
    FighterTest::TearDown();
  }
  uint32_t flags_ = 0;
};

TEST_F(StoryStatesTest, ATenLinePrologueLasts30555MsWithItsMusicFrom20599) {
  g_StoryData.PrologueCount = 10;
  g_StoryScene.State = kStoryPrologueState;
  g_StoryScene.SubState = 1;
  int musicAt = 0, endAt = 0;
  // Each Frame(5) is counted as 5 ms, as the expectations multiply by 5; the 8000-frame cap stops
  // the run at 40 seconds.
  for (int frame = 1; frame <= 8000 && !endAt; ++frame) {
    Frame(5);
    UpdateStoryPrologue();
    // A nonzero SelectStep marks when the music started.
    if (!musicAt && g_StoryScene.SelectStep) musicAt = frame;
    if (g_StoryScene.SubState == 2) endAt = frame;
  }
  // The first step past 20599 ms is frame 4120, at 20600 ms.
  EXPECT_EQ(musicAt * 5, 20600) << "once past 20599 ms";
  EXPECT_EQ(endAt * 5, 30555) << "10 x 588 + 24675";
}

TEST_F(StoryStatesTest, DecideSkipsThePrologueAndTheCardWaitsTwentySeconds) {
  g_StoryData.PrologueCount = 3;
  g_StoryScene.State = kStoryPrologueState;
  g_StoryScene.SubState = 1;
  Frame(17);
  // Button 1 on the prologue jumps straight to substate 3.
  g_PlayerInputs[0].pressed = kInputButton1;
  UpdateStoryPrologue();
  EXPECT_EQ(g_StoryScene.SubState, 3);

  g_PlayerInputs[0].pressed = 0;
  g_StoryScene = StoryScene();
  g_StoryScene.State = kStoryIntroCard;
  g_StoryScene.SubState = 1;
  // At 10 ms per frame, 2000 frames make the twenty-second wait.
  int frames = 0;
  while (g_StoryScene.SubState == 1 && frames < 5000) Frame(10), UpdateStoryIntroCard(), ++frames;
  EXPECT_EQ(frames, 2000);
}

// The ending's text runs 11 times as fast while a button is held, once any story was cleared.
TEST_F(StoryStatesTest, TheEndingHurriesOnlyOnceAStoryWasCleared) {
  // 187 is 11 x 17: the ending runs fast only when unlock flags are set and a button (button 1 or
  // up) is held.
  struct Row {
    uint32_t flags;
    uint16_t held;
    uint32_t perFrame;
  } rows[] = {{0, 0, 17}, {0, kInputButton1, 17}, {4, 0, 17}, {4, kInputButton1, 187}, {4, kInputUp, 187}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.flags << " " << r.held);
    GetGameState()->UnlockFlags = r.flags;
    g_StoryData.EndingCount = 2;
    g_StoryScene.State = kStoryEndingState;
    g_StoryScene.SubState = 1;
    // PhaseMs is zeroed, so after one 17 ms frame it holds exactly that frame's advance.
    g_StoryScene.PhaseMs = 0;
    g_PlayerInputs[0].held = r.held;
    Frame(17);
    UpdateStoryEnding();
    EXPECT_EQ(g_StoryScene.PhaseMs, r.perFrame);
  }
}

// These rows follow the notice rule: where ShowsStoryUnlockNotice would be true, the ending moves
// from substate 4 to 5, and otherwise it moves to 8.
TEST_F(StoryStatesTest, TheUnlockNoticeShowsOnAFirstClearAndOnStoriesEightAndNine) {
  struct Row {
    uint32_t flags;
    int story;
    uint8_t next;
  } rows[] = {{0, 3, 5}, {0x8, 3, 8}, {0x1, 8, 5}, {0x101, 8, 8}, {0x101, 9, 5}, {0x201, 9, 8}, {0x3FF, 9, 8}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.flags << " story " << r.story);
    GetGameState()->UnlockFlags = r.flags;
    g_StoryScene.State = kStoryEndingState;
    g_StoryScene.SubState = 4;
    g_StoryScene.PanelAlpha = 5;
    g_StoryScene.StoryIndex = r.story;
    Frame(17);
    UpdateStoryEnding();
    EXPECT_EQ(g_StoryScene.SubState, r.next);
  }
}

}  // namespace
