#include "tools/sampledata/story_writer.h"

#include <cstdio>
#include <utility>

namespace sampledata {

namespace {

constexpr const char* kEol = "\r\n";

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string Vec(const std::array<float, 3>& v) {
  return StoryNumber(v[0]) + ", " + StoryNumber(v[1]) + ", " + StoryNumber(v[2]);
}

std::string I(int v) { return std::to_string(v); }

std::string CastEntry(const StoryCastDesc& c) {
  // File order: id, team, costume, regeneration, awakening, damage taken, AI level; then the
  // three poses, the event and after-battle ones with their motions.
  return "\t( " + I(c.CharaId) + ", " + I(c.Team) + ", " + I(c.Costume) + ", " + I(c.MagicRegen) + ", " +
         I(c.AwakeningGain) + ", " + I(c.DamageTaken) + ", " + I(c.AiLevel) + ",   " + Vec(c.BattlePosition) +
         ", " + Vec(c.BattleRotation) + ",   " + Vec(c.EventPosition) + ", " + Vec(c.EventRotation) + ", " +
         I(c.EventMotion) + ",   " + Vec(c.AfterPosition) + ", " + Vec(c.AfterRotation) + ", " + I(c.AfterMotion) +
         " )" + kEol;
}

std::string Lines(const char* keyword, const StorySectionDesc& s) {
  std::string o = std::string(keyword) + " " + I(s.LineCount >= 0 ? s.LineCount : int(s.Lines.size())) + kEol;
  for (const std::string& line : s.Lines) o += "\t" + Quoted(line) + kEol;
  return o;
}

}  // namespace

std::string StoryNumber(float f) {
  char b[64];
  std::snprintf(b, sizeof b, "%.7g", double(f));
  return b;
}

std::string WriteStoryStageBlock(const StoryStageDesc& s) {
  const int cast = s.CastCount >= 0 ? s.CastCount : int(s.Cast.size());
  const int fighters = s.FighterCount >= 0 ? s.FighterCount : int(s.Cast.size());
  const int onField = s.OnFieldCount >= 0 ? s.OnFieldCount : fighters;
  std::string o = "\t" + Quoted(s.Script) + kEol;
  for (const std::string& rule : s.Rules) o += "\t" + Quoted(rule) + kEol;
  o += "\t" + I(cast) + ", " + I(fighters) + ", " + I(s.StageId) + ", " + I(s.Music) + ", " + I(s.CardCell) + ";  " +
       I(s.StockMode) + ", " + I(s.TargetIndex) + ", " + I(s.TeamStocks) + ";  " + StoryNumber(s.TimeLimit) + ", " +
       I(onField) + kEol;
  for (const StoryCastDesc& c : s.Cast) o += CastEntry(c);
  return o;
}

std::string WriteStoryText(const StoryDesc& d) {
  int stages = 0;
  for (const StorySectionDesc& s : d.Sections) stages += s.kind == StorySectionDesc::kBattle || s.kind == StorySectionDesc::kCase;
  std::string o;
  if (!d.Comment.empty()) o += "// " + d.Comment + kEol;
  o += I(d.StageCount >= 0 ? d.StageCount : stages) + kEol;
  o += Quoted(d.CardSheet) + " " + Quoted(d.CellSheet) + kEol;
  o += Quoted(d.Music) + " " + StoryNumber(d.MusicLoopStart) + kEol;
  o += I(int(d.Excluded.size()));
  for (int id : d.Excluded) o += " " + I(id);
  o += kEol;
  for (const StorySectionDesc& s : d.Sections) {
    switch (s.kind) {
      case StorySectionDesc::kPrologue:
        o += Lines("Prologue", s);
        break;
      case StorySectionDesc::kEnding:
        o += Lines("Ending", s);
        break;
      case StorySectionDesc::kBattle:
        o += std::string("BattleOption") + kEol + "{" + kEol + WriteStoryStageBlock(s.Stage) + "}" + kEol;
        break;
      case StorySectionDesc::kCase: {
        o += std::string("BattleCaseOption") + kEol + "{" + kEol;
        o += "\t" + I(s.VariantCount >= 0 ? s.VariantCount : int(s.Variants.size())) + kEol;
        for (const StoryCaseCondition& c : s.Conditions)
          o += "\t( " + c.Keyword + " " + c.Operator + " " + I(c.CharaId) + " ) " + c.List + kEol;
        for (const StoryStageDesc& v : s.Variants) o += "\t{" + std::string(kEol) + WriteStoryStageBlock(v) + "\t}" + kEol;
        o += std::string("}") + kEol;
        break;
      }
      case StorySectionDesc::kRaw:
        o += s.Raw + kEol;
        break;
    }
  }
  return o;
}

StorySectionDesc StoryPrologue(std::vector<std::string> lines) {
  StorySectionDesc s;
  s.kind = StorySectionDesc::kPrologue;
  s.Lines = std::move(lines);
  return s;
}

StorySectionDesc StoryEnding(std::vector<std::string> lines) {
  StorySectionDesc s;
  s.kind = StorySectionDesc::kEnding;
  s.Lines = std::move(lines);
  return s;
}

StorySectionDesc StoryBattle(StoryStageDesc stage) {
  StorySectionDesc s;
  s.kind = StorySectionDesc::kBattle;
  s.Stage = std::move(stage);
  return s;
}

StorySectionDesc StoryRaw(std::string text) {
  StorySectionDesc s;
  s.kind = StorySectionDesc::kRaw;
  s.Raw = std::move(text);
  return s;
}

// ---- scripts ----
StoryScriptWriter& StoryScriptWriter::Line(const std::string& line) {
  text_ += line + kEol;
  return *this;
}

StoryScriptWriter& StoryScriptWriter::TextOut(int x, int y, int face, const std::string& text) {
  return Line("TextOut " + I(x) + " " + I(y) + " " + I(face) + " " + Quoted(text));
}
StoryScriptWriter& StoryScriptWriter::TimeTextOut(int x, int y, int face, float seconds, const std::string& text) {
  return Line("TimeTextOut " + I(x) + " " + I(y) + " " + I(face) + " " + StoryNumber(seconds) + " " + Quoted(text));
}
StoryScriptWriter& StoryScriptWriter::ChangeAnimation(int cast, int motion) {
  return Line("ChangeAnimation " + I(cast) + " " + I(motion));
}
StoryScriptWriter& StoryScriptWriter::ChangeFace(int cast, int c1, int c2, int c3) {
  return Line("ChangeFace " + I(cast) + " " + I(c1) + " " + I(c2) + " " + I(c3));
}
StoryScriptWriter& StoryScriptWriter::PlayVoice(int cast, int voice) {
  return Line("PlayVoice " + I(cast) + " " + I(voice));
}
StoryScriptWriter& StoryScriptWriter::PlaySE(int cast, int se) { return Line("PlaySE " + I(cast) + " " + I(se)); }
StoryScriptWriter& StoryScriptWriter::PlayBGM(int slot, float loopStart, bool fade) {
  return Line(std::string(fade ? "PlayBGMFade " : "PlayBGM ") + I(slot) + " " + StoryNumber(loopStart));
}
StoryScriptWriter& StoryScriptWriter::StopBGM(int slot, bool fade) {
  return Line(std::string(fade ? "StopBGMFade " : "StopBGM ") + I(slot));
}
StoryScriptWriter& StoryScriptWriter::CreateEffect(int cast, int effect) {
  return Line("CreateEffect " + I(cast) + " " + I(effect));
}
StoryScriptWriter& StoryScriptWriter::StartQuake(float a) { return Line("StartQuake " + StoryNumber(a)); }
StoryScriptWriter& StoryScriptWriter::ColorIn(float rate) { return Line("ColorIn " + StoryNumber(rate)); }
StoryScriptWriter& StoryScriptWriter::ColorOut(float rate, int r, int g, int b) {
  return Line("ColorOut " + StoryNumber(rate) + " " + I(r) + " " + I(g) + " " + I(b));
}
StoryScriptWriter& StoryScriptWriter::BlackOut(float rate) { return Line("BlackOut " + StoryNumber(rate)); }
StoryScriptWriter& StoryScriptWriter::WhiteOut(float rate) { return Line("WhiteOut " + StoryNumber(rate)); }
StoryScriptWriter& StoryScriptWriter::FilterSepia() { return Line("FilterSepia"); }
StoryScriptWriter& StoryScriptWriter::FilterMonochrome() { return Line("FilterMonochrome"); }
StoryScriptWriter& StoryScriptWriter::EndFilter() { return Line("EndFilter"); }
StoryScriptWriter& StoryScriptWriter::MoveChara(int cast, float x, float y, float z) {
  return Line("MoveChara " + I(cast) + " " + StoryNumber(x) + " " + StoryNumber(y) + " " + StoryNumber(z));
}
StoryScriptWriter& StoryScriptWriter::MoveCharas(const std::vector<Move>& moves) {
  std::string o = "MoveCharas " + I(int(moves.size()));
  for (const Move& m : moves)
    o += ",  " + I(m.cast) + " " + StoryNumber(m.x) + " " + StoryNumber(m.y) + " " + StoryNumber(m.z);
  return Line(o);
}
StoryScriptWriter& StoryScriptWriter::MoveCamera(int cast, float ox, float oy, float oz, float elevation,
                                                 float azimuth, float distance, int rollFollows, float duration,
                                                 const char* keyword) {
  return Line(std::string(keyword) + " " + I(cast) + "  " + StoryNumber(ox) + " " + StoryNumber(oy) + " " +
              StoryNumber(oz) + "  " + StoryNumber(elevation) + " " + StoryNumber(azimuth) + " " +
              StoryNumber(distance) + "  " + I(rollFollows) + " " + StoryNumber(duration));
}
StoryScriptWriter& StoryScriptWriter::Wait(float seconds) { return Line("Wait " + StoryNumber(seconds)); }
StoryScriptWriter& StoryScriptWriter::BattleStart() { return Line("BattleStart"); }
StoryScriptWriter& StoryScriptWriter::NextStage() { return Line("NextStage"); }
StoryScriptWriter& StoryScriptWriter::Raw(const std::string& text) { return Line(text); }

}  // namespace sampledata
