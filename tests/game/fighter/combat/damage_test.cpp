// Damage, hit reactions, who can be hit by what, and from which side a hit comes.
#include <cmath>
#include <functional>

#include "combat_support.h"
#include "engine/effect.h"
#include "game/fighter/chara_util.h"

namespace {

using combattest::CombatTest;
using fightertest::ScriptedRandom;

float Off(const CVector3& a, const CVector3& b) { return (a - b).Length(); }

TEST_F(CombatTest, ApplyDamageScalesTruncatesAndSaturates) {
  struct Row {
    const char* name;
    int16_t damage;
    std::function<void(CChara* victim, CChara* attacker)> setup;
    bool withAttacker;
    uint8_t hitType;
    float lost;
  } rows[] = {
      {"knocked down, light hit: 7 x 1.5 = 10, x 0.33 = 3", 7,
       [](CChara* v, CChara*) {
         v->Status.DamageTakenRate = 1.5f;
         v->Status.ActionState = 12;
         v->Status.ReactionKind = 10;
       },
       false, 4, 3},
      {"knocked down, hit of type 10 is not reduced", 7,
       [](CChara* v, CChara*) {
         v->Status.ActionState = 12;
         v->Status.ReactionKind = 11;
       },
       false, 10, 7},
      {"bound victim takes half", 9,
       [](CChara* v, CChara*) {
         v->Status.ActionState = 11;
         v->Status.ReactionKind = 12;
       },
       false, 0, 4},
      {"team mates at power-up 2: 10 -> 5 -> 6", 10,
       [](CChara* v, CChara* a) {
         a->Team = v->Team;
         a->Status.PowerUpLevel = 2;
       },
       true, 0, 6},
      {"power-up 1: 10 x 1.1 = 11", 10, [](CChara*, CChara* a) { a->Status.PowerUpLevel = 1; }, true, 0, 11},
      {"power-up 3 and above: x 1.5", 10, [](CChara*, CChara* a) { a->Status.PowerUpLevel = 7; }, true, 0, 15},
      {"damage-taken level 255 takes nothing", 100,
       [](CChara* v, CChara*) { v->SetBattleHandicap(0, 255, 1, 1); }, false, 0, 0},
  };
  uint8_t index = 1;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CChara* v = At(index++, 0, CVector3());
    CChara* a = At(index++, 1, CVector3(0, 0, -2));
    r.setup(v, a);
    float before = v->Status.Life;
    v->ApplyDamage(r.damage, r.hitType, r.withAttacker ? a : nullptr);
    EXPECT_FLOAT_EQ(before - v->Status.Life, r.lost);
    EXPECT_EQ(v->Stats.DamageTaken, uint32_t(r.lost));
  }

  // A huge damage times a rate saturates at the largest amount instead of wrapping into a heal.
  CChara* v = At(20, 0, CVector3());
  v->Status.DamageTakenRate = 4.0f;
  v->ApplyDamage(30000, 0, nullptr);
  EXPECT_EQ(v->Status.Life, 0.0f);
  EXPECT_EQ(v->Stats.DamageTaken, 32767u);
  EXPECT_EQ(v->Status.ActionState, 16);
}

TEST_F(CombatTest, ApplyDamageGivesAwakeningToBothSides) {
  CChara* v = At(1, 0, CVector3());
  CChara* a = At(2, 1, CVector3(0, 0, -2));
  v->Status.DamageTakenRate = 1.5f;
  v->Status.AwakeningGainRate = 2.0f;
  a->Status.AwakeningGainRate = 0.5f;
  v->ApplyDamage(20, 0, a);  // amount 30
  EXPECT_FLOAT_EQ(v->Status.AwakeningGauge, 30 * 1.5f * 0.2f * 2.0f);
  EXPECT_FLOAT_EQ(a->Status.AwakeningGauge, 30 * 1.5f * 0.1f * 0.5f);
  // The victim's gain is capped at 100; an awakened victim gains nothing.
  v->ApplyDamage(300, 0, a);
  EXPECT_FLOAT_EQ(v->Status.AwakeningGauge, 100.0f);
  CChara* w = At(3, 0, CVector3(5, 0, 0));
  w->Status.Awakened = 1;
  w->ApplyDamage(20, 0, nullptr);
  EXPECT_EQ(w->Status.AwakeningGauge, 0.0f);
}

TEST_F(CombatTest, DefeatConvertsTheReactionAndCreditsTheAttacker) {
  struct Row {
    uint8_t kind, newKind, entry;
  } rows[] = {{4, 11, 35}, {6, 11, 35}, {9, 11, 35}, {0, 10, 34}, {5, 10, 34}, {7, 10, 34}, {8, 10, 34}};
  uint8_t index = 1;
  for (const Row& r : rows) {
    SCOPED_TRACE(int(r.kind));
    CChara* v = At(index++, 0, CVector3());
    CChara* a = At(index++, 1, CVector3(0, 0, -2));
    v->Status.Life = 5;
    v->Status.ReactionKind = r.kind;
    v->Status.SlotGauge[1] = 50;
    v->Status.Magic = 70;
    v->ApplyDamage(10, 0, a);
    EXPECT_EQ(v->Status.ActionState, 16);
    EXPECT_EQ(v->Status.ReactionKind, r.newKind);
    EXPECT_EQ(v->Animation, v->Motion[r.entry]);
    EXPECT_EQ(v->Status.Magic, 0.0f);
    EXPECT_EQ(v->Status.SlotGauge[1], 0.0f);
    EXPECT_FLOAT_EQ(v->Status.StateTimer, 2.0f);
    EXPECT_EQ(a->Stats.KnockOuts, 1u);
  }
  // Kinds 10 and above keep their reaction and animation.
  CChara* v = At(20, 0, CVector3());
  v->Status.Life = 5;
  v->Status.ActionState = 12;
  v->Status.ReactionKind = 10;
  v->Animation = v->Motion[37];
  v->ApplyDamage(100, 0, nullptr);
  EXPECT_EQ(v->Status.ActionState, 16);
  EXPECT_EQ(v->Status.ReactionKind, 10);
  EXPECT_EQ(v->Animation, v->Motion[37]);

  // No limit and a grabbed fighter reach 0 life without being defeated; a staggered attacker
  // gets no knock-out.
  CChara* nolimit = At(21, 0, CVector3());
  nolimit->Status.Life = 5;
  nolimit->Status.NoLimit = 1;
  CChara* grabbed = At(22, 0, CVector3());
  grabbed->Status.Life = 5;
  grabbed->Status.ActionState = 15;
  CChara* staggered = At(23, 1, CVector3());
  staggered->Status.ActionState = 11;
  nolimit->ApplyDamage(50, 0, staggered);
  grabbed->ApplyDamage(50, 0, staggered);
  EXPECT_EQ(nolimit->Status.Life, 0.0f);
  EXPECT_EQ(nolimit->Status.ActionState, 0);
  EXPECT_EQ(grabbed->Status.Life, 0.0f);
  EXPECT_EQ(grabbed->Status.ActionState, 15);
  EXPECT_EQ(staggered->Stats.KnockOuts, 0u);
}

TEST_F(CombatTest, CanBeHitByMatrix) {
  // Rows: how the victim stands; columns: hit types 0, 4, 5, 7, 8, 11, 12, 14, 15, each without
  // and with the interrupt flag ("y" hit, "n" not; one letter per type when both agree).
  const uint8_t types[] = {0, 4, 5, 7, 8, 11, 12, 14, 15};
  struct Row {
    const char* name;
    std::function<void(CChara*)> setup;
    const char* plain;      // per type
    const char* interrupt;  // per type
  } rows[] = {
      {"neutral", [](CChara*) {}, "yyyyyyyyy", "yyyyyyyyy"},
      {"pose animation", [](CChara* c) { c->Animation = c->Motion[63]; }, "nnyyyyyyy", "nnyyyyyyy"},
      {"boost dash", [](CChara* c) { c->Status.ActionState = 3; }, "nnyyyyyyy", "nnyyyyyyy"},
      {"special move winding up", [](CChara* c) { c->Status.ActionState = 13; }, "nnyyyyyyy", "nnyyyyyyy"},
      {"special move hitting", [](CChara* c) { c->Status.ActionState = 13; c->Status.MoveHitPhase = 1; },
       "yyyyyyyyy", "yyyyyyyyy"},
      {"light reaction", [](CChara* c) { c->Status.ActionState = 11; c->Status.ReactionKind = 2; },
       "yyyyyyyyy", "yyyyyyyyy"},
      {"heavy reaction", [](CChara* c) { c->Status.ActionState = 11; c->Status.ReactionKind = 6; },
       "nnyyyyyyy", "yyyyyyyyy"},
      {"blown away", [](CChara* c) { c->Status.ActionState = 11; c->Status.ReactionKind = 9; },
       "nnnnyyyyy", "nnnnyyyyy"},
      {"down", [](CChara* c) { c->Status.ActionState = 12; c->Status.ReactionKind = 10; },
       "nnnnnnyyy", "nnnnnnyyy"},
      {"bound", [](CChara* c) { c->Status.ActionState = 11; c->Status.ReactionKind = 12; },
       "nnnnnnnny", "nnnnnnnny"},
      {"petrified", [](CChara* c) { c->Status.ActionState = 11; c->Status.ReactionKind = 14; },
       "nnnnnnnny", "nnnnnnnny"},
      {"frozen", [](CChara* c) { c->Status.ActionState = 11; c->Status.ReactionKind = 13; },
       "yyyyyyyyy", "yyyyyyyyy"},
  };
  uint8_t index = 1;
  for (const Row& r : rows) {
    CChara* c = At(index++, 0, CVector3());
    r.setup(c);
    for (int k = 0; k < 9; ++k) {
      SCOPED_TRACE(std::string(r.name) + " type " + std::to_string(types[k]));
      EXPECT_EQ(c->CanBeHitBy(types[k], 0), r.plain[k] == 'y');
      EXPECT_EQ(c->CanBeHitBy(types[k], 1), r.interrupt[k] == 'y');
    }
  }
}

TEST_F(CombatTest, HitDirectionFromTheVictimsSide) {
  CChara* c = At(1, 0, CVector3());
  struct Row {
    const char* name;
    float yaw;
    CVector3 direction;  // the way the hit travels
    uint8_t type, expected;
  } rows[] = {
      {"front, level", 0, {0, 0, 1}, 0, 0},
      {"front, from the right side travelling left", 0, {-1, 0, 0.5f}, 3, 0},
      {"front, travelling right", 0, {1, 0, 0.5f}, 0, 1},
      {"front, travelling down", 0, {0, -1, 0.5f}, 0, 2},
      {"front, travelling up", 0, {0, 1, 0.5f}, 0, 3},
      {"behind", 0, {0, 0, -1}, 1, 4},
      {"side on, counts as behind", 0, {1, 0, 0}, 2, 4},
      {"heavy from the front", 0, {0, 0, 1}, 5, 5},
      {"heavy from behind", 0, {0, 0, -1}, 5, 6},
      {"blown from behind", 0, {0, 0, -1}, 8, 9},
      {"type 12 unchanged", 0, {0, 0, -1}, 12, 12},
      {"type 15 unchanged", 0, {0, 0, 1}, 15, 15},
      {"turned 90: travelling -x hits the front", 90, {1, 0, 0}, 0, 0},
      {"turned 90: travelling +x comes from behind", 90, {-1, 0, 0}, 0, 4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    c->Status.Rotation.y = r.yaw;
    CVector3 d = r.direction.Normalized();
    EXPECT_EQ(c->GetHitDirection(&d, r.type), r.expected);
  }
}

TEST_F(CombatTest, FourthHeavyHitKnocksDown) {
  CChara* v = At(1, 0, CVector3());
  CChara* a = At(2, 1, CVector3(0, 0, -2));
  a->Status.ComboCount = 3;
  CVector3 d(0, 0, 1);
  for (int hit = 1; hit <= 3; ++hit) {
    ASSERT_EQ(v->StartHitReaction(1, 10, &d, 5, nullptr, 1), 1);
    EXPECT_EQ(v->Status.ReactionKind, 5);
    EXPECT_EQ(v->Animation, v->Motion[25]);
  }
  // Knock 100 + the attacker's combo 3, + 25, capped at 120, then + the combo 3.
  EXPECT_EQ(v->StartHitReaction(1, 100, &d, 5, a, 1), 1);
  EXPECT_EQ(v->Status.ReactionKind, 10);
  EXPECT_EQ(v->Status.ActionState, 12);
  EXPECT_EQ(v->Animation, v->Motion[34]);
  EXPECT_FLOAT_EQ(v->Status.StateTimer, 123.0f);
  EXPECT_FLOAT_EQ(v->Status.KnockSpeed, 103.0f);
  EXPECT_EQ(a->Status.ComboCount, 4);

  // Below the cap: knock 10 -> 35.
  CChara* w = At(3, 0, CVector3(5, 0, 0));
  w->Status.HeavyHits = 3;
  EXPECT_EQ(w->StartHitReaction(1, 10, &d, 6, nullptr, 1), 1);
  EXPECT_EQ(w->Status.ReactionKind, 11);
  EXPECT_FLOAT_EQ(w->Status.StateTimer, 35.0f);

  // The count runs out 0.5 s after the last hit once the fighter has recovered.
  CChara* x = At(4, 0, CVector3(-5, 0, 0));
  for (int hit = 0; hit < 3; ++hit) x->StartHitReaction(1, 10, &d, 5, nullptr, 1);
  x->Status.ActionState = 0;
  RunTimers(x, 31);
  x->StartHitReaction(1, 10, &d, 5, nullptr, 1);
  EXPECT_EQ(x->Status.ReactionKind, 5);
}

TEST_F(CombatTest, HitReactionEdges) {
  CVector3 d(0, 0, 1);
  // No direction: nothing.
  CChara* v = At(1, 0, CVector3());
  EXPECT_EQ(v->StartHitReaction(10, 5, nullptr, 0, nullptr, 0), 0);
  EXPECT_EQ(v->Status.Life, float(v->MaxLife));

  // A light hit on a special move still winding up deals damage but leaves the move running.
  CChara* m = At(2, 0, CVector3());
  m->Status.ActionState = 13;
  m->Status.MoveId = 5;
  EXPECT_EQ(m->StartHitReaction(10, 5, &d, 0, nullptr, 0), 1);
  EXPECT_EQ(m->Status.ActionState, 13);
  EXPECT_EQ(m->Status.Life, float(m->MaxLife - 10));
  // A heavy one takes it.
  EXPECT_EQ(m->StartHitReaction(10, 5, &d, 5, nullptr, 0), 1);
  EXPECT_EQ(m->Status.ActionState, 11);

  // A grab links both ways and deals nothing; a second grab is refused.
  CChara* g = At(3, 1, CVector3(0, 0, -2));
  CChara* h = At(4, 1, CVector3(0, 0, 2));
  CChara* t = At(5, 0, CVector3());
  EXPECT_EQ(t->StartHitReaction(50, 0, &d, 15, g, 0), 0);
  EXPECT_EQ(t->Status.GrabPartner, g);
  EXPECT_EQ(g->Status.GrabPartner, t);
  EXPECT_EQ(t->Status.ActionState, 15);
  EXPECT_EQ(t->Target, g);
  EXPECT_EQ(t->Status.Life, float(t->MaxLife));
  EXPECT_EQ(t->StartHitReaction(50, 0, &d, 15, h, 0), 0);
  EXPECT_EQ(t->Status.GrabPartner, g);
  EXPECT_EQ(h->Status.GrabPartner, nullptr);
  EXPECT_EQ(t->Status.Life, float(t->MaxLife));

  // Hit-stop for both only against an attacker in the attack state; a stagger gives no combo.
  CChara* a = At(6, 1, CVector3(0, 0, -2));
  CChara* b = At(7, 0, CVector3());
  a->Status.ActionState = 6;
  EXPECT_EQ(b->StartHitReaction(5, 5, &d, 0, a, 0), 1);
  EXPECT_FLOAT_EQ(a->Status.HitStop, 0.05f);
  EXPECT_FLOAT_EQ(b->Status.HitStop, 0.05f);
  EXPECT_EQ(a->Stats.Hits, 1u);
  a->Status.ActionState = 0;
  b->StartHitReaction(5, 5, &d, 7, a, 0);
  EXPECT_EQ(b->Status.HitStop, 0.0f);
  EXPECT_EQ(a->Status.ComboCount, 1);
}

// Each reaction run frame by frame: a first update (with the animation played through or
// not), then, where the reaction goes on, a second one with its animation played through.
TEST_F(CombatTest, HitReactionRunsToItsEnd) {
  constexpr uint8_t kAny = 255;
  struct Update {
    bool finished;  // the animation played through before the update
    int result;     // -1: no such update
    uint8_t entry;  // the animation after it, kAny: not checked
  };
  struct Row {
    const char* name;
    uint8_t state, kind, entry;  // entry kAny: none set
    float timer, knock, momentumZ;
    Update first, second;
    float slide;       // FrameMotion.z after the first update, -1: not checked
    float knockAfter;  // after the first update, -1: not checked
    float invincible;  // after the last update, -1: not checked
    uint8_t kindAfter;
  } rows[] = {
      {"light hit slides along its momentum, ends with its animation", 11, 2, 22, 0, 10, 1, {false, 0, 22},
       {true, 1, kAny}, 0.17f, 9.83f, -1, 2},
      {"heavy hit turns into its recovery, then a short invincibility", 11, 5, 25, 0, 0, 0, {true, 0, 28},
       {true, 1, kAny}, -1, -1, 0.25f, 5},
      {"stagger still sliding fast keeps its hit animation", 11, 7, 27, 0, 20, 0, {true, 0, 27}, {false, -1, kAny},
       -1, -1, -1, 7},
      {"down gets up when its time runs out, then 0.7 s invincible", 12, 11, 35, 0.01f, 0, 1, {false, 0, 39},
       {true, 1, kAny}, -1, -1, 0.7f, 11},
      {"bind counts down and ends through the end of the bind", 11, 12, kAny, 0.01f, 0, 0, {false, 1, kAny},
       {false, -1, kAny}, -1, -1, 0.7f, 4},
  };
  uint8_t index = 1;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CChara* c = At(index++, 0, CVector3());
    CharaStatus& s = c->Status;
    s.ActionState = r.state;
    s.ReactionKind = r.kind;
    s.StateTimer = r.timer;
    s.KnockSpeed = r.knock;
    s.Momentum = CVector3(0, 0, r.momentumZ);
    if (r.entry != kAny) c->Animation = c->Motion[r.entry];
    c->AnimTime = 0;
    for (const Update* u : {&r.first, &r.second}) {
      if (u->result < 0) break;
      if (u->finished) c->AnimTime = c->GetAnimationLength();
      EXPECT_EQ(c->UpdateHitReaction(nullptr), u->result) << (u == &r.first ? "first" : "second");
      if (u->entry != kAny) { EXPECT_EQ(c->Animation, c->Motion[u->entry]); }
      if (u == &r.first && r.slide >= 0) { EXPECT_NEAR(s.FrameMotion.z, r.slide, 1e-5f); }
      if (u == &r.first && r.knockAfter >= 0) { EXPECT_NEAR(s.KnockSpeed, r.knockAfter, 1e-5f); }
    }
    if (r.invincible >= 0) { EXPECT_FLOAT_EQ(s.InvincibleTime, r.invincible); }
    EXPECT_EQ(s.ReactionKind, r.kindAfter);
  }
}

// A hit a downed fighter cannot take still lands: the hit-while-down animation (36 after a
// backward knock-down, else 37), a third of the damage, and a body falling steeply is bounced
// up at a third of the knock.
TEST_F(CombatTest, HitOnADownedFighter) {
  struct Row {
    const char* name;
    uint8_t state, kind;
    float momentumY;
    uint8_t entry;
    float knockAfter;
    float lifeLost;
  } rows[] = {
      {"knocked down forward", 12, 10, 0.0f, 37, 7.0f, 9},
      {"knocked down backward", 12, 11, 0.0f, 36, 7.0f, 9},
      {"falling steeply: bounced up", 12, 10, -0.8f, 37, -10.0f, 9},
      {"falling less steeply", 12, 10, -0.79f, 37, 7.0f, 9},
  };
  const CVector3 d(0, 0, 1);
  uint8_t index = 1;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CChara* c = At(index++, 0, CVector3());
    CharaStatus& s = c->Status;
    s.ActionState = r.state;
    s.ReactionKind = r.kind;
    s.DamageTakenRate = 1.0f;
    s.KnockSpeed = 7.0f;
    s.Momentum = CVector3(0, r.momentumY, -std::sqrt(1 - r.momentumY * r.momentumY));
    const float life = s.Life;
    EXPECT_EQ(c->StartHitReaction(30, 30, &d, 4, nullptr, 0), 1);
    EXPECT_EQ(s.ActionState, r.state);
    EXPECT_EQ(s.ReactionKind, r.kind);
    EXPECT_EQ(c->Animation, c->Motion[r.entry]);
    EXPECT_FLOAT_EQ(s.KnockSpeed, r.knockAfter);
    EXPECT_EQ(life - s.Life, r.lifeLost);
  }
}

// Blown away (kinds 8, 9): fast flight slows by 10 a second, or is held at 150 while a boost
// dash is queued; then the landing animations, and the end or a dash out of the reaction.
TEST_F(CombatTest, BlownAwayLandsAndEndsOrDashesOut) {
  struct Row {
    const char* name;
    uint8_t kind, state, next, weight, entry;
    float speed;
    bool finished;
    int result;
    float speedAfter;
    uint8_t entryAfter, stateAfter;
  } rows[] = {
      {"fast flight slows", 8, 11, 0, 0, 30, 200, false, 0, 200 - 10 * 0.017f, 30, 11},
      {"fast flight held for a queued dash", 8, 11, 3, 0, 30, 200, false, 0, 150, 30, 11},
      {"weight class 4 is not held", 8, 11, 3, 4, 30, 200, false, 0, 200 - 10 * 0.017f, 30, 11},
      {"back first lands", 8, 11, 0, 0, 30, 100, true, 0, 100 - 10 * 0.017f, 32, 11},
      {"front first lands", 9, 11, 0, 0, 31, 100, true, 0, 100 - 10 * 0.017f, 33, 11},
      {"slow to a stop", 8, 11, 0, 0, 30, 0.1f, false, 0, 0, 30, 11},
      {"landed: the reaction ends", 8, 11, 0, 0, 32, 0, true, 1, 0, 32, 11},
      {"landed with a dash queued: dashes out", 9, 11, 3, 0, 33, 0, true, 0, 0, 9, 3},
      {"landed, weight class 4: ends", 9, 11, 3, 4, 33, 0, true, 1, 0, 33, 11},
      {"landed but defeated: stays", 8, 16, 0, 0, 32, 0, true, 0, 0, 255, 16},
  };
  for (const Row& r : rows) {
    CChara* c = At(1, 0, CVector3());
    CharaStatus& s = c->Status;
    s.ActionState = r.state;
    s.ReactionKind = r.kind;
    s.NextAction = r.next;
    s.KnockSpeed = r.speed;
    s.Momentum = CVector3(0, 0, 1);
    s.Magic = 100;
    s.StateTimer = 0.5f;
    c->WeightClass = r.weight;
    c->ChangeAnimation(c->Motion[r.entry], 1, 1);
    c->AnimTime = r.finished ? c->GetAnimationLength() : 0.0f;
    EXPECT_EQ(c->UpdateHitReaction(nullptr), r.result) << r.name;
    EXPECT_NEAR(s.KnockSpeed, r.speedAfter, 1e-4f) << r.name;
    if (r.entryAfter != 255) { EXPECT_EQ(c->Animation, c->Motion[r.entryAfter]) << r.name; }
    EXPECT_EQ(s.ActionState, r.stateAfter) << r.name;
    if (r.result == 1) {
      EXPECT_EQ(s.StateTimer, 0.0f) << r.name;
      EXPECT_FLOAT_EQ(s.InvincibleTime, 0.3f) << r.name;
    }
    if (r.stateAfter == 3) { EXPECT_EQ(s.FaceTrack[0] + s.FaceTrack[1] + s.FaceTrack[2], 0) << r.name; }
    Drop({c});
  }
}

// A freeze (kind 13) grows shards at hit spheres 3-6 near the end of its animation, then
// swaps them for the lasting ones with the same rotation; a figure with fewer spheres gets
// fewer shards.
TEST_F(CombatTest, FreezeShardsSitOnSpheresThreeToSix) {
  for (uint16_t id : {86, 87}) ASSERT_TRUE(LoadEffectFromFile("Effect\\test.efc", id, false, ""));
  CCharaData fewer = *SampleDefinition();
  fewer.HitSphereCount = 5;
  for (const CCharaData* def : {SampleDefinition(), static_cast<const CCharaData*>(&fewer)}) {
    CChara* c = NewFighter(1, 0, def);
    CharaStatus& s = c->Status;
    const int shards = def->HitSphereCount - 3;
    SCOPED_TRACE(shards);
    for (uint8_t i = 0; i < c->HitSphereCount; ++i) c->HitSpherePositions[i] = CVector3(float(i), 1, 0);
    s.ActionState = 11;
    s.ReactionKind = 13;
    s.StateTimer = 5;
    s.Rotation = CVector3(10, 30, 0);
    c->ChangeAnimation(c->Motion[40], 1, 1);
    c->AnimTime = c->GetAnimationLength() - 0.5f;
    c->UpdateHitReaction(nullptr);
    EXPECT_EQ(LiveEffects(86), 0) << "not yet near the end";
    c->AnimTime = c->GetAnimationLength() - 0.2f;
    c->UpdateHitReaction(nullptr);
    c->UpdateHitReaction(nullptr);  // the shards are made once
    EXPECT_EQ(LiveEffects(86), shards);
    for (int k = 0; k < 4; ++k) {
      CEffectInstance* e = s.MoveEffect[k];
      if (k >= shards) {
        EXPECT_EQ(e, nullptr) << k;
        continue;
      }
      ASSERT_NE(e, nullptr) << k;
      EXPECT_LT(Off(*e->GetPosition(), CVector3(float(3 + k), 1, 0)), 1e-5f) << k;
      EXPECT_LT(Off(*e->GetDirection(), CVector3(k >= 2 ? 100.0f : 10.0f, 120, 0)), 1e-4f) << k;
    }
    // Slot 5's shard has grown: the lasting ones take over, turned as the ones they replace.
    s.MoveEffect[0]->SetTime(10);
    s.MoveEffect[0]->Update();
    c->UpdateHitReaction(nullptr);
    EXPECT_EQ(LiveEffects(87), shards);
    for (int k = 0; k < shards; ++k) {
      ASSERT_NE(s.MoveEffect[k], nullptr);
      EXPECT_EQ(s.MoveEffect[k]->GetDefinition(), GetEffectDefinition(87)) << k;
      EXPECT_LT(Off(*s.MoveEffect[k]->GetDirection(), CVector3(k >= 2 ? 100.0f : 10.0f, 120, 0)), 1e-4f) << k;
    }
    Drop({c});
    DestroyAllEffects();
  }
}

TEST_F(CombatTest, BurstBreaksOutOfAReaction) {
  CChara* c = At(1, 0, CVector3());
  CVector3 d(0, 0, 1);
  c->StartHitReaction(1, 5, &d, 5, nullptr, 0);
  c->Status.Magic = 14;
  c->Status.AwakeningGauge = 50;
  EXPECT_EQ(c->StartBurst(), 0);
  c->Status.Magic = 20;
  c->Status.DisabledActions = kDisableBurst;
  EXPECT_EQ(c->StartBurst(), 0);
  c->Status.DisabledActions = 0;
  EXPECT_EQ(c->StartBurst(), 1);
  EXPECT_EQ(c->Status.ActionState, 10);
  EXPECT_FLOAT_EQ(c->Status.Magic, 5);
  EXPECT_FLOAT_EQ(c->Status.AwakeningGauge, 20);
  EXPECT_EQ(c->Animation, c->Motion[19]);
  // Not while down.
  CChara* down = At(2, 0, CVector3());
  down->Status.ActionState = 12;
  down->Status.Magic = 100;
  down->Status.AwakeningGauge = 100;
  EXPECT_EQ(down->StartBurst(), 0);
}

TEST_F(CombatTest, DefeatedFighterStaysDown) {
  // Whatever reaction it was in when it went down, the end of that reaction must not send a
  // defeated fighter back to neutral.
  CChara* v = At(1, 0, CVector3());
  v->KnockOut();
  CChara* w = At(2, 0, CVector3());
  w->Status.ActionState = 11;
  w->Status.ReactionKind = 15;
  w->Status.StateTimer = 0.01f;
  w->Status.Life = 1;
  w->ApplyDamage(10, 0, nullptr);
  ASSERT_EQ(w->Status.ActionState, 16);
  for (int i = 0; i < 200; ++i) {
    Frame();
    for (CChara* c : {v, w}) {
      c->UpdateAnimation();
      c->RunAction(nullptr, &c, 1);
    }
  }
  EXPECT_EQ(v->Status.ActionState, 16);
  EXPECT_EQ(w->Status.ActionState, 16);
  EXPECT_EQ(w->Status.Life, 0.0f);
}

}  // namespace
