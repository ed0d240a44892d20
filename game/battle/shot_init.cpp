#include <cmath>
#include <cstring>

#include "game/battle/shot.h"

CShot* g_ShotListHead = nullptr;
CShot* g_ShotListTail = nullptr;
uint16_t g_NextShotSerial = 0;

static plat::gfx::VertexBuffer* g_ShotTraceVertices = nullptr;
static plat::gfx::IndexBuffer* g_ShotTraceIndices = nullptr;
static plat::gfx::VertexBuffer* g_RibbonVertices = nullptr;
static plat::gfx::IndexBuffer* g_RibbonIndices = nullptr;
static CVector3 g_ShotDiagonals[4];

CShot::CShot()
    : Alpha(255),
      HitCount{},
      RehitTimer{},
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

plat::gfx::VertexBuffer* GetShotTraceVertices() { return g_ShotTraceVertices; }
plat::gfx::IndexBuffer* GetShotTraceIndices() { return g_ShotTraceIndices; }
plat::gfx::VertexBuffer* GetRibbonVertices() { return g_RibbonVertices; }
plat::gfx::IndexBuffer* GetRibbonIndices() { return g_RibbonIndices; }
const CVector3* GetShotDiagonals() { return g_ShotDiagonals; }

// Both windings of the quad a, b, c, d (c and d one ring further on), so the ribbon shows
// from either side.
static uint16_t* PutDoubleSidedQuad(uint16_t* out, uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
  const uint16_t q[12] = {a, c, b, c, d, b, a, b, c, c, b, d};
  memcpy(out, q, sizeof q);
  return out + 12;
}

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

static bool CreateShotBuffers() {
  using namespace plat::gfx;
  g_ShotTraceVertices =
      CreateVertexBuffer(kShotTraceVertexCount * kShotTraceVertexBytes, 0, kShotTraceFvf, kPoolManaged);
  if (!g_ShotTraceVertices) return false;

  g_ShotTraceIndices = CreateIndexBuffer(kShotTraceIndexCount * 2, 0, kFmtIndex16, kPoolManaged);
  if (!g_ShotTraceIndices) return false;
  uint16_t* idx = static_cast<uint16_t*>(LockIndexBuffer(g_ShotTraceIndices, 0, 0, 0));
  if (!idx) return false;
  // Ring k uses vertices 4k..4k+3: two ribbons, one per diagonal pair of the ring.
  for (uint16_t k = 0; k + 1u < kShotTraceRings; ++k) {
    for (uint16_t j = 0; j <= 2; j += 2) {
      uint16_t a = uint16_t(4 * k + j);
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
  for (uint16_t k = 0; k + 1u < kRibbonVertexCount / 2; ++k) {
    uint16_t a = uint16_t(2 * k);
    idx = PutDoubleSidedQuad(idx, a, uint16_t(a + 1), uint16_t(a + 2), uint16_t(a + 3));
  }
  return UnlockIndexBuffer(g_RibbonIndices);
}

bool InitShots() {
  if (!g_ShotListHead) g_ShotListHead = new CShot();
  if (!g_ShotListTail) g_ShotListTail = new CShot();
  g_ShotListHead->SetNext(g_ShotListTail);
  g_ShotListHead->SetPrev(nullptr);
  g_ShotListTail->SetPrev(g_ShotListHead);
  g_ShotListTail->SetNext(nullptr);
  g_NextShotSerial = 0;

  ReleaseShotBuffers();
  if (!CreateShotBuffers()) {
    ReleaseShotBuffers();
    return false;
  }

  const float kAngles[4] = {45.0f, 225.0f, 135.0f, 315.0f};
  for (int i = 0; i < 4; ++i) {
    float a = kAngles[i] * 3.14159265358979f / 180.0f;
    g_ShotDiagonals[i] = CVector3(cosf(a), sinf(a), 0.0f);
  }
  return true;
}

void ReleaseShots() {
  ClearShots();
  delete g_ShotListHead;
  delete g_ShotListTail;
  g_ShotListHead = nullptr;
  g_ShotListTail = nullptr;
  ReleaseShotBuffers();
}
