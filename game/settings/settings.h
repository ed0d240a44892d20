// The settings file "Data\GameConfig.dat" and the two records it fills: the settings block
// (kept twice, live and the options page's copy) and the game's registry block, which also
// holds the saved player data and the content tables read at start-up.
//
// Both programs link this module, so it knows nothing of scenes, the display or sound:
// applying settings to those lives in the game's shell. The file is read and written field by
// field, little-endian; no record is ever read from disk as it lies in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CCharaData;
class CStage;
struct MissionEntry;

// Stored in the file as these 84 bytes; the offsets in the comments are the file block's.
struct GameSettings {
  uint8_t Resolution;          // 0: 640x480, 1: 800x600, 2: 1024x768
  uint8_t Padding0[3];
  int32_t FullScreen;          // 4
  int32_t Fps60;               // 8: nonzero draws every 17 ms, else every 34 ms
  int32_t BoundaryDisplay;     // 12
  int32_t LoadReduction;       // 16
  int32_t ScreenShake;         // 20
  int32_t Reserved;            // 24: kept, used by neither program
  int32_t BgmVolume;           // 28: hundredths of a decibel, -10000..0
  int32_t SeVolume;            // 32
  int32_t VoiceVolume;         // 36
  int32_t UseKeyboard[2];      // 40: player 1, player 2
  uint8_t PadButtons[2][10];   // 48: pad button of each command button
  uint8_t Difficulty;          // 68: story difficulty 0-3
  uint8_t Padding1[3];
  int32_t OpeningMovie;        // 72
  int32_t KeepRunning;         // 76: run on, silent, while the window is inactive
  int32_t LoadingPictures;     // 80: bit 0 built-in pictures, bit 1 unlocked illustrations
};
static_assert(sizeof(GameSettings) == 84, "the settings block is 84 bytes in the file");

// Four octets in address order; 256 matches any octet.
struct IpRule {
  uint16_t Octet[4];
};

struct ChatMacro {
  char Text[41];     // NUL-terminated
  uint8_t TeamOnly;  // 1: sent to the own team only
};

// One mission's best result, stored in the file byte for byte in this layout.
struct MissionProgress {
  uint8_t Rating;      // 0 (best) to 4
  uint8_t Padding[3];
  uint32_t Value;      // count, or life percentage
  float Time;          // the largest time left, in seconds
};

// The game's registry block: in memory only, partly saved in the settings file.
struct GameState {
  uint16_t NextTextureSlot;     // run-time slots start here (141 after start-up and resets)
  uint16_t NextMeshSlot;        // 124
  uint16_t NextSkinMeshSlot;    // 2
  uint16_t NextEffectSlot;      // 369
  uint16_t NextSoundSlot;       // 136
  uint8_t BuiltinBgmCount;      // unlocked built-in battle BGMs
  uint8_t TotalBgmCount;        // built-in plus user BGM files
  uint8_t BgmList[16];          // selectable built-in BGM numbers, 255 = empty
  uint8_t CharaCount;           // characters in the chara table
  uint8_t SelectableCharaCount; // unlocked characters
  uint8_t CharaList[14];        // unlocked character ids, 255 = empty
  uint8_t StoryCount;           // selectable stories (8, 9 or 10)
  uint8_t MissionCount;         // missions in the mission table
  uint8_t MissionProgressCount; // k of the file: missions with a stored result
  MissionProgress* MissionProgressTable;  // one record per mission
  MissionEntry* MissionTable;
  uint32_t SurvivalBest;
  CCharaData* CharaTable;
  uint8_t StageCount;
  uint8_t SelectableStageCount;
  uint8_t StageList[9];         // unlocked stage ids, 255 = empty
  uint8_t TitleMenuSize;        // 6 or 8 items
  CStage* StageTable;
  uint32_t UnlockFlags;         // bit i: story i cleared
  char PlayerName[17];
  uint8_t AddressHistory[24][4];
  uint32_t PermittedOnly;
  uint16_t PermittedCount;
  IpRule* PermittedList;
  uint16_t RefusedCount;
  IpRule* RefusedList;
  int32_t TextInputFlag;        // 1 while the network scene's text box takes typing
  ChatMacro ChatMacros[8];
};

extern GameSettings g_Settings;
extern GameSettings g_EditSettings;
extern GameState g_GameState;

GameSettings* GetSettings();
GameSettings* GetEditSettings();
GameState* GetGameState();

// ---- the settings file -------------------------------------------------------------------

constexpr uint16_t kGameConfigVersion = 273;
constexpr const char* kGameConfigPath = "Data\\GameConfig.dat";
// A file with no address rules and no mission records.
constexpr uint32_t kGameConfigBaseSize = 552;

// What a read of the settings file found.
enum GameConfigResult {
  kGameConfigRead = 0,     // read (as far as the file goes)
  kGameConfigMissing = 1,  // no file
  kGameConfigRefused = 2,  // a version newer than this program writes
};

// What is wrong with a settings file, beyond what the reading itself mends.
enum GameConfigFault : uint8_t {
  kConfigFine = 0,
  kConfigCut,         // ends inside a part: that part and the ones after it keep defaults
  kConfigTrailing,    // holds bytes after its last part; everything before them was read
  kConfigBadVersion,  // a version number no program wrote: nothing of the file is used
  kConfigNewer,       // a newer program's file: refused, and never written over
};
// The parts of the file, in file order.
enum GameConfigPart : uint8_t {
  kConfigPartVersion, kConfigPartSettings, kConfigPartName, kConfigPartHistory,
  kConfigPartUnlocks, kConfigPartRules, kConfigPartMissions, kConfigPartSurvival,
  kConfigPartMacros, kConfigPartCount
};
struct GameConfigCheck {
  GameConfigFault fault = kConfigFine;
  GameConfigPart cutIn = kConfigPartVersion;  // kConfigCut: the first part not read whole
  uint16_t version = 0;
  size_t size = 0;       // bytes in the file
  size_t expected = 0;   // kConfigTrailing: the bytes its version and counts call for
};
// Versions above the current one up to this one are taken for a newer program's file; a
// number beyond it was never written by any program, so the file is damaged.
constexpr uint16_t kNewestLikelyGameConfigVersion = kGameConfigVersion + 100;

// Reads a whole settings file from memory into the two records. Every field starts at its
// default and keeps it where the file ends early; values out of range are brought back into
// it; address lists are allocated anew (ReleaseAddressRules frees them); at most
// state->MissionCount mission records land in state->MissionProgressTable. A refused version
// still leaves the records at their defaults, and so does a version no program wrote (read,
// with nothing of it used). `check`, when given, says what is wrong with the file.
GameConfigResult ParseGameConfig(const uint8_t* data, size_t size, GameSettings* settings,
                                 GameState* state, GameConfigCheck* check = nullptr);
// What is wrong with the bytes of a settings file, keeping nothing of them.
GameConfigCheck CheckGameConfig(const std::string& bytes);

// The text both programs show for a file that is not fine: that it is damaged (or newer)
// and what of it could not be read; with a `keptAs` path, where its bytes were kept.
std::string DescribeGameConfigFault(const GameConfigCheck& check, const std::string& keptAs);

// Where a damaged settings file is kept before anything replaces it: beside it, under a
// name that says so. The first free name of this one, "...damaged-2", "...damaged-3" and so
// on is taken, or the one that already holds these very bytes: the same damage is not kept
// twice, and an earlier copy is never overwritten.
constexpr const char* kDamagedGameConfigPath = "Data\\GameConfig.dat.damaged";
// False when no copy could be written. `keptAs`: the game path of the copy.
bool KeepDamagedGameConfig(const std::string& bytes, std::string* keptAs);
// For a file that is not fine: keeps it (KeepDamagedGameConfig) and gives the text to show,
// which says where it was kept or that it could not be. Empty for a fine file.
std::string DescribeKeptGameConfig(const std::string& bytes, const GameConfigCheck& check);
// The settings file of the current version, as bytes.
std::string BuildGameConfig(const GameSettings& settings, const GameState& state);

// Reads "Data\GameConfig.dat" into g_Settings and g_GameState. A missing file is created with
// the defaults and read back. A damaged file is read as far as it goes and kept beside
// itself (KeepDamagedGameConfig); GetGameConfigReport then says what was wrong. False when
// the version is refused (the file stays as it is) or when the file can be neither read nor
// created; the report says which.
bool ReadGameConfig();
// What the last ReadGameConfig found wrong, for the player; empty when the file was fine.
const std::string& GetGameConfigReport();

// Why a save failed.
enum GameConfigSaveError {
  kSaveOk = 0,
  kSaveNewerFile,   // the file on disk is a newer program's: it is never written over
  kSaveNoCopy,      // the damaged file on disk could not be kept first
  kSaveDiskFull,
  kSaveReadOnly,    // the folder or the file may not be written
  kSaveOtherError,
};
// Replaces "Data\GameConfig.dat" with `bytes`, after keeping a damaged file that is there.
// Never writes over a newer program's file. False, with the old file untouched, on failure.
bool ReplaceGameConfig(const std::string& bytes, GameConfigSaveError* error = nullptr);
// The reason of a failed save, for the player.
const char* DescribeSaveError(GameConfigSaveError error);
// Replaces the settings file whole with g_Settings and g_GameState (ReplaceGameConfig), then
// runs the step registered with SetGameConfigSavedHook. False, with the old file untouched,
// when any part of the save fails; GetLastSaveError then says why.
bool SaveGameConfig();
GameConfigSaveError GetLastSaveError();
// The game rebuilds its unlock lists after every save; the settings tool registers nothing.
void SetGameConfigSavedHook(int (*afterSave)());

// Frees the permitted and refused address lists of the registry block (counts become 0).
void ReleaseAddressRules(GameState* state);

// ---- defaults and copies -----------------------------------------------------------------

// Defaults in g_Settings except the key fields; the saved player data of g_GameState cleared.
void SetDefaultSettings();
// The options page's defaults item: display, sound and difficulty of g_EditSettings only.
void SetDefaultEditSettings();
// Player 0 or 1: keyboard or pad by the number of pads, buttons 0-9, into the edit copy
// (toEdit) or the live one.
void SetDefaultKeyMap(uint8_t player, int32_t toEdit);
void CopySettingsToEdit();
void CopyKeyConfigToEdit(uint8_t player);
// 1 when the device's vertex and pixel shaders are both 2.0 or better.
int HasShaderModel2();
