// A hidden window with a graphics device on SDL's offscreen driver, for the pixel tests of
// textures, glyph text and sprites. Each test starts from default states and a cleared
// back buffer, and reads back what it drew.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/gfx/gfx.h"
#include "platform/os/window.h"

namespace vorn_test {

class ImageGlTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;

  static void SetUpTestSuite() {
    static bool windowUp = false;
    if (!windowUp) {
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
      // llvmpipe's worker threads outlive the context and trip LeakSanitizer's exit scan.
      setenv("LP_NUM_THREADS", "0", 0);
      ASSERT_TRUE(plat::InitVideo());
      ASSERT_TRUE(plat::CreateMainWindow("image test", kWidth, kHeight, true));
      windowUp = true;
    }
    ASSERT_TRUE(plat::gfx::CreateObject());
    plat::gfx::PresentParams pp;
    pp.backBufferWidth = kWidth;
    pp.backBufferHeight = kHeight;
    ASSERT_TRUE(plat::gfx::CreateDevice(plat::gfx::kDeviceHardware, plat::gfx::kVpHardware, pp));
  }

  // The window and the video subsystem stay up to the end of the process: unloading the GL
  // driver would leave its allocations without a module name that the leak suppressions
  // can match.
  static void TearDownTestSuite() {
    plat::gfx::ReleaseDevice();
    plat::gfx::ReleaseObject();
    if (!Scratch().empty()) {
      std::error_code ec;
      std::filesystem::remove_all(Scratch(), ec);
      Scratch().clear();
    }
  }

  // Makes a new folder /tmp/<prefix>XXXXXX the working folder, for the files a suite writes
  // and reads by relative path; the suite's end removes it.
  static void EnterScratchFolder(const std::string& prefix) {
    std::string tmpl = "/tmp/" + prefix + "XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    ASSERT_EQ(chdir(tmpl.c_str()), 0);
    Scratch() = tmpl;
  }
  static std::string& Scratch() {
    static std::string folder;
    return folder;
  }

  void SetUp() override {
    ASSERT_TRUE(plat::gfx::HasDevice());
    plat::gfx::Reset(plat::gfx::PresentParams{kWidth, kHeight});  // default states
    ClearTo(0xFF000000u);
  }

  static void ClearTo(uint32_t argb) {
    plat::gfx::ClearTarget(0, nullptr, plat::gfx::kClearTarget | plat::gfx::kClearZBuffer, argb, 1.0f, 0);
  }

  static void EnableAlphaBlend() {
    using namespace plat::gfx;
    SetRenderState(kRsAlphaBlendEnable, 1);
    SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
    SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
    SetTextureStageState(0, kTssAlphaOp, kTopModulate);
  }

  // 0xAARRGGBB of one back-buffer pixel.
  static uint32_t Pixel(int x, int y) {
    uint8_t p[4] = {0, 0, 0, 0};
    EXPECT_TRUE(plat::gfx::ReadPixels(x, y, 1, 1, p));
    return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }

  // The pixel without its alpha (the back buffer's alpha is not what the tests look at).
  static uint32_t Rgb(int x, int y) { return Pixel(x, y) & 0xFFFFFFu; }

  static std::vector<uint8_t> Read(int x, int y, int w, int h) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    EXPECT_TRUE(plat::gfx::ReadPixels(x, y, w, h, px.data()));
    return px;
  }
};

}  // namespace vorn_test
