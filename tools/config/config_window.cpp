// VornConfig's window. The page tables below stand where the dialog resources stood; the
// procedures move values between the controls and PageValues and leave every rule to
// config_pages.cpp.
#include "tools/config/config_window.h"

#include <iterator>
#include <string>
#include <vector>

#include "services/input.h"

using plat::ui::ControlKind;
using plat::ui::ControlSpec;
using plat::ui::Form;
using plat::ui::kNewGroup;
using plat::ui::kNoId;

// Ids of the eight macro rows, F1 to F8; the page table, ShowPage and TakePages all look up the
// same row i in these arrays.
const int kMacroEditIds[8] = {1062, 1065, 1068, 1071, 1074, 1077, 1081, 1084};
const int kMacroEveryoneIds[8] = {1060, 1063, 1066, 1069, 1072, 1075, 1079, 1082};
const int kMacroTeamIds[8] = {1061, 1064, 1067, 1070, 1073, 1076, 1080, 1083};

namespace {

constexpr ControlKind kGroup = ControlKind::kGroupBox;
constexpr ControlKind kLabel = ControlKind::kLabel;
constexpr ControlKind kButton = ControlKind::kButton;
constexpr ControlKind kRadio = ControlKind::kRadio;

// The save and quit buttons end every page's table, at the same place on each page.
#define SAVE_AND_QUIT                                          \
  {kButton, kIdSave, "保存", 196, 452, 80, 28},               \
  {kButton, kIdQuit, "退出", 282, 452, 80, 28}

// ShowPage and TakePages reach a radio group's buttons as its first id plus the index, so each
// group's ids must run consecutively in this order, and kNewGroup starts each group.
const ControlSpec kBasicPage[] = {
    {kGroup, kNoId, "分辨率", 6, 2, 174, 92},
    {kRadio, kIdRes640, "640×480", 18, 22, 150, 22, kNewGroup},
    {kRadio, kIdRes800, "800×600", 18, 44, 150, 22},
    {kRadio, kIdRes1024, "1024×768", 18, 66, 150, 22},
    {kGroup, kNoId, "全屏幕", 6, 96, 174, 50},
    {kRadio, kIdFullOn, "开", 18, 118, 70, 22, kNewGroup},
    {kRadio, kIdFullOff, "关", 96, 118, 70, 22},
    {kGroup, kNoId, "FPS", 6, 148, 174, 50},
    {kRadio, kIdFps60, "60", 18, 170, 70, 22, kNewGroup},
    {kRadio, kIdFps30, "30", 96, 170, 70, 22},
    {kGroup, kNoId, "地图边界", 6, 200, 174, 72},
    {kRadio, kIdBoundaryNear, "接近时显示", 18, 220, 150, 22, kNewGroup},
    {kRadio, kIdBoundaryAlways, "一直显示", 18, 244, 150, 22},
    {kGroup, kNoId, "负荷减轻", 6, 274, 174, 50},
    {kRadio, kIdLoadOn, "开", 18, 296, 70, 22, kNewGroup},
    {kRadio, kIdLoadOff, "关", 96, 296, 70, 22},
    {kGroup, kNoId, "画面振动", 6, 326, 174, 50},
    {kRadio, kIdShakeOn, "开", 18, 348, 70, 22, kNewGroup},
    {kRadio, kIdShakeOff, "关", 96, 348, 70, 22},
    {kGroup, kNoId, "开场动画", 6, 378, 174, 50},
    {kRadio, kIdMovieOn, "开", 18, 400, 70, 22, kNewGroup},
    {kRadio, kIdMovieOff, "关", 96, 400, 70, 22},
    {kGroup, kNoId, "音量", 186, 2, 174, 116},
    {kLabel, kNoId, "背景", 198, 24, 36, 20},
    {ControlKind::kTrackBar, kIdBgm, "", 236, 18, 116, 30},
    {kLabel, kNoId, "效果", 198, 56, 36, 20},
    {ControlKind::kTrackBar, kIdSe, "", 236, 50, 116, 30},
    {kLabel, kNoId, "语音", 198, 88, 36, 20},
    {ControlKind::kTrackBar, kIdVoice, "", 236, 82, 116, 30},
    {kGroup, kNoId, "故事模式难度", 186, 120, 174, 72},
    {kRadio, kIdEasy, "简单", 198, 140, 70, 22, kNewGroup},
    {kRadio, kIdNormal, "正常", 276, 140, 70, 22},
    {kRadio, kIdHard, "困难", 198, 164, 70, 22},
    {kRadio, kIdNightmare, "噩梦", 276, 164, 70, 22},
    {kGroup, kNoId, "保持活动", 186, 194, 174, 50},
    {kRadio, kIdKeepOn, "开", 198, 216, 70, 22, kNewGroup},
    {kRadio, kIdKeepOff, "关", 276, 216, 70, 22},
    {kGroup, kNoId, "载入插图", 186, 246, 174, 50},
    {kRadio, kIdPicturesDefault, "默认", 196, 268, 56, 22, kNewGroup},
    {kRadio, kIdPicturesIllust, "插图", 252, 268, 56, 22},
    {kRadio, kIdPicturesAll, "全部", 308, 268, 50, 22},
    {kButton, kIdRestore, "恢复默认设置", 186, 304, 174, 30},
    SAVE_AND_QUIT,
};

// ShowPage and TakePages use kIdList on all three address pages, each on its own form.
const ControlSpec kHistoryPage[] = {
    {kGroup, kNoId, "ID", 6, 2, 354, 58},
    {ControlKind::kEdit, kIdName, "", 18, 22, 200, 28},
    {kGroup, kNoId, "IP列表", 6, 64, 354, 380},
    {ControlKind::kListBox, kIdList, "", 18, 84, 240, 350},
    {kButton, kIdAdd, "添加", 268, 84, 84, 28},
    {kButton, kIdDelete, "删除", 268, 118, 84, 28},
    SAVE_AND_QUIT,
};

const ControlSpec kRefusedPage[] = {
    {kGroup, kNoId, "IP列表", 6, 2, 354, 442},
    {ControlKind::kListBox, kIdList, "", 18, 22, 240, 412},
    {kButton, kIdAdd, "添加", 268, 22, 84, 28},
    {kButton, kIdDelete, "删除", 268, 56, 84, 28},
    SAVE_AND_QUIT,
};

// The list is shorter than on the refused page to leave room for the permitted-only box.
const ControlSpec kPermittedPage[] = {
    {kGroup, kNoId, "IP列表", 6, 2, 354, 442},
    {ControlKind::kListBox, kIdList, "", 18, 22, 240, 380},
    {kButton, kIdAdd, "添加", 268, 22, 84, 28},
    {kButton, kIdDelete, "删除", 268, 56, 84, 28},
    {ControlKind::kCheck, kIdPermittedOnly, "仅连接许可IP", 18, 410, 240, 24},
    SAVE_AND_QUIT,
};

// Row r's label, its button text (kIdKeyValue0 + r) and its change button (kIdKeyChange0 + r);
// OnKeyPage turns the change id back into the row by subtraction.
#define KEY_ROW(r, text)                                              \
  {kLabel, kNoId, text, 18, 80 + (r) * 34, 176, 20},                  \
  {kLabel, kIdKeyValue0 + (r), "", 198, 80 + (r) * 34, 70, 20},       \
  {kButton, kIdKeyChange0 + (r), "更改", 272, 76 + (r) * 34, 80, 28}

const ControlSpec kKeyPage[] = {
    {kGroup, kNoId, "玩家", 6, 2, 174, 50},
    {kRadio, kIdPlayer1, "1P", 18, 24, 70, 22, kNewGroup},
    {kRadio, kIdPlayer2, "2P", 96, 24, 70, 22},
    {kGroup, kNoId, "控制模式", 186, 2, 174, 50},
    {kRadio, kIdKeyboard, "键盘", 196, 24, 64, 22, kNewGroup},
    {kRadio, kIdController, "游戏控制器", 260, 24, 98, 22},
    {kGroup, kNoId, "控制键位", 6, 56, 354, 332},
    KEY_ROW(0, "攻击/魔力技１"),
    KEY_ROW(1, "魔力弹/魔力技２/确定"),
    KEY_ROW(2, "防御/魔力技３/取消"),
    KEY_ROW(3, "冲刺"),
    KEY_ROW(4, "魔力积蓄/魔力技触发"),
    KEY_ROW(5, "目标切换"),
    KEY_ROW(6, "上升"),
    KEY_ROW(7, "下降"),
    KEY_ROW(8, "菜单"),
    {kButton, kIdRestore, "恢复默认设置", 6, 452, 150, 28},
    SAVE_AND_QUIT,
};

// The edit takes at most 40 characters, as CutMacro keeps; each row's two radios form their own
// group.
#define MACRO_ROW(i, name)                                                         \
  {kLabel, kNoId, name, 10, 30 + (i) * 52, 26, 20},                                \
  {ControlKind::kEdit, kMacroEditIds[i], "", 38, 26 + (i) * 52, 196, 28, 0, 40},    \
  {kRadio, kMacroEveryoneIds[i], "所有人", 240, 28 + (i) * 52, 66, 24, kNewGroup}, \
  {kRadio, kMacroTeamIds[i], "队友", 306, 28 + (i) * 52, 56, 24}

const ControlSpec kMacroPage[] = {
    {kLabel, kNoId, "发送给", 240, 4, 100, 20},
    MACRO_ROW(0, "F1"), MACRO_ROW(1, "F2"), MACRO_ROW(2, "F3"), MACRO_ROW(3, "F4"),
    MACRO_ROW(4, "F5"), MACRO_ROW(5, "F6"), MACRO_ROW(6, "F7"), MACRO_ROW(7, "F8"),
    SAVE_AND_QUIT,
};

// Each field takes three characters, the number ValidateAddressFields reads.
const ControlSpec kAddDialog[] = {
    {ControlKind::kEdit, kIdField0, "", 12, 14, 44, 28, 0, 3},
    {kLabel, kNoId, ".", 58, 20, 8, 20},
    {ControlKind::kEdit, kIdField0 + 1, "", 68, 14, 44, 28, 0, 3},
    {kLabel, kNoId, ".", 114, 20, 8, 20},
    {ControlKind::kEdit, kIdField0 + 2, "", 124, 14, 44, 28, 0, 3},
    {kLabel, kNoId, ".", 170, 20, 8, 20},
    {ControlKind::kEdit, kIdField0 + 3, "", 180, 14, 44, 28, 0, 3},
    {kButton, kIdDialogAdd, "添加", 40, 58, 76, 28},
    {kButton, kIdDialogCancel, "取消", 124, 58, 76, 28},
};

struct PageTable {
  const char* tab;
  const ControlSpec* controls;
  size_t count;
};
// Indexed by ConfigPage and added in this order, so the index PageOf finds matches the page enum.
const PageTable kPages[kConfigPageCount] = {
    {"基本设置", kBasicPage, std::size(kBasicPage)},
    {"历史IP", kHistoryPage, std::size(kHistoryPage)},
    {"拒绝IP", kRefusedPage, std::size(kRefusedPage)},
    {"许可IP", kPermittedPage, std::size(kPermittedPage)},
    {"按键设置", kKeyPage, std::size(kKeyPage)},
    {"自定义消息", kMacroPage, std::size(kMacroPage)},
};

// Page 0's radio groups: the first button's id, the button count, the value.
struct RadioGroup {
  int first;
  int count;
  // The PageValues member the group reads and writes, so one loop serves every group.
  int PageValues::*value;
};
const RadioGroup kBasicRadios[] = {
    {kIdRes640, 3, &PageValues::resolution},   {kIdFullOn, 2, &PageValues::fullScreen},
    {kIdFps60, 2, &PageValues::fps},           {kIdBoundaryNear, 2, &PageValues::boundary},
    {kIdLoadOn, 2, &PageValues::loadReduction}, {kIdShakeOn, 2, &PageValues::screenShake},
    {kIdEasy, 4, &PageValues::difficulty},     {kIdMovieOn, 2, &PageValues::openingMovie},
    {kIdKeepOn, 2, &PageValues::keepRunning},  {kIdPicturesDefault, 3, &PageValues::loadingPictures},
};
struct TrackBar {
  int id;
  int PageValues::*value;
};
const TrackBar kTrackBars[] = {
    {kIdBgm, &PageValues::bgm}, {kIdSe, &PageValues::se}, {kIdVoice, &PageValues::voice}};

// The window's state; CreateConfigWindow sets it up and CloseConfigWindow resets the window, the
// timer and the capture.
plat::ui::Window* g_Window = nullptr;
ConfigRecord* g_Record = nullptr;
// FillPage refreshes one page's part at a time; TakePages refills every part that pages give back
// before a save.
PageValues g_Values;
ButtonCapture g_Capture;
// Non-zero while a capture runs; OnKeyPage starts no second one.
unsigned g_CaptureTimer = 0;

// The form a command came from, by comparing it with each page; -1 for any other form, such as a
// dialog.
int PageOf(Form* form) {
  for (int p = 0; p < kConfigPageCount; ++p)
    if (plat::ui::GetPage(g_Window, p) == form) return p;
  return -1;
}

int CheckedIndex(Form* form, int first, int count) {
  for (int i = 0; i < count; ++i)
    if (plat::ui::IsChecked(form, first + i)) return i;
  // With no button checked the group reads as its first choice.
  return 0;
}

std::vector<std::string>* ListOf(int page) {
  switch (page) {
    case kPageHistory: return &g_Values.history;
    case kPageRefused: return &g_Values.refused;
    case kPagePermitted: return &g_Values.permitted;
    default: return nullptr;
  }
}

// The record's values onto one page's controls.
void ShowPage(int page) {
  Form* f = plat::ui::GetPage(g_Window, page);
  if (!f) return;
  FillPage(page, *g_Record, &g_Values);
  const PageValues& v = g_Values;
  switch (page) {
    case kPageBasic:
      // One button per group; e.g. resolution 1 checks kIdRes640 + 1, the 800×600 button.
      for (const RadioGroup& g : kBasicRadios) plat::ui::SetChecked(f, g.first + v.*g.value, true);
      for (const TrackBar& t : kTrackBars) {
        // Positions run 0..10000, matching TrackPosition's volume + 10000.
        plat::ui::SetTrackBarRange(f, t.id, 0, 10000);
        plat::ui::SetTrackBarPos(f, t.id, v.*t.value);
      }
      break;
    case kPageHistory:
    case kPageRefused:
    case kPagePermitted:
      if (page == kPageHistory) plat::ui::SetText(f, kIdName, v.name);
      if (page == kPagePermitted) plat::ui::SetChecked(f, kIdPermittedOnly, v.permittedOnly);
      plat::ui::ListReset(f, kIdList);
      // ListOf is non-null for these three pages.
      for (const std::string& entry : *ListOf(page)) plat::ui::ListAdd(f, kIdList, entry);
      break;
    case kPageKeys:
      // shownPlayer 0 or 1 picks 1P or 2P; controlMode 0 or 1 picks keyboard or controller.
      plat::ui::SetChecked(f, kIdPlayer1 + v.shownPlayer, true);
      plat::ui::SetChecked(f, kIdKeyboard + v.controlMode, true);
      for (int r = 0; r < kKeyRows; ++r) plat::ui::SetText(f, kIdKeyValue0 + r, v.keyLabels[r]);
      break;
    case kPageMacros:
      for (int i = 0; i < 8; ++i) {
        plat::ui::SetText(f, kMacroEditIds[i], v.macros[i]);
        plat::ui::SetChecked(f, v.macroTeam[i] ? kMacroTeamIds[i] : kMacroEveryoneIds[i], true);
      }
      break;
    default:
      break;
  }
}

// Every page's controls into the values (the key page has nothing to give back).
void TakePages() {
  PageValues& v = g_Values;
  Form* f = plat::ui::GetPage(g_Window, kPageBasic);
  // Each group's checked index is read back whichever page is shown, so one save takes every page
  // at once.
  for (const RadioGroup& g : kBasicRadios) v.*g.value = CheckedIndex(f, g.first, g.count);
  for (const TrackBar& t : kTrackBars) v.*t.value = plat::ui::GetTrackBarPos(f, t.id);
  // Each address list is copied out in its shown order, entries added since the last save
  // included.
  for (int page : {kPageHistory, kPageRefused, kPagePermitted}) {
    f = plat::ui::GetPage(g_Window, page);
    std::vector<std::string>* list = ListOf(page);
    list->clear();
    for (int i = 0, n = plat::ui::ListGetCount(f, kIdList); i < n; ++i)
      list->push_back(plat::ui::ListGetText(f, kIdList, i));
  }
  v.name = plat::ui::GetText(plat::ui::GetPage(g_Window, kPageHistory), kIdName);
  v.permittedOnly = plat::ui::IsChecked(plat::ui::GetPage(g_Window, kPagePermitted), kIdPermittedOnly);
  f = plat::ui::GetPage(g_Window, kPageMacros);
  for (int i = 0; i < 8; ++i) {
    v.macros[i] = plat::ui::GetText(f, kMacroEditIds[i]);
    v.macroTeam[i] = plat::ui::IsChecked(f, kMacroTeamIds[i]) ? 1 : 0;
  }
}

// The add dialog's context: the page decides whether "*" is allowed, and entry is set only when
// the check passes.
struct AddDialogState {
  int page;
  std::string entry;
};

void AddDialogProc(Form* dialog, int id, void* context) {
  auto* state = static_cast<AddDialogState*>(context);
  if (id == kIdDialogCancel) {
    plat::ui::EndDialog(dialog, kIdDialogCancel);
  } else if (id == kIdDialogAdd) {
    std::string fields[4];
    for (int i = 0; i < 4; ++i) fields[i] = plat::ui::GetText(dialog, kIdField0 + i);
    // On a bad field the message shows and the dialog stays open.
    if (ValidateAddressFields(state->page, fields, &state->entry))
      plat::ui::EndDialog(dialog, kIdDialogAdd);
  }
}

// Returning true keeps the timer; on a press or after 6000 ms the timer id is cleared, the window
// enabled again and the key page redrawn, so the row shows its new or old label.
bool CaptureTick(void*) {
  PageValues& v = g_Values;
  // The button goes straight into the record's settings, as all of page 4's edits do; none of it
  // passes through TakePages.
  if (PollCapture(&g_Capture, &g_Record->settings, v.shownPlayer) == CaptureResult::kWaiting)
    return true;
  g_CaptureTimer = 0;
  plat::ui::SetWindowEnabled(g_Window, true);
  ShowPage(kPageKeys);
  return false;
}

void OnKeyPage(Form* f, int id) {
  PageValues& v = g_Values;
  if (id == kIdPlayer1 || id == kIdPlayer2) {
    // The 1P and 2P ids are consecutive, so the difference is the player number.
    const int player = id - kIdPlayer1;
    if (player != v.shownPlayer) {
      v.shownPlayer = player;
      ShowPage(kPageKeys);
    }
  } else if (id == kIdKeyboard || id == kIdController) {
    // Takes effect in the record at once, for the shown player only.
    SetControlMode(&g_Record->settings, v.shownPlayer, id - kIdKeyboard);
  } else if (id >= kIdKeyChange0 && id < kIdKeyChange0 + kKeyRows) {
    const int row = id - kIdKeyChange0;
    // A running capture or a missing controller leaves the row as it was; StartCapture has already
    // told the latter.
    if (g_CaptureTimer || !StartCapture(&g_Capture, row)) return;
    plat::ui::SetText(f, kIdKeyValue0 + row, "请按键");
    // With the window disabled no other command, such as a save or another change, arrives until
    // CaptureTick enables it again.
    plat::ui::SetWindowEnabled(g_Window, false);
    g_CaptureTimer = plat::ui::AddTimer(kCapturePollMs, CaptureTick, nullptr);
  } else if (id == kIdRestore) {
    // Only the shown player's map is reset; the control mode stays as it is.
    RestoreKeyDefaults(&g_Record->settings, v.shownPlayer);
    ShowPage(kPageKeys);
  }
}

void OnCommand(Form* form, int id, void*) {
  const int page = PageOf(form);
  if (page < 0) return;
  if (id == kIdSave) {
    TakePages();
    // A failed save is told by SaveConfigFromPages; the window stays open either way.
    SaveConfigFromPages(g_Values, g_Record);
    return;
  }
  if (id == kIdQuit) {
    // The window goes without a save, so changes since the last save are not written.
    plat::ui::DestroyWindow(g_Window);
    return;
  }
  switch (page) {
    case kPageBasic:
      if (id == kIdRestore) {
        // Changes the record, then ShowPage redraws page 0 from it, replacing unsaved edits on
        // that page.
        RestoreBasicDefaults(&g_Record->settings);
        ShowPage(kPageBasic);
      }
      break;
    case kPageHistory:
    case kPageRefused:
    case kPagePermitted:
      if (id == kIdAdd) {
        // The count comes from the list control, so entries not yet saved count too.
        if (!CanAddAddress(page, size_t(plat::ui::ListGetCount(form, kIdList)))) return;
        AddDialogState state{page, std::string()};
        // The entry is added only when the dialog ends with its add button; closing it gives the
        // cancel result.
        if (plat::ui::RunDialog(g_Window, "添加IP", 236, 98, kAddDialog, std::size(kAddDialog),
                                AddDialogProc, &state, kIdDialogCancel) == kIdDialogAdd)
          plat::ui::ListAdd(form, kIdList, state.entry);
      } else if (id == kIdDelete) {
        const int sel = plat::ui::ListGetSelection(form, kIdList);
        // Without a selection nothing is deleted.
        if (sel >= 0) plat::ui::ListDelete(form, kIdList, sel);
      }
      break;
    case kPageKeys:
      OnKeyPage(form, id);
      break;
    default:
      break;
  }
}

void WindowMessage(ConfigMessage code) {
  // The window is passed as the box's owner.
  plat::ui::ShowMessageBox(g_Window, GetConfigMessage(code), kConfigCaption);
}

void DamagedDialogProc(Form* dialog, int id, void*) {
  if (id == kIdGoOnWithRead || id == kIdGoOnWithDefaults || id == kIdQuitTool)
    plat::ui::EndDialog(dialog, id);
}

// The damage told line by line, and the three ways on; closing the dialog quits.
DamagedFileChoice AskInDialog(const std::string& text) {
  std::vector<std::string> lines;
  // start <= size, so a text ending in a line break gives a last empty line, and an empty text
  // gives one empty line.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  constexpr int kLineHeight = 22, kWidth = 600;
  std::vector<ControlSpec> controls;
  int y = 14;
  for (const std::string& line : lines) {
    // The labels point into lines, which stays alive until RunDialog returns.
    controls.push_back({kLabel, kNoId, line.c_str(), 14, y, kWidth - 28, kLineHeight});
    y += kLineHeight;
  }
  y += 10;
  controls.push_back({kButton, kIdGoOnWithRead, "用已读取的内容继续", 14, y, 220, 30});
  controls.push_back({kButton, kIdGoOnWithDefaults, "用默认设置继续", 242, y, 180, 30});
  controls.push_back({kButton, kIdQuitTool, "退出", kWidth - 14 - 100, y, 100, 30});
  // The height follows the line count: 14 above, 22 per line, 10 before the buttons, then 44 for
  // the buttons and the margin.
  const int result = plat::ui::RunDialog(g_Window, kConfigCaption, kWidth, y + 44, controls.data(),
                                         controls.size(), DamagedDialogProc, nullptr, kIdQuitTool);
  // Anything but the two go-on buttons, closing the dialog included, means quit.
  return result == kIdGoOnWithRead       ? kGoOnWithWhatWasRead
         : result == kIdGoOnWithDefaults ? kGoOnWithDefaults
                                         : kQuitTool;
}

}  // namespace

void UseWindowMessages() {
  // After this the messages and the damaged-file question go through the window; before it, as in
  // tests, config_file.cpp's fallbacks answer.
  SetConfigMessageSink(WindowMessage);
  SetDamagedFileChoiceSink(AskInDialog);
}

plat::ui::Window* CreateConfigWindow(ConfigRecord* record) {
  // A window left from an earlier call is closed first, so there is only ever one.
  CloseConfigWindow();
  g_Record = record;
  g_Values = PageValues();
  g_Window = plat::ui::CreateMainWindow("VornConfig", kConfigWindowWidth, kConfigWindowHeight);
  // When the main window cannot be made, no handler is set and input is not started.
  if (!g_Window) return nullptr;
  plat::ui::SetCommandHandler(g_Window, OnCommand, nullptr);
  // Without a controller the capture says so; the tool itself still works.
  InitInput(nullptr);
  for (int p = 0; p < kConfigPageCount; ++p) {
    if (!plat::ui::AddPage(g_Window, kPages[p].tab, kPages[p].controls, kPages[p].count)) {
      // A page that cannot be added closes the whole window and gives null.
      CloseConfigWindow();
      return nullptr;
    }
    // Each page is filled from the record as it is added, so all six show the file's values from
    // the start.
    ShowPage(p);
  }
  plat::ui::ShowWindow(g_Window);
  return g_Window;
}

void RunConfigWindow() {
  plat::ui::RunMainLoop(g_Window);
  // The window's state is released once the loop ends; the record stays with the caller.
  CloseConfigWindow();
}

plat::ui::Window* GetConfigWindow() { return g_Window; }
const PageValues& GetShownValues() { return g_Values; }
bool IsCapturing() { return g_CaptureTimer != 0; }

void CloseConfigWindow() {
  // The capture timer is removed first so CaptureTick never runs after the window is gone.
  if (g_CaptureTimer) plat::ui::RemoveTimer(g_CaptureTimer);
  g_CaptureTimer = 0;
  g_Capture = ButtonCapture();
  if (g_Window) {
    plat::ui::ReleaseWindow(g_Window);
    ShutdownInput();
  }
  g_Window = nullptr;
}

// The tab name followed by every non-empty control text of the page; empty for a page out of
// range.
std::vector<const char*> ConfigPageWords(int page) {
  std::vector<const char*> words;
  if (page < 0 || page >= kConfigPageCount) return words;
  words.push_back(kPages[page].tab);
  for (size_t i = 0; i < kPages[page].count; ++i)
    if (kPages[page].controls[i].textCp936 && kPages[page].controls[i].textCp936[0])
      words.push_back(kPages[page].controls[i].textCp936);
  return words;
}
