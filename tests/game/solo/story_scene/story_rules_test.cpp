// The story's pure rules: the difficulty's effect on the cast and the unlock notice.
#include <gtest/gtest.h>

#include "game/solo/story_scene.h"

namespace {

// Each row gives a difficulty, the side, the entry's four levels and the expected handicap; at
// difficulty 3 an opponent at level 1 with damage 6 becomes level 3 with damage 7, while
// difficulty 0 takes an opponent's level 1 down to 0 and damage 3 down to 2.
TEST(StoryRules, DifficultyAdjustsEachCastMember) {
  struct Row {
    uint8_t difficulty;
    bool ally;
    uint8_t level, damage, regen, awakening;
    StoryHandicap want;
  } rows[] = {
      // difficulty 3: allies weaker, opponents stronger and tougher
      {3, true, 1, 4, 2, 3, {0, 4, 2, 3}},
      {3, true, 4, 4, 3, 3, {2, 4, 3, 3}},
      {3, false, 3, 2, 2, 1, {4, 4, 3, 1}},
      {3, false, 1, 6, 3, 1, {3, 7, 3, 1}},
      {3, false, 0, 7, 0, 5, {2, 7, 1, 5}},
      // difficulties 1 and 2: the adjustment only moves the opponents' level
      {1, false, 4, 5, 1, 2, {4, 5, 1, 2}},
      {2, false, 4, 5, 1, 2, {4, 5, 1, 2}},
      {2, false, 2, 5, 1, 2, {3, 5, 1, 2}},
      {2, true, 2, 5, 1, 2, {2, 5, 1, 2}},
      // difficulty 0: opponents weaker and easier to hurt
      {0, false, 1, 3, 2, 2, {0, 2, 2, 2}},
      {0, false, 5, 0, 2, 2, {3, 0, 2, 2}},
      {0, true, 1, 3, 2, 2, {1, 3, 2, 2}},
  };
  for (const Row& r : rows) {
    // Names the row, so a failure points at it.
    SCOPED_TRACE(testing::Message() << "difficulty " << int(r.difficulty) << (r.ally ? " ally" : " opponent")
                                    << " level " << int(r.level) << " damage " << int(r.damage));
    StageCharaEntry e{};
    e.AiLevel = r.level;
    e.DamageTakenLevel = r.damage;
    e.MagicRegenLevel = r.regen;
    e.AwakeningGainLevel = r.awakening;
    const StoryHandicap h = AdjustStoryHandicap(r.difficulty, r.ally, e);
    EXPECT_EQ(h.Level, r.want.Level);
    EXPECT_EQ(h.Damage, r.want.Damage);
    EXPECT_EQ(h.Regen, r.want.Regen);
    EXPECT_EQ(h.Awakening, r.want.Awakening);
  }
}

// The notice depends on the unlock flags and the story index: with flag 0x1, story 3 shows none
// but story 8 does; 0x101 hides it for story 8 but not for story 9; and 0x200 alone still shows it
// for story 8.
TEST(StoryRules, UnlockNoticeOnFirstClears) {
  struct Row {
    uint32_t flags;
    uint8_t story;
    bool shows;
  } rows[] = {
      {0, 0, true},       {0, 3, true},      {0x8, 3, false},   {0x1, 3, false},
      {0x1, 8, true},     {0x101, 8, false}, {0x101, 9, true},  {0x201, 9, false},
      {0x100, 8, false},  {0x200, 8, true},  {0, 9, true},
  };
  // Flags print in hex on failure.
  for (const Row& r : rows)
    EXPECT_EQ(ShowsStoryUnlockNotice(r.flags, r.story), r.shows) << std::hex << r.flags << " story " << int(r.story);
}

}  // namespace
