// Small helpers every part of the fighter shares: the game's one random function, the
// animation ratio, and world points of a fighter that fall back to its centre when the
// definition lacks them.
//
// Definitions come from files, so a character may have fewer hit spheres or bone points than
// the code asks for; these accessors keep such a character standing instead of reading past
// its arrays.
#pragma once

#include <cstdint>

#include "engine/math.h"

class CChara;

// Every random draw of the game goes through here, in the order the game draws, so that a
// test can link a scripted source over it. Same range as rand().
int GameRandom();

// time / length, or 1 when the length is 0 or less (a fighter without a mesh, or an animation
// of no length, counts as played through instead of giving a NaN).
float AnimationRatio(float time, float length);

// Position raised by half the body height.
CVector3 GetCharaCentre(const CChara* chara);
// World position of hit sphere i; the centre when the definition has no sphere i or the
// per-battle array is missing.
CVector3 GetHitSpherePoint(const CChara* chara, uint8_t i);
// World position of bone point i, with the same fallback.
CVector3 GetBonePoint(const CChara* chara, uint8_t i);

// The three after-images of a fighter, trailing its body by 0.17 s each, into its effect slots
// 2-4, replacing what is there; nothing when its definition has none. `echo` sends each to the
// peers.
void SpawnAfterImages(CChara* c, bool echo);
