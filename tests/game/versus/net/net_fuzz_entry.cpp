/*
 * Turns one fuzz input into one call of the message handler, and builds seed inputs in the same
 * layout. NetFuzzOne reads the first byte as the host flag, scene state and sender, and picks the
 * sender from four fixed peers that GetPeers makes once. NetFuzzSeeds encodes a sample message for
 * each type through Seed, with a first byte that lets it through.
 */
#include "net_fuzz_entry.h"

#include <cstring>

#include "game/versus/net_scene.h"
#include "services/net.h"

namespace nettest {

namespace {

// The host has id 1 and the slot peers have ids 11 to 13. All four are in state 1 and share one
// name buffer and one address buffer.
struct Peers {
  CPeer host, slots[3];
  Peers() {
    static char name[] = "Guest.127.0.0.1";
    static char address[] = "127.0.0.1";
    CPeer* all[4] = {&host, &slots[0], &slots[1], &slots[2]};
    for (int i = 0; i < 4; ++i) {
      all[i]->id = i == 0 ? 1 : 10 + i;
      all[i]->isHost = i == 0 ? 1 : 0;
      all[i]->state = 1;
      all[i]->name = name;
      all[i]->address = address;
    }
  }
};

Peers& GetPeers() {
  static Peers* peers = new Peers;  // lives as long as the program, as the transport's would
  return *peers;
}

// The type is stored as a single byte, the same way NetFuzzOne reads it. An empty or failed
// encoding leaves only the two header bytes.
std::string Seed(uint8_t head, uint16_t type, const NetMessage& m) {
  uint8_t b[kNetMaxPayload];
  int n = EncodeNetMessage(m, b);
  std::string s;
  s += char(head);
  s += char(type);
  if (n > 0) s.append(reinterpret_cast<char*>(b), size_t(n));
  return s;
}

}  // namespace

void NetFuzzOne(const uint8_t* data, size_t size) {
  // Inputs shorter than two bytes have no type byte, so they return without touching the scene.
  if (size < 2) return;
  uint8_t head = data[0];
  uint8_t type = data[1];
  Peers& p = GetPeers();
  g_NetIsHost = head & 1;
  SetNetSceneState(uint8_t((head >> 1) & 7));
  uint8_t who = (head >> 4) & 3;
  CPeer* from = who == 0 ? &p.host : &p.slots[who - 1];
  // An input of exactly two bytes gives the handler a null payload of length 0. Bit 7 of the first
  // byte is ignored.
  const void* payload = size > 2 ? data + 2 : nullptr;
  if (head & 0x40)
    HandleNetMessage(from, nullptr, 0, 0);
  else
    HandleNetMessage(from, payload, type, int32_t(size - 2));
}

std::vector<std::string> NetFuzzSeeds() {
  std::vector<std::string> seeds;
  const uint8_t joinerBattle = 0 | (5 << 1);           // joining program, battle, from the host
  const uint8_t hostBattle = 1 | (5 << 1) | (1 << 4);  // host, battle, from slot 1
  for (uint16_t t = 1; t < kNetMsgTypeCount; ++t) {
    // Every field is set on each pass, so whichever field Type selects holds a sample value.
    NetMessage m;
    m.Type = t;
    m.Chat = {1, "hello", "Ann"};
    m.SlotAssign.Slot = 1;
    m.Version = {{273, 259, 259}};
    m.Room.Room = g_NetRoom;
    m.Loaded.Slot = 1;
    m.SceneState = {1, 2};
    m.SlotSelect = {1, 0, 1, 1, 5, 1, 2, 2, {0, 1}};
    m.Snapshot.Frame = 1;
    m.SnapshotTimed.Snapshot.Frame = 2;
    m.Input = {0x11, 450, 1, 3};
    m.PlaySound = {2, 20, {10, 0, 10}, 1, 1};
    m.StopLoopSound.Chara = 2;
    m.Voice = {1, 2};
    m.SpawnEffect = {{0, 10, 0}, {0, 900, 0}, 1, 0, 7, 0.0f, 0, 0, 5, 2};
    m.RemoveEffect = {5, 2};
    m.SpawnShot = {{0, 10, 0}, {0, 0, 1}, 1.0f, 1, 2, 0, 77};
    m.ShotSerial.Serial = 77;
    m.ChangeCharaData = {1, 2};
    m.CommandRemoteUnit = {{0, 1, 0}, {0, 1, 5}, 11, 2, 0, 0};
    m.ChangeWeaponAnimation = {2, 0, 1};
    m.SpawnSummon = {{0, 0, 0}, 2, 2, 0};
    m.SummonState.OwnerSlot = 2;
    m.ReleaseSummons.Chara = 2;
    m.TeamStocks = {{3, 3, 3, 3}};
    m.ChatMacro = {1, 1, "gg"};
    m.Leave.Slot = 1;
    // These types go to a host from slot 1, and the rest go to a joining program from the host.
    // For example, hostBattle is 1 | 10 | 16 = 27.
    bool hostTakes = t == 1 || t == 5 || t == 7 || t == 11 || t == 28 || t == 29;
    uint8_t head = hostTakes ? hostBattle : joinerBattle;
    if (t == 1) head = uint8_t((head & ~0x0E) | (1 << 1));  // the lobby
    if (t == 7) head = uint8_t((head & ~0x0E) | (2 << 1));  // the selection
    seeds.push_back(Seed(head, t, m));
  }
  return seeds;
}

}  // namespace nettest
