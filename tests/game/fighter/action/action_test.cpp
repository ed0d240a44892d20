// The state machine's transitions, the refusals of every start, the step and the combo chain.
#include <cstring>
#include <functional>
#include <vector>

#include "action_support.h"
#include "engine/effect.h"
#include "game/fighter/chara_action.h"
#include "game/fighter/chara_util.h"

using chara_action::Facing;

namespace {

using actiontest::ActionTest;
using fightertest::ScriptedRandom;

// A state that ends on the next frame.
void EndingState(CChara* c, uint8_t state) {
  CharaStatus& s = c->Status;
  s.ActionState = state;
  switch (state) {
    case 1:  // the pause after a shot runs out
      c->ChangeAnimation(c->Motion[47], 1, 1);
      s.VolleyTimer = 0.001f;
      break;
    case 2:  // a side step at its last frame
      s.StateTimer = 0.49f;
      break;
    case 4:  // reappearing, nearly opaque
      s.DashAngle = -1;
      s.Opacity = 0.99f;
      break;
    case 6:  // an attack through its recovery
      c->AnimTime = c->GetAnimationLength();
      s.AttackRecovery = 0.0f;
      break;
    case 17:  // the respawn drop at the floor
      s.Position.y = 0;
      break;
  }
}

// A hit reaction of this kind whose last animation has played out.
void FinishedReaction(CChara* c, uint8_t kind, uint8_t entry) {
  c->Status.ReactionKind = kind;
  c->ChangeAnimation(c->Motion[entry], 1, 1);
  c->AnimTime = c->GetAnimationLength();
}

TEST_F(ActionTest, EndedStateAndQueueGiveTheNextState) {
  struct Row {
    const char* name;
    uint8_t ended, next;
    bool held, target, near;
    std::function<void(CChara*)> setup;
    uint8_t state, queue;
    int entry;  // expected Motion entry of the animation, -1 unchecked
  } rows[] = {
      {"nothing queued", 2, 0, false, false, false, nullptr, 0, 0, -1},
      {"volley", 2, 1, false, false, false, nullptr, 1, 0, 47},
      {"volley without MP", 2, 1, false, false, false, [](CChara* c) { c->Status.Magic = 5; }, 0, 0, -1},
      {"step with the near target", 2, 2, false, true, true, nullptr, 2, 0, 12},
      {"step with a far target", 2, 2, false, true, false, nullptr, 0, 0, -1},
      {"step into a sector gap", 2, 2, false, false, false, [](CChara* c) { c->Status.ActionAngle = 45; }, 0, 0, -1},
      {"boost dash", 2, 3, false, false, false, nullptr, 3, 0, 9},
      {"boost dash of weight class 4", 2, 3, false, false, false, [](CChara* c) { c->WeightClass = 4; }, 0, 0, -1},
      {"banish with the near target", 2, 4, false, true, true, nullptr, 4, 0, 14},
      {"banish after a banish", 4, 4, false, true, true, nullptr, 0, 0, -1},
      {"banish without a target", 2, 4, false, false, false, nullptr, 0, 0, -1},
      {"attack without a target", 2, 6, false, false, false, nullptr, 6, 0, 51},
      {"attack with a target: approach", 2, 6, false, true, true, nullptr, 6, 0, 1},
      {"combo step 2", 6, 6, false, false, false, [](CChara* c) { c->Status.Attack = 1; }, 6, 0, 52},
      {"combo exhausted", 6, 6, false, false, false, [](CChara* c) { c->Status.Attack = 3; }, 0, 0, -1},
      {"after special attack 11 a fresh combo", 6, 6, false, false, false,
       [](CChara* c) { c->Status.Attack = 1; c->Status.AttackIndex = 11; }, 6, 0, 51},
      {"pose 7", 2, 7, false, false, false, nullptr, 21, 0, 61},
      {"pose 9", 6, 9, false, false, false, nullptr, 21, 0, 63},
      {"unknown queue value stays", 2, 5, false, false, false, nullptr, 2, 5, -1},
      // Only a charged slot stays held past its start.
      {"special held", 2, 6, true, false, false, [](CChara* c) { c->NormalSlot[0].ChargeKind = 3; }, 0, 0, -1},
      {"respawn drop ends to neutral", 17, 6, false, false, false, nullptr, 0, 0, -1},
      // Reactions and special moves end straight to neutral, whatever is queued.
      {"light reaction ends to neutral", 11, 6, false, false, false,
       [](CChara* c) { FinishedReaction(c, 0, 20); }, 0, 0, -1},
      {"knock-down ends to neutral", 12, 3, false, false, false,
       [](CChara* c) { FinishedReaction(c, 10, 38); }, 0, 0, -1},
      {"special move over", 13, 6, false, false, false, [](CChara* c) { c->Status.MoveId = 255; }, 0, 0, -1},
      {"special move without knock-back over", 14, 2, false, true, true,
       [](CChara* c) { c->Status.MoveId = 255; }, 0, 0, -1},
      {"chained volley", 1, 1, false, false, false, [](CChara* c) { c->Status.VolleyShots = 2; }, 1, 0, -1},
      {"chained volley at the volley size", 1, 1, false, false, false, [](CChara* c) { c->Status.VolleyShots = 3; }, 0, 0, -1},
      {"awakened volley is longer", 1, 1, false, false, false,
       [](CChara* c) { c->Status.VolleyShots = 3; c->Status.Awakened = 1; }, 1, 0, -1},
  };
  uint8_t index = 1;
  for (const Row& r : rows) {
    CChara* c = Fighter(index);
    if (r.target) Opponent(c, 20, r.near);
    index = uint8_t(index + 2);
    if (index > 29) index = 1;
    c->Status.ActionAngle = 90;
    if (r.setup) r.setup(c);
    EndingState(c, r.ended);
    c->Status.NextAction = r.next;
    c->Status.MoveHeld = r.held;
    // A charge hold from before does not survive the end of a state.
    c->Status.AttackHoldTime = 0.9f;
    float magicBefore = c->Status.Magic;
    EXPECT_NE(Step(c), 0) << r.name;
    EXPECT_EQ(c->Status.ActionState, r.state) << r.name;
    EXPECT_EQ(c->Status.NextAction, r.queue) << r.name;
    if (r.entry >= 0) { EXPECT_EQ(c->Animation, c->Motion[r.entry]) << r.name; }
    if (r.ended == 1 && r.state == 1) { EXPECT_FLOAT_EQ(c->Status.Magic, magicBefore - c->ShotCost) << r.name; }
    EXPECT_FLOAT_EQ(c->Status.AttackHoldTime, r.state == 21 ? 0.4f : 0.0f) << r.name;
  }
}

// The fighter's whole runtime state as bytes, with the animation fields.
struct Snapshot {
  std::vector<uint8_t> status;
  uint8_t animation;
  float animTime;
  explicit Snapshot(const CChara* c)
      : status(reinterpret_cast<const uint8_t*>(&c->Status),
               reinterpret_cast<const uint8_t*>(&c->Status) + sizeof(CharaStatus)),
        animation(c->Animation),
        animTime(c->AnimTime) {}
  bool operator==(const Snapshot& o) const {
    return status == o.status && animation == o.animation && animTime == o.animTime;
  }
};

TEST_F(ActionTest, RefusedStartsChangeNothing) {
  struct Row {
    const char* name;
    std::function<void(CChara*)> setup;
    std::function<int(CChara*)> start;
    int expected;  // the start's result
  } rows[] = {
      {"volley below the shot cost", [](CChara* c) { c->Status.Magic = 9.9f; },
       [](CChara* c) { return c->StartShotVolley(0); }, 0},
      {"volley disabled", [](CChara* c) { c->Status.DisabledActions = kDisableShots; },
       [](CChara* c) { return c->StartShotVolley(0); }, 0},
      {"step disabled", [](CChara* c) { c->Status.DisabledActions = kDisableSteps; },
       [](CChara* c) { return c->StartStep(0); }, 0},
      {"step at 45", nullptr, [](CChara* c) { return c->StartStep(45); }, 0},
      {"step at 150", nullptr, [](CChara* c) { return c->StartStep(150); }, 0},
      {"step at 210", nullptr, [](CChara* c) { return c->StartStep(210); }, 0},
      {"step at 330", nullptr, [](CChara* c) { return c->StartStep(330); }, 0},
      {"step at 360", nullptr, [](CChara* c) { return c->StartStep(360); }, 0},
      {"boost dash disabled", [](CChara* c) { c->Status.DisabledActions = kDisableBoostDash; },
       [](CChara* c) { return c->StartBoostDash(nullptr, 0); }, 0},
      {"boost dash below 40 MP (class 0)", [](CChara* c) { c->Status.Magic = 39.9f; },
       [](CChara* c) { return c->StartBoostDash(nullptr, 0); }, 0},
      {"boost dash below 30 MP (class 1)", [](CChara* c) { c->WeightClass = 1; c->Status.Magic = 29.9f; },
       [](CChara* c) { return c->StartBoostDash(nullptr, 0); }, 0},
      {"boost dash of class 4 at full MP", [](CChara* c) { c->WeightClass = 4; },
       [](CChara* c) { return c->StartBoostDash(nullptr, 0); }, 0},
      {"banish disabled", [](CChara* c) { c->Status.DisabledActions = kDisableBanish; c->Target = c; },
       [](CChara* c) { return c->StartBanishMove(0); }, 0},
      {"banish below 10 MP", [](CChara* c) { c->Status.Magic = 9.9f; c->Target = c; },
       [](CChara* c) { return c->StartBanishMove(0); }, 0},
      {"banish without a target", nullptr, [](CChara* c) { return c->StartBanishMove(0); }, 0},
      {"special attack below its cost", [](CChara* c) { c->Status.Magic = 9.9f; },
       [](CChara* c) { return c->StartAttack(10, 0); }, 0},
      {"combo disabled", [](CChara* c) { c->Status.DisabledActions = kDisableCombo; },
       [](CChara* c) { return c->StartAttack(0, 0); }, 0},
      {"special attacks disabled", [](CChara* c) { c->Status.DisabledActions = kDisableSpecialAttacks; },
       [](CChara* c) { return c->StartAttack(12, 0); }, 0},
      {"special attack of class 4", [](CChara* c) { c->WeightClass = 4; },
       [](CChara* c) { return c->StartAttack(13, 0); }, 0},
      {"attack index past the table", nullptr, [](CChara* c) { return c->StartAttack(14, 0); }, 0},
      {"charge while awakened", [](CChara* c) { c->Status.Awakened = 1; c->Status.Magic = 50; },
       [](CChara* c) { c->ChargeMagic(); return 0; }, 0},
      {"charge at 100 MP", nullptr, [](CChara* c) { c->ChargeMagic(); return 0; }, 0},
      {"charge disabled", [](CChara* c) { c->Status.DisabledActions = kDisableMagicCharge; c->Status.Magic = 50; },
       [](CChara* c) { c->ChargeMagic(); return 0; }, 0},
      {"guard disabled", [](CChara* c) { c->Status.DisabledActions = kDisableGuard; },
       [](CChara* c) { c->UpdateGuard(0); return 0; }, 0},
      {"guard in a move with another guard", [](CChara* c) { c->Status.ActionState = 13; c->Status.Guard.Kind = 8; },
       [](CChara* c) { c->UpdateGuard(0); return 0; }, 0},
      {"charged shot below the cost", [](CChara* c) { c->Status.Magic = 9.9f; c->Target = c; },
       [](CChara* c) { return int(c->StartChargedShot()); }, 0},
      {"charged shot disabled", [](CChara* c) { c->Status.DisabledActions = kDisableShots; c->Target = c; },
       [](CChara* c) { return int(c->StartChargedShot()); }, 0},
      {"charged shot at the near target", nullptr, [](CChara* c) { return int(c->StartChargedShot()); }, 0},
      {"charged shot with a full volley",
       [](CChara* c) { c->Target = c; c->ChangeAnimation(c->Motion[50], 1, 1); c->Status.VolleyShots = 3; },
       [](CChara* c) { return int(c->StartChargedShot()); }, 0},
      {"awakening at a gauge of 99.9", [](CChara* c) { c->Status.AwakeningGauge = 99.9f; },
       [](CChara* c) { return c->UpdateAwakening(); }, 1},
      {"awakening disabled", [](CChara* c) { c->Status.AwakeningGauge = 100; c->Status.DisabledActions = kDisableAwakening; },
       [](CChara* c) { return c->UpdateAwakening(); }, 0},
  };
  for (const Row& r : rows) {
    CChara* c = Fighter(1);
    if (r.setup) r.setup(c);
    Snapshot before(c);
    size_t echoes = fightertest::Echoes().size();
    EXPECT_EQ(r.start(c), r.expected) << r.name;
    EXPECT_TRUE(Snapshot(c) == before) << r.name;
    EXPECT_EQ(fightertest::Echoes().size(), echoes) << r.name;
  }
}

TEST_F(ActionTest, StepSectors) {
  struct Row {
    float angle;
    int entry;  // 0: refused
  } rows[] = {{0, 7}, {29.9f, 7}, {30, 0}, {45, 0}, {90, 12}, {150, 0}, {180, 11},
              {210, 0}, {270, 13}, {330, 0}, {359.9f, 7}};
  for (const Row& r : rows) {
    CChara* c = Fighter(1);
    int started = c->StartStep(r.angle);
    EXPECT_EQ(started, r.entry != 0) << r.angle;
    if (!r.entry) continue;
    EXPECT_EQ(c->Status.ActionState, 2) << r.angle;
    EXPECT_EQ(c->Animation, c->Motion[r.entry]) << r.angle;
    EXPECT_FLOAT_EQ(c->Status.ActionAngle, r.angle);
  }
}

TEST_F(ActionTest, StepSpeedProfile) {
  // Speed per second in the frame ending after `frames` frames of 17 ms: a back step (260)
  // ramps up over 0.05 s, a side step (90) over 0.2 s, a forward step (110) as the back step;
  // all slow down after 0.3 s. 150 and 210 are side steps, just inside them back steps.
  struct Row {
    float angle;
    int frames;
    float speed;
  } rows[] = {{180, 1, 88.4f},  {180, 2, 176.8f}, {180, 3, 260.0f}, {180, 17, 260.0f}, {180, 18, 252.2f},
              {180, 25, 97.5f}, {90, 1, 7.65f},   {90, 5, 38.25f},  {90, 11, 84.15f},  {90, 12, 90.0f},
              {90, 25, 33.75f}, {0, 1, 37.4f},    {0, 10, 110.0f},  {0, 25, 41.25f},   {150, 10, 76.5f},
              {150.5f, 10, 260.0f}, {209.5f, 10, 260.0f}, {210, 10, 76.5f}, {270, 1, 7.65f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.angle << " after " << r.frames);
    CChara* c = Fighter(1);
    c->Status.ActionState = 2;
    c->Status.ActionAngle = r.angle;
    for (int f = 0; f < r.frames; ++f) {
      c->Status.FrameMotion = CVector3();
      Frame();
      ASSERT_EQ(c->UpdateStep(), 0);
    }
    EXPECT_NEAR(c->Status.FrameMotion.Length() / 0.017f, r.speed, 0.01f * r.speed + 0.01f);
  }
  // The step ends at 0.5 s (30 frames of 17 ms).
  for (float angle : {180.0f, 90.0f}) {
    CChara* c = Fighter(1);
    c->Status.ActionState = 2;
    c->Status.ActionAngle = angle;
    int frames = 0;
    int result = 0;
    while (!result && frames < 60) {
      Frame();
      result = c->UpdateStep();
      ++frames;
    }
    EXPECT_EQ(frames, 30) << angle;
    EXPECT_EQ(c->Status.StateTimer, 0.0f);
  }
}

// A boost dash leaves its trail effect every 0.2 s: on the twelfth frame of 17 ms, then the
// 24th.
TEST_F(ActionTest, BoostDashLeavesATrailEveryFifthOfASecond) {
  ASSERT_TRUE(LoadEffectFromFile("Effect\\test.efc", 5, false, ""));  // the fixture's placeholder
  CChara* c = Fighter(1);
  ASSERT_EQ(c->StartBoostDash(nullptr, 0), 1);
  std::vector<int> trailFrames;
  for (int f = 1; f <= 24; ++f) {
    size_t echoes = fightertest::Echoes().size();
    Frame();
    ASSERT_EQ(c->UpdateBoostDash(nullptr), 0) << f;
    for (size_t i = echoes; i < fightertest::Echoes().size(); ++i) {
      const fightertest::Echo& e = fightertest::Echoes()[i];
      if (e.what == "SpawnEffect" && e.args[4] == 5) trailFrames.push_back(f);
    }
  }
  EXPECT_EQ(trailFrames, (std::vector<int>{12, 24}));
  DestroyAllEffects();
  ReleaseEffect(5);
}

TEST_F(ActionTest, ForwardStepTurnsIntoQueuedAttack) {
  CChara* c = Fighter(1);
  ASSERT_EQ(c->StartStep(0), 1);
  Step(c);
  Step(c);
  EXPECT_EQ(c->Status.ActionState, 2);
  c->Status.NextAction = 6;
  ScriptedRandom().push_back(99);
  Step(c);
  EXPECT_EQ(c->Status.ActionState, 6);
  EXPECT_EQ(c->Animation, c->Motion[51]);
  // The attack keeps the step's momentum (110 forward).
  EXPECT_NEAR(c->Status.Momentum.Length(), 110.0f, 1e-3f);
}

// A full combo: queued attacks chain to the combo's length, the last hit is the heavy one.
TEST_F(ActionTest, ComboChainsToItsLengthWithTheHeavyLastHit) {
  struct Row {
    const char* name;
    bool awakened;
    uint8_t awakenedLength;
    int hits;
  } rows[] = {{"ground combo", false, 3, 3}, {"awakened length 2", true, 2, 2}, {"awakened length 4", true, 4, 4}};
  for (const Row& r : rows) {
    CChara* c = Fighter(1);
    c->Status.Awakened = r.awakened;
    c->ComboLengthAwakened = r.awakenedLength;
    c->AttackKnock[3] = 8.0f;
    c->AttackCost[1] = -10.0f;
    c->Status.MagicRegenRate = 1.5f;
    c->Status.Magic = 50;
    ScriptedRandom().assign(20, 99);
    ASSERT_EQ(c->StartAttack(0, 0), 1);
    std::vector<uint8_t> seen{c->Animation};
    std::vector<uint8_t> types{c->Status.AttackHitType};
    float magicAfterSecond = -1;
    for (int f = 0; f < 400 && c->Status.ActionState == 6; ++f) {
      c->Status.NextAction = 6;
      Step(c);
      if (c->Status.ActionState == 6 && c->Animation != seen.back()) {
        seen.push_back(c->Animation);
        types.push_back(c->Status.AttackHitType);
        if (seen.size() == 2) magicAfterSecond = c->Status.Magic;
        if (int(seen.size()) == r.hits) {
          EXPECT_EQ(c->Status.AttackHitEffect, 8) << r.name;
          EXPECT_EQ(c->Status.AttackHitSound, 22) << r.name;
          float knock = r.hits == 4 ? 8.0f : (r.hits == 3 ? 20.0f : 5.0f);
          EXPECT_FLOAT_EQ(c->Status.AttackKnock, knock * 2.5f) << r.name;
        }
      }
    }
    ASSERT_EQ(int(seen.size()), r.hits) << r.name;
    for (int i = 0; i < r.hits; ++i) {
      EXPECT_EQ(seen[i], c->Motion[51 + i]) << r.name << " hit " << i;
      EXPECT_EQ(types[i], i + 1 == r.hits ? 5 : 4) << r.name << " hit " << i;
    }
    // The second attack's negative cost gives MP times the regeneration rate.
    EXPECT_FLOAT_EQ(magicAfterSecond, 65.0f) << r.name;
    EXPECT_EQ(c->Status.ActionState, 0) << r.name;
    EXPECT_EQ(c->Status.NextAction, 0) << r.name;
  }
}

TEST_F(ActionTest, ComboStartWithAndWithoutTarget) {
  // A figure with voices up to 23, so that every attack voice exists.
  sampledata::SampleFighterOptions options;
  options.voiceCount = 24;
  CCharaData* voiced = LoadDefinition(options, "Data\\Chara\\Voiced.chr");
  ASSERT_NE(voiced, nullptr);
  auto fighter = [&](uint8_t index) {
    CChara* c = NewFighter(index, 0, voiced);
    c->CreateAnimInstances();
    c->ChangeAnimation(c->Motion[0], 1, 1);
    return c;
  };
  auto voicesSent = [] {
    size_t n = 0;
    for (const auto& e : fightertest::Echoes()) n += e.what == "PlayVoice";
    return n;
  };

  CChara* alone = fighter(1);
  ScriptedRandom().assign({60});
  ASSERT_EQ(alone->StartAttack(0, 0), 1);
  EXPECT_EQ(alone->Animation, alone->Motion[51]);
  EXPECT_EQ(alone->Status.Attack, 1);
  EXPECT_EQ(alone->Status.VoiceSound, alone->Sounds[17].SoundSlot);
  CChara* quiet = fighter(2);
  ScriptedRandom().assign({61});
  size_t before = voicesSent();
  ASSERT_EQ(quiet->StartAttack(0, 0), 1);
  EXPECT_EQ(voicesSent(), before);

  CChara* locked = fighter(3);
  CChara* o = fighter(4);
  locked->Target = locked->NearOpponent = o;
  before = voicesSent();
  ASSERT_EQ(locked->StartAttack(0, 0), 1);
  EXPECT_EQ(locked->Animation, locked->Motion[1]);
  EXPECT_EQ(locked->Status.Attack, 0);
  EXPECT_EQ(voicesSent(), before);

  // Special attacks: hit type, voice, and the dash attack beginning in the swing; the body
  // animation stays the caller's.
  struct Row {
    uint8_t index, type, voice, attack;
  } rows[] = {{10, 8, 20, 0}, {11, 8, 18, 0}, {12, 8, 19, 0}, {13, 5, 21, 1}};
  for (const Row& r : rows) {
    CChara* c = fighter(5);
    c->Status.Magic = 50;
    ASSERT_EQ(c->StartAttack(r.index, 0), 1);
    EXPECT_EQ(c->Status.AttackHitType, r.type);
    EXPECT_EQ(c->Status.VoiceSound, c->Sounds[r.voice].SoundSlot) << int(r.index);
    EXPECT_EQ(c->Status.Attack, r.attack);
    EXPECT_EQ(c->Status.AttackIndex, r.index);
    EXPECT_FLOAT_EQ(c->Status.Magic, 40.0f);
    EXPECT_EQ(c->Animation, c->Motion[0]);
  }
  for (CChara* c : fighters_) c->Destroy();
  for (CChara* c : fighters_) delete c;
  fighters_.clear();
  voiced->Unload();
  delete voiced;
}

TEST_F(ActionTest, AttackApproachTimesOutAndRecoveryReturnsEarly) {
  // A target that keeps behind the fighter can never be faced: the swing starts at 0.4 s.
  CChara* c = Fighter(1);
  CChara* o = Opponent(c, 20, true);
  ASSERT_EQ(c->StartAttack(0, 0), 1);
  ScriptedRandom().assign(4, 99);
  int frames = 0;
  while (c->Status.Attack == 0 && frames < 60) {
    CVector3 behind = c->Status.Position - Facing(c) * 20.0f;
    o->Status.Position = behind;
    Step(c);
    ++frames;
  }
  EXPECT_EQ(frames, 24);  // the first frame at 0.4 s or more
  EXPECT_EQ(c->Animation, c->Motion[51]);

  // The early return: with the next attack queued the attack ends the frame its animation does,
  // without waiting out the recovery.
  struct Row {
    uint8_t next;
    int framesAfterEnd;
  } rows[] = {{6, 0}, {8, 0}, {0, 11}};  // recovery 0.2 s: 12 frames, the first one the animation's last
  for (const Row& r : rows) {
    CChara* a = Fighter(3);
    ScriptedRandom().assign(1, 99);
    a->StartAttack(0, 0);
    a->Status.NextAction = r.next;
    float length = a->GetAnimationLength();
    int f = 0, endFrame = -1;
    while (f < 200) {
      ++f;
      Frame();
      a->UpdateAnimation();
      bool finished = a->AnimTime >= length - 0.001f;
      if (finished && endFrame < 0) endFrame = f;
      if (a->UpdateAttack()) break;
    }
    EXPECT_EQ(f - endFrame, r.framesAfterEnd) << int(r.next);
  }
}

TEST_F(ActionTest, GuardBreaksWhenTheFramesDrainPlusOneExceedsMP) {
  // The drain of one 17 ms frame at GuardCost 5 is 0.085.
  struct Row {
    float magic;
    bool breaks;
  } rows[] = {{1.08f, true}, {1.084f, true}, {1.086f, false}, {50, false}};
  for (const Row& r : rows) {
    CChara* c = Fighter(1);
    c->Status.Magic = r.magic;
    c->UpdateGuard(0);
    if (r.breaks) {
      EXPECT_EQ(c->Status.ActionState, 0) << r.magic;
      EXPECT_EQ(c->Status.Magic, 0.0f) << r.magic;
    } else {
      EXPECT_EQ(c->Status.ActionState, 23) << r.magic;
      EXPECT_NEAR(c->Status.Magic, r.magic - 0.085f, 1e-5f) << r.magic;
    }
  }
  // Held long enough, the raise effect goes up in slot 0.
  CChara* c = Fighter(3);
  for (int f = 0; f < 40; ++f) {
    Frame();
    c->UpdateAnimation();
    c->UpdateGuard(30);
  }
  EXPECT_NE(c->Status.GuardEffect, nullptr);
  EXPECT_FLOAT_EQ(c->Status.Guard.Spin, 30.0f);
}

}  // namespace

namespace {

TEST_F(ActionTest, BanishVanishesWarpsBesideTheTargetAndReappears) {
  CChara* c = Fighter(1);
  CChara* o = Opponent(c, 20, true);
  o->Status.Rotation.y = 90;
  CameraRig rig{};
  ASSERT_EQ(c->StartBanishMove(90), 1);
  EXPECT_FLOAT_EQ(c->Status.Magic, 90.0f);
  EXPECT_EQ(c->Animation, c->Motion[14]);
  int vanished = -1, done = -1;
  for (int f = 1; f <= 60 && done < 0; ++f) {
    Frame();
    c->UpdateAnimation();
    if (c->RunAction(&rig, &c, 1)) done = f;
    if (vanished < 0 && c->Status.DashAngle < 0) vanished = f;
  }
  // 8 per second out: 0.125 s; 10 per second back in: 0.1 s.
  EXPECT_EQ(vanished, 8);
  EXPECT_EQ(done - vanished, 6);
  EXPECT_EQ(c->Status.ActionState, 0);
  EXPECT_FLOAT_EQ(c->Status.Opacity, 1.0f);
  // Beside the target: its radius + own radius + 2 out, turned by 90 + the target's yaw.
  CVector3 offset = c->Status.Position - o->Status.Position;
  EXPECT_NEAR(offset.Length(), o->Radius + c->Radius + 2, 1e-4f);
  EXPECT_NEAR(offset.y, 0.0f, 1e-4f);
  EXPECT_NEAR(offset.z, -(o->Radius + c->Radius + 2), 1e-3f);  // (0, 0, d) turned by 180
  // The rig looks at the target from behind the fighter.
  EXPECT_NEAR((rig.LookAt - GetCharaCentre(o)).Length(), 0.0f, 1e-4f);
  CVector3 eyeToFighter = GetCharaCentre(c) - rig.Eye;
  EXPECT_GT(eyeToFighter.Dot(&rig.Direction), 5.0f);
}

TEST_F(ActionTest, MatchEndPoseByTeam) {
  struct Row {
    const char* name;
    uint8_t team, winner;
    bool defeated, eliminated;
    int result;
    int entry;   // -1: the animation stays
    int voice;   // -1: none
  } rows[] = {
      {"winner", 1, 1, false, false, 1, 96, 15},
      {"loser", 1, 2, false, false, 1, 95, 16},
      {"no winner, own team 4", 4, 4, false, false, 1, 95, -1},
      {"defeated", 1, 2, true, false, 0, -1, -1},
      {"eliminated still poses", 1, 2, true, true, 1, 95, 16},
  };
  for (const Row& r : rows) {
    CChara* c = Fighter(1, r.team);
    if (r.defeated) c->Status.Life = 0;
    c->Status.Eliminated = r.eliminated;
    size_t echoes = fightertest::Echoes().size();
    EXPECT_EQ(c->StartMatchEndPose(r.winner), r.result) << r.name;
    if (r.entry >= 0) {
      EXPECT_EQ(c->Status.ActionState, 18) << r.name;
      EXPECT_EQ(c->Animation, c->Motion[r.entry]) << r.name;
    } else {
      EXPECT_NE(c->Status.ActionState, 18) << r.name;
    }
    int voice = -1;
    for (size_t i = echoes; i < fightertest::Echoes().size(); ++i)
      if (fightertest::Echoes()[i].what == "PlayVoice" && fightertest::Echoes()[i].args[2] == 0)
        voice = fightertest::Echoes()[i].args[0];
    EXPECT_EQ(voice, r.voice) << r.name;
    if (r.result) { EXPECT_EQ(c->StartMatchEndPose(r.winner), 0) << r.name << ": already posing"; }
  }
}

TEST_F(ActionTest, CancelAndKnockOutUndoTheRunningAction) {
  CChara* c = Fighter(1);
  CChara* grabbed = Fighter(3);
  c->Status.GrabPartner = grabbed;
  grabbed->Status.GrabPartner = c;
  grabbed->Status.ActionState = 15;
  c->Status.MoveHeld = 1;
  c->Status.MoveSlotIndex = 2;
  c->Status.SlotGauge[2] = 0.7f;
  c->Status.Opacity = 0.3f;
  c->Status.EventCamera.Active = 1;
  c->Status.EventCamera.DarkenAlpha = 100;
  CVector3 at;
  ASSERT_TRUE(c->SpawnEffect(&at, nullptr, 0, 7, 1, 0, kNoSelector, kNoSelector, 6, 0));
  ASSERT_TRUE(c->SpawnEffect(&at, nullptr, 0, 8, 1, 0, kNoSelector, kNoSelector, 24, 0));
  c->KnockOut();
  EXPECT_EQ(c->Status.ActionState, 16);
  EXPECT_EQ(c->Status.Eliminated, 1);
  EXPECT_EQ(c->Status.Life, 0.0f);
  EXPECT_EQ(c->Status.Opacity, 1.0f);
  EXPECT_EQ(c->Status.EventCamera.Active, 0);
  EXPECT_EQ(c->Status.EventCamera.DarkenAlpha, 0);
  EXPECT_EQ(c->Status.MoveHeld, 0);
  EXPECT_EQ(c->Status.SlotGauge[2], 0.0f);
  EXPECT_EQ(c->Status.MoveEffect[1], nullptr);
  EXPECT_EQ(c->Status.MoveEffect[19], nullptr);
  EXPECT_EQ(c->Status.GrabPartner, nullptr);
  EXPECT_EQ(grabbed->Status.GrabPartner, nullptr);
  EXPECT_EQ(grabbed->Status.ActionState, 0);
  EXPECT_EQ(c->Animation, c->Motion[0]);
}

// A cancelled move calls its remote units back: units sent out for it (orders 5-8) return to
// their orbit (2), a power-up link (12, 13) ends and takes the power-up with it, and units on
// any other order keep it.
TEST_F(ActionTest, CancelCallsBackTheRemoteUnits) {
  CCharaData withUnits = *SampleDefinition();
  withUnits.RemoteUnitCount = 5;
  CChara* c = NewFighter(1, 0, &withUnits);
  ASSERT_NE(c->Status.RemoteUnits, nullptr);
  const uint8_t before[] = {5, 8, 12, 3, 0};
  for (int i = 0; i < 5; ++i) c->Status.RemoteUnits[i].Order = before[i];
  c->Status.PowerUpLevel = 2;
  c->Status.PowerUpTime = 4.0f;
  c->CancelAction();
  const uint8_t after[] = {2, 2, 0, 3, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(c->Status.RemoteUnits[i].Order, after[i]) << "unit " << i;
  EXPECT_EQ(c->Status.PowerUpLevel, 0);
  EXPECT_EQ(c->Status.PowerUpTime, 0.0f);

  // Without a link the power-up stays.
  c->Status.RemoteUnits[0].Order = 7;
  c->Status.PowerUpLevel = 2;
  c->Status.PowerUpTime = 4.0f;
  c->CancelAction();
  EXPECT_EQ(c->Status.RemoteUnits[0].Order, 2);
  EXPECT_EQ(c->Status.PowerUpLevel, 2);
  EXPECT_EQ(c->Status.PowerUpTime, 4.0f);
}

TEST_F(ActionTest, CancelEndsTheHeldShotsOfAMove) {
  CChara* c = Fighter(1);
  // The recorder stands in for the spawner here, so the held shots are put in place directly.
  CShot held[2];
  held[0].GetTypeEntry()->Lifetime = 3.0f;
  held[1].GetTypeEntry()->Lifetime = 0.5f;
  c->Status.ActionState = 13;
  c->Status.HeldShots[0] = &held[0];
  c->Status.HeldShots[5] = &held[1];  // a gap before it: every slot is looked at
  c->CancelAction();
  EXPECT_EQ(held[0].GetTypeEntry()->Lifetime, 0.0f);
  EXPECT_EQ(held[1].GetTypeEntry()->Lifetime, 0.0f);
  for (CShot* shot : c->Status.HeldShots) EXPECT_EQ(shot, nullptr);

  // Outside a move the slots belong to the control code and stay as they are.
  CShot other;
  other.GetTypeEntry()->Lifetime = 2.0f;
  c->Status.ActionState = 0;
  c->Status.HeldShots[0] = &other;
  c->CancelAction();
  EXPECT_EQ(c->Status.HeldShots[0], &other);
  EXPECT_EQ(other.GetTypeEntry()->Lifetime, 2.0f);
  c->Status.HeldShots[0] = nullptr;
}

}  // namespace
