// platform/os window: the game's one main window, backed by SDL2 with an OpenGL surface.
//
// Does: create the window with a client area of the requested size and a code page 936
// title; hand the SDL window to the graphics module.
// Does not: more than one window. Main thread only.
#pragma once

#include <cstdint>

namespace plat {

// Starts SDL's video subsystem; false when no display can be opened.
bool InitVideo();
void ShutdownVideo();

// Creates the main window (hidden until shown when `hidden`), with an OpenGL surface whose
// back buffer has 24 depth and 8 stencil bits. False when it cannot be created.
bool CreateMainWindow(const char* titleCp936, int clientWidth, int clientHeight, bool hidden = false);
void DestroyMainWindow();
// The SDL_Window of the main window, or null; only platform modules use it.
void* GetNativeWindow();

}  // namespace plat
