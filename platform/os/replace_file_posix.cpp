#include "platform/os/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/os/os.h"

namespace plat {

static bool (*g_replaceHook)(ReplaceStep) = nullptr;

void SetReplaceFileHookForTests(bool (*hook)(ReplaceStep step)) { g_replaceHook = hook; }

static bool StepAllowed(ReplaceStep step) { return !g_replaceHook || g_replaceHook(step); }

static bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

bool ReplaceFile(const char* gamePath, const void* data, size_t size, int* error) {
  int failure = 0;
  // The errno of the step that failed, or what a refusing test hook stands for.
  auto fail = [&failure](int e) {
    if (failure == 0) failure = e ? e : EIO;
    return false;
  };
  auto report = [&]() {
    if (error) *error = failure;
    return false;
  };
  if (error) *error = 0;
  std::string path;
  if (!ResolvePath(gamePath, &path, false)) {
    fail(ENOENT);
    return report();
  }
  const std::string temp = path + ".tmp";
  std::string folder = ".";
  size_t slash = path.rfind('/');
  if (slash != std::string::npos) folder = path.substr(0, slash);

  // A file that exists keeps its permissions across the replacement.
  mode_t mode = 0644;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;

  if (!StepAllowed(ReplaceStep::kOpenTemp)) {
    fail(EIO);
    return report();
  }
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) {
    fail(errno);
    return report();
  }

  const char* bytes = static_cast<const char*>(data);
  bool ok;
  if (StepAllowed(ReplaceStep::kWrite)) {
    ok = WriteAll(fd, bytes, size) || fail(errno);
  } else {
    WriteAll(fd, bytes, size / 2);
    ok = fail(ENOSPC);
  }
  if (ok) ok = (StepAllowed(ReplaceStep::kFlush) || fail(EIO)) && (fsync(fd) == 0 || fail(errno));
  // The close is checked too: some file systems report a failed write only here.
  bool closeAllowed = StepAllowed(ReplaceStep::kClose);
  if (close(fd) != 0) ok = fail(errno);
  if (!closeAllowed) ok = fail(EIO);
  if (ok)
    ok = (StepAllowed(ReplaceStep::kRename) || fail(EIO)) &&
         (rename(temp.c_str(), path.c_str()) == 0 || fail(errno));
  if (!ok) {
    unlink(temp.c_str());
    return report();
  }
  // The rename lasts only once the folder is on the disk too. The new file is in place by
  // now, so a folder that cannot be flushed leaves nothing to undo and nothing to report.
  int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return true;
}

}  // namespace plat
