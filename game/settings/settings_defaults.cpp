// Defaults of the settings block and of the saved player data, and the copies between the
// live settings and the options page's.
#include <cstring>

#include "engine/graphics.h"
#include "game/settings/settings_internal.h"
#include "services/input.h"

int HasShaderModel2() {
  const DeviceInfo& d = g_DeviceInfo;
  return d.vertexShaderVersion >= plat::gfx::VertexShaderVersion(2, 0) &&
                 d.pixelShaderVersion >= plat::gfx::PixelShaderVersion(2, 0)
             ? 1
             : 0;
}

// The display, sound and difficulty defaults: what the options page's defaults item resets.
static void SetDisplayAndSoundDefaults(GameSettings* s) {
  s->Resolution = 0;
  s->FullScreen = 0;
  s->Fps60 = 1;
  s->BoundaryDisplay = HasShaderModel2();
  s->LoadReduction = 0;
  s->ScreenShake = 1;
  s->BgmVolume = -1600;
  s->SeVolume = -1600;
  s->VoiceVolume = 0;
  s->Difficulty = 1;
}

static void SetKeyMapDefaults(GameSettings* s, uint8_t player) {
  const uint8_t pads = GetPadCount();
  // The keyboard serves whoever has no pad: player 1 without pads, player 2 with one.
  s->UseKeyboard[player] = player == 0 ? (pads == 0) : (pads == 1);
  for (int i = 0; i < 10; ++i) s->PadButtons[player][i] = uint8_t(i);
}

void ReleaseAddressRules(GameState* state) {
  delete[] state->PermittedList;
  delete[] state->RefusedList;
  state->PermittedList = nullptr;
  state->RefusedList = nullptr;
  state->PermittedCount = 0;
  state->RefusedCount = 0;
}

// The settings block with every default, key maps by the pads there are now.
void DefaultSettingsBlock(GameSettings* s) {
  std::memset(s, 0, sizeof *s);
  SetDisplayAndSoundDefaults(s);
  SetKeyMapDefaults(s, 0);
  SetKeyMapDefaults(s, 1);
  s->OpeningMovie = 1;
  s->KeepRunning = 0;
  s->LoadingPictures = 3;
}

void ClearSavedPlayerData(GameState* st) {
  std::memset(st->AddressHistory, 0, sizeof st->AddressHistory);
  std::memset(st->PlayerName, 0, sizeof st->PlayerName);
  st->UnlockFlags = 0;
  st->MissionProgressCount = 0;
  st->SurvivalBest = 0;
  st->PermittedOnly = 0;
  ReleaseAddressRules(st);
  std::memset(st->ChatMacros, 0, sizeof st->ChatMacros);
}

void SetDefaultSettings() {
  GameSettings keys = g_Settings;
  DefaultSettingsBlock(&g_Settings);
  std::memcpy(g_Settings.UseKeyboard, keys.UseKeyboard, sizeof keys.UseKeyboard);
  std::memcpy(g_Settings.PadButtons, keys.PadButtons, sizeof keys.PadButtons);
  ClearSavedPlayerData(&g_GameState);
}

void SetDefaultEditSettings() { SetDisplayAndSoundDefaults(&g_EditSettings); }

void SetDefaultKeyMap(uint8_t player, int32_t toEdit) {
  if (player > 1) return;
  SetKeyMapDefaults(toEdit ? &g_EditSettings : &g_Settings, player);
}

void CopySettingsToEdit() { g_EditSettings = g_Settings; }

void CopyKeyConfigToEdit(uint8_t player) {
  if (player > 1) return;
  g_EditSettings.UseKeyboard[player] = g_Settings.UseKeyboard[player];
  std::memcpy(g_EditSettings.PadButtons[player], g_Settings.PadButtons[player], 10);
}
