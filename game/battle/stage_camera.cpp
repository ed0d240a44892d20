// From a battle camera to the device view and the network camera, with the screen shake
// added; camera keys; and keeping cameras and points inside the arena.
#include <cmath>

#include "engine/camera.h"
#include "engine/geometry.h"
#include "engine/mesh.h"
#include "engine/meshslots.h"
#include "game/battle/camera_rig.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "platform/gfx/meshutil.h"

namespace {

// The shake turns the view by moving the look-at point this far in front of the eye.
constexpr float kLookDistance = 12.0f;
// A collision wall closer than this along the view stops the camera's goal eye.
constexpr float kCameraWallDistance = 12.0f;

struct StageView {
  CVector3 eye;
  CVector3 ahead;  // the look-at point relative to the eye, shake included
  CVector3 up;
};

CVector3 TurnAboutY(const CVector3& v, float degrees) {
  CMatrix m;
  m.SetRotationY(degrees);
  return v.Transform(m);
}

// The event camera when it is active, else the rig; s is this frame's shake offset.
StageView ViewOf(const CameraRig* rig, const EventCamera* override, const CVector3& s) {
  StageView view;
  if (override && override->Active) {
    CVector3 d = (override->Target - override->Eye).Normalized() * kLookDistance;
    float yaw = RadToDeg(std::atan2(-d.x, -d.z));
    view.eye = override->Eye;
    view.ahead = d + TurnAboutY(s, yaw);
    view.up = override->Up;
  } else {
    CVector3 d = (rig->LookAt - rig->Eye).Normalized() * kLookDistance;
    view.eye = rig->Eye;
    view.ahead = d + TurnAboutY(s, rig->Angles.y);
    view.up = rig->Up;
  }
  return view;
}

// x 10000 truncated toward zero; an up vector longer than 3.2 saturates instead of wrapping.
int16_t PackUnit(float v) {
  float scaled = v * 10000.0f;
  if (!(scaled > -32768.0f)) return scaled != scaled ? 0 : -32768;
  if (scaled > 32767.0f) return 32767;
  return int16_t(scaled);
}

}  // namespace

void CStage::ApplyCamera(const CameraRig* rig, const EventCamera* override) {
  if (!rig) return;
  StageView view = ViewOf(rig, override, AdvanceShake(override));
  CVector3 lookAt = view.eye + view.ahead;
  SetCameraLookAt(0, 1, &view.eye, &lookAt, &view.up, 0);
}

void CStage::BuildNetCamera(NetCamera* out, const CameraRig* rig, const EventCamera* override) {
  if (!out || !rig) return;
  StageView view = ViewOf(rig, override, AdvanceShake(override));
  CVector3 look = view.ahead.Normalized();
  out->Eye = view.eye;
  out->Look[0] = PackUnit(look.x);
  out->Look[1] = PackUnit(look.y);
  out->Look[2] = PackUnit(look.z);
  out->Up[0] = PackUnit(view.up.x);
  out->Up[1] = PackUnit(view.up.y);
  out->Up[2] = PackUnit(view.up.z);
  out->DarkenAlpha = override ? override->DarkenAlpha : 0;
}

void InterpolateCameraKeys(const CameraKey* keys, uint32_t count, float time, CameraKey* out) {
  if (!keys || count == 0 || !out) return;
  if (count == 1 || time > keys[count - 1].Time) {
    *out = count == 1 ? keys[0] : keys[count - 1];
    return;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (keys[i].Time == time) {
      *out = keys[i];
      return;
    }
    if (i > 0 && keys[i].Time > time) {
      const CameraKey& a = keys[i - 1];
      const CameraKey& b = keys[i];
      float span = b.Time - a.Time;
      // Two keys of one time (only reachable before the first key): no slope to follow.
      if (span == 0) {
        *out = b;
        return;
      }
      float u = (time - a.Time) / span;
      out->Distance = a.Distance + (b.Distance - a.Distance) * u;
      out->Pitch = a.Pitch + (b.Pitch - a.Pitch) * u;
      out->Yaw = a.Yaw + (b.Yaw - a.Yaw) * u;
      out->Offset = a.Offset + (b.Offset - a.Offset) * u;
      out->UpFollows = b.UpFollows;
      return;
    }
  }
}

bool CStage::ClampCamera(CameraRig* rig) {
  if (!rig) return false;
  bool clamped = false;
  CVector3& goal = rig->GoalEye;
  if (goal.x < -HalfExtents.x) goal.x = -HalfExtents.x, clamped = true;
  else if (goal.x > HalfExtents.x) goal.x = HalfExtents.x, clamped = true;
  if (goal.z < -HalfExtents.z) goal.z = -HalfExtents.z, clamped = true;
  else if (goal.z > HalfExtents.z) goal.z = HalfExtents.z, clamped = true;
  if (!CollisionFlag) return clamped;

  // Only a loaded .x stage has its collision model in a slot.
  CXMesh* mesh = Loaded && !Scene ? GetXMesh(CollisionSlot) : nullptr;
  if (!mesh || !mesh->GetD3DXMesh()) return false;
  CVector3 dir = rig->Direction.Normalized();
  uint32_t face;
  float u, v, distance;
  bool hit = plat::IntersectMesh(*mesh->GetD3DXMesh(), {goal.x, goal.y, goal.z}, {dir.x, dir.y, dir.z}, &face, &u,
                                 &v, &distance);
  if (!hit || !(distance <= kCameraWallDistance)) return false;
  goal += dir * distance;
  return true;
}

bool CStage::ClampPoint(CVector3* point, float radius) {
  if (!point) return false;
  bool moved = false;
  float* c = &point->x;
  const float* h = &HalfExtents.x;
  for (int axis = 0; axis < 3; ++axis) {
    float low = radius - h[axis], high = h[axis] - radius;
    if (low > high) {
      // An arena narrower than the radius on this axis: the only place left is its middle.
      c[axis] = 0;
      moved = true;
    } else if (c[axis] <= low) {
      c[axis] = low;
      moved = true;
    } else if (c[axis] >= high) {
      c[axis] = high;
      moved = true;
    }
  }
  if (!CollisionFlag || !CollisionVertices.positions || !CollisionTriangles.indices) return moved;

  const CVector3* v = CollisionVertices.positions;
  const uint32_t vertexCount = CollisionVertices.count;
  const uint16_t* index = CollisionTriangles.indices;
  const uint32_t triangles = CollisionTriangles.count;
  // The file's model may name vertices it does not have; such a triangle is skipped.
  auto corners = [&](uint32_t t, const CVector3** a, const CVector3** b, const CVector3** c3) {
    uint16_t i0 = index[3 * t], i1 = index[3 * t + 1], i2 = index[3 * t + 2];
    if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) return false;
    *a = &v[i0], *b = &v[i1], *c3 = &v[i2];
    return true;
  };

  // The floor: a fixed vertical segment from the top of the arena to the point's bottom;
  // the last floor it comes down onto holds the point.
  CVector3 top(point->x, HalfExtents.y, point->z), bottom(point->x, point->y - radius, point->z);
  for (uint32_t t = 0; t < triangles; ++t) {
    const CVector3 *a, *b, *c3;
    CVector3 hit;
    if (corners(t, &a, &b, &c3) && SegmentCrossesTriangleFront(&top, &bottom, a, b, c3, &hit)) {
      *point = hit;
      point->y += radius;
    }
  }

  // The walls, from either side: a point closer than the radius is pushed off along the
  // normal, each triangle seeing the point where the earlier ones left it.
  for (uint32_t t = 0; t < triangles; ++t) {
    const CVector3 *a, *b, *c3;
    if (!corners(t, &a, &b, &c3)) continue;
    CVector3 ab = *b - *a, bc = *c3 - *b;
    CVector3 n = ab.Cross(&bc).Normalized();
    CVector3 end = *point - n * radius, hit;
    if (IntersectSegmentTriangle(&end, point, a, b, c3, &hit)) {
      *point = hit + n * radius;
      moved = true;
    }
  }
  return moved;
}
