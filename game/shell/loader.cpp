#include "game/shell/loader.h"

#include <atomic>
#include <thread>

#include "engine/graphics.h"
#include "engine/renderstate.h"
#include "engine/sprite.h"
#include "engine/textcache.h"
#include "engine/texture_slots.h"
#include "game/shell/settings_apply.h"
#include "game/versus/loading_indicator.h"
#include "platform/gfx/gfx.h"
#include "platform/os/os.h"
#include "platform/os/window.h"
#include "services/input.h"

static plat::gfx::ContextLock* g_LoaderLock = nullptr;
static int g_LoadingState = kLoadingEnded;
static std::atomic<bool> g_QuitSeen{false};
static std::atomic<int> g_QuitCode{0};
// Window messages belong to the thread that made the lock: the start-up's main thread.
static std::thread::id g_MessageThread;

void InitLoaderLock() {
  if (!g_LoaderLock) g_LoaderLock = new plat::gfx::ContextLock();
  g_LoadingState = kLoadingEnded;
  g_QuitSeen = false;
  g_MessageThread = std::this_thread::get_id();
}

void DeleteLoaderLock() {
  delete g_LoaderLock;
  g_LoaderLock = nullptr;
}

void LockLoader() {
  if (g_LoaderLock) g_LoaderLock->Enter();
}

void UnlockLoader() {
  if (g_LoaderLock) g_LoaderLock->Leave();
}

void SetLoadingState(int state) {
  LockLoader();
  g_LoadingState = state;
  UnlockLoader();
}

int GetLoadingState() {
  LockLoader();
  int s = g_LoadingState;
  UnlockLoader();
  return s;
}

bool LoaderSawQuit() { return g_QuitSeen; }

bool StartLoadingThread(uint32_t (*routine)(void*)) {
  SetLoadingState(kLoadingRunning);
  // The new thread draws inside the loader lock, which hands it the context; the caller
  // may hold the context from drawing outside the lock, so it lets it go first.
  plat::gfx::ReleaseContext();
  if (!plat::StartThread(routine, nullptr)) {
    SetLoadingState(kLoadingEnded);
    return false;
  }
  return true;
}

// Handles what the window queued while a loading thread runs. A quit is held back (the
// start-up screen ends on it instead of a key) and queued again once the wait is over.
static void PumpWhileWaiting() {
  if (std::this_thread::get_id() != g_MessageThread) return;
  plat::Message msg;
  while (plat::PeekWindowMessage(&msg)) {
    if (msg.message == plat::WM_QUIT) {
      g_QuitCode = int(msg.wParam);
      g_QuitSeen = true;
      continue;
    }
    plat::DispatchWindowMessage(msg);
  }
}

void WaitLoadingScreenEnded() {
  bool quitBefore = g_QuitSeen;
  while (GetLoadingState() != kLoadingEnded) {
    PumpWhileWaiting();
    plat::SleepMs(1);
  }
  if (g_QuitSeen && !quitBefore) plat::PostQuitMessage(g_QuitCode);
}

void StopLoadingScreen() {
  if (GetLoadingState() == kLoadingEnded) return;
  SetLoadingState(kLoadingStopRequested);
  WaitLoadingScreenEnded();
}

// ---- the start-up loading screen -----------------------------------------------------------

namespace {

const plat::gfx::Rect kSheetRect = {2, 0, 1020, 768};
const plat::gfx::Rect kLabelRect = {0, 769, 264, 833};
const plat::gfx::Rect kDotRect = {264, 769, 280, 833};
const plat::gfx::Rect kPromptRect = {0, 833, 384, 889};
const char kVersionText[] = "Ver1.51+";

enum StartupPhase { kPhaseLoading = 0, kPhasePrompt = 1, kPhaseFadeOut = 2 };

uint32_t WithAlpha(uint8_t alpha) { return (uint32_t(alpha) << 24) | 0xFFFFFFu; }

// Sheet and version text: the part every phase draws.
void DrawSheet(float s) {
  DrawSpriteStretched(nullptr, &kSheetRect, 0xFFFFFFFF, 0, 0);
  if (CTextCache* cache = GetTextCache())
    cache->DrawTextOutlined(360 * s, 160 * s, 0xFFFFFFFF, 0xFF000000, s, 2 * s, 0, "%s", kVersionText);
}

}  // namespace

uint32_t StartupLoadingThread(void*) {
  RECT screen;
  GetScreenRect(&screen);
  const float s = LoadingScreenScale(screen.right - screen.left);
  int phase = kPhaseLoading;
  int labelAlpha = 255;
  int promptAlpha = 255;
  int promptStep = -5;
  int counter = 0;

  for (;;) {
    if (phase == kPhaseLoading) {
      plat::SleepMs(1200);
      ++counter;
    } else {
      UpdateInput();
      plat::SleepMs(17);
      if (phase == kPhasePrompt) {
        promptAlpha += promptStep;
        if (promptAlpha <= 0) {
          promptAlpha = 0;
          promptStep = 5;
        } else if (promptAlpha >= 255) {
          promptAlpha = 255;
          promptStep = -5;
        }
        const PlayerInput* in = GetPlayerInput(0);
        // Closing the window while the prompt waits counts as the key.
        if ((in && in->pressed) || g_QuitSeen) phase = kPhaseFadeOut;
      } else {
        labelAlpha -= 5;
        if (promptAlpha > 0) promptAlpha -= 5;
        if (labelAlpha <= 0) break;
      }
    }

    LockLoader();
    BeginFrame();
    // The main thread's loads change the render states between two of our frames.
    Begin2D();
    DrawSheet(s);
    if (phase == kPhaseLoading) {
      DrawSpriteScaled(16 * s, 696 * s, &kLabelRect, s, WithAlpha(uint8_t(labelAlpha)), 0, 0, 0);
      if (counter >= 2) DrawSpriteScaled(272 * s, 736 * s, &kDotRect, s, 0xFFFFFFFF, 0, 0, 0);
      if (counter >= 3) DrawSpriteScaled(288 * s, 736 * s, &kDotRect, s, 0xFFFFFFFF, 0, 0, 0);
      if (counter >= 4) {
        DrawSpriteScaled(304 * s, 736 * s, &kDotRect, s, 0xFFFFFFFF, 0, 0, 0);
        counter = 0;
      }
      if (g_LoadingState == kLoadingStopRequested) phase = kPhasePrompt;
    } else {
      DrawSpriteScaled(16 * s, 696 * s, &kPromptRect, s, WithAlpha(uint8_t(promptAlpha)), 0, 0, 0);
    }
    EndFrame();
    UnlockLoader();
  }
  SetLoadingState(kLoadingEnded);
  return 0;
}
