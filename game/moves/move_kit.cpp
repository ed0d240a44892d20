/*
 * Supplies the building blocks special moves call each frame: clocks, animation checks, body
 * points and aim, event camera, sounds, effects, charge, hits, summons and one character's
 * devices. Most calls pass straight through to CChara or the current stage. The extra state lives
 * in one static map from fighter address to KitState. FxStored, SetSpent and DarkenOutReached
 * write it; the Slot* queries read it through Find, which never inserts. An entry stays until
 * ForgetSlots erases it, so a fighter built later at the same address would inherit it unless that
 * call runs first.
 */
#include "game/moves/move_kit.h"

#include <unordered_map>

#include "engine/app.h"
#include "engine/effect.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/shell/unity.h"
#include "game/versus/net_senders.h"
#include "services/sound.h"

namespace movekit {

namespace {

// Move slots are a run of kMoveSlotCount effect slots starting here; the mask and arrays below
// index them by slot - kFirstMoveSlot.
constexpr uint8_t kFirstMoveSlot = kEffectSlotMove;
// The failure mask is 32 bits wide, so this count must stay at 32 or below for the shifts in
// SetSpent and Spent.
constexpr uint8_t kMoveSlotCount = 20;
constexpr uint8_t kCaptiveState = 15;
constexpr int16_t kChargeFullEffect = 44;
constexpr uint8_t kSphere1Selector = 22;

// What a move remembers beyond the fighter's own fields: the effect last asked for in each
// move slot, the slots whose spawn failed with the point each was asked at, and whether a darken-out wait was already met at 0.
// Kept per fighter while a move runs; the tick and CancelAction forget it.
struct KitState {
  // Bit i set means the spawn asked for move slot kFirstMoveSlot + i failed; spentAt[i] is read
  // only while that bit is set.
  uint32_t spent = 0;
  CVector3 spentAt[kMoveSlotCount];
  // -1 means nothing asked; the initializer must list exactly kMoveSlotCount entries.
  int16_t asked[kMoveSlotCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  bool darkReported = false;
};

// The map is a function-local static, so it is built on first use and every fighter shares it.
std::unordered_map<const CChara*, KitState>& States() {
  static std::unordered_map<const CChara*, KitState> states;
  return states;
}

// Lookup only: const queries through Find never create an entry, unlike States()[c].
KitState* Find(const CChara* c) {
  auto it = States().find(c);
  return it == States().end() ? nullptr : &it->second;
}

// Fixed slots and kEffectSlotNone fall outside this range, so they are never tracked.
bool IsMoveSlot(uint8_t slot) { return slot >= kFirstMoveSlot && slot < kFirstMoveSlot + kMoveSlotCount; }

// False for a fighter with no entry and for any slot outside the move range.
bool Spent(const CChara* c, uint8_t slot) {
  const KitState* k = Find(c);
  return k && IsMoveSlot(slot) && (k->spent >> (slot - kFirstMoveSlot) & 1u);
}

// A non-null point records a failure there and creates the entry; null only clears the bit,
// leaving spentAt stale but unread.
void SetSpent(const CChara* c, uint8_t slot, const CVector3* at) {
  if (!IsMoveSlot(slot)) return;
  uint32_t bit = 1u << (slot - kFirstMoveSlot);
  if (at) {
    KitState& k = States()[c];
    k.spent |= bit;
    k.spentAt[slot - kFirstMoveSlot] = *at;
  } else if (KitState* k = Find(c)) {
    k->spent &= ~bit;
  }
}

// An index past the count falls back to sphere 1 when one exists: with count 3, i = 5 gives sphere
// 1; with count 1 it gives null; so does a null array.
const CVector3* HitSphereRef(const CChara* c, uint8_t i) {
  if (!c->HitSpherePositions) return nullptr;
  if (i < c->HitSphereCount) return &c->HitSpherePositions[i];
  return c->HitSphereCount > 1 ? &c->HitSpherePositions[1] : nullptr;
}

}  // namespace

// ---- clocks ----

float Dt() { return GetFrameSeconds(); }

// Resets to 0 instead of subtracting the period, so overshoot is dropped: period 0.5 with 0.2 s
// frames gives 0.2, 0.4, 0.6 (true), then 0.
bool Every(CChara* c, float period) {
  float& t = c->Status.MoveTimer2;
  t += Dt();
  if (t < period) return false;
  t = 0.0f;
  return true;
}

// ---- animation ----

void Anim(CChara* c, uint8_t entry) {
  // Entries at or past kMotionCount are ignored rather than read out of the table.
  if (entry >= kMotionCount) return;
  c->ChangeAnimation(c->Motion[entry], 0, 0);
}

bool AnimFinished(CChara* c) { return c->IsAnimationFinished(); }

// Without a mesh there is no length to compare against, so the answer is false.
bool AnimWithin(const CChara* c, float margin) {
  if (!c->GetMesh()) return false;
  return c->AnimTime >= c->GetAnimationLength() - margin;
}

// ---- points and directions ----

CVector3 Turned(const CChara* c, const CVector3& v) {
  CMatrix m;
  m.SetRotationXY(c->Status.Rotation);
  return v.Transform(m);
}

CVector3 Facing(const CChara* c) { return Turned(c, CVector3(0, 0, -1)); }

// The result points into the fighter's own arrays or at its Position, so anything following it
// tracks the body; the order tried is bone point, then sphere 1, then position.
const CVector3* BonePointRef(CChara* c, uint8_t i) {
  CharaStatus& s = c->Status;
  if (s.BonePointPositions && i < c->BonePointCount) return &s.BonePointPositions[i];
  if (const CVector3* p = HitSphereRef(c, 1)) return p;
  return &s.Position;
}

CVector3 BonePoint(const CChara* c, uint8_t i) { return *BonePointRef(const_cast<CChara*>(c), i); }

CVector3 HitSphere(const CChara* c, uint8_t i) {
  const CVector3* p = HitSphereRef(c, i);
  return p ? *p : c->Status.Position;
}

CVector3 BodyPoint(const CChara* c) { return HitSphere(c, 1); }

// Example with degrees 30: a target 20 degrees off the facing gives the direction to it, one 40
// degrees off gives the facing. A target sitting exactly at `from` also gives the facing.
CVector3 AimWithin(const CChara* c, const CVector3& from, float degrees) {
  const CVector3 facing = Facing(c);
  if (!c->Target) return facing;
  CVector3 to = BodyPoint(c->Target) - from;
  if (to.Length() <= 0.0f) return facing;
  to = to.Normalized();
  const float angle = to.AngleTo(&facing);
  return angle < degrees ? to : facing;
}

// The step turn is applied before writing, so for n = 4 the outputs are start turned 90, 180, 270
// and 360 degrees; the last equals start. `out` must hold n vectors.
void RingDirections(const CVector3& start, int n, float yaw, CVector3* out) {
  if (n <= 0) return;
  CMatrix step, turn;
  step.SetRotationZ(360.0f / float(n));
  turn.SetRotationY(yaw);
  CVector3 d = start;
  for (int i = 0; i < n; ++i) {
    d = d.Transform(step);
    out[i] = d.Transform(turn);
  }
}

// The limit is half - 1, or 0 when half is 1 or less. With half.x 10, p.x 12 becomes 9 and -12
// becomes -9. Without a stage, p is returned unchanged.
CVector3 ShotStart(const CVector3& p) {
  const CStage* stage = GetCurrentStage();
  if (!stage) return p;
  auto clamp = [](float v, float half) {
    const float limit = half > 1.0f ? half - 1.0f : 0.0f;
    return v > limit ? limit : (v < -limit ? -limit : v);
  };
  const CVector3& h = stage->HalfExtents;
  return CVector3(clamp(p.x, h.x), clamp(p.y, h.y), clamp(p.z, h.z));
}

// A zero direction is skipped before it reaches the turn calls; yaw turns before pitch.
void TurnToward(CChara* c, const CVector3& d, float rate) {
  if (d.Length() <= 0.0f) return;
  c->TurnYawToward(&d, rate);
  c->TurnPitchToward(&d, rate);
}

// ---- screen and camera ----

bool DarkenIn(CChara* c) {
  // Clearing the flag lets the next darken-out wait report again.
  if (KitState* k = Find(c)) k->darkReported = false;
  return c->FadeInDarkening();
}

// While alpha is above 0, the fade runs and true comes on the frame FadeOutDarkening succeeds; the
// flag then makes later calls at alpha 0 return false. If alpha is already 0, only the first call
// returns true until DarkenIn or ForgetSlots clears the flag.
bool DarkenOutReached(CChara* c) {
  if (c->Status.EventCamera.DarkenAlpha > 0) {
    if (KitState* k = Find(c)) k->darkReported = false;
    if (!c->FadeOutDarkening()) return false;
    // Written through States()[c] because Find may have found no entry.
    States()[c].darkReported = true;
    return true;
  }
  KitState& k = States()[c];
  if (k.darkReported) return false;
  k.darkReported = true;
  return true;
}

void CameraOffset(CChara* c, const CVector3& offset, float pitch, float yaw, float lift, int upFollows) {
  c->SetEventCamera(&offset, pitch, yaw, lift, upFollows);
}

void Orbit(CChara* c, float distance, float pitch, float yaw, const CVector3& offset, int upFollows,
           CChara* centre) {
  c->SetEventCameraOrbit(distance, pitch, yaw, &offset, upFollows, centre ? centre : c);
}

void KeyCamera(CChara* c, const CameraKey* keys, uint32_t count, float t) {
  CameraKey k;
  k.Distance = k.Pitch = k.Yaw = k.Time = 0.0f;
  k.UpFollows = 0;
  InterpolateCameraKeys(keys, count, t, &k);
  c->SetEventCameraOrbit(k.Distance, k.Pitch, k.Yaw, &k.Offset, k.UpFollows, c);
}

void CameraOff(CChara* c) { c->Status.EventCamera.Active = 0; }

void Shake(float amplitude) {
  if (CStage* stage = GetCurrentStage()) stage->SetShake(amplitude);
}

void HoldCamera(CChara* c, float seconds) {
  if (GetCurrentStage()) c->Status.EventCamera.Time = seconds;
}

// ---- voices and sounds ----

void Voice(CChara* c, uint8_t index) { c->PlayVoice(index); }

// Both the sound id (-1) and the channel (255) must show empty.
bool NoHeldSound(const CChara* c) { return c->Status.HeldSound == -1 && c->Status.HeldSoundChannel == 255; }

void Sound(CChara* c, uint16_t s, const CVector3& p) { c->PlaySound(s, &p, 0, 0); }

void HeldSound(CChara* c, uint16_t s, const CVector3* p) {
  if (NoHeldSound(c)) c->PlaySound(s, p, 1, 1);
}

void FreeVoiceSound(CChara* c, uint16_t s, const CVector3* p, bool echo) {
  // 255 means no free voice, so no position is set; the echo is still sent when asked.
  const uint8_t voice = PlaySoundOnFreeVoice(s, 0, true);
  if (voice != 255 && p) SetSoundVoicePosition(s, voice, p, false);
  if (echo) BroadcastPlaySound(s, c->GetCharaIndex(), p, 0, 0);
}

// ---- effects ----

bool FxAuto(CChara* c, int16_t e, const CVector3& p, const CVector3* dir, float startTime) {
  return c->SpawnEffect(&p, dir, 1, e, 0, startTime, kNone, kNone, kEffectSlotNone, 1);
}

bool FxFollow(CChara* c, int16_t e, const CVector3& p, const CVector3* dir, uint8_t posSel, uint8_t rotSel) {
  return c->SpawnEffect(&p, dir, 1, e, 0, 0.0f, posSel, rotSel, kEffectSlotNone, 1);
}

bool FxStored(CChara* c, uint8_t slot, int16_t e, const CVector3& p, const CVector3* dir, uint8_t posSel,
              uint8_t rotSel, bool keep, float startTime) {
  // Stored spawns pass 0 where FxAuto passes 1, and `keep` becomes the loop flag.
  const bool made = c->SpawnEffect(&p, dir, 0, e, keep ? 1 : 0, startTime, posSel, rotSel, slot, 1);
  // The request is recorded even when the spawn fails, so SlotAsked can keep RefreshSlot from
  // asking again.
  if (IsMoveSlot(slot)) States()[c].asked[slot - kFirstMoveSlot] = e;
  if (made) {
    // Success clears any earlier failure mark, so the live effect alone decides the slot's state.
    SetSpent(c, slot, nullptr);
  } else if (IsMoveSlot(slot)) {
    // What the slot held goes as storing would have removed it, so the slot tells the truth.
    if (SlotEffect(c, slot)) c->RemoveEffect(slot);
    SetSpent(c, slot, &p);
  }
  return made;
}

bool FxSlot(CChara* c, uint8_t slot, int16_t e, const CVector3& p, const CVector3* dir, uint8_t posSel,
            uint8_t rotSel, bool keep) {
  return FxStored(c, slot, e, p, dir, posSel, rotSel, keep, 0.0f);
}

CEffectInstance* SlotEffect(const CChara* c, uint8_t slot) {
  if (!IsMoveSlot(slot)) return nullptr;
  return c->Status.MoveEffect[slot - kFirstMoveSlot];
}

int16_t SlotAsked(const CChara* c, uint8_t slot) {
  const KitState* k = Find(c);
  // Gives -1 once the slot is empty, so a removed slot no longer reports what was asked.
  return k && IsMoveSlot(slot) && SlotHolds(c, slot) ? k->asked[slot - kFirstMoveSlot] : -1;
}

bool SlotEmpty(const CChara* c, uint8_t slot) { return !SlotEffect(c, slot) && !Spent(c, slot); }

bool SlotHolds(const CChara* c, uint8_t slot) { return !SlotEmpty(c, slot); }

// A failed spawn counts as finished at once; an empty slot that never failed reports false.
bool SlotFinished(const CChara* c, uint8_t slot) {
  if (CEffectInstance* e = SlotEffect(c, slot)) return e->IsFinished();
  return Spent(c, slot);
}

// Tried in order: the live effect's position, then the point a failed spawn was asked at, then the
// fallback.
CVector3 SlotPoint(const CChara* c, uint8_t slot, const CVector3& fallback) {
  if (CEffectInstance* e = SlotEffect(c, slot)) return *e->GetPosition();
  if (Spent(c, slot)) return Find(c)->spentAt[slot - kFirstMoveSlot];
  return fallback;
}

bool RefreshSlot(CChara* c, uint8_t slot, int16_t e2, const CVector3& p, const CVector3* dir, uint8_t posSel,
                 uint8_t rotSel) {
  // Two guards: wait for the current effect to finish, and refuse e2 if it was already asked. A
  // failed e2 stays marked and finished, so without the second check it would be asked for every
  // frame.
  if (!SlotFinished(c, slot) || SlotAsked(c, slot) == e2) return false;
  return FxSlot(c, slot, e2, p, dir, posSel, rotSel, true);
}

void RemoveSlot(CChara* c, uint8_t slot) {
  // The stale asked entry is harmless, because SlotAsked returns -1 once the slot is empty.
  c->RemoveEffect(slot);
  SetSpent(c, slot, nullptr);
}

// Erasing the entry drops the failure marks, points, requests and darken flag together.
void ForgetSlots(const CChara* c) { States().erase(c); }

// ---- charge ----

bool ChargeBlock(CChara* c) {
  CharaStatus& s = c->Status;
  // Stops once the charge is full or the button is up, so the full-charge effect cannot fire
  // twice.
  if (!s.MoveHeld || s.MoveChargeTime >= 1.0f) return false;
  // An out-of-range slot index borrows slot 0's charge rate.
  const uint8_t slot = s.MoveSlotIndex < kNormalSlotCount ? s.MoveSlotIndex : 0;
  // Example: rate 2 at 1/60 s frames reaches 1 after 30 frames.
  s.MoveChargeTime += Dt() * c->NormalSlot[slot].ChargeRate;
  if (s.MoveChargeTime < 1.0f) return false;
  // Clamping to exactly 1 keeps Charged true and limits the effect to this frame.
  s.MoveChargeTime = 1.0f;
  FxFollow(c, kChargeFullEffect, HitSphere(c, 1), nullptr, kSphere1Selector, kNone);
  return true;
}

bool Charged(const CChara* c) { return c->Status.MoveChargeTime >= 1.0f; }

bool Released(const CChara* c) { return c->Status.ActionState == 13; }

// ---- hits ----

void DirectHit(CChara* victim, int16_t damage, float knock, const CVector3& direction, uint8_t hitType,
               CChara* attacker) {
  // A zero-length direction counts as no hit.
  if (!victim || direction.Length() <= 0.0f) return;
  victim->StartHitReaction(damage, knock, &direction, hitType, attacker, 0);
}

int ScaledDamage(const CChara* victim, int damage, const CChara* attacker) {
  // Each step truncates through int16_t. Example: 10 damage at rate 1.0 from a same-team attacker
  // at power 2 goes 10, then 5, then 6 (6.25 truncated).
  int amount = int(int16_t(float(damage) * victim->Status.DamageTakenRate));
  if (attacker) {
    if (attacker->GetTeam() == victim->GetTeam()) amount = int(int16_t(float(amount) * 0.5f));
    const uint8_t p = attacker->Status.PowerUpLevel;
    if (p == 1) amount = int(int16_t(float(amount) * 1.1f));
    else if (p == 2) amount = int(int16_t(float(amount) * 1.25f));
    else if (p >= 3) amount = int(int16_t(float(amount) * 1.5f));
  }
  return amount;
}

void Recoil(CChara* c, int cap, float knock, const CVector3& direction, uint8_t hitType, CChara* attacker) {
  // With Life 1 or less, spare is 0 and the hit does no damage.
  const int spare = int(c->Status.Life) - 1;
  int damage = spare < cap ? spare : cap;
  if (damage < 0) damage = 0;
  // The scaling may raise the damage (power-up, handicap): lower it until what is taken
  // still leaves the last life point.
  while (damage > 0 && ScaledDamage(c, damage, attacker) > spare) --damage;
  DirectHit(c, int16_t(damage), knock, direction, hitType, attacker);
}

void SucceedNormal(CChara* c, uint8_t slot) {
  // Slots out of range are ignored.
  if (slot < kNormalSlotCount) c->GetBattleStats()->SlotMoveScore[slot] += 1;
}

void SucceedSuper(CChara* c, uint8_t slot) {
  if (slot < kSuperSlotCount) c->GetBattleStats()->SuperMoveScore[slot] += 1;
}

CChara* Captive(const CChara* c) { return c->Status.GrabPartner; }

void ReleaseCaptive(CChara* c) {
  CChara* partner = c->Status.GrabPartner;
  if (!partner) return;
  c->Status.GrabPartner = nullptr;
  // The partner's own link is cleared only if it points back at c; a link to someone else stays.
  if (partner->Status.GrabPartner == c) partner->Status.GrabPartner = nullptr;
  // Partners in any other state keep their state and opacity.
  if (partner->Status.ActionState == kCaptiveState) {
    partner->Status.ActionState = 0;
    partner->Status.Opacity = 1.0f;
  }
}

// ---- companions and forms ----

bool Summon(CChara* c, uint8_t definition, const CVector3& at, uint8_t slot) {
  const CCharaData* def = GetCharaData(definition);
  // A missing entry returns false without calling SpawnSummon.
  return def && c->SpawnSummon(def, &at, slot, 1);
}

void ReleaseSummons(CChara* c) { c->ReleaseSummons(1, 1); }

uint8_t UnitLoopCount(const CChara* c, uint8_t firstShot, uint8_t firstSlot) {
  // Example: with 6 units, firstShot 16 leaves room for 4. A start past the end goes negative and
  // is clamped to 0.
  int n = c->Status.RemoteUnits ? c->RemoteUnitCount : 0;
  const int shots = 20 - int(firstShot), slots = int(kEffectSlotNone) - int(firstSlot);
  if (n > shots) n = shots;
  if (n > slots) n = slots;
  return uint8_t(n < 0 ? 0 : n);
}

void UnitsRing(CChara* c, float r, float z, uint8_t order) {
  // This loop applies no clamp from UnitLoopCount; it visits every unit.
  const uint8_t n = c->Status.RemoteUnits ? c->RemoteUnitCount : 0;
  for (uint8_t i = 0; i < n; ++i) {
    CMatrix m;
    // Units are spread 30 degrees apart starting at 15: 15, 45, 75 and so on.
    m.SetRotationZ(15.0f + 30.0f * float(i));
    const CVector3 point = CVector3(0, 1, 0).Transform(m) * r + CVector3(0, 0, z);
    c->CommandRemoteUnit(nullptr, &point, nullptr, order, i, 1);
  }
}

void FormChange(CChara* c, uint8_t definition, bool keepMotion) {
  if (const CCharaData* def = GetCharaData(definition)) c->ChangeCharaData(def, 1, keepMotion ? 1 : 0);
}

// ---- Velisse's devices ----

bool Circle(CChara* c, const CircleFx& fx) {
  CharaStatus& s = c->Status;
  // A failed opening still marks the slot, so the next call goes on to KeepCircle instead of
  // asking again.
  if (SlotEmpty(c, kFirstMoveSlot)) {
    FxSlot(c, kFirstMoveSlot, fx.opening, s.Position, &s.Rotation, 0, 0, false);
    return true;
  }
  KeepCircle(c, fx);
  return false;
}

void KeepCircle(CChara* c, const CircleFx& fx) {
  CharaStatus& s = c->Status;
  // The loop replaces the opening once it finishes; later calls do nothing because the loop is
  // recorded as asked.
  RefreshSlot(c, kFirstMoveSlot, fx.loop, s.Position, &s.Rotation, 0, 0);
}

void CloseCircle(CChara* c, const CircleFx& fx) {
  // Returning on an empty slot keeps the closing effect from spawning twice.
  if (SlotEmpty(c, kFirstMoveSlot)) return;
  RemoveSlot(c, kFirstMoveSlot);
  FxAuto(c, fx.closing, c->Status.Position, &c->Status.Rotation);
}

void Cartridge(CChara* c, bool follow, const CVector3* at) {
  c->ChangeWeaponAnimation(2, 1);
  const CVector3 p = at ? *at : BonePoint(c, 0);
  if (follow)
    FxFollow(c, 52, p, &c->Status.Rotation, 5, 0);
  else
    FxAuto(c, 52, p, &c->Status.Rotation);
}

bool Vent(CChara* c) {
  // Everything below runs once per met wait, because DarkenOutReached reports true only once.
  if (!DarkenOutReached(c)) return false;
  c->ChangeWeaponAnimation(1, 1);
  FxAuto(c, 33, BonePoint(c, 0), &c->Status.Rotation);
  // Played without a position and without an echo.
  FreeVoiceSound(c, 33, nullptr, false);
  return true;
}

// ---- all-or-nothing charge ----

bool ReleasedShort(const CChara* c) { return Released(c) && !Charged(c); }

}  // namespace movekit
