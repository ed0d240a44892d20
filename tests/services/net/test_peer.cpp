/*
 * Speaks the transport's wire format from the test side, over TCP and UDP on loopback. The free
 * functions build and split frames: a 4-byte little-endian header of signed 16-bit length and
 * type, then the payload, with texts sent as a u8 count, the text and a zero. TestPeer holds one
 * TCP connection, made by Connect or by Listen and then Accept, plus an optional listener and a
 * UDP socket. TCP bytes gather in in_ across ReadFrame calls until Close drops them. SetOwnAddress
 * applies only to binds made after it, and OpenUdp must come before any datagram call.
 */
#include "test_peer.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace netpeer {

namespace {

// Port and address are stored in network order; callers that bind to own_ overwrite the address
// afterwards.
sockaddr_in Loopback(uint16_t port) {
  sockaddr_in sa;
  memset(&sa, 0, sizeof sa);
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return sa;
}

// poll counts a hangup or error as an event too, so a closed peer wakes the caller and the
// following recv reports it; a timeout (0) or a poll failure (-1) gives false.
bool WaitIn(int fd, int timeoutMs) {
  pollfd p = {fd, POLLIN, 0};
  return poll(&p, 1, timeoutMs) > 0;
}

// Reads a little-endian pair and sign-extends it through int16_t: bytes FF 7F give 32767, and 00
// 80 give -32768.
int Get16(const std::string& s, size_t at) {
  return int16_t(uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8));
}

}  // namespace

// Only the low 16 bits of each value are kept, so a length of -1 goes out as FF FF and reads back
// through Get16 as -1; length 5 with type 0x7FFF gives 05 00 FF 7F.
std::string Header(int length, int type) {
  std::string h(4, '\0');
  h[0] = char(length & 0xFF);
  h[1] = char((length >> 8) & 0xFF);
  h[2] = char(type & 0xFF);
  h[3] = char((type >> 8) & 0xFF);
  return h;
}

std::string Encode(int type, const std::string& payload) {
  return Header(int(payload.size()), type) + payload;
}

// The count includes the trailing zero: "ab" becomes 03 'a' 'b' 00.
std::string NetString(const std::string& text) {
  return std::string(1, char(text.size() + 1)) + text + std::string(1, '\0');
}

std::string HelloPayload(const std::string& name, const std::string& key) {
  return NetString(name) + NetString(key);
}

std::string ReplyPayload(uint8_t result, const std::string& name) {
  return std::string(1, char(result)) + NetString(name);
}

// Frames decoded before a failure stay in out even when the result is false; empty input returns
// true and appends nothing.
bool DecodeAll(const std::string& bytes, std::vector<Frame>* out) {
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 4) return false;
    int len = Get16(bytes, at);
    // A negative length, or fewer bytes left than the length asks for, means the stream does not
    // end on a frame boundary.
    if (len < 0 || bytes.size() - at - 4 < size_t(len)) return false;
    Frame f;
    f.type = Get16(bytes, at + 2);
    f.payload = bytes.substr(at + 4, size_t(len));
    out->push_back(f);
    at += 4 + size_t(len);
  }
  return true;
}

// Binding TCP to port 0 lets the kernel choose a port, which getsockname reads back; the port must
// then also bind for UDP. The port is free only when checked, and 0 comes back after 50 failed
// tries.
uint16_t FreePort() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    int t = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa = Loopback(0);
    socklen_t len = sizeof sa;
    if (bind(t, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        getsockname(t, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
      close(t);
      continue;
    }
    uint16_t port = ntohs(sa.sin_port);
    close(t);
    if (UdpPortFree(port)) return port;
  }
  return 0;
}

bool UdpPortFree(uint16_t port) {
  int u = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in sa = Loopback(port);
  bool ok = bind(u, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
  close(u);
  return ok;
}

// Close drops the TCP connection and its buffered bytes; the listener and UDP socket are closed
// only here.
TestPeer::~TestPeer() {
  Close();
  if (listener_ >= 0) close(listener_);
  if (udp_ >= 0) close(udp_);
}

bool TestPeer::SetOwnAddress(const std::string& dotted) {
  in_addr a;
  if (inet_pton(AF_INET, dotted.c_str(), &a) != 1) return false;
  // Kept in host order so it compares directly with INADDR_LOOPBACK; an unparsable string leaves
  // the old address in place.
  own_ = ntohl(a.s_addr);
  return true;
}

bool TestPeer::Connect(uint16_t port, int receiveBuffer) {
  // Closing first drops the previous connection and any half-read bytes in in_, so old frames
  // cannot leak into the new stream.
  Close();
  tcp_ = socket(AF_INET, SOCK_STREAM, 0);
  // The receive buffer has to be set before connect to take effect on the new connection.
  if (receiveBuffer > 0)
    setsockopt(tcp_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  if (own_ != INADDR_LOOPBACK) {
    sockaddr_in from = Loopback(0);
    from.sin_addr.s_addr = htonl(own_);
    if (bind(tcp_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) return false;
  }
  sockaddr_in sa = Loopback(port);
  return connect(tcp_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
}

bool TestPeer::Listen(uint16_t port) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  // SO_REUSEADDR lets a test bind a port that a just-closed connection still holds in TIME_WAIT.
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa = Loopback(port);
  return bind(listener_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
         listen(listener_, 4) == 0;
}

bool TestPeer::Accept(int timeoutMs) {
  // The wait comes before Close, so a timed-out Accept keeps the current connection.
  if (!WaitIn(listener_, timeoutMs)) return false;
  Close();
  tcp_ = accept(listener_, nullptr, nullptr);
  return tcp_ >= 0;
}

void TestPeer::Close() {
  if (tcp_ >= 0) close(tcp_);
  tcp_ = -1;
  in_.clear();
}

bool TestPeer::SendRaw(const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    // send may write only part of the data, so the loop resumes at the first unsent byte;
    // MSG_NOSIGNAL makes a write to a closed peer fail instead of raising SIGPIPE.
    ssize_t n = send(tcp_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += size_t(n);
  }
  return true;
}

// Makes one recv of up to 8192 bytes per call; an orderly close (0) or an error gives false.
bool TestPeer::Fill(int timeoutMs) {
  if (!WaitIn(tcp_, timeoutMs)) return false;
  char buf[8192];
  ssize_t n = recv(tcp_, buf, sizeof buf, 0);
  if (n <= 0) return false;
  in_.append(buf, size_t(n));
  return true;
}

// Frames already in in_ are taken before any wait, and bytes past the frame stay for the next
// call.
bool TestPeer::ReadFrame(Frame* out, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (in_.size() >= 4) {
      int len = Get16(in_, 0);
      // A negative length never completes, so the call waits until the deadline and fails.
      if (len >= 0 && in_.size() >= 4 + size_t(len)) {
        out->type = Get16(in_, 2);
        out->payload = in_.substr(4, size_t(len));
        in_.erase(0, 4 + size_t(len));
        return true;
      }
    }
    // The time left is recomputed on each pass, so several partial reads together stay within
    // timeoutMs.
    int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                       end - std::chrono::steady_clock::now()).count());
    if (left <= 0 || !Fill(left)) return false;
  }
}

// Reads the socket directly and throws the data away, so in_ is left untouched; a reset counts as
// closed just like an orderly end of stream.
bool TestPeer::WaitClosed(int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buf[4096];
  for (;;) {
    int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                       end - std::chrono::steady_clock::now()).count());
    if (left <= 0 || !WaitIn(tcp_, left)) return false;
    ssize_t n = recv(tcp_, buf, sizeof buf, 0);
    if (n == 0) return true;
    if (n < 0) return errno == ECONNRESET;
  }
}

bool TestPeer::AnswerHello(uint8_t result, const std::string& myName, std::string* hostName,
                           std::string* hostKey) {
  Frame f;
  // Waits a fixed 5000 ms for the hello type 0x7FFF.
  if (!ReadFrame(&f, 5000) || f.type != 0x7FFF) return false;
  // name and key: each u8 n, then n bytes ending in a zero
  const std::string& p = f.payload;
  size_t at = 0;
  std::string texts[2];
  for (std::string& t : texts) {
    if (at >= p.size()) return false;
    size_t n = uint8_t(p[at]);
    // n counts the zero, which sits at at+n: for 03 'a' 'b' 00, the text is "ab" and at moves on
    // by 4. Bytes after the second text are ignored.
    if (n < 1 || at + 1 + n > p.size() || p[at + n] != '\0') return false;
    t = p.substr(at + 1, n - 1);
    at += 1 + n;
  }
  if (hostName) *hostName = texts[0];
  if (hostKey) *hostKey = texts[1];
  // The reply goes out with whatever result the test chose, including codes that refuse the join.
  return SendFrame(0x7FFE, ReplyPayload(result, myName));
}

bool TestPeer::Greet(const std::string& myName, const std::string& key, uint8_t* result,
                     std::string* theirName) {
  if (!SendFrame(0x7FFF, HelloPayload(myName, key))) return false;
  Frame f;
  // A payload needs at least the result byte and the name count.
  if (!ReadFrame(&f, 5000) || f.type != 0x7FFE || f.payload.size() < 2) return false;
  *result = uint8_t(f.payload[0]);
  size_t n = uint8_t(f.payload[1]);
  // The name's zero lies at 1+n, because the name starts at offset 2.
  if (n < 1 || 2 + n > f.payload.size() || f.payload[1 + n] != '\0') return false;
  if (theirName) *theirName = f.payload.substr(2, n - 1);
  return true;
}

bool TestPeer::OpenUdp(uint16_t port) {
  udp_ = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in sa = Loopback(port);
  sa.sin_addr.s_addr = htonl(own_);
  return bind(udp_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
}

bool TestPeer::SendDatagram(const std::string& bytes, uint16_t port) {
  sockaddr_in sa = Loopback(port);
  return sendto(udp_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&sa),
                sizeof sa) == ssize_t(bytes.size());
}

bool TestPeer::SendDatagramTo(const std::string& bytes, const std::string& dotted, uint16_t port) {
  sockaddr_in sa = Loopback(port);
  if (inet_pton(AF_INET, dotted.c_str(), &sa.sin_addr) != 1) return false;
  return sendto(udp_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&sa),
                sizeof sa) == ssize_t(bytes.size());
}

bool TestPeer::ReadDatagram(std::string* out, int timeoutMs) {
  if (!WaitIn(udp_, timeoutMs)) return false;
  char buf[2048];
  // Datagrams longer than 2048 bytes arrive truncated, and an empty datagram gives true with an
  // empty string.
  ssize_t n = recv(udp_, buf, sizeof buf, 0);
  if (n < 0) return false;
  out->assign(buf, size_t(n));
  return true;
}

}  // namespace netpeer
