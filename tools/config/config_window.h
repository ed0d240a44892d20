// VornConfig's window: six tab pages over the record, the add-address dialog and the
// button capture, on platform/ui. The program (programs/vornconfig) and the window tests
// drive it through these calls.
#pragma once

#include <vector>

#include "platform/ui/ui.h"
#include "tools/config/config.h"

// The control ids of the pages and of the add dialog.
enum ConfigControl {
  kIdList = 1002, kIdAdd = 1003, kIdDelete = 1004,
  kIdRes640 = 1005, kIdRes800 = 1006, kIdRes1024 = 1007,
  kIdFullOn = 1008, kIdFullOff = 1009, kIdFps60 = 1010, kIdFps30 = 1011,
  kIdBoundaryNear = 1012, kIdBoundaryAlways = 1013, kIdLoadOn = 1014, kIdLoadOff = 1015,
  kIdShakeOn = 1016, kIdShakeOff = 1017, kIdName = 1018,
  kIdBgm = 1019, kIdSe = 1020, kIdVoice = 1021, kIdPermittedOnly = 1020,
  kIdSave = 1022, kIdQuit = 1023, kIdMovieOn = 1024, kIdMovieOff = 1025,
  kIdEasy = 1026, kIdNormal = 1027, kIdHard = 1028, kIdNightmare = 1029,
  kIdField0 = 1030,           // the add dialog's four edits, 1030..1033
  kIdKeyValue0 = 1033,        // the key page's value labels, 1033..1041
  kIdKeyChange0 = 1042,       // and its "更改" buttons, 1042..1050
  kIdPlayer1 = 1051, kIdPlayer2 = 1052, kIdKeyboard = 1053, kIdController = 1054,
  kIdKeepOn = 1055, kIdKeepOff = 1056,
  kIdPicturesDefault = 1057, kIdPicturesIllust = 1058, kIdPicturesAll = 1059,
  kIdRestore = 1078,
  kIdDialogAdd = 1, kIdDialogCancel = 2,
  // The damaged-file dialog's three buttons.
  kIdGoOnWithRead = 11, kIdGoOnWithDefaults = 12, kIdQuitTool = 13,
};
// Page 5's edits and radio pairs ("所有人", then "队友"), macro by macro.
extern const int kMacroEditIds[8];
extern const int kMacroEveryoneIds[8];
extern const int kMacroTeamIds[8];

constexpr int kConfigWindowWidth = 370;
constexpr int kConfigWindowHeight = 528;

// Message boxes of the tool over its window (or alone before the window exists), and the
// dialog that asks how to go on from a damaged settings file.
void UseWindowMessages();
// Creates the window "VornConfig", its six pages filled from the record, page 0 showing.
// The record must stay alive while the window lives. Null on failure.
plat::ui::Window* CreateConfigWindow(ConfigRecord* record);
// Runs the window until it is closed ("退出" or the window's close button), then frees it.
void RunConfigWindow();
// The window while it exists; the values its pages showed last.
plat::ui::Window* GetConfigWindow();
const PageValues& GetShownValues();
bool IsCapturing();
// Frees the window without running it (tests).
void CloseConfigWindow();
// The words page `page` (0-5) shows: its tab's text first, then every control's text in page
// order (code page 936). Empty for any other page.
std::vector<const char*> ConfigPageWords(int page);
