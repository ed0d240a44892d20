#include <cstdlib>

#include "engine/app.h"
#include "engine/effect.h"
#include "engine/graphics.h"
#include "engine/task.h"
#include "game/shell/frameloop.h"
#include "game/shell/startup.h"
#include "platform/os/os.h"
#include "services/input.h"
#include "services/movie.h"
#include "services/sound.h"

// The window title, which is also the class name the single-instance guard goes by.
static const char kWindowTitle[] = "Vorn -Quillmoot- ";

int WinMain(plat::InstanceHandle instance) {
  if (!g_App.CheckSingleInstance(kWindowTitle)) return -1;
  if (!g_App.CreateMainWindow(instance, kWindowTitle, 640, 480, 101, MainWndProc)) return -1;
  if (!InitGraphics(&g_App, 0, 0, 0)) return -1;
  if (!InitSound(&g_App, false, 136)) return -1;
  if (!InitInput(g_App)) return -1;
  if (!InitMovies(g_App, 0)) return -1;
  if (!InitEffects()) return -1;

  g_App.StartFrameTimer(0);
  g_App.EnableIme(0);
  g_App.EnableScreenSaver(0);
  InitTaskList();
  srand(plat::TimeGetTime());

  SetFrameLoopHooks(GameFrameLoopHooks());
  if (!InitGame(0, &g_App)) {
    plat::ShowMessageBox("进程无法启动游戏", "错误 ");
    return -1;
  }
  g_App.WaitNextFrame();

  RunFrameLoop();

  ClearTasks();
  ShutdownGame();
  ShutdownEffects();
  ShutdownGraphics();
  ShutdownSound();
  ShutdownInput();
  ShutdownMovies();
  g_App.EndFrameTimer();
  plat::ShutdownVideo();
  return 0;
}
