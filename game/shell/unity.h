// The unity tables: the three small lists that name the game's content, the tables of
// character definitions, stage records and mission entries read from them at start-up
// (kept in GameState), the access by index, and the loading of a character's or stage's
// resources from the right pack before a battle.
//
// The lists are little-endian, versioned, with fixed 260-byte path fields:
//   "Data\CharaUnity.dat"   u16 version 259, u8 count N, u8 selectable, u8 story count, N paths
//   "Data\StageUnity.dat"   u16 version 259, u8 count M, u8 selectable, M paths
//   "Data\MissionUnity.dat" u16 version 258, u8 count K, K names of MissionData pack entries
// They are outside input: a short list, a path without its terminator or a failed file
// leaves its table empty (count 0, null) and returns false; nothing half-read stays.
// Main thread at start-up; the resource loads run inside the loader lock.
#pragma once

#include <cstdint>

class CCharaData;
class CStage;
class CChara;

constexpr uint16_t kCharaUnityVersion = 259;
constexpr uint16_t kStageUnityVersion = 259;
constexpr uint16_t kMissionUnityVersion = 258;
constexpr uint32_t kUnityPathSize = 260;
extern const char* const kCharaUnityFile;    // "Data\CharaUnity.dat"
extern const char* const kStageUnityFile;    // "Data\StageUnity.dat"
extern const char* const kMissionUnityFile;  // "Data\MissionUnity.dat"

// Read the lists and every file they name into the tables of GameState; a table that was
// already there is freed first. False on a missing list, a wrong version, or a failed file.
bool LoadCharaUnity();
bool LoadStageUnity();
// Reads the entries from the MissionData pack (open it first); also allocates the zeroed
// mission-progress table of the same count.
bool LoadMissionUnity();
// Free a table and zero its count (Unload each definition, Release each stage, free the
// texts of each mission entry and the progress table). Shutdown calls them.
void FreeCharaTable();
void FreeStageTable();
void FreeMissionTables();
// Release the battle resources of one record of a table; nothing for an index outside it.
void ReleaseCharaDataResources(uint8_t id);
void ReleaseStageResources(uint8_t id);

// Record i, null when i is not below the count.
CCharaData* GetCharaData(uint8_t i);
CStage* GetStage(uint8_t i);

// The pack a character's or stage's resources come from (a PackFileId).
int GetCharaPackId(uint8_t chara);
int GetStagePackId(uint8_t stage);
// Companions that character `chara` loads along with itself, in order; the count, at most 3.
int GetCharaCompanions(uint8_t chara, const uint8_t** list);

// Loads character i's resources and its companions' from their packs, with the slot
// counters of GameState advanced in place. False on any failed load.
bool LoadCharaResources(uint8_t i);
// Loads stage i's resources; false when i is not below the count or a load fails.
bool LoadStageResources(uint8_t i);

// The placed-shot rule of a battle (0-4: 0, 10, 15, 20, 30 shots). Built with the shots.
void ScatterPlacedShots(CStage* stage, CChara** charas, uint8_t count, uint8_t rule, uint8_t shotType);

// -10000 when the voice setting is -10000, or when keep-running-inactive is on and the
// window is inactive; else half the voice setting.
int GetVoiceVolume();
