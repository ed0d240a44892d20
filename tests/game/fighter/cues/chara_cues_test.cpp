#include <cstring>
#include <vector>

#include "engine/effect.h"
#include "engine/skinmesh.h"
#include "game/fighter/support/fighter_fixture.h"
#include "services/sound.h"

namespace {

using fightertest::Echo;
using fightertest::Echoes;
using fightertest::FighterTest;

class CharaCues : public FighterTest {
 protected:
  // Gives the fighter a sound table of its own whose entry i has face tracks (i, i+1, i+2)
  // and the given summon-face byte.
  void OwnSounds(CChara* c, std::vector<SoundDef>& store, uint16_t count, uint8_t summonFace = 0) {
    store.assign(SampleDefinition()->Sounds, SampleDefinition()->Sounds + count);
    for (uint16_t i = 0; i < count; ++i) {
      store[i].FaceTrack[0] = uint8_t(i), store[i].FaceTrack[1] = uint8_t(i + 1), store[i].FaceTrack[2] = uint8_t(i + 2);
      store[i].SummonFace = summonFace;
    }
    c->Sounds = store.data();
    c->SoundCount = count;
  }
  static std::vector<Echo> Named(const char* what) {
    std::vector<Echo> out;
    for (const Echo& e : Echoes())
      if (e.what == what) out.push_back(e);
    return out;
  }
};

TEST_F(CharaCues, AVoiceAlwaysPlaysAndTakesTheFaceOnlyWhenAtLeastAsLong) {
  struct Row {
    const char* name;
    float voiceTime;
    uint8_t index;  // durations are 0.5 + 0.05 x index
    bool takesOver;
  } rows[] = {{"no voice", 0.0f, 2, true}, {"a longer one left", 1.0f, 2, false}, {"exactly as long", 0.6f, 2, true},
              {"shorter left", 0.3f, 4, true}};
  for (const Row& r : rows) {
    CChara* c = NewFighter(1);
    std::vector<SoundDef> sounds;
    OwnSounds(c, sounds, 6);
    c->Status.VoiceTime = r.voiceTime;
    c->Status.FaceTrack[0] = 9;
    Echoes().clear();
    uint8_t voice = c->PlayVoice(r.index);
    ASSERT_NE(voice, kNoFreeVoice) << r.name;
    EXPECT_TRUE(IsSoundVoicePlaying(uint16_t(sounds[r.index].SoundSlot), voice)) << r.name;
    EXPECT_EQ(c->Status.VoiceChannel, voice) << r.name;
    EXPECT_EQ(c->Status.VoiceSound, sounds[r.index].SoundSlot) << r.name;
    float duration = 0.5f + 0.05f * r.index;
    EXPECT_FLOAT_EQ(c->Status.VoiceTime, r.takesOver ? duration : r.voiceTime) << r.name;
    EXPECT_EQ(c->Status.FaceTrack[0], r.takesOver ? r.index : 9) << r.name;
    auto echoes = Named("PlayVoice");
    ASSERT_EQ(echoes.size(), 1u) << r.name;
    EXPECT_EQ(echoes[0].args, (std::vector<int>{r.index, 1, 0})) << r.name;
    c->StopVoiceSound(r.index);
  }
  CChara* c = NewFighter(1);
  Echoes().clear();
  EXPECT_EQ(c->PlayVoice(uint8_t(c->SoundCount)), kNoFreeVoice);
  EXPECT_TRUE(Echoes().empty());
}

TEST_F(CharaCues, SummonFacesComeFromTheSummonsOwnTableWhenItHasTheEntry) {
  struct Row {
    const char* name;
    uint8_t summonFace;
    bool shown;
  } rows[] = {{"summon 1, its entry 1", 51, true}, {"summon 0, its entry 2", 2, true},
              {"past the summon's table", 80, false}, {"no third summon", 120, false}, {"absent summon 0", 1, false}};
  for (const Row& r : rows) {
    CChara* owner = NewFighter(1);
    CChara* summon = NewFighter(3);
    std::vector<SoundDef> ownerSounds, summonSounds;
    OwnSounds(owner, ownerSounds, 4, r.summonFace);
    OwnSounds(summon, summonSounds, 3);
    owner->Status.Summon[r.summonFace / 50 == 1 ? 1 : 0] = r.summonFace == 1 ? nullptr : summon;
    summon->Status.FaceTime = 2.0f;
    owner->PlayVoice(3);
    uint8_t own = r.summonFace % 50;
    EXPECT_EQ(summon->Status.VoiceTime, r.shown ? 0.65f : 0.0f) << r.name;
    EXPECT_EQ(summon->Status.FaceTrack[1], r.shown ? own + 1 : 0) << r.name;
    EXPECT_EQ(summon->Status.FaceTime, r.shown ? 0.0f : 2.0f) << r.name;
    owner->StopVoiceSound(3);
    // The "summon" is a fighter of the fixture: the owner must not release it.
    owner->Status.Summon[0] = owner->Status.Summon[1] = nullptr;
  }
}

TEST_F(CharaCues, StopsClearTheVoiceAndAlwaysEchoTheStop) {
  CChara* c = NewFighter(2);
  c->StopVoice();  // nothing playing: the stop still goes out
  ASSERT_EQ(Named("PlayVoice").size(), 1u);
  EXPECT_EQ(Named("PlayVoice")[0].args, (std::vector<int>{255, 2, 1}));

  uint8_t voice = c->PlayVoice(1);
  uint16_t slot = uint16_t(c->Status.VoiceSound);
  c->StopVoice();
  EXPECT_FALSE(IsSoundVoicePlaying(slot, voice));
  EXPECT_EQ(c->Status.VoiceTime, 0.0f);
  EXPECT_EQ(c->Status.VoiceSound, -1);
  EXPECT_EQ(c->Status.VoiceChannel, 255);

  uint8_t a = c->PlayVoice(3), b = c->PlayVoice(3);
  slot = uint16_t(c->Sounds[3].SoundSlot);
  Echoes().clear();
  c->StopVoiceSound(3);
  EXPECT_FALSE(IsSoundVoicePlaying(slot, a));
  EXPECT_FALSE(IsSoundVoicePlaying(slot, b));
  EXPECT_EQ(c->Status.VoiceTime, 0.0f);
  EXPECT_EQ(Named("PlayVoice")[0].args, (std::vector<int>{3, 2, 1}));
  Echoes().clear();
  c->StopVoiceSound(uint8_t(c->SoundCount));
  EXPECT_TRUE(Echoes().empty());
}

TEST_F(CharaCues, ANewHeldLoopStopsThePreviousOne) {
  CChara* c = NewFighter(1);
  EXPECT_EQ(c->PlaySound(255, nullptr, 0, 0), kNoFreeVoice);
  EXPECT_TRUE(Echoes().empty());
  c->StopLoopSound();  // nothing held: nothing sent
  EXPECT_TRUE(Echoes().empty());

  uint8_t first = c->PlaySound(15, &c->Status.Position, 1, 1);
  ASSERT_NE(first, kNoFreeVoice);
  EXPECT_TRUE(IsSoundVoicePlaying(15, first));
  uint8_t second = c->PlaySound(17, nullptr, 0, 1);
  EXPECT_FALSE(IsSoundVoicePlaying(15, first));
  EXPECT_TRUE(IsSoundVoicePlaying(17, second));
  EXPECT_EQ(c->Status.HeldSound, 17);
  EXPECT_EQ(c->Status.HeldSoundChannel, second);
  uint8_t once = c->PlaySound(21, nullptr, 0, 0);  // a one-shot leaves the held loop alone
  EXPECT_TRUE(IsSoundVoicePlaying(17, second));
  EXPECT_TRUE(IsSoundVoicePlaying(21, once));
  auto plays = Named("PlaySound");
  ASSERT_EQ(plays.size(), 3u);
  EXPECT_EQ(plays[0].args, (std::vector<int>{15, 1, 1, 1, 1}));
  EXPECT_EQ(plays[1].args, (std::vector<int>{17, 1, 0, 0, 1}));
  EXPECT_EQ(plays[2].args, (std::vector<int>{21, 1, 0, 0, 0}));
  c->StopLoopSound();
  EXPECT_FALSE(IsSoundVoicePlaying(17, second));
  EXPECT_EQ(c->Status.HeldSound, -1);
  EXPECT_EQ(Named("StopLoopSound").size(), 1u);
}

TEST_F(CharaCues, EffectSlotsReplaceKeepAndRemove) {
  CChara* c = NewFighter(1);
  c->RemoteUnitCount = 2;
  c->ResetForBattle(2, 0, 0);
  CVector3 at(1, 2, 3);
  struct Row {
    uint8_t slot;
    CEffectInstance** field;  // null: the slot keeps nothing
  } rows[] = {{0, &c->Status.GuardEffect},   {1, &c->Status.BindEffect},     {2, &c->Status.AfterImage[0]},
              {4, &c->Status.AfterImage[2]}, {5, &c->Status.MoveEffect[0]}, {24, &c->Status.MoveEffect[19]},
              {25, nullptr},                 {26, &c->Status.RemoteUnits[0].Effect},
              {27, &c->Status.RemoteUnits[1].Effect}, {28, nullptr}, {200, nullptr}};
  for (const auto& r : rows) {
    int before = LiveEffects();
    ASSERT_TRUE(c->SpawnEffect(&at, nullptr, 0, 100, 1, 0.0f, kNoSelector, kNoSelector, r.slot, 1)) << int(r.slot);
    EXPECT_EQ(LiveEffects(), before + 1) << int(r.slot);
    if (!r.field) {
      EXPECT_FALSE(c->RemoveEffect(r.slot)) << int(r.slot);
      continue;
    }
    CEffectInstance* first = *r.field;
    ASSERT_NE(first, nullptr) << int(r.slot);
    ASSERT_TRUE(c->SpawnEffect(&at, nullptr, 0, 101, 1, 0.0f, kNoSelector, kNoSelector, r.slot, 1));
    EXPECT_EQ(LiveEffects(), before + 1) << "the old instance goes: " << int(r.slot);
    EXPECT_EQ((*r.field)->GetDefinition(), GetEffectDefinition(101)) << int(r.slot);
    Echoes().clear();
    EXPECT_TRUE(c->RemoveEffect(r.slot)) << int(r.slot);
    EXPECT_EQ(*r.field, nullptr);
    EXPECT_EQ(LiveEffects(), before) << int(r.slot);
    ASSERT_EQ(Named("RemoveEffect").size(), 1u);
    EXPECT_EQ(Named("RemoveEffect")[0].args, (std::vector<int>{r.slot, 1}));
    Echoes().clear();
    EXPECT_FALSE(c->RemoveEffect(r.slot));
    EXPECT_TRUE(Echoes().empty());
  }
  Echoes().clear();
  EXPECT_FALSE(c->SpawnEffect(&at, nullptr, 0, 300, 0, 0.0f, kNoSelector, kNoSelector, 5, 1));  // not loaded
  EXPECT_FALSE(c->SpawnEffect(&at, nullptr, 0, -1, 0, 0.0f, kNoSelector, kNoSelector, 5, 1));
  EXPECT_TRUE(Echoes().empty());
  EXPECT_EQ(c->Status.MoveEffect[0], nullptr);
}

TEST_F(CharaCues, SpawnEffectEchoesEveryArgumentAndAStartTime) {
  CChara* c = NewFighter(3);
  CVector3 at(1, 2, 3), dir(0, 90, 0);
  ASSERT_TRUE(c->SpawnEffect(&at, &dir, 1, 100, 0, 0.25f, 0, 21, 7, 1));
  auto e = Named("SpawnEffect");
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].args, (std::vector<int>{1, 1, 1, 0, 100, 0, 21, 7, 3}));
  EXPECT_FLOAT_EQ(e[0].time, 0.25f);
  EXPECT_FLOAT_EQ(e[0].position.z, 3.0f);
  EXPECT_FLOAT_EQ(c->Status.MoveEffect[2]->GetTime(), 0.25f);
  Echoes().clear();
  ASSERT_TRUE(c->SpawnEffect(&at, nullptr, 1, 100, 0, 0.0f, 0, 0, 25, 0));  // not echoed
  EXPECT_TRUE(Echoes().empty());
}

// A followed point shows when the instance is drawn: move the point, draw, read the instance.
TEST_F(CharaCues, SelectorsFollowThePointTheyNameOrNothing) {
  CChara* c = NewFighter(1);
  CChara* target = NewFighter(2);
  CChara* summon = NewFighter(3);
  c->RemoteUnitCount = 2;
  c->ResetForBattle(2, 0, 0);
  c->SetOnField(1);
  c->Status.Summon[1] = summon;
  auto& s = c->Status;
  struct Row {
    const char* name;
    uint8_t selector;
    bool withTarget;
    CVector3* point;  // null: nothing followed
  } rows[] = {
      {"own position", 0, false, &s.Position},
      {"target position", 1, true, &target->Status.Position},
      {"no target", 1, false, nullptr},
      {"held part", 2, false, &s.HeldPartPoint},
      {"guard point", 3, false, &s.GuardPoint},
      {"target guard point", 4, true, &target->Status.GuardPoint},
      {"bone point 1", 6, false, &s.BonePointPositions[1]},
      {"bone point 2 missing", 7, false, nullptr},
      {"hit sphere 6", 27, false, &c->HitSpherePositions[6]},
      {"hit sphere 7 missing", 28, false, nullptr},
      {"target sphere 2", 43, true, &target->HitSpherePositions[2]},
      {"target sphere without target", 43, false, nullptr},
      {"selector 60", 60, false, nullptr},
      {"absent summon 0", 61, false, nullptr},
      {"summon 1", 62, false, &summon->Status.Position},
      {"selector 64", 64, false, nullptr},
      {"unit 1 muzzle", 67, false, &s.RemoteUnits[1].MuzzlePoint},
      {"unit 2 muzzle missing", 68, false, nullptr},
      {"unit 0 position", 86, false, &s.RemoteUnits[0].Position},
      {"unit 2 position missing", 88, false, nullptr},
      {"none", 255, false, nullptr},
  };
  for (const Row& r : rows) {
    c->Target = r.withTarget ? target : nullptr;
    CVector3 at(7, 7, 7);
    ASSERT_TRUE(c->SpawnEffect(&at, nullptr, 0, 100, 1, 0.0f, r.selector, kNoSelector, 5, 0)) << r.name;
    CVector3 moved(float(r.selector), -4, 11);
    if (r.point) *r.point = moved;
    c->Status.MoveEffect[0]->Draw();
    CVector3 now = *c->Status.MoveEffect[0]->GetPosition();
    CVector3 expect = r.point ? moved : at;
    EXPECT_FLOAT_EQ(now.x, expect.x) << r.name;
    EXPECT_FLOAT_EQ(now.y, expect.y) << r.name;
  }
  struct RotRow {
    const char* name;
    uint8_t selector;
    CVector3* rotation;
  } rotRows[] = {{"own", 0, &s.Rotation},      {"no target", 1, nullptr}, {"aim", 21, &s.AimRotation},
                 {"unit 1", 67, &s.RemoteUnits[1].Rotation}, {"unit 2 missing", 68, nullptr}, {"5 is not a rotation", 5, nullptr}};
  c->Target = nullptr;
  for (const RotRow& r : rotRows) {
    CVector3 at(0, 0, 0), dir(1, 1, 1);
    ASSERT_TRUE(c->SpawnEffect(&at, &dir, 0, 100, 1, 0.0f, kNoSelector, r.selector, 5, 0)) << r.name;
    CVector3 turned(10, float(r.selector), 30);
    if (r.rotation) *r.rotation = turned;
    c->Status.MoveEffect[0]->Draw();
    EXPECT_FLOAT_EQ(c->Status.MoveEffect[0]->GetDirection()->y, r.rotation ? turned.y : 1.0f) << r.name;
  }
  // The "summon" is a fighter of the fixture: the owner must not release it.
  c->Status.Summon[1] = nullptr;
}

TEST_F(CharaCues, AttackStartCuesPlayOnceAtTheFirstAttackingSphere) {
  CChara* c = NewFighter(1);
  for (int i = 0; i < c->HitSphereCount; ++i) c->HitSpherePositions[i] = CVector3(float(i), 0, 0);
  struct Row {
    const char* name;
    int16_t effect;
    uint8_t spheres;
    bool spawned, directed;
  } rows[] = {{"weapon sphere", 100, 1, true, true}, {"effect 81 has no direction", 81, 1, true, false},
              {"no sphere of the group", 100, 4, false, false}};
  for (const Row& r : rows) {
    c->Status.AttackStartEffect = r.effect;
    c->Status.AttackStartSound = -1;
    c->Status.AttackSpheres = r.spheres;
    Echoes().clear();
    c->PlayAttackStartCues();
    auto e = Named("SpawnEffect");
    ASSERT_EQ(e.size(), r.spawned ? 1u : 0u) << r.name;
    EXPECT_EQ(c->Status.AttackStartEffect, r.spawned ? -1 : r.effect) << r.name;
    if (!r.spawned) continue;
    EXPECT_FLOAT_EQ(e[0].position.x, 3.0f) << r.name;  // sphere 3 is the weapon's
    EXPECT_EQ(e[0].args[1], r.directed ? 1 : 0) << r.name;
    EXPECT_EQ(e[0].args[5], kNoSelector);
    EXPECT_EQ(e[0].args[6], kNoSelector);
  }
  c->Status.AttackStartEffect = -1;
  c->Status.AttackStartSound = 21;
  Echoes().clear();
  c->PlayAttackStartCues();
  ASSERT_EQ(Named("PlaySound").size(), 1u);
  EXPECT_EQ(Named("PlaySound")[0].args, (std::vector<int>{21, 1, 1, 0, 0}));
  EXPECT_EQ(c->Status.AttackStartSound, -1);
  c->PlayAttackStartCues();
  EXPECT_EQ(Named("PlaySound").size(), 1u);  // once
  c->Status.AttackStartSound = 255;
  c->PlayAttackStartCues();
  EXPECT_EQ(Named("PlaySound").size(), 1u);
  EXPECT_EQ(c->Status.AttackStartSound, -1);
}

TEST_F(CharaCues, PartAnimationsEndByCharacterKind) {
  CChara* c = NewFighter(1);
  // Three skinned parts on the body's own mesh, whose animation sets have known lengths.
  std::vector<PartDef> parts(3);
  for (PartDef& p : parts) {
    p.Skinned = 1;
    p.MeshSlot = c->BodyMesh;
  }
  PartDef* ownParts = c->Parts;
  uint8_t ownPartCount = c->PartCount;
  c->Parts = parts.data();
  c->PartCount = 3;
  // The per-part instance array is sized by the part count; these parts have no instance.
  int32_t instances[3] = {-1, -1, -1};
  int32_t* ownInstances = c->Status.PartAnimInstances;
  c->Status.PartAnimInstances = instances;
  CSkinMesh* mesh = c->GetMesh();
  ASSERT_NE(mesh, nullptr);
  struct Row {
    const char* name;
    uint8_t kind, part, animation;
    bool done;
    int next;  // -1: no switch
  } rows[] = {
      {"plain, done", 0, 0, 3, true, 0},      {"plain, running", 0, 0, 3, false, -1},
      {"kind 2 never", 2, 0, 3, true, -1},    {"kind 11, 1 loops", 11, 0, 1, true, -1},
      {"kind 11, 2 to 1", 11, 0, 2, true, 1}, {"kind 11, other to 0", 11, 0, 5, true, 0},
      {"kind 12 part 2, 1 to 3", 12, 2, 1, true, 3}, {"kind 12 part 2, 2 to 4", 12, 2, 2, true, 4},
      {"kind 12 part 2, 3 stays", 12, 2, 3, true, -1}, {"kind 12 part 0", 12, 0, 3, true, 0},
      {"no animation", 0, 0, 0, true, -1},
  };
  for (const Row& r : rows) {
    c->CharaKind = r.kind;
    c->Status.HeldPart = r.part;
    c->Status.PartAnimation = r.animation;
    float length = float(mesh->GetAnimationLength(r.animation));
    c->Status.PartAnimTime = r.done ? length : length - 0.01f;
    Echoes().clear();
    EXPECT_EQ(c->EndPartAnimation(), r.next >= 0) << r.name;
    EXPECT_EQ(c->Status.PartAnimation, r.next >= 0 ? r.next : r.animation) << r.name;
  }
  c->CharaKind = 0;
  c->Status.HeldPart = 255;
  c->Status.PartAnimation = 3;
  EXPECT_FALSE(c->EndPartAnimation());
  parts[0].Skinned = 0;
  c->Status.HeldPart = 0;
  EXPECT_FALSE(c->EndPartAnimation());
  c->Status.PartAnimInstances = ownInstances;
  c->Parts = ownParts;
  c->PartCount = ownPartCount;
}

TEST_F(CharaCues, SlideFrictionExemptions) {
  struct Row {
    const char* name;
    uint8_t state, moveId, phase, held, chargeKind;
    bool friction;
  } rows[] = {
      {"plain move", 13, 1, 0, 0, 0, true},        {"held, charge kind 3", 13, 1, 0, 1, 3, false},
      {"held, charge kind 1", 13, 1, 0, 1, 1, true}, {"move 22 anywhere", 14, 22, 0, 0, 0, false},
      {"move 53", 0, 53, 0, 0, 0, false},          {"move 6 in 13", 13, 6, 0, 0, 0, false},
      {"move 6 in 14", 14, 6, 0, 0, 0, true},      {"move 5 phase 0", 13, 5, 0, 0, 0, true},
      {"move 5 phase 1", 13, 5, 1, 0, 0, false},   {"move 30 phase 2", 13, 30, 2, 0, 0, false},
      {"move 63 phase 1", 13, 63, 1, 0, 0, false}, {"move 63 phase 2", 13, 63, 2, 0, 0, true},
  };
  CChara* c = NewFighter(1);
  for (const Row& r : rows) {
    c->Status.ActionState = r.state;
    c->Status.MoveId = r.moveId;
    c->Status.MovePhase = r.phase;
    c->Status.MoveHeld = r.held;
    c->Status.MoveSlotIndex = 1;
    c->NormalSlot[1].ChargeKind = r.chargeKind;
    EXPECT_EQ(c->HasSlideFriction(), r.friction) << r.name;
  }
}

TEST_F(CharaCues, CuesStillPlayLocallyWhenNotHosting) {
  fightertest::SetHosting(false);
  CChara* c = NewFighter(1);
  uint8_t voice = c->PlayVoice(0);
  EXPECT_NE(voice, kNoFreeVoice);
  EXPECT_TRUE(c->SpawnEffect(&c->Status.Position, nullptr, 0, 100, 1, 0.0f, 0, 0, 5, 1));
  EXPECT_NE(c->Status.MoveEffect[0], nullptr);
}

}  // namespace
