// Damage and hit reactions: every hit on a fighter (melee, shot, a move's direct hit) comes in
// through StartHitReaction on the victim, which picks the reaction, counts the hits, applies the
// damage and credits the attacker's combo. UpdateHitReaction runs the reaction frame by frame;
// StartBurst breaks out of one for a price.
#include <cmath>

#include "engine/app.h"
#include "engine/effect.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_action.h"
#include "game/fighter/chara_util.h"
#include "game/shell/unity.h"

using namespace chara_action;

namespace {

// Damage amounts are 16-bit and every multiplication truncates toward zero. Out-of-range
// values saturate instead of wrapping (a huge damage times a rate must not turn into a heal).
int16_t Trunc16(float v) {
  if (!(v == v)) return 0;
  if (v >= 32767.0f) return 32767;
  if (v <= -32768.0f) return -32768;
  return int16_t(v);
}

void Restart(CChara* c, uint8_t entry) { c->ChangeAnimation(c->Motion[entry], 0, 1); }

bool Plays(const CChara* c, uint8_t entry) { return c->Animation == c->Motion[entry]; }

// Knock slide of the light and heavy reactions: along the momentum, slowing by 10 a second.
void Slide(CChara* c, float dt) {
  CharaStatus& s = c->Status;
  s.FrameMotion = s.Momentum * (s.KnockSpeed * dt);
  s.KnockSpeed -= 10.0f * dt;
  if (s.KnockSpeed < 0.0f) s.KnockSpeed = 0.0f;
}

// The freeze shards sit on hit spheres 3-6; a figure with fewer spheres gets fewer shards.
void FreezeEffects(CChara* c) {
  CharaStatus& s = c->Status;
  if (!c->IsAnimationNearEnd(0.3f)) return;
  if (!s.MoveEffect[0]) {
    for (uint8_t k = 0; k < 4; ++k) {
      uint8_t sphere = uint8_t(3 + k);
      if (sphere >= c->HitSphereCount || !c->HitSpherePositions) continue;
      CVector3 rot(s.Rotation.x + (k >= 2 ? 90.0f : 0.0f), s.Rotation.y + 90.0f, s.Rotation.z);
      c->SpawnEffect(&c->HitSpherePositions[sphere], &rot, 0, 86, 0, 0.0f, kNoSelector, kNoSelector,
                     uint8_t(kEffectSlotMove + k), 1);
    }
    return;
  }
  if (!s.MoveEffect[0]->IsFinished()) return;
  for (uint8_t k = 0; k < 4; ++k) {
    uint8_t sphere = uint8_t(3 + k);
    if (sphere >= c->HitSphereCount || !c->HitSpherePositions || !s.MoveEffect[k]) continue;
    CVector3 rot = *s.MoveEffect[k]->GetDirection();
    c->SpawnEffect(&c->HitSpherePositions[sphere], &rot, 0, 87, 0, 0.0f, kNoSelector, kNoSelector,
                   uint8_t(kEffectSlotMove + k), 1);
  }
}

}  // namespace

int CChara::StartHitReaction(int16_t damage, float knock, const CVector3* direction, uint8_t hitType,
                             CChara* attacker, int interrupt) {
  CharaStatus& s = Status;
  if (!direction) return 0;
  // A grab of a fighter already linked (or by one) is refused before anything changes: the
  // cancel below would otherwise release the first grab and let the second one take over.
  if (hitType == 15 && (!attacker || s.GrabPartner || attacker->Status.GrabPartner)) return 0;
  // Light hits do not interrupt a special move that is still winding up.
  bool startingMove = s.ActionState == 13 && s.MoveHitPhase == 0 && hitType <= 4;
  if (!startingMove) CancelAction();
  if (attacker && knock != 0.0f) knock += float(attacker->Status.ComboCount);

  if (hitType <= 4) ++s.LightHits;
  else if (hitType <= 6) ++s.HeavyHits;
  s.HitCountTimer = 0.5f;
  Stats.ReflectStreak = 0;

  uint8_t type = hitType;
  float combo = attacker ? float(attacker->Status.ComboCount) : 0.0f;
  if (s.ActionState != 16 && CanBeHitBy(type, interrupt)) {
    EndBindReaction();
    switch (type) {
      case 0: case 1: case 2: case 3: case 4:
        Restart(this, uint8_t(20 + type));
        break;
      case 5:
      case 6:
        if (s.HeavyHits < 4) {
          Restart(this, uint8_t(20 + type));
        } else {
          Restart(this, type == 5 ? 34 : 35);
          type = type == 5 ? 10 : 11;
          s.StateTimer = std::fmin(knock + 25.0f, 120.0f) + combo;
        }
        break;
      case 7:
        Restart(this, 27);
        s.StateTimer = 0.0f;
        break;
      case 8:
      case 9:
        Restart(this, type == 8 ? 30 : 31);
        PlaySound(30, &s.Position, 0, 0);
        s.StateTimer = 0.0f;
        break;
      case 10:
      case 11:
        Restart(this, type == 10 ? 34 : 35);
        s.StateTimer = std::fmin(knock, 120.0f) + combo;
        break;
      case 12:
        s.StateTimer = knock;
        SpawnEffect(&s.Position, nullptr, 0, 207, 0, 0.0f, 0, kNoSelector, kEffectSlotBind, 1);
        break;
      case 13:
        Restart(this, 40);
        s.StateTimer = knock;
        break;
      case 14:
        s.StateTimer = knock;
        break;
      case 15: {
        s.GrabPartner = attacker;
        attacker->Status.GrabPartner = this;
        Target = attacker;
        attacker->Target = this;
        s.AttackSpheres = 0;
        attacker->Status.AttackSpheres = 0;
        s.ActionState = 15;
        return 0;
      }
      default:
        break;
    }
    s.KnockSpeed = knock;
    s.ReactionKind = type;
    s.Momentum = *direction;
    if (s.ActionState != 14) {
      if (type > 7) {
        PlayVoice(8);
      } else if (s.ActionState != 11 || GameRandom() % 2 == 0) {
        PlayVoice(uint8_t(GameRandom() % 5 + 3));
      }
    }
    s.ActionState = (type == 10 || type == 11) ? 12 : 11;
    s.NextAction = 0;
  } else if (s.ActionState == 12 || s.ActionState == 16) {
    // Hit while down: the body is bounced up by a hit from above.
    if (s.Momentum.y <= -0.8f) s.KnockSpeed = knock / -3.0f;
    Restart(this, s.ReactionKind == 11 ? 36 : 37);
  }

  ApplyDamage(damage, type, attacker);

  if (attacker && type != 7) {
    CharaStatus& a = attacker->Status;
    ++a.ComboCount;
    ++attacker->Stats.Hits;
    if (attacker->Stats.MaxCombo < a.ComboCount) attacker->Stats.MaxCombo = a.ComboCount;
    a.ComboTimer = 1.2f;
    if (a.ActionState == 6) {
      a.HitStop = 0.05f;
      s.HitStop = 0.05f;
      return 1;
    }
  }
  if (s.HitStop > 0.0f) s.HitStop = 0.0f;
  return 1;
}

void CChara::ApplyDamage(int16_t damage, uint8_t hitType, CChara* attacker) {
  CharaStatus& s = Status;
  int16_t amount = Trunc16(float(damage) * s.DamageTakenRate);
  if (s.ActionState == 11 || s.ActionState == 12) {
    if ((s.ReactionKind == 10 || s.ReactionKind == 11) && hitType < 10)
      amount = Trunc16(float(amount) * 0.33f);
    else if (s.ReactionKind == 12 || s.ReactionKind == 14)
      amount = Trunc16(float(amount) * 0.5f);
  }
  if (attacker) {
    if (attacker->Team == Team) amount = Trunc16(float(amount) * 0.5f);
    uint8_t p = attacker->Status.PowerUpLevel;
    if (p == 1) amount = Trunc16(float(amount) * 1.1f);
    else if (p == 2) amount = Trunc16(float(amount) * 1.25f);
    else if (p >= 3) amount = Trunc16(float(amount) * 1.5f);
  }

  if (s.Life > 0.0f) {
    if (!s.Awakened) {
      s.AwakeningGauge += float(amount) * s.DamageTakenRate * 0.2f * s.AwakeningGainRate;
      if (s.AwakeningGauge > 100.0f) s.AwakeningGauge = 100.0f;
    }
    if (attacker) attacker->AddAwakening(float(amount) * s.DamageTakenRate * 0.1f);
  }
  Stats.DamageTaken += uint32_t(int32_t(amount));
  s.Life -= float(amount);
  if (s.Life > 0.0f) return;

  s.Life = 0.0f;
  s.Eliminated = 0;
  bool alreadyDown = s.ActionState == 16 && Animation != Motion[0];
  if (alreadyDown || s.NoLimit || s.ActionState == 15) return;

  EndBindReaction();
  CancelAction();
  s.Magic = 0.0f;
  s.ActionState = 16;
  s.StateTimer = 2.0f;
  s.Awakened = 0;
  s.AwakeningGauge = 0.0f;
  for (float& g : s.SlotGauge) g = 0.0f;
  switch (s.ReactionKind) {
    case 4: case 6: case 9:
      s.ReactionKind = 11;
      Restart(this, 35);
      break;
    case 0: case 1: case 2: case 3: case 5: case 7: case 8:
      s.ReactionKind = 10;
      Restart(this, 34);
      break;
    default:
      break;
  }
  if (attacker && attacker->Status.ActionState != 16 && attacker->Status.ActionState != 11) {
    CharaStatus& a = attacker->Status;
    if (attacker->SoundCount > 2 && attacker->Sounds && a.VoiceSound != -1 &&
        a.VoiceSound == attacker->Sounds[2].SoundSlot)
      attacker->StopVoice();
    attacker->PlayVoice(2);
    ++attacker->Stats.KnockOuts;
  }
}

bool CChara::CanBeHitBy(uint8_t hitType, int interrupt) const {
  const CharaStatus& s = Status;
  if (hitType == 15) return true;
  if (s.ActionState != 11 && s.ActionState != 12) {
    bool pose = false;
    for (int e = 61; e <= 65; ++e)
      if (Animation == Motion[e]) pose = true;
    bool windUp = s.ActionState == 13 && s.MoveHitPhase == 0;
    if (pose || windUp || s.ActionState == 3) return hitType >= 5;
    return true;
  }
  switch (s.ReactionKind) {
    case 10: case 11:
      return hitType >= 12;
    case 8: case 9:
      return hitType >= 8;
    case 5: case 6: case 7:
      return hitType >= 5 || interrupt != 0;
    case 12: case 14:
      return false;
    default:
      return true;
  }
}

uint8_t CChara::GetHitDirection(const CVector3* direction, uint8_t hitType) const {
  if (hitType >= 12 || !direction) return hitType;
  CVector3 forward = TurnedAboutY(CVector3(0, 0, -1), Status.Rotation.y);
  bool behind = forward.Dot(direction) >= 0.0f;
  if (hitType >= 5) return behind ? uint8_t(hitType + 1) : hitType;
  if (behind) return 4;
  CVector3 local = TurnedAboutY(*direction, -Status.Rotation.y);
  if (std::fabs(local.x) < std::fabs(local.y)) return local.y > 0.0f ? 3 : 2;
  return local.x > 0.0f ? 1 : 0;
}

int CChara::UpdateHitReaction(CameraRig* rig) {
  CharaStatus& s = Status;
  float dt = GetFrameSeconds();
  s.FaceTrack[0] = 1;
  s.FaceTrack[2] = 1;
  bool defeated = s.ActionState == 16;
  if (defeated && !s.Eliminated) {
    if (!Plays(this, 34) && !Plays(this, 35) && !Plays(this, 36) && !Plays(this, 37)) BlendTo(this, 34);
    if (s.FormTime > 0.0f) {
      SpawnEffect(&s.Position, nullptr, 1, 159, 0, 0.0f, kNoSelector, kNoSelector, kEffectSlotNone, 1);
      ChangeCharaData(GetCharaData(2), 1, 0);
      s.FormTime = 0.0f;
    }
  }
  // A defeated fighter stays down whatever reaction it was in: the end of a reaction would
  // send the action-state machine back to neutral and revive it.
  int over = defeated ? 0 : 1;

  switch (s.ReactionKind) {
    case 0: case 1: case 2: case 3: case 4:
      Slide(this, dt);
      return IsAnimationFinished() ? over : 0;
    case 5: case 6: case 7:
      Slide(this, dt);
      s.StateTimer += dt;
      if (Plays(this, 25) || Plays(this, 26) || Plays(this, 27)) {
        if (IsAnimationFinished()) {
          if (Plays(this, 26)) {
            Restart(this, 29);
            PlayVoice(9);
          } else if (Plays(this, 25) || s.KnockSpeed <= 8.0f) {
            Restart(this, 28);
            PlayVoice(9);
          }
        }
      } else if (IsAnimationFinished()) {
        s.InvincibleTime = 0.25f;
        return over;
      }
      return 0;
    case 8: case 9: {
      UpdateKnockbackSlide();
      s.StateTimer += dt;
      bool dashQueued = s.NextAction == 3 && WeightClass != 4;
      if (s.KnockSpeed > 150.0f) {
        s.KnockSpeed -= 10.0f * dt;
        if (dashQueued) s.KnockSpeed = 150.0f;
        return 0;
      }
      s.KnockSpeed -= 10.0f * dt;
      if (s.KnockSpeed < 0.0f) s.KnockSpeed = 0.0f;
      if (Plays(this, 30) && IsAnimationFinished()) {
        Restart(this, 32);
      } else if (Plays(this, 31) && IsAnimationFinished()) {
        Restart(this, 33);
      } else if ((Plays(this, 32) || Plays(this, 33)) && IsAnimationFinished()) {
        if (!dashQueued || defeated) {
          s.StateTimer = 0.0f;
          s.InvincibleTime = 0.3f;
          return over;
        }
        s.FaceTrack[0] = s.FaceTrack[1] = s.FaceTrack[2] = 0;
        StartBoostDash(rig, s.ActionAngle);
      }
      return 0;
    }
    case 10: case 11:
      if (!Plays(this, 38) && !Plays(this, 39)) {
        s.Momentum.y -= dt;
        s.Momentum = s.Momentum.Normalized();
        if (s.Momentum.y <= 0.95f) s.KnockSpeed += 9.8f * dt;
        else s.KnockSpeed -= dt;
        s.FrameMotion = s.Momentum * (s.KnockSpeed * dt);
        s.StateTimer -= dt;
        if (defeated) {
          s.Life = 0.0f;
          s.Magic = 0.0f;
          s.AwakeningGauge = 0.0f;
          for (float& g : s.SlotGauge) g = 0.0f;
        } else if (s.StateTimer <= 0.0f) {
          Restart(this, s.ReactionKind == 11 ? 39 : 38);
          PlayVoice(10);
        }
        return 0;
      }
      if (IsAnimationFinished()) {
        s.StateTimer = 0.0f;
        s.InvincibleTime = 0.7f;
        return over;
      }
      return 0;
    case 12: case 13: case 14: case 15:
      if (s.ReactionKind == 13) FreezeEffects(this);
      s.StateTimer -= dt;
      if (s.StateTimer <= 0.0f && !defeated) {
        EndBindReaction();
        s.InvincibleTime = 0.7f;
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

int CChara::StartBurst() {
  CharaStatus& s = Status;
  if (s.Magic < 15.0f || s.AwakeningGauge < 30.0f || (s.DisabledActions & kDisableBurst) || !CanBurst())
    return 0;
  s.Magic -= 15.0f;
  s.AwakeningGauge -= 30.0f;
  CancelAction();
  EndBindReaction();
  s.StateTimer = 0.0f;
  s.ActionState = 10;
  s.NextAction = 0;
  Restart(this, 19);
  SpawnShot(&s.Position, nullptr, 0.0f, 109, this, Target, -1);
  return 1;
}
