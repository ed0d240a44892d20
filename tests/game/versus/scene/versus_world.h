// The whole game on the sample data set, in this process, for the versus scene's runs: a
// hidden window on the offscreen video driver, sound into memory, the real start-up, and a
// frame clock the test drives. Keys reach the game as the window system's own events.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>

namespace versustest {

class VersusWorld {
 public:
  // Writes the data set into a scratch folder, starts the engine and the game with
  // `firstScene`. False with a reason.
  // `videoDriver` is SDL's: the offscreen one needs no display, but its present does not wait
  // for the drawing to finish, so frame times are taken on "x11" under a (virtual) display.
  bool Start(uint8_t firstScene, std::string* error, const char* videoDriver = "offscreen");
  // Ends the game and the engine and removes the scratch folder.
  void Stop();

  // One pass of the game's update (input, tasks) after `ms` of frame time.
  static void Frame(uint32_t ms = 17);
  // The frame clock moves on by `ms` without an update pass (for a caller that runs one
  // state handler itself).
  static void Tick(uint32_t ms = 17);
  // Passes until `done` holds or `maxFrames` passed; true when it held.
  template <class F>
  static bool FramesUntil(F done, int maxFrames, uint32_t ms = 17) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Frame(ms);
    }
    return done();
  }
  // A key pressed for one pass and released on the next.
  static void Tap(SDL_Scancode key);
  static void Press(SDL_Scancode key);
  static void Release(SDL_Scancode key);

  // The number of tasks in the task list.
  static int TaskCount();

  // To the versus scene's select screen, taking input. From a battle's result the way a
  // player goes (the result's menu, back to select, confirmed): the scene's own pictures stay
  // loaded, where starting the scene again for every battle was most of a many-battle test's
  // time. From anywhere else the versus scene starts again. False when the screen did not come.
  static bool BackToSelect();

  // From the select screen of a started world: four computer fighters, one team each, on
  // the largest sample stage, in stock mode with five stocks, up to the battle's first pass.
  // The fighters are the first four characters, or with `keepChoices` those the caller put in
  // the slots. False with a reason.
  static bool StartComputerBattle(std::string* error, bool keepChoices = false);

 private:
  std::string dir_;
  std::string oldDir_;
};

}  // namespace versustest
