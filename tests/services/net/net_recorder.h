// The game side of the transport tests: a message handler that records what it is given,
// and small helpers to wait for things with a bound.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/net.h"

namespace nettest {

struct Delivery {
  std::string from;  // the sender's name when the handler ran
  uint32_t type = 0;
  bool hasPayload = false;
  std::string payload;
};

class Recorder {
 public:
  static Recorder& Get() {
    static Recorder r;
    return r;
  }
  void Reset(int refuseType = -1) {
    std::lock_guard<std::mutex> lk(m_);
    got_.clear();
    refuseType_ = refuseType;
  }
  // Waits until `pred` holds for the deliveries so far (or the time runs out).
  bool WaitFor(const std::function<bool(const std::vector<Delivery>&)>& pred, int timeoutMs = 5000) {
    std::unique_lock<std::mutex> lk(m_);
    return cv_.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return pred(got_); });
  }
  bool WaitCount(size_t n, int timeoutMs = 5000) {
    return WaitFor([n](const std::vector<Delivery>& d) { return d.size() >= n; }, timeoutMs);
  }
  std::vector<Delivery> Snapshot() {
    std::lock_guard<std::mutex> lk(m_);
    return got_;
  }

  static int32_t Handler(CPeer* sender, const void* payload, uint32_t type, int32_t length) {
    Delivery d;
    LockPeers();
    d.from = sender && sender->GetName() ? sender->GetName() : "";
    UnlockPeers();
    d.type = type;
    d.hasPayload = payload != nullptr;
    if (payload && length > 0) d.payload.assign(static_cast<const char*>(payload), size_t(length));
    Recorder& r = Get();
    std::lock_guard<std::mutex> lk(r.m_);
    r.got_.push_back(d);
    r.cv_.notify_all();
    return int(type) == r.refuseType_ ? 0 : 1;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<Delivery> got_;
  int refuseType_ = -1;
};

// Polls `pred` every 10 ms until it holds or the time runs out.
inline bool PollUntil(const std::function<bool()>& pred, int timeoutMs = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Copies of what the peer list says about one peer, read under the lock.
struct PeerView {
  bool found = false;
  int32_t state = -1;
  std::string address;
  bool host = false, local = false;
};

inline PeerView ViewPeer(const char* name) {
  PeerView v;
  LockPeers();
  if (CPeer* p = GetPeerList()->FindByName(name)) {
    v.found = true;
    v.state = p->GetState();
    v.address = p->GetAddress();
    v.host = p->IsHost();
    v.local = p->IsLocal();
  }
  UnlockPeers();
  return v;
}

inline int RemotePeerCount() {
  int n = 0;
  LockPeers();
  for (CPeer* p = GetPeerList()->First(); p; p = p->GetNext())
    if (!p->IsLocal()) ++n;
  UnlockPeers();
  return n;
}

// A payload whose bytes say where they were, so that reordering or loss shows.
inline std::string Pattern(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 7 + size_t(seed) * 31) & 0xFF);
  return s;
}

}  // namespace nettest
