// Writes the three unity lists: the character files, the stage files and the mission
// entries of the game, each a little-endian version, counts and 260-byte path fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sampledata {

constexpr uint16_t kCharaUnityListVersion = 259;
constexpr uint16_t kStageUnityListVersion = 259;
constexpr uint16_t kMissionUnityListVersion = 258;

struct CharaUnityDesc {
  uint16_t Version = kCharaUnityListVersion;
  uint8_t SelectableCount = 0;
  uint8_t StoryCount = 0;
  std::vector<std::string> Paths;  // game paths of the character files, at most 255
};
struct StageUnityDesc {
  uint16_t Version = kStageUnityListVersion;
  uint8_t SelectableCount = 0;
  std::vector<std::string> Paths;
};
struct MissionUnityDesc {
  uint16_t Version = kMissionUnityListVersion;
  std::vector<std::string> Names;  // entry names in the MissionData pack
};

std::string WriteCharaUnity(const CharaUnityDesc& desc);
std::string WriteStageUnity(const StageUnityDesc& desc);
std::string WriteMissionUnity(const MissionUnityDesc& desc);

}  // namespace sampledata
