// The network battle on the whole game in this process (sample data set, offscreen device,
// sound into memory, a driven clock): a hosting scene joined by one of the transport's test
// peers, with a computer, through the loading, the intro and the battle (each frame drawn, the
// snapshots going out), to the host's abort, which takes the scene back to the lobby. What the
// joining program is told is read at the test peer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/task.h"
#include "game/settings/settings.h"
#include "game/shell/frameloop.h"
#include "game/shell/scene.h"
#include "game/versus/net_battle.h"
#include "game/versus/net_scene_internal.h"
#include "services/input.h"
#include "game/versus/net_senders.h"
#include "services/net.h"
#include "test_peer.h"
#include "versus_world.h"

using netpeer::Frame;
using netpeer::TestPeer;
using versustest::VersusWorld;

namespace {

// One pass of the game and, on the host, its drawing (which sends the snapshots).
void Pass() {
  VersusWorld::Frame();
  const FrameLoopHooks hooks = GameFrameLoopHooks();
  if (hooks.beginFrame) hooks.beginFrame();
  DrawTasks();
  if (hooks.endFrame) hooks.endFrame();
}

template <class F>
bool PassesUntil(F done, int max) {
  for (int i = 0; i < max; ++i) {
    if (done()) return true;
    Pass();
  }
  return done();
}

struct Seen {
  std::vector<std::pair<int, int>> sceneStates;
  int snapshots = 0, timed = 0, statuses = 0;
};

void Drain(TestPeer& peer, Seen* seen) {
  NetFlush();
  Frame f;
  while (peer.ReadFrame(&f, 20)) {
    if (f.type == kNetMsgSceneState && f.payload.size() == 2)
      seen->sceneStates.push_back({uint8_t(f.payload[0]), uint8_t(f.payload[1])});
    seen->snapshots += f.type == kNetMsgSnapshot;
    seen->timed += f.type == kNetMsgSnapshotTimed;
    seen->statuses += f.type == kNetMsgCharaStatus;
  }
}

bool Has(const Seen& s, int kind, int value) {
  for (const auto& p : s.sceneStates)
    if (p.first == kind && p.second == value) return true;
  return false;
}

TEST(NetBattleFlow, AHostWithAJoinerAndAComputerLoadsPlaysAndAbortsToTheLobby) {
  VersusWorld world;
  std::string error;
  ASSERT_TRUE(world.Start(kSceneNetVersus, &error)) << error;
  const uint16_t port = netpeer::FreePort();
  ASSERT_NE(port, 0);
  ASSERT_TRUE(NetHost("Host.HOSTPLAYER", port));
  g_NetGameLock.Enter();
  g_NetIsHost = 1;
  g_NetOwnSlot = 0;
  g_NetRoom.Slots[0].Type = kNetSlotLocal;
  std::strcpy(g_NetRoom.Slots[0].Name, "Host");
  g_NetRoom.HumanCount = 1;
  g_NetGameLock.Leave();
  SetNetSceneState(kNetLobby);
  SetNetSubState(1);

  TestPeer ann;
  ASSERT_TRUE(ann.Connect(port) && ann.AnswerHello(0, "Ann.127.0.0.1", nullptr, nullptr));
  ASSERT_TRUE(PassesUntil(
      [] {
        g_NetGameLock.Enter();
        const bool joined = g_NetRoom.Slots[1].Type == kNetSlotRemote;
        g_NetGameLock.Leave();
        return joined;
      },
      200));

  // The room as the selection leaves it: a computer in slot 2, random characters, the
  // joiner's Loaded already in (it loads faster).
  g_NetGameLock.Enter();
  BattleSetup& r = g_NetRoom;
  r.Slots[2].Type = kSlotComputer;
  for (int i = 0; i < 3; ++i) {
    r.Slots[i].CharaChoice = r.Slots[i].CharaCount;
    r.Slots[i].Colour = uint8_t(i);
  }
  r.StockMode = 1;
  r.Stocks = 2;
  r.TimeRule = 0;
  SettleNetRandomChoices();
  ClearNetReadyFields();
  g_NetGameLock.Leave();
  // The joiner confirms in the selection: a Loaded sent in the lobby is refused.
  SetNetSceneState(kNetSelect);
  ASSERT_TRUE(ann.SendFrame(kNetMsgLoaded, std::string(1, '\1')));
  for (int i = 0; i < 300; ++i) {
    Seen ignored;
    Drain(ann, &ignored);
    g_NetGameLock.Enter();
    const bool ready = g_NetRoom.Slots[1].Ready != 0;
    g_NetGameLock.Leave();
    if (ready) break;
  }
  SetNetSceneState(kNetLoading);

  Seen seen;
  Pass();  // the whole load
  ASSERT_EQ(GetNetSceneState(0), kNetIntro);
  g_NetGameLock.Enter();
  for (int i = 0; i < 3; ++i) EXPECT_NE(g_NetCharas[i], nullptr) << i;
  EXPECT_EQ(g_NetCharas[3], nullptr);
  EXPECT_EQ(g_NetRoom.HumanCount, 3) << "every occupied slot";
  EXPECT_EQ(g_NetRoundTimer, 100.0f);
  g_NetGameLock.Leave();
  Drain(ann, &seen);
  EXPECT_TRUE(Has(seen, 1, 1)) << "the joiners are released";

  ASSERT_TRUE(PassesUntil([] { return GetNetSceneState(0) == kNetBattle; }, 1200));
  Drain(ann, &seen);
  for (int v = 2; v <= 5; ++v) EXPECT_TRUE(Has(seen, 1, v)) << "intro step " << v;
  EXPECT_TRUE(Has(seen, 0, kNetBattle));
  EXPECT_GT(seen.timed, 0) << "the intro's snapshots carry the timers";

  for (int i = 0; i < 120; ++i) Pass();
  Drain(ann, &seen);
  EXPECT_EQ(GetNetSceneState(0), kNetBattle);
  g_NetGameLock.Enter();
  EXPECT_LT(g_NetRoundTimer, 99.0f);
  EXPECT_GT(g_NetSnapshot.Frame, 120u);
  g_NetGameLock.Leave();
  EXPECT_GT(seen.snapshots + seen.timed, 0);

  // A status record that the full send queue did not take goes with the next drawn frame.
  const FrameLoopHooks hooks = GameFrameLoopHooks();
  auto drawOnly = [&hooks] {
    if (hooks.beginFrame) hooks.beginFrame();
    DrawTasks();
    if (hooks.endFrame) hooks.endFrame();
  };
  Drain(ann, &seen);
  g_NetGameLock.Enter();
  g_NetCharas[1]->Status.Life = 77.5f;
  g_NetGameLock.Leave();
  NetMessage filler;
  filler.Type = kNetMsgTeamStocks;
  int queued = 0;
  while (QueueNetMessage(filler) && queued < 1000) ++queued;
  ASSERT_LT(queued, 1000) << "the queue fills";
  drawOnly();
  NetFlush();
  drawOnly();
  NetFlush();
  bool statusSeen = false;
  Frame f;
  while (ann.ReadFrame(&f, 50))
    if (f.type == kNetMsgCharaStatus && f.payload.size() == 20 && f.payload[0] == 1) {
      int16_t life = 0;
      std::memcpy(&life, f.payload.data() + 2, 2);
      statusSeen |= life == 775;
    }
  EXPECT_TRUE(statusSeen);

  // A knocked-out joiner watching slot 2 is sent slot 2's camera.
  g_NetGameLock.Enter();
  g_NetCharas[1]->Status.Life = 0;
  g_NetWatchSlots[1] = 2;
  const uint32_t toTcp = 30 - g_NetSnapshot.Frame % 30;
  g_NetGameLock.Leave();
  for (uint32_t i = 0; i < toTcp; ++i) drawOnly();
  g_NetGameLock.Enter();
  const CVector3 watched = g_NetCameras[2].Eye, own = g_NetCameras[1].Eye;
  g_NetGameLock.Leave();
  EXPECT_FALSE(watched.x == own.x && watched.y == own.y && watched.z == own.z) << "two cameras apart";
  float eye[3] = {0, 0, 0};
  bool snapshotSeen = false;
  while (ann.ReadFrame(&f, 50))
    if ((f.type == kNetMsgSnapshot || f.type == kNetMsgSnapshotTimed) && f.payload.size() >= 16) {
      std::memcpy(eye, f.payload.data() + 4, sizeof eye);
      snapshotSeen = true;
    }
  ASSERT_TRUE(snapshotSeen);
  EXPECT_EQ(eye[0], watched.x);
  EXPECT_EQ(eye[1], watched.y);
  EXPECT_EQ(eye[2], watched.z);

  // The host's abort, answered yes.
  g_NetConfirmOpen = 1;
  g_NetConfirmChoice = 1;
  g_NetConfirmDecided = 1;
  g_NetConfirmTimer = 450;
  ASSERT_TRUE(PassesUntil([] { return GetNetSceneState(0) == kNetLobby; }, 120));
  Drain(ann, &seen);
  EXPECT_TRUE(Has(seen, 0, kNetResult));
  EXPECT_TRUE(Has(seen, 1, 5)) << "everyone to the lobby";
  g_NetGameLock.Enter();
  for (CChara* c : g_NetCharas) EXPECT_EQ(c, nullptr);
  EXPECT_EQ(g_NetRoom.Slots[1].CharaChoice, g_NetRoom.Slots[1].CharaCount) << "random again";
  g_NetGameLock.Leave();
  ann.Close();
  world.Stop();
}

}  // namespace
