// The two records a network host sends of each fighter: the state record in every snapshot
// and the status record when something that matters changed. Both are written and read byte
// by byte, little-endian, in single precision (MP 100 x 2.55 must give 255, as it does in
// float and not in double). What arrives is outside input: indices are bounded and
// non-finite numbers refused.
#include <cmath>
#include <cstring>

#include "game/battle/stage.h"
#include "game/fighter/chara.h"

namespace {

constexpr uint8_t kActionStateCount = 25;
constexpr uint8_t kHitTypeCount = 16;
constexpr uint8_t kNoNibble = 15;

void PutI16(uint8_t* p, int16_t v) {
  uint16_t u = uint16_t(v);
  p[0] = uint8_t(u);
  p[1] = uint8_t(u >> 8);
}

int16_t GetI16(const uint8_t* p) { return int16_t(uint16_t(p[0] | (p[1] << 8))); }

void PutF32(uint8_t* p, float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(u >> (8 * i));
}

float GetF32(const uint8_t* p) {
  uint32_t u = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}

// Truncation toward zero into 0..255 (a NaN gives 0).
uint8_t TruncByte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return uint8_t(v);
}

// Truncation toward zero, saturated to the 16-bit field.
int32_t TruncInt(float v) {
  if (v != v) return 0;
  if (v >= 32767.0f) return 32767;
  if (v <= -32768.0f) return -32768;
  return int32_t(v);
}

// Ten times the angle, wrapped at 7200 keeping its sign.
int16_t PackAngle(float degrees) {
  float tenths = degrees * 10.0f;
  if (!std::isfinite(tenths)) return 0;
  return int16_t(int64_t(std::fmod(tenths, 7200.0f)) % 7200);
}

uint8_t ByteOf(float v, float limit, float scale) { return TruncByte((v < limit ? v : limit) * scale); }

uint8_t IndexNibble(CChara* c, uint8_t add) {
  if (!c) return kNoNibble;
  uint8_t n = uint8_t(c->GetCharaIndex() + add);
  return n < kNoNibble ? n : kNoNibble;
}

}  // namespace

int CChara::BuildNetUpdate(NetCharaState* state, NetCharaStatus* status, NetCamera* camera,
                           CameraRig* rig, CStage* stage) {
  const CharaStatus& s = Status;
  if (state) {
    uint8_t* b = state->bytes;
    b[0] = ByteOf(s.Magic, 100.0f, 2.55f);
    b[1] = ByteOf(s.MoveChargeTime, 1.0f, 255.0f);
    PutF32(b + 4, s.Position.x);
    PutF32(b + 8, s.Position.y);
    PutF32(b + 12, s.Position.z);
    PutI16(b + 16, PackAngle(s.Rotation.x));
    PutI16(b + 18, PackAngle(s.Rotation.y));
    b[20] = uint8_t(IndexNibble(Target, 0) | IndexNibble(NearOpponent, 1) << 4);
    b[21] = Animation;
    PutF32(b + 24, AnimTime);
  }
  int changed = 0;
  if (status) {
    uint8_t* b = status->bytes;
    b[0] = GetCharaIndex();
    int16_t life = int16_t(TruncInt(s.Life * 10.0f));
    uint8_t charge = uint8_t(s.MoveCharged | s.MoveHeld);
    uint8_t opacity = ByteOf(s.Opacity, 1.0f, 255.0f);
    int16_t spin = PackAngle(s.Guard.Spin);
    // Gauges, the reaction kind and the flash time alone do not make a send; they travel with
    // the next change.
    bool same = GetI16(b + 2) == life && b[8] == s.Awakened && b[9] == s.MoveSlotIndex &&
                b[10] == s.ActionState && b[11] == s.ComboCount && b[12] == s.AttackTrail &&
                b[13] == charge && b[14] == opacity && GetI16(b + 16) == spin;
    if (!same) {
      PutI16(b + 2, life);
      for (int i = 0; i < 3; ++i) b[4 + i] = ByteOf(s.SlotGauge[i], 1.0f, 255.0f);
      b[7] = s.AwakeningGauge >= 100.0f ? 255 : TruncByte(s.AwakeningGauge * 2.55f);
      b[8] = s.Awakened;
      b[9] = s.MoveSlotIndex;
      b[10] = s.ActionState;
      b[11] = s.ComboCount;
      b[12] = s.AttackTrail;
      b[13] = charge;
      b[14] = opacity;
      PutI16(b + 16, spin);
      b[18] = s.ReactionKind;
      b[19] = TruncByte(s.HudFlashTime * 10.0f);
      changed = 1;
    }
  }
  if (camera && stage) stage->BuildNetCamera(camera, rig, GetEventCamera());
  return changed;
}

void CChara::ApplyNetStatus(const NetCharaStatus* status) {
  if (!status) return;
  const uint8_t* b = status->bytes;
  CharaStatus& s = Status;
  s.Life = GetI16(b + 2) / 10.0f;
  s.AwakeningGauge = b[7] == 255 ? 100.0f : b[7] / 2.55f;
  for (int i = 0; i < 3; ++i) s.SlotGauge[i] = b[4 + i] / 255.0f;
  s.Awakened = b[8];
  // The HUD indexes its three slot icons with it.
  if (b[9] < kNormalSlotCount) s.MoveSlotIndex = b[9];

  uint8_t oldState = s.ActionState;
  uint8_t newState = b[10] < kActionStateCount ? b[10] : oldState;
  uint8_t trail = b[12];
  bool freshTrail = (newState == 6 && oldState != 6 && trail) || (newState == 13 && !s.AttackTrail && trail);
  if (freshTrail) {
    for (uint8_t i = 0; i < TrailLength; ++i) {
      if (s.TrailBase) s.TrailBase[i] = s.TrailBasePoint;
      if (s.TrailTip) s.TrailTip[i] = s.TrailTipPoint;
    }
  }
  // The invincibility that the host's state machine grants when these states end.
  bool leavesReaction = newState != 11 && newState != 12;
  if (oldState == 12 && leavesReaction) {
    s.FaceTrack[0] = s.FaceTrack[2] = 0;
    s.InvincibleTime = 0.7f;
  } else if (oldState == 11 && leavesReaction) {
    s.FaceTrack[0] = s.FaceTrack[2] = 0;
    s.InvincibleTime = 0.3f;
  } else if ((oldState == 5 || oldState == 10) && newState != oldState) {
    s.InvincibleTime = 0.4f;
  }
  s.ActionState = newState;

  if (b[11] != s.ComboCount) s.ComboTimer = 1.2f;
  s.ComboCount = b[11];
  s.AttackTrail = trail;
  s.MoveHeld = b[13];
  s.Opacity = b[14] / 255.0f;
  s.Guard.Spin = GetI16(b + 16) / 10.0f;
  if (b[18] < kHitTypeCount) s.ReactionKind = b[18];
  s.HudFlashTime = b[19] * 0.1f;
}

void CChara::ApplyNetSnapshot(const NetCharaState* state, CChara** charas) {
  if (!state) return;
  const uint8_t* b = state->bytes;
  CharaStatus& s = Status;
  s.Magic = b[0] / 2.55f;
  if (s.Magic > 100.0f) s.Magic = 100.0f;
  s.MoveChargeTime = b[1] == 255 ? 1.0f : b[1] / 255.0f;
  CVector3 p(GetF32(b + 4), GetF32(b + 8), GetF32(b + 12));
  if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) s.Position = p;
  s.Rotation.x = GetI16(b + 16) / 10.0f;
  s.Rotation.y = GetI16(b + 18) / 10.0f;
  uint8_t lo = b[20] & 0x0F;
  uint8_t hi = b[20] >> 4;
  Target = charas && lo <= 3 ? charas[lo] : nullptr;
  NearOpponent = charas && hi >= 1 && hi <= 4 ? charas[hi - 1] : nullptr;
  if (b[21] != Animation) ChangeAnimation(b[21], 1, 0);
  float t = GetF32(b + 24);
  if (std::isfinite(t)) AnimTime = t;
  AdvanceAnimation(0.0f);
  UpdateBoneFrames();
}
