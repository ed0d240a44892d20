// The story scene's stage load rules: the difficulty's effect on each cast member, and the
// ending's unlock notice.
#include <algorithm>

#include "game/solo/story_scene.h"

namespace {

uint8_t Level(int level) { return uint8_t(std::clamp(level, 0, 4)); }

}  // namespace

StoryHandicap AdjustStoryHandicap(uint8_t difficulty, bool ally, const StageCharaEntry& e) {
  static const int kAdjust[4] = {-2, 0, 1, 2};
  StoryHandicap h{e.AiLevel, e.DamageTakenLevel, e.MagicRegenLevel, e.AwakeningGainLevel};
  const int adjust = kAdjust[std::min<int>(difficulty, 3)];
  if (ally) {
    if (difficulty >= 3) h.Level = Level(e.AiLevel - 2);
    return h;
  }
  h.Level = Level(e.AiLevel + adjust);
  if (difficulty >= 3) {
    const int d = e.DamageTakenLevel;
    h.Damage = uint8_t(d < 3 ? d + 2 : d < 7 ? d + 1 : d);
    h.Regen = uint8_t(std::min(e.MagicRegenLevel + 1, 3));
  } else if (difficulty == 0) {
    h.Damage = uint8_t(e.DamageTakenLevel > 0 ? e.DamageTakenLevel - 1 : 0);
  }
  return h;
}

bool ShowsStoryUnlockNotice(uint32_t flags, uint8_t story) {
  if (flags == 0) return true;
  if (story == 8 && !(flags & 0x100)) return true;
  if (story == 9 && !(flags & 0x200)) return true;
  return false;
}
