#include <cmath>
#include <cstring>

#include "engine/app.h"
#include "engine/skinmesh.h"
#include "game/fighter/chara_util.h"
#include "game/fighter/support/fighter_fixture.h"

namespace {

using fightertest::FighterTest;

class CharaObject : public FighterTest {};

// The facing a yaw gives: (0, 0, -1) turned by it.
CVector3 Facing(float yawDeg) {
  float r = yawDeg * kDegToRad;
  return CVector3(-std::sin(r), 0.0f, -std::cos(r));
}

float YawDistance(float a, float b) {
  float d = std::fmod(std::fabs(a - b), 360.0f);
  return d > 180.0f ? 360.0f - d : d;
}

TEST_F(CharaObject, SampleFighterLoadsWithAnAnimationOfItsOwnLengthPerAction) {
  const CCharaData* def = SampleDefinition();
  CSkinMesh* mesh = def->GetMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(def->HitSphereCount, 7);
  EXPECT_EQ(def->HitSpheres[1].Group, 0);
  EXPECT_STREQ(def->HitSpheres[1].FrameName, "mune");
  EXPECT_EQ(def->GuardKind, 1);
  EXPECT_EQ(def->ComboLength, 3);
  for (uint8_t e : sampledata::SampleFighterMotionEntries())
    EXPECT_NEAR(mesh->GetAnimationLength(def->Motion[e]), sampledata::SampleFighterAnimationSeconds(e), 0.002)
        << "motion entry " << int(e);
}

TEST_F(CharaObject, SampleVariantsLoadThroughTheGamesReader) {
  sampledata::SampleFighterOptions o;
  o.name = "Light";
  o.bodyMeshFile = "Chara\\Light\\Body.x";
  o.partPrefix = "Chara\\Light\\Part";
  o.soundPrefix = "Chara\\Light\\Voice";
  o.sphereCount = 2;
  o.weaponParts = 3;
  o.weightClass = 2;
  o.guardKind = 5;
  o.voiceCount = 3;
  o.scale = 1.5f;
  CCharaData* def = LoadDefinition(o, "Data\\Chara\\Light.chr");
  ASSERT_NE(def, nullptr);
  EXPECT_STREQ(def->Name, "Light");
  EXPECT_EQ(def->HitSphereCount, 2);
  EXPECT_EQ(def->PartCount, 3);
  EXPECT_EQ(def->AwakenedPart, 2);
  EXPECT_EQ(def->WeightClass, 2);
  EXPECT_EQ(def->GuardKind, 5);
  EXPECT_EQ(def->SoundCount, 3);
  EXPECT_FLOAT_EQ(def->Height, 3.0f);
  EXPECT_GE(def->Parts[2].MeshSlot, 0);
  EXPECT_EQ(def->StartPart, 0);
  def->Unload();
  delete def;

  o.name = "Bare";
  o.bodyMeshFile = "Chara\\Bare\\Body.x";
  o.weaponParts = 0;
  def = LoadDefinition(o, "Data\\Chara\\Bare.chr");
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->PartCount, 0);
  EXPECT_EQ(def->StartPart, 255);
  def->Unload();
  delete def;
}

TEST_F(CharaObject, ResetForBattleFillsTheStatusAndPicksCostumesWithinEachTable) {
  CChara* c = NewFighter(2, 1);
  const uint8_t counts[7] = {3, 5, 5, 2, 0, 3, 1};
  std::memcpy(c->VariantCount, counts, sizeof counts);
  c->SetPlayerName("Rook");
  c->Status.Life = 1;
  c->ResetForBattle(1u << 2, 1, 2);
  EXPECT_STREQ(c->PlayerName, "");
  EXPECT_EQ(c->Status.Life, 600.0f);
  EXPECT_EQ(c->Status.RedLife, 600.0f);
  EXPECT_EQ(c->Status.Magic, 100.0f);
  EXPECT_EQ(c->Status.HeldPart, c->StartPart);
  EXPECT_EQ(c->Status.HeldSound, -1);
  EXPECT_EQ(c->Status.HeldSoundChannel, 255);
  EXPECT_EQ(c->Status.ViewIndex, 2);
  EXPECT_EQ(c->GetTeam(), 1);
  ASSERT_NE(c->GetHitSpheres(), nullptr);
  ASSERT_NE(c->Status.TrailBase, nullptr);
  // Tables 0, 3, 4, 5 and 6 follow the costume where it exists; 1 and 2 are the face's.
  const uint8_t expected[7] = {2, 0, 0, 0, 0, 2, 0};
  for (int t = 0; t < 7; ++t) EXPECT_EQ(c->Status.VariantChoice[t], expected[t]) << "table " << t;
}

TEST_F(CharaObject, CharaIndexIsTheBitNumberOfASingleBitAboveBitZero) {
  struct Row {
    uint32_t bit;
    uint8_t index;
  } rows[] = {{0, 0}, {1, 0}, {2, 1}, {0x10, 4}, {3, 0}, {0x80000000u, 31}};
  CChara* c = NewFighter(1);
  for (const Row& r : rows) {
    c->CharaBit = r.bit;
    EXPECT_EQ(c->GetCharaIndex(), r.index) << std::hex << r.bit;
  }
}

TEST_F(CharaObject, ChatTextIsCutToTheBalloonAndAlwaysTerminated) {
  CChara* c = NewFighter(1);
  EXPECT_EQ(c->SetChatText(nullptr), nullptr);
  EXPECT_EQ(c->Status.ChatTime, 0.0f);
  const char* line = "hello";
  EXPECT_EQ(c->SetChatText(line), line + 6);
  EXPECT_STREQ(c->Status.ChatText, "hello");
  EXPECT_EQ(c->Status.ChatTime, 5.0f);
  std::string longLine(60, 'x');
  EXPECT_EQ(c->SetChatText(longLine.c_str()), longLine.c_str() + 61);
  EXPECT_EQ(std::strlen(c->Status.ChatText), 43u);
  std::string longName(30, 'n');
  c->SetPlayerName(longName.c_str());
  EXPECT_EQ(std::strlen(c->PlayerName), 16u);
}

TEST_F(CharaObject, TurnYawTowardTakesTheShortWayWithinTheRate) {
  struct Row {
    const char* name;
    float yaw, targetYaw, rate;
    bool aligned;
    float after;
  } rows[] = {
      {"350 to 10 at once", 350, 10, 0, false, 10},
      {"350 to 10 up across 360", 350, 10, 100, false, 351.7f},
      {"10 to 350 down across 0", 10, 350, 100, false, 8.3f},
      {"the rest of the way when it fits", 0, 1, 100, false, 1},
      {"within 0.1 degrees is aligned", 0, 0.05f, 100, true, 0},
      {"a negative rate turns at once", 90, 200, -5, false, 200},
      {"the yaw is wrapped first", -20, 340, 100, true, 340},
      {"and from above 360", 730, 10, 100, true, 10},
  };
  CChara* c = NewFighter(1);
  Frame(17);
  for (const Row& r : rows) {
    c->Status.Rotation.y = r.yaw;
    CVector3 dir = Facing(r.targetYaw) * 3.0f;
    dir.y = 5.0f;  // only the horizontal part counts
    EXPECT_EQ(c->TurnYawToward(&dir, r.rate), r.aligned) << r.name;
    EXPECT_LT(YawDistance(c->Status.Rotation.y, r.after), 0.01f) << r.name << ": " << c->Status.Rotation.y;
    EXPECT_GE(c->Status.Rotation.y, 0.0f) << r.name;
    EXPECT_LT(c->Status.Rotation.y, 360.0f) << r.name;
  }
}

// One row per fighter situation; the columns are the predicates the hit and action code use.
TEST_F(CharaObject, PredicatesFollowStateReactionAnimationAndFlags) {
  struct Row {
    const char* name;
    uint8_t state = 0, reaction = 0;
    uint8_t entry = 0;  // motion entry playing
    float animTime = 0, opacity = 1, invincible = 0;
    uint32_t flags = 0;
    uint8_t variant = 0, spheres = 0, moveId = 0, trail = 0;
    int32_t hitPhase = 0;
    int16_t wall = 0;
    bool grabbed = false;
    // vulnerable, hittable, burst, guarding, attack, trail, neutral
    bool v, h, b, g, a, t, n;
  };
  auto row = [](const char* name, bool v, bool h, bool b, bool g, bool a, bool t, bool n) {
    Row r;
    r.name = name, r.v = v, r.h = h, r.b = b, r.g = g, r.a = a, r.t = t, r.n = n;
    return r;
  };
  std::vector<Row> rows;
  rows.push_back(row("idle", 1, 1, 1, 0, 0, 0, 1));
  { Row r = row("opacity 0.1 is not above 0.1", 0, 1, 1, 0, 0, 0, 1); r.opacity = 0.1f; rows.push_back(r); }
  { Row r = row("opacity 0.11", 1, 1, 1, 0, 0, 0, 1); r.opacity = 0.11f; rows.push_back(r); }
  { Row r = row("invincible", 0, 1, 1, 0, 0, 0, 1); r.invincible = 0.5f; rows.push_back(r); }
  { Row r = row("no-hit flag", 1, 0, 1, 0, 0, 0, 1); r.flags = kNoHitNoCollision; rows.push_back(r); }
  { Row r = row("banish move", 0, 1, 0, 0, 0, 0, 0); r.state = 4; rows.push_back(r); }
  { Row r = row("awakening", 0, 0, 0, 0, 0, 0, 0); r.state = 5; rows.push_back(r); }
  { Row r = row("dodge animation", 0, 1, 1, 0, 0, 0, 1); r.entry = 39; rows.push_back(r); }
  { Row r = row("swing past hit start", 1, 1, 1, 0, 1, 1, 0); r.state = 6; r.entry = 51; r.animTime = 0.2f; r.trail = 1; rows.push_back(r); }
  { Row r = row("swing before hit start", 1, 1, 1, 0, 0, 0, 0); r.state = 6; r.entry = 51; r.animTime = 0.05f; rows.push_back(r); }
  { Row r = row("swing finished", 1, 1, 1, 0, 0, 0, 0); r.state = 6; r.entry = 51; r.animTime = 5.0f; rows.push_back(r); }
  { Row r = row("move hitting", 1, 0, 1, 0, 1, 0, 0); r.state = 13; r.spheres = 1; rows.push_back(r); }
  { Row r = row("move guarding", 1, 0, 1, 1, 0, 0, 0); r.state = 13; r.variant = 2; r.spheres = 1; rows.push_back(r); }
  { Row r = row("magic wall", 1, 0, 0, 1, 0, 0, 0); r.state = 13; r.variant = 1; r.hitPhase = 1; r.wall = 5; rows.push_back(r); }
  { Row r = row("broken wall", 1, 0, 0, 0, 0, 0, 0); r.state = 13; r.variant = 1; r.hitPhase = 1; rows.push_back(r); }
  { Row r = row("move with a grab", 1, 0, 0, 0, 0, 0, 0); r.state = 13; r.variant = 1; r.grabbed = true; rows.push_back(r); }
  { Row r = row("bind 14", 1, 0, 0, 0, 0, 0, 0); r.state = 11; r.reaction = 14; rows.push_back(r); }
  { Row r = row("bind 12", 1, 1, 0, 0, 0, 0, 0); r.state = 11; r.reaction = 12; rows.push_back(r); }
  { Row r = row("light reaction", 1, 1, 1, 0, 0, 0, 0); r.state = 11; r.reaction = 4; rows.push_back(r); }
  { Row r = row("guard pose", 1, 1, 1, 1, 0, 0, 1); r.state = 23; r.entry = 15; rows.push_back(r); }
  { Row r = row("guard state, other animation", 1, 1, 1, 0, 0, 0, 1); r.state = 23; rows.push_back(r); }
  { Row r = row("move 62 in 14 draws the trail", 0, 0, 0, 0, 0, 1, 0); r.state = 14; r.moveId = 62; r.trail = 1; r.variant = 1; rows.push_back(r); }
  { Row r = row("move 58 in 13 draws the trail", 1, 0, 1, 0, 0, 1, 0); r.state = 13; r.moveId = 58; r.trail = 1; r.variant = 1; rows.push_back(r); }
  { Row r = row("move 58 in 14 does not", 0, 0, 0, 0, 0, 0, 0); r.state = 14; r.moveId = 58; r.trail = 1; r.variant = 1; rows.push_back(r); }
  { Row r = row("knocked down", 1, 1, 0, 0, 0, 0, 0); r.state = 12; rows.push_back(r); }
  { Row r = row("defeated", 1, 1, 0, 0, 0, 0, 0); r.state = 16; rows.push_back(r); }
  { Row r = row("step end", 1, 1, 1, 0, 0, 0, 1); r.state = 8; rows.push_back(r); }
  { Row r = row("charge", 1, 1, 1, 0, 0, 0, 1); r.state = 20; rows.push_back(r); }

  CChara* c = NewFighter(1);
  CChara* partner = NewFighter(2);
  for (const Row& r : rows) {
    c->ResetForBattle(2, 0, 0);
    c->Status.ActionState = r.state;
    c->Status.ReactionKind = r.reaction;
    c->Animation = c->Motion[r.entry];
    c->AnimTime = r.animTime;
    c->Status.AttackHitStart = 0.1f;
    c->Status.Opacity = r.opacity;
    c->Status.InvincibleTime = r.invincible;
    c->Status.DisabledActions = r.flags;
    c->Status.MoveVariant = r.variant;
    c->Status.AttackSpheres = r.spheres;
    c->Status.MoveId = r.moveId;
    c->Status.AttackTrail = r.trail;
    c->Status.MoveHitPhase = r.hitPhase;
    c->Status.Guard.WallDurability = r.wall;
    c->Status.GrabPartner = r.grabbed ? partner : nullptr;
    EXPECT_EQ(c->IsVulnerable(), r.v) << r.name;
    EXPECT_EQ(c->IsHittable(), r.h) << r.name;
    EXPECT_EQ(c->CanBurst(), r.b) << r.name;
    EXPECT_EQ(c->IsGuarding(), r.g) << r.name;
    EXPECT_EQ(c->IsAttackActive(), r.a) << r.name;
    EXPECT_EQ(c->IsTrailActive(), r.t) << r.name;
    EXPECT_EQ(c->IsNeutralState(), r.n) << r.name;
  }
}

TEST_F(CharaObject, AnimationEndsAtItsLengthAndAFighterWithoutAMeshIsDoneAtOnce) {
  CChara* c = NewFighter(1);
  c->Animation = c->Motion[51];
  float length = c->GetAnimationLength();
  EXPECT_NEAR(length, sampledata::SampleFighterAnimationSeconds(51), 0.002);
  c->AnimTime = length - 0.002f;
  EXPECT_FALSE(c->IsAnimationFinished());
  EXPECT_TRUE(c->IsAnimationNearEnd(0.01f));
  c->AnimTime = length + 1.0f;
  EXPECT_TRUE(c->IsAnimationFinished());
  EXPECT_EQ(c->AnimTime, length);
  EXPECT_EQ(AnimationRatio(c->AnimTime, length), 1.0f);

  c->BodyMesh = 255;  // no mesh: length 0, finished at once, ratio 1 instead of NaN
  c->AnimTime = 0.0f;
  EXPECT_EQ(c->GetAnimationLength(), 0.0f);
  EXPECT_TRUE(c->IsAnimationFinished());
  EXPECT_EQ(AnimationRatio(0.0f, 0.0f), 1.0f);
}

TEST_F(CharaObject, LoopingAnimationsAreIdleThePosesAndTheSetEntries) {
  CChara* c = NewFighter(1);
  struct Row {
    uint8_t entry;
    bool loops;
  } rows[] = {{0, true}, {42, true}, {43, true}, {17, true}, {78, true}, {92, true}, {16, false}, {51, false}, {41, false}};
  for (const Row& r : rows) {
    c->Animation = c->Motion[r.entry];
    EXPECT_EQ(c->IsLoopingAnimation(), r.loops) << int(r.entry);
  }
  c->Motion[78] = 0;  // an unset entry means no animation, not "loops like idle's number"
  c->Animation = c->Motion[51];
  EXPECT_FALSE(c->IsLoopingAnimation());
}

TEST_F(CharaObject, EventCameraFollowsGrabPartnersAndStopsOnALoop) {
  CChara* a = NewFighter(1);
  CChara* b = NewFighter(2);
  EXPECT_EQ(a->GetEventCamera(), nullptr);
  a->Status.EventCamera.Time = 0.5f;
  EXPECT_EQ(a->GetEventCamera(), &a->Status.EventCamera);
  a->Status.EventCamera.Time = 0.0f;
  a->Status.ActionState = 13;
  EXPECT_EQ(a->GetEventCamera(), &a->Status.EventCamera);

  a->Status.ActionState = 15;
  b->Status.ActionState = 15;
  a->Status.GrabPartner = b;
  b->Status.GrabPartner = a;
  EXPECT_EQ(a->GetEventCamera(), nullptr);  // mutual link, no camera anywhere: ends
  b->Status.EventCamera.Time = 1.0f;
  EXPECT_EQ(a->GetEventCamera(), &b->Status.EventCamera);
  b->Status.EventCamera.Time = 0.0f;
  b->Status.ActionState = 0;
  EXPECT_EQ(a->GetEventCamera(), nullptr);
  a->Status.GrabPartner = nullptr;
  EXPECT_EQ(a->GetEventCamera(), nullptr);
}

TEST_F(CharaObject, MissingSpheresAndBonePointsFallBackToTheCentre) {
  CChara* c = NewFighter(1);
  c->Status.Position = CVector3(1, 2, 3);
  CVector3 centre(1, 2 + c->Height * 0.5f, 3);
  c->HitSpherePositions[1] = CVector3(9, 9, 9);
  CVector3 body;
  c->GetBodyPoint(&body);
  EXPECT_FLOAT_EQ(body.x, 9);
  c->HitSphereCount = 1;
  c->GetBodyPoint(&body);
  EXPECT_FLOAT_EQ(body.y, centre.y);
  EXPECT_EQ(c->GetHitSphere(1), nullptr);
  CVector3 bone = GetBonePoint(c, 5);
  EXPECT_FLOAT_EQ(bone.x, centre.x);
  EXPECT_FLOAT_EQ(bone.y, centre.y);
}

TEST_F(CharaObject, BoostDashCostFollowsTheWeightClass) {
  CChara* c = NewFighter(1);
  const uint8_t cost[] = {40, 30, 25, 25};
  for (uint8_t w = 0; w < 4; ++w) {
    c->WeightClass = w;
    EXPECT_EQ(c->GetBoostDashCost(), cost[w]);
  }
}

}  // namespace
