// STAND-INS of the start-up branch (see standins_startup.h); removed when the owners land.
#include <cstdlib>
#include <cstring>

#include "engine/task.h"
#include "game/settings/settings.h"
#include "game/shell/standins_startup.h"


int GateNetClientFrame(int tick) { return tick; }
uint8_t GetNetSceneState(uint8_t) { return 0; }
int SendChatLine() { return 0; }
