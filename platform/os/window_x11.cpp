// X11 side of the main window: notices when another program destroys the window under us
// (a task killer, a test driver) and keeps the X errors that follow from ending the process,
// so the game can end the way it does when its window closes.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>

#include "platform/os/window_internal.h"

namespace plat {
namespace detail {

namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);

std::atomic<unsigned long> g_xid{0};
std::atomic<bool> g_gone{false};
ErrorHandler g_previous = nullptr;
bool g_handlerInstalled = false;

int OnXError(Display* display, XErrorEvent* error) {
  unsigned long xid = g_xid.load();
  if (xid && error->resourceid == xid) {
    // Every request on a window that no longer exists fails this way.
    g_gone = true;
    return 0;
  }
  return g_previous ? g_previous(display, error) : 0;
}

}  // namespace

void WatchNativeWindow(SDL_Window* window) {
  g_gone = false;
  g_xid = 0;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  g_xid = static_cast<unsigned long>(info.info.x11.window);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  if (g_handlerInstalled) return;
  // Xlib is already loaded with SDL; taken by name so that the platform library does not
  // need to link it itself.
  void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!lib) return;
  auto setHandler = reinterpret_cast<ErrorHandler (*)(ErrorHandler)>(dlsym(lib, "XSetErrorHandler"));
  if (setHandler) {
    g_previous = setHandler(OnXError);
    g_handlerInstalled = true;
  }
  dlclose(lib);
}

bool NativeWindowGone(const SDL_Event* e) {
  unsigned long xid = g_xid.load();
  if (e && e->type == SDL_SYSWMEVENT && xid && e->syswm.msg &&
      e->syswm.msg->subsystem == SDL_SYSWM_X11) {
    const XEvent& x = e->syswm.msg->msg.x11.event;
    if (x.type == DestroyNotify && x.xdestroywindow.window == xid) g_gone = true;
  }
  return g_gone;
}

}  // namespace detail
}  // namespace plat
