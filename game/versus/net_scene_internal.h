// What the network scene's own files share and game code outside them does not need.
#pragma once

#include <cstdint>

#include "game/versus/net_messages.h"

// The chat sound, played on a free voice.
constexpr uint16_t kNetChatSound = 50;
// Sound ids from here on are the announcer's, played plainly rather than by a fighter.
constexpr uint16_t kNetFirstAnnouncerSound = 104;

// Puts a line at the top of the chat ring, the oldest falling off. Call with g_NetGameLock.
void PushNetChatLine(const NetMsgChat& line);
