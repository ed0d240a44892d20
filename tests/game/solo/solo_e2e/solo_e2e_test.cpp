// The mission and survival modes end to end: the real program on the sample data, in a
// folder of its own whose settings file holds a cleared story (the title then offers all eight
// items), under a private virtual display and driven by key presses. Mission 01 is cleared at
// once, its result shows the illustration text, the record and the illustration file are
// written, mission 02 is paused and quit; a survival run is chosen, fought, paused and quit,
// which leaves the survival best as it was. A screenshot of every step is kept in the build
// folder for a person to look at.
// Google Test before the X headers, whose macros (None, Bool) would clash with its names.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
// clang-format on

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "game/settings/settings.h"
#include "support/game_install.h"
#include "support/window_grab.h"
#include "support/window_link.h"
#include "support/xvfb_session.h"
#include "tools/sampledata/dataset/dataset.h"
#include "tools/sampledata/png_writer.h"
#include "../title_ring.h"

namespace {

const char kTitle[] = "Vorn -Quillmoot- ";

using Shot = WindowShot;

using window_pixels::BoxComesToRest;
using window_pixels::BoxShown;
using window_pixels::CountNear;
using window_pixels::CursorOnRow;
using window_pixels::Different;
using window_pixels::Near;
using window_pixels::NoMenuPanel;
using title_ring::MissionLit;
using title_ring::Ring;
using title_ring::RingAt;
using title_ring::ShowsPrompt;
using title_ring::ShowsTitleMenu;
using title_ring::SurvivalLit;
using title_ring::TitleReady;

// More than 50 pixels changed at all: the game has drawn again. Quicker than Different,
// for the waits between presses.
bool NewPicture(const Shot& a, const Shot& b) {
  if (a.px.size() != b.px.size()) return true;
  int n = 0;
  for (size_t i = 0; i < a.px.size() && n <= 50; ++i) n += a.px[i] != b.px[i];
  return n > 50;
}

// What the sample sheets put where, at 640 x 480.
// The mission list's title banner at the top left, as wide as the mission banner only (the
// network screen's wider banner has the same fill).
bool ShowsMissionList(const Shot& s) {
  return CountNear(s, 20, 12, 140, 57, 0xFF204080, 16) > 1500 && CountNear(s, 150, 12, 260, 57, 0xFF204080, 16) < 100;
}
// Row 01's grade picture in the best-rating column.
bool ShowsRowOneGrade(const Shot& s) {
  const uint32_t grades[5] = {0xFFC08020, 0xFF80A020, 0xFF2080A0, 0xFF6040A0, 0xFF606060};
  for (uint32_t g : grades)
    if (CountNear(s, 543, 113, 597, 132, g, 16) > 300) return true;
  return false;
}
// The list's row `r` (0 the top) in the cursor's white; a title in grey is longer than the
// hidden rows' question marks.
bool RowIsCursor(const Shot& s, int r) { return CountNear(s, 118, 114 + 20 * r, 215, 132 + 20 * r, 0xFFFFFFFF, 40) > 40; }
bool RowShowsTitle(const Shot& s, int r) {
  return RowIsCursor(s, r) || CountNear(s, 118, 114 + 20 * r, 215, 132 + 20 * r, 0xFF808080, 30) > 120;
}
bool ShowsLoading(const Shot& s) { return window_pixels::ShowsLoadingCaption(s); }
bool ShowsReady(const Shot& s) { return CountNear(s, 112, 176, 528, 304, 0xFFC04020) > 5000; }
bool ShowsHud(const Shot& s) { return CountNear(s, 0, 300, 320, 480, 0xFF304050, 12) > 2000; }
// The HUD with no cover over it at all, not even the last of one lifting.
bool ShowsHudUncovered(const Shot& s) { return CountNear(s, 0, 300, 320, 480, 0xFF304050, 4) > 10000; }
// The cleared banner risen above the result box, with the box's grade under it.
bool ShowsClearedBox(const Shot& s) {
  return CountNear(s, 0, 0, 640, 150, 0xFFE0A020, 16) > 5000 && CountNear(s, 0, 150, 640, 480, 0xFFE0A020, 16) < 3000;
}
// White writing in the panel centred under the result box (the first clear's text).
bool ShowsResultText(const Shot& s) { return CountNear(s, 230, 350, 410, 376, 0xFFFFFFFF, 40) > 60; }
// The defeated counter's label at the bottom left (kind 1).
bool ShowsDefeatedCounter(const Shot& s) { return CountNear(s, 16, 296, 136, 336, 0xFF204080, 16) > 1000; }
// The splash between the prompt and the title: white over the whole screen.
bool ShowsSplash(const Shot& s) { return s.w && Near(s.At(10, 10), 0xFFFFFFFF, 60); }
bool MenuShown(const Shot& s) {
  for (int rows = 2; rows <= 4; ++rows)
    for (int row = 0; row < rows; ++row)
      if (CursorOnRow(s, row, rows)) return true;
  return false;
}
// The battle clock in its box at the top left, from x 14 to `right`, shows another time.
bool ClockMoved(const Shot& a, const Shot& b, int right) {
  int n = 0;
  for (int y = 14; y < 44; ++y)
    for (int x = 14; x < right; ++x) n += !Near(a.At(x, y), b.At(x, y), 30);
  return n > 20;
}
// The clocks' boxes: the mission's minutes, seconds and hundredths, the survival's seconds.
constexpr int kMissionClockRight = 170, kSurvivalClockRight = 84;
// The battle with the defeated counter, before any menu opens.
bool ShowsBattle(const Shot& s) { return ShowsHud(s) && !ShowsReady(s) && ShowsDefeatedCounter(s) && !MenuShown(s); }
// The survival select at rest: the select's title plate and both scroll arrows beside the
// middle icon (a scroll hides one and moves the other).
bool SelectAtRest(const Shot& s) {
  return CountNear(s, 24, 12, 290, 52, 0xFF204080, 16) > 6000 && CountNear(s, 268, 352, 288, 370, 0xFFE7C342) > 200 &&
         CountNear(s, 358, 352, 378, 370, 0xFFE7C342) > 200;
}
int MiddleIconDiffers(const Shot& a, const Shot& b) {
  int n = 0;
  for (int y = 322; y < 398; ++y)
    for (int x = 296; x < 352; ++x) n += !Near(a.At(x, y), b.At(x, y), 30);
  return n;
}

// Drives the program by what it shows: every key is held until its effect is seen (the game
// reads the keyboard's state once per pass, and acts on a key going down), and pressed again
// when the game was not yet taking it.
class Screen {
 public:
  Screen(const XvfbSession& x, std::string id, std::chrono::steady_clock::time_point started)
      : x_(x), link_(x.display()), id_(std::move(id)), window_(std::stoul(id_)), started_(started) {}
  Shot Grab() const { return link_.Grab(window_); }
  // Keeps a picture of the step, which must differ from the step before.
  void Keep(const std::string& name, const Shot& s) {
    Write(name, s);
    if (last_.w) {
      EXPECT_GT(Different(last_, s), 500) << name << " looks like the step before";
    }
    last_ = s;
    std::cerr << name << " at " << Seconds() << " s\n";
  }
  Shot Step(const std::string& name) {
    Shot s = Grab();
    Keep(name, s);
    return s;
  }
  // Waits for a screen; when it does not come, what was there is kept.
  template <class Probe>
  bool Until(Probe probe, int ms, const std::string& what) {
    if (XvfbSession::WaitFor([&] { return probe(Grab()); }, ms * XvfbSession::kLoadedMachineFactor)) return true;
    Write("timeout_" + what + ".png", Grab());
    return false;
  }
  // Holds `key` until `probe` sees its effect, then lets go and waits for the game's next
  // picture (at most a moment: a paused screen stands still), so that a press of the same key
  // that follows is a new press to the game and not the same one held on. A press the game
  // was not taking (a screen still fading in, a result that has not stood long enough) is made
  // again after `retryMs`.
  template <class Probe>
  bool Press(const char* key, Probe probe, const std::string& what, int ms = 30000, int retryMs = 2500) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms * XvfbSession::kLoadedMachineFactor);
    Shot seen;
    auto shows = [&] {
      seen = Grab();
      return probe(seen);
    };
    do {
      Down(key);
      const bool taken = XvfbSession::WaitFor(shows, retryMs);
      Up(key);
      if (taken || XvfbSession::WaitFor(shows, 300)) {
        const Shot then = seen;
        XvfbSession::WaitFor([&] { return NewPicture(then, Grab()); }, 600);
        return true;
      }
      std::cerr << what << ": pressed again at " << Seconds() << " s\n";
    } while (std::chrono::steady_clock::now() < end);
    Write("timeout_" + what + ".png", Grab());
    return false;
  }
  // Waits until the menu's panel of `rows` has unfolded and stands still: two grabs in a row
  // equal over the panel. A key pressed while it still unfolds is not read.
  bool BoxAtRest(int rows, const std::string& what, int ms = 20000) {
    return Until(BoxComesToRest(rows), ms, what);
  }
  // Chooses the cursor's row of the panel of `rows` once it is at rest; `taken` sees the
  // choice carried out (the panel folding away, the next panel at rest).
  template <class Probe>
  bool Choose(int rows, Probe taken, const std::string& what) {
    return BoxAtRest(rows, what + "_rest") && Press("z", taken, what, 20000);
  }
  // From the loading screen to the intro's ready banner; the camera's flight round the player
  // is cut short by a key, as a player would.
  bool ToReady(const std::string& what) {
    // The flight takes keys once the cover over its start has lifted; the cut shows at once:
    // the black cover comes down before the ready banner.
    if (!Until([](const Shot& s) { return ShowsReady(s) || ShowsHudUncovered(s); }, 90000, what)) return false;
    return ShowsReady(Grab()) ||
           (Press("z", [](const Shot& s) { return ShowsReady(s) || !ShowsHud(s); }, what + "_flight") &&
            Until(ShowsReady, 30000, what));
  }
  // Keeps the battle with its counter, then pauses it: Esc is read as held, so it is let go
  // once the menu of `rows` shows, or the menu would open again after it closes.
  // The battle has begun once its clock runs: the intro shows it standing at its start.
  bool PauseBattle(const std::string& name, int rows, int clockRight) {
    const Shot intro = Grab();
    Shot battle;
    if (!Until(
            [&](const Shot& s) {
              battle = s;
              return ShowsBattle(s) && ClockMoved(intro, s, clockRight);
            },
            30000, name))
      return false;
    Keep(name, battle);
    Down("Escape");
    const bool paused = Until([rows](const Shot& s) { return CursorOnRow(s, 0, rows); }, 20000, name + "_pause");
    Up("Escape");
    return paused;
  }
  // Turns the title's ring by one item to the right, `times` times: each turn is over when
  // the ring stands again with other items in place.
  // Turns the ring one item at a time until `lit` sees the wanted item at the front. Right is let
  // go as soon as the ring has moved: held through the whole turn, as a slow machine's frames
  // make it, the key was read again and the ring went on past the item. A quick turn can fall
  // between two grabs, so the ring at rest on another item counts as moved too.
  template <class Lit>
  bool TurnRingTo(Lit lit, const std::string& what) {
    for (int turn = 0; turn < 16; ++turn) {
      if (!Until(TitleReady, 30000, what + "_rest")) return false;
      const Shot rest = Grab();
      if (lit(rest)) return true;
      const Ring before = RingAt(rest);
      auto moved = [&before](const Shot& s) {
        const Ring r = RingAt(s);
        return !TitleReady(s) || std::abs(r.front - before.front) > 3 || std::abs(r.back - before.back) > 3 ||
               std::abs(r.left - before.left) > 3 || std::abs(r.right - before.right) > 3;
      };
      if (!Press("Right", moved, what + "_turn", 30000, 10000)) return false;
    }
    Write("timeout_" + what + ".png", Grab());
    return false;
  }
  void Down(const char* key) const { link_.Key(key, true); }
  void Up(const char* key) const { link_.Key(key, false); }
  void Focus() const { x_.Run("xdotool windowfocus --sync " + id_); }
  long Seconds() const {
    return long(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started_).count());
  }

 private:
  static void Write(const std::string& name, const Shot& s) {
    if (s.w)
      sampledata::WriteBytesToFile(std::string(SOLO_E2E_SHOT_DIR) + "/" + name,
                                   sampledata::EncodePng(s.w, s.h, s.px.data()));
  }
  const XvfbSession& x_;
  WindowLink link_;
  std::string id_;
  Window window_;
  std::chrono::steady_clock::time_point started_;
  Shot last_;
};

// An entry of a pack as the file holds it: a u32 count of 268-byte records (a 260-byte
// name, then the entry's u32 size and offset), little-endian; empty when missing or cut short.
std::string PackEntryBytes(const std::string& pack, const std::string& name) {
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(pack[at + size_t(i)]);
    return v;
  };
  if (pack.size() < 4) return "";
  const size_t count = u32(0);
  for (size_t i = 0; i < count && 4 + 268 * (i + 1) <= pack.size(); ++i) {
    const size_t at = 4 + 268 * i;
    if (pack.compare(at, name.size() + 1, name.c_str(), name.size() + 1) != 0) continue;
    const size_t size = u32(at + 260), offset = u32(at + 264);
    return offset <= pack.size() && size <= pack.size() - offset ? pack.substr(offset, size) : "";
  }
  return "";
}

class SoloProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    dir_ = game_install::Install("solo-e2e", VORN_EXE, &error);
    ASSERT_FALSE(dir_.empty()) << error;
    std::filesystem::create_directories(SOLO_E2E_SHOT_DIR);
    // No opening movie; the keyboard serves player 1; story 0 cleared opens the two modes.
    game_install::EditSettings(dir_, [](GameSettings& s, GameState& st) {
      s.OpeningMovie = 0;
      s.UseKeyboard[0] = 1;
      st.UnlockFlags = 1;
    });
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
  // How many mission records the settings file holds.
  static int SavedMissionRecords() {
    std::vector<MissionProgress> records(sampledata::kMissionCount);
    GameSettings s{};
    GameState st = game_install::ReadState(dir_, &s, records.data(), uint8_t(records.size()));
    ReleaseAddressRules(&st);
    return st.MissionProgressCount;
  }
  static std::string dir_;
};
std::string SoloProgramTest::dir_;

TEST_F(SoloProgramTest, MissionClearedRecordedAndQuitThenASurvivalRunQuit) {
  XvfbSession x;
  ASSERT_TRUE(x.Start());
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ProcessGuard vorn{-1};
  const auto started = std::chrono::steady_clock::now();
  vorn.pid = x.Spawn(dir_ + "/Vorn", dir_, dir_ + "/stderr.txt");
  const std::string id = x.FindWindow(kTitle, 30000);
  ASSERT_FALSE(id.empty());
  Screen screen(x, id, started);
  screen.Focus();
  const std::string stderrFile = dir_ + "/stderr.txt";
  const std::string config = dir_ + "/Data/GameConfig.dat";

  ASSERT_TRUE(screen.Until(ShowsPrompt, 60000, "prompt")) << ReadBytes(stderrFile);
  // The key is let go once the splash comes, or the title when the splash passed between two
  // looks (the prompt pulses, so its absence tells nothing). Never pressed twice: a second
  // press could land on the title menu.
  ASSERT_TRUE(screen.Press("z", [](const Shot& s) { return ShowsSplash(s) || ShowsTitleMenu(s); }, "prompt_key",
                           60000, 60000));
  ASSERT_TRUE(screen.Until(TitleReady, 30000, "title_ready"));
  EXPECT_FALSE(SurvivalLit(screen.Step("01_title_eight_items.png"))) << "story lit is not survival lit";
  ASSERT_TRUE(screen.TurnRingTo(MissionLit, "ring_to_mission"));
  screen.Step("02_title_mission.png");
  ASSERT_TRUE(screen.Press("z", [](const Shot& s) { return !TitleReady(s); }, "title_left"));

  // The list, mission 01 (cleared at once), its result with the illustration text.
  // The rows' texts come a pass after the list: new texts are cached first.
  ASSERT_TRUE(screen.Until([](const Shot& s) { return ShowsMissionList(s) && RowIsCursor(s, 0); }, 60000, "list"))
      << ReadBytes(stderrFile);
  screen.Step("03_mission_list.png");
  ASSERT_TRUE(screen.Press("z", [](const Shot& s) { return !ShowsMissionList(s); }, "list_left"));
  ASSERT_TRUE(screen.ToReady("mission01_ready")) << ReadBytes(stderrFile);
  screen.Step("04_mission01_intro.png");
  ASSERT_TRUE(screen.Until([](const Shot& s) { return ShowsClearedBox(s) && ShowsResultText(s); }, 60000,
                           "mission01_result"))
      << ReadBytes(stderrFile);
  screen.Step("05_mission01_result.png");
  // A key opens the result menu (mission select, quit) once the box has stood a while, which
  // nothing on the screen tells: the key is tapped until the menu comes.
  ASSERT_TRUE(screen.Press("z", [](const Shot& s) { return CursorOnRow(s, 0, 2); }, "result_menu", 30000, 400));
  ASSERT_TRUE(screen.BoxAtRest(2, "result_menu_rest"));
  screen.Step("06_result_menu.png");
  ASSERT_TRUE(screen.Choose(2, [](const Shot& s) { return BoxShown(s, 3); }, "result_choose"));
  ASSERT_TRUE(screen.BoxAtRest(3, "result_confirm_rest"));
  EXPECT_TRUE(CursorOnRow(screen.Grab(), 1, 3)) << "yes is the row offered first";
  screen.Step("07_result_confirm.png");
  ASSERT_TRUE(screen.Choose(3, NoMenuPanel, "result_yes"));
  ASSERT_TRUE(screen.Until(
      [](const Shot& s) { return ShowsMissionList(s) && ShowsRowOneGrade(s) && RowShowsTitle(s, 1); }, 30000,
      "list_with_best"))
      << ReadBytes(stderrFile);
  screen.Step("08_list_with_best.png");
  EXPECT_EQ(SavedMissionRecords(), 1);
  // The illustration written by the first clear is the Loading pack's entry.
  {
    const std::string stored = PackEntryBytes(ReadBytes(dir_ + "/Data/Loading.gdp"), "Illust\\Illust01.bmp");
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(ReadBytes(dir_ + "/Illust/Illust01.bmp"), stored);
  }

  // Mission 02: its battle with the defeated counter, paused and quit. Its computers start in
  // the far corners, so the battle stands a good while before they reach the player.
  ASSERT_TRUE(screen.Press("Down", [](const Shot& s) { return RowIsCursor(s, 1); }, "list_down"));
  ASSERT_TRUE(screen.Press("z", [](const Shot& s) { return !ShowsMissionList(s); }, "list_left_again"));
  ASSERT_TRUE(screen.ToReady("mission02_ready")) << ReadBytes(stderrFile);
  ASSERT_TRUE(screen.PauseBattle("09_mission02_battle.png", 4, kMissionClockRight)) << ReadBytes(stderrFile);
  ASSERT_TRUE(screen.BoxAtRest(4, "mission02_pause_rest"));
  screen.Step("10_mission02_pause.png");
  for (int row = 1; row < 4; ++row)
    ASSERT_TRUE(screen.Press("Down", [row](const Shot& s) { return CursorOnRow(s, row, 4); }, "pause_down_" + std::to_string(row)));
  ASSERT_TRUE(screen.Choose(4, [](const Shot& s) { return BoxShown(s, 3); }, "quit_choose"));
  ASSERT_TRUE(screen.BoxAtRest(3, "quit_confirm_rest"));
  EXPECT_TRUE(CursorOnRow(screen.Grab(), 1, 3));
  screen.Step("11_quit_confirm.png");
  ASSERT_TRUE(screen.Choose(3, NoMenuPanel, "quit_yes"));
  ASSERT_TRUE(screen.Until(TitleReady, 30000, "title_again")) << ReadBytes(stderrFile);
  screen.Step("12_title_again.png");

  // Survival: select with one scroll and a costume button, then its battle, paused and quit.
  const std::string before = ReadBytes(config);
  ASSERT_TRUE(screen.TurnRingTo(SurvivalLit, "ring_to_survival"));
  ASSERT_TRUE(screen.Press("z", [](const Shot& s) { return !TitleReady(s); }, "title_left_again"));
  ASSERT_TRUE(screen.Until(SelectAtRest, 60000, "survival_select")) << ReadBytes(stderrFile);
  const Shot select = screen.Step("13_survival_select.png");
  // Left is read as held: let go as soon as the scroll has begun, or it scrolls again.
  ASSERT_TRUE(screen.Press("Left", [](const Shot& s) { return !SelectAtRest(s); }, "select_scroll"));
  // The icons settle after the scroll and take no key until they stand: two grabs in a row
  // equal over the middle icon.
  Shot previous;
  ASSERT_TRUE(screen.Until(
      [&](const Shot& s) {
        const bool settled = SelectAtRest(s) && MiddleIconDiffers(select, s) > 1000 && previous.w &&
                             MiddleIconDiffers(previous, s) == 0;
        previous = s;
        return settled;
      },
      10000, "select_scrolled"));
  screen.Step("14_survival_scrolled.png");
  // Nothing shows the costume button taken until the select voice has played; the select
  // takes no key from then on, so the button is pressed again until the loading shows.
  ASSERT_TRUE(screen.Press("x", ShowsLoading, "survival_loading", 60000, 1000)) << ReadBytes(stderrFile);
  screen.Step("15_survival_loading.png");
  ASSERT_TRUE(screen.ToReady("survival_ready")) << ReadBytes(stderrFile);
  screen.Step("16_survival_intro.png");
  ASSERT_TRUE(screen.PauseBattle("17_survival_battle.png", 2, kSurvivalClockRight)) << ReadBytes(stderrFile);
  ASSERT_TRUE(screen.BoxAtRest(2, "survival_pause_rest"));
  screen.Step("18_survival_pause.png");
  ASSERT_TRUE(screen.Press("Down", [](const Shot& s) { return CursorOnRow(s, 1, 2); }, "survival_pause_down"));
  ASSERT_TRUE(screen.Choose(2, [](const Shot& s) { return BoxShown(s, 3); }, "survival_quit_choose"));
  ASSERT_TRUE(screen.BoxAtRest(3, "survival_confirm_rest"));
  EXPECT_TRUE(CursorOnRow(screen.Grab(), 1, 3));
  screen.Step("19_survival_quit_confirm.png");
  ASSERT_TRUE(screen.Choose(3, NoMenuPanel, "survival_quit_yes"));
  ASSERT_TRUE(screen.Until(TitleReady, 30000, "title_after_survival")) << ReadBytes(stderrFile);
  screen.Step("20_title_after_survival.png");
  EXPECT_EQ(ReadBytes(config), before) << "a quit run saves nothing";

  int status = XvfbSession::kTimedOut;
  for (int attempt = 0; attempt < 3 && status == XvfbSession::kTimedOut; ++attempt) {
    if (attempt > 0) screen.Focus();
    screen.Down("Escape");
    status = XvfbSession::WaitExit(vorn.pid, 15000);
    screen.Up("Escape");
  }
  ASSERT_NE(status, XvfbSession::kTimedOut);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadBytes(stderrFile), "");
  std::cerr << "program ran " << screen.Seconds() << " s\n";
}

}  // namespace
