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
#include "support/xvfb_session.h"
#include "tools/sampledata/dataset/dataset.h"
#include "tools/sampledata/png_writer.h"

namespace {

const char kTitle[] = "Vorn -Quillmoot- ";

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

using Shot = WindowShot;

class Screen {
 public:
  Screen(const XvfbSession& x, std::string id) : x_(x), id_(std::move(id)) {}
  Shot Grab() const { return GrabWindow(x_.display(), std::stoul(id_)); }
  Shot Save(const std::string& name) const {
    Shot s = Grab();
    if (s.w) sampledata::WriteBytesToFile(std::string(TITLE_SHOT_DIR) + "/" + name,
                                          sampledata::EncodePng(s.w, s.h, s.px.data()));
    return s;
  }
  // A key press through the X server's test extension, as a keyboard makes it.
  void Key(const char* key, int times = 1, int gapMs = 300) const {
    for (int i = 0; i < times; ++i) {
      // Held for a few frames, slow ones included: the game reads the keyboard's state once
      // per pass, and a press and release between two passes is never seen.
      x_.Run(std::string("xdotool keydown ") + key + " sleep 0.5 keyup " + key);
      Sleep(gapMs);
    }
  }
  // Holds `key` until `probe` sees its effect, then lets go. A press the game was not taking
  // yet (a ring still turning, a page still fading in on a slow machine) is made again after
  // `retryMs`, up to `ms` in all. The menus act on a press, not while a key is held.
  template <class F>
  bool Press(const char* key, F probe, int ms = 20000, int retryMs = 5000) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
      x_.Run(std::string("xdotool keydown ") + key);
      const bool shown = XvfbSession::WaitFor([&] { return probe(Grab()); }, retryMs);
      x_.Run(std::string("xdotool keyup ") + key);
      if (shown || XvfbSession::WaitFor([&] { return probe(Grab()); }, 300)) return true;
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }
  void Hold(const char* key, int ms) const {
    x_.Run(std::string("xdotool keydown ") + key);
    Sleep(ms);
    x_.Run(std::string("xdotool keyup ") + key);
  }
  void Focus() const { x_.Run("xdotool windowfocus --sync " + id_); }

 private:
  const XvfbSession& x_;
  std::string id_;
};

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
  screen.Key("z");

  ASSERT_TRUE(XvfbSession::WaitFor([&] { return WhiteSplash(screen.Grab()); }, 20000));
  Sleep(800);
  screen.Save("title_splash.png");
  // The splash fades away into the opening movie, which a key skips.
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return !WhiteSplash(screen.Grab()); }, 20000));
  Sleep(1500);
  screen.Save("title_movie.png");
  screen.Key("z");
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return ShowsMenu(screen.Grab()); }, 20000));
  // The items fade in: the front one is lit at full width once they have (a slow machine
  // takes seconds).
  XvfbSession::WaitFor([&] { return FrontItemWidth(screen.Grab()) > 60; }, 20000);
  Sleep(500);

  // Right turns the ring: the picture changes where the items are, and once the turn is
  // drawn the next, narrower item stands lit in front.
  Shot before = screen.Save("title_menu.png");
  int storyWidth = FrontItemWidth(before);
  EXPECT_GT(storyWidth, 60);
  screen.Key("Right", 1, 0);
  Shot after;
  XvfbSession::WaitFor(
      [&] {
        after = screen.Grab();
        return FrontItemWidth(after) * 10 < storyWidth * 7;
      },
      5000);
  after = screen.Save("title_menu_turned.png");
  EXPECT_GT(DifferentPixels(before, after, before.h / 2, before.h), 2000);
  int versusWidth = FrontItemWidth(after);
  EXPECT_GT(versusWidth, 15);
  EXPECT_LT(versusWidth * 10, storyWidth * 7) << "story " << storyWidth << ", versus " << versusWidth;

  // Back to the first item, then left onto the options item (the fifth of six).
  screen.Key("Left", 3, 700);
  const std::string original = ReadBytes(ConfigPath());
  ASSERT_TRUE(screen.Press("z", OptionsPage));
  Sleep(700);
  const Shot options = screen.Save("title_options.png");
  // Behind the page its own plain backdrop, not the title sheet: where the sheet has its logo
  // (its ground and its white letters), the page shows a dark ground without words.
  EXPECT_FALSE(Near(options.At(260, 50), 0xFF182850, 12)) << std::hex << options.At(260, 50);
  EXPECT_TRUE(Near(options.At(260, 50), 0xFF111A2D, 12)) << std::hex << options.At(260, 50);
  EXPECT_EQ(WhitePixels(options, 250, 30, 290, 70), 0);

  // Lower the music by holding left on its row for about a second, then accept.
  screen.Key("Down", 6);
  screen.Hold("Left", 1000);
  screen.Save("title_options_bgm.png");
  screen.Key("Down", 6);
  ASSERT_TRUE(screen.Press("z", ShowsMenu));
  Sleep(1500);
  const std::string accepted = ReadBytes(ConfigPath());
  ASSERT_EQ(accepted.size(), original.size());
  auto field = BgmFieldRange();
  for (size_t i = 0; i < accepted.size(); ++i)
    if (i < field.first || i >= field.second) { EXPECT_EQ(accepted[i], original[i]) << "byte " << i; }
  // How far it went depends on the passes the second held for; it went down, not far.
  EXPECT_LT(BgmOf(accepted), BgmOf(original));
  EXPECT_GT(BgmOf(accepted), BgmOf(original) - 2000);

  // Options again, into player 1's key page (no pad: it opens on the defaults row), out
  // with cancel twice: the file stays as it was.
  ASSERT_TRUE(screen.Press("z", OptionsPage));
  Sleep(700);
  screen.Key("Up", 2);
  ASSERT_TRUE(screen.Press("z", KeysPage));
  Sleep(700);
  const Shot keys = screen.Save("title_keys.png");
  // Without a pad the button rows are dim and a line below the rows says why.
  EXPECT_GT(WhitePixels(keys, 88, 440, 330, 460), 40) << "the no-pad line";
  ASSERT_TRUE(screen.Press("x", OptionsPage));
  Sleep(700);
  screen.Save("title_options_again.png");
  screen.Key("Escape", 1, 0);
  Sleep(900);
  screen.Save("title_exit_dialog.png");
  screen.Key("x", 1, 900);  // stay
  ASSERT_TRUE(screen.Press("x", ShowsMenu));
  Sleep(1500);
  EXPECT_EQ(ReadBytes(ConfigPath()), accepted);

  // The quit item, right of the options item, ends the program at once with status 0.
  screen.Key("Right", 1, 900);
  screen.Key("z", 1, 0);
  int status = XvfbSession::WaitExit(vorn.pid, 20000);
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
  screen.Key("z");
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return WhiteSplash(screen.Grab()); }, 20000));
  // No key after the splash: the menu comes by itself.
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return ShowsMenu(screen.Grab()); }, 20000));
  Sleep(2500);
  screen.Save("title_menu_no_movie.png");
  // The story item, and cancel on its select screen: the scene ends and the title comes
  // back straight to its menu, without the splash.
  screen.Key("z");
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return !ShowsMenu(screen.Grab()); }, 10000));
  // The select screen takes cancel only once it has faded in: a press before that is
  // pressed again.
  bool sawSplash = false, back = false;
  for (int attempt = 0; attempt < 6 && !back; ++attempt) {
    Sleep(1500);
    screen.Key("x");
    back = XvfbSession::WaitFor(
        [&] {
          Shot s = screen.Grab();
          sawSplash = sawSplash || WhiteSplash(s);
          return ShowsMenu(s);
        },
        3000);
  }
  ASSERT_TRUE(back);
  EXPECT_FALSE(sawSplash);
  Sleep(2500);
  screen.Save("title_menu_returned.png");
  // On a loaded machine a press has been seen to go missing here; the screenshots before
  // each further try show what the program was doing.
  int status = XvfbSession::kTimedOut;
  for (int attempt = 0; attempt < 3 && status == XvfbSession::kTimedOut; ++attempt) {
    if (attempt > 0) {
      screen.Save("title_esc_retry_" + std::to_string(attempt) + ".png");
      std::cerr << "Esc press " << attempt << " did not end the program; pressing again\n";
      screen.Focus();
    }
    screen.Key("Escape", 1, 0);
    status = XvfbSession::WaitExit(vorn.pid, 15000);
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
