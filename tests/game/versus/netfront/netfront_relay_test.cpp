// The relay of the several-program tests, between plain sockets on loopback addresses of
// its own: what passes, from which address, what a close does, holding a lane, the seeded
// share of dropped datagrams, and frames put into a joiner's stream.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/net_relay.h"

namespace {

// The port every address of a case uses: one the system gave the host's address, free at the
// others too. A fixed port was taken by the same case of a second suite run beside this one.
uint16_t g_Port = 0;
const char kHost[] = "127.78.0.1";
const char kRelay[] = "127.78.0.100";
const char kJoinerA[] = "127.78.0.2";
const char kJoinerB[] = "127.78.0.3";

sockaddr_in Addr(const char* ip, uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  inet_pton(AF_INET, ip, &sa.sin_addr);
  return sa;
}

int Bound(int type, const char* ip, uint16_t port) {
  int s = socket(AF_INET, type | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa = Addr(ip, port);
  if (bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    close(s);
    return -1;
  }
  return s;
}

bool Readable(int s, int ms) {
  pollfd p{s, POLLIN, 0};
  return poll(&p, 1, ms) > 0;
}

int Dial(const char* from, const char* to) {
  int s = Bound(SOCK_STREAM, from, 0);
  sockaddr_in sa = Addr(to, g_Port);
  if (s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    close(s);
    return -1;
  }
  return s;
}

// Accepts one connection within 10 s; its remote address in *from.
int AcceptOne(int listener, std::string* from) {
  if (!Readable(listener, 10000)) return -1;
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  int s = accept(listener, reinterpret_cast<sockaddr*>(&sa), &len);
  char text[16] = "";
  inet_ntop(AF_INET, &sa.sin_addr, text, sizeof text);
  *from = text;
  return s;
}

std::string Frame(int16_t type, const std::string& payload) {
  std::string f(4, '\0');
  f[0] = char(payload.size() & 0xFF);
  f[1] = char(payload.size() >> 8);
  f[2] = char(uint16_t(type) & 0xFF);
  f[3] = char(uint16_t(type) >> 8);
  return f + payload;
}

// Reads `n` bytes within 10 s (fewer when the stream ends or time runs out).
std::string ReadN(int s, size_t n) {
  std::string out;
  char buf[4096];
  while (out.size() < n && Readable(s, 10000)) {
    ssize_t r = recv(s, buf, std::min(sizeof buf, n - out.size()), 0);
    if (r <= 0) break;
    out.append(buf, size_t(r));
  }
  return out;
}

bool ClosedWithin(int s, int ms) {
  char c;
  return Readable(s, ms) && recv(s, &c, 1, MSG_DONTWAIT) == 0;
}

void SendTo(int s, const std::string& bytes, const char* ip) {
  sockaddr_in sa = Addr(ip, g_Port);
  sendto(s, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
}

// One datagram within `ms`; empty when none came. The sender's address in *from.
std::string ReceiveFrom(int s, std::string* from, int ms = 10000) {
  if (!Readable(s, ms)) return "";
  char buf[2048];
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  ssize_t r = recvfrom(s, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&sa), &len);
  char text[16] = "";
  inet_ntop(AF_INET, &sa.sin_addr, text, sizeof text);
  if (from) *from = std::string(text) + ":" + std::to_string(ntohs(sa.sin_port));
  return r > 0 ? std::string(buf, size_t(r)) : "";
}

template <class F>
bool WaitUntil(F probe, int ms = 10000) {
  for (int waited = 0; waited < ms; waited += 10) {
    if (probe()) return true;
    usleep(10000);
  }
  return probe();
}

class Relay : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int attempt = 0; attempt < 20 && udpB_ < 0; ++attempt) {
      CloseAll();
      hostTcp_ = Bound(SOCK_STREAM, kHost, 0);
      ASSERT_GE(hostTcp_, 0);
      sockaddr_in sa{};
      socklen_t len = sizeof sa;
      ASSERT_EQ(getsockname(hostTcp_, reinterpret_cast<sockaddr*>(&sa), &len), 0);
      g_Port = ntohs(sa.sin_port);
      hostUdp_ = Bound(SOCK_DGRAM, kHost, g_Port);
      udpA_ = Bound(SOCK_DGRAM, kJoinerA, g_Port);
      if (hostUdp_ >= 0 && udpA_ >= 0) udpB_ = Bound(SOCK_DGRAM, kJoinerB, g_Port);
    }
    ASSERT_GE(udpB_, 0) << "no port free at every address of the case";
    ASSERT_EQ(listen(hostTcp_, 8), 0);
  }
  void TearDown() override { CloseAll(); }
  void CloseAll() {
    for (int* s : {&hostTcp_, &hostUdp_, &udpA_, &udpB_}) {
      if (*s >= 0) close(*s);
      *s = -1;
    }
  }

 public:
  static NetRelay::Options Options(uint32_t seed = 1, double drop = 0) {
    NetRelay::Options o;
    o.listen = kRelay;
    o.host = kHost;
    o.port = g_Port;
    o.seed = seed;
    o.dropRate = drop;
    o.lanes = {{kJoinerA, "127.78.0.102"}, {kJoinerB, "127.78.0.103"}};
    return o;
  }

 protected:
  int hostTcp_ = -1, hostUdp_ = -1, udpA_ = -1, udpB_ = -1;
};

TEST_F(Relay, PassesStreamsAndDatagramsFromTheLaneAddressesAndCountsFramesByType) {
  NetRelay relay(Options());
  std::string error;
  ASSERT_TRUE(relay.Start(&error)) << error;
  EXPECT_EQ(relay.LaneOf(kJoinerB), 1);
  EXPECT_EQ(relay.LaneOf("127.78.0.9"), -1);

  int joiner = Dial(kJoinerA, kRelay);
  ASSERT_GE(joiner, 0);
  std::string from;
  int host = AcceptOne(hostTcp_, &from);
  ASSERT_GE(host, 0);
  EXPECT_EQ(from, "127.78.0.102");  // the lane's own address, not the joiner's

  // Frames cut anywhere arrive whole and are counted once.
  const std::string up = Frame(11, "abc") + Frame(30, std::string(3000, 'x')) + Frame(11, "");
  for (size_t at = 0; at < up.size(); at += 7) ASSERT_GT(send(joiner, up.data() + at, std::min<size_t>(7, up.size() - at), 0), 0);
  EXPECT_EQ(ReadN(host, up.size()), up);
  const std::string down = Frame(4, std::string(200, 'r'));
  ASSERT_EQ(send(host, down.data(), down.size(), 0), ssize_t(down.size()));
  EXPECT_EQ(ReadN(joiner, down.size()), down);

  // Datagrams: the host hears the lane's address at the port, the joiner the relay's.
  SendTo(udpA_, Frame(11, "in") + Frame(9, "xy"), kRelay);
  EXPECT_EQ(ReceiveFrom(hostUdp_, &from), Frame(11, "in") + Frame(9, "xy"));
  EXPECT_EQ(from, "127.78.0.102:" + std::to_string(g_Port));
  SendTo(hostUdp_, Frame(8, "snap"), "127.78.0.102");
  EXPECT_EQ(ReceiveFrom(udpA_, &from), Frame(8, "snap"));
  EXPECT_EQ(from, std::string(kRelay) + ":" + std::to_string(g_Port));
  // A datagram from the host's address to another lane does not reach this joiner.
  EXPECT_EQ(ReceiveFrom(udpA_, nullptr, 100), "");

  NetRelay::LaneCounts c = relay.Counts(0);
  EXPECT_EQ(c.connections, 1);
  EXPECT_TRUE(c.connected);
  EXPECT_EQ(c.toHost.tcpBytes, up.size());
  EXPECT_EQ(c.toHost.types[11].tcpFrames, 2u);
  EXPECT_EQ(c.toHost.types[11].tcpBytes, 4u + 3u + 4u);
  EXPECT_EQ(c.toHost.types[30].tcpBytes, 3004u);
  EXPECT_EQ(c.toHost.types[11].udpFrames, 1u);
  EXPECT_EQ(c.toHost.types[9].udpBytes, 6u);
  EXPECT_EQ(c.toHost.datagrams, 1u);
  EXPECT_EQ(c.toJoiner.types[4].tcpFrames, 1u);
  EXPECT_EQ(c.toJoiner.types[8].udpFrames, 1u);
  EXPECT_EQ(c.toJoiner.datagramBytes, 8u);
  EXPECT_EQ(relay.Counts(1).connections, 0);

  // All the host sent before it closed reaches a joiner slow to read, then the close.
  std::string last;
  for (int i = 0; i < 1000; ++i) last += Frame(8, std::string(4000, char('a' + i % 26)));
  last += Frame(29, std::string(1, '\0'));
  std::thread sender([&] {
    for (size_t at = 0; at < last.size();) {
      ssize_t r = send(host, last.data() + at, last.size() - at, MSG_NOSIGNAL);
      if (r <= 0) break;
      at += size_t(r);
    }
    close(host);
  });
  usleep(300000);
  EXPECT_TRUE(ReadN(joiner, last.size()) == last);
  EXPECT_TRUE(ClosedWithin(joiner, 10000));
  sender.join();
  close(joiner);

  // The lane takes a new connection afterwards (at once, or once the last has closed); a
  // stranger is closed at once.
  int stranger = Dial("127.78.0.9", kRelay);
  ASSERT_GE(stranger, 0);
  EXPECT_TRUE(ClosedWithin(stranger, 10000));
  close(stranger);
  joiner = Dial(kJoinerA, kRelay);
  host = AcceptOne(hostTcp_, &from);
  ASSERT_GE(host, 0);
  // A joiner's close reaches the host.
  close(joiner);
  EXPECT_TRUE(ClosedWithin(host, 10000));
  close(host);
  EXPECT_TRUE(WaitUntil([&] { return relay.Counts(0).connections == 2 && !relay.Counts(0).connected; }));
}

TEST_F(Relay, AHeldLaneWaitsWhileTheOtherGoesOnAndReleasesInOrder) {
  NetRelay relay(Options());
  std::string error;
  ASSERT_TRUE(relay.Start(&error)) << error;
  std::string from;
  int a = Dial(kJoinerA, kRelay);
  int ha = AcceptOne(hostTcp_, &from);
  int b = Dial(kJoinerB, kRelay);
  int hb = AcceptOne(hostTcp_, &from);
  ASSERT_GE(ha, 0);
  ASSERT_GE(hb, 0);
  EXPECT_EQ(from, "127.78.0.103");

  relay.Hold(0);
  const std::string fa = Frame(27, "held"), fb = Frame(27, "free");
  send(a, fa.data(), fa.size(), 0);
  SendTo(udpA_, Frame(11, "1"), kRelay);
  SendTo(udpA_, Frame(11, "2"), kRelay);
  SendTo(hostUdp_, Frame(8, "3"), "127.78.0.102");
  send(b, fb.data(), fb.size(), 0);
  SendTo(udpB_, Frame(11, "b"), kRelay);
  EXPECT_EQ(ReadN(hb, fb.size()), fb);
  EXPECT_EQ(ReceiveFrom(hostUdp_, &from), Frame(11, "b"));
  EXPECT_EQ(from, "127.78.0.103:" + std::to_string(g_Port));
  EXPECT_FALSE(Readable(ha, 300));
  EXPECT_EQ(ReceiveFrom(hostUdp_, nullptr, 100), "");
  EXPECT_EQ(ReceiveFrom(udpA_, nullptr, 100), "");
  EXPECT_EQ(relay.Counts(0).toHost.tcpBytes, 0u);

  relay.Release(0);
  EXPECT_EQ(ReadN(ha, fa.size()), fa);
  EXPECT_EQ(ReceiveFrom(hostUdp_, nullptr), Frame(11, "1"));
  EXPECT_EQ(ReceiveFrom(hostUdp_, nullptr), Frame(11, "2"));
  EXPECT_EQ(ReceiveFrom(udpA_, nullptr), Frame(8, "3"));
  NetRelay::LaneCounts c = relay.Counts(0);
  EXPECT_EQ(c.toHost.datagrams, 2u);
  EXPECT_EQ(c.toJoiner.datagrams, 1u);
  for (int s : {a, ha, b, hb}) close(s);
}

// The numbers of the datagrams 0..199 that got through lane 0 toward the host.
std::set<int> Survivors(int udpA, int hostUdp, uint32_t seed, double rate, NetRelay::LaneCounts* counts) {
  NetRelay relay(Relay::Options(seed, rate));
  std::string error;
  if (!relay.Start(&error)) return {};
  std::set<int> got;
  auto take = [&] {
    while (Readable(hostUdp, 0)) got.insert(std::stoi(ReceiveFrom(hostUdp, nullptr).substr(4)));
  };
  for (int i = 0; i < 200; ++i) {
    SendTo(udpA, Frame(11, std::to_string(i)), kRelay);
    take();  // as we go: no socket buffer may lose one
  }
  // Until the relay has passed or dropped every one, and what it passed has come.
  WaitUntil([&] {
    take();
    *counts = relay.Counts(0);
    return counts->toHost.datagrams + counts->toHost.dropped == 200 && got.size() == counts->toHost.datagrams;
  }, 10000);
  return got;
}

TEST_F(Relay, DropsASeededShareOfDatagramsTheSameWayEachRun) {
  NetRelay::LaneCounts c1, c2, c3, c0;
  std::set<int> first = Survivors(udpA_, hostUdp_, 7, 0.3, &c1);
  std::set<int> again = Survivors(udpA_, hostUdp_, 7, 0.3, &c2);
  std::set<int> other = Survivors(udpA_, hostUdp_, 8, 0.3, &c3);
  std::set<int> none = Survivors(udpA_, hostUdp_, 7, 0, &c0);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  EXPECT_EQ(none.size(), 200u);
  EXPECT_EQ(c0.toHost.dropped, 0u);
  EXPECT_GT(first.size(), 110u);
  EXPECT_LT(first.size(), 170u);
  EXPECT_EQ(c1.toHost.dropped + first.size(), 200u);
  EXPECT_EQ(c1.toHost.datagrams, first.size());
}

// A joiner's stream held toward the host: read and counted, kept from the host, lost with the
// joiner when it closes; and the log of the asked frame types, datagrams logged as they came,
// a dropped one marked.
TEST_F(Relay, HoldsAStreamTowardTheHostLosesItWithTheJoinerAndLogsTheAskedTypes) {
  NetRelay::Options o = Options();
  o.logTypes = {6, 8};
  o.logBytes = 4;
  NetRelay relay(o);
  std::string error;
  ASSERT_TRUE(relay.Start(&error)) << error;
  std::string from;
  int a = Dial(kJoinerA, kRelay);
  int ha = AcceptOne(hostTcp_, &from);
  int b = Dial(kJoinerB, kRelay);
  int hb = AcceptOne(hostTcp_, &from);
  ASSERT_GE(ha, 0);
  ASSERT_GE(hb, 0);

  relay.HoldToHost(0, true);
  const std::string kept = Frame(5, "\x01"), other = Frame(5, "\x02");
  send(a, kept.data(), kept.size(), 0);
  send(b, other.data(), other.size(), 0);
  EXPECT_EQ(ReadN(hb, other.size()), other);
  EXPECT_FALSE(Readable(ha, 300));
  EXPECT_TRUE(WaitUntil([&] { return relay.Counts(0).toHost.types[5].tcpFrames == 1; }));
  // The other way goes on, each scene state logged with its payload, cut or not.
  const std::string state = Frame(6, std::string("\x01\x06", 2)) + Frame(7, "zz") + Frame(6, std::string("\x00\x05", 2));
  send(ha, state.data(), 3, 0);
  usleep(50000);
  send(ha, state.data() + 3, state.size() - 3, 0);
  EXPECT_EQ(ReadN(a, state.size()), state);
  std::string snapshot(144, '\0');
  snapshot[0] = 42;
  SendTo(hostUdp_, Frame(8, snapshot) + Frame(9, "t"), "127.78.0.102");
  EXPECT_EQ(ReceiveFrom(udpA_, nullptr), Frame(8, snapshot) + Frame(9, "t"));
  std::vector<NetRelay::Logged> log = relay.Log(0, false);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].type, 6);
  EXPECT_EQ(log[0].head, std::string("\x01\x06", 2));
  EXPECT_EQ(log[1].head, std::string("\x00\x05", 2));
  EXPECT_FALSE(log[1].udp);
  EXPECT_EQ(log[2].type, 8);
  EXPECT_TRUE(log[2].udp);
  EXPECT_FALSE(log[2].dropped);
  EXPECT_EQ(log[2].bytes, 148u);
  EXPECT_EQ(log[2].head, std::string("\x2a\0\0\0", 4));
  EXPECT_TRUE(log[0].at <= log[1].at && log[1].at <= log[2].at);
  EXPECT_TRUE(relay.Log(0, true).empty());
  relay.SetDropRate(1);
  SendTo(hostUdp_, Frame(8, snapshot), "127.78.0.102");
  EXPECT_TRUE(WaitUntil([&] { return relay.Log(0, false).size() == 4; }));
  ASSERT_EQ(relay.Log(0, false, 3).size(), 1u);
  EXPECT_TRUE(relay.Log(0, false, 3)[0].dropped);
  EXPECT_EQ(ReceiveFrom(udpA_, nullptr, 100), "");
  relay.SetDropRate(0);

  // Let go, the kept frame arrives; held again, the joiner's close ends the lane without it.
  relay.HoldToHost(0, false);
  EXPECT_EQ(ReadN(ha, kept.size()), kept);
  relay.HoldToHost(0, true);
  const std::string lost = Frame(5, "\x03");
  send(a, lost.data(), lost.size(), 0);
  EXPECT_TRUE(WaitUntil([&] { return relay.Counts(0).toHost.types[5].tcpFrames == 2; }));
  close(a);
  EXPECT_TRUE(ClosedWithin(ha, 10000));
  EXPECT_TRUE(WaitUntil([&] { return !relay.Counts(0).connected; }));
  EXPECT_TRUE(relay.Counts(0).closedAt > log[2].at);
  EXPECT_TRUE(relay.Counts(1).closedAt == std::chrono::steady_clock::time_point{});
  for (int s : {ha, b, hb}) close(s);
}

// Frames put into a lane's stream go between two of the joiner's own frames, never inside
// one, and are counted and logged as the joiner's.
TEST_F(Relay, PutsFramesIntoAJoinersStreamBetweenItsOwnFrames) {
  NetRelay::Options o = Options();
  o.logTypes = {28};
  NetRelay relay(o);
  std::string error;
  ASSERT_TRUE(relay.Start(&error)) << error;
  std::string from;
  int a = Dial(kJoinerA, kRelay);
  int ha = AcceptOne(hostTcp_, &from);
  ASSERT_GE(a, 0);
  ASSERT_GE(ha, 0);
  // The joiner's frame half sent: what is put in waits for its end.
  const std::string own = Frame(11, std::string(40, 'o'));
  const std::string put = Frame(28, "m1") + Frame(28, "m2");
  ASSERT_EQ(send(a, own.data(), 10, 0), 10);
  EXPECT_EQ(ReadN(ha, 10), own.substr(0, 10));
  relay.InjectToHost(0, put);
  EXPECT_FALSE(Readable(ha, 300)) << "put inside the joiner's frame";
  ASSERT_EQ(send(a, own.data() + 10, own.size() - 10, 0), ssize_t(own.size() - 10));
  EXPECT_EQ(ReadN(ha, own.size() - 10 + put.size()), own.substr(10) + put);
  // At a frame's end, it goes at once.
  relay.InjectToHost(0, Frame(28, "m3"));
  EXPECT_EQ(ReadN(ha, 6), Frame(28, "m3"));
  NetRelay::LaneCounts c = relay.Counts(0);
  EXPECT_EQ(c.toHost.types[28].tcpFrames, 3u);
  EXPECT_EQ(c.toHost.types[11].tcpFrames, 1u);
  EXPECT_EQ(c.toHost.tcpBytes, own.size() + put.size() + 6);
  ASSERT_EQ(relay.Log(0, true).size(), 3u);
  EXPECT_EQ(relay.Log(0, true)[2].head, "m3");
  for (int s : {a, ha}) close(s);
}

}  // namespace
