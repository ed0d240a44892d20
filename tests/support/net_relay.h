// A relay between joining programs of the game and their host, for tests of several
// programs: each joiner dials the relay as its host, and the relay connects on to the host
// from an address of its own per joiner (the host takes one connection per address). TCP
// passes unchanged both ways, and a close on one side closes the other once what it sent has
// gone through; datagrams pass both ways from those addresses, since the transport knows a
// peer's datagrams by the address of its connection. A seeded share of datagrams is dropped,
// one joiner's traffic can be held for a while, and every frame is counted by type. Frames of
// the types a test names are also logged with their time and first payload bytes (the scene
// states a host announces, the frame numbers of its snapshots).
//
// Each joiner has a lane and a thread of its own, so a joiner that stops reading holds up no
// other. The relay's sockets can be opened inside a network namespace while the test itself
// stays outside. Every wait inside is bounded; Stop (or the destructor) ends the threads.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class NetRelay {
 public:
  struct Lane {
    std::string joiner;   // the joining program's address: its connection and datagrams come from here
    std::string outward;  // the relay's own address toward the host for this joiner
  };
  struct Options {
    std::string listen;   // the address joiners dial (the relay's)
    std::string host;     // the host's address
    std::vector<Lane> lanes;
    uint16_t port = 14500;
    uint32_t seed = 1;
    double dropRate = 0;  // share of datagrams dropped, each way, 0..1
    std::string netns;    // name of the network namespace to open the sockets in; empty: the test's own
    std::vector<int> logTypes;  // frame types logged (Flow::log), each way
    size_t logBytes = 8;        // payload bytes kept per logged frame
  };

  // One logged frame, as it reached the relay: a datagram is logged before the seeded drop
  // decides its fate (`dropped`), so the log shows what its sender sent.
  struct Logged {
    std::chrono::steady_clock::time_point at;
    int type = 0;
    bool udp = false, dropped = false;
    uint32_t bytes = 0;   // the whole frame, header included
    std::string head;     // its first payload bytes
  };

  // Frames of one type in one direction of one lane.
  struct TypeCount {
    uint64_t tcpFrames = 0, tcpBytes = 0, udpFrames = 0, udpBytes = 0;
  };
  // One direction of one lane. Bytes count whole frames, headers included.
  struct Flow {
    uint64_t tcpBytes = 0;
    uint64_t datagrams = 0, datagramBytes = 0;  // forwarded
    uint64_t dropped = 0;                       // datagrams dropped by the seeded share
    std::map<int, TypeCount> types;             // by frame type
  };
  struct LaneCounts {
    Flow toHost, toJoiner;
    int connections = 0;  // joiner connections carried so far
    bool connected = false;
    std::chrono::steady_clock::time_point closedAt{};  // when the last connection ended
  };

  explicit NetRelay(Options options);
  ~NetRelay();
  NetRelay(const NetRelay&) = delete;
  NetRelay& operator=(const NetRelay&) = delete;

  // Opens every socket and starts the threads; false with a reason when a socket cannot be
  // opened (an address that is not there, a port in use).
  bool Start(std::string* error);
  void Stop();

  // While held, nothing of the lane moves either way: its TCP bytes wait in the sockets and
  // its datagrams in the relay (up to a few thousand, the oldest dropped beyond). Release
  // lets them go on, in order.
  void Hold(int lane);
  void Release(int lane);
  // While set, the lane's stream toward the host stops at the relay: it is still read (and
  // counted and logged) but kept, and when the joiner's side closes meanwhile, the lane's
  // connection ends whole and what was kept is lost with it, as if the joiner had died before
  // its last bytes got through. Cleared, the kept bytes go on.
  void HoldToHost(int lane, bool hold);
  void SetDropRate(double rate);
  // Whole frames (header and payload each) put into the lane's stream toward the host between
  // two of the joiner's own frames, as if the joiner had sent them: counted and logged as its.
  // They go once the lane carries a connection; while it does not, they wait.
  void InjectToHost(int lane, const std::string& frames);

  LaneCounts Counts(int lane) const;
  // The logged frames of one direction of a lane (Options::logTypes), from entry `from` on.
  std::vector<Logged> Log(int lane, bool toHost, size_t from = 0) const;
  // The lane of a joiner's address, or -1.
  int LaneOf(const std::string& joiner) const;

  struct LaneState;

 private:
  void FrontLoop();
  void LaneLoop(int lane);

  Options options_;
  std::atomic<bool> stop_{false};
  std::atomic<uint32_t> dropRate_{0};  // parts per 2^32 - 1
  int listener_ = -1, frontUdp_ = -1;
  uint32_t hostIp_ = 0, listenIp_ = 0;
  std::vector<std::unique_ptr<LaneState>> lanes_;
  std::vector<std::thread> threads_;
};

// Runs `body` on a thread inside the network namespace `netns` (its name under /run/netns;
// empty: the caller's own) and waits for it: sockets it opens stay in that namespace. False
// when the namespace cannot be entered.
bool RunInNetNamespace(const std::string& netns, const std::function<void()>& body);
