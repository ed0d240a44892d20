// What the whole-roster battle tests share: eleven battles of four computer fighters in the
// offline versus scene, on the sample data set in the test's own process, every character in
// three or four of them. One world serves a suite's battles (back to the select screen between
// them); the battles are the suite's parameters, so that it may run them in shards.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../versus/scene/versus_world.h"
#include "engine/task.h"
#include "game/fighter/chara.h"
#include "game/settings/settings.h"
#include "game/shell/scene.h"
#include "game/versus/versus_scene.h"

namespace rosterbattles {

constexpr int kCharacters = 14;
inline const char* const kNames[kCharacters] = {"Velisse", "Orlaine", "Feyla",  "Zelphine", "Quoma",
                                                "Dravik",  "Pirrow",  "Hestrel", "Tobble",  "Caddrel",
                                                "Skrell",  "Tamsel",  "Gorrin",  "Velissex"};

// The chara-table entries of each battle's four fighters: every character three or four
// times, 58 of the 91 pairs met.
inline constexpr uint8_t kLineUps[][kVersusSlots] = {{4, 2, 9, 8},   {7, 0, 11, 12}, {1, 3, 6, 10}, {13, 5, 7, 8},
                                                     {13, 10, 3, 9}, {6, 0, 2, 12},  {11, 5, 4, 1}, {6, 4, 2, 13},
                                                     {9, 7, 1, 0},   {12, 10, 8, 5}, {11, 3, 10, 0}};
constexpr int kBattles = int(sizeof kLineUps / sizeof kLineUps[0]);

constexpr uint32_t kFrameMs = 17;
constexpr float kFrameSeconds = 0.001f * kFrameMs;
constexpr float kLongestMove = 60.0f;

inline bool InMove(const CChara* c) { return c->Status.ActionState == 13 || c->Status.ActionState == 14; }

// Slots 0-2 are the normal slots, 3 and 4 the super slots.
inline uint32_t StartsOf(CChara* c, int slot) {
  const BattleStats* st = c->GetBattleStats();
  return slot < 3 ? st->SlotUses[slot] : st->SuperUses[slot - 3];
}
inline uint32_t SuccessesOf(CChara* c, int slot) {
  const BattleStats* st = c->GetBattleStats();
  return slot < 3 ? st->SlotMoveScore[slot] : st->SuperMoveScore[slot - 3];
}
inline const MoveSlot& SlotDef(const CChara* c, int slot) {
  return slot < 3 ? c->NormalSlot[slot] : c->SuperSlot[slot - 3];
}

// The character's place in the select list; a character the fresh progress has not unlocked
// yet is unlocked here.
inline int ChoiceOf(uint8_t entry) {
  GameState* gs = GetGameState();
  for (uint8_t k = 0; k < gs->SelectableCharaCount; ++k)
    if (gs->CharaList[k] == entry) return k;
  if (gs->SelectableCharaCount >= sizeof gs->CharaList) return -1;
  gs->CharaList[gs->SelectableCharaCount] = entry;
  return gs->SelectableCharaCount++;
}

// Every task but the list's ends goes, then one pass lets them go.
inline void ClearTasks() {
  for (TaskNode* t = g_TaskHead->next; t && t->next; t = t->next) t->state = kTaskRemove;
  versustest::VersusWorld::Frame();
}

// The rules a suite plays its battles by, beside what every battle has: the line-up's four
// computer fighters at level 4, one team each, in stock mode on the largest sample stage.
struct Rules {
  uint8_t timeRule;
  uint8_t stocks;
  unsigned seed;  // the game's random numbers, from the battle's start
};

// Back to the select screen, then through the rules up to the battle's first pass.
inline void StartBattle(const uint8_t* lineUp, const Rules& rules) {
  using versustest::VersusWorld;
  ASSERT_TRUE(VersusWorld::BackToSelect()) << "state " << int(g_VersusState);
  BattleSetup& setup = g_VersusSetup;
  for (int i = 0; i < kVersusSlots; ++i) {
    const int choice = ChoiceOf(lineUp[i]);
    ASSERT_GE(choice, 0) << kNames[lineUp[i]];
    setup.Slots[i].Type = kSlotComputer;
    setup.Slots[i].Team = uint8_t(i);
    setup.Slots[i].CharaChoice = uint8_t(choice);
  }
  const GameState* gs = GetGameState();
  for (uint8_t k = 0; k < gs->SelectableStageCount; ++k)
    if (gs->StageList[k] == 0) setup.StageChoice = k;  // the largest sample stage
  setup.TimeRule = rules.timeRule;
  setup.StockMode = 1;
  setup.Stocks = rules.stocks;
  setup.ComputerLevel = 4;
  std::srand(rules.seed);
  g_VersusSubState = kRulesStart;
  ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_VersusState == kVersusBattle; }, 2000));
}

// The frames of a battle of `battleSeconds`, then of the result state until the moves still
// running have ended, at most the longest move past the battle's time.
inline bool BattleGoesOn(float now, float battleSeconds, bool anyMoving) {
  return now < battleSeconds + kLongestMove && (g_VersusState == kVersusBattle || anyMoving);
}

// A fighter's position stays finite.
inline ::testing::AssertionResult FinitePosition(const CChara* c) {
  const CVector3& p = c->Status.Position;
  if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "position (" << p.x << ", " << p.y << ", " << p.z << ")";
}

// A move started `since` is still running `now`: at most the longest move.
inline ::testing::AssertionResult MoveEnds(const CChara* c, bool moving, float since, float now) {
  if (!moving || now - since <= kLongestMove) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "stuck in move " << int(c->Status.MoveId) << " phase "
                                       << int(c->Status.MovePhase);
}

// The suites' fixture: one world started with the versus scene for all of a suite's battles.
class RosterBattleSuite : public ::testing::TestWithParam<int> {
 protected:
  static void StartWorld() {
    std::string error;
    started_ = world_.Start(kSceneVersus0, &error);
    if (!started_) ADD_FAILURE() << error;
  }
  static void StopWorld() {
    if (!started_) return;
    ClearTasks();
    world_.Stop();
  }
  void SetUp() override { ASSERT_TRUE(started_); }

  inline static versustest::VersusWorld world_;
  inline static bool started_ = false;
};

}  // namespace rosterbattles
