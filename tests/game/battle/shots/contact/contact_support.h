// What the contact tests share: fighters on the sample definition with their hit spheres
// posed by the skinned figure, shots fired at them, and a stage whose collision mesh is made
// in memory from the triangles a test gives.
#pragma once

#include <vector>

#include "../shots_support.h"
#include "game/battle/stage.h"

namespace contacttest {

inline bool Same(const CVector3& a, const CVector3& b) { return !(a != b); }

class ContactTest : public shottest::ShotTest {
 protected:
  void SetUp() override {
    ShotTest::SetUp();
    Frame();
  }
  // A fighter standing at `at`, facing -z, idle, with its real hit spheres (now and before).
  CChara* Standing(uint8_t index, uint8_t team, const CVector3& at) {
    CChara* c = NewFighter(index, team);
    c->Status.Position = at;
    c->Animation = c->Motion[0];
    c->UpdateBoneFrames();
    c->UpdateBoneFrames();
    c->Status.FrameMotion = CVector3();
    return c;
  }
  static CVector3 Body(const CChara* c) {
    CVector3 p;
    c->GetBodyPoint(&p);
    return p;
  }
  static CShot* Fire(uint8_t id, const CVector3& at, const CVector3& dir, CChara* owner = nullptr,
                     CChara* target = nullptr, float power = 0.0f) {
    CVector3 d = dir.Normalized();
    return SpawnShot(&at, &d, power, id, owner, target, -1);
  }
  static bool Alive(const CShot* shot) {
    for (CShot* s : Shots())
      if (s == shot) return true;
    return false;
  }
};

// A stage whose collision mesh is the triangles given, each wound so that its normal
// (b - a) x (c - b) is its front. The arrays belong to the test, not to the stage.
struct TestStage {
  CStage stage;
  std::vector<CVector3> vertices;
  std::vector<uint16_t> indices;
  explicit TestStage(CVector3 half) { stage.HalfExtents = half; }
  ~TestStage() {
    stage.CollisionVertices.positions = nullptr;
    stage.CollisionTriangles.indices = nullptr;
  }
  void Triangle(CVector3 a, CVector3 b, CVector3 c) {
    for (const CVector3& v : {a, b, c}) {
      indices.push_back(uint16_t(vertices.size()));
      vertices.push_back(v);
    }
    stage.CollisionFlag = 1;
    stage.CollisionVertices.positions = vertices.data();
    stage.CollisionVertices.stride = 12;
    stage.CollisionVertices.count = uint32_t(vertices.size());
    stage.CollisionTriangles.indices = indices.data();
    stage.CollisionTriangles.count = uint32_t(indices.size() / 3);
  }
  // A floor square at height y, half-size s, facing up.
  void Floor(float y, float s) {
    CVector3 a(-s, y, -s), b(-s, y, s), c(s, y, s), d(s, y, -s);
    Triangle(a, b, c);
    Triangle(a, c, d);
  }
  // A wall square in the plane z = z0 facing +z (into an arena on its +z side).
  void WallFacingPlusZ(float z0, float s) {
    CVector3 a(-s, -s, z0), b(s, -s, z0), c(s, s, z0), d(-s, s, z0);
    Triangle(a, b, c);
    Triangle(a, c, d);
  }
};

}  // namespace contacttest
