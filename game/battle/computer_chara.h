// The computer-controlled fighter: a CChara with a block of decision data behind it. The battle
// set-ups create it, give it a level and the battle handicaps, pick a behaviour profile for its
// character, and call ControlByAi every battle frame where a human fighter gets its pad control.
//
// What a caller must know:
// - Set-up order: the constructor, the usual fighter set-up (ResetForBattle, SetBattleHandicap,
//   CreateAnimInstances, placement), SetLevelAndHandicap, ChooseProfile. SetLevelAndHandicap may
//   be called again mid-battle (the practice menu changes the level).
// - The opponents list passed to ChooseTarget and ControlByAi is the caller's: the fighters of
//   the other teams that are in the battle. It is only read.
// - The fighter takes its decisions from GameRandom, one draw at a time in a fixed order, so a
//   test that scripts the sequence reaches every branch.
// - Story and mission data replace the decisions by fixed behaviours through the behaviour bits
//   of DisabledActions (kAiOneTouch and up).
// - The scenes may delete a computer fighter through a CChara pointer (the base destructor is
//   virtual); the block holds nothing to free.
// - Main thread only (the network host runs it under the game-state lock like any fighter).
#pragma once

#include <cstdint>

#include "engine/math.h"
#include "game/fighter/chara.h"

class CShot;
class CStage;

// ---- tables ----------------------------------------------------------------------------------

constexpr uint32_t kAiLevelCount = 6;  // 0 weakest .. 4 strongest, 5 passive (only stands)
constexpr uint32_t kAiPassiveLevel = 5;

// One row per level.
struct AiLevelRow {
  float RegenBonus;       // added to MagicRegenRate
  float FreeInterval;     // seconds between decisions while free
  float BusyInterval;     // seconds between decisions while an action runs
  uint8_t SpecialChance;  // percent: a roll below it passes
  uint8_t CounterChance;  // percent: a roll at or below it passes
  float RecoveryRate;     // extra StateTimer decrease in hit reaction 12, seconds per second
};
extern const AiLevelRow g_AiLevelTable[kAiLevelCount];

constexpr uint32_t kAiProfileCount = 5;
// One behaviour profile; all its fields are set together (DistanceWeight is 1 in every one).
struct AiProfile {
  uint8_t ApproachMode;
  uint8_t ProfileVariant;
  float PreferredDistance;
  float ShotWatchRadius;
  float BoostReserve;
  float MagicReserve;
  float LifeWeight;
};
// P1 close brawling, P2 close varied, P3 middle range, P4 and P5 long range.
extern const AiProfile g_AiProfileTable[kAiProfileCount];
// The profile (0..4 for P1..P5) a roster number and a roll r (0..99) give; -1 for a roster
// number above 13 (the fighter keeps the zeroed block).
int AiProfileFor(uint8_t portraitIndex, int roll);

// Behaviour bits of DisabledActions that replace the decision trees (story and mission data).
enum : uint32_t {
  kAiOneTouch = 0x100000,   // dies at its first damage, crediting the target
  kAiCycle = 0x200000,      // scripted 12-step rise and fall around the anchor point
  kAiFragile = 0x400000,    // a knock-down kills; alone it keeps the trees
  kAiRusher = 0x800000,     // special attacks up close, else boost dashes in
  kAiUseSlot0 = 0x2000000,  // normal move slot 0 whenever its gauge is full (1, 2: << 1, << 2)
  kAiUseSlot1 = 0x4000000,
  kAiUseSlot2 = 0x8000000,
  kAiAwakener = 0x10000000, // awakens, then waits for the super move
};

// Commands: what the fighter does on its free frames between decisions.
enum : uint32_t {
  kAiStrafeLeft = 0,
  kAiStrafeRight = 1,
  kAiWalkForward = 2,
  kAiWalkBack = 3,
  kAiRise = 4,
  kAiDescend = 5,
  kAiKeepDistance = 6,
  kAiDashLeft = 7,
  kAiDashRight = 8,
  kAiDashForward = 9,
  kAiDashBack = 10,
  kAiEvade = 11,
  kAiWander = 12,
  kAiStrafeShootLeft = 13,
  kAiStrafeShootRight = 14,
  kAiChargeMagic = 15,
  kAiWindUp0 = 16,  // special attack with wind-up, pose Motion[61]
  kAiWindUp1 = 17,  // pose Motion[63]
  kAiWindUp2 = 18,  // pose Motion[62]
  kAiGuard = 19,
  kAiChargeSpecial = 20,
  kAiWaitSuper = 21,
  kAiStand = 22,
  kAiCommandCount = 23,
};

// The opening test of the computer player, for any fighter: there is a target and it is busy
// with another fighter, or its state leaves it open.
bool AiHasOpening(const CChara* chara);

// ---- the fighter -----------------------------------------------------------------------------

class CComputerChara : public CChara {
 public:
  // The CChara constructor, then the whole decision block zeroed.
  CComputerChara();

  // ---- set-up and targeting (ai_setup.cpp) ----
  // The handicap values go unchanged to SetBattleHandicap. The level is clamped to 0..5 (story
  // and mission files give it unchecked). Without noLimit the regeneration rate becomes the
  // level's bonus plus the handicap's value.
  void SetLevelAndHandicap(uint32_t level, uint8_t noLimit, uint8_t damageTakenLevel,
                           uint8_t magicRegenLevel, uint8_t awakeningGainLevel);
  // One roll; the profile by the definition's PortraitIndex.
  void ChooseProfile();
  // Sets Target from the opponents and restarts the retarget timer (2 s).
  void ChooseTarget(CChara** opponents, uint8_t count, CStage* stage);

  // ---- per frame (ai_control.cpp) ----
  // The whole per-frame step of a computer fighter; nothing with an empty list.
  void ControlByAi(CChara** opponents, uint8_t count, CStage* stage);
  // The decision while free.
  void ChooseCommand(CStage* stage);
  // The decision while an action runs, then the action-state machine.
  void ReactWhileBusy(CStage* stage, CChara** opponents, uint8_t count);
  // Per-frame help during some special moves.
  void SteerDuringMove(CChara** opponents, uint8_t count, CStage* stage);
  // One free frame of the current command.
  void RunCommand(CStage* stage);
  // The behaviour of the first behaviour bit set (ChooseCommand step 4).
  void RunBehaviourBits(CStage* stage);
  // The answer to an incoming shot (the far trees).
  void EvadeShot(CStage* stage, CShot* shot);
  // The free frames of the commands with more than one step.
  void RunWander();
  void RunWindUp();
  void RunChargeSpecial();

  // ---- commands and helpers (ai_commands.cpp) ----
  void StartSpecialAttack();
  void SideStep();
  bool TrySpecialMove(uint8_t variant, float distance, int hold);
  bool TrySpecialOfClass2();
  bool TrySpecialOfClass3();
  bool TryAwaken();
  void ShootOrRecharge(const CVector3* direction, float distance, int high, CStage* stage);
  void ApproachOrShoot(const CVector3* direction, float distance, int hold, CStage* stage);
  void ChooseStrafe(const CVector3* direction, float distance, CStage* stage);
  bool KeepPreferredDistance(CStage* stage);
  void MoveWhileCharging();
  // Predicates.
  bool HasOpening() const;
  bool IsBehindTarget() const;
  bool IsTargetMoveHarmless() const;
  float SideOfPoint(const CVector3* point) const;

  // ---- decision trees (ai_trees.cpp), by (target near, ApproachMode, ProfileVariant) ----
  void DecideNearRushA(CStage* stage);
  void DecideNearRushB(CStage* stage);
  void DecideNearKeepA(CStage* stage);
  void DecideNearKeepB(CStage* stage);
  void DecideFarRushA(CStage* stage);
  void DecideFarRushB(CStage* stage);
  void DecideFarKeepA(CStage* stage);
  void DecideFarKeepB(CStage* stage);
  // Picks and runs one of the eight.
  void RunDecisionTree(CStage* stage);

  const AiLevelRow& Level() const { return g_AiLevelTable[AiLevel < kAiLevelCount ? AiLevel : 0]; }

  // ---- the decision block, in order after the base ----
  uint32_t AiLevel;
  uint8_t ApproachMode;     // 0 closes in on near targets; 1 keeps a distance
  uint8_t Reserved0;
  uint8_t ProfileVariant;   // selects the second set of trees
  float PreferredDistance;
  float ShotWatchRadius;    // incoming shots within this (plus their radius) are answered
  float BoostReserve;       // MP wanted for boosted moves and boost dashes
  float MagicReserve;       // MP below which the fighter charges magic instead
  uint8_t Reserved1;
  float DistanceWeight;
  float LifeWeight;
  float DecisionTimer;      // seconds
  float RetargetTimer;      // seconds
  uint32_t CommandTimer;    // milliseconds in a timed command, or the cycle's step counter
  uint32_t Command;         // 0..22
  CVector3 EvadeDirection;  // unit vector from an incoming shot to the fighter
  CVector3 WanderDirection; // direction and vertical rate of the wander command
};
