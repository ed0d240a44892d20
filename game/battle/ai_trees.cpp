// The eight decision trees of a free computer fighter. Each reads the situation once (distance,
// the target's state, one roll r drawn when it starts) and either starts an action at once or
// sets the command the following frames carry out. Further rolls are drawn only where a branch
// names them, so a scripted sequence walks one path.
#include "game/battle/computer_chara.h"
#include "game/battle/shot.h"
#include "game/fighter/chara_util.h"

namespace {

// What every tree reads once at its start.
struct Situation {
  CVector3 dir;  // target position - own position
  float d;
  int r;
  // AiLevel after clamping, so 0..5.
  uint32_t L;
  uint8_t T;     // the target's action state
  uint8_t K;     // the target's reaction kind
  uint8_t C;     // own combo count
  // Read once here; later branches never ask again within the same decision.
  bool open;
  bool behind;
  // counter uses the same roll as r, so a fighter that counters has also drawn a low r.
  bool counter;
};

// The target must be non-null, and every caller checks this first. Exactly one roll is drawn per
// call.
Situation Read(CComputerChara* c) {
  Situation s;
  CChara* t = c->Target;
  s.dir = t->Status.Position - c->Status.Position;
  s.d = s.dir.Length();
  s.r = GameRandom() % 100;
  s.L = c->AiLevel;
  s.T = t->Status.ActionState;
  s.K = t->Status.ReactionKind;
  s.C = c->Status.ComboCount;
  s.open = c->HasOpening();
  s.behind = c->IsBehindTarget();
  s.counter = s.r <= c->Level().CounterChance;
  return s;
}

// Both bounds are inclusive.
bool In(uint8_t v, uint8_t lo, uint8_t hi) { return v >= lo && v <= hi; }
// Action states 11 and 12 are the hit-reaction states in which the trees consult K.
bool Reacting(uint8_t T) { return T == 11 || T == 12; }

// The vocabulary of the trees, bound to one fighter, its stage and its situation.
struct Tree {
  CComputerChara* c;
  CStage* stage;
  Situation s;

  void Attack0() { c->StartAttack(0, 0); }
  void SpAtk() { c->StartSpecialAttack(); }
  void Step(float a) { c->StartStep(a); }
  // A queued attack only means something behind an action that started.
  void Banish(float a, bool queue = false) {
    // NextAction is queued only when the banish move actually started and queue was asked for.
    if (c->StartBanishMove(a) && queue) c->Status.NextAction = 6;
  }
  void Dash() { c->StartBoostDash(nullptr, -1.0f); }
  bool Sp(uint8_t k, int h) { return c->TrySpecialMove(k, s.d, h); }
  void Shoot(int h) { c->ShootOrRecharge(&s.dir, s.d, h, stage); }
  void App(int h) { c->ApproachOrShoot(&s.dir, s.d, h, stage); }
  // Tries special move 0 and falls back to approaching with h = 0.
  void SC(int h) {
    if (!Sp(0, h)) App(0);
  }
  // If keeping distance fails, the fighter keeps distance by command. Otherwise magic at or below
  // BoostReserve charges, and else it strafes.
  void Keep() {
    if (!c->KeepPreferredDistance(stage)) c->Command = kAiKeepDistance;
    else if (c->BoostReserve >= c->Status.Magic) c->Command = kAiChargeMagic;
    else c->ChooseStrafe(&s.dir, s.d, stage);
  }
  void Guard() {
    float side = c->SideOfPoint(&c->Target->Status.Position);
    // Command is set before StartGuard. The trees test Command == kAiGuard on later passes to see
    // that a guard was begun and then wait for the combo to end.
    c->Command = kAiGuard;
    c->StartGuard(nullptr, c->Animation == c->Motion[7] ? 1 : 0, side);
  }
  void AwakenOrApp() {
    if (!c->TryAwaken()) App(0);
  }
  // True once the target's attack counter reaches its combo length, using the awakened length
  // while it is awakened.
  bool ComboDone() const {
    const CChara* t = c->Target;
    return t->Status.Attack >= (t->Status.Awakened ? t->ComboLengthAwakened : t->ComboLength);
  }
  bool TargetAnimationDone() { return c->Target->IsAnimationFinished(); }
  // Needs magic at least reserve and at least the dash cost, and the fighter must not be in weight
  // class 4.
  bool CheapDash(float reserve) const {
    const float mp = c->Status.Magic;
    return mp >= reserve && float(c->GetBoostDashCost()) <= mp && c->WeightClass != 4;
  }
  bool DashAllowed() const { return c->Status.Magic >= c->BoostReserve && c->WeightClass != 4; }
  void Command(uint32_t command) { c->Command = command; }
  bool Dashing() const { return c->Command == kAiDashLeft || c->Command == kAiDashRight; }
  // A target in a special move: sidestep a harmless one, back off from a dangerous one nearby.
  void Harmless13(uint32_t pick) {
    if (c->IsTargetMoveHarmless()) {
      if (!Dashing()) Command(pick);
    } else if (s.d <= 800.0f) {
      Command(kAiDashBack);
      c->RetargetTimer = 6.0f;
    } else {
      c->RetargetTimer = 0.0f;
    }
  }
  void Sidedash() {
    // Rolls 0..50 go left (51 of 100 values) and 51..99 go right. Nothing changes while a side
    // dash is running.
    if (!Dashing()) Command(GameRandom() % 100 <= 50 ? kAiDashLeft : kAiDashRight);
  }
  // Tried in order: awaken, then rise if the stage move test passes, then a volley when within the
  // shot type's range, then special move 1, and finally keep distance.
  void LongShot() {
    if (c->TryAwaken()) return;
    if (c->TestStageMove(&s.dir, stage)) Command(kAiRise);
    else if (s.d <= GetShotRange(c->ShotTypeId)) c->StartShotVolley(0);
    else if (!Sp(1, 1)) Command(kAiKeepDistance);
  }
};

// The differences between the two close-in brawling trees.
struct RushRolls {
  int openBehindSc;   // open, behind: r above this -> SC(0)
  uint8_t comboLimit; // own combo count below this keeps countering
  int guard2;         // level 2 guards with r at or below this
  int guard3;         // level 3 guards with r at or below this
  // Selects the B tree's own thresholds in the non-open branches.
  bool variantB;
};
constexpr RushRolls kRushA = {50, 12, 50, 25, false};
constexpr RushRolls kRushB = {70, 10, 35, 15, true};

// Priority order: open first, then the target in state 6, then a target in a hit reaction, then
// being behind it, and last the plain roll.
void NearRush(CComputerChara* c, CStage* stage, const RushRolls& v) {
  Tree t{c, stage, Read(c)};
  const Situation& s = t.s;
  const int r = s.r;
  // Only levels 2 and 3 guard here; levels 4 and 5 never do.
  auto guards = [&] { return (s.L == 2 && r <= v.guard2) || (s.L == 3 && r <= v.guard3); };
  auto counterRule = [&] {
    if (guards()) t.Command(kAiGuard);
    else if (r > 60) t.Step(0.0f);
    else t.Banish(180.0f, true);
  };
  auto kick5 = [&] {
    if (guards()) t.Command(kAiGuard);
    else if (r > 60) t.Step(0.0f);
    else t.Banish(0.0f, true);
  };
  auto reactionOutside57 = [&] {
    // Reactions 0..4 fall through every test and do nothing.
    if (In(s.K, 10, 11)) t.SC(1);
    else if (In(s.K, 8, 9)) t.Shoot(0);
    else if (s.K > 11) t.Attack0();
  };

  if (s.open) {
    if (s.T == 6) {
      if (!t.Sp(0, 1)) t.Attack0();
    } else if (!Reacting(s.T)) {
      if (s.behind) {
        if (r > v.openBehindSc) t.SC(0);
        else t.Attack0();
      } else if (r <= 10) {
        t.SpAtk();
      } else if (r <= 60) {
        t.Attack0();
      } else if (s.L < 2 || r > 90) {
        c->SideStep();
      } else {
        t.Banish(0.0f);
      }
    } else if (!In(s.K, 5, 7)) {
      reactionOutside57();
    } else if (s.C < v.comboLimit && s.L >= 2 && s.K == 6) {
      counterRule();
    } else if (s.C < v.comboLimit && s.L >= 2 && s.K == 5) {
      kick5();
    } else {
      t.SC(1);
    }
    return;
  }

  if (s.T == 6) {
    if (s.behind) {
      if (!t.Sp(0, 1)) t.Attack0();
      return;
    }
    if (!s.counter) {
      // A second roll is drawn only on this path. With variantB, r2 = 65 passes neither 20 nor 60,
      // and at level 2 it is not above 85, so it banishes.
      const int r2 = GameRandom() % 100;
      const int spAtk = v.variantB ? 20 : 30;
      const int sp = v.variantB ? 60 : 70;
      if (r2 <= spAtk) t.SpAtk();
      else if (r2 <= sp) {
        if (!t.Sp(0, 1)) t.Attack0();
      } else if (!v.variantB || s.L < 2 || r2 > 85) {
        c->SideStep();
      } else {
        t.Banish(0.0f);
      }
      return;
    }
    if (c->TrySpecialOfClass3()) return;
    // The first pass starts the guard. Later passes, while Command is still kAiGuard, wait for the
    // target's combo and animation to finish.
    if (c->Command != kAiGuard) {
      t.Guard();
      return;
    }
    if (!t.ComboDone() || !t.TargetAnimationDone()) return;
    const int r3 = GameRandom() % 100;
    // This is not an else, so after a special attack a low r3 at level 2 or higher also tries to
    // banish.
    if (r3 <= 35) t.SpAtk();
    if (s.L >= 2 && r3 <= 55) t.Banish(0.0f);
    else if (r3 <= 80) {
      if (!t.Sp(0, 1)) t.Attack0();
    } else {
      c->SideStep();
    }
    return;
  }

  if (Reacting(s.T)) {
    if (In(s.K, 5, 7)) {
      // This is the same as s.C >= comboLimit.
      if (s.C > v.comboLimit - 1) t.SC(1);
      else if (s.L >= 2 && s.K == 6) counterRule();
      else if (s.L >= 2 && s.K == 5) kick5();
      else t.SC(1);
    } else {
      reactionOutside57();
    }
    return;
  }

  if (s.behind) {
    if (!v.variantB) {
      if (r <= 50) t.Attack0();
      else t.SC(0);
    } else {
      if (r > 60) t.SC(0);
      else t.Attack0();
    }
    return;
  }
  if (r <= 40) {
    // Below level 2 a low roll attacks specially instead of banishing.
    if (s.L < 2) t.SpAtk();
    else t.Banish(0.0f);
  } else if (r <= 70) {
    t.Attack0();
  } else if (!v.variantB) {
    if (r > 90) t.SpAtk();
    else if (!t.Sp(0, 0)) t.Sp(1, 0);
  } else {
    if (r <= 90) t.SC(0);
    else t.SpAtk();
  }
}

// The reaction rule of the distance-keeping trees against a target in a hit reaction.
void KeepReaction(Tree& t) {
  const uint8_t K = t.s.K;
  if (In(K, 5, 7) || K > 11) {
    if (!t.Sp(0, 0)) t.App(0);
  } else if (In(K, 8, 9)) {
    t.Shoot(0);
  } else if (In(K, 10, 11)) {
    if (!t.Sp(0, 1)) t.App(1);
  }
}

void SpOrAttack(Tree& t) {
  // Tries special move 0, then 1, then falls back to a plain attack.
  if (!t.Sp(0, 0) && !t.Sp(1, 0)) t.Attack0();
}

// The far trees answer an incoming shot and do nothing else.
bool AnswerIncomingShot(CComputerChara* c, CStage* stage) {
  // This runs before Read, so evading draws no roll for the tree.
  CShot* shot = FindIncomingShot(c, c->ShotWatchRadius);
  if (!shot) return false;
  c->EvadeShot(stage, shot);
  return true;
}

// The far trees' answer to a target in a hit reaction: ranges of K to three answers.
template <typename A, typename B, typename D>
void FarReaction(uint8_t K, A fallback57, B tenEleven, D eightNine) {
  if (In(K, 5, 7) || K > 11) fallback57();
  else if (In(K, 10, 11)) tenEleven();
  else if (In(K, 8, 9)) eightNine();
}

}  // namespace

void CComputerChara::RunDecisionTree(CStage* stage) {
  if (!Target) return;
  const bool near = IsTargetNear();
  // Distance, ApproachMode and ProfileVariant form bits 4, 2 and 1. For example, far with profile
  // P3 (mode 1, variant 0) gives 4 + 2 = 6, which is DecideFarKeepA.
  const int k = (near ? 0 : 4) + (ApproachMode ? 2 : 0) + (ProfileVariant ? 1 : 0);
  switch (k) {
    case 0: DecideNearRushA(stage); break;
    case 1: DecideNearRushB(stage); break;
    case 2: DecideNearKeepA(stage); break;
    case 3: DecideNearKeepB(stage); break;
    case 4: DecideFarRushA(stage); break;
    case 5: DecideFarRushB(stage); break;
    case 6: DecideFarKeepA(stage); break;
    default: DecideFarKeepB(stage); break;
  }
}

void CComputerChara::DecideNearRushA(CStage* stage) {
  if (Target) NearRush(this, stage, kRushA);
}

void CComputerChara::DecideNearRushB(CStage* stage) {
  if (Target) NearRush(this, stage, kRushB);
}

void CComputerChara::DecideNearKeepA(CStage* stage) {
  if (!Target) return;
  Tree t{this, stage, Read(this)};
  const Situation& s = t.s;
  const int r = s.r;
  if (s.open) {
    if (s.T == 6) t.Attack0();
    else if (Reacting(s.T)) KeepReaction(t);
    else if (!s.behind) {
      if (r <= 30) t.Step(180.0f);
      else if (r <= 50) t.Shoot(0);
      else if (r < 76) t.SpAtk();
      else t.Attack0();
    } else {
      if (r > 70) t.Step(180.0f);
      else SpOrAttack(t);
    }
    return;
  }
  if (Reacting(s.T)) {
    KeepReaction(t);
    return;
  }
  if (s.T != 6) {
    if (s.behind) {
      if (r > 50) t.SpAtk();
      else t.Attack0();
    } else if (r <= 20) {
      t.SpAtk();
    } else if (r <= 60) {
      t.Attack0();
    } else if (s.L >= 2 && r < 96) {
      t.Banish(0.0f);
    } else {
      SideStep();
    }
    return;
  }
  if (s.behind) {
    t.Attack0();
    return;
  }
  // Without a counter roll the fighter skips guarding and goes straight to the second roll.
  if (s.counter) {
    if (Command != kAiGuard) {
      t.Guard();
      return;
    }
    if (!t.ComboDone() || !t.TargetAnimationDone()) return;
  }
  const int r2 = GameRandom() % 100;
  // This is not an else: a special attack can be followed by a banish at level 2 or higher.
  if (r2 <= 35) t.SpAtk();
  if (s.L >= 2 && r2 <= 55) t.Banish(0.0f);
  else if (r2 > 80) SideStep();
  else if (!t.Sp(0, 1)) t.Attack0();
}

void CComputerChara::DecideNearKeepB(CStage* stage) {
  if (!Target) return;
  Tree t{this, stage, Read(this)};
  const Situation& s = t.s;
  const int r = s.r;
  if (s.open) {
    if (s.T == 6) t.Attack0();
    else if (Reacting(s.T)) KeepReaction(t);
    else if (s.behind) {
      if (r > 50) t.Step(180.0f);
      else SpOrAttack(t);
    } else {
      if (r <= 50) t.Step(180.0f);
      else if (r < 86) t.SpAtk();
      else t.Attack0();
    }
    return;
  }
  if (s.T == 6) {
    if (s.behind) {
      t.Attack0();
    } else if (!s.counter) {
      const int r2 = GameRandom() % 100;
      if (r2 <= 30) t.SpAtk();
      else if (r2 <= 70) {
        if (!t.Sp(0, 1)) t.Attack0();
      } else {
        SideStep();
      }
    } else if (Command == kAiGuard) {
      if (!t.ComboDone() || !t.TargetAnimationDone()) return;
      const int r3 = GameRandom() % 100;
      if (r3 <= 35) t.SpAtk();
      // The conditions are inverted compared with NearRush, but they reach the same three
      // outcomes.
      if (s.L < 2 || r3 > 55) {
        if (r3 <= 80) {
          if (!t.Sp(0, 1)) t.Attack0();
        } else {
          SideStep();
        }
      } else {
        t.Banish(0.0f);
      }
    } else {
      t.Guard();
    }
    return;
  }
  if (Reacting(s.T)) {
    KeepReaction(t);
    return;
  }
  if (s.behind) {
    if (r > 50) t.SpAtk();
    else t.Attack0();
  } else if (r < 26) {
    t.SpAtk();
  } else if (r < 66) {
    t.Attack0();
  } else if (s.L < 2 || r > 90) {
    SideStep();
  } else {
    t.Banish(0.0f);
  }
}

void CComputerChara::DecideFarRushA(CStage* stage) {
  if (!Target || AnswerIncomingShot(this, stage)) return;
  Tree t{this, stage, Read(this)};
  const Situation& s = t.s;
  const int r = s.r;
  // Only levels 3 and above may boost dash here.
  const bool strong = s.L >= 3;
  auto fallback = [&] { t.App(0); };
  auto dash9 = [&] { t.Command(kAiDashForward); };
  if (s.open) {
    if (s.T == 1 || s.T == 6 || s.T == 13) {
      // For example, r = 20 at level 3 with enough magic dashes. The same roll at level 2 gives
      // the forward-dash command.
      if (r > 90) t.AwakenOrApp();
      else if (r >= 51) t.App(0);
      else if (r <= 30 && strong && t.CheapDash(MagicReserve)) t.Dash();
      else dash9();
    } else if (Reacting(s.T)) {
      FarReaction(s.K, fallback, dash9, dash9);
    } else if (s.T == 20 || s.T == 21) {
      if (r > 90) t.AwakenOrApp();
      else if (r >= 61) fallback();
      else if (r <= 30 && strong && t.CheapDash(MagicReserve)) t.Dash();
      else dash9();
    } else {
      // Low magic charges before any roll is used.
      if (Status.Magic < MagicReserve) t.Command(kAiChargeMagic);
      else if (r > 70) t.AwakenOrApp();
      else if (r <= 30 && strong && t.CheapDash(BoostReserve)) t.Dash();
      else dash9();
    }
    return;
  }
  switch (s.T) {
    case 1:
      if (!strong) {
        if (r > 80) t.App(0);
        else t.Command(r <= 40 ? kAiDashLeft : kAiDashRight);
      } else if (r > 90) {
        t.AwakenOrApp();
      } else if (r >= 51) {
        t.App(0);
      } else if (t.DashAllowed()) {
        t.Dash();
      } else {
        fallback();
      }
      return;
    case 6:
      if (r <= 60) {
        if (strong && r <= 30 && t.CheapDash(MagicReserve)) t.Dash();
        else dash9();
      } else {
        t.App(0);
      }
      return;
    case 11:
    case 12:
      // An 8..9 reaction is answered with a shot here, unlike the open case.
      FarReaction(s.K, fallback, dash9, [&] { t.Shoot(0); });
      return;
    case 13:
      // The roll decides the side to dash to only when the target's move is harmless.
      t.Harmless13(r <= 50 ? kAiDashLeft : kAiDashRight);
      return;
    case 20:
    case 21:
      if (r > 60) fallback();
      else t.Shoot(1);
      return;
    default:
      if (s.behind) {
        if (r > 75) {
          if (!TryAwaken()) fallback();
        } else if (strong && r <= 30 && t.CheapDash(MagicReserve)) {
          t.Dash();
        } else {
          dash9();
        }
      } else if (r > 75) {
        t.AwakenOrApp();
      } else {
        dash9();
      }
      return;
  }
}

void CComputerChara::DecideFarRushB(CStage* stage) {
  if (!Target || AnswerIncomingShot(this, stage)) return;
  Tree t{this, stage, Read(this)};
  const Situation& s = t.s;
  const int r = s.r;
  const bool strong = s.L >= 3;
  // Unlike tree A, the fallback here is the forward-dash command; approaching is a separate
  // action.
  auto fallback = [&] { t.Command(kAiDashForward); };
  auto app = [&] { t.App(0); };
  if (s.open) {
    if (s.T == 1 || s.T == 6 || s.T == 13) {
      if (r > 90) t.AwakenOrApp();
      else if (r >= 36) t.App(0);
      else if (r <= 25 && strong && t.CheapDash(MagicReserve)) t.Dash();
      else fallback();
    } else if (Reacting(s.T)) {
      FarReaction(s.K, app, fallback, fallback);
    } else if (s.T == 20 || s.T == 21) {
      if (r > 90) t.AwakenOrApp();
      else if (r >= 61) t.App(0);
      else if (r <= 30 && strong && t.CheapDash(MagicReserve)) t.Dash();
      else fallback();
    } else {
      if (Status.Magic < MagicReserve) t.Command(kAiChargeMagic);
      else if (r > 80) t.AwakenOrApp();
      else if (r >= 51) t.App(0);
      else if (r <= 30 && strong && t.CheapDash(BoostReserve)) t.Dash();
      else fallback();
    }
    return;
  }
  switch (s.T) {
    case 1:
      if (!strong) {
        // Without level 3, rolls 81..99 approach instead of dashing.
        if (r <= 40) t.Command(kAiDashLeft);
        else if (r <= 80) t.Command(kAiDashRight);
        else t.App(0);
      } else if (r > 90) {
        t.AwakenOrApp();
      } else if (r >= 51) {
        t.App(0);
      } else if (t.DashAllowed()) {
        t.Dash();
      } else {
        t.App(0);
      }
      return;
    case 6:
      if (r > 50) t.App(0);
      else if (strong && r <= 30 && t.CheapDash(MagicReserve)) t.Dash();
      else fallback();
      return;
    case 11:
    case 12:
      FarReaction(s.K, app, fallback, [&] { t.Shoot(0); });
      return;
    case 13:
      t.Harmless13(r > 50 ? kAiDashRight : kAiDashLeft);
      return;
    case 20:
    case 21:
      if (r > 40) t.App(0);
      else t.Shoot(1);
      return;
    default:
      if (s.behind) {
        // Behind the target, the dash window widens to r <= 50.
        if (r > 85) t.AwakenOrApp();
        else if (strong && r <= 50 && t.CheapDash(MagicReserve)) t.Dash();
        else fallback();
      } else if (r > 65) {
        t.AwakenOrApp();
      } else if (strong && r <= 15 && t.CheapDash(MagicReserve)) {
        t.Dash();
      } else {
        fallback();
      }
      return;
  }
}

void CComputerChara::DecideFarKeepA(CStage* stage) {
  if (!Target || AnswerIncomingShot(this, stage)) return;
  Tree t{this, stage, Read(this)};
  const Situation& s = t.s;
  // Not const, because case 1 may draw again and overwrite it.
  int r = s.r;
  const bool strong = s.L >= 3;
  auto app0 = [&] { t.App(0); };
  auto app1 = [&] { t.App(1); };
  auto shoot0 = [&] { t.Shoot(0); };
  if (s.open) {
    if (s.T == 1 || s.T == 6 || s.T == 13) {
      if (r <= 20) t.Shoot(0);
      else if (r <= 40) t.Shoot(1);
      else if (r <= 90) t.App(0);
      else t.AwakenOrApp();
    } else if (Reacting(s.T)) {
      FarReaction(s.K, app0, app1, shoot0);
    } else if (s.T == 20 || s.T == 21) {
      if (r < 46) t.Shoot(0);
      else if (r <= 70) t.Shoot(1);
      else if (r > 90) t.AwakenOrApp();
      else t.App(0);
    } else {
      if (r <= 35) t.Keep();
      else if (r <= 50) t.Shoot(1);
      else if (strong && r <= 65 && t.CheapDash(BoostReserve)) t.Dash();
      else if (r <= 80) t.App(0);
      else t.AwakenOrApp();
    }
    return;
  }
  switch (s.T) {
    case 1:
      if (strong) {
        if (r <= 50) {
          if (t.DashAllowed()) t.Dash();
          else t.App(0);
        } else if (r <= 70) {
          t.Sidedash();
        } else if (r <= 90) {
          t.App(0);
        } else {
          t.AwakenOrApp();
        }
        return;
      }
      // The new roll replaces r for the choice below. For example, first 30 then 88 commands a
      // right dash and then approaches.
      if (r <= 50 && !t.Dashing()) {
        r = GameRandom() % 100;
        t.Command(r <= 50 ? kAiDashLeft : kAiDashRight);
      }
      if (r > 85) t.App(0);
      else if (r > 70) t.Shoot(1);
      else t.Shoot(0);
      return;
    case 6:
      if (r <= 80) {
        if (Status.Magic >= MagicReserve) {
          // A passing stage move test commands rising instead of approaching.
          if (TestStageMove(&s.dir, stage)) t.Command(kAiRise);
          else t.App(0);
        } else {
          t.Command(kAiChargeMagic);
        }
      } else {
        t.Shoot(0);
      }
      return;
    case 11:
    case 12:
      FarReaction(s.K, app0, app1, shoot0);
      return;
    case 13:
      t.Harmless13(r > 50 ? kAiDashRight : kAiDashLeft);
      return;
    case 20:
    case 21:
      if (r <= 40) t.Shoot(1);
      else if (r <= 80) t.App(0);
      else t.Sidedash();
      return;
    default:
      if (s.behind) {
        if (r <= 15) t.Shoot(1);
        else if (r <= 40) t.App(0);
        else if (strong && r <= 60 && t.CheapDash(BoostReserve)) t.Dash();
        else if (r > 90) t.AwakenOrApp();
        else t.Keep();
      } else if (r <= 50) {
        t.Keep();
      } else if (r <= 70) {
        t.Sidedash();
      } else if (r <= 80) {
        t.App(0);
      } else if (r <= 90) {
        t.Shoot(1);
      } else {
        t.LongShot();
      }
      return;
  }
}

void CComputerChara::DecideFarKeepB(CStage* stage) {
  if (!Target || AnswerIncomingShot(this, stage)) return;
  Tree t{this, stage, Read(this)};
  const Situation& s = t.s;
  const int r = s.r;
  auto app0 = [&] { t.App(0); };
  auto app1 = [&] { t.App(1); };
  auto shoot0 = [&] { t.Shoot(0); };
  if (s.open) {
    if (s.T == 1 || s.T == 6 || s.T == 13) {
      if (r <= 30) t.Shoot(0);
      else if (r <= 60) t.Shoot(1);
      else if (r <= 90) t.App(0);
      else t.AwakenOrApp();
    } else if (Reacting(s.T)) {
      FarReaction(s.K, app0, app1, shoot0);
    } else if (s.T == 20 || s.T == 21) {
      if (r <= 40) t.Shoot(0);
      else if (r <= 75) t.Shoot(1);
      else t.AwakenOrApp();
    } else {
      if (r <= 25) t.Keep();
      else if (r <= 60) t.Shoot(1);
      else t.AwakenOrApp();
    }
    return;
  }
  switch (s.T) {
    case 1:
      // Below level 3 the fighter only shoots or approaches here.
      if (s.L < 3) {
        if (r <= 40) t.Shoot(0);
        else if (r <= 80) t.Shoot(1);
        else t.App(0);
      } else if (r <= 50) {
        if (t.DashAllowed()) t.Dash();
        else t.App(0);
      } else if (r <= 90) {
        t.App(0);
      } else {
        t.AwakenOrApp();
      }
      return;
    case 6:
      if (r > 80) t.Shoot(0);
      else if (Status.Magic >= MagicReserve) {
        if (TestStageMove(&s.dir, stage)) t.Command(kAiRise);
        else t.App(0);
      } else {
        t.Command(kAiChargeMagic);
      }
      return;
    case 11:
    case 12:
      FarReaction(s.K, app0, app1, shoot0);
      return;
    case 20:
    case 21:
      // Always shoots with h = 1, with no roll involved.
      t.Shoot(1);
      return;
    default:  // a target in a special move (13) falls here too
      if (s.behind) {
        if (r <= 20) t.Shoot(1);
        else if (r <= 40) t.App(0);
        else if (r <= 90) t.Keep();
        else t.AwakenOrApp();
      } else if (r <= 70) {
        t.Keep();
      } else if (r <= 80) {
        t.App(0);
      } else if (r <= 90) {
        t.Shoot(1);
      } else {
        t.LongShot();
      }
      return;
  }
}
