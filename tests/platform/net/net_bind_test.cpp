// The test launcher's own address: every socket binds it and the local address reports it,
// so that programs on one machine tell each other apart; without it nothing changes.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <string>

#include "platform/net/net.h"

namespace {

std::string BoundAddress(plat::Socket s) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return "?";
  char text[16] = "";
  inet_ntop(AF_INET, &sa.sin_addr, text, sizeof text);
  return text;
}

// Port in host byte order, read back so the tests can connect to a listener opened on port 0; if
// getsockname fails, the zeroed struct gives port 0.
uint16_t BoundPort(plat::Socket s) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len);
  return ntohs(sa.sin_port);
}

TEST(NetTestBindAddress, EverySocketBindsItAndTheLocalAddressReportsIt) {
  // An address with only three parts is refused before the valid one is set.
  ASSERT_FALSE(plat::SetTestBindAddress("127.79.0"));
  ASSERT_TRUE(plat::SetTestBindAddress("127.79.0.5"));
  char local[plat::kAddressTextSize];
  plat::GetLocalAddress(local);
  EXPECT_STREQ(local, "127.79.0.5");

  // Port 0 lets the system choose a free port, which BoundPort then reads back.
  plat::Socket listener = plat::OpenTcpListener(0);
  ASSERT_NE(listener, plat::kNoSocket);
  EXPECT_EQ(BoundAddress(listener), "127.79.0.5");
  // Another loopback address of the machine does not reach it.
  EXPECT_EQ(plat::ConnectTcp("127.0.0.1", BoundPort(listener), 1000), plat::kNoSocket);
  // The connecting socket is bound to the test address as well, so the accepted side sees that
  // address as its peer.
  plat::Socket out = plat::ConnectTcp("127.79.0.5", BoundPort(listener), 3000);
  ASSERT_NE(out, plat::kNoSocket);
  EXPECT_EQ(BoundAddress(out), "127.79.0.5");
  plat::Socket in = plat::AcceptConnection(listener);
  char from[plat::kAddressTextSize];
  ASSERT_TRUE(plat::GetRemoteAddress(in, from));
  EXPECT_STREQ(from, "127.79.0.5");

  // Both datagram sockets are bound to the test address; the source reported on receipt shows that
  // the sender used it.
  plat::Socket sender = plat::OpenUdpSocket(0);
  plat::Socket receiver = plat::OpenUdpSocket(0);
  EXPECT_EQ(BoundAddress(sender), "127.79.0.5");
  uint32_t to;
  ASSERT_TRUE(plat::ParseAddress("127.79.0.5", &to));
  ASSERT_EQ(plat::SendDatagram(sender, "x", 1, to, BoundPort(receiver)), 1);
  // The datagram has to arrive within the timeout of 3000 before it is read.
  ASSERT_EQ(plat::WaitReadable(receiver, 3000), plat::kWaitReady);
  char byte;
  uint32_t source = 0;
  ASSERT_EQ(plat::ReceiveDatagram(receiver, &byte, 1, &source), 1);
  plat::FormatAddress(source, from);
  EXPECT_STREQ(from, "127.79.0.5");
  // All five sockets are closed before the address is cleared, so the check below starts from a
  // fresh listener.
  for (plat::Socket s : {listener, out, in, sender, receiver}) plat::CloseSocket(s);

  // Cleared, every address again.
  ASSERT_TRUE(plat::SetTestBindAddress(nullptr));
  plat::GetLocalAddress(local);
  EXPECT_STRNE(local, "127.79.0.5");
  listener = plat::OpenTcpListener(0);
  // With no test address set, a listener binds the wildcard address.
  EXPECT_EQ(BoundAddress(listener), "0.0.0.0");
  plat::CloseSocket(listener);
}

}  // namespace
