// Pirrow against Tamsel, both computer fighters, in the whole game on the sample data set: for
// three seeds, 100 s of battle in which every move either of them starts ends, leaves the
// fighter as a move must, and no captive is held by a fighter that is not in a move. What each
// started, how often Pirrow's casts failed, and what each brought off is printed for the record.
//
// One world serves the three battles (a fresh versus scene each): writing the data set is most
// of what a world costs.
//
// The computer never releases a held slot of charge kind 3 or 4, so those slots play as kind 2
// here, which it charges and releases itself. The gauges stay full, both may use their second
// super move at any life, and from 50 s on a move the fighter has not started yet is started
// through the start operations whenever the fighter stands free, at most every 3 s, as a
// player's button would (a chargeable one held for 1.3 s).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../versus/scene/versus_world.h"
#include "engine/task.h"
#include "game/battle/computer_chara.h"
#include "game/fighter/chara.h"
#include "game/settings/settings.h"
#include "game/shell/scene.h"
#include "game/versus/versus_scene.h"

using versustest::VersusWorld;

namespace {

constexpr uint8_t kPirrow = 6, kTamsel = 11;
constexpr uint8_t kMishap = 45;
constexpr uint32_t kFrameMs = 17;
constexpr float kBattleSeconds = 100.0f;
constexpr float kLongestMove = 60.0f;
constexpr float kStartedByHandFrom = 50.0f;
constexpr float kStartEvery = 3.0f;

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
  if (s.Summon[0] || s.Summon[1]) return "a summon left";
  return "";
}

struct Watch {
  const char* name = "";
  bool moving = false;
  float since = 0.0f;
  uint8_t id = 0;
  int entered = 0, ended = 0, mishaps = 0;
  int perMove[68] = {};
  float lastHandStart = -100.0f;
  int handSlot = -1;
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

// How often the fighter's slot (0-2 normal, 3-4 super) was started, from its battle counters:
// a start the move ends on its own frame (a charge move released at once) is never seen in a
// move state.
uint32_t StartsOf(CChara* c, int slot) {
  const BattleStats* st = c->GetBattleStats();
  return slot < 3 ? st->SlotUses[slot] : st->SuperUses[slot - 3];
}

// From 50 s: the first of the fighter's five slots it has not started yet, through the start
// operations, while it stands free; a chargeable slot is held 1.3 s first, as a button would.
void StartByHand(CChara* c, Watch& w, float now) {
  CharaStatus& s = c->Status;
  if (w.handSlot >= 0) {
    if (!s.MoveHeld || s.MoveSlotIndex != w.handSlot) {
      w.handSlot = -1;
    } else {
      const bool hold = now - w.lastHandStart < 1.3f;
      c->StartSpecialMove(uint8_t(w.handSlot), hold ? 1 : 0, 0, 0);
      if (!hold) w.handSlot = -1;
    }
    return;
  }
  if (now < kStartedByHandFrom || now - w.lastHandStart < kStartEvery) return;
  if (s.ActionState != 0 || s.MoveHeld) return;
  for (int slot = 0; slot < 5; ++slot) {
    const MoveSlot& def = slot < 3 ? c->NormalSlot[slot] : c->SuperSlot[slot - 3];
    if (def.MoveId >= 68 || StartsOf(c, slot) > 0) continue;
    bool started = false;
    if (slot >= 3) {
      started = c->StartSuperMove(uint8_t(slot - 3));
    } else if (def.ChargeKind != 0) {
      started = c->StartSpecialMove(uint8_t(slot), 1, 1, 0) && s.MoveHeld;
      if (started) w.handSlot = slot;
    } else {
      started = c->StartSpecialMove(uint8_t(slot), 0, 1, 0);
    }
    if (started) w.lastHandStart = now;
    return;
  }
}

class PirrowTamselBattleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    started_ = world_.Start(kSceneVersus0, &error);
    if (!started_) ADD_FAILURE() << error;
  }
  static void TearDownTestSuite() {
    for (TaskNode* t = g_TaskHead->next; t && t->next; t = t->next) t->state = kTaskRemove;
    VersusWorld::Frame();
    world_.Stop();
  }
  void SetUp() override { ASSERT_TRUE(started_); }

  static VersusWorld world_;
  static bool started_;
};
VersusWorld PirrowTamselBattleTest::world_;
bool PirrowTamselBattleTest::started_ = false;

TEST_F(PirrowTamselBattleTest, ThreeSeedsOf100Seconds) {
  int started[2] = {}, mishaps[2] = {}, succeeded[2] = {};
  int perMove[2][68] = {};
  uint32_t slotStarts[2][5] = {};
  for (unsigned seed : {11u, 22u, 33u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // A fresh versus scene for each seed.
    for (TaskNode* t = g_TaskHead->next; t && t->next; t = t->next) t->state = kTaskRemove;
    VersusWorld::Frame();
    ChangeScene(kSceneVersus0);
    ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_VersusSubState == kSelectInput; }, 100));
    const int pirrow = ChoiceOf(kPirrow), tamsel = ChoiceOf(kTamsel);
    ASSERT_GE(pirrow, 0);
    ASSERT_GE(tamsel, 0);
    BattleSetup& setup = g_VersusSetup;
    for (int i = 0; i < kVersusSlots; ++i) setup.Slots[i].Type = kSlotEmpty;
    setup.Slots[0].Type = setup.Slots[1].Type = kSlotComputer;
    setup.Slots[0].Team = 0;
    setup.Slots[1].Team = 1;
    setup.Slots[0].CharaChoice = uint8_t(pirrow);
    setup.Slots[1].CharaChoice = uint8_t(tamsel);
    const GameState* gs = GetGameState();
    for (uint8_t k = 0; k < gs->SelectableStageCount; ++k)
      if (gs->StageList[k] == 0) setup.StageChoice = k;  // the largest sample stage
    setup.TimeRule = 4;  // no time limit: the test counts the 100 s itself
    setup.StockMode = 1;
    setup.Stocks = 5;
    setup.ComputerLevel = 4;
    srand(seed);
    g_VersusSubState = kRulesStart;
    ASSERT_TRUE(VersusWorld::FramesUntil([] { return g_VersusState == kVersusBattle; }, 2000));

    Watch watch[2];
    watch[0].name = "Pirrow";
    watch[1].name = "Tamsel";
    float seconds = 0.0f;
    bool any = true;
    for (; g_VersusState == kVersusBattle && (seconds < kBattleSeconds || any);
         seconds += float(kFrameMs) * 0.001f) {
      for (int i = 0; i < 2; ++i) {
        CChara* c = g_VersusCharas[i];
        ASSERT_TRUE(c);
        CharaStatus& s = c->Status;
        for (MoveSlot& slot : c->NormalSlot)
          if (slot.ChargeKind == 3 || slot.ChargeKind == 4) slot.ChargeKind = 2;
        for (float& gauge : s.SlotGauge) gauge = 1.0f;
        s.AwakeningGauge = 100.0f;
        s.NoLimit = 1;
        if (seconds < kBattleSeconds) StartByHand(c, watch[i], seconds);
      }
      VersusWorld::Frame(kFrameMs);
      any = false;
      for (int i = 0; i < 2; ++i) {
        CChara* c = g_VersusCharas[i];
        Watch& w = watch[i];
        const bool moving = InMove(c);
        any = any || moving;
        if (moving && !w.moving) {
          ++w.entered;
          w.since = seconds;
          w.id = c->Status.MoveId;
          if (w.id < 68) ++w.perMove[w.id];
        } else if (moving && c->Status.MoveId != w.id) {
          // The mishap takes over a running cast; any other change is a move that ended and
          // another that began on one frame.
          if (c->Status.MoveId == kMishap) {
            ++w.mishaps;
          } else {
            ++w.ended;
            ++w.entered;
            w.since = seconds;
            if (c->Status.MoveId < 68) ++w.perMove[c->Status.MoveId];
          }
          w.id = c->Status.MoveId;
        } else if (!moving && w.moving) {
          ++w.ended;
          const std::string what = Unclean(c);
          EXPECT_EQ(what, "") << w.name << " after move " << int(w.id) << " at " << seconds << " s";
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
      ASSERT_LT(seconds, kBattleSeconds + kLongestMove);
    }
    for (int i = 0; i < 2; ++i) {
      const BattleStats* st = g_VersusCharas[i]->GetBattleStats();
      const Watch& w = watch[i];
      EXPECT_EQ(w.ended + (w.moving ? 1 : 0), w.entered) << w.name;
      int s = 0, ok = 0;
      for (int k = 0; k < 3; ++k) s += int(st->SlotUses[k]), ok += int(st->SlotMoveScore[k]);
      for (int k = 0; k < 2; ++k) s += int(st->SuperUses[k]), ok += int(st->SuperMoveScore[k]);
      std::printf("seed %u, %.1f s%s: %s started %d (%u %u %u | %u %u), mishaps %d, succeeded %d (%u %u %u | %u %u)\n",
                  seed, double(seconds), g_VersusState == kVersusBattle ? "" : " (the round ended)", w.name, s,
                  st->SlotUses[0], st->SlotUses[1], st->SlotUses[2], st->SuperUses[0], st->SuperUses[1], w.mishaps, ok,
                  st->SlotMoveScore[0], st->SlotMoveScore[1], st->SlotMoveScore[2], st->SuperMoveScore[0],
                  st->SuperMoveScore[1]);
      started[i] += s;
      mishaps[i] += w.mishaps;
      succeeded[i] += ok;
      for (int m = 0; m < 68; ++m) perMove[i][m] += w.perMove[m];
      for (int slot = 0; slot < 5; ++slot) slotStarts[i][slot] += StartsOf(g_VersusCharas[i], slot);
    }
  }
  const char* names[2] = {"Pirrow", "Tamsel"};
  const int first[2] = {40, 53};
  for (int i = 0; i < 2; ++i) {
    std::printf("%s in three battles: %d moves started, %d mishaps, %d succeeded; seen running by move:", names[i],
                started[i], mishaps[i], succeeded[i]);
    for (int m = first[i]; m < first[i] + 5; ++m) std::printf(" %d: %d", m, perMove[i][m]);
    std::printf("\n");
    for (int slot = 0; slot < 5; ++slot)
      EXPECT_GT(slotStarts[i][slot], 0u) << names[i] << " never started move " << first[i] + slot;
  }
  RecordProperty("pirrow_started", started[0]);
  RecordProperty("pirrow_mishaps", mishaps[0]);
  RecordProperty("pirrow_succeeded", succeeded[0]);
  RecordProperty("tamsel_started", started[1]);
  RecordProperty("tamsel_succeeded", succeeded[1]);
}

}  // namespace
