// vorn-pack: makes, lists and unpacks .gdp pack archives.
//
//   vorn-pack create OUT.gdp DIR        every file below DIR, named relative to it with
//                                       backslashes ("Texture\Title\Title_01.dds")
//   vorn-pack list PACK                 one line per entry: name and size in bytes
//   vorn-pack extract PACK NAME OUTFILE the bytes of one entry (NAME exactly, case counts)
//   vorn-pack verify DIR                every row of the game's preload tables: is its entry in
//                                       its pack below DIR, and does the game's own loader
//                                       take it; prints what is missing or broken
//
// Command-line paths are ordinary POSIX paths; entry names are shown and taken in UTF-8 and
// stored in code page 936, as the game stores all text. Reading goes through the game's own
// pack reader, so what this lists is what the game sees.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/effect.h"
#include "engine/graphics.h"
#include "engine/pack.h"
#include "game/settings/settings.h"
#include "game/shell/preload.h"
#include "game/shell/startup.h"
#include "game/shell/unity.h"
#include "platform/audio/audio.h"
#include "platform/os/os.h"
#include "platform/os/window.h"
#include "services/sound.h"
#include "tools/sampledata/pack_writer.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: vorn-pack create OUT.gdp DIR\n"
               "       vorn-pack list PACK\n"
               "       vorn-pack extract PACK NAME OUTFILE\n"
               "       vorn-pack verify DIR\n");
  return 2;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "vorn-pack: %s\n", message.c_str());
  return 1;
}

// The game's reader takes paths relative to the current folder, so move next to the pack.
bool OpenPack(const std::string& posixPath, CPackFile* pack) {
  std::error_code ec;
  fs::path abs = fs::absolute(posixPath, ec);
  if (ec || chdir(abs.parent_path().c_str()) != 0) return false;
  std::string name = plat::Utf8ToCp936(abs.filename().string().c_str());
  return pack->Open(name.c_str());
}

int Create(const std::string& out, const std::string& dir) {
  std::vector<sampledata::PackSource> entries;
  std::string error;
  if (!sampledata::CollectFolder(dir, &entries, &error)) return Fail(error);
  if (!sampledata::WritePack(out, entries, &error)) return Fail(error);
  return 0;
}

int List(const std::string& path) {
  CPackFile pack;
  if (!OpenPack(path, &pack)) return Fail("cannot open pack " + path);
  const PackEntry* e = pack.GetEntries();
  for (uint32_t i = 0; i < pack.GetEntryCount(); ++i)
    std::printf("%s %u\n", plat::Cp936ToUtf8(e[i].name).c_str(), e[i].size);
  return 0;
}

int Extract(const std::string& path, const std::string& name, const std::string& outFile) {
  std::error_code ec;
  fs::path out = fs::absolute(outFile, ec);
  if (ec) return Fail("bad output path " + outFile);
  CPackFile pack;
  if (!OpenPack(path, &pack)) return Fail("cannot open pack " + path);
  std::string stored = plat::Utf8ToCp936(name.c_str());
  const PackEntry* entry = pack.FindEntry(stored.c_str());
  if (!entry) return Fail("no entry " + name);
  uint8_t* bytes = pack.ReadEntry(entry);
  if (!bytes && entry->size != 0) return Fail("cannot read entry " + name);
  std::ofstream f(out, std::ios::binary | std::ios::trunc);
  if (bytes) f.write(reinterpret_cast<const char*>(bytes), std::streamsize(entry->size));
  std::free(bytes);
  f.close();
  if (!f) return Fail("cannot write " + outFile);
  return 0;
}

std::string g_LastBox;

void KeepBox(const char* text, const char* caption) {
  g_LastBox = plat::Cp936ToUtf8(caption) + ": " + plat::Cp936ToUtf8(text);
}

// Loads every row the way the start-up does, into a hidden window's device and a silent sound
// table, but goes on after a failure so that one run lists everything that is wrong.
int Verify(const std::string& dir) {
  std::error_code ec;
  fs::path data = fs::absolute(dir, ec);
  if (ec) return Fail("bad folder " + dir);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  plat::SetMessageBoxHook(KeepBox);
  plat::UseMemorySoundOutput(true);
  // The window makes the program's folder the current one, so enter the data folder after.
  static CApplication app;
  if (!app.CreateMainWindow(nullptr, "vorn-pack verify", 64, 48, 101, plat::DefaultWindowProc) ||
      !InitGraphics(&app, 0, 0, 0) || !InitSound(&app, false, 136) || !InitEffects())
    return Fail("cannot start the graphics, sound or effects");
  if (chdir(data.c_str()) != 0) return Fail("cannot enter " + dir);
  CPackFile* packs = GetPackFiles();
  int bad = 0;
  for (int i = 0; i < kPackFileCount; ++i)
    if (!packs[i].Open(kPackFileNames[i])) {
      std::printf("missing pack %s\n", plat::Cp936ToUtf8(kPackFileNames[i]).c_str());
      ++bad;
    }
  if (bad) return 1;

  struct Table {
    const PreloadRow* rows;
    size_t count;
  };
  const Table tables[] = {{&kLoadingSheetRow, 1}, {kPreloadTable, kPreloadTableSize}, {kFixedLoadTable, kFixedLoadTableSize}};
  size_t rows = 0;
  for (const Table& t : tables)
    for (size_t i = 0; i < t.count; ++i) {
      const PreloadRow& row = t.rows[i];
      if (row.name) ++rows;
      std::string pack = plat::Cp936ToUtf8(kPackFileNames[row.pack]);
      if (row.name && !packs[row.pack].FindEntry(row.name)) {
        std::printf("missing %s in %s (slot %u)\n", plat::Cp936ToUtf8(row.name).c_str(), pack.c_str(), row.slot);
        ++bad;
        continue;
      }
      g_LastBox.clear();
      if (!LoadPreloadRow(row, packs)) {
        std::printf("cannot load %s from %s (slot %u)%s%s\n", row.name ? plat::Cp936ToUtf8(row.name).c_str() : "(step)",
                    pack.c_str(), row.slot, g_LastBox.empty() ? "" : ": ", g_LastBox.c_str());
        ++bad;
      }
    }

  // The listed content: the three lists, every file they name, and each character's and
  // stage's resources from its pack, with the run-time slots counted from the fixed ones.
  GameState* gs = GetGameState();
  gs->NextTextureSlot = kFirstFreeTextureSlot;
  gs->NextMeshSlot = kFirstFreeMeshSlot;
  gs->NextSkinMeshSlot = kFirstFreeSkinMeshSlot;
  gs->NextEffectSlot = kFirstFreeEffectSlot;
  gs->NextSoundSlot = kFirstFreeSoundSlot;
  struct List {
    const char* name;
    bool (*load)();
  };
  const List lists[] = {{"Data\\CharaUnity.dat", LoadCharaUnity},
                        {"Data\\StageUnity.dat", LoadStageUnity},
                        {"Data\\MissionUnity.dat", LoadMissionUnity}};
  for (const List& l : lists)
    if (!l.load()) {
      std::printf("cannot read %s or a file it names\n", l.name);
      ++bad;
    }
  for (uint8_t i = 0; i < gs->CharaCount; ++i)
    if (!LoadCharaResources(i)) {
      std::printf("cannot load the resources of character %u\n", i);
      ++bad;
    }
  for (uint8_t i = 0; i < gs->StageCount; ++i)
    if (!LoadStageResources(i)) {
      std::printf("cannot load the resources of stage %u\n", i);
      ++bad;
    }
  std::printf("%u characters, %u stages, %u missions\n", gs->CharaCount, gs->StageCount, gs->MissionCount);
  FreeCharaTable();
  FreeStageTable();
  FreeMissionTables();
  ShutdownEffects();
  ShutdownSound();
  ShutdownGraphics();
  plat::DestroyMainWindow();
  if (bad) {
    std::printf("%d problems; %zu preload rows checked\n", bad, rows);
    return 1;
  }
  std::printf("all %zu preload rows and the listed content present and loadable\n", rows);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string cmd = argv[1];
  if (cmd == "create" && argc == 4) return Create(argv[2], argv[3]);
  if (cmd == "list" && argc == 3) return List(argv[2]);
  if (cmd == "extract" && argc == 5) return Extract(argv[2], argv[3], argv[4]);
  if (cmd == "verify" && argc == 3) return Verify(argv[2]);
  return Usage();
}
