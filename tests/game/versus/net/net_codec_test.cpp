// The game messages' bytes: one golden row per type (fields in, exact bytes out, and back),
// the size table, and the position, angle and gauge encodings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "game/versus/net_messages.h"
#include "net_bytes.h"

using nettest::Hex;

namespace {

struct GoldenRow {
  uint16_t type;
  std::function<void(NetMessage&)> fill;
  const char* bytes;
};

void Seq(uint8_t* out, int n, uint8_t first) {
  for (int i = 0; i < n; ++i) out[i] = uint8_t(first + i);
}

const std::vector<GoldenRow>& GoldenRows() {
  static const std::vector<GoldenRow> rows = {
      {1, [](NetMessage& m) { m.Chat = {2, "hi", "Ann"}; }, "02 'hi' 00*74 'Ann' 00*14"},
      {2, [](NetMessage& m) { m.SlotAssign.Slot = 3; }, "03"},
      {3, [](NetMessage& m) { m.Version = {{273, 259, 259}}; }, "11 01 03 01 03 01"},
      {4,
       [](NetMessage& m) {
         BattleSetup& r = m.Room.Room;
         r.HumanCount = 2;
         PlayerSlot& s = r.Slots[0];
         std::strcpy(s.Name, "Host");
         s.Address[0] = 127;
         s.Address[3] = 1;
         s.Type = 1;
         s.CharaCount = 2;
         std::memset(s.CharaList, 0xFF, sizeof s.CharaList);
         s.CharaList[0] = 0;
         s.CharaList[1] = 1;
         s.CharaChoice = 1;
         s.Colour = 2;
         s.Handicap = 5;
         s.Ready = 1;
         r.TeamCount = 2;
         r.TeamMembers[0] = r.TeamMembers[1] = 1;
         r.TeamStocks[0] = r.TeamStocks[1] = 3;
         std::memset(r.StageList, 0xFF, sizeof r.StageList);
         r.StageList[0] = 0;
         r.StageCount = 1;
         r.MusicChoice = 3;
         r.StockMode = 1;
         r.PlacedItems = 2;
         r.TimeRule = 4;
         r.ComputerLevel = 2;
         r.MagicRegen = 1;
         r.AwakeningGain = 1;
         r.Stocks = 3;
       },
       "02 00*3 'Host' 00*13 7F 00 00 01 01 02 00 01 FF*12 01 02 00 05 00*3 01 00 00 00 00*144 "
       "02 01 01 00 00 03 03 00 00 00 00 FF*8 01 03 01 02 04 02 01 01 03 00 00*3"},
      {5, [](NetMessage& m) { m.Loaded.Slot = 1; }, "01"},
      {6, [](NetMessage& m) { m.SceneState = {1, 2}; }, "01 02"},
      {7,
       [](NetMessage& m) {
         m.SlotSelect = {2, 3, 1, 2, 4, 1, 3, 2, {5, 6}};
         std::memset(m.SlotSelect.CharaList + 2, 0xFF, 12);
       },
       "02 03 01 02 04 01 03 02 05 06 FF*12"},
      {8,
       [](NetMessage& m) {
         NetMsgSnapshot& s = m.Snapshot;
         s.Frame = 0x01020304;
         s.Camera.Eye = CVector3(1.0f, -2.0f, 0.5f);
         s.Camera.Look[0] = 10000;
         s.Camera.Look[2] = -10000;
         s.Camera.Up[1] = 10000;
         s.Camera.DarkenAlpha = 192;
         for (int i = 0; i < 4; ++i) Seq(s.Charas[i].bytes, 28, uint8_t(i * 28));
       },
       "04 03 02 01 00 00 80 3F 00 00 00 C0 00 00 00 3F 10 27 00 00 F0 D8 00 00 10 27 00 00 C0 00 00 00 "
       "00..6F"},
      {9,
       [](NetMessage& m) {
         NetMsgSnapshot& s = m.SnapshotTimed.Snapshot;
         s.Frame = 7;
         for (int i = 0; i < 4; ++i) Seq(s.Charas[i].bytes, 28, uint8_t(i * 28));
         m.SnapshotTimed.Milliseconds = 0x1234;
         m.SnapshotTimed.Seconds = -5;
         m.SnapshotTimed.BattleFade = 255;
         m.SnapshotTimed.MenuFade = 128;
       },
       "07 00 00 00 00*28 00..6F 34 12 FB FF FF 80"},
      {10, [](NetMessage& m) { Seq(m.CharaStatus.Status.bytes, 20, 0); }, "00..13"},
      {11, [](NetMessage& m) { m.Input = {0x2011, -10, 3, 0xA0B0C0D0}; }, "11 20 F6 FF 03 00 00 00 D0 C0 B0 A0"},
      {12, [](NetMessage& m) { m.PlaySound = {1, 300, {31999, -900, 0}, 1, 0}; }, "01 00 2C 01 FF 7C 7C FC 00 00 01 00"},
      {13, [](NetMessage& m) { m.StopLoopSound.Chara = 3; }, "03"},
      {14, [](NetMessage& m) { m.Voice = {0, 2}; }, "00 02"},
      {15, [](NetMessage& m) { m.Voice = {255, 1}; }, "FF 01"},
      {16,
       [](NetMessage& m) { m.SpawnEffect = {{10, 20, -30}, {-900, 50, 0}, 1, 0, 354, 0.5f, 5, 255, 25, 0}; },
       "0A 00 14 00 E2 FF 7C FC 32 00 00 00 01 00 62 01 00 00 00 3F 05 FF 19 00"},
      {17, [](NetMessage& m) { m.RemoveEffect = {7, 3}; }, "07 03"},
      {18,
       [](NetMessage& m) { m.SpawnShot = {{1, 2, 3}, {0.0f, 0.0f, 1.0f}, 2.5f, 110, 0, 255, 1234}; },
       "01 00 02 00 03 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F 00 00 20 40 6E 00 FF 00 D2 04 00 00"},
      {19, [](NetMessage& m) { m.ShotSerial.Serial = -2; }, "FE FF"},
      {20, [](NetMessage& m) { m.ShotSerial.Serial = 300; }, "2C 01"},
      {21, [](NetMessage& m) { m.ChangeCharaData = {2, 1}; }, "02 01"},
      {22,
       [](NetMessage& m) { m.CommandRemoteUnit = {{1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 11, 2, 255, 4}; },
       "00 00 80 3F 00*8 00 00 00 00 00 00 80 BF 00 00 00 00 0B 02 FF 04"},
      {23, [](NetMessage& m) { m.ChangeWeaponAnimation = {1, 2, 3}; }, "01 02 03"},
      {24, [](NetMessage& m) { m.SpawnSummon = {{0.0f, 1.0f, 0.0f}, 4, 1, 1}; },
       "00 00 00 00 00 00 80 3F 00 00 00 00 04 01 01 00"},
      {25,
       [](NetMessage& m) {
         Seq(m.SummonState.State.bytes, 28, 0);
         m.SummonState.OwnerSlot = 2;
         m.SummonState.CompanionSlot = 1;
         m.SummonState.Weapon = 0;
         m.SummonState.Motion = 5;
       },
       "00..1B 02 01 00 05"},
      {26, [](NetMessage& m) { m.ReleaseSummons.Chara = 255; }, "FF"},
      {27, [](NetMessage& m) { m.TeamStocks = {{3, 0, 5, 1}}; }, "03 00 05 01"},
      {28, [](NetMessage& m) { m.ChatMacro = {1, 1, "gg"}; }, "01 01 'gg' 00*39"},
      {29, [](NetMessage& m) { m.Leave.Slot = 0; }, "00"},
  };
  return rows;
}

TEST(NetCodecTest, GoldenBytesOfEveryType) {
  ASSERT_EQ(GoldenRows().size(), 29u);
  for (const GoldenRow& row : GoldenRows()) {
    SCOPED_TRACE("type " + std::to_string(row.type));
    NetMessage m;
    m.Type = row.type;
    row.fill(m);
    std::string expected = Hex(row.bytes);
    ASSERT_EQ(expected.size(), kNetMsgSize[row.type]);
    uint8_t out[kNetMsgSize[4]];
    ASSERT_EQ(EncodeNetMessage(m, out), int(expected.size()));
    EXPECT_EQ(nettest::ToHex(std::string(reinterpret_cast<char*>(out), expected.size())), nettest::ToHex(expected));

    // And back: every field comes out as it went in, so its bytes do too.
    NetMessage back;
    ASSERT_TRUE(DecodeNetMessage(row.type, expected.data(), int32_t(expected.size()), &back));
    EXPECT_EQ(back.Type, row.type);
    uint8_t again[kNetMsgSize[4]];
    ASSERT_EQ(EncodeNetMessage(back, again), int(expected.size()));
    EXPECT_EQ(std::memcmp(again, expected.data(), expected.size()), 0);
  }
}

TEST(NetCodecTest, FieldsComeBackAsSent) {
  NetMessage m;
  m.Type = kNetMsgPlaySound;
  m.PlaySound = {3, 300, {-1, 2, 31999}, 1, 1};
  uint8_t b[12];
  ASSERT_EQ(EncodeNetMessage(m, b), 12);
  NetMessage back;
  ASSERT_TRUE(DecodeNetMessage(kNetMsgPlaySound, b, 12, &back));
  EXPECT_EQ(back.PlaySound.Sound, 300);  // the id is 16 bits wide: run-time sounds start at 136
  EXPECT_EQ(back.PlaySound.Chara, 3);
  EXPECT_EQ(back.PlaySound.Position[0], -1);
  EXPECT_EQ(back.PlaySound.Position[2], 31999);
  EXPECT_EQ(back.PlaySound.Loop, 1);

  m.Type = kNetMsgChat;
  m.Chat = {1, "line", "Name"};
  uint8_t c[94];
  ASSERT_EQ(EncodeNetMessage(m, c), 94);
  ASSERT_TRUE(DecodeNetMessage(kNetMsgChat, c, 94, &back));
  EXPECT_STREQ(back.Chat.Text, "line");
  EXPECT_STREQ(back.Chat.Name, "Name");
}

TEST(NetCodecTest, OnlyTheTypesLengthDecodes) {
  std::string big(300, '\0');
  for (uint32_t t = 1; t < kNetMsgTypeCount; ++t) {
    SCOPED_TRACE("type " + std::to_string(t));
    NetMessage m;
    int n = kNetMsgSize[t];
    EXPECT_TRUE(DecodeNetMessage(t, big.data(), n, &m));
    EXPECT_FALSE(DecodeNetMessage(t, big.data(), n - 1, &m));
    EXPECT_FALSE(DecodeNetMessage(t, big.data(), n + 1, &m));
  }
  NetMessage m;
  EXPECT_FALSE(DecodeNetMessage(0, big.data(), 0, &m));
  EXPECT_FALSE(DecodeNetMessage(30, big.data(), 1, &m));
  EXPECT_FALSE(DecodeNetMessage(0xFFFF, big.data(), 1, &m));
  EXPECT_FALSE(DecodeNetMessage(1, nullptr, 94, &m));
}

TEST(NetCodecTest, PositionEncoding) {
  struct Case {
    CVector3 in;
    bool sent;
    int16_t x;
  } cases[] = {
      {CVector3(3199.9f, 0, 0), true, 31999},
      {CVector3(-3199.9f, 0, 0), true, -31999},
      {CVector3(3200.0f, 0, 0), false, 0},
      {CVector3(0, -3200.0f, 0), false, 0},
      {CVector3(0, 0, std::numeric_limits<float>::quiet_NaN()), false, 0},
      {CVector3(0, 0, std::numeric_limits<float>::infinity()), false, 0},
      {CVector3(1.25f, 0, 0), true, 12},
      {CVector3(-1.25f, 0, 0), true, -12},
  };
  for (const Case& c : cases) {
    int16_t out[3] = {7, 7, 7};
    EXPECT_EQ(EncodeNetPosition(&c.in, out), c.sent) << c.in.x;
    if (c.sent) EXPECT_EQ(out[0], c.x);
    else EXPECT_EQ(out[0], 7) << "a refused position leaves the output alone";
  }
  int16_t out[3] = {7, 7, 7};
  EXPECT_TRUE(EncodeNetPosition(nullptr, out));
  EXPECT_EQ(out[0] | out[1] | out[2], 0);
  int16_t in[3] = {31999, -900, 0};
  CVector3 back = DecodeNetPosition(in);
  EXPECT_FLOAT_EQ(back.x, 3199.9f);
  EXPECT_FLOAT_EQ(back.y, -90.0f);
}

TEST(NetCodecTest, AngleAndGaugeEncodings) {
  EXPECT_EQ(EncodeNetAngle(-90.0f), -900);
  EXPECT_FLOAT_EQ(DecodeNetAngle(EncodeNetAngle(-90.0f)), -90.0f);
  EXPECT_EQ(EncodeNetAngle(725.0f), 50);
  EXPECT_FLOAT_EQ(DecodeNetAngle(50), 5.0f);
  // The remainder comes before the cut to 16 bits (cut first, 4000 degrees gave -3936).
  EXPECT_EQ(EncodeNetAngle(4000.0f), 4000);
  EXPECT_EQ(EncodeNetAngle(-4000.0f), -4000);
  EXPECT_EQ(EncodeNetAngle(359.99f), 3599);
  EXPECT_EQ(EncodeNetAngle(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(EncodeNetAngle(std::numeric_limits<float>::infinity()), 0);

  EXPECT_EQ(EncodeNetMagic(100.0f), 255);
  EXPECT_EQ(EncodeNetMagic(99.9f), 254);
  EXPECT_EQ(EncodeNetMagic(150.0f), 255);
  EXPECT_EQ(EncodeNetMagic(-1.0f), 0);
  EXPECT_EQ(EncodeNetFraction(1.0f), 255);
  EXPECT_EQ(EncodeNetFraction(2.0f), 255);
  EXPECT_EQ(EncodeNetFraction(0.5f), 127);
  EXPECT_NEAR(DecodeNetMagic(255), 100.0f, 1e-4f);
}

}  // namespace
