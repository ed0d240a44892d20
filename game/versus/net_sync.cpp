// What keeps the programs of a network battle in step: the host's snapshot of every fighter
// and of each player's camera after every drawn frame, its status records and companions,
// and a joining program's pad input to the host.
#include <cmath>
#include <cstring>

#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/versus/net_battle.h"
#include "game/versus/net_scene_internal.h"
#include "game/versus/net_senders.h"
#include "services/net.h"

namespace {

// The action state that, like a life at or below zero, marks a fighter as out, so its player's
// camera may follow someone else.
constexpr uint8_t kCharaOut = 16;

// A null fighter never counts as out, so a slot without a fighter keeps its own camera.
bool FighterOut(const CChara* c) { return c && (c->Status.Life <= 0 || c->Status.ActionState == kCharaOut); }

// Host, with the peer lock held: a player whose connection is gone leaves the room.
void RemoveFromRoom(int slot) {
  PlayerSlot& s = g_NetRoom.Slots[slot];
  if (g_NetRoom.HumanCount > 0) --g_NetRoom.HumanCount;
  // A team's count falls only when its last member leaves. For example, a team with 2 members
  // drops to 1 and TeamCount is unchanged; at 1 it drops to 0 and TeamCount falls by one. Both
  // counts stop at zero.
  if (s.Team < kVersusTeams && g_NetRoom.TeamMembers[s.Team] > 0 && --g_NetRoom.TeamMembers[s.Team] == 0 &&
      g_NetRoom.TeamCount > 0)
    --g_NetRoom.TeamCount;
  s.Type = kSlotEmpty;
}

}  // namespace

// The test for 30 comes first, so frame 120 goes by TCP. Frames 8, 16, 24 and 32 send nothing, and
// every other frame goes by UDP.
NetSnapshotChannel SnapshotChannel(uint32_t frame) {
  if (frame % 30 == 0) return kSnapshotByTcp;
  if (frame % 8 == 0) return kSnapshotNotSent;
  return kSnapshotByUdp;
}

// Outside the battle every snapshot is timed. In battle, a snapshot is timed once the whole
// seconds left are at least 10 below the last sent value: last 60 with 50.7 left gives 50 <= 50,
// so it is timed; 51.2 is not. A non-finite timer counts as 1000, and a last value above 998 never
// times again.
bool IsTimedSnapshot(uint8_t state, int16_t lastSentSeconds, float roundSecondsLeft) {
  if (state != kNetBattle) return true;
  const int seconds = std::isfinite(roundSecondsLeft) ? int(roundSecondsLeft) : 1000;
  return lastSentSeconds <= 998 && seconds <= lastSentSeconds - 10;
}

int NetCameraSlot(const BattleSetup& room, int slot, bool fighterOut, uint8_t watchSlot) {
  if (fighterOut && watchSlot < kNetSlots && room.Slots[watchSlot].Type != kSlotEmpty) return watchSlot;
  return slot;
}

// The search starts after the watched slot and wraps past the last slot to 0. It skips the
// player's own slot and empty slots, and falls back to its own slot when no other slot is taken.
uint8_t NextNetWatchSlot(const BattleSetup& room, int slot, uint8_t watching) {
  const int from = watching < kNetSlots ? watching : slot;
  for (int step = 1; step <= kNetSlots; ++step) {
    const int k = (from + step) % kNetSlots;
    if (k != slot && room.Slots[k].Type != kSlotEmpty) return uint8_t(k);
  }
  return uint8_t(slot);
}

bool SendSummonState(CChara* companion, uint8_t ownerSlot, uint8_t companionSlot) {
  if (!companion) return false;
  NetMessage m;
  m.Type = kNetMsgSummonState;
  NetMsgSummonState& f = m.SummonState;
  // With the other outputs null, only the companion's state record is filled.
  companion->BuildNetUpdate(&f.State, nullptr, nullptr, nullptr, nullptr);
  f.OwnerSlot = ownerSlot;
  f.CompanionSlot = companionSlot;
  f.Weapon = companion->Status.HeldPart;
  f.Motion = companion->Status.PartAnimation;
  uint8_t bytes[kNetMaxPayload];
  const int n = EncodeNetMessage(m, bytes);
  // Sent by UDP only, with no retry. Returns false on a null companion, a failed encoding or a
  // refused send.
  return n > 0 && NetSendUdp(nullptr, bytes, int16_t(n), int16_t(m.Type)) >= 0;
}

void SendSnapshots() {
  if (!g_NetIsHost) return;
  const uint8_t state = GetNetSceneState(0);
  for (int i = 0; i < kNetSlots; ++i) {
    CChara* c = g_NetCharas[i];
    if (!c || g_NetRoom.Slots[i].Type == kSlotEmpty) continue;
    const NetCharaStatus before = g_NetCharaStatus[i].Status;
    if (c->BuildNetUpdate(&g_NetSnapshot.Charas[i], &g_NetCharaStatus[i].Status, &g_NetCameras[i],
                          &g_NetCameraRigs[i], g_NetStage)) {
      NetMessage m;
      m.Type = kNetMsgCharaStatus;
      m.CharaStatus = g_NetCharaStatus[i];
      // A record the full queue did not take goes again next frame rather than never.
      if (!QueueNetMessage(m)) g_NetCharaStatus[i].Status = before;
    }
    for (uint8_t k = 0; k < 2; ++k)
      if (CChara* companion = c->Status.Summon[k]) SendSummonState(companion, uint8_t(i), k);
  }

  // The counter rises before the channel is chosen, so the channel follows the frame being sent.
  ++g_NetSnapshot.Frame;
  NetMessage m;
  if (IsTimedSnapshot(state, g_NetTimedSeconds, g_NetRoundTimer)) {
    m.Type = kNetMsgSnapshotTimed;
    g_NetTimedSeconds = int16_t(std::isfinite(g_NetRoundTimer) ? int(g_NetRoundTimer) : 1000);
    g_NetTimedMilliseconds = uint16_t(g_NetTimer);
    m.SnapshotTimed.Milliseconds = g_NetTimedMilliseconds;
    m.SnapshotTimed.Seconds = g_NetTimedSeconds;
    m.SnapshotTimed.BattleFade = g_NetBattleFade;
    m.SnapshotTimed.MenuFade = g_NetMenuFade;
  } else {
    m.Type = kNetMsgSnapshot;
  }
  // Both message kinds carry a snapshot, and the reference points into the one that m.Type
  // selects.
  NetMsgSnapshot& snapshot = m.Type == kNetMsgSnapshot ? m.Snapshot : m.SnapshotTimed.Snapshot;
  const NetSnapshotChannel channel = SnapshotChannel(g_NetSnapshot.Frame);

  bool lost[kNetSlots] = {};
  LockPeers();
  const CPeerList* peers = GetPeerList();
  // Slot 0 is the host; remote slot k uses peer id entry k - 1.
  for (int slot = 1; slot < kNetSlots; ++slot) {
    if (g_NetRoom.Slots[slot].Type != kNetSlotRemote) continue;
    CPeer* peer = peers->FindById(int32_t(g_NetSlotPeerIds[slot - 1]));
    // A peer that is missing, or whose state is not 1, leaves the room on every frame, even on
    // frames that send nothing.
    if (!peer || peer->GetState() != 1) {
      RemoveFromRoom(slot);
      lost[slot] = true;
      continue;
    }
    if (channel == kSnapshotNotSent) continue;
    const int watched = NetCameraSlot(g_NetRoom, slot, FighterOut(g_NetCharas[slot]), g_NetWatchSlots[slot]);
    // Each peer gets the shared snapshot with the camera it watches, so the message is encoded
    // once per peer.
    snapshot = g_NetSnapshot;
    snapshot.Camera = g_NetCameras[watched];
    uint8_t bytes[kNetMaxPayload];
    int16_t length = int16_t(EncodeNetMessage(m, bytes));
    // MakeNetFrame may change length, and the frame is freed right after its one send.
    NetFrame* frame = length > 0 ? MakeNetFrame(bytes, &length, int16_t(m.Type)) : nullptr;
    if (!frame) continue;
    if (channel == kSnapshotByTcp)
      peer->Send(frame, length);
    else
      peer->SendUdp(frame, length);
    FreeNetFrame(frame);
  }
  UnlockPeers();
  // The others are told as if the lost player had left: their copy of its fighter goes, and
  // their round ends as the host's does.
  for (int slot = 1; slot < kNetSlots; ++slot) {
    // These are queued after the peer lock is released, and a refused queue is not retried.
    if (!lost[slot]) continue;
    NetMessage leave;
    leave.Type = kNetMsgLeave;
    leave.Leave.Slot = uint8_t(slot);
    QueueNetMessage(leave);
  }

  const int hostWatch = NetCameraSlot(g_NetRoom, 0, FighterOut(g_NetCharas[0]), g_NetWatchSlots[0]);
  // This runs after the loop, so a peer watching slot 0 received the host fighter's own camera.
  if (hostWatch != 0) g_NetCameras[0] = g_NetCameras[hostWatch];
}

bool SendInput() {
  const uint8_t own = g_NetOwnSlot < kNetSlots ? g_NetOwnSlot : 0;
  const PlayerInput& in = g_NetInputs[own];
  NetMessage m;
  m.Type = kNetMsgInput;
  m.Input.Held = in.held;
  // Tenths of a degree, clamped to int16: 123.45 becomes 1234. A non-finite angle is sent as -10.
  const float stick = std::isfinite(in.stickAngle) ? in.stickAngle * 10.0f : -10.0f;
  m.Input.Stick = int16_t(stick > 32767.0f ? 32767 : stick < -32768.0f ? -32768 : int(stick));
  m.Input.Slot = own;
  // The sequence rises even when nothing is sent.
  m.Input.Sequence = ++g_NetInputSequence[own];
  uint8_t bytes[kNetMaxPayload];
  int16_t length = int16_t(EncodeNetMessage(m, bytes));
  NetFrame* frame = length > 0 ? MakeNetFrame(bytes, &length, int16_t(m.Type)) : nullptr;
  LockPeers();
  CPeer* host = GetPeerList()->FindHost();
  const bool connected = host && host->GetState() == 1;
  if (connected && frame) host->SendUdp(frame, length);
  UnlockPeers();
  FreeNetFrame(frame);
  // Reports whether the host was connected, not whether the frame went out.
  return connected;
}
