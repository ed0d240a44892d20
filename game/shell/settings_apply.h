// The settings put to work: the display mode, the players' keys and the sound volumes, from
// the live settings or from the options page's copy. The settings file itself and its
// records are in game/settings; this is the part that needs the device, input and sound.
// Main thread only.
#pragma once

#include <cstdint>

#include "engine/graphics.h"
#include "game/settings/settings.h"

// Reads the settings file (creating it when missing) and applies it with ApplySettings(0).
// Registers the unlock-list rebuild as the step after every save. False when the version is
// refused, the file can be neither read nor created, or the display mode cannot be set.
bool LoadGameConfig();

// fromEdit 0 (start-up): the live display mode when it is not the start-up window, and the
// keys. fromEdit 1 (the options page accepted): the edit copy's display mode when it differs,
// the keys, then the edit copy becomes live, volumes follow and the file is saved. False when
// the mode change fails (nothing is copied then) or, from the edit copy, when the save fails.
bool ApplySettings(int32_t fromEdit);
// After ApplySettings(1) returned false: when the settings took effect and only their save
// failed, tells the player so and why (a box and standard error); the game goes on with
// them. Nothing when the display mode could not be changed (the live settings then stayed).
void TellFailedOptionsSave();
// Gives player 0 or 1 its buttons and keyboard flag; the keyboard serves at most one player,
// player 1 first, and without pads player 1 always has it.
void ApplyKeyConfig(uint8_t player, int32_t fromEdit);
// Each sound slot's offset from its volume setting: slots 0-9 music, 10-72 effects, 73 up
// voices; the opening movie's volume from the music setting.
void ApplyVolumes();
void SetAllSoundVolumeOffsets(int32_t offset);
// Half a volume setting (rounded toward zero) is what a slot gets; silence stays silence.
int32_t VolumeOffsetOf(int32_t setting);
// The music offset now: silent when the setting is, or while the game keeps running with an
// inactive window.
int GetBgmVolume();
// {0, 0, w, h} of the live resolution; another resolution value leaves w and h as they were.
RECT* GetScreenRect(RECT* rect);
