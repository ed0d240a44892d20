#include "game/shell/settings_apply.h"

#include <cstring>
#include <string>

#include "engine/app.h"
#include "game/shell/frameloop.h"
#include "game/shell/load_report.h"
#include "game/shell/progress.h"
#include "game/shell/startup.h"
#include "platform/os/os.h"
#include "services/input.h"
#include "services/movie.h"
#include "services/sound.h"

namespace {

// Width and height of a resolution setting; false for a value that names no size.
bool ScreenSizeOf(uint8_t resolution, int32_t* w, int32_t* h) {
  static const int32_t kSizes[3][2] = {{640, 480}, {800, 600}, {1024, 768}};
  if (resolution > 2) return false;
  *w = kSizes[resolution][0];
  *h = kSizes[resolution][1];
  return true;
}

bool ChangeModeAndShaders(bool fullScreen, uint8_t resolution) {
  int32_t w = 640, h = 480;
  ScreenSizeOf(resolution, &w, &h);
  return ChangeDisplayMode(true, fullScreen, w, h) && InitShaders();
}

}  // namespace

bool LoadGameConfig() {
  SetGameConfigSavedHook(RebuildUnlockLists);
  if (!ReadGameConfig()) {
    NoteLoadFailure(kGameConfigPath, GetGameConfigReport());
    return false;
  }
  // A damaged file was read as far as it goes and kept beside itself: the game goes on, and
  // the player learns what was lost before the next save replaces it.
  if (!GetGameConfigReport().empty()) {
    plat::ReportToConsole(GetGameConfigReport().c_str());
    plat::ShowMessageBox(GetGameConfigReport().c_str(), "错误 ");
  }
  return ApplySettings(0);
}

bool ApplySettings(int32_t fromEdit) {
  if (!fromEdit) {
    if (g_Settings.FullScreen) {
      if (!ChangeModeAndShaders(true, g_Settings.Resolution)) return false;
    } else if (g_Settings.Resolution != 0) {
      if (!ChangeModeAndShaders(false, g_Settings.Resolution)) return false;
    }
    ApplyKeyConfig(0, 0);
    ApplyKeyConfig(1, 0);
    return true;
  }
  if (g_EditSettings.Resolution != g_Settings.Resolution ||
      g_EditSettings.FullScreen != g_Settings.FullScreen) {
    if (!ChangeModeAndShaders(g_EditSettings.FullScreen != 0, g_EditSettings.Resolution))
      return false;
  }
  ApplyKeyConfig(0, 1);
  ApplyKeyConfig(1, 1);
  g_Settings = g_EditSettings;
  ApplyVolumes();
  return SaveGameConfig();
}

void TellFailedOptionsSave() {
  if (std::memcmp(&g_Settings, &g_EditSettings, sizeof g_Settings) != 0) return;
  const std::string text = std::string("设置已生效，但未能保存到 ") + kGameConfigPath + "：" +
                           DescribeSaveError(GetLastSaveError()) + "。";
  plat::ReportToConsole(text.c_str());
  plat::ShowMessageBox(text.c_str(), "错误 ");
}

void ApplyKeyConfig(uint8_t player, int32_t fromEdit) {
  if (player > 1) return;
  GameSettings& src = fromEdit ? g_EditSettings : g_Settings;
  for (int i = 0; i < 10; ++i)
    AssignPadButton(player, InputBits(kInputButton1 << i), src.PadButtons[player][i]);
  if (player == 0) {
    if (src.UseKeyboard[0] && g_Settings.UseKeyboard[1]) {
      SetPlayerKeyboardFlag(0, 1);
      g_Settings.UseKeyboard[1] = 0;
    } else if (GetPadCount() == 0) {
      SetPlayerKeyboardFlag(0, 1);
      g_Settings.UseKeyboard[1] = 0;
      src.UseKeyboard[0] = 1;
    } else {
      SetPlayerKeyboardFlag(0, src.UseKeyboard[0]);
    }
  } else {
    if (g_Settings.UseKeyboard[0]) {
      SetPlayerKeyboardFlag(1, 0);
      src.UseKeyboard[1] = 0;
    } else {
      SetPlayerKeyboardFlag(1, src.UseKeyboard[1]);
    }
  }
  if (fromEdit) {
    g_Settings.UseKeyboard[player] = g_EditSettings.UseKeyboard[player];
    for (int i = 0; i < 10; ++i) g_Settings.PadButtons[player][i] = g_EditSettings.PadButtons[player][i];
  }
}

int32_t VolumeOffsetOf(int32_t setting) { return setting == -10000 ? -10000 : setting / 2; }

void ApplyVolumes() {
  const uint16_t count = GetSoundCount();
  for (uint16_t slot = 0; slot < count; ++slot) {
    int32_t setting = slot < 10 ? g_Settings.BgmVolume
                    : slot < 73 ? g_Settings.SeVolume
                                : g_Settings.VoiceVolume;
    SetSoundVolumeOffset(slot, VolumeOffsetOf(setting));
  }
  if (g_Settings.OpeningMovie) SetMovieVolume(VolumeOffsetOf(g_Settings.BgmVolume), 0);
}

void SetAllSoundVolumeOffsets(int32_t offset) {
  const uint16_t count = GetSoundCount();
  for (uint16_t slot = 0; slot < count; ++slot) SetSoundVolumeOffset(slot, offset);
}

int GetBgmVolume() {
  if (g_Settings.BgmVolume == -10000 || (g_Settings.KeepRunning && !g_App.IsActive()))
    return -10000;
  return g_Settings.BgmVolume / 2;
}

RECT* GetScreenRect(RECT* rect) {
  int32_t w, h;
  rect->left = 0;
  rect->top = 0;
  if (ScreenSizeOf(g_Settings.Resolution, &w, &h)) {
    rect->right = w;
    rect->bottom = h;
  }
  return rect;
}
