// End to end: the sample fighter's slot 0, started from the pad by a human player with a full
// gauge, runs a scripted move through the state machine and the framework's tick, and the
// fighter comes back neutral with everything the move put up taken down.
#include "services/input.h"
#include "moveslot_support.h"

using namespace specialtest;

namespace {

constexpr uint16_t kAttack = 0x80, kSpecial = 0x100;

// Darkens the screen, holds the event camera behind the fighter, fills effect slots 5-7 and a
// looping sound on its first frame, and ends after 0.5 s.
int ScriptedSlotMove(CChara* c, int id) {
  if (id != 0) return 1;
  CharaStatus& s = c->Status;
  c->FadeInDarkening();
  const CVector3 offset(0, 2, 8);
  c->SetEventCamera(&offset, 10.0f, 0.0f, 0.5f, 0);
  if (!s.MoveOnce) {
    for (uint8_t slot = 5; slot <= 7; ++slot)
      c->SpawnEffect(&s.Position, &s.Rotation, 0, 100, 1, 0.0f, 0, 0, slot, 1);
    c->PlaySound(20, &s.Position, 1, 1);
    s.MoveOnce = 1;
  }
  s.MoveTimer += GetFrameSeconds();
  return s.MoveTimer >= 0.5f ? 1 : 0;
}

class SpecialEndToEnd : public SpecialTest {
 protected:
  void TearDown() override {
    if (player_) {
      player_->Destroy();
      delete player_;
    }
    SpecialTest::TearDown();
  }
  void Run(uint16_t bits) {
    input_.pressed = bits & ~input_.held;
    input_.released = input_.held & ~bits;
    input_.held = bits;
    input_.notHeld = uint16_t(~bits);
    Frame();
    player_->ControlFromPad(&input_, &rig_, list_, 1);
  }
  CPlayerChara* player_ = nullptr;
  CChara* list_[1] = {};
  PlayerInput input_{};
  CameraRig rig_{};
};

}  // namespace

TEST_F(SpecialEndToEnd, SampleSlotZeroRunsAndCleansUp) {
  ASSERT_EQ(SampleDefinition()->NormalSlot[0].MoveId, 0) << "the sample fighter's slot 0 names move 0";
  ASSERT_EQ(SampleDefinition()->NormalSlot[0].ChargeKind, 0);
  player_ = new CPlayerChara;
  static_cast<CCharaData&>(*player_) = *SampleDefinition();
  player_->ResetForBattle(1u, 0, 0);
  player_->SetOnField(1);
  player_->CreateAnimInstances();
  player_->ChangeAnimation(player_->Motion[0], 1, 1);
  list_[0] = player_;
  input_.stickAngle = -1;
  for (float& t : input_.sincePress) t = 10;
  Script() = ScriptedSlotMove;
  CharaStatus& s = player_->Status;
  s.SlotGauge[0] = 1.0f;

  Run(0);
  Run(kSpecial | kAttack);
  ASSERT_EQ(s.ActionState, 13);
  EXPECT_EQ(s.MoveId, 0);
  EXPECT_EQ(s.SlotGauge[0], 0.0f);
  EXPECT_EQ(player_->GetBattleStats()->SlotUses[0], 1u);
  fightertest::Echoes().clear();

  int frames = 0;
  bool sawRunning = false;
  while (s.ActionState == 13 && frames < 100) {
    Run(kSpecial);
    ++frames;
    if (s.ActionState != 13) break;
    // While it runs: the gauge stays empty, and what the move shows is up.
    EXPECT_EQ(s.SlotGauge[0], 0.0f);
    EXPECT_GT(s.EventCamera.DarkenAlpha, 0);
    EXPECT_EQ(player_->GetEventCamera(), &s.EventCamera);
    for (int k = 0; k < 3; ++k) EXPECT_NE(s.MoveEffect[k], nullptr);
    EXPECT_NE(s.HeldSound, -1);
    sawRunning = true;
  }
  EXPECT_TRUE(sawRunning);
  // 0.5 s of 17 ms frames: the 30th tick ends it.
  EXPECT_EQ(frames, 30);

  EXPECT_EQ(s.ActionState, 0);
  EXPECT_TRUE(player_->IsNeutralState());
  for (CEffectInstance* e : s.MoveEffect) EXPECT_EQ(e, nullptr);
  EXPECT_EQ(LiveEffects(100), 0);
  EXPECT_EQ(s.HeldSound, -1);
  EXPECT_EQ(s.HeldSoundChannel, 255);
  EXPECT_EQ(EchoCount("StopLoopSound"), 1);
  for (int slot = 5; slot <= 7; ++slot) EXPECT_EQ(EchoCount("RemoveEffect", slot), 1) << slot;
  EXPECT_EQ(s.EventCamera.DarkenAlpha, 0);
  EXPECT_EQ(s.EventCamera.Active, 0);
  EXPECT_EQ(player_->GetEventCamera(), nullptr);
  EXPECT_EQ(player_->GetBattleStats()->SlotUses[0], 1u);

  // Back in neutral the gauge fills again at the slot's rate, from the frame the move ended.
  const float step = player_->SlotGaugeRate[0] * 0.017f;
  EXPECT_NEAR(s.SlotGauge[0], step, 1e-5f);
  Run(0);
  EXPECT_NEAR(s.SlotGauge[0], 2 * step, 1e-5f);
}
