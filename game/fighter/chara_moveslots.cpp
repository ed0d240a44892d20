// The special-move framework: starting a normal or super slot, the per-frame tick that slides
// the fighter, runs the slot's move and cleans up after it, the stored charge, and what the
// moves share for their presentation (the event camera placed from an offset, the screen
// darkening). The moves themselves are SpecialMove00..SpecialMove67.
#include "engine/app.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_util.h"
#include "game/moves/move_kit.h"

namespace {

constexpr uint8_t kEmptySlot = 0xFF;
constexpr uint8_t kSpecialMoveState = 13;
constexpr float kStoredChargeSeconds = 10.0f;
constexpr float kFullChargeSeconds = 1.0f;
constexpr int16_t kStoreEffect = 44;
constexpr int16_t kMagicWallEffect = 15;
constexpr uint8_t kDarkenMax = 192;
constexpr uint8_t kDarkenInStep = 16;
constexpr uint8_t kDarkenOutStep = 12;
// The darkening moves one step per 17 ms gathered, whatever the frame rate.
constexpr uint32_t kDarkenStepMs = 17;

// ---- the move table: id n runs SpecialMove<n> ----
using MoveFn = int (*)(CChara*, CChara**, uint8_t);

#define MOVE(n) [](CChara* c, CChara**, uint8_t) { return c->SpecialMove##n(); }
constexpr MoveFn kMoves[] = {
    MOVE(00), MOVE(01), MOVE(02), MOVE(03), MOVE(04), MOVE(05), MOVE(06), MOVE(07), MOVE(08), MOVE(09),
    MOVE(10), MOVE(11), MOVE(12), MOVE(13), MOVE(14), MOVE(15), MOVE(16), MOVE(17), MOVE(18), MOVE(19),
    MOVE(20), MOVE(21), MOVE(22), MOVE(23), MOVE(24), MOVE(25), MOVE(26), MOVE(27), MOVE(28), MOVE(29),
    MOVE(30), MOVE(31), MOVE(32), MOVE(33), MOVE(34), MOVE(35), MOVE(36), MOVE(37),
    // The one move that acts on every fighter of the battle.
    [](CChara* c, CChara** all, uint8_t n) { return c->SpecialMove38(all, n); },
    MOVE(39), MOVE(40), MOVE(41), MOVE(42), MOVE(43), MOVE(44), MOVE(45), MOVE(46), MOVE(47), MOVE(48),
    MOVE(49), MOVE(50), MOVE(51), MOVE(52), MOVE(53), MOVE(54), MOVE(55), MOVE(56), MOVE(57), MOVE(58),
    MOVE(59), MOVE(60), MOVE(61), MOVE(62), MOVE(63), MOVE(64), MOVE(65), MOVE(66), MOVE(67),
};
#undef MOVE
constexpr uint8_t kMoveCount = 68;
static_assert(sizeof(kMoves) / sizeof(kMoves[0]) == kMoveCount, "one entry per move id 0-67");

// A move id outside the table (data or a move that renamed itself badly) counts as done.
int RunMove(CChara* c, CChara** charas, uint8_t count) {
  uint8_t id = c->Status.MoveId;
  if (id >= kMoveCount) return 1;
  return kMoves[id](c, charas, count);
}

void ClearStoredCharge(CharaStatus& s) {
  s.MoveCharge = 0.0f;
  s.MoveCharged = 0;
  s.PrevMoveSlot = s.MoveSlotIndex;
}

void ClearMoveClocks(CharaStatus& s) {
  s.MoveTimer = s.MoveTimer2 = 0.0f;
  s.MoveHitPhase = 0;
  s.MovePhase = 0;
  s.MoveOnce = 0;
}

void ClearAttackData(CharaStatus& s) {
  s.AttackSpheres = 0;
  s.AttackHitMask = 0;
  s.AttackTrail = 0;
  for (uint8_t& n : s.AttackHitCount) n = 0;
  for (float& t : s.RehitTimer) t = 0.0f;
}

}  // namespace

int CChara::StartSpecialMove(uint8_t slot, int held, int fresh, int keepMomentum) {
  CharaStatus& s = Status;
  // 1. The gauge is the caller's condition.
  if (slot >= kNormalSlotCount) return 0;
  const MoveSlot& def = NormalSlot[slot];
  if (def.MoveId == kEmptySlot) return 0;
  if (s.DisabledActions & (kDisableNormalSlot0 << slot)) return 0;
  // 2. A stored charge belongs to the slot it was stored in.
  if (slot != s.PrevMoveSlot) ClearStoredCharge(s);
  // 3.
  if (fresh) {
    ClearMoveClocks(s);
    movekit::ForgetSlots(this);
    ClearAttackData(s);
    if (!keepMomentum) s.Momentum = CVector3();
    if (!s.MoveCharged) ClearStoredCharge(s);
  }
  // 4.
  s.MoveSlotIndex = slot;
  if (!s.MoveHeld && !s.MoveCharged) s.MoveChargeTime = 0.0f;
  s.MoveHeld = uint8_t(held ? 1 : 0);
  s.MoveId = def.MoveId;
  s.MoveVariant = def.Variant;
  // 5. While the input is held the move's own charge phase runs; the fighter stays in its state.
  if (held && def.ChargeKind != 0 && !s.MoveCharged) {
    UpdateSpecialMove(nullptr, 0);
    // 7. Kinds 3 and 4 report that nothing has started yet.
    return def.ChargeKind == 3 || def.ChargeKind == 4 ? 0 : 1;
  }
  // 6.
  s.ActionState = kSpecialMoveState;
  s.SlotGauge[slot] = 0.0f;
  Stats.SlotUses[slot] += 1;
  s.MoveHeld = 0;
  s.MoveCharged = 0;
  return 1;
}

int CChara::StartSuperMove(uint8_t slot) {
  CharaStatus& s = Status;
  // 1. The second super needs life below one sixth; the awakened state is the caller's condition.
  if (slot >= kSuperSlotCount) return 0;
  if (slot == 1 && s.Life >= float(MaxLife / 6) && !s.NoLimit) return 0;
  if (s.DisabledActions & (kDisableSuperSlot0 << slot)) return 0;
  const MoveSlot& def = SuperSlot[slot];
  if (def.MoveId == kEmptySlot) return 0;
  // 2.
  ClearMoveClocks(s);
  movekit::ForgetSlots(this);
  s.MoveChargeTime = 0.0f;
  s.MoveId = def.MoveId;
  s.MoveVariant = def.Variant;
  Stats.SuperUses[slot] += 1;
  s.MoveSlotIndex = slot;
  s.ActionState = kSpecialMoveState;
  // 3. A negative gain rate keeps the fighter awakened for good.
  if (s.AwakeningGainRate >= 0.0f) {
    s.AwakeningGauge = 0.0f;
    s.Awakened = 0;
  }
  // 4.
  ClearAttackData(s);
  s.Guard.Spin = 0.0f;
  s.Momentum = CVector3();
  // 5.
  if (slot == 0) RaiseMagicWall();
  return 1;
}

int CChara::UpdateSpecialMove(CChara** charas, uint8_t count) {
  CharaStatus& s = Status;
  // 1. The slide of a sliding move, applied straight to the position and the aim point.
  const float length = s.Momentum.Length();
  if (HasSlideFriction() && length > 1.0f) {
    const float dt = GetFrameSeconds();
    const float friction = MoveSpeed * (s.Awakened ? 1.8f : 1.0f) * (s.MoveId == 12 ? 2.3f : 1.5f);
    float shorter = length - dt * friction;
    if (shorter < 0.0f) shorter = 0.0f;
    s.Momentum = s.Momentum * (shorter / length);
    const CVector3 step = s.Momentum * dt;
    s.Position += step;
    if (HitSpherePositions && HitSphereCount > 1) HitSpherePositions[1] += step;
  }
  // 2-3.
  const int result = RunMove(this, charas, count);
  if (result == 0) return 0;
  // 4. The move is over: its presentation goes with it. RunAction clears the state.
  s.EventCamera.DarkenClock = 0;
  s.EventCamera.DarkenAlpha = 0;
  s.EventCamera.Active = 0;
  for (uint8_t slot = kEffectSlotMove; slot < kEffectSlotNone; ++slot) RemoveEffect(slot);
  movekit::ForgetSlots(this);
  StopLoopSound();
  // A move may end mid-vanish or with its captive still held: neither may stay so, or the
  // captive would be left in state 15, unhittable, for good.
  s.Opacity = 1.0f;
  movekit::ReleaseCaptive(this);
  return result;
}

bool CChara::StoreMoveCharge() {
  CharaStatus& s = Status;
  if (!s.MoveHeld || s.MoveSlotIndex >= kNormalSlotCount) return false;
  if (NormalSlot[s.MoveSlotIndex].ChargeKind != 4 || s.MoveChargeTime < kFullChargeSeconds) return false;
  s.MoveCharge = kStoredChargeSeconds;
  s.PrevMoveSlot = s.MoveSlotIndex;
  s.MoveCharged = 1;
  s.MoveHeld = 0;
  const CVector3 at = GetHitSpherePoint(this, 1);
  SpawnEffect(&at, nullptr, 1, kStoreEffect, 0, 0.0f, kNoSelector, kNoSelector, kEffectSlotNone, 1);
  return true;
}

bool CChara::RaiseMagicWall() {
  CharaStatus& s = Status;
  // Once per move: MoveHitPhase also tells the guard and hit code that the wall is up.
  if (s.ActionState != kSpecialMoveState || s.MoveHitPhase != 0) return false;
  s.MoveHitPhase = 1;
  s.Guard.Arc = 360.0f;
  s.Guard.Radius = 10.0f;
  s.Guard.Kind = 8;
  s.Guard.Offset = CVector3(0.0f, 3.5f, 0.0f);
  s.Guard.WallDurability = SuperSlot[s.MoveSlotIndex < kSuperSlotCount ? s.MoveSlotIndex : 0].Durability;
  SpawnEffect(&s.Position, &s.Rotation, 0, kMagicWallEffect, 1, 0.0f, 0, 0, kEffectSlotGuard, 1);
  return true;
}

void CChara::SetEventCamera(const CVector3* eyeOffset, float pitch, float yaw, float lookAtHeight,
                            int rollWithFighter) {
  struct EventCamera& cam = Status.EventCamera;
  CMatrix body;
  body.SetRotationXY(Status.Rotation);
  const CVector3 up = CVector3(0, 1, 0).Transform(body);
  cam.Target = GetHitSpherePoint(this, 1) + up * lookAtHeight;
  CMatrix turn;
  turn.SetRotationXYf(pitch, yaw);
  cam.Eye = cam.Target + (eyeOffset ? eyeOffset->Transform(turn) : CVector3());
  cam.Up = rollWithFighter ? up : CVector3(0, 1, 0);
  cam.Active = 1;
}

// Both fades stay inside 0..192: a fade may start where the other stopped half way, and the
// alpha is a byte.
bool CChara::FadeInDarkening() {
  struct EventCamera& cam = Status.EventCamera;
  if (cam.DarkenAlpha >= kDarkenMax) return false;
  cam.DarkenClock += GetFrameMs();
  if (cam.DarkenClock < kDarkenStepMs) return false;
  cam.DarkenClock -= kDarkenStepMs;
  const int next = cam.DarkenAlpha + kDarkenInStep;
  cam.DarkenAlpha = uint8_t(next > kDarkenMax ? kDarkenMax : next);
  return cam.DarkenAlpha == kDarkenMax;
}

bool CChara::FadeOutDarkening() {
  struct EventCamera& cam = Status.EventCamera;
  if (cam.DarkenAlpha == 0) return false;
  if (cam.DarkenAlpha > kDarkenMax) cam.DarkenAlpha = kDarkenMax;
  cam.DarkenClock += GetFrameMs();
  if (cam.DarkenClock < kDarkenStepMs) return false;
  cam.DarkenClock -= kDarkenStepMs;
  cam.DarkenAlpha = cam.DarkenAlpha > kDarkenOutStep ? uint8_t(cam.DarkenAlpha - kDarkenOutStep) : 0;
  return cam.DarkenAlpha == 0;
}
