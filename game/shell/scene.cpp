#include "game/shell/scene.h"

#include "engine/app.h"
#include "engine/task.h"
#include "game/settings/settings.h"
#include "engine/graphics.h"
#include "game/shell/exit_dialog.h"
#include "game/shell/title.h"
#include "game/solo/mission_scene.h"
#include "game/solo/story_scene.h"
#include "game/versus/net_scene.h"
#include "game/versus/text_input.h"
#include "game/versus/versus_scene.h"

uint8_t g_SceneId = kSceneTitle;

namespace {

// A mode whose scene is not built yet goes straight back to the title. It does so from its
// first update rather than from its start, so that the old title's destroy has run (at the
// start of that update pass) before the new title loads: otherwise the old title's destroy
// would free the new one's texture, music and stage.
int PlaceholderUpdate(TaskNode* node) {
  ChangeScene(kSceneTitle);
  node->state = kTaskRemove;
  return -1;
}

void PlaceholderDraw(TaskNode*) {}

void InitPlaceholderScene() { AddTask(5, PlaceholderUpdate, nullptr, PlaceholderDraw); }

void StartVersusScene0() { InitVersusScene(0); }
void StartVersusScene1() { InitVersusScene(1); }
void StartMissionScene() { InitMissionScene(); }

using SceneStart = void (*)();

// Indexed by SceneId.
const SceneStart kSceneStarts[kSceneCount] = {
    InitTitleScene,        // title
    StartVersusScene0,     // offline versus
    StartVersusScene1,     // offline versus, practice
    InitStoryScene,        // story
    InitNetVersusScene,    // network versus
    InitPlaceholderScene,  // survival
    StartMissionScene,     // mission
};
static_assert(sizeof kSceneStarts / sizeof kSceneStarts[0] == kSceneCount, "one start per scene");

}  // namespace

bool IsScenePlaceholder(uint8_t id) { return id < kSceneCount && kSceneStarts[id] == InitPlaceholderScene; }

void ChangeScene(uint8_t id) {
  if (id < kSceneCount) kSceneStarts[id]();
  g_SceneId = id;
  CloseExitDialog();
}

CTextInput* GetActiveTextInput() {
  if (g_SceneId == kSceneNetVersus && !IsExitDialogOpen() && GetGameState()->TextInputFlag) return &g_TextInput;
  return nullptr;
}

void EnableTextInput(int32_t flag) {
  g_App.EnableIme(flag);
  GetGameState()->TextInputFlag = flag;
  g_TextInput.Clear();
}
