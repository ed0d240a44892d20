// The thirty game messages that network programs exchange inside transport frames: their
// records, sizes, encodings and the one codec that turns a record into its wire bytes and
// back. Every record is written and read field by field, little-endian, at its wire offsets;
// padding goes out as zero and is ignored on receipt. Nothing here touches the scene: the
// senders (net_senders.h) and the handler (net_scene.h) do that.
#pragma once

#include <cstdint>

#include "engine/math.h"
#include "game/battle/stage.h"     // NetCamera
#include "game/fighter/chara.h"    // NetCharaState, NetCharaStatus
#include "game/versus/versus_scene.h"  // BattleSetup

enum NetMsgType : uint16_t {
  kNetMsgPeerJoined = 0,
  kNetMsgChat = 1,
  kNetMsgSlotAssign = 2,
  kNetMsgVersion = 3,
  kNetMsgRoom = 4,
  kNetMsgLoaded = 5,
  kNetMsgSceneState = 6,
  kNetMsgSlotSelect = 7,
  kNetMsgSnapshot = 8,
  kNetMsgSnapshotTimed = 9,
  kNetMsgCharaStatus = 10,
  kNetMsgInput = 11,
  kNetMsgPlaySound = 12,
  kNetMsgStopLoopSound = 13,
  kNetMsgPlayVoice = 14,
  kNetMsgStopVoice = 15,
  kNetMsgSpawnEffect = 16,
  kNetMsgRemoveEffect = 17,
  kNetMsgSpawnShot = 18,
  kNetMsgTriggerShot = 19,
  kNetMsgDestroyShot = 20,
  kNetMsgChangeCharaData = 21,
  kNetMsgCommandRemoteUnit = 22,
  kNetMsgChangeWeaponAnimation = 23,
  kNetMsgSpawnSummon = 24,
  kNetMsgSummonState = 25,
  kNetMsgReleaseSummons = 26,
  kNetMsgTeamStocks = 27,
  kNetMsgChatMacro = 28,
  kNetMsgLeave = 29,
  kNetMsgTypeCount = 30,
};

// Payload bytes of each type; a received message of any other length is ignored.
extern const uint16_t kNetMsgSize[kNetMsgTypeCount];

// The version a host announces: the settings file's and the two table files'.
constexpr int16_t kNetVersion[3] = {273, 259, 259};
// A slot assignment of this value refuses the joining program.
constexpr uint8_t kNetSlotRefused = 4;
// Chara index of no fighter.
constexpr uint8_t kNetNoChara = 255;
// Positions must lie strictly inside this magnitude to be sent.
constexpr float kNetPositionLimit = 3200.0f;

constexpr int kNetChatTextBytes = 76;
constexpr int kNetNameBytes = 17;
constexpr int kNetMacroTextBytes = 41;
constexpr int kNetChatLines = 16;

// ---- records (fields as they travel) -------------------------------------------------------

struct NetMsgChat {
  uint8_t Slot;
  char Text[kNetChatTextBytes];
  char Name[kNetNameBytes];
};
struct NetMsgSlotAssign {
  uint8_t Slot;
};
struct NetMsgVersion {
  int16_t Values[3];
};
struct NetMsgRoom {
  BattleSetup Room;
};
struct NetMsgLoaded {
  uint8_t Slot;
};
struct NetMsgSceneState {
  uint8_t Kind;  // 0 state, 1 sub-state
  uint8_t Value;
};
struct NetMsgSlotSelect {
  uint8_t Slot, CharaChoice, Colour, Team, Handicap, Ready, Type, CharaCount;
  uint8_t CharaList[kSlotCharaListSize];
};
struct NetMsgSnapshot {
  uint32_t Frame;
  NetCamera Camera;
  NetCharaState Charas[4];
};
struct NetMsgSnapshotTimed {
  NetMsgSnapshot Snapshot;
  uint16_t Milliseconds;
  int16_t Seconds;
  uint8_t BattleFade, MenuFade;
};
struct NetMsgCharaStatus {
  NetCharaStatus Status;  // byte 0 is the chara index
};
struct NetMsgInput {
  uint16_t Held;
  int16_t Stick;  // degrees x 10; -10 without a direction
  uint8_t Slot;
  uint32_t Sequence;
};
struct NetMsgPlaySound {
  uint8_t Chara;
  uint16_t Sound;
  int16_t Position[3];
  uint8_t Follow, Loop;
};
struct NetMsgStopLoopSound {
  uint8_t Chara;
};
struct NetMsgVoice {  // types 14 and 15
  uint8_t Voice, Chara;
};
struct NetMsgSpawnEffect {
  int16_t Position[3];
  int16_t Rotation[3];
  uint8_t AutoRemove, Keep;
  uint16_t Effect;
  float StartTime;
  uint8_t PositionSelector, RotationSelector, StorageSlot, Chara;
};
struct NetMsgRemoveEffect {
  uint8_t StorageSlot, Chara;
};
struct NetMsgSpawnShot {
  int16_t Position[3];
  float Direction[3];
  float Speed;
  uint8_t Type, Owner, Target;
  int16_t Serial;
};
struct NetMsgShotSerial {  // types 19 and 20
  int16_t Serial;
};
struct NetMsgChangeCharaData {
  uint8_t Definition, Chara;
};
struct NetMsgCommandRemoteUnit {
  float Point[3];
  float Vector[3];
  uint8_t Kind, Owner, Target, Unit;
};
struct NetMsgChangeWeaponAnimation {
  uint8_t Chara, Weapon, Motion;
};
struct NetMsgSpawnSummon {
  float Position[3];
  uint8_t Definition, Owner, Slot;
};
struct NetMsgSummonState {
  NetCharaState State;
  uint8_t OwnerSlot, CompanionSlot, Weapon, Motion;
};
struct NetMsgReleaseSummons {
  uint8_t Chara;
};
struct NetMsgTeamStocks {
  uint8_t Stocks[4];
};
struct NetMsgChatMacro {
  uint8_t Slot, TeamOnly;
  char Text[kNetMacroTextBytes];
};
struct NetMsgLeave {
  uint8_t Slot;
};

// One message of any type: the member of `Type` holds its fields.
struct NetMessage {
  uint16_t Type = 0;
  NetMsgChat Chat{};
  NetMsgSlotAssign SlotAssign{};
  NetMsgVersion Version{};
  NetMsgRoom Room{};
  NetMsgLoaded Loaded{};
  NetMsgSceneState SceneState{};
  NetMsgSlotSelect SlotSelect{};
  NetMsgSnapshot Snapshot{};
  NetMsgSnapshotTimed SnapshotTimed{};
  NetMsgCharaStatus CharaStatus{};
  NetMsgInput Input{};
  NetMsgPlaySound PlaySound{};
  NetMsgStopLoopSound StopLoopSound{};
  NetMsgVoice Voice{};
  NetMsgSpawnEffect SpawnEffect{};
  NetMsgRemoveEffect RemoveEffect{};
  NetMsgSpawnShot SpawnShot{};
  NetMsgShotSerial ShotSerial{};
  NetMsgChangeCharaData ChangeCharaData{};
  NetMsgCommandRemoteUnit CommandRemoteUnit{};
  NetMsgChangeWeaponAnimation ChangeWeaponAnimation{};
  NetMsgSpawnSummon SpawnSummon{};
  NetMsgSummonState SummonState{};
  NetMsgReleaseSummons ReleaseSummons{};
  NetMsgTeamStocks TeamStocks{};
  NetMsgChatMacro ChatMacro{};
  NetMsgLeave Leave{};
};

// ---- codec ----------------------------------------------------------------------------------

// The wire bytes of `m` into `out` (room for kNetMsgSize[m.Type] bytes); the byte count, or
// -1 for type 0 and types past 29.
int EncodeNetMessage(const NetMessage& m, uint8_t* out);
// The fields of a received payload into `out` (other members untouched). False for a type
// past 29, type 0, or a length other than the type's.
bool DecodeNetMessage(uint32_t type, const void* payload, int32_t length, NetMessage* out);

// ---- encodings ------------------------------------------------------------------------------

// Ten times each coordinate, truncated toward zero. A null position gives zeros. False (out
// untouched) when a coordinate is not finite or its magnitude is 3200 or more.
bool EncodeNetPosition(const CVector3* position, int16_t out[3]);
CVector3 DecodeNetPosition(const int16_t in[3]);
// Tenths of a degree, truncated, then the remainder by 7200 with the angle's sign; a value
// that is not finite gives 0.
int16_t EncodeNetAngle(float degrees);
float DecodeNetAngle(int16_t tenths);
// 0..1 as 0..255 and magic 0..100 as 0..255, clamped and truncated.
uint8_t EncodeNetFraction(float value);
uint8_t EncodeNetMagic(float magic);
float DecodeNetMagic(uint8_t byte);

// A received text field: the last byte forced to 0.
void TerminateNetText(char* text, int size);
// As TerminateNetText, and every control byte (below 0x20, and 0x7F) before the end turned
// into a space: a line feed or an escape from another program must not move or restyle
// what is drawn. The trail bytes of double-byte characters are never in that range.
void CleanNetText(char* text, int size);
