// Story files: the chain of battle stages of one story with its pictures, music, prologue and
// ending, and the event scripts the stages name. Both are texts of the story pack read with
// the engine's text reader (delimiters " \r\n\t,;()", "//" comments, quoted strings, case-
// sensitive keywords); their texts are code page 936 bytes, stored as they stand.
//
// A story is outside input. ReadStoryFile refuses (false) a story that could not be played
// safely: no stages, a stage that no section filled or whose script is missing (it has no
// cast), a cast of 0 or more than 32 entries, no fighter or more fighters than cast, a
// target that is no fighter, no fighter on the field at the start, a team above 3, a time limit not above 0, or a random chara
// with no free id left, or more commands than the command index reaches. What was read
// stays in the record either way; FreeStoryData / ReleaseStoryData free it.
//
// The resources a story names (its two intro-card sheets, its music, each stage's script)
// are reached through one seam (StoryResources) whose default reads the packs, so the
// reader runs without a device. Random choices go through GameRandom.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/math.h"

class CTextReader;

// ---- keywords ---------------------------------------------------------------------------------
enum StoryKeyword : uint8_t {
  kStoryPrologue = 0,
  kStoryEnding = 1,
  kStoryBattleOption = 2,
  kStoryBattleCaseOption = 3,
  kStoryTextOut = 4,
  kStoryTimeTextOut = 5,
  kStoryChangeAnimation = 6,
  kStoryChangeFace = 7,
  kStoryPlayVoice = 8,
  kStoryPlaySE = 9,
  kStoryPlayBGM = 10,
  kStoryPlayBGMFade = 11,
  kStoryStopBGM = 12,
  kStoryStopBGMFade = 13,
  kStoryCreateEffect = 14,
  kStoryStartQuake = 15,
  kStoryColorIn = 16,
  kStoryColorOut = 17,
  kStoryBlackOut = 18,
  kStoryWhiteOut = 19,
  kStoryFilterSepia = 20,
  kStoryFilterMonochrome = 21,
  kStoryEndFilter = 22,
  kStoryMoveChara = 23,
  kStoryMoveCharas = 24,
  kStorySetCamera = 25,
  kStoryMoveCamera = 26,
  kStoryWait = 27,
  kStoryBattleStart = 28,
  kStoryNextStage = 29,
  kStoryPrevStageChara = 30,
  kStoryEqual = 31,
  kStoryNotEqual = 32,
  kStoryKeywordCount = 33
};
extern const char* const g_StoryKeywords[kStoryKeywordCount];
// The keyword's number, or -1 for any other word (and for null).
int FindStoryKeyword(const char* word);

// The stage used for a stage id past the stage table, by the chara id of cast entry 1 (0-9).
extern const uint8_t g_StoryStageFallback[10];

// The ten story files of the story pack, by story index.
constexpr int kStoryFileCount = 10;
extern const char* const g_StoryFiles[kStoryFileCount];

// ---- records ----------------------------------------------------------------------------------
// One member of a stage's cast (the mission file reuses it). Field order is the record's; the
// file gives the first seven values in another order (see ReadStageCharaEntry).
struct StageCharaEntry {
  uint8_t CharaId;           // at or above the chara count: random (replaced on reading)
  uint8_t Costume;
  uint8_t Team;              // 0..3 in a story; the player's team is entry 0's
  uint8_t DamageTakenLevel;  // 0..7
  uint8_t AiLevel;           // 0..5
  uint8_t MagicRegenLevel;   // 0..3
  uint8_t AwakeningGainLevel;  // 0..5
  uint8_t NoLimit;           // mission files only
  uint32_t DisabledActions;  // mission files only
  CVector3 BattlePosition, BattleRotation;  // rotations in degrees: pitch, yaw, roll
  CVector3 EventPosition, EventRotation;
  uint8_t EventMotion;       // stored plus one from 42 up (as CChara::ChangeAnimation takes it)
  CVector3 AfterPosition, AfterRotation;
  uint8_t AfterMotion;
};

constexpr int kMaxStoryCast = 32;   // the story scene's chara table
constexpr int kMaxStoryTeam = 3;
constexpr int kStoryRulesLines = 4;

struct StoryStage {
  uint8_t castCount;
  uint8_t fighterCount;      // the first fighterCount cast entries fight; the rest act only
  uint8_t StageId;
  uint8_t BattleMusic;       // PlayBattleBgm's index
  uint8_t cardCell;          // cell of the second intro-card sheet
  float TimeLimit;           // seconds, above 0
  uint8_t onFieldCount;      // fighters on the field at the start; the others wait
  StageCharaEntry* Cast;     // castCount records
  uint8_t stockMode;         // 1 stock battle, 0 knockout battle
  uint8_t targetIndex;       // cast index to defeat; 0 = defeat the other teams
  uint8_t teamStocks;
  uint8_t TeamMembers[4];    // filled when the stage loads
  uint8_t TeamStocksLeft[4]; // filled when the stage loads
  char* ScriptName;
  char* Rules[kStoryRulesLines];
  // The stage's commands are [FirstCommand, CommandEnd) of the story's one list, so that the
  // runner neither takes the next stage's commands nor runs past the list. Empty for a stage
  // without script.
  uint16_t FirstCommand;
  uint16_t CommandEnd;
};

// Argument records, zero-filled when allocated.
struct TextArgs {
  char* Text;
  int32_t X, Y;
  uint8_t Face;
};
struct TimeTextArgs {
  char* Text;
  int32_t X, Y;
  uint8_t Face;
  float Seconds;
};
struct CharaValueArgs {
  uint8_t Cast;
  uint8_t Value;
};
struct FaceArgs {
  uint8_t Cast;
  uint8_t Cells[3];
};
struct BgmArgs {
  int16_t Slot;
  float LoopStart;
};
struct ColorArgs {
  uint8_t Red, Green, Blue;
  float Rate;  // fade level per second
};
struct MoveCharaArgs {
  uint8_t Cast;
  CVector3 Target;
};
struct MoveCharasArgs {
  uint8_t Count;
  MoveCharaArgs* Entries;
};
// Everything up to Duration has the layout of a CameraKey (Duration as its time), so that the
// runner can interpolate between two of them.
struct CameraArgs {
  float Distance;
  float Elevation;
  float Azimuth;
  CVector3 Offset;   // look-at offset
  int32_t RollFollows;
  float Duration;    // seconds
  uint8_t Cast;
};

// The stored command types (keyword numbers; 18, 19 and 25 never occur).
struct StoryCommand {
  uint32_t Type;
  void* Args;  // the command's record; null for BattleStart and NextStage
};

// More commands than the 16-bit command index reaches are refused.
constexpr uint32_t kMaxStoryCommands = 65535;

struct StoryData {
  uint8_t StageCount;        // as declared
  uint8_t CurrentStage;      // the story scene's cursor; the reader leaves it alone
  char* CardSheet;           // texture slot 10
  char* CellSheet;           // texture slot 11
  char* Music;               // sound slot 5
  float MusicLoopStart;
  uint8_t PrologueCount;
  char** Prologue;
  uint8_t EndingCount;
  char** Ending;
  StoryStage* Stages;        // StageCount records
  StoryCommand* Commands;    // the commands of all stages, in file order
  uint32_t CommandCount;
  uint32_t CommandCapacity;
  uint16_t NextCommand;      // the runner's cursor
  uint8_t ExcludedCount;
  uint8_t* Excluded;         // chara ids a random chara never becomes
  uint8_t Overflow;          // 1 when a script brought more commands than kMaxStoryCommands
};

// The running story of the story scene.
extern StoryData g_StoryData;

// ---- the seam to the packs ------------------------------------------------------------------
// What the reader needs from outside. Null members (or a null table) use the packs: sheets
// from the story pack into texture slots, the music from the sound pack as a static sound
// with one voice at the BGM volume, scripts as story pack entries.
struct StoryResources {
  bool (*LoadSheet)(const char* name, uint16_t slot);
  bool (*LoadMusic)(const char* name, uint16_t slot);
  // The entry's bytes in new memory (free with free) and their count, or null.
  uint8_t* (*ReadScript)(const char* name, int* size);
  // Gives back texture slots 8, 9, 10, 11 and 6, render target 1 and sound slots 4-7.
  void (*ReleaseSlots)();
};
// Replaces the seam (null: the packs). Returns the one that was set.
const StoryResources* SetStoryResources(const StoryResources* resources);

constexpr uint16_t kStoryCardTexture = 10;
constexpr uint16_t kStoryCellTexture = 11;
constexpr uint16_t kStoryMusicSound = 5;

// ---- reading ---------------------------------------------------------------------------------
// Reads a whole story text the caller put into the reader. The record's earlier contents are
// freed first (its current stage kept). False for a null record or reader, a missing sheet
// or music, more stage sections than declared, or a story refused (see the top).
bool ReadStoryFile(CTextReader* reader, StoryData* story);
// One stage block, its script included. A script entry that is missing leaves the stage with
// only its script name (and the rest of the block unread).
void ReadStoryStage(CTextReader* reader, StoryData* story, StoryStage* stage);
// Appends a script's commands to the story's list. False only for a null story or reader.
bool ReadStoryScript(CTextReader* reader, StoryData* story);
// A case block: picks a variant by the fighters of the stages before `stageIndex` and reads
// it into that stage. No condition holding, or a chosen variant past the count, leaves the
// stage unfilled.
void ReadBattleCaseOption(CTextReader* reader, StoryData* story, uint8_t stageIndex);
// True when `charaId` is one of the first fighterCount cast entries of a stage before
// `stageIndex`.
bool IsPrevStageChara(const StoryData* story, uint8_t stageIndex, uint8_t charaId);
// The values of one cast entry (the caller has moved past its "("): chara id, team, costume,
// magic regeneration, awakening gain, damage taken, AI level; then battle position and
// rotation, event position, rotation and motion, after-battle position, rotation and motion.
void ReadStageCharaEntry(CTextReader* reader, StageCharaEntry* entry);

// Frees everything the record owns and zeroes it.
void FreeStoryData(StoryData* story);
// The story scene's whole story: g_StoryData freed, then texture slots 8, 9, 10, 11 and 6,
// render target 1 and sound slots 4-7 released. The scene frees its running stage first.
void ReleaseStoryData();
