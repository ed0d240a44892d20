// The story scene's screens: the turning background of the select, prologue and ending
// screens, the select screen, the prologue, the intro card, the battle view with its HUD and
// banners, the pause and continue menus, and the ending. DrawStoryScene (story_scene.h)
// picks them by state; they only read g_StoryScene and g_StoryData, except the background
// and the select screen, which take what they show so that the survival scene draws its own
// select screen with them. The arithmetic is story_layout's. Main thread.
#pragma once

#include <cstdint>

#include "engine/graphics.h"
#include "game/solo/story_layout.h"

// The select frame sheet (texture 8) over the whole screen at the fade alpha, and the two
// rings (textures 17 and 18) at the backdrop discs' places, at 160/255 of it.
void DrawStoryBackground(uint8_t fadeAlpha);
// The select screen at `view` for a list of `count` character ids with the cursor on entry
// `cursor`: each entry's icon and name plate are those of its character's portrait; the
// picture is whatever texture 9 holds. view.narrowZoom is ignored: the zoomed picture is
// narrower for character 7. Nothing without entries.
void DrawStorySelect(const story_layout::SelectView& view, const uint8_t* ids, int count, int cursor);

// The story scene's own screens, from its globals.
void DrawStoryPrologue();
void DrawStoryIntroCard();
// States 4 to 8: the 3D view, the frame copy, the snapshots, the HUD, the end banner and the
// stock row.
void DrawStoryBattleView();
void DrawStoryIntroBanner();
void DrawStoryEndBanner(const RECT* screen);
void DrawStoryMenu();
void DrawStoryConfirm(const RECT* screen);
void DrawStoryEnding();

// The unlock notice the ending shows after clearing story `story` with the progress flags as
// they were before; empty when it shows none.
const char* StoryUnlockNotice(uint32_t progressFlags, uint8_t story);
