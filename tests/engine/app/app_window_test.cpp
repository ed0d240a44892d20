// The application object with a real (offscreen) window.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "engine/app.h"
#include "platform/os/os.h"
#include "platform/os/window.h"

namespace {

intptr_t Proc(plat::WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
  return plat::DefaultWindowProc(w, m, wp, lp);
}

TEST(ApplicationWindow, CreatesTheWindowAndEntersTheProgramFolder) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ASSERT_EQ(chdir("/"), 0);  // started from elsewhere
  CApplication app;
  ASSERT_TRUE(app.CreateMainWindow(nullptr, "Vorn -Quillmoot- ", 640, 480, 101, Proc));
  EXPECT_NE(app.GetWindowHandle(), nullptr);
  EXPECT_EQ(app.GetWindowHandle(), plat::GetMainWindow());
  EXPECT_EQ(app.GetWidth(), 640);
  EXPECT_EQ(app.GetHeight(), 480);

  std::string folder = app.GetProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(std::string(cwd) + "/", folder);
  // Relative game paths now start next to the program, whatever their case.
  EXPECT_TRUE(plat::FileExists("ENGINE_APP_WINDOW_TEST"));

  // The display-mode switch: style first, then the size.
  app.SetWindowed(0);
  app.SetClientSize(800, 600);
  EXPECT_TRUE(plat::IsMainWindowFullScreen());
  EXPECT_EQ(app.IsWindowed(), 0);
  app.SetWindowed(1);
  app.SetClientSize(1024, 768);
  EXPECT_FALSE(plat::IsMainWindowFullScreen());
  int w = 0, h = 0;
  plat::GetMainWindowClientSize(&w, &h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);

  plat::ShutdownVideo();
}

}  // namespace
