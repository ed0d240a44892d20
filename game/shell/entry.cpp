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
  plat::ShutdownVideo();
  return 0;
}
