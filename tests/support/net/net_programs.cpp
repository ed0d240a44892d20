#include "../net_programs.h"

#include <fcntl.h>
#include <spawn.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "game/settings/settings.h"
#include "../net_namespaces.h"
#include "../xvfb_session.h"
#include "tools/sampledata/dataset/dataset.h"
#include "tools/sampledata/png_writer.h"

namespace fs = std::filesystem;

namespace {

// Repeats `probe` until true or the time is up: every 50 ms at first, then less and less
// often up to every 400 ms. Grabbing a window costs the test as much as a program's frame,
// and the long waits (loading, scene changes) need no quick answer.
bool Poll(const std::function<bool()>& probe, int timeoutMs) {
  const auto start = std::chrono::steady_clock::now(), end = start + std::chrono::milliseconds(timeoutMs);
  for (int pause = 50;; pause = std::min(400, pause * 5 / 4)) {
    if (probe()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
  }
}

const char kTitle[] = "Vorn -Quillmoot- ";
// Where the fallback puts program i: 127.77.k.(i + 1), as the namespaces use 10.77.0.(i + 1).
// k comes from this test's process, as the namespaces' names do: the programs bind the game's
// own port, and a second suite run beside this one starts the same programs.
std::string LoopbackAddress(int i) {
  return "127.77." + std::to_string(getpid() % 250 + 1) + "." + std::to_string(i + 1);
}
// The relay's address toward the host for joiner j, beside its listening address.
std::string OutwardAddress(const std::string& prefix, int joiner) { return prefix + std::to_string(100 + joiner); }

// A hard link where the file system allows it: the program is large under the sanitizers.
bool PlaceProgram(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::create_hard_link(from, to, ec);
  if (ec) fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  return !ec;
}

bool WriteSettings(const std::string& dir, const std::string& name,
                   const std::vector<std::array<uint8_t, 4>>* history, const NetPrograms::Options& o,
                   std::string* error) {
  std::string path = dir + "/Data/GameConfig.dat", file = ReadBytes(path);
  GameSettings s{};
  GameState st{};
  if (ParseGameConfig(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &s, &st) != kGameConfigRead) {
    *error = "the data set's settings file does not read";
    return false;
  }
  s.OpeningMovie = 0;
  s.UseKeyboard[0] = 1;
  s.KeepRunning = 1;
  s.Fps60 = o.fps60 ? 1 : 0;
  s.LoadReduction = o.loadReduction ? 1 : 0;
  // Every folder is a copy of the first, settings and all: an empty name is written too.
  std::snprintf(st.PlayerName, sizeof st.PlayerName, "%s", name.c_str());
  if (history)
    for (size_t i = 0; i < history->size() && i < 24; ++i)
      for (int k = 0; k < 4; ++k) st.AddressHistory[i][k] = (*history)[i][size_t(k)];
  std::ofstream(path, std::ios::binary | std::ios::trunc) << BuildGameConfig(s, st);
  ReleaseAddressRules(&st);
  return true;
}

}  // namespace

// ---- one program ---------------------------------------------------------------------------

const std::string& NetProgram::Display() const { return x_->display(); }

bool NetProgram::FindWindow(int timeoutMs) {
  return XvfbSession::WaitFor(
      [&] {
        std::istringstream in(x_->Run(std::string("xdotool search --name '^") + kTitle + "$'"));
        return bool(in >> windowId_);
      },
      timeoutMs);
}

WindowShot NetProgram::Grab() const {
  if (windowId_.empty()) return WindowShot{};
  std::lock_guard<std::mutex> hold(grabLock_);
  if (!link_) link_ = std::make_unique<WindowLink>(x_->display());
  return link_->Grab(Window(std::stoul(windowId_)));
}

void NetProgram::Shot(const std::string& step) const {
  WindowShot s = Grab();
  if (s.w)
    sampledata::WriteBytesToFile(shotDir_ + "/" + step + "_p" + std::to_string(index_) + ".png",
                                 sampledata::EncodePng(uint32_t(s.w), uint32_t(s.h), s.px.data()));
}

void NetProgram::Focus() const { x_->Run("xdotool windowfocus --sync " + windowId_); }

void NetProgram::Key(const std::string& key, int times, int gapMs, int holdMs) const {
  char hold[16];
  std::snprintf(hold, sizeof hold, "%.3f", holdMs / 1000.0);
  for (int i = 0; i < times; ++i) {
    x_->Run("xdotool keydown " + key + " sleep " + hold + " keyup " + key);
    std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
  }
}

void NetProgram::Type(const std::string& text) const { x_->Run("xdotool type --delay 120 '" + text + "'"); }

bool NetProgram::Press(const std::string& key, const std::function<bool(const WindowShot&)>& probe, int timeoutMs,
                       const std::string& what, int retryMs) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    Key(key, 1, 0);
    if (XvfbSession::WaitFor([&] { return probe(Grab()); }, retryMs)) return true;
  } while (std::chrono::steady_clock::now() < end);
  return Until(probe, 0, what);
}

bool NetProgram::Hold(const std::string& key, const std::function<bool(const WindowShot&)>& probe, int timeoutMs,
                      const std::string& what, int repressMs) const {
  // The server lets a key go when the client that pressed it leaves, so the client stays
  // while the key is to be held.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.push_back(*e);
  env.push_back("DISPLAY=" + x_->display());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string seconds = std::to_string(timeoutMs / 1000 + 2), down = "keydown", sleep = "sleep", name = key,
              program = "xdotool";
  char* argv[] = {program.data(), down.data(), name.data(), sleep.data(), seconds.data(), nullptr};
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool seen = false;
  do {
    // Spawned rather than forked: a fork copies the test's (sanitizer-sized) page tables.
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, envp.data()) != 0) break;
    const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
    seen = Poll([&] { return probe(Grab()); }, repressMs > 0 && repressMs < left ? repressMs : left);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    x_->Run("xdotool keyup " + key);
  } while (!seen && std::chrono::steady_clock::now() < end);
  return seen || Until(probe, 0, what);
}

bool NetProgram::Until(const std::function<bool(const WindowShot&)>& probe, int timeoutMs,
                       const std::string& what) const {
  if (Poll([&] { return probe(Grab()); }, timeoutMs)) return true;
  Shot("timeout_" + what);
  const std::string cmd = "gdb -p " + std::to_string(pid_) +
                          " -batch -ex 'thread apply all bt 25' 2>&1 | grep -v swrast > " + shotDir_ +
                          "/timeout_" + what + "_p" + std::to_string(index_) + "_stacks.txt";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "no stacks of program %d\n", index_);
  return false;
}

int NetProgram::WaitExit(int timeoutMs) {
  if (exited_) return 0;
  int status = XvfbSession::WaitExit(pid_, timeoutMs);
  if (status != XvfbSession::kTimedOut) exited_ = true;
  return status;
}

bool NetProgram::Running() { return !exited_ && WaitExit(0) == XvfbSession::kTimedOut; }

std::string NetProgram::Stderr() const { return ReadBytes(folder_ + "/stderr.txt"); }

// ---- the set -------------------------------------------------------------------------------

NetPrograms::NetPrograms(Options options) : options_(std::move(options)) {}

NetPrograms::~NetPrograms() {
  for (auto& p : programs_)
    if (p->pid_ > 0 && p->Running()) {
      kill(p->pid_, SIGKILL);
      waitpid(p->pid_, nullptr, 0);
    }
  relay_.reset();
  // Links first: a connection whose server has gone ends the process on its next call.
  for (auto& p : programs_) p->link_.reset();
  displays_.clear();
  namespaces_.reset();
  if (!root_.empty()) {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
}

std::string NetPrograms::AddressOf(int i) const {
  return namespaces_ ? NetNamespaces::Address(i) : LoopbackAddress(i);
}

std::string NetPrograms::HostAddressForJoiners() const {
  return options_.relay ? AddressOf(options_.count) : AddressOf(0);
}

std::array<uint8_t, 4> NetPrograms::Octets(const std::string& address) {
  std::array<uint8_t, 4> o{};
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (std::sscanf(address.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) == 4)
    o = {uint8_t(a), uint8_t(b), uint8_t(c), uint8_t(d)};
  return o;
}

std::string NetPrograms::AllStderr() const {
  std::string all;
  for (auto& p : programs_) {
    std::string e = p->Stderr();
    if (!e.empty()) all += "program " + std::to_string(p->index_) + ":\n" + e + "\n";
  }
  return all;
}

bool NetPrograms::Start(std::string* error, bool* skip) {
  if (skip) *skip = false;
  const int n = options_.count;
  if (!options_.loopback) {
    // One namespace more for the relay.
    namespaces_ = std::make_unique<NetNamespaces>(n + (options_.relay ? 1 : 0));
    if (!namespaces_->Ok()) {
      std::string why = namespaces_->Failed();
      namespaces_.reset();
      if (options_.loopbackLauncher.empty()) {
        if (skip) *skip = true;
        *error = "network namespaces cannot be made here: " + why;
        return false;
      }
    }
  }
  const bool loopback = !namespaces_;
  if (loopback && options_.loopbackLauncher.empty()) {
    *error = "the loopback fallback needs the launcher";
    return false;
  }

  char tmpl[] = "/tmp/vorn-net-programs-XXXXXX";
  if (!mkdtemp(tmpl)) {
    *error = "no temporary folder";
    return false;
  }
  root_ = tmpl;
  fs::create_directories(options_.shotDir);
  const std::string program = loopback ? options_.loopbackLauncher : options_.program;
  const std::string exe = loopback ? "vorn-loopback" : "Vorn";
  for (int i = 0; i < n; ++i) {
    auto p = std::make_unique<NetProgram>();
    p->index_ = i;
    p->folder_ = root_ + "/p" + std::to_string(i);
    p->shotDir_ = options_.shotDir;
    p->address_ = AddressOf(i);
    std::error_code ec;
    if (i == 0) {
      if (!sampledata::WriteDataSet(p->folder_, error)) return false;
    } else {
      fs::copy(root_ + "/p0", p->folder_, fs::copy_options::recursive, ec);
      fs::remove(p->folder_ + "/" + exe, ec);
    }
    if (!PlaceProgram(program, p->folder_ + "/" + exe)) {
      *error = "cannot place " + program;
      return false;
    }
    const std::string name = size_t(i) < options_.names.size() ? options_.names[size_t(i)] : "";
    std::vector<std::array<uint8_t, 4>> history;
    if (size_t(i) < options_.histories.size()) history = options_.histories[size_t(i)];
    const int hostEntry = size_t(i) < options_.hostInHistory.size() ? options_.hostInHistory[size_t(i)] : -1;
    if (hostEntry >= 0 && hostEntry < 24) {
      if (history.size() <= size_t(hostEntry)) history.resize(size_t(hostEntry) + 1);
      history[size_t(hostEntry)] = Octets(HostAddressForJoiners());
    }
    if (!WriteSettings(p->folder_, name, history.empty() ? nullptr : &history, options_, error)) return false;
    programs_.push_back(std::move(p));
  }

  if (options_.relay) {
    NetRelay::Options r;
    r.listen = AddressOf(n);
    r.host = AddressOf(0);
    r.port = 14500;
    r.seed = options_.relaySeed;
    r.dropRate = options_.relayDropRate;
    r.logTypes = options_.relayLogTypes;
    r.logBytes = options_.relayLogBytes;
    const std::string prefix = r.listen.substr(0, r.listen.rfind('.') + 1);
    for (int j = 1; j < n; ++j) r.lanes.push_back({AddressOf(j), OutwardAddress(prefix, j)});
    if (namespaces_) {
      r.netns = namespaces_->Name(n);
      for (const NetRelay::Lane& lane : r.lanes)
        if (!namespaces_->AddAddress(n, lane.outward)) {
          *error = "cannot add the relay's address " + lane.outward + ": " + namespaces_->Failed();
          return false;
        }
    }
    relay_ = std::make_unique<NetRelay>(r);
    std::string why;
    if (!relay_->Start(&why)) {
      *error = "relay: " + why;
      return false;
    }
  }

  for (int i = 0; i < n; ++i) {
    displays_.push_back(std::make_unique<XvfbSession>());
    if (!displays_.back()->Start()) {
      *error = "no virtual display for program " + std::to_string(i);
      return false;
    }
    programs_[size_t(i)]->x_ = displays_.back().get();
    // A key held while the program is slow to see its release must not come again as a
    // second press (the entry screen would type a digit twice).
    if (Display* d = XOpenDisplay(displays_.back()->display().c_str())) {
      XAutoRepeatOff(d);
      XCloseDisplay(d);
    }
  }

  const pid_t test = getpid();
  for (int i = 0; i < n; ++i) {
    NetProgram& p = *programs_[size_t(i)];
    pid_t pid = fork();
    if (pid == 0) {
      XvfbSession::DieWithTheTest(test);
      if (namespaces_ && !namespaces_->Enter(i)) _exit(125);
      setenv("DISPLAY", p.x_->display().c_str(), 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      // Several programs share a few cores: the software renderer's worker threads only add
      // hand-overs between them.
      setenv("LP_NUM_THREADS", "0", 0);
      unsetenv("SDL_VIDEODRIVER");
      if (chdir(p.folder_.c_str()) != 0) _exit(126);
      int err = open((p.folder_ + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err >= 0) dup2(err, 2);
      const std::string path = "./" + exe;
      if (loopback)
        execl(path.c_str(), path.c_str(), p.address_.c_str(), static_cast<char*>(nullptr));
      else
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid < 0) {
      *error = "fork failed";
      return false;
    }
    p.pid_ = pid;
  }
  return true;
}
