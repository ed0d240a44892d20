// Everything a fighter makes heard or seen: voices from its sound table, sounds by id with a
// held looping sound, effects attached to points of the fighter and kept in numbered slots.
// Every start and stop is echoed to the network clients right after it happens here.
#include "engine/effect.h"
#include "engine/meshslots.h"
#include "engine/skinmesh.h"
#include "game/battle/shot.h"
#include "game/fighter/chara.h"
#include "game/versus/net_senders.h"
#include "services/sound.h"

namespace {

constexpr int16_t kUndirectedStartEffect = 81;

CVector3* HitSpherePtr(CChara* c, uint32_t i) {
  if (!c->HitSpherePositions || i >= c->HitSphereCount) return nullptr;
  return &c->HitSpherePositions[i];
}

RemoteUnit* UnitAt(CChara* c, uint32_t i) {
  if (!c->Status.RemoteUnits || i >= c->RemoteUnitCount) return nullptr;
  return &c->Status.RemoteUnits[i];
}

// The point an effect follows for a position selector; null when the selector attaches
// nothing or names something this fighter does not have.
const CVector3* SelectPoint(CChara* c, uint8_t sel) {
  CharaStatus& s = c->Status;
  CChara* t = c->Target;
  if (sel == 0) return &s.Position;
  if (sel == 1) return t ? &t->Status.Position : nullptr;
  if (sel == 2) return &s.HeldPartPoint;
  if (sel == 3) return &s.GuardPoint;
  if (sel == 4) return t ? &t->Status.GuardPoint : nullptr;
  if (sel >= 5 && sel <= 20) {
    uint32_t i = sel - 5u;
    return s.BonePointPositions && i < c->BonePointCount ? &s.BonePointPositions[i] : nullptr;
  }
  if (sel >= 21 && sel <= 40) return HitSpherePtr(c, sel - 21u);
  if (sel >= 41 && sel <= 59) return t ? HitSpherePtr(t, sel - 41u) : nullptr;
  if (sel == 61 || sel == 62) {
    CChara* summon = s.Summon[sel - 61];
    return summon ? &summon->Status.Position : nullptr;
  }
  if (sel >= 66 && sel <= 85) {
    RemoteUnit* u = UnitAt(c, sel - 66u);
    return u ? &u->MuzzlePoint : nullptr;
  }
  if (sel >= 86 && sel != kNoSelector) {
    RemoteUnit* u = UnitAt(c, sel - 86u);
    return u ? &u->Position : nullptr;
  }
  return nullptr;
}

const CVector3* SelectRotation(CChara* c, uint8_t sel) {
  CharaStatus& s = c->Status;
  CChara* t = c->Target;
  switch (sel) {
    case 0: return &s.Rotation;
    case 1: return t ? &t->Status.Rotation : nullptr;
    case 2: return &s.HeldPartRotation;
    case 3: return &s.GuardRotation;
    case 4: return t ? &t->Status.GuardRotation : nullptr;
    case 21: return &s.AimRotation;
    case 61:
    case 62: {
      CChara* summon = s.Summon[sel - 61];
      return summon ? &summon->Status.Rotation : nullptr;
    }
    default:
      break;
  }
  if (sel >= 66 && sel != kNoSelector) {
    RemoteUnit* u = UnitAt(c, sel - 66u);
    return u ? &u->Rotation : nullptr;
  }
  return nullptr;
}

// The field behind an effect slot; null for slot 25 and every slot that keeps nothing.
CEffectInstance** EffectSlot(CChara* c, uint8_t slot) {
  CharaStatus& s = c->Status;
  if (slot == kEffectSlotGuard) return &s.GuardEffect;
  if (slot == kEffectSlotBind) return &s.BindEffect;
  if (slot >= kEffectSlotAfterImage && slot < kEffectSlotMove) return &s.AfterImage[slot - kEffectSlotAfterImage];
  if (slot >= kEffectSlotMove && slot < kEffectSlotNone) return &s.MoveEffect[slot - kEffectSlotMove];
  if (slot >= kEffectSlotRemoteUnit) {
    RemoteUnit* u = UnitAt(c, slot - kEffectSlotRemoteUnit);
    return u ? &u->Effect : nullptr;
  }
  return nullptr;
}

}  // namespace

uint8_t CChara::PlayVoice(uint8_t index) {
  if (index >= SoundCount || !Sounds) return kNoFreeVoice;
  CharaStatus& s = Status;
  const SoundDef& def = Sounds[index];
  // A voice at least as long as what is left of the current one takes the face over; a
  // shorter one is still heard.
  if (def.Duration >= s.VoiceTime) {
    s.VoiceTime = def.Duration;
    for (int k = 0; k < 3; ++k) s.FaceTrack[k] = def.FaceTrack[k];
    s.FaceTime = 0.0f;
  }
  uint16_t slot = uint16_t(def.SoundSlot);
  uint8_t voice = PlaySoundOnFreeVoice(slot, 0, true);
  s.VoiceSound = def.SoundSlot;
  s.VoiceChannel = voice;
  if (voice != kNoFreeVoice) SetSoundVoicePosition(slot, voice, &s.Position, true);
  uint8_t c = def.SummonFace;
  if (c != 0 && c / 50 < 2) {
    CChara* summon = s.Summon[c / 50];
    uint8_t own = c % 50;
    // The number comes from the file; the summon's table may be shorter.
    if (summon && summon->Sounds && own < summon->SoundCount) {
      summon->Status.VoiceTime = def.Duration;
      for (int k = 0; k < 3; ++k) summon->Status.FaceTrack[k] = summon->Sounds[own].FaceTrack[k];
      summon->Status.FaceTime = 0.0f;
    }
  }
  BroadcastPlayVoice(index, GetCharaIndex(), 0);
  return voice;
}

uint8_t CChara::PlaySound(uint16_t sound, const CVector3* position, int follow, int loop) {
  if (sound == 255) return kNoFreeVoice;
  CharaStatus& s = Status;
  if (loop && s.HeldSound != -1 && s.HeldSoundChannel != 255)
    StopSoundVoice(uint16_t(s.HeldSound), s.HeldSoundChannel, true);
  uint8_t voice = PlaySoundOnFreeVoice(sound, loop ? kSoundPlayLooping : 0, true);
  if (position && voice != kNoFreeVoice) SetSoundVoicePosition(sound, voice, position, follow != 0);
  if (loop) {
    s.HeldSound = int16_t(sound);
    s.HeldSoundChannel = voice;
  }
  BroadcastPlaySound(sound, GetCharaIndex(), position, follow, loop);
  return voice;
}

void CChara::StopVoice() {
  CharaStatus& s = Status;
  if (s.VoiceTime > 0.0f && s.VoiceChannel != 255 && s.VoiceSound != -1) {
    StopSoundVoice(uint16_t(s.VoiceSound), s.VoiceChannel, true);
    s.VoiceTime = 0.0f;
    s.FaceTime = 0.0f;
    s.VoiceSound = -1;
    s.VoiceChannel = 255;
    s.FaceTrack[0] = s.FaceTrack[1] = s.FaceTrack[2] = 0;
  }
  BroadcastPlayVoice(255, GetCharaIndex(), 1);
}

void CChara::StopVoiceSound(uint8_t index) {
  if (index >= SoundCount || !Sounds) return;
  CharaStatus& s = Status;
  s.FaceTime = 0.0f;
  s.VoiceTime = 0.0f;
  s.FaceTrack[0] = s.FaceTrack[1] = s.FaceTrack[2] = 0;
  StopSound(uint16_t(Sounds[index].SoundSlot));
  BroadcastPlayVoice(index, GetCharaIndex(), 1);
}

void CChara::StopLoopSound() {
  CharaStatus& s = Status;
  if (s.HeldSound == -1 && s.HeldSoundChannel == 255) return;
  // A loop that found no free voice here still names its sound, and plays on the clients it
  // was echoed to: it is forgotten and its stop echoed all the same, or no later move could
  // start a held sound again.
  if (s.HeldSound != -1 && s.HeldSoundChannel != 255)
    StopSoundVoice(uint16_t(s.HeldSound), s.HeldSoundChannel, true);
  s.HeldSound = -1;
  s.HeldSoundChannel = 255;
  BroadcastStopLoopSound(GetCharaIndex());
}

bool CChara::SpawnEffect(const CVector3* position, const CVector3* direction, int autoRemove,
                         int16_t effect, int keep, float startTime, uint8_t positionSelector,
                         uint8_t rotationSelector, uint8_t slot, int broadcast) {
  if (effect < 0) return false;
  CEffectInstance* inst = ::SpawnEffect(position, direction, autoRemove != 0, uint16_t(effect));
  if (!inst) return false;
  if (startTime != 0.0f) inst->SetTime(startTime);
  if (keep) inst->SetKeep(1);
  if (const CVector3* p = SelectPoint(this, positionSelector)) inst->SetFollowTarget(p);
  if (const CVector3* r = SelectRotation(this, rotationSelector)) inst->SetFollowDirection(r);
  if (CEffectInstance** field = EffectSlot(this, slot)) {
    delete *field;
    *field = inst;
  }
  if (broadcast)
    BroadcastSpawnEffect(position, direction, autoRemove, keep, effect, startTime, positionSelector,
                         rotationSelector, slot, GetCharaIndex());
  return true;
}

bool CChara::RemoveEffect(uint8_t slot) {
  CEffectInstance** field = EffectSlot(this, slot);
  if (!field || !*field) return false;
  delete *field;
  *field = nullptr;
  BroadcastRemoveEffect(slot, GetCharaIndex());
  return true;
}

void CChara::PlayAttackStartCues() {
  CharaStatus& s = Status;
  if (s.AttackStartEffect != -1 && HitSphereCount > 0 && HitSpheres && HitSpherePositions) {
    for (uint8_t i = 0; i < HitSphereCount; ++i) {
      if (!(HitSpheres[i].Group & s.AttackSpheres)) continue;
      const CVector3* direction = s.AttackStartEffect == kUndirectedStartEffect ? nullptr : &s.Rotation;
      SpawnEffect(&HitSpherePositions[i], direction, 1, s.AttackStartEffect, 0, 0.0f, kNoSelector,
                  kNoSelector, kEffectSlotNone, 1);
      s.AttackStartEffect = -1;
      break;
    }
  }
  if (s.AttackStartSound != -1) {
    if (s.AttackStartSound != 255) PlaySound(uint16_t(s.AttackStartSound), &s.Position, 0, 0);
    s.AttackStartSound = -1;
  }
}

bool CChara::EndPartAnimation() {
  CharaStatus& s = Status;
  if (s.PartAnimation == 0 || s.HeldPart >= PartCount || !Parts) return false;
  const PartDef& part = Parts[s.HeldPart];
  if (part.MeshSlot < 0 || !part.Skinned) return false;
  CSkinMesh* mesh = GetSkinMesh(uint16_t(part.MeshSlot));
  if (!mesh) return false;
  float length = float(mesh->GetAnimationLength(s.PartAnimation));
  bool done = s.PartAnimTime >= length - 0.001f;
  uint8_t a = s.PartAnimation;
  int next = -1;
  switch (CharaKind) {
    case 2:
      return false;
    case 11:
      if (a == 1) return false;
      if (done) next = a == 2 ? 1 : 0;
      break;
    case 12:
      if (s.HeldPart == 2) {
        if ((a == 1 || a == 2) && done) next = a + 2;
        break;
      }
      if (done) next = 0;
      break;
    default:
      if (done) next = 0;
      break;
  }
  if (next < 0) return false;
  ChangeWeaponAnimation(uint8_t(next), 1);
  return true;
}

bool CChara::HasSlideFriction() const {
  const CharaStatus& s = Status;
  if (s.MoveHeld && s.MoveSlotIndex < kNormalSlotCount) {
    uint8_t kind = NormalSlot[s.MoveSlotIndex].ChargeKind;
    if (kind == 3 || kind == 4) return false;
  }
  if (s.HeldShots[0] && GetShotTypeOf(s.HeldShots[0]) == 61) return false;
  if (s.MoveId == 22 || s.MoveId == 53) return false;
  if (s.ActionState == 13) {
    switch (s.MoveId) {
      case 6: case 20: case 25: case 58:
        return false;
      case 5: case 30: case 51:
        if (s.MovePhase != 0) return false;
        break;
      case 63:
        if (s.MovePhase == 1) return false;
        break;
      default:
        break;
    }
  }
  return true;
}
