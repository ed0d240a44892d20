// STAND-INS of the start-up branch: declarations of functions that sibling branches own and
// that have not landed yet. Each is replaced by the owner's header when its branch is
// merged; this file and standins_startup.cpp then go.
#pragma once

#include <cstdint>

#include "engine/graphics.h"

// Settings and progress (settings branch).
#include "game/settings/settings.h"
#include "game/shell/progress.h"
#include "game/shell/settings_apply.h"

// Unity tables and the game data they list (formats branch; stage branch for the stage's
// resources).
#include "game/shell/unity.h"
void ReleaseCharaDataResources(uint8_t id);  // CCharaData::ReleaseResources
void ReleaseStageResources(uint8_t id);      // CStage::ReleaseResources
void FreeCharaTable();                       // CCharaData::Unload of each, then the table
void FreeStageTable();                       // CStage::Release of each, then the table
void FreeMissionTables();                    // the progress table and each entry's texts

// The preload tables.
#include "game/shell/preload.h"

// Title scene and exit dialog.
#include "game/shell/exit_dialog.h"
#include "game/shell/title.h"

// Network scene (network branch).
int GateNetClientFrame(int tick);
uint8_t GetNetSceneState(uint8_t which);
int SendChatLine();
