// The placed-shot rule of a battle: shots scattered over the arena at its start, clear of the
// fighters and of each other.
#include <cmath>
#include <vector>

#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_util.h"
#include "game/shell/unity.h"
#include "services/net.h"

namespace {

constexpr float kPlacedSpacing = 65.0f;
// A small arena may have no room left for another point that far from the others: after this
// many draws the shot takes the last point drawn.
constexpr int kDrawsPerShot = 64;

// rand() mod floor(2h) - h, over a range of at least 1 (an arena thinner than one unit
// would otherwise divide by zero).
float DrawCoordinate(float half) {
  float span = std::floor(2.0f * half);
  int range = span >= 1.0f ? (span < 2147483647.0f ? int(span) : 2147483647) : 1;
  return float(GameRandom() % range) - half;
}

}  // namespace

void ScatterPlacedShots(CStage* stage, CChara** charas, uint8_t count, uint8_t rule, uint8_t shotType) {
  static const uint8_t kShotsPerRule[5] = {0, 10, 15, 20, 30};
  if (!stage || rule == 0 || rule >= 5) return;
  const int shots = kShotsPerRule[rule];

  std::vector<CVector3> occupied;
  occupied.reserve(size_t(count) + size_t(shots));
  for (uint8_t i = 0; charas && i < count; ++i)
    if (charas[i]) occupied.push_back(charas[i]->Status.Position);

  const float* h = stage->GetHalfExtents();
  CChara* target = charas && count > 0 ? charas[0] : nullptr;
  for (int n = 0; n < shots; ++n) {
    CVector3 p;
    for (int draw = 0; draw < kDrawsPerShot; ++draw) {
      p.x = DrawCoordinate(h[0]);
      p.z = DrawCoordinate(h[2]);
      p.y = DrawCoordinate(h[1]);
      stage->ClampPoint(&p, kPlacedSpacing);
      bool clear = true;
      for (const CVector3& o : occupied)
        if ((o - p).Length() < kPlacedSpacing) {
          clear = false;
          break;
        }
      if (clear) break;
    }
    occupied.push_back(p);
    SpawnShot(&p, nullptr, 0.0f, uint8_t(shotType + GameRandom() % 2), nullptr, target, -1);
    // The host's spawn messages would overflow the send queue in one go.
    if ((n + 1) % 5 == 0) NetFlush();
  }
}
