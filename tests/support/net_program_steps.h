// Steps of the several-program tests that bring real programs from their start to the lobby,
// driven by key presses on their virtual displays and checked on their screens (what the
// sample sheets put where, at 640 x 480), and the ways out again. Every wait is bounded.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net_programs.h"
#include "xvfb_session.h"

namespace netsteps {

using Shot = WindowShot;

inline void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

inline int Channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }
inline bool Near(uint32_t a, uint32_t b, int tol = 24) {
  return abs(Channel(a, 16) - Channel(b, 16)) <= tol && abs(Channel(a, 8) - Channel(b, 8)) <= tol &&
         abs(Channel(a, 0) - Channel(b, 0)) <= tol;
}
inline int CountNear(const Shot& s, int l, int t, int r, int b, uint32_t colour, int tol = 24) {
  int n = 0;
  if (!s.w) return 0;
  for (int y = t; y < b && y < s.h; ++y)
    for (int x = l; x < r && x < s.w; ++x) n += Near(s.At(x, y), colour, tol);
  return n;
}
// Pixels that differ between two grabs of one window.
inline int Different(const Shot& a, const Shot& b) {
  if (!a.w || a.w != b.w || a.h != b.h) return 1 << 30;
  int n = 0;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) n += !Near(a.At(x, y), b.At(x, y), 30);
  return n;
}

inline bool ShowsPrompt(const Shot& s) { return s.w && Near(s.At(40, 450), 0xFF605020, 40); }
inline bool ShowsTitleMenu(const Shot& s) {
  return s.w && Near(s.At(90, 58), 0xFF182850, 20) && Near(s.At(540, 220), 0xFF182850, 20) &&
         Near(s.At(40, 100), 0xFF000000, 12);
}
// A design rectangle of the 1024 x 768 layout, at 640 x 480.
inline int CountDesign(const Shot& s, int l, int t, int w, int h, uint32_t colour, int tol = 24) {
  return CountNear(s, l * 5 / 8, t * 5 / 8, (l + w) * 5 / 8, (t + h) * 5 / 8, colour, tol);
}
constexpr uint32_t kItem = 0xFF2050A0, kItemGrey = 0xFF102850, kDigit = 0xFF403020;
// The entry menu: its mode item (lit or grey) and one of the host and join cells lit.
inline bool ShowsEntry(const Shot& s) {
  return CountNear(s, 92, 102, 188, 123, kItem) + CountNear(s, 92, 102, 188, 123, kItemGrey, 4) > 800 &&
         CountDesign(s, 520, 160, 360, 40, kItem) > 300;
}
// Entry item i lit (the cursor's); item 4 is the one left when none of the others is.
inline bool EntryItemLit(const Shot& s, int i) {
  static const int kItems[4][4] = {{144, 160, 160, 40}, {144, 280, 160, 40}, {568, 312, 280, 40}, {92, 400, 240, 40}};
  if (i == 4) {
    for (int k = 0; k < 4; ++k)
      if (EntryItemLit(s, k)) return false;
    return ShowsEntry(s);
  }
  return CountDesign(s, kItems[i][0], kItems[i][1], kItems[i][2], kItems[i][3], kItem) > 300;
}
inline bool HostChosen(const Shot& s) { return CountDesign(s, 520, 160, 120, 40, kItem) > 300; }
// The history picker with its cursor on `entry`: that row's digits lit.
inline bool ShowsHistoryAt(const Shot& s, int entry) {
  return CountDesign(s, entry < 12 ? 78 : 536, 120 + 48 * (entry % 12), 448, 40, kDigit, 8) > 300;
}
// The lobby's wins label.
inline bool ShowsLobby(const Shot& s) { return CountNear(s, 347, 12, 418, 28, 0xFF204080) > 400; }
// The n-th player row's number cell.
inline bool ShowsPlayerRow(const Shot& s, int n) { return CountNear(s, 26, 79 + 20 * n, 44, 96 + 20 * n, kDigit) > 100; }

// The title ring's lit front item: the widest run of its yellow across the lower middle.
struct Front {
  int width = 0, centre = 0;
  bool operator==(const Front& o) const { return abs(width - o.width) <= 3 && abs(centre - o.centre) <= 3; }
};
inline Front FrontItem(const Shot& s) {
  Front f;
  for (int y = s.h / 2; y < s.h * 7 / 8; y += 2)
    for (int x = 0, run = 0; x < s.w; ++x) {
      const uint32_t c = s.At(x, y);
      run = Channel(c, 16) > 190 && Channel(c, 8) > 150 && Channel(c, 0) < 120 ? run + 1 : 0;
      if (run > f.width) f = {run, x - run / 2};
    }
  return f;
}
inline bool RingSettled(const NetProgram& p, Front* at) {
  Front a = FrontItem(p.Grab());
  Sleep(250);
  *at = FrontItem(p.Grab());
  return a == *at && at->width > 40 && abs(at->centre - 320) < 24;
}
// The network item lit in front, the practice item's cell on its left.
inline bool NetworkInFront(const Shot& s) {
  const Front f = FrontItem(s);
  return f.width >= 164 && f.width <= 190 && abs(f.centre - 320) < 24 && CountNear(s, 25, 350, 195, 382, kItem) > 2500;
}
// One press at a time, each once the ring is at rest: a missed press only costs another.
inline bool TurnRingToNetwork(NetProgram& p) {
  for (int press = 0; press < 12; ++press) {
    Front rest;
    if (!XvfbSession::WaitFor([&] { return RingSettled(p, &rest); }, 30000)) return false;
    if (NetworkInFront(p.Grab())) return true;
    p.Key("Right", 1, 600);
  }
  return false;
}

// Runs `step` for each program at once (each drives its own display); true when all got through.
inline bool Together(NetPrograms& set, const std::vector<int>& which, const std::function<bool(NetProgram&)>& step) {
  std::vector<char> ok(which.size(), 0);
  std::vector<std::thread> threads;
  for (size_t k = 0; k < which.size(); ++k)
    threads.emplace_back([&, k] { ok[k] = step(set[which[k]]) ? 1 : 0; });
  for (std::thread& t : threads) t.join();
  for (char o : ok)
    if (!o) return false;
  return true;
}

// From the start to the network entry screen.
inline bool ToEntry(NetProgram& p) {
  if (!p.FindWindow()) return false;
  p.Focus();
  if (!p.Until(ShowsPrompt, 240000, "prompt")) return false;
  if (!p.Press("z", [](const Shot& s) { return !ShowsPrompt(s); }, 60000, "prompt_key", 5000)) return false;
  if (!p.Until(ShowsTitleMenu, 90000, "title")) return false;
  if (!TurnRingToNetwork(p)) {
    p.Until([](const Shot&) { return false; }, 0, "ring");
    return false;
  }
  return p.Press("z", ShowsEntry, 240000, "entry", 10000);
}

// Moves the entry cursor with up or down until item `item` is lit (on a busy machine a press
// may be taken late, or the cursor go round once more).
inline bool EntryTo(NetProgram& p, const char* key, int item) {
  return p.Press(key, [item](const Shot& s) { return EntryItemLit(s, item); }, 40000,
                 "entry_item" + std::to_string(item), 2500);
}

// The host: hosting, then down to start (the name item lies between).
inline bool HostOpensLobby(NetProgram& host) {
  if (!host.Press("Left", HostChosen, 15000, "host_chosen", 1500)) return false;
  if (!EntryTo(host, "Down", 3) || !EntryTo(host, "Down", 4)) return false;
  return host.Press("z", ShowsLobby, 120000, "host_lobby", 10000);
}

// A joiner picks history entry `entry` (0, or 12..23: right, then down) and joins.
inline bool PickAndJoin(NetProgram& p, int entry) {
  if (!EntryTo(p, "Down", 1) || !EntryTo(p, "Down", 2)) return false;
  if (!p.Press("z", [](const Shot& s) { return ShowsHistoryAt(s, 0); }, 20000, "history", 5000)) return false;
  for (int at = 0; at != entry;) {
    const int next = at < 12 ? at + 12 : at + 1;
    if (!p.Press(at < 12 ? "Right" : "Down", [next](const Shot& s) { return ShowsHistoryAt(s, next); }, 10000,
                 "history_cursor", 1500))
      return false;
    at = next;
  }
  if (!p.Press("z", [](const Shot& s) { return EntryItemLit(s, 2); }, 20000, "entry_again", 5000)) return false;
  if (!EntryTo(p, "Down", 3) || !EntryTo(p, "Down", 4)) return false;
  return p.Press("z", [](const Shot& s) { return !ShowsEntry(s); }, 15000, "join", 5000);
}

// Esc on the title menu ends the program; true when it ended cleanly.
inline bool Quit(NetProgram& p) {
  int status = XvfbSession::kTimedOut;
  for (int attempt = 0; attempt < 3 && status == XvfbSession::kTimedOut; ++attempt) {
    p.Focus();
    p.Key("Escape", 1, 0);
    status = p.WaitExit(15000);
  }
  return status != XvfbSession::kTimedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace netsteps
