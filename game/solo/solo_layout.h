// The arithmetic of the mission and survival screens and of the survival rules, apart from any
// drawing or scene state, so that each can be checked by itself: the time and best-result
// texts, the counters' digits, the list's scroll thumb and rows, the mission result overlay's
// phases and texts, and the survival stage table, opponent draws, carried life, winner and
// unlock text. Positions are in the 1024 x 768 design space unless said otherwise.
// Everything here is pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/fighter/chara.h"
#include "game/settings/settings.h"
#include "platform/gfx/gfx.h"

namespace solo_layout {

using Rect = plat::gfx::Rect;

// ---- texts ----------------------------------------------------------------------------------

// Seconds as "%d:%s%d.%s%d": whole minutes, the seconds and the hundredths each padded to
// two digits, all truncated. A stored time is outside input: a negative or not finite one
// shows as 0, one too large for an int as the largest that fits.
std::string FormatMissionTime(float seconds);
// The best result of a cleared mission in the list, by its header kind.
std::string FormatBestResult(uint8_t headerKind, const MissionProgress& best);

// ---- counters -------------------------------------------------------------------------------

// The hundreds, tens and units of `value` that are shown (at most three, no leading zeros; 0
// shows one digit); returns the count written.
int CounterDigits(uint32_t value, uint8_t digits[3]);

enum CounterKind : uint8_t { kCounterNone, kCounterRemaining, kCounterDefeated, kCounterTimes };
struct Counter {
  CounterKind kind;
  uint32_t value;
};
// The mission battle's counter by its body kind. `opponentsLeft`: fighters other than the
// player, on the field or waiting, of another team and with life above 0.
Counter MissionCounter(uint8_t bodyKind, uint8_t charaCount, uint8_t targetCount, uint32_t opponentsLeft,
                       const BattleStats& player);

// One piece of a counter in screen pixels (unscaled, texture 6).
struct CounterPiece {
  Rect src;
  float x, y;
};
// The label, digits and suffix of a counter on a screen with left L and bottom B; the count
// written (at most 5).
int LayoutCounter(const Counter& c, int32_t left, int32_t bottom, CounterPiece out[5]);

// ---- the mission list -----------------------------------------------------------------------

constexpr int kListRows = 11;
struct ScrollThumb {
  float y;
  bool white;
};
// The thumb: grey at 200 below 11 cleared missions, else white and moved with the list top
// over the rows that can scroll; at 200 when none can.
ScrollThumb LayoutScrollThumb(uint32_t listTop, uint32_t cleared, uint32_t count);

enum RowKind : uint8_t { kRowHidden, kRowNext, kRowCleared };
RowKind ClassifyRow(uint32_t row, uint32_t cleared);
// The row's number as two digits.
std::string RowNumber(uint32_t row);

// ---- the mission result overlay -------------------------------------------------------------

struct ResultBanner {
  bool shown;
  bool cleared;        // the cleared banner, else the failed one
  Rect src;
  float x, y;          // the unscaled top left; scaled about the picture's centre
  float scaleX, scaleY;
  uint8_t alpha;
  bool box;            // the result box under the risen cleared banner
};
// The banner at timer t (ms) of the result for rating r on a w x h screen at layout scale s.
ResultBanner LayoutResultBanner(uint8_t rating, uint32_t t, int32_t w, int32_t h, float s);

// What a first clear of mission n announces: an illustration, a character, or nothing.
enum ResultTextKind : uint8_t { kResultTextNone, kResultTextIllustration, kResultTextCharacter };
ResultTextKind MissionResultTextKind(uint32_t mission);
// The text: the illustration line, or the character line with its display name and the
// title of the battle music opened with it. Empty for the others.
std::string MissionResultText(uint32_t mission, const char* characterName);
// The character opened with the clear of mission 9, 19 or 29, and the battle music opened
// with it; 255 for the others.
uint8_t MissionResultCharacter(uint32_t mission);
const char* BattleMusicTitle(uint8_t track);

// ---- survival -------------------------------------------------------------------------------

struct SurvivalStageParams {
  uint8_t fighters;        // the player and the opponents
  uint8_t computerLevel;
  uint8_t damageLevel;     // the opponents' damage-taken level
  uint8_t timeRule;
  float timeLimit;         // seconds
};
SurvivalStageParams SurvivalStage(uint32_t stagesCleared);

// Opponent i (1 .. fighters - 1) of stage n: draws ids with `draw` (rand() % 14 in the game)
// until one is not refused by the history rules, records it and returns it. At most
// `maxDraws` draws: then the last one drawn is taken (a fair draw ends long before).
using DrawFn = int (*)(void* context);
uint8_t DrawSurvivalOpponent(uint32_t n, int i, uint8_t history[32], DrawFn draw, void* context, int maxDraws = 10000);

// The life carried into the next stage: life + time left, at most the maximum, truncated.
int16_t CarriedLife(float life, float timeLeft, int16_t maxLife);

// The only team 0-3 with a standing fighter, else 4; over when fewer than two teams stand
// or the time is out. `teamsStanding` is a mask of teams 0-3.
uint8_t SurvivalWinner(uint32_t teamsStanding);
bool SurvivalOver(uint32_t teamsStanding, float timeLeft);

// The result's unlock text by the best stored before the run and the stages cleared; the
// second stage's text names `trainingGround`. Empty when nothing opens.
std::string SurvivalUnlockText(uint32_t bestBefore, uint32_t stagesCleared, const char* trainingGround);

}  // namespace solo_layout
