#include <cstdlib>

#include "engine/app.h"
#include "engine/effect.h"
#include "engine/graphics.h"
#include "engine/task.h"
#include "game/shell/frame_times.h"
#include "game/shell/frameloop.h"
#include "game/shell/load_report.h"
#include "game/shell/startup.h"
#include "platform/os/os.h"
#include "services/input.h"
#include "services/movie.h"
#include "services/sound.h"

// The window title, which is also the class name the single-instance guard goes by.
static const char kWindowTitle[] = "Vorn -Quillmoot- ";

// How far the engine's start-up got; a failed start-up shuts down what runs, so that no
// module's thread (the sound mixer's, the loading screen's) outlives the program's data.
enum StartedUpTo { kNothing, kGraphics, kSound, kInput, kMovies, kEffects, kGameTried };

// Everything but the window.
static void StopStarted(StartedUpTo upTo) {
  if (upTo >= kGameTried) {
    ClearTasks();
    ShutdownGame();
  }
  if (upTo >= kEffects) ShutdownEffects();
  if (upTo >= kGraphics) ShutdownGraphics();
  if (upTo >= kSound) ShutdownSound();
  if (upTo >= kInput) ShutdownInput();
  if (upTo >= kMovies) ShutdownMovies();
  if (upTo >= kGameTried) g_App.EndFrameTimer();
}

static void ShutdownStarted(StartedUpTo upTo) {
  StopStarted(upTo);
  plat::ShutdownVideo();
}

static int FailedStartUp(StartedUpTo upTo) {
  ShutdownStarted(upTo);
  return -1;
}

int WinMain(plat::InstanceHandle instance) {
  if (!g_App.CheckSingleInstance(kWindowTitle)) return -1;
  if (!g_App.CreateMainWindow(instance, kWindowTitle, 640, 480, 101, MainWndProc)) return FailedStartUp(kNothing);
  if (!InitGraphics(&g_App, 0, 0, 0)) return FailedStartUp(kNothing);
  if (!InitSound(&g_App, false, 136)) return FailedStartUp(kGraphics);
  if (!InitInput(g_App)) return FailedStartUp(kSound);
  if (!InitMovies(g_App, 0)) return FailedStartUp(kInput);
  if (!InitEffects()) return FailedStartUp(kMovies);

  g_App.StartFrameTimer(0);
  g_App.EnableIme(0);
  g_App.EnableScreenSaver(0);
  InitTaskList();
  srand(plat::TimeGetTime());

  SetFrameLoopHooks(GameFrameLoopHooks());
  if (!InitGame(0, &g_App)) {
    // The box is shown from a child process forked for it, which keeps only the forking thread:
    // a lock that another thread (the mixer's, the input's, the movies') held at that moment
    // would stay held in the child for good, and the box would never come. They end first.
    // The box names the files that failed and what was wrong with them.
    StopStarted(kGameTried);
    ShowLoadFailures("进程无法启动游戏");
    plat::ShutdownVideo();
    return -1;
  }
  g_App.WaitNextFrame();

  RunFrameLoop();

  ShutdownStarted(kGameTried);
  if (FrameTimesOn()) PrintFrameTimes(stdout);
  return 0;
}
