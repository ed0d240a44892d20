// The real VornConfig on a private virtual display, started as the run command starts it:
// from the folder that holds it and its Data folder. A settings file as the game writes it,
// mission records included, is edited with the mouse and the keyboard and saved; the game's
// reader then finds the edits and every record; closing the window ends the program cleanly.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>

// Xlib's macros (None, Bool, Status) would break the test framework's headers: it comes last.
#include "config_fixture.h"
#include "tools/sampledata/png_writer.h"
#include "support/xvfb_session.h"
#include "support/window_grab.h"

namespace {

// What a window manager sends when the user clicks the window's close button.
bool SendClose(const std::string& display, unsigned long window) {
  ::Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = ::Window(window);
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(d, ::Window(window), False, NoEventMask, &e) != 0;
  XFlush(d);
  XCloseDisplay(d);
  return sent;
}

TEST(ConfigProgram, EditsAndSavesTheGamesFileAndEndsCleanlyWhenClosed) {
  XvfbSession x;
  ASSERT_TRUE(x.Start());
  char tmpl[] = "/tmp/vorn-config-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::filesystem::path dir = tmpl;
  struct Cleanup {
    std::filesystem::path p;
    ~Cleanup() {
      std::error_code ec;
      std::filesystem::remove_all(p, ec);
    }
  } cleanup{dir};
  std::filesystem::create_directories(dir / "Data");
  std::filesystem::copy_file(VORNCONFIG_EXE, dir / "VornConfig");

  GameState file{};
  config_test::FillFileState(&file, 3);
  const std::string original =
      sampledata::WriteGameConfig(273, config_test::FileSettings(), file);
  const std::string path = (dir / "Data" / "GameConfig.dat").string();
  vorn_test::ScratchFolder::Write(path, original);

  ProcessGuard guard;
  guard.pid = x.Spawn((dir / "VornConfig").string(), dir.string(), (dir / "err.txt").string());
  ASSERT_GT(guard.pid, 0);
  std::string id;
  ASSERT_TRUE(XvfbSession::WaitFor(
      [&] {
        std::istringstream in(x.Run("xdotool search --onlyvisible --name '^VornConfig$'"));
        return bool(in >> id);
      },
      20000));
  // The window appears, drawn, at its size.
  WindowShot shot;
  ASSERT_TRUE(XvfbSession::WaitFor(
      [&] {
        shot = GrabWindow(x.display(), std::stoul(id));
        if (shot.w != 370 || shot.h != 528) return false;
        size_t drawn = 0;  // pixels unlike the window's background: text, frames, buttons
        for (uint32_t p : shot.px) drawn += p != shot.At(365, 300);
        return drawn > 5000;
      },
      10000));

  auto click = [&](int cx, int cy) {
    x.Run("xdotool mousemove --sync --window " + id + " " + std::to_string(cx) + " " +
          std::to_string(cy) + " click 1");
  };
  x.Run("xdotool windowfocus --sync " + id);
  click(112, 168);  // page 0, full screen: "关"
  click(88, 19);    // the tab "历史IP"
  click(120, 78);   // the name edit
  x.Run("xdotool key --clearmodifiers ctrl+a BackSpace type --delay 20 Tester");
  click(237, 508);  // "保存"
  std::string saved;
  ASSERT_TRUE(XvfbSession::WaitFor(
      [&] {
        saved = ReadBytes(path);
        return saved != original && saved.size() == original.size();
      },
      10000));

  ASSERT_TRUE(SendClose(x.display(), std::stoul(id)));
  const int status = XvfbSession::WaitExit(guard.pid, 15000);
  ASSERT_NE(status, XvfbSession::kTimedOut);
  guard.pid = -1;
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadBytes((dir / "err.txt").string()), "");

  // The game's reader, with a table as large as its mission list.
  GameSettings s{};
  GameState st{};
  st.MissionProgressTable = new MissionProgress[40]();
  st.MissionCount = 40;
  ASSERT_EQ(ParseGameConfig(reinterpret_cast<const uint8_t*>(saved.data()), saved.size(), &s,
                            &st),
            kGameConfigRead);
  EXPECT_EQ(s.FullScreen, 0);
  EXPECT_EQ(s.Resolution, 1);
  EXPECT_EQ(s.Difficulty, 2);
  EXPECT_STREQ(st.PlayerName, "Tester");
  EXPECT_EQ(st.UnlockFlags, 0x80000105u);
  EXPECT_EQ(st.SurvivalBest, 0xDEADBEEFu);
  ASSERT_EQ(st.MissionProgressCount, 3);
  EXPECT_EQ(0, std::memcmp(st.MissionProgressTable, file.MissionProgressTable,
                           3 * sizeof(MissionProgress)));
  EXPECT_EQ(ReadBytes(path), saved);  // closing saved nothing more
  ReleaseAddressRules(&st);
  delete[] st.MissionProgressTable;
  config_test::FreeFileState(&file);
}

// A settings file cut inside its address lists: before its window the tool tells what of
// the file could not be read and where the file was kept, and asks how to go on. Going on
// from what was read opens the window on it; nothing is saved until the player saves.
TEST(ConfigProgram, ADamagedFileIsToldAndThePlayerGoesOnFromWhatWasRead) {
  XvfbSession x;
  ASSERT_TRUE(x.Start());
  char tmpl[] = "/tmp/vorn-config-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::filesystem::path dir = tmpl;
  struct Cleanup {
    std::filesystem::path p;
    ~Cleanup() {
      std::error_code ec;
      std::filesystem::remove_all(p, ec);
    }
  } cleanup{dir};
  std::filesystem::create_directories(dir / "Data");
  std::filesystem::copy_file(VORNCONFIG_EXE, dir / "VornConfig");
  GameState file{};
  config_test::FillFileState(&file, 3);
  const std::string cut =
      sampledata::WriteGameConfig(273, config_test::FileSettings(), file).substr(0, 217);
  config_test::FreeFileState(&file);
  const std::string path = (dir / "Data" / "GameConfig.dat").string();
  vorn_test::ScratchFolder::Write(path, cut);

  ProcessGuard guard;
  guard.pid = x.Spawn((dir / "VornConfig").string(), dir.string(), (dir / "err.txt").string());
  ASSERT_GT(guard.pid, 0);
  std::string id;
  ASSERT_TRUE(XvfbSession::WaitFor(
      [&] {
        std::istringstream in(x.Run(u8"xdotool search --onlyvisible --name '^错误$'"));
        return bool(in >> id);
      },
      20000));
  // The dialog is drawn: its lines of text and its three buttons.
  const std::string told = DescribeGameConfigFault(CheckGameConfig(cut), "Data\\GameConfig.dat.damaged") +
                           "\n\n" + kDamagedQuestion;
  const int lines = int(std::count(told.begin(), told.end(), '\n')) + 1;
  WindowShot shot;
  ASSERT_TRUE(XvfbSession::WaitFor(
      [&] {
        shot = GrabWindow(x.display(), std::stoul(id));
        if (shot.w < 600 || shot.h < 14 + 22 * lines + 10 + 30) return false;
        size_t drawn = 0;
        for (uint32_t p : shot.px) drawn += p != shot.At(shot.w - 3, 3);
        return drawn > 3000;
      },
      10000));
#ifdef CONFIG_SHOT_DIR
  std::filesystem::create_directories(CONFIG_SHOT_DIR);
  sampledata::WriteBytesToFile(std::string(CONFIG_SHOT_DIR) + "/damaged-file-dialog.png",
                               sampledata::EncodePng(uint32_t(shot.w), uint32_t(shot.h), shot.px.data()));
#endif
  EXPECT_EQ(ReadBytes((dir / "Data" / "GameConfig.dat.damaged").string()), cut);
  // No window of the tool before the player has chosen.
  EXPECT_EQ(x.Run("xdotool search --onlyvisible --name '^VornConfig$'"), "");

  // "用已读取的内容继续", the first of the buttons under the text.
  const int buttonY = 14 + 22 * lines + 10 + 15;
  x.Run("xdotool windowfocus --sync " + id);
  x.Run("xdotool mousemove --sync --window " + id + " 100 " + std::to_string(buttonY) + " click 1");
  std::string window;
  ASSERT_TRUE(XvfbSession::WaitFor(
      [&] {
        std::istringstream in(x.Run("xdotool search --onlyvisible --name '^VornConfig$'"));
        return bool(in >> window);
      },
      20000))
      << ReadBytes((dir / "err.txt").string());
  ASSERT_TRUE(SendClose(x.display(), std::stoul(window)));
  const int status = XvfbSession::WaitExit(guard.pid, 15000);
  ASSERT_NE(status, XvfbSession::kTimedOut);
  guard.pid = -1;
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadBytes(path), cut);
  EXPECT_EQ(ReadBytes((dir / "Data" / "GameConfig.dat.damaged").string()), cut);
}

}  // namespace
