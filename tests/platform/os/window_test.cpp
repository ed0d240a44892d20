/*
 * Tests how the main window turns SDL events into window messages named as in the Win32 API:
 * activation, key-down codes with the repeat bit, characters as code page 936 bytes, input-method
 * composition messages, close and destroy through the window procedure, quit with its exit code,
 * sending and posting, and the single-instance claim. It runs on SDL's offscreen video driver.
 * Each test creates the window, installs RecordingProc, drains the messages that creation queued
 * and clears the call log; TearDown turns the input method back on and shuts video down. Events
 * are pushed straight into SDL's queue and read back through PeekWindowMessage.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/os.h"
#include "platform/os/window.h"

namespace {

// One drained message. ime and attr are filled only for WM_IME_COMPOSITION, because those strings
// can only be read while that message is being handled.
struct Seen {
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
  std::string ime;  // the composition (or result) string read while handling the message
  std::string attr;
};
// Globals, because RecordingProc is a plain function and has no context pointer.
std::vector<Seen> g_seen;
std::vector<uint32_t> g_procCalls;

// Logs every message it is given. WM_USER + 5 is answered with 77 so the tests can tell that the
// procedure really ran; everything else goes to default handling, which for WM_CLOSE is what leads
// to WM_DESTROY.
intptr_t RecordingProc(plat::WindowHandle w, uint32_t msg, uintptr_t wp, intptr_t lp) {
  g_procCalls.push_back(msg);
  if (msg == plat::WM_USER + 5) return 77;
  return plat::DefaultWindowProc(w, msg, wp, lp);
}

// The first call, with a null buffer, returns the length in bytes and the second fills the string;
// the length counts no terminator, since "ni" compares equal as two bytes.
std::string ImeString(uint32_t which) {
  int n = plat::GetImeCompositionString(which, nullptr, 0);
  std::string s(size_t(n), '\0');
  plat::GetImeCompositionString(which, s.data(), n);
  return s;
}

class WindowTest : public ::testing::Test {
 protected:
  // The offscreen driver needs no display; it is set once, before any window is made.
  static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
  void SetUp() override {
    ASSERT_TRUE(plat::CreateMainWindow("窗口", 640, 480, true));
    plat::SetMainWindowProc(RecordingProc);
    // Removes the messages from window creation so that each test sees only the ones it causes.
    Drain();
    g_procCalls.clear();
  }
  void TearDown() override {
    plat::EnableIme(true);
    plat::ShutdownVideo();  // the next test starts video again
  }
  // Takes every queued message, noting the input method's strings as each is handled.
  static std::vector<Seen> Drain() {
    std::vector<Seen> out;
    plat::Message m;
    while (plat::PeekWindowMessage(&m)) {
      Seen s{m.message, m.wParam, m.lParam, {}, {}};
      if (m.message == plat::WM_IME_COMPOSITION) {
        // A result string is read when lParam carries GCS_RESULTSTR, otherwise the composition
        // string; the attributes are read in both cases.
        s.ime = ImeString((m.lParam & plat::GCS_RESULTSTR) ? plat::GCS_RESULTSTR : plat::GCS_COMPSTR);
        s.attr = ImeString(plat::GCS_COMPATTR);
      }
      out.push_back(s);
    }
    return out;
  }
  // SDL routes pushed events by window ID, so each helper stamps the ID of the window behind the
  // main window.
  static Uint32 WindowId() { return SDL_GetWindowID(static_cast<SDL_Window*>(plat::GetNativeWindow())); }
  static void PushWindowEvent(Uint8 what, Uint32 id = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    // An id of 0 means our own window; a test passes a different id to check that events for other
    // windows are dropped.
    e.window.windowID = id ? id : WindowId();
    e.window.event = what;
    SDL_PushEvent(&e);
  }
  static void PushKey(SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = WindowId();
    e.key.keysym.sym = key;
    e.key.repeat = repeat;
    SDL_PushEvent(&e);
  }
  // Events carry UTF-8 (u8 literals); what the game sees is code page 936.
  static void PushText(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = WindowId();
    // The struct was zeroed and at most size - 1 bytes are copied, so the text always ends in a
    // terminator; anything longer is cut off.
    strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    SDL_PushEvent(&e);
  }
  static void PushEditing(const char* utf8, int start, int length) {
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    e.edit.windowID = WindowId();
    strncpy(e.edit.text, utf8, sizeof e.edit.text - 1);
    e.edit.start = start;
    e.edit.length = length;
    SDL_PushEvent(&e);
  }
};

TEST_F(WindowTest, EventsBecomeTheMessagesTheGameKnows) {
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, WindowId() + 100);  // not ours: nothing
  PushKey(SDLK_BACKSPACE);
  PushKey(SDLK_LEFT);
  PushKey(SDLK_RIGHT, true);
  PushKey(SDLK_DELETE);
  PushKey(SDLK_RETURN);
  PushKey(SDLK_KP_ENTER);
  PushKey(SDLK_CAPSLOCK);  // no code of ours: nothing
  PushText("a%");
  PushText(u8"错");  // one WM_CHAR per code page 936 byte
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  // Expected in push order: the foreign focus event and Caps Lock give nothing, keypad Enter gives
  // VK_RETURN like Return, and each character gives one WM_CHAR per code page 936 byte.
  struct Want {
    uint32_t message;
    uintptr_t wParam;
  } want[] = {
      {plat::WM_ACTIVATE, plat::WA_INACTIVE}, {plat::WM_ACTIVATE, plat::WA_ACTIVE},
      {plat::WM_KEYDOWN, plat::VK_BACK},      {plat::WM_KEYDOWN, plat::VK_LEFT},
      {plat::WM_KEYDOWN, plat::VK_RIGHT},     {plat::WM_KEYDOWN, plat::VK_DELETE},
      {plat::WM_KEYDOWN, plat::VK_RETURN},    {plat::WM_KEYDOWN, plat::VK_RETURN},
      {plat::WM_CHAR, 'a'},                   {plat::WM_CHAR, '%'},
      {plat::WM_CHAR, 0xB4},                  {plat::WM_CHAR, 0xED},
      {plat::WM_CLOSE, 0},
  };
  std::vector<Seen> got = Drain();
  ASSERT_EQ(got.size(), std::size(want));
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].message, want[i].message) << i;
    EXPECT_EQ(got[i].wParam, want[i].wParam) << i;
  }
  // Index 4 is the Right key pushed with repeat set, which shows up as bit 30 of lParam; Left at
  // index 3 was not repeated.
  EXPECT_EQ(got[4].lParam & (1 << 30), 1 << 30);  // the repeated key
  EXPECT_EQ(got[3].lParam & (1 << 30), 0);
}

TEST_F(WindowTest, CompositionStringsTravelWithTheirMessages) {
  PushEditing("ni", 0, 0);
  // Start 1 and length 1 select the second character. It takes two code page 936 bytes, so the
  // attributes read 0,0 for the first character and 1,1 for the second.
  PushEditing(u8"你好", 1, 1);  // second character selected
  PushText(u8"你好");        // committed
  PushText("b");             // plain typing again
  PushEditing("x", 0, 0);
  PushEditing("", 0, 0);     // cancelled
  std::vector<Seen> got = Drain();
  using plat::GCS_COMPATTR;
  using plat::GCS_COMPSTR;
  // Traced: 0 start, 1 "ni", 2 the two characters, 3 the committed result, 4 end, 5 'b' as
  // WM_CHAR, 6 start, 7 "x", 8 the cancelling composition with lParam 0, and 9 end.
  ASSERT_EQ(got.size(), 10u);
  EXPECT_EQ(got[0].message, plat::WM_IME_STARTCOMPOSITION);
  EXPECT_EQ(got[1].message, plat::WM_IME_COMPOSITION);
  EXPECT_EQ(got[1].lParam, intptr_t(GCS_COMPSTR | GCS_COMPATTR));
  EXPECT_EQ(got[1].ime, "ni");
  EXPECT_EQ(got[1].attr, std::string(2, '\0'));
  EXPECT_EQ(got[2].ime, "你好");
  EXPECT_EQ(got[2].attr, std::string("\0\0\1\1", 4));
  EXPECT_EQ(got[3].lParam, intptr_t(plat::GCS_RESULTSTR));
  EXPECT_EQ(got[3].ime, "你好");
  EXPECT_EQ(got[4].message, plat::WM_IME_ENDCOMPOSITION);
  EXPECT_EQ(got[5].message, plat::WM_CHAR);
  EXPECT_EQ(got[5].wParam, uintptr_t('b'));
  EXPECT_EQ(got[6].message, plat::WM_IME_STARTCOMPOSITION);
  EXPECT_EQ(got[7].ime, "x");
  EXPECT_EQ(got[8].message, plat::WM_IME_COMPOSITION);
  EXPECT_EQ(got[8].lParam, 0);
  EXPECT_EQ(got[9].message, plat::WM_IME_ENDCOMPOSITION);
}

TEST_F(WindowTest, ImeOffSendsEveryCharacterAsWmChar) {
  // Turning the input method off queues one IMN_SETOPENSTATUS notification; after that, editing
  // events give nothing and committed text arrives as one WM_CHAR per byte.
  plat::EnableIme(false);
  PushEditing("ni", 0, 0);
  PushText(u8"你");
  std::vector<Seen> got = Drain();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].message, plat::WM_IME_NOTIFY);
  EXPECT_EQ(got[0].wParam, plat::IMN_SETOPENSTATUS);
  EXPECT_EQ(got[1].message, plat::WM_CHAR);
  EXPECT_EQ(got[1].wParam, 0xC4u);
  EXPECT_EQ(got[2].wParam, 0xE3u);
  plat::EnableIme(false);  // no change, no notification
  EXPECT_TRUE(Drain().empty());
}

TEST_F(WindowTest, CloseDestroysThroughTheProcedureAndQuitCarriesTheExitCode) {
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  plat::Message m;
  // WM_CLOSE is only taken from the queue here; the user message posted next waits behind it,
  // still aimed at the live window.
  ASSERT_TRUE(plat::PeekWindowMessage(&m));
  ASSERT_EQ(m.message, plat::WM_CLOSE);
  plat::WindowHandle w = plat::GetMainWindow();
  ASSERT_TRUE(plat::PostWindowMessage(w, plat::WM_USER + 1, 0, 0));
  // Dispatching WM_CLOSE calls the procedure, whose default handling sends WM_DESTROY back through
  // it before returning.
  plat::DispatchWindowMessage(m);
  // WM_DESTROY reached the procedure inside the default handling of WM_CLOSE.
  EXPECT_EQ(g_procCalls, (std::vector<uint32_t>{plat::WM_CLOSE, plat::WM_DESTROY}));
  EXPECT_EQ(plat::GetMainWindow(), nullptr);
  ASSERT_NE(plat::GetNativeWindow(), nullptr);  // kept for the graphics shutdown
  // The SDL window is hidden rather than destroyed, so the graphics code can still shut down
  // against it.
  EXPECT_TRUE(SDL_GetWindowFlags(static_cast<SDL_Window*>(plat::GetNativeWindow())) & SDL_WINDOW_HIDDEN);
  // Messages for the destroyed window go nowhere.
  EXPECT_FALSE(plat::PostWindowMessage(w, plat::WM_USER + 2, 0, 0));
  ASSERT_TRUE(plat::PeekWindowMessage(&m));
  // The message posted before the window was destroyed is still delivered, but dispatching it
  // returns 0 without calling the procedure, so the call count stays at 2.
  EXPECT_EQ(plat::DispatchWindowMessage(m), 0);
  EXPECT_EQ(g_procCalls.size(), 2u);

  plat::PostQuitMessage(-1);
  ASSERT_TRUE(plat::PeekWindowMessage(&m));
  EXPECT_EQ(m.message, plat::WM_QUIT);
  EXPECT_EQ(m.window, nullptr);
  // The exit code travels in wParam and reads back as signed -1.
  EXPECT_EQ(int(intptr_t(m.wParam)), -1);
}

TEST_F(WindowTest, SendIsSynchronousOnTheMainThreadAndPostedFromOthers) {
  plat::WindowHandle w = plat::GetMainWindow();
  // On the main thread, sending calls the procedure at once and returns its 77.
  EXPECT_EQ(plat::SendWindowMessage(w, plat::WM_USER + 5, 0, 0), 77);
  EXPECT_EQ(g_procCalls.size(), 1u);
  // From another thread, sending returns 0 at once and queues the message instead; the procedure
  // only runs when the main thread dispatches it.
  std::thread([w] { EXPECT_EQ(plat::SendWindowMessage(w, plat::WM_USER + 5, 0, 0), 0); }).join();
  EXPECT_EQ(g_procCalls.size(), 1u);
  plat::Message m;
  ASSERT_TRUE(plat::PeekWindowMessage(&m));
  EXPECT_EQ(m.message, plat::WM_USER + 5);
  EXPECT_EQ(plat::DispatchWindowMessage(m), 77);
}

TEST_F(WindowTest, ASecondClaimBringsTheFirstWindowForward) {
  // The process id keeps the name apart from other runs on the machine.
  std::string name = "单一 " + std::to_string(getpid());
  SDL_Window* sdl = static_cast<SDL_Window*>(plat::GetNativeWindow());
  ASSERT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_HIDDEN);
  // The second claim of the same name fails and asks the first holder to show its window, which
  // happens once that holder drains its messages.
  ASSERT_TRUE(plat::ClaimSingleInstance(name.c_str()));
  EXPECT_FALSE(plat::ClaimSingleInstance(name.c_str()));
  Drain();  // the first copy answers while it pumps its messages
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);

  // A copy on another display is a copy of its own.
  const char* old = getenv("DISPLAY");
  std::string saved = old ? old : "";
  // Claims are kept apart per display, so the same name succeeds on a different DISPLAY; the old
  // value is put back afterwards.
  setenv("DISPLAY", ":4711", 1);
  EXPECT_TRUE(plat::ClaimSingleInstance(name.c_str()));
  if (old) setenv("DISPLAY", saved.c_str(), 1); else unsetenv("DISPLAY");
}

}  // namespace
