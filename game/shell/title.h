// Scene 0, the title: the splash with the logo jingle and the opening movie, the menu ring
// in front of a random unlocked stage, and the options page (options.h). One task with
// three sub-scenes, each a small state machine over the globals below. Main thread only.
#pragma once

#include <cstdint>

#include "engine/graphics.h"

class CStage;
struct TaskNode;

enum TitleSubScene : uint8_t { kTitleSplash = 0, kTitleMenu = 1, kTitleOptions = 2, kTitleSubSceneCount = 3 };
enum TitleRotation : int32_t { kRingStill = 0, kRingForward = 1, kRingBackward = 2 };

// The title's globals; the options page runs on them too.
struct TitleGlobals {
  uint8_t subScene;
  uint8_t state;         // of the current sub-scene
  uint8_t cursor;        // menu item, or the options page's row
  uint8_t screenAlpha;   // the whole screen fades through black (white on the splash)
  uint8_t menuAlpha;
  uint32_t timer;        // ms, shared by the fades and the waits
  float cameraAngle;     // degrees
  CStage* stage;         // behind the menu; null until chosen
  int32_t splashShown;   // never reset: later visits skip the splash
  int32_t rotation;      // TitleRotation
  uint32_t rotationTimer;
};
extern TitleGlobals g_Title;

// The texture and sound slots the title fills and frees.
constexpr uint16_t kTitleTexture = 1;
// The options page's backdrop: a picture of its own, since the title sheet's region the page
// would otherwise stretch over the screen holds the logo, the menu items and the page's own
// labels.
constexpr uint16_t kOptionsBackdropTexture = 12;
constexpr const char* kOptionsBackdropEntry = "Texture\\Title\\Option_Back.dds";
constexpr uint16_t kTitleMusic = 1;
constexpr uint16_t kLogoJingle = 0;
constexpr uint16_t kOptionsMusic = 2;
constexpr uint16_t kFirstTitleVoice = 73;
constexpr int kTitleVoiceCount = 17;
// The menu waits this long before the demo movie (only with the opening-movie setting on).
constexpr uint32_t kDemoWaitMs = 97000;

// Resets the globals (the splash flag excepted), loads the title sheet and music, adds the
// title task. Started by ChangeScene(0).
void InitTitleScene();

// The task's three callbacks.
int TitleUpdate(TaskNode* node);
void TitleDraw(TaskNode* node);
int TitleDestroy(TaskNode* node);

// ---- the menu's arithmetic -------------------------------------------------------------

constexpr int kMenuActionOptions = -2;
constexpr int kMenuActionQuit = -1;
// The menu size in use: 8 or 6 items.
uint8_t TitleMenuSize();
// What item i of n does: the scene id it starts, or kMenuActionOptions / kMenuActionQuit.
int TitleMenuAction(uint8_t item, uint8_t n);
// Item i's picture on the title sheet, normal or under the cursor.
RECT TitleItemPicture(uint8_t item, uint8_t n, bool lit);
// The ring's turn in degrees for a running rotation and its timer; when it reaches the item
// angle the turn is over: the cursor moves on (wrapping) and the rotation stops. Returns the
// offset to draw with.
float AdvanceRing(int32_t* rotation, uint32_t rotationTimer, uint8_t* cursor, uint8_t n);
// Item i's angle on the ring for the cursor and the drawn offset.
float RingItemAngle(uint8_t item, uint8_t cursor, uint8_t n, int32_t rotation, float offset);

// ---- shared with the options page ----------------------------------------------------

// Fades the title music in and plays it: once with the opening-movie setting on (the demo
// follows), looping with it off.
void StartTitleMusic();
// The movie's newest frame copied into the glyph cache's texture, clipped to it, and drawn
// over the screen.
void DrawMovieFrame();
// The sub-scene handlers of the options page (options.cpp).
int UpdateOptionsPage();
void DrawOptionsPage();
