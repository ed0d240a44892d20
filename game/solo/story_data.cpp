// The story reader: story files, their stage and case blocks, and the event scripts.

#include "game/solo/story_data.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "engine/pack.h"
#include "engine/shaders.h"
#include "engine/textreader.h"
#include "engine/texture_slots.h"
#include "engine/util.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_util.h"
#include "game/settings/settings.h"
#include "game/shell/settings_apply.h"
#include "game/shell/startup.h"
#include "services/sound.h"

// The runner interpolates between two camera commands as between two camera keys.
static_assert(offsetof(CameraArgs, Distance) == offsetof(CameraKey, Distance) &&
                  offsetof(CameraArgs, Elevation) == offsetof(CameraKey, Pitch) &&
                  offsetof(CameraArgs, Azimuth) == offsetof(CameraKey, Yaw) &&
                  offsetof(CameraArgs, Offset) == offsetof(CameraKey, Offset) &&
                  offsetof(CameraArgs, RollFollows) == offsetof(CameraKey, UpFollows) &&
                  offsetof(CameraArgs, Duration) == offsetof(CameraKey, Time) &&
                  offsetof(CameraArgs, Cast) >= sizeof(CameraKey),
              "a camera command starts with a camera key");

// The index of each word is its keyword number. FindStoryKeyword returns that index, and both
// ReadCommand and the section reader switch on it, so the order must stay in step with the kStory
// constants.
const char* const g_StoryKeywords[kStoryKeywordCount] = {
    "Prologue",   "Ending",         "BattleOption", "BattleCaseOption", "TextOut",
    "TimeTextOut", "ChangeAnimation", "ChangeFace", "PlayVoice",        "PlaySE",
    "PlayBGM",    "PlayBGMFade",    "StopBGM",      "StopBGMFade",      "CreateEffect",
    "StartQuake", "ColorIn",        "ColorOut",     "BlackOut",         "WhiteOut",
    "FilterSepia", "FilterMonochrome", "EndFilter", "MoveChara",        "MoveCharas",
    "SetCamera",  "MoveCamera",     "Wait",         "BattleStart",      "NextStage",
    "PrevStageChara", "==",         "!=",
};

// Indexed by the second cast entry's chara id (0-9) when a stage id is past the game's stage
// count; see ReadStoryStage.
const uint8_t g_StoryStageFallback[10] = {0, 1, 3, 2, 3, 3, 3, 3, 3, 1};

const char* const g_StoryFiles[kStoryFileCount] = {
    "Data\\Story_Velisse_b.txt", "Data\\Story_Orlaine_b.txt", "Data\\Story_Feyla_b.txt",
    "Data\\Story_Zelphine_b.txt", "Data\\Story_Quoma_b.txt", "Data\\Story_Dravik.txt",
    "Data\\Story_Hestrel.txt", "Data\\Story_Pirrow.txt", "Data\\Story_Tobble_b.txt",
    "Data\\Story_Caddrel_b.txt",
};

// The one story in use; ReleaseStoryData frees it, and the battle code reads CurrentStage and
// StageCount from it.
StoryData g_StoryData;

namespace {

// Spaces, line ends, tabs, commas, semicolons and parentheses all split tokens, so "TextOut(10,
// 20, 3, ...)" reads as the keyword followed by plain values.
constexpr const char* kStoryDelimiters = " \r\n\t,;()";
// Keyword tokens are short; a longer word is no keyword whatever it starts with.
constexpr size_t kTokenSize = 64;

// ---- the default seam: the packs ----
CPackFile* Pack(PackFileId id) {
  // Null when GetPackFiles gives no table; otherwise the pack at index id.
  CPackFile* packs = GetPackFiles();
  return packs ? packs + id : nullptr;
}

bool PackLoadSheet(const char* name, uint16_t slot) {
  CPackFile* pack = Pack(kPackStoryData);
  return pack && LoadTextureFromPack(pack, name, slot);
}

bool PackLoadMusic(const char* name, uint16_t slot) {
  CPackFile* pack = Pack(kPackSoundData);
  if (!pack || !LoadSoundFromPack(pack, name, 0, slot, 1)) return false;
  // Loaded music takes the current BGM volume offset at once.
  SetSoundVolumeOffset(slot, GetBgmVolume());
  return true;
}

uint8_t* PackReadScript(const char* name, int* size) {
  CPackFile* pack = Pack(kPackStoryData);
  const PackEntry* entry = pack ? pack->FindEntry(name) : nullptr;
  // Entries whose size doesn't fit an int are refused. size is written only when bytes come back,
  // and the caller releases them with std::free.
  if (!entry || entry->size > uint32_t(INT32_MAX - 1)) return nullptr;
  uint8_t* bytes = pack->ReadEntry(entry);
  if (bytes) *size = int(entry->size);
  return bytes;
}

void PackReleaseSlots() {
  // Releases fixed texture slots, render target 1 and sound slots 4-7 together, without checking
  // what was loaded.
  for (uint16_t slot : {8, 9, 10, 11, 6}) ReleaseTexture(slot);
  ReleaseRenderTarget(1);
  for (uint16_t slot = 4; slot <= 7; ++slot) FreeSound(slot);
}

const StoryResources kPackResources = {PackLoadSheet, PackLoadMusic, PackReadScript, PackReleaseSlots};
// Never null, because SetStoryResources swaps null for the pack set. A single hook of a set may
// still be null; the wrappers below fall back to the pack version hook by hook.
const StoryResources* g_Resources = &kPackResources;

bool LoadSheet(const char* name, uint16_t slot) {
  // A null name, as from an absent quoted string, fails without calling any hook.
  return name && (g_Resources->LoadSheet ? g_Resources->LoadSheet : PackLoadSheet)(name, slot);
}
bool LoadMusic(const char* name, uint16_t slot) {
  return name && (g_Resources->LoadMusic ? g_Resources->LoadMusic : PackLoadMusic)(name, slot);
}
// size is zeroed first, so a hook that fails without writing it leaves 0.
uint8_t* ReadScriptEntry(const char* name, int* size) {
  *size = 0;
  return (g_Resources->ReadScript ? g_Resources->ReadScript : PackReadScript)(name, size);
}

// ---- small readers ----
uint8_t Byte(CTextReader* r) { return uint8_t(r->ReadByte()); }

// Motions from 42 up are one further in the animation set than the file numbers them.
uint8_t Motion(CTextReader* r) {
  int m = Byte(r);
  // 41 stays 41, 42 becomes 43, 254 becomes 255, and 255 stays 255 instead of wrapping to 0.
  return uint8_t(m >= 42 ? (m < 255 ? m + 1 : 255) : m);
}

// The keyword number of the next token, consumed, or -1 for another word (not consumed);
// -2 at the end of the text.
int PeekKeyword(CTextReader* r, bool* isKeyword) {
  char token[kTokenSize];
  // Any non-zero PeekToken result is treated as the end of the text.
  if (r->PeekToken(token) != 0) return -2;
  int k = FindStoryKeyword(token);
  *isKeyword = k >= 0;
  return k;
}

// Zeroed, so any field a command doesn't read starts at 0.
void* Record(size_t size) { return AllocZeroed(size); }

// Owns args from here on. At the command limit or on a failed grow, it frees them and sets
// Overflow, which makes IsPlayableStory refuse the story. Capacity doubles from 64: 64, 128, 256.
// realloc leaves the old array intact when it fails.
void AppendCommand(StoryData* story, uint32_t type, void* args) {
  if (story->CommandCount >= kMaxStoryCommands) {
    story->Overflow = 1;
    std::free(args);
    return;
  }
  if (story->CommandCount == story->CommandCapacity) {
    uint32_t capacity = story->CommandCapacity ? story->CommandCapacity * 2 : 64;
    void* grown = std::realloc(story->Commands, capacity * sizeof(StoryCommand));
    if (!grown) {
      story->Overflow = 1;
      std::free(args);
      return;
    }
    story->Commands = static_cast<StoryCommand*>(grown);
    story->CommandCapacity = capacity;
  }
  story->Commands[story->CommandCount++] = {type, args};
}

// Frees the inner text or entry list of the three types that own one, then the record itself. The
// switch goes by the type AppendCommand stored, so BlackOut, stored as ColorOut, is freed as
// ColorOut.
void FreeCommand(StoryCommand* c) {
  if (!c->Args) return;
  if (c->Type == kStoryTextOut) std::free(static_cast<TextArgs*>(c->Args)->Text);
  if (c->Type == kStoryTimeTextOut) std::free(static_cast<TimeTextArgs*>(c->Args)->Text);
  if (c->Type == kStoryMoveCharas) std::free(static_cast<MoveCharasArgs*>(c->Args)->Entries);
  std::free(c->Args);
  c->Args = nullptr;
}

// Zeroing afterwards makes a freed stage read as unfilled (castCount 0), so IsPlayableStory
// refuses it.
void FreeStage(StoryStage* stage) {
  std::free(stage->Cast);
  std::free(stage->ScriptName);
  for (char*& rule : stage->Rules) std::free(rule);
  std::memset(stage, 0, sizeof *stage);
}

void FreeLines(char** lines, uint8_t count) {
  if (!lines) return;
  for (int i = 0; i < count; ++i) std::free(lines[i]);
  std::free(lines);
}

// A line count and that many quoted lines; a count of 0 leaves no list.
void ReadLines(CTextReader* r, char*** lines, uint8_t* count) {
  // An earlier list is freed first, so a second Prologue or Ending section replaces the first.
  FreeLines(*lines, *count);
  *lines = nullptr;
  *count = Byte(r);
  if (*count == 0) return;
  *lines = static_cast<char**>(Record(sizeof(char*) * *count));
  for (int i = 0; i < *count; ++i) (*lines)[i] = r->ReadQuotedString();
}

bool IsExcluded(const StoryData* story, int id) {
  for (int i = 0; i < story->ExcludedCount; ++i)
    if (story->Excluded[i] == id) return true;
  return false;
}

// A random chara for each cast entry whose id is past the chara table: one of the ids that
// no other entry of the stage holds and the story does not exclude, picked by one draw. With
// none free the id stays as it was, which refuses the story.
void ReplaceRandomCharas(const StoryData* story, StoryStage* stage) {
  const int charaCount = GetGameState()->CharaCount;
  for (int i = 0; i < stage->castCount; ++i) {
    if (stage->Cast[i].CharaId < charaCount) continue;
    int free[256];
    int n = 0;
    for (int id = 0; id < charaCount; ++id) {
      bool taken = IsExcluded(story, id);
      // Every other entry is checked, before and after i, so both fixed and already drawn ids
      // block a pick. Example: charaCount 4, cast ids 1, 9, 2 and no exclusions make entry 1 draw
      // from {0, 3}.
      for (int j = 0; j < stage->castCount && !taken; ++j) taken = j != i && stage->Cast[j].CharaId == id;
      if (!taken) free[n++] = id;
    }
    if (n == 0) continue;
    stage->Cast[i].CharaId = uint8_t(free[unsigned(GameRandom()) % unsigned(n)]);
  }
}

// The story can be played: every stage filled and inside what the scene's tables hold.
bool IsPlayableStory(const StoryData* story) {
  if (story->StageCount == 0 || !story->Stages || story->Overflow) return false;
  const int charaCount = GetGameState()->CharaCount;
  for (int s = 0; s < story->StageCount; ++s) {
    const StoryStage& st = story->Stages[s];
    // A stage that no section filled, or whose script is missing, has no cast.
    if (st.castCount == 0 || st.castCount > kMaxStoryCast || !st.Cast) return false;
    if (st.fighterCount == 0 || st.fighterCount > st.castCount) return false;
    // targetIndex must name a fighter; the battle code treats 0 as no target.
    if (st.targetIndex >= st.fighterCount) return false;
    // With nobody on the field the player never enters, and the battle could only be lost to
    // the clock, on every retry.
    if (st.onFieldCount == 0) return false;
    // Written as !(> 0) so a NaN limit is refused too.
    if (!(st.TimeLimit > 0.0f)) return false;
    for (int i = 0; i < st.castCount; ++i)
      if (st.Cast[i].Team > kMaxStoryTeam || st.Cast[i].CharaId >= charaCount) return false;
  }
  return true;
}

// Reads one command's arguments in file order into a zeroed record and appends it. Some keywords
// are stored under another type (BlackOut and WhiteOut as ColorOut, SetCamera as MoveCamera), so
// the runner only ever sees the stored type.
void ReadCommand(CTextReader* r, StoryData* story, int keyword) {
  switch (keyword) {
    case kStoryTextOut: {
      auto* a = static_cast<TextArgs*>(Record(sizeof(TextArgs)));
      a->X = r->ReadInt();
      a->Y = r->ReadInt();
      a->Face = Byte(r);
      a->Text = r->ReadQuotedString();
      AppendCommand(story, kStoryTextOut, a);
      break;
    }
    case kStoryTimeTextOut: {
      auto* a = static_cast<TimeTextArgs*>(Record(sizeof(TimeTextArgs)));
      a->X = r->ReadInt();
      a->Y = r->ReadInt();
      a->Face = Byte(r);
      a->Seconds = r->ReadFloat();
      a->Text = r->ReadQuotedString();
      AppendCommand(story, kStoryTimeTextOut, a);
      break;
    }
    case kStoryChangeAnimation: {
      auto* a = static_cast<CharaValueArgs*>(Record(sizeof(CharaValueArgs)));
      a->Cast = Byte(r);
      a->Value = Motion(r);
      AppendCommand(story, uint32_t(keyword), a);
      break;
    }
    case kStoryPlayVoice:
    case kStoryPlaySE:
    case kStoryCreateEffect: {
      auto* a = static_cast<CharaValueArgs*>(Record(sizeof(CharaValueArgs)));
      a->Cast = Byte(r);
      a->Value = Byte(r);
      AppendCommand(story, uint32_t(keyword), a);
      break;
    }
    case kStoryChangeFace: {
      auto* a = static_cast<FaceArgs*>(Record(sizeof(FaceArgs)));
      a->Cast = Byte(r);
      for (uint8_t& cell : a->Cells) cell = Byte(r);
      AppendCommand(story, kStoryChangeFace, a);
      break;
    }
    case kStoryPlayBGM:
    case kStoryPlayBGMFade: {
      auto* a = static_cast<BgmArgs*>(Record(sizeof(BgmArgs)));
      // Read as 16 bits and kept signed, so 65535 becomes -1.
      a->Slot = int16_t(uint16_t(r->ReadShort()));
      a->LoopStart = r->ReadFloat();
      AppendCommand(story, uint32_t(keyword), a);
      break;
    }
    case kStoryStopBGM:
    case kStoryStopBGMFade: {
      auto* a = static_cast<uint8_t*>(Record(sizeof(uint8_t)));
      *a = Byte(r);
      AppendCommand(story, uint32_t(keyword), a);
      break;
    }
    case kStoryStartQuake:
    case kStoryColorIn:
    case kStoryWait: {
      auto* a = static_cast<float*>(Record(sizeof(float)));
      *a = r->ReadFloat();
      AppendCommand(story, uint32_t(keyword), a);
      break;
    }
    case kStoryColorOut:
    case kStoryBlackOut:
    case kStoryWhiteOut: {
      auto* a = static_cast<ColorArgs*>(Record(sizeof(ColorArgs)));
      a->Rate = r->ReadFloat();
      if (keyword == kStoryColorOut) {
        a->Red = Byte(r);
        a->Green = Byte(r);
        a->Blue = Byte(r);
      } else if (keyword == kStoryWhiteOut) {
        // BlackOut keeps the zeroed colour from Record.
        a->Red = a->Green = a->Blue = 255;
      }
      AppendCommand(story, kStoryColorOut, a);
      break;
    }
    case kStoryFilterSepia:
    case kStoryFilterMonochrome:
    case kStoryEndFilter: {
      auto* a = static_cast<int32_t*>(Record(sizeof(int32_t)));
      *a = keyword == kStoryFilterSepia ? 1 : keyword == kStoryFilterMonochrome ? 2 : 0;
      AppendCommand(story, uint32_t(keyword), a);
      break;
    }
    case kStoryMoveChara: {
      auto* a = static_cast<MoveCharaArgs*>(Record(sizeof(MoveCharaArgs)));
      a->Cast = Byte(r);
      r->ReadVector3(&a->Target);
      AppendCommand(story, kStoryMoveChara, a);
      break;
    }
    case kStoryMoveCharas: {
      auto* a = static_cast<MoveCharasArgs*>(Record(sizeof(MoveCharasArgs)));
      a->Count = Byte(r);
      // With Count 0, Entries stays null and the loop reads nothing.
      if (a->Count) a->Entries = static_cast<MoveCharaArgs*>(Record(sizeof(MoveCharaArgs) * a->Count));
      for (int i = 0; i < a->Count; ++i) {
        a->Entries[i].Cast = Byte(r);
        r->ReadVector3(&a->Entries[i].Target);
      }
      AppendCommand(story, kStoryMoveCharas, a);
      break;
    }
    case kStorySetCamera:
    case kStoryMoveCamera: {
      // The file gives the cast first and the offset before the angles and the distance.
      auto* a = static_cast<CameraArgs*>(Record(sizeof(CameraArgs)));
      a->Cast = Byte(r);
      r->ReadVector3(&a->Offset);
      a->Elevation = r->ReadFloat();
      a->Azimuth = r->ReadFloat();
      a->Distance = r->ReadFloat();
      a->RollFollows = r->ReadInt();
      a->Duration = r->ReadFloat();
      // Stored as MoveCamera either way. Its leading fields line up with a camera key, as the
      // static_assert checks, so the runner can blend two commands.
      AppendCommand(story, kStoryMoveCamera, a);
      break;
    }
    case kStoryBattleStart:
    case kStoryNextStage:
      AppendCommand(story, uint32_t(keyword), nullptr);
      break;
    default:
      break;  // section and condition words mean nothing in a script
  }
}

}  // namespace

// An exact, case-sensitive match, so "==" and "!=" are found like any other word.
int FindStoryKeyword(const char* word) {
  if (!word) return -1;
  for (int i = 0; i < kStoryKeywordCount; ++i)
    if (std::strcmp(word, g_StoryKeywords[i]) == 0) return i;
  return -1;
}

// Returns the previous set so a caller can restore it; null restores the packs.
const StoryResources* SetStoryResources(const StoryResources* resources) {
  const StoryResources* old = g_Resources;
  g_Resources = resources ? resources : &kPackResources;
  return old;
}

// Fields in file order: ids and levels as bytes, then the battle, event and after-battle
// placements, each with its motion read through Motion.
void ReadStageCharaEntry(CTextReader* r, StageCharaEntry* e) {
  if (!r || !e) return;
  e->CharaId = Byte(r);
  e->Team = Byte(r);
  e->Costume = Byte(r);
  e->MagicRegenLevel = Byte(r);
  e->AwakeningGainLevel = Byte(r);
  e->DamageTakenLevel = Byte(r);
  e->AiLevel = Byte(r);
  r->ReadVector3(&e->BattlePosition);
  r->ReadVector3(&e->BattleRotation);
  r->ReadVector3(&e->EventPosition);
  r->ReadVector3(&e->EventRotation);
  e->EventMotion = Motion(r);
  r->ReadVector3(&e->AfterPosition);
  r->ReadVector3(&e->AfterRotation);
  e->AfterMotion = Motion(r);
}

// Reads keyword commands to the end of the text, and a non-keyword token skips its block. Every
// command appends to the story's single list, so stages tell theirs apart only by the index range
// ReadStoryStage records. Returns true for any non-null input.
bool ReadStoryScript(CTextReader* r, StoryData* story) {
  if (!story || !r) return false;
  r->SetDelimiters(kStoryDelimiters);
  for (;;) {
    bool isKeyword = false;
    int k = PeekKeyword(r, &isKeyword);
    if (k == -2) break;
    if (!isKeyword) {
      r->SkipBlock();
      continue;
    }
    r->ReadToken(nullptr, 0);
    ReadCommand(r, story, k);
  }
  return true;
}

// Frees the stage, then reads the named script, the rules, the counts and the cast, in that order.
// A missing or unreadable script returns with the stage empty, which IsPlayableStory refuses.
void ReadStoryStage(CTextReader* r, StoryData* story, StoryStage* stage) {
  if (!r || !story || !stage) return;
  FreeStage(stage);
  // FirstCommand..CommandEnd is this stage's slice of the shared list; a stage with no script name
  // keeps the range empty.
  stage->FirstCommand = stage->CommandEnd = uint16_t(story->CommandCount);
  stage->ScriptName = r->ReadQuotedString();
  if (stage->ScriptName) {
    int size = 0;
    uint8_t* bytes = ReadScriptEntry(stage->ScriptName, &size);
    if (!bytes) return;
    CTextReader script;
    bool ok = script.SetText(bytes, size);
    std::free(bytes);
    if (!ok) return;
    ReadStoryScript(&script, story);
    stage->CommandEnd = uint16_t(story->CommandCount);
  }
  for (char*& rule : stage->Rules) rule = r->ReadQuotedString();
  stage->castCount = Byte(r);
  stage->fighterCount = Byte(r);
  stage->StageId = Byte(r);
  stage->BattleMusic = Byte(r);
  stage->cardCell = Byte(r);
  stage->stockMode = Byte(r);
  stage->targetIndex = Byte(r);
  stage->teamStocks = Byte(r);
  stage->TimeLimit = r->ReadFloat();
  stage->onFieldCount = Byte(r);
  if (stage->castCount)
    stage->Cast = static_cast<StageCharaEntry*>(Record(sizeof(StageCharaEntry) * stage->castCount));
  for (int i = 0; i < stage->castCount; ++i) {
    // Each entry starts after the next "("; since parentheses are also delimiters, the values
    // inside read as plain tokens.
    r->SkipPast("(");
    ReadStageCharaEntry(r, &stage->Cast[i]);
  }
  // Random charas are drawn once the whole cast is known, so that none repeats a later
  // entry either.
  ReplaceRandomCharas(story, stage);
  // An unknown stage id falls back by the second cast member. Second chara 3 gives
  // g_StoryStageFallback[3]; chara 12, or a one-member cast, gives stage 0.
  if (stage->StageId >= GetGameState()->StageCount) {
    const int id = stage->castCount >= 2 ? stage->Cast[1].CharaId : -1;
    stage->StageId = id >= 0 && id < 10 ? g_StoryStageFallback[id] : 0;
  }
}

// Counts only fighters of stages before stageIndex; cast members past fighterCount don't count.
bool IsPrevStageChara(const StoryData* story, uint8_t stageIndex, uint8_t charaId) {
  if (!story || !story->Stages) return false;
  for (int s = 0; s < stageIndex && s < story->StageCount; ++s) {
    const StoryStage& st = story->Stages[s];
    for (int i = 0; i < st.fighterCount && i < st.castCount && st.Cast; ++i)
      if (st.Cast[i].CharaId == charaId) return true;
  }
  return false;
}

// Reads the variant count, then tries "(PrevStageChara op id list)" conditions until one holds,
// draws one variant number from its list, and reads only that "{...}" block into the stage while
// skipping the others. Example: "(PrevStageChara != 5 2:7:9)" with chara 5 in no earlier stage
// draws 2, 7 or 9.
void ReadBattleCaseOption(CTextReader* r, StoryData* story, uint8_t stageIndex) {
  if (!r || !story || !story->Stages || stageIndex >= story->StageCount) return;
  constexpr int kMaxVariants = 12;
  const int variantCount = r->ReadInt();
  uint8_t list[kMaxVariants];
  int listLength = 0;
  while (listLength == 0) {
    if (r->SkipPast("(") != 0) return;  // no condition holds: the stage stays unfilled
    char word[kTokenSize];
    r->ReadToken(word);
    // A condition on any other word is passed over, not treated as failed.
    if (FindStoryKeyword(word) != kStoryPrevStageChara) continue;
    char op[kTokenSize];
    r->ReadToken(op);
    const uint8_t id = Byte(r);
    const int opKeyword = FindStoryKeyword(op);
    bool holds;
    if (opKeyword == kStoryEqual)
      holds = IsPrevStageChara(story, stageIndex, id);
    else if (opKeyword == kStoryNotEqual)
      holds = !IsPrevStageChara(story, stageIndex, id);
    else
      continue;
    if (!holds) continue;
    // The list: numbers joined by ":" tokens; those past the twelfth are read and dropped.
    int n = 0;
    list[n++] = Byte(r);
    for (;;) {
      char next[kTokenSize];
      if (r->PeekToken(next) != 0 || next[0] != ':') break;
      r->SkipPast(":");
      const uint8_t v = Byte(r);
      if (n < kMaxVariants) list[n++] = v;
    }
    listLength = n;
  }
  // A drawn number at or past variantCount matches no block, so the stage stays unfilled and the
  // story is refused.
  const int chosen = list[unsigned(GameRandom()) % unsigned(listLength)];
  for (int v = 0; v < variantCount; ++v) {
    if (r->SkipPast("{") != 0) return;
    if (v == chosen) ReadStoryStage(r, story, &story->Stages[stageIndex]);
    if (r->SkipPast("}") != 0) return;
  }
}

// Keeps only CurrentStage across the reset. The header holds the stage count, card and cell
// sheets, music and loop start, and excluded charas; a failed load returns false at once and
// leaves what was read for FreeStoryData. Then come the Prologue, the Ending, and one stage
// section per stage in order; one section too many refuses the story.
bool ReadStoryFile(CTextReader* r, StoryData* story) {
  if (!story || !r) return false;
  const uint8_t current = story->CurrentStage;
  FreeStoryData(story);
  story->CurrentStage = current;
  r->SetDelimiters(kStoryDelimiters);
  int stageIndex = 0;

  story->StageCount = Byte(r);
  if (story->StageCount)
    story->Stages = static_cast<StoryStage*>(Record(sizeof(StoryStage) * story->StageCount));
  story->CardSheet = r->ReadQuotedString();
  if (!LoadSheet(story->CardSheet, kStoryCardTexture)) return false;
  story->CellSheet = r->ReadQuotedString();
  if (!LoadSheet(story->CellSheet, kStoryCellTexture)) return false;
  story->Music = r->ReadQuotedString();
  story->MusicLoopStart = r->ReadFloat();
  if (!LoadMusic(story->Music, kStoryMusicSound)) return false;
  story->ExcludedCount = Byte(r);
  if (story->ExcludedCount) story->Excluded = static_cast<uint8_t*>(Record(story->ExcludedCount));
  for (int i = 0; i < story->ExcludedCount; ++i) story->Excluded[i] = Byte(r);

  for (;;) {
    bool isKeyword = false;
    const int k = PeekKeyword(r, &isKeyword);
    if (k == -2) break;
    if (!isKeyword) {
      r->SkipBlock();
      continue;
    }
    r->ReadToken(nullptr, 0);
    switch (k) {
      case kStoryPrologue:
        ReadLines(r, &story->Prologue, &story->PrologueCount);
        break;
      case kStoryEnding:
        ReadLines(r, &story->Ending, &story->EndingCount);
        break;
      case kStoryBattleOption:
      case kStoryBattleCaseOption:
        if (stageIndex >= story->StageCount) return false;
        r->SkipPast("{");
        if (k == kStoryBattleOption)
          ReadStoryStage(r, story, &story->Stages[stageIndex]);
        else
          ReadBattleCaseOption(r, story, uint8_t(stageIndex));
        // The index advances even when a case stage stays unfilled, so later sections keep their
        // places.
        ++stageIndex;
        r->SkipPast("}");
        break;
      default:
        break;
    }
  }
  return IsPlayableStory(story);
}

// Leaves the story zeroed, so a second call finds nothing to free.
void FreeStoryData(StoryData* story) {
  if (!story) return;
  if (story->Stages)
    for (int s = 0; s < story->StageCount; ++s) FreeStage(&story->Stages[s]);
  std::free(story->Stages);
  std::free(story->CardSheet);
  std::free(story->CellSheet);
  std::free(story->Music);
  std::free(story->Excluded);
  FreeLines(story->Prologue, story->PrologueCount);
  FreeLines(story->Ending, story->EndingCount);
  for (uint32_t i = 0; i < story->CommandCount; ++i) FreeCommand(&story->Commands[i]);
  std::free(story->Commands);
  std::memset(story, 0, sizeof *story);
}

// Frees the global story first, then the slots, through the current set's hook or the pack
// default.
void ReleaseStoryData() {
  FreeStoryData(&g_StoryData);
  if (g_Resources->ReleaseSlots)
    g_Resources->ReleaseSlots();
  else
    PackReleaseSlots();
}
