// The context hand-over lock: a second thread draws while the main thread waits.
#include <thread>

#include "support/gfx_test_device.h"
#include "platform/os/os.h"

namespace {

using namespace plat::gfx;
using gfxtest::FillQuad;
using gfxtest::Near;

class Threads : public gfxtest::DeviceTest {};

TEST_F(Threads, SecondThreadDrawsInsideTheLockWhileMainWaits) {
  ContextLock lock;
  // Main thread frame, outside the lock, then handed over.
  Clear(0xFF000000);
  FillQuad(0, 0, 16, 16, 0xFFFF0000);
  EXPECT_TRUE(Near(Pixel(8, 8), 255, 0, 0));
  ReleaseContext();
  EXPECT_FALSE(HoldsContext());

  plat::Event done;
  bool drewInside = false, heldInside = false;
  gfxtest::Rgba seen{};
  std::thread loader([&] {
    lock.Enter();
    lock.Enter();  // re-entry keeps the context
    heldInside = HoldsContext();
    FillQuad(16, 0, 32, 16, 0xFF00FF00);
    drewInside = ReadPixels(24, 8, 1, 1, &seen.r);
    lock.Leave();
    lock.Leave();
    done.Set();
  });
  ASSERT_TRUE(done.Wait(60000));
  loader.join();
  EXPECT_TRUE(heldInside);
  EXPECT_TRUE(drewInside);
  EXPECT_TRUE(Near(seen, 0, 255, 0)) << seen;

  // The main thread takes the context back by itself and sees both draws.
  lock.Enter();
  EXPECT_TRUE(HoldsContext());
  EXPECT_TRUE(Near(Pixel(8, 8), 255, 0, 0));
  EXPECT_TRUE(Near(Pixel(24, 8), 0, 255, 0));
  lock.Leave();
  EXPECT_FALSE(HoldsContext());
  EXPECT_TRUE(Near(Pixel(24, 8), 0, 255, 0)) << "taken again outside the lock";
  EXPECT_TRUE(HoldsContext());
}

TEST_F(Threads, ThreadCannotTakeAContextHeldElsewhere) {
  ASSERT_TRUE(HoldsContext());
  bool took = true;
  std::thread other([&] { took = AcquireContext(); });
  other.join();
  EXPECT_FALSE(took);
}

}  // namespace
