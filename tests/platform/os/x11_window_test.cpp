// The main window on a real X server (a private Xvfb), read back through the X tools.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <sstream>
#include <string>

#include "platform/os/window.h"
#include "support/xvfb_session.h"

namespace {

std::string Field(const std::string& info, const char* name) {
  std::istringstream in(info);
  for (std::string line; std::getline(in, line);) {
    size_t at = line.find(name);
    if (at == std::string::npos) continue;
    std::string v = line.substr(at + strlen(name));
    size_t s = v.find_first_not_of(' ');
    return s == std::string::npos ? "" : v.substr(s);
  }
  return "";
}

TEST(X11Window, ClientAreaInWindowAndFullScreenModes) {
  XvfbSession x;
  ASSERT_TRUE(x.Start());
  setenv("DISPLAY", x.display().c_str(), 1);
  unsetenv("SDL_VIDEODRIVER");
  ASSERT_TRUE(plat::CreateMainWindow("Vorn -Quillmoot- ", 640, 480));
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(static_cast<SDL_Window*>(plat::GetNativeWindow()), &info));
  std::string id = std::to_string(info.info.x11.window);
  auto geometry = [&] {
    plat::Message m;
    while (plat::PeekWindowMessage(&m)) {
    }
    std::string i = x.Run("xwininfo -id " + id);
    return Field(i, "Width:") + "x" + Field(i, "Height:");
  };
  EXPECT_TRUE(XvfbSession::WaitFor([&] { return geometry() == "640x480"; }, 5000)) << geometry();
  for (auto [w, h] : {std::pair{640, 480}, {800, 600}, {1024, 768}}) {
    std::string want = std::to_string(w) + "x" + std::to_string(h);
    ASSERT_TRUE(plat::SetMainWindowMode(true, w, h)) << want;
    // A bare X server has no window manager to carry out the full-screen request, so only
    // the way back to a window of the new size can be read back from the server.
    EXPECT_TRUE(plat::IsMainWindowFullScreen());
    ASSERT_TRUE(plat::SetMainWindowMode(false, w, h)) << want;
    EXPECT_FALSE(plat::IsMainWindowFullScreen());
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return geometry() == want; }, 5000)) << geometry();
  }
  plat::DestroyMainWindow();
}

}  // namespace
