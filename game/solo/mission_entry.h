// MissionEntry: one row of the mission table, read at start-up from the header of the
// mission's text file (an entry of the MissionData pack). The braced body of the same file
// is the battle set-up, read when the player picks the mission.
#pragma once

#include <cstdint>

class CTextReader;

// The five texts of the select screen, in the order the file gives them.
enum MissionText : int {
  kMissionGoal = 0,
  kMissionCharas = 1,      // characters used
  kMissionTimeLimit = 2,
  kMissionOpponents = 3,
  kMissionRating = 4,      // rating conditions
  kMissionTextCount = 5
};

struct MissionEntry {
  char FileName[260];                 // the name listed in "Data\MissionUnity.dat"
  char* Title;                        // malloc'ed; null when the file has none
  uint8_t Kind;                       // MissionKind, the header copy
  char* Texts[kMissionTextCount];     // malloc'ed; null when empty
};

// Sets the reader's delimiters to " \r\n\t,;()" and reads the title, the kind and the five
// texts into the entry (its file name is filled by the caller). 0 for a null entry or
// reader, else 1. Texts the entry held before are freed.
int ReadMissionEntry(CTextReader* reader, MissionEntry* entry);
// Frees the six texts and nulls them.
void FreeMissionEntry(MissionEntry* entry);
