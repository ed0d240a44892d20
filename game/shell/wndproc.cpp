#include "engine/app.h"
#include "game/shell/frameloop.h"


intptr_t MainWndProc(plat::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case plat::WM_DESTROY:
      plat::PostQuitMessage(0);
      return 0;
    case plat::WM_ACTIVATE:
      g_App.SetActive(uint8_t(wParam & 0xFF));
      return 0;
    // The text box of the network scene takes keys, characters and the composition here
    // once that scene exists; until then they are swallowed, as outside that scene.
    case plat::WM_KEYDOWN:
    case plat::WM_CHAR:
    case plat::WM_IME_STARTCOMPOSITION:
    case plat::WM_IME_COMPOSITION:
    case plat::WM_IME_NOTIFY:
      return 0;
    case kMsgReloadShaders:
      if (GetFrameLoopHooks().reloadShaders) GetFrameLoopHooks().reloadShaders();
      return 0;
    default:
      return plat::DefaultWindowProc(window, message, wParam, lParam);
  }
}
