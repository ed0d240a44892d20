// Two programs on loopback: this process hosts with the transport, a child process runs the
// test peer and joins it.
#include <gtest/gtest.h>

#include <poll.h>
#include <stdio.h>
#include <string.h>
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

// The port the host listens on, from the parent once it listens; 0 when it could not host.
uint16_t ReadHostPort(int fd) {
  pollfd p{fd, POLLIN, 0};
  uint16_t port = 0;
  if (poll(&p, 1, 60000) != 1 || read(fd, &port, sizeof port) != ssize_t(sizeof port)) return 0;
  return port;
}

// True once some socket is bound to this UDP port, read from the system's table: the host's
// datagram socket is opened by its own thread, and probing the port with a bind could take it
// from under that thread.
bool UdpPortBound(uint16_t port) {
  FILE* f = fopen("/proc/net/udp", "r");
  if (!f) return false;
  char line[512];
  char want[8];
  snprintf(want, sizeof want, ":%04X", unsigned(port));
  bool bound = false;
  if (fgets(line, sizeof line, f)) {  // the header
    while (!bound && fgets(line, sizeof line, f)) {
      char local[64] = "";
      if (sscanf(line, "%*s %63s", local) == 1) {
        const char* colon = strchr(local, ':');
        bound = colon && strcmp(colon, want) == 0;
      }
    }
  }
  fclose(f);
  return bound;
}

// The child's script; the result is its exit code (0 when every step worked). It connects
// only once the host listens: a port picked free and let go may be taken by any other
// program on the machine until the host binds it, and a child trying it on a timer before
// then could run out of time or reach that other program.
int RunChild(int portPipe) {
  uint16_t port = ReadHostPort(portPipe);
  close(portPipe);
  if (port == 0) return 10;
  TestPeer peer;
  if (!peer.Connect(port)) return 1;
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
  int portPipe[2];
  ASSERT_EQ(pipe(portPipe), 0);
  // Forked before the transport starts any thread or socket.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(portPipe[1]);
    _exit(RunChild(portPipe[0]));
  }
  close(portPipe[0]);

  // Another program may take a free port before the host binds it: then another port.
  Recorder::Get().Reset();
  uint16_t port = 0;
  bool hosting = false;
  for (int attempt = 0; attempt < 20 && !hosting; ++attempt) {
    port = netpeer::FreePort();
    if (port == 0 || !NetInit(kNetIdentity, &Recorder::Handler)) continue;
    hosting = NetHost("Parent", port);
    if (!hosting) NetShutdown();
  }
  // The child's datagram comes soon after its hello: the host's datagram socket must be up.
  EXPECT_TRUE(!hosting || PollUntil([port] { return UdpPortBound(port); }, 30000));
  const uint16_t told = hosting ? port : 0;
  EXPECT_EQ(write(portPipe[1], &told, sizeof told), ssize_t(sizeof told));
  close(portPipe[1]);
  if (!hosting) {
    int status = 0;
    WaitChild(pid, &status);
    FAIL() << "no free loopback port could be hosted on";
  }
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
