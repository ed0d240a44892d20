// The text box as the window procedure feeds it: typed characters, the arrow, Backspace,
// Delete and Enter keys, and committed input-method text (code page 936 bytes).
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "game/settings/settings.h"
#include "game/shell/frameloop.h"
#include "game/shell/scene.h"
#include "game/versus/text_input.h"
#include "platform/os/window.h"
#include "support/core_scratch.h"

namespace {

// How a Step reaches the box: as WM_CHAR messages, as an input-method commit, or as one
// WM_KEYDOWN.
enum Kind { kType, kIme, kKey };
struct Step {
  Kind kind;
  std::string arg;  // kType: ASCII characters; kIme: UTF-8 text committed by the input method
  // The virtual key; only kKey steps use it.
  uintptr_t vk;
};
Step Type(const std::string& s) { return {kType, s, 0}; }
Step Ime(const char* utf8) { return {kIme, utf8, 0}; }
Step Key(uintptr_t vk) { return {kKey, "", vk}; }

class TextInputTest : public ::testing::Test {
 protected:
  // One hidden window on the offscreen driver serves the whole suite, with the game's MainWndProc
  // as its procedure so pumped SDL events reach the text box.
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(plat::CreateMainWindow("text box test", 64, 48, true));
    plat::SetMainWindowProc(MainWndProc);
  }
  static void TearDownTestSuite() { plat::DestroyMainWindow(); }

  // Each start is an empty box in the network versus scene with text input on and an empty player
  // name. Those are the two gates that OutsideTheNetworkSceneTypingChangesNothing closes one at a
  // time.
  void SetUp() override {
    ASSERT_TRUE(g_TextInput.Init(kTextInputCapacity));
    g_SceneId = kSceneNetVersus;
    GetGameState()->TextInputFlag = 1;
    memset(GetGameState()->PlayerName, 0, sizeof GetGameState()->PlayerName);
    // Drains messages left queued from window creation or an earlier case, so they cannot reach
    // the fresh box.
    Pump();
  }
  void TearDown() override {
    g_TextInput.Release();
    g_SceneId = kSceneTitle;
    GetGameState()->TextInputFlag = 0;
  }

  // Hands each queued window message to the window procedure until the queue is empty.
  static void Pump() {
    plat::Message m;
    while (plat::PeekWindowMessage(&m)) plat::DispatchWindowMessage(m);
  }

  // The input method composes the text, then commits it.
  static void CommitIme(const std::string& utf8) {
    plat::EnableIme(true);
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    e.edit.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(plat::GetNativeWindow()));
    // Copying one byte less than the field leaves its final byte as the zero from `{}`, so the
    // text always ends in a terminator.
    strncpy(e.edit.text, utf8.c_str(), sizeof e.edit.text - 1);
    SDL_PushEvent(&e);
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    t.text.windowID = e.edit.windowID;
    strncpy(t.text.text, utf8.c_str(), sizeof t.text.text - 1);
    SDL_PushEvent(&t);
    Pump();
    // The pump after switching the input method off delivers whatever that switch queued, before
    // the next step runs.
    plat::EnableIme(false);
    Pump();
  }

  static void Run(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      switch (s.kind) {
        case kType:
          // Each byte goes through uint8_t, so bytes from 0x80 up arrive as values 128–255 and not
          // as negative numbers.
          for (char c : s.arg) MainWndProc(plat::GetMainWindow(), plat::WM_CHAR, uint8_t(c), 1);
          break;
        case kIme:
          CommitIme(s.arg);
          break;
        case kKey:
          MainWndProc(plat::GetMainWindow(), plat::WM_KEYDOWN, s.vk, 1);
          break;
      }
    }
  }
};

// Cursors count code page 936 bytes. For example, "a中文b" is 1+2+2+1 = 6 bytes: a LEFT from 6 steps
// over "b" to 5, and a second steps over "文" to 3. The box holds at most 75 bytes: after 74 x's,
// "y" makes 75 and "z" is refused, and "中" would make 76, so it is dropped entirely.
TEST_F(TextInputTest, EditsStepOverWholeCharacters) {
  using namespace plat;
  const std::string x74(74, 'x'), x75(75, 'x');
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string text;  // code page 936
    int cursor;        // bytes
  } cases[] = {
      {"type, left, type", {Type("ab"), Key(VK_LEFT), Type("c")}, "acb", 2},
      {"left over two-byte characters", {Ime(u8"a中文b"), Key(VK_LEFT), Key(VK_LEFT)}, "a中文b", 3},
      {"left to the start", {Ime(u8"中文"), Key(VK_LEFT), Key(VK_LEFT), Key(VK_LEFT)}, "中文", 0},
      {"right over a two-byte character",
       {Ime(u8"中文"), Key(VK_LEFT), Key(VK_LEFT), Key(VK_RIGHT)}, "中文", 2},
      {"right from the last character goes to the end", {Ime(u8"a中"), Key(VK_LEFT), Key(VK_RIGHT)}, "a中", 3},
      {"right at the end stays", {Type("ab"), Key(VK_RIGHT)}, "ab", 2},
      {"backspace removes a two-byte character", {Ime(u8"a中"), Key(VK_BACK)}, "a", 1},
      {"backspace between two-byte characters", {Ime(u8"中文"), Key(VK_LEFT), Key(VK_BACK)}, "文", 0},
      {"delete removes a two-byte character",
       {Ime(u8"中a"), Key(VK_LEFT), Key(VK_LEFT), Key(VK_DELETE)}, "a", 0},
      {"delete at the end changes nothing", {Type("ab"), Key(VK_DELETE)}, "ab", 2},
      {"backspace at the start does nothing", {Type("ab"), Key(VK_LEFT), Key(VK_LEFT), Key(VK_BACK)}, "ab", 0},
      {"percent is not typed", {Type("a%b")}, "ab", 2},
      {"control and high bytes are not typed", {Type("a\x01\xB0" "b")}, "ab", 2},
      {"input method text at the cursor", {Type("ab"), Key(VK_LEFT), Ime(u8"中")}, "a中b", 3},
      {"75 bytes: typing refused", {Type(x75), Type("y")}, x75, 75},
      {"74 bytes: one more fits", {Type(x74), Type("yz")}, x74 + "y", 75},
      {"74 bytes: a two-byte result is dropped whole", {Type(x74), Ime(u8"中")}, x74, 74},
  };
  // Each case calls SetUp and TearDown itself, so it starts from an empty box whatever the
  // previous case typed.
  for (const Case& c : cases) {
    SetUp();
    Run(c.steps);
    EXPECT_EQ(std::string(g_TextInput.GetText()), c.text) << c.name;
    EXPECT_EQ(g_TextInput.GetCursor(), c.cursor) << c.name;
    // The text split at the cursor must always join back into the whole text, with the left part
    // exactly as long as the cursor.
    EXPECT_EQ(std::string(g_TextInput.GetLeft()) + g_TextInput.GetRight(), g_TextInput.GetText()) << c.name;
    EXPECT_EQ(strlen(g_TextInput.GetLeft()), size_t(g_TextInput.GetCursor())) << c.name;
    TearDown();
  }
}

TEST_F(TextInputTest, TakeTextEmptiesTheBox) {
  Run({Ime(u8"a中")});
  char out[kTextInputCapacity];
  // Filled with 'z' so that text without a terminator would show up in the comparison.
  memset(out, 'z', sizeof out);
  g_TextInput.TakeText(out, sizeof out);
  EXPECT_STREQ(out, "a中");
  EXPECT_STREQ(g_TextInput.GetText(), "");
  EXPECT_EQ(g_TextInput.GetCursor(), 0);
  // Taking from a box already emptied writes an empty string.
  g_TextInput.TakeText(out, sizeof out);
  EXPECT_STREQ(out, "");
}

// A box cleared before Init holds 260 bytes; the caller's 76 bytes still end in a zero.
TEST_F(TextInputTest, TakeTextStopsAtTheDestinationsSize) {
  CTextInput box;
  box.Clear();
  for (int i = 0; i < 74; ++i) box.TypeChar('x');
  std::string full(74, 'x');
  char out[kTextInputCapacity];
  memset(out, 'z', sizeof out);
  // The 100 y's show how much the box itself accepts, so only the destination's size limits the
  // copy: 74 x's and one y fill 75 bytes, and the 76th holds the zero.
  for (int i = 0; i < 100; ++i) box.TypeChar('y');
  box.TakeText(out, sizeof out);
  EXPECT_EQ(std::string(out), full + "y");
  EXPECT_STREQ(box.GetText(), "");
  box.Release();
}

TEST_F(TextInputTest, OutsideTheNetworkSceneTypingChangesNothing) {
  // Scene gate: typing and input-method text change nothing outside the network versus scene.
  g_SceneId = kSceneTitle;
  Run({Type("ab"), Ime(u8"中")});
  EXPECT_STREQ(g_TextInput.GetText(), "");
  g_SceneId = kSceneNetVersus;
  // Flag gate: in the right scene, a zero TextInputFlag also stops typing.
  GetGameState()->TextInputFlag = 0;
  Run({Type("ab")});
  EXPECT_STREQ(g_TextInput.GetText(), "");
}

TEST_F(TextInputTest, EnterOnTheEntryScreenStoresAtMost16BytesOfNameAndSaves) {
  vorn_test::ScratchFolder scratch;
  ASSERT_TRUE(scratch.ok());
  SetDefaultSettings();
  // The settings file is written under Data, so the folder must exist inside the scratch folder.
  std::filesystem::create_directories("Data");
  struct Case {
    const char* typed;  // UTF-8
    const char* name;   // code page 936
  } cases[] = {
      {u8"abcdefghijklmnopqrst", "abcdefghijklmnop"},
      // 17 bytes: the last character does not fit whole and is left out.
      {u8"a中中中中中中中中", "a中中中中中中中"},
  };
  for (const Case& c : cases) {
    // In the second case, "a" plus seven "中" is 1 + 14 = 15 bytes; an eighth would reach 17, past
    // the 16-byte limit.
    SetUp();
    Run({Ime(c.typed), Key(plat::VK_RETURN)});
    EXPECT_STREQ(GetGameState()->PlayerName, c.name);
    // Byte 16 is the name's terminator, so it holds at most 16 bytes.
    EXPECT_EQ(GetGameState()->PlayerName[16], 0);
    EXPECT_STREQ(g_TextInput.GetText(), "");
    // Saved: the name's 17 bytes follow the version and the 84-byte settings block.
    const std::string file = vorn_test::ScratchFolder::Read("Data/GameConfig.dat");
    // 2 version bytes plus the 84-byte block put the name at offset 86, and it needs 17 bytes
    // including its terminator: 103 in all.
    ASSERT_GE(file.size(), 2u + 84u + 17u) << c.typed;
    EXPECT_EQ(std::string(file.data() + 86), std::string(c.name)) << c.typed;
    // Removed so the next case, and the empty-box check below, start with no settings file.
    std::filesystem::remove("Data/GameConfig.dat");
    TearDown();
  }
  // An empty box leaves the name as it was and saves nothing.
  SetUp();
  // Set after SetUp, which zeroes the name.
  strcpy(GetGameState()->PlayerName, "keep");
  Run({Key(plat::VK_RETURN)});
  EXPECT_STREQ(GetGameState()->PlayerName, "keep");
  EXPECT_FALSE(std::filesystem::exists("Data/GameConfig.dat"));
}

}  // namespace
