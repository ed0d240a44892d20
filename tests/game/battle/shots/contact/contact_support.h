// What the contact tests share: fighters on the sample definition with their hit spheres
// posed by the skinned figure, shots fired at them, and a stage whose collision mesh is made
// in memory from the triangles a test gives.
#pragma once

#include <vector>

#include "../shots_support.h"
#include "game/battle/stage.h"
#include "support/test_stage.h"

namespace contacttest {

inline bool Same(const CVector3& a, const CVector3& b) { return !(a != b); }

class ContactTest : public shottest::ShotTest {
 protected:
  void SetUp() override {
    ShotTest::SetUp();
    Frame();
  }
  // A fighter standing at `at`, facing -z, idle, with its real hit spheres (now and before).
  CChara* Standing(uint8_t index, uint8_t team, const CVector3& at) {
    CChara* c = NewFighter(index, team);
    c->Status.Position = at;
    c->Animation = c->Motion[0];
    c->UpdateBoneFrames();
    c->UpdateBoneFrames();
    c->Status.FrameMotion = CVector3();
    return c;
  }
  static CVector3 Body(const CChara* c) {
    CVector3 p;
    c->GetBodyPoint(&p);
    return p;
  }
  static CShot* Fire(uint8_t id, const CVector3& at, const CVector3& dir, CChara* owner = nullptr,
                     CChara* target = nullptr, float power = 0.0f) {
    CVector3 d = dir.Normalized();
    return SpawnShot(&at, &d, power, id, owner, target, -1);
  }
  static bool Alive(const CShot* shot) {
    for (CShot* s : Shots())
      if (s == shot) return true;
    return false;
  }
};

using stagetest::TestStage;

}  // namespace contacttest
