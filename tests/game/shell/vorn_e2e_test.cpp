// The Vorn program itself on a private virtual display.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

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
  std::string cwd = TempFolder();
  ProcessGuard first{x.Spawn(VORN_EXE, cwd, cwd + "/first.txt")};
  ASSERT_GT(first.pid, 0);
  std::vector<std::string> ids;
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return (ids = FindWindows(x)).size() == 1; }, 30000));
  const std::string id = ids[0];
  EXPECT_EQ(x.Run("xdotool getwindowname " + id), std::string(kTitle) + "\n");
  EXPECT_EQ(WindowInfo(x, id, "Width:"), "640");
  EXPECT_EQ(WindowInfo(x, id, "Height:"), "480");

  // Hidden from view, then a second copy: it ends with -1 and no window of its own, and
  // the first window comes back.
  x.Run("xdotool windowunmap " + id);
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return WindowInfo(x, id, "Map State:") == "IsUnMapped"; }, 10000));
  ProcessGuard second{x.Spawn(VORN_EXE, cwd, cwd + "/second.txt")};
  int status = XvfbSession::WaitExit(second.pid, 20000);
  ASSERT_NE(status, XvfbSession::kTimedOut) << "the second copy did not end";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255) << ReadFile(cwd + "/second.txt");
  EXPECT_EQ(FindWindows(x).size(), 1u);
  EXPECT_TRUE(XvfbSession::WaitFor([&] { return WindowInfo(x, id, "Map State:") == "IsViewable"; }, 10000));

  ASSERT_TRUE(RequestClose(x, id));
  status = XvfbSession::WaitExit(first.pid, 20000);
  ASSERT_NE(status, XvfbSession::kTimedOut) << "closing the window did not end the program";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(cwd + "/first.txt");
  EXPECT_EQ(system(("rm -rf " + cwd).c_str()), 0);
}

// Another program destroying the window (a task killer, xdotool's windowclose) ends the
// game as closing it does.
TEST(VornProgram, WindowDestroyedByAnotherProgramEndsWithZero) {
  XvfbSession x;
  ASSERT_TRUE(x.Start());
  std::string cwd = TempFolder();
  ProcessGuard vorn{x.Spawn(VORN_EXE, cwd, cwd + "/stderr.txt")};
  std::vector<std::string> ids;
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return (ids = FindWindows(x)).size() == 1; }, 30000));
  x.Run("xdotool windowclose " + ids[0]);
  int status = XvfbSession::WaitExit(vorn.pid, 20000);
  ASSERT_NE(status, XvfbSession::kTimedOut);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(cwd + "/stderr.txt");
  EXPECT_EQ(system(("rm -rf " + cwd).c_str()), 0);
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
