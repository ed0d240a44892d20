// The Vorn program itself on a private virtual display, started from a folder that holds
// a copy of the program and its data, as a player's installation does.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/shell/minimal_game_data.h"
#include "support/xvfb_session.h"

namespace {

const char kTitle[] = "Vorn -Quillmoot- ";

// Ends a program the test started if the test fails before it ends by itself.
struct ProcessGuard {
  pid_t pid;
  ~ProcessGuard() {
    if (pid > 0 && XvfbSession::WaitExit(pid, 0) == XvfbSession::kTimedOut) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

std::string TempFolder() {
  char tmpl[] = "/tmp/vorn-e2e-XXXXXX";
  return mkdtemp(tmpl) ? tmpl : "/tmp";
}

// A temporary installation: the program copied next to its data (the program finds its
// data next to itself, wherever it is started from).
struct Installation {
  std::string folder;
  std::string exe;
};
Installation Install(const std::string* effectFile = nullptr, int skipPack = -1) {
  Installation inst;
  inst.folder = TempFolder();
  inst.exe = inst.folder + "/Vorn";
  std::error_code ec;
  std::filesystem::copy_file(VORN_EXE, inst.exe, ec);
  EXPECT_FALSE(ec) << ec.message();
  EXPECT_TRUE(vorn_test::WriteMinimalGameData(inst.folder, effectFile, skipPack));
  return inst;
}

void RemoveFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  EXPECT_FALSE(ec);
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  size_t start = s.find_first_not_of(' ');
  return start == std::string::npos ? "" : s.substr(start);
}

// Ids of the windows whose name is exactly the title (the search is a pattern; '-' and
// ' ' are plain there).
std::vector<std::string> FindWindows(const XvfbSession& x) {
  std::vector<std::string> ids;
  std::istringstream in(x.Run(std::string("xdotool search --name '^") + kTitle + "$'"));
  for (std::string id; in >> id;) ids.push_back(id);
  return ids;
}

std::string WindowInfo(const XvfbSession& x, const std::string& id, const char* field) {
  std::istringstream in(x.Run("xwininfo -id " + id));
  for (std::string line; std::getline(in, line);) {
    size_t at = line.find(field);
    if (at != std::string::npos) return Trim(line.substr(at + strlen(field)));
  }
  return "";
}

// What the close box does: the window manager's polite request to close.
bool RequestClose(const XvfbSession& x, const std::string& id) {
  Display* d = XOpenDisplay(x.display().c_str());
  if (!d) return false;
  Window w = Window(std::stoul(id));
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  bool ok = XSendEvent(d, w, False, NoEventMask, &ev) != 0;
  XFlush(d);
  XCloseDisplay(d);
  return ok;
}

struct Rgb {
  int r = -1, g = -1, b = -1;
};

// One pixel of the window's contents as the X server has them.
Rgb WindowPixel(const XvfbSession& x, const std::string& id, int px, int py) {
  Rgb out;
  Display* d = XOpenDisplay(x.display().c_str());
  if (!d) return out;
  XImage* img = XGetImage(d, Window(std::stoul(id)), px, py, 1, 1, AllPlanes, ZPixmap);
  if (img) {
    unsigned long v = XGetPixel(img, 0, 0);
    out = {int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)};
    XDestroyImage(img);
  }
  XCloseDisplay(d);
  return out;
}

bool Near(Rgb p, uint32_t argb, int tolerance = 10) {
  return abs(p.r - int((argb >> 16) & 0xFF)) <= tolerance && abs(p.g - int((argb >> 8) & 0xFF)) <= tolerance &&
         abs(p.b - int(argb & 0xFF)) <= tolerance;
}

// At 640x480 the loading sheet covers the window, the prompt and the label sit at (10, 435).
bool ShowsSheet(const XvfbSession& x, const std::string& id) {
  return Near(WindowPixel(x, id, 320, 300), vorn_test::kSheetColor);
}
bool ShowsPrompt(const XvfbSession& x, const std::string& id) {
  Rgb p = WindowPixel(x, id, 50, 450);
  return ShowsSheet(x, id) && p.r > 150 && p.g > 150 && p.b < 90;
}
bool ShowsVersionText(const XvfbSession& x, const std::string& id) {
  for (int py = 100; py < 120; ++py)
    for (int px = 225; px < 300; px += 1) {
      Rgb p = WindowPixel(x, id, px, py);
      if (p.r > 240 && p.g > 240 && p.b > 240) return true;
    }
  return false;
}

// A key of the game's keyboard layout ('Z', the decide key), held long enough for the
// loading screen's input poll to see it.
void PressGameKey(const XvfbSession& x, const std::string& id) {
  x.Run("xdotool windowfocus --sync " + id);
  x.Run("xdotool keydown z");
  x.Run("sleep 0.3");
  x.Run("xdotool keyup z");
}

// The id of the top-level window with exactly this name (UTF-8), or "".
std::string FindWindowByName(const XvfbSession& x, const std::string& nameUtf8) {
  std::istringstream in(x.Run("xwininfo -root -children"));
  const std::string quoted = "\"" + nameUtf8 + "\"";
  for (std::string line; std::getline(in, line);) {
    size_t q = line.find(quoted);
    if (q == std::string::npos) continue;
    std::istringstream words(line);
    std::string id;
    words >> id;
    return id;
  }
  return "";
}

// Presses OK on the message box with the caption; false when none came up.
bool ConfirmMessageBox(const XvfbSession& x, const std::string& captionUtf8) {
  std::string id;
  if (!XvfbSession::WaitFor([&] { return !(id = FindWindowByName(x, captionUtf8)).empty(); }, 30000)) return false;
  x.Run("xdotool windowfocus --sync " + id);
  x.Run("xdotool key Return");
  return true;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(VornProgram, OneWindowSecondCopyRaisesItAndClosingEndsWithZero) {
  XvfbSession x;
  ASSERT_TRUE(x.Start());
  // Started from another folder than its own, as a user might.
  Installation inst = Install();
  std::string cwd = TempFolder();
  ProcessGuard first{x.Spawn(inst.exe, cwd, cwd + "/first.txt")};
  ASSERT_GT(first.pid, 0);
  std::vector<std::string> ids;
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return (ids = FindWindows(x)).size() == 1; }, 30000));
  const std::string id = ids[0];
  EXPECT_EQ(x.Run("xdotool getwindowname " + id), std::string(kTitle) + "\n");
  EXPECT_EQ(WindowInfo(x, id, "Width:"), "640");
  EXPECT_EQ(WindowInfo(x, id, "Height:"), "480");

  // Hidden from view, then a second copy: it ends with -1 and no window of its own, and
  // the first window comes back. (The first copy answers while it handles its window's
  // events, which it does from the loading screen on.)
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return ShowsPrompt(x, id); }, 60000)) << ReadFile(cwd + "/first.txt");
  x.Run("xdotool windowunmap " + id);
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return WindowInfo(x, id, "Map State:") == "IsUnMapped"; }, 10000));
  ProcessGuard second{x.Spawn(inst.exe, cwd, cwd + "/second.txt")};
  int status = XvfbSession::WaitExit(second.pid, 20000);
  ASSERT_NE(status, XvfbSession::kTimedOut) << "the second copy did not end";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255) << ReadFile(cwd + "/second.txt");
  EXPECT_EQ(FindWindows(x).size(), 1u);
  EXPECT_TRUE(XvfbSession::WaitFor([&] { return WindowInfo(x, id, "Map State:") == "IsViewable"; }, 10000));

  // Closed while the loading screen waits for its key: the program still ends.
  ASSERT_TRUE(RequestClose(x, id));
  status = XvfbSession::WaitExit(first.pid, 20000);
  ASSERT_NE(status, XvfbSession::kTimedOut) << "closing the window did not end the program";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(cwd + "/first.txt");
  RemoveFolder(cwd);
  RemoveFolder(inst.folder);
}

TEST(VornProgram, LoadingScreenThenKeyStartsTheFirstSceneAndClosingEndsWithZero) {
  XvfbSession x;
  ASSERT_TRUE(x.Start());
  Installation inst = Install();
  ProcessGuard vorn{x.Spawn(inst.exe, inst.folder, inst.folder + "/stderr.txt")};
  std::vector<std::string> ids;
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return (ids = FindWindows(x)).size() == 1; }, 30000));
  const std::string id = ids[0];
  // The loads end well within the first 1.2 s: the sheet with its version text is drawn,
  // then the key prompt blinks until a key.
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return ShowsPrompt(x, id); }, 60000)) << ReadFile(inst.folder + "/stderr.txt");
  EXPECT_TRUE(ShowsVersionText(x, id));
  PressGameKey(x, id);
  // The screen fades out and the first scene starts: the loading sheet is gone.
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return !ShowsSheet(x, id) && WindowPixel(x, id, 320, 300).r >= 0; }, 30000))
      << ReadFile(inst.folder + "/stderr.txt");
  EXPECT_EQ(FindWindows(x).size(), 1u);

  ASSERT_TRUE(RequestClose(x, id));
  int status = XvfbSession::WaitExit(vorn.pid, 20000);
  ASSERT_NE(status, XvfbSession::kTimedOut) << "closing the window did not end the program";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(inst.folder + "/stderr.txt");
  RemoveFolder(inst.folder);
}

// A start-up that fails reports with the one message box and ends with -1: before the
// loading screen when a pack is missing, after the key prompt when the effect file is
// broken (the loading screen ends first, so no thread draws while the program ends).
TEST(VornProgram, FailedStartUpShowsTheMessageAndEndsWithMinusOne) {
  const std::string broken = "technique Version_20 { this is not an effect";
  struct Case {
    const char* name;
    const std::string* effectFile;
    int skipPack;
    bool promptFirst;
  } cases[] = {
      {"missing Data\\ExData02.gdp", nullptr, 9, false},
      {"broken Shader\\VornEffects.fx", &broken, -1, true},
  };
  for (const Case& c : cases) {
    XvfbSession x;
    ASSERT_TRUE(x.Start());
    Installation inst = Install(c.effectFile, c.skipPack);
    ProcessGuard vorn{x.Spawn(inst.exe, inst.folder, inst.folder + "/stderr.txt")};
    std::vector<std::string> ids;
    ASSERT_TRUE(XvfbSession::WaitFor([&] { return (ids = FindWindows(x)).size() == 1; }, 30000)) << c.name;
    if (c.promptFirst) {
      ASSERT_TRUE(XvfbSession::WaitFor([&] { return ShowsPrompt(x, ids[0]); }, 60000)) << c.name;
      PressGameKey(x, ids[0]);
    }
    ASSERT_TRUE(ConfirmMessageBox(x, u8"错误 ")) << c.name;
    if (!c.promptFirst) EXPECT_FALSE(ShowsSheet(x, ids[0])) << c.name << ": the loading screen was shown";
    int status = XvfbSession::WaitExit(vorn.pid, 20000);
    ASSERT_NE(status, XvfbSession::kTimedOut) << c.name;
    ASSERT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), 255) << c.name << ReadFile(inst.folder + "/stderr.txt");
    RemoveFolder(inst.folder);
  }
}

// Another program destroying the window (a task killer, xdotool's windowclose) ends the
// game as closing it does.
TEST(VornProgram, WindowDestroyedByAnotherProgramEndsWithZero) {
  XvfbSession x;
  ASSERT_TRUE(x.Start());
  Installation inst = Install();
  std::string cwd = inst.folder;
  ProcessGuard vorn{x.Spawn(inst.exe, cwd, cwd + "/stderr.txt")};
  std::vector<std::string> ids;
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return (ids = FindWindows(x)).size() == 1; }, 30000));
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return ShowsPrompt(x, ids[0]); }, 60000)) << ReadFile(cwd + "/stderr.txt");
  x.Run("xdotool windowclose " + ids[0]);
  int status = XvfbSession::WaitExit(vorn.pid, 20000);
  ASSERT_NE(status, XvfbSession::kTimedOut);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(cwd + "/stderr.txt");
  RemoveFolder(cwd);
}

TEST(VornProgram, NoDisplayEndsWithAMessageAndNonZeroStatus) {
  std::string log = TempFolder() + "/stderr.txt";
  pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", ":7919", 1);  // nothing listens there
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    freopen(log.c_str(), "w", stderr);
    execl(VORN_EXE, VORN_EXE, static_cast<char*>(nullptr));
    _exit(127);
  }
  ProcessGuard guard{pid};
  int status = XvfbSession::WaitExit(pid, 20000);
  ASSERT_NE(status, XvfbSession::kTimedOut);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_NE(ReadFile(log).find("display"), std::string::npos) << ReadFile(log);
}

}  // namespace
