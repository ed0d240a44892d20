// A new player's first evening: the real program on the sample data, in a folder of its own
// whose settings file holds no cleared story and the default story difficulty, under a private
// virtual display. A story whose battles are real fights is played through by the keys a
// beginner presses (lock on, walk at the foe, melee combos, a shot now and then, a guard),
// without reading anything of the game but the screen; a lost battle is retried from the
// continue menu as a person would. Once the story is cleared the title offers eight items,
// and mission and survival are each entered from it and played to their result screens. A
// screenshot of every step is kept in the build folder for a person to look at.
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
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <utility>

#include "game/settings/settings.h"
#include "support/game_install.h"
#include "support/window_grab.h"
#include "support/window_link.h"
#include "support/xvfb_session.h"
#include "tools/sampledata/dataset/dataset.h"
#include "tools/sampledata/dataset/roster_moves.h"
#include "tools/sampledata/png_writer.h"
#include "../title_ring.h"

namespace {

const char kTitle[] = "Vorn -Quillmoot- ";
using Shot = WindowShot;
using Clock = std::chrono::steady_clock;
using window_pixels::BoxComesToRest;
using window_pixels::BoxShown;
using window_pixels::CountNear;
using window_pixels::CursorOnRow;
using window_pixels::Near;
using window_pixels::NoMenuPanel;
using title_ring::MissionLit;
using title_ring::Ring;
using title_ring::RingAt;
using title_ring::ShowsPrompt;
using title_ring::ShowsTitleMenu;
using title_ring::SurvivalLit;
using title_ring::TitleReady;

// The story played, the last of the eight a new player is offered: two knock-out battles
// against one foe each, then two against two with an ally.
constexpr int kStory = 7;

// What the sample sheets put where, at 640 x 480.
bool ShowsSplash(const Shot& s) { return s.w && Near(s.At(10, 10), 0xFFFFFFFF, 60); }
bool TitleSettled(const Shot& s) {
  return ShowsTitleMenu(s) && CountNear(s, 240, 360, 400, 420, 0xFFFFD040, 12) > 3000;
}
int TitlePlates(const Shot& s) { return CountNear(s, 0, 290, 640, 400, 0xFF2050A0, 16); }

// The story select at rest on story n: its picture home against the left edge, the name
// plate, both scroll arrows beside the middle icon.
uint32_t PictureOf(int story) {
  static const uint32_t kShades[] = {0xFF8040A0, 0xFF4080A0, 0xFFA06040, 0xFF40A060, 0xFF806020, 0xFF205080};
  return 0xFF101010 | (kShades[sampledata::RosterMovesOf(story).portraitIndex % 6] & 0x007F7F7F);
}
bool ShowsNamePlate(const Shot& s) { return CountNear(s, 470, 432, 630, 465, 0xFF605020, 16) > 1000; }
bool StorySelectAtRest(const Shot& s, int story) {
  return ShowsNamePlate(s) && CountNear(s, 230, 20, 630, 300, PictureOf(story), 12) > 50000 &&
         CountNear(s, 224, 20, 234, 300, PictureOf(story), 12) > 2000 &&
         CountNear(s, 266, 348, 288, 374, 0xFFE0C040, 30) > 250 && CountNear(s, 356, 348, 378, 374, 0xFFE0C040, 30) > 250;
}
bool ShowsIntroCard(const Shot& s) { return CountNear(s, 500, 0, 640, 150, 0xFF101828, 12) > 15000; }
bool ShowsRulesPanel(const Shot& s) { return CountNear(s, 240, 130, 400, 350, 0xFF1A2A44, 16) > 15000; }
bool ShowsReady(const Shot& s) { return CountNear(s, 112, 176, 528, 304, 0xFFC04020) > 5000; }
bool ShowsHud(const Shot& s) { return CountNear(s, 0, 300, 320, 480, 0xFF304050, 12) > 2000; }
bool ShowsWin(const Shot& s) { return CountNear(s, 160, 180, 480, 300, 0xFFE0C020, 12) > 15000; }
bool ShowsEndingFrame(const Shot& s) { return CountNear(s, 30, 147, 36, 344, 0xFFFFFFFF, 8) > 800; }
bool ShowsCaption(const Shot& s) { return CountNear(s, 492, 458, 636, 478, 0xFF303030, 12) > 1000; }
bool WhiteTextIn(const Shot& s, int l, int t, int r, int b) { return CountNear(s, l, t, r, b, 0xFFFFFFFF, 16) > 300; }
bool ShowsNotice(const Shot& s) { return !ShowsCaption(s) && CountNear(s, 200, 200, 440, 280, 0xFF1D253E, 12) > 5000; }
bool MenuShown(const Shot& s) {
  for (int rows = 2; rows <= 4; ++rows)
    for (int row = 0; row < rows; ++row)
      if (CursorOnRow(s, row, rows)) return true;
  return false;
}
// The mission list and its result box.
bool ShowsMissionList(const Shot& s) {
  return CountNear(s, 20, 12, 140, 57, 0xFF204080, 16) > 1500 && CountNear(s, 150, 12, 260, 57, 0xFF204080, 16) < 100;
}
bool RowIsCursor(const Shot& s, int r) { return CountNear(s, 118, 114 + 20 * r, 215, 132 + 20 * r, 0xFFFFFFFF, 40) > 40; }
bool ShowsClearedBox(const Shot& s) {
  return CountNear(s, 0, 0, 640, 150, 0xFFE0A020, 16) > 5000 && CountNear(s, 0, 150, 640, 480, 0xFFE0A020, 16) < 3000;
}
bool ShowsLoading(const Shot& s) { return window_pixels::ShowsLoadingCaption(s); }
// The survival result: its "Survival result" plate at the top and the totals' frame box under
// it; neither the select nor a loading picture nor the battle draws either.
bool ShowsSurvivalResult(const Shot& s) {
  return CountNear(s, 200, 10, 440, 80, 0xFF803020, 16) > 8000 && CountNear(s, 190, 110, 450, 340, 0xFF172B3E, 24) > 35000;
}
// The survival select at rest: the title plate and both scroll arrows. The story select looks
// the same; what follows it tells them apart.
bool SurvivalSelect(const Shot& s) {
  return CountNear(s, 24, 12, 290, 52, 0xFF204080, 16) > 6000 && CountNear(s, 268, 352, 288, 370, 0xFFE7C342) > 200 &&
         CountNear(s, 358, 352, 378, 370, 0xFFE7C342) > 200;
}
// The survival battle: the HUD with the defeated counter's label at the left, which a story's
// battle does not show.
bool ShowsDefeatedCounter(const Shot& s) { return CountNear(s, 16, 296, 136, 336, 0xFF204080, 16) > 1000; }
bool InBattle(const Shot& s) { return ShowsHud(s) && !ShowsReady(s) && !ShowsRulesPanel(s) && !MenuShown(s) && !ShowsLoading(s); }
bool SurvivalBattle(const Shot& s) { return InBattle(s) && ShowsDefeatedCounter(s); }

class Player {
 public:
  Player(const XvfbSession& x, std::string id, Clock::time_point started)
      : x_(x), link_(x.display()), id_(std::move(id)), window_(std::stoul(id_)), started_(started) {}
  Shot Grab() const { return link_.Grab(window_); }
  void Keep(const std::string& name, const Shot& s) const {
    if (s.w)
      sampledata::WriteBytesToFile(std::string(BEGINNER_E2E_SHOT_DIR) + "/" + name,
                                   sampledata::EncodePng(s.w, s.h, s.px.data()));
    std::cerr << name << " at " << Seconds() << " s\n";
  }
  Shot Step(const std::string& name) const {
    Shot s = Grab();
    Keep(name, s);
    return s;
  }
  template <class Probe>
  bool Until(Probe probe, int ms, const std::string& what) {
    if (XvfbSession::WaitFor([&] { return probe(Grab()); }, ms * XvfbSession::kLoadedMachineFactor)) return true;
    Keep("timeout_" + what + ".png", Grab());
    return false;
  }
  // Holds `key` until `probe` sees its effect, then lets go; pressed again after `retryMs`
  // when the game was not yet taking keys.
  template <class Probe>
  bool Press(const char* key, Probe probe, const std::string& what, int ms = 30000, int retryMs = 2500) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms * XvfbSession::kLoadedMachineFactor);
    do {
      link_.Key(key, true);
      const bool taken = XvfbSession::WaitFor([&] { return probe(Grab()); }, retryMs);
      link_.Key(key, false);
      if (taken || XvfbSession::WaitFor([&] { return probe(Grab()); }, 300)) return true;
    } while (Clock::now() < end);
    Keep("timeout_" + what + ".png", Grab());
    return false;
  }
  // A key held for a moment, as a finger taps it: the game reads the keyboard's state once a
  // pass, and a tap this long spans several passes even in the address-checked build.
  void Tap(const char* key, int ms = 120) const {
    link_.Key(key, true);
    Hold(ms);
    link_.Key(key, false);
    Hold(60);
  }
  static void Hold(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  void Down(const char* key) const { link_.Key(key, true); }
  void Up(const char* key) const { link_.Key(key, false); }
  bool Choose(int rows, std::function<bool(const Shot&)> taken, const std::string& what) {
    return Until(BoxComesToRest(rows), 20000, what + "_rest") && Press("z", taken, what, 20000);
  }
  // The rows of the menu box once it stands still (0 when none does): the cursor's ends are
  // taller than a row, so only the box's frame tells two rows from three.
  int MenuAtRest() {
    auto two = BoxComesToRest(2), three = BoxComesToRest(3);
    int rows = 0;
    Until([&](const Shot& s) {
      rows = two(s) ? 2 : three(s) ? 3 : 0;
      return rows != 0;
    }, 20000, "menu_rest");
    return rows;
  }
  bool TurnRingTo(bool (*lit)(const Shot&), const std::string& what) {
    for (int i = 0; i < 8 && !lit(Grab()); ++i) {
      const Ring before = RingAt(Grab());
      auto turned = [&](const Shot& s) {
        const Ring r = RingAt(s);
        return TitleReady(s) && (std::abs(r.front - before.front) > 3 || std::abs(r.back - before.back) > 3);
      };
      if (!Press("Right", turned, what + "_turn")) return false;
    }
    return lit(Grab());
  }
  // One round of a beginner's keys, about two and a half seconds: lock on now and then, dash
  // and walk at the foe, a melee combo, a shot every third round, a guard every fourth. It
  // stops when the battle does (a win banner or a menu), as a person stops pressing.
  void FightRound() {
    const int n = round_++;
    if (n % 5 == 0) Tap("d");
    // Dash held with the arrow boosts at the foe; the arrow alone walks the last bit.
    Down("Up");
    Down("c");
    bool over = Watch(500);
    Up("c");
    over = over || Watch(300);
    Up("Up");
    if (over) return;
    for (int i = 0; i < 4; ++i) Tap("a", 100);
    if (n % 3 == 1) Tap("z", 150);
    if (n % 4 == 3 && !Watch(0)) {
      Down("x");
      Watch(500);
      Up("x");
    }
  }
  // Looks at the screen while keys are held; true once the battle is over. The win banner
  // shows for a moment only: the last one seen is kept until taken.
  bool Watch(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    do {
      Shot s = Grab();
      if (MenuShown(s)) return true;
      if (ShowsWin(s)) {
        won_ = std::move(s);
        return true;
      }
      Hold(50);
    } while (Clock::now() < end);
    return false;
  }
  Shot TakeWin() { return std::exchange(won_, Shot{}); }
  long Seconds() const { return long(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started_).count()); }
  const XvfbSession& x() const { return x_; }
  const std::string& id() const { return id_; }

 private:
  const XvfbSession& x_;
  WindowLink link_;
  std::string id_;
  Window window_;
  Clock::time_point started_;
  int round_ = 0;
  Shot won_;
};

class BeginnerProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    dir_ = game_install::Install("beginner-e2e", VORN_EXE, &error);
    ASSERT_FALSE(dir_.empty()) << error;
    // A run's pictures only: an earlier run's would pass for steps this one never reached.
    std::filesystem::remove_all(BEGINNER_E2E_SHOT_DIR);
    std::filesystem::create_directories(BEGINNER_E2E_SHOT_DIR);
    // No opening movie and the keyboard for player 1; the story difficulty and the progress
    // are the defaults a new player has.
    game_install::EditSettings(dir_, [](GameSettings& s, GameState& st) {
      s.OpeningMovie = 0;
      s.UseKeyboard[0] = 1;
      EXPECT_EQ(s.Difficulty, 1);
      EXPECT_EQ(st.UnlockFlags, 0u);
    });
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
  static GameState Saved() {
    GameSettings s{};
    GameState st = game_install::ReadState(dir_, &s);
    ReleaseAddressRules(&st);
    return st;
  }
  static std::string dir_;
};
std::string BeginnerProgramTest::dir_;

TEST_F(BeginnerProgramTest, StoryClearedByKeysThenMissionAndSurvivalToTheirResults) {
  XvfbSession x;
  ASSERT_TRUE(x.Start());
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ProcessGuard vorn{-1};
  const std::string stderrFile = dir_ + "/stderr.txt";
  vorn.pid = x.Spawn(dir_ + "/Vorn", dir_, stderrFile);
  const std::string id = x.FindWindow(kTitle, 30000);
  ASSERT_FALSE(id.empty());
  Player p(x, id, Clock::now());
  x.Run("xdotool windowfocus --sync " + id);

  ASSERT_TRUE(p.Until(ShowsPrompt, 60000, "prompt")) << ReadBytes(stderrFile);
  ASSERT_TRUE(p.Press("z", [](const Shot& s) { return ShowsSplash(s) || ShowsTitleMenu(s); }, "prompt_key", 60000, 60000));
  ASSERT_TRUE(p.Until(TitleSettled, 30000, "title"));
  const int sixItems = TitlePlates(p.Step("e2e67_01_title_six_items.png"));

  // The story select, scrolled to the story.
  ASSERT_TRUE(p.Press("z", [](const Shot& s) { return !TitleSettled(s); }, "title_left"));
  ASSERT_TRUE(p.Until([](const Shot& s) { return StorySelectAtRest(s, 0); }, 60000, "select"));
  // One scroll to the right, from the first story round to the last.
  bool moved = false;
  for (int tap = 0; tap < 4 && !moved; ++tap) {
    // The scroll reads the held state: a short tap, made again until the screen leaves rest.
    p.x().Run("xdotool keydown Right sleep 0.2 keyup Right");
    moved = XvfbSession::WaitFor([&] { return !StorySelectAtRest(p.Grab(), 0); }, 3000);
  }
  ASSERT_TRUE(p.Until([](const Shot& s) { return StorySelectAtRest(s, kStory); }, 20000, "scrolled"));
  p.Step("e2e67_02_select_story.png");
  ASSERT_TRUE(p.Press("z", [](const Shot& s) { return !ShowsNamePlate(s); }, "story_chosen"));

  // From here on the player presses what a beginner presses: Z through every text and panel,
  // and in battle the fight round. Only the screens the keys lead to are told apart, for the
  // pictures and to stop at the ending.
  int battles = 0, wins = 0, losses = 0;
  bool inBattle = false, armed = true;  // armed: a screen without the HUD since the last battle ended
  long battleStart = 0, lastShot = 0;
  const auto storyEnd = Clock::now() + std::chrono::minutes(45);
  while (Clock::now() < storyEnd) {
    const Shot s = p.Grab();
    if (ShowsEndingFrame(s)) break;
    const Shot won = p.TakeWin();
    if ((won.w || ShowsWin(s)) && inBattle) {
      inBattle = armed = false;
      ++wins;
      p.Keep("e2e67_1" + std::to_string(battles) + "_won_battle" + std::to_string(battles) + ".png", won.w ? won : s);
      continue;
    }
    if (MenuShown(s)) {
      // Lost: the continue menu; continue, and yes to the retry (the last keys of the fight
      // may have answered the first already).
      if (inBattle) {
        inBattle = armed = false;
        ++losses;
        p.Keep("e2e67_lost_" + std::to_string(losses) + ".png", s);
      }
      if (p.MenuAtRest() == 2) p.Choose(2, [](const Shot& t) { return BoxShown(t, 3); }, "continue");
      p.Choose(3, NoMenuPanel, "retry");
      continue;
    }
    // Between two battles comes a screen without the HUD (text, a black-out, loading).
    if (!inBattle && !ShowsHud(s)) armed = true;
    if (ShowsHud(s) && !ShowsRulesPanel(s) && !ShowsReady(s) && !ShowsWin(s)) {
      if (!inBattle && armed) {
        armed = false;
        inBattle = true;
        ++battles;
        battleStart = lastShot = p.Seconds();
        p.Keep("e2e67_1" + std::to_string(battles) + "_battle" + std::to_string(battles) + "_start.png", s);
      } else if (p.Seconds() - lastShot >= 20) {
        lastShot = p.Seconds();
        p.Keep("e2e67_1" + std::to_string(battles) + "_battle" + std::to_string(battles) + "_at_" +
                   std::to_string(lastShot - battleStart) + "s.png",
               s);
      }
      p.FightRound();
      continue;
    }
    p.Tap("z", 150);
    p.Hold(250);
  }
  std::cerr << "story: " << battles << " battles entered, " << wins << " won, " << losses << " lost\n";
  ASSERT_TRUE(ShowsEndingFrame(p.Grab())) << ReadBytes(stderrFile);
  p.Step("e2e67_20_ending.png");
  ASSERT_TRUE(p.Until([](const Shot& s) { return !ShowsEndingFrame(s) && ShowsCaption(s) && WhiteTextIn(s, 180, 190, 470, 260); },
                      120000, "closing"));
  ASSERT_TRUE(p.Press("z", ShowsNotice, "notice", 15000, 4000));
  ASSERT_TRUE(p.Until([](const Shot& s) { return ShowsNotice(s) && WhiteTextIn(s, 170, 170, 470, 310); }, 10000, "notice_shown"));
  p.Step("e2e67_21_unlock_notice.png");
  ASSERT_TRUE(p.Press("z", [](const Shot& s) { return !ShowsNotice(s); }, "notice_gone", 10000));
  ASSERT_TRUE(p.Until([&](const Shot& s) { return TitleSettled(s) && TitlePlates(s) > sixItems + 2000; }, 60000,
                      "title_eight_items"));
  const Shot eight = p.Step("e2e67_22_title_eight_items.png");
  EXPECT_FALSE(SurvivalLit(eight)) << "story lit is not survival lit";
  EXPECT_EQ(Saved().UnlockFlags, 1u << kStory) << "the story's bit, saved";

  // Mission: entered from the title, mission 01 played to its result, then back to the title.
  ASSERT_TRUE(p.Until(TitleReady, 30000, "title_ready"));
  ASSERT_TRUE(p.TurnRingTo(MissionLit, "mission"));
  p.Step("e2e67_30_title_mission.png");
  ASSERT_TRUE(p.Press("z", [](const Shot& s) { return !TitleReady(s); }, "title_left_mission"));
  ASSERT_TRUE(p.Until([](const Shot& s) { return ShowsMissionList(s) && RowIsCursor(s, 0); }, 60000, "list"));
  p.Step("e2e67_31_mission_list.png");
  ASSERT_TRUE(p.Press("z", [](const Shot& s) { return !ShowsMissionList(s); }, "list_left"));
  const auto missionEnd = Clock::now() + std::chrono::minutes(5);
  while (Clock::now() < missionEnd) {
    const Shot s = p.Grab();
    if (ShowsClearedBox(s)) break;
    if (InBattle(s) && !ShowsMissionList(s)) {
      p.FightRound();
    } else {
      p.Tap("z", 150);
      p.Hold(250);
    }
  }
  ASSERT_TRUE(p.Until(ShowsClearedBox, 1000, "mission_result")) << ReadBytes(stderrFile);
  p.Step("e2e67_33_mission_result.png");
  ASSERT_TRUE(p.Press("z", [](const Shot& s) { return CursorOnRow(s, 0, 2); }, "result_menu", 30000, 400));
  ASSERT_TRUE(p.Until(BoxComesToRest(2), 20000, "result_menu_rest"));
  ASSERT_TRUE(p.Press("Down", [](const Shot& s) { return CursorOnRow(s, 1, 2); }, "result_quit_row", 10000));
  ASSERT_TRUE(p.Choose(2, [](const Shot& s) { return BoxShown(s, 3); }, "result_quit"));
  ASSERT_TRUE(p.Choose(3, NoMenuPanel, "result_quit_yes"));
  ASSERT_TRUE(p.Until(TitleReady, 60000, "title_after_mission")) << ReadBytes(stderrFile);

  // Survival: entered from the title, the first fighter chosen, fought until the run ends.
  ASSERT_TRUE(p.TurnRingTo(SurvivalLit, "survival"));
  p.Step("e2e67_40_title_survival.png");
  ASSERT_TRUE(p.Press("z", [](const Shot& s) { return !TitleReady(s); }, "title_left_survival"));
  ASSERT_TRUE(p.Until(SurvivalSelect, 60000, "survival_select")) << ReadBytes(stderrFile);
  p.Step("e2e67_41_survival_select.png");
  ASSERT_TRUE(p.Press("z", ShowsLoading, "survival_loading", 60000, 1000)) << ReadBytes(stderrFile);
  // The stages follow one another by themselves (loading, intro, battle), and a lost stage
  // leads to the result, which waits for a key. The player lets the computer have the first
  // stage: a run won stage by stage would only make the wait longer. The player locks on and
  // walks up to the foe without striking: the first stage's computer leaves a player who keeps
  // away standing to the time limit (200 s), and knocks out one beside it in half a minute.
  // The lock is tapped again now and then, as a press while the fighter is busy goes unseen.
  // The battle is pictured once it has run a while.
  ASSERT_TRUE(p.Until(SurvivalBattle, 75000, "survival_battle")) << ReadBytes(stderrFile);
  const long battleSeen = p.Seconds();
  long lockTapped = -1;
  Shot battle;
  p.Down("Up");
  const bool ended = p.Until(
      [&](const Shot& s) {
        if (!battle.w && SurvivalBattle(s) && p.Seconds() - battleSeen >= 10) battle = s;
        if (p.Seconds() - lockTapped >= 3) {
          lockTapped = p.Seconds();
          p.Tap("d");
        }
        return ShowsSurvivalResult(s);
      },
      4 * 60000, "survival_result");
  p.Up("Up");
  if (battle.w) p.Keep("e2e67_42_survival_battle.png", battle);
  ASSERT_TRUE(ended) << ReadBytes(stderrFile);
  p.Step("e2e67_50_survival_result.png");
  ASSERT_TRUE(p.Press("z", TitleReady, "title_after_survival", 60000, 3000)) << ReadBytes(stderrFile);
  p.Step("e2e67_51_title_after_survival.png");
  std::cerr << "survival best saved: " << int(Saved().SurvivalBest) << "\n";

  int status = XvfbSession::kTimedOut;
  for (int attempt = 0; attempt < 3 && status == XvfbSession::kTimedOut; ++attempt) {
    p.Down("Escape");
    status = XvfbSession::WaitExit(vorn.pid, 15000);
    p.Up("Escape");
  }
  ASSERT_NE(status, XvfbSession::kTimedOut);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadBytes(stderrFile), "");
  std::cerr << "program ran " << p.Seconds() << " s\n";
}

}  // namespace
