#include "tools/sampledata/mission_writer.h"

#include <cstdio>

namespace sampledata {

namespace {

bool IsTimeKind(uint8_t kind) { return kind == 0 || kind == 2 || kind == 3 || kind == 4 || kind == 5 || kind == 9; }

std::string Num(float f) {
  char b[64];
  snprintf(b, sizeof b, "%.6g", double(f));
  return b;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

std::string WriteMissionText(const MissionDesc& d) {
  std::string o;
  if (!d.Comment.empty()) o += "// " + d.Comment + "\r\n";
  o += Quoted(d.Title) + "\r\n";
  o += std::to_string(d.Kind) + "\r\n";
  for (const std::string& t : d.Texts) o += Quoted(t) + "\r\n";
  o += "{\r\n";
  o += "\t" + std::to_string(d.Fighters.size()) + ", " + std::to_string(d.Stage) + ", " + std::to_string(d.Bgm) +
       ", " + std::to_string(d.BodyKind) + ";\r\n";
  o += "\t" + Num(d.TimeLimit) + ", " + std::to_string(d.OnFieldCount) + ", " + std::to_string(d.TargetCount) +
       ", " + std::to_string(d.PlacedRule) + ";\r\n\t";
  for (size_t i = 0; i < d.Thresholds.size(); ++i) {
    if (i) o += ", ";
    o += IsTimeKind(d.BodyKind) ? Num(d.Thresholds[i]) : std::to_string(long(d.Thresholds[i]));
  }
  o += ";\r\n";
  for (const MissionFighterDesc& f : d.Fighters) {
    o += "\t(" + std::to_string(f.CharaId) + ", " + std::to_string(f.Team) + ", " + std::to_string(f.Costume) +
         ", " + std::to_string(f.NoLimit) + ", " + std::to_string(f.MagicRegenLevel) + ", " +
         std::to_string(f.AwakeningGainLevel) + ", " + std::to_string(f.DamageTakenLevel) + ", " +
         std::to_string(f.AiLevel) + ", " + std::to_string(int32_t(f.DisabledActions)) + ", " +
         Num(f.Position[0]) + ", " + Num(f.Position[1]) + ", " + Num(f.Position[2]) + ", " +
         Num(f.Rotation[0]) + ", " + Num(f.Rotation[1]) + ", " + Num(f.Rotation[2]) + ")\r\n";
  }
  o += "}\r\n";
  return o;
}

}  // namespace sampledata
