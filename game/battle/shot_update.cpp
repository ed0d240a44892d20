// The shot update: re-hit timers, then the mover of the shot's kind. A mover does not move the
// shot: it works out Step, which the hit tests sweep and the stage pass applies. Also the
// release of held shots (Trigger) and attached beams following their owner.
#include <cmath>

#include "engine/app.h"
#include "engine/effect.h"
#include "engine/meshslots.h"
#include "engine/skinmesh.h"
#include "game/battle/shot.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_util.h"
#include "game/versus/net_senders.h"
#include "services/sound.h"

namespace {

CVector3 BodyPoint(CChara* chara) {
  CVector3 p;
  chara->GetBodyPoint(&p);
  return p;
}

// A carried effect that stays until its shot lets it go.
CEffectInstance* SpawnCarriedEffect(CShot* shot, uint16_t id) {
  CEffectInstance* e = SpawnEffect(&shot->Position, nullptr, false, id);
  if (e) {
    e->SetKeep(1);
    e->SetFollowTarget(&shot->Position);
  }
  return e;
}

// A finished instance that is not removed by itself stays in the effect list until its
// owner deletes it: replace it, do not drop it.
void ReplaceFinishedEffect(CShot* shot, int i, uint16_t id) {
  if (!shot->Effect[i] || !shot->Effect[i]->IsFinished()) return;
  delete shot->Effect[i];
  shot->Effect[i] = SpawnCarriedEffect(shot, id);
}

void SpawnHitEffect(const CShot* shot, const CVector3* at) {
  if (shot->Type.HitEffect >= 0) SpawnEffect(at, nullptr, true, uint16_t(shot->Type.HitEffect));
}

void Shake(float amount) {
  if (CStage* stage = GetCurrentStage()) stage->SetShake(amount);
}

}  // namespace

float GetShotAge(const CShot* shot) {
  return g_ShotTypeTable[shot->Type.Id].Lifetime - shot->Type.Lifetime;
}

void CShot::TurnToward(const CVector3& d, float rate, float dt) {
  float a = dt * rate;
  if (a <= Velocity.AngleTo(&d)) {
    // The axis is made unit so that the turn is exactly a degrees; the engine's axis rotation
    // turns the other way round from the plain ones, which this axis order accounts for.
    CVector3 axis = d.Cross(&Velocity).Normalized();
    CMatrix m;
    m.SetRotationAxis(a, &axis);
    Velocity.TransformSelf(m);
  } else {
    Velocity = d;
  }
}

void CShot::Update() {
  float dt = GetFrameSeconds();
  for (int i = 0; i < 33; ++i)
    if (RehitTimer[i] > 0.0f && HitCount[i] < Type.HitsPerTarget) RehitTimer[i] -= dt;

  switch (Type.Kind) {
    case kShotMesh:
    case kShotEffect:
      MoveStraight();
      break;
    case kShotGlow:
    case kShotSpinner:
    case kShotMeshTrail:
      MoveTrail();
      break;
    case kShotBeam:
      MoveBeam();
      break;
    case kShotBlast:
      UpdateBlast();
      break;
    case kShotHeld:
      Type.Lifetime -= dt;
      if (Type.Lifetime <= 0.0f) Destroy();
      break;
    case kShotAnimated:
    case kShotCreature:
      UpdateModel();
      break;
    case kShotPlaced:
      if (Type.Lifetime > 0.0f) Type.Lifetime -= dt;
      break;
    default:
      break;
  }
}

void CShot::MoveStraight() {
  float dt = GetFrameSeconds();
  uint8_t id = Type.Id;
  if (id == 79) {
    // The marker never moves; the move that made it ends it through ResetTimer.
    if (!Effect[0]) return;
    ReplaceFinishedEffect(this, 0, 284);
    if (Target) Velocity = (BodyPoint(Target) - Position).Normalized();
    CVector3 dir = ShotEffectDirection(Velocity);
    if (Target && Effect[0]) Effect[0]->SetDirection(dir);
    for (int i = 1; i < 3; ++i)
      if (Effect[i]) Effect[i]->SetPosition(Position - Velocity * 10.0f);
    if (Type.Lifetime <= 0.0f) {
      delete Effect[0];
      Effect[0] = nullptr;
      SpawnEffect(&Position, &dir, true, 285);
      Destroy();
    }
    return;
  }

  Type.Lifetime -= dt;
  if (Type.Lifetime <= 0.0f) {
    if (id == 20) {
      Impact(nullptr, &Position, 0);
      SpawnHitEffect(this, &Position);
    } else if (id == 32) {
      SpawnHitEffect(this, &Position);
    } else if (id == 54 || id == 70) {
      Impact(nullptr, &Position, 0);
    }
    Destroy();
    return;
  }
  // Held in front of its owner until released.
  if (id == 14 && !Target) return;

  if (Target) {
    CVector3 d = (BodyPoint(Target) - Position).Normalized();
    if ((id == 19 || id == 55) && Effect[0]) {
      TraceTimer += dt;
      if (TraceTimer >= 1.0f) TraceTimer -= 1.0f;
      // A triangle wave between -0.25 and 0.25 across the flight direction.
      float w = TraceTimer <= 0.5f ? TraceTimer - 0.25f : 0.25f - (TraceTimer - 0.5f);
      CMatrix m;
      m.SetRotationXY(Effect[0]->GetDirection());
      CVector3 weave = CVector3(0.0f, w, 0.0f).Transform(m);
      d += id == 19 ? weave * 0.5f : weave;
    }
    TurnToward(d, Type.TurnRate, dt);
  }

  if (Effect[0] && id != 11 && id != 12 && id != 13 && id != 14 && id != 20 && id != 64)
    Effect[0]->SetDirection(ShotEffectDirection(Velocity));

  if (id == 20) {
    ReplaceFinishedEffect(this, 0, 113);
  } else if (id == 32) {
    Type.Radius = Type.Lifetime <= 2.0f ? 360.0f : (3.0f - Type.Lifetime) * 340.0f + 20.0f;
  } else if (id == 64 && Type.Lifetime <= 1.5f) {
    delete Effect[1];
    Effect[1] = nullptr;
    Type.Radius = 0.0f;
  }

  // Straight shots leave slowly and reach full speed after a third of a second.
  float g = GetShotAge(this) * 3.0f;
  float speed = Type.Speed;
  if (g <= 1.0f) {
    if (id == 25)
      speed = Type.Speed;
    else if (id == 85 || id == 87 || id == 89)
      speed = Type.Speed * (1.0f + (1.0f - g) * 0.5f);
    else
      speed = Type.Speed * g;
  }
  Step = Velocity * (speed * dt);
}

void CShot::MoveTrail() {
  float dt = GetFrameSeconds();
  uint8_t id = Type.Id;
  Type.Lifetime -= dt;
  float timer = Type.Lifetime;
  if (timer <= 0.0f) {
    if (id == 10 || id == 77)
      Impact(nullptr, &Position, 0);
    else if (Type.Kind == kShotSpinner)
      SpawnHitEffect(this, &Position);
    Destroy();
    return;
  }

  if (TracePoints && TraceAngles && TraceCount > 0) {
    TraceTimer += dt;
    if (TraceTimer >= TraceInterval) {
      for (int n = TraceCount - 1; n >= 1; --n) {
        TracePoints[n] = TracePoints[n - 1];
        TraceAngles[n] = TraceAngles[n - 1];
      }
      TraceTimer = 0.0f;
    }
    TracePoints[0] = Position;
    TraceAngles[0] = ShotTraceAngles(Velocity);
  }

  if (Target) {
    CVector3 d = (BodyPoint(Target) - Position).Normalized();
    float rate = Type.TurnRate;
    bool turn = true;
    if (id == 3 && fabsf(timer - 4.0f) <= 1.0f) rate += fabsf(timer - 4.0f) * Type.TurnRate * 2.0f;
    if (id == 9 && timer >= 3.7f) turn = false;
    if (turn) TurnToward(d, rate, dt);
    if (Type.Kind == kShotMeshTrail && Alpha == 0 && timer <= 1.9f) {
      Velocity = d;
      Alpha = 1;
    }
  }

  // Type 9 launches slowly, pauses, then dashes.
  float speed = Type.Speed;
  if (id == 9) {
    if (timer > 3.7f)
      speed = 0.25f * Type.Speed;
    else if (timer >= 3.1f)
      speed = 0.0f;
  }
  Step = Velocity * (speed * dt);
}

void CShot::MoveBeam() {
  float dt = GetFrameSeconds();
  uint8_t id = Type.Id;
  Type.Lifetime -= dt;
  if (Type.Lifetime <= 0.0f && (id == 5 || id == 16 || id == 26 || id == 56 || id == 78)) {
    CVector3 tip = Position + Step;
    Impact(nullptr, &tip, 0);
    Destroy();
    return;
  }
  float n = dt * Type.Speed + Step.Length();
  if (n >= Velocity.Length())
    Step = Velocity;
  else
    Step = Velocity.Normalized() * n;
  if (Type.Lifetime <= 0.0f) {
    Type.Radius -= dt * 10.0f;
    if (Type.Radius <= 0.0f) Destroy();
  }
}

// The radius of a blast at effect time t (t <= 2.4) and its screen shake (0: none).
static float BlastRadius(uint8_t id, float t, float* shake) {
  switch (id) {
    case 81:
      *shake = 0.4f;
      if (t < 0.7f) return t / 0.7f * 432.0f;
      if (t < 1.2f) return (t - 0.7f) * 2.0f * 297.6f + 432.0f;
      return (t - 1.2f) / 1.2f * 326.4f + 730.0f;
    case 88:
      *shake = 0.1f;
      return t < 1.0f ? t * 100.0f : 0.0f;
    case 98:
    case 99:
      *shake = 0.1f;
      return t > 0.5f ? 0.0f : 2.0f * t * 57.6f;
    case 100:
      *shake = 0.0f;
      return t > 0.5f ? 0.0f : 2.0f * t * 35.0f;
    case 101:
    case 103:
      *shake = 0.3f;
      return t <= 1.4f ? t / 1.4f * 384.0f : (t - 1.4f) * 134.4f + 384.0f;
    case 102:
      *shake = 0.4f;
      return t <= 1.4f ? t / 1.4f * 768.0f : (t - 1.4f) * 230.4f + 768.0f;
    case 104:
      *shake = 0.1f;
      return t < 0.5f ? 2.0f * t * 100.0f : 100.0f;
    case 105:
      *shake = 0.1f;
      return t < 0.5f ? 2.0f * t * 100.0f : (t - 0.5f) / 1.9f * 100.0f + 100.0f;
    case 106:
      *shake = 0.1f;
      return t > 0.5f ? 0.0f : 2.0f * t * 120.0f;
    case 107:
      *shake = 0.1f;
      return t < 0.2f ? t / 0.2f * 100.0f : 0.0f;
    case 108:
      *shake = 0.4f;
      // The blast shows no radius before its flash at 0.2 s.
      if (t <= 0.2f) return 0.0f;
      if (t < 0.9f) return (t - 0.2f) / 0.7f * 450.0f;
      if (t < 1.4f) return (t - 0.9f) * 2.0f * 310.0f + 450.0f;
      return (t - 1.4f) * 340.0f + 760.0f;
    case 109:
      *shake = 0.0f;
      return t > 0.2f ? 0.0f : t / 0.17f * 15.0f;
    default:
      *shake = 0.0f;
      return 0.0f;
  }
}

float GetBlastRadius(uint8_t id, float t, float* shake) {
  float unused;
  if (!shake) shake = &unused;
  if (t > 2.4f) {
    *shake = 0.0f;
    return id == 104 && t < 4.0f ? 100.0f : 0.0f;
  }
  return BlastRadius(id, t, shake);
}

void CShot::UpdateBlast() {
  if (!Effect[0]) {
    Destroy();
    return;
  }
  float shake = 0.0f;
  Type.Radius = GetBlastRadius(Type.Id, Effect[0]->GetTime(), &shake);
  if (shake > 0.0f) Shake(shake);
  if (Effect[0]->IsFinished()) Destroy();
}

void CShot::UpdateModel() {
  float dt = GetFrameSeconds();
  Type.Lifetime -= dt;
  float timer = Type.Lifetime;
  bool hasInstance = Type.Model != kNoSkinInstance;

  if (Type.Kind == kShotAnimated) {
    CSkinMesh* mesh = hasInstance ? GetSkinMesh(0) : nullptr;
    if (timer >= 8.5f) {
      Type.Radius = 0.0f;
      if (mesh) mesh->ChangeAnimation(Type.Model, 1);
    } else {
      if (Type.Radius == 0.0f) {
        Type.Radius = 100.0f;
        uint8_t voice = PlaySoundOnFreeVoice(72, 0, true);
        HitCount[32] = voice;
        SetSoundVoicePosition(72, voice, &Position, true);
        Effect[0] = SpawnCarriedEffect(this, 245);
      }
      if (mesh) mesh->ChangeAnimation(Type.Model, 0);
    }
    if (mesh) mesh->AdvanceTime(Type.Model, dt);
    if (timer <= 0.0f) Destroy();
    return;
  }

  // Type 73: stands, rises, walks straight on, then walks homing toward its aim point.
  CSkinMesh* mesh = hasInstance ? GetSkinMesh(1) : nullptr;
  SkinInstance* in = mesh ? mesh->GetInstance(Type.Model) : nullptr;
  if (in) {
    uint32_t model = Type.Model;
    if (timer >= 11.0f) {
      mesh->ChangeAnimation(model, 3);
    } else if (timer >= 8.4f) {
      if (in->currentSet != 1 && in->currentSet != 2) {
        mesh->ChangeAnimation(model, 2);
      } else if (dt + in->time >= mesh->GetAnimationLength(in->currentSet) - 0.001) {
        mesh->ChangeAnimation(model, 1);
        Step = Velocity * (Type.Speed * dt);
      }
    } else if (timer >= 0.0f) {
      mesh->ChangeAnimation(model, 1);
      if (TraceAngles) {
        CVector3& aim = TraceAngles[0];
        if (dt * Type.Speed >= (aim - Position).Length()) aim = Position + Velocity * 100.0f;
        TurnToward((aim - Position).Normalized(), Type.TurnRate, dt);
      }
      TraceInterval += dt;
      if (TraceInterval >= 0.7f && TracePoints) {
        for (int j = 7; j <= 8; ++j) {
          CVector3 foot = TracePoints[j] - CVector3(0.0f, 21.0f, 0.0f);
          if (foot.y <= Position.y) {
            SpawnEffect(&foot, nullptr, true, 273);
            TraceInterval = 0.0f;
            break;
          }
        }
      }
      TraceTimer += dt;
      if (TraceTimer >= 2.0f && Target && TraceAngles) {
        TraceAngles[0] = Target->Status.Position;
        TraceTimer = 0.0f;
      }
      Step = Velocity * (Type.Speed * dt);
    } else {
      mesh->ChangeAnimation(model, 0);
    }

    if (timer <= 17.0f) {
      uint32_t set = in->currentSet;
      if (set == 1 || set == 4) {
        mesh->AdvanceTime(model, dt);
      } else {
        double room = mesh->GetAnimationLength(set) - 0.001 - in->time;
        if (room > 0.0) mesh->AdvanceTime(model, room < dt ? room : dt);
      }
    }

    CMatrix rot, move;
    rot.SetRotationY(RadToDeg(atan2f(Velocity.x, Velocity.z)) + 180.0f);
    move.SetTranslation(&Position);
    CMatrix world = rot * move;
    mesh->Update(&world, model);
    // The model file decides how many attach points there are; the shot keeps nine.
    uint32_t n = mesh->GetAttachPointCount();
    if (TracePoints && n > 0) {
      SkinAttachPoint* points = mesh->GetAttachPoints();
      for (uint32_t j = 0; j < n && j < 9; ++j) TracePoints[j] = points[j].position;
    }
  }

  if (timer <= -1.0f) {
    SpawnEffect(&Position, nullptr, true, 272);
    if (hasInstance) SetSkinInstanceValue(Type.Model, 0, 1);
    Destroy();
  }
}

bool CShot::Trigger() {
  BroadcastTriggerShot(int16_t(Serial));
  switch (Type.Id) {
    case 10:
      if (Owner) {
        CMatrix m;
        m.SetRotationXY(Owner->Status.Rotation);
        Velocity.TransformSelf(m);
      }
      Type.Lifetime = 1.0f;
      Type.Radius = 3.0f;
      Type.Speed = 200.0f;
      return false;
    case 14:
      Type.Radius = 1.0f;
      Type.Lifetime = 4.0f;
      if (Owner) {
        Target = Owner->GetTarget();
        CMatrix m;
        m.SetRotationXY(Owner->Status.Rotation);
        Velocity.TransformSelf(m);
      }
      return false;
    case 24: {
      if (Target && Effect[0]) {
        Velocity = (BodyPoint(Target) - Position).Normalized();
        CVector3 dir = ShotEffectDirection(Velocity);
        Effect[0]->SetDirection(dir);
        SpawnEffect(&Position, nullptr, true, 145);
        SpawnEffect(&Position, &dir, true, 144);
      }
      // The first trigger arms the shot; later ones fire it.
      bool fired = Alpha != 0 && Alpha != 255;
      ++Alpha;
      return fired;
    }
    case 54:
      SpawnFollowUpShot(&Position, 0.0f, 98, Owner, nullptr);
      Destroy();
      return false;
    default:
      return false;
  }
}

bool CShot::FollowOwner() {
  uint8_t id = Type.Id;
  if (!Owner || !(id == 4 || id == 15 || id == 41 || id == 93)) return false;
  if (TraceAngles) {
    Position = GetBonePoint(Owner, 0);
    if (id == 41) {
      CMatrix m;
      m.SetRotationXY(Owner->Status.Rotation);
      Position += CVector3(0.0f, 0.0f, -8.0f).Transform(m);
    }
    const CVector3& now = Owner->Status.Rotation;
    if (now != TraceAngles[0]) {
      CMatrix m;
      m.SetRotationZXY(now - TraceAngles[0]);
      Velocity.TransformSelf(m);
      Step.TransformSelf(m);
      TraceAngles[0] = now;
    }
  }
  return true;
}
