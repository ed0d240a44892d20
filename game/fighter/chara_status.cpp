// A fighter's gauges and timers, once per frame: UpdateTimers for a fighter simulated on this
// machine, UpdateStatus for one whose actions are simulated elsewhere (summons, scene
// fighters, every fighter on a network client), and the battle handicaps.
#include <cmath>

#include "engine/app.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_util.h"
#include "game/shell/unity.h"

namespace {

constexpr float kAuraInterval = 0.12f;
constexpr float kPowerUpEffectInterval = 0.25f;
constexpr float kPoseEffectInterval = 0.15f;
constexpr float kFormRetry = 0.1f;
constexpr uint8_t kFormMoveOwner = 2;  // chara-table entry of the timed form's move
constexpr uint8_t kFormMove = 22;
constexpr int16_t kAuraEffect = 0;
constexpr int16_t kFormChangeEffect = 44;
constexpr int16_t kVanishEffect = 159;
constexpr int16_t kPowerUpEffect = 353;  // + level 1..3
constexpr int16_t kChargeSound = 15;
constexpr int16_t kBoostSound = 17;

bool IsGuardingNow(const CChara* c) {
  return c->Status.ActionState == 23 && c->Animation == c->Motion[15];
}

float LifeRatio(const CChara* c) {
  // MaxLife comes from the definition; a zero must not turn the drain into a NaN.
  return c->MaxLife > 0 ? c->Status.Life / float(c->MaxLife) : 0.0f;
}

float RedLifeRate(const CChara* c) { return float(c->MaxLife / 6) * 0.4f; }

}  // namespace

// Slot gauges, unless a special move runs.
static void RefillSlotGauges(CChara* c, float dt) {
  CharaStatus& s = c->Status;
  if (s.ActionState == 13) return;
  float boost = s.Awakened ? 1.8f : 1.0f;
  for (uint8_t i = 0; i < 3; ++i) {
    if (!c->CanUseSlot(i)) continue;
    s.SlotGauge[i] += dt * c->SlotGaugeRate[i] * boost;
    if (s.SlotGauge[i] > 1.0f) s.SlotGauge[i] = 1.0f;
  }
}

static void RegenerateMagic(CChara* c, float dt, float powerUpStep) {
  CharaStatus& s = c->Status;
  float factor = s.Magic <= 30.0f ? 4.0f : 1.0f;
  if (s.PowerUpLevel) factor *= powerUpStep * s.PowerUpLevel + 1.0f;
  s.Magic += dt * s.MagicRegenRate * factor;
  if (s.Magic > 100.0f) s.Magic = 100.0f;
}

static void DrainAwakening(CChara* c, float dt) {
  CharaStatus& s = c->Status;
  s.AwakeningGauge -= dt * (LifeRatio(c) * 4.0f + 6.0f);
  if (s.AwakeningGauge <= 0.0f) {
    s.AwakeningGauge = 0.0f;
    s.Awakened = 0;
  }
  if (s.Awakened) s.Magic = 100.0f;
}

static void HoldHandicaps(CChara* c) {
  CharaStatus& s = c->Status;
  if (s.ActionState == 16) return;
  if (s.AwakeningGainRate < -0.1f) {
    s.AwakeningGauge = 100.0f;
    s.Awakened = 1;
  }
  if (s.AwakeningGainRate <= 0.0f) s.AwakeningGauge = 100.0f;
  if (s.MagicRegenRate == 0.0f) s.Magic = 100.0f;
}

static void CountDownVoice(CChara* c, float dt) {
  CharaStatus& s = c->Status;
  if (s.VoiceTime > 0.0f) {
    s.VoiceTime -= dt;
    if (s.VoiceTime <= 0.0f && s.ActionState != 18) {
      s.FaceTime = 0.0f;
      s.VoiceSound = -1;
      s.VoiceChannel = 255;
      s.FaceTrack[0] = s.FaceTrack[1] = s.FaceTrack[2] = 0;
    }
  }
}

static void CountDownCombo(CChara* c, float dt) {
  CharaStatus& s = c->Status;
  if (!s.ComboCount) return;
  s.ComboTimer -= dt;
  if (s.ComboTimer <= 0.0f && s.ActionState != 14) s.ComboCount = 0;
}

// The power-up runs out once the fighter is free again; while it runs, its effect repeats and
// (on the simulating machine) it costs life.
static void RunPowerUp(CChara* c, float dt, bool costsLife) {
  CharaStatus& s = c->Status;
  if (!s.PowerUpLevel) return;
  s.PowerUpTime -= dt;
  if ((s.PowerUpTime <= 0.0f && c->IsNeutralState()) || s.ActionState == 16) {
    s.PowerUpLevel = 0;
    return;
  }
  s.PowerUpEffectTime += dt;
  if (s.PowerUpEffectTime >= kPowerUpEffectInterval && s.Opacity > 0.2f) {
    uint8_t level = s.PowerUpLevel > 3 ? 3 : s.PowerUpLevel;
    c->SpawnEffect(&s.Position, &s.Rotation, 1, int16_t(kPowerUpEffect + level), 0, 0.0f, 0, 0,
                   kEffectSlotNone, 1);
    s.PowerUpEffectTime = 0.0f;
    if (costsLife && s.Life > 2.0f) c->ApplyDamage(1, 0, nullptr);
  }
}

static void RunRedLife(CChara* c, float dt, bool noLimitRegen) {
  CharaStatus& s = c->Status;
  float rate = RedLifeRate(c);
  if (s.RedLife > s.Life && s.RedLife > 0.0f) {
    s.RedLife -= dt * rate;
    if (s.RedLife < s.Life) s.RedLife = s.Life;
  } else if (noLimitRegen && s.NoLimit) {
    if (s.Life < c->MaxLife) {
      s.Life += dt * rate;
      if (s.Life > c->MaxLife) s.Life = c->MaxLife;
    }
    s.RedLife = s.Life;
  }
}

static void CountDownFlashAndInvincibility(CChara* c, float dt) {
  CharaStatus& s = c->Status;
  if (s.InvincibleTime > 0.0f) s.InvincibleTime -= dt;
  if (s.HudFlashTime > 0.0f) s.HudFlashTime -= dt;
}

static void SpawnAtBody(CChara* c, int16_t effect) {
  if (effect < 0) return;
  CVector3 at = GetHitSpherePoint(c, 1);
  c->SpawnEffect(&at, &c->Status.Rotation, 1, effect, 0, 0.0f, kNoSelector, kNoSelector,
                 kEffectSlotNone, 1);
}

static void EndGuard(CChara* c) {
  CharaStatus& s = c->Status;
  bool wallUp = s.ActionState == 13 && s.MoveHitPhase != 0;
  if (IsGuardingNow(c) || wallUp) return;
  if (s.GuardEffect) {
    if (s.ActionState == 23) {
      // The guard animation ended with the guard still up.
      s.StateTimer = 0.0f;
      if (c->GuardEndEffect >= 0) {
        bool atPoint = s.Guard.Kind == 0;
        c->SpawnEffect(atPoint ? &s.GuardPoint : &s.Position,
                       atPoint ? &s.GuardRotation : &s.Rotation, 1, c->GuardEndEffect, 0, 0.0f,
                       kNoSelector, kNoSelector, kEffectSlotNone, 1);
      }
      s.ActionState = 0;
    }
    c->RemoveEffect(kEffectSlotGuard);
  }
}

static void RelaxGuardSpin(CChara* c, float dt) {
  CharaStatus& s = c->Status;
  if (IsGuardingNow(c) || s.ActionState == 14) return;
  float step = 180.0f * dt;
  if (s.Guard.Spin > step) s.Guard.Spin -= step;
  else if (s.Guard.Spin < -step) s.Guard.Spin += step;
  else s.Guard.Spin = 0.0f;
}

static void HoldNeutralPart(CChara* c) {
  CharaStatus& s = c->Status;
  switch (s.ActionState) {
    case 1: case 5: case 6: case 13: case 14:
      return;
    default:
      break;
  }
  if (s.MoveHeld) return;
  uint8_t part;
  if (s.Awakened && c->AwakenedPart < c->PartCount) part = c->AwakenedPart;
  else part = c->IsTargetNear() ? c->NeutralPart : c->FarPart;
  if (part != s.HeldPart) c->ChangeWeapon(part);
}

static void RunPoseEffect(CChara* c, float dt) {
  CharaStatus& s = c->Status;
  if (s.ActionState != 21) return;
  const uint8_t* m = c->Motion;
  uint8_t a = c->Animation;
  if (a != m[61] && a != m[62] && a != m[63] && a != m[47]) return;
  s.MoveTimer2 += dt;
  if (s.MoveTimer2 >= kPoseEffectInterval) {
    s.MoveTimer2 = 0.0f;
    SpawnAtBody(c, c->PoseEffect);
  }
}

// A timed form (another fighter's definition taken over by a special move) ends by running
// that move again in its "change back" variant, which needs a free fighter.
static void RunTimedForm(CChara* c, float dt) {
  CharaStatus& s = c->Status;
  if (!(s.FormTime > 0.0f)) return;
  s.FormTime -= dt;
  if (s.FormTime > 0.0f) return;
  if (c->IsNeutralState()) {
    s.MoveTimer = s.MoveTimer2 = 0.0f;
    s.MovePhase = 0;
    s.MoveOnce = 0;
    s.MoveHitPhase = 0;
    s.MoveSlotIndex = 2;
    s.MoveHeld = 0;
    s.MoveId = kFormMove;
    s.MoveVariant = 4;
    s.ActionState = 14;
  } else if (s.ActionState == 16) {
    c->SpawnEffect(&s.Position, &s.Rotation, 1, kVanishEffect, 0, 0.0f, kNoSelector, kNoSelector,
                   kEffectSlotNone, 1);
    if (const CCharaData* owner = GetCharaData(kFormMoveOwner)) c->ChangeCharaData(owner, 1, 0);
  } else {
    s.FormTime = kFormRetry;
  }
}

static void RightPitch(CChara* c, float dt) {
  CharaStatus& s = c->Status;
  float& pitch = s.Rotation.x;
  if (pitch == 0.0f) return;
  uint8_t st = s.ActionState;
  if (st == 13 || st == 14 || st == 15 || s.MoveHeld) return;
  if ((st == 11 || st == 12) && (s.ReactionKind == 8 || s.ReactionKind == 9)) return;
  float step = 360.0f * dt;
  if (pitch > 180.0f) {
    pitch += step;
    if (pitch >= 360.0f) pitch = 0.0f;
  } else if (pitch > 0.0f) {
    pitch -= step;
    if (pitch <= 0.0f) pitch = 0.0f;
  } else {
    // A negative pitch (a received or turned angle not yet wrapped) rights upward too
    // instead of running away.
    pitch += step;
    if (pitch >= 0.0f) pitch = 0.0f;
  }
}

static void StopStaleHeldSounds(CChara* c) {
  CharaStatus& s = c->Status;
  if (s.HeldSound == kChargeSound && c->Animation != c->Motion[16] &&
      c->Animation != c->Motion[17]) {
    bool move31 = s.MoveId == 31 && (s.ActionState == 13 || s.ActionState == 14 || s.MoveHeld);
    if (!move31) c->StopLoopSound();
  } else if (s.HeldSound == kBoostSound && c->Animation != c->Motion[7]) {
    c->StopLoopSound();
  }
}

void CChara::UpdateTimers() {
  CharaStatus& s = Status;
  float dt = GetFrameSeconds();
  // 1. Hit-stop freezes everything else.
  s.HudClock = uint16_t(s.HudClock + GetFrameMs());
  if (s.HitStop > 0.0f) {
    s.HitStop -= dt;
    return;
  }
  // 2-3. Chat, face and voice.
  if (s.ChatTime > 0.0f) s.ChatTime -= dt;
  s.FaceTime += dt;
  CountDownVoice(this, dt);
  // 4. Gauges.
  if (s.ActionState != 16) {
    RefillSlotGauges(this, dt);
    RegenerateMagic(this, dt, 0.5f);
  }
  // 5. A stored special charge is lost when it runs out.
  if (s.MoveCharged) {
    s.MoveCharge -= dt;
    if (s.MoveCharge <= 0.0f) s.MoveCharged = 0;
  }
  // 6-7. Combo and re-hit timers.
  CountDownCombo(this, dt);
  for (float& t : s.RehitTimer)
    if (t > 0.0f) t -= dt;
  // 8. Awakening: aura and drain, or the return of an awakened form to its base form.
  if (s.Awakened) {
    s.AuraTimer += dt;
    if (s.AuraTimer >= kAuraInterval && s.Opacity > 0.2f) {
      SpawnEffect(&s.Position, &s.Rotation, 1, kAuraEffect, 0, 0.0f, 0, 0, kEffectSlotNone, 1);
      s.AuraTimer = 0.0f;
    }
    DrainAwakening(this, dt);
  } else if (BaseFormChara < kNoFormChara && IsNeutralState()) {
    // A missing table entry must not spawn the effect again every frame.
    if (const CCharaData* base = GetCharaData(BaseFormChara)) {
      SpawnAtBody(this, kFormChangeEffect);
      ChangeCharaData(base, 1, 0);
    }
  }
  // 9-10. Handicap holds and the power-up.
  HoldHandicaps(this);
  RunPowerUp(this, dt, true);
  // 11. The boost brake keeps sliding, less as its animation runs out.
  if (Animation == Motion[8]) {
    float ratio = AnimationRatio(AnimTime, GetAnimationLength());
    s.FrameMotion += s.Momentum * ((1.3f - ratio) * dt);
  }
  // 12-13.
  UpdateMovingShot();
  RunRedLife(this, dt, true);
  // 14. Guard end and the guard's spin.
  EndGuard(this);
  RelaxGuardSpin(this, dt);
  // 15-16.
  HoldNeutralPart(this);
  RunPoseEffect(this, dt);
  // 17.
  if (s.EventCamera.Time > 0.0f) s.EventCamera.Time -= dt * 0.5f;
  CountDownFlashAndInvincibility(this, dt);
  // 18-19.
  RunTimedForm(this, dt);
  if (s.ActionState != 11 && s.ActionState != 12) {
    if (s.HitCountTimer > 0.0f) s.HitCountTimer -= dt;
    if (s.HitCountTimer <= 0.0f) s.LightHits = s.HeavyHits = 0;
  }
  // 20-22.
  RightPitch(this, dt);
  StopStaleHeldSounds(this);
  UpdateSummons();
}

void CChara::UpdateStatus(int gauges) {
  CharaStatus& s = Status;
  float dt = GetFrameSeconds();
  s.HudClock = uint16_t(s.HudClock + GetFrameMs());
  if (s.HitStop > 0.0f) {
    s.HitStop -= dt;
    return;
  }
  if (s.ChatTime > 0.0f) s.ChatTime -= dt;
  s.FaceTime += dt;
  CountDownVoice(this, dt);
  // The reactions show their pained face whatever the host last sent.
  uint8_t st = s.ActionState;
  if (st == 11 || st == 12 || st == 16) {
    s.FaceTrack[0] = s.FaceTrack[2] = 1;
  } else if (s.FaceTrack[0] == 1 && !(s.VoiceTime > 0.0f)) {
    s.FaceTrack[0] = 0;
  }
  if (gauges && st != 16) {
    RefillSlotGauges(this, dt);
    RegenerateMagic(this, dt, 0.33f);
    const uint8_t* m = Motion;
    if (st == 20 && (Animation == m[16] || Animation == m[17]) && AnimTime >= 0.2f) {
      s.Magic += dt * s.MagicRegenRate * 20.0f;
      if (s.Magic > 100.0f) s.Magic = 100.0f;
    }
    if (Animation == m[7]) s.Magic -= BoostCost * dt;
    else if (Animation == m[9] || Animation == m[64]) s.Magic -= BoostCost * 2.4f * dt;
    else if (Animation == m[15]) s.Magic -= GuardCost * dt;
    if (s.Magic < 0.0f) s.Magic = 0.0f;
    if (s.Awakened) DrainAwakening(this, dt);
    HoldHandicaps(this);
  }
  CountDownCombo(this, dt);
  RunPowerUp(this, dt, false);
  RunRedLife(this, dt, false);
  CountDownFlashAndInvincibility(this, dt);
  UpdateSummons();
}

void CChara::SetBattleHandicap(uint8_t noLimit, uint8_t damageTakenLevel, uint8_t magicRegenLevel,
                               uint8_t awakeningGainLevel) {
  CharaStatus& s = Status;
  static const float kDamageTaken[] = {4.0f, 3.0f, 2.5f, 2.0f, 1.5f, 1.0f, 0.8f, 0.5f};
  static const float kRate[] = {0.5f, 1.0f, 1.5f, 2.0f};
  if (damageTakenLevel < 8) s.DamageTakenRate = kDamageTaken[damageTakenLevel];
  else if (damageTakenLevel == 255) s.DamageTakenRate = 0.0f;
  s.NoLimit = noLimit;
  if (noLimit) {
    s.AwakeningGainRate = 0.0f;
    s.MagicRegenRate = 0.0f;
    s.AwakeningGauge = 100.0f;
    s.Magic = 100.0f;
    return;
  }
  if (magicRegenLevel < 4) s.MagicRegenRate = kRate[magicRegenLevel];
  if (awakeningGainLevel < 4) {
    s.AwakeningGainRate = kRate[awakeningGainLevel];
  } else if (awakeningGainLevel == 4) {
    s.AwakeningGainRate = 0.0f;
    s.AwakeningGauge = 100.0f;
  } else if (awakeningGainLevel == 5) {
    s.AwakeningGainRate = -1.0f;
    s.AwakeningGauge = 100.0f;
    s.Awakened = 1;
  }
}

void CChara::AddAwakening(float amount) {
  CharaStatus& s = Status;
  if (s.Awakened) return;
  s.AwakeningGauge += amount * s.AwakeningGainRate;
  if (s.AwakeningGauge > 100.0f) s.AwakeningGauge = 100.0f;
}
