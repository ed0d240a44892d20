// The title's menus without a screen: the exit dialog's timing and sounds, the ring's turn
// and item mapping, the options page's rows and held volumes, the key page's rows and swap.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/graphics.h"
#include "game/settings/settings.h"
#include "game/shell/exit_dialog.h"
#include "game/shell/options.h"
#include "game/shell/scene.h"
#include "game/shell/title.h"
#include "platform/os/os.h"
#include "platform/os/replace_file.h"
#include "services/input.h"
#include "services/sound/sound_test_util.h"
#include "support/core_scratch.h"

namespace {

class MenuTest : public sound_test::SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    // Menu select, decide and cancel, long enough to still play when looked at.
    Write("menu.wav", sound_test::StereoWav(sampledata::ToneSamples(44100, 2, 44100, 440, 0.3)));
    for (uint16_t slot : {10, 11, 12}) ASSERT_TRUE(LoadSound("menu.wav", 0, slot, 4));
    g_App.WaitNextFrame();
    g_PlayerInputs[0] = PlayerInput{};
    g_Title = TitleGlobals{};
  }
  void TearDown() override {
    CloseExitDialog();
    SoundTest::TearDown();
  }
  // Which of sounds 10, 11, 12 play, as "S", "D", "C"; then silence for the next look.
  static std::string SoundsPlayed() {
    std::string out;
    const char names[3] = {'S', 'D', 'C'};
    for (uint16_t slot = 10; slot <= 12; ++slot)
      for (uint8_t v = 0; v < 4; ++v)
        if (IsSoundVoicePlaying(slot, v)) {
          out += names[slot - 10];
          break;
        }
    StopAllSounds(true);
    return out;
  }
  static void Press(uint16_t bits) {
    g_PlayerInputs[0].pressed = bits;
    g_PlayerInputs[0].held = bits;
  }
  // One pass of `ms` with the given new presses.
  static int DialogPass(uint32_t ms, uint16_t press = 0) {
    Pass(ms);
    Press(press);
    return UpdateExitDialog();
  }
  static void OpenAndUnfold() {
    OpenExitDialog();
    for (int i = 0; i < 9; ++i) ASSERT_EQ(DialogPass(17), 0);
    ASSERT_GT(g_ExitDialogTimer, 450u);
  }
};

TEST_F(MenuTest, ExitDialogIgnoresInputWhileOpeningAndQuitsAbout150msAfterTheDecision) {
  OpenExitDialog();
  EXPECT_EQ(g_ExitDialogTimer, 300u);
  EXPECT_EQ(g_ExitDialogChoice, 1);
  // Every press during the opening is lost.
  uint32_t t = 0;
  for (uint16_t press : {0x10, 0x20, 0x2, 0x10, 0x20, 0x2, 0x10, 0x20, 0x2}) {
    ASSERT_EQ(DialogPass(17, press), 0);
    t += 17;
    EXPECT_EQ(g_ExitDialogDecided, 0) << "at " << t << " ms";
    EXPECT_EQ(g_ExitDialogChoice, 1);
  }
  EXPECT_EQ(SoundsPlayed(), "");
  ASSERT_GT(g_ExitDialogTimer, 450u);

  EXPECT_EQ(DialogPass(17, 0x10), 0);
  EXPECT_EQ(SoundsPlayed(), "D");
  int elapsed = 0, result = 0;
  while (result == 0 && elapsed < 1000) {
    result = DialogPass(17);
    elapsed += 17;
  }
  EXPECT_EQ(result, -1);
  EXPECT_GE(elapsed, 119);
  EXPECT_LE(elapsed, 153);
  EXPECT_EQ(IsExitDialogOpen(), 0);
}

TEST_F(MenuTest, ExitDialogChoicesCancelAndSoundsOnlyOnRealMoves) {
  struct Case {
    const char* name;
    std::vector<uint16_t> presses;  // after the opening
    std::string sounds;
    int choice;  // once decided
    int result;  // when closed
  } cases[] = {
      {"up on the first choice is silent, decide quits", {0x1, 0x10}, "D", 1, -1},
      {"down moves with a sound, decide stays", {0x2, 0x10}, "SD", 2, 0},
      {"down on the second choice is silent", {0x2, 0x2, 0x10}, "SD", 2, 0},
      {"down, up and quit", {0x2, 0x1, 0x10}, "SSD", 1, -1},
      {"cancel means stay, with the decide sound", {0x20}, "D", 2, 0},
      {"cancel after moving down", {0x2, 0x20}, "SD", 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenAndUnfold();
    std::string sounds;
    for (uint16_t p : c.presses) {
      ASSERT_EQ(DialogPass(17, p), 0);
      sounds += SoundsPlayed();
    }
    EXPECT_EQ(sounds, c.sounds);
    EXPECT_EQ(g_ExitDialogDecided, 1);
    EXPECT_EQ(g_ExitDialogChoice, c.choice);
    int result = 0;
    for (int i = 0; i < 20 && IsExitDialogOpen(); ++i) result = DialogPass(17, 0x10);
    EXPECT_EQ(IsExitDialogOpen(), 0);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(SoundsPlayed(), "") << "presses while closing count for nothing";
  }
}

TEST(ExitDialogLayout, UnfoldsFromAFlatWideBoxAndFoldsAway) {
  ExitDialogLayout l;
  ASSERT_TRUE(LayoutExitDialog(300, 0, 240, &l));
  EXPECT_FLOAT_EQ(l.scaleY, 0);
  EXPECT_FLOAT_EQ(l.scaleX, 2);
  ASSERT_TRUE(LayoutExitDialog(375, 0, 240, &l));
  EXPECT_FLOAT_EQ(l.scaleY, 0.5f);
  EXPECT_FLOAT_EQ(l.scaleX, 1.5f);
  ASSERT_TRUE(LayoutExitDialog(460, 0, 240, &l));  // open and waiting
  EXPECT_FLOAT_EQ(l.scaleY, 1);
  EXPECT_FLOAT_EQ(l.topY, 240 - 42.5f);
  EXPECT_FLOAT_EQ(l.bottomY, 240 + 34.5f);
  EXPECT_FLOAT_EQ(l.rowY[0], 240 - 34.5f);
  EXPECT_FLOAT_EQ(l.rowY[1], 240 - 11.5f);
  EXPECT_FLOAT_EQ(l.rowY[2], 240 + 11.5f);
  ASSERT_TRUE(LayoutExitDialog(525, 1, 240, &l));
  EXPECT_FLOAT_EQ(l.scaleY, 0.5f);
  EXPECT_FLOAT_EQ(l.scaleX, 1.5f);
  EXPECT_FALSE(LayoutExitDialog(600, 1, 240, &l));
}

TEST(TitleRing, TurnsEightDegreesPer17msAndWrapsTheCursor) {
  struct Case {
    uint8_t n;
    int32_t rotation;
    uint8_t cursor;
    uint8_t after;
    uint32_t steps;  // 17 ms steps until the turn is over
  } cases[] = {
      {6, kRingForward, 0, 1, 8}, {6, kRingForward, 5, 0, 8}, {6, kRingBackward, 0, 5, 8},
      {6, kRingBackward, 3, 2, 8}, {8, kRingForward, 7, 0, 6}, {8, kRingBackward, 0, 7, 6},
      {8, kRingForward, 2, 3, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.n) << " items, rotation " << c.rotation << " from " << int(c.cursor));
    int32_t rotation = c.rotation;
    uint8_t cursor = c.cursor;
    // One step short: still turning, by 8 degrees a step, the cursor unchanged.
    float v = AdvanceRing(&rotation, (c.steps - 1) * 17 + 16, &cursor, c.n);
    EXPECT_FLOAT_EQ(v, 8.0f * (c.steps - 1));
    EXPECT_EQ(rotation, c.rotation);
    EXPECT_EQ(cursor, c.cursor);
    // The front item turns away from the front in the ring's direction.
    float a = RingItemAngle(c.cursor, cursor, c.n, rotation, v);
    EXPECT_FLOAT_EQ(a, c.rotation == kRingForward ? v : -v);
    EXPECT_FLOAT_EQ(AdvanceRing(&rotation, c.steps * 17, &cursor, c.n), 0.0f);
    EXPECT_EQ(rotation, kRingStill);
    EXPECT_EQ(cursor, c.after);
    EXPECT_FLOAT_EQ(RingItemAngle(c.after, cursor, c.n, rotation, 0), 0.0f) << "the next item stands in front";
  }
}

TEST(TitleRing, ItemsOfSixAndEight) {
  struct Case {
    uint8_t n;
    std::vector<int> actions;
  } cases[] = {
      {6, {kSceneStory, kSceneVersus0, kSceneVersus1, kSceneNetVersus, kMenuActionOptions, kMenuActionQuit}},
      {8,
       {kSceneStory, kSceneVersus0, kSceneVersus1, kSceneNetVersus, kSceneSurvival, kSceneMission, kMenuActionOptions,
        kMenuActionQuit}},
  };
  const RECT options{762, 150, 984, 200}, quitLit{857, 250, 955, 300};
  for (const Case& c : cases) {
    for (uint8_t i = 0; i < c.n; ++i) EXPECT_EQ(TitleMenuAction(i, c.n), c.actions[i]) << int(c.n) << " items, " << int(i);
    RECT o = TitleItemPicture(uint8_t(c.n - 2), c.n, false), q = TitleItemPicture(uint8_t(c.n - 1), c.n, true);
    EXPECT_EQ(o.left, options.left);
    EXPECT_EQ(o.top, options.top);
    EXPECT_EQ(q.left, quitLit.left);
    EXPECT_EQ(q.top, quitLit.top);
  }
}

// The options page's real update on state 1 with a device that has, or lacks, shader
// model 2.0.
class OptionsPageTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    SetModel2(true);
    g_Title.subScene = kTitleOptions;
    g_Title.state = kOptionsInput;
    g_Title.menuAlpha = g_Title.screenAlpha = 255;
    *GetEditSettings() = GameSettings{};
  }
  void TearDown() override {
    SetModel2(true);
    MenuTest::TearDown();
  }
  static void SetModel2(bool on) {
    g_DeviceInfo.vertexShaderVersion = on ? plat::gfx::VertexShaderVersion(2, 0) : plat::gfx::VertexShaderVersion(1, 1);
    g_DeviceInfo.pixelShaderVersion = on ? plat::gfx::PixelShaderVersion(2, 0) : plat::gfx::PixelShaderVersion(1, 1);
  }
  static void PagePass(uint32_t ms, uint16_t press, uint16_t hold = 0, float heldFor = 0) {
    Pass(ms);
    g_PlayerInputs[0].pressed = press;
    g_PlayerInputs[0].held = uint16_t(press | hold);
    for (int k = 0; k < 16; ++k) g_PlayerInputs[0].heldTime[k] = (hold >> k) & 1 ? heldFor : 0;
    UpdateOptionsPage();
  }
};

TEST_F(OptionsPageTest, RowsWalkedBothWaysNeverStopOnTheBoundaryRowWithoutShaderModel2) {
  const std::vector<int> down2 = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 0};
  const std::vector<int> down1 = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 14, 0};
  for (bool sm2 : {true, false}) {
    SCOPED_TRACE(sm2 ? "shader model 2.0" : "no shader model 2.0");
    SetModel2(sm2);
    const std::vector<int>& expect = sm2 ? down2 : down1;
    g_Title.cursor = 0;
    std::vector<int> seen = {0};
    for (size_t i = 1; i < expect.size(); ++i) {
      PagePass(17, 0x2);
      seen.push_back(g_Title.cursor);
      EXPECT_EQ(SoundsPlayed(), "S");
    }
    EXPECT_EQ(seen, expect);
    std::vector<int> up = {0};
    for (size_t i = 1; i < expect.size(); ++i) {
      PagePass(17, 0x1);
      up.push_back(g_Title.cursor);
    }
    EXPECT_EQ(up, std::vector<int>(expect.rbegin(), expect.rend()));
  }
  // Row 12 is reached from row 11 by right, and leads back up to 11 and down to accept.
  g_Title.cursor = kRowKeys1;
  PagePass(17, 0x8, 0x8, 0.02f);
  EXPECT_EQ(g_Title.cursor, kRowKeys2);
  PagePass(17, 0x2);
  EXPECT_EQ(g_Title.cursor, kRowAccept);
}

// Accepting the page when the save fails: the page still leaves, the settings take effect,
// and the player is told that they were not saved and why.
std::vector<std::string>& Boxes() {
  static std::vector<std::string> boxes;
  return boxes;
}
bool RefuseSaveWrite(plat::ReplaceStep step) { return step != plat::ReplaceStep::kWrite; }

TEST_F(OptionsPageTest, AcceptingWithASaveThatFailsTellsThePlayerWhy) {
  vorn_test::ScratchFolder scratch;
  ASSERT_TRUE(scratch.ok());
  std::filesystem::create_directories("Data");
  const GameSettings live = *GetSettings();
  struct Restore {
    GameSettings live;
    ~Restore() {
      plat::SetReplaceFileHookForTests(nullptr);
      plat::SetMessageBoxHook(nullptr);
      *GetSettings() = live;
    }
  } restore{live};
  *GetEditSettings() = live;
  GetEditSettings()->BgmVolume = -3000;
  Boxes().clear();
  plat::SetMessageBoxHook([](const char* text, const char*) { Boxes().push_back(text); });
  plat::SetReplaceFileHookForTests(RefuseSaveWrite);
  g_Title.cursor = kRowAccept;
  PagePass(17, kInputButton1);
  plat::SetReplaceFileHookForTests(nullptr);
  plat::SetMessageBoxHook(nullptr);
  EXPECT_EQ(g_Title.state, kOptionsToMenu);
  EXPECT_EQ(GetSettings()->BgmVolume, -3000);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("未能保存"), std::string::npos) << Boxes()[0];
  EXPECT_NE(Boxes()[0].find("磁盘空间不足"), std::string::npos) << Boxes()[0];
  EXPECT_FALSE(std::filesystem::exists("Data/GameConfig.dat"));

  // A save that works tells nothing.
  g_Title.state = kOptionsInput;
  Boxes().clear();
  plat::SetMessageBoxHook([](const char* text, const char*) { Boxes().push_back(text); });
  PagePass(17, kInputButton1);
  plat::SetMessageBoxHook(nullptr);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(std::filesystem::exists("Data/GameConfig.dat"));
}

TEST_F(OptionsPageTest, HeldVolumeStepsByHoldTimeAndClamps) {
  g_Title.cursor = kRowBgmVolume;
  GetEditSettings()->BgmVolume = 0;
  // Held for under 0.2 s: steps of 1, one per 17 ms pass (the page timer runs twice).
  float held = 0;
  for (int i = 0; i < 6; ++i) PagePass(17, i == 0 ? 0x4 : 0, 0x4, held += 0.017f);
  EXPECT_EQ(GetEditSettings()->BgmVolume, -6);
  // Four seconds in all reach the bottom and stay there.
  while (held < 4.0f) PagePass(17, 0, 0x4, held += 0.017f);
  EXPECT_EQ(GetEditSettings()->BgmVolume, -10000);
  for (int i = 0; i < 10; ++i) PagePass(17, 0, 0x4, held += 0.017f);
  EXPECT_EQ(GetEditSettings()->BgmVolume, -10000);
  EXPECT_EQ(GetSettings()->BgmVolume, 0) << "only the edit copy changes";

  struct Step {
    float held;
    int32_t step;
  } steps[] = {{0.0f, 1}, {0.19f, 1}, {0.2f, 10}, {0.99f, 10}, {1.0f, 50}, {2.99f, 50}, {3.0f, 100}, {30.0f, 100}};
  for (const Step& s : steps) {
    EXPECT_EQ(VolumeHoldStep(s.held), s.step) << s.held;
    EXPECT_EQ(StepVolume(-5000, true, s.held), -5000 - s.step);
    EXPECT_EQ(StepVolume(-5000, false, s.held), -5000 + s.step);
  }
  EXPECT_EQ(StepVolume(-30, false, 5.0f), 0);
  EXPECT_EQ(StepVolume(-9990, true, 5.0f), -10000);
}

TEST_F(OptionsPageTest, OnOffRowsSoundOnlyWhenTheValueChanges) {
  g_Title.cursor = kRowScreenShake;
  GetEditSettings()->ScreenShake = 1;
  PagePass(17, 0x4, 0x4);
  EXPECT_EQ(SoundsPlayed(), "") << "already on";
  PagePass(17, 0x8, 0x8);
  EXPECT_EQ(GetEditSettings()->ScreenShake, 0);
  EXPECT_EQ(SoundsPlayed(), "S");
  PagePass(17, 0, 0x8, 0.5f);
  EXPECT_EQ(SoundsPlayed(), "");
}

// Resolution (0-2) and story difficulty (0-3) step once per new press, never past their ends;
// the on/off rows set 1 on the left and 0 on the right.
TEST_F(OptionsPageTest, StepRowsKeepToTheirRangesAndOnOffRowsSetTheirSide) {
  struct Row {
    int row;
    uint8_t before;
    uint16_t press;  // 0x4 left, 0x8 right; 0 held only
    uint8_t after;
  } rows[] = {
      {kRowResolution, 0, 0x4, 0},    {kRowResolution, 1, 0x4, 0},    {kRowResolution, 1, 0x8, 2},
      {kRowResolution, 2, 0x8, 2},    {kRowResolution, 1, 0, 1},      {kRowDifficulty, 0, 0x4, 0},
      {kRowDifficulty, 2, 0x8, 3},    {kRowDifficulty, 3, 0x8, 3},    {kRowDifficulty, 3, 0x4, 2},
      {kRowDifficulty, 1, 0, 1},      {kRowFullScreen, 0, 0x4, 1},    {kRowFullScreen, 1, 0x8, 0},
      {kRowFps60, 0, 0x4, 1},         {kRowFps60, 1, 0x8, 0},         {kRowBoundary, 0, 0x4, 1},
      {kRowBoundary, 1, 0x8, 0},      {kRowLoadReduction, 0, 0x4, 1}, {kRowLoadReduction, 1, 0x8, 0},
      {kRowScreenShake, 0, 0x4, 1},   {kRowScreenShake, 1, 0x8, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "row " << r.row << " from " << int(r.before) << " press " << r.press);
    GameSettings& e = *GetEditSettings();
    e = GameSettings{};
    uint8_t* step = r.row == kRowResolution ? &e.Resolution : r.row == kRowDifficulty ? &e.Difficulty : nullptr;
    int32_t* onOff = r.row == kRowFullScreen      ? &e.FullScreen
                     : r.row == kRowFps60         ? &e.Fps60
                     : r.row == kRowBoundary      ? &e.BoundaryDisplay
                     : r.row == kRowLoadReduction ? &e.LoadReduction
                     : r.row == kRowScreenShake   ? &e.ScreenShake
                                                  : nullptr;
    if (step) *step = r.before;
    if (onOff) *onOff = r.before;
    g_Title.cursor = uint8_t(r.row);
    PagePass(17, r.press, r.press ? r.press : 0x8, r.press ? 0 : 0.5f);
    EXPECT_EQ(step ? int(*step) : int(*onOff), int(r.after));
  }
}

TEST_F(OptionsPageTest, KeyPageWithoutPadOpensOnDefaultsAndKeepsToItsLastTwoRows) {
  ASSERT_EQ(GetPadCount(), 0);
  g_Title.cursor = kRowKeys2;
  PagePass(17, 0x10);
  EXPECT_EQ(g_Title.state, kOptionsToKeys);
  EXPECT_EQ(g_KeyConfigPlayer, 1);
  for (int i = 0; i < 40 && g_Title.state == kOptionsToKeys; ++i) PagePass(17, 0);
  EXPECT_EQ(g_Title.state, kKeysFadeIn);
  EXPECT_EQ(g_KeyCursor, kKeyRowDefaults);
  for (int i = 0; i < 40 && g_Title.state == kKeysFadeIn; ++i) PagePass(17, 0);
  ASSERT_EQ(g_Title.state, kKeysInput);
  std::vector<int> rows;
  for (uint16_t p : {0x1, 0x1, 0x2, 0x2, 0x2}) {
    PagePass(17, p);
    rows.push_back(g_KeyCursor);
  }
  EXPECT_EQ(rows, (std::vector<int>{11, 10, 11, 10, 11}));
  // Cancel on accept goes back to the options page, onto player 2's row.
  PagePass(17, 0x20);
  EXPECT_EQ(g_Title.state, kKeysToOptions);
  for (int i = 0; i < 40 && g_Title.state == kKeysToOptions; ++i) PagePass(17, 0);
  EXPECT_EQ(g_Title.state, kOptionsFadeIn);
  EXPECT_EQ(g_Title.cursor, kRowKeys2);
}

TEST(KeyPage, RowsWithPadsAndTheButtonSwap) {
  EXPECT_EQ(KeyRowUp(0, true), 11);
  EXPECT_EQ(KeyRowDown(11, true), 0);
  EXPECT_EQ(KeyRowDown(0, true), 1);
  EXPECT_EQ(KeyRowUp(10, true), 9);
  EXPECT_EQ(KeyRowDown(0, false), 10);

  struct Case {
    const char* name;
    uint8_t command, button;
    std::vector<uint8_t> after;
  } cases[] = {
      {"button 5 to a command that had 2: the command that had 5 takes 2", 2, 5, {0, 1, 5, 3, 4, 2, 6, 7, 8, 9}},
      {"its own button again changes nothing", 4, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"a button nobody had", 0, 11, {11, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"the unassignable command's button moves too", 9, 8, {0, 1, 2, 3, 4, 5, 6, 7, 9, 8}},
  };
  for (const Case& c : cases) {
    uint8_t buttons[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    AssignCommandButton(buttons, c.command, c.button);
    EXPECT_EQ(std::vector<uint8_t>(buttons, buttons + 10), c.after) << c.name;
  }
  // The command each of rows 1-9 configures; none names command 8.
  const uint8_t command[10] = {0, 3, 0, 1, 2, 4, 5, 7, 6, 9};
  for (int row = 1; row <= 9; ++row) EXPECT_EQ(kKeyRowCommand[row], command[row]) << row;
}

}  // namespace
