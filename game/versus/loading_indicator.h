// The battle loaders' loading indicator: a second thread that keeps the screen alive while
// a battle loads its fighters and stage on the main thread. It draws the loading picture
// (texture slot 0) with its caption and up to three dots, at once and then every 1.8 s,
// until the loader asks it to stop. Every frame it draws is inside the loader lock.
//
// A loader does, in this order: DrawLoadingPicture; StartLoadingThread(LoadingScreenThread)
// (game/shell/loader.h); its loads, each inside the loader lock; then StopLoadingScreen, or
// EndLoadingScreen from inside the lock when a load failed. Texture slot 0 may be released
// only after either has returned.
#pragma once

#include <cstdint>

// Thread routine (no argument, never joined).
uint32_t LoadingScreenThread(void* unused);

// For a loader that holds the loader lock and has to give up: leaves the lock, asks the
// loading-screen thread (this one or the start-up's) to stop, and returns once it has ended.
// Returns at once when no such thread runs.
void EndLoadingScreen();

// The 2D layout scale: 0.625 for a 640-pixel-wide screen, 0.78125 for 800, else 1.
float LoadingScreenScale(int32_t screenWidth);
