// A temporary folder that a test works in: created empty, made the current folder (game
// paths are relative to it), removed with everything in it afterwards.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vorn_test {

class ScratchFolder {
 public:
  ScratchFolder() {
    char tmpl[] = "/tmp/vorn-core-XXXXXX";
    if (mkdtemp(tmpl)) path_ = tmpl;
    old_ = std::filesystem::current_path();
    if (!path_.empty()) std::filesystem::current_path(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

  // Writes a file below the folder (POSIX relative path), creating its folders.
  static bool Write(const std::string& rel, const std::string& bytes) {
    std::filesystem::path p(rel);
    std::error_code ec;
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(f);
  }
  static std::string Read(const std::string& rel) {
    std::ifstream f(rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }

 private:
  std::string path_;
  std::filesystem::path old_;
};

}  // namespace vorn_test
