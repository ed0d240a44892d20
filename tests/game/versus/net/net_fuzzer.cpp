// The libFuzzer target over the message handler (built with clang, VORN_FUZZ=ON): the same
// entry as the suite's mutation run, against four sample fighters made once. Given an empty
// corpus folder as its first argument, it writes the golden seeds into it first.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/app.h"
#include "engine/effect.h"
#include "engine/graphics.h"
#include "game/fighter/chara.h"
#include "game/shell/unity.h"
#include "game/versus/net_scene.h"
#include "net_fuzz_entry.h"
#include "net_scene_fixture.h"
#include "platform/audio/audio.h"
#include "platform/os/os.h"
#include "platform/os/window.h"
#include "services/sound.h"
#include "tools/sampledata/sample_fighter.h"
#include "tools/sampledata/unity_writer.h"

namespace {

CChara* g_Fighters[4];

void WriteGameFile(const std::string& gamePath, const std::string& bytes) {
  std::string p = gamePath;
  for (char& c : p)
    if (c == '\\') c = '/';
  std::filesystem::path fp(p);
  if (fp.has_parent_path()) std::filesystem::create_directories(fp.parent_path());
  std::ofstream(fp, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

void Fail(const char* what) {
  std::fprintf(stderr, "net fuzzer set-up failed: %s\n", what);
  std::exit(1);
}

void WriteSeeds(const char* folder) {
  std::filesystem::path dir(folder);
  if (!std::filesystem::is_directory(dir) || !std::filesystem::is_empty(dir)) return;
  int i = 0;
  for (const std::string& s : nettest::NetFuzzSeeds())
    std::ofstream(dir / ("seed" + std::to_string(i++)), std::ios::binary).write(s.data(), std::streamsize(s.size()));
}

void SetUpScene() {
  char tmpl[] = "/tmp/vorn_netfuzz_XXXXXX";
  if (!mkdtemp(tmpl)) Fail("folder");
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  plat::SetMessageBoxHook([](const char*, const char*) {});
  if (!g_App.CreateMainWindow(nullptr, "net fuzz", 160, 120, 101, plat::DefaultWindowProc)) Fail("window");
  std::filesystem::current_path(tmpl);
  if (!InitGraphics(&g_App, 0, 0, 0)) Fail("graphics");
  plat::UseMemorySoundOutput(false);
  if (!InitSound(nullptr, false, 136) || !InitEffects()) Fail("sound or effects");
  ResizeEffectTable(369);
  sampledata::SampleFighter sample = sampledata::MakeSampleFighter(sampledata::SampleFighterOptions());
  for (auto& [path, bytes] : sampledata::SampleFighterFiles(sample, "Data\\Chara\\Sample.chr")) WriteGameFile(path, bytes);
  sampledata::CharaUnityDesc unity;
  unity.SelectableCount = 3;
  unity.Paths = {"Data\\Chara\\Sample.chr", "Data\\Chara\\Sample.chr", "Data\\Chara\\Sample.chr"};
  WriteGameFile("Data\\CharaUnity.dat", sampledata::WriteCharaUnity(unity));
  if (!LoadCharaUnity()) Fail("chara table");
  if (!GetCharaData(0)) Fail("definition");
}

// Fresh fighters now and then, so that effects and summons do not pile up over a long run.
void MakeFighters() {
  for (CChara*& c : g_Fighters) {
    if (!c) continue;
    c->Destroy();
    delete c;
    c = nullptr;
  }
  DestroyAllEffects();
  const uint8_t teams[4] = {0, 1, 1, 3};
  for (uint8_t i = 0; i < 4; ++i) {
    auto* c = new CChara;
    static_cast<CCharaData&>(*c) = *GetCharaData(0);
    c->ResetForBattle(1u << i, teams[i], 0);
    c->SetOnField(1);
    g_Fighters[i] = c;
  }
}

void RestoreScene() {
  nettest::SetUpRoom(false, 1, kNetBattle);
  for (int i = 0; i < 4; ++i) g_NetCharas[i] = g_Fighters[i];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The scene's files live in a folder of their own, which becomes the current one: the
  // corpus folders given relative to the old one are made absolute first.
  for (int i = 1; i < *argc; ++i)
    if ((*argv)[i][0] != '-') (*argv)[i] = strdup(std::filesystem::absolute((*argv)[i]).c_str());
  SetUpScene();
  MakeFighters();
  RestoreScene();
  for (int i = 1; i < *argc; ++i)
    if ((*argv)[i][0] != '-') {
      WriteSeeds((*argv)[i]);
      break;
    }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static unsigned runs = 0;
  nettest::NetFuzzOne(data, size);
  DrainSoundQueue();
  if (++runs % 500 == 0) MakeFighters();
  RestoreScene();
  return 0;
}
