// platform/os window: the game's one main window, backed by SDL2 with an OpenGL surface, and
// the message queue that feeds the game's window procedure.
//
// Does: create the window with a client area of the requested size and a code page 936
// title; switch it to full screen and back at a given size; hand the SDL window to the
// graphics module; turn the window's events into the messages the game's window procedure
// knows (numbers below) and queue them with posted messages for a non-blocking peek;
// send messages synchronously; keep one running copy per user, display and class name
// (a second copy asks the first to show, restore and raise its window).
// Does not: more than one window; WM_CHAR from key presses (characters come from the
// system's text input, in code page 936 bytes, one WM_CHAR per byte as a double-byte window
// receives them, so control keys such as Enter send only WM_KEYDOWN); a system composition
// window; icons. Full screen is a request to the window manager and the display; where
// neither can carry it out (a bare X server) the window keeps its size and place. Main thread only, except
// PostWindowMessage and SendWindowMessage from another thread (which posts instead, so a
// thread holding a lock the main thread waits for cannot deadlock on the window).
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

using InstanceHandle = void*;
// The main window (opaque above the platform layer); null when there is none.
using WindowHandle = void*;
using WindowProc = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam,
                                intptr_t lParam);

struct Message {
  WindowHandle window;  // null for thread messages such as WM_QUIT
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};

// Message numbers, with the values the game's data and code were written against.
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_ACTIVATE = 0x0006;  // wParam low byte: WA_INACTIVE or WA_ACTIVE
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;      // wParam: the exit code given to PostQuitMessage
constexpr uint32_t WM_KEYDOWN = 0x0100;   // wParam: VK_ code; lParam bit 30: key repeat
constexpr uint32_t WM_CHAR = 0x0102;      // wParam: one code page 936 byte
constexpr uint32_t WM_IME_STARTCOMPOSITION = 0x010D;
constexpr uint32_t WM_IME_ENDCOMPOSITION = 0x010E;
constexpr uint32_t WM_IME_COMPOSITION = 0x010F;  // lParam: GCS_ flags, 0 = cancelled
constexpr uint32_t WM_IME_NOTIFY = 0x0282;       // wParam: IMN_SETOPENSTATUS
constexpr uint32_t WM_USER = 0x0400;

constexpr uintptr_t WA_INACTIVE = 0;
constexpr uintptr_t WA_ACTIVE = 1;
constexpr uintptr_t IMN_SETOPENSTATUS = 0x0008;

constexpr uint32_t GCS_COMPSTR = 0x0008;
constexpr uint32_t GCS_COMPATTR = 0x0010;
constexpr uint32_t GCS_RESULTSTR = 0x0800;
// Composition attributes, one byte per byte of the composition string.
constexpr uint8_t ATTR_INPUT = 0;
constexpr uint8_t ATTR_TARGET_CONVERTED = 1;

// Virtual key codes of the keys that reach the window procedure; other keys send nothing.
constexpr uintptr_t VK_BACK = 0x08;
constexpr uintptr_t VK_TAB = 0x09;
constexpr uintptr_t VK_RETURN = 0x0D;
constexpr uintptr_t VK_ESCAPE = 0x1B;
constexpr uintptr_t VK_SPACE = 0x20;
constexpr uintptr_t VK_END = 0x23;
constexpr uintptr_t VK_HOME = 0x24;
constexpr uintptr_t VK_LEFT = 0x25;
constexpr uintptr_t VK_UP = 0x26;
constexpr uintptr_t VK_RIGHT = 0x27;
constexpr uintptr_t VK_DOWN = 0x28;
constexpr uintptr_t VK_DELETE = 0x2E;
// Letters 'A'..'Z' and digits '0'..'9' use their ASCII codes; F1..F12 are 0x70..0x7B.
constexpr uintptr_t VK_F1 = 0x70;

// ---- video and the window --------------------------------------------------------------

// Starts SDL's video subsystem; false when no display can be opened (the reason goes to
// standard error).
bool InitVideo();
// Destroys the window and empties the queue; afterwards the module is as before InitVideo
// (SDL itself stays started until the process ends).
void ShutdownVideo();

// Creates the main window (hidden until shown when `hidden`), with an OpenGL surface whose
// back buffer has 24 depth and 8 stencil bits. False when it cannot be created (the reason
// goes to standard error). The window starts active and receives text input.
bool CreateMainWindow(const char* titleCp936, int clientWidth, int clientHeight, bool hidden = false);
// Closes the window for good (the SDL window and its GL surface are gone afterwards).
void DestroyMainWindow();
// The SDL_Window of the main window, or null; only platform modules use it. It stays valid
// after WM_DESTROY (the window is only hidden then) until DestroyMainWindow, so the graphics
// module can release its context on it at shutdown.
void* GetNativeWindow();
// The main window as the game names it: null before CreateMainWindow and after WM_DESTROY.
WindowHandle GetMainWindow();

// Full screen at exactly clientWidth x clientHeight (the display switches to the closest mode
// it has), or windowed with that client area, centred on the screen. Shown in both cases.
// False when the system refuses the change.
bool SetMainWindowMode(bool fullScreen, int clientWidth, int clientHeight);
bool IsMainWindowFullScreen();
// The client area as it is now (full screen: the display mode's size).
void GetMainWindowClientSize(int* width, int* height);
void ShowMouseCursor(bool show);
void EnableScreenSaver(bool enable);
// Lets the input method compose text for the window (on) or hands every typed character to
// WM_CHAR directly (off). A change of state sends WM_IME_NOTIFY with IMN_SETOPENSTATUS.
void EnableIme(bool enable);

// ---- messages --------------------------------------------------------------------------

// The procedure that receives the main window's messages; null drops them.
void SetMainWindowProc(WindowProc proc);

// Takes the next message off the queue (after turning pending window events into
// messages); false when there is none.
bool PeekWindowMessage(Message* out);
// Calls the window procedure with a message taken by PeekWindowMessage; 0 for thread
// messages.
intptr_t DispatchWindowMessage(const Message& msg);
// Calls the window procedure at once on the main thread; from another thread it posts.
intptr_t SendWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Queues a message; false when the window is not the main window (null is a thread message).
bool PostWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Queues WM_QUIT with the exit code.
void PostQuitMessage(int exitCode);
// What the system does with a message the procedure does not handle: WM_CLOSE destroys the
// window (it is hidden and WM_DESTROY is sent); everything else returns 0.
intptr_t DefaultWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// The input method's current strings, as they stood when the WM_IME_COMPOSITION being
// handled was taken off the queue: GCS_COMPSTR and GCS_RESULTSTR give code page 936 bytes,
// GCS_COMPATTR one ATTR_ byte per byte of the composition. Copies at most `size` bytes
// (no terminator) and returns the full length; with a null buffer only the length.
int GetImeCompositionString(uint32_t which, char* buffer, int size);

// ---- single instance -------------------------------------------------------------------

// Claims the one running copy for this user, display and class name. True for the first
// copy, which keeps the claim until it exits and answers later copies in PeekWindowMessage
// by showing, restoring and raising its window. False for a later copy, after it has
// asked the first to do so.
bool ClaimSingleInstance(const char* classNameCp936);

}  // namespace plat
