// platform/os: what the game needs of the operating system, under our own names.
//
// Does: a monotonic millisecond clock (u32, wrapping), 1 ms sleeps, detached threads,
// recursive critical sections, auto- and manual-reset events with time-outs, file and
// folder access by the game's backslash paths, code page 936 conversion, the program
// folder, and the main window (see window.h).
// Does not: join threads (callers stop them with polled state values), follow paths out of
// the program folder, or convert text anywhere but at these edges.
// Thread-safe, except the clock and sleep overrides and the program folder, which are set
// once at start.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <condition_variable>
#include <string>

namespace plat {

// ---- clock -----------------------------------------------------------------------------

// Milliseconds from an arbitrary start, wrapping at 2^32 like the Windows multimedia clock.
uint32_t TimeGetTime();
// Tests drive the frame clock through this; null restores the real clock.
void SetClockOverride(uint32_t (*clock)());
// Sleeps the calling thread; with a sleep override installed, calls it instead (tests that
// drive the frame clock advance their clock there).
void SleepMs(uint32_t ms);
void SetSleepOverride(void (*sleep)(uint32_t ms));
// The 1 ms timer resolution requests are harmless no-ops here: POSIX sleeps are already fine.
inline void TimeBeginPeriod(uint32_t) {}
inline void TimeEndPeriod(uint32_t) {}

// ---- threads and locks -----------------------------------------------------------------

using ThreadProc = uint32_t (*)(void* arg);
// Starts a detached thread; false when the system refuses one. Never joined: the game
// stops its threads through state values they poll.
bool StartThread(ThreadProc proc, void* arg);

// Recursive, as the game re-enters its locks on one thread.
class CriticalSection {
 public:
  void Enter() { m_.lock(); }
  bool TryEnter() { return m_.try_lock(); }
  void Leave() { m_.unlock(); }

 private:
  std::recursive_mutex m_;
};

constexpr uint32_t kInfinite = 0xFFFFFFFFu;

class Event {
 public:
  explicit Event(bool manualReset = false, bool initiallySet = false)
      : manual_(manualReset), set_(initiallySet) {}
  void Set();
  void Reset();
  // True when the event was set within the time-out; an auto-reset event is cleared again.
  bool Wait(uint32_t timeoutMs = kInfinite);

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool manual_;
  bool set_;
};

// ---- files and folders -----------------------------------------------------------------

// Turns a game path (code page 936, backslashes, relative to the program folder) into a
// POSIX path. Folders and the file are matched whatever the case of their names when the
// exact name does not exist. False for paths that would leave the program folder (".."
// components, absolute paths) and, when mustExist, for a file that is not there.
bool ResolvePath(const char* gamePath, std::string* posixPath, bool mustExist);
// fopen over ResolvePath; null when the path is refused or the file cannot be opened.
FILE* OpenFile(const char* gamePath, const char* mode);
bool FileExists(const char* gamePath);
// Creates the folder and its missing parents; true when it exists afterwards.
bool CreateFolder(const char* gamePath);
// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const char* gamePath, std::string* bytes);

// The folder of the running program, POSIX form with a trailing '/'.
const char* GetProgramFolder();
// Makes the program's folder the current directory; all game paths are relative to it.
bool EnterProgramFolder();

// ---- text ------------------------------------------------------------------------------

// Code page 936 <-> UTF-8 and UTF-32. Bytes that do not convert become '?'.
std::string Cp936ToUtf8(const char* text, size_t length = std::string::npos);
std::string Utf8ToCp936(const char* text, size_t length = std::string::npos);
std::u32string Cp936ToUtf32(const char* text, size_t length = std::string::npos);

// Prints to standard error in UTF-8; used where a message cannot be shown.
void ReportToConsole(const char* cp936Text);

// ---- message box -----------------------------------------------------------------------

// Shows a modal message box with an OK button (UTF-8 towards SDL). Where no display can
// show it, the caption and text go to standard error instead.
void ShowMessageBox(const char* textCp936, const char* captionCp936);
// Tests catch message boxes here instead of showing them; null restores the real box.
void SetMessageBoxHook(void (*hook)(const char* textCp936, const char* captionCp936));

}  // namespace plat
