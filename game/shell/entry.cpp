#include <cstdlib>

#include "engine/app.h"
#include "engine/task.h"
#include "game/shell/frameloop.h"
#include "platform/os/os.h"

// The window title, which is also the class name the single-instance guard goes by.
static const char kWindowTitle[] = "Vorn -Quillmoot- ";

int WinMain(plat::InstanceHandle instance) {
  if (!g_App.CheckSingleInstance(kWindowTitle)) return -1;
  if (!g_App.CreateMainWindow(instance, kWindowTitle, 640, 480, 101, MainWndProc)) return -1;

  g_App.StartFrameTimer(0);
  g_App.EnableIme(0);
  g_App.EnableScreenSaver(0);
  InitTaskList();
  srand(plat::TimeGetTime());
  g_App.WaitNextFrame();

  RunFrameLoop();

  ClearTasks();
  g_App.EndFrameTimer();
  // Video stays up until the process ends: SDL unloads the display libraries when it stops,
  // and the leak checker of the test builds must still be able to name them.
  plat::DestroyMainWindow();
  return 0;
}
