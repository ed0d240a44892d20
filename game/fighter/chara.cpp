// The fighter object: battle reset, names and chat, setters, turning, accessors and the
// predicates that the action code, the hit code and the HUD ask of a fighter.
#include "game/fighter/chara.h"

#include <cmath>
#include <cstring>

#include "engine/app.h"
#include "engine/effect.h"
#include "engine/skinmesh.h"
#include "game/battle/shot.h"
#include "game/fighter/chara_util.h"

static CStage* g_CurrentStage = nullptr;

void SetCurrentStage(CStage* stage) { g_CurrentStage = stage; }
CStage* GetCurrentStage() { return g_CurrentStage; }

static CVector3* NewPoints(uint32_t n) { return n ? new CVector3[n] : nullptr; }

void CChara::ResetForBattle(uint32_t charaBit, uint8_t team, uint8_t costume) {
  // The per-battle arrays live in the status block, which is cleared below; a fighter reset
  // twice must not lose them.
  delete[] Status.PartAnimInstances;
  delete[] Status.BonePointPositions;
  delete[] Status.TrailBase;
  delete[] Status.TrailTip;
  delete[] Status.RemoteUnits;
  delete[] HitSpherePositions;
  delete[] PrevHitSpherePositions;

  std::memset(PlayerName, 0, sizeof(PlayerName));
  Status = CharaStatus{};
  Status.Life = MaxLife;
  Status.RedLife = MaxLife;
  Status.HeldPart = StartPart;
  Status.HeldSound = -1;
  Status.HeldSoundChannel = 255;
  Status.VoiceSound = -1;
  Status.VoiceChannel = 255;
  Status.Opacity = 1.0f;
  Status.Magic = 100.0f;

  Status.PartAnimInstances = PartCount ? new int32_t[PartCount] : nullptr;
  for (uint8_t i = 0; i < PartCount; ++i) Status.PartAnimInstances[i] = -1;
  Status.BonePointPositions = NewPoints(BonePointCount);
  Status.TrailBase = NewPoints(TrailLength);
  Status.TrailTip = NewPoints(TrailLength);
  Status.RemoteUnits = RemoteUnitCount ? new RemoteUnit[RemoteUnitCount]() : nullptr;
  HitSpherePositions = NewPoints(HitSphereCount);
  PrevHitSpherePositions = NewPoints(HitSphereCount);

  Animation = 0;
  AnimTime = AnimPrevTime = SubAnimTime = SubAnimPrevTime = 0.0f;
  AnimInstance = -1;
  Target = nullptr;
  NearOpponent = nullptr;
  Status.DamageTakenRate = 1.0f;
  Status.MagicRegenRate = 1.0f;
  Status.AwakeningGainRate = 1.0f;
  CharaBit = charaBit;
  Team = team;
  Status.Costume = costume;
  static const uint8_t kCostumeTables[] = {0, 3, 4, 5, 6};
  for (uint8_t t : kCostumeTables)
    if (costume < VariantCount[t]) Status.VariantChoice[t] = costume;
  Status.ViewIndex = GetCharaIndex();
  Stats = BattleStats{};
}

const char* CChara::SetChatText(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text);
  // The text may come off the network; the balloon holds 43 characters and its terminator.
  size_t kept = n < sizeof(Status.ChatText) - 1 ? n : sizeof(Status.ChatText) - 1;
  std::memcpy(Status.ChatText, text, kept);
  Status.ChatText[kept] = 0;
  Status.ChatTime = 5.0f;
  return text + n + 1;
}

const char* CChara::SetPlayerName(const char* name) {
  if (!name) return nullptr;
  size_t n = std::strlen(name);
  size_t kept = n < sizeof(PlayerName) - 1 ? n : sizeof(PlayerName) - 1;
  std::memcpy(PlayerName, name, kept);
  PlayerName[kept] = 0;
  return name + n + 1;
}

void CChara::SetPosition(const CVector3* position) {
  if (position) Status.Position = *position;
}

void CChara::SetRotation(const CVector3* rotation) {
  if (rotation) Status.Rotation = *rotation;
}

void CChara::SetTarget(CChara* target) { Target = target; }

void CChara::SetDisabledActions(uint32_t flags) { Status.DisabledActions = flags; }

void CChara::SetOnField(int onField) {
  Status.OnField = onField;
  if (onField) Status.Opacity = 1.0f;
}

void CChara::SetOpacity(float opacity) {
  Status.Opacity = opacity;
  for (CEffectInstance* e : Status.AfterImage)
    if (e) e->SetAlpha(opacity);
}

bool CChara::TurnYawToward(const CVector3* direction, float rate) {
  float& yaw = Status.Rotation.y;
  yaw = std::fmod(yaw, 360.0f);
  if (yaw < 0.0f) yaw += 360.0f;
  if (yaw >= 360.0f) yaw = 0.0f;
  CVector3 flat(direction ? direction->x : 0.0f, 0.0f, direction ? direction->z : 0.0f);
  flat = flat.Normalized();
  float r = yaw * kDegToRad;
  CVector3 facing(-std::sin(r), 0.0f, -std::cos(r));
  float angle = facing.AngleTo(&flat);
  if (angle <= 0.1f) return true;
  // A growing yaw turns the facing toward -x; that is the side where facing x direction
  // points up.
  float side = facing.Cross(&flat).y;
  float step = rate * GetFrameSeconds();
  float turn = (rate <= 0.0f || angle <= step) ? angle : step;
  yaw += side >= 0.0f ? turn : -turn;
  if (yaw < 0.0f) yaw += 360.0f;
  if (yaw >= 360.0f) yaw -= 360.0f;
  return false;
}

// ---- accessors ----------------------------------------------------------------------------

void CChara::GetCenter(CVector3* out) const {
  if (out) *out = GetCharaCentre(this);
}

void CChara::GetBodyPoint(CVector3* out) const {
  if (out) *out = GetHitSpherePoint(this, 1);
}

CVector3* CChara::GetHitSphere(uint8_t i) {
  if (i >= HitSphereCount || !HitSpherePositions) return nullptr;
  return &HitSpherePositions[i];
}

uint8_t CChara::GetCharaIndex() const {
  for (uint8_t n = 1; n < 32; ++n)
    if (CharaBit == (1u << n)) return n;
  return 0;
}

uint8_t CChara::GetBoostDashCost() const {
  if (WeightClass == 0) return 40;
  if (WeightClass == 1) return 30;
  return 25;
}

float CChara::GetAnimationLength() const {
  CSkinMesh* mesh = GetMesh();
  if (!mesh) return 0.0f;
  return float(mesh->GetAnimationLength(Animation));
}

static bool HasOwnEventCamera(const CChara* c) {
  uint8_t s = c->Status.ActionState;
  return c->Status.EventCamera.Time > 0.0f || s == 5 || s == 13 || s == 14 || s == 18;
}

struct EventCamera* CChara::GetEventCamera() {
  // A grab can link two fighters both in state 15; four links are more than any grab chain.
  CChara* c = this;
  for (int hop = 0; hop <= 4 && c; ++hop) {
    if (HasOwnEventCamera(c)) return &c->Status.EventCamera;
    if (c->Status.ActionState != 15) return nullptr;
    c = c->Status.GrabPartner;
  }
  return nullptr;
}

bool CChara::IsFreeToAct() const {
  if (Status.HitStop > 0.0f) return false;
  if (Status.ActionState == 11 && (Status.ReactionKind == 12 || Status.ReactionKind == 14))
    return false;
  return true;
}

bool CChara::IsAnimationFinished() {
  float length = GetAnimationLength();
  if (AnimTime >= length - 0.001f) {
    AnimTime = length;
    return true;
  }
  return false;
}

bool CChara::IsAnimationNearEnd(float margin) const {
  return AnimTime >= GetAnimationLength() - margin;
}

bool CChara::IsLoopingAnimation() const {
  if (Animation == Motion[0] || Animation == Motion[42] || Animation == Motion[43]) return true;
  static const uint8_t kOptional[] = {17, 78, 79, 80, 91, 92};
  for (uint8_t e : kOptional)
    if (Motion[e] != 0 && Animation == Motion[e]) return true;
  return false;
}

bool CChara::IsNeutralState() const {
  uint8_t s = Status.ActionState;
  return s == 0 || (s >= 7 && s <= 9) || s >= 19;
}

bool CChara::IsHittable() const {
  uint8_t s = Status.ActionState;
  if (s == 5 || s == 13 || s == 14 || s == 15) return false;
  if (s == 11 && Status.ReactionKind == 14) return false;
  if (Status.DisabledActions & kNoHitNoCollision) return false;
  return true;
}

bool CChara::CanUseSlot(uint8_t slot) const {
  if (slot != 0) return true;
  for (CShot* shot : Status.HeldShots)
    if (shot && GetShotTypeOf(shot) == 14) return false;
  for (uint8_t i = 0; i < RemoteUnitCount && Status.RemoteUnits; ++i) {
    uint8_t order = Status.RemoteUnits[i].Order;
    if (order != 0 && order != 11) return false;
  }
  return true;
}

bool CChara::IsBusy() const { return Status.ActionState >= 1 && Status.ActionState <= 18; }

bool CChara::IsTargetNear() const { return NearOpponent == Target; }

bool CChara::IsAttackActive() {
  uint8_t s = Status.ActionState;
  if (s == 6) return Status.AttackHitStart < AnimTime && !IsAnimationFinished();
  if (s == 13 || s == 14) return Status.MoveVariant == 0 && Status.AttackSpheres != 0;
  return false;
}

bool CChara::IsTrailActive() const {
  if (!Status.AttackTrail) return false;
  uint8_t s = Status.ActionState;
  if (s == 6) return true;
  if (Status.MoveId == 58 && s == 13) return true;
  if (Status.MoveId == 62 && (s == 13 || s == 14)) return true;
  return false;
}

bool CChara::IsGuarding() const {
  uint8_t s = Status.ActionState;
  if (s == 23 && Animation == Motion[15]) return true;
  if (s == 13 && (Status.MoveVariant == 2 || Status.MoveVariant == 3)) return true;
  return Status.MoveHitPhase != 0 && Status.Guard.WallDurability > 0;
}

bool CChara::IsVulnerable() const {
  if (Status.InvincibleTime > 0.0f) return false;
  if (!(Status.Opacity > 0.1f)) return false;
  switch (Status.ActionState) {
    case 4: case 5: case 10: case 14: case 15: case 17:
      return false;
    default:
      break;
  }
  return Animation != Motion[38] && Animation != Motion[39];
}

bool CChara::IsCatchMove() const { return Status.MoveId == 2 || Status.MoveId == 37; }

bool CChara::CanBurst() const {
  switch (Status.ActionState) {
    case 4: case 5: case 10: case 12: case 14: case 15: case 16: case 17:
      return false;
    case 13:
      return !Status.GrabPartner && Status.MoveHitPhase == 0;
    case 11:
      return Status.ReactionKind < 12 || Status.ReactionKind > 14;
    default:
      return true;
  }
}

bool CChara::IsBoostDashing() const { return Status.ActionState == 3; }
