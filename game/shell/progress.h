// What the player's progress opens up: the characters, stages and battle music the selection
// screens offer, the number of stories and title menu items, and the illustrations that may
// appear as loading pictures. Also the player's own music files, battle music on its sound
// slot, and the random loading picture. Main thread only.
#pragma once

#include <cstdint>

// The 16 built-in battle tracks by track number (pack entry names).
extern const char* const g_BattleBgmFiles[16];
// The 46 loading pictures: 0-21 in GameData, 22-27 in ExData01, 28-45 (illustrations) in
// Loading.
extern const char* const g_LoadingPictures[46];

// Rebuilds every list of the registry block from the story flags, the mission-progress count
// and the survival best; the total music count keeps the user files counted. Always 1.
int RebuildUnlockLists();
// Counts the user music files "BGM\Bgm01.wav" upward into the total, up to the first gap.
void CountUserBgm();
// The path of user music file u (1-21).
void UserBgmPath(int u, char* out, int size);

// Battle music on sound slot 3 (streamed, one voice; starting it is the caller's): track i
// when i < n, else user file i - (built-in count) + 1 when it exists, else a random one of
// all. The track number played, or 16 for a user file.
uint8_t PlayBattleBgm(uint8_t i, uint8_t n);
// The same with i an index into the built-in music list; the result is the list's track.
uint8_t PlaySelectableBgm(uint8_t i, uint8_t n);

// Illustrations unlocked by k stored mission results (at most 18).
int UnlockedIllustrations(int k);
// The loading picture for a draw r of rand(), by the loading-pictures setting and k.
int ChooseLoadingPicture(int32_t setting, int k, int r);
// Loads a random loading picture into texture slot 0 and draws one frame of it; the result
// is EndFrame's.
bool DrawLoadingPicture();
