// Sending game messages. Every sender returns true (nonzero) when its message was queued or
// sent, false when nothing went out: the transport refused the frame (not started, or the
// send queue is full, which loses the event while the battle goes on), a position was out of
// range, or the host-only rule applies.
//
// The host-only rule: the event senders (Broadcast*) do nothing unless this program hosts
// (g_NetIsHost). The fighter and shot code calls them on every program and offline, and
// only the host's calls reach the others, whose received messages replay the event.
//
// The event senders live in a source file of their own, net_events.cpp, so that a test can
// link its own versions of all of them against the game library.
#pragma once

#include <cstdint>

class CChara;
class CShot;
class CVector3;
struct RemoteUnit;
struct NetMessage;

// ---- the scene's messages (main thread) ----

// The lobby's chat line from the text box; an empty line sends nothing and reports true.
// The host also puts the line into its own chat ring.
bool SendChatLine();
// A chat macro of the settings; a null or empty text sends nothing and reports false. The
// host also shows it over its own fighter with the chat sound, as it never receives its own.
bool SendChatMacro(const char* text, uint8_t slot, uint8_t teamOnly);
// The whole room; host only.
bool BroadcastRoom();
bool SendSceneState(uint8_t kind, uint8_t value);
// The slot's choices, after copying this program's selectable characters into the slot.
bool SendSlotSelect(uint8_t slot);

// ---- echo of battle events (host only; net_events.cpp) ----
// Fighters travel as their chara index, 255 for none. Angles are degrees.
int BroadcastPlaySound(uint16_t sound, uint8_t fighter, const CVector3* position, int follow, int loop);
int BroadcastStopLoopSound(uint8_t fighter);
// voice 255 = whatever voice the fighter is playing; stop sends the stop message.
int BroadcastPlayVoice(uint8_t voice, uint8_t fighter, int stop);
int BroadcastSpawnEffect(const CVector3* position, const CVector3* rotation, int32_t autoRemove,
                         int32_t keep, int16_t effect, float startTime, uint8_t positionSelector,
                         uint8_t rotationSelector, uint8_t slot, uint8_t fighter);
int BroadcastRemoveEffect(uint8_t slot, uint8_t fighter);
int BroadcastSpawnShot(CShot* shot, const CVector3* velocity, float power, uint8_t type,
                       CChara* owner, CChara* target, int16_t serial);
int BroadcastTriggerShot(int16_t serial);
int BroadcastDestroyShot(int16_t serial);
int BroadcastChangeCharaData(uint8_t fighter, uint8_t definition);
int BroadcastCommandRemoteUnit(const RemoteUnit* unit, const CVector3* orderPoint, CChara* owner,
                               CChara* target, uint8_t order, uint8_t unit_index);
int BroadcastChangeWeaponAnimation(uint8_t part, uint8_t animation, uint8_t fighter);
int BroadcastSpawnSummon(CChara* owner, uint8_t definition, const CVector3* position, uint8_t slot);
int BroadcastReleaseSummons(CChara* owner);

// Queues one message for every peer (the send queue goes out at the next flush); false when
// the transport refuses it. Used by the senders and the host's relays.
bool QueueNetMessage(const NetMessage& m);
