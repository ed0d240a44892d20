#include <gtest/gtest.h>

#include <vector>

#include "engine/app.h"
#include "platform/os/os.h"

namespace {

// A clock that only moves when the test moves it, and sleeps that advance it.
uint32_t g_now = 0;
std::vector<uint32_t> g_sleeps;

class FrameClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 1000;
    g_sleeps.clear();
    plat::SetClockOverride([] { return g_now; });
    plat::SetSleepOverride([](uint32_t ms) {
      g_sleeps.push_back(ms);
      g_now += ms;
    });
    app_ = CApplication();  // zeroes the frame clock and the tick accumulator
    app_.StartFrameTimer(0);
  }
  void TearDown() override {
    plat::SetClockOverride(nullptr);
    plat::SetSleepOverride(nullptr);
  }
  // One pass of `ms`, then the poll of the given threshold.
  bool Pass(uint32_t ms, bool poll34 = false) {
    g_now += ms;
    app_.WaitNextFrame();
    return poll34 ? PollTick34ms() : PollTick17ms();
  }
  CApplication app_;
};

TEST_F(FrameClockTest, TicksDropTheRemainder) {
  struct Case {
    const char* name;
    std::vector<uint32_t> passes;
    bool poll34;
    std::vector<bool> ticks;
  } cases[] = {
      {"same millisecond", {0, 0}, false, {false, false}},
      {"10+10 restarts at 0, not 3", {10, 10, 14, 3}, false, {false, true, false, true}},
      {"exactly 17", {17, 17}, false, {true, true}},
      {"16 then 1", {16, 1}, false, {false, true}},
      {"a 500 ms load is one tick", {500, 16}, false, {true, false}},
      {"34 ms variant", {17, 16, 1, 40}, true, {false, false, true, true}},
  };
  for (const Case& c : cases) {
    SetUp();
    for (size_t i = 0; i < c.passes.size(); ++i) {
      EXPECT_EQ(Pass(c.passes[i], c.poll34), c.ticks[i]) << c.name << " pass " << i;
      EXPECT_EQ(GetFrameMs(), c.passes[i]) << c.name;
    }
  }
}

TEST_F(FrameClockTest, FrameSecondsFollowTheMeasuredPass) {
  Pass(0);
  EXPECT_EQ(GetFrameSeconds(), 0.0f);
  Pass(500);
  EXPECT_FLOAT_EQ(GetFrameSeconds(), 0.5f);
  EXPECT_TRUE(g_sleeps.empty());  // interval 0: never waits
}

TEST_F(FrameClockTest, MeasuresAcrossTheClockWrap) {
  g_now = 0xFFFFFFF8u;
  app_.WaitNextFrame();
  g_now += 20;  // wraps to 12
  app_.WaitNextFrame();
  EXPECT_EQ(GetFrameMs(), 20u);
}

TEST_F(FrameClockTest, IntervalWaitsInOneMillisecondSleeps) {
  app_.StartFrameTimer(50);  // 20 ms
  g_now += 5;
  app_.WaitNextFrame();
  EXPECT_EQ(GetFrameMs(), 20u);
  EXPECT_EQ(g_sleeps, std::vector<uint32_t>(15, 1u));
  // The wait ends at the last clock value read, so the next pass measures from there.
  g_now += 25;
  app_.WaitNextFrame();
  EXPECT_EQ(GetFrameMs(), 25u);
}

}  // namespace
