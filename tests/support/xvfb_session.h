// A private virtual display for tests that need a real X server, and small helpers to run
// programs on it. Every wait is bounded; the destructor ends the server.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

class XvfbSession {
 public:
  // In a child just forked: it is killed when the test ends, however the test ends. A test
  // that times out or crashes runs no destructor, and a program left running keeps its
  // single-instance claim on its display number, which the next X server to come up hands
  // out again: that test's program would find the claim taken and end at once.
  static void DieWithTheTest(pid_t test) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != test) _exit(125);
  }

  XvfbSession() = default;
  XvfbSession(const XvfbSession&) = delete;
  XvfbSession& operator=(const XvfbSession&) = delete;
  ~XvfbSession() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      if (WaitExit(pid_, 5000) == kTimedOut) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
    }
  }

  // Starts Xvfb on a free display number; false when it does not come up within 60 s (15 s
  // ran out beside two sanitized suites sharing two cores).
  bool Start(const char* screen = "1024x768x24") {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t test = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      DieWithTheTest(test);
      close(fds[0]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) return false;
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 60000) > 0) {
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (number.empty()) return false;
    display_ = ":" + number;
    return true;
  }

  const std::string& display() const { return display_; }

  // Runs a shell command on this display and returns its standard output.
  std::string Run(const std::string& command) const {
    std::string out;
    FILE* f = popen(("DISPLAY=" + display_ + " " + command + " 2>/dev/null").c_str(), "r");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
    return out;
  }

  // Starts a program on this display (in folder `cwd` when given); its pid, or -1.
  pid_t Spawn(const std::string& program, const std::string& cwd = "",
              const std::string& stderrFile = "/dev/null") const {
    const pid_t test = getpid();
    pid_t pid = fork();
    if (pid == 0) {
      DieWithTheTest(test);
      setenv("DISPLAY", display_.c_str(), 1);
      unsetenv("SDL_VIDEODRIVER");
      if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
      int err = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err >= 0) dup2(err, 2);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }

  // The id of the first window named exactly `name` on this display, waited for up to
  // `timeoutMs`; empty when none came.
  std::string FindWindow(const std::string& name, int timeoutMs) const {
    std::string id;
    if (!WaitFor(
            [&] {
              std::istringstream in(Run("xdotool search --name '^" + name + "$'"));
              return bool(in >> id);
            },
            timeoutMs))
      return "";
    return id;
  }

  // The screen-driving tests' waits were set from quiet runs; a sanitized program beside a
  // second suite on the same two cores ran several times slower, so their bounds are
  // stretched by this much (a passing run is not slowed by it).
  static constexpr int kLoadedMachineFactor = 4;

  static constexpr int kTimedOut = -1000;
  // The raw wait status of the process, or kTimedOut (the process then still runs).
  static int WaitExit(pid_t pid, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      int status = 0;
      pid_t r = waitpid(pid, &status, WNOHANG);
      if (r == pid) return status;
      if (r < 0) return kTimedOut;
      if (std::chrono::steady_clock::now() > end) return kTimedOut;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // Repeats `probe` every 50 ms until it returns true or the time is up.
  template <class F>
  static bool WaitFor(F probe, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!probe()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Ends a program a test started if the test fails before the program ends by itself.
struct ProcessGuard {
  pid_t pid = -1;
  ~ProcessGuard() {
    if (pid > 0 && XvfbSession::WaitExit(pid, 0) == XvfbSession::kTimedOut) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

// The whole of a file, such as what a program wrote to its standard error; empty when missing.
inline std::string ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}
