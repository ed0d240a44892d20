/*
 * Prepares the shot system and gives each new shot its type-specific start. InitShots links an
 * empty head/tail sentinel list, builds the double-sided index patterns for the trail and ribbon
 * buffers, and fills the four diagonal unit vectors. It must succeed before SpawnShot can link any
 * shot. CShot::InitFromType copies a row of g_ShotTypeTable, then applies this file's g_ShotSetups
 * row and the charge rules. It then spawns the carried and one-off effects and broadcasts the
 * spawn. ReleaseShots undoes InitShots: it destroys the listed shots, deletes both sentinels and
 * frees the buffers.
 */
#include <cmath>
#include <cstring>
#include <new>

#include "engine/effect.h"
#include "engine/meshslots.h"
#include "game/battle/shot.h"
#include "game/fighter/chara.h"
#include "game/fighter/chara_util.h"
#include "game/versus/net_senders.h"

// Sentinel before the first real shot; live shots lie strictly between head and tail. Both are
// null before InitShots and after ReleaseShots, and SpawnShot refuses to link anything while
// either is null.
CShot* g_ShotListHead = nullptr;
CShot* g_ShotListTail = nullptr;
// Serial handed to the next locally numbered shot. InitShots and ClearShots reset it to 0, and
// SpawnShot advances it and wraps it to 0 on reaching 32767.
uint16_t g_NextShotSerial = 0;

// Trail mesh buffers, made in CreateShotBuffers; the index buffer is filled once there and never
// rewritten in this file. Null until InitShots succeeds.
static plat::gfx::VertexBuffer* g_ShotTraceVertices = nullptr;
static plat::gfx::IndexBuffer* g_ShotTraceIndices = nullptr;
// Second ribbon mesh, two vertices per ring, with its index pattern also filled once in
// CreateShotBuffers.
static plat::gfx::VertexBuffer* g_RibbonVertices = nullptr;
static plat::gfx::IndexBuffer* g_RibbonIndices = nullptr;
// Four unit vectors in the XY plane, filled by InitShots; zero-initialised as statics until then.
static CVector3 g_ShotDiagonals[4];

// Alpha starts fully opaque unless the setup row asks for 0. Links, owner, target and trail arrays
// start null, so a shot that never reaches InitFromType's trail code keeps null TracePoints and
// TraceAngles.
CShot::CShot()
    : Alpha(255),
      HitCount{},
      RehitTimer{},
      Type{},
      TraceCount(0),
      TraceInterval(0),
      TraceTimer(0),
      TraceScale(0),
      TracePoints(nullptr),
      TraceAngles(nullptr),
      Next(nullptr),
      Prev(nullptr),
      Owner(nullptr),
      Target(nullptr),
      Effect{},
      Serial(0) {}

// These accessors return the file-static buffers. They yield null before InitShots, after a failed
// InitShots, and after ReleaseShots.
plat::gfx::VertexBuffer* GetShotTraceVertices() { return g_ShotTraceVertices; }
plat::gfx::IndexBuffer* GetShotTraceIndices() { return g_ShotTraceIndices; }
plat::gfx::VertexBuffer* GetRibbonVertices() { return g_RibbonVertices; }
plat::gfx::IndexBuffer* GetRibbonIndices() { return g_RibbonIndices; }
const CVector3* GetShotDiagonals() { return g_ShotDiagonals; }

// Both windings of the quad a, b, c, d (c and d one ring further on), so the ribbon shows
// from either side.
static uint16_t* PutDoubleSidedQuad(uint16_t* out, uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
  // The first two triangles are (a,c,b) and (c,d,b); the last two repeat them with the second and
  // third corners swapped, giving the reverse winding. For a=0,b=1,c=4,d=5 the result is 0,4,1,
  // 4,5,1, 0,1,4, 4,1,5.
  const uint16_t q[12] = {a, c, b, c, d, b, a, b, c, c, b, d};
  memcpy(out, q, sizeof q);
  return out + 12;
}

// Pointers are nulled after release so that a later InitShots or ReleaseShots sees no stale
// buffer. InitShots calls this before and after a failed build.
static void ReleaseShotBuffers() {
  plat::gfx::ReleaseVertexBuffer(g_ShotTraceVertices);
  plat::gfx::ReleaseIndexBuffer(g_ShotTraceIndices);
  plat::gfx::ReleaseVertexBuffer(g_RibbonVertices);
  plat::gfx::ReleaseIndexBuffer(g_RibbonIndices);
  g_ShotTraceVertices = nullptr;
  g_ShotTraceIndices = nullptr;
  g_RibbonVertices = nullptr;
  g_RibbonIndices = nullptr;
}

// Every failure returns false at once, leaving any buffers already made in the globals; InitShots
// then releases them. Indices are 16-bit, so each index buffer is sized at count × 2 bytes.
static bool CreateShotBuffers() {
  using namespace plat::gfx;
  g_ShotTraceVertices =
      CreateVertexBuffer(kShotTraceVertexCount * kShotTraceVertexBytes, 0, kShotTraceFvf, kPoolManaged);
  if (!g_ShotTraceVertices) return false;

  g_ShotTraceIndices = CreateIndexBuffer(kShotTraceIndexCount * 2, 0, kFmtIndex16, kPoolManaged);
  if (!g_ShotTraceIndices) return false;
  // The trail pattern is written through this lock and becomes valid only once UnlockIndexBuffer
  // succeeds.
  uint16_t* idx = static_cast<uint16_t*>(LockIndexBuffer(g_ShotTraceIndices, 0, 0, 0));
  if (!idx) return false;
  // Ring k uses vertices 4k..4k+3: two ribbons, one per diagonal pair of the ring.
  for (uint16_t k = 0; k + 1u < kShotTraceRings; ++k) {
    // j takes only 0 and 2, picking vertex pairs (4k, 4k+1) and (4k+2, 4k+3).
    for (uint16_t j = 0; j <= 2; j += 2) {
      uint16_t a = uint16_t(4 * k + j);
      // Adding 4 reaches the same vertex one ring on. For k=1, j=2: a=6 joins 6,7 to 10,11.
      idx = PutDoubleSidedQuad(idx, a, uint16_t(a + 1), uint16_t(a + 4), uint16_t(a + 5));
    }
  }
  if (!UnlockIndexBuffer(g_ShotTraceIndices)) return false;

  g_RibbonVertices = CreateVertexBuffer(kRibbonVertexCount * kRibbonVertexBytes, 0, kRibbonFvf, kPoolManaged);
  if (!g_RibbonVertices) return false;

  g_RibbonIndices = CreateIndexBuffer(kRibbonIndexCount * 2, 0, kFmtIndex16, kPoolManaged);
  if (!g_RibbonIndices) return false;
  idx = static_cast<uint16_t*>(LockIndexBuffer(g_RibbonIndices, 0, 0, 0));
  if (!idx) return false;
  // The ribbon has kRibbonVertexCount / 2 rings of two vertices and one quad between neighbouring
  // rings. With 8 vertices that is 3 quads and 36 indices.
  for (uint16_t k = 0; k + 1u < kRibbonVertexCount / 2; ++k) {
    uint16_t a = uint16_t(2 * k);
    // For k=0 this joins 0,1 to 2,3, and k=1 joins 2,3 to 4,5.
    idx = PutDoubleSidedQuad(idx, a, uint16_t(a + 1), uint16_t(a + 2), uint16_t(a + 3));
  }
  // The result of the last unlock is the result of the whole build.
  return UnlockIndexBuffer(g_RibbonIndices);
}

// Both sentinels are created only if missing and then relinked to each other, so the list reads as
// empty. Head Prev and tail Next stay null, and the tail's null Next is what ends every walk in
// shot_list.cpp.
bool InitShots() {
  if (!g_ShotListHead) g_ShotListHead = new CShot();
  if (!g_ShotListTail) g_ShotListTail = new CShot();
  g_ShotListHead->SetNext(g_ShotListTail);
  g_ShotListHead->SetPrev(nullptr);
  g_ShotListTail->SetPrev(g_ShotListHead);
  g_ShotListTail->SetNext(nullptr);
  g_NextShotSerial = 0;

  // Buffers from an earlier call are dropped before new ones are built, so a repeated InitShots
  // rebuilds rather than stacks them.
  ReleaseShotBuffers();
  // On failure the partial buffers are freed and false returned; the sentinels stay linked, so
  // shots can still be listed though the buffer accessors give null.
  if (!CreateShotBuffers()) {
    ReleaseShotBuffers();
    return false;
  }

  // Opposite ends share neighbouring slots: 45° and 225° lie on one line through the origin, 135°
  // and 315° on the other.
  const float kAngles[4] = {45.0f, 225.0f, 135.0f, 315.0f};
  for (int i = 0; i < 4; ++i) {
    // The angle is converted from degrees to radians: 45 becomes about 0.785, so entry 0 is
    // (0.707, 0.707, 0).
    float a = kAngles[i] * 3.14159265358979f / 180.0f;
    g_ShotDiagonals[i] = CVector3(cosf(a), sinf(a), 0.0f);
  }
  return true;
}

// ClearShots must come first, since it walks from the head sentinel and destroys each real shot.
// After the deletes, the nulled sentinels make SpawnShot refuse new shots until InitShots runs
// again.
void ReleaseShots() {
  ClearShots();
  delete g_ShotListHead;
  delete g_ShotListTail;
  g_ShotListHead = nullptr;
  g_ShotListTail = nullptr;
  ReleaseShotBuffers();
}

// ---- initialisation by type ----------------------------------------------------------------

namespace {

// How a one-off effect at the muzzle is turned.
enum : uint8_t { kNoDirection, kAlongShot, kAlongTrail };
// A beam whose length comes from its charge.
constexpr float kChargedLength = -1.0f;

// An effect that lives with the shot, stored in Effect[i]. Keep leads to SetKeep(1), Follow ties
// the effect to this shot's Position, and a non-zero StartTime is passed to SetTime.
struct CarriedEffect {
  int16_t Id;  // -1 none
  uint8_t Keep;
  uint8_t Follow;
  // Row 72 spawns the same effect three times at −0.5, −0.58 and −0.66, staggering the copies by
  // 0.08.
  float StartTime;  // negative: delayed
};

// An effect spawned once at the shot and not stored, so the shot keeps no handle to it.
struct OneOffEffect {
  int16_t Id;  // -1 none
  uint8_t Direction;
};

// What a type sets up beyond the copied row: beam length, carried and one-off effects, trail.
struct ShotSetup {
  // InitFromType scales Velocity by this when it is non-zero. Each kChargedLength row (4, 15, 41,
  // 93) gets a real length from the charge switch before that scaling.
  float BeamLength;  // 0: not a beam scaled here
  // Slot i here fills Effect[i]; row 25's slot 0 can be swapped by charge.
  CarriedEffect Carried[3];
  OneOffEffect OneOff[3];
  // Index into g_ShotTracePresets; the rows use 0 to 8. Rows with a preset get TracePoints and
  // TraceAngles of the preset's Count.
  int8_t TracePreset;  // -1 none
  // Set only on rows 19, 24, 74, 75 and 76.
  uint8_t AlphaZero;   // Alpha starts at 0 (used as a counter)
};

// Indexed by shot type id, with one row per type up to kShotTypeCount. It is read only through
// InitFromType and GetShotTracePresetIndex, and callers check the id against kShotTypeCount before
// indexing.
const ShotSetup g_ShotSetups[kShotTypeCount] = {
    // 0
    {0.0f, {{-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, 0, 0},
    // 1
    {0.0f, {{-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, 1, 0},
    // 2
    {0.0f, {{-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, 0, 0},
    // 3
    {0.0f, {{-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, 2, 0},
    // 4
    {kChargedLength, {{30, 1, 0, 0.0f}, {29, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}}, {{28, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 5
    {750.0f, {{66, 1, 0, 0.0f}, {65, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}}, {{28, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 6
    {0.0f, {{70, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 7
    {0.0f, {{-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, 3, 0},
    // 8
    {0.0f, {{-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, 3, 0},
    // 9
    {0.0f, {{-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, 3, 0},
    // 10
    {0.0f, {{-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, 3, 0},
    // 11
    {0.0f, {{80, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 12
    {0.0f, {{81, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 13
    {0.0f, {{80, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 14
    {0.0f, {{80, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 15
    {kChargedLength, {{84, 1, 0, 0.0f}, {82, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}}, {{28, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 16
    {500.0f, {{92, 1, 0, 0.0f}, {91, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 17
    {0.0f, {{109, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 18
    {0.0f, {{109, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 19
    {0.0f, {{111, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{205, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 1},
    // 20
    {0.0f, {{112, 0, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{35, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 21
    {0.0f, {{115, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 22
    {0.0f, {{143, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{144, kAlongShot}, {145, kNoDirection}, {38, kNoDirection}}, -1, 0},
    // 23
    {0.0f, {{143, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{144, kAlongShot}, {145, kNoDirection}, {38, kNoDirection}}, -1, 0},
    // 24
    {0.0f, {{143, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{145, kNoDirection}, {38, kNoDirection}, {-1, kNoDirection}}, -1, 1},
    // 25
    {0.0f, {{146, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 26
    {750.0f, {{155, 1, 0, 0.0f}, {153, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}}, {{154, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 27
    {0.0f, {{157, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 28
    {0.0f, {{167, 1, 1, 0.0f}, {167, 1, 1, -0.17f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 29
    {0.0f, {{167, 1, 1, 0.0f}, {167, 1, 1, -0.17f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 30
    {0.0f, {{170, 1, 1, 0.0f}, {170, 1, 1, -0.17f}, {-1, 0, 0, 0.0f}}, {{169, kAlongShot}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 31
    {0.0f, {{174, 1, 1, 0.0f}, {174, 1, 1, -0.17f}, {-1, 0, 0, 0.0f}}, {{169, kAlongShot}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 32
    {0.0f, {{180, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{169, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 33
    {0.0f, {{167, 1, 1, 0.0f}, {167, 1, 1, -0.17f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 34
    {182.0f, {{194, 1, 0, 0.0f}, {193, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}}, {{192, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 35
    {182.0f, {{201, 1, 0, 0.0f}, {201, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 36
    {0.0f, {{182, 1, 1, 0.0f}, {182, 1, 1, -0.17f}, {-1, 0, 0, 0.0f}}, {{169, kAlongShot}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 37
    {0.0f, {{189, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 38
    {0.0f, {{199, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 39
    {0.0f, {{189, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 40
    {0.0f, {{-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{368, kAlongTrail}, {-1, kNoDirection}, {-1, kNoDirection}}, 4, 0},
    // 41
    {kChargedLength, {{194, 1, 0, 0.0f}, {193, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}}, {{192, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 42
    {750.0f, {{194, 1, 0, 0.0f}, {193, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}}, {{192, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 43
    {750.0f, {{201, 1, 0, 0.0f}, {201, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 44
    {0.0f, {{199, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 45
    {0.0f, {{189, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 46
    {0.0f, {{170, 1, 1, 0.0f}, {170, 1, 1, -0.17f}, {-1, 0, 0, 0.0f}}, {{169, kAlongShot}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 47
    {3000.0f, {{194, 1, 0, 0.0f}, {193, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}}, {{192, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 48
    {3000.0f, {{201, 1, 0, 0.0f}, {201, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 49
    {0.0f, {{-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{368, kAlongTrail}, {-1, kNoDirection}, {-1, kNoDirection}}, 4, 0},
    // 50
    {0.0f, {{-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{368, kAlongTrail}, {-1, kNoDirection}, {-1, kNoDirection}}, 5, 0},
    // 51
    {0.0f, {{-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{368, kAlongTrail}, {-1, kNoDirection}, {-1, kNoDirection}}, 4, 0},
    // 52
    {0.0f, {{211, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 53
    {0.0f, {{211, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 54
    {0.0f, {{215, 1, 1, 0.0f}, {216, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 55
    {0.0f, {{217, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{216, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 56
    {450.0f, {{223, 1, 0, 0.0f}, {222, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 57
    {0.0f, {{225, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{226, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 58
    {0.0f, {{236, 1, 1, 0.0f}, {236, 1, 1, -0.17f}, {-1, 0, 0, 0.0f}}, {{235, kAlongShot}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 59
    {0.0f, {{236, 1, 1, 0.0f}, {236, 1, 1, -0.17f}, {-1, 0, 0, 0.0f}}, {{235, kAlongShot}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 60
    {0.0f, {{-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{237, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 61
    {0.0f, {{-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 62
    {0.0f, {{-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{239, kAlongShot}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 63
    {0.0f, {{241, 1, 1, 0.0f}, {242, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 64
    {0.0f, {{244, 1, 1, 0.0f}, {245, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 65
    {0.0f, {{-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 66
    {0.0f, {{247, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 67
    {0.0f, {{251, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{250, kAlongShot}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 68
    {0.0f, {{258, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 69
    {0.0f, {{258, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 70
    {0.0f, {{261, 1, 1, 0.0f}, {262, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}}, {{226, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 71
    {600.0f, {{267, 1, 0, 0.0f}, {266, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}}, {{268, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 72
    {0.0f, {{270, 1, 1, -0.5f}, {270, 1, 1, -0.58f}, {270, 1, 1, -0.66f}}, {{269, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 73
    {0.0f, {{-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{272, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 74
    {0.0f, {{-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, 6, 1},
    // 75
    {0.0f, {{-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, 7, 1},
    // 76
    {0.0f, {{-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, 6, 1},
    // 77
    {0.0f, {{-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{192, kNoDirection}, {292, kAlongTrail}, {-1, kNoDirection}}, 8, 0},
    // 78
    {750.0f, {{301, 1, 0, 0.0f}, {300, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}}, {{192, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 79
    {0.0f, {{283, 0, 1, 0.0f}, {302, 1, 0, 0.0f}, {302, 1, 0, -0.25f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 80
    {0.0f, {{303, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{292, kAlongShot}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 81
    {0.0f, {{307, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 82
    {1200.0f, {{66, 1, 0, 0.0f}, {65, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}}, {{28, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 83
    {1200.0f, {{155, 1, 0, 0.0f}, {153, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}}, {{154, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 84
    {1200.0f, {{301, 1, 0, 0.0f}, {300, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}}, {{192, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 85
    {0.0f, {{322, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{323, kAlongShot}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 86
    {0.0f, {{322, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{323, kAlongShot}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 87
    {0.0f, {{322, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{323, kAlongShot}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 88
    {0.0f, {{334, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 89
    {0.0f, {{322, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{323, kAlongShot}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 90
    {0.0f, {{-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, 0, 0},
    // 91
    {0.0f, {{-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, 1, 0},
    // 92
    {0.0f, {{-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, 0, 0},
    // 93
    {kChargedLength, {{30, 1, 0, 0.0f}, {29, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}}, {{28, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 94
    {6000.0f, {{66, 1, 0, 0.0f}, {65, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}}, {{28, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 95
    {6000.0f, {{66, 1, 0, 0.0f}, {65, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}}, {{28, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 96
    {1600.0f, {{366, 1, 0, 0.0f}, {366, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 97
    {1600.0f, {{30, 1, 0, 0.0f}, {29, 1, 1, 0.0f}, {-1, 0, 0, 0.0f}}, {{28, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 98
    {0.0f, {{204, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 99
    {0.0f, {{263, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 100
    {0.0f, {{11, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 101
    {0.0f, {{12, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 102
    {0.0f, {{13, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 103
    {0.0f, {{152, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 104
    {0.0f, {{291, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{192, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 105
    {0.0f, {{293, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 106
    {0.0f, {{280, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 107
    {0.0f, {{358, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 108
    {0.0f, {{359, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 109
    {0.0f, {{278, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 110
    {0.0f, {{-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 111
    {0.0f, {{-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 112
    {0.0f, {{-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 113
    {0.0f, {{-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
    // 114
    {0.0f, {{-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}, {-1, 0, 0, 0.0f}}, {{-1, kNoDirection}, {-1, kNoDirection}, {-1, kNoDirection}}, -1, 0},
};

// Charge levels and powers arrive from peers as floats: keep their integer parts in range.
int TruncateInRange(float v, int lo, int hi) {
  // The negated test also sends NaN to lo, since every comparison with NaN is false.
  if (!(v >= float(lo))) return lo;
  // Values at or above hi clamp to it, so 300.7 with hi 255 gives 255.
  if (v >= float(hi)) return hi;
  // int() truncates toward zero: 9.9 gives 9, and with lo −32768, −3.5 gives −3.
  return int(v);
}

// Claims an animation instance of a skinned shot model: the first free one, else a new one.
uint16_t ClaimSkinInstance(uint16_t slot) {
  // A free instance is reused first; only when none is free is a new one created in the slot.
  int i = FindFreeSkinInstance(slot);
  if (i < 0) i = CreateSkinInstance(slot);
  // A failed lookup, or an index too large to tell apart from the kNoSkinInstance marker, yields
  // the marker, so callers test against it rather than against a negative value.
  if (i < 0 || i >= int(kNoSkinInstance)) return kNoSkinInstance;
  SetSkinInstanceValue(uint32_t(i), 1, slot);
  return uint16_t(i);
}

}  // namespace

// Returns −1 both for an id out of range and for a type without a trail.
int GetShotTracePresetIndex(uint8_t id) {
  return id < kShotTypeCount ? g_ShotSetups[id].TracePreset : -1;
}

// Yaw comes from x and z and pitch from y against |x|+|z|, both in degrees. For (0,0,1) the result
// is (0, 180, 0); for (1,0,0) it is (0, 270, 0). Scaling v changes neither angle.
CVector3 ShotEffectDirection(const CVector3& v) {
  float yaw = RadToDeg(atan2f(v.x, v.z));
  float pitch = RadToDeg(atan2f(v.y, fabsf(v.x) + fabsf(v.z)));
  // The yaw is turned half a turn from the travel heading, unlike ShotTraceAngles.
  return CVector3(pitch, yaw + 180.0f, 0.0f);
}

CVector3 ShotTraceAngles(const CVector3& v) {
  float yaw = RadToDeg(atan2f(v.x, v.z));
  float pitch = RadToDeg(atan2f(v.y, fabsf(v.x) + fabsf(v.z)));
  // Pitch is negated and yaw kept: (0,1,1) gives pitch 45 and so (−45, 0, 0).
  return CVector3(-pitch, yaw, 0.0f);
}

// Returns this on success, and nullptr only for an id out of range. In that case Position,
// Velocity, Owner, Target and Serial are already set, and SpawnShot deletes the object.
CShot* CShot::InitFromType(const CVector3* position, const CVector3* direction, float power, uint8_t id,
                           CChara* owner, CChara* target, uint16_t serial) {
  // A null position keeps whatever Position the object already holds.
  if (position) Position = *position;
  // The given direction is copied as is and later multiplied by the beam length, so its magnitude
  // carries through.
  if (direction) {
    Velocity = *direction;
  } else if (target) {
    CVector3 body;
    target->GetBodyPoint(&body);
    // Aims at the target's body point from the current Position, so Position must be set first, as
    // the step above does.
    Velocity = (body - Position).Normalized();
    // A little spread so that a volley does not fly as one line: one of -7.5..6.5 degrees per
    // axis, drawn z, y, x.
    float z = float(GameRandom() % 15) - 7.5f;
    float y = float(GameRandom() % 15) - 7.5f;
    float x = float(GameRandom() % 15) - 7.5f;
    CMatrix spread;
    // The values are passed as x, y, z though drawn z, y, x, so the draw order decides which
    // random value lands on which axis.
    spread.SetRotationZXYf(x, y, z);
    Velocity.TransformSelf(spread);
  }
  Owner = owner;
  Target = target;
  Serial = serial;
  if (id >= kShotTypeCount) return nullptr;
  // Per-shot copy of the type row: the charge rules below change this copy only, never
  // g_ShotTypeTable.
  Type = g_ShotTypeTable[id];
  const ShotSetup& set = g_ShotSetups[id];

  if (set.TracePreset >= 0) {
    const ShotTracePreset& p = g_ShotTracePresets[set.TracePreset];
    TraceCount = uint8_t(p.Count);
    TraceInterval = p.Interval;
    TraceTimer = p.Timer;
    TraceScale = p.Scale;
    // Nothrow allocation: if either array fails, neither is filled, and the pointers keep what new
    // returned.
    TracePoints = new (std::nothrow) CVector3[TraceCount];
    TraceAngles = new (std::nothrow) CVector3[TraceCount];
    if (TracePoints && TraceAngles) {
      // Every trail point starts at the muzzle with the current heading, so the trail starts as a
      // single point.
      CVector3 angles = ShotTraceAngles(Velocity);
      for (uint8_t i = 0; i < TraceCount; ++i) {
        TracePoints[i] = Position;
        TraceAngles[i] = angles;
      }
    }
  }

  // Charge rules: beam length, hits and time grow with the charge.
  float length = set.BeamLength;
  // Kept apart from the const table so that row 25 can swap its first carried effect for this shot
  // alone.
  int16_t carried0 = set.Carried[0].Id;
  switch (id) {
    case 4:
    case 41:
      // Any power of 1 or more gives the long beam; for example, power 0.99 still gives 650.
      length = power >= 1.0f ? 1600.0f : 650.0f;
      // For a row value of 3 and power 0.5 this gives 3 + 3 = 6. A negative power that would go
      // below zero clamps to 0, and the cap is 255.
      Type.HitsPerTarget = uint8_t(TruncateInRange(Type.HitsPerTarget + power * 6.0f, 0, 255));
      // Lifetime grows by two units per unit of power, so power 0.5 adds 1.0.
      Type.Lifetime += power * 2.0f;
      break;
    case 15:
      length = power >= 1.0f ? 1500.0f : 750.0f;
      Type.HitsPerTarget = uint8_t(TruncateInRange(Type.HitsPerTarget + power * 6.0f, 0, 255));
      Type.Lifetime += power;
      break;
    case 93:
      // The bands are checked from the top. Power 0.6 falls in the middle band: length 2200, 15
      // hits and lifetime 3.5.
      if (power >= 0.8f) {
        length = 2800.0f, Type.HitsPerTarget = 18, Type.Lifetime = 4.0f;
      } else if (power >= 0.5f) {
        length = 2200.0f, Type.HitsPerTarget = 15, Type.Lifetime = 3.5f;
      } else if (power >= 0.2f) {
        length = 1600.0f, Type.HitsPerTarget = 12, Type.Lifetime = 3.0f;
      } else {
        // Below 0.2 only the length changes; hits and lifetime keep the row's values.
        length = 900.0f;
      }
      break;
    case 25:
      if (power >= 1.0f) {
        carried0 = 147;
        Type.Lifetime += 3.0f;
      }
      break;
    case 100: {
      // Power is the damage here, with a floor of 10. Power 4.7 truncates to 4 and becomes 10,
      // while 25.9 becomes 25. Knock takes the raw float.
      int damage = TruncateInRange(power, -32768, 32767);
      Type.Damage = int16_t(damage > 10 ? damage : 10);
      Type.Knock = power;
      break;
    }
    case 72:
      // Row 72 has BeamLength 0, so this downward bias is not scaled afterwards.
      Velocity.y -= 1.5f;
      break;
    default:
      break;
  }
  // For row 5 with direction (0,0,1), Velocity becomes (0,0,750). A length of 0 leaves the
  // direction untouched.
  if (length != 0.0f) Velocity *= length;

  // These beams store the owner's rotation as their one angle. Their rows have no trail preset, so
  // no earlier TraceAngles array is replaced here.
  if ((id == 4 || id == 15 || id == 41 || id == 93) && owner) {
    TraceAngles = new (std::nothrow) CVector3[1];
    if (TraceAngles) TraceAngles[0] = owner->Status.Rotation;
  }

  for (int i = 0; i < 3; ++i) {
    const CarriedEffect& c = set.Carried[i];
    // Slot 0 reads carried0 so that the charge override applies. The other fields (Keep, Follow,
    // StartTime) still come from the row.
    int16_t effect = i == 0 ? carried0 : c.Id;
    if (effect < 0) continue;
    // A skipped or failed slot keeps its constructor value and gets none of the settings below.
    Effect[i] = SpawnEffect(&Position, nullptr, false, uint16_t(effect));
    if (!Effect[i]) continue;
    if (c.Keep) Effect[i]->SetKeep(1);
    // The effect is given the address of this shot's own Position member.
    if (c.Follow) Effect[i]->SetFollowTarget(&Position);
    if (c.StartTime != 0.0f) Effect[i]->SetTime(c.StartTime);
    // Only type 64 turns its carried effects to the owner's rotation, and only when an owner
    // exists.
    if (id == 64 && owner) Effect[i]->SetDirection(owner->Status.Rotation);
  }

  if (id == 60 || id == 73) {
    // No voice of sound 72 is this shot's until its model wakes up.
    if (id == 60) HitCount[32] = 255;
    // Without an owner nothing claims an instance, and the model must not animate or free
    // instance 0 of another shot.
    Type.Model = kNoSkinInstance;
    if (owner) {
      // Type 60 uses skin slot 0 and type 73 slot 1, and the same slot is passed to every skin
      // call below.
      uint16_t slot = id == 60 ? 0 : 1;
      // This may still yield kNoSkinInstance when no instance can be claimed.
      Type.Model = ClaimSkinInstance(slot);
      if (id == 73) {
        if (Type.Model != kNoSkinInstance) {
          // The animation is reset and switched to 3 only when an instance was really claimed.
          ResetSkinAnimationTime(Type.Model, slot);
          ChangeSkinAnimation(Type.Model, 3, slot);
        }
        // Row 73 has no trail preset, so these are the shot's first arrays: 9 points and 1 angle.
        TracePoints = new (std::nothrow) CVector3[9];
        TraceAngles = new (std::nothrow) CVector3[1];
        // Without a target the stored point lies 100 velocity-lengths ahead. Row 73 has BeamLength
        // 0, so Velocity here is the unscaled direction.
        if (TraceAngles) TraceAngles[0] = target ? target->Status.Position : Position + Velocity * 100.0f;
      }
    }
  }

  // One-offs run after any beam scaling, which leaves the angles from ShotEffectDirection
  // unchanged.
  for (const OneOffEffect& o : set.OneOff) {
    if (o.Id < 0) continue;
    CVector3 dir;
    const CVector3* d = nullptr;
    if (o.Direction == kAlongShot) {
      dir = ShotEffectDirection(Velocity);
      d = &dir;
    } else if (o.Direction == kAlongTrail && TraceAngles) {
      dir = TraceAngles[0];
      d = &dir;
    }
    // A null d spawns the effect without a direction.
    SpawnEffect(&Position, d, true, uint16_t(o.Id));
  }

  // This applies to rows 19, 24, 74, 75 and 76 only, overriding the constructor's 255.
  if (set.AlphaZero) Alpha = 0;
  // Type 14 fires its trigger at once, but only when a target exists.
  if (id == 14 && target) Trigger();

  // Sent after every successful init, including one made with a serial from a peer. It carries the
  // caller's power and id, not the values after the charge rules. Serials stay below 32767, so the
  // int16 cast keeps them non-negative.
  BroadcastSpawnShot(this, &Velocity, power, id, owner, target, int16_t(serial));
  return this;
}
