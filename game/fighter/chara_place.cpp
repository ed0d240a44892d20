// Fighter placement, aiming and turning: the near opponent, the guard start, the wall bounce
// of a flying fighter, the random placements and the respawn, the pitch turn, facing the
// target, the knock-back slide and the get-up and respawn-drop steps.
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

constexpr float kNearRange = 40.0f;
// Placements draw points until one qualifies; on a stage where none can, they give up after
// this many and use the stage's spawn point for the fighter.
constexpr int kPlacementTries = 1000;

// rand() % modulus with a modulus of at least 1: a stage narrower than one unit would divide
// by zero.
float DrawCoordinate(float half) {
  int span = int(2.0f * half);
  if (span < 1) span = 1;
  return float(GameRandom() % span) - half;
}

bool StageTriangle(CStage* stage, uint32_t f, const CVector3** a, const CVector3** b, const CVector3** c) {
  MeshPositions* p = stage->GetCollisionVertices();
  MeshIndices* t = stage->GetCollisionTriangles();
  uint16_t ia = t->indices[3 * f], ib = t->indices[3 * f + 1], ic = t->indices[3 * f + 2];
  if (ia >= p->count || ib >= p->count || ic >= p->count) return false;
  *a = &p->positions[ia];
  *b = &p->positions[ib];
  *c = &p->positions[ic];
  return true;
}

uint32_t TriangleCount(CStage* stage) {
  if (!stage->HasCollision()) return 0;
  MeshPositions* p = stage->GetCollisionVertices();
  MeshIndices* t = stage->GetCollisionTriangles();
  if (!p->positions || !t->indices) return 0;
  return t->count;
}

enum class Crossing { Front, Any };

// The first triangle (index order) inside the box that the segment from -> to crosses.
bool FirstCrossing(CStage* stage, const float* box, const CVector3& from, const CVector3& to, Crossing how,
                   CVector3* hit) {
  uint32_t n = TriangleCount(stage);
  for (uint32_t f = 0; f < n; ++f) {
    const CVector3 *a, *b, *c;
    if (!StageTriangle(stage, f, &a, &b, &c) || IsTriangleOutsideBox(a, b, c, box)) continue;
    bool crossed = how == Crossing::Front ? SegmentCrossesTriangleFront(&from, &to, a, b, c, hit)
                                          : IntersectSegmentTriangle(&to, &from, a, b, c, hit);
    if (crossed) return true;
  }
  return false;
}

void FaceCentreAtOnce(CChara* c) {
  CVector3 d = -c->Status.Position;
  d = d.Normalized();
  c->TurnYawToward(&d, 0.0f);
}

void SettleAfterPlacement(CChara* c) {
  CharaStatus& s = c->Status;
  s.Life = 1.0f;
  s.RedLife = 1.0f;
  s.Magic = 100.0f;
  s.Awakened = 0;
}

CVector3 SpawnPoint(CChara* c, CStage* stage) {
  uint8_t index = c->GetCharaIndex();
  return *stage->GetSpawnPosition(uint8_t(index % kStageSpawnCount));
}

}  // namespace

void CChara::SelectNearOpponent(CChara** opponents, uint8_t count) {
  NearOpponent = nullptr;
  const CVector3& here = Status.Position;
  if (Target && (Target->Status.Position - here).Length() < kNearRange) {
    NearOpponent = Target;
    return;
  }
  float best = kNearRange;
  for (uint8_t i = 0; opponents && i < count; ++i) {
    CChara* o = opponents[i];
    if (!o || o == this || o->Status.ActionState == 16) continue;
    float d = (o->Status.Position - here).Length();
    if (d < best) {
      best = d;
      NearOpponent = o;
    }
  }
}

bool CChara::StartGuard(const CameraRig* rig, int keepMomentum, float angle) {
  CharaStatus& s = Status;
  if (s.DisabledActions & kDisableGuard) return false;
  if (s.ActionState == 13 && s.Guard.Kind != GuardKind) return false;
  if (Animation != Motion[15]) ChangeAnimation(Motion[15], 0, 0);
  s.StateTimer = 0.0f;
  s.Guard.Kind = GuardKind;
  s.Guard.Arc = GuardArc;
  s.Guard.Radius = GuardRadius;
  s.Guard.Offset = GuardOffset;
  s.ActionState = 23;
  if (!keepMomentum) s.Momentum = CVector3();
  float yaw;
  if (rig) yaw = angle >= 0.0f ? angle + rig->Angles.y : s.Rotation.y;
  else yaw = angle == 0.0f ? s.Rotation.y : s.Rotation.y + angle;
  s.Guard.Direction = TurnedAboutY(CVector3(0, 0, -1), yaw);
  return true;
}

bool CChara::BounceOffWall(const CVector3* normal) {
  CharaStatus& s = Status;
  if (!normal || s.ActionState != 11 || (s.ReactionKind != 8 && s.ReactionKind != 9) || !(s.KnockSpeed > 80.0f))
    return false;
  float b = s.Momentum.Dot(normal);
  if (2.0f * b >= 0.0f) return false;
  s.Momentum = (s.Momentum - *normal * (2.0f * b)).Normalized();
  bool down = s.Momentum.y <= 0.0f;
  bool backward = (s.ReactionKind == 8) == down;
  ChangeAnimation(Motion[backward ? 35 : 34], 0, 1);
  s.ReactionKind = backward ? 11 : 10;
  s.ActionState = 12;
  s.StateTimer = std::min(s.KnockSpeed, 120.0f);
  return true;
}

bool CChara::PlaceAtRandomPoint(CStage* stage) {
  if (!stage) return false;
  CharaStatus& s = Status;
  const float* half = stage->GetHalfExtents();
  bool found = false;
  for (int tries = 0; tries < kPlacementTries && !found; ++tries) {
    float x = DrawCoordinate(half[0]);
    float z = DrawCoordinate(half[2]);
    s.Position = CVector3(x, half[1] - Height, z);
    float box[6] = {x - Radius, -Height - Radius, z - Radius, x + Radius, half[1] - Height, z + Radius};
    CVector3 below(x, -Height, z);
    found = !FirstCrossing(stage, box, s.Position, below, Crossing::Front, nullptr);
  }
  if (found) {
    s.Position.y = -Height;
  } else {
    s.Position = SpawnPoint(this, stage);
  }
  SettleAfterPlacement(this);
  FaceCentreAtOnce(this);
  s.ActionState = 0;
  s.NextAction = 0;
  return found;
}

bool CChara::PlaceAtRandomPointNearCentre(CStage* stage) {
  if (!stage) return false;
  CharaStatus& s = Status;
  const float* half = stage->GetHalfExtents();
  bool found = false;
  for (int tries = 0; tries < kPlacementTries && !found; ++tries) {
    float x = float(GameRandom() % 400 - 200);
    float z = float(GameRandom() % 400 - 200);
    CVector3 top(x, half[1] - Height, z);
    float box[6] = {x - Radius, -half[1] - Radius, z - Radius, x + Radius, half[1] - Height, z + Radius};
    CVector3 below(x, -half[1], z);
    CVector3 hit;
    if (FirstCrossing(stage, box, top, below, Crossing::Any, &hit)) {
      s.Position = CVector3(hit.x, hit.y - (Radius - 2.0f), hit.z);
      found = true;
    }
  }
  if (!found) s.Position = SpawnPoint(this, stage);
  SettleAfterPlacement(this);
  s.AnchorPoint = s.Position;
  FaceCentreAtOnce(this);
  s.ActionState = 0;
  s.NextAction = 0;
  return found;
}

int CChara::RespawnAtRandomPoint(CStage* stage) {
  if (!stage) return 0;
  CharaStatus& s = Status;
  const float* half = stage->GetHalfExtents();
  bool any = TriangleCount(stage) != 0;
  bool found = false;
  for (int tries = 0; tries < kPlacementTries && !found; ++tries) {
    float x = DrawCoordinate(half[0]);
    float z = DrawCoordinate(half[2]);
    s.Position = CVector3(x, half[1] - Height, z);
    if (!any) {
      found = true;
      break;
    }
    float box[6] = {x - Radius, -Height - Radius, z - Radius, x + Radius, half[1] - Height, z + Radius};
    CVector3 below(x, -Height, z);
    found = FirstCrossing(stage, box, s.Position, below, Crossing::Any, nullptr);
  }
  if (!found) s.Position = SpawnPoint(this, stage);
  s.Awakened = 0;
  s.ActionState = 17;
  s.NextAction = 0;
  s.Life = float(MaxLife);
  s.RedLife = float(MaxLife);
  s.Magic = 100.0f;
  return 1;
}

bool CChara::TurnPitchToward(const CVector3* direction, float rate) {
  if (!direction) return true;
  const CVector3& d = *direction;
  float wanted = RadToDeg(std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)));
  wanted = std::fmod(wanted, 360.0f);
  if (wanted < 0.0f) wanted += 360.0f;
  float& pitch = Status.Rotation.x;
  pitch = std::fmod(pitch, 360.0f);
  if (pitch < 0.0f) pitch += 360.0f;
  float m = wanted - pitch;
  if (std::fabs(m) > 180.0f) m = (360.0f - std::fabs(m)) * (m < 0.0f ? 1.0f : -1.0f);
  float step = rate * GetFrameSeconds();
  if (rate > 0.0f && std::fabs(m) > step) {
    pitch += m > 0.0f ? step : -step;
    return false;
  }
  pitch = wanted;
  return true;
}

void CChara::FaceTarget() {
  if (!Target) return;
  CVector3 d = Target->Status.Position - Status.Position;
  TurnYawToward(&d, 300.0f);
  TurnPitchToward(&d, 300.0f);
}

void CChara::UpdateKnockbackSlide() {
  CharaStatus& s = Status;
  float dt = GetFrameSeconds();
  CVector3 v;
  if (s.ReactionKind == 8) v = CVector3(0, 0, 1);
  else if (s.ReactionKind == 9) v = CVector3(0, 0, -1);
  CMatrix turn;
  turn.SetRotationXY(&s.Rotation);
  v = v.Transform(turn);
  // The yaw is matched in the horizontal plane, as the flight is: a pitched body's axis leaves
  // that plane, never comes within 0.1 degrees of the flight and would swing the yaw to and
  // fro by the full turn every frame. The pitch (below) stays within -90..90 degrees, so the
  // axis keeps its horizontal heading when flattened.
  v.y = 0.0f;
  v = v.Normalized();
  CVector3 flat(s.Momentum.x, 0.0f, s.Momentum.z);
  flat = flat.Normalized();
  float b = flat.AngleTo(&v);
  if (b > 0.1f) {
    float sign = s.Momentum.Cross(&v).y < 0.0f ? 1.0f : -1.0f;
    s.Rotation.y += sign * std::min(b, 500.0f * dt);
  }
  CVector3 back = -s.Momentum;
  TurnPitchToward(&back, 500.0f);
  s.FrameMotion = s.Momentum * (s.KnockSpeed * dt);
}

bool CChara::UpdateGetUp() {
  CharaStatus& s = Status;
  if (!IsAnimationFinished()) return false;
  s.StateTimer += GetFrameSeconds();
  if (s.StateTimer < 0.05f) return false;
  s.InvincibleTime = 0.7f;
  return true;
}

bool CChara::UpdateRespawnDrop() {
  CharaStatus& s = Status;
  BlendTo(this, 6);
  float ratio = AnimationRatio(AnimTime, GetAnimationLength());
  s.FrameMotion.y -= GetFrameSeconds() * ratio * WalkSpeed * AwakeFactor(this, 1.8f);
  return s.Position.y <= 0.0f;
}
