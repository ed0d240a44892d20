// What the action tests share: fighters on the sample figure with their animation instances,
// an opponent placed ahead, and the frame of a running fighter as the battle step runs it.
#pragma once

#include <gtest/gtest.h>

#include "game/fighter/chara.h"
#include "game/fighter/support/fighter_fixture.h"
#include "shot_recorder.h"

namespace actiontest {

class ActionTest : public fightertest::FighterTest {
 public:
  using FighterTest::Frame;

 protected:
  void SetUp() override {
    FighterTest::SetUp();
    Shots().clear();
    Frame();
  }
  // A fighter facing -z at the origin, idle, with its animation instance.
  CChara* Fighter(uint8_t index, uint8_t team = 0) {
    CChara* c = NewFighter(index, team);
    c->CreateAnimInstances();
    c->ChangeAnimation(c->Motion[0], 1, 1);
    return c;
  }
  // An opponent `distance` ahead of c (along -z), locked on; near makes it c's near opponent.
  CChara* Opponent(CChara* c, float distance, bool near) {
    CChara* o = Fighter(uint8_t(c->GetCharaIndex() + 1), 1);
    o->Status.Position = c->Status.Position + CVector3(0, 0, -distance);
    c->Target = o;
    c->NearOpponent = near ? o : nullptr;
    return o;
  }
  // One battle frame of the parts this issue owns: animation, the state machine, the motion
  // applied straight to the position.
  static int Step(CChara* c) {
    Frame();
    c->UpdateAnimation();
    int r = c->RunAction(nullptr, &c, 1);
    c->Status.Position += c->Status.FrameMotion;
    c->Status.FrameMotion = CVector3();
    c->UpdateBoneFrames();
    return r;
  }
  static float Length(CChara* c, uint8_t entry) {
    uint8_t keep = c->Animation;
    c->Animation = c->Motion[entry];
    float l = c->GetAnimationLength();
    c->Animation = keep;
    return l;
  }
};

}  // namespace actiontest
