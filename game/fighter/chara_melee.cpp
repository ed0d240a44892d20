// Melee contact and guard: once per battle frame every pair of fighters is kept apart, two
// swinging weapons may clash, and each running attack is swept against the other's body.
// Before a melee hit or a shot damages a guarding fighter, TestGuard decides whether the guard
// takes it (block, heal, grab, hold, catch, counter, reflect, magic wall) or breaks.
#include <cmath>

#include "engine/geometry.h"
#include "game/battle/shot.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_action.h"
#include "game/fighter/chara_util.h"

using namespace chara_action;

namespace {

bool HasSpheres(const CChara* c) {
  return c->HitSpherePositions && c->PrevHitSpherePositions && c->HitSpheres;
}

// A grab that has already hit its victim carries it: no push between the two.
bool CarriesGrabbed(const CChara* a, const CChara* b) {
  const CharaStatus& s = a->Status;
  return s.ActionState == 13 && s.MoveId == 63 && s.MovePhase == 1 && (s.AttackHitMask & b->CharaBit);
}

// Coincident fighters have no line between them: they part along the line through the
// arena centre, or along the first one's facing when they stand on the centre itself.
CVector3 AwayFromCentre(const CChara* c) {
  CVector3 n = c->Status.Position.Normalized();
  if (n.LengthSquared() == 0.0f) n = Facing(c);
  return n;
}

void CountHit(CChara* a, CChara* target) {
  CharaStatus& s = a->Status;
  uint8_t i = target->GetCharaIndex();
  ++s.AttackHitCount[i];
  s.RehitTimer[i] = s.AttackRehitInterval;
  if (s.AttackHitCount[i] >= s.AttackHitsPerTarget) s.AttackHitMask |= target->CharaBit;
}

bool GuardIsUp(const CChara* g) {
  const CharaStatus& s = g->Status;
  if (s.ActionState == 23 && g->Animation == g->Motion[15]) return true;
  if (s.ActionState == 13 && (s.MoveVariant == 2 || s.MoveVariant == 3)) return true;
  return s.ActionState == 13 && s.MoveHitPhase != 0 && s.Guard.WallDurability >= 1;
}

CVector3 UnitOr(const CVector3& v, const CVector3& fallback) {
  return v.LengthSquared() > 0.0f ? v.Normalized() : fallback;
}

void Stagger(CChara* victim, CChara* by, const CVector3& direction) {
  victim->StartHitReaction(0, 25.0f, &direction, 7, by, 0);
}

}  // namespace

int CChara::ResolveContact(CChara* other) {
  CChara* a = this;
  CChara* b = other;
  if (!b || b == a) return 0;
  CVector3 ca = GetCharaCentre(a), cb = GetCharaCentre(b);
  float centreDistance = (ca - cb).Length();
  float reach = a->Height + b->Height;
  bool aActive = a->IsAttackActive();
  bool bActive = b->IsAttackActive();
  if (centreDistance >= reach && !aActive && !bActive) return 0;

  int result = 0;
  if (centreDistance < reach) {
    if (CarriesGrabbed(a, b)) {
      result = 1;
    } else {
      float ha = a->HalfExtents.y - a->Radius;
      float hb = b->HalfExtents.y - b->Radius;
      float t = ca.y - cb.y;
      if ((b->HalfExtents.y + a->HalfExtents.y - a->Radius) - b->Radius >= std::fabs(t)) {
        ca.y = cb.y;
      } else if (t > 0.0f) {
        ca.y -= ha;
        cb.y += hb;
      } else {
        ca.y += ha;
        cb.y -= hb;
      }
      float d = (ca - cb).Length();
      float gap = a->Radius + b->Radius + 0.1f;
      bool hitA = a->IsHittable(), hitB = b->IsHittable();
      if (d <= 0.1f) {
        if (hitA && hitB) {
          if (a->Status.ActionState == 4) {
            b->Status.Position += Facing(a) * gap;
          } else if (b->Status.ActionState == 4) {
            a->Status.Position += Facing(b) * gap;
          } else {
            CVector3 n = AwayFromCentre(a);
            a->Status.Position -= n * (gap * 0.5f);
            b->Status.Position += n * (gap * 0.5f);
          }
        } else if (hitA) {
          a->Status.Position -= AwayFromCentre(a) * gap;
        } else if (hitB) {
          b->Status.Position -= AwayFromCentre(b) * gap;
        }
        result = 1;
      } else if (d < gap) {
        CVector3 n = (cb - ca) * (1.0f / d);
        float overlap = gap - d;
        if (hitA && hitB) {
          a->Status.Position -= n * (overlap * 0.5f);
          b->Status.Position += n * (overlap * 0.5f);
        } else if (hitA) {
          a->Status.Position -= n * overlap;
        } else if (hitB) {
          b->Status.Position += n * overlap;
        }
        result = 1;
      }
    }
  }

  a->PushOutOfGuard(b);
  b->PushOutOfGuard(a);

  if (!a->IsVulnerable() || !b->IsVulnerable() || a->Team == b->Team) return result;

  bool clashing = aActive && bActive && a->Status.ActionState == 6 && b->Status.ActionState == 6 &&
                  (!(a->Status.AttackHitMask & b->CharaBit) || !(b->Status.AttackHitMask & a->CharaBit));
  if (clashing && HasSpheres(a) && HasSpheres(b)) {
    for (uint8_t i = 0; i < a->HitSphereCount; ++i) {
      if (!(a->HitSpheres[i].Group & a->Status.AttackSpheres)) continue;
      for (uint8_t j = 0; j < b->HitSphereCount; ++j) {
        if (!(b->HitSpheres[j].Group & b->Status.AttackSpheres)) continue;
        CVector3 pa = a->PrevHitSpherePositions[i], pb = b->PrevHitSpherePositions[j];
        CVector3 ma = a->HitSpherePositions[i] - pa, mb = b->HitSpherePositions[j] - pb;
        CVector3 contact;
        if (!CollideSpheres(&pa, a->HitSpheres[i].Radius, &ma, &pb, b->HitSpheres[j].Radius, &mb,
                            &contact, 1))
          continue;
        a->Status.AttackHitMask |= b->CharaBit;
        b->Status.AttackHitMask |= a->CharaBit;
        CVector3 n = UnitOr(pa - pb, Facing(b));
        CVector3 back = -n;
        Stagger(a, b, n);
        Stagger(b, a, back);
        a->Status.HitStop = 0.05f;
        b->Status.HitStop = 0.05f;
        a->SpawnEffect(&contact, nullptr, 1, 8, 0, 0.0f, kNoSelector, kNoSelector, kEffectSlotNone, 1);
        a->PlaySound(22, &contact, 0, 0);
        return 1;
      }
    }
  }
  int hitByA = a->TestMeleeHit(b);
  int hitByB = b->TestMeleeHit(a);
  if (hitByA || hitByB) return 1;
  return result;
}

int CChara::TestMeleeHit(CChara* target) {
  CharaStatus& s = Status;
  if (!target || !HasSpheres(this) || !HasSpheres(target) || !IsAttackActive()) return 0;
  uint8_t index = target->GetCharaIndex();
  if ((s.AttackHitMask & target->CharaBit) || s.RehitTimer[index] > 0.0f) return 0;

  for (uint8_t i = 0; i < HitSphereCount; ++i) {
    if (!(HitSpheres[i].Group & s.AttackSpheres)) continue;
    const CVector3 start = PrevHitSpherePositions[i];
    const CVector3 motion = HitSpherePositions[i] - start;
    const float radius = HitSpheres[i].Radius;
    CVector3 contact;
    if (target->TestGuard(&start, &motion, radius, s.AttackGuardBreak, 14, this, 255, s.AttackDamage, &contact)) {
      CountHit(this, target);
      return 1;
    }
    bool met = false;
    for (uint8_t j = 0; j < target->HitSphereCount && !met; ++j) {
      if (target->HitSpheres[j].Group != 0) continue;
      CVector3 mine = start, body = target->PrevHitSpherePositions[j];
      CVector3 bodyMotion = target->HitSpherePositions[j] - body;
      met = CollideSpheres(&mine, radius, &motion, &body, target->HitSpheres[j].Radius, &bodyMotion,
                           &contact, 0);
    }
    if (!met) continue;

    CountHit(this, target);
    CharaStatus& t = target->Status;
    if (t.Guard.Kind == 8 && t.Guard.WallDurability > 0) {
      t.Guard.WallDurability = int16_t(t.Guard.WallDurability - s.AttackDamage);
      if (t.Guard.WallDurability <= 0) {
        target->SpawnEffect(&contact, nullptr, 1, 17, 0, 0.0f, kNoSelector, kNoSelector, kEffectSlotNone, 1);
        target->RemoveEffect(kEffectSlotGuard);
      }
      return 1;
    }
    CVector3 targetCentre = GetCharaCentre(target);
    CVector3 from = (s.AttackHitType == 8 || s.AttackHitType == 9) ? GetCharaCentre(this) : contact;
    CVector3 direction = (targetCentre - from).Normalized();
    bool lastHit = (s.AttackHitMask & target->CharaBit) != 0;
    uint8_t type;
    float knock;
    if (s.AttackHitType < 10 || lastHit) {
      type = target->GetHitDirection(&direction, s.AttackHitType);
      knock = s.AttackKnock;
    } else {
      type = target->GetHitDirection(&direction, 4);
      knock = 0.0f;
    }
    if (s.AttackIndex <= 13) {
      CVector3 ahead(0, 0, -1);
      if (s.AttackIndex == 11) ahead = CVector3(0, 1, -1);
      if (s.AttackIndex == 12) ahead = CVector3(0, -1, -1);
      direction = TurnedAboutY(ahead, s.Rotation.y).Normalized();
    }
    if (target->StartHitReaction(s.AttackDamage, knock, &direction, type, this, 0)) {
      if (s.AttackHitEffect != -1)
        SpawnEffect(&contact, nullptr, 1, s.AttackHitEffect, 0, 0.0f, kNoSelector, kNoSelector, kEffectSlotNone, 1);
      if (s.AttackHitSound != -1) PlaySound(uint16_t(s.AttackHitSound), &contact, 0, 0);
    }
    return 1;
  }
  return 0;
}

int CChara::TestGuard(const CVector3* start, const CVector3* motion, float radius, uint8_t level,
                      int16_t effect, CChara* attacker, uint8_t shotType, int16_t damage,
                      CVector3* contact) {
  CharaStatus& s = Status;
  if (!GuardIsUp(this) || !start || !motion) return 0;
  const bool melee = shotType == 255;
  const uint8_t kind = s.Guard.Kind;
  if (!melee && (kind == 5 || kind == 6)) return 0;

  CVector3 hit;
  CVector3 breakDirection;
  int breakResult = 1;
  auto store = [&]() {
    if (contact) *contact = hit;
  };
  auto spawnAt = [&](int16_t id, const CVector3* rotation) {
    SpawnEffect(&hit, rotation, 1, id, 0, 0.0f, kNoSelector, kNoSelector, kEffectSlotNone, 1);
  };
  auto guardBreak = [&]() {
    spawnAt(16, nullptr);
    RemoveEffect(kEffectSlotGuard);
    StartHitReaction(0, 15.0f, &breakDirection, 6, attacker, 0);
    store();
  };
  auto counterStagger = [&](const CVector3& direction) {
    if (attacker && GuardCounterTime >= s.StateTimer) Stagger(attacker, this, direction);
  };

  if (kind == 0 || kind == 4 || kind == 5 || kind == 6) {
    CMatrix turn;
    turn.SetRotationXYf(s.Guard.Spin, s.Rotation.y);
    CVector3 offset = s.Guard.Offset.Transform(turn);
    offset.y = s.Guard.Offset.y;
    CVector3 centre = s.Position + offset;
    CVector3 p = CVector3(0, 0, -1).Transform(turn);
    CVector3 from = (melee && attacker) ? GetCharaCentre(attacker) : *start;
    CVector3 to = *start + *motion - p * (radius + 0.5f);
    if (!IntersectSegmentPlane(&to, &from, &centre, &p, &hit)) return 0;
    if ((hit - centre).Length() > s.Guard.Radius) return 0;
    if (s.Guard.Effect == 232 || s.Guard.Effect == 233) PlaySound(65, &hit, 0, 0);
    breakDirection = -p;

    if (kind >= level) {
      if (kind == 4) {
        s.Life = std::fmin(s.Life + 0.6f * float(damage), float(MaxLife));
        s.RedLife = std::fmin(s.RedLife + 0.6f * float(damage), float(MaxLife));
      }
      if (melee) {
        bool unlinked = attacker && !s.GrabPartner && !attacker->Status.GrabPartner;
        if (kind == 5 && unlinked) {
          attacker->EndBindReaction();
          attacker->CancelAction();
          s.GrabPartner = attacker;
          attacker->Status.GrabPartner = this;
          Target = attacker;
          attacker->Target = this;
          attacker->Status.ActionState = 15;
        } else if (kind == 6 && unlinked) {
          s.GrabPartner = attacker;
          s.HeldShots[0] = nullptr;
          Target = attacker;
          Stagger(attacker, this, p);
        } else {
          counterStagger(p);
          PlaySound(19, &hit, 0, 0);
          AddAwakening(s.DamageTakenRate * float(damage) * 0.1f);
          spawnAt(effect, &s.Rotation);
        }
      } else {
        hit += p * radius;
        AddAwakening(s.DamageTakenRate * float(damage) * 0.1f);
        if (effect != -1) {
          PlaySound(20, &hit, 0, 0);
          spawnAt(effect, &s.Rotation);
        }
      }
      store();
      return 1;
    }
    if (melee) {
      uint8_t index = attacker ? attacker->Status.AttackIndex : 255;
      float spin = s.Guard.Spin;
      bool faced = (index == 10 && spin == 0.0f) || (index == 12 && spin <= -20.0f) || (index == 11 && spin >= 20.0f);
      if (attacker && faced) {
        Stagger(attacker, this, p);
        PlaySound(19, &hit, 0, 0);
        spawnAt(effect, &s.Rotation);
        store();
        return 1;
      }
      if (attacker && attacker->Status.ActionState == 13) {
        guardBreak();
        return 0;
      }
    } else if ((kind == 0 || kind == 1) && level > 2) {
      guardBreak();
      return IsReflectableShotType(shotType) ? 1 : 0;
    }
    guardBreak();
    return 1;
  }

  if (kind == 1 || kind == 2 || kind == 3 || kind == 7 || kind == 8) {
    CVector3 centre = s.Position + TurnedAboutY(s.Guard.Offset, s.Rotation.y);
    CVector3 incoming = *start;
    if (!CollideSpheres(&centre, s.Guard.Radius, &s.FrameMotion, &incoming, radius + 0.5f, motion, &hit, 0))
      return 0;
    CVector3 back = TurnedAboutY(CVector3(0, 0, 1), s.Rotation.y);
    CVector3 from = (melee && attacker) ? attacker->Status.Position : hit;
    CVector3 toCentre = centre - from;
    if (s.Guard.Arc < 180.0f && back.AngleTo(&toCentre) > s.Guard.Arc) return 0;
    CVector3 towardG = UnitOr(s.Position - *start, back);
    breakDirection = towardG;

    bool holds = kind >= level;
    if (kind == 8) {
      s.Guard.WallDurability = int16_t(s.Guard.WallDurability - damage);
      if (s.Guard.WallDurability <= 0) {
        spawnAt(17, nullptr);
        RemoveEffect(kEffectSlotGuard);
        if (melee && attacker) attacker->Status.AttackHitMask |= CharaBit;
        store();
        return 1;
      }
      holds = true;
    }
    if (holds) {
      if (melee) {
        if (kind == 3 && attacker) {
          StartHitReaction(0, 15.0f, &towardG, 6, attacker, 0);
          StartStep(180.0f);
          StopVoice();
          CVector3 away = -towardG;
          attacker->StartHitReaction(60, 25.0f, &away, 7, this, 0);
          spawnAt(10, nullptr);
        } else if (kind == 7 && attacker && !s.GrabPartner && !attacker->Status.GrabPartner) {
          s.GrabPartner = attacker;
          s.HeldShots[0] = nullptr;
          Target = attacker;
          Stagger(attacker, this, -towardG);
        } else if (kind != 8) {
          counterStagger(-towardG);
          PlaySound(19, &hit, 0, 0);
          spawnAt(effect, &s.Rotation);
        }
      } else {
        if (kind == 7 && attacker && !s.GrabPartner && !attacker->Status.GrabPartner) {
          s.GrabPartner = attacker;
          Target = attacker;
        } else if ((kind == 2 || kind == 3) && IsReflectableShotType(shotType)) {
          CVector3 aim = attacker ? GetHitSpherePoint(attacker, 1) : *start;
          CVector3 d = (aim - s.Position).Normalized();
          SpawnShot(&hit, &d, 0.0f, shotType, this, attacker, -1);
          ++Stats.ReflectStreak;
          if (Stats.BestReflectStreak < Stats.ReflectStreak) Stats.BestReflectStreak = Stats.ReflectStreak;
        }
        if (effect != -1) {
          PlaySound(20, &hit, 0, 0);
          spawnAt(effect, &s.Rotation);
        }
      }
      store();
      return 1;
    }
    guardBreak();
    if (melee && attacker) attacker->Status.AttackHitMask |= CharaBit;
    breakResult = (!melee && kind <= 1 && level > 2) ? 0 : 1;
    return breakResult;
  }
  return 0;
}
