/*
 * Drives the mission scene through VersusWorld's frames and synthetic key taps. Each helper waits
 * on the scene's globals (g_MissionState, g_MissionSubState, g_MissionScene) within a frame budget
 * and returns false when the budget runs out. The helpers are meant to be called in the mission's
 * own order: start the scene, play a row to its battle, end the battle, open the result menu, then
 * choose an item.
 */
#include "mission_world.h"

#include "engine/task.h"
#include "game/shell/scene.h"
#include "game/solo/mission_scene.h"

namespace missiontest {

bool StartMissionScene() {
  // The loop stops at the node whose next is null, so that last node is never marked; one frame
  // then carries out the removals.
  for (TaskNode* t = g_TaskHead->next; t && t->next; t = t->next) t->state = kTaskRemove;
  VersusWorld::Frame();
  if (VersusWorld::TaskCount() != 0) return false;
  ChangeScene(kSceneMission);
  VersusWorld::Frame();
  // After one frame the mission scene's own task must be the only one left.
  return VersusWorld::TaskCount() == 1;
}

bool PlayMission(uint32_t row, const std::function<void()>& edit, std::string* error) {
  auto choosing = [] { return g_MissionState == kMissionSelect && g_MissionSubState == kMissionChoosing; };
  if (!VersusWorld::FramesUntil(choosing, 100)) {
    *error = "no list";
    return false;
  }
  while (g_MissionScene.Cursor != row) {
    const uint32_t before = g_MissionScene.Cursor;
    VersusWorld::Tap(SDL_SCANCODE_DOWN);
    // A cursor that stands still or wraps to 0 means `row` lies past the rows that can be chosen;
    // without this check the loop would never end.
    if (g_MissionScene.Cursor == before || g_MissionScene.Cursor == 0) {
      *error = "row " + std::to_string(row) + " cannot be chosen";
      return false;
    }
  }
  VersusWorld::Tap(SDL_SCANCODE_Z);
  if (!VersusWorld::FramesUntil([] { return g_MissionState == kMissionLoading; }, 60)) {
    *error = "the mission was not read";
    return false;
  }
  // `edit` runs while the state is loading, before the frame that moves on to the intro, so its
  // changes reach the mission just read.
  if (edit) edit();
  if (!VersusWorld::FramesUntil([] { return g_MissionState == kMissionIntro && g_MissionSubState == 1; }, 60)) {
    *error = "no intro";
    return false;
  }
  VersusWorld::Tap(SDL_SCANCODE_Z);
  if (!VersusWorld::FramesUntil([] { return g_MissionState == kMissionBattle; }, 400)) {
    *error = "no battle";
    return false;
  }
  return true;
}

bool EndBattle(const std::function<void()>& end) {
  for (int i = 0; i < 200 && g_MissionState == kMissionBattle; ++i) {
    if (end) end();
    VersusWorld::Frame();
  }
  return g_MissionState == kMissionResult;
}

bool OpenResultMenu(bool press) {
  if (!VersusWorld::FramesUntil([] { return g_MissionScene.MenuOpen || g_MissionScene.Timer >= 6980; }, 600))
    return false;
  if (press && !g_MissionScene.MenuOpen) VersusWorld::Tap(SDL_SCANCODE_Z);
  return VersusWorld::FramesUntil([] { return g_MissionScene.MenuOpen != 0; }, 5);
}

bool ChooseAndConfirm(uint32_t row) {
  // The state is kept before the menu works, so that leaving it, or leaving the scene, shows the
  // choice was carried out.
  const uint8_t state = g_MissionState;
  if (!VersusWorld::FramesUntil([] { return g_MissionScene.Timer > kSoloMenuOpenMs; }, 30)) return false;
  for (uint32_t i = 0; i < row; ++i) VersusWorld::Tap(SDL_SCANCODE_DOWN);
  VersusWorld::Tap(SDL_SCANCODE_Z);
  if (!VersusWorld::FramesUntil([] { return g_MissionScene.Timer > kSoloConfirmOpenMs; }, 60)) return false;
  VersusWorld::Tap(SDL_SCANCODE_Z);  // the box opens on yes
  return VersusWorld::FramesUntil([&] { return g_MissionState != state || g_SceneId != kSceneMission; }, 120);
}

}  // namespace missiontest
