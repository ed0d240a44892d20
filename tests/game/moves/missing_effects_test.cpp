// The moves with effect definitions missing: a spawn that fails is skipped (nothing stored,
// nothing echoed) and the phases that wait on its slot go on by their timers.
#include "moves_fixture.h"

using movelab::RunOptions;
using movelab::Scenario;

namespace {

// The openings the slot-gated phases wait on: the circle, the beam's and the barrier's
// openings, the super's charge-up, the finisher's aim glow and blast glow.
const std::set<uint16_t> kMissing = {49, 53, 57, 60, 63, 68, 14, 71};

const ::testing::Environment* const kWorld =
    ::testing::AddGlobalTestEnvironment(new movetest::MoveWorld(kMissing));

using MissingEffectsTest = movetest::MoveTest;

TEST_F(MissingEffectsTest, EveryMoveEndsWithoutEchoingWhatFailed) {
  for (uint8_t move = 0; move <= 4; ++move) {
    for (Scenario s : {Scenario::kTarget, Scenario::kCaptured}) {
      for (float hold : {0.3f, 1.5f}) {
        SCOPED_TRACE(testing::Message() << "move " << int(move) << ", " << movelab::ScenarioName(s) << ", held "
                                        << hold);
        RunOptions o;
        o.moveId = move;
        o.scenario = s;
        o.holdSeconds = move <= 2 ? hold : 0.0f;
        movelab::Trace t = movelab::RunMove(movelab::VelisseDefinition(), o);
        EXPECT_TRUE(t.ended);
        EXPECT_LE(t.seconds, 30.0f);
        EXPECT_TRUE(t.broken.empty()) << t.Text();
        for (uint16_t id : kMissing) EXPECT_EQ(t.EffectCount(int16_t(id)), 0) << id;
        // The move still reached its end: its counter, where it has one.
        if (move != 2 && !(move == 4 && s != Scenario::kCaptured)) {
          EXPECT_EQ(t.Count("counter"), 1);
        }
      }
    }
  }
}

}  // namespace
