// The transport against the test peer over real sockets on 127.0.0.1.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>

#include "net_recorder.h"
#include "platform/os/os.h"
#include "test_peer.h"

using namespace nettest;
using netpeer::Encode;
using netpeer::Frame;
using netpeer::Header;
using netpeer::HelloPayload;
using netpeer::ReplyPayload;
using netpeer::TestPeer;

namespace {

bool IsJoin(const Delivery& d, const std::string& name) {
  return d.type == 0 && !d.hasPayload && d.from == name;
}

size_t CountJoins(const std::vector<Delivery>& got, const std::string& name) {
  size_t n = 0;
  for (const Delivery& d : got) n += IsJoin(d, name);
  return n;
}

int CountEntries(const char* dir, const char* linkPrefix) {
  DIR* d = opendir(dir);
  if (!d) return -1;
  int n = 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    if (!linkPrefix) {
      ++n;
      continue;
    }
    char path[512], target[256];
    snprintf(path, sizeof path, "%s/%s", dir, e->d_name);
    ssize_t len = readlink(path, target, sizeof target - 1);
    if (len > 0) {
      target[len] = 0;
      if (strncmp(target, linkPrefix, strlen(linkPrefix)) == 0) ++n;
    }
  }
  closedir(d);
  return n;
}

int OpenSockets() { return CountEntries("/proc/self/fd", "socket:"); }
int Threads() { return CountEntries("/proc/self/task", nullptr); }

// The transport hosting on a free port; test peers join it.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Recorder::Get().Reset();
    port_ = netpeer::FreePort();
    ASSERT_NE(port_, 0);
    ASSERT_TRUE(NetInit(kNetIdentity, &Recorder::Handler));
    ASSERT_TRUE(NetHost("Host.HOSTPLAYER", port_));
  }
  void TearDown() override { NetShutdown(); }

  // Connects, answers the hello and waits until the transport announced the join.
  void Join(TestPeer& peer, const std::string& name, int receiveBuffer = 0) {
    ASSERT_TRUE(peer.Connect(port_, receiveBuffer));
    std::string hostName, key;
    ASSERT_TRUE(peer.AnswerHello(0, name, &hostName, &key));
    EXPECT_EQ(hostName, "Host.HOSTPLAYER");
    EXPECT_EQ(key, kNetIdentity);
    ASSERT_TRUE(Recorder::Get().WaitFor(
        [&](const std::vector<Delivery>& d) { return CountJoins(d, name) > 0; }));
  }

  // Waits for n game deliveries of `type` and returns them in order.
  std::vector<Delivery> WaitGame(uint32_t type, size_t n) {
    auto count = [type](const std::vector<Delivery>& d) {
      size_t k = 0;
      for (const Delivery& x : d) k += x.type == type;
      return k;
    };
    Recorder::Get().WaitFor([&](const std::vector<Delivery>& d) { return count(d) >= n; });
    std::vector<Delivery> out;
    for (const Delivery& d : Recorder::Get().Snapshot())
      if (d.type == type) out.push_back(d);
    return out;
  }

  uint16_t port_ = 0;
};

TEST_F(HostTest, HelloAdmitsAJoiningProgram) {
  TestPeer peer;
  Join(peer, "Ann.Guest");
  PeerView v = ViewPeer("Ann.Guest");
  EXPECT_EQ(v.state, 1);
  EXPECT_EQ(v.address, "127.0.0.1");
  EXPECT_FALSE(v.host);
  PeerView own = ViewPeer("Host.HOSTPLAYER");
  EXPECT_TRUE(own.host && own.local);
  EXPECT_NE(own.address, "127.0.1.1");
  EXPECT_EQ(CountJoins(Recorder::Get().Snapshot(), "Ann.Guest"), 1u);
}

TEST_F(HostTest, RefusingReplyEndsTheConnectionWithoutAJoin) {
  TestPeer peer;
  ASSERT_TRUE(peer.Connect(port_));
  ASSERT_TRUE(peer.AnswerHello(1, "Bob", nullptr, nullptr));
  EXPECT_TRUE(peer.WaitClosed(5000));
  EXPECT_TRUE(PollUntil([] { return RemotePeerCount() == 0; }));
  EXPECT_TRUE(Recorder::Get().Snapshot().empty());
}

TEST_F(HostTest, ReceivesTcpMessagesOfSeveralSizes) {
  TestPeer peer;
  Join(peer, "Ann");
  const size_t sizes[] = {0, 1, 1399, 1400, 1401, 4092};
  std::string all;
  for (size_t i = 0; i < 6; ++i) all += Encode(20, Pattern(sizes[i], int(i)));
  ASSERT_TRUE(peer.SendRaw(all));
  // One frame cut in three writes, apart in time so that they arrive as separate reads.
  std::string split = Encode(21, Pattern(3000, 9));
  ASSERT_TRUE(peer.SendRaw(split.substr(0, 3)));
  plat::SleepMs(30);
  ASSERT_TRUE(peer.SendRaw(split.substr(3, 1500)));
  plat::SleepMs(30);
  ASSERT_TRUE(peer.SendRaw(split.substr(1503)));

  auto got = WaitGame(20, 6);
  ASSERT_EQ(got.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(got[i].payload, Pattern(sizes[i], int(i))) << sizes[i];
    EXPECT_EQ(got[i].from, "Ann");
  }
  auto split21 = WaitGame(21, 1);
  ASSERT_EQ(split21.size(), 1u);
  EXPECT_EQ(split21[0].payload, Pattern(3000, 9));
}

TEST_F(HostTest, SendsDirectAndQueuedFramesInOrder) {
  TestPeer ann, waiting;
  Join(ann, "Ann");
  // A second program from this machine is let in, but until its hello is answered it is
  // not connected: direct sends to it return 0.
  ASSERT_TRUE(waiting.Connect(port_));
  ASSERT_TRUE(PollUntil([] { return RemotePeerCount() == 2; }));

  EXPECT_EQ(NetSend("Ann", Pattern(3000, 1).data(), 3000, 7), 3004);
  EXPECT_EQ(NetSend("127.0.0.1", "x", 1, 7), 0);
  EXPECT_EQ(NetSend("Nobody", "x", 1, 7), -1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(NetSend(nullptr, Pattern(100 + i, i).data(), int16_t(100 + i), int16_t(30 + i)), 0);
  EXPECT_EQ(NetFlush(), 3 * 4 + 100 + 101 + 102);
  EXPECT_EQ(NetFlush(), -1);  // nothing left

  Frame f;
  ASSERT_TRUE(ann.ReadFrame(&f, 5000));
  EXPECT_EQ(f.type, 7);
  EXPECT_EQ(f.payload, Pattern(3000, 1));
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(ann.ReadFrame(&f, 5000));
    EXPECT_EQ(f.type, 30 + i);
    EXPECT_EQ(f.payload, Pattern(size_t(100 + i), i));
  }
  // The waiting program got its hello and nothing of the broadcast.
  ASSERT_TRUE(waiting.ReadFrame(&f, 5000));
  EXPECT_EQ(f.type, 0x7FFF);
  EXPECT_FALSE(waiting.ReadFrame(&f, 200));
}

TEST_F(HostTest, SendQueueStopsShortOf4000Bytes) {
  TestPeer ann;
  Join(ann, "Ann");
  // 3990 bytes queued: a 10-byte frame would reach the limit, a 9-byte one still fits.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(NetSend(nullptr, Pattern(994, i).data(), 994, 40), 0);
  ASSERT_EQ(NetSend(nullptr, Pattern(992, 3).data(), 992, 40), 0);
  EXPECT_EQ(NetSend(nullptr, "123456", 6, 41), -1);
  EXPECT_EQ(NetSend(nullptr, "12345", 5, 42), 0);
  EXPECT_EQ(NetFlush(), 3999);
  Frame f;
  std::vector<int> types;
  while (ann.ReadFrame(&f, 300)) types.push_back(f.type);
  EXPECT_EQ(types, (std::vector<int>{40, 40, 40, 40, 42}));
}

// The datagram port is taken by the time NetHost returns (here, SetUp's): a peer that joins and
// sends at once must not find it still closed while the receiving thread waits to run.
TEST_F(HostTest, DatagramPortIsOpenWhenHostingBegins) { EXPECT_FALSE(netpeer::UdpPortFree(port_)); }

TEST_F(HostTest, ReceivesDatagramsFromConnectedPeers) {
  TestPeer ann;
  ASSERT_TRUE(ann.OpenUdp(0));
  Join(ann, "Ann");

  // An empty datagram is dropped and ends nothing: the UDP thread goes on.
  ASSERT_TRUE(ann.SendDatagram("", port_));
  ASSERT_TRUE(ann.SendDatagram(Encode(11, Pattern(8, 1)) + Encode(12, Pattern(600, 2)), port_));
  ASSERT_TRUE(ann.SendDatagram(Encode(13, Pattern(1020, 3)), port_));
  // A frame longer than the datagram buffer is cut and dropped; the next one still counts.
  ASSERT_TRUE(ann.SendDatagram(Encode(14, Pattern(1100, 4)), port_));
  ASSERT_TRUE(ann.SendDatagram(Encode(15, ""), port_));
  ASSERT_EQ(WaitGame(15, 1).size(), 1u);
  std::vector<Delivery> got;
  for (const Delivery& d : Recorder::Get().Snapshot())
    if (d.type != 0) got.push_back(d);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].type, 11u);
  EXPECT_EQ(got[0].payload, Pattern(8, 1));
  EXPECT_EQ(got[1].payload, Pattern(600, 2));
  EXPECT_EQ(got[2].payload, Pattern(1020, 3));
  EXPECT_EQ(got[3].type, 15u);
  EXPECT_EQ(got[0].from, "Ann");
}

TEST_F(HostTest, RefusedDatagramEndsOnlyTheUdpThread) {
  TestPeer ann;
  ASSERT_TRUE(ann.OpenUdp(0));
  Join(ann, "Ann");
  Recorder::Get().Reset(9);
  ASSERT_TRUE(ann.SendDatagram(Encode(9, "no"), port_));
  ASSERT_EQ(WaitGame(9, 1).size(), 1u);
  // The UDP thread closes its socket on the way out, which frees the port.
  EXPECT_TRUE(PollUntil([&] { return netpeer::UdpPortFree(port_); }));
  ASSERT_TRUE(ann.SendFrame(10, "still here"));
  auto got = WaitGame(10, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].payload, "still here");
  EXPECT_EQ(ViewPeer("Ann").state, 1);
}

TEST_F(HostTest, LeavingPeerIsRemovedOthersStay) {
  TestPeer ann, bob;
  Join(ann, "Ann");
  Join(bob, "Bob");  // a second program from 127.0.0.1 is let in
  ann.Close();
  EXPECT_TRUE(PollUntil([] { return !ViewPeer("Ann").found; }));
  EXPECT_EQ(ViewPeer("Bob").state, 1);
  EXPECT_EQ(RemotePeerCount(), 1);
  EXPECT_EQ(NetSend("Bob", "hi", 2, 3), 6);
  EXPECT_EQ(NetSend("Ann", "hi", 2, 3), -1);
}

TEST_F(HostTest, StopsAndResumesListening) {
  TestPeer ann;
  Join(ann, "Ann");
  NetStopListening();
  TestPeer late;
  EXPECT_FALSE(late.Connect(port_));
  EXPECT_EQ(ViewPeer("Ann").state, 1);  // connected peers are not affected
  ASSERT_TRUE(NetListen());
  TestPeer back;
  Join(back, "Back");
}

struct BadStream {
  const char* what;
  bool hello;  // whether the hello is done first
  std::string bytes;
};

// Every malformed stream closes the sender's connection and removes it; nothing of it
// reaches the game, and the transport goes on serving others.
TEST_F(HostTest, MalformedStreamsCloseTheConnection) {
  const std::string key = kNetIdentity;
  std::string flood;
  for (int i = 0; i <= kNetFloodFrames; ++i) flood += Encode(50, "");
  const BadStream cases[] = {
      {"negative length", true, Header(-4, 50) + "abcd"},
      {"length past the receive buffer", true, Header(4093, 50) + std::string(4093, 'x')},
      {"game frame before the hello", false, Encode(50, "early")},
      {"udp lost before the hello", false, Encode(0x7FFB, "")},
      {"peer list before the hello", false, Encode(0x7FFD, std::string(1, '\0'))},
      {"connect request before the hello", false, Encode(0x7FFC, "")},
      {"reply of zero length", false, Encode(0x7FFE, "")},
      {"reply name without zero", false, Encode(0x7FFE, std::string("\0\x03" "abc", 5))},
      {"reply name past the payload", false, Encode(0x7FFE, std::string("\0\x7F" "ab\0", 5))},
      {"repeated reply", true, Encode(0x7FFE, ReplyPayload(0, "Again"))},
      {"repeated hello", true, Encode(0x7FFF, HelloPayload("Again", key))},
  };
  TestPeer witness;
  Join(witness, "Witness");
  for (const BadStream& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder::Get().Reset();
    TestPeer bad;
    if (c.hello) {
      Join(bad, "Bad");
    } else {
      ASSERT_TRUE(bad.Connect(port_));
      Frame hello;
      ASSERT_TRUE(bad.ReadFrame(&hello, 5000));
    }
    ASSERT_TRUE(bad.SendRaw(c.bytes));
    EXPECT_TRUE(bad.WaitClosed(5000));
    EXPECT_TRUE(PollUntil([] { return RemotePeerCount() == 1; }));
    for (const Delivery& d : Recorder::Get().Snapshot()) EXPECT_TRUE(IsJoin(d, "Bad"));
  }
  EXPECT_EQ(ViewPeer("Witness").state, 1);
  ASSERT_TRUE(witness.SendFrame(51, "ok"));
  EXPECT_EQ(WaitGame(51, 1).size(), 1u);
}

// The transport's clock, moved ahead of the system's by g_SkipMs while a guard lives.
std::atomic<uint32_t> g_SkipMs{0};
uint32_t SkippedClock() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return uint32_t(ms.count()) + g_SkipMs.load();
}
struct ClockSkip {
  explicit ClockSkip(uint32_t ms) {
    g_SkipMs = ms;
    plat::SetClockOverride(&SkippedClock);
  }
  ~ClockSkip() { plat::SetClockOverride(nullptr); }
};

// Idle connections from the same address come first in the list; the joined peer's
// datagrams still reach the game, and the idle ones are closed once the hello is overdue.
TEST_F(HostTest, IdleConnectionsNeitherHideDatagramsNorStay) {
  std::vector<std::unique_ptr<TestPeer>> idle;
  for (int i = 0; i < 20; ++i) {
    idle.push_back(std::make_unique<TestPeer>());
    ASSERT_TRUE(idle.back()->Connect(port_));
  }
  ASSERT_TRUE(PollUntil([] { return RemotePeerCount() == 20; }));
  TestPeer ann;
  ASSERT_TRUE(ann.OpenUdp(0));
  Join(ann, "Ann");
  ASSERT_TRUE(ann.SendDatagram(Encode(31, "by datagram"), port_));
  auto got = WaitGame(31, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].from, "Ann");

  EXPECT_EQ(RemotePeerCount(), 21);  // a hello that is not overdue is still awaited
  ClockSkip skip(kNetHelloTimeoutMs + 1000);
  for (auto& p : idle) EXPECT_TRUE(p->WaitClosed(5000));
  EXPECT_TRUE(PollUntil([] { return RemotePeerCount() == 1; }));
  EXPECT_EQ(ViewPeer("Ann").state, 1);
  ASSERT_TRUE(ann.SendDatagram(Encode(32, ""), port_));
  EXPECT_EQ(WaitGame(32, 1).size(), 1u);
}

// A peer that stops reading is never waited on: the other peer's frames and echoes keep
// coming whole and in order, and the stalled one is dropped once its sends make no progress.
TEST_F(HostTest, StalledPeerIsDroppedWithoutHoldingTheOthers) {
  TestPeer slow, fast;
  Join(slow, "Slow", 2048);
  Join(fast, "Fast");
  LockPeers();
  CPeer* sp = GetPeerList()->FindByName("Slow");
  ASSERT_NE(sp, nullptr);
  int small = 4096;  // the host's side holds little for it as well
  setsockopt(sp->GetTcpSocket(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  UnlockPeers();

  // Several times what the two small buffers hold.
  auto round = [&](int r) {
    std::string payload = Pattern(3000, r);
    ASSERT_EQ(NetSend(nullptr, payload.data(), int16_t(payload.size()), 20), 0);
    ASSERT_GE(NetFlush(), 0);
    Frame f;
    ASSERT_TRUE(fast.ReadFrame(&f, 5000)) << r;
    EXPECT_EQ(f.type, 20);
    EXPECT_EQ(f.payload, payload) << r;
    // An echo through the host: the game answers what Fast sent.
    std::string ask = "echo " + std::to_string(r);
    ASSERT_TRUE(fast.SendFrame(21, ask));
    ASSERT_TRUE(Recorder::Get().WaitFor([&](const std::vector<Delivery>& got) {
      for (const Delivery& x : got)
        if (x.type == 21 && x.payload == ask) return true;
      return false;
    }));
    ASSERT_EQ(NetSend("Fast", ask.data(), int16_t(ask.size()), 22), int(ask.size()) + 4);
    ASSERT_TRUE(fast.ReadFrame(&f, 5000)) << r;
    EXPECT_EQ(f.type, 22);
    EXPECT_EQ(f.payload, ask);
  };
  for (int r = 0; r < 20; ++r) {
    round(r);
    if (HasFatalFailure()) return;
  }
  EXPECT_TRUE(ViewPeer("Slow").found) << "a slow reader is not dropped before its time";

  {
    ClockSkip skip(kNetSendStallMs + 1000);
    EXPECT_TRUE(PollUntil([] { return !ViewPeer("Slow").found; }));
    EXPECT_TRUE(slow.WaitClosed(5000));
  }
  for (int r = 20; r < 23; ++r) {
    round(r);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(ViewPeer("Fast").state, 1);
  EXPECT_EQ(RemotePeerCount(), 1);
}

uint32_t g_StillMs = 5000;
uint32_t StillClock() { return g_StillMs; }

TEST_F(HostTest, FloodClosesTheConnection) {
  TestPeer peer;
  Join(peer, "Flood");
  plat::SetClockOverride(&StillClock);  // the whole burst falls into one second
  std::string burst;
  for (int i = 0; i <= kNetFloodFrames; ++i) burst += Encode(50, "");
  ASSERT_TRUE(peer.SendRaw(burst));
  EXPECT_TRUE(peer.WaitClosed(5000));
  plat::SetClockOverride(nullptr);
  EXPECT_TRUE(PollUntil([] { return RemotePeerCount() == 0; }));
  size_t delivered = 0;
  for (const Delivery& d : Recorder::Get().Snapshot()) delivered += d.type == 50;
  EXPECT_EQ(delivered, size_t(kNetFloodFrames));
}

// The transport joining a test peer that plays the host.
class JoinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Recorder::Get().Reset();
    port_ = netpeer::FreePort();
    ASSERT_NE(port_, 0);
    ASSERT_TRUE(host_.Listen(port_));
    // The host's datagram port: the transport sends its datagrams there. Our own UDP thread
    // cannot bind the same port on this machine and ends at once, which these tests allow.
    ASSERT_TRUE(host_.OpenUdp(port_));
    ASSERT_TRUE(NetInit(kNetIdentity, &Recorder::Handler));
  }
  void TearDown() override { NetShutdown(); }

  uint16_t port_ = 0;
  TestPeer host_;
};

TEST_F(JoinTest, JoinsAndExchangesMessages) {
  ASSERT_TRUE(NetConnect("Cid.Guest", "127.0.0.1", port_, true));
  ASSERT_TRUE(host_.Accept(5000));
  uint8_t result = 0xFF;
  std::string theirName;
  ASSERT_TRUE(host_.Greet("Boss.HOSTPLAYER", kNetIdentity, &result, &theirName));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(theirName, "Cid.Guest");
  ASSERT_TRUE(Recorder::Get().WaitFor(
      [](const std::vector<Delivery>& d) { return CountJoins(d, "Boss.HOSTPLAYER") == 1; }));
  PeerView boss = ViewPeer("Boss.HOSTPLAYER");
  EXPECT_TRUE(boss.host);
  EXPECT_EQ(boss.state, 1);
  EXPECT_TRUE(ViewPeer("Cid.Guest").local);

  // Datagrams to the host, named and broadcast.
  EXPECT_GT(NetSendUdp("Boss.HOSTPLAYER", Pattern(300, 1).data(), 300, 11), 0);
  EXPECT_GT(NetSendUdp(nullptr, Pattern(5, 2).data(), 5, 12), 0);
  std::string d;
  ASSERT_TRUE(host_.ReadDatagram(&d, 5000));
  EXPECT_EQ(d, Encode(11, Pattern(300, 1)));
  ASSERT_TRUE(host_.ReadDatagram(&d, 5000));
  EXPECT_EQ(d, Encode(12, Pattern(5, 2)));

  // TCP both ways.
  ASSERT_TRUE(host_.SendFrame(2, std::string(1, '\x01')));
  ASSERT_TRUE(host_.SendFrame(3, Pattern(6, 3)));
  ASSERT_TRUE(Recorder::Get().WaitCount(3));
  auto got = Recorder::Get().Snapshot();
  EXPECT_EQ(got[1].type, 2u);
  EXPECT_EQ(got[2].payload, Pattern(6, 3));
  EXPECT_EQ(NetSend("Boss.HOSTPLAYER", "go", 2, 19), 6);
  Frame f;
  ASSERT_TRUE(host_.ReadFrame(&f, 5000));
  EXPECT_EQ(f.type, 19);
  EXPECT_EQ(f.payload, "go");

  // The host leaves.
  host_.Close();
  EXPECT_TRUE(PollUntil([] { return !ViewPeer("Boss.HOSTPLAYER").found; }));
}

TEST_F(JoinTest, WrongIdentityIsRefusedOnBothSides) {
  ASSERT_TRUE(NetConnect("Cid", "127.0.0.1", port_, false));
  ASSERT_TRUE(host_.Accept(5000));
  uint8_t result = 0;
  ASSERT_TRUE(host_.Greet("Boss", "Some Other Game", &result, nullptr));
  EXPECT_NE(result, 0);
  EXPECT_TRUE(host_.WaitClosed(5000));
  EXPECT_TRUE(PollUntil([] { return RemotePeerCount() == 0; }));
  EXPECT_TRUE(Recorder::Get().Snapshot().empty());
}

TEST_F(JoinTest, FailedConnectLeavesNoPeer) {
  uint16_t nobody = netpeer::FreePort();
  EXPECT_FALSE(NetConnect("Cid", "127.0.0.1", nobody, true));
  EXPECT_FALSE(NetConnect("Cid", "not an address", port_, true));
  LockPeers();
  EXPECT_EQ(GetPeerList()->First(), nullptr);
  UnlockPeers();
}

// A peer taken off the list while its receive thread runs is left to that thread, which
// ends, closes the connection and frees it: nothing uses it after it is gone.
TEST_F(HostTest, RemovingAPeerWhoseReceiveThreadRunsLeavesItToThatThread) {
  TestPeer ann, bob;
  Join(ann, "Ann");
  Join(bob, "Bob");
  LockPeers();
  CPeer* p = GetPeerList()->FindByName("Ann");
  ASSERT_NE(p, nullptr);
  GetPeerList()->Remove(p);
  EXPECT_EQ(GetPeerList()->FindByName("Ann"), nullptr);
  UnlockPeers();
  ann.SendFrame(5, "late");
  EXPECT_TRUE(ann.WaitClosed(5000));
  // Bob's link is untouched.
  ASSERT_TRUE(bob.SendFrame(6, "on"));
  EXPECT_EQ(WaitGame(6, 1).size(), 1u);
}

TEST(NetLifecycle, CallsOutsideASessionFail) {
  EXPECT_EQ(NetSend(nullptr, "x", 1, 1), -1);
  EXPECT_EQ(NetSendUdp(nullptr, "x", 1, 1), -1);
  EXPECT_EQ(NetFlush(), -1);
  EXPECT_FALSE(NetHost("h", netpeer::FreePort()));
  EXPECT_FALSE(NetConnect("h", "127.0.0.1", netpeer::FreePort(), false));
  NetShutdown();  // harmless
  EXPECT_FALSE(NetInit(nullptr, nullptr));
  EXPECT_FALSE(NetInit(std::string(128, 'k').c_str(), nullptr));
  ASSERT_TRUE(NetInit(kNetIdentity, nullptr));
  EXPECT_FALSE(NetInit(kNetIdentity, nullptr));
  NetShutdown();
}

TEST(NetLifecycle, ShutdownWithThreePeersEndsEveryThreadAndSocket) {
  // Threads of earlier tests may still be on their way out.
  PollUntil([] { return Threads() <= 1; }, 1000);
  int sockets = OpenSockets(), threads = Threads();
  uint16_t port = netpeer::FreePort();
  Recorder::Get().Reset();
  ASSERT_TRUE(NetInit(kNetIdentity, &Recorder::Handler));
  ASSERT_TRUE(NetHost("Host", port));
  std::unique_ptr<TestPeer> peers[3];
  const char* names[3] = {"P1", "P2", "P3"};
  for (int i = 0; i < 3; ++i) {
    peers[i].reset(new TestPeer);
    ASSERT_TRUE(peers[i]->Connect(port));
    ASSERT_TRUE(peers[i]->AnswerHello(0, names[i], nullptr, nullptr));
  }
  ASSERT_TRUE(Recorder::Get().WaitCount(3));
  EXPECT_GE(Threads(), threads + 5);  // accept, UDP and three receive threads

  auto start = std::chrono::steady_clock::now();
  NetShutdown();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start).count();
  RecordProperty("shutdown_ms", int(ms));
  printf("NetShutdown with three peers: %lld ms\n", static_cast<long long>(ms));

  LockPeers();
  EXPECT_EQ(GetPeerList()->First(), nullptr);
  UnlockPeers();
  for (auto& p : peers) EXPECT_TRUE(p->WaitClosed(5000));
  // The threads have said they stopped; give them the moment they need to return.
  EXPECT_TRUE(PollUntil([&] { return Threads() == threads; }));
  for (auto& p : peers) p.reset();
  EXPECT_EQ(OpenSockets(), sockets);
  EXPECT_TRUE(netpeer::UdpPortFree(port));
}

}  // namespace
