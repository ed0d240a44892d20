// Caddrel and Hestrel, Zelphine and Quoma in whole computer battles on the real game: three
// seeds of 100 s each, three of the four computer fighters being the character under test, the
// fourth its pair. Every move started ends within 60 s and leaves its fighter clean; nobody
// stays held once the move holding it is over. The counts of moves started and succeeded are
// printed per character.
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

constexpr uint8_t kCaddrel = 9, kHestrel = 7, kZelphine = 3, kQuoma = 4;
constexpr uint32_t kFrameMs = 17;
constexpr float kBattleSeconds = 100.0f;
constexpr float kLongestMove = 60.0f;

uint8_t PairOf(uint8_t entry) {
  switch (entry) {
    case kCaddrel: return kHestrel;
    case kHestrel: return kCaddrel;
    case kZelphine: return kQuoma;
    default: return kZelphine;
  }
}

const char* NameOf(uint8_t entry) {
  switch (entry) {
    case kCaddrel: return "Caddrel";
    case kHestrel: return "Hestrel";
    case kZelphine: return "Zelphine";
    default: return "Quoma";
  }
}

// The computer never releases a held slot of charge kind 4 and seldom reaches the supers in
// 100 s: for Zelphine and Quoma the test starts those (the kind-4 slot released at once) through
// the start operations, as a player's button would, every 6 s from 10 s on when the fighter
// stands free, its gauges full.
bool StartsSlotsItself(uint8_t entry) { return entry == kZelphine || entry == kQuoma; }
constexpr float kFirstStart = 10.0f, kStartEvery = 6.0f;

void StartNext(CChara* c, int* turn) {
  if (c->Status.ActionState != 0 || c->Status.MoveHeld) return;
  for (float& g : c->Status.SlotGauge) g = 1.0f;
  c->Status.AwakeningGauge = 100.0f;
  c->Status.NoLimit = 1;
  int kind4 = -1;
  for (int k = 0; k < 3; ++k)
    if (c->NormalSlot[k].ChargeKind == 4) kind4 = k;
  const int which = (*turn)++ % 3;
  if (which == 0 && kind4 >= 0) c->StartSpecialMove(uint8_t(kind4), 0, 1, 0);
  if (which == 1) c->StartSuperMove(0);
  if (which == 2) c->StartSuperMove(1);
}

struct Tally {
  uint32_t started = 0, succeeded = 0;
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
  const int mine = ChoiceOf(entry), other = ChoiceOf(PairOf(entry));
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
  bool any = true;
  float nextStart = kFirstStart;
  int turn = 0;
  for (; g_VersusState == kVersusBattle && (now < kBattleSeconds || any); now += 0.001f * kFrameMs) {
    if (StartsSlotsItself(entry) && now >= nextStart && now < kBattleSeconds) {
      nextStart += kStartEvery;
      for (int i : {0, 2, 3})
        if (CChara* c = g_VersusCharas[i]) StartNext(c, &turn);
    }
    VersusWorld::Frame(kFrameMs);
    any = false;
    for (int i = 0; i < kVersusSlots; ++i) {
      CChara* c = g_VersusCharas[i];
      if (!c) continue;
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
    for (int k = 0; k < 3; ++k) tally.started += st->SlotUses[k], tally.succeeded += st->SlotMoveScore[k];
    for (int k = 0; k < 2; ++k) tally.started += st->SuperUses[k], tally.succeeded += st->SuperMoveScore[k];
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
    std::printf("%s, seed %u: %u moves started, %u succeeded in %.1f s\n", NameOf(entry), seed, t.started,
                t.succeeded, double(t.seconds));
    started += t.started;
    succeeded += t.succeeded;
  }
  std::printf("%s: %u moves started, %u succeeded in three battles\n", NameOf(entry), started, succeeded);
  EXPECT_GT(started, 0u);
  RecordProperty("started", int(started));
  RecordProperty("succeeded", int(succeeded));
}


}  // namespace
