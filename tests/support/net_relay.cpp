#include "net_relay.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>

namespace {

constexpr size_t kBufferLimit = 64 * 1024;  // bytes read ahead of a slow side
constexpr size_t kHeldLimit = 4096;         // datagrams kept while a lane is held
constexpr int kConnectMs = 3000;
constexpr int kHalfCloseMs = 3000;          // a lane half closed this long is closed whole
constexpr int kPollMs = 10;
constexpr size_t kLogLimit = 1 << 18;       // logged frames per direction of a lane

bool EnterNetNamespace(const std::string& netns) {
  if (netns.empty()) return true;
  int fd = open(("/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = setns(fd, CLONE_NEWNET) == 0;
  close(fd);
  return ok;
}

sockaddr_in SockAddr(uint32_t ip, uint16_t port) {
  sockaddr_in sa;
  memset(&sa, 0, sizeof sa);
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = ip;
  sa.sin_port = htons(port);
  return sa;
}

int BoundSocket(int type, uint32_t ip, uint16_t port) {
  int s = socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  int one = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa = SockAddr(ip, port);
  if (bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    close(s);
    return -1;
  }
  return s;
}

void CloseFd(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

uint64_t SplitMix(uint64_t* x) {
  uint64_t z = (*x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

bool Logs(const NetRelay::Options& o, int type) {
  for (int t : o.logTypes)
    if (t == type) return true;
  return false;
}

// Counts the frames of a TCP stream as they pass, whatever the cut of the reads, and logs
// those of the asked types.
struct StreamParser {
  uint8_t header[4];
  int have = 0;       // header bytes so far
  int payload = 0;    // payload bytes still to skip
  bool lost = false;  // a negative length: the stream is not frames (any more)
  int logging = -1;   // the log entry still taking payload bytes
  size_t headLeft = 0;

  void Feed(const uint8_t* p, size_t n, NetRelay::Flow* flow, std::vector<NetRelay::Logged>* log,
            const NetRelay::Options& o) {
    while (n > 0 && !lost) {
      if (payload > 0) {
        size_t k = n < size_t(payload) ? n : size_t(payload);
        if (logging >= 0 && headLeft > 0) {
          const size_t h = k < headLeft ? k : headLeft;
          (*log)[size_t(logging)].head.append(reinterpret_cast<const char*>(p), h);
          headLeft -= h;
        }
        payload -= int(k);
        p += k;
        n -= k;
        continue;
      }
      header[have++] = *p++;
      --n;
      if (have < 4) continue;
      have = 0;
      int16_t length = int16_t(uint16_t(header[0] | header[1] << 8));
      int16_t type = int16_t(uint16_t(header[2] | header[3] << 8));
      if (length < 0) {
        lost = true;
        break;
      }
      payload = length;
      NetRelay::TypeCount& t = flow->types[type];
      ++t.tcpFrames;
      t.tcpBytes += uint64_t(length) + 4;
      logging = -1;
      if (Logs(o, type) && log->size() < kLogLimit) {
        NetRelay::Logged e;
        e.at = std::chrono::steady_clock::now();
        e.type = type;
        e.bytes = uint32_t(length) + 4;
        log->push_back(std::move(e));
        logging = int(log->size() - 1);
        headLeft = o.logBytes;
      }
    }
  }
};

// The frames of an arrived datagram of the asked types, into the log.
void LogDatagramFrames(const uint8_t* p, size_t n, bool dropped, std::vector<NetRelay::Logged>* log,
                       const NetRelay::Options& o) {
  const auto now = std::chrono::steady_clock::now();
  while (n >= 4) {
    int16_t length = int16_t(uint16_t(p[0] | p[1] << 8));
    int16_t type = int16_t(uint16_t(p[2] | p[3] << 8));
    if (length < 0 || size_t(length) + 4 > n) return;
    if (Logs(o, type) && log->size() < kLogLimit) {
      NetRelay::Logged e;
      e.at = now;
      e.type = type;
      e.udp = true;
      e.dropped = dropped;
      e.bytes = uint32_t(length) + 4;
      e.head.assign(reinterpret_cast<const char*>(p + 4), size_t(length) < o.logBytes ? size_t(length) : o.logBytes);
      log->push_back(std::move(e));
    }
    p += 4 + length;
    n -= 4 + size_t(length);
  }
}

void CountDatagramFrames(const uint8_t* p, size_t n, NetRelay::Flow* flow) {
  while (n >= 4) {
    int16_t length = int16_t(uint16_t(p[0] | p[1] << 8));
    int16_t type = int16_t(uint16_t(p[2] | p[3] << 8));
    if (length < 0 || size_t(length) + 4 > n) return;
    NetRelay::TypeCount& t = flow->types[type];
    ++t.udpFrames;
    t.udpBytes += uint64_t(length) + 4;
    p += 4 + length;
    n -= 4 + size_t(length);
  }
}

// One direction of a lane's TCP connection pair.
struct Pipe {
  std::vector<uint8_t> buffer;  // read from the source, not yet taken by the destination
  bool eof = false;             // the source closed its sending side
  bool shut = false;            // and that close was passed on
  StreamParser parser;
};

}  // namespace

struct NetRelay::LaneState {
  uint32_t joinerIp = 0, outwardIp = 0;
  int outUdp = -1;  // the outward address at the port: the host's datagrams for this joiner

  std::mutex m;  // everything below
  bool held = false;
  bool holdUp = false;  // HoldToHost
  std::string injectUp;  // InjectToHost's frames, not yet in the stream
  struct Held {
    bool toHost;
    std::vector<uint8_t> bytes;
  };
  std::deque<Held> heldDatagrams;
  int pendingJoiner = -1;  // accepted, not yet taken by the lane's thread
  bool busy = false;       // the lane carries a connection
  uint64_t rng[2] = {0, 0};
  LaneCounts counts;
  std::vector<NetRelay::Logged> logUp, logDown;  // toward the host, toward the joiner
};

NetRelay::NetRelay(Options options) : options_(std::move(options)) { SetDropRate(options_.dropRate); }

NetRelay::~NetRelay() { Stop(); }

void NetRelay::SetDropRate(double rate) {
  if (rate < 0) rate = 0;
  if (rate > 1) rate = 1;
  dropRate_.store(uint32_t(rate * 4294967295.0));
}

bool NetRelay::Start(std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    Stop();
    return false;
  };
  if (inet_pton(AF_INET, options_.listen.c_str(), &listenIp_) != 1) return fail("bad listen address");
  if (inet_pton(AF_INET, options_.host.c_str(), &hostIp_) != 1) return fail("bad host address");
  lanes_.clear();
  for (size_t i = 0; i < options_.lanes.size(); ++i) {
    auto lane = std::make_unique<LaneState>();
    if (inet_pton(AF_INET, options_.lanes[i].joiner.c_str(), &lane->joinerIp) != 1 ||
        inet_pton(AF_INET, options_.lanes[i].outward.c_str(), &lane->outwardIp) != 1)
      return fail("bad lane address " + std::to_string(i));
    // Each direction draws from a sequence of its own, so that what one lane or direction
    // sends changes nothing of another's drops.
    for (int d = 0; d < 2; ++d) {
      uint64_t x = (uint64_t(options_.seed) << 16) ^ (i << 1) ^ uint64_t(d);
      lane->rng[d] = SplitMix(&x);
    }
    lanes_.push_back(std::move(lane));
  }
  std::string failed;
  bool entered = RunInNetNamespace(options_.netns, [&] {
    listener_ = BoundSocket(SOCK_STREAM, listenIp_, options_.port);
    if (listener_ < 0 || listen(listener_, 16) != 0) {
      failed = "listen on " + options_.listen + ": " + strerror(errno);
      return;
    }
    frontUdp_ = BoundSocket(SOCK_DGRAM, listenIp_, options_.port);
    if (frontUdp_ < 0) {
      failed = "datagrams on " + options_.listen + ": " + strerror(errno);
      return;
    }
    for (size_t i = 0; i < lanes_.size(); ++i) {
      lanes_[i]->outUdp = BoundSocket(SOCK_DGRAM, lanes_[i]->outwardIp, options_.port);
      if (lanes_[i]->outUdp < 0) {
        failed = "datagrams on " + options_.lanes[i].outward + ": " + strerror(errno);
        return;
      }
    }
  });
  if (!entered) return fail("cannot enter network namespace " + options_.netns);
  if (!failed.empty()) return fail(failed);
  stop_.store(false);
  threads_.emplace_back([this] { FrontLoop(); });
  for (size_t i = 0; i < lanes_.size(); ++i) threads_.emplace_back([this, i] { LaneLoop(int(i)); });
  return true;
}

void NetRelay::Stop() {
  stop_.store(true);
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  CloseFd(&listener_);
  CloseFd(&frontUdp_);
  for (auto& lane : lanes_) {
    CloseFd(&lane->outUdp);
    CloseFd(&lane->pendingJoiner);
  }
}

int NetRelay::LaneOf(const std::string& joiner) const {
  for (size_t i = 0; i < options_.lanes.size(); ++i)
    if (options_.lanes[i].joiner == joiner) return int(i);
  return -1;
}

NetRelay::LaneCounts NetRelay::Counts(int lane) const {
  std::lock_guard<std::mutex> lock(lanes_[size_t(lane)]->m);
  return lanes_[size_t(lane)]->counts;
}

namespace {

// Under the lane's lock: one datagram on its way, counted when it leaves.
void SendDatagram(NetRelay::LaneState* lane, bool toHost, const uint8_t* p, size_t n, int frontUdp,
                  uint32_t hostIp, uint16_t port) {
  NetRelay::Flow& flow = toHost ? lane->counts.toHost : lane->counts.toJoiner;
  sockaddr_in to = SockAddr(toHost ? hostIp : lane->joinerIp, port);
  // The host hears the joiner at the lane's outward address, the joiner the host at the
  // address it dialled.
  int from = toHost ? lane->outUdp : frontUdp;
  if (sendto(from, p, n, MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) return;
  ++flow.datagrams;
  flow.datagramBytes += n;
  CountDatagramFrames(p, n, &flow);
}

}  // namespace

void NetRelay::Hold(int lane) {
  std::lock_guard<std::mutex> lock(lanes_[size_t(lane)]->m);
  lanes_[size_t(lane)]->held = true;
}

std::vector<NetRelay::Logged> NetRelay::Log(int lane, bool toHost, size_t from) const {
  LaneState* l = lanes_[size_t(lane)].get();
  std::lock_guard<std::mutex> lock(l->m);
  const std::vector<Logged>& log = toHost ? l->logUp : l->logDown;
  return from < log.size() ? std::vector<Logged>(log.begin() + long(from), log.end()) : std::vector<Logged>();
}

void NetRelay::HoldToHost(int lane, bool hold) {
  std::lock_guard<std::mutex> lock(lanes_[size_t(lane)]->m);
  lanes_[size_t(lane)]->holdUp = hold;
}

void NetRelay::InjectToHost(int lane, const std::string& frames) {
  std::lock_guard<std::mutex> lock(lanes_[size_t(lane)]->m);
  lanes_[size_t(lane)]->injectUp += frames;
}

void NetRelay::Release(int lane) {
  LaneState* l = lanes_[size_t(lane)].get();
  std::lock_guard<std::mutex> lock(l->m);
  l->held = false;
  for (const LaneState::Held& d : l->heldDatagrams)
    SendDatagram(l, d.toHost, d.bytes.data(), d.bytes.size(), frontUdp_, hostIp_, options_.port);
  l->heldDatagrams.clear();
}

namespace {

// Under the lane's lock: the seeded drop, then on or held.
void PassDatagram(NetRelay::LaneState* lane, bool toHost, const uint8_t* p, size_t n, uint32_t dropRate,
                  int frontUdp, uint32_t hostIp, const NetRelay::Options& o) {
  uint64_t draw = SplitMix(&lane->rng[toHost ? 0 : 1]) >> 32;
  const bool drop = dropRate > 0 && draw <= dropRate;
  NetRelay::Flow& flow = toHost ? lane->counts.toHost : lane->counts.toJoiner;
  if (!o.logTypes.empty()) LogDatagramFrames(p, n, drop, toHost ? &lane->logUp : &lane->logDown, o);
  if (drop) {
    ++flow.dropped;
    return;
  }
  if (lane->held) {
    if (lane->heldDatagrams.size() >= kHeldLimit) lane->heldDatagrams.pop_front();
    lane->heldDatagrams.push_back({toHost, std::vector<uint8_t>(p, p + n)});
    return;
  }
  SendDatagram(lane, toHost, p, n, frontUdp, hostIp, o.port);
}

}  // namespace

void NetRelay::FrontLoop() {
  if (!EnterNetNamespace(options_.netns)) return;
  uint8_t datagram[65536];
  while (!stop_.load()) {
    pollfd p[2] = {{listener_, POLLIN, 0}, {frontUdp_, POLLIN, 0}};
    if (poll(p, 2, kPollMs) <= 0) continue;
    if (p[0].revents & POLLIN) {
      sockaddr_in from;
      socklen_t len = sizeof from;
      int s = accept4(listener_, reinterpret_cast<sockaddr*>(&from), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (s >= 0) {
        LaneState* lane = nullptr;
        for (auto& l : lanes_)
          if (l->joinerIp == from.sin_addr.s_addr) lane = l.get();
        bool taken = false;
        if (lane) {
          std::lock_guard<std::mutex> lock(lane->m);
          // A joiner that dials again at once waits until the lane has closed its last
          // connection; one more than that is refused.
          if (lane->pendingJoiner < 0) {
            lane->pendingJoiner = s;
            taken = true;
          }
        }
        if (!taken) close(s);  // a stranger, or a third connection on a busy lane
      }
    }
    if (p[1].revents & POLLIN) {
      for (int k = 0; k < 64; ++k) {
        sockaddr_in from;
        socklen_t len = sizeof from;
        ssize_t n = recvfrom(frontUdp_, datagram, sizeof datagram, MSG_DONTWAIT,
                             reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) break;
        for (auto& l : lanes_)
          if (l->joinerIp == from.sin_addr.s_addr) {
            std::lock_guard<std::mutex> lock(l->m);
            PassDatagram(l.get(), true, datagram, size_t(n), dropRate_.load(), frontUdp_, hostIp_, options_);
          }
      }
    }
  }
}

void NetRelay::LaneLoop(int index) {
  if (!EnterNetNamespace(options_.netns)) return;
  LaneState* lane = lanes_[size_t(index)].get();
  int joiner = -1, host = -1;
  Pipe up, down;  // joiner to host, host to joiner
  std::chrono::steady_clock::time_point halfClosed{};
  std::vector<uint8_t> chunk(16384);

  auto closeLane = [&] {
    CloseFd(&joiner);
    CloseFd(&host);
    up = Pipe();
    down = Pipe();
    std::lock_guard<std::mutex> lock(lane->m);
    lane->busy = false;
    lane->counts.connected = false;
    lane->counts.closedAt = std::chrono::steady_clock::now();
  };

  while (!stop_.load()) {
    if (joiner < 0) {
      int s;
      {
        std::lock_guard<std::mutex> lock(lane->m);
        s = lane->pendingJoiner;
        lane->pendingJoiner = -1;
        if (s >= 0) lane->busy = true;
      }
      if (s >= 0) {
        // The host's side, from the lane's own address; a host that does not answer closes
        // the joiner's side, as a refused connection would.
        int h = BoundSocket(SOCK_STREAM, lane->outwardIp, 0);
        sockaddr_in to = SockAddr(hostIp_, options_.port);
        bool ok = h >= 0;
        if (ok && connect(h, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
          ok = errno == EINPROGRESS;
          pollfd pw = {h, POLLOUT, 0};
          for (int waited = 0; ok && waited < kConnectMs && !stop_.load(); waited += 50)
            if (poll(&pw, 1, 50) > 0) break;
          int err = 0;
          socklen_t len = sizeof err;
          ok = ok && (pw.revents & POLLOUT) && getsockopt(h, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
        }
        if (!ok) {
          if (h >= 0) close(h);
          close(s);
          std::lock_guard<std::mutex> lock(lane->m);
          lane->busy = false;
        } else {
          joiner = s;
          host = h;
          std::lock_guard<std::mutex> lock(lane->m);
          ++lane->counts.connections;
          lane->counts.connected = true;
        }
      }
    }

    bool held, holdUp;
    {
      std::lock_guard<std::mutex> lock(lane->m);
      held = lane->held;
      holdUp = lane->holdUp;
    }
    pollfd p[3];
    int n = 0;
    p[n++] = {lane->outUdp, POLLIN, 0};
    int ij = -1, ih = -1;
    if (joiner >= 0 && !held) {
      short ej = short((!up.eof && up.buffer.size() < kBufferLimit ? POLLIN : 0) | (!down.buffer.empty() ? POLLOUT : 0));
      short eh = short((!down.eof && down.buffer.size() < kBufferLimit ? POLLIN : 0) |
                       (!up.buffer.empty() && !holdUp ? POLLOUT : 0));
      ij = n;
      p[n++] = {joiner, ej, 0};
      ih = n;
      p[n++] = {host, eh, 0};
    }
    if (poll(p, nfds_t(n), kPollMs) < 0) continue;

    if (p[0].revents & POLLIN) {
      uint8_t datagram[65536];
      for (int k = 0; k < 64; ++k) {
        sockaddr_in from;
        socklen_t len = sizeof from;
        ssize_t r = recvfrom(lane->outUdp, datagram, sizeof datagram, MSG_DONTWAIT,
                             reinterpret_cast<sockaddr*>(&from), &len);
        if (r < 0) break;
        if (from.sin_addr.s_addr != hostIp_) continue;
        std::lock_guard<std::mutex> lock(lane->m);
        PassDatagram(lane, false, datagram, size_t(r), dropRate_.load(), frontUdp_, hostIp_, options_);
      }
    }
    if (ij < 0) continue;
    // Under the lock, so that once Hold returns not one more byte of the lane moves.
    std::unique_lock<std::mutex> lock(lane->m);
    if (lane->held) continue;
    holdUp = lane->holdUp;

    // Only where the joiner's stream so far ends on a whole frame, so that no frame is cut.
    if (!lane->injectUp.empty() && up.parser.have == 0 && up.parser.payload == 0 && !up.eof) {
      const auto* b = reinterpret_cast<const uint8_t*>(lane->injectUp.data());
      lane->counts.toHost.tcpBytes += lane->injectUp.size();
      up.parser.Feed(b, lane->injectUp.size(), &lane->counts.toHost, &lane->logUp, options_);
      up.buffer.insert(up.buffer.end(), b, b + lane->injectUp.size());
      lane->injectUp.clear();
    }
    bool broken = (p[ij].revents | p[ih].revents) & (POLLERR | POLLNVAL);
    // Reads, then writes, for each direction.
    struct Way {
      int src, dst;
      short srcEvents;
      Pipe* pipe;
    } ways[2] = {{joiner, host, p[ij].revents, &up}, {host, joiner, p[ih].revents, &down}};
    for (Way& w : ways) {
      if (broken) break;
      if ((w.srcEvents & (POLLIN | POLLHUP)) && !w.pipe->eof && w.pipe->buffer.size() < kBufferLimit) {
        ssize_t r = recv(w.src, chunk.data(), chunk.size(), MSG_DONTWAIT);
        if (r > 0) {
          Flow& flow = w.pipe == &up ? lane->counts.toHost : lane->counts.toJoiner;
          flow.tcpBytes += uint64_t(r);
          w.pipe->parser.Feed(chunk.data(), size_t(r), &flow, w.pipe == &up ? &lane->logUp : &lane->logDown, options_);
          w.pipe->buffer.insert(w.pipe->buffer.end(), chunk.begin(), chunk.begin() + r);
        } else if (r == 0) {
          w.pipe->eof = true;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
          broken = true;
        }
      }
      if (holdUp && w.pipe == &up) {
        // The joiner is gone with what the relay kept: the host never gets it.
        if (up.eof) broken = true;
        continue;
      }
      if (!w.pipe->buffer.empty()) {
        ssize_t r = send(w.dst, w.pipe->buffer.data(), w.pipe->buffer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (r > 0)
          w.pipe->buffer.erase(w.pipe->buffer.begin(), w.pipe->buffer.begin() + r);
        else if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
          broken = true;
      }
      // What one side sent before it closed has gone through: the other side hears the
      // close, and can still answer until it closes too.
      if (w.pipe->eof && w.pipe->buffer.empty() && !w.pipe->shut) {
        shutdown(w.dst, SHUT_WR);
        w.pipe->shut = true;
        if (halfClosed == std::chrono::steady_clock::time_point{}) halfClosed = std::chrono::steady_clock::now();
      }
    }
    bool done = up.shut && down.shut;
    bool stale = (up.shut || down.shut) &&
                 std::chrono::steady_clock::now() - halfClosed > std::chrono::milliseconds(kHalfCloseMs);
    lock.unlock();
    if (broken || done || stale) {
      closeLane();
      halfClosed = {};
    }
  }
  CloseFd(&joiner);
  CloseFd(&host);
}

bool RunInNetNamespace(const std::string& netns, const std::function<void()>& body) {
  bool ok = false;
  std::thread t([&] {
    ok = EnterNetNamespace(netns);
    if (ok) body();
  });
  t.join();
  return ok;
}
