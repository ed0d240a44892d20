// STAND-IN until the application object lands (see app.h).
#include "engine/app.h"

#include "platform/os/os.h"

CApplication g_App;
static uint32_t g_FrameMs = 0;
static float g_FrameSeconds = 0.0f;

void CApplication::WaitNextFrame() {
  uint32_t now = plat::TimeGetTime();
  g_FrameMs = now - lastFrameTime_;
  lastFrameTime_ = now;
  g_FrameSeconds = float(g_FrameMs) * 0.001f;
}

uint32_t GetFrameMs() { return g_FrameMs; }
float GetFrameSeconds() { return g_FrameSeconds; }
