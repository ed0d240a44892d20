// Shared set-up of the settings tool's tests: a scratch program folder with a Data folder,
// the tool's messages caught instead of shown, and settings files written the way the game
// writes them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/core_scratch.h"
#include "tools/config/config.h"
#include "tools/sampledata/gameconfig_writer.h"

namespace config_test {

inline std::vector<ConfigMessage>& Messages() {
  static std::vector<ConfigMessage> shown;
  return shown;
}
inline void CatchMessage(ConfigMessage code) { Messages().push_back(code); }

// In range, away from every default, and with no gap in the history: what an unchanged
// save must give back byte for byte.
inline GameSettings FileSettings() {
  GameSettings s;
  std::memset(&s, 0, sizeof s);
  s.Resolution = 1;
  s.Padding0[1] = 0x33;  // bytes the tool does not show come back too
  s.FullScreen = 1;
  s.Fps60 = 0;
  s.BoundaryDisplay = 0;
  s.LoadReduction = 1;
  s.ScreenShake = 0;
  s.Reserved = 0x5A5A;
  s.BgmVolume = -500;
  s.SeVolume = -2500;
  s.VoiceVolume = -10000;
  s.UseKeyboard[0] = 1;
  s.UseKeyboard[1] = 0;
  for (int i = 0; i < 10; ++i) {
    s.PadButtons[0][i] = uint8_t(9 - i);
    s.PadButtons[1][i] = uint8_t((i + 3) % 12);
  }
  s.Difficulty = 2;
  s.Padding1[2] = 0x44;
  s.OpeningMovie = 0;
  s.KeepRunning = 1;
  s.LoadingPictures = 2;
  return s;
}

// The game's saved data: a double-byte name, a packed history, two permitted and one
// refused rule, `k` mission records with every byte distinct, the counter and the macros.
inline void FillFileState(GameState* st, uint8_t k) {
  ReleaseAddressRules(st);
  delete[] st->MissionProgressTable;
  std::memset(st, 0, sizeof *st);
  std::strcpy(st->PlayerName, "\xC3\xFB\xD7\xD6" "Ab");  // 名字Ab
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) st->AddressHistory[i][j] = uint8_t(10 * i + j + 1);
  st->UnlockFlags = 0x8000'0105u;
  st->PermittedOnly = 1;
  st->PermittedCount = 2;
  st->PermittedList = new IpRule[2]{{{192, 168, 0, 256}}, {{10, 0, 0, 1}}};
  st->RefusedCount = 1;
  st->RefusedList = new IpRule[1]{{{1, 2, 256, 4}}};
  st->MissionProgressTable = new MissionProgress[256]();
  st->MissionCount = 255;
  for (int i = 0; i < k; ++i) {
    MissionProgress& m = st->MissionProgressTable[i];
    m.Rating = uint8_t(i);
    m.Padding[0] = uint8_t(0xA0 ^ i);
    m.Padding[1] = uint8_t(i * 7);
    m.Padding[2] = 0x77;
    m.Value = 0x01020300u + uint32_t(i);
    uint32_t bits = 0x7FC00000u | uint32_t(i);  // a NaN with a payload: bits, not numbers
    std::memcpy(&m.Time, &bits, 4);
  }
  st->MissionProgressCount = k;
  st->SurvivalBest = 0xDEADBEEFu;
  for (int i = 0; i < 8; ++i) {
    std::snprintf(st->ChatMacros[i].Text, sizeof st->ChatMacros[i].Text, "macro %d", i);
    st->ChatMacros[i].TeamOnly = uint8_t(i & 1);
  }
  // A macro of 40 bytes ending in a double-byte character.
  std::memset(st->ChatMacros[7].Text, 'x', 38);
  std::memcpy(st->ChatMacros[7].Text + 38, "\xCE\xC4", 2);
  st->ChatMacros[7].Text[40] = 0;
}

inline void FreeFileState(GameState* st) {
  ReleaseAddressRules(st);
  delete[] st->MissionProgressTable;
  std::memset(st, 0, sizeof *st);
}

inline std::string FilePath() { return "Data/GameConfig.dat"; }

class ConfigTool : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    std::filesystem::create_directories("Data");
    Messages().clear();
    SetConfigMessageSink(CatchMessage);
  }
  void TearDown() override {
    SetConfigMessageSink(nullptr);
    ReleaseConfigRecord(&record_);
    FreeFileState(&file_);
  }
  // Writes a settings file as the game of that version writes it.
  std::string WriteFile(uint16_t version, uint8_t k) {
    FillFileState(&file_, k);
    std::string bytes = sampledata::WriteGameConfig(version, FileSettings(), file_);
    vorn_test::ScratchFolder::Write(FilePath(), bytes);
    return bytes;
  }
  // Every page filled from the record, as the window does at start-up.
  PageValues FillAll(int shownPlayer = 0) {
    PageValues v;
    v.shownPlayer = shownPlayer;
    for (int p = 0; p < kConfigPageCount; ++p) FillPage(p, record_, &v);
    return v;
  }

  vorn_test::ScratchFolder scratch_;
  ConfigRecord record_{};
  GameState file_{};
};

}  // namespace config_test
