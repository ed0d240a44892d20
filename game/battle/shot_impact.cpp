// What a shot's contact or expiry leads to (follow-up blasts, sticking, drains, captures),
// and the removal of a shot with everything it holds.
#include "engine/app.h"
#include "engine/effect.h"
#include "engine/meshslots.h"
#include "game/battle/shot.h"
#include "game/fighter/chara.h"
#include "game/versus/net_senders.h"
#include "services/sound.h"

namespace {

// The animation a captured fighter switches to (an entry of its motion table); -1: no capture.
int CaptureMotionEntry(uint8_t id) {
  // Ids missing from these cases return -1 and capture nothing.
  switch (id) {
    case 6: case 21: case 27: case 67: return 40;
    case 33: case 45: case 89: return 0;
    case 57: return 42;
    default: return -1;
  }
}

// Empties the awakening gauge and every slot gauge, then takes `magic` from Magic clamped at zero:
// 30 taken from 20 leaves 0.
void DrainGauges(CChara* chara, float magic) {
  CharaStatus& s = chara->Status;
  s.AwakeningGauge = 0.0f;
  for (float& g : s.SlotGauge) g = 0.0f;
  s.Magic -= magic;
  if (s.Magic < 0.0f) s.Magic = 0.0f;
}

}  // namespace

// The hit code passes kind 1 for a struck hit sphere and 2 for a guarded contact; kind 3 is also
// handled below.
void CShot::Impact(CChara* chara, const CVector3* point, uint8_t kind) {
  uint8_t id = Type.Id;
  switch (id) {
    case 5: case 16:
      SpawnFollowUpShot(point, 0.0f, 101, Owner, nullptr);
      break;
    case 10: case 54:
      SpawnFollowUpShot(point, 0.0f, 98, Owner, nullptr);
      break;
    case 19: case 25: case 30: case 31: case 55:
      // Half the damage goes to blast 100, so 40 gives 20. On a hit or guard the struck fighter is
      // passed along as well.
      SpawnFollowUpShot(point, Type.Damage * 0.5f, 100, Owner, kind == 1 || kind == 2 ? chara : nullptr);
      break;
    case 20:
      SpawnEffect(&Position, nullptr, true, 114);
      break;
    case 26:
      SpawnFollowUpShot(point, 0.0f, 103, Owner, nullptr);
      break;
    case 56:
      SpawnFollowUpShot(point, 0.0f, 102, Owner, nullptr);
      break;
    case 70:
      SpawnFollowUpShot(point, 0.0f, 99, Owner, nullptr);
      break;
    case 77:
      SpawnFollowUpShot(point, 0.0f, 104, Owner, nullptr);
      break;
    case 78:
      SpawnFollowUpShot(point, 0.0f, 105, Owner, nullptr);
      break;
    case 110: case 112: case 114:
      // A placed object that broke leaves a blast of its own, credited to nobody.
      if (Type.Damage <= 0) SpawnFollowUpShot(&Position, 0.0f, 98, nullptr, nullptr);
      break;
    case 111: case 113:
      SpawnFollowUpShot(&Position, 0.0f, 106, nullptr, nullptr);
      break;
    case 32:
      // Kind 3 makes the wave go at its next hit.
      if (kind == 3) Type.DestroyOnHit = 1;
      break;
    case 80:
      if (kind == 1 || kind == 3) {
        // It sticks where it is.
        Type.Lifetime = 5.0f;
        // A radius of 0 also stops its fighter tests, which return early for radius 0 or less.
        Type.Radius = 0.0f;
        Type.Speed = 0.0f;
        Type.TurnRate = 0.0f;
        // Only a fighter hit sets the target; kind 3 sticks with none.
        if (kind == 1) Target = chara;
      }
      break;
    case 60:
      if (kind == 1 && chara) {
        DrainGauges(chara, 0.0f);
        chara->ApplyDamage(1, 0, Owner);
        // On top of the gauge drain, one frame's seconds of magic go with each contact.
        chara->Status.Magic -= GetFrameSeconds();
        if (chara->Status.Magic < 0.0f) chara->Status.Magic = 0.0f;
      }
      break;
    case 64:
      if (kind == 1 && chara) DrainGauges(chara, 30.0f);
      break;
    default:
      break;
  }

  // Capture ids carry on here after whatever their case above did.
  int entry = CaptureMotionEntry(id);
  if (entry < 0) return;
  if (Owner) {
    CharaStatus& o = Owner->Status;
    // A capture needs a hit, an owner in action state 13 with no partner, and a living fighter not
    // in state 16.
    bool capture = kind == 1 && chara && o.ActionState == 13 && chara->Status.ActionState != 16 &&
                   chara->Status.Life > 0.0f && !o.GrabPartner;
    // The owner's held-shot slot is cleared for every capture id, whether or not the capture
    // happens.
    o.HeldShots[0] = nullptr;
    if (capture) {
      chara->EndBindReaction();
      chara->CancelAction();
      o.GrabPartner = chara;
      chara->Status.ActionState = 15;
      chara->Status.GrabPartner = Owner;
      chara->ChangeAnimation(chara->Motion[entry], 0, 0);
      Owner->SetTarget(chara);
      chara->SetTarget(Owner);
    }
  }
  // Id 57 plays no hit sound.
  if (kind == 1 && chara && id != 57) chara->PlaySound(32, &chara->Status.Position, 0, 0);
}

void CShot::Destroy() {
  // The removal is sent first, with the serial cut to 16 bits.
  BroadcastDestroyShot(int16_t(Serial));
  if (Type.Kind == kShotAnimated) {
    SpawnEffect(&Position, nullptr, true, 231);
    if (Type.Model != kNoSkinInstance) SetSkinInstanceValue(Type.Model, 0, 0);
    // The voice follows this shot's position: it must stop before the shot goes.
    if (HitCount[32] != 255) StopSoundVoice(72, HitCount[32], true);
  } else if (Type.Kind == kShotCreature) {
    SpawnEffect(&Position, nullptr, true, 272);
    if (Type.Model != kNoSkinInstance) SetSkinInstanceValue(Type.Model, 0, 1);
  }
  // Both owner and target drop this shot from their held slots, so neither keeps a pointer to it
  // after the delete.
  for (CChara* c : {Owner, Target}) {
    if (!c) continue;
    for (CShot*& held : c->Status.HeldShots)
      if (held == this) held = nullptr;
  }
  delete[] TracePoints;
  delete[] TraceAngles;
  TracePoints = TraceAngles = nullptr;
  for (CEffectInstance*& e : Effect) {
    delete e;
    e = nullptr;
  }
  // The shot is unlinked from its neighbours before `delete this`, and nothing may touch it
  // afterwards.
  if (Prev) Prev->SetNext(Next);
  if (Next) Next->SetPrev(Prev);
  delete this;
}
