// The story battle's rules: the end test and the winner, over the running stage's fighters.
#include <algorithm>

#include "game/fighter/chara.h"
#include "game/solo/story_scene.h"

namespace {

// Still in the fight: not out, life left. Waiting fighters count, so they keep a team alive.
bool Standing(CChara* c) {
  const CharaStatus* s = c->GetStatus();
  return s->ActionState != kActionOut && s->Life > 0.0f;
}

int FighterCount(const StoryStage* st) { return std::min<int>(std::min(st->fighterCount, st->castCount), kMaxStoryCast); }

int AliveTeams(const StoryStage* st, uint8_t* onlyTeam) {
  int alive = 0;
  for (uint8_t t = 0; t <= kMaxStoryTeam; ++t) {
    const bool on = st->stockMode ? st->TeamMembers[t] != 0 && st->TeamStocksLeft[t] != 0 : IsStoryTeamAlive(t);
    if (on) ++alive, *onlyTeam = t;
  }
  return alive;
}

}  // namespace

bool IsStoryTeamAlive(uint8_t team) {
  const StoryStage* st = CurrentStoryStage();
  if (!st) return false;
  for (int i = 0; i < FighterCount(st); ++i) {
    CChara* c = g_StoryScene.Charas[i];
    if (c && c->GetTeam() == team && Standing(c)) return true;
  }
  return false;
}

bool IsStoryBattleOver(float timeLeft) {
  const StoryStage* st = CurrentStoryStage();
  if (!st || timeLeft <= 0.0f) return true;
  uint8_t only = kNoStoryWinner;
  if (!st->stockMode && st->targetIndex != 0) {
    CChara* player = g_StoryScene.Charas[0];
    CChara* target = StoryCastChara(st->targetIndex);
    if (!player || !IsStoryTeamAlive(player->GetTeam())) return true;
    return !target || !Standing(target);
  }
  return AliveTeams(st, &only) <= 1;
}

uint8_t GetStoryWinner() {
  const StoryStage* st = CurrentStoryStage();
  if (!st) return kNoStoryWinner;
  if (!st->stockMode && st->targetIndex != 0) {
    CChara* player = g_StoryScene.Charas[0];
    CChara* target = StoryCastChara(st->targetIndex);
    if (target && Standing(target)) return target->GetTeam();
    return player ? player->GetTeam() : kNoStoryWinner;
  }
  uint8_t only = kNoStoryWinner;
  return AliveTeams(st, &only) == 1 ? only : kNoStoryWinner;
}
