// The network scene's screens drawn on the offscreen device at 640 x 480 with the labelled
// sample sheets and a real glyph cache, read back: the entry menu hosting and joining with
// its caret, the history, the lobby with four players and sixteen chat lines, a received
// line holding format directives, the confirmation dialog as it unfolds and folds, the error
// panels, addresses in digit cells, the chat bubble on the screen and pinned, and the text
// panel. Every picture is kept in the build folder for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/graphics.h"
#include "engine/renderstate.h"
#include "engine/textcache.h"
#include "engine/texture_slots.h"
#include "game/settings/settings.h"
#include "game/versus/chat_bubble.h"
#include "game/versus/net_layout.h"
#include "game/versus/net_scene.h"
#include "game/versus/net_scene_internal.h"
#include "game/versus/net_screens.h"
#include "game/versus/text_panel.h"
#include "net_scene_fixture.h"
#include "platform/gfx/gfx.h"
#include "platform/os/window.h"
#include "support/core_scratch.h"
#include "tools/sampledata/dataset/dataset.h"
#include "tools/sampledata/png_writer.h"

namespace {

namespace nl = net_layout;

struct Rgb {
  int r, g, b;
};

bool Near(Rgb p, uint32_t argb, int tolerance = 24) {
  int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return std::abs(p.r - r) < tolerance && std::abs(p.g - g) < tolerance && std::abs(p.b - b) < tolerance;
}

uint32_t Grey(uint32_t fill) {
  auto ch = [&](int shift) { return (((fill >> shift) & 0xFF) * 0x80 / 255) << shift; };
  return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

// The sheets' fills (tools/sampledata/select07_sheet.cpp and console_sheet.cpp).
constexpr uint32_t kItem = 0xFF2050A0;
constexpr uint32_t kDigit = 0xFF403020;
constexpr uint32_t kMark = 0xFFE0C040;
constexpr uint32_t kStart = 0xFF20A040;
constexpr uint32_t kDialogRow = 0xFF203060;
constexpr uint32_t kBubbleRim0 = 0xFF40A0E0;
constexpr uint32_t kBubbleRim3 = 0xFFC060C0;
constexpr uint32_t kGround = 0xFF000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;

class NetFrontDraw : public ::testing::Test {
 protected:
  static constexpr int kW = 640, kH = 480;
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(app_.CreateMainWindow(nullptr, "net draw test", kW, kH, 101, plat::DefaultWindowProc));
    ASSERT_TRUE(InitGraphics(&app_, 32, 1, 0));
    vorn_test::ScratchFolder scratch;
    const struct {
      uint16_t slot;
      const char* name;
    } sheets[] = {{2, "Select_01"}, {4, "Select_05"}, {6, "Select_07"}, {17, "Select_02"}, {18, "Select_03"},
                  {19, "Console_01"}};
    for (const auto& s : sheets) {
      std::string file = std::string(s.name) + ".dds";
      ASSERT_TRUE(vorn_test::ScratchFolder::Write(
          file, sampledata::PictureForEntry(std::string("Texture\\Battle\\") + s.name + ".dds")));
      ASSERT_TRUE(LoadTextureFromFile(file.c_str(), s.slot)) << s.name;
    }
    ASSERT_TRUE(CreateTextCache(1024, 1024, "黑体", 22));
    sampledata::ReleaseLabelFonts();
    std::filesystem::create_directories(NETFRONT_SHOT_DIR);
  }
  static void TearDownTestSuite() {
    DeleteTextCache();
    ReleaseAllTextures();
    ShutdownGraphics();
    plat::DestroyMainWindow();
  }
  void SetUp() override {
    saved_ = *GetGameState();
    GetSettings()->Resolution = 0;
    ResetNetSceneData();
    g_NetMenuFade = 255;
    g_NetBattleFade = 255;
    GetTextCache()->Clear();
  }
  void TearDown() override {
    *GetGameState() = saved_;
    ResetNetSceneData();
  }

  static void Clear(uint32_t argb = kGround) {
    plat::gfx::ClearTarget(0, nullptr, plat::gfx::kClearTarget | plat::gfx::kClearZBuffer | plat::gfx::kClearStencil,
                           argb, 1.0f, 0);
  }
  static std::vector<Rgb> Read(int x, int y, int w, int h) {
    std::vector<uint8_t> p(size_t(w) * h * 4);
    EXPECT_TRUE(plat::gfx::ReadPixels(x, y, w, h, p.data()));
    std::vector<Rgb> out;
    for (size_t i = 0; i < p.size(); i += 4) out.push_back({p[i], p[i + 1], p[i + 2]});
    return out;
  }
  static int Count(int l, int t, int r, int b, uint32_t argb, int tolerance = 24) {
    if (l < 0) l = 0;
    if (t < 0) t = 0;
    if (r > kW) r = kW;
    if (b > kH) b = kH;
    if (r <= l || b <= t) return 0;
    int n = 0;
    for (const Rgb& p : Read(l, t, r - l, b - t)) n += Near(p, argb, tolerance);
    return n;
  }
  // In the 1024 x 768 design space, shown at 0.625.
  static int CountLayout(float l, float t, float r, float b, uint32_t argb, int tolerance = 24) {
    return Count(int(l * 0.625f), int(t * 0.625f), int(r * 0.625f), int(b * 0.625f), argb, tolerance);
  }
  // Pixels that are not the ground.
  static int Ink(int l, int t, int r, int b) {
    int n = 0;
    for (const Rgb& p : Read(l, t, r - l, b - t)) n += !Near(p, kGround, 8);
    return n;
  }
  static void Save(const std::string& name) {
    std::vector<uint8_t> p(size_t(kW) * kH * 4);
    ASSERT_TRUE(plat::gfx::ReadPixels(0, 0, kW, kH, p.data()));
    std::vector<uint32_t> argb(size_t(kW) * kH);
    for (size_t i = 0; i < argb.size(); ++i)
      argb[i] = 0xFF000000u | uint32_t(p[i * 4]) << 16 | uint32_t(p[i * 4 + 1]) << 8 | p[i * 4 + 2];
    sampledata::WriteBytesToFile(std::string(NETFRONT_SHOT_DIR) + "/" + name, sampledata::EncodePng(kW, kH, argb.data()));
  }

  static CApplication app_;
  GameState saved_;
};
CApplication NetFrontDraw::app_;

TEST_F(NetFrontDraw, EntryMenuHostingAndJoiningWithTheCaret) {
  std::strcpy(GetGameState()->PlayerName, "Ann");
  std::memcpy(g_NetTargetAddress, "\x0A\x00\x2D\xFF", 4);  // 10.0.45.255
  g_NetCursor = 1;
  g_NetRow = 4;  // the second octet's tens
  g_NetTimer = 300;
  Clear();
  DrawNetEntryMenu();
  Save("entry_join_caret.png");
  // Joining: the join cell lit, the host cell grey; the address item lit with the cursor on it.
  EXPECT_GT(CountLayout(680, 160, 920, 200, kItem), 1500);
  EXPECT_EQ(CountLayout(520, 160, 640, 200, kItem), 0);
  EXPECT_GT(CountLayout(520, 160, 640, 200, Grey(kItem), 12), 800);
  EXPECT_GT(CountLayout(144, 280, 304, 320, kItem), 1000);
  // The caret under position 4 and nowhere else.
  const float caret = nl::CaretX(4);
  EXPECT_GT(CountLayout(caret, 296, caret + 40, 304, kMark), 40);
  EXPECT_EQ(CountLayout(nl::CaretX(3), 296, nl::CaretX(3) + 20, 304, kMark), 0);
  // The address in white small cells: four octets' digits (2 + 1 + 2 + 3) and three dots.
  EXPECT_GT(CountLayout(552, 256, 552 + 4 * 96, 296, kDigit, 8), 8 * 250);

  // The blink off: no caret.
  g_NetTimer = 100;
  Clear();
  DrawNetEntryMenu();
  EXPECT_EQ(CountLayout(caret, 296, caret + 40, 304, kMark), 0);

  // Hosting: the host cell lit, the address grey.
  g_NetIsHost = 1;
  g_NetCursor = 3;
  g_NetTimer = 300;
  Clear();
  DrawNetEntryMenu();
  Save("entry_host_name.png");
  EXPECT_GT(CountLayout(520, 160, 640, 200, kItem), 1500);
  EXPECT_EQ(CountLayout(680, 160, 920, 200, kItem), 0);
  EXPECT_EQ(CountLayout(552, 256, 552 + 4 * 96, 296, kDigit, 8), 0);
  EXPECT_GT(CountLayout(552, 256, 552 + 4 * 96, 296, Grey(kDigit), 8), 8 * 150);
  // On the name: the cursor mark before it, and the player's name outlined in white.
  EXPECT_GT(CountLayout(332, 400, 356, 440, kMark), 100);
  EXPECT_GT(CountLayout(592, 400, 700, 440, kWhite, 30), 30);
}

TEST_F(NetFrontDraw, HistoryRowsWithTheCursorsRowLit) {
  GameState* gs = GetGameState();
  for (int e = 0; e < 24; ++e) {
    const uint8_t a[4] = {192, 168, uint8_t(e), uint8_t(e * 10)};
    std::memcpy(gs->AddressHistory[e], a, 4);
  }
  g_NetCursor = 14;
  Clear();
  DrawAddressHistory();
  Save("history.png");
  for (uint32_t e : {0u, 11u, 13u, 14u, 15u, 23u}) {
    const float x = nl::HistoryColumnX(e), y = nl::HistoryRowY(e);
    const int lit = CountLayout(x, y, x + 64 + 4 * 96, y + 40, kDigit, 8);
    const int grey = CountLayout(x, y, x + 64 + 4 * 96, y + 40, Grey(kDigit), 8);
    if (e == 14) {
      EXPECT_GT(lit, 1500) << e;
      EXPECT_EQ(grey, 0) << e;
    } else {
      EXPECT_EQ(lit, 0) << e;
      EXPECT_GT(grey, 1000) << e;
    }
  }
}

TEST_F(NetFrontDraw, LobbyWithFourPlayersAndSixteenChatLinesNewestLowest) {
  const char* names[4] = {"Host", "Ann", "Bob", "Cyd"};
  for (int i = 0; i < 4; ++i) {
    PlayerSlot& s = g_NetRoom.Slots[i];
    s.Type = i == 0 ? kNetSlotLocal : kNetSlotRemote;
    std::strcpy(s.Name, names[i]);
    const uint8_t a[4] = {10, 0, 0, uint8_t(i + 1)};
    std::memcpy(s.Address, a, 4);
    g_NetWinCounts[i] = uint8_t(i * 11);
  }
  g_NetRoom.HumanCount = 4;
  g_NetIsHost = 1;
  g_NetCursor = 1;
  // Twenty lines pushed: the oldest four fall off. Line k's text is k characters wide.
  for (int k = 1; k <= 20; ++k) {
    NetMsgChat line{};
    line.Slot = uint8_t(k % 4);
    std::strcpy(line.Name, names[k % 4]);
    std::string text(size_t(k), 'W');
    std::strcpy(line.Text, text.c_str());
    PushNetChatLine(line);
  }
  ASSERT_EQ(g_NetChatLineCount, 16);
  Clear();
  DrawNetLobby();
  Save("lobby.png");
  // Four player rows, each with its number cell at x 40.
  for (int n = 0; n < 4; ++n) EXPECT_GT(CountLayout(40, nl::PlayerRowY(n), 72, nl::PlayerRowY(n) + 32, kDigit), 150) << n;
  EXPECT_EQ(CountLayout(40, nl::PlayerRowY(4), 72, nl::PlayerRowY(4) + 32, kDigit), 0);
  // The host's start, lit with two or more in the room and the cursor on it.
  EXPECT_GT(CountLayout(432, 716, 592, 756, kStart), 1000);
  // Sixteen arrows, one per line.
  int arrows = 0;
  for (int i = 0; i < 16; ++i) arrows += CountLayout(228, nl::ChatLineY(i, 16), 251, nl::ChatLineY(i, 16) + 21, kMark) > 20;
  EXPECT_EQ(arrows, 16);
  // The newest line (20 characters) lowest, the oldest kept one (5) on top: the white text
  // grows shorter from the bottom row up.
  auto lineInk = [](int i) {
    const int y = int(nl::ChatLineY(i, 16) * 0.625f);
    return Count(int(250 * 0.625f), y, kW, y + 13, kWhite, 60);
  };
  EXPECT_GT(lineInk(0), lineInk(8));
  EXPECT_GT(lineInk(8), lineInk(15));
  EXPECT_GT(lineInk(15), 0);

  // Only the host has the start; grey while alone.
  g_NetRoom.HumanCount = 1;
  Clear();
  DrawNetLobby();
  EXPECT_EQ(CountLayout(432, 716, 592, 756, kStart), 0);
  EXPECT_GT(CountLayout(432, 716, 592, 756, Grey(kStart), 10), 1000);
  g_NetIsHost = 0;
  Clear();
  DrawNetLobby();
  EXPECT_EQ(CountLayout(432, 716, 592, 756, Grey(kStart), 10), 0);
}

TEST_F(NetFrontDraw, AReceivedLineHoldingFormatDirectivesIsDrawnAsItStands) {
  NetMsgChat line{};
  std::strcpy(line.Name, "%s%n");
  std::strcpy(line.Text, "%s%s%n%d %x");
  PushNetChatLine(line);
  Clear();
  DrawLobbyChat();
  Save("chat_format_text.png");
  EXPECT_NE(GetTextCache()->Find("%s%s%n%d %x"), nullptr) << "cached as the text itself";
  EXPECT_NE(GetTextCache()->Find("%s%n"), nullptr);
  EXPECT_GT(Ink(int(250 * 0.625f), int(360 * 0.625f), kW, int(381 * 0.625f)), 20);
}

// A line as long as the text box makes it, in a wide letter: cut to whole characters where
// the chat frame ends, and no shorter. Names (16 bytes) fit their columns as they stand.
TEST_F(NetFrontDraw, AWideLineIsCutAtTheChatFramesEdge) {
  NetMsgChat line{};
  std::memset(line.Name, 'M', 16);
  std::memset(line.Text, 'W', 75);
  PushNetChatLine(line);
  Clear();
  DrawNetLobby();
  Save("lobby_wide_line.png");
  const CTextCache* cache = GetTextCache();
  // What one more letter adds to an entry.
  const int32_t step = int32_t(cache->MeasureLine("WW", 2) - cache->MeasureLine("W", 1));
  ASSERT_GT(step, 0);
  const float column = nl::kChatTextRight - nl::kChatTextX;  // at the text's scale, the screen's
  ASSERT_GT(float(step) * 75, column) << "the whole line would not fit";
  int found = 0;
  for (uint32_t i = 0; i < cache->GetEntryCount(); ++i) {
    const TextCacheEntry* e = cache->GetEntry(i);
    if (e->text[0] != 'W') continue;
    ++found;
    EXPECT_LT(std::strlen(e->text), 75u);
    EXPECT_LE(float(e->width), column);
    EXPECT_GT(float(e->width + step), column) << "one more would not fit";
  }
  EXPECT_EQ(found, 1);
  EXPECT_NE(cache->Find("MMMMMMMMMMMMMMMM"), nullptr) << "the name whole";
}

TEST_F(NetFrontDraw, ConfirmDialogUnfoldsAndFoldsOverItsTimer) {
  g_NetConfirmOpen = 1;
  g_NetConfirmChoice = 1;
  const struct {
    uint32_t timer;
    bool decided;
  } steps[] = {{300, false}, {375, false}, {450, false}, {525, true}, {600, true}, {650, true}};
  int counts[6] = {};
  for (int i = 0; i < 6; ++i) {
    g_NetConfirmTimer = steps[i].timer;
    g_NetConfirmDecided = steps[i].decided;
    Clear();
    DrawConfirmDialog();
    Save("confirm_" + std::to_string(steps[i].timer) + ".png");
    counts[i] = Count(0, 0, kW, kH, kDialogRow, 16);
  }
  EXPECT_EQ(counts[0], 0);
  EXPECT_GT(counts[2], 3 * 23 * 100);
  // Half the height at 1.5 times the width: three quarters of the open box, both ways.
  EXPECT_NEAR(counts[1], counts[2] * 3 / 4, counts[2] / 8);
  EXPECT_NEAR(counts[3], counts[1], counts[1] / 10);
  EXPECT_EQ(counts[4], 0);
  EXPECT_EQ(counts[5], 0);
  // Open: the centre rows lie around the screen's middle, left of it by 88.
  g_NetConfirmTimer = 450;
  g_NetConfirmDecided = 0;
  Clear();
  DrawConfirmDialog();
  EXPECT_GT(Count(320 - 88, 240 - 34, 320 - 88 + 176, 240 + 34, kDialogRow, 16), 3000);
  EXPECT_EQ(Count(0, 0, 320 - 90, kH, kDialogRow, 16), 0);
}

TEST_F(NetFrontDraw, ErrorPanelsAt640x480AndNothingWhenTheHostLeft) {
  for (uint8_t sub : {kNetErrorVersion, kNetErrorRefused, kNetErrorConnect, kNetErrorHostLeft}) {
    SCOPED_TRACE(int(sub));
    SetNetSceneState(kNetError);
    SetNetSubState(sub);
    Clear();
    DrawNetVersusScene(nullptr);
    Save("error_" + std::to_string(sub) + ".png");
    const int ink = Ink(0, 0, kW, kH);
    if (sub == kNetErrorHostLeft) {
      EXPECT_EQ(ink, 0);
      continue;
    }
    // The box around the screen's centre, the white text inside it, the corners clear.
    EXPECT_GT(Ink(300, 220, 340, 260), 1000);
    EXPECT_GT(Count(100, 180, 540, 300, kWhite, 40), 100);
    EXPECT_EQ(Ink(0, 0, 40, 40), 0);
    EXPECT_EQ(Ink(600, 440, 640, 480), 0);
  }
  EXPECT_STREQ(NetErrorText(kNetErrorRefused), "连接失败\n已经达到最大接入人数");
}

// A joining program refused by the host (the room full) or of another version: the message
// as it arrives from the host, then the frame as the frame loop would let it through and
// draw it. The panel must be drawn with its own text, whatever state the joiner was in.
TEST_F(NetFrontDraw, ARefusedOrOutdatedJoinerIsShownItsPanel) {
  const struct {
    const char* name;
    uint8_t state;
    uint16_t type;
    uint8_t sub;
  } rows[] = {
      {"room full, in the lobby", kNetLobby, kNetMsgSlotAssign, kNetErrorRefused},
      {"another version, in the lobby", kNetLobby, kNetMsgVersion, kNetErrorVersion},
      {"another version, in the battle", kNetBattle, kNetMsgVersion, kNetErrorVersion},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    nettest::SetUpRoom(false, 1, r.state);
    GetTextCache()->Clear();
    nettest::FakePeer host(1, true);
    NetMessage m;
    m.Type = r.type;
    m.SlotAssign.Slot = 4;
    m.Version = {{273, 259, 258}};
    nettest::Deliver(&host.peer, r.type, nettest::Encode(m));
    ASSERT_EQ(GetNetSceneState(0), kNetError);
    // No snapshot is coming: the frame goes through on the tick alone.
    EXPECT_EQ(GateNetClientFrame(1), 1);
    Clear();
    DrawNetVersusScene(nullptr);
    Save(std::string("refused_") + std::to_string(r.sub) + "_" + std::to_string(r.state) + ".png");
    EXPECT_GT(Ink(300, 220, 340, 260), 1000);
    EXPECT_GT(Count(100, 180, 540, 300, kWhite, 40), 100);
    EXPECT_NE(GetTextCache()->Find(NetErrorText(r.sub)), nullptr) << "the kind's own text";
  }
}

TEST_F(NetFrontDraw, SlotAddressesShowNoLeadingZerosWideAndNarrow) {
  const uint8_t octets[4] = {0, 7, 45, 255};
  for (bool wide : {true, false}) {
    SCOPED_TRACE(wide ? "wide" : "narrow");
    const nl::AddressCells cells = nl::LayOutAddress(octets, wide);
    EXPECT_EQ(cells.count, 1 + 1 + 2 + 3 + 3);
    Clear();
    DrawSlotAddress(0, 100, octets, 0.625f, 0xFFFFFFFF, wide);
    Save(std::string("address_") + (wide ? "wide" : "narrow") + ".png");
    const float step = wide ? 32 : 24, octetStep = wide ? 128 : 96, units = wide ? 64 : 48;
    const float cellH = wide ? 32 : 40;
    // Digit cell d of octet i (d = 0 units, 1 tens, 2 hundreds): drawn or empty.
    auto cellInk = [&](int i, int d) {
      const float x = octetStep * float(i) + units - step * float(d);
      return CountLayout(x + 2, 102, x + step - 2, 100 + cellH - 2, kDigit);
    };
    const int digits[4] = {1, 1, 2, 3};
    for (int i = 0; i < 4; ++i)
      for (int d = 0; d < 3; ++d) EXPECT_EQ(cellInk(i, d) > 10, d < digits[i]) << "octet " << i << " place " << d;
  }
}

TEST_F(NetFrontDraw, ChatBubbleOnTheScreenWithItsTailAndPinnedWithout) {
  Clear();
  DrawChatBubble(320, 240, 0.5f, 1.0f, 255, "Ann", "hello there", 0);
  Save("bubble_on_screen.png");
  const TextCacheEntry* name = GetTextCache()->Find("Ann");
  const TextCacheEntry* text = GetTextCache()->Find("hello there");
  ASSERT_NE(name, nullptr);
  ASSERT_NE(text, nullptr);
  const float w = float(std::max(name->width, text->width)) - 16, h = float(text->height);
  const chat_bubble::Placement on = chat_bubble::Place(320, 240, 0.5f, w, h, 0, kW, kH);
  ASSERT_TRUE(on.tail);
  EXPECT_GT(Count(int(on.left) - 16, int(on.top) - 16, int(on.left + w) + 16, int(on.top), kBubbleRim0), 100);
  // The tail under the frame, in the middle.
  EXPECT_GT(Count(int(on.left + w / 2), int(on.top + h + 16), int(on.left + w / 2) + 16, int(on.top + h + 23), kBubbleRim0), 20);
  // The text in black over the pale middle.
  EXPECT_GT(Count(int(on.left), int(on.top), int(on.left + w), int(on.top + h), 0xFF000000, 40), 20);

  // Behind the camera, style 3: pinned at the left edge on the fourth height, no tail.
  Clear();
  DrawChatBubble(320, 240, 1.5f, 1.0f, 255, "Ann", "hello there", 3);
  Save("bubble_pinned.png");
  const float top = chat_bubble::PinnedTop(3, kH);
  EXPECT_EQ(top, 265.0f);
  EXPECT_GT(Count(0, int(top) - 16, 16 + int(w) + 16, int(top), kBubbleRim3), 100);
  EXPECT_EQ(Count(0, 0, kW, int(top) - 16, kBubbleRim3), 0);
  EXPECT_EQ(Count(0, int(top + h) + 16, kW, kH, kBubbleRim3), 0) << "no tail";
  // Off the screen's edge: pinned too.
  Clear();
  DrawChatBubble(2, 240, 0.5f, 1.0f, 255, "Ann", "hello there", 0);
  EXPECT_GT(Count(0, 70 - 16, 40 + int(w), 70, kBubbleRim0), 100);
  // The four pinned heights lie on the screen at both heights the game runs at.
  const float at480[4] = {70, 135, 200, 265};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(chat_bubble::PinnedTop(k, 480), at480[k]);
    EXPECT_LT(chat_bubble::PinnedTop(k, 768) + 60, 768.0f);
  }
  // A style past the four is style 1.
  EXPECT_EQ(chat_bubble::StyleOf(9), 1);
}

TEST_F(NetFrontDraw, TextPanelDrawsNothingForNoText) {
  Clear();
  EXPECT_EQ(DrawCenteredTextPanel(512, 384, 0.625f, 255, nullptr), 0);
  EXPECT_EQ(Ink(0, 0, kW, kH), 0);
  EXPECT_EQ(DrawCenteredTextPanel(512, 384, 0.625f, 255, "%s%n"), 1);
  EXPECT_NE(GetTextCache()->Find("%s%n"), nullptr);
  EXPECT_GT(Ink(300, 220, 340, 260), 500);
}

}  // namespace
