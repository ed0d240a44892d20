// The scene's own messages: chat lines and macros, the room, scene states and slot choices.
#include "game/versus/net_senders.h"

#include <cstring>

#include "game/fighter/chara.h"
#include "game/settings/settings.h"
#include "game/versus/net_scene.h"
#include "game/versus/net_scene_internal.h"
#include "game/versus/text_input.h"
#include "services/net.h"
#include "services/sound.h"

bool QueueNetMessage(const NetMessage& m) {
  uint8_t bytes[kNetMaxPayload];
  int n = EncodeNetMessage(m, bytes);
  if (n < 0) return false;
  return NetSend(nullptr, bytes, int16_t(n), int16_t(m.Type)) != -1;
}

namespace {

// The scene's own messages (room, states, slot choices) must reach everyone, or a program
// waits for ever: when events or relays have filled the queue, what is queued goes out now
// and the message takes the room that made.
bool QueueOwnMessage(const NetMessage& m) {
  if (QueueNetMessage(m)) return true;
  NetFlush();
  return QueueNetMessage(m);
}

}  // namespace

bool SendChatLine() {
  if (GetNetSceneState(0) != kNetLobby) return false;
  NetMessage m;
  m.Type = kNetMsgChat;
  g_NetGameLock.Enter();
  g_TextInput.TakeText(m.Chat.Text, sizeof m.Chat.Text);
  if (!m.Chat.Text[0]) {
    g_NetGameLock.Leave();
    return true;
  }
  uint8_t own = g_NetOwnSlot < kNetSlots ? g_NetOwnSlot : 0;
  m.Chat.Slot = own;
  std::memcpy(m.Chat.Name, g_NetRoom.Slots[own].Name, sizeof m.Chat.Name);
  TerminateNetText(m.Chat.Name, sizeof m.Chat.Name);
  bool ok = QueueNetMessage(m);
  // The host's own lines never come back to it.
  if (ok && g_NetIsHost) PushNetChatLine(m.Chat);
  g_NetGameLock.Leave();
  return ok;
}

bool SendChatMacro(const char* text, uint8_t slot, uint8_t teamOnly) {
  if (!text || !text[0]) return false;
  NetMessage m;
  m.Type = kNetMsgChatMacro;
  m.ChatMacro.Slot = slot;
  m.ChatMacro.TeamOnly = teamOnly;
  std::strncpy(m.ChatMacro.Text, text, sizeof m.ChatMacro.Text - 1);
  if (!QueueNetMessage(m)) return false;
  if (g_NetIsHost && slot < kNetSlots) {
    g_NetGameLock.Enter();
    if (CChara* c = g_NetCharas[slot]) {
      c->SetChatText(m.ChatMacro.Text);
      PlaySoundOnFreeVoice(kNetChatSound, 0, true);
    }
    g_NetGameLock.Leave();
  }
  return true;
}

bool BroadcastRoom() {
  if (!g_NetIsHost) return false;
  NetMessage m;
  m.Type = kNetMsgRoom;
  g_NetGameLock.Enter();
  m.Room.Room = g_NetRoom;
  g_NetGameLock.Leave();
  return QueueOwnMessage(m);
}

bool SendSceneState(uint8_t kind, uint8_t value) {
  NetMessage m;
  m.Type = kNetMsgSceneState;
  m.SceneState.Kind = kind;
  m.SceneState.Value = value;
  return QueueOwnMessage(m);
}

bool SendSlotSelect(uint8_t slot) {
  if (slot >= kNetSlots) return false;
  NetMessage m;
  m.Type = kNetMsgSlotSelect;
  const GameState* gs = GetGameState();
  g_NetGameLock.Enter();
  PlayerSlot& s = g_NetRoom.Slots[slot];
  s.CharaCount = gs->SelectableCharaCount <= kSlotCharaListSize ? gs->SelectableCharaCount
                                                                : kSlotCharaListSize;
  std::memcpy(s.CharaList, gs->CharaList, kSlotCharaListSize);
  NetMsgSlotSelect& f = m.SlotSelect;
  f.Slot = slot;
  f.CharaChoice = s.CharaChoice;
  f.Colour = s.Colour;
  f.Team = s.Team;
  f.Handicap = s.Handicap;
  f.Ready = s.Ready ? 1 : 0;
  f.Type = s.Type;
  f.CharaCount = s.CharaCount;
  std::memcpy(f.CharaList, s.CharaList, kSlotCharaListSize);
  g_NetGameLock.Leave();
  return QueueOwnMessage(m);
}
