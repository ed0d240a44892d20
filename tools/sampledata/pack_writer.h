// Writes .gdp pack archives in exactly the layout CPackFile reads: a u32 entry count, one
// 268-byte record per entry (260-byte NUL-terminated name, u32 size, u32 absolute offset),
// then the entries' bytes in order. Little-endian throughout.
//
// Used by the sample data set, by the tests to build their fixtures, and by vorn-pack.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sampledata {

struct PackSource {
  std::string name;   // code page 936, backslash separators, at most 259 bytes
  std::string bytes;
};

// The pack as bytes. False (with a reason) for a name that is empty, too long or holds a
// NUL, for two entries of the same name, or when the pack would not fit 32-bit offsets.
bool BuildPack(const std::vector<PackSource>& entries, std::string* pack, std::string* error);
// BuildPack, written to a POSIX path.
bool WritePack(const std::string& posixPath, const std::vector<PackSource>& entries,
               std::string* error);
// Every regular file below a folder (POSIX path), named relative to it with backslashes and
// converted to code page 936, sorted by name.
bool CollectFolder(const std::string& posixFolder, std::vector<PackSource>* entries,
                   std::string* error);

// Raw parts for tests that build damaged packs by hand.
void AppendU32(std::string* out, uint32_t v);
void AppendEntryRecord(std::string* out, const std::string& name, uint32_t size, uint32_t offset);

}  // namespace sampledata
