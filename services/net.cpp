// The transport's peers, threads and calls.
#include <cstdlib>
#include <cstring>

#include "services/net_internal.h"

namespace netimpl {

std::atomic<uint32_t> g_NetFlags{0};
std::atomic<NetMessageHandler> g_Handler{nullptr};
std::atomic<uint16_t> g_NetPort{kNetPort};
char* g_NetHelloKey = nullptr;
// The locks live as long as the program: a thread that has just set its state to stopped
// may still be leaving them when the transport shuts down.
plat::CriticalSection g_PeerLock;
CPeerList g_PeerList;

}  // namespace netimpl

using namespace netimpl;

namespace {

plat::CriticalSection g_NetThreadLock;  // the accept and UDP thread states
std::atomic<plat::Socket> g_ListenSocket{plat::kNoSocket};
std::atomic<plat::Socket> g_UdpSocket{plat::kNoSocket};
int32_t g_AcceptState = 0;  // 0 none, 1 running, 2 stop requested (under g_NetThreadLock)
int32_t g_UdpState = 0;
// Under the peer lock: set once NetShutdown asks the receive threads to stop, so that a
// connect still under way on one of them starts no new one.
bool g_NetStopping = false;
uint8_t* g_NetSendQueue = nullptr;  // kNetTcpReceive bytes, under the peer lock
uint16_t g_NetSendQueueLength = 0;

char* CopyText(const char* text) { return strdup(text ? text : ""); }

void FreePeer(CPeer* p) {
  free(p->name);
  free(p->address);
  delete p;
}

void CloseSockets(CPeer* p) {
  plat::CloseSocket(p->tcpSocket);
  plat::CloseSocket(p->udpSocket);
  p->tcpSocket = p->udpSocket = plat::kNoSocket;
}

// Waits with 100 ms sleeps until a thread state read under the lock is 0.
void WaitThreadStopped(int32_t* state) {
  for (;;) {
    g_NetThreadLock.Enter();
    bool stopped = *state == 0;
    g_NetThreadLock.Leave();
    if (stopped) return;
    plat::SleepMs(100);
  }
}

uint32_t ReceiveThread(void* arg);

// Under the peer lock. The thread counts as live from here on, so that a shutdown waits for
// it even before it first runs.
bool StartReceiveThread(CPeer* peer) {
  if (g_NetStopping) return false;
  peer->threadState = 1;
  ++g_PeerList.liveThreads;
  if (plat::StartThread(ReceiveThread, peer)) return true;
  peer->threadState = 0;
  --g_PeerList.liveThreads;
  return false;
}

// One per peer: reads the TCP stream, keeps an incomplete frame for the next read, and
// removes the peer when the connection ends.
uint32_t ReceiveThread(void* arg) {
  CPeer* peer = static_cast<CPeer*>(arg);
  // Room for the tail of a partial frame (less than one receive buffer) plus one receive.
  uint8_t* buffer = static_cast<uint8_t*>(malloc(2 * kNetTcpReceive));
  int pending = 0;

  g_PeerLock.Enter();
  plat::Socket socket = peer->tcpSocket;
  if (peer->helloPending && peer->threadState == 1) {
    peer->helloPending = false;
    SendNetHello(peer);
  }
  g_PeerLock.Leave();

  while (buffer) {
    g_PeerLock.Enter();
    bool stop = peer->threadState == 2;
    // What the connection did not take at once goes out from here, as it drains.
    if (!stop && (peer->dropped || !peer->PushOutbox())) stop = true;
    bool sending = !peer->outbox.empty();
    if (peer->state != 1 &&
        int32_t(plat::TimeGetTime() - peer->since) >= int32_t(kNetHelloTimeoutMs))
      stop = true;  // no hello in time: an idle connection must not hold a place
    g_PeerLock.Leave();
    if (stop) break;
    plat::WaitResult w = plat::WaitReadable(socket, sending ? 100 : 500, sending);
    if (w == plat::kWaitTimeout) continue;
    if (w == plat::kWaitFailed) break;
    int n = plat::Receive(socket, buffer + pending, kNetTcpReceive);
    if (n == plat::kWouldBlock) continue;
    if (n <= 0) break;
    int total = pending + n, consumed = 0;
    int r = DispatchNetFrame(peer, buffer, total, &consumed);
    if (r < 0) break;
    if (r >= 1 && r < kNetTcpReceive && consumed < total) {
      pending = total - consumed;
      memmove(buffer, buffer + consumed, size_t(pending));
    } else {
      pending = 0;
    }
  }
  free(buffer);

  g_PeerLock.Enter();
  if (peer->threadState != 0) {
    peer->threadState = 0;
    if (g_PeerList.liveThreads > 0) --g_PeerList.liveThreads;
  }
  if (!peer->removed) {
    g_PeerList.Remove(peer);
  } else {
    // Taken off the list while this thread ran: the rest is this thread's to do.
    CloseSockets(peer);
    if (peer->users == 0) FreePeer(peer);
  }
  g_PeerLock.Leave();
  return 0;
}

uint32_t AcceptThread(void*) {
  for (;;) {
    g_NetThreadLock.Enter();
    bool stop = g_AcceptState == 2;
    g_NetThreadLock.Leave();
    plat::Socket listener = g_ListenSocket.load();
    if (stop || !(g_NetFlags.load() & kFlagListening) || listener == plat::kNoSocket) break;
    plat::Socket s = plat::AcceptConnection(listener);
    if (s == plat::kNoSocket) {
      plat::SleepMs(10);  // a wake-up is seen on the next pass; other failures must not spin
      continue;
    }
    char address[plat::kAddressTextSize];
    if (!plat::GetRemoteAddress(s, address)) {
      plat::CloseSocket(s);
      continue;
    }
    g_PeerLock.Enter();
    // One connection per address, except from this machine, where several copies may run.
    bool refused = false;
    if (strcmp(address, "127.0.0.1") != 0) {
      for (CPeer* p = g_PeerList.First(); p; p = p->GetNext())
        if (!p->isLocal && strcmp(p->address, address) == 0) refused = true;
    }
    CPeer* peer = refused ? nullptr : g_PeerList.Add(address, address, false);
    if (!peer) {
      g_PeerLock.Leave();
      plat::CloseSocket(s);
      continue;
    }
    peer->tcpSocket = s;
    peer->since = plat::TimeGetTime();
    plat::ParseAddress(address, &peer->sockAddress);
    peer->sockPort = g_NetPort.load();
    peer->udpSocket = plat::OpenUdpSocket(0);
    peer->udpUsable = peer->udpSocket != plat::kNoSocket;
    // The receive thread opens with our hello once it runs, so this thread never holds
    // on to a peer that the connection's end may already have freed.
    peer->helloPending = true;
    if (!StartReceiveThread(peer)) g_PeerList.Remove(peer);
    g_PeerLock.Leave();
  }
  g_NetThreadLock.Enter();
  g_AcceptState = 0;
  g_NetThreadLock.Leave();
  return 0;
}

uint32_t UdpThread(void*) {
  plat::Socket s = g_UdpSocket.load();
  if (s == plat::kNoSocket) {
    s = plat::OpenUdpSocket(g_NetPort.load());
    g_UdpSocket.store(s);
  }
  uint8_t buffer[kNetUdpReceive];
  while (s != plat::kNoSocket) {
    g_NetThreadLock.Enter();
    bool stop = g_UdpState == 2;
    g_NetThreadLock.Leave();
    if (stop) break;
    plat::WaitResult w = plat::WaitReadable(s, 500);
    if (w == plat::kWaitTimeout) continue;
    if (w == plat::kWaitFailed) break;
    uint32_t from = 0;
    int n = plat::ReceiveDatagram(s, buffer, kNetUdpReceive, &from);
    if (n == plat::kWouldBlock || n == 0) continue;  // an empty datagram is no reason to stop
    if (n < 0) break;
    char address[plat::kAddressTextSize];
    plat::FormatAddress(from, address);
    // Datagrams count only from peers that finished the hello: the first such peer at the
    // sender's address, past any connection from there that has not (yet) said hello.
    g_PeerLock.Enter();
    CPeer* peer = nullptr;
    for (CPeer* p = g_PeerList.First(); p; p = p->GetNext())
      if (!p->isLocal && p->state == 1 && strcmp(p->address, address) == 0) {
        peer = p;
        break;
      }
    if (peer) HoldPeer(peer);
    g_PeerLock.Leave();
    if (!peer) continue;
    // Only the handler's refusal ends the thread; a bad or partial datagram is dropped.
    int r = DispatchNetFrame(peer, buffer, n, nullptr, true);
    g_PeerLock.Enter();
    ReleasePeer(peer);
    g_PeerLock.Leave();
    if (r == kNetDispatchClose) break;
  }
  g_NetThreadLock.Enter();
  plat::CloseSocket(g_UdpSocket.exchange(plat::kNoSocket));
  g_UdpState = 0;
  g_NetThreadLock.Leave();
  return 0;
}

void StartUdpThread() {
  g_NetThreadLock.Enter();
  if (g_UdpState == 0) {
    // Bound before the call returns: left to the new thread, the port stayed closed until the
    // thread first ran, and on a busy machine a peer's first datagrams were lost in that time.
    if (g_UdpSocket.load() == plat::kNoSocket) g_UdpSocket.store(plat::OpenUdpSocket(g_NetPort.load()));
    g_UdpState = 1;
    if (!plat::StartThread(UdpThread, nullptr)) {
      g_UdpState = 0;
      plat::CloseSocket(g_UdpSocket.exchange(plat::kNoSocket));
    }
  }
  g_NetThreadLock.Leave();
}

// Under the peer lock: adds the own peer unless there is one; false when the list refuses it.
bool AddLocalPeerLocked(const char* ownName, const char* address, bool host) {
  CPeer* own = g_PeerList.FindLocal();
  if (!own) {
    own = g_PeerList.Add(ownName, address, host);
    if (own) own->isLocal = 1;
  }
  return own != nullptr;
}

bool AddLocalPeer(const char* ownName, bool host) {
  char address[plat::kAddressTextSize];
  plat::GetLocalAddress(address);
  g_PeerLock.Enter();
  const bool added = AddLocalPeerLocked(ownName, address, host);
  g_PeerLock.Leave();
  return added;
}

}  // namespace

// ---- peers ---------------------------------------------------------------------------------

CPeer* CPeer::GetNext() const { return next && next->next ? next : nullptr; }

int CPeer::Send(const void* data, int length) {
  if (tcpSocket == plat::kNoSocket || dropped || length < 0) return -1;
  if (outbox.size() + size_t(length) > kNetOutboxLimit) {
    Drop();
    return -1;
  }
  // Frames go in whole and leave in order: the stream never holds part of one unless the
  // connection ends.
  if (outbox.empty()) outboxMoved = plat::TimeGetTime();
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  outbox.insert(outbox.end(), bytes, bytes + length);
  return PushOutbox() ? length : -1;
}

bool CPeer::PushOutbox() {
  if (dropped || tcpSocket == plat::kNoSocket) return false;
  if (outbox.empty()) return true;
  int n = plat::SendSome(tcpSocket, outbox.data(), int(outbox.size()));
  if (n < 0) {
    Drop();
    return false;
  }
  uint32_t now = plat::TimeGetTime();
  if (n > 0) {
    outbox.erase(outbox.begin(), outbox.begin() + n);
    outboxMoved = now;
  } else if (int32_t(now - outboxMoved) >= int32_t(kNetSendStallMs)) {
    Drop();  // it stopped reading: serve the others
    return false;
  }
  return true;
}

// The receive thread sees the end of the connection and removes the peer, as for any lost
// connection; the socket stays open until then so that its number cannot be reused under
// that thread.
void CPeer::Drop() {
  dropped = true;
  outbox.clear();
  outbox.shrink_to_fit();
  plat::ShutdownSocket(tcpSocket);
}

int CPeer::SendUdp(const void* data, int length) {
  int r = udpSocket == plat::kNoSocket
              ? -1
              : plat::SendDatagram(udpSocket, data, length, sockAddress, sockPort);
  if (r < 0) udpUsable = 0;
  return r;
}

CPeerList::CPeerList() {
  head.next = &tail;
  tail.prev = &head;
}

CPeer* CPeerList::First() const { return head.next != &tail ? head.next : nullptr; }

CPeer* CPeerList::FindByName(const char* text) const {
  if (!text) return nullptr;
  for (CPeer* p = First(); p; p = p->GetNext())
    if (p->name && strcmp(p->name, text) == 0) return p;
  return nullptr;
}

CPeer* CPeerList::FindByAddress(const char* text) const {
  if (!text) return nullptr;
  for (CPeer* p = First(); p; p = p->GetNext())
    if (p->address && strcmp(p->address, text) == 0) return p;
  return nullptr;
}

CPeer* CPeerList::FindById(int32_t id) const {
  for (CPeer* p = First(); p; p = p->GetNext())
    if (p->id == id) return p;
  return nullptr;
}

CPeer* CPeerList::FindHost() const {
  for (CPeer* p = First(); p; p = p->GetNext())
    if (p->isHost) return p;
  return nullptr;
}

CPeer* CPeerList::FindLocal() const {
  for (CPeer* p = First(); p; p = p->GetNext())
    if (p->isLocal) return p;
  return nullptr;
}

CPeer* CPeerList::Add(const char* name, const char* address, bool host) {
  if (count == 255) return nullptr;
  CPeer* p = new CPeer;
  p->name = CopyText(name);
  p->address = CopyText(address);
  if (!p->name || !p->address) {
    FreePeer(p);
    return nullptr;
  }
  p->isHost = host ? 1 : 0;
  p->id = nextId++;
  p->prev = tail.prev;
  p->next = &tail;
  tail.prev->next = p;
  tail.prev = p;
  ++count;
  return p;
}

namespace {

// Unlinks the peer and closes its sockets, leaving it to whoever still holds it.
void UnlinkPeer(CPeerList* list, CPeer* p) {
  p->prev->next = p->next;
  p->next->prev = p->prev;
  p->next = p->prev = nullptr;
  p->removed = true;
  --list->count;
  CloseSockets(p);
  p->state = 0;
}

}  // namespace

void CPeerList::Remove(CPeer* p) {
  if (!p || p->removed) return;
  if (p->threadState != 0) {
    // Its receive thread still reads the socket and the peer: it is asked to stop and woken,
    // and closes and frees both as it ends.
    p->prev->next = p->next;
    p->next->prev = p->prev;
    p->next = p->prev = nullptr;
    p->removed = true;
    --count;
    p->state = 0;
    p->threadState = 2;
    plat::ShutdownSocket(p->tcpSocket);
    return;
  }
  UnlinkPeer(this, p);
  if (p->users == 0) FreePeer(p);
}

void CPeerList::Clear() {
  while (CPeer* p = First()) Remove(p);
  nextId = 0;
  liveThreads = 0;
}

void netimpl::HoldPeer(CPeer* peer) { ++peer->users; }

void netimpl::ReleasePeer(CPeer* peer) {
  if (--peer->users == 0 && peer->removed && peer->threadState == 0) FreePeer(peer);
}

void netimpl::ConnectListedPeers() {
  // Texts are copied out: NetConnect takes the lock itself and may wait for a while.
  char* ownName = nullptr;
  char* targets[255];
  int n = 0;
  g_PeerLock.Enter();
  if (CPeer* own = g_PeerList.FindLocal()) ownName = CopyText(own->name);
  for (CPeer* p = g_PeerList.First(); p && n < 255; p = p->GetNext())
    if (!p->isLocal && p->tcpSocket == plat::kNoSocket && !p->connecting)
      targets[n++] = CopyText(p->address);
  g_PeerLock.Leave();
  for (int i = 0; i < n; ++i) {
    if (targets[i]) NetConnect(ownName ? ownName : "", targets[i], g_NetPort.load(), false);
    free(targets[i]);
  }
  free(ownName);
}

// ---- calls ---------------------------------------------------------------------------------

bool NetInit(const char* helloKey, NetMessageHandler handler) {
  if ((g_NetFlags.load() & kFlagStarted) || !helloKey || strlen(helloKey) >= size_t(kNetMaxHelloText))
    return false;
  if (!plat::NetStartup()) return false;
  g_NetHelloKey = CopyText(helloKey);
  g_NetSendQueue = static_cast<uint8_t*>(calloc(kNetTcpReceive, 1));
  if (!g_NetHelloKey || !g_NetSendQueue) {
    free(g_NetHelloKey);
    free(g_NetSendQueue);
    g_NetHelloKey = nullptr;
    g_NetSendQueue = nullptr;
    return false;
  }
  g_PeerLock.Enter();
  g_PeerList.Clear();
  g_NetStopping = false;
  g_NetSendQueueLength = 0;
  g_PeerLock.Leave();
  g_NetThreadLock.Enter();
  g_AcceptState = 0;
  g_UdpState = 0;
  g_NetThreadLock.Leave();
  g_NetFlags.store(kFlagStarted);
  if (handler) g_Handler.store(handler);
  return true;
}

bool NetListen() {
  if (!(g_NetFlags.load() & kFlagStarted)) return false;
  if (g_NetFlags.load() & kFlagListening) return true;
  plat::Socket s = plat::OpenTcpListener(g_NetPort.load());
  if (s == plat::kNoSocket) return false;
  g_ListenSocket.store(s);
  g_NetFlags.fetch_or(kFlagListening);
  g_NetThreadLock.Enter();
  g_AcceptState = 1;
  bool started = plat::StartThread(AcceptThread, nullptr);
  if (!started) g_AcceptState = 0;
  g_NetThreadLock.Leave();
  if (!started) {
    g_NetFlags.fetch_and(~kFlagListening);
    plat::CloseSocket(g_ListenSocket.exchange(plat::kNoSocket));
  }
  return started;
}

namespace {

void RequestAcceptStop() {
  g_NetThreadLock.Enter();
  if (g_AcceptState == 1) g_AcceptState = 2;
  g_NetThreadLock.Leave();
  g_NetFlags.fetch_and(~kFlagListening);
  plat::WakeListener(g_ListenSocket.load());
}

// The socket is closed only once the accept thread has left it, so that its number cannot
// be handed to a new socket while that thread still waits on it.
void FinishAcceptStop() {
  WaitThreadStopped(&g_AcceptState);
  plat::CloseSocket(g_ListenSocket.exchange(plat::kNoSocket));
}

}  // namespace

void NetStopListening() {
  RequestAcceptStop();
  FinishAcceptStop();
}

bool NetHost(const char* ownName, uint16_t port) {
  if (!(g_NetFlags.load() & kFlagStarted)) return false;
  g_NetPort.store(port);
  if (!NetListen()) return false;
  StartUdpThread();
  return AddLocalPeer(ownName, true);
}

bool NetConnect(const char* ownName, const char* address, uint16_t port, bool host) {
  if (!(g_NetFlags.load() & kFlagStarted) || !address) return false;
  g_NetPort.store(port);
  uint32_t ip;
  if (!plat::ParseAddress(address, &ip)) return false;
  char ownAddress[plat::kAddressTextSize];
  plat::GetLocalAddress(ownAddress);

  g_PeerLock.Enter();
  CPeer* peer = nullptr;
  for (CPeer* p = g_PeerList.First(); p; p = p->GetNext())
    if (!p->isLocal && strcmp(p->address, address) == 0) {
      peer = p;
      break;
    }
  if (peer && (peer->tcpSocket != plat::kNoSocket || peer->connecting)) {
    g_PeerLock.Leave();  // already connected or being connected: leave it alone
    return false;
  }
  if (!peer) peer = g_PeerList.Add(address, address, host);
  if (!peer) {
    g_PeerLock.Leave();
    return false;
  }
  peer->sockAddress = ip;
  peer->sockPort = port;
  peer->connecting = true;
  HoldPeer(peer);
  g_PeerLock.Leave();

  plat::Socket s = plat::ConnectTcp(address, port, kNetConnectTimeoutMs);

  g_PeerLock.Enter();
  peer->connecting = false;
  bool ok = s != plat::kNoSocket && !peer->removed;
  if (ok) {
    peer->tcpSocket = s;
    peer->since = plat::TimeGetTime();
    peer->udpSocket = plat::OpenUdpSocket(0);
    peer->udpUsable = peer->udpSocket != plat::kNoSocket;
    // The own peer first: the receive thread answers the host's hello with the own name, and
    // the hello may be waiting already.
    ok = (!host || AddLocalPeerLocked(ownName, ownAddress, false)) && StartReceiveThread(peer);
  } else {
    plat::CloseSocket(s);
  }
  // This call still holds the peer, so a failed one is only unlinked here and the release
  // frees it (unless another thread holds it too).
  if (!ok && !peer->removed) UnlinkPeer(&g_PeerList, peer);
  ReleasePeer(peer);
  g_PeerLock.Leave();
  if (!ok) return false;

  if (host) StartUdpThread();
  return true;
}

int NetSend(const char* peerName, const void* payload, int16_t length, int16_t type) {
  if (!(g_NetFlags.load() & kFlagStarted)) return -1;
  int16_t frameLength = length;
  NetFrame* frame = MakeNetFrame(payload, &frameLength, type);
  if (!frame) return -1;
  int r;
  g_PeerLock.Enter();
  if (peerName) {
    CPeer* p = g_PeerList.FindByName(peerName);
    r = !p ? -1 : p->state != 1 ? 0 : p->Send(frame, frameLength);
  } else if (!g_NetSendQueue || g_NetSendQueueLength + frameLength >= kNetQueueLimit) {
    r = -1;
  } else {
    memcpy(g_NetSendQueue + g_NetSendQueueLength, frame, size_t(frameLength));
    g_NetSendQueueLength = uint16_t(g_NetSendQueueLength + frameLength);
    r = 0;
  }
  g_PeerLock.Leave();
  FreeNetFrame(frame);
  return r;
}

int NetSendUdp(const char* peerName, const void* payload, int16_t length, int16_t type) {
  if (!(g_NetFlags.load() & kFlagStarted)) return -1;
  int16_t frameLength = length;
  NetFrame* frame = MakeNetFrame(payload, &frameLength, type);
  if (!frame) return -1;
  int r = 0;
  g_PeerLock.Enter();
  if (peerName) {
    CPeer* p = g_PeerList.FindByName(peerName);
    r = !p ? -1 : p->state != 1 ? 0 : p->SendUdp(frame, frameLength);
  } else {
    for (CPeer* p = g_PeerList.First(); p; p = p->GetNext())
      if (p->tcpSocket != plat::kNoSocket && p->state == 1) r = p->SendUdp(frame, frameLength);
  }
  g_PeerLock.Leave();
  FreeNetFrame(frame);
  return r;
}

int NetFlush() {
  if (!(g_NetFlags.load() & kFlagStarted)) return -1;
  g_PeerLock.Enter();
  int r = -1;
  if (g_NetSendQueue && g_NetSendQueueLength > 3) {
    r = 0;
    for (CPeer* p = g_PeerList.First(); p; p = p->GetNext())
      if (p->tcpSocket != plat::kNoSocket && p->state == 1)
        r = p->Send(g_NetSendQueue, g_NetSendQueueLength);
    g_NetSendQueueLength = 0;
  }
  g_PeerLock.Leave();
  return r;
}

void NetShutdown() {
  if (!(g_NetFlags.load() & kFlagStarted)) return;
  // Every thread is asked first and waited for afterwards, so their waits overlap and the
  // whole stop takes one wait time rather than three.
  RequestAcceptStop();
  g_NetThreadLock.Enter();
  if (g_UdpState == 1) g_UdpState = 2;
  g_NetThreadLock.Leave();
  g_PeerLock.Enter();
  g_NetStopping = true;
  for (CPeer* p = g_PeerList.First(); p; p = p->GetNext())
    if (p->threadState == 1) p->threadState = 2;
  g_PeerLock.Leave();

  FinishAcceptStop();
  WaitThreadStopped(&g_UdpState);
  plat::CloseSocket(g_UdpSocket.exchange(plat::kNoSocket));
  for (;;) {
    g_PeerLock.Enter();
    bool done = g_PeerList.liveThreads == 0;
    g_PeerLock.Leave();
    if (done) break;
    plat::SleepMs(100);
  }

  g_PeerLock.Enter();
  g_PeerList.Clear();
  free(g_NetSendQueue);
  g_NetSendQueue = nullptr;
  g_NetSendQueueLength = 0;
  g_PeerLock.Leave();
  // The key goes last: a receive thread may have been checking a hello until just now.
  free(g_NetHelloKey);
  g_NetHelloKey = nullptr;
  plat::NetCleanup();
  g_Handler.store(nullptr);
  g_NetFlags.store(0);
}

CPeerList* GetPeerList() { return &g_PeerList; }
void LockPeers() { g_PeerLock.Enter(); }
void UnlockPeers() { g_PeerLock.Leave(); }
