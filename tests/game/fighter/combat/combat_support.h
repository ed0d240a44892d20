// What the combat tests share: fighters on the sample definition with every hit sphere put by
// hand (pure table tests) or by the skinned figure, and helpers to set up states.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "game/fighter/chara.h"
#include "game/fighter/support/fighter_fixture.h"

namespace combattest {

class CombatTest : public fightertest::FighterTest {
 protected:
  void SetUp() override {
    FighterTest::SetUp();
    Frame();
  }
  // A fighter at `at` facing -z, idle, every hit sphere (now and before) at its centre.
  CChara* At(uint8_t index, uint8_t team, const CVector3& at) {
    CChara* c = NewFighter(index, team);
    c->Status.Position = at;
    c->Animation = c->Motion[0];
    PutSpheres(c);
    return c;
  }
  // Frees fighters before the test ends, so that their chara bits can be used again.
  void Drop(std::initializer_list<CChara*> list) {
    for (CChara* c : list) {
      for (auto it = fighters_.begin(); it != fighters_.end(); ++it)
        if (*it == c) {
          fighters_.erase(it);
          break;
        }
      c->Destroy();
      delete c;
    }
  }
  // Every sphere of c at its centre, before and now.
  static void PutSpheres(CChara* c) {
    CVector3 centre = c->Status.Position + CVector3(0, c->Height * 0.5f, 0);
    for (uint8_t i = 0; i < c->HitSphereCount; ++i) c->HitSpherePositions[i] = c->PrevHitSpherePositions[i] = centre;
  }
  // c's weapon sphere (the sample's sphere 3, attack group 1) sweeps from `from` to `to`;
  // the attack is live (state 6 after its start, animation running).
  static void Swing(CChara* c, const CVector3& from, const CVector3& to) {
    c->PrevHitSpherePositions[3] = from;
    c->HitSpherePositions[3] = to;
  }
  static void Attacking(CChara* c, uint8_t row = 0) {
    CharaStatus& s = c->Status;
    s.ActionState = 6;
    c->Animation = c->Motion[51];
    c->AnimTime = 0.2f;
    s.AttackHitStart = 0.1f;
    s.AttackSpheres = 1;
    s.AttackHitMask = 0;
    for (auto& n : s.AttackHitCount) n = 0;
    for (auto& t : s.RehitTimer) t = 0;
    s.AttackDamage = c->AttackDamage[row];
    s.AttackKnock = c->AttackKnock[row];
    s.AttackHitsPerTarget = 1;
    s.AttackRehitInterval = 0.5f;
    s.AttackIndex = row;
    s.AttackHitType = 0;
    s.AttackGuardBreak = 1;
    s.AttackHitSound = -1;
    s.AttackHitEffect = -1;
  }
  static void Guarding(CChara* c, uint8_t kind) {
    ASSERT_TRUE(c->StartGuard(nullptr, 0, 0));
    c->Animation = c->Motion[15];
    c->Status.Guard.Kind = kind;
  }
};

}  // namespace combattest
