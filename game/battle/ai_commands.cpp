// The action helpers and predicates the decision trees are written in: special attacks,
// steps, special and super moves, awakening, shots, strafing, keeping a distance.
#include <cmath>

#include "game/battle/computer_chara.h"
#include "game/battle/shot.h"
#include "game/fighter/chara_action.h"
#include "game/fighter/chara_util.h"

using chara_action::Facing;

namespace {

// A gauge counts as full at 1.0 or more; callers index SlotGauge by the normal slot number.
bool GaugeFull(const CChara* c, uint8_t slot) { return c->Status.SlotGauge[slot] >= 1.0f; }

bool SlotFilled(const MoveSlot& slot) { return slot.MoveId != 0xFF; }

// A null second fighter gives 0, so a comparison against a reach treats a missing target as within
// reach.
float DistanceTo(const CChara* a, const CChara* b) {
  return b ? (b->Status.Position - a->Status.Position).Length() : 0.0f;
}

}  // namespace

// The target is open when it is locked on someone else, in action state 11, 12 or 20, in state 6
// or 21 while it is not this fighter's nearest opponent, or in state 23 while facing away from
// this fighter.
bool AiHasOpening(const CChara* c) {
  const CChara* t = c->Target;
  if (!t) return false;
  if (t->Target && t->Target != c) return true;
  switch (t->Status.ActionState) {
    case 11: case 12: case 20:
      return true;
    case 6: case 21:
      return c->NearOpponent != t;
    case 23: {
      CVector3 f = Facing(t);
      CVector3 to = t->Status.Position - c->Status.Position;
      return f.Dot(&to) >= 0.0f;
    }
    default:
      return false;
  }
}

bool CComputerChara::HasOpening() const { return AiHasOpening(this); }

// True when the target's facing and the line from this fighter to the target point the same way; a
// zero dot product counts as behind.
bool CComputerChara::IsBehindTarget() const {
  if (!Target) return false;
  CVector3 f = Facing(Target);
  CVector3 to = Target->Status.Position - Status.Position;
  return f.Dot(&to) >= 0.0f;
}

// Only states 13 and 14 with one of the listed MoveIds are harmful; every other case, including no
// target, is harmless.
bool CComputerChara::IsTargetMoveHarmless() const {
  if (!Target) return true;
  const CharaStatus& t = Target->Status;
  if (t.ActionState != 13 && t.ActionState != 14) return true;
  switch (t.MoveId) {
    case 6: case 8: case 18: case 41: case 42: case 43: case 45: case 53: case 56: case 60: case 61:
      return false;
    default:
      return true;
  }
}

// The angle is signed by the y of the cross product: a negative y gives a positive angle; 0.1 or
// less counts as straight ahead and gives 0.
float CComputerChara::SideOfPoint(const CVector3* point) const {
  if (!point) return 0.0f;
  CVector3 f = Facing(this);
  CVector3 to = *point - Status.Position;
  to.y = 0.0f;
  to = to.Normalized();
  float angle = f.AngleTo(&to);
  if (angle <= 0.1f) return 0.0f;
  return to.Cross(&f).y < 0.0f ? angle : -angle;
}

void CComputerChara::StartSpecialAttack() {
  // Weight class 4 skips the wind-up and attacks at once.
  if (WeightClass == 4) {
    StartAttack(0, 0);
    return;
  }
  // r of 40 or less picks wind-up 0, above 70 wind-up 1, 41..70 wind-up 2; RunWindUp plays it out
  // from a zero hold time.
  int r = GameRandom() % 100;
  if (r <= 40) Command = kAiWindUp0;
  else if (r > 70) Command = kAiWindUp1;
  else Command = kAiWindUp2;
  Status.AttackHoldTime = 0.0f;
}

// r above 50 steps at 270, otherwise at 90, so 90 covers 51 of the 100 values.
void CComputerChara::SideStep() { StartStep(GameRandom() % 100 > 50 ? 270.0f : 90.0f); }

bool CComputerChara::TrySpecialMove(uint8_t variant, float distance, int hold) {
  CharaStatus& s = Status;
  // SpecialChance is a percentage gate rolled once per call.
  if (AiLevel == 0) return false;
  if (GameRandom() % 100 >= Level().SpecialChance) return false;
  // Awakened fighters use supers only: slot 1 at a sixth of MaxLife or less (100 for MaxLife 600),
  // otherwise slot 0, each only when its variant matches.
  if (s.Awakened) {
    if (SlotFilled(SuperSlot[1]) && SuperSlot[1].Variant == variant && s.Life <= float(MaxLife) / 6.0f)
      return StartSuperMove(1) != 0;
    if (SlotFilled(SuperSlot[0]) && SuperSlot[0].Variant == variant) return StartSuperMove(0) != 0;
    return false;
  }
  for (uint8_t i = 0; i < kNormalSlotCount; ++i) {
    const MoveSlot& slot = NormalSlot[i];
    if (!SlotFilled(slot) || !GaugeFull(this, i) || slot.Variant != variant) continue;
    // For variant 1 a slot whose Reach is below distance is skipped, so a later slot with more
    // reach can still be tried.
    if (variant == 1 && distance > slot.Reach) continue;
    const bool held = hold || slot.ChargeKind == 2 || slot.ChargeKind == 4;
    const int started = StartSpecialMove(i, held ? 1 : 0, 1, Animation == Motion[7] ? 1 : 0);
    // A held slot of charge kind 3 or 4 answers 0 while it charges: its charge has begun all
    // the same, and only the charge command lets it go once full.
    const bool charging = held && s.MoveHeld && s.MoveSlotIndex == i;
    // The first eligible slot decides: a refused start returns false without trying later slots.
    if (!started && !charging) return false;
    // kAiChargeSpecial hands the held move to RunChargeSpecial on later frames.
    if (held) Command = kAiChargeSpecial;
    return true;
  }
  return false;
}

namespace {

// Unlike TrySpecialMove, supers are tried in slot order with no life condition, and only charge
// kinds 0, 1 and 3 are started, never held.
bool TrySpecialOfVariant(CComputerChara* c, uint8_t variant) {
  if (c->AiLevel == 0) return false;
  if (GameRandom() % 100 >= c->Level().SpecialChance) return false;
  if (c->Status.Awakened) {
    for (uint8_t i = 0; i < kSuperSlotCount; ++i)
      if (SlotFilled(c->SuperSlot[i]) && c->SuperSlot[i].Variant == variant) return c->StartSuperMove(i) != 0;
    return false;
  }
  for (uint8_t i = 0; i < kNormalSlotCount; ++i) {
    const MoveSlot& slot = c->NormalSlot[i];
    if (!SlotFilled(slot) || !GaugeFull(c, i) || slot.Variant != variant) continue;
    if (slot.ChargeKind != 0 && slot.ChargeKind != 1 && slot.ChargeKind != 3) continue;
    return c->StartSpecialMove(i, 0, 1, 0) != 0;
  }
  return false;
}

}  // namespace

bool CComputerChara::TrySpecialOfClass2() { return TrySpecialOfVariant(this, 2); }
bool CComputerChara::TrySpecialOfClass3() { return TrySpecialOfVariant(this, 3); }

bool CComputerChara::TryAwaken() {
  CharaStatus& s = Status;
  // Needs level 2 or more, a gauge of at least 100 and not already awake; success is read back as
  // action state 5 after UpdateAwakening.
  if (AiLevel < 2 || s.AwakeningGauge < 100.0f || s.Awakened) return false;
  if (GameRandom() % 100 >= Level().SpecialChance) return false;
  UpdateAwakening();
  return s.ActionState == 5;
}

void CComputerChara::ShootOrRecharge(const CVector3* direction, float distance, int high, CStage* stage) {
  // high makes the boost reserve the threshold below which the fighter recharges.
  const float reserve = high ? BoostReserve : MagicReserve;
  // Checks run in order: recharge, rise over a blocked path, fire within the shot type's range,
  // else keep distance.
  if (Status.Magic < reserve) Command = kAiChargeMagic;
  else if (TestStageMove(direction, stage)) Command = kAiRise;
  else if (distance <= GetShotRange(ShotTypeId)) StartShotVolley(0);
  else Command = kAiKeepDistance;
}

void CComputerChara::ApproachOrShoot(const CVector3* direction, float distance, int hold, CStage* stage) {
  if (TestStageMove(direction, stage)) {
    Command = kAiRise;
    return;
  }
  // Variant 1 specials get the real distance so reach limits apply before shots are considered.
  if (TrySpecialMove(1, distance, hold)) return;
  if (distance <= GetShotRange(ShotTypeId)) StartShotVolley(0);
  else Command = kAiKeepDistance;
}

void CComputerChara::ChooseStrafe(const CVector3* direction, float distance, CStage* stage) {
  // An ongoing strafe is kept instead of being rerolled each decision.
  if (Command == kAiStrafeLeft || Command == kAiStrafeRight || Command == kAiStrafeShootLeft ||
      Command == kAiStrafeShootRight)
    return;
  const int r = GameRandom() % 100;
  // Shooting strafes need a clear path and the target within shot range.
  const bool clear = !TestStageMove(direction, stage) && distance <= GetShotRange(ShotTypeId);
  const uint32_t L = AiLevel;
  // Levels 1 and 2 shoot left for r 0..25 and right for 51..75; level 3 and up widens these to
  // 0..35 and 51..85; level 0 and every other roll strafe plainly, right above 50.
  if (clear && ((L >= 1 && r <= 25) || (L >= 3 && r <= 35))) Command = kAiStrafeShootLeft;
  else if (clear && r > 50 && ((L >= 1 && r <= 75) || (L >= 3 && r <= 85))) Command = kAiStrafeShootRight;
  else Command = r > 50 ? kAiStrafeRight : kAiStrafeLeft;
}

bool CComputerChara::KeepPreferredDistance(CStage* stage) {
  CharaStatus& s = Status;
  if (!Target) return false;
  CVector3 to = Target->Status.Position - s.Position;
  const float d = to.Length();
  // Within one unit of PreferredDistance is arrival and the only true result; RunCommand then
  // blends to pose 0.
  if (std::fabs(d - PreferredDistance) <= 1.0f) return true;
  if (d > PreferredDistance) {
    // Too far with a blocked path, it does not move at all this frame.
    if (TestStageMove(&to, stage)) return false;
    // Boosts forward when ApproachMode is 0 or magic covers the boost reserve, otherwise walks
    // forward.
    UpdateMovement(nullptr, 0.0f, (ApproachMode == 0 || s.Magic >= BoostReserve) ? 1 : 0, 0);
    return false;
  }
  if (s.Magic >= BoostReserve) {
    // back is a probe one step of 0.45 × MoveSpeed directly away from the target, used only for
    // the stage test.
    CVector3 back = (to * -1.0f).Normalized() * (MoveSpeed * 0.45f);
    // With the way back clear the fighter still boosts forward (angle 0), as when it is too far:
    // kept as the behaviour was tuned, although a boosted retreat would read more naturally.
    if (!TestStageMove(&back, stage)) UpdateMovement(nullptr, 0.0f, 1, 0);
    return false;
  }
  // Without boost reserve it walks straight back at angle 180.
  UpdateMovement(nullptr, 180.0f, 0, 0);
  return false;
}

// The fighter moves in the charging move's own pose: a move whose charge begins once its
// opening motion has played would otherwise see that motion restarted every frame, never
// charge, and be held for good.
void CComputerChara::MoveWhileCharging() {
  CharaStatus& s = Status;
  const bool near = Target && IsTargetNear();
  // With a move variant, a near target is backed away from, boosting on magic reserve; otherwise
  // it advances at 0 when farther than the slot's reach and circles at 90 within it.
  if (s.MoveVariant) {
    if (near) {
      UpdateMovement(nullptr, 180.0f, s.Magic >= MagicReserve ? 1 : 0, 1);
      return;
    }
    // Super slots have reach 0, so any positive distance makes them advance.
    float reach = s.MoveSlotIndex < kNormalSlotCount ? NormalSlot[s.MoveSlotIndex].Reach : 0.0f;
    float angle = DistanceTo(this, Target) > reach ? 0.0f : 90.0f;
    UpdateMovement(nullptr, angle, s.Magic >= BoostReserve ? 1 : 0, 1);
    return;
  }
  // Without a variant it always advances, boosting only when not near and magic is strictly above
  // the reserve.
  UpdateMovement(nullptr, 0.0f, (!near && s.Magic > MagicReserve) ? 1 : 0, 1);
}
