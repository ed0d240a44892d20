// Caddrel's moves with the effects their phases wait on missing: the trap (85), the pillars
// (89) and the catch zone (94). A spawn that fails is skipped, nothing is echoed for it, and
// each phase goes on by its timers instead of waiting for good.
#include "moves_fixture.h"
#include "roster_figure.h"

using movelab::RunOptions;
using movelab::Scenario;

namespace {

const std::set<uint16_t> kMissing = {85, 89, 94};

const ::testing::Environment* const kWorld =
    ::testing::AddGlobalTestEnvironment(new movetest::MoveWorld(kMissing));

using CaddrelMissingTest = movetest::MoveTest;

TEST_F(CaddrelMissingTest, GatedPhasesGoOn) {
  const CCharaData* caddrel = movetest::FigureWithMoves({15, 16, 17, 18, 19});
  for (uint8_t move = 17; move <= 19; ++move) {
    for (uint32_t ms : {1u, 17u}) {
      SCOPED_TRACE(testing::Message() << "move " << int(move) << ", " << ms << " ms");
      RunOptions o;
      o.moveId = move;
      o.frameMs = ms;
      o.holdSeconds = move == 17 ? 1.5f : 0.0f;
      o.distance = 20.0f;
      movelab::Trace t = movelab::RunMove(caddrel, o);
      EXPECT_TRUE(t.ended);
      EXPECT_LE(t.seconds, 30.0f);
      EXPECT_TRUE(t.broken.empty()) << t.Text();
      for (uint16_t id : kMissing) EXPECT_EQ(t.EffectCount(int16_t(id)), 0) << id;
      // Each still reached what it waited for: the bind, the strike, the catch.
      if (move == 17) {
        EXPECT_EQ(t.Count("counter", 2), 1);
      }
      if (move == 18) {
        EXPECT_EQ(t.ShotCount(16), 4);
        EXPECT_EQ(t.EffectCount(90), 4);
      }
      if (move == 19) {
        EXPECT_EQ(t.Count("link", 1), 1);
        EXPECT_EQ(t.Count("counter", 4), 1);
      }
    }
  }
}

}  // namespace
