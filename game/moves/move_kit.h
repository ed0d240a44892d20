// The building blocks the special moves are written in. Each move file defines its own
// CChara::SpecialMoveNN and nothing another file could need; whatever two moves share lives
// here, so that a test linking its own definitions of the moves never pulls a move file in.
//
// Conventions of every block:
// - Times are seconds of the frame clock, angles degrees, "turned by the fighter" means by its
//   pitch then its yaw, so that (0, 0, -1) is the facing and (0, 1, 0) is up.
// - The period clock is MoveTimer2, the phase clock MoveTimer (see the name map in chara.h).
// - Effects go through the fighter, which stores and echoes them. A spawn that fails (no
//   definition in the slot, a full effect list) stores and echoes nothing; a move slot asked
//   for such an effect counts as holding one that finished at once where it was asked to
//   start, so that a phase waiting on the slot goes on by its timers instead of asking again
//   every frame or waiting for good.
#pragma once

#include <cstdint>

#include "engine/math.h"

class CChara;
class CEffectInstance;
struct CameraKey;

namespace movekit {

// ---- clocks ----
float Dt();
// The period clock: adds the frame time; true (and back to 0) once it reaches `period`.
bool Every(CChara* c, float period);

// ---- animation ----
// Animation entry k of the fighter's own table, cross-faded, not restarted when already set.
void Anim(CChara* c, uint8_t entry);
// The motion has played through (clamps its time).
bool AnimFinished(CChara* c);
// Motion time >= motion length - margin; never without a body mesh.
bool AnimWithin(const CChara* c, float margin);

// ---- points and directions ----
// v turned by the fighter's pitch then yaw.
CVector3 Turned(const CChara* c, const CVector3& v);
CVector3 Facing(const CChara* c);
// Bone point i; past the definition's bone points hit sphere 1, without that the position.
// The pointer form stays valid for following (sounds, effects).
CVector3 BonePoint(const CChara* c, uint8_t i);
const CVector3* BonePointRef(CChara* c, uint8_t i);
// Hit sphere i; past the definition's spheres hit sphere 1, without that the position.
CVector3 HitSphere(const CChara* c, uint8_t i);
// The target's body point (hit sphere 1).
CVector3 BodyPoint(const CChara* c);
// The unit vector from `from` to the target's body point when it lies less than `degrees`
// off the facing, else the facing; the facing without a target.
CVector3 AimWithin(const CChara* c, const CVector3& from, float degrees);
// The ring of shots: `start` turned about Z by 360/n before each shot (so the first is already
// turned once), then about Y by `yaw`. Writes n directions.
void RingDirections(const CVector3& start, int n, float yaw, CVector3* out);
// Where a shot a move fires from a body point starts: the point, kept a unit inside the arena
// box of the current stage. A fighter clamped against a wall or the ceiling holds its hand
// past it, and a shot born behind a wall would never meet it.
CVector3 ShotStart(const CVector3& p);
// Yaw and pitch toward d at `rate` degrees per second; nothing for a zero d.
void TurnToward(CChara* c, const CVector3& d, float rate);

// ---- screen and camera ----
// Darken in: true on the frame the alpha reaches 192.
bool DarkenIn(CChara* c);
// A wait for darken out: true once, on the frame the alpha reaches 0, or on the first call
// when it was 0 already. A move that runs its closing step on it runs the step once.
bool DarkenOutReached(CChara* c);
void CameraOffset(CChara* c, const CVector3& offset, float pitch, float yaw, float lift, int upFollows);
// Orbit around `centre` (the fighter itself when null).
void Orbit(CChara* c, float distance, float pitch, float yaw, const CVector3& offset, int upFollows,
           CChara* centre = nullptr);
// Keys interpolated at t, applied as an orbit around the fighter; equal key times cut.
void KeyCamera(CChara* c, const CameraKey* keys, uint32_t count, float t);
void CameraOff(CChara* c);
// Stage shake on the current stage; nothing without one.
void Shake(float amplitude);
// Keeps the event camera for `seconds`, only while a stage exists.
void HoldCamera(CChara* c, float seconds);

// ---- voices and sounds ----
void Voice(CChara* c, uint8_t index);
bool NoHeldSound(const CChara* c);
// Sound s at p, not followed, not looping.
void Sound(CChara* c, uint16_t s, const CVector3& p);
// Sound s followed through p, looping, as the held sound (only when none plays).
void HeldSound(CChara* c, uint16_t s, const CVector3* p);
// Sound s on a free voice, placed at p (copied) when given; echoed as a plain sound when asked.
void FreeVoiceSound(CChara* c, uint16_t s, const CVector3* p, bool echo);

// ---- effects ----
constexpr uint8_t kNone = 255;
// At p, auto: removed when finished, not following, not stored, echoed.
bool FxAuto(CChara* c, int16_t e, const CVector3& p, const CVector3* dir = nullptr, float startTime = 0.0f);
// Auto, following the selected point and rotation.
bool FxFollow(CChara* c, int16_t e, const CVector3& p, const CVector3* dir, uint8_t posSel, uint8_t rotSel);
// Stored in a move slot (5-24), not auto-removed, echoed; `keep` loops it.
bool FxSlot(CChara* c, uint8_t slot, int16_t e, const CVector3& p, const CVector3* dir, uint8_t posSel,
            uint8_t rotSel, bool keep);
// Stored in a fixed or move slot with the caller's own options.
bool FxStored(CChara* c, uint8_t slot, int16_t e, const CVector3& p, const CVector3* dir, uint8_t posSel,
              uint8_t rotSel, bool keep, float startTime);
CEffectInstance* SlotEffect(const CChara* c, uint8_t slot);
// Nothing asked for the slot since it was last emptied.
bool SlotEmpty(const CChara* c, uint8_t slot);
// Holds an effect, or one that could not be spawned.
bool SlotHolds(const CChara* c, uint8_t slot);
// The slot's effect finished, or could not be spawned.
bool SlotFinished(const CChara* c, uint8_t slot);
// The effect last asked for in the slot while it holds one (or a failed one), else -1: a
// phase that turns an effect into its successor asks for the successor once.
int16_t SlotAsked(const CChara* c, uint8_t slot);
// Where the slot's effect is, or where the failed one was asked to start; `fallback` when empty.
CVector3 SlotPoint(const CChara* c, uint8_t slot, const CVector3& fallback);
// Refresh slot k with e2: once the slot's effect has finished, e2 replaces it, looping, with
// the given following and slot, echoed (once: a looping e2 does not finish, and one that could
// not be made is not asked for again). True when it replaced.
bool RefreshSlot(CChara* c, uint8_t slot, int16_t e2, const CVector3& p, const CVector3* dir, uint8_t posSel,
                 uint8_t rotSel);
// Removes the slot's effect (echoed) and forgets a failed spawn.
void RemoveSlot(CChara* c, uint8_t slot);
// Forgets all the kit keeps for the fighter: failed spawns, the effects asked for, a met
// darken-out wait. The tick's and CancelAction's clean-up, a fresh start, and the fighter's
// construction and Destroy call it: the state is keyed by the fighter's address, which a
// fighter made later may reuse.
void ForgetSlots(const CChara* c);

// ---- charge ----
// Charge block: while the button is held and the charge is below 1, adds frame seconds x the
// slot's charge rate; on the frame it reaches 1 sets it to 1 exactly, spawns effect 44 at hit
// sphere 1 and returns true.
bool ChargeBlock(CChara* c);
bool Charged(const CChara* c);
bool Released(const CChara* c);

// ---- hits ----
// A direct hit on the victim: nothing without a victim or direction.
void DirectHit(CChara* victim, int16_t damage, float knock, const CVector3& direction, uint8_t hitType,
               CChara* attacker);
// What ApplyDamage would take from `victim` for `damage` from `attacker` outside a knock-down.
int ScaledDamage(const CChara* victim, int damage, const CChara* attacker);
// A hit on the fighter itself that never takes its last life point: at most `cap`, at most
// integer life - 1 after every scaling, never below 0.
void Recoil(CChara* c, int cap, float knock, const CVector3& direction, uint8_t hitType, CChara* attacker);
// Success counter of normal slot `slot` (0-2) or super slot `slot` (0-1).
void SucceedNormal(CChara* c, uint8_t slot);
void SucceedSuper(CChara* c, uint8_t slot);
// The grab partner, null when there is none.
CChara* Captive(const CChara* c);
// Clears a grab link on both sides; a partner held in state 15 goes back to state 0, fully
// opaque.
void ReleaseCaptive(CChara* c);

// ---- companions and forms ----
// Summon a fighter of chara-table entry `definition` in summon slot 0 or 1, announced. False
// when the entry or the summon could not be made.
bool Summon(CChara* c, uint8_t definition, const CVector3& at, uint8_t slot);
void ReleaseSummons(CChara* c);
// How many units a loop may visit that keeps unit i in moveShots entry firstShot + i and in
// effect slot firstSlot + i: the unit count is a byte of the character file, the entries end
// at 19 and the slots at 24.
uint8_t UnitLoopCount(const CChara* c, uint8_t firstShot, uint8_t firstSlot);
// Units ring (r, z): every unit i ordered, with echo, to r x u + (0, 0, z), u being (0, 1, 0)
// turned about Z by 15 + 30 i degrees, with no target fighter; an idle unit starts from its
// home point.
void UnitsRing(CChara* c, float r, float z, uint8_t order);
// Form change to chara-table entry `definition`, echoed; nothing for a missing entry.
void FormChange(CChara* c, uint8_t definition, bool keepMotion);

// ---- Velisse's devices ----
struct CircleFx {
  int16_t opening, loop, closing;
};
constexpr CircleFx kVelisseCircle{49, 50, 51};
// The slot-5 circle: when slot 5 is empty, the opening effect at the position and rotation,
// following 0/0, in slot 5 (true then); afterwards refresh slot 5 with the loop.
bool Circle(CChara* c, const CircleFx& fx = kVelisseCircle);
void KeepCircle(CChara* c, const CircleFx& fx = kVelisseCircle);
// Closes it only when slot 5 holds an effect: removal echoed, the closing effect at the
// position, auto.
void CloseCircle(CChara* c, const CircleFx& fx = kVelisseCircle);
// The cartridge: held-part animation 2 and effect 52 at bone point 0 with the rotation, auto
// (following 5/0 when asked), or at `at` when given.
void Cartridge(CChara* c, bool follow, const CVector3* at = nullptr);
// The vent: darken out; on the frame the wait is met held-part animation 1, effect 33 at bone
// point 0, sound 33 on a free voice. True on that frame.
bool Vent(CChara* c);

// ---- all-or-nothing charge ----
// An all-or-nothing move released below full charge: true on the release frame (state 13)
// while the charge is below 1; such a move returns 1 from its first phase, without a counter.
bool ReleasedShort(const CChara* c);

}  // namespace movekit
