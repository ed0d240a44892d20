// Shared by the action code of the fighter (the state machine, the starts, the state updates,
// locomotion and aiming); not for callers outside the fighter.
#pragma once

#include <cstdint>

#include "engine/math.h"
#include "game/battle/shot.h"
#include "game/fighter/chara.h"

namespace chara_action {

// The immediate switch every start uses: no cross-fade, nothing when already current.
inline void SwitchAtOnce(CChara* c, uint8_t entry) { c->ChangeAnimation(c->Motion[entry], 1, 0); }
// The blended switch, nothing when already current.
inline void BlendTo(CChara* c, uint8_t entry) { c->ChangeAnimation(c->Motion[entry], 0, 0); }

// v turned about the vertical axis by `degrees`.
CVector3 TurnedAboutY(const CVector3& v, float degrees);
// v turned about `axis` by `degrees`.
CVector3 TurnedAbout(const CVector3& v, const CVector3& axis, float degrees);
// (0, 0, -1) turned by the fighter's yaw.
CVector3 Facing(const CChara* c);
// Unit vector from the fighter's centre to the other's centre; zero when they coincide.
CVector3 DirectionToCentre(const CChara* from, const CChara* to);
// The component of world up perpendicular to the unit vector q, normalised.
CVector3 UpAcross(const CVector3& q);
// Frame seconds times 1.8 while awakened.
float AwakeFactor(const CChara* c, float awake);
// A sliding momentum: FrameMotion grows by Momentum x dt; the momentum's length shrinks by
// dt x MoveSpeed, not below 0. Only while it is longer than 1.
void SlideMomentum(CChara* c);
// The running-attack members from row `row` of the definition's attack tables (hit mask and
// hit counts cleared); MP pays the row's cost (a negative cost times the regeneration rate).
void LoadAttackRow(CChara* c, uint8_t row);
// The volley size: ShotsPerVolleyAwakened while awakened, else ShotsPerVolley.
int16_t VolleySize(const CChara* c);

}  // namespace chara_action
