// The host's network work of one drawn battle frame: four fighters' records built, the
// snapshot sent to three joined programs on loopback (each its own camera), and the pass's
// flush of the queue. The whole game runs in this process on the sample data set; the three
// joiners are the transport's test peers, whose streams a thread of their own keeps reading.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "game/settings/settings.h"
#include "game/shell/scene.h"
#include "game/versus/net_battle.h"
#include "game/versus/net_scene_internal.h"
#include "services/net.h"
#include "test_peer.h"
#include "versus_world.h"

using netpeer::Frame;
using netpeer::TestPeer;
using versustest::VersusWorld;

namespace {

// Brings the host from lobby to battle with three loopback joiners; ok becomes true only if the
// scene state reaches kNetBattle, so every early return leaves it false.
struct Battle {
  VersusWorld world;
  TestPeer peers[3];
  std::atomic<bool> reading{true};
  std::thread reader;
  bool ok = false;

  Battle() {
    std::string error;
    if (!world.Start(kSceneNetVersus, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return;
    }
    const uint16_t port = netpeer::FreePort();
    // A port of 0 means no free port was found.
    if (!port || !NetHost("Host.HOSTPLAYER", port)) return;
    g_NetGameLock.Enter();
    g_NetIsHost = 1;
    g_NetRoom.Slots[0].Type = kNetSlotLocal;
    std::strcpy(g_NetRoom.Slots[0].Name, "Host");
    g_NetRoom.HumanCount = 1;
    g_NetGameLock.Leave();
    SetNetSceneState(kNetLobby);
    SetNetSubState(1);
    const char* names[3] = {"Ann.127.0.0.1", "Bob.127.0.0.1", "Cid.127.0.0.1"};
    for (int i = 0; i < 3; ++i)
      if (!peers[i].Connect(port) || !peers[i].AnswerHello(0, names[i], nullptr, nullptr)) return;
    // Each pass pumps one game frame so the host can take the joiners' hellos; 3000 passes with 1
    // ms sleeps bound the wait to a few seconds.
    for (int i = 0; i < 3000 && !AllJoined(); ++i) {
      VersusWorld::Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!AllJoined()) {
      std::fprintf(stderr, "the joiners did not join\n");
      return;
    }
    g_NetGameLock.Enter();
    g_NetRoom.StockMode = 1;
    ClearNetReadyFields();
    g_NetGameLock.Leave();
    // Each peer sends kNetMsgLoaded with a one-byte payload: 1, 2 or 3.
    for (int i = 0; i < 3; ++i) peers[i].SendFrame(kNetMsgLoaded, std::string(1, char(i + 1)));
    // Keeps draining all three peers' streams until reading turns false, so the host's sends
    // during the battle are always being read.
    reader = std::thread([this] {
      Frame f;
      while (reading)
        for (TestPeer& p : peers) p.ReadFrame(&f, 1);
    });
    for (int i = 0; i < 3000 && !AllReady(); ++i) {
      VersusWorld::Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    SetNetSceneState(kNetLoading);
    VersusWorld::Frame();
    // Up to 1200 further frames for the loading state to reach the battle.
    for (int i = 0; i < 1200 && GetNetSceneState(0) != kNetBattle; ++i) VersusWorld::Frame();
    ok = GetNetSceneState(0) == kNetBattle;
    if (!ok) std::fprintf(stderr, "stopped in state %d.%d\n", GetNetSceneState(0), GetNetSceneState(1));
  }
  ~Battle() {
    // The reader must stop and be joined before the peers it reads are closed.
    reading = false;
    if (reader.joinable()) reader.join();
    for (TestPeer& p : peers) p.Close();
    world.Stop();
  }
  static bool AllJoined() {
    g_NetGameLock.Enter();
    bool all = true;
    // Slot 0 is the local host, so only slots 1 to 3 are checked.
    for (int i = 1; i < 4; ++i) all = all && g_NetRoom.Slots[i].Type == kNetSlotRemote;
    g_NetGameLock.Leave();
    return all;
  }
  static bool AllReady() {
    g_NetGameLock.Enter();
    bool all = true;
    for (int i = 1; i < 4; ++i) all = all && g_NetRoom.Slots[i].Ready;
    g_NetGameLock.Leave();
    return all;
  }
};

void BM_HostNetworkWorkOfOneDrawnFrame(benchmark::State& state) {
  // Built once, on the first call, and kept for every later run of this benchmark.
  static Battle* battle = new Battle;
  if (!battle->ok) {
    state.SkipWithError("the network battle did not start");
    return;
  }
  // One iteration builds and queues the snapshots under the game lock, then flushes outside it.
  for (auto _ : state) {
    g_NetGameLock.Enter();
    SendSnapshots();
    g_NetGameLock.Leave();
    NetFlush();
  }
  g_NetGameLock.Enter();
  // The snapshot frame count, read under the lock.
  state.counters["frames"] = double(g_NetSnapshot.Frame);
  g_NetGameLock.Leave();
}
BENCHMARK(BM_HostNetworkWorkOfOneDrawnFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
