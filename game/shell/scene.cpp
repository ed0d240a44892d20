#include "game/shell/scene.h"

#include "engine/app.h"
#include "engine/task.h"
#include "game/settings/settings.h"
#include "engine/graphics.h"
#include "game/shell/exit_dialog.h"
#include "game/shell/title.h"
#include "game/solo/mission_scene.h"
#include "game/solo/story_scene.h"
#include "game/solo/survival_scene.h"
#include "game/versus/net_scene.h"
#include "game/versus/text_input.h"
#include "game/versus/versus_scene.h"

uint8_t g_SceneId = kSceneTitle;

namespace {

void StartVersusScene0() { InitVersusScene(0); }
void StartVersusScene1() { InitVersusScene(1); }
void StartMissionScene() { InitMissionScene(); }
void StartSurvivalScene() { InitSurvivalScene(); }

using SceneStart = void (*)();

// Indexed by SceneId.
const SceneStart kSceneStarts[kSceneCount] = {
    InitTitleScene,        // title
    StartVersusScene0,     // offline versus
    StartVersusScene1,     // offline versus, practice
    InitStoryScene,        // story
    InitNetVersusScene,    // network versus
    StartSurvivalScene,    // survival
    StartMissionScene,     // mission
};
static_assert(sizeof kSceneStarts / sizeof kSceneStarts[0] == kSceneCount, "one start per scene");

}  // namespace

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
