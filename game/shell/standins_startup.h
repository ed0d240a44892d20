// STAND-INS of the start-up branch: declarations of functions that sibling branches own and
// that have not landed yet. Each is replaced by the owner's header when its branch is
// merged; this file and standins_startup.cpp then go.
#pragma once

#include <cstdint>

#include "engine/graphics.h"


// Title scene and exit dialog.
#include "game/shell/exit_dialog.h"
#include "game/shell/title.h"

// Network scene (network branch).
int GateNetClientFrame(int tick);
uint8_t GetNetSceneState(uint8_t which);
int SendChatLine();
