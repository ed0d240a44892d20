// The story reader on small stories written by the story writer: the records field by
// field, the case blocks, the stories it refuses, and the command range of each stage.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game/settings/settings.h"
#include "game/solo/story_data.h"
#include "tests/game/solo/story_data/story_fixture.h"
#include "tools/sampledata/story_writer.h"

namespace {

using namespace sampledata;
using storytest::ParseStory;
using storytest::Scripts;
using storytest::ScriptedRandom;

// A cast entry with only chara and team set; every other field keeps the writer's default.
StoryCastDesc Cast(int id, int team) {
  StoryCastDesc c;
  c.CharaId = id;
  c.Team = team;
  return c;
}

// The three resources every test story names; a row can mark any of them missing through the
// fixture.
StoryDesc Header() {
  StoryDesc d;
  d.CardSheet = "Texture\\Story\\Card_T.dds";
  d.CellSheet = "Texture\\Story\\Cell_T.dds";
  d.Music = "Sound\\Story\\Bgm_T.ogg";
  return d;
}

// One battle stage, two fighters on teams 0 and 1, no script.
StoryStageDesc SmallStage() {
  StoryStageDesc s;
  s.Cast = {Cast(0, 0), Cast(1, 1)};
  return s;
}

// TearDown frees story_ after each test; tests that parse many rows free it themselves between
// rows.
class StoryDataTest : public ::testing::Test {
 protected:
  void TearDown() override { FreeStoryData(&story_); }
  storytest::StoryTestSetup setup_;
  StoryData story_{};
};

// Compares each coordinate with float tolerance.
void ExpectVec(const CVector3& v, float x, float y, float z) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
}

TEST_F(StoryDataTest, AFixtureStoryIsReadFieldByField) {
  StoryScriptWriter first;
  // Writes each script command once, plus raw lines holding bare keywords and an unknown word with
  // a block; the raw lines must add no commands.
  first.Raw("// every command once")
      .TextOut(100, 600, 16, "你好")
      .TimeTextOut(10, 20, 17, 2.5f, "timed")
      .ChangeAnimation(0, 41)
      .ChangeAnimation(1, 42)
      .ChangeFace(0, 1, 2, 3)
      .PlayVoice(1, 4)
      .PlaySE(0, 7)
      .PlayBGM(6, 1.25f)
      .PlayBGM(7, 0, true)
      .StopBGM(6)
      .StopBGM(7, true)
      .CreateEffect(1, 300)
      .StartQuake(0.5f)
      .ColorIn(0.25f)
      .ColorOut(2, 10, 20, 30)
      .BlackOut(1.5f)
      .WhiteOut(3)
      .FilterSepia()
      .FilterMonochrome()
      .EndFilter()
      .MoveChara(1, 1, 2, 3)
      .MoveCharas({{0, 1, 2, 3}, {1, 4, 5, 6}})
      .MoveCamera(1, 0.5f, 1.5f, 2.5f, 10, 180, 300, 1, 0, "SetCamera")
      .MoveCamera(1, 0.5f, 1.5f, 2.5f, 10, 180, 300, 1, 0)
      .Raw("Prologue Ending PrevStageChara == !=")
      .Raw("NoKeyword { TextOut 1 2 3 \"skipped\" }")
      .Wait(1)
      .BattleStart()
      .NextStage();
  Scripts()["Script\\T_01.txt"] = first.Text();
  // The second script's TextOut has empty text, which is read back as a null string; BattleStart
  // and NextStage follow it.
  Scripts()["Script\\T_02.txt"] = StoryScriptWriter().TextOut(0, 0, 0, "").BattleStart().NextStage().Text();

  StoryDesc d = Header();
  d.MusicLoopStart = 2.5f;
  d.Excluded = {3, 4};
  StoryStageDesc s0;
  s0.Script = "Script\\T_01.txt";
  // The empty rule is stored as null, as checked below.
  s0.Rules = {"rule one", "rule two", "", "规则"};
  s0.StageId = 2;
  s0.Music = 5;
  s0.CardCell = 1;
  s0.StockMode = 1;
  s0.TargetIndex = 1;
  s0.TeamStocks = 3;
  s0.TimeLimit = 120.5f;
  s0.OnFieldCount = 1;
  StoryCastDesc c0;
  c0.CharaId = 1;
  c0.Team = 0;
  c0.Costume = 2;
  c0.MagicRegen = 3;
  c0.AwakeningGain = 4;
  c0.DamageTaken = 5;
  c0.AiLevel = 1;
  c0.BattlePosition = {1, 2, 3};
  c0.BattleRotation = {4, 5, 6};
  c0.EventPosition = {7, 8, 9};
  c0.EventRotation = {10, 11, 12};
  c0.EventMotion = 41;
  c0.AfterPosition = {13, 14, 15};
  c0.AfterRotation = {16, 17, 18};
  c0.AfterMotion = 42;
  s0.Cast = {c0, Cast(6, 1)};
  StoryStageDesc s1;
  s1.Script = "Script\\T_02.txt";
  s1.StageId = 20;  // past the 11 stages: cast entry 1 (chara 2) gives stage 3
  s1.Cast = {Cast(1, 0), Cast(2, 1)};
  d.Sections = {StoryPrologue({}), StoryEnding({"line one", "第二行"}), StoryRaw("// a comment line"),
                StoryBattle(s0), StoryBattle(s1)};

  // The header, excluded ids, prologue, ending and both stages come back as written, apart from
  // the values the checks below show the reader changing.
  ASSERT_TRUE(ParseStory(WriteStoryText(d), &story_));
  EXPECT_EQ(story_.StageCount, 2);
  EXPECT_STREQ(story_.CardSheet, "Texture\\Story\\Card_T.dds");
  EXPECT_STREQ(story_.CellSheet, "Texture\\Story\\Cell_T.dds");
  EXPECT_STREQ(story_.Music, "Sound\\Story\\Bgm_T.ogg");
  EXPECT_FLOAT_EQ(story_.MusicLoopStart, 2.5f);
  ASSERT_EQ(story_.ExcludedCount, 2);
  EXPECT_EQ(story_.Excluded[0], 3);
  EXPECT_EQ(story_.Excluded[1], 4);
  // An empty prologue leaves a null array rather than an empty one.
  EXPECT_EQ(story_.PrologueCount, 0);
  EXPECT_EQ(story_.Prologue, nullptr);
  ASSERT_EQ(story_.EndingCount, 2);
  EXPECT_STREQ(story_.Ending[1], "第二行");

  const StoryStage& st = story_.Stages[0];
  EXPECT_STREQ(st.ScriptName, "Script\\T_01.txt");
  EXPECT_STREQ(st.Rules[0], "rule one");
  EXPECT_EQ(st.Rules[2], nullptr);  // "" is no string
  EXPECT_STREQ(st.Rules[3], "规则");
  EXPECT_EQ(st.castCount, 2);
  EXPECT_EQ(st.fighterCount, 2);
  EXPECT_EQ(st.StageId, 2);
  EXPECT_EQ(st.BattleMusic, 5);
  EXPECT_EQ(st.cardCell, 1);
  EXPECT_EQ(st.stockMode, 1);
  EXPECT_EQ(st.targetIndex, 1);
  EXPECT_EQ(st.teamStocks, 3);
  EXPECT_FLOAT_EQ(st.TimeLimit, 120.5f);
  EXPECT_EQ(st.onFieldCount, 1);
  const StageCharaEntry& e = st.Cast[0];
  EXPECT_EQ(e.CharaId, 1);
  EXPECT_EQ(e.Team, 0);
  EXPECT_EQ(e.Costume, 2);
  EXPECT_EQ(e.MagicRegenLevel, 3);
  EXPECT_EQ(e.AwakeningGainLevel, 4);
  EXPECT_EQ(e.DamageTakenLevel, 5);
  EXPECT_EQ(e.AiLevel, 1);
  EXPECT_EQ(e.NoLimit, 0);
  EXPECT_EQ(e.DisabledActions, 0u);
  ExpectVec(e.BattlePosition, 1, 2, 3);
  ExpectVec(e.BattleRotation, 4, 5, 6);
  ExpectVec(e.EventPosition, 7, 8, 9);
  ExpectVec(e.EventRotation, 10, 11, 12);
  EXPECT_EQ(e.EventMotion, 41);
  ExpectVec(e.AfterPosition, 13, 14, 15);
  ExpectVec(e.AfterRotation, 16, 17, 18);
  // A written after-motion of 42 is read back as 43, while the event motion 41 stays 41.
  EXPECT_EQ(e.AfterMotion, 43);
  EXPECT_EQ(st.Cast[1].CharaId, 6);
  EXPECT_EQ(st.Cast[1].Team, 1);
  EXPECT_EQ(story_.Stages[1].StageId, 3);

  // The expected type of each command in the first script, in order; the raw lines add none,
  // ColorOut, BlackOut and WhiteOut share type 17, and both MoveCamera forms share type 26.
  const uint32_t kTypes[] = {4, 5, 6, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 17, 17, 20, 21, 22, 23, 24, 26, 26, 27, 28, 29};
  const uint32_t n = sizeof kTypes / sizeof kTypes[0];
  // The three extra commands belong to the second script and follow the first script's commands.
  ASSERT_EQ(story_.CommandCount, n + 3);
  for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(story_.Commands[i].Type, kTypes[i]) << "command " << i;
  const StoryCommand* c = story_.Commands;
  auto* text = static_cast<TextArgs*>(c[0].Args);
  EXPECT_EQ(text->X, 100);
  EXPECT_EQ(text->Y, 600);
  EXPECT_EQ(text->Face, 16);
  EXPECT_STREQ(text->Text, "你好");
  auto* timed = static_cast<TimeTextArgs*>(c[1].Args);
  EXPECT_EQ(timed->Face, 17);
  EXPECT_FLOAT_EQ(timed->Seconds, 2.5f);
  EXPECT_STREQ(timed->Text, "timed");
  EXPECT_EQ(static_cast<CharaValueArgs*>(c[2].Args)->Value, 41);
  EXPECT_EQ(static_cast<CharaValueArgs*>(c[3].Args)->Cast, 1);
  EXPECT_EQ(static_cast<CharaValueArgs*>(c[3].Args)->Value, 43);
  auto* face = static_cast<FaceArgs*>(c[4].Args);
  // Folding the three face cells into one number, so that 1, 2, 3 gives 123, checks all of them in
  // order.
  EXPECT_EQ(face->Cells[0] * 100 + face->Cells[1] * 10 + face->Cells[2], 123);
  EXPECT_EQ(static_cast<CharaValueArgs*>(c[5].Args)->Value, 4);
  EXPECT_EQ(static_cast<CharaValueArgs*>(c[6].Args)->Value, 7);
  EXPECT_EQ(static_cast<BgmArgs*>(c[7].Args)->Slot, 6);
  EXPECT_FLOAT_EQ(static_cast<BgmArgs*>(c[7].Args)->LoopStart, 1.25f);
  EXPECT_EQ(static_cast<BgmArgs*>(c[8].Args)->Slot, 7);
  // StopBGM stores its slot as a single byte.
  EXPECT_EQ(*static_cast<uint8_t*>(c[9].Args), 6);
  EXPECT_EQ(*static_cast<uint8_t*>(c[10].Args), 7);
  EXPECT_EQ(static_cast<CharaValueArgs*>(c[11].Args)->Value, 300 & 255);  // a byte keeps its low bits
  EXPECT_FLOAT_EQ(*static_cast<float*>(c[12].Args), 0.5f);
  EXPECT_FLOAT_EQ(*static_cast<float*>(c[13].Args), 0.25f);
  auto* colour = static_cast<ColorArgs*>(c[14].Args);
  EXPECT_FLOAT_EQ(colour->Rate, 2.0f);
  // Red, green and blue of 10, 20 and 30 fold to 102030.
  EXPECT_EQ(colour->Red * 10000 + colour->Green * 100 + colour->Blue, 102030);
  auto* black = static_cast<ColorArgs*>(c[15].Args);
  EXPECT_FLOAT_EQ(black->Rate, 1.5f);
  // BlackOut is a colour fade to 0, 0, 0, and WhiteOut is one to 255 in each channel.
  EXPECT_EQ(black->Red + black->Green + black->Blue, 0);
  auto* white = static_cast<ColorArgs*>(c[16].Args);
  EXPECT_FLOAT_EQ(white->Rate, 3.0f);
  EXPECT_EQ(white->Red + white->Green + white->Blue, 3 * 255);
  // The three filters store 1 for sepia, 2 for monochrome and 0 for the end of a filter.
  EXPECT_EQ(*static_cast<int32_t*>(c[17].Args), 1);
  EXPECT_EQ(*static_cast<int32_t*>(c[18].Args), 2);
  EXPECT_EQ(*static_cast<int32_t*>(c[19].Args), 0);
  auto* move = static_cast<MoveCharaArgs*>(c[20].Args);
  EXPECT_EQ(move->Cast, 1);
  ExpectVec(move->Target, 1, 2, 3);
  auto* moves = static_cast<MoveCharasArgs*>(c[21].Args);
  ASSERT_EQ(moves->Count, 2);
  EXPECT_EQ(moves->Entries[1].Cast, 1);
  ExpectVec(moves->Entries[1].Target, 4, 5, 6);
  // MoveCamera reads the same arguments with or without the trailing SetCamera word.
  for (int i : {22, 23}) {
    auto* cam = static_cast<CameraArgs*>(c[i].Args);
    EXPECT_EQ(cam->Cast, 1);
    ExpectVec(cam->Offset, 0.5f, 1.5f, 2.5f);
    EXPECT_FLOAT_EQ(cam->Elevation, 10);
    EXPECT_FLOAT_EQ(cam->Azimuth, 180);
    EXPECT_FLOAT_EQ(cam->Distance, 300);
    EXPECT_EQ(cam->RollFollows, 1);
    EXPECT_FLOAT_EQ(cam->Duration, 0);
  }
  // Wait stores its seconds as a float.
  EXPECT_FLOAT_EQ(*static_cast<float*>(c[24].Args), 1.0f);
  // BattleStart and NextStage carry no arguments.
  EXPECT_EQ(c[25].Args, nullptr);
  EXPECT_EQ(c[26].Args, nullptr);
  // c[n] is the second script's first command, whose empty text is null.
  EXPECT_EQ(static_cast<TextArgs*>(c[n].Args)->Text, nullptr);

  // Each stage's commands are its own script's.
  EXPECT_EQ(story_.Stages[0].FirstCommand, 0);
  EXPECT_EQ(story_.Stages[0].CommandEnd, n);
  EXPECT_EQ(story_.Stages[1].FirstCommand, n);
  EXPECT_EQ(story_.Stages[1].CommandEnd, n + 3);
}

// Script A gives commands 0 to 3, the middle stage without a script gets the empty range 3 to 3,
// and C gets 3 to 6, so C's Wait, its second command, sits at index 4.
TEST_F(StoryDataTest, AStageWithoutScriptHasAnEmptyRangeBetweenItsNeighbours) {
  Scripts()["A"] = StoryScriptWriter().Wait(1).BattleStart().NextStage().Text();
  Scripts()["C"] = StoryScriptWriter().BattleStart().Wait(2).NextStage().Text();
  StoryDesc d = Header();
  StoryStageDesc a = SmallStage(), b = SmallStage(), c = SmallStage();
  a.Script = "A";
  c.Script = "C";
  d.Sections = {StoryBattle(a), StoryBattle(b), StoryBattle(c)};
  ASSERT_TRUE(ParseStory(WriteStoryText(d), &story_));
  EXPECT_EQ(story_.Stages[0].FirstCommand, 0);
  EXPECT_EQ(story_.Stages[0].CommandEnd, 3);
  EXPECT_EQ(story_.Stages[1].ScriptName, nullptr);
  EXPECT_EQ(story_.Stages[1].FirstCommand, 3);
  EXPECT_EQ(story_.Stages[1].CommandEnd, 3);
  EXPECT_EQ(story_.Stages[2].FirstCommand, 3);
  EXPECT_EQ(story_.Stages[2].CommandEnd, 6);
  EXPECT_EQ(story_.Commands[4].Type, uint32_t(kStoryWait));
}

TEST_F(StoryDataTest, ARandomCharaTakesAnIdNoOtherEntryHoldsAndNoneExcluded) {
  struct Row {
    const char* name;
    std::vector<int> ids;
    std::vector<int> excluded;
    int charaCount;
    std::deque<int> random;
    std::vector<int> expected;
  };
  // A random entry, id 255 or an id equal to the chara count, draws among ids held by no entry and
  // not excluded; in the last row, with 17 charas, 1 and 2 excluded and 0 held, the free ids start
  // at 3, so the draw 0 gives 3.
  const Row rows[] = {
      // Only 4 is free: a later entry's 2 or 3 would be drawn by looking back alone.
      {"later entries count", {255, 1, 2, 3}, {0}, 5, {2}, {4, 1, 2, 3}},
      {"the draw picks among the free", {255, 1}, {3}, 6, {3}, {5, 1}},
      {"two random entries differ", {255, 255, 1}, {}, 5, {1, 0}, {2, 0, 1}},
      {"an id at the chara count is random", {17, 0}, {1, 2}, 17, {0}, {3, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The row's chara count bounds the ids that can be drawn.
    GetGameState()->CharaCount = uint8_t(row.charaCount);
    ScriptedRandom().assign(row.random.begin(), row.random.end());
    StoryDesc d = Header();
    d.Excluded = row.excluded;
    StoryStageDesc s;
    for (int id : row.ids) s.Cast.push_back(Cast(id, 0));
    d.Sections = {StoryBattle(s)};
    ASSERT_TRUE(ParseStory(WriteStoryText(d), &story_));
    for (size_t i = 0; i < row.ids.size(); ++i) EXPECT_EQ(story_.Stages[0].Cast[i].CharaId, row.expected[i]) << i;
    // Every scripted draw was used: in the third row the first random entry draws 1 among 0, 2, 3,
    // 4 and gets 2, and the second draws 0 among 0, 3, 4 and gets 0.
    EXPECT_TRUE(ScriptedRandom().empty());
  }
}

// Ids up to 10 are kept; 11, 20 and 255 lie past the stages, and the stage then comes from cast
// entry 1's chara, or is 0 when there is no entry 1: chara 2 gives 3, chara 9 gives 1, and charas
// 0 and 12 give 0.
TEST_F(StoryDataTest, AStageIdPastTheStagesFallsBackByCastEntryOne) {
  struct Row {
    int stageId;
    std::vector<int> ids;
    int expected;
  } const rows[] = {
      {20, {0, 2}, 3}, {11, {5, 9}, 1}, {255, {0, 0}, 0}, {11, {0, 12}, 0}, {11, {4}, 0}, {10, {0, 2}, 10},
  };
  for (const Row& row : rows) {
    StoryDesc d = Header();
    StoryStageDesc s;
    s.StageId = row.stageId;
    for (int id : row.ids) s.Cast.push_back(Cast(id, 0));
    d.Sections = {StoryBattle(s)};
    ASSERT_TRUE(ParseStory(WriteStoryText(d), &story_));
    EXPECT_EQ(story_.Stages[0].StageId, row.expected) << row.stageId << " with " << row.ids.size() << " entries";
  }
}

// Stage 0 has charas 0 and 5, chara 5 a fighter or only acting; stage 1 is a case block whose
// variants differ in their time limit (11 and 22 s).
TEST_F(StoryDataTest, CaseBlocksPickTheirVariantByTheEarlierFighters) {
  using C = StoryCaseCondition;
  // An expected value of 0 means the story is refused; otherwise it is the time limit of the
  // variant that was played.
  struct Row {
    const char* name;
    bool fiveFights;
    std::vector<C> conditions;
    int variantCount;
    std::deque<int> random;
    float expected;  // 0: the story is refused
  };
  // Thirteen numbers with the last one 0; because only twelve are kept, the draw 12 cannot reach
  // the 0, and the block plays variant 1, 22 s.
  const std::string thirteen = "1 : 1 : 1 : 1 : 1 : 1 : 1 : 1 : 1 : 1 : 1 : 1 : 0";
  const Row rows[] = {
      {"0:1 is one token", true, {{"PrevStageChara", "==", 0, "0:1"}}, -1, {1}, 11},
      {"0 : 1 is two", true, {{"PrevStageChara", "==", 0, "0 : 1"}}, -1, {1}, 22},
      {"1 : 0 draws among both", true, {{"PrevStageChara", "==", 0, "1 : 0"}}, -1, {1}, 11},
      {"== of a fighter", true, {{"PrevStageChara", "==", 5, "1"}, {"PrevStageChara", "!=", 5, "0"}}, -1, {0}, 22},
      {"== of an acting chara", false, {{"PrevStageChara", "==", 5, "1"}, {"PrevStageChara", "!=", 5, "0"}}, -1, {0}, 11},
      {"!= of an acting chara", false, {{"PrevStageChara", "!=", 5, "1"}}, -1, {0}, 22},
      {"another word is passed over", true, {{"Elsewhere", "==", 0, "1"}, {"PrevStageChara", "==", 0, "0"}}, -1, {0}, 11},
      {"another operator is passed over", true, {{"PrevStageChara", "<", 9, "1"}, {"PrevStageChara", "==", 0, "0"}}, -1, {0}, 11},
      {"no condition holds", true, {{"PrevStageChara", "==", 9, "1"}}, -1, {}, 0},
      {"13 numbers keep 12", true, {{"PrevStageChara", "==", 0, thirteen}}, -1, {12}, 22},
      {"a variant past the count", true, {{"PrevStageChara", "==", 0, "5"}}, -1, {0}, 0},
      {"more variants than blocks", true, {{"PrevStageChara", "==", 0, "1"}}, 40, {0}, 22},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedRandom().assign(row.random.begin(), row.random.end());
    StoryDesc d = Header();
    StoryStageDesc first;
    first.Cast = {Cast(0, 0), Cast(5, 1)};
    // When fiveFights is set, chara 5 is among the fighters; otherwise the swap moves it behind 7
    // and it only acts, so PrevStageChara == 5 holds only in the first case.
    first.FighterCount = row.fiveFights ? 2 : 1;
    first.Cast.push_back(Cast(7, 1));
    if (!row.fiveFights) std::swap(first.Cast[1], first.Cast[2]);  // 7 fights, 5 acts
    StorySectionDesc cases;
    cases.kind = StorySectionDesc::kCase;
    cases.Conditions = row.conditions;
    cases.VariantCount = row.variantCount;
    StoryStageDesc v0 = SmallStage(), v1 = SmallStage();
    v0.TimeLimit = 11;
    v1.TimeLimit = 22;
    cases.Variants = {v0, v1};
    d.Sections = {StoryBattle(first), cases, StoryEnding({"after the case block"})};
    const bool ok = ParseStory(WriteStoryText(d), &story_);
    if (row.expected == 0) {
      EXPECT_FALSE(ok);
      // A refused case block leaves its stage unfilled.
      EXPECT_EQ(story_.Stages[1].castCount, 0);
    } else {
      ASSERT_TRUE(ok);
      EXPECT_FLOAT_EQ(story_.Stages[1].TimeLimit, row.expected);
      // Looking for the blocks a count promises runs through the rest of the text.
      EXPECT_EQ(story_.EndingCount, row.variantCount < 0 ? 1 : 0);
    }
    // Every draw given is used; the row where no condition holds is given none and draws none.
    EXPECT_TRUE(ScriptedRandom().empty());
  }
  // The search for a holding condition runs through the rest of the text: what follows a
  // block where none holds is never read.
  ScriptedRandom().clear();
  StoryDesc d = Header();
  StorySectionDesc cases;
  cases.kind = StorySectionDesc::kCase;
  cases.Conditions = {{"PrevStageChara", "==", 9, "0"}};
  cases.Variants = {SmallStage()};
  d.Sections = {cases, StoryEnding({"never read"})};
  EXPECT_FALSE(ParseStory(WriteStoryText(d), &story_));
  EXPECT_EQ(story_.EndingCount, 0);
}

TEST_F(StoryDataTest, UnplayableStoriesAreRefusedWithoutAHangOrALeak) {
  struct Row {
    const char* name;
    std::function<void(StoryDesc*)> change;
    // Every row runs with 17 charas unless it sets its own count.
    int charaCount = 17;
  };
  // The stage of the story's first section, which is the only battle before a row's change.
  auto stage = [](StoryDesc* d) -> StoryStageDesc& { return d->Sections[0].Stage; };
  const Row rows[] = {
      {"a random chara with no free id",
       [&](StoryDesc* d) {
         // With 3 charas, 0 and 2 excluded and 1 held by the other entry, no id is left for the
         // random entry.
         d->Excluded = {0, 2};
         stage(d).Cast = {Cast(255, 0), Cast(1, 1)};
       },
       3},
      {"a chara count of 0", [](StoryDesc*) {}, 0},
      {"no cast", [&](StoryDesc* d) { stage(d).Cast.clear(); }},
      {"33 in the cast", [&](StoryDesc* d) { stage(d).Cast.assign(33, Cast(1, 0)); }},
      {"no fighter", [&](StoryDesc* d) { stage(d).FighterCount = 0; }},
      {"more fighters than cast", [&](StoryDesc* d) { stage(d).FighterCount = 3; }},
      {"a target that is no fighter",
       [&](StoryDesc* d) {
         stage(d).Cast.push_back(Cast(2, 1));
         stage(d).FighterCount = 2;
         stage(d).TargetIndex = 2;
       }},
      // The player would never enter: the battle could only be lost to the clock.
      {"nobody on the field", [&](StoryDesc* d) { stage(d).OnFieldCount = 0; }},
      {"team 4", [&](StoryDesc* d) { stage(d).Cast[1].Team = 4; }},
      {"a time limit of 0", [&](StoryDesc* d) { stage(d).TimeLimit = 0; }},
      {"a negative time limit", [&](StoryDesc* d) { stage(d).TimeLimit = -1; }},
      {"a time limit that is no number", [&](StoryDesc* d) { stage(d).TimeLimit = std::nanf(""); }},
      {"no stages",
       [](StoryDesc* d) {
         d->Sections.clear();
         // The stage count is cleared along with the sections, so the header promises no stage.
         d->StageCount = 0;
       }},
      {"fewer sections than stages", [](StoryDesc* d) { d->StageCount = 2; }},
      {"more sections than stages", [](StoryDesc* d) { d->Sections.push_back(d->Sections[0]); d->StageCount = 1; }},
      {"a missing script entry", [&](StoryDesc* d) { stage(d).Script = "Script\\Missing.txt"; }},
      {"a missing card sheet", [](StoryDesc*) { storytest::Missing().insert("Texture\\Story\\Card_T.dds"); }},
      {"a missing cell sheet", [](StoryDesc*) { storytest::Missing().insert("Texture\\Story\\Cell_T.dds"); }},
      {"missing music", [](StoryDesc*) { storytest::Missing().insert("Sound\\Story\\Bgm_T.ogg"); }},
      {"no card sheet named", [](StoryDesc* d) { d->CardSheet.clear(); }},
      {"more commands than the command index reaches",
       [&](StoryDesc* d) {
         std::string many;
         // Each of the 65536 Wait lines is one command.
         for (int i = 0; i < 65536; ++i) many += "Wait 0\n";
         Scripts()["Long"] = many;
         stage(d).Script = "Long";
       }},
  };
  // The unchanged story is played, so each row fails by its own change.
  {
    StoryDesc d = Header();
    d.Sections = {StoryBattle(SmallStage())};
    EXPECT_TRUE(ParseStory(WriteStoryText(d), &story_));
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The missing set is cleared for each row, so each missing resource affects only its own row.
    storytest::Missing().clear();
    // Each row sets the chara count, so the row with 0 charas does not carry over into later rows.
    GetGameState()->CharaCount = uint8_t(row.charaCount);
    StoryDesc d = Header();
    d.Sections = {StoryBattle(SmallStage())};
    row.change(&d);
    EXPECT_FALSE(ParseStory(WriteStoryText(d), &story_));
    // Freed after each refusal, so the next row reads into a freed story.
    FreeStoryData(&story_);
  }
}

// A refused stage keeps the script name it read but has no rules or cast, and the Ending after it
// is still read, so the reader passes over the stage's block and goes on.
TEST_F(StoryDataTest, AMissingScriptLeavesOnlyTheScriptNameAndSkipsTheBlock) {
  StoryDesc d = Header();
  StoryStageDesc s = SmallStage();
  s.Script = "Script\\Gone.txt";
  s.Rules = {"a", "b", "c", "d"};
  d.Sections = {StoryBattle(s), StoryEnding({"read on"})};
  d.StageCount = 1;
  EXPECT_FALSE(ParseStory(WriteStoryText(d), &story_));
  EXPECT_STREQ(story_.Stages[0].ScriptName, "Script\\Gone.txt");
  EXPECT_EQ(story_.Stages[0].Rules[0], nullptr);
  EXPECT_EQ(story_.Stages[0].castCount, 0);
  EXPECT_EQ(story_.EndingCount, 1);
}

TEST_F(StoryDataTest, ALaterPrologueReplacesTheEarlierAndAReadStartsAfresh) {
  StoryDesc d = Header();
  d.Sections = {StoryPrologue({"one", "two"}), StoryBattle(SmallStage()), StoryPrologue({"three"})};
  ASSERT_TRUE(ParseStory(WriteStoryText(d), &story_));
  // The later prologue's one line replaces the earlier two lines.
  ASSERT_EQ(story_.PrologueCount, 1);
  EXPECT_STREQ(story_.Prologue[0], "three");
  // Reading again into the same story keeps CurrentStage and gives one prologue line rather than a
  // second copy.
  story_.CurrentStage = 1;
  ASSERT_TRUE(ParseStory(WriteStoryText(d), &story_));
  EXPECT_EQ(story_.CurrentStage, 1);
  EXPECT_EQ(story_.PrologueCount, 1);
}

TEST_F(StoryDataTest, ReleaseStoryDataFreesTheRunningStoryAndGivesBackItsSlots) {
  // Static so that the ReleaseSlots lambda, which has no captures, can count into it.
  static int released;
  released = 0;
  // Takes the installed resources so they can be copied with only ReleaseSlots changed, and puts
  // them back at the end.
  const StoryResources* fake = SetStoryResources(nullptr);
  StoryResources counting = *fake;
  counting.ReleaseSlots = [] { ++released; };
  SetStoryResources(&counting);
  // A script without NextStage is still read.
  Scripts()["S"] = StoryScriptWriter().TextOut(1, 2, 3, "x").MoveCharas({{0, 1, 2, 3}}).BattleStart().Text();
  StoryDesc d = Header();
  StoryStageDesc s = SmallStage();
  s.Script = "S";
  d.Sections = {StoryPrologue({"p"}), StoryBattle(s)};
  // Read into the global story, the one that ReleaseStoryData frees.
  ASSERT_TRUE(ParseStory(WriteStoryText(d), &g_StoryData));
  ReleaseStoryData();
  // The slots are given back exactly once, and the stage array and command count are cleared.
  EXPECT_EQ(released, 1);
  EXPECT_EQ(g_StoryData.Stages, nullptr);
  EXPECT_EQ(g_StoryData.CommandCount, 0u);
  SetStoryResources(fake);
}

// Indices follow the keyword order in the files: Prologue is 0, SetCamera 25 and NextStage 29,
// which is also NextStage's command type; lowercase words and null give -1.
TEST(StoryKeywords, TheTableIsInTheFilesOrderAndCaseSensitive) {
  EXPECT_EQ(FindStoryKeyword("Prologue"), 0);
  EXPECT_EQ(FindStoryKeyword("SetCamera"), 25);
  EXPECT_EQ(FindStoryKeyword("NextStage"), 29);
  EXPECT_EQ(FindStoryKeyword("!="), 32);
  EXPECT_EQ(FindStoryKeyword("textout"), -1);
  EXPECT_EQ(FindStoryKeyword(nullptr), -1);
}

}  // namespace
