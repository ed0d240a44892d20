// Stand-in for what the HUD calls of the network scene until it lands: no speech balloon.
#include <cstdint>

__attribute__((weak)) void DrawChatBubble(float, float, float, float, uint8_t, const char*, const char*,
                                          uint8_t) {}
