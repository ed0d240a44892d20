// Stand-ins for the network battle (selection, loading, intro, battle, result) until it
// lands: a game that leaves the lobby ends the scene, back to the title, and nothing of it is
// drawn.
#include "game/versus/net_scene.h"
#include "game/versus/net_screens.h"

__attribute__((weak)) int NetSelectState() { return -1; }
__attribute__((weak)) int NetLoadingState() { return -1; }
__attribute__((weak)) int NetIntroState() { return -1; }
__attribute__((weak)) int NetBattleState() { return -1; }
__attribute__((weak)) int NetResultState() { return -1; }
__attribute__((weak)) void DrawNetSlots() {}
__attribute__((weak)) void DrawNetRules() {}
__attribute__((weak)) void DrawNetBattleView() {}
