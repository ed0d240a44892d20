// platform/ui: the dialogs and common controls of the settings tool, under our own names.
//
// Does: one top-level window holding a strip of tabs, one page per tab; pages and modal
// dialogs built from a table of controls placed at fixed pixel positions (group boxes,
// labels, push buttons, radio groups, check boxes, horizontal track bars, list boxes and
// edits with a byte limit); control access by page and control id, the way dialog code
// reaches its items; message boxes with a caption; a repeating timer on the window's loop.
// Text crosses this layer as code page 936 bytes and is converted to and from UTF-8 here;
// an edit refuses characters that code page 936 cannot hold and counts its limit in code
// page 936 bytes, and an edit left untouched gives back exactly the bytes it was given.
// Commands reach the program only from the user: setting a control from code (checking a
// radio, filling an edit) tells nothing, as with dialog item calls.
// Does not: resize, draw icons, or run more than one main window. Every control carries the
// name "<form>.<id>" ("page0.1005", "dialog.1030") for tools that look at the widget tree.
// One thread: every call from the thread that called Init.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat::ui {

enum class ControlKind { kGroupBox, kLabel, kButton, kRadio, kCheck, kTrackBar, kListBox, kEdit };

constexpr int kNoId = -1;
// The first radio of a group; the radios after it, up to the next one with this flag or the
// next control that is no radio, are one group.
constexpr uint32_t kNewGroup = 0x1;
// An edit's limit, in code page 936 bytes (0: none).
struct ControlSpec {
  ControlKind kind;
  int id;
  const char* textCp936;
  int x, y, width, height;
  uint32_t flags = 0;
  int limit = 0;
};

struct Window;
struct Form;  // a page of the window, or a modal dialog

// Opens the display; false where there is none.
bool Init();

// A window of that client size, centred on the screen, not resizable; closing it by the
// window system's close button destroys it. Shown by ShowWindow.
Window* CreateMainWindow(const char* titleCp936, int width, int height);
// Adds a tab and its page; null on failure.
Form* AddPage(Window* window, const char* tabTextCp936, const ControlSpec* controls, size_t count);
Form* GetPage(Window* window, int index);
int GetCurrentPage(Window* window);
void ShowWindow(Window* window);
// Runs until the window is destroyed.
void RunMainLoop(Window* window);
void DestroyWindow(Window* window);
// Destroys the window if it still exists and frees what it held; the handle is gone.
void ReleaseWindow(Window* window);

// A button click, a radio or check box clicked on, a list row chosen: (form, control id).
using CommandProc = void (*)(Form* form, int id, void* context);
void SetCommandHandler(Window* window, CommandProc proc, void* context);

// A modal dialog over the window, built like a page; `proc` hears its commands and ends it
// with EndDialog. Closing it by the window system counts as EndDialog(cancelResult).
// Returns the result given to EndDialog.
int RunDialog(Window* parent, const char* titleCp936, int width, int height,
              const ControlSpec* controls, size_t count, CommandProc proc, void* context,
              int cancelResult);
void EndDialog(Form* dialog, int result);

// A modal box with one OK button and the caption as its title.
void ShowMessageBox(Window* parent, const char* textCp936, const char* captionCp936);

// ---- controls ----------------------------------------------------------------------------

void SetChecked(Form* form, int id, bool checked);
bool IsChecked(Form* form, int id);
void SetText(Form* form, int id, const std::string& textCp936);
std::string GetText(Form* form, int id);
void SetTrackBarRange(Form* form, int id, int min, int max);
void SetTrackBarPos(Form* form, int id, int pos);
int GetTrackBarPos(Form* form, int id);
void ListReset(Form* form, int id);
void ListAdd(Form* form, int id, const std::string& textCp936);
void ListDelete(Form* form, int id, int index);
// The selected row, or -1.
int ListGetSelection(Form* form, int id);
int ListGetCount(Form* form, int id);
std::string ListGetText(Form* form, int id, int index);
void SetEnabled(Form* form, int id, bool enabled);
bool IsEnabled(Form* form, int id);
// Every control of every page, and the tabs.
void SetWindowEnabled(Window* window, bool enabled);

// Calls `proc` every `ms` milliseconds on the window's loop until it returns false or the
// timer is removed. 0 on failure.
unsigned AddTimer(uint32_t ms, bool (*proc)(void* context), void* context);
void RemoveTimer(unsigned timer);

// ---- test hooks --------------------------------------------------------------------------

// Message boxes go here instead of being shown; null restores them.
void SetMessageBoxHookForTests(void (*hook)(const char* textCp936, const char* captionCp936));
// Called once each modal dialog shows, inside its loop, so a test can fill it and press
// its buttons; null removes the hook.
void SetDialogHookForTests(void (*hook)(Form* dialog, void* context), void* context);
// What a user does, through the toolkit's own signals: click a button, radio or check box;
// type a text into an edit (replacing what it held; the edit's filters apply); choose a row;
// move a track bar; choose a tab. False when the control cannot take it (disabled, absent).
bool ClickForTests(Form* form, int id);
bool TypeForTests(Form* form, int id, const char* utf8);
bool SelectRowForTests(Form* form, int id, int row);
bool MoveTrackBarForTests(Form* form, int id, int pos);
bool SelectTabForTests(Window* window, int page);
// Handles every pending event, draws included, for up to `ms` milliseconds of waiting.
void RunEventsForTests(uint32_t ms);
// The window's pixels as the screen shows them, saved as PNG; false on failure.
bool SaveWindowPngForTests(Window* window, const char* path);
// The window's pixels, 3 bytes each, rows top to bottom; false on failure.
bool GrabWindowForTests(Window* window, std::string* rgb, int* width, int* height);
// Where the control lies in the window's pixels.
bool GetControlRectForTests(Form* form, int id, int* x, int* y, int* width, int* height);
// The edit's text as shown (UTF-8).
std::string GetShownTextForTests(Form* form, int id);
bool WindowExistsForTests(Window* window);

}  // namespace plat::ui
