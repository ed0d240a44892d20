// The commands' free frames, the timed commands, the behaviour bits, the reactions while busy,
// the shot evasion and the held-shot triggers of the computer fighter.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ai_fixture.h"
#include "engine/app.h"
#include "game/fighter/chara_util.h"

namespace {

using aitest::AiTest;
using aitest::TestStage;

constexpr int kSentinel = 999999;  // left unread when a path draws exactly the rolls scripted

// A reaction of the given kind that does not end this frame.
void React(CChara* c, uint8_t kind) {
  // State 11 with a reaction kind is the busy state that the reaction checks below look for, and
  // starting motion 25 gives it an animation that is still running.
  c->Status.ActionState = 11;
  c->Status.ReactionKind = kind;
  c->ChangeAnimation(c->Motion[25], 1, 1);
}

// Each test places computer fighter A and target B with Place, then runs commands one frame at a
// time with RunOne; the table-driven tests call TearDown and SetUp between cases to rebuild the
// fixture inside a single test.
class AiCommandTest : public AiTest {
 public:  // the case tables reach in

  // A at the origin facing -z, level 4, profile P1, full MP; B 20 (near) or 100 (far) ahead.
  void Place(bool near, float distance = 0.0f) {
    a_ = NewComputer(0, 0);
    a_->SetLevelAndHandicap(4, 0, 5, 1, 1);
    UseProfile(a_, 0);
    // A positive distance overrides the near/far default, but only near sets NearOpponent.
    float d = distance > 0.0f ? distance : (near ? 20.0f : 100.0f);
    b_ = NewTarget(1, 1, CVector3(0, 0, -d));
    a_->Target = b_;
    b_->Target = a_;
    a_->NearOpponent = near ? b_ : nullptr;
    a_->AnimTime = a_->GetAnimationLength();  // the ramp is full
  }
  // One frame of the current command.
  void RunOne() {
    Frame();
    // FrameMotion is cleared first so the checks see only the motion this one command frame adds.
    a_->Status.FrameMotion = CVector3();
    a_->RunCommand(&stage_.stage);
  }
  // Compares the playing animation pointer with the fighter's motion table entry.
  bool Plays(uint8_t entry) const { return a_->Animation == a_->Motion[entry]; }

  TestStage stage_;
  CComputerChara* a_ = nullptr;
  CChara* b_ = nullptr;
};

TEST_F(AiCommandTest, OneFrameOfEachCommand) {
  struct Case {
    uint32_t command;
    bool near;
    std::function<void(CComputerChara*)> setup;
    std::function<void(AiCommandTest*, CComputerChara*)> check;
  };
  // Checks read the frame's motion vector, and the sign of each axis shows the direction, since A
  // faces -z.
  auto motion = [](CComputerChara* a) { return a->Status.FrameMotion; };
  const Case cases[] = {
      // Facing -z, the fighter's left is +x.
      {kAiStrafeLeft, true, nullptr, [&](AiCommandTest* t, CComputerChara* a) {
         EXPECT_TRUE(t->Plays(3));
         EXPECT_GT(motion(a).x, 0.0f);
       }},
      {kAiStrafeRight, true, nullptr, [&](AiCommandTest* t, CComputerChara* a) {
         EXPECT_TRUE(t->Plays(2));
         EXPECT_LT(motion(a).x, 0.0f);
       }},
      {kAiWalkForward, false, nullptr, [&](AiCommandTest* t, CComputerChara* a) {
         EXPECT_TRUE(t->Plays(1));
         EXPECT_LT(motion(a).z, 0.0f);
       }},
      {kAiWalkBack, true, nullptr, [&](AiCommandTest* t, CComputerChara* a) {
         EXPECT_TRUE(t->Plays(4));
         EXPECT_GT(motion(a).z, 0.0f);
       }},
      {kAiRise, false, nullptr, [&](AiCommandTest* t, CComputerChara* a) {
         EXPECT_TRUE(t->Plays(5));
         // Rising moves GetFrameSeconds() x WalkSpeed x 1.5 upward, and an awakened descent is 1.8
         // times faster downward.
         EXPECT_NEAR(motion(a).y, GetFrameSeconds() * a->WalkSpeed * 1.5f, 1e-5f);
       }},
      {kAiDescend, false, [](CComputerChara* a) { a->Status.Awakened = 1; },
       [&](AiCommandTest* t, CComputerChara* a) {
         EXPECT_TRUE(t->Plays(6));
         EXPECT_NEAR(motion(a).y, -GetFrameSeconds() * a->WalkSpeed * 1.5f * 1.8f, 1e-5f);
       }},
      {kAiKeepDistance, false, nullptr, [&](AiCommandTest* t, CComputerChara* a) {
         EXPECT_TRUE(t->Plays(7)) << "too far with ApproachMode 0: boosted forward";
         EXPECT_LT(motion(a).z, 0.0f);
         // Magic starts full at 100, so any drop shows the boost was paid for.
         EXPECT_LT(a->Status.Magic, 100.0f);
       }},
      {kAiKeepDistance, false, [](CComputerChara* a) { a->PreferredDistance = 100.5f; },
       [&](AiCommandTest* t, CComputerChara* a) {
         // The target is 100 away and the preferred distance is 100.5, a gap of 0.5, which is
         // inside the tolerance of 1.
         EXPECT_TRUE(t->Plays(0)) << "within 1 of the preferred distance: stands";
         EXPECT_EQ(motion(a).z, 0.0f);
       }},
      {kAiDashLeft, false, nullptr, [&](AiCommandTest* t, CComputerChara* a) {
         EXPECT_TRUE(t->Plays(7));
         EXPECT_LT(a->Status.Magic, 100.0f);
         EXPECT_EQ(a->Command, kAiDashLeft);
       }},
      {kAiDashForward, false, nullptr, [&](AiCommandTest* t, CComputerChara* a) {
         EXPECT_TRUE(t->Plays(7));
         EXPECT_LT(motion(a).z, 0.0f);
         EXPECT_GT(a->DecisionTimer, 0.0f) << "far target: the decision waits";
       }},
      {kAiDashBack, true, nullptr, [&](AiCommandTest*, CComputerChara* a) {
         EXPECT_GT(motion(a).z, 0.0f);
         EXPECT_EQ(a->DecisionTimer, 0.0f) << "near target: decide again at once";
       }},
      {kAiEvade, false, [](CComputerChara* a) { a->EvadeDirection = CVector3(1, 0, 0); },
       [&](AiCommandTest* t, CComputerChara* a) {
         EXPECT_TRUE(t->Plays(7));
         EXPECT_GT(std::fabs(motion(a).x), std::fabs(motion(a).z)) << "90 degrees off the target line";
       }},
      {kAiChargeMagic, false, [](CComputerChara* a) { a->Status.Magic = 40; },
       [&](AiCommandTest* t, CComputerChara* a) {
         EXPECT_EQ(a->Status.ActionState, 20);
         // The charge pose is motion 17 when the fighter has one and 16 otherwise.
         EXPECT_TRUE(t->Plays(a->Motion[17] ? 17 : 16));
       }},
      {kAiGuard, true, [](CComputerChara* a) { a->StartGuard(nullptr, 0, 0); },
       [&](AiCommandTest* t, CComputerChara* a) {
         EXPECT_TRUE(t->Plays(15));
         EXPECT_EQ(a->Status.ActionState, 23);
       }},
      {kAiStand, false, [](CComputerChara* a) { a->ChangeAnimation(a->Motion[1], 1, 1); },
       [&](AiCommandTest* t, CComputerChara*) { EXPECT_TRUE(t->Plays(0)); }},
      {kAiStrafeShootLeft, false, [](CComputerChara* a) { a->ChangeAnimation(a->Motion[1], 1, 1); a->AnimTime = 99; },
       [&](AiCommandTest* t, CComputerChara* a) {
         // AnimTime 99 puts the walk past its end, which lets the moving shot start.
         EXPECT_EQ(a->Status.ActionState, 24) << "a finished walk starts the moving shot";
         EXPECT_TRUE(t->Plays(50));
         EXPECT_EQ(a->Command, kAiStrafeShootLeft);
       }},
      {kAiStrafeShootRight, false,
       [](CComputerChara* a) { a->ChangeAnimation(a->Motion[1], 1, 1); a->AnimTime = 99; a->Status.Magic = 5; },
       [&](AiCommandTest*, CComputerChara* a) {
         EXPECT_EQ(a->Command, kAiStrafeRight) << "no MP for the shot: plain strafing";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("command " + std::to_string(c.command));
    Place(c.near);
    a_->Command = c.command;
    // The timer starts at 0.5 so the dash cases can show whether a command kept or cleared it.
    a_->DecisionTimer = 0.5f;
    if (c.setup) c.setup(a_);
    RunOne();
    c.check(this, a_);
    TearDown();
    SetUp();
  }
}

TEST_F(AiCommandTest, DashesAndEvasionBelowTheReserveChargeInstead) {
  // Iterating from kAiDashLeft to kAiEvade as integers relies on these command values being
  // contiguous.
  for (uint32_t command = kAiDashLeft; command <= kAiEvade; ++command) {
    SCOPED_TRACE(command);
    Place(false);
    // Half a point below MagicReserve is enough to turn every dash and the evasion into charging,
    // with no movement and no magic spent.
    a_->Status.Magic = a_->MagicReserve - 0.5f;
    a_->Command = command;
    CVector3 before = a_->Status.Position;
    RunOne();
    EXPECT_EQ(a_->Command, kAiChargeMagic);
    EXPECT_EQ(a_->Status.FrameMotion.Length(), 0.0f);
    EXPECT_EQ(a_->Status.Position.z, before.z);
    EXPECT_EQ(a_->Status.Magic, a_->MagicReserve - 0.5f);
    TearDown();
    SetUp();
  }
}

TEST_F(AiCommandTest, WindUpPosesAtFourTenthsAndAttacksAtOneSecond) {
  struct Case {
    uint32_t command;
    uint8_t pose;
    uint8_t attack;
  } cases[] = {{kAiWindUp0, 61, 10}, {kAiWindUp1, 63, 12}, {kAiWindUp2, 62, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Place(true);
    a_->Command = c.command;
    a_->Status.AttackHoldTime = 0.0f;
    int frames = 0;
    while (a_->Status.ActionState != 21 && frames < 100) {
      RunOne();
      ++frames;
    }
    // At 17 ms a frame, 0.4 s is reached after ceil(0.4 / 0.017) = ceil(23.5) = 24 frames.
    EXPECT_EQ(frames, int(std::ceil(0.4f / 0.017f)));
    EXPECT_TRUE(Plays(c.pose));
    EXPECT_FLOAT_EQ(a_->Status.AttackHoldTime, 0.4f);
    while (a_->Command == c.command && frames < 200) {
      RunOne();
      ++frames;
    }
    // 24 frames to 0.408 s, held at 0.4, then 36 more to 1.012 s.
    EXPECT_EQ(frames, 60);
    EXPECT_EQ(a_->Command, kAiStand);
    EXPECT_EQ(a_->Status.ActionState, 6);
    EXPECT_EQ(a_->Status.AttackIndex, c.attack);
    TearDown();
    SetUp();
  }
}

// The target is 600 away, beyond the slot's reach, so only a roll or the time limit can release
// the charge.
TEST_F(AiCommandTest, ChargeKindTwoIsReleasedAtFiveSecondsAtTheLatest) {
  Place(false, 600.0f);
  GiveSlot(a_, 0, 1, 2, 0.0f);
  a_->Status.MoveSlotIndex = 0;
  a_->Status.MoveHeld = 1;
  a_->Status.MoveChargeTime = 1.0f;
  a_->Command = kAiChargeSpecial;
  a_->CommandTimer = 0;
  // Rolls that never release: 1 % n is never 0 while n > 1.
  auto& q = fightertest::ScriptedRandom();
  // 400 rolls of 1 are enough for the 295 frames the charge can last.
  q.assign(400, 1);
  int frames = 0;
  while (a_->Command == kAiChargeSpecial && frames < 1000) {
    RunOne();
    ++frames;
  }
  EXPECT_EQ(a_->Command, kAiStand);
  // Five seconds at 17 ms is ceil(5000 / 17) = ceil(294.1) = 295 frames.
  EXPECT_EQ(frames, int(std::ceil(5000.0 / 17.0)));
  // 295 frames read 294 rolls, leaving 400 - 294 = 106.
  EXPECT_EQ(q.size(), size_t(400 - (frames - 1))) << "one roll per frame before the last";

  // A roll of 0 releases at once; a target within reach + 200 too, without a roll.
  Place(false, 600.0f);
  GiveSlot(a_, 0, 1, 2, 0.0f);
  a_->Status.MoveHeld = 1;
  a_->Status.MoveSlotIndex = 0;
  a_->Status.MoveChargeTime = 1.0f;
  a_->Command = kAiChargeSpecial;
  Script({0, kSentinel});
  RunOne();
  EXPECT_EQ(a_->Command, kAiStand);
  a_->Command = kAiChargeSpecial;
  // A reach of 500 plus 200 is 700, which covers the 600 distance, so this frame releases without
  // reading the scripted sentinel.
  a_->NormalSlot[0].Reach = 500.0f;
  RunOne();
  EXPECT_EQ(a_->Command, kAiStand);
  EXPECT_EQ(Unread(), 1u);
  // Not held any more: stand and decide at once.
  a_->Command = kAiChargeSpecial;
  a_->Status.MoveHeld = 0;
  // The timer is set first so the zero afterwards shows the release cleared it.
  a_->DecisionTimer = 1.0f;
  RunOne();
  EXPECT_EQ(a_->Command, kAiStand);
  EXPECT_EQ(a_->DecisionTimer, 0.0f);
}

// However a slot comes to be held (a tree's special with or without hold, a slot-user story
// fighter), its charge runs under the charge command and the move starts once it is full.
// Kinds 3 and 4 answer 0 from the start while they charge.
TEST_F(AiCommandTest, AHeldSlotOfEveryChargeKindStartsOnceCharged) {
  struct Case {
    uint8_t kind;
    int hold;
    bool slotUser;
    uint8_t move;  // 2 charges from its first frame; 6 once its opening motion has played
  };
  // Kinds 2 and 4 through a tree special without hold, kind 3 with hold 1, the slot-user path, and
  // move 6, which plays an opening motion before charging.
  const Case cases[] = {{2, 0, false, 2}, {4, 0, false, 2}, {3, 1, false, 2},
                        {2, 0, true, 2},  {4, 0, true, 2},  {4, 0, false, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE("charge kind " + std::to_string(c.kind) + (c.slotUser ? " (slot user)" : "") + ", move " +
                 std::to_string(c.move));
    Place(false, 600.0f);
    GiveSlot(a_, 0, 0, c.kind);
    a_->NormalSlot[0].MoveId = c.move;
    a_->Status.Magic = 0.0f;       // charging without a boost reads no rolls
    // Kind 3 keeps its charge only while the target is open: here it is busy with another.
    CChara* other = NewTarget(2, 0, CVector3(50, 0, 0));
    // With B targeting another fighter, the kind-3 charge stays kept.
    if (c.kind == 3) b_->Target = other;
    if (c.slotUser) {
      // The slot-user bit makes RunBehaviourBits hold slot 0 without a tree roll.
      a_->Status.DisabledActions = kAiUseSlot0;
      a_->RunBehaviourBits(&stage_.stage);
    } else {
      Script({0, kSentinel});  // the special-chance roll
      EXPECT_TRUE(a_->TrySpecialMove(0, 600.0f, c.hold));
    }
    EXPECT_EQ(a_->Command, kAiChargeSpecial);
    EXPECT_EQ(a_->Status.MoveHeld, 1);
    EXPECT_EQ(a_->Status.ActionState, 0);
    int frames = 0;
    // State 13 is the started move; the cap of 300 frames stops a charge that never releases.
    while (a_->Status.ActionState != 13 && frames < 300) {
      RunOne();
      a_->UpdateAnimation();  // as the per-frame control does after the command
      ++frames;
    }
    EXPECT_EQ(a_->Status.ActionState, 13) << "never released";
    // A full charge at 1 a second, released on the frame after; move 6 plays its opening
    // motion first.
    if (c.move == 2) {
      // At 1 per second a full charge takes about 1 / 0.017 = 59 frames, plus the release frame.
      EXPECT_NEAR(frames, 60, 2);
    } else {
      EXPECT_GT(frames, 60);
    }
    EXPECT_EQ(a_->Status.MoveHeld, 0);
    EXPECT_EQ(a_->Status.SlotGauge[0], 0.0f);
    EXPECT_EQ(a_->Command, kAiStand);
    TearDown();
    SetUp();
  }
}

TEST_F(AiCommandTest, WanderKeepsItsWayThenRepicksByTwoSeconds) {
  Place(false);
  a_->Command = kAiWander;
  a_->CommandTimer = 0;
  a_->WanderDirection = CVector3(1, 0, 0);
  // With the timer at 0 the keep roll is taken modulo 2000 - 0 + 1 = 2001, and any nonzero result
  // keeps the way; the timer then gains the frame's 17 ms.
  Script({5, kSentinel});  // 5 % 2001 keeps the direction
  RunOne();
  EXPECT_EQ(a_->CommandTimer, 17u);
  EXPECT_GT(a_->Status.FrameMotion.x, 0.0f);
  EXPECT_NEAR(a_->Status.FrameMotion.z, 0.0f, 1e-4f);
  EXPECT_TRUE(Plays(7));
  EXPECT_EQ(Unread(), 1u);

  // 1983 % (2000 - 17 + 1) == 0: a new direction from three rolls.
  Script({1984, 50, 150, 175, kSentinel});
  RunOne();
  EXPECT_EQ(a_->CommandTimer, 0u);
  EXPECT_NEAR(a_->WanderDirection.x, -std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(a_->WanderDirection.z, std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(a_->WanderDirection.y, 0.75f, 1e-5f);
  EXPECT_EQ(Unread(), 1u);

  // Past 2 s there is no keep roll: the direction changes.
  a_->CommandTimer = 2001;
  Script({150, 100, 100, kSentinel});
  RunOne();
  EXPECT_EQ(a_->CommandTimer, 0u);
  EXPECT_NEAR(a_->WanderDirection.x, 1.0f, 1e-5f);
  EXPECT_EQ(Unread(), 1u);
  // At exactly 2000 ms the odds are one in two.
  a_->CommandTimer = 2000;
  // A roll of 1 keeps the way, so the timer only advances, from 2000 to 2017.
  Script({1, kSentinel});
  RunOne();
  EXPECT_EQ(a_->CommandTimer, 2017u);
}

TEST_F(AiCommandTest, PassiveLevelOnlyStands) {
  Place(true);
  // At level 5 every decision is to stand and no roll is read.
  a_->SetLevelAndHandicap(5, 0, 5, 1, 1);
  a_->Command = kAiDashForward;
  Script({kSentinel});
  a_->ChooseCommand(&stage_.stage);
  EXPECT_EQ(a_->Command, kAiStand);
  // Busy: no reaction roll, the action still runs.
  a_->StartStep(90);
  a_->ReactWhileBusy(&stage_.stage, &b_, 1);
  EXPECT_EQ(a_->Status.NextAction, 0);
  EXPECT_EQ(Unread(), 1u);
  // Whole frames from neutral: the command never leaves 22.
  CChara* opp[] = {b_};
  a_->Status.ActionState = 0;
  // Over 200 whole frames from neutral the command never changes, and A never leaves state 0.
  for (int i = 0; i < 200; ++i) {
    Frame();
    a_->ControlByAi(opp, 1, &stage_.stage);
    ASSERT_EQ(a_->Command, kAiStand);
  }
  EXPECT_EQ(a_->Status.ActionState, 0);
}

// ---- behaviour bits ----

TEST_F(AiCommandTest, BehaviourBitsTakePrecedenceInTableOrder) {
  struct Case {
    uint32_t bits;
    uint32_t command;  // after ChooseCommand with B far and A at full life
    // Counts how many of the scripted rolls the decision reads, out of the one roll and the
    // sentinel.
    size_t rollsRead;
  } cases[] = {
      {kAiOneTouch | kAiRusher | kAiAwakener, kAiWander, 0},
      {kAiCycle | kAiRusher, kAiDescend, 0},
      {kAiFragile | kAiRusher, kAiDashForward, 0},
      {kAiRusher | kAiUseSlot0, kAiDashForward, 0},
      {kAiUseSlot1 | kAiAwakener, kAiStand, 0},  // slot 1 gauge not full
      {kAiAwakener, kAiDashForward, 0},           // awakened, super slot 0 out of reach
      {kAiFragile | 0x4, 7u, 0},                  // no behaviour: the command stays
      {kAiFragile, kAiDashForward, 1},            // alone: the trees (far rush A, r 50 -> command 9)
      {0x80000, kAiDashForward, 1},               // below the first behaviour bit: the trees
      {kAiOneTouch, kAiWander, 0},                // full life
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    Place(false);
    // Awakened, with super slot 0 reaching only 10 and slot 1 at half gauge, so the slot and
    // awakener bits cannot act on the far target.
    a_->Status.Awakened = 1;
    a_->SuperSlot[0].Reach = 10.0f;
    a_->SuperSlot[0].MoveId = 4;
    a_->Status.SlotGauge[1] = 0.5f;
    a_->Status.DisabledActions = c.bits;
    // Command 7 is preset so a case that picks nothing shows it unchanged.
    a_->Command = 7;
    Script({50, kSentinel});
    a_->ChooseCommand(&stage_.stage);
    EXPECT_EQ(a_->Command, c.command);
    // Two entries are scripted, so the unread count is 2 minus the rolls read.
    EXPECT_EQ(Unread(), 2u - c.rollsRead);
    TearDown();
    SetUp();
  }
}

TEST_F(AiCommandTest, OneTouchDiesAtItsFirstDamageAndCreditsTheTarget) {
  Place(true);
  a_->Status.DisabledActions = kAiOneTouch;
  a_->ChooseCommand(&stage_.stage);
  EXPECT_EQ(a_->Command, kAiWander);
  // One point of damage is enough to leave A below MaxLife.
  a_->ApplyDamage(1, 0, b_);
  ASSERT_LT(a_->Status.Life, float(a_->MaxLife));
  a_->ChooseCommand(&stage_.stage);
  EXPECT_EQ(a_->Status.Life, 0.0f);
  EXPECT_EQ(b_->Stats.KnockOuts, 1u);
  EXPECT_EQ(a_->Command, kAiStand);
  // A further decision after the knock-out must not credit B a second time.
  a_->ChooseCommand(&stage_.stage);
  EXPECT_EQ(b_->Stats.KnockOuts, 1u) << "credited once";
}

TEST_F(AiCommandTest, CycleKeepsToItsAnchor) {
  Place(false, 300.0f);
  // Level 2 with the cycle bit, anchored at (5, 10, 5), where A starts.
  a_->SetLevelAndHandicap(2, 0, 5, 1, 1);
  a_->Status.AnchorPoint = CVector3(5, 10, 5);
  a_->Status.Position = a_->Status.AnchorPoint;
  a_->Status.DisabledActions = kAiCycle;
  CChara* opp[] = {b_};
  float highest = -1e9f;
  std::vector<uint32_t> seen(kAiCommandCount, 0);
  // Seeding rand makes the 3000-frame run the same each time.
  srand(7);
  for (int i = 0; i < 3000; ++i) {
    Frame();
    a_->ControlByAi(opp, 1, &stage_.stage);
    a_->MoveAndClampToStage(opp, 1, &stage_.stage);
    highest = std::max(highest, a_->Status.Position.y);
    ++seen[a_->Command];
  }
  // The anchor height 10 is a ceiling: A never climbs past it.
  EXPECT_LE(highest, 10.0f + 1e-4f);
  EXPECT_GT(seen[kAiRise], 0u);
  EXPECT_GT(seen[kAiDescend], 0u);
  EXPECT_GT(seen[kAiStand], 0u);
  // Only rise, descend and stand may appear under the cycle bit.
  for (uint32_t c = 0; c < kAiCommandCount; ++c)
    if (c != kAiRise && c != kAiDescend && c != kAiStand) { EXPECT_EQ(seen[c], 0u) << c; }
  // The steps: 0 descends, 1 with an even roll jumps to 3 (rise), an odd one advances.
  a_->Status.Position = a_->Status.AnchorPoint;
  // The step counter goes in CommandTimer; the test expects 12 to come back to the descending
  // step, with a second of invincibility.
  a_->CommandTimer = 12;
  a_->ChooseCommand(&stage_.stage);
  EXPECT_EQ(a_->Command, kAiDescend);
  EXPECT_FLOAT_EQ(a_->Status.InvincibleTime, 1.0f);
  a_->Status.Position.y = 4.0f;  // below the anchor
  // The even roll 4 takes the rising branch: the counter jumps to 3, and the next call rises and
  // moves it to 4.
  Script({4, kSentinel});
  a_->ChooseCommand(&stage_.stage);
  EXPECT_EQ(a_->CommandTimer, 3u);
  a_->ChooseCommand(&stage_.stage);
  EXPECT_EQ(a_->Command, kAiRise);
  EXPECT_EQ(a_->CommandTimer, 4u);
  // At step 4 the roll 10 takes the jump to 11 and the step advances to 12, putting A back at the
  // anchor height of 10.
  Script({10, kSentinel});  // c = 4: 10 % 10 = 0 jumps to 11, then advances
  a_->ChooseCommand(&stage_.stage);
  EXPECT_EQ(a_->Status.Position.y, 10.0f);
  EXPECT_EQ(a_->CommandTimer, 12u);
  EXPECT_EQ(Unread(), 1u);
}

// ---- while busy ----

TEST_F(AiCommandTest, ReactWhileBusyByState) {
  struct Case {
    std::string name;
    uint32_t level;
    std::function<void(AiCommandTest*)> setup;
    int roll;
    std::function<void(AiCommandTest*)> check;
  };
  // Queued actions are 1 for another volley, 3 for a boost dash at an angle, and 6 for an attack;
  // 0 means nothing was queued.
  const Case cases[] = {
      {"volley with a clear line queues another", 4, [](AiCommandTest* t) { t->a_->StartShotVolley(0); }, 0,
       [](AiCommandTest* t) { EXPECT_EQ(t->a_->Status.NextAction, 1); }},
      {"volley blocked by a wall queues nothing", 4,
       [](AiCommandTest* t) {
         // The wall sits between A and B, blocking the volley's line.
         t->stage_.WallZ(-10, 50, true);
         t->a_->StartShotVolley(0);
       },
       0, [](AiCommandTest* t) { EXPECT_EQ(t->a_->Status.NextAction, 0); }},
      {"step behind the target queues an attack", 4,
       [](AiCommandTest* t) { t->a_->StartStep(90); }, 0,
       [](AiCommandTest* t) { EXPECT_EQ(t->a_->Status.NextAction, 6); }},
      {"step in front of the target queues nothing", 4,
       [](AiCommandTest* t) {
         // Turned by 180 degrees, B faces A, so the step lands in front of it.
         t->b_->Status.Rotation.y = 180;
         t->a_->StartStep(90);
       },
       0, [](AiCommandTest* t) { EXPECT_EQ(t->a_->Status.NextAction, 0); }},
      {"banish on a reacting target queues an attack", 4,
       [](AiCommandTest* t) {
         t->b_->Status.Rotation.y = 180;
         t->b_->Status.ActionState = 11;
         t->a_->StartBanishMove(0);
       },
       0, [](AiCommandTest* t) { EXPECT_EQ(t->a_->Status.NextAction, 6); }},
      {"attack that hit with combo left queues the next", 4,
       [](AiCommandTest* t) {
         t->a_->StartAttack(0, 0);
         t->a_->Status.AttackHitMask = t->b_->CharaBit;
       },
       0, [](AiCommandTest* t) { EXPECT_EQ(t->a_->Status.NextAction, 6); }},
      {"attack that missed queues nothing", 4, [](AiCommandTest* t) { t->a_->StartAttack(0, 0); }, 0,
       [](AiCommandTest* t) { EXPECT_EQ(t->a_->Status.NextAction, 0); }},
      {"last combo hit queues nothing", 4,
       [](AiCommandTest* t) {
         t->a_->StartAttack(0, 0);
         t->a_->Status.AttackHitMask = t->b_->CharaBit;
         // Attack equals ComboLength, so no further combo hit is left.
         t->a_->Status.Attack = t->a_->ComboLength;
       },
       0, [](AiCommandTest* t) { EXPECT_EQ(t->a_->Status.NextAction, 0); }},
      {"counter at level 4 on roll 80: boost dash at -1", 4,
       [](AiCommandTest* t) { React(t->a_, 5); }, 80,
       [](AiCommandTest* t) {
         EXPECT_EQ(t->a_->Status.NextAction, 3);
         EXPECT_EQ(t->a_->Status.ActionAngle, -1.0f);
       }},
      {"counter against a special move: roll 50 -> 270", 4,
       [](AiCommandTest* t) {
         React(t->a_, 5);
         t->b_->Status.ActionState = 13;
       },
       150, [](AiCommandTest* t) { EXPECT_EQ(t->a_->Status.ActionAngle, 270.0f); }},
      {"counter against a special move: roll 49 -> 90", 4,
       [](AiCommandTest* t) {
         React(t->a_, 5);
         t->b_->Status.ActionState = 13;
       },
       49, [](AiCommandTest* t) { EXPECT_EQ(t->a_->Status.ActionAngle, 90.0f); }},
      {"no counter at level 4 on roll 81", 4,
       [](AiCommandTest* t) { React(t->a_, 5); }, 81,
       [](AiCommandTest* t) { EXPECT_EQ(t->a_->Status.NextAction, 0); }},
      {"level 0 counters on roll 0 only", 0,
       [](AiCommandTest* t) { React(t->a_, 5); }, 100,
       [](AiCommandTest* t) { EXPECT_EQ(t->a_->Status.NextAction, 3); }},
      {"level 0 on roll 1: nothing", 0,
       [](AiCommandTest* t) { React(t->a_, 5); }, 1,
       [](AiCommandTest* t) { EXPECT_EQ(t->a_->Status.NextAction, 0); }},
      {"counter without MP for a dash brakes a knock-back", 4,
       [](AiCommandTest* t) {
         CharaStatus& s = t->a_->Status;
         // Magic 20 is too little for the dash, so the counter halves the knock-back instead: 300
         // becomes about 150.
         s.ActionState = 11, s.ReactionKind = 8, s.KnockSpeed = 300, s.StateTimer = 0.1f, s.Magic = 20;
       },
       0,
       [](AiCommandTest* t) {
         EXPECT_EQ(t->a_->Status.NextAction, 0);
         EXPECT_LE(t->a_->Status.KnockSpeed, 150.0f);
         EXPECT_GT(t->a_->Status.KnockSpeed, 149.0f);
       }},
      {"fragile: knocked down for good", 4,
       [](AiCommandTest* t) {
         CharaStatus& s = t->a_->Status;
         // Reaction kind 13 under the fragile bit sets life to 0 with 0.7 s of invincibility.
         s.ActionState = 11, s.ReactionKind = 13, s.DisabledActions = kAiFragile;
       },
       99,
       [](AiCommandTest* t) {
         EXPECT_EQ(t->a_->Status.Life, 0.0f);
         EXPECT_FLOAT_EQ(t->a_->Status.InvincibleTime, 0.7f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place(true);
    a_->SetLevelAndHandicap(c.level, 0, 5, 1, 1);
    c.setup(this);
    // The action's own update may draw after the reaction's one roll.
    auto& q = fightertest::ScriptedRandom();
    // One scripted roll, then ten sentinels for any draws the action's own update makes.
    q.assign(1, c.roll);
    q.insert(q.end(), 10, kSentinel);
    Frame();
    a_->ReactWhileBusy(&stage_.stage, &b_, 1);
    c.check(this);
    // At most ten unread shows that at least the reaction's roll was taken.
    EXPECT_LE(Unread(), 10u);
    TearDown();
    SetUp();
  }
}

TEST_F(AiCommandTest, RecoveryInHitReactionTwelveByLevel) {
  for (uint32_t level = 0; level < 6; ++level) {
    Place(true);
    a_->SetLevelAndHandicap(level, 0, 5, 1, 1);
    a_->Status.ActionState = 12;
    a_->Status.StateTimer = 100.0f;
    // A timer of 5 s keeps this frame free of decisions, so only the recovery changes StateTimer.
    a_->DecisionTimer = 5.0f;  // a frame without a decision
    CChara* opp[] = {b_};
    Frame();
    float before = a_->Status.StateTimer;
    a_->ControlByAi(opp, 1, &stage_.stage);
    // The extra decrease comes on top of whatever the reaction's own update does.
    float extra = GetFrameSeconds() * g_AiLevelTable[level].RecoveryRate;
    EXPECT_LE(a_->Status.StateTimer, before - extra + 1e-4f) << level;
    EXPECT_GE(a_->Status.StateTimer, before - extra - GetFrameSeconds() - 1e-4f) << level;
    TearDown();
    SetUp();
  }
}

// The guard leans against the target's rising (11) and falling (12) attacks, 180 degrees a
// second toward a tilt of 20.
TEST_F(AiCommandTest, GuardTiltsAgainstTheTargetsAttack) {
  struct Row {
    uint8_t state, attackIndex;
    float spin;  // after one 17 ms frame
  };
  // 180 degrees a second over 0.017 s is 3.06. A rising attack, 11, spins +3.06 and a falling one,
  // 12, spins -3.06; attack 10, or B outside state 6, spins nothing.
  const Row rows[] = {{6, 12, -3.06f}, {6, 11, 3.06f}, {6, 10, 0.0f}, {13, 12, 0.0f}, {0, 11, 0.0f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "state " << int(r.state) << " attack " << int(r.attackIndex));
    Place(true);
    a_->StartGuard(nullptr, 0, 0);
    a_->Command = kAiGuard;
    b_->Status.ActionState = r.state;
    b_->Status.AttackIndex = r.attackIndex;
    RunOne();
    EXPECT_EQ(a_->Status.ActionState, 23);
    EXPECT_NEAR(a_->Status.Guard.Spin, r.spin, 1e-4f);
    TearDown();
    SetUp();
  }
}

// During the held-shot moves the fighter turns toward its target at its level's rate.
TEST_F(AiCommandTest, HeldShotMovesSteerAtTheLevelsRate) {
  struct Row {
    uint32_t level;
    uint8_t move;
    float degrees;  // turned in one 17 ms frame
  };
  // The rows are the rate in degrees a second times 0.017: 5 gives 0.085, 15 gives 0.255 and 35
  // gives 0.595. Levels 0 and 1 do not turn, and neither does move 2.
  const Row rows[] = {{0, 1, 0.0f},   {1, 1, 0.0f},   {2, 1, 0.085f},  {3, 1, 0.255f}, {4, 1, 0.595f},
                      {5, 1, 0.595f}, {4, 16, 0.595f}, {4, 36, 0.595f}, {4, 52, 0.595f}, {4, 64, 0.595f},
                      {4, 2, 0.0f}};
  CShot held;
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "level " << r.level << " move " << int(r.move));
    a_ = NewComputer(0, 0);
    a_->SetLevelAndHandicap(r.level, 0, 5, 1, 1);
    b_ = NewTarget(1, 1, CVector3(100, 0, 0));  // a quarter turn to the side
    a_->Target = b_;
    a_->Status.ActionState = 13;
    a_->Status.MoveId = r.move;
    // A held shot must be present for the steering to apply; it is cleared before the next case.
    a_->Status.HeldShots[0] = &held;
    Frame();
    a_->SteerDuringMove(&b_, 1, &stage_.stage);
    const float yaw = a_->Status.Rotation.y;
    // fmin of yaw and 360 - yaw measures the turn whichever way it went.
    EXPECT_NEAR(std::fmin(yaw, 360.0f - yaw), r.degrees, 1e-3f);
    a_->Status.HeldShots[0] = nullptr;
    a_->Status.ActionState = 0;
    TearDown();
    SetUp();
  }
}

// ---- incoming shots ----

TEST_F(AiCommandTest, EvadeShotTable) {
  struct Case {
    std::string name;
    uint32_t level;
    uint8_t type;
    CVector3 shotAt;  // relative to A, A faces -z
    CVector3 momentum;
    float magic;
    std::vector<int> rolls;
    uint32_t command;
    uint8_t state;
  } cases[] = {
      {"guard on a counter roll", 4, 0, {0, 0, -30}, {0, 0, 0}, 100, {0, 80}, kAiGuard, 23},
      {"no guard against a guard breaker", 4, 1, {0, 0, -30}, {0, 0, -1}, 100, {0, 15}, kAiEvade, 0},
      // Facing -z: a shot at +x is on the left (SideOfPoint < 0), at -x on the right.
      {"r above 60, shot on the left: away to the right, boosted", 0, 0, {10, 0, -30}, {0, 0, -1}, 100, {61}, kAiDashRight, 0},
      {"r above 60, shot on the left: walking without MP", 0, 0, {10, 0, -30}, {0, 0, -1}, 20, {99}, kAiStrafeRight, 0},
      {"r above 60, shot on the right: falls to the left way", 0, 0, {-10, 0, -30}, {0, 0, -1}, 100, {61}, kAiDashLeft, 0},
      {"r 21..60, shot dead ahead: the left way first", 0, 0, {0, 0, -30}, {0, 0, -1}, 100, {21}, kAiDashLeft, 0},
      {"r 21..60, shot on the left: the right way", 0, 0, {10, 0, -30}, {0, 0, -1}, 20, {60}, kAiStrafeRight, 0},
      {"r at most 20: evade straight away", 0, 0, {0, 0, -30}, {0, 0, -1}, 100, {20}, kAiEvade, 0},
      {"a blast: evade, no roll", 4, 81, {0, 0, -30}, {0, 0, -1}, 100, {}, kAiEvade, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place(false);
    a_->SetLevelAndHandicap(c.level, 0, 5, 1, 1);
    a_->Status.Magic = c.magic;
    a_->Status.Momentum = c.momentum;
    a_->Command = kAiStand;
    CShot shot;
    shot.Type = g_ShotTypeTable[c.type];
    shot.Position = a_->Status.Position + c.shotAt;
    auto& q = fightertest::ScriptedRandom();
    q.assign(c.rolls.begin(), c.rolls.end());
    q.push_back(kSentinel);
    a_->EvadeShot(&stage_.stage, &shot);
    EXPECT_EQ(a_->Command, c.command);
    EXPECT_EQ(a_->Status.ActionState, c.state);
    EXPECT_EQ(Unread(), 1u);
    if (c.command == kAiEvade) {
      // The evasion direction must point straight from the shot to A.
      CVector3 away = (a_->Status.Position - shot.Position).Normalized();
      EXPECT_NEAR(a_->EvadeDirection.Dot(&away), 1.0f, 1e-5f);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(AiCommandTest, SidewaysWaysBlockedKeepTheCommand) {
  Place(false);
  a_->SetLevelAndHandicap(0, 0, 5, 1, 1);
  a_->Status.Momentum = CVector3(0, 0, -1);
  a_->Command = kAiStand;
  // Walls at x = -5 and x = 5 block both sideways ways, so the roll of 61 for a sideways move
  // changes nothing.
  stage_.WallX(-5, 50, true);
  stage_.WallX(5, 50, false);
  CShot shot;
  shot.Type = g_ShotTypeTable[0];
  shot.Position = CVector3(0, 0, -30);
  Script({61, kSentinel});
  a_->EvadeShot(&stage_.stage, &shot);
  EXPECT_EQ(a_->Command, kAiStand);
  EXPECT_EQ(Unread(), 1u);
}

// ---- held shots and remote units ----

std::vector<int>& Triggered() {
  // Filled by BroadcastTriggerShot and cleared before each case.
  static std::vector<int> serials;
  return serials;
}

TEST_F(AiCommandTest, HeldShotsFireOnTheirCues) {
  struct Case {
    std::string name;
    uint8_t type;
    bool opening;
    bool opponentClose;
    bool fires;
  } cases[] = {
      {"type 14 with an opening", 14, true, false, true},
      {"type 14 without", 14, false, false, false},
      {"type 24 not approaching", 24, false, false, true},
      {"type 54 with an opponent within 45", 54, false, true, true},
      {"type 54 alone", 54, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place(false, 200.0f);
    if (c.opening) b_->Status.ActionState = 12;
    // A close case puts both shots 30 from B, inside 45; otherwise they sit 300 from B.
    CVector3 at = c.opponentClose ? b_->Status.Position + CVector3(0, 0, 30) : CVector3(0, 0, 100);
    CVector3 dir(0, 0, 1);
    CShot* first = SpawnShot(&at, &dir, 0.0f, c.type, a_, b_, -1);
    CShot* second = SpawnShot(&at, &dir, 0.0f, c.type, a_, b_, -1);
    ASSERT_NE(first, nullptr);
    // Both shots move toward +z, away from B at -z, so they are not approaching.
    first->Step = CVector3(0, 0, 1);  // moving away from B
    second->Step = CVector3(0, 0, 1);
    a_->Status.HeldShots[3] = first;
    a_->Status.HeldShots[5] = second;
    const std::vector<int> both = {first->GetSerial(), second->GetSerial()};
    Triggered().clear();
    CChara* opp[] = {b_};
    EXPECT_EQ(a_->AiTriggerRemoteShots(opp, 1), c.fires);
    if (!c.fires) {
      EXPECT_TRUE(Triggered().empty());
      EXPECT_EQ(a_->Status.HeldShots[3], first);
    } else if (c.type == 54) {
      EXPECT_EQ(Triggered(), std::vector<int>{both[0]}) << "only that shot";
      EXPECT_EQ(a_->Status.HeldShots[3], nullptr) << "it went off and is gone";
      EXPECT_EQ(a_->Status.HeldShots[5], second);
    } else if (c.type == 24) {
      // The first trigger arms a type-24 shot and keeps it held; the second fires it.
      EXPECT_EQ(Triggered(), both);
      EXPECT_EQ(a_->Status.HeldShots[3], first);
      Triggered().clear();
      EXPECT_TRUE(a_->AiTriggerRemoteShots(opp, 1));
      EXPECT_EQ(Triggered(), both);
      EXPECT_EQ(a_->Status.HeldShots[3], nullptr);
      EXPECT_EQ(a_->Status.HeldShots[5], nullptr);
    } else {
      EXPECT_EQ(Triggered(), both);
      EXPECT_EQ(a_->Status.HeldShots[3], nullptr);
      EXPECT_EQ(a_->Status.HeldShots[5], nullptr);
    }
    // Clearing every held-shot pointer keeps TearDown from seeing shots from this case.
    for (CShot*& s : a_->Status.HeldShots) s = nullptr;
    TearDown();
    SetUp();
  }
}

TEST_F(AiCommandTest, RemoteUnitsInFormationAttackOnAnOpening) {
  Place(false, 200.0f);
  RemoteUnit units[3] = {};
  // Units with Order 4 count as in formation, which is two of the three here.
  units[0].Order = 4;
  units[1].Order = 2;
  units[2].Order = 4;
  a_->Status.RemoteUnits = units;
  a_->RemoteUnitCount = 3;
  CChara* opp[] = {b_};
  Script({kSentinel});
  EXPECT_FALSE(a_->AiTriggerRemoteShots(opp, 1)) << "no opening";
  b_->Status.ActionState = 11;
  // Six rolls are scripted: three angles for each of the two units in formation.
  Script({0, 0, 0, 90, 0, 0, kSentinel});
  EXPECT_TRUE(a_->AiTriggerRemoteShots(opp, 1));
  EXPECT_EQ(Unread(), 1u) << "three angles for each of the two units in formation";
  a_->Status.RemoteUnits = nullptr;
  a_->RemoteUnitCount = 0;
}

}  // namespace

// Records the triggers the held-shot cues cause.
int BroadcastTriggerShot(int16_t serial) {
  // Pushes the serial onto the static list that HeldShotsFireOnTheirCues clears before each case,
  // and reports success with 0.
  Triggered().push_back(serial);
  return 0;
}
