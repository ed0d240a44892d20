// The echo of battle events, host only. Nothing but these senders lives in this file, so a
// test may define all of them itself and link the game library without this object.
#include <cmath>

#include "game/battle/shot.h"
#include "game/fighter/chara.h"
#include "game/versus/net_scene.h"
#include "game/versus/net_senders.h"

namespace {

// A missing fighter is sent as kNetNoChara.
uint8_t IndexOf(CChara* c) { return c ? c->GetCharaIndex() : kNetNoChara; }

// Returns 1 when queued and 0 otherwise. Every sender also returns 0 on a joining program, so a 0
// does not tell the two cases apart.
int Queue(const NetMessage& m) { return QueueNetMessage(m) ? 1 : 0; }

// A null vector is sent as zeros.
void PutVector(float out[3], const CVector3* v) {
  out[0] = v ? v->x : 0.0f;
  out[1] = v ? v->y : 0.0f;
  out[2] = v ? v->z : 0.0f;
}

}  // namespace

// Nothing is sent without a position, or when EncodeNetPosition refuses it. follow and loop are
// reduced to 0 or 1.
int BroadcastPlaySound(uint16_t sound, uint8_t fighter, const CVector3* position, int follow, int loop) {
  if (!g_NetIsHost || !position) return 0;
  NetMessage m;
  m.Type = kNetMsgPlaySound;
  NetMsgPlaySound& f = m.PlaySound;
  if (!EncodeNetPosition(position, f.Position)) return 0;
  f.Chara = fighter;
  f.Sound = sound;
  f.Follow = follow ? 1 : 0;
  f.Loop = loop ? 1 : 0;
  return Queue(m);
}

int BroadcastStopLoopSound(uint8_t fighter) {
  if (!g_NetIsHost) return 0;
  NetMessage m;
  m.Type = kNetMsgStopLoopSound;
  m.StopLoopSound.Chara = fighter;
  return Queue(m);
}

int BroadcastPlayVoice(uint8_t voice, uint8_t fighter, int stop) {
  if (!g_NetIsHost) return 0;
  NetMessage m;
  // Play and stop share one message layout; only the type tells them apart.
  m.Type = stop ? kNetMsgStopVoice : kNetMsgPlayVoice;
  m.Voice.Voice = voice;
  m.Voice.Chara = fighter;
  return Queue(m);
}

int BroadcastSpawnEffect(const CVector3* position, const CVector3* rotation, int32_t autoRemove,
                         int32_t keep, int16_t effect, float startTime, uint8_t positionSelector,
                         uint8_t rotationSelector, uint8_t slot, uint8_t fighter) {
  if (!g_NetIsHost) return 0;
  NetMessage m;
  m.Type = kNetMsgSpawnEffect;
  NetMsgSpawnEffect& f = m.SpawnEffect;
  if (!EncodeNetPosition(position, f.Position)) return 0;
  // Rotation defaults to zero angles when none is given; each axis is then encoded with
  // EncodeNetAngle.
  for (int i = 0; i < 3; ++i) f.Rotation[i] = 0;
  if (rotation) {
    f.Rotation[0] = EncodeNetAngle(rotation->x);
    f.Rotation[1] = EncodeNetAngle(rotation->y);
    f.Rotation[2] = EncodeNetAngle(rotation->z);
  }
  f.AutoRemove = autoRemove ? 1 : 0;
  f.Keep = keep ? 1 : 0;
  // The effect is sent as unsigned 16 bits, and the receiver casts it back to int16_t, so -1
  // arrives as -1.
  f.Effect = uint16_t(effect);
  f.StartTime = startTime;
  f.PositionSelector = positionSelector;
  f.RotationSelector = rotationSelector;
  f.StorageSlot = slot;
  f.Chara = fighter;
  return Queue(m);
}

int BroadcastRemoveEffect(uint8_t slot, uint8_t fighter) {
  if (!g_NetIsHost) return 0;
  NetMessage m;
  m.Type = kNetMsgRemoveEffect;
  m.RemoveEffect.StorageSlot = slot;
  m.RemoveEffect.Chara = fighter;
  return Queue(m);
}

int BroadcastSpawnShot(CShot* shot, const CVector3* velocity, float power, uint8_t type,
                       CChara* owner, CChara* target, int16_t serial) {
  if (!g_NetIsHost || !shot) return 0;
  NetMessage m;
  m.Type = kNetMsgSpawnShot;
  NetMsgSpawnShot& f = m.SpawnShot;
  // The position comes from the shot itself, and a failed encoding drops the message.
  if (!EncodeNetPosition(&shot->Position, f.Position)) return 0;
  CVector3 d = velocity ? *velocity : CVector3();
  float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // The velocity is sent as a unit direction, with power sent separately as the speed: (3,0,4) has
  // length 5 and becomes (0.6,0,0.8). A zero, infinite or NaN length leaves the vector as it was,
  // so a missing velocity goes out as zeros.
  if (length > 0.0f && std::isfinite(length)) d = CVector3(d.x / length, d.y / length, d.z / length);
  PutVector(f.Direction, &d);
  f.Speed = power;
  f.Type = type;
  f.Owner = IndexOf(owner);
  f.Target = IndexOf(target);
  f.Serial = serial;
  return Queue(m);
}

int BroadcastTriggerShot(int16_t serial) {
  if (!g_NetIsHost) return 0;
  NetMessage m;
  m.Type = kNetMsgTriggerShot;
  m.ShotSerial.Serial = serial;
  return Queue(m);
}

int BroadcastDestroyShot(int16_t serial) {
  if (!g_NetIsHost) return 0;
  NetMessage m;
  m.Type = kNetMsgDestroyShot;
  m.ShotSerial.Serial = serial;
  return Queue(m);
}

int BroadcastChangeCharaData(uint8_t fighter, uint8_t definition) {
  if (!g_NetIsHost) return 0;
  NetMessage m;
  m.Type = kNetMsgChangeCharaData;
  m.ChangeCharaData.Definition = definition;
  m.ChangeCharaData.Chara = fighter;
  return Queue(m);
}

int BroadcastCommandRemoteUnit(const RemoteUnit* unit, const CVector3* orderPoint, CChara* owner,
                               CChara* target, uint8_t order, uint8_t unit_index) {
  if (!g_NetIsHost) return 0;
  NetMessage m;
  m.Type = kNetMsgCommandRemoteUnit;
  NetMsgCommandRemoteUnit& f = m.CommandRemoteUnit;
  // Point carries the unit's own position (zeros without a unit) and Vector carries the order
  // point. unit_index is resolved on the receiver across the owner's units and then its
  // companions'.
  PutVector(f.Point, unit ? &unit->Position : nullptr);
  PutVector(f.Vector, orderPoint);
  f.Kind = order;
  f.Owner = IndexOf(owner);
  f.Target = IndexOf(target);
  f.Unit = unit_index;
  return Queue(m);
}

int BroadcastChangeWeaponAnimation(uint8_t part, uint8_t animation, uint8_t fighter) {
  if (!g_NetIsHost) return 0;
  NetMessage m;
  m.Type = kNetMsgChangeWeaponAnimation;
  // part travels as Weapon and animation as Motion.
  m.ChangeWeaponAnimation.Chara = fighter;
  m.ChangeWeaponAnimation.Weapon = part;
  m.ChangeWeaponAnimation.Motion = animation;
  return Queue(m);
}

int BroadcastSpawnSummon(CChara* owner, uint8_t definition, const CVector3* position, uint8_t slot) {
  if (!g_NetIsHost) return 0;
  NetMessage m;
  m.Type = kNetMsgSpawnSummon;
  NetMsgSpawnSummon& f = m.SpawnSummon;
  PutVector(f.Position, position);
  f.Definition = definition;
  f.Owner = IndexOf(owner);
  f.Slot = slot;
  return Queue(m);
}

int BroadcastReleaseSummons(CChara* owner) {
  if (!g_NetIsHost) return 0;
  NetMessage m;
  m.Type = kNetMsgReleaseSummons;
  // The owner is sent as its fighter index, or kNetNoChara when null.
  m.ReleaseSummons.Chara = IndexOf(owner);
  return Queue(m);
}
