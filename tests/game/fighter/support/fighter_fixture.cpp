/*
 * Shared fixture for the fighter tests: once per suite it opens an offscreen window, moves into a
 * fresh temporary folder, starts graphics, sound and effects, writes and loads a test effect, a
 * tone and a three-entry chara table, and swaps the clock for a counter that Frame advances. Each
 * test starts with empty echoes, an empty random script and hosting on, and its fighters, effects
 * and sounds are torn down after it. The network senders and GameRandom are replaced by fakes that
 * record each call as an Echo and draw from a scripted queue first.
 */
#include "fighter_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/app.h"
#include "engine/effect.h"
#include "engine/graphics.h"
#include "game/fighter/chara_util.h"
#include "game/shell/unity.h"
#include "game/versus/net_senders.h"
#include "platform/audio/audio.h"
#include "platform/os/os.h"
#include "platform/os/window.h"
#include "services/sound.h"
#include "tools/sampledata/efc_writer.h"
#include "tools/sampledata/unity_writer.h"
#include "tools/sampledata/wav_writer.h"

namespace fightertest {

namespace {

// What every recording fake returns: 1 while hosting, 0 otherwise.
bool g_hosting = true;
// The fake clock's time in ms; Frame adds to it and the clock override returns it.
uint32_t g_now = 10000;
std::string g_dir;
// Working folder before the suite, restored before the temporary folder is removed.
std::string g_oldDir;
CCharaData* g_sample = nullptr;
// Resource slot counters shared by every LoadDefinition call, passed by address to LoadResources.
uint16_t g_skinSlot = 2, g_meshSlot = 124, g_soundSlot = 136;

// Echoes record only whether a pointer was given, not what it points to.
int Ptr(const void* p) { return p ? 1 : 0; }

int Record(const char* what, std::vector<int> args, const CVector3* position = nullptr, float time = 0) {
  Echo e;
  e.what = what;
  e.args = std::move(args);
  // Position is kept only when given; time carries a spawn's start time.
  if (position) e.position = *position;
  e.time = time;
  Echoes().push_back(e);
  return g_hosting ? 1 : 0;
}

// Writes bytes to a game path below the current folder.
void WriteGameFile(const std::string& gamePath, const std::string& bytes) {
  // Game paths use backslashes; they become slashes and resolve below the current folder, which
  // the suite has set to its temporary one.
  std::string p = gamePath;
  for (char& c : p)
    if (c == '\\') c = '/';
  std::filesystem::path fp(p);
  // Parent folders are made first so a nested game path can be written; an existing file is
  // truncated.
  if (fp.has_parent_path()) std::filesystem::create_directories(fp.parent_path());
  std::ofstream f(fp, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace

std::vector<Echo>& Echoes() {
  // A function-local static, so the list exists before any fake records into it; it lives across
  // tests and SetUp clears it.
  static std::vector<Echo> echoes;
  return echoes;
}

void SetHosting(bool hosting) { g_hosting = hosting; }

std::deque<int>& ScriptedRandom() {
  // Values GameRandom hands out before falling back, front first; SetUp clears them.
  static std::deque<int> values;
  return values;
}

void FighterTest::SetUpTestSuite() {
  char tmpl[] = "/tmp/vorn_fighter_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  g_dir = tmpl;
  g_oldDir = std::filesystem::current_path();

  // The offscreen video driver is chosen before the window is made, and message boxes are silenced
  // so none can block the run.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  plat::SetMessageBoxHook([](const char*, const char*) {});
  ASSERT_TRUE(g_App.CreateMainWindow(nullptr, "fighter test", 160, 120, 101, plat::DefaultWindowProc));
  // The window enters the program folder, which test programs built side by side share: the
  // files of this run go to its own folder, entered only now.
  std::filesystem::current_path(g_dir);
  ASSERT_TRUE(InitGraphics(&g_App, 0, 0, 0));
  plat::UseMemorySoundOutput(false);
  ASSERT_TRUE(InitSound(nullptr, false, 136));
  ASSERT_TRUE(InitEffects());
  ResizeEffectTable(369);

  EfcSource efc;
  efc.elements.push_back(MakeEfcElement("white.png", 0.0f, 1.0f));
  efc.elements[0].keyframes = {MakeEfcKeyframe(0.0f)};
  WriteGameFile("Effect\\test.efc", WriteEfc(efc));
  // One effect file, written once, is loaded under every test effect id, so each id a rule spawns
  // has a definition.
  for (uint16_t id : kTestEffects) ASSERT_TRUE(LoadEffectFromFile("Effect\\test.efc", id, false, ""));

  sampledata::WavSpec wav;
  wav.channels = 1;
  wav.rate = 22050;
  WriteGameFile("Sound\\tone.wav",
                sampledata::WriteWav(wav, sampledata::Pcm16Bytes(sampledata::ToneSamples(22050, 1, 22050, 440, 4000))));
  // The same tone is loaded into each sound slot from kFirstTestSound to kLastTestSound.
  for (uint16_t s = kFirstTestSound; s <= kLastTestSound; ++s) ASSERT_TRUE(LoadSound("Sound\\tone.wav", 0, s, 4));

  // The rule tests place bodies, spheres and swings by hand for a figure two units tall.
  sampledata::SampleFighterOptions sample;
  sample.scale = 1.0f;
  g_sample = LoadDefinition(sample, "Data\\Chara\\Sample.chr");
  ASSERT_NE(g_sample, nullptr);
  // A chara table of three: the sample, another form of it, and the sample again.
  sampledata::SampleFighterOptions form;
  form.scale = 1.0f;
  form.name = "Form";
  form.maxLife = 900;
  form.bodyMeshFile = "Chara\\Form\\Body.x";
  sampledata::SampleFighter formFighter = sampledata::MakeSampleFighter(form);
  for (auto& [path, bytes] : sampledata::SampleFighterFiles(formFighter, "Data\\Chara\\Form.chr"))
    WriteGameFile(path, bytes);
  sampledata::CharaUnityDesc unity;
  unity.SelectableCount = 3;
  unity.Paths = {"Data\\Chara\\Sample.chr", "Data\\Chara\\Form.chr", "Data\\Chara\\Sample.chr"};
  WriteGameFile("Data\\CharaUnity.dat", sampledata::WriteCharaUnity(unity));
  // Loaded only after all three definitions' files are written, since the table names their paths.
  ASSERT_TRUE(LoadCharaUnity());

  // From here the clock reads g_now, so time advances only through Frame; one Frame starts the
  // count.
  plat::SetClockOverride([] { return g_now; });
  g_App.StartFrameTimer(0);
  Frame();
}

void FighterTest::TearDownTestSuite() {
  // Torn down in reverse of set-up; the folder is left before it is removed, and the error_code
  // keeps a failed removal from throwing.
  FreeCharaTable();
  if (g_sample) {
    g_sample->Unload();
    delete g_sample;
    g_sample = nullptr;
  }
  ShutdownEffects();
  ShutdownSound();
  ShutdownGraphics();
  plat::DestroyMainWindow();
  plat::SetClockOverride(nullptr);
  plat::SetMessageBoxHook(nullptr);
  std::filesystem::current_path(g_oldDir);
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
}

CCharaData* FighterTest::LoadDefinition(const sampledata::SampleFighterOptions& options, const char* file) {
  return LoadDefinition(sampledata::MakeSampleFighter(options), file);
}

CCharaData* FighterTest::LoadDefinition(const sampledata::SampleFighter& f, const char* file) {
  for (auto& [path, bytes] : sampledata::SampleFighterFiles(f, file)) WriteGameFile(path, bytes);
  auto* def = new CCharaData;
  // On any load failure the half-loaded definition is unloaded and freed and nullptr returned; on
  // success the caller owns it.
  if (!def->LoadFromFile(file, 0) || !def->LoadResources(nullptr, &g_skinSlot, &g_meshSlot, &g_soundSlot, 0)) {
    def->Unload();
    delete def;
    return nullptr;
  }
  return def;
}

const CCharaData* FighterTest::SampleDefinition() { return g_sample; }

void FighterTest::SetUp() {
  // Each test starts with no echoes, no scripted random values, and hosting on.
  Echoes().clear();
  ScriptedRandom().clear();
  SetHosting(true);
}

void FighterTest::TearDown() {
  // Only fighters from NewFighter are freed here; all effects and sounds are then cleared so none
  // carry into the next test.
  for (CChara* c : fighters_) {
    c->Destroy();
    delete c;
  }
  fighters_.clear();
  DestroyAllEffects();
  StopAllSounds(true);
}

CChara* FighterTest::NewFighter(uint8_t index, uint8_t team, const CCharaData* def) {
  auto* c = new CChara;
  // The definition, the sample when def is null, is copied into the fighter's CCharaData part;
  // index becomes a one-bit mask, so index 1 gives 2.
  static_cast<CCharaData&>(*c) = def ? *def : *g_sample;
  c->ResetForBattle(1u << index, team, 0);
  c->SetOnField(1);
  fighters_.push_back(c);
  return c;
}

void FighterTest::Frame(uint32_t ms) {
  // The fake clock moves before the frame wait, so the frame timer reads the new time.
  g_now += ms;
  g_App.WaitNextFrame();
}

void FighterTest::RunTimers(CChara* c, int frames) {
  for (int i = 0; i < frames; ++i) {
    Frame();
    c->UpdateTimers();
  }
}

int FighterTest::LiveEffects(uint16_t id) {
  int n = 0;
  CEffectDefinition* def = GetEffectDefinition(id);
  // Walks the live list between the head and tail sentinels, stopping at null, and counts
  // instances sharing id's definition.
  for (CEffectInstance* i = g_EffectHead->GetNext(); i && i != g_EffectTail; i = i->GetNext())
    if (i->GetDefinition() == def) ++n;
  return n;
}

int FighterTest::LiveEffects() {
  int n = 0;
  for (CEffectInstance* i = g_EffectHead->GetNext(); i && i != g_EffectTail; i = i->GetNext()) ++n;
  return n;
}

}  // namespace fightertest

// ---- recording fakes of the network echo ----
// The game's senders live in one object of the game library; every test defines all of them,
// so that object is never linked in. The shot, unit and summon echoes are weak here because
// some tests record them in their own way; here they refuse, as offline.
using fightertest::Ptr;
using fightertest::Record;

// Each fake records its arguments as an Echo and returns what Record gives, 1 while hosting.
int BroadcastPlaySound(uint16_t sound, uint8_t fighter, const CVector3* position, int follow, int loop) {
  return Record("PlaySound", {sound, fighter, Ptr(position), follow, loop}, position);
}
int BroadcastStopLoopSound(uint8_t fighter) { return Record("StopLoopSound", {fighter}); }
int BroadcastPlayVoice(uint8_t voice, uint8_t fighter, int stop) {
  return Record("PlayVoice", {voice, fighter, stop});
}
int BroadcastSpawnEffect(const CVector3* position, const CVector3* rotation, int32_t autoRemove, int32_t keep,
                         int16_t effect, float startTime, uint8_t positionSelector, uint8_t rotationSelector,
                         uint8_t slot, uint8_t fighter) {
  // The effect id is recorded at index 4, which EchoCount matches; startTime becomes the echo's
  // time.
  return Record("SpawnEffect",
                {Ptr(position), Ptr(rotation), autoRemove, keep, effect, positionSelector, rotationSelector, slot, fighter},
                position, startTime);
}
int BroadcastRemoveEffect(uint8_t slot, uint8_t fighter) { return Record("RemoveEffect", {slot, fighter}); }
int BroadcastChangeWeaponAnimation(uint8_t part, uint8_t animation, uint8_t fighter) {
  return Record("ChangeWeaponAnimation", {part, animation, fighter});
}
int BroadcastChangeCharaData(uint8_t fighter, uint8_t definition) {
  return Record("ChangeCharaData", {fighter, definition});
}
__attribute__((weak)) int BroadcastSpawnShot(CShot*, const CVector3*, float, uint8_t, CChara*, CChara*, int16_t) {
  return 0;
}
__attribute__((weak)) int BroadcastTriggerShot(int16_t) { return 0; }
__attribute__((weak)) int BroadcastDestroyShot(int16_t) { return 0; }
__attribute__((weak)) int BroadcastCommandRemoteUnit(const RemoteUnit*, const CVector3*, CChara*, CChara*, uint8_t,
                                                     uint8_t) {
  return 0;
}
__attribute__((weak)) int BroadcastSpawnSummon(CChara*, uint8_t, const CVector3*, uint8_t) { return 0; }
__attribute__((weak)) int BroadcastReleaseSummons(CChara*) { return 0; }

int GameRandom() {
  auto& q = fightertest::ScriptedRandom();
  // An empty queue falls back to rand(), so tests that script nothing still run.
  if (q.empty()) return rand();
  int v = q.front();
  q.pop_front();
  return v;
}
