// What happens when a shot meets a fighter: the swept contact with the fighter's coarse sphere
// and then its hit spheres, re-hit timing and hits per fighter, the guard, and the hand-off of
// damage and reaction to the fighter. The blast, the effect-driven shot, the walking model and
// the placed objects have tests of their own; shots also act as solid bodies in the fighters'
// motion. What a contact causes for the shot itself is Impact's.
#include <cmath>

#include "engine/app.h"
#include "engine/effect.h"
#include "engine/geometry.h"
#include "engine/meshslots.h"
#include "engine/skinmesh.h"
#include "game/battle/shot.h"
#include "game/fighter/chara.h"

namespace {

constexpr uint8_t kModelAttachPoints = 9;

CVector3 BodyPoint(const CChara* c) {
  CVector3 p;
  c->GetBodyPoint(&p);
  return p;
}

// Chara indices are 0..31; the last entry of the shot's tables is not a fighter's.
uint8_t IndexOf(const CChara* c) {
  uint8_t i = c->GetCharaIndex();
  return i < 32 ? i : 0;
}

bool HasHitSpheres(const CChara* c) { return c->HitSpheres && c->HitSpherePositions && c->HitSphereCount > 0; }

// The shot sphere (at `from`, radius, moving by `move`) against the fighter's coarse sphere.
bool CoarseSweep(const CChara* c, const CVector3& from, float radius, const CVector3& move, CVector3* contact) {
  CVector3 a = from, b = BodyPoint(c);
  CVector3 fm = c->Status.FrameMotion;
  return CollideSpheres(&a, radius, &move, &b, c->Height, &fm, contact, 0);
}

// The first group-0 hit sphere, in order, that the shot sphere sweeps into. With `sphereAt`
// the sphere's position at first contact is returned as well.
bool SweepHitSpheres(const CChara* c, const CVector3& from, float radius, const CVector3& move, CVector3* contact,
                     int* which = nullptr, CVector3* sphereAt = nullptr) {
  if (!HasHitSpheres(c)) return false;
  const CVector3 fm = c->Status.FrameMotion;
  for (uint8_t j = 0; j < c->HitSphereCount; ++j) {
    if (c->HitSpheres[j].Group != 0) continue;
    CVector3 a = from, b = c->HitSpherePositions[j];
    if (CollideSpheres(&a, radius, &move, &b, c->HitSpheres[j].Radius, &fm, contact, sphereAt ? 1 : 0)) {
      if (which) *which = j;
      if (sphereAt) *sphereAt = b;
      return true;
    }
  }
  return false;
}

// The flat wave touches only where a segment crosses its plane near enough to its centre.
bool CrossesWave(const CVector3& from, const CVector3& to, const CVector3& centre, const CVector3& normal,
                 float radius) {
  CVector3 hit;
  if (!IntersectSegmentPlane(&to, &from, &centre, &normal, &hit)) return false;
  return (hit - centre).Length() < radius;
}

void SpawnAt(CChara* c, int16_t effect, const CVector3& at) {
  if (effect >= 0) c->SpawnEffect(&at, nullptr, 1, effect, 0, 0.0f, kNoSelector, kNoSelector, kEffectSlotNone, 1);
}

CVector3 Unit(const CVector3& v) { return v.Normalized(); }

}  // namespace

bool CShot::HitChara(CChara* chara) {
  if (!chara || Type.HitType == 15 || chara == Owner) return false;
  const uint8_t id = Type.Id;
  if (id == 100) return HitCharaBlast(chara);
  if (id == 66) return HitCharaByEffect(chara);
  if (id == 73) return HitCharaByModel(chara);
  if (Type.Kind == kShotPlaced) return HitCharaPlaced(chara);
  if (Type.Radius <= 0.0f) return false;

  const uint8_t idx = IndexOf(chara);
  CVector3 s = Position;
  if (id == 63) s.y += 12.0f;
  if (id == 72) {
    if (Type.Lifetime >= 2.0f) return false;
    s.y += Type.Radius;
  }
  if (!CoarseSweep(chara, s, Type.Radius, Step, nullptr)) return false;

  const CVector3 b = BodyPoint(chara);
  if (id == 32) {
    CVector3 u = Unit(Velocity);
    CVector3 to = b - u * chara->Radius + chara->Status.FrameMotion - Step;
    if (!CrossesWave(b, to, s, u, Type.Radius)) return false;
  }

  if (Type.Kind == kShotAnimated) {
    if (RehitTimer[idx] <= 0.0f) {
      RehitTimer[idx] = Type.RehitInterval;
      Impact(chara, &s, 1);
    }
    return true;
  }

  // The guard: while the re-hit timer runs a guarded contact shows nothing and costs nothing.
  const bool waiting = RehitTimer[idx] > 0.0f;
  CVector3 contact = s;
  if (chara->TestGuard(&s, &Step, Type.Radius, Type.GuardBreak, waiting ? int16_t(-1) : Type.HitEffect, Owner, id,
                       waiting ? int16_t(0) : Type.Damage, &contact)) {
    Impact(chara, &contact, 2);
    if (RehitTimer[idx] <= 0.0f) RehitTimer[idx] = Type.RehitInterval;
    if (Type.DestroyOnHit) {
      Destroy();
      return true;
    }
    CharaStatus& cs = chara->Status;
    if (Type.Kind == kShotBeam && Owner && cs.Guard.Kind == 7 && cs.GrabPartner == Owner) {
      cs.HeldShots[0] = this;
      Target = chara;
    }
    return true;
  }

  if (HitCount[idx] >= Type.HitsPerTarget || RehitTimer[idx] > 0.0f) return false;
  CVector3 c;
  if (!SweepHitSpheres(chara, s, Type.Radius, Step, &c)) return false;

  CVector3 d;
  if (id == 32) {
    d = Unit(b - s);
  } else if (id == 109) {
    d = b - c;
    d.y = 0.0f;
    d = Unit(d);
  } else {
    d = Unit(b - c);
  }
  ++HitCount[idx];
  RehitTimer[idx] = Type.RehitInterval;
  // The last allowed hit of a multi-hit shot knocks the fighter down.
  uint8_t hitType = (Type.HitsPerTarget >= 2 && HitCount[idx] >= Type.HitsPerTarget) ? uint8_t(10) : Type.HitType;
  hitType = chara->GetHitDirection(&d, hitType);
  chara->StartHitReaction(Type.Damage, Type.Knock, &d, hitType, Owner, Type.Kind == kShotBeam ? 1 : 0);
  SpawnAt(chara, Type.HitEffect, id == 32 ? b : c);
  Impact(chara, &c, 1);
  if (id == 88) {
    chara->Status.PowerUpTime = 5.0f;
    chara->SetTarget(nullptr);
  }
  if (Type.DestroyOnHit) {
    Destroy();
    return true;
  }
  if (Type.Kind == kShotBeam || Type.Kind == kShotBlast || id == 32 || id == 64 || id == 72) return true;
  // The shot's sweep ends at the fighter: the stage pass moves it only that far.
  Step = c - Position;
  return true;
}

bool CShot::HitCharaBlast(CChara* chara) {
  if (!chara || chara == Target || Type.Radius <= 0.0f) return false;
  const uint8_t idx = IndexOf(chara);
  const CVector3 b = BodyPoint(chara);
  {
    CVector3 a = Position, p = b, fm = chara->Status.FrameMotion;
    if (!CollideSpheres(&a, Type.Radius, &Step, &p, 0.0f, &fm, nullptr, 0)) return false;
  }
  // 2.5 % weaker per unit of distance. The fighter's point may have moved farther than the
  // blast reaches: past 40 units nothing is left, rather than a negative factor wrapping the
  // 16-bit damage and turning the knock into a pull.
  float f = 1.0f - (b - Position).Length() * 0.025f;
  if (f > 1.0f) f = 1.0f;
  if (f <= 0.0f) return false;
  const int16_t damage = int16_t(uint16_t(float(Type.Damage) * f));
  const float knock = Type.Knock * f;
  uint8_t guardBreak, hitType;
  if (knock <= 15.0f) {
    guardBreak = 0;
    hitType = 4;
  } else if (knock <= 30.0f) {
    guardBreak = 2;
    hitType = 5;
  } else {
    guardBreak = 3;
    hitType = 10;
  }

  CVector3 contact = Position;
  if (chara->TestGuard(&Position, &Step, Type.Radius, guardBreak, -1, Owner, 100,
                       RehitTimer[idx] > 0.0f ? int16_t(0) : damage, &contact)) {
    Impact(chara, &contact, 2);
    if (RehitTimer[idx] <= 0.0f) RehitTimer[idx] = Type.RehitInterval;
    return true;
  }
  if (HitCount[idx] >= Type.HitsPerTarget || RehitTimer[idx] > 0.0f) return false;
  CVector3 c;
  if (!SweepHitSpheres(chara, Position, Type.Radius, Step, &c)) return false;
  ++HitCount[idx];
  RehitTimer[idx] = Type.RehitInterval;
  CVector3 d = Unit(b - c);
  chara->StartHitReaction(damage, knock, &d, chara->GetHitDirection(&d, hitType), Owner, 0);
  Impact(chara, &c, 1);
  return true;
}

bool CShot::HitCharaByEffect(CChara* chara) {
  if (!chara) return false;
  const uint8_t idx = IndexOf(chara);
  CEffectInstance* e = Effect[0];
  if (!e || RehitTimer[idx] > 0.0f || !HasHitSpheres(chara)) return false;
  const CEffectDefinition* def = e->GetDefinition();
  if (!def || !def->elements) return false;

  CMatrix turn, place;
  turn.SetRotationZXY(e->GetDirection());
  place.SetTranslation(e->GetPosition());
  const CMatrix world = turn * place;
  const float time = e->GetTime();
  const CVector3 fm = chara->Status.FrameMotion;

  for (uint8_t k = 0; k < def->elementCount; ++k) {
    const EffectElementRecord& el = def->elements[k];
    if (!(el.flags & 0x80)) continue;
    const EffectElementState* st = e->GetElementState(k);
    if (!st || !st->particles || !el.particles) continue;
    const int length = el.segmentCount;
    const float span = el.endTime - el.startTime;
    // How much of each particle's trail has grown by now; an element of no length is grown.
    int grown = span > 0.0f ? int(float(length + 1) * (time - el.startTime) / span) : length;
    if (grown > length) grown = length;
    for (uint16_t p = 0; p < el.particleCount; ++p) {
      const CVector3* points = st->particles[p].points;
      if (!points) continue;
      for (int i = 0; i < grown; ++i) {
        CVector3 a = points[i].Transform(world);
        CVector3 a2 = points[i + 1].Transform(world);
        CVector3 move = a2 - a;
        const float r = i == 0 ? 10.0f : 5.5f;
        for (uint8_t j = 0; j < chara->HitSphereCount; ++j) {
          if (chara->HitSpheres[j].Group != 0) continue;
          CVector3 sa = chara->HitSpherePositions[j], sb = a, c;
          if (!CollideSpheres(&sa, chara->HitSpheres[j].Radius, &fm, &sb, r, &move, &c, 0)) continue;
          ++HitCount[idx];
          RehitTimer[idx] = Type.RehitInterval;
          CVector3 d = Unit(BodyPoint(chara) - c);
          chara->StartHitReaction(Type.Damage, Type.Knock, &d, chara->GetHitDirection(&d, Type.HitType), Owner, 0);
          SpawnAt(chara, Type.HitEffect, c);
          Impact(chara, &c, 1);
          return true;
        }
      }
    }
  }
  return false;
}

bool CShot::HitCharaByModel(CChara* chara) {
  if (!chara) return false;
  const uint8_t idx = IndexOf(chara);
  CSkinMesh* mesh = GetSkinMesh(1);
  if (!mesh || !mesh->GetAttachPoints() || mesh->GetAttachPointCount() < kModelAttachPoints || !TracePoints)
    return false;
  if (RehitTimer[idx] > 0.0f || !HasHitSpheres(chara) || !chara->PrevHitSpherePositions) return false;
  const SkinAttachPoint* attach = mesh->GetAttachPoints();
  for (uint8_t i = 0; i < chara->HitSphereCount; ++i) {
    if (chara->HitSpheres[i].Group != 0) continue;
    for (uint8_t j = 0; j < kModelAttachPoints; ++j) {
      CVector3 a = TracePoints[j];
      CVector3 prev = chara->PrevHitSpherePositions[i];
      CVector3 move = chara->HitSpherePositions[i] - prev;
      CVector3 c;
      if (!CollideSpheres(&a, attach[j].radius, &Step, &prev, chara->HitSpheres[i].Radius, &move, &c, 0)) continue;
      ++HitCount[idx];
      RehitTimer[idx] = Type.RehitInterval;
      CVector3 d = Unit(BodyPoint(chara) - c);
      chara->StartHitReaction(Type.Damage, Type.Knock, &d, chara->GetHitDirection(&d, Type.HitType), Owner, 0);
      SpawnAt(chara, 8, c);
      chara->PlaySound(22, &c, 0, 0);
      Impact(chara, &c, 1);
      return true;
    }
  }
  return false;
}

bool CShot::HitCharaPlaced(CChara* chara) {
  if (!chara) return false;
  const uint8_t idx = IndexOf(chara);
  CVector3 c;
  if (!CoarseSweep(chara, Position, Type.Radius, Step, &c)) return false;
  const CVector3 b = BodyPoint(chara);

  // Push the fighter out to both radii apart.
  CharaStatus& cs = chara->Status;
  const float apart = chara->Radius + Type.Radius + 0.1f;
  CVector3 v = Position - b;
  const float len = v.Length();
  if (len <= 0.1f) {
    // On top of each other there is no line between them: toward the arena centre, or
    // backwards when the fighter stands on the centre itself.
    CVector3 n = cs.Position.Normalized();
    if (n.LengthSquared() == 0.0f) {
      CMatrix yaw;
      yaw.SetRotationY(cs.Rotation.y);
      n = CVector3(0, 0, -1).Transform(yaw);
    }
    cs.Position -= n * apart;
  } else if (len < apart) {
    cs.Position -= v * (1.0f / len) * (apart - len);
  }

  CVector3 sphereContact;
  if (SweepHitSpheres(chara, Position, Type.Radius, Step, &sphereContact)) {
    c = sphereContact;
    if (chara->IsAttackActive() && RehitTimer[idx] <= 0.0f) {
      // An attack wears the object down, once per interval.
      RehitTimer[idx] = Type.RehitInterval;
      Type.Damage = int16_t(int(Type.Damage) - int(cs.AttackDamage));
      SpawnAt(chara, cs.AttackHitEffect, c);
      if (cs.AttackHitSound != -1) chara->PlaySound(uint16_t(cs.AttackHitSound), &c, 0, 0);
    }
  }

  CVector3 n = Unit(b - c);
  if (chara->BounceOffWall(&n)) chara->PlaySound(31, &c, 0, 0);
  Impact(chara, &c, 1);
  if (Type.DestroyOnHit || Type.Damage <= 0) {
    ++chara->Stats.PlacedShotsBroken;
    Destroy();
  }
  return true;
}

bool CShot::TestHitChara(CChara* chara, int clip) {
  if (!chara) return false;
  if (!CoarseSweep(chara, Position, Type.Radius, Step, nullptr)) return false;
  CVector3 c;
  if (!SweepHitSpheres(chara, Position, Type.Radius, Step, &c)) return false;
  SpawnAt(chara, Type.HitEffect, c);
  if (clip) Step = c - Position;
  if (Type.DestroyOnHit) Destroy();
  return true;
}

void CShot::ApplyToCharaMotion(CChara* chara) {
  if (!chara || Type.HitType == 15 || chara == Owner || Type.Radius <= 0.0f || Type.Kind == kShotPlaced) return;
  const uint8_t id = Type.Id;
  if (id == 100 && chara == Target) return;
  if (id == 60 || id == 64 || id == 66 || id == 73) return;
  const uint8_t idx = IndexOf(chara);
  if (HitCount[idx] >= Type.HitsPerTarget) return;

  CharaStatus& cs = chara->Status;
  const CVector3 b = BodyPoint(chara);
  CVector3 r = Position;
  if (id == 63 && chara->IsHittable() && Type.Lifetime >= 0.8f) {
    // Suction: the nearer the centre, the harder the pull.
    r.y += 12.0f;
    CVector3 v = r - b;
    float a = 300.0f - v.Length();
    if (a >= 0.0f) cs.FrameMotion += Unit(v) * (a * GetFrameSeconds());
  }
  if (id == 72) {
    if (Type.Lifetime >= 2.0f) return;
    r.y += Type.Radius;
  }
  if (!CoarseSweep(chara, r, Type.Radius, Step, nullptr)) return;
  if (id == 32 && !CrossesWave(b, b + cs.FrameMotion, r, Unit(Velocity), Type.Radius)) return;

  int which = -1;
  CVector3 at;
  if (!SweepHitSpheres(chara, r, Type.Radius, Step, nullptr, &which, &at)) return;
  // The fighter stops where its sphere first touches the shot.
  cs.FrameMotion = at - chara->HitSpherePositions[which];
}
