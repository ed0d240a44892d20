// The settings tool's window in this process, on a private X server: the six pages, values
// set through the controls of each page and saved, the add dialog, and the window still
// answering and drawing while it waits for a controller button. Each page is saved as a
// picture beside the test ("config_page<n>.png") for a person to look at.
#include <cstdlib>
#include <memory>

#include "platform/os/os.h"
#include "config_fixture.h"
#include "platform/ui/ui.h"
#include "services/input.h"
#include "support/input_events.h"
#include "support/xvfb_session.h"
#include "tools/config/config_window.h"

namespace {

using config_test::Messages;
namespace ui = plat::ui;

std::vector<std::string>& BoxTexts() {
  static std::vector<std::string> texts;
  return texts;
}
void CatchBox(const char* text, const char* caption) {
  EXPECT_STREQ(caption, kConfigCaption);
  BoxTexts().push_back(text);
}

// The folder the test started in, where the pictures of the pages go.
std::filesystem::path& PicturesDir() {
  static std::filesystem::path dir;
  return dir;
}

std::unique_ptr<XvfbSession>& Display() {
  static std::unique_ptr<XvfbSession> x;
  return x;
}

class ConfigWindow : public config_test::ConfigTool {
 protected:
  static void SetUpTestSuite() {
    Display() = std::make_unique<XvfbSession>();
    ASSERT_TRUE(Display()->Start());
    setenv("DISPLAY", Display()->display().c_str(), 1);
    PicturesDir() = std::filesystem::current_path();
    ASSERT_TRUE(ui::Init());
  }
  static void TearDownTestSuite() { Display().reset(); }

  void SetUp() override {
    ConfigTool::SetUp();
    UseWindowMessages();
    ui::SetMessageBoxHookForTests(CatchBox);
    BoxTexts().clear();
  }
  void TearDown() override {
    CloseConfigWindow();
    ui::RunEventsForTests(0);
    ui::SetMessageBoxHookForTests(nullptr);
    ui::SetDialogHookForTests(nullptr, nullptr);
    ConfigTool::TearDown();
  }

  // The window over a settings file as the game writes it, with three mission records.
  void Open() {
    original_ = WriteFile(273, 3);
    ASSERT_TRUE(ReadConfigAtStart(&record_));
    ASSERT_NE(CreateConfigWindow(&record_), nullptr);
    ui::RunEventsForTests(300);
  }
  ui::Form* Page(int p) { return ui::GetPage(GetConfigWindow(), p); }
  void Show(int p) {
    ASSERT_TRUE(ui::SelectTabForTests(GetConfigWindow(), p));
    ui::RunEventsForTests(150);
  }
  // The pixels of one control as the screen shows them.
  std::string Pixels(ui::Form* form, int id) {
    int x, y, w, h, ww, wh;
    std::string all, out;
    if (!ui::GetControlRectForTests(form, id, &x, &y, &w, &h)) return out;
    if (!ui::GrabWindowForTests(GetConfigWindow(), &all, &ww, &wh)) return out;
    for (int r = y; r < y + h && r < wh; ++r)
      out += all.substr((size_t(r) * size_t(ww) + size_t(x)) * 3, size_t(w) * 3);
    return out;
  }

  std::string original_;
};

TEST_F(ConfigWindow, SixPagesAreBuiltFilledAndDrawn) {
  Open();
  ui::Window* w = GetConfigWindow();
  std::string first;
  for (int p = 0; p < kConfigPageCount; ++p) {
    SCOPED_TRACE(p);
    ASSERT_NE(Page(p), nullptr);
    Show(p);
    EXPECT_EQ(ui::GetCurrentPage(w), p);
    std::string rgb;
    int width = 0, height = 0;
    ASSERT_TRUE(ui::GrabWindowForTests(w, &rgb, &width, &height));
    EXPECT_EQ(width, kConfigWindowWidth);
    EXPECT_EQ(height, kConfigWindowHeight);
    if (p == 0) first = rgb;
    else EXPECT_NE(rgb, first);  // another page is drawn
    const std::string png = (PicturesDir() / ("config_page" + std::to_string(p) + ".png")).string();
    EXPECT_TRUE(ui::SaveWindowPngForTests(w, png.c_str()));
  }
  EXPECT_EQ(ui::GetPage(w, kConfigPageCount), nullptr);

  // What the file holds, on the controls.
  EXPECT_TRUE(ui::IsChecked(Page(0), kIdRes800));
  EXPECT_TRUE(ui::IsChecked(Page(0), kIdFullOn));
  EXPECT_TRUE(ui::IsChecked(Page(0), kIdFps30));
  EXPECT_TRUE(ui::IsChecked(Page(0), kIdBoundaryAlways));
  EXPECT_TRUE(ui::IsChecked(Page(0), kIdHard));
  EXPECT_TRUE(ui::IsChecked(Page(0), kIdPicturesIllust));
  EXPECT_EQ(ui::GetTrackBarPos(Page(0), kIdBgm), 9500);
  EXPECT_EQ(ui::GetTrackBarPos(Page(0), kIdVoice), 0);
  EXPECT_EQ(ui::GetShownTextForTests(Page(1), kIdName), u8"名字Ab");
  EXPECT_EQ(ui::ListGetCount(Page(1), kIdList), 5);
  EXPECT_EQ(ui::ListGetText(Page(2), kIdList, 0), "1.2.*.4");
  EXPECT_TRUE(ui::IsChecked(Page(3), kIdPermittedOnly));
  EXPECT_TRUE(ui::IsChecked(Page(4), kIdPlayer1));
  EXPECT_TRUE(ui::IsChecked(Page(4), kIdKeyboard));
  EXPECT_EQ(ui::GetText(Page(4), kIdKeyValue0), "键 7");  // row 0: entry 3 holds button 6
  EXPECT_EQ(ui::GetText(Page(5), kMacroEditIds[2]), "macro 2");
  EXPECT_TRUE(ui::IsChecked(Page(5), kMacroTeamIds[1]));
}

// The add dialog's hook: a bad field first (the dialog stays), then a good entry.
struct DialogScript {
  std::vector<std::vector<std::string>> attempts;
  int runs = 0;
};
void FillDialog(ui::Form* dialog, void* context) {
  auto* script = static_cast<DialogScript*>(context);
  ++script->runs;
  for (const auto& fields : script->attempts) {
    for (int i = 0; i < 4; ++i) ui::TypeForTests(dialog, kIdField0 + i, fields[size_t(i)].c_str());
    ui::ClickForTests(dialog, kIdDialogAdd);
  }
}

TEST_F(ConfigWindow, ValuesSetOnEveryPageAreSavedAsTheGameReadsThem) {
  Open();
  // Page 0.
  for (int id : {kIdRes1024, kIdFullOff, kIdFps60, kIdBoundaryNear, kIdLoadOff, kIdShakeOn,
                 kIdNightmare, kIdMovieOn, kIdKeepOff, kIdPicturesAll})
    EXPECT_TRUE(ui::ClickForTests(Page(0), id)) << id;
  EXPECT_TRUE(ui::MoveTrackBarForTests(Page(0), kIdSe, 7000));
  // Page 1: a name of 20 characters keeps 15; the first entry goes, one is added after a
  // refused try.
  EXPECT_TRUE(ui::TypeForTests(Page(1), kIdName, "abcdefghijklmnopqrst"));
  EXPECT_TRUE(ui::SelectRowForTests(Page(1), kIdList, 0));
  EXPECT_TRUE(ui::ClickForTests(Page(1), kIdDelete));
  DialogScript history{{{"10", "x", "0", "9"}, {"10", "0", "0", "9"}}};
  ui::SetDialogHookForTests(FillDialog, &history);
  EXPECT_TRUE(ui::ClickForTests(Page(1), kIdAdd));
  EXPECT_EQ(history.runs, 1);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{GetConfigMessage(kConfigMsgBadAddress)});
  // Page 2: "*" is taken here.
  DialogScript refused{{{"192", "168", "*", "1"}}};
  ui::SetDialogHookForTests(FillDialog, &refused);
  EXPECT_TRUE(ui::ClickForTests(Page(2), kIdAdd));
  EXPECT_EQ(ui::ListGetText(Page(2), kIdList, 1), "192.168.*.1");
  // Page 3.
  EXPECT_TRUE(ui::ClickForTests(Page(3), kIdPermittedOnly));
  EXPECT_TRUE(ui::SelectRowForTests(Page(3), kIdList, 1));
  EXPECT_TRUE(ui::ClickForTests(Page(3), kIdDelete));
  // Page 4: player 2 on the controller with the default buttons.
  EXPECT_TRUE(ui::ClickForTests(Page(4), kIdPlayer2));
  EXPECT_TRUE(ui::ClickForTests(Page(4), kIdController));
  EXPECT_TRUE(ui::ClickForTests(Page(4), kIdRestore));
  EXPECT_EQ(ui::GetText(Page(4), kIdKeyValue0), "键 4");
  // Page 5: a macro of double-byte characters for team-mates only.
  EXPECT_TRUE(ui::TypeForTests(Page(5), kMacroEditIds[2], u8"你好，队友"));
  EXPECT_TRUE(ui::ClickForTests(Page(5), kMacroTeamIds[2]));
  EXPECT_TRUE(ui::ClickForTests(Page(5), kMacroEveryoneIds[1]));

  Show(3);
  EXPECT_TRUE(ui::ClickForTests(Page(3), kIdSave));
  EXPECT_EQ(BoxTexts().size(), 1u);  // no message on success

  const std::string saved = vorn_test::ScratchFolder::Read(config_test::FilePath());
  GameSettings s{};
  GameState st{};
  st.MissionProgressTable = new MissionProgress[40]();
  st.MissionCount = 40;
  ASSERT_EQ(ParseGameConfig(reinterpret_cast<const uint8_t*>(saved.data()), saved.size(), &s,
                            &st),
            kGameConfigRead);
  EXPECT_EQ(s.Resolution, 2);
  EXPECT_EQ(s.FullScreen, 0);
  EXPECT_EQ(s.Fps60, 1);
  EXPECT_EQ(s.BoundaryDisplay, 1);
  EXPECT_EQ(s.LoadReduction, 0);
  EXPECT_EQ(s.ScreenShake, 1);
  EXPECT_EQ(s.Difficulty, 3);
  EXPECT_EQ(s.OpeningMovie, 1);
  EXPECT_EQ(s.KeepRunning, 0);
  EXPECT_EQ(s.LoadingPictures, 3);
  EXPECT_EQ(s.SeVolume, -3000);
  EXPECT_EQ(s.BgmVolume, -500);
  EXPECT_EQ(s.Reserved, 0x5A5A);
  EXPECT_EQ(s.UseKeyboard[0], 1);
  EXPECT_EQ(s.UseKeyboard[1], 0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(s.PadButtons[1][i], i);
  EXPECT_EQ(s.PadButtons[0][0], 9);
  EXPECT_STREQ(st.PlayerName, "abcdefghijklmno");
  EXPECT_EQ(st.AddressHistory[0][0], 11);
  EXPECT_EQ(st.AddressHistory[4][0], 10);
  EXPECT_EQ(st.AddressHistory[4][3], 9);
  EXPECT_EQ(st.AddressHistory[5][0], 0);
  ASSERT_EQ(st.RefusedCount, 2);
  EXPECT_EQ(st.RefusedList[1].Octet[2], 256);
  ASSERT_EQ(st.PermittedCount, 1);
  EXPECT_EQ(st.PermittedList[0].Octet[0], 192);
  EXPECT_EQ(st.PermittedOnly, 0u);
  EXPECT_EQ(st.UnlockFlags, 0x80000105u);
  EXPECT_EQ(st.SurvivalBest, 0xDEADBEEFu);
  ASSERT_EQ(st.MissionProgressCount, 3);
  EXPECT_EQ(0, std::memcmp(st.MissionProgressTable, file_.MissionProgressTable,
                           3 * sizeof(MissionProgress)));
  EXPECT_EQ(std::string(st.ChatMacros[2].Text), "你好，队友");
  EXPECT_EQ(st.ChatMacros[2].TeamOnly, 1);
  EXPECT_EQ(st.ChatMacros[1].TeamOnly, 0);
  EXPECT_STREQ(st.ChatMacros[0].Text, "macro 0");
  ReleaseAddressRules(&st);
  delete[] st.MissionProgressTable;

  // "退出" leaves without saving.
  EXPECT_TRUE(ui::ClickForTests(Page(0), kIdRes640));
  EXPECT_TRUE(ui::ClickForTests(Page(0), kIdQuit));
  EXPECT_FALSE(ui::WindowExistsForTests(GetConfigWindow()));
  EXPECT_EQ(vorn_test::ScratchFolder::Read(config_test::FilePath()), saved);
}

TEST_F(ConfigWindow, TheWindowAnswersAndDrawsWhileItWaitsForAButton) {
  // The capture gives up after six seconds of its clock; a loaded machine can spend that on the
  // window's first passes. The clock stands still here (the time-out has its own rows).
  struct FrozenClock {
    FrozenClock() {
      plat::SetClockOverride([]() -> uint32_t { return 1000; });
    }
    ~FrozenClock() { plat::SetClockOverride(nullptr); }
  } frozen;
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
  const int index = vorn_test::AttachPad(2, 16, 0);
  ASSERT_GE(index, 0);
  Open();
  ASSERT_EQ(GetPadCount(), 1);
  vorn_test::VirtualPad pad(index);
  ASSERT_TRUE(pad.ok());
  Show(kPageKeys);
  ui::Form* keys = Page(kPageKeys);
  const std::string before = Pixels(keys, kIdKeyValue0 + 3);
  ASSERT_FALSE(before.empty());

  // "冲刺" (row 3, entry 2, button 7 in this file) waits for a button.
  EXPECT_TRUE(ui::ClickForTests(keys, kIdKeyChange0 + 3));
  EXPECT_TRUE(IsCapturing());
  EXPECT_EQ(ui::GetText(keys, kIdKeyValue0 + 3), "请按键");
  EXPECT_FALSE(ui::IsEnabled(keys, kIdKeyChange0));
  EXPECT_FALSE(ui::ClickForTests(Page(0), kIdSave));
  ui::RunEventsForTests(200);
  // The label was drawn anew while the capture runs: the loop is not blocked.
  EXPECT_NE(Pixels(keys, kIdKeyValue0 + 3), before);
  EXPECT_TRUE(IsCapturing());

  // Button 4 was "目标切换"'s (entry 5): it takes the row's old button 7.
  pad.Button(4, true);
  ui::RunEventsForTests(200);
  pad.Button(4, false);
  EXPECT_FALSE(IsCapturing());
  EXPECT_EQ(ui::GetText(keys, kIdKeyValue0 + 3), "键 5");
  EXPECT_EQ(ui::GetText(keys, kIdKeyValue0 + 5), "键 8");
  EXPECT_EQ(record_.settings.PadButtons[0][2], 4);
  EXPECT_EQ(record_.settings.PadButtons[0][5], 7);
  EXPECT_TRUE(ui::IsEnabled(keys, kIdKeyChange0));
  EXPECT_EQ(Pixels(keys, kIdKeyValue0 + 3).size(), before.size());

  CloseConfigWindow();
  SDL_JoystickDetachVirtual(index);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

// The damaged-file dialog before the window: each of its three buttons gives its way on,
// and closing it quits.
struct ChoiceClick {
  int button;  // 0: the dialog is closed instead
};
void ClickChoice(ui::Form* dialog, void* context) {
  auto* c = static_cast<ChoiceClick*>(context);
  if (c->button) {
    ui::ClickForTests(dialog, c->button);
  } else {
    ui::EndDialog(dialog, kIdQuitTool);  // what closing it by the window system gives
  }
}

TEST_F(ConfigWindow, TheDamagedFileDialogGivesTheWayOnItsButtonSays) {
  const std::string good = WriteFile(273, 3);
  struct Row {
    int button;
    bool started;
    uint8_t firstButton;  // player 1's first button after the read
  } rows[] = {{kIdGoOnWithRead, true, 9}, {kIdGoOnWithDefaults, true, 0}, {kIdQuitTool, false, 0}, {0, false, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.button);
    vorn_test::ScratchFolder::Write(config_test::FilePath(), good.substr(0, 217));
    std::filesystem::remove("Data/GameConfig.dat.damaged");
    ChoiceClick click{r.button};
    ui::SetDialogHookForTests(ClickChoice, &click);
    Messages().clear();
    EXPECT_EQ(ReadConfigAtStart(&record_), r.started);
    ui::SetDialogHookForTests(nullptr, nullptr);
    EXPECT_TRUE(BoxTexts().empty());
    if (r.started) {
      EXPECT_EQ(record_.settings.PadButtons[0][0], r.firstButton);
    }
  }
}

}  // namespace
