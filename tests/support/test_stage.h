// A stage whose collision mesh is made in memory of the triangles a test gives, each wound so
// that its normal (b - a) x (c - b) is its front. The arrays belong to the test, not to the
// stage: the stage lets go of them when the test stage ends.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "game/battle/stage.h"

namespace stagetest {

struct TestStage {
  CStage stage;
  std::vector<CVector3> vertices;
  std::vector<uint16_t> indices;

  explicit TestStage(CVector3 half = CVector3(400, 100, 400)) { stage.HalfExtents = half; }
  ~TestStage() {
    stage.CollisionVertices.positions = nullptr;
    stage.CollisionTriangles.indices = nullptr;
  }
  TestStage(const TestStage&) = delete;
  TestStage& operator=(const TestStage&) = delete;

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
  // A square of half-size s around `centre` facing up (+y) or down.
  void Horizontal(CVector3 centre, float s, bool up) {
    CVector3 a = centre + CVector3(-s, 0, -s), b = centre + CVector3(-s, 0, s), c = centre + CVector3(s, 0, s),
             d = centre + CVector3(s, 0, -s);
    Square(a, b, c, d, up);
  }
  // A floor square at height y, half-size s around the middle, facing up.
  void Floor(float y, float s) { Horizontal(CVector3(0, y, 0), s, true); }
  // A square wall in the plane z = z0, half-size s around (0, 0), facing +z or -z.
  void WallZ(float z0, float s, bool towardPlus) {
    Square(CVector3(-s, -s, z0), CVector3(s, -s, z0), CVector3(s, s, z0), CVector3(-s, s, z0), towardPlus);
  }
  // The same in the plane x = x0, facing +x or -x.
  void WallX(float x0, float s, bool towardPlus) {
    Square(CVector3(x0, -s, -s), CVector3(x0, -s, s), CVector3(x0, s, s), CVector3(x0, s, -s), !towardPlus);
  }

 private:
  // The quad a b c d, wound so that its front is the side a b c turns toward, or the other.
  void Square(CVector3 a, CVector3 b, CVector3 c, CVector3 d, bool asGiven) {
    if (asGiven) {
      Triangle(a, b, c);
      Triangle(a, c, d);
    } else {
      Triangle(a, c, b);
      Triangle(a, d, c);
    }
  }
};

}  // namespace stagetest
