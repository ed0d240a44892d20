// Remote units (orders, travel, formations, the firing stance, following), summons and the
// weapon's intro reveal.
#include <cmath>
#include <cstring>

#include "engine/graphics.h"
#include "moveslot_support.h"

using namespace specialtest;
using actiontest::Shots;

// ---- recording fakes of the echoes the fighter fixture does not record ----

static int RecordEcho(const char* what, std::vector<int> args) {
  fightertest::Echo e;
  e.what = what;
  e.args = std::move(args);
  fightertest::Echoes().push_back(e);
  return 1;
}
int BroadcastCommandRemoteUnit(const RemoteUnit*, const CVector3*, CChara*, CChara* target, uint8_t order,
                               uint8_t unit) {
  return RecordEcho("CommandRemoteUnit", {order, unit, target ? 1 : 0});
}
int BroadcastSpawnSummon(CChara*, uint8_t definition, const CVector3*, uint8_t slot) {
  return RecordEcho("SpawnSummon", {definition, slot});
}
int BroadcastReleaseSummons(CChara*) { return RecordEcho("ReleaseSummons", {}); }

namespace {

constexpr float kDt = 0.017f;
constexpr uint16_t kAfterImage = 100;
constexpr uint16_t kAppear = 159;

class UnitTest : public SpecialTest {
 protected:
  void SetUp() override {
    SpecialTest::SetUp();
    for (RemoteUnitDef& d : units_) {
      d = RemoteUnitDef{};
      d.TravelSpeed = 20.0f;
      d.TurnRate = 3600.0f;
      d.ShotType = 42;
      d.FireDelay = 0.5f;
    }
  }
  // A fighter with three remote units at home at (0, 1, 0), its aim point (hit sphere 1) at
  // (0, 1, 0) too.
  CChara* Owner(uint8_t index = 0) {
    CCharaData def = *SampleDefinition();
    def.RemoteUnitCount = 3;
    def.RemoteUnitDefs = units_;
    CChara* c = NewFighter(index, 0, &def);
    c->HitSpherePositions[1] = CVector3(0, 1, 0);
    for (uint8_t i = 0; i < 3; ++i) c->Status.RemoteUnits[i].HomePoint = CVector3(0, 1, 0);
    return c;
  }
  static void Tick(CChara* c, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      Frame();
      c->UpdateRemoteUnits();
    }
  }
  RemoteUnitDef units_[3];
};

}  // namespace

TEST_F(UnitTest, OrdersRefuseAUnitPastTheCount) {
  CChara* c = Owner();
  EXPECT_FALSE(c->CommandRemoteUnit(nullptr, nullptr, nullptr, 3, 3, 1));
  EXPECT_FALSE(c->CommandRemoteUnit(nullptr, nullptr, nullptr, 11, 255, 0));
  EXPECT_EQ(c->Status.PowerUpLevel, 0);
  EXPECT_TRUE(fightertest::Echoes().empty());
  // A fighter without units refuses every index.
  CChara* plain = NewFighter(1);
  EXPECT_FALSE(plain->CommandRemoteUnit(nullptr, nullptr, nullptr, 1, 0, 1));
  plain->UpdateRemoteUnits();
}

TEST_F(UnitTest, TravelRampsUpAndArrivesWithoutOvershoot) {
  CChara* c = Owner();
  RemoteUnit& u = c->Status.RemoteUnits[0];
  const CVector3 offset(0, 0, -100);
  ASSERT_TRUE(c->CommandRemoteUnit(nullptr, &offset, nullptr, 7, 0, 1));
  // Idle, it starts from home.
  EXPECT_EQ(u.Position.y, 1.0f);
  EXPECT_EQ(u.Order, 7);
  for (int k = 1; k <= 40; ++k) {
    const CVector3 before = u.Position;
    Tick(c);
    const float t = kDt * k;
    const float ramp = t * 1.6f < 1.0f ? t * 1.6f : 1.0f;
    EXPECT_NEAR((u.Position - before).Length(), 20.0f * kDt * ramp, 1e-4f) << "frame " << k;
    // Full speed from 0.625 s after the order, not before.
    if (k == 36) { EXPECT_LT((u.Position - before).Length(), 20.0f * kDt * 0.99f); }
    if (k == 37) { EXPECT_NEAR((u.Position - before).Length(), 20.0f * kDt, 1e-5f); }
  }
  // The unit faces where it goes; its muzzle is 5 ahead.
  EXPECT_NEAR(u.MuzzlePoint.z - u.Position.z, -5.0f, 1e-3f);
  EXPECT_NEAR(std::remainder(u.Rotation.y, 360.0f), 0.0f, 1e-2f);

  // A destination closer than one frame's step: there at once, and the next order follows.
  units_[1].TravelSpeed = 1000.0f;
  RemoteUnit& v = c->Status.RemoteUnits[1];
  const CVector3 near(0.3f, 0, 0);
  ASSERT_TRUE(c->CommandRemoteUnit(nullptr, &near, nullptr, 3, 1, 1));
  fightertest::Echoes().clear();
  Tick(c);
  EXPECT_NEAR(v.Position.x, 0.3f, 1e-6f);
  EXPECT_NEAR(v.Position.y, 1.0f, 1e-6f);
  EXPECT_EQ(v.Order, 4);
  EXPECT_EQ(EchoCount("CommandRemoteUnit", 4), 1);

  // Home, one step away: order 0 at the home point.
  units_[1].TravelSpeed = 1000.0f;
  v.HomePoint = v.Position + CVector3(0, 0, 0.2f);
  ASSERT_TRUE(c->CommandRemoteUnit(nullptr, nullptr, nullptr, 1, 1, 1));
  fightertest::Echoes().clear();
  Tick(c);
  EXPECT_EQ(v.Order, 0);
  EXPECT_NEAR((v.Position - v.HomePoint).Length(), 0.0f, 1e-6f);
  EXPECT_EQ(EchoCount("CommandRemoteUnit", 0), 1);
  EXPECT_EQ(EchoCount("PlaySound", 34), 1);
}

TEST_F(UnitTest, HomewardTravelFollowsTheUnitsFacing) {
  CChara* c = Owner();
  units_[0].TurnRate = 0.0f;
  RemoteUnit& u = c->Status.RemoteUnits[0];
  u.HomePoint = CVector3(0, 1, 50);
  // Facing +x: yaw 270.
  u.Rotation = CVector3(0, 270, 0);
  u.Order = 2;
  ASSERT_TRUE(c->CommandRemoteUnit(nullptr, nullptr, nullptr, 1, 0, 1));
  Tick(c, 10);
  EXPECT_GT(u.Position.x, 0.1f);
  EXPECT_NEAR(u.Position.z, 0.0f, 1e-4f);
  // Order 2 goes straight home whatever its facing.
  u.Position = CVector3(0, 1, 0);
  u.Rotation = CVector3(0, 270, 0);
  ASSERT_TRUE(c->CommandRemoteUnit(nullptr, nullptr, nullptr, 2, 0, 1));
  Tick(c, 10);
  EXPECT_NEAR(u.Position.x, 0.0f, 1e-4f);
  EXPECT_GT(u.Position.z, 0.1f);
}

TEST_F(UnitTest, FormationsHoldAroundTheOwnerThenReturn) {
  struct Case {
    const char* name;
    uint8_t order;
    uint8_t ownerState;
    int framesBefore;  // frames the formation still holds
  };
  // 10 s and 15 s of 17 ms frames.
  const Case cases[] = {
      {"order 4 for 10 s", 4, 0, 588},
      {"order 4 with the owner knocked out", 4, 16, 0},
      {"order 4 with the owner knocked down", 4, 12, 0},
      {"order 6 for 15 s", 6, 0, 882},
      {"order 8 for 15 s", 8, 16, 882},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CChara* c = Owner();
    c->Status.Rotation = CVector3(0, 90, 0);
    RemoteUnit& u = c->Status.RemoteUnits[2];
    units_[2].SecondOffset = CVector3(0, 0, 30);
    const CVector3 offset(0, 0, -3);
    ASSERT_TRUE(c->CommandRemoteUnit(nullptr, &offset, nullptr, k.order, 2, 1));
    c->Status.ActionState = k.ownerState;
    Tick(c, k.framesBefore);
    EXPECT_EQ(u.Order, k.order);
    if (k.framesBefore) {
      // At the aim point plus the offset turned by the owner's yaw: (0, 0, -3) at yaw 90 is (-3, 0, 0).
      EXPECT_NEAR(u.Position.x, -3.0f, 1e-4f);
      EXPECT_NEAR(u.Position.y, 1.0f, 1e-4f);
      EXPECT_NEAR(u.Position.z, 0.0f, 1e-4f);
      EXPECT_NEAR(u.Rotation.y, 90.0f, 1e-4f);
      EXPECT_NEAR(u.Rotation.z, k.order == 8 ? 0.0f : 30.0f, 1e-4f);
    }
    Tick(c, 2);
    EXPECT_EQ(u.Order, 1);
  }
}

TEST_F(UnitTest, PowerUpFormationEndsWhenItsTimeIsOutAndTheOwnerIsNeutral) {
  CChara* c = Owner();
  RemoteUnit& u = c->Status.RemoteUnits[1];
  ASSERT_TRUE(c->CommandRemoteUnit(nullptr, nullptr, nullptr, 11, 1, 1));
  EXPECT_EQ(c->Status.PowerUpLevel, 2);
  EXPECT_EQ(c->Status.PowerUpTime, 15.0f);
  EXPECT_NE(u.Effect, nullptr);
  EXPECT_EQ(LiveEffects(kUnitGlowEffect), 1);
  EXPECT_EQ(EchoCount("CommandRemoteUnit", 11), 1);
  ASSERT_EQ(EchoCount("SpawnEffect"), 1);
  const fightertest::Echo spawn = fightertest::Echoes()[0];
  EXPECT_EQ(spawn.args[4], kUnitGlowEffect);
  EXPECT_EQ(spawn.args[5], 87);  // position selector 86 + unit
  EXPECT_EQ(spawn.args[6], 67);  // direction selector 66 + unit
  EXPECT_EQ(spawn.args[7], 27);  // slot 26 + unit

  Tick(c, 5);
  EXPECT_EQ(u.Order, 11);
  // Time out, but the owner is busy with a move: it stays.
  c->Status.PowerUpTime = 0.0f;
  c->Status.ActionState = 13;
  Tick(c, 5);
  EXPECT_EQ(u.Order, 11);
  // Neutral: home at once, the glow goes.
  c->Status.ActionState = 0;
  fightertest::Echoes().clear();
  Tick(c);
  EXPECT_EQ(u.Order, 0);
  EXPECT_EQ(u.Effect, nullptr);
  EXPECT_EQ(c->Status.PowerUpLevel, 0);
  EXPECT_EQ(EchoCount("RemoveEffect", 27), 1);

  // The power-up of unit 2 and later is level 3; an order from the network shows no glow and
  // is not sent on.
  fightertest::Echoes().clear();
  ASSERT_TRUE(c->CommandRemoteUnit(nullptr, nullptr, nullptr, 12, 2, 0));
  EXPECT_EQ(c->Status.PowerUpLevel, 3);
  EXPECT_EQ(c->Status.RemoteUnits[2].Effect, nullptr);
  EXPECT_TRUE(fightertest::Echoes().empty());
  // Knocked out ends order 11 whatever the time.
  ASSERT_TRUE(c->CommandRemoteUnit(nullptr, nullptr, nullptr, 11, 0, 1));
  c->Status.ActionState = 16;
  Tick(c);
  EXPECT_EQ(c->Status.RemoteUnits[0].Order, 0);
}

TEST_F(UnitTest, FiringStanceFiresOnceAndOnlyWhenLocal) {
  CChara* c = Owner();
  CChara* o = NewFighter(1, 1);
  o->HitSpherePositions[1] = CVector3(0, 1, -30);
  RemoteUnit& u = c->Status.RemoteUnits[0];
  const CVector3 spot(10, 1, 0);

  ASSERT_TRUE(c->CommandRemoteUnit(nullptr, &spot, o, 10, 0, 1));
  Tick(c, 29);  // 0.493 s
  EXPECT_TRUE(Shots().empty());
  EXPECT_EQ(u.Position.x, 10.0f);
  // Facing the target: yaw from (-10, 0, -30).
  EXPECT_NEAR(u.Rotation.y, std::atan2(-10.0f, -30.0f) * 57.29578f + 180.0f, 1e-3f);
  fightertest::Echoes().clear();
  Tick(c);
  ASSERT_EQ(Shots().size(), 1u);
  EXPECT_EQ(Shots()[0].type, 42);
  EXPECT_EQ(Shots()[0].owner, c);
  EXPECT_EQ(Shots()[0].target, o);
  EXPECT_EQ(Shots()[0].serial, -1);
  EXPECT_NEAR((Shots()[0].position - u.Position).Length(), 5.0f, 1e-4f);
  EXPECT_EQ(EchoCount("PlaySound", 24), 1);
  EXPECT_EQ(u.Order, 1);
  Tick(c, 60);
  EXPECT_EQ(Shots().size(), 1u);

  // From the network: the host fires, this machine only holds the stance.
  Shots().clear();
  ASSERT_TRUE(c->CommandRemoteUnit(nullptr, &spot, o, 10, 1, 0));
  Tick(c, 120);
  EXPECT_TRUE(Shots().empty());
  EXPECT_EQ(c->Status.RemoteUnits[1].Order, 10);

  // Without a target: home once the delay has passed, no shot.
  ASSERT_TRUE(c->CommandRemoteUnit(nullptr, &spot, nullptr, 10, 2, 1));
  Tick(c, 29);
  EXPECT_EQ(c->Status.RemoteUnits[2].Order, 10);
  Tick(c);
  EXPECT_EQ(c->Status.RemoteUnits[2].Order, 1);
  EXPECT_TRUE(Shots().empty());
}

TEST_F(UnitTest, FollowOrdersStayWithTheirTarget) {
  CChara* c = Owner();
  CChara* o = NewFighter(1, 1);
  o->HitSpherePositions[1] = CVector3(5, 2, 5);
  RemoteUnit& u = c->Status.RemoteUnits[0];
  const CVector3 offset(0, 0, 4);
  ASSERT_TRUE(c->CommandRemoteUnit(nullptr, &offset, o, 12, 0, 1));
  Tick(c);
  EXPECT_NEAR((u.Position - CVector3(5, 2, 9)).Length(), 0.0f, 1e-5f);
  // Facing -z toward the target (yaw 0); the muzzle hangs 4 below.
  EXPECT_NEAR(std::remainder(u.Rotation.y, 360.0f), 0.0f, 1e-3f);
  EXPECT_NEAR((u.MuzzlePoint - CVector3(5, -2, 9)).Length(), 0.0f, 1e-4f);
  o->HitSpherePositions[1] = CVector3(0, 2, 0);
  Tick(c);
  EXPECT_NEAR((u.Position - CVector3(0, 2, 4)).Length(), 0.0f, 1e-5f);
  // Order 13 holds where it is.
  ASSERT_TRUE(c->CommandRemoteUnit(nullptr, nullptr, o, 13, 0, 1));
  o->HitSpherePositions[1] = CVector3(20, 2, 0);
  Tick(c, 5);
  EXPECT_NEAR((u.Position - CVector3(0, 2, 4)).Length(), 0.0f, 1e-5f);
}

TEST_F(UnitTest, HomePointsComeFromTheFiguresFrames) {
  // The sample figure with two units hung on its head and its left forearm, in files of its own.
  sampledata::SampleFighterOptions o;
  o.name = "Units";
  o.bodyMeshFile = "Chara\\Units\\Body.x";
  o.partPrefix = "Chara\\Units\\Weapon";
  o.soundPrefix = "Chara\\Units\\Voice";
  o.remoteUnitFrames = {"atama", "l_ude03"};
  CCharaData* def = LoadDefinition(o, "Data\\Chara\\Units.chr");
  ASSERT_NE(def, nullptr);
  ASSERT_EQ(def->RemoteUnitCount, 2);
  ASSERT_NE(def->RemoteUnitDefs[0].Frame, nullptr);
  CChara* c = NewFighter(0, 0, def);
  c->Status.Position = CVector3(4, 0, -2);
  c->Status.Rotation = CVector3(0, 30, 0);
  c->CreateAnimInstances();
  c->ChangeAnimation(c->Motion[0], 1, 1);
  Frame();
  c->UpdateAnimation();
  c->UpdateBoneFrames();
  ASSERT_TRUE(BeginFrame());
  const CVector3 view(0, 1, 6);
  c->Draw(&view, 0, 2);
  EndFrame();
  RemoteUnit& head = c->Status.RemoteUnits[0];
  // The head sphere sits on the head frame without an offset.
  EXPECT_NEAR((head.HomePoint - c->HitSpherePositions[2]).Length(), 0.0f, 1e-3f);
  EXPECT_GT((c->Status.RemoteUnits[1].HomePoint - head.HomePoint).Length(), 0.1f);

  // Out and back: the unit ends idle on its home point.
  const CVector3 out(0, 0, -2);
  ASSERT_TRUE(c->CommandRemoteUnit(nullptr, &out, nullptr, 5, 0, 1));
  EXPECT_NEAR((head.Position - head.HomePoint).Length(), 0.0f, 1e-6f);
  int frames = 0;
  while (head.Order != 6 && frames++ < 600) Tick(c);
  ASSERT_EQ(head.Order, 6);
  ASSERT_TRUE(c->CommandRemoteUnit(nullptr, nullptr, nullptr, 2, 0, 1));
  while (head.Order != 0 && frames++ < 1200) Tick(c);
  EXPECT_EQ(head.Order, 0);
  EXPECT_NEAR((head.Position - head.HomePoint).Length(), 0.0f, 1e-5f);

  for (CChara*& f : fighters_) {
    f->Destroy();
    delete f;
  }
  fighters_.clear();
  def->Unload();
  delete def;
}

// ---- summons ----

TEST_F(UnitTest, SummonsSpawnWithAndWithoutTheirEntrance) {
  CChara* c = Owner();
  c->Status.Rotation = CVector3(0, 45, 0);
  CCharaData def = *SampleDefinition();
  def.AfterImageEffect = kAfterImage;
  def.CharaKind = 2;
  const CVector3 at(3, 0, 4);

  EXPECT_FALSE(c->SpawnSummon(nullptr, &at, 0, 1));
  EXPECT_FALSE(c->SpawnSummon(&def, &at, 2, 1));
  EXPECT_TRUE(fightertest::Echoes().empty());

  ASSERT_TRUE(c->SpawnSummon(&def, &at, 1, 1));
  CChara* s = c->Status.Summon[1];
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Target, c);
  EXPECT_EQ(s->Status.HeldPart, s->FarPart);
  EXPECT_EQ(s->Status.Position.x, 3.0f);
  EXPECT_EQ(s->Status.Rotation.y, 45.0f);
  EXPECT_EQ(s->GetCharaBit(), c->GetCharaBit());
  EXPECT_EQ(s->Animation, s->Motion[0]);
  // Its own after-images, not echoed; the entrance is.
  EXPECT_EQ(LiveEffects(kAfterImage), 3);
  EXPECT_EQ(LiveEffects(kAppear), 1);
  EXPECT_EQ(EchoCount("SpawnEffect"), 1);
  EXPECT_EQ(EchoCount("SpawnSummon", 2), 1);

  fightertest::Echoes().clear();
  ASSERT_TRUE(c->SpawnSummon(&def, &at, 0, 0));
  EXPECT_NE(c->Status.Summon[0], nullptr);
  EXPECT_EQ(LiveEffects(kAfterImage), 6);
  EXPECT_EQ(LiveEffects(kAppear), 1);
  EXPECT_EQ(EchoCount("SpawnSummon"), 0);
  EXPECT_EQ(EchoCount("SpawnEffect"), 0);

  // The summons move with their owner's update.
  const float before = s->AnimTime;
  Frame();
  c->UpdateSummons();
  EXPECT_GT(s->AnimTime, before);
}

TEST_F(UnitTest, ReplacedSummonIsReleased) {
  CChara* c = Owner();
  CCharaData def = *SampleDefinition();
  def.AfterImageEffect = kAfterImage;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(c->SpawnSummon(&def, nullptr, 0, 0));
  // One summon, with its three after-images; the sanitizer's leak check sees the rest.
  EXPECT_EQ(LiveEffects(kAfterImage), 3);
  EXPECT_EQ(c->Status.Summon[0]->Status.Position.x, c->Status.Position.x);
  EXPECT_EQ(c->Status.Summon[1], nullptr);
}

TEST_F(UnitTest, SummonsReleasedWithAndWithoutTheVanish) {
  CChara* c = Owner();
  CCharaData def = *SampleDefinition();
  def.AfterImageEffect = kAfterImage;
  const CVector3 a(1, 0, 0), b(2, 0, 0);
  ASSERT_TRUE(c->SpawnSummon(&def, &a, 0, 0));
  ASSERT_TRUE(c->SpawnSummon(&def, &b, 1, 0));
  c->ReleaseSummons(1, 1);
  EXPECT_EQ(c->Status.Summon[0], nullptr);
  EXPECT_EQ(c->Status.Summon[1], nullptr);
  EXPECT_EQ(LiveEffects(kAfterImage), 0);
  EXPECT_EQ(LiveEffects(kAppear), 2);
  EXPECT_EQ(EchoCount("ReleaseSummons"), 2);
  EXPECT_EQ(EchoCount("SpawnEffect"), 2);

  ASSERT_TRUE(c->SpawnSummon(&def, &a, 0, 0));
  fightertest::Echoes().clear();
  c->ReleaseSummons(1, 0);
  EXPECT_EQ(c->Status.Summon[0], nullptr);
  EXPECT_EQ(LiveEffects(kAfterImage), 0);
  EXPECT_TRUE(fightertest::Echoes().empty());
}

// ---- the weapon's intro reveal ----

TEST_F(UnitTest, WeaponRevealCreatesTheAfterImagesOnce) {
  CCharaData def = *SampleDefinition();
  def.AfterImageEffect = kAfterImage;
  def.WeaponOutTime = 1.0f;
  CChara* c = NewFighter(0, 0, &def);
  c->CreateAnimInstances();
  c->UpdateWeaponAppearance(0.5f);
  EXPECT_EQ(LiveEffects(kAfterImage), 0);
  c->UpdateWeaponAppearance(-1.0f);
  EXPECT_EQ(c->Status.HeldPart, c->FarPart);
  EXPECT_EQ(LiveEffects(kAfterImage), 3);
  EXPECT_EQ(EchoCount("SpawnEffect"), 3);
  for (const fightertest::Echo& e : fightertest::Echoes())
    if (e.what == "SpawnEffect") {
      EXPECT_EQ(e.args[3], 1);   // kept
      EXPECT_EQ(e.args[5], 22);  // following hit sphere 1
      EXPECT_EQ(e.args[6], 21);  // directed by the aim
    }
  fightertest::Echoes().clear();
  c->UpdateWeaponAppearance(1.5f);
  c->UpdateWeaponAppearance(-1.0f);
  EXPECT_EQ(LiveEffects(kAfterImage), 3);
  EXPECT_EQ(EchoCount("SpawnEffect"), 0);
}
