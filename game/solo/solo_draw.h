// The screens of the mission and survival scenes: the mission list, the battle view with its
// counter, the mission result overlay, the survival select, battle and result screens, and the
// text and counter pieces both share. The scenes' draw callbacks (DrawMissionScene,
// DrawSurvivalScene) pick them by state; they only read the scenes' globals. The arithmetic is
// solo_layout's. Main thread.
#pragma once

#include <cstdint>

#include "engine/graphics.h"

class CChara;

// A text of the glyph cache at (x s, y s), glyph scale 1.5 s. A text not cached yet is cached
// (literally: texts from files are never a format) and shows from the next frame.
void DrawCachedText(float x, float y, float scale, uint32_t colour, const char* text);
// The label at (x s, y s) and the value at ((x + 230) s, y s), white at alpha.
void DrawLabelValue(float x, float y, float scale, uint8_t alpha, const char* label, const char* value);

// The counters at the bottom left of the window (unscaled).
void DrawDefeatedCounter(const RECT* screen, uint32_t value);
void DrawRemainingCounter(const RECT* screen, uint32_t value);
void DrawTimesCounter(const RECT* screen, uint32_t value);

// The mission scene's screens.
void DrawMissionSelect();
void DrawMissionBattle();
void DrawMissionResult(const RECT* screen, CChara* player);
// The ready and go banners (or the black cover while it fades) on a scene's values.
void DrawSoloIntroBanner(uint8_t fade, uint8_t subState, uint32_t timer);

// The survival scene's screens.
void DrawSurvivalSelect();
void DrawSurvivalBattle();
void DrawSurvivalResult();
