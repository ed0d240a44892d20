// The mission rules on real fighters: the body reader with its remap and its refusals, the
// rating, the battle's end, the record merge, the select list's cursor and the crowd circle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/textreader.h"
#include "game/fighter/support/fighter_fixture.h"
#include "game/settings/settings.h"
#include "game/solo/mission_entry.h"
#include "game/solo/mission_scene.h"
#include "support/core_scratch.h"
#include "tools/sampledata/mission_writer.h"

namespace {

using fightertest::FighterTest;
using sampledata::MissionDesc;
using sampledata::MissionFighterDesc;

// The least a mission needs: the player on team 0 and one opponent on team 1. Grade 0 is 50.5 so
// the reader test can tell that a time kind keeps fractions.
MissionDesc TwoFighters(uint8_t kind) {
  MissionDesc m;
  m.Title = "T";
  m.Kind = m.BodyKind = kind;
  m.Stage = 1;
  m.TimeLimit = 90.0f;
  m.OnFieldCount = 2;
  m.Thresholds = {50.5f, 40, 30, 20, 10};
  MissionFighterDesc a, b;
  b.Team = 1;
  m.Fighters = {a, b};
  return m;
}

// Reads the body of `m` as mission `number`; the reader's result.
int Read(const MissionDesc& m, uint32_t number, MissionData* out) {
  // The mission is written as text and read back. out is cleared and given its number first,
  // because the reader remaps ids according to that number.
  const std::string text = sampledata::WriteMissionText(m);
  CTextReader r;
  r.SetText(text.data(), int(text.size()));
  *out = MissionData{};
  out->MissionNumber = number;
  return ReadMissionData(&r, out);
}

TEST(MissionReader, ReadsEveryFieldInItsOrder) {
  MissionDesc m = TwoFighters(kMissionDefeatAll);
  MissionFighterDesc& f = m.Fighters[1];
  // Fields in aggregate order: chara 7, team 3, costume 2, no-limit 9, the four levels 1, 4, 6, 5,
  // disabled actions, position {1, 2, 3} and rotation {4, 5, 6}; the checks below pick z = 3 and y
  // = 5 out of them.
  f = MissionFighterDesc{7, 3, 2, 9, 1, 4, 6, 5, 0x200000, {1, 2, 3}, {4, 5, 6}};
  m.Bgm = 12;
  m.TargetCount = 3;
  m.PlacedRule = 4;
  MissionData d;
  ASSERT_EQ(Read(m, 40, &d), 1);
  EXPECT_EQ(d.CharaCount, 2);
  EXPECT_EQ(d.Stage, 1);
  EXPECT_EQ(d.Bgm, 12);
  EXPECT_EQ(d.TimeLimit, 90.0f);
  EXPECT_EQ(d.OnFieldCount, 2);
  EXPECT_EQ(d.TargetCount, 3);
  EXPECT_EQ(d.PlacedRule, 4);
  EXPECT_EQ(d.Thresholds[0].Time, 50.5f) << "a time kind reads floats into the time field";
  EXPECT_EQ(d.Thresholds[0].Value, 0u);
  const StageCharaEntry& e = d.Fighters[1];
  EXPECT_EQ(e.CharaId, 7);
  EXPECT_EQ(e.Team, 3);
  EXPECT_EQ(e.Costume, 2);
  EXPECT_EQ(e.NoLimit, 1) << "any non-zero no-limit value is stored as 1";
  EXPECT_EQ(e.MagicRegenLevel, 1);
  EXPECT_EQ(e.AwakeningGainLevel, 4);
  EXPECT_EQ(e.DamageTakenLevel, 6);
  EXPECT_EQ(e.AiLevel, 5);
  EXPECT_EQ(e.DisabledActions, 0x200000u);
  EXPECT_EQ(e.BattlePosition.z, 3.0f);
  EXPECT_EQ(e.BattleRotation.y, 5.0f);
  EXPECT_EQ(e.EventMotion, 0);
  // Each successful read is released before d is filled again.
  FreeMissionData(&d);

  m = TwoFighters(kMissionDefeatMany);
  m.Thresholds = {12, 8, 6, 4, 2};
  ASSERT_EQ(Read(m, 0, &d), 1);
  EXPECT_EQ(d.Thresholds[0].Value, 12u) << "any other kind reads ints into the value field";
  EXPECT_EQ(d.Thresholds[0].Time, 0.0f);
  FreeMissionData(&d);
}

TEST(MissionReader, RemapsIdsBelowMissionThirtyOnly) {
  struct Row {
    uint32_t mission;
    uint8_t stage, chara;
    uint8_t wantStage, wantChara;
  };
  // Below mission 30, stage 4 becomes 6, chara 5 becomes 8 and chara 13 becomes 16, while stage 3
  // and chara 4 stay; missions 0 and 29 are remapped, and 30 and 31 keep their ids.
  const Row rows[] = {
      {12, 4, 5, 6, 8}, {12, 3, 4, 3, 4}, {0, 4, 5, 6, 8}, {29, 5, 13, 7, 16}, {30, 4, 5, 4, 5}, {31, 6, 9, 6, 9},
  };
  for (const Row& row : rows) {
    MissionDesc m = TwoFighters(kMissionDefeatAll);
    m.Stage = row.stage;
    m.Fighters[1].CharaId = row.chara;
    MissionData d;
    ASSERT_EQ(Read(m, row.mission, &d), 1);
    EXPECT_EQ(d.Stage, row.wantStage) << "mission " << row.mission;
    EXPECT_EQ(d.Fighters[1].CharaId, row.wantChara) << "mission " << row.mission;
    FreeMissionData(&d);
  }
}

TEST(MissionReader, RefusesMissionsThatCannotBePlayedSafely) {
  struct Row {
    const char* what;
    int charas;
    uint8_t kind;
    uint8_t team;
    int want;
    uint8_t onField = 2;
  };
  // The reader refuses a mission with no fighters, with more than 32, a protect mission with fewer
  // than two, a team of 32 or above, or nobody on the field.
  const Row rows[] = {
      {"no fighter: no player", 0, kMissionDefeatAll, 1, 0},
      {"one fighter", 1, kMissionDefeatAll, 1, 1},
      {"32 fighters", 32, kMissionDefeatAll, 1, 1},
      {"33 fighters", 33, kMissionDefeatAll, 1, 0},
      {"protect with one fighter", 1, kMissionProtect, 1, 0},
      {"protect with two", 2, kMissionProtect, 1, 1},
      {"team 31", 2, kMissionDefeatAll, 31, 1},
      {"team 32", 2, kMissionDefeatAll, 32, 0},
      {"team 255", 3, kMissionDefeatMany, 255, 0},
      // Nobody on the field: the player never enters and the mission only times out.
      {"nobody on the field", 2, kMissionDefeatAll, 1, 0, 0},
      {"the player alone on the field", 2, kMissionDefeatAll, 1, 1, 1},
  };
  for (const Row& row : rows) {
    MissionDesc m = TwoFighters(row.kind);
    m.OnFieldCount = row.onField;
    m.Fighters.assign(size_t(row.charas), MissionFighterDesc{});
    // Only with a second fighter is a team set, so the one-fighter rows hold the player alone on
    // team 0.
    if (row.charas > 1) m.Fighters.back().Team = row.team;
    MissionData d;
    // Mission 30 is past the remap, so the ids are read unchanged.
    EXPECT_EQ(Read(m, 30, &d), row.want) << row.what;
    FreeMissionData(&d);
  }
}

TEST(MissionReader, AnOnFieldCountAboveTheCharaCountIsTheCharaCount) {
  MissionDesc m = TwoFighters(kMissionDefeatAll);
  m.OnFieldCount = 9;
  MissionData d;
  ASSERT_EQ(Read(m, 30, &d), 1);
  // An on-field count of 9 with two fighters is cut down to 2.
  EXPECT_EQ(d.OnFieldCount, 2);
  FreeMissionData(&d);
}

TEST(MissionReader, NullsAndTheIllustrationTable) {
  MissionData d{};
  CTextReader r;
  // A null reader or a null output is refused with 0.
  EXPECT_EQ(ReadMissionData(&r, nullptr), 0);
  EXPECT_EQ(ReadMissionData(nullptr, &d), 0);
  // Missions without a picture get an empty string rather than null, and so does 33, past the
  // table; the file numbers do not follow the mission numbers.
  EXPECT_STREQ(MissionIllustration(0), "Illust\\Illust01.bmp");
  EXPECT_STREQ(MissionIllustration(1), "");
  EXPECT_STREQ(MissionIllustration(2), "Illust\\Illust02.bmp");
  EXPECT_STREQ(MissionIllustration(28), "Illust\\Illust15.bmp");
  EXPECT_STREQ(MissionIllustration(29), "");
  EXPECT_STREQ(MissionIllustration(30), "Illust\\Illust16.bmp");
  EXPECT_STREQ(MissionIllustration(31), "Illust\\Illust17.bmp");
  EXPECT_STREQ(MissionIllustration(32), "Illust\\Illust18.bmp");
  EXPECT_STREQ(MissionIllustration(33), "");
}

// ---- rating, end and merge on fighters ---------------------------------------------------------

class MissionRulesTest : public FighterTest {
 protected:
  // Fixture setup runs first, then the mission globals are emptied.
  void SetUp() override {
    FighterTest::SetUp();
    Reset();
  }
  // A new row of a table: no fighters, no mission.
  static void Reset() {
    // Also called between table rows, so each row starts with no fighters in the slots and a blank
    // scene and mission.
    g_MissionScene = MissionScene{};
    g_MissionData = MissionData{};
    for (CChara*& c : g_MissionCharas) c = nullptr;
  }
  void TearDown() override {
    // The slots are cleared before the fixture's teardown, and the mission data is reset so the
    // next test starts with none.
    for (CChara*& c : g_MissionCharas) c = nullptr;
    g_MissionData = MissionData{};
    FighterTest::TearDown();
  }
  // Fighters on the given teams; the first `onField` on the field.
  void Fighters(std::initializer_list<uint8_t> teams, int onField = 99) {
    int i = 0;
    for (uint8_t t : teams) {
      g_MissionCharas[i] = NewFighter(uint8_t(i), t);
      g_MissionCharas[i]->SetOnField(i < onField);
      ++i;
    }
    g_MissionData.CharaCount = uint8_t(i);
    // The default of 99 puts every fighter on the field; the count is the smaller of the two.
    g_MissionData.OnFieldCount = uint8_t(std::min(i, onField));
  }
  static void Grades(uint8_t kind, std::initializer_list<float> grades) {
    g_MissionData.Kind = kind;
    int k = 0;
    for (float g : grades) {
      // Time kinds keep their grades in Time and every other kind in Value, the same split the
      // reader makes.
      g_MissionData.Thresholds[k].Time = IsMissionTimeKind(kind) ? g : 0.0f;
      g_MissionData.Thresholds[k].Value = IsMissionTimeKind(kind) ? 0 : uint32_t(g);
      ++k;
    }
  }
  static BattleStats& Stats(int i) { return *g_MissionCharas[i]->GetBattleStats(); }
  static void Life(int i, float percent) {
    // percent is a share of MaxLife: 45 gives 0.45 × MaxLife.
    g_MissionCharas[i]->GetStatus()->Life = float(g_MissionCharas[i]->MaxLife) * percent / 100.0f;
  }
};

TEST_F(MissionRulesTest, RatingByKindWithStrictThresholds) {
  struct Row {
    const char* what;
    uint8_t kind;
    float measure;   // time left, or the count the kind reads
    uint8_t want;
  };
  // Grades are strict: the rating is the first grade that the measure passes, and an equal value
  // drops to the next. Against 50, 40, 30, 20, 10, time 55 rates 0, 50 rates 1, 10.5 rates 4 and
  // 10 fails with 5; a count of 51 rates 0. Life 45 rates 1, because it passes 40.
  const Row rows[] = {
      {"time above grade 0", kMissionDefeatAll, 55.0f, 0},
      {"time equal to grade 0", kMissionDefeatAll, 50.0f, 1},
      {"time just above grade 4", kMissionDefeatAll, 10.5f, 4},
      {"time exactly grade 4: failed", kMissionDefeatAll, 10.0f, 5},
      {"skill kind 3 by time", 3, 31.0f, 2},
      {"quiet kind 9 by time", kMissionDefeatAllQuiet, 0.0f, 5},
      {"defeated equal to grade 0", kMissionDefeatMany, 50.0f, 1},
      {"defeated above grade 0", kMissionDefeatMany, 51.0f, 0},
      {"defeated below grade 4", kMissionDefeatMany, 3.0f, 5},
      {"life 45 percent", kMissionKeepLife, 45.0f, 1},
      {"reflections: the longest streak", kMissionReflect, 21.0f, 3},
      {"skill 2 hits, kind 11", 11, 41.0f, 1},
      {"skill 3 hits, kind 12", 12, 11.0f, 4},
      {"protect with fighter 1 at 35 percent", kMissionProtect, 35.0f, 2},
      {"kind 13", 13, 99.0f, 5},
  };
  for (const Row& row : rows) {
    Reset();
    Fighters({0, 1});
    Grades(row.kind, {50, 40, 30, 20, 10});
    // Only time kinds are measured by the time left; the others get 60 s.
    g_MissionScene.TimeLeft = IsMissionTimeKind(row.kind) ? row.measure : 60.0f;
    const uint32_t n = uint32_t(row.measure);
    Stats(0).KnockOuts = row.kind == kMissionDefeatMany ? n : 0;
    // A running streak of 999 would rate 0 if it were read; the rating must come from
    // BestReflectStreak.
    Stats(0).ReflectStreak = 999;  // the running streak is not the count
    Stats(0).BestReflectStreak = row.kind == kMissionReflect ? n : 0;
    Stats(0).SlotMoveScore[1] = row.kind == 11 ? n : 0;
    Stats(0).SlotMoveScore[2] = row.kind == 12 ? n : 0;
    // The same for skill kinds: 999 uses would rate 0, so the hits must come from SlotMoveScore.
    Stats(0).SlotUses[1] = Stats(0).SlotUses[2] = 999;  // uses are not hits
    if (row.kind == kMissionKeepLife) Life(0, row.measure);
    // Protect kinds are measured by fighter 1's life, not the player's.
    if (row.kind == kMissionProtect) Life(1, row.measure);
    EXPECT_EQ(ComputeMissionRating(), row.want) << row.what;
  }
}

TEST_F(MissionRulesTest, ADownedPlayerOrProtectedFighterFails) {
  Fighters({0, 1});
  Grades(kMissionDefeatAll, {50, 40, 30, 20, 10});
  g_MissionScene.TimeLeft = 80.0f;
  EXPECT_EQ(ComputeMissionRating(), 0);
  // Action state 16 counts as down: the rating fails with 5 even with 80 s left.
  g_MissionCharas[0]->GetStatus()->ActionState = 16;
  EXPECT_EQ(ComputeMissionRating(), 5) << "knocked out";
  g_MissionCharas[0]->GetStatus()->ActionState = 0;
  g_MissionCharas[0]->GetStatus()->Life = 0.0f;
  EXPECT_EQ(ComputeMissionRating(), 5) << "no life left";
  Life(0, 100);
  // Switched to protect, the player is at full life again, so only fighter 1's state decides.
  Grades(kMissionProtect, {50, 40, 30, 20, 10});
  Life(1, 100);
  EXPECT_EQ(ComputeMissionRating(), 0);
  g_MissionCharas[1]->GetStatus()->ActionState = 16;
  EXPECT_EQ(ComputeMissionRating(), 5) << "fighter 1 down";
}

TEST_F(MissionRulesTest, BattleEndByKind) {
  struct Row {
    const char* what;
    uint8_t kind;
    std::vector<uint8_t> teams;
    int onField;
    std::vector<int> down;
    uint32_t objects, skill1Hits;
    bool want;
  };
  // A defeat-all battle ends when no fighter on the field stands against team 0, but a fighter
  // still waiting off the field keeps it going. Protect ends when fighter 1 is down, object and
  // skill kinds end at TargetCount, and defeat-many does not end by teams.
  const Row rows[] = {
      {"two teams standing", kMissionDefeatAll, {0, 1, 1}, 99, {}, 0, 0, false},
      {"opponents down", kMissionDefeatAll, {0, 1, 1}, 99, {1, 2}, 0, 0, true},
      {"a waiting opponent keeps it going", kMissionDefeatAll, {0, 1, 1}, 2, {1}, 0, 0, false},
      {"allies only", kMissionDefeatAll, {0, 0, 0}, 99, {}, 0, 0, true},
      {"team 31 is a team", kMissionDefeatAllQuiet, {0, 31}, 99, {}, 0, 0, false},
      {"protect: fighter 1 down", kMissionProtect, {0, 0, 1}, 99, {1}, 0, 0, true},
      {"defeat many never ends by teams", kMissionDefeatMany, {0, 1}, 99, {1}, 0, 0, false},
      {"objects below the target", kMissionBreakObjects, {0, 1}, 99, {}, 2, 0, false},
      {"objects at the target", kMissionBreakObjects, {0, 1}, 99, {}, 3, 0, true},
      {"skill 1 hits at the target", 3, {0, 1}, 99, {}, 0, 3, true},
      {"skill 1 hits do not end kind 4", 4, {0, 1}, 99, {}, 0, 3, false},
      {"player down", kMissionKeepLife, {0, 1}, 99, {0}, 0, 0, true},
  };
  for (const Row& row : rows) {
    Reset();
    int i = 0;
    for (uint8_t t : row.teams) {
      // Each fighter is made on team 0 and then given its row's team through ResetForBattle.
      g_MissionCharas[i] = NewFighter(uint8_t(i), 0);
      g_MissionCharas[i]->ResetForBattle(1u << (i & 31), t, 0);
      g_MissionCharas[i]->SetOnField(i < row.onField);
      ++i;
    }
    g_MissionData.CharaCount = uint8_t(i);
    g_MissionData.Kind = row.kind;
    g_MissionData.TargetCount = 3;
    // Zero life marks a fighter down.
    for (int d : row.down) g_MissionCharas[d]->GetStatus()->Life = 0.0f;
    Stats(0).PlacedShotsBroken = row.objects;
    Stats(0).SlotMoveScore[0] = row.skill1Hits;
    g_MissionScene.TimeLeft = 30.0f;
    EXPECT_EQ(IsMissionBattleOver(), row.want) << row.what;
    // While time is still left, the check leaves TimeLeft untouched.
    EXPECT_EQ(g_MissionScene.TimeLeft, 30.0f) << row.what;
  }
}

TEST_F(MissionRulesTest, TimeUpEndsEveryKindAtExactlyZero) {
  // Every kind tried ends once the time reaches zero, and an overshoot is set back to 0: -0.25
  // becomes 0.0.
  for (uint8_t kind : {0, 1, 2, 6, 7, 8, 12, 13}) {
    Reset();
    Fighters({0, 1});
    g_MissionData.Kind = kind;
    g_MissionData.TargetCount = 5;
    g_MissionScene.TimeLeft = 0.01f;
    EXPECT_FALSE(IsMissionBattleOver()) << int(kind);
    g_MissionScene.TimeLeft = -0.25f;
    EXPECT_TRUE(IsMissionBattleOver()) << int(kind);
    EXPECT_EQ(g_MissionScene.TimeLeft, 0.0f) << int(kind);
  }
}

TEST(MissionMerge, FirstClearThenBestOfEach) {
  struct Row {
    const char* what;
    uint8_t headerKind, bodyKind;
    bool firstClear;
    MissionProgress before;
    uint8_t rating;
    float timeLeft;
    uint32_t measure;
    MissionProgress want;
  };
  // A first clear stores the rating, plus the time for kinds 0 and 2 or the measure for the count
  // kinds, with the body kind deciding (header 10, body 11 stores 21). Later clears keep the best
  // of each field on its own: the lower rating and the larger time or value, compared unsigned. A
  // rating of 5 changes nothing.
  const Row rows[] = {
      {"first clear, time kind", 0, 0, true, {}, 3, 41.5f, 7, {3, {}, 0, 41.5f}},
      {"first clear, kind 2", 2, 2, true, {}, 0, 12.0f, 7, {0, {}, 0, 12.0f}},
      {"first clear, defeated count", 1, 1, true, {}, 2, 41.5f, 7, {2, {}, 7, 0}},
      {"first clear, life", 6, 6, true, {}, 1, 41.5f, 64, {1, {}, 64, 0}},
      {"first clear, reflections", 7, 7, true, {}, 4, 41.5f, 9, {4, {}, 9, 0}},
      {"first clear, protected life", 8, 8, true, {}, 4, 41.5f, 80, {4, {}, 80, 0}},
      {"first clear, skill count by the body kind", 10, 11, true, {}, 0, 41.5f, 21, {0, {}, 21, 0}},
      {"first clear, an unknown kind keeps the rating only", 13, 13, true, {}, 2, 41.5f, 21, {2, {}, 0, 0}},
      {"worse rating, more time", 0, 0, false, {1, {}, 0, 20.0f}, 3, 35.0f, 0, {1, {}, 0, 35.0f}},
      {"better rating, less time", 0, 0, false, {3, {}, 0, 20.0f}, 1, 15.0f, 0, {1, {}, 0, 20.0f}},
      {"value kind keeps the larger", 1, 1, false, {0, {}, 30, 0}, 2, 0.0f, 12, {0, {}, 30, 0}},
      {"value compared unsigned", 7, 7, false, {2, {}, 5, 0}, 2, 0.0f, 0x80000000u, {2, {}, 0x80000000u, 0}},
      {"failed changes nothing", 0, 0, false, {2, {}, 0, 5.0f}, 5, 50.0f, 0, {2, {}, 0, 5.0f}},
  };
  for (const Row& row : rows) {
    MissionProgress rec = row.before;
    MergeMissionProgress(&rec, row.rating, row.firstClear, row.headerKind, row.bodyKind, row.timeLeft, row.measure);
    EXPECT_EQ(rec.Rating, row.want.Rating) << row.what;
    EXPECT_EQ(rec.Value, row.want.Value) << row.what;
    EXPECT_EQ(rec.Time, row.want.Time) << row.what;
  }
}

TEST_F(MissionRulesTest, RecordRaisesTheClearedCountOnceAndSaves) {
  vorn_test::ScratchFolder scratch;
  ASSERT_TRUE(scratch.ok());
  // Gives the scratch folder a Data directory, where the saved file is read from below.
  ASSERT_TRUE(vorn_test::ScratchFolder::Write("Data/keep", ""));
  GameState* gs = GetGameState();
  // The tables are local arrays, so the game state's own pointers and counts are saved here and
  // put back at the end.
  const GameState saved = *gs;
  MissionEntry entries[3] = {};
  entries[0].Kind = kMissionDefeatAll;
  entries[1].Kind = kMissionDefeatMany;
  MissionProgress progress[3] = {};
  gs->MissionTable = entries;
  gs->MissionProgressTable = progress;
  gs->MissionCount = 3;
  // One record, for mission 0, is open so far; clearing mission 1 for the first time raises the
  // count to 2.
  gs->MissionProgressCount = 1;
  progress[0] = {2, {}, 0, 10.0f};

  Fighters({0, 1});
  g_MissionData.Kind = kMissionDefeatMany;
  g_MissionData.MissionNumber = 1;
  Stats(0).KnockOuts = 6;
  // Rating 3 on a defeat-many mission stores the 6 knockouts as the value.
  EXPECT_TRUE(RecordMissionResult(3));
  EXPECT_EQ(gs->MissionProgressCount, 2) << "a first clear opens the next mission";
  EXPECT_EQ(progress[1].Rating, 3);
  EXPECT_EQ(progress[1].Value, 6u);

  g_MissionData.Kind = kMissionDefeatAll;
  g_MissionData.MissionNumber = 0;
  g_MissionScene.TimeLeft = 30.0f;
  // A second clear of mission 0 rating 4 keeps the better rating of 2, but takes 30 s over the 10
  // s stored.
  EXPECT_TRUE(RecordMissionResult(4));
  EXPECT_EQ(gs->MissionProgressCount, 2) << "a second clear opens nothing";
  EXPECT_EQ(progress[0].Rating, 2);
  EXPECT_EQ(progress[0].Time, 30.0f);
  // Rating 5 is a failure and RecordMissionResult returns false.
  EXPECT_FALSE(RecordMissionResult(5)) << "a failed mission records nothing";

  // The file holds the two records byte for byte.
  std::ifstream f("Data/GameConfig.dat", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), sizeof progress[0] * 2);
  // The file must contain the two records back to back, byte for byte as they are held in memory.
  EXPECT_NE(bytes.find(std::string(reinterpret_cast<const char*>(progress), sizeof progress[0] * 2)), std::string::npos);

  gs->MissionTable = saved.MissionTable;
  gs->MissionProgressTable = saved.MissionProgressTable;
  gs->MissionCount = saved.MissionCount;
  gs->MissionProgressCount = saved.MissionProgressCount;
}

// ---- the select list and the circle ------------------------------------------------------------

TEST(MissionList, LastRowAndCursor) {
  // The last row is the smaller of the first argument and the count minus one: (3, 12) gives 3,
  // (12, 12) gives 11, and with no missions -1.
  EXPECT_EQ(MissionLastRow(3, 12), 3);
  EXPECT_EQ(MissionLastRow(12, 12), 11);
  EXPECT_EQ(MissionLastRow(0, 1), 0);
  EXPECT_EQ(MissionLastRow(0, 0), -1) << "no missions: nothing to choose";

  struct Row {
    bool up;
    uint32_t cursor, top, last;
    uint32_t wantCursor, wantTop;
  };
  // Eleven rows are shown at once. A wrap up to row 39 sets the top to 39 − 10 = 29, moving down
  // from row 10 to 11 scrolls the top to 1, and a wrap down from the last row puts both back at 0.
  const Row rows[] = {
      {true, 0, 0, 3, 3, 0},      // up at row 0 wraps to the last selectable row
      {false, 3, 0, 3, 0, 0},     // down at the last row returns to 0
      {false, 2, 0, 3, 3, 0},
      {true, 0, 0, 39, 39, 29},   // the wrap shows the last 11 rows
      {false, 10, 0, 39, 11, 1},  // down past the 11th row scrolls one
      {true, 5, 5, 39, 4, 4},     // up above the top scrolls one
      {false, 39, 29, 39, 0, 0},
      {true, 0, 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    uint32_t cursor = r.cursor, top = r.top;
    if (r.up)
      MissionCursorUp(&cursor, &top, r.last);
    else
      MissionCursorDown(&cursor, &top, r.last);
    EXPECT_EQ(cursor, r.wantCursor) << (r.up ? "up from " : "down from ") << r.cursor;
    EXPECT_EQ(top, r.wantTop) << (r.up ? "up from " : "down from ") << r.cursor;
  }
}

TEST(MissionList, CrowdCirclePoints) {
  // Points lie on a circle of radius 450 around the origin, starting at +z and turning towards +x:
  // point 8 of 32 is a quarter turn, point 15 of 30 is half a turn.
  const CVector3 first = MissionCirclePoint(0, 30);
  EXPECT_NEAR(first.x, 0.0f, 1e-3);
  EXPECT_NEAR(first.z, 450.0f, 1e-3);
  const CVector3 half = MissionCirclePoint(15, 30);
  EXPECT_NEAR(half.x, 0.0f, 1e-2);
  EXPECT_NEAR(half.z, -450.0f, 1e-2);
  const CVector3 quarter = MissionCirclePoint(8, 32);
  EXPECT_NEAR(quarter.x, 450.0f, 1e-2);
  EXPECT_NEAR(quarter.z, 0.0f, 1e-2);
  for (int i = 0; i < 32; ++i) EXPECT_NEAR(MissionCirclePoint(i, 32).Length(), 450.0f, 1e-2);
}

}  // namespace
