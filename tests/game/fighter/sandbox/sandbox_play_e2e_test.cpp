// End to end: the fighter sandbox on a private virtual display, its fighter driven by key
// presses through the input module's keyboard layout: a key during the opening motions hands
// the fighter over; D locks on to the dummy, C held with Up boosts, Up walks, C steps, A
// attacks, Tab shows four viewports, Esc ends. What each step does is read back from the window's pixels (the HUD's
// sheet gives every sprite its own colour); screenshots are kept in the build folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/window_grab.h"
#include "support/xvfb_session.h"
#include "tools/sampledata/png_writer.h"

namespace {

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

using Shot = WindowShot;

int Channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }
bool Near(uint32_t a, uint32_t b, int tol = 24) {
  return abs(Channel(a, 16) - Channel(b, 16)) <= tol && abs(Channel(a, 8) - Channel(b, 8)) <= tol &&
         abs(Channel(a, 0) - Channel(b, 0)) <= tol;
}

// Pixels near the colour inside [x0, x1) x [y0, y1).
int Count(const Shot& s, uint32_t colour, int x0, int y0, int x1, int y1, int tol = 24) {
  int n = 0;
  for (int y = y0; y < y1 && y < s.h; ++y)
    for (int x = x0; x < x1 && x < s.w; ++x) n += Near(s.At(x, y), colour, tol);
  return n;
}
int Count(const Shot& s, uint32_t colour) { return Count(s, colour, 0, 0, s.w, s.h); }

// Colours of the HUD sheet's rectangles.
constexpr uint32_t kPanel = 0xFF304050, kMp = 0xFF2060FF, kReticleInRange = 0xFF20A020,
                   kYourTarget = 0xFFFF8040, kHits = 0xFFC02020, kFrame = 0xFF606070;
constexpr int kW = 640, kH = 480;

// The HUD panel of a viewport (left, bottom) at full size, and the portrait frame on it.
bool ShowsPanel(const Shot& s, int left, int bottom) {
  return s.w && Near(s.At(left + 290, bottom - 125), kPanel, 12) && Near(s.At(left + 10, bottom - 124), kFrame, 12);
}
// The MP gauge's filled length past the portrait frame, on its middle row.
int MpLength(const Shot& s) { return Count(s, kMp, 128, kH - 20, 300, kH - 19); }
// The lock-on reticle's "in range" picture (the sample's shot reaches across the arena); its
// "far" picture's yellow is too close to the lit weapon's to be told apart. The dummy's
// floating life bar has the same green but is one row high: only pixels with a green
// neighbour above or below count, which the reticle's strokes all have.
int Reticle(const Shot& s) {
  int n = 0;
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x)
      n += Near(s.At(x, y), kReticleInRange, 16) && ((y > 0 && Near(s.At(x, y - 1), kReticleInRange, 16)) ||
                                                     (y + 1 < s.h && Near(s.At(x, y + 1), kReticleInRange, 16)));
  return n;
}

class Sandbox {
 public:
  Sandbox(const XvfbSession& x, std::string id) : x_(x), id_(std::move(id)) {}
  Shot Grab() const { return GrabWindow(x_.display(), std::stoul(id_)); }
  Shot Save(const std::string& name) const { return Save(name, Grab()); }
  Shot Save(const std::string& name, const Shot& s) const {
    if (s.w) sampledata::WriteBytesToFile(std::string(SANDBOX_SHOT_DIR) + "/" + name, sampledata::EncodePng(s.w, s.h, s.px.data()));
    return s;
  }
  void Down(const char* key) const { x_.Run(std::string("xdotool keydown ") + key); }
  void Up(const char* key) const { x_.Run(std::string("xdotool keyup ") + key); }
  // Held for a few frames, slow ones included: the keyboard is read once per pass.
  void Tap(const char* key, int ms = 250) const {
    Down(key);
    Sleep(ms);
    Up(key);
  }
  void Focus() const { x_.Run("xdotool windowfocus --sync " + id_); }

 private:
  const XvfbSession& x_;
  std::string id_;
};

TEST(FighterSandboxPlay, KeysLockOnWalkBoostAndAttackWithTheHudInOneAndFourViewports) {
  char tmpl[] = "/tmp/vorn-sandbox-play-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  std::filesystem::create_directories(SANDBOX_SHOT_DIR);
  XvfbSession x;
  ASSERT_TRUE(x.Start());
  ProcessGuard guard;
  guard.pid = x.Spawn(VORN_SANDBOX, dir, dir + "/stderr.txt");
  std::string id;
  ASSERT_TRUE(XvfbSession::WaitFor(
      [&] {
        std::istringstream in(x.Run("xdotool search --name '^fighter-sandbox$'"));
        return bool(in >> id);
      },
      30000));
  Sandbox sandbox(x, id);
  sandbox.Focus();

  // A key held while the motions play: the keyboard takes the fighter once they are over.
  sandbox.Down("space");
  const bool handed = XvfbSession::WaitFor([&] { return ShowsPanel(sandbox.Grab(), 0, kH); }, 60000);
  sandbox.Up("space");
  ASSERT_TRUE(handed) << ReadBytes(dir + "/stderr.txt");
  Sleep(500);
  Shot start = sandbox.Save("sandbox_start.png");
  const int fullMp = MpLength(start);
  EXPECT_GT(fullMp, 140) << "the gauge starts full";
  EXPECT_EQ(Reticle(start), 0) << "nothing is locked on yet";
  EXPECT_EQ(Count(start, kYourTarget), 0);

  // D locks on to the dummy across the arena: the reticle over it and the "your target" mark
  // on its status panel. Keys are held until the screen answers: the keyboard is read once
  // per pass, and a pass can take long on a loaded machine.
  Shot locked;
  sandbox.Down("d");
  XvfbSession::WaitFor(
      [&] {
        locked = sandbox.Grab();
        return Reticle(locked) > 100 && Count(locked, kYourTarget) > 100;
      },
      10000);
  sandbox.Up("d");
  sandbox.Save("sandbox_locked.png", locked);
  EXPECT_GT(Reticle(locked), 100);
  EXPECT_GT(Count(locked, kYourTarget), 100);

  // Up with C held boosts toward the dummy on MP; the gauge runs down while it lasts. MP
  // refills by 1 a second and was full: the boost alone takes the gauge down. The picture
  // where it first has is read for the reticle, before the boost carries the fighter far.
  sandbox.Down("Up");
  sandbox.Down("c");
  Shot boosting;
  const bool drained = XvfbSession::WaitFor(
      [&] {
        boosting = sandbox.Grab();
        return MpLength(boosting) < fullMp - 4;
      },
      10000);
  sandbox.Up("c");
  sandbox.Save("sandbox_boost.png", boosting);
  EXPECT_TRUE(drained) << "full " << fullMp << ", now " << MpLength(boosting);
  EXPECT_GT(Reticle(boosting), 100) << "a short boost leaves the dummy far";

  // Walking on closes in: once the dummy is near, the lock stays but the reticle goes.
  const bool closed = XvfbSession::WaitFor([&] { return Reticle(sandbox.Grab()) == 0; }, 15000);
  Sleep(1500);
  sandbox.Up("Up");
  Shot walked = sandbox.Save("sandbox_walked.png");
  EXPECT_TRUE(closed);
  EXPECT_GT(Count(walked, kYourTarget), 100) << "still locked on";

  // C with Up held steps in at the dummy and A during the step attacks; A tapped goes on
  // with the combo. The hit counter shows.
  sandbox.Down("Up");
  sandbox.Tap("c", 120);
  sandbox.Tap("a", 120);
  sandbox.Up("Up");
  Shot hit;
  bool hits = false;
  for (int i = 0; i < 6 && !hits; ++i) {
    hits = XvfbSession::WaitFor(
        [&] {
          hit = sandbox.Grab();
          return Count(hit, kHits, 0, 0, kW / 2, kH / 2) > 100;
        },
        600);
    if (!hits) sandbox.Tap("a", 120);
  }
  sandbox.Save("sandbox_hit.png");
  EXPECT_TRUE(hits);

  // Tab: four viewports, each with its HUD panel at full size.
  sandbox.Tap("Tab");
  Shot four;
  const bool split = XvfbSession::WaitFor(
      [&] {
        four = sandbox.Grab();
        return ShowsPanel(four, 0, kH / 2) && ShowsPanel(four, kW / 2, kH);
      },
      5000);
  four = sandbox.Save("sandbox_four.png");
  EXPECT_TRUE(split);
  for (int v = 0; v < 4; ++v) {
    const int left = (v % 2) * kW / 2, bottom = (v / 2 + 1) * kH / 2;
    EXPECT_TRUE(ShowsPanel(four, left, bottom)) << "viewport " << v;
  }

  // Esc ends the sandbox cleanly.
  sandbox.Tap("Escape");
  const int status = XvfbSession::WaitExit(guard.pid, 30000);
  ASSERT_NE(status, XvfbSession::kTimedOut);
  guard.pid = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadBytes(dir + "/stderr.txt");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
