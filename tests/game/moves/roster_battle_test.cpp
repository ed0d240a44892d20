// All fourteen characters in whole computer battles of the offline versus scene: the roster
// battles (roster_battles.h) at three stocks a team or one and the 100 s time rule. Every move
// started ends within 60 s and leaves its fighter clean; nobody is held but by a fighter in a
// move holding it; a form Feyla borrowed ends after its 15 s.
// What each character started, brought off and how its battles ended is printed per
// character.
//
// The computer never releases a held slot of charge kind 3 or 4, and seldom reaches a slot
// its trees do not favour: the gauges stay full, and every 3 s a free fighter has its least
// used slot started through the start operations, as a player's button would (a chargeable
// one held for 1.3 s, the finisher at any life as the no-limit option allows). A slot the
// computer has held for 7 s is released the same way.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/fighter/chara.h"
#include "game/versus/versus_scene.h"
#include "roster_battles.h"

using versustest::VersusWorld;
using namespace rosterbattles;

namespace {

constexpr uint8_t kFeyla = 2;
constexpr uint8_t kMishap = 45;

constexpr float kBattleSeconds = 100.0f;
constexpr float kStartEvery = 3.0f;
constexpr float kHandHold = 1.3f;
constexpr float kLongestComputerHold = 7.0f;
constexpr float kFormSeconds = 15.0f;
constexpr float kFormRetry = 0.1f;
constexpr float kLongestChangeBack = 3.0f;
// A hit-stop holds a fighter's timers for a moment, never this long.
constexpr float kLongestTimerStop = 2.0f;

int UnitsInOrder(const CChara* c, uint8_t order) {
  int n = 0;
  for (uint8_t i = 0; c->Status.RemoteUnits && i < c->RemoteUnitCount; ++i) n += c->Status.RemoteUnits[i].Order == order;
  return n;
}

// One fighter of a battle, watched frame by frame.
struct Watch {
  int entry = 0;
  bool moving = false;
  float since = 0.0f;
  uint8_t id = 0;
  int entered = 0, ended = 0, mishaps = 0, knockedOut = 0;
  bool down = false;
  float lastHandStart = -100.0f;
  int handSlot = -1;
  float heldSince = -1.0f;
  // A form borrowed by Feyla's move: since when (-1 in her own form), the free frames past
  // its 15 s before the change back began, and when that began.
  float borrowedSince = -1.0f, freeWait = 0.0f, backSince = -1.0f;
  // The form's own clock (frames its timer ran), its timer's last value and when it last moved.
  float formClock = 0.0f, lastFormTime = 0.0f, formTimerMoved = 0.0f;
};

// What a fighter must look like on the frame its move is over. It may have begun something
// else on that frame already (the charge of its next move, a volley with its effect, a dash or
// a magic charge with their loops, an awakening that darkens the screen itself), or have been
// caught by another's move.
std::string Unclean(const CChara* c) {
  const CharaStatus& s = c->Status;
  if (s.ActionState == 15 || s.MoveHeld) return "";
  std::string what;
  // A volley begun on that frame (the computer decides at once when its move ends) keeps its
  // own effect in the first move slot.
  for (int k = s.ActionState == 1 ? 1 : 0; k < 20; ++k)
    if (s.MoveEffect[k]) {
      what += " slot " + std::to_string(k + 5) + " holds an effect;";
      break;
    }
  // A loop that found no free voice keeps its sound number with no channel: nothing plays.
  const bool plays = s.HeldSound != -1 && s.HeldSoundChannel != 255;
  if (plays && s.HeldSound != 15 && s.HeldSound != 17) what += " held loop " + std::to_string(s.HeldSound) + " plays;";
  if (s.Opacity != 1.0f) what += " not opaque;";
  if (s.ActionState != 5 && s.EventCamera.DarkenAlpha != 0) what += " screen still darkened;";
  if (s.ActionState != 5 && s.EventCamera.Active) what += " event camera on;";
  if (s.GrabPartner) what += " a grab link left;";
  if (s.Summon[0] || s.Summon[1]) what += " a summon left;";
  if (UnitsInOrder(c, 12) + UnitsInOrder(c, 13) > 0) what += " a unit left in order 12 or 13;";
  return what;
}

// Every 3 s on a free fighter: its least used slot through the start operations, a chargeable
// normal slot held for 1.3 s first; a slot the computer holds for 7 s is let go.
void StartByHand(CChara* c, Watch& w, float now) {
  CharaStatus& s = c->Status;
  if (w.handSlot >= 0) {
    if (!s.MoveHeld || s.MoveSlotIndex != w.handSlot) {
      w.handSlot = -1;
    } else {
      const bool hold = now - w.lastHandStart < kHandHold;
      c->StartSpecialMove(uint8_t(w.handSlot), hold ? 1 : 0, 0, 0);
      if (!hold) w.handSlot = -1;
    }
    return;
  }
  if (s.MoveHeld) {
    if (w.heldSince < 0.0f) w.heldSince = now;
    if (now - w.heldSince >= kLongestComputerHold) c->StartSpecialMove(s.MoveSlotIndex, 0, 0, 0);
    return;
  }
  w.heldSince = -1.0f;
  if (now - w.lastHandStart < kStartEvery || s.ActionState != 0) return;
  int best = -1;
  for (int slot = 0; slot < 5; ++slot)
    if (SlotDef(c, slot).MoveId < 68 && (best < 0 || StartsOf(c, slot) < StartsOf(c, best))) best = slot;
  if (best < 0) return;
  if (best >= 3) {
    // The finisher at any life, as the no-limit option allows it; the option stays off
    // otherwise, or nobody could be knocked out.
    s.NoLimit = 1;
    c->StartSuperMove(uint8_t(best - 3));
    s.NoLimit = 0;
  } else if (SlotDef(c, best).ChargeKind != 0) {
    c->StartSpecialMove(uint8_t(best), 1, 1, 0);
    if (s.MoveHeld && s.MoveSlotIndex == best) w.handSlot = best;
  } else {
    c->StartSpecialMove(uint8_t(best), 0, 1, 0);
  }
  // A refused start waits as a started one does, so a fighter is not asked every frame.
  w.lastHandStart = now;
}

// A borrowed form lasts 15 s of its timer (a hit-stop holds the fighter's timers, the form's
// too), then the free frames until the timer's change back starts (it asks again every 0.1 s
// while the fighter is busy), then the change back's own run.
void WatchForm(const CChara* c, Watch& w, float now, std::vector<std::string>* broken) {
  const CharaStatus& s = c->Status;
  const bool own = c->CharaKind == kFeyla;
  if (w.borrowedSince < 0.0f) {
    if (!own && s.FormTime > 0.0f) {
      w.borrowedSince = now;
      w.formClock = w.freeWait = 0.0f;
      w.backSince = -1.0f;
      w.lastFormTime = s.FormTime;
      w.formTimerMoved = now;
    }
    return;
  }
  auto fail = [&](const char* what) {
    char line[160];
    std::snprintf(line, sizeof line, "%s at %.2f s, borrowed since %.2f s: %s", kNames[w.entry], double(now),
                  double(w.borrowedSince), what);
    broken->push_back(line);
    w.borrowedSince = -1.0f;
  };
  if (own || s.Eliminated) {
    w.borrowedSince = -1.0f;
    return;
  }
  // The frames on which the form's timer ran, or found itself spent.
  const bool timerRan = s.FormTime != w.lastFormTime || !(s.FormTime > 0.0f);
  w.lastFormTime = s.FormTime;
  if (timerRan) {
    w.formTimerMoved = now;
    w.formClock += kFrameSeconds;
  }
  // The run that took the form is still move 22 for its last 0.6 s: a later run is the change
  // back.
  if (w.formClock > 1.0f && w.backSince < 0.0f && InMove(c) && s.MoveId == 22) w.backSince = now;
  if (w.backSince >= 0.0f && now - w.backSince > kLongestChangeBack) fail("the change back runs on");
  else if (now - w.formTimerMoved > kLongestTimerStop) fail("the form's timer stood still");
  else if (w.formClock > kFormSeconds + kFrameSeconds && w.backSince < 0.0f && c->IsNeutralState() && timerRan) {
    w.freeWait += kFrameSeconds;
    if (w.freeWait > kFormRetry + 2.0f * kFrameSeconds) fail("kept on free frames past its 15 s");
  }
}

// What one character did over its battles.
struct Tally {
  int battles = 0, knockOutEnds = 0, knockedOut = 0, mishaps = 0;
  uint32_t started[5] = {}, succeeded[5] = {};
};
Tally g_tally[kCharacters];

class RosterBattleTest : public RosterBattleSuite {
 protected:
  static void SetUpTestSuite() { StartWorld(); }
  static void TearDownTestSuite() {
    StopWorld();
    PrintTallies();
  }
  static void PrintTallies();
};

void RosterBattleTest::PrintTallies() {
  for (int e = 0; e < kCharacters; ++e) {
    const Tally& t = g_tally[e];
    if (t.battles == 0) continue;
    uint32_t started = 0, succeeded = 0;
    for (int k = 0; k < 5; ++k) started += t.started[k], succeeded += t.succeeded[k];
    std::printf("%-8s %d battles (%d ended by knock-out), knocked out %d times: %u moves started, %u succeeded (by slot",
                kNames[e], t.battles, t.knockOutEnds, t.knockedOut, started, succeeded);
    for (int k = 0; k < 5; ++k) std::printf(" %u/%u", t.started[k], t.succeeded[k]);
    std::printf(")%s", t.mishaps ? ", mishaps " : "");
    if (t.mishaps) std::printf("%d", t.mishaps);
    std::printf("\n");
  }
}

TEST_P(RosterBattleTest, EveryStartedMoveEnds) {
  const int battle = GetParam();
  const uint8_t* lineUp = kLineUps[battle];
  // Three stocks a team keep everyone fighting the whole 100 s; one, in every other battle,
  // lets the knock-outs end the round before the time does.
  const uint8_t stocks = battle % 2 ? 1 : 3;
  ASSERT_NO_FATAL_FAILURE(StartBattle(lineUp, {0 /* 100 s */, stocks, unsigned(101 + battle)}));

  Watch watch[kVersusSlots];
  for (int i = 0; i < kVersusSlots; ++i) {
    watch[i].entry = lineUp[i];
    ASSERT_TRUE(g_VersusCharas[i]);
    ASSERT_EQ(g_VersusCharas[i]->CharaKind, lineUp[i]);
  }
  std::vector<std::string> broken;
  float now = 0.0f;
  bool any = true;
  // The battle, then the result state until the moves still running have ended.
  for (; BattleGoesOn(now, kBattleSeconds, any); now += kFrameSeconds) {
    const bool fighting = g_VersusState == kVersusBattle;
    for (int i = 0; fighting && i < kVersusSlots; ++i) {
      CChara* c = g_VersusCharas[i];
      CharaStatus& s = c->Status;
      for (float& gauge : s.SlotGauge) gauge = 1.0f;
      s.AwakeningGauge = 100.0f;
      if (!s.Eliminated) StartByHand(c, watch[i], now);
    }
    VersusWorld::Frame(kFrameMs);
    any = false;
    for (int i = 0; i < kVersusSlots; ++i) {
      CChara* c = g_VersusCharas[i];
      Watch& w = watch[i];
      const CharaStatus& s = c->Status;
      const char* name = kNames[w.entry];
      ASSERT_TRUE(FinitePosition(c)) << name;
      ASSERT_TRUE(s.Life >= 0.0f && s.Life <= float(c->MaxLife)) << name << " life " << s.Life;
      WatchForm(c, w, now, &broken);
      if (s.ActionState == 16 && !w.down) ++w.knockedOut;
      w.down = s.ActionState == 16;
      const bool moving = InMove(c);
      any = any || moving;
      if (moving && !w.moving) {
        ++w.entered;
        w.since = now;
        w.id = s.MoveId;
      } else if (moving && s.MoveId != w.id) {
        // The mishap takes over a running cast; any other change is a move that ended and
        // another that began on one frame.
        if (s.MoveId == kMishap) {
          ++w.mishaps;
        } else {
          ++w.ended;
          ++w.entered;
          w.since = now;
        }
        w.id = s.MoveId;
      } else if (!moving && w.moving) {
        ++w.ended;
        const std::string what = Unclean(c);
        if (!what.empty()) {
          char line[96];
          std::snprintf(line, sizeof line, "%s at %.2f s after move %d:", name, double(now), int(w.id));
          broken.push_back(line + what);
        }
      }
      w.moving = moving;
      ASSERT_TRUE(MoveEnds(c, moving, w.since, now)) << name;
      // A captive is held only by a fighter in a move that holds it back.
      if (s.ActionState == 15) {
        const CChara* holder = s.GrabPartner;
        ASSERT_TRUE(holder) << name << " held without a partner at " << now << " s";
        EXPECT_EQ(holder->Status.GrabPartner, c) << name;
        EXPECT_TRUE(InMove(holder)) << name << " held by a fighter in state " << int(holder->Status.ActionState);
      }
    }
  }
  EXPECT_NE(g_VersusState, kVersusBattle) << "the 100 s rule did not end the battle";
  for (const std::string& b : broken) ADD_FAILURE() << b;
  const bool knockOut = g_VersusTimeLeft > 0.0f;
  for (int i = 0; i < kVersusSlots; ++i) {
    CChara* c = g_VersusCharas[i];
    const Watch& w = watch[i];
    EXPECT_FALSE(w.moving) << kNames[w.entry] << "'s move " << int(w.id) << " still runs 60 s after the battle";
    EXPECT_EQ(w.ended + (w.moving ? 1 : 0), w.entered) << kNames[w.entry];
    Tally& t = g_tally[w.entry];
    ++t.battles;
    t.knockOutEnds += knockOut;
    t.mishaps += w.mishaps;
    t.knockedOut += w.knockedOut;
    for (int k = 0; k < 5; ++k) {
      t.started[k] += StartsOf(c, k);
      t.succeeded[k] += SuccessesOf(c, k);
      // A fighter that fought the whole 100 s started each of its moves; one whose team spent
      // its last stock is down for good, whether or not its own flag says so.
      const bool teamOut = g_VersusSetup.TeamStocks[c->GetTeam()] == 0 && c->Status.ActionState == 16;
      if (knockOut || c->Status.Eliminated || teamOut || SlotDef(c, k).MoveId >= 68) continue;
      EXPECT_GT(StartsOf(c, k), 0u) << kNames[w.entry] << " never started the move of slot " << k;
    }
    std::printf("battle %d, %.1f s%s: %s started", battle, double(now), knockOut ? " (ended by knock-out)" : "",
                kNames[w.entry]);
    for (int k = 0; k < 5; ++k) std::printf(" %u", StartsOf(c, k));
    std::printf(", succeeded");
    for (int k = 0; k < 5; ++k) std::printf(" %u", SuccessesOf(c, k));
    std::printf("\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Battles, RosterBattleTest, ::testing::Range(0, kBattles));

}  // namespace
