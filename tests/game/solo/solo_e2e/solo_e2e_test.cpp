// The mission and survival modes end to end: the real program on the sample data, in a
// folder of its own whose settings file holds a cleared story (the title then offers all eight
// items), under a private virtual display and driven by key presses. Mission 01 is cleared at
// once, its result shows the illustration text, the record and the illustration file are
// written, mission 02 is paused and quit; a survival run is chosen, fought, paused and quit,
// which leaves the survival best as it was. A screenshot of every step is kept in the build
// folder for a person to look at.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/settings/settings.h"
#include "support/window_grab.h"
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
int Different(const Shot& a, const Shot& b) {
  if (!a.w || a.w != b.w || a.h != b.h) return 1 << 30;
  int n = 0;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) n += !Near(a.At(x, y), b.At(x, y), 30);
  return n;
}

// What the sample sheets put where, at 640 x 480.
bool ShowsPrompt(const Shot& s) { return s.w && Near(s.At(40, 450), 0xFF605020, 40); }
bool ShowsTitleMenu(const Shot& s) {
  return s.w && Near(s.At(90, 58), 0xFF182850, 20) && Near(s.At(540, 220), 0xFF182850, 20) &&
         Near(s.At(40, 100), 0xFF000000, 12);
}
// The mission list's title banner at the top left.
bool ShowsMissionList(const Shot& s) { return CountNear(s, 20, 12, 140, 57, 0xFF204080, 16) > 1500; }
// Row 01's grade picture in the best-rating column.
bool ShowsRowOneGrade(const Shot& s) {
  const uint32_t grades[5] = {0xFFC08020, 0xFF80A020, 0xFF2080A0, 0xFF6040A0, 0xFF606060};
  for (uint32_t g : grades)
    if (CountNear(s, 543, 113, 597, 132, g, 16) > 300) return true;
  return false;
}
bool ShowsLoading(const Shot& s) { return CountNear(s, 0, 400, 640, 480, 0xFF203060, 16) > 500; }
bool ShowsReady(const Shot& s) { return CountNear(s, 112, 176, 528, 304, 0xFFC04020) > 5000; }
bool ShowsHud(const Shot& s) { return CountNear(s, 0, 300, 320, 480, 0xFF304050, 12) > 2000; }
// The cleared banner risen above the result box, with the box's grade under it.
bool ShowsClearedBox(const Shot& s) {
  return CountNear(s, 0, 0, 640, 150, 0xFFE0A020, 16) > 5000 && CountNear(s, 0, 150, 640, 480, 0xFFE0A020, 16) < 3000;
}
// The defeated counter's label at the bottom left (kind 1).
bool ShowsDefeatedCounter(const Shot& s) { return CountNear(s, 16, 296, 136, 336, 0xFF204080, 16) > 1000; }
// The menu over the battle: the cursor's arrows on `row` of a panel of `rows`.
bool CursorOnRow(const Shot& s, int row, int rows) {
  const int top = 240 - 23 * rows / 2, y = top + 23 * row + 11;
  return CountNear(s, 232, y - 8, 258, y + 8, 0xFFFFE300, 30) > 30 &&
         CountNear(s, 382, y - 8, 410, y + 8, 0xFFFFE300, 30) > 30;
}

class Screen {
 public:
  Screen(const XvfbSession& x, std::string id) : x_(x), id_(std::move(id)) {}
  Shot Grab() const { return GrabWindow(x_.display(), std::stoul(id_)); }
  Shot Step(const std::string& name) {
    Shot s = Grab();
    if (s.w)
      sampledata::WriteBytesToFile(std::string(SOLO_E2E_SHOT_DIR) + "/" + name,
                                   sampledata::EncodePng(s.w, s.h, s.px.data()));
    if (last_.w) {
      EXPECT_GT(Different(last_, s), 500) << name << " looks like the step before";
    }
    last_ = s;
    return s;
  }
  void Key(const char* key, int times = 1, int gapMs = 300) const {
    for (int i = 0; i < times; ++i) {
      // Held for a few passes: the game reads the keyboard's state once per pass.
      x_.Run(std::string("xdotool keydown ") + key + " sleep 0.5 keyup " + key);
      Sleep(gapMs);
    }
  }
  void Focus() const { x_.Run("xdotool windowfocus --sync " + id_); }

 private:
  const XvfbSession& x_;
  std::string id_;
  Shot last_;
};

GameState ReadState(const std::string& path, GameSettings* s) {
  const std::string file = ReadBytes(path);
  // Records are read only for the missions the table holds.
  static std::vector<MissionProgress> records(sampledata::kMissionCount);
  GameState st{};
  st.MissionCount = uint8_t(records.size());
  st.MissionProgressTable = records.data();
  ParseGameConfig(reinterpret_cast<const uint8_t*>(file.data()), file.size(), s, &st);
  st.MissionProgressTable = nullptr;
  return st;
}

class SoloProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/vorn-solo-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::string error;
    ASSERT_TRUE(sampledata::WriteDataSet(dir_, &error)) << error;
    std::filesystem::copy_file(VORN_EXE, dir_ + "/Vorn");
    std::filesystem::create_directories(SOLO_E2E_SHOT_DIR);
    // No opening movie; the keyboard serves player 1; story 0 cleared opens the two modes.
    const std::string path = dir_ + "/Data/GameConfig.dat";
    GameSettings s{};
    GameState st = ReadState(path, &s);
    s.OpeningMovie = 0;
    s.UseKeyboard[0] = 1;
    st.UnlockFlags = 1;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << BuildGameConfig(s, st);
    ReleaseAddressRules(&st);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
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
  std::string id;
  ASSERT_TRUE(XvfbSession::WaitFor(
      [&] {
        std::istringstream in(x.Run(std::string("xdotool search --name '^") + kTitle + "$'"));
        return bool(in >> id);
      },
      30000));
  Screen screen(x, id);
  screen.Focus();
  int waits = 0;
  auto until = [&](auto probe, int ms) {
    ++waits;
    if (XvfbSession::WaitFor([&] { return probe(screen.Grab()); }, ms)) return true;
    Shot s = screen.Grab();
    if (s.w)
      sampledata::WriteBytesToFile(std::string(SOLO_E2E_SHOT_DIR) + "/timeout_wait_" + std::to_string(waits) + ".png",
                                   sampledata::EncodePng(s.w, s.h, s.px.data()));
    return false;
  };
  const std::string stderrFile = dir_ + "/stderr.txt";
  const std::string config = dir_ + "/Data/GameConfig.dat";

  ASSERT_TRUE(until(ShowsPrompt, 60000)) << ReadBytes(stderrFile);
  screen.Key("z");
  ASSERT_TRUE(until(ShowsTitleMenu, 30000));
  Sleep(2500);
  screen.Step("01_title_eight_items.png");
  screen.Key("Right", 5, 900);  // story, versus, practice, network, survival, mission
  screen.Step("02_title_mission.png");
  screen.Key("z", 1, 0);

  // The list, mission 01 (cleared at once), its result with the illustration text.
  ASSERT_TRUE(until(ShowsMissionList, 60000)) << ReadBytes(stderrFile);
  Sleep(1500);
  screen.Step("03_mission_list.png");
  screen.Key("z", 1, 0);
  ASSERT_TRUE(until(ShowsReady, 90000)) << ReadBytes(stderrFile);
  screen.Step("04_mission01_intro.png");
  ASSERT_TRUE(until(ShowsClearedBox, 60000)) << ReadBytes(stderrFile);
  Sleep(500);
  screen.Step("05_mission01_result.png");
  // After 6980 ms a key opens the result menu: mission select, quit.
  Sleep(1500);
  screen.Key("z", 1, 0);
  ASSERT_TRUE(until([](const Shot& s) { return CursorOnRow(s, 0, 2); }, 20000));
  screen.Step("06_result_menu.png");
  screen.Key("z", 1, 0);
  ASSERT_TRUE(until([](const Shot& s) { return CursorOnRow(s, 1, 3); }, 5000));
  screen.Step("07_result_confirm.png");
  screen.Key("z", 1, 0);
  ASSERT_TRUE(until([](const Shot& s) { return ShowsMissionList(s) && ShowsRowOneGrade(s); }, 30000))
      << ReadBytes(stderrFile);
  Sleep(1000);
  screen.Step("08_list_with_best.png");
  {
    GameSettings s{};
    GameState st = ReadState(config, &s);
    EXPECT_EQ(st.MissionProgressCount, 1);
    ReleaseAddressRules(&st);
  }
  // The illustration written by the first clear is the Loading pack's entry.
  {
    std::vector<sampledata::PackSource> packs[10];
    std::vector<std::pair<std::string, std::string>> loose;
    sampledata::AddSampleMissions(packs, &loose);
    sampledata::ReleaseLabelFonts();
    std::string stored;
    for (const sampledata::PackSource& e : packs[8])
      if (e.name == "Illust\\Illust01.bmp") stored = e.bytes;
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(ReadBytes(dir_ + "/Illust/Illust01.bmp"), stored);
  }

  // Mission 02: its battle with the defeated counter, paused and quit.
  screen.Key("Down");
  screen.Key("z", 1, 0);
  ASSERT_TRUE(until(ShowsReady, 90000)) << ReadBytes(stderrFile);
  ASSERT_TRUE(until([](const Shot& s) { return ShowsHud(s) && !ShowsReady(s) && ShowsDefeatedCounter(s); }, 30000));
  Sleep(1000);
  screen.Step("09_mission02_battle.png");
  screen.Key("Return", 1, 0);
  ASSERT_TRUE(until([](const Shot& s) { return CursorOnRow(s, 0, 4); }, 10000));
  screen.Step("10_mission02_pause.png");
  screen.Key("Down", 3);
  ASSERT_TRUE(until([](const Shot& s) { return CursorOnRow(s, 3, 4); }, 5000));
  screen.Key("z", 1, 0);
  ASSERT_TRUE(until([](const Shot& s) { return CursorOnRow(s, 1, 3); }, 5000));
  screen.Step("11_quit_confirm.png");
  screen.Key("z", 1, 0);
  ASSERT_TRUE(until(ShowsTitleMenu, 30000)) << ReadBytes(stderrFile);
  Sleep(2500);
  screen.Step("12_title_again.png");

  // Survival: select with one scroll and a costume button, then its battle, paused and quit.
  const std::string before = ReadBytes(config);
  screen.Key("Right", 4, 900);
  screen.Key("z", 1, 0);
  // The select screen's green ground.
  ASSERT_TRUE(until([](const Shot& s) { return CountNear(s, 0, 0, 640, 480, 0xFF105032, 24) > 60000; }, 60000));
  Sleep(2500);
  screen.Step("13_survival_select.png");
  screen.Key("Left", 1, 1200);
  screen.Step("14_survival_scrolled.png");
  screen.Key("x", 1, 0);
  ASSERT_TRUE(until(ShowsLoading, 30000)) << ReadBytes(stderrFile);
  screen.Step("15_survival_loading.png");
  ASSERT_TRUE(until(ShowsReady, 90000)) << ReadBytes(stderrFile);
  screen.Step("16_survival_intro.png");
  ASSERT_TRUE(until([](const Shot& s) { return ShowsHud(s) && !ShowsReady(s) && ShowsDefeatedCounter(s); }, 30000));
  Sleep(1000);
  screen.Step("17_survival_battle.png");
  screen.Key("Return", 1, 0);
  ASSERT_TRUE(until([](const Shot& s) { return CursorOnRow(s, 0, 2); }, 10000));
  screen.Step("18_survival_pause.png");
  screen.Key("Down");
  ASSERT_TRUE(until([](const Shot& s) { return CursorOnRow(s, 1, 2); }, 5000));
  screen.Key("z", 1, 0);
  ASSERT_TRUE(until([](const Shot& s) { return CursorOnRow(s, 1, 3); }, 5000));
  screen.Step("19_survival_quit_confirm.png");
  screen.Key("z", 1, 0);
  ASSERT_TRUE(until(ShowsTitleMenu, 30000)) << ReadBytes(stderrFile);
  Sleep(2500);
  screen.Step("20_title_after_survival.png");
  EXPECT_EQ(ReadBytes(config), before) << "a quit run saves nothing";

  int status = XvfbSession::kTimedOut;
  for (int attempt = 0; attempt < 3 && status == XvfbSession::kTimedOut; ++attempt) {
    if (attempt > 0) screen.Focus();
    screen.Key("Escape", 1, 0);
    status = XvfbSession::WaitExit(vorn.pid, 15000);
  }
  ASSERT_NE(status, XvfbSession::kTimedOut);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadBytes(stderrFile), "");
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
  std::cerr << "program ran " << seconds << " s\n";
}

}  // namespace
