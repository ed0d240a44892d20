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
#include <iostream>
#include <string>
#include <thread>

#include "game/settings/settings.h"
#include "support/game_install.h"
#include "support/window_grab.h"
#include "support/window_link.h"
#include "support/xvfb_session.h"
#include "tools/sampledata/dataset/dataset.h"
#include "tools/sampledata/dataset/roster_moves.h"
#include "tools/sampledata/png_writer.h"

namespace {

using namespace window_pixels;
using Shot = WindowShot;
using Clock = std::chrono::steady_clock;

const char kTitle[] = "Vorn -Quillmoot- ";

// The whole run, from the program's start to its exit, within a bound: a run whose waits ran
// out one after another for nothing shows here. About three minutes on a quiet machine in the
// optimised build (the address-checked program loads two to three times slower and its fades
// step once a frame); the bounds are a generous multiple, for the shared machines the suite
// runs on.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kRunBoundSeconds = 1200;
#else
constexpr long kRunBoundSeconds = 720;
#endif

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
// Story n stars chara n; its select picture is shaded by the chara's portrait number.
uint32_t PictureOf(int story) {
  static const uint32_t kShades[] = {0xFF8040A0, 0xFF4080A0, 0xFFA06040, 0xFF40A060, 0xFF806020, 0xFF205080};
  return 0xFF101010 | (kShades[sampledata::RosterMovesOf(story).portraitIndex % 6] & 0x007F7F7F);
}
bool ShowsNamePlate(const Shot& s) { return CountNear(s, 470, 432, 630, 465, 0xFF605020, 16) > 1000; }
bool SelectOn(const Shot& s, int story) {
  return ShowsNamePlate(s) && CountNear(s, 230, 20, 630, 300, PictureOf(story), 12) > 50000;
}
// At rest on story n: its picture home against the left edge it slides from, both scroll
// arrows beside the middle icon (gone while a scroll is asked for).
constexpr int kArrowsTop = 348, kArrowsRows = 26;
// The two scroll arrows in the band of rows 348-373 alone.
bool ScrollArrowsIn(const Shot& band) {
  return CountNear(band, 266, 0, 288, kArrowsRows, 0xFFE0C040, 30) > 250 &&
         CountNear(band, 356, 0, 378, kArrowsRows, 0xFFE0C040, 30) > 250;
}
bool SelectAtRest(const Shot& s, int story) {
  return SelectOn(s, story) && CountNear(s, 224, 20, 234, 300, PictureOf(story), 12) > 2000 &&
         CountNear(s, 266, kArrowsTop, 288, kArrowsTop + kArrowsRows, 0xFFE0C040, 30) > 250 &&
         CountNear(s, 356, kArrowsTop, 378, kArrowsTop + kArrowsRows, 0xFFE0C040, 30) > 250;
}
bool ShowsTitlePlate(const Shot& s) { return CountNear(s, 20, 7, 295, 56, 0xFF204080, 16) > 3000; }
bool ShowsPrologue(const Shot& s) { return ShowsTitlePlate(s) && !ShowsNamePlate(s); }
// A line of the prologue's text inside its window (the select screen fading out, with its
// picture's white name in the same place, has no such window).
bool ShowsPrologueLine(const Shot& s) {
  return ShowsPrologue(s) && CountNear(s, 110, 115, 530, 365, 0xFF1D253E, 12) > 60000 &&
         CountNear(s, 110, 115, 530, 365, 0xFFFFFFFF, 60) > 100;
}
// The loading picture's label, in the band of rows 400-479 alone.
bool ShowsLoadingBand(const Shot& band) { return ShowsLoadingCaption(band, 400); }
// The card's ground at the right and the stage's card cell across the middle.
bool ShowsIntroCard(const Shot& s, uint32_t cell) {
  return CountNear(s, 500, 0, 640, 150, 0xFF101828, 12) > 15000 && CountNear(s, 0, 234, 640, 296, cell, 16) > 25000;
}
// The text box's face picture (portrait cells of the console sheet) over the dark band.
bool ShowsFace(const Shot& s, uint32_t face) { return CountNear(s, 14, 358, 122, 466, face, 16) > 5000; }
constexpr uint32_t kFace0 = 0xFF8040A0, kFace1 = 0xFF4080A0;
bool ShowsRulesPanel(const Shot& s) { return CountNear(s, 240, 130, 400, 350, 0xFF1A2A44, 16) > 15000; }
bool ShowsReady(const Shot& s) { return CountNear(s, 112, 176, 528, 304, 0xFFC04020) > 5000; }
bool ShowsHud(const Shot& s) { return CountNear(s, 0, 300, 320, 480, 0xFF304050, 12) > 2000; }
// The result banners in the middle of the screen.
bool ShowsWin(const Shot& s) { return CountNear(s, 160, 180, 480, 300, 0xFFE0C020, 12) > 15000; }
bool ShowsDraw(const Shot& s) { return CountNear(s, 160, 180, 480, 300, 0xFF808080, 8) > 15000; }
// The ending's white frame about the snapshot slideshow.
bool ShowsEndingFrame(const Shot& s) { return CountNear(s, 30, 147, 36, 344, 0xFFFFFFFF, 8) > 800; }
// The ending's text rising at the bottom right.
bool ShowsEndingText(const Shot& s) { return CountNear(s, 330, 360, 640, 470, 0xFFFFFFFF, 60) > 100; }
// White text in full, not still fading in over its dark ground.
bool WhiteTextIn(const Shot& s, int l, int t, int r, int b) { return CountNear(s, l, t, r, b, 0xFFFFFFFF, 16) > 300; }
// The closing picture's caption at the bottom right, and the notice's box in the middle.
bool ShowsCaption(const Shot& s) { return CountNear(s, 492, 458, 636, 478, 0xFF303030, 12) > 1000; }
bool ShowsNotice(const Shot& s) {
  return !ShowsCaption(s) && CountNear(s, 200, 200, 440, 280, 0xFF1D253E, 12) > 5000;
}

class Screen {
 public:
  Screen(const XvfbSession& x, std::string id, std::string stderrFile, Clock::time_point start)
      : x_(x), id_(std::move(id)), stderr_(std::move(stderrFile)), start_(start), link_(x.display()) {}
  Shot Grab() const { return link_.Grab(Window(std::stoul(id_))); }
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
  // Holds `key` down until `probe` holds (at most `ms`), then lets it go: the game reads the
  // keyboard's state once per pass, so a press is seen however slow the passes are, and a key
  // held on takes effect once only (the keys pressed this way act on a press, not while
  // held). A press the screen let pass unread is made again, up to `presses` times.
  template <class F>
  bool Press(const char* key, F probe, int ms, int presses, const char* what) {
    for (int i = 0; i < presses; ++i) {
      if (i > 0) Focus();
      x_.Run(std::string("xdotool keydown ") + key);
      const bool shown = XvfbSession::WaitFor([&] { return probe(Grab()); }, ms);
      x_.Run(std::string("xdotool keyup ") + key);
      if (shown) return true;
    }
    // The last press may still be on its way through a slow program.
    return Until(probe, ms, what);
  }
  void Focus() const { x_.Run("xdotool windowfocus --sync " + id_); }
  // Waits up to `ms` for `probe` to hold; on a miss the screen is kept to look at.
  template <class F>
  bool Until(F probe, int ms, const char* what) {
    if (XvfbSession::WaitFor([&] { return probe(Grab()); }, ms * XvfbSession::kLoadedMachineFactor)) return true;
    Save(Grab(), std::string("missed_") + what + ".png");
    std::cerr << Seconds() << " s: missed " << what << "; the program's standard error:\n" << ReadBytes(stderr_);
    return false;
  }
  // Scrolls the select screen one story on. The scroll reads the held state: held on past
  // the step (half a second), the key would scroll again. So Left is held until the scroll is
  // seen to start (the arrows beside the middle icon go, watched on their band alone, as
  // quickly as it can be grabbed) and let go at once; true once story `from + 1` is at rest.
  bool Scroll(int from) {
    const int to = from + 1;
    const auto arrowsGone = [&] {
      const Shot band = GrabRows(x_.display(), std::stoul(id_), kArrowsTop, kArrowsRows);
      return band.w && !ScrollArrowsIn(band);
    };
    bool moved = false;
    for (int press = 0; press < 3 && !moved; ++press) {
      if (press > 0) Focus();
      x_.Run("xdotool keydown Left");
      moved = XvfbSession::WaitFor(arrowsGone, 10000);
      x_.Run("xdotool keyup Left");
    }
    return (moved || Until([from](const Shot& s) { return !SelectAtRest(s, from); }, 0, "scroll_start")) &&
           Until([to](const Shot& s) { return SelectAtRest(s, to); }, 20000, "scroll_end");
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
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::cerr << Seconds() << " s: the loading picture went by unseen (" << name << ")\n";
    return false;
  }
  // The menu box of `rows` unfolded and unchanged between two grabs.
  bool BoxAtRest(int rows, const char* what, int ms = 20000) {
    return Until(BoxComesToRest(rows), ms, what);
  }
  long Seconds() const { return long(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start_).count()); }

 private:
  const XvfbSession& x_;
  std::string id_;
  std::string stderr_;
  Clock::time_point start_;
  Shot last_;
  WindowLink link_;
};

class StoryProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    dir_ = game_install::Install("story-e2e", VORN_EXE, &error);
    ASSERT_FALSE(dir_.empty()) << error;
    std::filesystem::create_directories(STORY_E2E_SHOT_DIR);
    // No opening movie, the keyboard serves player 1, nothing cleared yet.
    game_install::EditSettings(dir_, [](GameSettings& s, GameState& st) {
      s.OpeningMovie = 0;
      s.UseKeyboard[0] = 1;
      st.UnlockFlags = 0;
    });
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
  // The story bits the settings file holds.
  static uint32_t SavedUnlockFlags() {
    GameSettings s{};
    GameState st = game_install::ReadState(dir_, &s);
    ReleaseAddressRules(&st);
    return st.UnlockFlags;
  }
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
  const std::string id = x.FindWindow(kTitle, 30000);
  ASSERT_FALSE(id.empty());
  Screen screen(x, id, stderrFile, started);
  screen.Focus();

  ASSERT_TRUE(screen.Until(ShowsPrompt, 60000, "prompt"));
  ASSERT_TRUE(screen.Press("z", [](const Shot& s) { return !ShowsPrompt(s); }, 5000, 3, "prompt_gone"));
  ASSERT_TRUE(screen.Until(TitleSettled, 30000, "title"));
  const int sixItems = TitlePlates(screen.Step("01_title_six_items.png"));

  // The select screen, one scroll to story 1.
  ASSERT_TRUE(screen.Press("z", [](const Shot& s) { return !TitleSettled(s); }, 5000, 3, "title_gone"));
  ASSERT_TRUE(screen.Until([](const Shot& s) { return SelectAtRest(s, 0); }, 60000, "select"));
  screen.Step("02_select_story0.png");
  ASSERT_TRUE(screen.Scroll(0));
  screen.Step("03_select_story1.png");

  // The prologue, skipped once its first line is up; the load; the intro card.
  ASSERT_TRUE(screen.Press("z", ShowsPrologueLine, 30000, 1, "prologue"));
  screen.Step("04_prologue.png");
  ASSERT_TRUE(screen.Press("z", [](const Shot& s) { return !ShowsPrologue(s); }, 5000, 2, "prologue_skipped"));
  const uint32_t kCards[2] = {0xFF40A060, 0xFF806020};  // card cells 0 and 1
  screen.Loading("05_loading.png", [&](const Shot& s) { return ShowsIntroCard(s, kCards[0]); });
  for (int stage = 0; stage < 2; ++stage) {
    const std::string n = "_stage" + std::to_string(stage + 1) + ".png";
    const uint32_t card = kCards[stage];
    ASSERT_TRUE(screen.Until([card](const Shot& s) { return ShowsIntroCard(s, card); }, 60000, "card"));
    screen.Step("06_intro_card" + n);
    // The events: two text boxes, the rules panel.
    ASSERT_TRUE(screen.Press("z", [](const Shot& s) { return ShowsFace(s, kFace0); }, 8000, 3, "text1"));
    screen.Step("07_text_face0" + n);
    ASSERT_TRUE(screen.Press("z", [](const Shot& s) { return ShowsFace(s, kFace1); }, 10000, 2, "text2"));
    screen.Step("08_text_face1" + n);
    ASSERT_TRUE(screen.Press("z", ShowsRulesPanel, 10000, 2, "rules"));
    screen.Step("09_rules" + n);
    // Past the rules the battle intro fades in with the HUD; a key cuts its camera flight.
    ASSERT_TRUE(screen.Press("z", [](const Shot& s) { return ShowsHud(s) && !ShowsRulesPanel(s); }, 10000, 2, "hud"));
    ASSERT_TRUE(screen.Press("z", ShowsReady, 10000, 2, "intro"));
    screen.Step("10_battle_intro" + n);
    // Won on the first frame: the win banner, then the events after the battle.
    ASSERT_TRUE(screen.Until(ShowsWin, 30000, "win"));
    screen.Step("11_won" + n);
    ASSERT_TRUE(screen.Until([](const Shot& s) { return ShowsFace(s, kFace0); }, 20000, "after"));
    screen.Step("12_after_battle" + n);
    ASSERT_TRUE(screen.Press("z", [](const Shot& s) { return !ShowsFace(s, kFace0); }, 5000, 3, "after_read"));
    if (stage == 0) {
      screen.Loading("13_loading_stage2.png", [&](const Shot& s) { return ShowsIntroCard(s, kCards[1]); });
    }
  }

  // The ending, its closing picture and the unlock notice; then the title has eight items.
  ASSERT_TRUE(screen.Until([](const Shot& s) { return ShowsEndingFrame(s) && ShowsEndingText(s); }, 60000, "ending"));
  screen.Step("14_ending.png");
  ASSERT_TRUE(screen.Until([](const Shot& s) { return !ShowsEndingFrame(s) && ShowsCaption(s) && WhiteTextIn(s, 180, 190, 470, 260); },
                           90000, "closing"));
  screen.Step("15_closing_picture.png");
  ASSERT_TRUE(screen.Press("z", ShowsNotice, 8000, 2, "notice"));
  ASSERT_TRUE(screen.Until([](const Shot& s) { return ShowsNotice(s) && WhiteTextIn(s, 170, 170, 470, 310); }, 10000,
                           "notice_shown"));
  screen.Step("16_unlock_notice.png");
  ASSERT_TRUE(screen.Press("z", [](const Shot& s) { return !ShowsNotice(s); }, 5000, 2, "notice_gone"));
  // The two new items' plates fade in with the ring: the title is waited for with all of them.
  ASSERT_TRUE(screen.Until([&](const Shot& s) { return TitleSettled(s) && TitlePlates(s) > sixItems + 2000; }, 60000,
                           "title_eight_items"));
  screen.Step("17_title_eight_items.png");
  EXPECT_EQ(SavedUnlockFlags(), 1u << 1) << "story 1's bit, saved";

  // Story 3: three scrolls, its first battle runs out of time.
  ASSERT_TRUE(screen.Press("z", [](const Shot& s) { return !TitleSettled(s); }, 5000, 3, "title_gone_again"));
  ASSERT_TRUE(screen.Until([](const Shot& s) { return SelectAtRest(s, 0); }, 60000, "select_again"));
  for (int story = 0; story < 3; ++story) ASSERT_TRUE(screen.Scroll(story));
  screen.Step("18_select_story3.png");
  ASSERT_TRUE(screen.Press("z", ShowsPrologueLine, 30000, 1, "prologue3"));
  ASSERT_TRUE(screen.Press("z", [](const Shot& s) { return !ShowsPrologue(s); }, 5000, 2, "prologue3_skipped"));
  ASSERT_TRUE(screen.Until([&](const Shot& s) { return ShowsIntroCard(s, kCards[0]); }, 60000, "card3"));
  screen.Step("19_intro_card_story3.png");
  ASSERT_TRUE(screen.Press("z", [](const Shot& s) { return ShowsFace(s, kFace0); }, 8000, 3, "text3"));
  ASSERT_TRUE(screen.Press("z", [](const Shot& s) { return ShowsFace(s, kFace1); }, 10000, 2, "text3b"));
  ASSERT_TRUE(screen.Press("z", ShowsRulesPanel, 10000, 2, "rules3"));
  screen.Step("20_rules_story3.png");
  ASSERT_TRUE(screen.Press("z", [](const Shot& s) { return ShowsHud(s) && !ShowsRulesPanel(s); }, 10000, 2, "hud3"));
  ASSERT_TRUE(screen.Press("z", ShowsReady, 10000, 2, "intro3"));
  ASSERT_TRUE(screen.Until([](const Shot& s) { return ShowsHud(s) && !ShowsReady(s); }, 30000, "battle3"));
  screen.Step("21_battle_story3.png");
  // Both sides stand when the time runs out: the draw banner, a lost battle.
  ASSERT_TRUE(screen.Until(ShowsDraw, 40000, "time_out"));
  screen.Step("22_time_out.png");
  ASSERT_TRUE(screen.Until([](const Shot& s) { return CursorOnRow(s, 0, 2); }, 20000, "continue"));
  // The menus read no key while they open or fold: each is let come to rest before a choice.
  ASSERT_TRUE(screen.BoxAtRest(2, "continue_rest"));
  screen.Step("23_continue_menu.png");
  ASSERT_TRUE(screen.Press("z", [](const Shot& s) { return BoxShown(s, 3); }, 5000, 3, "confirm"));
  ASSERT_TRUE(screen.BoxAtRest(3, "confirm_rest"));
  EXPECT_TRUE(CursorOnRow(screen.Grab(), 1, 3)) << "yes is the row offered first";
  screen.Step("24_retry_confirm.png");
  // The chosen action folds the box away and fades to black, which a quick build may pass
  // between two grabs.
  ASSERT_TRUE(screen.Press("z", NoMenuPanel, 5000, 3, "retry_chosen"));
  screen.Loading("25_loading_retry.png", ShowsHud);
  ASSERT_TRUE(screen.Until(ShowsHud, 60000, "retried"));
  ASSERT_TRUE(screen.Press("z", ShowsReady, 10000, 2, "retried_ready"));
  screen.Step("26_retried_intro.png");
  ASSERT_TRUE(screen.Until([](const Shot& s) { return ShowsHud(s) && !ShowsReady(s); }, 30000, "battle3b"));
  // The pause takes a press, not a held key: one the battle let pass unread (on a loaded
  // machine it has) is made again, the window focused first.
  ASSERT_TRUE(screen.Press("Return", [](const Shot& s) { return CursorOnRow(s, 0, 3); }, 5000, 6, "pause"));
  ASSERT_TRUE(screen.BoxAtRest(3, "pause_rest"));
  screen.Step("27_pause_menu.png");
  ASSERT_TRUE(screen.Press("Down", [](const Shot& s) { return CursorOnRow(s, 1, 3); }, 2000, 4, "retry_row"));
  ASSERT_TRUE(screen.Press("Down", [](const Shot& s) { return CursorOnRow(s, 2, 3); }, 2000, 4, "quit_row"));
  // The confirmation box has as many rows as the pause menu: it is told by its cursor, on yes.
  ASSERT_TRUE(screen.Press("z", [](const Shot& s) { return !CursorOnRow(s, 2, 3); }, 3000, 4, "quit_chosen"));
  ASSERT_TRUE(screen.Until([](const Shot& s) { return CursorOnRow(s, 1, 3); }, 5000, "quit_confirm"));
  ASSERT_TRUE(screen.BoxAtRest(3, "quit_confirm_rest"));
  EXPECT_TRUE(CursorOnRow(screen.Grab(), 1, 3));
  screen.Step("28_quit_confirm.png");
  ASSERT_TRUE(screen.Press("z", NoMenuPanel, 5000, 3, "quit_yes"));
  ASSERT_TRUE(screen.Until(TitleSettled, 60000, "title_end"));
  screen.Step("29_title_after_quit.png");

  EXPECT_EQ(SavedUnlockFlags(), 1u << 1) << "a quit story saves nothing";

  // Esc, held until the program has gone.
  int status = XvfbSession::kTimedOut;
  for (int attempt = 0; attempt < 3 && status == XvfbSession::kTimedOut; ++attempt) {
    if (attempt > 0) screen.Focus();
    x.Run("xdotool keydown Escape");
    status = XvfbSession::WaitExit(vorn.pid, 20000);
    x.Run("xdotool keyup Escape");
  }
  ASSERT_NE(status, XvfbSession::kTimedOut);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadBytes(stderrFile), "");
  const long seconds = screen.Seconds();
  std::cerr << "program ran " << seconds << " s\n";
  EXPECT_LT(seconds, kRunBoundSeconds);
}

}  // namespace
