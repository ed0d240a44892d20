// Drawing the shots, by kind: oriented meshes, stretched beams, spinning or oriented meshes
// with trails, glowing billboards with trails, held meshes on the owner and skinned models.
// Trails go through the depth-sorted draw queue so that their additive blending comes out
// right among the other transparent things; each one rewrites the front of the one shared
// trace buffer inside its queued callback, so trails are drawn one after another.
#include <cmath>

#include "engine/camera.h"
#include "engine/drawqueue.h"
#include "engine/effect.h"
#include "engine/meshslots.h"
#include "engine/renderstate.h"
#include "engine/shaders.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/texture_slots.h"
#include "game/battle/shot.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_util.h"
#include "game/shell/startup.h"
#include "platform/gfx/effect.h"
#include "platform/gfx/gfx.h"

namespace {

namespace gfx = plat::gfx;

constexpr float kRadToDeg = 57.29578f;

// Heading about the vertical axis from x and z in degrees: a vector along +z gives 0 and one along
// +x gives 90.
float Yaw(const CVector3& v) { return std::atan2(v.x, v.z) * kRadToDeg; }

// A mesh laid along the shot's direction of travel.
CMatrix Oriented(const CVector3& direction, const CVector3& at) {
  CMatrix turn, place;
  // The product order turns the mesh about its own origin first and only then moves it to `at`.
  turn.SetRotationXY(ShotEffectDirection(direction));
  place.SetTranslation(&at);
  return turn * place;
}

void DrawMesh(const CShot* s, const CMatrix& world) {
  // Queued meshes go through the depth-sorted queue with the shot's position, radius and blend
  // mode. The others are drawn at once with only their alpha.
  if (s->Type.Queued)
    QueueXMeshAlpha(&s->Position, &world, s->Type.Radius, s->Alpha, s->Type.BlendMode, s->Type.Model);
  else
    DrawXMeshAlpha(&world, s->Alpha, s->Type.Model);
}

// The queued user pointer is the CShot itself, so the shot must still exist when the queue is
// flushed.
void DrawTraceQueued(void* user) { static_cast<CShot*>(user)->DrawTrace(); }

// The effect file's technique for the skinned shots, by shader level (2: no shaders).
void ChooseSkinTechnique() {
  uint8_t level = GetShaderLevel();
  // Level 0 picks Version_20 and any other level but 2 picks Version_11. With no effect in slot 0
  // the technique stays as it was.
  if (level == 2) return;
  if (ShaderEffect* fx = GetShader(0)) gfx::SetTechnique(fx, level == 0 ? "Version_20" : "Version_11");
}

}  // namespace

uint32_t BuildShotTraceRings(const CShot* shot, ShotTraceVertex* out) {
  // For missing input nothing is written and no triangles are reported.
  if (!shot || !out || !shot->TracePoints || !shot->TraceAngles) return 0;
  // At most kShotTraceRings rings fit the shared buffer; points past that cap are not drawn.
  const uint32_t count = shot->TraceCount < kShotTraceRings ? shot->TraceCount : kShotTraceRings;
  const CVector3* diagonals = GetShotDiagonals();
  // Each ring starts at the shot radius and shrinks or grows by TraceScale per step: radius 4 with
  // scale 0.8 gives 4, 3.2, 2.56.
  float size = shot->Type.Radius;
  for (uint32_t k = 0; k < count; ++k) {
    CMatrix turn;
    turn.SetRotationXYf(shot->TraceAngles[k].x, shot->TraceAngles[k].y);
    // The texture's v runs along the trail as ring index over TraceCount+1, plus 0.05 and capped
    // at 0.95. With 9 points, ring 0 gets 0.05 and ring 8 gets 0.85.
    float v = float(k) / float(shot->TraceCount + 1) + 0.05f;
    if (v > 0.95f) v = 0.95f;
    for (uint32_t j = 0; j < 4; ++j) {
      // Each corner is a diagonal scaled to the ring size, turned by the ring's stored angles and
      // moved to its point. u is 0 on the negative-x side and 1 otherwise.
      CVector3 p = (diagonals[j] * size).Transform(turn) + shot->TracePoints[k];
      out[4 * k + j] = {p.x, p.y, p.z, diagonals[j].x < 0.0f ? 0.0f : 1.0f, v};
    }
    size *= shot->TraceScale;
  }
  // Eight triangles fill each gap between neighbouring rings, so 4 rings give 24 and a single ring
  // gives none.
  return count > 1 ? 8 * (count - 1) : 0;
}

void CShot::Draw() {
  switch (Type.Kind) {
    case kShotMesh:
    case kShotPlaced:
      DrawMesh(this, Oriented(Velocity, Position));
      break;
    case kShotBeam: {
      const CVector3& s = Step;
      // Pitch comes from the vertical part of Step against its horizontal length, and yaw from the
      // reversed x and z, so the mesh faces back along the step.
      CVector3 back(-std::atan2(-s.y, std::sqrt(s.x * s.x + s.z * s.z)) * kRadToDeg, std::atan2(-s.x, -s.z) * kRadToDeg,
                    0.0f);
      // The mesh is stretched along z to the step's length: a step of 30 with radius 2 scales by
      // (2, 2, 30).
      CVector3 scale(Type.Radius, Type.Radius, s.Length());
      CMatrix stretch, turn, place;
      stretch.SetScaling(&scale);
      turn.SetRotationXY(back);
      place.SetTranslation(&Position);
      // The first carried effect is kept at the beam's far end.
      if (Effect[0]) Effect[0]->SetPosition(Position + s);
      DrawMesh(this, stretch * turn * place);
      break;
    }
    case kShotSpinner: {
      // Entry 0 of the trail arrays holds the head's placement; without the arrays nothing is
      // drawn.
      if (!TracePoints || !TraceAngles) break;
      CMatrix turn, place;
      // The mesh spins 720 degrees per second of its remaining time.
      turn.SetRotationZXYf(TraceAngles[0].x, TraceAngles[0].y, Type.Lifetime * 720.0f);
      place.SetTranslation(&TracePoints[0]);
      CMatrix world = turn * place;
      DrawXMesh(&world, Type.Model);
      // Only the trail is deferred; DrawTrace runs when the queue is flushed.
      QueueCallback(&Position, Type.Radius, DrawTraceQueued, this);
      break;
    }
    case kShotMeshTrail: {
      if (!TracePoints) break;
      CVector3 dir = ShotEffectDirection(Velocity);
      CMatrix turn, place;
      turn.SetRotationXYf(dir.x, dir.y);
      place.SetTranslation(&TracePoints[0]);
      CMatrix world = turn * place;
      DrawXMesh(&world, Type.Model);
      QueueCallback(&Position, Type.Radius, DrawTraceQueued, this);
      break;
    }
    case kShotGlow:
      // The glow has no mesh: both its billboard and its trail come from the queued DrawTrace.
      QueueCallback(&Position, Type.Radius, DrawTraceQueued, this);
      break;
    case kShotHeld: {
      if (!Owner) break;
      CMatrix turn, place;
      // The held mesh follows the owner's facing and sits at its hit-sphere point 2.
      turn.SetRotationXY(Owner->Status.Rotation);
      CVector3 at = GetHitSpherePoint(Owner, 2);
      place.SetTranslation(&at);
      // The move that holds it finds it here again every frame.
      Owner->Status.HeldShots[0] = this;
      DrawMesh(this, turn * place);
      break;
    }
    case kShotAnimated: {
      // Without a skin instance there is nothing to draw.
      if (Type.Model == kNoSkinInstance) break;
      ChooseSkinTechnique();
      CMatrix place;
      place.SetTranslation(&Position);
      DrawSkinMesh(&place, Type.Model, 0.0, 0);
      break;
    }
    case kShotCreature: {
      if (Type.Model == kNoSkinInstance) break;
      ChooseSkinTechnique();
      CMatrix turn, place;
      turn.SetRotationY(Yaw(Velocity) + 180.0f);
      place.SetTranslation(&Position);
      CMatrix world = turn * place;
      DrawSkinMesh(&world, Type.Model, 0.0, 1);
      break;
    }
    default:
      // Kinds 3 and 5 are seen through their carried effects.
      break;
  }
}

void CShot::DrawTrace() {
  // This runs from the queue flush, so the blend mode is set here and not in Draw.
  SetBlendMode(Type.BlendMode);
  if (Type.Kind == kShotGlow && TracePoints) {
    CCamera* camera = GetCurrentCamera();
    if (camera) {
      // Ids 49 and 50 use the radius as it is, while the others draw half a unit larger: radius 3
      // gives 3.5.
      const float g = (Type.Id == 49 || Type.Id == 50) ? Type.Radius : Type.Radius + 0.5f;
      CMatrix scale, place;
      scale.SetScalingUniform(g);
      place.SetTranslation(&TracePoints[0]);
      // Scaling, then the camera's billboard turn, then the move to the head keeps the glow facing
      // the camera.
      CMatrix world = scale * *camera->GetBillboardMatrix() * place;
      DrawBillboard(&world, nullptr, 0xFFFFFFFF, Type.Model);
    }
  }
  gfx::VertexBuffer* vb = GetShotTraceVertices();
  gfx::IndexBuffer* ib = GetShotTraceIndices();
  if (!vb || !ib || !TracePoints || !TraceAngles || TraceCount == 0) return;
  const uint32_t rings = TraceCount < kShotTraceRings ? TraceCount : kShotTraceRings;
  // Only the bytes of the rings in use are locked, and every trail refills the front of this one
  // buffer.
  auto* v = static_cast<ShotTraceVertex*>(gfx::LockVertexBuffer(vb, 0, rings * 4 * kShotTraceVertexBytes, 0));
  // A failed lock skips only the trail; the glow is already drawn.
  if (!v) return;
  const uint32_t triangles = BuildShotTraceRings(this, v);
  gfx::UnlockVertexBuffer(vb);
  // A single ring leaves no gap to fill, and the buffer is already unlocked before returning.
  if (triangles == 0) return;

  CMatrix identity;
  identity.SetIdentity();
  // The ring corners are already in world space.
  SetWorldMatrix(&identity);
  gfx::SetFvf(kShotTraceFvf);
  uint16_t slot = Type.Kind == kShotGlow ? uint16_t(Type.Model + 1) : Type.Kind == kShotMeshTrail ? 131 : 23;
  CTexture* texture = GetTexture(slot);
  // A missing texture binds none instead of stopping the draw.
  gfx::SetTexture(0, texture ? texture->GetD3DTexture() : nullptr);
  ::SetRenderState(gfx::kRsLighting, 0);
  gfx::SetStreamSource(vb, 0, kShotTraceVertexBytes);
  gfx::SetIndices(ib);
  gfx::DrawIndexedPrimitive(gfx::kPtTriangleList, 0, 0, rings * 4, 0, triangles);
  ::SetRenderState(gfx::kRsLighting, 1);
}

void DrawShots() {
  if (!g_ShotListHead) return;
  // The loop stops at the first node without a next, so the list's last node is never drawn, nor
  // the head itself.
  for (CShot* s = g_ShotListHead->GetNext(); s && s->GetNext();) {
    CShot* next = s->GetNext();
    s->Draw();
    s = next;
  }
}
