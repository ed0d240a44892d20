// State 1 of the network scene: the lobby (the host's start and its check of the joined
// players, the chat line, the window/full-screen switch), and the chat macros of the battle
// states.
#include "engine/app.h"
#include "engine/geometry.h"
#include "engine/graphics.h"
#include "engine/textcache.h"
#include "engine/texture_slots.h"
#include "game/settings/settings.h"
#include "game/shell/exit_dialog.h"
#include "game/shell/menu_draw.h"
#include "game/shell/scene.h"
#include "game/shell/startup.h"
#include "game/versus/net_battle.h"
#include "game/versus/net_scene.h"
#include "game/versus/net_scene_internal.h"
#include "game/versus/net_senders.h"
#include "game/versus/text_input.h"
#include "game/versus/versus_scene.h"
#include "platform/os/os.h"
#include "services/input.h"
#include "services/net.h"
#include "services/sound.h"

namespace {

constexpr uint8_t kKeyReturn = 0x1C;
constexpr uint8_t kKeyLeftControl = 0x1D;
constexpr uint8_t kKeyF1 = 0x3B;
// The glyph cache is emptied this often while keys are held (typing), and at the latest
// after the longer time, so that chat lines do not fill it.
constexpr uint32_t kGlyphClearTypingMs = 2000;
constexpr uint32_t kGlyphClearMs = 20000;

// Ctrl+Enter switches once per press.
bool g_DisplaySwitchHeld = false;

void PlayMenuSound(uint16_t slot) { PlaySoundVoice(slot, 0, 0, true); }

void TurnBackdrop() {
  const float turn = 20.0f * GetFrameSeconds();
  g_NetBackdropAngles[0] += turn;
  g_NetBackdropAngles[1] -= turn;
}

void SwitchDisplayMode() {
  GameSettings* s = GetSettings();
  s->FullScreen = s->FullScreen ? 0 : 1;
  static const int32_t kSizes[3][2] = {{640, 480}, {800, 600}, {1024, 768}};
  const int r = s->Resolution < 3 ? s->Resolution : 0;
  if (!ChangeDisplayMode(true, s->FullScreen != 0, kSizes[r][0], kSizes[r][1]) || !InitShaders())
    plat::ShowMessageBox("显示模式更改失败", "错误 ");
  g_NetTimer = 0;
}

// Sub-state 1, with the game lock held.
void LobbyInput() {
  const uint8_t sub = GetNetSceneState(1);
  if (IsExitDialogOpen()) {
    if (UpdateExitDialog() == -1) SetNetSubState(uint8_t(sub + 2));
    return;
  }
  const bool hostWithGuests = g_NetIsHost && g_NetRoom.HumanCount >= 2;
  if (hostWithGuests) {
    g_NetRoundTimer += GetFrameSeconds();
    if (g_NetRoundTimer >= kNetPeerCheckSeconds) {
      CheckNetPeers();
      g_NetRoundTimer = 0;
    }
  }
  // The check may have emptied the room.
  if (g_NetIsHost && g_NetRoom.HumanCount >= 2 && g_TextInput.GetCompositionLength() == 0) {
    const PlayerInput* in = GetPlayerInput(0);
    const uint16_t pressed = in ? in->pressed : 0;
    if (pressed & kInputDown) g_NetCursor = 1;
    if (pressed & kInputUp) g_NetCursor = 0;
    if ((pressed & kInputButton1) && g_NetCursor == 1) {
      // The selection begins with nobody ready: each player confirms its choices anew. (Only
      // here, before any program has entered it: a joiner that is quicker through its fade
      // may confirm before the host's own fade has ended.)
      ClearNetReadyFields();
      BroadcastRoom();
      SendSceneState(1, kLobbyToSelect);
      SetNetSubState(kLobbyToSelect);
    }
  }
  if (IsKeyDown(kKeyEscape)) OpenExitDialog();
  const bool displaySwitch = IsKeyDown(kKeyLeftControl) && IsKeyDown(kKeyReturn);
  if (displaySwitch && !g_DisplaySwitchHeld) SwitchDisplayMode();
  g_DisplaySwitchHeld = displaySwitch;

  g_NetTimer += GetFrameMs();
  if ((g_NetTimer > kGlyphClearTypingMs && IsAnyKeyDown()) || g_NetTimer > kGlyphClearMs) {
    g_NetTimer = 0;
    if (CTextCache* cache = GetTextCache()) cache->Clear();
  }
}

}  // namespace

int CheckNetPeers() {
  int removed = 0;
  LockPeers();
  const CPeerList* peers = GetPeerList();
  for (int slot = 1; slot < kNetSlots; ++slot) {
    PlayerSlot& s = g_NetRoom.Slots[slot];
    if (s.Type != kNetSlotRemote) continue;
    const CPeer* p = peers->FindById(int32_t(g_NetSlotPeerIds[slot - 1]));
    if (p && p->GetState() == 1) continue;
    if (g_NetRoom.HumanCount > 0) --g_NetRoom.HumanCount;
    if (s.Team < kVersusTeams && g_NetRoom.TeamMembers[s.Team] > 0 && --g_NetRoom.TeamMembers[s.Team] == 0 &&
        g_NetRoom.TeamCount > 0)
      --g_NetRoom.TeamCount;
    s.Type = kSlotEmpty;
    ++removed;
  }
  UnlockPeers();
  if (removed) BroadcastRoom();
  return removed;
}

int NetLobbyState() {
  TurnBackdrop();
  switch (GetNetSceneState(1)) {
    case kLobbyFadeIn:
      if (g_NetBattleFade == 0) {
        FadeSoundVoice(kSelectMusic, 0, kSoundFadeUp, -10000, 0, 500);
        PlayStreamSound(kSelectMusic, 0, kSelectMusicLoopStart);
        g_NetBattleFade = 1;
      }
      if (FadeInStep(&g_NetMenuFade, &g_NetTimer, 15)) {
        SetNetSubState(kLobbyInput);
        EnableTextInput(1);
      }
      if (g_NetBattleFade < g_NetMenuFade) g_NetBattleFade = g_NetMenuFade;
      return 0;
    case kLobbyInput:
      g_NetGameLock.Enter();
      LobbyInput();
      g_NetGameLock.Leave();
      return 0;
    case kLobbyToSelect:
      if (FadeOutStep(&g_NetMenuFade, &g_NetTimer, 15)) {
        EnableTextInput(0);
        NetStopListening();
        SetNetSceneState(kNetSelect);
        g_NetCursor = 0;
      }
      return 0;
    case kLobbyLeave: {
      const bool done = FadeOutStep(&g_NetMenuFade, &g_NetTimer, 15);
      g_NetBattleFade = g_NetMenuFade;
      if (!done) return 0;
      EnableTextInput(0);
      NetStopListening();
      return -1;
    }
    default:
      return 0;
  }
}

void UpdateChatMacroKeys() {
  if (g_NetMacroCooldown > 0) {
    g_NetMacroCooldown -= GetFrameSeconds();
    return;
  }
  const GameState* gs = GetGameState();
  for (int i = 0; i < 8; ++i) {
    if (!IsKeyDown(uint8_t(kKeyF1 + i))) continue;
    SendChatMacro(gs->ChatMacros[i].Text, g_NetOwnSlot, gs->ChatMacros[i].TeamOnly);
    g_NetMacroCooldown = kNetMacroCooldown;
  }
}
