// Level set-up, behaviour profiles and the target choice of the computer fighter.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ai_fixture.h"

namespace {

using aitest::AiTest;

// AiProfileFor maps a portrait and a roll in 0..99 to a profile. The cases pin each group's
// boundaries. In group A, rolls up to 65 give P5 and rolls from 66 give P3. In group B, rolls up
// to 20 give P1, up to 45 P2, up to 85 P3 and above that P4. In group C, rolls up to 70 give P1
// and higher rolls P2. Portrait 14 and any value outside the roster give -1.
TEST(AiProfileTable, BoundariesByRosterGroup) {
  struct Case {
    uint8_t portrait;
    int roll;
    int profile;  // 0..4 = P1..P5, -1 keeps the zeroed block
  } cases[] = {
      {0, 65, 4}, {0, 66, 2}, {13, 0, 4}, {13, 99, 2}, {6, 65, 4}, {11, 66, 2},      // group A
      {1, 20, 0}, {1, 21, 1}, {3, 45, 1}, {3, 46, 2}, {9, 85, 2}, {9, 86, 3}, {1, 99, 3},  // B
      {2, 70, 0}, {4, 71, 1}, {5, 0, 0}, {12, 99, 1},                                 // C
      {14, 0, -1}, {200, 50, -1},
  };
  // The failure message prints the portrait as an int so it isn't streamed as a character.
  for (const Case& c : cases)
    EXPECT_EQ(AiProfileFor(c.portrait, c.roll), c.profile) << int(c.portrait) << " r " << c.roll;
}

// Portrait 9 is in group B. Only the first scripted value may be drawn, and every profile field
// must then match that one row.
TEST_F(AiTest, ChooseProfileSetsTheWholeRowFromOneRoll) {
  CComputerChara* a = NewComputer(0, 0, CVector3(), 9);
  Script({186, 777});  // 186 % 100 = 86: P4
  a->ChooseProfile();
  EXPECT_EQ(Unread(), 1u);
  EXPECT_EQ(a->ApproachMode, 1);
  EXPECT_EQ(a->ProfileVariant, 1);
  EXPECT_EQ(a->PreferredDistance, 150.0f);
  EXPECT_EQ(a->ShotWatchRadius, 100.0f);
  EXPECT_EQ(a->BoostReserve, 80.0f);
  EXPECT_EQ(a->MagicReserve, 50.0f);
  EXPECT_EQ(a->DistanceWeight, 1.0f);
  EXPECT_EQ(a->LifeWeight, 0.7f);

  // Portrait 14 has no profile. The roll is still consumed, but every profile field, the command
  // and both direction vectors stay zero.
  CComputerChara* b = NewComputer(1, 0, CVector3(), 14);
  Script({0});
  b->ChooseProfile();
  EXPECT_EQ(Unread(), 0u) << "the roll is drawn for every fighter";
  EXPECT_EQ(b->ApproachMode, 0);
  EXPECT_EQ(b->PreferredDistance, 0.0f);
  EXPECT_EQ(b->DistanceWeight, 0.0f);
  EXPECT_EQ(b->LifeWeight, 0.0f);
  EXPECT_EQ(b->Command, 0u);
  EXPECT_EQ(b->EvadeDirection.x, 0.0f);
  EXPECT_EQ(b->WanderDirection.z, 0.0f);
}

// For each level 0..5 and regeneration index 0..3, the rate must equal the level table's
// RegenBonus plus 0.5, 1.0, 1.5 or 2.0. For example, index 2 at level 1 gives
// g_AiLevelTable[1].RegenBonus + 1.5.
TEST_F(AiTest, RegenerationIsTheLevelBonusPlusTheHandicapValue) {
  const float value[] = {0.5f, 1.0f, 1.5f, 2.0f};
  for (uint32_t level = 0; level < 6; ++level) {
    for (uint8_t regen = 0; regen < 4; ++regen) {
      // A fresh computer is built for each pair so no earlier call's rate carries over. All 24
      // stay in fighters_ until teardown.
      CComputerChara* a = NewComputer(0, 0);
      a->SetLevelAndHandicap(level, 0, 5, regen, 1);
      EXPECT_FLOAT_EQ(a->Status.MagicRegenRate, g_AiLevelTable[level].RegenBonus + value[regen])
          << "level " << level << " regen " << int(regen);
      EXPECT_EQ(a->AiLevel, level);
    }
  }
  // A regeneration level outside the table leaves what the handicap left.
  CComputerChara* b = NewComputer(1, 0);
  b->Status.MagicRegenRate = 0.75f;
  // Regeneration index 9 is past the four values, so the 0.75 written beforehand must survive.
  b->SetLevelAndHandicap(4, 0, 5, 9, 1);
  EXPECT_FLOAT_EQ(b->Status.MagicRegenRate, 0.75f);
  // No limit: no bonus on top of what the handicap set.
  CComputerChara* c = NewComputer(2, 0);
  // The second argument set to 1 turns on NoLimit, and the regeneration rate then stays 0 even
  // with index 3.
  c->SetLevelAndHandicap(4, 1, 5, 3, 1);
  EXPECT_EQ(c->Status.MagicRegenRate, 0.0f);
  EXPECT_EQ(c->Status.NoLimit, 1);
  EXPECT_EQ(c->AiLevel, 4u);
  // Story and mission files give the level unchecked: level 7 is read as 5.
  CComputerChara* d = NewComputer(3, 0);
  // Level 7 is clamped to 5. With index 1 the rate is 1.0, which is value[1] alone, and the free
  // interval comes from the level-5 row.
  d->SetLevelAndHandicap(7, 0, 5, 1, 1);
  EXPECT_EQ(d->AiLevel, 5u);
  EXPECT_FLOAT_EQ(d->Status.MagicRegenRate, 1.0f);
  EXPECT_FLOAT_EQ(d->Level().FreeInterval, 1.0f);
}

// Opponents at distance d along -z, with a share of life lost, a target and a state.
struct Opp {
  float d;
  float lifeLost = 0.0f;  // share of MaxLife
  bool targetsMe = false;
  uint8_t state = 0;
};

// ChooseTarget is expected to score each eligible opponent by profile and pick the highest,
// keeping the earlier one on a tie. It skips states 14 to 17 and keeps the remembered target when
// no opponent is eligible. For example, at 51 and 50 both opponents score 0 in the close window,
// so index 0 stays. RetargetTimer must be 2 in every case.
TEST_F(AiTest, TargetScoresByProfile) {
  struct Case {
    std::string name;
    int profile;  // -1: the zeroed block
    std::vector<Opp> opps;
    int chosen;   // index, or -1 for the remembered target
  } cases[] = {
      {"close: nearer wins inside the window", 0, {{49}, {45}}, 1},
      {"close: window edge scores 0, tie keeps the first", 0, {{51}, {50}}, 0},
      {"close: one inside the window beats the edge", 0, {{50}, {49.5f}}, 1},
      {"keep: 100 off scores, 101 off does not", 2, {{251}, {250}}, 1},
      {"keep: equal both sides of the distance, first wins", 2, {{250}, {50}}, 0},
      {"damage share times LifeWeight", 0, {{200, 0.0f}, {200, 0.5f}}, 1},
      {"plus 10 for an opponent targeting me", 0, {{45}, {50, 0.0f, true}}, 1},
      {"10 points ties with 10: the first wins", 0, {{40}, {50, 0.0f, true}}, 0},
      {"states 14-17 are skipped", 0, {{45, 0, false, 16}, {49}}, 1},
      {"state 14 skipped, 13 scored", 0, {{45, 0, false, 14}, {60}, {48, 0, false, 13}}, 2},
      {"none eligible: the remembered target stays", 0, {{45, 0, false, 15}, {49, 0, false, 17}}, -1},
      {"zeroed block: the first eligible", -1, {{300, 0.5f}, {60}}, 0},
      {"zeroed block: the one targeting me", -1, {{300}, {60, 0.0f, true}}, 1},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty scene, including a new computer, so no earlier Target or
    // timer value leaks into the next case.
    for (CChara* f : fighters_) {
      f->Destroy();
      delete f;
    }
    fighters_.clear();
    // Portrait 14 gives the zeroed block, so the -1 cases score with all weights at 0.
    CComputerChara* me = NewComputer(0, 0, CVector3(), 14);
    if (c.profile >= 0) UseProfile(me, c.profile);
    // The remembered target sits at z = 900 and is never put in the list, so it can only win by
    // being kept.
    CChara* remembered = NewTarget(7, 1, CVector3(0, 0, 900));
    std::vector<CChara*> list;
    for (size_t i = 0; i < c.opps.size(); ++i) {
      const Opp& o = c.opps[i];
      // Spread them sideways so that none is within reach of another's near test.
      float side = float(i) * 0.01f;
      CChara* t = NewTarget(uint8_t(i + 1), 1, CVector3(side, 0, -std::sqrt(o.d * o.d - side * side)));
      // A lifeLost of 0.5 leaves Life at half of MaxLife; a lifeLost of 0 keeps it full.
      t->Status.Life = float(t->MaxLife) * (1.0f - o.lifeLost);
      t->Status.ActionState = o.state;
      // Only opponents flagged targetsMe point at the computer; the rest have no target.
      t->Target = o.targetsMe ? me : nullptr;
      list.push_back(t);
    }
    me->Target = remembered;
    me->ChooseTarget(list.data(), uint8_t(list.size()), nullptr);
    CChara* expected = c.chosen < 0 ? remembered : list[size_t(c.chosen)];
    EXPECT_EQ(me->Target, expected) << c.name;
    // The timer is reset to 2 even when the remembered target is kept.
    EXPECT_EQ(me->RetargetTimer, 2.0f) << c.name;
  }
}

// Three cases must be settled before any scoring. A single opponent is taken even in state 16,
// which scoring would skip. An opponent within 40 wins over one that scores better and also
// becomes NearOpponent. A grab partner wins over both.
TEST_F(AiTest, TargetShortcutsBeforeScoring) {
  CComputerChara* me = NewComputer(0, 0);
  UseProfile(me, 0);
  CChara* far = NewTarget(1, 1, CVector3(0, 0, -45));  // would score best
  // At z = 39 this opponent is 39 away, inside 40, while the one at 45 would score higher.
  CChara* near = NewTarget(2, 1, CVector3(0, 0, 39));   // within 40: the near opponent
  CChara* knocked = NewTarget(3, 1, CVector3(0, 0, -600));
  knocked->Status.ActionState = 16;

  CChara* one[] = {knocked};
  me->ChooseTarget(one, 1, nullptr);
  EXPECT_EQ(me->Target, knocked) << "a single opponent whatever its state";

  CChara* two[] = {far, near};
  me->ChooseTarget(two, 2, nullptr);
  EXPECT_EQ(me->Target, near);
  EXPECT_EQ(me->NearOpponent, near);

  // The knocked fighter is not in `two`, so the grab partner is taken from Status and not from the
  // list passed in.
  me->Status.GrabPartner = knocked;
  me->ChooseTarget(two, 2, nullptr);
  EXPECT_EQ(me->Target, knocked) << "the grab partner comes first";
  me->Status.GrabPartner = nullptr;
}

}  // namespace
