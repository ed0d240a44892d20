// The unity lists, the content tables read from them, and the per-battle loading of a
// character's or stage's resources from its pack.

#include "game/shell/unity.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/app.h"
#include "engine/pack.h"
#include "engine/textreader.h"
#include "game/battle/stage.h"
#include "game/fighter/chara_data.h"
#include "game/settings/settings.h"
#include "game/shell/le_bytes.h"
#include "game/shell/load_report.h"
#include "game/solo/mission_entry.h"
#include "platform/os/os.h"

// The pack set, indexed by pack id (the start-up code owns it).
CPackFile* GetPackFiles();

const char* const kCharaUnityFile = "Data\\CharaUnity.dat";
const char* const kStageUnityFile = "Data\\StageUnity.dat";
const char* const kMissionUnityFile = "Data\\MissionUnity.dat";

namespace {

// Pack ids of the pack set.
constexpr int kPackStageData = 3;
constexpr int kPackCharaData = 4;
constexpr int kPackExData01 = 6;
constexpr int kPackMissionData = 7;
constexpr int kPackExData02 = 9;

constexpr int kMaxCompanions = 3;
struct CompanionRow {
  uint8_t chara;
  uint8_t count;
  uint8_t ids[kMaxCompanions];
};
// Characters whose battles need other characters' definitions loaded along with them.
constexpr CompanionRow kCompanions[] = {
    {1, 1, {14}},  {3, 1, {4}},   {4, 1, {3}},  {7, 1, {15}}, {11, 3, {0, 1, 14}},
    {13, 1, {16}}, {14, 1, {1}},  {15, 1, {7}}, {16, 1, {13}},
};

// The list file whole, its version checked. False for a missing file or another version.
bool ReadList(const char* path, uint16_t version, std::string* bytes) {
  if (!plat::ReadWholeFile(path, bytes)) {
    NoteLoadFailure(path, DescribeFileFailure(path));
    return false;
  }
  if (bytes->size() < 2) {
    NoteLoadFailure(path, "文件不完整：只有 " + std::to_string(bytes->size()) + " 字节");
    return false;
  }
  LeBytes in(bytes->data(), bytes->size());
  const uint16_t found = in.U16();
  if (found == version) return true;
  NoteLoadFailure(path, "版本不符：应为 " + std::to_string(version) + "，文件为 " + std::to_string(found));
  return false;
}

// A list whose count names more paths than the file holds.
void NoteCutList(const char* path, unsigned count, size_t left) {
  NoteLoadFailure(path, "文件不完整：列出 " + std::to_string(count) + " 项，只有 " +
                            std::to_string(left / kUnityPathSize) + " 项的内容");
}

bool LoadCharaResourcesOf(uint8_t id) {
  GameState* gs = GetGameState();
  CPackFile* pack = &GetPackFiles()[GetCharaPackId(id)];
  if (gs->CharaTable[id].LoadResources(pack, &gs->NextSkinMeshSlot, &gs->NextMeshSlot, &gs->NextSoundSlot,
                                       GetVoiceVolume()) != 0)
    return true;
  NoteLoadFailure(pack->GetPath()[0] ? pack->GetPath() : "Data",
                  "第 " + std::to_string(id + 1) + " 个角色的模型、贴图或声音无法载入");
  return false;
}

}  // namespace

bool LoadCharaUnity() {
  FreeCharaTable();
  std::string bytes;
  if (!ReadList(kCharaUnityFile, kCharaUnityVersion, &bytes)) return false;
  LeBytes in(bytes.data(), bytes.size());
  in.Skip(2);
  uint8_t count = in.U8();
  uint8_t selectable = in.U8();
  uint8_t stories = in.U8();
  if (!in.ok() || uint64_t(count) * kUnityPathSize > in.left()) {
    NoteCutList(kCharaUnityFile, count, in.ok() ? in.left() : 0);
    return false;
  }
  GameState* gs = GetGameState();
  gs->CharaTable = count ? new CCharaData[count] : nullptr;
  gs->CharaCount = count;
  gs->SelectableCharaCount = selectable;
  gs->StoryCount = stories;
  for (int i = 0; i < count; ++i) {
    char path[kUnityPathSize];
    in.Text(path, sizeof path);
    if (!in.ok() || !gs->CharaTable[i].LoadFromFile(path, uint8_t(i))) {
      if (in.ok()) NoteLoadFailure(path, DescribeFileFailure(path));
      NoteLoadFailure(kCharaUnityFile, "其中的第 " + std::to_string(i + 1) + " 个角色无法载入");
      FreeCharaTable();
      return false;
    }
  }
  return true;
}

bool LoadStageUnity() {
  FreeStageTable();
  std::string bytes;
  if (!ReadList(kStageUnityFile, kStageUnityVersion, &bytes)) return false;
  LeBytes in(bytes.data(), bytes.size());
  in.Skip(2);
  uint8_t count = in.U8();
  uint8_t selectable = in.U8();
  if (!in.ok() || uint64_t(count) * kUnityPathSize > in.left()) {
    NoteCutList(kStageUnityFile, count, in.ok() ? in.left() : 0);
    return false;
  }
  GameState* gs = GetGameState();
  gs->StageTable = count ? new CStage[count] : nullptr;
  gs->StageCount = count;
  gs->SelectableStageCount = selectable;
  for (int i = 0; i < count; ++i) {
    char path[kUnityPathSize];
    in.Text(path, sizeof path);
    if (!in.ok() || !gs->StageTable[i].ReadFile(path)) {
      if (in.ok()) NoteLoadFailure(path, DescribeFileFailure(path));
      NoteLoadFailure(kStageUnityFile, "其中的第 " + std::to_string(i + 1) + " 个场地无法载入");
      FreeStageTable();
      return false;
    }
  }
  return true;
}

bool LoadMissionUnity() {
  FreeMissionTables();
  std::string bytes;
  if (!ReadList(kMissionUnityFile, kMissionUnityVersion, &bytes)) return false;
  LeBytes in(bytes.data(), bytes.size());
  in.Skip(2);
  uint8_t count = in.U8();
  if (!in.ok() || uint64_t(count) * kUnityPathSize > in.left()) {
    NoteCutList(kMissionUnityFile, count, in.ok() ? in.left() : 0);
    return false;
  }
  GameState* gs = GetGameState();
  gs->MissionTable = count ? new MissionEntry[count]() : nullptr;
  gs->MissionProgressTable = count ? new MissionProgress[count]() : nullptr;
  gs->MissionCount = count;
  const CPackFile& pack = GetPackFiles()[kPackMissionData];
  for (int i = 0; i < count; ++i) {
    MissionEntry& entry = gs->MissionTable[i];
    in.Text(entry.FileName, sizeof entry.FileName);
    const PackEntry* pe = in.ok() ? pack.FindEntry(entry.FileName) : nullptr;
    uint8_t* text = pe ? pack.ReadEntry(pe) : nullptr;
    if (!text) {
      NoteLoadFailure(pack.GetPath()[0] ? pack.GetPath() : "Data\\MissionData.gdp",
                      std::string("其中的 ") + entry.FileName + (pe ? " 无法读取" : " 不存在"));
      FreeMissionTables();
      return false;
    }
    CTextReader reader;
    reader.SetText(text, int(pe->size));
    free(text);
    ReadMissionEntry(&reader, &entry);
    reader.FreeText();
  }
  return true;
}

void FreeCharaTable() {
  GameState* gs = GetGameState();
  for (int i = 0; gs->CharaTable && i < gs->CharaCount; ++i) gs->CharaTable[i].Unload();
  delete[] gs->CharaTable;
  gs->CharaTable = nullptr;
  gs->CharaCount = 0;
}

void FreeStageTable() {
  GameState* gs = GetGameState();
  for (int i = 0; gs->StageTable && i < gs->StageCount; ++i) gs->StageTable[i].Release();
  delete[] gs->StageTable;
  gs->StageTable = nullptr;
  gs->StageCount = 0;
}

void FreeMissionTables() {
  GameState* gs = GetGameState();
  for (int i = 0; gs->MissionTable && i < gs->MissionCount; ++i) FreeMissionEntry(&gs->MissionTable[i]);
  delete[] gs->MissionTable;
  delete[] gs->MissionProgressTable;
  gs->MissionTable = nullptr;
  gs->MissionProgressTable = nullptr;
  gs->MissionCount = 0;
}

void ReleaseCharaDataResources(uint8_t id) {
  if (CCharaData* d = GetCharaData(id)) d->ReleaseResources();
}

void ReleaseStageResources(uint8_t id) {
  if (CStage* s = GetStage(id)) s->ReleaseResources();
}

CCharaData* GetCharaData(uint8_t i) {
  GameState* gs = GetGameState();
  return gs->CharaTable && i < gs->CharaCount ? &gs->CharaTable[i] : nullptr;
}

CStage* GetStage(uint8_t i) {
  GameState* gs = GetGameState();
  return gs->StageTable && i < gs->StageCount ? &gs->StageTable[i] : nullptr;
}

int GetCharaPackId(uint8_t chara) {
  switch (chara) {
    case 5: case 6: case 7: case 15: return kPackExData01;
    case 11: case 12: case 13: case 16: return kPackExData02;
    default: return kPackCharaData;
  }
}

int GetStagePackId(uint8_t stage) {
  switch (stage) {
    case 4: case 5: case 10: return kPackExData01;
    case 7: case 8: return kPackExData02;
    default: return kPackStageData;
  }
}

int GetCharaCompanions(uint8_t chara, const uint8_t** list) {
  for (const CompanionRow& row : kCompanions)
    if (row.chara == chara) {
      if (list) *list = row.ids;
      return row.count;
    }
  if (list) *list = nullptr;
  return 0;
}

bool LoadCharaResources(uint8_t i) {
  if (!GetCharaData(i)) return false;
  if (!LoadCharaResourcesOf(i)) return false;
  const uint8_t* companions = nullptr;
  int n = GetCharaCompanions(i, &companions);
  for (int k = 0; k < n; ++k) {
    // A companion outside the table fails like a companion that does not load.
    if (!GetCharaData(companions[k]) || !LoadCharaResourcesOf(companions[k])) return false;
  }
  return true;
}

bool LoadStageResources(uint8_t i) {
  CStage* stage = GetStage(i);
  if (!stage) return false;
  GameState* gs = GetGameState();
  CPackFile* pack = &GetPackFiles()[GetStagePackId(i)];
  if (stage->LoadResources(pack, &gs->NextTextureSlot, &gs->NextMeshSlot, &gs->NextEffectSlot,
                           uint32_t(GetSettings()->ScreenShake)))
    return true;
  NoteLoadFailure(pack->GetPath()[0] ? pack->GetPath() : "Data",
                  "第 " + std::to_string(i + 1) + " 个场地的模型或贴图无法载入");
  return false;
}

int GetVoiceVolume() {
  const GameSettings* s = GetSettings();
  if (s->VoiceVolume == -10000 || (s->KeepRunning && !g_App.IsActive())) return -10000;
  return s->VoiceVolume / 2;
}
