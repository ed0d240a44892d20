// STAND-IN of the offline versus branch: the scene's draw callback belongs to the versus
// screens, which have not landed here yet. Weak, so the real one replaces it at link time;
// it goes when the screens are merged.
#include "game/versus/versus_scene.h"

__attribute__((weak)) void DrawVersusScene(TaskNode*) {}
