// The first playable battle end to end: the real program on the sample data under a private
// virtual display, driven by key presses on the default keys, from the key prompt through the
// title, the select and rules screens, the loading screen, the intro and the battle to its
// result, the result menu and back to the title, then quit. A screenshot of every step is kept
// in the build folder for a person to look at.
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

int Channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }
bool Near(uint32_t a, uint32_t b, int tol = 24) {
  return abs(Channel(a, 16) - Channel(b, 16)) <= tol && abs(Channel(a, 8) - Channel(b, 8)) <= tol &&
         abs(Channel(a, 0) - Channel(b, 0)) <= tol;
}
int CountNear(const Shot& s, int l, int t, int r, int b, uint32_t colour, int tol = 24) {
  int n = 0;
  if (!s.w) return 0;
  for (int y = t; y < b && y < s.h; ++y)
    for (int x = l; x < r && x < s.w; ++x) n += Near(s.At(x, y), colour, tol);
  return n;
}
int Different(const Shot& a, const Shot& b, int l = 0, int t = 0, int r = 1 << 20, int bt = 1 << 20) {
  if (!a.w || a.w != b.w || a.h != b.h) return 1 << 30;
  int n = 0;
  for (int y = t; y < bt && y < a.h; ++y)
    for (int x = l; x < r && x < a.w; ++x) n += !Near(a.At(x, y), b.At(x, y), 30);
  return n;
}

// What the sample sheets put where, at 640 x 480.
bool ShowsPrompt(const Shot& s) { return s.w && Near(s.At(40, 450), 0xFF605020, 40); }
bool WhiteSplash(const Shot& s) { return s.w && Near(s.At(10, 10), 0xFFFFFFFF, 20); }
// The title logo's ground at two corners, black beside it.
bool ShowsTitleMenu(const Shot& s) {
  return s.w && Near(s.At(90, 58), 0xFF182850, 20) && Near(s.At(540, 220), 0xFF182850, 20) &&
         Near(s.At(40, 100), 0xFF000000, 12);
}
// The select screen's header and the panel ground below its centre button.
bool ShowsSelect(const Shot& s) { return s.w && Near(s.At(22, 14), 0xFF204080) && Near(s.At(437, 259), 0xFF182430, 16); }
// The chosen card's frame below the screen's centre.
bool ShowsRing(const Shot& s) { return CountNear(s, 282, 285, 358, 370, 0xFFFFD040) > 100; }
// The rules screen: the stage item's left arrow.
bool ShowsRules(const Shot& s) { return CountNear(s, 270, 110, 290, 138, 0xFFE0A020) > 60; }
// The loading screen: its "Now loading" caption.
bool ShowsLoading(const Shot& s) { return window_pixels::ShowsLoadingCaption(s); }
// The ready banner of the intro; the HUD panel of the battle view.
bool ShowsReady(const Shot& s) { return CountNear(s, 112, 176, 528, 304, 0xFFC04020) > 5000; }
bool ShowsHud(const Shot& s) { return CountNear(s, 0, 300, 320, 480, 0xFF304050, 12) > 2000; }
// Win, lose or draw over the middle of the screen.
int ResultBanner(const Shot& s) {
  const uint32_t colours[3] = {0xFFE0C020, 0xFF2040C0, 0xFF808080};
  for (int i = 0; i < 3; ++i)
    if (CountNear(s, 170, 180, 470, 300, colours[i], 16) > 15000) return i;
  return -1;
}
// A menu in the middle of the screen with its cursor, the two yellow arrows, on row `row`
// (0 at the top). The battle's effects are purple and white discs, so the arrows, not the
// panel's blue, tell the menu is there.
bool CursorOnRow(const Shot& s, int row, int rows = 3) {
  const int top = 240 - 23 * rows / 2, y = top + 23 * row + 11;
  return CountNear(s, 232, y - 8, 258, y + 8, 0xFFFFE300, 30) > 30 &&
         CountNear(s, 382, y - 8, 410, y + 8, 0xFFFFE300, 30) > 30 &&
         CountNear(s, 262, top, 378, top + 23 * rows, 0xFF213063, 16) > 1000;
}

class Screen {
 public:
  Screen(const XvfbSession& x, std::string id) : x_(x), id_(std::move(id)), link_(x.display()) {}
  Shot Grab() const { return link_.Grab(Window(std::stoul(id_))); }
  // Saves the screen as one step; it must differ from the step before where `changes` says.
  Shot Step(const std::string& name, bool mustDiffer = true) {
    Shot s = Grab();
    if (s.w)
      sampledata::WriteBytesToFile(std::string(VERSUS_E2E_SHOT_DIR) + "/" + name,
                                   sampledata::EncodePng(s.w, s.h, s.px.data()));
    if (mustDiffer && last_.w) { EXPECT_GT(Different(last_, s), 500) << name << " looks like the step before"; }
    last_ = s;
    return s;
  }
  void Key(const char* key, int times = 1, int gapMs = 300) const {
    for (int i = 0; i < times; ++i) {
      // Held for a few passes, slow ones included: the game reads the keyboard's state once
      // per pass, and a press and release between two passes is never seen.
      x_.Run(std::string("xdotool keydown ") + key + " sleep 0.5 keyup " + key);
      Sleep(gapMs);
    }
  }
  void Down(const char* key) const { x_.Run(std::string("xdotool keydown ") + key); }
  void Up(const char* key) const { x_.Run(std::string("xdotool keyup ") + key); }
  void Focus() const { x_.Run("xdotool windowfocus --sync " + id_); }

 private:
  const XvfbSession& x_;
  std::string id_;
  WindowLink link_;
  Shot last_;
};

class VersusProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    dir_ = game_install::Install("versus-e2e", VORN_EXE, &error);
    ASSERT_FALSE(dir_.empty()) << error;
    std::filesystem::create_directories(VERSUS_E2E_SHOT_DIR);
    // No opening movie; the keyboard serves player 1.
    game_install::EditSettings(dir_, [](GameSettings& s, GameState&) {
      s.OpeningMovie = 0;
      s.UseKeyboard[0] = 1;
    });
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
  static std::string dir_;
};
std::string VersusProgramTest::dir_;

TEST_F(VersusProgramTest, SelectRulesLoadingIntroBattleResultAndBackToTheTitle) {
  XvfbSession x;
  ASSERT_TRUE(x.Start());
  // The virtual display has no sound card: SDL's own silent driver keeps the system's audio
  // library from reporting the missing device on standard error.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ProcessGuard vorn{-1};
  const auto started = std::chrono::steady_clock::now();
  vorn.pid = x.Spawn(dir_ + "/Vorn", dir_, dir_ + "/stderr.txt");
  const std::string id = x.FindWindow(kTitle, 30000);
  ASSERT_FALSE(id.empty());
  Screen screen(x, id);
  screen.Focus();
  // Waits for a screen; when it does not come, what was there instead is kept for the reader.
  int waits = 0;
  auto until = [&](auto probe, int ms) {
    ++waits;
    if (XvfbSession::WaitFor([&] { return probe(screen.Grab()); }, ms)) return true;
    const std::string stem = std::string(VERSUS_E2E_SHOT_DIR) + "/timeout_wait_" + std::to_string(waits);
    Shot s = screen.Grab();
    if (s.w) sampledata::WriteBytesToFile(stem + ".png", sampledata::EncodePng(s.w, s.h, s.px.data()));
    // And the program's stacks, in case it stands still.
    std::string cmd = "gdb -p " + std::to_string(vorn.pid) + " -batch -ex 'thread apply all bt 25' 2>&1 | grep -v swrast > " +
                      stem + "_stacks.txt";
    if (system(cmd.c_str()) != 0) std::cerr << "no stacks\n";
    return false;
  };
  const std::string stderrFile = dir_ + "/stderr.txt";

  // Key prompt, splash, title menu; turn the ring to Versus and decide.
  ASSERT_TRUE(until(ShowsPrompt, 60000)) << ReadBytes(stderrFile);
  screen.Step("01_key_prompt.png");
  screen.Key("z");
  ASSERT_TRUE(until(ShowsTitleMenu, 30000));
  Sleep(2500);
  screen.Step("02_title.png");
  screen.Key("Right", 1, 900);
  screen.Step("03_title_versus.png");
  screen.Key("z", 1, 0);

  // Select: player 1's slot gets the next character and handicap 1.
  // The scene loads its sheets first; on a busy machine that takes a while.
  ASSERT_TRUE(until(ShowsSelect, 60000)) << ReadBytes(stderrFile);
  Sleep(800);
  screen.Step("04_select.png");
  screen.Key("z", 1, 500);     // open slot 0's panel on its type row
  // The character row, where the ring shows. A press while the panel still unfolds is not
  // taken, and a busy machine unfolds it in few, slow frames: pressed again when the ring has
  // not come within seconds.
  bool ringShown = false;
  for (int press = 0; press < 3 && !ringShown; ++press) {
    screen.Key("Down");
    ringShown = XvfbSession::WaitFor([&] { return ShowsRing(screen.Grab()); }, 5000);
  }
  ASSERT_TRUE(ringShown || until(ShowsRing, 1000));
  screen.Step("05_select_panel.png");
  screen.Key("Right", 1, 600); // the ring turns one card
  screen.Step("06_select_ring_turned.png");
  screen.Key("Down", 2);       // team, handicap
  screen.Key("Left", 4);       // handicap 5 down to 1
  screen.Step("07_select_handicap.png");
  screen.Key("z", 1, 500);     // colour 0, the panel closes
  // The computer slot (slot 1, through the centre) gets the next character too.
  screen.Key("Right", 2);
  screen.Key("z", 1, 500);
  screen.Key("Down");
  screen.Key("Right", 1, 600);
  screen.Step("08_select_computer_ring.png");
  screen.Key("z", 1, 500);
  screen.Step("09_select_done.png");
  // On to the rules from the centre button.
  screen.Key("Left", 1, 400);
  screen.Key("z", 1, 0);
  ASSERT_TRUE(until(ShowsRules, 20000));
  Sleep(600);
  screen.Step("10_rules.png");
  screen.Key("Right");          // stage 2 of the list
  screen.Key("Down", 4);        // music, stock mode, (stocks skipped) placed items, time
  screen.Key("Left", 4);        // time: none down to 100 s
  screen.Key("Down");           // computer level
  screen.Key("Right", 2);       // 2 up to 4
  screen.Step("11_rules_set.png");
  screen.Key("Down", 4);        // magic, awakening, defaults, start

  // Loading with its dots, then the intro and its ready banner. The key stays down until the
  // loading screen shows: on a fast machine the load is over within a press and its release.
  screen.Down("z");
  const bool loadingShown = until(ShowsLoading, 30000);
  screen.Up("z");
  ASSERT_TRUE(loadingShown) << ReadBytes(stderrFile);
  Shot loading = screen.Step("12_loading.png");
  // The dots after the label come and go while the load runs.
  // The wait ends as soon as the loading screen has gone, so the intro's banner is not missed.
  bool dotsMoved = false;
  XvfbSession::WaitFor(
      [&] {
        Shot s = screen.Grab();
        if (!ShowsLoading(s)) return true;
        dotsMoved = Different(loading, s, 0, 420, 640, 480) > 20;
        return dotsMoved;
      },
      8000);
  if (dotsMoved) screen.Step("12b_loading_dots.png");
  EXPECT_TRUE(dotsMoved || !ShowsLoading(screen.Grab())) << "the loading dots stood still";
  ASSERT_TRUE(until(ShowsReady, 90000)) << ReadBytes(stderrFile);
  screen.Step("13_intro_ready.png");

  // The battle runs: the HUD is there, captures seconds apart differ and the clock counts down.
  ASSERT_TRUE(until([](const Shot& s) { return ShowsHud(s) && !ShowsReady(s); }, 20000));
  Sleep(3000);
  Shot a = screen.Step("14_battle.png");
  Sleep(2500);
  Shot b = screen.Step("15_battle_later.png");
  EXPECT_GT(Different(a, b, 0, 0, 120, 60), 20) << "the time left counts down";

  // KO or time-out: the result banner, then the result menu.
  int banner = -1;
  ASSERT_TRUE(until([&](const Shot& s) { return (banner = ResultBanner(s)) >= 0; }, 130000))
      << ReadBytes(stderrFile);
  screen.Step("16_result_banner.png");
  ASSERT_TRUE(until([](const Shot& s) { return CursorOnRow(s, 0); }, 20000));
  screen.Step("17_result_menu.png");
  // Leave (the third item), yes.
  screen.Key("Down", 2);
  ASSERT_TRUE(until([](const Shot& s) { return CursorOnRow(s, 2); }, 5000)) << "a press on the menu was lost";
  screen.Key("z", 1, 0);
  // The question with its two answers, the cursor on "yes".
  ASSERT_TRUE(until([](const Shot& s) { return CursorOnRow(s, 1, 3); }, 5000));
  screen.Step("18_leave_confirm.png");
  screen.Key("z", 1, 0);
  ASSERT_TRUE(until(ShowsTitleMenu, 30000)) << ReadBytes(stderrFile);
  Sleep(2500);
  screen.Step("19_title_again.png");

  // Esc on the title menu quits. On a loaded machine a press has been seen to go missing
  // while the title's items fade in; the screen before each further try is kept.
  int status = XvfbSession::kTimedOut;
  for (int attempt = 0; attempt < 3 && status == XvfbSession::kTimedOut; ++attempt) {
    if (attempt > 0) {
      screen.Step("20_esc_retry_" + std::to_string(attempt) + ".png", false);
      screen.Focus();
    }
    screen.Key("Escape", 1, 0);
    status = XvfbSession::WaitExit(vorn.pid, 15000);
  }
  ASSERT_NE(status, XvfbSession::kTimedOut);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadBytes(stderrFile), "");
  // How long the program ran, for the reader (the machine's load decides it, so no bound).
  std::cerr << "program ran "
            << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count()
            << " s\n";
}

}  // namespace
