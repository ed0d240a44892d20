// Shared set-up of the settings tests: a scratch program folder, a mission-progress table as
// the start-up allocates it, and records filled with values unlike every default.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/graphics.h"
#include "game/settings/settings.h"
#include "support/core_scratch.h"

namespace settings_test {

inline void UseShaderModel2(bool on) {
  g_DeviceInfo.vertexShaderVersion = plat::gfx::VertexShaderVersion(on ? 2 : 1, on ? 0 : 1);
  g_DeviceInfo.pixelShaderVersion = plat::gfx::PixelShaderVersion(on ? 2 : 1, on ? 0 : 1);
}

// The mission-progress table the data tables' loader allocates: one record per mission.
inline void GiveMissionTable(GameState* st, uint8_t missions) {
  delete[] st->MissionProgressTable;
  st->MissionProgressTable = missions ? new MissionProgress[missions]() : nullptr;
  st->MissionCount = missions;
}

inline void ResetRecords() {
  ReleaseAddressRules(&g_GameState);
  delete[] g_GameState.MissionProgressTable;
  std::memset(&g_GameState, 0, sizeof g_GameState);
  std::memset(&g_Settings, 0, sizeof g_Settings);
  std::memset(&g_EditSettings, 0, sizeof g_EditSettings);
}

// Every field away from its default, so that a field read from the wrong place or not read
// at all shows.
inline GameSettings Unusual() {
  GameSettings s;
  std::memset(&s, 0, sizeof s);
  s.Resolution = 2;
  s.FullScreen = 1;
  s.Fps60 = 0;
  s.BoundaryDisplay = 0;
  s.LoadReduction = 1;
  s.ScreenShake = 0;
  s.Reserved = 0x5A5A;
  s.BgmVolume = -500;
  s.SeVolume = -2500;
  s.VoiceVolume = -700;
  s.UseKeyboard[0] = 0;
  s.UseKeyboard[1] = 1;
  for (int i = 0; i < 10; ++i) {
    s.PadButtons[0][i] = uint8_t(9 - i);
    s.PadButtons[1][i] = uint8_t(20 + i);
  }
  s.Difficulty = 3;
  s.OpeningMovie = 0;
  s.KeepRunning = 1;
  s.LoadingPictures = 2;
  return s;
}

// Saved player data with two permitted and one refused rule and `k` mission records.
inline void FillPlayerData(GameState* st, uint8_t k) {
  std::strcpy(st->PlayerName, "Player-One");
  for (int i = 0; i < 24; ++i)
    for (int j = 0; j < 4; ++j) st->AddressHistory[i][j] = uint8_t(i * 4 + j + 1);
  st->UnlockFlags = 0x105;
  st->PermittedOnly = 1;
  ReleaseAddressRules(st);
  st->PermittedCount = 2;
  st->PermittedList = new IpRule[2]{{{192, 168, 0, 256}}, {{10, 0, 0, 1}}};
  st->RefusedCount = 1;
  st->RefusedList = new IpRule[1]{{{1, 2, 3, 4}}};
  for (uint8_t i = 0; i < k; ++i) {
    MissionProgress& m = st->MissionProgressTable[i];
    m.Rating = uint8_t(i % 5);
    m.Padding[0] = uint8_t(0xA0 + i);  // kept byte for byte, padding too
    m.Padding[2] = 0x77;
    m.Value = 1000u + i;
    m.Time = 12.5f + float(i);
  }
  st->MissionProgressCount = k;
  st->SurvivalBest = 7;
  for (int i = 0; i < 8; ++i) {
    std::snprintf(st->ChatMacros[i].Text, sizeof st->ChatMacros[i].Text, "macro %d", i);
    st->ChatMacros[i].TeamOnly = uint8_t(i & 1);
  }
}

inline bool Parse(const std::string& bytes, GameSettings* s, GameState* st) {
  return ParseGameConfig(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), s, st) ==
         kGameConfigRead;
}

}  // namespace settings_test
