// The trail's rings as the trace buffer receives them: four diagonal vertices per trace point,
// shrinking by the trace scale from one point to the next, and the triangles the strip draws.
#include <cmath>
#include <vector>

#include "../shots_support.h"

namespace {

using shottest::ShotTest;

TEST_F(ShotTest, TraceRingsShrinkAlongTheTrail) {
  const float kDiag = std::sqrt(0.5f);
  // 45, 225, 135, 315 degrees: x signs +, -, -, +.
  const float kCornerX[4] = {kDiag, -kDiag, -kDiag, kDiag};
  const float kCornerY[4] = {kDiag, -kDiag, kDiag, -kDiag};
  for (uint8_t count : {1, 5, 9}) {
    SCOPED_TRACE(int(count));
    CVector3 at(0, 0, 0), dir(0, 0, 1);
    CShot* shot = SpawnShot(&at, &dir, 0.0f, 50, nullptr, nullptr, -1);  // a glowing shot, nine trace points
    ASSERT_NE(shot, nullptr);
    ASSERT_GE(shot->TraceCount, count);
    shot->TraceCount = count;
    shot->TraceScale = 0.5f;
    shot->Type.Radius = 2.0f;
    for (uint8_t k = 0; k < count; ++k) {
      shot->TracePoints[k] = CVector3(0, 0, -3.0f * k);
      shot->TraceAngles[k] = CVector3();
    }
    std::vector<ShotTraceVertex> v(4 * kShotTraceRings);
    EXPECT_EQ(BuildShotTraceRings(shot, v.data()), count > 1 ? 8u * (count - 1) : 0u);
    float size = 2.0f;
    for (uint8_t k = 0; k < count; ++k) {
      const float expectV = std::fmin(float(k) / float(count + 1) + 0.05f, 0.95f);
      for (int j = 0; j < 4; ++j) {
        const ShotTraceVertex& p = v[4 * k + j];
        EXPECT_NEAR(p.x, kCornerX[j] * size, 1e-5f) << "ring " << int(k) << " corner " << j;
        EXPECT_NEAR(p.y, kCornerY[j] * size, 1e-5f);
        EXPECT_NEAR(p.z, -3.0f * k, 1e-5f);
        EXPECT_EQ(p.u, kCornerX[j] < 0 ? 0.0f : 1.0f);
        EXPECT_FLOAT_EQ(p.v, expectV);
      }
      size *= 0.5f;
    }
    shot->Destroy();
  }
}

TEST_F(ShotTest, TraceRingsTurnWithTheirPoint) {
  CVector3 at(0, 0, 0), dir(1, 0, 0);
  CShot* shot = SpawnShot(&at, &dir, 0.0f, 1, nullptr, nullptr, -1);
  ASSERT_NE(shot, nullptr);
  shot->TraceCount = 2;
  shot->Type.Radius = 1.0f;
  shot->TraceScale = 1.0f;
  for (int k = 0; k < 2; ++k) {
    shot->TracePoints[k] = CVector3(-2.0f * k, 0, 0);
    shot->TraceAngles[k] = ShotTraceAngles(dir);  // flying along +x: the rings stand in the y-z plane
  }
  ShotTraceVertex v[8];
  EXPECT_EQ(BuildShotTraceRings(shot, v), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(v[i].x, i < 4 ? 0.0f : -2.0f, 1e-5f) << i;
  shot->Destroy();
}

TEST_F(ShotTest, AHeldShotRegistersWithItsOwnerWheneverItIsDrawn) {
  CChara* owner = NewFighter(1, 0);
  CVector3 at(0, 0, 0), dir(0, 0, -1);
  CShot* held = SpawnShot(&at, &dir, 0.0f, 61, owner, nullptr, -1);
  ASSERT_NE(held, nullptr);
  ASSERT_EQ(held->Type.Kind, kShotHeld);
  for (int frame = 0; frame < 2; ++frame) {
    owner->Status.HeldShots[0] = nullptr;
    held->Draw();
    EXPECT_EQ(owner->Status.HeldShots[0], held);
  }
  held->Destroy();
  EXPECT_EQ(owner->Status.HeldShots[0], nullptr);
}

}  // namespace
