// The arithmetic of the mission and survival screens and the survival rules: the time and
// best-result texts, counters, the scroll thumb and the rows, the result overlay's phases and
// texts, the survival stage table, the opponent draws, the carried life, the winner and the
// unlock texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "game/solo/mission_data.h"
#include "game/solo/solo_layout.h"

namespace {

namespace sl = solo_layout;

// FormatMissionTime truncates rather than rounds (59.999 gives 0:59.99, 83.456 gives 1:23.45).
// NaN, negative values and minus infinity all print zero. Plus infinity and 1e30 give the same
// text, so huge inputs saturate instead of wrapping.
TEST(SoloTexts, TimeFormat) {
  const struct {
    float seconds;
    const char* text;
  } rows[] = {
      {83.456f, "1:23.45"},
      {5.5f, "0:05.50"},
      {0.0f, "0:00.00"},
      {59.999f, "0:59.99"},
      {600.0f, "10:00.00"},
      {std::numeric_limits<float>::quiet_NaN(), "0:00.00"},
      {-3.0f, "0:00.00"},
      {-std::numeric_limits<float>::infinity(), "0:00.00"},
      {std::numeric_limits<float>::infinity(), "35791392:00.00"},
      {1e30f, "35791392:00.00"},
  };
  for (const auto& r : rows) EXPECT_EQ(sl::FormatMissionTime(r.seconds), r.text) << r.seconds;
}

// The header kind chooses the source and the suffix. Kinds 0, 3 and 9 print Time. Kinds 1, 6, 8, 7
// and 11 print Value with their own suffix. Kind 13 prints a dash.
TEST(SoloTexts, BestResultByHeaderKind) {
  MissionProgress p{};
  p.Value = 4000000000u;  // prints unsigned
  p.Time = 83.456f;
  const struct {
    uint8_t kind;
    const char* text;
  } rows[] = {
      {0, "1:23.45"}, {9, "1:23.45"}, {3, "1:23.45"},        {1, "4000000000个"}, {6, "4000000000℅"},
      {8, "4000000000℅"}, {7, "4000000000次"}, {11, "4000000000次"}, {13, "-"},
  };
  for (const auto& r : rows) EXPECT_EQ(sl::FormatBestResult(r.kind, p), r.text) << int(r.kind);
}

// CounterDigits writes at most three digits and returns how many it wrote. So 1234 keeps only its
// last three digits (2, 3, 4), and 0 still yields one digit.
TEST(SoloCounters, DigitsAndValuesByKind) {
  const struct {
    uint32_t value;
    std::vector<uint8_t> digits;
  } rows[] = {{1234, {2, 3, 4}}, {7, {7}}, {0, {0}}, {40, {4, 0}}, {100, {1, 0, 0}}};
  for (const auto& r : rows) {
    uint8_t d[3];
    const int n = sl::CounterDigits(r.value, d);
    EXPECT_EQ(std::vector<uint8_t>(d, d + n), r.digits) << r.value;
  }

  BattleStats s{};
  s.KnockOuts = 9;
  s.PlacedShotsBroken = 5;  // more than the target: the counter shows 0
  s.BestReflectStreak = 6;
  s.ReflectStreak = 2;
  s.SlotMoveScore[1] = 4;
  s.SlotMoveScore[2] = 12;
  // Each row is checked against the same stats. Kind 0 gives remaining 3 with five characters and
  // no counter with two. Kind 1 shows KnockOuts. Kind 7 shows BestReflectStreak, not
  // ReflectStreak. Kinds 11 and 12 show SlotMoveScore[1] and [2].
  const struct {
    uint8_t kind, charas;
    sl::CounterKind counter;
    uint32_t value;
  } kinds[] = {
      {0, 5, sl::kCounterRemaining, 3}, {0, 2, sl::kCounterNone, 0},  {1, 3, sl::kCounterDefeated, 9},
      {2, 2, sl::kCounterRemaining, 0}, {4, 2, sl::kCounterRemaining, 0}, {5, 2, sl::kCounterRemaining, 0},
      {7, 2, sl::kCounterTimes, 6},     {11, 2, sl::kCounterTimes, 4},  {12, 2, sl::kCounterTimes, 12},
      {6, 2, sl::kCounterNone, 0},      {8, 4, sl::kCounterNone, 0},    {9, 4, sl::kCounterNone, 0},
  };
  for (const auto& k : kinds) {
    const sl::Counter c = sl::MissionCounter(k.kind, k.charas, 3, 3, s);
    EXPECT_EQ(c.kind, k.counter) << int(k.kind);
    EXPECT_EQ(c.value, k.value) << int(k.kind);
  }
  s.SlotMoveScore[0] = 1;
  // With SlotMoveScore[0] now 1, kind 3 gives 3 - 1 = 2.
  EXPECT_EQ(sl::MissionCounter(3, 2, 3, 0, s).value, 2u) << "kind 3: the target less skill 1's hits";

  // The remaining counter at 640 x 480: the label, then digits 48 apart from L + 96.
  sl::CounterPiece p[5];
  // LayoutCounter returns the number of pieces. Remaining 123 is the label plus three digits, so 4
  // pieces, with the digits at x 96, 144 and 192.
  ASSERT_EQ(sl::LayoutCounter({sl::kCounterRemaining, 123}, 0, 480, p), 4);
  EXPECT_EQ(p[0].x, 16);
  EXPECT_EQ(p[0].y, 480 - 184);
  EXPECT_EQ(p[1].x, 96);
  EXPECT_EQ(p[3].x, 96 + 96);
  EXPECT_EQ(p[3].y, 480 - 200);
  ASSERT_EQ(sl::LayoutCounter({sl::kCounterTimes, 7}, 0, 480, p), 2);
  EXPECT_EQ(p[0].x, 16) << "times: the digits from L + 16";
  EXPECT_EQ(p[1].x, 16 + 48) << "the suffix right after the last digit";
  // For the defeated counter the second piece sits at x 136, not at the times layout's 64.
  ASSERT_EQ(sl::LayoutCounter({sl::kCounterDefeated, 7}, 0, 480, p), 2);
  EXPECT_EQ(p[1].x, 136);
}

// The expected thumb positions fit y = 200 + top * 284 / m. For example, m = 10 gives 28.4 per
// step and m = 1 gives 284. The thumb turns white once 11 missions are cleared.
TEST(SoloList, ScrollThumbAndRows) {
  const struct {
    uint32_t top, cleared, count;
    float y;
    bool white;
  } rows[] = {
      {0, 3, 40, 200, false},                 // below 11 cleared: grey at the top
      {5, 20, 40, 200 + 5 * 28.4f, true},     // m = min(29, 10) = 10
      {0, 11, 11, 200, true},                 // m = 0: nothing to scroll, no division
      {3, 40, 12, 200 + 3 * 284.0f, true},    // m = min(1, 30)
  };
  for (const auto& r : rows) {
    const sl::ScrollThumb t = sl::LayoutScrollThumb(r.top, r.cleared, r.count);
    EXPECT_NEAR(t.y, r.y, 0.01f) << r.top << " " << r.cleared << " " << r.count;
    EXPECT_EQ(t.white, r.white);
  }
  // 40 missions with 3 cleared: rows 0-2 cleared, 3 the next one, 4 and on hidden.
  EXPECT_EQ(sl::ClassifyRow(2, 3), sl::kRowCleared);
  EXPECT_EQ(sl::ClassifyRow(3, 3), sl::kRowNext);
  EXPECT_EQ(sl::ClassifyRow(4, 3), sl::kRowHidden);
  EXPECT_EQ(sl::RowNumber(0), "01");
  EXPECT_EQ(sl::RowNumber(9), "10");
  EXPECT_EQ(sl::RowNumber(10), "11");
}

// With s = 0.625 the banner is hidden at 4000. At 4160 it appears stretched to 2.5 s at half
// alpha, and rating 5 is squashed to 0.5 s vertically. By 5000 it settles at s and full alpha.
// Below rating 5 it then rises, reaching -224 s with the box by 6000. Rating 5 instead stays put,
// returns to the stretched half-alpha look at 6140 and is gone by 6340.
TEST(SoloResult, BannerPhases) {
  const float s = 0.625f;
  const struct {
    uint8_t rating;
    uint32_t t;
    bool shown, box;
    float scaleX, scaleY;
    int alpha;
    float dy;  // y less cy - 64
  } rows[] = {
      {0, 4000, false, false, 0, 0, 0, 0},
      {0, 4160, true, false, 2.5f * s, 2.5f * s, 127, 0},
      {5, 4160, true, false, 2.5f * s, 0.5f * s, 127, 0},
      {0, 5000, true, false, s, s, 255, 0},
      {0, 5570, true, false, s, s, 255, -112 * s},
      {0, 6000, true, true, s, s, 255, -224 * s},
      {5, 5000, true, false, s, s, 255, 0},
      {5, 6140, true, false, 2.5f * s, 0.5f * s, 127, 0},
      {5, 6340, false, false, 0, 0, 0, 0},
  };
  for (const auto& r : rows) {
    const sl::ResultBanner b = sl::LayoutResultBanner(r.rating, r.t, 640, 480, s);
    EXPECT_EQ(b.shown, r.shown) << int(r.rating) << " at " << r.t;
    if (!r.shown) continue;
    EXPECT_EQ(b.box, r.box) << r.t;
    EXPECT_NEAR(b.scaleX, r.scaleX, 1e-4) << r.t;
    EXPECT_NEAR(b.scaleY, r.scaleY, 1e-4) << r.t;
    EXPECT_NEAR(b.alpha, r.alpha, 1) << r.t;
    EXPECT_NEAR(b.y - (240 - 64), r.dy, 1e-3) << r.t;
    // The x offset from the centre depends only on whether the rating reaches 5.
    EXPECT_EQ(b.x, r.rating < 5 ? 320 - 436 : 320 - 448);
  }
}

// All 40 missions are checked. The illustration kind must appear exactly where MissionIllustration
// is non-zero, which happens 18 times, and the character kind only at 9, 19 and 29.
TEST(SoloResult, TextsByMission) {
  std::set<uint32_t> illustrations, characters;
  for (uint32_t n = 0; n < 40; ++n) {
    const sl::ResultTextKind k = sl::MissionResultTextKind(n);
    if (k == sl::kResultTextIllustration) illustrations.insert(n);
    if (k == sl::kResultTextCharacter) characters.insert(n);
    // The announced illustration is the one the first clear writes.
    EXPECT_EQ(k == sl::kResultTextIllustration, *MissionIllustration(n) != 0) << n;
  }
  EXPECT_EQ(illustrations.size(), 18u);
  EXPECT_EQ(characters, (std::set<uint32_t>{9, 19, 29}));
  EXPECT_EQ(sl::MissionResultText(0, ""), "·新的载入插图已解开");
  EXPECT_EQ(sl::MissionResultText(1, ""), "");
  EXPECT_EQ(sl::MissionResultText(33, ""), "");
  // The name is inserted verbatim, so "%s%n" appears literally in the text instead of being
  // treated as a format. This mission also appends the music title from BattleMusicTitle(14).
  EXPECT_EQ(sl::MissionResultText(19, "%s%n"),
            std::string("·游戏角色 %s%n 已解开\n（对战、网络模式、生存模式可用）\n背景音乐「") + sl::BattleMusicTitle(14) +
                "」已解开\n（对战、网络模式可用）");
  EXPECT_EQ(sl::MissionResultCharacter(9), 11);
  EXPECT_EQ(sl::MissionResultCharacter(29), 13);
}

// Stages 0-9 have two fighters, 10-14 have three and 15 onward have four. Within each band, level
// and damage climb from 0/1 to 4/5, and stage 25 stays at 4/5. The time limit is 200 for the first
// band and 300 after it.
TEST(SurvivalRules, StageParameters) {
  const struct {
    uint32_t n;
    int fighters, level, damage;
    float limit;
  } rows[] = {
      {0, 2, 0, 1, 200}, {9, 2, 4, 5, 200},  {10, 3, 0, 1, 300}, {14, 3, 4, 5, 300},
      {15, 4, 0, 1, 300}, {19, 4, 4, 5, 300}, {25, 4, 4, 5, 300},
  };
  for (const auto& r : rows) {
    const sl::SurvivalStageParams p = sl::SurvivalStage(r.n);
    EXPECT_EQ(p.fighters, r.fighters) << r.n;
    EXPECT_EQ(p.computerLevel, r.level) << r.n;
    EXPECT_EQ(p.damageLevel, r.damage) << r.n;
    EXPECT_EQ(p.timeLimit, r.limit) << r.n;
  }
}

// Feeds a fixed sequence of values to the draw callback through the void pointer, returning 0 once
// the sequence is used up. next counts the draws consumed.
struct Script {
  std::vector<int> draws;
  size_t next = 0;
  static int Draw(void* self) {
    auto* s = static_cast<Script*>(self);
    return s->next < s->draws.size() ? s->draws[s->next++] : 0;
  }
};

TEST(SurvivalRules, OpponentHistory) {
  // Stages 0-9: an opponent met before is drawn again until a new one comes.
  uint8_t history[32] = {};
  Script a{{3, 3 + 14, 5}};
  EXPECT_EQ(sl::DrawSurvivalOpponent(0, 1, history, Script::Draw, &a), 3);
  EXPECT_EQ(sl::DrawSurvivalOpponent(1, 1, history, Script::Draw, &a), 5) << "17 % 14 is 3 again";
  EXPECT_EQ(history[0], 3);
  EXPECT_EQ(history[1], 5);
  // Stages 10-14: the two opponents differ, earlier ones may come back.
  Script b{{3, 3, 9}};
  EXPECT_EQ(sl::DrawSurvivalOpponent(10, 1, history, Script::Draw, &b), 3);
  EXPECT_EQ(sl::DrawSurvivalOpponent(10, 2, history, Script::Draw, &b), 9);
  EXPECT_EQ(history[1], 3);
  EXPECT_EQ(history[2], 9);
  // From stage 15 anything goes.
  Script c{{4, 4, 4}};
  for (int i = 1; i < 4; ++i) EXPECT_EQ(sl::DrawSurvivalOpponent(15, i, history, Script::Draw, &c), 4);
  // Three draws for three fighters: from stage 15 no draw is rejected.
  EXPECT_EQ(c.next, 3u);
  // Ten stages of fair draws: ten different opponents.
  uint8_t fresh[32] = {};
  std::set<uint8_t> met;
  // Ten unseeded rand() draws must still give ten distinct opponents, so repeats are redrawn
  // rather than kept.
  for (uint32_t n = 0; n < 10; ++n) met.insert(sl::DrawSurvivalOpponent(n, 1, fresh, [](void*) { return rand(); }, nullptr));
  EXPECT_EQ(met.size(), 10u);
}

TEST(SurvivalRules, CarriedLifeWinnerAndEnd) {
  EXPECT_EQ(sl::CarriedLife(300, 45.7f, 1000), 345);
  EXPECT_EQ(sl::CarriedLife(980, 45.7f, 1000), 1000);
  EXPECT_EQ(sl::CarriedLife(0.5f, 0.2f, 1000), 0);

  // The argument is a mask of teams standing. A single bit names the winner, while both bits or
  // none give 4. SurvivalOver is true when fewer than two teams stand or the time reaches 0.
  EXPECT_EQ(sl::SurvivalWinner(0b0001), 0);
  EXPECT_EQ(sl::SurvivalWinner(0b0010), 1);
  EXPECT_EQ(sl::SurvivalWinner(0b0011), 4);
  EXPECT_EQ(sl::SurvivalWinner(0), 4);
  EXPECT_FALSE(sl::SurvivalOver(0b0011, 10));
  EXPECT_TRUE(sl::SurvivalOver(0b0011, 0)) << "a time-out with both teams standing";
  EXPECT_EQ(sl::SurvivalWinner(0b0011), 4) << "and nobody wins it";
  EXPECT_TRUE(sl::SurvivalOver(0b0001, 10));
  EXPECT_TRUE(sl::SurvivalOver(0, 10));
}

TEST(SurvivalRules, UnlockTextByTheBestBefore) {
  const std::string desert = "·游戏地图「沙漠行星」已解开\n（对战、网络模式可用）";
  const std::string second = "·游戏地图「Ground」已解开\n（对战、网络模式可用）";
  const struct {
    uint32_t best, stages;
    std::string text;
  } rows[] = {
      {3, 7, desert}, {3, 12, desert + "\n" + second}, {7, 12, second}, {3, 4, ""},
      {7, 8, ""},     {10, 12, ""},                     {0, 5, desert},  {4, 10, desert + "\n" + second},
  };
  // The rows fit two thresholds. The desert text appears when stages reaches 5 with best below 5.
  // The second map appears when stages reaches 10 with best below 10, joined to the first by a
  // newline when both apply.
  for (const auto& r : rows)
    EXPECT_EQ(sl::SurvivalUnlockText(r.best, r.stages, "Ground"), r.text) << r.best << " " << r.stages;
}

}  // namespace
