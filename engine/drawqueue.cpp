#include "engine/drawqueue.h"

#include <cstdlib>
#include <cstring>

#include "engine/camera.h"
#include "engine/effect.h"
#include "engine/renderstate.h"
#include "engine/meshslots.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/texture_slots.h"
#include "platform/gfx/gfx.h"

DrawQueueEntry g_DrawQueue[kDrawQueueSize];
uint32_t g_DrawQueueLength = 0;
DrawQueueEntry* g_DrawQueueOrder[kDrawQueueSize];

namespace {

// The next entry with its positions filled in, or null when the queue is full. Before the
// first camera exists the view is the identity.
DrawQueueEntry* NextEntry(const CVector3& worldPosition) {
  if (g_DrawQueueLength >= kDrawQueueSize) return nullptr;
  DrawQueueEntry* e = &g_DrawQueue[g_DrawQueueLength];
  e->worldPosition = worldPosition;
  const CMatrix* view = GetViewMatrix();
  e->viewPosition = view ? worldPosition.Transform(view) : worldPosition;
  return e;
}

CVector3 Translation(const CMatrix& m) { return CVector3(m.m[3][0], m.m[3][1], m.m[3][2]); }

// Entries behind the near plane stay written but uncommitted; the next call overwrites them.
void CommitIfInFront(const DrawQueueEntry* e) {
  if (g_ViewInfo.nearPlane <= e->viewPosition.z + e->depthBias) ++g_DrawQueueLength;
}

int FarToNear(const void* a, const void* b) {
  const DrawQueueEntry* ea = *static_cast<DrawQueueEntry* const*>(a);
  const DrawQueueEntry* eb = *static_cast<DrawQueueEntry* const*>(b);
  float ka = ea->viewPosition.z + ea->depthBias;
  float kb = eb->viewPosition.z + eb->depthBias;
  return ka > kb ? -1 : ka < kb ? 1 : 0;
}

void DrawEntry(DrawQueueEntry* e) {
  switch (e->kind) {
    case kQueueBillboardRect: {
      RECT r{e->sourceRect[0], e->sourceRect[1], e->sourceRect[2], e->sourceRect[3]};
      DrawBillboard(&e->world, &r, e->color, e->slot);
      break;
    }
    case kQueueBillboard: DrawBillboard(&e->world, nullptr, e->color, e->slot); break;
    case kQueueXMeshAlpha: DrawXMeshAlpha(&e->world, uint8_t(e->color >> 24), e->slot); break;
    case kQueueXMeshShaded:
      DrawXMeshShaded(&e->world, e->color, e->remap, e->remapCount, e->user, e->slot);
      break;
    case kQueueEffectRibbon:
      if (e->user) DrawQueuedEffectRibbon(static_cast<CEffectInstance*>(e->user), &e->world, e->subIndex, e->slot);
      break;
    case kQueueCallback:
      if (e->callback) e->callback(e->user);
      break;
    default: break;  // kinds 2 and 4-8 are kept free; nothing queues them
  }
}

bool IsBillboard(const DrawQueueEntry* e) { return e->kind == kQueueBillboardRect || e->kind == kQueueBillboard; }

// A matrix that places without projecting (last column 0, 0, 0, 1), so that its corners can
// be placed here.
bool Affine(const CMatrix& m) { return m.m[0][3] == 0 && m.m[1][3] == 0 && m.m[2][3] == 0 && m.m[3][3] == 1; }

// Billboards in a row of the sorted order with one texture and one blend mode: the same
// quads DrawBillboard draws, with their corners placed in the world here, sent as one draw
// (the order inside a draw is the order of its triangles). False when the row cannot go
// as one, and each entry is then drawn on its own.
bool DrawBillboardRun(DrawQueueEntry* const* run, uint32_t count) {
  CTexture* t = GetTexture(run[0]->slot);
  if (!t || !t->GetD3DTexture() || t->GetWidth() == 0 || t->GetHeight() == 0) return false;
  for (uint32_t k = 0; k < count; ++k)
    if (!Affine(run[k]->world)) return false;
  struct Vertex {
    float x, y, z;
    uint32_t diffuse;
    float u, v;
  };
  static_assert(sizeof(Vertex) == 24, "billboard vertices are 24 bytes");
  static Vertex vertices[kDrawQueueSize * 4];
  static uint16_t indices[kDrawQueueSize * 6];
  const float w = float(t->GetWidth()), h = float(t->GetHeight());
  const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
  for (uint32_t k = 0; k < count; ++k) {
    const DrawQueueEntry* e = run[k];
    const CMatrix& m = e->world;
    float uL = 0, uR = 1, vT = 0, vB = 1;
    if (e->kind == kQueueBillboardRect) {
      uL = float(e->sourceRect[0]) / w, uR = float(e->sourceRect[2]) / w;
      vT = float(e->sourceRect[1]) / h, vB = float(e->sourceRect[3]) / h;
    }
    const float u[4] = {uL, uR, uR, uL}, v[4] = {vT, vT, vB, vB};
    for (int c = 0; c < 4; ++c) {
      float x = corners[c][0], y = corners[c][1];
      vertices[k * 4 + c] = Vertex{x * m.m[0][0] + y * m.m[1][0] + m.m[3][0], x * m.m[0][1] + y * m.m[1][1] + m.m[3][1],
                                   x * m.m[0][2] + y * m.m[1][2] + m.m[3][2], e->color, u[c], v[c]};
    }
    const uint16_t base = uint16_t(k * 4);
    const uint16_t quad[6] = {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2), uint16_t(base + 3)};
    for (int i = 0; i < 6; ++i) indices[k * 6 + i] = quad[i];
  }
  plat::gfx::Matrix identity{};
  for (int i = 0; i < 4; ++i) identity.m[i][i] = 1;
  plat::gfx::SetTransform(plat::gfx::kTsWorld, identity);
  uint32_t lighting = plat::gfx::GetRenderState(plat::gfx::kRsLighting);
  if (lighting) plat::gfx::SetRenderState(plat::gfx::kRsLighting, 0);
  plat::gfx::SetTexture(0, t->GetD3DTexture());
  plat::gfx::SetFvf(0x142);
  plat::gfx::DrawIndexedPrimitiveUP(plat::gfx::kPtTriangleList, 0, count * 4, count * 2, indices,
                                    plat::gfx::kFmtIndex16, vertices, sizeof(Vertex));
  if (lighting) plat::gfx::SetRenderState(plat::gfx::kRsLighting, lighting);
  // The world the last billboard would have left.
  plat::gfx::Matrix last;
  std::memcpy(last.m, run[count - 1]->world.m, sizeof last.m);
  plat::gfx::SetTransform(plat::gfx::kTsWorld, last);
  return true;
}

}  // namespace

void QueueBillboard(const CMatrix* world, float depthBias, const RECT* source, uint32_t color,
                    uint32_t blendMode, uint16_t textureSlot) {
  if (!world || textureSlot >= GetTextureCount()) return;
  DrawQueueEntry* e = NextEntry(Translation(*world));
  if (!e) return;
  e->world = *world;
  e->depthBias = depthBias;
  if (source) {
    e->sourceRect[0] = source->left;
    e->sourceRect[1] = source->top;
    e->sourceRect[2] = source->right;
    e->sourceRect[3] = source->bottom;
  }
  e->color = color;
  e->blendMode = blendMode;
  e->slot = textureSlot;
  e->kind = source ? kQueueBillboardRect : kQueueBillboard;
  CommitIfInFront(e);
}

void QueueXMeshAlpha(const CVector3* position, const CMatrix* world, float depthBias, uint8_t alpha,
                     uint32_t blendMode, uint16_t meshSlot) {
  if (!position || !world || meshSlot >= GetXMeshCount()) return;
  DrawQueueEntry* e = NextEntry(*position);
  if (!e) return;
  e->world = *world;
  e->depthBias = depthBias;
  e->color = uint32_t(alpha) << 24 | 0xFFFFFF;
  e->blendMode = blendMode;
  e->slot = meshSlot;
  e->kind = kQueueXMeshAlpha;
  ++g_DrawQueueLength;  // the one kind queued without the near-plane test
}

void QueueXMeshShaded(const CVector3* position, const CMatrix* world, float depthBias, uint32_t color,
                      const uint8_t* remap, uint32_t remapCount, void* textureOffset,
                      uint32_t blendMode, uint16_t meshSlot) {
  if (!position || !world || meshSlot >= GetXMeshCount()) return;
  DrawQueueEntry* e = NextEntry(*position);
  if (!e) return;
  e->world = *world;
  e->depthBias = depthBias;
  e->color = color;
  if (remapCount > 12) remapCount = 12;
  if (!remap) remapCount = 0;
  if (remapCount) std::memcpy(e->remap, remap, remapCount);
  e->remapCount = uint8_t(remapCount);
  e->user = textureOffset;
  e->blendMode = blendMode;
  e->slot = meshSlot;
  e->kind = kQueueXMeshShaded;
  CommitIfInFront(e);
}

void QueueEffectRibbon(const CMatrix* world, CEffectInstance* instance, uint32_t blendMode,
                       uint8_t element, uint16_t particle) {
  if (!world) return;
  DrawQueueEntry* e = NextEntry(Translation(*world));
  if (!e) return;
  e->world = *world;
  e->depthBias = 0;
  e->user = instance;
  e->blendMode = blendMode;
  e->subIndex = element;
  e->slot = particle;
  e->kind = kQueueEffectRibbon;
  CommitIfInFront(e);
}

void QueueCallback(const CVector3* position, float depthBias, DrawQueueCallback callback, void* user) {
  if (!callback || !position) return;
  DrawQueueEntry* e = NextEntry(*position);
  if (!e) return;
  e->depthBias = depthBias;
  e->callback = callback;
  e->user = user;
  e->kind = kQueueCallback;
  CommitIfInFront(e);
}

void FlushDrawQueue() {
  if (g_DrawQueueLength == 0) return;
  uint32_t remembered = GetBlendMode();
  uint32_t n = g_DrawQueueLength;
  for (uint32_t i = 0; i < n; ++i) g_DrawQueueOrder[i] = &g_DrawQueue[i];
  std::qsort(g_DrawQueueOrder, n, sizeof g_DrawQueueOrder[0], FarToNear);
  plat::gfx::SetRenderState(plat::gfx::kRsZWriteEnable, 0);
  uint32_t tracked = remembered;
  for (uint32_t i = 0; i < n; ++i) {
    DrawQueueEntry* e = g_DrawQueueOrder[i];
    if (e->kind != kQueueCallback && e->blendMode != tracked) {
      SetBlendMode(e->blendMode);
      tracked = e->blendMode;
    }
    if (IsBillboard(e)) {
      uint32_t end = i + 1;
      while (end < n && IsBillboard(g_DrawQueueOrder[end]) && g_DrawQueueOrder[end]->slot == e->slot &&
             g_DrawQueueOrder[end]->blendMode == e->blendMode)
        ++end;
      if (end - i > 1 && DrawBillboardRun(&g_DrawQueueOrder[i], end - i)) {
        i = end - 1;
        continue;
      }
    }
    DrawEntry(e);
    if (e->kind == kQueueCallback) tracked = GetBlendMode();
  }
  g_DrawQueueLength = 0;
  SetBlendMode(remembered);
}

uint32_t GetDrawQueueLength() { return g_DrawQueueLength; }

void InitDrawQueue() { g_DrawQueueLength = 0; }
