/*
 * Starts the whole game on the sample data set inside a scratch folder, then swaps the platform
 * clock for a counter the test moves and swaps sleeps for short real ones. Frame moves that
 * counter, waits for the frame timer, updates sounds and runs the task list once. The scene
 * helpers build on Frame through the header's FramesUntil: they write the versus scene's globals
 * directly or push SDL key events, which the input service reads on the next pass. Start must come
 * before every other call; Stop shuts the engine down, restores the real clock and sleep, and
 * returns to the starting folder.
 */
#include "versus_world.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/app.h"
#include "engine/effect.h"
#include "engine/graphics.h"
#include "engine/task.h"
#include "game/shell/frameloop.h"
#include "game/shell/loader.h"
#include "game/settings/settings.h"
#include "game/shell/scene.h"
#include "game/shell/startup.h"
#include "game/versus/versus_scene.h"
#include "platform/audio/audio.h"
#include "platform/os/os.h"
#include "platform/os/window.h"
#include "services/input.h"
#include "services/movie.h"
#include "services/sound.h"
#include "tools/sampledata/dataset/dataset.h"

namespace versustest {

namespace {

// The test's clock in milliseconds. It only moves when Tick adds to it. It is atomic because the
// clock override reads it and that override may be called from threads other than the test's.
std::atomic<uint32_t> g_now{100000};

}  // namespace

bool VersusWorld::Start(uint8_t firstScene, std::string* error, const char* videoDriver) {
  // Set before the window is made so SDL picks this driver; the 1 replaces any value the process
  // inherited.
  setenv("SDL_VIDEODRIVER", videoDriver, 1);
  // mkdtemp rewrites the six X's in place, so the template must be a writable array, not a
  // literal.
  char tmpl[] = "/tmp/vorn-versus-XXXXXX";
  if (!mkdtemp(tmpl)) {
    *error = "no scratch folder";
    return false;
  }
  dir_ = tmpl;
  // Kept so Stop can return here; the chdir below moves the process into the scratch folder.
  oldDir_ = std::filesystem::current_path();
  if (!sampledata::WriteDataSet(dir_, error)) return false;

  // Switched on before InitSound, so the device made there mixes into memory and opens no sound
  // hardware.
  plat::UseMemorySoundOutput(true);
  // The window makes the program's folder current; the data is in the scratch folder.
  if (!g_App.CreateMainWindow(nullptr, "versus test", 640, 480, 101, MainWndProc) || chdir(dir_.c_str()) != 0 ||
      !InitGraphics(&g_App, 0, 0, 0) || !InitSound(&g_App, false, 136) ||
      !InitMovies(g_App, 0) || !InitEffects()) {
    *error = "engine start-up failed";
    return false;
  }
  g_App.StartFrameTimer(0);
  InitTaskList();
  // A fixed seed, so anything drawn from rand during start-up and battle repeats from run to run.
  srand(7);

  // The start-up runs on the real clock. Input is not started yet, so the key its prompt
  // waits for is simply there.
  GetPlayerInput(0)->pressed = kInputButton1;
  bool ok = InitGame(firstScene, &g_App);
  // Cleared at once so the held key does not leak into the first passes after start-up.
  GetPlayerInput(0)->pressed = 0;
  if (!ok) {
    *error = "InitGame failed";
    return false;
  }
  // Input starts after the start-up, whose key prompt would otherwise read the real keyboard.
  if (!InitInput(g_App)) {
    *error = "no input";
    return false;
  }
  SetPlayerKeyboardFlag(0, 1);

  // From here the test drives the clock. Sleeps are short real ones, so the loading
  // indicator's thread keeps turning and the loader's waits end.
  plat::SetClockOverride([] { return g_now.load(); });
  // The requested length is ignored: each sleep lasts 200 µs of real time.
  plat::SetSleepOverride([](uint32_t) { std::this_thread::sleep_for(std::chrono::microseconds(200)); });
  g_App.WaitNextFrame();
  return true;
}

void VersusWorld::Stop() {
  ClearTasks();
  ShutdownGame();
  ShutdownEffects();
  ShutdownMovies();
  ShutdownInput();
  ShutdownGraphics();
  ShutdownSound();
  g_App.EndFrameTimer();
  plat::SetClockOverride(nullptr);
  plat::SetSleepOverride(nullptr);
  plat::UseMemorySoundOutput(false);
  std::error_code ec;
  // The error_code overloads report failures instead of throwing, so a folder already gone does
  // not stop the clean-up.
  if (!oldDir_.empty()) std::filesystem::current_path(oldDir_, ec);
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

// Adding before waiting means WaitNextFrame sees a clock already `ms` later.
void VersusWorld::Tick(uint32_t ms) {
  g_now += ms;
  g_App.WaitNextFrame();
}

// An update pass only: nothing here draws or presents.
void VersusWorld::Frame(uint32_t ms) {
  Tick(ms);
  UpdateSounds();
  RunTasks();
}

namespace {

void PushKey(SDL_Scancode scancode, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  // The event is addressed to the game's window when there is one, otherwise to window id 0.
  e.key.windowID = plat::GetNativeWindow() ? SDL_GetWindowID(static_cast<SDL_Window*>(plat::GetNativeWindow())) : 0;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = scancode;
  SDL_PushEvent(&e);
}

}  // namespace

void VersusWorld::Press(SDL_Scancode key) { PushKey(key, true); }
void VersusWorld::Release(SDL_Scancode key) { PushKey(key, false); }

// The key is down for exactly one update pass and is seen released on the next.
void VersusWorld::Tap(SDL_Scancode key) {
  Press(key);
  Frame();
  Release(key);
  Frame();
}

bool VersusWorld::BackToSelect() {
  // From a result screen: wait up to 600 passes of 34 ms (20.4 s of game time) for the menu, then
  // until its timer passes kMenuOpenMs. DOWN then Z picks the entry below the first, and a second
  // Z answers the confirmation.
  if (g_SceneId == kSceneVersus0 && g_VersusState == kVersusResult) {
    if (!FramesUntil([] { return g_VersusMenuOpen != 0; }, 600, 34) ||
        !FramesUntil([] { return g_VersusTimer > kMenuOpenMs; }, 30))
      return false;
    Tap(SDL_SCANCODE_DOWN);
    Tap(SDL_SCANCODE_Z);
    if (!FramesUntil([] { return g_VersusTimer > kConfirmOpenMs; }, 60)) return false;
    Tap(SDL_SCANCODE_Z);
  } else if (g_SceneId != kSceneVersus0 || g_VersusState != kVersusSelect) {
    // Marks every node after the head for removal except the last one, which the `t->next` test
    // leaves in place. The Frame after it lets the task runner drop them before the scene changes.
    for (TaskNode* t = g_TaskHead->next; t && t->next; t = t->next) t->state = kTaskRemove;
    Frame();
    ChangeScene(kSceneVersus0);
  }
  // In both branches, success means the select screen is taking input within 200 passes (3.4 s of
  // game time).
  return FramesUntil([] { return g_VersusState == kVersusSelect && g_VersusSubState == kSelectInput; }, 200);
}

bool VersusWorld::StartComputerBattle(std::string* error, bool keepChoices) {
  if (!FramesUntil([] { return g_VersusSubState == kSelectInput; }, 100)) {
    *error = "no select screen";
    return false;
  }
  BattleSetup& s = g_VersusSetup;
  // Each of the kVersusSlots slots becomes a computer on its own team, numbered by slot. Its
  // character is the slot's index unless the caller's choices are kept.
  for (int i = 0; i < kVersusSlots; ++i) {
    s.Slots[i].Type = kSlotComputer;
    s.Slots[i].Team = uint8_t(i);
    if (!keepChoices) s.Slots[i].CharaChoice = uint8_t(i);
  }
  const GameState* gs = GetGameState();
  // Picks the selectable index whose stage id is 0. If several match, the last one wins; if none
  // does, StageChoice keeps its old value.
  for (uint8_t k = 0; k < gs->SelectableStageCount; ++k)
    if (gs->StageList[k] == 0) s.StageChoice = k;  // stage 0 is the largest sample stage
  s.TimeRule = 4;
  s.StockMode = 1;
  s.Stocks = 5;
  // Written directly rather than reached through the menus with keys.
  g_VersusSubState = kRulesStart;
  // 2000 passes of 17 ms allow 34 s of game time for the battle to load.
  if (!FramesUntil([] { return g_VersusState == kVersusBattle; }, 2000)) {
    *error = "the battle did not start";
    return false;
  }
  return true;
}

int VersusWorld::TaskCount() {
  int n = 0;
  // Counts the same nodes BackToSelect marks: those after the head, leaving out the last node.
  for (TaskNode* t = g_TaskHead->next; t && t->next; t = t->next) ++n;
  return n;
}

}  // namespace versustest
