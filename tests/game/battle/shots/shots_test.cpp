// The shot list, the type table, the movers, impacts and destruction, and the scatter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <thread>

#include "engine/app.h"
#include "engine/effect.h"
#include "engine/meshslots.h"
#include "engine/skinmesh.h"
#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/shell/unity.h"
#include "platform/gfx/gfx.h"
#include "shots_support.h"

namespace shottest {
using fightertest::Echoes;
using fightertest::ScriptedRandom;
namespace {

std::set<int> IdsWhere(bool (*pred)(const ShotTypeEntry&)) {
  std::set<int> out;
  for (const ShotTypeEntry& e : g_ShotTypeTable)
    if (pred(e)) out.insert(e.Id);
  return out;
}

std::set<int> Range(int a, int b) {
  std::set<int> s;
  for (int i = a; i <= b; ++i) s.insert(i);
  return s;
}

std::set<int> Union(std::initializer_list<std::set<int>> parts) {
  std::set<int> s;
  for (const auto& p : parts) s.insert(p.begin(), p.end());
  return s;
}

// ---- the type table -------------------------------------------------------------------------

TEST(ShotTable, ListsFollowFromTheRows) {
  for (int i = 0; i < kShotTypeCount; ++i) EXPECT_EQ(g_ShotTypeTable[i].Id, i);
  const std::set<int> byKind[11] = {
      {62},
      Union({Range(0, 3), {40}, Range(49, 51), {77}, Range(90, 92)}),
      Union({{4, 5, 15, 16, 26, 34, 35}, Range(41, 43), {47, 48, 56, 71, 78}, Range(82, 84), Range(93, 97)}),
      Union({{6}, Range(11, 14), Range(17, 25), Range(27, 33), Range(36, 39), Range(44, 46), Range(52, 55),
             Range(57, 59), {63, 64}, Range(66, 70), {72, 79, 80}, Range(85, 87), {89}}),
      Range(7, 10),
      Union({{81, 88}, Range(98, 109)}),
      {61, 65},
      {60},
      {73},
      Range(74, 76),
      Range(110, 114),
  };
  for (int k = 0; k < 11; ++k) {
    static int kind;
    kind = k;
    EXPECT_EQ(IdsWhere([](const ShotTypeEntry& e) { return e.Kind == kind; }), byKind[k]) << "kind " << k;
  }
  EXPECT_EQ(IdsWhere([](const ShotTypeEntry& e) { return e.HitType == 15; }),
            Union({{2, 8, 13, 18, 23, 29}, Range(34, 36), {39}, Range(46, 48), {51, 53, 59, 61, 65, 69, 76},
                   Range(82, 84), {86, 92, 96, 97}}));
  EXPECT_EQ(IdsWhere([](const ShotTypeEntry& e) { return e.HitsPerTarget == 0; }), (std::set<int>{34, 35, 47, 48, 79}));
  EXPECT_EQ(IdsWhere([](const ShotTypeEntry& e) { return e.Radius == 0; }),
            Union({{10, 14, 60, 61, 65, 66, 79, 81, 88}, Range(98, 109)}));

  // The trail rows are exactly the kinds with a trail, and all are drawn through the queue.
  std::set<int> trail;
  for (int i = 0; i < kShotTypeCount; ++i)
    if (GetShotTracePresetIndex(uint8_t(i)) >= 0) trail.insert(i);
  EXPECT_EQ(trail, Union({byKind[1], byKind[4], byKind[9]}));
  for (int i : trail) EXPECT_EQ(g_ShotTypeTable[i].Queued, 1) << i;
  const std::set<int> presetUsers[9] = {{0, 2, 90, 92}, {1, 91}, {3}, {7, 8, 9, 10}, {40, 49, 51},
                                        {50}, {74, 76}, {75}, {77}};
  for (int p = 0; p < 9; ++p)
    for (int i : presetUsers[p]) EXPECT_EQ(GetShotTracePresetIndex(uint8_t(i)), p) << i;

  const std::set<int> reflectable = {0,  1,  3,  7,  9,  11, 14, 17, 19, 22, 24, 25, 28, 30, 31, 37,
                                     38, 40, 44, 49, 50, 52, 55, 58, 62, 68, 74, 75, 85, 87, 90, 91};
  for (int i = 0; i < 256; ++i) EXPECT_EQ(IsReflectableShotType(uint8_t(i)), reflectable.count(i) == 1) << i;
  EXPECT_EQ(GetShotRange(3), 1100.0f);
  EXPECT_EQ(GetShotRange(91), 550.0f);
  EXPECT_EQ(GetShotRange(1), 0.0f);
  EXPECT_EQ(GetShotRange(200), 0.0f);
}

// ---- serials and the list -------------------------------------------------------------------

TEST_F(ShotTest, SerialsWrapBeforeTheLastAndPeersKeepTheirs) {
  g_NextShotSerial = 32766;
  CShot* a = SpawnShot(nullptr, nullptr, 0, 6, nullptr, nullptr, -1);
  CShot* b = SpawnShot(nullptr, nullptr, 0, 6, nullptr, nullptr, -1);
  EXPECT_EQ(a->GetSerial(), 32766);
  EXPECT_EQ(b->GetSerial(), 0);
  EXPECT_EQ(g_NextShotSerial, 1);

  CShot* c = SpawnShot(nullptr, nullptr, 0, 6, nullptr, nullptr, 0);  // a peer's shot, same serial
  EXPECT_EQ(c->GetSerial(), 0);
  EXPECT_EQ(g_NextShotSerial, 1);
  EXPECT_EQ(FindShotBySerial(0), b);
  CShot* d = SpawnShot(nullptr, nullptr, 0, 6, nullptr, nullptr, 32767);
  EXPECT_EQ(FindShotBySerial(32767), d);
  EXPECT_EQ(FindShotBySerial(-2), nullptr);
  EXPECT_EQ(Shots(), (std::vector<CShot*>{a, b, c, d}));

  // A bad id makes nothing: no shot, no report, no leak.
  ShotEchoes().clear();
  EXPECT_EQ(SpawnShot(nullptr, nullptr, 0, 115, nullptr, nullptr, -1), nullptr);
  EXPECT_EQ(SpawnShot(nullptr, nullptr, 0, 255, nullptr, nullptr, 5), nullptr);
  EXPECT_TRUE(ShotEchoes().empty());
  EXPECT_EQ(g_NextShotSerial, 1);
  EXPECT_EQ(Shots().size(), 4u);

  ClearShots();
  EXPECT_TRUE(Shots().empty());
  EXPECT_EQ(g_NextShotSerial, 0);
  EXPECT_EQ(ShotEchoes().size(), 4u);
  EXPECT_EQ(FindShotBySerial(0), nullptr);
  EXPECT_EQ(FindIncomingShot(NewFighter(0), 1000), nullptr);
  UpdateShots();
  TestShotsAgainstShots(true);
}

TEST_F(ShotTest, UpdateWalkSurvivesSelfDestructionAndReachesShotsSpawnedBeforeTheEnd) {
  // Blast 98 without its effect ends at its first update: whether the walk reached it shows.
  ReleaseEffect(204);
  CShot* last = SpawnShot(nullptr, nullptr, 0, 54, nullptr, nullptr, -1);
  last->ResetTimer();
  Frame();
  UpdateShots();
  ASSERT_EQ(Shots().size(), 1u);  // 54 ended itself; its blast waits for the next pass
  EXPECT_EQ(Shots()[0]->GetTypeId(), 98);
  UpdateShots();
  EXPECT_TRUE(Shots().empty());

  CShot* first = SpawnShot(nullptr, nullptr, 0, 54, nullptr, nullptr, -1);
  CShot* after = SpawnShot(nullptr, nullptr, 0, 6, nullptr, nullptr, -1);
  first->ResetTimer();
  UpdateShots();
  EXPECT_EQ(Shots(), std::vector<CShot*>{after});  // the blast came after `after` and was reached
  EXPECT_LT(after->Type.Lifetime, 10.0f);
  LoadPlaceholderEffect(204);
}

struct PairCase {
  const char* what;
  int destroyA;  // index of the pair's A (into the list) whose pairs destroy...
  int victimOfA;  // -1: A itself (bit 2); else B's index to destroy (bit 4)
  std::vector<std::pair<int, int>> visited;
};

std::vector<std::pair<int, int>> g_visited;
std::vector<CShot*> g_walked;
PairCase g_case;

int Index(CShot* s) {
  for (size_t i = 0; i < g_walked.size(); ++i)
    if (g_walked[i] == s) return int(i);
  return -1;
}

int ScriptedPair(CShot* a, CShot* b, bool) {
  int ia = Index(a), ib = Index(b);
  g_visited.push_back({ia, ib});
  if (ia != g_case.destroyA) return 0;
  if (g_case.victimOfA < 0) {
    a->Destroy();
    g_walked[ia] = nullptr;
    return 1 | 2;
  }
  if (ib != g_case.victimOfA) return 0;
  b->Destroy();
  g_walked[ib] = nullptr;
  return 1 | 4;
}

TEST_F(ShotTest, PairWalkRepairsItsSuccessorAndStopsForADestroyedOuterShot) {
  const PairCase cases[] = {
      {"nothing destroyed", -1, 0, {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}},
      {"B == nextA destroyed", 0, 1, {{0, 1}, {0, 2}, {0, 3}, {2, 3}}},
      {"a later B destroyed", 0, 2, {{0, 1}, {0, 2}, {0, 3}, {1, 3}}},
      {"A destroyed", 1, -1, {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {2, 3}}},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.what);
    g_case = c;
    g_walked.clear();
    g_visited.clear();
    for (int i = 0; i < 4; ++i) g_walked.push_back(SpawnShot(nullptr, nullptr, 0, 6, nullptr, nullptr, -1));
    WalkShotPairs(true, ScriptedPair);
    EXPECT_EQ(g_visited, c.visited);
    ClearShots();
  }
}

// ---- movers ---------------------------------------------------------------------------------

TEST(ShotHoming, TurnsTowardTheTargetByTheRateNeverPast) {
  for (float side : {1.0f, -1.0f}) {
    CShot s;
    s.Velocity = CVector3(0, 0, 1);
    const CVector3 d(side, 0, 0);
    s.TurnToward(d, 90.0f, 0.1f);
    EXPECT_NEAR(s.Velocity.AngleTo(&d), 81.0f, 0.01f) << side;
    EXPECT_NEAR(s.Velocity.Length(), 1.0f, 1e-5f);
    EXPECT_NEAR(s.Velocity.y, 0.0f, 1e-5f);
    // Up and down as well.
    s.Velocity = CVector3(0, 0, -1);
    const CVector3 up(0, side, 0);
    s.TurnToward(up, 30.0f, 1.0f);
    EXPECT_NEAR(s.Velocity.AngleTo(&up), 60.0f, 0.01f);
    // A turn larger than what is left ends on the direction.
    s.TurnToward(up, 1000.0f, 1.0f);
    EXPECT_NEAR(s.Velocity.AngleTo(&up), 0.0f, 0.01f);
  }
}

// Speeds read off after whole 17 ms passes: type 62 (200 a second) accelerates from 0, type
// 25 (260) starts at full speed, type 85 (180) starts half as fast again and eases down.
TEST_F(ShotTest, StraightShotsRampUpOverAThirdOfASecond) {
  const CVector3 dir(0, 0, -1);
  struct Row {
    uint8_t id;
    int passes;
    float speed;  // units a second
  };
  const Row rows[] = {{62, 1, 10.2f},   {62, 10, 102.0f},  {62, 19, 193.8f},  {62, 20, 200.0f},
                      {62, 40, 200.0f}, {25, 1, 260.0f},   {25, 20, 260.0f},  {85, 1, 265.41f},
                      {85, 10, 224.1f}, {85, 19, 182.79f},  {85, 20, 180.0f},  {85, 40, 180.0f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << int(r.id) << " after " << r.passes);
    CShot* s = SpawnShot(nullptr, &dir, 0, r.id, nullptr, nullptr, -1);
    for (int f = 0; f < r.passes; ++f) {
      Frame();
      s->Update();
    }
    EXPECT_NEAR(s->Step.Length() / 0.017f, r.speed, 0.05f);
    ClearShots();
  }
}

TEST_F(ShotTest, TypeNineLaunchesPausesThenDashesWithHoming) {
  CChara* target = NewFighter(1, 1);
  // The target's body point stays where the fighter was made; the shot starts far off.
  const CVector3 from(-3000, 0, 0);
  const CVector3 dir(0, 0, -1);
  CShot* s = SpawnShot(&from, &dir, 0, 9, nullptr, target, -1);
  const float speed = s->Type.Speed;
  bool sawQuarter = false, sawPause = false, sawDash = false;
  while (s->Type.Lifetime > 0.1f) {
    CVector3 before = s->Velocity;
    Frame();
    s->Update();
    float timer = s->Type.Lifetime, step = s->Step.Length() / GetFrameSeconds();
    if (timer > 3.7f) {
      EXPECT_NEAR(step, speed * 0.25f, 0.01f);
      EXPECT_TRUE(before.x == s->Velocity.x && before.z == s->Velocity.z);  // no turn yet
      sawQuarter = true;
    } else if (timer >= 3.1f) {
      EXPECT_EQ(step, 0.0f);
      sawPause = true;
    } else {
      EXPECT_NEAR(step, speed, 0.01f);
      sawDash = true;
    }
    s->Position += s->Step;
  }
  EXPECT_TRUE(sawQuarter && sawPause && sawDash);
  CVector3 body;
  target->GetBodyPoint(&body);
  CVector3 to = (body - s->Position).Normalized();
  EXPECT_LT(s->Velocity.AngleTo(&to), 20.0f);
}

// Type 3's turn rate (500 a second) climbs to three times its own during its first second,
// then drops back; other homing trail shots keep theirs.
TEST_F(ShotTest, TypeThreeTurnsFasterDuringItsFirstSecond) {
  struct Row {
    uint8_t id;
    float timer;    // after the pass
    float degrees;  // turned in one 17 ms pass
  };
  const Row rows[] = {{3, 4.0f, 8.5f}, {3, 3.5f, 17.0f}, {3, 3.05f, 24.65f}, {3, 2.9f, 8.5f}, {0, 2.0f, 3.4f}};
  CChara* target = NewFighter(1, 1);
  CVector3 body;
  target->GetBodyPoint(&body);
  const CVector3 from = body + CVector3(0, 0, 1000), across(1, 0, 0);
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << int(r.id) << " at " << r.timer);
    CShot* s = SpawnShot(&from, &across, 0, r.id, nullptr, target, -1);
    s->Type.Lifetime = r.timer + 0.017f;
    Frame();
    s->Update();
    EXPECT_NEAR(s->Velocity.AngleTo(&across), r.degrees, 0.01f);
    ClearShots();
  }
}

TEST_F(ShotTest, BeamsGrowToTheirLengthThenThin) {
  const CVector3 dir(1, 0, 0);
  CShot* s = SpawnShot(nullptr, &dir, 0, 4, nullptr, nullptr, -1);  // 650 long, 800/s, 1 s, radius 2
  int frames = 0;
  while (s->Type.Lifetime > 0) {
    Frame();
    s->Update();
    ++frames;
    EXPECT_LE(s->Step.Length(), 650.0f + 1e-3f);
    if (frames == 1) { EXPECT_NEAR(s->Step.Length(), 800 * GetFrameSeconds(), 1e-3f); }
  }
  EXPECT_TRUE(s->Step.x == 650.0f);
  int thinning = 0;
  ShotEchoes().clear();
  while (!ShotEchoes().size()) {
    Frame();
    float r = s->Type.Radius;
    s->Update();
    ++thinning;
    if (ShotEchoes().empty()) { EXPECT_NEAR(r - s->Type.Radius, 10 * GetFrameSeconds(), 1e-4f); }
  }
  EXPECT_EQ(ShotEchoes()[0].what, "destroy");
  EXPECT_NEAR(thinning * 0.017f, 0.2f, 0.02f);
}

// A fighter's re-hit timer runs only while it can still be hit: after its last allowed hit it
// keeps its value, and a shot with no hits per target never counts down.
TEST_F(ShotTest, RehitTimersStopAfterTheLastAllowedHit) {
  struct Row {
    uint8_t type;  // 4: six hits per fighter; 34: none
    int entry;     // a fighter index, or 32 (the stage cooldown)
    uint8_t hits;
    bool counts;
  };
  const Row rows[] = {
      {4, 3, 0, true}, {4, 3, 5, true}, {4, 3, 6, false}, {4, 3, 9, false},
      {4, 32, 5, true}, {34, 3, 0, false},
  };
  const CVector3 dir(1, 0, 0);
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << int(r.type) << " entry " << r.entry << " hits " << int(r.hits));
    CShot* s = SpawnShot(nullptr, &dir, 0, r.type, nullptr, nullptr, -1);
    s->HitCount[r.entry] = r.hits;
    s->RehitTimer[r.entry] = 0.1f;
    Frame();
    s->Update();
    EXPECT_FLOAT_EQ(s->RehitTimer[r.entry], r.counts ? 0.1f - 0.017f : 0.1f);
    ClearShots();
  }
}

struct BlastPoint {
  uint8_t id;
  float t;
  float radius;
  float shake;
};

TEST(ShotBlast, RadiusAtEachBreakpoint) {
  const BlastPoint points[] = {
      {81, 0.35f, 216, 0.4f},  {81, 0.7f, 432, 0.4f},     {81, 1.2f, 730, 0.4f},   {81, 2.4f, 1056.4f, 0.4f},
      {88, 0.5f, 50, 0.1f},    {88, 1.0f, 0, 0.1f},       {98, 0.5f, 57.6f, 0.1f}, {99, 0.51f, 0, 0.1f},
      {100, 0.5f, 35, 0},      {100, 0.6f, 0, 0},         {101, 1.4f, 384, 0.3f},  {103, 2.4f, 518.4f, 0.3f},
      {102, 0.7f, 384, 0.4f},  {102, 2.4f, 998.4f, 0.4f}, {104, 0.25f, 50, 0.1f},  {104, 0.5f, 100, 0.1f},
      {104, 3.9f, 100, 0},     {104, 4.0f, 0, 0},         {105, 2.4f, 200, 0.1f},  {106, 0.5f, 120, 0.1f},
      {106, 0.6f, 0, 0.1f},    {107, 0.1f, 50, 0.1f},     {107, 0.2f, 0, 0.1f},    {108, 0.1f, 0, 0.4f},
      {108, 0.55f, 225, 0.4f}, {108, 0.9f, 450, 0.4f},    {108, 1.4f, 760, 0.4f},  {108, 2.4f, 1100, 0.4f},
      {109, 0.17f, 15, 0},     {109, 0.21f, 0, 0},        {81, 2.5f, 0, 0},        {98, 3.0f, 0, 0},
  };
  for (const BlastPoint& p : points) {
    float shake = -1;
    EXPECT_NEAR(GetBlastRadius(p.id, p.t, &shake), p.radius, 0.05f) << int(p.id) << " at " << p.t;
    EXPECT_FLOAT_EQ(shake, p.shake) << int(p.id) << " at " << p.t;
  }
}

TEST_F(ShotTest, BlastFollowsItsEffectAndEndsWithIt) {
  CShot* s = SpawnShot(nullptr, nullptr, 0, 104, nullptr, nullptr, -1);
  ASSERT_NE(s->Effect[0], nullptr);
  s->Effect[0]->SetTime(0.25f);
  s->Update();
  EXPECT_NEAR(s->Type.Radius, 50.0f, 1e-3f);
  ShotEchoes().clear();
  while (ShotEchoes().empty()) {
    Frame();
    UpdateEffects();
    UpdateShots();
  }
  EXPECT_TRUE(Shots().empty());
}

TEST_F(ShotTest, CreatureStandsRisesWalksAndEnds) {
  CChara* owner = NewFighter(0, 0);
  CChara* target = NewFighter(1, 1);
  target->Status.Position = CVector3(500, 0, 0);
  const CVector3 dir(0, 0, -1);
  CShot* s = SpawnShot(nullptr, &dir, 0, 73, owner, target, -1);
  ASSERT_NE(s->Type.Model, kNoSkinInstance);
  CSkinMesh* mesh = GetSkinMesh(1);
  SkinInstance* in = mesh->GetInstance(s->Type.Model);
  EXPECT_EQ(in->userValue, 1u);
  EXPECT_EQ(in->currentSet, 3u);
  const float startClip = kCreatureSetSeconds[2];
  float age = 0;
  bool walkedStraight = false, turned = false;
  ShotEchoes().clear();
  while (ShotEchoes().empty()) {
    Frame();
    age += GetFrameSeconds();
    CVector3 before = s->Velocity;
    uint32_t model = s->Type.Model;
    s->Update();
    if (!ShotEchoes().empty()) break;
    s->Position += s->Step;
    if (age < 6.98f) {
      EXPECT_EQ(in->currentSet, 3u) << age;
      EXPECT_EQ(s->Step.Length(), 0.0f);
    } else if (age > 7.05f && age < 7.0f + startClip - 0.05f) {
      EXPECT_EQ(in->currentSet, 2u) << age;
    } else if (age > 7.0f + startClip + 0.05f && age < 9.58f) {
      EXPECT_EQ(in->currentSet, 1u) << age;
      EXPECT_TRUE(before.x == s->Velocity.x && before.z == s->Velocity.z) << age;
      walkedStraight = walkedStraight || s->Step.Length() > 0;
    } else if (age > 9.62f && age < 17.9f) {
      EXPECT_EQ(in->currentSet, 1u) << age;
      turned = turned || s->Velocity.AngleTo(&before) > 0;
    } else if (age > 18.02f) {
      EXPECT_EQ(in->currentSet, 0u) << age;
    }
    (void)model;
  }
  EXPECT_TRUE(walkedStraight);
  EXPECT_TRUE(turned);
  EXPECT_NEAR(age, 19.0f, 0.02f);
  EXPECT_EQ(in->userValue, 0u);
}

// Types 20 and 79 replace a carried effect that has played out; the old one must go.
TEST_F(ShotTest, FinishedCarriedEffectsAreReplacedNotLeft) {
  CChara* target = NewFighter(1, 1);
  const CVector3 from(0, 0, 400), dir(0, 0, -1);
  for (auto [type, fresh] : {std::pair{20, 113}, std::pair{79, 284}}) {
    SCOPED_TRACE(type);
    CShot* s = SpawnShot(&from, &dir, 0, uint8_t(type), nullptr, target, -1);
    CEffectInstance* old = s->Effect[0];
    ASSERT_NE(old, nullptr);
    old->SetTime(old->GetLength() + 0.5f);
    old->Update();
    ASSERT_TRUE(old->IsFinished());
    // Counted by content: the fresh effect may well reuse the old one's address.
    const int oldSlot = EffectSlot(old);
    auto finishedOld = [oldSlot] {
      int n = 0;
      for (CEffectInstance* e : LiveInstances()) n += EffectSlot(e) == oldSlot && e->IsFinished();
      return n;
    };
    const int finished = finishedOld();
    ASSERT_GE(finished, 1);
    size_t live = LiveInstances().size();
    Frame();
    s->Update();
    EXPECT_EQ(EffectSlot(s->Effect[0]), fresh);
    EXPECT_FALSE(s->Effect[0]->IsFinished());
    EXPECT_EQ(LiveInstances().size(), live);
    EXPECT_EQ(finishedOld(), finished - 1) << "the played-out effect is gone";
    if (type == 79) {
      // The marker points at its target and keeps its trail behind it.
      CVector3 body;
      target->GetBodyPoint(&body);
      CVector3 to = (body - s->Position).Normalized();
      EXPECT_LT(s->Velocity.AngleTo(&to), 0.01f);
      CVector3 behind = s->Position - s->Velocity * 10.0f;
      EXPECT_LT((*s->Effect[1]->GetPosition() - behind).Length(), 1e-3f);
      s->ResetTimer();
      s->Update();
      EXPECT_TRUE(Shots().empty());
    }
    ClearShots();
  }
}

TEST_F(ShotTest, TriggerArmsThenFiresAndReleasesHeldShots) {
  CChara* owner = NewFighter(0, 0);
  CChara* target = NewFighter(1, 1);
  owner->SetTarget(target);
  const CVector3 dir(0, 0, -1);
  CShot* s = SpawnShot(nullptr, &dir, 0, 24, owner, target, -1);
  EXPECT_FALSE(s->Trigger());
  EXPECT_TRUE(s->Trigger());
  EXPECT_TRUE(s->Trigger());

  CShot* held = SpawnShot(nullptr, &dir, 0, 14, owner, nullptr, -1);
  EXPECT_EQ(held->Type.Radius, 0.0f);
  ShotEchoes().clear();
  EXPECT_FALSE(held->Trigger());
  EXPECT_EQ(ShotEchoes()[0].what, "trigger");
  EXPECT_EQ(held->Target, target);
  EXPECT_EQ(held->Type.Radius, 1.0f);
  EXPECT_EQ(held->Type.Lifetime, 4.0f);

  CShot* mine = SpawnShot(nullptr, &dir, 0, 54, owner, nullptr, -1);
  mine->Trigger();
  ASSERT_EQ(Shots().back()->GetTypeId(), 98);
  EXPECT_EQ(Shots().back()->Owner, owner);
}

// ---- impacts and destruction ----------------------------------------------------------------

struct ImpactCase {
  uint8_t type;
  uint8_t kind;
  int followUp;   // -1: none
  int damage;     // the follow-up's damage
  int target;     // 1: the hit fighter, 0: none
  bool owned;     // the follow-up keeps the shot's owner
  bool atShot;    // at the shot's position instead of the impact point
  int16_t shotDamage;
};

TEST_F(ShotTest, ImpactFollowUps) {
  const ImpactCase cases[] = {
      {5, 0, 101, 120, 0, true, false, -1},   {16, 3, 101, 120, 0, true, false, -1},
      {10, 4, 98, 60, 0, true, false, -1},    {54, 1, 98, 60, 0, true, false, -1},
      {19, 1, 100, 55, 1, true, false, -1},   {25, 2, 100, 40, 1, true, false, -1},
      {30, 3, 100, 30, 0, true, false, -1},   {31, 4, 100, 35, 0, true, false, -1},
      {55, 0, 100, 70, 0, true, false, -1},   {26, 1, 103, 120, 0, true, false, -1},
      {56, 0, 102, 180, 0, true, false, -1},  {70, 3, 99, 60, 0, true, false, -1},
      {77, 0, 104, 60, 0, true, false, -1},   {78, 1, 105, 60, 0, true, false, -1},
      {110, 4, 98, 60, 0, false, true, 0},    {112, 1, -1, 0, 0, false, true, 5},
      {114, 4, 98, 60, 0, false, true, -3},   {111, 4, 106, 60, 0, false, true, -1},
      {113, 0, 106, 60, 0, false, true, -1},  {20, 0, -1, 0, 0, false, false, -1},
      {0, 1, -1, 0, 0, false, false, -1},     {62, 3, -1, 0, 0, false, false, -1},
  };
  CChara* owner = NewFighter(0, 0);
  CChara* victim = NewFighter(1, 1);
  const CVector3 at(1, 2, 3), point(40, 50, 60);
  for (const ImpactCase& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " kind " + std::to_string(c.kind));
    CShot* s = SpawnShot(&at, nullptr, 0, c.type, owner, nullptr, -1);
    if (c.shotDamage >= 0 || c.type >= 110) s->Type.Damage = c.shotDamage;
    s->Impact(victim, &point, c.kind);
    std::vector<CShot*> all = Shots();
    if (c.followUp < 0) {
      EXPECT_EQ(all.size(), 1u);
    } else {
      ASSERT_EQ(all.size(), 2u);
      CShot* f = all[1];
      EXPECT_EQ(f->GetTypeId(), c.followUp);
      EXPECT_EQ(f->Type.Damage, c.damage);
      EXPECT_EQ(f->Target, c.target ? victim : nullptr);
      EXPECT_EQ(f->Owner, c.owned ? owner : nullptr);
      EXPECT_TRUE(f->Position.x == (c.atShot ? at.x : point.x));
    }
    ClearShots();
  }

  CShot* wave = SpawnShot(&at, nullptr, 0, 32, owner, nullptr, -1);
  wave->Impact(nullptr, &point, 1);
  EXPECT_EQ(wave->Type.DestroyOnHit, 0);
  wave->Impact(nullptr, &point, 3);
  EXPECT_EQ(wave->Type.DestroyOnHit, 1);

  CShot* sticky = SpawnShot(&at, nullptr, 0, 80, owner, nullptr, -1);
  sticky->Impact(victim, &point, 1);
  EXPECT_EQ(sticky->Target, victim);
  EXPECT_EQ(sticky->Type.Lifetime, 5.0f);
  EXPECT_EQ(sticky->Type.Speed, 0.0f);
  EXPECT_EQ(sticky->Type.TurnRate, 0.0f);
  EXPECT_EQ(sticky->Type.Radius, 0.0f);

  victim->Status.Magic = 50;
  victim->Status.AwakeningGauge = 3;
  victim->Status.SlotGauge[2] = 4;
  CShot* drain = SpawnShot(&at, nullptr, 0, 64, owner, nullptr, -1);
  drain->Impact(victim, &point, 1);
  EXPECT_EQ(victim->Status.Magic, 20.0f);
  EXPECT_EQ(victim->Status.AwakeningGauge, 0.0f);
  EXPECT_EQ(victim->Status.SlotGauge[2], 0.0f);
  drain->Impact(victim, &point, 1);
  EXPECT_EQ(victim->Status.Magic, 0.0f);
}

struct CaptureCase {
  const char* what;
  uint8_t type;
  uint8_t kind;
  uint8_t ownerState;
  uint8_t victimState;
  float victimLife;
  bool ownerHolds;  // the owner already holds someone
  bool captured;
  bool sound;
};

TEST_F(ShotTest, CaptureConditions) {
  const CaptureCase cases[] = {
      {"capture", 6, 1, 13, 0, 100, false, true, true},
      {"silent capture", 57, 1, 13, 0, 100, false, true, false},
      {"entry 0 capture", 33, 1, 13, 0, 100, false, true, true},
      {"owner no longer in 13", 21, 1, 12, 0, 100, false, false, true},
      {"victim in 16", 27, 1, 13, 16, 100, false, false, true},
      {"victim down", 67, 1, 13, 0, 0, false, false, true},
      {"owner holds someone", 45, 1, 13, 0, 100, true, false, true},
      {"guarded", 89, 2, 13, 0, 100, false, false, false},
  };
  for (const CaptureCase& c : cases) {
    SCOPED_TRACE(c.what);
    CChara* owner = NewFighter(0, 0);
    CChara* victim = NewFighter(1, 1);
    CChara* other = NewFighter(2, 1);
    owner->Status.ActionState = c.ownerState;
    owner->Status.GrabPartner = c.ownerHolds ? other : nullptr;
    victim->Status.ActionState = c.victimState;
    victim->Status.Life = c.victimLife;
    CShot* s = SpawnShot(nullptr, nullptr, 0, c.type, owner, nullptr, -1);
    owner->Status.HeldShots[0] = s;
    Echoes().clear();
    s->Impact(victim, &victim->Status.Position, c.kind);
    EXPECT_EQ(owner->Status.HeldShots[0], nullptr);
    EXPECT_EQ(victim->Status.ActionState == 15, c.captured);
    if (c.captured) {
      EXPECT_EQ(owner->Status.GrabPartner, victim);
      EXPECT_EQ(victim->Status.GrabPartner, owner);
      EXPECT_EQ(owner->GetTarget(), victim);
      EXPECT_EQ(victim->GetTarget(), owner);
    }
    bool sound = false;
    for (const auto& e : Echoes()) sound = sound || (e.what == "PlaySound" && e.args[0] == 32);
    EXPECT_EQ(sound, c.sound);
    ClearShots();
    for (CChara* f : fighters_) {
      f->Destroy();
      delete f;
    }
    fighters_.clear();
  }
}

TEST_F(ShotTest, DestroyLetsGoOfEverythingItHeld) {
  CChara* owner = NewFighter(0, 0);
  CChara* target = NewFighter(1, 1);
  CShot* s = SpawnShot(nullptr, nullptr, 0, 60, owner, target, -1);
  ASSERT_NE(s->Type.Model, kNoSkinInstance);
  SkinInstance* in = GetSkinMesh(0)->GetInstance(s->Type.Model);
  EXPECT_EQ(in->userValue, 1u);
  owner->Status.HeldShots[3] = s;
  target->Status.HeldShots[0] = s;
  target->Status.HeldShots[1] = s;
  // Wake the model: its sound follows the shot.
  s->Type.Lifetime = 8.51f;
  Frame();
  s->Update();
  s->Update();
  EXPECT_EQ(s->Type.Radius, 100.0f);
  ASSERT_NE(s->Effect[0], nullptr);
  int before = int(LiveInstances().size());
  s->Destroy();
  EXPECT_EQ(owner->Status.HeldShots[3], nullptr);
  EXPECT_EQ(target->Status.HeldShots[0], nullptr);
  EXPECT_EQ(target->Status.HeldShots[1], nullptr);
  EXPECT_EQ(in->userValue, 0u);
  EXPECT_EQ(int(LiveInstances().size()), before);  // its effect went, effect 231 came
  EXPECT_TRUE(Shots().empty());

  // An unowned model claims no instance and frees none.
  CShot* lone = SpawnShot(nullptr, nullptr, 0, 60, nullptr, nullptr, -1);
  EXPECT_EQ(lone->Type.Model, kNoSkinInstance);
  lone->Destroy();
}

TEST_F(ShotTest, ReleasedFighterLeavesItsShotsOwnerless) {
  CChara* summon = new CChara;
  static_cast<CCharaData&>(*summon) = *SampleDefinition();
  summon->ResetForBattle(1u << 5, 0, 0);
  CChara* target = NewFighter(1, 1);
  CShot* a = SpawnShot(nullptr, nullptr, 0, 6, summon, target, -1);
  CShot* b = SpawnShot(nullptr, nullptr, 0, 6, target, summon, -1);
  summon->Status.HeldShots[0] = a;
  summon->Destroy();
  delete summon;
  EXPECT_EQ(a->Owner, nullptr);
  EXPECT_EQ(a->Target, target);
  EXPECT_EQ(b->Target, nullptr);
  a->Destroy();  // would write into the freed fighter's held shots
  b->Impact(nullptr, &b->Position, 1);
  b->Destroy();
}

// ---- scatter --------------------------------------------------------------------------------

TEST_F(ShotTest, ScatterPlacesShotsApartByRule) {
  CStage stage;
  stage.HalfExtents = CVector3(1000, 300, 1000);
  CChara* a = NewFighter(0, 0);
  CChara* b = NewFighter(1, 1);
  a->Status.Position = CVector3(100, 0, 100);
  b->Status.Position = CVector3(-100, 0, -100);
  CChara* charas[4] = {a, b, nullptr, nullptr};
  const int counts[5] = {0, 10, 15, 20, 30};
  srand(28);
  for (uint8_t rule = 0; rule < 5; ++rule) {
    SCOPED_TRACE(int(rule));
    ScatterPlacedShots(&stage, charas, 4, rule, 110);
    std::vector<CShot*> shots = Shots();
    ASSERT_EQ(int(shots.size()), counts[rule]);
    std::set<int> types;
    for (size_t i = 0; i < shots.size(); ++i) {
      types.insert(shots[i]->GetTypeId());
      EXPECT_EQ(shots[i]->Owner, nullptr);
      EXPECT_EQ(shots[i]->Target, a);
      EXPECT_GE((shots[i]->Position - a->Status.Position).Length(), 65.0f);
      EXPECT_GE((shots[i]->Position - b->Status.Position).Length(), 65.0f);
      for (size_t j = 0; j < i; ++j) EXPECT_GE((shots[i]->Position - shots[j]->Position).Length(), 65.0f);
    }
    if (rule >= 3) { EXPECT_EQ(types, (std::set<int>{110, 111})); }
    ClearShots();
  }
  ScatterPlacedShots(&stage, charas, 4, 5, 110);
  EXPECT_TRUE(Shots().empty());

  // Arenas with no room: a thin one and one too small for 20 points 65 apart.
  for (CVector3 half : {CVector3(0.3f, 0.3f, 0.3f), CVector3(100, 50, 100)}) {
    stage.HalfExtents = half;
    ScatterPlacedShots(&stage, charas, 2, 3, 112);
    EXPECT_EQ(Shots().size(), 20u);
    ClearShots();
  }
}

// ---- threads --------------------------------------------------------------------------------

TEST_F(ShotTest, SpawnTriggerAndDestroyNeedNoGraphicsContext) {
  CChara* owner = NewFighter(0, 0);
  CChara* target = NewFighter(1, 1);
  plat::gfx::ReleaseContext();
  bool heldContext = true;
  size_t effects = 0;
  std::thread receiver([&] {
    for (uint8_t id : {24, 60, 73, 4, 104}) {
      CShot* s = SpawnShot(nullptr, nullptr, 1.0f, id, owner, target, 12);
      if (!s) continue;
      s->Trigger();
      effects += LiveInstances().size();
      s->Destroy();
    }
    heldContext = plat::gfx::HoldsContext();
  });
  receiver.join();
  EXPECT_FALSE(heldContext);
  EXPECT_GT(effects, 0u);
  EXPECT_TRUE(Shots().empty());
}

}  // namespace
}  // namespace shottest
