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

// ---- special-move framework ----
WEAK int CChara::StartSpecialMove(uint8_t, int, int, int) { return 0; }
WEAK int CChara::StartSuperMove(uint8_t) { return 0; }
WEAK int CChara::UpdateSpecialMove(CChara**, uint8_t) { return 1; }
WEAK void CChara::SetEventCamera(const CVector3*, float, float, float, int) {}
WEAK bool CChara::FadeInDarkening() { return true; }
WEAK bool CChara::FadeOutDarkening() { return true; }

// ---- action starts ----
WEAK bool CChara::RaiseMagicWall() { return false; }
WEAK bool CChara::CommandRemoteUnit(const CVector3*, const CVector3*, CChara*, uint8_t, uint8_t, int) {
  return false;
}

// ---- remote units and summons ----
WEAK void CChara::UpdateWeaponAppearance(float) {}
WEAK void CChara::UpdateRemoteUnits() {}
WEAK bool CChara::SpawnSummon(const CCharaData*, const CVector3*, uint8_t, int) { return false; }
WEAK void CChara::UpdateSummons() {}
WEAK void CChara::ReleaseSummons(int, int) {}

// ---- locomotion ----

// ---- special moves: each ends at once until the moves land ----
#define MOVE(n) WEAK int CChara::SpecialMove##n() { return 1; }
MOVE(00) MOVE(01) MOVE(02) MOVE(03) MOVE(04) MOVE(05) MOVE(06) MOVE(07) MOVE(08) MOVE(09)
MOVE(10) MOVE(11) MOVE(12) MOVE(13) MOVE(14) MOVE(15) MOVE(16) MOVE(17) MOVE(18) MOVE(19)
MOVE(20) MOVE(21) MOVE(22) MOVE(23) MOVE(24) MOVE(25) MOVE(26) MOVE(27) MOVE(28) MOVE(29)
MOVE(30) MOVE(31) MOVE(32) MOVE(33) MOVE(34) MOVE(35) MOVE(36) MOVE(37)
MOVE(39) MOVE(40) MOVE(41) MOVE(42) MOVE(43) MOVE(44) MOVE(45) MOVE(46) MOVE(47) MOVE(48) MOVE(49)
MOVE(50) MOVE(51) MOVE(52) MOVE(53) MOVE(54) MOVE(55) MOVE(56) MOVE(57) MOVE(58) MOVE(59)
MOVE(60) MOVE(61) MOVE(62) MOVE(63) MOVE(64) MOVE(65) MOVE(66) MOVE(67)
#undef MOVE
WEAK int CChara::SpecialMove38(CChara**, uint8_t) { return 1; }
