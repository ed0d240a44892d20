// A beginner against the computer at each level of the rules menu, on the whole game with the
// sample data set. The beginner's fighter is a player's, driven only by keys pushed to the
// window as a person would press them: lock on, close in, a melee combo when near, a shot when
// far, guard when a shot comes from afar, a special move when a gauge is full. It looks at what
// a person sees on the screen (where both fighters stand, its own gauges, shots flying at it),
// never at what the computer has decided. Reactions are a person's: a new look every 0.2-0.4 s.
//
// Rounds of one stock each, 100 s, on the largest sample stage, in every pairing class (the
// player's weight class against the computer's behaviour group), two pairs a class, each with
// its own seed. The win rate and the median time to a knock-out are printed per level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../../versus/scene/versus_world.h"
#include "engine/task.h"
#include "game/battle/computer_chara.h"
#include "game/battle/shot.h"
#include "game/fighter/chara.h"
#include "game/settings/settings.h"
#include "game/shell/scene.h"
#include "game/versus/versus_scene.h"

using versustest::VersusWorld;

namespace {

constexpr int kLevels = 5;
constexpr uint32_t kFrameMs = 17;
constexpr float kFrameSeconds = 0.001f * kFrameMs;
constexpr float kRoundSeconds = 100.0f;
// How near the fighters must be for the combo; a person sees the opponent fill the view.
constexpr float kMeleeRange = 14.0f;
constexpr float kBoostRange = 90.0f;

// The player's weight class (0, 1, 2) against the computer's behaviour group (the ranged
// fighters, the mixed ones, the brawlers): two pairs (player, computer) of roster entries a class.
struct Pairing {
  uint8_t player, computer;
};
constexpr Pairing kPairings[] = {
    {0, 9},  {10, 11},  // light against ranged
    {2, 5},  {6, 7},    // light against mixed
    {0, 12}, {10, 2},   // light against brawlers
    {1, 4},  {8, 13},   // middle against ranged
    {3, 1},  {7, 5},    // middle against mixed
    {11, 8}, {13, 3},   // middle against brawlers
    {4, 6},  {5, 10},   // heavy against ranged
    {9, 7},  {12, 1},   // heavy against mixed
    {12, 2}, {9, 8},    // heavy against brawlers
};
constexpr int kPairings_ = int(sizeof kPairings / sizeof kPairings[0]);

// The keys of the battle controls (see the README).
constexpr SDL_Scancode kUp = SDL_SCANCODE_UP, kShotKey = SDL_SCANCODE_Z, kGuardKey = SDL_SCANCODE_X,
                       kDashKey = SDL_SCANCODE_C, kMeleeKey = SDL_SCANCODE_A, kSpecialKey = SDL_SCANCODE_S,
                       kLockKey = SDL_SCANCODE_D;
constexpr SDL_Scancode kKeys[] = {kUp, kShotKey, kGuardKey, kDashKey, kMeleeKey, kSpecialKey, kLockKey};
constexpr int kKeyCount = int(sizeof kKeys / sizeof kKeys[0]);

// The beginner: what it holds, and when it looks again.
class Beginner {
 public:
  explicit Beginner(uint32_t seed) : rng_(seed) {}

  // One frame: decide on the keys from what the screen shows, push the changes.
  void Step(CChara* me, float now) {
    for (int k = 0; k < kKeyCount; ++k) want_[k] = held_[k];
    // Taps last one frame.
    for (SDL_Scancode key : {kMeleeKey, kShotKey, kLockKey}) Set(key, false);
    if (now >= nextLook_) Look(me, now);
    if (specialButton_ != SDL_SCANCODE_UNKNOWN && now >= specialPress_) {
      Set(specialButton_, true);
      specialButton_ = SDL_SCANCODE_UNKNOWN;
    }
    if (now >= releaseAt_) {
      Set(kGuardKey, false);
      Set(kSpecialKey, false);
    }
    for (int k = 0; k < kKeyCount; ++k)
      if (want_[k] != held_[k]) {
        if (want_[k]) VersusWorld::Press(kKeys[k]);
        else VersusWorld::Release(kKeys[k]);
        held_[k] = want_[k];
      }
  }

  void ReleaseAll() {
    for (int k = 0; k < kKeyCount; ++k)
      if (held_[k]) VersusWorld::Release(kKeys[k]);
    for (bool& h : held_) h = false;
  }

 private:
  void Set(SDL_Scancode key, bool down) {
    for (int k = 0; k < kKeyCount; ++k)
      if (kKeys[k] == key) want_[k] = down;
  }
  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }

  void Look(CChara* me, float now) {
    nextLook_ = now + Uniform(0.2f, 0.4f);
    const CharaStatus& s = me->Status;
    // Guarding or charging a special: let the hold run its course.
    if (now < releaseAt_) return;
    if (!me->Target) {
      Set(kLockKey, true);
      return;
    }
    const float d = (me->Target->Status.Position - s.Position).Length();
    // A shot flying in from afar: guard, and let go of everything else. Face to face a
    // beginner keeps pressing the attack.
    if (d > kMeleeRange && FindIncomingShot(me, 30.0f)) {
      Set(kUp, false);
      Set(kDashKey, false);
      Set(kGuardKey, true);
      releaseAt_ = now + Uniform(0.4f, 0.7f);
      return;
    }
    // A full gauge: the special button held, then the slot's button, held a while (a
    // chargeable move charges meanwhile).
    static const SDL_Scancode kSlotButton[3] = {kMeleeKey, kShotKey, kGuardKey};
    for (int slot = 0; slot < 3; ++slot) {
      if (s.SlotGauge[slot] < 1.0f || me->NormalSlot[slot].MoveId == 0xFF) continue;
      Set(kUp, false);
      Set(kDashKey, false);
      Set(kSpecialKey, true);
      specialButton_ = kSlotButton[slot];
      specialPress_ = now + 2.0f * kFrameSeconds;
      releaseAt_ = now + Uniform(0.6f, 1.2f);
      return;
    }
    if (d <= kMeleeRange) {
      Set(kUp, false);
      Set(kDashKey, false);
      Set(kMeleeKey, true);
      return;
    }
    // Closing in: forward, boosted from afar; a shot now and then.
    Set(kUp, true);
    Set(kDashKey, d > kBoostRange);
    if (now >= nextShot_) {
      Set(kShotKey, true);
      nextShot_ = now + Uniform(1.0f, 2.0f);
    }
  }

  std::mt19937 rng_;
  bool held_[kKeyCount] = {};
  bool want_[kKeyCount] = {};
  float nextLook_ = 0.0f, nextShot_ = 0.0f, releaseAt_ = 0.0f, specialPress_ = 0.0f;
  SDL_Scancode specialButton_ = SDL_SCANCODE_UNKNOWN;
};

// The character's place in the select list; a character the fresh progress has not unlocked
// yet is unlocked here.
int ChoiceOf(uint8_t entry) {
  GameState* gs = GetGameState();
  for (uint8_t k = 0; k < gs->SelectableCharaCount; ++k)
    if (gs->CharaList[k] == entry) return k;
  if (gs->SelectableCharaCount >= sizeof gs->CharaList) return -1;
  gs->CharaList[gs->SelectableCharaCount] = entry;
  return gs->SelectableCharaCount++;
}

struct Round {
  bool won = false;
  bool knockOut = false;
  float seconds = 0.0f;
  float lifeLeft[2] = {};  // share of the player's and the computer's life at the end
};

struct LevelResult {
  int rounds = 0, wins = 0;
  std::vector<float> knockOutTimes;
};
LevelResult g_results[kLevels];

class BeginnerTest : public ::testing::TestWithParam<int> {
 protected:
  static void TearDownTestSuite() {
    if (started_) {
      for (TaskNode* t = g_TaskHead->next; t && t->next; t = t->next) t->state = kTaskRemove;
      VersusWorld::Frame();
      world_.Stop();
    }
  }
  // The game starts for the first level played (the ladder's check plays none).
  void SetUp() override {
    if (GetParam() >= kLevels) return;
    if (!tried_) {
      tried_ = true;
      std::string error;
      started_ = world_.Start(kSceneVersus0, &error);
      if (!started_) ADD_FAILURE() << error;
    }
    ASSERT_TRUE(started_);
  }

  static Round Play(const Pairing& p, int level, uint32_t seed);

  static VersusWorld world_;
  static bool started_, tried_;
};
VersusWorld BeginnerTest::world_;
bool BeginnerTest::started_ = false;
bool BeginnerTest::tried_ = false;

Round BeginnerTest::Play(const Pairing& p, int level, uint32_t seed) {
  Round round;
  if (!VersusWorld::BackToSelect()) {
    ADD_FAILURE() << "the select screen did not come back (state " << int(g_VersusState) << ")";
    return round;
  }
  BattleSetup& setup = g_VersusSetup;
  for (int i = 0; i < kVersusSlots; ++i) setup.Slots[i].Type = kSlotEmpty;
  const uint8_t entries[2] = {p.player, p.computer};
  for (int i = 0; i < 2; ++i) {
    const int choice = ChoiceOf(entries[i]);
    EXPECT_GE(choice, 0);
    setup.Slots[i].Type = i == 0 ? kSlotPlayer1 : kSlotComputer;
    setup.Slots[i].Team = uint8_t(i);
    setup.Slots[i].CharaChoice = uint8_t(choice < 0 ? 0 : choice);
  }
  const GameState* gs = GetGameState();
  for (uint8_t k = 0; k < gs->SelectableStageCount; ++k)
    if (gs->StageList[k] == 0) setup.StageChoice = k;  // the largest sample stage
  setup.TimeRule = 0;  // 100 s
  setup.StockMode = 1;
  setup.Stocks = 1;
  setup.ComputerLevel = uint8_t(level);
  std::srand(seed);
  g_VersusSubState = kRulesStart;
  if (!VersusWorld::FramesUntil([] { return g_VersusState == kVersusBattle; }, 2000)) {
    ADD_FAILURE() << "the battle did not start";
    return round;
  }
  CChara* me = g_VersusCharas[0];
  Beginner beginner(seed);
  float now = 0.0f;
  for (; g_VersusState == kVersusBattle && now < kRoundSeconds + 5.0f; now += kFrameSeconds) {
    beginner.Step(me, now);
    VersusWorld::Frame(kFrameMs);
  }
  beginner.ReleaseAll();
  VersusWorld::Frame(kFrameMs);
  EXPECT_NE(g_VersusState, kVersusBattle) << "the 100 s rule did not end the round";
  round.knockOut = g_VersusTimeLeft > 0.0f;
  round.won = g_VersusWinner == me->GetTeam();
  round.seconds = now;
  for (int i = 0; i < 2; ++i)
    round.lifeLeft[i] = g_VersusCharas[i]->Status.Life / float(g_VersusCharas[i]->MaxLife);
  return round;
}

// Where a level's rounds were played in another process (the suite runs the levels side by
// side), its result is left in this folder for the check of the whole ladder.
std::string ResultFile(int level) {
  const char* dir = std::getenv("VORN_BEGINNER_RESULTS");
  return dir && *dir ? std::string(dir) + "/level-" + std::to_string(level) + ".txt" : std::string();
}

// A level's share of rounds won: played here, or read from the folder; -1 when neither.
float WinRate(int level) {
  const LevelResult& r = g_results[level];
  if (r.rounds > 0) return float(r.wins) / float(r.rounds);
  const std::string file = ResultFile(level);
  if (file.empty()) return -1.0f;
  std::ifstream in(file);
  int wins = 0, rounds = 0;
  if (!(in >> wins >> rounds) || rounds <= 0) return -1.0f;
  return float(wins) / float(rounds);
}

TEST_P(BeginnerTest, WinsAsTheLevelAllows) {
  const int level = GetParam();
  if (level == kLevels) {
    // The ladder: every level below the one before it, from a beginner's win at level 0 to
    // the computer's at level 4.
    float rates[kLevels];
    for (int l = 0; l < kLevels; ++l) {
      rates[l] = WinRate(l);
      ASSERT_GE(rates[l], 0.0f) << "level " << l << " was not played";
    }
    for (int l = 1; l < kLevels; ++l)
      EXPECT_LE(rates[l], rates[l - 1]) << "the beginner does better at level " << l << " than at " << l - 1;
    return;
  }
  const std::string file = ResultFile(level);
  if (!file.empty()) std::remove(file.c_str());
  LevelResult& r = g_results[level];
  for (int i = 0; i < kPairings_; ++i) {
    const Round round = Play(kPairings[i], level, uint32_t(1000 * level + 17 * i + 5));
    ++r.rounds;
    r.wins += round.won;
    if (round.knockOut) r.knockOutTimes.push_back(round.seconds);
    std::printf("level %d, player %u against %u: %s after %.1f s%s, life left %.0f %% against %.0f %%\n", level,
                kPairings[i].player, kPairings[i].computer, round.won ? "won" : "lost", double(round.seconds),
                round.knockOut ? " (knock-out)" : "", 100.0 * round.lifeLeft[0], 100.0 * round.lifeLeft[1]);
  }
  std::vector<float> t = r.knockOutTimes;
  std::sort(t.begin(), t.end());
  const float median = t.empty() ? 0.0f : t[t.size() / 2];
  const float rate = float(r.wins) / float(r.rounds);
  std::printf("level %d: won %d of %d rounds (%.0f %%), median time to a knock-out %.1f s\n", level, r.wins, r.rounds,
              100.0 * rate, double(median));
  std::fflush(stdout);
  if (level == 0) {
    EXPECT_GE(rate, 0.6f) << "a beginner must win most rounds at level 0";
  }
  if (level == kLevels - 1) {
    EXPECT_LE(rate, 0.3f) << "the strongest level must win most rounds";
  }
  if (!file.empty()) {
    std::ofstream out(file);
    out << r.wins << " " << r.rounds << "\n";
  }
}

// Levels 0-4, then the check of the whole ladder.
INSTANTIATE_TEST_SUITE_P(Levels, BeginnerTest, ::testing::Range(0, kLevels + 1));

}  // namespace
