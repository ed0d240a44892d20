// Writes story texts and their event scripts in the form the story reader takes: tokens
// separated by blanks, commas, semicolons and round brackets, texts double-quoted (a text
// must not hold a quote; an empty text is written as ""), "//" comments. Every text ends with
// a line break. Texts are written byte for byte, so code page 936 lines stay as given.
//
// Counts are written as the description gives them (-1: counted from the lists), so the
// tests can write stories that promise more than they hold.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sampledata {

struct StoryCastDesc {
  int CharaId = 0, Team = 0, Costume = 0, MagicRegen = 0, AwakeningGain = 0, DamageTaken = 0, AiLevel = 2;
  std::array<float, 3> BattlePosition{}, BattleRotation{};
  std::array<float, 3> EventPosition{}, EventRotation{};
  int EventMotion = 0;
  std::array<float, 3> AfterPosition{}, AfterRotation{};
  int AfterMotion = 0;
};

struct StoryStageDesc {
  std::string Script;                // entry name; empty: a stage without script
  std::array<std::string, 4> Rules;  // the rules panel's lines
  int CastCount = -1;                // -1: Cast.size()
  int FighterCount = -1;             // -1: Cast.size()
  int StageId = 0, Music = 0, CardCell = 0;
  int StockMode = 0, TargetIndex = 0, TeamStocks = 0;
  float TimeLimit = 99;
  int OnFieldCount = -1;             // -1: the fighter count
  std::vector<StoryCastDesc> Cast;
};

// One condition of a case block: "( PrevStageChara == 3 )" then its list as written
// ("1 : 0", "0:1").
struct StoryCaseCondition {
  std::string Keyword = "PrevStageChara";
  std::string Operator = "==";
  int CharaId = 0;
  std::string List = "0";
};

struct StorySectionDesc {
  enum Kind { kPrologue, kEnding, kBattle, kCase, kRaw } kind = kBattle;
  std::vector<std::string> Lines;    // prologue and ending
  int LineCount = -1;                // -1: Lines.size()
  StoryStageDesc Stage;              // kBattle
  int VariantCount = -1;             // kCase; -1: Variants.size()
  std::vector<StoryCaseCondition> Conditions;
  std::vector<StoryStageDesc> Variants;
  std::string Raw;                   // kRaw: written as it stands (comments, skipped blocks)
};

struct StoryDesc {
  int StageCount = -1;  // -1: the battle and case sections
  std::string CardSheet, CellSheet, Music;
  float MusicLoopStart = 0;
  std::vector<int> Excluded;
  std::vector<StorySectionDesc> Sections;
  std::string Comment;  // a "//" line at the top when not empty
};

std::string WriteStoryText(const StoryDesc& story);
// A stage block alone (the inside of a BattleOption's braces).
std::string WriteStoryStageBlock(const StoryStageDesc& stage);

StorySectionDesc StoryPrologue(std::vector<std::string> lines);
StorySectionDesc StoryEnding(std::vector<std::string> lines);
StorySectionDesc StoryBattle(StoryStageDesc stage);
StorySectionDesc StoryRaw(std::string text);

// An event script, one command a line, in the order of the calls.
class StoryScriptWriter {
 public:
  StoryScriptWriter& TextOut(int x, int y, int face, const std::string& text);
  StoryScriptWriter& TimeTextOut(int x, int y, int face, float seconds, const std::string& text);
  StoryScriptWriter& ChangeAnimation(int cast, int motion);
  StoryScriptWriter& ChangeFace(int cast, int cell1, int cell2, int cell3);
  StoryScriptWriter& PlayVoice(int cast, int voice);
  StoryScriptWriter& PlaySE(int cast, int se);
  StoryScriptWriter& PlayBGM(int slot, float loopStart, bool fade = false);
  StoryScriptWriter& StopBGM(int slot, bool fade = false);
  StoryScriptWriter& CreateEffect(int cast, int effect);
  StoryScriptWriter& StartQuake(float amplitude);
  StoryScriptWriter& ColorIn(float rate);
  StoryScriptWriter& ColorOut(float rate, int r, int g, int b);
  StoryScriptWriter& BlackOut(float rate);
  StoryScriptWriter& WhiteOut(float rate);
  StoryScriptWriter& FilterSepia();
  StoryScriptWriter& FilterMonochrome();
  StoryScriptWriter& EndFilter();
  StoryScriptWriter& MoveChara(int cast, float x, float y, float z);
  struct Move {
    int cast;
    float x, y, z;
  };
  StoryScriptWriter& MoveCharas(const std::vector<Move>& moves);
  // Written in the file's order: cast, look-at offset, elevation, azimuth, distance, roll
  // flag, duration. `keyword` is "MoveCamera" or "SetCamera".
  StoryScriptWriter& MoveCamera(int cast, float ox, float oy, float oz, float elevation, float azimuth,
                                float distance, int rollFollows, float duration,
                                const char* keyword = "MoveCamera");
  StoryScriptWriter& Wait(float seconds);
  StoryScriptWriter& BattleStart();
  StoryScriptWriter& NextStage();
  // Anything else as it stands, on its own line (comments, words with blocks).
  StoryScriptWriter& Raw(const std::string& text);

  const std::string& Text() const { return text_; }

 private:
  StoryScriptWriter& Line(const std::string& line);
  std::string text_;
};

// A number as the texts write it ("1.5", "-300", "0").
std::string StoryNumber(float f);

}  // namespace sampledata
