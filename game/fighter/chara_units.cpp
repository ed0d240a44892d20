// What a fighter carries besides its body: the weapon's intro reveal with the three
// after-images, the remote units (orders, travel, formations, the firing stance, following a
// fighter) and up to two summoned companions.
#include <cmath>

#include "engine/app.h"
#include "engine/effect.h"
#include "game/battle/shot.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_util.h"
#include "game/versus/net_senders.h"

namespace {

constexpr float kRadToDeg = 57.29578f;
constexpr float kDegToRad = 0.017453292f;
constexpr float kAfterImageLag = -0.17f;  // each after-image trails the previous by this
constexpr float kMuzzleReach = 5.0f;
constexpr float kRampRate = 1.6f;             // full travel speed 0.625 s after the order
constexpr float kTravelGiveUpSeconds = 15.0f;  // order 9
constexpr float kGuardFormationSeconds = 10.0f;  // order 4
constexpr float kFormationSeconds = 15.0f;       // orders 6 and 8
constexpr float kPowerUpSeconds = 15.0f;
constexpr int16_t kAppearEffect = 159;
constexpr int16_t kUnitGlowEffect = 357;
constexpr uint16_t kUnitShotSound = 24;
constexpr uint16_t kUnitHomeSound = 34;
constexpr uint8_t kFirstUnitPointSelector = 86;
constexpr uint8_t kFirstUnitRotationSelector = 66;
constexpr uint8_t kSummonSlots = 2;

// (0, 0, -1) turned by a rotation triple.
CVector3 FacingOf(const CVector3& rotation) {
  CMatrix m;
  m.SetRotationZXY(rotation);
  return CVector3(0, 0, -1).Transform(m);
}

float YawOf(const CVector3& d) { return std::atan2(d.x, d.z) * kRadToDeg + 180.0f; }
float PitchOf(const CVector3& d) { return std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * kRadToDeg; }

// `from` turned toward the unit vector `to` by at most maxDegrees (all the way when the angle
// is smaller).
CVector3 TurnToward(const CVector3& from, const CVector3& to, float maxDegrees) {
  float cosine = from.Dot(&to);
  if (cosine > 1.0f) cosine = 1.0f;
  if (cosine < -1.0f) cosine = -1.0f;
  const float angle = std::acos(cosine) * kRadToDeg;
  if (angle <= maxDegrees) return to;
  CVector3 across = to - from * cosine;
  // Straight away from the goal there is no plane to turn in: go over the top.
  if (across.LengthSquared() < 1e-12f) {
    across = CVector3(0, 1, 0) - from * from.y;
    if (across.LengthSquared() < 1e-12f) across = CVector3(1, 0, 0);
  }
  across = across.Normalized();
  const float a = maxDegrees * kDegToRad;
  return (from * std::cos(a) + across * std::sin(a)).Normalized();
}

void FreeAfterImages(CChara* c) {
  for (CEffectInstance*& e : c->Status.AfterImage) {
    delete e;
    e = nullptr;
  }
}

// Summon `slot` of the owner is destroyed; with vanish it leaves in a puff that the clients
// see too.
void ReleaseSummon(CChara* owner, uint8_t slot, int freeEffects, int vanishEffect) {
  CChara*& summon = owner->Status.Summon[slot];
  if (!summon) return;
  if (freeEffects) {
    FreeAfterImages(summon);
    if (vanishEffect) {
      CharaStatus& s = summon->Status;
      owner->SpawnEffect(&s.Position, &s.Rotation, 1, kAppearEffect, 0, 0.0f, kNoSelector, kNoSelector,
                         kEffectSlotNone, 1);
      BroadcastReleaseSummons(owner);
    }
  }
  summon->Destroy();
  delete summon;
  summon = nullptr;
}

}  // namespace

void SpawnAfterImages(CChara* c, bool echo) {
  CharaStatus& s = c->Status;
  if (c->AfterImageEffect < 0) return;
  const CVector3* follow = nullptr;
  if (c->BonePointCount > 17 && s.BonePointPositions)
    follow = &s.BonePointPositions[17];
  else if (c->HitSphereCount > 1 && c->HitSpherePositions)
    follow = &c->HitSpherePositions[1];
  for (uint8_t i = 0; i < 3; ++i) {
    const float start = kAfterImageLag * float(i);
    CEffectInstance* inst = ::SpawnEffect(&s.Position, &s.Rotation, false, uint16_t(c->AfterImageEffect));
    if (!inst) continue;
    inst->SetKeep(1);
    if (follow) inst->SetFollowTarget(follow);
    inst->SetFollowDirection(&s.AimRotation);
    inst->SetTime(start);
    delete s.AfterImage[i];
    s.AfterImage[i] = inst;
    if (echo)
      BroadcastSpawnEffect(&s.Position, &s.Rotation, 0, 1, c->AfterImageEffect, start, 22, 21,
                           uint8_t(kEffectSlotAfterImage + i), c->GetCharaIndex());
  }
}

// ---- the weapon's intro reveal ----

void CChara::UpdateWeaponAppearance(float t) {
  CharaStatus& s = Status;
  if (t < 0.0f) {
    s.HeldPart = FarPart;
    ChangeWeaponAnimation(0, 1);
  } else if (t < WeaponOutTime) {
    if (CharaKind == 4 && t >= 0.05f) ChangeWeapon(FarPart);
    return;
  } else if (FarPart != StartPart && FarPart != s.HeldPart) {
    ChangeWeapon(FarPart);
  }
  // Once: the after-images stay until the form changes.
  if (AfterImageEffect != -1 && !s.AfterImage[0] && !s.AfterImage[1]) SpawnAfterImages(this, true);
}

// ---- remote units ----

bool CChara::CommandRemoteUnit(const CVector3* point, const CVector3* targetPoint, CChara* target,
                               uint8_t orderType, uint8_t unitIndex, int local) {
  CharaStatus& s = Status;
  // Orders also arrive from the network: the index is checked against this fighter's units.
  if (unitIndex >= RemoteUnitCount || !s.RemoteUnits) return false;
  RemoteUnit& u = s.RemoteUnits[unitIndex];
  // 2. Where the order starts.
  if (point)
    u.Position = *point;
  else if (u.Order == 0)
    u.Position = u.HomePoint;
  if (targetPoint) u.TargetPoint = *targetPoint;
  u.TargetChara = target;
  u.Order = orderType;
  u.OrderTimer = 0.0f;
  u.Local = local;
  const uint8_t slot = uint8_t(kEffectSlotRemoteUnit + unitIndex);
  // 3. Home: the power-up the deployment gave ends with it.
  if (orderType == 0) {
    s.PowerUpLevel = 0;
    s.PowerUpTime = 0.0f;
    if (local && u.Effect)
      RemoveEffect(slot);
    else
      PlaySound(kUnitHomeSound, point ? point : &u.Position, 0, 0);
  }
  // 4. Deployment.
  if (orderType == 11 || orderType == 12) {
    s.PowerUpLevel = unitIndex < 2 ? uint8_t(unitIndex + 1) : 3;
    s.PowerUpTime = kPowerUpSeconds;
    // The selectors name units up to 168 (86 + i must stay below "none").
    if (local && unitIndex < kNoSelector - kFirstUnitPointSelector)
      SpawnEffect(&u.Position, &u.Rotation, 0, kUnitGlowEffect, 1, 0.0f,
                  uint8_t(kFirstUnitPointSelector + unitIndex), uint8_t(kFirstUnitRotationSelector + unitIndex),
                  slot, 1);
  }
  // 5. The unit's order point as it now stands: the peers set theirs from it, so a start point
  // in its place would send a hovering unit to a point in the wrong frame.
  if (local) BroadcastCommandRemoteUnit(&u, &u.TargetPoint, this, target, orderType, unitIndex);
  return true;
}

void CChara::UpdateRemoteUnits() {
  CharaStatus& s = Status;
  if (!s.RemoteUnits || !RemoteUnitDefs) return;
  const float dt = GetFrameSeconds();
  const CVector3 aim = GetHitSpherePoint(this, 1);
  for (uint8_t i = 0; i < RemoteUnitCount; ++i) {
    RemoteUnit& u = s.RemoteUnits[i];
    const RemoteUnitDef& def = RemoteUnitDefs[i];
    const uint8_t order = u.Order;
    if (order == 0 || order >= 14) continue;
    u.OrderTimer += dt;
    switch (order) {
      case 1: case 2: case 3: case 5: case 7: case 9: {
        CVector3 destination;
        if (order <= 2) {
          destination = u.HomePoint;
        } else if (order == 9) {
          if (u.OrderTimer >= kTravelGiveUpSeconds) {
            CommandRemoteUnit(nullptr, nullptr, u.TargetChara, 1, i, u.Local);
            break;
          }
          destination = u.TargetPoint;
        } else {
          destination = u.TargetPoint + aim;
        }
        const float ramp = u.OrderTimer * kRampRate < 1.0f ? u.OrderTimer * kRampRate : 1.0f;
        const float step = dt * def.TravelSpeed * ramp;
        const CVector3 toGo = destination - u.Position;
        const float remaining = toGo.Length();
        CVector3 facing = FacingOf(u.Rotation - def.FacingOffset);
        if (step >= remaining) {
          // Arrived: no overshoot.
          u.Position = destination;
          if (order <= 2)
            CommandRemoteUnit(nullptr, nullptr, nullptr, 0, i, u.Local);
          else
            CommandRemoteUnit(nullptr, nullptr, u.TargetChara, uint8_t(order + 1), i, u.Local);
        } else {
          const CVector3 way = toGo * (1.0f / remaining);
          facing = TurnToward(facing, way, dt * def.TurnRate * (u.OrderTimer + 1.0f));
          u.Position += (order == 1 || order == 9 ? facing : way) * step;
        }
        // 6.
        u.MuzzlePoint = u.Position + facing * kMuzzleReach;
        u.Rotation = CVector3(PitchOf(facing), YawOf(facing), 0.0f) + def.FacingOffset;
        break;
      }
      case 4: case 6: case 8: case 11: {
        CMatrix turn;
        turn.SetRotationXY(s.Rotation);
        u.Position = aim + u.TargetPoint.Transform(turn);
        const CVector3 facing = FacingOf(u.Rotation - def.FacingOffset);
        u.MuzzlePoint = u.Position + facing * kMuzzleReach;
        u.Rotation = s.Rotation + def.FacingOffset;
        if (order != 8) u.Rotation += def.SecondOffset;
        const uint8_t st = s.ActionState;
        if (order == 4) {
          if (u.OrderTimer >= kGuardFormationSeconds || st == 16 || st == 12)
            CommandRemoteUnit(nullptr, nullptr, u.TargetChara, 1, i, u.Local);
        } else if (order == 6 || order == 8) {
          if (u.OrderTimer >= kFormationSeconds) CommandRemoteUnit(nullptr, nullptr, u.TargetChara, 1, i, u.Local);
        } else if ((s.PowerUpTime <= 0.0f && IsNeutralState()) || st == 16) {
          CommandRemoteUnit(nullptr, nullptr, nullptr, 0, i, u.Local);
        }
        break;
      }
      case 10: {
        u.Position = u.TargetPoint;
        if (!u.TargetChara) {
          if (u.OrderTimer >= def.FireDelay) CommandRemoteUnit(nullptr, nullptr, nullptr, 1, i, u.Local);
          break;
        }
        CVector3 to = GetHitSpherePoint(u.TargetChara, 1) - u.Position;
        const CVector3 facing = to.LengthSquared() > 0.0f ? to.Normalized() : FacingOf(u.Rotation);
        u.Rotation = CVector3(PitchOf(facing), YawOf(facing), 0.0f);
        // The host fires; a client's unit waits for the host's order home.
        if (u.OrderTimer >= def.FireDelay && u.Local) {
          u.MuzzlePoint = u.Position + facing * kMuzzleReach;
          PlaySound(kUnitShotSound, &u.MuzzlePoint, 0, 0);
          SpawnShot(&u.MuzzlePoint, nullptr, 0.0f, def.ShotType, this, u.TargetChara, -1);
          CommandRemoteUnit(nullptr, nullptr, u.TargetChara, 1, i, u.Local);
        }
        break;
      }
      case 12: case 13: {
        if (!u.TargetChara) break;
        if (order == 12) {
          const CVector3 point = GetHitSpherePoint(u.TargetChara, 1);
          u.Position = point + u.TargetPoint;
          const CVector3 to = point - u.Position;
          if (to.LengthSquared() > 0.0f) {
            const CVector3 d = to.Normalized();
            u.Rotation = CVector3(PitchOf(d), YawOf(d), 0.0f) + def.FacingOffset;
          }
        }
        CMatrix m;
        m.SetRotationZXY(u.Rotation - def.FacingOffset);
        u.MuzzlePoint = u.Position + CVector3(0, -4, 0).Transform(m);
        break;
      }
      default:
        break;
    }
  }
}

// ---- summons ----

bool CChara::SpawnSummon(const CCharaData* def, const CVector3* position, uint8_t slot, int withEffect) {
  // The definition and slot may come off the network.
  if (!def || slot >= kSummonSlots) return false;
  CharaStatus& s = Status;
  // A summon in the slot would be lost otherwise.
  ReleaseSummon(this, slot, 1, 0);
  // 1.
  CChara* summon = new CChara;
  static_cast<CCharaData&>(*summon) = *def;
  summon->ResetForBattle(CharaBit, Team, s.Costume);
  // 2.
  const CVector3 at = position ? *position : s.Position;
  summon->Status.Position = at;
  summon->Status.Rotation = s.Rotation;
  summon->CreateAnimInstances();
  summon->ChangeAnimation(summon->Motion[0], 1, 1);
  // 3. Its own after-images; the clients make theirs from the summon message.
  SpawnAfterImages(summon, false);
  // 4.
  summon->Status.HeldPart = summon->FarPart;
  summon->Target = this;
  s.Summon[slot] = summon;
  // 5.
  if (withEffect) {
    SpawnEffect(&at, &s.Rotation, 1, kAppearEffect, 0, 0.0f, kNoSelector, kNoSelector, kEffectSlotNone, 1);
    BroadcastSpawnSummon(this, def->CharaKind, &at, slot);
  }
  return true;
}

void CChara::UpdateSummons() {
  for (CChara* summon : Status.Summon) {
    if (!summon) continue;
    summon->UpdateAnimation();
    summon->UpdateStatus(0);
    summon->UpdateAim();
    summon->SteerChargedShot();
    summon->UpdateBoneFrames();
  }
}

void CChara::ReleaseSummons(int freeEffects, int vanishEffect) {
  for (uint8_t slot = 0; slot < kSummonSlots; ++slot) ReleaseSummon(this, slot, freeEffects, vanishEffect);
}
