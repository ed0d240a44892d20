// Shots against shots: the damage exchange, blasts against placed objects, beams wearing a
// placed object down, beams cutting each other, the client that destroys nothing, and the
// walking model trampling a placed object.
#include "contact_support.h"
#include "engine/app.h"

namespace {

using contacttest::ContactTest;

CShot* At(uint8_t id, const CVector3& at, float power = 0.0f, CChara* target = nullptr, CChara* owner = nullptr) {
  CVector3 d(0, 0, -1);
  CShot* s = SpawnShot(&at, &d, power, id, owner, target, -1);
  if (s) s->Step = CVector3();
  return s;
}

TEST_F(ContactTest, ClashTable) {
  struct Row {
    const char* name;
    uint8_t a, b;
    float blastRadius;
    bool host;
    int bits;
    bool aAlive, bAlive;
    int aDamage, bDamage;  // afterwards, for the shots still there
  } rows[] = {
      {"6 against 20: the first goes, the second keeps 14", 0, 1, 0, true, 3, false, true, 0, 14},
      {"the other way round", 1, 0, 0, true, 5, true, false, 14, 0},
      {"blast 60 leaves a placed object of 120 untouched", 98, 110, 30, true, 1, true, true, 60, 120},
      {"blast 120 breaks it", 101, 110, 30, true, 5, true, false, 120, 0},
      {"a client destroys nothing", 0, 1, 0, false, 1, true, true, -14, 14},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ClearShots();
    CShot* a = At(r.a, CVector3(0, 0, 0));
    CShot* b = At(r.b, CVector3(0, 0, -0.5f));
    ASSERT_TRUE(a && b);
    if (r.blastRadius > 0) a->Type.Radius = r.blastRadius;
    EXPECT_EQ(a->HitShot(b, r.host), r.bits);
    EXPECT_EQ(Alive(a), r.aAlive);
    EXPECT_EQ(Alive(b), r.bAlive);
    if (r.aAlive) { EXPECT_EQ(a->Type.Damage, r.aDamage); }
    if (r.bAlive) { EXPECT_EQ(b->Type.Damage, r.bDamage); }
    if (!r.host) {
      // Worn out on a client: it stops touching and waits for the host's word.
      EXPECT_EQ(a->Type.Radius, 0.0f);
      EXPECT_GT(b->Type.Radius, 0.0f);
      EXPECT_EQ(a->HitShot(b, false), 0);
    }
  }
}

TEST_F(ContactTest, ABrokenPlacedObjectCreditsTheBreakersTargetWhenThereIsOne) {
  CChara* credited = Standing(1, 0, CVector3(0, 0, 50));
  for (CChara* target : {static_cast<CChara*>(nullptr), credited}) {
    SCOPED_TRACE(target ? "with a target" : "without a target");
    ClearShots();
    CShot* blast = At(101, CVector3(), 0.0f, target);
    CShot* object = At(110, CVector3(0, 0, -1));
    ASSERT_TRUE(blast && object);
    blast->Type.Radius = 30.0f;
    EXPECT_EQ(blast->HitShot(object, true), 5);
  }
  EXPECT_EQ(credited->Stats.PlacedShotsBroken, 1u);
}

TEST_F(ContactTest, ABeamWearsAPlacedObjectOncePerItsIntervalAndKeepsItsDamage) {
  CShot* object = At(114, CVector3(0, 0, -30));
  CShot* beam = At(4, CVector3(0, 0, 30));
  ASSERT_TRUE(object && beam);
  const int16_t hp = object->Type.Damage, beamDamage = beam->Type.Damage;
  std::vector<float> wears;
  float now = 0.0f;
  for (int frame = 0; frame < 40; ++frame) {
    Frame();
    now += GetFrameSeconds();
    object->Update();
    beam->Step = CVector3(0, 0, -50);
    int16_t before = object->Type.Damage;
    EXPECT_EQ(object->HitShot(beam, true), 1);
    if (object->Type.Damage != before) wears.push_back(now);
  }
  // 40 passes of 17 ms with 0.2 s between wears.
  ASSERT_EQ(wears.size(), 4u);
  for (size_t i = 1; i < wears.size(); ++i) EXPECT_GE(wears[i] - wears[i - 1], 0.2f - 1e-4f);
  EXPECT_EQ(hp - object->Type.Damage, 4 * beamDamage);
  EXPECT_EQ(beam->Type.Damage, beamDamage);
}

TEST_F(ContactTest, BeamsCutEachOtherAndNeverLoseDamage) {
  struct Row {
    const char* name;
    uint8_t a, b;
    float aTip, bTip;  // z of each beam's tip afterwards
  } rows[] = {
      // a from z 0 toward -z, b from z -60 toward +z; they overlap between -20 and -40.
      {"the guard-breaking beam cuts the other at its own tip", 4, 5, -20, -20},
      {"both end at the contact", 4, 15, -30, -30},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ClearShots();
    CShot* a = At(r.a, CVector3(0, 0, 0));
    CShot* b = At(r.b, CVector3(0, 0, -60));
    ASSERT_TRUE(a && b);
    a->Type.Radius = b->Type.Radius = 2.0f;
    a->Step = CVector3(0, 0, -40);
    b->Step = CVector3(0, 0, 40);
    const int16_t da = a->Type.Damage, db = b->Type.Damage;
    CShot* order[2] = {a, b};
    // The contact of two swept spheres: whichever comes first in the list tests.
    EXPECT_EQ(order[0]->HitShot(order[1], true), 1);
    EXPECT_TRUE(Alive(a) && Alive(b));
    EXPECT_EQ(a->Type.Damage, da);
    EXPECT_EQ(b->Type.Damage, db);
    if (r.b == 5) {
      EXPECT_NEAR((a->Position + a->Step).z, r.aTip, 1e-3f);
      EXPECT_NEAR((b->Position + b->Step).z, r.bTip, 1e-3f);
    } else {
      // Both tips meet at one point between the roots.
      EXPECT_NEAR((a->Position + a->Step - (b->Position + b->Step)).Length(), 0.0f, 1e-3f);
    }
  }
}

TEST_F(ContactTest, TheWalkingModelTramplesAPlacedObject) {
  // Its nine attach points exist only on an owner's model.
  CChara* owner = Standing(1, 0, CVector3(0, 0, 100));
  CShot* model = At(73, CVector3(0, 0, 0), 0.0f, nullptr, owner);
  CShot* object = At(110, CVector3(0, 0, -40));
  ASSERT_TRUE(model && object);
  ASSERT_NE(model->TracePoints, nullptr);
  for (int j = 0; j < 9; ++j) model->TracePoints[j] = CVector3(0, float(j), 0);
  model->Step = CVector3(0, 0, -20);
  // A placed object far away is left alone.
  object->Position = CVector3(0, 0, -400);
  EXPECT_EQ(object->HitShot(model, true), 0);
  EXPECT_TRUE(Alive(object));
  object->Position = CVector3(0, 0, -40);
  EXPECT_EQ(object->HitShot(model, true), 3) << "listed first, the object is the one destroyed";
  EXPECT_FALSE(Alive(object));
  EXPECT_TRUE(Alive(model));
}

}  // namespace
