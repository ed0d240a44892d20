// How much of the battle the effects hide: the whole game in this process, four fighters on the
// largest sample stage (player 1 on the keyboard, whose view is drawn, against three computer
// fighters), 60 s of battle drawn frame by frame at 640 x 480, with the drawing code measuring
// the share of the 3D view under effect billboards. With VORN_BATTLE_SHOTS naming a folder, a
// picture of the battle goes there every 5 s.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/drawqueue.h"
#include "engine/effect.h"
#include "engine/graphics.h"
#include "engine/task.h"
#include "game/settings/settings.h"
#include "game/shell/scene.h"
#include "game/versus/versus_scene.h"
#include "platform/gfx/gfx.h"
#include "versus_world.h"

namespace {

using versustest::VersusWorld;

// From the select screen: player 1 in slot 0, computer fighters in the other three, one team
// each, on the largest sample stage, stock mode with five stocks, up to the battle's first pass.
bool StartBattle(std::string* error) {
  if (!VersusWorld::FramesUntil([] { return g_VersusSubState == kSelectInput; }, 100)) {
    *error = "no select screen";
    return false;
  }
  BattleSetup& s = g_VersusSetup;
  for (int i = 0; i < kVersusSlots; ++i) {
    s.Slots[i].Type = i == 0 ? kSlotPlayer1 : kSlotComputer;
    s.Slots[i].Team = uint8_t(i);
    s.Slots[i].CharaChoice = uint8_t(i);
  }
  const GameState* gs = GetGameState();
  for (uint8_t k = 0; k < gs->SelectableStageCount; ++k)
    if (gs->StageList[k] == 0) s.StageChoice = k;
  s.TimeRule = 4;
  s.StockMode = 1;
  s.Stocks = 5;
  g_VersusSubState = kRulesStart;
  if (!VersusWorld::FramesUntil([] { return g_VersusState == kVersusBattle; }, 2000)) {
    *error = "the battle did not start";
    return false;
  }
  return true;
}

// Player 1's keys, a plain pattern over every 2 s: lock on once, walk at the target for a
// second, three melee presses, a shot.
void PlayerKeys(int frame, bool down[3]) {
  const SDL_Scancode keys[3] = {SDL_SCANCODE_UP, SDL_SCANCODE_A, SDL_SCANCODE_Z};
  const int t = frame % 120;
  const bool want[3] = {t < 60, t == 60 || t == 61 || t == 72 || t == 73 || t == 84 || t == 85, t >= 100 && t < 104};
  for (int k = 0; k < 3; ++k) {
    if (want[k] == down[k]) continue;
    if (want[k]) VersusWorld::Press(keys[k]);
    else VersusWorld::Release(keys[k]);
    down[k] = want[k];
  }
}

TEST(EffectCoverage, EffectsHideLessThanAFifthOfTheBattle) {
  VersusWorld world;
  std::string error;
  ASSERT_TRUE(world.Start(kSceneVersus0, &error)) << error;
  ASSERT_TRUE(StartBattle(&error)) << error;
  VersusWorld::Tap(SDL_SCANCODE_D);  // lock on
  const char* shots = std::getenv("VORN_BATTLE_SHOTS");

  constexpr uint32_t kMs = 17;
  constexpr int kFrames = 60 * 1000 / kMs;
  std::vector<float> shares;
  int effectFrames = 0;
  bool down[3] = {false, false, false};
  SetEffectCoverageMeasure(true);
  for (int f = 0; f <= kFrames; ++f) {
    PlayerKeys(f, down);
    VersusWorld::Frame(kMs);
    ASSERT_TRUE(BeginFrame());
    DrawTasks();
    FlushDrawQueue();
    const int ms = f * int(kMs);
    if (shots && (ms % 5000 < int(kMs) || f == kFrames)) {
      char path[512];
      std::snprintf(path, sizeof path, "%s/battle_%02ds.png", shots, (ms + 500) / 1000);
      EXPECT_TRUE(plat::gfx::SaveScreenshotPng(path)) << path;
    }
    EndFrame();
    const float share = TakeEffectCoverage();
    if (share < 0.0f) continue;  // no 3D view this frame
    shares.push_back(share);
    effectFrames += share > 0.0f;
  }
  SetEffectCoverageMeasure(false);
  world.Stop();

  ASSERT_GT(shares.size(), size_t(kFrames * 9 / 10)) << "the battle's view was drawn on most frames";
  double sum = 0;
  for (float s : shares) sum += s;
  const double mean = sum / double(shares.size());
  std::vector<float> sorted = shares;
  std::sort(sorted.begin(), sorted.end());
  const float p95 = sorted[sorted.size() * 95 / 100], worst = sorted.back();
  std::printf("effect coverage of the 3D view over %zu frames (%d with effects): mean %.4f, 95th %.4f, worst %.4f\n",
              shares.size(), effectFrames, mean, p95, worst);
  EXPECT_GT(effectFrames, 0) << "the fighters' effects were drawn";
  EXPECT_LT(mean, 0.2);
}

}  // namespace
