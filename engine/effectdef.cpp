// Reading .efc files and sampling their keyframes.
#include "engine/effectdef.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/pack.h"
#include "engine/util.h"

// The version is compared in single precision, as the files were written.
int EfcElementSize(float v) {
  if (v <= 1.03f) return 356;
  if (v <= 1.07f) return 372;
  if (v <= 1.08f) return 416;
  return 420;
}
int EfcCueSize(float v) {
  if (v <= 1.06f) return 276;
  if (v <= 1.08f) return 288;
  return 292;
}
int EfcKeyframeSize(float v) { return v <= 1.03f ? 52 : 60; }

namespace {

uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
float F32(const uint8_t* p) {
  uint32_t u = U32(p);
  float f;
  memcpy(&f, &u, 4);
  return f;
}
CVector3 Vec(const uint8_t* p) { return CVector3(F32(p), F32(p + 4), F32(p + 8)); }

// Copies a stored name, always terminated even when the file left no terminator.
void Name(char* dst, const uint8_t* src) {
  memcpy(dst, src, kEfcNameSize);
  dst[kEfcNameSize - 1] = 0;
}

void DecodeElement(const uint8_t* b, EffectElementRecord* e) {
  Name(e->name, b);
  e->kind = b[261];
  e->flags = b[262];
  e->depthSorted = U32(b + 264);
  e->billboard = U32(b + 268);
  e->blendMode = U32(b + 272);
  e->startTime = F32(b + 276);
  e->endTime = F32(b + 280);
  e->sortRadius = F32(b + 284);
  e->sortCentre = Vec(b + 288);
  e->keyframeCount = U32(b + 300);
  e->keyframes = nullptr;
  e->particles = U32(b + 308);
  e->particleCount = U16(b + 312);
  e->minParticleSpeed = F32(b + 316);
  e->maxParticleSpeed = F32(b + 320);
  e->planar = U32(b + 324);
  e->particleMotion = b[328];
  e->speedScale = F32(b + 332);
  e->spinRate = F32(b + 336);
  e->gravity = F32(b + 340);
  e->frameRecords = U32(b + 344);
  e->frameRecordCount = b[348];
  e->frameRecordArray = nullptr;
  e->segmentCount = b[356];
  e->trailScale = F32(b + 360);
  e->trailAlpha = F32(b + 364);
  e->trailInterval = F32(b + 368);
  e->pathEnd = Vec(b + 372);
  e->pathJitter = Vec(b + 384);
  e->curveAngle = F32(b + 396);
  e->curveControl = Vec(b + 400);
  e->ribbonCount = b[412];
  e->pathShape = b[413];
  e->resourceSlot = int16_t(U16(b + 416));
  // The ribbon buffers are shared and fixed in size: a path longer or wider than they hold
  // is cut to what they can show.
  if (e->flags & kEfcRibbonPath) {
    if (e->segmentCount > kEfcMaxRibbonSegments) e->segmentCount = kEfcMaxRibbonSegments;
    if (e->ribbonCount > kEfcMaxRibbons) e->ribbonCount = kEfcMaxRibbons;
  }
  // A frame-record flag without records means "whole texture".
  if (e->frameRecordCount == 0) e->frameRecords = 0;
}

void DecodeCue(const uint8_t* b, EffectCueRecord* c) {
  Name(c->name, b);
  c->startTime = F32(b + 264);
  c->playFlags = U32(b + 268);
  c->stopTime = F32(b + 272);
  c->fadeStartVolume = int32_t(U32(b + 276));
  c->fade = int32_t(U32(b + 280));
  c->volume = int32_t(U32(b + 284));
  c->soundSlot = U16(b + 288);
}

void DecodeKeyframe(const uint8_t* b, EffectKeyframe* k) {
  k->time = F32(b);
  k->position = Vec(b + 4);
  k->rotation = Vec(b + 16);
  k->scale = Vec(b + 28);
  k->alpha = b[40];
  k->red = b[41];
  k->green = b[42];
  k->blue = b[43];
  memcpy(k->subsetMap, b + 44, 8);
  k->texOffsetU = F32(b + 52);
  k->texOffsetV = F32(b + 56);
}

// Reads `size` bytes into a zero-filled buffer; short data stays zero.
void ReadRecord(MemoryStream* s, uint8_t* buf, int bufSize, int size) {
  memset(buf, 0, bufSize);
  ReadMemoryStream(buf, 1, size, s);
}

int Remaining(const MemoryStream* s) { return s->size - s->position; }

}  // namespace

CEffectDefinition::CEffectDefinition()
    : version(0), elementCount(0), elements(nullptr), cueCount(0), cues(nullptr) {
  path[0] = 0;
}

CEffectDefinition::~CEffectDefinition() {
  SetElementCount(0);
  SetCueCount(0);
}

void CEffectDefinition::SetElementCount(uint8_t n) {
  EffectElementRecord* next = n ? static_cast<EffectElementRecord*>(calloc(n, sizeof(EffectElementRecord))) : nullptr;
  uint8_t keep = n < elementCount ? n : elementCount;
  if (next && elements) memcpy(next, elements, keep * sizeof(EffectElementRecord));
  // Records that do not move over take their arrays with them.
  for (int i = keep; i < elementCount; ++i) {
    free(elements[i].keyframes);
    free(elements[i].frameRecordArray);
  }
  free(elements);
  elements = next;
  elementCount = next ? n : 0;
}

void CEffectDefinition::SetCueCount(uint8_t n) {
  EffectCueRecord* next = n ? static_cast<EffectCueRecord*>(calloc(n, sizeof(EffectCueRecord))) : nullptr;
  uint8_t keep = n < cueCount ? n : cueCount;
  if (next && cues) memcpy(next, cues, keep * sizeof(EffectCueRecord));
  free(cues);
  cues = next;
  cueCount = next ? n : 0;
}

void SetFrameRecordCount(uint8_t n, EffectElementRecord* e) {
  if (!e) return;
  EffectFrameRecord* next = n ? static_cast<EffectFrameRecord*>(calloc(n, sizeof(EffectFrameRecord))) : nullptr;
  uint8_t keep = n < e->frameRecordCount ? n : e->frameRecordCount;
  if (next && e->frameRecordArray) memcpy(next, e->frameRecordArray, keep * sizeof(EffectFrameRecord));
  free(e->frameRecordArray);
  e->frameRecordArray = next;
  e->frameRecordCount = next ? n : 0;
}

bool CEffectDefinition::ReadFile(const char* filePath, bool resolve, const char* prefix) {
  MemoryStream* s = LoadFileToMemoryStream(filePath, "rb");
  if (!s) return false;
  bool ok = ReadStream(s, filePath, resolve, prefix);
  CloseMemoryStream(s);
  return ok;
}

bool CEffectDefinition::ReadMemory(const char* entryName, bool resolve, const char* prefix, CPackFile* pack) {
  if (!pack || !entryName) return false;
  const PackEntry* entry = pack->FindEntry(entryName);
  if (!entry) return false;
  uint8_t* bytes = pack->ReadEntry(entry);
  if (!bytes) return false;
  MemoryStream* s = CreateMemoryStream(bytes, int32_t(entry->size));
  free(bytes);
  if (!s) return false;
  bool ok = ReadStream(s, entryName, resolve, prefix);
  CloseMemoryStream(s);
  return ok;
}

bool CEffectDefinition::ReadStream(MemoryStream* s, const char* name, bool resolve, const char* prefix) {
  if (!s) return false;
  uint8_t head[6] = {};
  if (ReadMemoryStream(head, 1, 6, s) != 6) return false;
  float v = F32(head);
  if (!(v >= 1.02f && v <= 1.09f)) return false;
  version = v;
  SetElementCount(0);
  SetCueCount(0);
  if (head[4]) SetElementCount(head[4]);
  if (head[5]) SetCueCount(head[5]);

  uint8_t buf[kEfcElementSizeMax];
  for (int i = 0; i < elementCount; ++i) {
    ReadRecord(s, buf, sizeof buf, EfcElementSize(v));
    DecodeElement(buf, &elements[i]);
  }
  for (int i = 0; i < cueCount; ++i) {
    ReadRecord(s, buf, sizeof buf, EfcCueSize(v));
    DecodeCue(buf, &cues[i]);
  }
  int keySize = EfcKeyframeSize(v);
  for (int i = 0; i < elementCount; ++i) {
    EffectElementRecord* e = &elements[i];
    uint32_t count = e->keyframeCount;
    e->keyframeCount = 0;
    if (count == 0) {
      AddKeyframe(0.0f, e);
      continue;
    }
    // The count comes from the file: it may not claim more keyframes than bytes are left.
    if (uint64_t(count) * keySize > uint64_t(Remaining(s))) return false;
    e->keyframes = static_cast<EffectKeyframe*>(calloc(count, sizeof(EffectKeyframe)));
    if (!e->keyframes) return false;
    for (uint32_t k = 0; k < count; ++k) {
      ReadRecord(s, buf, sizeof buf, keySize);
      DecodeKeyframe(buf, &e->keyframes[k]);
    }
    e->keyframeCount = count;
  }
  for (int i = 0; i < elementCount; ++i) {
    EffectElementRecord* e = &elements[i];
    uint8_t count = e->frameRecordCount;
    e->frameRecordCount = 0;
    if (e->kind != kEfcKindTexture || !e->frameRecords) continue;
    SetFrameRecordCount(count, e);
    for (int k = 0; k < count; ++k) {
      ReadRecord(s, buf, sizeof buf, kEfcFrameRecordSize);
      EffectFrameRecord* r = &e->frameRecordArray[k];
      r->left = int32_t(U32(buf));
      r->top = int32_t(U32(buf + 4));
      r->right = int32_t(U32(buf + 8));
      r->bottom = int32_t(U32(buf + 12));
    }
  }
  if (resolve && !ResolveAll(resolve, prefix, nullptr, nullptr)) return false;
  path[0] = 0;
  if (name) {
    strncpy(path, name, kEfcNameSize - 1);
    path[kEfcNameSize - 1] = 0;
  }
  return true;
}

bool AddKeyframe(float t, EffectElementRecord* e) {
  if (!e) return false;
  if (t < e->startTime || t > e->endTime) return false;
  for (uint32_t i = 0; i < e->keyframeCount; ++i)
    if (e->keyframes[i].time == t) return false;
  EffectKeyframe* next = static_cast<EffectKeyframe*>(calloc(e->keyframeCount + 1, sizeof(EffectKeyframe)));
  if (!next) return false;
  if (e->keyframeCount == 0) {
    EffectKeyframe& k = next[0];
    k.time = e->startTime;
    k.red = k.green = k.blue = 255;
    for (int i = 0; i < 8; ++i) k.subsetMap[i] = uint8_t(i);
  } else {
    uint32_t at = e->keyframeCount;
    for (uint32_t i = 1; i < e->keyframeCount; ++i) {
      if (e->keyframes[i].time > t) { at = i; break; }
    }
    EffectKeyframe k;
    if (at < e->keyframeCount) {
      EffectSample s;
      SampleEffectElement(e, t, &s);
      k.position = s.position;
      k.rotation = s.rotation;
      k.scale = s.scale;
      k.alpha = s.alpha;
      k.red = s.red;
      k.green = s.green;
      k.blue = s.blue;
      memcpy(k.subsetMap, s.subsetMap, 8);
      k.texOffsetU = s.texOffsetU;
      k.texOffsetV = s.texOffsetV;
    } else {
      k = e->keyframes[e->keyframeCount - 1];
    }
    k.time = t;
    memcpy(next, e->keyframes, at * sizeof(EffectKeyframe));
    next[at] = k;
    memcpy(next + at + 1, e->keyframes + at, (e->keyframeCount - at) * sizeof(EffectKeyframe));
  }
  free(e->keyframes);
  e->keyframes = next;
  e->keyframeCount++;
  return true;
}

namespace {

void FromKey(const EffectKeyframe& k, EffectSample* s) {
  s->position = k.position;
  s->rotation = k.rotation;
  s->scale = k.scale;
  s->alpha = k.alpha;
  s->red = k.red;
  s->green = k.green;
  s->blue = k.blue;
  memcpy(s->subsetMap, k.subsetMap, 8);
  s->texOffsetU = k.texOffsetU;
  s->texOffsetV = k.texOffsetV;
}

// Keyed channels from `key`, the others stay as keyframe 0 left them.
void KeyedFrom(const EffectElementRecord* e, const EffectKeyframe& key, EffectSample* s) {
  if (e->flags & kEfcKeyPosition) s->position = key.position;
  if (e->flags & kEfcKeyRotation) s->rotation = key.rotation;
  if (e->flags & kEfcKeyScale) s->scale = key.scale;
  if (e->flags & kEfcKeyAlpha) s->alpha = key.alpha;
  if (e->flags & kEfcKeyColour) {
    s->red = key.red;
    s->green = key.green;
    s->blue = key.blue;
  }
  if (e->kind == kEfcKindMesh) {
    memcpy(s->subsetMap, key.subsetMap, 8);
    s->texOffsetU = key.texOffsetU;
    s->texOffsetV = key.texOffsetV;
  }
}

CVector3 Lerp(const CVector3& a, const CVector3& b, float f) { return a + (b - a) * f; }
uint8_t LerpByte(uint8_t a, uint8_t b, float f) { return uint8_t(int(f * (int(b) - int(a)) + a)); }

}  // namespace

bool SampleEffectElement(const EffectElementRecord* e, float t, EffectSample* out) {
  if (!e || !out) return false;
  if (e->keyframeCount == 0 || !e->keyframes) {
    *out = EffectSample{};
    return false;
  }
  const EffectKeyframe* k = e->keyframes;
  uint32_t n = e->keyframeCount;
  FromKey(k[0], out);
  if (t < e->startTime) return false;
  if (t > e->endTime || t > k[n - 1].time) {
    KeyedFrom(e, k[n - 1], out);
    return false;
  }
  for (uint32_t i = 0; i < n; ++i) {
    if (k[i].time == t) {
      KeyedFrom(e, k[i], out);
      return true;
    }
    if (i >= 1 && k[i].time > t) {
      float f = (t - k[i - 1].time) / (k[i].time - k[i - 1].time);
      if (e->flags & kEfcKeyPosition) out->position = Lerp(k[i - 1].position, k[i].position, f);
      if (e->flags & kEfcKeyRotation) out->rotation = Lerp(k[i - 1].rotation, k[i].rotation, f);
      if (e->flags & kEfcKeyScale) out->scale = Lerp(k[i - 1].scale, k[i].scale, f);
      if (e->flags & kEfcKeyAlpha) out->alpha = LerpByte(k[i - 1].alpha, k[i].alpha, f);
      if (e->flags & kEfcKeyColour) {
        out->red = LerpByte(k[i - 1].red, k[i].red, f);
        out->green = LerpByte(k[i - 1].green, k[i].green, f);
        out->blue = LerpByte(k[i - 1].blue, k[i].blue, f);
      }
      if (e->kind == kEfcKindMesh) {
        memcpy(out->subsetMap, k[i - 1].subsetMap, 8);
        out->texOffsetU = k[i - 1].texOffsetU + (k[i].texOffsetU - k[i - 1].texOffsetU) * f;
        out->texOffsetV = k[i - 1].texOffsetV + (k[i].texOffsetV - k[i - 1].texOffsetV) * f;
      }
      return true;
    }
  }
  // t lies before keyframe 0's own time but inside the span: keyframe 0 holds.
  return true;
}

// ---- resolution --------------------------------------------------------------------------

#include <cstdio>

#include "engine/mesh.h"
#include "engine/meshslots.h"
#include "engine/texture_slots.h"
#include "services/sound.h"

namespace {

// prefix + name into out; false when the joined name does not fit a stored path.
bool JoinName(const char* prefix, const char* name, char* out) {
  int n = snprintf(out, kEfcNameSize, "%s%s", prefix ? prefix : "", name);
  return n >= 0 && n < kEfcNameSize;
}

void Say(char* message, const char* format, const char* text) {
  if (message) sprintf(message, format, text);
}

}  // namespace

bool CEffectDefinition::ResolveAll(bool resolve, const char* prefix, char* message, uint8_t* failedIndex) {
  char full[kEfcNameSize];
  for (int i = 0; i < elementCount; ++i) {
    EffectElementRecord* e = &elements[i];
    if (resolve && e->name[0] && (e->kind == kEfcKindMesh || e->kind == kEfcKindTexture)) {
      int slot = -1;
      if (JoinName(prefix, e->name, full))
        slot = e->kind == kEfcKindMesh ? FindXMesh(full) : FindTexture(full);
      e->resourceSlot = int16_t(slot);
      if (slot < 0) {
        Say(message, e->kind == kEfcKindMesh ? "メッシュ[%s]が見つかりません" : "テクスチャ[%s]が見つかりません", full);
        if (failedIndex) *failedIndex = uint8_t(i);
        return false;
      }
    }
    if (e->kind == kEfcKindMesh && e->depthSorted && e->resourceSlot >= 0) {
      if (CXMesh* mesh = GetXMesh(uint16_t(e->resourceSlot))) mesh->ComputeBoundingSphere(&e->sortCentre, &e->sortRadius);
    }
  }
  if (!resolve) return true;
  for (int i = 0; i < cueCount; ++i) {
    EffectCueRecord* c = &cues[i];
    if (!c->name[0]) continue;
    int slot = -1;
    if (JoinName(prefix, c->name, full)) slot = FindSoundByName(full);
    if (slot < 0) {
      Say(message, "サウンド[%s]が見つかりません", full);
      if (failedIndex) *failedIndex = uint8_t(i);
      return false;
    }
    c->soundSlot = uint16_t(slot);
  }
  return true;
}
