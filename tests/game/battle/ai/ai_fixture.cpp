/*
 * Sets up the fixture the computer-player tests share, layering the shot list over the fighter
 * fixture's suite resources and releasing them in reverse order. Each test starts with no shots,
 * hosting switched off and one frame already run. NewComputer builds a CComputerChara from the
 * sample definition and appends it to fighters_. NewTarget builds a plain opponent through the
 * fighter fixture's factory. Script and Unread work on the fighter fixture's scripted random
 * queue, while UseProfile and GiveSlot write fighter fields directly instead of going through the
 * code under test.
 */
#include "ai_fixture.h"

#include <cstring>

namespace aitest {

void AiTest::SetUpTestSuite() {
  FighterTest::SetUpTestSuite();
  // In this static hook a failed ASSERT only records a fatal failure and returns, so the suite's
  // tests still run but start from a reported set-up failure.
  ASSERT_TRUE(InitShots());
}

void AiTest::TearDownTestSuite() {
  // Shots are released before the fighter fixture's own teardown, the reverse of the order they
  // were set up in.
  ReleaseShots();
  FighterTest::TearDownTestSuite();
}

void AiTest::SetUp() {
  FighterTest::SetUp();
  // Shots left over from an earlier test would otherwise be seen by the next test's decision
  // trees.
  ClearShots();
  fightertest::SetHosting(false);
  Frame();
}

void AiTest::TearDown() {
  ClearShots();
  FighterTest::TearDown();
}

CComputerChara* AiTest::NewComputer(uint8_t index, uint8_t team, CVector3 position, uint8_t portrait) {
  auto* c = new CComputerChara;
  // Assigning through a CCharaData reference copies only the base part of the sample. The
  // CComputerChara fields keep their constructed values until a test or ChooseProfile sets them.
  static_cast<CCharaData&>(*c) = *SampleDefinition();
  c->PortraitIndex = portrait;
  // The chara bit is 1u << index, so index must stay below 32; index 3, for example, gives bit 8.
  c->ResetForBattle(1u << index, team, 0);
  c->SetOnField(1);
  c->CreateAnimInstances();
  c->ChangeAnimation(c->Motion[0], 1, 1);
  // The position is written after the reset and animation calls above.
  c->Status.Position = position;
  fighters_.push_back(c);
  return c;
}

CChara* AiTest::NewTarget(uint8_t index, uint8_t team, CVector3 position) {
  CChara* c = NewFighter(index, team);
  c->CreateAnimInstances();
  c->ChangeAnimation(c->Motion[0], 1, 1);
  c->Status.Position = position;
  return c;
}

void AiTest::Script(std::initializer_list<int> values) {
  auto& q = fightertest::ScriptedRandom();
  // Replaces whatever an earlier Script or test left in the queue instead of appending to it.
  q.clear();
  for (int v : values) q.push_back(v);
}

// Tests push a sentinel after their rolls and expect this to return 1, which shows that exactly
// the scripted rolls were drawn.
size_t AiTest::Unread() { return fightertest::ScriptedRandom().size(); }

void AiTest::UseProfile(CComputerChara* c, int p) {
  const AiProfile& row = g_AiProfileTable[p];
  c->ApproachMode = row.ApproachMode;
  c->ProfileVariant = row.ProfileVariant;
  c->PreferredDistance = row.PreferredDistance;
  c->ShotWatchRadius = row.ShotWatchRadius;
  c->BoostReserve = row.BoostReserve;
  c->MagicReserve = row.MagicReserve;
  // DistanceWeight is forced to 1.0 for every row instead of being copied from the table, matching
  // what ChooseProfile is expected to leave.
  c->DistanceWeight = 1.0f;
  c->LifeWeight = row.LifeWeight;
}

void AiTest::GiveSlot(CChara* c, uint8_t slot, uint8_t variant, uint8_t chargeKind, float reach) {
  MoveSlot& m = c->NormalSlot[slot];
  // Every slot filled here gets the same MoveId; only variant, charge kind and reach differ
  // between calls.
  m.MoveId = 3;
  m.Variant = variant;
  m.ChargeKind = chargeKind;
  m.Reach = reach;
  m.ChargeRate = 1.0f;
  c->Status.SlotGauge[slot] = 1.0f;
}

}  // namespace aitest
