// What the move tests share: the runner's world started once per test program, fresh
// fighters for each test, and small geometry checks.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "game/fighter/chara.h"
#include "move_runner.h"

namespace movetest {

// The world of a test program: effects, sounds, Velisse and the dummy.
class MoveWorld : public ::testing::Environment {
 public:
  explicit MoveWorld(std::set<uint16_t> missing = {}) : missing_(std::move(missing)) {}
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(movelab::StartWorld(&error, false, missing_)) << error;
  }
  void TearDown() override { movelab::StopWorld(); }

 private:
  std::set<uint16_t> missing_;
};

class MoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    movelab::ScriptedRandom().clear();
    movelab::SetHosting(true);
  }
  void TearDown() override { movelab::Teardown(); }
  // Velisse and the dummy 30 ahead of her, with or without a lock-on.
  movelab::Fighters Fresh(movelab::Scenario scenario = movelab::Scenario::kTarget) {
    movelab::RunOptions o;
    o.scenario = scenario;
    return movelab::Setup(movelab::VelisseDefinition(), o);
  }
};

inline bool Near(const CVector3& a, const CVector3& b, float eps = 1e-4f) {
  return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

inline ::testing::AssertionResult NearVec(const CVector3& a, const CVector3& b, float eps = 1e-4f) {
  if (Near(a, b, eps)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

}  // namespace movetest
