// The chosen mission's battle set-up (the braced body of its text, after the header that the
// mission list reads at start-up), and the rules that judge a mission battle: its rating,
// its end and the merge of a result into the mission's record.
//
// What a caller must know:
// - A mission text is outside input. ReadMissionData refuses (0) a body that could not be
//   played safely: a chara count of 0 or above 32 (there would be no player, or more
//   fighters than the scene holds), kind 8 with fewer than two fighters (fighter 1 is the
//   one to protect), a team above 31 (teams are bits of a 32-bit mask), an on-field count
//   of 0 (the player would never enter). An on-field count above the chara count is read as
//   the chara count. What was read stays in the record;
//   FreeMissionData frees the fighters either way.
// - Ids below mission 30 are written in the first mission set's numbering and are remapped
//   on reading, so the caller sets the mission number before the body is read.
// - The rating, the end test and the merge read the mission scene's fighters, its
//   g_MissionData and its time left (mission_scene.h).
// - Main thread only.
#pragma once

#include <cstdint>

#include "game/settings/settings.h"
#include "game/solo/story_data.h"

class CChara;
class CTextReader;

constexpr int kMaxMissionCharas = 32;
constexpr int kMissionGrades = 5;
constexpr uint8_t kMissionFailed = 5;    // the rating of a failed mission; never stored
constexpr uint8_t kMaxMissionTeam = 31;
constexpr uint32_t kFirstUnmappedMission = 30;

// The kinds a mission can be (the header's copy for the list and the merge, the body's for
// the battle).
enum MissionKind : uint8_t {
  kMissionDefeatAll = 0,
  kMissionDefeatMany = 1,      // defeated opponents come back
  kMissionBreakObjects = 2,
  kMissionSkill1Hits = 3,      // 3, 4, 5: the target count of hits with magic skill 1, 2, 3
  kMissionKeepLife = 6,
  kMissionReflect = 7,
  kMissionProtect = 8,         // fighter 1 must not fall
  kMissionDefeatAllQuiet = 9,  // no opponent counter on screen
  kMissionSkill1Count = 10,    // 10, 11, 12: as many hits with magic skill 1, 2, 3
};

// Disabled-action words of a fighter entry that also steer the mission's placement.
constexpr uint32_t kMissionNearCentre = 0x200000;   // exactly this word: starts near the centre
constexpr uint32_t kMissionWeakPlayer = 0xFB84;     // exactly this word: the player starts weak
constexpr uint32_t kMissionNoFirstTarget = 0x20000; // this bit: the player aims at nobody

struct MissionData {
  uint8_t CharaCount;        // fighters including the player (entry 0)
  uint8_t OnFieldCount;      // on the field at once; the others wait
  uint8_t TargetCount;       // goal of the object and skill-hit kinds
  StageCharaEntry* Fighters; // CharaCount entries, calloc'ed; null before a read
  uint8_t Stage;
  uint8_t Bgm;               // PlayBattleBgm's number
  uint8_t Kind;              // MissionKind, the body copy
  uint8_t PlacedRule;        // 0-4: 0, 10, 15, 20, 30 placed objects
  float TimeLimit;           // seconds
  MissionProgress Thresholds[kMissionGrades];  // grade 0 (best) first; time or value only
  uint32_t MissionNumber;    // the list row; set before the body is read
};

// True for the kinds rated by the time left: 0, 2, 3, 4, 5 and 9.
bool IsMissionTimeKind(uint8_t kind);

// Sets the delimiters, moves past "{", reads the body, moves past "}". 0 for a null record
// or reader, or a body refused as above; else 1. Fighters the record held are freed first.
int ReadMissionData(CTextReader* reader, MissionData* data);
// Fields 1-9 of the body, then the fighters; the same result as ReadMissionData.
int ReadMissionBody(CTextReader* reader, MissionData* data);
// One fighter after the next "(", with the ids remapped below mission 30.
void ReadMissionChara(CTextReader* reader, StageCharaEntry* entry, uint32_t missionNumber);
void FreeMissionData(MissionData* data);

// 0-4 for the five grades, kMissionFailed when failed.
uint8_t ComputeMissionRating();
// Checked once per battle frame; sets the time left to exactly 0 when it has run out.
bool IsMissionBattleOver();

// The value a mission kind measures on the running battle: the defeated count (1), the
// player's life percentage (6), the reflection count (7), fighter 1's life percentage (8),
// the hits of magic skill 1-3 (10-12). 0 for other kinds or a missing fighter.
uint32_t MissionMeasure(uint8_t kind);
// Life / maximum life x 100, truncated toward zero; 0 for a fighter with no life left.
uint32_t LifePercentage(CChara* c);

// The merge of a finished mission (rating 0-4) into its record, first clear or not, by the
// header kind (the body kind picks the skill count of kinds 10-12).
void MergeMissionProgress(MissionProgress* record, uint8_t rating, bool firstClear, uint8_t headerKind,
                          uint8_t bodyKind, float timeLeft, uint32_t measure);
// Merges the running mission's result (rating 0-4) into its record: the first clear's steps
// first when the mission is not below the cleared count, then the merge, then the save.
// False when the save failed.
bool RecordMissionResult(uint8_t rating);

// The illustration a first clear writes out of the Loading pack: "Illust\IllustNN.bmp" for
// the even missions below 30 and for 30, 31 and 32; the empty name for the others.
constexpr int kMissionIllustrations = 33;
const char* MissionIllustration(uint32_t missionNumber);
