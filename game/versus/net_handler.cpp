// Receiving game messages: the host's admission of a joining program and one handler per
// message type, on the transport's receive threads.
//
// Every message is outside input. Before a handler runs, the message must have its type's
// length and come from a peer allowed to send it: a host takes only chat lines, loaded,
// slot choices, input, macros and leaves, each for the sending peer's own slot; a joining
// program takes everything else, from its host only. Indices are bounded, floats must be
// finite and texts get their last byte forced to zero. A refused message is dropped and
// changes nothing; the connection stays.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/battle/shot.h"
#include "game/fighter/chara.h"
#include "game/settings/settings.h"
#include "game/shell/unity.h"
#include "game/versus/net_scene.h"
#include "game/versus/net_scene_internal.h"
#include "game/versus/net_senders.h"
#include "platform/os/os.h"
#include "services/net.h"
#include "services/sound.h"

namespace {

constexpr uint8_t kSlotRemote = 2;  // a room slot played on another program
constexpr uint8_t kSlotLocal = 1;
constexpr uint8_t kNotASlot = 255;

struct Sender {
  int32_t id;
  bool isHost;
};

Sender ReadSender(CPeer* peer) {
  LockPeers();
  Sender s{peer->GetId(), peer->IsHost()};
  UnlockPeers();
  return s;
}

// Host, with g_NetGameLock held: the remote slot 1..3 that the peer plays, or kNotASlot.
uint8_t SlotOfPeer(int32_t peerId) {
  for (uint8_t s = 1; s < kNetSlots; ++s)
    if (g_NetRoom.Slots[s].Type == kSlotRemote && g_NetSlotPeerIds[s - 1] == uint32_t(peerId)) return s;
  return kNotASlot;
}

bool IsFinite3(const float v[3]) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Lines and macros a joiner may have relayed to everyone: a burst, then a few per second.
// The rest are dropped, so that one player cannot fill the host's send queue (and with it
// lose the host's own messages) nor make every program play the chat sound on end.
constexpr uint32_t kRelayBurst = 5;
constexpr uint32_t kRelayPerSecond = 3;

struct RelayBudget {
  uint32_t at;      // when it was last topped up
  uint32_t tokens;  // thousandths of a relay
};
RelayBudget g_RelayBudgets[kNetSlots];
bool g_RelayBudgetsFull[kNetSlots];

// With g_NetGameLock held: true when the slot may have one more message relayed.
bool TakeRelay(uint8_t slot) {
  const uint32_t now = plat::TimeGetTime(), full = kRelayBurst * 1000;
  RelayBudget& b = g_RelayBudgets[slot];
  if (g_RelayBudgetsFull[slot]) {
    b = {now, full};
    g_RelayBudgetsFull[slot] = false;
  }
  const uint64_t topped = b.tokens + uint64_t(now - b.at) * kRelayPerSecond;
  b.tokens = topped < full ? uint32_t(topped) : full;
  b.at = now;
  if (b.tokens < 1000) return false;
  b.tokens -= 1000;
  return true;
}

CChara* FighterAt(uint8_t index) { return index < kNetSlots ? g_NetCharas[index] : nullptr; }

CChara* OwnFighter() { return FighterAt(g_NetOwnSlot); }

// ---- direct sends of the admission ----

bool SendOnPeer(CPeer* peer, const NetMessage& m) {
  uint8_t bytes[kNetMaxPayload];
  int16_t length = int16_t(EncodeNetMessage(m, bytes));
  if (length < 0) return false;
  NetFrame* frame = MakeNetFrame(bytes, &length, int16_t(m.Type));
  if (!frame) return false;
  LockPeers();
  // On the peer itself: its transport name may be another peer's too.
  bool ok = !peer->removed && peer->GetState() == 1 && peer->Send(frame, length) >= 0;
  UnlockPeers();
  FreeNetFrame(frame);
  return ok;
}

bool SendSlotAssign(CPeer* peer, uint8_t slot) {
  NetMessage m;
  m.Type = kNetMsgSlotAssign;
  m.SlotAssign.Slot = slot;
  return SendOnPeer(peer, m);
}

// ---- admission ----

// Four decimal octets of a dotted address; false for anything else.
bool ParseOctets(const char* text, uint8_t out[4]) {
  const char* p = text;
  for (int i = 0; i < 4; ++i) {
    if (*p < '0' || *p > '9') return false;
    int v = 0, digits = 0;
    while (*p >= '0' && *p <= '9') {
      v = v * 10 + (*p++ - '0');
      if (++digits > 3 || v > 255) return false;
    }
    out[i] = uint8_t(v);
    if (i < 3 && *p++ != '.') return false;
  }
  return *p == 0;
}

bool MatchesRule(const IpRule& rule, const uint8_t octets[4]) {
  for (int i = 0; i < 4; ++i)
    if (rule.Octet[i] <= 255 && rule.Octet[i] != octets[i]) return false;
  return true;
}

bool MatchesAny(const IpRule* list, uint16_t count, const uint8_t octets[4]) {
  for (uint16_t i = 0; i < count; ++i)
    if (MatchesRule(list[i], octets)) return true;
  return false;
}

bool AddressAdmitted(const uint8_t octets[4]) {
  const GameState* gs = GetGameState();
  if (gs->PermittedOnly && gs->PermittedList && !MatchesAny(gs->PermittedList, gs->PermittedCount, octets))
    return false;
  if (gs->RefusedList && MatchesAny(gs->RefusedList, gs->RefusedCount, octets)) return false;
  return true;
}

int32_t Admit(CPeer* peer) {
  if (!g_NetIsHost) return 1;  // a joining program hears of its host's hello: nothing to do
  if (GetNetSceneState(0) != kNetLobby) {
    SendSlotAssign(peer, kNetSlotRefused);
    return 0;
  }
  char address[64] = {}, name[kNetNameBytes] = {};
  LockPeers();
  int32_t peerId = peer->GetId();
  std::snprintf(address, sizeof address, "%s", peer->GetAddress() ? peer->GetAddress() : "");
  const char* transportName = peer->GetName() ? peer->GetName() : "";
  size_t n = std::strcspn(transportName, ".");
  if (n > sizeof name - 1) n = sizeof name - 1;
  std::memcpy(name, transportName, n);
  UnlockPeers();

  g_NetGameLock.Enter();
  uint8_t slot = kNotASlot;
  // Slot 0 is always the host's own.
  for (uint8_t s = 1; s < kNetSlots && slot == kNotASlot; ++s)
    if (g_NetRoom.Slots[s].Type == kSlotEmpty || g_NetRoom.Slots[s].Type == kSlotComputer) slot = s;
  uint8_t octets[4];
  bool admitted = slot != kNotASlot && ParseOctets(address, octets) && AddressAdmitted(octets);
  if (!admitted) {
    SendSlotAssign(peer, kNetSlotRefused);
    g_NetGameLock.Leave();
    return 0;
  }
  NetMessage version;
  version.Type = kNetMsgVersion;
  std::memcpy(version.Version.Values, kNetVersion, sizeof kNetVersion);
  if (!SendOnPeer(peer, version) || !SendSlotAssign(peer, slot)) {
    g_NetGameLock.Leave();
    return 0;
  }
  PlayerSlot& s = g_NetRoom.Slots[slot];
  std::memcpy(s.Address, octets, 4);
  std::memset(s.Name, 0, sizeof s.Name);
  std::memcpy(s.Name, name, sizeof name);
  CleanNetText(s.Name, sizeof s.Name);
  s.Type = kSlotRemote;
  // Whatever the slot's last player left (a Loaded sent in the lobby), the new one confirms
  // its own choices.
  s.Ready = 0;
  g_RelayBudgetsFull[slot] = true;
  g_NetSlotPeerIds[slot - 1] = uint32_t(peerId);
  g_NetWinCounts[slot] = 0;
  if (g_NetRoom.HumanCount < kNetSlots) ++g_NetRoom.HumanCount;
  g_NetGameLock.Leave();
  return BroadcastRoom() ? 1 : 0;
}

// ---- checks of what a message carries ----

// A list of none would fail the loading on every program. A choice at or past the list's
// length means random and is kept as the length.
bool ValidCharaList(uint8_t count, const uint8_t* list, uint8_t* choice) {
  if (count == 0 || count > kSlotCharaListSize) return false;
  if (*choice > count) *choice = count;
  uint8_t charas = GetGameState()->CharaCount;
  for (uint8_t i = 0; i < count; ++i)
    if (list[i] >= charas) return false;
  return true;
}

bool ValidChoices(uint8_t colour, uint8_t team, uint8_t handicap, uint8_t type) {
  return colour <= 3 && team < kVersusTeams && handicap >= 1 && handicap <= 5 && type <= kSlotComputer;
}

bool ValidRoom(BattleSetup& r) {
  if (r.HumanCount > kNetSlots || r.TeamCount > kVersusTeams) return false;
  for (uint8_t m : r.TeamMembers)
    if (m > kNetSlots) return false;
  for (PlayerSlot& s : r.Slots) {
    if (!std::memchr(s.Name, 0, sizeof s.Name)) return false;
    if (!ValidChoices(s.Colour, s.Team, s.Handicap, s.Type)) return false;
    if (!ValidCharaList(s.CharaCount, s.CharaList, &s.CharaChoice)) return false;
  }
  if (r.StageCount > 9 || r.StageChoice > r.StageCount) return false;
  for (uint8_t i = 0; i < r.StageCount; ++i)
    if (r.StageList[i] >= GetGameState()->StageCount) return false;
  return r.StockMode <= 1 && r.Stocks >= 1 && r.Stocks <= 5 && r.PlacedItems <= 3 && r.TimeRule <= 4 &&
         r.ComputerLevel <= 4 && r.MagicRegen <= 3 && r.AwakeningGain <= 4 && r.Variant <= 1;
}

// ---- the fighters' sounds, replayed on the sound table's thread ----

struct SoundCue {
  uint16_t type;
  uint8_t chara, voice, follow, loop;
  uint16_t sound;
  int16_t position[3];
};

// Runs with the sound table's owner: the fighter's voice bookkeeping needs the voice back.
void RunSoundCue(const void* args) {
  SoundCue c;
  std::memcpy(&c, args, sizeof c);
  g_NetGameLock.Enter();
  CChara* f = FighterAt(c.chara);
  if (f) {
    switch (c.type) {
      case kNetMsgPlaySound: {
        CVector3 at = DecodeNetPosition(c.position);
        f->PlaySound(c.sound, c.follow ? &f->Status.Position : &at, c.follow, c.loop);
        break;
      }
      case kNetMsgStopLoopSound:
        f->StopLoopSound();
        break;
      case kNetMsgPlayVoice:
        // Voice 0 is the intro voice: each program hears its own fighter's.
        if (c.voice == 0) {
          if (CChara* own = OwnFighter()) own->PlayVoice(0);
        } else {
          f->PlayVoice(c.voice);
        }
        break;
      case kNetMsgStopVoice:
        if (c.voice == 255) {
          f->StopVoice();
        } else if (c.voice == 0) {
          if (CChara* own = OwnFighter()) own->StopVoiceSound(0);
        } else {
          f->StopVoiceSound(c.voice);
        }
        break;
      default:
        break;
    }
  }
  g_NetGameLock.Leave();
}

void PostSoundCue(const SoundCue& c) { PostSoundTask(RunSoundCue, &c, sizeof c); }

// ---- per type ----

void ApplySnapshot(const NetMsgSnapshot& s) {
  g_NetSnapshot = s;
  for (int i = 0; i < kNetSlots; ++i)
    if (g_NetRoom.Slots[i].Type != kSlotEmpty && g_NetCharas[i])
      g_NetCharas[i]->ApplyNetSnapshot(&s.Charas[i], g_NetCharas);
  if (g_NetOwnSlot < kNetSlots) g_NetCameras[g_NetOwnSlot] = s.Camera;
  g_NetSnapshotArrived = 1;
}

bool HandleSnapshot(const NetMessage& m) {
  const NetMsgSnapshot& s = m.Type == kNetMsgSnapshot ? m.Snapshot : m.SnapshotTimed.Snapshot;
  const float eye[3] = {s.Camera.Eye.x, s.Camera.Eye.y, s.Camera.Eye.z};
  if (!IsFinite3(eye)) return true;
  g_NetGameLock.Enter();
  if (m.Type == kNetMsgSnapshotTimed) {
    const NetMsgSnapshotTimed& t = m.SnapshotTimed;
    g_NetTimer = t.Milliseconds;
    g_NetRoundTimer = float(t.Seconds);
    g_NetBattleFade = t.BattleFade;
    g_NetMenuFade = t.MenuFade;
    g_NetTimedMilliseconds = t.Milliseconds;
    g_NetTimedSeconds = t.Seconds;
  }
  if (s.Frame >= g_NetSnapshot.Frame) ApplySnapshot(s);
  g_NetGameLock.Leave();
  return true;
}

void HandleInput(const NetMsgInput& in, int32_t peerId) {
  g_NetGameLock.Enter();
  bool owned = SlotOfPeer(peerId) == in.Slot;
  g_NetGameLock.Leave();
  if (!owned) return;
  g_NetInputLock.Enter();
  uint8_t slot = in.Slot;
  if (!g_NetInputArrived[slot] && in.Sequence >= g_NetInputSequence[slot]) {
    PlayerInput& p = g_NetInputs[slot];
    uint16_t before = p.held;
    p.pressed = uint16_t(in.Held & ~before);
    p.released = uint16_t(before & ~in.Held);
    p.held = in.Held;
    p.notHeld = uint16_t(~in.Held);
    p.stickAngle = in.Stick * 0.1f;
    g_NetInputArrived[slot] = 1;
    g_NetInputSequence[slot] = in.Sequence;
  }
  g_NetInputLock.Leave();
}

// Unit index past the owner's own units: on through companion 0, then companion 1.
CChara* UnitOwner(CChara* owner, uint8_t* unit) {
  CChara* candidates[3] = {owner, owner->Status.Summon[0], owner->Status.Summon[1]};
  uint32_t u = *unit;
  for (CChara* c : candidates) {
    uint32_t count = c ? c->GetRemoteUnitCount() : 0;
    if (u < count) {
      *unit = uint8_t(u);
      return c;
    }
    u -= count;
  }
  return nullptr;
}

const CCharaData* Definition(uint8_t index) {
  return index < GetGameState()->CharaCount ? GetCharaData(index) : nullptr;
}

// Types 12-27 and 28, state 4 or higher, fighter work under the game lock.
void HandleBattleEvent(const NetMessage& m) {
  switch (m.Type) {
    case kNetMsgPlaySound: {
      const NetMsgPlaySound& f = m.PlaySound;
      g_NetGameLock.Enter();
      bool present = FighterAt(f.Chara) != nullptr;
      g_NetGameLock.Leave();
      if (!present) return;
      if (f.Sound >= kNetFirstAnnouncerSound) {
        PlaySoundVoice(f.Sound, 0, 0, true);
        return;
      }
      SoundCue c{m.Type, f.Chara, 0, f.Follow, f.Loop, f.Sound, {f.Position[0], f.Position[1], f.Position[2]}};
      PostSoundCue(c);
      return;
    }
    case kNetMsgStopLoopSound:
    case kNetMsgPlayVoice:
    case kNetMsgStopVoice: {
      SoundCue c{m.Type, 0, 0, 0, 0, 0, {0, 0, 0}};
      if (m.Type == kNetMsgStopLoopSound) {
        c.chara = m.StopLoopSound.Chara;
      } else {
        c.chara = m.Voice.Chara;
        c.voice = m.Voice.Voice;
      }
      g_NetGameLock.Enter();
      bool present = FighterAt(c.chara) != nullptr;
      g_NetGameLock.Leave();
      if (present) PostSoundCue(c);
      return;
    }
    default:
      break;
  }

  g_NetGameLock.Enter();
  switch (m.Type) {
    case kNetMsgSpawnEffect: {
      const NetMsgSpawnEffect& f = m.SpawnEffect;
      CChara* c = FighterAt(f.Chara);
      if (!c || !std::isfinite(f.StartTime)) break;
      CVector3 at = DecodeNetPosition(f.Position);
      CVector3 turn(DecodeNetAngle(f.Rotation[0]), DecodeNetAngle(f.Rotation[1]), DecodeNetAngle(f.Rotation[2]));
      c->SpawnEffect(&at, &turn, f.AutoRemove, int16_t(f.Effect), f.Keep, f.StartTime, f.PositionSelector,
                     f.RotationSelector, f.StorageSlot, 0);
      break;
    }
    case kNetMsgRemoveEffect:
      if (CChara* c = FighterAt(m.RemoveEffect.Chara)) c->RemoveEffect(m.RemoveEffect.StorageSlot);
      break;
    case kNetMsgSpawnShot: {
      const NetMsgSpawnShot& f = m.SpawnShot;
      if (!IsFinite3(f.Direction) || !std::isfinite(f.Speed)) break;
      CVector3 at = DecodeNetPosition(f.Position);
      CVector3 direction(f.Direction[0], f.Direction[1], f.Direction[2]);
      SpawnShot(&at, &direction, f.Speed, f.Type, FighterAt(f.Owner), FighterAt(f.Target), f.Serial);
      break;
    }
    case kNetMsgTriggerShot:
      if (CShot* s = FindShotBySerial(m.ShotSerial.Serial)) s->Trigger();
      break;
    case kNetMsgDestroyShot:
      if (CShot* s = FindShotBySerial(m.ShotSerial.Serial)) s->Destroy();
      break;
    case kNetMsgChangeCharaData: {
      CChara* c = FighterAt(m.ChangeCharaData.Chara);
      const CCharaData* def = Definition(m.ChangeCharaData.Definition);
      if (c && def) c->ChangeCharaData(def, 0, 0);
      break;
    }
    case kNetMsgCommandRemoteUnit: {
      const NetMsgCommandRemoteUnit& f = m.CommandRemoteUnit;
      CChara* owner = FighterAt(f.Owner);
      if (!owner || !IsFinite3(f.Point) || !IsFinite3(f.Vector)) break;
      uint8_t unit = f.Unit;
      CChara* c = UnitOwner(owner, &unit);
      if (!c) break;
      CVector3 point(f.Point[0], f.Point[1], f.Point[2]);
      CVector3 vector(f.Vector[0], f.Vector[1], f.Vector[2]);
      c->CommandRemoteUnit(&point, &vector, FighterAt(f.Target), f.Kind, unit, 0);
      break;
    }
    case kNetMsgChangeWeaponAnimation: {
      const NetMsgChangeWeaponAnimation& f = m.ChangeWeaponAnimation;
      CChara* c = FighterAt(f.Chara);
      if (!c || f.Weapon >= c->PartCount) break;
      if (f.Weapon != c->Status.HeldPart) {
        c->Status.HeldPart = f.Weapon;
        c->ChangeWeaponAnimation(0, 0);
      }
      c->ChangeWeaponAnimation(f.Motion, 0);
      break;
    }
    case kNetMsgSpawnSummon: {
      const NetMsgSpawnSummon& f = m.SpawnSummon;
      CChara* owner = FighterAt(f.Owner);
      const CCharaData* def = Definition(f.Definition);
      if (!owner || !def || f.Slot >= 2 || !IsFinite3(f.Position)) break;
      CVector3 at(f.Position[0], f.Position[1], f.Position[2]);
      owner->SpawnSummon(def, &at, f.Slot, 0);
      break;
    }
    case kNetMsgSummonState: {
      const NetMsgSummonState& f = m.SummonState;
      CChara* owner = FighterAt(f.OwnerSlot);
      CChara* companion = owner && f.CompanionSlot < 2 ? owner->Status.Summon[f.CompanionSlot] : nullptr;
      if (!companion || f.Weapon >= companion->PartCount) break;
      companion->ApplyNetSnapshot(&f.State, g_NetCharas);
      companion->Status.HeldPart = f.Weapon;
      companion->ChangeWeaponAnimation(f.Motion, 0);
      break;
    }
    case kNetMsgReleaseSummons:
      if (CChara* c = FighterAt(m.ReleaseSummons.Chara)) c->ReleaseSummons(1, 1);
      break;
    case kNetMsgTeamStocks: {
      bool valid = true;
      for (uint8_t s : m.TeamStocks.Stocks) valid = valid && s <= 5;
      if (valid) std::memcpy(g_NetTeamStocks, m.TeamStocks.Stocks, sizeof g_NetTeamStocks);
      break;
    }
    case kNetMsgCharaStatus: {
      uint8_t i = m.CharaStatus.Status.bytes[0];
      if (i >= kNetSlots) break;
      g_NetCharaStatus[i] = m.CharaStatus;
      if (g_NetCharas[i]) g_NetCharas[i]->ApplyNetStatus(&m.CharaStatus.Status);
      break;
    }
    default:
      break;
  }
  g_NetGameLock.Leave();
}

// Type 28: the host relays it whether or not it shows here.
void HandleChatMacro(NetMsgChatMacro& f, bool fromPeerSlot) {
  if (f.Slot >= kNetSlots || !fromPeerSlot) return;
  CleanNetText(f.Text, sizeof f.Text);
  g_NetGameLock.Enter();
  CChara* sender = g_NetCharas[f.Slot];
  CChara* own = OwnFighter();
  bool shown = sender && (!f.TeamOnly || !own || own->GetTeam() == sender->GetTeam());
  if (shown) {
    sender->SetChatText(f.Text);
    PlaySoundOnFreeVoice(kNetChatSound, 0, true);
  }
  g_NetGameLock.Leave();
}

// Type 29; false when there was nobody to leave.
bool HandleLeave(uint8_t slot) {
  g_NetGameLock.Enter();
  PlayerSlot& s = g_NetRoom.Slots[slot];
  bool present = s.Type != kSlotEmpty;
  if (present) {
    if (g_NetRoom.HumanCount > 0) --g_NetRoom.HumanCount;
    if (s.Team < kVersusTeams && g_NetRoom.TeamMembers[s.Team] > 0) {
      if (--g_NetRoom.TeamMembers[s.Team] == 0 && g_NetRoom.TeamCount > 0) --g_NetRoom.TeamCount;
    }
    s.Type = kSlotEmpty;
  }
  g_NetGameLock.Leave();
  if (present && slot == 0) {
    SetNetError(kNetErrorHostLeft);
  }
  return present;
}

// Datagrams carry only the battle's fast traffic: snapshots and companions' states from the
// host, input to it. Their sender address can be forged, so any other type by datagram is.
bool TakenByDatagram(uint32_t type, bool host) {
  if (host) return type == kNetMsgInput;
  return type == kNetMsgSnapshot || type == kNetMsgSnapshotTimed || type == kNetMsgSummonState;
}

// The types a host takes from the programs that joined it.
bool HostTakes(uint32_t type) {
  switch (type) {
    case kNetMsgChat:
    case kNetMsgLoaded:
    case kNetMsgSlotSelect:
    case kNetMsgInput:
    case kNetMsgChatMacro:
    case kNetMsgLeave:
      return true;
    default:
      return false;
  }
}

// Host, with the game lock taken briefly: the message's slot is the sender's own.
bool SenderOwns(int32_t peerId, uint8_t slot) {
  g_NetGameLock.Enter();
  bool owned = slot < kNetSlots && SlotOfPeer(peerId) == slot;
  g_NetGameLock.Leave();
  return owned;
}

}  // namespace

void ResetNetRelayBudgets() {
  for (bool& full : g_RelayBudgetsFull) full = true;
}

void PushNetChatLine(const NetMsgChat& line) {
  std::memmove(&g_NetChatLines[1], &g_NetChatLines[0], sizeof g_NetChatLines[0] * (kNetChatLines - 1));
  g_NetChatLines[0] = line;
  if (g_NetChatLineCount < kNetChatLines) ++g_NetChatLineCount;
}

int32_t HandleNetMessage(CPeer* peer, const void* payload, uint32_t type, int32_t length) {
  if (!peer) return 1;
  if (type == kNetMsgPeerJoined) return payload || length != 0 ? 1 : Admit(peer);
  NetMessage m;
  if (!DecodeNetMessage(type, payload, length, &m)) return 1;
  const Sender from = ReadSender(peer);
  const bool host = g_NetIsHost != 0;
  if (host ? !HostTakes(type) : !from.isHost) return 1;
  if (NetReceivingDatagram() && !TakenByDatagram(type, host)) return 1;
  const uint8_t state = GetNetSceneState(0);

  switch (type) {
    case kNetMsgChat: {
      NetMsgChat& f = m.Chat;
      if (state != kNetLobby || f.Slot >= kNetSlots) return 1;
      if (host && !SenderOwns(from.id, f.Slot)) return 1;
      CleanNetText(f.Text, sizeof f.Text);
      g_NetGameLock.Enter();
      const bool relayed = !host || TakeRelay(f.Slot);
      if (relayed) {
        // The line is shown under the name its slot holds, not the one it claims.
        std::memcpy(f.Name, g_NetRoom.Slots[f.Slot].Name, sizeof f.Name);
        CleanNetText(f.Name, sizeof f.Name);
        PushNetChatLine(f);
      }
      g_NetGameLock.Leave();
      if (host && relayed) QueueNetMessage(m);
      return 1;
    }
    case kNetMsgSlotAssign:
      if (m.SlotAssign.Slot >= kNetSlots) {
        SetNetError(kNetErrorRefused);
        return 0;
      }
      g_NetGameLock.Enter();
      g_NetOwnSlot = m.SlotAssign.Slot;
      g_NetGameLock.Leave();
      return 1;
    case kNetMsgVersion:
      if (std::memcmp(m.Version.Values, kNetVersion, sizeof kNetVersion) != 0) {
        SetNetError(kNetErrorVersion);
      }
      return 1;
    case kNetMsgRoom: {
      if (!ValidRoom(m.Room.Room)) return 1;
      for (PlayerSlot& s : m.Room.Room.Slots) CleanNetText(s.Name, sizeof s.Name);
      g_NetGameLock.Enter();
      uint8_t music = g_NetRoom.MusicChoice;
      g_NetRoom = m.Room.Room;
      g_NetRoom.MusicChoice = music;
      g_NetRoom.Slots[0].Type = kSlotRemote;
      if (g_NetOwnSlot < kNetSlots) g_NetRoom.Slots[g_NetOwnSlot].Type = kSlotLocal;
      g_NetGameLock.Leave();
      return 1;
    }
    case kNetMsgLoaded:
      // Nothing is loading in the lobby: a ready mark from there would carry into the
      // selection.
      if (state <= kNetLobby || !SenderOwns(from.id, m.Loaded.Slot)) return 1;
      g_NetGameLock.Enter();
      g_NetRoom.Slots[m.Loaded.Slot].Ready = 1;
      g_NetGameLock.Leave();
      return 1;
    case kNetMsgSceneState:
      // Seven states have handlers; the error state is only ever set here, never sent.
      if (m.SceneState.Kind == 0 && m.SceneState.Value < kNetError) SetNetSceneState(m.SceneState.Value);
      else if (m.SceneState.Kind == 1) SetNetSubState(m.SceneState.Value);
      return 1;
    case kNetMsgSlotSelect: {
      const NetMsgSlotSelect& f = m.SlotSelect;
      // A program's fade from the lobby can end before this one's: its player's first choice,
      // ready included, comes while this program still fades toward the selection.
      const bool selecting =
          state == kNetSelect || (state == kNetLobby && GetNetSceneState(1) == kLobbyToSelect);
      if (!selecting || f.Slot >= kNetSlots || f.Ready > 1) return 1;
      if (!ValidChoices(f.Colour, f.Team, f.Handicap, f.Type) ||
          !ValidCharaList(f.CharaCount, f.CharaList, &m.SlotSelect.CharaChoice))
        return 1;
      if (host && !SenderOwns(from.id, f.Slot)) return 1;
      g_NetGameLock.Enter();
      bool apply = f.Slot != g_NetOwnSlot;
      if (apply) {
        PlayerSlot& s = g_NetRoom.Slots[f.Slot];
        s.CharaChoice = f.CharaChoice;
        s.Colour = f.Colour;
        s.Team = f.Team;
        s.Handicap = f.Handicap;
        s.Ready = f.Ready;
        s.CharaCount = f.CharaCount;
        std::memcpy(s.CharaList, f.CharaList, kSlotCharaListSize);
        if (s.Type == kSlotEmpty || s.Type == kSlotComputer) s.Type = f.Type;
      }
      g_NetGameLock.Leave();
      if (apply && host) QueueNetMessage(m);
      return 1;
    }
    case kNetMsgInput:
      if (state >= kNetIntro && m.Input.Slot < kNetSlots) HandleInput(m.Input, from.id);
      return 1;
    case kNetMsgSnapshot:
    case kNetMsgSnapshotTimed:
      if (state >= kNetIntro) HandleSnapshot(m);
      return 1;
    case kNetMsgChatMacro: {
      if (state < kNetIntro) return 1;
      bool owned = !host || SenderOwns(from.id, m.ChatMacro.Slot);
      if (host && owned) {
        g_NetGameLock.Enter();
        owned = TakeRelay(m.ChatMacro.Slot);
        g_NetGameLock.Leave();
      }
      HandleChatMacro(m.ChatMacro, owned);
      if (host && owned) QueueNetMessage(m);
      return 1;
    }
    case kNetMsgLeave:
      if (m.Leave.Slot >= kNetSlots) return 1;
      if (host && !SenderOwns(from.id, m.Leave.Slot)) return 1;
      if (HandleLeave(m.Leave.Slot) && host) QueueNetMessage(m);
      return 1;
    default:
      // Types 10, 12-27: the battle's events.
      if (state >= kNetIntro) HandleBattleEvent(m);
      return 1;
  }
}
