// Several real programs of the game for the network end-to-end tests. Each runs from a folder
// of its own (the sample data set and its own settings file: player name, keep-running on, no
// opening movie, the keyboard for player 1, an address history) on a virtual display of its
// own (keys go to the focused window; the single-instance claim is per display), inside a
// network namespace of its own that the harness makes and removes. Where namespaces cannot be
// made (or the test asks), each runs through the loopback launcher with an address of its own
// on the loopback device instead. Optionally a relay (net_relay.h) stands between every
// joining program (1, 2, ...) and the host (program 0): joiners dial RelayAddress().
//
// Every wait is bounded. A failed wait keeps the screen and the program's stacks in the
// screenshot folder; Stderr() gives what a program wrote to its standard error.
//
// A test using it adds tests/support/net/net_programs.cpp to its sources and links
// sampledata_dataset, game and X11 (it writes the data set and the settings files).
#pragma once

#include <sys/types.h>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net_relay.h"
#include "window_grab.h"
#include "window_link.h"

class XvfbSession;
class NetNamespaces;

class NetProgram {
 public:
  int Index() const { return index_; }
  pid_t Pid() const { return pid_; }
  // Its own address: where its connections and datagrams come from.
  const std::string& Address() const { return address_; }
  const std::string& Folder() const { return folder_; }
  const std::string& Display() const;

  // Waits for the game's window (the programs start in parallel: call it after Start).
  bool FindWindow(int timeoutMs = 90000);
  WindowShot Grab() const;
  // Keeps the window as <shot folder>/<step>_p<index>.png.
  void Shot(const std::string& step) const;
  void Focus() const;
  // An xdotool key name ("z", "Return", "Down", "F1"), held for `holdMs` so that a pass of
  // the game sees it down (it reads the keyboard's state once per pass, and a loaded
  // machine makes passes long), then `gapMs` of nothing. Autorepeat is off on the displays,
  // so a long hold is one press.
  void Key(const std::string& key, int times = 1, int gapMs = 300, int holdMs = 700) const;
  // Typed text (for the text boxes).
  void Type(const std::string& text) const;
  // Presses `key` until `probe` holds on the screen: a press the program missed (it was
  // busy, or its screen was still fading in) is pressed again after `retryMs`. False, with
  // the screen kept, when the time is up.
  bool Press(const std::string& key, const std::function<bool(const WindowShot&)>& probe, int timeoutMs,
             const std::string& what, int retryMs = 2500) const;
  // Holds `key` down until `probe` holds on the screen, then lets it go: the program takes
  // the press on whichever pass first sees it down, however slow its passes are, and the
  // test waits no longer than that (autorepeat is off, so holding makes no second press).
  // With `repressMs`, a press that showed nothing by then (one the program took before it
  // listened) is let go and pressed again: only for steps where a second press does no harm.
  // False, with the screen kept, when the time is up.
  bool Hold(const std::string& key, const std::function<bool(const WindowShot&)>& probe, int timeoutMs,
            const std::string& what, int repressMs = 0) const;
  // Repeats `probe` on a fresh grab every 50 ms until true or the time is up; on a time-out
  // keeps the screen as timeout_<what> and the program's stacks beside it.
  bool Until(const std::function<bool(const WindowShot&)>& probe, int timeoutMs, const std::string& what) const;
  // The raw wait status, or XvfbSession::kTimedOut.
  int WaitExit(int timeoutMs);
  bool Running();
  std::string Stderr() const;

 private:
  friend class NetPrograms;
  int index_ = 0;
  pid_t pid_ = -1;
  bool exited_ = false;
  std::string address_, folder_, shotDir_, windowId_;
  XvfbSession* x_ = nullptr;
  // One display link for the program's grabs, made at the first; a lock, as the steps that
  // watch several programs at once grab from threads of their own.
  mutable std::mutex grabLock_;
  mutable std::unique_ptr<WindowLink> link_;
};

class NetPrograms {
 public:
  struct Options {
    int count = 2;
    std::string program;           // the game (the Vorn target)
    std::string loopbackLauncher;  // the loopback launcher target; empty: no fallback (skip)
    bool loopback = false;         // use the loopback fallback even where namespaces work
    std::string shotDir;           // screenshots and stacks; made when missing
    std::vector<std::string> names;  // player names by program; missing: empty, as by default
    // Address histories by program (up to 24 entries each); missing: the default.
    std::vector<std::vector<std::array<uint8_t, 4>>> histories;
    // By program: the history entry (0..23) that gets HostAddressForJoiners(), -1 none.
    std::vector<int> hostInHistory;
    // 30 frames a second and a rest on every pass unless asked: several programs share a
    // few cores, and a program that falls far behind misses key presses.
    bool fps60 = false;
    bool loadReduction = true;
    bool relay = false;
    uint32_t relaySeed = 1;
    double relayDropRate = 0;
    // Frame types the relay logs with their first payload bytes (NetRelay::Options).
    std::vector<int> relayLogTypes;
    size_t relayLogBytes = 8;
  };

  explicit NetPrograms(Options options);
  // Ends the programs that still run, the relay, the displays and the namespaces, and
  // removes the folders.
  ~NetPrograms();
  NetPrograms(const NetPrograms&) = delete;
  NetPrograms& operator=(const NetPrograms&) = delete;

  // Folders, namespaces (or the fallback), relay, displays, then every program at once.
  // False with the reason; *skip is set when the machine cannot run it at all (no
  // namespaces and no launcher given).
  bool Start(std::string* error, bool* skip = nullptr);

  int Count() const { return int(programs_.size()); }
  NetProgram& operator[](int i) { return *programs_[size_t(i)]; }
  bool InNamespaces() const { return namespaces_ != nullptr; }
  // What a joining program dials: the relay when there is one, else program 0.
  std::string HostAddressForJoiners() const;
  NetRelay* Relay() { return relay_.get(); }
  // The program's address as the octets typed on the entry screen.
  static std::array<uint8_t, 4> Octets(const std::string& address);
  // Every program's standard error, labelled, for a failure message.
  std::string AllStderr() const;

 private:
  std::string AddressOf(int i) const;

  Options options_;
  std::string root_;
  std::unique_ptr<NetNamespaces> namespaces_;
  std::vector<std::unique_ptr<XvfbSession>> displays_;
  std::vector<std::unique_ptr<NetProgram>> programs_;
  std::unique_ptr<NetRelay> relay_;
};
