#include "tools/sampledata/unity_writer.h"

#include "tools/sampledata/le_writer.h"

namespace sampledata {

std::string WriteCharaUnity(const CharaUnityDesc& d) {
  std::string o;
  PutU16(&o, d.Version);
  PutU8(&o, uint8_t(d.Paths.size()));
  PutU8(&o, d.SelectableCount);
  PutU8(&o, d.StoryCount);
  for (const std::string& p : d.Paths) PutText(&o, p, 260);
  return o;
}

std::string WriteStageUnity(const StageUnityDesc& d) {
  std::string o;
  PutU16(&o, d.Version);
  PutU8(&o, uint8_t(d.Paths.size()));
  PutU8(&o, d.SelectableCount);
  for (const std::string& p : d.Paths) PutText(&o, p, 260);
  return o;
}

std::string WriteMissionUnity(const MissionUnityDesc& d) {
  std::string o;
  PutU16(&o, d.Version);
  PutU8(&o, uint8_t(d.Names.size()));
  for (const std::string& n : d.Names) PutText(&o, n, 260);
  return o;
}

}  // namespace sampledata
