#include "engine/drawqueue.h"

#include <cstdlib>
#include <cstring>

#include "engine/camera.h"
#include "engine/effect.h"
#include "engine/renderstate.h"
#include "engine/meshslots.h"
#include "engine/sprite.h"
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
    DrawEntry(e);
    if (e->kind == kQueueCallback) tracked = GetBlendMode();
  }
  g_DrawQueueLength = 0;
  SetBlendMode(remembered);
}

uint32_t GetDrawQueueLength() { return g_DrawQueueLength; }

void InitDrawQueue() { g_DrawQueueLength = 0; }
