// The network scene's screens: the backdrop with its two discs, the entry menu, the address
// history, the lobby with its chat, the host's confirmation dialog, the error texts and an
// address in digit cells. Main thread, inside the frame's drawing.
#pragma once

#include <cstdint>

// 0.625 at a screen width of 640, 0.78125 at 800, else 1.
float NetScreenScale(int32_t screenWidth);
// The error panel's text of an error sub-state (253 version, 254 refused, 255 no
// connection, or on the host no port); null for the others, which show nothing.
const char* NetErrorText(uint8_t subState);

void DrawNetSelectScreen();
void DrawNetEntryMenu();
void DrawAddressHistory();
// Holds g_NetGameLock while it reads the room and the chat.
void DrawNetLobby();
void DrawLobbyChat();
void DrawConfirmDialog();
// An IPv4 address in digit cells at (x, y) of the design space: large cells 128 per octet
// (wide) or small ones 96 per octet, no leading zeros; positions and cells times scale.
void DrawSlotAddress(float x, float y, const uint8_t octets[4], float scale, uint32_t colour, bool wide);

// The selection and rules screens and the battle view of the network battle.
void DrawNetSlots();
void DrawNetRules();
void DrawNetBattleView();
