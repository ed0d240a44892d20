// Every shot type through SpawnShot: carried and one-off effects, trail arrays, Alpha and the
// spawn report, checked against the per-type set-up as written in the design tables; the
// charge rules at their edges; the aim spread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

#include "engine/effect.h"
#include "game/battle/shot.h"
#include "shots_support.h"

namespace shottest {
using fightertest::Echoes;
using fightertest::ScriptedRandom;
namespace {

// The per-type set-up, cell by cell: type ids, scale, carried effects 0-2 ("id k f t time"),
// one-off effects ("id along|trail", comma separated).
struct SetupRow {
  // A list of comma-separated ids and inclusive a-b ranges, expanded by ParseIds.
  const char* ids;
  // Empty means the velocity is the unit aim direction. A number is the expected |Velocity|.
  // "charge" means the length depends on power and is checked in ChargeRulesAtTheirEdges instead.
  const char* scale;
  // Carried cells take the form "id [k] [f] [t start]": k keeps the effect playing past its end, f
  // follows the shot's position, and t gives the start time. An empty cell means the slot stays
  // null.
  const char* carried[3];
  // One-off cells are comma-separated "id [along|trail]". A one-off without a direction is
  // expected to carry zero angles.
  const char* oneOff;
};
// Every id from 0 to kShotTypeCount - 1 needs a row; RowOf flags any id that has none.
const SetupRow kSetupRows[] = {
    {"0, 2, 90, 92", "", {"", "", ""}, ""},
    {"1, 91", "", {"", "", ""}, ""},
    {"3", "", {"", "", ""}, ""},
    {"4", "charge", {"30 k", "29 k f", ""}, "28"},
    {"5", "750", {"66 k", "65 k f", ""}, "28"},
    {"6", "", {"70 k f", "", ""}, ""},
    {"7, 8, 9, 10", "", {"", "", ""}, ""},
    {"11, 13", "", {"80 k f", "", ""}, ""},
    {"12", "", {"81 k f", "", ""}, ""},
    {"14", "", {"80 k f", "", ""}, ""},
    {"15", "charge", {"84 k", "82 k f", ""}, "28"},
    {"16", "500", {"92 k", "91 k f", ""}, ""},
    {"17, 18", "", {"109 k f", "", ""}, ""},
    {"19", "", {"111 k f", "", ""}, "205"},
    {"20", "", {"112 f", "", ""}, "35"},
    {"21", "", {"115 k f", "", ""}, ""},
    {"22, 23", "", {"143 k f", "", ""}, "144 along, 145, 38"},
    {"24", "", {"143 k f", "", ""}, "145, 38"},
    {"25", "", {"146 or 147 k f", "", ""}, ""},
    {"26", "750", {"155 k", "153 k f", ""}, "154"},
    {"27", "", {"157 k f", "", ""}, ""},
    {"28, 29, 33", "", {"167 k f", "167 k f t -0.17", ""}, ""},
    {"30", "", {"170 k f", "170 k f t -0.17", ""}, "169 along"},
    {"31", "", {"174 k f", "174 k f t -0.17", ""}, "169 along"},
    {"32", "", {"180 k f", "", ""}, "169"},
    {"34", "182", {"194 k", "193 k f", ""}, "192"},
    {"35", "182", {"201 k", "201 k f", ""}, ""},
    {"36", "", {"182 k f", "182 k f t -0.17", ""}, "169 along"},
    {"37, 39, 45", "", {"189 k f", "", ""}, ""},
    {"38, 44", "", {"199 k f", "", ""}, ""},
    {"40, 49, 51", "", {"", "", ""}, "368 trail"},
    {"41", "charge", {"194 k", "193 k f", ""}, "192"},
    {"42", "750", {"194 k", "193 k f", ""}, "192"},
    {"43", "750", {"201 k", "201 k f", ""}, ""},
    {"46", "", {"170 k f", "170 k f t -0.17", ""}, "169 along"},
    {"47", "3000", {"194 k", "193 k f", ""}, "192"},
    {"48", "3000", {"201 k", "201 k f", ""}, ""},
    {"50", "", {"", "", ""}, "368 trail"},
    {"52, 53", "", {"211 k f", "", ""}, ""},
    {"54", "", {"215 k f", "216 k f", ""}, ""},
    {"55", "", {"217 k f", "", ""}, "216"},
    {"56", "450", {"223 k", "222 k f", ""}, ""},
    {"57", "", {"225 k f", "", ""}, "226"},
    {"58, 59", "", {"236 k f", "236 k f t -0.17", ""}, "235 along"},
    {"60", "", {"", "", ""}, "237"},
    {"61, 65, 110-114", "", {"", "", ""}, ""},
    {"62", "", {"", "", ""}, "239 along"},
    {"63", "", {"241 k f", "242 k f", ""}, ""},
    {"64", "", {"244 k f", "245 k f", ""}, ""},
    {"66", "", {"247 k f", "", ""}, ""},
    {"67", "", {"251 k f", "", ""}, "250 along"},
    {"68, 69", "", {"258 k f", "", ""}, ""},
    {"70", "", {"261 k f", "262 k f", ""}, "226"},
    {"71", "600", {"267 k", "266 k f", ""}, "268"},
    {"72", "", {"270 k f t -0.5", "270 k f t -0.58", "270 k f t -0.66"}, "269"},
    {"73", "", {"", "", ""}, "272"},
    {"74, 76", "", {"", "", ""}, ""},
    {"75", "", {"", "", ""}, ""},
    {"77", "", {"", "", ""}, "192, 292 trail"},
    {"78", "750", {"301 k", "300 k f", ""}, "192"},
    {"79", "", {"283 f", "302 k", "302 k t -0.25"}, ""},
    {"80", "", {"303 k f", "", ""}, "292 along"},
    {"81", "", {"307", "", ""}, ""},
    {"82", "1200", {"66 k", "65 k f", ""}, "28"},
    {"83", "1200", {"155 k", "153 k f", ""}, "154"},
    {"84", "1200", {"301 k", "300 k f", ""}, "192"},
    {"85, 86, 87, 89", "", {"322 k f", "", ""}, "323 along"},
    {"88", "", {"334", "", ""}, ""},
    {"93", "charge", {"30 k", "29 k f", ""}, "28"},
    {"94, 95", "6000", {"66 k", "65 k f", ""}, "28"},
    {"96", "1600", {"366 k", "366 k f", ""}, ""},
    {"97", "1600", {"30 k", "29 k f", ""}, "28"},
    {"98", "", {"204", "", ""}, ""},
    {"99", "", {"263", "", ""}, ""},
    {"100", "", {"11", "", ""}, ""},
    {"101", "", {"12", "", ""}, ""},
    {"102", "", {"13", "", ""}, ""},
    {"103", "", {"152", "", ""}, ""},
    {"104", "", {"291", "", ""}, "192"},
    {"105", "", {"293", "", ""}, ""},
    {"106", "", {"280", "", ""}, ""},
    {"107", "", {"358", "", ""}, ""},
    {"108", "", {"359", "", ""}, ""},
    {"109", "", {"278", "", ""}, ""},
};

// "61, 65, 110-114" yields 61, 65, 110, 111, 112, 113 and 114. std::stoi skips the leading space
// left after each comma.
std::vector<int> ParseIds(const std::string& s) {
  std::vector<int> out;
  std::stringstream in(s);
  std::string part;
  while (std::getline(in, part, ',')) {
    size_t dash = part.find('-');
    if (dash != std::string::npos) {
      for (int i = std::stoi(part.substr(0, dash)); i <= std::stoi(part.substr(dash + 1)); ++i) out.push_back(i);
    } else {
      out.push_back(std::stoi(part));
    }
  }
  return out;
}

// The first row that lists the id wins, and the ids are re-parsed on every call.
const SetupRow& RowOf(int id) {
  for (const SetupRow& r : kSetupRows)
    for (int i : ParseIds(r.ids))
      if (i == id) return r;
  // The static row keeps the returned reference valid. Because it is empty, a missing type is also
  // checked as having no effects and no set scale.
  static SetupRow none{"", "", {"", "", ""}, ""};
  ADD_FAILURE() << "no set-up row for " << id;
  return none;
}

struct Carried {
  int id = -1;
  bool keep = false, follow = false;
  float time = 0;
};
// "270 k f t -0.5" gives id 270 with keep, follow and a start time of -0.5. For "146 or 147 k f",
// the word "or" swallows 147, so the uncharged 146 is what gets checked at spawn power 0.5.
Carried ParseCarried(const std::string& cell) {
  Carried c;
  if (cell.empty()) return c;
  std::stringstream in(cell);
  std::string w;
  in >> c.id;
  while (in >> w) {
    if (w == "k") c.keep = true;
    if (w == "f") c.follow = true;
    if (w == "t") in >> c.time;
    if (w == "or") in >> w;  // the charged alternative, checked separately
  }
  return c;
}

struct OneOff {
  int id;
  std::string direction;
};
// "144 along, 145, 38" gives {144, along}, {145, ""} and {38, ""}. A part where no id parses keeps
// -1 and is dropped, so an empty cell yields nothing.
std::vector<OneOff> ParseOneOffs(const std::string& cell) {
  std::vector<OneOff> out;
  std::stringstream in(cell);
  std::string part;
  while (std::getline(in, part, ',')) {
    std::stringstream p(part);
    OneOff o{-1, ""};
    p >> o.id >> o.direction;
    if (o.id >= 0) out.push_back(o);
  }
  return out;
}

// The tolerance is applied per axis as an absolute difference, not as a distance.
bool Near(const CVector3& a, const CVector3& b, float eps = 1e-3f) {
  return fabsf(a.x - b.x) < eps && fabsf(a.y - b.y) < eps && fabsf(a.z - b.z) < eps;
}

// The angles are in degrees, with pitch measured against |x| + |z| rather than the horizontal
// length. For v = (0, 0, 1), AlongAngles gives (0, 180, 0) and TrailAngles gives (0, 0, 0).
CVector3 AlongAngles(const CVector3& v) {
  float yaw = atan2f(v.x, v.z) * 57.29578f, pitch = atan2f(v.y, fabsf(v.x) + fabsf(v.z)) * 57.29578f;
  return CVector3(pitch, yaw + 180.0f, 0.0f);
}
CVector3 TrailAngles(const CVector3& v) {
  float yaw = atan2f(v.x, v.z) * 57.29578f, pitch = atan2f(v.y, fabsf(v.x) + fabsf(v.z)) * 57.29578f;
  return CVector3(-pitch, yaw, 0.0f);
}

// Whether an instance keeps playing past its end (kept) instead of finishing.
bool IsKept(CEffectInstance* e) {
  // The current time is saved so that the effect can be restored after the probe.
  float t = e->GetTime();
  // Jumping just past the length and updating shows whether the instance finishes or keeps
  // playing.
  e->SetTime(e->GetLength() + 0.001f);
  e->Update();
  bool kept = !e->IsFinished();
  // The time is restored so that later checks in the test see the original time.
  e->SetTime(t);
  return kept;
}

TEST_F(ShotTest, EveryTypeSetsUpItsEffectsTrailAndReport) {
  CChara* owner = NewFighter(0, 0);
  CChara* target = NewFighter(1, 1);
  const CVector3 at(10, 20, 30);
  const CVector3 dir = CVector3(1, 2, -3).Normalized();
  for (int id = 0; id < kShotTypeCount; ++id) {
    SCOPED_TRACE("type " + std::to_string(id));
    const SetupRow& row = RowOf(id);
    // This snapshot lets the one-off effects be found afterwards as the instances that are new.
    std::vector<CEffectInstance*> before = LiveInstances();
    // Clearing first means exactly one report, the spawn, must appear for this type.
    ShotEchoes().clear();
    // Type 14 with a target would be released at once; it is checked held here.
    CShot* s = SpawnShot(&at, &dir, 0.5f, uint8_t(id), owner, id == 14 ? nullptr : target, -1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetTypeId(), id);
    EXPECT_EQ(s->Owner, owner);
    ASSERT_EQ(ShotEchoes().size(), 1u);
    EXPECT_EQ(ShotEchoes()[0].what, "spawn");
    EXPECT_EQ(ShotEchoes()[0].type, id);
    EXPECT_EQ(ShotEchoes()[0].serial, s->GetSerial());
    EXPECT_FLOAT_EQ(ShotEchoes()[0].power, 0.5f);

    for (int i = 0; i < 3; ++i) {
      Carried c = ParseCarried(row.carried[i]);
      SCOPED_TRACE("carried " + std::to_string(i));
      if (c.id < 0) {
        EXPECT_EQ(s->Effect[i], nullptr);
        continue;
      }
      ASSERT_NE(s->Effect[i], nullptr);
      EXPECT_EQ(EffectSlot(s->Effect[i]), c.id);
      EXPECT_FLOAT_EQ(s->Effect[i]->GetTime(), c.time);
      // Carried effects stay until the shot removes them, whereas one-off effects remove
      // themselves.
      EXPECT_FALSE(s->Effect[i]->IsAutoRemove());
      EXPECT_EQ(IsKept(s->Effect[i]), c.keep);
      // A following effect shows where the shot is now.
      s->Position = CVector3(-5, -6, -7);
      s->Effect[i]->Draw();
      EXPECT_EQ(Near(*s->Effect[i]->GetPosition(), s->Position), c.follow);
      s->Position = at;
    }

    std::vector<OneOff> ones = ParseOneOffs(row.oneOff);
    std::vector<CEffectInstance*> fresh;
    // "Fresh" means new since the snapshot and not one of the three carried slots. The match below
    // assumes LiveInstances lists them in the order the cell names them.
    for (CEffectInstance* e : LiveInstances())
      if (std::find(before.begin(), before.end(), e) == before.end() && e != s->Effect[0] && e != s->Effect[1] &&
          e != s->Effect[2])
        fresh.push_back(e);
    ASSERT_EQ(fresh.size(), ones.size());
    for (size_t k = 0; k < ones.size(); ++k) {
      EXPECT_EQ(EffectSlot(fresh[k]), ones[k].id);
      EXPECT_TRUE(fresh[k]->IsAutoRemove());
      // One-off effects start at the spawn point, not at the shot's later position.
      EXPECT_TRUE(Near(*fresh[k]->GetPosition(), at));
      CVector3 want;
      if (ones[k].direction == "along") want = AlongAngles(s->Velocity);
      if (ones[k].direction == "trail") want = TrailAngles(s->Velocity);
      EXPECT_TRUE(Near(*fresh[k]->GetDirection(), want)) << "one-off " << ones[k].id;
    }

    // A negative preset index means the type has no trail, so TraceCount must be 0.
    int preset = GetShotTracePresetIndex(uint8_t(id));
    if (preset >= 0) {
      EXPECT_EQ(s->TraceCount, g_ShotTracePresets[preset].Count);
      EXPECT_FLOAT_EQ(s->TraceInterval, g_ShotTracePresets[preset].Interval);
      EXPECT_FLOAT_EQ(s->TraceScale, g_ShotTracePresets[preset].Scale);
      ASSERT_NE(s->TracePoints, nullptr);
      ASSERT_NE(s->TraceAngles, nullptr);
      for (int k = 0; k < s->TraceCount; ++k) {
        // Every trace point starts at the spawn point with the trail angles of the aim direction.
        EXPECT_TRUE(Near(s->TracePoints[k], at));
        EXPECT_TRUE(Near(s->TraceAngles[k], TrailAngles(dir)));
      }
    } else {
      EXPECT_EQ(s->TraceCount, 0);
    }

    // Types 19, 24 and 74 to 76 spawn fully transparent; every other type spawns at 255.
    bool alphaZero = id == 19 || id == 24 || (id >= 74 && id <= 76);
    EXPECT_EQ(s->Alpha, alphaZero ? 0 : 255);

    std::string scale = row.scale;
    // For type 5, the scale "750" means |Velocity| must be 750 within 0.01.
    if (!scale.empty() && scale != "charge") { EXPECT_NEAR(s->Velocity.Length(), std::stof(scale), 0.01f); }
    if (scale.empty() && id != 72) { EXPECT_TRUE(Near(s->Velocity, dir)); }
    // Type 72 is the one exception to a plain unit velocity: it is lowered by 1.5 in y.
    if (id == 72) { EXPECT_TRUE(Near(s->Velocity, dir - CVector3(0, 1.5f, 0))); }
    // Type 64 points its first carried effect along the owner's rotation.
    if (id == 64) { EXPECT_TRUE(Near(*s->Effect[0]->GetDirection(), owner->Status.Rotation)); }
    s->Destroy();
    // Effects left over from this type are cleared so they do not carry over into the next type's
    // snapshot.
    DestroyAllEffects();
  }
}

// Each case gives a type and power with the values SpawnShot should derive from them.
struct ChargeCase {
  uint8_t id;
  float power;
  float length;     // |Velocity|; 0: not a beam
  int hits;
  float lifetime;
  int damage;
};

// The cases sit on both sides of each threshold. Type 93 jumps from 900 to 1600 at power 0.2.
// Types 4 and 41 jump from 650 to 1600 at 1.0. Type 100 gains a point of damage only at 11. Type
// 25's lifetime rises from 1.5 to 4.5 at 1.0, and its effect changes from 146 to 147.
TEST_F(ShotTest, ChargeRulesAtTheirEdges) {
  const ChargeCase cases[] = {
      {93, 0.8f, 2800, 18, 4.0f, 14},   {93, 0.5f, 2200, 15, 3.5f, 14}, {93, 0.2f, 1600, 12, 3.0f, 14},
      {93, 0.19f, 900, 6, 1.5f, 14},    {100, 5.0f, 0, 1, 0.0f, 10},    {100, 10.9f, 0, 1, 0.0f, 10},
      {100, 11.0f, 0, 1, 0.0f, 11},     {4, 0.99f, 650, 11, 2.98f, 12}, {4, 1.0f, 1600, 12, 3.0f, 12},
      {41, 0.99f, 650, 11, 2.98f, 12},  {41, 1.0f, 1600, 12, 3.0f, 12}, {15, 1.0f, 1500, 12, 2.0f, 14},
      {15, 0.5f, 750, 9, 1.5f, 14},     {25, 1.0f, 0, 1, 4.5f, 80},     {25, 0.99f, 0, 1, 1.5f, 80},
  };
  const CVector3 dir(0, 0, -1);
  for (const ChargeCase& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.id) + " power " + std::to_string(c.power));
    CShot* s = SpawnShot(nullptr, &dir, c.power, c.id, nullptr, nullptr, -1);
    ASSERT_NE(s, nullptr);
    if (c.length > 0) { EXPECT_NEAR(s->Velocity.Length(), c.length, 0.01f); }
    EXPECT_EQ(s->Type.HitsPerTarget, c.hits);
    EXPECT_NEAR(s->Type.Lifetime, c.lifetime, 1e-4f);
    EXPECT_EQ(s->Type.Damage, c.damage);
    // For type 100, Knock takes the power as given.
    if (c.id == 100) { EXPECT_FLOAT_EQ(s->Type.Knock, c.power); }
    if (c.id == 25) { EXPECT_EQ(EffectSlot(s->Effect[0]), c.power >= 1.0f ? 147 : 146); }
    s->Destroy();
  }
  // Powers from a peer's message out of any sensible range stay bounded.
  CShot* s = SpawnShot(nullptr, &dir, 1e30f, 4, nullptr, nullptr, 7);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Type.HitsPerTarget, 255);
  s->Destroy();
  // A hugely negative power leaves type 100 at its base damage of 10, the same as at power 5.
  s = SpawnShot(nullptr, &dir, -1e30f, 100, nullptr, nullptr, 7);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Type.Damage, 10);
  s->Destroy();
}

TEST_F(ShotTest, AimSpreadIsDrawnZYXAndStaysOffZero) {
  CChara* target = NewFighter(1, 1);
  const CVector3 from(30, 40, 300);
  CVector3 body;
  target->GetBodyPoint(&body);
  const CVector3 base = (body - from).Normalized();

  // Draws 0, 14, 7: z = -7.5, y = 6.5, x = -0.5.
  ScriptedRandom() = {0, 14, 7};
  // Each scripted draw d becomes d - 7.5 degrees, applied to z first, then y, then x. The draws 0,
  // 14 and 7 therefore give -7.5, 6.5 and -0.5, added to the aim from `from` to the target's body
  // point.
  CShot* s = SpawnShot(&from, nullptr, 0, 0, nullptr, target, -1);
  ASSERT_NE(s, nullptr);
  CMatrix m;
  m.SetRotationZXYf(-0.5f, 6.5f, -7.5f);
  EXPECT_TRUE(Near(s->Velocity, base.Transform(m), 1e-5f));

  // With a given direction nothing is drawn.
  ScriptedRandom() = {0, 0, 0};
  const CVector3 dir(1, 0, 0);
  // When a direction is given, no draw is taken, so all three scripted values are still left.
  s = SpawnShot(nullptr, &dir, 0, 0, nullptr, target, -1);
  EXPECT_TRUE(Near(s->Velocity, dir));
  EXPECT_EQ(ScriptedRandom().size(), 3u);
  ScriptedRandom().clear();

  // A seeded run: every shot leaves the straight line, never by more than 7.5 degrees an axis.
  srand(28);
  for (int i = 0; i < 200; ++i) {
    s = SpawnShot(&from, nullptr, 0, 0, nullptr, target, -1);
    float a = s->Velocity.AngleTo(&base);
    // Every axis is off by at least half a degree (d - 7.5 is never 0), so the angle can never be
    // 0. The upper bound is 7.5 on all three axes at once, 7.5 × √3.
    EXPECT_GT(a, 0.2f);
    EXPECT_LT(a, 7.5f * 1.7321f);
    s->Destroy();
  }
}

}  // namespace
}  // namespace shottest
