// A headless battle of computer fighters for the soak tests: sample-roster fighters on a sample
// stage (its stage file read by the game's reader; no models, so no collision mesh and nothing
// drawn), run through the versus battle frame (time, stage, effects, shots, each fighter's
// control, the arena clamp, shot clashes, shot and body contacts, shots against the stage) on
// the fixture's driven 17 ms clock. Every random draw comes from rand() seeded per battle.
//
// Until the versus scene's battle step is in the game, this copy of its frame stands in; the
// soak then calls that step instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ai_fixture.h"

namespace aitest {

struct BattleOptions {
  uint32_t seed = 1;
  int stage = 10;             // sample stage index: the largest arena
  float seconds = 100.0f;     // time limit
  uint32_t behaviour = 0;     // DisabledActions of every fighter
  int placedShots = 20;
  uint32_t levels[4] = {0, 1, 2, 3};
  uint8_t portraits[4] = {0, 1, 2, 3};
};

struct FighterReport {
  bool attacked = false;  // entered state 6 (or a special attack's wind-up)
  bool shot = false;      // started a volley or a moving shot
  float longestHold = 0;  // the longest stretch in one state (other than 0 and 16) under one command, s
  uint8_t longestState = 0;
  uint32_t level = 0;
  int profile = -1;
  bool out = false;
  uint32_t hits = 0;      // melee and shot hits landed
  float lifeLeft = 0;
};

struct BattleReport {
  uint64_t hash = 0;          // of every fighter's state, every frame
  uint32_t frames = 0;
  bool knockOut = false;      // ended with at most one team standing
  bool timeOut = false;
  uint32_t knockOuts = 0;     // fighters out at the end
  double wallSeconds = 0;
  std::vector<std::string> faults;  // broken invariants, each once with its first frame
  FighterReport fighters[4];
};

class BattleTest : public AiTest {
 protected:
  BattleReport RunBattle(const BattleOptions& options);
};

}  // namespace aitest
