// What the network scene's own files share and game code outside them does not need.
#pragma once

#include <cstdint>

#include "game/versus/net_messages.h"

// The chat sound, played on a free voice.
constexpr uint16_t kNetChatSound = 50;
// Sound ids from here on are the announcer's, played plainly rather than by a fighter.
constexpr uint16_t kNetFirstAnnouncerSound = 104;

// Slot types of the room: played on this program, or on another one.
constexpr uint8_t kNetSlotLocal = 1;
constexpr uint8_t kNetSlotRemote = 2;

// Every slot's relay budget full again (a new scene, or a test's new room).
void ResetNetRelayBudgets();

// Puts a line at the top of the chat ring, the oldest falling off. Call with g_NetGameLock.
void PushNetChatLine(const NetMsgChat& line);

// ---- entry screen (net_entry.cpp) ----

// Typing `digit` at address position 0..11 (octet position / 3; hundreds, tens, units by
// position % 3): the octet takes the digit only when it stays at most 255. True when kept.
bool TypeAddressDigit(uint8_t octets[4], uint32_t position, int digit);
// The entry cursor after up (or down) from `cursor`: the address and history items are
// the joining program's only.
uint32_t MoveNetEntryCursor(uint32_t cursor, bool up, bool host);
// The history cursor (two columns of 12) after one direction bit.
uint32_t MoveHistoryCursor(uint32_t cursor, uint16_t direction);
// Starts the transport as host or joining program; the scene state tells the result.
void StartNetGame();
int UpdateNetEntryMenu();
int UpdateAddressHistoryPicker();
// The digit whose key is down (main row or keypad), or -1.
int HeldAddressDigit();

// ---- lobby (net_lobby.cpp) ----

// The lobby's sub-states; from kLobbyToSelect on, the room fades toward the selection.
enum LobbySubState : uint8_t { kLobbyFadeIn = 0, kLobbyInput = 1, kLobbyToSelect = 2, kLobbyLeave = 3 };

// The host's check of its joined players: every remote slot whose peer is gone or not
// connected is emptied, and the room goes out again when anyone was. The number removed.
// Call with g_NetGameLock held.
int CheckNetPeers();
// The lobby's peer-check period, in seconds.
constexpr float kNetPeerCheckSeconds = 0.2f;
// Seconds between two chat macros.
constexpr float kNetMacroCooldown = 1.5f;
