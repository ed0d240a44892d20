// The shot tests' fixture: the fighter fixture with a placeholder effect in every effect slot
// (blast effects 3 s long, the others 1 s), a rigged creature with five animation sets and
// nine attach points in skinned-mesh slots 0 and 1, and the shot list. The shot broadcasts are
// recorded.
#pragma once

#include <string>
#include <vector>

#include "game/battle/shot.h"
#include "game/fighter/support/fighter_fixture.h"

namespace shottest {

struct ShotEcho {
  std::string what;
  int serial;
  int type;
  float power;
};
std::vector<ShotEcho>& ShotEchoes();

// Animation set periods of the creature model.
constexpr float kCreatureSetSeconds[5] = {1.0f, 1.2f, 1.5f, 2.0f, 0.8f};

class ShotTest : public fightertest::FighterTest {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The shots in list order.
  static std::vector<CShot*> Shots();
  // The effect slot an instance was made from, -1 when none.
  static int EffectSlot(const CEffectInstance* e);
  static std::vector<CEffectInstance*> LiveInstances();
  static void LoadPlaceholderEffect(uint16_t slot);
};

}  // namespace shottest
