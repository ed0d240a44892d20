#include "game/versus/loading_indicator.h"

#include "engine/graphics.h"
#include "engine/renderstate.h"
#include "engine/sprite.h"
#include "game/shell/loader.h"
#include "game/shell/settings_apply.h"
#include "platform/os/os.h"

namespace {
const plat::gfx::Rect kPictureRect = {2, 0, 1020, 768};
const plat::gfx::Rect kCaptionRect = {0, 769, 264, 833};
const plat::gfx::Rect kDotRect = {264, 769, 280, 833};
}  // namespace

float LoadingScreenScale(int32_t screenWidth) {
  if (screenWidth == 640) return 0.625f;
  if (screenWidth == 800) return 0.78125f;
  return 1.0f;
}

uint32_t LoadingScreenThread(void*) {
  RECT screen;
  GetScreenRect(&screen);
  const float s = LoadingScreenScale(screen.right - screen.left);
  int n = 0;
  for (;;) {
    LockLoader();
    BeginFrame();
    Begin2D();
    DrawSpriteStretched(nullptr, &kPictureRect, 0xFFFFFFFF, 0, 0);
    DrawSpriteScaled(16 * s, 696 * s, &kCaptionRect, s, 0xFFFFFFFF, 0, 0, 0);
    if (n >= 2) DrawSpriteScaled(272 * s, 736 * s, &kDotRect, s, 0xFFFFFFFF, 0, 0, 0);
    if (n >= 3) DrawSpriteScaled(288 * s, 736 * s, &kDotRect, s, 0xFFFFFFFF, 0, 0, 0);
    if (n >= 4) {
      DrawSpriteScaled(304 * s, 736 * s, &kDotRect, s, 0xFFFFFFFF, 0, 0, 0);
      n = 0;
    }
    EndFrame();
    UnlockLoader();
    if (GetLoadingState() == kLoadingStopRequested) break;
    plat::SleepMs(1800);
    ++n;
  }
  SetLoadingState(kLoadingEnded);
  return 0;
}

void EndLoadingScreen() {
  UnlockLoader();
  StopLoadingScreen();
}
