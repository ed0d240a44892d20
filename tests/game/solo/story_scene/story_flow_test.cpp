// The story scene as a player goes through it, on the whole game and the sample data: from the
// title's story item through the select screen, prologue, loads, intro cards, events, battles
// and ending back to the title; the continue and pause menus; stories that cannot be read; a
// stage that cannot be loaded again; ten retries that leave nothing behind.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/pack.h"
#include "engine/task.h"
#include "game/battle/computer_chara.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/settings/settings.h"
#include "game/shell/loader.h"
#include "game/shell/scene.h"
#include "game/shell/startup.h"
#include "game/shell/title.h"
#include "game/shell/unity.h"
#include "game/solo/story_scene.h"
#include "game/versus/versus_scene.h"
#include "platform/audio/audio.h"
#include "platform/os/os.h"
#include "services/sound.h"
#include "services/sound_object.h"
#include "versus_world.h"

namespace {

using versustest::VersusWorld;

bool MusicStarted(uint16_t slot) {
  SoundVoice* v = GetSoundVoice(slot, 0);
  return v && v->thread.joinable() && v->playFlags != 0;
}

using Counters = std::array<uint16_t, 5>;
Counters SlotCounters() {
  const GameState* gs = GetGameState();
  return {gs->NextTextureSlot, gs->NextMeshSlot, gs->NextSkinMeshSlot, gs->NextEffectSlot, gs->NextSoundSlot};
}

const StoryScene& S() { return g_StoryScene; }

// Frames and game time of every pass the tests ran.
struct Clock {
  int frames = 0;
  uint64_t ms = 0;
};
Clock g_clock;

// The memory sound output plays only as far as it is mixed: it keeps pace with game time, so
// a voice the scene waits for ends.
void Frame(uint32_t ms = 17) {
  static std::vector<int16_t> mix;
  const uint32_t frames = plat::kSoundOutputRate * ms / 1000;
  mix.resize(size_t(frames) * 2);
  plat::MixSoundToMemory(mix.data(), frames);
  VersusWorld::Frame(ms);
  ++g_clock.frames;
  g_clock.ms += ms;
}

void Tap(SDL_Scancode key) {
  VersusWorld::Press(key);
  Frame();
  VersusWorld::Release(key);
  Frame();
}

template <class F>
bool Until(F done, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    Frame();
  }
  return done();
}

// Every opponent of the player in the running battle is beaten.
void BeatOpponents() {
  const StoryStage* st = CurrentStoryStage();
  CChara* player = S().Charas[0];
  if (!st || !player) return;
  for (int i = 1; i < st->fighterCount && i < kMaxStoryCast; ++i)
    if (CChara* c = S().Charas[i]; c && c->GetTeam() != player->GetTeam()) c->GetStatus()->Life = 0.0f;
}

// What one run through a story saw.
struct StoryRun {
  bool noticeShown = false;
  int endingFrames = 0;  // frames of the ending's scrolling text
  int battles = 0;
};

class StoryFlowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    started_ = world_.Start(kSceneTitle, &error);
    if (!started_) ADD_FAILURE() << error;
  }
  static void TearDownTestSuite() {
    world_.Stop();
    std::printf("story flow: %d frames, %llu ms of game time\n", g_clock.frames,
                static_cast<unsigned long long>(g_clock.ms));
  }
  void SetUp() override { ASSERT_TRUE(started_); }

  // Whatever scene a test left ends (its destroy runs), then `scene` starts.
  static void StartScene(uint8_t scene) {
    for (TaskNode* t = g_TaskHead->next; t && t->next; t = t->next) t->state = kTaskRemove;
    Frame();
    ASSERT_EQ(VersusWorld::TaskCount(), 0);
    ChangeScene(scene);
    Frame();
    ASSERT_EQ(VersusWorld::TaskCount(), 1);
  }

  // From the title's menu (or its splash), the story item.
  static void TitleToStory() {
    StartScene(kSceneTitle);
    for (int i = 0; i < 40 && g_SceneId != kSceneStory; ++i) {
      if (g_Title.subScene == kTitleMenu && g_Title.state == 2 && g_Title.cursor != 0) Tap(SDL_SCANCODE_RIGHT);
      Tap(SDL_SCANCODE_Z);
      Until([] { return g_SceneId == kSceneStory; }, 30);
    }
    ASSERT_EQ(g_SceneId, kSceneStory);
  }

  // On the select screen: left held until the cursor is on `story`, then decide.
  static void ChooseStory(int story) {
    ASSERT_TRUE(Until([] { return S().State == kStorySelect && S().SubState == 2; }, 200));
    if (S().Cursor != story) {
      VersusWorld::Press(SDL_SCANCODE_LEFT);
      Until([story] { return S().Cursor == story && S().SelectStep == kSelectIdle; }, 400);
      VersusWorld::Release(SDL_SCANCODE_LEFT);
      Frame();
    }
    ASSERT_TRUE(Until([] { return S().SelectStep == kSelectIdle; }, 60));
    ASSERT_EQ(S().Cursor, story);
    Tap(SDL_SCANCODE_Z);
    ASSERT_TRUE(Until([] { return S().State == kStoryPrologueState; }, 400))
        << int(S().State) << "/" << int(S().SubState) << " timer " << S().SelectTimer << " panel " << int(S().PanelAlpha);
    ASSERT_EQ(S().StoryIndex, story);
  }

  // Drives a chosen story by keys to the title: the prologue skipped, cards and text
  // dismissed, every battle won by beating the opponents.
  static StoryRun PlayToTheTitle(bool holdInEnding) {
    StoryRun run;
    uint8_t lastState = 255;
    bool holding = false;
    for (int i = 0; i < 40000 && g_SceneId == kSceneStory; ++i) {
      const uint8_t state = S().State;
      if (state != lastState && state == kStoryBattle) ++run.battles;
      lastState = state;
      switch (state) {
        case kStoryBattle:
          BeatOpponents();
          Frame();
          break;
        case kStoryEndingState:
          if (S().SubState == 5) run.noticeShown = true;
          if (S().SubState == 1) {
            ++run.endingFrames;
            if (holdInEnding && !holding) {
              VersusWorld::Press(SDL_SCANCODE_C);
              holding = true;
            }
            Frame();
          } else {
            if (holding) {
              VersusWorld::Release(SDL_SCANCODE_C);
              holding = false;
            }
            Tap(SDL_SCANCODE_Z);
          }
          break;
        case kStoryBattleIntro:
        case kStoryBattleEnd:
        case kStoryLoad:
          Frame();
          break;
        default:
          Tap(SDL_SCANCODE_Z);
          break;
      }
    }
    Frame();
    return run;
  }

  // Through the prologue, card and events (decide pressed where they wait) to the battle.
  static bool ToBattle() {
    for (int i = 0; i < 3000 && S().State != kStoryBattle && g_SceneId == kSceneStory; ++i) {
      const uint8_t state = S().State;
      if (state == kStoryPrologueState || state == kStoryIntroCard || state == kStoryEventsBefore)
        Tap(SDL_SCANCODE_Z);
      else
        Frame();
    }
    return S().State == kStoryBattle;
  }

  // From a running battle: time runs out, the battle is lost and the continue menu opens.
  static void LoseByTime() {
    ASSERT_TRUE(ToBattle());
    g_StoryScene.TimeLeft = 0.01f;
    Frame();
    ASSERT_EQ(S().State, kStoryBattleEnd);
    EXPECT_NE(S().Winner, S().Charas[0]->GetTeam()) << "a timed-out battle is lost";
    ASSERT_TRUE(Until([] { return S().Paused != 0; }, 500));
    EXPECT_EQ(S().SubState, 0) << "the continue menu shows";
  }

  // With the menu open: the item at `index`, confirmed with yes.
  static void ChooseConfirmed(int index) {
    ASSERT_TRUE(Until([] { return S().FadeMs > kMenuOpenMs; }, 30));
    for (int i = 0; i < index; ++i) Tap(SDL_SCANCODE_DOWN);
    Tap(SDL_SCANCODE_Z);
    ASSERT_TRUE(Until([] { return S().FadeMs > kConfirmOpenMs; }, 60));
    EXPECT_EQ(S().ConfirmCursor, 1) << "yes is preselected";
    Tap(SDL_SCANCODE_Z);
  }

  // From the continue menu: retry, then the battle intro straight from the load.
  static void RetryToTheIntro() {
    const uint16_t index = g_StoryData.NextCommand;
    ChooseConfirmed(0);
    bool eventsSeen = false;
    ASSERT_TRUE(Until(
        [&eventsSeen] {
          if (S().State == kStoryIntroCard || S().State == kStoryEventsBefore) eventsSeen = true;
          return S().State == kStoryBattleIntro;
        },
        200));
    EXPECT_FALSE(eventsSeen) << "no intro card and no events on a retry";
    EXPECT_EQ(g_StoryData.NextCommand, index) << "the script does not replay";
    EXPECT_TRUE(MusicStarted(kStoryBattleMusic));
    SoundVoice* v = GetSoundVoice(kStoryBattleMusic, 0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->loopStart, BattleBgmLoopStart(S().BattleMusicId)) << "looped by the music PlayBattleBgm chose";
  }

  static VersusWorld world_;
  static bool started_;
};
VersusWorld StoryFlowTest::world_;
bool StoryFlowTest::started_ = false;

// The settings file on disk, read back.
bool ReadSavedConfig(GameSettings* settings, GameState* state) {
  std::ifstream in("Data/GameConfig.dat", std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  *state = GameState{};
  return ParseGameConfig(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), settings, state) ==
         kGameConfigRead;
}

TEST_F(StoryFlowTest, AStoryFromTheTitleToItsEndingTwiceTheSecondWithoutNoticeAndFaster) {
  GameState* gs = GetGameState();
  gs->UnlockFlags = 0;
  constexpr int kStory = 2;
  StoryRun runs[2];
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    const Clock start = g_clock;
    TitleToStory();
    ChooseStory(kStory);
    ASSERT_TRUE(Until([] { return S().State == kStoryPrologueState && S().SubState == 1; }, 100));
    Tap(SDL_SCANCODE_Z);  // the prologue skipped
    ASSERT_TRUE(Until([] { return S().State == kStoryLoad; }, 100));
    Frame();
    ASSERT_EQ(S().State, kStoryIntroCard) << "the whole load runs in one pass";
    EXPECT_EQ(GetLoadingState(), kLoadingEnded);
    EXPECT_EQ(g_StoryData.NextCommand, g_StoryData.Stages[0].FirstCommand);
    runs[pass] = PlayToTheTitle(pass == 1);
    EXPECT_EQ(g_SceneId, kSceneTitle);
    std::printf("title to ending and back, run %d: %d frames, %llu ms of game time\n", pass + 1,
                g_clock.frames - start.frames, static_cast<unsigned long long>(g_clock.ms - start.ms));
    EXPECT_EQ(runs[pass].battles, 2) << "one battle per stage";
    GameSettings settings;
    GameState saved;
    ASSERT_TRUE(ReadSavedConfig(&settings, &saved));
    EXPECT_EQ(saved.UnlockFlags, 1u << kStory);
    EXPECT_EQ(gs->TitleMenuSize, 8);
    ReleaseAddressRules(&saved);
  }
  EXPECT_TRUE(runs[0].noticeShown) << "the first clear of any story";
  EXPECT_FALSE(runs[1].noticeShown);
  EXPECT_LT(runs[1].endingFrames * 5, runs[0].endingFrames) << "a held button hurries a second ending";
  gs->UnlockFlags = 0;
}

// Story 0 played through by keys on the hardest difficulty: its opening plays the story's
// music stream and each battle its own; the computer fighters take the level the difficulty
// makes of their cast entry's; the third fighter of stage 2 waits until the first opponent
// falls, then enters; every won battle hands the cast to the script in its after-battle
// places; the last battle's script starts the ending's music, which plays on into the ending.
TEST_F(StoryFlowTest, StoryZeroPlaysItsMusicHandicapsItsFightersSendsItsThirdAndPosesItsCast) {
  constexpr uint16_t kStoryMusic = 6, kEndingMusic = 7;
  GameSettings* settings = GetSettings();
  const uint8_t difficulty = settings->Difficulty;
  settings->Difficulty = 3;
  TitleToStory();
  ChooseStory(0);
  bool openingMusic = false, endingMusic = false, reinforced = false;
  int battles = 0, battleMusic = 0, posed = 0, levelsChecked = 0;
  uint8_t last = 255;
  for (int i = 0; i < 40000 && g_SceneId == kSceneStory; ++i) {
    const uint8_t state = S().State;
    const bool entered = state != last;
    last = state;
    const StoryStage* st = CurrentStoryStage();
    switch (state) {
      case kStoryEventsBefore:
        if (g_StoryData.CurrentStage == 0) openingMusic |= MusicStarted(kStoryMusic);
        Tap(SDL_SCANCODE_Z);
        break;
      case kStoryBattle: {
        ASSERT_NE(st, nullptr);
        CChara* player = S().Charas[0];
        if (entered) {
          ++battles;
          battleMusic += MusicStarted(kStoryBattleMusic);
          for (int k = 1; k < st->fighterCount; ++k) {
            const StoryHandicap h = AdjustStoryHandicap(3, st->Cast[k].Team == st->Cast[0].Team, st->Cast[k]);
            EXPECT_EQ(static_cast<CComputerChara*>(S().Charas[k])->AiLevel, h.Level) << "stage " << int(g_StoryData.CurrentStage) << " fighter " << k;
            ++levelsChecked;
          }
        }
        if (g_StoryData.CurrentStage == 1 && !reinforced) {
          CChara* third = S().Charas[2];
          ASSERT_NE(third, nullptr);
          EXPECT_FALSE(third->IsOnField()) << "the third fighter waits";
          S().Charas[1]->GetStatus()->Life = 0.0f;
          reinforced = Until([third] { return third->IsOnField() != 0; }, 10);
          EXPECT_TRUE(reinforced) << "the third fighter enters once the first opponent falls";
          EXPECT_EQ(S().State, kStoryBattle) << "the battle goes on";
        }
        BeatOpponents();
        (void)player;
        Frame();
        break;
      }
      case kStoryEventsAfter:
        if (entered) {
          ASSERT_NE(st, nullptr);
          for (int k = 0; k < st->castCount; ++k) {
            const CVector3* at = S().Charas[k]->GetPosition();
            EXPECT_NEAR(at->x, st->Cast[k].AfterPosition.x, 0.5f) << "stage " << int(g_StoryData.CurrentStage) << " cast " << k;
            EXPECT_NEAR(at->z, st->Cast[k].AfterPosition.z, 0.5f) << "stage " << int(g_StoryData.CurrentStage) << " cast " << k;
          }
          ++posed;
        }
        Tap(SDL_SCANCODE_Z);
        break;
      case kStoryEndingState:
        if (entered) endingMusic = MusicStarted(kEndingMusic);
        if (S().SubState == 1)
          Frame();
        else
          Tap(SDL_SCANCODE_Z);
        break;
      case kStoryBattleIntro:
      case kStoryBattleEnd:
      case kStoryLoad:
        Frame();
        break;
      default:
        Tap(SDL_SCANCODE_Z);
        break;
    }
  }
  Frame();
  settings->Difficulty = difficulty;
  EXPECT_EQ(g_SceneId, kSceneTitle);
  EXPECT_EQ(battles, 3);
  EXPECT_EQ(battleMusic, 3) << "each battle plays its stream";
  EXPECT_EQ(posed, 3) << "each won battle poses the cast";
  EXPECT_GE(levelsChecked, 4);
  EXPECT_TRUE(openingMusic) << "the story's music before the first battle";
  EXPECT_TRUE(reinforced);
  EXPECT_TRUE(endingMusic) << "the ending's music from the last battle's script into the ending";
}

// Story 3's first battle is a stock battle: a fallen opponent comes back for one of its team's
// stocks, and the fall of its last stock wins the battle.
TEST_F(StoryFlowTest, AStockBattleBringsAFallenFighterBackForAStockAndTheLastStockEndsIt) {
  TitleToStory();
  ChooseStory(3);
  ASSERT_TRUE(ToBattle());
  StoryStage* st = CurrentStoryStage();
  ASSERT_NE(st, nullptr);
  ASSERT_EQ(st->stockMode, 1);
  CChara* opponent = S().Charas[1];
  const uint8_t team = opponent->GetTeam();
  const uint8_t stocks = st->TeamStocksLeft[team];
  ASSERT_GT(stocks, 1);
  g_StoryScene.TimeLeft = 99.0f;  // the 20 s this battle has would end it first
  opponent->KnockOut();
  ASSERT_TRUE(Until([&] { return st->TeamStocksLeft[team] == stocks - 1; }, 1200)) << "a stock spent";
  EXPECT_EQ(S().State, kStoryBattle);
  EXPECT_GT(opponent->GetStatus()->Life, 0.0f) << "back on its feet";
  EXPECT_NE(opponent->GetStatus()->ActionState, kActionOut);
  st->TeamStocksLeft[team] = 1;
  opponent->KnockOut();
  ASSERT_TRUE(Until([] { return S().State != kStoryBattle; }, 1200));
  EXPECT_EQ(S().State, kStoryBattleEnd);
  EXPECT_EQ(S().Winner, S().Charas[0]->GetTeam());
  EXPECT_EQ(st->TeamStocksLeft[team], 0);
  // Leave by the pause menu's quit once the battle is done with.
  ASSERT_TRUE(Until([] { return S().State != kStoryBattleEnd; }, 1500));
}

TEST_F(StoryFlowTest, TimedOutBattleRetriesTenTimesIntoTheSameSlotsThenPauseQuitsToTheTitle) {
  TitleToStory();
  ChooseStory(0);
  LoseByTime();
  RetryToTheIntro();
  const Counters first = SlotCounters();
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    LoseByTime();
    RetryToTheIntro();
    EXPECT_EQ(SlotCounters(), first);
  }
  ASSERT_TRUE(Until([] { return S().State == kStoryBattle; }, 3000));
  Tap(SDL_SCANCODE_RETURN);
  ASSERT_EQ(S().Paused, 1);
  ChooseConfirmed(2);  // quit
  ASSERT_TRUE(Until([] { return g_SceneId == kSceneTitle; }, 100));
  Frame();
  for (CChara* c : g_StoryScene.Charas) EXPECT_EQ(c, nullptr);
  EXPECT_EQ(g_StoryData.Stages, nullptr) << "the story was released";
}

TEST_F(StoryFlowTest, PauseMenuButtonTenResumesNoReopensWithTheCursorKeptCancelAnswersNo) {
  TitleToStory();
  ChooseStory(2);
  ASSERT_TRUE(ToBattle());
  const float left = S().TimeLeft;
  Tap(SDL_SCANCODE_RETURN);
  ASSERT_EQ(S().Paused, 1);
  ASSERT_TRUE(Until([] { return S().FadeMs > kMenuOpenMs; }, 30));
  Tap(SDL_SCANCODE_DOWN);
  ASSERT_EQ(S().Cursor, 1);
  Tap(SDL_SCANCODE_RETURN);  // resumes, from any item
  EXPECT_EQ(S().Cursor, 0);
  EXPECT_TRUE(IsSoundVoicePlaying(kStoryCancelSound, 0));
  ASSERT_TRUE(Until([] { return S().Paused == 0; }, 30));
  EXPECT_EQ(S().State, kStoryBattle);
  EXPECT_LE(S().TimeLeft, left);

  Tap(SDL_SCANCODE_RETURN);
  ASSERT_TRUE(Until([] { return S().FadeMs > kMenuOpenMs; }, 30));
  Tap(SDL_SCANCODE_DOWN);
  Tap(SDL_SCANCODE_Z);  // retry asks
  ASSERT_TRUE(Until([] { return S().FadeMs > kConfirmOpenMs; }, 60));
  Tap(SDL_SCANCODE_X);  // cancel answers no
  EXPECT_EQ(S().ConfirmCursor, 2);
  ASSERT_TRUE(Until([] { return S().SelectStep == 0; }, 60));
  EXPECT_EQ(S().Cursor, 1) << "the menu opens again on the same item";
  EXPECT_EQ(S().SubState, 0);
  EXPECT_EQ(S().Paused, 1);
  StartScene(kSceneTitle);
}

TEST_F(StoryFlowTest, WithFourStoriesRightOnTheFirstShowsTheFourth) {
  GameState* gs = GetGameState();
  const uint8_t kept = gs->StoryCount;
  gs->StoryCount = 4;
  TitleToStory();
  ASSERT_TRUE(Until([] { return S().State == kStorySelect && S().SubState == 2; }, 200));
  VersusWorld::Press(SDL_SCANCODE_RIGHT);
  ASSERT_TRUE(Until([] { return S().SelectStep == kSelectSettlePrevious; }, 100));
  VersusWorld::Release(SDL_SCANCODE_RIGHT);
  EXPECT_EQ(S().Cursor, 3);
  ASSERT_TRUE(Until([] { return S().SelectStep == kSelectIdle; }, 100));
  VersusWorld::Press(SDL_SCANCODE_LEFT);
  ASSERT_TRUE(Until([] { return S().SelectStep == kSelectSettleNext; }, 100));
  VersusWorld::Release(SDL_SCANCODE_LEFT);
  EXPECT_EQ(S().Cursor, 0) << "and left on the fourth the first";
  gs->StoryCount = kept;
  StartScene(kSceneTitle);
}

// A story missing from the pack, or one the reader refuses: the player is told which file
// and what was wrong, the select screen chooses again with the story's loads released, and
// does not read again by itself.
std::vector<std::string>& StoryBoxes() {
  static std::vector<std::string> boxes;
  return boxes;
}
TEST_F(StoryFlowTest, AMissingOrRefusedStoryReturnsToChoosing) {
  CPackFile* pack = &GetPackFiles()[kPackStoryData];
  auto* entry = const_cast<PackEntry*>(pack->FindEntry(g_StoryFiles[1]));
  ASSERT_NE(entry, nullptr);
  // A script of story 0 stands in for a story the reader refuses: it has no stages.
  const std::string file = g_StoryFiles[0];
  const size_t from = file.find("Story_") + 6;
  const std::string script = "Script\\Story\\" + file.substr(from, file.size() - 4 - from) + "_01.txt";
  const PackEntry* other = pack->FindEntry(script.c_str());
  ASSERT_NE(other, nullptr) << script;
  const PackEntry kept = *entry;
  for (bool missing : {true, false}) {
    SCOPED_TRACE(missing ? "missing" : "refused");
    if (missing) {
      entry->name[0] = '#';
    } else {
      entry->offset = other->offset;
      entry->size = other->size;
    }
    TitleToStory();
    ASSERT_TRUE(Until([] { return S().State == kStorySelect && S().SubState == 2; }, 200));
    VersusWorld::Press(SDL_SCANCODE_LEFT);
    Until([] { return S().Cursor == 1 && S().SelectStep == kSelectIdle; }, 400);
    VersusWorld::Release(SDL_SCANCODE_LEFT);
    Frame();
    ASSERT_EQ(S().Cursor, 1);
    StoryBoxes().clear();
    plat::SetMessageBoxHook([](const char* text, const char*) { StoryBoxes().push_back(text); });
    Tap(SDL_SCANCODE_Z);
    ASSERT_TRUE(Until([] { return S().SubState == 4; }, 200));
    ASSERT_TRUE(Until([] { return S().SubState != 4; }, 100));
    plat::SetMessageBoxHook(nullptr);
    *entry = kept;
    ASSERT_EQ(StoryBoxes().size(), 1u);
    const std::string told = std::string("Data\\StoryData.gdp：其中的 ") + g_StoryFiles[1] +
                             (missing ? " 不存在" : " 不完整或已损坏");
    EXPECT_NE(StoryBoxes()[0].find(told), std::string::npos) << plat::Cp936ToUtf8(StoryBoxes()[0].c_str());
    EXPECT_EQ(S().State, kStorySelect);
    EXPECT_EQ(g_StoryData.Stages, nullptr);
    EXPECT_EQ(g_StoryData.Commands, nullptr);
    ASSERT_TRUE(Until([] { return S().SubState == 2; }, 200)) << "choosing again";
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(S().SubState, 2) << "nothing is read again by itself";
    EXPECT_EQ(S().Cursor, 1);
    StartScene(kSceneTitle);
  }
}

// After a won battle the stage loads again for the events after it; when that load fails the
// scene ends as a failed first load does.
TEST_F(StoryFlowTest, AStageThatCannotLoadAgainAfterAWinEndsTheScene) {
  TitleToStory();
  ChooseStory(2);
  ASSERT_TRUE(ToBattle());
  CStage* stage = S().Stage;
  ASSERT_NE(stage, nullptr);
  char keptModel[sizeof stage->MainModelPath];
  memcpy(keptModel, stage->MainModelPath, sizeof keptModel);
  strcpy(stage->MainModelPath, "Stage\\Missing.x");
  StoryBoxes().clear();
  plat::SetMessageBoxHook([](const char* text, const char*) { StoryBoxes().push_back(text); });
  BeatOpponents();
  Frame();
  ASSERT_EQ(S().State, kStoryBattleEnd);
  ASSERT_TRUE(Until([] { return g_SceneId == kSceneTitle; }, 1000));
  plat::SetMessageBoxHook(nullptr);
  memcpy(stage->MainModelPath, keptModel, sizeof keptModel);
  // The player is told which pack's stage did not load.
  ASSERT_EQ(StoryBoxes().size(), 1u);
  EXPECT_NE(StoryBoxes()[0].find("个场地的模型或贴图无法载入"), std::string::npos)
      << plat::Cp936ToUtf8(StoryBoxes()[0].c_str());
  Frame();
  EXPECT_EQ(VersusWorld::TaskCount(), 1);
  for (CChara* c : g_StoryScene.Charas) EXPECT_EQ(c, nullptr);
}

}  // namespace
