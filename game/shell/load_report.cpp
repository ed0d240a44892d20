#include "game/shell/load_report.h"

#include <cstdint>
#include <cstdio>
#include <mutex>

#include "platform/os/os.h"

namespace {

std::mutex g_Lock;
std::string g_Notes;
int g_NoteCount = 0;
// A chain of failures notes each link; past a screenful the box would not fit, and the
// first notes name the cause.
constexpr int kMaxNotes = 12;

}  // namespace

void NoteLoadFailure(const std::string& file, const std::string& what) {
  std::lock_guard<std::mutex> hold(g_Lock);
  if (g_NoteCount >= kMaxNotes) return;
  ++g_NoteCount;
  g_Notes += file + "：" + what + "\n";
}

std::string GetLoadFailures() {
  std::lock_guard<std::mutex> hold(g_Lock);
  return g_Notes;
}

void ClearLoadFailures() {
  std::lock_guard<std::mutex> hold(g_Lock);
  g_Notes.clear();
  g_NoteCount = 0;
}

void ShowLoadFailures(const char* headline) {
  std::string text = headline;
  const std::string notes = GetLoadFailures();
  if (!notes.empty()) text += "\n\n" + notes.substr(0, notes.size() - 1);
  ClearLoadFailures();
  plat::ReportToConsole(text.c_str());
  plat::ShowMessageBox(text.c_str(), "错误 ");
}

std::string DescribePackFailure(const char* gamePath) {
  if (!plat::FileExists(gamePath)) return "找不到文件";
  FILE* f = plat::OpenFile(gamePath, "rb");
  if (!f) return "无法打开文件";
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  uint8_t head[4] = {};
  const bool read = size >= 4 && std::fseek(f, 0, SEEK_SET) == 0 && std::fread(head, 1, 4, f) == 4;
  std::fclose(f);
  if (!read) return "文件不完整：只有 " + std::to_string(size < 0 ? 0 : size) + " 字节";
  const uint64_t count = uint64_t(head[0]) | uint64_t(head[1]) << 8 | uint64_t(head[2]) << 16 |
                         uint64_t(head[3]) << 24;
  const uint64_t needed = 4 + count * 268;
  if (needed > uint64_t(size))
    return "文件不完整：目录有 " + std::to_string(count) + " 项，需要 " + std::to_string(needed) +
           " 字节，文件只有 " + std::to_string(size) + " 字节";
  return "文件已损坏：目录中的名称无效";
}

std::string DescribeFileFailure(const char* gamePath) {
  if (!plat::FileExists(gamePath)) return "找不到文件";
  std::string bytes;
  if (!plat::ReadWholeFile(gamePath, &bytes)) return "无法读取文件";
  return "文件不完整或已损坏（" + std::to_string(bytes.size()) + " 字节），无法载入";
}
