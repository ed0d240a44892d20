#include <cstring>

#include "engine/app.h"
#include "game/settings/settings.h"
#include "game/shell/frameloop.h"
#include "game/shell/scene.h"
#include "game/shell/settings_apply.h"
#include "engine/graphics.h"
#include "game/shell/exit_dialog.h"
#include "game/shell/title.h"
#include "game/versus/net_scene.h"
#include "game/versus/net_senders.h"
#include "game/versus/text_input.h"
#include "platform/text/text.h"
#include "services/sound.h"

// The player name holds 16 bytes and its terminator. A two-byte character that would not fit
// whole is left out rather than cut in half.
static void StorePlayerName(const char* text) {
  char* name = GetGameState()->PlayerName;
  size_t n = 0;
  while (text[n]) {
    size_t w = plat::IsDbcsLeadByte(uint8_t(text[n])) && text[n + 1] ? 2 : 1;
    if (n + w > 16) break;
    n += w;
  }
  memset(name, 0, 16);
  memcpy(name, text, n);
}

static void OnTextInputEnter(CTextInput* input) {
  switch (GetNetSceneState(0)) {
    case 1:  // lobby
      SendChatLine();
      break;
    case 0: {  // entry screen: the name
      char text[kTextInputCapacity] = {};
      input->TakeText(text, sizeof text);
      if (text[0]) {
        StorePlayerName(text);
        SaveGameConfig();
      }
      break;
    }
    default:
      break;
  }
}

static void OnActivate(uintptr_t wParam) {
  uint8_t active = uint8_t(wParam & 0xFF);
  g_App.SetActive(active);
  if (GetSettings()->KeepRunning) {
    // Everything runs on, silent.
    if (active)
      ApplyVolumes();
    else
      SetAllSoundVolumeOffsets(-10000);
  } else {
    if (active)
      ResumeAllSounds();
    else
      PauseAllSounds();
  }
}

intptr_t MainWndProc(plat::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case plat::WM_DESTROY:
      plat::PostQuitMessage(0);
      return 0;
    case plat::WM_ACTIVATE:
      OnActivate(wParam);
      return 0;
    case plat::WM_KEYDOWN:
      if (CTextInput* input = GetActiveTextInput()) {
        switch (wParam) {
          case plat::VK_BACK: input->Backspace(); break;
          case plat::VK_LEFT: input->MoveCursor(-1); break;
          case plat::VK_RIGHT: input->MoveCursor(1); break;
          case plat::VK_DELETE: input->Delete(); break;
          case plat::VK_RETURN: OnTextInputEnter(input); break;
          default: break;
        }
      }
      return 0;
    case plat::WM_CHAR:
      // '%' would become a format directive where the line is drawn or sent.
      if (CTextInput* input = GetActiveTextInput())
        if (wParam != '%') input->TypeChar(int(wParam));
      return 0;
    case plat::WM_IME_STARTCOMPOSITION:
      return 0;
    case plat::WM_IME_COMPOSITION:
      if (CTextInput* input = GetActiveTextInput()) input->OnImeComposition(window, uint32_t(lParam));
      return 0;
    case plat::WM_IME_NOTIFY:
      return 0;
    case kMsgReloadShaders:
      if (GetFrameLoopHooks().reloadShaders) GetFrameLoopHooks().reloadShaders();
      return 0;
    default:
      return plat::DefaultWindowProc(window, message, wParam, lParam);
  }
}
