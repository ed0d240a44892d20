// The sound table's queue for calls made off its owner thread (sound_queue.cpp). Not for
// game code: the public calls of sound.h route themselves.
#pragma once

#include <cstdint>

class CVector3;

// The thread that calls InitSound owns the table; ShutdownSound lets it go and drops what
// is still queued.
void SetSoundOwnerThread();
void ClearSoundOwnerThread();

bool DeferPlaySoundVoice(uint16_t slot, uint8_t voice, uint32_t playFlags, bool rewind);
bool DeferPlaySoundOnFreeVoice(uint16_t slot, uint32_t playFlags, bool rewind);
bool DeferStopSoundVoice(uint16_t slot, uint8_t voice, bool rewind);
bool DeferStopSound(uint16_t slot);
bool DeferSetSoundVoiceVolume(uint16_t slot, uint8_t voice, int32_t volume);
bool DeferFadeSoundVoice(uint16_t slot, uint8_t voice, uint32_t mode, int32_t start, int32_t target,
                         int32_t step);
bool DeferSetSoundVoicePosition(uint16_t slot, uint8_t voice, const CVector3* position, bool follow);
