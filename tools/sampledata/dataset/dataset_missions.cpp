// The sample missions: forty mission texts in the MissionData pack with their list
// "Data\MissionUnity.dat", and the eighteen illustrations a first clear writes to disk, in the
// Loading pack. Most missions follow one pattern (kind by number, a few fighters in the
// corners); some are made to show what the mission mode does:
// - mission 0 puts every fighter on the player's team, so it is cleared on its first battle
//   frame (the end-to-end runs use it); mission 1 is a kind-1 mission with opponents;
// - 5 has a "%" in its texts; 8 protects an ally (fighter 1); 10 holds reinforcements;
// - 32 is kind 2 with one object in the middle (placed-object rule 0);
// - 33, 34, 35 are kinds 10, 11, 12 (hits of magic skills 1-3);
// - 36 and 37 are crowds of 30 on the field, kinds 0 (on the circle) and 1 (scattered), on a
//   stage that holds the circle of radius 450;
// - 38 starts a weakened player (0xFB84) and an opponent near the centre (0x200000), with a
//   no-limit opponent; 39's player aims at nobody at first (0x20000) and has no limit.
#include <cstdio>
#include <string>
#include <vector>

#include "game/shell/startup.h"
#include "tools/sampledata/dataset/dataset.h"
#include "tools/sampledata/dataset_canvas.h"
#include "tools/sampledata/mission_writer.h"
#include "tools/sampledata/png_writer.h"
#include "tools/sampledata/sample_fighter.h"
#include "tools/sampledata/sample_stages.h"
#include "tools/sampledata/unity_writer.h"

namespace sampledata {

namespace {

std::string Printf(const char* format, int value) {
  char b[128];
  std::snprintf(b, sizeof b, format, value);
  return b;
}

constexpr int kFirstUnmappedMission = 30;
constexpr float kCrowdCircle = 450.0f;

// A stage id as a mission file below 30 writes it: the game raises ids from 4 by 2 there.
uint8_t WrittenStage(int mission, int stage) {
  return uint8_t(mission < kFirstUnmappedMission && stage >= 6 ? stage - 2 : stage);
}

MissionDesc Pattern(int i) {
  MissionDesc m;
  m.Kind = uint8_t(i % 10);
  m.BodyKind = m.Kind;
  m.Title = Printf("Mission %d", i + 1);
  int stage = i % (i < kFirstUnmappedMission ? 9 : kSampleStageCount);
  m.Stage = uint8_t(stage);
  m.Bgm = uint8_t(i % 16);
  m.TimeLimit = 60.0f + 30.0f * float(i % 4);
  m.OnFieldCount = uint8_t(2 + i % 3);
  m.TargetCount = uint8_t(1 + i % 3);
  m.PlacedRule = uint8_t(i % 5);
  for (int g = 0; g < 5; ++g) m.Thresholds[g] = float(10 * (5 - g) + i % 7);
  int charas = i < kFirstUnmappedMission ? 14 : kRosterSize;
  for (int f = 0; f < m.OnFieldCount; ++f) {
    MissionFighterDesc d;
    d.CharaId = uint8_t((i * 3 + f * 5) % charas);
    d.Team = uint8_t(f == 0 ? 0 : 1);
    d.AiLevel = uint8_t(i % 5);
    const float corner = 8.0f * kSampleWorldScale;
    d.Position = {f % 2 ? corner : -corner, 0.0f, f / 2 ? corner : -corner};
    m.Fighters.push_back(d);
  }
  m.Texts[0] = Printf("Win within the time (mission %d)", i + 1);
  m.Texts[1] = Printf("Character %d", m.Fighters[0].CharaId);
  m.Texts[2] = Printf("%d seconds", int(m.TimeLimit));
  m.Texts[3] = Printf("%d opponents", m.OnFieldCount - 1);
  m.Texts[4] = "Rated by time";
  return m;
}

// `n` fighters, the player and n - 1 opponents of the pattern's first opponent.
void Crowd(MissionDesc* m, int n) {
  const MissionFighterDesc opponent = m->Fighters[1];
  m->Fighters.resize(1);
  for (int f = 1; f < n; ++f) {
    MissionFighterDesc d = opponent;
    d.CharaId = uint8_t(f % 14);
    // Five rows of six, ten figure lengths apart, around the middle.
    const float pitch = 10.0f * kSampleWorldScale;
    d.Position = {float(f % 6 - 3) * pitch, 0.0f, float(f / 6 - 2) * pitch};
    m->Fighters.push_back(d);
  }
}

}  // namespace

int SampleCircleStage() {
  const std::vector<SampleStage> stages = SampleStages();
  for (size_t i = 0; i < stages.size(); ++i) {
    const auto& h = stages[i].Desc.HalfExtents;
    if (h[0] >= kCrowdCircle + 20.0f && h[2] >= kCrowdCircle + 20.0f) return int(i);
  }
  return -1;
}

MissionDesc SampleMission(int i) {
  MissionDesc m = Pattern(i);
  switch (i) {
    case 0:
      for (MissionFighterDesc& f : m.Fighters) f.Team = 0;
      m.Texts[0] = "Stand together (cleared at once)";
      m.Texts[3] = "none";
      break;
    case 5:
      m.Texts[4] = "100% of the time counts";
      break;
    case 8:
      m.Fighters[1].Team = 0;
      m.Texts[0] = "Protect your ally";
      m.Texts[4] = "Rated by the ally's life";
      break;
    case 10:
      Crowd(&m, 6);
      m.OnFieldCount = 3;
      m.Texts[0] = "Defeat five, three at a time";
      m.Texts[3] = "5 opponents, 2 at once";
      break;
    case 32:
      m.PlacedRule = 0;
      m.TargetCount = 1;
      m.Texts[0] = "Break the object in the middle";
      break;
    case 33:
    case 34:
    case 35:
      m.Kind = m.BodyKind = uint8_t(10 + (i - 33));
      m.Thresholds = {20, 15, 10, 5, 2};
      m.Texts[0] = Printf("Hit with magic skill %d", i - 32);
      m.Texts[4] = "Rated by hits";
      break;
    case 36:
    case 37:
      Crowd(&m, 30);
      m.Kind = m.BodyKind = uint8_t(i == 36 ? 0 : 1);
      m.Stage = WrittenStage(i, SampleCircleStage());
      m.OnFieldCount = 30;
      m.TimeLimit = 180.0f;
      if (m.Kind == 1) m.Thresholds = {40, 30, 20, 10, 5};
      m.Texts[0] = i == 36 ? "Defeat the circle of 29" : "Defeat as many of the 29 as you can";
      m.Texts[3] = "29 opponents";
      break;
    case 38:
      m.Fighters[0].DisabledActions = 0xFB84;
      m.Fighters[1].DisabledActions = 0x200000;
      m.Fighters[1].NoLimit = 1;
      m.Texts[0] = "Win, weakened";
      break;
    case 39:
      m.Fighters[0].DisabledActions = 0x20000;
      m.Fighters[0].NoLimit = 1;
      m.Texts[0] = "Win with no limit";
      break;
    default:
      break;
  }
  return m;
}

void AddSampleMissions(std::vector<PackSource> packs[10], std::vector<std::pair<std::string, std::string>>* looseFiles) {
  MissionUnityDesc missions;
  for (int i = 0; i < kMissionCount; ++i) {
    std::string name = Printf("Mission\\Mission%02d.txt", i);
    packs[kPackMissionData].push_back({name, WriteMissionText(SampleMission(i))});
    missions.Names.push_back(name);
  }
  looseFiles->push_back({"Data\\MissionUnity.dat", WriteMissionUnity(missions)});

  for (int k = 1; k <= 18; ++k) {
    Canvas c(160, 120, 0xFF000000u | (NameHash(Printf("Illust%d", k)) & 0xFFFFFFu));
    DrawLabel(&c, 8, 40, 152, 80, Printf("Illustration %d", k).c_str(), 0xFFFFFFFFu);
    packs[kPackLoading].push_back({Printf("Illust\\Illust%02d.bmp", k), EncodeBmp(c.width, c.height, c.argb.data())});
  }
}

}  // namespace sampledata
