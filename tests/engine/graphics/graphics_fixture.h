// The application window and the engine's device on SDL's offscreen driver.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/app.h"
#include "engine/graphics.h"
#include "engine/renderstate.h"
#include "platform/gfx/gfx.h"
#include "platform/os/os.h"
#include "platform/os/window.h"
#include "support/gfx_test_device.h"

namespace graphicstest {

// Messages that reached the window procedure.
inline std::vector<uint32_t>& Messages() {
  static std::vector<uint32_t> m;
  return m;
}

// Records each message id before handing it to the default procedure, so tests can count messages
// such as the device-restored one.
inline intptr_t RecordingProc(plat::WindowHandle w, uint32_t msg, uintptr_t wp, intptr_t lp) {
  Messages().push_back(msg);
  return plat::DefaultWindowProc(w, msg, wp, lp);
}

inline std::vector<std::string>& Boxes() {
  static std::vector<std::string> b;
  return b;
}

// Each message box is stored as caption, a bar, then text, instead of being shown.
inline void BoxHook(const char* text, const char* caption) {
  Boxes().push_back(std::string(caption) + "|" + text);
}

class WindowTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 160;
  static constexpr int kHeight = 120;

  void SetUp() override {
    // The offscreen driver is chosen before the window exists; failure hooks and the
    // shader-version override are reset so no test inherits another's.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    plat::gfx::SetFailureHooks({});
    plat::gfx::SetShaderVersionOverride(0, 0);
    plat::SetMessageBoxHook(BoxHook);
    Boxes().clear();
    Messages().clear();
    ASSERT_TRUE(app_.CreateMainWindow(nullptr, "graphics test", kWidth, kHeight, 101, RecordingProc));
  }

  void TearDown() override {
    // Graphics are shut down before the window they draw into is destroyed.
    ShutdownGraphics();
    plat::gfx::SetFailureHooks({});
    plat::DestroyMainWindow();
    plat::SetMainWindowProc(nullptr);
    plat::SetMessageBoxHook(nullptr);
  }

  // Messages queued for the window, handled as the frame loop would.
  static void Pump() {
    plat::Message m;
    while (plat::PeekWindowMessage(&m)) plat::DispatchWindowMessage(m);
  }

  CApplication app_;
};

class GraphicsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(InitGraphics(&app_, 0, 0, 0));
    // Discards errors left by start-up, so the check in TearDown sees only what the test body
    // caused.
    plat::gfx::TakeGlError();
  }
  void TearDown() override {
    EXPECT_EQ(plat::gfx::TakeGlError(), 0u);
    WindowTest::TearDown();
  }

  // Reads one pixel of the current target; a failed read fails the test and returns zeros.
  static gfxtest::Rgba Pixel(int x, int y) {
    gfxtest::Rgba p{};
    EXPECT_TRUE(plat::gfx::ReadPixels(x, y, 1, 1, &p.r));
    return p;
  }
};

}  // namespace graphicstest
