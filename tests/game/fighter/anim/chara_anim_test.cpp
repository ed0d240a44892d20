// Animation, world points, form changes and the arena clamp on the sample fighter's real
// skinned figure.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/effect.h"
#include "engine/skinmesh.h"
#include "game/battle/stage.h"
#include "game/fighter/chara_util.h"
#include "game/fighter/support/fighter_fixture.h"
#include "services/sound.h"
#include "services/sound_object.h"

namespace {

using fightertest::Echo;
using fightertest::Echoes;
using fightertest::FighterTest;

class CharaAnim : public FighterTest {
 protected:
  // A fighter with its animation instances, showing motion entry `entry` from its start.
  CChara* Posed(uint8_t index, uint8_t entry) {
    CChara* c = NewFighter(index);
    c->CreateAnimInstances();
    EXPECT_GE(c->AnimInstance, 0);
    c->ChangeAnimation(c->Motion[entry], 1, 1);
    return c;
  }
  static SkinInstance* Instance(CChara* c) { return c->GetMesh()->GetInstance(uint32_t(c->AnimInstance)); }
};

void ExpectNear(const CVector3& a, const CVector3& b, const char* what, int i = -1) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what << " " << i;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what << " " << i;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what << " " << i;
}

CMatrix RotationOnly(CMatrix m) {
  m.m[3][0] = m.m[3][1] = m.m[3][2] = 0;
  return m;
}

TEST_F(CharaAnim, AdvanceAnimationHoldsClampsLoopsAndFreezes) {
  struct Row {
    const char* name;
    uint8_t entry;
    uint8_t state, reaction, awakened;
    float hitStop, dashAngle;
    int frames;      // of 17 ms through UpdateAnimation
    float expected;  // AnimTime afterwards; < 0: the animation's length
  } rows[] = {
      {"plain", 1, 0, 0, 0, 0, 0, 10, 0.17f},
      {"clamped at the end", 1, 0, 0, 0, 0, 0, 40, -1},
      {"idle loops past its end", 0, 0, 0, 0, 0, 0, 40, 0.68f},
      {"entry 42 loops", 42, 0, 0, 0, 0, 0, 60, 1.02f},
      {"vanish held at 0.2 s", 14, 0, 0, 0, 0, 0, 20, 0.2f},
      {"vanish runs on with a negative dash angle", 14, 0, 0, 0, 0, -1, 20, 0.34f},
      {"bound (reaction 12) frozen", 1, 11, 12, 0, 0, 0, 10, 0.0f},
      {"bound (reaction 14) frozen", 1, 11, 14, 0, 0, 0, 10, 0.0f},
      {"hit-stop frozen", 1, 0, 0, 0, 0.5f, 0, 10, 0.0f},
      {"light reaction at 1.2", 1, 11, 4, 0, 0, 0, 10, 0.204f},
      {"heavy reaction at 1.0", 1, 11, 5, 0, 0, 0, 10, 0.17f},
      {"awakened attack at 1.2", 1, 6, 0, 1, 0, 0, 10, 0.204f},
      {"attack at 1.0", 1, 6, 0, 0, 0, 0, 10, 0.17f},
  };
  for (const Row& r : rows) {
    CChara* c = Posed(1, r.entry);
    c->Status.ActionState = r.state;
    c->Status.ReactionKind = r.reaction;
    c->Status.Awakened = r.awakened;
    c->Status.HitStop = r.hitStop;
    c->Status.DashAngle = r.dashAngle;
    for (int f = 0; f < r.frames; ++f) {
      Frame();
      c->UpdateAnimation();
    }
    float expected = r.expected < 0 ? c->GetAnimationLength() : r.expected;
    EXPECT_NEAR(c->AnimTime, expected, 1e-3f) << r.name;
    // The controller follows the fighter's time.
    EXPECT_NEAR(Instance(c)->time, expected, 1e-3f) << r.name;
    // Destroying gives the instance back to the mesh for the next row.
    for (CChara* f : fighters_) {
      f->Destroy();
      delete f;
    }
    fighters_.clear();
  }
}

TEST_F(CharaAnim, SpeedZeroOnlyPlacesTheControllerAndTinyStepsWait) {
  CChara* c = Posed(1, 1);
  c->AnimTime = 0.25f;
  Frame();
  c->AdvanceAnimation(0.0f);
  EXPECT_FLOAT_EQ(c->AnimTime, 0.25f);
  EXPECT_FLOAT_EQ(c->AnimPrevTime, 0.25f);
  EXPECT_NEAR(Instance(c)->time, 0.25, 1e-6);

  // 17 ms x 0.05 = 0.00085 s stays below the controller's threshold until a second step.
  Frame();
  c->AdvanceAnimation(0.05f);
  EXPECT_NEAR(c->AnimTime, 0.25085f, 1e-6f);
  EXPECT_NEAR(Instance(c)->time, 0.25, 1e-6);
  Frame();
  c->AdvanceAnimation(0.05f);
  EXPECT_NEAR(Instance(c)->time, 0.2517, 1e-5);
  EXPECT_FLOAT_EQ(c->AnimPrevTime, c->AnimTime);

  // A paused pass (no frame time) moves nothing.
  Frame(0);
  c->AdvanceAnimation(1.0f);
  EXPECT_NEAR(c->AnimTime, 0.2517f, 1e-5f);
}

TEST_F(CharaAnim, ChangeAnimationCrossFadesUnlessAtOnce) {
  CChara* c = Posed(1, 0);
  EXPECT_EQ(c->ChangeAnimation(c->Motion[0], 0, 0), 0) << "the current animation without force";
  // A first fade leaves the spare track faded out, as it is in a running battle (a track
  // that never faded starts at its full weight).
  ASSERT_EQ(c->ChangeAnimation(c->Motion[2], 0, 0), 1);
  for (int i = 0; i < 20; ++i) {
    Frame();
    c->AdvanceAnimation(1.0f);
  }
  c->AnimTime = 0.3f;
  ASSERT_EQ(c->ChangeAnimation(c->Motion[3], 0, 0), 1);
  EXPECT_EQ(c->Animation, c->Motion[3]);
  EXPECT_EQ(c->AnimTime, 0.0f);
  for (int i = 0; i < 5; ++i) {
    Frame(15);
    c->AdvanceAnimation(1.0f);
  }
  plat::AnimationController* ctl = Instance(c)->controller;
  uint32_t now = Instance(c)->currentTrack;
  plat::TrackDesc in{}, out{};
  ASSERT_TRUE(ctl->GetTrackDesc(now, &in));
  ASSERT_TRUE(ctl->GetTrackDesc(1 - now, &out));
  EXPECT_NEAR(in.weight, 0.5f, 0.05f);
  EXPECT_NEAR(out.weight, 0.5f, 0.05f);
  EXPECT_EQ(in.set, int(c->Motion[3]));

  // At once: the old track is not kept fading.
  uint32_t before = Instance(c)->currentTrack;
  ASSERT_EQ(c->ChangeAnimation(c->Motion[5], 1, 0), 1);
  EXPECT_EQ(Instance(c)->currentTrack, before);
  ASSERT_TRUE(ctl->GetTrackDesc(before, &in));
  EXPECT_EQ(in.set, int(c->Motion[5]));
}

TEST_F(CharaAnim, WorldPointsFollowTheBonesOfAKnownPose) {
  CChara* c = Posed(1, 3);
  c->Status.Position = CVector3(5, 1, -3);
  c->Status.Rotation = CVector3(0, 30, 0);
  for (int i = 0; i < 6; ++i) {
    Frame();
    c->UpdateAnimation();
  }
  // The instance may come from an earlier fighter with a fade still keyed; the first pose
  // update lets those keys settle.
  c->UpdateBoneFrames();
  c->UpdateBoneFrames();
  CSkinMesh* mesh = c->GetMesh();

  // Hit spheres: the sphere's offset in its bone's world frame (sphere 3, the swing's, sits
  // in front of the hand, 1.2 away).
  SkinAttachPoint* points = mesh->GetAttachPoints();
  for (uint8_t i = 0; i < c->HitSphereCount; ++i)
    ExpectNear(c->HitSpherePositions[i], c->HitSpheres[i].Offset.Transform(*points[i].combined), "hit sphere", i);
  EXPECT_NEAR((c->HitSpherePositions[3] - points[3].position).Length(), std::sqrt(0.6f * 0.6f + 0.3f * 0.3f + 1.0f), 1e-4f);

  // Bone points and weapon points: the offset turned into the bone's bind space, then its world matrix.
  auto through = [&](uint8_t bone, CVector3 p) {
    SkinBone* b = mesh->GetBone(bone);
    return p.Transform(RotationOnly(*b->offset)).Transform(*b->combined);
  };
  for (uint8_t i = 0; i < c->BonePointCount; ++i)
    ExpectNear(c->Status.BonePointPositions[i], through(c->BonePoints[i].Frame, c->BonePoints[i].Offset), "bone point", i);
  ExpectNear(c->Status.TrailBasePoint, through(c->TrailBaseFrame, c->TrailBaseOffset), "trail base");
  ExpectNear(c->Status.TrailTipPoint, through(c->TrailTipFrame, c->TrailTipOffset), "trail tip");
  ExpectNear(c->Status.HeldPartPoint, through(c->Parts[0].AttachBone, c->Parts[0].Offset), "held part");

  // A part rotation turns the part about its bone; a bone-point rotation turns only the points
  // on the bone the part hangs from (bone point 0 on the right hand, 1 on the left).
  std::vector<PartDef> parts(c->Parts, c->Parts + c->PartCount);
  parts[0].Rotation = CVector3(0, 0, 90);
  parts[0].BonePointRotation = CVector3(0, 90, 0);
  PartDef* own = c->Parts;
  c->Parts = parts.data();
  CVector3 left = c->Status.BonePointPositions[1];
  c->UpdateBoneFrames();
  CMatrix spin;
  spin.SetRotationZXYf(0, 0, 90);
  SkinBone* hand = mesh->GetBone(parts[0].AttachBone);
  CMatrix held = spin * RotationOnly(*hand->offset) * *hand->combined;
  ExpectNear(c->Status.HeldPartPoint, parts[0].Offset.Transform(held), "turned part");
  CMatrix turn;
  turn.SetRotationZXYf(0, 90, 0);
  ExpectNear(c->Status.BonePointPositions[0], through(c->BonePoints[0].Frame, c->BonePoints[0].Offset.Transform(turn)),
             "bone point on the part's bone");
  ExpectNear(c->Status.BonePointPositions[1], left, "bone point elsewhere");
  c->Parts = own;

  // The guard point: the guard height turned with the body.
  EXPECT_NEAR(c->Status.GuardPoint.y, 1.0f + c->GuardOffset.y, 1e-4f);
}

TEST_F(CharaAnim, TrailHistoryShiftsOnlyInTrailStates) {
  CChara* c = Posed(1, 3);
  c->Status.AttackTrail = 1;
  const CVector3 marker(100, 100, 100);
  for (int i = 0; i < c->TrailLength; ++i) c->Status.TrailBase[i] = c->Status.TrailTip[i] = marker;

  c->Status.ActionState = 0;  // not an attack: the history keeps its old samples
  for (int i = 0; i < 5; ++i) {
    Frame();
    c->UpdateBoneFrames();
  }
  for (int i = 0; i < c->TrailLength; ++i) ExpectNear(c->Status.TrailBase[i], marker, "idle history", i);

  c->Status.ActionState = 6;
  Frame();  // 17 ms: the head follows the weapon, nothing shifts yet
  c->UpdateBoneFrames();
  ExpectNear(c->Status.TrailBase[0], c->Status.TrailBasePoint, "head");
  ExpectNear(c->Status.TrailTip[0], c->Status.TrailTipPoint, "tip head");
  ExpectNear(c->Status.TrailBase[1], marker, "not shifted");
  CVector3 head = c->Status.TrailTip[0];
  c->Status.Position = CVector3(0, 0, 4);
  Frame();  // 34 ms: one shift
  c->UpdateBoneFrames();
  ExpectNear(c->Status.TrailTip[1], head, "shifted");
  ExpectNear(c->Status.TrailTip[2], marker, "one step only");
  EXPECT_EQ(c->Status.TrailTimer, 0.0f);

  // Move 62 keeps a trail in state 14; move 58 only in 13.
  struct Row { uint8_t state, move; bool trails; } rows[] = {{13, 58, true}, {14, 58, false}, {14, 62, true}, {7, 0, false}};
  for (const Row& r : rows) {
    c->Status.ActionState = r.state;
    c->Status.MoveId = r.move;
    c->Status.TrailTip[0] = marker;
    c->UpdateBoneFrames();
    EXPECT_EQ(c->Status.TrailTip[0] != marker, r.trails) << int(r.state) << "/" << int(r.move);
  }
}

TEST_F(CharaAnim, FormChangeKeepsTheFighterAndReplacesTheDefinition) {
  sampledata::SampleFighterOptions o;
  o.sphereCount = 3;
  o.weaponParts = 3;
  o.maxLife = 900;
  o.bodyMeshFile = "Chara\\Other\\Body.x";
  o.partPrefix = "Chara\\Other\\Weapon";
  CCharaData* other = LoadDefinition(o, "Data\\Chara\\Other.chr");
  ASSERT_NE(other, nullptr);
  other->VariantCount[0] = 3;
  other->VariantCount[3] = 1;
  other->AfterImageEffect = 7;
  other->CharaKind = 5;

  for (int knockedOut = 0; knockedOut < 2; ++knockedOut) {
    CChara* c = NewFighter(3);
    c->ResetForBattle(1u << 3, 0, 2);  // a second reset leaks nothing
    c->CreateAnimInstances();
    c->ChangeAnimation(c->Motion[5], 1, 1);
    c->AnimTime = 0.2f;
    c->Status.Life = 123;
    c->Status.Position = CVector3(1, 2, 3);
    c->Status.ActionState = knockedOut ? 16 : 7;
    c->Status.PowerUpLevel = 2;
    Echoes().clear();
    c->ChangeCharaData(other, 1, 0);

    EXPECT_EQ(c->Status.Life, 123.0f);
    EXPECT_EQ(c->MaxLife, 600) << "the old maximum stays";
    EXPECT_EQ(c->Status.ActionState, knockedOut ? 16 : 7);
    ExpectNear(c->Status.Position, CVector3(1, 2, 3), "position");
    EXPECT_EQ(c->HitSphereCount, 3);
    EXPECT_EQ(c->PartCount, 3);
    EXPECT_EQ(c->Status.HeldPart, other->FarPart);
    EXPECT_EQ(c->Status.PowerUpLevel, 0);
    EXPECT_EQ(c->Status.VariantChoice[0], 2);
    EXPECT_EQ(c->Status.VariantChoice[3], 0);
    EXPECT_EQ(c->GetMesh(), other->GetMesh());
    EXPECT_GE(c->AnimInstance, 0);
    if (knockedOut) {
      EXPECT_EQ(c->Animation, c->Motion[5]);
      EXPECT_FLOAT_EQ(c->AnimTime, 0.2f);
    } else {
      EXPECT_EQ(c->Animation, c->Motion[0]);
      EXPECT_EQ(c->AnimTime, 0.0f);
    }
    // Every array is the new definition's size (the sanitizer checks the writes).
    ASSERT_NE(c->Status.PartAnimInstances, nullptr);
    EXPECT_EQ(c->Status.PartAnimInstances[2], -1) << "the box parts are not skinned";
    c->UpdateBoneFrames();
    c->HitSpherePositions[2] = c->PrevHitSpherePositions[2];
    c->Status.TrailBase[c->TrailLength - 1] = c->Status.TrailTip[c->TrailLength - 1];

    // The form is told to the network, and three after-images trail behind the body.
    int told = 0, images = 0;
    for (const Echo& e : Echoes()) {
      if (e.what == "ChangeCharaData" && e.args == std::vector<int>{3, 5}) ++told;
      if (e.what == "SpawnEffect" && e.args[4] == 7 && e.args[5] == 22 && e.args[6] == 21) {
        EXPECT_EQ(e.args[7], 2 + images);
        EXPECT_NEAR(e.time, -0.17f * images, 1e-6f);
        ++images;
      }
    }
    EXPECT_EQ(told, 1);
    EXPECT_EQ(images, 3);
    for (CEffectInstance* image : c->Status.AfterImage) EXPECT_NE(image, nullptr);

    // A second form change takes the after-images down first.
    Echoes().clear();
    c->ChangeCharaData(SampleDefinition(), 0, 1);
    int removed = 0;
    for (const Echo& e : Echoes()) removed += e.what == "RemoveEffect";
    EXPECT_EQ(removed, 3);
    EXPECT_EQ(c->HitSphereCount, 7);
  }
  for (CChara* f : fighters_) {
    f->Destroy();
    delete f;
  }
  fighters_.clear();
  other->Unload();
  delete other;
}

// A held loop that follows one of the fighter's bone points must not be left following the
// freed array when the fighter changes form.
TEST_F(CharaAnim, AHeldLoopOnABonePointOutlivesAFormChange) {
  CChara* c = Posed(2, 0);
  c->UpdateBoneFrames();
  ASSERT_GT(c->BonePointCount, 0);
  const uint8_t voice = c->PlaySound(fightertest::kFirstTestSound, &c->Status.BonePointPositions[0], 1, 1);
  ASSERT_NE(voice, 255);
  SoundVoice* v = GetSoundVoice(fightertest::kFirstTestSound, voice);
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->followed, &c->Status.BonePointPositions[0]);
  c->ChangeCharaData(SampleDefinition(), 0, 0);
  EXPECT_EQ(v->followed, &c->Status.Position);
  // The sound table reads the followed point on its next pass (the sanitizer checks the read).
  UpdateSounds();
  c->StopLoopSound();
}

TEST_F(CharaAnim, WeaponChangeFlashesOnlyForANewPart) {
  CChara* c = Posed(1, 0);
  c->UpdateBoneFrames();
  const int before = LiveEffects(44);
  EXPECT_EQ(c->ChangeWeapon(c->Status.HeldPart), c->Status.HeldPart);
  EXPECT_TRUE(Echoes().empty());
  EXPECT_EQ(LiveEffects(44), before);

  c->Status.PartAnimation = 2;
  c->ChangeWeapon(255);
  EXPECT_EQ(c->Status.HeldPart, 255);
  EXPECT_EQ(c->Status.PartAnimation, 0);
  EXPECT_EQ(LiveEffects(44), before + 1);
  int flashes = 0;
  for (const Echo& e : Echoes())
    if (e.what == "SpawnEffect" && e.args[4] == 44 && e.args[5] == 2 && e.args[7] == 255) ++flashes;
  EXPECT_EQ(flashes, 1);
}

// Each face clamps the fighter and hands its inward normal to the wall bounce: a fighter
// blown away into it leaves mirrored about that normal, its along-the-face part kept.
TEST_F(CharaAnim, MoveAndClampKeepsTheFighterInsideTheBox) {
  CStage stage;
  stage.HalfExtents = CVector3(50, 20, 40);
  CChara* c = Posed(1, 0);
  const float r = c->Radius, h = c->Height;
  struct Row {
    const char* name;
    CVector3 start, motion, expected;
    int onGround;
    CVector3 momentum, bounced;  // blown away with this momentum; after the move
  } rows[] = {
      {"inside", {0, 0, 0}, {1, 2, 3}, {1, 2, 3}, 0, {-0.6f, 0, 0.8f}, {-0.6f, 0, 0.8f}},
      {"-x wall", {-48, 0, 0}, {-5, 0, 0}, {r - 50, 0, 0}, 0, {-0.6f, 0, 0.8f}, {0.6f, 0, 0.8f}},
      {"+x wall", {48, 0, 0}, {5, 0, 0}, {50 - r, 0, 0}, 0, {0.6f, 0, 0.8f}, {-0.6f, 0, 0.8f}},
      {"-z wall", {0, 0, -38}, {0, 0, -5}, {0, 0, r - 40}, 0, {0.8f, 0, -0.6f}, {0.8f, 0, 0.6f}},
      {"+z wall", {0, 0, 38}, {0, 0, 5}, {0, 0, 40 - r}, 0, {0.8f, 0, 0.6f}, {0.8f, 0, -0.6f}},
      {"floor", {0, -18, 0}, {0, -5, 0}, {0, -20, 0}, 1, {0.8f, -0.6f, 0}, {0.8f, 0.6f, 0}},
      {"standing on the floor", {0, -20, 0}, {0, 0, 0}, {0, -20, 0}, 1, {0.6f, 0, 0.8f}, {0.6f, 0, 0.8f}},
      {"ceiling", {0, 15, 0}, {0, 5, 0}, {0, 20 - h, 0}, 0, {0.8f, 0.6f, 0}, {0.8f, -0.6f, 0}},
  };
  for (const Row& row : rows) {
    c->Status.Position = row.start;
    c->Status.FrameMotion = row.motion;
    c->Status.OnGround = 1 - row.onGround;
    c->Status.ActionState = 11;
    c->Status.ReactionKind = 8;
    c->Status.KnockSpeed = 100;
    c->Status.Momentum = row.momentum;
    c->MoveAndClampToStage(&c, 1, &stage);
    ExpectNear(c->Status.Position, row.expected, row.name);
    EXPECT_EQ(c->Status.OnGround, row.onGround) << row.name;
    ExpectNear(c->Status.FrameMotion, CVector3(), row.name);
    ExpectNear(c->Status.Momentum, row.bounced, row.name);
  }
  c->Status.ActionState = 0;
}

TEST_F(CharaAnim, WithoutABodyMeshOnlyGuardTrailAndUnitsRun) {
  CChara* c = NewFighter(1);
  c->BodyMesh = 255;  // the mesh did not load
  c->Status.Position = CVector3(3, 0, 0);
  c->Status.ActionState = 6;
  c->Status.AttackTrail = 1;
  c->Status.TrailBasePoint = CVector3(7, 7, 7);
  c->HitSpherePositions[1] = CVector3(9, 9, 9);
  Frame();
  c->AdvanceAnimation(1.0f);
  EXPECT_EQ(c->AnimTime, 0.0f);
  c->UpdateBoneFrames();
  ExpectNear(c->HitSpherePositions[1], CVector3(9, 9, 9), "sphere untouched");
  ExpectNear(c->Status.TrailBase[0], CVector3(7, 7, 7), "trail sampled");
  EXPECT_NEAR(c->Status.GuardPoint.x, 3.0f, 1e-5f);
  EXPECT_EQ(c->ChangeAnimation(4, 0, 0), 1);
}

}  // namespace
