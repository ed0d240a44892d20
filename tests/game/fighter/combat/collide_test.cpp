// The body against the stage and against other fighters, guard pushes, the near opponent,
// wall bounces, pitch turns and the placements on small in-memory stages.
#include <cmath>
#include <vector>

#include "combat_support.h"
#include "game/battle/stage.h"
#include "game/fighter/chara_util.h"
#include "support/test_stage.h"

namespace {

using combattest::CombatTest;
using fightertest::ScriptedRandom;

using stagetest::TestStage;

CVector3 Unit(float x, float y, float z) { return CVector3(x, y, z).Normalized(); }

TEST_F(CombatTest, SweepShortensTheMotion) {
  TestStage t(CVector3(50, 50, 50));
  t.WallZ(-5, 10, true);
  t.WallZ(-20.3f, 10, true);
  struct Row {
    const char* name;
    CVector3 at, motion, expected;
  } rows[] = {
      {"stops a radius short of the wall", {0, 0, 0}, {0, 0, -10}, {0, 0, -4.5f}},
      {"a wall within the radius turns the motion back", {0, 0, -20}, {0, 0, -1}, {0, 0, 0.2f}},
      {"no wall on the way", {0, 0, 0}, {0, 0, 3}, {0, 0, 3}},
      {"standing still stays still", {0, 0, -4.8f}, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CChara* c = At(1, 0, r.at);
    c->Status.FrameMotion = r.motion;
    c->SweepAgainstStage(&t.stage);
    EXPECT_NEAR(c->Status.FrameMotion.x, r.expected.x, 1e-4f);
    EXPECT_NEAR(c->Status.FrameMotion.y, r.expected.y, 1e-4f);
    EXPECT_NEAR(c->Status.FrameMotion.z, r.expected.z, 1e-4f);
    // Without collision, or with the no-collision flag, nothing changes.
    c->Status.FrameMotion = r.motion;
    c->Status.DisabledActions = kNoHitNoCollision;
    c->SweepAgainstStage(&t.stage);
    EXPECT_EQ(c->Status.FrameMotion.z, r.motion.z);
    Drop({c});
  }
}

TEST_F(CombatTest, StageContactFloorAtPointEightWallBelow) {
  // Slopes through (0, 0.5, 0) with normals (0.6, 0.8, 0) and (0.613, 0.79, 0), big enough to
  // reach through the body box.
  struct Row {
    const char* name;
    CVector3 normal;
    bool floor;
  } rows[] = {{"normal y 0.8 is floor", {48, 64, 0}, true}, {"normal y 0.79 is wall", {0.6131f, 0.79f, 0}, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TestStage t(CVector3(50, 50, 50));
    CVector3 n = r.normal;
    CVector3 side(n.y, -n.x, 0);  // in the plane, perpendicular to z
    side = side * (8.0f / side.Length());
    CVector3 p(0, 0.5f, 0), z(0, 0, 8);
    CVector3 a = p - side * 2 - z * 2, b = p + side * 2 - z * 2, c = p + z * 2;
    CVector3 e1 = c - a, e2 = b - c;
    if (e1.Cross(&e2).Dot(&n) > 0) {
      t.Triangle(a, c, b);
    } else {
      t.Triangle(a, b, c);
    }
    CChara* f = At(1, 0, CVector3());
    EXPECT_TRUE(f->ResolveStageContact(&t.stage));
    EXPECT_EQ(f->Status.OnGround, 1);
    if (r.floor) {
      EXPECT_EQ(f->Status.Position.x, 0.0f);
      EXPECT_NEAR(f->Status.Position.y, 0.5f, 1e-4f);
    } else {
      EXPECT_GT(f->Status.Position.x, 0.01f);
    }
    Drop({f});
  }
  // A null stage and a stage without collision do nothing.
  CChara* f = At(1, 0, CVector3());
  EXPECT_FALSE(f->ResolveStageContact(nullptr));
  TestStage none(CVector3(50, 50, 50));
  EXPECT_FALSE(f->ResolveStageContact(&none.stage));
}

TEST_F(CombatTest, BlockedMoveOnlyFromTheFront) {
  TestStage t(CVector3(50, 50, 50));
  t.WallZ(-2, 10, true);  // faces the fighter at the origin
  CChara* c = At(1, 0, CVector3());
  CVector3 ahead(0, 0, -3), short_(0, 0, -0.5f);
  EXPECT_TRUE(c->TestStageMove(&ahead, &t.stage));
  EXPECT_FALSE(c->TestStageMove(&short_, &t.stage));
  // From behind the wall the same crossing is not blocked.
  CChara* d = At(2, 0, CVector3(0, 0, -4));
  CVector3 back(0, 0, 3);
  EXPECT_FALSE(d->TestStageMove(&back, &t.stage));
}

TEST_F(CombatTest, CollideWithCharaCases) {
  struct Row {
    const char* name;
    CVector3 bAt, ma, mb;
    bool aBrakes;
    CVector3 wantA, wantB;
  } rows[] = {
      {"closing", {0, 0, -3}, {0, 0, -2}, {0, 0, 1.5f}, false, {0, 0, -2.0f / 3.5f * 2}, {0, 0, 2.0f / 3.5f * 1.5f}},
      {"A catches up", {0, 0, -2}, {0, 0, -3}, {0, 0, -1}, false, {0, 0, -2}, {0, 0, -1}},
      {"B catches up", {0, 0, 2}, {0, 0, -1}, {0, 0, -3}, false, {0, 0, -1}, {0, 0, -2}},
      {"side by side at the same speed", {1.2f, 0, 0}, {0, 0, -1}, {0, 0, -1}, false, {0, 0, -1}, {0, 0, -1}},
      {"moving apart", {0, 0, -3}, {0, 0, 1}, {0, 0, -1}, false, {0, 0, 1}, {0, 0, -1}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CChara* a = At(1, 0, CVector3());
    CChara* b = At(2, 1, r.bAt);
    a->Status.FrameMotion = r.ma;
    b->Status.FrameMotion = r.mb;
    a->CollideWithChara(b);
    EXPECT_NEAR((a->Status.FrameMotion - r.wantA).Length(), 0, 1e-3f);
    EXPECT_NEAR((b->Status.FrameMotion - r.wantB).Length(), 0, 1e-3f);
    Drop({a, b});
  }
  // A braking fighter stops 0.01 short of the other's contact point.
  CChara* a = At(1, 0, CVector3());
  CChara* b = At(2, 1, CVector3(0, 0, -3));
  a->Animation = a->Motion[8];
  a->Status.FrameMotion = CVector3(0, 0, -2);
  b->Status.FrameMotion = CVector3(0, 0, 1.5f);
  a->CollideWithChara(b);
  CVector3 aEnd = a->Status.Position + a->Status.FrameMotion;
  CVector3 bEnd = b->Status.Position + b->Status.FrameMotion;
  EXPECT_NEAR((bEnd - aEnd).Length(), a->Radius + b->Radius + 0.01f, 1e-4f);
  // A grab carrying its victim passes through it.
  CChara* g = At(3, 0, CVector3(10, 0, 0));
  CChara* v = At(4, 1, CVector3(10, 0, -1.5f));
  g->Status.ActionState = 13;
  g->Status.MoveId = 63;
  g->Status.MovePhase = 1;
  g->Status.AttackHitMask = v->CharaBit;
  g->Status.FrameMotion = CVector3(0, 0, -2);
  v->CollideWithChara(g);
  EXPECT_EQ(g->Status.FrameMotion.z, -2.0f);
}

TEST_F(CombatTest, PushOutOfGuard) {
  struct Row {
    const char* name;
    uint8_t kind;
    CVector3 other;
    bool pushed;
    float gMoves, oMoves;  // along z
    bool partner = false;
  } rows[] = {
      {"disc in front", 0, {0, 0, -1.2f}, true, 0.1f, -0.1f},
      {"disc, off to the side beyond its radius", 0, {3, 0, -1.2f}, false, 0, 0},
      {"healing disc pushes too", 4, {0, 0, -1.2f}, true, 0.1f, -0.1f},
      {"grabbing disc does not push", 5, {0, 0, -1.2f}, false, 0, 0},
      {"sphere within its arc", 1, {0, 0, -2}, true, 0.7f, -0.7f},
      {"sphere, other behind it", 1, {0, 0, 1}, false, 0, 0},
      {"sphere holding its grab partner", 2, {0, 0, -2}, true, 0, 0, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CChara* g = At(1, 0, CVector3());
    CChara* o = At(2, 1, r.other);
    Guarding(g, r.kind);
    if (r.partner) g->Status.GrabPartner = o;
    EXPECT_EQ(g->PushOutOfGuard(o), r.pushed);
    EXPECT_NEAR(g->Status.Position.z, r.gMoves, 1e-4f);
    EXPECT_NEAR(o->Status.Position.z, r.other.z + r.oMoves, 1e-4f);
    Drop({g, o});
  }
  // A magic wall raised by a move pushes only the other.
  CChara* g = At(1, 0, CVector3());
  CChara* o = At(2, 1, CVector3(0, 0, -2));
  g->Status.ActionState = 13;
  g->Status.MoveHitPhase = 1;
  g->Status.Guard.Kind = 8;
  g->Status.Guard.WallDurability = 10;
  g->Status.Guard.Arc = 90;
  g->Status.Guard.Radius = 2;
  g->Status.Guard.Offset = g->GuardOffset;
  EXPECT_TRUE(g->PushOutOfGuard(o));
  EXPECT_EQ(g->Status.Position.z, 0.0f);
  EXPECT_NEAR(o->Status.Position.z, -3.4f, 1e-4f);
  // Not guarding: nothing.
  g->Status.ActionState = 0;
  EXPECT_FALSE(g->PushOutOfGuard(o));
}

TEST_F(CombatTest, NearOpponentWithinForty) {
  CChara* c = At(1, 0, CVector3());
  CChara* t = At(2, 1, CVector3(0, 0, -40));
  CChara* down = At(3, 1, CVector3(0, 0, 30));
  CChara* far = At(4, 1, CVector3(35, 0, 0));
  CChara* tie = At(5, 1, CVector3(-35, 0, 0));
  down->Status.ActionState = 16;
  c->Target = t;
  CChara* list[] = {t, down, far, tie};
  c->SelectNearOpponent(list, 4);
  EXPECT_EQ(c->NearOpponent, far);  // the target at exactly 40 is not near; the first of a tie wins
  t->Status.Position.z = -39.9f;
  c->SelectNearOpponent(list, 4);
  EXPECT_EQ(c->NearOpponent, t);
  t->Status.Position.z = -50;
  far->Status.Position.x = 45;
  tie->Status.Position.x = -45;
  c->SelectNearOpponent(list, 4);
  EXPECT_EQ(c->NearOpponent, nullptr);
}

TEST_F(CombatTest, WallBounceTable) {
  struct Row {
    const char* name;
    uint8_t state, kind;
    float knock;
    CVector3 momentum;
    bool bounced;
    uint8_t newKind, entry;
    float timer;
  } rows[] = {
      {"blown forward, going down", 11, 8, 200, {0, 0, -1}, true, 11, 35, 120},
      {"blown forward, going up", 11, 8, 100, {0, 0.5f, -1}, true, 10, 34, 100},
      {"blown backward, going down", 11, 9, 100, {0, -0.2f, -1}, true, 10, 34, 100},
      {"blown backward, going up", 11, 9, 90, {0, 0.5f, -1}, true, 11, 35, 90},
      {"already leaving the wall", 11, 8, 200, {0, 0, 1}, false, 8, 0, 0},
      {"too slow", 11, 8, 80, {0, 0, -1}, false, 8, 0, 0},
      {"not blown away", 11, 5, 200, {0, 0, -1}, false, 5, 0, 0},
      {"down already", 12, 8, 200, {0, 0, -1}, false, 8, 0, 0},
  };
  CVector3 wall(0, 0, 1);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CChara* c = At(1, 0, CVector3());
    c->Status.ActionState = r.state;
    c->Status.ReactionKind = r.kind;
    c->Status.KnockSpeed = r.knock;
    c->Status.Momentum = r.momentum.Normalized();
    CVector3 before = c->Status.Momentum;
    EXPECT_EQ(c->BounceOffWall(&wall), r.bounced);
    EXPECT_EQ(c->Status.ReactionKind, r.newKind);
    if (r.bounced) {
      EXPECT_EQ(c->Status.ActionState, 12);
      EXPECT_EQ(c->Animation, c->Motion[r.entry]);
      EXPECT_FLOAT_EQ(c->Status.StateTimer, r.timer);
      EXPECT_GT(c->Status.Momentum.z, 0.0f);
      EXPECT_NEAR(c->Status.Momentum.Length(), 1.0f, 1e-5f);
    } else {
      EXPECT_EQ(c->Status.Momentum.z, before.z);
      EXPECT_EQ(c->Status.ActionState, r.state);
    }
    Drop({c});
  }
}

TEST_F(CombatTest, PitchTurnsTheShortWayAcrossZero) {
  CChara* c = At(1, 0, CVector3());
  float dt = 0.017f;
  struct Row {
    float from, wanted;
    float firstStep;  // signed
  } rows[] = {{350, 10, 300 * dt}, {10, 350, -300 * dt}, {0, 45, 300 * dt}, {90, 0, -300 * dt}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.from);
    float w = r.wanted * 0.017453292f;
    CVector3 d(0, std::sin(w), -std::cos(w));
    c->Status.Rotation.x = r.from;
    EXPECT_FALSE(c->TurnPitchToward(&d, 300));
    float moved = c->Status.Rotation.x - r.from;
    EXPECT_NEAR(moved, r.firstStep, 0.01f);
    int frames = 0;
    while (!c->TurnPitchToward(&d, 300) && frames < 100) ++frames;
    EXPECT_LT(frames, 20);
    EXPECT_NEAR(c->Status.Rotation.x, r.wanted, 0.01f);
  }
  // Rate 0 turns at once.
  CVector3 up(0, 1, 0);
  c->Status.Rotation.x = 200;
  EXPECT_TRUE(c->TurnPitchToward(&up, 0));
  EXPECT_NEAR(c->Status.Rotation.x, 90, 1e-3f);
}

TEST_F(CombatTest, PlacementsDrawFreeColumnsAndGiveUp) {
  // A flat room like the sample arenas: the floor at -hy facing up, inward walls.
  TestStage room(CVector3(20, 10, 20));
  room.Horizontal(CVector3(0, -10, 0), 20, true);
  room.WallZ(-20, 20, true);
  room.WallZ(20, 20, false);
  CChara* c = At(1, 0, CVector3());
  ScriptedRandom() = {5, 7};  // x = 5 - 20, z = 7 - 20: the first try
  EXPECT_TRUE(c->PlaceAtRandomPoint(&room.stage));
  EXPECT_TRUE(ScriptedRandom().empty());
  EXPECT_EQ(c->Status.Position.x, -15.0f);
  EXPECT_EQ(c->Status.Position.z, -13.0f);
  EXPECT_EQ(c->Status.Position.y, -c->Height);
  EXPECT_EQ(c->Status.Life, 1.0f);
  EXPECT_EQ(c->Status.Magic, 100.0f);
  EXPECT_EQ(c->Status.ActionState, 0);
  // It faces the arena centre.
  CVector3 facing(-std::sin(c->Status.Rotation.y * 0.017453292f), 0, -std::cos(c->Status.Rotation.y * 0.017453292f));
  CVector3 toCentre = CVector3(15, 0, 13).Normalized();
  EXPECT_GT(facing.Dot(&toCentre), 0.999f);

  // A block top at height 0 over the -x half: a column over it is rejected, the next taken.
  TestStage blocks(CVector3(20, 10, 20));
  blocks.Horizontal(CVector3(-10, 0, 0), 10, true);
  ScriptedRandom() = {5, 27, 30, 30};
  EXPECT_TRUE(c->PlaceAtRandomPoint(&blocks.stage));
  EXPECT_EQ(c->Status.Position.x, 10.0f);
  // Where no column is free, the search ends at the stage's spawn point for the fighter.
  TestStage roof(CVector3(20, 10, 20));
  roof.Horizontal(CVector3(0, 0, 0), 30, true);
  roof.stage.SpawnPositions[1] = CVector3(3, 4, 5);
  EXPECT_FALSE(c->PlaceAtRandomPoint(&roof.stage));
  EXPECT_EQ(c->Status.Position.x, 3.0f);
  EXPECT_EQ(c->Status.Position.z, 5.0f);
  // A stage narrower than a unit: the modulus is 1, no division by zero.
  TestStage tiny(CVector3(0.2f, 10, 0.2f));
  EXPECT_TRUE(c->PlaceAtRandomPoint(&tiny.stage));
  EXPECT_NEAR(c->Status.Position.x, -0.2f, 1e-6f);
  EXPECT_FALSE(c->PlaceAtRandomPoint(nullptr));

  // Near the centre: the first floor under a drawn point gives the height.
  ScriptedRandom() = {205, 207};
  EXPECT_TRUE(c->PlaceAtRandomPointNearCentre(&room.stage));
  EXPECT_EQ(c->Status.Position.x, 5.0f);
  EXPECT_NEAR(c->Status.Position.y, -10.0f - (c->Radius - 2.0f), 1e-4f);
  EXPECT_EQ(c->Status.AnchorPoint.z, 7.0f);
  TestStage bare(CVector3(20, 10, 20));
  bare.stage.SpawnPositions[1] = CVector3(1, 2, 3);
  EXPECT_FALSE(c->PlaceAtRandomPointNearCentre(&bare.stage));
  EXPECT_EQ(c->Status.Position.z, 3.0f);
  EXPECT_FALSE(c->PlaceAtRandomPointNearCentre(nullptr));
}

TEST_F(CombatTest, RespawnNeedsATriangleBelow) {
  CChara* c = At(1, 0, CVector3());
  c->Status.Life = 0;
  EXPECT_EQ(c->RespawnAtRandomPoint(nullptr), 0);
  // A floor within the drop segment (down to -Height) accepts the first point.
  TestStage low(CVector3(20, 10, 20));
  low.Horizontal(CVector3(0, -1, 0), 20, true);
  ScriptedRandom() = {5, 7};
  EXPECT_EQ(c->RespawnAtRandomPoint(&low.stage), 1);
  EXPECT_EQ(c->Status.Position.x, -15.0f);
  EXPECT_EQ(c->Status.Position.y, 10.0f - c->Height);
  EXPECT_EQ(c->Status.ActionState, 17);
  EXPECT_EQ(c->Status.Life, float(c->MaxLife));
  EXPECT_EQ(c->Status.Magic, 100.0f);
  // A floor facing down counts too (the test is two-sided).
  TestStage flipped(CVector3(20, 10, 20));
  flipped.Horizontal(CVector3(0, -1, 0), 20, false);
  ScriptedRandom() = {5, 7};
  EXPECT_EQ(c->RespawnAtRandomPoint(&flipped.stage), 1);
  EXPECT_EQ(c->Status.Position.x, -15.0f);
  // Nothing below anywhere: the spawn point after the tries.
  TestStage deep(CVector3(20, 10, 20));
  deep.Horizontal(CVector3(0, -10, 0), 20, true);
  deep.stage.SpawnPositions[1] = CVector3(4, 0, 4);
  EXPECT_EQ(c->RespawnAtRandomPoint(&deep.stage), 1);
  EXPECT_EQ(c->Status.Position.x, 4.0f);
  // No triangles: the first point.
  TestStage bare(CVector3(20, 10, 20));
  ScriptedRandom() = {1, 1};
  EXPECT_EQ(c->RespawnAtRandomPoint(&bare.stage), 1);
  EXPECT_EQ(c->Status.Position.x, -19.0f);
}

}  // namespace
