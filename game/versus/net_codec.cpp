// The codec of the game messages: one field list per record, walked by a writer to make the
// wire bytes and by a reader to take them apart, so the two directions cannot drift.
#include <cmath>
#include <cstring>

#include "game/versus/net_messages.h"

// Each entry is the exact payload length DecodeNetMessage demands for that type index. It has to
// equal the bytes that type's field list walks; otherwise every message of that type is refused on
// receipt.
const uint16_t kNetMsgSize[kNetMsgTypeCount] = {
    0,   94, 1,  6,  228, 1,  2, 22, 144, 150,  // 0-9
    20,  12, 12, 1,  2,   2,  24, 2, 32,  2,    // 10-19
    2,   2,  28, 3,  16,  32, 1, 4,  43,  1,    // 20-29
};

namespace {

// Appends values at a running offset into the caller's buffer, little-endian and with no bound of
// its own. The caller has to supply room for the whole record.
class Writer {
 public:
  explicit Writer(uint8_t* out) : p_(out) {}
  void U8(uint8_t v) { p_[at_++] = v; }
  // Low byte first, so the wire order does not depend on the machine: 0x1234 goes out as 0x34,
  // then 0x12.
  void U16(uint16_t v) {
    U8(uint8_t(v));
    U8(uint8_t(v >> 8));
  }
  void I16(int16_t v) { U16(uint16_t(v)); }
  // Two halves, low half first, which gives four bytes in little-endian order.
  void U32(uint32_t v) {
    U16(uint16_t(v));
    U16(uint16_t(v >> 16));
  }
  // The float's bit pattern goes out as a U32, copied with memcpy rather than by a cast. The
  // reader copies the same bits back.
  void F32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    U32(u);
  }
  void Bytes(const void* b, int n) {
    std::memcpy(p_ + at_, b, size_t(n));
    at_ += n;
  }
  // Padding is written as zeros, so the same record always gives the same bytes.
  void Pad(int n) {
    std::memset(p_ + at_, 0, size_t(n));
    at_ += n;
  }
  int At() const { return at_; }

 private:
  uint8_t* p_;
  int at_ = 0;
};

// Mirrors the Writer step for step and checks no length itself. It relies on DecodeNetMessage
// having matched the payload length against kNetMsgSize first.
class Reader {
 public:
  explicit Reader(const uint8_t* in) : p_(in) {}
  uint8_t Get8() { return p_[at_++]; }
  void U8(uint8_t& v) { v = Get8(); }
  // The low byte is read in its own statement. The two Get8 calls inside one `|` expression would
  // have no fixed order, and the bytes could swap.
  void U16(uint16_t& v) {
    uint16_t lo = Get8();
    v = uint16_t(lo | uint16_t(Get8()) << 8);
  }
  void I16(int16_t& v) {
    uint16_t u;
    U16(u);
    v = int16_t(u);
  }
  // Same reason as U16: the halves are read in separate statements so the low half always comes
  // first.
  void U32(uint32_t& v) {
    uint16_t lo, hi;
    U16(lo);
    U16(hi);
    v = uint32_t(lo) | uint32_t(hi) << 16;
  }
  void F32(float& v) {
    uint32_t u;
    U32(u);
    std::memcpy(&v, &u, 4);
  }
  void Bytes(void* b, int n) {
    std::memcpy(b, p_ + at_, size_t(n));
    at_ += n;
  }
  // Padding is skipped without looking at its bytes.
  void Pad(int n) { at_ += n; }
  int At() const { return at_; }

 private:
  const uint8_t* p_;
  int at_ = 0;
};

// The writer takes values, the reader references: these adapters let one field list serve
// both.
template <class IO> void F8(IO& io, uint8_t& v) { io.U8(v); }
template <class IO> void F16(IO& io, uint16_t& v) { io.U16(v); }
template <class IO> void FI16(IO& io, int16_t& v) { io.I16(v); }
template <class IO> void F32u(IO& io, uint32_t& v) { io.U32(v); }
template <class IO> void FF(IO& io, float& v) { io.F32(v); }
template <class IO> void FText(IO& io, char* text, int n) { io.Bytes(text, n); }
// Three int16 values in order, six bytes in all.
template <class IO> void FI16x3(IO& io, int16_t* v) {
  for (int i = 0; i < 3; ++i) io.I16(v[i]);
}
template <class IO> void FFx3(IO& io, float* v) {
  for (int i = 0; i < 3; ++i) io.F32(v[i]);
}

// The text fields travel raw. Nothing here forces a terminator; that is left to TerminateNetText
// or CleanNetText on the receiving side.
template <class IO> void Fields(IO& io, NetMsgChat& m) {
  F8(io, m.Slot);
  FText(io, m.Text, kNetChatTextBytes);
  FText(io, m.Name, kNetNameBytes);
}

// 17 name bytes, 4 address bytes, the single-byte fields, three zero bytes, then Ready as four
// bytes. Both sides must keep the padding for the lengths to agree.
template <class IO> void Fields(IO& io, PlayerSlot& s) {
  FText(io, s.Name, 17);
  io.Bytes(s.Address, 4);
  F8(io, s.Type);
  F8(io, s.CharaCount);
  io.Bytes(s.CharaList, kSlotCharaListSize);
  F8(io, s.CharaChoice);
  F8(io, s.Colour);
  F8(io, s.Team);
  F8(io, s.Handicap);
  io.Pad(3);
  F32u(io, s.Ready);
}

// The header byte and three pad bytes come first, then every slot in array order through the
// PlayerSlot list, then the team and stage arrays and the rule bytes.
template <class IO> void Fields(IO& io, BattleSetup& r) {
  F8(io, r.HumanCount);
  io.Pad(3);
  for (PlayerSlot& s : r.Slots) Fields(io, s);
  F8(io, r.TeamCount);
  io.Bytes(r.TeamMembers, kVersusTeams);
  io.Bytes(r.TeamStocks, kVersusTeams);
  F8(io, r.StageChoice);
  io.Bytes(r.StageList, 9);
  F8(io, r.StageCount);
  F8(io, r.MusicChoice);
  F8(io, r.StockMode);
  F8(io, r.PlacedItems);
  F8(io, r.TimeRule);
  F8(io, r.ComputerLevel);
  F8(io, r.MagicRegen);
  F8(io, r.AwakeningGain);
  F8(io, r.Stocks);
  F8(io, r.Variant);
  io.Pad(3);
}

template <class IO> void Fields(IO& io, NetMsgSlotSelect& m) {
  F8(io, m.Slot);
  F8(io, m.CharaChoice);
  F8(io, m.Colour);
  F8(io, m.Team);
  F8(io, m.Handicap);
  F8(io, m.Ready);
  F8(io, m.Type);
  F8(io, m.CharaCount);
  io.Bytes(m.CharaList, kSlotCharaListSize);
}

// The eye goes as three full floats, and the look and up directions as int16 triples.
// DrawNetBattleView divides those triples by 10000 to get the vectors back.
template <class IO> void Fields(IO& io, NetCamera& c) {
  FF(io, c.Eye.x);
  FF(io, c.Eye.y);
  FF(io, c.Eye.z);
  FI16x3(io, c.Look);
  FI16x3(io, c.Up);
  F8(io, c.DarkenAlpha);
  io.Pad(3);
}

// Frame number, the camera, then each character's 28 bytes copied as they are.
template <class IO> void Fields(IO& io, NetMsgSnapshot& m) {
  F32u(io, m.Frame);
  Fields(io, m.Camera);
  for (NetCharaState& c : m.Charas) io.Bytes(c.bytes, 28);
}

// The plain snapshot's bytes, followed by the round timers and the two fade values.
template <class IO> void Fields(IO& io, NetMsgSnapshotTimed& m) {
  Fields(io, m.Snapshot);
  F16(io, m.Milliseconds);
  FI16(io, m.Seconds);
  F8(io, m.BattleFade);
  F8(io, m.MenuFade);
}

template <class IO> void Fields(IO& io, NetMsgInput& m) {
  F16(io, m.Held);
  FI16(io, m.Stick);
  F8(io, m.Slot);
  io.Pad(3);
  F32u(io, m.Sequence);
}

template <class IO> void Fields(IO& io, NetMsgPlaySound& m) {
  F8(io, m.Chara);
  io.Pad(1);
  F16(io, m.Sound);
  FI16x3(io, m.Position);
  F8(io, m.Follow);
  F8(io, m.Loop);
}

template <class IO> void Fields(IO& io, NetMsgSpawnEffect& m) {
  FI16x3(io, m.Position);
  FI16x3(io, m.Rotation);
  F8(io, m.AutoRemove);
  F8(io, m.Keep);
  F16(io, m.Effect);
  FF(io, m.StartTime);
  F8(io, m.PositionSelector);
  F8(io, m.RotationSelector);
  F8(io, m.StorageSlot);
  F8(io, m.Chara);
}

template <class IO> void Fields(IO& io, NetMsgSpawnShot& m) {
  FI16x3(io, m.Position);
  io.Pad(2);
  FFx3(io, m.Direction);
  FF(io, m.Speed);
  F8(io, m.Type);
  F8(io, m.Owner);
  F8(io, m.Target);
  io.Pad(1);
  FI16(io, m.Serial);
  io.Pad(2);
}

template <class IO> void Fields(IO& io, NetMsgCommandRemoteUnit& m) {
  FFx3(io, m.Point);
  FFx3(io, m.Vector);
  F8(io, m.Kind);
  F8(io, m.Owner);
  F8(io, m.Target);
  F8(io, m.Unit);
}

template <class IO> void Fields(IO& io, NetMsgSpawnSummon& m) {
  FFx3(io, m.Position);
  F8(io, m.Definition);
  F8(io, m.Owner);
  F8(io, m.Slot);
  io.Pad(1);
}

template <class IO> void Fields(IO& io, NetMsgSummonState& m) {
  io.Bytes(m.State.bytes, 28);
  F8(io, m.OwnerSlot);
  F8(io, m.CompanionSlot);
  F8(io, m.Weapon);
  F8(io, m.Motion);
}

template <class IO> void Fields(IO& io, NetMsgChatMacro& m) {
  F8(io, m.Slot);
  F8(io, m.TeamOnly);
  FText(io, m.Text, kNetMacroTextBytes);
}

// One walk over the record of `m.Type`; false for a type without a record.
template <class IO> bool Walk(IO& io, NetMessage& m) {
  // A type with no case here, such as kNetMsgPeerJoined, returns false. The encoder and decoder
  // refuse that type before walking anyway.
  switch (m.Type) {
    case kNetMsgChat: Fields(io, m.Chat); break;
    case kNetMsgSlotAssign: F8(io, m.SlotAssign.Slot); break;
    case kNetMsgVersion: FI16x3(io, m.Version.Values); break;
    case kNetMsgRoom: Fields(io, m.Room.Room); break;
    case kNetMsgLoaded: F8(io, m.Loaded.Slot); break;
    case kNetMsgSceneState:
      F8(io, m.SceneState.Kind);
      F8(io, m.SceneState.Value);
      break;
    case kNetMsgSlotSelect: Fields(io, m.SlotSelect); break;
    case kNetMsgSnapshot: Fields(io, m.Snapshot); break;
    case kNetMsgSnapshotTimed: Fields(io, m.SnapshotTimed); break;
    case kNetMsgCharaStatus: io.Bytes(m.CharaStatus.Status.bytes, 20); break;
    case kNetMsgInput: Fields(io, m.Input); break;
    case kNetMsgPlaySound: Fields(io, m.PlaySound); break;
    case kNetMsgStopLoopSound: F8(io, m.StopLoopSound.Chara); break;
    // The two voice messages share one record: voice, then character.
    case kNetMsgPlayVoice:
    case kNetMsgStopVoice:
      F8(io, m.Voice.Voice);
      F8(io, m.Voice.Chara);
      break;
    case kNetMsgSpawnEffect: Fields(io, m.SpawnEffect); break;
    case kNetMsgRemoveEffect:
      F8(io, m.RemoveEffect.StorageSlot);
      F8(io, m.RemoveEffect.Chara);
      break;
    case kNetMsgSpawnShot: Fields(io, m.SpawnShot); break;
    case kNetMsgTriggerShot:
    // Trigger and destroy both carry only the shot's serial.
    case kNetMsgDestroyShot: FI16(io, m.ShotSerial.Serial); break;
    case kNetMsgChangeCharaData:
      F8(io, m.ChangeCharaData.Definition);
      F8(io, m.ChangeCharaData.Chara);
      break;
    case kNetMsgCommandRemoteUnit: Fields(io, m.CommandRemoteUnit); break;
    case kNetMsgChangeWeaponAnimation:
      F8(io, m.ChangeWeaponAnimation.Chara);
      F8(io, m.ChangeWeaponAnimation.Weapon);
      F8(io, m.ChangeWeaponAnimation.Motion);
      break;
    case kNetMsgSpawnSummon: Fields(io, m.SpawnSummon); break;
    case kNetMsgSummonState: Fields(io, m.SummonState); break;
    case kNetMsgReleaseSummons: F8(io, m.ReleaseSummons.Chara); break;
    case kNetMsgTeamStocks: io.Bytes(m.TeamStocks.Stocks, 4); break;
    case kNetMsgChatMacro: Fields(io, m.ChatMacro); break;
    case kNetMsgLeave: F8(io, m.Leave.Slot); break;
    default: return false;
  }
  return true;
}

// Truncation toward zero; the caller has checked the range.
int16_t Tenths(float v) { return int16_t(int32_t(v * 10.0f)); }

}  // namespace

// Returns the number of bytes written, or -1 for peer-joined, an out-of-range type or a null
// buffer. The copy exists because Walk takes references; the writer only reads through them. An
// in-range type without a case writes nothing and returns 0.
int EncodeNetMessage(const NetMessage& m, uint8_t* out) {
  if (m.Type == kNetMsgPeerJoined || m.Type >= kNetMsgTypeCount || !out) return -1;
  NetMessage copy = m;  // the field list takes references
  Writer w(out);
  Walk(w, copy);
  return w.At();
}

// Type and length are checked before any byte is read, so the reader stays inside a payload of the
// table's length. Type is set first because Walk switches on it.
bool DecodeNetMessage(uint32_t type, const void* payload, int32_t length, NetMessage* out) {
  if (type == kNetMsgPeerJoined || type >= kNetMsgTypeCount || !out || !payload) return false;
  if (length != kNetMsgSize[type]) return false;
  out->Type = uint16_t(type);
  Reader r(static_cast<const uint8_t*>(payload));
  return Walk(r, *out);
}

// A null position encodes as the origin and succeeds. Every coordinate is checked before any is
// written, so on false `out` is untouched. Example: 5.06 becomes 50.
bool EncodeNetPosition(const CVector3* position, int16_t out[3]) {
  if (!position) {
    out[0] = out[1] = out[2] = 0;
    return true;
  }
  const float v[3] = {position->x, position->y, position->z};
  for (float c : v)
    if (!std::isfinite(c) || std::fabs(c) >= kNetPositionLimit) return false;
  for (int i = 0; i < 3; ++i) out[i] = Tenths(v[i]);
  return true;
}

// Tenths back to units, so precision finer than 0.1 is gone: 5.06 encodes to 50 and decodes to
// 5.0.
CVector3 DecodeNetPosition(const int16_t in[3]) {
  return CVector3(in[0] * 0.1f, in[1] * 0.1f, in[2] * 0.1f);
}

// The remainder is taken before the cut to 16 bits, so that angles past 3276.8 degrees
// still wrap rather than overflow; below that the bytes are the same either way.
int16_t EncodeNetAngle(float degrees) {
  // Example: 730 degrees gives 7300 tenths, fmod leaves 100, and that decodes to 10 degrees. fmod
  // keeps the sign, so -370 becomes -3700.
  float tenths = degrees * 10.0f;
  // Infinity and NaN encode as 0 rather than reaching the cast.
  if (!std::isfinite(tenths)) return 0;
  return int16_t(int32_t(std::fmod(tenths, 7200.0f)));
}

float DecodeNetAngle(int16_t tenths) { return tenths / 10.0f; }

// Maps 0..1 to 0..255 by truncation. NaN and anything at or below zero fail `value > 0` and give
// 0. Example: 0.5 gives 127.5, sent as 127.
uint8_t EncodeNetFraction(float value) {
  if (!(value > 0.0f)) return 0;
  if (value > 1.0f) value = 1.0f;
  return uint8_t(value * 255.0f);
}

// Maps 0..100 to 0..255. Values of 100 or more are first cut to 100, and the >= test catches a
// product that reaches or exceeds 255. Example: 50 gives 127.5, sent as 127, which decodes to
// about 49.8.
uint8_t EncodeNetMagic(float magic) {
  if (!(magic > 0.0f)) return 0;
  if (magic > 100.0f) magic = 100.0f;
  float v = magic * 2.55f;
  return v >= 255.0f ? 255 : uint8_t(v);
}

float DecodeNetMagic(uint8_t byte) { return byte / 2.55f; }

// Zeroes the last byte, so a buffer of `size` bytes holds at most size-1 characters.
void TerminateNetText(char* text, int size) {
  if (text && size > 0) text[size - 1] = 0;
}

// Terminating first means the loop always meets a zero inside the buffer. Control bytes and 0x7F
// become spaces; bytes from 0x80 up are kept.
void CleanNetText(char* text, int size) {
  TerminateNetText(text, size);
  if (!text) return;
  for (int i = 0; i < size && text[i]; ++i) {
    const uint8_t b = uint8_t(text[i]);
    if (b < 0x20 || b == 0x7F) text[i] = ' ';
  }
}
