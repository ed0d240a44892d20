// Stand-ins for what the HUD calls of the shot list and the network scene until those land:
// no radar marks, no threat arrows, no shot range (every target out of range), no balloon.
#include <cstdint>

#include "game/battle/camera_rig.h"

class CChara;

#define WEAK __attribute__((weak))

WEAK float GetShotRange(uint8_t) { return 0.0f; }
WEAK void DrawThreatArrows(const CameraRig*, int32_t, int32_t, int32_t, int32_t, CChara*, CChara**, uint8_t,
                           uint16_t) {}
WEAK void DrawShotRadarMarks(CChara*, float, float, float) {}
WEAK void DrawChatBubble(float, float, float, float, uint8_t, const char*, const char*, uint8_t) {}
