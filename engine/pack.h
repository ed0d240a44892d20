// CPackFile: reads the game's .gdp pack archives.
//
// A pack is a u32 entry count, that many 268-byte PackEntry records, and the entries' bytes
// at their own absolute offsets (little-endian, no magic, no compression). The directory is
// read once by Open and kept; every read opens the pack file again, so the pack is never held
// open between reads. Names are compared byte for byte, case-sensitively.
//
// A pack is outside input: Open refuses a directory that runs past the end of the file or
// holds a name without its terminator. An entry whose data runs past the end of the file
// reads with a zero-filled tail; one larger than the whole pack file is refused. Failures are false or null, without a message.
// Reads of one pack may run on several threads; Open and Close may not.
#pragma once

#include <cstdint>

struct PackEntry {
  char name[260];   // NUL-terminated, backslash separators
  uint32_t size;    // bytes
  uint32_t offset;  // absolute, from the start of the pack file
};
static_assert(sizeof(PackEntry) == 268, "PackEntry is stored as 268 bytes");

class CPackFile {
 public:
  CPackFile();
  ~CPackFile();
  CPackFile(const CPackFile&) = delete;
  CPackFile& operator=(const CPackFile&) = delete;

  // Reads the directory of the pack at the game path. An open pack is closed first.
  bool Open(const char* path);
  // The first entry named exactly `name`, or null.
  const PackEntry* FindEntry(const char* name) const;
  // The entry's bytes in new zero-filled memory (free it with free), or null when the entry
  // is missing, has size 0, is larger than the whole pack file, or the pack cannot be
  // reopened.
  uint8_t* ReadEntry(const char* name) const;
  uint8_t* ReadEntry(const PackEntry* entry) const;
  // Writes the entry to the file of the same name relative to the current folder, creating
  // its folders; an existing file is overwritten. False when the entry is missing or empty,
  // or the file cannot be written.
  bool ExtractEntry(const char* name) const;
  void Close();

  uint32_t GetEntryCount() const { return m_Count; }
  const PackEntry* GetEntries() const { return m_Entries; }
  const char* GetPath() const { return m_Path; }

 private:
  char m_Path[260];
  uint32_t m_Count;
  PackEntry* m_Entries;
};
