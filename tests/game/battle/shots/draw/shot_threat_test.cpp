// The HUD's threat arrows: which shots count as threats, which side of the view they light,
// and where the arrows sit inside a viewport, also in the lower half of a split screen.
#include <cfloat>

#include "../shots_support.h"
#include "game/battle/camera_rig.h"

namespace {

using shottest::ShotTest;

class ThreatTest : public ShotTest {
 protected:
  void SetUp() override {
    ShotTest::SetUp();
    Frame();
    viewer_ = NewFighter(1, 0);
    viewer_->Status.Position = CVector3(0, 0, 0);
    viewer_->Animation = viewer_->Motion[0];
    viewer_->UpdateBoneFrames();
    viewer_->UpdateBoneFrames();
    viewer_->GetBodyPoint(&body_);
  }
  // The sides one shot marks, as a bit set (1 left, 2 right, 4 top, 8 bottom).
  int Sides(const CVector3& offset, const CVector3& velocity, float yaw = 0.0f) {
    CVector3 at = body_ + offset, dir = velocity.Normalized();
    CShot* shot = SpawnShot(&at, &dir, 0.0f, 0, nullptr, nullptr, -1);
    EXPECT_NE(shot, nullptr);
    if (!shot) return -1;
    shot->Velocity = dir;
    shot->Type.Speed = 180.0f;
    CameraRig rig{};
    rig.Angles.y = yaw;
    float distances[kThreatSides] = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
    uint8_t flags[kThreatSides] = {};
    shot->AddThreat(&rig, viewer_, distances, flags);
    shot->Destroy();
    int bits = 0;
    for (int s = 0; s < kThreatSides; ++s)
      if (flags[s]) {
        bits |= 1 << s;
        EXPECT_FLOAT_EQ(distances[s], offset.Length());
      }
    return bits;
  }
  CChara* viewer_ = nullptr;
  CVector3 body_;
};

TEST_F(ThreatTest, WhichShotsThreatenAndFromWhichSide) {
  const float h = viewer_->Height;
  struct Row {
    const char* name;
    CVector3 offset, velocity;
    float yaw;
    int sides;
  } rows[] = {
      {"exactly 200 away counts", {-200, 0, 0}, {1, 0, 0}, 0, 2},
      {"farther than 200 does not", {-200.5f, 0, 0}, {1, 0, 0}, 0, 0},
      {"moving away does not", {-100, 0, 0}, {-1, 0, 0}, 0, 0},
      {"nearer than the height does not", {-h * 0.5f, 0, 0}, {1, 0, 0}, 0, 0},
      // Level with the fighter on either side: neither the top nor the bottom arrow.
      {"from -x: the right arrow", {-100, 0, 0}, {1, 0, 0}, 0, 2},
      {"from +x: the left arrow", {100, 0, 0}, {-1, 0, 0}, 0, 1},
      {"from +z: the bottom arrow", {0, 0, 100}, {0, 0, -1}, 0, 8},
      {"from -z: the top arrow", {0, 0, -100}, {0, 0, 1}, 0, 4},
      {"from above: the top arrow", {0, 100, 0}, {0, -1, 0}, 0, 4},
      {"from below: the bottom arrow", {0, -100, 0}, {0, 1, 0}, 0, 8},
      {"the camera turned a quarter: -x lights the top", {-100, 0, 0}, {1, 0, 0}, 90, 4},
      {"a path that misses the fighter is no threat", {-100, 60, 0}, {1, 0, 0}, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(Sides(r.offset, r.velocity, r.yaw), r.sides);
  }
}

TEST(ThreatArrows, SitInsideTheirViewport) {
  struct Row {
    const char* name;
    int32_t l, t, r, b;
  } rows[] = {{"whole screen", 0, 0, 640, 480}, {"lower half", 0, 240, 640, 480}, {"right half", 320, 0, 640, 480}};
  for (const Row& v : rows) {
    SCOPED_TRACE(v.name);
    float x, y;
    ThreatArrowPosition(0, v.l, v.t, v.r, v.b, &x, &y);
    EXPECT_EQ(x, v.l + 8.0f);
    EXPECT_EQ(y, v.t + (v.b - v.t) * 0.5f - 24.0f);
    ThreatArrowPosition(1, v.l, v.t, v.r, v.b, &x, &y);
    EXPECT_EQ(x, v.r - 72.0f);
    ThreatArrowPosition(2, v.l, v.t, v.r, v.b, &x, &y);
    EXPECT_EQ(x, v.l + (v.r - v.l) * 0.5f - 32.0f);
    EXPECT_EQ(y, v.t + 8.0f);
    ThreatArrowPosition(3, v.l, v.t, v.r, v.b, &x, &y);
    EXPECT_EQ(y, v.b - 80.0f);
    // Every arrow (at most 64 x 72) lies inside the viewport.
    for (int side = 0; side < kThreatSides; ++side) {
      ThreatArrowPosition(side, v.l, v.t, v.r, v.b, &x, &y);
      EXPECT_GE(x, v.l);
      EXPECT_LE(x + 64, v.r);
      EXPECT_GE(y, v.t);
      EXPECT_LE(y + 72, v.b);
    }
  }
}

}  // namespace
