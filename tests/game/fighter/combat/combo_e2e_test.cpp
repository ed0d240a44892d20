// End to end on a flat arena, headless: the sample fighter A (its default figure, at the
// sample world's scale) runs its three-hit combo on B with hit spheres from the skinned
// figure, driven frame by frame the way the battle step drives fighters (control, state
// machine, move, timers, pair contact).

#include <algorithm>
#include <string>

#include "combat_support.h"
#include "game/battle/stage.h"
#include "tools/sampledata/dataset/roster_moves.h"

namespace {

using combattest::CombatTest;

class ComboE2E : public CombatTest {
 protected:
  void SetUp() override {
    CombatTest::SetUp();
    stage_.HalfExtents = CVector3(100, 20, 100);
    // The sample's default figure, at the sample world's scale.
    figure_ = LoadDefinition(sampledata::SampleFighterOptions(), "Data\\Chara\\Combo.chr");
    ASSERT_NE(figure_, nullptr);
    a_ = Live(1, 0, CVector3(0, -20, 0), 0, figure_);
    // Face to face at body contact: A faces -z, B stands straight ahead of it.
    b_ = Live(2, 1, CVector3(0, -20, -2.0f * figure_->Radius), 180, figure_);
  }
  void TearDown() override {
    CombatTest::TearDown();
    if (figure_) {
      figure_->Unload();
      delete figure_;
    }
  }
  CChara* Live(uint8_t index, uint8_t team, CVector3 at, float yaw, const CCharaData* def = nullptr) {
    CChara* c = NewFighter(index, team, def);
    c->CreateAnimInstances();
    c->ChangeAnimation(c->Motion[0], 1, 1);
    c->Status.Position = at;
    c->Status.Rotation.y = yaw;
    c->UpdateBoneFrames();
    c->UpdateBoneFrames();  // previous and current spheres both in place
    return c;
  }
  // Runs A's combo, the attack button held, until A is neutral again; B guards when asked.
  void RunCombo(bool guard) {
    if (guard) { ASSERT_TRUE(b_->StartGuard(nullptr, 0, 0)); }
    ASSERT_EQ(a_->StartAttack(0, 0), 1);
    CChara* all[] = {a_, b_};
    for (int frame = 0; frame < 600; ++frame) {
      Frame();
      for (CChara* c : all) c->UpdateTimers();
      if (a_->Status.ActionState == 6) a_->Status.NextAction = 6;
      for (CChara* c : all) {
        if (c->Status.HitStop > 0.0f) continue;
        if (c == b_ && guard && c->Status.ActionState == 23) c->UpdateGuard(0);
        else c->RunAction(nullptr, all, 2);
      }
      for (CChara* c : all) c->MoveAndClampToStage(all, 2, &stage_);
      for (CChara* c : all) c->UpdateAnimation();
      a_->ResolveContact(b_);
      if (frame > 5 && a_->Status.ActionState == 0) break;
    }
  }
  int16_t ComboDamage() const { return int16_t(a_->AttackDamage[0] + a_->AttackDamage[1] + a_->AttackDamage[2]); }

  CStage stage_;
  CCharaData* figure_ = nullptr;
  CChara* a_ = nullptr;
  CChara* b_ = nullptr;
};

TEST_F(ComboE2E, ThreeHitsTakeTheThreeRowsDamage) {
  RunCombo(false);
  EXPECT_EQ(a_->Stats.Hits, 3u);
  EXPECT_FLOAT_EQ(b_->Status.Life, float(b_->MaxLife - ComboDamage()));
  EXPECT_EQ(b_->Stats.DamageTaken, uint32_t(ComboDamage()));
}

// The roster's smallest and largest figures as the data set writes them, each against one of
// its own kind: face to face at body contact, locked on, the combo lands all three hits.
TEST_F(ComboE2E, LockedOnAtBodyContactTheSmallestAndLargestEntriesLandAllThreeHits) {
  const auto& roster = sampledata::RosterMoves();
  auto bySize = [](const auto& x, const auto& y) { return x.size < y.size; };
  const int smallest = std::min_element(roster.begin(), roster.end(), bySize)->entry;
  const int largest = std::max_element(roster.begin(), roster.end(), bySize)->entry;
  ASSERT_NE(smallest, largest);
  Drop({a_, b_});
  for (int entry : {smallest, largest}) {
    SCOPED_TRACE("entry " + std::to_string(entry));
    const std::string file = "Data\\Chara\\Roster" + std::to_string(entry) + ".chr";
    CCharaData* def = LoadDefinition(sampledata::MakeRosterFighter(entry), file.c_str());
    ASSERT_NE(def, nullptr);
    a_ = Live(1, 0, CVector3(0, -20, 0), 0, def);
    b_ = Live(2, 1, CVector3(0, -20, -2.0f * def->Radius), 180, def);
    a_->SetTarget(b_);
    RunCombo(false);
    EXPECT_EQ(a_->Stats.Hits, 3u);
    EXPECT_FLOAT_EQ(b_->Status.Life, float(b_->MaxLife - ComboDamage()));
    Drop({a_, b_});
    def->Unload();
    delete def;
  }
  a_ = b_ = nullptr;
}

TEST_F(ComboE2E, GuardedComboDealsNothingAndDrainsMagic) {
  float magic = b_->Status.Magic;
  RunCombo(true);
  EXPECT_EQ(b_->Status.Life, float(b_->MaxLife));
  EXPECT_LT(b_->Status.Magic, magic);
  EXPECT_EQ(a_->Stats.Hits, 0u);
}

TEST_F(ComboE2E, LastLifeIsAKnockOut) {
  b_->Status.Life = 1;
  RunCombo(false);
  EXPECT_EQ(b_->Status.ActionState, 16);
  EXPECT_EQ(b_->Status.Life, 0.0f);
  EXPECT_EQ(a_->Stats.KnockOuts, 1u);
}

}  // namespace
