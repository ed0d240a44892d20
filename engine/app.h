// STAND-IN until the application object lands: only the frame clock and the window handle
// that the input module uses, behind the same names. Replaced by the real engine/app.h.
#pragma once

#include <cstdint>

class CApplication {
 public:
  void* GetWindowHandle() const { return nullptr; }
  // Measures the milliseconds since the previous call into the frame clock.
  void WaitNextFrame();

 private:
  uint32_t lastFrameTime_ = 0;
};

extern CApplication g_App;

uint32_t GetFrameMs();
float GetFrameSeconds();
