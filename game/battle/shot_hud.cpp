// The HUD marks of the shots: arrows at the viewport's edges for threats closing in on the
// viewer's fighter (its opponents' shots and remote units), and radar marks for placed shots.
// Both draw sprites of the console sheet (texture slot 19); callers set up 2D drawing.
#include <cfloat>
#include <cmath>

#include "engine/geometry.h"
#include "engine/sprite.h"
#include "game/battle/camera_rig.h"
#include "game/battle/shot.h"
#include "game/fighter/chara.h"
#include "platform/gfx/gfx.h"

using plat::gfx::Rect;

namespace {

constexpr uint16_t kConsoleSheet = 19;
constexpr float kThreatReach = 200.0f;
constexpr float kRadarReach = 800.0f;

// Per side, the two pictures the arrow blinks between.
constexpr Rect kThreatArrows[kThreatSides][2] = {
    {{120, 432, 184, 480}, {448, 0, 512, 48}},
    {{184, 432, 248, 480}, {448, 48, 512, 96}},
    {{202, 360, 262, 432}, {330, 360, 390, 432}},
    {{266, 360, 326, 432}, {394, 360, 454, 432}},
};
constexpr Rect kPlacedShotMark = {304, 344, 312, 352};
constexpr uint32_t kBreakableMark = 0xFFFF8000;
constexpr uint32_t kSolidMark = 0xFF00DCFF;

CVector3 BodyPoint(const CChara* c) {
  CVector3 p;
  c->GetBodyPoint(&p);
  return p;
}

}  // namespace

CVector3 ThreatVector(const CVector3& source, const CVector3& body, float yaw, bool normalise) {
  CVector3 v = source - body;
  v.x = -v.x;
  if (normalise) v = v.Normalized();
  CMatrix turn;
  turn.SetRotationY(yaw);
  return v.Transform(turn);
}

void MarkThreatSides(const CVector3& v, float distance, float* distances, uint8_t* flags) {
  auto mark = [&](int side) {
    flags[side] = 1;
    if (distance < distances[side]) distances[side] = distance;
  };
  // Straight ahead or behind marks neither the top nor the bottom arrow.
  if (v.z > 0.1f) mark(3);
  if (v.z < -0.1f) mark(2);
  if (v.x < -0.65f) mark(0);
  if (v.x > 0.65f) mark(1);
  if (v.y > 0.6f) mark(2);
  if (v.y < -0.6f) mark(3);
}

void ThreatArrowPosition(int side, int32_t left, int32_t top, int32_t right, int32_t bottom, float* x, float* y) {
  // Measured inside the viewport: in the lower half of a split screen the arrows stay in it.
  const float midY = float(top) + float(bottom - top) * 0.5f;
  const float midX = float(left) + float(right - left) * 0.5f;
  switch (side) {
    case 0: *x = float(left + 8); *y = midY - 24.0f; break;
    case 1: *x = float(right - 72); *y = midY - 24.0f; break;
    case 2: *x = midX - 32.0f; *y = float(top + 8); break;
    default: *x = midX - 32.0f; *y = float(bottom - 80); break;
  }
}

void CShot::AddThreat(const CameraRig* rig, CChara* chara, float* distances, uint8_t* flags) {
  if (!chara || !rig || chara == Owner || Type.Kind == kShotPlaced) return;
  CVector3 b = BodyPoint(chara);
  CVector3 to = b - Position;
  const float distance = to.Length();
  if (distance > kThreatReach || Velocity.Dot(&to) < 0.0f || distance <= chara->Height) return;
  // Only a shot whose remaining flight would reach the fighter is a threat.
  CVector3 a = Position, path = Velocity * (Type.Speed * Type.Lifetime), fm = chara->Status.FrameMotion;
  if (!CollideSpheres(&a, Type.Radius, &path, &b, chara->Height, &fm, nullptr, 0)) return;
  MarkThreatSides(ThreatVector(Position, BodyPoint(chara), rig->Angles.y, true), distance, distances, flags);
}

void DrawThreatArrows(const CameraRig* rig, int32_t left, int32_t top, int32_t right, int32_t bottom, CChara* chara,
                      CChara** charas, uint8_t count, uint16_t clockMs) {
  if (!rig || !chara) return;
  float distances[kThreatSides] = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
  uint8_t flags[kThreatSides] = {};
  if (g_ShotListHead)
    for (CShot* s = g_ShotListHead->GetNext(); s && s->GetNext(); s = s->GetNext())
      s->AddThreat(rig, chara, distances, flags);

  const CVector3 b = BodyPoint(chara);
  for (uint8_t i = 0; i < count && charas; ++i) {
    CChara* c = charas[i];
    if (!c || !c->Status.RemoteUnits) continue;
    for (uint8_t u = 0; u < c->RemoteUnitCount; ++u) {
      const RemoteUnit& unit = c->Status.RemoteUnits[u];
      if (unit.TargetChara != chara || unit.Order != 10) continue;
      float distance = (unit.Position - b).Length();
      if (distance > kThreatReach) continue;
      MarkThreatSides(ThreatVector(unit.Position, b, rig->Angles.y, false), distance, distances, flags);
    }
  }

  const int blink = (clockMs % 200) <= 100 ? 0 : 1;
  for (int side = 0; side < kThreatSides; ++side) {
    if (!flags[side]) continue;
    float x, y;
    ThreatArrowPosition(side, left, top, right, bottom, &x, &y);
    DrawSprite(x, y, &kThreatArrows[side][blink], 0xFFFFFFFF, 0, kConsoleSheet);
  }
}

void DrawShotRadarMarks(CChara* chara, float centreX, float centreY, float scale) {
  if (!chara || !g_ShotListHead) return;
  for (CShot* s = g_ShotListHead->GetNext(); s && s->GetNext(); s = s->GetNext()) {
    if (s->Type.Kind != kShotPlaced) continue;
    CVector3 d = s->Position - chara->Status.Position;
    d.x = -d.x;
    d.y = 0.0f;
    if (d.Length() >= kRadarReach) continue;
    d *= scale * 0.0625f;
    DrawSprite(centreX + d.x - 7.0f, centreY + d.z - 7.0f, &kPlacedShotMark,
               s->Type.DestroyOnHit ? kBreakableMark : kSolidMark, 0, kConsoleSheet);
  }
}
