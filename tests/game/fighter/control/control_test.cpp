// Input scripts through the human control: each script is a short run of input records, and
// the state, animation and queue after it are checked.
#include <cstring>
#include <functional>
#include <vector>

#include "../action/action_support.h"
#include "game/battle/shot.h"
#include "services/input.h"

namespace {

using actiontest::ActionTest;

constexpr uint16_t kUp = 0x1, kShot = 0x10, kGuard = 0x20, kDash = 0x40, kAttack = 0x80,
                   kSpecial = 0x100, kLock = 0x200;
constexpr float kDt = 0.017f;

// An input record advanced the way the input module advances it each update.
struct Pad {
  PlayerInput r{};
  // Nothing pressed for a long while before the script starts.
  Pad() {
    r.stickAngle = -1;
    for (float& t : r.sincePress) t = 10;
  }
  PlayerInput* Next(uint16_t bits, float stick = -1) {
    const uint16_t prevHeld = r.held, prevPressed = r.pressed;
    r.pressed = bits & ~prevHeld;
    r.held = bits;
    r.released = prevHeld & ~bits;
    r.notHeld = uint16_t(~bits);
    for (int k = 0; k < 16; ++k) {
      const uint16_t bit = uint16_t(1u << k);
      r.sincePress[k] = (prevPressed & bit) ? 0.0f : r.sincePress[k] + kDt;
      if (bits & bit) {
        r.heldTime[k] += kDt;
        r.sinceRelease[k] = 0;
      } else {
        r.sinceRelease[k] += kDt;
        r.heldTime[k] = 0;
      }
    }
    r.stickAngle = stick;
    return &r;
  }
};

class ControlTest : public ActionTest {
 public:
  // A player fighter on the sample definition, idle at the origin facing -z.
  CPlayerChara* Player() {
    auto* p = new CPlayerChara;
    static_cast<CCharaData&>(*p) = *SampleDefinition();
    p->ResetForBattle(1u, 0, 0);
    p->SetOnField(1);
    p->CreateAnimInstances();
    p->ChangeAnimation(p->Motion[0], 1, 1);
    players_.push_back(p);
    return p;
  }
  void TearDown() override {
    for (CPlayerChara* p : players_) {
      p->Destroy();
      delete p;
    }
    players_.clear();
    ActionTest::TearDown();
  }
  // One battle frame of the human control.
  void Run(CPlayerChara* p, const PlayerInput* in, CChara** list = nullptr, uint8_t count = 0) {
    Frame();
    p->ControlFromPad(in, &rig_, list ? list : all_, list ? count : allCount_);
    p->Status.Position += p->Status.FrameMotion;
    p->Status.FrameMotion = CVector3();
  }
  // Holds `bits` for `seconds` (the first frame presses them).
  void Hold(CPlayerChara* p, Pad& pad, uint16_t bits, float seconds, float stick = -1) {
    for (float t = 0; t < seconds - 1e-4f; t += kDt) Run(p, pad.Next(bits, stick));
  }
  std::vector<CPlayerChara*> players_;
  CameraRig rig_{};
  CChara* all_[4] = {};
  uint8_t allCount_ = 0;
};

bool IsMotion(CChara* c, uint8_t entry) { return c->Animation == c->Motion[entry]; }

TEST_F(ControlTest, AttackButtonScripts) {
  struct Row {
    const char* name;
    std::function<void(ControlTest*, CPlayerChara*, Pad&)> script;
    uint8_t state;
    int attack;   // AttackIndex expected with state 6, -1 unchecked
    int entry;    // Motion entry expected, -1 unchecked
  };
  Row rows[] = {
      {"a press alone does not attack",
       [](ControlTest* t, CPlayerChara* p, Pad& pad) { t->Hold(p, pad, kAttack, kDt); }, 0, -1, -1},
      {"a held tap under 0.4 s stands",
       [](ControlTest* t, CPlayerChara* p, Pad& pad) { t->Hold(p, pad, kAttack, 0.3f); }, 0, -1, 0},
      {"the tap attacks on release",
       [](ControlTest* t, CPlayerChara* p, Pad& pad) {
         t->Hold(p, pad, kAttack, 0.3f);
         t->Run(p, pad.Next(0));
       },
       6, 0, -1},
      {"from 0.4 s the charge pose",
       [](ControlTest* t, CPlayerChara* p, Pad& pad) { t->Hold(p, pad, kAttack, 0.6f); }, 21, -1, 61},
      {"released in the pose: pose recovery",
       [](ControlTest* t, CPlayerChara* p, Pad& pad) {
         t->Hold(p, pad, kAttack, 0.6f);
         t->Run(p, pad.Next(0));
       },
       22, -1, -1},
      {"up held 0.4 s and attack held 1 s: special attack 11",
       [](ControlTest* t, CPlayerChara* p, Pad& pad) {
         t->Hold(p, pad, kUp, 0.41f);
         t->Hold(p, pad, kUp | kAttack, 1.05f);
       },
       6, 11, -1},
      {"attack held 1 s alone: special attack 10",
       [](ControlTest* t, CPlayerChara* p, Pad& pad) { t->Hold(p, pad, kAttack, 1.05f); }, 6, 10, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CPlayerChara* p = Player();
    p->Status.Magic = 100;
    Pad pad;
    Run(p, pad.Next(0));
    row.script(this, p, pad);
    EXPECT_EQ(p->Status.ActionState, row.state);
    if (row.attack >= 0) {
      EXPECT_EQ(p->Status.AttackIndex, row.attack);
    }
    if (row.entry >= 0) {
      EXPECT_TRUE(IsMotion(p, uint8_t(row.entry)));
    }
  }
}

TEST_F(ControlTest, DoublePressOfDash) {
  for (float gap : {0.24f, 0.25f}) {
    SCOPED_TRACE(gap);
    CPlayerChara* p = Player();
    p->Status.Magic = 100;
    Pad pad;
    Run(p, pad.Next(0));
    Run(p, pad.Next(kDash, 0));
    Run(p, pad.Next(0, 0));
    PlayerInput* second = pad.Next(kDash, 0);
    second->sincePress[6] = gap;
    Run(p, second);
    EXPECT_EQ(p->Status.ActionState, gap <= 0.24f ? 3 : 0);
  }
}

TEST_F(ControlTest, StepThenQueuedStepWithTheTargetNear) {
  CPlayerChara* p = Player();
  CChara* o = Opponent(p, 20, true);
  all_[0] = p;
  all_[1] = o;
  allCount_ = 2;
  Pad pad;
  Run(p, pad.Next(0));
  p->NearOpponent = o;  // the stand-in near-opponent choice keeps whatever is set
  Run(p, pad.Next(kDash, 90));
  EXPECT_EQ(p->Status.ActionState, 2);
  EXPECT_EQ(p->Status.NextAction, 0);
  Run(p, pad.Next(0, 90));
  Run(p, pad.Next(kDash, 90));
  EXPECT_EQ(p->Status.ActionState, 2);
  EXPECT_EQ(p->Status.NextAction, 2);
  EXPECT_EQ(p->Status.ActionAngle, 90);
}

TEST_F(ControlTest, HitStopIgnoresAllInput) {
  CPlayerChara* p = Player();
  p->Status.HitStop = 0.1f;
  p->Status.ActionState = 6;  // busy: a press would otherwise queue
  Pad pad;
  Run(p, pad.Next(kAttack | kShot));
  EXPECT_EQ(p->Status.NextAction, 0);
  EXPECT_EQ(p->Status.ActionState, 6);
  EXPECT_NEAR(p->Status.HitStop, 0.1f - kDt, 1e-5f);
}

TEST_F(ControlTest, MashingAKnockDownGetsUpAfterTwentyFrames) {
  CPlayerChara* p = Player();
  const CVector3 back(0, 0, 1);
  // A real knock-down of the sample fighter: hit type 10 with knock 60 (StateTimer 60).
  ASSERT_EQ(p->StartHitReaction(0, 60.0f, &back, 10, nullptr, 0), 1);
  ASSERT_EQ(p->Status.ActionState, 12);
  ASSERT_FLOAT_EQ(p->Status.StateTimer, 60.0f);
  ASSERT_TRUE(IsMotion(p, 34));
  Pad pad;
  // A press every frame: pressed on one update, released on the next, so alternate buttons.
  for (int frame = 1; frame <= 20; ++frame) {
    Run(p, pad.Next(frame % 2 ? kShot : kGuard));
    if (frame == 1) {
      EXPECT_NEAR(p->Status.StateTimer, 57.0f - kDt, 1e-4f);
    }
    if (frame < 20) {
      ASSERT_TRUE(IsMotion(p, 34)) << "still down at frame " << frame;
    }
  }
  EXPECT_TRUE(IsMotion(p, 38)) << "the get-up starts on the 20th press";
  EXPECT_EQ(p->Status.ActionState, 12);
  // Once the get-up has played the fighter is back in neutral.
  for (int frame = 0; frame < 300 && p->Status.ActionState == 12; ++frame) Run(p, pad.Next(0));
  EXPECT_EQ(p->Status.ActionState, 0);
}

// Button 5 held with button 4 pressed releases held shots: type 14 one at a time, or all
// from the first with a double press; type 54 fires its follow-up and ends.
TEST_F(ControlTest, HeldShotsAreTriggered) {
  auto held = [](uint8_t type) {
    auto* shot = new CShot;
    shot->GetTypeEntry()->Id = type;
    return shot;
  };
  auto released = [](CShot* shot) { return shot->GetTypeEntry()->Lifetime == 4.0f && shot->GetRadius() == 1.0f; };
  PlayerInput in{};
  in.stickAngle = -1;
  in.held = kSpecial | kAttack;
  in.pressed = kAttack;
  for (float gap : {0.5f, 0.17f}) {
    SCOPED_TRACE(gap);
    CPlayerChara* p = Player();
    CShot* a = held(14);
    CShot* b = held(14);
    p->Status.HeldShots[2] = a;
    p->Status.HeldShots[5] = b;
    in.sincePress[7] = gap;
    EXPECT_EQ(p->PadTriggerRemoteShots(&in), 1);
    EXPECT_EQ(p->Status.HeldShots[2], nullptr);
    EXPECT_TRUE(released(a));
    const bool both = gap <= 0.17f;
    EXPECT_EQ(p->Status.HeldShots[5], both ? nullptr : b);
    EXPECT_EQ(released(b), both);
    p->Status.HeldShots[5] = nullptr;
    delete a;
    delete b;
  }
  CPlayerChara* p = Player();
  p->Status.HeldShots[0] = held(54);
  actiontest::Shots().clear();
  EXPECT_EQ(p->PadTriggerRemoteShots(&in), 1);
  EXPECT_EQ(p->Status.HeldShots[0], nullptr);
  ASSERT_EQ(actiontest::Shots().size(), 1u);
  EXPECT_EQ(actiontest::Shots()[0].type, 98);
  // Without button 5 nothing is released.
  CShot* c = held(14);
  p->Status.HeldShots[0] = c;
  in.held = kAttack;
  EXPECT_EQ(p->PadTriggerRemoteShots(&in), 0);
  EXPECT_EQ(p->Status.HeldShots[0], c);
  p->Status.HeldShots[0] = nullptr;
  delete c;
}

// With a special held, a guard press stores the charge of a charge-kind-4 slot once it has
// charged for 1 s, and not before.
TEST_F(ControlTest, GuardPressStoresAFullKindFourCharge) {
  for (float charge : {0.9f, 1.0f}) {
    SCOPED_TRACE(charge);
    CPlayerChara* p = Player();
    p->NormalSlot[0].MoveId = 9;
    p->NormalSlot[0].ChargeKind = 4;
    p->Status.MoveHeld = 1;
    p->Status.MoveSlotIndex = 0;
    p->Status.PrevMoveSlot = 0;
    p->Status.MoveChargeTime = charge;
    Pad pad;
    Run(p, pad.Next(kSpecial));
    Run(p, pad.Next(kSpecial | kGuard));
    const bool stored = charge >= 1.0f;
    EXPECT_EQ(p->Status.MoveCharged, stored ? 1 : 0);
    EXPECT_EQ(p->Status.MoveHeld, stored ? 0 : 1);
  }
}

TEST_F(ControlTest, LockOnSkipsDefeatedAndALongHoldReleases) {
  CPlayerChara* p = Player();
  CChara* a = Fighter(1, 1);
  CChara* b = Fighter(2, 1);
  CChara* c = Fighter(3, 1);
  all_[0] = p;
  all_[1] = a;
  all_[2] = b;
  all_[3] = c;
  allCount_ = 4;
  b->Status.ActionState = 16;
  Pad pad;
  Run(p, pad.Next(0));
  p->NearOpponent = a;
  Run(p, pad.Next(kLock));
  EXPECT_EQ(p->Target, a);
  Run(p, pad.Next(0));
  Run(p, pad.Next(kLock));
  EXPECT_EQ(p->Target, c) << "the defeated fighter between is skipped";
  rig_.Eye = CVector3(0, 5, 10);
  rig_.Direction = CVector3(0, 0, -2);
  Hold(p, pad, kLock, 1.02f);
  EXPECT_EQ(p->Target, nullptr);
  EXPECT_NEAR(rig_.LookAt.z, -10.0f, 1e-4f);
  EXPECT_EQ(rig_.Angles.x, 0.0f);
}

TEST_F(ControlTest, ViewedFighterWrapsWhileDefeated) {
  CPlayerChara* p = Player();
  p->Status.ActionState = 16;
  p->Status.ViewIndex = 0;
  PlayerInput in{};
  in.stickAngle = -1;
  in.held = 0x400;  // descend
  p->UpdateLockOn(&in, &rig_, nullptr, 0, 0);
  EXPECT_EQ(p->Status.ViewIndex, 3);
  in.held = 0x800;  // rise
  p->Status.ViewIndex = 2;
  p->UpdateLockOn(&in, &rig_, nullptr, 0, 0);
  EXPECT_EQ(p->Status.ViewIndex, 0);
}

}  // namespace
