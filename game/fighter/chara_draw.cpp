// Drawing a fighter: the skinned body with its texture variants, face and technique, the held
// part, remote units hanging on frames, the weapon trail ribbon, the shadow on the stage and
// the arena wall near the fighter.
#include <cmath>
#include <cstring>

#include "engine/drawqueue.h"
#include "engine/effect.h"
#include "engine/meshslots.h"
#include "engine/renderstate.h"
#include "engine/shaders.h"
#include "engine/skinmesh.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/texture_slots.h"
#include "engine/geometry.h"
#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_util.h"
#include "platform/gfx/effect.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/matrix.h"

// Read by the queued draw, which has no arguments of its own.
const CVector3* g_CharaDrawViewPos = nullptr;
uint8_t g_CharaDrawShaderLevel = 0;

namespace {

namespace gfx = plat::gfx;

constexpr float kRadToDeg = 57.29578f;
constexpr float kFarCull = 550.0f;
constexpr float kNearFade = 6.0f;
constexpr float kShadowDepth = 127.0f;
constexpr float kBoundaryReach = 25.0f;
constexpr uint16_t kShadowTexture = 20;
constexpr uint8_t kTrailEntries = 20;  // what the shared ribbon buffers hold
constexpr uint32_t kTrailFvf = gfx::kFvfXyz | gfx::kFvfDiffuse | gfx::kFvfTex1;

struct TrailVertex {
  float x, y, z;
  uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(TrailVertex) == 24, "the ribbon vertex is 24 bytes");

CMatrix RotationOnly(const CMatrix& m) {
  CMatrix r(m);
  r.m[3][0] = r.m[3][1] = r.m[3][2] = 0.0f;
  return r;
}

// An axis of the mesh as seen in the bone's own space, unit length.
CVector3 BoneAxis(const SkinBone* bone, const CVector3& axis) {
  CVector3 u = bone->offset ? axis.Transform(RotationOnly(*bone->offset)) : axis;
  float len = u.Length();
  return len > 0.0f ? u * (1.0f / len) : axis;
}

const PartDef* HeldPartDef(const CChara* c) {
  uint8_t p = c->Status.HeldPart;
  return p < c->PartCount && c->Parts ? &c->Parts[p] : nullptr;
}

void DrawCharaQueued(void* user) { DrawCharaCallback(static_cast<CChara*>(user)); }
void DrawTrailQueued(void* user) { DrawWeaponTrailCallback(static_cast<CChara*>(user)); }

// The bones that Draw bends for one pose, given back to the identity afterwards.
struct BentBones {
  SkinBone* bones[4] = {};
  int count = 0;
  void Bend(SkinBone* bone, const CVector3& degrees) {
    if (!bone || count >= 4) return;
    bone->boneMatrix.SetRotationZXY(degrees);
    bones[count++] = bone;
  }
  ~BentBones() {
    for (int i = 0; i < count; ++i) bones[i]->boneMatrix.SetIdentity();
  }
};

}  // namespace

void CChara::Draw(const CVector3* viewPos, int nearFade, uint8_t shaderLevel) {
  CharaStatus& s = Status;
  for (CChara* summon : s.Summon)
    if (summon) summon->Draw(viewPos, nearFade, shaderLevel);

  // 2. Far fighters are skipped unless something of theirs must keep being posed.
  const CVector3 centre = GetCharaCentre(this);
  const float d = viewPos ? (centre - *viewPos).Length() : 0.0f;
  const PartDef* part = HeldPartDef(this);
  if (d >= kFarCull && !UnitFramesOnBody && CharaKind != 12 && !s.GrabPartner && !(part && part->HasUnitFrames))
    return;
  CSkinMesh* mesh = GetMesh();
  if (!mesh) return;
  ShaderEffect* fx = shaderLevel != 2 ? GetShader(0) : nullptr;

  // 3. Materials and technique.
  if (nearFade && d <= kNearFade) {
    // Too close to see through: untextured and half transparent.
    for (uint8_t t = 0; t < 6; ++t) SetBodyVariant(VariantCount[t], t);
    SetBodyColour(0.5f, 0.5f, 0.5f, 0.5f);
    if (fx) gfx::SetTechnique(fx, shaderLevel == 0 ? "NonTexture_Version_20" : "NonTexture_Version_11");
  } else {
    uint8_t first = s.FaceTrack[0];
    int loop = 1;
    if (s.ActionState == 18) {
      loop = 0;
    } else if (s.ActionState == 14 && CharaKind == 12) {
      first = 4, loop = 0;
    } else if (s.ActionState == 14 && CharaKind == 16) {
      first = 6, loop = 0;
    }
    if (!s.FaceFrozen)
      SampleFaceTracks(first, s.FaceTrack[1], s.FaceTrack[2], s.FaceTime, &s.VariantChoice[1], &s.VariantChoice[2],
                       &s.VariantChoice[5], loop);
    if (s.ActionState == 14 && CharaKind == 12 && Animation == Motion[86]) s.VariantChoice[2] = 6;
    for (uint8_t t = 0; t < 6; ++t) SetBodyVariant(s.VariantChoice[t] < VariantCount[t] ? s.VariantChoice[t] : 0, t);
    if (part) SetPartVariant(s.HeldPart, s.VariantChoice[6], 6);
    SetBodyColour(s.Opacity, 1.0f, 1.0f, 1.0f);
    if (fx) {
      bool grey = s.ActionState == 11 && s.ReactionKind == 14;
      if (shaderLevel == 0)
        gfx::SetTechnique(fx, grey ? "VersionGray_20" : "Version_20");
      else
        gfx::SetTechnique(fx, grey ? "VersionGray_11" : "Version_11");
    }
  }

  // 4.
  for (CEffectInstance* image : s.AfterImage)
    if (image) image->SetAlpha(s.Opacity);
  uint8_t shotType = s.HeldShots[0] ? GetShotTypeOf(s.HeldShots[0]) : 255;
  if (shotType == 61 || shotType == 65 || (CharaKind == 12 && s.MoveEffect[11])) SetMaterialAlpha(0.0f, 5);

  // 5. The world; the guard's spin turns the body about the vertical in state 14.
  CMatrix world, move;
  world.SetRotationXY(s.Rotation);
  if (s.ActionState == 14 && s.Guard.Spin != 0.0f) {
    CMatrix spin;
    spin.SetRotationY(s.Guard.Spin);
    world = spin * world;
  }
  move.SetTranslation(&s.Position);
  world *= move;

  // 6. Head follows the aim, the aim bone turns, the spin bones lean.
  BentBones bent;
  if (SkinBone* head = mesh->FindBone("atama"))
    bent.Bend(head, BoneAxis(head, CVector3(1, 0, 0)) * s.AimVector.x + BoneAxis(head, CVector3(0, 1, 0)) * s.AimVector.y);
  if (AimFrame[0])
    if (SkinBone* aim = mesh->FindBone(AimFrame)) bent.Bend(aim, BoneAxis(aim, CVector3(0, 1, 0)) * s.AimAngle);
  if (s.ActionState != 14) {
    if (SpinBone1[0])
      if (SkinBone* b = mesh->FindBone(SpinBone1)) bent.Bend(b, BoneAxis(b, SpinAxis1) * (s.Guard.Spin * SpinFactor1));
    if (SpinBone2[0])
      if (SkinBone* b = mesh->FindBone(SpinBone2)) bent.Bend(b, BoneAxis(b, SpinAxis2) * (s.Guard.Spin * SpinFactor2));
  }

  // 7-8. Kind 11 carries its part in front of the body, so the part goes first.
  if (CharaKind == 11) {
    if (AnimInstance >= 0) mesh->Update(&world, uint32_t(AnimInstance));
    DrawHeldPart(mesh, d, nearFade);
  }
  // A time step of 0: the animation was advanced by the fighter's update already.
  if (UnitFramesOnBody)
    DrawSkinnedWithUnits(&world, mesh, AnimInstance);
  else if (AnimInstance >= 0)
    DrawSkinMesh(&world, uint32_t(AnimInstance), 0.0, uint16_t(BodyMesh));
  if (CharaKind != 11) DrawHeldPart(mesh, d, nearFade);
}

void CChara::DrawCulled(const CVector3* viewPos, uint8_t shaderLevel) {
  g_CharaDrawViewPos = viewPos;
  g_CharaDrawShaderLevel = shaderLevel;
  CVector3 centre = GetCharaCentre(this);
  QueueCallback(&centre, Radius, DrawCharaQueued, this);
  DrawWeaponTrail();
}

void DrawCharaCallback(CChara* chara) {
  if (!chara) return;
  SetBlendMode(kBlendAlpha);
  chara->Draw(g_CharaDrawViewPos, 1, g_CharaDrawShaderLevel);
}

void CChara::DrawWeaponTrail() {
  if (IsTrailActive()) QueueCallback(&Status.Position, Radius, DrawTrailQueued, this);
}

void DrawWeaponTrailCallback(CChara* chara) {
  if (chara) chara->DrawWeaponTrailRibbon();
}

void CChara::DrawHeldPart(CSkinMesh* bodyMesh, float viewDistance, int nearFade) {
  const PartDef* part = HeldPartDef(this);
  if (!part || !bodyMesh) return;
  SkinBone* bone = bodyMesh->GetBone(part->AttachBone);
  if (!bone || !bone->offset || !bone->combined) return;
  CharaStatus& s = Status;
  CMatrix place, turn;
  place.SetTranslation(&part->Offset);
  turn.SetRotationZXY(part->Rotation);
  CMatrix world = place * turn * RotationOnly(*bone->offset) * *bone->combined;
  const bool fade = viewDistance <= kNearFade && nearFade;
  if (part->Skinned) {
    CSkinMesh* mesh = part->MeshSlot >= 0 ? GetSkinMesh(uint16_t(part->MeshSlot)) : nullptr;
    if (!mesh) return;
    if (fade)
      SetPartColour(s.HeldPart, 0.5f, 0.5f, 0.5f, 0.5f);
    else
      SetPartColour(s.HeldPart, s.Opacity, 1.0f, 1.0f, 1.0f);
    int32_t inst = s.PartAnimInstances ? s.PartAnimInstances[s.HeldPart] : -1;
    if (part->HasUnitFrames)
      DrawSkinnedWithUnits(&world, mesh, inst);
    else if (inst >= 0)
      mesh->Draw(&world, uint32_t(inst), 0.0);
  } else if (part->MeshSlot >= 0) {
    if (fade)
      DrawXMeshColor(&world, 0x80808080u, uint16_t(part->MeshSlot));
    else
      DrawXMeshAlpha(&world, uint8_t(s.Opacity * 255.0f), uint16_t(part->MeshSlot));
  }
}

void CChara::DrawSkinnedWithUnits(const CMatrix* world, CSkinMesh* mesh, int instance) {
  if (!mesh || !world || instance < 0) return;
  SkinInstance* in = mesh->GetInstance(uint32_t(instance));
  if (!in) return;
  mesh->SetTime(uint32_t(instance), in->time);
  gfx::Matrix w, inv;
  std::memcpy(&w.m[0][0], &world->m[0][0], 64);
  CMatrix scaledInverse;
  scaledInverse.SetScalingUniform(0.05f);
  if (gfx::MatrixInverse(w, &inv, nullptr)) {
    CMatrix i;
    std::memcpy(&i.m[0][0], &inv.m[0][0], 64);
    scaledInverse = scaledInverse * i;
  }
  mesh->UpdateFrameMatrices(mesh->GetRootFrame(), world);

  for (uint8_t u = 0; Status.RemoteUnits && RemoteUnitDefs && u < RemoteUnitCount; ++u) {
    const RemoteUnitDef& def = RemoteUnitDefs[u];
    if (!def.Frame || def.FrameMesh != mesh) continue;
    RemoteUnit& unit = Status.RemoteUnits[u];
    SkinFrame* frame = def.Frame;
    unit.HomePoint = CVector3(frame->combined.m[3][0], frame->combined.m[3][1], frame->combined.m[3][2]);
    if (unit.Order != 0) {
      CMatrix m = RotationOnly(frame->combined * scaledInverse);
      CMatrix r;
      if (unit.Order == 4 || unit.Order == 6) {
        r.SetRotationZXY(def.SecondOffset - def.FacingOffset);
        m *= r;
        r.SetRotationZXY(def.SecondOffset + def.FacingOffset);
        m *= r;
      }
      r.SetRotationZXY(unit.Rotation);
      m *= r;
      m.m[3][0] = unit.Position.x, m.m[3][1] = unit.Position.y, m.m[3][2] = unit.Position.z;
      frame->combined = m;
    } else {
      CVector3 down = CVector3(0, -1, 0).Transform(RotationOnly(frame->combined));
      float elevation = std::atan2(down.y, std::sqrt(down.x * down.x + down.z * down.z)) * kRadToDeg;
      unit.Rotation = CVector3(90.0f - elevation, std::atan2(down.x, down.z) * kRadToDeg, 0.0f) + def.FacingOffset;
    }
  }
  mesh->DrawFrame(mesh->GetRootFrame());
}

void CChara::DrawWeaponTrailRibbon() {
  const CharaStatus& s = Status;
  // The shared buffers hold 20 entries; a ribbon needs two.
  const uint8_t n = TrailLength < kTrailEntries ? TrailLength : kTrailEntries;
  if (n < 2 || !s.TrailBase || !s.TrailTip) return;
  gfx::VertexBuffer* vb = GetRibbonVertices();
  gfx::IndexBuffer* ib = GetRibbonIndices();
  if (!vb || !ib) return;
  SetBlendMode(kBlendAddAlpha);
  auto* v = static_cast<TrailVertex*>(gfx::LockVertexBuffer(vb, 0, n * 2u * sizeof(TrailVertex), 0));
  if (!v) return;
  for (uint8_t i = 0; i < n; ++i) {
    const uint32_t colour = uint32_t(255 - 12 * i) << 24 | 0xFFFFFFu;
    const float u = float(i) / float(n);
    const CVector3& b = s.TrailBase[i];
    const CVector3& t = s.TrailTip[i];
    v[2 * i] = {b.x, b.y, b.z, colour, u, 1.0f};
    v[2 * i + 1] = {t.x, t.y, t.z, colour, u, 0.0f};
  }
  gfx::UnlockVertexBuffer(vb);
  CMatrix identity;
  identity.SetIdentity();
  SetWorldMatrix(&identity);
  gfx::SetFvf(kTrailFvf);
  CTexture* texture = GetTexture(TrailTexture);
  gfx::SetTexture(0, texture ? texture->GetD3DTexture() : nullptr);
  gfx::SetStreamSource(vb, 0, sizeof(TrailVertex));
  gfx::SetIndices(ib);
  // The ribbon carries its own colours; the lights would darken it.
  ::SetRenderState(gfx::kRsLighting, 0);
  gfx::DrawIndexedPrimitive(gfx::kPtTriangleList, 0, 0, n * 2u, 0, n * 4u - 4u);
  ::SetRenderState(gfx::kRsLighting, 1);
}

void CChara::DrawShadow(CStage* stage) {
  if (!stage || !stage->HasCollision()) return;
  const MeshPositions* vertices = stage->GetCollisionVertices();
  const MeshIndices* faces = stage->GetCollisionTriangles();
  if (!vertices->positions || !faces->indices) return;
  const CharaStatus& s = Status;
  const CVector3& p = s.Position;
  const float box[6] = {p.x - HalfExtents.x, p.y - kShadowDepth, p.z - HalfExtents.z,
                        p.x + HalfExtents.x, p.y, p.z + HalfExtents.z};
  const CVector3 from = GetHitSpherePoint(this, 1);
  const CVector3 to = from - CVector3(0, kShadowDepth, 0);

  ::SetRenderState(gfx::kRsZWriteEnable, 0);
  for (uint32_t f = 0; f < faces->count; ++f) {
    const uint16_t* k = &faces->indices[3 * f];
    if (k[0] >= vertices->count || k[1] >= vertices->count || k[2] >= vertices->count) continue;
    const CVector3& a = vertices->positions[k[0]];
    const CVector3& b = vertices->positions[k[1]];
    const CVector3& c = vertices->positions[k[2]];
    if (IsTriangleOutsideBox(&a, &b, &c, box)) continue;
    const CVector3 ab = b - a, bc = c - b;
    const CVector3 normal = ab.Cross(&bc).Normalized();
    if (normal.y <= 0.1f) continue;
    CVector3 hit;
    if (!SegmentCrossesTriangleFront(&from, &to, &a, &b, &c, &hit)) continue;

    const float elevation = std::atan2(normal.y, std::sqrt(normal.x * normal.x + normal.z * normal.z)) * kRadToDeg;
    CMatrix scale, turn, move;
    scale.SetScalingUniform(4.0f);
    turn.SetRotationZXYf(180.0f - elevation, std::atan2(normal.x, normal.z) * kRadToDeg, 0.0f);
    move.SetTranslationf(hit.x, hit.y + 0.1f, hit.z);
    CMatrix world = scale * turn * move;
    float alpha = (255.0f - 2.0f * (from.y - hit.y)) * s.Opacity;
    alpha = alpha < 0.0f ? 0.0f : (alpha > 255.0f ? 255.0f : alpha);
    DrawBillboard(&world, nullptr, uint32_t(alpha) << 24 | 0xFFFFFFu, kShadowTexture);
  }
  ::SetRenderState(gfx::kRsZWriteEnable, 1);
}

void CChara::DrawStageBoundary(CStage* stage) {
  ShaderEffect* fx = GetShader(0);
  if (!stage || !fx) return;
  const CVector3 centre = GetCharaCentre(this);
  const float* half = stage->GetHalfExtents();
  if (std::fabs(centre.x) < half[0] - kBoundaryReach && std::fabs(centre.z) < half[2] - kBoundaryReach) return;
  gfx::SetTechnique(fx, "StageBox");
  gfx::SetFloatArray(fx, "g_CharaPos", &centre.x, 3);
  const CVector3 extents(half[0], half[1], half[2]);
  CMatrix scale;
  scale.SetScaling(&extents);
  DrawXMeshWithShader(&scale, 0, 0);
}
