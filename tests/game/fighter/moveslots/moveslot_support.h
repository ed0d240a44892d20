// What the special-move tests share: the action tests' fighters on the sample figure, the
// extra effects the framework and the units spawn, and the scripted moves.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../action/action_support.h"
#include "engine/app.h"
#include "engine/effect.h"
#include "scripted_moves.h"

namespace specialtest {

// Effects spawned here beyond the fighter fixture's: the magic wall and the unit glow.
constexpr uint16_t kMagicWallEffect = 15;
constexpr uint16_t kUnitGlowEffect = 357;

class SpecialTest : public actiontest::ActionTest {
 public:
  static void SetUpTestSuite() {
    FighterTest::SetUpTestSuite();
    for (uint16_t id : {kMagicWallEffect, kUnitGlowEffect})
      ASSERT_TRUE(LoadEffectFromFile("Effect\\test.efc", id, false, ""));
  }

 protected:
  void SetUp() override {
    ActionTest::SetUp();
    MoveCalls().clear();
    Script() = nullptr;
  }
  void TearDown() override {
    Script() = nullptr;
    ActionTest::TearDown();
  }
  // How many echoes named `what` were recorded, optionally with first argument `arg0`.
  static int EchoCount(const std::string& what, int arg0 = -1) {
    int n = 0;
    for (const fightertest::Echo& e : fightertest::Echoes())
      if (e.what == what && (arg0 < 0 || (!e.args.empty() && e.args[0] == arg0))) ++n;
    return n;
  }
};

}  // namespace specialtest
