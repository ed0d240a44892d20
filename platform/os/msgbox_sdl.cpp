// Message boxes through SDL, or standard error where there is no display.
#include <SDL2/SDL.h>

#include <atomic>
#include <string>

#include "platform/os/os.h"
#include "platform/os/window.h"

namespace plat {

// Held atomically so a test can install or clear the hook while another thread shows a box. A null
// hook sends every box to SDL.
static std::atomic<void (*)(const char*, const char*)> g_boxHook{nullptr};

void SetMessageBoxHook(void (*hook)(const char*, const char*)) { g_boxHook.store(hook); }

void ShowMessageBox(const char* textCp936, const char* captionCp936) {
  if (!textCp936) textCp936 = "";
  if (!captionCp936) captionCp936 = "";
  if (auto hook = g_boxHook.load()) {
    hook(textCp936, captionCp936);
    return;
  }
  std::string text = Cp936ToUtf8(textCp936);
  std::string caption = Cp936ToUtf8(captionCp936);
  SDL_Window* parent = static_cast<SDL_Window*>(GetNativeWindow());
  // SDL returns nonzero when it cannot show the box, for example with no display. The UTF-8 text
  // then goes to standard error.
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), parent) != 0)
    fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

}  // namespace plat
