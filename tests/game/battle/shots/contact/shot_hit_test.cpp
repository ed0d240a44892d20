// Shots against fighters on the sample fighter's real hit spheres: hits per fighter and re-hit
// timing, the guard, rows that never touch, the blast's falloff, the suction field and the
// placed objects' push-out and wear-down.
#include <cmath>
#include <string>
#include <vector>

#include "contact_support.h"
#include "engine/app.h"
#include "engine/effect.h"
#include "tools/sampledata/efc_writer.h"

namespace {

using contacttest::ContactTest;

// Keeps a beam pointed through the victim's chest for as long as the test runs.
void Pin(CShot* beam, const CVector3& through) {
  // Pin runs on every frame, so the lifetime is set back to 100 each time and the beam cannot run
  // out while the loop goes on.
  beam->Type.Lifetime = 100.0f;
  // The sweep reaches twice the distance to the chest, so its segment passes through the chest and
  // beyond. From 20 in front along z the step is (0, 0, 40), which runs from chest - 20 to chest +
  // 20.
  beam->Step = (through - beam->Position) * 2.0f;
}

TEST_F(ContactTest, BeamHitsAtMostItsCountApartAndKnocksDownLast) {
  struct Row {
    const char* name;
    uint8_t id;
    float power;
    int hits;
    float interval;
  } rows[] = {{"uncharged beam: 6 hits", 4, 0.0f, 6, 0.2f},
              {"charged beam: 12 hits", 4, 1.0f, 12, 0.2f},
              {"the quicker beam", 15, 0.0f, 6, 0.15f}};
  // Each row takes two new fighters (1 and 2, then 3 and 4, then 5 and 6), so no row sees the hit
  // counts or re-hit timers an earlier row left behind.
  uint8_t index = 1;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CChara* owner = Standing(index++, 0, CVector3(0, 0, -60));
    CChara* victim = Standing(index++, 1, CVector3(0, 0, 0));
    const CVector3 chest = Body(victim);
    // The beam starts 20 short of the victim's chest along z and points toward it along +z. The
    // row's power is passed as the charge.
    CShot* beam = Fire(r.id, chest - CVector3(0, 0, 20), CVector3(0, 0, 1), owner, victim, r.power);
    ASSERT_NE(beam, nullptr);
    // The per-target hit count comes from the spawn: 6 uncharged and 12 at power 1 for type 4.
    ASSERT_EQ(beam->Type.HitsPerTarget, r.hits);
    const uint8_t idx = victim->GetCharaIndex();
    const float lifeBefore = victim->Status.Life;
    std::vector<float> times;
    float now = 0.0f;
    // 300 frames of about 17 ms each run for roughly 5 s. That is enough for 12 hits spaced 0.2 s
    // apart, which take about 2.2 s.
    for (int frame = 0; frame < 300; ++frame) {
      Frame();
      now += GetFrameSeconds();
      // The test counts the re-hit timers down itself, over all 33 entries, but only while an
      // entry is under the hit limit. Once the limit is reached the timer stops and no further hit
      // can come.
      for (int i = 0; i < 33; ++i)
        if (beam->RehitTimer[i] > 0.0f && beam->HitCount[i] < beam->Type.HitsPerTarget)
          beam->RehitTimer[i] -= GetFrameSeconds();
      // The beam is re-pinned after the timers and before the contact test, so every frame's sweep
      // crosses the chest.
      Pin(beam, chest);
      uint8_t before = beam->HitCount[idx];
      bool touched = beam->HitChara(victim);
      // A hit is told by HitCount changing, not by the return value, because a contact can return
      // true without counting a hit. The guard test below shows exactly that.
      if (beam->HitCount[idx] != before) {
        times.push_back(now);
        EXPECT_TRUE(touched);
        // The beam keeps going through the fighter.
        EXPECT_TRUE(Alive(beam));
        // Only the hit that reaches HitsPerTarget may leave the victim in ActionState 12. Every
        // earlier hit must leave it in some other state.
        bool last = beam->HitCount[idx] == beam->Type.HitsPerTarget;
        EXPECT_EQ(victim->Status.ActionState == 12, last) << "hit " << times.size();
      }
    }
    ASSERT_EQ(int(times.size()), r.hits);
    for (size_t i = 1; i < times.size(); ++i) {
      // The timer falls in whole frames, so a gap can exceed the interval by up to one frame. With
      // 0.2 s and about 17 ms a frame, the hits land 12 frames apart, about 0.204 s.
      EXPECT_GE(times[i] - times[i - 1], r.interval - 1e-4f);
      EXPECT_LT(times[i] - times[i - 1], r.interval + 0.017f);
    }
    EXPECT_LT(victim->Status.Life, lifeBefore);
    EXPECT_TRUE(victim->Status.ReactionKind == 10 || victim->Status.ReactionKind == 11);
    // The beam is removed so the next row starts without this row's beam still in the shot list.
    beam->Destroy();
  }
}

// Only a shot allowed two hits or more knocks down with its last one; only type 88 takes the
// fighter's lock-on away (and powers it up for 5 s).
TEST_F(ContactTest, LastAllowedHitKnocksDownAndTypeEightyEightUnlocks) {
  struct Row {
    const char* name;
    uint8_t id;
    uint8_t hitsPerTarget;
    bool knockedDown;  // after the last allowed hit
    bool unlocks;
  } rows[] = {{"two hits: the second knocks down", 0, 2, true, false},
              {"one hit keeps its own hit type", 0, 1, false, false},
              {"type 88", 88, 1, false, true}};
  uint8_t index = 1;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CChara* owner = Standing(index++, 0, CVector3(0, 0, -60));
    CChara* victim = Standing(index++, 1, CVector3(0, 0, 0));
    // The victim is given a lock-on, so the type 88 row has one to take away and the other rows
    // can show that theirs is kept.
    victim->SetTarget(owner);
    const CVector3 chest = Body(victim);
    CShot* shot = Fire(r.id, chest - CVector3(0, 0, 6), CVector3(0, 0, 1), owner, victim);
    ASSERT_NE(shot, nullptr);
    // The row's hit count replaces the type's own, and DestroyOnHit is cleared so the shot
    // survives to be hit again.
    shot->Type.HitsPerTarget = r.hitsPerTarget;
    shot->Type.DestroyOnHit = 0;
    shot->Type.Radius = 2.0f;
    const uint8_t idx = victim->GetCharaIndex();
    // Each hit resets the position, the step and the re-hit timer. The shot then touches at once,
    // sweeping from chest - 6 to chest + 2, with no frames in between.
    for (int hit = 1; hit <= r.hitsPerTarget; ++hit) {
      shot->Position = chest - CVector3(0, 0, 6);
      shot->Step = CVector3(0, 0, 8);
      shot->RehitTimer[idx] = 0.0f;
      ASSERT_TRUE(shot->HitChara(victim)) << hit;
      ASSERT_EQ(shot->HitCount[idx], hit);
      // Every hit before the last allowed one must leave ActionState 11.
      if (hit < r.hitsPerTarget) { EXPECT_EQ(victim->Status.ActionState, 11) << hit; }
    }
    EXPECT_EQ(victim->Status.ActionState == 12, r.knockedDown) << int(victim->Status.ActionState);
    EXPECT_EQ(victim->GetTarget() == nullptr, r.unlocks);
    EXPECT_EQ(victim->Status.PowerUpTime, r.unlocks ? 5.0f : 0.0f);
    shot->Destroy();
  }
}

TEST_F(ContactTest, GuardEndsADestroyOnHitShotAndLetsABeamGoOn) {
  struct Row {
    const char* name;
    uint8_t id;
    uint8_t guardKind;
    bool shotEnds;
  } rows[] = {{"shot that ends on contact", 0, 1, true}, {"beam", 4, 3, false}};
  uint8_t index = 1;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CChara* owner = Standing(index++, 0, CVector3(0, 0, -60));
    CChara* victim = Standing(index++, 1, CVector3(0, 0, 0));
    // The guard is started first. Its motion and kind are then set by hand, so each row chooses
    // which guard kind meets the shot.
    ASSERT_TRUE(victim->StartGuard(nullptr, 0, 0));
    victim->Animation = victim->Motion[15];
    victim->Status.Guard.Kind = r.guardKind;
    const CVector3 chest = Body(victim);
    CShot* shot = Fire(r.id, chest - CVector3(0, 0, 6), CVector3(0, 0, 1), owner, victim);
    ASSERT_NE(shot, nullptr);
    shot->Step = CVector3(0, 0, 8);
    const float life = victim->Status.Life;
    // A guarded contact still reports a touch but costs no life.
    EXPECT_TRUE(shot->HitChara(victim));
    EXPECT_EQ(Alive(shot), !r.shotEnds);
    EXPECT_EQ(victim->Status.Life, life);
    if (!r.shotEnds) {
      // A guarded beam counts no hit, but it does start the re-hit timer. Guarded contacts are
      // therefore spaced just like hits.
      EXPECT_EQ(shot->HitCount[victim->GetCharaIndex()], 0);
      EXPECT_GT(shot->RehitTimer[victim->GetCharaIndex()], 0.0f);
      shot->Destroy();
    }
  }
}

TEST_F(ContactTest, ACatchingGuardHoldsItsPartnersBeam) {
  CChara* owner = Standing(1, 0, CVector3(0, 0, -60));
  CChara* victim = Standing(2, 1, CVector3(0, 0, 0));
  ASSERT_TRUE(victim->StartGuard(nullptr, 0, 0));
  victim->Animation = victim->Motion[15];
  // Kind 7 together with the beam's owner as the victim's grab partner is what lets the guard hold
  // the beam.
  victim->Status.Guard.Kind = 7;
  victim->Status.GrabPartner = owner;
  const CVector3 chest = Body(victim);
  // The beam is fired with no target, so the Target checked below can only have been set by the
  // catch.
  CShot* beam = Fire(4, chest - CVector3(0, 0, 6), CVector3(0, 0, 1), owner, nullptr);
  ASSERT_NE(beam, nullptr);
  beam->Step = CVector3(0, 0, 8);
  EXPECT_TRUE(beam->HitChara(victim));
  EXPECT_EQ(victim->Status.HeldShots[0], beam);
  EXPECT_EQ(beam->Target, victim);
  // While the re-hit timer runs a guarded contact neither shows nor costs anything more.
  const float life = victim->Status.Life;
  EXPECT_TRUE(beam->HitChara(victim));
  EXPECT_EQ(victim->Status.Life, life);
  beam->Destroy();
  // Destroying the beam also clears it from the victim's held shots, so no held pointer is left
  // behind.
  EXPECT_EQ(victim->Status.HeldShots[0], nullptr);
}

TEST_F(ContactTest, RowsThatTouchNothing) {
  CChara* owner = Standing(1, 0, CVector3(0, 0, -60));
  CChara* victim = Standing(2, 1, CVector3(0, 0, 0));
  const CVector3 chest = Body(victim);
  struct Row {
    const char* name;
    uint8_t id;
    bool noHitsPerTarget;
  } rows[] = {{"hit type 15", 2, false}, {"no hits per target", 0, true}, {"own shot", 0, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The own-shot row is picked out by its name. It makes the victim the shot's owner.
    bool own = std::string(r.name) == "own shot";
    CShot* shot = Fire(r.id, chest - CVector3(0, 0, 3), CVector3(0, 0, 1), own ? victim : owner, victim);
    ASSERT_NE(shot, nullptr);
    if (r.noHitsPerTarget) shot->Type.HitsPerTarget = 0;
    shot->Step = CVector3(0, 0, 6);
    const float life = victim->Status.Life;
    EXPECT_FALSE(shot->HitChara(victim));
    EXPECT_TRUE(Alive(shot));
    EXPECT_EQ(victim->Status.Life, life);
    // A known motion is set before ApplyToCharaMotion, so any blocking or pushing by the shot
    // would show as a change.
    CVector3 motion(0, 0, -3);
    victim->Status.FrameMotion = motion;
    shot->ApplyToCharaMotion(victim);
    EXPECT_TRUE(contacttest::Same(victim->Status.FrameMotion, motion)) << "a shot that cannot hit does not block either";
    victim->Status.FrameMotion = CVector3();
    shot->Destroy();
  }
}

TEST_F(ContactTest, BlastSkipsItsTargetAndFallsOffWithDistance) {
  struct Row {
    const char* name;
    float distance;
    bool hits;
    float lost;  // 40 x (1 - d x 0.025), truncated
  } rows[] = {
      {"at the centre", 0.0f, true, 40.0f},
      {"10 away", 10.0f, true, 30.0f},
      {"20 away", 20.0f, true, 20.0f},
      {"40 away: nothing left", 40.0f, false, 0.0f},
      // The fighter's point moved past the blast's reach: no wrap-around into a huge hit.
      {"44 away", 44.0f, false, 0.0f},
  };
  uint8_t index = 1;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CChara* victim = Standing(index++, 1, CVector3(0, 0, 0));
    CChara* target = Standing(index++, 1, CVector3(0, 0, 0));
    // The blast's centre is moved along x away from the victim's body point, by the row's
    // distance.
    CVector3 centre = Body(victim) + CVector3(r.distance, 0, 0);
    // The blast has no direction and no owner, a power of 40, and the other fighter as its target.
    CShot* blast = SpawnShot(&centre, nullptr, 40.0f, 100, nullptr, target, -1);
    ASSERT_NE(blast, nullptr);
    // A radius of 48 reaches beyond 40, where the falloff reaches zero. At 44 the factor would be
    // 1 - 44 x 0.025 = -0.1, so rows 40 and 44 test the falloff rather than the reach.
    blast->Type.Radius = 48.0f;
    blast->Step = CVector3();
    // The blast's target is passed over even though it stands in the same place as the victim.
    EXPECT_FALSE(blast->HitChara(target)) << "the fighter whose hit made the blast";
    const float life = victim->Status.Life, targetLife = target->Status.Life;
    EXPECT_EQ(blast->HitChara(victim), r.hits);
    EXPECT_FLOAT_EQ(life - victim->Status.Life, r.lost);
    EXPECT_EQ(target->Status.Life, targetLife);
    blast->Destroy();
  }
}

TEST_F(ContactTest, SuctionPullsHarderNearTheCentre) {
  CChara* victim = Standing(1, 1, CVector3(0, 0, 0));
  ASSERT_TRUE(victim->IsHittable());
  const CVector3 body = Body(victim);
  // The field's raised centre (12 above the shot) is 100 away along x.
  CVector3 at = body + CVector3(100, -12, 0);
  CShot* field = Fire(63, at, CVector3(1, 0, 0));
  ASSERT_NE(field, nullptr);
  field->Step = CVector3();
  victim->Status.FrameMotion = CVector3();
  field->ApplyToCharaMotion(victim);
  const float dt = GetFrameSeconds();
  // At 100 away the pull is 200 units a second, scaled by the frame time. Y stays 0 because the
  // raised centre sits level with the body point.
  EXPECT_NEAR(victim->Status.FrameMotion.x, 200.0f * dt, 1e-4f);
  EXPECT_NEAR(victim->Status.FrameMotion.y, 0.0f, 1e-5f);
  // A field about to end pulls no more.
  field->Type.Lifetime = 0.5f;
  victim->Status.FrameMotion = CVector3();
  field->ApplyToCharaMotion(victim);
  EXPECT_TRUE(contacttest::Same(victim->Status.FrameMotion, CVector3()));
}

TEST_F(ContactTest, PlacedObjectPushesTheFighterOutToBothRadii) {
  struct Row {
    const char* name;
    CVector3 offset;  // shot centre minus the fighter's body point
  } rows[] = {{"overlapping by 10", {0, 0, -25}}, {"coincident centres", {0, 0, 0}}};
  uint8_t index = 1;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The fighter stands away from the origin. In the coincident row the push then has a direction
    // to follow: along the fighter's position, toward the origin.
    CChara* c = Standing(index++, 1, CVector3(30, 0, 40));
    CVector3 centre = Body(c) + r.offset;
    CShot* object = Fire(110, centre, CVector3(0, 0, 1));
    ASSERT_NE(object, nullptr);
    object->Step = CVector3();
    const CVector3 before = c->Status.Position;
    EXPECT_TRUE(object->HitChara(c));
    const CVector3 moved = c->Status.Position - before;
    // The push-out leaves the centres both radii apart, plus a 0.1 margin.
    const float apart = c->Radius + object->Type.Radius + 0.1f;
    if (r.offset.Length() > 0.1f) {
      EXPECT_NEAR((centre - (Body(c) + moved)).Length(), apart, 1e-3f);
    } else {
      EXPECT_NEAR(moved.Length(), apart, 1e-3f);
      CVector3 toward = before.Normalized() * -1.0f;
      EXPECT_NEAR(moved.Normalized().Dot(&toward), 1.0f, 1e-5f);
    }
    EXPECT_TRUE(Alive(object)) << "a body does not break it";
    object->Destroy();
  }
}

TEST_F(ContactTest, AnAttackWearsAPlacedObjectDownOncePerInterval) {
  CChara* c = Standing(1, 1, CVector3(0, 0, 0));
  CVector3 centre = Body(c) + CVector3(0, 0, -40);
  CShot* object = Fire(114, centre, CVector3(0, 0, 1));
  ASSERT_NE(object, nullptr);
  // The object's centre is 40 from the body point, so a radius of 40.5 overlaps the fighter by
  // 0.5.
  object->Type.Radius = 40.5f;  // reaches into the body: the fighter's spheres touch it
  CharaStatus& s = c->Status;
  // The fighter is put straight into action 13 with one attack sphere of damage 25 and no hit
  // effect or sound. IsAttackActive confirms that the attack counts.
  s.ActionState = 13;
  s.MoveVariant = 0;
  s.AttackSpheres = 1;
  s.AttackDamage = 25;
  s.AttackHitEffect = -1;
  s.AttackHitSound = -1;
  ASSERT_TRUE(c->IsAttackActive());
  const int16_t start = object->Type.Damage;
  std::vector<float> wears;
  float now = 0.0f;
  for (int frame = 0; frame < 60; ++frame) {
    Frame();
    now += GetFrameSeconds();
    object->Update();
    object->Step = CVector3();
    // The position is reset every frame, so the object's push-out never moves the fighter out of
    // reach.
    c->Status.Position = CVector3();
    int16_t before = object->Type.Damage;
    object->HitChara(c);
    if (object->Type.Damage != before) {
      EXPECT_EQ(before - object->Type.Damage, 25);
      wears.push_back(now);
    }
  }
  // 60 frames make about 1 s, with at least 0.25 s between wears. That gives 4 or 5 wears,
  // depending on where the first one falls.
  ASSERT_GE(wears.size(), 4u);
  EXPECT_LE(wears.size(), 5u);
  for (size_t i = 1; i < wears.size(); ++i) EXPECT_GE(wears[i] - wears[i - 1], 0.25f - 1e-4f);
  EXPECT_EQ(start - object->Type.Damage, 25 * int(wears.size()));
  EXPECT_EQ(c->Stats.PlacedShotsBroken, 0u);

  // Worn out: it breaks and the fighter is credited.
  object->Type.Damage = 10;
  object->RehitTimer[c->GetCharaIndex()] = 0.0f;
  EXPECT_TRUE(object->HitChara(c));
  EXPECT_FALSE(Alive(object));
  EXPECT_EQ(c->Stats.PlacedShotsBroken, 1u);
}

TEST_F(ContactTest, AFighterThatGoesLeavesNoShotPointingAtIt) {
  CChara* owner = Standing(1, 0, CVector3(0, 0, -60));
  CChara* target = Standing(2, 1, CVector3(0, 0, 0));
  CShot* fired = Fire(0, CVector3(0, 0, -50), CVector3(0, 0, 1), owner, target);
  CShot* chasing = Fire(0, CVector3(0, 0, -50), CVector3(0, 0, 1), target, owner);
  ASSERT_TRUE(fired && chasing);
  // The owner is taken off the fixture's fighter list before being freed here, so the fixture no
  // longer holds it.
  for (auto it = fighters_.begin(); it != fighters_.end(); ++it)
    if (*it == owner) {
      fighters_.erase(it);
      break;
    }
  owner->Destroy();
  delete owner;
  // Destroying the fighter clears every link to it: the owner of the shot it fired and the target
  // of the shot chasing it. Links to other fighters are left as they were.
  EXPECT_EQ(fired->Owner, nullptr);
  EXPECT_EQ(fired->Target, target);
  EXPECT_EQ(chasing->Target, nullptr);
  // The shots go on and can still hit and end without touching the freed fighter.
  fired->Step = Body(target) - fired->Position;
  EXPECT_TRUE(fired->HitChara(target));
  EXPECT_FALSE(Alive(fired));
}

TEST_F(ContactTest, TheEffectShotHitsWhereItsParticlesPathsHaveGrown) {
  // Effect 247 of type 66: two particles whose straight paths grow 42 units along -z over 1 s.
  EfcSource efc;
  EfcElementSource reach = MakeEfcElement("white.png", 0.0f, 1.0f);
  reach.record.flags = kEfcRibbonPath;
  reach.record.particles = 1;
  reach.record.particleCount = 2;
  reach.record.segmentCount = 6;
  reach.record.pathShape = 1;
  reach.record.pathEnd = CVector3(0, 0, -42);
  reach.keyframes = {MakeEfcKeyframe(0.0f)};
  efc.elements.push_back(reach);
  // The effect is written to a file and loaded into slot 247, where shot type 66 looks for it.
  ASSERT_TRUE(WriteEfcFile(efc, "Effect/reach.efc"));
  ASSERT_TRUE(LoadEffectFromFile("Effect\\reach.efc", 247, false, ""));

  CChara* victim = Standing(1, 1, CVector3(0, 0, 0));
  const CVector3 root = Body(victim) + CVector3(0, 0, 36);
  CShot* shot = Fire(66, root, CVector3(0, 0, -1));
  ASSERT_NE(shot, nullptr);
  ASSERT_NE(shot->Effect[0], nullptr);
  CEffectInstance* e = shot->Effect[0];
  // The effect is placed at the shot's root with a zero direction, so the paths grow along their
  // own -z.
  e->SetPosition(root);
  e->SetDirection(CVector3());
  const uint8_t idx = victim->GetCharaIndex();

  // At 0.3 s the paths have grown 2 of their 6 segments: 18 units, short of the fighter.
  e->SetTime(0.3f);
  EXPECT_FALSE(shot->HitChara(victim));
  // Grown whole, they reach it.
  e->SetTime(1.0f);
  EXPECT_TRUE(shot->HitChara(victim));
  // One hit is counted, and the victim takes exactly the shot type's damage.
  EXPECT_EQ(shot->HitCount[idx], 1);
  EXPECT_EQ(victim->Stats.DamageTaken, uint32_t(shot->Type.Damage));
  // Not again before the re-hit interval.
  EXPECT_FALSE(shot->HitChara(victim));
  // Clearing the timer lets the same contact hit again at once.
  shot->RehitTimer[idx] = 0.0f;
  EXPECT_TRUE(shot->HitChara(victim));
  // Without its effect it touches nothing.
  delete shot->Effect[0];
  shot->Effect[0] = nullptr;
  shot->RehitTimer[idx] = 0.0f;
  EXPECT_FALSE(shot->HitChara(victim));
  shot->Destroy();
  // A placeholder goes back into slot 247, so the test's loaded effect does not remain there for
  // later tests.
  LoadPlaceholderEffect(247);
}

}  // namespace
