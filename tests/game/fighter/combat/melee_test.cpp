// Body contact, weapon clashes, melee hits over frames, and what a guard does with a hit.
#include <functional>
#include <string>
#include <vector>

#include "combat_support.h"
#include "game/battle/shot.h"
#include "game/fighter/chara_util.h"

namespace {

using combattest::CombatTest;

// Distance between the two fighters' centres, which the contact checks below compare against the
// summed radii.
float Apart(CChara* a, CChara* b) { return (a->Status.Position - b->Status.Position).Length(); }

TEST_F(CombatTest, ContactSeparatesBodies) {
  // Coincident centres part, even on the arena centre itself.
  for (CVector3 at : {CVector3(3, 0, 1), CVector3()}) {
    CChara* a = At(1, 0, at);
    CChara* b = At(2, 1, at);
    // The fighters are split even from a zero-length offset, and the gap must end at least the
    // summed radii plus 0.1, less a small float tolerance.
    EXPECT_EQ(a->ResolveContact(b), 1);
    EXPECT_GE(Apart(a, b), a->Radius + b->Radius + 0.1f - 1e-4f);
    Drop({a, b});
  }
  // Overlapping bodies each move half the overlap along the line between them.
  CChara* a = At(1, 0, CVector3(0, 0, 0.5f));
  CChara* b = At(2, 1, CVector3(0, 0, -0.3f));
  EXPECT_EQ(a->ResolveContact(b), 1);
  // Centres start 0.8 apart on z and must end 1.1 apart, so the overlap being removed is 0.3.
  EXPECT_NEAR(Apart(a, b), 1.1f, 1e-4f);
  // Half of the 0.3 overlap goes to a along +z, away from b: 0.5 + 0.15 = 0.65.
  EXPECT_NEAR(a->Status.Position.z, 0.65f, 1e-4f);
  // A fighter that cannot be hit is never pushed; the other takes the whole separation.
  CChara* c = At(3, 0, CVector3(10, 0, 0));
  CChara* d = At(4, 1, CVector3(10.4f, 0, 0));
  // The expectations below require ActionState 5 to leave d exactly where it stands.
  d->Status.ActionState = 5;
  EXPECT_EQ(c->ResolveContact(d), 1);
  EXPECT_EQ(d->Status.Position.x, 10.4f);
  // With d held at 10.4, c alone covers the whole separation, moving from 10 to 9.3 so the gap is
  // 1.1.
  EXPECT_NEAR(c->Status.Position.x, 10.4f - 1.1f, 1e-4f);
  // Far apart and no attack: nothing.
  CChara* e = At(5, 0, CVector3(30, 0, 0));
  CChara* f = At(6, 1, CVector3(30, 0, 5));
  // They are 5 apart on z with no attack running, so ResolveContact reports 0 and f's position is
  // left exactly as it was.
  EXPECT_EQ(e->ResolveContact(f), 0);
  EXPECT_EQ(f->Status.Position.z, 5.0f);
}

TEST_F(CombatTest, MeleeHitsOpponentsButNeverTeamMates) {
  // Team 1 is the opposing side to a's team 0, and team 0 is a's own side; each pass rebuilds both
  // fighters.
  for (uint8_t team : {1, 0}) {
    SCOPED_TRACE(team ? "opponents" : "team mates");
    CChara* a = At(1, 0, CVector3(0, 0, 1.4f));
    CChara* b = At(2, team, CVector3(0, 0, 0));
    Attacking(a);
    CVector3 chest = GetHitSpherePoint(b, 1);
    // The weapon sweeps along x from 1.5 on one side of b's chest point to 1.5 on the other, so
    // the segment passes through that point.
    Swing(a, chest + CVector3(1.5f, 0, 0), chest - CVector3(1.5f, 0, 0));
    EXPECT_EQ(a->ResolveContact(b), team ? 1 : 0);
    if (team) {
      // A single hit removes exactly AttackDamage from MaxLife.
      EXPECT_EQ(b->Status.Life, float(b->MaxLife - a->Status.AttackDamage));
      // State 11 is the same state that the staggered and broken helpers in the guard table test
      // for.
      EXPECT_EQ(b->Status.ActionState, 11);
      EXPECT_EQ(a->Stats.Hits, 1u);
    } else {
      EXPECT_EQ(b->Status.Life, float(b->MaxLife));
      EXPECT_EQ(a->Stats.Hits, 0u);
    }
    Drop({a, b});
  }
  // An invincible or invisible target is not tested at all.
  for (int way = 0; way < 2; ++way) {
    CChara* a = At(1, 0, CVector3(0, 0, 1.4f));
    CChara* b = At(2, 1, CVector3(0, 0, 0));
    // Pass 0 makes b invincible, and pass 1 leaves b at opacity 0.1.
    if (way == 0) b->Status.InvincibleTime = 1;
    else b->Status.Opacity = 0.1f;
    Attacking(a);
    CVector3 chest = GetHitSpherePoint(b, 1);
    Swing(a, chest + CVector3(1.5f, 0, 0), chest - CVector3(1.5f, 0, 0));
    // The return value is not checked here; the only requirement is that b's life stays full.
    a->ResolveContact(b);
    EXPECT_EQ(b->Status.Life, float(b->MaxLife));
    Drop({a, b});
  }
}

TEST_F(CombatTest, ClashStaggersBothAndSkipsTheMeleeTest) {
  CChara* a = At(1, 0, CVector3(0, 0, 1));
  CChara* b = At(2, 1, CVector3(0, 0, -1));
  Attacking(a);
  Attacking(b);
  // The weapons cross between the two, and each would also reach the other's chest.
  Swing(a, CVector3(-1.5f, 1, 0), CVector3(0.5f, 1, -0.3f));
  Swing(b, CVector3(1.5f, 1, 0), CVector3(-0.5f, 1, 0.3f));
  // A clash still counts as contact and returns 1, even though neither fighter is damaged.
  EXPECT_EQ(a->ResolveContact(b), 1);
  for (CChara* c : {a, b}) {
    EXPECT_EQ(c->Status.ActionState, 11);
    EXPECT_EQ(c->Status.ReactionKind, 7);
    EXPECT_EQ(c->Status.Life, float(c->MaxLife));
    // Both fighters get the same 0.05 hit stop from the clash.
    EXPECT_FLOAT_EQ(c->Status.HitStop, 0.05f);
  }
  // Each fighter's hit mask ends up holding the other's bit even without a landed hit, and Hits
  // stays 0 on both sides.
  EXPECT_TRUE(a->Status.AttackHitMask & b->CharaBit);
  EXPECT_TRUE(b->Status.AttackHitMask & a->CharaBit);
  EXPECT_EQ(a->Stats.Hits, 0u);
  EXPECT_EQ(b->Stats.Hits, 0u);
}

TEST_F(CombatTest, MultiHitAttackKeepsHitsPerTargetAndInterval) {
  CChara* a = At(1, 0, CVector3(0, 0, 1.4f));
  CChara* b = At(2, 1, CVector3(0, 0, 0));
  Attacking(a);
  // The attack may hit this target up to 3 times, with at least 0.1 s between hits.
  a->Status.AttackHitsPerTarget = 3;
  a->Status.AttackRehitInterval = 0.1f;
  a->Status.AttackDamage = 10;
  std::vector<int> hitFrames;
  for (int frame = 0; frame < 40; ++frame) {
    // Time is advanced and a's timers are updated before each test, so the rehit interval can run
    // out between frames.
    Frame();
    a->UpdateTimers();
    // The weapon passes through the chest every frame.
    CVector3 chest = GetHitSpherePoint(b, 1);
    Swing(a, chest + CVector3(1.5f, 0, 0), chest - CVector3(1.5f, 0, 0));
    // The attack state and animation time are reset every frame, so every frame tests the hit
    // under the same conditions.
    a->Status.ActionState = 6;
    a->AnimTime = 0.2f;
    if (a->TestMeleeHit(b)) hitFrames.push_back(frame);
  }
  ASSERT_EQ(hitFrames.size(), 3u);
  // At the fixture's 0.017 s frame, 6 frames make 0.102 s, which is the first count that covers
  // 0.1 s; 5 frames make only 0.085 s.
  for (size_t i = 1; i < hitFrames.size(); ++i) EXPECT_GE(hitFrames[i] - hitFrames[i - 1], 6);  // 0.1 s
  // Three hits of 10 damage each come to 30 life lost; the 37 frames after the cap land no further
  // hits.
  EXPECT_EQ(b->Status.Life, float(b->MaxLife - 30));
  EXPECT_TRUE(a->Status.AttackHitMask & b->CharaBit);
}

// Each row places a guard of one kind against one attack level and shot type, then checks both
// TestGuard's return value and the state it leaves behind.
TEST_F(CombatTest, GuardTable) {
  struct Row {
    const char* name;
    uint8_t kind, level;
    // A shot type of 255 means a melee attack; other values are shot types.
    uint8_t shotType;  // 255 melee
    std::function<void(CChara* g, CChara* a)> setup;
    // The value TestGuard is expected to return for this row.
    int expected;
    std::function<void(CChara* g, CChara* a)> check;
  };
  auto staggered = [](CChara* c) { return c->Status.ActionState == 11 && c->Status.ReactionKind == 7; };
  // Breaking and staggering share state 11 and differ only in ReactionKind: 6 for a break, 7 for a
  // stagger.
  auto broken = [](CChara* g) { return g->Status.ActionState == 11 && g->Status.ReactionKind == 6; };
  // The shots a guard sends back go into the shot list.
  ASSERT_TRUE(InitShots());
  struct ShotList {
    // The destructor releases the shot list even when an ASSERT leaves the test early.
    ~ShotList() { ReleaseShots(); }
  } shotList;
  auto shots = [] {
    std::vector<CShot*> all;
    // The head and tail are bounds, not shots, so the walk starts at the head's next node and
    // stops before the tail.
    for (CShot* s = g_ShotListHead->GetNext(); s && s != g_ShotListTail; s = s->GetNext()) all.push_back(s);
    return all;
  };
  std::vector<Row> rows = {
      {"disc blocks, fresh guard counters with a stagger", 0, 0, 255, nullptr, 1,
       [&](CChara* g, CChara* a) {
         EXPECT_TRUE(staggered(a));
         EXPECT_EQ(g->Status.ActionState, 23);
       }},
      {"sphere blocks, late guard does not counter", 1, 1, 255, [](CChara* g, CChara*) { g->Status.StateTimer = 1; },
       1, [&](CChara* g, CChara* a) {
         EXPECT_FALSE(staggered(a));
         EXPECT_EQ(g->Status.ActionState, 23);
       }},
      {"healing disc", 4, 1, 255, [](CChara* g, CChara*) { g->Status.Life = 100; g->Status.RedLife = 590; }, 1,
       [](CChara* g, CChara*) {
         // A healing disc turns the 30 damage passed to TestGuard into 0.6 × 30 = 18 life, taking
         // 100 to 118.
         EXPECT_FLOAT_EQ(g->Status.Life, 118);  // 0.6 x 30
         EXPECT_FLOAT_EQ(g->Status.RedLife, 600);
       }},
      {"grabbing disc", 5, 1, 255, nullptr, 1,
       [](CChara* g, CChara* a) {
         EXPECT_EQ(g->Status.GrabPartner, a);
         EXPECT_EQ(a->Status.GrabPartner, g);
         EXPECT_EQ(a->Status.ActionState, 15);
         EXPECT_EQ(a->Target, g);
       }},
      {"grabbing disc ignores shots", 5, 1, 0, nullptr, 0, nullptr},
      {"holding disc", 6, 1, 255, nullptr, 1,
       [&](CChara* g, CChara* a) {
         EXPECT_EQ(g->Status.GrabPartner, a);
         EXPECT_EQ(a->Status.GrabPartner, nullptr);
         EXPECT_TRUE(staggered(a));
       }},
      {"counter sphere", 3, 1, 255, nullptr, 1,
       [](CChara* g, CChara* a) {
         // The attacker loses 60, twice the 30 damage passed in, while the guard keeps full life.
         EXPECT_FLOAT_EQ(a->Status.Life, float(a->MaxLife - 60));
         EXPECT_FLOAT_EQ(g->Status.Life, float(g->MaxLife));
         EXPECT_NE(g->Status.ActionState, 23);
       }},
      {"catching sphere", 7, 1, 255, nullptr, 1,
       [&](CChara* g, CChara* a) {
         EXPECT_EQ(g->Status.GrabPartner, a);
         EXPECT_EQ(g->Target, a);
         EXPECT_TRUE(staggered(a));
       }},
      {"catching sphere links a shot's owner", 7, 1, 0, nullptr, 1,
       [](CChara* g, CChara* a) { EXPECT_EQ(g->Status.GrabPartner, a); }},
      {"reflecting sphere sends the shot back as its own", 2, 1, 0, nullptr, 1,
       [&](CChara* g, CChara* a) {
         EXPECT_EQ(g->Stats.ReflectStreak, 1u);
         std::vector<CShot*> sent = shots();
         ASSERT_EQ(sent.size(), 1u);
         EXPECT_EQ(sent[0]->Owner, g);
         EXPECT_EQ(sent[0]->GetTarget(), a);
         EXPECT_EQ(sent[0]->GetTypeId(), 0);
         CVector3 toAttacker = GetHitSpherePoint(a, 1) - g->Status.Position;
         // The returned shot's direction must be within about 8 degrees of the line to the
         // attacker's chest, since the cosine must exceed 0.99.
         EXPECT_GT(sent[0]->GetVelocity()->Normalized().Dot(&toAttacker) / toAttacker.Length(), 0.99f);
       }},
      {"countering sphere reflects shots too", 3, 1, 0, nullptr, 1,
       [&](CChara* g, CChara* a) {
         std::vector<CShot*> sent = shots();
         ASSERT_EQ(sent.size(), 1u);
         EXPECT_EQ(sent[0]->Owner, g);
         EXPECT_EQ(sent[0]->GetTarget(), a);
       }},
      {"reflecting sphere lets a type it cannot send back end on it", 2, 1, 2, nullptr, 1,
       [&](CChara* g, CChara*) {
         EXPECT_EQ(g->Stats.ReflectStreak, 0u);
         EXPECT_TRUE(shots().empty());
       }},
      {"magic wall of 30 against 30 breaks", 8, 1, 255, [](CChara* g, CChara*) { g->Status.Guard.WallDurability = 30; }, 1,
       [](CChara* g, CChara* a) {
         // A wall durability of 30 against 30 damage reaches zero or less.
         EXPECT_LE(g->Status.Guard.WallDurability, 0);
         // The attack is still marked as having met g, even though g loses no life.
         EXPECT_TRUE(a->Status.AttackHitMask & g->CharaBit);
         EXPECT_EQ(g->Status.Life, float(g->MaxLife));
       }},
      {"magic wall of 100 holds", 8, 5, 255, [](CChara* g, CChara*) { g->Status.Guard.WallDurability = 100; }, 1,
       [](CChara* g, CChara*) { EXPECT_EQ(g->Status.Guard.WallDurability, 70); }},
      {"sphere of kind 1 against a level-3 shot breaks, the shot goes on", 1, 3, 0, nullptr, 0,
       [&](CChara* g, CChara*) { EXPECT_TRUE(broken(g)); }},
      {"disc of kind 0 against a level-3 shot it cannot send back breaks, the shot goes on", 0, 3, 2, nullptr, 0,
       [&](CChara* g, CChara*) { EXPECT_TRUE(broken(g)); }},
      {"disc of kind 0 against a level-3 reflectable shot breaks and takes it", 0, 3, 0, nullptr, 1,
       [&](CChara* g, CChara*) {
         EXPECT_TRUE(broken(g));
         EXPECT_TRUE(shots().empty());
       }},
      {"weak disc against a special move breaks and lets it through", 0, 2, 255,
       [](CChara*, CChara* a) { a->Status.ActionState = 13; }, 0, [&](CChara* g, CChara*) { EXPECT_TRUE(broken(g)); }},
      {"weak disc against an attack breaks but takes the hit", 0, 2, 255, nullptr, 1,
       [&](CChara* g, CChara*) { EXPECT_TRUE(broken(g)); }},
      {"weak disc facing special attack 10 staggers it", 0, 2, 255,
       [](CChara*, CChara* a) { a->Status.AttackIndex = 10; }, 1,
       [&](CChara* g, CChara* a) {
         EXPECT_TRUE(staggered(a));
         EXPECT_EQ(g->Status.ActionState, 23);
       }},
      {"weak sphere breaks and marks the attacker", 1, 2, 255, nullptr, 1,
       [&](CChara* g, CChara* a) {
         EXPECT_TRUE(broken(g));
         EXPECT_TRUE(a->Status.AttackHitMask & g->CharaBit);
       }},
      {"no guard of kind 9", 9, 0, 255, nullptr, 0, nullptr},
      {"not guarding", 1, 0, 255, [](CChara* g, CChara*) { g->Status.ActionState = 0; }, 0, nullptr},
  };
  // Every row builds a fresh guard and attacker, so no state carries over from one row to the
  // next.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CChara* g = At(1, 0, CVector3());
    CChara* a = At(2, 1, CVector3(0, 0, -2));
    Guarding(g, r.kind);
    Attacking(a);
    if (r.setup) r.setup(g, a);
    // The attack path starts at height 1, half a unit beyond the attacker, and moves along +z
    // toward the guard at the origin.
    CVector3 start(0, 1, -2.5f), motion(0, 0, 1), contact;
    // The 30 here is the damage that the healing, counter and wall rows work from.
    int got = g->TestGuard(&start, &motion, 0.45f, r.level, 14, a, r.shotType, 30, &contact);
    EXPECT_EQ(got, r.expected);
    if (r.check) r.check(g, a);
    // Shots sent back by reflecting rows are cleared so they do not appear in a later row's
    // shots().
    ClearShots();
    Drop({g, a});
  }
  // A sphere guard does not cover its back.
  CChara* g = At(1, 0, CVector3());
  CChara* a = At(2, 1, CVector3(0, 0, 2));
  Guarding(g, 1);
  Attacking(a);
  CVector3 start(0, 1, 0.5f), motion(0, 0, -1), contact;
  EXPECT_EQ(g->TestGuard(&start, &motion, 0.45f, 1, 14, a, 255, 30, &contact), 0);
  // Passing a null start also returns 0.
  EXPECT_EQ(g->TestGuard(nullptr, &motion, 0.45f, 1, 14, a, 255, 30, &contact), 0);
}

}  // namespace
