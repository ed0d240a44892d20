#include "engine/geometry.h"

#include <cmath>

#include "engine/app.h"

bool CollideSpheres(CVector3* centreA, float radiusA, const CVector3* moveA, CVector3* centreB,
                    float radiusB, const CVector3* moveB, CVector3* contact, int moveCentres) {
  if (!centreA || !moveA || !centreB || !moveB) return false;
  float r = radiusA + radiusB;
  CVector3 d = *centreB - *centreA;
  float dist = d.Length();
  if (dist <= r) {
    if (contact) *contact = *centreA + d.Normalized() * (radiusA + (r - dist) / 2);
    return true;
  }
  CVector3 v = *moveB - *moveA;
  float vv = v.LengthSquared();
  if (vv == 0) return false;
  float g = d.Dot(&v);
  float disc = g * g - vv * (d.LengthSquared() - r * r);
  if (disc < 0) return false;
  float root = std::sqrt(disc);
  float t0 = (-g - root) / vv, t1 = (-g + root) / vv;
  bool t0In = t0 >= 0 && t0 <= 1, t1In = t1 >= 0 && t1 <= 1;
  if (!t0In && !t1In) return false;
  CVector3 a = *centreA + *moveA * t0;
  CVector3 b = *centreB + *moveB * t0;
  if (moveCentres) {
    *centreA = a;
    *centreB = b;
  }
  if (contact) {
    CVector3 ab = b - a;
    *contact = a + ab.Normalized() * (radiusA + (r - ab.Length()) / 2);
  }
  return true;
}

bool IntersectSegmentPlane(const CVector3* end, const CVector3* start, const CVector3* planePoint,
                           const CVector3* normal, CVector3* hit) {
  if (!end || !start || !planePoint || !normal) return false;
  CVector3 dir = *end - *start;
  float c = normal->Dot(&dir);
  if (c == 0) return false;
  float t = (normal->Dot(planePoint) - normal->Dot(start)) / c;
  if (!(t >= 0 && t <= 1)) return false;
  if (hit) *hit = *start + dir * t;
  return true;
}

// Shared by both triangle tests: the hit point of the segment on the triangle, with the
// plane for the outputs of the one-sided test.
static bool SegmentTriangle(const CVector3* end, const CVector3* start, const CVector3* t0,
                            const CVector3* t1, const CVector3* t2, bool frontOnly, CVector3* hit,
                            CVector3* normal, float* planeOffset) {
  if (!end || !start || !t0 || !t1 || !t2) return false;
  CVector3 e1 = *t1 - *t0, e2 = *t2 - *t1, e3 = *t0 - *t2;
  CVector3 n = e1.Cross(&e2).Normalized();
  float d = -n.Dot(t0);
  float ds = n.Dot(start) + d;
  CVector3 dir = *end - *start;
  float f = dir.Dot(&n);
  if (frontOnly ? !(f > 0) : f == 0) return false;
  float t = -ds / f;
  if (!(t >= 0 && t <= 1)) return false;
  CVector3 h = *start + dir * t;
  CVector3 h0 = h - *t0, h1 = h - *t1, h2 = h - *t2;
  CVector3 c0 = e1.Cross(&h0), c1 = e2.Cross(&h1), c2 = e3.Cross(&h2);
  if (n.Dot(&c0) < 0 || n.Dot(&c1) < 0 || n.Dot(&c2) < 0) return false;
  *hit = h;
  *normal = n;
  *planeOffset = d;
  return true;
}

bool IntersectSegmentTriangleFront(const CVector3* end, const CVector3* start, const CVector3* t0,
                                   const CVector3* t1, const CVector3* t2, CVector3* hit,
                                   CVector3* slide, double* angle) {
  CVector3 h, n;
  float d;
  if (!SegmentTriangle(end, start, t0, t1, t2, true, &h, &n, &d)) return false;
  if (hit) *hit = h;
  CVector3 projected = *end - n * (n.Dot(end) + d);
  if (slide) *slide = (h - projected).Normalized();
  if (angle) {
    CVector3 back = h - *end, along = projected - *end;
    *angle = back.AngleTo(&along);
  }
  return true;
}

bool SegmentCrossesTriangleFront(const CVector3* from, const CVector3* to, const CVector3* t0,
                                 const CVector3* t1, const CVector3* t2, CVector3* hit) {
  return IntersectSegmentTriangleFront(from, to, t0, t1, t2, hit, nullptr, nullptr);
}

bool IntersectSegmentTriangle(const CVector3* end, const CVector3* start, const CVector3* t0,
                              const CVector3* t1, const CVector3* t2, CVector3* hit) {
  CVector3 h, n;
  float d;
  if (!SegmentTriangle(end, start, t0, t1, t2, false, &h, &n, &d)) return false;
  if (hit) *hit = h;
  return true;
}

bool IsTriangleOutsideBox(const CVector3* t0, const CVector3* t1, const CVector3* t2,
                          const float* box) {
  if (!t0 || !t1 || !t2 || !box) return false;
  const CVector3* v[3] = {t0, t1, t2};
  for (int axis = 0; axis < 3; ++axis) {
    bool below = true, above = true;
    for (const CVector3* p : v) {
      float c = axis == 0 ? p->x : axis == 1 ? p->y : p->z;
      if (!(c < box[axis])) below = false;
      if (!(c > box[axis + 3])) above = false;
    }
    if (below || above) return true;
  }
  return false;
}

void ComputeBezierPoint(const CVector3* start, const CVector3* end, const CVector3* control,
                        CVector3* out, float t) {
  if (!start || !end || !control || !out) return;
  *out = *start + (*control - *start) * (2 * t * (1 - t)) + (*end - *start) * (t * t);
}

bool FadeInStep(uint8_t* value, uint32_t* counterMs, int step) {
  if (!value || !counterMs) return false;
  *counterMs += GetFrameMs();
  if (*counterMs < 17) return false;
  *counterMs = 0;
  if (int(*value) + step > 254) {
    *value = 255;
    return true;
  }
  *value = uint8_t(*value + step);
  return false;
}

bool FadeOutStep(uint8_t* value, uint32_t* counterMs, int step) {
  if (!value || !counterMs) return false;
  *counterMs += GetFrameMs();
  if (*counterMs <= 16) return false;
  *counterMs = 0;
  if (step < int(*value)) {
    *value = uint8_t(*value - step);
    return false;
  }
  *value = 0;
  return true;
}
