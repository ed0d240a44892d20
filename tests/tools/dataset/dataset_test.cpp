// The data set against the game's own loaders: every preload row lands in its slot with its
// name and voices, the slots left for the scenes stay empty, a pack with one entry taken out
// stops the preload, and the labelled sheets really carry their words.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "engine/app.h"
#include "engine/camera.h"
#include "engine/drawqueue.h"
#include "engine/renderstate.h"
#include "platform/gfx/gfx.h"
#include "engine/effect.h"
#include "engine/graphics.h"
#include "engine/mesh.h"
#include "engine/meshslots.h"
#include "engine/skinmesh.h"
#include "engine/texture.h"
#include "engine/task.h"
#include "engine/texture_slots.h"
#include "game/settings/settings.h"
#include "game/shell/loader.h"
#include "game/shell/preload.h"
#include "game/shell/startup.h"
#include "services/input.h"
#include "services/movie.h"
#include "platform/audio/audio.h"
#include "platform/os/os.h"
#include "platform/os/window.h"
#include "services/sound.h"
#include "services/sound_object.h"
#include "game/shell/title.h"
#include "game/solo/story_layout.h"
#include "tools/sampledata/console_sheet.h"
#include "tools/sampledata/dataset/roster_moves.h"
#include "tools/sampledata/select07_sheet.h"
#include "tools/sampledata/dataset/dataset.h"
#include "tools/sampledata/png_writer.h"

namespace fs = std::filesystem;
using namespace sampledata;

namespace {

// The data set is written once for all tests: it is the slow part.
struct DataSet {
  std::string dir;
  std::vector<PackSource> packs[kPackFileCount];
  std::vector<LabelInk> labels;  // every label the sheets drew
  std::vector<std::pair<std::string, std::string>> loose;  // the data folder's other files
};

DataSet* g_Set = nullptr;

std::vector<std::string>& Boxes() {
  static std::vector<std::string> boxes;
  return boxes;
}

class DataSetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_Set = new DataSet;
    char tmpl[] = "/tmp/vorn-dataset-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    g_Set->dir = tmpl;
    std::string error;
    std::vector<std::pair<std::string, std::string>> loose;
    SetLabelInkLog(&g_Set->labels);
    bool built = BuildDataSetPacks(g_Set->packs, &error, &loose);
    SetLabelInkLog(nullptr);
    ASSERT_TRUE(built) << error;
    ASSERT_TRUE(WriteDataSetFiles(g_Set->dir, g_Set->packs, loose, &error)) << error;
    g_Set->loose = loose;
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(g_Set->dir, ec);
    delete g_Set;
    g_Set = nullptr;
  }

  // The engine as the start-up leaves it before the preload, working in `dataDir`.
  void StartEngine(const std::string& dataDir, bool openPacks = true) {
    old_ = fs::current_path();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Boxes().clear();
    plat::SetMessageBoxHook([](const char* text, const char*) { Boxes().push_back(text); });
    plat::UseMemorySoundOutput(true);
    ASSERT_TRUE(app_.CreateMainWindow(nullptr, "dataset test", 64, 48, 101, plat::DefaultWindowProc));
    ASSERT_TRUE(InitGraphics(&app_, 0, 0, 0));
    ASSERT_TRUE(InitSound(&app_, false, 136));
    ASSERT_TRUE(InitEffects());
    started_ = true;
    // The window enters the program's folder; the game's paths are relative to the data.
    fs::current_path(dataDir);
    if (openPacks) { ASSERT_TRUE(OpenPackFiles()); }
  }

  void TearDown() override {
    if (!started_) return;
    ShutdownEffects();
    ShutdownSound();
    ShutdownGraphics();
    plat::DestroyMainWindow();
    plat::UseMemorySoundOutput(false);
    plat::SetMessageBoxHook(nullptr);
    std::error_code ec;
    fs::current_path(old_, ec);
  }

  CApplication app_;
  bool started_ = false;
  fs::path old_;
};

// Name, size and time of every file below a folder.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> Listing(const std::string& dir) {
  std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out[e.path().string()] = {e.file_size(), e.last_write_time()};
  return out;
}

std::string SlotName(const PreloadRow& row) {
  switch (row.kind) {
    case kPreloadTexture:
      return GetTexture(row.slot) ? GetTexture(row.slot)->GetPath() : "";
    case kPreloadMesh:
      return GetXMesh(row.slot) ? GetXMesh(row.slot)->GetPath() : "";
    case kPreloadSkinMesh:
      return GetSkinMesh(row.slot) ? GetSkinMesh(row.slot)->GetPath() : "";
    case kPreloadSound:
    case kPreloadStreamSound:
      return GetSoundSlot(row.slot) ? GetSoundSlot(row.slot)->fileName : "";
    case kPreloadEffect:
      return GetEffectDefinition(row.slot) ? GetEffectDefinition(row.slot)->path : "";
    default:
      return "";
  }
}

// Every row of both tables, by slot: its name, and for sounds its voices.
void ExpectEveryRowInItsSlot() {
  std::set<std::pair<int, int>> filled;
  for (const auto* table : {&kPreloadTable[0], &kFixedLoadTable[0]}) {
    size_t count = table == kPreloadTable ? kPreloadTableSize : kFixedLoadTableSize;
    for (size_t i = 0; i < count; ++i) {
      const PreloadRow& row = table[i];
      if (!row.name) continue;
      int kind = row.kind == kPreloadStreamSound ? kPreloadSound : row.kind;
      EXPECT_TRUE(filled.insert({kind, row.slot}).second) << "slot " << row.slot << " filled twice";
      EXPECT_EQ(SlotName(row), row.name) << "slot " << row.slot;
      if (kind == kPreloadSound) {
        ASSERT_NE(GetSoundSlot(row.slot), nullptr);
        EXPECT_EQ(GetSoundSlot(row.slot)->voiceCount, row.kind == kPreloadStreamSound ? 1 : row.voices)
            << row.name;
      }
    }
  }
}

TEST_F(DataSetTest, EveryRowFillsItsSlotAndTheScenesSlotsStayFree) {
  StartEngine(g_Set->dir);
  ASSERT_TRUE(PreloadResources());
  ASSERT_TRUE(LoadSecondPreloadTable());
  EXPECT_TRUE(Boxes().empty()) << Boxes().front();

  ExpectEveryRowInItsSlot();
  // Spot checks that the other code relies on by number.
  struct Fixed {
    PreloadKind kind;
    uint16_t slot;
    const char* name;
    uint8_t voices;
  };
  const Fixed fixed[] = {
      {kPreloadSound, 21, "Sound\\Action\\se_hit_s.wav", 20},
      {kPreloadSound, 10, "Sound\\Menu\\se_menu_select.wav", 1},
      {kPreloadSound, 24, "Effect\\se_shot_01.wav", 20},
      {kPreloadSound, 61, "Sound\\Action\\se_Slippers.wav", 4},
      {kPreloadTexture, 19, "Texture\\Battle\\Console_01.dds", 0},
      {kPreloadTexture, 20, "Texture\\Trace\\Shadow.dds", 0},
      {kPreloadTexture, 123, "Effect\\Efc_sonicboom_00.dds", 0},
      {kPreloadMesh, 95, "Effect\\efc_Pirrow_sp05_05.x", 0},
      {kPreloadMesh, 0, "Model\\Stage\\StageWall.x", 0},
      {kPreloadSkinMesh, 1, "Model\\Chara08\\Golem.x", 0},
      {kPreloadEffect, 0, "Data\\Efc_aura.efc", 0},
      {kPreloadEffect, 7, "Data\\Efc_damage_s.efc", 0},
      {kPreloadEffect, 368, "Data\\Efc_shoot_15.efc", 0},
  };
  for (const Fixed& f : fixed) {
    PreloadRow row{f.kind, kPackGameData, f.slot, f.voices, f.name};
    EXPECT_EQ(SlotName(row), f.name);
    if (f.kind == kPreloadSound) { EXPECT_EQ(GetSoundSlot(f.slot)->voiceCount, f.voices); }
  }

  // Left for the scenes: textures 1 and 3-16, sounds 1, 3-7 and 100; texture 0 is the start-up's.
  for (int t : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})
    EXPECT_TRUE(GetTexture(uint16_t(t)) == nullptr || GetTexture(uint16_t(t))->GetPath()[0] == 0) << "texture " << t;
  for (int s : {1, 3, 4, 5, 6, 7, 100})
    EXPECT_TRUE(GetSoundSlot(uint16_t(s)) == nullptr || GetSoundSlot(uint16_t(s))->fileName[0] == 0) << "sound " << s;

  // The effect table ends at the fixed definitions: the first run-time load goes to 369.
  EXPECT_EQ(g_EffectDefinitionCount, kPreloadEffectSlots);
  EXPECT_EQ(FindEffect("Data\\Efc_aura.efc"), 0);

  // A light hit may sound twenty times at once; the menu select only once.
  for (int i = 0; i < 20; ++i) EXPECT_NE(PlaySoundOnFreeVoice(21, 0, true), kNoFreeVoice) << i;
  EXPECT_EQ(PlaySoundOnFreeVoice(21, 0, true), kNoFreeVoice);
  EXPECT_NE(PlaySoundOnFreeVoice(10, 0, true), kNoFreeVoice);
  EXPECT_EQ(PlaySoundOnFreeVoice(10, 0, true), kNoFreeVoice);

  // The nine attach points of skinned mesh 1 sit on its bones.
  CSkinMesh* golem = GetSkinMesh(1);
  ASSERT_NE(golem, nullptr);
  ASSERT_EQ(golem->GetAttachPointCount(), uint32_t(kSkinMesh1AttachPointCount));
  for (int i = 0; i < kSkinMesh1AttachPointCount; ++i) {
    const SkinAttachPoint& p = golem->GetAttachPoints()[i];
    ASSERT_NE(p.boneName, nullptr) << i;
    EXPECT_STREQ(p.boneName, kSkinMesh1AttachPoints[i].bone);
    EXPECT_EQ(p.radius, kSkinMesh1AttachPoints[i].radius);
    EXPECT_NE(p.combined, nullptr) << "bone " << p.boneName << " not found";
  }

  // Effects of every group draw something: a burst in front of the camera lights up pixels
  // while its flash lasts.
  CVector3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
  SetCameraLookAt(0, 1, &eye, &at, &up, 0);
  SetPerspective(60, -1, 0.1f, 1000, 0);
  for (uint16_t slot : {0, 7, 133, 210, 300, 368}) {
    CEffectInstance* fx = SpawnEffect(&at, nullptr, false, slot);
    ASSERT_NE(fx, nullptr) << slot;
    fx->SetTime(0.1f);
    fx->UpdateElements();
    ASSERT_TRUE(BeginFrame());
    plat::gfx::ClearTarget(0, nullptr, plat::gfx::kClearTarget | plat::gfx::kClearZBuffer, 0xFF000000, 1.0f, 0);
    plat::gfx::SetRenderState(plat::gfx::kRsLighting, 0);
    DrawEffects();
    FlushDrawQueue();
    std::vector<uint8_t> px(64 * 48 * 4);
    ASSERT_TRUE(plat::gfx::ReadPixels(0, 0, 64, 48, px.data()));
    int lit = 0;
    for (size_t i = 0; i < px.size(); i += 4) lit += px[i] + px[i + 1] + px[i + 2] > 60;
    EXPECT_GT(lit, 20) << "effect " << slot << " draws nothing";
    EndFrame();
    delete fx;
  }
}

// What the start-up's own loading screen sees at its first key-prompt frame: all loads are
// done and the first scene has not started. Its sleeps are shortened so the run stays short.
struct PromptWatch {
  std::thread::id mainThread;
  std::atomic<bool> seen{false};
  std::string sheet;                   // texture 0
  std::vector<std::string> notEmpty;   // slots left for the scenes that hold something
  int nextEffectSlot = -1;
  int effectCount = -1;
};
PromptWatch* g_Watch = nullptr;

void StartupSleep(uint32_t ms) {
  const bool loadingThread = std::this_thread::get_id() != g_Watch->mainThread;
  if (loadingThread && ms == 1200) ms = 20;
  if (loadingThread && ms == 17) {
    if (!g_Watch->seen) {
      LockLoader();
      g_Watch->sheet = GetTexture(0) ? GetTexture(0)->GetPath() : "";
      for (int t : {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})
        if (GetTexture(uint16_t(t)) && GetTexture(uint16_t(t))->GetPath()[0])
          g_Watch->notEmpty.push_back("texture " + std::to_string(t));
      for (int n : {1, 3, 4, 5, 6, 7, 100})
        if (GetSoundSlot(uint16_t(n)) && GetSoundSlot(uint16_t(n))->fileName[0])
          g_Watch->notEmpty.push_back("sound " + std::to_string(n));
      g_Watch->nextEffectSlot = GetGameState()->NextEffectSlot;
      g_Watch->effectCount = g_EffectDefinitionCount;
      UnlockLoader();
      g_Watch->seen = true;
    }
    // The player's key, seen by the prompt right after this sleep.
    GetPlayerInput(0)->pressed = 0x10;
    ms = 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The whole start-up on the data set, as the program runs it: before the first scene the
// slots the scenes fill are free and the loading sheet is in texture 0; once the first
// scene runs the sheet is released and the rows stay in their slots.
TEST_F(DataSetTest, TheStartUpLeavesTheScenesSlotsFreeAndReleasesTheSheet) {
  StartEngine(g_Set->dir, false);
  ASSERT_TRUE(InitMovies(app_, 0));
  InitTaskList();
  PromptWatch watch;
  watch.mainThread = std::this_thread::get_id();
  g_Watch = &watch;
  plat::SetSleepOverride(StartupSleep);
  struct Stop {
    ~Stop() {
      plat::SetSleepOverride(nullptr);
      GetPlayerInput(0)->pressed = 0;
      ClearTasks();
      ShutdownGame();
      ShutdownMovies();
    }
  } stop;

  ASSERT_TRUE(InitGame(0, &app_)) << (Boxes().empty() ? "" : Boxes().front());
  EXPECT_TRUE(Boxes().empty()) << Boxes().front();
  ASSERT_TRUE(watch.seen) << "the key prompt never came up";
  EXPECT_EQ(watch.sheet, "Texture\\Title\\Message_01.dds");
  for (const std::string& slot : watch.notEmpty) ADD_FAILURE() << slot << " is filled before the first scene";
  EXPECT_EQ(watch.nextEffectSlot, 369);
  EXPECT_EQ(watch.effectCount, 369);

  RunTasks();
  EXPECT_TRUE(GetTexture(0) == nullptr || GetTexture(0)->GetPath()[0] == 0) << "the loading sheet is still held";
  EXPECT_EQ(GetGameState()->NextEffectSlot, 369);
  ExpectEveryRowInItsSlot();
}

TEST_F(DataSetTest, AMissingEntryStopsThePreloadAndWritesNothing) {
  // A copy of the data set whose GameData pack lacks one texture of the base group.
  char tmpl[] = "/tmp/vorn-dataset-broken-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string broken = tmpl;
  fs::copy(g_Set->dir, broken, fs::copy_options::recursive);
  const char* removed = "Effect\\Efc_smoke_01.dds";  // texture 36
  std::vector<PackSource> entries;
  for (const PackSource& e : g_Set->packs[kPackGameData])
    if (e.name != removed) entries.push_back(e);
  ASSERT_EQ(entries.size() + 1, g_Set->packs[kPackGameData].size());
  std::string error;
  ASSERT_TRUE(WritePack(broken + "/Data/GameData.gdp", entries, &error)) << error;
  auto before = Listing(broken);

  StartEngine(broken);
  EXPECT_FALSE(PreloadResources());
  // Rows before the missing one loaded, none after it.
  EXPECT_NE(GetTexture(35), nullptr);
  EXPECT_STREQ(GetTexture(35)->GetPath(), "Effect\\Efc_damage_02.dds");
  EXPECT_EQ(GetTexture(37), nullptr);
  EXPECT_EQ(GetEffectDefinition(0), nullptr);
  EXPECT_EQ(Listing(broken), before);
  std::error_code ec;
  fs::current_path(old_, ec);
  fs::remove_all(broken, ec);
}

// The tool a person runs on a data folder: every preload row, the three lists and every
// character's and stage's resources load through the game's own loaders.
TEST_F(DataSetTest, VerifyReportsEveryRowAndTheListedContentLoadable) {
  std::string out = g_Set->dir + "-verify.txt";
  std::string cmd = std::string("ASAN_OPTIONS=detect_leaks=0 '") + VORN_PACK_EXE + "' verify '" + g_Set->dir + "' >'" +
                    out + "' 2>&1";
  int status = system(cmd.c_str());
  std::string report;
  {
    FILE* f = fopen(out.c_str(), "rb");
    char buf[4096];
    size_t n;
    while (f && (n = fread(buf, 1, sizeof buf, f)) > 0) report.append(buf, n);
    if (f) fclose(f);
  }
  fs::remove(out);
  EXPECT_EQ(status, 0) << report;
  EXPECT_NE(report.find("17 characters, 11 stages, 40 missions"), std::string::npos) << report;
  EXPECT_NE(report.find("present and loadable"), std::string::npos) << report;
}

// Reads back the words: a labelled rectangle holds ink of the label colour inside its frame.
int InkInside(const Canvas& c, const LabelledRect& r) {
  uint32_t luma = ((r.fill >> 16) & 0xFF) * 3 + ((r.fill >> 8) & 0xFF) * 6 + (r.fill & 0xFF);
  uint32_t ink = luma > 1200 ? 0xFF000000u : 0xFFFFFFFFu;
  int n = 0;
  for (int y = r.top + 1; y < r.bottom - 1; ++y)
    for (int x = r.left + 1; x < r.right - 1; ++x) n += c.At(uint32_t(x), uint32_t(y)) == ink;
  return n;
}

// No sheet's words are cut off: each label's ink, before its rectangle clips it, lies inside
// the rectangle (the cell, or the part of it the game leaves uncovered).
TEST_F(DataSetTest, EveryLabelsInkLiesInsideItsRectangle) {
  ASSERT_GT(g_Set->labels.size(), 300u);
  for (const LabelInk& l : g_Set->labels) {
    SCOPED_TRACE(testing::Message() << '"' << l.text << "\" in (" << l.left << ", " << l.top << ", " << l.right
                                    << ", " << l.bottom << ")");
    ASSERT_LT(l.inkLeft, l.inkRight) << "no ink";
    EXPECT_GE(l.inkLeft, l.left);
    EXPECT_GE(l.inkTop, l.top);
    EXPECT_LE(l.inkRight, l.right);
    EXPECT_LE(l.inkBottom, l.bottom);
  }
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The settings file is the player's: a new data folder gets the game's first-start file,
// default pad map included; writing the data set again (a pack gone, a newer writer) or
// copying it from the suite's cache leaves an existing one byte for byte.
TEST_F(DataSetTest, TheSettingsFileIsWrittenOnlyWhereNoneExists) {
  char tmpl[] = "/tmp/vorn-dataset-again-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  std::string error;
  ASSERT_TRUE(WriteDataSetFiles(dir.string(), g_Set->packs, g_Set->loose, &error)) << error;
  const fs::path config = dir / "Data" / "GameConfig.dat";
  const std::string first = ReadAll(config);
  ASSERT_EQ(first.size(), 552u);
  // Player 1 on the keyboard, player 2 on a pad (no pad is plugged in), buttons 0-9 each.
  EXPECT_EQ(first[42], 1);
  EXPECT_EQ(first[46], 0);
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < 10; ++i) EXPECT_EQ(first[50 + 10 * p + i], char(i)) << p << " " << i;

  // The player's own file, then a pack deleted: the data set is written again around it.
  std::string players = first;
  players[86] = 'P';  // a name
  players[30] = char(0x10);  // another music volume
  {
    std::ofstream out(config, std::ios::binary | std::ios::trunc);
    out << players;
  }
  fs::remove(dir / "Data" / "ExData02.gdp");
  ASSERT_TRUE(WriteDataSetFiles(dir.string(), g_Set->packs, g_Set->loose, &error)) << error;
  EXPECT_TRUE(fs::exists(dir / "Data" / "ExData02.gdp"));
  EXPECT_EQ(ReadAll(config), players);

  // The same through the suite's cache of a whole data set.
  char cacheTmpl[] = "/tmp/vorn-dataset-cache-XXXXXX";
  ASSERT_NE(mkdtemp(cacheTmpl), nullptr);
  ASSERT_TRUE(WriteDataSetFiles(cacheTmpl, g_Set->packs, g_Set->loose, &error)) << error;
  const char* oldCache = std::getenv("VORN_DATASET_CACHE");
  const std::string kept = oldCache ? oldCache : "";
  setenv("VORN_DATASET_CACHE", cacheTmpl, 1);
  fs::remove(dir / "Data" / "ExData02.gdp");
  const bool copied = WriteDataSet(dir.string(), &error);
  if (oldCache) setenv("VORN_DATASET_CACHE", kept.c_str(), 1); else unsetenv("VORN_DATASET_CACHE");
  EXPECT_TRUE(copied) << error;
  EXPECT_TRUE(fs::exists(dir / "Data" / "ExData02.gdp"));
  EXPECT_EQ(ReadAll(config), players);
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::remove_all(cacheTmpl, ec);
}

// Words the data set drew inside a rectangle.
bool DrawnInside(const std::string& text, int left, int top, int right, int bottom) {
  for (const LabelInk& l : g_Set->labels)
    if (l.text == text && l.left >= left && l.top >= top && l.right <= right && l.bottom <= bottom) return true;
  return false;
}
bool DrawnInside(const std::string& text, const story_layout::Rect& r) {
  return DrawnInside(text, r.left, r.top, r.right, r.bottom);
}

// The solo screens' sheets hold their words where the screens cut them: each character's
// select sheet (story and survival) names that character on the name plate and the icon its
// portrait number picks, and on its caption; each story's card sheet titles its stages in the
// top band of their tiles, clear of the strip the card screen lays over the middle; the
// mission and survival sheet carries every cell's words.
TEST_F(DataSetTest, TheSoloSheetsNameEachCellWhereItsScreenCutsIt) {
  for (int id = 0; id < kRosterEntryCount; ++id) {
    const RosterEntryMoves& r = RosterMovesOf(id);
    SCOPED_TRACE(r.character);
    EXPECT_TRUE(DrawnInside(r.character, story_layout::NamePlate(r.portraitIndex)));
    EXPECT_TRUE(DrawnInside(r.character, story_layout::Icon(r.portraitIndex)));
    EXPECT_TRUE(DrawnInside(std::string("Play as ") + r.character, story_layout::kCaptionPlate));
  }
  for (int k = 0; k < 2; ++k) {
    const story_layout::Rect cell = story_layout::StageTitleCell(k);
    EXPECT_TRUE(DrawnInside("Stage " + std::to_string(k + 1), cell.left, cell.top, cell.right, cell.top + 112))
        << "stage " << k + 1;
  }
  EXPECT_TRUE(DrawnInside("Solo mode", story_layout::kSelectTitlePlate));
  for (size_t i = 0; i < kSelect07RectCount; ++i) {
    const LabelledRect& c = kSelect07Rects[i];
    if (c.label) {
      EXPECT_TRUE(DrawnInside(c.label, c.left, c.top, c.right, c.bottom)) << c.label;
    }
  }
}

// The options page draws its own backdrop, a plain ground without words, beside the title
// sheet, whose words and pictures (the page's own labels among them) each stand in their cell.
TEST_F(DataSetTest, TheOptionsPageHasAPlainBackdropOfItsOwn) {
  bool packed = false;
  for (const PackSource& e : g_Set->packs[kPackGameData]) packed |= e.name == kOptionsBackdropEntry;
  EXPECT_TRUE(packed);
  const Canvas back = DrawOptionsBackdrop();
  int unevenRows = 0;
  for (uint32_t y = 0; y < 768; ++y)
    for (uint32_t x = 1; x < 1024; ++x)
      if (back.At(x, y) != back.At(0, y)) {
        ++unevenRows;
        break;
      }
  EXPECT_EQ(unevenRows, 0) << "no words or pictures on the backdrop";
  EXPECT_NE(back.At(0, 0), back.At(0, 767)) << "a shaded ground, not a flat fill";
  const Canvas title = DrawTitleSheet();
  for (size_t i = 0; i < kTitleSheetRectCount; ++i) {
    const LabelledRect& r = kTitleSheetRects[i];
    if (!r.label) continue;
    EXPECT_TRUE(DrawnInside(r.label, r.left, r.top, r.right, r.bottom)) << r.label;
    EXPECT_GT(InkInside(title, r), 4) << r.label;
  }
  EXPECT_TRUE(DrawnInside("When near", 240, 672, 416, 712)) << "boundary value 1 shows the wall near a fighter";
  EXPECT_TRUE(DrawnInside("Always", 416, 672, 560, 712)) << "boundary value 0 draws the arena box always";
}

TEST(DataSetSheets, TheSheetsCarryTheirWordsAndAreWrittenForViewing) {
  fs::create_directories(VORN_SHEETS_DIR);
  struct Sheet {
    const char* file;
    Canvas canvas;
  };
  Sheet sheets[] = {
      {"title_sheet.png", DrawTitleSheet()},
      {"loading_sheet.png", DrawLoadingSheet(-1)},
      {"loading_picture_29.png", DrawLoadingSheet(28)},
      {"console_sheet.png", DrawConsoleSheet()},
  };
  for (const Sheet& s : sheets) {
    std::string png = EncodePng(s.canvas.width, s.canvas.height, s.canvas.argb.data());
    ASSERT_FALSE(png.empty());
    EXPECT_TRUE(WriteBytesToFile(std::string(VORN_SHEETS_DIR) + "/" + s.file, png));
  }
  // Every labelled rectangle of the console sheet shows its words.
  for (size_t i = 0; i < kConsoleSheetRectCount; ++i)
    if (kConsoleSheetRects[i].label) {
      EXPECT_GT(InkInside(sheets[3].canvas, kConsoleSheetRects[i]), 4) << kConsoleSheetRects[i].label;
    }
  // Title items and the loading strip: words inside, not just the frame.
  const LabelledRect story{762, 300, 984, 350, "Story", 0xFF2050A0};
  const LabelledRect quitLit{857, 250, 955, 300, "Quit", 0xFFFFD040};
  const LabelledRect loading{0, 769, 264, 833, "Now loading", 0xFF203060};
  const LabelledRect prompt{0, 833, 384, 889, "Press Enter, Z or X", 0xFF605020};
  EXPECT_GT(InkInside(sheets[0].canvas, story), 40);
  EXPECT_GT(InkInside(sheets[0].canvas, quitLit), 40);
  EXPECT_GT(InkInside(sheets[1].canvas, loading), 40);
  EXPECT_GT(InkInside(sheets[1].canvas, prompt), 40);
  EXPECT_GT(InkInside(sheets[2].canvas, prompt), 40);
  ReleaseLabelFonts();
}

TEST(DataSetDeterminism, TheSameEntriesComeOutByteForByte) {
  for (const char* name : {"Texture\\Title\\Title_01.dds", "Sound\\Battle\\BGM_Battle_01.ogg", "Sound\\Action\\se_hit_s.wav"}) {
    std::string a = std::strstr(name, ".dds") ? PictureForEntry(name) : SoundForEntry(name);
    std::string b = std::strstr(name, ".dds") ? PictureForEntry(name) : SoundForEntry(name);
    EXPECT_EQ(a, b) << name;
  }
  std::vector<std::string> tex = {"Effect\\Efc_aura_01.dds"}, mesh = {"Effect\\Efc_charge.X"}, snd = {"Effect\\se_move.wav"};
  EXPECT_EQ(EffectForEntry("Data\\Efc_aura.efc", tex, mesh, snd), EffectForEntry("Data\\Efc_aura.efc", tex, mesh, snd));
  ReleaseLabelFonts();
}

}  // namespace
