// Shots against the stage: the last shot step of a battle pass and the only place where a shot
// moves. Held shots are kept in front of their owner and attached beams on theirs; a moving
// shot's step is swept against the collision mesh, and the shot is placed at the wall it meets
// (a beam is cut there) or moved by its step. Then the per-type reactions: periodic sparks
// along beams, the floor and arena-box ends.
#include <cmath>

#include "engine/app.h"
#include "engine/effect.h"
#include "engine/geometry.h"
#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"

namespace {

void SpawnHitEffect(const CShot* shot, const CVector3& at) {
  if (shot->Type.HitEffect >= 0) SpawnEffect(&at, nullptr, true, uint16_t(shot->Type.HitEffect));
}

// The direction a spark faces, pointing back along the step.
CVector3 BackDirection(const CVector3& s) {
  float pitch = -std::atan2(-s.y, std::sqrt(s.x * s.x + s.z * s.z)) * 57.29578f;
  float yaw = std::atan2(-s.x, -s.z) * 57.29578f;
  return CVector3(pitch, yaw, 0.0f);
}

CVector3 TurnedByOwner(const CShot* shot) {
  CMatrix turn;
  turn.SetRotationXY(shot->Owner->Status.Rotation);
  return shot->Velocity.Transform(turn);
}

CVector3 Centre(CChara* c) {
  CVector3 p;
  c->GetCenter(&p);
  return p;
}

struct Triangle {
  const CVector3* a;
  const CVector3* b;
  const CVector3* c;
};

// Triangle t of the stage's collision mesh; false when an index lies outside the vertices.
bool GetTriangle(CStage* stage, uint32_t t, Triangle* out) {
  MeshPositions* v = stage->GetCollisionVertices();
  MeshIndices* f = stage->GetCollisionTriangles();
  uint32_t i0 = f->indices[3 * t], i1 = f->indices[3 * t + 1], i2 = f->indices[3 * t + 2];
  if (i0 >= v->count || i1 >= v->count || i2 >= v->count) return false;
  *out = {&v->positions[i0], &v->positions[i1], &v->positions[i2]};
  return true;
}

bool HasMesh(CStage* stage) {
  return stage && stage->HasCollision() && stage->GetCollisionVertices()->positions &&
         stage->GetCollisionTriangles()->indices;
}

void SpanBox(const CVector3& p, const CVector3& q, float* box) {
  box[0] = std::fmin(p.x, q.x);
  box[1] = std::fmin(p.y, q.y);
  box[2] = std::fmin(p.z, q.z);
  box[3] = std::fmax(p.x, q.x);
  box[4] = std::fmax(p.y, q.y);
  box[5] = std::fmax(p.z, q.z);
}

// A periodic reaction: TraceInterval runs as its timer. True when the period came round.
bool Tick(CShot* shot, float period, bool reset = true) {
  shot->TraceInterval += GetFrameSeconds();
  if (shot->TraceInterval < period || !reset) return false;
  shot->TraceInterval = 0.0f;
  return true;
}

}  // namespace

bool CShot::HitStage(CStage* stage) {
  const uint8_t id = Type.Id;
  if (Type.Radius <= 0.0f) {
    // Held before their trigger: in front of the owner, turning with it.
    if (id == 14 && !Target && Owner) {
      float age = GetShotAge(this);
      Position = Centre(Owner) + TurnedByOwner(this) * (std::fmin(age, 1.0f) * 6.0f);
    } else if (id == 10 && Owner) {
      CVector3 v = TurnedByOwner(this);
      Position = Centre(Owner) + v * 6.0f;
      if (TraceAngles) TraceAngles[0] = ShotTraceAngles(v);
    }
    return false;
  }
  if (id == 60 || id == 64 || id == 72) return false;
  FollowOwner();
  if ((id == 93 && Type.HitsPerTarget > 17) || id == 94 || id == 95) return HitStageBeam(stage);
  if (Step.LengthSquared() == 0.0f) return false;

  if (HasMesh(stage) && Type.HitType != 15 && Type.Kind != kShotPlaced && Type.Kind != kShotBlast) {
    const CVector3 to = Position + Step;
    float box[6];
    SpanBox(Position, to, box);
    const uint32_t count = stage->GetCollisionTriangles()->count;
    for (uint32_t t = 0; t < count; ++t) {
      Triangle tri;
      if (!GetTriangle(stage, t, &tri) || IsTriangleOutsideBox(tri.a, tri.b, tri.c, box)) continue;
      CVector3 h;
      // Only a step entering the front of a face meets it: walls face into the arena.
      if (!SegmentCrossesTriangleFront(&Position, &to, tri.a, tri.b, tri.c, &h)) continue;
      CVector3 e1 = *tri.b - *tri.a, e2 = *tri.c - *tri.b;
      CVector3 n = e1.Cross(&e2).Normalized();
      CVector3 front = h + n * Type.Radius;
      if (Type.Kind == kShotBeam)
        Step = front - Position;
      else
        Position = front;
      Impact(nullptr, &h, 3);
      if (RehitTimer[32] <= 0.0f) {
        RehitTimer[32] = Type.RehitInterval;
        SpawnHitEffect(this, Type.Kind == kShotBeam ? Position + Step : Position);
      }
      if (Type.DestroyOnHit) Destroy();
      return true;
    }
  }
  if (Type.Kind != kShotBeam && Type.Kind != kShotBlast) Position += Step;
  return StageReaction(stage);
}

bool CShot::HitStageBeam(CStage* stage) {
  if (Step.LengthSquared() == 0.0f || !HasMesh(stage)) return false;
  const CVector3 tip = Position + Step;
  float box[6];
  SpanBox(Position, tip, box);
  bool crossed = false;
  const uint32_t count = stage->GetCollisionTriangles()->count;
  for (uint32_t t = 0; t < count; ++t) {
    Triangle tri;
    if (!GetTriangle(stage, t, &tri) || IsTriangleOutsideBox(tri.a, tri.b, tri.c, box)) continue;
    CVector3 h;
    if (!IntersectSegmentTriangle(&tip, &Position, tri.a, tri.b, tri.c, &h)) continue;
    // Every crossed face sparks in the same pass; the cooldown starts afterwards.
    if (RehitTimer[32] <= 0.0f) {
      SpawnHitEffect(this, tip);
      CVector3 e1 = *tri.b - *tri.a, e2 = *tri.c - *tri.b;
      CVector3 dir = ShotEffectDirection(e1.Cross(&e2).Normalized());
      SpawnEffect(&h, &dir, true, 279);
      crossed = true;
    }
  }
  bool ended = StageReaction(stage);
  if (ended) return true;
  if (crossed) RehitTimer[32] = Type.Id == 93 ? 0.08f : 1.0f;
  return crossed;
}

bool CShot::StageReaction(CStage* stage) {
  const uint8_t id = Type.Id;
  const CVector3 tip = Position + Step;
  const CVector3 back = BackDirection(Step);
  const float* half = stage ? stage->GetHalfExtents() : nullptr;
  auto spark = [&](const CVector3& at, uint16_t effect, bool facing) {
    SpawnEffect(&at, facing ? &back : nullptr, true, effect);
  };
  switch (id) {
    case 15:
    case 16:
      if (Tick(this, 0.2f)) spark(tip, 83, true);
      if (id == 16 && half && tip.y <= -half[1]) {
        Impact(nullptr, &tip, 3);
        Destroy();
        return true;
      }
      break;
    case 19:
      if (Tick(this, 0.04f)) {
        spark(Position, 206, false);
        // Alpha counts the ticks here: every ninth one also throws a flare.
        if (++Alpha >= 9) {
          Alpha = 0;
          spark(Position, 41, true);
        }
      }
      break;
    case 20:
      if (half && Position.y <= -half[1]) {
        SpawnHitEffect(this, Position);
        Impact(nullptr, &Position, 3);
        Destroy();
        return true;
      }
      break;
    case 21:
      if (Tick(this, 0.25f)) spark(Position, 42, true);
      break;
    case 26:
    case 83:
      if (Tick(this, 0.2f)) spark(tip, 43, true);
      break;
    case 32:
      if (half && (Position.x <= -half[0] || Position.x >= half[0] || Position.y <= -half[1] ||
                   Position.y >= half[1] || Position.z <= -half[2] || Position.z >= half[2])) {
        SpawnHitEffect(this, Position);
        Destroy();
        return true;
      }
      break;
    case 55:
      if (Tick(this, 0.08f)) spark(Position, 205, false);
      break;
    case 56:
      if (Tick(this, 0.15f)) spark(tip, 224, true);
      break;
    case 71:
      // Near its end the beam stops sparking; its timer keeps running.
      if (Tick(this, 0.04f, Type.Lifetime >= 0.4f)) spark(tip, 265, true);
      break;
    case 84:
      if (Tick(this, 0.2f)) spark(tip, 315, true);
      break;
    case 93:
      if (Type.HitsPerTarget >= 12 && Tick(this, 0.2f)) spark(tip, 349, true);
      break;
    case 94:
    case 97:
      if (Tick(this, 0.2f)) spark(tip, 349, true);
      break;
    default:
      break;
  }
  return false;
}
