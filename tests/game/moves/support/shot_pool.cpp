// The recording spawner of the move tests: every shot a move asks for is written down and
// handed back as a live shot outside the shot list, so that a move can keep, test and destroy
// it. The shots still kept are freed when the runner tears a run down.
#include <map>

#include "game/battle/shot.h"
#include "move_runner.h"

namespace {

std::map<int16_t, CShot*>& Pool() {
  static std::map<int16_t, CShot*> pool;
  return pool;
}

int16_t g_NextSerial = 0;

void Hook() {
  if (movelab::ShotDestroyedHook()) return;
  movelab::ShotDestroyedHook() = [](int16_t serial) { Pool().erase(serial); };
  movelab::ShotsClearHook() = [] {
    for (auto& [serial, shot] : Pool()) delete shot;
    Pool().clear();
  };
}

}  // namespace

CShot* SpawnShot(const CVector3* position, const CVector3* direction, float power, uint8_t type, CChara* owner,
                 CChara* target, int16_t) {
  Hook();
  movelab::NoteShot(position, direction, power, type, target);
  auto* shot = new CShot;
  if (position) shot->Position = *position;
  if (direction) shot->Velocity = *direction;
  shot->Type.Id = type;
  shot->Owner = owner;
  shot->Target = target;
  shot->Serial = uint16_t(g_NextSerial);
  g_NextSerial = int16_t((g_NextSerial + 1) & 0x3FFF);
  Pool()[int16_t(shot->Serial)] = shot;
  return shot;
}
