// SDL side of the main window.
#include "platform/os/window.h"

#include <SDL2/SDL.h>

#include <string>

#include "platform/os/os.h"

namespace plat {

static SDL_Window* g_window = nullptr;
static bool g_videoUp = false;

bool InitVideo() {
  if (g_videoUp) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  g_videoUp = true;
  return true;
}

void ShutdownVideo() {
  DestroyMainWindow();
  if (g_videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  g_videoUp = false;
}

bool CreateMainWindow(const char* titleCp936, int clientWidth, int clientHeight, bool hidden) {
  if (g_window) return true;
  if (!InitVideo()) return false;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  std::string title = Cp936ToUtf8(titleCp936 ? titleCp936 : "");
  Uint32 flags = SDL_WINDOW_OPENGL | (hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
  g_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              clientWidth, clientHeight, flags);
  return g_window != nullptr;
}

void DestroyMainWindow() {
  if (g_window) SDL_DestroyWindow(g_window);
  g_window = nullptr;
}

void* GetNativeWindow() { return g_window; }

}  // namespace plat
