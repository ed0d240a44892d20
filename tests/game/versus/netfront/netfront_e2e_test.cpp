// Two real programs of the game, each in a network namespace of its own and on a virtual
// display of its own, driven by key presses: the host opens its lobby, the joining program
// types the host's address digit by digit and reaches it, a chat line typed on the joining
// program shows on both, and when the host leaves the joining program is back on its title.
// A screenshot of every step is kept in the build folder; every wait is bounded.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "game/settings/settings.h"
#include "support/net_namespaces.h"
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

// What the sample sheets put where, at 640 x 480.
bool ShowsPrompt(const Shot& s) { return s.w && Near(s.At(40, 450), 0xFF605020, 40); }
bool ShowsTitleMenu(const Shot& s) {
  return s.w && Near(s.At(90, 58), 0xFF182850, 20) && Near(s.At(540, 220), 0xFF182850, 20) &&
         Near(s.At(40, 100), 0xFF000000, 12);
}
// The entry menu's mode item (lit or grey) under the title.
bool ShowsEntry(const Shot& s) {
  return CountNear(s, 92, 102, 188, 123, 0xFF2050A0) + CountNear(s, 92, 102, 188, 123, 0xFF102850, 10) > 800;
}
// The lobby's wins label.
bool ShowsLobby(const Shot& s) { return CountNear(s, 347, 12, 418, 28, 0xFF204080) > 400; }
// The n-th player row's number cell.
bool ShowsPlayerRow(const Shot& s, int n) { return CountNear(s, 26, 79 + 20 * n, 44, 96 + 20 * n, 0xFF403020) > 100; }
// White text on the chat's newest line (alone: the first line's place).
int ChatInk(const Shot& s) { return CountNear(s, 156, 225, 400, 239, 0xFFFFFFFF, 60); }

class Program {
 public:
  Program(XvfbSession& x, std::string name) : x_(x), name_(std::move(name)) {}
  bool FindWindow() {
    return XvfbSession::WaitFor(
        [&] {
          std::istringstream in(x_.Run(std::string("xdotool search --name '^") + kTitle + "$'"));
          return bool(in >> id_);
        },
        60000);
  }
  Shot Grab() const { return GrabWindow(x_.display(), std::stoul(id_)); }
  void Step(const std::string& step) {
    Shot s = Grab();
    if (s.w)
      sampledata::WriteBytesToFile(std::string(NETFRONT_E2E_SHOT_DIR) + "/" + step + "_" + name_ + ".png",
                                   sampledata::EncodePng(s.w, s.h, s.px.data()));
  }
  void Key(const char* key, int times = 1, int gapMs = 300) const {
    for (int i = 0; i < times; ++i) {
      // Held over a few passes: the game reads the keyboard's state once per pass.
      x_.Run(std::string("xdotool keydown ") + key + " sleep 0.4 keyup " + key);
      Sleep(gapMs);
    }
  }
  void Type(const std::string& text) const { x_.Run("xdotool type --delay 120 '" + text + "'"); }
  void Focus() const { x_.Run("xdotool windowfocus --sync " + id_); }
  // Waits for a screen; when it does not come, what was there is kept.
  bool Until(bool (*probe)(const Shot&), int ms, const std::string& what) {
    if (XvfbSession::WaitFor([&] { return probe(Grab()); }, ms)) return true;
    Step("timeout_" + what);
    // And the program's stacks, in case it stands still.
    const std::string cmd = "gdb -p " + std::to_string(pid) + " -batch -ex 'thread apply all bt 25' 2>&1 | grep -v swrast > " +
                            std::string(NETFRONT_E2E_SHOT_DIR) + "/timeout_" + what + "_" + name_ + "_stacks.txt";
    if (std::system(cmd.c_str()) != 0) std::cerr << "no stacks\n";
    return false;
  }
  pid_t pid = -1;

 private:
  XvfbSession& x_;
  std::string name_;
  std::string id_;
};

class NetFrontPrograms : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/vorn-net-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    std::string error;
    ASSERT_TRUE(sampledata::WriteDataSet(root_ + "/p0", &error)) << error;
    std::filesystem::copy_file(VORN_EXE, root_ + "/p0/Vorn");
    std::filesystem::copy(root_ + "/p0", root_ + "/p1", std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(NETFRONT_E2E_SHOT_DIR);
    WriteSettings(root_ + "/p0", "Hana");
    WriteSettings(root_ + "/p1", "Jon");
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(root_); }
  // No opening movie, the keyboard for player 1, running on without focus, the player name.
  static void WriteSettings(const std::string& dir, const char* name) {
    std::string path = dir + "/Data/GameConfig.dat", file = ReadBytes(path);
    GameSettings s{};
    GameState st{};
    ASSERT_EQ(ParseGameConfig(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &s, &st), kGameConfigRead);
    s.OpeningMovie = 0;
    s.UseKeyboard[0] = 1;
    s.KeepRunning = 1;
    std::snprintf(st.PlayerName, sizeof st.PlayerName, "%s", name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << BuildGameConfig(s, st);
    ReleaseAddressRules(&st);
  }
  // The program of folder p<i> on display x inside namespace i.
  static pid_t Spawn(const XvfbSession& x, const NetNamespaces& ns, int i) {
    const std::string dir = root_ + "/p" + std::to_string(i);
    const pid_t test = getpid();
    pid_t pid = fork();
    if (pid == 0) {
      XvfbSession::DieWithTheTest(test);
      if (!ns.Enter(i)) _exit(125);
      setenv("DISPLAY", x.display().c_str(), 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      unsetenv("SDL_VIDEODRIVER");
      if (chdir(dir.c_str()) != 0) _exit(126);
      int err = open((dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err >= 0) dup2(err, 2);
      execl("./Vorn", "./Vorn", static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }
  static std::string root_;
};
std::string NetFrontPrograms::root_;

TEST_F(NetFrontPrograms, HostAndJoinerMeetInTheLobbyChatAndPartInNamespaces) {
  NetNamespaces ns(2);
  if (!ns.Ok()) GTEST_SKIP() << "network namespaces cannot be made here: " << ns.Failed();
  XvfbSession x0, x1;
  ASSERT_TRUE(x0.Start());
  ASSERT_TRUE(x1.Start());
  Program host(x0, "host"), joiner(x1, "joiner");
  ProcessGuard g0{-1}, g1{-1};
  g0.pid = host.pid = Spawn(x0, ns, 0);
  g1.pid = joiner.pid = Spawn(x1, ns, 1);
  ASSERT_TRUE(host.FindWindow());
  ASSERT_TRUE(joiner.FindWindow());
  const std::string stderr0 = root_ + "/p0/stderr.txt", stderr1 = root_ + "/p1/stderr.txt";

  for (Program* p : {&host, &joiner}) {
    p->Focus();
    ASSERT_TRUE(p->Until(ShowsPrompt, 90000, "prompt")) << ReadBytes(stderr0) << ReadBytes(stderr1);
    p->Key("z");
    ASSERT_TRUE(p->Until(ShowsTitleMenu, 30000, "title"));
  }
  Sleep(2500);
  // The network item is three to the right of the first.
  for (Program* p : {&host, &joiner}) {
    p->Key("Right", 3, 900);
    p->Step("01_title_network");
    p->Key("z", 1, 0);
  }
  for (Program* p : {&host, &joiner})
    ASSERT_TRUE(p->Until(ShowsEntry, 120000, "entry")) << ReadBytes(stderr0) << ReadBytes(stderr1);
  Sleep(800);

  // The host: hosting, then down to start (the name item lies between).
  host.Key("Left");
  host.Key("Down", 2);
  host.Step("02_entry_host");
  host.Key("z", 1, 0);
  ASSERT_TRUE(host.Until(ShowsLobby, 30000, "host_lobby")) << ReadBytes(stderr0);
  Sleep(600);
  host.Step("03_lobby_alone");

  // The joiner types the host's address: 010.077.000.001.
  joiner.Key("Down");
  // A digit is taken once per press: a pass with no key down must come between two.
  for (char d : std::string("010077000001")) joiner.Key(std::string(1, d).c_str(), 1, 700);
  joiner.Step("04_entry_address_typed");
  joiner.Key("Down", 3);
  joiner.Key("z", 1, 0);
  ASSERT_TRUE(joiner.Until(ShowsLobby, 30000, "joiner_lobby")) << ReadBytes(stderr1);
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return ShowsPlayerRow(host.Grab(), 1) && ShowsPlayerRow(joiner.Grab(), 1); },
                                   20000));
  host.Step("05_lobby_two");
  joiner.Step("05_lobby_two");

  // A chat line typed on the joiner shows on the host and back on the joiner.
  EXPECT_EQ(ChatInk(host.Grab()), 0);
  joiner.Type("hello host");
  joiner.Key("Return");
  EXPECT_TRUE(XvfbSession::WaitFor([&] { return ChatInk(host.Grab()) > 30 && ChatInk(joiner.Grab()) > 30; }, 20000));
  host.Step("06_chat");
  joiner.Step("06_chat");

  // The host leaves through the Esc dialog; the joiner is back on its title at once.
  host.Key("Escape", 1, 800);
  host.Step("07_host_exit_dialog");
  host.Key("z", 1, 0);
  EXPECT_TRUE(host.Until(ShowsTitleMenu, 30000, "host_title"));
  EXPECT_TRUE(joiner.Until(ShowsTitleMenu, 30000, "joiner_title"));
  Sleep(1500);
  host.Step("08_title_again");
  joiner.Step("08_title_again");

  // Esc on the title menu quits each.
  for (Program* p : {&host, &joiner}) {
    int status = XvfbSession::kTimedOut;
    for (int attempt = 0; attempt < 3 && status == XvfbSession::kTimedOut; ++attempt) {
      p->Focus();
      p->Key("Escape", 1, 0);
      status = XvfbSession::WaitExit(p->pid, 15000);
    }
    ASSERT_NE(status, XvfbSession::kTimedOut);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(ReadBytes(stderr0), "");
  EXPECT_EQ(ReadBytes(stderr1), "");
}

}  // namespace
