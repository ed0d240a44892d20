// The deferred draw queue: things blended in depth order (billboards, meshes, ribbons,
// callbacks) are queued with their view depth and drawn far to near by FlushDrawQueue.
// Main thread only. Pointers given to the queue must stay valid until the flush.
#pragma once

#include <cstdint>

#include "engine/graphics.h"
#include "engine/math.h"

class CEffectInstance;

enum DrawQueueKind : uint8_t {
  kQueueBillboardRect = 0,
  kQueueBillboard = 1,
  kQueueXMeshAlpha = 3,
  kQueueXMeshShaded = 9,
  kQueueEffectRibbon = 10,
  kQueueCallback = 11,
};

using DrawQueueCallback = void (*)(void* user);

struct DrawQueueEntry {
  CVector3 worldPosition;
  CVector3 viewPosition;  // at the time of queuing
  CMatrix world;
  int32_t sourceRect[4];  // left, top, right, bottom
  float depthBias;
  uint32_t color;
  uint32_t blendMode;
  uint8_t remap[12];
  uint8_t remapCount;
  uint16_t slot;
  uint8_t subIndex;
  uint8_t kind;
  DrawQueueCallback callback;
  void* user;
};

constexpr uint32_t kDrawQueueSize = 1024;

extern DrawQueueEntry g_DrawQueue[kDrawQueueSize];
extern uint32_t g_DrawQueueLength;
extern DrawQueueEntry* g_DrawQueueOrder[kDrawQueueSize];

void QueueBillboard(const CMatrix* world, float depthBias, const RECT* source, uint32_t color,
                    uint32_t blendMode, uint16_t textureSlot);
void QueueXMeshAlpha(const CVector3* position, const CMatrix* world, float depthBias, uint8_t alpha,
                     uint32_t blendMode, uint16_t meshSlot);
void QueueXMeshShaded(const CVector3* position, const CMatrix* world, float depthBias, uint32_t color,
                      const uint8_t* remap, uint32_t remapCount, void* textureOffset,
                      uint32_t blendMode, uint16_t meshSlot);
void QueueEffectRibbon(const CMatrix* world, CEffectInstance* instance, uint32_t blendMode,
                       uint8_t element, uint16_t particle);
void QueueCallback(const CVector3* position, float depthBias, DrawQueueCallback callback, void* user);
void FlushDrawQueue();
uint32_t GetDrawQueueLength();
// Empties the queue (InitGraphics).
void InitDrawQueue();
