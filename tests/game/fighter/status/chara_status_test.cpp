/*
 * Checks the fighter's per-frame status rules by setting CharaStatus fields on a fresh fighter,
 * advancing the fixture's fake clock and calling UpdateTimers, or UpdateStatus for the client
 * path, then reading the fields back. Most tests are tables of rows, each with its own fighter
 * from Idle, so rows share only the loaded chara table and the test sounds and effects. Spawned
 * and removed effects are checked through the network echoes the fake senders record, counted by
 * EchoCount, and through the effect instances still alive.
 */
#include <cmath>
#include <cstring>

#include "engine/effect.h"
#include "game/shell/unity.h"
#include "game/fighter/support/fighter_fixture.h"
#include "services/sound.h"

namespace {

using fightertest::Echoes;
using fightertest::FighterTest;

class CharaStatusTest : public FighterTest {
 protected:
  // A fighter standing still: idle animation, neutral, full gauges unless a row says else.
  CChara* Idle() {
    // Fighter index 1, on the field with the sample definition; the fixture owns it and destroys
    // it after the test.
    CChara* c = NewFighter(1);
    // Motion entry 0 serves as the idle animation; other tests swap in other entries to start or
    // end a state.
    c->Animation = c->Motion[0];
    return c;
  }
  // Frames of `ms` until `seconds` have passed.
  static void Run(CChara* c, float seconds, uint32_t ms = 50, bool status = false, int gauges = 1) {
    // The frame count is rounded: 0.05 s at 50 ms is one frame, 0.25 s is five, 1 s is twenty.
    int frames = int(std::lround(seconds * 1000.0f / float(ms)));
    for (int i = 0; i < frames; ++i) {
      Frame(ms);
      // status picks the client path, UpdateStatus with the gauges flag, over UpdateTimers.
      if (status) c->UpdateStatus(gauges);
      else c->UpdateTimers();
    }
  }
  // For SpawnEffect, args[4] holds the effect id in the order the fake sender records it; a
  // negative effect counts every echo with that name.
  static int EchoCount(const char* what, int effect = -1) {
    int n = 0;
    for (const auto& e : Echoes())
      if (e.what == what && (effect < 0 || e.args[4] == effect)) ++n;
    return n;
  }
};

// The rows give the rate: 1 MP a second above 30, four times that at 30 or less, plus 0.5 per
// power-up level (level 3: 2.5 a second, 10 at 30), scaled by MagicRegenRate and stopped at 100,
// so 99.95 gains only 0.05.
TEST_F(CharaStatusTest, MagicRegeneratesFourTimesFasterAtThirtyAndWithPowerUps) {
  struct Row {
    const char* name;
    float magic;
    uint8_t powerUp;
    float regenRate;
    bool status;  // the client's UpdateStatus with gauges instead of UpdateTimers
    float gained;  // over 0.1 s
  } rows[] = {
      {"at 30", 30.0f, 0, 1, false, 0.4f},
      {"at 30.5", 30.5f, 0, 1, false, 0.1f},
      {"power-up 1", 50.0f, 1, 1, false, 0.15f},
      {"power-up 3", 50.0f, 3, 1, false, 0.25f},
      {"power-up 3 at 30", 30.0f, 3, 1, false, 1.0f},
      {"half rate", 50.0f, 0, 0.5f, false, 0.05f},
      {"capped", 99.95f, 0, 1, false, 0.05f},
      {"client, power-up 3", 50.0f, 3, 1, true, 0.199f},
  };
  for (const Row& r : rows) {
    CChara* c = Idle();
    c->Status.Magic = r.magic;
    c->Status.PowerUpLevel = r.powerUp;
    // Enough power-up time left that the level cannot run out during the frame.
    c->Status.PowerUpTime = 10.0f;
    c->Status.MagicRegenRate = r.regenRate;
    // One 100 ms frame, so each gain is a tenth of the per-second rate.
    Frame(100);
    if (r.status) c->UpdateStatus(1);
    else c->UpdateTimers();
    EXPECT_NEAR(c->Status.Magic - r.magic, r.gained, 1e-4) << r.name;
  }
}

// Slot 0 refills at 0.1 a second, 1.8 times that when awakened, and not at all in state 13 or 16.
TEST_F(CharaStatusTest, SlotGaugesRefillFasterAwakenedAndNotDuringAMoveOrDefeat) {
  struct Row {
    const char* name;
    uint8_t state, awakened;
    float gained;  // slot 0 over 1 s at rate 0.1
  } rows[] = {{"neutral", 0, 0, 0.1f}, {"awakened", 0, 1, 0.18f}, {"special move", 13, 0, 0.0f}, {"defeated", 16, 0, 0.0f}};
  for (const Row& r : rows) {
    CChara* c = Idle();
    c->Status.ActionState = r.state;
    c->Status.Awakened = r.awakened;
    // A full awakening gauge keeps the awakened row awakened through the whole second.
    c->Status.AwakeningGauge = 100.0f;
    Run(c, 1.0f);
    EXPECT_NEAR(c->Status.SlotGauge[0], r.gained, 1e-3) << r.name;
  }
}

// The drain runs from 6 a second at no life to 10 at full life, and is 6 when MaxLife is 0; while
// awakened MP goes from 20 to 100 within the second.
TEST_F(CharaStatusTest, AwakeningDrainsByLifeAndShowsItsAura) {
  struct Row {
    const char* name;
    float life;
    int16_t maxLife;
    float drained;  // per second
  } rows[] = {{"full life", 600, 600, 10.0f}, {"no life", 0, 600, 6.0f}, {"no maximum", 50, 0, 6.0f}};
  for (const Row& r : rows) {
    CChara* c = Idle();
    c->MaxLife = r.maxLife;
    c->Status.Life = r.life;
    c->Status.RedLife = r.life;
    c->Status.Awakened = 1;
    c->Status.AwakeningGauge = 50.0f;
    c->Status.Magic = 20.0f;
    // Cleared so only this row's aura spawns, effect 0, are counted.
    Echoes().clear();
    Run(c, 1.0f);
    EXPECT_NEAR(c->Status.AwakeningGauge, 50.0f - r.drained, 1e-3) << r.name;
    EXPECT_EQ(c->Status.Magic, 100.0f) << r.name;
    // 0.12 s apart in 50 ms frames: every third frame.
    EXPECT_EQ(EchoCount("SpawnEffect", 0), 6) << r.name;
  }
  CChara* c = Idle();
  c->Status.Awakened = 1;
  c->Status.AwakeningGauge = 0.2f;
  // One 50 ms frame drains more than the 0.2 left: awakening ends and the gauge stops at 0, not
  // below.
  Run(c, 0.05f);
  EXPECT_EQ(c->Status.Awakened, 0);
  EXPECT_EQ(c->Status.AwakeningGauge, 0.0f);
}

// Each row sets the handicap levels and checks the three rates; 3 s from 60 MP then shows
// regeneration at 1 a second times the rate (60 + 3 × 0.5 = 61.5), and that gain 5 or no limit
// hold the awakening gauge and MP at 100.
TEST_F(CharaStatusTest, HandicapsSetTheRatesAndHoldTheGauges) {
  struct Row {
    const char* name;
    uint8_t noLimit, damage, regen, gain;
    float damageRate, regenRate, gainRate;
    bool awakenedAfter;
    float gaugeAfter, magicAfter;  // after spending 40 MP and 3 s
  } rows[] = {
      {"defaults", 0, 5, 1, 1, 1.0f, 1.0f, 1.0f, false, 0.0f, 63.0f},
      {"damage 0, regen 3", 0, 0, 3, 0, 4.0f, 2.0f, 0.5f, false, 0.0f, 66.0f},
      {"damage 255 is none", 0, 255, 0, 2, 0.0f, 0.5f, 1.5f, false, 0.0f, 61.5f},
      {"unknown levels leave the rates", 0, 9, 7, 9, 1.0f, 1.0f, 1.0f, false, 0.0f, 63.0f},
      {"gain 4: full gauge, not awakened", 0, 6, 1, 4, 0.8f, 1.0f, 0.0f, false, 100.0f, 63.0f},
      {"gain 5: awakened for good", 0, 7, 1, 5, 0.5f, 1.0f, -1.0f, true, 100.0f, 100.0f},
      {"no limit", 1, 5, 3, 5, 1.0f, 0.0f, 0.0f, false, 100.0f, 100.0f},
  };
  for (const Row& r : rows) {
    CChara* c = Idle();
    c->SetBattleHandicap(r.noLimit, r.damage, r.regen, r.gain);
    EXPECT_EQ(c->Status.DamageTakenRate, r.damageRate) << r.name;
    EXPECT_EQ(c->Status.MagicRegenRate, r.regenRate) << r.name;
    EXPECT_EQ(c->Status.AwakeningGainRate, r.gainRate) << r.name;
    c->Status.Magic = 60.0f;
    Run(c, 3.0f);
    EXPECT_EQ(c->Status.Awakened != 0, r.awakenedAfter) << r.name;
    EXPECT_NEAR(c->Status.AwakeningGauge, r.gaugeAfter, 1e-3) << r.name;
    EXPECT_NEAR(c->Status.Magic, r.magicAfter, 1e-3) << r.name;
  }
}

// With the sample's MaxLife of 600, a fifteenth is 40 a second: 0.25 s takes red life from 120 to
// 110, the next to 100, where it stops at Life.
TEST_F(CharaStatusTest, RedLifeFallsToLifeAtAFifteenthOfMaximumPerSecond) {
  CChara* c = Idle();
  c->Status.Life = 100.0f;
  c->Status.RedLife = 120.0f;
  Run(c, 0.25f);
  EXPECT_NEAR(c->Status.RedLife, 110.0f, 1e-3);
  Run(c, 0.25f);
  EXPECT_NEAR(c->Status.RedLife, 100.0f, 1e-3);
  Run(c, 0.25f);
  EXPECT_EQ(c->Status.RedLife, 100.0f);
  EXPECT_EQ(c->Status.Life, 100.0f);
  // Without a limit, life comes back at the same rate.
  c->Status.NoLimit = 1;
  // 0.5 s at 40 a second brings life from 100 to 120, and red life follows it.
  Run(c, 0.5f);
  EXPECT_NEAR(c->Status.Life, 120.0f, 1e-3);
  EXPECT_EQ(c->Status.RedLife, c->Status.Life);
}

TEST_F(CharaStatusTest, PowerUpCostsLifeAboveTwoAndEndsWhenFree) {
  struct Row {
    const char* name;
    float life, damageRate, lifeAfter;  // after 0.5 s
  } rows[] = {{"2.5 life", 2.5f, 1.0f, 1.5f}, {"2 life", 2.0f, 1.0f, 2.0f}, {"rate below 1", 50.0f, 0.8f, 50.0f},
              {"plenty", 50.0f, 1.0f, 48.0f}};
  for (const Row& r : rows) {
    CChara* c = Idle();
    c->Status.Life = r.life;
    c->Status.DamageTakenRate = r.damageRate;
    c->Status.PowerUpLevel = 2;
    c->Status.PowerUpTime = 15.0f;
    Echoes().clear();
    Run(c, 0.5f);
    EXPECT_FLOAT_EQ(c->Status.Life, r.lifeAfter) << r.name;
    EXPECT_EQ(EchoCount("SpawnEffect", 355), 2) << r.name;
  }
  CChara* c = Idle();
  c->Status.PowerUpLevel = 1;
  // The time runs out in the first frame, but state 6 keeps the level until the fighter is free.
  c->Status.PowerUpTime = 0.05f;
  c->Status.ActionState = 6;
  Run(c, 0.2f);
  EXPECT_EQ(c->Status.PowerUpLevel, 1);  // still busy
  c->Status.ActionState = 0;
  Run(c, 0.05f);
  EXPECT_EQ(c->Status.PowerUpLevel, 0);
}

// Running out while busy rearms FormTime at 0.1 s instead of ending the form; once free, the
// fighter starts move 22 variant 4 from slot 2 in state 14, and the earlier move's phase and timer
// are reset.
TEST_F(CharaStatusTest, TimedFormIsRetriedEveryTenthOfASecondUntilTheFighterIsFree) {
  CChara* c = Idle();
  c->Status.FormTime = 0.01f;
  c->Status.ActionState = 6;
  Run(c, 0.05f);
  EXPECT_NEAR(c->Status.FormTime, 0.1f, 1e-6);
  Run(c, 0.1f);
  EXPECT_NEAR(c->Status.FormTime, 0.1f, 1e-6);  // ran out again while busy
  c->Status.ActionState = 0;
  // Stale move fields, so the test can see them reset.
  c->Status.MovePhase = 3;
  c->Status.MoveTimer = 2.0f;
  Run(c, 0.1f);
  EXPECT_EQ(c->Status.ActionState, 14);
  EXPECT_EQ(c->Status.MoveId, 22);
  EXPECT_EQ(c->Status.MoveVariant, 4);
  EXPECT_EQ(c->Status.MoveSlotIndex, 2);
  EXPECT_EQ(c->Status.MovePhase, 0);
  EXPECT_EQ(c->Status.MoveTimer, 0.0f);

  // Defeated: the vanish effect, once.
  CChara* d = Idle();
  d->Status.FormTime = 0.01f;
  d->Status.ActionState = 16;
  Echoes().clear();
  Run(d, 0.5f);
  EXPECT_EQ(EchoCount("SpawnEffect", 159), 1);
  EXPECT_EQ(d->Status.ActionState, 16);
}

TEST_F(CharaStatusTest, AnAwakenedFormReturnsToItsBaseFormOnceFree) {
  CChara* c = Idle();
  // Entry 1 of the three-entry chara table is the form named Form.
  c->BaseFormChara = 1;
  c->Status.ActionState = 6;
  Run(c, 0.1f);
  EXPECT_STREQ(c->Name, "Sample");  // busy: not yet
  c->Status.ActionState = 0;
  Run(c, 0.2f);
  EXPECT_STREQ(c->Name, "Form");
  EXPECT_EQ(c->MaxLife, 600);  // the fighter keeps its maximum life
  EXPECT_EQ(EchoCount("SpawnEffect", 44), 1);

  // A timed form that runs out while defeated gives the fighter entry 2, the move's owner.
  CChara* d = Idle();
  d->Status.FormTime = 0.01f;
  d->Status.ActionState = 16;
  // Starts as entry 1's data, so a name of Sample afterwards shows that entry 2 was loaded.
  static_cast<CCharaData&>(*d) = *GetCharaData(1);
  Run(d, 0.05f);
  EXPECT_STREQ(d->Name, "Sample");
}

TEST_F(CharaStatusTest, AFormReturnToAMissingTableEntrySpawnsNothing) {
  CChara* c = Idle();
  c->BaseFormChara = 5;  // the table has three entries
  Echoes().clear();
  Run(c, 0.2f);
  EXPECT_EQ(EchoCount("SpawnEffect", 44), 0);
  EXPECT_EQ(LiveEffects(44), 0);
}

TEST_F(CharaStatusTest, HitStopFreezesEverythingButItselfAndTheHudClock) {
  CChara* c = Idle();
  CharaStatus& s = c->Status;
  s.HitStop = 0.1f;
  s.ChatTime = 1.0f;
  s.VoiceTime = 1.0f;
  s.Magic = 20.0f;
  s.ComboCount = 3;
  s.ComboTimer = 0.5f;
  s.RedLife = 700.0f;
  s.InvincibleTime = 1.0f;
  s.FormTime = 0.5f;
  s.Rotation.x = 30.0f;
  s.Awakened = 1;
  s.AwakeningGauge = 50.0f;
  s.RehitTimer[3] = 0.2f;
  CharaStatus before;
  // Copied byte for byte so memcmp can show that a frame of hit-stop changed nothing but HitStop
  // and HudClock.
  std::memcpy(static_cast<void*>(&before), &s, sizeof s);
  Frame(50);
  c->UpdateTimers();
  EXPECT_NEAR(s.HitStop, 0.05f, 1e-6);
  // The uint16_t cast keeps the comparison right if the clock wraps.
  EXPECT_EQ(s.HudClock, uint16_t(before.HudClock + 50));
  s.HitStop = before.HitStop;
  s.HudClock = before.HudClock;
  EXPECT_EQ(std::memcmp(&before, &s, sizeof s), 0);
  for (int i = 0; i < 3; ++i) {
    Frame(50);
    c->UpdateTimers();  // the hit-stop runs out, then the rest runs again
  }
  // With the hit-stop over, chat time and MP move again.
  EXPECT_LT(s.ChatTime, 1.0f);
  EXPECT_GT(s.Magic, 20.0f);
}

TEST_F(CharaStatusTest, GuardEndsWhenItsAnimationEndsAndTheSpinRelaxes) {
  CChara* c = Idle();
  c->GuardEndEffect = 100;
  c->Status.ActionState = 23;
  c->Status.Guard.Kind = 0;
  c->Status.Guard.Spin = 30.0f;
  c->Status.GuardPoint = CVector3(4, 5, 6);
  // Guard effect 14 in the guard slot, so ending the guard has an effect to remove.
  ASSERT_TRUE(c->SpawnEffect(&c->Status.GuardPoint, nullptr, 0, 14, 1, 0.0f, 3, 3, kEffectSlotGuard, 0));
  // Motion entry 15 stands as the guard animation; while it plays the guard holds.
  c->Animation = c->Motion[15];
  Run(c, 0.05f);
  EXPECT_EQ(c->Status.ActionState, 23);  // still in its guard animation
  EXPECT_NE(c->Status.GuardEffect, nullptr);
  EXPECT_EQ(c->Status.Guard.Spin, 30.0f);
  c->Animation = c->Motion[0];
  Echoes().clear();
  // Back on the idle entry the guard ends: effect 14 is removed with one RemoveEffect echo,
  // GuardEndEffect 100 is spawned at GuardPoint, and the spin relaxes 9 in one 50 ms frame, from
  // 30 to 21.
  Run(c, 0.05f);
  EXPECT_EQ(c->Status.ActionState, 0);
  EXPECT_EQ(c->Status.GuardEffect, nullptr);
  EXPECT_EQ(LiveEffects(14), 0);
  ASSERT_EQ(EchoCount("SpawnEffect", 100), 1);
  for (const auto& e : Echoes())
    if (e.what == "SpawnEffect") { EXPECT_FLOAT_EQ(e.position.y, 5.0f); }  // kind 0: at the guard point
  EXPECT_EQ(EchoCount("RemoveEffect"), 1);
  EXPECT_NEAR(c->Status.Guard.Spin, 21.0f, 1e-4);  // 180 degrees per second
}

// At 360 a second a 50 ms frame turns 18 degrees: 300 goes to 318, 350 passes 360 and lands on 0,
// 10 and 3 reach 0 without overshooting, and -30 goes to -12; state 13, and state 11 with reaction
// 8, leave the pitch alone.
TEST_F(CharaStatusTest, PitchRightsItselfTheShortWayOutsideMovesAndReactions) {
  struct Row {
    const char* name;
    float pitch;
    uint8_t state, reaction;
    float after;  // after 0.05 s at 360 per second
  } rows[] = {{"above 180 goes up", 300, 0, 0, 318}, {"and stops at 360", 350, 0, 0, 0}, {"below goes down", 10, 0, 0, 0}, {"reaches 0", 3, 0, 0, 0},
              {"negative comes up", -30, 0, 0, -12}, {"in a move", 30, 13, 0, 30},
              {"flying reaction", 30, 11, 8, 30}, {"other reaction", 30, 11, 4, 12}};
  for (const Row& r : rows) {
    CChara* c = Idle();
    c->Status.Rotation.x = r.pitch;
    c->Status.ActionState = r.state;
    c->Status.ReactionKind = r.reaction;
    Run(c, 0.05f);
    EXPECT_NEAR(c->Status.Rotation.x, r.after, 1e-3) << r.name;
  }
}

TEST_F(CharaStatusTest, HeldLoopsStopWithTheirAnimation) {
  CChara* c = Idle();
  // Loop flag set, so the sound is held and its channel kept in HeldSoundChannel; the test needs a
  // real channel, not 255.
  c->PlaySound(17, nullptr, 0, 1);
  uint8_t voice = c->Status.HeldSoundChannel;
  ASSERT_NE(voice, 255);
  // Entry 7 keeps the loop; going back to entry 0 stops it and frees its voice.
  c->Animation = c->Motion[7];
  Run(c, 0.05f);
  EXPECT_EQ(c->Status.HeldSound, 17);
  c->Animation = c->Motion[0];
  Run(c, 0.05f);
  EXPECT_EQ(c->Status.HeldSound, -1);
  EXPECT_FALSE(IsSoundVoicePlaying(17, voice));

  // The charge loop stays while move 31 runs.
  c->PlaySound(15, nullptr, 0, 1);
  c->Status.MoveId = 31;
  c->Status.ActionState = 13;
  Run(c, 0.05f);
  EXPECT_EQ(c->Status.HeldSound, 15);
  // Any other move ends the charge loop.
  c->Status.MoveId = 30;
  Run(c, 0.05f);
  EXPECT_EQ(c->Status.HeldSound, -1);
}

// Boost drains 12 a second, dash 28.8, guard 5, and charging at AnimTime 0.3 refills 20 a second,
// while at AnimTime 0 it does neither; every row also gains 0.5 from regeneration over 0.5 s.
TEST_F(CharaStatusTest, ClientStatusDrainsByAnimationAndShowsThePainedFace) {
  struct Row {
    const char* name;
    uint8_t entry, state;
    float animTime, magicAfter;  // from 50 over 0.5 s; regeneration adds 0.5
  } rows[] = {{"boost", 7, 0, 0.0f, 50.5f - 6.0f}, {"dash", 9, 3, 0.0f, 50.5f - 14.4f}, {"guard", 15, 23, 0.0f, 50.5f - 2.5f},
              {"charging", 16, 20, 0.3f, 50.5f + 10.0f}, {"charge start", 16, 20, 0.0f, 50.5f}};
  for (const Row& r : rows) {
    CChara* c = Idle();
    c->Status.Magic = 50.0f;
    c->Status.ActionState = r.state;
    c->Animation = c->Motion[r.entry];
    c->AnimTime = r.animTime;
    Run(c, 0.5f, 50, true, 1);
    EXPECT_NEAR(c->Status.Magic, r.magicAfter, 1e-3) << r.name;
  }
  CChara* c = Idle();
  c->Status.Magic = 50.0f;
  // Gauges flag off: MP stays put, while state 11 still sets face tracks 0 and 2 to the pained
  // face and state 0 clears them.
  c->Status.ActionState = 11;
  Run(c, 0.5f, 50, true, 0);
  EXPECT_EQ(c->Status.Magic, 50.0f);  // without the gauges flag
  EXPECT_EQ(c->Status.FaceTrack[0], 1);
  EXPECT_EQ(c->Status.FaceTrack[2], 1);
  c->Status.ActionState = 0;
  Run(c, 0.05f, 50, true, 0);
  EXPECT_EQ(c->Status.FaceTrack[0], 0);
}

}  // namespace
