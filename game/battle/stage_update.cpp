// The stage's frame: the screen shake with its rumble, the objects' timers, scrolling, spin
// and effect emitters, and the clock.
#include <cmath>

#include "engine/app.h"
#include "engine/effect.h"
#include "game/battle/stage.h"
#include "game/fighter/chara.h"
#include "services/sound.h"

namespace {

// The rumble loop that plays while the screen shakes.
constexpr uint16_t kRumbleSound = 13;
// Amplitude lost per second.
constexpr float kShakeDecay = 0.5f;
// Degrees a spinning object turns per second.
constexpr float kSpinSpeed = 1.5f;
constexpr int32_t kShakePhases = 11;

}  // namespace

void CStage::Update() {
  float dt = GetFrameSeconds();
  if (ShakeAmplitude > 0) {
    ShakeAmplitude -= kShakeDecay * dt;
    if (ShakeAmplitude <= 0) StopSoundVoice(kRumbleSound, 0, true);
  }
  for (uint32_t i = 0; i < ObjectCount && Objects; ++i) {
    StageObject& o = Objects[i];
    o.Timer += dt;
    if (o.ScrollSpeed[0] != 0 || o.ScrollSpeed[1] != 0) {
      o.TextureOffset[0] += dt * o.ScrollSpeed[0];
      o.TextureOffset[1] += dt * o.ScrollSpeed[1];
    }
    if (o.Kind == kStageObjectSpinner) o.Rotation.y += kSpinSpeed * dt;
    if (o.Timer >= o.Period) {
      // A dmf stage loads none of its objects, so its emitters have no slot of their own.
      if (o.Kind == kStageObjectEmitter && Loaded && !Scene) SpawnEffect(&o.Position, &o.Rotation, true, o.Slot);
      o.Timer = 0;
    }
  }
  Clock += dt;
}

void CStage::SetShake(float amplitude) {
  if (amplitude == 0) {
    ShakeAmplitude = 0;
    StopSound(kRumbleSound);
    return;
  }
  if (amplitude > 0 && amplitude >= ShakeAmplitude) {
    ShakeAmplitude = amplitude;
    PlaySoundOnFreeVoice(kRumbleSound, kSoundPlayLooping, true);
  }
}

CVector3 CStage::AdvanceShake(const EventCamera* override) {
  float overrideTime = override ? override->Time : 0.0f;
  if (!((ShakeAmplitude > 0 || overrideTime > 0) && ShakeEnabled)) return CVector3();
  if (++ShakePhase >= kShakePhases) ShakePhase = 0;
  float a = ShakeAmplitude > overrideTime ? ShakeAmplitude : overrideTime;
  float t = float(ShakePhase);
  return CVector3(a * std::sin(36.0f * t * kDegToRad), a * std::sin(108.0f * t * kDegToRad), 0.0f);
}
