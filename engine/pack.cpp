#include "engine/pack.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/util.h"
#include "platform/os/os.h"

static uint32_t ReadU32LE(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

CPackFile::CPackFile() : m_Count(0), m_Entries(nullptr) { m_Path[0] = 0; }

CPackFile::~CPackFile() { Close(); }

bool CPackFile::Open(const char* path) {
  Close();
  if (!path || std::strlen(path) >= sizeof m_Path) return false;
  FILE* f = plat::OpenFile(path, "rb");
  if (!f) return false;

  long fileSize = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) fileSize = std::ftell(f);
  uint8_t countBytes[4];
  bool ok = fileSize >= 4 && std::fseek(f, 0, SEEK_SET) == 0 &&
            std::fread(countBytes, 1, 4, f) == 4;
  uint32_t count = ok ? ReadU32LE(countBytes) : 0;
  // The directory must lie inside the file; this also keeps count * 268 from overflowing.
  if (ok && uint64_t(count) * sizeof(PackEntry) > uint64_t(fileSize) - 4) ok = false;

  PackEntry* entries = nullptr;
  if (ok && count > 0) {
    entries = static_cast<PackEntry*>(AllocZeroed(size_t(count) * sizeof(PackEntry)));
    ok = entries && std::fread(entries, sizeof(PackEntry), count, f) == count;
  }
  std::fclose(f);

  for (uint32_t i = 0; ok && i < count; ++i) {
    if (!std::memchr(entries[i].name, 0, sizeof entries[i].name)) ok = false;
    // The records are little-endian on disk; this host is too, but say so once.
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&entries[i]);
    entries[i].size = ReadU32LE(raw + 260);
    entries[i].offset = ReadU32LE(raw + 264);
  }
  if (!ok) {
    std::free(entries);
    return false;
  }
  m_Entries = entries;
  m_Count = count;
  std::strcpy(m_Path, path);
  return true;
}

const PackEntry* CPackFile::FindEntry(const char* name) const {
  if (!name || !m_Entries) return nullptr;
  for (uint32_t i = 0; i < m_Count; ++i)
    if (std::strcmp(m_Entries[i].name, name) == 0) return &m_Entries[i];
  return nullptr;
}

uint8_t* CPackFile::ReadEntry(const char* name) const { return ReadEntry(FindEntry(name)); }

uint8_t* CPackFile::ReadEntry(const PackEntry* entry) const {
  if (!entry || entry->size == 0) return nullptr;
  FILE* f = plat::OpenFile(m_Path, "rb");
  if (!f) return nullptr;
  uint8_t* bytes = nullptr;
  // A size larger than the whole pack is a damaged record, not a short tail: refuse it
  // rather than hand out gigabytes of zeros.
  long fileSize = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) fileSize = std::ftell(f);
  if (fileSize >= 0 && uint64_t(entry->size) <= uint64_t(fileSize) &&
      std::fseek(f, long(entry->offset), SEEK_SET) == 0) {
    bytes = static_cast<uint8_t*>(AllocZeroed(entry->size));
    // A short read leaves the rest zero: entries that run past the end keep a zero tail.
    if (bytes) std::fread(bytes, 1, entry->size, f);
  }
  std::fclose(f);
  return bytes;
}

bool CPackFile::ExtractEntry(const char* name) const {
  const PackEntry* entry = FindEntry(name);
  if (!entry) return false;
  uint8_t* bytes = ReadEntry(entry);
  if (!bytes) return false;

  // Every folder of the name, left to right. The platform refuses names that would leave
  // the current folder ("..", absolute paths), so a pack cannot write outside it.
  std::string prefix;
  for (const char* p = entry->name; *p; ++p) {
    if (*p == '\\' && !prefix.empty()) plat::CreateFolder(prefix.c_str());
    prefix += *p;
  }
  bool ok = false;
  if (FILE* f = plat::OpenFile(entry->name, "wb")) {
    ok = true;
    for (uint32_t done = 0; ok && done < entry->size;) {
      uint32_t chunk = entry->size - done < 1024 ? entry->size - done : 1024;
      ok = std::fwrite(bytes + done, 1, chunk, f) == chunk;
      done += chunk;
    }
    // A full disk shows up at the latest when the file is closed; do not call that success.
    if (std::fclose(f) != 0) ok = false;
  }
  std::free(bytes);
  return ok;
}

void CPackFile::Close() {
  std::free(m_Entries);
  m_Entries = nullptr;
  m_Count = 0;
  m_Path[0] = 0;
}
