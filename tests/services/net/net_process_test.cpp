// Two programs on loopback: this process hosts with the transport, a child process runs the
// test peer and joins it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "net_recorder.h"
#include "platform/os/os.h"
#include "test_peer.h"

using namespace nettest;
using netpeer::Encode;
using netpeer::Frame;
using netpeer::TestPeer;

namespace {

const size_t kSizes[] = {3, 2000, 4092};

// The child's script; the result is its exit code (0 when every step worked).
int RunChild(uint16_t port) {
  TestPeer peer;
  bool connected = false;
  for (int i = 0; i < 250 && !connected; ++i) {
    connected = peer.Connect(port);
    if (!connected) plat::SleepMs(20);
  }
  if (!connected) return 1;
  std::string hostName, key;
  if (!peer.AnswerHello(0, "Child", &hostName, &key)) return 2;
  if (hostName != "Parent" || key != kNetIdentity) return 3;
  // The host says go once it has taken the reply, so that datagrams are not early.
  Frame f;
  if (!peer.ReadFrame(&f, 5000) || f.type != 30) return 4;
  for (size_t i = 0; i < 3; ++i)
    if (!peer.SendFrame(20 + int(i), Pattern(kSizes[i], int(i)))) return 5;
  std::string split = Encode(23, Pattern(1500, 3));
  if (!peer.SendRaw(split.substr(0, 2))) return 6;
  plat::SleepMs(20);
  if (!peer.SendRaw(split.substr(2, 700))) return 6;
  plat::SleepMs(20);
  if (!peer.SendRaw(split.substr(702))) return 6;
  if (!peer.OpenUdp(0) || !peer.SendDatagram(Encode(24, Pattern(500, 4)), port)) return 7;
  // Echo one frame back, then leave.
  if (!peer.ReadFrame(&f, 5000) || f.type != 31) return 8;
  if (!peer.SendFrame(32, f.payload)) return 9;
  peer.Close();
  return 0;
}

bool WaitChild(pid_t pid, int* status) {
  for (int i = 0; i < 1000; ++i) {
    if (waitpid(pid, status, WNOHANG) == pid) return true;
    plat::SleepMs(10);
  }
  kill(pid, SIGKILL);
  waitpid(pid, status, 0);
  return false;
}

TEST(NetTwoPrograms, TestPeerJoinsAndExchangesMessages) {
  uint16_t port = netpeer::FreePort();
  ASSERT_NE(port, 0);
  // Forked before the transport starts any thread or socket.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(RunChild(port));

  Recorder::Get().Reset();
  ASSERT_TRUE(NetInit(kNetIdentity, &Recorder::Handler));
  ASSERT_TRUE(NetHost("Parent", port));
  EXPECT_TRUE(Recorder::Get().WaitFor([](const std::vector<Delivery>& d) {
    return !d.empty() && d[0].type == 0 && d[0].from == "Child";
  }));
  EXPECT_EQ(NetSend("Child", "go", 2, 30), 6);

  EXPECT_TRUE(Recorder::Get().WaitCount(6));
  std::vector<Delivery> byType(40);
  for (const Delivery& d : Recorder::Get().Snapshot())
    if (d.type < 40) byType[d.type] = d;
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(byType[20 + i].payload, Pattern(kSizes[i], int(i)));
  EXPECT_EQ(byType[23].payload, Pattern(1500, 3));
  EXPECT_EQ(byType[24].payload, Pattern(500, 4));

  EXPECT_EQ(NetSend("Child", Pattern(2500, 5).data(), 2500, 31), 2504);
  EXPECT_TRUE(Recorder::Get().WaitFor([](const std::vector<Delivery>& d) {
    for (const Delivery& x : d)
      if (x.type == 32) return x.payload == Pattern(2500, 5);
    return false;
  }));
  // The child leaves; its peer goes from the list.
  EXPECT_TRUE(PollUntil([] { return RemotePeerCount() == 0; }));
  int status = 0;
  EXPECT_TRUE(WaitChild(pid, &status));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  NetShutdown();
}

}  // namespace
