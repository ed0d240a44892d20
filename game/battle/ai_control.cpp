// The computer fighter's per-frame control: target upkeep, decisions, the commands' free
// frames, reactions while an action runs, the behaviour bits of story and mission fighters,
// held shots and remote units, and the common per-frame fighter steps.
#include <cmath>

#include "engine/app.h"
#include "game/battle/computer_chara.h"
#include "game/battle/shot.h"
#include "game/fighter/chara_action.h"
#include "game/fighter/chara_util.h"

using chara_action::BlendTo;
using chara_action::DirectionToCentre;
using chara_action::Facing;
using chara_action::SwitchAtOnce;

namespace {

// Seconds between full target choices while free.
constexpr float kRetargetInterval = 2.0f;
constexpr uint32_t kWaitMs = 2000;           // wander and wait-then-super
constexpr uint32_t kChargeReleaseMs = 5000;  // a charge-kind-2 special is released by then
// Hold seconds, scaled by AwakeFactor: awake, the release at 1.0 comes after about 1.0 / 1.8 =
// 0.56 s of play.
constexpr float kWindUpPose = 0.4f;
constexpr float kWindUpRelease = 1.0f;

// Movement angles of the commands that move along the line to the target.
float CommandAngle(uint32_t command) {
  switch (command) {
    case kAiStrafeLeft: case kAiDashLeft: case kAiStrafeShootLeft: return 270.0f;
    case kAiStrafeRight: case kAiDashRight: case kAiStrafeShootRight: return 90.0f;
    case kAiWalkBack: case kAiDashBack: return 180.0f;
    // Forward walks, forward dashes and unlisted commands move at 0, straight at the target.
    default: return 0.0f;
  }
}

// Awakened fighters wind up, rise and wander 1.8 times as fast.
float AwakeFactor(const CChara* c) { return c->Status.Awakened ? 1.8f : 1.0f; }

// The share of the current animation already played.
float Played(const CChara* c) { return AnimationRatio(c->AnimTime, c->GetAnimationLength()); }

// Super moves and no move, indices at or past kNormalSlotCount, give null.
const MoveSlot* RunningSlot(const CChara* c) {
  uint8_t s = c->Status.MoveSlotIndex;
  return s < kNormalSlotCount ? &c->NormalSlot[s] : nullptr;
}

}  // namespace

// Per frame: hit stop consumes the whole frame; targets are refreshed; a decision runs when
// DecisionTimer has run out, else the running action or command advances; the closing steps run on
// every frame that passes hit stop and the target check.
void CComputerChara::ControlByAi(CChara** opponents, uint8_t count, CStage* stage) {
  if (!opponents || count == 0) return;
  CharaStatus& s = Status;
  const float dt = GetFrameSeconds();
  // Hit stop freezes everything, animation and timers included.
  if (s.HitStop > 0.0f) {
    s.HitStop -= dt;
    return;
  }

  // A busy fighter leaves the timer expired and only follows its nearest opponent, so the full
  // choice happens on its first free frame.
  if (RetargetTimer <= 0.0f || !Target) {
    if (IsBusy()) {
      SelectNearOpponent(opponents, count);
    } else {
      ChooseTarget(opponents, count, stage);
      RetargetTimer = kRetargetInterval;
    }
  } else {
    RetargetTimer -= dt;
    SelectNearOpponent(opponents, count);
  }
  if (!Target) {
    // With no target found, opponents[0] is taken and the rest of the frame is skipped.
    Target = opponents[0];
    return;
  }

  if (DecisionTimer <= 0.0f) {
    const bool busy = IsBusy();
    // ReactWhileBusy may end the action, so IsNeutralState is checked after it and the same frame
    // can choose a command.
    if (busy) ReactWhileBusy(stage, opponents, count);
    if (IsNeutralState()) ChooseCommand(stage);
    // Busy fighters decide again after BusyInterval, free ones after FreeInterval.
    DecisionTimer = busy ? Level().BusyInterval : Level().FreeInterval;
  } else {
    if (IsBusy()) {
      // State 12's timer runs down by an extra RecoveryRate times the frame time.
      if (s.ActionState == 12) s.StateTimer -= dt * Level().RecoveryRate;
      SteerDuringMove(opponents, count, stage);
      // An action that ends back in state 0 forces a decision next frame and switches to pose 0 at
      // once.
      if (RunAction(nullptr, opponents, count) && s.ActionState == 0) {
        DecisionTimer = 0.0f;
        SwitchAtOnce(this, 0);
      }
    } else {
      RunCommand(stage);
    }
    DecisionTimer -= dt;
  }

  // These run on decision frames as well.
  AiTriggerRemoteShots(opponents, count);
  UpdateTimers();
  UpdateAnimation();
  UpdateAim();
  SteerChargedShot();
}

void CComputerChara::ChooseCommand(CStage* stage) {
  // The passive level only ever stands.
  if (AiLevel == kAiPassiveLevel) {
    Command = kAiStand;
    return;
  }
  // Wind-ups and charges keep running through decisions until their own code clears Command.
  if (Command >= kAiWindUp0 && Command <= kAiWindUp2) return;
  if (Command == kAiChargeSpecial) {
    const MoveSlot* slot = RunningSlot(this);
    // Only charge kinds 3 and 4 move while charging.
    if (slot && (slot->ChargeKind == 3 || slot->ChargeKind == 4)) MoveWhileCharging();
    return;
  }
  const uint32_t bits = Status.DisabledActions;
  // Values below kAiOneTouch, or exactly kAiFragile, use the decision tree; other values run the
  // behaviour bits.
  if (bits < kAiOneTouch || bits == kAiFragile) RunDecisionTree(stage);
  else RunBehaviourBits(stage);
}

// Bits are tested in fixed priority: one-touch, cycle, rusher, the slot bits in slot order,
// awakener; the first set bit decides.
void CComputerChara::RunBehaviourBits(CStage*) {
  CharaStatus& s = Status;
  const uint32_t bits = s.DisabledActions;
  if (bits & kAiOneTouch) {
    // One-touch: any damage below full life kills at once and credits the target with a knock-out;
    // at full life or more it wanders, at zero or less it stands.
    if (s.Life > 0.0f && s.Life < float(MaxLife)) {
      s.Life = 0.0f;
      if (Target) Target->Stats.KnockOuts += 1;
      Command = kAiStand;
    } else if (s.Life >= float(MaxLife)) {
      Command = kAiWander;
    } else {
      Command = kAiStand;
    }
    return;
  }
  if (bits & kAiCycle) {
    // A 12-step cycle on CommandTimer: step 0 descends invincible for one FreeInterval, step 3
    // rises, the rest stand.
    const uint32_t c = CommandTimer % 12;
    const float interval = Level().FreeInterval;
    if (c == 0) {
      Command = kAiDescend;
      s.InvincibleTime = interval;
      ++CommandTimer;
    } else if (c == 3) {
      Command = kAiRise;
      ++CommandTimer;
    } else {
      Command = kAiStand;
      // Above the anchor, the fighter is placed back on it and the step advances.
      if (s.AnchorPoint.y < s.Position.y) {
        s.Position = s.AnchorPoint;
        ++CommandTimer;
      } else if (c >= 4) {
        s.Position = s.AnchorPoint;
        if (GameRandom() % 10 == 0) CommandTimer = 11;
        ++CommandTimer;
      } else {
        // Steps 1 and 2 keep invincibility and, half the time, jump to 3 to rise.
        s.InvincibleTime = interval;
        if (GameRandom() % 2 == 0) CommandTimer = 3;
        else ++CommandTimer;
      }
    }
    return;
  }
  // kAiFragile has no behaviour of its own here: ReactWhileBusy reads it.
  if (bits & kAiRusher) {
    if (Target && IsTargetNear()) StartSpecialAttack();
    else Command = kAiDashForward;
    return;
  }
  static const uint32_t kSlotBits[kNormalSlotCount] = {kAiUseSlot0, kAiUseSlot1, kAiUseSlot2};
  for (uint8_t i = 0; i < kNormalSlotCount; ++i) {
    if (!(bits & kSlotBits[i])) continue;
    // Once the slot's gauge is full it is used; until then the fighter stands and decides again
    // next frame.
    if (s.SlotGauge[i] >= 1.0f) {
      uint8_t kind = NormalSlot[i].ChargeKind;
      if (kind == 2 || kind == 4) {
        // Kind 4 answers 0 while it charges; the charge command still has to release it.
        if (StartSpecialMove(i, 1, 1, 0) || s.MoveHeld) Command = kAiChargeSpecial;
      } else {
        // Other charge kinds start unheld and leave Command unchanged.
        StartSpecialMove(i, 0, 1, 0);
      }
    } else {
      DecisionTimer = 0.0f;
      Command = kAiStand;
    }
    return;
  }
  if (bits & kAiAwakener) {
    // Awakener: tries to awaken at each decision until awake, then waits for super 0 within its
    // reach or when it is move 23, else dashes in.
    if (!s.Awakened) {
      UpdateAwakening();
      CommandTimer = 0;
    } else {
      float d = Target ? (Target->Status.Position - s.Position).Length() : 0.0f;
      const MoveSlot& super0 = SuperSlot[0];
      Command = (d <= super0.Reach || super0.MoveId == 23) ? kAiWaitSuper : kAiDashForward;
    }
  }
}

void CComputerChara::ReactWhileBusy(CStage* stage, CChara** opponents, uint8_t count) {
  CharaStatus& s = Status;
  const float dt = GetFrameSeconds();
  // Reactions only fill an empty NextAction, so a queued action is never replaced; the passive
  // level skips them but the action still runs below.
  if (s.NextAction == 0 && AiLevel != kAiPassiveLevel) {
    const uint32_t bits = s.DisabledActions;
    // Scripted fighters, any bit at or above kAiOneTouch besides fragile, react in one case only:
    // a slot-2 user in move 2, phase 2 gets MoveTimer 10.
    if ((bits & ~kAiFragile) >= kAiOneTouch) {
      if ((bits & kAiUseSlot2) && s.ActionState == 13 && s.MoveId == 2 && s.MovePhase == 2) s.MoveTimer = 10.0f;
    } else {
      const int r = GameRandom();
      // Fragile: reaction kind 13 in state 11 kills outright.
      if ((bits & kAiFragile) && s.ActionState == 11 && s.ReactionKind == 13) {
        s.Life = 0.0f;
        s.StateTimer = 10.0f;
        s.InvincibleTime = 0.7f;
      }
      const bool behind = IsBehindTarget();
      switch (s.ActionState) {
        case 1:
          if (Target) {
            CVector3 to = Target->Status.Position - s.Position;
            // State 1 queues action 1 when the straight path to the target is clear.
            if (!TestStageMove(&to, stage)) s.NextAction = 1;
          }
          break;
        case 3:
          if (s.StateTimer >= 0.5f && Animation != Motion[64]) SwitchAtOnce(this, 10);
          else if (s.DashAngle < 0.0f && Target) SwitchAtOnce(this, 64);
          break;
        case 4:
          // States 4 and 2 follow up with action 6 when this fighter is behind the target; state 4
          // also does so while the target is in state 11.
          if (Target && Target->Status.ActionState == 11) s.NextAction = 6;
          else if (Target && behind) s.NextAction = 6;
          break;
        case 2:
          if (Target && behind) s.NextAction = 6;
          break;
        case 6:
          // State 6 keeps chaining while the last attack hit the target and the combo count is
          // below the limit; e.g. ComboLength 3 allows queueing at attacks 0, 1 and 2.
          if (Target && (s.AttackHitMask & Target->CharaBit) &&
              s.Attack < (s.Awakened ? ComboLengthAwakened : ComboLength))
            s.NextAction = 6;
          break;
        case 11:
          // Reaction kinds below 10 get a CounterChance roll: a boost dash (action 3) when magic
          // covers both the reserve and the dash cost and weight class is not 4, otherwise a fast
          // knock of kind 8 or 9 near the state's end is capped at 150.
          if (s.ReactionKind < 10 && r % 100 <= Level().CounterChance) {
            const float cost = float(GetBoostDashCost());
            if (s.Magic >= BoostReserve && s.Magic >= cost && WeightClass != 4) {
              s.NextAction = 3;
              // A target in state 13 makes the dash go to a random side; otherwise the angle is
              // -1.
              if (Target && Target->Status.ActionState == 13) s.ActionAngle = r % 100 >= 50 ? 270.0f : 90.0f;
              else s.ActionAngle = -1.0f;
            } else if (s.KnockSpeed >= 150.0f && s.StateTimer <= 0.15f &&
                       (s.ReactionKind == 8 || s.ReactionKind == 9)) {
              s.KnockSpeed = 150.0f;
            }
          }
          break;
        case 12:
          // Only decision frames reach here, so this is not applied twice with ControlByAi's own
          // countdown.
          s.StateTimer -= dt * Level().RecoveryRate;
          break;
        default:
          break;
      }
    }
  }
  // The action advances once here, so ControlByAi does not call RunAction again on a decision
  // frame.
  if (RunAction(nullptr, opponents, count) && s.ActionState == 0) {
    Command = kAiStand;
    DecisionTimer = 0.0f;
  }
}

void CComputerChara::SteerDuringMove(CChara** opponents, uint8_t count, CStage* stage) {
  CharaStatus& s = Status;
  if (s.ActionState != 13) return;
  const uint8_t id = s.MoveId;
  // These moves, while holding a shot, turn toward the target's centre at 5 for level 2, 15 for
  // level 3 and 35 for level 4 and up; levels 0 and 1 do not turn.
  if ((id == 1 || id == 16 || id == 36 || id == 52 || id == 64) && s.HeldShots[0] && Target) {
    float rate = 0.0f;
    if (AiLevel == 2) rate = 5.0f;
    else if (AiLevel == 3) rate = 15.0f;
    else if (AiLevel >= 4) rate = 35.0f;
    if (rate > 0.0f) {
      CVector3 d = DirectionToCentre(this, Target);
      TurnYawToward(&d, rate);
    }
  }
  // Move 40 in phase 2 picks its target again on the retarget interval while holding a shot.
  if (id == 40 && s.MovePhase == 2 && s.HeldShots[0] && (RetargetTimer <= 0.0f || !Target)) {
    ChooseTarget(opponents, count, stage);
    RetargetTimer = kRetargetInterval;
  }
  // Move 54 goes from phase 1 straight to phase 3.
  if (id == 54 && s.MovePhase == 1) s.MovePhase = 3;
}

void CComputerChara::RunCommand(CStage* stage) {
  CharaStatus& s = Status;
  const float dt = GetFrameSeconds();
  const float w = AwakeFactor(this);
  const bool near = Target && IsTargetNear();
  switch (Command) {
    case kAiStrafeLeft:
    case kAiStrafeRight:
    case kAiWalkForward:
    case kAiWalkBack:
      UpdateMovement(nullptr, CommandAngle(Command), 0, 0);
      break;
    case kAiRise: {
      // Rise speed is 1.5 × WalkSpeed per second times the awake factor and the played share, so
      // it eases in; e.g. WalkSpeed 100, dt 0.016, halfway played: 1.2 units.
      float rise = dt * WalkSpeed * 1.5f * w * Played(this);
      s.FrameMotion.y += rise;
      // Cycle fighters cannot overshoot their anchor: they are placed on it with no vertical
      // motion.
      if ((s.DisabledActions & kAiCycle) && s.Position.y + s.FrameMotion.y > s.AnchorPoint.y) {
        s.Position = s.AnchorPoint;
        s.FrameMotion.y = 0.0f;
      }
      BlendTo(this, 5);
      break;
    }
    case kAiDescend:
      s.FrameMotion.y -= dt * WalkSpeed * 1.5f * w * Played(this);
      BlendTo(this, 6);
      break;
    case kAiKeepDistance:
      if (KeepPreferredDistance(stage)) BlendTo(this, 0);
      break;
    case kAiDashLeft:
    case kAiDashRight:
    case kAiDashForward:
    case kAiDashBack:
      // Dashes need MagicReserve; without it the command becomes recharging.
      if (s.Magic >= MagicReserve) {
        UpdateMovement(nullptr, CommandAngle(Command), 1, 0);
        // Reaching the target cuts the decision wait so a close-range choice follows next frame.
        if (near) DecisionTimer = 0.0f;
      } else {
        Command = kAiChargeMagic;
      }
      break;
    case kAiEvade:
      if (s.Magic >= MagicReserve) {
        CVector3 to = Target ? DirectionToCentre(this, Target) : Facing(this);
        // The angle runs from the direction to the target, or the facing, to EvadeDirection, which
        // EvadeShot set away from the shot.
        UpdateMovement(nullptr, to.AngleTo(&EvadeDirection), 1, 0);
        if (near) DecisionTimer = 0.0f;
      } else {
        Command = kAiChargeMagic;
      }
      break;
    case kAiWander:
      RunWander();
      break;
    case kAiStrafeShootLeft:
    case kAiStrafeShootRight: {
      if (CanAim && ((Animation == Motion[1] && IsAnimationFinished()) ||
                     (Animation == Motion[50] && s.ActionState == 0))) {
        // If the charged shot cannot start, the command falls back to the plain strafe of the same
        // side.
        if (!StartChargedShot()) Command = Command == kAiStrafeShootLeft ? kAiStrafeLeft : kAiStrafeRight;
      }
      bool aiming = Animation == Motion[50] && CanAim && !near;
      UpdateMovement(nullptr, CommandAngle(Command), 0, aiming ? 1 : 0);
      break;
    }
    case kAiChargeMagic:
      ChargeMagic();
      break;
    case kAiWindUp0:
    case kAiWindUp1:
    case kAiWindUp2:
      RunWindUp();
      break;
    case kAiGuard: {
      float tilt = 0.0f;
      // Only a target in state 6 tilts the guard; other cases guard flat.
      if (Target && Target->Status.ActionState == 6) {
        if (Target->Status.AttackIndex == 12) tilt = -20.0f;
        else if (Target->Status.AttackIndex == 11) tilt = 20.0f;
      }
      UpdateGuard(tilt);
      break;
    }
    case kAiChargeSpecial:
      RunChargeSpecial();
      break;
    case kAiWaitSuper:
      // Each frame the super fires with chance 1 in remaining ms + 1, rising as the wait runs out;
      // e.g. 1000 ms left gives 1/1001, and past 2000 ms it fires at once.
      CommandTimer += GetFrameMs();
      if (CommandTimer <= kWaitMs) {
        uint32_t n = kWaitMs - CommandTimer;
        if (n == 0) n = 1;
        if (GameRandom() % int(n + 1) != 0) {
          BlendTo(this, 0);
          break;
        }
      }
      StartSuperMove(0);
      // The timer is reset so a later wait starts from zero.
      CommandTimer = 0;
      break;
    case kAiStand:
    default:
      BlendTo(this, 0);
      break;
  }
}

void CComputerChara::RunWander() {
  CharaStatus& s = Status;
  const float dt = GetFrameSeconds();
  const float w = AwakeFactor(this);
  // Same rising roll as the super wait; a roll of 0, an expired timer or a direction shorter than
  // 0.1 picks a new direction instead of moving.
  if (CommandTimer <= kWaitMs) {
    uint32_t n = kWaitMs - CommandTimer;
    if (n == 0) n = 1;
    if (GameRandom() % int(n + 1) != 0 && WanderDirection.Length() >= 0.1f) {
      TurnYawToward(&WanderDirection, 0.0f);
      const float p = Played(this);
      CVector3 f = Facing(this);
      // Horizontal speed follows the facing after the turn; vertical speed is the direction's y,
      // in -1..0.99, times 1.5 × WalkSpeed.
      s.FrameMotion = CVector3(dt * MoveSpeed * f.x * w * p, dt * WanderDirection.y * 1.5f * WalkSpeed * w * p,
                               dt * MoveSpeed * f.z * w * p);
      BlendTo(this, 7);
      CommandTimer += GetFrameMs();
      return;
    }
  }
  float x = float(GameRandom() % 200 - 100);
  float z = float(GameRandom() % 200 - 100);
  WanderDirection = CVector3(x, 0.0f, z).Normalized();
  // y is set after normalizing, so it does not shorten the heading; the length check above then
  // sees both.
  WanderDirection.y = float(GameRandom() % 200 - 100) * 0.01f;
  CommandTimer = 0;
}

void CComputerChara::RunWindUp() {
  CharaStatus& s = Status;
  s.AttackHoldTime += GetFrameSeconds() * AwakeFactor(this);
  // Nothing visible happens until the hold reaches the pose time.
  if (s.AttackHoldTime < kWindUpPose) return;
  // The pose is chosen once, on entering state 21; clamping the hold to the pose time makes the
  // release always come 0.6 of hold later. k relies on the three wind-up commands being
  // consecutive.
  if (s.ActionState != 21) {
    static const uint8_t kPose[] = {61, 63, 62};
    static const int16_t kPoseEffect[] = {343, 342, 341};
    const uint32_t k = Command - kAiWindUp0;
    s.AttackHoldTime = kWindUpPose;
    BlendTo(this, kPose[k]);
    // Only chara kind 13 shows an effect with its pose.
    if (CharaKind == 13)
      SpawnEffect(&s.Position, &s.Rotation, 1, kPoseEffect[k], 0, 0.0f, kNoSelector, kNoSelector,
                  kEffectSlotNone, 1);
  }
  s.ActionState = 21;
  if (Target) {
    CVector3 d = Target->Status.Position - s.Position;
    d.y = 0.0f;
    // Turns toward the target at rate 500 each frame, ignoring height.
    TurnYawToward(&d, 500.0f);
  }
  if (s.AttackHoldTime >= kWindUpRelease) {
    uint8_t attack = 10;
    // The attack is read back from the pose in play: 61 gives 10, 62 gives 11, 63 gives 12.
    if (Animation == Motion[62]) attack = 11;
    else if (Animation == Motion[63]) attack = 12;
    s.AttackHoldTime = 0.0f;
    StartAttack(attack, 0);
    Command = kAiStand;
  }
}

void CComputerChara::RunChargeSpecial() {
  CharaStatus& s = Status;
  const MoveSlot* slot = RunningSlot(this);
  // A charge that ended elsewhere, or a super slot, drops back to standing with an immediate
  // decision.
  if (!s.MoveHeld || !slot) {
    Command = kAiStand;
    DecisionTimer = 0.0f;
    return;
  }
  const uint8_t index = s.MoveSlotIndex;
  const uint8_t kind = slot->ChargeKind;
  auto release = [&] {
    StartSpecialMove(index, 0, 0, 0);
    Command = kAiStand;
  };
  // Fully charged: kinds other than 2 release at once; kind 2 holds up to kChargeReleaseMs,
  // releasing early within Reach + 200 of the target's centre or on a 1-in-(remaining ms + 1)
  // roll, e.g. 1/1001 at 4000 ms.
  if (s.MoveChargeTime >= 1.0f) {
    if (kind != 2) {
      release();
      return;
    }
    CommandTimer += GetFrameMs();
    if (CommandTimer >= kChargeReleaseMs) {
      release();
      return;
    }
    float d = Target ? (GetCharaCentre(Target) - GetCharaCentre(this)).Length() : 0.0f;
    if (Target && d < slot->Reach + 200.0f) release();
    else if (GameRandom() % int(kChargeReleaseMs + 1 - CommandTimer) == 0) release();
    return;
  }
  if (kind == 3 || kind == 4) MoveWhileCharging();
  // Kinds 2 and 4 keep charging with CommandTimer reset each frame until full; the other kinds
  // keep charging only while the target has an opening and release early otherwise.
  if (kind == 2 || kind == 4) {
    CommandTimer = 0;
    StartSpecialMove(index, 1, 0, 0);
  } else if (HasOpening()) {
    StartSpecialMove(index, 1, 0, 0);
  } else {
    release();
  }
}

void CComputerChara::EvadeShot(CStage* stage, CShot* shot) {
  if (!shot) return;
  CharaStatus& s = Status;
  const ShotTypeEntry& type = shot->Type;
  // Blast shots always get a straight evade away from the shot.
  if (type.Kind != kShotBlast) {
    const float side = SideOfPoint(&shot->Position);
    // A shot at a side of 60 or less, any negative side included, first tries a variant-2 special.
    if (side <= 60.0f && TrySpecialOfClass2()) return;
    const int r = GameRandom() % 100;
    // The three answers exclude each other: a guard that was raised is not overridden by a
    // sidestep in the same decision.
    if (type.GuardBreak == 0 && r <= Level().CounterChance) {
      Command = kAiGuard;
      StartGuard(nullptr, Animation == Motion[7] ? 1 : 0, side);
      return;
    }
    // r of 20 or less that did not guard falls through to the straight evade below.
    if (r > 20) {
      CVector3 m = s.Momentum.Normalized();
      const float reach = MoveSpeed * 0.45f;
      CVector3 right = chara_action::TurnedAboutY(m, 90.0f) * reach;
      CVector3 left = chara_action::TurnedAboutY(m, 270.0f) * reach;
      const bool boost = s.Magic >= BoostReserve;
      auto tryRight = [&] {
        // A side is refused when blocked or when the shot lies on it: right needs side 0 or less,
        // left 0 or more; if both are refused Command stays as it was.
        if (TestStageMove(&right, stage) || side > 0.0f) return false;
        Command = boost ? kAiDashRight : kAiStrafeRight;
        return true;
      };
      auto tryLeft = [&] {
        if (TestStageMove(&left, stage) || side < 0.0f) return false;
        Command = boost ? kAiDashLeft : kAiStrafeLeft;
        return true;
      };
      // r above 60 prefers right, 21..60 prefers left.
      if (r > 60) {
        if (!tryRight()) tryLeft();
      } else {
        if (!tryLeft()) tryRight();
      }
      return;
    }
  }
  EvadeDirection = (s.Position - shot->Position).Normalized();
  Command = kAiEvade;
}

// Scans the 20 held shots in order; the first shot that fires ends the call, and remote units are
// commanded only when none fired.
bool CChara::AiTriggerRemoteShots(CChara** opponents, uint8_t count) {
  CharaStatus& s = Status;
  CVector3 bone0 = GetBonePoint(this, 0);
  for (int i = 0; i < 20; ++i) {
    CShot* shot = s.HeldShots[i];
    if (!shot) continue;
    const uint8_t type = shot->GetTypeId();
    // Type 14 fires on an opening: it and every later held shot are triggered and cleared,
    // whatever their type.
    if (type == 14 && AiHasOpening(this)) {
      PlaySound(24, &bone0, 0, 0);
      for (int j = i; j < 20; ++j) {
        if (!s.HeldShots[j]) continue;
        s.HeldShots[j]->Trigger();
        s.HeldShots[j] = nullptr;
      }
      return true;
    }
    // Type 24 fires once the shot stops approaching its target; each shot from it on is cleared
    // only when Trigger reports success.
    if (type == 24 && !shot->IsApproaching(shot->GetTarget())) {
      PlaySound(25, &bone0, 0, 0);
      PlayVoice(25);
      for (int j = i; j < 20; ++j)
        if (s.HeldShots[j] && s.HeldShots[j]->Trigger()) s.HeldShots[j] = nullptr;
      return true;
    }
    // Type 54 fires alone once it stops approaching and any opponent is within 45 units, and is
    // not cleared; with nobody near the scan goes on.
    if (type == 54 && !shot->IsApproaching(shot->GetTarget())) {
      bool someoneNear = false;
      for (uint8_t k = 0; opponents && k < count && !someoneNear; ++k)
        if (opponents[k] && (opponents[k]->Status.Position - shot->Position).Length() <= 45.0f) someoneNear = true;
      if (someoneNear) {
        PlayVoice(25);
        shot->Trigger();
        return true;
      }
    }
  }
  if (!s.RemoteUnits || !Target || !AiHasOpening(this)) return false;
  for (uint8_t i = 0; i < RemoteUnitCount; ++i) {
    if (s.RemoteUnits[i].Order != 4) continue;
    PlaySound(24, &bone0, 0, 0);
    // Sound plays for the first unit in order 4; the voice only when that unit is unit 0.
    if (i == 0) PlayVoice(24);
    for (uint8_t j = i; j < RemoteUnitCount; ++j) {
      if (s.RemoteUnits[j].Order != 4) continue;
      CMatrix m;
      // Each unit gets a random point 20 units from the target's position, by rotating the up
      // vector through three random whole-degree angles.
      float a = float(GameRandom() % 360);
      float b = float(GameRandom() % 360);
      float c = float(GameRandom() % 360);
      m.SetRotationZXYf(a, b, c);
      CVector3 point = Target->Status.Position + CVector3(0, 20, 0).Transform(m);
      CommandRemoteUnit(&point, nullptr, Target, 9, j, 1);
    }
    return true;
  }
  return false;
}
