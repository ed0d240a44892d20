#include <cmath>
#include <cstring>
#include <limits>

#include "game/fighter/chara_util.h"
#include "game/fighter/support/fighter_fixture.h"

namespace {

using fightertest::FighterTest;

class CharaNet : public FighterTest {
 protected:
  void SetUp() override {
    FighterTest::SetUp();
    for (uint8_t i = 0; i < 4; ++i) list_[i] = NewFighter(i);
  }
  static void PutF32(uint8_t* p, float v) { std::memcpy(p, &v, 4); }
  CChara* list_[4];
};

TEST_F(CharaNet, StateRecordRoundTripsWithinItsQuantisation) {
  struct Row {
    const char* name;
    float magic, charge, pitch, yaw;
    uint8_t mpByte;
    float magicBack, chargeBack, pitchBack, yawBack;
  } rows[] = {
      {"full MP in single precision", 100.0f, 1.0f, 0.0f, 0.0f, 255, 100.0f, 1.0f, 0.0f, 0.0f},
      {"MP just below full truncates", 99.9f, 0.5f, 0.0f, 90.0f, 254, 254 / 2.55f, 127 / 255.0f, 0.0f, 90.0f},
      {"over the top is capped", 150.0f, 2.0f, 0.0f, 0.0f, 255, 100.0f, 1.0f, 0.0f, 0.0f},
      {"negative MP is 0", -5.0f, 0.0f, 0.0f, 0.0f, 0, 0.0f, 0.0f, 0.0f, 0.0f},
      {"yaw wraps at 720 tenths", 50.0f, 0.0f, 0.0f, 730.5f, 127, 127 / 2.55f, 0.0f, 0.0f, 10.5f},
      {"negative pitch stays negative", 50.0f, 0.0f, -30.25f, 359.99f, 127, 127 / 2.55f, 0.0f, -30.2f, 359.9f},
  };
  CChara* host = list_[1];
  CChara* client = NewFighter(1);
  for (const Row& r : rows) {
    host->Status.Magic = r.magic;
    host->Status.MoveChargeTime = r.charge;
    host->Status.Rotation = CVector3(r.pitch, r.yaw, 12.0f);
    host->Status.Position = CVector3(1.5f, -2.25f, 300.125f);
    host->Target = list_[2];
    host->NearOpponent = list_[3];
    host->Animation = host->Motion[51];
    host->AnimTime = 0.375f;
    NetCharaState state;
    std::memset(state.bytes, 0xEE, sizeof state.bytes);
    EXPECT_EQ(host->BuildNetUpdate(&state, nullptr, nullptr, nullptr, nullptr), 0) << r.name;
    EXPECT_EQ(state.bytes[0], r.mpByte) << r.name;
    EXPECT_EQ(state.bytes[2], 0xEE) << "not written: " << r.name;
    EXPECT_EQ(state.bytes[20], 2 | (4 << 4)) << r.name;
    client->ApplyNetSnapshot(&state, list_);
    EXPECT_FLOAT_EQ(client->Status.Magic, r.magicBack) << r.name;
    EXPECT_FLOAT_EQ(client->Status.MoveChargeTime, r.chargeBack) << r.name;
    EXPECT_NEAR(client->Status.Rotation.x, r.pitchBack, 1e-4) << r.name;
    EXPECT_NEAR(client->Status.Rotation.y, r.yawBack, 1e-4) << r.name;
    EXPECT_FLOAT_EQ(client->Status.Position.z, 300.125f) << r.name;
    EXPECT_EQ(client->Target, list_[2]) << r.name;
    EXPECT_EQ(client->NearOpponent, list_[3]) << r.name;
    EXPECT_EQ(client->Animation, host->Animation) << r.name;
    EXPECT_FLOAT_EQ(client->AnimTime, 0.375f) << r.name;
  }
}

TEST_F(CharaNet, ReceivedNibblesAndNumbersAreBounded) {
  struct Row {
    uint8_t nibbles;
    int target, near;  // fighter list index, -1 none
  } rows[] = {{0x10, 0, 0}, {0x43, 3, 3}, {0x04, -1, -1}, {0x5F, -1, -1}, {0xF2, 2, -1}, {0x0E, -1, -1}};
  CChara* c = list_[0];
  for (const Row& r : rows) {
    NetCharaState state{};
    state.bytes[20] = r.nibbles;
    c->ApplyNetSnapshot(&state, list_);
    EXPECT_EQ(c->Target, r.target < 0 ? nullptr : list_[r.target]) << std::hex << int(r.nibbles);
    EXPECT_EQ(c->NearOpponent, r.near < 0 ? nullptr : list_[r.near]) << std::hex << int(r.nibbles);
  }
  // A position or animation time that is not a number leaves what the fighter had.
  c->Status.Position = CVector3(4, 5, 6);
  c->AnimTime = 0.25f;
  NetCharaState state{};
  PutF32(state.bytes + 4, 1.0f);
  PutF32(state.bytes + 8, std::numeric_limits<float>::quiet_NaN());
  PutF32(state.bytes + 24, std::numeric_limits<float>::infinity());
  state.bytes[21] = c->Animation;
  c->ApplyNetSnapshot(&state, nullptr);
  EXPECT_EQ(c->Status.Position.x, 4.0f);
  EXPECT_EQ(c->AnimTime, 0.25f);
  EXPECT_EQ(c->Target, nullptr);
}

TEST_F(CharaNet, StatusRecordQuantisesLifeGaugesAndSpin) {
  struct Row {
    const char* name;
    float life, gauge, slot, opacity, spin, flash;
    int16_t lifeWord;
    uint8_t gaugeByte;
    float lifeBack, gaugeBack, spinBack;
  } rows[] = {
      {"life 0.05 is sent as 0", 0.05f, 100.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0, 255, 0.0f, 100.0f, 0.0f},
      {"ordinary", 123.45f, 50.0f, 0.5f, 0.5f, -45.5f, 0.35f, 1234, 127, 123.4f, 127 / 2.55f, -45.5f},
      {"life beyond the field saturates", 5000.0f, 99.99f, 2.0f, 3.0f, 730.0f, 0.0f, 32767, 254, 3276.7f, 254 / 2.55f, 10.0f},
  };
  CChara* host = list_[2];
  CChara* client = NewFighter(2);
  for (const Row& r : rows) {
    host->Status.Life = r.life;
    host->Status.AwakeningGauge = r.gauge;
    host->Status.SlotGauge[1] = r.slot;
    host->Status.Opacity = r.opacity;
    host->Status.Guard.Spin = r.spin;
    host->Status.HudFlashTime = r.flash;
    NetCharaStatus status{};
    ASSERT_EQ(host->BuildNetUpdate(nullptr, &status, nullptr, nullptr, nullptr), 1) << r.name;
    EXPECT_EQ(status.bytes[0], 2) << r.name;
    EXPECT_EQ(int16_t(status.bytes[2] | status.bytes[3] << 8), r.lifeWord) << r.name;
    EXPECT_EQ(status.bytes[7], r.gaugeByte) << r.name;
    client->ApplyNetStatus(&status);
    EXPECT_NEAR(client->Status.Life, r.lifeBack, 1e-3) << r.name;
    EXPECT_FLOAT_EQ(client->Status.AwakeningGauge, r.gaugeBack) << r.name;
    EXPECT_FLOAT_EQ(client->Status.SlotGauge[1], r.slot >= 1 ? 1.0f : 127 / 255.0f) << r.name;
    EXPECT_FLOAT_EQ(client->Status.Opacity, r.opacity >= 1 ? 1.0f : 127 / 255.0f) << r.name;
    EXPECT_NEAR(client->Status.Guard.Spin, r.spinBack, 1e-4) << r.name;
    EXPECT_NEAR(client->Status.HudFlashTime, std::floor(r.flash * 10.0f + 1e-4f) * 0.1f, 1e-5) << r.name;
  }
}

TEST_F(CharaNet, AGaugeOnlyChangeSendsNothing) {
  CChara* c = list_[1];
  NetCharaStatus status{};
  c->Status.Life = 300.0f;
  ASSERT_EQ(c->BuildNetUpdate(nullptr, &status, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(c->BuildNetUpdate(nullptr, &status, nullptr, nullptr, nullptr), 0);
  NetCharaStatus sent = status;
  c->Status.SlotGauge[0] = 0.7f;
  c->Status.AwakeningGauge = 40.0f;
  c->Status.ReactionKind = 3;
  c->Status.HudFlashTime = 1.0f;
  c->Status.Life = 300.04f;  // the same to a tenth
  EXPECT_EQ(c->BuildNetUpdate(nullptr, &status, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(std::memcmp(&sent, &status, sizeof status), 0);
  struct Row {
    const char* name;
    void (*change)(CChara*);
  } rows[] = {
      {"life", [](CChara* x) { x->Status.Life -= 1.0f; }},
      {"awakened", [](CChara* x) { x->Status.Awakened = 1; }},
      {"move slot", [](CChara* x) { x->Status.MoveSlotIndex = 2; }},
      {"state", [](CChara* x) { x->Status.ActionState = 6; }},
      {"combo", [](CChara* x) { x->Status.ComboCount = 2; }},
      {"trail", [](CChara* x) { x->Status.AttackTrail = 1; }},
      {"charged", [](CChara* x) { x->Status.MoveCharged = 1; }},
      {"charge flag cleared", [](CChara* x) { x->Status.MoveCharged = 0; }},
      {"opacity", [](CChara* x) { x->Status.Opacity = 0.5f; }},
      {"spin", [](CChara* x) { x->Status.Guard.Spin = 20.0f; }},
  };
  for (const Row& r : rows) {
    r.change(c);
    EXPECT_EQ(c->BuildNetUpdate(nullptr, &status, nullptr, nullptr, nullptr), 1) << r.name;
  }
  // Charged and held travel as one flag: moving from one to the other sends nothing.
  c->Status.MoveCharged = 1;
  ASSERT_EQ(c->BuildNetUpdate(nullptr, &status, nullptr, nullptr, nullptr), 1);
  c->Status.MoveCharged = 0;
  c->Status.MoveHeld = 1;
  EXPECT_EQ(c->BuildNetUpdate(nullptr, &status, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(status.bytes[4], uint8_t(0.7f * 255.0f));  // the gauges travel with the next change
  EXPECT_EQ(status.bytes[18], 3);
}

TEST_F(CharaNet, StatusFixUpsFollowTheOldAndNewState) {
  struct Row {
    const char* name;
    uint8_t oldState, newState, oldTrail, newTrail;
    float invincible;
    bool faceCleared, trailReset;
  } rows[] = {
      {"bind ends", 12, 0, 0, 0, 0.7f, true, false},
      {"bind to reaction", 12, 11, 0, 0, 0.0f, false, false},
      {"reaction ends", 11, 6, 0, 0, 0.3f, true, false},
      {"reaction to bind", 11, 12, 0, 0, 0.0f, false, false},
      {"awakening ends", 5, 0, 0, 0, 0.4f, false, false},
      {"getting up ends", 10, 7, 0, 0, 0.4f, false, false},
      {"getting up goes on", 10, 10, 0, 0, 0.0f, false, false},
      {"attack starts with its trail", 0, 6, 0, 1, 0.0f, false, true},
      {"attack goes on", 6, 6, 1, 1, 0.0f, false, false},
      {"attack without trail", 0, 6, 0, 0, 0.0f, false, false},
      {"move turns its trail on", 13, 13, 0, 1, 0.0f, false, true},
      {"move keeps its trail", 13, 13, 1, 1, 0.0f, false, false},
  };
  CChara* c = list_[1];
  for (const Row& r : rows) {
    c->Status.ActionState = r.oldState;
    c->Status.AttackTrail = r.oldTrail;
    c->Status.InvincibleTime = 0.0f;
    c->Status.FaceTrack[0] = c->Status.FaceTrack[2] = 1;
    c->Status.TrailBasePoint = CVector3(1, 2, 3);
    c->Status.TrailTipPoint = CVector3(4, 5, 6);
    for (int i = 0; i < c->TrailLength; ++i) c->Status.TrailBase[i] = c->Status.TrailTip[i] = CVector3(9, 9, 9);
    NetCharaStatus status{};
    status.bytes[10] = r.newState;
    status.bytes[12] = r.newTrail;
    c->ApplyNetStatus(&status);
    EXPECT_EQ(c->Status.ActionState, r.newState) << r.name;
    EXPECT_FLOAT_EQ(c->Status.InvincibleTime, r.invincible) << r.name;
    EXPECT_EQ(c->Status.FaceTrack[0] == 0, r.faceCleared) << r.name;
    EXPECT_EQ(c->Status.TrailBase[c->TrailLength - 1].x, r.trailReset ? 1.0f : 9.0f) << r.name;
    EXPECT_EQ(c->Status.TrailTip[0].z, r.trailReset ? 6.0f : 9.0f) << r.name;
  }
}

TEST_F(CharaNet, ReceivedStatusKeepsIndicesInRange) {
  CChara* c = list_[1];
  c->Status.MoveSlotIndex = 1;
  c->Status.ActionState = 7;
  c->Status.ReactionKind = 2;
  c->Status.ComboCount = 0;
  c->Status.ComboTimer = 0.0f;
  NetCharaStatus status{};
  status.bytes[9] = 7;     // slots are 0-2
  status.bytes[10] = 200;  // states are 0-24
  status.bytes[18] = 40;   // hit types are 0-15
  status.bytes[11] = 3;
  c->ApplyNetStatus(&status);
  EXPECT_EQ(c->Status.MoveSlotIndex, 1);
  EXPECT_EQ(c->Status.ActionState, 7);
  EXPECT_EQ(c->Status.ReactionKind, 2);
  EXPECT_EQ(c->Status.ComboCount, 3);
  EXPECT_FLOAT_EQ(c->Status.ComboTimer, 1.2f);
}

}  // namespace

namespace {

using fightertest::FighterTest;

class CharaNetPair : public FighterTest {};

float AngleGap(float a, float b) {
  float d = std::fmod(std::fabs(a - b), 360.0f);
  return d > 180.0f ? 360.0f - d : d;
}

// A host fighter runs a scripted second; its records travel as bytes to a client fighter,
// which applies them and runs its own status update in between, as a client does.
TEST_F(CharaNetPair, AClientFighterFollowsTheHostsRecordsWithinTheirQuantisation) {
  CChara* host[2] = {NewFighter(0), NewFighter(1)};
  CChara* client[2] = {NewFighter(0), NewFighter(1)};
  host[0]->Target = host[1];
  host[0]->NearOpponent = host[1];
  NetCharaStatus sent{};
  int sends = 0;
  bool spheresMoved = false;
  for (int f = 0; f < 60; ++f) {
    CChara* h = host[0];
    Frame();
    h->Status.Position = CVector3(0.5f * f, 0.1f * f, -0.25f * f);
    h->Status.Rotation = CVector3(f < 30 ? -f * 0.7f : 0.0f, 12.3f * f, 0.0f);
    if (f == 10) h->Status.Magic = 20.0f;
    if (f == 20) h->Status.ActionState = 6, h->Status.AttackTrail = 1, h->ChangeAnimation(h->Motion[51], 1, 0);
    if (f == 40) h->Status.ActionState = 0, h->Status.AttackTrail = 0, h->ChangeAnimation(h->Motion[0], 1, 0);
    if (f % 15 == 5) h->Status.Life -= 33.3f;
    h->AdvanceAnimation(1.0f);
    h->UpdateTimers();
    h->UpdateBoneFrames();

    NetCharaState state;
    std::string wire;
    h->BuildNetUpdate(&state, nullptr, nullptr, nullptr, nullptr);
    wire.assign(reinterpret_cast<const char*>(state.bytes), sizeof state.bytes);
    bool changed = h->BuildNetUpdate(nullptr, &sent, nullptr, nullptr, nullptr) != 0;
    std::string statusWire(reinterpret_cast<const char*>(sent.bytes), sizeof sent.bytes);

    CChara* c = client[0];
    c->UpdateStatus(1);
    NetCharaState got;
    std::memcpy(got.bytes, wire.data(), sizeof got.bytes);
    c->ApplyNetSnapshot(&got, client);
    if (changed) {
      ++sends;
      NetCharaStatus gotStatus;
      std::memcpy(gotStatus.bytes, statusWire.data(), sizeof gotStatus.bytes);
      c->ApplyNetStatus(&gotStatus);
    }
    SCOPED_TRACE(f);
    EXPECT_EQ(c->Status.Position.x, h->Status.Position.x);
    EXPECT_EQ(c->Status.Position.z, h->Status.Position.z);
    EXPECT_LE(AngleGap(c->Status.Rotation.y, h->Status.Rotation.y), 0.1f);
    EXPECT_NEAR(c->Status.Rotation.x, h->Status.Rotation.x, 0.1f);
    EXPECT_NEAR(c->Status.Magic, h->Status.Magic, 1.0f / 2.55f);
    EXPECT_NEAR(c->Status.Life, h->Status.Life, 0.1f);
    EXPECT_EQ(c->Status.ActionState, h->Status.ActionState);
    EXPECT_EQ(c->Status.AttackTrail, h->Status.AttackTrail);
    EXPECT_EQ(c->Animation, h->Animation);
    EXPECT_EQ(c->AnimTime, h->AnimTime);
    EXPECT_EQ(c->Target, client[1]);
    EXPECT_EQ(c->NearOpponent, client[1]);
    // The spheres follow the posed bones: only the angles' tenth of a degree (pitch and yaw,
    // swung about the fighter's position) may part them.
    ASSERT_EQ(c->HitSphereCount, h->HitSphereCount);
    for (uint8_t i = 0; i < h->HitSphereCount; ++i) {
      const CVector3 hs = h->HitSpherePositions[i], cs = c->HitSpherePositions[i];
      const CVector3 arm = hs - h->Status.Position;
      const float reach = std::sqrt(arm.x * arm.x + arm.y * arm.y + arm.z * arm.z);
      const float tolerance = reach * 2.0f * 0.1f * 3.14159265f / 180.0f + 1e-3f;
      const CVector3 gap = cs - hs;
      EXPECT_LE(std::sqrt(gap.x * gap.x + gap.y * gap.y + gap.z * gap.z), tolerance) << "sphere " << int(i);
    }
    const CVector3 centre = GetCharaCentre(h), first = h->HitSpherePositions[0];
    spheresMoved = spheresMoved || first.x != centre.x || first.y != centre.y || first.z != centre.z;
  }
  // The spheres stood on bones, not at the fallback centre.
  EXPECT_TRUE(spheresMoved);
  // The first record, four life changes (one with the attack's start) and the attack's end
  // made the sends; the regenerating MP alone did not.
  EXPECT_EQ(sends, 1 + 4 + 1);
}

}  // namespace
