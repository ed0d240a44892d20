#include "tools/sampledata/pack_writer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "platform/os/os.h"

namespace sampledata {

namespace fs = std::filesystem;

constexpr size_t kRecordSize = 268;
constexpr size_t kNameSize = 260;

void AppendU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(char(v >> (8 * i)));
}

void AppendEntryRecord(std::string* out, const std::string& name, uint32_t size, uint32_t offset) {
  std::string field = name.substr(0, kNameSize);
  field.resize(kNameSize, '\0');
  *out += field;
  AppendU32(out, size);
  AppendU32(out, offset);
}

bool BuildPack(const std::vector<PackSource>& entries, std::string* pack, std::string* error) {
  std::set<std::string> seen;
  uint64_t offset = 4 + uint64_t(kRecordSize) * entries.size();
  std::string out;
  AppendU32(&out, uint32_t(entries.size()));
  for (const PackSource& e : entries) {
    if (e.name.empty() || e.name.size() >= kNameSize || e.name.find('\0') != std::string::npos) {
      *error = "entry name must be 1 to 259 bytes without NUL: " + e.name;
      return false;
    }
    if (!seen.insert(e.name).second) {
      *error = "duplicate entry name: " + e.name;
      return false;
    }
    if (offset + e.bytes.size() > 0xFFFFFFFFull) {
      *error = "pack larger than 4 GiB";
      return false;
    }
    AppendEntryRecord(&out, e.name, uint32_t(e.bytes.size()), uint32_t(offset));
    offset += e.bytes.size();
  }
  for (const PackSource& e : entries) out += e.bytes;
  *pack = std::move(out);
  return true;
}

bool WritePack(const std::string& posixPath, const std::vector<PackSource>& entries,
               std::string* error) {
  std::string pack;
  if (!BuildPack(entries, &pack, error)) return false;
  std::ofstream f(posixPath, std::ios::binary | std::ios::trunc);
  f.write(pack.data(), std::streamsize(pack.size()));
  f.close();
  if (!f) {
    *error = "cannot write " + posixPath;
    return false;
  }
  return true;
}

bool CollectFolder(const std::string& posixFolder, std::vector<PackSource>* entries,
                   std::string* error) {
  std::error_code ec;
  fs::path root(posixFolder);
  if (!fs::is_directory(root, ec)) {
    *error = "not a folder: " + posixFolder;
    return false;
  }
  std::vector<PackSource> found;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string rel = fs::relative(it->path(), root, ec).generic_string();
    if (ec) break;
    std::replace(rel.begin(), rel.end(), '/', '\\');
    PackSource s;
    s.name = plat::Utf8ToCp936(rel.c_str());
    std::ifstream in(it->path(), std::ios::binary);
    s.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
      *error = "cannot read " + it->path().string();
      return false;
    }
    found.push_back(std::move(s));
  }
  if (ec) {
    *error = "cannot list " + posixFolder + ": " + ec.message();
    return false;
  }
  std::sort(found.begin(), found.end(),
            [](const PackSource& a, const PackSource& b) { return a.name < b.name; });
  entries->insert(entries->end(), found.begin(), found.end());
  return true;
}

}  // namespace sampledata
