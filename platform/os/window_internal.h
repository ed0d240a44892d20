// Links between the window and single-instance parts of platform/os; not for other modules.
#pragma once

struct SDL_Window;
union SDL_Event;

namespace plat {
namespace detail {

// Answers later copies' requests (window side): show, restore and raise the main window.
void BringMainWindowForward();
// Accepts and answers pending requests of later copies; cheap when there are none.
void PollSingleInstanceRequests();

// Starts watching the native window for its destruction by another program. X errors about
// it are swallowed from then on, also after the game's own DestroyMainWindow.
void WatchNativeWindow(SDL_Window* window);
// True once the native window is gone; `e`, when given, is an event to look at first.
bool NativeWindowGone(const SDL_Event* e);

}  // namespace detail
}  // namespace plat
