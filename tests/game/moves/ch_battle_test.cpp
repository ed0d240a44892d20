// Caddrel, Hestrel, Feyla, Orlaine, Zelphine and Quoma in whole computer battles on the real
// game: three seeds of 100 s each, three of the four computer fighters being the character
// under test. Every move started ends within 60 s and leaves its fighter clean; nobody stays
// held once the move holding it is over. The counts of moves started and succeeded are printed
// per character.
//
// Feyla and Orlaine hold their second normal slot in kind 4, Zelphine and Quoma their third,
// which the computer never releases: every 4 s the test starts, on the first fighter whenever
// it stands free, the second slot from a stored full charge, the supers (the finisher at any
// life) and the third slot, in turn, as a player's button would.
// A form Feyla borrowed must not outlive its 15 s by more than the wait for a free frame (the
// timer asks again every 0.1 s) and the change back's own run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/fighter/chara.h"
#include "game/settings/settings.h"
#include "game/shell/progress.h"
#include "game/shell/scene.h"
#include "game/versus/scene/versus_world.h"
#include "game/versus/versus_scene.h"

namespace {

using versustest::VersusWorld;

constexpr uint8_t kCaddrel = 9, kHestrel = 7, kFeyla = 2, kOrlaine = 1, kZelphine = 3, kQuoma = 4;
constexpr uint32_t kFrameMs = 17;
constexpr float kBattleSeconds = 100.0f;
constexpr float kLongestMove = 60.0f;

// Each character with its opponent, the fighter in the second place.
struct Pairing {
  uint8_t entry, other;
  const char* name;
  bool nudged;
};
constexpr Pairing kPairings[] = {{kCaddrel, kHestrel, "Caddrel", false},
                                 {kHestrel, kCaddrel, "Hestrel", false},
                                 {kFeyla, kOrlaine, "Feyla", true},
                                 {kOrlaine, kFeyla, "Orlaine", true},
                                 {kZelphine, kQuoma, "Zelphine", true},
                                 {kQuoma, kZelphine, "Quoma", true}};

const Pairing& PairingOf(uint8_t entry) {
  for (const Pairing& p : kPairings)
    if (p.entry == entry) return p;
  return kPairings[0];
}

constexpr float kFormSeconds = 15.0f;
constexpr float kFormRetry = 0.1f;
constexpr float kLongestChangeBack = 3.0f;

// A form Feyla borrowed, watched from the frame it began.
struct Borrowed {
  float since = -1.0f;   // -1: in her own form
  float freeWait = 0.0f; // free frames past the 15 s before the change back started
  float backSince = -1.0f;
};

struct Tally {
  uint32_t started = 0, succeeded = 0;
  uint32_t startedBy[5] = {}, succeededBy[5] = {};
  float seconds = 0.0f;
  std::vector<std::string> broken;
};

bool InMove(const CChara* c) { return c->Status.ActionState == 13 || c->Status.ActionState == 14; }

// Checked on the frame the move is over. The fighter may have begun something else on that
// frame already: the charge of its next move (its own effects and loop), or a dash or a magic
// charge with their loops (sounds 15 and 17); only what these moves leave is looked for.
void CheckClean(const CChara* c, int slot, float at, Tally* t) {
  const CharaStatus& s = c->Status;
  if (s.MoveHeld) return;
  auto add = [&](const char* what) {
    char line[160];
    std::snprintf(line, sizeof line, "fighter %d at %.2f s after move %d (state %d): %s", slot, double(at),
                  int(s.MoveId), int(s.ActionState), what);
    t->broken.push_back(line);
  };
  for (CEffectInstance* e : s.MoveEffect)
    if (e) {
      add("an effect left in a move slot");
      break;
    }
  // A loop that found no free voice keeps its sound number with no channel: nothing plays.
  const bool plays = s.HeldSound != -1 && s.HeldSoundChannel != 255;
  if (plays && (s.HeldSound == 28 || s.HeldSound == 45 || s.HeldSound == 47)) add("a held loop of the move plays");
  if (s.Opacity != 1.0f) add("not opaque");
  // An awakening begun on that frame darkens the screen itself.
  if (s.EventCamera.DarkenAlpha != 0 && s.ActionState != 5) add("screen still darkened");
}

// The list position of chara-table entry `entry` among the selectable characters.
int ChoiceOf(uint8_t entry) {
  const GameState* gs = GetGameState();
  for (int k = 0; k < gs->SelectableCharaCount; ++k)
    if (gs->CharaList[k] == entry) return k;
  return -1;
}

// Every 4 s, on a free first fighter: its second normal slot from a stored full charge, its
// first super, its finisher or its third normal slot (the form change, which the computer
// seldom or never takes), in turn, with the gauges full.
void Nudge(CChara* c, float now, float* last, int* turn) {
  if (!c || now - *last < 4.0f || c->Status.ActionState != 0 || c->Status.MoveHeld) return;
  CharaStatus& s = c->Status;
  s.NoLimit = 1;
  for (float& g : s.SlotGauge) g = 1.0f;
  bool started = false;
  if (*turn % 4 == 3) {
    started = c->StartSpecialMove(2, 0, 1, 0) != 0;
  } else if (*turn % 4 == 0) {
    s.MoveCharge = 10.0f;
    s.MoveCharged = 1;
    s.MoveChargeTime = 1.0f;
    s.PrevMoveSlot = 1;
    started = c->StartSpecialMove(1, 0, 1, 0) != 0;
  } else {
    started = c->StartSuperMove(uint8_t(*turn % 4 - 1)) != 0;
  }
  // A refused start gives the next one its turn on the next frame.
  ++*turn;
  if (started) *last = now;
}

// A borrowed form lasts its 15 s, then the free frames until the timer's change back starts
// (it asks again every 0.1 s while the fighter is busy), then the change back's own run.
void WatchForm(const CChara* c, int slot, float now, Borrowed* b, Tally* t) {
  const CharaStatus& s = c->Status;
  const bool own = c->CharaKind == kFeyla;
  if (b->since < 0.0f) {
    if (!own && s.FormTime > 0.0f) *b = Borrowed{now, 0.0f, -1.0f};
    return;
  }
  auto broken = [&](const char* what) {
    char line[160];
    std::snprintf(line, sizeof line, "fighter %d at %.2f s, borrowed since %.2f s: %s", slot, double(now),
                  double(b->since), what);
    t->broken.push_back(line);
    b->since = -1.0f;
  };
  if (own || s.Eliminated) {
    b->since = -1.0f;
    return;
  }
  // The run that took the form is still move 22 for its last 0.6 s: only a run after the
  // 15 s is the change back.
  const bool changingBack =
      now - b->since >= kFormSeconds && (s.ActionState == 13 || s.ActionState == 14) && s.MoveId == 22;
  if (changingBack && b->backSince < 0.0f) b->backSince = now;
  if (b->backSince >= 0.0f && now - b->backSince > kLongestChangeBack) broken("the change back runs on");
  if (now - b->since > kFormSeconds && b->backSince < 0.0f && c->IsNeutralState()) {
    b->freeWait += 0.001f * kFrameMs;
    if (b->freeWait > kFormRetry + 2.0f * 0.001f * kFrameMs) broken("kept on free frames past its 15 s");
  }
}

Tally Battle(uint8_t entry, uint32_t seed) {
  Tally tally;
  VersusWorld world;
  std::string error;
  if (!world.Start(kSceneVersus0, &error) ||
      !VersusWorld::FramesUntil([] { return g_VersusSubState == kSelectInput; }, 100)) {
    tally.broken.push_back("no select screen: " + error);
    world.Stop();
    return tally;
  }
  // Caddrel is unlocked by the eighth story: open it as a cleared save would.
  GetGameState()->UnlockFlags |= 0x100;
  RebuildUnlockLists();
  const Pairing& pairing = PairingOf(entry);
  const int mine = ChoiceOf(entry), other = ChoiceOf(pairing.other);
  if (mine < 0 || other < 0) {
    tally.broken.push_back("the character is not selectable");
    world.Stop();
    return tally;
  }
  BattleSetup& s = g_VersusSetup;
  const int choices[kVersusSlots] = {mine, other, mine, mine};
  for (int i = 0; i < kVersusSlots; ++i) {
    s.Slots[i].Type = kSlotComputer;
    s.Slots[i].Team = uint8_t(i);
    s.Slots[i].CharaChoice = uint8_t(choices[i]);
  }
  const GameState* gs = GetGameState();
  for (uint8_t k = 0; k < gs->SelectableStageCount; ++k)
    if (gs->StageList[k] == 0) s.StageChoice = k;
  s.TimeRule = 4;
  s.ComputerLevel = 4;
  s.StockMode = 1;
  s.Stocks = 5;
  std::srand(seed);
  g_VersusSubState = kRulesStart;
  if (!VersusWorld::FramesUntil([] { return g_VersusState == kVersusBattle; }, 2000)) {
    tally.broken.push_back("the battle did not start");
    world.Stop();
    return tally;
  }
  float now = 0.0f;
  float since[kVersusSlots] = {-1, -1, -1, -1};
  Borrowed borrowed[kVersusSlots];
  float lastNudge = -100.0f;
  int nudge = 0;
  bool any = true;
  for (; g_VersusState == kVersusBattle && (now < kBattleSeconds || any); now += 0.001f * kFrameMs) {
    if (pairing.nudged && now < kBattleSeconds) Nudge(g_VersusCharas[0], now, &lastNudge, &nudge);
    VersusWorld::Frame(kFrameMs);
    any = false;
    for (int i = 0; i < kVersusSlots; ++i) {
      CChara* c = g_VersusCharas[i];
      if (!c) continue;
      WatchForm(c, i, now, &borrowed[i], &tally);
      if (InMove(c)) {
        if (since[i] < 0.0f) since[i] = now;
        any = true;
        if (now - since[i] > kLongestMove) {
          tally.broken.push_back("fighter " + std::to_string(i) + " stuck in move " + std::to_string(c->Status.MoveId));
          world.Stop();
          return tally;
        }
      } else if (since[i] >= 0.0f) {
        since[i] = -1.0f;
        CheckClean(c, i, now, &tally);
      }
      if (c->Status.ActionState == 15 && (!c->Status.GrabPartner || !InMove(c->Status.GrabPartner)))
        tally.broken.push_back("fighter " + std::to_string(i) + " held with no move holding it");
    }
    if (now > kBattleSeconds + kLongestMove) break;
  }
  tally.seconds = now;
  for (int i : {0, 2, 3}) {
    CChara* c = g_VersusCharas[i];
    if (!c) continue;
    const BattleStats* st = c->GetBattleStats();
    for (int k = 0; k < 3; ++k) {
      tally.started += st->SlotUses[k], tally.succeeded += st->SlotMoveScore[k];
      tally.startedBy[k] += st->SlotUses[k], tally.succeededBy[k] += st->SlotMoveScore[k];
    }
    for (int k = 0; k < 2; ++k) {
      tally.started += st->SuperUses[k], tally.succeeded += st->SuperMoveScore[k];
      tally.startedBy[3 + k] += st->SuperUses[k], tally.succeededBy[3 + k] += st->SuperMoveScore[k];
    }
  }
  world.Stop();
  return tally;
}

TEST(CharacterBattles, ThreeSeeds) {
  const uint8_t entry = BATTLE_ENTRY;
  uint32_t started = 0, succeeded = 0;
  for (uint32_t seed : {11u, 22u, 33u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Tally t = Battle(entry, seed);
    for (const std::string& b : t.broken) ADD_FAILURE() << b;
    std::printf("%s, seed %u: %u moves started, %u succeeded in %.1f s (by slot, started/succeeded:", PairingOf(entry).name,
                seed, t.started, t.succeeded, double(t.seconds));
    for (int k = 0; k < 5; ++k) std::printf(" %u/%u", t.startedBy[k], t.succeededBy[k]);
    std::printf(")\n");
    started += t.started;
    succeeded += t.succeeded;
  }
  std::printf("%s: %u moves started, %u succeeded in three battles\n", PairingOf(entry).name, started, succeeded);
  EXPECT_GT(started, 0u);
  RecordProperty("started", int(started));
  RecordProperty("succeeded", int(succeeded));
}


}  // namespace
