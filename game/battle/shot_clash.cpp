// Shots against shots: a clash wears both shots' Damage down (a placed object's hit points),
// beams cut each other and never lose damage, and the walking model tramples shots with its
// nine spheres. Only the host destroys shots; a network client makes a worn-out shot stop
// touching and waits for the host's word.
#include "engine/effect.h"
#include "engine/geometry.h"
#include "engine/meshslots.h"
#include "engine/skinmesh.h"
#include "game/battle/shot.h"
#include "game/fighter/chara.h"

namespace {

constexpr uint8_t kModelAttachPoints = 9;

bool Sweep(const CShot* a, const CShot* b, CVector3* contact) {
  CVector3 pa = a->Position, pb = b->Position;
  return CollideSpheres(&pa, a->Type.Radius, &a->Step, &pb, b->Type.Radius, &b->Step, contact, 0);
}

bool IsBeam(const CShot* s) { return s->Type.Kind == kShotBeam; }

void SpawnHitEffect(const CShot* shot, const CVector3& at) {
  if (shot->Type.HitEffect >= 0) SpawnEffect(&at, nullptr, true, uint16_t(shot->Type.HitEffect));
}

// A beam ends at a point: its step runs from its root to there.
void CutAt(CShot* beam, const CVector3& at) { beam->Step = at - beam->Position; }

// Two beams: one that breaks guards wins and cuts the other at its own tip; else both end at
// the contact.
void CutBeams(CShot* a, CShot* b, const CVector3& c) {
  const bool aWins = a->Type.GuardBreak == 8, bWins = b->Type.GuardBreak == 8;
  if (aWins && !bWins)
    CutAt(b, a->Position + a->Step);
  else if (bWins && !aWins)
    CutAt(a, b->Position + b->Step);
  else {
    CutAt(a, c);
    CutAt(b, c);
  }
}

// The wave's plane test: the other shot's segment must cross the wave's plane near its centre.
// A beam crossing it is cut at the crossing.
bool WaveMeets(const CShot* wave, const CVector3& normal, CShot* other) {
  CVector3 from = other->Position;
  CVector3 to = other->Position - normal * other->Type.Radius + other->Step - wave->Step;
  CVector3 hit;
  if (!IntersectSegmentPlane(&to, &from, &wave->Position, &normal, &hit)) return false;
  if ((hit - wave->Position).Length() >= wave->Type.Radius) return false;
  if (IsBeam(other)) CutAt(other, hit);
  return true;
}

int16_t Less(int16_t value, int16_t by) {
  int v = int(value) - int(by);
  if (v < -32768) v = -32768;
  if (v > 32767) v = 32767;
  return int16_t(v);
}

// What `self` loses to `other` in a clash (a and b the damages before the exchange).
void Wear(CShot* self, CShot* other, int16_t selfBefore, int16_t otherBefore, const CVector3& c) {
  const ShotTypeEntry& t = self->Type;
  if (t.Kind == kShotBeam || t.Kind == kShotBlast || t.Id == 32) return;
  if (t.Kind == kShotPlaced && IsBeam(other)) {
    // The object's own timer keeps a beam from wearing it down every pass.
    if (self->Type.Lifetime > 0.0f) return;
    self->Type.Damage = Less(self->Type.Damage, otherBefore);
    self->Type.Lifetime = other->Type.RehitInterval;
    SpawnHitEffect(other, c);
  } else if (t.Kind == kShotPlaced && other->Type.Kind == kShotBlast) {
    // A blast breaks an object it outweighs and leaves any other untouched.
    if (otherBefore >= selfBefore) self->Type.Damage = Less(self->Type.Damage, otherBefore);
  } else {
    self->Type.Damage = Less(self->Type.Damage, otherBefore);
  }
}

void CreditBreak(const CShot* broken, const CShot* a) {
  if (broken->Type.Kind == kShotPlaced && a->Target) ++a->Target->Stats.PlacedShotsBroken;
}

}  // namespace

int CShot::HitShot(CShot* other, bool host) {
  CShot* A = this;
  CShot* B = other;
  if (!B || B == A) return 0;
  const uint8_t ia = A->Type.Id, ib = B->Type.Id;
  if (A->Owner && A->Owner == B->Owner) {
    if ((ia == 94 || ia == 95) && (ib == 94 || ib == 95)) A->TestHitShot(B, nullptr);
    return 0;
  }
  if (A->Type.Radius <= 0.0f || B->Type.Radius <= 0.0f || A->Type.HitType == 15 || B->Type.HitType == 15) return 0;
  if (ia == 32 && ib == 32) return 0;
  for (uint8_t id : {ia, ib})
    if (id == 60 || id == 64 || id == 72) return 0;
  if (A->Type.Kind == B->Type.Kind && (A->Type.Kind == kShotBlast || A->Type.Kind == kShotPlaced)) return 0;
  if (ia == 20 && ib == 20) return 0;

  if (ia == 73 || ib == 73) {
    if (ia == 73 && ib == 73) return 0;
    if (ia == 73) return A->HitShotByModel(B, host) ? 5 : 0;
    return B->HitShotByModel(A, host) ? 3 : 0;
  }

  CVector3 c;
  if (!Sweep(A, B, &c)) return 0;
  if (ia == 32 && !WaveMeets(A, A->Velocity.Normalized(), B)) return 0;
  if (ib == 32 && !WaveMeets(B, B->Step.Normalized(), A)) return 0;

  int result = 1;
  const int16_t a = A->Type.Damage, b = B->Type.Damage;
  if (IsBeam(A) && IsBeam(B)) CutBeams(A, B, c);
  Wear(A, B, a, b, c);
  Wear(B, A, b, a, c);

  if (!host) {
    // The host's destroy message removes it; until then it touches nothing.
    for (CShot* s : {A, B}) {
      if (s->Type.Damage < 1 && s->Type.Radius > 0.0f) {
        SpawnHitEffect(s, c);
        s->Type.Radius = 0.0f;
      }
    }
    return result;
  }

  const bool bGone = B->Type.Damage < 1, aGone = A->Type.Damage < 1;
  if (bGone) {
    SpawnHitEffect(B, ia == 32 ? B->Position : c);
    CreditBreak(B, A);
    result = 5;
  }
  if (aGone) {
    SpawnHitEffect(A, ib == 32 ? A->Position : c);
    CreditBreak(A, A);
    result |= 2;
  }
  if (bGone) {
    B->Impact(nullptr, &c, 4);
    B->Destroy();
  }
  if (aGone) {
    A->Impact(nullptr, &c, 4);
    A->Destroy();
  }
  return result;
}

bool CShot::TestHitShot(CShot* other, CVector3* contact) {
  if (!other) return false;
  CVector3 c;
  if (!Sweep(this, other, &c)) return false;
  if (IsBeam(this) && IsBeam(other)) CutBeams(this, other, c);
  if (contact) *contact = c;
  return true;
}

bool CShot::HitShotByModel(CShot* other, bool host) {
  if (!other || other->Type.Id == 32 || !TracePoints) return false;
  CSkinMesh* mesh = GetSkinMesh(1);
  if (!mesh || !mesh->GetAttachPoints() || mesh->GetAttachPointCount() < kModelAttachPoints) return false;
  const SkinAttachPoint* attach = mesh->GetAttachPoints();
  for (uint8_t j = 0; j < kModelAttachPoints; ++j) {
    CVector3 a = TracePoints[j], b = other->Position, c;
    if (!CollideSpheres(&a, attach[j].radius, &Step, &b, other->Type.Radius, &other->Step, &c, 0)) continue;
    if (IsBeam(other) && other->Type.GuardBreak != 8) CutAt(other, c);
    if (host && (other->Type.Kind == kShotPlaced || other->Type.DestroyOnHit)) {
      other->Impact(nullptr, &c, 4);
      other->Destroy();
      return true;
    }
  }
  return false;
}
