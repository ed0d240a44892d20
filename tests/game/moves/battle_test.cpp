// Tobble against Dravik, both computer fighters, in the whole game on the sample data set: for
// three seeds, 100 s of battle in which every move either of them starts ends, leaves the
// fighter as a move must, and no captive is held by a fighter that is not in a move. What each
// started and brought off is printed for the record.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../versus/scene/versus_world.h"
#include "game/battle/computer_chara.h"
#include "game/fighter/chara.h"
#include "game/settings/settings.h"
#include "game/shell/scene.h"
#include "game/versus/versus_scene.h"

using versustest::VersusWorld;

namespace {

constexpr uint8_t kTobble = 8, kDravik = 5;
constexpr uint32_t kFrameMs = 17;
constexpr float kBattleSeconds = 100.0f;
constexpr float kLongestMove = 60.0f;

bool InMove(const CChara* c) {
  const uint8_t s = c->Status.ActionState;
  return s == 13 || s == 14 || c->Status.MoveHeld;
}

// What a fighter must look like on the frame its move is over, unless it was captured.
std::string Unclean(const CChara* c) {
  const CharaStatus& s = c->Status;
  if (s.ActionState == 15) return "";
  for (CEffectInstance* e : s.MoveEffect)
    if (e) return "an effect left in a move slot";
  if (s.Opacity != 1.0f) return "not opaque";
  if (s.EventCamera.DarkenAlpha != 0) return "screen still darkened";
  if (s.GrabPartner && s.GrabPartner->Status.ActionState == 15) return "still holds a captive";
  return "";
}

struct Watch {
  const char* name = "";
  bool moving = false;
  float since = 0.0f;
  int entered = 0, ended = 0;
};

class MoveBattleTest : public ::testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(world_.Start(kSceneVersus0, &error)) << error;
  }
  void TearDown() override { world_.Stop(); }
  VersusWorld world_;
};

// The character's place in the select list; a character the fresh progress has not unlocked
// yet is unlocked here.
int ChoiceOf(uint8_t chara) {
  GameState* gs = GetGameState();
  for (uint8_t k = 0; k < gs->SelectableCharaCount; ++k)
    if (gs->CharaList[k] == chara) return k;
  if (gs->SelectableCharaCount >= sizeof gs->CharaList) return -1;
  gs->CharaList[gs->SelectableCharaCount] = chara;
  return gs->SelectableCharaCount++;
}

TEST_P(MoveBattleTest, EveryStartedMoveEnds) {
  const unsigned seed = GetParam();
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_VersusSubState == kSelectInput; }, 100));
  const int tobble = ChoiceOf(kTobble), dravik = ChoiceOf(kDravik);
  ASSERT_GE(tobble, 0);
  ASSERT_GE(dravik, 0);
  BattleSetup& setup = g_VersusSetup;
  for (int i = 0; i < kVersusSlots; ++i) setup.Slots[i].Type = kSlotEmpty;
  setup.Slots[0].Type = setup.Slots[1].Type = kSlotComputer;
  setup.Slots[0].Team = 0;
  setup.Slots[1].Team = 1;
  setup.Slots[0].CharaChoice = uint8_t(tobble);
  setup.Slots[1].CharaChoice = uint8_t(dravik);
  const GameState* gs = GetGameState();
  for (uint8_t k = 0; k < gs->SelectableStageCount; ++k)
    if (gs->StageList[k] == 0) setup.StageChoice = k;  // the largest sample stage
  setup.TimeRule = 4;
  setup.StockMode = 1;
  setup.Stocks = 5;
  setup.ComputerLevel = 4;
  srand(seed);
  g_VersusSubState = kRulesStart;
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_VersusState == kVersusBattle; }, 2000));

  Watch watch[2];
  watch[0].name = "Tobble";
  watch[1].name = "Dravik";
  float seconds = 0.0f;
  for (; seconds < kBattleSeconds && g_VersusState == kVersusBattle; seconds += float(kFrameMs) * 0.001f) {
    // The moves are what is tried here: the slot gauges stay full, and the battle runs in five
    // spans of 20 s: the computer players' own decisions, then each normal slot used whenever
    // the decisions allow, then awakened at a sixth of their life, when they try the super moves.
    const int span = int(seconds / 20.0f);
    for (int i = 0; i < 2; ++i) {
      CChara* c = g_VersusCharas[i];
      ASSERT_TRUE(c);
      CharaStatus& s = c->Status;
      for (float& gauge : s.SlotGauge) gauge = 1.0f;
      s.DisabledActions &= kAiOneTouch - 1;
      if (span >= 1 && span <= 3) s.DisabledActions |= kAiUseSlot0 << (span - 1);
      if (span == 4) {
        s.AwakeningGauge = 100.0f;
        const float low = float(c->MaxLife / 6) - 1.0f;
        if (s.Life > low) s.Life = s.RedLife = low;
      }
    }
    VersusWorld::Frame(kFrameMs);
    for (int i = 0; i < 2; ++i) {
      CChara* c = g_VersusCharas[i];
      Watch& w = watch[i];
      const bool moving = InMove(c);
      if (moving && !w.moving) {
        ++w.entered;
        w.since = seconds;
      } else if (!moving && w.moving) {
        ++w.ended;
        const std::string what = Unclean(c);
        EXPECT_EQ(what, "") << w.name << " after move " << int(c->Status.MoveId) << " at " << seconds << " s";
      }
      w.moving = moving;
      if (moving) {
        ASSERT_LT(seconds - w.since, kLongestMove)
            << w.name << " stuck in move " << int(c->Status.MoveId) << " phase " << int(c->Status.MovePhase);
      }
      // A captive is held only by a fighter in a move that holds it back.
      if (c->Status.ActionState == 15) {
        const CChara* holder = c->Status.GrabPartner;
        ASSERT_TRUE(holder) << w.name << " held without a partner at " << seconds << " s";
        EXPECT_EQ(holder->Status.GrabPartner, c);
        EXPECT_TRUE(holder->Status.ActionState == 13 || holder->Status.ActionState == 14)
            << w.name << " held by a fighter in state " << int(holder->Status.ActionState);
      }
    }
  }
  for (int i = 0; i < 2; ++i) {
    const CChara* c = g_VersusCharas[i];
    const BattleStats* st = const_cast<CChara*>(c)->GetBattleStats();
    const Watch& w = watch[i];
    EXPECT_EQ(w.ended + (w.moving ? 1 : 0), w.entered) << w.name;
    std::printf("seed %u, %.1f s: %s started %u %u %u | %u %u, succeeded %u %u %u | %u %u; moves entered %d\n",
                seed, double(seconds), w.name, st->SlotUses[0], st->SlotUses[1], st->SlotUses[2], st->SuperUses[0],
                st->SuperUses[1], st->SlotMoveScore[0], st->SlotMoveScore[1], st->SlotMoveScore[2],
                st->SuperMoveScore[0], st->SuperMoveScore[1], w.entered);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, MoveBattleTest, ::testing::Values(11u, 22u, 33u));

}  // namespace
