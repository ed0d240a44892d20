// POSIX side of platform/net.
#include "platform/net/net.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace plat {

namespace {
// Network order; INADDR_ANY (0) unless a test launcher set an address of its own.
std::atomic<uint32_t> g_TestBindAddress{0};
}  // namespace

bool SetTestBindAddress(const char* address) {
  uint32_t ip = 0;
  if (address && !ParseAddress(address, &ip)) return false;
  g_TestBindAddress.store(ip);
  return true;
}

bool NetStartup() { return true; }
void NetCleanup() {}

static bool SetNonBlocking(Socket s) {
  int flags = fcntl(s, F_GETFL, 0);
  return flags >= 0 && fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0;
}

static sockaddr_in AnyAddress(uint16_t port) {
  sockaddr_in sa;
  memset(&sa, 0, sizeof sa);
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(INADDR_ANY);
  return sa;
}

// Where every socket of this program binds: every local address, or the test's own one.
static sockaddr_in OwnAddress(uint16_t port) {
  sockaddr_in sa = AnyAddress(port);
  sa.sin_addr.s_addr = g_TestBindAddress.load();
  return sa;
}

// Without a test address the system picks the source address, as ever.
static bool BindOwnAddress(Socket s) {
  if (g_TestBindAddress.load() == 0) return true;
  sockaddr_in sa = OwnAddress(0);
  return bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
}

Socket OpenTcpListener(uint16_t port) {
  Socket s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return kNoSocket;
  // A host that ends a session and hosts again must not wait out the old connections.
  int one = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa = OwnAddress(port);
  if (bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(s, SOMAXCONN) != 0) {
    close(s);
    return kNoSocket;
  }
  return s;
}

Socket AcceptConnection(Socket listener) {
  for (;;) {
    Socket s = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (s >= 0) return s;
    if (errno != EINTR) return kNoSocket;
  }
}

// On Linux closing a listening socket leaves a blocked accept waiting; a shutdown ends it.
void WakeListener(Socket listener) {
  if (listener >= 0) shutdown(listener, SHUT_RDWR);
}

Socket ConnectTcp(const char* address, uint16_t port, uint32_t timeoutMs) {
  uint32_t ip;
  if (!ParseAddress(address, &ip)) return kNoSocket;
  Socket s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) return kNoSocket;
  if (!BindOwnAddress(s)) {
    close(s);
    return kNoSocket;
  }
  sockaddr_in sa = AnyAddress(port);
  sa.sin_addr.s_addr = ip;
  if (connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    if (errno != EINPROGRESS) {
      close(s);
      return kNoSocket;
    }
    pollfd p = {s, POLLOUT, 0};
    int r;
    do r = poll(&p, 1, int(timeoutMs)); while (r < 0 && errno == EINTR);
    int err = 0;
    socklen_t len = sizeof err;
    if (r <= 0 || getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
      close(s);
      return kNoSocket;
    }
  }
  return s;
}

Socket OpenUdpSocket(uint16_t port) {
  Socket s = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) return kNoSocket;
  if (port != 0) {
    sockaddr_in sa = OwnAddress(port);
    if (bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
      close(s);
      return kNoSocket;
    }
  } else if (!BindOwnAddress(s)) {
    close(s);
    return kNoSocket;
  }
  return s;
}

void CloseSocket(Socket s) {
  if (s >= 0) close(s);
}

int SendSome(Socket s, const void* data, int length) {
  const char* p = static_cast<const char*>(data);
  int sent = 0;
  while (sent < length) {
    int chunk = length - sent < kTcpSendChunk ? length - sent : kTcpSendChunk;
    ssize_t n = send(s, p + sent, size_t(chunk), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += int(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return -1;
  }
  return sent;
}

void ShutdownSocket(Socket s) {
  if (s >= 0) shutdown(s, SHUT_RDWR);
}

int Receive(Socket s, void* buffer, int capacity) {
  for (;;) {
    ssize_t n = recv(s, buffer, size_t(capacity), MSG_DONTWAIT);
    if (n >= 0) return int(n);
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : -1;
  }
}

int SendDatagram(Socket s, const void* data, int length, uint32_t address, uint16_t port) {
  sockaddr_in sa = AnyAddress(port);
  sa.sin_addr.s_addr = address;
  ssize_t n = sendto(s, data, size_t(length), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa),
                     sizeof sa);
  return n < 0 ? -1 : int(n);
}

int ReceiveDatagram(Socket s, void* buffer, int capacity, uint32_t* fromAddress) {
  for (;;) {
    sockaddr_in from;
    socklen_t len = sizeof from;
    memset(&from, 0, sizeof from);
    ssize_t n = recvfrom(s, buffer, size_t(capacity), MSG_DONTWAIT,
                         reinterpret_cast<sockaddr*>(&from), &len);
    if (n >= 0) {
      if (fromAddress) *fromAddress = from.sin_addr.s_addr;
      return int(n);
    }
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : -1;
  }
}

WaitResult WaitReadable(Socket s, uint32_t timeoutMs, bool orWritable) {
  pollfd p = {s, short(orWritable ? POLLIN | POLLOUT : POLLIN), 0};
  int r = poll(&p, 1, int(timeoutMs));
  if (r < 0) return errno == EINTR ? kWaitTimeout : kWaitFailed;
  if (r == 0) return kWaitTimeout;
  if (p.revents & POLLNVAL) return kWaitFailed;
  return kWaitReady;
}

bool ParseAddress(const char* text, uint32_t* address) {
  in_addr a;
  if (!text || inet_pton(AF_INET, text, &a) != 1) return false;
  *address = a.s_addr;
  return true;
}

void FormatAddress(uint32_t address, char out[kAddressTextSize]) {
  in_addr a;
  a.s_addr = address;
  if (!inet_ntop(AF_INET, &a, out, kAddressTextSize)) out[0] = 0;
}

bool GetRemoteAddress(Socket s, char out[kAddressTextSize]) {
  sockaddr_in sa;
  socklen_t len = sizeof sa;
  if (getpeername(s, reinterpret_cast<sockaddr*>(&sa), &len) != 0 || sa.sin_family != AF_INET)
    return false;
  FormatAddress(sa.sin_addr.s_addr, out);
  return out[0] != 0;
}

// The host name resolves to 127.0.1.1 on Debian, which no other machine can reach.
void GetLocalAddress(char out[kAddressTextSize]) {
  if (uint32_t own = g_TestBindAddress.load()) {
    FormatAddress(own, out);
    return;
  }
  strcpy(out, "127.0.0.1");
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
    FormatAddress(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr, out);
    break;
  }
  freeifaddrs(list);
}

}  // namespace plat
