#include "game/settings/settings.h"

GameSettings g_Settings;
GameSettings g_EditSettings;
GameState g_GameState;

GameSettings* GetSettings() { return &g_Settings; }
GameSettings* GetEditSettings() { return &g_EditSettings; }
GameState* GetGameState() { return &g_GameState; }
