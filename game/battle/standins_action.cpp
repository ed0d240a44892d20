// STAND-IN of the action branch: the shot list's spawner, until the shot list lands. Weak, so
// the real one replaces it at link time. No shot is made.
#include <cstdint>

class CChara;
class CShot;
class CVector3;

__attribute__((weak)) CShot* SpawnShot(const CVector3*, const CVector3*, float, uint8_t, CChara*, CChara*,
                                       int16_t) {
  return nullptr;
}
