// Whole battles of four computer fighters, headless: the invariants every frame must keep, that
// battles end, that everyone fights, and that a seed replays the same battle.
#include <cstdio>

#include "battle_harness.h"

namespace {

using aitest::BattleOptions;
using aitest::BattleReport;
using aitest::BattleTest;

// Seed k: levels k..k+3 (mod 5), roster numbers from all three profile groups.
BattleOptions SeedOptions(uint32_t seed) {
  BattleOptions o;
  o.seed = seed;
  static const uint8_t kRoster[] = {0, 1, 2, 3, 9, 4, 6, 12, 5, 10, 11, 13, 7, 8};
  for (int i = 0; i < 4; ++i) {
    // Levels are seed + i mod 5. Seed 1 gives levels 1, 2, 3, 4, and seed 4 gives 4, 0, 1, 2.
    o.levels[i] = (seed + uint32_t(i)) % 5;
    // Roster entries are picked from index seed * 3 + i mod 14. Seed 1 uses indices 3 to 6, which
    // are portraits 3, 9, 4 and 6.
    o.portraits[i] = kRoster[(seed * 3 + uint32_t(i)) % 14];
  }
  return o;
}

// Every fault string the harness collected becomes its own failure. The battle must end by
// knock-out or time-out, and no fighter may hold a state longer than 10. When everyoneActs is set,
// each fighter must also have attacked and shot at least once.
void ExpectSound(const BattleReport& r, bool everyoneActs) {
  for (const std::string& f : r.faults) ADD_FAILURE() << f;
  EXPECT_TRUE(r.knockOut || r.timeOut);
  for (int i = 0; i < 4; ++i) {
    const aitest::FighterReport& f = r.fighters[i];
    EXPECT_LE(f.longestHold, 10.0f) << "fighter " << i << " held state " << int(f.longestState);
    if (everyoneActs) {
      EXPECT_TRUE(f.attacked) << "fighter " << i << " level " << f.level << " never attacked";
      EXPECT_TRUE(f.shot) << "fighter " << i << " level " << f.level << " never shot";
    }
  }
}

TEST_F(BattleTest, TenSeededBattles) {
  uint32_t frames = 0;
  double seconds = 0;
  uint32_t kos = 0, koEnds = 0;
  // Profiles seen across all ten battles; a fighter with profile -1 is skipped so it never indexes
  // the array.
  bool profiles[kAiProfileCount] = {};
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    BattleReport r = RunBattle(SeedOptions(seed));
    ExpectSound(r, true);
    frames += r.frames;
    seconds += r.wallSeconds;
    kos += r.knockOuts;
    koEnds += r.knockOut ? 1 : 0;
    for (const auto& f : r.fighters)
      if (f.profile >= 0) profiles[f.profile] = true;
    std::printf("seed %2u: %5u frames, %s, %u out, %.2f s, %.0f frames/s; hits/life left:", seed, r.frames,
                r.knockOut ? "knock-out" : "time-out", r.knockOuts, r.wallSeconds, r.frames / r.wallSeconds);
    for (const auto& f : r.fighters) std::printf(" L%u P%d %u/%.0f", f.level, f.profile + 1, f.hits, f.lifeLeft);
    std::printf("\n");
  }
  // Each profile must show up in at least one of the ten battles.
  for (bool p : profiles) EXPECT_TRUE(p) << "every profile fights";
  std::printf("ten battles: %u frames in %.2f s (%.0f frames/s), %u fighters knocked out, %u battles ended by KO\n",
              frames, seconds, frames / seconds, kos, koEnds);
  // RecordProperty writes these figures into the test's XML report next to the printed summary.
  RecordProperty("frames_per_second", int(frames / seconds));
  RecordProperty("knock_outs", int(kos));
}

// The same options run twice must give the same frame count and hash. With o.seconds lowered to
// 20, changing only the seed must change the hash.
TEST_F(BattleTest, ASeedReplaysTheSameBattle) {
  BattleOptions o = SeedOptions(4);
  o.seconds = 20.0f;
  BattleReport a = RunBattle(o);
  BattleReport b = RunBattle(o);
  EXPECT_EQ(a.frames, b.frames);
  EXPECT_EQ(a.hash, b.hash);
  o.seed = 5;
  BattleReport c = RunBattle(o);
  EXPECT_NE(a.hash, c.hash) << "the hash sees the battle";
}

// Each behaviour bit runs alone on a seed from 1..7 (bit % 7 + 1). Only the frame invariants and a
// proper ending are checked, not attacking or shooting.
TEST_F(BattleTest, EachBehaviourBitInTurn) {
  const uint32_t bits[] = {kAiOneTouch, kAiCycle, kAiFragile, kAiRusher, kAiUseSlot0, kAiUseSlot1, kAiUseSlot2,
                           kAiAwakener};
  for (uint32_t bit : bits) {
    SCOPED_TRACE(bit);
    BattleOptions o = SeedOptions(bit % 7 + 1);
    o.behaviour = bit;
    o.seconds = 20.0f;
    BattleReport r = RunBattle(o);
    ExpectSound(r, false);
  }
}

}  // namespace
