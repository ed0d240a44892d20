// STAND-IN until the start-up lands: the declarations of its pack set and shader set-up that
// the settings and progress code call. Replace this include with the start-up's header.
#pragma once

class CPackFile;

enum PackFileIdStandin { kStandinPackGameData = 0, kStandinPackSoundData = 1,
                         kStandinPackExData01 = 6, kStandinPackLoading = 8,
                         kStandinPackExData02 = 9 };

// The ten packs in their id order.
CPackFile* GetPackFiles();
bool InitShaders();
