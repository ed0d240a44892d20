// Fighter collision: a body against the stage's collision mesh (the frame's sweep, the contact
// after the move, the blocked-move probe) and against other fighters (stopping two moving
// bodies at their contact, and keeping fighters out of a raised guard or shield).
#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/geometry.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_action.h"
#include "game/fighter/chara_util.h"

using namespace chara_action;

namespace {

// The collision triangles of a stage, with every index checked against the vertex count
// (the arrays come from a model file).
struct Triangles {
  const CVector3* v = nullptr;
  const uint16_t* i = nullptr;
  uint32_t vertices = 0;
  uint32_t count = 0;
  explicit Triangles(CStage* stage) {
    if (!stage || !stage->HasCollision()) return;
    MeshPositions* p = stage->GetCollisionVertices();
    MeshIndices* t = stage->GetCollisionTriangles();
    if (!p->positions || !t->indices) return;
    v = p->positions;
    i = t->indices;
    vertices = p->count;
    count = t->count;
  }
  bool Get(uint32_t f, const CVector3** a, const CVector3** b, const CVector3** c) const {
    uint16_t ia = i[3 * f], ib = i[3 * f + 1], ic = i[3 * f + 2];
    if (ia >= vertices || ib >= vertices || ic >= vertices) return false;
    *a = &v[ia];
    *b = &v[ib];
    *c = &v[ic];
    return true;
  }
};

void SpanBox(const CVector3& p, const CVector3& q, float widen, float* box) {
  box[0] = std::min(p.x, q.x) - widen;
  box[1] = std::min(p.y, q.y) - widen;
  box[2] = std::min(p.z, q.z) - widen;
  box[3] = std::max(p.x, q.x) + widen;
  box[4] = std::max(p.y, q.y) + widen;
  box[5] = std::max(p.z, q.z) + widen;
}

bool CarriesGrabbed(const CChara* a, const CChara* b) {
  const CharaStatus& s = a->Status;
  return s.ActionState == 13 && s.MoveId == 63 && s.MovePhase == 1 && (s.AttackHitMask & b->CharaBit);
}

bool GuardIsUp(const CChara* g) {
  const CharaStatus& s = g->Status;
  if (s.ActionState == 23 && g->Animation == g->Motion[15]) return true;
  if (s.ActionState == 13 && (s.MoveVariant == 2 || s.MoveVariant == 3)) return true;
  return s.ActionState == 13 && s.MoveHitPhase != 0 && s.Guard.WallDurability > 0;
}

// A braking fighter stops 0.01 short of the other instead of touching it.
CVector3 BrakingMotion(const CVector3& own, const CVector3& other, float radii) {
  CVector3 d = other - own;
  return d - d.Normalized() * (radii + 0.01f);
}

}  // namespace

void CChara::SweepAgainstStage(CStage* stage) {
  Triangles tris(stage);
  if (!tris.count || (Status.DisabledActions & kNoHitNoCollision)) return;
  CVector3 c = GetCharaCentre(this);
  CVector3 m = Status.FrameMotion;
  float length = m.Length();
  CVector3 end = c + m;
  float box[6];
  SpanBox(c, end, Radius, box);
  for (uint32_t f = 0; f < tris.count; ++f) {
    const CVector3 *a, *b, *d;
    if (!tris.Get(f, &a, &b, &d) || IsTriangleOutsideBox(a, b, d, box)) continue;
    CVector3 hit;
    if (!IntersectSegmentTriangle(&end, &c, a, b, d, &hit)) continue;
    float h = (hit - c).Length();
    if (h <= length) length = h - Radius;
  }
  Status.FrameMotion = m.Normalized() * length;
}

bool CChara::ResolveStageContact(CStage* stage) {
  Triangles tris(stage);
  if (!tris.count || (Status.DisabledActions & kNoHitNoCollision)) return false;
  bool pushed = false;
  const CVector3& half = HalfExtents;
  for (uint32_t f = 0; f < tris.count; ++f) {
    const CVector3 *a, *b, *d;
    if (!tris.Get(f, &a, &b, &d)) continue;
    CVector3 c = GetCharaCentre(this);
    float box[6] = {c.x - half.x, c.y - half.y, c.z - half.z, c.x + half.x, c.y + half.y, c.z + half.z};
    if (IsTriangleOutsideBox(a, b, d, box)) continue;
    CVector3 e1 = *b - *a, e2 = *d - *b;
    CVector3 n = e1.Cross(&e2).Normalized();
    if (n.y >= 0.8f) n = CVector3(0, 1, 0);
    CVector3 reach = n.ComponentProduct(half);
    CVector3 from = c + reach, to = c - reach;
    CVector3 hit;
    if (!IntersectSegmentTriangle(&to, &from, a, b, d, &hit)) continue;
    CVector3 shift = hit + reach - c;
    Status.Position += shift;
    if (HitSpherePositions && HitSphereCount > 1) HitSpherePositions[1] += shift;
    pushed = true;
    if (n.y > 0.1f) Status.OnGround = 1;
    if (BounceOffWall(&n)) PlaySound(31, &Status.Position, 0, 0);
  }
  return pushed;
}

bool CChara::TestStageMove(const CVector3* direction, CStage* stage) {
  Triangles tris(stage);
  if (!tris.count || !direction) return false;
  CVector3 c = GetCharaCentre(this);
  CVector3 end = c + *direction;
  float box[6];
  SpanBox(c, end, 0.0f, box);
  for (uint32_t f = 0; f < tris.count; ++f) {
    const CVector3 *a, *b, *d;
    if (!tris.Get(f, &a, &b, &d) || IsTriangleOutsideBox(a, b, d, box)) continue;
    if (SegmentCrossesTriangleFront(&c, &end, a, b, d, nullptr)) return true;
  }
  return false;
}

void CChara::CollideWithChara(CChara* other) {
  CChara* a = this;
  CChara* b = other;
  if (!b || b == a) return;
  if (CarriesGrabbed(a, b) || CarriesGrabbed(b, a)) return;

  CVector3 qa = GetCharaCentre(a), qb = GetCharaCentre(b);
  float dy = qa.y - qb.y;
  float ea = a->HalfExtents.y - a->Radius, eb = b->HalfExtents.y - b->Radius;
  if (std::fabs(dy) <= a->HalfExtents.y + b->HalfExtents.y - a->Radius - b->Radius) {
    qa.y = qb.y;
  } else if (dy < 0.0f) {
    qa.y += ea;
    qb.y -= eb;
  } else {
    qa.y -= ea;
    qb.y += eb;
  }
  CVector3& ma = a->Status.FrameMotion;
  CVector3& mb = b->Status.FrameMotion;
  CVector3 w = qb - qa;
  CVector3 minusW = -w;
  float e = ma.Dot(&w);
  float l = mb.Dot(&minusW);
  float m = ma.Dot(&mb);
  float g = ma.Length(), h = mb.Length();
  const float ra = a->Radius, rb = b->Radius;
  const CVector3 still;

  CVector3 sa = qa, sb = qb;
  bool contact = false;
  if (e >= 0.0f && l >= 0.0f) {
    if (CollideSpheres(&sa, ra, &ma, &sb, rb, &mb, nullptr, 1)) {
      ma = sa - qa;
      mb = sb - qb;
      contact = true;
    }
  } else if (e >= 0.0f && l < 0.0f && m >= 0.0f && h < g) {
    sb = qb + mb;
    if (CollideSpheres(&sa, ra, &ma, &sb, rb, &still, nullptr, 1)) {
      ma = sa - qa;
      contact = true;
    }
  } else if (e < 0.0f && l >= 0.0f && m >= 0.0f && h > g) {
    sa = qa + ma;
    if (CollideSpheres(&sb, rb, &mb, &sa, ra, &still, nullptr, 1)) {
      mb = sb - qb;
      contact = true;
    }
  }
  if (!contact) return;
  // The braking motion runs from the fighter's own centre to 0.01 short of where the other
  // one is at the contact.
  if (a->Animation == a->Motion[8])
    ma = BrakingMotion(qa, sb, ra + rb);
  else if (b->Animation == b->Motion[8])
    mb = BrakingMotion(qb, sa, ra + rb);
}

bool CChara::PushOutOfGuard(CChara* other) {
  if (!other || other == this || !GuardIsUp(this)) return false;
  CharaStatus& s = Status;
  CVector3 centre = s.Position + TurnedAboutY(s.Guard.Offset, s.Rotation.y);
  CVector3 f = Facing(this);
  CVector3 oc = GetCharaCentre(other);
  uint8_t kind = s.Guard.Kind;
  if (kind == 0 || kind == 4) {
    CVector3 end = oc - f * (other->Radius + 0.1f);
    CVector3 hit;
    if (!IntersectSegmentPlane(&end, &oc, &centre, &f, &hit)) return false;
    if ((hit - centre).Length() > s.Guard.Radius) return false;
    float pen = other->Radius + 0.1f - (hit - oc).Length();
    s.Position -= f * (pen * 0.5f);
    other->Status.Position += f * (pen * 0.5f);
    return true;
  }
  if (kind == 1 || kind == 2 || kind == 3 || kind == 8) {
    CVector3 v = centre - oc;
    float reach = other->Radius + s.Guard.Radius + 0.1f;
    float distance = v.Length();
    if (!(distance < reach)) return false;
    float pen = reach - distance;
    CVector3 k = TurnedAboutY(CVector3(0, 0, 1), s.Rotation.y);
    if (s.Guard.Arc < 180.0f && v.AngleTo(&k) > s.Guard.Arc) return false;
    if (other == s.GrabPartner) return true;
    if (kind == 8 && s.MoveHitPhase) {
      other->Status.Position -= k * pen;
    } else {
      s.Position += k * (pen * 0.5f);
      other->Status.Position -= k * (pen * 0.5f);
    }
    return true;
  }
  return false;
}
