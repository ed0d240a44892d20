// The network scene's own screens, laid out in the 1024 x 768 design space (net_layout.h) and
// drawn at the screen scale. Texts that come from players (names, chat lines) and from the
// settings file are only ever the argument of "%s".
#include "game/versus/net_screens.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/camera.h"
#include "engine/renderstate.h"
#include "engine/sprite.h"
#include "engine/textcache.h"
#include "engine/texture_slots.h"
#include "game/settings/settings.h"
#include "game/shell/menu_draw.h"
#include "game/shell/options.h"
#include "game/shell/settings_apply.h"
#include "game/versus/net_layout.h"
#include "game/versus/net_scene.h"
#include "game/versus/net_scene_internal.h"
#include "game/versus/text_input.h"
#include "game/versus/versus_layout.h"
#include "platform/text/text.h"
#include "services/net.h"

namespace nl = net_layout;
namespace s7 = select07;
namespace gfx = plat::gfx;

namespace {

// The longest run of whole characters from the start of `text` that the cache's font draws
// within `pixels`, copied into `out` (which may be `text`): a long line from another program
// is cut at the chat frame's edge rather than drawn past it. (Names, 16 bytes at most, fit
// their columns.)
void FitText(const CTextCache* cache, const char* text, float pixels, char* out, size_t outSize) {
  // The byte count is cut to outSize - 1 so `out` always keeps room for its terminator, even when
  // it is smaller than `text`.
  size_t n = std::strlen(text);
  if (n >= outSize) n = outSize - 1;
  std::vector<size_t> ends;  // the end of each whole character
  // Each entry of ends is the byte length of the first k + 1 characters; a lead byte counts two
  // only when its second byte lies inside n, so a pair split by the cut ends as one byte rather
  // than reading past n.
  for (size_t i = 0; i < n;) {
    i += plat::IsDbcsLeadByte(uint8_t(text[i])) && i + 1 < n ? 2 : 1;
    ends.push_back(i);
  }
  auto fits = [&](size_t bytes) { return float(cache->MeasureLine(text, bytes)) <= pixels; };
  size_t keep = n;
  // Only a line too wide is searched, by character count: "abcdef" with room for four characters
  // has ends 1..6, lo settles at 4 and keep is ends[3] = 4 bytes. When not even one character
  // fits, lo stays 0 and keep is 0.
  if (!fits(n)) {
    size_t lo = 0, hi = ends.size();  // ends[lo - 1] fits, ends[hi - 1] does not
    while (lo + 1 < hi) {
      const size_t mid = (lo + hi) / 2;
      if (fits(ends[mid - 1])) lo = mid;
      else hi = mid;
    }
    keep = lo ? ends[lo - 1] : 0;
  }
  std::memmove(out, text, keep);  // `out` may be `text` itself
  out[keep] = 0;
}

// The screen's pixel width and height, and s, the scale from the 1024 x 768 design space to it.
struct Screen {
  int32_t w, h;
  float s;
};

// The rect starts at 640 x 480 before GetScreenRect is asked for it; the scale comes from the
// width alone.
Screen CurrentScreen() {
  RECT r{0, 0, 640, 480};
  GetScreenRect(&r);
  Screen f{r.right - r.left, r.bottom - r.top, 0};
  f.s = nl::ScreenScale(f.w);
  return f;
}

// Colours are 0xAARRGGBB with the alpha in the top byte: White(128) is 0x80FFFFFF.
uint32_t White(uint8_t alpha) { return (uint32_t(alpha) << 24) | 0xFFFFFF; }
uint32_t Grey(uint8_t alpha) { return (uint32_t(alpha) << 24) | 0x808080; }

// Position and sprite scale are both multiplied by the screen scale, so callers pass design
// coordinates: at a width of 640 (s = 0.625) a piece at x = 512 lands at pixel 320.
void Piece(const Screen& f, const gfx::Rect& src, float x, float y, uint32_t colour, uint16_t texture = nl::kTexSheet,
           float scale = 1.0f) {
  DrawSpriteScaled(x * f.s, y * f.s, &src, scale * f.s, colour, 0, 0, texture);
}

bool BlinkOn() { return g_NetTimer > nl::kBlinkOnAfterMs; }

void DrawTitle(const Screen& f, const gfx::Rect& title, uint32_t white) { Piece(f, title, nl::kTitleAt.x, nl::kTitleAt.y, white); }

}  // namespace

float NetScreenScale(int32_t screenWidth) { return nl::ScreenScale(screenWidth); }

const char* NetErrorText(uint8_t subState) {
  switch (subState) {
    case kNetErrorVersion: return "连接失败\n游戏版本不一致，请更新到最新版本";
    case kNetErrorRefused: return "连接失败\n已经达到最大接入人数";
    case kNetErrorConnect: {
      // The joining program's text; only the host's text names the port.
      if (!g_NetIsHost) return "连接失败\n主机大厅并非待机状态";
      // Hosting fails when the game's port cannot be opened (another program holds it): the
      // joining program's text would blame a lobby that does not exist.
      static char hostText[64];
      std::snprintf(hostText, sizeof hostText, "创建失败\n无法打开端口 %u", unsigned(kNetPort));
      return hostText;
    }
    // Every other sub-state, the host leaving included, gives null and the panel shows no text.
    default: return nullptr;
  }
}

void DrawSlotAddress(float x, float y, const uint8_t octets[4], float scale, uint32_t colour, bool wide) {
  // The cell offsets are design units relative to x, so they and y are multiplied by scale along
  // with each sprite.
  const nl::AddressCells cells = nl::LayOutAddress(octets, wide);
  for (int i = 0; i < cells.count; ++i)
    DrawSpriteScaled((x + cells.cells[i].x) * scale, y * scale, &cells.cells[i].rect, scale, colour, 0, 0, nl::kTexSheet);
}

void DrawNetSelectScreen() {
  const Screen f = CurrentScreen();
  RECT screen{0, 0, f.w, f.h};
  Begin2D();
  // The backdrop is stretched over the whole screen, its alpha following g_NetBattleFade.
  DrawSpriteStretched(&screen, &versus_layout::kBackdrop, White(g_NetBattleFade), 0, versus_layout::kTexSelect01);

  CVector3 eye(0, 1, 0), look(0, 1, 1), up(0, 1, 0);
  SetCameraLookAt(0, 1, &eye, &look, &up, 0);
  GetCurrentCamera()->ApplyView();
  SetPerspective(60, -1.0f, 0.1f, 20000.0f, 0);
  Begin3D();
  ::SetRenderState(gfx::kRsZWriteEnable, 0);
  SetBlendMode(kBlendAlpha);
  // The discs top out at alpha 160: a fade of 255 gives 160, one of 128 gives 80.
  const uint32_t discAlpha = uint32_t(g_NetBattleFade) * 160 / 255;
  const uint16_t discTextures[2] = {versus_layout::kTexSelect02, versus_layout::kTexSelect03};
  for (int i = 0; i < 2; ++i) {
    CVector3 angles = g_BackdropDiscs[i].angles;
    // Each disc keeps its stored x and y angles; its z angle is the one TurnBackdrop advances each
    // frame, the two discs turning opposite ways.
    angles.z = g_NetBackdropAngles[i];
    CMatrix scale, turn, at;
    scale.SetScalingUniform(14.0f);
    turn.SetRotationZXY(angles);
    at.SetTranslation(&g_BackdropDiscs[i].position);
    // Scale, rotation and translation are multiplied in that order into the billboard's world
    // matrix.
    CMatrix world = scale * turn * at;
    DrawBillboard(&world, &versus_layout::kBackdropDisc, White(uint8_t(discAlpha)), discTextures[i]);
  }
  ::SetRenderState(gfx::kRsZWriteEnable, 1);
  Begin2D();
}

void DrawNetEntryMenu() {
  const Screen f = CurrentScreen();
  const uint8_t a = g_NetMenuFade;
  const uint32_t white = White(a), grey = Grey(a);
  const uint32_t cursor = g_NetCursor;
  const bool host = g_NetIsHost != 0;
  Begin2D();
  SetBlendMode(kBlendAlpha);
  DrawTitle(f, s7::kEntryTitle, white);
  for (uint32_t i = 0; i < 5; ++i) {
    // The address item stays lit while the history item (cursor 2) is selected.
    const bool lit = i == cursor || (i == 1 && cursor == 2);
    // Items 0-3 come from the sheet; item 4, the start item, comes from its own texture.
    const gfx::Rect& label = i < 4 ? s7::kEntryItems[i] : nl::kStartItem;
    Piece(f, label, nl::kEntryItemAt[i].x, nl::kEntryItemAt[i].y, lit ? white : grey,
          i < 4 ? nl::kTexSheet : nl::kTexSelect05);
  }
  Piece(f, s7::kHostCell, nl::kHostAt.x, nl::kHostAt.y, host ? white : grey);
  Piece(f, s7::kJoinCell, nl::kJoinAt.x, nl::kJoinAt.y, host ? grey : white);

  DrawSlotAddress(nl::kEntryAddressAt.x, nl::kEntryAddressAt.y, g_NetTargetAddress, f.s, host ? grey : white, false);
  if (cursor == 1 && BlinkOn()) Piece(f, s7::kDigitCaret, nl::CaretX(g_NetRow), nl::kCaretY, white);
  if (cursor == 2 && BlinkOn()) Piece(f, s7::kCursorMark, nl::kHistoryMarkAt.x, nl::kHistoryMarkAt.y, white);

  // The text-input line replaces the stored name only once something has been typed into it;
  // otherwise the game state's name is drawn.
  const bool typing = GetGameState()->TextInputFlag && g_TextInput.GetTotalLength() > 0;
  CTextCache* cache = GetTextCache();
  if (typing) {
    g_TextInput.Draw(nl::kNameAt.x * f.s, nl::kNameAt.y * f.s, 1.5f * f.s, white);
  } else if (cache) {
    cache->DrawTextOutlined(nl::kNameAt.x * f.s, nl::kNameAt.y * f.s, white, (uint32_t(a) << 24) | 0x282828, 1.5f * f.s,
                            1.6f * f.s, 0, "%s", GetGameState()->PlayerName);
  }
  Piece(f, s7::kFieldUnderline, nl::kNameUnderlineAt.x, nl::kNameUnderlineAt.y, white);
  if (cursor == 3 && BlinkOn()) {
    // The text bar shows only over the stored name, never over the input line.
    if (!typing && cache) cache->DrawText(nl::kNameBarAt.x * f.s, nl::kNameBarAt.y * f.s, white, 1.5f * f.s, 0, "|");
    Piece(f, s7::kCursorMark, nl::kNameMarkAt.x, nl::kNameMarkAt.y, white);
  }
}

void DrawAddressHistory() {
  const Screen f = CurrentScreen();
  const uint8_t a = g_NetMenuFade;
  Begin2D();
  SetBlendMode(kBlendAlpha);
  DrawTitle(f, s7::kHistoryTitle, White(a));
  const GameState* gs = GetGameState();
  // Each of the 24 entries is numbered by two small digits: entry 17 draws 1 then 7, with its
  // address 64 units to the right.
  for (uint32_t e = 0; e < 24; ++e) {
    const uint32_t colour = e == g_NetCursor ? White(a) : Grey(a);
    const float x = nl::HistoryColumnX(e), y = nl::HistoryRowY(e);
    Piece(f, s7::SmallDigit(int(e / 10)), x, y, colour);
    Piece(f, s7::SmallDigit(int(e % 10)), x + 24, y, colour);
    DrawSlotAddress(x + 64, y, gs->AddressHistory[e], f.s, colour, false);
  }
}

void DrawNetLobby() {
  const Screen f = CurrentScreen();
  const uint8_t a = g_NetMenuFade;
  const uint32_t white = White(a);
  // The lock is held through the whole draw, the chat included, since the receive threads write
  // the room, the win counts and the chat lines.
  g_NetGameLock.Enter();
  Begin2D();
  SetBlendMode(kBlendAlpha);
  DrawTitle(f, s7::kLobbyTitle, white);
  for (const nl::Frame& b : nl::kLobbyFrames) DrawFrameBox(b.x, b.y, b.w, b.h, f.s, a);
  if (g_NetIsHost) {
    // Start lights only with at least two human players and the cursor on item 1.
    const bool lit = g_NetRoom.HumanCount >= 2 && g_NetCursor == 1;
    Piece(f, s7::kStartButton, nl::kStartButtonAt.x, nl::kStartButtonAt.y, lit ? white : Grey(a));
  }
  Piece(f, s7::kWinsLabel, nl::kWinsLabelAt.x, nl::kWinsLabelAt.y, white);

  CTextCache* cache = GetTextCache();
  // n counts only the rows drawn, so empty and computer slots leave no gap, while each row still
  // shows its own slot number (slot + 1).
  int n = 0;
  for (int slot = 0; slot < kNetSlots; ++slot) {
    const PlayerSlot& s = g_NetRoom.Slots[slot];
    if (s.Type != kNetSlotLocal && s.Type != kNetSlotRemote) continue;
    const float y = nl::PlayerRowY(n++);
    Piece(f, s7::LargeDigit(slot + 1), nl::kRowNumberX, y, white);
    Piece(f, s7::kSeparator, nl::kRowSeparatorX, y, white);
    // The copy stops at kNetNameBytes - 1 bytes or at the first zero, so the name always ends in a
    // terminator even when it fills its field.
    char name[kNetNameBytes] = {};
    for (int i = 0; i < kNetNameBytes - 1 && s.Name[i]; ++i) name[i] = s.Name[i];
    if (cache)
      cache->DrawTextOutlined(nl::kRowNameX * f.s, y * f.s, white, (uint32_t(a) << 24) | 0x3C3C64, 1.45f * f.s,
                              1.5f * f.s, 0, "%s", name);
    DrawSlotAddress(nl::kRowAddressX, y, s.Address, f.s, white, true);
  }
  for (int slot = 0; slot < kNetSlots; ++slot) {
    const nl::Point p = nl::kWinRowAt[slot];
    // Wins are capped at 99 to fit two digits: 7 draws 0 and 7, while 123 draws 99.
    const int wins = g_NetWinCounts[slot] > 99 ? 99 : g_NetWinCounts[slot];
    Piece(f, s7::LargeDigit(slot + 1), p.x, p.y, white);
    Piece(f, s7::kSeparator, p.x + 32, p.y, white);
    Piece(f, s7::kArrow, p.x + 56, p.y, white);
    Piece(f, s7::LargeDigit(wins / 10), p.x + 80, p.y, white);
    Piece(f, s7::LargeDigit(wins % 10), p.x + 112, p.y, white);
  }
  DrawLobbyChat();
  g_NetGameLock.Leave();
}

void DrawLobbyChat() {
  const Screen f = CurrentScreen();
  const uint8_t a = g_NetMenuFade;
  const uint32_t white = White(a);
  Begin2D();
  SetBlendMode(kBlendAlpha);
  if (GetGameState()->TextInputFlag) g_TextInput.Draw(nl::kChatBoxAt.x * f.s, nl::kChatBoxAt.y * f.s, f.s, white);
  CTextCache* cache = GetTextCache();
  if (!cache) return;
  g_NetGameLock.Enter();
  // The count is clamped to the ring's size before any line is indexed.
  const int n = g_NetChatLineCount < kNetChatLines ? g_NetChatLineCount : kNetChatLines;
  for (int i = 0; i < n; ++i) {
    // A copy, so that terminating and cutting it leave the shared ring untouched.
    NetMsgChat line = g_NetChatLines[i];
    TerminateNetText(line.Name, sizeof line.Name);
    TerminateNetText(line.Text, sizeof line.Text);
    // The line is cut to the width between the text's left edge and the chat frame's right edge.
    FitText(cache, line.Text, nl::kChatTextRight - nl::kChatTextX, line.Text, sizeof line.Text);
    const float y = nl::ChatLineY(i, n) * f.s;
    cache->DrawTextOutlined(nl::kChatNameX * f.s, y, white, (uint32_t(a) << 24) | 0x3C3C64, f.s, f.s, 0, "%s",
                            line.Name);
    Piece(f, s7::kArrow, nl::kChatArrowX, nl::ChatLineY(i, n), white, nl::kTexSheet, nl::kChatArrowScale);
    // A full cache is emptied and the line waits for the next frame.
    if (!cache->Find(line.Text) && !cache->CacheText("%s", line.Text)) {
      // That line's name and arrow are already drawn; only its text is left out this frame.
      cache->Clear();
      continue;
    }
    cache->DrawText(nl::kChatTextX * f.s, y, white, f.s, 0, "%s", line.Text);
  }
  g_NetGameLock.Leave();
}

void DrawConfirmDialog() {
  // The dialog's size and spread come from its timer and from whether a choice was made; while it
  // is shut nothing is drawn.
  const nl::DialogShape d = nl::ShapeConfirmDialog(g_NetConfirmTimer, g_NetConfirmDecided != 0);
  if (!d.visible) return;
  RECT screen{0, 0, 640, 480};
  GetScreenRect(&screen);
  // Unlike the other screens these are screen pixels, not design units: the dialog's left edge
  // sits 88 pixels left of the screen's centre.
  const float x = float(screen.right - screen.left) / 2 - 88, cy = float(screen.bottom - screen.top) / 2;
  Begin2D();
  SetBlendMode(kBlendAlpha);
  const uint32_t white = 0xFFFFFFFF;
  float rowY[3];
  // The three rows are spread about the vertical centre by d.spread.
  for (int i = 0; i < 3; ++i) rowY[i] = cy + nl::DialogRowOffset(i) * d.spread;
  const float edge = float(nl::kDialogTop.bottom - nl::kDialogTop.top);
  // The top edge sits above row 0 by its own height times the vertical scale.
  DrawSpriteScaledXY(x, rowY[0] - edge * d.scaleY, &nl::kDialogTop, d.scaleX, d.scaleY, white, 0, 0, 0, nl::kTexConsole);
  for (int i = 0; i < 3; ++i) {
    DrawSpriteScaledXY(x, rowY[i], &nl::kDialogMiddle, d.scaleX, d.scaleY, white, 0, 0, 0, nl::kTexConsole);
    DrawSpriteScaledXY(x + nl::kDialogLabelX, rowY[i], &nl::kDialogLabels[i], d.scaleX, d.scaleY, white, 0, 0, 0,
                       nl::kTexConsole);
    if (uint32_t(i) == g_NetConfirmChoice)
      DrawSpriteScaledXY(x + nl::kDialogPointerX, rowY[i], &nl::kDialogPointer, d.scaleX, d.scaleY, white, 0, 0, 0,
                         nl::kTexConsole);
  }
  // The bottom edge sits one row spacing below the last row.
  DrawSpriteScaledXY(x, rowY[2] + nl::kDialogRowSpacing * d.spread, &nl::kDialogBottom, d.scaleX, d.scaleY, white, 0, 0,
                     0, nl::kTexConsole);
}
