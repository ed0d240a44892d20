// platform/ui on a private X server: what edits take and give back in code page 936,
// commands that come from the user only, list boxes, modal dialogs and timers.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/ui.h"
#include "support/xvfb_session.h"

namespace {

namespace ui = plat::ui;
using ui::ControlKind;

// One X server serves the whole suite; it is held in a function-local static so that
// SetUpTestSuite can start it and TearDownTestSuite can end it.
std::unique_ptr<XvfbSession>& Display() {
  static std::unique_ptr<XvfbSession> x;
  return x;
}

// Filled by Record, the command handler that SetUp installs on the main window.
std::vector<int>& Commands() {
  static std::vector<int> ids;
  return ids;
}
void Record(ui::Form*, int id, void*) { Commands().push_back(id); }

// By what the tests show, the last number in an edit's row is its limit in code page 936 bytes;
// radio 3 starts a new group and radio 4 joins it.
const ui::ControlSpec kControls[] = {
    {ControlKind::kEdit, 1, "", 10, 10, 200, 28, 0, 4},
    {ControlKind::kEdit, 2, "", 10, 44, 200, 28},
    {ControlKind::kRadio, 3, "一", 10, 80, 60, 22, ui::kNewGroup},
    {ControlKind::kRadio, 4, "二", 80, 80, 60, 22},
    {ControlKind::kCheck, 5, "查", 150, 80, 60, 22},
    {ControlKind::kButton, 6, "按", 10, 110, 80, 28},
    {ControlKind::kListBox, 7, "", 10, 150, 200, 100},
    {ControlKind::kTrackBar, 8, "", 10, 260, 200, 30},
};

class Ui : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Display() = std::make_unique<XvfbSession>();
    ASSERT_TRUE(Display()->Start());
    setenv("DISPLAY", Display()->display().c_str(), 1);
    ASSERT_TRUE(ui::Init());
  }
  static void TearDownTestSuite() { Display().reset(); }
  void SetUp() override {
    window_ = ui::CreateMainWindow("测试", 240, 300);
    ASSERT_NE(window_, nullptr);
    form_ = ui::AddPage(window_, "页", kControls, std::size(kControls));
    ASSERT_NE(form_, nullptr);
    ui::SetCommandHandler(window_, Record, nullptr);
    ui::ShowWindow(window_);
    // Lets the window appear, then clears any commands that showing it caused.
    ui::RunEventsForTests(100);
    Commands().clear();
  }
  void TearDown() override {
    ui::ReleaseWindow(window_);
    // Runs pending events once so the release takes effect before the next test.
    ui::RunEventsForTests(0);
  }
  ui::Window* window_ = nullptr;
  ui::Form* form_ = nullptr;
};

TEST_F(Ui, EditsCountTheirLimitInCodePage936BytesAndGiveBackUntouchedTextAsGiven) {
  struct Row {
    const char* typed;  // UTF-8
    const char* kept;   // code page 936
  };
  // Limit 4: "ab" plus one double-byte character fill it exactly, "a" plus one leaves 3 bytes and
  // a second would need 5, and the character with no code page 936 form is dropped while the "b"
  // after it is kept.
  const Row rows[] = {
      {u8"ab文字", "ab文"},
      {u8"a文字", "a文"},  // the second double-byte character would need a fifth byte
      {u8"abcdef", "abcd"},
      {u8"a\U0001F600b", "ab"},  // no code page 936 form: not taken
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kept);
    ASSERT_TRUE(ui::TypeForTests(form_, 1, row.typed));
    EXPECT_EQ(ui::GetText(form_, 1), row.kept);
  }
  // Set from code: the bytes come back as they went in, even ones that show as '?'.
  const std::string odd = "x\xFF\x81y\xCE";
  // Text set from code keeps its raw bytes, even invalid ones; typing afterwards leaves only the
  // typed character.
  ui::SetText(form_, 2, odd);
  EXPECT_EQ(ui::GetText(form_, 2), odd);
  ASSERT_TRUE(ui::TypeForTests(form_, 2, u8"新"));
  EXPECT_EQ(ui::GetText(form_, 2), "新");
  // Neither setting text nor typing gives a command.
  EXPECT_TRUE(Commands().empty());
}

TEST_F(Ui, OnlyTheUsersActionsBecomeCommands) {
  // Checking from code gives no command; turning on 4 turns off 3, its partner in the group.
  ui::SetChecked(form_, 4, true);
  ui::SetChecked(form_, 5, true);
  EXPECT_TRUE(Commands().empty());
  EXPECT_TRUE(ui::IsChecked(form_, 4));
  EXPECT_FALSE(ui::IsChecked(form_, 3));
  ASSERT_TRUE(ui::ClickForTests(form_, 3));  // the radio turned on, not the one turned off
  // Clicking the check box that was on turns it off, and it still reports its id.
  ASSERT_TRUE(ui::ClickForTests(form_, 5));
  ASSERT_TRUE(ui::ClickForTests(form_, 6));
  EXPECT_EQ(Commands(), (std::vector<int>{3, 5, 6}));
  EXPECT_FALSE(ui::IsChecked(form_, 5));

  ui::SetEnabled(form_, 6, false);
  EXPECT_FALSE(ui::ClickForTests(form_, 6));
  ui::SetEnabled(form_, 6, true);
  // Disabling the window refuses clicks and makes even untouched controls report disabled, until
  // the window is enabled again.
  ui::SetWindowEnabled(window_, false);
  EXPECT_FALSE(ui::ClickForTests(form_, 3));
  EXPECT_FALSE(ui::IsEnabled(form_, 1));
  ui::SetWindowEnabled(window_, true);
  EXPECT_TRUE(ui::IsEnabled(form_, 1));
}

TEST_F(Ui, ListBoxesAndTrackBars) {
  for (const char* t : {"一", "二", "三"}) ui::ListAdd(form_, 7, t);
  EXPECT_EQ(ui::ListGetCount(form_, 7), 3);
  // -1 means no row is selected.
  EXPECT_EQ(ui::ListGetSelection(form_, 7), -1);
  ASSERT_TRUE(ui::SelectRowForTests(form_, 7, 1));
  EXPECT_EQ(ui::ListGetSelection(form_, 7), 1);
  // Deleting row 1 moves "三" up to index 1.
  ui::ListDelete(form_, 7, 1);
  EXPECT_EQ(ui::ListGetCount(form_, 7), 2);
  EXPECT_EQ(ui::ListGetText(form_, 7, 1), "三");
  ui::ListReset(form_, 7);
  EXPECT_EQ(ui::ListGetCount(form_, 7), 0);

  ui::SetTrackBarRange(form_, 8, 0, 10000);
  ui::SetTrackBarPos(form_, 8, 8400);
  EXPECT_EQ(ui::GetTrackBarPos(form_, 8), 8400);
  // A move past the range stops at its top, 10000.
  ASSERT_TRUE(ui::MoveTrackBarForTests(form_, 8, 20000));
  EXPECT_EQ(ui::GetTrackBarPos(form_, 8), 10000);
}

// The dialog's own handler: button 2 ends it with 42, which RunDialog returns.
void DialogCommand(ui::Form* dialog, int id, void*) {
  if (id == 2) ui::EndDialog(dialog, 42);
}
// Runs inside the modal loop; the dialog's edit has a limit of 3, so typing "1234" keeps "123".
void PressInDialog(ui::Form* dialog, void*) {
  ui::TypeForTests(dialog, 1, "1234");
  EXPECT_EQ(ui::GetText(dialog, 1), "123");
  ui::ClickForTests(dialog, 2);
}
int g_ticks = 0;
// Returns false on the third tick, which stops the timer.
bool Tick(void*) { return ++g_ticks < 3; }

TEST_F(Ui, ModalDialogsEndWithTheirResultAndTimersRunOnTheLoop) {
  const ui::ControlSpec dialog[] = {{ControlKind::kEdit, 1, "", 10, 10, 60, 28, 0, 3},
                                    {ControlKind::kButton, 2, "好", 80, 10, 60, 28}};
  ui::SetDialogHookForTests(PressInDialog, nullptr);
  EXPECT_EQ(ui::RunDialog(window_, "对话", 160, 50, dialog, 2, DialogCommand, nullptr, -1), 42);
  ui::SetDialogHookForTests(nullptr, nullptr);
  EXPECT_TRUE(Commands().empty());  // the dialog's commands are its own

  g_ticks = 0;
  ASSERT_NE(ui::AddTimer(5, Tick, nullptr), 0u);
  // 200 of loop time is enough for more than three ticks at 5 each, so a count of exactly 3 shows
  // that the false return stopped the timer.
  ui::RunEventsForTests(200);
  EXPECT_EQ(g_ticks, 3);  // stopped when it said so
}

}  // namespace
