// The title task's update on a driven clock, with keys pushed into the window system's
// queue: the demo's 97 s wait with and without the movie setting, a demo that cannot start,
// and a return to the title that skips the splash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/task.h"
#include "game/battle/stage.h"
#include "game/settings/settings.h"
#include "game/shell/title.h"
#include "services/input.h"
#include "services/sound/sound_test_util.h"
#include "support/input_events.h"

namespace {

class TitleSceneTest : public sound_test::SoundTest {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(vorn_test::OpenOffscreenWindow(), nullptr); }
  static void TearDownTestSuite() { vorn_test::CloseOffscreenWindow(); }
  void SetUp() override {
    SoundTest::SetUp();
    ASSERT_TRUE(InitInput(static_cast<void*>(vorn_test::TestWindow())));
    vorn_test::PushFocus(true);
    SetPlayerKeyboardFlag(0, 1);
    Write("tone.wav", sound_test::StereoWav(sampledata::ToneSamples(44100, 2, 44100, 440, 0.3)));
    for (uint16_t slot : {0, 10, 11, 12}) ASSERT_TRUE(LoadSound("tone.wav", 0, slot, 2));
    Write("music.ogg", sound_test::ToneOgg(3.5));
    for (uint16_t slot : {1, 2}) ASSERT_TRUE(LoadStreamSound("music.ogg", slot, 1));
    g_App.WaitNextFrame();
    g_Title = TitleGlobals{};
    GetGameState()->TitleMenuSize = 6;
    node_ = TaskNode{};
  }
  void TearDown() override {
    ShutdownInput();
    GetSettings()->OpeningMovie = 0;
    SoundTest::TearDown();
  }
  // One pass of the title's update after `ms` of frame time; the ring's turn ends in the
  // draw pass, which these passes stand in for.
  int TitlePass(uint32_t ms = 17) {
    Pass(ms);
    int r = TitleUpdate(&node_);
    AdvanceRing(&g_Title.rotation, g_Title.rotationTimer, &g_Title.cursor, TitleMenuSize());
    return r;
  }
  void MenuActive() {
    g_Title = TitleGlobals{};
    g_Title.subScene = kTitleMenu;
    g_Title.state = 2;
    g_Title.screenAlpha = g_Title.menuAlpha = 255;
  }
  TaskNode node_;
};

TEST_F(TitleSceneTest, DemoOnlyWithTheMovieSettingAfter97sWhateverTheRingDoes) {
  for (int32_t movie : {0, 1}) {
    SCOPED_TRACE(movie ? "movie setting on" : "movie setting off");
    GetSettings()->OpeningMovie = movie;
    MenuActive();
    g_Title.cursor = 0;
    uint32_t ms = 0, demoAt = 0;
    uint8_t turns = 0;
    while (ms < 100000 && !demoAt) {
      // Right pressed for a pass every second, released the next.
      if (ms % 1003 < 17) vorn_test::PushKey(SDL_SCANCODE_RIGHT, true);
      if (ms % 1003 >= 17 && ms % 1003 < 34) vorn_test::PushKey(SDL_SCANCODE_RIGHT, false);
      uint8_t before = g_Title.cursor;
      ASSERT_EQ(TitlePass(), 0);
      ms += 17;
      if (g_Title.cursor != before) ++turns;
      if (g_Title.state == 4) demoAt = ms;
      ASSERT_TRUE(g_Title.state == 2 || g_Title.state == 4) << int(g_Title.state);
    }
    EXPECT_GT(turns, 80) << "the ring kept turning while the menu waited";
    if (movie) {
      EXPECT_GT(demoAt, 97000u);
      EXPECT_LE(demoAt, 97000u + 17);
    } else {
      EXPECT_EQ(demoAt, 0u);
    }
  }
}

TEST_F(TitleSceneTest, ADemoThatCannotStartGivesTheMenuBackAtOnce) {
  GetSettings()->OpeningMovie = 1;
  MenuActive();
  g_Title.state = 4;  // the wait is over; movie slot 0 holds nothing here
  int passes = 0;
  while (g_Title.state == 4 && passes < 200) {
    TitlePass();
    ++passes;
  }
  EXPECT_EQ(g_Title.state, 0) << "no waiting for the stop time of a movie that never ran";
  EXPECT_EQ(g_Title.menuAlpha, 0);
  Mix(441);
  EXPECT_TRUE(IsSoundVoicePlaying(kTitleMusic, 0)) << "the menu music starts again";
}

TEST_F(TitleSceneTest, ReturningSkipsTheSplashAndJingleAndDrawsTheStageAgain) {
  std::vector<CStage> stages(3);
  GameState* gs = GetGameState();
  gs->StageTable = stages.data();
  gs->StageCount = 3;
  gs->SelectableStageCount = 3;
  gs->StageList[0] = 2;
  gs->StageList[1] = 0;
  gs->StageList[2] = 1;
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    g_Title = TitleGlobals{};
    g_Title.splashShown = 1;
    srand(seed);
    int expected = gs->StageList[rand() % 3];
    srand(seed);
    StopAllSounds(true);
    TitlePass();
    EXPECT_EQ(g_Title.subScene, kTitleMenu);
    EXPECT_EQ(g_Title.state, 0);
    EXPECT_EQ(g_Title.stage, &stages[expected]) << "seed " << seed;
    Mix(441);
    EXPECT_FALSE(IsSoundVoicePlaying(kLogoJingle, 0));
    EXPECT_TRUE(IsSoundVoicePlaying(kTitleMusic, 0));
  }
  // A first visit plays the jingle while the splash fades in.
  g_Title = TitleGlobals{};
  StopAllSounds(true);
  TitlePass();
  EXPECT_EQ(g_Title.subScene, kTitleSplash);
  EXPECT_TRUE(IsSoundVoicePlaying(kLogoJingle, 0));
  gs->StageTable = nullptr;
  gs->StageCount = gs->SelectableStageCount = 0;
}

}  // namespace
