// The Vorn program itself on a private virtual display, started from a folder that holds
// a copy of the program and its data, as a player's installation does.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "tools/sampledata/dataset/dataset.h"
#include "tools/sampledata/effect_file.h"
#include "tools/sampledata/pack_writer.h"
#include "engine/app.h"
#include "engine/effect.h"
#include "engine/graphics.h"
#include "engine/texture_slots.h"
#include "game/fighter/chara_data.h"
#include "game/settings/settings.h"
#include "game/shell/frameloop.h"
#include "game/shell/preload.h"
#include "game/shell/startup.h"
#include "game/shell/unity.h"
#include "game/versus/text_input.h"
#include "services/sound.h"
#include "support/window_grab.h"
#include "support/xvfb_session.h"

namespace {

const char kTitle[] = "Vorn -Quillmoot- ";

std::string TempFolder() {
  char tmpl[] = "/tmp/vorn-e2e-XXXXXX";
  return mkdtemp(tmpl) ? tmpl : "/tmp";
}

// The sample data set, written once for all tests; each test installs a copy of the program
// next to links to it (and its own settings file), as a player's installation holds them.
struct SampleData {
  std::string folder;
  std::string brokenGameData;  // GameData.gdp with a broken effect file
  std::string exData01WithoutEntry;  // ExData01.gdp without skinned mesh 0
  std::string cutGameData;  // GameData.gdp cut to 1000 bytes
};

// Skinned mesh 0 of the fixed loads: its loader says so when the entry is missing.
const char kRemovedEntry[] = "Model\\Chara07\\Bubbo.x";

// The data set's pack file `pack` as written under `folder`.
std::string PackPath(const std::string& folder, int pack) {
  const std::string name = kPackFileNames[pack];
  return folder + "/Data/" + name.substr(name.find('\\') + 1);
}

// A pack's entries in their stored order, read back from the file: a u32 count, 268-byte
// records (260-byte name, u32 size, u32 offset), then the bytes.
std::vector<sampledata::PackSource> ReadPack(const std::string& path) {
  std::vector<sampledata::PackSource> out;
  std::ifstream f(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  const uint32_t count = u32(0);
  for (uint32_t i = 0; i < count && 4 + size_t(i + 1) * 268 <= bytes.size(); ++i) {
    const size_t record = 4 + size_t(i) * 268;
    const uint32_t size = u32(record + 260), offset = u32(record + 264);
    if (size_t(offset) + size > bytes.size()) break;
    out.push_back({std::string(bytes.c_str() + record, strnlen(bytes.c_str() + record, 260)), bytes.substr(offset, size)});
  }
  return out;
}

std::string g_sampleFolder;  // made by the first test that needs it, removed after the last
// The suite's copy of the data set (written once per run), and the two damaged packs made from
// its own files rather than from a data set built anew.
const SampleData& Sample() {
  static SampleData data = [] {
    SampleData d;
    d.folder = TempFolder();
    g_sampleFolder = d.folder;
    std::string error;
    EXPECT_TRUE(sampledata::WriteDataSet(d.folder, &error)) << error;
    std::vector<sampledata::PackSource> gameData = ReadPack(PackPath(d.folder, 0));
    bool effectFile = false;
    for (sampledata::PackSource& e : gameData)
      if (e.name == sampledata::kEffectFileName) {
        e.bytes = "technique Version_20 { this is not an effect";
        effectFile = true;
      }
    EXPECT_TRUE(effectFile) << sampledata::kEffectFileName;
    d.brokenGameData = d.folder + "/GameData-broken.gdp";
    EXPECT_TRUE(sampledata::WritePack(d.brokenGameData, gameData, &error)) << error;
    const std::vector<sampledata::PackSource> whole = ReadPack(PackPath(d.folder, kPackExData01));
    std::vector<sampledata::PackSource> exData01;
    for (const sampledata::PackSource& e : whole)
      if (e.name != kRemovedEntry) exData01.push_back(e);
    EXPECT_EQ(exData01.size() + 1, whole.size()) << kRemovedEntry;
    d.exData01WithoutEntry = d.folder + "/ExData01-without-entry.gdp";
    EXPECT_TRUE(sampledata::WritePack(d.exData01WithoutEntry, exData01, &error)) << error;
    d.cutGameData = d.folder + "/GameData-cut.gdp";
    std::filesystem::copy_file(d.folder + "/Data/GameData.gdp", d.cutGameData);
    std::filesystem::resize_file(d.cutGameData, 1000);
    sampledata::ReleaseLabelFonts();
    return d;
  }();
  return data;
}

// The data set is about 150 MB: it must not stay behind in the temporary folder after a run.
class RemoveSampleData : public ::testing::Environment {
 public:
  void TearDown() override {
    std::error_code ec;
    if (!g_sampleFolder.empty()) std::filesystem::remove_all(g_sampleFolder, ec);
  }
};
const ::testing::Environment* const kRemoveSampleData = ::testing::AddGlobalTestEnvironment(new RemoveSampleData);

struct Installation {
  std::string folder;
  std::string exe;
};
enum class Damage { kNone, kNoExData02, kBrokenEffectFile, kMissingEntry, kCutGameData, kNoStoryData, kBrokenChara };
// The character file the broken-character installation cuts short.
const char kBrokenCharaFile[] = "Chara03.dat";
Installation Install(Damage damage = Damage::kNone) {
  namespace fs = std::filesystem;
  const SampleData& data = Sample();
  Installation inst;
  inst.folder = TempFolder();
  inst.exe = inst.folder + "/Vorn";
  std::error_code ec;
  fs::copy_file(VORN_EXE, inst.exe, ec);
  EXPECT_FALSE(ec) << ec.message();
  fs::create_directories(inst.folder + "/Data", ec);
  for (const fs::directory_entry& e : fs::directory_iterator(data.folder + "/Data")) {
    const std::string name = e.path().filename().string();
    const std::string to = inst.folder + "/Data/" + name;
    if (name == "ExData02.gdp" && damage == Damage::kNoExData02) continue;
    if (name == "StoryData.gdp" && damage == Damage::kNoStoryData) continue;
    if (name == "GameData.gdp" && damage == Damage::kBrokenEffectFile)
      fs::create_symlink(data.brokenGameData, to, ec);
    else if (name == "GameData.gdp" && damage == Damage::kCutGameData)
      fs::create_symlink(data.cutGameData, to, ec);
    else if (name == "Chara" && damage == Damage::kBrokenChara) {
      // The folder of its own, every file linked but one, which is cut short.
      fs::create_directory(to, ec);
      for (const fs::directory_entry& f : fs::directory_iterator(e.path())) {
        const std::string file = to + "/" + f.path().filename().string();
        if (f.path().filename() == kBrokenCharaFile) {
          fs::copy_file(f.path(), file, ec);
          fs::resize_file(file, 40, ec);
        } else {
          fs::create_symlink(f.path(), file, ec);
        }
      }
    }
    else if (name == "ExData01.gdp" && damage == Damage::kMissingEntry)
      fs::create_symlink(data.exData01WithoutEntry, to, ec);
    else if (name == "GameConfig.dat")
      fs::copy_file(e.path(), to, ec);
    else
      fs::create_symlink(e.path(), to, ec);
    EXPECT_FALSE(ec) << name << ": " << ec.message();
  }
  fs::create_directory_symlink(data.folder + "/Movie", inst.folder + "/Movie", ec);
  EXPECT_FALSE(ec) << ec.message();
  return inst;
}

// Holds the start-up's loads: the character list, which the program reads once its loading
// screen runs, becomes a pipe that the test fills when it has seen what it waits for.
struct HeldLoads {
  std::string path, bytes;
};
HeldLoads HoldLoads(const Installation& inst) {
  HeldLoads held;
  held.path = inst.folder + "/Data/CharaUnity.dat";
  std::ifstream in(Sample().folder + "/Data/CharaUnity.dat", std::ios::binary);
  held.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  EXPECT_FALSE(held.bytes.empty());
  EXPECT_EQ(unlink(held.path.c_str()), 0);
  EXPECT_EQ(mkfifo(held.path.c_str(), 0644), 0) << strerror(errno);
  return held;
}

// Lets the loads go on: writes the list into the pipe once the program has opened it.
bool ReleaseLoads(const HeldLoads& held) {
  int fd = -1;
  if (!XvfbSession::WaitFor([&] { return (fd = open(held.path.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }, 30000))
    return false;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  signal(SIGPIPE, SIG_IGN);  // a program that ends while reading fails the write, not the test
  size_t done = 0;
  while (done < held.bytes.size()) {
    ssize_t n = write(fd, held.bytes.data() + done, held.bytes.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  close(fd);
  return done == held.bytes.size();
}

void RemoveFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  EXPECT_FALSE(ec);
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  size_t start = s.find_first_not_of(' ');
  return start == std::string::npos ? "" : s.substr(start);
}

// Ids of the windows whose name is exactly the title (the search is a pattern; '-' and
// ' ' are plain there).
std::vector<std::string> FindWindows(const XvfbSession& x) {
  std::vector<std::string> ids;
  std::istringstream in(x.Run(std::string("xdotool search --name '^") + kTitle + "$'"));
  for (std::string id; in >> id;) ids.push_back(id);
  return ids;
}

std::string WindowInfo(const XvfbSession& x, const std::string& id, const char* field) {
  std::istringstream in(x.Run("xwininfo -id " + id));
  for (std::string line; std::getline(in, line);) {
    size_t at = line.find(field);
    if (at != std::string::npos) return Trim(line.substr(at + strlen(field)));
  }
  return "";
}

// What the close box does: the window manager's polite request to close.
bool RequestClose(const XvfbSession& x, const std::string& id) {
  // A window gone meanwhile is a failed request, not the end of the test: Xlib's own handler
  // ends the process that made it.
  XSetErrorHandler(IgnoreWindowGrabErrors);
  Display* d = XOpenDisplay(x.display().c_str());
  if (!d) return false;
  Window w = Window(std::stoul(id));
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  bool ok = XSendEvent(d, w, False, NoEventMask, &ev) != 0;
  XFlush(d);
  XCloseDisplay(d);
  return ok;
}

// The window's contents as the X server has them.
struct Screenshot {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  uint32_t At(int x, int y) const { return rgb.empty() ? 0 : rgb[size_t(y) * size_t(width) + size_t(x)]; }
};
Screenshot Capture(const XvfbSession& x, const std::string& id) {
  Screenshot shot;
  XSetErrorHandler(IgnoreWindowGrabErrors);
  Display* d = XOpenDisplay(x.display().c_str());
  if (!d) return shot;
  XWindowAttributes attr{};
  Window w = Window(std::stoul(id));
  if (XGetWindowAttributes(d, w, &attr) && attr.map_state == IsViewable) {
    XImage* img = XGetImage(d, w, 0, 0, unsigned(attr.width), unsigned(attr.height), AllPlanes, ZPixmap);
    if (img) {
      shot.width = attr.width;
      shot.height = attr.height;
      shot.rgb.resize(size_t(shot.width) * size_t(shot.height));
      // The usual 24-bit visual is read a row at a time: a pixel call per texel cost the polls
      // tens of milliseconds a grab, taken from the program under test.
      const bool direct = img->bits_per_pixel == 32 && img->red_mask == 0xFF0000 && img->green_mask == 0xFF00 &&
                          img->blue_mask == 0xFF &&
                          img->byte_order == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst);
      for (int y = 0; y < shot.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(img->data + size_t(y) * size_t(img->bytes_per_line));
        for (int x2 = 0; x2 < shot.width; ++x2)
          shot.rgb[size_t(y) * size_t(shot.width) + size_t(x2)] =
              (direct ? row[x2] : uint32_t(XGetPixel(img, x2, y))) & 0xFFFFFF;
      }
      XDestroyImage(img);
    }
  }
  XCloseDisplay(d);
  return shot;
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8)
    if (abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

// The sheet as the sample data draws it, and where its parts land in a 640x480 window: the
// sheet stretched over the window, the label and the prompt at (10, 435) scaled by 0.625.
const sampledata::Canvas& Sheet() {
  static sampledata::Canvas c = [] {
    sampledata::Canvas sheet = sampledata::DrawLoadingSheet(-1);
    sampledata::ReleaseLabelFonts();
    return sheet;
  }();
  return c;
}
struct Part {
  int left, top, right, bottom;  // in the window
  float texLeft, texTop, scaleX, scaleY;
};
const Part kSheetPart = {0, 0, 640, 480, 2, 0, 1018.0f / 640, 768.0f / 480};
const Part kLabelPart = {10, 435, 175, 475, 0, 769, 1 / 0.625f, 1 / 0.625f};
const Part kPromptPart = {10, 435, 250, 470, 0, 833, 1 / 0.625f, 1 / 0.625f};

// Most points of a grid over the part show the sheet's texels there.
bool Shows(const Screenshot& shot, const Part& p) {
  if (shot.width != 640 || shot.height != 480) return false;
  int match = 0, total = 0;
  for (int gy = 1; gy < 6; ++gy)
    for (int gx = 1; gx < 8; ++gx) {
      int x = p.left + (p.right - p.left) * gx / 8, y = p.top + (p.bottom - p.top) * gy / 6;
      uint32_t want = Sheet().At(uint32_t(p.texLeft + float(x - p.left) * p.scaleX),
                                 uint32_t(p.texTop + float(y - p.top) * p.scaleY)) & 0xFFFFFF;
      ++total;
      if (Near(shot.At(x, y), want, 20)) ++match;
    }
  return match * 10 >= total * 8;
}

// The version text: white letters where the sheet has none.
bool ShowsVersionText(const Screenshot& shot) {
  if (shot.width != 640) return false;
  for (int y = 98; y < 122; ++y)
    for (int x = 222; x < 300; ++x)
      if (Near(shot.At(x, y), 0xFFFFFF, 20)) return true;
  return false;
}

bool ShowsSheet(const XvfbSession& x, const std::string& id) { return Shows(Capture(x, id), kSheetPart); }
bool ShowsPrompt(const XvfbSession& x, const std::string& id) {
  Screenshot s = Capture(x, id);
  return Shows(s, kSheetPart) && Shows(s, kPromptPart) && ShowsVersionText(s);
}

// A key of the game's keyboard layout ('Z', the decide key), held until the program shows it
// took it (`taken`, within `timeoutMs`): a press of a fixed length can fall between the input
// polls of a program slowed by a busy machine. False when it was not taken.
template <class Taken>
bool PressGameKey(const XvfbSession& x, const std::string& id, Taken taken, int timeoutMs) {
  x.Run("xdotool windowfocus --sync " + id);
  x.Run("xdotool keydown z");
  const bool ok = XvfbSession::WaitFor(taken, timeoutMs);
  x.Run("xdotool keyup z");
  return ok;
}

// The id of the top-level window with exactly this name (UTF-8), or "".
std::string FindWindowByName(const XvfbSession& x, const std::string& nameUtf8) {
  std::istringstream in(x.Run("xwininfo -root -children"));
  const std::string quoted = "\"" + nameUtf8 + "\"";
  for (std::string line; std::getline(in, line);) {
    size_t q = line.find(quoted);
    if (q == std::string::npos) continue;
    std::istringstream words(line);
    std::string id;
    words >> id;
    return id;
  }
  return "";
}

// Presses OK on the message box with the caption; false when none came up.
bool ConfirmMessageBox(const XvfbSession& x, const std::string& captionUtf8) {
  std::string id;
  if (!XvfbSession::WaitFor([&] { return !(id = FindWindowByName(x, captionUtf8)).empty(); }, 30000)) return false;
  x.Run("xdotool windowfocus --sync " + id);
  x.Run("xdotool key Return");
  return true;
}

// Why no window came: whether the program has already ended (a copy that finds the display's
// claim taken ends at once with -1), and what it wrote.
std::string NoWindow(pid_t pid, const std::string& log) {
  siginfo_t info{};
  // Looked at, not reaped: the process guard still waits for it.
  std::string why = "the program still runs";
  if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
    why = info.si_code == CLD_EXITED ? "the program ended with status " + std::to_string(info.si_status)
                                     : "the program ended by a signal";
  return why + "\n" + ReadBytes(log);
}

TEST(VornProgram, OneWindowSecondCopyRaisesItAndClosingEndsWithZero) {
  XvfbSession x;
  ASSERT_TRUE(x.Start());
  // Started from another folder than its own, as a user might.
  Installation inst = Install();
  std::string cwd = TempFolder();
  ProcessGuard first{x.Spawn(inst.exe, cwd, cwd + "/first.txt")};
  ASSERT_GT(first.pid, 0);
  std::vector<std::string> ids;
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return (ids = FindWindows(x)).size() == 1; }, 30000))
      << NoWindow(first.pid, cwd + "/first.txt");
  const std::string id = ids[0];
  EXPECT_EQ(x.Run("xdotool getwindowname " + id), std::string(kTitle) + "\n");
  EXPECT_EQ(WindowInfo(x, id, "Width:"), "640");
  EXPECT_EQ(WindowInfo(x, id, "Height:"), "480");

  // Hidden from view, then a second copy: it ends with -1 and no window of its own, and
  // the first window comes back. (The first copy answers while it handles its window's
  // events, which it does from the loading screen on.)
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return ShowsPrompt(x, id); }, 60000)) << ReadBytes(cwd + "/first.txt");
  x.Run("xdotool windowunmap " + id);
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return WindowInfo(x, id, "Map State:") == "IsUnMapped"; }, 10000));
  ProcessGuard second{x.Spawn(inst.exe, cwd, cwd + "/second.txt")};
  int status = XvfbSession::WaitExit(second.pid, 20000);
  ASSERT_NE(status, XvfbSession::kTimedOut) << "the second copy did not end";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255) << ReadBytes(cwd + "/second.txt");
  EXPECT_EQ(FindWindows(x).size(), 1u);
  EXPECT_TRUE(XvfbSession::WaitFor([&] { return WindowInfo(x, id, "Map State:") == "IsViewable"; }, 10000));

  // Closed while the loading screen waits for its key: the program still ends.
  ASSERT_TRUE(RequestClose(x, id));
  status = XvfbSession::WaitExit(first.pid, 20000);
  ASSERT_NE(status, XvfbSession::kTimedOut) << "closing the window did not end the program";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadBytes(cwd + "/first.txt");
  RemoveFolder(cwd);
  RemoveFolder(inst.folder);
}

// The loads are held until the test has read the loading screen back: the sample data loads
// in about a second, about as long as the screen waits before its first frame.
TEST(VornProgram, LoadingScreenThenKeyStartsTheFirstSceneAndClosingEndsWithZero) {
  XvfbSession x;
  ASSERT_TRUE(x.Start());
  Installation inst = Install();
  const HeldLoads held = HoldLoads(inst);
  ProcessGuard vorn{x.Spawn(inst.exe, inst.folder, inst.folder + "/stderr.txt")};
  std::vector<std::string> ids;
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return (ids = FindWindows(x)).size() == 1; }, 30000))
      << NoWindow(vorn.pid, inst.folder + "/stderr.txt");
  const std::string id = ids[0];
  // While the data loads: the sheet, the version text and the loading label.
  Screenshot loading;
  ASSERT_TRUE(XvfbSession::WaitFor(
      [&] {
        loading = Capture(x, id);
        return Shows(loading, kSheetPart) && Shows(loading, kLabelPart);
      },
      60000))
      << ReadBytes(inst.folder + "/stderr.txt");
  EXPECT_TRUE(ShowsVersionText(loading));
  EXPECT_FALSE(Shows(loading, kPromptPart)) << "the prompt before the loads ended";
  ASSERT_TRUE(ReleaseLoads(held)) << "the program did not read the character list";
  // After the loads, the key prompt blinks until a key.
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return ShowsPrompt(x, id); }, 120000)) << ReadBytes(inst.folder + "/stderr.txt");
  // The screen fades out and the first scene starts: the loading sheet is gone.
  ASSERT_TRUE(PressGameKey(x, id, [&] { return Capture(x, id).width == 640 && !ShowsSheet(x, id); }, 30000))
      << ReadBytes(inst.folder + "/stderr.txt");
  EXPECT_EQ(FindWindows(x).size(), 1u);

  ASSERT_TRUE(RequestClose(x, id));
  int status = XvfbSession::WaitExit(vorn.pid, 30000);
  ASSERT_NE(status, XvfbSession::kTimedOut) << "closing the window did not end the program";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadBytes(inst.folder + "/stderr.txt");
  RemoveFolder(inst.folder);
}

// A settings file cut inside its settings block: the program says so, and what of it could
// not be read, before its loading screen; keeps the file beside itself; and starts.
TEST(VornProgram, ADamagedSettingsFileIsToldKeptAndTheGameStarts) {
  XvfbSession x;
  ASSERT_TRUE(x.Start());
  Installation inst = Install();
  const std::string config = inst.folder + "/Data/GameConfig.dat", log = inst.folder + "/stderr.txt";
  const std::string cut = ReadBytes(config).substr(0, 60);
  {
    std::ofstream out(config, std::ios::binary | std::ios::trunc);
    out << cut;
  }
  ProcessGuard vorn{x.Spawn(inst.exe, inst.folder, log)};
  std::vector<std::string> ids;
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return (ids = FindWindows(x)).size() == 1; }, 30000))
      << NoWindow(vorn.pid, log);
  ASSERT_TRUE(ConfirmMessageBox(x, u8"错误 ")) << ReadBytes(log);
  const std::string told = ReadBytes(log);
  EXPECT_NE(told.find(u8"已损坏"), std::string::npos) << told;
  EXPECT_NE(told.find(u8"无法读取的部分：基本设置、玩家名称"), std::string::npos) << told;
  EXPECT_NE(told.find(u8"Data\\GameConfig.dat.damaged"), std::string::npos) << told;
  EXPECT_EQ(ReadBytes(inst.folder + "/Data/GameConfig.dat.damaged"), cut);
  // The start-up goes on: the loading screen, its key, the first scene.
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return ShowsPrompt(x, ids[0]); }, 120000)) << ReadBytes(log);
  ASSERT_TRUE(PressGameKey(
      x, ids[0], [&] { return Capture(x, ids[0]).width == 640 && !ShowsSheet(x, ids[0]); }, 30000))
      << ReadBytes(log);
  ASSERT_TRUE(RequestClose(x, ids[0]));
  int status = XvfbSession::WaitExit(vorn.pid, 30000);
  ASSERT_NE(status, XvfbSession::kTimedOut);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadBytes(log);
  // Nothing was saved on the way: the damaged file and its copy are as they were.
  EXPECT_EQ(ReadBytes(config), cut);
  EXPECT_EQ(ReadBytes(inst.folder + "/Data/GameConfig.dat.damaged"), cut);
  RemoveFolder(inst.folder);
}

// Name, kind, size and time of everything below a folder (linked files by their target).
std::map<std::string, std::string> Listing(const std::string& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> out;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
    std::ostringstream what;
    what << int(e.symlink_status().type());
    if (e.is_regular_file())
      what << ' ' << e.file_size() << ' ' << e.last_write_time().time_since_epoch().count();
    out[e.path().string()] = what.str();
  }
  return out;
}

// A start-up that fails reports with the one message box and ends with -1: before the
// loading screen when a pack is missing or cut, after the key prompt when the effect file or
// a character file is broken (the loading screen ends first, so no thread draws while the
// program ends), and after the loader's own message and the key prompt when a pack lacks an
// entry. The box and the standard error name the file and what was wrong with it. The
// installation, settings file included, is left as it was.
TEST(VornProgram, FailedStartUpShowsTheMessageAndEndsWithMinusOne) {
  struct Case {
    const char* name;
    Damage damage;
    bool promptFirst;
    bool loaderMessage;
    const char* told;  // on the standard error, as in the box
  } cases[] = {
      {"missing Data\\ExData02.gdp", Damage::kNoExData02, false, false,
       u8"Data\\ExData02.gdp：找不到文件"},
      {"broken Shader\\VornEffects.fx", Damage::kBrokenEffectFile, true, false,
       u8"Data\\GameData.gdp：其中的 Shader\\VornEffects.fx 无法载入"},
      {"Data\\ExData01.gdp without Model\\Chara07\\Bubbo.x", Damage::kMissingEntry, true, true,
       u8"Data\\ExData01.gdp：其中的 Model\\Chara07\\Bubbo.x 无法载入（缺少这一项）"},
      {"Data\\GameData.gdp cut to 1000 bytes", Damage::kCutGameData, false, false,
       u8"Data\\GameData.gdp：文件不完整"},
      {"missing Data\\StoryData.gdp", Damage::kNoStoryData, false, false,
       u8"Data\\StoryData.gdp：找不到文件"},
      {"broken Data\\Chara\\Chara03.dat", Damage::kBrokenChara, true, false,
       u8"Data\\Chara\\Chara03.dat：文件不完整或已损坏（40 字节）"},
  };
  XvfbSession x;
  ASSERT_TRUE(x.Start());
  const std::string logs = TempFolder();
  for (const Case& c : cases) {
    Installation inst = Install(c.damage);
    const std::string log = logs + "/stderr.txt";
    const auto before = Listing(inst.folder);
    ProcessGuard vorn{x.Spawn(inst.exe, inst.folder, log)};
    std::vector<std::string> ids;
    ASSERT_TRUE(XvfbSession::WaitFor([&] { return (ids = FindWindows(x)).size() == 1; }, 30000))
        << c.name << ": " << NoWindow(vorn.pid, log);
    // The loader's message comes while the loading screen waits for the loads: the key
    // prompt cannot come before it is confirmed, the program's own message not before the key.
    if (c.loaderMessage) { ASSERT_TRUE(ConfirmMessageBox(x, u8"错误 ")) << c.name << ": no message from the loader"; }
    if (c.promptFirst) {
      ASSERT_TRUE(XvfbSession::WaitFor([&] { return ShowsPrompt(x, ids[0]); }, 120000)) << c.name << ReadBytes(log);
      EXPECT_EQ(FindWindowByName(x, u8"错误 "), "") << c.name << ": a message before the key";
      // Taken: the loading screen fades, or the program's message comes at once.
      ASSERT_TRUE(PressGameKey(
          x, ids[0], [&] { return !ShowsSheet(x, ids[0]) || !FindWindowByName(x, u8"错误 ").empty(); }, 30000))
          << c.name << ReadBytes(log);
    }
    ASSERT_TRUE(ConfirmMessageBox(x, u8"错误 ")) << c.name;
    if (!c.promptFirst) { EXPECT_FALSE(ShowsSheet(x, ids[0])) << c.name << ": the loading screen was shown"; }
    int status = XvfbSession::WaitExit(vorn.pid, 30000);
    ASSERT_NE(status, XvfbSession::kTimedOut) << c.name;
    ASSERT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), 255) << c.name << ReadBytes(log);
    const std::string told = ReadBytes(log);
    EXPECT_NE(told.find(u8"进程无法启动游戏"), std::string::npos) << c.name << told;
    EXPECT_NE(told.find(c.told), std::string::npos) << c.name << told;
    EXPECT_EQ(Listing(inst.folder), before) << c.name << ": the installation changed";
    RemoveFolder(inst.folder);
  }
  RemoveFolder(logs);
}

// Another program destroying the window (a task killer, xdotool's windowclose) ends the
// game as closing it does.
TEST(VornProgram, WindowDestroyedByAnotherProgramEndsWithZero) {
  XvfbSession x;
  ASSERT_TRUE(x.Start());
  Installation inst = Install();
  std::string cwd = inst.folder;
  ProcessGuard vorn{x.Spawn(inst.exe, cwd, cwd + "/stderr.txt")};
  std::vector<std::string> ids;
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return (ids = FindWindows(x)).size() == 1; }, 30000))
      << NoWindow(vorn.pid, cwd + "/stderr.txt");
  ASSERT_TRUE(XvfbSession::WaitFor([&] { return ShowsPrompt(x, ids[0]); }, 60000)) << ReadBytes(cwd + "/stderr.txt");
  x.Run("xdotool windowclose " + ids[0]);
  int status = XvfbSession::WaitExit(vorn.pid, 20000);
  ASSERT_NE(status, XvfbSession::kTimedOut);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadBytes(cwd + "/stderr.txt");
  RemoveFolder(cwd);
}

TEST(VornProgram, NoDisplayEndsWithAMessageAndNonZeroStatus) {
  const std::string folder = TempFolder(), log = folder + "/stderr.txt";
  const pid_t test = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    XvfbSession::DieWithTheTest(test);
    setenv("DISPLAY", ":7919", 1);  // nothing listens there
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    freopen(log.c_str(), "w", stderr);
    execl(VORN_EXE, VORN_EXE, static_cast<char*>(nullptr));
    _exit(127);
  }
  ProcessGuard guard{pid};
  int status = XvfbSession::WaitExit(pid, 20000);
  ASSERT_NE(status, XvfbSession::kTimedOut);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_NE(ReadBytes(log).find("display"), std::string::npos) << ReadBytes(log);
  RemoveFolder(folder);
}

}  // namespace

namespace {

// In this process, on the same sample data: a battle's character and stage take run-time
// slots, and the reset between battles gives them back.
TEST(VornData, ResetBattleResourcesAfterACharaAndAStage) {
  const std::string data = Sample().folder;
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ASSERT_TRUE(g_App.CreateMainWindow(nullptr, "reset test", 640, 480, 101, MainWndProc));
  ASSERT_EQ(chdir(data.c_str()), 0);  // the window made the program's folder current
  ASSERT_TRUE(InitGraphics(&g_App, 0, 0, 0));
  ASSERT_TRUE(InitSound(&g_App, false, 136));
  // Ends what runs even when an assertion returns early: the mixer's thread must not outlive it.
  struct Shutdown {
    ~Shutdown() {
      ShutdownGame();
      ShutdownEffects();
      ShutdownSound();
      ShutdownGraphics();
      plat::DestroyMainWindow();
    }
  } shutdown;
  ASSERT_TRUE(InitEffects());
  ASSERT_TRUE(OpenPackFiles());
  ASSERT_TRUE(LoadCharaUnity());
  ASSERT_TRUE(LoadStageUnity());
  ASSERT_TRUE(g_TextInput.Init(kTextInputCapacity));
  GameState* gs = GetGameState();
  ResetBattleResources();

  // The stage's objects and effects use the fixed slots.
  ASSERT_TRUE(PreloadResources());
  ASSERT_TRUE(LoadSecondPreloadTable());
  ASSERT_TRUE(LoadCharaResources(0));
  ASSERT_TRUE(LoadStageResources(0));
  EXPECT_GT(gs->NextTextureSlot, 141);
  const uint16_t textureAfter = gs->NextTextureSlot, meshAfter = gs->NextMeshSlot;
  EXPECT_GT(gs->NextMeshSlot + gs->NextSkinMeshSlot, 124 + 2);
  EXPECT_EQ(GetCharaData(0)->ResourcesLoaded, 1);

  EXPECT_EQ(ResetBattleResources(), 2);
  EXPECT_EQ(gs->NextTextureSlot, 141);
  EXPECT_EQ(gs->NextMeshSlot, 124);
  EXPECT_EQ(gs->NextSkinMeshSlot, 2);
  EXPECT_EQ(gs->NextEffectSlot, 369);
  EXPECT_EQ(gs->NextSoundSlot, 136);
  EXPECT_EQ(GetCharaData(0)->ResourcesLoaded, 0);
  // The next battle takes the same slots again, from texture 141 on.
  ASSERT_TRUE(LoadCharaResources(0));
  ASSERT_TRUE(LoadStageResources(0));
  EXPECT_EQ(gs->NextTextureSlot, textureAfter);
  EXPECT_EQ(gs->NextMeshSlot, meshAfter);
  EXPECT_NE(GetTexture(141), nullptr);
}

}  // namespace
