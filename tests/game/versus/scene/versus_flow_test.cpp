// The offline versus scene as a player goes through it, on the whole game: select, rules,
// loading, intro, battle, result, rematch, back to select and out to the title; four computer
// fighters; the pause on Esc; a load that fails; ten rematches that leave nothing behind.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "engine/task.h"
#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/fighter/chara_data.h"
#include "game/settings/settings.h"
#include "game/shell/exit_dialog.h"
#include "game/shell/loader.h"
#include "game/shell/scene.h"
#include "game/shell/unity.h"
#include "game/versus/versus_scene.h"
#include "platform/os/os.h"
#include "services/sound.h"
#include "services/sound_object.h"
#include "versus_world.h"

namespace {

using versustest::VersusWorld;

// Music the result rule started, as the sound table took it. The voice's own thread fills
// and starts the buffer in its own time, so whether it sounds yet says nothing of the rule.
bool MusicStarted(uint16_t slot) {
  SoundVoice* v = GetSoundVoice(slot, 0);
  return v && v->thread.joinable() && v->playFlags != 0;
}

using Counters = std::array<uint16_t, 5>;
Counters SlotCounters() {
  const GameState* gs = GetGameState();
  return {gs->NextTextureSlot, gs->NextMeshSlot, gs->NextSkinMeshSlot, gs->NextEffectSlot, gs->NextSoundSlot};
}

// One game for the whole suite: its start-up is the slow part.
class VersusFlowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    started_ = world_.Start(kSceneTitle, &error);
    if (!started_) ADD_FAILURE() << error;
  }
  static void TearDownTestSuite() { world_.Stop(); }
  void SetUp() override { ASSERT_TRUE(started_); }

  // Whatever scene a test left ends (its destroy runs), then `scene` starts.
  static void StartScene(uint8_t scene) {
    for (TaskNode* t = g_TaskHead->next; t && t->next; t = t->next) t->state = kTaskRemove;
    VersusWorld::Frame();
    ASSERT_EQ(VersusWorld::TaskCount(), 0);
    ChangeScene(scene);
    VersusWorld::Frame();
    ASSERT_EQ(VersusWorld::TaskCount(), 1);
  }
  static bool Until(uint8_t state, uint8_t sub, int maxFrames, uint32_t ms = 17) {
    return VersusWorld::FramesUntil([&] { return g_VersusState == state && g_VersusSubState == sub; }, maxFrames, ms);
  }
  // Select screen to the rules menu, then the rules' start item with the time rule given.
  void SelectToLoading(uint8_t timeRule) {
    ASSERT_TRUE(Until(kVersusSelect, kSelectInput, 60));
    VersusWorld::Tap(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(Until(kVersusSelect, kRulesInput, 60));
    for (int i = 0; i < 4; ++i) VersusWorld::Tap(SDL_SCANCODE_DOWN);
    ASSERT_EQ(g_VersusCursor, 5u) << "stage, music, stock mode, then time: stocks is skipped";
    for (int i = 0; i < 4; ++i) VersusWorld::Tap(SDL_SCANCODE_LEFT);
    for (uint8_t t = 0; t < timeRule; ++t) VersusWorld::Tap(SDL_SCANCODE_RIGHT);
    ASSERT_EQ(g_VersusSetup.TimeRule, timeRule);
    for (int i = 0; i < 5; ++i) VersusWorld::Tap(SDL_SCANCODE_DOWN);
    ASSERT_EQ(g_VersusCursor, 10u);
    VersusWorld::Tap(SDL_SCANCODE_Z);
    ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_VersusState == kVersusLoading; }, 60));
  }
  // The loading pass, then the intro up to the battle with the announcer pair checked.
  void LoadAndIntro(bool skipFlight) {
    VersusWorld::Frame();
    ASSERT_EQ(g_VersusState, kVersusIntro) << "the whole load runs in one pass";
    EXPECT_EQ(GetLoadingState(), kLoadingEnded);
    if (skipFlight) {
      ASSERT_TRUE(Until(kVersusIntro, 1, 60));
      VersusWorld::Tap(SDL_SCANCODE_X);
    }
    ASSERT_TRUE(Until(kVersusIntro, 3, 400));
    const uint32_t r = g_VersusCursor;
    ASSERT_LT(r, 16u);
    EXPECT_TRUE(IsSoundVoicePlaying(uint16_t(kFirstReadyCall + r), 0));
    ASSERT_TRUE(Until(kVersusIntro, 5, 200));
    EXPECT_TRUE(IsSoundVoicePlaying(uint16_t(kFirstGoCall + r), 0)) << "the go call matches the ready call";
    for (uint16_t k = 0; k < 16; ++k)
      if (k != r) { EXPECT_FALSE(IsSoundVoicePlaying(uint16_t(kFirstGoCall + k), 0)) << k; }
    ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_VersusState == kVersusBattle; }, 60));
    EXPECT_EQ(g_VersusOverlayFade, 0);
  }
  // From the open pause or result menu: the item at `index`, confirmed with yes.
  static void ChooseConfirmed(int index) {
    ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_VersusTimer > kMenuOpenMs; }, 30));
    for (int i = 0; i < index; ++i) VersusWorld::Tap(SDL_SCANCODE_DOWN);
    VersusWorld::Tap(SDL_SCANCODE_Z);
    ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_VersusTimer > kConfirmOpenMs; }, 60));
    EXPECT_EQ(g_VersusRow, 1u) << "yes is preselected";
    VersusWorld::Tap(SDL_SCANCODE_Z);
  }

  static VersusWorld world_;
  static bool started_;
};
VersusWorld VersusFlowTest::world_;
bool VersusFlowTest::started_ = false;

TEST_F(VersusFlowTest, SelectRulesBattleResultRematchBackToSelectAndOut) {
  StartScene(kSceneVersus0);
  SelectToLoading(0);
  // A computer fighter that only stands: player 1 presses nothing, so the round runs out.
  g_VersusSetup.ComputerLevel = 5;
  LoadAndIntro(false);
  const Counters first = SlotCounters();
  ASSERT_NE(g_VersusCharas[0], nullptr);
  ASSERT_NE(g_VersusCharas[1], nullptr);
  EXPECT_EQ(g_VersusCharas[2], nullptr);
  EXPECT_FLOAT_EQ(g_VersusTimeLeft, 100.0f);

  // The battle runs to its time-out: nobody is out, so the round is a draw.
  int frames = 0;
  ASSERT_TRUE(VersusWorld::FramesUntil([&] { return ++frames, g_VersusState == kVersusResult; }, 3500, 34));
  EXPECT_GE(frames * 34, 100000 - 34);
  EXPECT_EQ(g_VersusTimeLeft, 0.0f);
  EXPECT_EQ(g_VersusWinner, kNoWinner);

  // Poses from 2 s, the menu at 6.98 s.
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_VersusTimer >= kResultPoseMs + 34; }, 200));
  EXPECT_TRUE(MusicStarted(kDefeatMusic)) << "a draw plays the defeat music";
  EXPECT_FALSE(MusicStarted(kVictoryMusic));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(g_VersusCharas[i]->Status.ActionState, 18) << i;
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_VersusMenuOpen != 0; }, 400));

  // Rematch: the same set-up loads again into the same slots.
  ChooseConfirmed(0);
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_VersusState == kVersusLoading; }, 60));
  LoadAndIntro(true);
  EXPECT_EQ(SlotCounters(), first);

  // The pause menu's back-to-select, then the select screen's cancel leaves for the title.
  VersusWorld::Tap(SDL_SCANCODE_RETURN);
  ASSERT_EQ(g_VersusMenuOpen, 1u);
  ChooseConfirmed(2);
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_VersusState == kVersusSelect; }, 60));
  for (CChara* c : g_VersusCharas) EXPECT_EQ(c, nullptr);
  ASSERT_TRUE(Until(kVersusSelect, kSelectInput, 60));
  VersusWorld::Tap(SDL_SCANCODE_X);
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_SceneId == kSceneTitle; }, 60));
  VersusWorld::Frame();
  EXPECT_EQ(VersusWorld::TaskCount(), 1);
  EXPECT_NE(g_TaskHead->next->update, UpdateVersusScene);
}

TEST_F(VersusFlowTest, FourComputerFightersToTheTimeOutAndOutThroughTheResultMenu) {
  StartScene(kSceneVersus0);
  ASSERT_TRUE(Until(kVersusSelect, kSelectInput, 60));
  for (int i = 0; i < kVersusSlots; ++i) {
    g_VersusSetup.Slots[i].Type = kSlotComputer;
    g_VersusSetup.Slots[i].Team = uint8_t(i);
    g_VersusSetup.Slots[i].CharaChoice = uint8_t(i);
  }
  g_VersusSetup.PlacedItems = 3;
  SelectToLoading(0);
  LoadAndIntro(false);
  EXPECT_EQ(g_VersusSetup.HumanCount, 0);
  EXPECT_EQ(g_VersusSetup.TeamCount, 4);
  for (CChara* c : g_VersusCharas) ASSERT_NE(c, nullptr);

  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_VersusState == kVersusResult; }, 3500, 34));
  const uint8_t winner = g_VersusWinner;
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_VersusMenuOpen != 0; }, 600));
  EXPECT_EQ(g_VersusWinner, winner) << "decided once, when the round ended";
  ChooseConfirmed(2);
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_SceneId == kSceneTitle; }, 60));
  VersusWorld::Frame();
  for (CChara* c : g_VersusCharas) EXPECT_EQ(c, nullptr);
  EXPECT_EQ(g_VersusStage, nullptr);
  EXPECT_EQ(VersusWorld::TaskCount(), 1);
}

TEST_F(VersusFlowTest, EscHeldReopensThePauseAndAPressAsTheRoundEndsOpensNone) {
  StartScene(kSceneVersus0);
  SelectToLoading(0);
  LoadAndIntro(true);

  VersusWorld::Press(SDL_SCANCODE_ESCAPE);
  VersusWorld::Frame();
  ASSERT_EQ(g_VersusMenuOpen, 1u);
  EXPECT_EQ(g_VersusMenuOwner, 0);
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_VersusTimer > kMenuOpenMs; }, 30));
  VersusWorld::Tap(SDL_SCANCODE_RETURN);
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_VersusMenuOpen == 0; }, 30));
  VersusWorld::Frame();
  EXPECT_EQ(g_VersusMenuOpen, 1u) << "Esc is still down: the pause opens again";

  VersusWorld::Release(SDL_SCANCODE_ESCAPE);
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_VersusTimer > kMenuOpenMs; }, 30));
  VersusWorld::Tap(SDL_SCANCODE_RETURN);
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_VersusMenuOpen == 0; }, 30));
  for (int i = 0; i < 5; ++i) VersusWorld::Frame();
  EXPECT_EQ(g_VersusMenuOpen, 0u);
  EXPECT_EQ(g_VersusState, kVersusBattle);

  // The round ends on the frame of the press: the result starts, no menu.
  g_VersusTimeLeft = 0.001f;
  VersusWorld::Press(SDL_SCANCODE_RETURN);
  VersusWorld::Frame();
  VersusWorld::Release(SDL_SCANCODE_RETURN);
  EXPECT_EQ(g_VersusState, kVersusResult);
  EXPECT_EQ(g_VersusMenuOpen, 0u);
  VersusWorld::Frame();
  EXPECT_EQ(g_VersusMenuOpen, 0u) << "the result menu waits for its time";
}

TEST_F(VersusFlowTest, TenRematchesLoadIntoTheSameSlotsAndFreeTheBattleEachTime) {
  StartScene(kSceneVersus0);
  ASSERT_TRUE(Until(kVersusSelect, kSelectInput, 60));
  g_VersusSetup.Slots[2].Type = kSlotComputer;
  g_VersusSetup.PlacedItems = 2;
  SelectToLoading(0);
  LoadAndIntro(true);
  const Counters first = SlotCounters();
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    VersusWorld::Tap(SDL_SCANCODE_RETURN);
    ASSERT_EQ(g_VersusMenuOpen, 1u);
    ChooseConfirmed(1);  // rematch
    ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_VersusState == kVersusLoading; }, 60));
    LoadAndIntro(true);
    EXPECT_EQ(SlotCounters(), first);
  }
}

// The player is told which pack's character or stage did not load.
std::vector<std::string>& LoadBoxes() {
  static std::vector<std::string> boxes;
  return boxes;
}

TEST_F(VersusFlowTest, ABrokenCharacterOrStageEndsTheSceneWithTheIndicatorStoppedAndTheLockFree) {
  for (bool brokenStage : {false, true}) {
    SCOPED_TRACE(brokenStage ? "stage" : "character");
    StartScene(kSceneVersus0);
    ASSERT_TRUE(Until(kVersusSelect, kSelectInput, 60));
    const GameState* gs = GetGameState();
    g_VersusSetup.Slots[1].CharaChoice = 1;
    CCharaData* def = GetCharaData(gs->CharaList[1]);
    CStage* stage = GetStage(gs->StageList[0]);
    ASSERT_NE(def, nullptr);
    ASSERT_NE(stage, nullptr);
    char keptMesh[sizeof def->BodyMeshFile], keptModel[sizeof stage->MainModelPath];
    memcpy(keptMesh, def->BodyMeshFile, sizeof keptMesh);
    memcpy(keptModel, stage->MainModelPath, sizeof keptModel);
    if (brokenStage)
      strcpy(stage->MainModelPath, "Stage\\Missing.x");
    else
      strcpy(def->BodyMeshFile, "Chara\\Missing.x");

    LoadBoxes().clear();
    plat::SetMessageBoxHook([](const char* text, const char*) { LoadBoxes().push_back(text); });
    SelectToLoading(0);
    VersusWorld::Frame();
    plat::SetMessageBoxHook(nullptr);
    memcpy(def->BodyMeshFile, keptMesh, sizeof keptMesh);
    memcpy(stage->MainModelPath, keptModel, sizeof keptModel);
    EXPECT_EQ(g_SceneId, kSceneTitle) << "the scene ended";
    // The mesh loader's own box comes first; the scene's names the pack.
    ASSERT_FALSE(LoadBoxes().empty());
    const std::string& last = LoadBoxes().back();
    EXPECT_NE(last.find(brokenStage ? "个场地的模型或贴图无法载入" : "个角色的模型、贴图或声音无法载入"),
              std::string::npos)
        << plat::Cp936ToUtf8(last.c_str());
    EXPECT_NE(last.find(".gdp："), std::string::npos);
    EXPECT_EQ(GetLoadingState(), kLoadingEnded);
    auto other = std::async(std::launch::async, [] {
      LockLoader();
      UnlockLoader();
    });
    EXPECT_EQ(other.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the loader lock is free";
    VersusWorld::Frame();
    for (CChara* c : g_VersusCharas) EXPECT_EQ(c, nullptr);
    EXPECT_EQ(g_VersusStage, nullptr);
    EXPECT_EQ(VersusWorld::TaskCount(), 1);
  }
}

TEST_F(VersusFlowTest, StocksDropFightersBackOnlyAfterTheirTimerAndTheWinnerIsKept) {
  StartScene(kSceneVersus0);
  ASSERT_TRUE(Until(kVersusSelect, kSelectInput, 60));
  g_VersusSetup.Slots[1].Team = 1;
  g_VersusSetup.Slots[2].Type = kSlotComputer;
  g_VersusSetup.Slots[2].Team = 1;
  SelectToLoading(4);
  g_VersusSetup.StockMode = 1;
  // No time limit: 1000 s, and anything from 999 s on, is never counted down.
  g_VersusSetup.Stocks = 2;
  g_VersusSetup.TimeRule = 4;
  LoadAndIntro(true);
  EXPECT_EQ(g_VersusTimeLeft, 1000.0f);
  VersusWorld::Frame();
  EXPECT_EQ(g_VersusTimeLeft, 1000.0f);
  g_VersusTimeLeft = 999.0f;
  VersusWorld::Frame();
  EXPECT_EQ(g_VersusTimeLeft, 999.0f);
  BattleSetup& s = g_VersusSetup;
  ASSERT_EQ(s.TeamStocks[1], 2);
  CChara* p1 = g_VersusCharas[0];
  CChara* b = g_VersusCharas[1];
  CChara* c = g_VersusCharas[2];

  b->KnockOut();
  b->Status.StateTimer = 5.0f;
  VersusWorld::Frame();
  EXPECT_EQ(b->Status.ActionState, 16) << "still out while its timer runs";
  EXPECT_EQ(s.TeamStocks[1], 2);
  b->Status.StateTimer = 0.0f;
  VersusWorld::Frame();
  EXPECT_NE(b->Status.ActionState, 16) << "dropped back in";
  EXPECT_EQ(s.TeamStocks[1], 1);

  // The last stock takes the whole team out.
  c->KnockOut();
  c->Status.StateTimer = 0.0f;
  VersusWorld::Frame();
  EXPECT_EQ(s.TeamStocks[1], 0);
  EXPECT_EQ(b->Status.ActionState, 16);
  EXPECT_EQ(c->Status.ActionState, 16);
  VersusWorld::Frame();
  ASSERT_EQ(g_VersusState, kVersusResult);
  EXPECT_EQ(g_VersusWinner, 0);

  // A busy fighter's queued action is dropped in the result state: a step that ends goes back
  // to idle instead of into the pose it had queued.
  p1->Status.ActionState = 2;
  p1->Status.StateTimer = 0.49f;
  p1->Status.ActionAngle = 0.0f;
  p1->Status.MoveHeld = 0;
  p1->Status.NextAction = 7;
  VersusWorld::Frame();
  EXPECT_EQ(p1->Status.ActionState, 0);
  EXPECT_EQ(p1->Status.NextAction, 0);
  EXPECT_EQ(p1->Animation, p1->Motion[0]) << "idle";

  // Whatever happens after the end, the round's winner stays.
  s.TeamStocks[1] = 5;
  ASSERT_EQ(GetVersusWinner(), 1);
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_VersusTimer >= kResultPoseMs + 34; }, 200));
  EXPECT_EQ(g_VersusWinner, 0);
  EXPECT_EQ(p1->Status.ActionState, 18);
  EXPECT_EQ(p1->Animation, p1->Motion[96]) << "the win pose";
  EXPECT_TRUE(MusicStarted(kVictoryMusic));
}

TEST_F(VersusFlowTest, TwoHumansGetTheirOwnRigsAndDifferentOpponentsAndRandomCardsPickFromTheList) {
  StartScene(kSceneVersus0);
  ASSERT_TRUE(Until(kVersusSelect, kSelectInput, 60));
  const GameState* gs = GetGameState();
  BattleSetup& s = g_VersusSetup;
  // Player 2 in slot 0 and player 1 in slot 1, on one team against two computer fighters.
  s.Slots[0].Type = kSlotPlayer2;
  s.Slots[1].Type = kSlotPlayer1;
  s.Slots[1].Team = 0;
  s.Slots[2].Type = kSlotComputer;
  s.Slots[3].Type = kSlotComputer;
  s.Slots[2].CharaChoice = gs->SelectableCharaCount;  // the random card
  s.Slots[3].CharaChoice = 200;                       // past the list: random as well
  SelectToLoading(4);
  s.StageChoice = gs->SelectableStageCount;
  g_VersusCameras[0] = g_VersusCameras[1] = CameraRig{};
  LoadAndIntro(true);
  EXPECT_EQ(s.HumanCount, 2);
  EXPECT_EQ(g_VersusCharas[0]->GetTarget(), g_VersusCharas[2]);
  EXPECT_EQ(g_VersusCharas[1]->GetTarget(), g_VersusCharas[3]) << "not the opponent player 2 took";
  EXPECT_EQ(static_cast<CPlayerChara*>(g_VersusCharas[0])->GetPadIndex(), 1);
  EXPECT_EQ(static_cast<CPlayerChara*>(g_VersusCharas[1])->GetPadIndex(), 0);
  // Each rig follows its own player's fighter: player 1's rig 0, player 2's rig 1.
  for (int p = 0; p < 2; ++p) {
    const CVector3 eye = g_VersusCameras[p].Eye;
    const CVector3* own = g_VersusCharas[p == 0 ? 1 : 0]->GetPosition();
    const CVector3* other = g_VersusCharas[p == 0 ? 0 : 1]->GetPosition();
    EXPECT_LT((eye - *own).Length(), (eye - *other).Length()) << "rig " << p;
  }
  bool stageListed = false;
  for (uint8_t k = 0; k < gs->SelectableStageCount; ++k) stageListed |= g_VersusStage == GetStage(gs->StageList[k]);
  EXPECT_TRUE(stageListed);
  for (int i = 2; i < 4; ++i) {
    bool listed = false;
    for (uint8_t k = 0; k < gs->SelectableCharaCount; ++k)
      listed |= memcmp(g_VersusCharas[i]->BodyMeshFile, GetCharaData(gs->CharaList[k])->BodyMeshFile,
                       sizeof g_VersusCharas[i]->BodyMeshFile) == 0;
    EXPECT_TRUE(listed) << i;
  }
}

TEST_F(VersusFlowTest, EscOnTheSelectScreenAndTheRulesOpensTheExitDialogWhoseQuitLeaves) {
  for (bool rules : {false, true}) {
    SCOPED_TRACE(rules ? "rules" : "select");
    StartScene(kSceneVersus0);
    ASSERT_TRUE(Until(kVersusSelect, kSelectInput, 60));
    if (rules) {
      VersusWorld::Tap(SDL_SCANCODE_RETURN);
      ASSERT_TRUE(Until(kVersusSelect, kRulesInput, 60));
    }
    VersusWorld::Tap(SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(IsExitDialogOpen());
    const uint8_t sub = g_VersusSubState;
    ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_ExitDialogTimer > 450; }, 30));
    VersusWorld::Tap(SDL_SCANCODE_DOWN);  // the screen's own input waits while the dialog is open
    EXPECT_EQ(g_VersusSubState, sub);
    EXPECT_EQ(g_VersusCursor, 0u);
    VersusWorld::Tap(SDL_SCANCODE_UP);
    VersusWorld::Tap(SDL_SCANCODE_Z);  // quit
    ASSERT_TRUE(VersusWorld::FramesUntil([] { return !IsExitDialogOpen(); }, 30));
    EXPECT_EQ(g_VersusSubState, rules ? kRulesLeave : kSelectLeave);
    ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_SceneId == kSceneTitle; }, 60));
  }
}

}  // namespace
