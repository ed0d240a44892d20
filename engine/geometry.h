// Geometry tests under the collision code of fighters, shots and the stage, and the two byte
// fades of every fading picture and text. No state is kept.
//
// Mind the argument orders: the segment functions take the segment's END before its START,
// and ComputeBezierPoint takes the end point before the control point. A null required
// pointer makes a test report no contact; outputs marked "or null" are optional.
#pragma once

#include <cstdint>

#include "engine/math.h"

// Swept spheres over one step. True when they touch now (nothing moves then), or when moving
// by moveA and moveB they first touch at a fraction of the step in [0, 1]; with moveCentres
// the centres are moved to that moment. contact (or null) gets the middle of the overlap on
// the line of centres.
bool CollideSpheres(CVector3* centreA, float radiusA, const CVector3* moveA, CVector3* centreB,
                    float radiusB, const CVector3* moveB, CVector3* contact, int moveCentres);

bool IntersectSegmentPlane(const CVector3* end, const CVector3* start, const CVector3* planePoint,
                           const CVector3* normal, CVector3* hit);

// One-sided: only a segment running along the triangle's normal, n = (T1-T0) x (T2-T1), hits.
// slide (or null): the unit direction from the end's projection on the plane to the hit point;
// angle (or null): degrees between (hit - end) and (end's projection on the plane - end).
bool IntersectSegmentTriangleFront(const CVector3* end, const CVector3* start, const CVector3* t0,
                                   const CVector3* t1, const CVector3* t2, CVector3* hit,
                                   CVector3* slide, double* angle);
// The test the collision code of the stage, the fighters and the shots asks: does the
// segment running from `from` to `to` enter the triangle from its front side (the side its
// normal (T1-T0) x (T2-T1) points to), moving against the normal? A floor whose normal points
// up is crossed by a segment running down onto it, not by one rising through it. This is
// IntersectSegmentTriangleFront with `from` as its end and `to` as its start; call this one so
// the order cannot be got backwards. hit (or null) gets the crossing point.
bool SegmentCrossesTriangleFront(const CVector3* from, const CVector3* to, const CVector3* t0,
                                 const CVector3* t1, const CVector3* t2, CVector3* hit);
// Two-sided.
bool IntersectSegmentTriangle(const CVector3* end, const CVector3* start, const CVector3* t0,
                              const CVector3* t1, const CVector3* t2, CVector3* hit);

// box: minimum x, y, z then maximum x, y, z. True when all three vertices lie strictly beyond
// one face of the box; false means the triangle may touch it.
bool IsTriangleOutsideBox(const CVector3* t0, const CVector3* t1, const CVector3* t2,
                          const float* box);

// The quadratic Bezier point at t: (1-t)^2 start + 2t(1-t) control + t^2 end.
void ComputeBezierPoint(const CVector3* start, const CVector3* end, const CVector3* control,
                        CVector3* out, float t);

// One step per 17 ms of frame time at most (GetFrameMs), however long the frame. FadeInStep
// is true once the value is 255, FadeOutStep once it is 0.
bool FadeInStep(uint8_t* value, uint32_t* counterMs, int step);
bool FadeOutStep(uint8_t* value, uint32_t* counterMs, int step);
