// The placeholder data set: everything the game reads, written into a folder so that the
// program starts and every scene finds its files. The preload tables of the game say which
// entries exist, in which pack, and in which order they load; this writer walks the same
// rows. Deterministic: the same program writes the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/sampledata/dataset_canvas.h"
#include "tools/sampledata/mission_writer.h"
#include "tools/sampledata/pack_writer.h"

namespace sampledata {

// Writes the whole data set below `posixDir` (created when missing): "Data\*.gdp" and the
// other files of the data folder, "Movie\Op.mpg". False with a reason on the first failure.
bool WriteDataSet(const std::string& posixDir, std::string* error);

// The entries of each of the ten packs (indexed by PackFileId), in the order they are stored.
bool BuildDataSetPacks(std::vector<PackSource> packs[10], std::string* error,
                       std::vector<std::pair<std::string, std::string>>* looseFiles = nullptr);
// Writes what BuildDataSetPacks made (the packs and the loose files) and the opening movie.
bool WriteDataSetFiles(const std::string& posixDir, const std::vector<PackSource> packs[10],
                       const std::vector<std::pair<std::string, std::string>>& looseFiles, std::string* error);

// The sheets, as pictures, for the tests that show them.
Canvas DrawTitleSheet();
// The title sheet's cells, and the options page's backdrop (no words, a plain ground).
extern const LabelledRect kTitleSheetRects[];
extern const size_t kTitleSheetRectCount;
Canvas DrawOptionsBackdrop();
// The loading screen's sheet; with picture >= 0 loading picture `picture` (0-45) instead,
// which carries the same label strip under its own picture.
Canvas DrawLoadingSheet(int picture);
Canvas DrawSelectSheet();

// ---- the parts, one file each ----
std::string PictureForEntry(const std::string& entryName);   // a .dds for any texture row
std::string MeshForEntry(const std::string& entryName);      // a .x for any mesh row
// A rigged figure with `sets` animation sets (the walking creature of skinned slot 1 plays five).
std::string SkinMeshForEntry(const std::string& entryName, int sets = 3);
std::string SoundForEntry(const std::string& entryName);     // .wav or .ogg by extension
// Names are what the effect may resolve: the entry names of the pictures, meshes and sounds
// loaded before it, each beginning with "Effect\".
// `minLength`: the effect plays at least this long (blasts take their size and end from it).
std::string EffectForEntry(const std::string& entryName, const std::vector<std::string>& textures,
                           const std::vector<std::string>& meshes,
                           const std::vector<std::string>& sounds, float minLength = 0.0f);
// The effect slots whose effect drives a blast shot: they play for more than 2.4 s.
bool IsBlastEffectSlot(uint16_t slot);
// The 16 built-in battle tracks and the loading pictures with their packs.
extern const char* const kBattleBgmEntries[16];
std::string LoadingPictureEntry(int picture);
int LoadingPicturePack(int picture);

// The roster, the stages, the missions, the unity lists and the settings file: pack entries
// are added to `packs`, the loose files of the data folder to `looseFiles` (game paths).
constexpr int kRosterSize = 17;
constexpr int kMissionCount = 40;
bool AddListedContent(std::vector<PackSource> packs[10], std::vector<std::pair<std::string, std::string>>* looseFiles,
                      std::string* error);

// The sample missions: mission `i` (0 to kMissionCount - 1) as its text is written, and all of
// them with their list and the illustrations a first clear writes out (Loading pack). The
// sample stage that holds the crowd missions' circle of radius 450.
MissionDesc SampleMission(int i);
void AddSampleMissions(std::vector<PackSource> packs[10], std::vector<std::pair<std::string, std::string>>* looseFiles);
int SampleCircleStage();

// A stable 32-bit hash of a name: colours, pitches and shapes follow from it.
uint32_t NameHash(const std::string& s);

}  // namespace sampledata
