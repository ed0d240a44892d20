// SDL side of the main window and its message queue.
#include "platform/os/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/os/os.h"
#include "platform/os/window_internal.h"

namespace plat {

namespace {

struct QueuedMessage {
  Message msg;
  // What the input method held when a WM_IME_COMPOSITION was queued.
  std::string composition, attributes, result;
};

// Atomic because other threads post and send to the window.
std::atomic<SDL_Window*> g_window{nullptr};
bool g_videoUp = false;
// SDL's video and GL driver, once started, stay loaded until the process ends: stopping
// them would unload the display libraries, which gains nothing and leaves the leak checker
// of the test builds unable to name what those libraries keep.
bool g_sdlVideoStarted = false;
std::atomic<bool> g_destroyed{false};  // WM_DESTROY has been sent; the SDL window only waits to go
std::thread::id g_mainThread;
WindowProc g_proc = nullptr;

std::mutex g_queueLock;
std::deque<QueuedMessage> g_queue;

bool g_imeEnabled = true;
bool g_composing = false;
// The strings of the WM_IME_COMPOSITION last taken off the queue.
std::string g_curComposition, g_curAttributes, g_curResult;

WindowHandle LiveWindow() { return g_destroyed ? nullptr : g_window.load(); }

bool OnMainThread() { return std::this_thread::get_id() == g_mainThread; }

void Queue(QueuedMessage&& q) {
  std::lock_guard<std::mutex> lk(g_queueLock);
  g_queue.push_back(std::move(q));
}

void QueueToWindow(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (!LiveWindow()) return;
  Queue({{g_window, message, wParam, lParam}, {}, {}, {}});
}

uintptr_t VirtualKey(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return uintptr_t('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return uintptr_t(key);
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + uintptr_t(key - SDLK_F1);
  switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_DELETE: return VK_DELETE;
    default: return 0;
  }
}

void EndComposition() {
  if (!g_composing) return;
  g_composing = false;
  QueueToWindow(WM_IME_COMPOSITION, 0, 0);
  QueueToWindow(WM_IME_ENDCOMPOSITION, 0, 0);
}

void OnTextEditing(const SDL_TextEditingEvent& e) {
  if (!g_imeEnabled) return;
  std::string text = Utf8ToCp936(e.text);
  if (text.empty()) {
    EndComposition();
    return;
  }
  if (!g_composing) {
    g_composing = true;
    QueueToWindow(WM_IME_STARTCOMPOSITION, 0, 0);
  }
  // The selected segment comes in characters; attributes go per byte.
  std::string attributes;
  int ch = 0;
  for (size_t i = 0; i < text.size(); ++ch) {
    size_t width = (uint8_t(text[i]) >= 0x81 && i + 1 < text.size()) ? 2 : 1;
    bool selected = e.length > 0 && ch >= e.start && ch < e.start + e.length;
    attributes.append(width, char(selected ? ATTR_TARGET_CONVERTED : ATTR_INPUT));
    i += width;
  }
  if (!LiveWindow()) return;
  Queue({{g_window, WM_IME_COMPOSITION, 0, intptr_t(GCS_COMPSTR | GCS_COMPATTR)},
         text, attributes, {}});
}

void OnTextInput(const SDL_TextInputEvent& e) {
  std::string text = Utf8ToCp936(e.text);
  if (text.empty() || !LiveWindow()) return;
  if (g_composing) {
    // The input method committed its composition: the result string replaces characters.
    g_composing = false;
    Queue({{g_window, WM_IME_COMPOSITION, 0, intptr_t(GCS_RESULTSTR)}, {}, {}, text});
    QueueToWindow(WM_IME_ENDCOMPOSITION, 0, 0);
    return;
  }
  for (char c : text) QueueToWindow(WM_CHAR, uint8_t(c), 1);
}

bool IsOurWindow(Uint32 windowId) { return g_window && SDL_GetWindowID(g_window) == windowId; }

void TranslateEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT:
      if (!IsOurWindow(e.window.windowID)) break;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: QueueToWindow(WM_ACTIVATE, WA_ACTIVE, 0); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: QueueToWindow(WM_ACTIVATE, WA_INACTIVE, 0); break;
        case SDL_WINDOWEVENT_CLOSE: QueueToWindow(WM_CLOSE, 0, 0); break;
        default: break;
      }
      break;
    case SDL_QUIT:
      // Only a termination signal gets here (closing the window is WM_CLOSE above); it ends
      // the program the same orderly way.
      QueueToWindow(WM_CLOSE, 0, 0);
      break;
    case SDL_KEYDOWN: {
      uintptr_t vk = VirtualKey(e.key.keysym.sym);
      if (!vk) break;
      intptr_t lParam = 1 | (intptr_t(e.key.keysym.scancode & 0xFF) << 16) |
                        (e.key.repeat ? intptr_t(1) << 30 : 0);
      QueueToWindow(WM_KEYDOWN, vk, lParam);
      break;
    }
    case SDL_TEXTEDITING: OnTextEditing(e.edit); break;
    case SDL_TEXTINPUT: OnTextInput(e.text); break;
    default: break;
  }
}

}  // namespace

// ---- video and the window --------------------------------------------------------------

bool InitVideo() {
  if (g_videoUp) return true;
  if (!g_sdlVideoStarted) {
    // Closing the window is the game's own WM_CLOSE; SDL must not turn it into a quit too.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The game draws the composition itself.
    SDL_SetHint(SDL_HINT_IME_INTERNAL_EDITING, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      fprintf(stderr, "No display could be opened: %s\n", SDL_GetError());
      return false;
    }
    // SDL falls back to its windowless drivers when no display answers; unless one was asked
    // for by name (headless tests do), a player would get a program running with nothing
    // shown.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!asked) asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (!asked || !*asked) &&
        (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0)) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      fprintf(stderr, "No display could be opened: check that the program runs on a desktop.\n");
      return false;
    }
    SDL_GL_LoadLibrary(nullptr);  // failure shows later, when a GL surface is asked for
    g_sdlVideoStarted = true;
  }
  g_videoUp = true;
  return true;
}

void ShutdownVideo() {
  DestroyMainWindow();
  g_videoUp = false;
  std::lock_guard<std::mutex> lk(g_queueLock);
  g_queue.clear();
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
  if (!g_window) {
    fprintf(stderr, "The main window could not be created: %s\n", SDL_GetError());
    return false;
  }
  g_destroyed = false;
  g_composing = false;
  g_imeEnabled = true;
  g_mainThread = std::this_thread::get_id();
  SDL_StartTextInput();
  detail::WatchNativeWindow(g_window);
  return true;
}

void DestroyMainWindow() {
  if (g_window) SDL_DestroyWindow(g_window);
  g_window = nullptr;
  g_destroyed = false;
}

void* GetNativeWindow() { return g_window; }

WindowHandle GetMainWindow() { return LiveWindow(); }

bool SetMainWindowMode(bool fullScreen, int clientWidth, int clientHeight) {
  if (!LiveWindow() || clientWidth <= 0 || clientHeight <= 0) return false;
  if (fullScreen) {
    SDL_DisplayMode want{}, got{};
    want.w = clientWidth;
    want.h = clientHeight;
    int display = SDL_GetWindowDisplayIndex(g_window);
    if (display < 0) display = 0;
    if (SDL_GetClosestDisplayMode(display, &want, &got))
      SDL_SetWindowDisplayMode(g_window, &got);
    SDL_SetWindowSize(g_window, clientWidth, clientHeight);
    if (SDL_SetWindowFullscreen(g_window, SDL_WINDOW_FULLSCREEN) != 0) return false;
  } else {
    if (SDL_SetWindowFullscreen(g_window, 0) != 0) return false;
    SDL_SetWindowSize(g_window, clientWidth, clientHeight);
    SDL_SetWindowPosition(g_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  SDL_ShowWindow(g_window);
  return true;
}

bool IsMainWindowFullScreen() {
  return LiveWindow() && (SDL_GetWindowFlags(g_window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void GetMainWindowClientSize(int* width, int* height) {
  int w = 0, h = 0;
  if (LiveWindow()) SDL_GetWindowSize(g_window, &w, &h);
  if (width) *width = w;
  if (height) *height = h;
}

void ShowMouseCursor(bool show) {
  if (g_videoUp) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void EnableScreenSaver(bool enable) {
  if (!g_videoUp) return;
  if (enable) SDL_EnableScreenSaver(); else SDL_DisableScreenSaver();
}

void EnableIme(bool enable) {
  if (enable == g_imeEnabled) return;
  if (!enable) EndComposition();
  g_imeEnabled = enable;
  QueueToWindow(WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0);
}

// ---- messages --------------------------------------------------------------------------

void SetMainWindowProc(WindowProc proc) { g_proc = proc; }

bool PeekWindowMessage(Message* out) {
  if (g_videoUp) {
    detail::PollSingleInstanceRequests();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (detail::NativeWindowGone(&e)) continue;
      TranslateEvent(e);
    }
    if (LiveWindow() && detail::NativeWindowGone(nullptr)) {
      // Destroyed by another program: nothing to hide or ask any more, only to tell the game.
      SendWindowMessage(g_window, WM_DESTROY, 0, 0);
      g_destroyed = true;
    }
  }
  QueuedMessage q;
  {
    std::lock_guard<std::mutex> lk(g_queueLock);
    if (g_queue.empty()) return false;
    q = std::move(g_queue.front());
    g_queue.pop_front();
  }
  if (q.msg.message == WM_IME_COMPOSITION) {
    g_curComposition = std::move(q.composition);
    g_curAttributes = std::move(q.attributes);
    g_curResult = std::move(q.result);
  }
  *out = q.msg;
  return true;
}

intptr_t DispatchWindowMessage(const Message& msg) {
  if (!msg.window || msg.window != LiveWindow() || !g_proc) return 0;
  return g_proc(msg.window, msg.message, msg.wParam, msg.lParam);
}

intptr_t SendWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (!window || window != LiveWindow()) return 0;
  if (!OnMainThread()) {
    PostWindowMessage(window, message, wParam, lParam);
    return 0;
  }
  return g_proc ? g_proc(window, message, wParam, lParam) : 0;
}

bool PostWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (window && window != LiveWindow()) return false;
  Queue({{window, message, wParam, lParam}, {}, {}, {}});
  return true;
}

void PostQuitMessage(int exitCode) {
  Queue({{nullptr, WM_QUIT, uintptr_t(intptr_t(exitCode)), 0}, {}, {}, {}});
}

intptr_t DefaultWindowProc(WindowHandle window, uint32_t message, uintptr_t, intptr_t) {
  if (message == WM_CLOSE && window && window == LiveWindow()) {
    // Hidden, not destroyed: the graphics module still owns a context on it.
    SDL_HideWindow(g_window);
    SendWindowMessage(window, WM_DESTROY, 0, 0);
    g_destroyed = true;
  }
  return 0;
}

int GetImeCompositionString(uint32_t which, char* buffer, int size) {
  const std::string* s = which == GCS_COMPSTR     ? &g_curComposition
                         : which == GCS_COMPATTR  ? &g_curAttributes
                         : which == GCS_RESULTSTR ? &g_curResult
                                                  : nullptr;
  if (!s) return 0;
  if (buffer && size > 0) memcpy(buffer, s->data(), std::min<size_t>(size_t(size), s->size()));
  return int(s->size());
}

namespace detail {

void BringMainWindowForward() {
  if (!LiveWindow()) return;
  SDL_ShowWindow(g_window);
  SDL_RestoreWindow(g_window);
  SDL_RaiseWindow(g_window);
}

}  // namespace detail

}  // namespace plat
