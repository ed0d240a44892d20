// The mission scene on the whole game in this process (the versus scene's world: the sample
// data set, the offscreen video driver, sound into memory, a driven clock, synthetic keys),
// with the steps the mission runs share.
#pragma once

#include <functional>
#include <string>

#include "game/versus/scene/versus_world.h"

namespace missiontest {

using versustest::VersusWorld;

// Whatever scene runs ends (its destroy runs), then the mission scene starts. False when
// the task list is not as expected.
bool StartMissionScene();
// From the list's choosing state: the cursor to `row`, decide, then `edit` on the mission
// just read (before its load), and on through the loading and the intro (skipped by a key)
// to the battle's first frame. False with a reason.
bool PlayMission(uint32_t row, const std::function<void()>& edit, std::string* error);
// From the battle: frames until the result state; the battle ends by what `end` does to the
// fighters before each frame. False when it did not end.
bool EndBattle(const std::function<void()>& end);
// From the result: waits out the result's 6980 ms, then a key opens the menu (a failed
// mission needs none). False when no menu opened.
bool OpenResultMenu(bool press);
// In the open menu: the cursor to `row`, decide, answer yes; frames until the item has been
// carried out (the state left 3 or 4, or the scene ended). False when it did not happen.
bool ChooseAndConfirm(uint32_t row);

}  // namespace missiontest
