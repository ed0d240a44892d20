// POSIX side of platform/os: clock, threads, events, files, encoding.
#include "platform/os/os.h"

#include <dirent.h>
#include <errno.h>
#include <iconv.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace plat {

// ---- clock -----------------------------------------------------------------------------

static std::atomic<uint32_t (*)()> g_clockOverride{nullptr};

// An installed override wins. Otherwise monotonic seconds and nanoseconds are folded into
// milliseconds in 64 bits and then cut to 32, so the value wraps after about 49.7 days. For
// example, tv_sec 5 and tv_nsec 2,500,000 give 5002.
uint32_t TimeGetTime() {
  if (auto fn = g_clockOverride.load()) return fn();
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
  return uint32_t(ms);
}

void SetClockOverride(uint32_t (*clock)()) { g_clockOverride.store(clock); }

static std::atomic<void (*)(uint32_t)> g_sleepOverride{nullptr};

void SetSleepOverride(void (*sleep)(uint32_t)) { g_sleepOverride.store(sleep); }

void SleepMs(uint32_t ms) {
  // The override replaces the sleep entirely, so a test can advance its clock without waiting.
  if (auto fn = g_sleepOverride.load()) return fn(ms);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// ---- threads ---------------------------------------------------------------------------

bool StartThread(ThreadProc proc, void* arg) {
  // std::thread throws when the system cannot start a thread, and that becomes false. The thread
  // is detached so the temporary can be destroyed, and the procedure's return value is discarded.
  try {
    std::thread([proc, arg] { proc(arg); }).detach();
    return true;
  } catch (...) {
    return false;
  }
}

void Event::Set() {
  std::lock_guard<std::mutex> lk(m_);
  set_ = true;
  // A manual-reset event stays set, so every waiter is woken. An auto-reset event wakes one,
  // because that waiter clears it.
  if (manual_) cv_.notify_all(); else cv_.notify_one();
}

void Event::Reset() {
  std::lock_guard<std::mutex> lk(m_);
  set_ = false;
}

bool Event::Wait(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lk(m_);
  // The predicate covers spurious wakeups and a Set that came before the Wait. wait_for returns
  // the predicate's value, so false means the time-out passed unset.
  if (timeoutMs == kInfinite) {
    cv_.wait(lk, [this] { return set_; });
  } else if (!cv_.wait_for(lk, std::chrono::milliseconds(timeoutMs), [this] { return set_; })) {
    return false;
  }
  // The waiter clears the flag under the lock, so one Set of an auto-reset event lets exactly one
  // Wait return true.
  if (!manual_) set_ = false;
  return true;
}

// ---- text ------------------------------------------------------------------------------

static std::string Convert(const char* to, const char* from, const char* text, size_t length,
                           const char* fallback, size_t fallbackLen, size_t unitIn) {
  std::string out;
  if (!text) return out;
  if (length == std::string::npos) length = strlen(text);
  iconv_t cd = iconv_open(to, from);
  // When iconv cannot open the conversion, the text comes back unconverted.
  if (cd == (iconv_t)-1) return std::string(text, length);
  char* in = const_cast<char*>(text);
  size_t inLeft = length;
  // The buffer allows four output bytes per input byte, plus slack. On E2BIG the full buffer has
  // already been appended, so the loop simply continues with an empty one.
  std::vector<char> buf(length * 4 + 16);
  while (inLeft > 0) {
    char* o = buf.data();
    size_t oLeft = buf.size();
    size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(buf.data(), buf.size() - oLeft);
    // For invalid or truncated input, the fallback is added and one unit is skipped. The
    // null-argument call then resets the shift state. A lone lead byte at the end gives a single
    // '?' and ends the loop.
    if (r == (size_t)-1) {
      if (errno == E2BIG) continue;
      // Invalid or truncated sequence: substitute and skip one input unit.
      out.append(fallback, fallbackLen);
      size_t skip = inLeft < unitIn ? inLeft : unitIn;
      in += skip;
      inLeft -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

std::string Cp936ToUtf8(const char* text, size_t length) {
  return Convert("UTF-8", "CP936", text, length, "?", 1, 1);
}

std::string Utf8ToCp936(const char* text, size_t length) {
  return Convert("CP936", "UTF-8", text, length, "?", 1, 1);
}

std::u32string Cp936ToUtf32(const char* text, size_t length) {
  static const char32_t q = U'?';
  // The LE form is named so iconv writes no byte-order mark. Every character is then four bytes,
  // and size/4 characters are copied.
  std::string raw = Convert("UTF-32LE", "CP936", text, length, reinterpret_cast<const char*>(&q), 4, 1);
  std::u32string out(raw.size() / 4, U'\0');
  memcpy(out.data(), raw.data(), out.size() * 4);
  return out;
}

void ReportToConsole(const char* cp936Text) {
  std::string s = Cp936ToUtf8(cp936Text);
  fprintf(stderr, "%s\n", s.c_str());
}

// ---- files -----------------------------------------------------------------------------

static bool IsDir(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static bool Exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

// Finds an entry of dir whose name equals name ignoring ASCII case; the exact name wins.
static bool MatchEntry(const std::string& dir, const std::string& name, std::string* found) {
  std::string base = dir.empty() ? "." : dir;
  // The exact name is tried first with stat. The scan uses strcasecmp, which ignores ASCII case
  // only, and takes the first match in readdir order. An empty dir means the current directory.
  if (Exists(dir.empty() ? name : dir + "/" + name)) { *found = name; return true; }
  DIR* d = opendir(base.c_str());
  if (!d) return false;
  bool ok = false;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) { *found = e->d_name; ok = true; break; }
  }
  closedir(d);
  return ok;
}

bool ResolvePath(const char* gamePath, std::string* posixPath, bool mustExist) {
  if (!gamePath || !*gamePath) return false;
  // The path is converted before backslashes are replaced, because a code page 936 trail byte can
  // be 0x5C and would be mistaken for a backslash.
  std::string utf8 = Cp936ToUtf8(gamePath);
  for (char& c : utf8) if (c == '\\') c = '/';
  if (utf8[0] == '/') return false;
  std::vector<std::string> parts;
  size_t start = 0;
  // Using <= also examines the last part. Empty and "." parts are dropped, and any ".." refuses
  // the whole path. For example, "data\.\Map\a.txt" gives data, Map, a.txt.
  while (start <= utf8.size()) {
    size_t slash = utf8.find('/', start);
    if (slash == std::string::npos) slash = utf8.size();
    std::string part = utf8.substr(start, slash - start);
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts.push_back(part);
    start = slash + 1;
  }
  if (parts.empty()) return false;
  std::string path;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string found;
    std::string next;
    // Each part is matched inside the corrected path so far. Once a folder is missing, opendir
    // fails for every later part, so they are all kept as written.
    if (MatchEntry(path, parts[i], &found)) {
      next = path.empty() ? found : path + "/" + found;
    } else {
      if (mustExist) return false;
      // Not there yet: keep the rest as written (a file about to be created).
      next = path.empty() ? parts[i] : path + "/" + parts[i];
    }
    path = next;
  }
  *posixPath = path;
  return true;
}

FILE* OpenFile(const char* gamePath, const char* mode) {
  std::string p;
  // Only modes starting with 'r' need the file to exist. Reading a directory is refused.
  bool reading = mode && mode[0] == 'r';
  if (!ResolvePath(gamePath, &p, reading)) return nullptr;
  if (reading && IsDir(p)) return nullptr;
  return fopen(p.c_str(), mode);
}

bool FileExists(const char* gamePath) {
  std::string p;
  return ResolvePath(gamePath, &p, true) && !IsDir(p);
}

bool CreateFolder(const char* gamePath) {
  std::string p;
  if (!ResolvePath(gamePath, &p, false)) return false;
  std::string sofar;
  size_t start = 0;
  // Each prefix is created in turn: "a/b/c" tries "a", then "a/b", then "a/b/c". EEXIST from a
  // race is tolerated, and the final IsDir catches a file in the way.
  while (start <= p.size()) {
    size_t slash = p.find('/', start);
    if (slash == std::string::npos) slash = p.size();
    sofar = p.substr(0, slash);
    if (!sofar.empty() && !IsDir(sofar) && mkdir(sofar.c_str(), 0755) != 0 && errno != EEXIST)
      return false;
    start = slash + 1;
  }
  return IsDir(p);
}

bool ReadWholeFile(const char* gamePath, std::string* bytes) {
  FILE* f = OpenFile(gamePath, "rb");
  if (!f) return false;
  bytes->clear();
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes->append(buf, n);
  // fread returns 0 both at end of file and on error. ferror tells the two apart.
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

static std::string g_programFolder;

const char* GetProgramFolder() {
  // The result is computed once and cached. readlink writes no terminator, hence the reserved
  // byte. Cutting after the last slash keeps the trailing '/'. Without /proc the folder is "./".
  if (g_programFolder.empty()) {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
      buf[n] = 0;
      g_programFolder = buf;
      size_t slash = g_programFolder.rfind('/');
      g_programFolder.resize(slash + 1);
    } else {
      g_programFolder = "./";
    }
  }
  return g_programFolder.c_str();
}

bool EnterProgramFolder() { return chdir(GetProgramFolder()) == 0; }

}  // namespace plat
