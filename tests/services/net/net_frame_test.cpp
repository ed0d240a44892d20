// The frame parser on its own: received bytes handed to DispatchNetFrame for a listed peer
// without a connection, as the receive threads do.
#include <gtest/gtest.h>

#include "net_recorder.h"
#include "platform/os/os.h"
#include "support/mutate.h"
#include "test_peer.h"

using namespace nettest;
using netpeer::Encode;
using netpeer::Header;
using netpeer::HelloPayload;
using netpeer::NetString;
using netpeer::ReplyPayload;

namespace {

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Recorder::Get().Reset();
    ASSERT_TRUE(NetInit(kNetIdentity, &Recorder::Handler));
    peer_ = AddPeer("10.0.0.9", 0, false);
  }
  void TearDown() override { NetShutdown(); }

  static CPeer* AddPeer(const char* name, int state, bool host) {
    LockPeers();
    CPeer* p = GetPeerList()->Add(name, "10.0.0.9", host);
    p->state = state;
    UnlockPeers();
    return p;
  }
  int Dispatch(const std::string& bytes, int* consumed = nullptr, bool datagram = false) {
    return DispatchNetFrame(peer_, bytes.data(), int(bytes.size()), consumed, datagram);
  }
  void SetState(int state, bool host = false) {
    LockPeers();
    peer_->state = state;
    peer_->isHost = host;
    UnlockPeers();
  }

  CPeer* peer_ = nullptr;
};

TEST_F(FrameTest, WholeFramesAreDeliveredAndAPartialOneWaits) {
  SetState(1);
  std::string a = Encode(5, Pattern(10, 1)), b = Encode(6, ""), c = Encode(7, Pattern(300, 2));
  std::string stream = a + b + c;

  // Two whole frames and part of a third: the third's missing bytes are reported.
  int consumed = 0;
  std::string first = stream.substr(0, a.size() + b.size() + 100);
  EXPECT_EQ(Dispatch(first, &consumed), int(c.size()) - 100);
  EXPECT_EQ(consumed, int(a.size() + b.size()));
  // The tail, completed by the next receive, delivers the third.
  consumed = 0;
  EXPECT_EQ(Dispatch(stream.substr(a.size() + b.size()), &consumed), 0);
  EXPECT_EQ(consumed, int(c.size()));

  auto got = Recorder::Get().Snapshot();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].type, 5u);
  EXPECT_EQ(got[0].payload, Pattern(10, 1));
  EXPECT_EQ(got[1].type, 6u);
  EXPECT_TRUE(got[1].hasPayload);  // a game frame is never mistaken for the join call
  EXPECT_EQ(got[1].payload, "");
  EXPECT_EQ(got[2].payload, Pattern(300, 2));

  // Fewer bytes than a header: the header's missing bytes.
  EXPECT_EQ(Dispatch(std::string(1, '\x05')), 3);
  EXPECT_EQ(Recorder::Get().Snapshot().size(), 3u);
}

TEST_F(FrameTest, HelloWithTheRightKeyConnectsAndAnnouncesOnce) {
  EXPECT_EQ(Dispatch(Encode(0x7FFF, HelloPayload("Host.HOSTPLAYER", kNetIdentity))), 0);
  PeerView v = ViewPeer("Host.HOSTPLAYER");
  EXPECT_TRUE(v.found);
  EXPECT_EQ(v.state, 1);
  auto got = Recorder::Get().Snapshot();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].type, 0u);
  EXPECT_FALSE(got[0].hasPayload);
  EXPECT_EQ(got[0].from, "Host.HOSTPLAYER");
}

TEST_F(FrameTest, HelloReplyDecidesAdmission) {
  EXPECT_EQ(Dispatch(Encode(0x7FFE, ReplyPayload(1, "Guest"))), kNetDispatchClose);
  EXPECT_EQ(ViewPeer("Guest").state, 0);
  EXPECT_TRUE(Recorder::Get().Snapshot().empty());
  EXPECT_EQ(Dispatch(Encode(0x7FFE, ReplyPayload(0, "Guest"))), 0);
  EXPECT_EQ(ViewPeer("Guest").state, 1);
  EXPECT_EQ(Recorder::Get().Snapshot().size(), 1u);
}

TEST_F(FrameTest, WrongKeyIsRefusedWithoutAJoin) {
  std::string almost = std::string(kNetIdentity);
  almost.back() ^= 1;
  const std::string keys[] = {almost, std::string(kNetIdentity) + "x", "", "vorn"};
  for (const std::string& key : keys) {
    EXPECT_EQ(Dispatch(Encode(0x7FFF, HelloPayload("H", key))), kNetDispatchClose) << key;
    EXPECT_EQ(ViewPeer("H").state, 0);
  }
  EXPECT_TRUE(Recorder::Get().Snapshot().empty());
}

struct BadCase {
  const char* what;
  int state;  // the sender's state when the bytes arrive
  std::string bytes;
};

// Every case is refused before the handler sees anything, whatever the position of the bad
// frame in the received bytes.
TEST_F(FrameTest, MalformedFramesAreRefused) {
  std::string key = kNetIdentity;
  std::string list1 = std::string(1, '\x01') + NetString("a") + NetString("1.2.3.4") + "\x01\0\0\0";
  const BadCase cases[] = {
      {"negative length", 1, Header(-1, 5) + "abcd"},
      {"length -32768", 1, Header(-32768, 5)},
      {"payload past the receive buffer", 1, Header(4093, 5) + std::string(4093, 'x')},
      {"hello with no payload", 0, Encode(0x7FFF, "")},
      {"reply with no payload", 0, Encode(0x7FFE, "")},
      {"reply without name", 0, Encode(0x7FFE, std::string(1, '\0'))},
      {"hello name without zero", 0, Encode(0x7FFF, std::string("\x03" "abc") + NetString(key))},
      {"hello name with inner zero", 0,
       Encode(0x7FFF, std::string("\x03" "a\0\0", 4) + NetString(key))},
      {"hello string length zero", 0, Encode(0x7FFF, std::string(1, '\0') + NetString(key))},
      {"hello string past payload", 0, Encode(0x7FFF, std::string("\x40" "ab\0", 4))},
      {"hello name of 128 bytes", 0, Encode(0x7FFF, HelloPayload(std::string(128, 'n'), key))},
      {"hello key of 128 bytes", 0, Encode(0x7FFF, HelloPayload("h", std::string(128, 'k')))},
      {"hello missing key", 0, Encode(0x7FFF, NetString("h"))},
      {"game frame before hello", 0, Encode(5, "data")},
      {"empty game frame before hello", 0, Encode(0, "")},
      {"udp lost before hello", 0, Encode(0x7FFB, "")},
      {"connect peers before hello", 0, Encode(0x7FFC, "")},
      {"peer list before hello", 0, Encode(0x7FFD, list1)},
      {"repeated hello", 1, Encode(0x7FFF, HelloPayload("h", key))},
      {"repeated reply", 1, Encode(0x7FFE, ReplyPayload(0, "h"))},
      {"game frame then bad length", 1, Encode(5, "") + Header(-2, 5)},
  };
  for (const BadCase& c : cases) {
    SetState(c.state);
    Recorder::Get().Reset();
    int r = Dispatch(c.bytes);
    EXPECT_EQ(r, kNetDispatchBad) << c.what;
    auto got = Recorder::Get().Snapshot();
    // Only the good frame ahead of a bad one may have been delivered.
    for (const Delivery& d : got) EXPECT_EQ(d.type, 5u) << c.what;
  }
}

TEST_F(FrameTest, PeerListIsTakenOnlyFromTheHostAndOnlyWhole) {
  auto entry = [](const std::string& name, const std::string& address, uint32_t id) {
    std::string e = NetString(name) + NetString(address);
    for (int i = 0; i < 4; ++i) e += char(id >> (8 * i));
    return e;
  };
  std::string good = std::string(1, '\x02') + entry("Alpha", "1.2.3.4", 7) + entry("Beta", "5.6.7.8", 0x01020304);

  SetState(1, false);
  EXPECT_EQ(Dispatch(Encode(0x7FFD, good)), 0);  // not the host: ignored, connection kept
  EXPECT_FALSE(ViewPeer("Alpha").found);

  SetState(1, true);
  // The count runs past the payload; an address without its zero; a 64-byte name.
  const std::string bad[] = {
      std::string(1, '\x03') + entry("Alpha", "1.2.3.4", 7) + entry("Beta", "5.6.7.8", 1),
      std::string(1, '\x01') + NetString("Alpha") + "\x08" "1.2.3.4x",
      std::string(1, '\x01') + entry(std::string(64, 'a'), "1.2.3.4", 7),
      std::string(1, '\x01') + NetString("Alpha") + NetString("1.2.3.4") + "\x07",
  };
  for (const std::string& b : bad) {
    EXPECT_EQ(Dispatch(Encode(0x7FFD, b)), kNetDispatchBad);
    EXPECT_FALSE(ViewPeer("Alpha").found);  // nothing of a bad list is applied
  }

  EXPECT_EQ(Dispatch(Encode(0x7FFD, good)), 0);
  LockPeers();
  CPeer* beta = GetPeerList()->FindByName("Beta");
  ASSERT_NE(beta, nullptr);
  EXPECT_EQ(beta->GetId(), 0x01020304);
  EXPECT_STREQ(beta->GetAddress(), "5.6.7.8");
  EXPECT_EQ(beta->GetTcpSocket(), plat::kNoSocket);
  EXPECT_EQ(GetPeerList()->FindByName("Alpha")->GetId(), 7);
  UnlockPeers();
  EXPECT_TRUE(Recorder::Get().Snapshot().empty());
}

TEST_F(FrameTest, HellosNeverComeByDatagram) {
  SetState(0);
  EXPECT_EQ(Dispatch(Encode(0x7FFF, HelloPayload("h", kNetIdentity)), nullptr, true),
            kNetDispatchBad);
  SetState(1);
  EXPECT_EQ(Dispatch(Encode(0x7FFE, ReplyPayload(0, "h")), nullptr, true), kNetDispatchBad);
  EXPECT_EQ(Dispatch(Encode(9, "in"), nullptr, true), 0);
  EXPECT_EQ(Recorder::Get().Snapshot().size(), 1u);
}

uint32_t g_FrozenMs = 1000;
uint32_t FrozenClock() { return g_FrozenMs; }

TEST_F(FrameTest, FloodCutsThePeerOff) {
  SetState(1);
  plat::SetClockOverride(&FrozenClock);
  std::string burst;
  for (int i = 0; i < kNetFloodFrames; ++i) burst += Encode(5, "");
  EXPECT_EQ(Dispatch(burst), 0);
  EXPECT_EQ(Dispatch(Encode(5, "")), kNetDispatchBad);
  EXPECT_EQ(Recorder::Get().Snapshot().size(), size_t(kNetFloodFrames));
  // A new second starts a new count; datagrams are counted apart from the stream.
  g_FrozenMs += 1000;
  EXPECT_EQ(Dispatch(Encode(5, "")), 0);
  EXPECT_EQ(Dispatch(Encode(5, ""), nullptr, true), 0);
  plat::SetClockOverride(nullptr);
}

TEST_F(FrameTest, MakeNetFrameBoundsTheLength) {
  int16_t len = 3;
  NetFrame* f = MakeNetFrame("abc", &len, 0x1234);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(len, 7);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f), 7), Encode(0x1234, "abc"));
  FreeNetFrame(f);
  const int16_t bad[] = {-1, kNetMaxPayload + 1};
  for (int16_t b : bad) {
    len = b;
    EXPECT_EQ(MakeNetFrame(std::string(5000, 'x').data(), &len, 1), nullptr);
  }
  EXPECT_EQ(NetSend(nullptr, "x", -1, 1), -1);
}

TEST_F(FrameTest, SurvivesMutatedStreams) {
  std::string key = kNetIdentity;
  std::vector<std::string> seeds = {
      Encode(0x7FFF, HelloPayload("Host", key)) + Encode(5, Pattern(40, 1)),
      Encode(0x7FFE, ReplyPayload(0, "Guest")) + Encode(11, Pattern(12, 2)) + Encode(0, ""),
      Encode(0x7FFD, std::string(1, '\x01') + NetString("Alpha") + NetString("1.2.3.4") +
                         std::string("\x02\0\0\0", 4)),
      Encode(0x7FFB, "") + Encode(25, Pattern(32, 3)) + Encode(8, Pattern(200, 4)),
  };
  int round = 0;
  vorn_test::RunMutations(seeds, 20000, 0x5EED, [&](const std::string& bytes) {
    ++round;
    // A connect request from the host would dial the listed addresses: tests stay off the
    // network, so mutants that carry one come from a peer that is not the host.
    bool host = round % 2 == 0 && bytes.find("\xFC\x7F") == std::string::npos;
    CPeer* p = AddPeer("fuzz", round % 3 == 0 ? 0 : 1, host);
    Recorder::Get().Reset();
    int consumed = 0;
    int r = DispatchNetFrame(p, bytes.data(), int(bytes.size()), &consumed, round % 5 == 0);
    EXPECT_TRUE(r == kNetDispatchBad || r == kNetDispatchClose || (r >= 0 && r < kNetTcpReceive));
    EXPECT_LE(consumed, int(bytes.size()));
    LockPeers();
    // Drop what the mutants added through peer lists, so the list stays small.
    while (CPeer* q = GetPeerList()->First()) GetPeerList()->Remove(q);
    UnlockPeers();
  });
  peer_ = nullptr;
}

}  // namespace
