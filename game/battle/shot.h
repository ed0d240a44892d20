// Shots: every projectile, beam, blast and placed object of a battle is a CShot in one
// doubly linked list between two sentinels, in creation order. The list, its sentinels and
// the GPU buffers that shot traces and the fighters' weapon trails share are made once at
// start-up (InitShots) and freed at exit (ReleaseShots).
//
// This header holds what the start-up needs; the shot list's own code (spawning, the walks,
// the type table) completes it.
#pragma once

#include <cstdint>

#include "engine/math.h"
#include "platform/gfx/gfx.h"

class CChara;
class CEffectInstance;

class CShot {
 public:
  // Every member zero except Alpha (255).
  CShot();

  CShot* GetNext() const { return Next; }
  CShot* GetPrev() const { return Prev; }
  void SetNext(CShot* next) { Next = next; }
  void SetPrev(CShot* prev) { Prev = prev; }
  uint16_t GetSerial() const { return Serial; }

  CVector3 Position;
  CVector3 Velocity;
  CVector3 Step;
  uint8_t Alpha;
  uint8_t HitCount[33];
  float RehitTimer[33];
  uint8_t TraceCount;
  float TraceInterval;
  float TraceTimer;
  float TraceScale;
  CVector3* TracePoints;
  CVector3* TraceAngles;
  CShot* Next;
  CShot* Prev;
  CChara* Owner;
  CChara* Target;
  CEffectInstance* Effect[3];
  uint16_t Serial;
};

extern CShot* g_ShotListHead;
extern CShot* g_ShotListTail;
extern uint16_t g_NextShotSerial;

// A trace holds at most 20 rings of four vertices each.
constexpr uint32_t kShotTraceRings = 20;
constexpr uint32_t kShotTraceVertexBytes = 20;  // position, one texture coordinate pair
constexpr uint32_t kShotTraceVertexCount = 80;
constexpr uint32_t kShotTraceIndexCount = 456;
constexpr uint32_t kRibbonVertexBytes = 24;  // position, diffuse, one texture coordinate pair
constexpr uint32_t kRibbonVertexCount = 40;
constexpr uint32_t kRibbonIndexCount = 228;
constexpr uint32_t kShotTraceFvf = plat::gfx::kFvfXyz | plat::gfx::kFvfTex1;
constexpr uint32_t kRibbonFvf = plat::gfx::kFvfXyz | plat::gfx::kFvfDiffuse | plat::gfx::kFvfTex1;

// Creates and links the sentinels, creates and fills the four shared buffers and the ring
// diagonals. False at the first buffer that cannot be made or locked (nothing is left half
// made: what was created is released again).
bool InitShots();
// ClearShots, then the sentinels and the four buffers are gone (pointers null).
void ReleaseShots();
// Destroys every shot and restarts the serials; nothing without the sentinels.
void ClearShots();

plat::gfx::VertexBuffer* GetShotTraceVertices();
plat::gfx::IndexBuffer* GetShotTraceIndices();
plat::gfx::VertexBuffer* GetRibbonVertices();
plat::gfx::IndexBuffer* GetRibbonIndices();
// Four unit vectors (cos a, sin a, 0) for a = 45, 225, 135, 315 degrees: the cross section of
// a trace ring.
const CVector3* GetShotDiagonals();
