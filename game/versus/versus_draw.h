// The screens of the offline versus scene: the select and rules screens of state 0, and from
// the intro on the battle view of each human player (split for two) with its HUD, the intro
// and result banners, the pause and result menu panels and the black overlay fades. The
// scene's task draw callback, DrawVersusScene, is declared with the scene (versus_scene.h).
// All of it only reads the scene's globals; the arithmetic is versus_layout's. Main thread.
#pragma once

#include <cstdint>

#include "engine/graphics.h"

class CChara;

// State 0.
void DrawVersusSelectScreen();
void DrawVersusSlots();
void DrawVersusRules();

// States 2-4: every viewport's 3D scene, HUD and result banner, then the stock row.
void DrawVersusBattleView();
// The black overlay while it fades, else the ready and go banners (sub-states 4 and 5).
// Shared with the single-player scenes.
void DrawBattleIntroBanner();
// The same over another scene's values: its black fade, intro sub-state and timer (ms).
void DrawBattleIntroBanner(uint8_t fade, uint8_t subState, uint32_t timer);
// The win, lose or draw banner of one viewport, after 4000 ms of the result state with the
// menu closed. Shared with the single-player scenes.
void DrawBattleResultBanner(const RECT* viewport, CChara* viewer);
// The same over another scene's values: shown while that scene is in its result state with
// the menu closed; its result timer (ms) and winning team (4: none).
void DrawBattleResultBanner(const RECT* viewport, CChara* viewer, bool shown, uint32_t timer, uint8_t winner);
// The pause or result menu while it is open; only the black fill while an outcome fades in.
void DrawVersusMenu();
// The yes/no or computer-level panel under the menu.
void DrawVersusConfirm(const RECT* screen);
