// A recording fake of the shot list's spawner: every shot the fighter asks for is kept here
// and no shot is made.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math.h"

class CChara;

namespace actiontest {

struct ShotRequest {
  CVector3 position;
  bool hasDirection = false;
  CVector3 direction;
  uint8_t type = 0;
  CChara* owner = nullptr;
  CChara* target = nullptr;
  int16_t serial = 0;
};

std::vector<ShotRequest>& Shots();

}  // namespace actiontest
