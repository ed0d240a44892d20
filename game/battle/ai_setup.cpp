// The computer fighter's set-up: its level and handicaps, its behaviour profile and its
// choice of target among the opponents.
#include <cmath>
#include <cstring>

#include "game/battle/computer_chara.h"
#include "game/fighter/chara_util.h"

// Rows are indexed by AiLevel. SetLevelAndHandicap clamps AiLevel to kAiLevelCount - 1, so any
// level past the end reads the last row. SetLevelAndHandicap reads this table's RegenBonus column.
const AiLevelRow g_AiLevelTable[kAiLevelCount] = {
    {-0.3f, 1.6f, 0.48f, 0, 0, 8.0f},     {-0.1f, 1.25f, 0.38f, 15, 10, 10.0f},
    {0.0f, 1.0f, 0.26f, 40, 25, 12.0f},   {0.2f, 0.85f, 0.14f, 70, 45, 14.0f},
    {0.6f, 0.6f, 0.05f, 100, 80, 16.0f},  {0.0f, 1.0f, 1.0f, 0, 0, 16.0f},
};

// Rows are indexed by the value AiProfileFor returns, so row order must match the enumerators P1 =
// 0 through P5 = 4. ApproachMode and ProfileVariant from a row later pick the decision tree in
// RunDecisionTree.
const AiProfile g_AiProfileTable[kAiProfileCount] = {
    {0, 0, 10.0f, 40.0f, 50.0f, 30.0f, 1.0f},    // P1 close, brawling
    {0, 1, 10.0f, 60.0f, 60.0f, 35.0f, 0.4f},    // P2 close, varied
    {1, 0, 150.0f, 80.0f, 45.0f, 25.0f, 0.1f},   // P3 middle range
    {1, 1, 150.0f, 100.0f, 80.0f, 50.0f, 0.7f},  // P4 long range
    {1, 1, 160.0f, 100.0f, 80.0f, 50.0f, 0.4f},  // P5 long range
};

namespace {

// ChooseTarget writes this to RetargetTimer on every call, including calls that find no opponent.
constexpr float kRetargetInterval = 2.0f;

// The enumerators are used directly as row indices into g_AiProfileTable.
enum Profile { P1, P2, P3, P4, P5 };

}  // namespace

// r is expected in 0..99. For example, portrait 1 with r = 30 fails r <= 20, passes r <= 45 and
// gets P2. Unlisted portraits return -1, and ChooseProfile then keeps its current settings.
int AiProfileFor(uint8_t portraitIndex, int r) {
  switch (portraitIndex) {
    case 0: case 6: case 7: case 8: case 10: case 11: case 13:
      return r <= 65 ? P5 : P3;
    case 1: case 3: case 9:
      if (r <= 20) return P1;
      if (r <= 45) return P2;
      if (r <= 85) return P3;
      return P4;
    case 2: case 4: case 5: case 12:
      return r <= 70 ? P1 : P2;
    default:
      return -1;
  }
}

CComputerChara::CComputerChara()
    : CChara(),
      AiLevel(0),
      ApproachMode(0),
      Reserved0(0),
      ProfileVariant(0),
      PreferredDistance(0.0f),
      ShotWatchRadius(0.0f),
      BoostReserve(0.0f),
      MagicReserve(0.0f),
      Reserved1(0),
      DistanceWeight(0.0f),
      LifeWeight(0.0f),
      DecisionTimer(0.0f),
      RetargetTimer(0.0f),
      CommandTimer(0),
      Command(0),
      EvadeDirection(0.0f, 0.0f, 0.0f),
      WanderDirection(0.0f, 0.0f, 0.0f) {}

// The regen override applies only when Status.NoLimit is clear after SetBattleHandicap and
// magicRegenLevel is 0..3. Any other value leaves the existing rate untouched.
void CComputerChara::SetLevelAndHandicap(uint32_t level, uint8_t noLimit, uint8_t damageTakenLevel,
                                         uint8_t magicRegenLevel, uint8_t awakeningGainLevel) {
  SetBattleHandicap(noLimit, damageTakenLevel, magicRegenLevel, awakeningGainLevel);
  // Every per-level table has six rows and the story and mission files give the level unchecked.
  AiLevel = level < kAiLevelCount ? level : kAiLevelCount - 1;
  if (Status.NoLimit) return;
  static const float kRegen[] = {0.5f, 1.0f, 1.5f, 2.0f};
  // For example, level 9 is clamped to row 5; with magicRegenLevel 2 the rate becomes that row's
  // RegenBonus plus 1.5.
  if (magicRegenLevel < 4) Status.MagicRegenRate = g_AiLevelTable[AiLevel].RegenBonus + kRegen[magicRegenLevel];
}

// One roll in 0..99 picks the profile. DistanceWeight is always reset to 1 and LifeWeight comes
// from the row. A portrait without a profile leaves every field as it was, which is the
// constructor's zeros if nothing was set before.
void CComputerChara::ChooseProfile() {
  int r = GameRandom() % 100;
  int p = AiProfileFor(PortraitIndex, r);
  if (p < 0) return;
  const AiProfile& row = g_AiProfileTable[p];
  ApproachMode = row.ApproachMode;
  ProfileVariant = row.ProfileVariant;
  PreferredDistance = row.PreferredDistance;
  ShotWatchRadius = row.ShotWatchRadius;
  BoostReserve = row.BoostReserve;
  MagicReserve = row.MagicReserve;
  DistanceWeight = 1.0f;
  LifeWeight = row.LifeWeight;
}

void CComputerChara::ChooseTarget(CChara** opponents, uint8_t count, CStage*) {
  CChara* previous = Target;
  Target = nullptr;
  // This runs before the empty-list check, so NearOpponent is refreshed even when there is nothing
  // to choose from.
  SelectNearOpponent(opponents, count);
  RetargetTimer = kRetargetInterval;
  // With no opponents, Target stays null and the previous target is not restored.
  if (!opponents || count == 0) return;
  if (count == 1) {
    Target = opponents[0];
    return;
  }
  // A grab partner wins even if it is not in the opponents list.
  if (Status.GrabPartner) {
    Target = Status.GrabPartner;
    return;
  }
  if (NearOpponent) {
    Target = NearOpponent;
    return;
  }
  // The start value is below any score the loop can produce with non-negative weights, so the
  // first scored opponent is always taken.
  float best = -10000.0f;
  for (uint8_t i = 0; i < count; ++i) {
    CChara* o = opponents[i];
    if (!o) continue;
    uint8_t state = o->Status.ActionState;
    // Opponents in action states 14 to 17 are never chosen by score.
    if (state >= 14 && state <= 17) continue;
    // For example, in mode 0 with PreferredDistance 10, d = 30 gives (50 - 30) * 1 = 20. A target
    // at half life with LifeWeight 1 adds 50, and one targeting this fighter adds 10, for 80. In
    // the other mode the score grows with the distance from PreferredDistance, up to 100 off.
    float d = (o->Status.Position - Status.Position).Length();
    float distanceScore = 0.0f;
    if (ApproachMode == 0) {
      if (d <= PreferredDistance + 40.0f) distanceScore = (PreferredDistance + 40.0f - d) * DistanceWeight;
    } else {
      float off = std::fabs(PreferredDistance - d);
      if (off <= 100.0f) distanceScore = off * DistanceWeight;
    }
    float maxLife = float(o->MaxLife);
    float damageScore = maxLife > 0.0f ? std::fabs(o->Status.Life - maxLife) / maxLife * 100.0f * LifeWeight : 0.0f;
    float score = distanceScore + damageScore + (o->Target == this ? 10.0f : 0.0f);
    // Strictly greater: on equal sums the earlier opponent keeps the choice.
    if (score > best) {
      best = score;
      Target = o;
    }
  }
  // When every entry was null or skipped, the previous target is kept.
  if (!Target) Target = previous;
}
