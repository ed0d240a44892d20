// What the fighter calls of modules that have not landed yet: the network echo senders, the
// shot accessor, and (in standins.cpp) weak definitions of every fighter operation that a
// sibling module implements. A real definition anywhere in the game replaces the weak one at
// link time; whoever lands the real one deletes its stand-in in the same change.
#pragma once

#include <cstdint>

class CChara;
class CShot;
class CVector3;
struct RemoteUnit;

// ---- echo of battle events to the network clients ----
// Each does nothing and returns 0 unless this program hosts a running network battle.
int BroadcastPlaySound(uint8_t sound, uint8_t fighter, const CVector3* position, int follow, int loop);
int BroadcastStopLoopSound(uint8_t fighter);
// voice 255 = whatever voice the fighter is playing.
int BroadcastPlayVoice(uint8_t voice, uint8_t fighter, int stop);
int BroadcastSpawnEffect(const CVector3* position, const CVector3* rotation, int32_t autoRemove,
                         int32_t keep, int16_t effect, float startTime, uint8_t positionSelector,
                         uint8_t rotationSelector, uint8_t slot, uint8_t fighter);
int BroadcastRemoveEffect(uint8_t slot, uint8_t fighter);
int BroadcastSpawnShot(CShot* shot, const CVector3* velocity, float power, uint8_t type,
                       CChara* owner, CChara* target, int16_t serial);
int BroadcastTriggerShot(int16_t serial);
int BroadcastDestroyShot(int16_t serial);
int BroadcastChangeCharaData(uint8_t fighter, uint8_t definition);
int BroadcastCommandRemoteUnit(const RemoteUnit* unit, const CVector3* orderPoint, CChara* owner,
                               CChara* target, uint8_t order, uint8_t unit_index);
int BroadcastChangeWeaponAnimation(uint8_t part, uint8_t animation, uint8_t fighter);
int BroadcastSpawnSummon(CChara* owner, uint8_t definition, const CVector3* position, uint8_t slot);
int BroadcastReleaseSummons(CChara* owner);

// ---- shots ----
// The shot type id of a live shot; 255 while the shot module is not there.
uint8_t GetShotTypeOf(const CShot* shot);
