// Reading and writing "Data\GameConfig.dat". The file is outside input (the settings tool
// and people edit it): every count is bounded by what the file holds and by the table it
// fills, and values out of range are brought back into it.
#include <cerrno>
#include <cstring>

#include "game/settings/settings_internal.h"
#include "platform/os/os.h"
#include "platform/os/replace_file.h"

namespace {

// Little-endian fields from a byte range. A field the range cannot hold whole is not read,
// and nothing after it is either, so a file that ends early leaves the rest at defaults.
class FieldReader {
 public:
  FieldReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Left() const { return size_ - pos_; }
  const uint8_t* Here() const { return data_ + pos_; }

  // True once a field or a skip ran past the end: the range was cut short.
  bool Short() const { return short_; }

  bool Bytes(void* out, size_t n) {
    if (n > Left()) {
      pos_ = size_;
      short_ = true;
      return false;
    }
    std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
  }
  void Skip(size_t n) {
    if (n > Left()) short_ = true;
    pos_ += n < Left() ? n : Left();
  }
  bool U8(uint8_t* v) { return Bytes(v, 1); }
  bool U16(uint16_t* v) {
    uint8_t b[2];
    if (!Bytes(b, 2)) return false;
    *v = uint16_t(b[0] | b[1] << 8);
    return true;
  }
  bool U32(uint32_t* v) {
    uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    *v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
  }
  bool I32(int32_t* v) {
    uint32_t u;
    if (!U32(&u)) return false;
    *v = int32_t(u);
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool short_ = false;
};

void PutU8(std::string* out, uint8_t v) { out->push_back(char(v)); }
void PutU16(std::string* out, uint16_t v) {
  out->push_back(char(v & 0xFF));
  out->push_back(char(v >> 8));
}
void PutU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(char((v >> (8 * i)) & 0xFF));
}
void PutI32(std::string* out, int32_t v) { PutU32(out, uint32_t(v)); }
void PutBytes(std::string* out, const void* p, size_t n) {
  out->append(static_cast<const char*>(p), n);
}

// The settings block in file order; `r` holds only the bytes this file's version stored.
void ReadSettingsBlock(FieldReader& r, GameSettings* s) {
  r.U8(&s->Resolution);
  r.Bytes(s->Padding0, 3);
  r.I32(&s->FullScreen);
  r.I32(&s->Fps60);
  r.I32(&s->BoundaryDisplay);
  r.I32(&s->LoadReduction);
  r.I32(&s->ScreenShake);
  r.I32(&s->Reserved);
  r.I32(&s->BgmVolume);
  r.I32(&s->SeVolume);
  r.I32(&s->VoiceVolume);
  r.I32(&s->UseKeyboard[0]);
  r.I32(&s->UseKeyboard[1]);
  r.Bytes(s->PadButtons[0], 10);
  r.Bytes(s->PadButtons[1], 10);
  r.U8(&s->Difficulty);
  r.Bytes(s->Padding1, 3);
  r.I32(&s->OpeningMovie);
  r.I32(&s->KeepRunning);
  r.I32(&s->LoadingPictures);
}

void WriteSettingsBlock(std::string* out, const GameSettings& s) {
  PutU8(out, s.Resolution);
  PutBytes(out, s.Padding0, 3);
  for (int32_t v : {s.FullScreen, s.Fps60, s.BoundaryDisplay, s.LoadReduction, s.ScreenShake,
                    s.Reserved, s.BgmVolume, s.SeVolume, s.VoiceVolume, s.UseKeyboard[0],
                    s.UseKeyboard[1]})
    PutI32(out, v);
  PutBytes(out, s.PadButtons, 20);
  PutU8(out, s.Difficulty);
  PutBytes(out, s.Padding1, 3);
  PutI32(out, s.OpeningMovie);
  PutI32(out, s.KeepRunning);
  PutI32(out, s.LoadingPictures);
}

int32_t ClampVolume(int32_t v) { return v < -10000 ? -10000 : v > 0 ? 0 : v; }

// Values the rest of the game uses as sizes or indices must be in range: a resolution
// beyond the three sizes would leave the screen size unset, a pad button beyond the 128 a
// controller reports would be read past the end of its state.
void BringIntoRange(GameSettings* s) {
  if (s->Resolution > 2) s->Resolution = 0;
  s->BgmVolume = ClampVolume(s->BgmVolume);
  s->SeVolume = ClampVolume(s->SeVolume);
  s->VoiceVolume = ClampVolume(s->VoiceVolume);
  if (s->Difficulty > 3) s->Difficulty = 3;
  // Only the bad entry goes back, so the player keeps the rest of the map: to its own
  // default when no other command has that button, else to the lowest button none has (ten
  // commands always leave one of 0..9 free), so that no button serves two commands.
  for (int p = 0; p < 2; ++p) {
    uint8_t* map = s->PadButtons[p];
    for (int i = 0; i < 10; ++i) {
      if (map[i] < 128) continue;
      auto taken = [map, i](uint8_t button) {
        for (int j = 0; j < 10; ++j)
          if (j != i && map[j] == button) return true;
        return false;
      };
      uint8_t button = uint8_t(i);
      if (taken(button))
        for (button = 0; taken(button);) ++button;
      map[i] = button;
    }
  }
}

// One address list: the count, then as many rules as the file really holds.
void ReadRules(FieldReader& r, uint16_t* count, IpRule** list) {
  uint16_t n = 0;
  r.U16(&n);
  size_t fit = r.Left() / 8;
  // A count the file cannot hold means it ends inside this list: nothing after it is real.
  bool cut = n > fit;
  if (cut) n = uint16_t(fit);
  *count = n;
  *list = nullptr;
  if (n > 0) {
    *list = new IpRule[n]();
    for (uint16_t i = 0; i < n; ++i)
      for (int o = 0; o < 4; ++o) r.U16(&(*list)[i].Octet[o]);
  }
  if (cut) r.Skip(r.Left() + 1);
}

void WriteRules(std::string* out, uint16_t count, const IpRule* list) {
  if (!list) count = 0;
  PutU16(out, count);
  for (uint16_t i = 0; i < count; ++i)
    for (int o = 0; o < 4; ++o) PutU16(out, list[i].Octet[o]);
}

bool ReadProgressRecord(FieldReader& r, MissionProgress* m) {
  MissionProgress rec;
  uint32_t time = 0;  // the length is checked first, so every read below succeeds
  if (r.Left() < 12) {
    r.Skip(12);
    return false;
  }
  r.U8(&rec.Rating);
  r.Bytes(rec.Padding, 3);
  r.U32(&rec.Value);
  r.U32(&time);
  std::memcpy(&rec.Time, &time, 4);
  *m = rec;
  return true;
}

void WriteProgressRecord(std::string* out, const MissionProgress& m) {
  uint32_t time;
  std::memcpy(&time, &m.Time, 4);
  PutU8(out, m.Rating);
  PutBytes(out, m.Padding, 3);
  PutU32(out, m.Value);
  PutU32(out, time);
}

// The records the table can take: one per mission, none without a table.
uint8_t ProgressCapacity(const GameState& st) {
  return st.MissionProgressTable ? st.MissionCount : 0;
}

int (*g_AfterSave)() = nullptr;

}  // namespace

void SetGameConfigSavedHook(int (*afterSave)()) { g_AfterSave = afterSave; }

GameConfigResult ParseGameConfig(const uint8_t* data, size_t size, GameSettings* settings,
                                 GameState* state, GameConfigCheck* check) {
  // Every field starts at its default, so a file that ends early keeps sensible values
  // where it ends (a zeroed block would mean full volume and no buttons).
  DefaultSettingsBlock(settings);
  ClearSavedPlayerData(state);
  GameConfigCheck found;
  found.size = size;
  // The first part a short read happened in: it and every later part keep their defaults.
  auto part = [&found](const FieldReader& r, GameConfigPart p) {
    if (r.Short() && found.fault == kConfigFine) {
      found.fault = kConfigCut;
      found.cutIn = p;
    }
  };
  struct Report {
    GameConfigCheck* out;
    GameConfigCheck* found;
    ~Report() {
      if (out) *out = *found;
    }
  } report{check, &found};

  FieldReader r(data, size);
  uint16_t version = 0;
  r.U16(&version);
  found.version = version;
  part(r, kConfigPartVersion);
  if (found.fault == kConfigFine && version > kGameConfigVersion) {
    if (version <= kNewestLikelyGameConfigVersion) {
      found.fault = kConfigNewer;
      return kGameConfigRefused;
    }
    // No program wrote this number: the bytes are no settings file, and nothing of them is
    // taken (the records stay at their defaults).
    found.fault = kConfigBadVersion;
    return kGameConfigRead;
  }

  size_t blockSize = version <= 259 ? 68 : version == 260 ? 76 : version == 261 ? 80 : 84;
  FieldReader block(r.Here(), blockSize < r.Left() ? blockSize : r.Left());
  r.Skip(blockSize);
  part(r, kConfigPartSettings);
  ReadSettingsBlock(block, settings);
  BringIntoRange(settings);

  r.Bytes(state->PlayerName, sizeof state->PlayerName);
  state->PlayerName[sizeof state->PlayerName - 1] = 0;
  part(r, kConfigPartName);
  r.Bytes(state->AddressHistory, sizeof state->AddressHistory);
  part(r, kConfigPartHistory);
  r.U32(&state->UnlockFlags);
  part(r, kConfigPartUnlocks);

  if (version >= 260) {
    r.U32(&state->PermittedOnly);
    ReadRules(r, &state->PermittedCount, &state->PermittedList);
    ReadRules(r, &state->RefusedCount, &state->RefusedList);
    part(r, kConfigPartRules);
  }

  if (version >= 272) {
    uint8_t k = 0;
    r.U8(&k);
    // Records beyond the mission table are skipped whole, so that what follows them is
    // still read at its place.
    uint8_t kept = 0;
    for (uint8_t i = 0; i < k; ++i) {
      if (i < ProgressCapacity(*state)) {
        if (!ReadProgressRecord(r, &state->MissionProgressTable[i])) break;
        ++kept;
      } else {
        r.Skip(12);
      }
    }
    state->MissionProgressCount = kept;
    part(r, kConfigPartMissions);
    r.U32(&state->SurvivalBest);
    part(r, kConfigPartSurvival);
    for (ChatMacro& m : state->ChatMacros) {
      r.Bytes(m.Text, sizeof m.Text);
      m.Text[sizeof m.Text - 1] = 0;
      r.U8(&m.TeamOnly);
    }
    part(r, kConfigPartMacros);
  }
  if (found.fault == kConfigFine && r.Left() > 0) {
    found.fault = kConfigTrailing;
    found.expected = size - r.Left();
  }
  return kGameConfigRead;
}

GameConfigCheck CheckGameConfig(const std::string& bytes) {
  GameSettings settings;
  GameState* state = new GameState();
  GameConfigCheck check;
  ParseGameConfig(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &settings, state,
                  &check);
  ReleaseAddressRules(state);
  delete state;
  return check;
}

std::string BuildGameConfig(const GameSettings& s, const GameState& st) {
  std::string out;
  out.reserve(kGameConfigBaseSize);
  PutU16(&out, kGameConfigVersion);
  WriteSettingsBlock(&out, s);
  PutBytes(&out, st.PlayerName, sizeof st.PlayerName);
  PutBytes(&out, st.AddressHistory, sizeof st.AddressHistory);
  PutU32(&out, st.UnlockFlags);
  PutU32(&out, st.PermittedOnly);
  WriteRules(&out, st.PermittedCount, st.PermittedList);
  WriteRules(&out, st.RefusedCount, st.RefusedList);
  uint8_t k = st.MissionProgressCount;
  if (k > ProgressCapacity(st)) k = ProgressCapacity(st);
  PutU8(&out, k);
  for (uint8_t i = 0; i < k; ++i) WriteProgressRecord(&out, st.MissionProgressTable[i]);
  PutU32(&out, st.SurvivalBest);
  for (const ChatMacro& m : st.ChatMacros) {
    PutBytes(&out, m.Text, sizeof m.Text);
    PutU8(&out, m.TeamOnly);
  }
  return out;
}

namespace {

GameConfigSaveError g_LastSaveError = kSaveOk;
std::string g_ReadReport;

// The parts as the player knows them, in file order.
const char* const kPartNames[kConfigPartCount] = {
    "版本号", "基本设置", "玩家名称", "历史IP", "故事模式进度",
    "许可IP和拒绝IP列表", "任务记录", "生存模式记录", "自定义消息",
};

std::string Number(size_t n) { return std::to_string(n); }

}  // namespace

std::string DescribeGameConfigFault(const GameConfigCheck& c, const std::string& keptAs) {
  std::string text;
  const std::string file = "设置档 Data\\GameConfig.dat";
  switch (c.fault) {
    case kConfigFine:
      return text;
    case kConfigNewer:
      text = file + " 的版本为 " + Number(c.version) + "，比本程序能读取的版本（" +
             Number(kGameConfigVersion) + "）新，无法读取。\n该文件将保持原样，不会被覆盖。";
      break;
    case kConfigBadVersion:
      text = file + " 已损坏：版本号 " + Number(c.version) + " 不是任何版本写入的，文件的内容都无法读取。";
      break;
    case kConfigTrailing:
      text = file + " 已损坏：文件有 " + Number(c.size) + " 字节，比内容所需的 " +
             Number(c.expected) + " 字节多，多出的部分无法读取。";
      break;
    case kConfigCut: {
      text = file + " 已损坏：文件只有 " + Number(c.size) + " 字节，在“" + kPartNames[c.cutIn] +
             "”处中断。\n无法读取的部分：";
      // Versions before 272 end with the address lists, before 260 with the progress.
      int last = c.version < 260 ? kConfigPartUnlocks : c.version < 272 ? kConfigPartRules
                                                                      : kConfigPartMacros;
      // Four to a line, so that the message fits a box on a small screen.
      for (int p = c.cutIn; p <= last; ++p) {
        if (p > c.cutIn) text += (p - c.cutIn) % 4 == 0 ? "、\n" : "、";
        text += kPartNames[p];
      }
      text += "。";
      break;
    }
  }
  if (!keptAs.empty()) text += "\n原文件已另存为 " + keptAs + "。";
  return text;
}

bool KeepDamagedGameConfig(const std::string& bytes, std::string* keptAs) {
  // Enough names for every damage a player is likely to meet; past them nothing is kept,
  // and a damaged file then stays where it is.
  for (int n = 1; n <= 99; ++n) {
    std::string path = kDamagedGameConfigPath;
    if (n > 1) path += "-" + std::to_string(n);
    std::string held;
    if (plat::FileExists(path.c_str())) {
      if (plat::ReadWholeFile(path.c_str(), &held) && held == bytes) {
        if (keptAs) *keptAs = path;
        return true;
      }
      continue;
    }
    if (!plat::ReplaceFile(path.c_str(), bytes.data(), bytes.size())) return false;
    if (keptAs) *keptAs = path;
    return true;
  }
  return false;
}

std::string DescribeKeptGameConfig(const std::string& bytes, const GameConfigCheck& check) {
  if (check.fault == kConfigFine) return std::string();
  std::string keptAs;
  if (KeepDamagedGameConfig(bytes, &keptAs)) return DescribeGameConfigFault(check, keptAs);
  return DescribeGameConfigFault(check, std::string()) +
         "\n无法另存这个文件，因此它不会被覆盖。";
}

const char* DescribeSaveError(GameConfigSaveError error) {
  switch (error) {
    case kSaveOk: return "";
    case kSaveNewerFile: return "设置档是较新版本的程序写入的，不会被覆盖";
    case kSaveNoCopy: return "损坏的设置档无法另存，因此未被覆盖";
    case kSaveDiskFull: return "磁盘空间不足";
    case kSaveReadOnly: return "文件夹或文件为只读，无法写入";
    default: return "无法写入文件";
  }
}

bool ReplaceGameConfig(const std::string& bytes, GameConfigSaveError* error) {
  GameConfigSaveError why = kSaveOk;
  std::string old;
  if (plat::FileExists(kGameConfigPath) && plat::ReadWholeFile(kGameConfigPath, &old)) {
    GameConfigCheck check = CheckGameConfig(old);
    if (check.fault == kConfigNewer)
      why = kSaveNewerFile;
    else if (check.fault != kConfigFine && !KeepDamagedGameConfig(old, nullptr))
      why = kSaveNoCopy;
  }
  int e = 0;
  if (why == kSaveOk && !plat::ReplaceFile(kGameConfigPath, bytes.data(), bytes.size(), &e))
    why = e == ENOSPC || e == EDQUOT ? kSaveDiskFull
          : e == EROFS || e == EACCES || e == EPERM ? kSaveReadOnly
                                                    : kSaveOtherError;
  if (error) *error = why;
  return why == kSaveOk;
}

bool SaveGameConfig() {
  std::string bytes = BuildGameConfig(g_Settings, g_GameState);
  if (!ReplaceGameConfig(bytes, &g_LastSaveError)) return false;
  if (g_AfterSave) g_AfterSave();
  return true;
}

GameConfigSaveError GetLastSaveError() { return g_LastSaveError; }

const std::string& GetGameConfigReport() { return g_ReadReport; }

bool ReadGameConfig() {
  g_ReadReport.clear();
  std::string bytes;
  if (!plat::FileExists(kGameConfigPath)) {
    std::memset(&g_Settings, 0, sizeof g_Settings);
    SetDefaultSettings();
    SetDefaultKeyMap(0, 0);
    SetDefaultKeyMap(1, 0);
    if (!SaveGameConfig()) {
      g_ReadReport = std::string("无法创建设置档 Data\\GameConfig.dat：") +
                     DescribeSaveError(g_LastSaveError) + "。";
      return false;
    }
  }
  if (!plat::ReadWholeFile(kGameConfigPath, &bytes)) {
    g_ReadReport = "无法读取设置档 Data\\GameConfig.dat。";
    return false;
  }
  GameConfigCheck check;
  GameConfigResult r = ParseGameConfig(reinterpret_cast<const uint8_t*>(bytes.data()),
                                       bytes.size(), &g_Settings, &g_GameState, &check);
  g_ReadReport = DescribeKeptGameConfig(bytes, check);
  return r == kGameConfigRead;
}
