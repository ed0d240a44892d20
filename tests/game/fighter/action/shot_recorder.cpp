#include "shot_recorder.h"

class CShot;

namespace actiontest {

std::vector<ShotRequest>& Shots() {
  static std::vector<ShotRequest> shots;
  return shots;
}

}  // namespace actiontest

CShot* SpawnShot(const CVector3* position, const CVector3* direction, float, uint8_t type, CChara* owner,
                 CChara* target, int16_t serial) {
  actiontest::ShotRequest r;
  if (position) r.position = *position;
  r.hasDirection = direction != nullptr;
  if (direction) r.direction = *direction;
  r.type = type;
  r.owner = owner;
  r.target = target;
  r.serial = serial;
  actiontest::Shots().push_back(r);
  return nullptr;
}
