// VornConfig's logic: the one record of everything the settings file holds, the values its
// six pages show, the rules between the two, the address check of the add dialog, the
// controller-button capture and the save. No toolkit here: the window (config_window.h)
// moves page values to and from its controls, and tests call these functions directly.
//
// Text is code page 936 bytes throughout, as in the file. Every failure is told through
// ShowConfigMessage with the caption "错误", whose texts live in one table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/settings/settings.h"

// ---- messages ----------------------------------------------------------------------------

enum ConfigMessage {
  kConfigMsgStartFailed,    // the read failed: the program ends
  kConfigMsgMissing,        // no file: defaults are written
  kConfigMsgCreateFailed,   // the default file could not be written
  kConfigMsgReopenFailed,   // the default file could not be read back
  kConfigMsgVersion,        // a version newer than the tool writes
  kConfigMsgSaveFailed,
  kConfigMsgTooMany,        // an address list is full
  kConfigMsgBadAddress,
  kConfigMsgNoPad,
  kConfigMessageCount
};
constexpr const char* kConfigCaption = "错误";
const char* GetConfigMessage(ConfigMessage code);
// Shows the message with the caption through the sink (the window's message box); without
// one, through the platform's own message box.
void ShowConfigMessage(ConfigMessage code);
void SetConfigMessageSink(void (*sink)(ConfigMessage code));

// A settings file that is damaged: the player reads what of it could not be read and where
// it was kept, and chooses how to go on.
enum DamagedFileChoice { kGoOnWithWhatWasRead, kGoOnWithDefaults, kQuitTool };
// The question under the description of the damage.
constexpr const char* kDamagedQuestion =
    "请选择：用已读取的内容继续，或用默认设置继续。\n保存时会替换这个文件，另存的副本不受影响。";
// Asks through the sink (the window's dialog); without one, goes on with what was read.
DamagedFileChoice AskDamagedFileChoice(const std::string& text);
void SetDamagedFileChoiceSink(DamagedFileChoice (*sink)(const std::string& text));

// ---- the record --------------------------------------------------------------------------

// The settings block and the saved player data of the file. The mission records are not
// the tool's to judge: the table holds as many as a count byte can say, so every record a
// file holds is written back as it was read.
constexpr uint8_t kToolMissionRecords = 255;
struct ConfigRecord {
  GameSettings settings;
  GameState state;  // name, history, flags, address lists, mission records, counter, macros
};

// Empties the record and gives it its mission-record table (ReleaseConfigRecord frees it).
void ClearConfigRecord(ConfigRecord* record);
void ReleaseConfigRecord(ConfigRecord* record);

// Reads "Data\GameConfig.dat" into the record. A missing file is told, written with the
// tool's defaults and read back. A damaged file is kept beside itself, told with what of it
// could not be read, and the player chooses to go on from what was read or from the
// defaults (or to quit: false, with `quitChosen` set). False, after the message of what
// failed, when the version is newer than 273 or the file can be neither read nor created;
// the caller then shows the start-up message and ends.
bool ReadConfigFile(ConfigRecord* record, bool* quitChosen = nullptr);
// The program's first step: ReadConfigFile, and on failure the start-up message after the
// message of what failed (none when the player chose to quit). False: the program ends.
bool ReadConfigAtStart(ConfigRecord* record);
// Replaces the file whole with the record, as version 273. False, with the old file as it
// was, when any step fails; tells nothing.
bool WriteConfigFile(const ConfigRecord& record);

void SetToolDefaults(ConfigRecord* record);
// Only what page 0 shows (not the +24 field, not the keys).
void RestoreBasicDefaults(GameSettings* settings);

// ---- page values -------------------------------------------------------------------------

enum ConfigPage { kPageBasic, kPageHistory, kPageRefused, kPagePermitted, kPageKeys, kPageMacros,
                  kConfigPageCount };

// What the controls of the pages show. A radio group is the index of its checked button in
// the group's order; a track bar its position.
struct PageValues {
  // page 0
  int resolution = 0;     // 640x480, 800x600, 1024x768
  int fullScreen = 0;     // on/off pairs: 0 = the first button, "on"
  int fps = 0;            // 60, 30
  int boundary = 0;       // only when near, always
  int loadReduction = 0;
  int screenShake = 0;
  int bgm = 0, se = 0, voice = 0;  // 0..10000
  int difficulty = 0;     // easy, normal, hard, nightmare
  int openingMovie = 0;
  int keepRunning = 0;
  int loadingPictures = 0;  // default, illustrations, all
  // page 1
  std::string name;
  std::vector<std::string> history;
  // pages 2 and 3
  std::vector<std::string> refused;
  std::vector<std::string> permitted;
  bool permittedOnly = false;
  // page 4: what it shows; its edits go straight into the record
  int shownPlayer = 0;    // 1P, 2P
  int controlMode = 0;    // keyboard, controller
  std::string keyLabels[9];
  // page 5
  std::string macros[8];
  int macroTeam[8] = {};  // everyone, team-mates
};

void FillPage(int page, const ConfigRecord& record, PageValues* values);
// The pages' values into the record. The name and the macros are cut when they changed;
// left as they were, they keep the bytes the file held.
void ReadPagesIntoRecord(const PageValues& values, ConfigRecord* record);
// ReadPagesIntoRecord, then WriteConfigFile; a failure shows "设置档保存失败".
bool SaveConfigFromPages(const PageValues& values, ConfigRecord* record);

// ---- text --------------------------------------------------------------------------------

// The longest start of a code page 936 text with at most maxChars characters and maxBytes
// bytes, never ending inside a double-byte character.
std::string CutCp936(const std::string& text, size_t maxChars, size_t maxBytes);
// The name keeps 15 characters and fits its 17 bytes with the terminator and a spare byte;
// a macro keeps 40 characters and 40 bytes.
std::string CutName(const std::string& text);
std::string CutMacro(const std::string& text);
constexpr size_t kMacroBytes = 40;

// ---- addresses ---------------------------------------------------------------------------

constexpr size_t kHistoryEntries = 24;
constexpr size_t kMaxRules = 65535;  // the file's count is a u16
constexpr uint16_t kAnyOctet = 256;

// "%d.%d.%d.%d"; an octet of 256 or more as "*".
std::string FormatAddress(const uint16_t octets[4]);
// A list entry back into octets ("*" = 256); false for text that is no entry.
bool ParseAddress(const std::string& text, uint16_t octets[4]);
// True when the list of `page` can take one more entry; else tells "超出最大允许数".
bool CanAddAddress(int page, size_t entries);
// The add dialog's check of its four fields: at most three characters are read from each;
// an empty field, a character that is no digit, a number above 255, or "*" on the history
// page is refused with "IP格式不正确". The entry to add on success.
bool ValidateAddressFields(int page, const std::string fields[4], std::string* entry);

// ---- keys --------------------------------------------------------------------------------

constexpr int kKeyRows = 9;
// The button-map entry each row of page 4 edits.
extern const uint8_t kKeyRowEntries[kKeyRows];
// "键 %d", the button number + 1.
std::string KeyLabel(uint8_t button);
// The row's command gets button j; a command that had j gets the row's old button.
void AssignCapturedButton(uint8_t map[10], int row, uint8_t button);
void RestoreKeyDefaults(GameSettings* settings, int player);
// The shown player's control mode from the page's radio (keyboard 1, controller 0).
void SetControlMode(GameSettings* settings, int player, int modeIndex);

// The wait for a controller button, polled every 16 ms by the window's timer so that the
// window keeps drawing. Controller 0's buttons 0..11 are tested in order.
constexpr uint32_t kCaptureMs = 6000;
constexpr uint32_t kCapturePollMs = 16;
constexpr uint8_t kCaptureButtons = 12;
struct ButtonCapture {
  bool active = false;
  int row = 0;
  uint32_t startMs = 0;
};
enum class CaptureResult { kWaiting, kCaptured, kTimedOut };
// False (after "没有发现游戏手柄") when no controller was found at start-up.
bool StartCapture(ButtonCapture* capture, int row);
// Polls the input; on a press, writes the button into the shown player's map; ends the
// capture on a press or after 6000 ms.
CaptureResult PollCapture(ButtonCapture* capture, GameSettings* settings, int player);
