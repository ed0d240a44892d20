// Shared by the files of the settings module only.
#pragma once

#include "game/settings/settings.h"

// The whole settings block at its defaults, key maps by the pads there are now.
void DefaultSettingsBlock(GameSettings* s);
// Name, address history and lists, progress and macros of the registry block cleared.
void ClearSavedPlayerData(GameState* state);
