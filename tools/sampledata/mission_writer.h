// Writes mission texts: the header the mission list shows (title, kind, five texts) and
// the braced body the mission mode reads when the mission is picked (set-up, grade
// thresholds, fighters in round brackets). Tokens are separated by blanks, commas,
// semicolons and round brackets; texts are double-quoted and must not hold a quote.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sampledata {

struct MissionFighterDesc {
  uint8_t CharaId = 0, Team = 0, Costume = 0, NoLimit = 0;
  uint8_t MagicRegenLevel = 0, AwakeningGainLevel = 0, DamageTakenLevel = 0, AiLevel = 0;
  uint32_t DisabledActions = 0;
  std::array<float, 3> Position{}, Rotation{};
};

struct MissionDesc {
  // Header. An empty text is written as "" (the reader gives null for it).
  std::string Title;
  uint8_t Kind = 0;
  std::array<std::string, 5> Texts;  // goal, characters used, time limit, opponents, rating
  // Body.
  uint8_t Stage = 0, Bgm = 0;
  uint8_t BodyKind = 0;  // the body's copy of the kind
  float TimeLimit = 120;
  uint8_t OnFieldCount = 2, TargetCount = 0, PlacedRule = 0;
  // Grade 0 first; written as floats for the time kinds (0, 2, 3, 4, 5, 9), else as ints.
  std::array<float, 5> Thresholds{};
  std::vector<MissionFighterDesc> Fighters;  // entry 0 is the player
  std::string Comment;  // written as a "//" line at the top when not empty
};

std::string WriteMissionText(const MissionDesc& desc);

}  // namespace sampledata
