// The scene switch, the current scene, and the switch of text input.
#pragma once

#include <cstdint>

class CTextInput;

enum SceneId : uint8_t {
  kSceneTitle = 0,
  kSceneVersus0 = 1,
  kSceneVersus1 = 2,
  kSceneStory = 3,
  kSceneNetVersus = 4,
  kSceneSurvival = 5,
  kSceneMission = 6,
  kSceneCount = 7
};

extern uint8_t g_SceneId;

// Starts the scene of that id (an id of 7 or more starts none), then records the id and
// closes the exit dialog: during a scene's start, g_SceneId still holds the previous scene.
void ChangeScene(uint8_t id);

// The text box while the network scene is current, the exit dialog closed and text input
// on; otherwise null. Every keyboard path of the window procedure goes through it.
CTextInput* GetActiveTextInput();

// Input method on or off for the main window, the flag in GameState, and an empty text box.
void EnableTextInput(int32_t flag);

