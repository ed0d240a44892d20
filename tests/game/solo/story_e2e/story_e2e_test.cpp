// Two stories end to end: the real program on the sample data, in a folder of its own whose
// settings file holds no cleared story, under a private virtual display and driven by the
// default keys. Story 1, whose battles are won on their first frame, is played from the
// select screen (reached by one scroll) through its prologue, loads, intro cards, events,
// battles and ending to the unlock notice and back to a title of eight items; story 3's
// first battle runs out of time, the continue menu retries it, and the retried battle is
// paused and quit. A screenshot of every screen is kept in the build folder for a person to
// look at.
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

#include "game/settings/settings.h"
#include "support/window_grab.h"
#include "support/xvfb_session.h"
#include "tools/sampledata/dataset/dataset.h"
#include "tools/sampledata/png_writer.h"

namespace {

using namespace window_pixels;
using Shot = WindowShot;
using Clock = std::chrono::steady_clock;

const char kTitle[] = "Vorn -Quillmoot- ";

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// What the sample sheets put where, at 640 x 480.
bool ShowsPrompt(const Shot& s) { return s.w && Near(s.At(40, 450), 0xFF605020, 40); }
bool ShowsTitleMenu(const Shot& s) {
  return s.w && Near(s.At(90, 58), 0xFF182850, 20) && Near(s.At(540, 220), 0xFF182850, 20) &&
         Near(s.At(40, 100), 0xFF000000, 12);
}
// The title's ring faded in (the front item lit in full), and its unlit item plates.
bool TitleSettled(const Shot& s) {
  return ShowsTitleMenu(s) && CountNear(s, 240, 360, 400, 420, 0xFFFFD040, 12) > 3000;
}
int TitlePlates(const Shot& s) { return CountNear(s, 0, 290, 640, 400, 0xFF2050A0, 16); }

// The select picture of story n: the sheet's picture fill, and the name plate at the right.
uint32_t PictureOf(int story) {
  static const uint32_t kShades[] = {0xFF8040A0, 0xFF4080A0, 0xFFA06040, 0xFF40A060, 0xFF806020, 0xFF205080};
  return 0xFF101010 | (kShades[story % 6] & 0x007F7F7F);
}
bool ShowsNamePlate(const Shot& s) { return CountNear(s, 470, 432, 630, 465, 0xFF605020, 16) > 1000; }
bool SelectOn(const Shot& s, int story) {
  return ShowsNamePlate(s) && CountNear(s, 230, 20, 630, 300, PictureOf(story), 12) > 50000;
}
bool ShowsTitlePlate(const Shot& s) { return CountNear(s, 20, 7, 295, 56, 0xFF204080, 16) > 3000; }
bool ShowsPrologue(const Shot& s) { return ShowsTitlePlate(s) && !ShowsNamePlate(s); }
// The loading picture's label along the bottom, in the band of rows 400-479 alone.
bool ShowsLoadingBand(const Shot& band) { return CountNear(band, 0, 0, 640, 80, 0xFF203060, 16) > 500; }
// The card's ground at the right and the stage's card cell across the middle.
bool ShowsIntroCard(const Shot& s, uint32_t cell) {
  return CountNear(s, 500, 0, 640, 150, 0xFF101828, 12) > 15000 && CountNear(s, 0, 234, 640, 296, cell, 16) > 25000;
}
// The text box's face picture (portrait cells of the console sheet) over the dark band.
bool ShowsFace(const Shot& s, uint32_t face) { return CountNear(s, 14, 358, 122, 466, face, 16) > 5000; }
constexpr uint32_t kFace0 = 0xFF8040A0, kFace1 = 0xFF4080A0;
bool ShowsRulesPanel(const Shot& s) { return CountNear(s, 240, 130, 400, 350, 0xFF1A2A44, 16) > 15000; }
bool ShowsReady(const Shot& s) { return CountNear(s, 112, 176, 528, 304, 0xFFC04020) > 5000; }
bool ShowsBlack(const Shot& s) { return CountNear(s, 0, 0, 640, 480, 0xFF000000, 6) > 300000; }
bool ShowsHud(const Shot& s) { return CountNear(s, 0, 300, 320, 480, 0xFF304050, 12) > 2000; }
// The result banners in the middle of the screen.
bool ShowsWin(const Shot& s) { return CountNear(s, 160, 180, 480, 300, 0xFFE0C020, 12) > 15000; }
bool ShowsDraw(const Shot& s) { return CountNear(s, 160, 180, 480, 300, 0xFF808080, 8) > 15000; }
// The ending's white frame about the snapshot slideshow.
bool ShowsEndingFrame(const Shot& s) { return CountNear(s, 30, 147, 36, 344, 0xFFFFFFFF, 8) > 800; }
// The closing picture's caption at the bottom right, and the notice's box in the middle.
bool ShowsCaption(const Shot& s) { return CountNear(s, 492, 458, 636, 478, 0xFF303030, 12) > 1000; }
bool ShowsNotice(const Shot& s) {
  return !ShowsCaption(s) && CountNear(s, 200, 200, 440, 280, 0xFF1D253E, 12) > 5000;
}

class Screen {
 public:
  Screen(const XvfbSession& x, std::string id, Clock::time_point start)
      : x_(x), id_(std::move(id)), start_(start) {}
  Shot Grab() const { return GrabWindow(x_.display(), std::stoul(id_)); }
  void Save(const Shot& s, const std::string& name) const {
    if (s.w)
      sampledata::WriteBytesToFile(std::string(STORY_E2E_SHOT_DIR) + "/" + name,
                                   sampledata::EncodePng(s.w, s.h, s.px.data()));
  }
  // A screenshot of the screen reached, kept, and compared with the one before.
  Shot Step(const std::string& name) {
    Shot s = Grab();
    Save(s, name);
    std::cerr << Seconds() << " s: " << name << "\n";
    if (last_.w) {
      EXPECT_GT(Different(last_, s), 500) << name << " looks like the step before";
    }
    last_ = s;
    return s;
  }
  // Held for a few passes: the game reads the keyboard's state once per pass.
  void Key(const char* key, double holdSeconds = 0.5) const {
    x_.Run(std::string("xdotool keydown ") + key + " sleep " + std::to_string(holdSeconds) + " keyup " + key);
  }
  void Focus() const { x_.Run("xdotool windowfocus --sync " + id_); }
  // Waits up to `ms` for `probe` to hold; on a miss the screen is kept to look at.
  template <class F>
  bool Until(F probe, int ms, const char* what) {
    if (XvfbSession::WaitFor([&] { return probe(Grab()); }, ms)) return true;
    Save(Grab(), std::string("missed_") + what + ".png");
    std::cerr << Seconds() << " s: missed " << what << "\n";
    return false;
  }
  // Presses `key` until `probe` holds, each press given `ms` to show.
  template <class F>
  bool PressUntil(const char* key, F probe, int ms, int presses, const char* what) {
    for (int i = 0; i < presses; ++i) {
      Key(key);
      if (XvfbSession::WaitFor([&] { return probe(Grab()); }, ms)) return true;
    }
    return Until(probe, 0, what);
  }
  // The loading picture is up from the indicator thread's first frame to the scene's next
  // one. The thread draws only between the load's locked steps, which the loading thread
  // may not get in before the last, so the picture can be up for a moment only: it is watched
  // for on the bottom band alone, as often as that can be taken, until `next` shows. True
  // when it was seen (and kept whole).
  template <class F>
  bool Loading(const std::string& name, F next) {
    const auto end = Clock::now() + std::chrono::seconds(90);
    for (int polls = 0; Clock::now() < end;) {
      if (ShowsLoadingBand(GrabRows(x_.display(), std::stoul(id_), 400, 80))) {
        Step(name);
        return true;
      }
      if (++polls % 16 == 0 && next(Grab())) break;
      Sleep(5);
    }
    std::cerr << Seconds() << " s: the loading picture went by unseen (" << name << ")\n";
    return false;
  }
  long Seconds() const { return long(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start_).count()); }

 private:
  const XvfbSession& x_;
  std::string id_;
  Clock::time_point start_;
  Shot last_;
};

GameState ReadState(const std::string& path, GameSettings* s) {
  const std::string file = ReadBytes(path);
  GameState st{};
  ParseGameConfig(reinterpret_cast<const uint8_t*>(file.data()), file.size(), s, &st);
  return st;
}

class StoryProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/vorn-story-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::string error;
    ASSERT_TRUE(sampledata::WriteDataSet(dir_, &error)) << error;
    std::filesystem::copy_file(VORN_EXE, dir_ + "/Vorn");
    std::filesystem::create_directories(STORY_E2E_SHOT_DIR);
    // No opening movie, the keyboard serves player 1, nothing cleared yet.
    const std::string path = dir_ + "/Data/GameConfig.dat";
    GameSettings s{};
    GameState st = ReadState(path, &s);
    s.OpeningMovie = 0;
    s.UseKeyboard[0] = 1;
    st.UnlockFlags = 0;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << BuildGameConfig(s, st);
    ReleaseAddressRules(&st);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
  static std::string dir_;
};
std::string StoryProgramTest::dir_;

TEST_F(StoryProgramTest, OneStoryToItsUnlockNoticeThenATimedOutBattleRetriedPausedAndQuit) {
  XvfbSession x;
  ASSERT_TRUE(x.Start());
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ProcessGuard vorn{-1};
  const auto started = Clock::now();
  const std::string stderrFile = dir_ + "/stderr.txt";
  vorn.pid = x.Spawn(dir_ + "/Vorn", dir_, stderrFile);
  std::string id;
  ASSERT_TRUE(XvfbSession::WaitFor(
      [&] {
        std::istringstream in(x.Run(std::string("xdotool search --name '^") + kTitle + "$'"));
        return bool(in >> id);
      },
      30000));
  Screen screen(x, id, started);
  screen.Focus();

  ASSERT_TRUE(screen.Until(ShowsPrompt, 60000, "prompt")) << ReadBytes(stderrFile);
  screen.Key("z");
  ASSERT_TRUE(screen.Until(TitleSettled, 30000, "title"));
  const int sixItems = TitlePlates(screen.Step("01_title_six_items.png"));

  // The select screen, one scroll to story 1.
  screen.Key("z");
  ASSERT_TRUE(screen.Until([](const Shot& s) { return SelectOn(s, 0); }, 60000, "select")) << ReadBytes(stderrFile);
  Sleep(1500);
  screen.Step("02_select_story0.png");
  screen.Key("Left", 0.3);
  ASSERT_TRUE(screen.Until([](const Shot& s) { return SelectOn(s, 1); }, 20000, "select_story1"));
  Sleep(600);
  ASSERT_TRUE(SelectOn(screen.Step("03_select_story1.png"), 1)) << "one scroll moves one story";

  // The prologue, skipped; the load; the intro card.
  screen.Key("z");
  ASSERT_TRUE(screen.Until(ShowsPrologue, 30000, "prologue"));
  Sleep(1500);
  screen.Step("04_prologue.png");
  screen.Key("z");
  const uint32_t kCards[2] = {0xFF40A060, 0xFF806020};  // card cells 0 and 1
  screen.Loading("05_loading.png", [&](const Shot& s) { return ShowsIntroCard(s, kCards[0]); });
  for (int stage = 0; stage < 2; ++stage) {
    const std::string n = "_stage" + std::to_string(stage + 1) + ".png";
    const uint32_t card = kCards[stage];
    ASSERT_TRUE(screen.Until([card](const Shot& s) { return ShowsIntroCard(s, card); }, 60000, "card"))
        << ReadBytes(stderrFile);
    screen.Step("06_intro_card" + n);
    // The events: two text boxes, the rules panel.
    ASSERT_TRUE(screen.PressUntil("z", [](const Shot& s) { return ShowsFace(s, kFace0); }, 8000, 3, "text1"));
    screen.Step("07_text_face0" + n);
    ASSERT_TRUE(screen.PressUntil("z", [](const Shot& s) { return ShowsFace(s, kFace1); }, 10000, 2, "text2"));
    screen.Step("08_text_face1" + n);
    ASSERT_TRUE(screen.PressUntil("z", ShowsRulesPanel, 10000, 2, "rules"));
    Sleep(500);
    screen.Step("09_rules" + n);
    // Past the rules the battle intro fades in with the HUD; a key cuts its camera flight.
    ASSERT_TRUE(screen.PressUntil("z", [](const Shot& s) { return ShowsHud(s) && !ShowsRulesPanel(s); }, 10000, 2, "hud"));
    ASSERT_TRUE(screen.PressUntil("z", ShowsReady, 10000, 2, "intro"));
    screen.Step("10_battle_intro" + n);
    // Won on the first frame: the win banner, then the events after the battle.
    ASSERT_TRUE(screen.Until(ShowsWin, 30000, "win"));
    screen.Step("11_won" + n);
    ASSERT_TRUE(screen.Until([](const Shot& s) { return ShowsFace(s, kFace0); }, 20000, "after"));
    screen.Step("12_after_battle" + n);
    ASSERT_TRUE(screen.PressUntil("z", [](const Shot& s) { return !ShowsFace(s, kFace0); }, 5000, 3, "after_read"));
    if (stage == 0) {
      screen.Loading("13_loading_stage2.png", [&](const Shot& s) { return ShowsIntroCard(s, kCards[1]); });
    }
  }

  // The ending, its closing picture and the unlock notice; then the title has eight items.
  ASSERT_TRUE(screen.Until(ShowsEndingFrame, 30000, "ending"));
  Sleep(2000);
  screen.Step("14_ending.png");
  ASSERT_TRUE(screen.Until([](const Shot& s) { return !ShowsEndingFrame(s) && ShowsCaption(s); }, 60000, "closing"));
  Sleep(1500);
  screen.Step("15_closing_picture.png");
  ASSERT_TRUE(screen.PressUntil("z", ShowsNotice, 8000, 2, "notice"));
  Sleep(1000);
  screen.Step("16_unlock_notice.png");
  screen.Key("z");
  ASSERT_TRUE(screen.Until(TitleSettled, 60000, "title_again")) << ReadBytes(stderrFile);
  EXPECT_GT(TitlePlates(screen.Step("17_title_eight_items.png")), sixItems + 2000) << "two more items";
  {
    GameSettings s{};
    GameState st = ReadState(dir_ + "/Data/GameConfig.dat", &s);
    EXPECT_EQ(st.UnlockFlags, 1u << 1) << "story 1's bit, saved";
    ReleaseAddressRules(&st);
  }

  // Story 3: three scrolls, its first battle runs out of time.
  screen.Key("z");
  ASSERT_TRUE(screen.Until([](const Shot& s) { return SelectOn(s, 0); }, 60000, "select_again"));
  Sleep(1500);
  for (int story = 1; story <= 3; ++story) {
    screen.Key("Left", 0.3);
    ASSERT_TRUE(screen.Until([story](const Shot& s) { return SelectOn(s, story); }, 20000, "scroll"));
    Sleep(600);
  }
  screen.Step("18_select_story3.png");
  screen.Key("z");
  ASSERT_TRUE(screen.Until(ShowsPrologue, 30000, "prologue3"));
  Sleep(500);
  screen.Key("z");
  ASSERT_TRUE(screen.Until([&](const Shot& s) { return ShowsIntroCard(s, kCards[0]); }, 60000, "card3"));
  screen.Step("19_intro_card_story3.png");
  ASSERT_TRUE(screen.PressUntil("z", [](const Shot& s) { return ShowsFace(s, kFace0); }, 8000, 3, "text3"));
  ASSERT_TRUE(screen.PressUntil("z", [](const Shot& s) { return ShowsFace(s, kFace1); }, 10000, 2, "text3b"));
  ASSERT_TRUE(screen.PressUntil("z", ShowsRulesPanel, 10000, 2, "rules3"));
  Sleep(500);
  screen.Step("20_rules_story3.png");
  ASSERT_TRUE(screen.PressUntil("z", [](const Shot& s) { return ShowsHud(s) && !ShowsRulesPanel(s); }, 10000, 2, "hud3"));
  ASSERT_TRUE(screen.PressUntil("z", ShowsReady, 10000, 2, "intro3"));
  ASSERT_TRUE(screen.Until([](const Shot& s) { return ShowsHud(s) && !ShowsReady(s); }, 30000, "battle3"));
  Sleep(2000);
  screen.Step("21_battle_story3.png");
  // Both sides stand when the time runs out: the draw banner, a lost battle.
  ASSERT_TRUE(screen.Until(ShowsDraw, 40000, "time_out"));
  screen.Step("22_time_out.png");
  ASSERT_TRUE(screen.Until([](const Shot& s) { return CursorOnRow(s, 0, 2); }, 20000, "continue"));
  screen.Step("23_continue_menu.png");
  screen.Key("z");
  ASSERT_TRUE(screen.Until([](const Shot& s) { return CursorOnRow(s, 1, 3); }, 15000, "confirm"));
  screen.Step("24_retry_confirm.png");
  screen.Key("z");
  // The chosen action fades the view to black first.
  ASSERT_TRUE(screen.Until(ShowsBlack, 20000, "retry_black"));
  screen.Loading("25_loading_retry.png", ShowsHud);
  ASSERT_TRUE(screen.Until(ShowsHud, 60000, "retried")) << ReadBytes(stderrFile);
  ASSERT_TRUE(screen.PressUntil("z", ShowsReady, 10000, 2, "retried_ready"));
  screen.Step("26_retried_intro.png");
  ASSERT_TRUE(screen.Until([](const Shot& s) { return ShowsHud(s) && !ShowsReady(s); }, 30000, "battle3b"));
  screen.Key("Return");
  ASSERT_TRUE(screen.Until([](const Shot& s) { return CursorOnRow(s, 0, 3); }, 10000, "pause"));
  screen.Step("27_pause_menu.png");
  screen.Key("Down");
  screen.Key("Down");
  ASSERT_TRUE(screen.Until([](const Shot& s) { return CursorOnRow(s, 2, 3); }, 15000, "quit_row"));
  screen.Key("z");
  ASSERT_TRUE(screen.Until([](const Shot& s) { return CursorOnRow(s, 1, 3); }, 15000, "quit_confirm"));
  screen.Step("28_quit_confirm.png");
  screen.Key("z");
  ASSERT_TRUE(screen.Until(TitleSettled, 60000, "title_end")) << ReadBytes(stderrFile);
  screen.Step("29_title_after_quit.png");

  {
    GameSettings s{};
    GameState st = ReadState(dir_ + "/Data/GameConfig.dat", &s);
    EXPECT_EQ(st.UnlockFlags, 1u << 1) << "a quit story saves nothing";
    ReleaseAddressRules(&st);
  }

  int status = XvfbSession::kTimedOut;
  for (int attempt = 0; attempt < 3 && status == XvfbSession::kTimedOut; ++attempt) {
    if (attempt > 0) screen.Focus();
    screen.Key("Escape");
    status = XvfbSession::WaitExit(vorn.pid, 15000);
  }
  ASSERT_NE(status, XvfbSession::kTimedOut);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadBytes(stderrFile), "");
  const long seconds = screen.Seconds();
  std::cerr << "program ran " << seconds << " s\n";
  EXPECT_LT(seconds, 240);
}

}  // namespace
