// Real programs of the game, each on a virtual display of its own, driven by key presses.
//
// Two through the loopback launcher (each on a loopback address of its own), so that the
// road for machines without network namespaces keeps working: the host opens its lobby, the
// joiner types its address and reaches it, a chat line shows on both, the host leaves.
//
// Five in network namespaces, the joiners through the relay: the host opens its lobby; one
// joiner types the relay's address digit by digit, two pick it from their address history
// with the empty default name; the fifth finds the room full, reads why and returns to the
// title on a key; a chat line typed on a joiner shows on the host and back on that joiner;
// the host leaves and every joiner is back on its title.
//
// Keys are held until the screen shows the program took them (a loaded machine makes its
// passes long) and nothing waits on the clock where the screen can tell; the fifth finds its
// way to the start item while the others join. A screenshot of every step is kept in the
// build folder; every wait is bounded.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "support/net_programs.h"
#include "support/xvfb_session.h"

namespace {

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
using Shot = WindowShot;

// Repeats `probe` until true or the time is up, less and less often (50 ms at first, at most
// 400 ms): every round grabs whole windows.
bool Eventually(const std::function<bool()>& probe, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (int pause = 50;; pause = std::min(400, pause * 5 / 4)) {
    if (probe()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    Sleep(pause);
  }
}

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
// The splash that follows the loading screen: white over the whole screen.
bool ShowsSplash(const Shot& s) { return s.w && Near(s.At(10, 10), 0xFFFFFFFF, 60); }
bool ShowsTitleMenu(const Shot& s) {
  return s.w && Near(s.At(90, 58), 0xFF182850, 20) && Near(s.At(540, 220), 0xFF182850, 20) &&
         Near(s.At(40, 100), 0xFF000000, 12);
}
// A design rectangle of the 1024 x 768 layout, at 640 x 480.
int CountDesign(const Shot& s, int l, int t, int w, int h, uint32_t colour, int tol = 24) {
  return CountNear(s, l * 5 / 8, t * 5 / 8, (l + w) * 5 / 8, (t + h) * 5 / 8, colour, tol);
}
constexpr uint32_t kItem = 0xFF2050A0, kItemGrey = 0xFF102850, kDigit = 0xFF403020, kMark = 0xFFE0C040;
// The entry menu: its mode item (lit or grey; the title's logo ground is near that grey) and
// one of the host and join cells lit.
bool ShowsEntry(const Shot& s) {
  return CountNear(s, 92, 102, 188, 123, kItem) + CountNear(s, 92, 102, 188, 123, kItemGrey, 4) > 800 &&
         CountDesign(s, 520, 160, 360, 40, kItem) > 300;
}
// Entry item i lit (the cursor's); item 4 is the one left when none of the others is.
bool EntryItemLit(const Shot& s, int i) {
  static const int kItems[4][4] = {{144, 160, 160, 40}, {144, 280, 160, 40}, {568, 312, 280, 40}, {92, 400, 240, 40}};
  if (i == 4) {
    for (int k = 0; k < 4; ++k)
      if (EntryItemLit(s, k)) return false;
    return ShowsEntry(s);
  }
  return CountDesign(s, kItems[i][0], kItems[i][1], kItems[i][2], kItems[i][3], kItem) > 300;
}
bool HostChosen(const Shot& s) { return CountDesign(s, 520, 160, 120, 40, kItem) > 300; }
// The history picker with its cursor on `entry`: that row's digits lit.
bool ShowsHistoryAt(const Shot& s, int entry) {
  return CountDesign(s, entry < 12 ? 78 : 536, 120 + 48 * (entry % 12), 448, 40, kDigit, 8) > 300;
}
// The lobby's wins label.
bool ShowsLobby(const Shot& s) { return CountNear(s, 347, 12, 418, 28, 0xFF204080) > 400; }
// The n-th player row's number cell.
bool ShowsPlayerRow(const Shot& s, int n) { return CountNear(s, 26, 79 + 20 * n, 44, 96 + 20 * n, kDigit) > 100; }
// The n-th player row shows a name (white outlined text right of the separator).
bool RowHasName(const Shot& s, int n) { return CountDesign(s, 120, 124 + 32 * n, 200, 28, 0xFFFFFFFF, 40) > 20; }
// White text on the chat's newest line (alone: the first line's place).
int ChatInk(const Shot& s) { return CountNear(s, 156, 225, 400, 239, 0xFFFFFFFF, 60); }
// The error panel: white text around the middle of a screen otherwise black at its corners.
bool ShowsErrorPanel(const Shot& s) {
  return CountNear(s, 100, 180, 540, 300, 0xFFFFFFFF, 40) > 100 && CountNear(s, 0, 0, 40, 40, 0xFF000000, 8) == 1600 &&
         CountNear(s, 600, 440, 640, 480, 0xFF000000, 8) == 1600 && !ShowsLobby(s);
}

// The title ring's lit front item: the widest run of its yellow across the lower middle,
// and where that run is centred.
struct Front {
  int width = 0, centre = 0;
  bool operator==(const Front& o) const { return abs(width - o.width) <= 3 && abs(centre - o.centre) <= 3; }
};
Front FrontItem(const Shot& s) {
  Front f;
  for (int y = s.h / 2; y < s.h * 7 / 8; y += 2)
    for (int x = 0, run = 0; x < s.w; ++x) {
      const uint32_t c = s.At(x, y);
      run = Channel(c, 16) > 190 && Channel(c, 8) > 150 && Channel(c, 0) < 120 ? run + 1 : 0;
      if (run > f.width) f = {run, x - run / 2};
    }
  return f;
}
// The ring at rest with an item lit in front.
bool RingSettled(const NetProgram& p, Front* at) {
  Front a = FrontItem(p.Grab());
  Sleep(250);
  *at = FrontItem(p.Grab());
  return a == *at && at->width > 40 && abs(at->centre - 320) < 24;
}

// The network item lit in front: the lit run as wide as its cell, and on its left the
// practice item's cell, as wide (the versus item, left of the practice item, is narrow).
bool NetworkInFront(const Shot& s) {
  const Front f = FrontItem(s);
  return f.width >= 164 && f.width <= 190 && abs(f.centre - 320) < 24 && CountNear(s, 25, 350, 195, 382, kItem) > 2500;
}

// The dark label pixels inside the front item's lit cell at rest. Some items' cells are as
// wide as others', so a turn shows in the label (a slow pass may turn it in one frame).
std::vector<bool> FrontLabel(const Shot& s) {
  std::vector<bool> dark;
  for (int y = 378; y < 402 && s.w; ++y)
    for (int x = 240; x < 400; ++x) {
      const uint32_t c = s.At(x, y);
      dark.push_back(Channel(c, 16) + Channel(c, 8) + Channel(c, 0) < 200);
    }
  return dark;
}
bool LabelChanged(const std::vector<bool>& a, const std::vector<bool>& b) {
  if (a.size() != b.size()) return true;
  int differ = 0;
  for (size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
  return differ > 60;
}

// Returns once the program has drawn two new frames: the second of them began after this
// was called, so its pass saw the keys as they are now. A still screen shows no new frame:
// there it returns after a second (a press it then misses is pressed again where that is
// safe; see Hold).
void TwoFrames(NetProgram& p) {
  for (int frame = 0; frame < 2; ++frame) {
    const auto before = p.Grab().px;
    XvfbSession::WaitFor([&] { return p.Grab().px != before; }, 500);
  }
}
// The picture of the entry address's last units digit.
std::vector<uint32_t> LastDigitCell(const Shot& s) {
  std::vector<uint32_t> cell;
  for (int y = 256 * 5 / 8 + 3; y < 296 * 5 / 8 - 3 && s.w; ++y)
    for (int x = 888 * 5 / 8 + 2; x < 912 * 5 / 8 - 2; ++x) cell.push_back(s.At(x, y));
  return cell;
}

// Holds `key` until `probe` shows the program took it, then waits until it has seen it let go.
bool Tap(NetProgram& p, const std::string& key, const std::function<bool(const Shot&)>& probe, int timeoutMs,
         const std::string& what, int repressMs = 0) {
  if (!p.Hold(key, probe, timeoutMs, what, repressMs)) return false;
  TwoFrames(p);
  return true;
}

// Turns the title ring right until the network item stands in front: from rest, right is
// held until the front item's label changes, then let go.
bool TurnRingToNetwork(NetProgram& p) {
  for (int press = 0; press < 12; ++press) {
    Front rest;
    if (!XvfbSession::WaitFor([&] { return RingSettled(p, &rest); }, 30000)) return false;
    const Shot at = p.Grab();
    if (NetworkInFront(at)) return true;
    const std::vector<bool> label = FrontLabel(at);
    if (!Tap(p, "Right", [&](const Shot& s) { return LabelChanged(FrontLabel(s), label); }, 15000, "ring_turn", 4000))
      return false;
  }
  return false;
}

// Runs `step` for each program at once (each drives its own display) and tells whether all
// of them got through.
bool Together(NetPrograms& set, const std::vector<int>& which, const std::function<bool(NetProgram&)>& step) {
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
bool ToEntry(NetProgram& p) {
  if (!p.FindWindow()) return false;
  p.Focus();
  // Five programs starting at once on a few cores take their time.
  if (!p.Until(ShowsPrompt, 240000, "prompt")) return false;
  // The key is let go once the splash comes, or the title when the splash passed between
  // two looks (the prompt itself pulses, so its absence tells nothing). Never pressed twice:
  // a second press could land on the title menu.
  if (!Tap(p, "z", [](const Shot& s) { return ShowsSplash(s) || ShowsTitleMenu(s); }, 60000, "prompt_key"))
    return false;
  if (!p.Until(ShowsTitleMenu, 90000, "title")) return false;
  if (!TurnRingToNetwork(p)) {
    p.Until([](const Shot&) { return false; }, 0, "ring");
    return false;
  }
  p.Shot("01_title_network");
  if (!Tap(p, "z", [](const Shot& s) { return !NetworkInFront(s); }, 30000, "leave_title") ||
      !p.Until(ShowsEntry, 240000, "entry"))
    return false;
  // The menu takes keys once faded in: the probe holds a step or two before.
  TwoFrames(p);
  return true;
}

// Moves the entry cursor with up or down onto item `item`.
bool EntryTo(NetProgram& p, const char* key, int item) {
  return Tap(p, key, [item](const Shot& s) { return EntryItemLit(s, item); }, 15000,
             "entry_item" + std::to_string(item));
}

// The host: hosting, then down to start (the name item lies between).
bool HostOpensLobby(NetProgram& host) {
  if (!Tap(host, "Left", HostChosen, 15000, "host_chosen")) return false;
  if (!EntryTo(host, "Down", 3) || !EntryTo(host, "Down", 4)) return false;
  host.Shot("02_entry_host");
  if (!Tap(host, "z", ShowsLobby, 120000, "host_lobby")) return false;
  host.Shot("03_lobby_alone");
  return true;
}

// The digit position 0..11 that the address caret (it blinks) stands under, or -1 while it
// is off. The caret is wider than a digit, so it is known by its left edge.
int CaretPosition(const Shot& s) {
  int left = s.w;
  for (int y = 296 * 5 / 8 + 1; y < 304 * 5 / 8 - 1 && s.w; ++y)
    for (int x = 540 * 5 / 8; x < 920 * 5 / 8 && x < left; ++x)
      if (Near(s.At(x, y), kMark, 40)) left = x;
  for (int position = 0; position < 12; ++position)
    if (abs((548 + 96 * (position / 3) + 24 * (position % 3)) * 5 / 8 - left) <= 4) return position;
  return -1;
}
// A joiner types the address digit by digit (join is the menu's default): each digit is held
// until the caret steps on, the last until its cell shows it. A digit is typed once per
// press, and the next one only after a pass with no key down.
bool TypeAddress(NetProgram& p, const std::array<uint8_t, 4>& address) {
  if (!EntryTo(p, "Down", 1)) return false;
  char digits[13];
  std::snprintf(digits, sizeof digits, "%03u%03u%03u%03u", unsigned(address[0]), unsigned(address[1]),
                unsigned(address[2]), unsigned(address[3]));
  for (int d = 0; d < 12; ++d) {
    const std::string key(1, digits[d]);
    bool ok;
    if (d < 11) {
      ok = Tap(p, key, [d](const Shot& s) { return CaretPosition(s) == d + 1; }, 15000, "digit" + std::to_string(d));
    } else if (digits[d] == '0') {
      // A 0 typed over the 0 there shows nothing new.
      p.Key(key, 1, 300);
      ok = true;
    } else {
      const std::vector<uint32_t> before = LastDigitCell(p.Grab());
      ok = Tap(p, key, [&](const Shot& s) { return LastDigitCell(s) != before; }, 15000, "digit11");
    }
    if (!ok) return false;
  }
  p.Shot("04_entry_address_typed");
  return EntryTo(p, "Down", 2) && EntryTo(p, "Down", 3) && EntryTo(p, "Down", 4);
}

// A joiner picks history entry `entry` (0, or 12..23: right, then down) and goes down to start.
bool PickAddress(NetProgram& p, int entry) {
  if (!EntryTo(p, "Down", 1) || !EntryTo(p, "Down", 2)) return false;
  if (!Tap(p, "z", [](const Shot& s) { return ShowsHistoryAt(s, 0); }, 20000, "history")) return false;
  for (int at = 0; at != entry;) {
    const int next = at < 12 ? at + 12 : at + 1;
    if (!Tap(p, at < 12 ? "Right" : "Down", [next](const Shot& s) { return ShowsHistoryAt(s, next); }, 10000,
                "history_cursor"))
      return false;
    at = next;
  }
  p.Shot("04_history_pick");
  // Back on the menu's history item: down to start.
  if (!Tap(p, "z", [](const Shot& s) { return EntryItemLit(s, 2); }, 20000, "entry_again")) return false;
  if (!EntryTo(p, "Down", 3) || !EntryTo(p, "Down", 4)) return false;
  p.Shot("04_entry_after_pick");
  return true;
}

// Start on the entry menu: it dials.
bool Join(NetProgram& p) {
  return Tap(p, "z", [](const Shot& s) { return !ShowsEntry(s); }, 15000, "join");
}

// Esc on the title menu ends the program; true when it ended cleanly.
bool Quit(NetProgram& p) {
  int status = XvfbSession::kTimedOut;
  for (int attempt = 0; attempt < 3 && status == XvfbSession::kTimedOut; ++attempt) {
    p.Focus();
    p.Key("Escape", 1, 0);
    status = p.WaitExit(15000);
  }
  return status != XvfbSession::kTimedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The host leaves through the Esc dialog; true once it is back on its title.
bool HostLeaves(NetProgram& host) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    host.Key("Escape", 1, 900);
    if (attempt == 0) host.Shot("09_host_exit_dialog");
    host.Key("z", 1, 0);
    if (Eventually([&] { return ShowsTitleMenu(host.Grab()); }, 30000)) return true;
  }
  return host.Until(ShowsTitleMenu, 0, "host_title");
}

NetPrograms::Options BaseOptions(int count) {
  NetPrograms::Options o;
  o.count = count;
  o.program = VORN_EXE;
  o.loopbackLauncher = VORN_LOOPBACK;
  o.shotDir = std::string(NETFRONT_E2E_SHOT_DIR);
  return o;
}

TEST(NetFrontPrograms, FiveProgramsThroughTheRelayFillTheRoomChatAndPart) {
  NetPrograms::Options o = BaseOptions(5);
  o.shotDir += "/five";
  o.relay = true;
  o.relaySeed = 50;
  // Two keep the empty default name; the fifth is turned away.
  o.names = {"Hana", "Jon", "", "", "Mo"};
  // The relay's address at entry 0 or 13, among others that lead nowhere.
  const std::array<uint8_t, 4> nowhere = {192, 168, 0, 9};
  o.histories.assign(5, std::vector<std::array<uint8_t, 4>>(24, nowhere));
  o.hostInHistory = {-1, -1, 0, 13, 0};
  NetPrograms set(o);
  std::string error;
  ASSERT_TRUE(set.Start(&error)) << error;
  if (!set.InNamespaces()) std::cerr << "no network namespaces here: the loopback launcher stands in\n";
  NetRelay& relay = *set.Relay();

  ASSERT_TRUE(Together(set, {0, 1, 2, 3, 4}, ToEntry)) << set.AllStderr();
  // While the host opens its room, one joiner types the relay's address and the others pick
  // it from their history (the fifth too, to wait on its start item).
  ASSERT_TRUE(Together(set, {0, 1, 2, 3, 4}, [&](NetProgram& p) {
    switch (p.Index()) {
      case 0: return HostOpensLobby(p);
      case 1: return TypeAddress(p, NetPrograms::Octets(set.HostAddressForJoiners()));
      default: return PickAddress(p, p.Index() == 3 ? 13 : 0);
    }
  })) << set.AllStderr();

  // Three join at once.
  ASSERT_TRUE(Together(set, {1, 2, 3}, [&](NetProgram& p) { return Join(p) && p.Until(ShowsLobby, 120000, "joiner_lobby"); }))
      << set.AllStderr();
  ASSERT_TRUE(Eventually(
      [&] {
        for (int i = 0; i < 4; ++i)
          if (!ShowsPlayerRow(set[i].Grab(), 3)) return false;
        return true;
      },
      20000))
      << set.AllStderr();
  for (int i = 0; i < 4; ++i) set[i].Shot("05_lobby_four");
  // Hana and Jon by name; the two with the empty default name show none.
  int named = 0;
  for (int n = 0; n < 4; ++n) named += RowHasName(set[0].Grab(), n);
  EXPECT_EQ(named, 2);

  // The fifth finds the room full: the host refused it (a slot answer, no version sent).
  ASSERT_TRUE(Join(set[4]));
  ASSERT_TRUE(set[4].Until(ShowsErrorPanel, 30000, "room_full")) << set.AllStderr();
  set[4].Shot("06_room_full");
  NetRelay::LaneCounts fifth = relay.Counts(3);
  EXPECT_EQ(fifth.connections, 1);
  EXPECT_EQ(fifth.toJoiner.types[2].tcpFrames, 1u);
  EXPECT_EQ(fifth.toJoiner.types[3].tcpFrames, 0u);
  EXPECT_EQ(relay.Counts(0).toJoiner.types[3].tcpFrames, 1u);
  // The others' rooms are as they were.
  EXPECT_TRUE(ShowsPlayerRow(set[0].Grab(), 3));
  EXPECT_FALSE(ShowsPlayerRow(set[0].Grab(), 4));

  // A chat line typed on a joiner shows on the host and back on that joiner.
  EXPECT_EQ(ChatInk(set[0].Grab()), 0);
  set[1].Type("hello host");
  set[1].Key("Return");
  EXPECT_TRUE(Eventually(
      [&] { return ChatInk(set[0].Grab()) > 30 && ChatInk(set[1].Grab()) > 30 && ChatInk(set[3].Grab()) > 30; }, 20000));
  for (int i = 0; i < 4; ++i) set[i].Shot("08_chat");
  EXPECT_GE(relay.Counts(0).toHost.types[1].tcpFrames, 1u);

  // The fifth's panel stayed all the while; a key takes it to the title.
  EXPECT_TRUE(ShowsErrorPanel(set[4].Grab()));
  EXPECT_TRUE(Tap(set[4], "z", ShowsTitleMenu, 30000, "fifth_title"));
  set[4].Shot("07_fifth_title");

  // The host leaves through the Esc dialog; every joiner is back on its title.
  EXPECT_TRUE(HostLeaves(set[0]));
  EXPECT_TRUE(Together(set, {1, 2, 3}, [](NetProgram& p) { return p.Until(ShowsTitleMenu, 30000, "title_again"); }));
  for (int i = 0; i < 4; ++i) set[i].Shot("10_title_again");
  for (int lane = 0; lane < 3; ++lane) EXPECT_EQ(relay.Counts(lane).toJoiner.types[29].tcpFrames, 1u) << lane;

  EXPECT_TRUE(Together(set, {0, 1, 2, 3, 4}, Quit));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(set[i].Stderr(), "") << "program " << i;
}

TEST(NetFrontPrograms, TwoProgramsThroughTheLoopbackLauncherMeetChatAndPart) {
  NetPrograms::Options o = BaseOptions(2);
  o.shotDir += "/loopback";
  o.loopback = true;
  o.names = {"Hana", "Jon"};
  NetPrograms set(o);
  std::string error;
  ASSERT_TRUE(set.Start(&error)) << error;
  EXPECT_FALSE(set.InNamespaces());
  NetProgram &host = set[0], &joiner = set[1];

  ASSERT_TRUE(Together(set, {0, 1}, ToEntry)) << set.AllStderr();
  ASSERT_TRUE(Together(set, {0, 1}, [&](NetProgram& p) {
    return p.Index() == 0 ? HostOpensLobby(p) : TypeAddress(p, NetPrograms::Octets(set.HostAddressForJoiners()));
  })) << set.AllStderr();
  ASSERT_TRUE(Join(joiner));
  ASSERT_TRUE(joiner.Until(ShowsLobby, 120000, "joiner_lobby")) << set.AllStderr();
  ASSERT_TRUE(Eventually([&] { return ShowsPlayerRow(host.Grab(), 1) && ShowsPlayerRow(joiner.Grab(), 1); },
                                   60000));
  host.Shot("05_lobby_two");
  joiner.Shot("05_lobby_two");

  EXPECT_EQ(ChatInk(host.Grab()), 0);
  joiner.Type("hello host");
  joiner.Key("Return");
  EXPECT_TRUE(Eventually([&] { return ChatInk(host.Grab()) > 30 && ChatInk(joiner.Grab()) > 30; }, 60000));
  host.Shot("06_chat");
  joiner.Shot("06_chat");

  EXPECT_TRUE(HostLeaves(host));
  EXPECT_TRUE(joiner.Until(ShowsTitleMenu, 90000, "joiner_title"));
  host.Shot("07_title_again");
  joiner.Shot("07_title_again");

  EXPECT_TRUE(Together(set, {0, 1}, Quit));
  EXPECT_EQ(host.Stderr(), "");
  EXPECT_EQ(joiner.Stderr(), "");
}

}  // namespace
