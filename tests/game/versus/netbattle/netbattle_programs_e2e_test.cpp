// Four real programs of the game in a network battle, each on a virtual display and in a
// network namespace of its own, the three joiners through the relay, which drops a seeded
// tenth of the datagrams. Driven by key presses: the host opens its lobby and the joiners
// pick its address from their history; selection, rules (the shortest time rule, 100 s),
// loading, intro and the battle with keys held, while joiner 1 floods the host with macros
// and chat lines from the rules screen into the battle; one joiner is stopped for 10 s
// meanwhile (the others keep drawing, it draws again soon after); result, rematch, loading,
// intro, battle, the host's abort, and everyone back in the lobby. Then a second start in
// which the relay keeps one joiner's loaded message from the host and the joiner is killed:
// the host must let the others go soon after, and the three play on. In that battle the host
// knocks out one joiner, whose lock-on then turns its watch to the other joiner; the other is
// killed, the host's fighter is the last standing and wins on both screens left, and the host
// is killed in its result.
//
// What the host announces, its snapshots and status records and the joiners' loaded messages
// and inputs are read at the relay; the screens tell what each program shows. The snapshot
// traffic of the first battle is checked per joiner against the cadence and printed (bytes
// per second, the host's frames per second, the drops).
//
// Most of its time is the battle's 100 s and its result, four programs starting on the
// sample data set and reaching the lobby, and the selection and rules driven by key presses,
// twice; each step's time goes to the standard error. A screenshot of each step is kept in
// the build folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game/versus/net_messages.h"
#include "game/versus/versus_layout.h"
#include "support/net_program_steps.h"
#include "support/net_programs.h"
#include "support/xvfb_session.h"
#include "tools/sampledata/png_writer.h"

using namespace netsteps;
using Clock = std::chrono::steady_clock;
namespace vl = versus_layout;

namespace {

constexpr int kJoiners = 3;
constexpr size_t kRoomBytes = 228;
constexpr size_t kTimeRuleAt = 219;  // in the room message

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Where the run's time goes: each step's time since the last, on the standard error.
class Laps;
Laps* g_Laps = nullptr;
class Laps {
 public:
  Laps() { g_Laps = this; }
  ~Laps() { g_Laps = nullptr; }
  void operator()(const char* step) {
    const Clock::time_point now = Clock::now();
    std::fprintf(stderr, "%6.1f s  %5.1f s  %s\n", Seconds(now - start_), Seconds(now - last_), step);
    last_ = now;
  }

 private:
  Clock::time_point start_ = Clock::now(), last_ = start_;
};
void Lap(const char* step) {
  if (g_Laps) (*g_Laps)(step);
}

uint32_t FrameNumber(const NetRelay::Logged& e) {
  const auto* b = reinterpret_cast<const uint8_t*>(e.head.data());
  return e.head.size() < 4 ? 0 : uint32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24);
}

// The intro's ready banner; the battle view's HUD panel.
bool ShowsReady(const Shot& s) { return CountNear(s, 112, 176, 528, 304, 0xFFC04020) > 5000; }
bool ShowsHud(const Shot& s) { return CountNear(s, 0, 300, 320, 480, 0xFF304050, 12) > 2000; }
// Win, lose or draw, which covers the middle of the screen from 4 s into the result to 6.34 s:
// its colour across the middle and along two strips above and below the word, inside all three.
// Which of the three (0 win, 1 lose, 2 draw), or -1 for none.
int ResultBannerKind(const Shot& s) {
  const uint32_t colours[3] = {0xFFE0C020u, 0xFF2040C0u, 0xFF808080u};
  for (int k = 0; k < 3; ++k) {
    const uint32_t c = colours[k];
    if (CountNear(s, 170, 180, 470, 300, c, 16) > 15000 && CountNear(s, 180, 188, 460, 194, c, 16) > 1500 &&
        CountNear(s, 180, 286, 460, 292, c, 16) > 1500)
      return k;
  }
  return -1;
}
bool ShowsResultBanner(const Shot& s) { return ResultBannerKind(s) >= 0; }
// The error panel: white text around the middle of a screen otherwise black at its corners.
bool ShowsErrorPanel(const Shot& s) {
  return CountNear(s, 100, 180, 540, 300, 0xFFFFFFFF, 40) > 100 && CountNear(s, 0, 0, 40, 40, 0xFF000000, 8) == 1600 &&
         CountNear(s, 600, 440, 640, 480, 0xFF000000, 8) == 1600;
}

// The rules screen's stage box.
bool ShowsRules(const Shot& s) { return CountNear(s, 320, 80, 570, 150, 0xFF708040, 16) > 5000; }
bool ShowsLoading(const Shot& s) { return window_pixels::ShowsLoadingCaption(s); }

// What the relay has seen of a four-program battle: its logs, copied as they grow.
class Watch {
 public:
  explicit Watch(NetRelay& relay) : relay_(relay) {}

  // Lane `lane`'s log toward the joiner (or the host), up to now.
  const std::vector<NetRelay::Logged>& Log(int lane, bool toHost) const {
    std::vector<NetRelay::Logged>& log = logs_[size_t(lane)][toHost ? 1 : 0];
    std::vector<NetRelay::Logged> more = relay_.Log(lane, toHost, log.size());
    log.insert(log.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    return log;
  }
  // The host's announcements (kind, value) to joiner lane `lane`, with when they passed.
  struct Step {
    int kind, value;
    Clock::time_point at;
  };
  std::vector<Step> Announced(int lane) const {
    std::vector<Step> out;
    for (const NetRelay::Logged& e : Log(lane, false))
      if (e.type == kNetMsgSceneState && e.head.size() >= 2) out.push_back({e.head[0], e.head[1], e.at});
    return out;
  }
  // How often (kind, value) went to lane `lane`.
  int Times(int lane, int kind, int value) const {
    int n = 0;
    for (const Step& s : Announced(lane)) n += s.kind == kind && s.value == value;
    return n;
  }
  // Until every lane in `lanes` has had (kind, value) `times` times.
  bool Until(int kind, int value, int times, int timeoutMs, std::vector<int> lanes = {0, 1, 2}) const {
    return XvfbSession::WaitFor(
        [&] {
          for (int lane : lanes)
            if (Times(lane, kind, value) < times) return false;
          return true;
        },
        timeoutMs);
  }
  // When lane `lane` had (kind, value) for the `nth` time (1 = the first).
  Clock::time_point When(int lane, int kind, int value, int nth) const {
    for (const Step& s : Announced(lane))
      if (s.kind == kind && s.value == value && --nth == 0) return s.at;
    return {};
  }
  // The last room the host sent to lane 0; empty when none.
  std::string LastRoom() const {
    std::string room;
    for (const NetRelay::Logged& e : Log(0, false))
      if (e.type == kNetMsgRoom && e.head.size() == kRoomBytes) room = e.head;
    return room;
  }
  size_t Rooms() const {
    size_t n = 0;
    for (const NetRelay::Logged& e : Log(0, false)) n += e.type == kNetMsgRoom;
    return n;
  }
  int Frames(int lane, bool toHost, int type) const {
    NetRelay::LaneCounts c = relay_.Counts(lane);
    const NetRelay::TypeCount& t = (toHost ? c.toHost : c.toJoiner).types[type];
    return int(t.tcpFrames + t.udpFrames);
  }

 private:
  NetRelay& relay_;
  mutable std::vector<NetRelay::Logged> logs_[3][2];
};

// Frames as a joining program would send them, header and payload.
std::string Frame(const NetMessage& m) {
  uint8_t payload[1024];
  const int n = EncodeNetMessage(m, payload);
  if (n < 0) return {};
  std::string f;
  f += char(n & 0xFF);
  f += char(n >> 8);
  f += char(m.Type & 0xFF);
  f += char(m.Type >> 8);
  f.append(reinterpret_cast<const char*>(payload), size_t(n));
  return f;
}
// One burst of a joiner's flood: macros and chat lines under every joining slot's number (the
// host takes only those of the sender's own slot).
std::string FloodBurst() {
  std::string burst;
  for (int k = 0; k < 40; ++k)
    for (uint8_t slot = 1; slot < 4; ++slot) {
      NetMessage m;
      m.Type = kNetMsgChatMacro;
      m.ChatMacro.Slot = slot;
      std::snprintf(m.ChatMacro.Text, sizeof m.ChatMacro.Text, "flood %d", k);
      burst += Frame(m);
      if (k % 4 == 0) {
        NetMessage c;
        c.Type = kNetMsgChat;
        c.Chat.Slot = slot;
        std::snprintf(c.Chat.Text, sizeof c.Chat.Text, "flood line %d", k);
        burst += Frame(c);
      }
    }
  return burst;
}

// Key held down on a program's display until KeyUp.
void KeyDown(const NetProgram& p, const std::string& key) {
  std::system(("DISPLAY=" + p.Display() + " xdotool keydown " + key + " >/dev/null 2>&1").c_str());
}
void KeyUp(const NetProgram& p, const std::string& key) {
  std::system(("DISPLAY=" + p.Display() + " xdotool keyup " + key + " >/dev/null 2>&1").c_str());
}

// Everyone presses decide on the selection (colour 0, ready), the joiners first, each until
// its slot went out (the host's all-ready is what the host's own press leads to).
bool AllReady(NetPrograms& set, const Watch& watch) {
  const int allReady = watch.Times(0, 1, 2);
  const int lanes = set.Count() - 1;
  std::vector<int> joiners;
  for (int j = 1; j <= lanes; ++j) joiners.push_back(j);
  const bool ready = Together(set, joiners, [&](NetProgram& p) {
    const int lane = p.Index() - 1, before = watch.Frames(lane, true, kNetMsgSlotSelect);
    for (int press = 0; press < 8; ++press) {
      p.Key("z", 1, 0);
      if (XvfbSession::WaitFor([&] { return watch.Frames(lane, true, kNetMsgSlotSelect) > before; }, 2500))
        return true;
    }
    return p.Until([](const Shot&) { return false; }, 0, "ready");
  });
  if (!ready) return false;
  std::vector<int> all;
  for (int lane = 0; lane < lanes; ++lane) all.push_back(lane);
  for (int press = 0; press < 8; ++press) {
    set[0].Key("z", 1, 0);
    if (watch.Until(1, 2, allReady + 1, 2500, all)) return true;
  }
  return set[0].Until([](const Shot&) { return false; }, 0, "all_ready");
}

// The rules screen's cursor, by its lit label: a label is drawn white under the cursor and
// grey elsewhere, so the cursor's label is the one much brighter than it is grey. The stage's
// grey is learnt once the cursor has left it (the screen opens with the cursor there).
class RulesCursor {
 public:
  // Once the screen has faded in: two grabs alike (the selection's screen stands still too,
  // so the rules screen is waited for first).
  explicit RulesCursor(const NetProgram& host) : host_(host) {
    host_.Until(ShowsRules, 30000, "rules");
    Shot s = host_.Grab();
    for (int tries = 0; tries < 40; ++tries) {
      Sleep(300);
      Shot again = host_.Grab();
      const bool still = Different(s, again) < 100;
      s = again;
      if (still) break;
    }
    for (int i = 1; i < vl::kRulesItemCount; ++i) grey_[i] = Ink(s, i);
  }
  int Read(const Shot& s) const {
    int best = 0;
    double ratio = 1.3;
    for (int i = 0; i < vl::kRulesItemCount; ++i)
      if (grey_[i] > 0 && Ink(s, i) / grey_[i] > ratio) {
        ratio = Ink(s, i) / grey_[i];
        best = i;
      }
    return best;
  }
  // Down (or up) until the cursor is on `target`: each press held until the cursor moved (a
  // missed one is pressed again), then let go for a pass or two.
  bool MoveTo(int target, bool down = true) {
    for (int press = 0; press < 30; ++press) {
      const Shot s = host_.Grab();
      const int at = Read(s);
      if (at == target) return true;
      host_.Hold(down ? "Down" : "Up", [&](const Shot& now) { return Read(now) != at; }, 6000, "rules_cursor", 1500);
      Sleep(150);
      if (at == 0 && grey_[0] == 0 && Read(host_.Grab()) != 0) grey_[0] = Ink(host_.Grab(), 0);
    }
    return host_.Until([](const Shot&) { return false; }, 0, "rules_cursor");
  }

 private:
  static double Ink(const Shot& s, int item) {
    const vl::RulesItem& it = vl::kRulesItems[item];
    const int l = it.labelAt.x * 5 / 8, t = it.labelAt.y * 5 / 8;
    const int r = l + (it.label.right - it.label.left) * 5 / 8, b = t + (it.label.bottom - it.label.top) * 5 / 8;
    double sum = 0;
    for (int y = t; y < b && y < s.h; ++y)
      for (int x = l; x < r && x < s.w; ++x) {
        const uint32_t c = s.At(x, y);
        sum += Channel(c, 16) + Channel(c, 8) + Channel(c, 0);
      }
    return 1 + sum / double((r - l) * (b - t));
  }
  const NetProgram& host_;
  double grey_[vl::kRulesItemCount] = {};
};

// The host on the rules screen (its cursor on the stage): the time rule down to 100 s, each
// step seen in the room it sends, then start.
bool HostSetsTheShortestTimeAndStarts(NetProgram& host, const Watch& watch) {
  RulesCursor cursor(host);
  Lap("  rules screen at rest");
  if (!cursor.MoveTo(5)) return false;
  Lap("  cursor on the time rule");
  // Each step held until its room went out; a second press at the shortest does nothing.
  for (int press = 0; press < 12; ++press) {
    const std::string room = watch.LastRoom();
    if (!room.empty() && room[kTimeRuleAt] == 0) break;
    const size_t rooms = watch.Rooms();
    host.Hold("Left", [&](const Shot&) { return watch.Rooms() > rooms; }, 6000, "time_rule", 1500);
    Sleep(150);
  }
  if (watch.LastRoom().empty() || watch.LastRoom()[kTimeRuleAt] != 0) return false;
  Lap("  shortest time");
  if (!cursor.MoveTo(10)) return false;
  Lap("  cursor on start");
  const int starts = watch.Times(0, 1, 6);
  for (int press = 0; press < 6; ++press) {
    host.Key("z", 1, 0);
    if (watch.Until(1, 6, starts + 1, 3000)) return true;
  }
  return false;
}

// The snapshot traffic of one joiner lane from one time until before another, against the cadence.
struct Traffic {
  uint32_t first = 0, last = 0;
  int tcp = 0, udp = 0, bad = 0, timed = 0;
  std::vector<int> timedSeconds;  // the round's seconds left in each timed one
  int expected = 0, seen = 0;  // frame numbers the cadence sends, and those of them seen
  uint64_t bytes = 0, deliveredBytes = 0;
  double seconds = 0;
};
Traffic SnapshotTraffic(const Watch& watch, int lane, Clock::time_point from, Clock::time_point to) {
  Traffic t;
  std::set<uint32_t> numbers;
  Clock::time_point firstAt{}, lastAt{};
  for (const NetRelay::Logged& e : watch.Log(lane, false)) {
    if ((e.type != kNetMsgSnapshot && e.type != kNetMsgSnapshotTimed) || e.at < from || e.at >= to) continue;
    const uint32_t n = FrameNumber(e);
    const bool tcpFrame = n % 30 == 0, skipped = !tcpFrame && n % 8 == 0;
    const uint32_t size = e.type == kNetMsgSnapshot ? 148 : 154;
    if (skipped || tcpFrame == e.udp || e.bytes != size) ++t.bad;
    (e.udp ? t.udp : t.tcp) += 1;
    if (e.type == kNetMsgSnapshotTimed && e.head.size() >= 148) {
      ++t.timed;
      t.timedSeconds.push_back(int16_t(uint8_t(e.head[146]) | uint8_t(e.head[147]) << 8));
    }
    t.bytes += e.bytes;
    if (!e.dropped) t.deliveredBytes += e.bytes;
    if (numbers.empty()) firstAt = e.at;
    lastAt = e.at;
    numbers.insert(n);
  }
  if (numbers.empty()) return t;
  t.first = *numbers.begin();
  t.last = *numbers.rbegin();
  for (uint32_t n = t.first; n <= t.last; ++n)
    if (n % 30 == 0 || n % 8 != 0) {
      ++t.expected;
      t.seen += numbers.count(n) != 0;
    }
  t.seconds = Seconds(lastAt - firstAt);
  return t;
}

// When the host's result began on lane `lane` after `after`: the first of 30 snapshots in a
// row that are all timed (the battle times one in ten seconds, the result every one).
Clock::time_point ResultStart(const Watch& watch, int lane, Clock::time_point after) {
  int run = 0;
  Clock::time_point first{};
  for (const NetRelay::Logged& e : watch.Log(lane, false)) {
    if (e.at < after || (e.type != kNetMsgSnapshot && e.type != kNetMsgSnapshotTimed)) continue;
    if (e.type == kNetMsgSnapshot) {
      run = 0;
      continue;
    }
    if (run++ == 0) first = e.at;
    if (run == 30) return first;
  }
  return {};
}

// The round's seconds left in the last timed snapshot to lane `lane` after `after`; 1000 when none.
int LastTimedSeconds(const Watch& watch, int lane, Clock::time_point after) {
  int left = 1000;
  for (const NetRelay::Logged& e : watch.Log(lane, false))
    if (e.at >= after && e.type == kNetMsgSnapshotTimed && e.head.size() >= 148)
      left = int16_t(uint8_t(e.head[146]) | uint8_t(e.head[147]) << 8);
  return left;
}

// Whether a program's main thread sits in the short sleeps of a wait loop (as the loading's
// wait for the others does) rather than working: most of a dozen looks at its system call.
bool MainThreadWaits(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/syscall";
  int sleeping = 0;
  for (int look = 0; look < 12; ++look) {
    if (FILE* f = std::fopen(path.c_str(), "r")) {
      int call = -1;
      if (std::fscanf(f, "%d", &call) == 1) sleeping += call == SYS_nanosleep || call == SYS_clock_nanosleep;
      std::fclose(f);
    }
    Sleep(40);
  }
  return sleeping >= 10;
}

// When joiner lane `lane` last sent an input.
Clock::time_point LastInput(const Watch& watch, int lane) {
  Clock::time_point last{};
  for (const NetRelay::Logged& e : watch.Log(lane, true))
    if (e.type == kNetMsgInput) last = e.at;
  return last;
}

// The slot joiner lane `lane` plays, as its inputs name it; -1 before any.
int SlotOfLane(const Watch& watch, int lane) {
  int slot = -1;
  for (const NetRelay::Logged& e : watch.Log(lane, true))
    if (e.type == kNetMsgInput && e.head.size() >= 5) slot = uint8_t(e.head[4]);
  return slot;
}

// A fighter's record in the last snapshot to lane `lane`: its byte at `at` (of 28).
constexpr size_t kSnapshotCharas = 4 + 28;  // after the frame number and the camera
int SnapshotCharaByte(const Watch& watch, int lane, int slot, size_t at) {
  int b = -1;
  for (const NetRelay::Logged& e : watch.Log(lane, false))
    if ((e.type == kNetMsgSnapshot || e.type == kNetMsgSnapshotTimed) && e.head.size() >= kSnapshotCharas + 112)
      b = uint8_t(e.head[kSnapshotCharas + 28 * size_t(slot) + at]);
  return b;
}
// The slot the host's fighter is locked on and the one it stands near (15 for none).
int HostTarget(const Watch& watch, int lane) { return SnapshotCharaByte(watch, lane, 0, 20) & 0x0F; }
int HostNear(const Watch& watch, int lane) {
  const int b = SnapshotCharaByte(watch, lane, 0, 20);
  return b < 0 || (b >> 4) == 15 ? 15 : (b >> 4) - 1;
}

// A fighter's life (x 10) in the last status record to lane `lane`; the full 10000 before any.
int LifeOf(const Watch& watch, int lane, int slot) {
  int life = 10000;
  for (const NetRelay::Logged& e : watch.Log(lane, false))
    if (e.type == kNetMsgCharaStatus && e.head.size() >= 20 && uint8_t(e.head[0]) == slot)
      life = int16_t(uint8_t(e.head[2]) | uint8_t(e.head[3]) << 8);
  return life;
}

// Snapshots of one frame number, sent since `since`, that went to both lanes with the same camera.
int SameCameraFrames(const Watch& watch, int lane, int otherLane, Clock::time_point since) {
  auto snapshot = [since](const NetRelay::Logged& e) {
    return (e.type == kNetMsgSnapshot || e.type == kNetMsgSnapshotTimed) && e.at >= since &&
           e.head.size() >= kSnapshotCharas;
  };
  std::map<uint32_t, std::string> cameras;
  for (const NetRelay::Logged& e : watch.Log(otherLane, false))
    if (snapshot(e)) cameras[FrameNumber(e)] = e.head.substr(4, 28);
  int same = 0;
  for (const NetRelay::Logged& e : watch.Log(lane, false))
    if (snapshot(e)) {
      const auto it = cameras.find(FrameNumber(e));
      same += it != cameras.end() && it->second == e.head.substr(4, 28);
    }
  return same;
}

// The host's fighter locks on to slot `slot` and fights it until it is out: up held walks
// it toward its target, and the attack is tapped whenever the target is near (a tap from
// afar would stop the walk). False after 70 s.
bool HostKnocksOut(NetProgram& host, const Watch& watch, int lane, int slot) {
  // Each press held until the lock moved (a loaded machine's passes are long).
  for (int press = 0; press < 6 && HostTarget(watch, lane) != slot; ++press) {
    const int before = HostTarget(watch, lane);
    KeyDown(host, "d");
    XvfbSession::WaitFor([&] { return HostTarget(watch, lane) != before; }, 3000);
    KeyUp(host, "d");
    Sleep(300);
  }
  if (HostTarget(watch, lane) != slot) return host.Until([](const Shot&) { return false; }, 0, "lock_on");
  KeyDown(host, "Up");
  const Clock::time_point until = Clock::now() + std::chrono::seconds(70);
  while (LifeOf(watch, lane, slot) > 0 && Clock::now() < until) {
    if (HostNear(watch, lane) == slot)
      host.Key("a", 1, 60, 100);
    else
      Sleep(80);
  }
  KeyUp(host, "Up");
  return LifeOf(watch, lane, slot) <= 0 || host.Until([](const Shot&) { return false; }, 0, "knock_out");
}

NetPrograms::Options FourPrograms() {
  NetPrograms::Options o;
  o.count = 1 + kJoiners;
  o.program = VORN_EXE;
  o.shotDir = std::string(NETBATTLE_E2E_SHOT_DIR);
  o.relay = true;
  o.relaySeed = 51;
  o.relayDropRate = 0.1;
  o.relayLogTypes = {kNetMsgRoom,  kNetMsgLoaded, kNetMsgSceneState, kNetMsgSnapshot, kNetMsgSnapshotTimed,
                     kNetMsgInput, kNetMsgLeave,  kNetMsgCharaStatus};
  o.relayLogBytes = kRoomBytes;
  o.names = {"Hana", "Jon", "Kit", "Lee"};
  o.hostInHistory = {-1, 0, 0, 0};
  return o;
}

// Screenshots are written on a thread of their own: encoding is slow in the sanitizer build,
// and a step's screen must not hold up the wait for the next (the intro's banner is brief).
// Steps that watch several programs at once keep their screens from their own threads.
class ShotWriter {
 public:
  ~ShotWriter() {
    std::lock_guard<std::mutex> hold(lock_);
    for (std::thread& t : threads_) t.join();
  }
  void Keep(const NetProgram& p, Shot s, const std::string& step) {
    if (!s.w) return;
    const std::string path = std::string(NETBATTLE_E2E_SHOT_DIR) + "/" + step + "_p" + std::to_string(p.Index()) + ".png";
    std::lock_guard<std::mutex> hold(lock_);
    threads_.emplace_back([path, s = std::move(s)] {
      sampledata::WriteBytesToFile(path, sampledata::EncodePng(uint32_t(s.w), uint32_t(s.h), s.px.data()));
    });
  }

 private:
  std::mutex lock_;
  std::vector<std::thread> threads_;
};
ShotWriter* g_Shots = nullptr;

void Keep(const NetProgram& p, const Shot& s, const std::string& step) {
  if (g_Shots) g_Shots->Keep(p, s, step);
}

// Every program's screen at once (grabs first: encoding is slow in the sanitizer build).
void ShotAll(NetPrograms& set, const std::string& step) {
  std::vector<Shot> shots;
  for (int i = 0; i < set.Count(); ++i) shots.push_back(set[i].Running() ? set[i].Grab() : Shot{});
  for (int i = 0; i < set.Count(); ++i) Keep(set[i], shots[size_t(i)], step);
}

// Until each of `which` shows what `probe` looks for; the screen it matched on is kept as `step`.
// With `at`, when each matched.
bool AllShow(NetPrograms& set, const std::vector<int>& which, bool (*probe)(const Shot&), int timeoutMs,
             const std::string& step, std::vector<Clock::time_point>* at = nullptr) {
  std::vector<Shot> seen(size_t(set.Count()));
  if (at) at->assign(size_t(set.Count()), Clock::time_point{});
  const bool all = Together(set, which, [&](NetProgram& p) {
    const bool ok = XvfbSession::WaitFor(
        [&] {
          Shot s = p.Grab();
          if (!probe(s)) return false;
          seen[size_t(p.Index())] = std::move(s);
          if (at) (*at)[size_t(p.Index())] = Clock::now();
          return true;
        },
        timeoutMs);
    return ok || p.Until(probe, 0, step);
  });
  for (int i : which) Keep(set[i], seen[size_t(i)], step);
  return all;
}

// The host presses `keys` (in turn, `gapMs` apart) until it announces (kind, value) once more
// than it had; false, with its screen kept, after `tries` rounds.
bool HostUntilAnnounced(NetProgram& host, const Watch& watch, const std::vector<std::string>& keys, int kind,
                        int value, int tries, int gapMs, const std::string& what) {
  const int before = watch.Times(0, kind, value);
  for (int round = 0; round < tries; ++round) {
    for (const std::string& key : keys) {
      if (watch.Times(0, kind, value) > before) break;
      host.Key(key, 1, gapMs);
    }
    if (watch.Until(kind, value, before + 1, 2500)) return true;
  }
  return host.Until([](const Shot&) { return false; }, 0, what);
}

// Lobby to the battle's first frames: selection, everyone ready, the shortest time, start,
// loading and intro. The host announces each step; each joiner's loaded message passes (or is
// kept at the relay, for a lane held toward the host).
bool LobbyToSelection(NetPrograms& set, const Watch& watch, const std::function<void()>& beforeStart = {},
                      bool shots = true) {
  if (!HostUntilAnnounced(set[0], watch, {"Down", "z"}, 1, 2, 6, 300, "to_select")) return false;
  Lap("  to the selection");
  // A joiner's fade can end before the host's: its player confirms while the host still
  // fades, and the host keeps that choice.
  if (shots) ShotAll(set, "02_select");
  if (!AllReady(set, watch)) return false;
  Lap("  all ready");
  if (!set[0].Until(ShowsRules, 30000, "rules")) return false;
  Lap("  rules shown");
  if (shots) ShotAll(set, "03_rules");
  if (beforeStart) beforeStart();
  return HostSetsTheShortestTimeAndStarts(set[0], watch);
}

TEST(NetBattlePrograms, FourProgramsPlayThroughALossyRelayRematchAbortAndLetALostJoinerGo) {
  ShotWriter shots;
  g_Shots = &shots;
  Laps laps;
  NetPrograms set(FourPrograms());
  std::string error;
  bool skip = false;
  ASSERT_TRUE(set.Start(&error, &skip) || skip) << error;
  if (skip) GTEST_SKIP() << error;
  laps("programs started");
  NetRelay& relay = *set.Relay();
  Watch watch(relay);
  NetProgram& host = set[0];
  const auto started = Clock::now();

  // Lobby: the host opens it, the three pick its address from their history.
  ASSERT_TRUE(Together(set, {0, 1, 2, 3}, ToEntry)) << set.AllStderr();
  laps("four on the entry screen");
  ASSERT_TRUE(HostOpensLobby(host)) << set.AllStderr();
  ASSERT_TRUE(Together(set, {1, 2, 3}, [](NetProgram& p) {
    return PickAndJoin(p, 0) && p.Until(ShowsLobby, 120000, "joiner_lobby");
  })) << set.AllStderr();
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return ShowsPlayerRow(host.Grab(), 3); }, 30000));
  ShotAll(set, "01_lobby");
  laps("four in the lobby");

  // Joiner 1 floods the host with macros and chat lines, far past what the host relays, from
  // the rules screen on until everyone is in the battle: the other joiners must still get
  // every step of the start and the intro.
  std::atomic<bool> flooding{false}, floodOver{false};
  Clock::time_point floodFrom{}, floodTo{};
  const std::string burst = FloodBurst();
  std::thread flooder([&] {
    while (!floodOver.load()) {
      if (flooding.load()) relay.InjectToHost(0, burst);
      Sleep(100);
    }
  });
  struct FloodEnd {
    std::atomic<bool>& over;
    std::thread& t;
    ~FloodEnd() {
      over = true;
      t.join();
    }
  } floodEnd{floodOver, flooder};
  ASSERT_TRUE(LobbyToSelection(set, watch, [&] {
    floodFrom = Clock::now();
    flooding = true;
  })) << set.AllStderr();
  laps("selection and rules");
  ASSERT_EQ(watch.LastRoom()[kTimeRuleAt], 0);

  // Loading: each joiner tells it has loaded, the host lets them go; the intro; the battle.
  ASSERT_TRUE(AllShow(set, {0, 1, 2, 3}, ShowsLoading, 30000, "04_loading")) << set.AllStderr();
  laps("loading shown");
  ASSERT_TRUE(AllShow(set, {0, 1, 2, 3}, ShowsReady, 180000, "05_intro")) << set.AllStderr();
  laps("intro's ready banner");
  for (int lane = 0; lane < kJoiners; ++lane) EXPECT_EQ(watch.Frames(lane, true, kNetMsgLoaded), 1) << lane;
  ASSERT_TRUE(watch.Until(0, 5, 1, 60000)) << set.AllStderr();
  const Clock::time_point battle1 = watch.When(0, 0, 5, 1);
  // Every step of the intro announced to every joiner, in order, after the loading's release.
  for (int lane = 0; lane < kJoiners; ++lane) {
    std::vector<std::pair<int, int>> steps;
    for (const Watch::Step& st : watch.Announced(lane))
      if (st.at >= watch.When(lane, 1, 6, 1) && st.at <= watch.When(lane, 0, 5, 1)) steps.push_back({st.kind, st.value});
    const std::vector<std::pair<int, int>> want = {{1, 6}, {1, 1}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {0, 5}};
    EXPECT_EQ(steps, want) << "joiner " << lane + 1;
  }

  // Keys held: each fighter walks its own way.
  const char* held[4] = {"Right", "Left", "Up", "Down"};
  for (int i = 0; i < 4; ++i) KeyDown(set[i], held[i]);
  ASSERT_TRUE(AllShow(set, {0, 1, 2, 3}, ShowsHud, 30000, "06_battle")) << set.AllStderr();
  laps("battle");
  flooding = false;
  floodTo = Clock::now();
  // The flood went in, and the host relayed only its budget of it to the others: five at once
  // and three a second (one more for a top-up falling inside the edges).
  {
    const double floodSeconds = Seconds(floodTo - floodFrom);
    const int sent = watch.Frames(0, true, kNetMsgChatMacro);
    std::cerr << "joiner 1 flooded " << sent << " macros over " << floodSeconds << " s\n";
    EXPECT_GT(sent, 1000);
    Sleep(1000);
    for (int lane = 1; lane < kJoiners; ++lane) {
      const int relayed = watch.Frames(lane, false, kNetMsgChatMacro);
      EXPECT_GT(relayed, 0) << "joiner " << lane + 1 << ": the flood never reached the host";
      EXPECT_LE(relayed, 5 + int(3 * (floodSeconds + 1)) + 1) << "joiner " << lane + 1;
    }
  }
  Sleep(3000);
  ShotAll(set, "06_battle_walking");

  // Joiner 2 stops for 10 s; the others keep drawing, it draws again within 5 s.
  NetProgram& stopped = set[2];
  ASSERT_EQ(kill(stopped.Pid(), SIGSTOP), 0);
  const auto stoppedAt = Clock::now();
  Sleep(300);
  const Shot frozen = stopped.Grab();
  std::vector<Shot> before;
  for (int i : {0, 1, 3}) before.push_back(set[i].Grab());
  int drawing = 0;
  for (int round = 0; round < 4; ++round) {
    Sleep(2000);
    int k = 0;
    for (int i : {0, 1, 3}) {
      Shot now = set[i].Grab();
      drawing += Different(before[size_t(k)], now) > 200;
      before[size_t(k++)] = now;
    }
  }
  EXPECT_EQ(drawing, 12) << "a program stood still while joiner 2 was stopped";
  EXPECT_LT(Different(frozen, stopped.Grab()), 50);
  while (Clock::now() - stoppedAt < std::chrono::seconds(10)) Sleep(100);
  ASSERT_EQ(kill(stopped.Pid(), SIGCONT), 0);
  const auto resumed = Clock::now();
  EXPECT_TRUE(XvfbSession::WaitFor([&] { return Different(frozen, stopped.Grab()) > 200; }, 5000))
      << "joiner 2 did not draw again";
  std::cerr << "joiner 2 drew again after " << Seconds(Clock::now() - resumed) << " s\n";
  ShotAll(set, "07_after_stop");
  laps("joiner 2 stopped and drawing again");

  // The round runs out. The host's result: every snapshot timed, to every joiner; then the
  // result's banner on every screen. A joiner's own result: its inputs stop (none go out in
  // the result), having gone on to the round's end. The banner stands whole for only 1.5 s,
  // so the screens are watched from the round's last timed snapshots on (20 s left, or 10).
  EXPECT_TRUE(XvfbSession::WaitFor([&] { return LastTimedSeconds(watch, 0, battle1) <= 20; }, 150000));
  laps("the round's last 20 s");
  bool banners = false;
  std::vector<Clock::time_point> bannerAt;
  std::thread bannerWatch(
      [&] { banners = AllShow(set, {0, 1, 2, 3}, ShowsResultBanner, 45000, "08_result", &bannerAt); });
  Clock::time_point result1{};
  for (int wait = 0; wait < 600 && result1 == Clock::time_point{}; ++wait) {
    Sleep(100);
    result1 = ResultStart(watch, 0, battle1);
  }
  if (result1 == Clock::time_point{}) bannerWatch.join();
  ASSERT_NE(result1, Clock::time_point{}) << "the host's round did not end\n" << set.AllStderr();
  std::cerr << "first battle " << Seconds(result1 - battle1) << " s\n";
  for (int i = 0; i < 4; ++i) KeyUp(set[i], held[i]);
  bannerWatch.join();
  laps("result banner");
  EXPECT_TRUE(banners) << set.AllStderr();
  for (int i = 0; i < 4; ++i) EXPECT_GT(bannerAt[size_t(i)], result1) << "program " << i << " before its result";
  for (int lane = 0; lane < kJoiners; ++lane) {
    EXPECT_LT(std::chrono::abs(ResultStart(watch, lane, battle1) - result1), std::chrono::seconds(1)) << lane;
    EXPECT_LT(Clock::now() - LastInput(watch, lane), std::chrono::seconds(10)) << lane;
  }
  Sleep(2000);
  for (int lane = 0; lane < kJoiners; ++lane) {
    EXPECT_GT(Clock::now() - LastInput(watch, lane), std::chrono::seconds(2)) << "joiner " << lane + 1 << " still sends";
    EXPECT_GT(LastInput(watch, lane), result1 - std::chrono::seconds(5)) << lane;
  }

  // The first battle's snapshots per joiner: the cadence, the bytes per host frame.
  for (int lane = 0; lane < kJoiners; ++lane) {
    // Each lane up to its own copy of the result's first frame.
    const Traffic t = SnapshotTraffic(watch, lane, battle1, ResultStart(watch, lane, battle1));
    const NetRelay::LaneCounts c = relay.Counts(lane);
    const double frames = double(t.last - t.first + 1);
    std::printf("joiner %d: frames %u..%u, %d by UDP, %d by TCP (%d timed); %d of %d sent frame numbers seen; "
                "%.1f bytes per host frame; %.0f bytes/s sent, %.0f delivered; host %.1f frames/s; "
                "datagrams dropped %llu to the joiner, %llu to the host\n",
                lane + 1, t.first, t.last, t.udp, t.tcp, t.timed, t.seen, t.expected, double(t.bytes) / frames,
                double(t.bytes) / t.seconds, double(t.deliveredBytes) / t.seconds, frames / t.seconds,
                static_cast<unsigned long long>(c.toJoiner.dropped), static_cast<unsigned long long>(c.toHost.dropped));
    EXPECT_EQ(t.bad, 0) << "lane " << lane << ": a frame number off the cadence or a snapshot of another size";
    // Snapshots came through the whole round (100 s), at whatever frame rate a loaded host
    // kept: a count of frames would ask the host for a speed.
    EXPECT_GT(t.seconds, 90.0) << lane;
    EXPECT_GE(t.seen * 100, t.expected * 97) << lane;
    // The battle times a snapshot once the round has lost 10 whole seconds since the last
    // timed one (the intro's last was at 100 s left): at least 10 s apart, about 9 of them.
    // One that falls on a frame number the cadence skips goes nowhere, and the next is
    // 10 s later still.
    EXPECT_GE(t.timed, 5) << lane;
    for (size_t k = 0; k < t.timedSeconds.size(); ++k) {
      const int left = t.timedSeconds[k], before = k ? t.timedSeconds[k - 1] : 100;
      EXPECT_TRUE(left >= 0 && left <= before - 10) << lane << ": " << left << " after " << before;
    }
    const double perFrame = double(t.bytes) / frames;
    EXPECT_GT(perFrame, 148.0 * 106 / 120 * 0.97) << lane;
    EXPECT_LT(perFrame, 154.0 * 106 / 120 * 1.01) << lane;
    EXPECT_GT(c.toJoiner.dropped, 0u) << lane;
  }
  // The joiners' inputs carried the held keys (Left 0x4, Up 0x1, Down 0x2).
  const uint16_t heldBits[3] = {0x4, 0x1, 0x2};
  for (int lane = 0; lane < kJoiners; ++lane) {
    int withKey = 0;
    for (const NetRelay::Logged& e : watch.Log(lane, true))
      if (e.type == kNetMsgInput && !e.head.empty() && (uint8_t(e.head[0]) & heldBits[lane])) ++withKey;
    EXPECT_GT(withKey, 100) << lane;
  }

  // Rematch: decide on the menu's first item, then yes; loading, intro, battle again. The
  // fighters are still loaded, so the host's loading screen stands only until the joiners
  // report theirs loaded: on a loaded machine that was over before a watch started after the
  // choice, so the screens are watched from before it (the probe looks for the loading
  // caption in its own place, where no result screen has its blue).
  laps("result checked");
  bool loadingAgain = false;
  std::thread loadingWatch(
      [&] { loadingAgain = AllShow(set, {0, 1, 2, 3}, ShowsLoading, 120000, "09_loading_again"); });
  const bool rematch = HostUntilAnnounced(host, watch, {"z"}, 1, 4, 20, 1200, "rematch");
  laps("rematch chosen");
  loadingWatch.join();
  ASSERT_TRUE(rematch) << set.AllStderr();
  ASSERT_TRUE(loadingAgain) << set.AllStderr();
  laps("loading again");
  ASSERT_TRUE(watch.Until(0, 5, 2, 180000)) << set.AllStderr();
  laps("second battle");
  for (int lane = 0; lane < kJoiners; ++lane) EXPECT_EQ(watch.Frames(lane, true, kNetMsgLoaded), 2) << lane;
  ASSERT_TRUE(AllShow(set, {0, 1, 2, 3}, ShowsHud, 30000, "10_battle_again")) << set.AllStderr();

  // The host aborts (button 10, then yes): everyone in the lobby, no result menu.
  const int toLobby = watch.Times(0, 1, 5);
  ASSERT_TRUE(HostUntilAnnounced(host, watch, {"Return", "z"}, 0, 6, 6, 1500, "abort")) << set.AllStderr();
  ASSERT_TRUE(watch.Until(1, 5, toLobby + 1, 15000)) << set.AllStderr();
  ASSERT_TRUE(AllShow(set, {0, 1, 2, 3}, ShowsLobby, 30000, "11_lobby_again")) << set.AllStderr();
  laps("abort to the lobby");

  // Again, with joiner 3's loaded message kept at the relay until it dies: the host removes
  // it and lets the other two go.
  ASSERT_TRUE(LobbyToSelection(set, watch, [&] { relay.HoldToHost(2, true); }, false)) << set.AllStderr();
  laps("selection and rules again");
  const int released = watch.Times(0, 1, 1);
  ASSERT_TRUE(XvfbSession::WaitFor(
      [&] {
        for (int lane = 0; lane < kJoiners; ++lane)
          if (watch.Frames(lane, true, kNetMsgLoaded) < 3) return false;
        return true;
      },
      120000))
      << set.AllStderr();
  laps("three loaded messages");
  // The host's own load done: it waits for the kept one.
  EXPECT_TRUE(XvfbSession::WaitFor([&] { return MainThreadWaits(host.Pid()); }, 120000));
  laps("the host waiting");
  EXPECT_EQ(watch.Times(0, 1, 1), released) << "the host went on without joiner 3";
  ASSERT_EQ(kill(set[3].Pid(), SIGKILL), 0);
  const auto killed = Clock::now();
  // The dead program's connection ends once the system has torn it down (a sanitizer
  // build's takes a while on a busy machine): the host can know from then on.
  ASSERT_TRUE(watch.Until(1, 1, released + 1, 10000, {0, 1})) << set.AllStderr();
  const Clock::time_point gone = relay.Counts(2).closedAt;
  ASSERT_GT(gone, killed);
  std::cerr << "joiner 3's connection ended " << Seconds(gone - killed) << " s after the kill\n";
  for (const NetRelay::Logged& e : watch.Log(0, false))
    if (e.type == kNetMsgRoom && e.at > gone) {
      std::cerr << "the room without joiner 3 passed " << Seconds(e.at - gone) << " s after that\n";
      break;
    }
  // The host's release is queued and leaves with its loading pass's flush, after the loading
  // indicator has stopped, and the indicator sleeps 1.8 s between its pictures: within 1 s of
  // the connection's end, plus that wait.
  constexpr double kLetGoSeconds = 1.0 + 1.8;
  for (int lane = 0; lane < 2; ++lane) {
    const double after = Seconds(watch.When(lane, 1, 1, released + 1) - gone);
    std::cerr << "joiner " << lane + 1 << " let go " << after << " s after that\n";
    EXPECT_LT(after, kLetGoSeconds) << lane;
  }
  laps("the others let go");
  // The three go on into the battle (its HUD stays, where the intro's banner is brief).
  ASSERT_TRUE(watch.Until(0, 5, 3, 60000, {0, 1})) << set.AllStderr();
  ASSERT_TRUE(AllShow(set, {0, 1, 2}, ShowsHud, 30000, "12_battle_three")) << set.AllStderr();
  set[3].WaitExit(5000);
  laps("three in the battle");

  // Three fighters: the host's and joiners 1 and 2 (which slot each holds is the order the
  // host admitted them in). The host knocks out the joiner of the lower slot, whose lock-on
  // then turns its watch to the next occupied slot after its own: the other joiner's (the
  // host's slot 0 comes after both). That other joiner is killed, so the host's fighter is
  // the last one standing and the round ends at once: the host wins, the knocked-out joiner
  // loses, and it agrees only if it was told that the killed one left.
  const Clock::time_point battle3 = watch.When(0, 0, 5, 3);
  const int slots[2] = {SlotOfLane(watch, 0), SlotOfLane(watch, 1)};
  ASSERT_TRUE(slots[0] > 0 && slots[1] > 0 && slots[0] != slots[1]) << slots[0] << " " << slots[1];
  const int outLane = slots[0] < slots[1] ? 0 : 1, keptLane = 1 - outLane;
  const int outSlot = slots[outLane], keptSlot = slots[keptLane];
  NetProgram& outJoiner = set[outLane + 1];
  NetProgram& keptJoiner = set[keptLane + 1];
  std::cerr << "joiner " << outLane + 1 << " (slot " << outSlot << ") is knocked out, joiner " << keptLane + 1
            << " (slot " << keptSlot << ") killed\n";
  ASSERT_TRUE(HostKnocksOut(host, watch, outLane, outSlot)) << set.AllStderr();
  laps("a joiner knocked out");
  EXPECT_GT(LifeOf(watch, outLane, keptSlot), 0) << "the other joiner's fighter was knocked out too";
  ASSERT_EQ(ResultStart(watch, outLane, battle3), Clock::time_point{}) << "the round ended with two standing";

  // The knocked-out joiner's lock-on: the host sends it the other joiner's camera (the same
  // bytes as the other joiner's own snapshot of that frame), which it did not before.
  EXPECT_EQ(SameCameraFrames(watch, outLane, keptLane, battle3), 0) << "the other joiner's camera before the press";
  // Held until seen (a loaded machine's passes are long, and a short press can fall between
  // them); held, it is one press.
  const Clock::time_point pressed = Clock::now();
  KeyDown(outJoiner, "d");
  EXPECT_TRUE(XvfbSession::WaitFor([&] { return SameCameraFrames(watch, outLane, keptLane, pressed) > 0; }, 10000))
      << "the knocked-out joiner's lock-on did not turn its watch to slot " << keptSlot;
  KeyUp(outJoiner, "d");
  laps("its lock-on watches the other joiner");

  ASSERT_EQ(kill(keptJoiner.Pid(), SIGKILL), 0);
  const auto killed2 = Clock::now();
  auto leftAfterKill = [&] {
    for (const NetRelay::Logged& e : watch.Log(outLane, false))
      if (e.type == kNetMsgLeave && e.at > killed2 && !e.head.empty() && uint8_t(e.head[0]) == keptSlot) return true;
    return false;
  };
  EXPECT_TRUE(XvfbSession::WaitFor(leftAfterKill, 15000)) << "the knocked-out joiner was not told that the other left";
  keptJoiner.WaitExit(5000);
  laps("the other joiner killed and its leaving told");

  // Both show the result's banner: the host wins, the knocked-out joiner loses. The round
  // ended by the knock-out, long before its time.
  std::vector<int> kinds(3, -1);
  const bool twoBanners = Together(set, {0, outJoiner.Index()}, [&](NetProgram& p) {
    const bool ok = XvfbSession::WaitFor(
        [&] {
          const Shot s = p.Grab();
          kinds[size_t(p.Index())] = ResultBannerKind(s);
          if (kinds[size_t(p.Index())] < 0) return false;
          Keep(p, s, "13_result_two");
          return true;
        },
        60000);
    return ok || p.Until(ShowsResultBanner, 0, "13_result_two");
  });
  ASSERT_TRUE(twoBanners) << set.AllStderr();
  laps("two result banners");
  const Clock::time_point result3 = ResultStart(watch, outLane, battle3);
  ASSERT_NE(result3, Clock::time_point{});
  std::cerr << "third battle " << Seconds(result3 - battle3) << " s; banners: host " << kinds[0] << ", joiner "
            << outLane + 1 << " " << kinds[size_t(outJoiner.Index())] << "\n";
  EXPECT_LT(Seconds(result3 - battle3), 90.0) << "the round ran out instead";
  EXPECT_EQ(kinds[0], 0) << "the host's banner (0 win, 1 lose, 2 draw)";
  EXPECT_EQ(kinds[size_t(outJoiner.Index())], 1) << "the knocked-out joiner's banner (0 win, 1 lose, 2 draw)";

  // The host's program is killed in the result: the joiner shows the lost connection within
  // 3 s, and Esc takes it from the panel.
  ASSERT_EQ(kill(host.Pid(), SIGKILL), 0);
  const auto hostKilled = Clock::now();
  std::vector<Clock::time_point> lostAt;
  ASSERT_TRUE(AllShow(set, {outJoiner.Index()}, ShowsErrorPanel, 30000, "14_host_lost_in_result", &lostAt))
      << set.AllStderr();
  EXPECT_LE(Seconds(lostAt[size_t(outJoiner.Index())] - hostKilled), 3.0);
  outJoiner.Key("Escape", 1, 0, 150);
  EXPECT_TRUE(XvfbSession::WaitFor([&] { return !outJoiner.Running() || ShowsTitleMenu(outJoiner.Grab()); }, 60000))
      << outJoiner.Stderr();
  laps("host killed in the result");

  EXPECT_EQ(set.AllStderr(), "");
  std::cerr << "whole run " << Seconds(Clock::now() - started) << " s\n";
}

// The host's program is killed in the intro, so no Leave goes out: its joiners, whose
// connections the relay closes with the host's, show the lost connection within 3 s rather
// than a frozen intro, and Esc takes each to the title.
TEST(NetBattlePrograms, AHostKilledInTheIntroIsNoticedByItsJoinersWhoCanLeave) {
  ShotWriter shots;
  g_Shots = &shots;
  NetPrograms::Options o = FourPrograms();
  o.relayDropRate = 0;
  NetPrograms set(o);
  std::string error;
  bool skip = false;
  ASSERT_TRUE(set.Start(&error, &skip) || skip) << error;
  if (skip) GTEST_SKIP() << error;
  Watch watch(*set.Relay());
  NetProgram& host = set[0];
  ASSERT_TRUE(Together(set, {0, 1, 2, 3}, ToEntry)) << set.AllStderr();
  ASSERT_TRUE(HostOpensLobby(host)) << set.AllStderr();
  ASSERT_TRUE(Together(set, {1, 2, 3}, [](NetProgram& p) {
    return PickAndJoin(p, 0) && p.Until(ShowsLobby, 120000, "k_joiner_lobby");
  })) << set.AllStderr();
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return ShowsPlayerRow(host.Grab(), 3); }, 30000));
  ASSERT_TRUE(LobbyToSelection(set, watch)) << set.AllStderr();
  ASSERT_TRUE(AllShow(set, {0, 1, 2, 3}, ShowsReady, 180000, "k05_intro")) << set.AllStderr();

  ASSERT_EQ(kill(host.Pid(), SIGKILL), 0);
  const Clock::time_point killed = Clock::now();
  std::vector<Clock::time_point> at;
  ASSERT_TRUE(AllShow(set, {1, 2, 3}, ShowsErrorPanel, 30000, "k06_host_lost", &at)) << set.AllStderr();
  for (int i : {1, 2, 3}) EXPECT_LE(Seconds(at[size_t(i)] - killed), 3.0) << "joiner " << i;
  // One short press each: the panel goes and the title comes (Esc held on into the title
  // menu would end the program there, which also leaves the panel).
  for (int i : {1, 2, 3}) {
    set[i].Key("Escape", 1, 0, 150);
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return !set[i].Running() || ShowsTitleMenu(set[i].Grab()); }, 60000))
        << "joiner " << i << "\n" << set[i].Stderr();
  }
}

}  // namespace

