// The header of a mission text: the list entry the mission select screen shows.

#include "game/solo/mission_entry.h"

#include <cstdlib>

#include "engine/textreader.h"

int ReadMissionEntry(CTextReader* reader, MissionEntry* entry) {
  if (!entry || !reader) return 0;
  FreeMissionEntry(entry);
  reader->SetDelimiters(" \r\n\t,;()");
  entry->Title = reader->ReadQuotedString();
  entry->Kind = uint8_t(reader->ReadByte());
  for (char*& text : entry->Texts) text = reader->ReadQuotedString();
  return 1;
}

void FreeMissionEntry(MissionEntry* entry) {
  if (!entry) return;
  free(entry->Title);
  entry->Title = nullptr;
  for (char*& text : entry->Texts) {
    free(text);
    text = nullptr;
  }
}
