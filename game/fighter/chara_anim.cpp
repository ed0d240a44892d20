// The fighter's construction and tear-down, its animations (body, sub-tracks, held part),
// the world points computed from the animated bones, weapon switches, form changes and the
// frame's move clamped to the arena box.
#include <cmath>
#include <cstring>

#include "engine/app.h"
#include "engine/effect.h"
#include "engine/meshslots.h"
#include "engine/skinmesh.h"
#include "game/battle/stage.h"
#include "game/battle/shot.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_util.h"
#include "game/moves/move_kit.h"
#include "game/versus/net_senders.h"
#include "services/sound.h"

namespace {

constexpr float kRadToDeg = 57.29578f;
// Steps below this never reach the controllers: the pose would not change visibly and a
// controller fed thousands of tiny steps drifts.
constexpr float kMinTimeStep = 0.001f;
constexpr float kTrailSampleSeconds = 0.02f;
constexpr float kVanishHoldSeconds = 0.2f;

CMatrix RotationOnly(const CMatrix& m) {
  CMatrix r(m);
  r.m[3][0] = r.m[3][1] = r.m[3][2] = 0.0f;
  return r;
}

CVector3* NewPoints(uint8_t n) { return n ? new CVector3[n] : nullptr; }

CSkinMesh* PartMesh(const CChara* c, uint8_t part) {
  if (part >= c->PartCount || !c->Parts || !c->Parts[part].Skinned || c->Parts[part].MeshSlot < 0) return nullptr;
  return GetSkinMesh(uint16_t(c->Parts[part].MeshSlot));
}

const PartDef* HeldPartDef(const CChara* c) {
  uint8_t p = c->Status.HeldPart;
  return p < c->PartCount && c->Parts ? &c->Parts[p] : nullptr;
}

// Takes a free animation instance of the mesh or makes one, resets it and marks it used.
int TakeInstance(CSkinMesh* mesh, int tracks) {
  if (!mesh) return -1;
  int i = mesh->FindFreeInstance();
  if (i < 0) i = mesh->CreateInstanceEx(-1, -1, tracks, -1);
  if (i < 0) return -1;
  mesh->ResetTime(uint32_t(i));
  mesh->SetInstanceValue(1, uint32_t(i));
  return i;
}

void GiveBackInstance(CSkinMesh* mesh, int32_t instance) {
  if (mesh && instance >= 0) mesh->SetInstanceValue(0, uint32_t(instance));
}

// Frees every array sized by the definition, giving the part instances back to their meshes.
void FreeDefinitionArrays(CChara* c) {
  CharaStatus& s = c->Status;
  delete[] s.BonePointPositions;
  delete[] s.TrailBase;
  delete[] s.TrailTip;
  delete[] s.RemoteUnits;
  delete[] c->HitSpherePositions;
  delete[] c->PrevHitSpherePositions;
  s.BonePointPositions = s.TrailBase = s.TrailTip = nullptr;
  s.RemoteUnits = nullptr;
  c->HitSpherePositions = c->PrevHitSpherePositions = nullptr;
  if (s.PartAnimInstances) {
    for (uint8_t i = 0; i < c->PartCount; ++i) GiveBackInstance(PartMesh(c, i), s.PartAnimInstances[i]);
    delete[] s.PartAnimInstances;
    s.PartAnimInstances = nullptr;
  }
}

void ClearAnimationBlock(CChara* c) {
  c->Animation = 0;
  c->AnimTime = c->AnimPrevTime = c->SubAnimTime = c->SubAnimPrevTime = 0.0f;
  c->AnimInstance = -1;
}

// The mesh's up axis (0, 1, 0) as seen in the bone's own space, for bending the bone about it.
CVector3 BoneAxis(const SkinBone* bone, const CVector3& axis) {
  CVector3 u = bone->offset ? axis.Transform(RotationOnly(*bone->offset)) : axis;
  float len = u.Length();
  return len > 0.0f ? u * (1.0f / len) : axis;
}

}  // namespace

// ---- construction ----

CChara::CChara() {
  std::memset(PlayerName, 0, sizeof(PlayerName));
  Status = CharaStatus{};
  ClearAnimationBlock(this);
  Status.Opacity = 1.0f;
  Status.HeldSound = -1;
  Status.HeldSoundChannel = 255;
  // The voice slot uses the same "none" values as the held sound.
  Status.VoiceSound = -1;
  Status.VoiceChannel = 255;
  Target = NearOpponent = nullptr;
  HitSpherePositions = PrevHitSpherePositions = nullptr;
  CharaBit = 0;
  Team = 0;
  Stats = BattleStats{};
  // What the move kit keeps is keyed by the fighter's address, which a new fighter may reuse.
  movekit::ForgetSlots(this);
}

// The caller deletes the object afterwards (fighters are made with new by the scenes).
void CChara::Destroy() {
  // Shots keep raw pointers to the fighters that fired them or that they chase.
  ForgetShotChara(this);
  CharaStatus& s = Status;
  if (s.HeldSound != -1 && s.HeldSoundChannel != 255) {
    StopSoundVoice(uint16_t(s.HeldSound), s.HeldSoundChannel, true);
    s.HeldSound = -1;
    s.HeldSoundChannel = 255;
  }
  GiveBackInstance(GetMesh(), AnimInstance);
  AnimInstance = -1;
  FreeDefinitionArrays(this);
  ReleaseSummons(0, 0);
  movekit::ForgetSlots(this);
}

// ---- animation switches ----

void CChara::CreateAnimInstances() {
  AnimInstance = TakeInstance(GetMesh(), int(SubTrackCount) + 2);
  if (!Status.PartAnimInstances) return;
  for (uint8_t i = 0; i < PartCount; ++i) {
    CSkinMesh* mesh = PartMesh(this, i);
    Status.PartAnimInstances[i] = TakeInstance(mesh, 2);
    if (mesh && Status.PartAnimInstances[i] >= 0)
      mesh->ChangeAnimation(uint32_t(Status.PartAnimInstances[i]), Status.PartAnimation);
  }
}

int CChara::ChangeAnimation(uint8_t animation, int atOnce, int force) {
  if (animation == Animation && !force) return 0;
  AnimTime = AnimPrevTime = 0.0f;
  Animation = animation;
  CSkinMesh* mesh = GetMesh();
  if (!mesh || AnimInstance < 0) return 1;
  uint32_t inst = uint32_t(AnimInstance);
  mesh->ResetTime(inst);
  if (animation < RemapAnimationCount && TrackRemap) {
    for (uint8_t t = 0; t < SubTrackCount; ++t)
      if (TrackRemap[t]) mesh->SetAnimation(inst, t + 2u, TrackRemap[t][animation]);
  } else {
    for (uint8_t t = 0; t < SubTrackCount; ++t) mesh->EnableTrack(inst, t + 2u, false);
    SubAnimTime = SubAnimPrevTime = 0.0f;
  }
  if (atOnce)
    mesh->ChangeAnimation(inst, animation);
  else
    mesh->BlendToAnimation(inst, animation);
  return 1;
}

void CChara::ChangeWeaponAnimation(uint8_t animation, int echo) {
  CharaStatus& s = Status;
  if (animation != s.PartAnimation) {
    s.PartAnimation = animation;
    s.PartAnimTime = s.PartAnimPrevTime = 0.0f;
    CSkinMesh* mesh = PartMesh(this, s.HeldPart);
    if (mesh && s.PartAnimInstances && s.PartAnimInstances[s.HeldPart] >= 0)
      mesh->ChangeAnimation(uint32_t(s.PartAnimInstances[s.HeldPart]), animation);
  }
  if (echo) BroadcastChangeWeaponAnimation(s.HeldPart, animation, GetCharaIndex());
}

// ---- advancing ----

void CChara::UpdateAnimation() {
  const CharaStatus& s = Status;
  if (s.ActionState == 11 && (s.ReactionKind == 12 || s.ReactionKind == 14)) return;
  if (s.HitStop > 0.0f) return;
  bool fast = (s.ActionState == 6 && s.Awakened) || (s.ActionState == 11 && s.ReactionKind <= 4);
  AdvanceAnimation(fast ? 1.2f : 1.0f);
}

void CChara::AdvanceAnimation(float speed) {
  CSkinMesh* mesh = GetMesh();
  if (!mesh) return;
  CharaStatus& s = Status;
  const float step = GetFrameSeconds() * speed;

  if (CSkinMesh* part = PartMesh(this, s.HeldPart)) {
    s.PartAnimTime += step;
    EndPartAnimation();
    int32_t inst = s.PartAnimInstances ? s.PartAnimInstances[s.HeldPart] : -1;
    if (speed == 0.0f) {
      s.PartAnimPrevTime = s.PartAnimTime;
      if (inst >= 0) part->SetTime(uint32_t(inst), s.PartAnimTime);
    } else if (s.PartAnimTime - s.PartAnimPrevTime > kMinTimeStep) {
      if (inst >= 0) part->AdvanceTime(uint32_t(inst), double(s.PartAnimTime - s.PartAnimPrevTime));
      s.PartAnimPrevTime = s.PartAnimTime;
    }
  }

  AnimTime += step;
  if (Animation == Motion[14] && s.DashAngle >= 0.0f && AnimTime > kVanishHoldSeconds) AnimTime = kVanishHoldSeconds;

  if (Animation < RemapAnimationCount) {
    SubAnimTime += step;
    if (SubAnimTime - SubAnimPrevTime > kMinTimeStep) {
      if (AnimInstance >= 0)
        for (uint8_t t = 0; t < SubTrackCount; ++t) mesh->SetTrackPosition(uint32_t(AnimInstance), t + 2u, SubAnimTime);
      SubAnimPrevTime = SubAnimTime;
    }
  }

  if (!IsLoopingAnimation()) IsAnimationFinished();  // clamps AnimTime to the length

  if (AnimPrevTime > AnimTime) AnimPrevTime = 0.0f;
  if (speed == 0.0f) {
    AnimPrevTime = AnimTime;
    if (AnimInstance >= 0) mesh->SetTime(uint32_t(AnimInstance), AnimTime);
  } else if (AnimTime - AnimPrevTime > kMinTimeStep) {
    if (AnimInstance >= 0) mesh->AdvanceTime(uint32_t(AnimInstance), double(AnimTime - AnimPrevTime));
    AnimPrevTime = AnimTime;
  }
}

// ---- world points ----

namespace {

// A point in bone `frame`'s space carried into the world: through the bone's offset
// rotation, then its combined matrix. The held part's bone-point rotation comes first for
// points on the bone the part hangs on. False when the mesh has no such bone.
bool BonePointToWorld(const CChara* c, CSkinMesh* mesh, uint8_t frame, CVector3 offset, CVector3* out) {
  SkinBone* bone = mesh->GetBone(frame);
  if (!bone || !bone->offset || !bone->combined) return false;
  if (const PartDef* part = HeldPartDef(c)) {
    if (part->AttachBone == frame) {
      CMatrix r;
      r.SetRotationZXY(part->BonePointRotation);
      offset.TransformSelf(r);
    }
  }
  offset.TransformSelf(RotationOnly(*bone->offset));
  offset.TransformSelf(*bone->combined);
  *out = offset;
  return true;
}

}  // namespace

void CChara::UpdateBoneFrames() {
  CharaStatus& s = Status;
  CSkinMesh* mesh = GetMesh();
  if (HitSpherePositions && PrevHitSpherePositions && mesh) {
    // 1. The world: pitch then yaw, then the position; roll is never shown.
    CMatrix world, move;
    world.SetRotationXY(s.Rotation);
    move.SetTranslation(&s.Position);
    world *= move;

    // 2. The aim bone bends about the body's up axis while the fighter aims.
    SkinBone* aim = AimFrame[0] ? mesh->FindBone(AimFrame) : nullptr;
    if (aim && s.AimAngle != 0.0f) aim->boneMatrix.SetRotationZXY(BoneAxis(aim, CVector3(0, 1, 0)) * s.AimAngle);

    // 3.
    if (AnimInstance >= 0) mesh->Update(&world, uint32_t(AnimInstance));

    // 4. Where the aim bone looks.
    if (aim) {
      if (aim->offset && aim->combined) {
        CVector3 d = CVector3(0, 0, 1).Transform(RotationOnly(*aim->offset * *aim->combined));
        s.AimRotation = CVector3(-std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * kRadToDeg,
                                 std::atan2(d.x, d.z) * kRadToDeg, 0.0f);
      }
      aim->boneMatrix.SetIdentity();
    }

    // 5. Hit spheres; a sphere whose bone the mesh lacks stays at the centre.
    SkinAttachPoint* points = mesh->GetAttachPoints();
    const uint32_t pointCount = mesh->GetAttachPointCount();
    for (uint8_t i = 0; i < HitSphereCount; ++i) {
      PrevHitSpherePositions[i] = HitSpherePositions[i];
      if (i < pointCount && points[i].combined && HitSpheres)
        HitSpherePositions[i] = HitSpheres[i].Offset.Transform(*points[i].combined);
      else
        HitSpherePositions[i] = GetCharaCentre(this);
    }

    // 6. Bone points.
    if (s.BonePointPositions && BonePoints)
      for (uint8_t i = 0; i < BonePointCount; ++i)
        if (!BonePointToWorld(this, mesh, BonePoints[i].Frame, BonePoints[i].Offset, &s.BonePointPositions[i]))
          s.BonePointPositions[i] = GetCharaCentre(this);

    // 7. The weapon's two ends; the awakened blade of kinds 1 and 14 is longer.
    CVector3 base = TrailBaseOffset, tip = TrailTipOffset;
    if ((CharaKind == 1 || CharaKind == 14) && s.Awakened && (s.AttackSpheres & 0x4)) {
      base.z -= 50.0f;
      tip.z -= 145.0f;
    }
    if (!BonePointToWorld(this, mesh, TrailBaseFrame, base, &s.TrailBasePoint)) s.TrailBasePoint = GetCharaCentre(this);
    if (!BonePointToWorld(this, mesh, TrailTipFrame, tip, &s.TrailTipPoint)) s.TrailTipPoint = GetCharaCentre(this);

    // 8. The held part's pose.
    const PartDef* part = HeldPartDef(this);
    SkinBone* bone = part ? mesh->GetBone(part->AttachBone) : nullptr;
    if (bone && bone->offset && bone->combined) {
      CMatrix r;
      r.SetRotationZXY(part->Rotation);
      s.HeldPartMatrix = r * RotationOnly(*bone->offset) * *bone->combined;
      s.HeldPartPoint = part->Offset.Transform(s.HeldPartMatrix);
      CVector3 d = CVector3(0, 0, -1).Transform(RotationOnly(s.HeldPartMatrix));
      float yaw = std::atan2(d.x, d.z) * kRadToDeg;
      if (CharaKind == 12)
        s.HeldPartRotation = CVector3(0.0f, Animation == Motion[90] ? yaw - 90.0f : yaw + 90.0f, 0.0f);
      else
        s.HeldPartRotation = CVector3(90.0f - std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * kRadToDeg, yaw, 0.0f);
    }
  }

  // 9. The guard sits at the guard height, turned with the body.
  CMatrix turn;
  turn.SetRotationZXY(s.Rotation);
  s.GuardPoint = s.Position + CVector3(0, GuardOffset.y, 0).Transform(turn);
  s.GuardRotation = s.Rotation;
  s.GuardRotation.x -= s.Guard.Spin;

  // 10. The weapon trail samples its history every 0.02 s, and its head every frame.
  if (IsTrailActive() && s.TrailBase && s.TrailTip && TrailLength) {
    s.TrailTimer += GetFrameSeconds();
    if (s.TrailTimer >= kTrailSampleSeconds) {
      for (int n = TrailLength - 1; n >= 1; --n) {
        s.TrailBase[n] = s.TrailBase[n - 1];
        s.TrailTip[n] = s.TrailTip[n - 1];
      }
      s.TrailTimer = 0.0f;
    }
    s.TrailBase[0] = s.TrailBasePoint;
    s.TrailTip[0] = s.TrailTipPoint;
  }

  // 11.
  UpdateRemoteUnits();
}

// ---- weapons and forms ----

uint8_t CChara::ChangeWeapon(uint8_t index) {
  CharaStatus& s = Status;
  if (index == s.HeldPart) return index;
  s.HeldPart = index;
  ChangeWeaponAnimation(0, 1);
  SpawnEffect(&s.HeldPartPoint, nullptr, 1, 44, 0, 0.0f, 2, kNoSelector, 255, 1);
  return index;
}

void CChara::ChangeCharaData(const CCharaData* def, int broadcast, int keepAnimation) {
  if (!def) return;
  CharaStatus& s = Status;
  // 2.
  GiveBackInstance(GetMesh(), AnimInstance);
  AnimInstance = -1;
  const uint8_t keptAnimation = Animation;
  const float keptTime = AnimTime;
  // 3-4.
  for (uint8_t i = 0; i < 3; ++i) {
    if (!s.AfterImage[i]) continue;
    delete s.AfterImage[i];
    s.AfterImage[i] = nullptr;
    BroadcastRemoveEffect(uint8_t(kEffectSlotAfterImage + i), GetCharaIndex());
  }
  if (s.RemoteUnits)
    for (uint8_t i = 0; i < RemoteUnitCount; ++i) RemoveEffect(uint8_t(kEffectSlotRemoteUnit + i));
  // A held loop follows a bone point of the arrays freed below: from here it follows the
  // fighter's position, which stays.
  if (s.HeldSound != -1 && s.HeldSoundChannel != 255)
    SetSoundVoicePosition(uint16_t(s.HeldSound), s.HeldSoundChannel, &s.Position, true);
  // 5.
  FreeDefinitionArrays(this);
  // 6.
  const int16_t maxLife = MaxLife;
  static_cast<CCharaData&>(*this) = *def;
  MaxLife = maxLife;
  s.HeldPart = FarPart;
  // 7.
  s.PartAnimInstances = PartCount ? new int32_t[PartCount] : nullptr;
  for (uint8_t i = 0; i < PartCount; ++i) s.PartAnimInstances[i] = -1;
  s.BonePointPositions = NewPoints(BonePointCount);
  s.TrailBase = NewPoints(TrailLength);
  s.TrailTip = NewPoints(TrailLength);
  s.RemoteUnits = RemoteUnitCount ? new RemoteUnit[RemoteUnitCount]() : nullptr;
  HitSpherePositions = NewPoints(HitSphereCount);
  PrevHitSpherePositions = NewPoints(HitSphereCount);
  s.PowerUpLevel = 0;
  s.PowerUpTime = 0.0f;
  ClearAnimationBlock(this);
  // 8.
  static const uint8_t kCostumeTables[] = {0, 3, 4, 5, 6};
  for (uint8_t t : kCostumeTables) s.VariantChoice[t] = s.Costume < VariantCount[t] ? s.Costume : 0;
  // 9-10.
  CreateAnimInstances();
  if (keepAnimation || s.ActionState == 16) {
    ChangeAnimation(keptAnimation, 1, 1);
    AnimTime = keptTime;
  } else {
    ChangeAnimation(Motion[0], 1, 1);
  }
  // 11.
  if (broadcast) BroadcastChangeCharaData(GetCharaIndex(), CharaKind);
  // 12. Three after-images trailing the body by 0.17 s each.
  if (broadcast) SpawnAfterImages(this, true);
}

// ---- the frame's move ----

void CChara::MoveAndClampToStage(CChara** charas, uint8_t count, CStage* stage) {
  CharaStatus& s = Status;
  if (s.FrameMotion.Length() > 0.0f) {
    if (stage && stage->HasCollision()) SweepAgainstStage(stage);
    for (uint8_t i = 0; charas && i < count; ++i)
      if (charas[i] && charas[i] != this) CollideWithChara(charas[i]);
  }
  ApplyShotsToCharaMotion(this);

  s.Position += s.FrameMotion;
  if (HitSphereCount > 1 && HitSpherePositions) HitSpherePositions[1] += s.FrameMotion;
  s.FrameMotion = CVector3();
  s.OnGround = 0;

  if (stage) {
    const float* half = stage->GetHalfExtents();
    const float hx = half[0], hy = half[1], hz = half[2];
    CVector3& p = s.Position;
    if (p.x - Radius <= -hx) {
      p.x = Radius - hx;
      CVector3 n(1, 0, 0);
      BounceOffWall(&n);
    } else if (p.x + Radius >= hx) {
      p.x = hx - Radius;
      CVector3 n(-1, 0, 0);
      BounceOffWall(&n);
    }
    if (p.z - Radius <= -hz) {
      p.z = Radius - hz;
      CVector3 n(0, 0, 1);
      BounceOffWall(&n);
    } else if (p.z + Radius >= hz) {
      p.z = hz - Radius;
      CVector3 n(0, 0, -1);
      BounceOffWall(&n);
    }
    if (p.y <= -hy) {
      p.y = -hy;
      s.OnGround = 1;
      CVector3 n(0, 1, 0);
      BounceOffWall(&n);
    } else if (p.y + Height >= hy) {
      p.y = hy - Height;
      CVector3 n(0, -1, 0);
      BounceOffWall(&n);
    }
  }
  UpdateBoneFrames();
}
