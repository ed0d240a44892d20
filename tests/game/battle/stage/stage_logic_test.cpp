// The stage's arithmetic without a device: the front-face test's argument order, the shake
// with its rumble, the view and network camera, camera keys, and the point clamp on an
// in-memory floor and walls.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/camera.h"
#include "engine/geometry.h"
#include "game/battle/camera_rig.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "tests/services/sound/sound_test_util.h"

namespace {

// Segment from above a floor facing up, down onto it: the floor's own case.
TEST(StageGeometry, FrontHelperCrossesAnUpFacingFloorOnlyComingDown) {
  // Clockwise seen from above: the normal (T1-T0) x (T2-T1) points up.
  CVector3 t0(-1, 0, -1), t1(-1, 0, 1), t2(1, 0, -1);
  CVector3 e2 = t2 - t1;
  ASSERT_GT((t1 - t0).Cross(&e2).y, 0.0f);
  CVector3 above(-0.5f, 2, -0.5f), below(-0.5f, -2, -0.5f), hit;
  EXPECT_TRUE(SegmentCrossesTriangleFront(&above, &below, &t0, &t1, &t2, &hit));
  EXPECT_FLOAT_EQ(hit.y, 0.0f);
  EXPECT_FLOAT_EQ(hit.x, -0.5f);
  EXPECT_FALSE(SegmentCrossesTriangleFront(&below, &above, &t0, &t1, &t2, &hit)) << "rising through it";
  CVector3 onFloor(-0.5f, 0, -0.5f);
  EXPECT_TRUE(SegmentCrossesTriangleFront(&above, &onFloor, &t0, &t1, &t2, &hit)) << "ending on the floor";
  CVector3 short_(-0.5f, 0.5f, -0.5f);
  EXPECT_FALSE(SegmentCrossesTriangleFront(&above, &short_, &t0, &t1, &t2, &hit)) << "stopping above it";
}

class StageShake : public sound_test::SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    Write("Sound\\rumble.wav", sound_test::StereoWav(sound_test::Distinct(44100)));
    ASSERT_TRUE(LoadSound("Sound\\rumble.wav", 0, 13, 4));
    stage_.Loaded = 1;
    stage_.ShakeEnabled = 1;
    stage_.HalfExtents = CVector3(100, 50, 100);
  }
  int Playing() {
    int n = 0;
    for (uint8_t v = 0; v < 4; ++v) n += IsSoundVoicePlaying(13, v);
    return n;
  }
  CStage stage_;
};

TEST_F(StageShake, RaisesKeepTheLargerAndZeroStopsEveryRumble) {
  stage_.SetShake(0);
  EXPECT_EQ(stage_.ShakeAmplitude, 0.0f);
  EXPECT_EQ(Playing(), 0) << "a stop while nothing shakes starts nothing";

  stage_.SetShake(2);
  EXPECT_EQ(stage_.ShakeAmplitude, 2.0f);
  EXPECT_EQ(Playing(), 1);
  stage_.SetShake(1.5f);  // smaller, in the same frame
  EXPECT_EQ(stage_.ShakeAmplitude, 2.0f);
  EXPECT_EQ(Playing(), 1) << "a smaller raise plays nothing";
  stage_.SetShake(2);  // equal
  EXPECT_EQ(Playing(), 2) << "an equal raise plays the rumble on the next free voice";
  stage_.SetShake(3);
  EXPECT_EQ(stage_.ShakeAmplitude, 3.0f);
  EXPECT_EQ(Playing(), 3);

  stage_.SetShake(0);
  EXPECT_EQ(stage_.ShakeAmplitude, 0.0f);
  EXPECT_EQ(Playing(), 0);
}

TEST_F(StageShake, DecayStopsTheFirstRumbleVoiceAtZero) {
  stage_.SetShake(0.3f);
  ASSERT_EQ(Playing(), 1);
  Pass(400);
  stage_.Update();
  EXPECT_NEAR(stage_.ShakeAmplitude, 0.1f, 1e-6);
  EXPECT_EQ(Playing(), 1);
  EXPECT_NEAR(stage_.Clock, 0.4f, 1e-6);
  Pass(400);
  stage_.Update();
  EXPECT_LE(stage_.ShakeAmplitude, 0.0f);
  EXPECT_EQ(Playing(), 0);
}

// The phase runs 1..10, 0 and on; S = A (sin 36t, sin 108t, 0).
TEST_F(StageShake, PhaseCyclesElevenStepsWithAZeroOffsetAtPhaseZero) {
  stage_.ShakeAmplitude = 2;
  for (int call = 1; call <= 23; ++call) {
    CVector3 s = stage_.AdvanceShake(nullptr);
    int t = call % 11;
    ASSERT_EQ(stage_.ShakePhase, t) << call;
    EXPECT_NEAR(s.x, 2 * std::sin(36.0 * t * M_PI / 180), 1e-5) << call;
    EXPECT_NEAR(s.y, 2 * std::sin(108.0 * t * M_PI / 180), 1e-5) << call;
    EXPECT_EQ(s.z, 0.0f);
    if (t == 0) {
      EXPECT_EQ(s.x * s.x + s.y * s.y, 0.0f);
    }
  }
}

TEST_F(StageShake, SettingOffKeepsViewStillWhileAmplitudeDecaysAndRumblePlays) {
  stage_.ShakeEnabled = 0;
  stage_.SetShake(1);
  EXPECT_EQ(Playing(), 1);
  CameraRig rig{};
  rig.Eye = CVector3(0, 5, 0);
  rig.LookAt = CVector3(0, 5, 10);
  rig.Up = CVector3(0, 1, 0);
  for (int i = 0; i < 3; ++i) {
    stage_.ApplyCamera(&rig, nullptr);
    EXPECT_EQ(GetCurrentCamera()->target.x, 0.0f);
    EXPECT_EQ(GetCurrentCamera()->target.y, 5.0f);
    EXPECT_EQ(GetCurrentCamera()->target.z, 12.0f);
    NetCamera net{};
    stage_.BuildNetCamera(&net, &rig, nullptr);
    EXPECT_EQ(net.Look[0], 0);
    EXPECT_EQ(net.Look[2], 10000);
  }
  EXPECT_EQ(stage_.ShakePhase, 0);
  Pass(500);
  stage_.Update();
  EXPECT_NEAR(stage_.ShakeAmplitude, 0.75f, 1e-6);
}

TEST_F(StageShake, EventCameraTimeShakesTheViewWithoutStageAmplitude) {
  EventCamera ev{};
  ev.Active = 1;
  ev.Eye = CVector3(0, 0, 0);
  ev.Target = CVector3(0, 0, -5);  // yaw 0: the offset is not turned
  ev.Up = CVector3(0, 1, 0);
  ev.Time = 0.5f;
  CameraRig rig{};
  rig.Eye = CVector3(50, 0, 0);
  rig.LookAt = CVector3(50, 0, 1);
  stage_.ApplyCamera(&rig, &ev);
  EXPECT_EQ(stage_.ShakePhase, 1);
  const CCamera* cam = GetCurrentCamera();
  EXPECT_EQ(cam->eye.x, 0.0f) << "the event camera is the source";
  EXPECT_NEAR(cam->target.x, 0.5f * std::sin(36 * M_PI / 180), 1e-5);
  EXPECT_NEAR(cam->target.y, 0.5f * std::sin(108 * M_PI / 180), 1e-5);
  EXPECT_NEAR(cam->target.z, -12.0f, 1e-5);

  // An inactive override leaves the rig as the source but still shakes by its time.
  ev.Active = 0;
  rig.Angles = CVector3(0, 90, 0);
  stage_.ApplyCamera(&rig, &ev);
  EXPECT_EQ(stage_.ShakePhase, 2);
  CVector3 s(0.5f * std::sin(72 * kDegToRad), 0.5f * std::sin(216 * kDegToRad), 0), turned;
  CMatrix y90;
  y90.SetRotationY(90);
  turned = s.Transform(y90);
  EXPECT_EQ(cam->eye.x, 50.0f);
  EXPECT_NEAR(cam->target.x, 50 + turned.x, 1e-5);
  EXPECT_NEAR(cam->target.y, turned.y, 1e-5);
  EXPECT_NEAR(cam->target.z, 12 + turned.z, 1e-5);

  ev.Time = 0;  // no time, no stage amplitude: still
  stage_.ApplyCamera(&rig, &ev);
  EXPECT_EQ(stage_.ShakePhase, 2);
}

// Worked by hand: the direction (1, -2, 2)/3 gives 3333, -6666, 6666 (toward zero, never
// -6667); the up vector is stored as it is.
TEST_F(StageShake, NetCameraBytesAreTruncatedTowardZero) {
  CameraRig rig{};
  rig.Eye = CVector3(1.5f, -2, 3);
  rig.LookAt = rig.Eye + CVector3(1, -2, 2);
  rig.Up = CVector3(-0.00019f, 0.99999f, 0.5f);
  NetCamera net{};
  memset(static_cast<void*>(&net), 0xCD, sizeof net);
  stage_.BuildNetCamera(&net, &rig, nullptr);
  EXPECT_EQ(net.Eye.x, 1.5f);
  EXPECT_EQ(net.Eye.y, -2.0f);
  EXPECT_EQ(net.Look[0], 3333);
  EXPECT_EQ(net.Look[1], -6666);
  EXPECT_EQ(net.Look[2], 6666);
  EXPECT_EQ(net.Up[0], -1);
  EXPECT_EQ(net.Up[1], 9999);
  EXPECT_EQ(net.Up[2], 5000);
  EXPECT_EQ(net.DarkenAlpha, 0) << "no override record: no darkening";

  EventCamera ev{};
  ev.DarkenAlpha = 144;  // inactive, but given
  stage_.BuildNetCamera(&net, &rig, &ev);
  EXPECT_EQ(net.DarkenAlpha, 144);
  EXPECT_EQ(net.Look[0], 3333) << "an inactive override does not move the camera";

  rig.Up = CVector3(0, 4, -4);  // not a unit vector: saturates instead of wrapping
  stage_.BuildNetCamera(&net, &rig, nullptr);
  EXPECT_EQ(net.Up[1], 32767);
  EXPECT_EQ(net.Up[2], -32768);

  stage_.BuildNetCamera(nullptr, &rig, nullptr);
  stage_.BuildNetCamera(&net, nullptr, &ev);
}

CameraKey Key(float t, float base, int value) {
  CameraKey k;
  k.Distance = base;
  k.Pitch = base + 1;
  k.Yaw = base + 2;
  k.Offset = CVector3(base, -base, 2 * base);
  k.UpFollows = value;
  k.Time = t;
  return k;
}

TEST(StageCameraKeys, InterpolateByTheTable) {
  const CameraKey keys[3] = {Key(1, 10, 1), Key(2, 20, 2), Key(4, 40, 3)};
  struct Case {
    const char* name;
    uint32_t count;
    float time;
    float distance, offsetY, outTime;
    int value;
  } cases[] = {
      {"one key", 1, 3, 10, -10, 1, 1},
      {"exactly on a key: whole copy", 3, 2, 20, -20, 2, 2},
      {"between", 3, 3, 30, -30, -7, 3},
      {"before the first: extrapolated from keys 0 and 1", 3, 0.5f, 5, -5, -7, 2},
      {"past the last", 3, 9, 40, -40, 4, 3},
  };
  for (const Case& c : cases) {
    CameraKey out = Key(-7, -7, -7);
    InterpolateCameraKeys(keys, c.count, c.time, &out);
    EXPECT_FLOAT_EQ(out.Distance, c.distance) << c.name;
    EXPECT_FLOAT_EQ(out.Yaw, c.distance + 2) << c.name;
    EXPECT_FLOAT_EQ(out.Offset.y, c.offsetY) << c.name;
    EXPECT_FLOAT_EQ(out.Offset.z, -2 * c.offsetY) << c.name;
    EXPECT_FLOAT_EQ(out.Time, c.outTime) << c.name;
    EXPECT_EQ(out.UpFollows, c.value) << c.name;
  }
  CameraKey out = Key(-7, -7, -7);
  InterpolateCameraKeys(keys, 0, 1, &out);
  InterpolateCameraKeys(nullptr, 3, 1, &out);
  EXPECT_EQ(out.Distance, -7.0f) << "no keys: nothing happens";
  InterpolateCameraKeys(keys, 3, 1, nullptr);

  const CameraKey same[2] = {Key(3, 10, 1), Key(3, 20, 2)};
  InterpolateCameraKeys(same, 2, 1, &out);
  EXPECT_EQ(out.Distance, 20.0f) << "two keys of one time give the later key";
  EXPECT_FALSE(std::isnan(out.Offset.x));
}

// A 20 x 10 x 20 room: floor at y = 0 facing up, four walls facing in, at x, z = +-10.
// The arena box is larger (half-extents 50), so only the mesh stops points here.
class StageClamp : public ::testing::Test {
 protected:
  void SetUp() override {
    stage_.HalfExtents = CVector3(50, 50, 50);
    stage_.CollisionFlag = 1;
    const CVector3 v[] = {
        {-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10},       // floor 0-3
        {-10, 10, -10}, {-10, 10, 10}, {10, 10, 10}, {10, 10, -10},  // top corners 4-7
    };
    // Each quad a, b, c, d is clockwise seen from inside the room.
    const uint16_t quads[][4] = {
        {0, 1, 2, 3},  // floor, seen from above
        {0, 4, 5, 1},  // x = -10, seen from +x
        {2, 6, 7, 3},  // x = +10, seen from -x
        {1, 5, 6, 2},  // z = +10, seen from -z
        {3, 7, 4, 0},  // z = -10, seen from +z
    };
    std::vector<uint16_t> idx;
    for (auto& q : quads) idx.insert(idx.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    Set(std::vector<CVector3>(std::begin(v), std::end(v)), idx);
  }
  void TearDown() override {
    delete[] stage_.CollisionVertices.positions;
    delete[] stage_.CollisionTriangles.indices;
    stage_.CollisionVertices = MeshPositions{};
    stage_.CollisionTriangles = MeshIndices{};
  }
  void Set(const std::vector<CVector3>& v, const std::vector<uint16_t>& idx) {
    TearDown();
    stage_.CollisionVertices.positions = new CVector3[v.size() + 1];
    std::copy(v.begin(), v.end(), stage_.CollisionVertices.positions);
    stage_.CollisionVertices.count = uint32_t(v.size());
    stage_.CollisionTriangles.indices = new uint16_t[idx.size() + 1];
    std::copy(idx.begin(), idx.end(), stage_.CollisionTriangles.indices);
    stage_.CollisionTriangles.count = uint32_t(idx.size() / 3);
  }
  CStage stage_;
};

TEST_F(StageClamp, RoomFloorWallsAndCorner) {
  // The room's normals really point inwards.
  const CVector3* v = stage_.CollisionVertices.positions;
  const uint16_t* ix = stage_.CollisionTriangles.indices;
  const CVector3 inward[5] = {{0, 1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, -1}, {0, 0, 1}};
  for (int t = 0; t < 10; ++t) {
    CVector3 a = v[ix[3 * t]], b = v[ix[3 * t + 1]], c = v[ix[3 * t + 2]];
    CVector3 bc = c - b;
    CVector3 n = (b - a).Cross(&bc).Normalized();
    ASSERT_GT(n.Dot(&inward[t / 2]), 0.99f) << "triangle " << t;
  }

  struct Case {
    const char* name;
    CVector3 in, out;
    bool result;
  } cases[] = {
      {"free in the room", {0, 5, 0}, {0, 5, 0}, false},
      // Resting on the floor, the floor is also a wall the point touches: the result says so.
      {"sunk into the floor: lifted onto it", {2, -0.5f, 3}, {2, 1, 3}, true},
      {"resting on the floor", {2, 1, 3}, {2, 1, 3}, true},
      {"just above the floor", {2, 1.5f, 3}, {2, 1.5f, 3}, false},
      {"touching the +x wall: pushed back", {9.5f, 5, 0}, {9, 5, 0}, true},
      {"touching the -z wall", {0, 5, -9.8f}, {0, 5, -9}, true},
      {"in the corner touching two walls", {9.6f, 5, 9.7f}, {9, 5, 9}, true},
      {"in a corner and in the floor", {-9.5f, 0.2f, 9.5f}, {-9, 1, 9}, true},
  };
  for (const Case& c : cases) {
    CVector3 p = c.in;
    EXPECT_EQ(stage_.ClampPoint(&p, 1), c.result) << c.name;
    EXPECT_NEAR(p.x, c.out.x, 1e-5) << c.name;
    EXPECT_NEAR(p.y, c.out.y, 1e-5) << c.name;
    EXPECT_NEAR(p.z, c.out.z, 1e-5) << c.name;
  }
}

TEST_F(StageClamp, BoxComesFirstAndNarrowAxesKeepTheCentre) {
  stage_.CollisionFlag = 0;
  struct Case {
    const char* name;
    CVector3 half, in, out;
    bool result;
  } cases[] = {
      {"exactly at r - h", {50, 50, 50}, {-48, 0, 0}, {-48, 0, 0}, true},
      {"exactly at h - r", {50, 50, 50}, {0, 48, 0}, {0, 48, 0}, true},
      {"beyond", {50, 50, 50}, {0, 0, 70}, {0, 0, 48}, true},
      {"inside", {50, 50, 50}, {47, -47, 0}, {47, -47, 0}, false},
      {"half-extent below the radius", {50, 1, 50}, {0, 0.5f, 0}, {0, 0, 0}, true},
      {"half-extent below the radius, far out", {1, 50, 50}, {-30, 0, 0}, {0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    stage_.HalfExtents = c.half;
    CVector3 p = c.in;
    EXPECT_EQ(stage_.ClampPoint(&p, 2), c.result) << c.name;
    EXPECT_EQ(p.x, c.out.x) << c.name;
    EXPECT_EQ(p.y, c.out.y) << c.name;
    EXPECT_EQ(p.z, c.out.z) << c.name;
  }
}

TEST_F(StageClamp, BrokenModelsLeaveThePointFinite) {
  // A zero-area wall right at the point, a triangle naming vertex 40 of 4, and no triangles.
  Set({{0, 0, 0}, {0, 10, 0}, {0, 5, 0}, {5, 5, 5}}, {0, 1, 2, 0, 3, 40});
  CVector3 p(0.2f, 5, 0);
  stage_.ClampPoint(&p, 1);
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_EQ(p.x, 0.2f);
  Set({{0, 0, 0}}, {});
  p = CVector3(1, 2, 3);
  EXPECT_FALSE(stage_.ClampPoint(&p, 1));
  EXPECT_EQ(p.y, 2.0f);
}

}  // namespace
