// The tool's record and its file: read at start-up, written whole on save.
#include <cstring>

#include "platform/os/os.h"
#include "platform/os/replace_file.h"
#include "tools/config/config.h"

namespace {

// Indexed by ConfigMessage, so the texts must stay in the enum's order; GetConfigMessage is the
// only reader.
const char* const kMessages[kConfigMessageCount] = {
    "设置档读取失败",
    "无法读取设置档\n将自动创建默认的设置档",
    "无法创建新的设置档",
    "设置档已被创建打开",
    "设置档版本不符",
    "设置档保存失败",
    "超出最大允许数",
    "IP格式不正确",
    "没有发现游戏手柄",
};

// Set by SetConfigMessageSink; while it is null, ShowConfigMessage falls back to the platform's
// message box.
void (*g_MessageSink)(ConfigMessage) = nullptr;

}  // namespace

const char* GetConfigMessage(ConfigMessage code) {
  // A code outside the enum gives an empty text instead of reading past the table.
  return code >= 0 && code < kConfigMessageCount ? kMessages[code] : "";
}

void ShowConfigMessage(ConfigMessage code) {
  if (g_MessageSink)
    g_MessageSink(code);
  else
    plat::ShowMessageBox(GetConfigMessage(code), kConfigCaption);
}

void SetConfigMessageSink(void (*sink)(ConfigMessage code)) { g_MessageSink = sink; }

namespace {
DamagedFileChoice (*g_ChoiceSink)(const std::string&) = nullptr;
}  // namespace

DamagedFileChoice AskDamagedFileChoice(const std::string& text) {
  // Without a sink the answer is to go on with what was read, so a caller without a window is
  // never stopped by a damaged file.
  return g_ChoiceSink ? g_ChoiceSink(text) : kGoOnWithWhatWasRead;
}

void SetDamagedFileChoiceSink(DamagedFileChoice (*sink)(const std::string& text)) {
  g_ChoiceSink = sink;
}

void ClearConfigRecord(ConfigRecord* record) {
  // The address rules and the mission table are released before the memsets, which would otherwise
  // drop the pointers to them.
  ReleaseConfigRecord(record);
  std::memset(&record->settings, 0, sizeof record->settings);
  std::memset(&record->state, 0, sizeof record->state);
  // Value-initialised, so each of the 255 records starts zeroed; ReleaseConfigRecord frees it with
  // delete[].
  record->state.MissionProgressTable = new MissionProgress[kToolMissionRecords]();
  record->state.MissionCount = kToolMissionRecords;
}

void ReleaseConfigRecord(ConfigRecord* record) {
  ReleaseAddressRules(&record->state);
  delete[] record->state.MissionProgressTable;
  record->state.MissionProgressTable = nullptr;
  record->state.MissionProgressCount = 0;
}

void RestoreBasicDefaults(GameSettings* s) {
  s->Resolution = 0;
  s->FullScreen = 0;
  s->Fps60 = 1;
  // Always 1 here: the tool has no graphics device to ask, unlike the game.
  s->BoundaryDisplay = 1;
  s->LoadReduction = 0;
  s->ScreenShake = 1;
  // On the page's track bars, -1600 is position 8400 of 0..10000, because TrackPosition adds
  // 10000.
  s->BgmVolume = -1600;
  s->SeVolume = -1600;
  s->VoiceVolume = 0;
  s->OpeningMovie = 1;
  s->Difficulty = 1;
  s->KeepRunning = 0;
  // Shown as the third loading-pictures button ("all"): FillPage maps 1 to 0, 2 to 1 and any other
  // value to 2.
  s->LoadingPictures = 3;
}

void SetToolDefaults(ConfigRecord* record) {
  // The whole block is zeroed first, so the button maps and keyboard flags, which
  // RestoreBasicDefaults leaves alone, start at zero.
  std::memset(&record->settings, 0, sizeof record->settings);
  RestoreBasicDefaults(&record->settings);
  record->settings.Reserved = 0;
  GameState& st = record->state;
  std::memset(st.PlayerName, 0, sizeof st.PlayerName);
  std::memset(st.AddressHistory, 0, sizeof st.AddressHistory);
  st.UnlockFlags = 0;
  st.PermittedOnly = 0;
  // The address lists are held through pointers, so they go through ReleaseAddressRules rather
  // than a memset.
  ReleaseAddressRules(&st);
  st.MissionProgressCount = 0;
  st.SurvivalBest = 0;
  std::memset(st.ChatMacros, 0, sizeof st.ChatMacros);
}

bool WriteConfigFile(const ConfigRecord& record) {
  std::string bytes = BuildGameConfig(record.settings, record.state);
  // A damaged file on disk is kept first, and a newer program's file is never written over.
  return ReplaceGameConfig(bytes);
}

namespace {

// The tool's defaults: both players on the controller, buttons 0-9.
void SetFileDefaults(ConfigRecord* record) {
  SetToolDefaults(record);
  // Both players get the controller (UseKeyboard 0) and the map 0..9 from RestoreKeyDefaults.
  for (int p = 0; p < 2; ++p) {
    record->settings.UseKeyboard[p] = 0;
    RestoreKeyDefaults(&record->settings, p);
  }
}

}  // namespace

bool ReadConfigFile(ConfigRecord* record, bool* quitChosen) {
  if (quitChosen) *quitChosen = false;
  // Clearing first gives the parser an empty record with its mission table, even when an earlier
  // read left data in it.
  ClearConfigRecord(record);
  // Only a file that is not there is replaced by defaults: one that is there but cannot be
  // read may still hold the player's progress.
  bool created = false;
  if (!plat::FileExists(kGameConfigPath)) {
    ShowConfigMessage(kConfigMsgMissing);
    SetFileDefaults(record);
    // The defaults go to disk first, and the new file is then read back below like any existing
    // file.
    if (!WriteConfigFile(*record)) {
      ShowConfigMessage(kConfigMsgCreateFailed);
      return false;
    }
    created = true;
  }
  std::string bytes;
  if (!plat::ReadWholeFile(kGameConfigPath, &bytes)) {
    // The reopen message is only for a file this call just created; for other read failures only
    // the caller's start-up message tells it.
    if (created) ShowConfigMessage(kConfigMsgReopenFailed);
    return false;
  }
  GameConfigCheck check;
  GameConfigResult r = ParseGameConfig(reinterpret_cast<const uint8_t*>(bytes.data()),
                                       bytes.size(), &record->settings, &record->state, &check);
  const std::string damage = DescribeKeptGameConfig(bytes, check);
  if (r == kGameConfigRefused) {
    ShowConfigMessage(kConfigMsgVersion);
    return false;
  }
  if (check.fault == kConfigFine) return true;
  // Example: the player picks defaults, so the parsed data is overwritten by SetFileDefaults and
  // true is returned; the file on disk changes only on a save.
  switch (AskDamagedFileChoice(damage + "\n\n" + kDamagedQuestion)) {
    case kGoOnWithWhatWasRead:
      return true;
    case kGoOnWithDefaults:
      SetFileDefaults(record);
      return true;
    default:
      // Reached for kQuitTool and for any other value a sink returns.
      if (quitChosen) *quitChosen = true;
      return false;
  }
}

bool ReadConfigAtStart(ConfigRecord* record) {
  bool quit = false;
  if (ReadConfigFile(record, &quit)) return true;
  // A chosen quit ends the tool without a further message; any other failure adds the start-up
  // message after the specific one.
  if (!quit) ShowConfigMessage(kConfigMsgStartFailed);
  return false;
}
