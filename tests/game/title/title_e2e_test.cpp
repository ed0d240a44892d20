// The real program on the sample data under a private virtual display, driven by key
// presses the way a player drives it: loading screen, splash, opening movie, the menu
// ring, the options and key pages, quitting. Screenshots of each screen are kept in the
// build folder for a person to look at.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "game/settings/settings.h"
#include "support/game_install.h"
#include "support/window_grab.h"
#include "support/window_link.h"
#include "support/xvfb_session.h"
#include "tools/sampledata/dataset/dataset.h"
#include "tools/sampledata/png_writer.h"

namespace {

const char kTitle[] = "Vorn -Quillmoot- ";

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

using Shot = WindowShot;

class Screen {
 public:
  Screen(const XvfbSession& x, std::string id) : x_(x), id_(std::move(id)), link_(x.display()) {}
  Shot Grab() const { return link_.Grab(Window(std::stoul(id_))); }
  Shot Save(const std::string& name) const {
    Shot s = Grab();
    if (s.w) sampledata::WriteBytesToFile(std::string(TITLE_SHOT_DIR) + "/" + name,
                                          sampledata::EncodePng(s.w, s.h, s.px.data()));
    return s;
  }
  // Holds `key` until `probe` sees its effect, then lets go. A press the game was not taking
  // yet (a ring still turning, a page still fading in on a slow machine) is made again after
  // `retryMs`, up to `ms` in all. The menus act on a press, not while a key is held.
  template <class F>
  bool Press(const char* key, F probe, int ms = 60000, int retryMs = 10000) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms * XvfbSession::kLoadedMachineFactor);
    do {
      if (Hold(key, probe, retryMs) || XvfbSession::WaitFor([&] { return probe(Grab()); }, 300)) return true;
      // The screen the press was lost on, for the reader.
      const std::string shot = "title_press_again_" + std::to_string(++pressesAgain) + ".png";
      Save(shot);
      std::cerr << key << " not taken within " << retryMs << " ms (" << shot << "); pressing again\n";
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }
  // Holds `key` down until `probe` sees its effect (at most `ms`): for what the game does
  // while a key is held.
  template <class F>
  bool Hold(const char* key, F probe, int ms) const {
    x_.Run(std::string("xdotool keydown ") + key);
    const bool shown = XvfbSession::WaitFor([&] { return probe(Grab()); }, ms);
    x_.Run(std::string("xdotool keyup ") + key);
    // The game reads the keyboard's state once a pass, so a key pressed again before a pass
    // has seen it up is no new press. Two new pictures after the release (the ring's stage
    // and the page's discs move on every pass) show that a pass has run since.
    Shot last = Grab();
    int passes = 0;
    XvfbSession::WaitFor(
        [&] {
          Shot now = Grab();
          if (now.px != last.px) ++passes;
          last = std::move(now);
          return passes >= 2;
        },
        2000);
    return shown;
  }
  void Focus() const { x_.Run("xdotool windowfocus --sync " + id_); }
  // Waits for the ring to take keys: faded in and still, the lit front item the same to its
  // colours on three grabs in a row (a press while the items fade in is not read). Its width,
  // or 0.
  int RingReady(int ms = 30000) const;

 private:
  const XvfbSession& x_;
  std::string id_;
  WindowLink link_;
  static int pressesAgain;  // over the program, so that no test's screens overwrite another's
};
int Screen::pressesAgain = 0;

int Channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }
bool Near(uint32_t a, uint32_t b, int tol = 12) {
  return abs(Channel(a, 16) - Channel(b, 16)) <= tol && abs(Channel(a, 8) - Channel(b, 8)) <= tol &&
         abs(Channel(a, 0) - Channel(b, 0)) <= tol;
}
bool Yellow(uint32_t c) { return Channel(c, 16) > 190 && Channel(c, 8) > 150 && Channel(c, 0) < 120; }

// The widest run of the lit item colour across the lower middle of the screen: the front
// item of the ring, the only lit one.
int FrontItemWidth(const Shot& s) {
  int best = 0;
  for (int y = s.h / 2; y < s.h * 7 / 8; y += 2) {
    int run = 0;
    for (int x = 0; x < s.w; ++x) {
      run = Yellow(s.At(x, y)) ? run + 1 : 0;
      if (run > best) best = run;
    }
  }
  return best;
}

int DifferentPixels(const Shot& a, const Shot& b, int y0, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < a.w; ++x) n += !Near(a.At(x, y), b.At(x, y), 30);
  return n;
}

// The settings file's bytes that a change of the BGM volume alone changes.
std::pair<size_t, size_t> BgmFieldRange() {
  GameSettings s{};
  GameState st{};
  std::string a = BuildGameConfig(s, st);
  s.BgmVolume = -1234567;
  std::string b = BuildGameConfig(s, st);
  size_t first = std::string::npos, last = 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) {
      if (first == std::string::npos) first = i;
      last = i;
    }
  return {first, last + 1};
}

int32_t BgmOf(const std::string& file) {
  GameSettings s{};
  GameState st{};
  ParseGameConfig(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &s, &st);
  return s.BgmVolume;
}

class TitleProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    dir_ = game_install::Install("title-e2e", VORN_EXE, &error);
    ASSERT_FALSE(dir_.empty()) << error;
    std::filesystem::create_directories(TITLE_SHOT_DIR);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }

  static std::string ConfigPath() { return game_install::ConfigPath(dir_); }
  static void SetOpeningMovie(int32_t on) {
    game_install::EditSettings(dir_, [on](GameSettings& s, GameState&) {
      s.OpeningMovie = on;
      // Without a pad the keyboard always serves player 1, and the game saves it so; starting
      // from that keeps the only change an accept makes the one the player made.
      s.UseKeyboard[0] = 1;
    });
  }

  // Starts the program, waits for its window and the loading screen's key prompt.
  std::string Start(XvfbSession& x, ProcessGuard& guard) {
    guard.pid = x.Spawn(dir_ + "/Vorn", dir_, dir_ + "/stderr.txt");
    const std::string id = x.FindWindow(kTitle, 30000);
    EXPECT_FALSE(id.empty());
    return id;
  }

  static std::string dir_;
};
std::string TitleProgramTest::dir_;

// The loading screen's key prompt (its strip at the bottom left at 640 x 480).
bool ShowsPrompt(const Shot& s) { return s.w && Near(s.At(40, 450), 0xFF605020, 40); }
bool WhiteSplash(const Shot& s) { return s.w && Near(s.At(10, 10), 0xFFFFFFFF, 20); }
// The title logo's ground at its top left corner.
bool ShowsMenu(const Shot& s) { return s.w && Near(s.At(90, 58), 0xFF182850, 20); }
// The page titles of texture 2 at the top left: the options page's one wide picture, or the
// key page's player picture and, after a gap, its own title.
bool TitleGround(const Shot& s, int x) { return Near(s.At(x, 13), 0xFF204080, 24); }
bool OptionsPage(const Shot& s) { return s.w && TitleGround(s, 24) && TitleGround(s, 67); }
bool KeysPage(const Shot& s) { return s.w && TitleGround(s, 24) && !TitleGround(s, 67); }
// Near-white pixels in a box: words drawn there.
int WhitePixels(const Shot& s, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += Near(s.At(x, y), 0xFFFFFFFF, 40);
  return n;
}

// The ring at rest: the lit item stands in front, centred on the screen. Its width (0 while
// the ring turns, or with no lit item) tells the items apart; `sum` adds up the colours along
// the row where it is widest, which settle once the items have faded in.
int FrontItemAtRest(const Shot& s, uint64_t* sum = nullptr) {
  if (!s.w) return 0;
  int best = 0, bestEnd = 0, bestY = 0;
  for (int y = s.h / 2; y < s.h * 7 / 8; y += 2) {
    int run = 0;
    for (int x = 0; x < s.w; ++x) {
      run = Yellow(s.At(x, y)) ? run + 1 : 0;
      if (run > best) best = run, bestEnd = x, bestY = y;
    }
  }
  const int centre = bestEnd - best / 2;
  if (abs(centre - s.w / 2) > 6) return 0;
  if (sum) {
    *sum = 0;
    for (int x = bestEnd + 1 - best; x <= bestEnd; ++x) *sum += s.At(x, bestY) & 0xFFFFFF;
  }
  return best;
}

int Screen::RingReady(int ms) const {
  int width = 0, same = 0;
  uint64_t sum = 0;
  const bool ready = XvfbSession::WaitFor(
      [&] {
        uint64_t nowSum = 0;
        const int w = FrontItemAtRest(Grab(), &nowSum);
        same = w > 15 && w == width && nowSum == sum ? same + 1 : 0;
        width = w;
        sum = nowSum;
        return same >= 2;
      },
      ms * XvfbSession::kLoadedMachineFactor);
  return ready ? width : 0;
}

// The options page's rows by their labels (at 640 x 480): the lit one is drawn in full white,
// the others at half. -1 while the page fades (white at any lower alpha is not pure white: the
// page reads no keys until it is in), or when no single row is lit.
constexpr int kOptionRowBoxes[][5] = {
    // row, left, top, right, bottom
    {0, 88, 75, 192, 100},    {1, 65, 103, 215, 127},   {2, 65, 130, 215, 155},   {3, 65, 158, 215, 182},
    {4, 40, 185, 240, 210},   {5, 95, 213, 185, 237},   {6, 90, 245, 145, 270},   {7, 80, 273, 145, 297},
    {8, 80, 300, 145, 325},   {9, 53, 330, 217, 355},   {10, 68, 360, 212, 385},  {11, 60, 395, 90, 420},
    {12, 222, 395, 252, 420}, {14, 118, 430, 162, 455},
};
int LitRow(const Shot& s) {
  if (!s.w) return -1;
  int lit = -1;
  for (const auto& b : kOptionRowBoxes) {
    int n = 0;
    for (int y = b[2]; y < b[4]; ++y)
      for (int x = b[1]; x < b[3]; ++x) n += (s.At(x, y) & 0xFFFFFF) == 0xFFFFFF;
    if (n < 10) continue;
    if (lit >= 0) return -1;
    lit = b[0];
  }
  return lit;
}
constexpr int kBgmRow = 6, kAcceptRow = 14, kKeys1Row = 11;
// The BGM bar's green fill, in pixels from its left end.
int BgmBar(const Shot& s) {
  if (!s.w) return -1;
  int x = 355;
  while (x < 380 && !(Channel(s.At(x, 257), 8) > 150 && Channel(s.At(x, 257), 16) < 140)) ++x;
  int n = 0;
  for (; x < s.w && Channel(s.At(x, 257), 8) > 150 && Channel(s.At(x, 257), 16) < 140; ++x) ++n;
  return n;
}
// The exit dialog unfolded: its cursor's two arrows on the first choice, at both ends.
bool ExitDialogUp(const Shot& s) { return s.w && Yellow(s.At(243, 241)) && Yellow(s.At(395, 241)); }
// Any of the exit dialog's rows' ground, folding away included (the page reads keys only once
// the dialog has gone).
bool ExitDialogDrawn(const Shot& s) {
  int n = 0;
  for (int y = 200; y < 280; ++y)
    for (int x = 232; x < 408; ++x) n += Near(s.At(x, y), 0xFF213063, 10);
  return n > 100;
}

TEST_F(TitleProgramTest, SplashMovieMenuRingOptionsKeysAndQuit) {
  SetOpeningMovie(1);
  XvfbSession x;
  ASSERT_TRUE(x.Start());
  ProcessGuard vorn{-1};
  std::string id = Start(x, vorn);
  ASSERT_FALSE(id.empty());
  Screen screen(x, id);
  screen.Focus();
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return ShowsPrompt(screen.Grab()); }, 60000))
      << ReadBytes(dir_ + "/stderr.txt");
  screen.Save("title_loading.png");
  ASSERT_TRUE(screen.Press("z", [](const Shot& s) { return !ShowsPrompt(s); }));

  ASSERT_TRUE(XvfbSession::WaitFor([&] { return WhiteSplash(screen.Grab()); }, 20000));
  Sleep(800);
  screen.Save("title_splash.png");
  // The splash fades away into the opening movie, which a key skips.
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return !WhiteSplash(screen.Grab()); }, 20000));
  Sleep(1500);
  screen.Save("title_movie.png");
  ASSERT_TRUE(screen.Press("z", ShowsMenu));
  // The items fade in: the front one is lit at full width once they have (a slow machine
  // takes seconds).
  ASSERT_GT(screen.RingReady(), 60);

  // Right turns the ring: the picture changes where the items are, and once the turn is
  // drawn the next, narrower item stands lit in front.
  Shot before = screen.Save("title_menu.png");
  int storyWidth = FrontItemWidth(before);
  EXPECT_GT(storyWidth, 60);
  EXPECT_EQ(FrontItemAtRest(before), storyWidth) << "the story item, lit in front";
  Shot after;
  screen.Press("Right", [&](const Shot& s) {
    after = s;
    return FrontItemAtRest(s) > 0 && FrontItemWidth(s) * 10 < storyWidth * 7;
  });
  after = screen.Save("title_menu_turned.png");
  EXPECT_GT(DifferentPixels(before, after, before.h / 2, before.h), 2000);
  int versusWidth = FrontItemWidth(after);
  EXPECT_GT(versusWidth, 15);
  EXPECT_LT(versusWidth * 10, storyWidth * 7) << "story " << storyWidth << ", versus " << versusWidth;

  // Back to the first item, then left onto the options item (the fifth of six). The ring
  // takes a press only at rest: each turn is let end, told by the next item lit in front.
  const auto turnLeft = [&](int fromWidth) {
    int width = 0;
    EXPECT_TRUE(screen.Press("Left", [&](const Shot& s) {
      width = FrontItemAtRest(s);
      return width > 15 && abs(width - fromWidth) > 4;
    }));
    return width;
  };
  EXPECT_NEAR(turnLeft(versusWidth), storyWidth, 2);
  const int quitWidth = turnLeft(storyWidth);
  const int optionsWidth = turnLeft(quitWidth);
  const std::string original = ReadBytes(ConfigPath());
  ASSERT_TRUE(screen.Press("z", OptionsPage));
  // Faded in once the first row's label is lit in full.
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return LitRow(screen.Grab()) == 0; }, 30000));
  const Shot options = screen.Save("title_options.png");
  // Behind the page its own plain backdrop, not the title sheet: where the sheet has its logo
  // (its ground and its white letters), the page shows a dark ground without words.
  EXPECT_FALSE(Near(options.At(260, 50), 0xFF182850, 12)) << std::hex << options.At(260, 50);
  EXPECT_TRUE(Near(options.At(260, 50), 0xFF111A2D, 12)) << std::hex << options.At(260, 50);
  EXPECT_EQ(WhitePixels(options, 250, 30, 290, 70), 0);

  // Down to `row`, a press at a time, each seen to move the lit row on.
  const auto downTo = [&](int row) {
    for (int presses = 0; presses < 16; ++presses) {
      const int at = LitRow(screen.Grab());
      if (at == row) return true;
      if (!screen.Press("Down", [at](const Shot& s) { return LitRow(s) >= 0 && LitRow(s) != at; })) return false;
    }
    return false;
  };
  // Lower the music by holding left on its row until its bar is seen shorter, then accept.
  ASSERT_TRUE(downTo(kBgmRow));
  const int bar = BgmBar(screen.Grab());
  EXPECT_GT(bar, 0);
  EXPECT_TRUE(screen.Hold("Left", [bar](const Shot& s) { return BgmBar(s) > 0 && BgmBar(s) < bar; }, 20000))
      << "a held left lowers the music";
  screen.Save("title_options_bgm.png");
  ASSERT_TRUE(downTo(kAcceptRow));
  ASSERT_TRUE(screen.Press("z", ShowsMenu));
  // The accept writes the file as it closes the page.
  std::string accepted;
  EXPECT_TRUE(XvfbSession::WaitFor([&] { return (accepted = ReadBytes(ConfigPath())) != original; }, 10000));
  ASSERT_EQ(accepted.size(), original.size());
  auto field = BgmFieldRange();
  for (size_t i = 0; i < accepted.size(); ++i)
    if (i < field.first || i >= field.second) { EXPECT_EQ(accepted[i], original[i]) << "byte " << i; }
  // How far it went depends on the passes the key was held for; it went down, not far.
  EXPECT_LT(BgmOf(accepted), BgmOf(original));
  EXPECT_GT(BgmOf(accepted), BgmOf(original) - 2000);

  // Options again, into player 1's key page (no pad: it opens on the defaults row), out
  // with cancel twice: the file stays as it was.
  ASSERT_NEAR(screen.RingReady(), optionsWidth, 2) << "back on the options item";
  ASSERT_TRUE(screen.Press("z", OptionsPage));
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return LitRow(screen.Grab()) == 0; }, 30000));
  ASSERT_TRUE(screen.Press("Up", [](const Shot& s) { return LitRow(s) == kAcceptRow; }));
  ASSERT_TRUE(screen.Press("Up", [](const Shot& s) { return LitRow(s) == kKeys1Row; }));
  ASSERT_TRUE(screen.Press("z", KeysPage));
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return WhitePixels(screen.Grab(), 88, 440, 330, 460) > 40; }, 30000))
      << "the no-pad line";
  const Shot keys = screen.Save("title_keys.png");
  // Without a pad the button rows are dim and a line below the rows says why.
  EXPECT_GT(WhitePixels(keys, 88, 440, 330, 460), 40) << "the no-pad line";
  ASSERT_TRUE(screen.Press("x", OptionsPage));
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return LitRow(screen.Grab()) == kKeys1Row; }, 30000));
  screen.Save("title_options_again.png");
  // Esc opens the exit dialog; cancel there stays, and cancel on the page leaves it.
  ASSERT_TRUE(screen.Press("Escape", ExitDialogUp));
  screen.Save("title_exit_dialog.png");
  ASSERT_TRUE(screen.Press("x", [](const Shot& s) { return s.w && !ExitDialogDrawn(s) && LitRow(s) == kKeys1Row; }));
  // Still on the page: it takes a row key.
  ASSERT_TRUE(screen.Press("Down", [](const Shot& s) { return LitRow(s) == kAcceptRow; }, 20000))
      << "the page stayed";
  ASSERT_TRUE(screen.Press("x", ShowsMenu));
  ASSERT_NEAR(screen.RingReady(), optionsWidth, 2);
  EXPECT_EQ(ReadBytes(ConfigPath()), accepted);

  // The quit item, right of the options item, ends the program at once with status 0.
  ASSERT_TRUE(screen.Press("Right", [&](const Shot& s) { return abs(FrontItemAtRest(s) - quitWidth) <= 2; }));
  x.Run("xdotool keydown z");
  int status = XvfbSession::WaitExit(vorn.pid, 60000);
  x.Run("xdotool keyup z");
  ASSERT_NE(status, XvfbSession::kTimedOut);
  ASSERT_TRUE(WIFEXITED(status)) << ReadBytes(dir_ + "/stderr.txt");
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadBytes(dir_ + "/stderr.txt");
}

TEST_F(TitleProgramTest, WithoutTheMovieSettingTheMenuFollowsTheSplashAndEscQuits) {
  SetOpeningMovie(0);
  XvfbSession x;
  ASSERT_TRUE(x.Start());
  ProcessGuard vorn{-1};
  std::string id = Start(x, vorn);
  ASSERT_FALSE(id.empty());
  Screen screen(x, id);
  screen.Focus();
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return ShowsPrompt(screen.Grab()); }, 60000));
  ASSERT_TRUE(screen.Press("z", [](const Shot& s) { return !ShowsPrompt(s); }));
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return WhiteSplash(screen.Grab()); }, 20000));
  // No key after the splash: the menu comes by itself.
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return ShowsMenu(screen.Grab()); }, 20000));
  ASSERT_GT(screen.RingReady(), 60);
  screen.Save("title_menu_no_movie.png");
  // The story item, and cancel on its select screen: the scene ends and the title comes
  // back straight to its menu, without the splash.
  ASSERT_TRUE(screen.Press("z", [](const Shot& s) { return !ShowsMenu(s); }));
  // The select screen takes cancel only once it has faded in: a press before that is made
  // again.
  bool sawSplash = false;
  ASSERT_TRUE(screen.Press(
      "x",
      [&](const Shot& s) {
        sawSplash = sawSplash || WhiteSplash(s);
        return ShowsMenu(s);
      },
      60000, 5000));
  EXPECT_FALSE(sawSplash);
  ASSERT_GT(screen.RingReady(), 60);
  screen.Save("title_menu_returned.png");
  // Esc, held until the program has gone. On a loaded machine a press has been seen to go
  // missing here; the screenshots before each further try show what the program was doing.
  int status = XvfbSession::kTimedOut;
  for (int attempt = 0; attempt < 3 && status == XvfbSession::kTimedOut; ++attempt) {
    if (attempt > 0) {
      screen.Save("title_esc_retry_" + std::to_string(attempt) + ".png");
      std::cerr << "Esc held " << attempt << " did not end the program; pressing again\n";
      screen.Focus();
    }
    x.Run("xdotool keydown Escape");
    status = XvfbSession::WaitExit(vorn.pid, 20000);
    x.Run("xdotool keyup Escape");
  }
  if (status == XvfbSession::kTimedOut) {
    // Keep the stacks of a program that would not end, for whoever reads the failure.
    std::string cmd = "gdb -p " + std::to_string(vorn.pid) + " -batch -ex 'thread apply all bt 30' 2>&1 | grep -v swrast > " +
                      std::string(TITLE_SHOT_DIR) + "/hang_stacks.txt";
    EXPECT_EQ(system(cmd.c_str()), 0);
  }
  ASSERT_NE(status, XvfbSession::kTimedOut);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadBytes(dir_ + "/stderr.txt");
}

}  // namespace
