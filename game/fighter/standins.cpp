// Weak stand-ins for what sibling modules of the game implement. Each does the least that
// keeps a battle running (nothing, a refusal, or a move that ends at once); a few keep the
// plain effect their callers depend on (damage lowers life, a knock-out sets the state). A real
// definition replaces the weak one at link time; landing it deletes the stand-in here.
#include "game/fighter/standins.h"

#include <cstring>

#include "game/fighter/chara.h"

#define WEAK __attribute__((weak))

// ---- network echo ----
WEAK int BroadcastPlaySound(uint8_t, uint8_t, const CVector3*, int, int) { return 0; }
WEAK int BroadcastStopLoopSound(uint8_t) { return 0; }
WEAK int BroadcastPlayVoice(uint8_t, uint8_t, int) { return 0; }
WEAK int BroadcastSpawnEffect(const CVector3*, const CVector3*, int32_t, int32_t, int16_t, float, uint8_t,
                              uint8_t, uint8_t, uint8_t) { return 0; }
WEAK int BroadcastRemoveEffect(uint8_t, uint8_t) { return 0; }
WEAK int BroadcastSpawnShot(CShot*, const CVector3*, float, uint8_t, CChara*, CChara*, int16_t) { return 0; }
WEAK int BroadcastTriggerShot(int16_t) { return 0; }
WEAK int BroadcastDestroyShot(int16_t) { return 0; }
WEAK int BroadcastChangeCharaData(uint8_t, uint8_t) { return 0; }
WEAK int BroadcastCommandRemoteUnit(const RemoteUnit*, const CVector3*, CChara*, CChara*, uint8_t,
                                    uint8_t) { return 0; }
WEAK int BroadcastChangeWeaponAnimation(uint8_t, uint8_t, uint8_t) { return 0; }
WEAK int BroadcastSpawnSummon(CChara*, uint8_t, const CVector3*, uint8_t) { return 0; }
WEAK int BroadcastReleaseSummons(CChara*) { return 0; }

// ---- locomotion ----

