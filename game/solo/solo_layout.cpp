#include "game/solo/solo_layout.h"

#include <cmath>
#include <cstdio>

#include "game/shell/select07_layout.h"
#include "game/solo/mission_data.h"

namespace solo_layout {

namespace s7 = select07;

// ---- texts ----------------------------------------------------------------------------------

std::string FormatMissionTime(float seconds) {
  // The largest float below 2^31: anything above would not convert to an int.
  constexpr float kLargest = 2147483520.0f;
  float t = seconds;
  if (!(t >= 0.0f)) t = 0.0f;  // negative or not a number
  if (t > kLargest) t = kLargest;
  const int whole = int(t);
  const int minutes = whole / 60, secs = whole % 60;
  int hundredths = int((t - float(whole)) * 100.0f);
  if (hundredths > 99) hundredths = 99;
  if (hundredths < 0) hundredths = 0;
  char out[64];
  std::snprintf(out, sizeof out, "%d:%s%d.%s%d", minutes, secs < 10 ? "0" : "", secs, hundredths < 10 ? "0" : "",
                hundredths);
  return out;
}

std::string FormatBestResult(uint8_t kind, const MissionProgress& best) {
  char out[32];
  if (IsMissionTimeKind(kind)) return FormatMissionTime(best.Time);
  switch (kind) {
    case kMissionDefeatMany:
      std::snprintf(out, sizeof out, "%u个", best.Value);
      return out;
    case kMissionKeepLife:
    case kMissionProtect:
      std::snprintf(out, sizeof out, "%u℅", best.Value);
      return out;
    case kMissionReflect:
    case kMissionSkill1Count:
    case kMissionSkill1Count + 1:
    case kMissionSkill1Count + 2:
      std::snprintf(out, sizeof out, "%u次", best.Value);
      return out;
    default:
      return "-";
  }
}

// ---- counters -------------------------------------------------------------------------------

int CounterDigits(uint32_t value, uint8_t digits[3]) {
  int n = 0;
  if (value >= 100) digits[n++] = uint8_t(value / 100 % 10);
  if (value >= 10) digits[n++] = uint8_t(value / 10 % 10);
  digits[n++] = uint8_t(value % 10);
  return n;
}

namespace {

uint32_t Left(uint32_t target, uint32_t done) { return done < target ? target - done : 0; }

}  // namespace

Counter MissionCounter(uint8_t kind, uint8_t charaCount, uint8_t targetCount, uint32_t opponentsLeft,
                       const BattleStats& s) {
  switch (kind) {
    case kMissionDefeatAll:
      if (charaCount >= 3) return {kCounterRemaining, opponentsLeft};
      return {kCounterNone, 0};
    case kMissionDefeatMany:
      return {kCounterDefeated, s.KnockOuts};
    case kMissionBreakObjects:
      return {kCounterRemaining, Left(targetCount, s.PlacedShotsBroken)};
    case kMissionSkill1Hits:
    case kMissionSkill1Hits + 1:
    case kMissionSkill1Hits + 2:
      return {kCounterRemaining, Left(targetCount, s.SlotMoveScore[kind - kMissionSkill1Hits])};
    case kMissionReflect:
      return {kCounterTimes, s.BestReflectStreak};
    case kMissionSkill1Count:
    case kMissionSkill1Count + 1:
    case kMissionSkill1Count + 2:
      return {kCounterTimes, s.SlotMoveScore[kind - kMissionSkill1Count]};
    default:
      return {kCounterNone, 0};
  }
}

int LayoutCounter(const Counter& c, int32_t left, int32_t bottom, CounterPiece out[5]) {
  if (c.kind == kCounterNone) return 0;
  constexpr float kPitch = 48.0f;
  const float labelY = float(bottom - 184), digitY = float(bottom - 200);
  int n = 0;
  float x = float(left + 16);
  if (c.kind == kCounterDefeated) {
    out[n++] = {s7::kDefeatedLabel, float(left + 16), labelY};
    x = float(left + 136);
  } else if (c.kind == kCounterRemaining) {
    out[n++] = {s7::kLeftLabel, float(left + 16), labelY};
    x = float(left + 96);
  }
  uint8_t digits[3];
  const int count = CounterDigits(c.value, digits);
  for (int i = 0; i < count; ++i) out[n++] = {s7::CounterDigit(digits[i]), x + kPitch * float(i), digitY};
  if (c.kind == kCounterTimes) out[n++] = {s7::kTimesSuffix, x + kPitch * float(count), labelY};
  return n;
}

// ---- the mission list -----------------------------------------------------------------------

ScrollThumb LayoutScrollThumb(uint32_t top, uint32_t cleared, uint32_t count) {
  if (cleared < uint32_t(kListRows)) return {200.0f, false};
  const int64_t byCount = int64_t(count) - kListRows, byCleared = int64_t(cleared) - 10;
  const int64_t m = byCount < byCleared ? byCount : byCleared;
  // With no row to scroll the thumb stays at the top rather than dividing by nothing.
  if (m <= 0) return {200.0f, true};
  return {200.0f + float(top) * 284.0f / float(m), true};
}

RowKind ClassifyRow(uint32_t row, uint32_t cleared) {
  return row > cleared ? kRowHidden : row == cleared ? kRowNext : kRowCleared;
}

std::string RowNumber(uint32_t row) {
  char out[16];
  const uint32_t n = row + 1;
  std::snprintf(out, sizeof out, "%s%u", n < 10 ? "0" : "", n);
  return out;
}

// ---- the mission result overlay -------------------------------------------------------------

ResultBanner LayoutResultBanner(uint8_t rating, uint32_t t, int32_t w, int32_t h, float s) {
  ResultBanner b{};
  b.cleared = rating < kMissionFailed;
  b.src = b.cleared ? s7::kClearedBanner : s7::kFailedBanner;
  const float cx = float(w) / 2, cy = float(h) / 2;
  b.x = b.cleared ? cx - 436 : cx - 448;
  b.y = cy - 64;
  if (t <= 4000) return b;
  b.shown = true;
  if (t <= 4320) {
    const float p = float(t - 4000) / 320.0f;
    b.scaleX = (4 - 3 * p) * s;
    b.scaleY = b.cleared ? b.scaleX : p * s;
    b.alpha = uint8_t(255 * p);
    return b;
  }
  b.alpha = 255;
  b.scaleX = b.scaleY = s;
  if (t <= 5820) {
    if (b.cleared && t > 5320) b.y -= 224 * s * float(t - 5320) / 500.0f;
    return b;
  }
  if (b.cleared) {
    b.y -= 224 * s;
    b.box = true;
    return b;
  }
  if (t >= 6340) {
    b.shown = false;
    return b;
  }
  const float p = float(t - 5820) / 640.0f;
  b.scaleX = (3 * p + 1) * s;
  b.scaleY = (1 - p) * s;
  b.alpha = uint8_t(255 * (1 - p));
  return b;
}

ResultTextKind MissionResultTextKind(uint32_t n) {
  if (n > 32) return kResultTextNone;
  if (n == 9 || n == 19 || n == 29) return kResultTextCharacter;
  if (n >= 30 || n % 2 == 0) return kResultTextIllustration;
  return kResultTextNone;
}

uint8_t MissionResultCharacter(uint32_t n) {
  // The characters and tracks the unlock rules open at 10, 20 and 30 cleared missions.
  switch (n) {
    case 9: return 11;
    case 19: return 12;
    case 29: return 13;
    default: return 255;
  }
}

const char* BattleMusicTitle(uint8_t track) {
  static const char* const kTitles[16] = {
      "苍穹之战",   "疾风",       "钢之意志",   "火焰回廊",   "蓝色地平线", "决斗者",
      "远雷",       "月下的誓言", "破晓",       "沙之城",     "星海",       "前夜",
      "黑色羽翼",   "孤高的剑士", "逆流",       "终焉之光",
  };
  return track < 16 ? kTitles[track] : "";
}

std::string MissionResultText(uint32_t n, const char* characterName) {
  switch (MissionResultTextKind(n)) {
    case kResultTextIllustration:
      return "·新的载入插图已解开";
    case kResultTextCharacter: {
      // Tracks 13, 14 and 15 open with these characters.
      const uint8_t track = uint8_t(13 + (n / 10));
      return std::string("·游戏角色 ") + (characterName ? characterName : "") +
             " 已解开\n（对战、网络模式、生存模式可用）\n背景音乐「" + BattleMusicTitle(track) +
             "」已解开\n（对战、网络模式可用）";
    }
    default:
      return "";
  }
}

// ---- survival -------------------------------------------------------------------------------

SurvivalStageParams SurvivalStage(uint32_t n) {
  static const float kSeconds[4] = {100, 150, 200, 300};
  SurvivalStageParams p{};
  if (n < 10) {
    p = {2, uint8_t(n / 2), uint8_t(n / 2 + 1), 2, 0};
  } else if (n < 15) {
    p = {3, uint8_t(n - 10), uint8_t(n - 9), 3, 0};
  } else {
    p = {4, uint8_t(n - 15 < 4 ? n - 15 : 4), uint8_t(n - 14 < 5 ? n - 14 : 5), 3, 0};
  }
  p.timeLimit = kSeconds[p.timeRule];
  return p;
}

uint8_t DrawSurvivalOpponent(uint32_t n, int i, uint8_t history[32], DrawFn draw, void* context, int maxDraws) {
  uint8_t id = 0;
  for (int k = 0; k < maxDraws; ++k) {
    id = uint8_t(draw(context) % 14);
    bool refused = false;
    if (n < 10) {
      for (uint32_t j = 0; j < n; ++j) refused |= history[j] == id;
    } else if (n < 15) {
      for (int j = 1; j < i && j < 32; ++j) refused |= history[j] == id;
    }
    if (!refused) break;
  }
  if (n < 10)
    history[n] = id;
  else if (n < 15 && i >= 0 && i < 32)
    history[i] = id;
  return id;
}

int16_t CarriedLife(float life, float timeLeft, int16_t maxLife) {
  const float carried = life + timeLeft;
  if (!(carried < float(maxLife))) return maxLife;
  return int16_t(carried);
}

uint8_t SurvivalWinner(uint32_t teams) {
  teams &= 0xF;
  for (uint8_t t = 0; t < 4; ++t)
    if (teams == (1u << t)) return t;
  return 4;
}

bool SurvivalOver(uint32_t teams, float timeLeft) {
  teams &= 0xF;
  const bool fewerThanTwo = (teams & (teams - 1)) == 0;
  return fewerThanTwo || timeLeft <= 0.0f;
}

std::string SurvivalUnlockText(uint32_t bestBefore, uint32_t stages, const char* trainingGround) {
  const std::string desert = "·游戏地图「沙漠行星」已解开\n（对战、网络模式可用）";
  const std::string second = std::string("·游戏地图「") + (trainingGround ? trainingGround : "") +
                             "」已解开\n（对战、网络模式可用）";
  if (bestBefore < 5 && stages >= 5 && stages <= 9) return desert;
  if (bestBefore < 5 && stages >= 10) return desert + "\n" + second;
  if (bestBefore >= 5 && bestBefore <= 9 && stages >= 10) return second;
  return "";
}

}  // namespace solo_layout
