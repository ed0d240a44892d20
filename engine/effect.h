// The .efc effect system: the numbered table of loaded definitions, the list of live
// instances in spawn order, the shared ribbon buffers, and CEffectInstance, one playing copy
// of a definition placed in the world.
//
// Instances are CPU-side objects: network receive threads may create and trigger them under
// the game lock; only the main thread draws them. Per-frame work allocates nothing.
#pragma once

#include <cstdint>

#include "engine/effectdef.h"
#include "engine/math.h"

class CPackFile;

namespace plat {
namespace gfx {
struct VertexBuffer;
struct IndexBuffer;
}  // namespace gfx
}  // namespace plat

struct EffectParticle {
  CVector3 position;
  CVector3* points;  // n + 1 trail positions or path points; null without trail or path
  CVector3 startOffset;
  CVector3 direction;
};

struct EffectElementState {
  EffectSample sample;
  float lastTrailTime;
  EffectSample* trail;  // n copies with the trail flag
  CVector3* path;       // n + 1 points with the ribbon-path flag (and not the trail flag)
  EffectParticle* particles;
};

struct EffectCueState {
  uint8_t voice;   // 255 = none was free
  uint32_t state;  // 0 waiting, 1 looping and playing, 2 done
};

class CEffectInstance {
 public:
  CEffectInstance();
  ~CEffectInstance();
  CEffectInstance(const CEffectInstance&) = delete;
  CEffectInstance& operator=(const CEffectInstance&) = delete;

  void Init(CEffectDefinition* definition, const CVector3* position, const CVector3* direction,
            uint32_t autoRemove);
  // One frame's advance; the result is the finished flag.
  bool Update();
  bool UpdateElements();
  void Draw();
  void DrawRibbon(const CMatrix* world, uint8_t element, const EffectSample* sample, const CVector3* points);
  void DrawQueuedRibbon(const CMatrix* world, uint8_t element, uint16_t particle);

  void SetTime(float t) { time_ = t; }
  void SetTimeWrapped(float t);
  void SetPosition(const CVector3& p) { position_ = p; }
  void SetFollowTarget(const CVector3* p) { followPosition_ = p; }
  void SetDirection(const CVector3& d) { direction_ = d; }
  void SetFollowDirection(const CVector3* d) { followDirection_ = d; }
  void SetAlpha(float a) { alpha_ = a; }
  void SetKeep(uint32_t keep);
  float GetTime() const { return time_; }
  float GetLength() const { return length_; }
  CVector3* GetPosition() { return &position_; }
  CVector3* GetDirection() { return &direction_; }
  bool IsFinished() const { return finished_ != 0; }
  bool IsAutoRemove() const { return autoRemove_ != 0; }
  CEffectDefinition* GetDefinition() const { return definition_; }
  const EffectElementState* GetElementState(uint8_t i) const;
  const EffectCueState* GetCueState(uint8_t i) const;
  void SetNext(CEffectInstance* n) { next_ = n; }
  void SetPrev(CEffectInstance* p) { prev_ = p; }
  CEffectInstance* GetNext() const { return next_; }
  CEffectInstance* GetPrev() const { return prev_; }
  // The definition is going away: stop the cues and draw nothing more.
  void Orphan();

 private:
  void SeedParticle(const EffectElementRecord* e, EffectParticle* p);
  void UpdateCues();
  void DrawSample(uint8_t index, const EffectSample* s, int trailCopy);
  void Emit(uint8_t index, const CMatrix& world, const EffectSample* s, uint32_t colour, uint16_t particle);

  CEffectDefinition* definition_;
  EffectElementState* elements_;
  EffectCueState* cues_;
  float time_;
  float length_;
  CVector3 position_;
  const CVector3* followPosition_;
  CVector3 direction_;
  const CVector3* followDirection_;
  bool directionGiven_;
  float alpha_;
  uint32_t finished_;
  uint32_t autoRemove_;
  uint32_t keep_;
  CEffectInstance* next_;
  CEffectInstance* prev_;
};

// What a queued effect-ribbon entry calls when the draw queue is flushed.
void DrawQueuedEffectRibbon(CEffectInstance* instance, const CMatrix* world, uint8_t element, uint16_t particle);

// ---- the manager -------------------------------------------------------------------------

constexpr int kEffectRibbonVertices = 600;
constexpr int kEffectRibbonIndices = 3528;

extern CEffectDefinition** g_EffectDefinitions;
extern uint16_t g_EffectDefinitionCount;
extern CEffectInstance* g_EffectHead;
extern CEffectInstance* g_EffectTail;

bool InitEffects();
void ResizeEffectTable(uint16_t count);
bool LoadEffectFromFile(const char* path, uint16_t slot, bool resolve, const char* prefix);
bool LoadEffectFromPack(const char* entryName, uint16_t slot, bool resolve, const char* prefix, CPackFile* pack);
CEffectInstance* SpawnEffect(const CVector3* position, const CVector3* direction, bool autoRemove, uint16_t slot);
void UpdateEffects();
bool SetEffectShaderGlobals();
void DrawEffects();
void ReleaseEffect(uint16_t slot);
void FreeAllEffectDefinitions();
void DestroyAllEffects();
CEffectDefinition* GetEffectDefinition(uint16_t slot);
int FindEffect(const char* name);
plat::gfx::VertexBuffer* GetEffectRibbonVertices();
plat::gfx::IndexBuffer* GetEffectRibbonIndices();
void ShutdownEffects();

// How much of the 3D view the effects' billboards hide: while measuring, every billboard drawn
// marks the cells of a grid of 4 x 4-pixel cells that its quad covers, and every DrawEffects
// marks the cells of the viewport it draws in as the view. Off by default; it costs nothing then.
void SetEffectCoverageMeasure(bool on);
// The share (0..1) of the view's cells covered since the last call, or -1 when no DrawEffects
// marked a view; clears both marks.
float TakeEffectCoverage();
