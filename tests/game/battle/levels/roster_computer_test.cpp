// All fourteen characters in whole computer battles of the offline versus scene, left to the
// computer alone: the roster battles (../../moves/roster_battles.h) at the strongest level of
// the rules menu, two stocks a team and the 300 s time rule, the gauges as the rules fill them.
// Over its battles every character starts each of its normal special moves, one that keeps a
// charge (kinds 2 and 4) always after holding it; every move started ends; every battle ends,
// most by knock-out. What each character started and brought off is printed per move, the
// super and finishing moves included (they need an awakening and low life, so no count is
// asked of them). Feyla's grab dash takes hold of someone in most of the dashes the computer
// makes.
#include <gtest/gtest.h>

#include <cstdio>

#include "../../moves/roster_battles.h"
#include "game/fighter/chara.h"
#include "game/shell/unity.h"
#include "game/versus/versus_scene.h"

using versustest::VersusWorld;
using namespace rosterbattles;

namespace {

constexpr float kBattleSeconds = 300.0f;
constexpr uint8_t kGrabDash = 20;

// One fighter, frame by frame: its running move, and which slot it held on the frame before.
struct Watch {
  int entry = 0;
  bool moving = false;
  float since = 0.0f;
  int heldSlot = -1;
  uint32_t starts[3] = {};
  int dashPhase = -1;  // the grab dash's phase on the frame before (-1 outside it)
};

struct Tally {
  int battles = 0;
  uint32_t started[5] = {}, succeeded[5] = {}, unheld[3] = {};
};
Tally g_tally[kCharacters];
int g_knockOutEnds = 0, g_battlesRun = 0;
// The grab dash: its dashes (phase 1 begun) and those that took hold of someone (phase 2).
int g_dashes = 0, g_dashGrabs = 0;

class RosterComputerTest : public RosterBattleSuite {
 protected:
  static void SetUpTestSuite() { StartWorld(); }
  static void TearDownTestSuite() {
    // The definitions are read while the game still runs.
    if (started_) Summarise();
    StopWorld();
  }
  static void Summarise();
};

// Over the battles this run played: the table per move, and what every character must have done.
void RosterComputerTest::Summarise() {
  int characters = 0;
  for (int e = 0; e < kCharacters; ++e) {
    const Tally& t = g_tally[e];
    if (t.battles == 0) continue;
    ++characters;
    std::printf("%-8s %d battles, started/succeeded by slot:", kNames[e], t.battles);
    for (int k = 0; k < 5; ++k) std::printf(" %u/%u", t.started[k], t.succeeded[k]);
    std::printf("; chargeable slots started unheld: %u %u %u\n", t.unheld[0], t.unheld[1], t.unheld[2]);
  }
  std::printf("%d of %d battles ended by knock-out\n", g_knockOutEnds, g_battlesRun);
  std::printf("Feyla's grab dash: %d dashes, %d took hold\n", g_dashes, g_dashGrabs);
  // The whole run only: a shard has too few battles for every character.
  if (g_battlesRun < kBattles) return;
  const CCharaData* def = nullptr;
  for (int e = 0; e < kCharacters; ++e) {
    const Tally& t = g_tally[e];
    def = GetCharaData(uint8_t(e));
    if (!def) continue;
    for (int k = 0; k < 3; ++k) {
      const MoveSlot& slot = def->NormalSlot[k];
      if (slot.MoveId >= 68) continue;
      EXPECT_GT(t.started[k], 0u) << kNames[e] << " never started the move of slot " << k;
      if (slot.ChargeKind == 2 || slot.ChargeKind == 4) {
        EXPECT_EQ(t.unheld[k], 0u) << kNames[e] << " started chargeable slot " << k << " without holding it";
      }
    }
  }
  EXPECT_GT(2 * g_knockOutEnds, g_battlesRun) << "most battles end by knock-out";
  EXPECT_GT(g_dashes, 0) << "Feyla never dashed";
  EXPECT_GT(2 * g_dashGrabs, g_dashes) << "Feyla's dash seldom grabs";
}

TEST_P(RosterComputerTest, TheComputerStartsEveryMoveItself) {
  const int battle = GetParam();
  const uint8_t* lineUp = kLineUps[battle];
  ASSERT_NO_FATAL_FAILURE(StartBattle(lineUp, {3 /* 300 s */, 2, unsigned(301 + battle)}));

  Watch watch[kVersusSlots];
  for (int i = 0; i < kVersusSlots; ++i) watch[i].entry = lineUp[i];
  float now = 0.0f;
  bool any = true;
  for (; BattleGoesOn(now, kBattleSeconds, any); now += kFrameSeconds) {
    VersusWorld::Frame(kFrameMs);
    any = false;
    for (int i = 0; i < kVersusSlots; ++i) {
      CChara* c = g_VersusCharas[i];
      Watch& w = watch[i];
      const CharaStatus& s = c->Status;
      const char* name = kNames[w.entry];
      ASSERT_TRUE(FinitePosition(c)) << name;
      // A slot that started this frame: was it held on the frame before, when it charges?
      for (int k = 0; k < 3; ++k) {
        if (StartsOf(c, k) == w.starts[k]) continue;
        w.starts[k] = StartsOf(c, k);
        const uint8_t kind = SlotDef(c, k).ChargeKind;
        if ((kind == 2 || kind == 4) && w.heldSlot != k) ++g_tally[w.entry].unheld[k];
      }
      w.heldSlot = s.MoveHeld ? s.MoveSlotIndex : -1;
      const int dashPhase = InMove(c) && s.MoveId == kGrabDash ? s.MovePhase : -1;
      if (dashPhase != w.dashPhase) {
        g_dashes += dashPhase == 1;
        g_dashGrabs += dashPhase == 2;
      }
      w.dashPhase = dashPhase;
      const bool moving = InMove(c);
      any = any || moving;
      if (moving && !w.moving) w.since = now;
      w.moving = moving;
      ASSERT_TRUE(MoveEnds(c, moving, w.since, now)) << name;
    }
  }
  EXPECT_NE(g_VersusState, kVersusBattle) << "the time rule did not end the battle";
  const bool knockOut = g_VersusTimeLeft > 0.0f;
  ++g_battlesRun;
  g_knockOutEnds += knockOut;
  std::printf("battle %d, %.1f s%s:", battle, double(now), knockOut ? " (ended by knock-out)" : "");
  for (int i = 0; i < kVersusSlots; ++i) {
    CChara* c = g_VersusCharas[i];
    Tally& t = g_tally[watch[i].entry];
    ++t.battles;
    std::printf(" %s", kNames[watch[i].entry]);
    for (int k = 0; k < 5; ++k) {
      t.started[k] += StartsOf(c, k);
      t.succeeded[k] += SuccessesOf(c, k);
      std::printf("%s%u/%u", k ? " " : " ", StartsOf(c, k), SuccessesOf(c, k));
    }
    std::printf(";");
  }
  std::printf("\n");
  std::fflush(stdout);
}

INSTANTIATE_TEST_SUITE_P(Battles, RosterComputerTest, ::testing::Range(0, kBattles));

}  // namespace
