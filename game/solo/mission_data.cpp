// The mission body reader with the id remap of the first mission set, and the rules of a
// mission battle: rating, end test and the merge of a result into the mission's record.
#include "game/solo/mission_data.h"

#include <cstdlib>
#include <cstring>

#include "engine/pack.h"
#include "engine/textreader.h"
#include "game/fighter/chara.h"
#include "game/shell/startup.h"
#include "game/solo/mission_entry.h"
#include "game/solo/mission_scene.h"

namespace {

constexpr const char* kMissionDelimiters = " \r\n\t,;()";
constexpr uint8_t kActionOut = 16;

uint8_t Byte(CTextReader* r) { return uint8_t(r->ReadByte()); }

bool Standing(CChara* c) {
  if (!c) return false;
  const CharaStatus* s = c->GetStatus();
  return s->ActionState != kActionOut && s->Life > 0.0f;
}

// The statistics words the kinds count, as the result screens number them.
uint32_t StatWord(CChara* c, int word) {
  if (!c || word < 0 || word >= int(sizeof(BattleStats) / 4)) return 0;
  uint32_t v;
  memcpy(&v, reinterpret_cast<const uint8_t*>(c->GetBattleStats()) + 4 * word, 4);
  return v;
}
constexpr int kWordDefeated = 1;
constexpr int kWordObjectsBroken = 2;
constexpr int kWordReflections = 7;  // the longest reflection streak
constexpr int kWordSkill1Hits = 12;  // 12-14: hits of magic skills 1-3

uint8_t FighterCount() {
  return g_MissionData.CharaCount < kMaxMissionCharas ? g_MissionData.CharaCount : uint8_t(kMaxMissionCharas);
}

}  // namespace

bool IsMissionTimeKind(uint8_t kind) {
  return kind == 0 || kind == 2 || kind == 3 || kind == 4 || kind == 5 || kind == 9;
}

// ---- reading --------------------------------------------------------------------------------

int ReadMissionData(CTextReader* r, MissionData* data) {
  if (!r || !data) return 0;
  r->SetDelimiters(kMissionDelimiters);
  r->SkipPast("{");
  const int ok = ReadMissionBody(r, data);
  r->SkipPast("}");
  return ok;
}

int ReadMissionBody(CTextReader* r, MissionData* d) {
  if (!r || !d) return 0;
  free(d->Fighters);
  d->Fighters = nullptr;
  d->CharaCount = Byte(r);
  d->Stage = Byte(r);
  // The first mission set was written before two stages joined the table in front of its
  // later ids (and three characters, see ReadMissionChara).
  if (d->MissionNumber < kFirstUnmappedMission && d->Stage >= 4) d->Stage = uint8_t(d->Stage + 2);
  d->Bgm = Byte(r);
  d->Kind = Byte(r);
  d->TimeLimit = r->ReadFloat();
  d->OnFieldCount = Byte(r);
  d->TargetCount = Byte(r);
  d->PlacedRule = Byte(r);
  const bool byTime = IsMissionTimeKind(d->Kind);
  for (MissionProgress& t : d->Thresholds) {
    if (byTime)
      t.Time = r->ReadFloat();
    else
      t.Value = uint32_t(r->ReadInt());
  }
  if (d->CharaCount == 0 || d->CharaCount > kMaxMissionCharas) return 0;
  d->Fighters = static_cast<StageCharaEntry*>(calloc(d->CharaCount, sizeof(StageCharaEntry)));
  if (!d->Fighters) return 0;
  for (int i = 0; i < d->CharaCount; ++i) {
    r->SkipPast("(");
    ReadMissionChara(r, &d->Fighters[i], d->MissionNumber);
  }
  // The player's first target is looked for among the fighters on the field, which must be
  // fighters that exist.
  if (d->OnFieldCount > d->CharaCount) d->OnFieldCount = d->CharaCount;
  // With nobody on the field the player never enters: the mission could only run out of time,
  // as a failure, on every retry.
  if (d->OnFieldCount == 0) return 0;
  if (d->Kind == kMissionProtect && d->CharaCount < 2) return 0;
  for (int i = 0; i < d->CharaCount; ++i)
    if (d->Fighters[i].Team > kMaxMissionTeam) return 0;
  return 1;
}

void ReadMissionChara(CTextReader* r, StageCharaEntry* e, uint32_t missionNumber) {
  if (!r || !e) return;
  e->CharaId = Byte(r);
  e->Team = Byte(r);
  e->Costume = Byte(r);
  e->NoLimit = Byte(r) != 0 ? 1 : 0;
  e->MagicRegenLevel = Byte(r);
  e->AwakeningGainLevel = Byte(r);
  e->DamageTakenLevel = Byte(r);
  e->AiLevel = Byte(r);
  e->DisabledActions = uint32_t(r->ReadInt());
  r->ReadVector3(&e->BattlePosition);
  r->ReadVector3(&e->BattleRotation);
  if (missionNumber < kFirstUnmappedMission && e->CharaId >= 5) e->CharaId = uint8_t(e->CharaId + 3);
}

void FreeMissionData(MissionData* d) {
  if (!d) return;
  free(d->Fighters);
  d->Fighters = nullptr;
}

// ---- rating and end -------------------------------------------------------------------------

uint32_t LifePercentage(CChara* c) {
  if (!c || c->MaxLife <= 0) return 0;
  const float life = c->GetStatus()->Life;
  if (life <= 0.0f) return 0;
  return uint32_t(life / float(c->MaxLife) * 100.0f);
}

uint32_t MissionMeasure(uint8_t kind) {
  CChara* player = g_MissionCharas[0];
  switch (kind) {
    case kMissionDefeatMany:
      return StatWord(player, kWordDefeated);
    case kMissionKeepLife:
      return LifePercentage(player);
    case kMissionReflect:
      return StatWord(player, kWordReflections);
    case kMissionProtect:
      return LifePercentage(g_MissionData.CharaCount >= 2 ? g_MissionCharas[1] : nullptr);
    case 10:
    case 11:
    case 12:
      return StatWord(player, kWordSkill1Hits + (kind - kMissionSkill1Count));
    default:
      return 0;
  }
}

uint8_t ComputeMissionRating() {
  const MissionData& d = g_MissionData;
  if (!Standing(g_MissionCharas[0])) return kMissionFailed;
  if (IsMissionTimeKind(d.Kind)) {
    for (uint8_t k = 0; k < kMissionGrades; ++k)
      if (d.Thresholds[k].Time < g_MissionScene.TimeLeft) return k;
    return kMissionFailed;
  }
  const bool byValue = d.Kind == kMissionDefeatMany || d.Kind == kMissionKeepLife || d.Kind == kMissionReflect ||
                       d.Kind == kMissionProtect || (d.Kind >= 10 && d.Kind <= 12);
  if (!byValue) return kMissionFailed;
  if (d.Kind == kMissionProtect && (d.CharaCount < 2 || !Standing(g_MissionCharas[1]))) return kMissionFailed;
  const uint32_t measure = MissionMeasure(d.Kind);
  for (uint8_t k = 0; k < kMissionGrades; ++k)
    if (d.Thresholds[k].Value < measure) return k;
  return kMissionFailed;
}

bool IsMissionBattleOver() {
  const MissionData& d = g_MissionData;
  CChara* player = g_MissionCharas[0];
  switch (d.Kind) {
    case kMissionDefeatAll:
    case kMissionProtect:
    case kMissionDefeatAllQuiet: {
      // Waiting fighters count: a team with reinforcements still to come is not beaten.
      uint32_t teams = 0;
      for (int i = 0; i < FighterCount(); ++i) {
        CChara* c = g_MissionCharas[i];
        if (Standing(c) && c->GetTeam() <= kMaxMissionTeam) teams |= 1u << c->GetTeam();
      }
      if ((teams & (teams - 1)) == 0) return true;
      break;
    }
    case kMissionBreakObjects:
      if (StatWord(player, kWordObjectsBroken) >= d.TargetCount) return true;
      break;
    case 3:
    case 4:
    case 5:
      if (StatWord(player, kWordSkill1Hits + (d.Kind - kMissionSkill1Hits)) >= d.TargetCount) return true;
      break;
    default:
      break;
  }
  if (!Standing(player)) return true;
  if (d.Kind == kMissionProtect && (d.CharaCount < 2 || !Standing(g_MissionCharas[1]))) return true;
  if (g_MissionScene.TimeLeft <= 0.0f) {
    g_MissionScene.TimeLeft = 0.0f;
    return true;
  }
  return false;
}

// ---- records --------------------------------------------------------------------------------

void MergeMissionProgress(MissionProgress* rec, uint8_t r, bool firstClear, uint8_t headerKind, uint8_t bodyKind,
                          float timeLeft, uint32_t measure) {
  if (!rec || r >= kMissionFailed) return;
  const bool byTime = IsMissionTimeKind(headerKind);
  const bool byValue = headerKind == kMissionDefeatMany || headerKind == kMissionKeepLife ||
                       headerKind == kMissionReflect || headerKind == kMissionProtect ||
                       (bodyKind >= 10 && bodyKind <= 12);
  if (firstClear) {
    rec->Rating = r;
    if (byTime)
      rec->Time = timeLeft;
    else if (byValue)
      rec->Value = measure;
  }
  if (r < rec->Rating) rec->Rating = r;
  if (byTime) {
    if (timeLeft > rec->Time) rec->Time = timeLeft;
  } else if (byValue) {
    if (measure > rec->Value) rec->Value = measure;
  }
}

namespace {

const char* const kIllustrations[kMissionIllustrations] = {
    "Illust\\Illust01.bmp", "", "Illust\\Illust02.bmp", "", "Illust\\Illust03.bmp", "",
    "Illust\\Illust04.bmp", "", "Illust\\Illust05.bmp", "", "Illust\\Illust06.bmp", "",
    "Illust\\Illust07.bmp", "", "Illust\\Illust08.bmp", "", "Illust\\Illust09.bmp", "",
    "Illust\\Illust10.bmp", "", "Illust\\Illust11.bmp", "", "Illust\\Illust12.bmp", "",
    "Illust\\Illust13.bmp", "", "Illust\\Illust14.bmp", "", "Illust\\Illust15.bmp", "",
    "Illust\\Illust16.bmp", "Illust\\Illust17.bmp", "Illust\\Illust18.bmp",
};

}  // namespace

const char* MissionIllustration(uint32_t n) { return n < uint32_t(kMissionIllustrations) ? kIllustrations[n] : ""; }

bool RecordMissionResult(uint8_t rating) {
  GameState* gs = GetGameState();
  const uint32_t n = g_MissionData.MissionNumber;
  if (rating >= kMissionFailed || !gs->MissionProgressTable || !gs->MissionTable || n >= gs->MissionCount) return false;
  const uint8_t headerKind = gs->MissionTable[n].Kind;
  const bool firstClear = n >= gs->MissionProgressCount;
  if (firstClear) {
    // A file that cannot be written costs the player the picture, not the result.
    const char* illustration = MissionIllustration(n);
    if (illustration[0]) GetPackFiles()[kPackLoading].ExtractEntry(illustration);
    if (gs->MissionProgressCount < gs->MissionCount) ++gs->MissionProgressCount;
  }
  const uint8_t measureKind = IsMissionTimeKind(headerKind) ? headerKind
                              : (headerKind == kMissionDefeatMany || headerKind == kMissionKeepLife ||
                                 headerKind == kMissionReflect || headerKind == kMissionProtect)
                                  ? headerKind
                                  : g_MissionData.Kind;
  MergeMissionProgress(&gs->MissionProgressTable[n], rating, firstClear, headerKind, g_MissionData.Kind,
                       g_MissionScene.TimeLeft, MissionMeasure(measureKind));
  return SaveGameConfig();
}
