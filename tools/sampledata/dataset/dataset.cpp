#include "tools/sampledata/dataset/dataset.h"

#include <cstdlib>
#include <filesystem>
#include <set>
#include <utility>

#include "game/shell/preload.h"
#include "game/shell/title.h"
#include "tools/sampledata/versus_sheets.h"
#include "tools/sampledata/dataset/dataset_stories.h"
#include "tools/sampledata/dds_writer.h"
#include "tools/sampledata/effect_file.h"
#include "tools/sampledata/mpeg_writer.h"
#include "tools/sampledata/wav_writer.h"

namespace fs = std::filesystem;

namespace sampledata {

namespace {

struct PackSet {
  std::vector<PackSource>* packs;
  std::set<std::pair<int, std::string>> written;

  // The first writer of a name in a pack wins; the tables name a few entries twice.
  template <typename Make>
  void Add(int pack, const std::string& name, Make make) {
    if (!written.insert({pack, name}).second) return;
    packs[pack].push_back({name, make()});
  }
};

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Every row of a table, in load order; effects see what the rows before them loaded.
void AddRows(PackSet* set, const PreloadRow* rows, size_t count, std::vector<std::string> loaded[3]) {
  for (size_t i = 0; i < count; ++i) {
    const PreloadRow& row = rows[i];
    if (!row.name) continue;
    std::string name = row.name;
    switch (row.kind) {
      case kPreloadTexture:
        set->Add(row.pack, name, [&] { return PictureForEntry(name); });
        if (StartsWith(name, "Effect\\")) loaded[0].push_back(name);
        break;
      case kPreloadMesh:
        set->Add(row.pack, name, [&] { return MeshForEntry(name); });
        if (StartsWith(name, "Effect\\")) loaded[1].push_back(name);
        break;
      case kPreloadSkinMesh:
        set->Add(row.pack, name, [&] { return SkinMeshForEntry(name, row.slot == 1 ? 5 : 3); });
        break;
      case kPreloadSound:
      case kPreloadStreamSound:
        set->Add(row.pack, name, [&] { return SoundForEntry(name); });
        if (StartsWith(name, "Effect\\")) loaded[2].push_back(name);
        break;
      case kPreloadEffect:
        set->Add(row.pack, name, [&] {
          return EffectForEntry(name, loaded[0], loaded[1], loaded[2], IsBlastEffectSlot(row.slot) ? 3.0f : 0.0f);
        });
        break;
      default:
        break;
    }
  }
}

}  // namespace

bool BuildDataSetPacks(std::vector<PackSource> packs[10], std::string* error,
                       std::vector<std::pair<std::string, std::string>>* looseFiles) {
  PackSet set{packs, {}};
  std::vector<std::string> loaded[3];
  AddRows(&set, &kLoadingSheetRow, 1, loaded);
  AddRows(&set, kPreloadTable, kPreloadTableSize, loaded);
  AddRows(&set, kFixedLoadTable, kFixedLoadTableSize, loaded);

  // Fixed files outside the tables: the title's sheet and music, the effect file, the battle
  // music and the loading pictures.
  set.Add(kPackGameData, "Texture\\Title\\Title_01.dds", [] { return PictureForEntry("Texture\\Title\\Title_01.dds"); });
  set.Add(kPackGameData, kOptionsBackdropEntry, [] { return PictureForEntry(kOptionsBackdropEntry); });
  for (size_t i = 0; i < kVersusSheetEntryCount; ++i) {
    const std::string name = kVersusSheetEntries[i];
    set.Add(kPackGameData, name, [name] { return PictureForEntry(name); });
  }
  set.Add(kPackSoundData, "Sound\\Title\\Bgm_Title.ogg", [] { return SoundForEntry("Sound\\Title\\Bgm_Title.ogg"); });
  set.Add(kPackGameData, kEffectFileName, [] { return EffectFileText(); });
  for (const char* bgm : kBattleBgmEntries)
    set.Add(kPackSoundData, bgm, [&] { return SoundForEntry(bgm); });
  for (int p = 0; p < 46; ++p) {
    Canvas c = DrawLoadingSheet(p);
    set.Add(LoadingPicturePack(p), LoadingPictureEntry(p),
            [&] { return EncodeDds(c.width, c.height, DdsFormat::kDxt1, c.argb.data()); });
  }
  AddStoryContent(packs);
  std::vector<std::pair<std::string, std::string>> loose;
  if (!AddListedContent(packs, &loose, error)) return false;
  if (looseFiles) *looseFiles = loose;
  for (int p = 0; p < kPackFileCount; ++p)
    for (const PackSource& e : packs[p])
      if (e.bytes.empty()) {
        if (error) *error = "could not make " + e.name;
        return false;
      }
  return true;
}

namespace {

// The settings file's place in the data set, as a POSIX path below the folder.
const char* const kSettingsFile = "Data/GameConfig.dat";

// A test suite writes the same data set dozens of times, and building it takes the better part
// of a minute in the checked build. The suite builds it once into a folder of its own, named by
// VORN_DATASET_CACHE, and every write then copies that folder. The folder is renamed into place
// only once complete, so one that exists is whole.
bool CopyCachedDataSet(const std::string& dir) {
  const char* cache = std::getenv("VORN_DATASET_CACHE");
  if (!cache || !*cache) return false;
  std::error_code ec;
  if (!fs::is_directory(fs::path(cache) / "Data", ec)) return false;
  fs::create_directories(dir, ec);
  if (ec) return false;
  // File by file, so that the player's settings file, once there, is left as it is, as a
  // written data set leaves it.
  for (fs::recursive_directory_iterator it(cache, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path rel = fs::relative(it->path(), cache, ec);
    const fs::path to = fs::path(dir) / rel;
    if (ec) break;
    if (it->is_directory(ec)) {
      fs::create_directories(to, ec);
    } else if (!(rel == fs::path(kSettingsFile) && fs::exists(to, ec))) {
      fs::copy_file(it->path(), to, fs::copy_options::overwrite_existing, ec);
    }
  }
  return !ec;
}

}  // namespace

bool WriteDataSet(const std::string& dir, std::string* error) {
  if (CopyCachedDataSet(dir)) return true;
  std::vector<PackSource> packs[10];
  std::vector<std::pair<std::string, std::string>> loose;
  if (!BuildDataSetPacks(packs, error, &loose)) return false;
  ReleaseLabelFonts();
  return WriteDataSetFiles(dir, packs, loose, error);
}

bool WriteDataSetFiles(const std::string& dir, const std::vector<PackSource> packs[10],
                       const std::vector<std::pair<std::string, std::string>>& loose, std::string* error) {
  std::error_code ec;
  fs::create_directories(fs::path(dir) / "Data", ec);
  fs::create_directories(fs::path(dir) / "Movie", ec);
  if (ec) {
    if (error) *error = "cannot create " + dir + ": " + ec.message();
    return false;
  }
  for (const auto& f : loose) {
    std::string path = f.first;
    for (char& c : path)
      if (c == '\\') c = '/';
    fs::path full = fs::path(dir) / path;
    // The settings file belongs to the player once it exists: written only where none is.
    if (path == kSettingsFile && fs::exists(full, ec)) continue;
    fs::create_directories(full.parent_path(), ec);
    if (ec || !SaveFile(full.string(), f.second)) {
      if (error) *error = "cannot write " + full.string();
      return false;
    }
  }
  for (int p = 0; p < kPackFileCount; ++p) {
    std::string file = kPackFileNames[p];
    file = dir + "/Data/" + file.substr(file.find('\\') + 1);
    if (!WritePack(file, packs[p], error)) return false;
  }
  TestMovieParams movie;
  movie.frameCount = 90;
  std::string mpg = WriteTestMovie(movie);
  if (mpg.empty() || !SaveFile(dir + "/Movie/Op.mpg", mpg)) {
    if (error) *error = "cannot write the opening movie";
    return false;
  }
  return true;
}

}  // namespace sampledata
