// The failure texts of the sound module, shown in a message box captioned "错误 ".
#pragma once

enum SoundError {
  kSoundErrCreateDevice,
  kSoundErrCooperativeLevel,
  kSoundErrPrimaryBuffer,
  kSoundErrWaveOpen,
  kSoundErrWaveRead,
  kSoundErrOggOpen,
  kSoundErrOggRead,
  kSoundErrCreateBuffer,
  kSoundErrLockBuffer,
  kSoundErrCount
};

const char* SoundErrorText(SoundError code);
// Shows the text of `code` with the module's caption.
void ShowSoundError(SoundError code);
